#pragma once
// Path helpers that act on the file system (through the file-system registry):
// creating a folder with its missing parents, and moving a file or folder.
// Main thread, or any thread the file system allows.

#include <string>

// True for an empty path or an existing folder. Creates the missing parents
// first; false when the path is an existing file or a creation fails. A path
// without '/' whose parent does not exist is left alone and answered true.
bool CreateDirectoryRecursive(const std::string& path);

// Moves from to to. False when to's parent folder is named and is not an
// existing folder, or when to already exists as a folder (unless the two
// paths differ only in ASCII case: such a rename is done at once).
bool MovePath(const std::string& from, const std::string& to);
