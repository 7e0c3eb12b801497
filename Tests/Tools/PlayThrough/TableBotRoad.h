#pragma once
// A play-through of the real client at a table through a round the player leaves to the machine,
// shared by the programs of the TableBotRound folders (one kind each: the engine starts once per
// process): the player logs on, enters the kind's room and gets ready; the loopback server seats
// its bots beside the room's other player (three players, four at B) and deals a round whose
// banker is chair 1, so the player's own seat never has to act by hand, and that runs to its empty
// wall (QuietDeck.h). A finger turns auto-play
// on (the table plays for the own seat, or at C asks the server to); the server relays a gift 1003
// from the player to the bot at chair 2, which flies from the own avatar to the bot's, its hit and
// hit text whole on the screen by the bot's avatar at the screen's edge. The bots act
// one at a time when the test moves them on, so the last draw is seen to bring the wall count on
// screen to 0 before the round ends at the empty wall. The result panel (B: the settlement list)
// lists every seated player; its continue button asks for the next round (401/2) and the next
// round is dealt. At A, a match, the panel offers only the way back to the room: the match server
// deals the next round itself, and that clears the panel away. The second round is played out as
// the first (it may end in a win before its wall is out). The table is checked as the tables'
// readings check it (TableReading.h), on the narrower landscape screen: when dealt, before each
// round's last play (every discard of the round on it) and under each result; the first result is
// compared with the project's reference.
//
// A program defines PlayedKind() and includes this header once.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Screens/Table/PropEffects.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Handle.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/GameServer/QuietDeck.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace playthrough::bot_round
{
struct BotKind
{
    char letter;
    int32_t gameKind;
    const char* scene;
    std::function<TableController*()> instance;
    bool serverAutoPlay = false; // C: the server plays for the own seat (400/4), not the table

    bool MatchRoom() const { return letter == 'A'; } // reached through the kind's match room
    bool ListsResult() const { return letter == 'B'; } // the settlement list, not the result panel
    size_t Players() const { return letter == 'B' ? 4 : 3; }
};
// The kind the program plays; each program defines it.
const BotKind& PlayedKind();

namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;
using Point3 = std::array<float, 3>;

constexpr uint16_t kGift = 1003;
constexpr const char* kContinueButton = TablePrefabNames::kResultButtons[0];

struct Flight
{
    int32_t stockBefore = -1, stockAfter = -1;
    Point3 from{}, to{}, target{};
    std::vector<Point3> path; // the flying icon's world positions, in turn
    bool landed = false;      // the flight object went once the icon reached the receiver
    float moveSpeed = 0.0f;   // the flight's own speed, world units a second
    float landingStep = 0.0f; // how far the icon could move in the frame it landed
    int textsChecked = 0;     // the hit texts the kit's layout check saw
    float textDepth = -1e9f;  // the hit text's world depth when checked
};

struct Seen
{
    RunResult result;
    std::vector<uint16_t> seated; // the table's seats when the round was dealt
    std::string wallAtStart;
    std::array<std::string, 2> wallAtEnd;      // each round's, as the table shows it
    std::array<int32_t, 2> discardsAtEnd{-1, -1}; // the discard row's cards before each round's last play
    std::array<uint32_t, 2> playsAtEnd{};      // the server's plays by then
    std::array<Capture, 2> roundEnd;           // the table before each round's last play
    Capture resultCapture;                     // the table under the first round's result
    Capture giftText;                          // the gift's hit text when first drawn
    std::array<float, 2> firstDiscardY{};      // each round's first discard, in the pile
    float firstRowY = 0.0f;                    // the pile's first row
    size_t wallDealt = 0;
    Flight gift;
    uint16_t winner = 0;
    std::vector<uint16_t> chairs; // the round's chairs, as the server has them
    std::vector<std::string> names;
    std::vector<std::string> rowNames, rowScores;
    std::array<bool, 3> buttonsShown{}; // the result's three buttons, continue first
    int ownPlays = -1;
    uint32_t plays = 0;
    int readiesBefore = -1, readiesAfter = -1;
    bool secondDealt = false, autoPlayAfterResult = true;
    std::vector<std::string> tableFaults; // the table's own look where it was checked
};
Seen s_Seen;
rt::Handle<TableController> s_Table;

Point3 PositionOf(const rt::Ref<OlvexEngine::Transform>& t)
{
    const OlvexEngine::Vector3 p = t->get_position();
    return {p.x, p.y, p.z};
}

float Distance(const Point3& a, const Point3& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The seat object and avatar the table draws a chair on.
rt::Ref<OlvexEngine::GameObject> SeatObject(uint16_t chair)
{
    return NamedObject(TC::kSeatPrefix + std::to_string(s_Table->ViewPosition(chair)));
}
rt::Ref<OlvexEngine::Transform> AvatarOf(uint16_t chair)
{
    rt::Ref<OlvexEngine::GameObject> seat = SeatObject(chair);
    rt::Ref<OlvexEngine::Transform> panel = seat ? seat->get_transform()->Find(rt::NewStringUtf8(TC::kPanelChild)) : nullptr;
    return panel ? panel->Find(rt::NewStringUtf8(TC::kAvatarChild)) : nullptr;
}

const char* ResultName()
{
    return PlayedKind().ListsResult() ? TC::kResultListName : TC::kResultPanelName;
}

std::string WallText()
{
    return s_Table->remainingCardsLabel ? rt::StringToUtf8(s_Table->remainingCardsLabel->GetText().get()) : "<none>";
}

std::vector<uint16_t> Chairs()
{
    std::vector<uint16_t> chairs(PlayedKind().Players());
    for (size_t i = 0; i < chairs.size(); ++i)
        chairs[i] = uint16_t(i);
    return chairs;
}

// One bot action a frame until the wall is empty and the table shows it; then, before the round's
// last play, the table with the whole round's discards is checked and read, and the last play
// ends the round.
void ThenPlayTheWallOut(ClientRun& run, size_t n)
{
    const std::string round = n == 0 ? "the first round" : "the second round";
    run.Then("the bots play the wall of " + round + " out", [n](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (!round)
            return false;
        // What a time-out reports: whom the round waits for, and any fault the server saw.
        r.note = "waiting " + std::to_string(int(round->Waiting())) + ", wall " + std::to_string(round->WallCount()) +
                 ", the table shows \"" + WallText() + "\"";
        for (const std::string& v : r.Server()->Violations())
            r.note += "; " + v;
        // A second deal may end in a win before the wall is out: the table is read at its end.
        if (n > 0 && round->Finished())
            return true;
        if (round->Waiting() != gs::RoundWait::Bots)
            return false;
        if (round->WallCount() == 0)
        {
            if (WallText() != TC::kRemainingPrefix + std::string("0") + TC::kRemainingSuffix)
                return false;
            s_Seen.wallAtEnd[n] = WallText();
            s_Seen.playsAtEnd[n] = round->Plays();
            return true;
        }
        r.Script()->ContinueBots(r.RoomConnection());
        return false;
    }, 60.0);
    const std::string what = "the table at the end of " + round;
    table_reading::ThenCheckTable(run, what, [] { return s_Table.get(); }, &s_Seen.tableFaults);
    run.Then("read " + what, [n](ClientRun& r) {
        rt::Ref<OlvexEngine::Transform> pile = s_Table->tableCardRootB->get_transform();
        s_Seen.discardsAtEnd[n] = pile->get_childCount();
        s_Seen.firstDiscardY[n] = pile->get_childCount() > 0 ? pile->GetChild(0)->get_localPosition().y : -1e9f;
        s_Seen.firstRowY = s_Table->tableCardRootB->GetComponent<DiscardPileView>()->firstRowY;
        return ReadCapture(r, &s_Seen.roundEnd[n]);
    });
    run.Then("the last play of " + round, [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        return (round && round->Finished()) || r.Script()->ContinueBots(r.RoomConnection());
    });
    run.ThenWaitForObject(ResultName(), 10.0);
}

// The result against the server's round (the first round's read whole), and the table under it
// checked: the round's last card has joined the discards.
void ThenReadTheResult(ClientRun& run, size_t n)
{
    run.Then("the result against the server's round", [n](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (!round || !round->Finished())
            return false;
        if (n == 1)
            return true;
        s_Seen.winner = round->Winner();
        s_Seen.chairs = round->Chairs();
        const std::vector<std::vector<std::string>> list = SettlementRowTexts();
        for (size_t i = 0; i < s_Seen.chairs.size(); ++i)
        {
            const uint16_t chair = s_Seen.chairs[i];
            // The list's rows follow the seated players' chair order; the panel names its rows.
            const std::vector<std::string> row = !PlayedKind().ListsResult() ? ResultRowTexts(chair)
                                                 : i < list.size()           ? list[i]
                                                                             : std::vector<std::string>(2);
            s_Seen.rowNames.push_back(row[0]);
            s_Seen.rowScores.push_back(row[1]);
            rt::Ref<rt::String> name;
            s_Seen.names.push_back(s_Table->playersAtStart->TryGetValue(chair, name) && name
                                       ? rt::StringToUtf8(name.get())
                                       : std::string());
        }
        rt::Ref<OlvexEngine::GameObject> result = NamedObject(ResultName());
        for (size_t i = 0; i < 3; ++i)
        {
            rt::Ref<OlvexEngine::Transform> button =
                result ? result->get_transform()->Find(rt::NewStringUtf8(TablePrefabNames::kResultButtons[i])) : nullptr;
            s_Seen.buttonsShown[i] = button && button->get_gameObject()->get_activeSelf();
        }
        s_Seen.plays = round->Plays();
        s_Seen.autoPlayAfterResult = s_Table->autoPlay || s_Table->autoPlayPanel->get_activeSelf();
        s_Seen.ownPlays = r.ServerReceived(400, 1);
        s_Seen.readiesBefore = r.ServerReceived(401, 2);
        return true;
    });
    // The first result is read too, three seconds after the own seat's ready clock began (the
    // round's last card turns in the middle for two).
    if (n == 0)
        table_reading::ThenReadTable(run, "the table under the result of the first round", [] { return s_Table.get(); }, 3,
                                     &s_Seen.resultCapture, &s_Seen.tableFaults);
    else
        table_reading::ThenCheckTable(run, "the table under the result of the second round", [] { return s_Table.get(); },
                                      &s_Seen.tableFaults);
}

// Continue (at A the match server deals): the next round is dealt and the result gone.
void ThenDealTheNextRound(ClientRun& run)
{
    if (PlayedKind().MatchRoom())
        run.Then("the match server deals the next round",
                 [](ClientRun& r) { return r.Script()->StartGame(r.RoomConnection()); });
    else
        run.ThenTap(kContinueButton);
    run.Then("the next round is dealt", [](ClientRun& r) {
        s_Seen.readiesAfter = r.ServerReceived(401, 2);
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (r.Script()->GamesFinished(r.RoomConnection()) != 1 || !round || round->Finished() ||
            s_Table->gameStatus != 102 || NamedObject(ResultName()))
            return false;
        s_Seen.secondDealt = true;
        return true;
    }, 10.0);
}

class TableBotRound : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            // The narrower landscape screen, which the tables must fit too (the tables' other
            // programs read them on the wider one), at one pixel a point.
            run.screen = kNarrowLandscapeScreenAtOnePixel;
            run.configure = [](gs::ScriptConfig& config) {
                config.round.seed = 106;
                config.round.offers = false;
                config.round.bankerChair = 1;
                // A deal that runs to the empty wall with nobody winning or melding, whatever the
                // own seat's auto-play plays.
                gs::test::QuietTable table;
                table.kind = uint16_t(PlayedKind().gameKind);
                table.chairs = Chairs();
                table.banker = 1;
                table.serverAutoPlay = PlayedKind().serverAutoPlay;
                table.seed = 106;
                config.round.deck = gs::test::QuietDeck(table).value_or(gs::ScriptedDeck{});
                // The bots wait for the test's call, never for the server's clock.
                config.round.botPauseMs = 3600 * 1000;
                if (PlayedKind().MatchRoom())
                    gs::AddTableARoom(config);
            };
            ThenLogOnToLobby(run);
            ThenEnterRoomOf(run, PlayedKind().gameKind, PlayedKind().MatchRoom());
            ThenAtTableAndReady(run, PlayedKind().scene, PlayedKind().instance,
                                [](TableController* table) { s_Table = rt::Ref<TableController>(table); });
            run.Then("the round dealt, the banker's bot to act", [](ClientRun& r) {
                std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
                if (!round || s_Table->gameStatus != 102 || round->Waiting() != gs::RoundWait::Bots)
                    return false;
                s_Seen.seated.clear();
                for (const auto& [seat, player] : *s_Table->roomUsers->BySeat)
                    s_Seen.seated.push_back(seat);
                s_Seen.wallDealt = round->WallCount();
                s_Seen.wallAtStart = WallText();
                return true;
            }, 10.0);
            run.ThenTap("AutoPlayButton");
            run.Then("auto-play on", [](ClientRun& r) {
                return PlayedKind().serverAutoPlay ? r.ServerReceived(400, 4) == 1 : s_Table->autoPlay;
            });
            table_reading::ThenCheckTable(run, "the dealt table", [] { return s_Table.get(); },
                                          &s_Seen.tableFaults);

            run.Then("the server relays the player's gift to the bot", [](ClientRun& r) {
                rt::Ref<GamePlayer> bot;
                rt::Ref<OlvexEngine::Transform> own = AvatarOf(0), other = AvatarOf(2);
                if (!s_Table->roomUsers->BySeat->TryGetValue(2, bot) || !bot || !own || !other)
                    return false;
                s_Seen.gift.stockBefore = GameGlobals::PropCounts[kGift - 1001];
                s_Seen.gift.from = PositionOf(own);
                s_Seen.gift.to = PositionOf(other);
                return r.Script()->SendGift(r.RoomConnection(), GameData::get_Instance()->get_SelfUser()->UserId,
                                            bot->UserId, kGift);
            });
            run.Then("the gift flies to the bot's avatar", [](ClientRun&) {
                Flight& gift = s_Seen.gift;
                rt::Ref<OlvexEngine::GameObject> seat = SeatObject(0);
                rt::Ref<PropFlyEffect> flight = seat ? seat->GetComponentInChildren<PropFlyEffect>() : nullptr;
                if (!flight)
                {
                    gift.landed = !gift.path.empty();
                    gift.landingStep = OlvexEngine::Time::get_deltaTime() * gift.moveSpeed;
                    return gift.landed;
                }
                gift.moveSpeed = flight->moveSpeed;
                gift.stockAfter = GameGlobals::PropCounts[kGift - 1001];
                gift.target = {GameGlobals::PropTargetPosition[0], GameGlobals::PropTargetPosition[1],
                               GameGlobals::PropTargetPosition[2]};
                // A step may run between two engine updates: each new position once.
                const Point3 at = PositionOf((*flight->icons)[kGift - 1001]->get_transform());
                if (gift.path.empty() || at != gift.path.back())
                    gift.path.push_back(at);
                return false;
            }, 20.0); // the run's seconds, which pass faster than the game's under load

            // The hit and then its text over the receiver's avatar, by the screen's edge: each
            // whole on the screen once drawn (the kit's layout check, its faults among the failures).
            for (const bool text : {false, true})
            {
                const std::string what = text ? "the gift's hit text" : "the gift's hit";
                auto frames = std::make_shared<int>(0);
                run.Then(what + " over the bot's avatar", [what, text, frames](ClientRun& r) {
                    rt::Ref<rt::Type> type =
                        text ? OlvexEngine::TypeOf<PropHitLabel>() : OlvexEngine::TypeOf<PropHitAnimation>();
                    rt::Ref<rt::ArrayBase> shown = OlvexEngine::Object::FindObjectsOfType(type);
                    if (!shown || shown->Length() == 0)
                        return false;
                    // Made in this frame: started in the next and drawn in the one after.
                    if (++*frames < 3)
                        return false;
                    s_Seen.gift.textsChecked += text ? 1 : 0;
                    r.CheckLayout(what);
                    if (text)
                    {
                        // At the receiver's depth, where the table's camera draws it over the seat.
                        auto* label = rt::As<PropHitLabel>(shown->GetReference(0));
                        s_Seen.gift.textDepth = label->get_transform()->get_position().z;
                    }
                    return !text || ReadCapture(r, &s_Seen.giftText);
                }, 30.0);
            }
            // The gift's hit text floats over the receiver for a while; the table is read at rest.
            run.Then("the gift's hit text gone", [](ClientRun&) {
                for (const rt::Ref<rt::Type>& type :
                     {OlvexEngine::TypeOf<PropHitAnimation>(), OlvexEngine::TypeOf<PropHitLabel>()})
                    if (rt::Ref<rt::ArrayBase> shown = OlvexEngine::Object::FindObjectsOfType(type); shown && shown->Length() > 0)
                        return false;
                return true;
            }, 30.0);
            ThenPlayTheWallOut(run, 0);
            ThenReadTheResult(run, 0);
            ThenDealTheNextRound(run);
            // The second round is played out as the first: the first round's cards must be gone
            // from the table and the second's fit where the first's did.
            run.ThenTap("AutoPlayButton");
            run.Then("auto-play on again", [](ClientRun& r) {
                return PlayedKind().serverAutoPlay ? r.ServerReceived(400, 4) == 2 : s_Table->autoPlay;
            });
            ThenPlayTheWallOut(run, 1);
            ThenReadTheResult(run, 1);
            ThenLeaveTable(run, [] { s_Table = nullptr; });
        }, 200.0);
    }
};

