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

// Tests: forget the kept answers.
void ResetShellFolders();
