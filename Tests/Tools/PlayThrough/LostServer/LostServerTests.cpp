// A play-through of a session whose game server stopped answering, on the landscape screen: the
// player logged on in the lobby with the settings open, the network manager's reply timeout shows
// "The network connection was lost."; a finger on its Reload goes through the login again. No
// screen of the old session is left (the lobby, its kept roots, the settings, the panel manager's
// panels), the login scene stands as its reference capture shows it, and the player logs on anew
// from there into the lobby.
// Then a table of ways the server goes away while the player sits in the lobby or at a table: each
// shows the same lost box, within 2 s of the server's act for a close, a reset or a refused head,
// and within 2 s past the stall time for a head or payload that stops arriving (virtual time), and
// its Reload leads back to the login for the next case.
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Game/Net/StreamFaults.h"

#include <gtest/gtest.h>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

struct Observed
{
    std::string box = "(not read)";
    int logonsBefore = -1, logonsAfter = -1;
    std::string sceneAfter = "(not read)";
    std::vector<std::string> leftOver;
    int openPanels = -1;
    Capture login;
};
Observed s_Seen;

namespace gs = olvex::gameserver;

enum class Place
{
    Lobby,
    Table
};
using stream_faults::Fault;
struct LostCase
{
    const char* what;
    Place place;
    Fault fault;
};
const LostCase kLostCases[] = {
    {"closed at the lobby", Place::Lobby, Fault::Close},
    {"reset at the lobby", Place::Lobby, Fault::Reset},
    {"closed at a table", Place::Table, Fault::Close},
    {"a head larger than a frame", Place::Lobby, Fault::OversizeHead},
    {"a head that stops after four bytes", Place::Lobby, Fault::StalledHead},
    {"a payload that stops after ten bytes", Place::Lobby, Fault::StalledPayload},
};
constexpr size_t kLostCaseCount = sizeof(kLostCases) / sizeof(kLostCases[0]);
// How long the player stays in place before the server goes, and the most the box may take.
constexpr double kSettleSeconds = 8.0;
constexpr double kBoxBound = 2.0;

struct CaseSeen
{
    std::string box = "(not read)";
    double seconds = -1.0;  // virtual time from the server's act to the box
    std::string sceneAtBox;
};
CaseSeen s_Cases[kLostCaseCount];
double s_Mark = -1.0;

// The game's wall clock (GameUtil::NowMillis, which the heartbeat and the frame-stall watch read)
// on the run's virtual clock, as the loopback server's is: a stall lasts as long for both.
const ClientRun* s_Client = nullptr;
int64_t VirtualMillis() { return int64_t(s_Client->Now() * 1000.0); }
double VirtualSeconds() { return s_Client->Now(); }

// The client's newest open plaza connection.
std::optional<gs::ConnectionId> ClientConnection(ClientRun& r)
{
    std::optional<gs::ConnectionId> newest;
    for (const gs::ConnectionInfo& c : r.Server()->Connections())
        if (c.open && c.port == r.PlazaPort())
            newest = c.id;
    return newest;
}

void ThenLoseTheServer(ClientRun& run, size_t index)
{
    const LostCase& c = kLostCases[index];
    if (c.place == Place::Lobby)
        ThenLogInToLobby(run, "player", "secret");
    else
    {
        ThenSitAtTable(run, C::kTableSceneD, 333, 3);
        run.Then("the table", [](ClientRun&) { return Engine().LoadedLevelName() == C::kTableSceneD; }, 10.0);
    }
    run.Then(std::string(c.what) + ": in place", [](ClientRun&) {
        s_Mark = VirtualSeconds();
        return true;
    });
    run.Then(std::string(c.what) + ": a while there",
             [](ClientRun&) { return VirtualSeconds() - s_Mark >= kSettleSeconds; }, kSettleSeconds + 2.0);
    run.Then(std::string(c.what) + ": the server goes", [fault = c.fault](ClientRun& r) {
        s_Mark = VirtualSeconds();
        std::optional<gs::ConnectionId> id = ClientConnection(r);
        return id && stream_faults::Spoil(*r.Server(), *id, fault);
    });
    const double bound =
        (stream_faults::Stalls(c.fault) ? double(NetManager::kFrameStallMillis) / 1000.0 : 0.0) + kBoxBound;
    run.Then(std::string(c.what) + ": the box", [index](ClientRun&) {
        const std::string box = BoxText(C::kMessageBoxName);
        if (box == "(no box)")
            return false;
        s_Cases[index] = {box, VirtualSeconds() - s_Mark, Engine().LoadedLevelName()};
        return true;
    }, bound + 3.0);
    run.ThenTap(C::kBoxActionButton);
    run.Then(std::string(c.what) + ": back at the login", [](ClientRun&) {
        return Engine().LoadedLevelName() == C::kLoginScene && NamedObject(C::kLoginButton);
    }, 10.0);
}

class LostServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Run = &RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            ThenLogInToLobby(run, "player", "secret");
            run.ThenTapWhenShown(C::InstanceName("SignIn"), C::kSignInCloseButton, 5.0);
            run.ThenTap(C::kLobbyButtons[8]);
            run.ThenWaitForObject(C::kMusicSwitch, 5.0);
            // The heartbeat's reply did not come in its time: the manager's own timeout.
            run.Then("the server stops answering", [](ClientRun& r) {
                s_Seen.logonsBefore = r.ServerReceived(101, 101);
                NetManager::get_Instance()->ShowNetworkLost();
                return true;
            });
            run.Then("the box", [](ClientRun&) {
                s_Seen.box = BoxText(C::kMessageBoxName);
                return s_Seen.box != "(no box)";
            });
            run.ThenTap(C::kBoxActionButton);
            run.Then("the login scene", [](ClientRun&) {
                return Engine().LoadedLevelName() == C::kLoginScene && NamedObject(C::kLoginButton);
            }, 10.0);
            run.Then("nothing of the old session", [](ClientRun&) {
                s_Seen.sceneAfter = Engine().LoadedLevelName();
                for (const char* name : {C::kLobbyHomeObject, C::kLoginPersistentObjects[0],
                                         C::kLoginPersistentObjects[1], C::kMusicSwitch})
                    if (NamedObject(name))
                        s_Seen.leftOver.push_back(name);
                rt::Ref<PanelManager> panels = PanelManager::get_Instance();
                s_Seen.openPanels = panels ? panels->OpenPanelCount() : 0;
                return true;
            });
            run.ThenCheckLayout("the login after the lost server");
            run.Then("the login after the lost server", [](ClientRun& r) { return ReadCapture(r, &s_Seen.login); });
            // The player logs on anew.
            ThenTypeLogon(run, "player", "secret");
            run.Then("logged on anew", [](ClientRun& r) {
                s_Seen.logonsAfter = r.ServerReceived(101, 101);
                return s_Seen.logonsAfter > s_Seen.logonsBefore &&
                       Engine().LoadedLevelName() == C::kLobbyScene;
            }, 20.0);
            // Back to the login for the table of lost servers.
            run.Then("the way out", [](ClientRun& r) {
                s_Client = &r;
                GameUtil::Clock = &VirtualMillis;
                NetManager::ReturnToLogin();
                return true;
            });
            run.Then("the login again", [](ClientRun&) {
                return Engine().LoadedLevelName() == C::kLoginScene && NamedObject(C::kLoginButton);
            }, 10.0);
            for (size_t i = 0; i < kLostCaseCount; ++i)
                ThenLoseTheServer(run, i);
        }, 600.0);
    }
    void SetUp() override { ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error << "\n" << s_Run->log; }
    static const RunResult* s_Run;
};
const RunResult* LostServer::s_Run = nullptr;

TEST_F(LostServer, EveryStepFinished)
{
    for (const std::string& failure : s_Run->failures)
        ADD_FAILURE() << failure;
}

TEST_F(LostServer, ReloadGoesThroughTheLoginAgainAndLeavesNothingOfTheOldSession)
{
    EXPECT_EQ(s_Seen.box, NetManager::kNetworkLostText);
    EXPECT_EQ(s_Seen.sceneAfter, C::kLoginScene);
    EXPECT_TRUE(s_Seen.leftOver.empty()) << s_Seen.leftOver.front();
    EXPECT_EQ(s_Seen.openPanels, 0);
    EXPECT_GT(s_Seen.logonsAfter, s_Seen.logonsBefore) << "the account logs on anew";
    ExpectLikeReference(s_Seen.login, "lost_server_login.png", "OLVEX_WRITE_LOST_SERVER_CAPTURE", 1136, 640);
}
// Every way the server goes, at the lobby or a table, is told at once by the one lost box (the
// heartbeat would take 65 s and more; a stall would never end).
TEST_F(LostServer, EveryLostServerShowsTheLostBoxInTime)
{
    for (size_t i = 0; i < kLostCaseCount; ++i)
    {
        const LostCase& c = kLostCases[i];
        SCOPED_TRACE(c.what);
        const bool stall = stream_faults::Stalls(c.fault);
        EXPECT_EQ(s_Cases[i].box, NetManager::kNetworkLostText);
        const double stallSeconds = double(NetManager::kFrameStallMillis) / 1000.0;
        EXPECT_GE(s_Cases[i].seconds, stall ? stallSeconds : 0.0);
        EXPECT_LE(s_Cases[i].seconds, (stall ? stallSeconds : 0.0) + kBoxBound);
        EXPECT_EQ(s_Cases[i].sceneAtBox, c.place == Place::Table ? C::kTableSceneD : C::kLobbyScene)
            << "the box stands where the player was";
    }
}
} // namespace
} // namespace playthrough
