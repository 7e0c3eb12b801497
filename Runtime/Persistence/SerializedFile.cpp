#include "Runtime/Persistence/SerializedFile.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Files/FileSystem.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

const char* const kEngineVersionString = "1.0.0f1";

namespace
{
const int kScriptBehaviourClassID = 114;
// Metadata this large (the object table of a file of some ten thousand objects) is parsed as
// its pieces arrive; a smaller one costs less read in one request.
constexpr uint64_t kPiecedMetadataBytes = 256 * 1024;

// The class an object stored under a class id loads as: a few classes were renumbered.
int16_t LoadedClassID(int16_t storedClassID)
{
    switch (storedClassID)
    {
    case 241: return 240;
    case 243: return 273;
    case 245: return 272;
    case 1012: return 1011;
    default: return storedClassID;
    }
}

// A bounds-checked cursor over the metadata block. Every value is read in the file's
// byte order; alignment counts from the start of the block. An overrun sets the failed
// flag and yields zeros from then on. A large block may still be arriving from its file in
// pieces, front to back: the cursor waits for the bytes it is about to read.
class MetadataCursor
{
public:
    MetadataCursor(const uint8_t* data, size_t size, bool bigEndian, FileCacherRead* arriving = nullptr)
        : m_Data(data), m_Size(size), m_Ready(arriving != nullptr ? arriving->ReachPieces(0) : size),
          m_Arriving(arriving), m_Swap(bigEndian)
    {
    }

