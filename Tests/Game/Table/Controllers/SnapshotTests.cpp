// The table snapshot over the four controllers: the stored game option picks the record it is read
// as, a status no snapshot describes leaves everything alone, the acknowledgement precedes the
// rebuild, discards come back row by row interleaved (B all eight rows), melds and value lists
// come back without empty entries or repeats, and the own seat's decision comes back with its
// prompt or its clock (with no card raised: the play button follows the one the player raises).
#include "Tests/Game/Table/Controllers/TurnSceneSupport.h"

namespace table_controller_test
{
namespace
{
// Snapshots are built as records, raised through NetEvents and checked against the table's fields,
// its scene objects and the records it sends back. The stored status comes first, by RaiseOption
// or by writing gameStatus, because the bytes are read according to it. Payload picks the record
// type for a letter and the lambda fills it by field name, so one description serves four layouts.
// Records hands over what was sent since it was last read, so a bare call before the snapshot
// drops whatever building the table produced.
class Snapshots : public TurnScene
{
protected:
    // A play snapshot with the own hand, the acting seat and its flags.
    static rt::Ref<ByteArray> PlaySnapshot(char letter, int32_t acting, int32_t flags, std::initializer_list<int> hand,
                                           int32_t pendingCard = 0x05)
    {
        // The lambda is generic because each letter brings its own record type. Round 7, banker 1
        // and 30 cards differ on purpose from the 8, 2 and 40 of the opening snapshot, so a test
        // can tell which of the two was applied.
        return Payload<SnapshotPlayOf>(letter, [&](auto r) {
            names::Set<"roundValue">(r, 7);
            names::Set<"bankerSeat">(r, 1);
            names::Set<"actingSeat">(r, acting);
            names::Set<"actionFlags">(r, flags);
            names::Set<"pendingCard">(r, pendingCard);
            names::Set<"remainingCards">(r, 30);
            // Codes are packed from slot 0 and the slots behind them are left alone, so the table
            // must find as many cards as codes were given.
            int32_t i = 0;
            for (int code : hand)
                (*names::Bytes<"ownHand">(r))[i++] = uint8_t(code);
        });
    }
    static rt::Ref<ByteArray> OpeningSnapshot(char letter, int32_t acting, int32_t flags, std::initializer_list<int> hand)
    {
        return Payload<SnapshotOpeningOf>(letter, [&](auto r) {
            names::Set<"roundValue">(r, 8);
            names::Set<"bankerSeat">(r, 2);
            names::Set<"actingSeat">(r, acting);
            names::Set<"actionFlags">(r, flags);
            names::Set<"remainingCards">(r, 40);
            // Compiled for C's opening record alone; the other instances of this lambda drop the
            // branch and need no such field. The value 255 marks an empty slot.
            if constexpr (std::is_same_v<decltype(r), rt::Ref<TableRecordC6>>)
                PutBytes(names::Bytes<"choiceValues">(r), {{0, 255}, {1, 255}}); // no wild card chosen yet
            int32_t i = 0;
            for (int code : hand)
                (*names::Bytes<"ownHand">(r))[i++] = uint8_t(code);
        });
    }
    static std::vector<int> EmptyAnswer(char letter)
    {
        // C answers a group offer with five values, the others with two; they are all zero when
        // the hand has no group to name.
        return letter == 'C' ? std::vector<int>{0, 0, 0, 0, 0} : std::vector<int>{0, 0};
    }
};

TEST_F(Snapshots, TheStoredOptionStatusPicksTheRecordTheSnapshotIsReadAs)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildPlayTable(kind);
        // Without this status the bytes would not be read as an opening record. The play snapshot
        // below needs 102 in the same way.
        RaiseOption(101);
        NetEvents::RaiseServiceRecord(OpeningSnapshot(kind.letter, 1, 0, {0x03, 0x05, 0x07}));
        EXPECT_EQ(table->gameStatus, 101);
        EXPECT_FALSE(table->playPhaseFlag);
        EXPECT_EQ(table->remainingCards, 40) << "read where the opening record keeps it";
        EXPECT_EQ(table->handCards->get_Count(), 3);
        EXPECT_EQ(table->bankerSeat, 2u);
        EXPECT_EQ(LabelText(table->roundLabelObject), "8" + std::string(TableController::kRoundSuffix));
        EXPECT_EQ(LabelText(table->remainingCardsLabel->get_gameObject()),
                  TableController::kRemainingPrefix + std::string("40") + TableController::kRemainingSuffix);
        EXPECT_FALSE(table->readyButton->get_activeSelf());

