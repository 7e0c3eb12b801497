#pragma once
// Where the engine may read and write: the bundle (holding "Data", read-only), and the
// documents (persistent), library (persistent) and caches (purgeable) folders of this
// application, after the XDG rules of Platform/Foundation/SystemFolders.h.
//
// Main thread only. Each query keeps its first answer for the rest of the process (a copy
// made once and never freed); a missing answer (null) is not kept and is asked for again.

const char* ShellBundlePath();
const char* ShellDocumentsFolder();
const char* ShellLibraryFolder();
const char* ShellCachesFolder();

// Keeps the file or folder out of device backups (flag set) or lets it back in (flag clear),
// through a user extended attribute. False when that failed: a missing path, clearing a path
// that was not marked, or a file system that refuses user attributes (no message: the file is
// then simply not marked).
bool ShellSetNoBackupFlag(const char* path, bool flag);

// Tests: forget the kept answers.
void ResetShellFolders();
