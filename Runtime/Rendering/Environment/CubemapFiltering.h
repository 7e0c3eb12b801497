#pragma once
// GPU operations on cube render textures for the reflection probes: one face and mip level drawn
// with a full-face quad whose texture coordinates are the face's corner directions; two cubemaps
// blended into a third, level by level; and a freshly rendered cube prefiltered into a glossy mip
// chain by blurring back and forth between two textures. They draw with the internal shaders
// "Hidden/CubeBlend", "Hidden/CubeCopy" and "Hidden/CubeBlur" (pass 0; properties "_MainTex",
// "_Texel", "_Level", "_Scale", "_Radius", "_TexA", "_TexB", "_value").
//
// Threads: main thread (the current device). Failures: a missing texture or shader returns 0
// (CubeBlend) or -1 (ConvolveProbe) without drawing, the textures keeping their content; a
// missing shader also logs one error.

class GfxDevice;
class Material;
class RenderTexture;
class Texture;

// Blends a and b by clamp(t, 0, 1) into every face and mip level of the target ("_value" = t:
// t = 1 copies b). 0 without the shader, else 1.
int CubeBlend(Texture* a, Texture* b, RenderTexture* target, float t);

// Blurs levels start..end (end -1: all) of the faces in faceMask, odd levels from A into B and
// even ones from B into A; with `final`, B gathers the whole chain and every level t >= 1 of A is
// refilled from B at the level of the 1.5-power gloss curve (level 0 stays as rendered). Answers
// -1 when a texture or shader is missing, else 1 when face 5 was completed, else 0.
int ConvolveProbe(RenderTexture* a, RenderTexture* b, bool keepOdd, int faceMask, int startLevel, int endLevel, bool final);

// The sample level the final pass reads B at for level t of n (the last level: 7).
float ConvolveSampleLevel(int t, int levelCount, int size);

// One face and mip level of the target drawn with pass 0 of the material at the depth.
bool DrawCubeFace(GfxDevice& device, Material& material, RenderTexture* target, int mip, int face, float depth);

// Destroys the three internal materials (graphics shutdown; tests).
void ReleaseCubemapFilterMaterials();