        RaiseOption(102);
        NetEvents::RaiseServiceRecord(PlaySnapshot(kind.letter, 1, 0, {0x04, 0x06}));
        EXPECT_EQ(table->gameStatus, 102);
        EXPECT_TRUE(table->playPhaseFlag);
        EXPECT_EQ(table->remainingCards, 30);
        // Had the second snapshot been added to the first, the hand would count 3 + 2 = 5.
        EXPECT_EQ(table->handCards->get_Count(), 2) << "the rebuild starts from an empty table";
        EXPECT_EQ(table->bankerSeat, 1u);
        // The count is three at B as well, although B has eight positions: it counts players, not
        // places.
        EXPECT_EQ(table->playersAtStart->get_Count(), 3);
        Leave(kind);
    }
}

TEST_F(Snapshots, AStatusNoSnapshotDescribesIgnoresItAndSendsNothing)
{
    // 100 and 103 are the direct neighbours of the two statuses in play. 0 is absent from the list
    // because an idle snapshot belongs to it.
    for (const ControllerKind& kind : kControllers)
        for (const int32_t status : {5, 100, 103, -1})
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " status " + std::to_string(status));
            rt::Ref<TableController> table = BuildPlayTable(kind);
            // 50 cards and banker 2 differ from the 30 and 1 in the snapshot, so a record that was
            // read after all would show.
            table->remainingCards = 50;
            table->bankerSeat = 2;
            RaiseOption(status);
            Records();
            // Acting seat 0 without flags would hand the own player the turn under status 102,
            // which makes the ownTurn check below count.
            NetEvents::RaiseServiceRecord(PlaySnapshot(kind.letter, 0, 0, {0x03, 0x05}));
            EXPECT_TRUE(Records().empty());
            // The status itself is still taken over; it is the snapshot that is ignored.
            EXPECT_EQ(table->gameStatus, status);
            EXPECT_EQ(table->remainingCards, 50);
            EXPECT_EQ(table->bankerSeat, 2u);
            EXPECT_EQ(table->handCards->get_Count(), 0);
            EXPECT_FALSE(table->ownTurn);
            Leave(kind);
        }
}

TEST_F(Snapshots, TheAcknowledgementGoesOutBeforeTheRebuild)
{
    for (const ControllerKind& kind : kControllers)
        for (const bool opening : {true, false})
        {
            SCOPED_TRACE(std::string(1, kind.letter) + (opening ? " opening" : " play"));
            rt::Ref<TableController> table = BuildPlayTable(kind);
            RaiseOption(opening ? 101 : 102);
            Records();
            // A group offer over a hand without groups is answered at once, during the rebuild.
            NetEvents::RaiseServiceRecord(opening ? OpeningSnapshot(kind.letter, 0, 0x10, {0x03, 0x05})
                                                  : PlaySnapshot(kind.letter, 0, 0x10, {0x03, 0x05}));
            // The order in this list is the point: the acknowledgement 10 has to come before the
            // answer, which goes out as 2 in the opening and as 3 in play. If the rebuild ran
            // first, the two would change places.
            EXPECT_EQ(Records(), (std::vector<Record>{{400, 10, {}}, {400, opening ? 2 : 3, EmptyAnswer(kind.letter)}}));
            Leave(kind);
        }
}

