// The end of a round on the four controllers: the result panel's winner area, rows and footers (B's
// settlement list), the own seat's clock that leaves the table, the result voice, the idle table of
// B, C and D with the other seats' ready clocks and the change-table button, and a frame cut short.
#include "Tests/Game/Table/Controllers/ResultSceneSupport.h"

namespace table_controller_test
{
namespace
{
// Raises result frames on tables prepared by ResultTable and checks what the player then sees and
// hears. A test builds a payload in the controller's own family with ResultPayload, hands it to
// GameEvents, and reads the outcome from the labels, the seat clocks, the played effects or the
// queued messages. A, C and D are read through the result panel, B through its settlement list, so
// the panel tests skip B. Tables must be built before the frame is raised and torn down with Leave
// before the next one, because panels are found by name.
class ResultFrame : public ResultScene
{
protected:
    rt::Ref<TableController> Table(const ControllerKind& kind) { return ResultTable(kind); }
    // A running clock is recognised by its view being active. That works because ResultTable stops
    // the clocks of seats 0 to 2 first, so an active view afterwards comes from the result frame.
    bool ClockRuns(const rt::Ref<TableController>& table, int32_t seat) { return View(table->ViewPosition(seat))->get_activeSelf(); }
};

TEST_F(ResultFrame, TheSecondFooterCountsThePointsAndTheFirstShowsTheServersSignedAmount)
{
    // The count is derived from the points and is not the points themselves: 17 gives 1 and 22
    // gives 2. Zero is a case of its own, since 1 point already gives -2 while 0 points gives 0.
    const struct
    {
        int32_t points;
        const char* count;
    } cases[] = {{17, "1"}, {22, "2"}, {0, "0"}, {16, "1"}, {1, "-2"}};
    for (const char letter : {'A', 'C', 'D'})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, letter) + " points " + std::to_string(c.points));
            // The index arithmetic relies on kControllers being in letter order, so 'D' - 'A'
            // picks entry 3.
            const ControllerKind& kind = kControllers[letter - 'A'];
            Table(kind);
            // The footer stays at -40 while the points vary, which shows that the two footers do
            // not influence each other.
            GameEvents::RaiseFrame106(ResultPayload(letter, {.winner = 1, .source = 2, .scores = {5, 9, -14}, .points = c.points, .footer = -40}));
            ASSERT_TRUE(Alive(ResultPanelObject()));
            EXPECT_EQ(PanelText("Count"), c.count);
            // A loss reads as the loss the server sent, not as nothing.
            EXPECT_EQ(PanelText("Total"), std::string(C::kResultTotalPrefix) + "-40" + C::kResultTotalSuffix);
            Leave(kind);
        }
    // A positive amount is shown as it is.
    Table(kControllers[3]);
    GameEvents::RaiseFrame106(ResultPayload('D', {.winner = 1, .footer = 75}));
    EXPECT_EQ(PanelText("Total"), std::string(C::kResultTotalPrefix) + "75" + C::kResultTotalSuffix);
    Leave(kControllers[3]);
}