    template <class T>
    T Read()
    {
        T value{};
        if (!Take(sizeof(T)))
            return value;
        Reach(m_Position);
        uint8_t bytes[sizeof(T)];
        memcpy(bytes, m_Data + m_Position - sizeof(T), sizeof(T));
        if (m_Swap)
            std::reverse(bytes, bytes + sizeof(T));
        memcpy(&value, bytes, sizeof(T));
        return value;
    }
    // Four 32-bit words, each in the file's byte order.
    void ReadWords(void* out)
    {
        uint32_t words[4];
        for (uint32_t& word : words)
            word = Read<uint32_t>();
        memcpy(out, words, 16);
    }
    std::string ReadString()
    {
        // An empty block has no buffer at all: never hand memchr a null pointer.
        if (m_Failed || m_Position >= m_Size)
        {
            m_Failed = true;
            return std::string();
        }
        const void* end = nullptr;
        for (size_t from = m_Position; end == nullptr; from = m_Ready)
        {
            Reach(from + 1);
            end = memchr(m_Data + from, 0, m_Ready - from);
            if (end == nullptr && m_Ready == m_Size)
            {
                m_Failed = true;
                return std::string();
            }
        }
        const size_t length = static_cast<const uint8_t*>(end) - (m_Data + m_Position);
        std::string text(reinterpret_cast<const char*>(m_Data + m_Position), length);
        m_Position += length + 1;
        return text;
    }
    void Align4()
    {
        const size_t aligned = (m_Position + 3) & ~size_t(3);
        if (aligned > m_Size)
            m_Failed = true;
        else
            m_Position = aligned;
    }
    int64_t ReadPathID(uint32_t version)
    {
        if (version < 14)
            return Read<int32_t>();
        Align4();
        return Read<int64_t>();
    }
    // A count that the remaining bytes could hold at `entrySize` bytes per entry at least.
    bool ReadCount(size_t entrySize, int32_t* count)
    {
        *count = Read<int32_t>();
        if (m_Failed || *count < 0 || static_cast<size_t>(*count) > (m_Size - m_Position) / entrySize)
            m_Failed = true;
        return !m_Failed;
    }
    void Skip(size_t bytes) { Take(bytes); }
    bool Swapped() const { return m_Swap; }
    // A current-format entry in the file's own byte order (aligned path id, start, size, type
    // id, class id, script index, one more byte) in one bounds check: false, with nothing
    // taken, when fewer bytes are left, so the field-by-field read reports the shortfall.
    static constexpr size_t kObjectEntryBytes = 8 + 4 + 4 + 4 + 2 + 2 + 1;
    // Each entry starts on a 4-byte boundary: one after another they lie this far apart.
    static constexpr size_t kObjectEntryStride = (kObjectEntryBytes + 3) & ~size_t(3);
    bool TakeObjectEntry(SerializedObjectEntry& entry)
    {
        const size_t start = (m_Position + 3) & ~size_t(3);
        if (m_Failed || start > m_Size || m_Size - start < kObjectEntryBytes)
            return false;
        Reach(start + kObjectEntryBytes);
        DecodeObjectEntry(m_Data + start, entry);
        m_Position = start + kObjectEntryBytes;
        return true;
    }
    // The first of `count` such entries when all of them are there, which are then taken with
    // one bounds check; null, with nothing taken, otherwise. Their bytes may still be arriving:
    // see ReadyEntries.
    const uint8_t* TakeObjectEntries(size_t count)
    {
        const size_t start = (m_Position + 3) & ~size_t(3);
        if (m_Failed || count == 0 || start > m_Size || m_Size - start < kObjectEntryBytes ||
            (m_Size - start - kObjectEntryBytes) / kObjectEntryStride < count - 1)
            return nullptr;
        m_Position = start + (count - 1) * kObjectEntryStride + kObjectEntryBytes;
        return m_Data + start;
    }
    // The entry's start as stored (relative). The type id, class id and script index lie in the
    // file as in the entry, side by side: they move as one word. (A copy of the whole entry in
    // overlapping pieces, read back by field, would wait on every load it does not forward.)
    static void DecodeObjectEntry(const uint8_t* at, SerializedObjectEntry& entry)
    {
        static_assert(offsetof(SerializedObjectEntry, classID) == offsetof(SerializedObjectEntry, typeID) + 4 &&
                      offsetof(SerializedObjectEntry, scriptTypeIndex) == offsetof(SerializedObjectEntry, typeID) + 6);
        memcpy(&entry.pathID, at, 8);
        memcpy(&entry.byteStart, at + 8, 4);
        memcpy(&entry.byteSize, at + 12, 4);
        memcpy(&entry.typeID, at + 16, 8);
        entry.extraByte = at[24];
    }
    // How many of `count` entries taken from `first` are there to read, waiting for one at least.
    size_t ReadyEntries(const uint8_t* first, size_t count)
    {
        const size_t start = static_cast<size_t>(first - m_Data);
        Reach(start + kObjectEntryBytes);
        return std::min(count, (m_Ready - start - kObjectEntryBytes) / kObjectEntryStride + 1);
    }
    // Hands the unread rest to a reader of raw bytes (all of it there), then takes back where it
    // stopped.
    const uint8_t* Here()
    {
        Reach(m_Size);
        return m_Data + m_Position;
    }
    const uint8_t* End() const { return m_Data + m_Size; }
    void MoveTo(const uint8_t* position) { m_Position = static_cast<size_t>(position - m_Data); }
    bool Failed() const { return m_Failed; }

private:
    // The bytes before `end` (inside the block) are there to read.
    void Reach(size_t end)
    {
        if (end > m_Ready) [[unlikely]]
            m_Ready = m_Arriving->ReachPieces(end);
    }
    bool Take(size_t bytes)
    {
        if (m_Failed || bytes > m_Size - m_Position)
        {
            m_Failed = true;
            return false;
        }
        m_Position += bytes;
        return true;
    }
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Ready; // bytes from the start that have arrived
    FileCacherRead* m_Arriving;
    size_t m_Position = 0;
    bool m_Swap;
    bool m_Failed = false;
};

// Makes an entry's start absolute; false when the object would lie outside the file. The limit
// is below 2^32, so one comparison of the end also keeps the start and end in 32 bits.
bool PlaceObjectEntry(SerializedObjectEntry& entry, uint32_t start, uint32_t dataOffset, uint32_t objectLimit)
{
    const uint64_t absoluteStart = uint64_t(start) + dataOffset;
    if (absoluteStart + entry.byteSize > objectLimit)
        return false;
    entry.byteStart = static_cast<uint32_t>(absoluteStart);
    return true;
}

// What a table's parse notes on its way: whether its path ids rise, and whether any entry names
// a script type or a renamed class (most tables have none, and then need no pass to patch them).
struct TableNotes
{
    bool rising = true;
    bool plain = true;
    int64_t previous = std::numeric_limits<int64_t>::min();
    void Next(int64_t pathID)
    {
        rising &= previous < pathID;
        previous = pathID;
    }
};

// Appends `count` current-format entries stored one after another from `at`, their starts made
// absolute; false at the first one outside the file, with those before it appended. Out of the
// table parse, so its loop has the registers to itself.
[[gnu::noinline]] bool DecodeObjectTable(const uint8_t* at, size_t count, uint32_t dataOffset, uint32_t objectLimit,
                                         std::vector<SerializedObjectEntry>& table, TableNotes& notes)
{
    const uint8_t* const end = at + count * MetadataCursor::kObjectEntryStride;
    uint16_t scripts = 0;
    bool renamed = false;
    // Classes come in runs: each is asked once per run. Class 0 keeps its number.
    int16_t checkedClassID = 0;
    TableNotes local = notes;
    bool placed = true;
    for (; at != end; at += MetadataCursor::kObjectEntryStride)
    {
        SerializedObjectEntry entry;
        MetadataCursor::DecodeObjectEntry(at, entry);
        if (!PlaceObjectEntry(entry, entry.byteStart, dataOffset, objectLimit)) [[unlikely]]
        {
            placed = false;
            break;
        }
        // The class fields are read from the file's bytes: read back from the word the entry took
        // them in, each would wait on that store.
        int16_t classID = 0;
        int16_t scriptIndex = 0;
        memcpy(&classID, at + 20, 2);
        memcpy(&scriptIndex, at + 22, 2);
        local.Next(entry.pathID);
        scripts |= static_cast<uint16_t>(scriptIndex + 1);
        if (classID != checkedClassID) [[unlikely]]
        {
            checkedClassID = classID;
            renamed |= LoadedClassID(classID) != classID;
        }
        table.push_back(entry);
    }
    local.plain = local.plain && scripts == 0 && !renamed;
    notes = local;
    return placed;
}

uint32_t BigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

bool IsBuiltinResourcesExternal(const ExternalFileReference& external)
{
    const EngineGUID builtin{{0, 0, 14, 0}};
    return external.path == "library/olvex default resources" || external.guid == builtin;
}

ScriptClassNameOfBehaviour s_ScriptClassNameOfBehaviour = nullptr;
} // namespace

