// Copies a texture onto the whole target: blits and image filters.
Shader "Hidden/BlitCopy" {
  Properties { _MainTex ("Source", 2D) = "white" {} }
  SubShader {
    Pass {
      ZTest Always Cull Off ZWrite Off
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying mediump vec2 xlv_TEXCOORD0;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
void main() { gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0); }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
