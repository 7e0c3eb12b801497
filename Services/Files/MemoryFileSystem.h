#pragma once
// Memory file system: files that live in memory under a root such as "mem:/", so that
// downloaded or decompressed bytes can be read by path without touching the disk.
//
// Owns: the node table (key -> node) and one reference to each file's data; open files
// hold further references, so data outlives its node while a file is open.
// Threads: any thread; the table and node states are guarded by the file system's mutex,
// the bytes by each data object's own mutex. An open file belongs to one thread.
// Failures: false or 0; a refused open sets the entry's error code to kFileErrorOther.
// Keys fold ASCII capitals, so paths are case-insensitive.

#include "Services/Containers/ThreadSharedObject.h"
#include "Services/Files/FileSystem.h"
#include "Services/Threads/Threads.h"

#include <map>

// Bytes shared by reference count between a node and its open files.
class MemoryFileData : public ThreadSharedObject
{
public:
    // Drops one reference; the last one destroys the data (allocated under "File").
    void Release() { ThreadSharedObject::Release(kMemFile); }

    // Keeps the data's mutex until UnlockBuffer; *buffer is the bytes (null when empty).
    virtual bool LockBuffer(void** buffer) = 0;
    virtual void UnlockBuffer(void* buffer) = 0;
    virtual uint64_t Read(uint64_t offset, uint64_t length, void* destination) = 0;
    virtual uint64_t Write(uint64_t offset, uint64_t length, const void* source) = 0;
    virtual void SetLength(uint64_t length) = 0;
    virtual uint64_t Length() = 0;

protected:
    Mutex m_Mutex;
};

// Data in fixed-size blocks that are allocated when first written and never move.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    explicit MultiBlocksMemoryFileData(uint64_t blockSize = 8192);
    ~MultiBlocksMemoryFileData() override;

    bool LockBuffer(void** buffer) override;
    void UnlockBuffer(void* buffer) override;
    uint64_t Read(uint64_t offset, uint64_t length, void* destination) override;
    uint64_t Write(uint64_t offset, uint64_t length, const void* source) override;
    void SetLength(uint64_t length) override;
    uint64_t Length() override;

    // Blocks allocated so far (a block never written stays unallocated).
    size_t AllocatedBlockCount();

private:
    // Calls visit(block index, offset in block, bytes done, count) for each span of the
    // range that lies in one block; stops when visit answers false. Answers the bytes done.
    template <typename Visit>
    uint64_t ForEachBlockSpan(uint64_t offset, uint64_t length, Visit visit);

    dynamic_array<uint8_t*> m_Blocks{kMemFile};
    uint64_t m_BlockSize;
    uint64_t m_Length;
};

// Data in one contiguous block. Adopting a caller's block avoids a copy: an owned block
// is freed with the data; a borrowed one is never freed nor enlarged, and writes stop at
// its size.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    SingleBlockMemoryFileData(void* data, uint64_t length, bool takeOwnership);
    explicit SingleBlockMemoryFileData(uint64_t capacity);
    ~SingleBlockMemoryFileData() override;

    bool LockBuffer(void** buffer) override;
    void UnlockBuffer(void* buffer) override;
    uint64_t Read(uint64_t offset, uint64_t length, void* destination) override;
    uint64_t Write(uint64_t offset, uint64_t length, const void* source) override;
    void SetLength(uint64_t length) override;
    uint64_t Length() override;

private:
    bool Grow(uint64_t capacity);
    uint8_t* m_Data;
    uint64_t m_Length;
    uint64_t m_Capacity;
    bool m_Owned;
};

class IFile
{
public:
    IFile() = default;
    virtual ~IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;

    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t offset, uint64_t length, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(uint64_t length, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t offset, uint64_t length, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(uint64_t length, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Seek(int64_t offset, int origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Length() = 0;
    virtual bool IsMemoryBacked() { return true; }
};

class MemoryFile : public IFile
{
public:
    // Takes one reference of data (null gives a closed file).
    MemoryFile(MemoryFileData* data, int mode);
    ~MemoryFile() override;

    bool IsOpen() override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t offset, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t offset, uint64_t length, const void* data, uint64_t* bytesWritten) override;
    bool Write(uint64_t length, const void* data, uint64_t* bytesWritten) override;
    bool Seek(int64_t offset, int origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Length() override;

private:
    MemoryFileData* m_Data;
    int m_Mode;
    uint64_t m_Position;
};

class MemoryFileSystem : public FileSystemHandler
{
public:
    // The root keeps its text without one trailing "/".
    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;

    // Publishes a caller's block under a path (replacing what was there).
    bool AddFileFromMemory(const std::string& path, void* data, uint64_t length, bool takeOwnership);
    const std::string& Root() const { return m_Root; }
    // The table key of a path: after the root, without leading and one trailing "/",
    // ASCII capitals folded.
    std::string KeyOf(const char* path) const;

    bool Open(FilePathEntry& entry, int mode, int flags) override;
    bool ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool Read(FilePathEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FilePathEntry& entry, uint64_t offset, uint64_t length, const void* data,
                 uint64_t* bytesWritten) override;
    bool Write(FilePathEntry& entry, uint64_t length, const void* data, uint64_t* bytesWritten) override;
    bool Close(FilePathEntry& entry) override;
    bool Seek(FilePathEntry& entry, int64_t offset, int origin) override;
    uint64_t Position(FilePathEntry& entry) override;
    bool Truncate(FilePathEntry& entry, uint64_t length) override;
    uint64_t Size(FilePathEntry& entry) override;

    bool IsHandlerForPath(const char* path) override;
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* Name() const override { return "Memory"; }
    bool GetParentDirectory(const char* path, std::string* parent) override;
    bool IsDirectory(FilePathEntry& entry) override;
    DateTime GetModificationTime(FilePathEntry& entry) override;
    bool IsLocked(FilePathEntry& entry) override;
    bool CreateEmptyFile(FilePathEntry& entry) override;
    bool CreateDirectory(FilePathEntry& entry) override;
    bool Delete(FilePathEntry& entry, bool recursive) override;
    bool DeleteRecursive(FilePathEntry&) override { return false; }
    bool Move(FilePathEntry& source, FilePathEntry& destination) override;
    bool Enumerate(FilePathEntry& entry, FileEnumerationList* items, bool recursive, void* userData,
                   int exclusionFlags) override;
    bool Exists(FilePathEntry& entry) override;

private:
    enum NodeState { kNodeOpenForReading = 1, kNodeOpenForWriting = 2, kNodeClosed = 8 };
    struct Node
    {
        MemoryFileData* data = nullptr;
        DateTime modificationTime;
        int state = kNodeClosed;
    };
    typedef std::map<std::string, Node> NodeTable;

    Node* FindNode(const std::string& key);
    static IFile* OpenFile(FilePathEntry& entry) { return static_cast<IFile*>(entry.GetHandle()); }

    std::string m_Root;
    NodeTable m_Nodes;
    Mutex m_Mutex;
};
