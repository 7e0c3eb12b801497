#pragma once
// SerializedAssetFile: the reader of one serialized asset file ("mainData", levels,
// shared assets, built-in resources, files inside bundles), possibly at an offset inside
// a larger stream. Init parses the 20-byte header and the metadata block (types, object
// table, script types, external files) and keeps them; the tables are read-only
// afterwards except that external references may be appended.
//
// ReadObject fills one existing object from its bytes: through the converting read when the
// stored type tree differs from the one this build generates, otherwise through the swapped
// (big-endian file) or direct read.
//
// Owns: its tables, the block-cached reader over the stream (FileCacherRead, which needs the
// asynchronous read manager running) and the resource images it was given. Shared by
// reference count (starts at 1; the last Release frees it).
// Threads: Init runs once on the opening thread; lookups and ReadObject run on the main or
// loading thread under the persistent manager's loading lock.
// Failures: Init answers 0 success, 1 format too new, -1 anything else; header and
// metadata problems never leave a partly filled reader in use. Corrupt input is reported
// through the log, never read out of bounds: object bytes outside the object's range read as
// zeros, and a byte count other than the stored size is reported.

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Services/Utility/ValueTypes.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Object;
class FileCacherRead;

// The engine version string this build writes and expects in files without type trees.
extern const char* const kEngineVersionString;

enum SerializedFileOptions : uint32_t
{
    kSerializedTranslateReferences = 0x1,
    kSerializedFileOption = 0x100,
    kSerializedBigEndian = 0x200,
    kSerializedCompareTree = 0x2000,
    kSerializedPersistentRead = 0x800000,
    kSerializedBuiltinResourceFile = 0x1000000,
};

// The only build target this player accepts.
static const int32_t kSerializedTargetPlatform = 9;
static const uint32_t kSerializedMaxVersion = 15;
static const uint32_t kSerializedHeaderSize = 20;

struct SerializedTypeEntry
{
    Hash128 scriptHash;
    Hash128 typeHash;
    std::unique_ptr<TypeTree> typeTree; // null when the file stores no trees
    int comparison = -1; // -1 not compared, 0 equal to this build's tree, 1 different
};

struct SerializedObjectEntry
{
    int64_t pathID = 0;
    uint32_t byteStart = 0; // includes the data offset
    uint32_t byteSize = 0;
    int32_t typeID = 0;
    int16_t classID = 0;
    int16_t scriptTypeIndex = -1;
    uint8_t extraByte = 0;
};

struct ScriptTypeReference
{
    int32_t localFileIndex = 0;
    int64_t pathID = 0;
};

struct ExternalFileReference
{
    std::string path;
    int32_t type = 0;
    EngineGUID guid;
};

class SerializedAssetFile
{
public:
    SerializedAssetFile();
    SerializedAssetFile(const SerializedAssetFile&) = delete;
    SerializedAssetFile& operator=(const SerializedAssetFile&) = delete;

    // `size` -1 takes the stream's length; `offsetInStream` places the file in the stream.
    // The resource images (created with new, any of them null) belong to the file from here on.
    int Init(const std::string& path, const ResourceImageGroup& images, uint32_t cacheBlockSize, uint32_t options,
             uint64_t offsetInStream = 0, int64_t size = -1);
    int Init(const std::string& path, uint32_t cacheBlockSize, uint32_t options, uint64_t offsetInStream = 0,
             int64_t size = -1)
    {
        return Init(path, ResourceImageGroup(), cacheBlockSize, options, offsetInStream, size);
    }

