/*
 * Runs the whole process entry with a fake engine and a test clock, and checks what it leaves
 * behind: log lines in order, engine calls, frame counts, the SIGPIPE handling and the console
 * hook. Other tests feed version strings, environment variables and window events to the shell's
 * functions and read the resulting flags, options, screen and notifications. Much of this state
 * belongs to the process, such as the environment, the screen, signal handlers and standard
 * output. Tests therefore set a known start before they act, and many put the old state back at
 * the end.
 */
#include "Classes/Input/Sensors.h"
#include "Classes/ProcessEntry.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Classes/Screen/SystemTexts.h"
#include "Services/Logging/ConsolePrintHookQuery.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Screen.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"
#include "Runtime/PeerNetworking/NetworkManagers.h"
#include "Tests/Classes/ShellTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

TEST(ProcessEntry, VersionFlagsCompareNumbersPartByPart)
{
    struct Case
    {
        const char* version;
        bool at7_0, at8_0, at8_1, at8_2, at9_0, at9_1;
    };
    // "8.10" is the telling row: as text it sorts before "8.2", but as a number 10 is above 2, so
    // the 8.2 flag must be set. "10.0" does the same for the first part against 9.
    const Case cases[] = {
        {"6.1.3", false, false, false, false, false, false},
        {"7.0", true, false, false, false, false, false},
        {"8.0.2", true, true, false, false, false, false},
        {"8.10", true, true, true, true, false, false},
        {"9.1", true, true, true, true, true, true},
        {"10.0", true, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SetSystemVersionFlags(c.version);
        EXPECT_EQ(c.at7_0, OSVersionAtLeast7_0);
        EXPECT_EQ(c.at8_0, OSVersionAtLeast8_0);
        EXPECT_EQ(c.at8_1, OSVersionAtLeast8_1);
        EXPECT_EQ(c.at8_2, OSVersionAtLeast8_2);
        EXPECT_EQ(c.at9_0, OSVersionAtLeast9_0);
        EXPECT_EQ(c.at9_1, OSVersionAtLeast9_1);
    }
    // Parts that are absent count as zero, so "8.0" equals "8.0.0" and is below "8.0.1".
    EXPECT_EQ(0, CompareVersionNumbers("8.0", "8.0.0"));
    EXPECT_LT(CompareVersionNumbers("8.0", "8.0.1"), 0);
    EXPECT_GT(CompareVersionNumbers("12", "9.9"), 0);
}

namespace
{
// The whole process entry for `seconds` of a test clock, with the command line "-batch".
int RunClientFor(double seconds, FakeShellEngine& engine)
{
    TestFrameClock clock;
    ShellRunOptions options;
    options.seconds = seconds;
    options.clock = &clock;
    // Writable arrays, because argv takes char* and a string literal is const. As for a real main,
    // the list ends in a null pointer that the count of 2 leaves out.
    char program[] = "olvex_client";
    char argument[] = "-batch";
    char* argv[] = {program, argument, nullptr};
    return ShellProcessMain(2, argv, engine, options);
}
} // namespace

TEST(ProcessEntry, RunsTheApplicationFromLaunchToTermination)
{
    ClearScriptJournal();
    struct sigaction previous;
    // Starts from the default action, so that finding the signal ignored afterwards proves the run
    // did it. The earlier action is kept in `previous` and put back at the end.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ASSERT_EQ(0, sigaction(SIGPIPE, &byDefault, &previous));

    FakeShellEngine engine;
    LogCapture capture;
    EXPECT_EQ(0, RunClientFor(1.0, engine));

    const std::string all = capture.All();
    // Position 0, not merely present: this must be the very first thing logged.
    EXPECT_EQ(0u, all.find("-> registered script modules 0x")) << all;
    std::string order;
    for (const char* line : {"-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",
                             "-> applicationWillResignActive()", "-> applicationDidEnterBackground()",
                             "-> applicationWillTerminate()"})
    {
        const size_t at = all.find(line);
        ASSERT_NE(std::string::npos, at) << line;
        // `order` is the log up to and including the first character of the last line found, so
        // only its length matters. If one line starts at 40 the length is 41, and the next passes
        // only if it starts at 41 or later.
        EXPECT_LT(order.size(), at + 1) << line;
        order = all.substr(0, at + 1);
    }
    // Guards the fixed indexes and back() below, which need entries to exist.
    ASSERT_GE(engine.calls.size(), 4u);
    EXPECT_EQ("ParseCommandLine(2)", engine.calls[0]);
    EXPECT_EQ("InitNoGraphics", engine.calls[1]);
    EXPECT_EQ("Cleanup", engine.calls.back());
    // One second at the default target rate: a frame every second refresh of 60, the two
    // start-up frames and the one rendered while resigning.
    EXPECT_GE(engine.frames, 30);
    // 30 frames from the refreshes, 2 at start-up and 1 while resigning make 33; the bound leaves
    // room for one more.
    EXPECT_LE(engine.frames, 34);

    struct sigaction now;
    // A null new action only reads the current one and changes nothing.
    ASSERT_EQ(0, sigaction(SIGPIPE, nullptr, &now));
    EXPECT_EQ(SIG_IGN, now.sa_handler);
    sigaction(SIGPIPE, &previous, nullptr);
    ClearScriptJournal();
}

namespace
{
// Kept outside any object because the recording function is a plain one with nowhere else to
// write. Each line is copied into a string.
std::vector<std::string> s_SystemLogLines;
void RecordSystemLog(int, const char* line) { s_SystemLogLines.push_back(line); }

// Standard output sent to a regular file, or to a pipe that a thread drains, for one run.
struct RedirectedStdout
{
    explicit RedirectedStdout(bool toFile)
    {
        // Text still buffered belongs to the old output and must go there before the descriptor
        // changes.
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        if (toFile)
        {
            file = std::tmpfile();
            // Only the descriptor is swapped; the stdout stream stays the same object and writes
            // to wherever descriptor 1 now leads.
            dup2(fileno(file), STDOUT_FILENO);
            return;
        }
        int ends[2];
        if (pipe(ends) != 0)
            return;
        dup2(ends[1], STDOUT_FILENO);
        // Leaves descriptor 1 as this process's only write end. Were this copy still open, the
        // read would not see the end of the pipe and the join in the destructor would wait
        // forever.
        close(ends[1]);
        readEnd = ends[0];
        // A pipe holds a limited amount, and with nobody reading, a full one would block the run
        // in its write. The loop ends when read returns 0 at the end or -1 on an error.
        drain = std::thread([this] {
            char buffer[4096];
            while (read(readEnd, buffer, sizeof buffer) > 0)
            {
            }
        });
    }
    ~RedirectedStdout()
    {
        // Sends the run's last buffered text to the file or pipe; after the next line it would
        // land in the real output.
        std::fflush(stdout);
        // Also closes the pipe's write end that descriptor 1 held, which is what lets the drain
        // finish. It has to come before the join.
        dup2(saved, STDOUT_FILENO);
        close(saved);
        if (drain.joinable())
            drain.join(); // the pipe's last writer is gone: the drain reads its end
        // Closed only after the join, since the thread reads from this descriptor until then.
        if (readEnd >= 0)
            close(readEnd);
        if (file != nullptr)
            std::fclose(file);
    }
    // -1 and null mark what was not opened, so the destructor handles a file run, which has no
    // pipe and no thread, by the same path.
    int saved = -1;
    int readEnd = -1;
    FILE* file = nullptr;
    std::thread drain;
};
} // namespace

// Console lines reach the system log when standard output keeps nothing (a pipe, a terminal),
// and still reach the hook that was installed before; a file keeps them by itself.
TEST(ProcessEntry, LaunchClearsTheGyroscopeSwitch)
{
    // Left on by an earlier run of the process, the switch would start gyroscope updates.
    ShellSetGyroscopeSupport(true);
    FakeShellEngine engine;
    LogCapture capture;
    EXPECT_EQ(0, RunClientFor(0.1, engine));
    EXPECT_FALSE(ShellGyroscopeSupport());
}

TEST(ProcessEntry, ConsoleReachesTheSystemLogWhenStandardOutputIsNoFile)
{
    SetSystemLogWriter(&RecordSystemLog);
    for (const bool toFile : {false, true})
    {
        SCOPED_TRACE(toFile ? "regular file" : "pipe");
        s_SystemLogLines.clear();
        FakeShellEngine engine;
        LogCapture capture;
        // The capture has installed its own hook by now; the run must hand the same one back when
        // it ends.
        const ConsolePrintHook captureHook = GetConsolePrintHook();
        {
            // The inner scope restores standard output before the checks that follow, so their
            // failure messages reach the real output.
            RedirectedStdout redirected(toFile);
            EXPECT_EQ(0, RunClientFor(0.1, engine));
        }
        EXPECT_EQ(captureHook, GetConsolePrintHook());
        const std::string all = capture.All();
        EXPECT_NE(std::string::npos, all.find("-> applicationDidFinishLaunching()\n"));
        const bool inSystemLog = std::find(s_SystemLogLines.begin(), s_SystemLogLines.end(),
                                           "-> applicationDidFinishLaunching()\n") != s_SystemLogLines.end();
        // Expected in the pipe run and not in the file run; the hook's capture above must hold the
        // line in both.
        EXPECT_EQ(!toFile, inSystemLog);
        if (!toFile)
            EXPECT_NE(std::string::npos, s_SystemLogLines.front().find("-> registered script modules 0x"));
    }
    SetSystemLogWriter(nullptr);
    ClearScriptJournal();
}

TEST(ProcessEntry, RunOptionsFromTheEnvironment)
{
    struct Case
    {
        const char* seconds; // null: unset
        const char* screen;
        bool sound;
        double expectedSeconds;
        Size expectedPoints;
        float expectedScale;
    };
    // A size without "@" gets scale 2. Refused are text or a negative number for the seconds, a
    // zero width, an "@" with nothing after it, and trailing words. A refused value leaves the
    // screen as it was, even when the fault is in the seconds and the screen is unset.
    const Case cases[] = {
        // Unset: the landscape phone screen, whatever the screen was before.
        {nullptr, nullptr, true, 0.0, {568, 320}, 2.0f},
        {"2.5", "640x960", true, 2.5, {640, 960}, 2.0f},
        {nullptr, "160x240@2", true, 0.0, {160, 240}, 2.0f},
        {"0", "1024x768@1", true, 0.0, {1024, 768}, 1.0f},
        {"soon", nullptr, false, 0.0, {320, 480}, 2.0f},
        {"-1", nullptr, false, 0.0, {320, 480}, 2.0f},
        {nullptr, "0x480", false, 0.0, {320, 480}, 2.0f},
        {nullptr, "640x960@", false, 0.0, {320, 480}, 2.0f},
        {nullptr, "640x960 tall", false, 0.0, {320, 480}, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.seconds ? c.seconds : "-") << " " << (c.screen ? c.screen : "-"));
        // Differs from the 568x320 default, so a screen left alone can be told from one set to the
        // default.
        ASSERT_TRUE(Screen::Main().Configure(Size{320, 480}, 2.0f));
        c.seconds ? setenv("OLVEX_RUN_SECONDS", c.seconds, 1) : unsetenv("OLVEX_RUN_SECONDS");
        c.screen ? setenv("OLVEX_SCREEN", c.screen, 1) : unsetenv("OLVEX_SCREEN");
        ShellRunOptions options;
        LogCapture capture;
        EXPECT_EQ(c.sound, ShellRunOptionsFromEnvironment(&options));
        // Accepted values log nothing, and each refused one must leave something in the log.
        EXPECT_EQ(c.sound, capture.All().empty());
        if (c.sound)
            EXPECT_EQ(c.expectedSeconds, options.seconds);
        EXPECT_EQ(c.expectedPoints, Screen::Main().Bounds().size);
        EXPECT_EQ(c.expectedScale, Screen::Main().Scale());
    }
    unsetenv("OLVEX_RUN_SECONDS");
    unsetenv("OLVEX_SCREEN");
    Screen::Main().Configure(Size{320, 480}, 2.0f);
}

