// Copies one mip level of a cube (sampled at "_Level", between levels when it is filtered
// trilinearly) into the face being drawn: the reflection probes' cube filtering.
Shader "Hidden/CubeCopy" {
  Properties {
    _MainTex ("Source", Cube) = "" {}
    _Level ("Level", Float) = 0
  }
  SubShader {
    Pass {
      ZTest Always Cull Off ZWrite Off
      Program "vp" { SubProgram "gles3 " { "!!GLES
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 xlv_DIRECTION;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_DIRECTION = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp samplerCube _MainTex;
uniform float _Level;
in highp vec3 xlv_DIRECTION;
out lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = textureLod(_MainTex, xlv_DIRECTION, _Level); }
#endif
" } }
      Program "fp" { SubProgram "gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
