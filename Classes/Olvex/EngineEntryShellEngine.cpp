#include "Classes/Olvex/EngineEntryShellEngine.h"

#include "Classes/Input/InputInternalCalls.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/PlayerPrefs.h"
#include "Classes/Olvex/SystemInfoInternalCalls.h"
#include "Classes/Olvex/iPhoneWWW.h"
#include "Classes/OlvexAppController.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/WebRequests.h"
#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Startup/RenderingApiSelection.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Startup/PlayerLoop.h"

bool ShellCreateGraphicsDevice(int)
{
    // The build's rendering APIs in order: Metal is never found on this platform, each OpenGL ES
    // API is tried on EGL until one gives a device.
    int apis[8] = {};
    const int count = AppShellSelectRenderingApi(8, apis);
    RegisterGlesDeviceFactory();
    SetShellRenderingApiQuery(&AppShellRenderingApi);
    for (int i = 0; i < count; ++i)
    {
        if (apis[i] == kRenderingApiMetal)
            continue;
        AppShellSetRenderingApi(apis[i]);
        if (InitializeGfxDevice())
            return true;
    }
    AppShellSetRenderingApi(kRenderingApiNone);
    return false;
}

EngineEntryShellEngine::EngineEntryShellEngine()
{
    AppShellCallbacks callbacks = {};
    callbacks.createGraphicsDevice = &ShellCreateGraphicsDevice;
    callbacks.graphicsInitialized = &ShellNotifyGfxInited;
    callbacks.framerateChanged = &ShellNotifyFramerateChange;
    callbacks.present = &ShellNotifyPresent;
    AppShellSetCallbacks(callbacks);
    RegisterPlayerPrefsInternalCalls();
    RegisterTouchInternalCalls();
    AddEngineApiInternalCalls();
    AddInternalCallRegistration(&RegisterSystemInfoInternalCalls);
    AddInternalCallRegistration(&RegisterWebRequestInternalCalls);
    InstallWebRequests();
}

void EngineEntryShellEngine::ParseCommandLine(int argc, char** argv)
{
    AppShellParseCommandLine(argc, argv);
}

void EngineEntryShellEngine::InitNoGraphics(const std::string& bundlePath)
{
    AppShellInitNoGraphics(bundlePath.c_str());
}

void EngineEntryShellEngine::InitGraphics() { AppShellInitGraphics(); }
void EngineEntryShellEngine::StartPlayer() { AppShellStartPlayer(); }
void EngineEntryShellEngine::BeginFrame() { AppShellBeginFrame(); }
void EngineEntryShellEngine::RunFrame() { AppShellRunFrame(); }
void EngineEntryShellEngine::SetFocus(bool focused) { AppShellSetFocus(focused); }
void EngineEntryShellEngine::SetPaused(bool paused) { AppShellSetPaused(paused); }
bool EngineEntryShellEngine::IsPaused() { return AppShellIsPaused(); }
void EngineEntryShellEngine::NotePausing() { AppShellNotePausing(); }
void EngineEntryShellEngine::NoteResumed() { AppShellNoteResumed(); }
void EngineEntryShellEngine::RepaintHook() { AppShellRepaintHook(); }
void EngineEntryShellEngine::FinishMovie() { AppShellFinishMovie(); }
void EngineEntryShellEngine::Cleanup() { AppShellCleanup(); }
int EngineEntryShellEngine::TargetFrameRate() { return GetTargetFrameRate(); }

int EngineEntryShellEngine::BackgroundBehavior()
{
    // Without loaded player settings, the setting's default: pause.
    const PlayerSettings* settings = PlayerSettingsInstance();
    return settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
}
