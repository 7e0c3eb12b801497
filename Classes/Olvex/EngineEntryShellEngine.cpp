/*
 * Connects the shell to the engine. EngineEntryShellEngine's constructor hands the engine the
 * shell's callbacks and hooks, and its methods then pass the controller's calls on to the engine's
 * entry points and settings. Graphics creation runs the other way: the engine calls back into
 * ShellCreateGraphicsDevice, which installs the GL ES and Metal hooks and tries rendering APIs
 * until one gives a device. The methods keep no state of their own, so their order is the
 * engine's: construct first, then start without graphics, bring graphics up, start the player and
 * run frames.
 */
#include "Classes/Olvex/EngineEntryShellEngine.h"

#include "Classes/Keyboard/KeyboardDelegate.h"
#include "Classes/Olvex/System/CrashHandler.h"
#include "Classes/Olvex/Display/DisplayBuffers.h"
#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/Display/PresentStats.h"
#include "Classes/Olvex/Web/iPhoneWWW.h"
#include "Classes/OlvexAppController.h"
#include "Classes/Screen/ScreenManager.h"
#include "Classes/Screen/ViewHandling.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/Metal/GfxDeviceMetal.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Rendering/Textures/RenderTargetUtilities.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/RenderingApiSelection.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Null when there is no main surface yet or when it belongs to another API. The api tag has to be
// tested before the downcast, because static_cast checks nothing and would read GL ES fields as
// Metal ones.
OlvexDisplaySurfaceMTL* MainSurfaceMTL()
{
    const OlvexDisplaySurfaceBase* surface = ShellMainDisplaySurface();
    return surface != nullptr && surface->api == kRenderingApiMetal
               ? static_cast<OlvexDisplaySurfaceMTL*>(const_cast<OlvexDisplaySurfaceBase*>(surface))
               : nullptr;
}

void InstallMetalShellHooks()
{
    // The surface hooks look the main surface up again on each call instead of capturing it. They
    // can therefore be installed before any surface exists, answering null until then, and they
    // hold no stale pointer after a surface is replaced.
    MetalShellHooks hooks;
    hooks.initMainDisplayRendering = [](uint32_t* width, uint32_t* height) {
        // The display is started before its size is read, so the reported width and height are
        // those of the running display.
        ShellInitMainDisplayRendering();
        const Size size = DisplayManager::Instance().MainDisplay().ScreenSize();
        *width = static_cast<uint32_t>(size.width);
        *height = static_cast<uint32_t>(size.height);
    };
    hooks.commandQueue = []() -> Mtl::CommandQueueRef {
        OlvexDisplaySurfaceMTL* surface = MainSurfaceMTL();
        return surface != nullptr ? surface->commandQueue : nullptr;
    };
    hooks.startFrameRendering = &StartFrameOnDisplays;
    hooks.systemColorSurface = []() -> RenderSurfaceBase* {
        OlvexDisplaySurfaceMTL* surface = MainSurfaceMTL();
        return surface != nullptr ? surface->engineColorBuffer : nullptr;
    };
    hooks.systemDepthSurface = []() -> RenderSurfaceBase* {
        OlvexDisplaySurfaceMTL* surface = MainSurfaceMTL();
        return surface != nullptr ? surface->engineDepthBuffer : nullptr;
    };
    hooks.physicalMemoryMB = &PhysicalMemoryMB;
    hooks.systemVersionAtLeast81 = [] { return true; };
    SetMetalShellHooks(hooks);
    // A clear inside a pass draws the clear shader's quad.
    SetMetalClearQuadHook([](int flags, const float color[4]) { ClearCurrentTargetWithQuad(flags, color, nullptr); });
}
} // namespace

