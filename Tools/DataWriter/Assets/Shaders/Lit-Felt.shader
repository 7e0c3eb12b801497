// A textured diffuse surface with a normal map: the felt of a table, whose colour (_MainTex) and
// normal (_BumpMap, tangent space, z out of the surface) are generated textures. Forward rendering:
// the base pass lights each pixel by the main directional light through the mapped normal over the
// ambient SH of the vertex; the additive pass adds one pixel light per vertex (directional or
// point). The meta pass gives the texture's colour as albedo and no emission.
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
