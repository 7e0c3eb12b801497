#pragma once
// Virtual file system: the registry of file-system handlers, path entries, the handler
// interface and the path-level functions the engine calls.
//
// Owns: the process-wide registry (default local handler, list of mounted handlers,
// the "mem:" memory file system and its use count), the current directory text and the
// archive-redirect handler.
// Threads: entries belong to one thread; handlers are called from any thread. The mount
// list is read without a lock: mount and unmount only while no other thread resolves paths.
// Failures: every operation answers false, 0 or an empty text; open, read, write, close and
// move also leave an error code in the entry (FileErrorCode). A path that does not fit the
// entry's buffer is refused (error code kFileErrorOther, no handler), never cut.

#include "Services/Containers/DynamicArray.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

class FileSystemHandler;
class FileAccessorHandler;
class MemoryFileSystem;
class LocalFileSystemiPhone;

enum FileErrorCode : int32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAccessDenied = 9,
    kFileErrorCrossDevice = 10,
    kFileErrorOther = 14,
};

enum FileOpenMode : int
{
    kFileRead = 0,
    kFileWrite = 1,
    kFileReadWrite = 2,
    kFileAppend = 3,
};

// Seek origins. Every handler counts an offset from the end backwards: origin 3 with
// offset 10 is ten bytes before the end. Any other origin fails and keeps the position.
enum FileSeekOrigin : int
{
    kFileSeekBegin = 1,
    kFileSeekCurrent = 2,
    kFileSeekEnd = 3,
};

// Exclusion flags of Enumerate.
enum FileEnumerateExclusion : int
{
    kExcludeHiddenFiles = 2,
    kExcludeHiddenDirectories = 4,
    kExcludeFiles = 8,
    kExcludeDirectories = 16,
    kExcludeDotNames = 32,
};

static const size_t kFilePathBufferSize = 1040;
static const size_t kFilePathMaxLength = kFilePathBufferSize - 1;

// errno of a failed system call as an entry's error code.
FileErrorCode FileErrorFromErrno(int error);

// True when the text fits a path buffer; copies it, terminated, with backslashes turned
// into slashes. Leaves the buffer untouched otherwise.
bool CopyPathText(char (&buffer)[kFilePathBufferSize], const char* text);

class FilePathEntry
{
public:
    FilePathEntry();
    explicit FilePathEntry(const char* path);
    explicit FilePathEntry(const std::string& path) : FilePathEntry(path.c_str()) {}
    FilePathEntry(const FilePathEntry& other);
    FilePathEntry& operator=(const FilePathEntry& other);
    ~FilePathEntry();

    // Resets the entry, stores the path and lets the chosen handler attach it. A path
    // longer than kFilePathMaxLength is refused: the entry stays empty, without handler,
    // with error code kFileErrorOther, and an error is reported.
    void SetPath(const char* path);
    void Reset();

    const char* Path() const { return m_Path; }
    std::string PathString() const { return m_Path; }
    FileSystemHandler* GetFileSystemHandler() const { return m_FileSystemHandler; }
    FileAccessorHandler* GetFileHandler() const { return m_FileHandler; }
    void* GetHandle() const { return m_Handle; }
    int32_t GetLastError() const { return m_LastError; }

    // For handlers: bind, store the open file and the error code, rewrite the path.
    void SetHandlers(FileSystemHandler* fileSystemHandler, FileAccessorHandler* fileHandler);
    void SetHandle(void* handle) { m_Handle = handle; }
    void SetLastError(int32_t error) { m_LastError = error; }
    bool ReplacePath(const char* path) { return CopyPathText(m_Path, path); }

    std::string GetLastPathComponent() const;

    // Shortcuts to the file-system handler (false or 0 without one).
    bool Delete(bool recursive);
    bool CreateDirectory();
    bool SetFlags(uint32_t mask, uint32_t values);
    bool IsDirectory();
    bool Exists();
    bool IsLocked();
    bool IsExistingDirectory() { return IsDirectory() && Exists(); }
    uint64_t Size();

private:
    char m_Path[kFilePathBufferSize];
    FileSystemHandler* m_FileSystemHandler;
    FileAccessorHandler* m_FileHandler;
    void* m_Handle;
    int32_t m_LastError;
};

// One result of Enumerate.
struct FileEnumerationItem
{
    char path[kFilePathBufferSize];
    DateTime modificationTime;
    bool isDirectory;
    bool isSymbolicLink;
    bool isHidden;
};
typedef dynamic_array<FileEnumerationItem> FileEnumerationList;

