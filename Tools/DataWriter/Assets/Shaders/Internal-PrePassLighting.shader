// The legacy deferred lighting: one light into the light buffer from the base pass's normals
// and the scene depth, without the surface's colour (the objects' final pass multiplies it in).
// Pass 0 for a low-dynamic-range camera multiplies exp2(-light) into a buffer cleared to white;
// pass 1 for a high-dynamic-range one adds the light into a black buffer. A shadowed directional
// light's SHADOWS_SCREEN variants darken it by its shadow collected on screen, a shadowed spot
// light's SHADOWS_DEPTH and point light's SHADOWS_CUBE variants (OpenGL ES 3, whose spot maps
// compare in the sampler) by its own map.
// A spot's light matrix projects down -z while its cone points along +z: the points in front of
// it have a negative w.
Shader "Hidden/Internal-PrePassLighting" {
  Properties {
    _LightTexture0 ("", any) = "" {}
    _ShadowMapTexture ("", any) = "" {}
  }
  SubShader {
    Pass {
      ZWrite Off
      Blend DstColor Zero
      Program "vp" {
        SubProgram "gles gles3 " { Keywords { "POINT" } "!!GLES
varying highp vec3 xlv_RAY;
varying highp vec4 xlv_SCREEN;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = gl_Position;
  // The quad's corners carry their view rays (depth growing along +z); a volume's ray is its
  // view-space point with z turned the same way.
  highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define POINT
uniform highp mat4 _LightMatrix0;
#if defined(SPOT)
mediump float SpotFactor(highp vec3 p) {
  highp vec4 c = _LightMatrix0 * vec4(p, 1.0);
  return c.w < 0.0 ? clamp(1.0 - 2.0 * length(c.xy / c.w - 0.5), 0.0, 1.0) : 0.0;
}
#else
mediump float SpotFactor(highp vec3 p) { return 1.0; }
#endif
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
// The pixel's screen position and its world position from the scene depth along its ray.
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
highp vec3 WorldPosition(highp vec2 uv) {
  highp float z = texture2D(_CameraDepthTexture, uv).r;
  highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / xlv_RAY.z);
  return (_CameraToWorld * vec4(view.x, view.y, -view.z, 1.0)).xyz;
}
uniform highp vec4 _LightPos;
uniform mediump vec4 _LightDir;
uniform mediump vec4 _LightColor;
// One light's diffuse light at a point: a directional light along its axis, a positional one
// falling off to nothing at its range (the forward passes' falloff), a spot cut to its cone.
mediump vec3 LightAt(highp vec3 p, mediump vec3 n) {
#if defined(DIRECTIONAL)
  return _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz));
#else
  highp vec3 toLight = _LightPos.xyz - p;
  highp float t = dot(toLight, toLight) * _LightPos.w;
  highp float atten = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  return _LightColor.rgb * (facing * atten * SpotFactor(p));
#endif
}
uniform sampler2D _CameraNormalsTexture;
// A directional light's shadow, collected on screen (the light's strength already in it).
#if defined(SHADOWS_SCREEN)
uniform sampler2D _ShadowMapTexture;
mediump float Shadow(highp vec2 uv) { return texture2D(_ShadowMapTexture, uv).r; }
#else
mediump float Shadow(highp vec2 uv) { return 1.0; }
#endif
void main() {
  highp vec2 uv = ScreenUV();
  highp vec3 p = WorldPosition(uv);
  mediump vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  mediump vec3 l = LightAt(p, n) * Shadow(uv);
#ifdef OLVEX_HDR_ON
  gl_FragData[0] = vec4(l, 1.0);
#else
  gl_FragData[0] = vec4(exp2(-l), 1.0);
#endif
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "SPOT" } "!!GLES
varying highp vec3 xlv_RAY;
varying highp vec4 xlv_SCREEN;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = gl_Position;
  // The quad's corners carry their view rays (depth growing along +z); a volume's ray is its
  // view-space point with z turned the same way.
  highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define SPOT
uniform highp mat4 _LightMatrix0;
#if defined(SPOT)
mediump float SpotFactor(highp vec3 p) {
  highp vec4 c = _LightMatrix0 * vec4(p, 1.0);
  return c.w < 0.0 ? clamp(1.0 - 2.0 * length(c.xy / c.w - 0.5), 0.0, 1.0) : 0.0;
}
#else
mediump float SpotFactor(highp vec3 p) { return 1.0; }
#endif
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
// The pixel's screen position and its world position from the scene depth along its ray.
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
highp vec3 WorldPosition(highp vec2 uv) {
  highp float z = texture2D(_CameraDepthTexture, uv).r;
  highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / xlv_RAY.z);
  return (_CameraToWorld * vec4(view.x, view.y, -view.z, 1.0)).xyz;
}
uniform highp vec4 _LightPos;
uniform mediump vec4 _LightDir;
uniform mediump vec4 _LightColor;
// One light's diffuse light at a point: a directional light along its axis, a positional one
// falling off to nothing at its range (the forward passes' falloff), a spot cut to its cone.
mediump vec3 LightAt(highp vec3 p, mediump vec3 n) {
#if defined(DIRECTIONAL)
  return _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz));
