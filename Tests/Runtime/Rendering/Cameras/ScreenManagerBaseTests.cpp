// The screen manager base: resolution requests applied once per frame with the unrequested
// values taken from the screen, orientation requests from the player setting, focus and the
// cursor, and the process-wide slot.

#include "Runtime/Rendering/Cameras/ScreenManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A screen of 640 x 960 at 60 Hz that records the immediate changes it is asked for.
class RecordingScreen : public ScreenManager
{
public:
    int Width() const override { return 640; }
    int Height() const override { return 960; }
    ScreenResolution CurrentResolution() const override { return {640, 960, 60}; }
    bool IsFullScreen() const override { return true; }
    // Full screen is stored as 1 or 0, so a recorded change can be compared directly with a row of
    // expected numbers.
    bool SetResolutionImmediate(int w, int h, bool fs, int rate) override
    {
        changes.push_back({w, h, fs ? 1 : 0, rate});
        return true;
    }
    void SetCursorLocked(bool locked) override { lockCalls.push_back(locked); }
    void SetCursorVisible(bool visible) override { visibleCalls.push_back(visible); }
    std::vector<std::vector<int>> changes;
    std::vector<bool> lockCalls;
    std::vector<bool> visibleCalls;
};

TEST(ScreenManagerBase, ARequestIsAppliedOnceWithTheUnrequestedValuesFromTheScreen)
{
    struct Case
    {
        const char* name;
        // -1 leaves a value unrequested. In the first row only 320 is asked for, so 960, full
        // screen and 60 come from the screen. For full screen, only -1 takes over the screen's
        // state; 0 and 2 ask for a window.
        int width, height, fullScreen, rate;
        std::vector<int> applied;
    };
    const Case cases[] = {
        {"only the width", 320, -1, -1, -1, {320, 960, 1, 60}},
        {"full screen 0 is windowed", -1, -1, 0, -1, {640, 960, 0, 60}},
        {"full screen 2 is windowed", -1, -1, 2, -1, {640, 960, 0, 60}},
        {"only 1 is full screen", 100, 200, 1, 30, {100, 200, 1, 30}},
    };
    for (const Case& c : cases)
    {
        RecordingScreen screen;
        // With nothing requested the call returns false and must leave the screen alone; the
        // single recorded change checked below covers this call too.
        EXPECT_FALSE(screen.ApplyRequestedResolution()) << c.name;
        screen.SetRequestedResolution(c.width, c.height, c.fullScreen, c.rate);
        EXPECT_TRUE(screen.ApplyRequestedResolution()) << c.name;
        EXPECT_FALSE(screen.ApplyRequestedResolution()) << c.name << ": the request is cleared";
        ASSERT_EQ(screen.changes.size(), 1u) << c.name;
        EXPECT_EQ(screen.changes[0], c.applied) << c.name;
    }
}

TEST(ScreenManagerBase, TheBaseRefusesAnImmediateChangeAndKeepsItsDefaults)
{
    // Overrides nothing but the two sizes, so the other answers are the base's own. Its current
    // resolution is put together from these sizes, giving 10 and 20.
    struct Plain : ScreenManager
    {
        int Width() const override { return 10; }
        int Height() const override { return 20; }
    } plain;
    EXPECT_FALSE(plain.SetResolutionImmediate(1, 2, true, 60));
    EXPECT_EQ(plain.Resolutions().count, 0);
    EXPECT_EQ(plain.SleepTimeout(), -1);
    EXPECT_EQ(plain.Orientation(), 1);
    EXPECT_EQ(plain.AllowedOrientations(), 0u);
    EXPECT_FALSE(plain.IsFullScreen());
    EXPECT_FALSE(plain.IsStereoscopic());
    EXPECT_EQ(plain.CurrentResolution().width, 10);
    EXPECT_EQ(plain.CurrentResolution().height, 20);
}

TEST(ScreenManagerBase, TheDefaultOrientationSettingRequestsItsOrientation)
{
    // Settings 0 to 2 give 1, 2 and 4, but 3 gives 3 and not 8, so a shift cannot replace the
    // mapping. 4 and the out-of-range -1 both request 0.
    const struct
    {
        int setting, requested;
    } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& c : cases)
    {
        RecordingScreen screen;
        screen.RequestOrientationFromSetting(c.setting);
        EXPECT_EQ(screen.RequestedOrientation(), c.requested) << "setting " << c.setting;
    }
}

TEST(ScreenManagerBase, LosingFocusUnlocksTheCursorAndRegainingDoesNotLockIt)
{
    RecordingScreen screen;
    screen.SetFocus(false);
    EXPECT_FALSE(screen.HasFocus());
    screen.SetFocus(true);
    EXPECT_TRUE(screen.HasFocus());
    // The whole list is compared: one unlock on losing focus, and no call at all on regaining it.
    EXPECT_EQ(screen.lockCalls, std::vector<bool>{false});
    screen.SetPointerInside(true);
    EXPECT_TRUE(screen.PointerInside());
    EXPECT_EQ(screen.visibleCalls, std::vector<bool>{true}) << "the cursor visibility is applied again";
}

TEST(ScreenManagerBase, AllowedOrientationsSetAndClearBitsAndTellTheViews)
{
    // Static, so the hook's lambda can reach it without a capture. It is set to 0 again below
    // because it keeps its value if the test is repeated in one process.
    static int s_Told = 0;
    s_Told = 0;
    SetAllowedOrientationsChangedHook([] { ++s_Told; });
    RecordingScreen screen;
    screen.SetAllowedOrientation(kAllowLandscapeLeft, true);
    screen.SetAllowedOrientation(kAllowPortrait, true);
    screen.SetAllowedOrientation(kAllowLandscapeLeft, false);
    // The hook is not tied to a screen object, so it is cleared before the checks and later tests
    // do not run it.
    SetAllowedOrientationsChangedHook(nullptr);
    EXPECT_EQ(screen.AllowedOrientations(), kAllowPortrait);
    // Each of the three calls tells the views, the one that clears a bit included.
    EXPECT_EQ(s_Told, 3);
}

TEST(ScreenManagerSlot, EmptyBeforeAndAfterAndASecondDestroyDoesNothing)
{
    EXPECT_EQ(ScreenManagerInstanceOrNull(), nullptr);
    // Not deleted here: once published, the screen belongs to the slot, and DestroyScreenManager
    // ends it.
    auto* screen = new RecordingScreen();
    PublishScreenManager(screen);
    EXPECT_EQ(ScreenManagerInstance(), screen);
    EXPECT_EQ(ScreenManagerInstanceOrNull(), screen);
    DestroyScreenManager();
    EXPECT_EQ(ScreenManagerInstanceOrNull(), nullptr);
    DestroyScreenManager();
    EXPECT_EQ(ScreenManagerInstanceOrNull(), nullptr);
}
} // namespace
