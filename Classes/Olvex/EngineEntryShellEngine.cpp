#include "Classes/Olvex/EngineEntryShellEngine.h"

#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/PlayerPrefs.h"
#include "Classes/OlvexAppController.h"
#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Startup/PlayerLoop.h"

namespace
{
// No rendering device exists yet: the engine's own device that draws nothing runs the frames.
bool CreateHeadlessGraphicsDevice(int)
{
    ConsolePrintf("No graphics device in this build: frames run without rendering\n");
    return true;
}
} // namespace

EngineEntryShellEngine::EngineEntryShellEngine()
{
    AppShellCallbacks callbacks = {};
    callbacks.createGraphicsDevice = &CreateHeadlessGraphicsDevice;
    callbacks.graphicsInitialized = &ShellNotifyGfxInited;
    callbacks.framerateChanged = &ShellNotifyFramerateChange;
    callbacks.present = &ShellNotifyPresent;
    AppShellSetCallbacks(callbacks);
    RegisterPlayerPrefsInternalCalls();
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
