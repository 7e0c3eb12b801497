/*
 * Sends fingers through a window into the engine view and checks what comes out: the touch list,
 * the acceleration samples, the script calls and the emulated mouse. Touches are delivered between
 * frames; Frame() then turns them into the list that List() reads and the mouse events that
 * Events() reads. The input manager, event queue and touch state are reached through globals, so
 * SetUp installs them afresh and TearDown takes them down. Positions are given in points with y
 * downwards and mostly checked in pixels with y upwards, two pixels to a point.
 */
#include "Classes/Input/InputInternalCalls.h"
#include "Classes/Input/MouseEmulation.h"
#include "Classes/Input/TouchInput.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/ProcessEntry.h"
#include "Classes/Screen/ScreenManager.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/InternalCalls.h"
#include "Platform/UIKit/View.h"
#include "Tests/Classes/EngineTouchView.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/GUIEventManager.h"
#include "Runtime/Startup/InputManager.h"
#include "Tests/Services/LogCapture.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <thread>

namespace
{
// A 320 x 480 point window whose engine view fills it, on a 640 x 960 pixel screen.
class TouchInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The queue outlives a test, so the hooks run only while there is none yet.
        if (GUIEventManagerInstance() == nullptr)
            RunStartupHooks();
        queue = GUIEventManagerInstance();
        queue->Clear();
        input.emplace(0, kCreateObjectDefault);
        // The slot points at this fixture's own member, so TearDown has to null it before the
        // fixture is destroyed.
        SetGameManagerAt(1, &*input);
        ResetScreenState();
        CreateScreenManager();
        AppShellUpdateSurfaceSize(640, 960, 1);
        InitTouchInput();
        ResetMouseEmulation();
        controller.SetView(&engineView);
        window.SetRootViewController(&controller);
        SetTouchEngineView(&engineView);
    }
    void TearDown() override
    {
        SetTouchEngineView(nullptr);
        ShutdownTouchInput();
        DestroyScreenManager();
        SetGameManagerAt(1, nullptr);
        queue->Clear();
    }
    // One frame start: the previous frame's key transitions and GUI events are gone.
    void Frame()
    {
        // Both clears must come before BeginFrame, which presses the emulated keys and queues the
        // new mouse events; clearing afterwards would wipe what the tests look for.
        input->EndFrame();
        queue->Clear();
        TouchPool::BeginFrame();
    }
    std::vector<TouchRecord> List()
    {
        std::vector<TouchRecord> list(GetTouchCount());
        for (uint32_t i = 0; i < list.size(); ++i)
            EXPECT_TRUE(GetTouchRecord(i, list[i]));
        return list;
    }
    // Copies the records out, so a test can still read them after the next Frame() has cleared the
    // queue.
    std::vector<GUIEventRecord> Events()
    {
        std::vector<GUIEventRecord> events;
        for (int i = 0; i < queue->GetEventCount(); ++i)
            events.push_back(queue->GetEventAt(i));
        return events;
    }

    GUIEventManager* queue = nullptr;
    std::optional<InputManager> input;
    Window window{Rect{Point{}, Size{320.0f, 480.0f}}};
    ViewController controller;
    EngineTouchView engineView{Rect{Point{}, Size{320.0f, 480.0f}}};
    // Built from window, so it must stay declared after it: members are initialised in declaration
    // order.
    TouchInjector fingers{window};
};

TEST_F(TouchInputTest, ATapBetweenTwoFramesIsListedAsBeganThenEndedThenFreed)
{
    // Down and up both arrive before the first frame. The end is held back by one frame, so a
    // reader that looks once per frame still sees the touch begin.
    const int id = fingers.Begin(Point{100.0f, 100.0f}, 1.0);
    ASSERT_GE(id, 0);
    fingers.End(id, 1.05);
    Frame();
    std::vector<TouchRecord> list = List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].phase, kTouchPhaseBegan);
    EXPECT_EQ(list[0].fingerId, 0);
    EXPECT_EQ(CountPressedTouches(), 1u);

    Frame();
    list = List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].phase, kTouchPhaseEnded);
    EXPECT_EQ(list[0].positionDelta[0], 0.0f);
    EXPECT_EQ(list[0].positionDelta[1], 0.0f);
    // An ended touch is still listed for this frame but no longer counts as pressed.
    EXPECT_EQ(CountPressedTouches(), 0u);

    Frame();
    EXPECT_EQ(GetTouchCount(), 0u);
    // The freed slot is the first one taken again.
    fingers.Begin(Point{10.0f, 10.0f}, 2.0);
    Frame();
    ASSERT_EQ(List().size(), 1u);
    EXPECT_EQ(List()[0].fingerId, 0);
}