#else
  highp vec3 toLight = _LightPos.xyz - p;
  highp float t = dot(toLight, toLight) * _LightPos.w;
  highp float atten = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  return _LightColor.rgb * (facing * atten * SpotFactor(p));
#endif
}
uniform sampler2D _CameraNormalsTexture;
// A directional light's shadow, collected on screen (the light's strength already in it).
#if defined(SHADOWS_SCREEN)
uniform sampler2D _ShadowMapTexture;
mediump float Shadow(highp vec2 uv) { return texture2D(_ShadowMapTexture, uv).r; }
#else
mediump float Shadow(highp vec2 uv) { return 1.0; }
#endif
void main() {
  highp vec2 uv = ScreenUV();
  highp vec3 p = WorldPosition(uv);
  mediump vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  mediump vec3 l = LightAt(p, n) * Shadow(uv);
#ifdef OLVEX_HDR_ON
  gl_FragData[0] = vec4(l, 1.0);
#else
  gl_FragData[0] = vec4(exp2(-l), 1.0);
#endif
}
#endif
" }
        SubProgram "gles3 " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
out highp vec4 xlv_SCREEN;
void main() {
  gl_Position = glstate_matrix_mvp * in_POSITION0;
  xlv_SCREEN = gl_Position;
  highp vec3 ray = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
  xlv_RAY = mix(ray, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define POINT
#define SHADOWS_CUBE
in highp vec3 xlv_RAY;
in highp vec4 xlv_SCREEN;
out mediump vec4 c;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
highp vec3 WorldPosition(highp vec2 uv) {
  highp float z = texture(_CameraDepthTexture, uv).r;
  highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / xlv_RAY.z);
  return (_CameraToWorld * vec4(view.x, view.y, -view.z, 1.0)).xyz;
}
uniform highp vec4 _LightPos;
uniform mediump vec4 _LightColor;
mediump vec3 LightAt(highp vec3 p, mediump vec3 n) {
  highp vec3 toLight = _LightPos.xyz - p;
  highp float t = dot(toLight, toLight) * _LightPos.w;
  highp float atten = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  return _LightColor.rgb * (facing * atten);
}
uniform sampler2D _CameraNormalsTexture;
// The point's cube holds the nearest caster's distance over the range along each direction;
// a point a little farther than that is in shadow.
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
mediump float Shadow(highp vec3 p) {
  highp vec3 v = p - _LightPositionRange.xyz;
  highp float nearest = texture(_ShadowMapTexture, v).r;
  return nearest < length(v) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
}
void main() {
  highp vec2 uv = ScreenUV();
  highp vec3 p = WorldPosition(uv);
  mediump vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  mediump vec3 l = LightAt(p, n) * Shadow(p);
#ifdef OLVEX_HDR_ON
  c = vec4(l, 1.0);
#else
  c = vec4(exp2(-l), 1.0);
#endif
}
#endif
" }
        SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
out highp vec4 xlv_SCREEN;
void main() {
  gl_Position = glstate_matrix_mvp * in_POSITION0;
  xlv_SCREEN = gl_Position;
  highp vec3 ray = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
  xlv_RAY = mix(ray, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define SPOT
#define SHADOWS_DEPTH
in highp vec3 xlv_RAY;
in highp vec4 xlv_SCREEN;
out mediump vec4 c;
uniform highp mat4 _LightMatrix0;
mediump float SpotFactor(highp vec3 p) {
  highp vec4 l = _LightMatrix0 * vec4(p, 1.0);
  return l.w < 0.0 ? clamp(1.0 - 2.0 * length(l.xy / l.w - 0.5), 0.0, 1.0) : 0.0;
}
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
highp vec3 WorldPosition(highp vec2 uv) {
  highp float z = texture(_CameraDepthTexture, uv).r;
  highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / xlv_RAY.z);
  return (_CameraToWorld * vec4(view.x, view.y, -view.z, 1.0)).xyz;
}
uniform highp vec4 _LightPos;
uniform mediump vec4 _LightColor;
mediump vec3 LightAt(highp vec3 p, mediump vec3 n) {
  highp vec3 toLight = _LightPos.xyz - p;
  highp float t = dot(toLight, toLight) * _LightPos.w;
  highp float atten = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  return _LightColor.rgb * (facing * atten * SpotFactor(p));
}
uniform sampler2D _CameraNormalsTexture;
// The spot's map seen from the light: the sampler compares the point's depth with it.
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
mediump float Shadow(highp vec3 p) {
  highp vec4 s = _World2Shadow * vec4(p, 1.0);
  return max(texture(_ShadowMapTexture, s.xyz / s.w), _LightShadowData.x);
}
void main() {
  highp vec2 uv = ScreenUV();
  highp vec3 p = WorldPosition(uv);
  mediump vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  mediump vec3 l = LightAt(p, n) * Shadow(p);
#ifdef OLVEX_HDR_ON
  c = vec4(l, 1.0);
#else
  c = vec4(exp2(-l), 1.0);
#endif
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "DIRECTIONAL" } "!!GLES
varying highp vec3 xlv_RAY;
varying highp vec4 xlv_SCREEN;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = gl_Position;
  // The quad's corners carry their view rays (depth growing along +z); a volume's ray is its
  // view-space point with z turned the same way.
  highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#if defined(SPOT)
mediump float SpotFactor(highp vec3 p) {
  highp vec4 c = _LightMatrix0 * vec4(p, 1.0);
  return c.w < 0.0 ? clamp(1.0 - 2.0 * length(c.xy / c.w - 0.5), 0.0, 1.0) : 0.0;
}
#else
mediump float SpotFactor(highp vec3 p) { return 1.0; }
#endif
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
// The pixel's screen position and its world position from the scene depth along its ray.
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
highp vec3 WorldPosition(highp vec2 uv) {
  highp float z = texture2D(_CameraDepthTexture, uv).r;
  highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / xlv_RAY.z);
  return (_CameraToWorld * vec4(view.x, view.y, -view.z, 1.0)).xyz;
}
uniform highp vec4 _LightPos;
uniform mediump vec4 _LightDir;
uniform mediump vec4 _LightColor;
// One light's diffuse light at a point: a directional light along its axis, a positional one
// falling off to nothing at its range (the forward passes' falloff), a spot cut to its cone.
mediump vec3 LightAt(highp vec3 p, mediump vec3 n) {
#if defined(DIRECTIONAL)
  return _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz));
