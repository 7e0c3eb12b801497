/*
 * Turns pairs of file index and local id into instance ids and back, and finds file-id, path and
 * loading-object entries by key. The remapper works out ids of the open block by arithmetic and
 * takes the rest from two maps; one counter, m_HighestID, feeds both, which keeps their ids apart.
 * The file-id and path tables are vectors that must stay sorted for their binary searches. The
 * loading table uses an id's dense slot when the range covers it and the hash map otherwise, and
 * OpenDenseRange moves entries between the two so that an id lives in one place.
 */
#include "Runtime/Persistence/PersistentManagerTables.h"

#include "Services/Utility/StringUtility.h"

#include <algorithm>
#include <cstring>
#include <limits>

// --- InstanceIDRemapper ------------------------------------------------------------------------

bool InstanceIDRemapper::InstanceIDToIdentifier(InstanceID id, SerializedObjectIdentifier& out) const
{
    // The block is tested first because its ids have no map entries. With base 102 and highest
    // local id 3 the block spans 102 to 108, and id 108 gives local id (108 - 102) / 2 = 3.
    if (m_BlockFileIndex != -1 && id >= m_BlockBase && id <= m_BlockEnd)
    {
        out.fileIndex = m_BlockFileIndex;
        out.localIdentifier = (static_cast<int64_t>(id) - m_BlockBase) / 2;
        return true;
    }
    auto found = m_IDToIdentifier.find(id);
    if (found == m_IDToIdentifier.end())
    {
        out = SerializedObjectIdentifier{-1, 0};
        return false;
    }
    out = found->second;
    return true;
}

InstanceID InstanceIDRemapper::FindInstanceID(const SerializedObjectIdentifier& identifier) const
{
    if (identifier.fileIndex == -1)
        return 0;
    if (InBlock(identifier))
        return static_cast<InstanceID>(m_BlockBase + 2 * identifier.localIdentifier);
    auto found = m_IdentifierToID.find(identifier);
    return found == m_IdentifierToID.end() ? 0 : found->second;
}

InstanceID InstanceIDRemapper::IdentifierToInstanceIDOutsideBlock(const SerializedObjectIdentifier& identifier)
{
    // The open block's ids were answered inline.
    if (identifier.fileIndex == -1)
        return 0;
    // One emplace both searches and takes the place: a known pair keeps its id, and a new one
    // holds 0 only until the counter has moved on, say from 108 to 110. The id must then go into
    // the other map too, or the reverse lookup and RemoveInstanceID would miss it.
    auto inserted = m_IdentifierToID.emplace(identifier, 0);
    if (!inserted.second)
        return inserted.first->second;
    m_HighestID += 2;
    inserted.first->second = m_HighestID;
    m_IDToIdentifier.emplace(m_HighestID, identifier);
    return m_HighestID;
}

void InstanceIDRemapper::IdentifiersToInstanceIDs(int32_t fileIndex, const int64_t* localIdentifiers, size_t count,
                                                  InstanceID* out)
{
    size_t i = 0;
    if (fileIndex != -1 && fileIndex == m_BlockFileIndex)
    {
        // A whole-file load lists ids of its own block, one after another: each is worked out
        // in place until one falls outside.
        // Kept in locals: a store through out could otherwise change them, for all the compiler knows.
        const uint64_t highest = static_cast<uint64_t>(m_BlockHighestLocal);
        const int64_t base = m_BlockBase;
        // The unsigned comparison checks both ends at once: local id -1 turns into the largest
        // 64-bit value and ends the run just as one past highest does.
        for (; i < count && static_cast<uint64_t>(localIdentifiers[i]) <= highest; ++i)
            out[i] = static_cast<InstanceID>(base + 2 * localIdentifiers[i]);
    }
    // Takes over at the first id the run above refused. Later ids that do lie in the block still
    // get their block value, since IdentifierToInstanceID tests for it again.
    for (; i < count; ++i)
        out[i] = IdentifierToInstanceID(SerializedObjectIdentifier{fileIndex, localIdentifiers[i]});
}

void InstanceIDRemapper::RemoveInstanceID(InstanceID id)
{
    auto found = m_IDToIdentifier.find(id);
    if (found == m_IDToIdentifier.end())
        return;
    // This erase comes first because its key is read from the node that found points to.
    m_IdentifierToID.erase(found->second);
    m_IDToIdentifier.erase(found);
}

