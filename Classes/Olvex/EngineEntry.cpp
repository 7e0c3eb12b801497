/*
 * Carries the engine from the command line to the process exit on behalf of the shell, keeping the
 * shell's choices in file-level state between steps. Command-line parsing prepares the main thread
 * and file systems, the no-graphics step starts scripting and fills the service tables, and the
 * graphics step creates the device through a shell callback. Each loop step runs one frame and
 * then looks for a quit, which leads through the hook and the clean-up to the exit. Pause state,
 * touches, keys and banner events are passed on to the parts that handle them.
 */
#include "Classes/Olvex/EngineEntry.h"

#include "Classes/Input/Sensors.h"
#include "Classes/Input/TouchInput.h"
#include "Classes/Olvex/System/AssetCatalogFileSystem.h"
#include "Classes/Olvex/EngineAreaClasses.h"
#include "Classes/Olvex/System/Folders.h"
#include "Classes/Olvex/Kits/GameCenter.h"
#include "Classes/Olvex/Kits/VideoPlayer.h"
#include "Classes/Olvex/EngineAreaInternalCalls.h"
#include "Classes/Olvex/System/HardwareStats.h"
#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Classes/Olvex/ScriptMessageQueue.h"
#include "Platform/Foundation/SystemFolders.h"
#include "Platform/GLES/GlesPlatform.h"
#include "Services/Files/LocalFileSystem.h"
#include "Classes/Olvex/ShellEvents.h"
#include "Classes/Olvex/Web/iPhoneWWW.h"
#include "Classes/Screen/ScreenManager.h"
#include "Runtime/Persistence/Caching/Cache.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GfxPlayerLoopDevice.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Services/Files/FileSystem.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/CommandLine.h"
#include "Services/Utility/PathUtility.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/RenderingApiSelection.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

namespace
{
// Guards the one-time set-up and tells AppShellCleanup whether there is such a set-up to undo.
bool s_CommandLineParsed = false;
// Owned here although the registry uses it while mounted; AppShellCleanup unmounts and deletes it.
AssetCatalogFileSystemHandler* s_AssetCatalog = nullptr;
int s_RenderingApi = kRenderingApiNone;
AppShellCallbacks s_Callbacks = {};
bool (*s_QuitHook)() = nullptr;
// The signal that asked for the quit, 0 for none; a handler stores it, so it is lock-free.
std::atomic<int> s_QuitSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores the quit signal");
void (*s_StartupFailureHook)(const char* message) = nullptr;

// The console gets the step's own reason, while the hook gets the engine's text if there is one.
// Taking the hook out before calling it means that a second failure raised inside it cannot call
// it again.
[[noreturn]] void FailStartup(const char* reason)
{
    ConsolePrintf("   %s\n", reason);
    if (void (*hook)(const char*) = std::exchange(s_StartupFailureHook, nullptr))
    {
        const std::string& engineReason = PlayerStartupFailureText();
        hook(engineReason.empty() ? reason : engineReason.c_str());
    }
    // A start that fails before the graphics may find the driver still loading.
    GlesPlatformFinishEarlyOpen();
    std::exit(kAppShellFailureExitCode);
}

// The build's preferred graphics APIs; none before the build settings are loaded.
int BuildGraphicsApis(const int** apis)
{
    const BuildSettings* build = BuildSettingsInstance();
    if (build == nullptr)
    {
        *apis = nullptr;
        return 0;
    }
    *apis = build->m_GraphicsAPIs.data();
    return static_cast<int>(build->m_GraphicsAPIs.size());
}
} // namespace

void AppShellSetCallbacks(const AppShellCallbacks& callbacks)
{
    s_Callbacks = callbacks;
    // The frame-rate callback is handed on at once; device creation, present and graphics-ready
    // are read from the stored copy later, in AppShellInitGraphics.
    SetFrameRateChangeCallback(callbacks.framerateChanged);
}

