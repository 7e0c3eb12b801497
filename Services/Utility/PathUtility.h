#pragma once
// Path helpers over '/'-separated byte strings.
//
// Pure text operations: none of them touches the file system. Callable from
// any thread.

#include <cstddef>
#include <string>

// a and b joined by exactly one '/'; when either is empty, the other one.
std::string JoinPath(const std::string& a, const std::string& b);
std::string AppendPathExtension(const std::string& path, const std::string& extension);
// Text after the last '.' of the last component; empty when it has none.
std::string GetPathExtension(const std::string& path);
std::string PathWithoutExtension(const std::string& path);
std::string LastPathComponent(const std::string& path);
// Parent path: "/" when only the root remains, empty for a path without '/'.
std::string DeleteLastPathComponent(const std::string& path);
std::string StripLeadingSlash(const std::string& path);
void BackslashesToSlashes(char* path);
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool atStartOnly);
// Drops long-path, device, server-share and drive prefixes; backslashes become '/'.
std::string ToPortablePath(const std::string& path);
// Portable form with "//", "." and ".." folded away.
std::string NormalizePath(const std::string& path, bool makeRelative);
