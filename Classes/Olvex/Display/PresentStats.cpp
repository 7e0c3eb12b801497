/*
 * Builds one present record per frame from the player loop's numbers and the device's counters,
 * then hands it to the controller.
 */
#include "Classes/Olvex/Display/PresentStats.h"

#include "Classes/OlvexAppController.h"
#include "Runtime/Device/GfxDevice.h"

void FillPresentStats(const OlvexFrameStats& player, OlvexPresentStats* out)
{
    *out = OlvexPresentStats{};
    out->player = player;
    // The same count also stays inside the copied player record; here it is narrowed to the 32
    // bits this field has.
    out->fixedStepCount = static_cast<int32_t>(player.fixedStepCount);
    // Without a device the counters keep the zeros set above, so the player's part is still
    // delivered.
    if (!HasGfxDevice())
        return;
    const GfxDeviceStats& stats = CurrentGfxDevice().GetFrameStats();
    out->batchingTicks = static_cast<uint64_t>(stats.batchingTicks);
    out->drawCalls = stats.drawCalls;
    out->uploadedBytes = static_cast<uint64_t>(stats.uploadedBytes);
    out->drawnPrimitives = stats.drawnPrimitives;
    out->drawnVertices = stats.drawnVertices;
    out->batches = stats.batches;
    out->renderTextureMemory = static_cast<uint64_t>(stats.renderTextureMemory);
    out->batchedObjects = stats.batchedObjects;
    out->batchedPrimitives = stats.batchedPrimitives;
    out->batchedVertices = stats.batchedVertices;
    out->drawnObjects = stats.drawnObjects;
    out->setPassCalls = stats.setPassCalls;
    out->renderTargetChanges = stats.renderTargetChanges;
    out->bufferUploads = stats.bufferUploads;
    out->antialiasingSamples = stats.antialiasingSamples;
}

void ShellPresentFrame(const OlvexFrameStats* player)
{
    OlvexPresentStats record;
    FillPresentStats(player != nullptr ? *player : OlvexFrameStats{}, &record);
    // The record lives on this stack frame, so its address is good only until this function
    // returns.
    ShellNotifyPresent(&record);
}