void SetScriptClassNameOfBehaviour(ScriptClassNameOfBehaviour lookup)
{
    s_ScriptClassNameOfBehaviour = lookup;
}

SerializedAssetFile::SerializedAssetFile() = default;

SerializedAssetFile::~SerializedAssetFile()
{
    m_DirectReader.GetCachedReader().ReleaseOwnBlock();
    m_HeldBlock.Release();
    for (ResourceImage*& image : m_ResourceImages.images)
    {
        delete image;
        image = nullptr;
    }
}

void SerializedAssetFile::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

bool SerializedAssetFile::ClaimRange(uint64_t offset, uint64_t length, size_t* start)
{
    if (offset > m_FileSize || length > m_FileSize - offset)
        return false;
    *start = static_cast<size_t>(m_OffsetInStream + offset);
    m_DirectReader.GetCachedReader().ReleaseOwnBlock();
    m_HeldBlock.Release();
    return true;
}

bool SerializedAssetFile::ReadFile(uint64_t offset, void* buffer, uint64_t length)
{
    size_t start = 0;
    if (!ClaimRange(offset, length, &start))
        return false;
    if (length < 2 * static_cast<uint64_t>(m_Reader->GetCacheSize()))
    {
        ReadFileCache(*m_Reader, buffer, start, static_cast<size_t>(length));
        return true;
    }
    // A large table (the metadata of a file of many objects) is read in one direct read
    // instead of one read-thread round trip per block.
    m_Reader->DirectRead(buffer, start, static_cast<size_t>(length));
    return true;
}

int SerializedAssetFile::Init(const std::string& path, const ResourceImageGroup& images, uint32_t cacheBlockSize,
                              uint32_t options, uint64_t offsetInStream, int64_t size)
{
    m_Path = path;
    m_CacheBlockSize = cacheBlockSize;
    m_OffsetInStream = offsetInStream;
    m_ResourceImages = images;
    FilePathEntry entry(path);
    if (!entry.Exists() || cacheBlockSize == 0)
        return -1;
    if (GetAsyncReadManager() == nullptr)
    {
        OLVEX_ERROR("Serialized file '%s' cannot be read before the asynchronous read manager starts.", path.c_str());
        return -1;
    }
    m_Reader = std::make_unique<FileCacherRead>(path.c_str(), cacheBlockSize);
    m_DirectReader.GetCachedReader().SetResourceImages(m_ResourceImages);
    const uint64_t streamSize = m_Reader->GetFileLength();
    m_FileSize = size == -1 ? streamSize : static_cast<uint64_t>(size);
    m_Options = options | kSerializedFileOption;
    m_ByteOrder = (options & kSerializedBigEndian) ? 1 : 0;
    return ReadHeader(streamSize);
}

