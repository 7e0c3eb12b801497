// Melds on the seats' rows (new stacks, the four-to-five upgrade, the own seat's map, a flagged
// code as the meld's card), the claimed hand in the claim popup (flags from the held counts, C's
// wild cards), and the offer popups: which options, where they open, the own clock, the answers
// under auto-play and on expiry, and closing what is not open.
#include "Tests/Game/Table/Controllers/HandSceneSupport.h"

namespace table_controller_test
{
namespace
{
// Drives a hand table through direct calls such as PlaceMeld, OpenClaimPopup and OpenUpgradePopup,
// then reads the resulting scene objects back as plain values. The meld tests compare code, height
// and depth for the cards of a stack, in child order, so one vector checks both content and
// layering. The offer tests set the table status and auto-play by hand, advance time with Frame or
// Run, and check the answers that Records collected. Popups are looked up by object name, so the
// loops that build several tables call Leave after each one to keep a later lookup from finding an
// earlier table's popup.
struct MeldCard
{
    int32_t code;
    float y;
    int32_t depth;
    bool operator==(const MeldCard&) const = default;
};

// Scene readers shared by the meld, claimed-hand and offer tests. Tests name chairs, and MeldRow
// translates a chair to its view position before looking up the row, so an expectation does not
// depend on where the seat is drawn.
class MeldsAndOffers : public HandScene
{
protected:
    // The meld row of a chair, where the table draws it.
    static GO MeldRow(const rt::Ref<TableController>& table, int32_t chair)
    {
        return Child(SeatObject(table->ViewPosition(chair)), TableController::kMeldRowChild);
    }
    // Flattens one stack into values in child order, which is the order the cards were added. Each
    // child is expected to carry a CardView; an empty stack gives an empty vector.
    static std::vector<MeldCard> CardsOf(const GO& meld)
    {
        std::vector<MeldCard> cards;
        rt::Ref<OlvexEngine::Transform> t = meld->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            rt::Ref<CardView> view = t->GetChild(i)->get_gameObject()->GetComponent<CardView>();
            cards.push_back({view->GetCode(), view->get_transform()->get_localPosition().y, view->GetDepth()});
        }
        return cards;
    }
    static GO ChildAt(const GO& parent, int32_t i) { return parent->get_transform()->GetChild(i)->get_gameObject(); }
    static int32_t Children(const GO& parent) { return parent->get_transform()->get_childCount(); }
    // A fresh 29-byte record with nothing filled in, for tests that care about the popup and its
    // answer but not about the cards drawn in it.
    static rt::Ref<TableFrameRecord> Claimed() { return rt::New<TableBlock29>(); }
};

TEST_F(MeldsAndOffers, ANewMeldIsASmallStackFlaggedCardsFirst)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[0]);
    // Kind 0x02 is the four-card meld, 0x05 the card, and the last argument says how many of the
    // four are flagged.
    table->PlaceMeld(0, 0x02, 0x05, 1);
    ASSERT_EQ(Children(MeldRow(table, 0)), 1);
    GO meld = ChildAt(MeldRow(table, 0), 0);
    EXPECT_EQ(meld->get_transform()->get_localScale(), OlvexEngine::Vector3(0.4f, 0.4f, 1.0f));
    // A flagged card is its value plus 0x10, so 0x05 becomes 0x15 and comes first. Cards step by
    // 30 in y, and the depth falls from 7 to 4, the card count plus three down to four.
    EXPECT_EQ(CardsOf(meld), (std::vector<MeldCard>{{0x15, 0, 7}, {0x05, 30, 6}, {0x05, 60, 5}, {0x05, 90, 4}}));
    EXPECT_EQ(table->ownMelds->get_Count(), 1);
    // The own map is keyed by value index, one below the card's value: card 0x05 is found under
    // key 4. The entry must be the drawn stack itself, because a later upgrade works on that
    // object.
    EXPECT_EQ(table->ownMelds->get_Item(4).get(), meld.get());

    // Another seat's meld has its own row and leaves the own map alone; kind 2 never upgrades.
    table->PlaceMeld(1, 0x02, 0x05, 0);
    // The identical second call must add a second stack rather than replace the first or turn it
    // into something larger.
    table->PlaceMeld(1, 0x02, 0x05, 0);
    EXPECT_EQ(Children(MeldRow(table, 1)), 2);
    EXPECT_EQ(table->ownMelds->get_Count(), 1);
    // The grid laid the row out: the two stacks stand apart.
    EXPECT_NE(ChildAt(MeldRow(table, 1), 0)->get_transform()->get_localPosition().x,
              ChildAt(MeldRow(table, 1), 1)->get_transform()->get_localPosition().x);

    // A kind without a card bit still adds an (empty) stack.
    table->PlaceMeld(2, 0x40, 0x03, 0);
    EXPECT_EQ(Children(MeldRow(table, 2)), 1);
    // Kind 0x40 selects no cards in PlaceMeld, although the claim popup draws the same kind,
    // passed as 64, as a run of three different cards. The two drawing paths must not be assumed
    // to share a kind table.
    EXPECT_TRUE(CardsOf(ChildAt(MeldRow(table, 2), 0)).empty());
}