TEST_F(Snapshots, DiscardsComeBackInterleavedByRowAndTheCentreCardFliesIn)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        const bool eightRows = kind.letter == 'B';
        rt::Ref<TableController> table = BuildPlayTable(kind);
        RaiseOption(102);
        NetEvents::RaiseServiceRecord(Payload<SnapshotPlayOf>(kind.letter, [&](auto r) {
            // Another seat acts, so no prompt or turn of the own player mixes with the cards under
            // test.
            names::Set<"actingSeat">(r, 1);
            names::Set<"currentCardSeat">(r, 2);
            names::Set<"currentCard">(r, 0x06);
            // Row 0 and row 2 at positions 0 and 1; B's last row too.
            PutBytes(names::Bytes<"discards">(r), {{0, 1}, {68, 2}, {1, 3}, {69, 4}});
            // 7 * 34 = 238 is position 0 of the eighth row, which B alone is given here.
            if (eightRows)
                PutBytes(names::Bytes<"discards">(r), {{7 * 34, 9}});
        }));
        std::vector<int32_t> codes;
        for (const Placed& card : CardsUnder(table->tableCardRootB))
            codes.push_back(card.code);
        // An index is row * 34 + position, so 68 and 69 are positions 0 and 1 of row 2. The
        // rebuild takes position 0 of every row before position 1: 1 and 2, at B also 9 from row
        // 7, then 3 and 4. Going through row by row would give 1, 3, 2, 4.
        EXPECT_EQ(codes, eightRows ? (std::vector<int32_t>{1, 2, 9, 3, 4}) : (std::vector<int32_t>{1, 2, 3, 4}));
        ASSERT_TRUE(Alive(FlyingCard()));
        // No time has passed since the snapshot was raised, so the card is still at the anchor of
        // seat 2, where its flight begins.
        EXPECT_EQ(FlyingCard()->get_transform()->get_localPosition(), AnchorAt(table->ViewPosition(2)));
        Leave(kind);
    }
}

// A snapshot that arrives while a played card is still on its way shows the table it describes:
// the card in flight is of the table the rebuild wiped, and left flying it landed beside the
// snapshot's own centre card and later doubled that card in the discard row.
TEST_F(Snapshots, ACardStillFlyingWhenTheSnapshotArrivesIsWipedWithTheTable)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildPlayTable(kind);
        // Puts seat 2's card 0x06 in the air, the same card the snapshot names as its current one,
        // so a leftover would turn up as a double.
        GameEvents::RaiseFrame101(PlayedFrame(2, 0x06));
        ASSERT_TRUE(Alive(FlyingCard()));
        RaiseOption(102);
        NetEvents::RaiseServiceRecord(Payload<SnapshotPlayOf>(kind.letter, [&](auto r) {
            names::Set<"actingSeat">(r, 1);
            names::Set<"currentCardSeat">(r, 2);
            names::Set<"currentCard">(r, 0x06);
            PutBytes(names::Bytes<"discards">(r), {{0, 1}});
        }));
        // Long enough for the snapshot's own card to land; checked earlier, it would still be
        // under the overlay and not yet in the centre.
        Run(0.7);
        std::vector<int32_t> current, row;
        for (const Placed& card : CardsUnder(table->tableCardRootA))
            current.push_back(card.code);
        for (const Placed& card : CardsUnder(table->tableCardRootB))
            row.push_back(card.code);
        // A surviving first card would make this 6, 6.
        EXPECT_EQ(current, std::vector<int32_t>{0x06});
        EXPECT_EQ(row, std::vector<int32_t>{1});
        EXPECT_EQ(table->overlayRoot->get_transform()->get_childCount(), 0) << "nothing left flying";
        Leave(kind);
    }
}

TEST_F(Snapshots, MeldsWithoutKindOrCardAndRepeatedListValuesAreLeftOut)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        const bool eightRows = kind.letter == 'B';
        rt::Ref<TableController> table = BuildPlayTable(kind);
        RaiseOption(102);
        NetEvents::RaiseServiceRecord(Payload<SnapshotPlayOf>(kind.letter, [&](auto r) {
            names::Set<"actingSeat">(r, 1);
            // Entries lie at row * 8 + slot, one row for each seat: row 1, slot 0 is entry 8, and
            // row 5, slot 7 is entry 47.
            auto meld = [&](int32_t row, int32_t slot, int32_t kindBits, int32_t card) {
                auto entry = names::Block<"melds">(r, row * 8 + slot);
                names::Set<"kind">(entry, kindBits);
                names::Set<"card">(entry, card);
            };
            meld(1, 0, 0x02, 0x05);
            meld(1, 1, 0x00, 0x07); // no kind
            meld(2, 0, 0x02, 0x00); // no card
            // Slots 0 and 1 of this row stay empty, so an empty slot must be skipped and must not
            // end the search.
            meld(0, 2, 0x01, 0x03);
            if (eightRows)
                meld(5, 7, 0x02, 0x08);
            // The 0 stands between values on purpose: 3, 3, 0, 5 has to become 3, 5, so a zero is
            // passed over and the 5 behind it still counts.
            PutBytes(names::Bytes<"valueListB">(r), {{0, 3}, {1, 3}, {2, 0}, {3, 5}});
            PutBytes(names::Bytes<"valueListA">(r), {{0, 7}, {2, 7}});
        }));
        EXPECT_EQ(MeldsAt(table->ViewPosition(1)), 1);
        EXPECT_EQ(MeldsAt(table->ViewPosition(2)), 0);
        EXPECT_EQ(MeldsAt(table->ViewPosition(0)), 1);
        // The own melds are also kept by value, under the card's value index and not under its
        // code.
        EXPECT_TRUE(table->ownMelds->ContainsKey(CardFace::ValueIndex(0x03)));
        if (eightRows)
            EXPECT_EQ(MeldsAt(table->ViewPosition(5)), 1) << "B's rows past the third come back too";
        EXPECT_EQ(Values(table->intListB), (std::vector<int32_t>{3, 5}));
        EXPECT_EQ(Values(table->intListA), (std::vector<int32_t>{7}));
        Leave(kind);
    }
}

