/*
 * Drives the engine object that the shell talks to and checks its effects on the player state, the
 * stored preferences, the queued pause messages and the keyboard. The fixture installs build
 * settings in manager slot 10 and a preferences store in a temporary folder, both of which are
 * global state that TearDown must detach. Pausing and resuming go through the engine, and a second
 * store object then reads the file to see what was written. Script messages are collected in a
 * journal, which is cleared around each test.
 */
#include "Classes/Keyboard/KeyboardDelegate.h"
#include "Classes/Olvex/EngineEntryShellEngine.h"
#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Classes/Olvex/ScriptMessageQueue.h"
#include "Classes/Olvex/ShellEvents.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Tests/Classes/ShellTestSupport.h"
#include "Tests/Services/Files/FileTestFolder.h"

#include <gtest/gtest.h>

namespace
{
// The engine's entry points with the shell's services installed, a player whose pause state
// can change (build settings present), and preferences in a fresh folder.
class EngineEntryShellEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearScriptJournal();
        SetGameManagerAt(10, &buildSettings);
        SetPlayerPrefsStore(&store);
    }
    void TearDown() override
    {
        // Resuming comes first, while the build settings and the store are still installed:
        // without build settings the pause state does not change, and resuming writes the
        // preferences.
        engine.SetPaused(false);
        SetPlayerPrefsStore(nullptr);
        SetGameManagerAt(10, nullptr);
        ResetPlayerLoopState();
        ClearScriptJournal();
    }

    // Members are destroyed in reverse order, so the store goes before the folder that holds its
    // file.
    FileTestFolder folder;
    UserDefaults store{folder / "Defaults"};
    GlobalGameManager buildSettings{0, kCreateObjectDefault};
    EngineEntryShellEngine engine;
    RecordingReceivers receivers;
};
} // namespace

TEST_F(EngineEntryShellEngineTest, PausingAndResumingWriteThePreferences)
{
    PlayerPrefsSetInt("level", 4);
    engine.SetPaused(true);
    EXPECT_TRUE(engine.IsPaused());
    {
        // A separate object loads the file, so the value must have reached the disk and not just
        // the memory of the first store.
        UserDefaults onDisk(folder / "Defaults");
        ASSERT_TRUE(onDisk.Load());
        ASSERT_TRUE(onDisk.Lookup("level").has_value());
        EXPECT_EQ(4, onDisk.Lookup("level")->integer);
    }
    // This is set after the pause has already saved, so only the save on resuming can put it in
    // the file.
    PlayerPrefsSetString("name", "x");
    engine.SetPaused(false);
    EXPECT_FALSE(engine.IsPaused());
    UserDefaults onDisk(folder / "Defaults");
    ASSERT_TRUE(onDisk.Load());
    EXPECT_TRUE(onDisk.Lookup("name").has_value());
}

TEST_F(EngineEntryShellEngineTest, PauseMessagesWaitForTheNextFrame)
{
    // No receivers are installed yet, so both messages stay pending; they are then delivered
    // together, the pause before the resume.
    engine.NotePausing();
    engine.NoteResumed();
    EXPECT_TRUE(IsShellEventPending(PendingShellEvent::Pausing));
    EXPECT_TRUE(IsShellEventPending(PendingShellEvent::Resuming));
    SetScriptReceivers(&receivers);
    DeliverDeferredShellEvents();
    SetScriptReceivers(nullptr);
    EXPECT_EQ((std::vector<std::string>{"*.OnApplicationPause(true)", "*.OnApplicationPause(false)"}), ScriptJournal());
}

TEST_F(EngineEntryShellEngineTest, BackgroundBehaviourAndFrameRateComeFromTheEngine)
{
    EXPECT_EQ(0, engine.BackgroundBehavior()) << "without player settings the default pauses";
    PlayerSettings settings(0, kCreateObjectDefault);
    settings.iosAppInBackgroundBehavior = 2;
    SetGameManagerAt(0, &settings);
    EXPECT_EQ(2, engine.BackgroundBehavior());
    // The settings object is local to the test and must leave its slot before it is destroyed.
    SetGameManagerAt(0, nullptr);

    EXPECT_EQ(-1, engine.TargetFrameRate());
    SetTargetFrameRate(45);
    EXPECT_EQ(45, engine.TargetFrameRate());
}

TEST_F(EngineEntryShellEngineTest, ASceneLoadHidesTheKeyboard)
{
    KeyboardDelegate::DestroyForTesting();
    // The test calls the scene activation's hook directly, so no scene has to be loaded.
    void (*hide)() = GetSceneActivationHooks().hideOnScreenKeyboard;
    ASSERT_NE(hide, nullptr);
    hide(); // no keyboard yet: none is made
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);
    ShellKeyboardOpen(0, 1, 0, 0, 0, "text", "");
    ShellKeyboardShow();
    hide();
    // Hiding ends the input as well as the focus: the keyboard reports done and its text field is
    // no longer first responder.
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_FALSE(KeyboardDelegate::Existing()->TextField().firstResponder);
    KeyboardDelegate::DestroyForTesting();
}
