#pragma once
// Private: a thread-safe record of live blocks {address -> size, label}, kept in memory
// taken straight from the C library so it never reaches the router.

#include "Services/Memory/TableLock.h"

#include <cstddef>
#include <cstdint>

class BlockTable
{
public:
    struct Entry
    {
        uintptr_t address;  // 0 marks an empty slot
        size_t size;
        int label;
    };

    BlockTable();
    ~BlockTable();
    BlockTable(const BlockTable&) = delete;
    BlockTable& operator=(const BlockTable&) = delete;

    // False when the table could not grow.
    bool Insert(const void* address, size_t size, int label);
    // Makes room for `more` inserts that then cannot fail; false when the table could not grow.
    bool Reserve(size_t more);
    // Fills `removed` and answers true when the address was recorded.
    bool Remove(const void* address, Entry* removed);
    bool Find(const void* address, Entry* found);

private:
    size_t Slot(uintptr_t address) const;
    bool Grow();

    TableLock m_Lock;
    Entry* m_Entries;
    size_t m_Capacity;  // power of two, or 0
    size_t m_Count;
};