TEST_F(TouchInputTest, PhasesPositionsAndDeltasAcrossFrames)
{
    const int id = fingers.Begin(Point{160.0f, 0.0f}, 1.0);
    Frame();
    std::vector<TouchRecord> list = List();
    ASSERT_EQ(list.size(), 1u);
    // The top of the view is the top of the screen: y grows upwards.
    EXPECT_EQ(list[0].position[0], 320.0f);
    EXPECT_EQ(list[0].position[1], 960.0f);
    // The raw position keeps the view's own points with y downwards; only position is scaled and
    // flipped.
    EXPECT_EQ(list[0].rawPosition[1], 0.0f);

    Frame();
    list = List();
    // No event arrived since the last frame, and that alone turns Began into Stationary.
    EXPECT_EQ(list[0].phase, kTouchPhaseStationary);
    EXPECT_EQ(list[0].positionDelta[0], 0.0f);
    EXPECT_EQ(list[0].timeDelta, 0.0f);

    // Two moves in one frame add up.
    fingers.Move(id, Point{170.0f, 10.0f}, 1.25);
    fingers.Move(id, Point{180.0f, 30.0f}, 1.5);
    Frame();
    list = List();
    EXPECT_EQ(list[0].phase, kTouchPhaseMoved);
    // From (160, 0) to (180, 30) is 20 points right and 30 down, so +40 and -60 pixels. The time
    // runs from the touch's last change at 1.0 to 1.5, and y ends at 960 - 60 = 900.
    EXPECT_FLOAT_EQ(list[0].positionDelta[0], 40.0f);
    EXPECT_FLOAT_EQ(list[0].positionDelta[1], -60.0f);
    EXPECT_FLOAT_EQ(list[0].timeDelta, 0.5f);
    EXPECT_FLOAT_EQ(list[0].position[1], 900.0f);
}

TEST_F(TouchInputTest, The129thFingerIsRefusedAndReported)
{
    LogCapture log;
    for (int i = 0; i < 129; ++i)
        fingers.Begin(Point{static_cast<float>(i), 5.0f}, 1.0);
    // The refusal is logged on delivery, before any frame starts, so the capture has to exist
    // before the loop. The 128 fingers already held are not disturbed.
    EXPECT_NE(log.All().find("Out of free touches!"), std::string::npos);
    Frame();
    EXPECT_EQ(GetTouchCount(), 128u);
}

TEST_F(TouchInputTest, AHeldTouchMissingFromTheEventIsCancelled)
{
    // A touch delivered by hand whose end never comes: the next event does not list it.
    Touch lost;
    lost.view = &engineView;
    lost.phase = TouchPhase::Began;
    TouchEvent first;
    first.allTouches = {&lost};
    AppShellTouchesBegan({&lost}, first);
    Frame();

    LogCapture log;
    // Delivering this finger is what exposes the lost one: the injector's event lists only its own
    // touches, and a held touch absent from it is taken as stale.
    fingers.Begin(Point{50.0f, 50.0f}, 2.0);
    EXPECT_NE(log.All().find("Stale touch detected!"), std::string::npos);
    Frame();
    const std::vector<TouchRecord> list = List();
    // The cancelled touch stays listed for this frame, so the new finger comes second instead of
    // replacing it.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].phase, kTouchPhaseCancelled);
    EXPECT_EQ(list[1].phase, kTouchPhaseBegan);
}

