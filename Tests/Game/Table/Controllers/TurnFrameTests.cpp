// The frames of a running game over the four controllers: draws (the wall count never below 0, the
// own card into the hand, the drawing seat's offer, the automatic play), operation results (clocks,
// the centre card, melds and their upgrade, voices and marks), the turn pass (the play phase, the
// own turn, the group offer, the clocks that run on) and the seat counters.
#include "Tests/Game/Table/Controllers/TurnSceneSupport.h"

namespace table_controller_test
{
namespace
{
// Fixture that writes each frame in the record layout of the table's letter, raises it through
// GameEvents as if the server had sent it, and reads the result from the scene. Seats in frames
// are chairs counted from 0, while the widget readers take a drawn position counted from 1, so
// tests convert with ViewPosition. The own chair 0 is drawn at position 1, which is why View(1)
// stands for the own clock.
class TurnFrames : public TurnScene
{
protected:
    // Builds frame 102 when `offers` is set, the turn draw that can carry an offer, and otherwise
    // frame 112, a plain draw. `flags` reaches only frame 102, so passing it with `offers` false
    // has no effect.
    static rt::Ref<ByteArray> Draw(char letter, bool offers, int32_t seat, std::vector<int> cards, int32_t flags = 0)
    {
        // Generic because the record type differs by table letter and by frame; the three fields
        // set here are common to them all.
        auto fill = [&](auto r) {
            names::Set<"count">(r, int32_t(cards.size()));
            // At most two card bytes are written, but `count` takes the whole list size, so
            // callers must pass no more than two cards for the two to agree.
            for (size_t i = 0; i < cards.size() && i < 2; ++i)
                (*names::Bytes<"cards">(r))[int32_t(i)] = uint8_t(cards[i]);
            names::Set<"seat">(r, seat);
        };
        if (!offers)
            return Payload<Frame112Of>(letter, fill);
        return Payload<Frame102Of>(letter, [&](auto r) {
            fill(r);
            names::Set<"actionFlags">(r, flags);
        });
    }
    // `flags` may combine several operations in one result: 0x03 is 0x01 and 0x02 together and
    // still makes a single meld.
    static rt::Ref<ByteArray> Result(char letter, int32_t seat, int32_t flags, int32_t card, int32_t flagged = 0)
    {
        return Payload<Frame104Of>(letter, [&](auto r) {
            names::Set<"seat">(r, seat);
            names::Set<"actionFlags">(r, flags);
            names::Set<"card">(r, card);
            names::Set<"flaggedCount">(r, flagged);
        });
    }
    // A turn pass; at B `startsPlay` is set for an empty offer, as B's server marks the start.
    static rt::Ref<ByteArray> Pass(char letter, int32_t acting, int32_t flags, int32_t card, int32_t next,
                                   int32_t nextFlags, bool startsPlay = false)
    {
        return Payload<Frame124Of>(letter, [&](auto r) {
            names::Set<"actingSeat">(r, acting);
            names::Set<"actionFlags">(r, flags);
            names::Set<"card">(r, card);
            names::Set<"nextSeat">(r, next);
            names::Set<"nextFlags">(r, nextFlags);
            // Only the record type TableRecordB4 gets this field. The test has to be `if
            // constexpr` inside the generic lambda, so that the Set call is discarded for the
            // other families instead of being compiled against records it does not fit.
            if constexpr (std::is_same_v<decltype(r), rt::Ref<TableRecordB4>>)
                names::Set<"startsPlay">(r, startsPlay ? 1 : 0);
        });
    }
    static GO Mark(int32_t position) { return Child(SeatObject(position), TableController::kActionMarkChild); }
    // Sprite names end in the flags written in decimal: 0x02 gives action_2, 0x20 gives action_32,
    // and 0x120, the upgrade of a meld, gives action_288.
    static std::string MarkSprite(int32_t position) { return U(Mark(position)->GetComponent<UIAtlasSprite>()->GetSpriteName()); }
    static std::string Counter(int32_t position)
    {
        return LabelText(Child(PanelPart(position, TableController::kCounterChild), SeatCounterLabel::kLabelChild));
    }
    // The game has reached the play phase with the own hand dealt.
    rt::Ref<TableController> PlayingTable(const ControllerKind& kind, std::initializer_list<int> hand)
    {
        // The order matters: the state is set and the hand built first, then every clock is
        // stopped, and the records are drained last, so that a test sees only what its own frame
        // sends or starts.
        rt::Ref<TableController> table = BuildPlayTable(kind);
        table->gameStatus = 102;
        table->playPhaseFlag = true;
        table->BuildHand(Bytes(hand));
        // No clock runs yet (the own ready clock of the seated table stops).
        for (int32_t seat = 0; seat < kind.seats; ++seat)
            table->StopSeatCountdown(seat);
        // Reading the records also empties them; the result is dropped here on purpose.
        Records();
        return table;
    }
    // The deal's opening ended by an empty offer passed to the own seat: the play phase begins
    // with the own turn, holding the card 0x07.
    rt::Ref<TableController> OwnTurnAfterTheOpening(const ControllerKind& kind)
    {
        // PlayingTable leaves the table in play (102), so the status and the flag are put back to
        // the opening before the pass is raised; otherwise the change to 102 could not be
        // observed.
        rt::Ref<TableController> table = PlayingTable(kind, {0x07});
        table->gameStatus = 101;
        table->playPhaseFlag = false;
        // B gives the own turn only to the banker, so chair 0 must bank for this helper to work at
        // all four tables.
        table->bankerSeat = 0;
        // Hidden beforehand so that a visible hint afterwards can only come from the pass.
        table->turnHintObject->SetActive(false);
        // Seat 1 acted with 0x10 on card 0x05 and the offer to chair 0 is empty (next flags 0).
        // The last argument matters only at B, whose record alone carries the start flag.
        GameEvents::RaiseFrame124(Pass(kind.letter, 1, 0x10, 0x05, 0, 0, true));
        return table;
    }
};

// The hand starts with one card, so an own draw of two ends at 3 and any other seat's draw leaves
// it at 1. The wall falls by the cards drawn and stops at 0: a wall of 1 less a draw of 2 would be
// -1 and must show 0.
TEST_F(TurnFrames, EveryDrawLowersTheWallNeverBelowZeroAndOnlyTheOwnCardsJoinTheHand)
{
    const struct
    {
        const char* what;
        bool offers;
        int32_t seat;
        std::vector<int> cards;
        int32_t before;
        int32_t after;
        int32_t hand;
    } cases[] = {
        {"another seat draws two", false, 1, {0x03, 0x04}, 40, 38, 1},
        {"the own seat draws two", false, 0, {0x03, 0x04}, 40, 38, 3},
        {"a wall of one, a draw of two", false, 2, {0x03, 0x04}, 1, 0, 1},
        {"another seat's turn draw", true, 1, {0x03}, 40, 39, 1},
        {"the own turn draw from a wall of one", true, 0, {0x03, 0x04}, 1, 0, 3},
    };
    // Each pairing of table and case builds its own table and ends it with Leave, so no wall
    // count, hand or clock carries over into the next.
    for (const ControllerKind& kind : kControllers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " " + c.what);
            rt::Ref<TableController> table = PlayingTable(kind, {0x07});
            table->remainingCards = c.before;
            const rt::Ref<ByteArray> frame = Draw(kind.letter, c.offers, c.seat, c.cards);
            c.offers ? GameEvents::RaiseFrame102(frame) : GameEvents::RaiseFrame112(frame);
            EXPECT_EQ(table->remainingCards, c.after);
            // The label is compared as well as the field, since a count that is clamped but not
            // redrawn would still show the player the old number.
            EXPECT_EQ(LabelText(table->remainingCardsLabel->get_gameObject()),
                      TableController::kRemainingPrefix + std::to_string(c.after) + TableController::kRemainingSuffix);
            EXPECT_EQ(table->handCards->get_Count(), c.hand);
            // Only a turn draw starts the drawing seat's clock.
            EXPECT_EQ(View(table->ViewPosition(c.seat))->get_activeSelf(), c.offers);
            Leave(kind);
        }
}

// Auto-play at A, B and D sends the card while the draw is being handled and starts no clock; in
// the other cases the card goes out only when the own clock ends.
TEST_F(TurnFrames, TheOwnTurnDrawPlaysAtOnceUnderAutoPlayElseOnItsClock)
{
    for (const ControllerKind& kind : kControllers)
        for (const bool automatic : {true, false})
        {
            SCOPED_TRACE(std::string(1, kind.letter) + (automatic ? " auto-play" : " by hand"));
            // C plays on the server's auto-play: its table always waits for the clock.
            const bool atOnce = automatic && kind.letter != 'C';
            rt::Ref<TableController> table = PlayingTable(kind, {0x07});
            table->autoPlay = automatic;
            table->SetTurnHint(true);
            GameEvents::RaiseFrame102(Draw(kind.letter, true, 0, {0x06}));
            EXPECT_TRUE(table->ownTurn);
            EXPECT_EQ(HintText(table), TableController::kHintOwnTurn);
            // The count is 2 even where auto-play has already sent a card: sending does not take
            // the card out of the hand.
            EXPECT_EQ(table->handCards->get_Count(), 2);
            if (atOnce)
            {
                EXPECT_EQ(Records().size(), 1u) << "the play goes out in the same step";
                EXPECT_FALSE(View(1)->get_activeSelf()) << "no clock";
            }
            else
            {
                EXPECT_TRUE(View(1)->get_activeSelf());
                // OwnClockRunsOut drains the records first and checks that nothing is sent until
                // two seconds before the end, so the one record counted here comes from the clock.
                const std::vector<Record> played = OwnClockRunsOut(kind);
                ASSERT_EQ(played.size(), 1u);
                // The second element of a record is its sub-command: 1 is a card played, 2 the
                // answer to an offer.
                EXPECT_EQ(std::get<1>(played[0]), 1);
            }
            Leave(kind);
        }
}

// The popup depends on the flags and on the cards held together. The hand has four 0x03 and the
// table a meld of 0x05, so 0x20 with one 0x05 drawn can extend the meld, while with two drawn the
// groups are offered instead. Bits that a popup handles leave pendingActionFlags and the rest
// stay: 0x81 opens the claim and leaves 0x01, and 0x08 opens nothing and stays whole.
TEST_F(TurnFrames, TheTurnDrawsOfferOpensTheClaimTheUpgradeOrTheGroups)
{
    const struct
    {
        const char* what;
        int32_t flags;
        std::vector<int> cards;
        const char* opens;
        int32_t pending;
    } cases[] = {
        {"claim", 0x81, {0x06}, "claim", 0x01},
        {"one card onto the four-card meld", 0x20, {0x05}, TableController::kUpgradePopupName, 0},
        {"two cards: the groups even over the meld", 0x20, {0x05, 0x05}, TableController::kChoicePanelName, 0},
        {"groups", 0x10, {0x06}, TableController::kChoicePanelName, 0},
        {"unhandled bit", 0x08, {0x06}, nullptr, 0x08},
    };
    for (const ControllerKind& kind : kControllers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " " + c.what);
            rt::Ref<TableController> table = PlayingTable(kind, {0x03, 0x03, 0x03, 0x03});
            table->PlaceMeld(0, 0x02, 0x05, 0);
            GameEvents::RaiseFrame102(Draw(kind.letter, true, 0, c.cards, c.flags));
            // The claim popup's name depends on the table, so the row holds the word "claim" and
            // the real name is put in here. A null row means that none of the three popups may be
            // alive.
            const std::string opens = c.opens == nullptr ? "" : std::string(c.opens) == "claim" ? ClaimName(kind) : c.opens;
            // All three popups are checked for each case, so a second popup opened beside the
            // expected one fails too.
            for (const char* popup : {ClaimName(kind), TableController::kUpgradePopupName, TableController::kChoicePanelName})
                EXPECT_EQ(Alive(Find(popup)), opens == popup) << popup;
            EXPECT_EQ(table->pendingActionFlags, c.pending);
            EXPECT_EQ(table->pendingActionCard, 0u);
            Leave(kind);
        }
}

