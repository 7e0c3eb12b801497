#pragma once
// The graphics device as the player loop drives it: readiness, recovery, frames, present and the
// per-frame device steps, all forwarded to the current device. Installing it also lets a scene
// activation make the device forget its cached state.
//
// Main thread only. Without a current device the loop counts the device as unusable.

#include "Runtime/Startup/PlayerLoop.h"

typedef void (*GfxFramePresentCallback)(const OlvexFrameStats* stats);

class GfxPlayerLoopDevice : public PlayerLoopDevice
{
public:
    explicit GfxPlayerLoopDevice(GfxFramePresentCallback present) : m_Present(present) {}

    bool IsUsable() override;
    bool TryRecover() override;
    bool CanShowFrames() override;
    bool IsInsideFrame() override;
    void BeginFrame() override;
    void EndFrame() override;
    // Shows the finished frame, then hands its statistics to the shell's present callback.
    void PresentFrame(const OlvexFrameStats& stats) override;
    void SetFlippedProjection(bool flipped) override;
    bool GetSRGBWrite() override;
    void SetSRGBWrite(bool enabled) override;
    void FlushBatches() override;
    void ResetFrameStats() override;
    void NextFrameDynamicBuffers() override;
    // Renders every registered camera, or in a paused frame only drops their intermediate renderers.
    void RenderCameras() override;
    // Runs the skinning pass the rendering area installed (every frame the device is usable).
    void UpdateSkinnedMeshes() override;

private:
    GfxFramePresentCallback m_Present;
};

// Makes the player loop drive the current device (presenting through `present`) and fills the
// scene activation's device hook and the start-up's device services (the graphics requirement
// check of the device, the wait for its submitted work at shutdown) and the player settings' sRGB
// query (a linear colour space holds where the device renders sRGB); Remove takes them away.
void InstallGfxDeviceFrameHooks(GfxFramePresentCallback present);
void RemoveGfxDeviceFrameHooks();
// The camera passes live above the device: the rendering area installs the frame's camera pass
// and the paused frame's discard of intermediate renderers (null: nothing).
void SetPlayerLoopCameraPass(void (*render)(), void (*discardPaused)());
// The skinned renderers' per-frame pass, installed the same way (null: nothing).
void SetPlayerLoopSkinningPass(void (*pass)());
