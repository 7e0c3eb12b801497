#include "Runtime/Objects/InstanceIDTable.h"

#include "Runtime/Objects/BaseObject.h"
#include "Services/Memory/MemoryRouter.h"

#include <cstring>

namespace InstanceIDTable
{
Page* g_Directory[kPageCount];
Page g_Spilled;

namespace
{
constexpr size_t kFreePageBudget = 64;
constexpr size_t kObjectsPerBudgetPage = 16;
constexpr int32_t kEmptyKey = -1;
constexpr int32_t kDeletedKey = -2;

// Writer state, touched only under the object-map lock. Counts hold each range's entries
// (in its page, or in the hash map for a spilled range), so a range knows when it has emptied.
uint16_t s_Counts[kPageCount];
// Every held page is either in the directory or here, so kPageCount places are enough.
Page* s_FreePages[kPageCount];
size_t s_FreeCount = 0;
size_t s_PagesHeld = 0;
size_t s_Spilled = 0;
// The directory entries that hold a page of their own, densely, so iterating visits only them;
// s_UsedAt gives each such entry's place in the list.
uint32_t s_Used[kPageCount];
uint32_t s_UsedAt[kPageCount];
uint32_t s_UsedCount = 0;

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

void PublishPage(uint32_t entry, Page* page)
{
    __atomic_store_n(&g_Directory[entry], page, __ATOMIC_RELEASE);
    s_UsedAt[entry] = s_UsedCount;
    s_Used[s_UsedCount++] = entry;
}

// The page's slots must all be zero again: it goes back to the free list.
void RetirePage(uint32_t entry, Page* page, Page* replacement)
{
    __atomic_store_n(&g_Directory[entry], replacement, __ATOMIC_RELEASE);
    const uint32_t at = s_UsedAt[entry];
    const uint32_t last = s_Used[--s_UsedCount];
    s_Used[at] = last;
    s_UsedAt[last] = at;
    s_FreePages[s_FreeCount++] = page;
}

int32_t IDOf(uint32_t entry, uint32_t slot)
{
    return static_cast<int32_t>(((entry << kPageShift) | (slot << 1)) - kBias);
}

} // namespace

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
    s_UsedCount = 0;
}

size_t PagesHeld() { return s_PagesHeld; }
size_t PagesInUse() { return s_UsedCount; }
size_t SpilledRanges() { return s_Spilled; }
} // namespace InstanceIDTable

using namespace InstanceIDTable;

InstanceIDToObjectMap::InstanceIDToObjectMap(int32_t emptyKey, int32_t deletedKey) : m_Others(emptyKey, deletedKey) {}

InstanceIDToObjectMap::InstanceIDToObjectMap(UseDirectIndex) : m_Others(kEmptyKey, kDeletedKey), m_UsesIndex(true)
{
}

InstanceIDToObjectMap::~InstanceIDToObjectMap()
{
    if (m_UsesIndex)
        Reset();
}

bool InstanceIDToObjectMap::insert(int32_t id, Object* object)
{
    return insert(id, object, -1);
}

bool InstanceIDToObjectMap::InsertOther(int32_t id, Object* object) { return m_Others.insert(id, object).second; }

size_t InstanceIDToObjectMap::erase(int32_t id)
{
    return m_UsesIndex ? EraseIndexed(id) : m_Others.erase(id);
}

bool InstanceIDToObjectMap::InsertIndexed(int32_t id, Object* object, int classID)
{
    // The common case, an id of a range whose page is in place, an address with room for the
    // class and a class asked already that fits its bits, is a slot store and two counts; the
    // rest is out of line, so this path saves no registers (a load enters one object after
    // another). Each test is a branch of its own: a load's objects pass them all.
    const uint32_t biased = static_cast<uint32_t>(id) + kBias;
    const uintptr_t address = reinterpret_cast<uintptr_t>(object);
    if (((biased & kOutsideMask) | (address >> kClassShift)) != 0 || static_cast<uint32_t>(classID) >= kNoClass)
        [[unlikely]]
        goto slow;
    {
        const uint32_t entry = biased >> kPageShift;
        Page* page = __atomic_load_n(&g_Directory[entry], __ATOMIC_RELAXED);
        if (page == nullptr) [[unlikely]]
            goto slow;
        uint64_t& slot = page->slots[(biased >> 1) & (kSlotsPerPage - 1)];
        if (slot != 0)
            return false; // a present id keeps its first object
        // A spilled range's slots stay 0, so it is told apart only here.
        if (page == &g_Spilled) [[unlikely]]
            goto slow;
        __atomic_store_n(&slot, address | uint64_t(classID) << kClassShift, __ATOMIC_RELEASE);
        ++s_Counts[entry];
        ++m_Indexed;
        return true;
    }
slow:
    return InsertIndexedSlow(id, object, classID);
}

