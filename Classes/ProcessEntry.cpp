#include "Classes/ProcessEntry.h"

#include "Classes/Input/Sensors.h"
#include "Classes/Keyboard/SdlKeyboardInput.h"
#include "Classes/Olvex/System/CrashHandler.h"
#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/ShellEngine.h"
#include "Classes/Olvex/System/SystemInfo.h"
#include "Classes/OlvexAppController.h"
#include "Classes/Screen/SystemTexts.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/GLES/GlesPlatform.h"
#include "Platform/Kits/GameController.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/Device.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/SdlTouchSource.h"
#include "Platform/UIKit/SdlWindow.h"
#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/PeerNetworking/NetworkManagers.h"
#include "Services/Logging/Logging.h"

#include <SDL.h>

#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <algorithm>
#include <vector>

// The end of the program's code, where its read-only constant data begins (set by the linker).
extern "C" char etext;

bool OSVersionAtLeast7_0 = false;
bool OSVersionAtLeast8_0 = false;
bool OSVersionAtLeast8_1 = false;
bool OSVersionAtLeast8_2 = false;
bool OSVersionAtLeast9_0 = false;
bool OSVersionAtLeast9_1 = false;

namespace
{
// The leading dot-separated numbers of a version text ("8.0.2" gives 8, 0, 2; anything else
// ends the list).
std::vector<long> VersionParts(const char* text)
{
    std::vector<long> parts;
    while (*text >= '0' && *text <= '9')
    {
        char* end = nullptr;
        parts.push_back(std::strtol(text, &end, 10));
        text = *end == '.' ? end + 1 : end;
    }
    return parts;
}
} // namespace

int CompareVersionNumbers(const char* a, const char* b)
{
    const std::vector<long> partsA = VersionParts(a);
    const std::vector<long> partsB = VersionParts(b);
    for (size_t i = 0; i < std::max(partsA.size(), partsB.size()); ++i)
    {
        const long partA = i < partsA.size() ? partsA[i] : 0;
        const long partB = i < partsB.size() ? partsB[i] : 0;
        if (partA != partB)
            return partA < partB ? -1 : 1;
    }
    return 0;
}

void SetSystemVersionFlags(const char* systemVersion)
{
    OSVersionAtLeast7_0 = CompareVersionNumbers(systemVersion, "7.0") >= 0;
    OSVersionAtLeast8_0 = CompareVersionNumbers(systemVersion, "8.0") >= 0;
    OSVersionAtLeast8_1 = CompareVersionNumbers(systemVersion, "8.1") >= 0;
    OSVersionAtLeast8_2 = CompareVersionNumbers(systemVersion, "8.2") >= 0;
    OSVersionAtLeast9_0 = CompareVersionNumbers(systemVersion, "9.0") >= 0;
    OSVersionAtLeast9_1 = CompareVersionNumbers(systemVersion, "9.1") >= 0;
}

namespace
{
// Script code is linked into the program: there are no modules to register.
void RegisterScriptModules() {}

// A switch of the environment that must be "0" or "1" when set; unset leaves the setting alone.
bool ReadOnOffSwitch(const char* name, void (*set)(bool))
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return true;
    if (std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0)
    {
        ConsolePrintf("%s is not 0 or 1: %s\n", name, value);
        return false;
    }
    set(value[0] == '1');
    return true;
}
} // namespace

bool ShellRunOptionsFromEnvironment(ShellRunOptions* options)
{
    if (const char* seconds = std::getenv("OLVEX_RUN_SECONDS"))
    {
        char* end = nullptr;
        const double value = std::strtod(seconds, &end);
        if (end == seconds || *end != '\0' || !(value >= 0.0))
        {
            ConsolePrintf("OLVEX_RUN_SECONDS is not a number of seconds: %s\n", seconds);
            return false;
        }
        options->seconds = value;
    }
    if (const char* screen = std::getenv("OLVEX_SCREEN"))
    {
        float width = 0.0f;
        float height = 0.0f;
        float scale = 2.0f;
        int consumed = 0;
        const int fields = std::sscanf(screen, "%fx%f%n@%f%n", &width, &height, &consumed, &scale, &consumed);
        if (fields < 2 || screen[consumed] != '\0' || !Screen::Main().Configure(Size{width, height}, scale))
        {
            ConsolePrintf("OLVEX_SCREEN is not <width>x<height>[@<scale>] with positive values: %s\n", screen);
            return false;
        }
    }
    else
        Screen::Main().Configure(kDefaultScreenPoints, kDefaultScreenScale);
    if (const char* window = std::getenv("OLVEX_WINDOW"))
        options->window = std::strcmp(window, "1") == 0;
    if (!ReadOnOffSwitch("OLVEX_GFX_THREADED", &SetGfxDeviceStartThreaded) ||
        !ReadOnOffSwitch("OLVEX_GI_THREADED", &SetEnlightenKitThreaded))
        return false;
    if (const char* capture = std::getenv("OLVEX_CAPTURE"))
        options->capturePath = capture;
    if (const char* peer = std::getenv("OLVEX_PEER"))
    {
        RakNet::SystemAddress address;
        const char* connect = "connect:";
        if (std::strcmp(peer, "server") == 0)
            options->peer = ShellRunOptions::Peer::kServer;
        else if (std::strncmp(peer, connect, std::strlen(connect)) == 0 &&
                 std::strchr(peer + std::strlen(connect), ':') != nullptr &&
                 address.FromString(peer + std::strlen(connect)) && address.port != 0 &&
                 (reinterpret_cast<const uint8_t*>(&address.binaryAddress)[0] == 127))
        {
            options->peer = ShellRunOptions::Peer::kConnect;
            options->peerHost = address.ToString(false);
            options->peerPort = address.port;
        }
        else
        {
            ConsolePrintf("OLVEX_PEER is not server or connect:<loopback address>:<port>: %s\n", peer);
            return false;
        }
    }
    return true;
}

