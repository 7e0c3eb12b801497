// The round result (winner area, rows, total, count, the winning hand's columns with marked and
// wild faces, the buttons and their events) and table B's settlement list (rows, words, total,
// a second settlement replacing the first).
#include "Game/App/GameData.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Screens/Table/CardView.h"
#include "Tests/Game/Screens/Table/TableWidgetSupport.h"

#include <type_traits>

namespace table_widgets_test
{
namespace
{
namespace C = ContentNames;
namespace tn = table_names;

// Each test fills a panel from a record or from single values and reads the result back from the
// labels and from the cards under the hand area. The result rows are not part of the panel: they
// are objects under the root, named by chair, which RowLabel finds by chair and column.
class Results : public TableWidgetWorld
{
protected:
    void SetUp() override
    {
        TableWidgetWorld::SetUp();
        // Server type and fixed table are global and decide which buttons a panel shows. They are
        // saved here and put back in TearDown, so a test may change them freely.
        m_SavedMode = GameGlobals::ServerType;
        m_SavedFixed = GameGlobals::FixedTable;
        GameGlobals::ServerType = 2;
        GameGlobals::FixedTable = false;
        for (int chair = 0; chair < 3; ++chair)
        {
            GO row = MakeChild((C::kResultRowPrefix + std::to_string(chair)).c_str(), m_Root);
            // Every label starts as "prefab", which lets a test tell a row that was left alone
            // from one that was cleared to an empty text.
            for (const char* name : C::kResultRowLabels)
                AddScript<UILabel>(MakeChild(name, row))->SetText(S("prefab"));
        }
    }
    void TearDown() override
    {
        GameGlobals::ServerType = m_SavedMode;
        GameGlobals::FixedTable = m_SavedFixed;
        TableWidgetWorld::TearDown();
    }
    // The frame lets the panel set itself up, so whatever the setup reads, such as the server
    // type, must be set before this call.
    rt::Ref<RoundResultPanel> Panel()
    {
        rt::Ref<RoundResultPanel> panel = RoundResultOn(MakeChild("RoundResult", m_Root));
        Frame();
        return panel;
    }
    // A null name is stored as a null entry and not left out, so a chair can be in the map and
    // still have no name.
    static rt::Ref<SeatNames> Names(std::initializer_list<std::pair<int32_t, const char*>> items)
    {
        rt::Ref<SeatNames> names = rt::New<SeatNames>();
        for (const auto& [chair, name] : items)
            names->Add(chair, name ? S(name) : nullptr);
        return names;
    }
    static rt::Ref<CountMap> Counts(const std::vector<std::pair<int32_t, int32_t>>& items)
    {
        rt::Ref<CountMap> counts = rt::New<CountMap>();
        for (const auto& [key, n] : items)
            counts->Add(key, n);
        return counts;
    }
    struct Meld
    {
        int kind, value, third;
    };
    // Builds a record of the given type with fixed amounts that the tests compare with: result
    // card 0x23, total 40, points 22, and scores 10, 20 and 30 for chairs 0 to 2. Only the winner,
    // the melds and the pair differ from case to case.
    template <class R>
    static rt::Ref<R> Record(int32_t winner, std::vector<Meld> melds, std::pair<int, int> pair)
    {
        rt::Ref<R> record = rt::New<R>();
        tn::Set<"winnerSeat">(record, winner);
        tn::Set<"resultCardA">(record, 0x23);
        tn::Set<"resultCardB">(record, 0);
        tn::Set<"sourceSeat">(record, 2);
        tn::Set<"footerAmount">(record, 40);
        // Decided at compile time, so for TableRecordB12 the call is not even instantiated; a
        // plain if would still have to compile for that type.
        if constexpr (!std::is_same_v<R, TableRecordB12>)
            tn::Set<"pointTotal">(record, 22);
        for (int32_t i = 0; i < 3; ++i)
            tn::Set<"seatScores">(record, (i + 1) * 10, i);
        auto hand = tn::Block<"handState">(record);
        tn::Set<"numberA">(hand, 7);
        // One meld is spread over three parallel arrays at the same index, and the pair goes into
        // the first two loose cards. Values are stored as bytes, counted from 0: value 5 is later
        // shown as card code 0x06.
        for (size_t i = 0; i < melds.size(); ++i)
        {
            (*tn::Bytes<"meldKinds">(hand))[int32_t(i)] = uint8_t(melds[i].kind);
            (*tn::Bytes<"meldValues">(hand))[int32_t(i)] = uint8_t(melds[i].value);
            (*tn::Bytes<"meldVariants">(hand))[int32_t(i)] = uint8_t(melds[i].third);
        }
        (*tn::Bytes<"looseCards">(hand))[0] = uint8_t(pair.first);
        (*tn::Bytes<"looseCards">(hand))[1] = uint8_t(pair.second);
        return record;
    }
    struct Placed
    {
        float x, y;
        int32_t code;
        // Lets whole vectors be compared in one check. Positions are compared exactly, without a
        // tolerance.
        bool operator==(const Placed&) const = default;
    };
    // Lists the cards under the hand area in child order. Every child there must have a CardView,
    // and an empty result is how the tests recognise that no hand was laid.
    static std::vector<Placed> HandCards(const rt::Ref<RoundResultPanel>& panel)
    {
        std::vector<Placed> placed;
        rt::Ref<OlvexEngine::Transform> t = panel->handArea->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            rt::Ref<OlvexEngine::Transform> child = t->GetChild(i);
            placed.push_back({child->get_localPosition().x, child->get_localPosition().y,
                              child->get_gameObject()->GetComponent<CardView>()->GetCode()});
        }
        return placed;
    }
    static std::string Text(const GO& go) { return U(go->GetComponent<UILabel>()->GetText()); }

