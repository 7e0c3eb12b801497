/*
 * Keeps entries, world boxes and visibility bytes in three parallel arrays that share one index,
 * the scene handle. Adding appends and removing moves the last entry into the hole, so handles can
 * change. While a lock is held, removals are only queued; unlocking does not perform them,
 * ProcessPendingRemovals does. After a culling, OnSceneCulled finds the registry the lists came
 * from and MarkVisible sets its bits, which ResetVisibility later ages by one frame.
 */
#include "Runtime/Rendering/Meshes/RendererRegistry.h"

#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Services/Logging/Logging.h"

#include <algorithm>

namespace
{
// Registries alive now; main thread only. The scene-culled callback finds the one whose arrays
// were culled, so a test may run its own registry beside the engine's.
RendererRegistry* g_LiveRegistries = nullptr;
} // namespace

RendererRegistry::RendererRegistry()
    : m_IntermediateEntries(kMemDynamicArray), m_IntermediateBounds(kMemDynamicArray),
      m_PendingRemovals(kMemDynamicArray), m_Entries(kMemDynamicArray), m_Bounds(kMemDynamicArray),
      m_Visibility(kMemDynamicArray), m_PendingBounds(kMemDynamicArray)
{
    // One registration serves all registries: the first to live adds the callback and the
    // destructor of the last removes it.
    if (g_LiveRegistries == nullptr)
        EngineEventHooks::Instance().sceneCulled.Register(&RendererRegistry::OnSceneCulled);
    m_NextLive = g_LiveRegistries;
    g_LiveRegistries = this;
}

RendererRegistry::~RendererRegistry()
{
    ClearIntermediateRenderers();
    for (RendererRegistry** link = &g_LiveRegistries; *link != nullptr; link = &(*link)->m_NextLive)
    {
        if (*link == this)
        {
            *link = m_NextLive;
            break;
        }
    }
    if (g_LiveRegistries == nullptr)
        EngineEventHooks::Instance().sceneCulled.Unregister(&RendererRegistry::OnSceneCulled);
}

RendererRegistry& RendererRegistry::Instance()
{
    static RendererRegistry registry;
    return registry;
}

RendererList RendererRegistry::GetDynamicList() const
{
    size_t first = GetStaticCount();
    return RendererList{m_Bounds.data() + first, m_Entries.data() + first, m_Entries.size() - first};
}

RendererList RendererRegistry::GetIntermediateList() const
{
    return RendererList{m_IntermediateBounds.data(), m_IntermediateEntries.data(), m_IntermediateEntries.size()};
}

SceneHandle RendererRegistry::AddRenderer(BaseRenderer* renderer)
{
    if (IsLocked())
        return -1;
    const AABB& bounds = renderer->GetWorldAABB();
    return AddEntry(renderer, renderer->GetLayer(), bounds);
}

SceneHandle RendererRegistry::AddEntry(BaseRenderer* renderer, int layer, const AABB& bounds)
{
    // The new index is only returned, so the caller has to hand it to the renderer; the registry
    // itself calls SetSceneHandle only when RemoveNow moves an entry.
    SceneHandle handle = SceneHandle(m_Entries.size());
    RendererEntry entry = {};
    entry.renderer = renderer;
    entry.layer = layer;
    entry.occlusionIndex = -1;
    m_Entries.push_back(entry);
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return handle;
}

bool RendererRegistry::CheckHandle(SceneHandle handle) const
{
    if (handle >= 0 && size_t(handle) < m_Entries.size())
        return true;
    OLVEX_ERROR("Invalid SceneHandle");
    return false;
}

BaseRenderer* RendererRegistry::RemoveRenderer(SceneHandle handle)
{
    if (!CheckHandle(handle))
        return nullptr;
    BaseRenderer* renderer = m_Entries[size_t(handle)].renderer;
    if (IsLocked())
    {
        // A handle queued twice would be removed twice, the second time taking whichever entry had
        // moved into its place.
        if (m_Entries[size_t(handle)].pendingRemoval == 0)
            m_PendingRemovals.push_back(handle);
        m_Entries[size_t(handle)].pendingRemoval = 1;
        return renderer;
    }
    RemoveNow(handle);
    return renderer;
}

