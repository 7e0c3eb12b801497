// One colour ("_Color"), blended by its alpha over what is drawn, whatever its depth: the GI debug
// view's borders and bounds.
Shader "Unlit/Color" {
  Properties { _Color ("Colour", Color) = (1, 1, 1, 1) }
  SubShader {
    Pass {
      ZTest Always ZWrite Off Cull Off Blend SrcAlpha OneMinusSrcAlpha
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
void main() { gl_FragData[0] = _Color; }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