TEST_F(TurnFrames, AtTableCADrawnWildCardIsCountedAsItJoinsTheHand)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = PlayingTable(kind, {0x07});
        // Zeroed so that the count afterwards comes from the draw alone and not from building the
        // hand.
        table->extraCardCount = 0;
        // 0x31 is C's wild card, value index 22 there.
        GameEvents::RaiseFrame112(Draw(kind.letter, false, 0, {0x31, 0x06}));
        EXPECT_EQ(table->extraCardCount, kind.letter == 'C' ? 1 : 0);
        // The wild card is counted in addition to joining the hand, not in place of it: 1 card
        // held and 2 drawn make 3 at every table.
        EXPECT_EQ(table->handCards->get_Count(), 3);
        Leave(kind);
    }
}

// With flags 0 the result names no operation: A, B and D still start the acting seat's clock, C
// does not, and the hint stays as it was.
TEST_F(TurnFrames, AnOperationResultRestartsTheActingSeatsClockButCOnlyForAnOperation)
{
    for (const ControllerKind& kind : kControllers)
        for (const int32_t seat : {0, 1})
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " seat " + std::to_string(seat));
            rt::Ref<TableController> table = PlayingTable(kind, {0x07});
            table->SetTurnHint(true);
            GameEvents::RaiseFrame104(Result(kind.letter, seat, 0, 0x07));
            EXPECT_EQ(View(table->ViewPosition(seat))->get_activeSelf(), kind.letter != 'C');
            EXPECT_EQ(HintText(table), TableController::kHintWaiting) << "no operation, no hint change";
            // One empty 400/10 frame answers the result whichever seat acted, the own or another.
            EXPECT_EQ(Records(), (std::vector<Record>{{400, 10, {}}}));
            Leave(kind);
        }
}