// The tests compare all three popups with this one value, so a second prompt opened beside the
// expected one fails as well.
enum class Prompt
{
    None,
    Claim,
    Upgrade,
    Choices
};

TEST_F(Snapshots, TheOwnSeatsDecisionComesBackWithItsPromptOrItsClock)
{
    const struct
    {
        const char* what;
        int32_t acting;
        int32_t flags;
        Prompt prompt;
        // The flags that must remain pending. A claim takes its 0x80 out and keeps the rest, 0x83
        // - 0x80 = 0x03; groups and meld leave 0; the unhandled 0x08 stays as it came and gives
        // neither a prompt nor a turn.
        int32_t pending;
        bool ownTurn;
        const char* hint; // null: hidden
    } cases[] = {
        {"own turn", 0, 0x00, Prompt::None, 0, true, TableController::kHintOwnTurn},
        {"claim", 0, 0x83, Prompt::Claim, 0x03, false, nullptr},
        {"groups", 0, 0x10, Prompt::Choices, 0, false, nullptr},
        {"unhandled bit", 0, 0x08, Prompt::None, 0x08, false, nullptr},
        {"meld", 0, 0x02, Prompt::Upgrade, 0, false, nullptr},
        {"another seat", 1, 0x00, Prompt::None, 0, false, TableController::kHintWaiting},
    };
    for (const ControllerKind& kind : kControllers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " " + c.what);
            rt::Ref<TableController> table = BuildPlayTable(kind);
            // A leftover that no row expects: the rebuild has to replace it, even where the result
            // is 0.
            table->pendingActionFlags = 0x40;
            RaiseOption(102);
            // Four cards of 0x03 give the group offer something to choose from. With only 0x03 and
            // 0x05 in the hand it would be answered at once and no panel would open.
            NetEvents::RaiseServiceRecord(PlaySnapshot(kind.letter, c.acting, c.flags, {0x03, 0x03, 0x03, 0x03, 0x05}));
            EXPECT_EQ(Alive(Find(ClaimName(kind))), c.prompt == Prompt::Claim);
            EXPECT_EQ(Alive(Find(TableController::kUpgradePopupName)), c.prompt == Prompt::Upgrade);
            EXPECT_EQ(Alive(Find(TableController::kChoicePanelName)), c.prompt == Prompt::Choices);
            EXPECT_EQ(table->pendingActionFlags, c.pending);
            EXPECT_EQ(table->ownTurn, c.ownTurn);
            // A prompt leaves the hint hidden, as the emptied table has it.
            EXPECT_EQ(table->turnHintObject->get_activeSelf(), c.hint != nullptr);
            if (c.hint != nullptr)
                EXPECT_EQ(HintText(table), c.hint);
            if (c.ownTurn)
            {
                EXPECT_EQ(table->pendingActionCard, 0u);
                // The rebuilt hand has no card raised; the play button follows the card the
                // player raises in it, as it does with a raised card only.
                EXPECT_FALSE(table->selectedCard);
                ASSERT_EQ(table->handCards->get_Count(), 5);
                rt::Ref<OlvexEngine::GameObject> card = table->handCards->get_Item(0);
                table->SelectHandCard(card);
                EXPECT_TRUE(table->playButton->get_activeSelf());
                // Selecting the same card again lowers it and takes the button away, so nothing is
                // raised when the clock runs out below.
                table->SelectHandCard(card);
                EXPECT_FALSE(table->playButton->get_activeSelf());
                // Shows that the rebuild started the own clock: its expiry sends exactly one
                // record, 400 with 1, without the player having done anything. It comes last
                // because it ends the turn that the checks above look at.
                const std::vector<Record> played = OwnClockRunsOut(kind);
                ASSERT_EQ(played.size(), 1u);
                EXPECT_EQ(std::get<0>(played[0]), 400);
                EXPECT_EQ(std::get<1>(played[0]), 1);
            }
            Leave(kind);
        }
}

