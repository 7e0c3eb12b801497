// A play-through of a session whose game server stopped answering, on the landscape screen: the
// player logged on in the lobby with the settings open, the network manager's reply timeout shows
// "The network connection was lost."; a finger on its Reload goes through the login again. No
// screen of the old session is left (the lobby, its kept roots, the settings, the panel manager's
// panels), the login scene stands as its reference capture shows it, and the player logs on anew
// from there into the lobby.
#include "Game/Content/ContentNames.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Runtime/EngineAPI/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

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
        }, 150.0);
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
} // namespace
} // namespace playthrough
