// A play-through of the real client following a whole round at table D (kind 333), as
// TableTurnsRound.h describes it. At the own seat's second turn the client drops its room
// connection and logs on to the room again: the server hands it the running round, the table
// scene loads anew and rebuilds itself from the snapshot, and the rebuilt table looks as the one
// before: the same hand, wall count, centre card and discard row (the table before, read at rest,
// is also compared with its reference capture); the rebuilt table is followed to the round's end.
//
// Then the restart: this program keeps a loopback world of its own and runs two client lives in
// processes of their own against it. The first logs on, plays the own seat's first turn and stops
// at its second, its table read at rest; the second, a client started anew, logs on, is seated
// back at the running table by the server, and the table it rebuilds from the snapshot looks as the
// first one left it (the hand, wall count, centre card and discard row, and the frame above the
// hand, each read at rest with the own clock two seconds into the turn).
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Table/CardView.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tests/Tools/PlayThrough/TableRejoin.h"
#include "Tests/Tools/PlayThrough/TableTurnsRound.h"

#include <sstream>

namespace playthrough::table_turns
{
namespace
{
// The own turn at which the client reconnects.
constexpr int32_t kReconnectTurn = 2;
// The rows above the own hand and the play button (from the bottom edge).
constexpr int kAboveOwnHand = 224;
// The own turn's clock where the readings see it: this many seconds after it began.
constexpr int32_t kClockAt = 2;

// Around the reconnect.
struct Reconnect
{
    Capture before;
    std::vector<std::string> tableFaults; // the table's own look at the reading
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
    run.Then("the centre card landed", [](ClientRun&) { return CentreCardLanded(); }, 10.0);
    table_reading::ThenReadTable(run, "the table before the reconnect", [] { return s_Table.get(); }, kClockAt,
                                 &s_Reconnect.before, &s_Reconnect.tableFaults);
    run.Then("the table's cards before the reconnect", [](ClientRun&) {
        s_Reconnect.tableCardsBefore = TableCards();
        return true;
    });
    run.Then("note the table that goes", [](ClientRun&) {
        s_Old = s_Table.get();
        return true;
    });
    ThenEnterRoom(run, 333);
    ThenTableSceneBuiltAnew(run, C::kTableSceneD);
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
        if (now - since < 1.0)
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
    for (const std::string& fault : s_Reconnect.tableFaults)
        ADD_FAILURE() << fault;
    table_reading::ExpectTableLikeReference(s_Reconnect.before, "table_turns_before_reconnect.png", "OLVEX_WRITE_TABLE_TURNS_CAPTURE");
    // The centre card and the discard row come back in their order (three plays: the own and the
    // first bot's in the row, the second bot's in the centre).
    EXPECT_EQ(s_Reconnect.tableCardsBefore.size(), 3u);
    EXPECT_EQ(s_Reconnect.tableCardsAfter, s_Reconnect.tableCardsBefore);
}
// ---- The restart ----

// The table as one life leaves it, as the life reports it: a line of numbers, then the capture's
// bytes.
struct TableView
{
    std::vector<int32_t> hand, tableCards;
    int32_t wall = -1, gameStatus = -1, ownSeat = -1;
    bool ownClockRunning = false;
    Capture capture;
};

std::string Encode(const TableView& view)
{
    std::ostringstream out;
    out << view.wall << ' ' << view.gameStatus << ' ' << view.ownSeat << ' ' << int(view.ownClockRunning) << ' ' << view.capture.width << ' '
        << view.capture.height << ' ' << view.hand.size();
    for (const int32_t code : view.hand)
        out << ' ' << code;
    out << ' ' << view.tableCards.size();
    for (const int32_t code : view.tableCards)
        out << ' ' << code;
    out << '\n';
    out.write(reinterpret_cast<const char*>(view.capture.frame.data()), std::streamsize(view.capture.frame.size()));
    return out.str();
}

// False when the report is not a whole view.
bool Decode(const std::string& report, TableView* view)
{
    const size_t line = report.find('\n');
    if (line == std::string::npos)
        return false;
    std::istringstream in(report.substr(0, line));
    int clock = 0;
    size_t hand = 0, cards = 0;
    in >> view->wall >> view->gameStatus >> view->ownSeat >> clock >> view->capture.width >> view->capture.height >> hand;
    if (!in || hand > 64)
        return false;
    view->hand.resize(hand);
    for (int32_t& code : view->hand)
        in >> code;
    in >> cards;
    if (!in || cards > 64)
        return false;
    view->tableCards.resize(cards);
    for (int32_t& code : view->tableCards)
        in >> code;
    view->ownClockRunning = clock != 0;
    const size_t bytes = size_t(std::max(0, view->capture.width)) * size_t(std::max(0, view->capture.height)) * 4;
    if (!in || report.size() - line - 1 != bytes)
        return false;
    view->capture.frame.assign(report.begin() + std::ptrdiff_t(line) + 1, report.end());
    return true;
}

// The own turn with the drawn card in the hand, the centre card and the discard row of the three
// plays before it: the table at rest (TableReading.h), the own clock `kClockAt` seconds into the
// turn, read the frame after it was seen so.
bool ViewAtRest(ClientRun& run, TableView* view)
{
    static int seen = 0;
    std::string late;
    const bool clocks = s_Table && table_reading::ClocksAtPaced(*s_Table, kClockAt, &late);
    if (!s_Table || !CentreCardLanded() || HandCodes().size() != 26 || TableCards().size() != 3 ||
        !table_reading::CardsAtRest() || !table_reading::MarksGone() || !clocks || !late.empty())
    {
        run.note = late;
        seen = 0;
        return false;
    }
    if (++seen < 2 || !ReadCapture(run, &view->capture))
        return false;
    table_reading::ResumeOwnPace();
    run.CheckLayout("the table at rest");
    view->hand = HandCodes();
    view->tableCards = TableCards();
    view->wall = s_Table->remainingCards;
    view->gameStatus = s_Table->gameStatus;
    view->ownSeat = s_Table->OwnSeat();
    view->ownClockRunning = (*s_Table->seatViews)[0]->get_activeSelf();
    return true;
}

void AddTableTaken(ClientRun& run, const char* what)
{
    run.Then(what, [](ClientRun& r) {
        TableView view;
        if (!ViewAtRest(r, &view))
            return false;
        r.report = Encode(view);
        s_Table = nullptr;
        return true;
    }, 600.0);
}

void Life(int index, ClientRun& run)
{
    ThenLogOnToLobby(run);
    ThenEnterRoom(run, 333);
    if (index == 0)
    {
        ThenAtTableAndReady(
            run, C::kTableSceneD, [] { return TableControllerD::get_Instance().get(); },
            [](TableController* table) { s_Table = rt::Ref<TableController>(table); });
        run.Then("the own seat's first turn played", [](ClientRun&) {
            static double since = -1.0;
            if (!s_Table->ownTurn || HandCodes().size() != 26)
                return false;
            const double now = OlvexEngine::Time::get_time();
            if (since < 0.0)
                since = now;
            if (now - since < 0.5)
                return false;
            rt::Ref<OlvexEngine::GameObject> card = CardToPlay();
            if (!card)
                return false;
            if (s_Table->selectedCard.get() != card.get())
                s_Table->SelectHandCard(card);
            s_Table->OnPlayClick(nullptr);
            return true;
        }, 300.0);
        AddTableTaken(run, "the table at the own seat's second turn");
    }
    else
    {
        // Started anew, the client is seated back by the room and loads the table scene itself.
        run.Then("the table scene rebuilt from the snapshot", [](ClientRun&) {
            rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
            if (!table || Engine().LoadedLevelName() != C::kTableSceneD || table->gameStatus != 102)
                return false;
            s_Table = rt::Ref<TableController>(table.get());
            return true;
        }, 300.0);
        AddTableTaken(run, "the rebuilt table at rest");
    }
}

::testing::Environment* const s_LifeInChild = AddLivesInChildren(Life, 1800.0);

struct Restart
{
    std::string error;
    LifeResult lives[2];
    TableView views[2];
    bool decoded[2] = {false, false};
    std::vector<int32_t> serverHand[2];
    int32_t serverWall[2] = {-1, -1};
    std::vector<std::string> violations;
};
Restart s_Restart;

// The round as the server holds it, while it waits for the own seat's play.
void ReadServerRound(const ClientLives& lives, int life)
{
    const std::optional<gs::TableRound> round = lives.Script()->RoundOf(lives.RoomConnection());
    if (!round || round->Waiting() != gs::RoundWait::OwnPlay || !s_Restart.decoded[life])
        return;
    const gs::Bytes& hand = round->HandOf(uint16_t(s_Restart.views[life].ownSeat));
    s_Restart.serverHand[life].assign(hand.begin(), hand.end());
    std::sort(s_Restart.serverHand[life].begin(), s_Restart.serverHand[life].end());
    s_Restart.serverWall[life] = int32_t(round->WallCount());
}

class TableRestart : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ClientLives lives;
        lives.screen = kLandscapeScreen;
        if (!lives.Start(
                [](gs::ScriptConfig& config) {
                    config.round.seed = kSeed;
                    config.round.deck = QuietRound(333, kSeed);
                    config.round.offers = false;
                    config.round.botPauseMs = PlayedKind().botPauseMs;
                },
                &s_Restart.error))
            return;
        for (int life = 0; life < 2; ++life)
        {
            s_Restart.lives[life] = lives.Run(life);
            s_Restart.decoded[life] = Decode(s_Restart.lives[life].report, &s_Restart.views[life]);
            ReadServerRound(lives, life);
        }
        s_Restart.violations = lives.Server()->Violations();
    }
    void SetUp() override { ASSERT_EQ(s_Restart.error, ""); }
};