// May be called again: the set-up runs once, but the arguments are parsed each time.
void AppShellParseCommandLine(int argc, char** argv)
{
    if (!s_CommandLineParsed)
    {
        s_CommandLineParsed = true;
        SetMainThreadId();
        InitMainThreadTempAllocator();
        CreateFileSystemRegistry();
        RunStartupHooks();
    }
    ParseCommandLine(argc, argv);
}

void AppShellInitNoGraphics(const char* bundlePath)
{
    // A null path becomes an empty string, since building a std::string from a null pointer is
    // undefined.
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    const std::string dataFolder = JoinPath(bundle, "Data");
    // The application's folders (its data, the streaming assets beside it, the caches) are the
    // bundle's, not the working folder's.
    SetDeviceFolders(bundle.c_str(), SystemFolder(SystemFolderKind::Caches).c_str());
    // Downloaded streams and generated textures are kept between runs under the library folder.
    const char* library = ShellLibraryFolder();
    SetCachingLibraryDirectory(library != nullptr ? library : "");
    const std::string managedFolder = JoinPath(dataFolder, "Managed");
    const char* arguments[] = {""};
    AddEngineAreaInternalCalls();
    if (!StartScriptingRuntime(managedFolder, managedFolder, 1, arguments))
        FailStartup("Ravlet intialization failed");
    // The engine reaches the shell through these function pointers, so the tables are filled
    // before PlayerInitEngineNoGraphics runs below.
    EngineServices& engine = GetEngineServices();
    engine.publishClasses = &PublishEngineAreaClasses;
    engine.shutdownScriptingRuntime = &ShutdownScriptingRuntime;
    engine.savePreferences = &PlayerPrefsSave;
    engine.createScreenManager = &CreateScreenManager;
    engine.screenSettingsLoaded = &ApplyPlayerSettingsToScreenManager;
    engine.destroyScreenManager = &DestroyScreenManager;
    SetIntPreferenceSource([](const char* key, int defaultValue) { return PlayerPrefsGetInt(key, defaultValue); });
    engine.releaseShellInput = &ShutdownTouchInput;
    engine.initShaderTime = &InitShaderTime;
    InstallPropertySheetLookups();
    InstallWebRequests();
    TrustWebAuthorityFromSettings();
    ApplyWebRequestLimitsFromSettings();
    PlayerLoopServices& frame = GetPlayerLoopServices();
    frame.deliverShellEvents = &DeliverDeferredShellEvents;
    frame.deliverGameCenterCallback = &GameCenterDeliverPendingCallback;
    frame.deliverScriptMessages = &AppShellDeliverScriptMessages;
    frame.resolutionChanged = [] {
        // Without a screen manager the answer is false, so the loop sees no resolution change.
        ScreenManager* screen = ScreenManagerInstanceOrNull();
        return screen != nullptr && screen->ApplyRequestedResolution();
    };

    if (FileSystemRegistryExists())
    {
        s_AssetCatalog = new AssetCatalogFileSystemHandler("res:", JoinPath(dataFolder, kAssetCatalogFolderName));
        FileSystemRegistryInstance().Mount(s_AssetCatalog);
    }
    if (!PlayerInitEngineNoGraphics(dataFolder, bundle))
        FailStartup("engine intialization failed");
}

void AppShellInitGraphics()
{
    // A missing callback fails the same way as one that returns false. The callback receives the
    // API last stored by AppShellSetRenderingApi, or kRenderingApiNone if nothing was stored.
    if (s_Callbacks.createGraphicsDevice == nullptr || !s_Callbacks.createGraphicsDevice(s_RenderingApi))
        FailStartup("gfx device intialization failed");
    // Frame hooks, touch input and sensors are set up before the shell hears that graphics are up,
    // so its callback can count on them.
    InstallGfxDeviceFrameHooks(s_Callbacks.present);
    InitTouchInput();
    ShellStartSensors();
    if (s_Callbacks.graphicsInitialized != nullptr)
        s_Callbacks.graphicsInitialized();
    if (!PlayerInitEngineGraphics())
        FailStartup("gfx intialization failed");
    // Procedural materials upload what their worker generates: the device exists from here on.
    CreateSubstanceSystem();
    SubmitHardwareStats();
}

