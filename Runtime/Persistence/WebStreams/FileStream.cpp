/*
 * Turns a downloaded web stream into files in a folder while its bytes are still arriving. Process
 * takes a piece, which the LZMA variant decompresses first, and hands it with its stream position
 * to WriteEntryBytes; that collects the directory, has the folder prepared and copies each entry's
 * range into its own file. An entry's path stays empty until its file is complete, and Finish,
 * RemoveDirectory and other readers go by that. Pieces must come in stream order, with Finish
 * after the last. Errors are kept as text, and once one is set no further piece is taken.
 */
#include "Runtime/Persistence/WebStreams/FileStream.h"

#include "Runtime/Persistence/Caching/Cache.h"
#include "Services/Files/FileSystem.h"
#include "Services/Files/MemoryFileSystem.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/Hashes.h"
#include "Services/Utility/PathOperations.h"
#include "Services/Utility/PathUtility.h"

extern "C" {
#include <lzma/LzmaDec.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Index: [big-endian reader] [header] [directory and errors] [entry files] [folders]
//        [LZMA allocator] [compressed stream] [uncompressed stream]

namespace
{
// --- Big-endian reader ----------------------------------------------------------------------

// Bounded reader of outside bytes: every read past the end leaves it failed.
struct ByteReader
{
    const uint8_t* at;
    const uint8_t* end;
    bool failed = false;

    bool U32(uint32_t* value, bool bigEndian = true)
    {
        // Compares the remaining length instead of advancing first, so the pointer stays within
        // the buffer even when the read fails.
        if (failed || end - at < 4)
            return failed = true, false;
        *value = bigEndian ? (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3]
                           : (uint32_t(at[3]) << 24) | (uint32_t(at[2]) << 16) | (uint32_t(at[1]) << 8) | at[0];
        at += 4;
        return true;
    }
    bool Text(std::string* text)
    {
        if (failed)
            return false;
        // The terminator has to lie inside the buffer: the bytes 'a', 'b', 0 give "ab" and advance
        // by three. Without one, the position stays where it was and the reader is failed.
        const void* nul = std::memchr(at, 0, static_cast<size_t>(end - at));
        if (nul == nullptr)
            return failed = true, false;
        const uint8_t* stop = static_cast<const uint8_t*>(nul);
        text->assign(reinterpret_cast<const char*>(at), static_cast<size_t>(stop - at));
        at = stop + 1;
        return true;
    }
    bool Skip(size_t n)
    {
        if (failed || static_cast<size_t>(end - at) < n)
            return failed = true, false;
        at += n;
        return true;
    }
};

const char kLockFileName[] = "__lock";
} // namespace

// --- Header ------------------------------------------------------------------------------------

int WebStreamHeader::Parse(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    // Parsing starts from the first byte on each call, so after kNeedMoreData the caller retries
    // with a longer buffer. Fields are filled along the way; valid is set only at the very end.
    ByteReader reader{begin, end};
    std::string signature;
    if (!reader.Text(&signature))
        return kNeedMoreData;
    if (signature != "OlvexWeb" && signature != "OlvexRaw")
        return kNotWebStream;
    header.compressed = signature == "OlvexWeb";

    uint32_t levelCount = 0;
    uint32_t levelsBeforeStart = 0;
    if (!reader.U32(&header.streamVersion) || !reader.Text(&header.firstText) || !reader.Text(&header.secondText) ||
        !reader.U32(&header.unusedSize) || !reader.U32(&header.headerSize))
        return kNeedMoreData;
    // headerSize is measured from the first byte, so this waits until the whole declared header
    // has arrived.
    if (header.headerSize > static_cast<uint32_t>(end - begin))
        return kNeedMoreData;
    if (!reader.U32(&levelsBeforeStart) || !reader.U32(&levelCount))
        return kNeedMoreData;
    // A contradiction that more bytes cannot cure, hence not kNeedMoreData.
    if (levelsBeforeStart > levelCount)
        return kNotWebStream;
    // Each level takes 8 bytes: a count the bytes cannot hold is only more data to wait for.
    if (static_cast<uint64_t>(levelCount) * 8 > static_cast<uint64_t>(reader.end - reader.at))
        return kNeedMoreData;
    header.levelsBeforeStart = static_cast<int32_t>(levelsBeforeStart);
    header.levels.resize(levelCount);
    for (WebStreamLevel& level : header.levels)
    {
        if (!reader.U32(&level.first) || !reader.U32(&level.uncompressedEnd))
            return kNeedMoreData;
    }
    // Version 1 ends after the levels and leaves 0 here, version 2 adds this size, and version 3
    // adds four more bytes, which are passed over.
    header.completeFileSize = 0;
    if (header.streamVersion >= 2 && !reader.U32(&header.completeFileSize))
        return kNeedMoreData;
    if (header.streamVersion >= 3 && !reader.Skip(4))
        return kNeedMoreData;
    header.valid = true;
    return kParsed;
}

// --- Directory and errors ----------------------------------------------------------------------

FileStream::FileStream() = default;

FileStream::~FileStream()
{
    // The folder may lie in the memory file system, so it is removed before that is released.
    RemoveDirectory();
    if (m_AcquiredMemoryFileSystem)
        FileSystemRegistryInstance().ReleaseMemoryFileSystem();
}

void FileStream::SetError(const std::string& text)
{
    // Text and flag change under one lock. A later error replaces an earlier one, and an empty
    // text clears the flag.
    ScopedMutexLock lock(m_ErrorMutex);
    m_Error = text;
    m_HasError = !text.empty();
}

void FileStream::ClearError()
{
    SetError(std::string());
}

std::string FileStream::GetError() const
{
    ScopedMutexLock lock(m_ErrorMutex);
    return m_Error;
}

std::vector<FileStreamEntry> FileStream::GetEntries()
{
    // Returns a copy, so a caller can walk the list while the writing thread publishes further
    // paths.
    ScopedMutexLock lock(m_EntriesMutex);
    return m_Entries;
}

std::string FileStream::GetDirectory() const
{
    return m_Directory;
}

void FileStream::AddEntry(const std::string& name, uint64_t start, uint64_t end)
{
    // Takes no lock: ContinueDirectory calls it with m_EntriesMutex held. Note that the
    // initializer puts end before start.
    m_Entries.push_back(FileStreamEntry{name, std::string(), end, start});
}

bool FileStream::ReadDirectory(const uint8_t* data, size_t length)
{
    {
        ScopedMutexLock lock(m_EntriesMutex);
        m_Entries.clear();
    }
    m_DirectoryCountRead = false;
    m_DirectoryConsumed = 0;
    m_DirectoryPreviousEnd = 0;
    // ContinueDirectory uses this as its upper bound for the number of entries.
    m_BytesReceived = length;
    size_t used = 0;
    const DirectoryResult result = ContinueDirectory(data, length, &used);
    // Here all the bytes are already present, so a directory that merely stops early is an error.
    // A bad one has set its own text.
    if (result == kDirectoryIncomplete)
        SetError("Invalid Olvex Web File (Can't read Directory).");
    return result == kDirectoryComplete;
}

FileStream::DirectoryResult FileStream::ContinueDirectory(const uint8_t* data, size_t length, size_t* used)
{
    m_DirectoryBytesRead += length;
    // SetError is called below while this lock is held, so the order is entries mutex, then error
    // mutex. Nothing that holds the error mutex may ask for the entries mutex.
    ScopedMutexLock lock(m_EntriesMutex);
    ByteReader reader{data, data + length};
    *used = 0;
    if (!m_DirectoryCountRead)
    {
        if (!reader.U32(&m_DirectoryCount))
            return kDirectoryIncomplete;
        // Remembered across calls: the next call gets bytes that start at an entry, not at the
        // count.
        m_DirectoryCountRead = true;
        *used = 4;
    }
    auto bad = [this](const std::string& text) {
        SetError("Invalid Olvex Web File (" + text + ").");
        return kDirectoryBad;
    };
    // The count is only what the directory claims: entries are taken as their bytes arrive, and
    // no more of them than the stream has bytes (LZMA packs a run of entries into a few bytes).
    while (m_Entries.size() < m_DirectoryCount)
    {
        // An entry is taken whole or not at all. If its bytes run out, used still marks the end of
        // the last whole entry, and the next call reads this name again from its start.
        std::string name;
        uint32_t offset = 0;
        uint32_t size = 0;
        if (!reader.Text(&name) || !reader.U32(&offset) || !reader.U32(&size))
        {
            m_DirectoryConsumed += *used;
            return kDirectoryIncomplete;
        }
        if (m_Entries.size() >= m_BytesReceived)
            return bad("More directory entries than bytes received");
        *used = static_cast<size_t>(reader.at - data);
        const std::string normalized = NormalizePath(name, false);
        // The files must stay inside the stream's folder: no absolute names, no climbing out.
        const bool escapes = normalized.empty() || normalized.front() == '/' || normalized == ".." ||
                             normalized.compare(0, 3, "../") == 0;
        // Entries must lie back to back in increasing order so that no byte range is written twice.
        const uint64_t end = static_cast<uint64_t>(offset) + size;
        // The sum is formed in 64 bits: offset 0xFFFFFFFF with size 2 gives 0x100000001 and is
        // refused, where 32 bits would wrap to 1. After an entry covering 100 to 150 the next may
        // start at 150, but not at 149.
        if (escapes || end > UINT32_MAX || offset < m_DirectoryPreviousEnd)
            return bad("Bad directory entry '" + name + "'");
        m_DirectoryPreviousEnd = end;
        AddEntry(normalized, offset, end);
    }
    // Adds up over the calls to the directory's length in the stream. The count (4 bytes) and one
    // entry named "a" (2 + 4 + 4) make 14, so its data may start at 14 or later. Offsets do not
    // decrease, so testing the first entry covers the others.
    m_DirectoryConsumed += *used;
    // Entries are written from the bytes that follow the directory, so none may lie over it.
    if (!m_Entries.empty() && m_Entries.front().start < m_DirectoryConsumed)
        return bad("Bad directory entry '" + m_Entries.front().name + "'");
    // Two entries of one name would write one file twice.
    std::vector<uint32_t> byName(m_Entries.size());
    for (uint32_t i = 0; i < byName.size(); ++i)
        byName[i] = i;
    // Sorts indices rather than the entries, because WriteEntryBytes needs m_Entries to stay in
    // offset order. Equal names end up next to each other.
    std::sort(byName.begin(), byName.end(),
              [this](uint32_t a, uint32_t b) { return m_Entries[a].name < m_Entries[b].name; });
    for (size_t i = 1; i < byName.size(); ++i)
    {
        if (m_Entries[byName[i]].name == m_Entries[byName[i - 1]].name)
            return bad("Two directory entries named '" + m_Entries[byName[i]].name + "'");
    }
    return kDirectoryComplete;
}

bool FileStream::CheckEntriesComplete()
{
    if (!m_DirectoryParsed)
    {
        SetError("Invalid Olvex Web File (Can't read Directory).");
        return false;
    }
    // Entries before m_NextEntry are known to be complete, so the search starts there.
    for (size_t i = m_NextEntry; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].path.empty())
        {
            SetError("Invalid Olvex Web File (Entry '" + m_Entries[i].name + "' is incomplete).");
            return false;
        }
    }
    return true;
}

