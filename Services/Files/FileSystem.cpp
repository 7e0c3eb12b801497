/*
 * Binds each path to the handler that serves it and builds the path-level file functions on that
 * binding. Setting a path on an entry asks the registry, which tries mounted handlers from newest
 * to oldest and then the local default; the entry's later calls go to the handler that was
 * attached. Until the registry is created, an entry keeps its path but has no handler, and its
 * operations answer false or 0. The archive handler swaps redirected paths for real ones while
 * attaching, then passes the entry on to another handler.
 */
#include "Services/Files/FileSystem.h"

#include "Services/Files/FileAccessor.h"
#include "Services/Files/FileAllocation.h"
#include "Services/Files/LocalFileSystem.h"
#include "Services/Files/MemoryFileSystem.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/PathUtility.h"
#include "Services/Utility/StartupShutdown.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{
FileSystemRegistry* g_Registry = nullptr;
// Kept outside the registry object and guarded by the mutex below, so it can be set and read
// whether or not a registry exists.
char g_CurrentDirectory[kFilePathBufferSize] = {0};
Mutex g_CurrentDirectoryMutex;
} // namespace

FileErrorCode FileErrorFromErrno(int error)
{
    switch (error)
    {
    case 0: return kFileErrorNone;
    case ENOENT: return kFileErrorNotFound;
    case EPERM:
    case EACCES: return kFileErrorAccessDenied;
    // This code is what lets MoveFileOrDirectory fall back to copying; as kFileErrorOther the move
    // would simply fail.
    case EXDEV: return kFileErrorCrossDevice;
    default: return kFileErrorOther;
    }
}

// Copies the text with its terminator and turns backslashes into slashes. Text above the limit is
// refused whole and the buffer stays untouched. The text must not be null.
bool CopyPathText(char (&buffer)[kFilePathBufferSize], const char* text)
{
    const size_t length = strlen(text);
    if (length > kFilePathMaxLength)
        return false;
    memcpy(buffer, text, length + 1);
    BackslashesToSlashes(buffer);
    return true;
}

// --- FilePathEntry -------------------------------------------------------------------

FilePathEntry::FilePathEntry()
    : m_FileSystemHandler(nullptr), m_FileHandler(nullptr), m_Handle(nullptr), m_LastError(0)
{
    m_Path[0] = '\0';
}

FilePathEntry::FilePathEntry(const char* path) : FilePathEntry()
{
    SetPath(path);
}

// Delegating to the default constructor first matters: the assignment calls Reset, which reads the
// handler pointer and would otherwise find it uninitialised.
FilePathEntry::FilePathEntry(const FilePathEntry& other) : FilePathEntry()
{
    *this = other;
}

// Copies the path and handlers, then lets the handler attach the new entry. The other entry's
// handle and last error are not copied, so two entries do not end up sharing one open handle
// through assignment.
FilePathEntry& FilePathEntry::operator=(const FilePathEntry& other)
{
    // Without this test Reset would wipe the path that is about to be copied.
    if (this == &other)
        return *this;
    Reset();
    memcpy(m_Path, other.m_Path, sizeof(m_Path));
    m_FileSystemHandler = other.m_FileSystemHandler;
    m_FileHandler = other.m_FileHandler;
    if (m_FileSystemHandler != nullptr)
        m_FileSystemHandler->AttachEntry(*this);
    return *this;
}

FilePathEntry::~FilePathEntry()
{
    Reset();
}

// Detaches before clearing, so the handler still sees the path and handle it may have to release.
// The handler is called through a plain pointer and must therefore outlive the entries attached to
// it.
void FilePathEntry::Reset()
{
    if (m_FileSystemHandler != nullptr)
        m_FileSystemHandler->DetachEntry(*this);
    m_Path[0] = '\0';
    m_FileSystemHandler = nullptr;
    m_FileHandler = nullptr;
    m_Handle = nullptr;
    m_LastError = 0;
}

// Drops the old binding, then stores and binds the new path. After a refusal the entry has an
// empty path and no handler, so its operations fail instead of reaching some other file.
void FilePathEntry::SetPath(const char* path)
{
    Reset();
    if (!CopyPathText(m_Path, path))
    {
        // A cut path names another file: acting on it could delete or overwrite that one.
        m_LastError = kFileErrorOther;
        OLVEX_ERROR("Path is longer than %d bytes and is refused: %.64s...", (int)kFilePathMaxLength, path);
        return;
    }
    if (!FileSystemRegistryExists())
        return;
    FileSystemHandler* handler = FileSystemRegistryInstance().FindHandler(path);
    if (handler != nullptr)
        handler->AttachEntry(*this);
}

