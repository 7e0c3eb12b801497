// The lights' halos: view-space billboards whose vertex colour glows out from the centre, added
// over the scene without writing depth.
Shader "Hidden/Internal-Halo" {
  SubShader {
    Tags { "Queue" = "Transparent" }
    Pass {
      ZWrite Off Cull Off Blend One One
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() {
  float d = max(0.0, 1.0 - 2.0 * length(xlv_TEXCOORD0 - vec2(0.5)));
  gl_FragData[0] = xlv_COLOR * (d * d);
}
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
