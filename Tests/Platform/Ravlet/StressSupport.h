#pragma once
// For tests that check who keeps managed objects alive: collector stress for one scope, a stack
// scrub so no stale copy of a pointer keeps its object, and a count of collected weak targets.

#include <cstdint>
#include <vector>

#include "Platform/Ravlet/Collector.h"

// Sets the stress interval for one scope and restores the one the program started with (the
// OLVEX_GC_STRESS run keeps its own).
class StressScope
{
public:
    explicit StressScope(uint32_t everyAllocations) : saved_(rt::CollectorStress())
    {
        rt::SetCollectorStress(everyAllocations);
    }
    ~StressScope() { rt::SetCollectorStress(saved_); }
    StressScope(const StressScope&) = delete;
    StressScope& operator=(const StressScope&) = delete;

private:
    uint32_t saved_;
};

__attribute__((noinline)) inline void ScrubStack()
{
    volatile char scratch[16384];
    for (size_t i = 0; i < sizeof scratch; ++i)
        scratch[i] = 0;
}

// How many of the weak handles answer null; frees them all.
inline int CountCollectedAndFree(const std::vector<uint32_t>& weak)
{
    int collected = 0;
    for (uint32_t h : weak)
    {
        collected += rt::HandleTarget(h) == nullptr ? 1 : 0;
        rt::FreeHandle(h);
    }
    return collected;
}