// The pointers are borrowed: Reset clears them and does not delete the handlers.
void FilePathEntry::SetHandlers(FileSystemHandler* fileSystemHandler, FileAccessorHandler* fileHandler)
{
    m_FileSystemHandler = fileSystemHandler;
    m_FileHandler = fileHandler;
}

// For a/b.txt this gives b.txt, and for a/b/ an empty string. A backslash counts as a separator
// only when the path has no slash.
std::string FilePathEntry::GetLastPathComponent() const
{
    const char* slash = strrchr(m_Path, '/');
    if (slash == nullptr)
        slash = strrchr(m_Path, '\\');
    return slash == nullptr ? std::string(m_Path) : std::string(slash + 1);
}

bool FilePathEntry::Delete(bool recursive)
{
    return m_FileSystemHandler != nullptr && m_FileSystemHandler->Delete(*this, recursive);
}

bool FilePathEntry::CreateDirectory()
{
    return m_FileSystemHandler != nullptr && m_FileSystemHandler->CreateDirectory(*this);
}

bool FilePathEntry::SetFlags(uint32_t mask, uint32_t values)
{
    return m_FileSystemHandler != nullptr && m_FileSystemHandler->SetFlags(*this, mask, values);
}

bool FilePathEntry::IsDirectory()
{
    return m_FileSystemHandler != nullptr && m_FileSystemHandler->IsDirectory(*this);
}

bool FilePathEntry::Exists()
{
    return m_FileSystemHandler != nullptr && m_FileSystemHandler->Exists(*this);
}

bool FilePathEntry::IsLocked()
{
    return m_FileSystemHandler != nullptr && m_FileSystemHandler->IsLocked(*this);
}

// Asks the file handler, not the file system handler used by the calls above. An answer of 0 can
// mean an empty file or no handler.
uint64_t FilePathEntry::Size()
{
    return m_FileHandler != nullptr ? m_FileHandler->Size(*this) : 0;
}

// --- FileSystemHandler base bodies -----------------------------------------------------

bool FileSystemHandler::GetParentDirectory(const char* path, std::string* parent)
{
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    // Trailing slashes go first, or a/b/ would name a/b as its own parent. With them gone, a/b/
    // gives a, /a gives an empty parent, and a alone answers false and leaves the output
    // unchanged.
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    *parent = text.substr(0, slash);
    return true;
}

std::string FileSystemHandler::GetLastPathComponent(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (slash == nullptr)
        slash = strrchr(path, '\\');
    return slash == nullptr ? std::string(path) : std::string(slash + 1);
}

bool FileSystemHandler::DeleteRecursive(FilePathEntry& entry)
{
    Delete(entry, true);
    return true;
}

// --- Registry --------------------------------------------------------------------------

void CreateFileSystemRegistry()
{
    // A second call keeps the existing registry, and with it the handlers already mounted there.
    if (g_Registry == nullptr)
        g_Registry = FileNew<FileSystemRegistry>(kFileLabelFile);
}

void DestroyFileSystemRegistry()
{
    FileDelete(g_Registry, kFileLabelFile);
    // The null pointer makes FileSystemRegistryExists answer false, and lets a later create start
    // afresh.
    g_Registry = nullptr;
}

// Dereferences without a check, so the registry must exist; code that may run earlier or later
// asks FileSystemRegistryExists first.
FileSystemRegistry& FileSystemRegistryInstance()
{
    return *g_Registry;
}

bool FileSystemRegistryExists()
{
    return g_Registry != nullptr;
}

// The registry owns these two handlers. The memory file system is built here but serves no path
// until its first user mounts it.
FileSystemRegistry::FileSystemRegistry()
    : m_DefaultHandler(FileNew<LocalFileSystemiPhone>(kFileLabelFile)),
      m_MemoryFileSystem(FileNew<MemoryFileSystem>(kFileLabelFile, "mem:/")),
      m_MemoryFileSystemUsers(0)
{
}

