// What every object draws with when its own shader cannot run: plain magenta. It must compile on
// every OpenGL ES level, so it uses nothing beyond GLSL ES 1.00 and no keywords.
Shader "Hidden/InternalErrorShader" {
  SubShader {
    Pass {
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragData[0] = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
