#pragma once
// BlockPool: fixed-size blocks handed out from large chunks ("bubbles") with a
// free list and no per-block header; and the registry of pools that the
// shutdown hooks destroy.
//
// Threads: a pool takes no lock; its owner serialises use. The registry is
// used on the main thread between the start-up and the shutdown hooks.
// Failures: a request larger than the block size, or a bubble the router
// cannot give, is reported and answered with null.

#include "Services/Containers/DynamicArray.h"
#include "Services/Memory/MemoryRouter.h"

#include <cstddef>
#include <cstdint>

class BlockPool
{
public:
    // The name is not kept. Blocks are at least 8 bytes; the bubble size is
    // rounded up to a multiple of 4,096.
    BlockPool(int reserved, const char* name, int blockSize, int bubbleSize, MemoryLabel label, int alignment);
    // Frees every bubble: outstanding blocks become invalid.
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* Allocate(size_t requested);
    void* AllocateBlock() { return Allocate(static_cast<size_t>(m_BlockSize)); }
    // Pushes the block on the free list; null is ignored.
    void Free(void* block);

    int BlockSize() const { return m_BlockSize; }
    int BubbleSize() const { return m_BubbleSize; }
    int BlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t BubbleCount() const { return m_Bubbles.size(); }

private:
    bool TakeBubble();

    int32_t m_BlockSize;
    int32_t m_BubbleSize;
    int32_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeHead;
    uint8_t m_Growable;
    int32_t m_Alignment;
    MemoryLabel m_Label;
};

// Appends a pool to the registry so that shutdown destroys and frees it (it
// must have been allocated under kMemPoolAlloc). Valid only between the
// start-up hooks, which create the registry, and the shutdown hooks.
void RegisterBlockPool(BlockPool* pool);
// The pool of a container's nodes: "mempoolalloc", 32 KiB bubbles, kMemPoolAlloc,
// alignment 16, allocated under kMemPoolAlloc and registered.
BlockPool* CreateRegisteredNodePool(int nodeSize);
