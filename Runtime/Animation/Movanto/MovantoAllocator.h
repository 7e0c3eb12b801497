#pragma once
// The allocator interface every animation-runtime record is created and destroyed through, so
// the same creation code builds a record on the engine heap under a memory label or lays it out
// inside a buffer that already exists.
//
// Threads: an allocator object is used by one thread at a time; a MovantoAllocator only forwards
// to the labelled heap, which any thread may use. Failures: MovantoAllocator inherits the heap's
// (out of memory is fatal there); InPlaceAllocator answers null when the request does not fit
// and its callers fall back to a fresh heap block.

#include "Services/Memory/MemoryRouter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace movanto::memory
{
class PlayableArena;

// No virtual destructor: allocators are values embedded in their users or built on the stack.
class Allocator
{
public:
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Releases a block this allocator returned; null is ignored.
    virtual void Deallocate(void* block) = 0;
    // An allocator that also keeps the nodes and records of the playables placed in it (see
    // PlayableArena.h); null for the others.
    virtual PlayableArena* AsPlayableArena() { return nullptr; }

protected:
    ~Allocator() = default;
};

// A block of size bytes set to 0 (null for size 0), and the release of a block that may be null:
// the pair every record creation and destruction uses.
inline void* AllocateZeroed(Allocator& allocator, size_t size, size_t alignment)
{
    if (size == 0)
        return nullptr;
    void* block = allocator.Allocate(size, alignment);
    if (block != nullptr)
        std::memset(block, 0, size);
    return block;
}
inline void Release(Allocator& allocator, void* block)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}

// The labelled engine heap under one label ("Animation" for the playables, "TempAlloc" for
// scratch records that live during one call).
class MovantoAllocator final : public Allocator
{
public:
    explicit MovantoAllocator(MemoryLabel label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    MemoryLabel Label() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// Hands out consecutive pieces of one buffer and never frees them; the owner releases the buffer
// as a whole. Built for one placement (a serialized memory copied back over the block that holds
// the memory) and dropped afterwards.
class InPlaceAllocator final : public Allocator
{
public:
    InPlaceAllocator(void* buffer, size_t size)
        : m_Current(static_cast<uint8_t*>(buffer)), m_Begin(static_cast<uint8_t*>(buffer)), m_Size(size)
    {
    }
    // The start is the first free byte rounded up to the alignment (a power of two); null, with
    // nothing changed, when the request does not end inside the buffer.
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

private:
    uint8_t* m_Current;
    uint8_t* m_Begin;
    uint64_t m_Size;
};
} // namespace movanto::memory
