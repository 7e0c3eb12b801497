/*
 * Checks that the system memory size in megabytes stays right for byte counts past 32 bits, comes
 * from a second source when the first gives 0 and is kept once known, and that the system texts
 * match uname. Two functions installed as the memory sources read shared variables, so a case
 * installs them, sets the variables and only then asks.
 */
#include "Classes/Screen/SystemTexts.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <fstream>
#include <string>

namespace
{
uint64_t s_Physical = 0;
uint64_t s_Fallback = 0;
int s_PhysicalAsks = 0;
uint64_t Physical()
{
    ++s_PhysicalAsks;
    return s_Physical;
}
uint64_t Fallback() { return s_Fallback; }

TEST(SystemTexts, MemorySizeIn64BitsWithFallbackAndKeptAnswer)
{
    struct Case
    {
        const char* name;
        uint64_t physical, fallback;
        uint32_t expected;
    };
    // 6 GiB + 512 MiB + 1 byte gives 6144 + 512 = 6656, the odd byte rounded down.
    const Case cases[] = {
        {"physical", 8ull << 30, 1ull << 30, 8192},
        {"above 4 GiB from the fallback", 0, (6ull << 30) + (512ull << 20) + 1, 6656},
        {"exactly 4 GiB", 0, 4ull << 30, 4096},
        {"nothing known", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Installing the sources also drops the kept answer, or the second case would still read
        // 8192.
        SetSystemMemorySources(&Physical, &Fallback);
        s_Physical = c.physical;
        s_Fallback = c.fallback;
        EXPECT_EQ(SystemMemoryMegabytes(), c.expected) << c.name;
    }
    // 0 is asked again; a known size is kept.
    s_PhysicalAsks = 0;
    s_Physical = 2ull << 30;
    EXPECT_EQ(SystemMemoryMegabytes(), 2048u);
    s_Physical = 1ull << 30;
    EXPECT_EQ(SystemMemoryMegabytes(), 2048u);
    EXPECT_EQ(s_PhysicalAsks, 1);
    // Null pointers bring back the real sources for the comparison below.
    SetSystemMemorySources(nullptr, nullptr);

    // The real answer agrees with the kernel's own total.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kilobytes = 0;
    meminfo >> key >> kilobytes;
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_EQ(SystemMemoryMegabytes(), kilobytes >> 10);
}

TEST(SystemTexts, SystemAndProcessorTexts)
{
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(OperatingSystemText(), std::string(names.sysname) + " " + names.release);
    EXPECT_EQ(ProcessorTypeText(), names.machine);
}
} // namespace