// With five entries, removing handle 1 moves entry 4 into index 1 and calls SetSceneHandle(1) on
// its renderer; removing handle 4 only pops.
void RendererRegistry::RemoveNow(SceneHandle handle)
{
    size_t h = size_t(handle);
    size_t last = m_Entries.size() - 1;
    if (h != last)
    {
        // A placeholder moves too: leaving the removed entry in the slot would keep a pointer
        // to a renderer that may be gone.
        m_Entries[h] = m_Entries[last];
        m_Bounds[h] = m_Bounds[last];
        m_Visibility[h] = m_Visibility[last] != 0 ? kVisibleThisFrame : 0;
        // The queue still holds the entry's old handle, which no longer leads to it, so the new
        // one is queued as well.
        if (m_Entries[h].pendingBounds != 0)
            m_PendingBounds.push_back(handle);
        if (m_Entries[h].renderer != nullptr)
            m_Entries[h].renderer->SetSceneHandle(handle);
    }
    m_Entries.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

void RendererRegistry::ProcessPendingRemovals()
{
    if (IsLocked() || m_PendingRemovals.empty())
        return;
    // With handles 1 and 4 of five entries, 4 is popped first and entry 3 then fills index 1. The
    // other way round, entry 4 would move into 1 and survive.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    // Highest first: a swap with the last entry then never moves an entry still waiting.
    for (size_t i = m_PendingRemovals.size(); i-- > 0;)
    {
        SceneHandle handle = m_PendingRemovals[i];
        if (handle >= 0 && size_t(handle) < m_Entries.size())
            RemoveNow(handle);
    }
    m_PendingRemovals.clear();
}

void RendererRegistry::ApplyPendingBounds()
{
    for (int32_t handle : m_PendingBounds)
    {
        if (handle < 0 || size_t(handle) >= m_Entries.size())
            continue;
        RendererEntry& entry = m_Entries[size_t(handle)];
        // The flag is already clear when, for example, RefreshBoundsNow has stored a box since or
        // the handle was queued more than once.
        if (entry.pendingBounds == 0)
            continue;
        if (entry.renderer != nullptr && entry.pendingRemoval == 0)
            m_Bounds[size_t(handle)] = entry.renderer->GetWorldAABB();
        entry.pendingBounds = 0;
    }
    m_PendingBounds.clear();
}

void RendererRegistry::MarkVisible(const VisibleIndexList* visible)
{
    size_t staticCount = GetStaticCount();
    for (uint64_t i = 0; i < visible[kStaticRenderers].count; ++i)
        m_Visibility[size_t(visible[kStaticRenderers].indices[i])] |= kVisibleThisFrame;
    for (uint64_t i = 0; i < visible[kDynamicRenderers].count; ++i)
        m_Visibility[size_t(visible[kDynamicRenderers].indices[i]) + staticCount] |= kVisibleThisFrame;

    Lock();
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        // Exactly 1 means newly seen: 3 was also seen last frame, and 5 has already been told
        // after an earlier camera.
        if (m_Visibility[i] != kVisibleThisFrame || m_Entries[i].renderer == nullptr)
            continue;
        m_Visibility[i] |= kBecameVisibleSent;
        m_Entries[i].renderer->NotifyBecameVisible();
    }
    Unlock();
}

void RendererRegistry::ResetVisibility()
{
    // Locked so that a handler leaving the scene cannot move entries under this loop; an entry
    // already waiting for removal may point at a destroyed renderer and is not told anything.
    Lock();
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const RendererEntry& entry = m_Entries[i];
        if (m_Visibility[i] == kVisibleLastFrame && entry.renderer != nullptr && entry.pendingRemoval == 0)
            entry.renderer->NotifyBecameInvisible();
    }
    Unlock();
    // Only the bit for this frame survives, as last frame's: 1, 3 and 5 become 2, and 2 becomes 0.
    // An entry still at 2 on the next call was not seen in between and gets the became-invisible
    // notice.
    for (uint8_t& visibility : m_Visibility)
        visibility = uint8_t((visibility & kVisibleThisFrame) << 1);
}

void RendererRegistry::ClearIntermediateRenderers()
{
    m_IntermediateEntries.clear();
    m_IntermediateBounds.clear();
}

void RendererRegistry::QueueBoundsUpdate(SceneHandle handle)
{
    if (!CheckHandle(handle))
        return;
    RendererEntry& entry = m_Entries[size_t(handle)];
    // Set before the early return, so a further change marks the renderer's box stale even while
    // the entry is queued.
    if (entry.renderer != nullptr)
        entry.renderer->m_BoundsDirty = true;
    if (entry.pendingBounds != 0)
        return;
    entry.pendingBounds = 1;
    m_PendingBounds.push_back(handle);
}

void RendererRegistry::RefreshBoundsNow(SceneHandle handle, const AABB& bounds)
{
    if (!CheckHandle(handle))
        return;
    m_Bounds[size_t(handle)] = bounds;
    // The handle may stay in m_PendingBounds; with the flag cleared, ApplyPendingBounds passes
    // over it and keeps this box.
    m_Entries[size_t(handle)].pendingBounds = 0;
}

// The entry holds its own copy of the layer, taken when it was added, so a later change has to be
// passed on here.
void RendererRegistry::SetLayer(SceneHandle handle, int layer)
{
    if (CheckHandle(handle))
        m_Entries[size_t(handle)].layer = layer;
}

void RendererRegistry::SetLodFields(SceneHandle handle, uint16_t lodManager, uint16_t lodGroup, uint32_t lodMask)
{
    if (!CheckHandle(handle))
        return;
    RendererEntry& entry = m_Entries[size_t(handle)];
    entry.lodManager = lodManager;
    entry.lodGroup = lodGroup;
    entry.lodMask = lodMask;
}

void RendererRegistry::SetWillRender(SceneHandle handle, bool willRender)
{
    if (CheckHandle(handle))
        m_Entries[size_t(handle)].willRender = willRender ? 1 : 0;
}

void RendererRegistry::OnSceneCulled(const VisibleIndexList* visible, const RendererList* lists)
{
    for (RendererRegistry* registry = g_LiveRegistries; registry != nullptr; registry = registry->m_NextLive)
    {
        RendererList own = registry->GetDynamicList();
        // A registry is recognised by the address and length of its entry array, so its size must
        // not have changed since the culling.
        if (own.entries == lists[kDynamicRenderers].entries && own.count == lists[kDynamicRenderers].count)
        {
            registry->MarkVisible(visible);
            return;
        }
    }
}
