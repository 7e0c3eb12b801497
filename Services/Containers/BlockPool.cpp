/*
 * Carves large chunks into equal blocks and shares such pools among container nodes by node size.
 * AllocateNodeFromPool and FreeNodeToPool look up the pool for a size in a fixed table, under one
 * lock, and fall back to the labelled heap when there is none. The registry owns the pools and the
 * table only points at them. The start-up hook must create the registry before a pool can be made,
 * and the shutdown hook destroys both.
 */
#include "Services/Containers/BlockPool.h"

#include "Services/Containers/LabelledAllocator.h"
#include "Services/Containers/NodePoolAllocator.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/StartupShutdown.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

// Its poisoning calls do nothing in a build without the address sanitizer.
#include <sanitizer/asan_interface.h>

namespace
{
// Blocks need not be pointer-aligned (a 12-byte block size is allowed), so the
// free-list link is read and written bytewise.
inline void* NextOf(void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

inline void SetNext(void* block, void* next)
{
    std::memcpy(block, &next, sizeof next);
}

typedef std::vector<BlockPool*, LabelledAllocator<BlockPool*, kMemPoolAlloc, 16>> PoolRegistry;
// Owns its pools: shutdown deletes each entry once, so a pool must not be registered twice.
PoolRegistry* g_PoolRegistry = nullptr;

// The pools of containers' nodes, one a node size, all in the registry. A size that finds no room
// here takes its nodes from the heap, both ways.
struct NodePoolSlot
{
    size_t nodeSize;
    BlockPool* pool;
};
constexpr int kNodePoolSlots = 64;
NodePoolSlot g_NodePools[kNodePoolSlots];
int g_NodePoolCount = 0;
// Guards the table and also the free lists of the pools in it, since a BlockPool has no lock of
// its own.
std::mutex g_NodePoolLock;

BlockPool* FindNodePool(size_t nodeSize)
{
    for (int i = 0; i < g_NodePoolCount; ++i)
        if (g_NodePools[i].nodeSize == nodeSize)
            return g_NodePools[i].pool;
    return nullptr;
}

void CreatePoolRegistry(void*)
{
    g_PoolRegistry = OLVEX_NEW(PoolRegistry, kMemPoolAlloc)();
}

void DestroyPoolRegistry(void*)
{
    if (g_PoolRegistry == nullptr)
        return;
    std::lock_guard<std::mutex> hold(g_NodePoolLock);
    // Emptied before the pools are deleted, so that no slot leads to a freed pool.
    g_NodePoolCount = 0;
    for (BlockPool* pool : *g_PoolRegistry)
        OLVEX_DELETE(pool, kMemPoolAlloc);
    OLVEX_DELETE(g_PoolRegistry, kMemPoolAlloc);
    g_PoolRegistry = nullptr;
}

StartupShutdownHook g_PoolRegistryHook(CreatePoolRegistry, DestroyPoolRegistry, 0);

const int kBubbleGranularity = 4096;
const int kNodePoolBubbleSize = 32768;
} // namespace

BlockPool::BlockPool(int, const char*, int blockSize, int bubbleSize, MemoryLabel label, int alignment)
    : m_BlockSize(blockSize < 8 ? 8 : blockSize),
      m_BubbleSize((bubbleSize + kBubbleGranularity - 1) / kBubbleGranularity * kBubbleGranularity),
      m_BlocksPerBubble(0),
      m_Bubbles(label),
      m_FreeHead(nullptr),
      m_Growable(1),
      m_Alignment(alignment),
      m_Label(label)
{
    // Rounds down: 24-byte nodes in a 32768-byte bubble give 1365 blocks and leave 8 bytes unused.
    // A block larger than the bubble gives 0, which TakeBubble refuses.
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

BlockPool::~BlockPool()
{
    for (void* bubble : m_Bubbles)
        LabelFree(bubble, m_Label);
}

bool BlockPool::TakeBubble()
{
    if (!m_Growable || m_BlocksPerBubble == 0)
        return false;
    char* bubble = static_cast<char*>(LabelAllocEx(static_cast<size_t>(m_BubbleSize), m_Alignment, m_Label, 0, "",
                                                   __LINE__));
    if (bubble == nullptr)
        return false;
    // The destructor frees bubbles from this list; the free list cannot serve, as it holds only
    // blocks not handed out.
    m_Bubbles.push_back(bubble);
    // Chain in address order; the last block points to the old head.
    for (int i = 0; i < m_BlocksPerBubble - 1; ++i)
        SetNext(bubble + i * m_BlockSize, bubble + (i + 1) * m_BlockSize);
    // With one block per bubble the loop above does not run, and this link alone forms the list.
    SetNext(bubble + (m_BlocksPerBubble - 1) * m_BlockSize, m_FreeHead);
    m_FreeHead = bubble;
    return true;
}

void* BlockPool::Allocate(size_t requested)
{
    if (requested > static_cast<size_t>(m_BlockSize))
    {
        const std::string message = FormatToString("requested larger amount than block size! requested: %d, blocksize: %d",
                                                   static_cast<int>(requested), m_BlockSize);
        ReportLogEntry(message.c_str(), 0, "", __LINE__, kLogModeError, 0, 0);
        return nullptr;
    }
    if (m_FreeHead == nullptr && !TakeBubble())
    {
        ReportLogEntry("out of memory!", 0, "", __LINE__, kLogModeError, 0, 0);
        return nullptr;
    }
    // The link lives in the block's own first bytes, so it must be read before the caller gets the
    // block and overwrites it. Contents are not cleared.
    void* block = m_FreeHead;
    m_FreeHead = NextOf(block);
    return block;
}

void BlockPool::Free(void* block)
{
    if (block == nullptr)
        return;
    SetNext(block, m_FreeHead);
    m_FreeHead = block;
}

void RegisterBlockPool(BlockPool* pool)
{
    OLVEX_ASSERT_MSG(g_PoolRegistry != nullptr, "RegisterBlockPool outside the start-up and shutdown hooks");
    if (g_PoolRegistry != nullptr)
        g_PoolRegistry->push_back(pool);
}

BlockPool* CreateRegisteredNodePool(int nodeSize)
{
    BlockPool* pool =
        OLVEX_NEW(BlockPool, kMemPoolAlloc)(0, "mempoolalloc", nodeSize, kNodePoolBubbleSize, kMemPoolAlloc, 16);
    RegisterBlockPool(pool);
    return pool;
}

void* AllocateNodeFromPool(size_t nodeSize)
{
    void* node = nullptr;
    {
        // Held through lookup, creation and Allocate, so two threads cannot create two pools for
        // one size or pop the same block.
        std::lock_guard<std::mutex> hold(g_NodePoolLock);
        BlockPool* pool = g_PoolRegistry != nullptr ? FindNodePool(nodeSize) : nullptr;
        // Pools are never dropped from the table before shutdown, so once it is full a size
        // without a pool stays on the heap for allocation and release alike.
        if (pool == nullptr && g_PoolRegistry != nullptr && g_NodePoolCount < kNodePoolSlots)
        {
            pool = CreateRegisteredNodePool(static_cast<int>(nodeSize));
            g_NodePools[g_NodePoolCount++] = NodePoolSlot{nodeSize, pool};
        }
        if (pool != nullptr)
            node = pool->Allocate(nodeSize);
        else
            return LabelAlloc(nodeSize, kMemPoolAlloc, 0, 16, __FILE__, __LINE__);
    }
    // Undoes the poisoning done when the node was last freed; a heap node has already returned
    // above.
    if (node != nullptr)
        ASAN_UNPOISON_MEMORY_REGION(node, nodeSize);
    return node;
}

// nodeSize must equal the size given at allocation, because it alone selects the pool: a 24-byte
// node freed as 32 would join the wrong free list.
void FreeNodeToPool(void* node, size_t nodeSize)
{
    if (node == nullptr)
        return;
    // The lock also covers the poisoning below. Were it released earlier, another thread could
    // take the node and then have it poisoned while in use.
    std::lock_guard<std::mutex> hold(g_NodePoolLock);
    BlockPool* pool = g_PoolRegistry != nullptr ? FindNodePool(nodeSize) : nullptr;
    if (pool == nullptr)
    {
        LabelFree(node, kMemPoolAlloc);
        return;
    }
    pool->Free(node);
    // The free-list link stays readable; the rest of a freed node is out of bounds until it is
    // handed out again, so the sanitizer still sees a use after free.
    if (nodeSize > sizeof(void*))
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(node) + sizeof(void*), nodeSize - sizeof(void*));
}
