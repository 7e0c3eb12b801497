/*
 * Checks how motion, heading, location and game controller data turns into the values the getters
 * return and the joystick keys and axes of the input manager. The fixture resets the shared sensor
 * state around each test and puts a fresh input manager in manager slot 1. Tests feed data through
 * report calls, fake sources or an SDL virtual pad. Controller state reaches the keys only when
 * ShellUpdateJoysticks runs, so that call comes between setting a pad and reading a key.
 * Controller index 0 is joystick 1 in key names and axis rows.
 */
#include "Classes/Input/Sensors.h"

#include "Classes/Input/TouchInput.h"
#include "Platform/Kits/GameController.h"
#include "Tests/Classes/VirtualGamepad.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerSettings.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
class SensorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetShellSensors();
        InitTouchInput();
        input.emplace(0, kCreateObjectDefault);
        SetGameManagerAt(1, &*input);
    }
    void TearDown() override
    {
        ResetShellSensors();
        // Slot 1 points at this fixture's own input, so it is emptied before the fixture is
        // destroyed. Slot 0 is filled only by the accelerometer test.
        SetGameManagerAt(0, nullptr);
        SetGameManagerAt(1, nullptr);
    }
    bool Key(const std::string& name) const { return input->GetKey(KeyNameToCode(name)); }
    // Optional so that it is built in SetUp, after the sensor reset and the touch input start, and
    // not with the fixture.
    std::optional<InputManager> input;
};

TEST_F(SensorsTest, VectorsFollowTheContentOrientation)
{
    struct Case
    {
        int orientation;
        float x, y;
    };
    // Each case turns the same vector (1, 0): orientation 3 is a quarter turn to (0, 1), 2 a half
    // turn to (-1, 0). Orientation 0 leaves the vector as 1 does.
    const Case cases[] = {{1, 1.0f, 0.0f}, {2, -1.0f, 0.0f}, {3, 0.0f, 1.0f}, {4, 0.0f, -1.0f}, {0, 1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        float x = 1.0f, y = 0.0f;
        OrientVector(c.orientation, x, y);
        EXPECT_EQ(x, c.x) << c.orientation;
        EXPECT_EQ(y, c.y) << c.orientation;
    }
}

TEST_F(SensorsTest, WithoutMotionDataTheAttitudeIsTheOrientationItself)
{
    constexpr float r = 0.70710677f;
    struct Case
    {
        int orientation;
        float attitude[4];
    };
    // Quaternions in x, y, z, w order, turning about z alone. Orientation 1 is the identity and 2
    // a half turn; r is the sine and cosine of 45 degrees, so 3 and 4 are quarter turns in
    // opposite directions.
    const Case cases[] = {
        {1, {0.0f, 0.0f, 0.0f, 1.0f}}, {2, {0.0f, 0.0f, 1.0f, 0.0f}},
        {3, {0.0f, 0.0f, r, -r}},      {4, {0.0f, 0.0f, -r, -r}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        ShellSetContentOrientation(c.orientation);
        // Gravity is made nonzero first, so the zero expected below shows that the update cleared
        // it.
        SetMotionGravity(9.0f, 9.0f, 9.0f);
        ShellUpdateMotion();
        const MotionValues& motion = GetMotionValues();
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(motion.attitude[i], c.attitude[i]) << i;
        EXPECT_EQ(motion.gravity[0], 0.0f);
        EXPECT_EQ(motion.gyroRotationRate[2], 0.0f);
    }
}

TEST_F(SensorsTest, HeadingAndLocationReports)
{
    struct Case
    {
        int orientation;
        float trueHeading, expected;
    };
    // The heading shifts with the orientation and wraps at 360: for 3, 350 + 90 = 440 reads 80;
    // for 4, 350 - 90 = 260; for 2, 10 + 180 = 190. Orientation 1 must stay last, because the raw
    // vector checks after the loop read its report.
    const Case cases[] = {{4, 350.0f, 260.0f}, {3, 350.0f, 80.0f}, {2, 10.0f, 190.0f}, {1, 350.0f, 350.0f}};
    for (const Case& c : cases)
    {
        ShellSetContentOrientation(c.orientation);
        LocationServiceDidUpdateHeading(HeadingReport{c.trueHeading, c.trueHeading, 1.0f, 0.0f, 5.0f, 100.0});
        EXPECT_FLOAT_EQ(GetHeadingValues().trueHeading, c.expected) << c.orientation;
        EXPECT_FLOAT_EQ(GetHeadingValues().magneticHeading, c.expected) << c.orientation;
    }
    // The raw vector of the last report (orientation 1) is unchanged; z is never turned.
    EXPECT_EQ(GetHeadingValues().raw[0], 1.0f);
    EXPECT_EQ(GetHeadingValues().raw[2], 5.0f);
    // The two services keep separate states: a heading report marks only heading as running. A
    // failure, further down, marks both as failed.
    EXPECT_EQ(GetHeadingServiceStatus(), kLocationServiceRunning);
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceStopped);

    LocationServiceDidUpdateLocation(LocationReport{1.5e9, 31.2f, 121.5f, 4.0f, 10.0f, 20.0f});
    EXPECT_EQ(GetLocationValues().timestamp, 1.5e9);
    EXPECT_EQ(GetLocationValues().longitude, 121.5f);
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceRunning);
    LocationServiceDidFail();
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceFailed);
    EXPECT_EQ(GetHeadingServiceStatus(), kLocationServiceFailed);
}

