/*
 * Answers system questions and routes console lines through replaceable function pointers kept in
 * file-level state. A console line passes through ShellLogHook to the system log writer and then
 * to the hook saved at installation, so install and remove must keep that saved pointer in step
 * with the installed hook. The memory size is computed on demand from two sources and cached.
 */
#include "Classes/Screen/SystemTexts.h"

#include "Platform/UIKit/Device.h"
#include "Services/Logging/ConsolePrintHookQuery.h"

#include <sys/sysinfo.h>
#include <syslog.h>
#include <unistd.h>

namespace
{
uint64_t PhysicalBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1, which the unsigned casts below would turn into a huge size.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

// Memory in use plus free memory, as the kernel's statistics count it.
uint64_t StatisticsBytes()
{
    struct sysinfo info{};
    if (sysinfo(&info) != 0)
        return 0;
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

MemoryByteCount s_Physical = &PhysicalBytes;
MemoryByteCount s_Fallback = &StatisticsBytes;
uint32_t s_Megabytes = 0;
} // namespace

void AppShellSetLogHook(ConsolePrintHook hook) { SetConsolePrintHook(hook); }

namespace
{
void WriteToSystemLog(int level, const char* line)
{
    // A level outside the syslog range is logged as a notice. The line is passed as an argument,
    // so a percent sign in it is not read as a format.
    syslog(LOG_USER | (level >= LOG_EMERG && level <= LOG_DEBUG ? level : LOG_NOTICE), "%s", line);
}

SystemLogWriter s_SystemLog = &WriteToSystemLog;
ConsolePrintHook s_ReplacedHook = nullptr;
} // namespace

int ShellLogHook(int level, const char* format, va_list args)
{
    va_list copy;
    // Formatting uses up a va_list, and the replaced hook still needs args intact.
    va_copy(copy, args);
    const std::string line = VFormatToString(format, copy);
    va_end(copy);
    s_SystemLog(level, line.c_str());
    return s_ReplacedHook != nullptr ? s_ReplacedHook(level, format, args) : 1;
}

bool ShellInstallLogHookIfNotAFile(FILE* out)
{
    if (lseek(fileno(out), 0, SEEK_CUR) >= 0)
        return false;
    const ConsolePrintHook current = GetConsolePrintHook();
    // On a second install the current hook is already ShellLogHook; saving it would make the hook
    // call itself without end.
    if (current != &ShellLogHook)
        s_ReplacedHook = current;
    AppShellSetLogHook(&ShellLogHook);
    return true;
}

void ShellRemoveLogHook()
{
    // A hook installed over this one since then stays in place.
    if (GetConsolePrintHook() == &ShellLogHook)
        AppShellSetLogHook(s_ReplacedHook);
    s_ReplacedHook = nullptr;
}

void SetSystemLogWriter(SystemLogWriter writer) { s_SystemLog = writer != nullptr ? writer : &WriteToSystemLog; }

std::string OperatingSystemText()
{
    const DeviceInfo info = QueryDeviceInfo();
    return info.systemName.value_or("") + " " + info.systemVersion.value_or("");
}

std::string ProcessorTypeText()
{
    const std::string machine = QueryDeviceInfo().model.value_or("");
    return machine.empty() ? "UNKNOWN" : machine;
}

uint32_t SystemMemoryMegabytes()
{
    if (s_Megabytes != 0)
        return s_Megabytes;
    uint64_t bytes = s_Physical();
    if (bytes == 0)
        bytes = s_Fallback();
    // Bytes to MiB, rounded down: 8589934592 >> 20 is 8192.
    s_Megabytes = static_cast<uint32_t>(bytes >> 20);
    return s_Megabytes;
}

void SetSystemMemorySources(MemoryByteCount physical, MemoryByteCount fallback)
{
    s_Physical = physical != nullptr ? physical : &PhysicalBytes;
    s_Fallback = fallback != nullptr ? fallback : &StatisticsBytes;
    s_Megabytes = 0;
}
