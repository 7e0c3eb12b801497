/*
 * Checks the free functions through which the shell enters the engine: choosing the rendering API,
 * display queries, pausing, joystick input and the frame step. Several of them depend on managers
 * held in numbered global slots, so the tests call them both with the slot empty and with a local
 * manager installed. Each test that fills a slot empties it again before its manager is destroyed.
 * The quit test ends the process and therefore runs as a death test.
 */
#include "Classes/Olvex/EngineEntry.h"

#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Tests/Services/Files/FileTestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

TEST(EngineEntry, RenderingApiListWithoutBuildPreferencesIsOpenGLES2)
{
    // The entries start at -1 so that untouched ones can be told apart: one API is written and the
    // other two places stay as they were.
    int apis[3] = {-1, -1, -1};
    EXPECT_EQ(AppShellSelectRenderingApi(3, apis), 1);
    EXPECT_EQ(std::vector<int>(apis, apis + 3), (std::vector<int>{2, -1, -1}));
}

TEST(EngineEntry, RenderingApiListFollowsTheBuildSettings)
{
    struct Case
    {
        std::vector<int32_t> build;
        std::vector<int> expected;
    };
    // The build's order is kept: 8 becomes 2, 11 becomes 3 and 16 becomes 4. In the third case the
    // second 16 adds no entry, so four values give {4, 3, 2}. A list of just 17 gives {2}, the
    // same answer as without build settings.
    const Case cases[] = {{{8, 16}, {2, 4}}, {{17}, {2}}, {{16, 11, 8, 16}, {4, 3, 2}}};
    BuildSettings buildSettings(0, kCreateObjectDefault);
    SetGameManagerAt(10, &buildSettings);
    for (const Case& c : cases)
    {
        buildSettings.m_GraphicsAPIs = c.build;
        int apis[3] = {-1, -1, -1};
        const int count = AppShellSelectRenderingApi(3, apis);
        EXPECT_EQ(std::vector<int>(apis, apis + count), c.expected);
    }
    SetGameManagerAt(10, nullptr);
}

TEST(EngineEntry, OneDisplayOnThisPlatform)
{
    EXPECT_TRUE(AppShellIsDisplayActive(0));
    EXPECT_FALSE(AppShellIsDisplayActive(1));
    EXPECT_EQ(AppShellActivateDisplay(nullptr), 0);
    EXPECT_EQ(AppShellSetDisplayParams(nullptr), 0);
    // Starting from 7 shows that the call writes zeros to both coordinates even though it returns
    // 0.
    int x = 7;
    int y = 7;
    const float position[2] = {10.0f, 20.0f};
    EXPECT_EQ(AppShellRelativeMouseAt(position, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(EngineEntry, PauseFollowsThePlayerStateAndSavesThePreferences)
{
    FileTestFolder folder;
    UserDefaults store{folder / "Defaults"};
    SetPlayerPrefsStore(&store);
    PlayerPrefsSetInt("pauses", 1);

    // Without build settings the player state does not change.
    AppShellSetPaused(true);
    EXPECT_FALSE(AppShellIsPaused());

    BuildSettings buildSettings(0, kCreateObjectDefault);
    // From here on the same call does change the state, because the player now finds build
    // settings in slot 10.
    SetGameManagerAt(10, &buildSettings);
    AppShellSetPaused(true);
    EXPECT_TRUE(AppShellIsPaused());
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    AppShellSetPaused(false);
    EXPECT_FALSE(AppShellIsPaused());
    SetPlayerPause(kPlayerPartlyPaused);
    EXPECT_FALSE(AppShellIsPaused()) << "only the full pause counts";
    SetPlayerPause(kPlayerRunning);
    SetGameManagerAt(10, nullptr);
    // Both globals point at locals, so they are cleared before the file is read back by a new
    // store.
    SetPlayerPrefsStore(nullptr);

    UserDefaults saved{folder / "Defaults"};
    saved.Load();
    EXPECT_TRUE(saved.Lookup("pauses").has_value()) << "pausing saved the preferences";
}

TEST(EngineEntry, InputForwardersReachTheInputManager)
{
    EXPECT_EQ(AppShellKeyCodeForName("joystick 1 button 3"), KeyNameToCode("joystick 1 button 3"));
    EXPECT_NE(AppShellKeyCodeForName("space"), 0);
    // An empty, unknown or null name gives 0, so callers can treat 0 as "no key".
    for (const char* unknown : {"", "no such key"})
        EXPECT_EQ(AppShellKeyCodeForName(unknown), 0) << unknown;
    EXPECT_EQ(AppShellKeyCodeForName(nullptr), 0);

    // Without an input manager the forwarders do nothing.
    AppShellSetJoystickAxis(1, 2, 0.5f);
    AppShellSetJoystickKey(KeyNameToCode("joystick button 0"), true);

    InputManager input(0, kCreateObjectDefault);
    SetGameManagerAt(1, &input);
    AppShellSetJoystickAxis(1, 2, 0.5f);
    EXPECT_EQ(input.GetJoystickAxisValue(1, 2), 0.5f);
    // The code found by name is the one the press and release are sent with, so this also shows
    // that both sides agree on it.
    const int button = AppShellKeyCodeForName("joystick 2 button 4");
    AppShellSetJoystickKey(button, true);
    EXPECT_TRUE(input.GetKeyDown(button));
    AppShellSetJoystickKey(button, false);
    EXPECT_TRUE(input.GetKeyUp(button));
    SetGameManagerAt(1, nullptr);
}

TEST(EngineEntryDeathTest, QuitRequestedInAFrameStopsThePlayerAndExitsWithZero)
{
    // The threadsafe style starts the test program anew for the child process instead of
    // continuing from a fork, so threads of earlier tests cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern ends in $, so the stop message must be the last output; a step that returned
    // would print "still running" after it. The hooks are set only in the child, and the other
    // tests never see them.
    EXPECT_EXIT(
        {
            GetEngineServices().quitRequested = [] { return true; };
            EngineEventHooks::Instance().beforePlayerStop.Register([] { std::fputs("player stopping\n", stderr); });
            AppShellPlayerLoopStep();
            std::fputs("still running\n", stderr);
        },
        ::testing::ExitedWithCode(0), "player stopping\n$");
}
