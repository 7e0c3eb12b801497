/*
 * Hands out fixed-size blocks cut from larger bubbles, and keeps a registry of pools that lasts
 * from the start-up hook to the shutdown hook. Free blocks form a linked list whose links sit in
 * the blocks themselves. Allocating pops the head and adds a bubble when the list is empty, while
 * freeing pushes the block back. Bubbles are returned only when the pool is destroyed. Nothing
 * here locks, so callers must serialise use of a pool.
 */
#include "Runtime/Services/Containers/BlockPool.h"

#include "Runtime/Services/Containers/LabelledAllocator.h"
#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Services/Utility/StartupShutdown.h"

#include <cstring>
#include <new>
#include <vector>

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
PoolRegistry* g_PoolRegistry = nullptr;

void CreatePoolRegistry(void*)
{
    g_PoolRegistry = OLVEX_NEW(PoolRegistry, kMemPoolAlloc)();
}

// The registry owns its pools: each must have been made with OLVEX_NEW under kMemPoolAlloc, and
// dies here with its blocks.
void DestroyPoolRegistry(void*)
{
    if (g_PoolRegistry == nullptr)
        return;
    for (BlockPool* pool : *g_PoolRegistry)
        OLVEX_DELETE(pool, kMemPoolAlloc);
    OLVEX_DELETE(g_PoolRegistry, kMemPoolAlloc);
    g_PoolRegistry = nullptr;
}

StartupShutdownHook g_PoolRegistryHook(CreatePoolRegistry, DestroyPoolRegistry, 0);

const int kBubbleGranularity = 4096;
const int kNodePoolBubbleSize = 32768;
} // namespace

// A block holds at least 8 bytes so that a free one has room for its link. The bubble size rounds
// up to whole 4096-byte steps: 5000 becomes 8192.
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
    // The remainder stays unused: 24-byte blocks in a 32768-byte bubble give 1365 blocks and leave
    // 8 bytes.
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

BlockPool::~BlockPool()
{
    for (void* bubble : m_Bubbles)
        LabelFree(bubble, m_Label);
}

bool BlockPool::TakeBubble()
{
    // With no whole block per bubble, the chaining below would write its last link in front of the
    // bubble.
    if (!m_Growable || m_BlocksPerBubble == 0)
        return false;
    char* bubble = static_cast<char*>(LabelAllocEx(static_cast<size_t>(m_BubbleSize), m_Alignment, m_Label, 0, "",
                                                   __LINE__));
    if (bubble == nullptr)
        return false;
    m_Bubbles.push_back(bubble);
    // Chain in address order; the last block points to the old head.
    for (int i = 0; i < m_BlocksPerBubble - 1; ++i)
        SetNext(bubble + i * m_BlockSize, bubble + (i + 1) * m_BlockSize);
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
    void* block = m_FreeHead;
    // The link must be read before the caller gets the block and overwrites it.
    m_FreeHead = NextOf(block);
    return block;
}

// The block must come from this pool and be free only once, since a second push would make the
// list loop. The link overwrites its first bytes.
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
