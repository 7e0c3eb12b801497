/*
 * Splits, joins and rewrites path text by searching for slashes and dots. Most results are new
 * strings, but BackslashesToSlashes edits its argument in place and SkipPathPrefix returns a
 * pointer into it. NormalizePath starts from ToPortablePath, so normalizing also drops the drive
 * or share. The functions that split off a component or extension know only '/', so backslashes
 * must be converted beforehand.
 */
#include "Services/Utility/PathUtility.h"

#include <cstring>
#include <vector>

namespace
{
// Position of the n-th '/' at or after from, or npos.
size_t NthSlash(const std::string& path, size_t from, int n)
{
    // Starts one before from so that the first search begins at from itself.
    size_t pos = from - 1;
    for (int i = 0; i < n; ++i)
    {
        pos = path.find('/', pos + 1);
        if (pos == std::string::npos)
            return pos;
    }
    return pos;
}

// Everything from position cut on, or the empty text when cut is past the end.
std::string Rest(const std::string& path, size_t cut)
{
    return cut == std::string::npos || cut >= path.size() ? std::string() : path.substr(cut);
}
} // namespace

std::string JoinPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    if (aSlash && bSlash)
        return a + b.substr(1);
    if (aSlash || bSlash)
        return a + b;
    return a + '/' + b;
}

std::string AppendPathExtension(const std::string& path, const std::string& extension)
{
    return extension.empty() ? path : path + "." + extension;
}

// A dot before the last slash belongs to a folder name, so a.b/c has no extension. A name such as
// .cfg counts wholly as one.
std::string GetPathExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return std::string();
    return path.substr(dot + 1);
}

std::string PathWithoutExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return path;
    return path.substr(0, dot);
}

// A trailing slash is not skipped here: a/b/ gives the empty text.
std::string LastPathComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DeleteLastPathComponent(const std::string& path)
{
    // Trailing slashes do not count as a component, so a/b// gives a.
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    const size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    if (slash == std::string::npos)
        return (!path.empty() && path[0] == '/') ? std::string("/") : std::string();
    // A run of slashes before the component goes too: a//b gives a. Reaching 0 means only the root
    // is left, as for /a.
    end = slash;
    while (end > 0 && path[end - 1] == '/')
        --end;
    return end == 0 ? std::string("/") : path.substr(0, end);
}

std::string StripLeadingSlash(const std::string& path)
{
    // A lone slash and a path that begins with two slashes stay as they are.
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return path.substr(1);
    return path;
}

void BackslashesToSlashes(char* path)
{
    for (; *path; ++path)
    {
        if (*path == '\\')
            *path = '/';
    }
}

// Without atStartOnly the first occurrence anywhere counts, so data/app/x with prefix app gives x;
// prefix must then hold at least prefixLength characters. Leading slashes are skipped even when
// nothing matched.
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool atStartOnly)
{
    const char* p = path;
    if (atStartOnly)
    {
        if (std::strncmp(path, prefix, prefixLength) == 0)
            p = path + prefixLength;
    }
    else
    {
        const std::string text(path);
        const size_t at = text.find(std::string(prefix, prefixLength));
        if (at != std::string::npos)
            p = path + at + prefixLength;
    }
    while (*p == '/')
        ++p;
    return p;
}

std::string ToPortablePath(const std::string& input)
{
    std::string path(input);
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }

    // The order matters: the longer prefixes also begin with the shorter ones, so testing "//"
    // first would take them all for server shares.
    if (path.compare(0, 8, "//?/UNC/") == 0)
        path = Rest(path, NthSlash(path, 8, 2)); // "//?/UNC/server/share" and the rest
    else if (path.compare(0, 4, "//?/") == 0)
    {
        // "//?/C:/x" becomes "/x"; without a drive, "//?/x" keeps its last slash and becomes "/x"
        // as well.
        const size_t colon = path.find(':', 4);
        path = colon != std::string::npos ? Rest(path, colon + 1) : path.substr(3);
    }
    else if (path.compare(0, 4, "//./") == 0)
        path = Rest(path, NthSlash(path, 4, 1)); // the device name
    else if (path.compare(0, 2, "//") == 0)
        path = Rest(path, NthSlash(path, 2, 2)); // "//server/share"

    // Handles a plain drive, C:/x to /x. The first colon counts wherever it stands, so dir/a:b
    // gives b.
    const size_t colon = path.find(':');
    if (colon != std::string::npos)
        path = path.substr(colon + 1);
    return path;
}

std::string NormalizePath(const std::string& input, bool makeRelative)
{
    std::string path = ToPortablePath(input);
    for (size_t pos = path.find("//"); pos != std::string::npos; pos = path.find("//"))
        path.erase(pos, 1);
    if (path.empty())
        return path;

    const bool leading = path.front() == '/' && !makeRelative;
    const bool trailing = path.back() == '/';

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            // A ".." removes the part before it, so a/b/../c gives a/c. With nothing to remove it
            // is kept, and ../a stays ../a, unless makeRelative is set, which drops it and gives
            // a.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!makeRelative)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }

    std::string out;
    if (leading)
        out += '/';
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
    // Without parts, a rooted path is already complete as "/", and another slash would make it
    // "//".
    if (trailing && !parts.empty())
        out += '/';
    return out;
}