// The flags 0x03 hold two operations. Each is voiced, the lower bit first, yet they make one meld,
// and the single mark ends on the later one, 0x02.
TEST_F(TurnFrames, AnotherSeatsMeldTakesTheCentreCardAndIsSpokenAndMarkedPerOperation)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = PlayingTable(kind, {0x07});
        HearEveryEffect();
        GameEvents::RaiseFrame101(PlayedFrame(2, 0x05));
        // Lets the played card land, so that the meld takes it from the centre and not from its
        // flight.
        Run(0.7);
        ASSERT_EQ(CardsUnder(table->tableCardRootA).size(), 1u);
        // Forgets the sounds of the play itself, so the list below holds only the operation's
        // voices.
        PlayedEffects().clear();
        GameEvents::RaiseFrame104(Result(kind.letter, 1, 0x03, 0x05, 1));
        EXPECT_TRUE(CardsUnder(table->tableCardRootA).empty());
        // The centre is already empty before this frame, because cards are detached at once; the
        // objects are destroyed only at the frame's end, so the check for a live flying card has
        // to wait for it.
        Frame();
        EXPECT_FALSE(Alive(FlyingCard()));
        EXPECT_EQ(MeldsAt(table->ViewPosition(1)), 1);
        EXPECT_EQ(PlayedEffects(), (std::vector<std::string>{"op_m_chi", "op_m_peng"}));
        // B shows no marks; the others show the last operation's.
        EXPECT_EQ(Mark(table->ViewPosition(1))->get_activeSelf(), kind.letter != 'B');
        if (kind.letter != 'B')
            EXPECT_EQ(MarkSprite(table->ViewPosition(1)), "action_2");
        Leave(kind);
    }
}

