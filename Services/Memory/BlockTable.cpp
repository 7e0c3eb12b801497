#include "Services/Memory/BlockTable.h"

#include <cstdlib>

BlockTable::BlockTable() : m_Entries(nullptr), m_Capacity(0), m_Count(0)
{
}

BlockTable::~BlockTable()
{
    free(m_Entries);
}

// A block's slot keeps its 16-byte place within its 4 KiB page, the pages spread by a multiplicative
// hash: blocks made one after another from one heap page land on the same few lines of the table,
// where hashing each address alone sent every insert and remove to a line of its own (a cache miss
// each, tens of thousands of them while the graphics driver's compiler runs at start-up).
size_t BlockTable::Slot(uintptr_t address) const
{
    const uint64_t page = (static_cast<uint64_t>(address) >> 12) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>((page >> 32) + ((address >> 4) & 255)) & (m_Capacity - 1);
}

bool BlockTable::Grow()
{
    size_t newCapacity = m_Capacity ? m_Capacity * 2 : 256;
    Entry* entries = static_cast<Entry*>(calloc(newCapacity, sizeof(Entry)));
    if (entries == nullptr)
        return false;
    // Every page written once now: a fresh page that an insert's probe reads first maps the shared
    // zero page, and the store after it must then take that mapping back from every core the process
    // runs on (an interrupt to each, for each page of the table); a page written first is simply
    // made. (A plain memset would not do: the compiler turns malloc and memset into calloc.)
    volatile char* bytes = reinterpret_cast<volatile char*>(entries);
    for (size_t at = 0; at < newCapacity * sizeof(Entry); at += 4096)
        bytes[at] = 0;
    Entry* old = m_Entries;
    size_t oldCapacity = m_Capacity;
    m_Entries = entries;
    m_Capacity = newCapacity;
    for (size_t i = 0; i < oldCapacity; ++i)
    {
        if (old[i].address == 0)
            continue;
        size_t slot = Slot(old[i].address);
        while (m_Entries[slot].address != 0)
            slot = (slot + 1) & (m_Capacity - 1);
        m_Entries[slot] = old[i];
    }
    free(old);
    return true;
}

bool BlockTable::Reserve(size_t more)
{
    ScopedTableLock lock(m_Lock);
    while ((m_Count + more) * 2 > m_Capacity)
    {
        if (!Grow())
            return false;
    }
    return true;
}

bool BlockTable::Insert(const void* address, size_t size, int label)
{
    uintptr_t key = reinterpret_cast<uintptr_t>(address);
    ScopedTableLock lock(m_Lock);
    if ((m_Count + 1) * 2 > m_Capacity && !Grow())
        return false;
    size_t slot = Slot(key);
    while (m_Entries[slot].address != 0 && m_Entries[slot].address != key)
        slot = (slot + 1) & (m_Capacity - 1);
    if (m_Entries[slot].address == 0)
        ++m_Count;
    m_Entries[slot] = Entry{key, size, label};
    return true;
}

bool BlockTable::Find(const void* address, Entry* found)
{
    uintptr_t key = reinterpret_cast<uintptr_t>(address);
    ScopedTableLock lock(m_Lock);
    if (m_Capacity == 0 || key == 0)
        return false;
    for (size_t slot = Slot(key); m_Entries[slot].address != 0; slot = (slot + 1) & (m_Capacity - 1))
    {
        if (m_Entries[slot].address == key)
        {
            if (found)
                *found = m_Entries[slot];
            return true;
        }
    }
    return false;
}

bool BlockTable::Remove(const void* address, Entry* removed)
{
    uintptr_t key = reinterpret_cast<uintptr_t>(address);
    ScopedTableLock lock(m_Lock);
    if (m_Capacity == 0 || key == 0)
        return false;
    size_t mask = m_Capacity - 1;
    size_t slot = Slot(key);
    while (m_Entries[slot].address != key)
    {
        if (m_Entries[slot].address == 0)
            return false;
        slot = (slot + 1) & mask;
    }
    if (removed)
        *removed = m_Entries[slot];
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    size_t hole = slot;
    for (size_t next = (hole + 1) & mask; m_Entries[next].address != 0; next = (next + 1) & mask)
    {
        size_t home = Slot(m_Entries[next].address);
        bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (movable)
        {
            m_Entries[hole] = m_Entries[next];
            hole = next;
        }
    }
    m_Entries[hole].address = 0;
    --m_Count;
    return true;
}
