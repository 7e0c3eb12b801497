/*
 * Drives an input manager through simulated frames and checks key names, axis smoothing, joystick
 * and mouse handling, default axes and stored data. The fixture owns a time manager and an input
 * manager, and both advance from one shared fake clock, so a frame lasts exactly as long as a test
 * asks. A test first feeds in device state, then runs BeginFrame, which updates time before axes,
 * and then EndFrame, which drops key transitions and mouse movement. Anything that lasts a single
 * frame must therefore be read between those two calls, while axis values can be read after a
 * whole Frame. The storage tests at the end write, reload and convert axes without depending on
 * frames.
 */
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
// Shared by the tests in this process, so SetUp puts it back to a fixed start. Steps of 1/16 s are
// exact in binary, which lets many tests compare axis values with EXPECT_EQ instead of a
// tolerance.
double s_ClockNow = 0.0;
double FakeClock() { return s_ClockNow; }

TEST(KeyNames, NamesAndCodesMapBothWays)
{
    struct Case
    {
        const char* name;
        int code;
    };
    // The joystick entries pin the arithmetic of the code ranges: each joystick takes 20 codes
    // from 350 on, so joystick 2 button 3 is 350 + 20 + 3 = 373 and joystick 11 button 19 is 350 +
    // 200 + 19 = 569, the highest code in the table. The "joystick button" names without a number
    // sit just before them, at 330 to 349.
    const Case cases[] = {
        {"backspace", 8}, {"return", 13}, {"space", 32}, {"!", 33}, {"\"", 34}, {"$", 36}, {"&", 38},
        {"0", 48}, {"9", 57}, {"@", 64}, {"[", 91}, {"\\", 92}, {"`", 96}, {"a", 97}, {"z", 122},
        {"delete", 127}, {"world 0", 160}, {"world 95", 255}, {"[0]", 256}, {"[9]", 265}, {"[.]", 266},
        {"[+]", 270}, {"enter", 271}, {"right", 275}, {"left", 276}, {"page down", 281}, {"f1", 282},
        {"f15", 296}, {"numlock", 300}, {"left ctrl", 306}, {"left alt", 308}, {"undo", 322}, {"mouse 0", 323},
        {"mouse 6", 329}, {"joystick button 0", 330}, {"joystick button 19", 349}, {"joystick 1 button 0", 350},
        {"joystick 2 button 3", 373}, {"joystick 11 button 19", 569},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KeyNameToCode(c.name), c.code) << c.name;
        EXPECT_EQ(KeyCodeToName(c.code), c.name) << c.code;
    }
    // An unknown name gives 0, the same value an axis uses for a button that is not set. Matching
    // is case sensitive, so "Space" fails where "space" works, and joystick 12 is one past the
    // last joystick that has names.
    for (const char* unknown : {"", "%", "Space", "warp drive", "joystick 12 button 0", "f16"})
        EXPECT_EQ(KeyNameToCode(unknown), 0) << unknown;
    // Codes without a name give an empty string, whether they lie outside the range (-1, 570,
    // 100000) or in a gap inside it. Code 37 is such a gap: it is the character code of "%", which
    // the loop above also finds unknown.
    for (int nameless : {-1, 0, 37, 297, 570, 100000})
        EXPECT_EQ(KeyCodeToName(nameless), "") << nameless;
}

