// The real client's connection faults against the loopback game server, at the login screen and in
// the lobby: with the game port closed, the typed logon shows one box saying the server cannot be
// reached; with the port open again and the server ending the connection on the logon, the box
// saying it was lost comes at once; and once logged on, a burst of 200,000 keep-alive probes is
// answered probe by probe over many frames, the frames going on while it lasts.
#include "Game/Content/ContentNames.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;

constexpr uint32_t kBurst = 200000;

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    // The port closed: every box text seen while the first box stood, and the most boxes at once.
    std::set<std::string> downTexts;
    int mostDownBoxes = 0;
    // The connection ended on the logon: the box's text and the seconds from the tap to it.
    std::string lostText = "(not read)";
    double lostAfter = -1.0;
    // The burst: the probes sent and answered, the frames drawn until the last answer, the most
    // probes one frame handled, and whether the connection and the lobby stayed.
    uint32_t probesSent = 0;
    uint32_t answers = 0;
    int burstFrames = 0;
    int32_t mostProbesInAFrame = 0;
    bool stillConnected = false;
    std::string sceneAfterBurst = "(not read)";
};
Observed s_Seen;

// Every message box standing now, by its text.
std::vector<std::string> BoxTexts()
{
    std::vector<std::string> texts;
    rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<MessageBoxPanel>());
    for (int32_t i = 0; all && i < all->Length(); ++i)
    {
        rt::Ref<MessageBoxPanel> box(rt::As<MessageBoxPanel>(all->GetReference(i)));
        rt::Ref<rt::String> text = box && box->textLabel ? box->textLabel->GetText() : nullptr;
        texts.push_back(text ? rt::StringToUtf8(text.get()) : "(none)");
    }
    return texts;
}

// The keep-alive probes the client has handled so far.
int32_t s_Probes = 0;

// The client's open plaza connection, the newest (0 when none is open).
gs::ConnectionId OpenPlazaConnection(ClientRun& run)
{
    gs::ConnectionId id = 0;
    for (const gs::ConnectionInfo& info : run.Server()->Connections())
        if (info.open && info.port == run.PlazaPort())
            id = std::max(id, info.id);
    return id;
}

void ThenTapTheBoxAway(ClientRun& run)
{
    run.ThenTap(C::kBoxActionButton);
    run.Then("the box closes", [](ClientRun&) { return BoxTexts().empty(); }, 3.0);
}

