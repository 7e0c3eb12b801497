// Immediate-mode GUI textures: the texture times the vertex colour, cut to the current GUI clip
// rectangle. The global clip matrix maps a GUI-space position inside the rectangle into the opaque
// middle of the global clip texture; everything outside samples its transparent border.
Shader "Hidden/Internal-GUITextureClip" {
  Properties { _MainTex ("Texture", 2D) = "white" {} }
  SubShader {
    Tags { "Queue" = "Overlay" "IgnoreProjector" = "True" }
    Pass {
      ZTest Always Cull Off ZWrite Off
      Blend SrcAlpha OneMinusSrcAlpha
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
varying mediump vec2 xlv_TEXCOORD1;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
uniform highp vec4 _MainTex_ST;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  xlv_TEXCOORD1 = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * _glesVertex)).xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
void main() {
  lowp vec4 colour = texture2D(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;
  colour.a *= texture2D(_GUIClipTexture, xlv_TEXCOORD1).a;
  gl_FragData[0] = colour;
}
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
