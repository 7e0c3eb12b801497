// Clears part of a target by drawing a quad at the far plane in the clear colour. Pass i serves
// the clear flags i: 1 colour, 2 depth, 4 stencil (stencil cleared to 0).
Shader "Hidden/InternalClear" {
  SubShader {
    Pass {
      ZTest Always Cull Off ColorMask 0 ZWrite Off
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      ZTest Always Cull Off ColorMask RGBA ZWrite Off
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      ZTest Always Cull Off ColorMask 0 ZWrite On
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      ZTest Always Cull Off ColorMask RGBA ZWrite On
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      ZTest Always Cull Off ColorMask 0 ZWrite Off
      Stencil { Ref 0 Comp Always Pass Replace }
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      ZTest Always Cull Off ColorMask RGBA ZWrite Off
      Stencil { Ref 0 Comp Always Pass Replace }
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      ZTest Always Cull Off ColorMask 0 ZWrite On
      Stencil { Ref 0 Comp Always Pass Replace }
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      ZTest Always Cull Off ColorMask RGBA ZWrite On
      Stencil { Ref 0 Comp Always Pass Replace }
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragData[0] = xlv_COLOR; }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
