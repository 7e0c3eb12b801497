// The start-up component: what it sets up, the log echo, and the focus and pause notifications
// in the order the shell sends them on resigning (focus false, pause true) and re-activating
// (focus true, pause false), on the test's clock.
#include "Tests/Game/App/ServicesSupport.h"

#include "Classes/Olvex/System/ClientStores.h"
#include "Game/App/AppBootstrap.h"
#include "Platform/Kits/AnalyticsKit.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Calls/ScreenCalls.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Startup/PlayerLoop.h"

using namespace services_test;

namespace {

int32_t g_SleepTimeout = 0;
void RecordSleepTimeout(int32_t value) { g_SleepTimeout = value; }

class Bootstrap : public Services
{
protected:
    rt::Handle<AppBootstrap> boot;
    void SetUp() override
    {
        Services::SetUp();
        RegisterApplicationInternalCalls();
        RegisterClientStoreInternalCalls();
        // The screen's own native needs a display; this one records what the game asked for.
        RegisterInternalCall(screen_calls::SetSleepTimeout, &RecordSleepTimeout);
        g_SleepTimeout = 0;
        SetTargetFrameRate(-1);
        AnalyticsKit::Reset();
        CreateServices({AppBootstrap::StaticClass()});
        boot = Component<AppBootstrap>();
        ASSERT_TRUE(boot.get());
    }
    void TearDown() override
    {
        OlvexEngine::Application::RegisterLogCallback(nullptr);
        SetTargetFrameRate(-1);
        Services::TearDown();
    }
    void Leave() { boot->OnFocusChanged(false), boot->OnPauseChanged(true); }
    void Return() { boot->OnFocusChanged(true), boot->OnPauseChanged(false); }
    void Wait(double seconds) { bridges.engine.now += seconds; }
    size_t ListRequests()
    {
        size_t n = 0;
        for (const gs::ReceivedFrame& f : server.Frames())
            n += f.main == 102 && f.sub == 123;
        return n;
    }
};

TEST_F(Bootstrap, StartUpSetsTheProcessUp)
{
    ASSERT_EQ(AnalyticsKit::Calls().size(), 1u);
    EXPECT_EQ(AnalyticsKit::Calls()[0].name, "start");
    EXPECT_EQ(AnalyticsKit::Calls()[0].appKey, AppBootstrap::kAnalyticsKey);
    EXPECT_EQ(AnalyticsKit::Calls()[0].channel, AppBootstrap::kAnalyticsChannel);
    EXPECT_EQ(bridges.screens.deviceInfoCollected, 1);
    EXPECT_EQ(g_SleepTimeout, -1);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    boot->OnApplicationQuit();
    ASSERT_EQ(AnalyticsKit::Calls().size(), 2u);
    EXPECT_EQ(AnalyticsKit::Calls()[1].name, "end");
}

TEST_F(Bootstrap, ALogEntryEchoesOnceBetweenMarkers)
{
    bridges.engine.logs.clear();
    OlvexEngine::Application::CallLogCallback(S("boom"), S("at Table.Play"), OlvexEngine::kLogTypeWarning, true);
    const std::string marker = AppBootstrap::kLogMarker;
    const std::string sep = AppBootstrap::kLogSeparator;
    EXPECT_EQ(bridges.engine.logs, (std::vector<std::string>{marker, "Warning" + sep + "boom" + sep + "at Table.Play", marker}));
}

struct PauseCase
{
    const char* name;
    double seconds;
    bool loseConnection;
    bool toLobby;
};

TEST_F(Bootstrap, ALongPauseOrALostConnectionAtATableGoesToTheLobby)
{
    const PauseCase cases[] = {
        {"59 s", 59, false, false},
        {"61 s", 61, false, true},
        {"5 s, connection lost", 5, true, true},
    };
    boot->OnFocusChanged(true);  // the start-up's first focus event
    bridges.screens.controllers[int(SceneController::TableB)] = true;
    for (const PauseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        bridges.screens.boxes.clear();
        bridges.engine.levels.clear();
        GameGlobals::NextSceneName = nullptr;
        ConnectTo(server.PlazaPort());
        Leave();
        Wait(c.seconds);
        if (c.loseConnection)
        {
            ASSERT_TRUE(server.Close(id));
            ASSERT_TRUE(Frames([&] { return !manager->IsConnected(); }));
        }
        Return();
        if (c.toLobby)
        {
            EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{AppBootstrap::kReturnText});
            EXPECT_EQ(rt::StringToUtf8(GameGlobals::NextSceneName.get()), AppBootstrap::kLobbyScene);
            EXPECT_EQ(bridges.engine.levels, std::vector<std::string>{AppBootstrap::kLoadingScene});
        }
        else
        {
            EXPECT_TRUE(bridges.screens.boxes.empty());
            EXPECT_TRUE(bridges.engine.levels.empty());
        }
    }
}

TEST_F(Bootstrap, APauseAwayFromTheTablesChangesNothing)
{
    boot->OnFocusChanged(true);
    Leave();
    Wait(600);
    Return();
    EXPECT_TRUE(bridges.screens.boxes.empty());
    EXPECT_TRUE(bridges.engine.levels.empty());
}

TEST_F(Bootstrap, ALongAbsenceFromTheLobbyRefreshesIt)
{
    struct AbsenceCase
    {
        const char* name;
        double seconds;
        bool refresh;
    };
    const AbsenceCase cases[] = {
        {"1 h 59 min", (60 + 59) * 60, false},
        {"2 h 10 min", (120 + 10) * 60, true},
        {"25 h", 25 * 3600, true},
        {"26 h 10 min", (26 * 60 + 10) * 60, true},
    };
    bridges.screens.controllers[int(SceneController::Lobby)] = true;
    // The first focus event after start-up does nothing, however late it comes.
    Wait(3 * 3600);
    boot->OnFocusChanged(true);
    EXPECT_EQ(bridges.screens.lobbyRefreshes, 0);
    EXPECT_FALSE(manager->IsConnected());

    int refreshes = 0;
    for (const AbsenceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t requests = ListRequests();
        Leave();
        Wait(c.seconds);
        Return();
        refreshes += c.refresh;
        EXPECT_EQ(bridges.screens.lobbyRefreshes, refreshes);
        if (c.refresh)
        {
            EXPECT_TRUE(manager->IsConnected());
            EXPECT_TRUE(Frames([&] { return ListRequests() == requests + 1; }));
        }
        else
        {
            for (int i = 0; i < 10; ++i)
                engine.Frame();
            EXPECT_EQ(ListRequests(), requests);
        }
    }
}

}  // namespace
