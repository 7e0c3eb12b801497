// The GI debug view's texture: a quad of "_MainTex" at the lightmap scale-offset, its RGBM texels
// decoded when "_Decode_HDR".x is above 0 (colour x alpha x that range) and taken to linear space
// when "_ConvertToLinearSpace" is set; opaque, over whatever is drawn.
Shader "Hidden/GIDebug/TextureUV" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Decode_HDR ("Decode", Vector) = (-1, 1, 0, 0)
    _ConvertToLinearSpace ("To linear", Float) = 0
    _StaticUV1 ("Static UV1", Float) = 0
  }
  SubShader {
    Pass {
      ZTest Always ZWrite Off Cull Off
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying mediump vec2 xlv_TEXCOORD0;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 olvex_LightmapST;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * olvex_LightmapST.xy + olvex_LightmapST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
void main() {
  highp vec4 c = texture2D(_MainTex, xlv_TEXCOORD0);
  highp vec3 rgb = _Decode_HDR.x > 0.0 ? c.rgb * (c.a * _Decode_HDR.x) : c.rgb;
  if (_ConvertToLinearSpace > 0.5)
    rgb = pow(max(rgb, vec3(0.0)), vec3(2.2));
  gl_FragData[0] = vec4(rgb, 1.0);
}
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
