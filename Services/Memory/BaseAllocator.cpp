/*
 * Sends the C heap calls of LowLevelAllocator through a replaceable table of function pointers,
 * and holds the base that allocators share. Each call loads the table in force afresh, so a swap
 * takes effect from the next call on. A swap changes the table and its flag together under one
 * lock, while readers take none.
 */
#include "Services/Memory/Allocators.h"
#include "Services/Memory/TableLock.h"

#include <cstdlib>

namespace
{
void* CAlignedMalloc(size_t size, size_t align)
{
    void* ptr = nullptr;
    // posix_memalign rejects alignments below a pointer's size, so on a 64-bit target a request
    // for 4 is raised to 8; larger ones must be powers of two.
    if (posix_memalign(&ptr, align < sizeof(void*) ? sizeof(void*) : align, size) != 0)
        return nullptr;
    return ptr;
}

const LowLevelAllocatorHooks* Hooks()
{
    return __atomic_load_n(&g_LowLevelAllocatorHooks, __ATOMIC_ACQUIRE);
}

// Constant-initialised, so allocators built during static initialisation already draw distinct
// identifiers.
uint32_t g_NextAllocatorIdentifier = 1;
}

extern const LowLevelAllocatorHooks g_CLibraryAllocatorHooks = {&malloc, &realloc, &free, &calloc, &CAlignedMalloc};
const LowLevelAllocatorHooks* g_LowLevelAllocatorHooks = &g_CLibraryAllocatorHooks;
bool g_LowLevelHooksAreCLibrary = true;

// The flag is cleared before other hooks serve and set only after the library's serve again, so
// whoever reads it set finds the library's hooks; the lock keeps two setters from crossing.
const LowLevelAllocatorHooks* SetLowLevelAllocatorHooks(const LowLevelAllocatorHooks* hooks)
{
    static TableLock setting;
    ScopedTableLock lock(setting);
    const LowLevelAllocatorHooks* next = hooks ? hooks : &g_CLibraryAllocatorHooks;
    // Compared by address: a copy of the library's table counts as foreign hooks. The table is
    // kept by pointer, so it must outlive its use.
    const bool library = next == &g_CLibraryAllocatorHooks;
    if (!library)
        __atomic_store_n(&g_LowLevelHooksAreCLibrary, false, __ATOMIC_RELEASE);
    const LowLevelAllocatorHooks* previous = __atomic_exchange_n(&g_LowLevelAllocatorHooks, next, __ATOMIC_ACQ_REL);
    if (library)
        __atomic_store_n(&g_LowLevelHooksAreCLibrary, true, __ATOMIC_RELEASE);
    return previous;
}

const LowLevelAllocatorHooks& CLibraryAllocatorHooks()
{
    return g_CLibraryAllocatorHooks;
}

void* LowLevelAllocator::Malloc(size_t size) { return Hooks()->malloc(size); }
void* LowLevelAllocator::Realloc(void* ptr, size_t size) { return Hooks()->realloc(ptr, size); }
void LowLevelAllocator::Free(void* ptr)
{
    if (ptr)
        Hooks()->free(ptr);
}
void* LowLevelAllocator::Calloc(size_t count, size_t size) { return Hooks()->calloc(count, size); }
void* LowLevelAllocator::AlignedMalloc(size_t size, size_t align) { return Hooks()->alignedMalloc(size, align); }

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_Identifier(__atomic_fetch_add(&g_NextAllocatorIdentifier, 1, __ATOMIC_RELAXED))
{
}

BaseAllocator::~BaseAllocator()
{
}

bool BaseAllocator::DeallocateIfOwned(void* ptr)
{
    // Ownership comes first, since Deallocate may read a header that a foreign pointer lacks.
    if (!Owns(ptr))
        return false;
    Deallocate(ptr);
    return true;
}
