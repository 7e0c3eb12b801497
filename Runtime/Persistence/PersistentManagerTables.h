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
#include "Runtime/Services/Containers/OpenHashMap.h"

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
    // 0 for file index -1; creates the pair when it is new.
    InstanceID IdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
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
    bool InBlock(const SerializedObjectIdentifier& identifier) const;

    IdentifierMap m_IdentifierToID;
    std::map<InstanceID, SerializedObjectIdentifier> m_IDToIdentifier;
    InstanceID m_HighestID = 0;
    InstanceID m_BlockBase = 0;
    InstanceID m_BlockEnd = 0;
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
};

// Keyed by instance id; -1 and -2 are never ids of file objects.
class LoadingObjectTable : public OpenHashMap<InstanceID, LoadingObjectEntry>
{
public:
    static constexpr InstanceID kEmptyKey = -1;
    static constexpr InstanceID kErasedKey = -2;
    LoadingObjectTable() : OpenHashMap(kEmptyKey, kErasedKey) {}
};

// Names of streams opened from outside files, in byte order.
typedef std::set<std::string> NamedStreamSet;