    int32_t m_SavedMode = 0;
    bool m_SavedFixed = false;
};

TEST_F(Results, TheCountAndTotalFollowTheirRules)
{
    // The rows fit one count for each full 5 points above 10: 17 is 7 above and shows 1, 27 is 17
    // above and shows 3. Values of 10 or less show 0 and never a negative count.
    const struct
    {
        int32_t countValue;
        const char* shown;
    } counts[] = {{17, "1"}, {22, "2"}, {16, "1"}, {0, "0"}, {10, "0"}, {27, "3"}};
    rt::Ref<RoundResultPanel> panel = Panel();
    for (const auto& c : counts)
    {
        SCOPED_TRACE(c.countValue);
        panel->FillSummary(Names({}), 0, 0, rt::NewArray<int64_t>(3), 0, -5, false, RoundResultPanel::kNoWinner,
                           c.countValue, 0);
        EXPECT_EQ(U(panel->countLabel->GetText()), c.shown);
        EXPECT_EQ(U(panel->totalLabel->GetText()), "Total: -5 points") << "a loss shows the server's amount";
    }
    panel->FillSummary(Names({}), 0, 0, rt::NewArray<int64_t>(3), 0, 35, false, 0, 0, 0);
    EXPECT_EQ(U(panel->totalLabel->GetText()), "Total: 35 points");
}

TEST_F(Results, AWinnerShowsNameCardsRowsAndHandColumns)
{
    rt::Ref<RoundResultPanel> panel = Panel();
    // Three triples of values 0, 3 and 5 and a pair of value 7, won by chair 1.
    auto record = Record<TableRecordAD12>(1, {{1, 0, 0}, {1, 3, 0}, {1, 5, 0}}, {7, 7});
    panel->ShowRound(record, Counts({}), Names({{0, "Ann"}, {1, "Bo"}, {2, nullptr}}));

    EXPECT_EQ(Text(panel->winnerNameLabel), "Bo");
    EXPECT_EQ(Text(panel->handValueLabel), "7");
    EXPECT_TRUE(panel->cardImage1->get_activeSelf());
    EXPECT_EQ(panel->cardImage1->GetComponent<CardView>()->GetCode(), 0x23);
    // Comes from the record's 22 points, not from its amount of 40.
    EXPECT_EQ(U(panel->countLabel->GetText()), "2");
    EXPECT_EQ(U(panel->totalLabel->GetText()), "Total: 40 points");
    const struct
    {
        int32_t chair;
        const char* texts[4];
    } rows[] = {{0, {"Ann", "10", "", ""}}, {1, {"Bo", "20", "", "Winner"}},
                {2, {"prefab", "prefab", "prefab", "prefab"}}}; // chair 2 has no name: the prefab's texts
    for (const auto& row : rows)
        for (int32_t column = 0; column < 4; ++column)
            EXPECT_EQ(U(RoundResultPanel::RowLabel(row.chair, column)->GetText()), row.texts[column])
                << row.chair << "/" << column;

    // Each meld is a column 35 further right, with its cards 20 apart downwards. The pair makes
    // the fourth column at x 105. Codes are value + 1, so the triple of value 3 is three times
    // 0x04.
    const std::vector<Placed> expected = {{0, 0, 0x01},   {0, -20, 0x01},  {0, -40, 0x01},  {35, 0, 0x04},
                                          {35, -20, 0x04}, {35, -40, 0x04}, {70, 0, 0x06},   {70, -20, 0x06},
                                          {70, -40, 0x06}, {105, 0, 0x08},  {105, -20, 0x08}};
    EXPECT_EQ(HandCards(panel), expected);
}

TEST_F(Results, NoWinnerOrAFlaggedRoundShowsItsTextAndNoHand)
{
    const struct
    {
        const char* what;
        int32_t winner;
        bool flag;
        const char* text;
    } cases[] = {
        {"no winner", RoundResultPanel::kNoWinner, false, RoundResultPanel::kNoWinnerText},
        {"flagged with a winner", 0, true, RoundResultPanel::kFlaggedText},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<RoundResultPanel> panel = Panel();
        // The record does carry a triple and a pair, so an empty hand area comes from the rule and
        // not from a lack of cards.
        auto record = Record<TableRecordAD12>(c.winner, {{1, 0, 0}}, {1, 1});
        // The flag wins over a valid winner: chair 0 has a name and a hand here, and still only
        // the text is shown.
        tn::Set<"noVoice">(record, c.flag ? 1 : 0);
        panel->ShowRound(record, Counts({}), Names({{0, "Ann"}}));
        EXPECT_EQ(Text(panel->summaryLabel), c.text);
        EXPECT_FALSE(panel->cardImage1->get_activeSelf());
        EXPECT_FALSE(panel->cardImage2->get_activeSelf());
        EXPECT_TRUE(HandCards(panel).empty());
        EXPECT_EQ(U(RoundResultPanel::RowLabel(0, 0)->GetText()), "Ann") << "rows are still filled";
        EXPECT_EQ(U(panel->totalLabel->GetText()), "Total: 40 points");
        // The next case builds a new panel under the same root, so this one goes at once.
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
    }
}

TEST_F(Results, AWinnerWithoutANameLeavesTheAreaButFillsTheRows)
{
    rt::Ref<RoundResultPanel> panel = Panel();
    // Winner 2 is not in the name map. The winner's name stays empty, yet chair 0 gets its row,
    // without the winner's word in column 3 because it did not win.
    panel->FillSummary(Names({{0, "Ann"}}), 0x05, 1, rt::NewArray<int64_t>(3), 0, 0, false, 2, 0, 3);
    EXPECT_EQ(Text(panel->winnerNameLabel), "");
    EXPECT_EQ(U(RoundResultPanel::RowLabel(0, 0)->GetText()), "Ann");
    EXPECT_EQ(U(RoundResultPanel::RowLabel(0, 3)->GetText()), "");
}

// Kind 64 is a run of three values from its first one, kind 1 a triple. Each marked face uses up
// one held card. In the first case the run 2, 3, 4 marks both ends as 0x13 and 0x15, so the pair
// 4, 2 stays plain. In the second, the run 3, 4, 5 takes one of two held cards of value 4 for its
// middle, and the other marks the first card of the pair.
TEST_F(Results, HeldCardsAreMarkedAndUsedOnce)
{
    const struct
    {
        const char* what;
        std::vector<Meld> melds;
        std::pair<int, int> pair;
        std::vector<std::pair<int32_t, int32_t>> counts;
        std::vector<int32_t> codes;
    } cases[] = {
        {"a run of value 2 uses keys 2 and 4 at its ends", {{64, 2, 0}}, {4, 2}, {{2, 1}, {4, 1}},
         {0x13, 0x04, 0x15, 0x05, 0x03}},
        {"an odd run uses the next key in the middle", {{64, 3, 0}}, {4, 4}, {{4, 2}}, {0x04, 0x15, 0x06, 0x15, 0x05}},
        {"a triple with held cards is rebuilt with them", {{1, 4, 0}}, {4, 4}, {{4, 1}},
         {0x15, 0x05, 0x05, 0x05, 0x05}},
        {"the pair takes what is left", {}, {2, 2}, {{2, 1}}, {0x13, 0x03}},
        {"odd pair values are never marked", {}, {3, 3}, {{3, 2}}, {0x04, 0x04}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<RoundResultPanel> panel = Panel();
        rt::Ref<CountMap> given = Counts(c.counts);
        // Called directly with the hand, past the checks for winner and flag, so only the laying
        // of the cards is tested.
        panel->ShowWinningHand(tn::Block<"handState">(Record<TableRecordAD12>(0, c.melds, c.pair)), given, nullptr);
        std::vector<int32_t> codes;
        for (const Placed& p : HandCards(panel))
            codes.push_back(p.code);
        EXPECT_EQ(codes, c.codes);
        // Cards are used up while the hand is laid, so that bookkeeping must not remove entries
        // from the map passed in.
        EXPECT_EQ(given->get_Count(), int32_t(c.counts.size())) << "the caller's counts stay as they were";
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
    }
}

TEST_F(Results, AWildCardStandsForTheFirstCardOfItsValueOnly)
{
    GameGlobals::GameKind = 301;
    rt::Ref<RoundResultPanel> panel = Panel();
    auto record = Record<TableRecordC12>(0, {{1, 5, 0}, {1, 5, 0}}, {1, 1});
    // One wild card stands for value 5, and 255 marks the second entry as empty. Two triples of
    // that value follow, so it becomes visible that only the first of their six cards turns into
    // 49.
    auto hand = tn::Block<"handState">(record);
    (*tn::Bytes<"wildCards">(hand))[0] = 5;
    (*tn::Bytes<"wildCards">(hand))[1] = 255;
    panel->ShowRoundC(record, Counts({}), Names({{0, "Ann"}}));
    std::vector<int32_t> codes;
    for (const Placed& p : HandCards(panel))
        codes.push_back(p.code);
    EXPECT_EQ(codes, (std::vector<int32_t>{49, 0x06, 0x06, 0x06, 0x06, 0x06, 0x02, 0x02}));
    // The two checks pull in opposite directions: the used wild entry is written back into the
    // caller's record, while the loose cards must keep their values there.
    EXPECT_EQ((*tn::Bytes<"wildCards">(hand))[0], 255) << "the wild entry is used up";
    EXPECT_EQ((*tn::Bytes<"looseCards">(hand))[0], 1) << "the record's pair stays: the copy's was rewritten";
}

TEST_F(Results, EachButtonRaisesItsEventAndClosesThePanel)
{
    // One click on each of three panels: after the loop every event must have been raised exactly
    // once.
    int closed = 0, ui4 = 0, ui5 = 0;
    GameEvents::AddPopupClosed(rt::MakeDelegate<void()>([&] { ++closed; }));
    GameEvents::AddTableUi4(rt::MakeDelegate<void()>([&] { ++ui4; }));
    GameEvents::AddTableUi5(rt::MakeDelegate<void()>([&] { ++ui5; }));
    for (int button = 1; button <= 3; ++button)
    {
        rt::Ref<RoundResultPanel> panel = Panel();
        GO go = panel->get_gameObject();
        Click(button == 1 ? panel->button1 : button == 2 ? panel->button2 : panel->button3);
        Frame();
        EXPECT_FALSE(screens_test::Alive(go)) << button;
    }
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ui4, 1);
    EXPECT_EQ(ui5, 1);
}

// With server type 2, a fixed table takes away only button 2. Type 16 leaves only button 1, and
// type 4 only button 2, which then also gets its own text.
TEST_F(Results, RoomModesHideButtons)
{
    const struct
    {
        int32_t mode;
        bool fixedTable;
        bool shown[3];
        const char* button2Text;
    } cases[] = {
        {2, false, {true, true, true}, ""},
        {2, true, {true, false, true}, ""},
        {16, false, {true, false, false}, ""},
        {4, false, {false, true, false}, RoundResultPanel::kRoomButtonText},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Both globals are set before Panel(), because the buttons are checked right after the
        // setup and not refreshed later.
        GameGlobals::ServerType = c.mode;
        GameGlobals::FixedTable = c.fixedTable;
        rt::Ref<RoundResultPanel> panel = Panel();
        EXPECT_EQ(panel->button1->get_activeSelf(), c.shown[0]);
        EXPECT_EQ(panel->button2->get_activeSelf(), c.shown[1]);
        EXPECT_EQ(panel->button3->get_activeSelf(), c.shown[2]);
        EXPECT_EQ(Text(Child(panel->button2, RoundResultPanel::kButtonLabelChild)), c.button2Text);
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
    }
}

// Here row 0 belongs to the own chair, number 5, and not to chair 0. The name "Ann" in the map
// must therefore not show up, and the other rows are emptied instead of keeping "prefab".
TEST_F(Results, TableBShowsOnlyTheOwnRowAndKeepsTotalAndCount)
{
    rt::Ref<GameData> saved = GameData::Instance;
    rt::Ref<GameData> data = rt::New<GameData>();
    data->get_RoomUsers()->OwnChair = 5;
    GameData::Instance = data;
    GameGlobals::GameKind = 10;
    const struct
    {
        const char* what;
        bool flag;
        int32_t ownScore;
        const char* row0[4];
        bool hand;
    } cases[] = {
        {"own chair scored and won", false, -30, {"Eve", "-30", "", "Winner"}, true},
        {"flagged: the winner's name but no hand", true, 12, {"Eve", "12", "", "Winner"}, false},
        {"own score 0: no row", false, 0, {"", "", "", ""}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<RoundResultPanel> panel = Panel();
        // A marker text: it is still there afterwards only if table B leaves the total alone.
        panel->totalLabel->SetText(S("kept"));
        auto record = Record<TableRecordB12>(5, {{1, 0, 0}}, {1, 1});
        // Overwrites the three scores Record has set. Every other chair gets 7, so a row filled
        // from the wrong chair would be noticed.
        for (int32_t chair = 0; chair < 8; ++chair)
            tn::Set<"seatScores">(record, chair == 5 ? c.ownScore : 7, chair);
        tn::Set<"noVoice">(record, c.flag ? 1 : 0);
        panel->ShowRoundB(record, Counts({}), Names({{0, "Ann"}, {5, "Eve"}}));
        EXPECT_EQ(Text(panel->winnerNameLabel), "Eve");
        for (int32_t column = 0; column < 4; ++column)
            EXPECT_EQ(U(RoundResultPanel::RowLabel(0, column)->GetText()), c.row0[column]) << column;
        EXPECT_EQ(U(RoundResultPanel::RowLabel(1, 0)->GetText()), "") << "the other rows are cleared";
        EXPECT_EQ(U(panel->totalLabel->GetText()), "kept");
        EXPECT_EQ(HandCards(panel).empty(), !c.hand);
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
    }
    // The loop uses EXPECT checks, which do not leave the test when they fail, so this line is
    // still reached. An ASSERT above would skip it and leave the test's data behind for later
    // tests.
    GameData::Instance = saved;
}

// Builds on Results for the name map and for the saving and restoring of the server type.
class Settlement : public Results
{
protected:
    rt::Ref<SettlementListPopup> Popup()
    {
        rt::Ref<SettlementListPopup> popup = SettlementOn(MakeChild("Settlement", m_Root));
        Frame();
        return popup;
    }
    // There are always eight entries, one per chair; those not given stay 0. More than eight
    // values would run past the array.
    static rt::Ref<Int64Array> Scores(std::vector<int64_t> values)
    {
        rt::Ref<Int64Array> scores = rt::NewArray<int64_t>(8);
        for (size_t i = 0; i < values.size(); ++i)
            (*scores)[int32_t(i)] = values[i];
        return scores;
    }
};

// The sign of the score chooses the word: 0 is Draw, -1 Lose, 1 Win. Chairs 3 to 7 have scores too
// but no name, and so get no row.
TEST_F(Settlement, OneRowPerNamedChairWithItsWord)
{
    rt::Ref<SettlementListPopup> popup = Popup();
    rt::Ref<rt::Array<int32_t>> seconds = rt::NewArray<int32_t>(8);
    (*seconds)[2] = 9;
    popup->ShowSettlement(Scores({0, -1, 1}), seconds, -20, Names({{0, "Ann"}, {1, "Bo"}, {2, "Cy"}}));
    rt::Ref<OlvexEngine::Transform> list = popup->listRoot->get_transform();
    ASSERT_EQ(list->get_childCount(), 3);
    const char* expected[3][4] = {{"Ann", "0", "0", "Draw"}, {"Bo", "-1", "0", "Lose"}, {"Cy", "1", "9", "Win"}};
    for (int32_t r = 0; r < 3; ++r)
    {
        rt::Ref<OlvexEngine::Transform> row = list->GetChild(r);
        // Every row has the same name, ending in 0, so rows can be told apart only by their place
        // in the list.
        EXPECT_EQ(U(row->get_gameObject()->get_name()), std::string(C::kResultRowPrefix) + "0");
        // The rows stand at 175, 125 and 75.
        EXPECT_EQ(row->get_localPosition().y, 175.0f - 50.0f * float(r));
        ASSERT_EQ(row->get_childCount(), 4);
        for (int32_t l = 0; l < 4; ++l)
        {
            rt::Ref<OlvexEngine::Transform> label = row->GetChild(l);
            EXPECT_EQ(label->get_localPosition().x, SettlementListPopup::kColumns[l]);
            EXPECT_EQ(label->get_localPosition().y, 0.0f);
            rt::Ref<UILabel> widget = label->get_gameObject()->GetComponent<UILabel>();
            EXPECT_EQ(U(widget->GetText()), expected[r][l]);
            EXPECT_EQ(widget->GetDepth(), 3);
            EXPECT_EQ(widget->GetWidth(), 160);
        }
    }
    EXPECT_EQ(U(popup->totalLabel->GetText()), "Total: -20 points") << "a loss shows the server's amount";
}

TEST_F(Settlement, ASecondSettlementLeavesOnlyItsRows)
{
    rt::Ref<SettlementListPopup> popup = Popup();
    rt::Ref<rt::Array<int32_t>> seconds = rt::NewArray<int32_t>(8);
    popup->ShowSettlement(Scores({5, 5, 5}), seconds, 10, Names({{0, "Ann"}, {1, "Bo"}, {2, "Cy"}}));
    // Chair 3 is added to the names before chair 1 and is expected first: the rows follow the
    // order of the map, not the chair numbers.
    popup->ShowSettlement(Scores({1, 2}), seconds, 10, Names({{3, "Di"}, {1, "Bo"}}));
    // The children are counted after a frame, so that rows taken out by the second call have left
    // the list even if their removal waits for the end of the frame.
    Frame();
    rt::Ref<OlvexEngine::Transform> list = popup->listRoot->get_transform();
    ASSERT_EQ(list->get_childCount(), 2);
    EXPECT_EQ(U(list->GetChild(0)->GetChild(0)->get_gameObject()->GetComponent<UILabel>()->GetText()), "Di");
    // Row positions start again from the top: 125 is the second place, not a continuation below
    // the three old rows.
    EXPECT_EQ(list->GetChild(1)->get_localPosition().y, 125.0f);
    EXPECT_EQ(popup->rows->get_Count(), 2);
}

// Type 16 hides only the second button here, while the round result panel hides its third one as
// well.
TEST_F(Settlement, RoomMode16HidesTheSecondButtonAndButtonsCloseWithTheirEvents)
{
    GameGlobals::ServerType = 16;
    rt::Ref<SettlementListPopup> popup = Popup();
    EXPECT_TRUE(popup->button1->get_activeSelf());
    EXPECT_FALSE(popup->button2->get_activeSelf());
    EXPECT_TRUE(popup->button3->get_activeSelf());
    int ui6 = 0;
    GameEvents::AddTableUi6(rt::MakeDelegate<void()>([&] { ++ui6; }));
    GO go = popup->get_gameObject();
    Click(popup->button3);
    Frame();
    EXPECT_EQ(ui6, 1);
    EXPECT_FALSE(screens_test::Alive(go));
}
} // namespace
} // namespace table_widgets_test
