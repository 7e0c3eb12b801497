// A play-through of the real client following a whole round at table D (kind 333), as
// TableTurnsRound.h describes it. At the own seat's second turn the client drops its room
// connection and logs on to the room again: the server hands it the running round, the table
// scene loads anew and rebuilds itself from the snapshot, and the rebuilt table looks as the one
// before: the same hand, wall count, centre card and discard row (the table before is also
// compared with its reference capture); the rebuilt table is followed to the round's end.
#include "Game/Screens/Table/CardView.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/TableTurnsRound.h"

namespace playthrough::table_turns
{
namespace
{
// The own turn at which the client reconnects, and the capture rows compared (from the bottom edge:
// the title, the wall count, the round and the seat panels; the centre card below them lies at an
// angle of its own each run).
constexpr int32_t kReconnectTurn = 2;
constexpr int kWidth = 320, kHeight = 480, kAboveCentre = 310;

// Around the reconnect.
struct Reconnect
{
    Capture before, after;
    Sample rebuilt;
    bool newController = false;
    int32_t gameStatus = -1;
    bool ownClockRunning = false;
    std::vector<int32_t> tableCardsBefore, tableCardsAfter; // the centre card, then the discard row
};
Reconnect s_Reconnect;
const void* s_Old = nullptr; // the controller before the reconnect

// The codes of the card in the centre, then of the discard row's cards, in order.
std::vector<int32_t> TableCards()
{
    std::vector<int32_t> codes;
    for (const rt::Ref<OlvexEngine::GameObject>& root : {s_Table->tableCardRootA, s_Table->tableCardRootB})
    {
        rt::Ref<OlvexEngine::Transform> t = root->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            if (rt::Ref<CardView> card = t->GetChild(i)->get_gameObject()->GetComponent<CardView>())
                codes.push_back(card->GetCode());
    }
    return codes;
}

// The table at rest for a capture: the own turn shown and the centre card landed.
bool CentreCardLanded()
{
    return s_Table->ownTurn && s_Table->tableCardRootA->get_transform()->get_childCount() == 1;
}

void AddReconnect(ClientRun& run)
{
    s_Follow.pauseAtOwnTurn = kReconnectTurn;
    ThenFollowRound(run, "follow the round to the own seat's second turn");
    run.Then("the table before the reconnect", [](ClientRun& r) {
        static double since = -1.0;
        if (!CentreCardLanded())
            return false;
        const double now = OlvexEngine::Time::get_time();
        if (since < 0.0)
            since = now;
        s_Reconnect.tableCardsBefore = TableCards();
        return now - since > 1.0 && ReadCapture(r, &s_Reconnect.before);
    }, 10.0);
    run.Then("note the table that goes", [](ClientRun&) {
        s_Old = s_Table.get();
        return true;
    });
    ThenEnterRoom(run, 333);
    run.Then("seated again, the table scene is built anew", [](ClientRun& r) {
        // The client at a table does not load its scene again for its own seat: the test
        // loads it, as a client started anew reaches it.
        static double since = -1.0;
        if (r.ServerReceived(202, 101) < 2)
            return false;
        const double now = OlvexEngine::Time::get_time();
        if (since < 0.0)
            since = now;
        if (now - since < 0.5) // the seat's statuses reach the client first
            return false;
        Engine().LoadLevel(C::kTableSceneD);
        return true;
    }, 10.0);
    run.Then("the table scene loads anew and rebuilds itself", [](ClientRun& r) {
        static double since = -1.0;
        rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
        if (!table || table.get() == s_Old || table->gameStatus != 102)
            return false;
        s_Table = rt::Ref<TableController>(table.get());
        if (!CentreCardLanded())
            return false;
        const double now = OlvexEngine::Time::get_time();
        if (since < 0.0)
            since = now;
        if (now - since < 1.0 || !ReadCapture(r, &s_Reconnect.after))
            return false;
        s_Reconnect.newController = true;
        s_Reconnect.tableCardsAfter = TableCards();
        s_Follow.sampledAt = ~0u; // the rebuilt table is followed from its own first sample
        s_Follow.seenAt = ~0u;
        s_Reconnect.gameStatus = table->gameStatus;
        s_Reconnect.ownClockRunning = (*table->seatViews)[0]->get_activeSelf();
        s_Reconnect.rebuilt.tableHand = HandCodes();
        s_Reconnect.rebuilt.tableWall = table->remainingCards;
        if (std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection()))
        {
            const gs::Bytes& hand = round->HandOf(uint16_t(table->OwnSeat()));
            s_Reconnect.rebuilt.serverHand.assign(hand.begin(), hand.end());
            std::sort(s_Reconnect.rebuilt.serverHand.begin(), s_Reconnect.rebuilt.serverHand.end());
            s_Reconnect.rebuilt.serverWall = int32_t(round->WallCount());
        }
        return true;
    }, 30.0);
    ThenFollowRound(run, "follow the round to its end");
}

TEST_F(TableTurns, AReconnectedClientRebuildsTheRunningTableAsItWas)
{
    ASSERT_TRUE(s_Reconnect.newController) << "the table scene did not load anew";
    EXPECT_EQ(s_Reconnect.gameStatus, 102);
    EXPECT_TRUE(s_Reconnect.ownClockRunning) << "the own turn's clock runs again";
    EXPECT_EQ(s_Reconnect.rebuilt.tableHand, s_Reconnect.rebuilt.serverHand);
    EXPECT_EQ(s_Reconnect.rebuilt.tableWall, s_Reconnect.rebuilt.serverWall);
    ExpectLikeReference(s_Reconnect.before, "table_turns_before_reconnect.png", "OLVEX_WRITE_TABLE_TURNS_CAPTURE",
                        kWidth, kHeight, kAboveCentre);
    // The centre card and the discard row come back in their order (three plays: the own and the
    // first bot's in the row, the second bot's in the centre).
    EXPECT_EQ(s_Reconnect.tableCardsBefore.size(), 3u);
    EXPECT_EQ(s_Reconnect.tableCardsAfter, s_Reconnect.tableCardsBefore);
}
} // namespace

const TurnsKind& PlayedKind()
{
    static const TurnsKind kind{'D', 333, C::kTableSceneD, false, 34, 1500, {}, AddReconnect};
    return kind;
}
} // namespace playthrough::table_turns