TEST_F(Snapshots, TheOpeningOffersOnlyTheClaimAndTheGroups)
{
    const struct
    {
        int32_t flags;
        // 0x02 gives no prompt here, though in play it opens the upgrade popup, and 0x81 gives the
        // claim through its 0x80 bit, since 0x01 by itself gives nothing.
        Prompt prompt;
    } cases[] = {{0x01, Prompt::None}, {0x02, Prompt::None}, {0x81, Prompt::Claim}, {0x10, Prompt::Choices}};
    for (const ControllerKind& kind : kControllers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " flags " + std::to_string(c.flags));
            rt::Ref<TableController> table = BuildPlayTable(kind);
            RaiseOption(101);
            Records();
            NetEvents::RaiseServiceRecord(OpeningSnapshot(kind.letter, 0, c.flags, {0x03, 0x03, 0x03, 0x03, 0x05}));
            EXPECT_EQ(Alive(Find(ClaimName(kind))), c.prompt == Prompt::Claim);
            EXPECT_EQ(Alive(Find(TableController::kUpgradePopupName)), false);
            EXPECT_EQ(Alive(Find(TableController::kChoicePanelName)), c.prompt == Prompt::Choices);
            EXPECT_EQ(table->pendingActionFlags, 0) << "the opening leaves nothing pending";
            EXPECT_FALSE(table->ownTurn);
            // Nothing but the acknowledgement: with groups in the hand the offer waits for the
            // player and is not answered during the rebuild.
            EXPECT_EQ(Records(), (std::vector<Record>{{400, 10, {}}}));
            Leave(kind);
        }
}

TEST_F(Snapshots, AnIdleSnapshotShowsTheRoundAndTheBankerWhenThereIsOne)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildPlayTable(kind);
        for (int32_t p = 1; p <= kind.seats; ++p)
            PanelPart(p, TableController::kBankerMarkChild)->SetActive(false);
        // Status 0 is what makes the table read the next record as an idle snapshot.
        table->gameStatus = 0;
        // Set to true beforehand, so that false afterwards is the work of the snapshot.
        table->playPhaseFlag = true;
        Records();
        NetEvents::RaiseServiceRecord(Payload<SnapshotIdleOf>(kind.letter, [](auto r) {
            // The value is 2^32 + 3, wider than the label's number: the low 32 bits remain and the
            // label reads 3.
            names::Set<"roundValue">(r, 4294967299LL);
            // 0xFFFF means that there is no banker. The table must notice this before it looks for
            // the seat, because FindSeatObject raises an index error for that chair.
            names::Set<"bankerSeat">(r, 0xFFFF);
        }));
        EXPECT_EQ(table->bankerSeat, TableController::kNoSeat);
        for (int32_t p = 1; p <= kind.seats; ++p)
            EXPECT_FALSE(PanelPart(p, TableController::kBankerMarkChild)->get_activeSelf()) << "position " << p;
        EXPECT_EQ(LabelText(table->roundLabelObject), "3" + std::string(TableController::kRoundSuffix));
        EXPECT_FALSE(table->playPhaseFlag);
        // An idle snapshot is not acknowledged, unlike the opening and play ones.
        EXPECT_TRUE(Records().empty());

        // The same table takes a second idle snapshot, so a round without a banker does not block
        // the mark of a later one.
        NetEvents::RaiseServiceRecord(Payload<SnapshotIdleOf>(kind.letter, [](auto r) { names::Set<"bankerSeat">(r, 2); }));
        EXPECT_TRUE(PanelPart(table->ViewPosition(2), TableController::kBankerMarkChild)->get_activeSelf());
        Leave(kind);
    }
}

