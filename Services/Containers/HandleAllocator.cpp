/*
 * Hands out handles that stop matching once released. Each array entry holds either its live
 * handle or a link to the next free index, so the free list needs no extra storage.
 */
#include "Services/Containers/HandleAllocator.h"

#include "Services/Logging/Logging.h"

// Entry 0 holds a value whose index part is not 0, so no handle with index 0 passes IsValid.
HandleAllocator::HandleAllocator(MemoryLabel label) : m_Entries(label), m_FreeHead(1)
{
    m_Entries.push_back(kIndexMask);
}

uint32_t HandleAllocator::Allocate()
{
    const uint32_t index = m_FreeHead;
    if (index == m_Entries.size())
        m_Entries.push_back((index + 1) & kIndexMask);
    const uint32_t entry = m_Entries[index];
    m_FreeHead = entry & kIndexMask;
    // Index 1 first yields 0x01000001; released and reallocated, it yields 0x02000001, and the old
    // handle fails IsValid.
    const uint32_t generation = ((entry >> 24) + 1) & 0xFF;
    const uint32_t handle = index | generation << 24;
    m_Entries[index] = handle;
    return handle;
}

void HandleAllocator::Release(uint32_t index)
{
    // An index that was never handed out would write outside the entries.
    OLVEX_ASSERT_MSG(index != 0 && index < m_Entries.size(), "HandleAllocator: releasing unknown index %u", index);
    if (index == 0 || index >= m_Entries.size())
        return;
    m_Entries[index] = m_FreeHead | (m_Entries[index] & kGenerationMask);
    m_FreeHead = index;
}

bool HandleAllocator::IsValid(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    return index < m_Entries.size() && m_Entries[index] == handle;
}

void HandleAllocator::ReleaseAll()
{
    for (uint32_t index = 1; index < m_Entries.size(); ++index)
    {
        // A live entry carries its own index.
        if ((m_Entries[index] & kIndexMask) == index)
            Release(index);
    }
}

void HandleAllocator::Clear()
{
    m_Entries = dynamic_array<uint32_t>(m_Entries.label());
    m_FreeHead = 0xFFFFFFFFu;
}
