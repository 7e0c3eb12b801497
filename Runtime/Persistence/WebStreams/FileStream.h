#pragma once
// Web streams: one downloadable file that packs several files behind a big-endian header,
// and the FileStream family that turns the stream's payload, as it arrives, into ordinary
// files under "mem:/" (memory classes) or in the download cache (disk-cache classes).
//
// Layout (big-endian; texts NUL-terminated):
//   signature "OlvexWeb" (LZMA payload) | "OlvexRaw" (stored payload)
//   u32 streamVersion, text, text, u32 unused, u32 headerSize,
//   u32 levelsBeforeStart, u32 levelCount, levelCount x {u32, u32 uncompressedEnd},
//   u32 completeFileSize (version >= 2), 4 reserved bytes (version >= 3)
// Payload at headerSize; "OlvexWeb" wraps it as 5 LZMA property bytes, an 8-byte
// little-endian size (low 4 bytes used) and the compressed data. Decompressed, it starts
// with the directory: u32 count, count x {name text, u32 offset, u32 size}.
//
// Threads: Process, Finish and Abort run on one thread at a time (the stream's
// decompression thread); GetCacheKind and GetProcessedSize may be read from the main thread.
// Failures: never thrown; the error text is set and stays set.

#include "Services/Files/FileAccessor.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/ValueTypes.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class MemoryFileSystem;

struct WebStreamLevel
{
    uint32_t first;
    uint32_t uncompressedEnd;
};

struct WebStreamHeader
{
    enum ParseResult { kParsed = 0, kNeedMoreData = 1, kNotWebStream = 2 };

    uint32_t streamVersion = 0;
    std::string firstText;
    std::string secondText;
    uint32_t unusedSize = 0;
    uint32_t headerSize = 0;
    uint32_t completeFileSize = 0;
    int32_t levelsBeforeStart = 0;
    std::vector<WebStreamLevel> levels;
    bool valid = false;
    bool compressed = false;

    // Reads from begin and never past end.
    static int Parse(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end);
};

struct FileStreamEntry
{
    std::string name;
    std::string path; // empty until the entry's file is complete
    uint64_t end;
    uint64_t start;
};

enum FileStreamCacheKind
{
    kCompressedMemory = 0,
    kCompressedDiskCache = 1,
    kUncompressedMemory = 2,
    kUncompressedDiskCache = 3,
};

class FileStream
{
public:
    static constexpr size_t kSliceSize = 0x40000;

    FileStream();
    virtual ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    virtual void Process(const uint8_t* data, size_t length) = 0;
    virtual bool Finish() = 0;
    virtual void Abort() = 0;
    virtual int GetCacheKind() const = 0;
    virtual uint64_t GetTotalSize() const = 0;
    virtual uint64_t GetProcessedSize() const = 0;
    virtual void AddEntry(const std::string& name, uint64_t start, uint64_t end);

    // Rebuilds the entry list from a whole directory. Entry names that leave the stream's
    // folder, two entries of one name, and entries that overlap the directory or each other or
    // run backwards fail the stream for good. So does a directory that lists more entries than
    // the stream has bytes so far (packed ones for LZMA): what a directory holds in memory stays
    // within the download, however many entries it declares.
    bool ReadDirectory(const uint8_t* data, size_t length);

    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    std::string GetError() const;
    bool HasError() const { return m_HasError.load(); }
    std::vector<FileStreamEntry> GetEntries();
    // Bytes the directory reader has been given to look at, over all its passes.
    uint64_t GetDirectoryBytesRead() const { return m_DirectoryBytesRead.load(); }
    // The folder the files are written into (a "mem:/" folder or a temporary cache folder).
    std::string GetDirectory() const;

protected:
    // Chooses and creates the folder once the directory is known; false with the error set.
    virtual bool PrepareCacheDirectory();
    // Called before an entry's file is opened for writing; the memory file system needs
    // the file to exist at its full size first.
    virtual bool CreateEntryFile(const std::string& path, uint64_t size);
    virtual bool FinalizeCache() { return true; }

    void SetError(const std::string& text);
    void ClearError();
    bool CheckCRC();
    // At the finish: the directory was read whole and every entry's file is complete.
    bool CheckEntriesComplete();
    // Writes bytes at decompressed position d into every entry they overlap (collecting
    // and reading the directory first). False once the stream failed.
    bool WriteEntryBytes(const uint8_t* data, size_t n, uint64_t d);
    // Picks a fresh "mem:/" folder named after the first entry or numbered.
    bool PrepareMemoryDirectory();
    // Moves the written folder into the cache under the URL's item name.
    bool FinalizeDiskCache(const std::string& url, const Hash128& hash);
    bool PrepareDiskCacheDirectory(const std::string& url, const Hash128& hash);
    void CloseFiles();
    // Deletes "__lock", every completed entry file and the folder.
    void RemoveDirectory();

