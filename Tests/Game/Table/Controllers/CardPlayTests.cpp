// Played cards over the four controllers: the flight from the seat's anchor (after 0.1 s, 0.5 s,
// evenly) into the current-card area, the discard row the earlier cards move to (rows of ten), the
// own card that leaves the hand (the selected one first, else by column), and arrivals of cards
// that are gone.
#include "Game/Table/CardFace.h"
#include "Tests/Game/Table/Controllers/PlaySceneSupport.h"

namespace table_controller_test
{
// Hears the scene-wide message of an own play: which object it names, and whether a card was
// flying (under the overlay root) then.
class PlayHearer : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PlayHearer, OlvexEngine::ScriptBehaviour)
public:
    void Heard(rt::Ref<rt::Object> argument)
    {
        // An argument that is no game object leaves this null and is logged with id 0, so it
        // cannot pass for the seat view that the tests expect.
        rt::Ref<OlvexEngine::GameObject> go = rt::As<OlvexEngine::GameObject>(argument.get());
        rt::Ref<OlvexEngine::GameObject> overlay = OlvexEngine::GameObject::Find(S("Overlay"));
        // A flying card is a child of the overlay, so the child count at this moment tells whether
        // the message came before or after the start of the flight.
        Log().push_back({go ? go->GetInstanceID() : 0, overlay->get_transform()->get_childCount() > 0});
    }
    static std::vector<std::pair<int32_t, bool>>& Log()
    {
        // Shared by every hearer and kept between tests, so a test clears it before the plays it
        // wants to observe.
        static std::vector<std::pair<int32_t, bool>> log;
        return log;
    }
};
} // namespace table_controller_test

using table_controller_test::PlayHearer;
// Ties the message name to Heard. Without this entry the scene-wide message, which is sent by
// name, would not reach the script.
OLX_REGISTER(PlayHearer, "", "Assembly - Game.dll")
{
    c.method(TableController::kGameStartMessage, &PlayHearer::Heard);
}

namespace table_controller_test
{
namespace
{
// The tests build a table with BuildPlayTable, raise frame 101 as if a card had been played, and
// move time on with Frame or Run. A flight takes 0.1 s of delay and 0.5 s of movement, so Run(0.7)
// is enough for a card to land. Leave ends the scene for one controller kind before the next is
// built.
class CardPlay : public PlayScene
{
protected:
    static OlvexEngine::Vector3 LocalAt(const GO& go) { return go->get_transform()->get_localPosition(); }
    static GO ParentOf(const GO& go) { return go->get_transform()->get_parent()->get_gameObject(); }
};

TEST_F(CardPlay, AnotherSeatsCardFliesFromItsAnchorIntoTheCurrentCardArea)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildPlayTable(kind);
        table->BuildHand(Bytes({0x03, 0x05}));
        table->StartSeatCountdown(2, 22, nullptr);
        const int32_t position = table->ViewPosition(2);
        // Shows that the clock was running, so that finding it inactive after the play means
        // something.
        ASSERT_TRUE(View(position)->get_activeSelf());

        GameEvents::RaiseFrame101(PlayedFrame(2, 0x06));
        EXPECT_FALSE(View(position)->get_activeSelf()) << "that seat's clock stops";
        EXPECT_EQ(CodesIn(Column(1)).size() + CodesIn(Column(2)).size(), 2u) << "the own hand is untouched";
        GO card = FlyingCard();
        ASSERT_TRUE(Alive(card));
        EXPECT_EQ(ParentOf(card).get(), table->overlayRoot.get());
        EXPECT_EQ(card->GetComponent<CardView>()->GetCode(), 0x06);
        EXPECT_EQ(card->GetComponent<CardView>()->GetEntryEffect(), CardView::kSpinEffect);
        const OlvexEngine::Vector3 from = AnchorAt(position);
        EXPECT_EQ(LocalAt(card), from);

        // Frame by frame: it waits out the delay, then moves by equal steps (linear) for 0.5 s.
        std::vector<float> xs;
        // The flight ends when the card gets a new parent. The limit of 32 frames, one second
        // against a flight of about 19 frames, keeps a card that never lands from looping forever.
        for (int frame = 0; frame < 32 && ParentOf(card).get() == table->overlayRoot.get(); ++frame)
        {
            Frame();
            xs.push_back(LocalAt(card).x);
        }
        const auto moved = std::find_if(xs.begin(), xs.end(), [&](float x) { return x != from.x; });
        // Without any movement there would be no first moved sample to measure from, so the test
        // stops here.
        ASSERT_NE(moved, xs.end());
        const int waited = int(moved - xs.begin());
        // At 32 frames a second, 0.1 s is 3.2 frames, so at least three samples still show the
        // starting point.
        EXPECT_GE(waited, 3) << "0.1 s is over three frames";
        EXPECT_LE(waited, 5);
        const int flying = int(xs.end() - moved);
        EXPECT_NEAR(flying, 16, 1) << "0.5 s at 32 frames a second";
        // Sixteen equal steps cover the whole way, and a step may differ from that by five
        // percent. An eased movement would start or end with smaller steps and fail.
        const float step = (kCurrentAt.x - from.x) / 16.0f;
        // The first moved sample is not compared with the one before it, as the delay can end
        // within a frame and make that step shorter. The last sample is left out because the card
        // has its new parent by then and its local position counts from there.
        for (auto x = moved + 1; x + 1 < xs.end(); ++x)
            EXPECT_NEAR(*x - *(x - 1), step, std::abs(step) * 0.05f) << "frame " << (x - xs.begin());
        EXPECT_EQ(ParentOf(card).get(), table->tableCardRootA.get());
        EXPECT_EQ(card->get_transform()->get_position(), table->tableCardRootA->get_transform()->get_position());
        Leave(kind);
    }
}