// The managers are created in SetUp and not with the fixture, because the fake clock has to be
// installed before the time manager exists.
class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_ClockNow = 100.0;
        TimeManager::SetClock(&FakeClock);
        time.emplace(kMemBaseObject, kCreateObjectDefault);
        input.emplace(kMemBaseObject, kCreateObjectDefault);
        // Publishes the fixture's time manager in the global slot, so code that looks the manager
        // up there gets the one running on the fake clock.
        SetGameManagerAt(kTimeManagerSlot, &*time);
        // Past the two special frames after a reset, into ordinary frames of 1/16 s.
        Frame(0.0);
        Frame(0.0);
    }
    // The fixture's members are destroyed after TearDown returns, so the slot is emptied here
    // while the time manager is still alive. Otherwise the global slot would keep a dangling
    // pointer between tests.
    void TearDown() override
    {
        SetGameManagerAt(kTimeManagerSlot, nullptr);
        TimeManager::SetClock(nullptr);
    }
    // The start of a frame after the platform's input: the time update and the axis update.
    void BeginFrame(double seconds = 1.0 / 16.0)
    {
        // The order matters: the clock moves first, the time manager then picks up the new frame
        // length, and the axes are updated last with that length.
        s_ClockNow += seconds;
        time->Update();
        input->ProcessInput();
    }
    // A whole frame; axis values outlive it, key transitions and mouse movement do not.
    void Frame(double seconds = 1.0 / 16.0)
    {
        BeginFrame(seconds);
        input->EndFrame();
    }
    // A misspelt key name turns into code 0, which is never held, so the press would silently have
    // no effect.
    void Press(const char* key) { input->SetKeyState(KeyNameToCode(key), true); }
    void Release(const char* key) { input->SetKeyState(KeyNameToCode(key), false); }
    // Reads entry 0, the keyboard axis, directly. GetAxis("Horizontal") would also consider entry
    // 9, the joystick axis of the same name.
    float Horizontal() const { return input->GetAxes()[0].value; }

    // Declared before the input manager, so it is destroyed after it.
    std::optional<TimeManager> time;
    std::optional<InputManager> input;
};

// With sensitivity 3 and frames of 1/16 s the value grows by 0.1875 a frame. Five frames give
// 0.9375, and the sixth would give 1.125 but is clamped to 1. The raw value jumps to 1 at once
// because it is not smoothed.
TEST_F(InputManagerTest, HoldingRightRisesAtThreePerSecondAndReachesOneAfterAThirdOfASecond)
{
    Press("right");
    for (int frame = 1; frame <= 5; ++frame)
    {
        Frame();
        EXPECT_EQ(Horizontal(), 3.0f * frame / 16.0f) << "frame " << frame;
        EXPECT_EQ(input->GetAxes()[0].rawValue, 1.0f);
    }
    Frame(); // 0.375 s: past a third of a second
    EXPECT_EQ(Horizontal(), 1.0f);
    Frame();
    EXPECT_EQ(input->GetAxis("Horizontal"), 1.0f) << "clamped at 1";

    Release("right");
    Frame();
    EXPECT_EQ(Horizontal(), 1.0f - 3.0f / 16.0f) << "gravity brings it back at 3 per second";
    EXPECT_EQ(input->GetAxes()[0].rawValue, 0.0f);
    // After the first released frame 0.8125 is left, which is used up within five more frames.
    // Running ten shows that gravity does not carry the value past 0 to the negative side.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Horizontal(), 0.0f) << "gravity stops at 0";
}

// Two frames of "d" bring the value to 0.375. With snap on, the opposite key first drops it to
// exactly 0 for one frame, and the movement to the other side starts in the next one at -0.1875.
// Without snap the value would have to work its way down from 0.375.
TEST_F(InputManagerTest, TheOppositeKeySnapsThroughZeroInItsFirstFrame)
{
    Press("d"); // the alternative positive key
    Frame();
    Frame();
    ASSERT_GT(Horizontal(), 0.0f);
    Release("d");
    Press("left");
    Frame();
    EXPECT_EQ(Horizontal(), 0.0f);
    EXPECT_EQ(input->GetAxes()[0].rawValue, -1.0f);
    Frame();
    EXPECT_EQ(Horizontal(), -3.0f / 16.0f);
}

// Opposite keys cancel out in the raw value, but gravity does not act either: the 0.1875 reached
// in the first frame stays as it is while both keys are down.
TEST_F(InputManagerTest, BothDirectionsHeldLeaveTheValueAndReportNoRawInput)
{
    Press("right");
    Frame();
    Press("a");
    Frame();
    EXPECT_EQ(Horizontal(), 3.0f / 16.0f);
    EXPECT_EQ(input->GetAxes()[0].rawValue, 0.0f);
}

