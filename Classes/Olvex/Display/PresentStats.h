#pragma once
// The record the controller's present callback receives once per presented frame: the player
// loop's record first, then the graphics device's counters of the frame, each copied as is.
// The controller keeps its draw, pass and upload counts for the frame benchmarks. Its layout is
// fixed: nine 64-bit values, two int32, one 64-bit value, three int32, one 64-bit value, eight
// int32 (144 bytes with the padding before the last 64-bit value).
// Threads: the thread that runs the graphics device.

#include "Runtime/Startup/PlayerLoop.h"

#include <cstddef>
#include <cstdint>

struct OlvexPresentStats
{
    OlvexFrameStats player; // seven timings and the fixed-step count
    uint64_t batchingTicks;
    int32_t fixedStepCount;
    int32_t drawCalls;
    uint64_t uploadedBytes;
    int32_t drawnPrimitives, drawnVertices, batches;
    uint64_t renderTextureMemory;
    int32_t batchedObjects, batchedPrimitives, batchedVertices, drawnObjects;
    int32_t setPassCalls, renderTargetChanges, bufferUploads, antialiasingSamples;
};
static_assert(offsetof(OlvexPresentStats, batchingTicks) == 8 * 8);
static_assert(offsetof(OlvexPresentStats, fixedStepCount) == 9 * 8);
static_assert(offsetof(OlvexPresentStats, uploadedBytes) == 9 * 8 + 2 * 4);
static_assert(offsetof(OlvexPresentStats, drawnPrimitives) == 10 * 8 + 2 * 4);
static_assert(offsetof(OlvexPresentStats, renderTextureMemory) == 104);
static_assert(offsetof(OlvexPresentStats, batchedObjects) == 112);
static_assert(sizeof(OlvexPresentStats) == 144);

// Fills the record from the player loop's and the current device's statistics.
void FillPresentStats(const OlvexFrameStats& player, OlvexPresentStats* out);
// The engine's present callback: the record goes to the current controller.
void ShellPresentFrame(const OlvexFrameStats* player);
