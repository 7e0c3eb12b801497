/*
 * Serves the device's files and folders through stdio streams and POSIX calls. Open stores a
 * heap-allocated LocalOpenFile in the entry's handle, the other open-file calls fetch it from
 * there, and Close frees it; path calls such as Exists or Delete need only the entry's text.
 * ReadAt goes around the stream and leaves a pending position, so calls that depend on the
 * position must take the stream from StreamOf, which makes that move first. The folder answers
 * build on one another through virtual calls, so overriding a lower one also changes those above
 * it.
 */
#include "Services/Files/LocalFileSystem.h"

#include "Services/Files/FileAccessor.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/PathUtility.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be visible in this source only.
const char* const kBackupExclusionAttribute = "user.com.apple.MobileBackup";

namespace
{
// An open file: its stream, and where a positioned read left it. Positioned reads go around the
// stream (pread), so moving the stream to their end is put off until the next call that uses the
// stream's position: a reader of small records through a window then pays one system call a
// window, not two.
struct LocalOpenFile
{
    FILE* stream = nullptr;
    // Minus one means that no move is pending. A ReadAt of 50 bytes at offset 100 stores 150 here,
    // and a further ReadAt just overwrites it.
    int64_t deferredPosition = -1;
};

// Null when the entry holds no open file. The cast is unchecked, so the handle must come from Open
// of this class.
LocalOpenFile* OpenFileOf(FilePathEntry& entry)
{
    return static_cast<LocalOpenFile*>(entry.GetHandle());
}

// The stream, at the position the last call left (a deferred move is made now).
FILE* StreamOf(FilePathEntry& entry)
{
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return nullptr;
    if (file->deferredPosition >= 0)
    {
        const off_t position = static_cast<off_t>(file->deferredPosition);
        // Cleared so that the move happens once; if it stayed set, each later Read would jump back
        // to the same offset.
        file->deferredPosition = -1;
        if (fseeko(file->stream, position, SEEK_SET) != 0)
            entry.SetLastError(FileErrorFromErrno(errno));
    }
    return file->stream;
}

// Records the stream's error state in the entry; reaching the end of the file is no error.
bool RecordStreamError(FilePathEntry& entry, FILE* stream, int savedErrno)
{
    if (ferror(stream))
    {
        // Callers zero errno before the transfer, so 0 here means the stream failed without a
        // stated cause, and EIO stands in to keep the failure from looking like success.
        entry.SetLastError(FileErrorFromErrno(savedErrno != 0 ? savedErrno : EIO));
        // The error flag sticks to the stream; left set, it would make the next good transfer
        // count as failed.
        clearerr(stream);
        return false;
    }
    entry.SetLastError(kFileErrorNone);
    return true;
}

// Moves the stream to an offset from the start; a failure is recorded in the entry.
bool SeekStreamTo(FilePathEntry& entry, uint64_t offset)
{
    // Going through StreamOf also uses up a pending move, which would otherwise override this seek
    // at the next call.
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    if (fseeko(stream, (off_t)offset, SEEK_SET) == 0)
        return true;
    entry.SetLastError(FileErrorFromErrno(errno));
    return false;
}

// Reads at the stream's position; true when no error, also at the end of the file.
bool ReadHere(FilePathEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    FILE* stream = StreamOf(entry);
    *bytesRead = 0;
    if (stream == nullptr)
        return false;
    errno = 0;
    *bytesRead = fread(buffer, 1, length, stream);
    return RecordStreamError(entry, stream, errno);
}

// Both texts are read without a lock, so SetDeviceFolders must have finished before other threads
// ask for folders.
std::string g_DeviceBundlePath;
std::string g_DeviceCachesPath;
} // namespace

void SetDeviceFolders(const char* bundlePath, const char* cachesPath)
{
    g_DeviceBundlePath = bundlePath != nullptr ? bundlePath : "";
    g_DeviceCachesPath = cachesPath != nullptr ? cachesPath : "";
}

// --- Open files ---------------------------------------------------------------------------

