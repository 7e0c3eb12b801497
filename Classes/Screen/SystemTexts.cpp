#include "Classes/Screen/SystemTexts.h"

#include "Platform/UIKit/Device.h"

#include <sys/sysinfo.h>
#include <unistd.h>

namespace
{
uint64_t PhysicalBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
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
    s_Megabytes = static_cast<uint32_t>(bytes >> 20);
    return s_Megabytes;
}

void SetSystemMemorySources(MemoryByteCount physical, MemoryByteCount fallback)
{
    s_Physical = physical != nullptr ? physical : &PhysicalBytes;
    s_Fallback = fallback != nullptr ? fallback : &StatisticsBytes;
    s_Megabytes = 0;
}