// The configured child: the object of the second name below the one of the first, found by name
// in the scene; none when either is missing.
TEST_F(CardPlay, TheConfiguredChildIsFoundByItsTwoNames)
{
    rt::Ref<TableController> table = BuildPlayTable(kControllers[0]);
    EXPECT_FALSE(table->FindConfiguredChild()) << "no object of the first name";
    // The played-card root is borrowed as the first object by renaming it, which leaves the child
    // as the only part still missing.
    table->playedCardRoot->set_name(S(ContentNames::kConfiguredChildParent));
    GO child = Child(table->playedCardRoot, ContentNames::kConfiguredChild);
    ASSERT_TRUE(child);
    EXPECT_EQ(table->FindConfiguredChild().get(), child.get());
    child->set_name(S("Elsewhere"));
    EXPECT_FALSE(table->FindConfiguredChild()) << "no child of the second name";
    Leave(kControllers[0]);
}

TEST_F(CardPlay, EarlierCardsMoveToTheDiscardRowInRowsOfTen)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildPlayTable(kind);
        std::vector<Placed> expected;
        // A play pushes the card before it into the discard row. After twelve plays eleven cards
        // lie there, and the twelfth, code 1 + 11 % 10 = 2, is still in the current-card area.
        for (int32_t n = 0; n < 12; ++n)
        {
            const int32_t code = 1 + n % 10;
            GameEvents::RaiseFrame101(PlayedFrame(1 + n % 2, code));
            Run(0.7);
            // Cards stand 30 apart from x = 77, and a new row lies 40 lower. The eleventh card, n
            // = 10, is back at x = 77 with y = -40.
            if (n < 11)
                expected.push_back({code, 77.0f + 30.0f * float(n % 10), n < 10 ? 0.0f : -40.0f});
        }
        EXPECT_EQ(CardsUnder(table->tableCardRootB), expected);
        ASSERT_EQ(CardsUnder(table->tableCardRootA).size(), 1u);
        EXPECT_EQ(CardsUnder(table->tableCardRootA)[0].code, 2);
        Leave(kind);
    }
}

TEST_F(CardPlay, ACardPlayedBeforeTheLastArrivedJoinsItAndBothMoveOnInOrder)
{
    const ControllerKind& kind = kControllers[3];
    rt::Ref<TableController> table = BuildPlayTable(kind);
    GameEvents::RaiseFrame101(PlayedFrame(1, 0x04));
    // Played without any time passing, so the first card is still in flight and there is nothing
    // in the current-card area to move on.
    GameEvents::RaiseFrame101(PlayedFrame(2, 0x07));
    EXPECT_TRUE(CardsUnder(table->tableCardRootB).empty()) << "the first card had not arrived";
    Run(0.7);
    ASSERT_EQ(CardsUnder(table->tableCardRootA).size(), 2u);
    GameEvents::RaiseFrame101(PlayedFrame(1, 0x09));
    // Both landed cards move at once when the third is played, in the order of their plays: 0x04
    // at 77 and 0x07 at 107. The area is then empty, because 0x09 is still flying.
    EXPECT_EQ(CardsUnder(table->tableCardRootB), (std::vector<Placed>{{0x04, 77, 0}, {0x07, 107, 0}}));
    EXPECT_TRUE(CardsUnder(table->tableCardRootA).empty());
    Leave(kind);
}

