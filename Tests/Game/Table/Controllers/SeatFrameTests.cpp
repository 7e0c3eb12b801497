// Table B's seat scores (floating scores in the gain and loss colours, the gain effect, an earlier
// score replaced) and seat win (the winner's hand laid out in columns with the held cards marked,
// his finished mark and stopped clock, an own win's cleared hand and allowed table change, a win
// naming no chair), and table C's auto-play mark.
#include "Tests/Game/Table/Controllers/ResultSceneSupport.h"

namespace table_controller_test
{
namespace
{
// Feeds table B serialized score and win records, and table C raw auto-play bytes, through the
// game events, then inspects the objects the controller leaves under the seats. Scores and Win
// build the payloads, TableB prepares the scene, and Named and MeldArea find the results. Records
// name chairs while scene objects are found by view position, so checks for a given chair go
// through ViewPosition first. The table must be built before an event is raised, since the checks
// read its scene right after the event returns.
class SeatFrames : public ResultScene
{
protected:
    rt::Ref<TableController> TableB()
    {
        rt::Ref<TableController> table = BuildPlayTable(kControllers[1]);
        // The finished marks start hidden on all eight positions, so an active one later can be
        // credited to the win.
        for (int32_t p = 1; p <= 8; ++p)
            MakeChild(TableController::kFinishedMarkChild, Child(SeatObject(p), TableController::kPanelChild))->SetActive(false);
        return table;
    }
    // Takes the changes in chair order; a shorter list leaves the remaining chairs at the new
    // record's own values.
    static rt::Ref<ByteArray> Scores(const std::vector<int64_t>& changes)
    {
        rt::Ref<table_b::Frame105Record> record = rt::New<table_b::Frame105Record>();
        for (size_t i = 0; i < changes.size(); ++i)
            tn::Set<"scoreChanges">(record, changes[i], int32_t(i));
        return record->Serialize();
    }
    // Collects every direct child of that name, so a test can tell one pop-up from two as well as
    // from none; deeper descendants are not searched.
    static std::vector<GO> Named(const GO& parent, const char* name)
    {
        std::vector<GO> found;
        rt::Ref<OlvexEngine::Transform> t = parent->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            if (U(t->GetChild(i)->get_gameObject()->get_name()) == name)
                found.push_back(t->GetChild(i)->get_gameObject());
        return found;
    }
    // The value is an index one below the low half of the card code: value 5 is laid out as 0x06.
    struct Meld
    {
        int kind, value, variant;
    };
    // B's seat win: winner, source, no-voice flag, the winning hand's melds and loose cards, and the
    // winner's 36 hand bytes.
    static rt::Ref<ByteArray> Win(int32_t winner, int32_t source, const std::vector<Meld>& melds,
                                  std::pair<int, int> loose, const std::vector<int>& hand = {}, bool noVoice = false)
    {
        rt::Ref<table_b::Frame106Record> record = rt::New<table_b::Frame106Record>();
        tn::Set<"winnerSeat">(record, winner);
        tn::Set<"sourceSeat">(record, source);
        tn::Set<"noVoice">(record, noVoice ? 1 : 0);
        rt::Ref<TableBlock29> state = tn::Block<"handState">(record);
        for (size_t i = 0; i < melds.size(); ++i)
        {
            (*tn::Bytes<"meldKinds">(state))[int32_t(i) + 1] = uint8_t(melds[i].kind); // slot 0 left empty
            (*tn::Bytes<"meldValues">(state))[int32_t(i) + 1] = uint8_t(melds[i].value);
            (*tn::Bytes<"meldVariants">(state))[int32_t(i) + 1] = uint8_t(melds[i].variant);
        }
        (*tn::Bytes<"looseCards">(state))[0] = uint8_t(loose.first);
        (*tn::Bytes<"looseCards">(state))[1] = uint8_t(loose.second);
        // Each chair owns 36 bytes, so chair 2's hand starts at 72. Winners such as 0xFFFF or 9
        // have no such block, and writing for them would index past the eight hands.
        if (winner >= 0 && winner < 8)
            for (size_t i = 0; i < hand.size(); ++i)
                (*tn::Bytes<"seatHands">(record))[winner * 36 + int32_t(i)] = uint8_t(hand[i]);
        return record->Serialize();
    }
    static GO MeldArea(const rt::Ref<TableController>& table, int32_t chair)
    {
        return Child(SeatObject(table->ViewPosition(chair)), TableController::kMeldRowChild);
    }
};

TEST_F(SeatFrames, ScoreChangesFloatOverTheirSeatsInTheGainOrLossColour)
{
    rt::Ref<TableController> table = TableB();
    // A frame of zeros comes first, while no pop-up exists yet, to show that an unchanged score
    // draws nothing.
    GameEvents::RaiseFrame105(Scores({0, 0, 0, 0, 0, 0, 0, 0}));
    for (int32_t p = 1; p <= 8; ++p)
        EXPECT_TRUE(Named(SeatObject(p), TableController::kScorePopupName).empty()) << "position " << p;

    GameEvents::RaiseFrame105(Scores({120, 0, 0, -50}));
    const struct
    {
        int32_t chair;
        const char* text;
        OlvexEngine::Color colour;
        size_t gains;
    } cases[] = {{0, "+120", kGain, 1}, {3, "-50", kLoss, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chair);
        GO seat = SeatObject(table->ViewPosition(c.chair));
        const std::vector<GO> pops = Named(seat, TableController::kScorePopupName);
        ASSERT_EQ(pops.size(), 1u);
        rt::Ref<UILabel> label = pops[0]->GetComponent<FloatingScore>()->label;
        EXPECT_EQ(U(label->GetText()), c.text);
        EXPECT_EQ(label->GetColor(), c.colour);
        EXPECT_TRUE(pops[0]->get_activeSelf());
        const OlvexEngine::Vector3 scale = pops[0]->get_transform()->get_localScale();
        EXPECT_EQ(std::make_tuple(scale.x, scale.y, scale.z), std::make_tuple(3.0f, 3.0f, 1.0f));
        EXPECT_EQ(Named(seat, TableController::kScoreGainName).size(), c.gains);
    }
    // Chair 1 had a zero in a frame where other chairs changed, so zeros are skipped chair by
    // chair and not just when the whole frame is zero.
    EXPECT_TRUE(Named(SeatObject(table->ViewPosition(1)), TableController::kScorePopupName).empty());

    // A second change on seat 3 replaces the first pop-up.
    GameEvents::RaiseFrame105(Scores({0, 0, 0, -7}));
    // No frame is run between the two score events, so the old pop-up has to be gone from the
    // seat's children as soon as the second event returns.
    const std::vector<GO> pops = Named(SeatObject(table->ViewPosition(3)), TableController::kScorePopupName);
    ASSERT_EQ(pops.size(), 1u);
    EXPECT_EQ(U(pops[0]->GetComponent<FloatingScore>()->label->GetText()), "-7");
}

TEST_F(SeatFrames, AnOwnWinClearsTheHandAllowsAChangeAndLaysOutTheHandFromTheHeldCounts)
{
    rt::Ref<TableController> table = TableB();
    // The turn, button and change count are set opposite to what the win should leave, so none of
    // the checks below can pass on a starting value.
    table->SetTurnHint(false);
    table->ownTurn = true;
    table->changeTableButtonB->SetActive(false);
    GameGlobals::TableChangeCount = 4;
    table->BuildHand(Bytes({0x03, 0x05, 0x13}));
    // The counts are set by hand after BuildHand: one held card each of value index 2 and 4, which
    // decide the marks in the layout.
    table->faceCounts->Clear();
    table->faceCounts->Add(2, 1);
    table->faceCounts->Add(4, 1);
    // Without cards drawn here, the later check for empty columns would pass without proving
    // anything.
    ASSERT_GT(CodesIn(Column(1)).size() + CodesIn(Column(2)).size() + CodesIn(Column(3)).size(), 0u);
    table->tableCardRootA->SetActive(true);
    MakeChild("Current", table->tableCardRootA);

    // Three melds (a fixed triple on value index 2, a triple and a four of index 5) and one loose
    // card of index 3; a hand state
    // slot left empty takes no column.
    GameEvents::RaiseFrame110(Win(0, 0, {{64, 2, 0}, {1, 5, 0}, {2, 5, 0}}, {3, 0}));
    EXPECT_TRUE(table->turnHintWaiting);
    EXPECT_FALSE(table->ownTurn);
    EXPECT_TRUE(table->changeTableAllowed);
    EXPECT_TRUE(table->changeTableButtonB->get_activeSelf());
    EXPECT_EQ(GameGlobals::TableChangeCount, 0);
    EXPECT_TRUE(GameGlobals::TableChangeReady);
    for (int32_t c = 1; c <= 8; ++c)
        EXPECT_TRUE(CodesIn(Column(c)).empty()) << "column " << c;
    EXPECT_EQ(table->tableCardRootA->get_transform()->get_childCount(), 1) << "the own source keeps the current card";

    const std::vector<Placed> cards = CardsUnder(MeldArea(table, 0));
    // Each entry is code, x, y. Columns stand 40 apart and cards in a column step down by 20. The
    // first meld runs over indexes 2, 3 and 4, so its codes are 0x03, 0x04 and 0x05; a mark adds
    // 0x10, turning the first and last into 0x13 and 0x15.
    const std::vector<Placed> expected = {
        {0x13, 0, 0},   {0x04, 0, -20},  {0x15, 0, -40}, // both held cards marked
        {0x06, 40, 0},  {0x06, 40, -20}, {0x06, 40, -40},
        {0x06, 80, 0},  {0x06, 80, -20}, {0x06, 80, -40}, {0x06, 80, -60},
        {0x04, 120, 0}, // value index 3 is never marked
    };
    EXPECT_EQ(cards, expected);
    EXPECT_TRUE(PanelPart(table->ViewPosition(0), TableController::kFinishedMarkChild)->get_activeSelf());
    EXPECT_FALSE(View(table->ViewPosition(0))->get_activeSelf());
}

TEST_F(SeatFrames, AnotherSeatsWinCountsTheMarkedCardsOfItsOwnHand)
{
    rt::Ref<TableController> table = TableB();
    HearEveryEffect();
    table->changeTableButtonB->SetActive(false);
    // The winner's clock is started so that its disappearance after the win is a real change.
    table->StartSeatCountdown(2, 17, nullptr);
    ASSERT_TRUE(View(table->ViewPosition(2))->get_activeSelf());
    MakeChild("Current", table->tableCardRootA);
    // Seat 2's hand holds two marked fours: the triple of 4 is built anew with both marked.
    GameEvents::RaiseFrame110(Win(2, 1, {{1, 4, 0}}, {4, 0}, {0x15, 0x15, 0x05}));
    EXPECT_FALSE(table->changeTableAllowed);
    EXPECT_FALSE(table->changeTableButtonB->get_activeSelf());
    EXPECT_EQ(table->tableCardRootA->get_transform()->get_childCount(), 0) << "another source's card goes";
    const std::vector<Placed> cards = CardsUnder(MeldArea(table, 2));
    ASSERT_EQ(cards.size(), 4u);
    int marked = 0;
    // Compares the low half and the mark bit separately, so the test does not fix which two of the
    // three cards are marked.
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(cards[i].code & 0x0F, 5);
        marked += (cards[i].code & 0x10) != 0 ? 1 : 0;
    }
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(cards[3], (Placed{0x05, 40, 0})) << "the counts were used up by the meld";
    EXPECT_TRUE(PanelPart(table->ViewPosition(2), TableController::kFinishedMarkChild)->get_activeSelf());
    EXPECT_FALSE(View(table->ViewPosition(2))->get_activeSelf());
    EXPECT_EQ(PlayedEffects(), std::vector<std::string>{std::string(C::kOperationVoicePrefixes[0]) + C::kResultWords[0]});
}

TEST_F(SeatFrames, AWinNamingNoChairOnlyPlaysTheNoWinnerVoice)
{
    const struct
    {
        int32_t winner;
        std::vector<std::string> heard;
    } cases[] = {{0xFFFF, {std::string(C::kOperationVoicePrefixes[0]) + C::kResultWords[2]}}, {9, {}}};
    HearEveryEffect();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.winner);
        rt::Ref<TableController> table = TableB();
        // The list would otherwise carry the first case's voice into the second, which expects
        // nothing.
        PlayedEffects().clear();
        UITools::lastClip = nullptr;
        GameEvents::RaiseFrame110(Win(c.winner, c.winner, {{1, 4, 0}}, {3, 0}));
        EXPECT_EQ(PlayedEffects(), c.heard);
        EXPECT_FALSE(table->changeTableAllowed);
        // With no chair to convert, all eight positions are checked for laid-out cards and
        // finished marks.
        for (int32_t p = 1; p <= 8; ++p)
        {
            EXPECT_EQ(Child(SeatObject(p), TableController::kMeldRowChild)->get_transform()->get_childCount(), 0);
            EXPECT_FALSE(PanelPart(p, TableController::kFinishedMarkChild)->get_activeSelf());
        }
        Leave(kControllers[1]);
    }
}