TEST(ProcessEntry, ThreadedDeviceAndGIKitFromTheEnvironment)
{
    struct Case
    {
        const char* value; // null: unset
        bool sound;
        bool threaded;     // the setting afterwards, which starts as the opposite of the value
    };
    const Case cases[] = {
        {"1", true, true},
        {"0", true, false},
        {nullptr, true, true}, // unset: the setting stays as it was
        {"yes", false, true},
        {"", false, true},
    };
    // The device's start and the GI kit's mode take the same values.
    const struct
    {
        const char* name;
        void (*set)(bool);
        bool (*get)();
    } switches[] = {{"OLVEX_GFX_THREADED", &SetGfxDeviceStartThreaded, &GfxDeviceStartThreaded},
                    {"OLVEX_GI_THREADED", &SetEnlightenKitThreaded, &EnlightenKitThreaded}};
    for (const auto& s : switches)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(s.name) + "=" + (c.value != nullptr ? c.value : "unset"));
            // "1" starts from false and "0" from true, so passing takes a real change. The unset
            // and refused values start from true and must still be true afterwards.
            s.set(c.value == nullptr || std::string(c.value) != "1");
            c.value ? setenv(s.name, c.value, 1) : unsetenv(s.name);
            ShellRunOptions options;
            LogCapture capture;
            EXPECT_EQ(ShellRunOptionsFromEnvironment(&options), c.sound);
            EXPECT_EQ(capture.All().find(std::string(s.name) + " is not 0 or 1") != std::string::npos, !c.sound);
            EXPECT_EQ(s.get(), c.threaded);
            // Clears this variable and its setting, so neither is left over when the loop moves on
            // to the other switch.
            unsetenv(s.name);
            s.set(false);
        }
}

