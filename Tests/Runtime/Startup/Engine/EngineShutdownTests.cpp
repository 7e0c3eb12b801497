// The player's stop takes the whole engine down, so this test runs alone in its own process: it
// is disabled in the shared runs and started by a ctest entry of its own.

#include "Runtime/Startup/EngineStartup.h"

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Persistence/Caching/Cache.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Threads/JobScheduler.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Startup/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The callbacks registered below capture nothing, so what they record and the behaviour they read
// live at namespace scope.
std::vector<std::string> g_Order;
CountingBehaviour* g_Behaviour = nullptr;

// Makes a manager with default values and puts it straight into the slot. AwakeAfterLoad is not
// called here, so a test that depends on it calls it itself.
Object* NewManagerInSlot(int classID, int slot)
{
    Object* manager = CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault);
    manager->ResetToDefaults();
    SetGameManagerAt(slot, manager);
    return manager;
}

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

TEST(EngineShutdown, DISABLED_StopPlayerUndoesTheStartInReverse)
{
    PlayerSettings* player = static_cast<PlayerSettings*>(NewManagerInSlot(kClassID_PlayerSettings, 0));
    player->defaultCursor.SetInstanceID(4242);
    // Awakening as loaded settings applies the default cursor, which gives the stop a cursor
    // record to free.
    player->AwakeAfterLoad(1);
    ASSERT_NE(GetCursorRecord(), nullptr);
    NewManagerInSlot(kClassID_TimeManager, 7);
    NewManagerInSlot(kClassID_BuildSettings, 10);
    g_Behaviour = NewActiveCountingBehaviour("Quitter");
    // The IDs are taken now because the stop destroys both objects; afterwards they can be looked
    // up by ID but no longer reached through g_Behaviour.
    const InstanceID behaviourID = g_Behaviour->GetInstanceID();
    const InstanceID gameObjectID = g_Behaviour->GetGameObjectPtr()->GetInstanceID();
    // The behaviour is still alive in this hook, so its messages are copied here. "quit" therefore
    // follows "beforePlayerStop" in g_Order even though the behaviour received it before the hook
    // ran.
    EngineEventHooks::Instance().beforePlayerStop.Register([] {
        g_Order.push_back("beforePlayerStop");
        g_Order.insert(g_Order.end(), g_Behaviour->messages.begin(), g_Behaviour->messages.end());
    });
    EngineEventHooks::Instance().beforeCleanupEngine.Register([] { g_Order.push_back("beforeUnload"); });
    // Cleared so that the comparison below sees just the calls made by the stop.
    TestAudioModule().calls.clear();
    // Starts as false, so finding it true afterwards shows that the stop made the request.
    g_TestQuitRequested = false;
    // The cache has to exist beforehand, or its absence after the stop would prove nothing.
    ASSERT_NE(GetCachingManager(), nullptr);

    EXPECT_TRUE(StopPlayer(true));

    // The scripts heard "OnApplicationQuit" before the engine went down.
    EXPECT_EQ(g_Order, (std::vector<std::string>{"beforePlayerStop", "quit", "beforeUnload"}));
    EXPECT_TRUE(g_TestQuitRequested);
    EXPECT_EQ(TestAudioModule().calls, (std::vector<std::string>{"pause", "stopAll"}));
    EXPECT_EQ(AudioInterface(), nullptr) << "the audio module's destroy callback ran";
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);

    EXPECT_EQ(FindLoadedObject(behaviourID), nullptr);
    EXPECT_EQ(FindLoadedObject(gameObjectID), nullptr);
    // Goes through the whole table, not just slots 0, 7 and 10 filled above.
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
        EXPECT_EQ(GetGameManagerAt(slot), nullptr) << "slot " << slot;

    EXPECT_FALSE(IsEngineGraphicsInitialized());
    EXPECT_FALSE(HasJobScheduler());
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    EXPECT_EQ(GetAsyncReadManager(), nullptr);
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    EXPECT_FALSE(HasCachingManager()) << "the cache's index thread stopped with it";
    EXPECT_EQ(GetCursorRecord(), nullptr);
}

// After the player's stop the shell runs the shutdown hooks: the once-only set goes with them, and
// every report of a message is written again.
TEST(EngineShutdown, DISABLED_TheShutdownHooksEndTheOnceOnlySet)
{
    const char* text = "reported once while the set lives";
    LogCapture capture;
    ReportLogEntryOnce(text, kLogModeLog, 0);
    ReportLogEntryOnce(text, kLogModeLog, 0);
    EXPECT_EQ(CountOf(capture.All(), text), 1) << "the start-up hooks made the set";

    RunShutdownHooks();
    // Drops the line written while the set was alive, so the count below covers the last two
    // reports alone.
    capture.Clear();
    ReportLogEntryOnce(text, kLogModeLog, 0);
    ReportLogEntryOnce(text, kLogModeLog, 0);
    EXPECT_EQ(CountOf(capture.All(), text), 2);
}