TEST_F(TableBotRound, EveryStepFinished)
{
    EXPECT_EQ(s_Seen.result.error, "");
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

// The table reads whole and apart on the narrower screen when dealt, at the end of each of two
// rounds (every discard of the round on the table) and under each result: the kit's layout check
// ran there, its faults among the failures.
TEST_F(TableBotRound, TheTableReadsWholeAndApartToTheLastCardOfTwoRounds)
{
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
}

// Each round's discards were all on the table when it was checked (the current card aside), the
// first round's gone at the second's start. OLVEX_WRITE_ROUND_END_CAPTURES names a folder the two
// round ends and the gift's hit text (which moves: no reference holds it) are written to, for a
// person to look at.
TEST_F(TableBotRound, EachRoundsDiscardsAndOnlyTheyLieOnTheTableAtItsEnd)
{
    for (size_t n = 0; n < 2; ++n)
    {
        SCOPED_TRACE(n);
        if (s_Seen.discardsAtEnd[n] > 0)
        {
            EXPECT_EQ(s_Seen.firstDiscardY[n], s_Seen.firstRowY) << "the round's first discard in the pile's first row";
        }
        EXPECT_FALSE(s_Seen.roundEnd[n].frame.empty());
        if (const char* folder = std::getenv("OLVEX_WRITE_ROUND_END_CAPTURES"); folder != nullptr && !s_Seen.roundEnd[n].frame.empty())
            toolkit_test::WriteScreenImage((std::string(folder) + "/table_" + char(PlayedKind().letter - 'A' + 'a') +
                                            "_round_end_" + std::to_string(n + 1) + ".png")
                                               .c_str(),
                                           s_Seen.roundEnd[n].frame, s_Seen.roundEnd[n].width, s_Seen.roundEnd[n].height);
    }
    EXPECT_FALSE(s_Seen.giftText.frame.empty());
    if (const char* folder = std::getenv("OLVEX_WRITE_ROUND_END_CAPTURES"); folder != nullptr && !s_Seen.giftText.frame.empty())
        toolkit_test::WriteScreenImage(
            (std::string(folder) + "/table_" + char(PlayedKind().letter - 'A' + 'a') + "_gift_text.png").c_str(),
            s_Seen.giftText.frame, s_Seen.giftText.width, s_Seen.giftText.height);
}

// The table under the first round's result on the narrower screen, as the project's reference
// shows it: every seat's name beside the result (the screen at one pixel a point, 480 x 320).
TEST_F(TableBotRound, TheFirstResultOnTheNarrowScreenLooksAsTheProjectMadeIt)
{
    const std::string name = std::string("table_") + char(PlayedKind().letter - 'A' + 'a') + "_narrow_result.png";
    table_reading::ExpectTableLikeReference(s_Seen.resultCapture, name, "OLVEX_WRITE_NARROW_RESULT_CAPTURE", 480, 320);
}

TEST_F(TableBotRound, TheRoundRunsToTheEmptyWallAndTheTableShowsIt)
{
    EXPECT_EQ(s_Seen.seated, Chairs()) << "the bots sat down as a player does";
    ASSERT_GT(s_Seen.wallDealt, 0u);
    EXPECT_EQ(s_Seen.wallAtStart, TC::kRemainingPrefix + std::to_string(s_Seen.wallDealt) + TC::kRemainingSuffix);
    EXPECT_EQ(s_Seen.wallAtEnd[0], TC::kRemainingPrefix + std::string("0") + TC::kRemainingSuffix);
    EXPECT_EQ(s_Seen.winner, gs::kNoSeat) << "no claim: the wall ran out";
    EXPECT_EQ(s_Seen.plays, s_Seen.wallDealt + 1) << "the banker's play and one after each draw";
    // The draws go round from chair 2, the one after the banker, so the own chair 0 draws every
    // n-th from the (n-1)-th, and the table's auto-play played each of them (at C the server did).
    const int n = int(PlayedKind().Players());
    EXPECT_EQ(s_Seen.ownPlays, PlayedKind().serverAutoPlay ? 0 : int(s_Seen.wallDealt + 1) / n);
}

TEST_F(TableBotRound, ThePanelListsEverySeatedPlayerWithTheServersScores)
{
    ASSERT_EQ(s_Seen.chairs, Chairs());
    ASSERT_EQ(s_Seen.rowNames.size(), s_Seen.chairs.size());
    for (size_t i = 0; i < s_Seen.chairs.size(); ++i)
    {
        SCOPED_TRACE(s_Seen.chairs[i]);
        EXPECT_FALSE(s_Seen.names[i].empty()) << "seated at the round's start";
        EXPECT_EQ(s_Seen.rowNames[i], s_Seen.names[i]);
        EXPECT_EQ(s_Seen.rowScores[i], "0") << "nobody won, nobody pays";
    }
    EXPECT_FALSE(s_Seen.autoPlayAfterResult) << "the result ends auto-play";
}

TEST_F(TableBotRound, TheNextRoundIsDealtAfterContinueOrByTheMatch)
{
    EXPECT_TRUE(s_Seen.secondDealt);
    if (PlayedKind().MatchRoom())
    {
        // A match's panel: neither continue nor leave, only the button back to the room.
        EXPECT_EQ(s_Seen.buttonsShown, (std::array<bool, 3>{false, true, false}));
        EXPECT_EQ(s_Seen.readiesAfter, s_Seen.readiesBefore) << "nobody pressed ready";
        return;
    }
    EXPECT_EQ(s_Seen.buttonsShown, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(s_Seen.readiesAfter, s_Seen.readiesBefore + 1);
}

TEST_F(TableBotRound, TheOwnGiftCountsTheStockDownAndFliesFromTheOwnAvatarToTheBots)
{
    const Flight& gift = s_Seen.gift;
    EXPECT_EQ(gift.stockAfter, gift.stockBefore - 1);
    EXPECT_LT(Distance(gift.target, gift.to), 1e-4f) << "it flies to the receiver's avatar";
    const float span = Distance(gift.from, gift.to);
    ASSERT_GT(span, 0.1f) << "the two avatars are apart";
    ASSERT_GE(gift.path.size(), 2u) << "seen in flight over several frames";
    EXPECT_TRUE(gift.landed);
    EXPECT_EQ(gift.textsChecked, 1) << "the hit text was checked on the screen";
    EXPECT_EQ(gift.textDepth, gift.to[2]) << "the hit text at the receiver's avatar's depth";
    bool between = false;
    for (size_t i = 0; i < gift.path.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Point3& p = gift.path[i];
        // On the straight way between the avatars, nearer the receiver every frame.
        EXPECT_NEAR(Distance(gift.from, p) + Distance(p, gift.to), span, 1e-3f * span);
        if (i > 0)
        {
            EXPECT_LT(Distance(p, gift.to), Distance(gift.path[i - 1], gift.to));
        }
        between = between || (Distance(gift.from, p) > 0.05f * span && Distance(p, gift.to) > 0.05f * span);
    }
    EXPECT_TRUE(between) << "seen between the two avatars";
    // A loaded machine's long frame can carry the icon far in its last step, but no farther
    // than the flight's speed allows in that frame.
    EXPECT_LE(Distance(gift.path.back(), gift.to), std::max(0.15f * span, gift.landingStep * 1.001f))
        << "last seen by the receiver's avatar, one frame's flight before it";
}
} // namespace
} // namespace playthrough::bot_round