// A card played before the one the meld takes may still be in the centre (it was flying when the
// next card was played, so it joined the centre late): the meld takes only its own card, in flight
// or landed, and the earlier card moves on to the discard row with the next play.
TEST_F(TurnFrames, AMeldTakesOnlyItsCardAndAnEarlierCardInTheCentreMovesOnToTheRow)
{
    for (const bool landed : {false, true})
        for (const ControllerKind& kind : kControllers)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + (landed ? " landed" : " flying"));
            rt::Ref<TableController> table = PlayingTable(kind, {0x07});
            GameEvents::RaiseFrame101(PlayedFrame(1, 0x04));
            // No time runs between the two plays, so both cards are in the air together. That is
            // how 0x04 comes to be in the centre beside 0x05 instead of moving on to the row.
            GameEvents::RaiseFrame101(PlayedFrame(2, 0x05));
            if (landed)
                Run(0.7);
            GameEvents::RaiseFrame104(Result(kind.letter, 1, 0x02, 0x05, 0));
            // In the flying case this gives 0x04 time to land; without it the centre would still
            // be empty when it is read.
            Run(0.7);
            std::vector<int32_t> centre;
            for (const Placed& card : CardsUnder(table->tableCardRootA))
                centre.push_back(card.code);
            EXPECT_EQ(centre, std::vector<int32_t>{0x04}) << "the earlier card stays, the taken one is gone";
            // Nothing may be left on the overlay: a taken card that went on flying would still be
            // a child there.
            EXPECT_EQ(table->overlayRoot->get_transform()->get_childCount(), 0);
            EXPECT_EQ(MeldsAt(table->ViewPosition(1)), 1);
            // The next play moves the leftover 0x04 to the discard row at once, before 0x09 has
            // landed.
            GameEvents::RaiseFrame101(PlayedFrame(2, 0x09));
            ASSERT_EQ(CardsUnder(table->tableCardRootB).size(), 1u);
            EXPECT_EQ(CardsUnder(table->tableCardRootB)[0].code, 0x04);
            Leave(kind);
        }
}