TEST_F(ResultFrame, TheTitleRowsAndClaimedHandFollowTheOutcome)
{
    const std::string winnerTag = RoundResultPanel::kWinnerTag, secondTag = RoundResultPanel::kSecondTag;
    {
        // No winner at A: the second title, no card views, no claimed hand, and no cards left.
        rt::Ref<TableController> table = Table(kControllers[0]);
        table->remainingCards = 30;
        // 0xFFFF in the winner field means that no seat won. The source seat is still given, and
        // must not be taken for a winner.
        GameEvents::RaiseFrame106(ResultPayload('A', {.winner = 0xFFFF, .source = 1, .scores = {0, 0, 0}}));
        EXPECT_EQ(PanelText("Summary"), RoundResultPanel::kNoWinnerText);
        EXPECT_FALSE(Child(ResultPanelObject(), "Card1")->get_activeSelf());
        EXPECT_FALSE(Child(ResultPanelObject(), "Card2")->get_activeSelf());
        EXPECT_EQ(Child(ResultPanelObject(), "Hand")->get_transform()->get_childCount(), 0);
        // The count was set to 30 just before, so the zero has to come from handling the frame.
        EXPECT_EQ(table->remainingCards, 0);
        EXPECT_EQ(LabelText(table->remainingCardsLabel), TableController::kRemainingPrefix + std::string("0") + TableController::kRemainingSuffix);
        Leave(kControllers[0]);
    }
    for (const char letter : {'A', 'C', 'D'})
    {
        SCOPED_TRACE(letter);
        const ControllerKind& kind = kControllers[letter - 'A'];
        {
            // The no-voice flag with a winner: the first title, no claimed hand, rows and footers filled.
            Table(kind);
            GameEvents::RaiseFrame106(ResultPayload(letter, {.winner = 1, .source = 2, .noVoice = true, .scores = {5, 9, -14}, .points = 22, .footer = 8}));
            EXPECT_EQ(PanelText("Summary"), RoundResultPanel::kFlaggedText);
            // The winner is known here, yet his hand area stays empty: the flag suppresses the
            // claimed hand, while the rows and footers below are filled as usual.
            EXPECT_EQ(Child(ResultPanelObject(), "Hand")->get_transform()->get_childCount(), 0);
            // The columns are name, score, an unused one, and role. Seat 1 won and seat 2 was the
            // source, so those two rows carry a tag and seat 0 has none.
            const std::string rows[3][4] = {{"P1000", "5", "", ""}, {"P1001", "9", "", winnerTag}, {"P1002", "-14", "", secondTag}};
            for (int32_t chair = 0; chair < 3; ++chair)
                for (int32_t column = 0; column < 4; ++column)
                    EXPECT_EQ(RowText(chair, column), rows[chair][column]) << chair << "," << column;
            EXPECT_EQ(PanelText("Count"), "2");
            EXPECT_EQ(PanelText("Total"), std::string(C::kResultTotalPrefix) + "8" + C::kResultTotalSuffix);
            Leave(kind);
        }
        {
            // The winner is the source seat: his row shows the winner's role, the winner area his name.
            Table(kind);
            // Seat 2 qualifies for both roles, and the row has room for one tag. The winner's must
            // take precedence.
            GameEvents::RaiseFrame106(ResultPayload(letter, {.winner = 2, .source = 2, .scores = {-5, -5, 10}}));
            EXPECT_EQ(RowText(2, 3), winnerTag);
            EXPECT_EQ(RowText(0, 3), "");
            EXPECT_EQ(PanelText("Winner"), "P1002");
            Leave(kind);
        }
    }
}

