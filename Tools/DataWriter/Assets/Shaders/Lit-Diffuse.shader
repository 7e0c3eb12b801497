// A diffuse surface of one colour lit per vertex. Forward rendering: the base pass adds the main
// directional light, up to four vertex lights and the ambient SH, and, where the renderer has a
// real-time lightmap (DYNAMICLIGHTMAP_ON, its UVs in the third set), the GI solve's light decoded
// from the atlas per pixel; the additive pass adds one pixel light (directional, point, or spot by
// its cone). The vertex-lit path: the eight vertex lights in view space over twice the ambient. A
// receiver of a directional light's shadows darkens the main light by the screen-space shadow
// texture; the shadow-caster pass writes depth only, and for a point light's cube (SHADOWS_CUBE,
// OpenGL ES 3) each texel's distance from the light over its range. The meta pass draws the surface in its
// lightmap space for real-time GI: its colour as albedo, and no emission (this surface gives off no
// light).
// The deferred paths: the deferred pass fills the G-buffer (albedo, no specular, the world
// normal, and the ambient light as the light buffer starts it: exp2(-ambient) for low dynamic
// range, where the lights multiply theirs in); the legacy base pass writes the world normal, and
// its final pass lights the colour with the ambient and the light buffer.
Shader "Lit/Diffuse" {
  Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
  }
  SubShader {
    Tags { "Queue" = "Geometry" "RenderType" = "Opaque" }
    Pass {
      Tags { "LightMode" = "ForwardBase" }
      Cull Off
      Program "vp" {
        SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform mediump vec4 olvex_SHAr;
uniform mediump vec4 olvex_SHAg;
uniform mediump vec4 olvex_SHAb;
uniform highp vec4 olvex_4LightPosX0;
uniform highp vec4 olvex_4LightPosY0;
uniform highp vec4 olvex_4LightPosZ0;
uniform highp vec4 olvex_4LightAtten0;
uniform lowp vec4 olvex_LightColor0;
uniform lowp vec4 olvex_LightColor1;
uniform lowp vec4 olvex_LightColor2;
uniform lowp vec4 olvex_LightColor3;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
  mediump vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  mediump vec4 n1 = vec4(n, 1.0);
  mediump vec3 light = vec3(dot(olvex_SHAr, n1), dot(olvex_SHAg, n1), dot(olvex_SHAb, n1));
  light += _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
  highp vec4 dx = olvex_4LightPosX0 - worldPos.x;
  highp vec4 dy = olvex_4LightPosY0 - worldPos.y;
  highp vec4 dz = olvex_4LightPosZ0 - worldPos.z;
  highp vec4 d2 = max(dx * dx + dy * dy + dz * dz, vec4(0.000001));
  highp vec4 facing = max(vec4(0.0), (dx * n.x + dy * n.y + dz * n.z) * inversesqrt(d2));
  highp vec4 diffuse = facing / (1.0 + d2 * olvex_4LightAtten0);
  light += olvex_LightColor0.rgb * diffuse.x + olvex_LightColor1.rgb * diffuse.y +
           olvex_LightColor2.rgb * diffuse.z + olvex_LightColor3.rgb * diffuse.w;
  xlv_COLOR = vec4(_Color.rgb * light, _Color.a);
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() {
  gl_FragData[0] = xlv_COLOR;
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "SHADOWS_SCREEN" } "!!GLES
varying lowp vec4 xlv_COLOR;
varying lowp vec3 xlv_MAINLIGHT;
varying highp vec4 xlv_SCREEN;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform mediump vec4 olvex_SHAr;
uniform mediump vec4 olvex_SHAg;
uniform mediump vec4 olvex_SHAb;
uniform highp vec4 olvex_4LightPosX0;
uniform highp vec4 olvex_4LightPosY0;
uniform highp vec4 olvex_4LightPosZ0;
uniform highp vec4 olvex_4LightAtten0;
uniform lowp vec4 olvex_LightColor0;
uniform lowp vec4 olvex_LightColor1;
uniform lowp vec4 olvex_LightColor2;
uniform lowp vec4 olvex_LightColor3;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
  mediump vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  mediump vec4 n1 = vec4(n, 1.0);
  mediump vec3 light = vec3(dot(olvex_SHAr, n1), dot(olvex_SHAg, n1), dot(olvex_SHAb, n1));
  xlv_MAINLIGHT = _Color.rgb * _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
  xlv_SCREEN = gl_Position;
  highp vec4 dx = olvex_4LightPosX0 - worldPos.x;
  highp vec4 dy = olvex_4LightPosY0 - worldPos.y;
  highp vec4 dz = olvex_4LightPosZ0 - worldPos.z;
  highp vec4 d2 = max(dx * dx + dy * dy + dz * dz, vec4(0.000001));
  highp vec4 facing = max(vec4(0.0), (dx * n.x + dy * n.y + dz * n.z) * inversesqrt(d2));
  highp vec4 diffuse = facing / (1.0 + d2 * olvex_4LightAtten0);
  light += olvex_LightColor0.rgb * diffuse.x + olvex_LightColor1.rgb * diffuse.y +
           olvex_LightColor2.rgb * diffuse.z + olvex_LightColor3.rgb * diffuse.w;
  xlv_COLOR = vec4(_Color.rgb * light, _Color.a);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _ShadowMapTexture;
void main() {
  highp vec2 screen = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  lowp float shadow = texture2D(_ShadowMapTexture, screen).r;
  gl_FragData[0] = vec4(xlv_COLOR.rgb + xlv_MAINLIGHT * shadow, xlv_COLOR.a);
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "DYNAMICLIGHTMAP_ON" } "!!GLES
varying lowp vec4 xlv_COLOR;
varying lowp vec3 xlv_ALBEDO;
varying highp vec2 xlv_TEXCOORD2;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord2;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 olvex_DynamicLightmapST;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform mediump vec4 olvex_SHAr;
uniform mediump vec4 olvex_SHAg;
uniform mediump vec4 olvex_SHAb;
uniform highp vec4 olvex_4LightPosX0;
uniform highp vec4 olvex_4LightPosY0;
uniform highp vec4 olvex_4LightPosZ0;
uniform highp vec4 olvex_4LightAtten0;
uniform lowp vec4 olvex_LightColor0;
uniform lowp vec4 olvex_LightColor1;
uniform lowp vec4 olvex_LightColor2;
uniform lowp vec4 olvex_LightColor3;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
  mediump vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  mediump vec4 n1 = vec4(n, 1.0);
  mediump vec3 light = vec3(dot(olvex_SHAr, n1), dot(olvex_SHAg, n1), dot(olvex_SHAb, n1));
  light += _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
  highp vec4 dx = olvex_4LightPosX0 - worldPos.x;
  highp vec4 dy = olvex_4LightPosY0 - worldPos.y;
  highp vec4 dz = olvex_4LightPosZ0 - worldPos.z;
  highp vec4 d2 = max(dx * dx + dy * dy + dz * dz, vec4(0.000001));
  highp vec4 facing = max(vec4(0.0), (dx * n.x + dy * n.y + dz * n.z) * inversesqrt(d2));
  highp vec4 diffuse = facing / (1.0 + d2 * olvex_4LightAtten0);
  light += olvex_LightColor0.rgb * diffuse.x + olvex_LightColor1.rgb * diffuse.y +
           olvex_LightColor2.rgb * diffuse.z + olvex_LightColor3.rgb * diffuse.w;
  xlv_COLOR = vec4(_Color.rgb * light, _Color.a);
  xlv_ALBEDO = _Color.rgb;
  // The real-time lightmap's UVs, placed in the atlas by the renderer's scale-offset.
  xlv_TEXCOORD2 = _glesMultiTexCoord2.xy * olvex_DynamicLightmapST.xy + olvex_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D olvex_DynamicLightmap;
uniform mediump vec4 olvex_DynamicLightmap_HDR;
void main() {
  // The solved indirect light, stored as RGBM: colour times range x times M to the power y.
  mediump vec4 rgbm = texture2D(olvex_DynamicLightmap, xlv_TEXCOORD2);
  mediump vec3 indirect = xlv_ALBEDO * (rgbm.rgb * (olvex_DynamicLightmap_HDR.x * pow(rgbm.a, olvex_DynamicLightmap_HDR.y)));
  gl_FragData[0] = vec4(xlv_COLOR.rgb + indirect, xlv_COLOR.a);
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "SHADOWS_SCREEN" "DYNAMICLIGHTMAP_ON" } "!!GLES
varying lowp vec4 xlv_COLOR;
varying lowp vec3 xlv_ALBEDO;
varying highp vec2 xlv_TEXCOORD2;
varying lowp vec3 xlv_MAINLIGHT;
varying highp vec4 xlv_SCREEN;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord2;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 olvex_DynamicLightmapST;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform mediump vec4 olvex_SHAr;
uniform mediump vec4 olvex_SHAg;
uniform mediump vec4 olvex_SHAb;
uniform highp vec4 olvex_4LightPosX0;
uniform highp vec4 olvex_4LightPosY0;
uniform highp vec4 olvex_4LightPosZ0;
uniform highp vec4 olvex_4LightAtten0;
uniform lowp vec4 olvex_LightColor0;
uniform lowp vec4 olvex_LightColor1;
uniform lowp vec4 olvex_LightColor2;
uniform lowp vec4 olvex_LightColor3;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
  mediump vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  mediump vec4 n1 = vec4(n, 1.0);
  mediump vec3 light = vec3(dot(olvex_SHAr, n1), dot(olvex_SHAg, n1), dot(olvex_SHAb, n1));
  xlv_MAINLIGHT = _Color.rgb * _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
  xlv_SCREEN = gl_Position;
  highp vec4 dx = olvex_4LightPosX0 - worldPos.x;
  highp vec4 dy = olvex_4LightPosY0 - worldPos.y;
  highp vec4 dz = olvex_4LightPosZ0 - worldPos.z;
  highp vec4 d2 = max(dx * dx + dy * dy + dz * dz, vec4(0.000001));
  highp vec4 facing = max(vec4(0.0), (dx * n.x + dy * n.y + dz * n.z) * inversesqrt(d2));
  highp vec4 diffuse = facing / (1.0 + d2 * olvex_4LightAtten0);
  light += olvex_LightColor0.rgb * diffuse.x + olvex_LightColor1.rgb * diffuse.y +
           olvex_LightColor2.rgb * diffuse.z + olvex_LightColor3.rgb * diffuse.w;
  xlv_COLOR = vec4(_Color.rgb * light, _Color.a);
  xlv_ALBEDO = _Color.rgb;
  // The real-time lightmap's UVs, placed in the atlas by the renderer's scale-offset.
  xlv_TEXCOORD2 = _glesMultiTexCoord2.xy * olvex_DynamicLightmapST.xy + olvex_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _ShadowMapTexture;
uniform lowp sampler2D olvex_DynamicLightmap;
uniform mediump vec4 olvex_DynamicLightmap_HDR;
void main() {
  // The solved indirect light, stored as RGBM: colour times range x times M to the power y.
  mediump vec4 rgbm = texture2D(olvex_DynamicLightmap, xlv_TEXCOORD2);
  mediump vec3 indirect = xlv_ALBEDO * (rgbm.rgb * (olvex_DynamicLightmap_HDR.x * pow(rgbm.a, olvex_DynamicLightmap_HDR.y)));
  highp vec2 screen = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  lowp float shadow = texture2D(_ShadowMapTexture, screen).r;
  gl_FragData[0] = vec4(xlv_COLOR.rgb + indirect + xlv_MAINLIGHT * shadow, xlv_COLOR.a);
}
#endif
" }
      }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      Tags { "LightMode" = "ForwardAdd" }
      Cull Off ZWrite Off
      Blend One One
      Program "vp" {
        SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _LightMatrix0;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  highp vec4 worldPos = _Object2World * _glesVertex;
  mediump vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
  // A positional light's matrix scales its range to 1: the falloff ends there.
  highp vec3 lightCoord = (_LightMatrix0 * worldPos).xyz;
  highp float t = dot(lightCoord, lightCoord);
  highp float falloff = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  highp float attenuation = mix(1.0, falloff, _WorldSpaceLightPos0.w);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  xlv_COLOR = vec4(_Color.rgb * _LightColor0.rgb * (facing * attenuation), 0.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() {
  gl_FragData[0] = xlv_COLOR;
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "SPOT" } "!!GLES
varying lowp vec4 xlv_COLOR;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _LightMatrix0;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  highp vec4 worldPos = _Object2World * _glesVertex;
  mediump vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos.xyz;
  // The spot's matrix puts its cone's edge at 0.5 from the axis after the divide, and its range
  // at depth 1.
  highp vec4 lightCoord = _LightMatrix0 * worldPos;
  highp float inCone = lightCoord.w > 0.0 ? clamp(1.0 - 2.0 * length(lightCoord.xy / lightCoord.w), 0.0, 1.0) : 0.0;
  highp float t = lightCoord.z * lightCoord.z;
  highp float falloff = clamp((1.0 - t) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * t);
  mediump float facing = max(0.0, dot(n, normalize(toLight)));
  xlv_COLOR = vec4(_Color.rgb * _LightColor0.rgb * (facing * falloff * inCone), 0.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() {
  gl_FragData[0] = xlv_COLOR;
}
#endif
" }
      }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      Tags { "LightMode" = "Vertex" }
      Cull Off
      Program "vp" {
        SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform lowp vec4 olvex_LightColor0;
uniform lowp vec4 olvex_LightColor1;
uniform lowp vec4 olvex_LightColor2;
uniform lowp vec4 olvex_LightColor3;
uniform lowp vec4 olvex_LightColor4;
uniform lowp vec4 olvex_LightColor5;
uniform lowp vec4 olvex_LightColor6;
uniform lowp vec4 olvex_LightColor7;
uniform highp vec4 olvex_LightPosition0;
uniform highp vec4 olvex_LightPosition1;
uniform highp vec4 olvex_LightPosition2;
uniform highp vec4 olvex_LightPosition3;
uniform highp vec4 olvex_LightPosition4;
uniform highp vec4 olvex_LightPosition5;
uniform highp vec4 olvex_LightPosition6;
uniform highp vec4 olvex_LightPosition7;
uniform highp vec4 olvex_LightAtten0;
uniform highp vec4 olvex_LightAtten1;
uniform highp vec4 olvex_LightAtten2;
uniform highp vec4 olvex_LightAtten3;
uniform highp vec4 olvex_LightAtten4;
uniform highp vec4 olvex_LightAtten5;
uniform highp vec4 olvex_LightAtten6;
uniform highp vec4 olvex_LightAtten7;
uniform highp vec4 olvex_SpotDirection0;
uniform highp vec4 olvex_SpotDirection1;
uniform highp vec4 olvex_SpotDirection2;
uniform highp vec4 olvex_SpotDirection3;
uniform highp vec4 olvex_SpotDirection4;
uniform highp vec4 olvex_SpotDirection5;
uniform highp vec4 olvex_SpotDirection6;
uniform highp vec4 olvex_SpotDirection7;
// One light in view space: (cos of half the cone, its falloff scale, the range factor, range^2)
// in `atten`; a directional light has position w 0 and no falloff.
highp vec3 VertexLight(vec4 color, vec4 position, vec4 atten, vec4 spot, vec3 p, vec3 n) {
  highp vec3 toLight = position.xyz - p * position.w;
  highp float d2 = max(dot(toLight, toLight), 0.000001);
  highp vec3 l = toLight * inversesqrt(d2);
  highp float attenuation = 1.0 / (1.0 + d2 * atten.z);
  if (position.w != 0.0 && d2 > atten.w) attenuation = 0.0;
  attenuation *= clamp((max(0.0, dot(l, spot.xyz)) - atten.x) * atten.y, 0.0, 1.0);
  return color.rgb * (max(0.0, dot(n, l)) * attenuation);
}
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  highp vec3 p = (glstate_matrix_modelview0 * _glesVertex).xyz;
  highp vec3 n = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);
  highp vec3 light = glstate_lightmodel_ambient.rgb * 2.0;
  light += VertexLight(olvex_LightColor0, olvex_LightPosition0, olvex_LightAtten0, olvex_SpotDirection0, p, n);
  light += VertexLight(olvex_LightColor1, olvex_LightPosition1, olvex_LightAtten1, olvex_SpotDirection1, p, n);
  light += VertexLight(olvex_LightColor2, olvex_LightPosition2, olvex_LightAtten2, olvex_SpotDirection2, p, n);
  light += VertexLight(olvex_LightColor3, olvex_LightPosition3, olvex_LightAtten3, olvex_SpotDirection3, p, n);
  light += VertexLight(olvex_LightColor4, olvex_LightPosition4, olvex_LightAtten4, olvex_SpotDirection4, p, n);
  light += VertexLight(olvex_LightColor5, olvex_LightPosition5, olvex_LightAtten5, olvex_SpotDirection5, p, n);
  light += VertexLight(olvex_LightColor6, olvex_LightPosition6, olvex_LightAtten6, olvex_SpotDirection6, p, n);
  light += VertexLight(olvex_LightColor7, olvex_LightPosition7, olvex_LightAtten7, olvex_SpotDirection7, p, n);
  xlv_COLOR = vec4(_Color.rgb * light, _Color.a);
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() {
  gl_FragData[0] = xlv_COLOR;
}
#endif
" }
      }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      Tags { "LightMode" = "Deferred" }
      Cull Off
      Program "vp" {
        SubProgram "gles gles3 " { "!!GLES
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out mediump vec3 xlv_NORMAL;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
uniform mediump vec4 olvex_SHAr;
uniform mediump vec4 olvex_SHAg;
uniform mediump vec4 olvex_SHAb;
in mediump vec3 xlv_NORMAL;
layout(location = 0) out mediump vec4 gbuffer0;
layout(location = 1) out mediump vec4 gbuffer1;
layout(location = 2) out mediump vec4 gbuffer2;
layout(location = 3) out mediump vec4 gbuffer3;
void main() {
  mediump vec3 n = normalize(xlv_NORMAL);
  mediump vec4 n1 = vec4(n, 1.0);
  mediump vec3 light = _Color.rgb * vec3(dot(olvex_SHAr, n1), dot(olvex_SHAg, n1), dot(olvex_SHAb, n1));
  gbuffer0 = vec4(_Color.rgb, 1.0);
  gbuffer1 = vec4(0.0);
  gbuffer2 = vec4(n * 0.5 + 0.5, 1.0);
  gbuffer3 = vec4(exp2(-light), 1.0);
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "OLVEX_HDR_ON" } "!!GLES
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out mediump vec3 xlv_NORMAL;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
uniform mediump vec4 olvex_SHAr;
uniform mediump vec4 olvex_SHAg;
uniform mediump vec4 olvex_SHAb;
in mediump vec3 xlv_NORMAL;
layout(location = 0) out mediump vec4 gbuffer0;
layout(location = 1) out mediump vec4 gbuffer1;
layout(location = 2) out mediump vec4 gbuffer2;
layout(location = 3) out mediump vec4 gbuffer3;
void main() {
  mediump vec3 n = normalize(xlv_NORMAL);
  mediump vec4 n1 = vec4(n, 1.0);
  mediump vec3 light = _Color.rgb * vec3(dot(olvex_SHAr, n1), dot(olvex_SHAg, n1), dot(olvex_SHAb, n1));
  gbuffer0 = vec4(_Color.rgb, 1.0);
  gbuffer1 = vec4(0.0);
  gbuffer2 = vec4(n * 0.5 + 0.5, 1.0);
  gbuffer3 = vec4(light, 1.0);
}
#endif
" }
      }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      Tags { "LightMode" = "PrePassBase" }
      Cull Off
      Program "vp" {
        SubProgram "gles gles3 " { "!!GLES
varying mediump vec3 xlv_NORMAL;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() {
  gl_FragData[0] = vec4(normalize(xlv_NORMAL) * 0.5 + 0.5, 0.0);
}
#endif
" }
      }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      Tags { "LightMode" = "PrePassFinal" }
      Cull Off
      Program "vp" {
        SubProgram "gles gles3 " { "!!GLES
varying mediump vec3 xlv_NORMAL;
varying highp vec4 xlv_SCREEN;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = gl_Position;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform mediump vec4 olvex_SHAr;
uniform mediump vec4 olvex_SHAg;
uniform mediump vec4 olvex_SHAb;
uniform sampler2D _LightBuffer;
void main() {
  mediump vec4 n1 = vec4(normalize(xlv_NORMAL), 1.0);
  mediump vec3 ambient = vec3(dot(olvex_SHAr, n1), dot(olvex_SHAg, n1), dot(olvex_SHAb, n1));
  mediump vec3 buffer = texture2D(_LightBuffer, xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5).rgb;
  gl_FragData[0] = vec4(_Color.rgb * (ambient + -log2(max(buffer, vec3(0.0001)))), _Color.a);
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "OLVEX_HDR_ON" } "!!GLES
varying mediump vec3 xlv_NORMAL;
varying highp vec4 xlv_SCREEN;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = gl_Position;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform mediump vec4 olvex_SHAr;
uniform mediump vec4 olvex_SHAg;
uniform mediump vec4 olvex_SHAb;
uniform sampler2D _LightBuffer;
void main() {
  mediump vec4 n1 = vec4(normalize(xlv_NORMAL), 1.0);
  mediump vec3 ambient = vec3(dot(olvex_SHAr, n1), dot(olvex_SHAg, n1), dot(olvex_SHAb, n1));
  mediump vec3 buffer = texture2D(_LightBuffer, xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5).rgb;
  gl_FragData[0] = vec4(_Color.rgb * (ambient + buffer), _Color.a);
}
#endif
" }
      }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      Name "ShadowCaster"
      Tags { "LightMode" = "ShadowCaster" }
      Cull Off
      Program "vp" {
        SubProgram "gles gles3 " { "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 olvex_LightShadowBias;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  // The light's depth bias pushes the stored depth away from the light.
  gl_Position.z += olvex_LightShadowBias.x * gl_Position.w;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() {
  gl_FragData[0] = vec4(0.0);
}
#endif
" }
        SubProgram "gles3 " { Keywords { "SHADOWS_CUBE" } "!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _LightPositionRange;
out highp vec3 xlv_TOLIGHT;
void main() {
  gl_Position = glstate_matrix_mvp * in_POSITION0;
  xlv_TOLIGHT = (_Object2World * in_POSITION0).xyz - _LightPositionRange.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _LightPositionRange;
in highp vec3 xlv_TOLIGHT;
out highp vec4 c;
void main() {
  c = vec4(length(xlv_TOLIGHT) * _LightPositionRange.w);
}
#endif
" }
      }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
    Pass {
      Name "META"
      Tags { "LightMode" = "Meta" }
      Cull Off
      Program "vp" {
        SubProgram "gles gles3 " { "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord1;
attribute vec4 _glesMultiTexCoord2;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 olvex_LightmapST;
uniform highp vec4 olvex_DynamicLightmapST;
uniform highp vec4 olvex_MetaVertexControl;
void main() {
  // The baked lightmap's UVs or the real-time one's, placed by the renderer's scale-offset.
  highp vec2 uv = olvex_MetaVertexControl.x > 0.0
      ? _glesMultiTexCoord1.xy * olvex_LightmapST.xy + olvex_LightmapST.zw
      : _glesMultiTexCoord2.xy * olvex_DynamicLightmapST.xy + olvex_DynamicLightmapST.zw;
  gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
uniform highp vec4 olvex_MetaFragmentControl;
uniform highp float olvex_OneOverOutputBoost;
uniform highp float olvex_MaxOutputValue;
void main() {
  highp vec3 albedo = pow(clamp(_Color.rgb, 0.0, 1.0), vec3(olvex_OneOverOutputBoost));
  albedo = min(albedo, vec3(olvex_MaxOutputValue));
  gl_FragData[0] = olvex_MetaFragmentControl.x > 0.0 ? vec4(albedo, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
#endif
" }
      }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
