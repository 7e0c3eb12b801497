#include "Runtime/Startup/EngineStartup.h"

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Persistence/DataFileManifest.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Services/Files/FileSystem.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Services/Utility/VersionUtility.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Startup/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace
{
// Stand-ins for the player settings (slot 0) and build settings (slot 10) in the manager table.
class SettingsSlots
{
public:
    SettingsSlots()
    {
        SetGameManagerAt(0, &m_PlayerSettings);
        SetGameManagerAt(10, &m_BuildSettings);
    }
    ~SettingsSlots()
    {
        SetGameManagerAt(0, nullptr);
        SetGameManagerAt(10, nullptr);
    }

private:
    PlayerSettings m_PlayerSettings{0, kCreateObjectDefault};
    BuildSettings m_BuildSettings{0, kCreateObjectDefault};
};

// The focus decision is taken once per process; a test that needs a fresh one restarts the
// player state and puts back what start-up installed.
void ForgetFocusDecision()
{
    const PlayerLoopServices services = GetPlayerLoopServices();
    const PlayerLoopHookTable hooks = GetPlayerLoopHookTable();
    ResetPlayerLoopState();
    GetPlayerLoopServices() = services;
    GetPlayerLoopHookTable() = hooks;
}

int s_Finalized = 0;

class FinalizedInAFrame : public rt::Object
{
    OLX_CLASS(FinalizedInAFrame, rt::Object)

    void Finalize() override { ++s_Finalized; }
};
OLX_DEFINE_CLASS(FinalizedInAFrame, "Tests", "Tests.dll");

// Garbage made in a frame of its own, so no stale copy stays in the test's frame.
__attribute__((noinline)) void DropFinalizable(int count)
{
    for (int i = 0; i < count; ++i)
        rt::New<FinalizedInAFrame>();
}
} // namespace

TEST(EngineStartup, InitializeRegistersClassesModulesAndManagerSlots)
{
    const ModuleCallbacks& modules = GetGlobalCallbacks();
    EXPECT_TRUE(modules.registered);
    EXPECT_EQ(modules.create.Count(), 6u);
    EXPECT_EQ(modules.unused.Count(), 6u);
    EXPECT_EQ(modules.destroy.Count(), 6u);
    EXPECT_EQ(AudioInterface(), &TestAudioModule()) << "the audio module's create callback ran";

    const ClassRegistration* time = FindClassRegistration(kClassID_TimeManager);
    ASSERT_NE(time, nullptr);
    EXPECT_NE(time->factory, nullptr) << "the settings classes were published before the class list";
    EXPECT_NE(FindClassRegistration(CountingBehaviour::kClassID)->factory, nullptr);
    EXPECT_TRUE(IsDerivedFromClassID(kClassID_TimeManager, kClassID_GlobalGameManager));
    EXPECT_EQ(GetGameManagerTable().classIDs[7], kClassID_TimeManager);
    EXPECT_EQ(GetGameManagerTable().classIDs[1], kClassID_InputManager);
    EXPECT_NE(GetPlayerLoopServices().updateTime, nullptr);
    EXPECT_NE(GetPlayerLoopServices().runDelayedCalls, nullptr);
    EXPECT_TRUE(IsEngineGraphicsInitialized());
}

// The classes' post-initialize work belongs to the graphics stage: it runs once the version line
// is out and before that stage builds the message-handler table.
TEST(EngineStartup, ClassPostInitializeRunsInTheGraphicsStageAfterTheVersionLine)
{
    const PostInitializeSeen& seen = CountingBehaviourPostInitialize();
    EXPECT_TRUE(seen.ran);
    EXPECT_TRUE(seen.afterInitializeEngine);
    EXPECT_TRUE(seen.afterVersionLine);
    // A handler registered then is in the table.
    CountingBehaviour* behaviour = NewActiveCountingBehaviour("paused");
    MessageData data;
    data.type = kMessageDataBool;
    data.boolValue = true;
    DispatchMessageToComponent(behaviour, kOnApplicationPause, data);
    EXPECT_EQ(behaviour->messages, std::vector<std::string>{"pause:1"});
    DestroyWithComponents(behaviour);
}

TEST(EngineStartup, SecondGraphicsInitializationDoesNothing)
{
    LogCapture capture;
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_EQ(capture.All(), "");
}