TEST_F(MeldsAndOffers, FiveOfAValueUpgradesItsFourCardMeldInPlace)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[2]);
    table->PlaceMeld(0, 0x01, 0x03, 0);
    table->PlaceMeld(0, 0x02, 0x05, 0);
    // Child 1 is the four-card meld, since the three-card meld of 0x03 was placed first. Holding
    // the object lets the test tell a refilled stack from a replaced one.
    GO four = ChildAt(MeldRow(table, 0), 1);
    table->PlaceMeld(0, 0x20, 0x05, 2);
    ASSERT_EQ(Children(MeldRow(table, 0)), 2) << "no new stack";
    EXPECT_EQ(ChildAt(MeldRow(table, 0), 1).get(), four.get());
    // The refilled stack follows the same layout rule with five cards: two flagged first, y from 0
    // to 120, depth from 8 down to 4. Leftover cards of the old four would show up here as extra
    // entries.
    EXPECT_EQ(CardsOf(four), (std::vector<MeldCard>{{0x15, 0, 8}, {0x15, 30, 7}, {0x05, 60, 6}, {0x05, 90, 5}, {0x05, 120, 4}}));
    EXPECT_EQ(four->get_transform()->get_localScale(), OlvexEngine::Vector3(0.4f, 0.4f, 1.0f));
    // Key 4 must still lead to the same object after the upgrade, so the map and the row cannot
    // drift apart.
    EXPECT_EQ(table->ownMelds->get_Item(4).get(), four.get());
    // Five of a value without a four-card meld is a stack of its own.
    table->PlaceMeld(0, 0x20, 0x07, 0);
    EXPECT_EQ(Children(MeldRow(table, 0)), 3);
    EXPECT_EQ(CardsOf(ChildAt(MeldRow(table, 0), 2)).size(), 5u);
}

TEST_F(MeldsAndOffers, AFlaggedCodeAsTheMeldsCardShowsAsItselfAndItsValue)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[3]);
    table->PlaceMeld(1, 0x01, 0x17, 1);
    // The code 0x17 already carries the flag. The flagged card shows as 0x17 rather than being
    // flagged twice, and the plain cards fall back to the bare value 0x07.
    EXPECT_EQ(CardsOf(ChildAt(MeldRow(table, 1), 0)), (std::vector<MeldCard>{{0x17, 0, 6}, {0x07, 30, 5}, {0x07, 60, 4}}));
    // More flagged cards than the meld holds: all flagged, no plain one.
    table->PlaceMeld(1, 0x01, 0x22, 4);
    // Four flagged cards are asked for in a three-card meld, and four are drawn. The starting
    // depth still comes from the meld's own size, 3 + 3 = 6, so the extra card ends at 3, below
    // the usual 4. Of code 0x22 just the value 2 survives, giving 0x12.
    EXPECT_EQ(CardsOf(ChildAt(MeldRow(table, 1), 1)),
              (std::vector<MeldCard>{{0x12, 0, 6}, {0x12, 30, 5}, {0x12, 60, 4}, {0x12, 90, 3}}));
}

// ---- The claimed hand