// Motion hardware with an accelerometer only, recording how it was started.
class FakeMotion : public MotionSensorSource
{
public:
    bool AccelerometerAvailable() const override { return true; }
    void StartAccelerometer(float interval, AccelerometerHandler h) override
    {
        ++starts;
        this->interval = interval;
        handler = h;
    }
    void StopAccelerometer() override { ++stops; }
    int starts = 0, stops = 0;
    float interval = 0.0f;
    // Kept so that the test can play the hardware and deliver samples itself.
    AccelerometerHandler handler = nullptr;
};

TEST_F(SensorsTest, TheAccelerometerStartsOnceAndOnlyWithAPositiveFrequency)
{
    PlayerSettings settings(0, kCreateObjectDefault);
    SetGameManagerAt(0, &settings);
    // Zero and negative frequencies must not start the hardware at all.
    for (int frequency : {0, -5})
    {
        FakeMotion motion;
        ShellSetMotionSensorSource(&motion);
        settings.accelerometerFrequency = frequency;
        ShellStartSensors();
        EXPECT_EQ(motion.starts, 0) << frequency;
        ShellStopSensors();
    }

    FakeMotion motion;
    ShellSetMotionSensorSource(&motion);
    settings.accelerometerFrequency = 50;
    ShellStartSensors();
    // The second start finds the accelerometer already running, so the new frequency has no
    // effect: the interval stays 1 / 50 = 0.02 and does not become 0.1.
    settings.accelerometerFrequency = 10;
    ShellStartSensors();
    EXPECT_EQ(motion.starts, 1);
    EXPECT_FLOAT_EQ(motion.interval, 0.02f);
    ASSERT_NE(motion.handler, nullptr);

    // Samples arrive turned into the content orientation.
    ShellSetContentOrientation(3);
    // Under orientation 3 the x and y pair (1, 0) becomes (0, 1), while z keeps its -1.
    motion.handler(1.0f, 0.0f, -1.0f, 5.0);
    float latest[3];
    GetAcceleration(latest);
    EXPECT_EQ(latest[0], 0.0f);
    EXPECT_EQ(latest[1], 1.0f);
    EXPECT_EQ(latest[2], -1.0f);
    ShellStopSensors();
    EXPECT_EQ(motion.stops, 1);
}

