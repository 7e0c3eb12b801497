#pragma once
// Open files of any handler, copying files and trees between handlers, the move that
// never loses data, and DiskFile, an owning open file with a running position.
//
// Owns: a FileAccessor owns a copy of its entry and the open file in it; a DiskFile owns
// its entry and accessor. Threads: an accessor or disk file belongs to one thread at a
// time; moves and copies take no lock. Failures: results; the move and DiskFile::Close
// report through the log only where a roll-back or clean-up itself fails.

#include "Services/Files/FileSystem.h"

class FileAccessor
{
public:
    FileAccessor() = default;
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool Open(const FilePathEntry& entry, int mode, int flags);
    bool Open(const char* path, int mode, int flags);
    bool Read(uint64_t length, void* buffer, uint64_t* bytesRead);
    bool ReadAt(uint64_t offset, uint64_t length, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t length, const void* data, uint64_t* bytesWritten);
    bool WriteAt(uint64_t offset, uint64_t length, const void* data, uint64_t* bytesWritten);
    bool Seek(int64_t offset, int origin);
    uint64_t Position();
    uint64_t Size();
    bool Close();

    FilePathEntry& Entry() { return m_Entry; }

private:
    FilePathEntry m_Entry;
    bool m_Open = false;
};

enum FileCopyOptions : int
{
    kCopyDeleteDestinationFirst = 1,
    kMoveBackupDestination = 2,
    kCopyRollBack = 4,
};

// The largest chunk a copy moves at once.
static const uint64_t kFileCopyChunkSize = 65536;

bool CopyFileOrDirectory(FilePathEntry& source, FilePathEntry& destination, int options);
// The copy of one file through two accessors, in chunks of at most kFileCopyChunkSize.
bool CopyFileThroughAccessors(FilePathEntry& source, FilePathEntry& destination);
bool MoveFileOrDirectory(FilePathEntry& source, FilePathEntry& destination, int options);

enum DiskFileFlags : int
{
    // Retry a refused open four more times, 0.2 s apart.
    kDiskFileRetryOpen = 2,
};

class DiskFile
{
public:
    DiskFile() = default;
    ~DiskFile();
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    bool Open(const char* path, int mode, int flags);
    bool Open(const FilePathEntry& entry, int mode, int flags);
    // A failed close is reported with the path and answered false; the file is let go
    // either way.
    bool Close();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

    uint64_t Read(void* buffer, uint64_t length);
    uint64_t ReadAt(uint64_t offset, void* buffer, uint64_t length);
    // True only when every byte was written; the position advances by what was written.
    bool Write(const void* data, uint64_t length);
    bool WriteAt(uint64_t offset, const void* data, uint64_t length);
    uint64_t GetPosition() const { return m_Position; }

private:
    FilePathEntry* m_Entry = nullptr;
    FileAccessor* m_Accessor = nullptr;
    uint64_t m_Position = 0;
};