TEST_F(CardPlay, AnOwnPlayTakesTheSelectedCardElseSearchesTheColumnsFromTheHighest)
{
    const struct
    {
        char letter;
        // Without a selection A, C and D take the card from column 5, while B passes it over and
        // finds the one in column 2 before that in column 1.
        int32_t column; // where the played card is taken from (0: the selected card)
        int32_t child;
        bool select;
    } cases[] = {
        {'A', 0, 0, true}, {'B', 0, 0, true}, {'C', 0, 0, true}, {'D', 0, 0, true},
        {'A', 5, 0, false}, {'C', 5, 0, false}, {'D', 5, 0, false},
        {'B', 2, 1, false}, // columns 3 down to 1, the later of two
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.letter) + (c.select ? " selected" : " by column"));
        // The letter serves as an index, so kControllers has to stay in the order A, B, C, D.
        const ControllerKind& kind = kControllers[c.letter - 'A'];
        rt::Ref<TableController> table = BuildPlayTable(kind);
        GO first = PutCard(Column(2), 0x15);
        GO second = PutCard(Column(2), 0x15);
        GO fifth = PutCard(Column(5), 0x15);
        // The four cards have the same code, so only the selection or the search order decides
        // which one goes. The selected one sits in column 1, where the search would come last.
        GO selected = PutCard(Column(1), 0x15);
        if (c.select)
            table->selectedCard = selected;
        // 0x15 has value index 4. A start at 2 shows that one play takes away exactly one and does
        // not clear the entry.
        table->faceCounts->set_Item(CardFace::ValueIndex(0x15), 2);
        // The turn and the pending action start with values that differ from the expected ones, so
        // the checks below prove that the play reset them.
        table->ownTurn = true;
        table->pendingActionFlags = 0x02;
        table->pendingActionCard = 0x15;
        GameEvents::RaiseFrame101(PlayedFrame(0, 0x15));
        Frame(); // the destroyed card goes at the frame's end

        GO taken = c.select ? selected : c.column == 5 ? fifth : (c.child == 0 ? first : second);
        // Exactly one of the four may be gone, so a play that removes further copies fails as
        // well.
        for (const GO& card : {first, second, fifth, selected})
            EXPECT_EQ(Alive(card), card.get() != taken.get());
        EXPECT_FALSE(Alive(table->selectedCard.get()));
        EXPECT_EQ(table->faceCounts->get_Item(CardFace::ValueIndex(0x15)), 1) << "the played flagged card is uncounted";
        EXPECT_FALSE(table->ownTurn);
        EXPECT_TRUE(table->turnHintWaiting);
        EXPECT_EQ(table->pendingActionFlags, 0);
        EXPECT_EQ(table->pendingActionCard, 0);
        ASSERT_TRUE(Alive(FlyingCard()));
        EXPECT_EQ(LocalAt(FlyingCard()), AnchorAt(1)) << "from the own seat";
        Leave(kind);
    }
}

TEST_F(CardPlay, AnOwnPlayTellsTheSceneWithTheOwnSeatViewBeforeTheFlightButAtBAfterIt)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildPlayTable(kind);
        AddScript<PlayHearer>(MakeChild("Hearer", m_Root));
        PutCard(Column(1), 0x03);
        PlayHearer::Log().clear();
        GameEvents::RaiseFrame101(PlayedFrame(1, 0x03));
        EXPECT_TRUE(PlayHearer::Log().empty()) << "another seat's play is not announced";
        // Lets the other seat's card land. Still in the overlay, it would make the next entry read
        // as flying for every kind.
        Run(0.7);
        GameEvents::RaiseFrame101(PlayedFrame(0, 0x03));
        const bool flying = kind.letter == 'B';
        // Comparing the whole log also proves that the message was sent once. It carries the view
        // at position 1, the own seat.
        EXPECT_EQ(PlayHearer::Log(), (std::vector<std::pair<int32_t, bool>>{{View(1)->GetInstanceID(), flying}}));
        // Removed before the next kind adds its own hearer, since two of them would log the same
        // message twice.
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(Find("Hearer").get()));
        Leave(kind);
    }
}

TEST_F(CardPlay, AnOwnCardTheHandDoesNotHoldFliesEverywhereButAtBAndIsAnnouncedEverywhere)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildPlayTable(kind);
        GO held = PutCard(Column(1), 0x03);
        AddScript<PlayHearer>(MakeChild("Hearer", m_Root));
        PlayHearer::Log().clear();
        table->ownTurn = true;
        GameEvents::RaiseFrame101(PlayedFrame(0, 0x08));
        // A destroyed card disappears at the end of the frame, so the held card is checked after
        // one has passed.
        Frame();
        EXPECT_TRUE(Alive(held));
        EXPECT_FALSE(table->ownTurn);
        // B starts no flight when the hand lacks the card, although the turn still ends and the
        // message is still sent.
        EXPECT_EQ(Alive(FlyingCard()), kind.letter != 'B');
        EXPECT_EQ(PlayHearer::Log().size(), 1u) << "the scene is told all the same";
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(Find("Hearer").get()));
        Leave(kind);
    }
}

TEST_F(CardPlay, AnArrivalForACardThatIsGoneDoesNothing)
{
    const ControllerKind& kind = kControllers[0];
    rt::Ref<TableController> table = BuildPlayTable(kind);
    GameEvents::RaiseFrame101(PlayedFrame(1, 0x04));
    GO card = FlyingCard();
    // Past the 0.1 s delay and well short of the landing at 0.6 s, so the card is destroyed in
    // mid-flight.
    Run(0.3);
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(card.get()));
    // Brings the time to 0.9 s, beyond the moment of the arrival, which must pass without an error
    // or a new card.
    Run(0.6);
    EXPECT_TRUE(CardsUnder(table->tableCardRootA).empty());
    // Calls the arrival directly with no card, the other way in which it can meet a missing one.
    table->OnPlayedCardArrived(nullptr);
    EXPECT_TRUE(CardsUnder(table->tableCardRootA).empty());
    Leave(kind);
}
} // namespace
} // namespace table_controller_test