bool LocalFileSystemPosix::Open(FilePathEntry& entry, int mode, int)
{
    // Indexed by FileOpenMode, so the order must follow its values 0 to 3; the range check below
    // guards the lookup.
    static const char* const kModes[] = {"rb", "wb", "r+b", "ab"};
    if (mode < kFileRead || mode > kFileAppend)
    {
        entry.SetLastError(kFileErrorOther);
        return false;
    }
    FILE* stream = fopen(entry.Path(), kModes[mode]);
    // "r+b" keeps the contents but needs an existing file. "w+b" creates one and would empty an
    // existing file, so it comes second.
    if (stream == nullptr && mode == kFileReadWrite)
        stream = fopen(entry.Path(), "w+b");
    if (stream == nullptr)
    {
        entry.SetLastError(FileErrorFromErrno(errno));
        return false;
    }
    // Where an append stream starts before its first write depends on the C library; this makes
    // Position answer the end at once.
    if (mode == kFileAppend)
        fseeko(stream, 0, SEEK_END);
    entry.SetHandle(new LocalOpenFile{stream});
    entry.SetHandlers(this, this);
    entry.SetLastError(kFileErrorNone);
    return true;
}

// A short read is still a success: in a 120-byte file, 50 bytes from offset 100 give 20, the next
// pread gives 0, and the call returns true with a count of 20 and a pending position of 120.
// Callers must therefore check the count. After a failed pread the count keeps what had arrived,
// and the earlier pending position stays.
bool LocalFileSystemPosix::ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t length, void* buffer,
                                  uint64_t* bytesRead)
{
    *bytesRead = 0;
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    FILE* stream = file->stream;
    // One positioned read of the descriptor instead of a seek and a read through the stream's
    // buffer, which takes a system call more and reads twice around the buffer. What the stream
    // holds to write goes out first, and the stream is left where the read ended, as a seek and
    // a read leave it (the move itself waits for the next call that needs it).
    if (fflush(stream) != 0)
    {
        entry.SetLastError(FileErrorFromErrno(errno));
        return false;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (*bytesRead < length)
    {
        const ssize_t got = pread(fileno(stream), out + *bytesRead, static_cast<size_t>(length - *bytesRead),
                                  static_cast<off_t>(offset + *bytesRead));
        if (got == 0)
            break; // the end of the file: no error
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            entry.SetLastError(FileErrorFromErrno(errno));
            return false;
        }
        *bytesRead += static_cast<uint64_t>(got);
    }
    file->deferredPosition = static_cast<int64_t>(offset + *bytesRead);
    entry.SetLastError(kFileErrorNone);
    return true;
}

// Unlike ReadAt, this answers false when no byte was read, so a loop can stop on the result; at
// the end of the file the error code is then kFileErrorNone.
bool LocalFileSystemPosix::Read(FilePathEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    return ReadHere(entry, length, buffer, bytesRead) && *bytesRead > 0;
}

bool LocalFileSystemPosix::WriteAt(FilePathEntry& entry, uint64_t offset, uint64_t length, const void* data,
                                   uint64_t* bytesWritten)
{
    *bytesWritten = 0;
    return SeekStreamTo(entry, offset) && Write(entry, length, data, bytesWritten);
}

// Success means that the stream accepted the bytes. They may still sit in its buffer, so a full
// disk can show up as late as Close.
bool LocalFileSystemPosix::Write(FilePathEntry& entry, uint64_t length, const void* data, uint64_t* bytesWritten)
{
    FILE* stream = StreamOf(entry);
    *bytesWritten = 0;
    if (stream == nullptr)
        return false;
    errno = 0;
    *bytesWritten = fwrite(data, 1, length, stream);
    return RecordStreamError(entry, stream, errno);
}

// Closing an entry without an open file succeeds. The handle is cleared before fclose, so the
// entry counts as closed even when the final flush fails, and a pending move is simply dropped.
bool LocalFileSystemPosix::Close(FilePathEntry& entry)
{
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return true;
    FILE* stream = file->stream;
    delete file;
    entry.SetHandle(nullptr);
    entry.SetLastError(kFileErrorNone);
    if (fclose(stream) != 0)
    {
        entry.SetLastError(FileErrorFromErrno(errno));
        return false;
    }
    return true;
}