// Everything of an insert into the index but its common case (InstanceIDToObjectMap::InsertIndexed);
// kept out of line so that case stays small.
// Its arguments are the common case's own, so that case reaches it by a jump alone.
[[gnu::noinline]] bool InstanceIDToObjectMap::InsertIndexedSlow(int32_t id, Object* object, int classID)
{
    const uint32_t biased = static_cast<uint32_t>(id) + kBias;
    if ((biased & kOutsideMask) != 0)
        return m_Others.insert(id, object).second;
    const uint32_t entry = biased >> kPageShift;
    const uint64_t address = reinterpret_cast<uintptr_t>(object);
    Page* page = __atomic_load_n(&g_Directory[entry], __ATOMIC_RELAXED);
    if ((address & ~kAddressMask) != 0 && page != &g_Spilled)
    {
        // The address leaves no room for the class: the hash map answers for the whole range
        // from now on, so the range's objects move there before the page goes.
        if (page != nullptr)
        {
            m_Others.ReserveFor(s_Counts[entry], 0);
            for (uint32_t slot = 0; slot < kSlotsPerPage; ++slot)
                if (const uint64_t value = page->slots[slot]; value != 0)
                {
                    m_Others.insert(IDOf(entry, slot), ObjectOfSlot(value));
                    --m_Indexed;
                }
            // The hash map answers before the slots clear, so a reader never finds the range empty.
            __atomic_store_n(&g_Directory[entry], &g_Spilled, __ATOMIC_RELEASE);
            for (uint64_t& slot : page->slots)
                __atomic_store_n(&slot, uint64_t(0), __ATOMIC_RELEASE);
            RetirePage(entry, page, &g_Spilled);
        }
        else
            __atomic_store_n(&g_Directory[entry], &g_Spilled, __ATOMIC_RELEASE);
        page = &g_Spilled;
        ++s_Spilled;
    }
    if (page == nullptr)
    {
        page = TakePage(m_Indexed + m_Others.size() + 1);
        if (page != nullptr)
            PublishPage(entry, page);
        else
        {
            page = &g_Spilled;
            ++s_Spilled;
            __atomic_store_n(&g_Directory[entry], page, __ATOMIC_RELEASE);
        }
    }
    if (page == &g_Spilled)
    {
        if (!m_Others.insert(id, object).second)
            return false;
        ++s_Counts[entry];
        return true;
    }
    uint64_t& slot = page->slots[(biased >> 1) & (kSlotsPerPage - 1)];
    if (slot != 0)
        return false; // a present id keeps its first object
    if (classID < 0)
        classID = object->ClassIDOfInstance();
    const uint64_t classBits = classID >= 0 && classID < static_cast<int>(kNoClass) ? classID : kNoClass;
    __atomic_store_n(&slot, address | classBits << kClassShift, __ATOMIC_RELEASE);
    ++s_Counts[entry];
    ++m_Indexed;
    return true;
}
void InstanceIDToObjectMap::RunInserter::Flush()
{
    if (m_Added != 0)
    {
        s_Counts[m_Base >> kPageShift] += static_cast<uint16_t>(m_Added);
        m_Map.m_Indexed += m_Added;
        m_Added = 0;
    }
    m_Page = nullptr;
    m_Base = 1;
}

// Everything of the inserter's insert but an id of the page it holds: the map's own insert, after
// which the inserter holds the id's page, if the index gave it one, for the ids that follow.
[[gnu::noinline]] bool InstanceIDToObjectMap::RunInserter::InsertElsewhere(int32_t id, Object* object, int classID)
{
    Flush();
    const bool inserted = m_Map.insert(id, object, classID);
    const uint32_t biased = static_cast<uint32_t>(id) + kBias;
    if (m_Map.m_UsesIndex && (biased & kOutsideMask) == 0)
    {
        const uint32_t entry = biased >> kPageShift;
        Page* page = __atomic_load_n(&g_Directory[entry], __ATOMIC_RELAXED);
        if (page != nullptr && page != &g_Spilled)
        {
            m_Page = page;
            m_Base = entry << kPageShift;
        }
    }
    return inserted;
}

