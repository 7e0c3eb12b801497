#include "Runtime/Animation/Movanto/PlayableArena.h"

#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace movanto::memory
{
namespace
{
// Before every block: the granules of its slot (the header's 8 bytes included), 0 for a block
// of the heap, whose start lies `pad` bytes before the block.
struct BlockHeader
{
    uint32_t granules;
    uint32_t pad;
};
static_assert(sizeof(BlockHeader) == 8);

BlockHeader& HeaderOf(void* block)
{
    return *reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(block) - sizeof(BlockHeader));
}

// A small controller's tree fits the first chunk; each further chunk doubles, up to a largest.
constexpr size_t kFirstChunk = 16 * 1024;
constexpr size_t kLargestChunk = 64 * 1024;
constexpr size_t kNodeBytes = sizeof(PlayableNode) + 2 * PlayableNode::CapacityOf(0) * sizeof(PlayablePort);

// Every arena's chunks are carved from regions of 2 MiB, each asked of the system for large
// pages where it grants them: a frame over hundreds of controllers first touches a few pages of
// each, and with small pages each of those touches waits on a page-table walk. A chunk given
// back serves the next chunk of its size; the regions stay for the process (counted under the
// label of the arena that needed each).
class ChunkRegions
{
public:
    void* Take(size_t size, MemoryLabel label)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        void*& free = m_Free[ListOf(size)];
        if (void* chunk = free)
        {
            free = *static_cast<void**>(chunk);
            return chunk;
        }
        if (m_Cursor == nullptr || static_cast<size_t>(m_End - m_Cursor) < size)
        {
            auto* region = static_cast<uint8_t*>(LabelAllocEx(kRegion, static_cast<int>(kRegion), label, 0, __FILE__, __LINE__));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
            madvise(region, kRegion, MADV_HUGEPAGE);
#endif
            m_Cursor = region;
            m_End = region + kRegion;
        }
        void* chunk = m_Cursor;
        m_Cursor += size;
        return chunk;
    }

    void Give(void* chunk, size_t size)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        void*& free = m_Free[ListOf(size)];
        *static_cast<void**>(chunk) = free;
        free = chunk;
    }

private:
    static constexpr size_t kRegion = 2 * 1024 * 1024;
    static_assert(kRegion % kLargestChunk == 0);
    // 16, 32 and 64 KiB.
    static size_t ListOf(size_t size) { return size == kFirstChunk ? 0 : (size == 2 * kFirstChunk ? 1 : 2); }

    std::mutex m_Mutex;
    void* m_Free[3] = {};
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_End = nullptr;
};

ChunkRegions& Regions()
{
    // Made on first use and never destroyed: arenas may outlive any static.
    static ChunkRegions* regions = new ChunkRegions();
    return *regions;
}
} // namespace

PlayableArena::~PlayableArena()
{
    if (m_Live != 0)
        return;
    for (Chunk* chunk = m_Chunks; chunk != nullptr;)
    {
        Chunk* next = chunk->next;
        Regions().Give(chunk, chunk->size);
        chunk = next;
    }
}

size_t PlayableArena::ChunkBytes() const
{
    size_t bytes = 0;
    for (const Chunk* chunk = m_Chunks; chunk != nullptr; chunk = chunk->next)
        bytes += chunk->size;
    return bytes;
}

void* PlayableArena::Allocate(size_t size, size_t alignment)
{
    const size_t granules = (size + sizeof(BlockHeader) + kGranule - 1) / kGranule;
    ++m_Live;
    if (alignment > kGranule || granules > kLargestGranules)
    {
        const size_t pad = alignment > kGranule ? alignment : kGranule;
        auto* start = static_cast<uint8_t*>(LabelAllocEx(size + pad, static_cast<int>(pad), m_Label, 0, __FILE__, __LINE__));
        void* block = start + pad;
        HeaderOf(block) = BlockHeader{0, static_cast<uint32_t>(pad)};
        return block;
    }
    if (void* block = m_Free[granules])
    {
        m_Free[granules] = *static_cast<void**>(block);
        return block;
    }
    return Carve(static_cast<uint32_t>(granules));
}

void* PlayableArena::Carve(uint32_t granules)
{
    const size_t bytes = granules * kGranule;
    if (m_Cursor == nullptr || static_cast<size_t>(m_End - m_Cursor) < bytes)
    {
        size_t size = m_Chunks == nullptr ? kFirstChunk : 2 * m_Chunks->size;
        if (size > kLargestChunk)
            size = kLargestChunk;
        auto* chunk = static_cast<Chunk*>(Regions().Take(size, m_Label));
        chunk->next = m_Chunks;
        chunk->size = size;
        m_Chunks = chunk;
        // Slots start 8 bytes short of a granule so that the block after each header is aligned.
        m_Cursor = reinterpret_cast<uint8_t*>(chunk) + sizeof(Chunk) + kGranule - sizeof(BlockHeader);
        m_End = reinterpret_cast<uint8_t*>(chunk) + size - sizeof(BlockHeader);
    }
    void* block = m_Cursor + sizeof(BlockHeader);
    m_Cursor += bytes;

    HeaderOf(block) = BlockHeader{granules, 0};
    return block;
}

void PlayableArena::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    const BlockHeader header = HeaderOf(block);
    if (header.granules == 0)
        LabelFree(static_cast<uint8_t*>(block) - header.pad, m_Label);
    else
    {
        *static_cast<void**>(block) = m_Free[header.granules];
        m_Free[header.granules] = block;
    }
    if (--m_Live == 0)
        Reset();
}

void PlayableArena::Reset()
{
    // Everything went back (a rebind): start again at the front of the newest, largest chunk.
    if (m_Chunks == nullptr)
        return;
    for (Chunk* chunk = m_Chunks->next; chunk != nullptr;)
    {
        Chunk* next = chunk->next;
        Regions().Give(chunk, chunk->size);
        chunk = next;
    }
    m_Chunks->next = nullptr;
    m_Cursor = reinterpret_cast<uint8_t*>(m_Chunks) + sizeof(Chunk) + kGranule - sizeof(BlockHeader);
    for (void*& list : m_Free)
        list = nullptr;
}

PlayableNode* PlayableArena::TakeNode()
{
    void* block = Allocate(kNodeBytes, kGranule);
    auto* node = new (block) PlayableNode();
    node->SetNext(nullptr);
    node->source = this;
    auto* ports = reinterpret_cast<PlayablePort*>(static_cast<uint8_t*>(block) + sizeof(PlayableNode));
    const int capacity = PlayableNode::CapacityOf(0);
    // The arrays refer to the node's own room; clear keeps its capacity.
    node->inputs.assign_external(ports, ports + capacity);
    node->inputs.clear();
    node->outputs.assign_external(ports + capacity, ports + 2 * capacity);
    node->outputs.clear();
    return node;
}

void PlayableArena::ReturnNode(PlayableNode* node)
{
    node->~PlayableNode();
    Deallocate(node);
}
} // namespace movanto::memory
