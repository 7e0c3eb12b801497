/*
 * Drives the engine's screen manager from both of its sides and checks that they agree. The view
 * side reports a surface size and orientation through AppShellUpdateSurfaceSize, the script side
 * asks for orientations and resolutions, and the results are read back from the manager or the
 * AppShell functions. Much of this state belongs to the process and not to one manager, so the
 * fixture resets it before creating a manager, and table-driven tests reset it again for each row.
 * A resolution request changes the manager's own size only when the view reports its surface
 * again.
 */
#include "Classes/Screen/ScreenManager.h"

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class ScreenManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScreenState();
        CreateScreenManager();
        screen = ScreenManagerInstance();
        ASSERT_NE(screen, nullptr);
    }
    // Destroys whichever manager is current, so a test may replace the fixture's manager as long
    // as it leaves one of its own making.
    void TearDown() override { DestroyScreenManager(); }
    ScreenManager* screen = nullptr;
};

TEST_F(ScreenManagerTest, ARequestTakesTheShapeOfTheOrientation)
{
    struct Case
    {
        int requestedOrientation;
        int contentOrientation;
        int viewWidth, viewHeight;
        int requestWidth, requestHeight;
        int expectWidth, expectHeight;
    };
    // The request's two sides are swapped when their shape disagrees with the orientation in
    // force. A fixed orientation decides by itself: in the third row 720x1280 becomes 1280x720
    // although the content is still portrait. With 5, the content's orientation decides.
    const Case cases[] = {
        {5, 1, 750, 1334, 1280, 720, 720, 1280},  // auto-rotating, portrait now
        {5, 3, 1334, 750, 720, 1280, 1280, 720},  // auto-rotating, landscape now
        {3, 1, 750, 1334, 720, 1280, 1280, 720},  // asked for landscape while portrait
        {1, 1, 750, 1334, 720, 1280, 720, 1280},  // already the right shape
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.requestedOrientation << "/" << c.contentOrientation);
        // Clears the previous row's request and surface. The manager itself survives the reset, so
        // the pointer stays valid.
        ResetScreenState();
        AppShellUpdateSurfaceSize(c.viewWidth, c.viewHeight, c.contentOrientation);
        screen->RequestOrientation(c.requestedOrientation);
        screen->SetRequestedResolution(c.requestWidth, c.requestHeight, 1, -1);
        int width = 0, height = 0;
        AppShellRequestedRenderSize(&width, &height);
        EXPECT_EQ(width, c.expectWidth);
        EXPECT_EQ(height, c.expectHeight);
    }
}

TEST_F(ScreenManagerTest, TheOrientationAgreesWithTheSurfaceShape)
{
    struct Case
    {
        int width, height, reported, expected;
    };
    // An orientation that contradicts the surface's shape is moved to one that fits it: on a tall
    // surface 3 becomes 2 and 4 becomes 1, on a wide one 1 becomes 3 and 2 becomes 4. These are
    // not inverse pairs: 1 turns into 3, but 3 turns into 2. A fitting orientation and 0 pass
    // through unchanged.
    const Case cases[] = {
        {750, 1334, 3, 2}, {750, 1334, 4, 1}, {1334, 750, 1, 3}, {1334, 750, 2, 4},
        {750, 1334, 1, 1}, {1334, 750, 4, 4}, {750, 1334, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.reported);
        ResetScreenState();
        EXPECT_EQ(AppShellUpdateSurfaceSize(c.width, c.height, c.reported), c.expected);
        EXPECT_EQ(screen->Orientation(), c.expected);
    }
    // A surface reported without orientation leaves the engine's screen as it was.
    ResetScreenState();
    AppShellUpdateSurfaceSize(640, 960, 1);
    AppShellUpdateSurfaceSize(100, 100, 0);
    EXPECT_EQ(screen->Width(), 640);
    EXPECT_EQ(screen->Height(), 960);
}

TEST_F(ScreenManagerTest, ResolutionRequestsAreLoggedAndNativeReturnsToTheScreen)
{
    AppShellUpdateSurfaceSize(750, 1334, 1);
    LogCapture log;
    AppShellRequestResolution(480, 320);
    int width = 0, height = 0;
    AppShellRequestedRenderSize(&width, &height);
    // Portrait content: the request turns upright.
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 480);
    // The view reports its full 750x1334, yet the manager takes the requested width of 320: a
    // pending request outranks the reported size.
    AppShellUpdateSurfaceSize(750, 1334, 1);
    EXPECT_EQ(screen->Width(), 320);

    // Zero by zero drops the request and is logged as a native one.
    AppShellRequestResolution(0, 0);
    AppShellRequestedRenderSize(&width, &height);
    EXPECT_EQ(log.All(), "Requesting Resolution: 480x320\nRequesting Native Resolution\n");
    EXPECT_EQ(width, 320); // the screen keeps the last surface until the view reports again
    AppShellUpdateSurfaceSize(750, 1334, 1);
    AppShellRequestedRenderSize(&width, &height);
    EXPECT_EQ(width, 750);
    EXPECT_EQ(height, 1334);
    EXPECT_EQ(screen->Width(), 750);
}

