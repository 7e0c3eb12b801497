#pragma once
// HaloManager: the halos of the scene's lights, one entry per light that draws one, known by an
// id the manager hands out (1 for the first entry of an empty list, else the last id + 1; 0 is
// "no entry" for an owner). A renderable of the camera registry at queue 3000, created and freed
// with the registry.
//
// Each camera without a replacement shader draws the first 3120 halos whose layer it shows and
// that lie at least their size in front of it, as one strip of 21-vertex billboards in view
// space with pass 0 of "Hidden/Internal-Halo"; a halo fades out over its last size-length before
// the camera.
//
// Threads: main thread only (lights register and update their entries, cameras read them while
// they render); no lock. Failures: without the shader nothing is drawn (one error).

#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"

#include <cstdint>

class Matrix4x4f;
struct EffectVertex;

struct HaloEntry
{
    Vector3f position;
    PackedColor32 colour;
    float size;        // half the side of the billboard
    int32_t id;        // 1 or more
    uint32_t layerMask; // 1 << the light's layer; drawn for cameras whose culling mask shares a bit
};

class HaloManager : public Renderable
{
public:
    static constexpr int kRenderQueue = 3000;

    // A new entry at the origin, opaque black, size 1, layer mask 1; answers its id.
    int32_t AddHalo();
    // Keeps the others' order; an id no entry has changes nothing.
    void RemoveHalo(int32_t id);
    // Overwrites the entry's state (not its id or place); an id no entry has changes nothing.
    void UpdateHalo(int32_t id, PackedColor32 colour, uint32_t layerMask, const Vector3f& position, float size);
    const dynamic_array<HaloEntry>& Entries() const { return m_Entries; }

    void RenderRenderable(Camera& camera) override;

    static constexpr int kMaxDrawn = 3120;
    static constexpr int kVerticesPerHalo = 21;

private:
    dynamic_array<HaloEntry> m_Entries;
};

// The strip of the first kMaxDrawn entries a camera shows (culling mask, in front by their size),
// in view space, colours taken to linear space when `linear`; answers the vertices written (room
// for kMaxDrawn x kVerticesPerHalo is enough).
int WriteHaloVertices(const dynamic_array<HaloEntry>& entries, const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                      bool linear, EffectVertex* out);
// Destroys the halo material (graphics shutdown; tests).
void ReleaseHaloMaterial();

// The one manager: null before the camera registry is created and after it is destroyed.
HaloManager* HaloManagerInstance();
// The registry's creation and destruction: makes the manager and registers it at its queue;
// unregisters and frees it.
void CreateHaloManager(CameraRegistry& registry);
void DestroyHaloManager(CameraRegistry& registry);