    std::vector<FileStreamEntry> m_Entries;
    Mutex m_EntriesMutex;
    uint32_t m_ExpectedCRC = 0;
    uint32_t m_RunningCRC = 0;
    std::string m_Directory;
    int64_t m_BytesWritten = 0;
    bool m_DirectoryParsed = false;
    // The stream's bytes given to Process so far, as they came (packed for LZMA).
    uint64_t m_BytesReceived = 0;

private:
    enum DirectoryResult { kDirectoryIncomplete, kDirectoryComplete, kDirectoryBad };
    // Reads on from the last complete entry; *used = the bytes of data that are now read.
    DirectoryResult ContinueDirectory(const uint8_t* data, size_t length, size_t* used);

    mutable Mutex m_ErrorMutex;
    std::string m_Error;
    std::atomic<bool> m_HasError{false};
    std::atomic<uint64_t> m_DirectoryBytesRead{0};
    // Directory reading state: the declared count, how far the directory has been read, and
    // the bytes after the last complete entry.
    uint32_t m_DirectoryCount = 0;
    bool m_DirectoryCountRead = false;
    uint64_t m_DirectoryConsumed = 0;
    uint64_t m_DirectoryPreviousEnd = 0;
    std::vector<uint8_t> m_Accumulated;
    DiskFile m_LockFile;
    DiskFile m_EntryFile;
    static constexpr size_t kNoEntry = ~size_t(0);
    size_t m_OpenEntry = kNoEntry;
    // Entries before this one are complete.
    size_t m_NextEntry = 0;
    bool m_AcquiredMemoryFileSystem = false;
};

class CompressedFileStream : public FileStream
{
public:
    static constexpr size_t kLzmaHeaderSize = 13;

    CompressedFileStream();
    ~CompressedFileStream() override;

    void Process(const uint8_t* data, size_t length) override;
    bool Finish() override;
    void Abort() override;
    uint64_t GetTotalSize() const override { return m_Total.load(); }
    uint64_t GetProcessedSize() const override { return m_Decompressed.load(); }

protected:
    void ReleaseDecoder();

    struct Decoder;
    Decoder* m_Decoder = nullptr;
    bool m_DecoderReady = false;
    std::atomic<uint64_t> m_Total{0};
    std::atomic<uint64_t> m_Decompressed{0};
    std::vector<uint8_t> m_Output;
    bool m_Aborted = false;
};

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    ~CompressedFileStreamMemory() override;
    int GetCacheKind() const override { return kCompressedMemory; }

protected:
    bool PrepareCacheDirectory() override { return PrepareMemoryDirectory(); }
};

class CompressedFileStreamDiskCache : public CompressedFileStreamMemory
{
public:
    CompressedFileStreamDiskCache(const std::string& url, const Hash128& hash) : m_URL(url), m_Hash(hash) {}
    int GetCacheKind() const override { return kCompressedDiskCache; }

protected:
    bool FinalizeCache() override { return FinalizeDiskCache(m_URL, m_Hash); }
    bool PrepareCacheDirectory() override { return PrepareDiskCacheDirectory(m_URL, m_Hash); }

private:
    std::string m_URL;
    Hash128 m_Hash;
};

class UncompressedFileStream : public FileStream
{
public:
    ~UncompressedFileStream() override;

    void Process(const uint8_t* data, size_t length) override;
    bool Finish() override;
    void Abort() override { m_Aborted = true; }
    int GetCacheKind() const override { return kUncompressedMemory; }
    uint64_t GetTotalSize() const override { return m_ExpectedSize; }
    uint64_t GetProcessedSize() const override { return m_Processed.load(); }
    void SetExpectedSize(uint64_t size) { m_ExpectedSize = size; }

protected:
    bool PrepareCacheDirectory() override { return PrepareMemoryDirectory(); }
    bool CreateEntryFile(const std::string& path, uint64_t size) override;

    uint64_t m_ExpectedSize = 0;
    std::atomic<uint64_t> m_Processed{0};
    bool m_Aborted = false;
};

class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    UncompressedFileStreamDiskCache(const std::string& url, const Hash128& hash) : m_URL(url), m_Hash(hash) {}
    int GetCacheKind() const override { return kUncompressedDiskCache; }

protected:
    bool FinalizeCache() override { return FinalizeDiskCache(m_URL, m_Hash); }
    bool PrepareCacheDirectory() override { return PrepareDiskCacheDirectory(m_URL, m_Hash); }
    bool CreateEntryFile(const std::string&, uint64_t) override { return true; }

private:
    std::string m_URL;
    Hash128 m_Hash;
};

// Process-wide cached 8 MiB dictionary of the LZMA decoder (shutdown and tests).
void FreeWebStreamDictionaryBuffer();
// The largest LZMA dictionary a stream may declare (default 64 MiB; the data writer uses 8 MiB);
// a larger one is refused with the LZMA header error.
void SetWebStreamDictionaryLimit(uint32_t bytes);
uint32_t GetWebStreamDictionaryLimit();