TEST_F(InputManagerTest, AKeyTappedBetweenTwoFramesCountsAsHeldForOneFrame)
{
    const int space = KeyNameToCode("space");
    // Both events arrive before the frame starts. The press must still be seen, so GetKey reports
    // the key as held for this one frame although it is already up again, and the down and up
    // transitions show together.
    input->SetKeyState(space, true);
    input->SetKeyState(space, false);
    BeginFrame();
    EXPECT_TRUE(input->GetKey(space));
    EXPECT_TRUE(input->GetKeyDown(space));
    EXPECT_TRUE(input->GetKeyUp(space));
    // One frame adds 1000 / 16 = 62.5, which the clamp cuts to 1, so button axes behave as on or
    // off.
    EXPECT_EQ(input->GetAxis("Jump"), 1.0f) << "sensitivity 1000 reaches 1 at once";
    input->EndFrame();
    BeginFrame();
    EXPECT_FALSE(input->GetKey(space));
    EXPECT_FALSE(input->GetKeyDown(space));
    EXPECT_FALSE(input->GetKeyUp(space));
    input->EndFrame();

    // Repeated down events, such as keyboard auto-repeat sends, count as one press. The transition
    // is reported in the first frame, and a further down event while the key is held adds no new
    // one.
    input->SetKeyState(space, true);
    input->SetKeyState(space, true);
    BeginFrame();
    EXPECT_TRUE(input->GetKeyDown(space));
    input->EndFrame();
    input->SetKeyState(space, true);
    BeginFrame();
    EXPECT_TRUE(input->GetKey(space)) << "held stays across frames";
    EXPECT_FALSE(input->GetKeyDown(space)) << "a repeated down is not a new press";

    // Codes outside the key range are ignored on write and read as not held; 570 is the first one
    // past the last named key.
    for (int outside : {-1, 570, 4096})
    {
        input->SetKeyState(outside, true);
        EXPECT_FALSE(input->GetKey(outside)) << outside;
    }
    input->SetKeyState(0, true);
    EXPECT_FALSE(input->GetKey(0)) << "key code 0 is never held";
}