InstanceID InstanceIDRemapper::OpenBlock(int32_t fileIndex, int64_t highestLocalID)
{
    // A negative highest id still opens a block of one id, for local id 0.
    highestLocalID = std::max<int64_t>(highestLocalID, 0);
    const int64_t base = static_cast<int64_t>(m_HighestID) + 2;
    // The room left is halved rather than the local id doubled, so a huge highestLocalID cannot
    // overflow the test.
    if (highestLocalID > (std::numeric_limits<InstanceID>::max() - base) / 2)
        return 0;
    // A block that is still open is simply replaced, and its ids stop resolving.
    m_BlockBase = static_cast<InstanceID>(base);
    m_BlockEnd = static_cast<InstanceID>(base + 2 * highestLocalID);
    m_BlockHighestLocal = highestLocalID;
    m_BlockFileIndex = fileIndex;
    // Moves the counter past the whole block, whether its ids get used or not: from highest id 100
    // and highestLocalID 3, the block is 102 to 108 and the next new pair gets 110.
    m_HighestID = m_BlockEnd;
    return m_BlockBase;
}

void InstanceIDRemapper::CloseBlock()
{
    // m_HighestID keeps its value, so the block's ids are not handed out again. Pairs of the file
    // now go through the maps like those of other files.
    m_BlockBase = 0;
    m_BlockEnd = 0;
    m_BlockHighestLocal = -1;
    m_BlockFileIndex = -1;
}

void InstanceIDRemapper::SetHighestInstanceIDAtLeast(InstanceID id)
{
    // Lowering the counter could hand out an id already in use, so a smaller id changes nothing.
    m_HighestID = std::max(m_HighestID, id);
}

// --- FileIDTable -------------------------------------------------------------------------------

namespace
{
bool KeyLess(const FileIDTable::Pair& pair, int32_t key) { return pair.first < key; }
} // namespace

const FileIDTable::Pair* FileIDTable::Find(int32_t key) const
{
    auto at = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key, KeyLess);
    // The search stops at the first key not less than the one wanted, which may be a larger key,
    // hence the equality test. The pointer leads into the vector and lasts only until the table
    // changes.
    return at != m_Pairs.end() && at->first == key ? &*at : nullptr;
}

int32_t& FileIDTable::FindOrInsert(int32_t key)
{
    auto at = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key, KeyLess);
    // Inserting at the place found keeps the order. The insert may move the storage, so at is
    // replaced by the iterator it returns.
    if (at == m_Pairs.end() || at->first != key)
        at = m_Pairs.insert(at, Pair(key, 0));
    return at->second;
}

// --- PathRemapTable ----------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>>::const_iterator PathRemapTable::LowerBound(
    const std::string& path) const
{
    // Order and equality must both come from CompareIgnoreCase; a case-sensitive comparison in
    // either would make the search miss entries.
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), path,
                            [](const std::pair<std::string, std::string>& entry, const std::string& key)
                            { return CompareIgnoreCase(entry.first, key) < 0; });
}

const std::string* PathRemapTable::Find(const std::string& path) const
{
    auto at = LowerBound(path);
    if (at == m_Entries.end() || CompareIgnoreCase(at->first, path) != 0)
        return nullptr;
    return &at->second;
}

bool PathRemapTable::Insert(const std::string& path, const std::string& replacement)
{
    auto at = LowerBound(path);
    if (at != m_Entries.end() && CompareIgnoreCase(at->first, path) == 0)
        return false;
    m_Entries.insert(at, {path, replacement});
    return true;
}

bool PathRemapTable::Erase(const std::string& path)
{
    auto at = LowerBound(path);
    if (at == m_Entries.end() || CompareIgnoreCase(at->first, path) != 0)
        return false;
    m_Entries.erase(at);
    return true;
}

// --- LoadingObjectTable ------------------------------------------------------------------------

LoadingObjectTable::~LoadingObjectTable() { FreeDense(); }

void LoadingObjectTable::FreeArrays(value_type* slots, Object** objects, int16_t* classes)
{
    // Each array is tested by itself because a failed OpenDenseRange may pass only some of the
    // three.
    if (slots != nullptr)
        LabelFree(slots, kMemSTL);
    if (objects != nullptr)
        LabelFree(objects, kMemSTL);
    if (classes != nullptr)
        LabelFree(classes, kMemSTL);
}

void LoadingObjectTable::FreeDenseArrays()
{
    // The counts are left to the caller: FreeDense zeroes them, while OpenDenseRange sets them for
    // the new arrays.
    FreeArrays(m_Dense, m_DenseObjects, m_DenseClasses);
    m_Dense = nullptr;
    m_DenseObjects = nullptr;
    m_DenseClasses = nullptr;
}

void LoadingObjectTable::FreeDense()
{
    FreeDenseArrays();
    m_DenseCapacity = 0;
    m_DenseCount = 0;
    m_DenseUsed = 0;
}