// The candidates come from the build's list, not from the argument. Factories and hooks are
// installed before the first attempt, because InitializeGfxDevice may need them while it creates
// the device.
bool ShellCreateGraphicsDevice(int)
{
    // The build's rendering APIs in order: Metal only when the system has a Metal device (on
    // Linux, the recording device with OLVEX_METAL=recording), each OpenGL ES API tried on EGL
    // until one gives a device.
    int apis[9] = {};
    int count = AppShellSelectRenderingApi(8, apis);
    // Asking for the recording Metal device puts Metal first whatever the build lists.
    const char* metal = std::getenv("OLVEX_METAL");
    // Metal is inserted only when the list lacks it; a list that already holds it keeps its order.
    // The array has nine places for at most eight selected APIs, which leaves room for this one.
    if (metal != nullptr && std::strcmp(metal, "recording") == 0 && std::find(apis, apis + count, kRenderingApiMetal) == apis + count)
    {
        // Shifts the list one place right, copying from the back because the ranges overlap. With
        // ES 3 and ES 2 listed, count goes from 2 to 3 and the order becomes Metal, ES 3, ES 2.
        std::copy_backward(apis, apis + count, apis + count + 1);
        apis[0] = kRenderingApiMetal;
        ++count;
    }
    RegisterGlesDeviceFactory();
    RegisterMetalDeviceFactory();
    SetShellRenderingApiQuery(&AppShellRenderingApi);
    GlesPlatformShellHooks hooks;
    hooks.startMainDisplay = &ShellInitMainDisplayRendering;
    hooks.mainDisplayContext = &ShellMainDisplayContext;
    hooks.clearBlitResources = &ShellClearBlitResources;
    SetGlesPlatformShellHooks(hooks);
    InstallMetalShellHooks();
    for (int i = 0; i < count; ++i)
    {
        if (apis[i] == kRenderingApiMetal && Mtl::CreateSystemDefaultDevice() == nullptr)
            continue;
        // Set before the attempt, so that code asking for the current API during device creation
        // sees the candidate being tried. A failed candidate is overwritten by the next one.
        AppShellSetRenderingApi(apis[i]);
        if (InitializeGfxDevice())
        {
            if (apis[i] == kRenderingApiMetal)
                ConsolePrintf("Metal: rendering through the recording device; nothing is shown\n");
            return true;
        }
    }
    // Without this the last failed candidate would stay recorded as the API in use.
    AppShellSetRenderingApi(kRenderingApiNone);
    return false;
}

EngineEntryShellEngine::EngineEntryShellEngine()
{
    // Value-initialised, so a callback that is not assigned below starts out null. The assigned
    // ones are plain functions that do not refer to this object.
    AppShellCallbacks callbacks = {};
    callbacks.createGraphicsDevice = &ShellCreateGraphicsDevice;
    callbacks.graphicsInitialized = &ShellNotifyGfxInited;
    callbacks.framerateChanged = &ShellNotifyFramerateChange;
    callbacks.present = &ShellPresentFrame;
    AppShellSetCallbacks(callbacks);
    SetUnhandledExceptionReaction(&ShellCrashNow);
    // A newly activated scene hides any keyboard, open or not.
    GetSceneActivationHooks().hideOnScreenKeyboard = &KeyboardHideOnSceneLoad;
    // The keyboard follows the interface through an orientation change.
    ViewHandlingHooks viewHooks;
    viewHooks.startReorientation = &KeyboardDelegate::StartReorientation;
    viewHooks.finishReorientation = &KeyboardDelegate::FinishReorientation;
    viewHooks.waitForGpu = &AppShellWaitForGpu;
    SetViewHandlingHooks(viewHooks);
}

void EngineEntryShellEngine::ParseCommandLine(int argc, char** argv)
{
    AppShellParseCommandLine(argc, argv);
}

void EngineEntryShellEngine::InitNoGraphics(const std::string& bundlePath)
{
    // The pointer belongs to bundlePath and is good only while that string lives unchanged.
    AppShellInitNoGraphics(bundlePath.c_str());
}

void EngineEntryShellEngine::InitGraphics() { AppShellInitGraphics(); }
void EngineEntryShellEngine::StartPlayer() { AppShellStartPlayer(); }
void EngineEntryShellEngine::BeginFrame() { AppShellBeginFrame(); }
void EngineEntryShellEngine::RunFrame() { AppShellRunFrame(); }
void EngineEntryShellEngine::RenderSceneOnly() { PlayerRenderSceneAsItStands(); }
void EngineEntryShellEngine::SetFocus(bool focused) { AppShellSetFocus(focused); }
void EngineEntryShellEngine::SetPaused(bool paused) { AppShellSetPaused(paused); }
bool EngineEntryShellEngine::IsPaused() { return AppShellIsPaused(); }
void EngineEntryShellEngine::NotePausing() { AppShellNotePausing(); }
void EngineEntryShellEngine::NoteResumed() { AppShellNoteResumed(); }
void EngineEntryShellEngine::RepaintHook()
{
    // The engine's step comes first, so a keyboard request made during it is already pending when
    // the next call checks, and need not wait for another repaint.
    AppShellRepaintHook();
    KeyboardShowIfPending();
}
void EngineEntryShellEngine::FinishMovie() { AppShellFinishMovie(); }
void EngineEntryShellEngine::Cleanup() { AppShellCleanup(); }
int EngineEntryShellEngine::TargetFrameRate() { return GetTargetFrameRate(); }

int EngineEntryShellEngine::BackgroundBehavior()
{
    // Without loaded player settings, the setting's default: pause.
    const PlayerSettings* settings = PlayerSettingsInstance();
    // The settings are looked up on each call, so an answer of 0 given before they are loaded can
    // change afterwards.
    return settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
}