int SerializedAssetFile::ReadHeader(uint64_t streamSize)
{
    if (m_FileSize < kSerializedHeaderSize)
        return -1;
    uint8_t header[kSerializedHeaderSize];
    if (!ReadFile(0, header, sizeof(header)))
        return -1;
    const uint32_t metadataSize = BigEndian32(header);
    const uint32_t headerFileSize = BigEndian32(header + 4);
    const uint32_t version = BigEndian32(header + 8);
    const uint32_t headerDataOffset = BigEndian32(header + 12);
    (void)headerFileSize;
    if (metadataSize == 0xFFFFFFFFu || version == 1)
        return -1;
    if (version > kSerializedMaxVersion)
        return 1;
    m_Version = version;

    uint64_t metadataStart = 0;
    uint64_t metadataLength = 0;
    uint32_t dataOffset = 0;
    uint64_t objectLimit = 0;
    uint8_t byteOrder = 0;
    if (version >= 9)
    {
        if (headerDataOffset > m_FileSize || m_OffsetInStream + m_FileSize > streamSize || m_FileSize == 0 ||
            m_FileSize == 0xFFFFFFFFu)
            return -1;
        byteOrder = header[16];
        metadataStart = kSerializedHeaderSize;
        metadataLength = metadataSize;
        dataOffset = headerDataOffset;
        objectLimit = m_FileSize;
        // The metadata itself must lie inside the file.
        if (metadataStart + metadataLength > m_FileSize)
            return -1;
    }
    else
    {
        if (metadataSize == 0 || metadataSize > m_FileSize || m_OffsetInStream + m_FileSize > streamSize)
            return -1;
        const uint64_t orderAt = m_FileSize - metadataSize;
        if (!ReadFile(orderAt, &byteOrder, 1))
            return -1;
        metadataStart = orderAt + 1;
        metadataLength = metadataSize - 1;
        objectLimit = orderAt;
    }
    if (byteOrder > 1)
        return -1;
    m_ByteOrder = byteOrder;
    m_ReadFlags = m_Options | kSerializedTranslateReferences | (m_ByteOrder == 1 ? uint32_t(kSerializedBigEndian) : 0u);

    // Every byte is overwritten by the read (zeros past the source's end): no fill first.
    std::unique_ptr<uint8_t[]> metadata(new uint8_t[metadataLength != 0 ? metadataLength : 1]);
    // A large table is parsed while the rest of it is still being read.
    FileCacherRead* arriving = nullptr;
    size_t start = 0;
    if (metadataLength >= kPiecedMetadataBytes)
    {
        if (!ClaimRange(metadataStart, metadataLength, &start))
            return -1;
        arriving = m_Reader.get();
        arriving->BeginPieces(metadata.get(), start, static_cast<size_t>(metadataLength));
    }
    else if (metadataLength != 0 && !ReadFile(metadataStart, metadata.get(), metadataLength))
        return -1;
    const bool parsed = ParseMetadata(metadata.get(), static_cast<size_t>(metadataLength), dataOffset,
                                      static_cast<uint32_t>(std::min<uint64_t>(objectLimit, 0xFFFFFFFFu)), arriving);
    // A parse that stopped early leaves pieces on their way into the buffer.
    if (arriving != nullptr)
        arriving->EndPieces();
    if (!parsed)
        return -1;
    if (version <= 10 && !ExtractScriptTypes())
        return -1;
    if (!PatchClassIDs())
        return -1;
    return 0;
}

