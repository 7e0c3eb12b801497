#pragma once
// InstanceIDTable: the object map's direct index, so that looking up a live id costs a load or
// two instead of a hash probe, and entering or removing one costs a store. Ids are handed out in
// order (loaded ids count up by 2 from the persistent manager's highest id, runtime ids count
// down by 2), so live ids crowd together and a page of slots indexed by the id itself fills
// densely.
//
// InstanceIDToObjectMap: the object map itself (InstanceID -> Object*). In the process's object
// map (made with kUseDirectIndex) every id the index can hold lives only in the index; the hash
// map beside it holds the rest (odd ids, ids outside the index's range, ranges that got no
// page). Together they are the full record: size, iteration (index pages first, then the hash
// map, in no fixed order) and lookup by id. A map made with its keys alone is a plain hash map.
//
// Layout: the even ids in [-2^25, 2^25) are biased to [0, 2^26); bits 10-25 of the biased id
// pick a directory entry, bits 1-9 the slot in its 4 KiB page (512 ids). A slot holds the
// object's address in its low 48 bits and the class id the object reported when it entered the
// map in the high 16 (0xFFFF for one outside the class table), so a typed reference checks its
// class without touching the object. The directory is a fixed array, so a reader never follows
// a pointer that can move.
// Owns: the pages (label BaseObject) and their live counts. A page whose last object leaves
// goes onto a free list and is reused; pages are freed only by Reset.
// Threads: written only through the map (BaseObject.cpp) under the object-map lock; Find reads
// without any lock. Directory entries and slots are atomic words published with release, so a
// reader on another thread sees the whole object it finds; reusing, not freeing, an emptied
// page means a late reader never touches freed memory. A live object's answer is exact from any
// thread; an id whose object is gone may, off the main thread and without the lock, meet its
// page already reused by another range, so such readers take the lock (as the map's other
// threads do): objects are erased only on the main thread. Iterating and the hash map's lookup
// need the lock off the main thread, as before.
// Failures: odd ids, ids outside the range and ranges that got no page are answered by the
// hash map. A range gets no page when memory is short, when an address does not fit 48 bits,
// or when the pages held would pass the budget of 64 pages plus one per 16 live objects, which
// bounds what scattered ids can take; such a range stays with the hash map (its entry is the
// spilled marker) until its last object leaves. A range whose page already holds objects when
// an address that does not fit arrives moves them into the hash map first.

#include "Services/Containers/OpenHashMap.h"

#include <cstddef>
#include <cstdint>

class Object;

namespace InstanceIDTable
{
inline constexpr uint32_t kBias = 1u << 25;
// A biased id with any of these bits set is odd or outside the range.
inline constexpr uint32_t kOutsideMask = ~((1u << 26) - 1u) | 1u;
inline constexpr int kPageShift = 10;
inline constexpr uint32_t kSlotsPerPage = 512;
inline constexpr uint32_t kPageCount = 1u << (26 - kPageShift);
inline constexpr int kClassShift = 48;
inline constexpr uint64_t kAddressMask = (uint64_t(1) << kClassShift) - 1u;
inline constexpr uint32_t kNoClass = 0xFFFFu;

struct Page
{
    uint64_t slots[kSlotsPerPage]; // address | class id << 48; 0 when empty
};
static_assert(sizeof(Page) == 4096, "a page is 4 KiB");

extern Page* g_Directory[kPageCount];
// The entry of a range the hash map answers for; all its slots stay 0.
extern Page g_Spilled;

// What the table knows about an id: found (object and the class id it entered with), certainly
// absent (null, known), or nothing (known false: ask the hash map).
struct Lookup
{
    Object* object;
    uint32_t classID;
    bool known;
};

inline Object* ObjectOfSlot(uint64_t slot) { return reinterpret_cast<Object*>(static_cast<uintptr_t>(slot & kAddressMask)); }
inline uint32_t ClassOfSlot(uint64_t slot) { return static_cast<uint32_t>(slot >> kClassShift); }

// The id's slot (ObjectOfSlot, ClassOfSlot), or 0 when the index holds no object for it: absent,
// or answered by the hash map. Callers whose common case is a live object test only this.
inline uint64_t FindSlot(int32_t id)
{
    const uint32_t biased = static_cast<uint32_t>(id) + kBias;
    if ((biased & kOutsideMask) != 0)
        return 0;
    const Page* page = __atomic_load_n(&g_Directory[biased >> kPageShift], __ATOMIC_ACQUIRE);
    if (page == nullptr)
        return 0;
    return __atomic_load_n(&page->slots[(biased >> 1) & (kSlotsPerPage - 1)], __ATOMIC_ACQUIRE);
}

// For an id whose slot is 0: whether it is certainly absent (its range is the index's), rather
// than the hash map's to answer.
inline bool AbsentIfNoSlot(int32_t id)
{
    const uint32_t biased = static_cast<uint32_t>(id) + kBias;
    return (biased & kOutsideMask) == 0 &&
           __atomic_load_n(&g_Directory[biased >> kPageShift], __ATOMIC_ACQUIRE) != &g_Spilled;
}

inline Lookup Find(int32_t id)
{
    const uint64_t slot = FindSlot(id);
    if (slot != 0) [[likely]]
        return {ObjectOfSlot(slot), ClassOfSlot(slot), true};
    return {nullptr, kNoClass, AbsentIfNoSlot(id)};
}

// Frees every page and empties the directory (the map is being destroyed).
void Reset();
// Pages allocated (in use and on the free list), pages in use, and ranges answered by the hash map.
size_t PagesHeld();
size_t PagesInUse();
size_t SpilledRanges();
} // namespace InstanceIDTable