int StartPeerNetworking(const ShellRunOptions& options, NetworkManager& manager)
{
    if (options.peer == ShellRunOptions::Peer::kServer)
    {
        const int result = manager.InitializeServer(32, 0);
        if (result == 0)
            ConsolePrintf("-> peer server on 127.0.0.1:%d\n", manager.GetInternalPort());
        return result;
    }
    if (options.peer == ShellRunOptions::Peer::kConnect)
    {
        const int result = manager.Connect(options.peerHost.c_str(), options.peerPort);
        if (result == 0)
            ConsolePrintf("-> peer connecting to %s:%d\n", options.peerHost.c_str(), options.peerPort);
        return result;
    }
    return 0;
}

namespace
{
struct RunEnd
{
    OlvexAppController* controller = nullptr;
    const std::string* capturePath = nullptr;
};
RunEnd s_RunEnd;

// The desktop window a failed start-up tells its reason in; the game's own dialogs need the data
// that may be what failed, and nothing is drawn yet, so it is the system's message box.
SdlWindow* s_FailureWindow = nullptr;
constexpr const char* kStartupFailureTitle = "The game cannot start";

// The desktop window's gamepads: their connections and pause presses come through the window's
// event loop; their sticks and buttons are read each frame (ShellUpdateJoysticks).
SdlGameControllerSource* s_Gamepads = nullptr;


} // namespace

bool ShellHandleWindowEvent(const SDL_Event& event)
{
    if (s_Gamepads != nullptr && event.type >= SDL_CONTROLLERAXISMOTION && event.type <= SDL_CONTROLLERSENSORUPDATE)
    {
        s_Gamepads->HandleEvent(event);
        return true;
    }
    if (event.type == SDL_AUDIODEVICEADDED || event.type == SDL_AUDIODEVICEREMOVED)
    {
        if (event.adevice.iscapture == 0)
            NotificationCenter::Default().Post(AVF::kAudioSessionRouteChangeNotification, nullptr);
        return true;
    }
    return ShellHandleSdlKeyEvent(event);
}

namespace
{
// Gamepads for the run of a desktop window; none (said once) when SDL has no game-controller
// support here.
struct WindowGamepads
{
    std::unique_ptr<SdlGameControllerSource> source;
    void Attach()
    {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        {
            ConsolePrintf("-> no gamepads: %s\n", SDL_GetError());
            return;
        }
        source = std::make_unique<SdlGameControllerSource>();
        s_Gamepads = source.get();
        ShellSetGameControllerSource(source.get());
    }
    ~WindowGamepads()
    {
        if (!source)
            return;
        ShellSetGameControllerSource(nullptr);
        s_Gamepads = nullptr;
        source.reset();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
};

void ShowStartupFailure(const char* message)
{
    if (s_FailureWindow != nullptr)
        s_FailureWindow->ShowMessage(kStartupFailureTitle, message);
}

// Prints the frame count and writes the capture asked for; false when that capture could not be
// written.
bool ReportRunEnd()
{
    ConsolePrintf("-> %d frames rendered\n", s_RunEnd.controller->RenderedFrames());
    const std::string& path = *s_RunEnd.capturePath;
    if (path.empty())
        return true;
    if (ShellWriteLastFrame(path.c_str()))
    {
        ConsolePrintf("-> last frame written to %s\n", path.c_str());
        return true;
    }
    ConsolePrintf("-> no frame written to %s\n", path.c_str());
    return false;
}

// SIGTERM and SIGINT quit the game as its own quit does, at the next frame. A second one while
// that quit runs ends the process at once (the handler is reset once it ran).
void QuitOnSignal(int signalNumber)
{
    AppShellRequestQuitFromSignal(signalNumber);
}

struct QuitSignals
{
    static constexpr int kSignals[] = {SIGTERM, SIGINT};
    struct sigaction previous[2] = {};

    QuitSignals()
    {
        struct sigaction quit = {};
        quit.sa_handler = &QuitOnSignal;
        quit.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&quit.sa_mask);
        for (int i = 0; i < 2; ++i)
            sigaction(kSignals[i], &quit, &previous[i]);
    }
    ~QuitSignals()
    {
        for (int i = 0; i < 2; ++i)
            sigaction(kSignals[i], &previous[i], nullptr);
        AppShellRequestQuitFromSignal(0);
    }
};
} // namespace

