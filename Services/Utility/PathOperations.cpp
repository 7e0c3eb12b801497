/*
 * Creates folder chains and moves entries, checking what exists before it changes the disk. Both
 * functions derive the parent folder from the path text, and a move resolves its two paths only
 * after those checks pass. Failures come back as plain false, without a reason.
 */
#include "Services/Utility/PathOperations.h"

#include "Services/Files/FileAccessor.h"
#include "Services/Files/FileSystem.h"
#include "Services/Utility/PathUtility.h"
#include "Services/Utility/StringUtility.h"

namespace
{
bool MoveResolved(const std::string& from, const std::string& to)
{
    FilePathEntry source(ResolveVirtualPath(from));
    FilePathEntry destination(ResolveVirtualPath(to));
    return MoveFileOrDirectory(source, destination, kMoveBackupDestination);
}
} // namespace

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty() || IsDirectoryAtPath(path))
        return true;
    if (PathIsExistingFile(path))
        return false;
    const std::string parent = DeleteLastPathComponent(path);
    if (IsDirectoryAtPath(parent))
        return CreateDirectoryAtPath(path);

    // With only a present, a/b/c first recurses on a/b, then tries again and finds its parent
    // there.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return true;
    if (!CreateDirectoryRecursive(path.substr(0, slash)))
        return false;
    // Try again only once the parent is there, so a prefix answered true without
    // being created cannot send this round again.
    return IsDirectoryAtPath(parent) && CreateDirectoryRecursive(path);
}

bool MovePath(const std::string& from, const std::string& to)
{
    const std::string parent = DeleteLastPathComponent(to);
    if (!parent.empty() && !IsDirectoryAtPath(parent))
        return false;
    // Comes before the folder check because on a case-insensitive file system the destination is
    // the source itself, so renaming folder Foo to foo would be refused.
    if (from != to && CompareIgnoreCase(from, to) == 0)
        return MoveResolved(from, to);
    if (IsDirectoryAtPath(to))
        return false;
    return MoveResolved(from, to);
}
