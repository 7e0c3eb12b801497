#pragma once
// A standard-library allocator that takes its storage from the memory router under a label and
// alignment, so standard containers are accounted too. The label is the template's unless the
// allocator is made with another one (a container read for an object takes the object's); it
// travels with the container on copy, move and swap, so memory is always freed under the label it
// was taken under.

#include "Services/Memory/MemoryRouter.h"

#include <cstddef>
#include <new>
#include <type_traits>

template <typename T, MemoryLabel Label, int Align = 16>
class LabelledAllocator
{
public:
    typedef T value_type;
    typedef std::true_type propagate_on_container_copy_assignment;
    typedef std::true_type propagate_on_container_move_assignment;
    typedef std::true_type propagate_on_container_swap;
    typedef std::false_type is_always_equal;
    template <typename U>
    struct rebind
    {
        typedef LabelledAllocator<U, Label, Align> other;
    };

    LabelledAllocator() noexcept = default;
    explicit LabelledAllocator(MemoryLabel label) noexcept : m_Label(label) {}
    template <typename U>
    LabelledAllocator(const LabelledAllocator<U, Label, Align>& other) noexcept : m_Label(other.label())
    {
    }

    MemoryLabel label() const noexcept { return m_Label; }

    T* allocate(size_t count)
    {
        void* block = LabelAlloc(count * sizeof(T), m_Label, 0, Align, __FILE__, __LINE__);
        if (block == nullptr)
            throw std::bad_alloc(); // the router has reported it; the container must not go on
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { LabelFree(block, m_Label); }

    template <typename U>
    bool operator==(const LabelledAllocator<U, Label, Align>& other) const noexcept
    {
        return m_Label == other.label();
    }
    template <typename U>
    bool operator!=(const LabelledAllocator<U, Label, Align>& other) const noexcept
    {
        return m_Label != other.label();
    }

private:
    MemoryLabel m_Label = Label;
};