#else
  highp vec3 toLight = _LightPos.xyz - p;
  highp float t = dot(toLight, toLight) * _LightPos.w;
  highp float atten = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  return _LightColor.rgb * (facing * atten * SpotFactor(p));
#endif
}
uniform sampler2D _CameraNormalsTexture;
// A directional light's shadow, collected on screen (the light's strength already in it).
#if defined(SHADOWS_SCREEN)
uniform sampler2D _ShadowMapTexture;
mediump float Shadow(highp vec2 uv) { return texture2D(_ShadowMapTexture, uv).r; }
#else
mediump float Shadow(highp vec2 uv) { return 1.0; }
#endif
void main() {
  highp vec2 uv = ScreenUV();
  highp vec3 p = WorldPosition(uv);
  mediump vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  mediump vec3 l = LightAt(p, n) * Shadow(uv);
#ifdef OLVEX_HDR_ON
  gl_FragData[0] = vec4(l, 1.0);
#else
  gl_FragData[0] = vec4(exp2(-l), 1.0);
#endif
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES
varying highp vec3 xlv_RAY;
varying highp vec4 xlv_SCREEN;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = gl_Position;
  // The quad's corners carry their view rays (depth growing along +z); a volume's ray is its
  // view-space point with z turned the same way.
  highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define DIRECTIONAL
#define SHADOWS_SCREEN
uniform highp mat4 _LightMatrix0;
#if defined(SPOT)
mediump float SpotFactor(highp vec3 p) {
  highp vec4 c = _LightMatrix0 * vec4(p, 1.0);
  return c.w < 0.0 ? clamp(1.0 - 2.0 * length(c.xy / c.w - 0.5), 0.0, 1.0) : 0.0;
}
#else
mediump float SpotFactor(highp vec3 p) { return 1.0; }
#endif
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
// The pixel's screen position and its world position from the scene depth along its ray.
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
highp vec3 WorldPosition(highp vec2 uv) {
  highp float z = texture2D(_CameraDepthTexture, uv).r;
  highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / xlv_RAY.z);
  return (_CameraToWorld * vec4(view.x, view.y, -view.z, 1.0)).xyz;
}
uniform highp vec4 _LightPos;
uniform mediump vec4 _LightDir;
uniform mediump vec4 _LightColor;
// One light's diffuse light at a point: a directional light along its axis, a positional one
// falling off to nothing at its range (the forward passes' falloff), a spot cut to its cone.
mediump vec3 LightAt(highp vec3 p, mediump vec3 n) {
#if defined(DIRECTIONAL)
  return _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz));
