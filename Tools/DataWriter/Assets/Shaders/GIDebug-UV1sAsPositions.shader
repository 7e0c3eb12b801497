// A renderer's lightmap layout for the GI debug view: each vertex placed at its lightmap UV (the
// static set with "_StaticUV1", else the real-time set) moved by the lightmap scale-offset, in
// "_Color" blended over the view.
Shader "Hidden/GIDebug/UV1sAsPositions" {
  Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _StaticUV1 ("Static UV1", Float) = 0
  }
  SubShader {
    Pass {
      ZTest Always ZWrite Off Cull Off Blend SrcAlpha OneMinusSrcAlpha
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord1;
attribute vec4 _glesMultiTexCoord2;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 olvex_LightmapST;
uniform highp vec4 olvex_DynamicLightmapST;
uniform highp float _StaticUV1;
void main() {
  highp vec2 uv = _StaticUV1 > 0.5 ? _glesMultiTexCoord1.xy * olvex_LightmapST.xy + olvex_LightmapST.zw
                                   : _glesMultiTexCoord2.xy * olvex_DynamicLightmapST.xy + olvex_DynamicLightmapST.zw;
  gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
void main() { gl_FragData[0] = _Color; }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