class ClaimedHands : public MeldsAndOffers
{
protected:
    // Here x matters as well as y, because the meld and the loose cards stand in separate columns;
    // depth is left out.
    struct Drawn
    {
        int32_t code;
        float x, y;
        bool operator==(const Drawn&) const = default;
    };
    static std::vector<Drawn> DrawnCards()
    {
        GO container = Child(Find(TableController::kClaimPopupName), "Cards");
        std::vector<Drawn> drawn;
        for (int32_t i = 0; i < Children(container); ++i)
        {
            GO card = ChildAt(container, i);
            // The scale is checked for each card while reading, so tests using this helper need
            // not repeat it. It has to be an EXPECT: a fatal ASSERT cannot be used in a function
            // that returns a value.
            EXPECT_EQ(card->get_transform()->get_localScale(), OlvexEngine::Vector3(0.5f, 0.5f, 1.0f));
            drawn.push_back({card->GetComponent<CardView>()->GetCode(), card->get_transform()->get_localPosition().x,
                             card->get_transform()->get_localPosition().y});
        }
        return drawn;
    }
    // A claimed hand with one meld; record C (31 bytes) when `wilds` are given.
    static rt::Ref<TableFrameRecord> Hand(int32_t kind, int32_t value, int32_t variant, std::vector<int> loose,
                                          std::vector<int> wilds = {})
    {
        // Both branches are converted to the base reference so that the conditional has a single
        // type. The record's size follows from whether wild cards are given, so a caller wanting
        // record C must pass a non-empty list.
        rt::Ref<TableFrameRecord> hand = wilds.empty() ? rt::Ref<TableFrameRecord>(rt::New<TableBlock29>())
                                                       : rt::Ref<TableFrameRecord>(rt::New<TableBlock31>());
        (*hand->BytesAt(1))[0] = uint8_t(kind);
        (*hand->BytesAt(2))[0] = uint8_t(value);
        (*hand->BytesAt(3))[0] = uint8_t(variant);
        // Two loose entries are read unconditionally, so `loose` must hold at least two. They are
        // value indices, not card codes: 2 stands for card 0x03.
        for (int32_t j = 0; j < 2; ++j)
            (*hand->BytesAt(0))[j] = uint8_t(loose[j]);
        for (size_t j = 0; j < wilds.size(); ++j)
            (*hand->BytesAt(4))[int32_t(j)] = uint8_t(wilds[j]);
        hand->SetNumber(0, 7);  // numberA
        hand->SetNumber(1, 3);  // numberB
        hand->SetNumber(2, 12); // the claimed card's value index
        return hand;
    }
};

TEST_F(ClaimedHands, HeldFlaggedCardsMarkTheMeldAndTheCountsStayAsGiven)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[0]);
    // One flagged card of value index 2 is held, which makes exactly one card of value 3 eligible
    // for the flag.
    table->faceCounts->Add(2, 1);
    rt::Ref<TableFrameRecord> hand = Hand(64, 0, 0, {2, 4});
    // The meld is drawn before the loose cards, and that order decides who gets the flag. The
    // run's third card uses up the single held count and shows as 0x13, so the loose index 2 shows
    // as plain 0x03. The meld column has five views, and the run's two unused ones show code 0.
    table->OpenClaimPopup(hand, 0x23);
    // The run 01 02 03 takes key 2 at its third card; the loose card of index 2 is then plain.
    EXPECT_EQ(DrawnCards(), (std::vector<Drawn>{{0x01, 0, 0},
                                               {0x02, 0, -20},
                                               {0x13, 0, -40},
                                               {0x00, 0, -60},
                                               {0x00, 0, -80},
                                               {0x03, 40, 0},
                                               {0x05, 40, -30}}));
    // The popup uses up counts while drawing, yet the table's map must still read 1 for key 2.
    // Spending from the live map would make the next drawing lose its flag.
    EXPECT_EQ(table->faceCounts->get_Count(), 1);
    EXPECT_EQ(table->faceCounts->get_Item(2), 1);
    EXPECT_EQ((*hand->BytesAt(0))[0], 0x03) << "the loose cards are rewritten as codes";
    rt::Ref<TableChoicePopup> popup = Find(TableController::kClaimPopupName)->GetComponent<TableChoicePopup>();
    EXPECT_EQ(popup->storedCard, 0x23);
    EXPECT_EQ(popup->claimedCardObject->GetComponent<CardView>()->GetCode(), 0x23);
    EXPECT_EQ(U(popup->numberLabelA->GetComponent<UILabel>()->GetText()), "7");
    EXPECT_EQ(U(popup->numberLabelB->GetComponent<UILabel>()->GetText()), "3");
}

