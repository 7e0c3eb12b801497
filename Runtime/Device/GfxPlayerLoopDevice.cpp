/*
 * Connects the player loop, scene activation, start-up and player settings to whichever graphics
 * device is current. Installing creates one adapter object, publishes its raw pointer to the loop
 * and registers plain functions as hooks for the other users. The adapter's device calls look up
 * the current device afresh, so the device may be replaced or absent between calls without
 * reinstalling. Camera and skinning work is instead reached through function pointers kept at file
 * scope, which are set separately and are not cleared by removal.
 */
#include "Runtime/Device/GfxPlayerLoopDevice.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/PlayerSettings.h"

#include <memory>

namespace
{
// Sole owner of the adapter; the player loop's services hold only a raw pointer to it, so that
// pointer must be dropped before this is reset.
std::unique_ptr<GfxPlayerLoopDevice> g_LoopDevice;
void (*g_RenderCameras)() = nullptr;
void (*g_DiscardPaused)() = nullptr;
void (*g_SkinningPass)() = nullptr;

void ForgetDeviceState()
{
    if (HasGfxDevice())
        CurrentGfxDevice().ForgetCachedState();
}

void WaitForDeviceIdle()
{
    if (HasGfxDevice())
        CurrentGfxDevice().WaitForGpuIdle();
}

// The start-up's check of the device the shell made: its renderer, the OpenGL ES level it was
// made for and the driver's version.
std::string CheckDeviceRequirements()
{
    if (!HasGfxDevice())
        return std::string();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The renderer starts as "other" and only the OpenGL kinds below replace it, so a Metal device
    // is checked as "other".
    GraphicsRequirementsInput device{kGraphicsRendererOther, caps.gles.apiLevel, caps.gles.glMajorVersion,
                                     caps.gles.glMinorVersion, caps.rendererString};
    switch (CurrentGfxDevice().GetRendererKind())
    {
        case kGfxRendererOpenGLES20:
        // Both ES kinds map to one renderer value; the level and version fields filled in above
        // still tell them apart.
        case kGfxRendererOpenGLES3x: device.renderer = kGraphicsRendererOpenGLES; break;
        case kGfxRendererOpenGLCore: device.renderer = kGraphicsRendererOpenGLCore; break;
        default: break;
    }
    return CheckGraphicsApiRequirements(device);
}

// Whether the device renders into sRGB targets, which a linear colour space needs: Metal always,
// OpenGL ES with sRGB textures (ES 3, or ES 2 with the extension).
bool DeviceSupportsSRGB()
{
    if (!HasGfxDevice())
        return false;
    const int kind = CurrentGfxDevice().GetRendererKind();
    // The capability flag decides for every kind but Metal, desktop OpenGL included.
    return kind == kGfxRendererMetal || GetGraphicsCaps().gles.hasSRGBTextures;
}
} // namespace

// In these four queries the && stops before CurrentGfxDevice() when there is no device, so the
// answer is then false.
bool GfxPlayerLoopDevice::IsUsable() { return HasGfxDevice() && CurrentGfxDevice().IsDeviceReady(); }
bool GfxPlayerLoopDevice::TryRecover() { return HasGfxDevice() && CurrentGfxDevice().TryRecoverDevice(); }
bool GfxPlayerLoopDevice::CanShowFrames() { return HasGfxDevice() && CurrentGfxDevice().CanShowFrame(); }
bool GfxPlayerLoopDevice::IsInsideFrame() { return HasGfxDevice() && CurrentGfxDevice().IsInsideFrame(); }

void GfxPlayerLoopDevice::BeginFrame()
{
    if (HasGfxDevice())
        CurrentGfxDevice().BeginFrame();
}

void GfxPlayerLoopDevice::EndFrame()
{
    if (HasGfxDevice())
        CurrentGfxDevice().EndFrame();
}

void GfxPlayerLoopDevice::PresentFrame(const OlvexFrameStats& stats)
{
    if (HasGfxDevice())
    {
        // The frame is shown and the counters closed before the callback below runs, since it
        // reads those counters.
        CurrentGfxDevice().ShowFinishedFrame();
        // The present callback reads the current device's counters: a client's come back from the
        // device that counted them at the close (a frame late while threaded).
        CurrentGfxDevice().OnStatsClosed();
    }
    // Runs even without a device, so the shell still receives the frame's statistics.
    if (m_Present != nullptr)
        m_Present(&stats);
}

void GfxPlayerLoopDevice::SetFlippedProjection(bool flipped)
{
    if (HasGfxDevice())
        CurrentGfxDevice().SetFlipProjectionY(flipped);
}

bool GfxPlayerLoopDevice::GetSRGBWrite() { return HasGfxDevice() && CurrentGfxDevice().SrgbWritesEnabled(); }

void GfxPlayerLoopDevice::SetSRGBWrite(bool enabled)
{
    if (HasGfxDevice())
        CurrentGfxDevice().EnableSrgbWrites(enabled);
}

void GfxPlayerLoopDevice::FlushBatches()
{
    if (HasGfxDevice())
        CurrentGfxDevice().FlushAllBatches();
}

void GfxPlayerLoopDevice::ResetFrameStats()
{
    if (HasGfxDevice())
        CurrentGfxDevice().ClearStatsRecord();
}

void GfxPlayerLoopDevice::NextFrameDynamicBuffers()
{
    if (HasGfxDevice())
        CurrentGfxDevice().AdvanceDynamicVBOFrame();
}

void GfxPlayerLoopDevice::RenderCameras()
{
    // The pause state picks the pass before the null test: a paused frame with no discard pass
    // does nothing and does not fall back to rendering the cameras.
    void (*pass)() = GetPlayerPause() == kPlayerPaused ? g_DiscardPaused : g_RenderCameras;
    if (pass != nullptr)
        pass();
}

void GfxPlayerLoopDevice::UpdateSkinnedMeshes()
{
    if (g_SkinningPass != nullptr)
        g_SkinningPass();
}

void SetPlayerLoopSkinningPass(void (*pass)()) { g_SkinningPass = pass; }

// Replaces both passes together, so a null argument clears that pass.
void SetPlayerLoopCameraPass(void (*render)(), void (*discardPaused)())
{
    g_RenderCameras = render;
    g_DiscardPaused = discardPaused;
}

void InstallGfxDeviceFrameHooks(GfxFramePresentCallback present)
{
    // Installing again destroys the earlier adapter here, and the next line replaces the loop's
    // pointer to it.
    g_LoopDevice = std::make_unique<GfxPlayerLoopDevice>(present);
    GetPlayerLoopServices().device = g_LoopDevice.get();
    GetSceneActivationHooks().forgetGraphicsDeviceState = &ForgetDeviceState;
    EngineServices& engine = GetEngineServices();
    engine.checkGraphicsRequirements = &CheckDeviceRequirements;
    engine.waitForGraphicsDevice = &WaitForDeviceIdle;
    SetSRGBSupportQuery(&DeviceSupportsSRGB);
}

void RemoveGfxDeviceFrameHooks()
{
    // Clears the loop's device only if it is still this adapter, leaving one installed by other
    // code in place; the hooks below are cleared unconditionally.
    if (GetPlayerLoopServices().device == g_LoopDevice.get())
        GetPlayerLoopServices().device = nullptr;
    GetSceneActivationHooks().forgetGraphicsDeviceState = nullptr;
    EngineServices& engine = GetEngineServices();
    engine.checkGraphicsRequirements = nullptr;
    engine.waitForGraphicsDevice = nullptr;
    SetSRGBSupportQuery(nullptr);
    // Destroyed last, once the loop no longer points to it.
    g_LoopDevice.reset();
}
