#pragma once
// OffsetPtr: the relative pointer of the animation runtime's blobs. A signed 64-bit distance from
// the field's own address to its target (0 = null), followed by an 8-byte slot holding the last
// resolved address. Resolution is always "field address plus offset"; the slot is refreshed as a
// side effect and never read back, so a blob copied to another address works at once, and the
// slot of a shared constant is only ever rewritten with the same value (a relaxed atomic store,
// so readers on several workers do not race).
//
// Records that own arrays store a 32-bit count followed, at the next 8-byte boundary, by an
// OffsetPtr to the first element; a count of 0 goes with a null pointer.

#include <cstdint>

namespace movanto
{
template <class T>
struct OffsetPtr
{
    int64_t offset;
    T* cache;

    bool IsNull() const { return offset == 0; }
    T* Get() const
    {
        if (offset == 0)
            return nullptr;
        T* target = reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) + static_cast<uintptr_t>(offset));
        __atomic_store_n(const_cast<T**>(&cache), target, __ATOMIC_RELAXED);
        return target;
    }
    void Set(T* target)
    {
        offset = target == nullptr
                     ? 0
                     : static_cast<int64_t>(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(this));
        cache = target;
    }
    T& operator[](uint32_t i) const { return Get()[i]; }
};
static_assert(sizeof(OffsetPtr<int>) == 16);
} // namespace movanto