bool SerializedAssetFile::ParseMetadata(const uint8_t* data, size_t size, uint32_t dataOffset, uint32_t objectLimit,
                                        FileCacherRead* arriving)
{
    MetadataCursor cursor(data, size, m_ByteOrder == 1, arriving);
    const uint32_t v = m_Version;
    if (v >= 7)
        m_StoredEngineVersion = cursor.ReadString();
    if (v >= 8)
    {
        m_TargetPlatform = cursor.Read<int32_t>();
        if (cursor.Failed())
            return false;
        if (m_TargetPlatform != kSerializedTargetPlatform)
        {
            OLVEX_ERROR("The file can not be loaded because it was created for another build target that is not "
                        "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                        "target platform that it is used by.\nFile's Build target is: %d\n",
                        m_TargetPlatform);
            return false;
        }
    }

    int32_t typeCount = 0;
    if (v >= 13)
    {
        m_HasTypeTrees = cursor.Read<uint8_t>() != 0;
        if (!cursor.ReadCount(4 + 16, &typeCount))
            return false;
    }
    else
    {
        if (!cursor.ReadCount(4, &typeCount))
            return false;
        m_HasTypeTrees = typeCount > 0;
    }
    for (int32_t i = 0; i < typeCount && !cursor.Failed(); ++i)
    {
        const int32_t classID = cursor.Read<int32_t>();
        SerializedTypeEntry entry;
        if (v >= 13)
        {
            if (classID < 0)
                cursor.ReadWords(&entry.scriptHash);
            cursor.ReadWords(&entry.typeHash);
        }
        if (m_HasTypeTrees && !cursor.Failed())
        {
            entry.typeTree = std::make_unique<TypeTree>();
            const uint8_t* position = cursor.Here();
            if (!TypeTree::Read(*entry.typeTree, position, cursor.End(), static_cast<int>(v), m_ByteOrder == 1))
                return false;
            cursor.MoveTo(position);
        }
        m_Types[classID] = std::move(entry);
    }
    if (cursor.Failed())
        return false;
    if (v >= 7 && v <= 13)
        cursor.Skip(4);

    int32_t objectCount = 0;
    if (!cursor.ReadCount(20, &objectCount))
        return false;
    // Room for the table is made once from its count and each entry is made where it is decoded,
    // so the table is written once; on failure it is cut back to the entries read.
    m_Objects.clear();
    m_Objects.reserve(static_cast<size_t>(objectCount));
    int32_t filled = 0;
    const auto refuse = [&] {
        m_Objects.resize(static_cast<size_t>(filled));
        return false;
    };
    // Written tables list their path ids in rising order: noted while parsing, it spares the
    // order and repeat checks below two more passes over the table. (A first id of the lowest
    // value only sends the table through those checks.)
    TableNotes notes;
    const bool takeWhole = v >= 15 && !cursor.Swapped();
    // A whole current-format table is checked for length once and decoded straight from its bytes.
    bool plain = false;
    if (const uint8_t* at = takeWhole ? cursor.TakeObjectEntries(static_cast<size_t>(objectCount)) : nullptr)
    {
        // Decoded as they arrive; the entries read so far stay in the table, as on every other
        // refusal.
        for (size_t decoded = 0; decoded < static_cast<size_t>(objectCount);)
        {
            const uint8_t* first = at + decoded * MetadataCursor::kObjectEntryStride;
            const size_t ready = cursor.ReadyEntries(first, static_cast<size_t>(objectCount) - decoded);
            if (!DecodeObjectTable(first, ready, dataOffset, objectLimit, m_Objects, notes))
                return false;
            decoded += ready;
        }
        filled = objectCount;
        plain = notes.plain;
    }
    m_ObjectsNeedPatch = !plain;
    for (; filled < objectCount; ++filled)
    {
        SerializedObjectEntry& entry = m_Objects.emplace_back();
        if (takeWhole && cursor.TakeObjectEntry(entry))
        {
            if (!PlaceObjectEntry(entry, entry.byteStart, dataOffset, objectLimit))
                return refuse();
            notes.Next(entry.pathID);
            continue;
        }
        entry.pathID = cursor.ReadPathID(v);
        const uint32_t start = cursor.Read<uint32_t>();
        entry.byteSize = cursor.Read<uint32_t>();
        entry.typeID = cursor.Read<int32_t>();
        entry.classID = static_cast<int16_t>(cursor.Read<uint16_t>());
        const int16_t scriptIndex = cursor.Read<int16_t>();
        entry.scriptTypeIndex = v >= 11 ? scriptIndex : int16_t(-1);
        if (v >= 15)
            entry.extraByte = cursor.Read<uint8_t>();
        if (cursor.Failed())
            return refuse();
        if (!PlaceObjectEntry(entry, start, dataOffset, objectLimit))
            return refuse();
        notes.Next(entry.pathID);
    }

    // Lookups search by path id: a table stored out of order is sorted here, and one that
    // names a path id twice is refused, since one of the two could never be found.
    const auto byPathID = [](const SerializedObjectEntry& a, const SerializedObjectEntry& b) { return a.pathID < b.pathID; };
    if (!notes.rising && !std::is_sorted(m_Objects.begin(), m_Objects.end(), byPathID))
        std::stable_sort(m_Objects.begin(), m_Objects.end(), byPathID);
    for (size_t i = 1; !notes.rising && i < m_Objects.size(); ++i)
        if (m_Objects[i].pathID == m_Objects[i - 1].pathID)
        {
            OLVEX_ERROR("The object table of '%s' names path id %lld twice.", m_Path.c_str(),
                        static_cast<long long>(m_Objects[i].pathID));
            return false;
        }

    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kSerializedBuiltinResourceFile) == 0)
    {
        const size_t lineFeed = m_StoredEngineVersion.find('\n');
        const bool matches = lineFeed != std::string::npos ? m_StoredEngineVersion.substr(lineFeed + 1) == "2"
                                                            : m_StoredEngineVersion == kEngineVersionString;
        if (!matches)
        {
            const std::string format = std::string("Invalid serialized file version. File: \"%s\". Expected version: ") +
                                       kEngineVersionString + ". Actual version: %s.";
            OLVEX_ERROR("%s", FormatToString(format.c_str(), m_Path.c_str(), m_StoredEngineVersion.c_str()).c_str());
            return false;
        }
    }

    if (v >= 11)
    {
        int32_t scriptCount = 0;
        if (!cursor.ReadCount(8, &scriptCount))
            return false;
        m_ScriptTypes.reserve(scriptCount);
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            ScriptTypeReference reference;
            reference.localFileIndex = cursor.Read<int32_t>();
            reference.pathID = cursor.ReadPathID(v);
            m_ScriptTypes.push_back(reference);
        }
    }

    int32_t externalCount = 0;
    if (!cursor.ReadCount(1, &externalCount))
        return false;
    for (int32_t i = 0; i < externalCount && !cursor.Failed(); ++i)
    {
        ExternalFileReference reference;
        if (v > 5)
            cursor.ReadString();
        if (v >= 5)
        {
            cursor.ReadWords(&reference.guid);
            reference.type = cursor.Read<int32_t>();
        }
        reference.path = cursor.ReadString();
        m_Externals.push_back(std::move(reference));
    }
    if (v >= 5)
        cursor.ReadString();
    return !cursor.Failed();
}

