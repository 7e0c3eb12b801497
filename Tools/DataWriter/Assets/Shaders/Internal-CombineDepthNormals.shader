// The deferred paths' depth-normals texture, made from the G-buffer's world normals and the scene
// depth in the packing of the depth-normals replacement pass: RG the view-space normal by a
// stereographic projection scaled by 1.7777, BA the depth over the far plane in two 8-bit steps.
Shader "Hidden/Internal-CombineDepthNormals" {
  SubShader {
    Pass {
      ZTest Always Cull Off ZWrite Off
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying highp vec2 xlv_TEXCOORD0;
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
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _WorldToCamera;
highp vec2 PackNormal(highp vec3 n) {
  highp float len = length(n);
  n = len > 0.0 ? n / len : vec3(0.0, 0.0, 1.0);
  highp vec2 e = n.xy / (max(n.z + 1.0, 0.0001) * 1.7777);
  return e * 0.5 + 0.5;
}
highp vec2 PackDepth(highp float d) {
  highp vec2 e = fract(vec2(1.0, 255.0) * clamp(d, 0.0, 1.0));
  e.x -= e.y / 255.0;
  return d >= 1.0 ? vec2(1.0) : e;
}
void main() {
  highp float z = texture2D(_CameraDepthTexture, xlv_TEXCOORD0).r;
  highp float d = 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y);
  highp vec3 n = texture2D(_CameraNormalsTexture, xlv_TEXCOORD0).xyz * 2.0 - 1.0;
  highp vec3 v = (_WorldToCamera * vec4(n, 0.0)).xyz;
  gl_FragData[0] = d >= 0.99999 ? vec4(0.5, 0.5, 1.0, 1.0) : vec4(PackNormal(v), PackDepth(d));
}
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