// Controllers whose state and pause presses the test sets.
class FakeControllers : public GameControllerSource
{
public:
    int ControllerCount() const override { return static_cast<int>(pads.size()); }
    bool State(int index, GamepadState& out) const override
    {
        out = pads[static_cast<size_t>(index)];
        return true;
    }
    bool HasPauseHandler(int index) const override { return handlers[static_cast<size_t>(index)] != nullptr; }
    void SetPauseHandler(int index, PauseHandler handler) override { handlers[static_cast<size_t>(index)] = handler; }
    // Calls the installed handler as the hardware would, so a ShellUpdateJoysticks must have
    // installed one first.
    void PressPause(int index) { handlers[static_cast<size_t>(index)](index); }
    std::vector<GamepadState> pads;
    // Indexed by controller without a range check, like pads, so a test must size it to match
    // before the first update.
    std::vector<PauseHandler> handlers;
};

TEST_F(SensorsTest, ControllerProfilesBecomeJoystickKeysAndAxes)
{
    FakeControllers controllers;
    GamepadState extended;
    extended.extended = true;
    extended.leftX = 0.5f;
    extended.leftY = 0.25f;
    extended.rightY = -1.0f;
    extended.a = GamepadButton{true, 1.0f};
    extended.rightTrigger = GamepadButton{false, 0.3f};
    GamepadState basic;
    basic.dpadY = 1.0f;
    basic.dpadUp = GamepadButton{true, 1.0f};
    basic.leftTrigger = GamepadButton{true, 1.0f}; // a basic pad has no triggers: never read
    controllers.pads = {extended, basic};
    controllers.handlers.resize(2);
    ShellSetGameControllerSource(&controllers);
    // Set before the update to show that a basic pad, having no right stick, leaves axis 2 of its
    // row alone: 0.75 is still there afterwards.
    input->SetJoystickAxisValue(2, 2, 0.75f);
    ShellUpdateJoysticks();

    EXPECT_TRUE(Key("joystick 1 button 14"));
    EXPECT_TRUE(Key("joystick 2 button 4"));
    EXPECT_FALSE(Key("joystick 1 button 11"));
    EXPECT_FALSE(Key("joystick 2 button 10"));
    struct Axis
    {
        int row, axis;
        float value;
    };
    // Vertical values change sign on the way: leftY 0.25 reads -0.25 on axis 1, rightY -1 reads 1
    // on axis 3, and the basic pad's dpadY 1 reads -1 on axis 1. Buttons also show as axes of the
    // same number, such as A on 14.
    const Axis axes[] = {
        {1, 0, 0.5f}, {1, 1, -0.25f}, {1, 3, 1.0f}, {1, 14, 1.0f}, {1, 11, 1.0f}, {1, 13, 0.0f},
        {2, 0, 0.0f}, {2, 1, -1.0f},  {2, 4, 1.0f}, {2, 2, 0.75f}, {2, 10, 0.0f},
    };
    for (const Axis& a : axes)
        EXPECT_EQ(input->GetJoystickAxisValue(a.row, a.axis), a.value) << a.row << "/" << a.axis;
}

TEST_F(SensorsTest, APauseIsButtonZeroForOneFrameAndTwoPressesCancel)
{
    FakeControllers controllers;
    controllers.pads.resize(5);
    controllers.handlers.resize(5);
    ShellSetGameControllerSource(&controllers);
    ShellUpdateJoysticks(); // installs the pause handlers
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(controllers.HasPauseHandler(i));

    // Index 0 gets one press and index 1 two, which cancel out. The press at index 4 leaves
    // joystick 5 button 0 off, although that controller has a handler too.
    controllers.PressPause(0);
    controllers.PressPause(1);
    controllers.PressPause(1);
    controllers.PressPause(4);
    ShellUpdateJoysticks();
    EXPECT_TRUE(Key("joystick 1 button 0"));
    EXPECT_FALSE(Key("joystick 2 button 0"));
    EXPECT_FALSE(Key("joystick 5 button 0"));
    input->EndFrame();
    // No press came since the last update, so this one must release button 0.
    ShellUpdateJoysticks();
    EXPECT_FALSE(Key("joystick 1 button 0"));
}