TEST_F(ScreenManagerTest, TimeoutRefreshRateAndTheRefusedOrientationSetter)
{
    EXPECT_EQ(screen->SleepTimeout(), 15);
    screen->SetSleepTimeout(-1);
    EXPECT_EQ(screen->SleepTimeout(), -1);
    EXPECT_TRUE(ScreenIdleTimerDisabled());
    // A positive timeout is not kept: after 30 the manager answers 15 again, the value it started
    // with. Only -1 is seen to stick, and it also disables the idle timer.
    screen->SetSleepTimeout(30);
    EXPECT_EQ(screen->SleepTimeout(), 15);

    AppShellUpdateSurfaceSize(640, 960, 1);
    const ScreenResolution current = screen->CurrentResolution();
    EXPECT_EQ(current.width, 640);
    EXPECT_EQ(current.height, 960);
    EXPECT_EQ(current.refreshRate, 60);

    LogCapture log;
    // The setter only logs its refusal; the orientation stays at the 1 reported with the surface.
    screen->SetOrientation(3);
    EXPECT_EQ(log.All(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(screen->Orientation(), 1);
}

TEST_F(ScreenManagerTest, AutoRotationFollowsTheContentAndEnabledOrientationsComeFromSettings)
{
    screen->RequestOrientation(5);
    EXPECT_TRUE(AppShellIsAutoRotation());
    AppShellUpdateSurfaceSize(1334, 750, 3);
    EXPECT_EQ(AppShellRequestedOrientation(), 3);
    // A fixed request ends auto-rotation and is answered as given, although the content is still
    // at 3.
    screen->RequestOrientation(1);
    EXPECT_FALSE(AppShellIsAutoRotation());
    EXPECT_EQ(AppShellRequestedOrientation(), 1);

    // The allowed orientations are read from the settings when a manager is created, so the
    // fixture's manager, made without them, has to be replaced.
    DestroyScreenManager();
    PlayerSettings settings(0, kCreateObjectDefault);
    settings.allowedAutorotateToPortraitUpsideDown = false;
    settings.allowedAutorotateToLandscapeRight = false;
    SetGameManagerAt(0, &settings);
    CreateScreenManager();
    // The settings object is a local, so it is unregistered before it goes out of scope. The
    // checks below pass without it because the manager holds its own flags.
    SetGameManagerAt(0, nullptr);
    screen = ScreenManagerInstance();
    // Indexed by orientation. 2 and 4 were switched off in the settings; 0 and 5 are no concrete
    // orientations and are never enabled.
    const bool expected[] = {false, true, false, true, false, false};
    for (int o = 0; o <= 5; ++o)
        EXPECT_EQ(AppShellIsOrientationEnabled(o), expected[o]) << o;
    // The mask's bit is the orientation less one: bit 1 stands for orientation 2, and bit 0 below
    // for orientation 1.
    screen->SetAllowedOrientation(1u << 1, true);
    EXPECT_TRUE(AppShellIsOrientationEnabled(2));
    screen->SetAllowedOrientation(1u << 0, false);
    EXPECT_FALSE(AppShellIsOrientationEnabled(1));
}

TEST_F(ScreenManagerTest, TheFirstOrientationComesFromTheSettings)
{
    // The start-up makes the manager before it loads the settings, so the first orientation is
    // taken once they are loaded; settings already there at its creation give it at once. Either
    // way it is taken once: a later load of the settings keeps a script's request.
    struct Case
    {
        int setting;
        int requested; // 5: auto-rotation
    };
    // The setting is not simply the orientation less one: 2 gives 4 while 3 gives 3.
    const Case cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 5}};
    for (const bool loadedFirst : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.setting) + (loadedFirst ? " loaded first" : " loaded after"));
            DestroyScreenManager();
            ResetScreenState();
            PlayerSettings settings(0, kCreateObjectDefault);
            settings.defaultScreenOrientation = c.setting;
            if (loadedFirst)
                SetGameManagerAt(0, &settings);
            CreateScreenManager();
            SetGameManagerAt(0, &settings);
            ApplyPlayerSettingsToScreenManager();
            screen = ScreenManagerInstance();
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->RequestedOrientation(), c.requested);
            EXPECT_EQ(AppShellIsAutoRotation(), c.requested == 5);
            // Picks a value that differs from the one just applied, so a second application that
            // overwrote it would show.
            screen->RequestOrientation(c.requested == 1 ? 2 : 1);
            ApplyPlayerSettingsToScreenManager();
            EXPECT_EQ(screen->RequestedOrientation(), c.requested == 1 ? 2 : 1);
            SetGameManagerAt(0, nullptr);
        }
}

TEST_F(ScreenManagerTest, APendingRequestIsAppliedOnceWithUnsetValuesFromTheScreen)
{
    // A recording manager: what the base hands to the immediate change.
    struct Recording : ScreenManagerIPhone
    {
        bool SetResolutionImmediate(int w, int h, bool fs, int rate) override
        {
            calls.push_back({w, h, fs ? 1 : 0, rate});
            return true;
        }
        std::vector<std::vector<int>> calls;
    } recording;
    AppShellUpdateSurfaceSize(640, 960, 1);
    recording.ApplyRequestedResolution();
    EXPECT_TRUE(recording.calls.empty());
    // The qualified name calls the base class's version whatever the derived class overrides,
    // which leaves the request pending for ApplyRequestedResolution.
    recording.ScreenManager::SetRequestedResolution(320, -1, 0, -1);
    recording.ApplyRequestedResolution();
    recording.ApplyRequestedResolution();
    ASSERT_EQ(recording.calls.size(), 1u);
    // The width of 320 was asked for; the height and rate were -1 and are filled with the
    // surface's 960 and the screen's 60. The second apply added no call, because the first used
    // the request up.
    EXPECT_EQ(recording.calls[0], (std::vector<int>{320, 960, 0, 60}));
}
} // namespace