TEST_F(ResultFrame, TableBListsEveryPlayerOfTheStartOnItsOwnRow)
{
    const ControllerKind& kind = kControllers[1];
    rt::Ref<TableController> table = Table(kind);
    Seat(3, 1003, 3);
    Seat(4, 1004, 3);
    // ResultTable had already recorded the players before seats 3 and 4 were taken, so the start
    // has to be recorded again for the list to have five rows.
    table->RecordPlayersAtStart();
    ASSERT_EQ(table->playersAtStart->get_Count(), 5);
    // For B, ResultPayload writes points + seat for each seat, so a base of 10 gives the rows 10,
    // 11, 12, 13 and 14. Distinct numbers reveal a row that reads another seat's points.
    GameEvents::RaiseFrame106(ResultPayload('B', {.winner = 1, .source = 2, .scores = {5, -9, 0, 4, 0}, .points = 10, .footer = 12}));
    GO list = Find(TableController::kResultListName);
    ASSERT_TRUE(Alive(list));
    EXPECT_FALSE(Alive(ResultPanelObject()));
    rt::Ref<SettlementListPopup> popup = list->GetComponent<SettlementListPopup>();
    rt::Ref<OlvexEngine::Transform> rows = popup->listRoot->get_transform();
    ASSERT_EQ(rows->get_childCount(), 5);
    const float ys[5] = {175, 125, 75, 25, -25};
    const float xs[4] = {-312, -103, 103, 312};
    // The word follows the sign of the row's own score, not the winner field: seat 1 is named as
    // winner but has -9 and reads as a loss, and seat 3 reads as a win with 4.
    const std::string words[5] = {SettlementListPopup::kWinWord, SettlementListPopup::kLoseWord, SettlementListPopup::kDrawWord,
                                  SettlementListPopup::kWinWord, SettlementListPopup::kDrawWord};
    const std::string scores[5] = {"5", "-9", "0", "4", "0"};
    for (int32_t r = 0; r < 5; ++r)
    {
        rt::Ref<OlvexEngine::Transform> row = rows->GetChild(r);
        EXPECT_EQ(row->get_localPosition().y, ys[r]);
        ASSERT_EQ(row->get_childCount(), 4);
        const std::string texts[4] = {"P" + std::to_string(1000 + r), scores[r], std::to_string(10 + r), words[r]};
        for (int32_t l = 0; l < 4; ++l)
        {
            rt::Ref<UILabel> label = row->GetChild(l)->get_gameObject()->GetComponent<UILabel>();
            EXPECT_EQ(label->get_transform()->get_localPosition().x, xs[l]);
            EXPECT_EQ(LabelText(label), texts[l]) << r << "," << l;
            EXPECT_EQ(label->GetFontSize(), 32);
            EXPECT_EQ(label->GetDepth(), 3);
            EXPECT_EQ(label->GetWidth(), 160);
            EXPECT_EQ(label->GetHeight(), 42);
            const OlvexEngine::Color colour = label->GetColor();
            EXPECT_FLOAT_EQ(colour.r, 0.352f);
            EXPECT_FLOAT_EQ(colour.g, 0.118f);
            EXPECT_FLOAT_EQ(colour.b, 0.0f);
        }
    }
    EXPECT_EQ(LabelText(popup->totalLabel), std::string(C::kResultTotalPrefix) + "12" + C::kResultTotalSuffix);
    // The table's reset leaves the list to its own buttons.
    table->ClearTable();
    // The frame gives a pending destruction time to happen; without it the list could look alive
    // although the reset had removed it.
    Frame();
    EXPECT_TRUE(Alive(Find(TableController::kResultListName)));
}

TEST_F(ResultFrame, TheResultVoiceNamesTheOutcomeInTheOwnVoice)
{
    const std::string prefix = C::kOperationVoicePrefixes[0];
    const struct
    {
        int32_t winner, source;
        bool noVoice;
        std::vector<std::string> heard;
    } cases[] = {
        {2, 2, false, {prefix + C::kResultWords[1]}},
        {2, 1, false, {prefix + C::kResultWords[0]}},
        {0xFFFF, 1, false, {prefix + C::kResultWords[2]}},
        {2, 2, true, {}},
    };
    HearEveryEffect();
    for (const ControllerKind& kind : kControllers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " winner " + std::to_string(c.winner));
            Table(kind);
            // Earlier effects are dropped so that the comparison below sees what this one frame
            // caused.
            PlayedEffects().clear();
            UITools::lastClip = nullptr;
            GameEvents::RaiseFrame106(ResultPayload(kind.letter, {.winner = c.winner, .source = c.source, .noVoice = c.noVoice}));
            // B's list plays no voice at all.
            EXPECT_EQ(PlayedEffects(), kind.letter == 'B' ? std::vector<std::string>{} : c.heard);
            Leave(kind);
        }
}