int ShellProcessMain(int argc, char** argv, ShellEngine& engine, const ShellRunOptions& options)
{
    // First, so that a signal at any point of the start is a quit.
    const QuitSignals quitSignals;
    // Headless, the driver loads while the launch runs; the graphics start waits for it. Its load
    // is the longest part of the start before the graphics, so it begins before anything else.
    // Not beside a desktop window: its toolkit loads the same driver on this thread meanwhile,
    // and the driver's start is not safe on two threads at once (its configuration read freed
    // under the other).
    if (!options.window)
        GlesPlatformOpenDisplaySoon();
    // The start makes and frees many blocks of a few hundred KiB to a few MiB (decoded images,
    // upload scratch, the driver's compiles): the C heap keeps them for the next request rather
    // than mapping fresh zeroed pages for each and returning them at its free.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    ShellInstallUncaughtExceptionHandler();
    SetSystemVersionFlags(kPlatformInterfaceVersion);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // On a terminal or a pipe nothing keeps the console: the system log does.
    struct SystemLogHook
    {
        SystemLogHook() { ShellInstallLogHookIfNotAFile(stdout); }
        ~SystemLogHook() { ShellRemoveLogHook(); }
    } const systemLogHook;

    engine.ParseCommandLine(argc, argv);
    RegisterScriptModules();
    ConsolePrintf("-> registered script modules %p\n", static_cast<void*>(&etext));
    ClearStartupFeatureFlags();
    std::signal(SIGPIPE, SIG_IGN);

    OlvexAppController controller(engine);
    if (options.splashHook)
        controller.SetSplashPresentedHook(options.splashHook);
    Application application(controller);
    ApplicationDriver driver(application);
    RunLoop loop(options.clock);
    // The window exists before the context, so the context draws into it; its events become
    // touches on the controller's window once the launch made one.
    SdlWindow window;
    WindowGamepads gamepads;
    std::unique_ptr<SdlTouchSource> touches;
    std::unique_ptr<DisplayLink> pump;
    if (options.window)
    {
        const Rect pixels = Screen::Main().NativeBounds();
        if (!window.Open("olvex_client", static_cast<uint32_t>(pixels.size.width),
                         static_cast<uint32_t>(pixels.size.height)) ||
            !GlesPlatformAttachWindow(window.NativeWindow()))
            return 1;
        gamepads.Attach();
        pump = std::make_unique<DisplayLink>([&](DisplayLink&) {
            if (Window* shown = controller.GetWindow())
            {
                if (!touches)
                    touches = std::make_unique<SdlTouchSource>(*shown, window.PixelSize());
                // A turned interface turned the controller's window: the desktop window swaps too,
                // at the refresh after the frame that turned it.
                window.FollowWindow(*shown, controller.GameView()->ContentScaleFactor(), touches.get());
            }
            if (!window.Pump(touches.get(), ShellHandleWindowEvent))
                application.RequestTermination();
        });
        pump->AddToRunLoop(loop);
        AttachDesktopKeyboard(true);
        s_FailureWindow = &window;
        AppShellSetStartupFailureHook(&ShowStartupFailure);
    }
    std::unique_ptr<DisplayLink> hook;
    if (options.frameHook)
    {
        hook = std::make_unique<DisplayLink>([&](DisplayLink&) {
            if (controller.GetWindow() != nullptr && !options.frameHook(*controller.GetWindow()))
                application.RequestTermination();
        });
        hook->AddToRunLoop(loop);
    }
    // Peer networking starts once the engine has its network manager.
    std::unique_ptr<DisplayLink> peer;
    if (options.peer != ShellRunOptions::Peer::kNone)
    {
        peer = std::make_unique<DisplayLink>([&options, started = false](DisplayLink&) mutable {
            constexpr int kNetworkManagerSlot = 13;
            if (started)
                return;
            if (Object* manager = GetGameManagerIfExists(kNetworkManagerSlot))
            {
                started = true;
                StartPeerNetworking(options, *static_cast<NetworkManager*>(manager));
            }
        });
        peer->AddToRunLoop(loop);
    }
    ShellKeepPresentedFrames(!options.capturePath.empty() || options.frameHook || options.splashHook);
    // A game that quits itself exits from inside the loop; the run's end is reported there too.
    s_RunEnd = RunEnd{&controller, &options.capturePath};
    AppShellSetQuitHook([] {
        ConsolePrintf("-> the game quit\n");
        return ReportRunEnd();
    });
    int code = driver.RunHeadless(loop, options.seconds);
    AppShellSetQuitHook(nullptr);
    AppShellSetStartupFailureHook(nullptr);
    if (options.window)
        AttachDesktopKeyboard(false);
    s_FailureWindow = nullptr;
    if (pump)
        pump->Invalidate();
    if (hook)
        hook->Invalidate();
    if (peer)
        peer->Invalidate();
    if (!ReportRunEnd())
        code = code != 0 ? code : 1;
    return code;
}