TEST_F(Snapshots, BFinishedMarksAndCsWildChoicesAndAutoPlayMarkComeBack)
{
    {
        const ControllerKind& kind = kControllers[1];
        rt::Ref<TableController> table = BuildPlayTable(kind);
        // The marks are added by hand and start hidden, so a visible one can only come from the
        // snapshot.
        for (int32_t p = 1; p <= kind.seats; ++p)
            MakeChild(TableController::kFinishedMarkChild, Child(SeatObject(p), TableController::kPanelChild))->SetActive(false);
        RaiseOption(102);
        NetEvents::RaiseServiceRecord(Payload<SnapshotPlayOf>('B', [](auto r) {
            if constexpr (std::is_same_v<decltype(r), rt::Ref<TableRecordB7>>)
                PutBytes(names::Bytes<"finishedMarks">(r), {{1, 1}, {5, 1}});
        }));
        // Marks are stored by seat but drawn by view position, hence the conversion. All eight
        // seats are checked, so a mark on a wrong seat fails too.
        for (int32_t seat = 0; seat < kind.seats; ++seat)
            EXPECT_EQ(PanelPart(table->ViewPosition(seat), TableController::kFinishedMarkChild)->get_activeSelf(),
                      seat == 1 || seat == 5)
                << "seat " << seat;
        Leave(kind);
    }
    // The slots the group analysis reads; `filled` is the next slot a choice goes to.
    const struct
    {
        int first;
        int second;
        int filled;
    } choices[] = {{4, 255, 1}, {4, 6, 2}, {255, 255, 0}, {255, 6, 0}};
    // Filled counts up to the first empty slot: 4, 255 gives 1 and 4, 6 gives 2, but 255, 6 gives
    // 0 although slot 1 keeps its 6, because the next choice belongs in slot 0.
    for (const auto& c : choices)
    {
        SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.second));
        const ControllerKind& kind = kControllers[2];
        rt::Ref<TableController> table = BuildPlayTable(kind);
        // The slots are static and outlive a table, so they are filled with old values first: a
        // snapshot without choices must write its 255s over them and must not merely leave them
        // alone.
        WildClaimSlots::Slots[0] = WildClaimSlots::Slots[1] = 2; // a choice of an earlier round
        WildClaimSlots::Filled = 2;
        RaiseOption(101);
        NetEvents::RaiseServiceRecord(Payload<SnapshotOpeningOf>('C', [&](auto r) {
            names::Set<"actingSeat">(r, 1);
            if constexpr (std::is_same_v<decltype(r), rt::Ref<TableRecordC6>>)
            {
                PutBytes(names::Bytes<"choiceValues">(r), {{0, c.first}, {1, c.second}});
                names::Set<"autoPlayMarks">(r, 1, 0);
            }
        }));
        EXPECT_EQ(WildClaimSlots::Slots[0], c.first);
        EXPECT_EQ(WildClaimSlots::Slots[1], c.second);
        EXPECT_EQ(WildClaimSlots::Filled, c.filled);
        EXPECT_TRUE(table->autoPlayPanel->get_activeSelf());
        Leave(kind);
    }
    for (const int mark : {0, 1})
    {
        SCOPED_TRACE(mark);
        const ControllerKind& kind = kControllers[2];
        rt::Ref<TableController> table = BuildPlayTable(kind);
        RaiseOption(102);
        NetEvents::RaiseServiceRecord(Payload<SnapshotPlayOf>('C', [&](auto r) {
            names::Set<"actingSeat">(r, 1);
            // Seat 1 is marked in both runs. With mark 0 a table that went by any seat's mark
            // would show the panel, and that is the run that tells the own seat apart.
            if constexpr (std::is_same_v<decltype(r), rt::Ref<TableRecordC7>>)
                PutBytes(names::Bytes<"autoPlayMarks">(r), {{0, mark}, {1, 1}});
        }));
        EXPECT_EQ(table->autoPlayPanel->get_activeSelf(), mark == 1) << "only the own seat's mark counts";
        Leave(kind);
    }
}
} // namespace
} // namespace table_controller_test
