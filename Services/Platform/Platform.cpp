/*
 * Answers processor and time queries through Linux calls, holding the cached values in
 * function-local statics, whose initialisation C++ makes thread-safe.
 */
#include "Services/Platform/Platform.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

int PlatformUsableProcessors()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0)
    {
        const int usable = CPU_COUNT(&mask);
        if (usable >= 1)
            return usable;
    }
    // Reached when the affinity call fails, as with a kernel mask larger than cpu_set_t.
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : static_cast<int>(n);
}

int PlatformProcessorCount()
{
    static const int count = PlatformUsableProcessors();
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
    // Set before the subtraction reads the clock, so the difference cannot wrap below zero.
    static const uint64_t start = PlatformAbsoluteTicks();
    return static_cast<double>(PlatformAbsoluteTicks() - start) * 1e-9;
}
