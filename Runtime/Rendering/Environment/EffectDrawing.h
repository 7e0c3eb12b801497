#pragma once
// What the environment's screen effects (halos, flares, the cube-map filters) draw with: the
// 24-byte vertex of position, packed colour and one texture coordinate (vertex channel mask 13),
// the process's materials of the internal shaders, and one dynamic-buffer chunk drawn with pass 0.
//
// Threads: main thread (the current device). Failures: a shader the script mapper does not know
// gives no material and one error for that shader name; nothing is drawn.

#include "Runtime/Device/GfxDeviceTypes.h"
#include "Runtime/Objects/BaseObject.h"
#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"

class DynamicVBO;
struct DynamicVBOChunk;
class GfxDevice;
class Material;
struct ChannelBindingMask;

struct EffectVertex
{
    Vector3f position;
    PackedColor32 colour;
    float u, v;
};
static_assert(sizeof(EffectVertex) == 24);

VertexChannelLayout EffectVertexLayout();

// The material of the internal shader, made on first use with hide flags 61 and kept by id in
// `cache`; null without the shader.
Material* InternalShaderMaterial(InstanceID& cache, const char* shaderName);
// Destroys the cached material (graphics shutdown; tests).
void ReleaseInternalShaderMaterial(InstanceID& cache);

// Sets up pass 0 of the material's active subshader with the global state; null when it fails.
const ChannelBindingMask* SetEffectPass(Material& material);
// Pass 0 of the material over the released chunk; false when the pass does not set up.
bool DrawEffectChunk(GfxDevice& device, DynamicVBO& vbo, DynamicVBOChunk& chunk, Material& material);

// The packed colour with r, g and b taken from gamma to linear space (alpha kept).
PackedColor32 PackedGammaToLinear(PackedColor32 colour);
