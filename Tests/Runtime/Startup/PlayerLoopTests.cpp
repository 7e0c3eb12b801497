#include "Runtime/Startup/PlayerLoop.h"

#include "Runtime/Objects/Managers/GameManager.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/GUIEventManager.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/Screenshot.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Every call of the frame, in order: "h<slot>" for hooks, a name for the other work.
std::vector<std::string> g_Trace;
// Counts down as the loop asks for fixed steps, so a test sets it to the number of steps the next
// frame should run.
int g_FixedStepsDue = 0;
float g_TimeScale = 1.0f;
int g_TimeUpdates = 0;
// Extra work to run in the middle of a frame, used to call the loop from inside itself. Null means
// that hook 37 just records.
void (*g_InsideHook37)() = nullptr;

// Hooks are plain function pointers without arguments and cannot be told which slot they are in.
// Making one function per slot number builds that number into the code.
template <int Slot>
void RecordHook()
{
    g_Trace.push_back("h" + std::to_string(Slot));
    if (Slot == 37 && g_InsideHook37 != nullptr)
        g_InsideHook37();
}

// Fills each slot of the sequence with its own recorder, so SetUp can cover the whole table by
// passing the hook count.
template <int... Slot>
void InstallRecordingHooks(std::integer_sequence<int, Slot...>)
{
    ((GetPlayerLoopHookTable().hooks[Slot] = &RecordHook<Slot>), ...);
}

void Record(const char* what) { g_Trace.push_back(what); }

class RecordingDevice : public PlayerLoopDevice
{
public:
    bool usable = true;
    bool recovers = false;
    bool canShow = true;
    bool insideFrame = false;
    int presents = 0;
    OlvexFrameStats presentedStats = {};

    bool IsUsable() override { return usable; }
    // Leaves the device in the state the test chose with "recovers", so a failed attempt keeps it
    // unusable for later checks.
    bool TryRecover() override
    {
        Record("recover");
        usable = recovers;
        return recovers;
    }
    bool CanShowFrames() override { return canShow; }
    bool IsInsideFrame() override { return insideFrame; }
    void BeginFrame() override
    {
        Record("beginFrame");
        insideFrame = true;
    }
    void EndFrame() override
    {
        Record("endFrame");
        insideFrame = false;
    }
    // Keeps a copy of the statistics, because the loop resets its own once they have been
    // presented.
    void PresentFrame(const OlvexFrameStats& stats) override
    {
        Record("present");
        presentedStats = stats;
        ++presents;
    }
    void RenderCameras() override { Record("cameras"); }
    void UpdateSkinnedMeshes() override { Record("skinning"); }
    void ResetFrameStats() override { Record("resetDeviceStats"); }
    void NextFrameDynamicBuffers() override { Record("nextBuffers"); }
};

class RecordingAudio : public IAudio
{
public:
    void FixedUpdate() override { Record("audioFixed"); }
    void Update() override { Record("audioUpdate"); }
    void UpdateRenderedFrame() override { Record("audioRendered"); }
    void SetPause(bool paused) override { Record(paused ? "audioPause" : "audioResume"); }
};