    // Fills `object` from the object stored under `pathID`; an unknown path id reads nothing.
    // `outTypeTree` receives the stored tree of the object's type (null without trees) and
    // `outConverted` whether the converting read ran. Every caller passes mode 1.
    void ReadObject(int64_t pathID, int mode, bool isPersistent, const TypeTree** outTypeTree, bool* outConverted,
                    Object& object);
    // The same for an entry of this file's table (from Find).
    void ReadObject(const SerializedObjectEntry& entry, int mode, bool isPersistent, const TypeTree** outTypeTree,
                    bool* outConverted, Object& object);
    // Until set again to none ({}), the objects this file's reads reach through its kept reader
    // translate their references to the file's own objects inside the window without the hooks.
    // Set it only while the hooks answer the same (TransferLocalIdentifierWindow) for every such
    // read; reads nested in another, swapped and converting reads always ask the hooks.
    void SetReferenceWindow(const LocalIdentifierWindow& window) { m_DirectReader.SetReferenceWindow(window); }
    const TypeTree* FindTypeTreeOfObject(int64_t pathID) const;
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    bool HasObject(int64_t pathID) const { return Find(pathID) != nullptr; }
    int GetClassID(int64_t pathID) const;
    // Path ids of the objects whose class this build can produce, in table order.
    void GetAllFileIDs(std::vector<int64_t>& out) const;
    int64_t GetHighestID() const { return m_Objects.empty() ? 0 : m_Objects.back().pathID; }
    // Says that every object of the file is about to be read in table order: the file's reader
    // reads ahead in long runs from now on.
    void ExpectReadingInOrder();
    bool GetProduceData(int64_t pathID, int* outClassID, ScriptTypeReference* outScriptType, int* outMemoryLabel) const;
    // Inline: a load asks it once per object it makes.
    void GetProduceData(const SerializedObjectEntry& entry, int* outClassID, ScriptTypeReference* outScriptType,
                        int* outMemoryLabel) const
    {
        *outClassID = entry.classID;
        *outScriptType =
            entry.scriptTypeIndex == -1 ? ScriptTypeReference{-1, 0} : m_ScriptTypes[entry.scriptTypeIndex];
        *outMemoryLabel = m_MemoryLabel;
    }
    void AddExternalRef(const ExternalFileReference& reference) { m_Externals.push_back(reference); }
    const SerializedObjectEntry* Find(int64_t pathID) const
    {
        // Written files number their objects densely from the first identifier: that slot is
        // tried inline before searching.
        if (!m_Objects.empty())
        {
            const uint64_t slot = static_cast<uint64_t>(pathID) - static_cast<uint64_t>(m_Objects.front().pathID);
            if (slot < m_Objects.size() && m_Objects[slot].pathID == pathID)
                return &m_Objects[slot];
        }
        return FindBySearch(pathID);
    }

    const std::vector<SerializedObjectEntry>& Objects() const { return m_Objects; }
    const std::map<int32_t, SerializedTypeEntry>& Types() const { return m_Types; }
    const std::vector<ScriptTypeReference>& ScriptTypes() const { return m_ScriptTypes; }
    size_t ExternalCount() const { return m_Externals.size(); }
    const ExternalFileReference& External(size_t index) const { return m_Externals[index]; }

