#pragma once
// Rendering a GI system's albedo and emission: its mesh renderers drawn with their materials'
// META passes into a small image laid out in the system's lightmap space, read back, optionally
// dilated into the empty texels (inside each UV chart) and halved.
//
// Flags of a meta render: bit 0 albedo, bit 1 real-time emission, bit 2 baked emission, bit 3 the
// other vertex-control mode. A material's m_LightmapFlags: bit 0 real-time emissive, bit 1 baked
// emissive, bit 2 its emission is black.
// Threads: main thread (device, materials, render-texture pool).
// Failures: "Error: Global Illumination requires a graphics device to render albedo." without a
// device; "GI: material does not have Meta pass, and could not find default material. Object will
// not be affecting GI.\n" per draw without a pass (the other draws go on); no temporary render
// texture: false and nothing drawn.

#include "Runtime/Objects/PPtr.h"
#include "Services/Math/Vector.h"

#include <cstddef>
#include <cstdint>

class Light;
class Material;
class MeshRenderer;
struct GIImageBuffer;
namespace Tintlore
{
class Pass;
}

// One renderer of a system and its scale-offset (scale x, y, offset x, y) in the system's
// lightmap space.
struct MetaRenderObject
{
    InstanceID instanceID;
    Vector4f scaleOffset;
};

// The last META pass of the material's active subshader, or null (index -1).
Tintlore::Pass* FindMetaPass(const Material* material, int* passIndex);
int MetaPassIndex(const Material* material);
bool HasRealtimeEmission(const Material* material);
bool HasBakedEmission(const Material* material);

// From the instance-id map only; nothing is loaded. The typed forms need the exact class.
Object* FindObjectInMemory(InstanceID id);
MeshRenderer* FindMeshRendererByInstanceID(InstanceID id);
Light* FindLightByInstanceID(InstanceID id);

// A temporary render texture of the size (readWrite as the pool takes it), created, with a frame
// begun when the device was not inside one (beganFrame says so); null when none can be had now.
// EndGITarget gives it back and ends a frame that was begun.
class RenderTexture;
RenderTexture* BeginGITarget(int width, int height, int readWrite, bool* beganFrame);
void EndGITarget(RenderTexture* target, bool beganFrame);

// Draws every object's material slots with their META passes (kind 0 albedo, 1 emission) into the
// current target, under the caller's matrices.
void RenderMetaPass(int flags, const MetaRenderObject* objects, size_t count, int kind);
// Renders the objects into a width x height image of four bytes per texel in R, G, B, A order.
bool RenderGIImage(int kind, int width, int height, const MetaRenderObject* objects, size_t count, int flags,
                   uint8_t* rgbaOut);
// The destination receives width x height x 4 bytes, divided by 4 per downsample step (only with
// postProcess; without it the image is copied as rendered).
bool RenderMetaPassAlbedo(int width, int height, const MetaRenderObject* objects, size_t count, uint8_t* destination,
                          int downsampleSteps, int dilationPasses, int flags, bool postProcess,
                          const GIImageBuffer* chartIds);
bool RenderMetaPassEmission(int width, int height, const MetaRenderObject* objects, size_t count, uint8_t* destination,
                            int downsampleSteps, int dilationPasses, int flags, bool postProcess,
                            const GIImageBuffer* chartIds);

// Image post-processing on RGBA8 texels. Chart ids (null for none) hold one id per texel.
void DilateAndDownsample(const uint8_t* image, int width, int height, int downsampleSteps, int dilationPasses,
                         uint8_t* destination, const int32_t* chartIds);
void DilationPass(const uint8_t* source, uint8_t* destination, int width, int height, const int32_t* chartIds);
// In place: every 2 x 2 block becomes one texel of the byte averages, packed at half the width.
void Downsample2x2(uint8_t* image, int width, int height);
// (A, R, G, B) texels become (R, G, B, A).
void SwizzleARGBToRGBA(uint8_t* texels, size_t count);