// Other mounted handlers are not deleted, since the registry only borrows them.
FileSystemRegistry::~FileSystemRegistry()
{
    FileDelete(m_DefaultHandler, kFileLabelFile);
    FileDelete(m_MemoryFileSystem, kFileLabelFile);
}

// Appending gives the newest handler precedence, because lookups run from the back of the list.
void FileSystemRegistry::Mount(FileSystemHandler* handler)
{
    if (handler != nullptr)
        m_Mounted.push_back(handler);
}

void FileSystemRegistry::Unmount(FileSystemHandler* handler)
{
    m_Mounted.erase(std::remove(m_Mounted.begin(), m_Mounted.end(), handler), m_Mounted.end());
}

// Counts users so that the first one mounts the file system and the last release unmounts it. Two
// acquires mount it once, and it stays mounted until both are released.
MemoryFileSystem* FileSystemRegistry::AcquireMemoryFileSystem()
{
    ScopedMutexLock lock(m_Mutex);
    if (m_MemoryFileSystemUsers++ == 0)
        Mount(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystemRegistry::ReleaseMemoryFileSystem()
{
    ScopedMutexLock lock(m_Mutex);
    // A surplus release is ignored; a negative count would keep the next acquire from mounting.
    if (m_MemoryFileSystemUsers <= 0)
        return;
    if (--m_MemoryFileSystemUsers == 0)
        Unmount(m_MemoryFileSystem);
}

FileSystemHandler* FileSystemRegistry::FindHandler(const char* path)
{
    // The index is tested before it is decremented: three handlers are visited as 2, 1, 0, and an
    // empty list is skipped without the unsigned index wrapping into the loop.
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->IsHandlerForPath(path))
            return m_Mounted[i];
    return m_DefaultHandler;
}

FileSystemHandler* FileSystemRegistry::DefaultHandler()
{
    return m_DefaultHandler;
}

// A path that some mounted handler already calls absolute comes back unchanged; only the rest are
// resolved by the local handler.
std::string FileSystemRegistry::ToAbsolutePath(const char* path)
{
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->IsAbsolutePath(path))
            return path;
    return m_DefaultHandler->ToAbsolutePath(path);
}

bool FileSystemRegistry::IsAbsolutePath(const char* path)
{
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->IsAbsolutePath(path))
            return true;
    return m_DefaultHandler->IsAbsolutePath(path);
}

std::string FileSystemRegistry::GetCurrentDirectory()
{
    ScopedMutexLock lock(g_CurrentDirectoryMutex);
    return g_CurrentDirectory;
}

// Returns the previous directory so a caller can restore it later. A path that is too long is
// logged and leaves the current one in place.
std::string FileSystemRegistry::SetCurrentDirectory(const std::string& path)
{
    ScopedMutexLock lock(g_CurrentDirectoryMutex);
    std::string previous = g_CurrentDirectory;
    if (path.size() > kFilePathMaxLength)
        OLVEX_ERROR("Current directory is longer than %d bytes and is refused", (int)kFilePathMaxLength);
    else
        memcpy(g_CurrentDirectory, path.c_str(), path.size() + 1);
    return previous;
}

std::string FileSystemRegistry::GetApplicationContentsPath()
{
    return m_DefaultHandler->GetApplicationContentsPath();
}

std::string FileSystemRegistry::GetLastErrorText()
{
    return m_DefaultHandler->GetLastErrorText();
}

bool FileSystemRegistry::Enumerate(const char* path, FileEnumerationList* items, bool recursive, int exclusionFlags)
{
    FilePathEntry entry(path);
    FileSystemHandler* handler = entry.GetFileSystemHandler();
    return handler != nullptr && handler->Enumerate(entry, items, recursive, nullptr, exclusionFlags);
}

bool FileSystemRegistry::DeletePath(const char* path, bool recursive)
{
    FilePathEntry entry(path);
    return entry.GetFileSystemHandler() != nullptr && entry.Delete(recursive);
}