void AppShellStartPlayer()
{
    PlayerStartFirstScene();
    // The device's frame statistics run from the first scene on (the threaded device tracks its
    // targets' loads while they do).
    if (HasGfxDevice())
        CurrentGfxDevice().StartStatsTimer();
}

void AppShellRunFrame()
{
    AppShellPlayerLoopStep();
}

void AppShellSetQuitHook(bool (*hook)())
{
    s_QuitHook = hook;
}

void AppShellRequestQuitFromSignal(int signalNumber)
{
    // Relaxed order is enough, because the number is the only data passed from the handler to the
    // loop. If two signals arrive before the loop looks, the later number replaces the earlier.
    s_QuitSignal.store(signalNumber, std::memory_order_relaxed);
}

void AppShellSetStartupFailureHook(void (*hook)(const char* message))
{
    s_StartupFailureHook = hook;
}

void AppShellPlayerLoopStep()
{
    // The frame runs before the quit test, so a signal that arrives during a frame lets that frame
    // finish first.
    PlayerLoop();
    const EngineServices& services = GetEngineServices();
    // Reading and clearing in one atomic step keeps a signal that lands between a separate load
    // and store from being lost.
    const int signalNumber = s_QuitSignal.exchange(0, std::memory_order_relaxed);
    if (signalNumber != 0)
        ConsolePrintf("-> %s: the game quits\n", signalNumber == SIGINT ? "SIGINT" : signalNumber == SIGTERM ? "SIGTERM" : "a signal");
    if (signalNumber != 0 || (services.quitRequested != nullptr && services.quitRequested()))
    {
        bool (*hook)() = std::exchange(s_QuitHook, nullptr);
        // No hook counts as success. A hook that answers false still gets the full clean-up below;
        // only the exit code changes, from 0 to 1.
        const bool reported = hook == nullptr || hook();
        AppShellCleanup();
        std::exit(reported ? kAppShellQuitExitCode : kAppShellFailureExitCode);
    }
}

void AppShellCleanup()
{
    ShellStopSensors();
    if (s_AssetCatalog != nullptr)
    {
        // The registry must let go of the handler before it is deleted, or it would hold a
        // dangling pointer. If the registry no longer exists, only the delete remains.
        if (FileSystemRegistryExists())
            FileSystemRegistryInstance().Unmount(s_AssetCatalog);
        delete s_AssetCatalog;
        s_AssetCatalog = nullptr;
    }
    ReleaseHardwareStatsRequest();
    StopPlayer(true);
    // Procedural materials upload through the graphics device, so their system goes while the
    // device still exists.
    DestroySubstanceSystem();
    RemoveGfxDeviceFrameHooks();
    ShutdownGfxDevice();
    if (s_CommandLineParsed)
    {
        // Shutdown hooks run while the file system registry is still there, mirroring the set-up,
        // which creates the registry before the start-up hooks.
        RunShutdownHooks();
        DestroyFileSystemRegistry();
        FileSystemRegistry::SetCurrentDirectory(std::string());
        GetMemoryRouter()->EndOfFrame(true);
        // The thread's allocators go last, after the steps above that may still use them.
        ReleaseCurrentThreadAllocators();
    }
}

void AppShellBeginFrame()
{
    // While paused the frame start does nothing at all.
    if (GetPlayerPause() != kPlayerRunning)
        return;
    ShellUpdateMotion();
    TouchPool::BeginFrame();
}