bool FileStream::CheckCRC()
{
    // An expected value of 0 means that no check was asked for; WriteEntryBytes then keeps no
    // running value either.
    if (m_ExpectedCRC == 0)
        return true;
    const uint32_t calculated = Crc32End(m_RunningCRC);
    if (calculated != m_ExpectedCRC)
    {
        SetError(FormatToString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                                m_ExpectedCRC, calculated));
        return false;
    }
    return true;
}

// --- Entry files -------------------------------------------------------------------------------

bool FileStream::CreateEntryFile(const std::string&, uint64_t)
{
    // By default nothing has to exist before the entry's file is opened for writing.
    return true;
}

bool FileStream::PrepareCacheDirectory()
{
    // This default provides no folder, so WriteEntryBytes stops before it opens any file.
    return false;
}

bool FileStream::WriteEntryBytes(const uint8_t* data, size_t n, uint64_t d)
{
    // d is the stream position of data[0]. Until the directory is complete, pieces go only into
    // m_Accumulated.
    if (!m_DirectoryParsed)
    {
        // Only the bytes after the last complete entry are kept: each piece resumes there.
        m_Accumulated.insert(m_Accumulated.end(), data, data + n);
        size_t used = 0;
        const DirectoryResult result = ContinueDirectory(m_Accumulated.data(), m_Accumulated.size(), &used);
        if (result == kDirectoryBad)
            return false;
        // Drops the entries already taken, so the next call sees the unread rest followed by the
        // new piece.
        m_Accumulated.erase(m_Accumulated.begin(), m_Accumulated.begin() + static_cast<std::ptrdiff_t>(used));
        if (result == kDirectoryIncomplete)
            return true;
        // From here the same piece goes on to the entry loop with its own data and d, since its
        // tail may already belong to the first entry. Earlier pieces cannot hold entry bytes: the
        // directory ended in this one, and no entry may start before its end.
        m_DirectoryParsed = true;
        // Swapping with an empty vector gives the memory back, which clear would not do.
        std::vector<uint8_t>().swap(m_Accumulated);
        if (!PrepareCacheDirectory())
            return false;
        SetFileFlags(m_Directory, 3, 3);
        m_LockFile.Open(JoinPath(m_Directory, kLockFileName).c_str(), kFileWrite, 0);
        if (m_ExpectedCRC != 0)
            m_RunningCRC = Crc32Begin();
    }

    // Entries lie after the directory, in order and apart (ReadDirectory), and the bytes come in
    // order: a piece reaches from the first unfinished entry on, one file open at a time. Only
    // this thread changes the list; paths are published under its mutex for other readers.
    for (size_t i = m_NextEntry; i < m_Entries.size(); ++i)
    {
        FileStreamEntry& entry = m_Entries[i];
        // A piece that ends exactly at the start still goes on, with a count of 0. An empty entry
        // at 100 to 100 needs this: it is completed by the piece ending at 100, because the next
        // one begins at d = 100 and is skipped by the test below.
        if (d + n < entry.start)
            break;
        if (d >= entry.end)
            continue;
        const std::string path = JoinPath(m_Directory, entry.name);
        if (i != m_OpenEntry)
        {
            if (m_OpenEntry != kNoEntry)
                break;
            if (!CreateDirectoryRecursive(DeleteLastPathComponent(path)) || !CreateEntryFile(path, entry.end - entry.start))
            {
                // The entry keeps its empty path, and the error makes Finish fail. The loop only
                // goes on to the entries behind it.
                SetError("Couldn't create cache file in memory!");
                continue;
            }
            if (!m_EntryFile.Open(path.c_str(), kFileWrite, 0))
            {
                SetError("Couldn't open the cache file!");
                continue;
            }
            m_OpenEntry = i;
        }
        const uint64_t size = entry.end - entry.start;
        // Overlap of the piece with the entry. For an entry at 100 to 150, a piece with d = 80 and
        // n = 40 skips 20 buffer bytes and writes 20 at file offset 0. The next, with d = 120 and
        // n = 40, writes min(30, 40) = 30 at file offset 20, which reaches the size of 50.
        const uint64_t fileOffset = d > entry.start ? d - entry.start : 0;
        const uint64_t bufferOffset = entry.start > d ? entry.start - d : 0;
        const uint64_t count = std::min(size - fileOffset, static_cast<uint64_t>(n) - bufferOffset);
        if (count > 0 && !m_EntryFile.WriteAt(fileOffset, data + bufferOffset, count))
            SetError("Couldn't write to the cache file!");
        m_BytesWritten += static_cast<int64_t>(count);
        // Covers entry bytes only, in stream order; the directory and gaps between entries are
        // left out.
        if (m_ExpectedCRC != 0)
            m_RunningCRC = Crc32Update(m_RunningCRC, data + bufferOffset, count);
        if (fileOffset + count >= size)
        {
            m_EntryFile.Close();
            m_OpenEntry = kNoEntry;
            // The path is set after the file is closed, so a reader that sees a path can open a
            // complete file.
            ScopedMutexLock lock(m_EntriesMutex);
            entry.path = path;
        }
    }
    // Moves past finished entries only. One that could not be created holds the index back, so
    // CheckEntriesComplete still meets it.
    while (m_NextEntry < m_Entries.size() && !m_Entries[m_NextEntry].path.empty())
        ++m_NextEntry;
    return true;
}

