// A textured diffuse surface with a normal map: the felt of a table, whose colour (_MainTex) and
// normal (_BumpMap, tangent space, z out of the surface) are generated textures. Forward rendering:
// the base pass lights each pixel by the main directional light through the mapped normal over the
// ambient SH of the vertex, and, where the renderer has a real-time lightmap (DYNAMICLIGHTMAP_ON,
// its UVs in the third set), adds the GI solve's light decoded from the atlas; the additive pass
// adds one pixel light per vertex (directional or point). The vertex-lit path: the eight vertex
// lights in view space over twice the ambient, times the colour texture. The meta pass gives the
// texture's colour as albedo and no emission.
Shader "Lit/Felt" {
  Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _MainTex ("Felt", 2D) = "white" {}
    _BumpMap ("Normals", 2D) = "bump" {}
  }
  SubShader {
    Tags { "Queue" = "Geometry" "RenderType" = "Opaque" }
    Pass {
      Tags { "LightMode" = "ForwardBase" }
      Cull Off
      Program "vp" {
        SubProgram "gles gles3 " { "!!GLES
varying lowp vec3 xlv_AMBIENT;
varying mediump vec3 xlv_NORMAL;
varying mediump vec3 xlv_TANGENT;
varying highp vec2 xlv_TEXCOORD0;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform mediump vec4 olvex_SHAr;
uniform mediump vec4 olvex_SHAg;
uniform mediump vec4 olvex_SHAb;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  mediump vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  mediump vec4 n1 = vec4(n, 1.0);
  xlv_AMBIENT = vec3(dot(olvex_SHAr, n1), dot(olvex_SHAg, n1), dot(olvex_SHAb, n1));
  xlv_NORMAL = n;
  // The texture's u runs along the object's x.
  xlv_TANGENT = normalize((_Object2World * vec4(1.0, 0.0, 0.0, 0.0)).xyz);
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _BumpMap;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  mediump vec3 t = texture2D(_BumpMap, xlv_TEXCOORD0).xyz * 2.0 - 1.0;
  mediump vec3 bitangent = cross(xlv_NORMAL, xlv_TANGENT);
  mediump vec3 n = normalize(xlv_TANGENT * t.x + bitangent * t.y + xlv_NORMAL * t.z);
  mediump vec3 light = xlv_AMBIENT + _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
  // The felt is opaque whatever alpha the generated colour carries.
  gl_FragData[0] = vec4(albedo.rgb * light, 1.0);
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "DYNAMICLIGHTMAP_ON" } "!!GLES
varying lowp vec3 xlv_AMBIENT;
varying mediump vec3 xlv_NORMAL;
varying mediump vec3 xlv_TANGENT;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD2;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord2;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 olvex_DynamicLightmapST;
uniform mediump vec4 olvex_SHAr;
uniform mediump vec4 olvex_SHAg;
uniform mediump vec4 olvex_SHAb;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  mediump vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  mediump vec4 n1 = vec4(n, 1.0);
  xlv_AMBIENT = vec3(dot(olvex_SHAr, n1), dot(olvex_SHAg, n1), dot(olvex_SHAb, n1));
  xlv_NORMAL = n;
  // The texture's u runs along the object's x.
  xlv_TANGENT = normalize((_Object2World * vec4(1.0, 0.0, 0.0, 0.0)).xyz);
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  // The real-time lightmap's UVs, placed in the atlas by the renderer's scale-offset.
  xlv_TEXCOORD2 = _glesMultiTexCoord2.xy * olvex_DynamicLightmapST.xy + olvex_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _BumpMap;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp sampler2D olvex_DynamicLightmap;
uniform mediump vec4 olvex_DynamicLightmap_HDR;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  mediump vec3 t = texture2D(_BumpMap, xlv_TEXCOORD0).xyz * 2.0 - 1.0;
  mediump vec3 bitangent = cross(xlv_NORMAL, xlv_TANGENT);
  mediump vec3 n = normalize(xlv_TANGENT * t.x + bitangent * t.y + xlv_NORMAL * t.z);
  mediump vec3 light = xlv_AMBIENT + _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
  // The solved indirect light, stored as RGBM: colour times range x times M to the power y.
  mediump vec4 rgbm = texture2D(olvex_DynamicLightmap, xlv_TEXCOORD2);
  light += rgbm.rgb * (olvex_DynamicLightmap_HDR.x * pow(rgbm.a, olvex_DynamicLightmap_HDR.y));
  // The felt is opaque whatever alpha the generated colour carries.
  gl_FragData[0] = vec4(albedo.rgb * light, 1.0);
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
varying lowp vec3 xlv_LIGHT;
varying highp vec2 xlv_TEXCOORD0;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _MainTex_ST;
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
  xlv_LIGHT = _LightColor0.rgb * (max(0.0, dot(n, normalize(toLight))) * attenuation);
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
void main() {
  gl_FragData[0] = vec4((texture2D(_MainTex, xlv_TEXCOORD0).rgb * _Color.rgb) * xlv_LIGHT, 0.0);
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
varying highp vec2 xlv_TEXCOORD0;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp vec4 _MainTex_ST;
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
  xlv_COLOR = vec4(_Color.rgb * light, 1.0);
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
void main() {
  gl_FragData[0] = vec4(texture2D(_MainTex, xlv_TEXCOORD0).rgb * xlv_COLOR.rgb, 1.0);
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
varying highp vec2 xlv_TEXCOORD0;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
attribute vec4 _glesMultiTexCoord2;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 olvex_LightmapST;
uniform highp vec4 olvex_DynamicLightmapST;
uniform highp vec4 olvex_MetaVertexControl;
void main() {
  // The baked lightmap's UVs or the real-time one's, placed by the renderer's scale-offset.
  highp vec2 uv = olvex_MetaVertexControl.x > 0.0
      ? _glesMultiTexCoord1.xy * olvex_LightmapST.xy + olvex_LightmapST.zw
      : _glesMultiTexCoord2.xy * olvex_DynamicLightmapST.xy + olvex_DynamicLightmapST.zw;
  gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 olvex_MetaFragmentControl;
uniform highp float olvex_OneOverOutputBoost;
uniform highp float olvex_MaxOutputValue;
void main() {
  highp vec3 colour = texture2D(_MainTex, xlv_TEXCOORD0).rgb * _Color.rgb;
  highp vec3 albedo = min(pow(clamp(colour, 0.0, 1.0), vec3(olvex_OneOverOutputBoost)), vec3(olvex_MaxOutputValue));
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