bool SerializedAssetFile::ExtractScriptTypes()
{
    for (SerializedObjectEntry& entry : m_Objects)
    {
        if (entry.classID != kScriptBehaviourClassID)
            continue;
        uint32_t offset = 0;
        if (!FindScriptFieldOffset(entry.typeID, &offset) || uint64_t(offset) + 8 > entry.byteSize)
        {
            OLVEX_ERROR("Script extraction failure");
            return false;
        }
        uint8_t bytes[8];
        if (!ReadFile(uint64_t(entry.byteStart) + offset, bytes, sizeof(bytes)))
        {
            OLVEX_ERROR("Script extraction failure");
            return false;
        }
        MetadataCursor cursor(bytes, sizeof(bytes), m_ByteOrder == 1);
        ScriptTypeReference reference;
        reference.localFileIndex = cursor.Read<int32_t>();
        reference.pathID = cursor.Read<int32_t>();
        size_t index = 0;
        while (index < m_ScriptTypes.size() && !(m_ScriptTypes[index].localFileIndex == reference.localFileIndex &&
                                                 m_ScriptTypes[index].pathID == reference.pathID))
            ++index;
        if (index == m_ScriptTypes.size())
        {
            // Objects name their script by a 16-bit index.
            if (index > 0x7FFF)
            {
                OLVEX_ERROR("Script extraction failure");
                return false;
            }
            m_ScriptTypes.push_back(reference);
        }
        entry.scriptTypeIndex = static_cast<int16_t>(index);
    }
    return true;
}

bool SerializedAssetFile::FindScriptFieldOffset(int32_t typeID, uint32_t* outOffset) const
{
    auto found = m_Types.find(typeID);
    if (found == m_Types.end() || !found->second.typeTree)
        return false;
    const TypeTree& tree = *found->second.typeTree;
    uint64_t offset = 0;
    for (int child = tree.FirstChildIndex(0); child != -1; child = tree.NextSiblingIndex(child))
    {
        const TypeTreeNode& node = tree.Node(child);
        if (strcmp(tree.GetString(node.m_NameStrOffset), "m_Script") == 0)
        {
            *outOffset = static_cast<uint32_t>(offset);
            return offset <= 0xFFFFFFFFu;
        }
        if (node.m_ByteSize == -1)
            return false;
        offset += static_cast<uint32_t>(node.m_ByteSize);
        if (node.m_MetaFlag & kAlignBytesFlag)
            offset = (offset + 3) & ~uint64_t(3);
    }
    return false;
}

bool SerializedAssetFile::PatchClassIDs()
{
    if (!m_ObjectsNeedPatch)
        return true;
    for (SerializedObjectEntry& entry : m_Objects)
    {
        // An index outside the script list, or a file index outside the external list,
        // would read past the tables: the file is refused, whatever the object's class.
        if (entry.scriptTypeIndex != -1 &&
            (entry.scriptTypeIndex < 0 || static_cast<size_t>(entry.scriptTypeIndex) >= m_ScriptTypes.size()))
        {
            OLVEX_ERROR("The object table of '%s' names a script type that does not exist.", m_Path.c_str());
            return false;
        }
        if (entry.classID == kScriptBehaviourClassID && entry.scriptTypeIndex != -1)
        {
            const ScriptTypeReference& script = m_ScriptTypes[entry.scriptTypeIndex];
            if (script.localFileIndex >= 1)
            {
                if (static_cast<size_t>(script.localFileIndex) > m_Externals.size())
                {
                    OLVEX_ERROR("A script type of '%s' names a file that is not referenced.", m_Path.c_str());
                    return false;
                }
                if (script.pathID == 12000 && IsBuiltinResourcesExternal(m_Externals[script.localFileIndex - 1]))
                {
                    entry.classID = 218;
                    entry.scriptTypeIndex = -1;
                }
            }
        }
        entry.classID = LoadedClassID(entry.classID);
    }
    return true;
}

const SerializedObjectEntry* SerializedAssetFile::FindBySearch(int64_t pathID) const
{
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                               [](const SerializedObjectEntry& entry, int64_t id) { return entry.pathID < id; });
    return it != m_Objects.end() && it->pathID == pathID ? &*it : nullptr;
}

int SerializedAssetFile::GetClassID(int64_t pathID) const
{
    const SerializedObjectEntry* entry = Find(pathID);
    OLVEX_ASSERT(entry != nullptr);
    return entry ? entry->classID : 0;
}

void SerializedAssetFile::GetAllFileIDs(std::vector<int64_t>& out) const
{
    out.reserve(out.size() + m_Objects.size());
    // Objects of one class tend to come in runs: the class is looked up once per run, and the ids
    // of a producible run are appended together.
    const SerializedObjectEntry* run = m_Objects.data();
    const SerializedObjectEntry* const end = run + m_Objects.size();
    while (run != end)
    {
        const int16_t classID = run->classID;
        const SerializedObjectEntry* runEnd = run + 1;
        // The run's end is looked for four entries at a time: one branch for four instead of one each.
        while (end - runEnd >= 4 && ((runEnd[0].classID ^ classID) | (runEnd[1].classID ^ classID) |
                                     (runEnd[2].classID ^ classID) | (runEnd[3].classID ^ classID)) == 0)
            runEnd += 4;
        while (runEnd != end && runEnd->classID == classID)
            ++runEnd;
        const ClassRegistration* registration = FindClassRegistration(classID);
        if (registration != nullptr && registration->factory != nullptr)
        {
            for (const SerializedObjectEntry* entry = run; entry != runEnd; ++entry)
                out.push_back(entry->pathID);
        }
        run = runEnd;
    }
}

