#include "Services/Memory/Allocators.h"

#include "Services/Memory/BlockTable.h"

#include <cstring>
#include <new>

// The C library can only size blocks it handed out itself, and the router asks this
// allocator about any pointer; so ownership and sizes come from our own block record.

namespace
{
// The client holds between 16,384 and 32,768 of these blocks at its first frame, most of them the
// graphics driver's compiler's: the record starts at the size that needs (65,536 entries, 1.5 MiB,
// touched as it fills) instead of doubling eight times on the way, each time rehashing every entry
// into fresh pages.
constexpr size_t kStartBlocks = 32768;
} // namespace

IphoneNewLabelAllocator::IphoneNewLabelAllocator() : BaseAllocator("IOS new_delete")
{
    void* storage = LowLevelAllocator::Malloc(sizeof(BlockTable));
    m_Blocks = storage ? new (storage) BlockTable() : nullptr;
    // Only a head start: a table that cannot be made now grows on demand as before.
    if (m_Blocks)
        m_Blocks->Reserve(kStartBlocks);
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator()
{
    if (m_Blocks)
    {
        m_Blocks->~BlockTable();
        LowLevelAllocator::Free(m_Blocks);
    }
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int align)
{
    if (!m_Blocks)
        return nullptr;
    void* ptr = align > 8 ? LowLevelAllocator::AlignedMalloc(size, static_cast<size_t>(align))
                          : LowLevelAllocator::Malloc(size);
    if (ptr && !m_Blocks->Insert(ptr, size, 0))
    {
        LowLevelAllocator::Free(ptr);
        return nullptr;
    }
    return ptr;
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, int align)
{
    if (!m_Blocks)
        return nullptr;
    if (size != 0 && align > 8)
    {
        void* fresh = LowLevelAllocator::AlignedMalloc(size, static_cast<size_t>(align));
        if (!fresh)
            return nullptr;
        if (!m_Blocks->Insert(fresh, size, 0))
        {
            LowLevelAllocator::Free(fresh);
            return nullptr;
        }
        BlockTable::Entry old;
        if (ptr && m_Blocks->Remove(ptr, &old))
        {
            memcpy(fresh, ptr, old.size < size ? old.size : size);
            LowLevelAllocator::Free(ptr);
        }
        return fresh;
    }
    BlockTable::Entry old{};
    bool known = ptr && m_Blocks->Find(ptr, &old);
    void* result = LowLevelAllocator::Realloc(ptr, size);
    if (size == 0)
    {
        if (known)
            m_Blocks->Remove(ptr, nullptr);
        return result;
    }
    if (!result)
        return nullptr;
    if (known)
        m_Blocks->Remove(ptr, nullptr);
    m_Blocks->Insert(result, size, 0);
    return result;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    if (m_Blocks)
        m_Blocks->Remove(ptr, nullptr);
    LowLevelAllocator::Free(ptr);
}

// Every operator delete comes here through the router: one probe of the record settles
// ownership and forgets the block, where asking Owns first would probe it twice.
bool IphoneNewLabelAllocator::DeallocateIfOwned(void* ptr)
{
    if (!ptr || !m_Blocks || !m_Blocks->Remove(ptr, nullptr))
        return false;
    LowLevelAllocator::Free(ptr);
    return true;
}

bool IphoneNewLabelAllocator::Owns(const void* ptr)
{
    return ptr && m_Blocks && m_Blocks->Find(ptr, nullptr);
}

size_t IphoneNewLabelAllocator::BlockSize(const void* ptr)
{
    BlockTable::Entry entry;
    return m_Blocks && m_Blocks->Find(ptr, &entry) ? entry.size : 0;
}