// The services are plain functions without captured state, which is why they work on the globals
// above.
void InstallRecordingServices(PlayerLoopServices& s)
{
    s.updateTime = [] {
        ++g_TimeUpdates;
        Record("time");
    };
    // Returns true once per step due and then false, which ends the loop over fixed steps. With 3
    // due, the step body runs three times.
    s.stepFixedTime = [] {
        if (g_FixedStepsDue == 0)
            return false;
        --g_FixedStepsDue;
        return true;
    };
    s.timeScale = [] { return g_TimeScale; };
    s.notifyPauseChanged = [] { Record("timePauseChanged"); };
    s.processInput = [] { Record("input"); };
    s.endInputFrame = [] { Record("inputEnd"); };
    s.updateCursorInsideWindow = [] { Record("cursor"); };
    s.cursorLeftWindow = [] { Record("cursorLeft"); };
    s.updateWebStreams = [] { Record("webStreams"); };
    s.updatePreloading = [] { Record("preload"); };
    // The mask becomes part of the text, so the traces also show which group of delayed calls ran:
    // 4 before the fixed steps, 1 inside them, 2 twice after them and 32 while rendering.
    s.runDelayedCalls = [](int mask) { g_Trace.push_back("delayed" + std::to_string(mask)); };
    s.fixedBehaviourUpdate = [] { Record("fixedUpdate"); };
    s.behaviourUpdate = [] { Record("update"); };
    s.lateBehaviourUpdate = [] { Record("lateUpdate"); };
    s.updateManagerUpdate = [] { Record("updateManager"); };
    s.deliverShellEvents = [] { Record("shellEvents"); };
    s.deliverScriptMessages = [] { Record("scriptMessages"); };
    // Answers yes, so a normal frame includes the "mouseEvents" entry.
    s.usesOnMouseEvents = [] { return true; };
    s.sendMouseEvents = [] { Record("mouseEvents"); };
}

class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first, so what is installed below starts from a clean loop state.
        ResetPlayerLoopState();
        g_Trace.clear();
        g_FixedStepsDue = 0;
        g_TimeScale = 1.0f;
        g_TimeUpdates = 0;
        g_InsideHook37 = nullptr;
        InstallRecordingHooks(std::make_integer_sequence<int, kPlayerLoopHookCount>());
        InstallRecordingServices(GetPlayerLoopServices());
        GetPlayerLoopServices().device = &device;
        SetAudioInterface(&audio);
    }
    // Runs while the device and audio members still exist, so no global keeps a pointer to them
    // after the fixture is gone.
    void TearDown() override
    {
        SetAudioInterface(nullptr);
        ResetPlayerLoopState();
    }

    RecordingDevice device;
    RecordingAudio audio;
};

typedef std::vector<std::string> Trace;