bool SerializedAssetFile::GetProduceData(int64_t pathID, int* outClassID, ScriptTypeReference* outScriptType,
                                         int* outMemoryLabel) const
{
    const SerializedObjectEntry* entry = Find(pathID);
    if (entry == nullptr)
        return false;
    GetProduceData(*entry, outClassID, outScriptType, outMemoryLabel);
    return true;
}

const TypeTree* SerializedAssetFile::FindTypeTreeOfObject(int64_t pathID) const
{
    const SerializedObjectEntry* entry = Find(pathID);
    if (entry == nullptr)
        return nullptr;
    auto type = m_Types.find(entry->typeID);
    return type != m_Types.end() ? type->second.typeTree.get() : nullptr;
}

void SerializedAssetFile::ReadObject(int64_t pathID, int mode, bool isPersistent, const TypeTree** outTypeTree,
                                     bool* outConverted, Object& object)
{
    *outConverted = false;
    if (const SerializedObjectEntry* entry = Find(pathID))
        ReadObject(*entry, mode, isPersistent, outTypeTree, outConverted, object);
}

void SerializedAssetFile::ReadObject(const SerializedObjectEntry& entry, int mode, bool isPersistent,
                                     const TypeTree** outTypeTree, bool* outConverted, Object& object)
{
    // Most objects are read directly, of the type of the one read before, from the block that one
    // ended in, to their stored end. That read keeps only the file, the entry and the object
    // across the object's own read; everything else is out of line. No block is held while a
    // type is named for it, and no read nested in it leaves one.
    if (static_cast<int64_t>(entry.typeID) != m_DirectTypeID || mode != 1 || m_DirectReaderBusy) [[unlikely]]
    {
        ReadObjectInFull(entry, mode, isPersistent, outTypeTree, outConverted, object);
        return;
    }
    *outConverted = false;
    *outTypeTree = m_DirectType->typeTree.get();
    // Objects are made without the flag and a scene's are read without it: no store then.
    if (object.IsPersistent() != isPersistent) [[unlikely]]
        object.SetIsPersistent(isPersistent);
    // The kept serializer already holds mode 1's flags: the full read that named the type set them.
    m_DirectReaderBusy = true;
    CacheBlockReader& cursor = m_DirectReader.GetCachedReader();
    // The kept cursor reads only this file's reader.
    cursor.RebindInOwnSource(m_Reader.get(), static_cast<size_t>(m_OffsetInStream + entry.byteStart), entry.byteSize);
    object.SerializeDirectRead(m_DirectReader);
    m_DirectReaderBusy = false;
    if (!cursor.AtRangeEndInBlock()) [[unlikely]]
        FinishDirectRead(entry, object);
}

size_t SerializedAssetFile::EndDirectRead()
{
    const size_t end = m_DirectReader.GetCachedReader().EndKeepingOwnBlock();
    if (m_HeldBlock.source != nullptr) [[unlikely]]
        m_HeldBlock.Release();
    return end;
}

void SerializedAssetFile::FinishDirectRead(const SerializedObjectEntry& entry, Object& object)
{
    const size_t start = static_cast<size_t>(m_OffsetInStream + entry.byteStart);
    const size_t end = EndDirectRead();
    if (end - start != entry.byteSize)
        ReportSerializationSizeMismatch(entry.classID, static_cast<int>(entry.byteSize), static_cast<int>(end - start),
                                        object);
}

