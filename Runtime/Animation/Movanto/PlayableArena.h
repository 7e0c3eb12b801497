#pragma once
// The memory of one controller's playables: their objects, their port nodes (the clips' stay in
// the pool) and the records they evaluate with, and the controller's own memory and workspace,
// handed out from a few large chunks, so that a frame over many controllers walks one dense
// region per controller instead of a few hundred small blocks spread over the heap's size
// classes.
//
// Owns: its chunks, carved from 2 MiB regions all arenas share (asked for large pages, kept for
// the process) and given back with the arena (or, when every block went back, all but the
// newest) to serve the next arena's chunks of their sizes. A freed block goes onto a list of its
// size and serves the next request of that size; requests above 1 KiB or aligned beyond 16 bytes
// go straight to the heap. Threads: one thread at a time per arena (the one preparing or
// evaluating the controller); the regions' lists are locked. Failures:
// the heap's (out of memory is fatal there). Blocks still out when the arena goes are left to
// leak with their chunks rather than freed under their owners.

#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Animation/Playable.h"

#include <cstddef>
#include <cstdint>

namespace movanto::memory
{
class PlayableArena final : public Allocator, public PlayableNodeSource
{
public:
    explicit PlayableArena(MemoryLabel label) : m_Label(label) {}
    PlayableArena(const PlayableArena&) = delete;
    PlayableArena& operator=(const PlayableArena&) = delete;
    ~PlayableArena();

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    PlayableArena* AsPlayableArena() override { return this; }

    // A node of the smallest size class with its ports in its own block; the larger classes
    // come from the pool.
    PlayableNode* TakeNode();
    void ReturnNode(PlayableNode* node) override;

    uint32_t LiveBlocks() const { return m_Live; }
    size_t ChunkBytes() const;

private:
    static constexpr size_t kGranule = 16;
    static constexpr uint32_t kLargestGranules = 64;

    struct Chunk
    {
        Chunk* next;
        size_t size;
    };
    void* Carve(uint32_t granules);
    void Reset();

    MemoryLabel m_Label;
    Chunk* m_Chunks = nullptr; // newest first
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_End = nullptr;
    uint32_t m_Live = 0;
    void* m_Free[kLargestGranules + 1] = {};
};
} // namespace movanto::memory