// All three cases raise the same result, 0x20 on 0x05 by chair 0, and only the holdings differ.
// With the meld in place the card leaves the hand (2 to 1) and the meld grows; with two cards in
// hand all 3 stay and the value changes lists; with one card and no meld nothing moves, though the
// operation is still voiced and marked.
TEST_F(TurnFrames, TheOwnFifthCardUpgradesItsFourCardMeldElseItIsKeptAsAGroup)
{
    const struct
    {
        const char* what;
        std::vector<int> hand;
        bool meld;
        int32_t handAfter;
        bool kept; // the value moves from the four-groups' list to the five-groups'
        const char* voice;
        const char* sprite;
    } cases[] = {
        {"one card and the meld", {0x05, 0x03}, true, 1, false, "op_m_long_up", "action_288"},
        {"one card, no meld", {0x05, 0x03}, false, 2, false, "op_m_long", "action_32"},
        {"two cards", {0x05, 0x05, 0x03}, false, 3, true, "op_m_long", "action_32"},
    };
    for (const ControllerKind& kind : kControllers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " " + c.what);
            rt::Ref<TableController> table = BuildPlayTable(kind);
            const int32_t v = CardFace::ValueIndex(0x05);
            table->gameStatus = 102;
            rt::Ref<ByteArray> hand = rt::NewArray<uint8_t>(int32_t(c.hand.size()));
            for (size_t i = 0; i < c.hand.size(); ++i)
                (*hand)[int32_t(i)] = uint8_t(c.hand[i]);
            table->BuildHand(hand);
            if (c.meld)
                table->PlaceMeld(0, 0x02, 0x05, 0);
            // The value is put into the four-groups' list in every case, so the rows where it must
            // not move are tested as well as the one where it must.
            table->intListB->Add(v);
            HearEveryEffect();
            GameEvents::RaiseFrame104(Result(kind.letter, 0, 0x20, 0x05));
            EXPECT_EQ(table->handCards->get_Count(), c.handAfter);
            EXPECT_EQ(MeldsAt(table->ViewPosition(0)), c.meld ? 1 : 0) << "upgraded in place";
            // Own melds are looked up by the card's value index, not by its code. The kind changes
            // from 0x02 to 0x20 on the same row entry.
            if (c.meld)
                EXPECT_EQ(SeatWidgets().MeldKind(table->ownMelds->get_Item(v).get()), 0x20);
            EXPECT_EQ(Values(table->intListA), c.kept ? std::vector<int32_t>{v} : std::vector<int32_t>{});
            EXPECT_EQ(Values(table->intListB), c.kept ? std::vector<int32_t>{} : std::vector<int32_t>{v});
            EXPECT_EQ(PlayedEffects(), (std::vector<std::string>{c.voice}));
            if (kind.letter != 'B')
                EXPECT_EQ(MarkSprite(table->ViewPosition(0)), c.sprite);
            EXPECT_TRUE(table->ownTurn);
            EXPECT_EQ(HintText(table), TableController::kHintOwnTurn);
            Leave(kind);
        }
}

TEST_F(TurnFrames, AnEmptyOfferToTheOwnSeatStartsThePlayPhaseWithTheOwnTurn)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = OwnTurnAfterTheOpening(kind);
        EXPECT_EQ(table->gameStatus, 102);
        EXPECT_TRUE(table->playPhaseFlag);
        EXPECT_TRUE(table->ownTurn);
        EXPECT_TRUE(table->turnHintObject->get_activeSelf());
        EXPECT_EQ(HintText(table), TableController::kHintOwnTurn);
        EXPECT_EQ(Records(), (std::vector<Record>{{400, 10, {}}}));
        // The clock is 17 seconds at B and 22 elsewhere. At B this runs 15 seconds with nothing
        // sent, then 2.5 more to 17.5, just past the end.
        const std::vector<Record> played = OwnClockRunsOut(kind);
        ASSERT_EQ(played.size(), 1u);
        // 0x07 is the only card in the hand, so the card the clock plays is certain.
        EXPECT_EQ(played[0], (Record{400, 1, {0x07}}));
        Leave(kind);
    }
}

