#pragma once
// RendererRegistry: one dense entry and one world box per renderer active in a scene, addressed
// by the renderer's SceneHandle (its index). Culling jobs read the two arrays directly. The
// registry also turns per-camera visibility into became-visible / became-invisible notices,
// defers removals while it is locked, and batches bounds refreshes until the next culling.
//
// Threads: every call on the main thread. Culling jobs only read entries and bounds, between the
// main thread's submission and its wait; nothing is added or removed in that window.
// Failures: an out-of-range handle logs "Invalid SceneHandle" and changes nothing; adding while
// locked answers -1.

#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Services/Containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

// One registered renderer as the culling jobs read it.
struct RendererEntry
{
    BaseRenderer* renderer; // null only for a placeholder entry
    int32_t layer;
    int32_t occlusionIndex; // always -1: no occlusion data exists
    uint16_t lodManager;
    uint16_t lodGroup;
    uint32_t lodMask; // 0: not in a LOD group
    uint8_t willRender; // the game object wants "OnWillRenderObject"
    uint8_t pendingBounds;
    uint8_t pendingRemoval; // culling treats the entry as invisible
};
static_assert(sizeof(RendererEntry) == 32);

// A culling source: parallel arrays of entries and world boxes.
struct RendererList
{
    const AABB* bounds;
    const RendererEntry* entries;
    uint64_t count;
};

// The survivors of one renderer list, as ascending absolute indices.
struct VisibleIndexList
{
    int32_t* indices;
    uint64_t count;
    uint64_t capacity;
};

// The five renderer lists of one culling, in order.
enum RendererListIndex
{
    kStaticRenderers = 0,
    kDynamicRenderers = 1,
    kSceneIntermediateRenderers = 2,
    kCameraIntermediateRenderers = 3,
    kModuleRenderers = 4,
    kRendererListCount = 5,
};

// Visibility byte bits of an entry.
enum : uint8_t
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kBecameVisibleSent = 4,
};

class RendererRegistry
{
public:
    RendererRegistry();
    ~RendererRegistry();
    RendererRegistry(const RendererRegistry&) = delete;
    RendererRegistry& operator=(const RendererRegistry&) = delete;

    static RendererRegistry& Instance();

    // -1 while locked; otherwise reads the renderer's (refreshed) world box and layer.
    SceneHandle AddRenderer(BaseRenderer* renderer);
    SceneHandle AddEntry(BaseRenderer* renderer, int layer, const AABB& bounds);
    // The removed entry's renderer (null for a rejected handle). Deferred while locked; the
    // last entry moves into the hole and its renderer learns its new handle.
    BaseRenderer* RemoveRenderer(SceneHandle handle);

    void Lock() { ++m_LockCount; }
    void Unlock() { --m_LockCount; }
    bool IsLocked() const { return m_LockCount > 0; }
    // Performs the deferred removals, highest handle first; does nothing while locked.
    void ProcessPendingRemovals();
    void ApplyPendingBounds();
    // End of frame: became-invisible for entries seen last frame and not this one.
    void ResetVisibility();
    void ClearIntermediateRenderers();

    // For culling.
    size_t GetCount() const { return m_Entries.size(); }
    size_t GetStaticCount() const { return 0; }
    const RendererEntry* GetEntries() const { return m_Entries.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    RendererList GetStaticList() const { return RendererList{m_Bounds.data(), m_Entries.data(), 0}; }
    RendererList GetDynamicList() const;
    RendererList GetIntermediateList() const;
    uint8_t GetVisibility(SceneHandle handle) const { return m_Visibility[size_t(handle)]; }
    const RendererEntry& GetEntry(SceneHandle handle) const { return m_Entries[size_t(handle)]; }
    const AABB& GetEntryBounds(SceneHandle handle) const { return m_Bounds[size_t(handle)]; }
    size_t GetPendingRemovalCount() const { return m_PendingRemovals.size(); }

    // Hooks through which a renderer keeps its entry current. A handle out of range is reported.
    void QueueBoundsUpdate(SceneHandle handle);
    void RefreshBoundsNow(SceneHandle handle, const AABB& bounds);
    void SetLayer(SceneHandle handle, int layer);
    void SetLodFields(SceneHandle handle, uint16_t lodManager, uint16_t lodGroup, uint32_t lodMask);
    void SetWillRender(SceneHandle handle, bool willRender);

    // The scene-culled callback's work: marks what a camera saw, then sends became-visible.
    void MarkVisible(const VisibleIndexList* visible);
    // Registered in the engine's scene-culled list: hands the lists to the registry they came from.
    static void OnSceneCulled(const VisibleIndexList* visible, const RendererList* lists);

private:
    bool CheckHandle(SceneHandle handle) const;
    void RemoveNow(SceneHandle handle);

    dynamic_array<RendererEntry> m_IntermediateEntries;
    dynamic_array<AABB> m_IntermediateBounds;
    dynamic_array<int32_t> m_PendingRemovals;
    dynamic_array<RendererEntry> m_Entries;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<int32_t> m_PendingBounds;
    int32_t m_LockCount = 0;
    RendererRegistry* m_NextLive = nullptr; // the live registries, for the scene-culled callback
};
