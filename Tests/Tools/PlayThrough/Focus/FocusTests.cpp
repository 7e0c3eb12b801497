// A play-through of the real client in which the player leaves and comes back: the events go to the
// shell's application object as the system sends them, and the start-up component on the services
// object hears them through the shell and the engine (focus at once, the pause on the frame the
// shell renders while resigning, the resume on the next frame). The game's clock is the test's, and
// the screens' scene controllers are a stand-in that says which screen is open (the lobby and the
// tables are not scenes of this data yet).
// In the lobby, 1 h 59 min away changes nothing and 2 h 10 min reconnects, reloads the lobby's web
// data and asks the loopback server for the game-server list; at a table a 59-s pause stays and a
// 61-s pause shows the box and goes to the lobby through the loading scene.
#include "Game/App/AppBootstrap.h"
#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/WebSide.h"

#include <gtest/gtest.h>

#include <memory>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

int64_t s_Millis = int64_t(1) << 40;
int64_t FocusTestClock() { return s_Millis; }

// A table as its controller would say it is there (the lobby is the real one).
struct OpenScreen : NullScreens
{
    bool table = false;
    bool ControllerExists(SceneController which) override { return which == SceneController::TableB && table; }
};
OpenScreen s_Screen;

// What the start-up component held right after each event.
struct Heard
{
    bool focusDone = false;
    bool paused = false;
    int64_t focusLostAt = -1;
    int64_t pausedAt = -1;
};

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    int components = 0;
    bool startFocusHeard = false;
    Heard leftLobby, pauseHeard, backSoon;
    int refreshesAfterShortAbsence = -1;
    size_t listRequestsAfterShortAbsence = 0;
    int refreshesAfterLongAbsence = -1;
    size_t listRequestsBefore = 0;
    size_t versionChecksBefore = 0;
    bool listRequested = false;
    bool connected = false;
    bool connectedAfterShortAbsence = true;
    bool boxAfterShortPause = true;
    std::string levelAfterShortPause = "(not read)";
    bool markerAfterShortPause = false;
    bool markerAfterLongPause = true;
    std::string boxText = "(not read)";
    std::string nextScene = "(not read)";
    std::string levelAfterLongPause = "(not read)";
    bool loadingSeen = false;
};
Observed s_Seen;

rt::Ref<AppBootstrap> Boot()
{
    return OlvexEngine::Object::FindObjectOfType<AppBootstrap>();
}

Heard Now()
{
    Heard heard;
    if (rt::Ref<AppBootstrap> boot = Boot())
        heard = Heard{!boot->FirstFocusEvent, boot->Paused, boot->FocusLostAtMillis, boot->PausedAtMillis};
    return heard;
}

// The lobby's web reloads: its version checks.
size_t VersionChecks(ClientRun& run)
{
    size_t n = 0;
    if (run.WebSide() != nullptr)
        for (const std::string& target : run.WebSide()->Targets())
            n += target.rfind(LoginPanel::kVersionPath, 0) == 0;
    return n;
}

size_t ListRequests(ClientRun& run)
{
    size_t n = 0;
    if (run.Server() != nullptr)
        for (const olvex::gameserver::ReceivedFrame& f : run.Server()->Frames())
            n += f.main == 102 && f.sub == 123;
    return n;
}

rt::Ref<OlvexEngine::GameObject> Box()
{
    return OlvexEngine::GameObject::Find(rt::NewStringUtf8(C::InstanceName(C::kMessageBoxName)));
}

bool BoxShown()
{
    return OlvexEngine::Object::op_Implicit(Box().get());
}

std::string BoxText()
{
    rt::Ref<OlvexEngine::GameObject> box = Box();
    if (!OlvexEngine::Object::op_Implicit(box.get()))
        return "(no box)";
    rt::Ref<OlvexEngine::Transform> child = box->get_transform()->Find(rt::NewStringUtf8(C::kBoxText));
    rt::Ref<UILabel> label = child ? child->get_gameObject()->GetComponent<UILabel>() : nullptr;
    rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "(none)";
}