// The four touch entry points make the same call and pass no phase, so the pool has to learn it
// from the touches or the event.
void AppShellTouchesBegan(const std::vector<Touch*>& touches, const TouchEvent& event) { TouchPool::UpdateFromUIKit(touches, event); }
void AppShellTouchesMoved(const std::vector<Touch*>& touches, const TouchEvent& event) { TouchPool::UpdateFromUIKit(touches, event); }
void AppShellTouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event) { TouchPool::UpdateFromUIKit(touches, event); }
void AppShellTouchesCancelled(const std::vector<Touch*>& touches, const TouchEvent& event) { TouchPool::UpdateFromUIKit(touches, event); }

void AppShellSetFocus(bool focused)
{
    SetPlayerFocus(focused);
}

void AppShellSetPaused(bool paused)
{
    SetPlayerPause(paused ? kPlayerPaused : kPlayerRunning);
    // Runs on pausing and on resuming. The system can end a suspended app without further notice,
    // so preferences left unsaved at the pause could be lost.
    PlayerPrefsSave();
}

bool AppShellIsPaused()
{
    // Tests for the paused state exactly, whereas AppShellBeginFrame skips its work in any state
    // other than running. A further pause state would therefore skip the frame start and still
    // answer false here.
    return GetPlayerPause() == kPlayerPaused;
}

// Only records the event. The deliverShellEvents service installed in AppShellInitNoGraphics hands
// it to the scripts from the player loop.
void AppShellNotePausing() { NotePendingShellEvent(PendingShellEvent::Pausing); }
void AppShellNoteResumed() { NotePendingShellEvent(PendingShellEvent::Resuming); }
void AppShellFinishMovie() { ShellFinishFullScreenMovie(); }
void AppShellRepaintHook() {}
void AppShellAdBannerActionFinished() { NotePendingShellEvent(PendingShellEvent::BannerActionFinished); }
void AppShellAdBannerLoaded() { NotePendingShellEvent(PendingShellEvent::BannerLoaded); }
void AppShellAdBannerFailed() { NotePendingShellEvent(PendingShellEvent::BannerFailed); }
void AppShellInterstitialLoaded() { NotePendingShellEvent(PendingShellEvent::InterstitialLoaded); }

int AppShellSelectRenderingApi(int capacity, int* apis)
{
    const int* buildApis = nullptr;
    // The list points into the build settings' own vector, so it is used at once and not kept.
    // Before the settings are loaded it is null with a count of 0, and the selection has no build
    // preference to follow.
    const int count = BuildGraphicsApis(&buildApis);
    return SelectRenderingApis(buildApis, count, capacity, apis);
}

int AppShellRenderingApi() { return s_RenderingApi; }
// The display buffer functions read this value to decide whether the current device may be cast to
// the GLES class, so it has to match the device that was really created.
void AppShellSetRenderingApi(int api) { s_RenderingApi = api; }

void AppShellSetJoystickAxis(int row, int axis, float value)
{
    if (InputManager* input = InputManagerInstance())
        input->SetJoystickAxisValue(row, axis, value);
}

void AppShellSetJoystickKey(int keyCode, bool down)
{
    if (InputManager* input = InputManagerInstance())
        input->SetKeyState(keyCode, down);
}

int AppShellKeyCodeForName(const char* name)
{
    // A null name gives the same 0 that is used for no key.
    return name != nullptr ? KeyNameToCode(name) : 0;
}

bool AppShellIsDisplayActive(int displayIndex) { return displayIndex == 0; }
const AppShellDisplayInfo* AppShellSecondaryDisplayInfo() { return nullptr; }
int AppShellActivateDisplay(const void*) { return 0; }
int AppShellSetDisplayParams(const void*) { return 0; }

// Either output may be null and is then skipped; the position is not read.
int AppShellRelativeMouseAt(const float*, int* outX, int* outY)
{
    if (outX != nullptr)
        *outX = 0;
    if (outY != nullptr)
        *outY = 0;
    return 0;
}
