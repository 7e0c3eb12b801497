#pragma once
// Small system answers of the screen group: the console print hook, the operating system and
// processor texts, and the physical memory size.
// Threads: main thread.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Services/Logging/Logging.h"

// Installs the console print hook (null removes it).
void AppShellSetLogHook(ConsolePrintHook hook);
// The console print hook of a process whose standard output is no file (a terminal or a pipe,
// where nothing keeps the lines): each line goes to the system log as well, then on to the hook
// it replaced, or to standard output when there was none.
int ShellLogHook(int level, const char* format, va_list args);
// At process entry: installs ShellLogHook when `out` reports no file position, keeping the hook
// it replaces; true when it did. The removal puts the replaced hook back (when ShellLogHook is
// still the one installed).
bool ShellInstallLogHookIfNotAFile(FILE* out);
void ShellRemoveLogHook();
// Where ShellLogHook's lines go: the system log (syslog) unless replaced; null restores it.
using SystemLogWriter = void (*)(int level, const char* line);
void SetSystemLogWriter(SystemLogWriter writer);
// "<system name> <system version>", e.g. "Linux 6.1.0".
std::string OperatingSystemText();
// The machine's architecture name, or "UNKNOWN".
std::string ProcessorTypeText();

// Physical memory in MiB, kept once known (0, "unknown", is asked again next time). Byte counts
// are 64-bit all the way: a 32-bit product overflows at 4 GiB.
uint32_t SystemMemoryMegabytes();
// Where the byte counts come from: the physical size first, the in-use-plus-free count when
// that fails; each answers 0 on failure. Null restores the system's; the kept answer is dropped.
using MemoryByteCount = uint64_t (*)();
void SetSystemMemorySources(MemoryByteCount physical, MemoryByteCount fallback);
