#pragma once
// The local handler: the device's own file system through stdio streams and POSIX calls.
// It takes every path no mounted handler claims.
//
// Owns: the home folder text (filled once). Threads: any thread; an entry and its open
// stream belong to one thread. Failures: results and the entry's error code only; the
// console prints of CreateDirectoryAtPath and of the user config folder are the only reports.

#include "Services/Files/FileSystem.h"

#include <mutex>

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual std::string GetApplicationPath() = 0;
    virtual std::string GetApplicationContentsPath() = 0;
    virtual std::string GetManagedFolder() = 0;
    virtual std::string GetDataFolder() = 0;
    virtual std::string GetTemporaryCachePath() = 0;
    virtual std::string GetUserAppDataFolder() = 0;
    virtual std::string GetUserConfigFolder() = 0;
    virtual std::string GetLastErrorText() { return std::string(); }
    virtual int ReservedValue() { return 0; }
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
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

    bool IsHandlerForPath(const char*) override { return true; }
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return path[0] == '/'; }
    const char* Name() const override { return "Local"; }
    bool IsDirectory(FilePathEntry& entry) override;
    bool IsSymbolicLink(FilePathEntry& entry) override;
    DateTime GetModificationTime(FilePathEntry& entry) override;
    bool IsLocked(FilePathEntry& entry) override;
    bool SetFlags(FilePathEntry&, uint32_t, uint32_t) override { return true; }
    bool CreateEmptyFile(FilePathEntry& entry) override;
    bool CreateDirectory(FilePathEntry& entry) override;
    bool Delete(FilePathEntry& entry, bool recursive) override;
    bool ResolveSymbolicLink(FilePathEntry& entry, FilePathEntry* target) override;
    bool SupportsLocking(FilePathEntry&) override { return true; }
    bool CopyFile(FilePathEntry& source, FilePathEntry& destination) override;
    bool Move(FilePathEntry& source, FilePathEntry& destination) override;
    bool ExistsUnlessFlagged(FilePathEntry& entry, int flags) override;
    bool Enumerate(FilePathEntry& entry, FileEnumerationList* items, bool recursive, void* userData,
                   int exclusionFlags) override;
    bool Exists(FilePathEntry& entry) override;

    // The generic answers: no bundle path is known.
    std::string GetApplicationPath() override { return std::string(); }
    std::string GetApplicationContentsPath() override;
    std::string GetManagedFolder() override;
    std::string GetDataFolder() override;
    std::string GetTemporaryCachePath() override;
    std::string GetUserAppDataFolder() override { return GetUserConfigFolder(); }
    std::string GetUserConfigFolder() override;

    // From "HOME", else from the password database; read once.
    const std::string& HomeFolder();

private:
    std::string m_Home;
    std::once_flag m_HomeOnce;
};

// The handler the registry uses: the device's folders come from the application shell,
// and SetFlags keeps files out of device backups.
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    std::string GetApplicationPath() override;
    std::string GetApplicationContentsPath() override { return GetApplicationPath(); }
    std::string GetTemporaryCachePath() override;
    bool SetFlags(FilePathEntry& entry, uint32_t mask, uint32_t values) override;
};

// The shell tells the device handler where its bundle and caches folder are (the shell
// starts before any engine file access). Null or empty leaves the answer empty.
void SetDeviceFolders(const char* bundlePath, const char* cachesPath);

// The extended attribute that marks a file as excluded from device backups. Linux keeps
// user attributes in the "user." namespace.
extern const char* const kBackupExclusionAttribute;
// Sets (a one-byte 1) or removes that attribute on the path; false when the call failed: a
// missing path, a removal from a path without it, or a file system that keeps no user
// attributes. Nothing is logged: callers decide whether a refusal matters.
bool SetBackupExclusionAttribute(const char* path, bool exclude);
