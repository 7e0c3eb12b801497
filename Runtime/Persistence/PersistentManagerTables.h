#pragma once
// The lookup tables beside the persistent manager's streams: the two-way mapping between
// instance ids and places in files (with the preallocated block of a scene load), the
// per-stream file-id tables, the table of objects being loaded, the path remap table and the
// set of streams opened under a name of their own.
//
// Owns: only its entries. Threads: none of its own; the persistent manager holds its mutexes
// around every use (see PersistentManager.h). Failures: lookups of absent keys answer "none"
// ({-1, 0}, 0, null or end), never insert behind the caller's back except where named.

#include "Runtime/Objects/BaseObject.h"
#include "Services/Containers/OpenHashMap.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TypeTree;

// An object's place among all files the persistent manager knows; file index -1 means none.
struct SerializedObjectIdentifier
{
    int32_t fileIndex = -1;
    int64_t localIdentifier = 0;

    bool operator<(const SerializedObjectIdentifier& other) const
    {
        if (fileIndex != other.fileIndex)
            return fileIndex < other.fileIndex;
        return localIdentifier < other.localIdentifier;
    }
    bool operator==(const SerializedObjectIdentifier& other) const
    {
        return fileIndex == other.fileIndex && localIdentifier == other.localIdentifier;
    }
};

// Positive even instance ids for objects of files. A new pair gets the highest id so far + 2.
// While a block is open, the objects of its file get base + 2 x local id without map entries,
// so a whole scene file needs no bookkeeping per object.
class InstanceIDRemapper
{
public:
    typedef std::map<SerializedObjectIdentifier, InstanceID> IdentifierMap;

    // {-1, 0} and false when the id belongs to no file.
    bool InstanceIDToIdentifier(InstanceID id, SerializedObjectIdentifier& out) const;
    // 0 for file index -1; creates the pair when it is new. An id of the open block (most
    // references read during a whole-file load) is worked out inline.
    InstanceID IdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
    {
        InstanceID id;
        if (BlockInstanceID(identifier.fileIndex, identifier.localIdentifier, id))
            return id;
        return IdentifierToInstanceIDOutsideBlock(identifier);
    }
    // The id of an object of the open block (its file index and a local id from 0 to the file's
    // highest), into out; false, leaving out alone, for any other pair.
    bool BlockInstanceID(int32_t fileIndex, int64_t localIdentifier, InstanceID& out) const
    {
        if (m_BlockFileIndex == -1 || !InBlock(SerializedObjectIdentifier{fileIndex, localIdentifier}))
            return false;
        out = static_cast<InstanceID>(m_BlockBase + 2 * localIdentifier);
        return true;
    }
    // The block's ids of fileIndex from local id 1 up, as a window; false when its block is not open.
    bool BlockWindow(int32_t fileIndex, LocalIdentifierWindow& out) const
    {
        if (m_BlockFileIndex == -1 || fileIndex != m_BlockFileIndex || m_BlockHighestLocal < 1)
            return false;
        out.count = static_cast<uint64_t>(m_BlockHighestLocal);
        out.base = m_BlockBase;
        return true;
    }
    // IdentifierToInstanceID of each local id of one file, into out[0..count).
    void IdentifiersToInstanceIDs(int32_t fileIndex, const int64_t* localIdentifiers, size_t count, InstanceID* out);
    // The id a pair already has, 0 when none (nothing is created).
    InstanceID FindInstanceID(const SerializedObjectIdentifier& identifier) const;
    void RemoveInstanceID(InstanceID id);

    // Opens the block of fileIndex for local ids 0 to highestLocalID; answers its base id, or 0
    // (nothing opened or changed) when the block's ids would not fit in an instance id.
    InstanceID OpenBlock(int32_t fileIndex, int64_t highestLocalID);
    void CloseBlock();
    bool IsBlockOpen() const { return m_BlockFileIndex != -1; }

    InstanceID GetHighestInstanceID() const { return m_HighestID; }
    void SetHighestInstanceIDAtLeast(InstanceID id);

    const IdentifierMap& Identifiers() const { return m_IdentifierToID; }
    size_t size() const { return m_IDToIdentifier.size(); }

private:
    InstanceID IdentifierToInstanceIDOutsideBlock(const SerializedObjectIdentifier& identifier);
    // Only local ids from 0 to the file's highest take block ids: a negative one would land on ids
    // handed out before the block, one past the highest on ids handed out after it.
    bool InBlock(const SerializedObjectIdentifier& identifier) const
    {
        return identifier.fileIndex == m_BlockFileIndex && identifier.localIdentifier >= 0 &&
               identifier.localIdentifier <= m_BlockHighestLocal;
    }