// A play sent ends the own turn's clock: running out before the server's echo came, it would play
// a second card for a turn already played (which the server refuses).
TEST_F(TurnFrames, APlaySentStopsTheOwnClockSoItPlaysNoSecondCard)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = OwnTurnAfterTheOpening(kind);
        ASSERT_TRUE(table->ownTurn);
        ASSERT_TRUE(View(1)->get_activeSelf()) << "the own clock runs";
        // Drops the 400/10 frame that the pass sent, so the next read holds the play alone.
        Records();
        table->SendPlayCard(0x07);
        EXPECT_EQ(Records(), (std::vector<Record>{{400, 1, {0x07}}}));
        // One second beyond the clock's full length, so a clock left running would have played by
        // now.
        Run(ClockSeconds(kind) + 1);
        EXPECT_TRUE(Records().empty()) << "the clock plays nothing after the player's play";
        Leave(kind);
    }
}

// Four passes, each on its own table, show which clocks a pass starts, stops or leaves alone. No
// offer here is empty, so none of them begins the play phase.
TEST_F(TurnFrames, TheNextSeatsOfferAndTheClocksThatRunOn)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        {
            // A group offer to the own seat: the choices, answered empty when their clock runs
            // out; no play clock and no change of phase.
            rt::Ref<TableController> table = PlayingTable(kind, {0x03, 0x03, 0x03, 0x03});
            // Set back to the opening so that an unwanted change to 102 would be noticed. The four
            // 0x03 in the hand give the 0x10 offer a group to choose.
            table->gameStatus = 101;
            GameEvents::RaiseFrame124(Pass(kind.letter, 1, 0, 0, 0, 0x10));
            EXPECT_TRUE(Alive(Find(TableController::kChoicePanelName)));
            EXPECT_EQ(table->gameStatus, 101);
            // Opening the choices uses up the 0x10, so no offer stays pending behind the panel.
            EXPECT_EQ(table->pendingActionFlags, 0);
            EXPECT_FALSE(table->ownTurn);
            Records();
            Run(ClockSeconds(kind) + 1);
            const std::vector<Record> sent = Records();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(std::get<1>(sent[0]), 2) << "the empty answer, not a play";
            Leave(kind);
        }
        {
            // A group offer to another seat runs that seat's clock; the acting seat's stops.
            rt::Ref<TableController> table = PlayingTable(kind, {0x07});
            table->gameStatus = 101;
            // Starts a clock for seat 1 by hand, so the pass has a running clock to stop or to
            // leave.
            table->StartSeatCountdown(1, 22, nullptr);
            GameEvents::RaiseFrame124(Pass(kind.letter, 1, 0, 0, 2, 0x20));
            EXPECT_TRUE(View(table->ViewPosition(2))->get_activeSelf());
            EXPECT_FALSE(View(table->ViewPosition(1))->get_activeSelf());
            EXPECT_EQ(table->gameStatus, 101);
            Leave(kind);
        }
        {
            // The acting seat goes on: its clock keeps running.
            rt::Ref<TableController> table = PlayingTable(kind, {0x07});
            table->gameStatus = 101;
            table->StartSeatCountdown(1, 22, nullptr);
            GameEvents::RaiseFrame124(Pass(kind.letter, 1, 0, 0, 1, 0x20));
            EXPECT_TRUE(View(table->ViewPosition(1))->get_activeSelf());
            Leave(kind);
        }
        {
            // No acting seat: no mark, the lists stay, nobody's clock stops.
            rt::Ref<TableController> table = PlayingTable(kind, {0x07});
            // The offer to seat 2 is the same as two blocks above, but no seat is named as acting,
            // so seat 1's clock survives this time.
            table->StartSeatCountdown(1, 22, nullptr);
            GameEvents::RaiseFrame124(Pass(kind.letter, 0xFFFF, 0, 0, 2, 0x20));
            EXPECT_TRUE(View(table->ViewPosition(1))->get_activeSelf());
            EXPECT_TRUE(Values(table->intListA).empty());
            EXPECT_TRUE(Values(table->intListB).empty());
            Leave(kind);
        }
    }
}

