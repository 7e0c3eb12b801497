// Collects a directional light's shadow map on screen: each pixel's world position from the
// camera depth texture (the quad's normal is the camera-space ray to the far plane), the cascade
// its view depth falls into, and the map's depth comparison, faded by the light's strength. The
// second level compares in the sampler (native shadow maps), the first in the shader. The first
// subshader compares once (hard shadows); the second, for soft shadows, averages 5 x 5
// comparisons a texel apart.
Shader "Hidden/Internal-PrePassCollectShadows" {
  Properties {
    _ShadowMapTexture ("Shadow map", 2D) = "white" {}
  }
  SubShader {
    Tags { "ShadowmapFilter" = "HardShadow" }
    Pass {
      ZTest Always Cull Off ZWrite Off
      Program "vp" {
        SubProgram "gles " { "!!GLES
varying highp vec2 xlv_UV;
varying highp vec3 xlv_RAY;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_UV = _glesMultiTexCoord0.xy;
  xlv_RAY = _glesNormal;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 _LightShadowData;
void main() {
  highp float depth = texture2D(_CameraDepthTexture, xlv_UV).r;
  highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec3 view = xlv_RAY * linear01;
  highp vec4 world = _CameraToWorld * vec4(view.xy, -view.z, 1.0);
  highp vec4 z = vec4(view.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
  highp vec3 coord = (_World2Shadow * world).xyz * weights.x + (_World2Shadow1 * world).xyz * weights.y +
                     (_World2Shadow2 * world).xyz * weights.z + (_World2Shadow3 * world).xyz * weights.w;
  // Without depth comparison in the sampler (this level's maps are plain depth) it is done here.
  highp float lit = coord.z <= texture2D(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
  lit = dot(weights, vec4(1.0)) > 0.0 ? lit : 1.0;
  gl_FragData[0] = vec4(max(lit, _LightShadowData.x));
}
#endif
" }
        SubProgram "gles3 " { "!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec4 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main() {
  gl_Position = glstate_matrix_mvp * in_POSITION0;
  uv = in_TEXCOORD0.xy;
  ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 _LightShadowData;
in highp vec2 uv;
in highp vec3 ray;
out mediump vec4 c;
void main() {
  highp float depth = texture(_CameraDepthTexture, uv).r;
  highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec3 view = ray * linear01;
  highp vec4 world = _CameraToWorld * vec4(view.xy, -view.z, 1.0);
  highp vec4 z = vec4(view.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
  highp vec3 coord = (_World2Shadow * world).xyz * weights.x + (_World2Shadow1 * world).xyz * weights.y +
                     (_World2Shadow2 * world).xyz * weights.z + (_World2Shadow3 * world).xyz * weights.w;
  highp float lit = texture(_ShadowMapTexture, coord);
  // Past the last cascade nothing is shadowed.
  lit = dot(weights, vec4(1.0)) > 0.0 ? lit : 1.0;
  c = vec4(max(lit, _LightShadowData.x));
}
#endif
" }
      }
      Program "fp" { SubProgram "gles " { "!!GLES" } SubProgram "gles3 " { "!!GLES3" } }
    }
  }
  SubShader {
    Tags { "ShadowmapFilter" = "PCF_5x5" }
    Pass {
      ZTest Always Cull Off ZWrite Off
      Program "vp" {
        SubProgram "gles " { "!!GLES
varying highp vec2 xlv_UV;
varying highp vec3 xlv_RAY;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_UV = _glesMultiTexCoord0.xy;
  xlv_RAY = _glesNormal;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ShadowMapTexture_TexelSize;
void main() {
  highp float depth = texture2D(_CameraDepthTexture, xlv_UV).r;
  highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec3 view = xlv_RAY * linear01;
  highp vec4 world = _CameraToWorld * vec4(view.xy, -view.z, 1.0);
  highp vec4 z = vec4(view.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
  highp vec3 coord = (_World2Shadow * world).xyz * weights.x + (_World2Shadow1 * world).xyz * weights.y +
                     (_World2Shadow2 * world).xyz * weights.z + (_World2Shadow3 * world).xyz * weights.w;
  // The share of a 5 x 5 block of texels around the point that the light reaches.
  highp float lit = 0.0;
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i)
    {
      highp vec2 at = coord.xy + vec2(float(i), float(j)) * _ShadowMapTexture_TexelSize.xy;
      lit += coord.z <= texture2D(_ShadowMapTexture, at).r ? 0.04 : 0.0;
    }
  lit = dot(weights, vec4(1.0)) > 0.0 ? lit : 1.0;
  gl_FragData[0] = vec4(max(lit, _LightShadowData.x));
}
#endif
" }
        SubProgram "gles3 " { "!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec4 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec3 ray;
void main() {
  gl_Position = glstate_matrix_mvp * in_POSITION0;
  uv = in_TEXCOORD0.xy;
  ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ShadowMapTexture_TexelSize;
in highp vec2 uv;
in highp vec3 ray;
out mediump vec4 c;
void main() {
  highp float depth = texture(_CameraDepthTexture, uv).r;
  highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
  highp vec3 view = ray * linear01;
  highp vec4 world = _CameraToWorld * vec4(view.xy, -view.z, 1.0);
  highp vec4 z = vec4(view.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
  highp vec3 coord = (_World2Shadow * world).xyz * weights.x + (_World2Shadow1 * world).xyz * weights.y +
                     (_World2Shadow2 * world).xyz * weights.z + (_World2Shadow3 * world).xyz * weights.w;
  // 5 x 5 comparisons a texel apart, each filtered by the sampler.
  highp float lit = 0.0;
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i)
      lit += texture(_ShadowMapTexture, coord + vec3(vec2(float(i), float(j)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit *= 0.04;
  // Past the last cascade nothing is shadowed.
  lit = dot(weights, vec4(1.0)) > 0.0 ? lit : 1.0;
  c = vec4(max(lit, _LightShadowData.x));
}
#endif
" }
      }
      Program "fp" { SubProgram "gles " { "!!GLES" } SubProgram "gles3 " { "!!GLES3" } }
    }
  }
  Fallback Off
}