    IdentifierMap m_IdentifierToID;
    std::map<InstanceID, SerializedObjectIdentifier> m_IDToIdentifier;
    InstanceID m_HighestID = 0;
    InstanceID m_BlockBase = 0;
    InstanceID m_BlockEnd = 0;
    int64_t m_BlockHighestLocal = -1; // (m_BlockEnd - m_BlockBase) / 2, kept for the per-id test
    int32_t m_BlockFileIndex = -1;
};

// A small sorted array of (key, value) pairs searched by bisection: a stream's file ids to
// global file indices, or back.
class FileIDTable
{
public:
    typedef std::pair<int32_t, int32_t> Pair;

    const Pair* Find(int32_t key) const;
    // The value of key, a zero-valued pair inserted at its sorted place when absent.
    int32_t& FindOrInsert(int32_t key);
    void clear() { m_Pairs.clear(); }
    bool empty() const { return m_Pairs.empty(); }
    size_t size() const { return m_Pairs.size(); }
    const std::vector<Pair>& Pairs() const { return m_Pairs; }

private:
    std::vector<Pair> m_Pairs;
};

// Logical path -> file path to open instead, compared without regard to ASCII case.
class PathRemapTable
{
public:
    // Null when the path has no entry.
    const std::string* Find(const std::string& path) const;
    // An entry for the same path (any spelling) is kept unchanged; false then.
    bool Insert(const std::string& path, const std::string& replacement);
    bool Erase(const std::string& path);
    size_t size() const { return m_Entries.size(); }

private:
    std::vector<std::pair<std::string, std::string>>::const_iterator LowerBound(const std::string& path) const;
    std::vector<std::pair<std::string, std::string>> m_Entries;
};

// One object created or read outside the object map. Plain data: it lives in an open-addressed
// table that allocates nothing per entry.
struct LoadingObjectEntry
{
    Object* object = nullptr;
    const TypeTree* storedType = nullptr;
    uint8_t converted = 0;
    uint8_t readComplete = 0;
    uint8_t requested = 0; // 0: a shell made only because a reference to it was read
    // What the object's ClassIDOfInstance answered when its shell was made (-1: not asked), so
    // integration queues and maps it without touching the object again.
    int32_t reportedClassID = -1;
};

// Objects being loaded, keyed by instance id; -1 and -2 are never ids of file objects.
// Ids of a whole-file load (a block: base + 2 x local id) sit in a dense range of slots
// indexed by id, so the per-object finds of a load cost no hashing and no probing, and the
// range is walked in id order, the order objects are awakened in. Beside the slots, the range
// keeps each slot's object alone in an array a quarter of their size, and its class in one a
// quarter of that: references read during a load hit random ids, and those arrays stay in the
// cache where the slots and the objects would not. Every other
// id, and ids of an earlier range still waiting when a new one opens, live in an open-addressed
// map. Iteration: the dense range in ascending id order, then the map in its own order.
// An entry's object is changed only through ClearObject and its requested flag only through
// MarkRequested (the iterator's view must not be written to change them).
class LoadingObjectTable
{
    typedef OpenHashMap<InstanceID, LoadingObjectEntry> HashMap;

public:
    typedef HashMap::value_type value_type;
    static constexpr InstanceID kEmptyKey = -1;
    static constexpr InstanceID kErasedKey = -2;

    class iterator
    {
    public:
        iterator() = default;
        value_type& operator*() const { return m_Dense != nullptr ? *m_Dense : *m_Hash; }
        value_type* operator->() const { return m_Dense != nullptr ? m_Dense : m_Hash.operator->(); }
        iterator& operator++();
        bool operator==(const iterator& other) const
        {
            return m_Dense == other.m_Dense && (m_Dense != nullptr || m_Hash == other.m_Hash);
        }
        bool operator!=(const iterator& other) const { return !(*this == other); }

    private:
        friend class LoadingObjectTable;
        iterator(const LoadingObjectTable* table, value_type* dense, HashMap::iterator hash)
            : m_Table(table), m_Dense(dense), m_Hash(hash)
        {
        }
        // From a dense slot on to the next used one, or into the map past the range's end.
        void SkipUnusedDense();

        const LoadingObjectTable* m_Table = nullptr;
        value_type* m_Dense = nullptr; // null once in the map
        HashMap::iterator m_Hash;
    };