void FileStream::CloseFiles()
{
    // Can be called repeatedly: Finish calls it, and RemoveDirectory does so again later.
    if (m_EntryFile.IsOpen())
        m_EntryFile.Close();
    m_OpenEntry = kNoEntry;
    if (m_LockFile.IsOpen())
        m_LockFile.Close();
}

void FileStream::RemoveDirectory()
{
    // Files are closed before they are deleted. Clearing m_Directory at the end turns a second
    // call, such as the base destructor's, into a no-op.
    CloseFiles();
    if (m_Directory.empty())
        return;
    if (IsDirectoryAtPath(m_Directory))
    {
        DeletePathRecursive(JoinPath(m_Directory, kLockFileName));
        for (const FileStreamEntry& entry : GetEntries())
        {
            if (!entry.path.empty())
                DeletePathRecursive(entry.path);
        }
        DeletePathRecursive(m_Directory);
    }
    m_Directory.clear();
}

// --- Folders -----------------------------------------------------------------------------------

bool FileStream::PrepareMemoryDirectory()
{
    // Acquired once per stream however often this runs; the flag tells the destructor to release
    // it.
    if (!m_AcquiredMemoryFileSystem)
    {
        FileSystemRegistryInstance().AcquireMemoryFileSystem();
        m_AcquiredMemoryFileSystem = true;
    }
    // Streams write their folders concurrently: claiming a name must be one step per process.
    static Mutex s_ClaimMutex;
    ScopedMutexLock lock(s_ClaimMutex);
    auto claim = [this](const std::string& candidate) {
        FilePathEntry entry(candidate);
        if (entry.Exists() || !CreateDirectoryRecursive(candidate))
            return false;
        m_Directory = candidate;
        return true;
    };
    const std::vector<FileStreamEntry> entries = GetEntries();
    if (!entries.empty())
    {
        // The first entry's file name can name the folder: "CAB-12" asks for "mem:/CAB-12". If
        // that is taken, no other marker is tried and the numbered names follow, from
        // "mem:/OlvexWebStream-1".
        const std::string component = LastPathComponent(entries.front().name);
        for (const char* marker : {"CAB-", "BuildPlayer-", "CustomAssetBundle-"})
        {
            if (component.find(marker) != std::string::npos)
            {
                if (claim("mem:/" + component))
                    return true;
                break;
            }
        }
    }
    for (int i = 1; i <= 9999; ++i)
    {
        if (claim(FormatToString("mem:/OlvexWebStream-%d", i)))
            return true;
    }
    m_Directory.clear();
    SetError("Couldn't create cache directory!");
    return false;
}

