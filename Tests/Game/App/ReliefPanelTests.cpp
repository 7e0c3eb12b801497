// The relief panel: its countdown texts on the test's clock, the claim against the scripted world
// and its answers, and the buttons that leave or return.
#include "Tests/Game/App/ServicesSupport.h"

#include "Game/App/ReliefPanel.h"
#include "Tools/GameServer/ServerRecords.h"

using namespace services_test;

namespace {

TEST(ReliefCountdown, TextsBySecondsLeft)
{
    const std::string T0 = ReliefPanel::kT0, T1 = ReliefPanel::kT1, T2 = ReliefPanel::kT2;
    const std::string S1 = ReliefPanel::kS1, S2 = ReliefPanel::kS2;
    const struct
    {
        int32_t seconds;
        std::string text;
    } cases[] = {
        {65, T0 + "1" + S1 + "5"}, {600, "10" + S1 + "0"}, {9, T1 + "9"},   {0, T1 + "0"},
        {59, T2 + "59"},           {70, T0 + "1" + S2 + "10"}, {599, T0 + "9" + S2 + "59"}, {615, "10" + S2 + "15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReliefPanel::CountdownText(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(ReliefPanel::CountdownText(0), ReliefPanel::EndText());
}

class Relief : public Services
{
protected:
    rt::Handle<ReliefPanel> panel;
    OlvexEngine::GameObject* claim = nullptr;
    OlvexEngine::GameObject* status = nullptr;
    OlvexEngine::GameObject* countdown = nullptr;
    OlvexEngine::GameObject* open = nullptr;
    OlvexEngine::GameObject* waiting = nullptr;
    OlvexEngine::GameObject* leave = nullptr;
    OlvexEngine::GameObject* back = nullptr;
    OlvexEngine::GameObject* close = nullptr;

    void SetUp() override
    {
        Services::SetUp();
        claim = SceneObject("Claim");
        status = SceneObject("Status");
        countdown = SceneObject("Countdown");
        open = SceneObject("ClaimOpen");
        waiting = SceneObject("Waiting");
        leave = SceneObject("Leave");
        back = SceneObject("Back");
        close = SceneObject("Close");
        // The prefab's references, set before the panel starts.
        std::vector<rt::Object*> made = engine.CreateWith("ReliefPanel", {ReliefPanel::StaticClass()});
        panel = rt::Cast<ReliefPanel>(made[0]);
        panel->ClaimButton = claim;
        panel->LeaveButton = leave;
        panel->BackButton = back;
        panel->CloseButton = close;
        panel->StatusLabelObject = status;
        panel->CountdownLabel = countdown;
        panel->ClaimOpenObject = open;
        panel->WaitingObject = waiting;
        engine.Frame();
    }
    size_t Claims()
    {
        size_t n = 0;
        for (const gs::ReceivedFrame& f : server.Frames())
            n += f.main == 120 && f.sub == 1;
        return n;
    }
};

TEST_F(Relief, TheCountdownRunsOncePerSecondAndOpensTheClaim)
{
    panel->Setup(3000, 65, 10);
    EXPECT_EQ(widgets.labels[status], ReliefPanel::kWaitingText);
    EXPECT_TRUE(waiting->get_activeSelf());
    EXPECT_FALSE(open->get_activeSelf());
    bridges.engine.RunUntil(bridges.engine.now);
    EXPECT_EQ(widgets.labels[countdown], std::string(ReliefPanel::kT0) + "1" + ReliefPanel::kS1 + "5");
    bridges.engine.RunUntil(bridges.engine.now + 6);
    EXPECT_EQ(widgets.labels[countdown], std::string(ReliefPanel::kT2) + "59");
    bridges.engine.RunUntil(bridges.engine.now + 59);
    EXPECT_TRUE(open->get_activeSelf()) << "at the end text the claim opens";
    EXPECT_FALSE(waiting->get_activeSelf());
    EXPECT_EQ(widgets.labels[countdown], "");
    EXPECT_EQ(bridges.engine.PendingCalls(ReliefPanel::kTickMethod), 0u) << "the countdown stopped";
}

TEST_F(Relief, AClaimGetsTheServicesAnswer)
{
    LogOn();
    panel->Setup(3000, 0, 10);
    widgets.labels[claim] = "Later";
    widgets.Tap(claim);
    for (int i = 0; i < 10; ++i)
        engine.Frame();
    EXPECT_EQ(Claims(), 0u) << "another label text sends nothing";

    widgets.labels[claim] = ReliefPanel::kClaimText;
    widgets.Tap(claim);
    ASSERT_TRUE(Frames([&] { return widgets.labels[status] == ReliefPanel::kSuccessText; }));
    EXPECT_EQ(Claims(), 1u);
    EXPECT_EQ(widgets.labels[countdown], "3000");

    server.SetResponder(gs::Role::Plaza, 120, 1, [](gs::Reply& r, const gs::ReceivedFrame&) {
        r.Send(120, 2, gs::BuildLowProReturn(2, 0, 0, "No relief is left today"));
    });
    widgets.Tap(claim);
    ASSERT_TRUE(Frames([&] { return !bridges.screens.boxes.empty(); }));
    EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{"No relief is left today"});
    EXPECT_EQ(widgets.labels[status], "");
    EXPECT_EQ(widgets.labels[countdown], "");
}

TEST_F(Relief, BackToTableResumesTheKindsTable)
{
    const struct
    {
        int32_t kind;
        SceneController table;  // TableA: no resume
    } cases[] = {{10, SceneController::TableB}, {301, SceneController::TableC}, {3001, SceneController::TableD},
                 {333, SceneController::TableA}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        panel->Setup(0, 0, c.kind);
        bridges.screens.resumedTables.clear();
        const bool resumes = c.table != SceneController::TableA;
        if (resumes)
            EXPECT_EQ(RaisedBy([&] { widgets.Tap(back); }), "System.InvalidOperationException") << "no controller";
        bridges.screens.controllers[int(c.table)] = true;
        EXPECT_EQ(RaisedBy([&] { widgets.Tap(back); }), "");
        EXPECT_EQ(bridges.screens.resumedTables,
                  resumes ? std::vector<SceneController>{c.table} : std::vector<SceneController>{});
        bridges.screens.controllers[int(c.table)] = false;
    }
}

TEST_F(Relief, CloseClosesThePanelItselfAndNoOtherBox)
{
    widgets.Tap(close);
    EXPECT_EQ(bridges.screens.closedPanels, std::vector<OlvexEngine::GameObject*>{panel->get_gameObject().get()});
    EXPECT_EQ(bridges.screens.closedPopups, 0) << "an open confirm box is not the panel's to close";
}

TEST_F(Relief, AClaimMarksTheConnectionAsThePlazas)
{
    LogOn();
    panel->Setup(3000, 0, 10);
    EXPECT_FALSE(panel->ClaimSent);
    widgets.labels[claim] = ReliefPanel::kClaimText;
    widgets.Tap(claim);
    EXPECT_TRUE(panel->ClaimSent) << "the way back to the table must log on to the table's server again";
}

TEST_F(Relief, LeavingForTheLobbyStopsListening)
{
    ConnectTo(server.PlazaPort());
    widgets.Tap(leave);
    EXPECT_FALSE(manager->IsConnected());
    EXPECT_EQ(rt::StringToUtf8(GameGlobals::NextSceneName.get()), ReliefPanel::kLobbyScene);
    EXPECT_EQ(bridges.engine.levels, std::vector<std::string>{ReliefPanel::kLoadingScene});
    EXPECT_TRUE(NetEvents::OnLowProReturn.is_null_ref());
}

}  // namespace