// Leaves, lets `millis` pass on the game's clock, and comes back, each through the shell.
// `box` takes the box's text right after the return (a scene load takes the box away later).
void AwayAndBack(ClientRun& run, const std::string& what, int64_t millis, Heard* left = nullptr,
                 Heard* pause = nullptr, std::string* box = nullptr)
{
    run.Then("leave " + what, [left](ClientRun& r) {
        if (!ClientRun::ResignActive())
        {
            r.note = "the application was not active";
            return false;
        }
        if (left != nullptr)
            *left = Now();
        return true;
    });
    run.Then("the pause is heard " + what, [pause](ClientRun&) {
        if (!Boot() || !Boot()->Paused)
            return false;
        if (pause != nullptr)
            *pause = Now();
        return true;
    });
    run.Then("come back " + what, [millis, box](ClientRun& r) {
        s_Millis += millis;
        if (!ClientRun::BecomeActive())
        {
            r.note = "the application was not inactive";
            return false;
        }
        if (box != nullptr)
        {
            *box = BoxText();
            s_Seen.nextScene = GameGlobals::NextSceneName ? rt::StringToUtf8(GameGlobals::NextSceneName.get()) : "";
        }
        return true;
    });
    run.Then("the resume is heard " + what, [](ClientRun&) { return Boot() && !Boot()->Paused; });
}

constexpr const char* kSceneMarker = "focus-scene-marker";

bool MarkerAlive()
{
    return OlvexEngine::Object::op_Implicit(OlvexEngine::GameObject::Find(rt::NewStringUtf8(kSceneMarker)).get());
}

// Reads what half a second of frames left (time for anything the return started to show).
void HalfASecondOn(ClientRun& run, const std::string& what, void (*read)(ClientRun&))
{
    auto from = std::make_shared<double>(-1.0);
    run.Then(what, [from, read](ClientRun& r) {
        if (*from < 0)
            *from = r.Now();
        if (r.Now() - *from < 0.5)
            return false;
        read(r);
        return true;
    }, 2.0);
}

class Focus : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreenAtOnePixel;
            run.ThenWaitForObject(C::kLoginButton, 10.0);
            run.Then("the start-up component on the services object", [](ClientRun&) {
                rt::Ref<rt::ArrayBase> all =
                    OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<AppBootstrap>());
                s_Seen.components = all ? all->Length() : 0;
                s_Seen.startFocusHeard = Now().focusDone;
                GameUtil::Clock = &FocusTestClock;
                PanelScreenBridge::Installed().SetRest(&s_Screen);
                return s_Seen.components == 1;
            });
            // In the lobby the player is logged on; the connection is then lost while away.
            run.Then("log on", [](ClientRun&) {
                // The game data joins the services object, as the start-up checks add it.
                if (!GameData::get_Instance())
                    Boot()->get_gameObject()->AddComponent<GameData>();
                NetManager::get_Instance()->ConnectDefault();
                NetProtocol::SendAccountLogon(rt::NewStringUtf8("player"), GameUtil::Md5Hex(rt::NewStringUtf8("any")));
                return true;
            });
            run.Then("logged on", [](ClientRun&) {
                rt::Ref<GameData> data = GameData::get_Instance();
                return data && data->get_SelfUser() && data->get_SelfUser()->UserId != 0;
            }, 5.0);
            // The login panel's loading scene carries the player on to the lobby, whose first entry
            // asks for the game-server list; what comes later is the return's.
            run.Then("the lobby's first entry", [](ClientRun& r) {
                return Engine().LoadedLevelName() == C::kLobbyScene && ListRequests(r) > 0;
            }, 15.0);
            HalfASecondOn(run, "the lobby settles", [](ClientRun& r) {
                s_Seen.listRequestsBefore = ListRequests(r);
                s_Seen.versionChecksBefore = VersionChecks(r);
                NetManager::get_Instance()->Disconnect();
            });
            run.Then("disconnected", [](ClientRun&) { return !NetManager::get_Instance()->IsConnected(); });

            // The lobby: a short absence, then a long one.
            AwayAndBack(run, "the lobby for 1 h 59 min", (60 + 59) * 60 * 1000, &s_Seen.leftLobby, &s_Seen.pauseHeard);
            HalfASecondOn(run, "nothing after a short absence", [](ClientRun& r) {
                s_Seen.refreshesAfterShortAbsence = int(VersionChecks(r) - s_Seen.versionChecksBefore);
                s_Seen.listRequestsAfterShortAbsence = ListRequests(r) - s_Seen.listRequestsBefore;
                s_Seen.connectedAfterShortAbsence = NetManager::get_Instance()->IsConnected();
            });
            AwayAndBack(run, "the lobby for 2 h 10 min", (120 + 10) * 60 * 1000);
            // The version check goes out over the web and the list request over the game socket:
            // either may reach its server first, so the step waits for both.
            run.Then("the lobby reloads", [](ClientRun& r) {
                s_Seen.refreshesAfterLongAbsence = int(VersionChecks(r) - s_Seen.versionChecksBefore);
                s_Seen.listRequested = ListRequests(r) == s_Seen.listRequestsBefore + 1;
                rt::Ref<NetManager> net = NetManager::get_Instance();
                s_Seen.connected = net && net->IsConnected();
                return s_Seen.listRequested && s_Seen.connected && s_Seen.refreshesAfterLongAbsence > 0;
            }, 5.0);
            run.ThenCheckLayout("the reloaded lobby");

            // A table.
            // The login panel answers the logon with the loading scene, which carries the player
            // on to the lobby scene; a marker object in it shows whether a return loads a scene
            // afresh.
            run.Then("sit at a table", [](ClientRun&) {
                if (Engine().LoadedLevelName() != C::kLobbyScene)
                    return false;
                rt::New<OlvexEngine::GameObject>(rt::NewStringUtf8(kSceneMarker));
                s_Screen.table = true;
                return true;
            });
            AwayAndBack(run, "the table for 59 s", 59 * 1000);
            HalfASecondOn(run, "the table stays", [](ClientRun&) {
                s_Seen.boxAfterShortPause = BoxShown();
                s_Seen.levelAfterShortPause = Engine().LoadedLevelName();
                s_Seen.markerAfterShortPause = MarkerAlive();
            });
            AwayAndBack(run, "the table for 61 s", 61 * 1000, nullptr, nullptr, &s_Seen.boxText);
            run.Then("the lobby through the loading scene", [](ClientRun&) {
                const std::string level = Engine().LoadedLevelName();
                if (level == C::kLoadingScene)
                    s_Seen.loadingSeen = true;
                s_Seen.levelAfterLongPause = level;
                s_Seen.markerAfterLongPause = MarkerAlive();
                return s_Seen.levelAfterLongPause == C::kLobbyScene && !s_Seen.markerAfterLongPause;
            }, 15.0);
            run.ThenCheckLayout("the lobby after the table");
        }, 90.0);
        PanelScreenBridge::Installed().SetRest(nullptr);
        GameUtil::Clock = nullptr;
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }
};

