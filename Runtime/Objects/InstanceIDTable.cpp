#include "Runtime/Objects/InstanceIDTable.h"

#include "Runtime/Services/Memory/MemoryRouter.h"

#include <cstring>

namespace InstanceIDTable
{
Page* g_Directory[kPageCount];
Page g_Spilled;

namespace
{
constexpr size_t kFreePageBudget = 64;
constexpr size_t kObjectsPerBudgetPage = 16;

// Writer state, touched only under the object-map lock. Counts hold the hash map's entries of
// each range, so a spilled range knows when it has emptied too.
uint16_t s_Counts[kPageCount];
// Every held page is either in the directory or here, so kPageCount places are enough.
Page* s_FreePages[kPageCount];
size_t s_FreeCount = 0;
size_t s_PagesHeld = 0;
size_t s_Spilled = 0;

Page* TakePage(size_t liveObjects)
{
    if (s_FreeCount != 0)
        return s_FreePages[--s_FreeCount];
    if (s_PagesHeld >= kFreePageBudget && s_PagesHeld * kObjectsPerBudgetPage > liveObjects)
        return nullptr;
    void* memory = LabelAlloc(sizeof(Page), kMemBaseObject, 0, 64, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr; // the router has reported it; the hash map answers for the range
    std::memset(memory, 0, sizeof(Page));
    ++s_PagesHeld;
    return static_cast<Page*>(memory);
}
} // namespace

void Insert(int32_t id, Object* object, int classID, size_t liveObjects)
{
    const uint32_t biased = static_cast<uint32_t>(id) + kBias;
    if ((biased & kOutsideMask) != 0)
        return;
    const uint32_t entry = biased >> kPageShift;
    const uint64_t address = reinterpret_cast<uintptr_t>(object);
    Page* page = __atomic_load_n(&g_Directory[entry], __ATOMIC_RELAXED);
    if ((address & ~kAddressMask) != 0 && page != &g_Spilled)
    {
        // The address leaves no room for the class: the hash map, which holds every object of
        // the range too, answers for the whole range from now on.
        __atomic_store_n(&g_Directory[entry], &g_Spilled, __ATOMIC_RELEASE);
        if (page != nullptr)
        {
            for (uint64_t& slot : page->slots)
                __atomic_store_n(&slot, uint64_t(0), __ATOMIC_RELEASE);
            s_FreePages[s_FreeCount++] = page;
        }
        page = &g_Spilled;
        ++s_Spilled;
    }
    if (page == nullptr)
    {
        page = TakePage(liveObjects);
        if (page == nullptr)
        {
            page = &g_Spilled;
            ++s_Spilled;
        }
        __atomic_store_n(&g_Directory[entry], page, __ATOMIC_RELEASE);
    }
    ++s_Counts[entry];
    if (page == &g_Spilled)
        return;
    const uint64_t classBits = classID >= 0 && classID < static_cast<int>(kNoClass) ? classID : kNoClass;
    __atomic_store_n(&page->slots[(biased >> 1) & (kSlotsPerPage - 1)], address | classBits << kClassShift,
                     __ATOMIC_RELEASE);
}

void Erase(int32_t id)
{
    const uint32_t biased = static_cast<uint32_t>(id) + kBias;
    if ((biased & kOutsideMask) != 0)
        return;
    const uint32_t entry = biased >> kPageShift;
    Page* page = __atomic_load_n(&g_Directory[entry], __ATOMIC_RELAXED);
    if (page == nullptr || s_Counts[entry] == 0)
        return;
    if (page != &g_Spilled)
        __atomic_store_n(&page->slots[(biased >> 1) & (kSlotsPerPage - 1)], uint64_t(0), __ATOMIC_RELEASE);
    if (--s_Counts[entry] != 0)
        return;
    __atomic_store_n(&g_Directory[entry], static_cast<Page*>(nullptr), __ATOMIC_RELEASE);
    if (page == &g_Spilled)
        --s_Spilled;
    else
        s_FreePages[s_FreeCount++] = page; // every slot is null again
}

void Reset()
{
    for (uint32_t entry = 0; entry < kPageCount; ++entry)
    {
        Page* page = __atomic_load_n(&g_Directory[entry], __ATOMIC_RELAXED);
        __atomic_store_n(&g_Directory[entry], static_cast<Page*>(nullptr), __ATOMIC_RELEASE);
        s_Counts[entry] = 0;
        if (page != nullptr && page != &g_Spilled)
            LabelFree(page, kMemBaseObject);
    }
    for (size_t i = 0; i < s_FreeCount; ++i)
        LabelFree(s_FreePages[i], kMemBaseObject);
    s_FreeCount = 0;
    s_PagesHeld = 0;
    s_Spilled = 0;
}

size_t PagesHeld() { return s_PagesHeld; }
size_t SpilledRanges() { return s_Spilled; }
} // namespace InstanceIDTable
