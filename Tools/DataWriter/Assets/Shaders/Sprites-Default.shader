// Sprite renderers: the sprite's texture times the material colour times the vertex colour (the
// renderer's tint). With the external-alpha keyword the alpha comes from the red channel of a
// separate alpha texture whenever the renderer says its sprite has one.
Shader "Sprites/Default" {
  Properties {
    _MainTex ("Sprite Texture", 2D) = "white" {}
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _AlphaTex ("External Alpha", 2D) = "white" {}
    _AlphaSplitEnabled ("Use External Alpha", Float) = 0
  }
  SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" }
    Pass {
      Cull Off ZWrite Off
      Blend SrcAlpha OneMinusSrcAlpha
      Program "vp" {
        SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor * _Color;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
void main() {
  gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;
}
#endif
" }
        SubProgram "gles gles3 " { Keywords { "OLVEX_ETC1_EXTERNAL_ALPHA" } "!!GLES
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor * _Color;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D _AlphaTex;
uniform float _AlphaSplitEnabled;
void main() {
  lowp vec4 texel = texture2D(_MainTex, xlv_TEXCOORD0);
  texel.a = mix(texel.a, texture2D(_AlphaTex, xlv_TEXCOORD0).r, _AlphaSplitEnabled);
  gl_FragData[0] = texel * xlv_COLOR;
}
#endif
" }
      }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
