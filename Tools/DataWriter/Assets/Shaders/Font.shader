// Dynamic and bitmap font text: the glyph atlas holds coverage in alpha only, so the colour comes
// from the vertices and the material's text colour.
Shader "Olvex/Font" {
  Properties {
    _MainTex ("Font Texture", 2D) = "white" {}
    _Color ("Text Color", Color) = (1, 1, 1, 1)
  }
  SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" }
    Pass {
      Cull Off ZWrite Off
      Blend SrcAlpha OneMinusSrcAlpha
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying lowp vec4 xlv_COLOR;
varying mediump vec2 xlv_TEXCOORD0;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
uniform lowp vec4 _Color;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_COLOR = _glesColor * _Color;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
void main() {
  gl_FragData[0] = vec4(xlv_COLOR.rgb, xlv_COLOR.a * texture2D(_MainTex, xlv_TEXCOORD0).a);
}
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