bool FileStream::PrepareDiskCacheDirectory(const std::string&, const Hash128&)
{
    // With no current cache the folder name stays empty, and the test below returns before cache
    // is used.
    Cache* cache = GetCachingManager()->GetCurrentCache();
    // An existing cached copy stays until the new one is complete (FinalizeDiskCache).
    m_Directory = cache != nullptr ? GetTemporaryCacheFolder() : std::string();
    if (m_Directory.empty())
    {
        SetError("Couldn't create cache directory!");
        return false;
    }
    const int64_t needed = static_cast<int64_t>(GetTotalSize());
    // A total the whole cache cannot hold is refused before anything is evicted to make room for it.
    if (needed > cache->GetMaximumBytes() || !cache->FreeSpace(needed))
    {
        SetError("Not enough space in cache to write file.");
        return false;
    }
    return true;
}

bool FileStream::FinalizeDiskCache(const std::string& url, const Hash128& hash)
{
    Cache* cache = GetCachingManager()->GetCurrentCache();
    if (cache == nullptr || cache->GetFolderPath("", true).empty())
    {
        SetError("Couldn't write cache header file.");
        return false;
    }
    std::vector<std::string> names;
    for (const FileStreamEntry& entry : GetEntries())
        names.push_back(entry.name);
    // The info file is written while the folder is still temporary, so the cache receives it
    // together with the entries. A result of 0 bytes means failure.
    const int64_t headerBytes = WriteCacheItemInfoNow(m_Directory, names);
    if (headerBytes == 0)
    {
        SetError("Couldn't write cache header file.");
        return false;
    }
    m_BytesWritten += headerBytes;
    // The lock file is closed and deleted before the move, so it does not end up in the cached
    // item.
    if (m_LockFile.IsOpen())
        m_LockFile.Close();
    DeletePathRecursive(JoinPath(m_Directory, kLockFileName));

    const std::string target = cache->GetFolderPath(Cache::ItemFolderName(url, hash), false);
    if (IsDirectoryAtPath(target))
    {
        // The index drops the old copy before its files go, so it does not list a folder that is
        // being deleted.
        cache->ForgetItemFolder(target);
        DeletePathRecursive(target);
        // Looks again whether the folder is gone, as the move needs the target path to be free.
        if (IsDirectoryAtPath(target))
        {
            SetError("Couldn't remove existing cached file.");
            return false;
        }
    }
    if (!MoveIntoCache(m_Directory, target))
    {
        SetError("Couldn't move cache data into place.");
        return false;
    }
    // The files now belong to the cache. With no directory recorded, RemoveDirectory leaves them
    // alone when the stream is destroyed.
    m_Directory.clear();
    for (const std::string& name : names)
        SetFileFlags(JoinPath(target, name), 3, 3);
    ConsolePrintf("%s cached to %s\n", url.c_str(), target.c_str());
    // The size handed over includes the info file, which was added to m_BytesWritten above.
    cache->IndexItemFolder(target, static_cast<int32_t>(m_BytesWritten));
    return true;
}

