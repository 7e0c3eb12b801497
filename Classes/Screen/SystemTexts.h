#pragma once
// Small system answers of the screen group: the console print hook, the operating system and
// processor texts, and the physical memory size.
// Threads: main thread.

#include <cstdint>
#include <string>

#include "Runtime/Services/Logging/Logging.h"

// Installs the console print hook (null removes it).
void AppShellSetLogHook(ConsolePrintHook hook);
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