// Within the dead zone the result is 0, and the rest of the travel is stretched so that it starts
// at 0 and still reaches 1. For 0.6 that is (0.6 - 0.19) / 0.81, about 0.506. The value is clamped
// to the range -1 to 1, while the raw value passes through unchanged, so 1.7 gives 1 and a raw
// value of 1.7.
TEST_F(InputManagerTest, JoystickAxesApplyTheDeadZoneAndTheDefaultVerticalIsInverted)
{
    struct Case
    {
        float raw;
        float want;
    };
    const float dead = 0.19f;
    const Case cases[] = {
        {0.1f, 0.0f},
        {-0.18f, 0.0f},
        {0.6f, (0.6f - dead) / (1.0f - dead)},
        {-0.6f, (-0.6f + dead) / (1.0f - dead)},
        {1.0f, 1.0f},
        {1.7f, 1.0f},
        {-3.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        // The same input goes to stick axis 0, read by entry 9, and to stick axis 1, read by entry
        // 10, so the two results differ only by the inversion.
        input->SetJoystickAxisValue(1, 0, c.raw);
        input->SetJoystickAxisValue(1, 1, c.raw);
        Frame();
        EXPECT_FLOAT_EQ(input->GetAxes()[9].value, c.want) << c.raw;
        EXPECT_FLOAT_EQ(input->GetAxes()[9].rawValue, c.raw) << c.raw;
        EXPECT_FLOAT_EQ(input->GetAxes()[10].value, -c.want) << "inverted, raw " << c.raw;
        EXPECT_FLOAT_EQ(input->GetAxes()[10].rawValue, -c.raw) << c.raw;
        EXPECT_FLOAT_EQ(input->GetAxis("Horizontal"), c.want) << "no key held: the joystick answers";
    }
}

// Joystick 0 stands for all joysticks together. The comparison uses the magnitude but keeps the
// sign: of 0.3 and -0.6 the second wins and stays negative.
TEST_F(InputManagerTest, RowZeroCombinesEveryJoystickByLargestMagnitude)
{
    input->SetJoystickAxisValue(1, 0, 0.3f);
    input->SetJoystickAxisValue(2, 0, -0.6f);
    input->SetJoystickAxisValue(1, 4, 0.5f);
    input->SetJoystickAxisValue(3, 4, -0.5f);
    Frame();
    EXPECT_EQ(input->GetJoystickAxisValue(0, 0), -0.6f);
    EXPECT_EQ(input->GetJoystickAxisValue(0, 4), 0.5f) << "the lower joystick wins a tie";

    // Joystick 2 returns to rest, so 0.3 from joystick 1 must show again. A row that only kept its
    // largest value so far would stay at -0.6.
    input->SetJoystickAxisValue(2, 0, 0.0f);
    Frame();
    EXPECT_EQ(input->GetJoystickAxisValue(0, 0), 0.3f) << "row 0 is rebuilt every frame";

    // Each pair has one index just outside its range. The write is dropped and the read gives 0,
    // so neither touches memory beyond the table.
    for (auto [row, axis] : {std::pair{-1, 0}, {12, 0}, {1, -1}, {1, 20}})
    {
        input->SetJoystickAxisValue(row, axis, 0.9f);
        EXPECT_EQ(input->GetJoystickAxisValue(row, axis), 0.0f) << row << "," << axis;
    }
}

// Values are written straight into the axes and no frame is run, so this checks the lookup alone.
// Both -0.5 and 0.5 have the largest magnitude, and the earlier one is returned with its sign.
// "Throttles" holds a larger value to show that a name must match in full, not just at its start.
TEST_F(InputManagerTest, GetAxisPicksTheLargestMagnitudeAndTheEarliestAxisOnATie)
{
    std::vector<InputAxis>& axes = input->GetAxes();
    axes.clear();
    for (float value : {0.25f, -0.5f, 0.5f, 0.0f})
    {
        axes.emplace_back("Throttle");
        axes.back().value = value;
    }
    axes.emplace_back("Throttles");
    axes.back().value = 0.9f;
    EXPECT_EQ(input->GetAxis("Throttle"), -0.5f);
    EXPECT_EQ(input->GetAxis("throttle"), 0.0f) << "names compare exactly";
    EXPECT_EQ(input->GetAxis("Nothing"), 0.0f);
}

// The axis is built from a name only, and its gravity is left at the default of 0. One frame at
// sensitivity 2 gives 0.125, which must survive two frames without the key.
TEST_F(InputManagerTest, GravityZeroKeepsTheValueAfterRelease)
{
    std::vector<InputAxis>& axes = input->GetAxes();
    axes.clear();
    axes.emplace_back("Sticky");
    axes.back().positiveButton = KeyNameToCode("q");
    axes.back().sensitivity = 2.0f;
    Press("q");
    Frame();
    Release("q");
    Frame();
    Frame();
    EXPECT_EQ(input->GetAxis("Sticky"), 2.0f / 16.0f);
}

// The movement is multiplied by 0.1 and not smoothed over time, so 5 gives 0.5. It must be set
// before BeginFrame, since that is where the axes read it.
TEST_F(InputManagerTest, MouseAxesScaleThisFramesMovementOnly)
{
    input->SetMouseDelta(0, 5.0f);
    input->SetMouseDelta(1, -2.0f);
    input->SetMouseDelta(2, 1.0f);
    BeginFrame();
    EXPECT_FLOAT_EQ(input->GetAxis("Mouse X"), 0.5f);
    EXPECT_FLOAT_EQ(input->GetAxis("Mouse Y"), -0.2f);
    EXPECT_FLOAT_EQ(input->GetAxis("Mouse ScrollWheel"), 0.1f);
    // Set before EndFrame on purpose: EndFrame clears the movement but must leave the position
    // alone.
    input->SetMousePosition(10.0f, 20.0f);
    input->EndFrame();
    Frame();
    EXPECT_EQ(input->GetAxis("Mouse X"), 0.0f) << "the end of the frame cleared the movement";
    EXPECT_EQ(input->GetMouseDelta(7), 0.0f);
    EXPECT_EQ(input->GetMousePositionX(), 10.0f) << "the position stays";
}

TEST_F(InputManagerTest, ResettingForgetsKeysAxesAndJoysticks)
{
    Press("right");
    input->SetJoystickAxisValue(3, 2, 0.7f);
    Frame();
    // This call performs the reset. The key was never released by the test, yet it counts as up
    // until a new down event arrives, and a further frame must not move the axis.
    input->CheckConsistency();
    EXPECT_FALSE(input->GetKey(KeyNameToCode("right")));
    EXPECT_EQ(input->GetJoystickAxisValue(3, 2), 0.0f);
    EXPECT_EQ(Horizontal(), 0.0f);
    Frame();
    EXPECT_EQ(Horizontal(), 0.0f) << "the released key stays released";
}

TEST_F(InputManagerTest, DefaultAxesFollowTheirFourPresets)
{
    const std::vector<InputAxis>& axes = input->GetAxes();
    // Stops the test here if the count is wrong, because the checks below index up to entry 16.
    // Other tests rely on this order as well: entry 0 is the keyboard Horizontal axis, 9 and 10
    // are the joystick axes.
    ASSERT_EQ(axes.size(), 18u);
    std::vector<std::string> names;
    for (const InputAxis& axis : axes)
        names.push_back(axis.GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump",
                                               "Mouse X", "Mouse Y", "Mouse ScrollWheel", "Horizontal", "Vertical",
                                               "Fire1", "Fire2", "Fire3", "Jump", "Submit", "Submit", "Cancel"}));
    const InputAxis& vertical = axes[1];
    EXPECT_EQ(KeyCodeToName(vertical.altNegativeButton), "s");
    EXPECT_TRUE(vertical.snap);
    EXPECT_EQ(vertical.gravity, 3.0f);
    const InputAxis& fire2 = axes[3];
    EXPECT_EQ(KeyCodeToName(fire2.altPositiveButton), "mouse 1");
    EXPECT_EQ(fire2.negativeButton, 0);
    EXPECT_EQ(fire2.sensitivity, 1000.0f);
    EXPECT_EQ(fire2.dead, 0.001f);
    EXPECT_EQ(axes[8].axis, 2);
    EXPECT_EQ(axes[8].dead, 0.0f);
    EXPECT_EQ(axes[10].type, kAxisJoystick);
    EXPECT_TRUE(axes[10].invert);
    EXPECT_FALSE(axes[9].invert);
    EXPECT_EQ(KeyCodeToName(axes[16].altPositiveButton), "space");

    // A reset replaces the list instead of adding to it: two remaining axes become 18, not 20.
    input->GetAxes().resize(2);
    input->ResetToDefaults();
    EXPECT_EQ(input->GetAxes().size(), 18u);
}