TEST(EngineStartup, DataFolderWithoutMainDataFileStopsAtOnce)
{
    struct Case
    {
        const char* what;
        bool mainDataFolder;
    };
    for (const Case& c : {Case{"no mainData", false}, Case{"mainData is a folder", true}})
    {
        FileTestFolder folder;
        if (c.mainDataFolder)
        {
            ASSERT_EQ(mkdir((folder / "mainData").c_str(), 0755), 0);
        }
        LogCapture capture;
        EXPECT_FALSE(PlayerInitEngineNoGraphics(folder.Path(), folder.Path())) << c.what;
        EXPECT_EQ(capture.All(), "No mainData file was found, quitting player!\n") << c.what;
    }
}

// The first scene from an empty "mainData": synchronously it is integrated before the call returns;
// asynchronously the call hands back the queued operation, done once the preload manager integrated it.
TEST(EngineStartup, TheFirstSceneLoadsSynchronouslyOrHandsBackItsOperation)
{
    FileTestFolder folder;
    SerializedFileLayout layout;
    layout.engineVersion = kEngineVersionString;
    const std::vector<uint8_t> image = WriteSerializedFile(layout);
    FILE* file = std::fopen((folder / "mainData").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
    std::string error;
    ASSERT_TRUE(UpdateDataFileManifest(folder.Path(), {"mainData"}, &error)) << error;

    const bool madeManager = GetPersistentManagerPtr() == nullptr;
    if (madeManager)
        CreatePersistentManager();
    const std::string before = FileSystemRegistry::GetCurrentDirectory();
    FileSystemRegistry::SetCurrentDirectory(folder.Path());

    GameManagerTable saved = GetGameManagerTable();
    LogCapture capture;
    EXPECT_EQ(LoadFirstScene(false), nullptr) << "a synchronous load returns when it is done";
    LoadSceneOperation* operation = LoadFirstScene(true);
    ASSERT_NE(operation, nullptr);
    EXPECT_FALSE(operation->IsDone()) << "queued, not yet integrated on the main thread";
    GetPreloadManager()->WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(operation->HasFailed()) << capture.All();
    operation->Release();
    // The first scene's activation made the managers the empty data lacks: the other tests start
    // without them.
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
        if (Object* made = GetGameManagerAt(slot); made != saved.managers[slot])
        {
            SetGameManagerAt(slot, saved.managers[slot]);
            DestroyObjectNow(made);
        }

    FileSystemRegistry::SetCurrentDirectory(before);
    if (madeManager)
        DestroyPersistentManager();
}

TEST(EngineStartup, QuitCancelledByAScriptKeepsThePlayerRunning)
{
    SettingsSlots settings;
    CountingBehaviour* behaviour = NewActiveCountingBehaviour("Quitter");
    behaviour->cancelQuit = true;
    g_TestQuitRequested = false;
    TestAudioModule().calls.clear();

    EXPECT_FALSE(StopPlayer(false));
    EXPECT_EQ(behaviour->messages, (std::vector<std::string>{"quit"}));
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_FALSE(g_TestQuitRequested);
    // Paused for the quit, resumed when it was cancelled; nothing was stopped.
    EXPECT_EQ(TestAudioModule().calls, (std::vector<std::string>{"pause", "resume"}));
    EXPECT_TRUE(IsEngineGraphicsInitialized());

    DestroyWithComponents(behaviour);
}

TEST(EngineStartup, FocusMessagesReachActiveGameObjectsOfNewContent)
{
    SettingsSlots settings;
    struct Case
    {
        const char* contentVersion;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"1.6.0f1", {"focus:0", "focus:1"}},
        {"0.9.0f1", {}},
    };
    for (const Case& c : cases)
    {
        ForgetFocusDecision();
        static const char* s_Version = nullptr;
        s_Version = c.contentVersion;
        SetContentVersionSource([] { return static_cast<int>(ParseVersionString(s_Version)); });
        CountingBehaviour* behaviour = NewActiveCountingBehaviour("Focused");
        SetPlayerFocus(false);
        SetPlayerFocus(true);
        EXPECT_EQ(behaviour->messages, c.expected) << c.contentVersion;
        DestroyWithComponents(behaviour);
    }
    SetContentVersionSource(nullptr);
}