TEST_F(TouchInputTest, FilteredViewsAreDroppedOrLocatedInTheEngineView)
{
    // The overlay covers the lower half, so window point (160, 240) lies on its top edge: y is 240
    // in the engine view but 0 in the overlay.
    View overlay(Rect{Point{0.0f, 240.0f}, Size{320.0f, 240.0f}});
    engineView.AddSubview(&overlay);

    // Mode 0 drops the view's touches altogether.
    TouchFilterSetView(&overlay, 0);
    fingers.Begin(Point{160.0f, 240.0f}, 1.0);
    Frame();
    EXPECT_EQ(GetTouchCount(), 0u);

    // Mode 1: located in the engine view, not in the overlay's own coordinates.
    TouchFilterSetView(&overlay, 1);
    fingers.Begin(Point{160.0f, 240.0f}, 1.1);
    Frame();
    ASSERT_EQ(GetTouchCount(), 1u);
    EXPECT_EQ(List()[0].rawPosition[1], 240.0f);
    EXPECT_EQ(List()[0].position[1], 480.0f);

    // Unfiltered: the overlay's own coordinates.
    TouchFilterRemoveView(&overlay);
    fingers.Begin(Point{160.0f, 240.0f}, 1.2);
    Frame();
    const std::vector<TouchRecord> list = List();
    // The finger from mode 1 is still held and keeps the first place, so the unfiltered one is at
    // index 1.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].rawPosition[1], 0.0f);
    // overlay ends with this body while engineView lives on, so it is taken out of the view first.
    overlay.RemoveFromSuperview();
}

TEST_F(TouchInputTest, AccelerationSamplesOfAFrameAreCappedButTheLatestValueFollows)
{
    for (int i = 0; i < 121; ++i)
        AddAccelerationSample(static_cast<float>(i), 0.5f, -1.0f, 10.0 + i * 0.01);
    const std::vector<AccelerationSample> samples = GetAccelerationSamples();
    // The first 120 samples stay and the 121st is not listed, so the last entry has x = 119.
    // GetAcceleration still reports the newest value, 120.
    ASSERT_EQ(samples.size(), 120u);
    EXPECT_NEAR(samples[1].deltaTime, 0.01f, 1e-5f);
    EXPECT_EQ(samples[119].x, 119.0f);
    float latest[3];
    GetAcceleration(latest);
    EXPECT_EQ(latest[0], 120.0f);

    // A new input frame starts a new list.
    Frame();
    AddAccelerationSample(1.0f, 2.0f, 3.0f, 20.0);
    EXPECT_EQ(GetAccelerationSamples().size(), 1u);
}

TEST_F(TouchInputTest, AccelerationSamplesFromAnotherThreadAreKeptWhole)
{
    // 100 samples stay under the cap of 120 and no frame starts meanwhile, so every one must be
    // there at the end. The reads below only compete with the writer; they do not use samples up.
    std::thread sensor([] {
        for (int i = 0; i < 100; ++i)
            AddAccelerationSample(1.0f, 2.0f, 3.0f, 1.0 + i);
    });
    for (int i = 0; i < 100; ++i)
        (void)GetAccelerationSamples();
    // The count is final only once the writer has finished.
    sensor.join();
    EXPECT_EQ(GetAccelerationSamples().size(), 100u);
}

TEST_F(TouchInputTest, ScriptsReadTheFrameListAndAreRefusedOutsideIt)
{
    // The calls can be resolved by name only after they are registered.
    RegisterTouchInternalCalls();
    auto touchCount = rt::ResolveInternalCall(application_calls::TouchCount);
    auto getTouch = rt::ResolveInternalCall(application_calls::GetTouch);
    ASSERT_TRUE(touchCount && getTouch);
    fingers.Begin(Point{0.0f, 0.0f}, 1.0);
    fingers.Begin(Point{160.0f, 240.0f}, 1.0);
    Frame();
    EXPECT_EQ(touchCount(), 2);
    EXPECT_EQ(getTouch(1).m_FingerId, 1);
    EXPECT_EQ(getTouch(1).m_Position.x, 320.0f);
    // With two touches the valid indices are 0 and 1, so these are the nearest ones outside on
    // either side.
    for (int32_t index : {-1, 2})
    {
        try
        {
            getTouch(index);
            // Reached only when the call returns instead of throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << index << " was answered";
        }
        catch (const rt::ManagedThrow& thrown)
        {
            EXPECT_NE(thrown.as<sys::ArgumentException>(), nullptr) << index;
            EXPECT_EQ(rt::StringToUtf8(thrown.get()->get_Message().get()), "Index out of bounds.") << index;
        }
    }
}