// The pending move matters for the current origin: after a ReadAt of 50 bytes at 100, an offset of
// 10 must lead to 160. From the end, offset 10 in a 100-byte file leads to 90.
bool LocalFileSystemPosix::Seek(FilePathEntry& entry, int64_t offset, int origin)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    switch (origin)
    {
    case kFileSeekBegin: return fseeko(stream, (off_t)offset, SEEK_SET) == 0;
    case kFileSeekCurrent: return fseeko(stream, (off_t)offset, SEEK_CUR) == 0;
    case kFileSeekEnd: return fseeko(stream, -(off_t)offset, SEEK_END) == 0;
    default: return false;
    }
}

// Zero can mean the start of the file, no open file or a failed query.
uint64_t LocalFileSystemPosix::Position(FilePathEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return 0;
    const off_t position = ftello(stream);
    return position < 0 ? 0 : (uint64_t)position;
}

bool LocalFileSystemPosix::Truncate(FilePathEntry& entry, uint64_t length)
{
    // Bytes still buffered in an open stream would land after the cut otherwise.
    if (LocalOpenFile* file = OpenFileOf(entry))
        fflush(file->stream);
    return truncate(entry.Path(), (off_t)length) == 0;
}

// The size comes from the path, not the stream, so buffered bytes are flushed first to be counted.
// A missing file answers 0, just like an empty one.
uint64_t LocalFileSystemPosix::Size(FilePathEntry& entry)
{
    if (LocalOpenFile* file = OpenFileOf(entry))
        fflush(file->stream);
    struct stat info;
    if (stat(entry.Path(), &info) != 0)
        return 0;
    return (uint64_t)info.st_size;
}

// --- Paths --------------------------------------------------------------------------------

const std::string& LocalFileSystemPosix::HomeFolder()
{
    // Handlers serve several threads; the first of them fills the text.
    std::call_once(m_HomeOnce, [this] {
        const char* home = getenv("HOME");
        // Only an unset variable leads to the password database; a set but empty HOME is taken as
        // it is.
        if (home == nullptr)
        {
            struct passwd* user = getpwuid(getuid());
            home = user != nullptr ? user->pw_dir : "";
        }
        m_Home = home;
    });
    return m_Home;
}

// The path must not be null. With the home folder "/var/u", "~/a" becomes "/var/u/a", because the
// slash after the tilde is kept.
std::string LocalFileSystemPosix::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return path;
    if (path[0] == '~')
        return HomeFolder() + (path + 1);
    return JoinPath(FileSystemRegistry::GetCurrentDirectory(), path);
}