TEST(EngineStartup, FramesRunTheBehavioursAndAdvanceTime)
{
    static double s_Now = 0.0;
    TimeManager::SetClock([] { return s_Now; });
    Object* time = CreateObjectOfClass(kClassID_TimeManager, 0, kMemBaseObject, kCreateObjectDefault);
    time->ResetToDefaults();
    SetGameManagerAt(7, time);
    CountingBehaviour* behaviour = NewActiveCountingBehaviour("Counter");

    for (int frame = 0; frame < 3; ++frame)
    {
        s_Now += 0.05;
        PlayerLoop();
    }
    EXPECT_EQ(behaviour->updates, 3);
    EXPECT_EQ(static_cast<TimeManager*>(time)->GetFrameCount(), 3);

    DestroyWithComponents(behaviour);
    SetGameManagerAt(7, nullptr);
    DestroyObjectNow(time);
    TimeManager::SetClock(nullptr);
}

TEST(EngineStartup, FramesRunTheFinalizersACollectionQueued)
{
    DropFinalizable(500);
    // Away from the main thread a collection only queues finalizers (a socket's, a text
    // generator's): without a frame to run them their native resources would stay held.
    std::thread([] {
        rt::ScopedThreadAttach attach;
        rt::CollectGarbage();
    }).join();
    ASSERT_EQ(s_Finalized, 0);
    PlayerLoop();
    EXPECT_GT(s_Finalized, 250);
}

TEST(EngineStartup, FirstSceneRebuildsTheManagerTableFromLoadedManagers)
{
    Object* times[2];
    for (Object*& time : times)
        time = CreateObjectOfClass(kClassID_TimeManager, 0, kMemBaseObject, kCreateObjectDefault);
    Object* build = CreateObjectOfClass(kClassID_BuildSettings, 0, kMemBaseObject, kCreateObjectDefault);

    LogCapture capture;
    PlayerStartFirstScene();
    EXPECT_NE(capture.All().find("Multiple managers are loaded of type: TimeManager"), std::string::npos)
        << capture.All();
    EXPECT_EQ(GetGameManagerAt(7), nullptr) << "two time managers: the slot keeps none";
    EXPECT_EQ(GetGameManagerAt(10), build) << "the one loaded build settings take their slot";
    ASSERT_NE(GetGameManagerAt(1), nullptr) << "a manager nobody loaded is made from code";
    EXPECT_EQ(GetGameManagerAt(1)->GetClassID(), kClassID_InputManager);
    EXPECT_EQ(GetGameManagerAt(2)->GetClassID(), kClassID_TagManager);

    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
        if (Object* manager = GetGameManagerAt(slot))
        {
            SetGameManagerAt(slot, nullptr);
            DestroyObjectNow(manager);
        }
    for (Object* time : times)
        DestroyObjectNow(time);
}

// The player settings' default cursor becomes the player's cursor when the engine's graphics start
// with the settings in their slot, and when settings are loaded (awake modes 1 and 2) once the
// graphics run; settings made from code, or without a texture, change nothing.
TEST(EngineStartup, TheDefaultCursorComesFromThePlayerSettings)
{
    ASSERT_TRUE(IsEngineGraphicsInitialized());
    PlayerSettings player(0, kCreateObjectDefault);
    SetGameManagerAt(0, &player);
    struct Case
    {
        InstanceID texture;
        float x, y;
        int awakeMode; // -1: the graphics start's own step
        InstanceID expected;
    };
    const Case cases[] = {
        {0, 1, 1, 1, 0},            // no texture: nothing yet
        {4242, 3, 4, 0, 0},         // made from code: not applied
        {4242, 3, 4, 1, 4242},      // loaded
        {4244, 5, 6, 2, 4244},      // loaded, the other mode
        {0, 7, 8, 2, 4244},         // loaded without a texture: the cursor stays
        {4246, 9, 10, -1, 4246},    // the graphics start
    };
    FreeCursorRecord();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.texture);
        player.defaultCursor.SetInstanceID(c.texture);
        player.cursorHotspot = Vector2f(c.x, c.y);
        if (c.awakeMode < 0)
            EngineEventHooks::Instance().didInitializeEngineGraphics.Invoke();
        else
            player.AwakeAfterLoad(c.awakeMode);
        const CursorRecord* cursor = GetCursorRecord();
        if (c.expected == 0)
        {
            EXPECT_EQ(cursor, nullptr);
            continue;
        }
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->defaultTexture, c.expected);
        EXPECT_EQ(cursor->currentTexture, c.expected);
        EXPECT_TRUE(cursor->changed);
        if (c.texture != 0)
        {
            EXPECT_EQ(cursor->currentHotspot.x, c.x);
            EXPECT_EQ(cursor->defaultHotspot.y, c.y);
        }
    }
    FreeCursorRecord();
    SetGameManagerAt(0, nullptr);
}
