// The deferred reflections. Pass 0 draws the default reflection over the view and each probe
// over its box into the reflections texture: the probe's cube along the surface normal times the
// G-buffer's specular colour. Pass 1 adds the reflections into the light buffer (exp2(-r)
// multiplied into a low-dynamic-range buffer, r added to a high-dynamic-range one).
Shader "Hidden/Internal-DeferredReflections" {
  Properties {
    _SrcBlend ("", Float) = 1
    _DstBlend ("", Float) = 0
  }
  SubShader {
    Pass {
      ZWrite Off
      Blend [_SrcBlend] [_DstBlend]
      Program "vp" {
        SubProgram "gles gles3 " { "!!GLES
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
uniform sampler2D _CameraGBufferTexture1;
uniform sampler2D _CameraGBufferTexture2;
uniform lowp samplerCube olvex_SpecCube0;
uniform mediump vec4 olvex_SpecCube0_HDR;
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
void main() {
  // The probe's cube seen along the surface normal, weighted by the surface's specular colour.
  highp vec2 uv = ScreenUV();
  mediump vec3 specular = texture2D(_CameraGBufferTexture1, uv).rgb;
  mediump vec3 n = normalize(texture2D(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
  mediump vec4 cube = textureCube(olvex_SpecCube0, n);
  gl_FragData[0] = vec4(specular * cube.rgb * olvex_SpecCube0_HDR.x, 1.0);
}
#endif
" }
      }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      ZTest Always Cull Off ZWrite Off
      Blend [_SrcBlend] [_DstBlend]
      Program "vp" {
        SubProgram "gles gles3 " { "!!GLES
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
uniform sampler2D _CameraReflectionsTexture;
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
void main() {
  mediump vec3 r = texture2D(_CameraReflectionsTexture, ScreenUV()).rgb;
#ifdef OLVEX_HDR_ON
  gl_FragData[0] = vec4(r, 1.0);
#else
  gl_FragData[0] = vec4(exp2(-r), 1.0);
#endif
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "OLVEX_HDR_ON" } "!!GLES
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
#define OLVEX_HDR_ON
uniform sampler2D _CameraReflectionsTexture;
highp vec2 ScreenUV() { return xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5; }
void main() {
  mediump vec3 r = texture2D(_CameraReflectionsTexture, ScreenUV()).rgb;
#ifdef OLVEX_HDR_ON
  gl_FragData[0] = vec4(r, 1.0);
#else
  gl_FragData[0] = vec4(exp2(-r), 1.0);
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
