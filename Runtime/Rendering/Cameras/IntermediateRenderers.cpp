/*
 * Owns renderers that exist outside game objects and keeps one block pool for each kind of them.
 * Entries and bounds are parallel arrays filled by separate calls, so AppendEntry and AppendBounds
 * must be paired before the list is read. Clear deletes the renderers from an index on, and the
 * pools live between the start-up and shutdown hooks.
 */
#include "Runtime/Rendering/Cameras/IntermediateRenderers.h"

#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Services/Containers/BlockPool.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/StartupShutdown.h"

namespace
{
struct IntermediatePoolSpec
{
    const char* name;
    int blockSize;
};
constexpr IntermediatePoolSpec kIntermediatePools[kIntermediateRendererKindCount] = {
    {"MeshIntermediateRenderer", 328},
    {"CanvasBatchIntermediateRenderer", 376},
    {"SpriteIntermediateRenderer", 336},
};
constexpr int kIntermediatePoolOption = 16;
constexpr int kIntermediatePoolBubble = 65536;
BlockPool* s_IntermediatePools[kIntermediateRendererKindCount] = {};

void CreateIntermediatePools(void*)
{
    // An existing pool is kept, so running the hook twice neither leaks nor replaces one.
    for (int kind = 0; kind < kIntermediateRendererKindCount; ++kind)
        if (s_IntermediatePools[kind] == nullptr)
            s_IntermediatePools[kind] = OLVEX_NEW(BlockPool, kMemRenderer)(
                kIntermediatePoolOption, kIntermediatePools[kind].name, kIntermediatePools[kind].blockSize,
                kIntermediatePoolBubble, kMemRenderer, 16);
}

void DestroyIntermediatePools(void*)
{
    for (BlockPool*& pool : s_IntermediatePools)
    {
        OLVEX_DELETE(pool, kMemRenderer);
        // Cleared so that later lookups give null and another start-up can create the pool again.
        pool = nullptr;
    }
}
StartupShutdownHook s_IntermediatePoolsHook(&CreateIntermediatePools, &DestroyIntermediatePools, 0);
} // namespace

BlockPool* IntermediateRendererPool(IntermediateRendererKind kind)
{
    return kind >= 0 && kind < kIntermediateRendererKindCount ? s_IntermediatePools[kind] : nullptr;
}

void IntermediateRendererList::Clear(size_t startIndex)
{
    if (startIndex > m_Entries.size())
    {
        OLVEX_ASSERT(startIndex <= m_Entries.size());
        return;
    }
    for (size_t i = startIndex; i < m_Entries.size(); ++i)
    {
        delete m_Entries[i].renderer;
        m_Entries[i].renderer = nullptr;
    }
    m_Entries.resize_uninitialized(startIndex);
    // Bounds are appended separately and may be fewer than the entries, so the cut must never
    // lengthen this array with uninitialised boxes.
    m_Bounds.resize_uninitialized(startIndex < m_Bounds.size() ? startIndex : m_Bounds.size());
}

RendererEntry& IntermediateRendererList::AppendEntry()
{
    RendererEntry entry = {};
    // Zero would be a valid index, so the absence of one is marked with -1.
    entry.occlusionIndex = -1;
    m_Entries.push_back(entry);
    // The reference holds only until the next append, which may move the storage.
    return m_Entries.back();
}
