// Blends two cubes at one mip level into the face being drawn: "_value" 0 gives "_TexA", 1
// "_TexB". The reflection probes copy a finished probe with both the same.
Shader "Hidden/CubeBlend" {
  Properties {
    _TexA ("First", Cube) = "" {}
    _TexB ("Second", Cube) = "" {}
    _value ("Blend", Float) = 0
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
uniform lowp samplerCube _TexA;
uniform lowp samplerCube _TexB;
uniform float _value;
uniform float _Level;
in highp vec3 xlv_DIRECTION;
out lowp vec4 xlv_COLOR;
void main() {
  xlv_COLOR = mix(textureLod(_TexA, xlv_DIRECTION, _Level), textureLod(_TexB, xlv_DIRECTION, _Level), _value);
}
#endif
" } }
      Program "fp" { SubProgram "gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