TEST_F(TableRestart, BothLivesRanTheirStepsAndReported)
{
    for (int life = 0; life < 2; ++life)
    {
        SCOPED_TRACE("life " + std::to_string(life));
        EXPECT_EQ(s_Restart.lives[life].error, "");
        EXPECT_EQ(s_Restart.lives[life].exitCode, 0);
        for (const std::string& failure : s_Restart.lives[life].failures)
            ADD_FAILURE() << failure;
        EXPECT_TRUE(s_Restart.decoded[life]) << "the report is not a whole table";
    }
    EXPECT_TRUE(s_Restart.violations.empty()) << s_Restart.violations.front();
}

TEST_F(TableRestart, AClientStartedAnewRebuildsTheRunningTableAsTheOneBeforeLeftIt)
{
    ASSERT_TRUE(s_Restart.decoded[0] && s_Restart.decoded[1]);
    const TableView& before = s_Restart.views[0];
    const TableView& after = s_Restart.views[1];
    // Both lives saw the round the server holds, which waited for the own play in between.
    EXPECT_EQ(before.hand, s_Restart.serverHand[0]);
    EXPECT_EQ(before.wall, s_Restart.serverWall[0]);
    EXPECT_EQ(s_Restart.serverHand[1], s_Restart.serverHand[0]);
    EXPECT_EQ(after.hand, before.hand);
    EXPECT_EQ(after.wall, before.wall);
    EXPECT_EQ(after.tableCards, before.tableCards);
    EXPECT_EQ(after.gameStatus, 102);
    EXPECT_TRUE(after.ownClockRunning) << "the own turn's clock runs again";
    table_reading::ExpectTableLikeReference(before.capture, "table_restart_before.png", "OLVEX_WRITE_TABLE_RESTART_CAPTURE");
    // Above the own hand the two tables look alike. There they differ by nature: the rebuilt hand
    // sorts the drawn card into its column and has no card raised, so no play button shows (the
    // first life's stays from its play, as table D leaves it).
    EXPECT_EQ(table_reading::TableFramesDiffer(after.capture, before.capture, kAboveOwnHand), "");
}
} // namespace

const TurnsKind& PlayedKind()
{
    static const TurnsKind kind{'D', 333, C::kTableSceneD, false, 34, 1500, {}, AddReconnect};
    return kind;
}
} // namespace playthrough::table_turns