// --- LZMA allocator ----------------------------------------------------------------------------

namespace
{
// 8 MiB, or 8388608 bytes. Only a request of exactly this size can use the kept buffer.
constexpr size_t kDictionarySize = 0x800000;

// One dictionary buffer kept between streams, so that streams following one another need not
// allocate it anew. The mutex guards both fields.
struct DictionaryCache
{
    Mutex mutex;
    void* buffer = nullptr;
    bool inUse = false;
};

DictionaryCache& Dictionary()
{
    static DictionaryCache cache;
    return cache;
}

void* LzmaAlloc(void*, size_t size)
{
    if (size == kDictionarySize)
    {
        DictionaryCache& cache = Dictionary();
        ScopedMutexLock lock(cache.mutex);
        // One stream at a time holds the kept buffer; a second one running alongside falls through
        // to an allocation of its own.
        if (!cache.inUse)
        {
            if (cache.buffer == nullptr)
                cache.buffer = OLVEX_MALLOC_ALIGNED(kMemFile, size, 16);
            // A failed allocation leaves the cache free, so a later request tries again.
            cache.inUse = cache.buffer != nullptr;
            return cache.buffer;
        }
    }
    return OLVEX_MALLOC_ALIGNED(kMemFile, size, 16);
}

void LzmaFree(void*, void* address)
{
    // Must come before the comparison below: an empty cache's buffer is null too and would match.
    if (address == nullptr)
        return;
    DictionaryCache& cache = Dictionary();
    {
        ScopedMutexLock lock(cache.mutex);
        if (address == cache.buffer)
        {
            // The kept buffer is only marked free and stays allocated until
            // FreeWebStreamDictionaryBuffer.
            cache.inUse = false;
            return;
        }
    }
    OLVEX_FREE(kMemFile, address);
}

ISzAlloc gLzmaAllocator = {LzmaAlloc, LzmaFree};
} // namespace