// Splits the path at slashes, skipping empty pieces, and creates each prefix in turn. If creating
// the whole path at once fails, /a//b is built as /, /a and /a/b.
bool FileSystemRegistry::CreateDirectoryRecursive(const char* path)
{
    std::vector<std::string> components;
    std::string text(path);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t slash = text.find('/', start);
        if (slash == std::string::npos)
            slash = text.size();
        if (slash > start)
            components.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    if (IsAbsolutePath(path))
    {
        // One call is enough when the handler can create the full path, which saves walking the
        // prefixes.
        FilePathEntry whole(path);
        if (whole.CreateDirectory())
            return true;
        components.insert(components.begin(), "/");
    }
    std::string prefix;
    for (const std::string& component : components)
    {
        // The root component already ends in a slash, so none is added after it.
        if (!prefix.empty() && prefix.back() != '/')
            prefix += '/';
        prefix += component;
        FilePathEntry entry(prefix.c_str());
        // Leading prefixes often exist already, so a refusal here does not stop the walk to the
        // deeper ones.
        entry.CreateDirectory();
    }
    return true;
}

// --- Path-level functions ----------------------------------------------------------------

bool IsDirectoryAtPath(const std::string& path)
{
    FilePathEntry entry(ResolveVirtualPath(path));
    return entry.IsDirectory() && entry.Exists();
}

bool PathIsExistingFile(const std::string& path)
{
    FilePathEntry entry(ResolveVirtualPath(path));
    // Asked first, since most paths asked about (a file's resource images) do not exist.
    return entry.Exists() && !entry.IsDirectory();
}

bool IsAbsolutePathName(const std::string& path)
{
    return FileSystemRegistryInstance().IsAbsolutePath(path.c_str());
}

std::string ResolveVirtualPath(const std::string& path)
{
    return FileSystemRegistryInstance().ToAbsolutePath(path.c_str());
}

// Adds the direct children to whatever the set already holds; equal paths merge and the result is
// sorted.
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>* paths)
{
    FileEnumerationList items;
    FileSystemRegistryInstance().Enumerate(path.c_str(), &items, false, 0);
    for (const FileEnumerationItem& item : items)
        paths->insert(item.path);
    return true;
}

// Reads the whole file into a local string and swaps it in at the end. A missing handler or failed
// open leaves the caller's text alone, while a short read clears it.
bool ReadStringFromFile(std::string* text, const std::string& path)
{
    FileAccessor file;
    FilePathEntry entry(path);
    if (entry.GetFileHandler() == nullptr)
        return false;
    const uint64_t size = entry.Size();
    if (!file.Open(entry, kFileRead, 0))
        return false;
    std::string contents;
    contents.resize(size);
    uint64_t bytesRead = 0;
    if (size > 0)
        file.Read(size, contents.data(), &bytesRead);
    file.Close();
    // The size was taken before opening, so a file that shrank, say from 100 to 60 bytes, is
    // refused and not returned cut. Bytes added since then are not read.
    if (bytesRead != size)
    {
        text->clear();
        return false;
    }
    text->swap(contents);
    return true;
}

bool WriteBytesToFile(const void* data, uint64_t length, const std::string& path)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileWrite, 0))
        return false;
    uint64_t bytesWritten = 0;
    const bool written = file.Write(length, data, &bytesWritten);
    file.Close();
    return written;
}

bool ReadFromFile(const std::string& path, void* buffer, uint64_t offset, uint64_t length)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileRead, 0))
        return false;
    uint64_t bytesRead = 0;
    const bool read = file.ReadAt(offset, length, buffer, &bytesRead);
    file.Close();
    return read;
}

void DeletePathRecursive(const std::string& path)
{
    FileSystemRegistryInstance().DeletePath(path.c_str(), true);
}

bool CreateDirectoryAtPath(const std::string& path)
{
    FilePathEntry entry(ResolveVirtualPath(path));
    // An existing directory counts as success. Anything else under that name answers false,
    // without the console message below.
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateDirectory())
        return true;
    ConsolePrintf("CreateDirectory '%s' failed: %s\n", path.c_str(),
                  FileSystemRegistryInstance().GetLastErrorText().c_str());
    return false;
}

uint64_t GetFileLength(const std::string& path)
{
    FilePathEntry entry(path);
    return entry.Size();
}

bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t values)
{
    FilePathEntry entry(path);
    return entry.SetFlags(mask, values);
}

bool IsFileLocked(const std::string& path)
{
    FilePathEntry entry(path);
    return entry.IsLocked();
}

void SetCurrentDirectoryPath(const std::string& path)
{
    FileSystemRegistry::SetCurrentDirectory(path);
}

void ResetCurrentDirectory()
{
    FileSystemRegistry::SetCurrentDirectory(std::string());
}

// --- Archive redirects -------------------------------------------------------------------