// The flags decide which list takes the value of 0x05: 0x10 puts it in intListB, 0x20 in intListA,
// and the other list stays empty.
TEST_F(TurnFrames, TheGatheringSeatIsMarkedAndTheOwnListsFollowIt)
{
    for (const ControllerKind& kind : kControllers)
        for (const int32_t flags : {0x10, 0x20})
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " flags " + std::to_string(flags));
            rt::Ref<TableController> table = PlayingTable(kind, {0x05, 0x05, 0x05, 0x05, 0x03});
            // 0x08 makes the offer to seat 1 a non-empty one, so the pass is not the kind that
            // starts the play phase.
            GameEvents::RaiseFrame124(Pass(kind.letter, 0, flags, 0x05, 1, 0x08));
            const std::vector<int32_t> value = {CardFace::ValueIndex(0x05)};
            EXPECT_EQ(Values(table->intListB), flags == 0x10 ? value : std::vector<int32_t>{});
            EXPECT_EQ(Values(table->intListA), flags == 0x20 ? value : std::vector<int32_t>{});
            EXPECT_EQ(Mark(table->ViewPosition(0))->get_activeSelf(), kind.letter != 'B');
            if (kind.letter != 'B')
                EXPECT_EQ(MarkSprite(table->ViewPosition(0)), "action_" + std::to_string(flags));
            Leave(kind);
        }
}

// B reads the start from the flag and not from the empty offer: the last row passes the same empty
// offer to the own seat, which banks, and the table still stays at 101. Once play starts, the own
// turn depends on the banker and not on being the next seat.
TEST_F(TurnFrames, AtBThePlayStartsByItsFlagAndTheOwnTurnIsTheBankers)
{
    const ControllerKind& kind = kControllers[1];
    const struct
    {
        const char* what;
        bool startsPlay;
        uint32_t banker;
        bool ownTurn;
        int32_t status;
    } cases[] = {
        {"own seat next, the banker", true, 0, true, 102},
        {"own seat next, not the banker", true, 1, false, 102},
        {"an empty offer without the flag", false, 0, false, 101},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<TableController> table = PlayingTable(kind, {0x07});
        table->gameStatus = 101;
        table->bankerSeat = c.banker;
        table->SetTurnHint(false);
        GameEvents::RaiseFrame124(Pass('B', 1, 0, 0, 0, 0, c.startsPlay));
        EXPECT_EQ(table->gameStatus, c.status);
        EXPECT_EQ(table->ownTurn, c.ownTurn);
        if (c.startsPlay)
        {
            EXPECT_EQ(HintText(table), c.ownTurn ? TableController::kHintOwnTurn : TableController::kHintWaiting);
            EXPECT_TRUE(View(1)->get_activeSelf()) << "the own seat's clock runs either way";
            Records();
            Run(ClockSeconds(kind) + 1);
            // When the own seat is next but does not bank, its clock runs to the end and sends
            // nothing, so a running clock alone does not mean that it is the own turn.
            EXPECT_EQ(Records().size(), c.ownTurn ? 1u : 0u) << "only the own turn's clock plays a card";
        }
        Leave(kind);
    }
}

TEST_F(TurnFrames, SeatCountersShowEachSeatsValueWhereTheSeatIsDrawn)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildPlayTable(kind);
        // Fewer bytes than seats is valid: chairs 0 to 2 take 5, 0 and 7, and any chair beyond the
        // last byte shows 0.
        GameEvents::RaiseFrame160(Bytes({5, 0, 7}));
        for (int32_t seat = 0; seat < kind.seats; ++seat)
            EXPECT_EQ(Counter(table->ViewPosition(seat)), seat == 0 ? "5" : seat == 2 ? "7" : "0") << "seat " << seat;

        // An empty frame sets every counter back to 0 instead of leaving the earlier 5 and 7 on
        // show.
        GameEvents::RaiseFrame160(Bytes({}));
        for (int32_t p = 1; p <= kind.seats; ++p)
            EXPECT_EQ(Counter(p), "0") << "position " << p;

        // One byte more than the table has seats: ignored.
        rt::Ref<ByteArray> longer = rt::NewArray<uint8_t>(kind.seats + 1);
        for (int32_t i = 0; i <= kind.seats; ++i)
            (*longer)[i] = uint8_t(i + 1);
        // Only the surplus byte is ignored, not the frame. The bytes are 1, 2, 3 and so on, so
        // chair 0 shows 1, chair 1 shows 2, and the last value belongs to no seat.
        GameEvents::RaiseFrame160(longer);
        for (int32_t seat = 0; seat < kind.seats; ++seat)
            EXPECT_EQ(Counter(table->ViewPosition(seat)), std::to_string(seat + 1)) << "seat " << seat;
        Leave(kind);
    }
}
} // namespace
} // namespace table_controller_test