void LoadingObjectTable::iterator::SkipUnusedDense()
{
    value_type* const end = m_Table->m_Dense + m_Table->m_DenseCount;
    // A slot and its entry in the object array share one index, so the scan reads only the small
    // array.
    while (m_Dense != end && !HoldsEntry(m_Table->m_DenseObjects[m_Dense - m_Table->m_Dense]))
        ++m_Dense;
    if (m_Dense == end)
    {
        m_Dense = nullptr;
        m_Hash = m_Table->m_Hash.begin();
    }
}

LoadingObjectTable::iterator& LoadingObjectTable::iterator::operator++()
{
    if (m_Dense != nullptr)
    {
        ++m_Dense;
        SkipUnusedDense();
    }
    else
        ++m_Hash;
    return *this;
}

LoadingObjectTable::iterator LoadingObjectTable::begin() const
{
    if (m_DenseUsed == 0)
        return iterator(this, nullptr, m_Hash.begin());
    // The map position is a placeholder: comparisons ignore it while a dense slot is set, and
    // SkipUnusedDense replaces it when the range runs out.
    iterator it(this, m_Dense, m_Hash.end());
    it.SkipUnusedDense();
    return it;
}

LoadingObjectEntry* LoadingObjectTable::FindEntryInMap(InstanceID id) const
{
    auto found = m_Hash.Find(id);
    return found != m_Hash.end() ? &found->second : nullptr;
}

LoadingObjectTable::iterator LoadingObjectTable::Find(InstanceID id) const
{
    // An unused slot answers end() without a look in the map, as ids of the range are not kept
    // there. With base 102, id 108 has offset 6 and slot 3; id 100 wraps to a huge offset and
    // falls outside.
    if (value_type* slot = DenseSlot(id))
        return HoldsEntry(m_DenseObjects[slot - m_Dense]) ? iterator(this, slot, m_Hash.end()) : end();
    return iterator(this, nullptr, m_Hash.Find(id));
}

std::pair<LoadingObjectTable::iterator, bool> LoadingObjectTable::insert(InstanceID id, const LoadingObjectEntry& entry)
{
    return Insert(id, entry.object, entry.storedType, entry.converted, entry.readComplete, entry.requested,
                  entry.reportedClassID);
}

std::pair<LoadingObjectTable::iterator, bool> LoadingObjectTable::insert(InstanceID id, Object* shell, bool requested,
                                                                         int32_t reportedClassID)
{
    return Insert(id, shell, nullptr, 0, 0, requested ? 1 : 0, reportedClassID);
}

inline std::pair<LoadingObjectTable::iterator, bool> LoadingObjectTable::Insert(InstanceID id, Object* object,
                                                                                const TypeTree* storedType,
                                                                                uint8_t converted,
                                                                                uint8_t readComplete,
                                                                                uint8_t requested,
                                                                                int32_t reportedClassID)
{
    if (value_type* slot = DenseSlot(id))
    {
        const bool inserted =
            StoreInSlot(slot, id, object, storedType, converted, readComplete, requested, reportedClassID);
        return {iterator(this, slot, m_Hash.end()), inserted};
    }
    LoadingObjectEntry entry;
    entry.object = object;
    entry.storedType = storedType;
    entry.converted = converted;
    entry.readComplete = readComplete;
    entry.requested = requested;
    entry.reportedClassID = reportedClassID;
    auto inserted = m_Hash.insert(id, entry);
    // A duplicate id leaves the old entry as it was, so it must not be counted again.
    if (inserted.second && !requested)
        ++m_Unrequested;
    return {iterator(this, nullptr, inserted.first), inserted.second};
}

void LoadingObjectTable::erase(iterator it)
{
    // Has to come before the slot is reset below, which sets requested back to 0.
    if (!it->second.requested)
        --m_Unrequested;
    if (it.m_Dense == nullptr)
    {
        m_Hash.erase(it.m_Hash);
        return;
    }
    it.m_Dense->first = kEmptyKey;
    it.m_Dense->second = LoadingObjectEntry();
    // Gone() rather than null, so that NeverUsedDenseSlot does not offer this slot as untouched.
    m_DenseObjects[it.m_Dense - m_Dense] = Gone();
    --m_DenseUsed;
}

void LoadingObjectTable::ClearObject(iterator it)
{
    it->second.object = nullptr;
    // The object array holds a second copy of the pointer. Taken() keeps the entry findable; null
    // would make the slot look unused.
    if (it.m_Dense != nullptr)
        m_DenseObjects[it.m_Dense - m_Dense] = Taken();
}

size_t LoadingObjectTable::erase(InstanceID id)
{
    iterator it = Find(id);
    if (it == end())
        return 0;
    erase(it);
    return 1;
}