#else
  highp vec3 toLight = _LightPos.xyz - p;
  highp float t = dot(toLight, toLight) * _LightPos.w;
  highp float atten = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  return _LightColor.rgb * (facing * atten * SpotFactor(p));
#endif
}
uniform sampler2D _CameraNormalsTexture;
// A directional light's shadow, collected on screen (the light's strength already in it).
#if defined(SHADOWS_SCREEN)
uniform sampler2D _ShadowMapTexture;
mediump float Shadow(highp vec2 uv) { return texture2D(_ShadowMapTexture, uv).r; }
#else
mediump float Shadow(highp vec2 uv) { return 1.0; }
#endif
void main() {
  highp vec2 uv = ScreenUV();
  highp vec3 p = WorldPosition(uv);
  mediump vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  mediump vec3 l = LightAt(p, n) * Shadow(uv);
#ifdef OLVEX_HDR_ON
  gl_FragData[0] = vec4(l, 1.0);
#else
  gl_FragData[0] = vec4(exp2(-l), 1.0);
#endif
}
#endif
" }
      }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      ZWrite Off
      Blend One One
      Program "vp" {
        SubProgram "gles gles3 " { Keywords { "POINT" } "!!GLES
varying highp vec3 xlv_RAY;
varying highp vec4 xlv_SCREEN;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = gl_Position;
  // The quad's corners carry their view rays (depth growing along +z); a volume's ray is its
  // view-space point with z turned the same way.
  highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define POINT
#define OLVEX_HDR_ON
uniform highp mat4 _LightMatrix0;
#if defined(SPOT)
mediump float SpotFactor(highp vec3 p) {
  highp vec4 c = _LightMatrix0 * vec4(p, 1.0);
  return c.w < 0.0 ? clamp(1.0 - 2.0 * length(c.xy / c.w - 0.5), 0.0, 1.0) : 0.0;
}
#else
mediump float SpotFactor(highp vec3 p) { return 1.0; }
#endif
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
// The pixel's screen position and its world position from the scene depth along its ray.
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
highp vec3 WorldPosition(highp vec2 uv) {
  highp float z = texture2D(_CameraDepthTexture, uv).r;
  highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / xlv_RAY.z);
  return (_CameraToWorld * vec4(view.x, view.y, -view.z, 1.0)).xyz;
}
uniform highp vec4 _LightPos;
uniform mediump vec4 _LightDir;
uniform mediump vec4 _LightColor;
// One light's diffuse light at a point: a directional light along its axis, a positional one
// falling off to nothing at its range (the forward passes' falloff), a spot cut to its cone.
mediump vec3 LightAt(highp vec3 p, mediump vec3 n) {
#if defined(DIRECTIONAL)
  return _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz));
#else
  highp vec3 toLight = _LightPos.xyz - p;
  highp float t = dot(toLight, toLight) * _LightPos.w;
  highp float atten = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  return _LightColor.rgb * (facing * atten * SpotFactor(p));
