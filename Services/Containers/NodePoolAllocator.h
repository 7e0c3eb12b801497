#pragma once
// A standard-library allocator for node-based containers (map, multimap, set, list): each node
// comes from the process's registered pool of its node size (one pool a size, made on the first
// node of that size, "mempoolalloc" with 32 KiB bubbles under kMemPoolAlloc) and goes back to it;
// the shutdown hooks free the pools. Requests of more than one element, and nodes asked for
// outside the start-up and shutdown hooks, are plain kMemPoolAlloc blocks.
//
// Threads: any; the pools of node sizes are shared and taken under one lock.
// Contract: a container that uses it lives between the start-up and the shutdown hooks (a node
// taken from a pool must not be freed after the hooks destroyed the pools).

#include "Services/Memory/MemoryRouter.h"

#include <cstddef>
#include <new>

// A node of the size from its registered pool; null (reported) when the pool cannot grow.
void* AllocateNodeFromPool(size_t nodeSize);
// Gives a node back to the pool of its size (or to the heap, as it was taken).
void FreeNodeToPool(void* node, size_t nodeSize);

template <typename T>
class NodePoolAllocator
{
public:
    typedef T value_type;
    template <typename U>
    struct rebind
    {
        typedef NodePoolAllocator<U> other;
    };

    NodePoolAllocator() noexcept = default;
    template <typename U>
    NodePoolAllocator(const NodePoolAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        static_assert(alignof(T) <= 16, "pool blocks are 16-byte aligned at most");
        void* block = count == 1 ? AllocateNodeFromPool(sizeof(T))
                                 : LabelAlloc(count * sizeof(T), kMemPoolAlloc, 0, 16, __FILE__, __LINE__);
        if (block == nullptr)
            throw std::bad_alloc(); // reported already; the container must not go on
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t count) noexcept
    {
        if (count == 1)
            FreeNodeToPool(block, sizeof(T));
        else
            LabelFree(block, kMemPoolAlloc);
    }

    template <typename U>
    bool operator==(const NodePoolAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const NodePoolAllocator<U>&) const noexcept
    {
        return false;
    }
};