void LoadingObjectTable::clear()
{
    // The range and its memory stay for the next load; only used slots need emptying, and a
    // full table is emptied in one sweep. A range a load nearly filled (a whole-file load leaves
    // only ids its file skips unused) is swept without tests; its few never-used slots then count
    // as used, whose ids only take the longer way through the map and the object map.
    if (m_DenseUsed != 0 && m_DenseUsed >= m_DenseCount - m_DenseCount / 8)
        for (size_t i = 0; i < m_DenseCount; ++i)
        {
            // With 80 slots this sweep starts at 80 - 80 / 8 = 70 used ones.
            m_Dense[i].first = kEmptyKey;
            m_DenseObjects[i] = Gone();
        }
    else if (m_DenseUsed != 0)
        for (size_t i = 0; i < m_DenseCount; ++i)
            if (HoldsEntry(m_DenseObjects[i]))
            {
                m_Dense[i].first = kEmptyKey;
                m_DenseObjects[i] = Gone();
            }
    m_DenseUsed = 0;
    m_Unrequested = 0;
    m_Hash.clear();
}

bool LoadingObjectTable::OpenDenseRange(InstanceID base, size_t count)
{
    // The right side is the number of ids that fit in steps of 2: if the largest id were 107, base
    // 100 would leave 7 / 2 + 1 = 4, namely 100 to 106.
    if (base <= 0 || count > static_cast<size_t>((std::numeric_limits<InstanceID>::max() - base) / 2) + 1)
        return false;
    value_type* slots = m_Dense;
    Object** objects = m_DenseObjects;
    int16_t* classes = m_DenseClasses;
    size_t capacity = m_DenseCapacity;
    // A much smaller range gives back what a large file took.
    if (count > capacity || capacity > 4 * count + 1024)
    {
        // For a count of 1000, existing arrays are kept from capacity 1000 up to 5024. The new
        // ones stay in locals until nothing can fail any more.
        capacity = count;
        slots = nullptr;
        objects = nullptr;
        classes = nullptr;
        if (count != 0)
        {
            slots = static_cast<value_type*>(LabelAlloc(count * sizeof(value_type), kMemSTL, 0, 16, __FILE__, __LINE__));
            objects = static_cast<Object**>(LabelAlloc(count * sizeof(Object*), kMemSTL, 0, 16, __FILE__, __LINE__));
            classes = static_cast<int16_t*>(LabelAlloc(count * sizeof(int16_t), kMemSTL, 0, 16, __FILE__, __LINE__));
            if (slots == nullptr || objects == nullptr || classes == nullptr)
            {
                FreeArrays(slots, objects, classes);
                return false;
            }
        }
    }
    // Entries of the old range keep waiting in the map.
    if (m_DenseUsed != 0 && !m_Hash.ReserveFor(m_DenseUsed, 0))
    {
        // When the old arrays are being reused, the locals point at live entries and must not be
        // freed.
        if (slots != m_Dense)
            FreeArrays(slots, objects, classes);
        return false;
    }
    // Counting down ends the walk at the last entry and leaves m_DenseUsed at 0 for the new range.
    // m_Unrequested stays, since moved entries are still entries.
    for (size_t i = 0; i < m_DenseCount && m_DenseUsed != 0; ++i)
        if (HoldsEntry(m_DenseObjects[i]))
        {
            m_Hash.FindOrInsertPosition(m_Dense[i]);
            --m_DenseUsed;
        }
    // The old arrays can go only now, as the loop above read from them.
    if (slots != m_Dense)
    {
        FreeDenseArrays();
        m_Dense = slots;
        m_DenseObjects = objects;
        m_DenseClasses = classes;
        m_DenseCapacity = capacity;
    }
    // Base and count change after the old range is emptied and before DenseSlot is asked about the
    // new one.
    m_DenseBase = base;
    m_DenseCount = count;
    // A never-used slot is never read (every reader asks the object array first, and an insert
    // writes every field): only the object array is cleared.
    if (count != 0)
        std::memset(m_DenseObjects, 0, count * sizeof(Object*));
    // Ids of the new range already waiting in the map move into their slots.
    if (!m_Hash.empty())
        for (auto it = m_Hash.begin(); it != m_Hash.end(); ++it)
            if (value_type* slot = DenseSlot(it->first))
            {
                *slot = *it;
                m_DenseObjects[slot - m_Dense] = it->second.object != nullptr ? it->second.object : Taken();
                m_DenseClasses[slot - m_Dense] = DenseClass(it->second.reportedClassID);
                ++m_DenseUsed;
                // Erased last, because the lines above read through it. Left in the map, the entry
                // would be counted and visited twice.
                m_Hash.erase(it);
            }
    return true;
}
