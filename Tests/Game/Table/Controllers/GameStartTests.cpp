// A game's start over the four controllers: the wall count (A resets it first, B counts the
// starting players, none shows below 0), the round label's low 32 bits, the banker mark, the first
// turn with the own clock whose expiry plays a card, and the opening's claim or group offer.
#include "Tests/Game/Table/Controllers/PlaySceneSupport.h"

namespace table_controller_test
{
namespace
{
class GameStart : public PlayScene
{
protected:
    std::string Text(const GO& go) { return U(go->GetComponent<UILabel>()->GetText()); }
    bool BankerShown(int32_t position) { return PanelPart(position, TableController::kBankerMarkChild)->get_activeSelf(); }
};

TEST_F(GameStart, TheDealtCardsLeaveTheWallNeverBelowZero)
{
    const struct
    {
        char letter;
        int32_t before;
        int32_t after;
    } cases[] = {
        {'A', 60, 34},  // reset to the deck's 110 first
        {'B', 110, 97}, // three starting players: 4 each and one
        {'B', 10, 0},
        {'C', 60, 0},
        {'D', 60, 0},
        {'D', 100, 24},
    };
    for (const bool opening : {true, false})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, c.letter) + " from " + std::to_string(c.before) + (opening ? " 98" : " 99"));
            const ControllerKind& kind = kControllers[c.letter - 'A'];
            rt::Ref<TableController> table = BuildPlayTable(kind);
            table->remainingCards = c.before;
            const rt::Ref<ByteArray> frame = StartFrame(c.letter, opening, 1, 1, 0, 1, {0x03, 0x05});
            opening ? GameEvents::RaiseFrame98(frame) : GameEvents::RaiseFrame99(frame);
            EXPECT_EQ(table->remainingCards, c.after);
            EXPECT_EQ(Text(table->remainingCardsLabel->get_gameObject()),
                      TableController::kRemainingPrefix + std::to_string(c.after) + TableController::kRemainingSuffix);
            EXPECT_EQ(table->gameStatus, opening ? 101 : 102);
            EXPECT_EQ(table->playPhaseFlag, !opening);
            EXPECT_EQ(table->playersAtStart->get_Count(), 3);
            EXPECT_FALSE(table->readyButton->get_activeSelf());
            Leave(kind);
        }
}

TEST_F(GameStart, TheRoundLabelShowsTheLowWordAndANoSeatBankerMarksNobody)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildPlayTable(kind);
        for (int32_t p = 1; p <= kind.seats; ++p)
            PanelPart(p, TableController::kBankerMarkChild)->SetActive(false);
        GameEvents::RaiseFrame99(StartFrame(kind.letter, false, 4294967301LL, 1, 0, 0xFFFF, {0x03}));
        EXPECT_EQ(Text(table->roundLabelObject), std::string("5") + TableController::kRoundSuffix);
        EXPECT_EQ(table->bankerSeat, TableController::kNoSeat);
        for (int32_t p = 1; p <= kind.seats; ++p)
            EXPECT_FALSE(BankerShown(p)) << "position " << p;

        GameEvents::RaiseFrame99(StartFrame(kind.letter, false, -3, 1, 0, 2, {0x03}));
        EXPECT_EQ(Text(table->roundLabelObject), std::string("-3") + TableController::kRoundSuffix);
        EXPECT_EQ(table->bankerSeat, 2u);
        EXPECT_TRUE(BankerShown(table->ViewPosition(2)));
        Leave(kind);
    }
}

TEST_F(GameStart, ThePlayFrameGivesTheTurnAndTheOwnClockPlaysACardWhenItRunsOut)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        const int32_t seconds = kind.letter == 'B' ? 17 : 22;
        rt::Ref<TableController> table = BuildPlayTable(kind);
        table->turnHintObject->SetActive(false);
        // C never plays its wild card for the player.
        const std::vector<int> hand = kind.letter == 'C' ? std::vector<int>{0x31, 0x06} : std::vector<int>{0x06};
        GameEvents::RaiseFrame99(StartFrame(kind.letter, false, 1, 0, 0, 1, hand));
        EXPECT_TRUE(table->ownTurn);
        EXPECT_TRUE(table->turnHintObject->get_activeSelf());
        EXPECT_EQ(Text(table->turnHintObject), TableController::kHintOwnTurn);
        EXPECT_TRUE(View(1)->get_activeSelf()) << "the own clock runs";
        Records();
        Run(seconds - 2);
        EXPECT_TRUE(Records().empty()) << "not before the clock runs out";
        Run(2.5);
        EXPECT_EQ(Records(), (std::vector<Record>{{400, 1, {0x06}}}));
        EXPECT_EQ(table->timeoutCount, kind.letter == 'B' ? 1 : 0);

        // Another seat's turn: its clock runs, without an action of the player's.
        GameEvents::RaiseFrame99(StartFrame(kind.letter, false, 1, 1, 0, 1, hand));
        EXPECT_FALSE(table->ownTurn);
        EXPECT_EQ(Text(table->turnHintObject), TableController::kHintWaiting);
        EXPECT_TRUE(View(table->ViewPosition(1))->get_activeSelf());
        Run(seconds + 1);
        EXPECT_TRUE(Records().empty());
        Leave(kind);
    }
}

TEST_F(GameStart, TheOpeningOffersTheFirstSeatItsClaimOrItsGroups)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        const char* claim = ClaimName(kind);
        {
            // Not the banker: 0x80 is passed over and the four threes are offered as a group.
            rt::Ref<TableController> table = BuildPlayTable(kind);
            GameEvents::RaiseFrame98(StartFrame(kind.letter, true, 1, 0, 0x90, 1, {0x03, 0x03, 0x03, 0x03, 0x05}));
            EXPECT_TRUE(Alive(Find(TableController::kChoicePanelName)));
            EXPECT_FALSE(Alive(Find(claim)));
            EXPECT_EQ(table->pendingActionFlags, 0) << "the group offer is not left pending";
            Leave(kind);
        }
        {
            // The banker's claim stays pending, bit 0x80 kept.
            rt::Ref<TableController> table = BuildPlayTable(kind);
            GameEvents::RaiseFrame98(StartFrame(kind.letter, true, 1, 0, 0x81, 0, {0x03, 0x05}));
            EXPECT_TRUE(Alive(Find(claim)));
            EXPECT_EQ(table->pendingActionFlags, 0x81);
            EXPECT_EQ(table->pendingActionCard, 0);
            Leave(kind);
        }
        {
            // Nothing offered: no clock starts and the hint stays as it was.
            rt::Ref<TableController> table = BuildPlayTable(kind);
            table->SetTurnHint(false);
            GameEvents::RaiseFrame98(StartFrame(kind.letter, true, 1, 0, 0, 1, {0x03, 0x05}));
            EXPECT_FALSE(View(1)->get_activeSelf());
            EXPECT_FALSE(table->turnHintWaiting);
            EXPECT_FALSE(Alive(Find(claim)));
            EXPECT_FALSE(Alive(Find(TableController::kChoicePanelName)));

            // Another seat opens: the player waits and that seat's clock runs.
            GameEvents::RaiseFrame98(StartFrame(kind.letter, true, 1, 2, 0x80, 2, {0x03, 0x05}));
            EXPECT_TRUE(table->turnHintWaiting);
            EXPECT_TRUE(View(table->ViewPosition(2))->get_activeSelf());
            EXPECT_FALSE(Alive(Find(claim)));
            Leave(kind);
        }
    }
}
} // namespace
} // namespace table_controller_test
