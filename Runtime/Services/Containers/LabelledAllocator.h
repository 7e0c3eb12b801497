#pragma once
// A standard-library allocator that takes its storage from the memory router
// under a fixed label and alignment, so standard containers are accounted too.

#include "Runtime/Services/Memory/MemoryRouter.h"

#include <cstddef>
#include <new>

template <typename T, MemoryLabel Label, int Align = 16>
class LabelledAllocator
{
public:
    typedef T value_type;
    template <typename U>
    struct rebind
    {
        typedef LabelledAllocator<U, Label, Align> other;
    };

    LabelledAllocator() noexcept = default;
    template <typename U>
    LabelledAllocator(const LabelledAllocator<U, Label, Align>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        void* block = LabelAlloc(count * sizeof(T), Label, 0, Align, __FILE__, __LINE__);
        if (block == nullptr)
            throw std::bad_alloc(); // the router has reported it; the container must not go on
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { LabelFree(block, Label); }

    template <typename U>
    bool operator==(const LabelledAllocator<U, Label, Align>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const LabelledAllocator<U, Label, Align>&) const noexcept
    {
        return false;
    }
};