namespace
{
// 64 MiB by default. It is atomic because it can be changed while streams on other threads read
// it.
std::atomic<uint32_t> gDictionaryLimit{64u << 20};
}

void SetWebStreamDictionaryLimit(uint32_t bytes)
{
    gDictionaryLimit = bytes;
}

uint32_t GetWebStreamDictionaryLimit()
{
    return gDictionaryLimit.load();
}

void FreeWebStreamDictionaryBuffer()
{
    DictionaryCache& cache = Dictionary();
    ScopedMutexLock lock(cache.mutex);
    // A buffer in use is left alone: a decoder still works in it. Its memory then stays until a
    // later call finds it free.
    if (!cache.inUse)
    {
        OLVEX_FREE(kMemFile, cache.buffer);
        cache.buffer = nullptr;
    }
}

// --- Compressed stream -------------------------------------------------------------------------

struct CompressedFileStream::Decoder
{
    CLzmaDec state;
};

CompressedFileStream::CompressedFileStream() = default;

CompressedFileStream::~CompressedFileStream()
{
    ReleaseDecoder();
}

void CompressedFileStream::ReleaseDecoder()
{
    if (m_Decoder != nullptr)
    {
        // Must use the allocator that LzmaDec_Allocate was given, so that a kept dictionary goes
        // back to the cache.
        LzmaDec_Free(&m_Decoder->state, &gLzmaAllocator);
        OLVEX_DELETE(m_Decoder, kMemFile);
        m_Decoder = nullptr;
    }
    m_DecoderReady = false;
    std::vector<uint8_t>().swap(m_Output);
}