void SerializedAssetFile::ReadObjectInFull(const SerializedObjectEntry& stored, int mode, bool isPersistent,
                                           const TypeTree** outTypeTree, bool* outConverted, Object& object)
{
    *outConverted = false;
    const SerializedObjectEntry* entry = &stored;
    // Objects come in runs of one type: the type's record is looked up once per run.
    if (m_LastType == nullptr || m_LastTypeID != entry->typeID)
    {
        m_LastType = &m_Types[entry->typeID];
        m_LastTypeID = entry->typeID;
    }
    SerializedTypeEntry& type = *m_LastType;

    // Once per type and file: does this build still produce the stored layout? Script types
    // (whose type id is no class id) are never compared.
    if (m_HasTypeTrees && type.comparison == -1 && object.ClassIDOfInstance() == entry->typeID)
    {
        TypeTree generated;
        GenerateTypeTree(object, generated, m_Options | kSerializedCompareTree);
        type.comparison = type.typeTree && CompareTypeTrees(generated.Root(), type.typeTree->Root()) ? 0 : 1;
    }

    const uint32_t flags = mode == 1 ? m_ReadFlags | kSerializedPersistentRead : m_ReadFlags;
    object.SetIsPersistent(isPersistent);

    const size_t start = static_cast<size_t>(m_OffsetInStream + entry->byteStart);
    const size_t size = entry->byteSize;
    size_t end = start;
    bool converting = false;
    if (ReadsDirectly(type) && !m_DirectReaderBusy) [[likely]]
    {
        m_DirectReaderBusy = true;
        // At most one block stays locked between reads: the one a swapped or converting read kept
        // goes before this reader locks another, and so does one a read nested in this one kept.
        if (m_HeldBlock.source != nullptr) [[unlikely]]
            m_HeldBlock.Release();
        CacheBlockReader& cursor = m_DirectReader.GetCachedReader();
        m_DirectReader.SetFlags(flags);
        cursor.RebindInOwnSource(m_Reader.get(), start, size);
        object.SerializeDirectRead(m_DirectReader);
        end = EndDirectRead();
        m_DirectReaderBusy = false;
    }
    else
    {
        // The kept direct reader's block goes before and after, unless this read is nested in one
        // of its reads.
        if (!m_DirectReaderBusy)
            m_DirectReader.GetCachedReader().ReleaseOwnBlock();
        end = ReadObjectWithHeldBlock(type, start, size, flags, object, converting);
        if (!m_DirectReaderBusy)
            m_DirectReader.GetCachedReader().ReleaseOwnBlock();
        else
            m_HeldBlock.Release(); // the read around this one ends on its short way, which holds none
        *outConverted = converting;
    }
    // The converting read positions field by field and may stop short of the stored size.
    const size_t bytesRead = end - start;
    if (converting ? bytesRead > size : bytesRead != size)
        ReportSerializationSizeMismatch(entry->classID, static_cast<int>(size), static_cast<int>(bytesRead), object);

    *outTypeTree = type.typeTree.get();
    if (m_Options & kSerializedBuiltinResourceFile)
        object.ApplyHideFlags(0x3F);
    // The next object of this type takes the short way when this one could have: its type is
    // compared (or the file stores no trees) and read directly, in a file whose objects are not
    // hidden. A nested read may have read another type meanwhile, so the type is named here
    // again. The kept serializer takes the short way's flags here, unless a read it is busy with
    // goes on after this one.
    const bool direct = !m_DirectReaderBusy && ReadsDirectly(type) && !(m_HasTypeTrees && type.comparison == -1) &&
                        !(m_Options & kSerializedBuiltinResourceFile);
    if (direct)
        m_DirectReader.SetFlags(m_ReadFlags | kSerializedPersistentRead);
    m_DirectTypeID = direct ? static_cast<int64_t>(entry->typeID) : kNoDirectType;
    m_DirectType = &type;
}

void SerializedAssetFile::ExpectReadingInOrder()
{
    m_Reader->ReadOnInOrder();
}

size_t SerializedAssetFile::ReadObjectWithHeldBlock(SerializedTypeEntry& type, size_t start, size_t size,
                                                    uint32_t flags, Object& object, bool& converting)
{
    size_t end = start;
    if (type.typeTree && type.comparison != 0)
    {
        ConvertingReadSerializer reader;
        reader.Bind(type.typeTree->Root(), start, size, flags, m_MemoryLabel);
        reader.GetCachedReader().Init(m_Reader.get(), start, size, m_HeldBlock);
        object.ResetToDefaults();
        object.SerializeConvertingRead(reader);
        end = reader.GetCachedReader().End(m_HeldBlock);
        converting = true;
    }
    else if (m_ByteOrder == 1)
    {
        SwappedReadSerializer reader(flags, m_MemoryLabel);
        reader.GetCachedReader().Init(m_Reader.get(), start, size, m_HeldBlock);
        object.SerializeSwappedRead(reader);
        end = reader.GetCachedReader().End(m_HeldBlock);
    }
    else
    {
        DirectReadSerializer reader(flags, m_MemoryLabel);
        reader.GetCachedReader().Init(m_Reader.get(), start, size, m_HeldBlock);
        reader.GetCachedReader().SetResourceImages(m_ResourceImages);
        object.SerializeDirectRead(reader);
        end = reader.GetCachedReader().End(m_HeldBlock);
    }
    return end;
}

void ReportSerializationSizeMismatch(int classID, int expectedSize, int bytesRead, Object& object)
{
    if (classID == kScriptBehaviourClassID)
    {
        const std::string script = s_ScriptClassNameOfBehaviour != nullptr ? s_ScriptClassNameOfBehaviour(object) : std::string();
        const std::string guess = script.empty() ? std::string("script unknown or not yet loaded") : "probably " + script + "?";
        OLVEX_ERROR_OBJECT(object.GetInstanceID(),
                           "A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes "
                           "but expected %d bytes)\nDid you #ifdef OLVEX_EDITOR a section of your serialized properties "
                           "in any of your scripts?",
                           guess.c_str(), bytesRead, expectedSize);
        return;
    }
    OLVEX_ERROR_OBJECT(object.GetInstanceID(),
                       "Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                       GetClassNameOfID(classID), bytesRead, expectedSize);
}
