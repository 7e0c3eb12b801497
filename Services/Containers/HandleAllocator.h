#pragma once
// HandleAllocator: 32-bit handles made of a 24-bit index and an 8-bit
// generation, so that a stale handle is recognised. Index 0 is never handed
// out. The most recently released index is handed out next.
//
// Threads: no lock; one owner serialises use.

#include "Services/Containers/DynamicArray.h"

#include <cstdint>

class HandleAllocator
{
public:
    static constexpr uint32_t kIndexMask = 0x00FFFFFFu;
    static constexpr uint32_t kGenerationMask = 0xFF000000u;

    explicit HandleAllocator(MemoryLabel label);

    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    void ReleaseHandle(uint32_t handle) { Release(handle & kIndexMask); }
    // The generation changes only when the index is handed out again.
    void Release(uint32_t index);
    bool IsValid(uint32_t handle) const;
    // Releases every live index in ascending order.
    void ReleaseAll();
    // Frees the entries; the allocator is unusable afterwards.
    void Clear();

    // Entries, the reserved entry 0 included.
    uint32_t EntryCount() const { return static_cast<uint32_t>(m_Entries.size()); }

private:
    dynamic_array<uint32_t> m_Entries; // live: the handle; free: next free index | generation
    uint32_t m_FreeHead;               // == entry count: extend the array
};
