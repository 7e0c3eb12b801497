#pragma once
// The intermediate-renderer list: renderers that live for one camera render (or one frame)
// outside any game object. Culling reads it as one more renderer list (parallel arrays of
// entries and world boxes); the list owns the renderers and deletes them when cleared. Each
// camera keeps one in its render loop and clears it after every render.
//
// Beside it, one block pool per intermediate renderer kind (mesh 328, canvas batch 376, sprite 336
// bytes a block, 64 KiB bubbles, 16-byte aligned), made by a start-up hook and freed by its
// shutdown; no intermediate renderer kind of this build takes blocks from them yet.
//
// Threads: main thread only; culling jobs read the arrays while a render's culling runs.
// Failures: Clear past the end is a programmer error (asserted) and clears nothing.

#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Services/Containers/DynamicArray.h"

class BlockPool;

enum IntermediateRendererKind
{
    kIntermediateMeshRenderer = 0,
    kIntermediateCanvasBatchRenderer = 1,
    kIntermediateSpriteRenderer = 2,
    kIntermediateRendererKindCount = 3,
};
// The kind's pool between the start-up and the shutdown hooks; null outside them and for a kind
// out of range.
BlockPool* IntermediateRendererPool(IntermediateRendererKind kind);

class IntermediateRendererList
{
public:
    IntermediateRendererList() = default;
    ~IntermediateRendererList() { Clear(0); }
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    // Deletes the renderers of the entries from startIndex on and cuts both arrays there; their
    // storage stays, so the next appended entry reuses the first freed slot.
    void Clear(size_t startIndex);
    // One more entry (capacity doubling); the caller fills it and appends its bounds.
    RendererEntry& AppendEntry();
    void AppendBounds(const AABB& bounds) { m_Bounds.push_back(bounds); }

    const RendererEntry* Entries() const { return m_Entries.data(); }
    const AABB* Bounds() const { return m_Bounds.data(); }
    size_t Count() const { return m_Entries.size(); }
    size_t EntryCapacity() const { return m_Entries.capacity(); }
    size_t BoundsCapacity() const { return m_Bounds.capacity(); }
    RendererList AsRendererList() const { return RendererList{m_Bounds.data(), m_Entries.data(), m_Entries.size()}; }

private:
    dynamic_array<RendererEntry> m_Entries;
    dynamic_array<AABB> m_Bounds;
};