namespace
{
const char kArchiveRoot[] = "archive:/";
AssetBundleFileSystem* g_AssetBundleFileSystem = nullptr;

// Runs as the shutdown hook. The handler is unmounted before it is freed so the registry keeps no
// dangling pointer, and the registry may already be gone by then.
void DestroyAssetBundleFileSystem(void*)
{
    if (g_AssetBundleFileSystem != nullptr && FileSystemRegistryExists())
        FileSystemRegistryInstance().Unmount(g_AssetBundleFileSystem);
    FileDelete(g_AssetBundleFileSystem, kFileLabelFile);
    g_AssetBundleFileSystem = nullptr;
}
} // namespace

// Maps archive paths, in the form KeyOf gives them, to the real paths that replace them.
struct AssetBundleFileSystem::Table
{
    std::unordered_map<std::string, std::string> redirects;
};

// Creates the handler on first use and registers its destruction at the same moment, so the hook
// is not added again on later calls.
AssetBundleFileSystem* AssetBundleFileSystemInstance()
{
    if (g_AssetBundleFileSystem == nullptr)
    {
        g_AssetBundleFileSystem = FileNew<AssetBundleFileSystem>(kFileLabelFile);
        AddStartupShutdownHook(nullptr, &DestroyAssetBundleFileSystem, 0, nullptr);
    }
    return g_AssetBundleFileSystem;
}

// Starts unmounted; until a redirect is added, the registry does not offer paths to this handler.
AssetBundleFileSystem::AssetBundleFileSystem() : m_Table(FileNew<Table>(kFileLabelFile)), m_Mounted(false)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    FileDelete(m_Table, kFileLabelFile);
}

std::string AssetBundleFileSystem::KeyOf(const char* path) const
{
    const size_t rootLength = sizeof(kArchiveRoot) - 1;
    if (strncmp(path, kArchiveRoot, rootLength) == 0)
        path += rootLength;
    while (*path == '/')
        ++path;
    return path;
}

bool AssetBundleFileSystem::AddRedirect(const std::string& archivePath, const std::string& realPath)
{
    // Checked when the redirect is added, so a target beyond the entry path limit does not surface
    // later while an entry is being attached.
    if (realPath.size() > kFilePathMaxLength)
    {
        OLVEX_ERROR("Redirect target is longer than %d bytes and is refused", (int)kFilePathMaxLength);
        return false;
    }
    // Mounted once, on the first redirect added while a registry exists. Without a registry the
    // redirect is still stored, and a later call does the mounting.
    if (!m_Mounted && FileSystemRegistryExists())
    {
        FileSystemRegistryInstance().Mount(this);
        m_Mounted = true;
    }
    // Adding the same archive path again replaces its target.
    m_Table->redirects[KeyOf(archivePath.c_str())] = realPath;
    return true;
}

bool AssetBundleFileSystem::IsHandlerForPath(const char* path)
{
    return strncmp(path, kArchiveRoot, sizeof(kArchiveRoot) - 1) == 0;
}

// Archive paths count as absolute, so the registry returns them unchanged and does not hand them
// to the local handler to resolve.
bool AssetBundleFileSystem::IsAbsolutePath(const char* path)
{
    return IsHandlerForPath(path);
}

std::string AssetBundleFileSystem::ToAbsolutePath(const char* path)
{
    return IsAbsolutePath(path) ? std::string(path) : JoinPath(kArchiveRoot, path);
}

// Binds the entry to the handler that really serves the file, and does not bind it to this one. A
// path without a redirect keeps its text and goes to the default handler.
void AssetBundleFileSystem::AttachEntry(FilePathEntry& entry)
{
    auto found = m_Table->redirects.find(KeyOf(entry.Path()));
    FileSystemRegistry& registry = FileSystemRegistryInstance();
    FileSystemHandler* handler = registry.DefaultHandler();
    if (found != m_Table->redirects.end())
    {
        // The path must be replaced before the lookup below, which picks the handler by the new
        // path.
        entry.ReplacePath(found->second.c_str());
        handler = registry.FindHandler(entry.Path());
    }
    // A target that is itself an archive path would lead back here, and a redirect to itself would
    // recurse without end. Redirects are therefore followed one step: if archive:/a points to
    // archive:/b, the default handler receives archive:/b.
    if (handler == this)
        handler = registry.DefaultHandler();
    handler->AttachEntry(entry);
}