// Buttons are stored by name and turned back into codes on reading, so stored data does not depend
// on the numeric key codes. A code without a name cannot survive this and comes back as 0.
TEST_F(InputManagerTest, AxesAreStoredWithButtonNamesAndReadBack)
{
    std::vector<InputAxis>& axes = input->GetAxes();
    axes.resize(2);
    axes[1].SetName("Brake");
    axes[1].positiveButton = KeyNameToCode("joystick 3 button 7");
    axes[1].negativeButton = 9999; // no name: stored as ""
    axes[1].invert = true;
    dynamic_array<uint8_t> bytes = WriteDirect(*input);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("joystick 3 button 7"), std::string::npos);

    InputManager loaded(kMemBaseObject, kCreateObjectDefault);
    ReadStreamed<DirectReadSerializer>(bytes, loaded);
    // The stored list replaces whatever axes the new manager started with.
    ASSERT_EQ(loaded.GetAxes().size(), 2u);
    const InputAxis& brake = loaded.GetAxes()[1];
    EXPECT_EQ(brake.GetName(), "Brake");
    // The hash is not among the stored fields listed below, so it has to be computed again from
    // the name while reading. A stale hash would stop lookups by name from being reliable.
    EXPECT_EQ(brake.GetNameHash(), InputAxis("Brake").GetNameHash());
    EXPECT_EQ(KeyCodeToName(brake.positiveButton), "joystick 3 button 7");
    EXPECT_EQ(brake.negativeButton, 0);
    EXPECT_TRUE(brake.invert);
    EXPECT_EQ(loaded.GetAxes()[0].snap, true);

    // Checks the stored layout itself: version numbers, field names, types and order. Changing any
    // of these affects how existing data is read, so a change here needs a matching version step.
    TypeTree tree;
    GenerateTypeTreeOf(*input, "InputManager", tree, 0);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    TypeTreeIterator axesNode = tree.Root().FindChildByPath("m_Axes");
    ASSERT_FALSE(axesNode.IsNull());
    EXPECT_STREQ(axesNode.GetTypeName(), "vector");
    TypeTreeIterator element = tree.Root().FindChildByPath("m_Axes.Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.GetTypeName(), "InputAxis");
    EXPECT_EQ(element.GetNode().m_Version, 3);
    std::vector<std::string> fields;
    for (TypeTreeIterator it = element.FirstChild(); !it.IsNull(); it = it.NextSibling())
        fields.push_back(std::string(it.GetName()) + ":" + it.GetTypeName());
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "m_Name:string", "descriptiveName:string", "descriptiveNegativeName:string",
                          "negativeButton:string", "positiveButton:string", "altNegativeButton:string",
                          "altPositiveButton:string", "gravity:float", "dead:float", "sensitivity:float",
                          "snap:bool", "invert:bool", "type:int", "axis:int", "joyNum:int"}));
}