TEST(ProcessEntry, PeerNetworkingFromTheEnvironment)
{
    struct Case
    {
        const char* value;
        bool sound;
        ShellRunOptions::Peer peer;
        const char* host;
        int port;
    };
    // A connect value needs a numeric loopback address and a port above 0. The name localhost is
    // refused too, and a refused value leaves the peer, host and port at their defaults.
    const Case cases[] = {
        {"server", true, ShellRunOptions::Peer::kServer, "", 0},
        {"connect:127.0.0.1:25000", true, ShellRunOptions::Peer::kConnect, "127.0.0.1", 25000},
        {"connect:10.0.0.5:25000", false, ShellRunOptions::Peer::kNone, "", 0}, // loopback only
        {"connect:127.0.0.1", false, ShellRunOptions::Peer::kNone, "", 0},
        {"connect:127.0.0.1:0", false, ShellRunOptions::Peer::kNone, "", 0},
        {"connect:localhost:25000", false, ShellRunOptions::Peer::kNone, "", 0},
        {"client", false, ShellRunOptions::Peer::kNone, "", 0},
    };
    for (const Case& c : cases)
    {
        setenv("OLVEX_PEER", c.value, 1);
        ShellRunOptions options;
        LogCapture capture;
        EXPECT_EQ(ShellRunOptionsFromEnvironment(&options), c.sound) << c.value;
        EXPECT_EQ(options.peer, c.peer) << c.value;
        EXPECT_EQ(options.peerHost, c.host) << c.value;
        EXPECT_EQ(options.peerPort, c.port) << c.value;
    }
    unsetenv("OLVEX_PEER");
    // Reading the options with no screen variable set switches to the landscape default, so the
    // portrait size is put back.
    Screen::Main().Configure(Size{320, 480}, 2.0f);

    // What the options start: a server, and a client that reaches it.
    NetworkManager* server = static_cast<NetworkManager*>(ProduceObject<NetworkManager>(kMemBaseObject, kCreateObjectDefault));
    NetworkManager* client = static_cast<NetworkManager*>(ProduceObject<NetworkManager>(kMemBaseObject, kCreateObjectDefault));
    // An empty sink, so messages that arrive at either manager go nowhere.
    for (NetworkManager* manager : {server, client})
        manager->SetMessageSink([](const MessageIdentifier&, int) {});
    ShellRunOptions serve;
    serve.peer = ShellRunOptions::Peer::kServer;
    LogCapture console;
    ASSERT_EQ(StartPeerNetworking(serve, *server), 0);
    EXPECT_EQ(server->GetPeerType(), NetworkManager::kServer);
    ShellRunOptions connect;
    connect.peer = ShellRunOptions::Peer::kConnect;
    connect.peerHost = "127.0.0.1";
    // The server was given no port, so the client asks it which one it got.
    connect.peerPort = server->GetInternalPort();
    ASSERT_EQ(StartPeerNetworking(connect, *client), 0);
    const uint64_t end = RakNet::GetTime() + 5000;
    // A successful start does not mean connected yet. Both ends live on this thread, so each pass
    // must update both for the handshake to move on. The deadline of 5000 ms turns a hang into a
    // failure of the check after the loop.
    while (client->GetPeerType() != NetworkManager::kClient && RakNet::GetTime() < end)
    {
        server->NetworkUpdate();
        client->NetworkUpdate();
        RakSleep(1);
    }
    EXPECT_EQ(client->GetPeerType(), NetworkManager::kClient);
    EXPECT_NE(console.All().find("-> peer server on 127.0.0.1:" + std::to_string(server->GetInternalPort())),
              std::string::npos);
    for (NetworkManager* manager : {server, client})
    {
        manager->ReleaseOnMainThread();
        DeleteObjectMemory(manager);
    }
}