TEST_F(SensorsTest, NoControllerSourceLeavesJoysticksOff)
{
    ShellUpdateJoysticks();
    EXPECT_FALSE(Key("joystick button 0"));
    EXPECT_EQ(input->GetJoystickAxisValue(1, 0), 0.0f);
}

// ---------------------------------------------------------------- SDL2 controllers

class SdlControllerTest : public SensorsTest
{
protected:
    void SetUp() override
    {
        SensorsTest::SetUp();
        // Must come before SDL_Init, which reads it; the dummy driver lets SDL run without a
        // display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    void TearDown() override
    {
        // The order matters: the source goes while SDL still runs, then the joystick is closed and
        // its device detached, and SDL_Quit comes last. The checks skip what a test never
        // attached.
        source.reset();
        if (joystick != nullptr)
            SDL_JoystickClose(joystick);
        if (device >= 0)
            SDL_JoystickDetachVirtual(device);
        SDL_Quit();
        SensorsTest::TearDown();
    }
    // A virtual gamepad with every standard button and axis, opened as a controller.
    void AttachPad()
    {
        device = AttachVirtualGamepad("Test Pad");
        ASSERT_GE(device, 0) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(device));
        joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr);
    }
    void Poll()
    {
        // Pumping first lets the source see the pad's latest state before the update copies it to
        // the input.
        source->PumpControllerEvents();
        ShellUpdateJoysticks();
    }
    int device = -1;
    SDL_Joystick* joystick = nullptr;
    std::optional<SdlGameControllerSource> source;
};

TEST_F(SdlControllerTest, ButtonsAndSticksOfAVirtualPadReachTheInput)
{
    AttachPad();
    source.emplace();
    ShellSetGameControllerSource(&*source);
    // The pad was attached before the source was built, so it counts without any pump.
    ASSERT_EQ(source->ControllerCount(), 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    // 32767 is the top of SDL's axis range and must read exactly 1.0. SDL's y grows downwards, so
    // the stick pushed up reads -1.0 on axis 1.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32767); // pushed up
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Poll();
    EXPECT_TRUE(Key("joystick 1 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    EXPECT_TRUE(Key("joystick 1 button 7"));
    EXPECT_TRUE(Key("joystick 1 button 11"));
    EXPECT_FALSE(Key("joystick 1 button 13"));
    EXPECT_EQ(input->GetJoystickAxisValue(1, 0), 1.0f);
    EXPECT_EQ(input->GetJoystickAxisValue(1, 1), -1.0f);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
    Poll();
    EXPECT_TRUE(input->GetKeyUp(KeyNameToCode("joystick 1 button 14")));
}

TEST_F(SdlControllerTest, TwoPausePressesBeforeAPollReadNotPressed)
{
    AttachPad();
    source.emplace();
    ShellSetGameControllerSource(&*source);
    Poll(); // installs the pause handler
    struct Case
    {
        int presses;
        bool pressed;
    };
    for (const Case c : {Case{1, true}, Case{2, false}})
    {
        input->EndFrame();
        for (int i = 0; i < c.presses; ++i)
        {
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
            // A virtual pad reports its state only when pumped. Without a pump between press and
            // release, the button would seem never to have moved.
            source->PumpControllerEvents();
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 0);
            source->PumpControllerEvents();
        }
        ShellUpdateJoysticks();
        EXPECT_EQ(Key("joystick 1 button 0"), c.pressed) << c.presses;
        // Releases the key by hand so that the two-press case starts from a key that is up.
        ShellSetJoystickKey(1, 0, false);
    }
}

TEST_F(SdlControllerTest, NoPadMeansNoControllers)
{
    source.emplace();
    ShellSetGameControllerSource(&*source);
    Poll();
    EXPECT_EQ(source->ControllerCount(), 0);
    EXPECT_FALSE(Key("joystick button 14"));
}
} // namespace
