// Blurs one mip level of a cube ("_Level") into the next level's face being drawn: a box of
// (2 "_Radius" + 1)^2 taps "_Texel" x "_Scale" apart across the face around each direction.
Shader "Hidden/CubeBlur" {
  Properties {
    _MainTex ("Source", Cube) = "" {}
    _Texel ("Texel", Float) = 1
    _Scale ("Scale", Float) = 1
    _Radius ("Radius", Float) = 3
    _Level ("Level", Float) = 0
  }
  SubShader {
    Pass {
      ZTest Always Cull Off ZWrite Off
      Program "vp" { SubProgram "gles3 " { "!!GLES
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 xlv_DIRECTION;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_DIRECTION = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp samplerCube _MainTex;
uniform float _Texel;
uniform float _Scale;
uniform float _Radius;
uniform float _Level;
in highp vec3 xlv_DIRECTION;
out lowp vec4 xlv_COLOR;
void main() {
  vec3 d = xlv_DIRECTION / max(max(abs(xlv_DIRECTION.x), abs(xlv_DIRECTION.y)), abs(xlv_DIRECTION.z));
  vec3 side = abs(d.x) >= 1.0 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  vec3 u = normalize(cross(d, side));
  vec3 v = normalize(cross(d, u));
  float step = 2.0 * _Texel * _Scale;
  int r = int(_Radius);
  vec4 sum = vec4(0.0);
  float count = 0.0;
  for (int i = -3; i <= 3; ++i)
    for (int j = -3; j <= 3; ++j) {
      if (abs(i) > r || abs(j) > r)
        continue;
      sum += textureLod(_MainTex, d + (float(i) * u + float(j) * v) * step, _Level);
      count += 1.0;
    }
  xlv_COLOR = sum / count;
}
#endif
" } }
      Program "fp" { SubProgram "gles3 " { "!!GLES" } }
    }
  }
  Fallback Off
}