Trace Concat(std::initializer_list<Trace> parts)
{
    Trace all;
    for (const Trace& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The frame up to the fixed steps, with no pause hook.
const Trace kFrameStart = {"time", "h18", "h17", "h37", "h34", "cursor", "webStreams", "preload", "h19", "h14",
                           "input", "delayed4", "shellEvents", "h30"};
// One fixed step without its opening hooks. Hook 31, and hook 6 in the first step, are put in
// front by the test that needs them.
const Trace kFixedStepBody = {"audioFixed", "fixedUpdate", "h25", "h10", "h2", "h8", "h28", "delayed1"};
// Everything after the fixed steps. Some hooks occur twice in a frame, such as 14 here and in the
// frame start, or 10 here and in the fixed step, so a search for a single entry can find more than
// one place.
const Trace kFrameRest = {
    "h3", "h7", "h41", "mouseEvents", "h0", "h32", "update", "h23", "delayed2", "h1", "h26", "h10", "h27", "h20",
    "lateUpdate", "h14", "h15", "h16", "h36", "h38", "h24", "delayed2", "audioUpdate", "h22", "h5", "h21", "h33",
    "skinning", "scriptMessages", "updateManager", "audioRendered", "h29", "h11", "h12",
    // Render step, end-of-frame delayed calls, present.
    "cameras", "beginFrame", "h13", "h40", "delayed32", "h39", "endFrame", "present",
    // End of frame.
    "inputEnd", "nextBuffers", "resetDeviceStats"};
} // namespace

TEST_F(PlayerLoopTest, FrameWithoutFixedStepRunsEveryStepInOrder)
{
    PlayerLoop();
    EXPECT_EQ(g_Trace, Concat({kFrameStart, kFrameRest}));
    EXPECT_EQ(device.presentedStats.fixedStepCount, 0u);
    EXPECT_FALSE(IsPlayerLoopRunning());
}

// Hook 31 opens each of the three steps, while hook 6 follows it in the first one alone. The step
// count handed to the device must match the number of steps run.
TEST_F(PlayerLoopTest, OnlyTheFirstFixedStepOfAFrameRunsHookSix)
{
    g_FixedStepsDue = 3;
    PlayerLoop();
    Trace first = {"h31", "h6"};
    first.insert(first.end(), kFixedStepBody.begin(), kFixedStepBody.end());
    Trace later = {"h31"};
    later.insert(later.end(), kFixedStepBody.begin(), kFixedStepBody.end());
    EXPECT_EQ(g_Trace, Concat({kFrameStart, first, later, later, kFrameRest}));
    EXPECT_EQ(device.presentedStats.fixedStepCount, 3u);
}

// Stopped means close to 0 on either side, not exactly 0: 5e-7 counts as stopped and 1e-5 does
// not. A negative scale of -1 is not a pause.
TEST_F(PlayerLoopTest, PauseHookRunsOnlyWhenTimeIsStopped)
{
    const std::pair<float, bool> cases[] = {
        {0.0f, true}, {5e-7f, true}, {-5e-7f, true}, {1e-5f, false}, {-1.0f, false}, {1.0f, false}};
    for (const auto& [scale, paused] : cases)
    {
        g_Trace.clear();
        g_TimeScale = scale;
        PlayerLoop();
        int calls = 0;
        for (const std::string& entry : g_Trace)
            calls += entry == "h4";
        EXPECT_EQ(calls, paused ? 1 : 0) << "time scale " << scale;
    }
}

TEST_F(PlayerLoopTest, ReentrantFrameIsRefusedBeforeTimeAdvances)
{
    // Static because the hook is a plain function pointer and cannot capture. It starts at -1, so
    // a hook that never ran is not mistaken for the expected 0.
    static int s_TimeUpdatesSeenInside = -1;
    g_InsideHook37 = [] {
        // The outer frame has already advanced time once by hook 37, so the inner call is judged
        // by the difference and not by the total.
        const int before = g_TimeUpdates;
        PlayerLoop();
        s_TimeUpdatesSeenInside = g_TimeUpdates - before;
    };
    LogCapture capture;
    PlayerLoop();
    EXPECT_NE(capture.All().find("PlayerLoop called recursively!"), std::string::npos) << capture.All();
    EXPECT_EQ(s_TimeUpdatesSeenInside, 0) << "the refused frame must not advance time";
    EXPECT_EQ(g_TimeUpdates, 1);
    // The outer frame went on to the end and released the guard.
    EXPECT_EQ(g_Trace.back(), "resetDeviceStats");
    EXPECT_FALSE(IsPlayerLoopRunning());
    // Without this the next frame would try to re-enter again. A complete second trace then shows
    // that the guard was released.
    g_InsideHook37 = nullptr;
    g_Trace.clear();
    PlayerLoop();
    EXPECT_EQ(g_Trace, Concat({kFrameStart, kFrameRest}));
}

// The render alone: the cameras, the render step's hooks, the present and the frame end's buffer
// turn, with no time step, input, scripts or other passes; refused inside a frame and on a lost device.
TEST_F(PlayerLoopTest, SceneAsItStandsIsOnlyRenderedAndPresented)
{
    PlayerRenderSceneAsItStands();
    // Compared with a normal frame's end, the delayed calls with mask 32 and the end of the input
    // frame are missing.
    EXPECT_EQ(g_Trace, (Trace{"cameras", "beginFrame", "h13", "h40", "h39", "endFrame", "present", "nextBuffers",
                              "resetDeviceStats"}));
    EXPECT_EQ(g_TimeUpdates, 0);
    EXPECT_FALSE(IsPlayerLoopRunning());

    g_Trace.clear();
    g_InsideHook37 = [] { PlayerRenderSceneAsItStands(); };
    PlayerLoop();
    EXPECT_EQ(g_Trace, Concat({kFrameStart, kFrameRest})) << "nothing extra is drawn inside a frame";
    g_InsideHook37 = nullptr;

    g_Trace.clear();
    device.usable = false;
    PlayerRenderSceneAsItStands();
    EXPECT_EQ(g_Trace, Trace{});
    // One present from the first call and one from the full frame. The attempt inside the frame
    // and the one on the lost device add none.
    EXPECT_EQ(device.presents, 2);
}

// The device is checked after the time step and hooks 18, 17 and 37, so time keeps advancing while
// the device is lost. A single recovery attempt is made, then the frame ends and still releases
// the guard.
TEST_F(PlayerLoopTest, LostDeviceSkipsTheFrameAfterTheTimeStep)
{
    device.usable = false;
    device.recovers = false;
    LogCapture capture;
    PlayerLoop();
    EXPECT_EQ(g_Trace, (Trace{"time", "h18", "h17", "h37", "recover"}));
    EXPECT_NE(capture.All().find("Skipped frame because GfxDevice is in invalid state (device lost)"),
              std::string::npos);
    EXPECT_FALSE(IsPlayerLoopRunning());
}

TEST_F(PlayerLoopTest, DeviceLostDuringTheFrameSkipsOnlyTheRendering)
{
    // Lets the hook below reach the device, since a plain function pointer cannot capture it.
    static RecordingDevice* s_Device = nullptr;
    s_Device = &device;
    // Hook 12 is the last step before rendering, so the earlier device check has already passed.
    // This replaces the recorder in that slot and therefore has to write its own entry.
    GetPlayerLoopHookTable().hooks[12] = [] {
        Record("h12");
        s_Device->usable = false;
    };
    LogCapture capture;
    PlayerLoop();
    EXPECT_NE(capture.All().find("Skipped rendering frame because GfxDevice is in invalid state (device lost)"),
              std::string::npos);
    // The render step stops after its one recovery attempt; the rest of the frame end runs.
    const Trace tail(std::find(g_Trace.begin(), g_Trace.end(), "h12"), g_Trace.end());
    EXPECT_EQ(tail, (Trace{"h12", "recover", "delayed32", "h39", "endFrame", "present", "inputEnd", "nextBuffers",
                           "resetDeviceStats"}));
}

// Checks for missing entries instead of a full trace. Hook 39 still runs because it does not
// depend on a device.
TEST_F(PlayerLoopTest, WithoutADeviceNothingIsRenderedAndDeviceHooksStayQuiet)
{
    GetPlayerLoopServices().device = nullptr;
    PlayerLoop();
    for (const char* absent : {"h5", "h29", "h13", "h40", "skinning", "audioRendered", "present"})
        EXPECT_EQ(std::count(g_Trace.begin(), g_Trace.end(), absent), 0) << absent;
    EXPECT_EQ(std::count(g_Trace.begin(), g_Trace.end(), "h39"), 1);
}

// The counter adds up over the frames and goes 1, 1, 2, 3. Each frame depends on what the one
// before left open, so the order of these calls is part of the test.
TEST_F(PlayerLoopTest, FramesThatCannotBeShownPresentTheFrameBegunBefore)
{
    device.canShow = false;
    PlayerLoop();
    EXPECT_EQ(device.presents, 1) << "the first hidden frame presents once at its end";
    PlayerLoop();
    EXPECT_EQ(device.presents, 1) << "later hidden frames do not present at their end";
    PlayerLoop();
    EXPECT_EQ(device.presents, 2) << "the frame begun before is presented at the device check";
    device.canShow = true;
    PlayerLoop();
    EXPECT_EQ(device.presents, 3);
}

TEST_F(PlayerLoopTest, PauseStateChanges)
{
    GlobalGameManager buildSettings(0, kCreateObjectDefault);
    struct Case
    {
        int from;
        int to;
        int expected;
        Trace trace;
    };
    // The cases form a chain: each starts in the state the previous one left, so reordering them
    // breaks the check at the top of the loop. State 2 cannot go directly to 1, which is why the
    // third case stays at 2 and the fourth starts there. The cursor is reported as leaving when
    // the state becomes 2, but not when it becomes 1.
    const Case cases[] = {
        {0, 2, 2, {"audioPause", "timePauseChanged", "cursorLeft"}},
        {2, 2, 2, {}},
        {2, 1, 2, {}},
        {2, 0, 0, {"audioResume", "timePauseChanged"}},
        {0, 1, 1, {"audioPause", "timePauseChanged"}},
        {1, 0, 0, {"audioResume", "timePauseChanged"}},
    };
    // Pausing works only while slot 10 is filled, and a plain manager object is enough for that.
    SetGameManagerAt(10, &buildSettings);
    for (const Case& c : cases)
    {
        ASSERT_EQ(GetPlayerPause(), c.from);
        g_Trace.clear();
        SetPlayerPause(c.to);
        EXPECT_EQ(GetPlayerPause(), c.expected) << c.from << " -> " << c.to;
        EXPECT_EQ(g_Trace, c.trace) << c.from << " -> " << c.to;
    }
    // Sets up the last check and also removes the pointer to a local object before the test ends.
    SetGameManagerAt(10, nullptr);
    SetPlayerPause(2);
    EXPECT_EQ(GetPlayerPause(), 0) << "without build settings the pause state does not change";
}

TEST_F(PlayerLoopTest, TargetFrameRateReachesTheShell)
{
    // Static so that the callback, a plain function, can reach it. It outlives the test, so it is
    // emptied first in case the test is repeated in one run.
    static std::vector<int> s_Seen;
    s_Seen.clear();
    EXPECT_EQ(GetTargetFrameRate(), -1);
    SetFrameRateChangeCallback([](int rate) { s_Seen.push_back(rate); });
    // Zero is passed on like any other rate; -1 is the value before anything is set.
    SetTargetFrameRate(0);
    SetTargetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    EXPECT_EQ(s_Seen, (std::vector<int>{0, 30}));
    SetFrameRateChangeCallback(nullptr);
}

// The device sees the two steps in its own copy, while the loop's counter is back at 0 and the
// next frame starts counting afresh.
TEST_F(PlayerLoopTest, PresentHandsTheStatisticsOverAndResetsThem)
{
    g_FixedStepsDue = 2;
    PlayerLoop();
    EXPECT_EQ(device.presentedStats.fixedStepCount, 2u);
    EXPECT_EQ(GetPlayerFrameStats().fixedStepCount, 0u) << "reset once presented";
}

TEST_F(PlayerLoopTest, NoScreenshotIsEverPending)
{
    PlayerLoop();
    PlayerLoop();
    EXPECT_FALSE(ScreenshotPending());
    EXPECT_EQ(GetScreenshotRequest().path, nullptr);
    // Capturing with no request pending must do nothing, so the state is checked again afterwards.
    CapturePendingScreenshot();
    EXPECT_FALSE(ScreenshotPending());
}

TEST_F(PlayerLoopTest, GUIEventsLiveForOneFrame)
{
    // Must come before the queue is fetched, since the test depends on the instance being there
    // after the startup hooks.
    RunStartupHooks();
    GUIEventManager* queue = GUIEventManagerInstance();
    ASSERT_NE(queue, nullptr);
    static int s_SeenDuringFrame = -1;
    // Hook 41 is where the immediate-mode GUI takes the queued events.
    GetPlayerLoopHookTable().hooks[41] = [] { s_SeenDuringFrame = GUIEventManagerInstance()->GetEventCount(); };
    GUIEventRecord move;
    move.type = kGUIEventMouseMove;
    // Queued before the frame starts, so hook 41 sees one event. Events that are not taken by the
    // end of that frame are dropped and do not reach the next one.
    queue->QueueEvent(move);
    PlayerLoop();
    EXPECT_EQ(s_SeenDuringFrame, 1);
    EXPECT_EQ(queue->GetEventCount(), 0) << "cleared at the end of the frame";
}
