/*
 * Answers processor-count and clock queries through POSIX calls, keeping the first processor count
 * and the first start time for the life of the process.
 */
#include "Runtime/Services/Platform/Platform.h"

#include <time.h>
#include <unistd.h>

int PlatformProcessorCount()
{
    static const int count = [] {
        long n = sysconf(_SC_NPROCESSORS_ONLN);
        return n < 1 ? 1 : static_cast<int>(n);
    }();
    return count;
}

uint64_t PlatformAbsoluteTicks()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

Timebase PlatformTimebase()
{
    // The monotonic clock already counts nanoseconds.
    return Timebase{1, 1};
}

double PlatformSecondsSinceStartup()
{
    // Set on the first call, before the second reading, so the unsigned difference cannot wrap.
    static const uint64_t start = PlatformAbsoluteTicks();
    return static_cast<double>(PlatformAbsoluteTicks() - start) * 1e-9;
}