TEST_F(SeatFrames, TableCShowsItsAutoPlayMarkOnlyForTheOwnSeat)
{
    rt::Ref<TableController> table = BuildPlayTable(kControllers[2]);
    // Chair 2 keeps the own seat distinct from seat 0, the one an empty frame falls back to.
    data.get()->RoomUsers->OwnChair = 2;
    const struct
    {
        int32_t seat;
        int flag;
        bool shown;
    } cases[] = {{2, 0, true}, {0, 1, false}, {2, 1, true}, {1, 0, false}};
    // The expected states alternate, so after the first case each frame has to switch the mark.
    // Seat 2 shows it with flag 0 and with flag 1, while seat 0 hides it despite flag 1: the seat
    // decides, not the flag.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seat);
        GameEvents::RaiseFrame130(Bytes({c.seat, 0, c.flag}));
        EXPECT_EQ(table->autoPlayPanel->get_activeSelf(), c.shown);
    }
    // A frame cut short names seat 0.
    GameEvents::RaiseFrame130(Bytes({2}));
    EXPECT_TRUE(table->autoPlayPanel->get_activeSelf());
    // With no bytes the seat reads as 0, which is not the own chair 2, and the mark goes away.
    GameEvents::RaiseFrame130(Bytes({}));
    EXPECT_FALSE(table->autoPlayPanel->get_activeSelf());
}
} // namespace
} // namespace table_controller_test