TEST_F(Focus, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

TEST_F(Focus, TheStartUpComponentHeardTheShellsFirstFocus)
{
    EXPECT_EQ(s_Seen.components, 1);
    EXPECT_TRUE(s_Seen.startFocusHeard) << "the focus the shell sends when the engine has started";
}

TEST_F(Focus, LeavingReachesItAsFocusLostThenPause)
{
    EXPECT_EQ(s_Seen.leftLobby.focusLostAt, int64_t(1) << 40) << "focus lost, on the game's clock";
    EXPECT_TRUE(s_Seen.pauseHeard.paused);
    EXPECT_EQ(s_Seen.pauseHeard.pausedAt, int64_t(1) << 40);
}

TEST_F(Focus, OnlyALongAbsenceReloadsTheLobby)
{
    EXPECT_EQ(s_Seen.refreshesAfterShortAbsence, 0);
    EXPECT_EQ(s_Seen.listRequestsAfterShortAbsence, 0u);
    EXPECT_FALSE(s_Seen.connectedAfterShortAbsence);
    EXPECT_EQ(s_Seen.refreshesAfterLongAbsence, 1);
    EXPECT_TRUE(s_Seen.connected);
    EXPECT_TRUE(s_Seen.listRequested) << "one game-server list request to the loopback server";
}

TEST_F(Focus, OnlyALongPauseAtATableGoesToTheLobby)
{
    EXPECT_FALSE(s_Seen.boxAfterShortPause);
    EXPECT_EQ(s_Seen.levelAfterShortPause, C::kLobbyScene);
    EXPECT_TRUE(s_Seen.markerAfterShortPause) << "no scene was loaded";
    EXPECT_EQ(s_Seen.boxText, AppBootstrap::kReturnText);
    EXPECT_EQ(s_Seen.nextScene, C::kLobbyScene);
    EXPECT_TRUE(s_Seen.loadingSeen) << "the return went through the loading scene";
    EXPECT_EQ(s_Seen.levelAfterLongPause, C::kLobbyScene);
    EXPECT_FALSE(s_Seen.markerAfterLongPause) << "the scene was loaded afresh";
}
} // namespace
} // namespace playthrough