#endif
}
uniform sampler2D _CameraNormalsTexture;
// A directional light's shadow, collected on screen (the light's strength already in it).
#if defined(SHADOWS_SCREEN)
uniform sampler2D _ShadowMapTexture;
mediump float Shadow(highp vec2 uv) { return texture2D(_ShadowMapTexture, uv).r; }
#else
mediump float Shadow(highp vec2 uv) { return 1.0; }
#endif
void main() {
  highp vec2 uv = ScreenUV();
  highp vec3 p = WorldPosition(uv);
  mediump vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  mediump vec3 l = LightAt(p, n) * Shadow(uv);
#ifdef OLVEX_HDR_ON
  gl_FragData[0] = vec4(l, 1.0);
#else
  gl_FragData[0] = vec4(exp2(-l), 1.0);
#endif
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "SPOT" } "!!GLES
varying highp vec3 xlv_RAY;
varying highp vec4 xlv_SCREEN;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = gl_Position;
  // The quad's corners carry their view rays (depth growing along +z); a volume's ray is its
  // view-space point with z turned the same way.
  highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define SPOT
#define OLVEX_HDR_ON
uniform highp mat4 _LightMatrix0;
#if defined(SPOT)
mediump float SpotFactor(highp vec3 p) {
  highp vec4 c = _LightMatrix0 * vec4(p, 1.0);
  return c.w < 0.0 ? clamp(1.0 - 2.0 * length(c.xy / c.w - 0.5), 0.0, 1.0) : 0.0;
}
#else
mediump float SpotFactor(highp vec3 p) { return 1.0; }
#endif
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
// The pixel's screen position and its world position from the scene depth along its ray.
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
highp vec3 WorldPosition(highp vec2 uv) {
  highp float z = texture2D(_CameraDepthTexture, uv).r;
  highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / xlv_RAY.z);
  return (_CameraToWorld * vec4(view.x, view.y, -view.z, 1.0)).xyz;
}
uniform highp vec4 _LightPos;
uniform mediump vec4 _LightDir;
uniform mediump vec4 _LightColor;
// One light's diffuse light at a point: a directional light along its axis, a positional one
// falling off to nothing at its range (the forward passes' falloff), a spot cut to its cone.
mediump vec3 LightAt(highp vec3 p, mediump vec3 n) {
#if defined(DIRECTIONAL)
  return _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz));
#else
  highp vec3 toLight = _LightPos.xyz - p;
  highp float t = dot(toLight, toLight) * _LightPos.w;
  highp float atten = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  return _LightColor.rgb * (facing * atten * SpotFactor(p));
#endif
}
uniform sampler2D _CameraNormalsTexture;
// A directional light's shadow, collected on screen (the light's strength already in it).
#if defined(SHADOWS_SCREEN)
uniform sampler2D _ShadowMapTexture;
mediump float Shadow(highp vec2 uv) { return texture2D(_ShadowMapTexture, uv).r; }
#else
mediump float Shadow(highp vec2 uv) { return 1.0; }
#endif
void main() {
  highp vec2 uv = ScreenUV();
  highp vec3 p = WorldPosition(uv);
  mediump vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  mediump vec3 l = LightAt(p, n) * Shadow(uv);
#ifdef OLVEX_HDR_ON
  gl_FragData[0] = vec4(l, 1.0);
#else
  gl_FragData[0] = vec4(exp2(-l), 1.0);
#endif
}
#endif
" }
        SubProgram "gles3 " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