    LoadingObjectTable() : m_Hash(kEmptyKey, kErasedKey) {}
    ~LoadingObjectTable();
    LoadingObjectTable(const LoadingObjectTable&) = delete;
    LoadingObjectTable& operator=(const LoadingObjectTable&) = delete;

    iterator begin() const;
    iterator end() const { return iterator(this, nullptr, m_Hash.end()); }
    // Calls visit(id, entry) for every entry in iteration order, without an iterator's steps: the
    // dense range is one run over its slots. The table must not change during the walk.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        if (m_DenseUsed != 0)
        {
            // In locals: the visit could change the members, for all the compiler knows.
            value_type* slot = m_Dense;
            Object* const* object = m_DenseObjects;
            for (Object* const* const end = object + m_DenseCount; object != end; ++object, ++slot)
                if (HoldsEntry(*object))
                    visit(slot->first, slot->second);
        }
        if (!m_Hash.empty())
            for (auto it = m_Hash.begin(); it != m_Hash.end(); ++it)
                visit(it->first, it->second);
    }
    iterator Find(InstanceID id) const;
    // The entry of id, or null: for callers that only change an entry's fields, without an iterator.
    LoadingObjectEntry* FindEntry(InstanceID id) const
    {
        if (value_type* slot = DenseSlot(id))
            return HoldsEntry(m_DenseObjects[slot - m_Dense]) ? &slot->second : nullptr;
        return FindEntryInMap(id);
    }
    std::pair<iterator, bool> insert(InstanceID id, const LoadingObjectEntry& entry);
    // The entry of a shell just made (nothing read yet). Taking the two fields in registers spares
    // the copy of an entry the caller has just stored, which waits on those stores.
    // reportedClassID: the shell's ClassIDOfInstance, when the caller asked it (-1: not asked).
    std::pair<iterator, bool> insert(InstanceID id, Object* shell, bool requested, int32_t reportedClassID = -1);
    // The same without an iterator to hand back, inline for an id of the dense range (a
    // whole-file load makes one such shell per object); true when inserted.
    bool InsertShell(InstanceID id, Object* shell, bool requested, int32_t reportedClassID = -1)
    {
        if (value_type* slot = DenseSlot(id))
            return StoreInSlot(slot, id, shell, nullptr, 0, 0, requested ? 1 : 0, reportedClassID);
        return insert(id, shell, requested, reportedClassID).second;
    }
    void erase(iterator it);
    size_t erase(InstanceID id);
    void clear();

    size_t size() const { return m_DenseUsed + m_Hash.size(); }
    bool empty() const { return size() == 0; }
    // The map's buckets; the dense range is not counted.
    size_t bucket_count() const { return m_Hash.bucket_count(); }
    // Room in the map for delta more ids outside the dense range.
    bool ReserveFor(size_t delta, size_t minBuckets) { return m_Hash.ReserveFor(delta, minBuckets); }

    // Gives the ids base, base + 2, ... base + 2 x (count - 1) dense slots. Entries of the range
    // before move into the map, as do map entries inside the new range. False (nothing changed,
    // those ids stay in the map) when base is not positive, the range passes the largest id or
    // no memory was had.
    bool OpenDenseRange(InstanceID base, size_t count);
    size_t DenseRangeSize() const { return m_DenseCount; }
    // The object of id's dense slot without building an iterator; null outside the range, for
    // an unused slot and for an entry without object.
    Object* DenseObject(InstanceID id) const
    {
        const uint64_t offset = DenseOffset(id);
        if ((offset & 1) != 0 || (offset >> 1) >= m_DenseCount)
            return nullptr;
        Object* object = m_DenseObjects[offset >> 1];
        return reinterpret_cast<uintptr_t>(object) > reinterpret_cast<uintptr_t>(Taken()) ? object : nullptr;
    }
    // The same, and into classID the class the object's ClassIDOfInstance answered when its entry
    // was made (-1: not asked, or too large to keep), so the caller need not wait on the object.
    Object* DenseObject(InstanceID id, int& classID) const
    {
        const uint64_t offset = DenseOffset(id);
        if ((offset & 1) != 0 || (offset >> 1) >= m_DenseCount)
            return nullptr;
        Object* object = m_DenseObjects[offset >> 1];
        if (reinterpret_cast<uintptr_t>(object) <= reinterpret_cast<uintptr_t>(Taken()))
            return nullptr;
        classID = m_DenseClasses[offset >> 1];
        return object;
    }
    // True for an id of the range whose slot has had no entry since the range was opened.
    bool DenseSlotNeverUsed(InstanceID id) const { return NeverUsedDenseSlot(id) != nullptr; }
    // That slot itself, or null: a whole-file load finds it once and makes the shell's entry in it.
    value_type* NeverUsedDenseSlot(InstanceID id) const
    {
        const uint64_t offset = DenseOffset(id);
        if ((offset & 1) != 0 || (offset >> 1) >= m_DenseCount || m_DenseObjects[offset >> 1] != nullptr)
            return nullptr;
        return m_Dense + (offset >> 1);
    }
    // InsertShell into a slot from NeverUsedDenseSlot, found while no entry was made since.
    void InsertShellInSlot(value_type* slot, InstanceID id, Object* shell, bool requested, int32_t reportedClassID)
    {
        StoreInSlot(slot, id, shell, nullptr, 0, 0, requested ? 1 : 0, reportedClassID);
    }
    // Takes the object out of an entry, which stays (with no object) until erased.
    void ClearObject(iterator it);
    // Sets the entry's requested flag (the only way to set it after the insert).
    void MarkRequested(iterator it) { MarkRequested(it->second); }
    void MarkRequested(LoadingObjectEntry& entry)
    {
        if (entry.requested)
            return;
        entry.requested = 1;
        --m_Unrequested;
    }
    // Entries made only as shells of references and not asked for since.
    size_t UnrequestedCount() const { return m_Unrequested; }