bool InstanceIDToObjectMap::EraseIndexed(int32_t id)
{
    const uint32_t biased = static_cast<uint32_t>(id) + kBias;
    if ((biased & kOutsideMask) != 0)
        return m_Others.erase(id) != 0;
    const uint32_t entry = biased >> kPageShift;
    Page* page = __atomic_load_n(&g_Directory[entry], __ATOMIC_RELAXED);
    if (page == nullptr)
        return false;
    if (page == &g_Spilled)
    {
        if (m_Others.erase(id) == 0)
            return false;
        if (--s_Counts[entry] == 0)
        {
            __atomic_store_n(&g_Directory[entry], static_cast<Page*>(nullptr), __ATOMIC_RELEASE);
            --s_Spilled;
        }
        return true;
    }
    uint64_t& slot = page->slots[(biased >> 1) & (kSlotsPerPage - 1)];
    if (slot == 0)
        return false;
    __atomic_store_n(&slot, uint64_t(0), __ATOMIC_RELEASE);
    --m_Indexed;
    if (--s_Counts[entry] == 0)
        RetirePage(entry, page, nullptr); // every slot is zero again
    return true;
}

Object* InstanceIDToObjectMap::FindObject(int32_t id) const
{
    const Lookup lookup = m_UsesIndex ? InstanceIDTable::Find(id) : Lookup{nullptr, kNoClass, false};
    if (lookup.known)
        return lookup.object;
    auto found = m_Others.Find(id);
    return found == m_Others.end() ? nullptr : found->second;
}

InstanceIDToObjectMap::iterator InstanceIDToObjectMap::Find(int32_t id) const
{
    const Lookup lookup = m_UsesIndex ? InstanceIDTable::Find(id) : Lookup{nullptr, kNoClass, false};
    if (!lookup.known)
    {
        iterator it;
        it.m_Map = this;
        it.m_Other = m_Others.Find(id);
        it.TakeOther();
        return it;
    }
    if (lookup.object == nullptr)
        return end();
    const uint32_t biased = static_cast<uint32_t>(id) + kBias;
    iterator it;
    it.m_Map = this;
    it.m_Used = s_UsedAt[biased >> kPageShift];
    it.m_Slot = (biased >> 1) & (kSlotsPerPage - 1);
    it.m_Value = value_type{id, lookup.object};
    return it;
}

InstanceIDToObjectMap::iterator InstanceIDToObjectMap::begin() const
{
    iterator it;
    it.m_Map = this;
    it.m_Used = m_UsesIndex ? 0 : iterator::kInOthers;
    it.m_Slot = 0;
    if (m_UsesIndex)
        it.SettleInIndex();
    else
    {
        it.m_Other = m_Others.begin();
        it.TakeOther();
    }
    return it;
}

InstanceIDToObjectMap::iterator InstanceIDToObjectMap::end() const
{
    iterator it;
    it.m_Map = this;
    it.m_Other = m_Others.end();
    return it;
}

void InstanceIDToObjectMap::iterator::SettleInIndex()
{
    for (; m_Used < s_UsedCount; ++m_Used, m_Slot = 0)
    {
        const uint32_t entry = s_Used[m_Used];
        const Page* page = __atomic_load_n(&g_Directory[entry], __ATOMIC_ACQUIRE);
        for (; m_Slot < kSlotsPerPage; ++m_Slot)
            if (const uint64_t value = __atomic_load_n(&page->slots[m_Slot], __ATOMIC_ACQUIRE); value != 0)
            {
                m_Value = value_type{IDOf(entry, m_Slot), ObjectOfSlot(value)};
                return;
            }
    }
    m_Used = kInOthers;
    m_Slot = 0;
    m_Other = m_Map->m_Others.begin();
    TakeOther();
}

void InstanceIDToObjectMap::iterator::TakeOther()
{
    m_Used = kInOthers;
    m_Slot = 0;
    if (m_Other != m_Map->m_Others.end())
        m_Value = value_type{m_Other->first, m_Other->second};
    else
        m_Value = value_type{0, nullptr};
}

InstanceIDToObjectMap::iterator& InstanceIDToObjectMap::iterator::operator++()
{
    if (m_Used != kInOthers)
    {
        ++m_Slot;
        SettleInIndex();
        return *this;
    }
    ++m_Other;
    TakeOther();
    return *this;
}
