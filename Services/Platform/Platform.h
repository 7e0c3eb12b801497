#pragma once
// Platform: the few facts the core services ask of the operating system.
//
// Owns nothing but cached answers. Any thread may call every function; the caches
// are filled on first use and never change afterwards. Nothing here fails: a system
// that answers nothing useful gives the documented fallback value.

#include <cstdint>

// Number of processors this process may run on (its affinity, which a machine shared by pinned
// runs narrows; else the system's online count), read once; at least 1.
int PlatformProcessorCount();
// The same, read afresh for the calling thread.
int PlatformUsableProcessors();

// Seconds since the first call of this function, from the monotonic clock.
double PlatformSecondsSinceStartup();

// Monotonic clock ticks; PlatformTimebase converts them to nanoseconds.
uint64_t PlatformAbsoluteTicks();

struct Timebase
{
    uint32_t numerator;
    uint32_t denominator;
};

// The ratio that turns PlatformAbsoluteTicks differences into nanoseconds.
Timebase PlatformTimebase();