// The desktop window's audio outputs coming and going are the audio route's changes the movie
// players observe; a capture device's are not.
TEST(ProcessEntry, AnAudioOutputComingOrGoingInTheWindowIsARouteChange)
{
    int heard = 0;
    const ObserverToken observer = NotificationCenter::Default().AddObserver(
        AVF::kAudioSessionRouteChangeNotification, nullptr, [&](const Notification&) { ++heard; });
    struct Case
    {
        uint32_t type;
        uint8_t capture;
        int heard;
    };
    const Case cases[] = {
        {SDL_AUDIODEVICEADDED, 0, 1},
        {SDL_AUDIODEVICEREMOVED, 0, 1},
        {SDL_AUDIODEVICEREMOVED, 1, 0}, // a microphone
        {SDL_KEYDOWN, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        heard = 0;
        SDL_Event event{};
        event.type = c.type;
        // SDL_Event is a union, so filling in the audio member of a key event would overwrite the
        // key's own data.
        if (c.type != SDL_KEYDOWN)
            event.adevice.iscapture = c.capture;
        ShellHandleWindowEvent(event);
        // Read straight after the call, so the notification has to arrive before the handler
        // returns.
        EXPECT_EQ(heard, c.heard);
    }
    // The observer holds a reference to the local `heard`, so it must be removed before this
    // function returns.
    NotificationCenter::Default().RemoveObserver(observer);
}
