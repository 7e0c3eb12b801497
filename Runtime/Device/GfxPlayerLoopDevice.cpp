#include "Runtime/Device/GfxPlayerLoopDevice.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Persistence/SceneActivation.h"

#include <memory>

namespace
{
std::unique_ptr<GfxPlayerLoopDevice> g_LoopDevice;
void (*g_RenderCameras)() = nullptr;
void (*g_DiscardPaused)() = nullptr;
void (*g_SkinningPass)() = nullptr;

void ForgetDeviceState()
{
    if (HasGfxDevice())
        CurrentGfxDevice().ForgetCachedState();
}
} // namespace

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
        CurrentGfxDevice().ShowFinishedFrame();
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

void SetPlayerLoopCameraPass(void (*render)(), void (*discardPaused)())
{
    g_RenderCameras = render;
    g_DiscardPaused = discardPaused;
}

void InstallGfxDeviceFrameHooks(GfxFramePresentCallback present)
{
    g_LoopDevice = std::make_unique<GfxPlayerLoopDevice>(present);
    GetPlayerLoopServices().device = g_LoopDevice.get();
    GetSceneActivationHooks().forgetGraphicsDeviceState = &ForgetDeviceState;
}

void RemoveGfxDeviceFrameHooks()
{
    if (GetPlayerLoopServices().device == g_LoopDevice.get())
        GetPlayerLoopServices().device = nullptr;
    GetSceneActivationHooks().forgetGraphicsDeviceState = nullptr;
    g_LoopDevice.reset();
}
