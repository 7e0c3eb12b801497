#pragma once
// The process entry of the client: prepares the shell (the system-version flags), hands the
// command line to the engine, registers the script modules (nothing to do in this program:
// it logs "-> registered script modules %p\n"), ignores SIGPIPE so a peer closing a socket
// cannot end the process, and runs the application with OlvexAppController as its delegate.
//
// Main thread only.

#include <functional>
#include <string>

class ShellEngine;
class FrameClock;
class Window;

// Set at entry from the system version: each is set unless the version compares lower than
// the named one, numbers compared part by part ("8.0.2" is at least "8.0", below "8.1").
extern bool OSVersionAtLeast7_0;
extern bool OSVersionAtLeast8_0;
extern bool OSVersionAtLeast8_1;
extern bool OSVersionAtLeast8_2;
extern bool OSVersionAtLeast9_0;
extern bool OSVersionAtLeast9_1;
void SetSystemVersionFlags(const char* systemVersion);
// Negative, 0 or positive as a is below, equal to or above b, comparing dot-separated
// numbers (missing parts count as 0).
int CompareVersionNumbers(const char* a, const char* b);

struct ShellRunOptions
{
    // How long the headless application runs before it resigns and terminates; 0 or less
    // runs until the engine asks to quit.
    double seconds = 0.0;
    // The clock of the main run loop; null uses real time.
    FrameClock* clock = nullptr;
    // Where the last presented frame is written as PNG when the run ends; empty for none.
    std::string capturePath;
    // Run in a desktop window (SDL2 on the X display) instead of headless. A start-up that fails
    // there (a damaged data file) says why in the system's message box over the window, and the
    // process ends with the failure status once the player dismissed it; headless, the console
    // lines say it.
    bool window = false;
    // Called on the main thread once per display refresh, between frames, with the controller's
    // window once the launch made one; answering false ends the run as a termination request
    // does. Drivers of a run (a test's taps and checks) go here.
    std::function<bool(Window&)> frameHook;
    // Called on the main thread once the launch image was presented, before the first scene loads
    // (the screen then shows the splash: drivers of a run read it here).
    std::function<void()> splashHook;
    // Peer networking, which nothing in the game starts: serve on a free loopback port, or
    // connect to such a server.
    enum class Peer
    {
        kNone,
        kServer,
        kConnect,
    };
    Peer peer = Peer::kNone;
    std::string peerHost;
    int peerPort = 0;
};

class NetworkManager;
// Starts what the options ask of the network manager: a server for 32 players on a free port, or
// a connection to peerHost:peerPort. Says on the console what it did; 0, or the manager's error.
int StartPeerNetworking(const ShellRunOptions& options, NetworkManager& manager);

// The headless run as the environment asks for it: OLVEX_RUN_SECONDS (the run's length) and
// OLVEX_SCREEN, the virtual screen as "<width>x<height>" in points with an optional "@<scale>"
// (default 568x320@2, the landscape screen of kDefaultScreenPoints), OLVEX_CAPTURE, the PNG file for the last presented frame, and
// OLVEX_WINDOW=1, a desktop window whose mouse and touch input become touches, and OLVEX_PEER,
// "server" or "connect:<a.b.c.d>:<port>" with a loopback address (127.x.x.x). False with a report when a value does not parse; the screen is
// configured only when every value is sound.
bool ShellRunOptionsFromEnvironment(ShellRunOptions* options);

// One event of the desktop window's loop that the touches did not take: gamepads, an audio output
// added or removed (the audio route's change, posted for the movie players), keys.
union SDL_Event;
bool ShellHandleWindowEvent(const SDL_Event& event);

// Everything main does; returns the process's exit code.
int ShellProcessMain(int argc, char** argv, ShellEngine& engine, const ShellRunOptions& options);
