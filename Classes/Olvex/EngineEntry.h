#pragma once
// The engine's entry points for the shell: flat functions, each one named step of starting,
// running, pausing and stopping the engine. The shell never touches engine objects; it calls
// these in the order given below.
//
// Threads: main thread only.
// Failures: a start-up step that fails prints "   <reason>\n" on the console and ends the
// process with exit code 1. A frame after which a quit was requested cleans up and ends the
// process with exit code 0.

#include <cstdint>
#include <vector>

struct Touch;
struct TouchEvent;

// Start and stop, in call order.
void AppShellParseCommandLine(int argc, char** argv);
void AppShellInitNoGraphics(const char* bundlePath);
void AppShellInitGraphics();
void AppShellStartPlayer();
void AppShellRunFrame();
void AppShellPlayerLoopStep();
void AppShellCleanup();

// Frame and state.
void AppShellBeginFrame();
void AppShellSetFocus(bool focused);
void AppShellSetPaused(bool paused);
bool AppShellIsPaused();
// The next frame sends "OnApplicationPause" with true / false to the scripts.
void AppShellNotePausing();
void AppShellNoteResumed();
// Ends the current full-screen movie (Classes/Olvex/Kits/VideoPlayer.h); nothing while none plays.
void AppShellFinishMovie();
// No on-screen keyboard repaint exists yet: does nothing.
void AppShellRepaintHook();
// Ad events: each sets the pending event that the next frame turns into its script call.
void AppShellAdBannerActionFinished();
void AppShellAdBannerLoaded();
void AppShellAdBannerFailed();
void AppShellInterstitialLoaded();
// Writes at most capacity rendering APIs to try, in order; returns how many.
int AppShellSelectRenderingApi(int capacity, int* apis);
// The rendering API chosen at start-up (0 until the shell chose one).
int AppShellRenderingApi();
void AppShellSetRenderingApi(int api);

// Touches from the engine view, folded into the touch pool between frames.
void AppShellTouchesBegan(const std::vector<Touch*>& touches, const TouchEvent& event);
void AppShellTouchesMoved(const std::vector<Touch*>& touches, const TouchEvent& event);
void AppShellTouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event);
void AppShellTouchesCancelled(const std::vector<Touch*>& touches, const TouchEvent& event);

// Input forwarders to the input manager; without one loaded they do nothing (and a name has
// code 0).
void AppShellSetJoystickAxis(int row, int axis, float value);
void AppShellSetJoystickKey(int keyCode, bool down);
int AppShellKeyCodeForName(const char* name);

// Displays: one display on this platform.
bool AppShellIsDisplayActive(int displayIndex);
// What the shell knows of a secondary display for the engine: nothing on this platform (null), so
// a display query about a display the display manager does not drive answers with the main screen.
struct AppShellDisplayInfo;
const AppShellDisplayInfo* AppShellSecondaryDisplayInfo();
int AppShellActivateDisplay(const void* displayParameters);
int AppShellSetDisplayParams(const void* displayParameters);
int AppShellRelativeMouseAt(const float* position, int* outX, int* outY);

struct OlvexFrameStats;

// What the shell supplies to the engine's start-up. Installed before AppShellInitGraphics.
struct AppShellCallbacks
{
    // Creates the graphics device for the chosen rendering API; false when none can be made.
    // Until a rendering device exists the engine runs a device that draws nothing and presents
    // by calling present.
    bool (*createGraphicsDevice)(int renderingApi);
    // The controller's present callback, with the frame's statistics.
    void (*present)(const OlvexFrameStats* stats);
    // The controller's "graphics are up" callback.
    void (*graphicsInitialized)();
    // The controller's frame-rate change callback (display-link interval).
    void (*framerateChanged)(int targetFrameRate);
};
void AppShellSetCallbacks(const AppShellCallbacks& callbacks);

// Runs once when the game quits, before the clean-up and the exit: the process's last chance to
// write what a run leaves behind (its last frame). When it answers false the process exits with
// the failure code. Null for none.
void AppShellSetQuitHook(bool (*hook)());

// Asks for the game's quit from a signal handler (async-signal-safe: it only stores the signal's
// number). The next player-loop step quits as the game's own quit does, with a line naming the
// signal. 0 takes the request back (the process entry does, once its run ended).
void AppShellRequestQuitFromSignal(int signalNumber);

// Runs once when a start-up step fails, after its console lines and before the exit, with what the
// player is to be told: the engine's own reason when it gave one (a missing or damaged data file
// named), else the step's. A desktop run shows it in the window; a headless one has said it on the
// console. Null for none.
void AppShellSetStartupFailureHook(void (*hook)(const char* message));

// Exit code of a quit after clean-up, and of a failed start-up step.
constexpr int kAppShellQuitExitCode = 0;
constexpr int kAppShellFailureExitCode = 1;
