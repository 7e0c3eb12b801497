// The match flow delivered by the loopback game server through the router: the sign-up fee and
// its confirmation, results kept until a waiting panel shows them, the state signals, the wait
// notice and the match information, and the panels' own rules.
#include "Tests/Game/Screens/Rooms/RoomsTestSupport.h"

namespace screens_test
{
namespace
{
// Each test starts with a live loopback connection and a MatchController, so what Deliver sends
// crosses a real socket and the router before the checks read the result.
class Match : public RoomsWorld
{
protected:
    void SetUp() override
    {
        RoomsWorld::SetUp();
        // The connection comes first because WaitForConnection below needs one to return, and its
        // id is what Deliver addresses.
        ASSERT_TRUE(ConnectLoopback());
        match = AddScript<MatchController>(MakeObject("RoomFrame"));
        Frame();
        ASSERT_TRUE(Screens().ControllerExists(SceneController::RoomFrame));
        auto id = m_Server->WaitForConnection(m_Server->PlazaPort());
        ASSERT_TRUE(id);
        connection = *id;
    }
    void TearDown() override
    {
        // The static pointer outlives the test object, so it is cleared before the base teardown
        // runs.
        MatchController::Instance = nullptr;
        RoomsWorld::TearDown();
    }
    // The server sends the frame; frames run until the client handled it.
    void Deliver(uint16_t main, uint16_t sub, const std::string& payload)
    {
        // A failed ASSERT in this helper leaves only Deliver; the calling test carries on with its
        // own checks.
        ASSERT_TRUE(m_Server->Send(connection, main, sub, gs::Bytes(payload.begin(), payload.end())));
        // Twenty frames with 5 ms pauses give the socket at least 100 ms of real time. The loop
        // does not stop early, so a check that nothing happened has waited as long as any other.
        for (int i = 0; i < 20; ++i)
        {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    static rt::Ref<CMD_GR_MatchResult2> DecodeResult(uint8_t kind)
    {
        // One byte is enough because Decode pads the rest of the record.
        return Decode<CMD_GR_MatchResult2>(std::string(1, char(kind)));
    }
    rt::Ref<MatchController> match;
    gs::ConnectionId connection{};
};

TEST_F(Match, AFeeCoveredByTheScoreIsConfirmedAndSentBack)
{
    // The score equals the fee, the lowest score that still counts as covering it.
    data->SelfUser->Score = 500;
    // A real seat is set first so that the reset to kNoSeat can be seen below.
    data->RoomUsers->OwnTable = 3;
    data->RoomUsers->OwnChair = 1;
    // The fee is the first two bytes (500); what follows is not part of it, and the answer carries
    // the fee alone in four bytes.
    Deliver(209, 400, std::string("\xF4\x01\x01\x00", 4));
    // The bytes F4 01 give 0x01F4, 500. Reading all four as one number would give 0x000101F4,
    // 66036.
    EXPECT_EQ(GameGlobals::MatchFee, 500);
    EXPECT_EQ(data->RoomUsers->OwnTable, kNoSeat);
    EXPECT_EQ(data->RoomUsers->OwnChair, kNoSeat);
    ASSERT_TRUE(BoxSays((std::string(MatchController::kFeePrefix) + "500").c_str())) << BoxText();
    GO box = Find(ContentNames::InstanceName(ContentNames::kConfirmBoxName));
    // The answer leaves only with this click, so the server is asked for the frame after it.
    Click(Child(box, ContentNames::kBoxOkButton));
    std::vector<gs::ReceivedFrame> sent = ServerSaw(209, 400);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, (gs::Bytes{0xF4, 0x01, 0, 0}));
}

TEST_F(Match, AFeeAboveTheScoreAsksNothing)
{
    data->SelfUser->Score = 10;
    // The bank holds more than the fee while the score does not, which shows that bank money does
    // not bring up the confirmation.
    data->SelfUser->BankScore = 1000;
    Deliver(209, 400, std::string("\xF4\x01", 2));  // short: padded
    EXPECT_EQ(GameGlobals::MatchFee, 500);
    EXPECT_FALSE(BoxSays(MatchController::kFeePrefix)) << "the score check answers instead";
    // The fee record is kept even though no question was asked.
    ASSERT_TRUE(match->pendingFee);
}

TEST_F(Match, ResultsWaitForTheWaitingPanelAndForAnOpenResultPanel)
{
    // Static storage lets the captureless lambda reach the list and stays valid however long the
    // delegate is kept. It is cleared because a repeated run in the same process would find the
    // old values.
    static std::vector<int32_t> raised;
    raised.clear();
    NetEvents::AddMatchResult(rt::MakeDelegate<void(rt::Ref<CMD_GR_MatchResult2>)>(
        [](rt::Ref<CMD_GR_MatchResult2> result) { raised.push_back(result->Value0); }));
    Deliver(209, 405, std::string("\x00\x00", 2));
    EXPECT_FALSE(match->pendingResult) << "kind 0 is not kept";
    EXPECT_EQ(raised, std::vector<int32_t>{0}) << "but it is announced";
    // Four little-endian 16-bit numbers: kind 2, then 1, 2 and 3.
    Deliver(209, 405, std::string("\x02\x00\x01\x00\x02\x00\x03\x00", 8));
    ASSERT_TRUE(match->pendingResult);
    EXPECT_EQ(raised, (std::vector<int32_t>{0, 2}));
    EXPECT_FALSE(Find("MatchResultPrize(Clone)")) << "no waiting panel yet";

    Deliver(401, 400, std::string("\x01", 1));
    EXPECT_FALSE(Find("MatchWait(Clone)")) << "first byte 1 only logs";
    Deliver(401, 400, std::string("\x00", 1));
    ASSERT_TRUE(Find("MatchWait(Clone)"));
    Frame();
    GO prize = Find("MatchResultPrize(Clone)");
    ASSERT_TRUE(prize) << "kind 2 opens the second result panel";
    // Showing the result takes it out of pendingResult, which frees the place for the next one.
    EXPECT_FALSE(match->pendingResult);

    // Kind, first, third, second: the second is the number a kind-1 result shows.
    Deliver(209, 405, std::string("\x01\x00\x00\x00\x00\x00\x07\x00", 8));
    EXPECT_TRUE(match->pendingResult) << "waits while a result panel is open";
    // Destroying the open panel lifts the block, and the next frame shows the kept result.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(prize.get()));
    Frame();
    GO rank = Find("MatchResultRank(Clone)");
    ASSERT_TRUE(rank);
    // The 7 is the last 16-bit number of the frame, at bytes 6 and 7.
    EXPECT_EQ(U(rank->GetComponent<MatchResultPanel>()->numberLabel->GetText()), "7");
}

TEST_F(Match, StateOneOpensTheWaitingPanelOnlyInRoomModeSixteen)
{
    // Mode 2 must run first: a waiting panel opened in mode 16 would still be found by the check
    // that expects none.
    for (int32_t mode : {2, 16})
    {
        SCOPED_TRACE(mode);
        GameGlobals::ServerType = mode;
        // Stands for a result panel left open from before; state 1 removes it in both modes.
        GO leftover = MakeChild(MatchController::kResultPanelNames[0].c_str(), m_Root);
        Deliver(209, 406, std::string("\x01", 1));
        EXPECT_FALSE(Alive(leftover));
        EXPECT_EQ(bool(Find("MatchWait(Clone)")), mode == 16);
    }
}

TEST_F(Match, InfoTextsReachTheInfoPanelInLabelOrder)
{
    MatchController::OpenUnderRoot(MatchController::kInfoPanelPrefab);
    Frame();
    rt::Ref<MatchInfoPanel> panel = MatchInfoPanel::get_Instance();
    ASSERT_TRUE(panel);
    auto shown = [&] {
        std::string all;
        for (int i = 0; i < 8; ++i)
            all += U((*panel->labels)[i]->GetText()) + "|";
        return all;
    };
    panel->SetTexts(S("A"), S("B"), S("C"), S("D"));
    // Four texts fill eight labels, some more than once: the first text, A, lands only in label 3,
    // while B fills labels 1, 5 and 6.
    EXPECT_EQ(shown(), "D|B|C|A|D|B|B|C|");

    // A record of 256 zero bytes, padded to its size: four empty texts replace the shown ones.
    Deliver(209, 408, std::string(256, '\0'));
    // The record must update the panel already open, since the checks below read through the old
    // reference.
    ASSERT_EQ(MatchInfoPanel::get_Instance().get(), panel.get());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(U((*panel->texts)[i]), "") << i;
    EXPECT_EQ(shown(), "||||||||");
}

TEST_F(Match, PlayAgainSendsTheSeatRequestWhenTheScoreCoversTheFee)
{
    GameGlobals::MatchFee = 300;
    // The result is set before the waiting panel opens, so the panel finds it and brings up the
    // result panel with the button under test.
    match->set_PendingResult(DecodeResult(1));
    MatchController::OpenUnderRoot(MatchController::kWaitPanelPrefab);
    Frame();
    rt::Ref<MatchResultPanel> panel = MatchResultPanel::get_Instance();
    ASSERT_TRUE(panel);
    Frame();
    struct Case
    {
        int64_t score;
        bool sends;
    } cases[] = {{300, true}, {299, false}};
    // 300 against a fee of 300 passes and 299 does not, so the comparison includes equality.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.score);
        data->SelfUser->Score = c.score;
        // Drains earlier frames so the count below covers this click alone.
        Queued();
        Click(panel->againButton);
        std::vector<Sent> sent = Queued();
        EXPECT_EQ(sent.size(), c.sends ? 1u : 0u);
        if (c.sends)
            EXPECT_EQ(sent[0].payload, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0}));
        else
            EXPECT_TRUE(BoxSays(MatchResultPanel::kLowScore));
    }
}

} // namespace
} // namespace screens_test
