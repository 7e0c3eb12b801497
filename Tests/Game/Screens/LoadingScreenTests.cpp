// The loading scene's screen on the test's clock: the bar follows the load's progress, a load that
// outlasts 10 s disconnects with a box and falls back 3 s later, a quick one does neither, a scene
// the engine refuses says so at once and falls back 3 s later; and the
// growing bar that closes the panel container.
#include "Game/App/GameFlowController.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/LoadingScreen.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Persistence/AsyncOperation.h"
#include "Tests/Game/Screens/ScreensTestSupport.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"

namespace screens_test
{
namespace
{
// A background load whose progress and end the test sets.
class LoadingFakeOperation : public ::AsyncOperation
{
public:
    bool IsDone() const override { return done; }
    float GetProgress() const override { return progress; }
    void Finish()
    {
        progress = 1.0f;
        done = true;
        InvokeCompletion();
    }
    float progress = 0.0f;
    bool done = false;
};

struct LoadingRequest
{
    std::string scene;
    bool async;
};
std::vector<LoadingRequest> s_LoadingRequests;
LoadingFakeOperation* s_LoadingOperation = nullptr;

OlvexEngine::AsyncOperation* LoadingRecordLoad(rt::String* name, int32_t, int32_t, int32_t mustCompleteNextFrame)
{
    s_LoadingRequests.push_back({name ? rt::StringToUtf8(name) : "(null)", mustCompleteNextFrame == 0});
    if (mustCompleteNextFrame != 0 || s_LoadingOperation == nullptr)
        return nullptr;
    // The managed handle owns one reference, as the engine's own does.
    rt::Ref<OlvexEngine::AsyncOperation> handle = rt::New<OlvexEngine::AsyncOperation>();
    s_LoadingOperation->Retain();
    handle->nativePtr = s_LoadingOperation;
    return handle.get();
}

class LoadingScreen : public ScreensWorld
{
protected:
    GO bar, net;
    rt::Ref<SceneLoadingScreen> screen;

    void SetUp() override
    {
        ScreensWorld::SetUp();
        RegisterInternalCall(application_calls::LoadLevelAsync, &LoadingRecordLoad);
        s_LoadingRequests.clear();
        s_LoadingOperation = new LoadingFakeOperation();
        AddManager();
        net = MakeObject("Net");
        AddScript<NetManager>(net);
        GameGlobals::NextSceneName = S(ContentNames::kLobbyScene);
        GameGlobals::FallbackSceneName = S(ContentNames::kFallbackScene);
        GameGlobals::DisconnectedOnPurpose = 0;
    }
    void TearDown() override
    {
        GameGlobals::NextSceneName = GameGlobals::FallbackSceneName = nullptr;
        GameGlobals::DisconnectedOnPurpose = 0;
        NetManager::Instance = nullptr;
        ScreensWorld::TearDown();
        if (s_LoadingOperation != nullptr)
            s_LoadingOperation->Release();
        s_LoadingOperation = nullptr;
    }
    // The screen with its bar, started.
    void StartScreen()
    {
        GO owner = MakeChild("LoadingScreen", m_Root);
        bar = MakeChild("Bar", owner);
        AddScript<UIAtlasSprite>(bar)->SetWidth(10);
        screen = AddScript<SceneLoadingScreen>(owner);
        screen->progressBar = bar;
        Frame();
    }
    int32_t BarWidth() { return bar->GetComponent<UIWidgetBase>()->GetWidth(); }
    // The text of the box up, empty without one.
    std::string BoxText()
    {
        GO box = Find(ContentNames::InstanceName(ContentNames::kMessageBoxName));
        GO text = box ? Child(box, ContentNames::kBoxText) : nullptr;
        return text ? U(text->GetComponent<UILabel>()->GetText()) : std::string();
    }
    // The timeout's box (the network manager has boxes of its own).
    bool BoxShown() { return BoxText() == SceneLoadingScreen::kTimeoutText; }
    std::vector<std::string> SyncLoads()
    {
        std::vector<std::string> scenes;
        for (const LoadingRequest& r : s_LoadingRequests)
            if (!r.async)
                scenes.push_back(r.scene);
        return scenes;
    }
};

TEST_F(LoadingScreen, TheBarIsTheProgressOfThreeHundredUnitsCutDown)
{
    StartScreen();
    ASSERT_EQ(s_LoadingRequests.size(), 1u);
    EXPECT_EQ(s_LoadingRequests[0].scene, ContentNames::kLobbyScene);
    EXPECT_TRUE(s_LoadingRequests[0].async);
    const struct
    {
        float progress;
        int32_t width;
    } cases[] = {{0.5f, 150}, {0.999f, 299}, {0.9f, 270}, {1.0f, 300}};
    for (const auto& c : cases)
    {
        s_LoadingOperation->progress = c.progress;
        Frame();
        EXPECT_EQ(BarWidth(), c.width) << c.progress;
    }
}

TEST_F(LoadingScreen, ALoadOutlastingTenSecondsDisconnectsAndFallsBackThreeSecondsLater)
{
    const struct
    {
        const char* name;
        double loadSeconds;
        bool timesOut;
    } cases[] = {{"a 15-s load", 15.0, true}, {"a 2-s load", 2.0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_LoadingRequests.clear();
        GameGlobals::DisconnectedOnPurpose = 0;
        StartScreen();
        double boxAt = -1, disconnectedAt = -1, fallbackAt = -1;
        const double start = s_Now;
        while (s_Now - start < 16.0)
        {
            Frame();
            const double t = s_Now - start;
            if (!s_LoadingOperation->done && t >= c.loadSeconds)
            {
                // The loaded scene replaces the loading scene, and the screen goes with it.
                s_LoadingOperation->Finish();
                OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(screen->get_gameObject().get()));
                // Once destroyed, nothing the collector sees holds the screen's managed object.
                screen = nullptr;
            }
            if (boxAt < 0 && BoxShown())
                boxAt = t;
            // The network manager's box of this world (its connection lost at 5 s) is put aside: boxes
            // come one at a time, and the timeout's would wait behind it.
            if (GO other = Find(ContentNames::InstanceName(ContentNames::kMessageBoxName)); other && !BoxShown())
                OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(other.get()));
            if (disconnectedAt < 0 && GameGlobals::DisconnectedOnPurpose == 1)
                disconnectedAt = t;
            if (fallbackAt < 0 && !SyncLoads().empty())
                fallbackAt = t;
        }
        if (c.timesOut)
        {
            EXPECT_NEAR(boxAt, 10.0, 0.07);
            EXPECT_NEAR(disconnectedAt, 10.0, 0.07);
            EXPECT_NEAR(fallbackAt, 13.0, 0.1);
            EXPECT_EQ(SyncLoads(), std::vector<std::string>{ContentNames::kFallbackScene});
        }
        else
        {
            EXPECT_LT(boxAt, 0);
            EXPECT_LT(disconnectedAt, 0);
            EXPECT_TRUE(SyncLoads().empty());
        }
        // The next case starts afresh.
        while (GO box = Find(ContentNames::InstanceName(ContentNames::kMessageBoxName)))
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(box.get()));
        s_LoadingOperation->Release();
        s_LoadingOperation = new LoadingFakeOperation();
    }
}

