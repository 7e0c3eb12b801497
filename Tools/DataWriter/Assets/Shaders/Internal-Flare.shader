// The lens flares: view-space quads of the flare texture ("_FlareTexture") tinted by their vertex
// colour, added over the finished scene whatever its depth.
Shader "Hidden/Internal-Flare" {
  Properties { _FlareTexture ("Flare", 2D) = "black" {} }
  SubShader {
    Pass {
      ZTest Always ZWrite Off Cull Off Blend One One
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
uniform sampler2D _FlareTexture;
void main() { gl_FragData[0] = texture2D(_FlareTexture, xlv_TEXCOORD0) * xlv_COLOR; }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