TEST_F(ResultFrame, BCAndDGoBackToTheIdleTableWithTheOtherSeatsClocks)
{
    // The four kinds share one run, and `idle` holds the difference: A keeps its play status and
    // its change-table state, while the others fall back to the idle table.
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = Table(kind);
        // The own seat is chair 1 here.
        data.get()->RoomUsers->OwnChair = 1;
        // The button, panel and change-table values start opposite to what the idle table should
        // leave, so a step that does not run is noticed. For A the button and counters must keep
        // these starting values.
        table->changeTableButtonB->SetActive(false);
        table->autoPlayPanel->SetActive(true);
        GameGlobals::TableChangeCount = 3;
        GameGlobals::TableChangeReady = false;
        // Establishes that no clock is running yet; otherwise the clock checks after the frame
        // would prove nothing.
        for (int32_t seat = 0; seat < 3; ++seat)
            ASSERT_FALSE(ClockRuns(table, seat));
        // No voice: the idle steps still run.
        GameEvents::RaiseFrame106(ResultPayload(kind.letter, {.winner = 0, .source = 2, .noVoice = true}));
        EXPECT_TRUE(table->resultShown);
        EXPECT_FALSE(table->autoPlayPanel->get_activeSelf());
        const bool idle = kind.letter != 'A';
        EXPECT_EQ(table->gameStatus, idle ? 0 : 102);
        EXPECT_EQ(table->changeTableButtonB->get_activeSelf(), idle);
        EXPECT_EQ(GameGlobals::TableChangeCount, idle ? 0 : 3);
        EXPECT_EQ(GameGlobals::TableChangeReady, idle);
        EXPECT_EQ(ClockRuns(table, 0), idle);
        EXPECT_EQ(ClockRuns(table, 2), idle);
        EXPECT_EQ(LabelText(table->remainingCardsLabel) == TableController::kResultIdleText, idle);
        // The own seat's clock is the result's: when it runs out the player leaves the seat.
        EXPECT_TRUE(ClockRuns(table, 1));
        Queued();
        // B's clock is shorter than that of the other three, so each run goes just past its own
        // expiry.
        Run(kind.letter == 'B' ? 18.0 : 23.0);
        const std::vector<Sent> sent = Queued();
        // Searches for the request instead of comparing the whole list, because other messages may
        // be queued while the clocks run down.
        EXPECT_NE(std::find(sent.begin(), sent.end(), Sent{202, 103}), sent.end()) << "the stand-up request";
        Leave(kind);
    }
}
TEST_F(ResultFrame, AFrameCutShortReadsZerosSoSeatZeroIsTheWinner)
{
    for (const char letter : {'A', 'C', 'D'})
    {
        SCOPED_TRACE(letter);
        const ControllerKind& kind = kControllers[letter - 'A'];
        Table(kind);
        // Despite its name, `cut` holds the complete payload, with seat 2 as winner and non-zero
        // scores. The frame raised below is `head`, its first three bytes.
        rt::Ref<ByteArray> cut = ResultPayload(letter, {.winner = 2, .source = 1, .scores = {7, 8, 9}});
        rt::Ref<ByteArray> head = rt::NewArray<uint8_t>(3);
        for (int32_t i = 0; i < 3; ++i)
            (*head)[i] = (*cut)[i];
        GameEvents::RaiseFrame106(head);
        ASSERT_TRUE(Alive(ResultPanelObject()));
        // Seat 0 is a valid seat, so zeros do not read as "no winner", which would need 0xFFFF.
        // The panel opens with seat 0 in the winner area, and nothing of the original seat 2 or
        // its scores may show.
        EXPECT_EQ(PanelText("Winner"), "P1000");
        for (int32_t chair = 0; chair < 3; ++chair)
            EXPECT_EQ(RowText(chair, 1), "0");
        // With zeros throughout, seat 0 is both winner and source, and as in any such round the
        // winner's tag is the one displayed.
        EXPECT_EQ(RowText(0, 3), RoundResultPanel::kWinnerTag);
        Leave(kind);
    }
}
} // namespace
} // namespace table_controller_test
