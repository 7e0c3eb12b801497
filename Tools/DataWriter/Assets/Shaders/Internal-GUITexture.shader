// GUI texture elements and screen-space texture drawing: the texture tinted by the vertex colour.
// The tint is doubled so that an element's default colour, grey 0.5 at half alpha, draws the
// texture exactly as it is; full white brightens it.
Shader "Hidden/Internal-GUITexture" {
  Properties { _MainTex ("Texture", 2D) = "white" {} }
  SubShader {
    Tags { "Queue" = "Overlay" "IgnoreProjector" = "True" }
    Pass {
      ZTest Always Cull Off ZWrite Off
      Blend SrcAlpha OneMinusSrcAlpha
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
void main() {
  gl_FragData[0] = clamp(texture2D(_MainTex, xlv_TEXCOORD0) * xlv_COLOR * 2.0, 0.0, 1.0);
}
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