TEST_F(ClaimedHands, TableCDrawsTheWildCardWhereItStoodIn)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[2]);
    // Kind 2 with value index 4 is a four-card meld of 0x05. The wild list holds index 4 once, and
    // 255 marks an entry that stands for no card.
    rt::Ref<TableFrameRecord> hand = Hand(2, 4, 0, {0, 0}, {4, 255});
    table->OpenClaimPopup(hand, 0x05);
    std::vector<Drawn> drawn = DrawnCards();
    ASSERT_EQ(drawn.size(), 7u);
    EXPECT_EQ(drawn[0].code, 0x31);
    for (int32_t j = 1; j < 4; ++j)
        EXPECT_EQ(drawn[j].code, 0x05) << "only the first entry of index 4";
    // The entry that was matched is overwritten with 255, which is why the second, third and
    // fourth cards stay 0x05 rather than turning into 0x31 too. The caller's record is changed by
    // this.
    EXPECT_EQ((*hand->BytesAt(4))[0], 255);
    EXPECT_EQ((*hand->BytesAt(4))[1], 255);
}

// ---- Offer popups

TEST_F(MeldsAndOffers, TheUpgradePopupOffersTheFlagsOptionsInOrder)
{
    // Flags are a bit set, and the expected kinds are the set bits among 1, 2, 4 and 32, lowest
    // first. 0x25 is 32 + 4 + 1 and gives three options; 0x10 gives none, and 0xFF shows that the
    // remaining bits add nothing.
    const struct
    {
        int32_t flags;
        std::vector<int32_t> kinds;
    } cases[] = {{0x25, {1, 4, 32}}, {0x07, {1, 2, 4}}, {0x10, {}}, {0xFF, {1, 2, 4, 32}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        rt::Ref<TableController> table = BuildHandTable(kControllers[0]);
        table->OpenUpgradePopup(c.flags, 0x03);
        GO popup = Find(TableController::kUpgradePopupName);
        // This holds for flags 0x10 too: the popup opens even when it has no option to offer.
        ASSERT_TRUE(Alive(popup));
        EXPECT_EQ(popup->get_transform()->get_parent()->get_gameObject().get(), table->overlayRoot.get());
        EXPECT_EQ(popup->get_transform()->get_localPosition(), OlvexEngine::Vector3(0.0f, 120.0f, 0.0f));
        GO entries = Child(popup, "Entries");
        std::vector<int32_t> kinds;
        for (int32_t i = 0; i < Children(entries); ++i)
            kinds.push_back(ChildAt(entries, i)->GetComponent<ClaimOptionButton>()->optionKind);
        EXPECT_EQ(kinds, c.kinds);
        Leave(kControllers[0]);
    }
}

TEST_F(MeldsAndOffers, UnderAutoPlayAnOfferIsAnsweredInTheSameStepTableCAlwaysWaits)
{
    for (const auto& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildHandTable(kind);
        table->autoPlay = true;
        table->gameStatus = 102;
        // In a game the own ready clock is over; only an offer's clock could show the own view.
        GO ownView = View(table->ViewPosition(0));
        ownView->SetActive(false);
        table->OpenUpgradePopup(0x01, 0x03);
        // One frame is enough for the removal of an answered popup to take effect, and for C's
        // clock to write its label.
        Frame();
        if (kind.letter == 'C')
        {
            EXPECT_TRUE(Alive(Find(TableController::kUpgradePopupName)));
            EXPECT_TRUE(Records().empty());
            EXPECT_TRUE(ownView->get_activeSelf()) << "the own clock runs";
            EXPECT_EQ(U(ownView->GetComponent<TurnCountdown>()->labelObject->GetComponent<UILabel>()->GetText()), "21");
        }
        else
        {
            EXPECT_FALSE(Alive(Find(TableController::kUpgradePopupName)));
            // The automatic answer is a decline: sub 3 with zero bytes, although option 1 was on
            // offer.
            EXPECT_EQ(Records(), (std::vector<Record>{{400, 3, {0, 0}}}));
            EXPECT_FALSE(ownView->get_activeSelf());
        }
        Leave(kind);
    }
}

TEST_F(MeldsAndOffers, AnUnansweredOfferIsAnsweredEmptyWhenTheOwnClockRunsOut)
{
    // The clock lasts about 17 seconds at B and 22 at A and C. C's empty answer is five bytes long
    // where the others send two, so the payload length is part of the expectation.
    const struct
    {
        const ControllerKind& kind;
        double seconds;
        std::vector<int> empty;
    } cases[] = {{kControllers[0], 22, {0, 0}}, {kControllers[1], 17, {0, 0}}, {kControllers[2], 22, {0, 0, 0, 0, 0}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind.letter);
        rt::Ref<TableController> table = BuildHandTable(c.kind);
        table->gameStatus = 102;
        table->OpenUpgradePopup(0x02, 0x04);
        // The two runs bracket the expiry: for A, 20.5 seconds must pass with no answer, and at
        // 22.5 the answer must be there.
        Run(c.seconds - 1.5);
        EXPECT_TRUE(Records().empty());
        Run(2.0);
        EXPECT_EQ(Records(), (std::vector<Record>{{400, 3, c.empty}}));
        EXPECT_FALSE(Alive(Find(TableController::kUpgradePopupName)));
        EXPECT_EQ(table->timeoutCount, c.kind.letter == 'B' ? 1 : 0) << "only B counts the time-out";
        Leave(c.kind);
    }
}

TEST_F(MeldsAndOffers, AClaimOpenedInTheOpeningPhaseConfirmsOnSub2ButAnswersByItselfOnSub3)
{
    // Confirmed by the player: the popup's mode is the table status.
    for (const auto& kind : {kControllers[0], kControllers[1]})
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildHandTable(kind);
        table->gameStatus = 101;
        table->OpenClaimPopup(Claimed(), 0);
        GO popup = Find(kind.letter == 'B' ? TableController::kClaimPopupNameB : TableController::kClaimPopupName);
        ASSERT_TRUE(Alive(popup));
        EXPECT_EQ(popup->get_transform()->get_localPosition(),
                  kind.letter == 'B' ? OlvexEngine::Vector3(215.0f, 0.0f, 0.0f) : OlvexEngine::Vector3(0.0f, 120.0f, 0.0f));
        Frame();
        Click(popup->GetComponent<ClaimConfirmPrompt>()->confirmButton);
        Frame();
        // The payload starts with 128, the claim's own kind, because the player accepted. The
        // status 101 set before opening is what turns this into sub 2.
        EXPECT_EQ(Records(), (std::vector<Record>{{400, 2, {128, 0}}}));
        Leave(kind);
    }
    // Under auto-play and on expiry: sub 3.
    {
        rt::Ref<TableController> table = BuildHandTable(kControllers[3]);
        std::vector<std::pair<int32_t, int32_t>> requests;
        GameEvents::AddTableRequest(rt::MakeDelegate<void(int32_t, int32_t)>(
            [&](int32_t k, int32_t c) { requests.emplace_back(k, c); }));
        table->gameStatus = 101;
        table->autoPlay = true;
        table->OpenClaimPopup(Claimed(), 0);
        // Read before any frame has run, so the answer must leave inside OpenClaimPopup itself;
        // the popup object goes away a frame later. Unlike an upgrade offer, a claim under
        // auto-play is accepted, with 128 in the payload.
        EXPECT_EQ(Records(), (std::vector<Record>{{400, 3, {128, 0}}}));
        Frame();
        EXPECT_FALSE(Alive(Find(TableController::kClaimPopupName)));
        EXPECT_EQ(requests, (std::vector<std::pair<int32_t, int32_t>>{{128, 0}}));
        Leave(kControllers[3]);
    }
    {
        rt::Ref<TableController> table = BuildHandTable(kControllers[2]);
        table->gameStatus = 101;
        table->OpenClaimPopup(rt::New<TableBlock31>(), 0);
        Run(23.0);
        // Expiry at C answers with five zeros, so no claim is made, whereas auto-play at D above
        // answered 128.
        EXPECT_EQ(Records(), (std::vector<Record>{{400, 3, {0, 0, 0, 0, 0}}}));
        EXPECT_FALSE(Alive(Find(TableController::kClaimPopupName)));
    }
}

TEST_F(MeldsAndOffers, ClosingAPopupThatIsNotOpenDoesNothing)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[0]);
    // The choice panel stands in as a popup that neither of the next two calls may touch.
    table->OpenChoicePanel(rt::New<CountMap>(), rt::New<CountMap>());
    GO panel = Find(TableController::kChoicePanelName);
    table->CloseOfferPopups();
    table->CloseClaimPopup();
    EXPECT_TRUE(Alive(panel)) << "only the named popups close";
    table->CloseChoicePanel();
    Frame();
    EXPECT_FALSE(Alive(Find(TableController::kChoicePanelName)));
    table->CloseChoicePanel();
    table->CloseOfferPopups();
    // The repeated close calls must neither leave objects under the overlay nor, as the last check
    // shows, send an answer to the server.
    EXPECT_EQ(Children(table->overlayRoot), 0);
    EXPECT_TRUE(Records().empty());
}
} // namespace
} // namespace table_controller_test