class InstanceIDToObjectMap
{
public:
    typedef OpenHashMap<int32_t, Object*> OtherIDs;
    struct value_type
    {
        int32_t first;
        Object* second;
    };

    // Walks the index's pages in use, then the hash map. Valid while the map is not changed.
    class iterator
    {
    public:
        const value_type& operator*() const { return m_Value; }
        const value_type* operator->() const { return &m_Value; }
        iterator& operator++();
        bool operator==(const iterator& other) const
        {
            return m_Used == other.m_Used && m_Slot == other.m_Slot && m_Other == other.m_Other;
        }
        bool operator!=(const iterator& other) const { return !(*this == other); }

    private:
        friend class InstanceIDToObjectMap;
        static constexpr uint32_t kInOthers = ~0u;
        // The first filled slot at or after (m_Used, m_Slot), else the hash map's first element.
        void SettleInIndex();
        void TakeOther();

        const InstanceIDToObjectMap* m_Map = nullptr;
        uint32_t m_Used = kInOthers; // position in the list of pages in use
        uint32_t m_Slot = 0;
        OtherIDs::iterator m_Other;
        value_type m_Value{0, nullptr};
    };

    // A plain hash map with the owner's empty and deleted keys.
    InstanceIDToObjectMap(int32_t emptyKey, int32_t deletedKey);
    // The process's one object map, which keeps the direct index; it empties the index when it goes.
    enum UseDirectIndex
    {
        kUseDirectIndex
    };
    explicit InstanceIDToObjectMap(UseDirectIndex);
    ~InstanceIDToObjectMap();
    InstanceIDToObjectMap(const InstanceIDToObjectMap&) = delete;
    InstanceIDToObjectMap& operator=(const InstanceIDToObjectMap&) = delete;

    iterator begin() const;
    iterator end() const;
    iterator Find(int32_t id) const;
    // The object for the id, or null; what Find answers, without an iterator.
    Object* FindObject(int32_t id) const;
    size_t size() const { return m_Indexed + m_Others.size(); }
    bool empty() const { return size() == 0; }
    // The hash map's buckets, and room for delta more of its entries (ids the index holds need none).
    size_t bucket_count() const { return m_Others.bucket_count(); }
    bool ReserveFor(size_t delta, size_t minBuckets) { return m_Others.ReserveFor(delta, minBuckets); }

    // Writers, under the object-map lock. insert keeps an id's first object: false when the id
    // is present already; the index records the class the object reports now. erase: 0 when absent.
    bool insert(int32_t id, Object* object);
    // The same, with the class the object reports already asked (classID < 0: not asked yet).
    bool insert(int32_t id, Object* object, int classID)
    {
        return m_UsesIndex ? InsertIndexed(id, object, classID) : InsertOther(id, object);
    }
    size_t erase(int32_t id);

    // Enters many objects in a row under the object-map lock, as a load does (in id order, so
    // one page takes hundreds of them in turn): the page in use is found once, and its count is
    // added when the inserter moves to another page, is flushed or ends. While one holds a page,
    // the map is written only through it and its size is not read: Flush first.
    class RunInserter
    {
    public:
        explicit RunInserter(InstanceIDToObjectMap& map) : m_Map(map) {}
        ~RunInserter() { Flush(); }
        RunInserter(const RunInserter&) = delete;
        RunInserter& operator=(const RunInserter&) = delete;

        // The map's insert(id, object, classID), with the same answer and the same result.
        bool insert(int32_t id, Object* object, int classID)
        {
            // One test for an id of another page, an odd id or one outside the range (its biased
            // form differs from the page's base outside the slot bits; the base is odd while no
            // page is held), an address with no room for the class, and a class that does not fit.
            const uint32_t biased = static_cast<uint32_t>(id) + InstanceIDTable::kBias;
            const uintptr_t address = reinterpret_cast<uintptr_t>(object);
            if ((((biased ^ m_Base) & kOtherPageBits) | (address >> InstanceIDTable::kClassShift)) != 0 ||
                static_cast<uint32_t>(classID) >= InstanceIDTable::kNoClass) [[unlikely]]
                return InsertElsewhere(id, object, classID);
            uint64_t& slot = m_Page->slots[(biased >> 1) & (InstanceIDTable::kSlotsPerPage - 1)];
            if (slot != 0)
                return false; // a present id keeps its first object
            __atomic_store_n(&slot, address | uint64_t(classID) << InstanceIDTable::kClassShift, __ATOMIC_RELEASE);
            ++m_Added;
            return true;
        }
        // Adds what this inserter entered to the map's counts and lets go of its page.
        void Flush();

    private:
        static constexpr uint32_t kOtherPageBits = ~(((1u << InstanceIDTable::kPageShift) - 1u) & ~1u);
        bool InsertElsewhere(int32_t id, Object* object, int classID);

        InstanceIDToObjectMap& m_Map;
        InstanceIDTable::Page* m_Page = nullptr;
        uint32_t m_Base = 1; // the biased id of m_Page's first slot; 1 (odd) while none is held
        uint32_t m_Added = 0; // entered into m_Page and not counted yet
    };

private:
    bool InsertIndexed(int32_t id, Object* object, int classID);
    bool InsertIndexedSlow(int32_t id, Object* object, int classID);
    bool InsertOther(int32_t id, Object* object);
    bool EraseIndexed(int32_t id);

    OtherIDs m_Others;
    size_t m_Indexed = 0;
    bool m_UsesIndex = false;
};