// Older data: version 1 of the manager, axes that stored only a name and one button.
struct OldAxis
{
    // Uses the field and type names of the current axis but leaves most fields out, so the
    // conversion has to cope with fields that are absent.
    std::string m_Name;
    std::string positiveButton;
    static const char* GetTypeString() { return "InputAxis"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(positiveButton, "positiveButton");
    }
};
struct OldInputManager
{
    std::vector<OldAxis> m_Axes;
    static const char* GetTypeString() { return "InputManager"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Axes, "m_Axes");
    }
};

// Two old axes plus the three added ones, Submit twice and Cancel, make five. A stored but unknown
// button name sets the code to 0, whereas a field absent from the data leaves the value already in
// that axis, here "left" from the default Horizontal.
TEST_F(InputManagerTest, VersionOneDataGainsTheInterfaceAxesAndKeepsAbsentButtons)
{
    OldInputManager old;
    old.m_Axes = {{"Horizontal", "warp drive"}, {"Pedal", "joystick button 4"}};
    Convert(old, *input);
    const std::vector<InputAxis>& axes = input->GetAxes();
    ASSERT_EQ(axes.size(), 5u);
    EXPECT_EQ(axes[0].positiveButton, 0) << "an unknown name is no key";
    EXPECT_EQ(KeyCodeToName(axes[0].negativeButton), "left") << "an absent button keeps its code";
    EXPECT_EQ(axes[1].GetName(), "Pedal");
    EXPECT_EQ(KeyCodeToName(axes[1].positiveButton), "joystick button 4");
    EXPECT_EQ(axes[2].GetName(), "Submit");
    EXPECT_EQ(axes[4].GetName(), "Cancel");

    // Converts the upgraded manager once more. The source now carries version 2, so the count
    // stays at 5 and the interface axes are not added a second time.
    InputManager current(kMemBaseObject, kCreateObjectDefault);
    current.GetAxes().resize(1);
    Convert(*input, current);
    EXPECT_EQ(current.GetAxes().size(), 5u) << "version 2 data gains nothing";
}
} // namespace