out highp vec4 xlv_SCREEN;
void main() {
  gl_Position = glstate_matrix_mvp * in_POSITION0;
  xlv_SCREEN = gl_Position;
  highp vec3 ray = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
  xlv_RAY = mix(ray, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define POINT
#define SHADOWS_CUBE
#define OLVEX_HDR_ON
in highp vec3 xlv_RAY;
in highp vec4 xlv_SCREEN;
out mediump vec4 c;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
highp vec3 WorldPosition(highp vec2 uv) {
  highp float z = texture(_CameraDepthTexture, uv).r;
  highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / xlv_RAY.z);
  return (_CameraToWorld * vec4(view.x, view.y, -view.z, 1.0)).xyz;
}
uniform highp vec4 _LightPos;
uniform mediump vec4 _LightColor;
mediump vec3 LightAt(highp vec3 p, mediump vec3 n) {
  highp vec3 toLight = _LightPos.xyz - p;
  highp float t = dot(toLight, toLight) * _LightPos.w;
  highp float atten = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  return _LightColor.rgb * (facing * atten);
}
uniform sampler2D _CameraNormalsTexture;
// The point's cube holds the nearest caster's distance over the range along each direction;
// a point a little farther than that is in shadow.
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
mediump float Shadow(highp vec3 p) {
  highp vec3 v = p - _LightPositionRange.xyz;
  highp float nearest = texture(_ShadowMapTexture, v).r;
  return nearest < length(v) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
}
void main() {
  highp vec2 uv = ScreenUV();
  highp vec3 p = WorldPosition(uv);
  mediump vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  mediump vec3 l = LightAt(p, n) * Shadow(p);
#ifdef OLVEX_HDR_ON
  c = vec4(l, 1.0);
#else
  c = vec4(exp2(-l), 1.0);
#endif
}
#endif
" }
        SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
out highp vec4 xlv_SCREEN;
void main() {
  gl_Position = glstate_matrix_mvp * in_POSITION0;
  xlv_SCREEN = gl_Position;
  highp vec3 ray = (glstate_matrix_modelview0 * in_POSITION0).xyz * vec3(1.0, 1.0, -1.0);
  xlv_RAY = mix(ray, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define SPOT
#define SHADOWS_DEPTH
#define OLVEX_HDR_ON
in highp vec3 xlv_RAY;
in highp vec4 xlv_SCREEN;
out mediump vec4 c;
uniform highp mat4 _LightMatrix0;
mediump float SpotFactor(highp vec3 p) {
  highp vec4 l = _LightMatrix0 * vec4(p, 1.0);
  return l.w < 0.0 ? clamp(1.0 - 2.0 * length(l.xy / l.w - 0.5), 0.0, 1.0) : 0.0;
}
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
highp vec3 WorldPosition(highp vec2 uv) {
  highp float z = texture(_CameraDepthTexture, uv).r;
  highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / xlv_RAY.z);
  return (_CameraToWorld * vec4(view.x, view.y, -view.z, 1.0)).xyz;
}
uniform highp vec4 _LightPos;
uniform mediump vec4 _LightColor;
mediump vec3 LightAt(highp vec3 p, mediump vec3 n) {
  highp vec3 toLight = _LightPos.xyz - p;
  highp float t = dot(toLight, toLight) * _LightPos.w;
  highp float atten = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  return _LightColor.rgb * (facing * atten * SpotFactor(p));
}
uniform sampler2D _CameraNormalsTexture;
// The spot's map seen from the light: the sampler compares the point's depth with it.
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
mediump float Shadow(highp vec3 p) {
  highp vec4 s = _World2Shadow * vec4(p, 1.0);
  return max(texture(_ShadowMapTexture, s.xyz / s.w), _LightShadowData.x);
}
void main() {
  highp vec2 uv = ScreenUV();
  highp vec3 p = WorldPosition(uv);
  mediump vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  mediump vec3 l = LightAt(p, n) * Shadow(p);
#ifdef OLVEX_HDR_ON
  c = vec4(l, 1.0);
#else
  c = vec4(exp2(-l), 1.0);
#endif
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "DIRECTIONAL" } "!!GLES
varying highp vec3 xlv_RAY;
varying highp vec4 xlv_SCREEN;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = gl_Position;
  // The quad's corners carry their view rays (depth growing along +z); a volume's ray is its
  // view-space point with z turned the same way.
  highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define DIRECTIONAL
#define OLVEX_HDR_ON
uniform highp mat4 _LightMatrix0;
#if defined(SPOT)
mediump float SpotFactor(highp vec3 p) {
  highp vec4 c = _LightMatrix0 * vec4(p, 1.0);
  return c.w < 0.0 ? clamp(1.0 - 2.0 * length(c.xy / c.w - 0.5), 0.0, 1.0) : 0.0;
}
#else
mediump float SpotFactor(highp vec3 p) { return 1.0; }
#endif
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
// The pixel's screen position and its world position from the scene depth along its ray.
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
highp vec3 WorldPosition(highp vec2 uv) {
  highp float z = texture2D(_CameraDepthTexture, uv).r;
  highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / xlv_RAY.z);
  return (_CameraToWorld * vec4(view.x, view.y, -view.z, 1.0)).xyz;
}
uniform highp vec4 _LightPos;
uniform mediump vec4 _LightDir;
uniform mediump vec4 _LightColor;
// One light's diffuse light at a point: a directional light along its axis, a positional one
// falling off to nothing at its range (the forward passes' falloff), a spot cut to its cone.
mediump vec3 LightAt(highp vec3 p, mediump vec3 n) {
#if defined(DIRECTIONAL)
  return _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz));