class ConnectionPlayThrough : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            // The server down.
            run.Then("the game port closed", [](ClientRun& r) { return r.Server()->SetRefuse(r.PlazaPort(), true); });
            ThenTypeLogon(run, "player", "secret7");
            run.ThenWaitForObject(C::InstanceName(C::kMessageBoxName), 5.0);
            // Longer than the login's own timeout, for a second box to show if one comes.
            auto since = std::make_shared<double>(-1.0);
            run.Then("the boxes while the first stands", [since](ClientRun& r) {
                if (*since < 0.0)
                    *since = r.Now();
                const std::vector<std::string> texts = BoxTexts();
                s_Seen.downTexts.insert(texts.begin(), texts.end());
                s_Seen.mostDownBoxes = std::max(s_Seen.mostDownBoxes, int(texts.size()));
                return r.Now() - *since > LoginPanel::kLogonTimeoutSeconds + 2.0;
            }, 20.0);
            ThenTapTheBoxAway(run);

            // The server up, ending the connection on the logon.
            auto tapped = std::make_shared<double>(-1.0);
            run.Then("the server ends the connection on the logon", [tapped](ClientRun& r) {
                if (!r.Server()->SetRefuse(r.PlazaPort(), false))
                    return false;
                r.Server()->SetResponder(gs::Role::Plaza, 101, 101,
                                         [](gs::Reply& reply, const gs::ReceivedFrame&) { reply.Close(); });
                *tapped = r.Now();
                return true;
            });
            run.ThenTap(C::kLoginButton);
            run.Then("the lost box", [tapped](ClientRun& r) {
                const std::vector<std::string> texts = BoxTexts();
                if (texts.empty())
                    return false;
                s_Seen.lostText = texts[0];
                s_Seen.lostAfter = r.Now() - *tapped;
                return true;
            }, 10.0);
            ThenTapTheBoxAway(run);

            // Logged on, the burst.
            run.Then("the server answers the logon again", [](ClientRun& r) {
                r.Script()->Install();
                return true;
            });
            run.ThenTap(C::kLoginButton);
            run.Then("the lobby scene", [](ClientRun&) { return Engine().LoadedLevelName() == C::kLobbyScene; }, 20.0);
            auto plaza = std::make_shared<gs::ConnectionId>(0);
            auto last = std::make_shared<int32_t>(0);
            run.Then("a burst of probes", [plaza, last](ClientRun& r) {
                *plaza = OpenPlazaConnection(r);
                if (*plaza == 0)
                    return false;
                NetEvents::AddKeepAliveProbe(rt::MakeDelegate<void()>([] { ++s_Probes; }));
                *last = s_Probes;
                gs::FaultSwitches faults;
                faults.probeBurst = kBurst;
                r.Server()->SetFaults(faults);
                r.Server()->SetProbePeriod(1);
                return true;
            });
            run.Then("the burst answered", [plaza, last](ClientRun& r) {
                std::optional<gs::ConnectionInfo> info = r.Server()->Connection(*plaza);
                if (!info)
                    return false;
                if (info->probesSent > 0)
                    r.Server()->SetProbePeriod(0);
                s_Seen.probesSent = info->probesSent;
                s_Seen.answers = info->keepAliveAnswers;
                s_Seen.mostProbesInAFrame = std::max(s_Seen.mostProbesInAFrame, s_Probes - *last);
                *last = s_Probes;
                if (info->probesSent > 0)
                    ++s_Seen.burstFrames;
                return info->probesSent > 0 && info->keepAliveAnswers >= info->probesSent;
            }, 120.0);
            run.Then("after the burst", [](ClientRun&) {
                s_Seen.stillConnected = NetManager::get_Instance()->IsConnected();
                s_Seen.sceneAfterBurst = Engine().LoadedLevelName();
                return true;
            });
        }, 300.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error; }
};

TEST_F(ConnectionPlayThrough, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

TEST_F(ConnectionPlayThrough, AClosedGamePortShowsOneBoxSayingTheServerCannotBeReached)
{
    EXPECT_EQ(s_Seen.downTexts, std::set<std::string>{LoginPanel::kConnectionImpossibleText});
    EXPECT_EQ(s_Seen.mostDownBoxes, 1);
}

TEST_F(ConnectionPlayThrough, AServerThatEndsTheConnectionOnTheLogonShowsTheLostBoxAtOnce)
{
    EXPECT_EQ(s_Seen.lostText, LoginPanel::kConnectionLostText);
    EXPECT_GE(s_Seen.lostAfter, 0.0);
    EXPECT_LT(s_Seen.lostAfter, 1.0) << "seconds from the tap";
}

TEST_F(ConnectionPlayThrough, ABurstOfProbesIsAnsweredOverManyFramesThatKeepComing)
{
    EXPECT_GE(s_Seen.probesSent, kBurst);
    EXPECT_EQ(s_Seen.answers, s_Seen.probesSent) << "one answer per probe";
    EXPECT_LE(s_Seen.mostProbesInAFrame, NetManager::kFramesPerUpdate);
    EXPECT_GE(s_Seen.burstFrames, int(s_Seen.probesSent) / NetManager::kFramesPerUpdate) << "frames drawn during it";
    EXPECT_TRUE(s_Seen.stillConnected);
    EXPECT_EQ(s_Seen.sceneAfterBurst, C::kLobbyScene);
    size_t answerLines = 0;
    for (size_t at = s_Seen.log.find("send main 0 sub 1"); at != std::string::npos;
         at = s_Seen.log.find("send main 0 sub 1", at + 1))
        ++answerLines;
    EXPECT_GE(answerLines, 1u);
    EXPECT_LT(answerLines, s_Seen.probesSent / 100) << "no log line per probe";
}
} // namespace
} // namespace playthrough