// Follows links, so a link to a directory also answers true; Delete has to tell the two apart with
// IsSymbolicLink.
bool LocalFileSystemPosix::IsDirectory(FilePathEntry& entry)
{
    struct stat info;
    return stat(entry.Path(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::IsSymbolicLink(FilePathEntry& entry)
{
    struct stat info;
    return lstat(entry.Path(), &info) == 0 && S_ISLNK(info.st_mode);
}

DateTime LocalFileSystemPosix::GetModificationTime(FilePathEntry& entry)
{
    struct stat info;
    if (stat(entry.Path(), &info) != 0)
        return DateTime();
    return DateTime::FromSeconds(info.st_mtime);
}

// A directory counts as locked when one of its direct items does. For a file the answer comes from
// trying to take the lock, not from looking it up.
bool LocalFileSystemPosix::IsLocked(FilePathEntry& entry)
{
    if (IsDirectoryAtPath(entry.Path()))
    {
        FileEnumerationList items;
        Enumerate(entry, &items, false, nullptr, 0);
        for (const FileEnumerationItem& item : items)
            if (IsFileLocked(item.path))
                return true;
        return false;
    }
    if (!Exists(entry))
        return false;
    FILE* stream = fopen(entry.Path(), "rb");
    // The file exists but cannot be opened for reading, which is treated as locked.
    if (stream == nullptr)
        return true;
    const int descriptor = fileno(stream);
    // LOCK_NB makes flock fail at once instead of waiting for the holder. A lock won by this test
    // is given back right away.
    const bool refused = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    if (!refused)
        flock(descriptor, LOCK_UN);
    fclose(stream);
    return refused;
}

// An existing file is emptied, since mode "w" truncates it.
bool LocalFileSystemPosix::CreateEmptyFile(FilePathEntry& entry)
{
    FILE* stream = fopen(entry.Path(), "w");
    if (stream == nullptr)
        return false;
    fclose(stream);
    return true;
}

// Makes one level only: a missing parent or an existing directory gives false.
bool LocalFileSystemPosix::CreateDirectory(FilePathEntry& entry)
{
    return mkdir(entry.Path(), 0755) == 0;
}

// Results of the children are not collected; if one survives, rmdir fails on the non-empty
// directory and the answer is false. The same happens to a filled directory without the recursive
// flag.
bool LocalFileSystemPosix::Delete(FilePathEntry& entry, bool recursive)
{
    if (IsDirectory(entry))
    {
        const bool link = IsSymbolicLink(entry);
        if (recursive && !link)
        {
            FileEnumerationList items;
            Enumerate(entry, &items, false, nullptr, 0);
            for (const FileEnumerationItem& item : items)
            {
                FilePathEntry child(item.path);
                child.Delete(true);
            }
        }
        // A link to a directory falls through to unlink, which removes the link and leaves its
        // target and contents alone.
        if (!link)
            return rmdir(entry.Path()) == 0;
    }
    return unlink(entry.Path()) == 0;
}

// Anything that is not a link, a missing path included, resolves to itself and succeeds.
bool LocalFileSystemPosix::ResolveSymbolicLink(FilePathEntry& entry, FilePathEntry* target)
{
    if (!IsSymbolicLink(entry))
    {
        target->SetPath(entry.Path());
        return true;
    }
    char text[1024];
    const ssize_t length = readlink(entry.Path(), text, sizeof(text));
    // readlink adds no terminator and cuts silently, so a result that fills all 1024 bytes may be
    // incomplete and is refused; 1023 is the longest accepted, leaving room for the zero.
    if (length < 0 || length >= (ssize_t)sizeof(text))
        return false;
    text[length] = '\0';
    target->SetPath(text);
    return true;
}

bool LocalFileSystemPosix::CopyFile(FilePathEntry& source, FilePathEntry& destination)
{
    return CopyFileThroughAccessors(source, destination);
}

// The error code goes into the source entry only. As rename does, an existing destination file is
// replaced.
bool LocalFileSystemPosix::Move(FilePathEntry& source, FilePathEntry& destination)
{
    const std::string from = ResolveVirtualPath(source.Path());
    const std::string to = ResolveVirtualPath(destination.Path());
    const int error = rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    source.SetLastError(FileErrorFromErrno(error));
    return error == 0;
}

// Bit 1 forces false without touching the disk: flags 2 still checks the path, flags 3 does not.
bool LocalFileSystemPosix::ExistsUnlessFlagged(FilePathEntry& entry, int flags)
{
    return (flags & 1) == 0 && Exists(entry);
}

// Appends to the list without clearing it, each directory ahead of its contents. With recursion,
// one directory stream stays open per nesting level, and links to directories are entered too.
bool LocalFileSystemPosix::Enumerate(FilePathEntry& entry, FileEnumerationList* items, bool recursive,
                                     void* userData, int exclusionFlags)
{
    DIR* directory = opendir(entry.Path());
    if (directory == nullptr)
        return false;
    std::string base = entry.Path();
    if (base.empty() || base.back() != '/')
        base += '/';
    bool finished = true;
    while (struct dirent* found = readdir(directory))
    {
        const char* name = found->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        FileEnumerationItem item = {};
        const std::string path = base + name;
        if (!CopyPathText(item.path, path.c_str()))
        {
            // A cut name would point at another file; leave it out instead.
            OLVEX_ERROR("Skipping a path longer than %d bytes in %s", (int)kFilePathMaxLength, entry.Path());
            continue;
        }
        struct stat info;
        if (lstat(item.path, &info) == 0)
        {
            item.isSymbolicLink = S_ISLNK(info.st_mode);
            struct stat target;
            // The link flag is taken from lstat first, then the target's data replaces the link's.
            // A dangling link keeps its own data and so counts as a file.
            if (item.isSymbolicLink && stat(item.path, &target) == 0)
                info = target;
            item.isDirectory = S_ISDIR(info.st_mode);
            item.modificationTime = DateTime::FromSeconds(info.st_mtime);
        }
        item.isHidden = name[0] == '.';

        if (exclusionFlags != 0)
        {
            // Each item belongs to exactly one class: flag 16 alone keeps a directory named ".x",
            // and 16 + 4 = 20 drops it as well.
            int itemClass;
            if (item.isHidden)
                itemClass = item.isDirectory ? kExcludeHiddenDirectories : kExcludeHiddenFiles;
            else
                itemClass = item.isDirectory ? kExcludeDirectories : kExcludeFiles;
            // Skipping here also comes before the recursion, so nothing below an excluded
            // directory is listed.
            if ((exclusionFlags & itemClass) || ((exclusionFlags & kExcludeDotNames) && name[0] == '.'))
                continue;
        }
        items->push_back(item);
        if (recursive && item.isDirectory)
        {
            FilePathEntry child(item.path);
            // An unreadable subdirectory ends the whole walk with false; the items found so far
            // stay in the list.
            if (!Enumerate(child, items, true, userData, exclusionFlags))
            {
                finished = false;
                break;
            }
        }
    }
    closedir(directory);
    return finished;
}

bool LocalFileSystemPosix::Exists(FilePathEntry& entry)
{
    return access(entry.Path(), F_OK) == 0;
}

// --- Application folders ------------------------------------------------------------------

std::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return DeleteLastPathComponent(GetApplicationPath());
}

std::string LocalFileSystemPosix::GetManagedFolder()
{
    return JoinPath(GetDataFolder(), "Managed");
}

std::string LocalFileSystemPosix::GetDataFolder()
{
    return JoinPath(GetApplicationContentsPath(), "Data");
}

std::string LocalFileSystemPosix::GetTemporaryCachePath()
{
    const std::string path = JoinPath(GetUserAppDataFolder(), "Caches");
    // The result is ignored because the folder normally exists already after the first call.
    mkdir(path.c_str(), 0755);
    return path;
}

std::string LocalFileSystemPosix::GetUserConfigFolder()
{
    // Reads HOME directly instead of through HomeFolder, so there is no fallback to the password
    // database and an unset or empty variable gives an empty text.
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    const std::string path = JoinPath(home, ".config/olvex3d");
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
    {
        ConsolePrintf("Creating user config folder: %s\n", path.c_str());
        mkdir(path.c_str(), 0700);
    }
    return path;
}

std::string LocalFileSystemiPhone::GetApplicationPath()
{
    return g_DeviceBundlePath;
}

std::string LocalFileSystemiPhone::GetTemporaryCachePath()
{
    return g_DeviceCachesPath;
}

// The mask decides whether the attribute is touched, the values in which direction: mask 1 with
// values 1 sets it, mask 1 with values 0 removes it, and mask 2 succeeds without doing anything.
bool LocalFileSystemiPhone::SetFlags(FilePathEntry& entry, uint32_t mask, uint32_t values)
{
    if ((mask & 9) == 0)
        return true;
    return SetBackupExclusionAttribute(entry.Path(), (values & 9) != 0);
}

bool SetBackupExclusionAttribute(const char* path, bool exclude)
{
    if (exclude)
    {
        const uint8_t one = 1;
        // Flags of 0 let the call create or replace the attribute, so setting it twice succeeds.
        return setxattr(path, kBackupExclusionAttribute, &one, 1, 0) == 0;
    }
    return removexattr(path, kBackupExclusionAttribute) == 0;
}
