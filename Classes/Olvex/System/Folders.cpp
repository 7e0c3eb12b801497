/*
 * Answers the application's folder paths as C strings that outlive the call, and marks paths for
 * backup exclusion. The path queries share one scheme: a static slot per folder, which Keep fills
 * from the Foundation layer's first non-empty answer.
 */
#include "Classes/Olvex/System/Folders.h"

#include "Platform/Foundation/SystemFolders.h"
#include "Services/Files/LocalFileSystem.h"

#include <cstring>
#include <string>

namespace
{
const char* g_Bundle = nullptr;
const char* g_Documents = nullptr;
const char* g_Library = nullptr;
const char* g_Caches = nullptr;

const char* Keep(const char*& slot, const std::string& answer)
{
    if (slot == nullptr && !answer.empty())
        slot = strdup(answer.c_str());
    return slot;
}
} // namespace

const char* ShellBundlePath()
{
    // The slot is tested here as well as in Keep because arguments are evaluated before a call:
    // without this test each query would look the path up again.
    return g_Bundle != nullptr ? g_Bundle : Keep(g_Bundle, MainBundlePath());
}

const char* ShellDocumentsFolder()
{
    return g_Documents != nullptr ? g_Documents : Keep(g_Documents, SystemFolder(SystemFolderKind::Documents, true));
}

const char* ShellLibraryFolder()
{
    return g_Library != nullptr ? g_Library : Keep(g_Library, SystemFolder(SystemFolderKind::Library, true));
}

const char* ShellCachesFolder()
{
    return g_Caches != nullptr ? g_Caches : Keep(g_Caches, SystemFolder(SystemFolderKind::Caches, true));
}

bool ShellSetNoBackupFlag(const char* path, bool flag)
{
    return path != nullptr && SetBackupExclusionAttribute(path, flag);
}

void ResetShellFolders()
{
    // Only the pointers are dropped; freeing the copies would leave earlier callers with dangling
    // paths.
    g_Bundle = g_Documents = g_Library = g_Caches = nullptr;
}