// ---------------------------------------------------------------- mouse emulation

constexpr float kFar = std::numeric_limits<float>::max();

TEST_F(TouchInputTest, OneFingerPressesAndReleasesMouseButtonZero)
{
    const int id = fingers.Begin(Point{160.0f, 120.0f}, 1.0);
    Frame();
    EXPECT_TRUE(input->GetKey(323));
    std::vector<GUIEventRecord> events = Events();
    // The mouse jumps from the origin to the finger first, then goes down there.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kGUIEventMouseMove);
    EXPECT_EQ(events[1].type, kGUIEventMouseDown);
    EXPECT_EQ(events[1].button, 0);
    EXPECT_EQ(events[1].mousePosition[0], 320.0f);
    // GUI events measure y from the top and the input manager from the bottom: point 120 is pixel
    // 240 from the top, so the manager holds 960 - 240 = 720.
    EXPECT_EQ(events[1].mousePosition[1], 960.0f - input->GetMousePositionY());
    EXPECT_EQ(events[1].mousePosition[1], 240.0f);
    EXPECT_EQ(events[1].clickCount, 1);
    EXPECT_EQ(events[1].pressure, 1.0f);

    // A finger that stays still queues nothing.
    Frame();
    EXPECT_TRUE(Events().empty());

    fingers.Move(id, Point{170.0f, 120.0f}, 1.1);
    Frame();
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kGUIEventMouseDrag);
    EXPECT_EQ(events[0].button, 0);
    // 10 points to the right are 20 pixels.
    EXPECT_EQ(events[0].delta[0], 20.0f);

    fingers.End(id, 1.2);
    Frame();
    events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kGUIEventMouseUp);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[0].mousePosition[1], 960.0f - input->GetMousePositionY());
    // After the release at the finger's last place, a second one with click count 0 moves the
    // pointer out to kFar.
    EXPECT_EQ(events[1].type, kGUIEventMouseUp);
    EXPECT_EQ(events[1].mousePosition[0], kFar);
    EXPECT_EQ(events[1].mousePosition[1], kFar);
    EXPECT_EQ(events[1].clickCount, 0);
    EXPECT_FALSE(input->GetKey(323));
    // The key-up shows only in the frame of the release; EndFrame clears it.
    EXPECT_TRUE(input->GetKeyUp(323));
}

TEST_F(TouchInputTest, FingersDownTogetherPressButtonsInOrder)
{
    struct Case
    {
        int fingers;
        std::vector<int> keysDown;
        std::vector<int> downButtons;
    };
    // With three fingers key 325 goes down as well, but no mouse-down event is queued for a third
    // button.
    const Case cases[] = {
        {2, {323, 324}, {0, 1}},
        {3, {323, 324, 325}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fingers);
        // The framework resets the fixture only between tests, so each case does it by hand. The
        // pair is balanced, leaving the framework's own final TearDown valid.
        TearDown();
        SetUp();
        for (int i = 0; i < c.fingers; ++i)
            fingers.Begin(Point{0.0f, 480.0f - 1.0f - static_cast<float>(i)}, 1.0);
        Frame();
        // Checks all three keys, so with two fingers 325 must be up.
        for (int key = 323; key <= 325; ++key)
            EXPECT_EQ(input->GetKey(key), std::find(c.keysDown.begin(), c.keysDown.end(), key) != c.keysDown.end())
                << key;
        std::vector<int> downs;
        for (const GUIEventRecord& event : Events())
            if (event.type == kGUIEventMouseDown)
                downs.push_back(event.button);
        EXPECT_EQ(downs, c.downButtons);
    }
}

TEST_F(TouchInputTest, WithoutMouseSimulationNoKeysChangeButRecordsAreQueued)
{
    // Needs no restoring, since SetUp builds a new input manager for the next test.
    input->SetSimulateMouseWithTouches(false);
    fingers.Begin(Point{0.0f, 479.0f}, 1.0);
    Frame();
    EXPECT_FALSE(input->GetKey(323));
    // The same move and press as with simulation on; only the key state is left alone.
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[1].type, kGUIEventMouseDown);
}
} // namespace