// The open-file half of a handler.
class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() = default;
    virtual bool Open(FilePathEntry& entry, int mode, int flags) = 0;
    virtual bool ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t length, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(FilePathEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(FilePathEntry& entry, uint64_t offset, uint64_t length, const void* data,
                         uint64_t* bytesWritten) = 0;
    virtual bool Write(FilePathEntry& entry, uint64_t length, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Close(FilePathEntry& entry) = 0;
    virtual bool Seek(FilePathEntry& entry, int64_t offset, int origin) = 0;
    virtual uint64_t Position(FilePathEntry& entry) = 0;
    virtual bool Truncate(FilePathEntry& entry, uint64_t length) = 0;
    virtual uint64_t Size(FilePathEntry& entry) = 0;
};

// A handler of the paths it claims. The defaults answer as a handler that supports
// nothing; the reserved operations keep their places and answer as they always do.
class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool IsHandlerForPath(const char* path) = 0;
    virtual std::string ToAbsolutePath(const char* path) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    virtual void AttachEntry(FilePathEntry& entry) { entry.SetHandlers(this, this); }
    virtual void DetachEntry(FilePathEntry&) {}
    virtual const char* Name() const = 0;
    virtual bool GetParentDirectory(const char* path, std::string* parent);
    virtual std::string GetLastPathComponent(const char* path);
    virtual bool IsDirectory(FilePathEntry&) { return false; }
    virtual bool ReservedQuery21(FilePathEntry&) { return false; }
    virtual bool IsSymbolicLink(FilePathEntry&) { return false; }
    virtual DateTime GetModificationTime(FilePathEntry&) { return DateTime(); }
    virtual bool IsLocked(FilePathEntry&) { return false; }
    virtual bool ReservedQuery25(FilePathEntry&) { return false; }
    virtual bool SetFlags(FilePathEntry&, uint32_t, uint32_t) { return false; }
    virtual bool CreateEmptyFile(FilePathEntry&) { return false; }
    virtual bool CreateDirectory(FilePathEntry&) { return false; }
    virtual bool Delete(FilePathEntry&, bool) { return false; }
    // Delete with recursive true; true whatever happened.
    virtual bool DeleteRecursive(FilePathEntry& entry);
    virtual bool ResolveSymbolicLink(FilePathEntry&, FilePathEntry*) { return false; }
    virtual bool SupportsLocking(FilePathEntry&) { return false; }
    virtual bool CopyFile(FilePathEntry&, FilePathEntry&) { return false; }
    virtual bool Move(FilePathEntry&, FilePathEntry&) { return false; }
    virtual EngineGUID ReservedValue35(FilePathEntry&) { return EngineGUID(); }
    virtual bool ExistsUnlessFlagged(FilePathEntry&, int) { return false; }
    virtual bool Enumerate(FilePathEntry&, FileEnumerationList*, bool, void*, int) { return false; }
    virtual bool ReservedQuery38(FilePathEntry&) { return false; }
    virtual bool Exists(FilePathEntry&) { return false; }
};

// Registry life cycle (engine runtime start-up and shutdown, main thread).
void CreateFileSystemRegistry();
void DestroyFileSystemRegistry();

class FileSystemRegistry
{
public:
    FileSystemRegistry();
    ~FileSystemRegistry();
    FileSystemRegistry(const FileSystemRegistry&) = delete;
    FileSystemRegistry& operator=(const FileSystemRegistry&) = delete;

    void Mount(FileSystemHandler* handler);
    void Unmount(FileSystemHandler* handler);
    MemoryFileSystem* AcquireMemoryFileSystem();
    void ReleaseMemoryFileSystem();

    FileSystemHandler* FindHandler(const char* path);
    FileSystemHandler* DefaultHandler();
    std::string ToAbsolutePath(const char* path);
    bool IsAbsolutePath(const char* path);

    static std::string GetCurrentDirectory();
    // Returns the previous directory. A text longer than a path buffer is refused and the
    // directory stays as it was.
    static std::string SetCurrentDirectory(const std::string& path);

    std::string GetApplicationContentsPath();
    std::string GetLastErrorText();

    bool Enumerate(const char* path, FileEnumerationList* items, bool recursive, int exclusionFlags);
    bool DeletePath(const char* path, bool recursive);
    bool CreateDirectoryRecursive(const char* path);

private:
    LocalFileSystemiPhone* m_DefaultHandler;
    dynamic_array<FileSystemHandler*> m_Mounted{kMemFile};
    MemoryFileSystem* m_MemoryFileSystem;
    int32_t m_MemoryFileSystemUsers;
    Mutex m_Mutex;
};

FileSystemRegistry& FileSystemRegistryInstance();
bool FileSystemRegistryExists();

// Path-level functions: each resolves a fresh entry for the text.
bool IsDirectoryAtPath(const std::string& path);
bool PathIsExistingFile(const std::string& path);
bool IsAbsolutePathName(const std::string& path);
std::string ResolveVirtualPath(const std::string& path);
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>* paths);
bool ReadStringFromFile(std::string* text, const std::string& path);
bool WriteBytesToFile(const void* data, uint64_t length, const std::string& path);
bool ReadFromFile(const std::string& path, void* buffer, uint64_t offset, uint64_t length);
void DeletePathRecursive(const std::string& path);
bool CreateDirectoryAtPath(const std::string& path);
uint64_t GetFileLength(const std::string& path);
bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t values);
bool IsFileLocked(const std::string& path);
void SetCurrentDirectoryPath(const std::string& path);
void ResetCurrentDirectory();

// Archive redirects: "archive:/" paths of opened asset bundles answered by real files.
class AssetBundleFileSystem : public FileSystemHandler
{
public:
    AssetBundleFileSystem();
    ~AssetBundleFileSystem() override;

    // Mounts the handler on first use; a later redirect of the same key replaces it.
    // A real path that does not fit a path buffer is refused.
    bool AddRedirect(const std::string& archivePath, const std::string& realPath);
    bool IsMounted() const { return m_Mounted; }

    bool Open(FilePathEntry&, int, int) override { return false; }
    bool ReadAt(FilePathEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FilePathEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FilePathEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FilePathEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FilePathEntry&) override { return false; }
    bool Seek(FilePathEntry&, int64_t, int) override { return false; }
    uint64_t Position(FilePathEntry&) override { return 0; }
    bool Truncate(FilePathEntry&, uint64_t) override { return false; }
    uint64_t Size(FilePathEntry&) override { return 0; }

    bool IsHandlerForPath(const char* path) override;
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void AttachEntry(FilePathEntry& entry) override;
    const char* Name() const override { return "ArchiveRedirect"; }

private:
    std::string KeyOf(const char* path) const;
    struct Table;
    Table* m_Table;
    bool m_Mounted;
};

AssetBundleFileSystem* AssetBundleFileSystemInstance();