// A scene the engine refuses (its data file missing or damaged) is said at once to have failed to
// load, not ten seconds later to take too long: disconnected at once, the fallback 3 s later.
TEST_F(LoadingScreen, ASceneTheEngineRefusesSaysLoadingFailedAtOnceAndFallsBackThreeSecondsLater)
{
    s_LoadingOperation->Release();
    s_LoadingOperation = nullptr; // the engine answers no load
    StartScreen();
    double failedAt = -1, disconnectedAt = -1, fallbackAt = -1;
    bool timeoutBox = false;
    const double start = s_Now;
    for (double t = 0; t < 14.0; t = s_Now - start)
    {
        if (failedAt < 0 && BoxText() == GameFlowController::kLoadFailedText)
            failedAt = t;
        if (disconnectedAt < 0 && GameGlobals::DisconnectedOnPurpose == 1)
            disconnectedAt = t;
        if (fallbackAt < 0 && !SyncLoads().empty())
            fallbackAt = t;
        timeoutBox = timeoutBox || BoxShown();
        Frame();
    }
    EXPECT_NEAR(failedAt, 0.0, 0.07);
    EXPECT_NEAR(disconnectedAt, 0.0, 0.07);
    EXPECT_NEAR(fallbackAt, 3.0, 0.1);
    EXPECT_EQ(SyncLoads(), std::vector<std::string>{ContentNames::kFallbackScene});
    EXPECT_FALSE(timeoutBox);
}

TEST_F(LoadingScreen, OnlyTheWayBackToTheLoginKeepsTheAutoLogonMarker)
{
    const struct
    {
        const char* next;
        bool kept;
    } cases[] = {{ContentNames::kLobbyScene, false}, {ContentNames::kFallbackScene, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.next);
        GO marker = MakeObject(ContentNames::kAutoLogonMarker);
        GameGlobals::NextSceneName = S(c.next);
        StartScreen();
        Frame();
        EXPECT_EQ(Alive(marker), c.kept);
        if (Alive(marker))
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(marker.get()));
    }
}

TEST_F(LoadingScreen, WithoutASceneToLoadTheFallbackLoadsAtOnce)
{
    GameGlobals::NextSceneName = nullptr;
    StartScreen();
    EXPECT_EQ(SyncLoads(), std::vector<std::string>{ContentNames::kFallbackScene});
    EXPECT_EQ(s_LoadingRequests.size(), 1u) << "no background load";
}

TEST_F(LoadingScreen, TheGrowingBarStopsPastThreeHundredAndClosesTheContainerAfterTenSeconds)
{
    GO container = MakeChild(ContentNames::kPanelContainerName, m_Root);
    GO target = MakeChild("Bar", container);
    AddScript<UIAtlasSprite>(target)->SetWidth(299);
    AddScript<GrowingBarPanel>(container)->target = target;
    Frame();
    EXPECT_EQ(target->GetComponent<UIWidgetBase>()->GetWidth(), 301) << "299 grows once, then stops";
    Frames(5);
    EXPECT_EQ(target->GetComponent<UIWidgetBase>()->GetWidth(), 301);
    Frames(int(9.8 * 32));
    EXPECT_TRUE(Alive(container));
    Frames(8);
    EXPECT_FALSE(Alive(container));
}
} // namespace
} // namespace screens_test