    uint32_t Version() const { return m_Version; }
    bool IsBigEndian() const { return m_ByteOrder == 1; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    int32_t TargetPlatform() const { return m_TargetPlatform; }
    uint32_t Options() const { return m_Options; }
    const std::string& Path() const { return m_Path; }

private:
    ~SerializedAssetFile();
    const SerializedObjectEntry* FindBySearch(int64_t pathID) const;
    int ReadHeader(uint64_t streamSize);
    // `arriving`: the reader still filling `data` in pieces, or null when it is all there.
    bool ParseMetadata(const uint8_t* data, size_t size, uint32_t dataOffset, uint32_t objectLimit,
                       FileCacherRead* arriving);
    bool ExtractScriptTypes();
    bool FindScriptFieldOffset(int32_t typeID, uint32_t* outOffset) const;
    bool PatchClassIDs();
    // Every read the short path of ReadObject does not take (another type than the last direct
    // one, a type not yet compared, a swapped or converting read, a nested read).
    [[gnu::noinline]] void ReadObjectInFull(const SerializedObjectEntry& entry, int mode, bool isPersistent,
                                            const TypeTree** outTypeTree, bool* outConverted, Object& object);
    // The end of a short-path read that did not stop exactly at its stored end in its block.
    [[gnu::noinline]] void FinishDirectRead(const SerializedObjectEntry& entry, Object& object);
    // Whether objects of the type are read through the kept direct serializer: not swapped, and
    // stored in the layout this build produces (or without a tree to tell).
    bool ReadsDirectly(const SerializedTypeEntry& type) const
    {
        return m_ByteOrder != 1 && !(type.typeTree && type.comparison != 0);
    }
    // Ends a read of the kept direct serializer: its block stays for the next, a block still held
    // goes (one stays locked at most). The end position is returned.
    size_t EndDirectRead();
    // The swapped, converting and nested direct reads, through a serializer of their own that
    // takes over and leaves the held block (a nested read's caller lets it go); the end position
    // is returned.
    size_t ReadObjectWithHeldBlock(SerializedTypeEntry& type, size_t start, size_t size, uint32_t flags, Object& object,
                                   bool& converting);
    // Bytes of the file (offsets from its start); false when they are not all inside it.
    bool ReadFile(uint64_t offset, void* buffer, uint64_t length);
    // Checks that a range lies in the file, answers where it starts in the source, and lets go
    // of the blocks the readers keep, as every read of the source past them does.
    bool ClaimRange(uint64_t offset, uint64_t length, size_t* start);

    std::string m_Path;
    std::unique_ptr<FileCacherRead> m_Reader;
    // The block the last swapped or converting read ended in, kept locked for the next object
    // (objects are mostly read in file order, many to a block); released before any other use of
    // the reader.
    HeldCacheBlock m_HeldBlock;
    ResourceImageGroup m_ResourceImages;
    uint64_t m_OffsetInStream = 0;
    uint64_t m_FileSize = 0;
    uint32_t m_CacheBlockSize = 0;
    uint32_t m_Options = 0;
    uint32_t m_Version = 0;
    int m_ByteOrder = 0;
    bool m_HasTypeTrees = false;
    int32_t m_TargetPlatform = -2;
    std::string m_StoredEngineVersion;
    std::map<int32_t, SerializedTypeEntry> m_Types;
    // The record of the type read last (map nodes never move).
    SerializedTypeEntry* m_LastType = nullptr;
    int32_t m_LastTypeID = 0;
    // The type whose objects ReadObject reads on its short path, and its record; no type id
    // equals kNoDirectType, which it is while a swapped or converting read's block is held (only
    // such a read leaves one), and always in a built-in resource file (whose objects are hidden
    // after their read).
    static constexpr int64_t kNoDirectType = INT64_MIN;
    int64_t m_DirectTypeID = kNoDirectType;
    SerializedTypeEntry* m_DirectType = nullptr;
    std::vector<SerializedObjectEntry> m_Objects;
    // False when the table parse saw no entry PatchClassIDs would check or change.
    bool m_ObjectsNeedPatch = true;
    std::vector<ScriptTypeReference> m_ScriptTypes;
    // A deque never moves its entries when it grows at the end.
    std::deque<ExternalFileReference> m_Externals;
    int m_MemoryLabel = 43;
    // The flags of every read of this file but the persistent one's (set with the byte order).
    uint32_t m_ReadFlags = 0;
    // The direct read's serializer, kept from one object to the next with the block it ended in
    // still locked: most objects then start where it is. One block at most is left locked between
    // reads, here or in m_HeldBlock. A read nested in one of its reads takes a serializer of its own.
    DirectReadSerializer m_DirectReader{0, m_MemoryLabel};
    bool m_DirectReaderBusy = false;
    std::atomic<int> m_RefCount{1};
};

// Logs that an object's read consumed another byte count than the file stores for it.
void ReportSerializationSizeMismatch(int classID, int expectedSize, int bytesRead, Object& object);
// The script class name ("Namespace.Class") of a loaded script behaviour's script, looked up
// without loading; the scripting bridge installs it. Empty when unknown.
typedef std::string (*ScriptClassNameOfBehaviour)(Object& behaviour);
void SetScriptClassNameOfBehaviour(ScriptClassNameOfBehaviour lookup);
