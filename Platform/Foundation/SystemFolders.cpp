/*
 * Works out the application's folders and the bundle's path from environment variables, with fixed
 * defaults behind them. SystemFolder picks a base folder by kind, appends the application's name
 * and, for two kinds, a further subfolder, and creates the result on request. The name and the
 * bundle path set by the caller live in two function-local strings without a lock, so they have to
 * be set before other threads ask for paths.
 */
#include "Platform/Foundation/SystemFolders.h"

#include "Services/Files/FileSystem.h"
#include "Services/Files/LocalFileSystem.h"
#include "Services/Utility/PathOperations.h"
#include "Services/Utility/PathUtility.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Built at the first call, so it is ready even for a caller that runs during static
// initialisation. The setter writes through the returned reference.
std::string& FolderName()
{
    static std::string name = "olvex";
    return name;
}

std::string& BundleOverride()
{
    static std::string path;
    return path;
}

// The variable's value when it is an absolute path, else the home-relative default.
std::string BaseFolder(const char* variable, const char* homeRelative)
{
    const char* value = getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    const std::string home = LocalFileSystemPosix().HomeFolder();
    if (home.empty())
        return std::string();
    return JoinPath(home, homeRelative);
}
} // namespace

void SetApplicationFolderName(const std::string& name)
{
    FolderName() = name;
}

const std::string& ApplicationFolderName()
{
    return FolderName();
}

std::string SystemFolder(SystemFolderKind kind, bool create)
{
    std::string path;
    switch (kind)
    {
    case SystemFolderKind::Preferences:
        path = BaseFolder("XDG_CONFIG_HOME", ".config");
        break;
    case SystemFolderKind::Documents:
    case SystemFolderKind::Library:
        path = BaseFolder("XDG_DATA_HOME", ".local/share");
        break;
    case SystemFolderKind::Caches:
        path = BaseFolder("XDG_CACHE_HOME", ".cache");
        break;
    case SystemFolderKind::Temporary:
    {
        const char* value = getenv("TMPDIR");
        path = value != nullptr && value[0] == '/' ? value : "/tmp";
        break;
    }
    }
    // Leaves before the names are joined on, so that a missing home folder stays an empty path,
    // which callers test for.
    if (path.empty())
        return path;
    if (kind != SystemFolderKind::Temporary)
        path = JoinPath(path, FolderName());
    // Documents and Library share one base and need their own subfolders: with XDG_DATA_HOME
    // "/data" and the name "olvex", Documents becomes "/data/olvex/Documents".
    if (kind == SystemFolderKind::Documents)
        path = JoinPath(path, "Documents");
    else if (kind == SystemFolderKind::Library)
        path = JoinPath(path, "Library");
    // Folders are made through the engine's file system, which start-up creates.
    if (create && (!FileSystemRegistryExists() || !CreateDirectoryRecursive(path)))
        return std::string();
    return path;
}

void SetMainBundlePath(const std::string& path)
{
    BundleOverride() = path;
}

std::string MainBundlePath()
{
    if (!BundleOverride().empty())
        return BundleOverride();
    const char* value = getenv("OLVEX_BUNDLE_PATH");
    if (value != nullptr && value[0] != '\0')
    {
        if (value[0] == '/')
            return value;
        // Relative to the working folder at start, so every path joined to it is absolute.
        char working[PATH_MAX];
        if (getcwd(working, sizeof(working)) == nullptr)
            return std::string();
        return JoinPath(working, value);
    }
    char program[PATH_MAX];
    // readlink does not end the text with a zero byte, so the string below is built from the
    // returned length.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
    if (length <= 0)
        return std::string();
    return DeleteLastPathComponent(std::string(program, (size_t)length));
}
