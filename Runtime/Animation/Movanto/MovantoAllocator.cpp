/*
 * Serves memory either from the engine heap under a stored label or by advancing a cursor through
 * one given buffer.
 */
#include "Runtime/Animation/Movanto/MovantoAllocator.h"

namespace movanto::memory
{
void* MovantoAllocator::Allocate(size_t size, size_t alignment)
{
    return LabelAllocEx(size, static_cast<int>(alignment), m_Label, 0, __FILE__, __LINE__);
}

void MovantoAllocator::Deallocate(void* block)
{
    LabelFree(block, m_Label);
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    // Integer arithmetic throughout: a start past the buffer's end is never formed as a pointer.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(m_Begin);
    const uintptr_t current = reinterpret_cast<uintptr_t>(m_Current);
    const uintptr_t start = (current + (alignment - 1)) & ~static_cast<uintptr_t>(alignment - 1);
    const uintptr_t end = begin + m_Size;
    // The first test catches a rounding that wrapped around; comparing size with the space left
    // avoids overflow in start + size. With 12 of 64 bytes used in a 16-aligned buffer and
    // alignment 16, 48 bytes fit and 49 do not.
    if (start < current || start > end || size > end - start)
        return nullptr;
    m_Current = m_Begin + (start - begin) + size;
    return m_Begin + (start - begin);
}
} // namespace movanto::memory