CompressedFileStreamMemory::~CompressedFileStreamMemory()
{
    RemoveDirectory();
}

void CompressedFileStream::Process(const uint8_t* data, size_t length)
{
    // After an error or Abort there may be no decoder, and this return keeps a new one from being
    // started in mid-stream.
    if (m_Aborted || HasError())
        return;
    m_BytesReceived += length;
    if (!m_DecoderReady)
    {
        // The first piece must hold the whole LZMA header; it is not collected over several
        // pieces.
        if (length < kLzmaHeaderSize)
        {
            SetError(FormatToString("Invalid Olvex Web File (LZMA header to short, got %d, needed %d).",
                                    static_cast<int>(length), static_cast<int>(kLzmaHeaderSize)));
            return;
        }
        m_Decoder = OLVEX_NEW(Decoder, kMemFile)();
        LzmaDec_Construct(&m_Decoder->state);
        // The stream declares its dictionary size: it is allocated only up to the limit.
        CLzmaProps props;
        SRes result = LzmaProps_Decode(&props, data, LZMA_PROPS_SIZE);
        if (result == SZ_OK && props.dicSize > GetWebStreamDictionaryLimit())
            result = SZ_ERROR_UNSUPPORTED;
        if (result == SZ_OK)
            result = LzmaDec_Allocate(&m_Decoder->state, data, LZMA_PROPS_SIZE, &gLzmaAllocator);
        if (result != SZ_OK)
        {
            SetError(FormatToString(
                "Invalid Olvex Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                static_cast<int>(result), data[0], data[1], data[2], data[3], data[4]));
            OLVEX_DELETE(m_Decoder, kMemFile);
            m_Decoder = nullptr;
            return;
        }
        LzmaDec_Init(&m_Decoder->state);
        // The uncompressed size, lowest byte first: bytes 5 to 8 of 00 00 10 00 give 0x00100000,
        // or 1048576. The loop below uses it to size the last slice.
        m_Total = uint32_t(data[5]) | (uint32_t(data[6]) << 8) | (uint32_t(data[7]) << 16) | (uint32_t(data[8]) << 24);
        m_Output.resize(kSliceSize);
        data += kLzmaHeaderSize;
        length -= kLzmaHeaderSize;
        m_DecoderReady = true;
    }
    // Runs until the decoder yields nothing more, not until the input is used up: a few input
    // bytes can expand into many slices. The decoder keeps its state between calls, so a piece may
    // end anywhere in the compressed data.
    for (;;)
    {
        const uint64_t done = m_Decompressed.load();
        SizeT room = kSliceSize;
        ELzmaFinishMode finish = LZMA_FINISH_ANY;
        // The last slice asks for just the bytes still due, and LZMA_FINISH_END tells the decoder
        // that the stream ends there. With a total of 100 and a slice of 64, the second pass asks
        // for 36.
        if (done + kSliceSize > m_Total.load())
        {
            room = static_cast<SizeT>(m_Total.load() - done);
            finish = LZMA_FINISH_END;
        }
        // Both counts go in as limits and come back as results: room as bytes produced, consumed
        // as input used.
        SizeT consumed = length;
        ELzmaStatus status;
        const SRes result = LzmaDec_DecodeToBuf(&m_Decoder->state, m_Output.data(), &room, data, &consumed, finish, &status);
        if (result != SZ_OK)
        {
            SetError("Invalid Olvex Web File (Decompression Failure).");
            return;
        }
        // Either the input is exhausted or the total has been reached.
        if (room == 0)
            return;
        if (!WriteEntryBytes(m_Output.data(), room, done))
            return;
        // Advanced only after the slice has been handed on, and it gives the stream position of
        // the next slice.
        m_Decompressed = done + room;
        data += consumed;
        length -= consumed;
    }
}

bool CompressedFileStream::Finish()
{
    // The checks stop at the first failure, so its error text is not replaced by a later one.
    // FinalizeCache runs only for a stream that passed them all.
    bool ok = !m_Aborted && !HasError() && CheckEntriesComplete() && CheckCRC();
    ok = ok && FinalizeCache();
    // After a failure the decoder stays until Abort or the destructor releases it.
    if (ok)
        ReleaseDecoder();
    CloseFiles();
    return ok;
}

void CompressedFileStream::Abort()
{
    // The flag makes later calls of Process and Finish fail early. Files and folder stay until the
    // stream is destroyed.
    m_Aborted = true;
    ReleaseDecoder();
}

// --- Uncompressed stream -----------------------------------------------------------------------

UncompressedFileStream::~UncompressedFileStream()
{
    RemoveDirectory();
}

bool UncompressedFileStream::CreateEntryFile(const std::string& path, uint64_t)
{
    // Writes an empty file, so the entry exists on its path before WriteEntryBytes opens it.
    return WriteBytesToFile(nullptr, 0, path);
}

void UncompressedFileStream::Process(const uint8_t* data, size_t length)
{
    if (m_Aborted)
        return;
    if (m_Processed.load() > m_ExpectedSize)
    {
        OLVEX_ERROR("Processing more than expected, %d < %d", static_cast<int>(m_ExpectedSize),
                    static_cast<int>(m_Processed.load()));
        return;
    }
    m_BytesReceived += length;
    while (length > 0 && !HasError())
    {
        // Cutting the piece into slices lets m_Processed advance in small steps and stops the work
        // soon after an error.
        const size_t slice = std::min(length, kSliceSize);
        if (!WriteEntryBytes(data, slice, m_Processed.load()))
            return;
        m_Processed += slice;
        data += slice;
        length -= slice;
    }
}

bool UncompressedFileStream::Finish()
{
    const bool ok = !m_Aborted && !HasError() && CheckEntriesComplete() && CheckCRC() && FinalizeCache();
    // Closes the files on failure as well, since a broken-off stream can still have an entry file
    // and the lock file open.
    CloseFiles();
    return ok;
}