#else
  highp vec3 toLight = _LightPos.xyz - p;
  highp float t = dot(toLight, toLight) * _LightPos.w;
  highp float atten = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  return _LightColor.rgb * (facing * atten * SpotFactor(p));
#endif
}
uniform sampler2D _CameraNormalsTexture;
// A directional light's shadow, collected on screen (the light's strength already in it).
#if defined(SHADOWS_SCREEN)
uniform sampler2D _ShadowMapTexture;
mediump float Shadow(highp vec2 uv) { return texture2D(_ShadowMapTexture, uv).r; }
#else
mediump float Shadow(highp vec2 uv) { return 1.0; }
#endif
void main() {
  highp vec2 uv = ScreenUV();
  highp vec3 p = WorldPosition(uv);
  mediump vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  mediump vec3 l = LightAt(p, n) * Shadow(uv);
#ifdef OLVEX_HDR_ON
  gl_FragData[0] = vec4(l, 1.0);
#else
  gl_FragData[0] = vec4(exp2(-l), 1.0);
#endif
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES
varying highp vec3 xlv_RAY;
varying highp vec4 xlv_SCREEN;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = gl_Position;
  // The quad's corners carry their view rays (depth growing along +z); a volume's ray is its
  // view-space point with z turned the same way.
  highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
  xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define DIRECTIONAL
#define SHADOWS_SCREEN
#define OLVEX_HDR_ON
uniform highp mat4 _LightMatrix0;
#if defined(SPOT)
mediump float SpotFactor(highp vec3 p) {
  highp vec4 c = _LightMatrix0 * vec4(p, 1.0);
  return c.w < 0.0 ? clamp(1.0 - 2.0 * length(c.xy / c.w - 0.5), 0.0, 1.0) : 0.0;
}
#else
mediump float SpotFactor(highp vec3 p) { return 1.0; }
#endif
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
// The pixel's screen position and its world position from the scene depth along its ray.
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
highp vec3 WorldPosition(highp vec2 uv) {
  highp float z = texture2D(_CameraDepthTexture, uv).r;
  highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / xlv_RAY.z);
  return (_CameraToWorld * vec4(view.x, view.y, -view.z, 1.0)).xyz;
}
uniform highp vec4 _LightPos;
uniform mediump vec4 _LightDir;
uniform mediump vec4 _LightColor;
// One light's diffuse light at a point: a directional light along its axis, a positional one
// falling off to nothing at its range (the forward passes' falloff), a spot cut to its cone.
mediump vec3 LightAt(highp vec3 p, mediump vec3 n) {
#if defined(DIRECTIONAL)
  return _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz));
#else
  highp vec3 toLight = _LightPos.xyz - p;
  highp float t = dot(toLight, toLight) * _LightPos.w;
  highp float atten = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  return _LightColor.rgb * (facing * atten * SpotFactor(p));
#endif
}
uniform sampler2D _CameraNormalsTexture;
// A directional light's shadow, collected on screen (the light's strength already in it).
#if defined(SHADOWS_SCREEN)
uniform sampler2D _ShadowMapTexture;
mediump float Shadow(highp vec2 uv) { return texture2D(_ShadowMapTexture, uv).r; }
#else
mediump float Shadow(highp vec2 uv) { return 1.0; }
#endif
void main() {
  highp vec2 uv = ScreenUV();
  highp vec3 p = WorldPosition(uv);
  mediump vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  mediump vec3 l = LightAt(p, n) * Shadow(uv);
#ifdef OLVEX_HDR_ON
  gl_FragData[0] = vec4(l, 1.0);
#else
  gl_FragData[0] = vec4(exp2(-l), 1.0);
#endif
}
#endif
" }
      }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
