// The camera's depth-normals texture, drawn as a replacement for every opaque object: view-space
// normal and linear depth packed into ARGB32. RG hold the normal by a stereographic projection
// scaled by 1.7777 (a normal facing the camera is (0.5, 0.5)); BA hold the depth over the far
// plane in two 8-bit steps (B coarse, A the remainder times 255). The camera clears the texture
// to (0.5, 0.5, 1, 1): facing the camera at the far plane. Objects of other render types have no
// subshader here and are left out.
Shader "Hidden/Camera-DepthNormalTexture" {
  SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying highp vec4 xlv_NORMALDEPTH;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  highp vec3 n = (glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz;
  xlv_NORMALDEPTH.xyz = n;
  xlv_NORMALDEPTH.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
precision mediump float;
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
  gl_FragData[0] = vec4(PackNormal(xlv_NORMALDEPTH.xyz), PackDepth(xlv_NORMALDEPTH.w));
}
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