private:
    LoadingObjectEntry* FindEntryInMap(InstanceID id) const;
    // Fills an unused dense slot; false, changing nothing, when id has the slot already.
    bool StoreInSlot(value_type* slot, InstanceID id, Object* object, const TypeTree* storedType, uint8_t converted,
                     uint8_t readComplete, uint8_t requested, int32_t reportedClassID)
    {
        Object*& slotObject = m_DenseObjects[slot - m_Dense];
        if (HoldsEntry(slotObject))
            return false;
        slot->first = id;
        slot->second.object = object;
        slot->second.storedType = storedType;
        slot->second.converted = converted;
        slot->second.readComplete = readComplete;
        slot->second.requested = requested;
        slot->second.reportedClassID = reportedClassID;
        slotObject = object != nullptr ? object : Taken();
        m_DenseClasses[slot - m_Dense] = DenseClass(reportedClassID);
        ++m_DenseUsed;
        m_Unrequested += requested ? 0 : 1;
        return true;
    }
    // The slot of id, or null when id is outside the dense range.
    value_type* DenseSlot(InstanceID id) const
    {
        const uint64_t offset = DenseOffset(id);
        if ((offset & 1) != 0 || (offset >> 1) >= m_DenseCount)
            return nullptr;
        return m_Dense + (offset >> 1);
    }
    // The object array says what each slot holds: null, no entry since the range was opened (the
    // slot's key is then whatever the memory held: it is never read); Gone(), no entry now but
    // one before (the key is empty); Taken(), an entry without object; else the entry's object.
    // Opening a range then only clears the object array, not the four times larger slots.
    static Object* Gone() { return reinterpret_cast<Object*>(uintptr_t(1)); }
    static Object* Taken() { return reinterpret_cast<Object*>(uintptr_t(2)); }
    static bool HoldsEntry(const Object* object)
    {
        return reinterpret_cast<uintptr_t>(object) >= reinterpret_cast<uintptr_t>(Taken());
    }
    static int16_t DenseClass(int32_t reportedClassID)
    {
        return reportedClassID >= 0 && reportedClassID <= INT16_MAX ? static_cast<int16_t>(reportedClassID) : -1;
    }
    uint64_t DenseOffset(InstanceID id) const
    {
        return static_cast<uint64_t>(static_cast<int64_t>(id) - m_DenseBase);
    }
    std::pair<iterator, bool> Insert(InstanceID id, Object* object, const TypeTree* storedType, uint8_t converted,
                                     uint8_t readComplete, uint8_t requested, int32_t reportedClassID);
    void FreeDense();
    static void FreeArrays(value_type* slots, Object** objects, int16_t* classes);
    void FreeDenseArrays();

    HashMap m_Hash;
    value_type* m_Dense = nullptr;
    Object** m_DenseObjects = nullptr; // each dense slot's object or what the slot holds (see Gone())
    int16_t* m_DenseClasses = nullptr; // each entry's reportedClassID, -1 when unknown; read only beside an object
    size_t m_DenseCount = 0;
    size_t m_DenseCapacity = 0;
    size_t m_DenseUsed = 0;
    int64_t m_DenseBase = 0;
    size_t m_Unrequested = 0;
};

// Names of streams opened from outside files, in byte order.
typedef std::set<std::string> NamedStreamSet;
