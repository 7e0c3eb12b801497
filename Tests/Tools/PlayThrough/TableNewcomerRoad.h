#pragma once
// A newcomer's seeded rounds at one table kind through the real client, shared by the programs of
// the TableNewcomer folders (one kind each: the engine starts once per process). The player logs
// on, enters the kind's room (table A: through the match room) and the table gets ready; the
// loopback server deals the rounds of the seeds 1, 2, ... with its bots beside him at the level its
// program plays a person's rounds at (easy: TableBots.h), melds and groups offered to him, and the
// bots acting one at a time as the test moves them on. The game's clock is the run's, and its time
// runs faster (kGameTimeScale), so that a round takes the same frames on any machine and few of
// them; nothing reads a pixel, so the frames are not drawn.
//
// The newcomer sees only what the client shows and acts by finger, through the shell's touch
// injector at the points the UI camera projects the widgets to:
// - a claim offer opened: a finger on its confirm (every win it is offered);
// - a meld offer: a finger on its largest option; a group offer: on its largest group;
// - its own turn in the play (the server waiting for it, which paces the newcomer as the test
//   paces the bots), the hand at rest: the card from its weakest group (the face value the hand holds
//   fewest of, the wild card never, a plain card before its flagged twin, the selected drawn card
//   first among equals), tapped where it shows until it is the selected one, then the play button.
// At each result the round's win and the own row are read; the continue button (A: the match's
// next-round button) brings the next seed's round. The test prints the newcomer's win rate and
// holds it to at least one round in eight; the own result row shows the server's score for the
// own seat in every round.
//
// A program defines PlayedKind() and includes this header once.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/Tween/HashTween.h"
#include "Platform/Ravlet/Handle.h"
#include "Platform/UIKit/Touch.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/TableFinger.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace playthrough::table_newcomer
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;
using GO = rt::Ref<OlvexEngine::GameObject>;
using table_reading::HandCards;

struct NewcomerKind
{
    char letter;
    uint16_t gameKind;
    const char* scene;
    bool matchRoom; // table A: reached through the kind's match room, a match of `rounds` rounds
    int rounds;     // the seeded rounds played, seeds 1 to `rounds`
};
// The kind the program plays; each program defines it.
const NewcomerKind& PlayedKind();

// Forty seeded rounds a table.
inline constexpr int kRounds = 40;
inline constexpr int32_t kBotsWait = 3600 * 1000; // the bots wait for the test's call
inline constexpr const char* kPlayButton = "PlayButton";
// How long the newcomer waits for its played card to leave the hand before it looks again: the
// frames, and the real seconds, since the server's answer comes in the real time of its thread.
inline constexpr int kPlayEchoFrames = 120;
inline constexpr double kPlayEchoSeconds = 2.0;

// A wait for the server's echo of what the newcomer sent: it lasts kPlayEchoFrames frames and
// kPlayEchoSeconds real seconds at least.
class EchoWait
{
public:
    void Start()
    {
        m_Frames = 0;
        m_Since = std::chrono::steady_clock::now();
    }
    // Counts a frame; true while the wait lasts.
    bool Lasts()
    {
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Since).count();
        return ++m_Frames < kPlayEchoFrames || waited < kPlayEchoSeconds;
    }

private:
    int m_Frames = 0;
    std::chrono::steady_clock::time_point m_Since;
};
// The game's time runs this many times the run's through the rounds: its animations and clocks take
// as many fewer frames (the turn clock still counts its own seconds of the game's time, 64 frames at
// the shortest, which the newcomer answers within about fifteen). Every seed's round plays as it did
// at 8 (the same plays, claims and score); at 32 some do not.
inline constexpr float kGameTimeScale = 16.0f;

// One round as the newcomer played it.
struct RoundSeen
{
    uint64_t seed = 0;
    bool finished = false;
    bool won = false;               // the server counts the own seat among the round's winners
    int64_t change = 0;             // the own seat's, as the server booked it
    std::string ownRow = "(not read)"; // the score the own result row shows
    int claims = 0, melds = 0, groups = 0, plays = 0; // the newcomer's taps that answered
    int refusedPlays = 0;           // plays whose card stayed in the hand
    double realSeconds = 0.0;       // what the round took on this machine
    int frames = 0, botFrames = 0, ownFrames = 0; // the round's frames, those that moved a bot on and the own turn's
};

struct Seen
{
    RunResult run;
    std::vector<RoundSeen> rounds;
    std::vector<std::string> violations; // what the server refused
};
inline Seen s_Seen;
inline rt::Handle<TableController> s_Table;

inline const char* ResultName()
{
    return PlayedKind().letter == 'B' ? TC::kResultListName : TC::kResultPanelName;
}

inline GO Active(const std::string& name)
{
    GO go = NamedObject(name);
    return go && go->get_activeInHierarchy() ? go : nullptr;
}

// The active object of that name below `root`, or null.
inline GO ChildNamed(const GO& root, const std::string& name)
{
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::Transform>>> all = root->GetComponentsInChildren<OlvexEngine::Transform>();
    for (int32_t i = 0; i < all->Length(); ++i)
    {
        GO go = (*all)[i]->get_gameObject();
        if (rt::StringToUtf8(go->get_name().get()) == name && go->get_activeInHierarchy())
            return go;
    }
    return nullptr;
}

// The face value a card shows: its number within its set (the flagged twins share their plain
// card's); -1 for the wild card.
inline int FaceValue(int32_t code)
{
    if (code == TC::kWildCode)
        return -1;
    return (code & 0xE0) == 0 ? (code & 0x0F) - 1 : (code & 0x0F) + 9;
}
inline bool Flagged(int32_t code)
{
    return (code & 0xF0) == 0x10;
}

// The newcomer's card to play: one of the face value its hand holds fewest of; among those a plain
// card before a flagged one, the selected card first, then the lowest code. `skipped` are codes
// whose taps did not take. Null without a card it may play.
inline GO WeakestCard(const std::vector<int32_t>& skipped)
{
    const std::vector<GO> hand = HandCards();
    std::vector<int> counts(64, 0);
    for (const GO& card : hand)
        if (const int v = FaceValue(card->GetComponent<HandCardView>()->GetCode()); v >= 0)
            ++counts[size_t(v)];
    GO best;
    auto rank = [&](const GO& card) {
        const int32_t code = card->GetComponent<HandCardView>()->GetCode();
        return std::make_tuple(counts[size_t(FaceValue(code))], Flagged(code) ? 1 : 0,
                               card.get() == s_Table->selectedCard.get() ? 0 : 1, code);
    };
    for (const GO& card : hand)
    {
        const int32_t code = card->GetComponent<HandCardView>()->GetCode();
        if (FaceValue(code) < 0 || std::find(skipped.begin(), skipped.end(), code) != skipped.end())
            continue;
        if (!best || rank(card) < rank(best))
            best = card;
    }
    return best;
}

// The newcomer's finger: one decision a frame at most, its touch let go the frame after.
class Newcomer
{
public:
    // One frame of the round; true once its result shows.
    bool Frame(ClientRun& run, RoundSeen& seen)
    {
        if (!m_Fingers || m_Window != run.GetWindow())
        {
            m_Window = run.GetWindow();
            m_Fingers = m_Window ? std::make_unique<TouchInjector>(*m_Window) : nullptr;
        }
        if (m_Finger >= 0)
        {
            m_Fingers->End(m_Finger, run.Now());
            m_Finger = -1;
            m_Settle = 3; // the touch reaches the toolkit a frame on, and its answer after
            return false;
        }
        if (m_Settle > 0)
        {
            --m_Settle;
            return false;
        }
        if (!s_Table || !m_Fingers)
            return false;
        if (Active(ResultName()))
            return true;
        std::optional<gs::TableRound> round = run.Script()->RoundOf(run.RoomConnection());
        if (m_Answered)
        {
            // An offer the table answered is the server's to take before the turn goes on: until
            // its offer changes, the turn the table shows may be one the answer ends (a claim in
            // the own turn ends the round, and a play sent after it would be refused).
            if (round && round->Offered() == m_AnsweredOffer && m_AnswerEcho.Lasts())
                return false;
            m_Answered = false;
        }
        if (GO popup = Active(PlayedKind().letter == 'B' ? TC::kClaimPopupNameB : TC::kClaimPopupName))
        {
            run.note = "the claim offer's confirm";
            if (TapObject(run, ChildNamed(popup, TablePrefabNames::kConfirmButton)))
            {
                ++seen.claims;
                Answered(round);
            }
            return false;
        }
        if (GO popup = Active(TC::kUpgradePopupName))
        {
            run.note = "the meld offer's largest option";
            if (TapObject(run, LargestOption(popup)))
            {
                ++seen.melds;
                Answered(round);
            }
            return false;
        }
        if (GO panel = Active(TC::kChoicePanelName))
        {
            run.note = "the group offer's largest group";
            if (TapObject(run, LargestOption(panel)))
            {
                ++seen.groups;
                Answered(round);
            }
            return false;
        }
        if (m_Played.get())
        {
            // The turn's play went: until its card leaves the hand the turn is not over for the table.
            const bool left = !OlvexEngine::Object::op_Implicit(m_Played.get());
            if (!left && m_PlayEcho.Lasts())
                return false;
            m_Played = nullptr;
            // A play the server refused: the table showed a turn that was not the player's. Noted,
            // and the round goes on with the bots.
            if (!left)
            {
                ++seen.refusedPlays;
                m_BotsFirst = kPlayEchoFrames;
            }
        }
        if (m_BotsFirst > 0)
        {
            --m_BotsFirst;
            run.Script()->ContinueBots(run.RoomConnection());
            return false;
        }
        // The own turn in the play, while the server waits for it: the table may show the turn
        // before the play begins (the banker's, in the deal's opening) and after the round ended
        // on the own draw, until its result comes (at C a play then was refused).
        if (s_Table->ownTurn && s_Table->gameStatus == 102 && round && round->Waiting() == gs::RoundWait::OwnPlay)
        {
            ++seen.ownFrames;
            PlayWeakest(run, seen);
            return false;
        }
        m_Chosen = nullptr;
        m_TapsOnChosen = 0;
        m_Skipped.clear();
        run.note = "the bots";
        if (run.Script()->ContinueBots(run.RoomConnection()))
            ++seen.botFrames;
        return false;
    }

private:
    void Answered(const std::optional<gs::TableRound>& round)
    {
        m_Answered = true;
        m_AnsweredOffer = round ? round->Offered() : 0;
        m_AnswerEcho.Start();
    }

    // The entry of an offer that lays the most cards (its first among equals).
    static GO LargestOption(const GO& popup)
    {
        rt::Ref<rt::Array<rt::Ref<ClaimOptionButton>>> entries = popup->GetComponentsInChildren<ClaimOptionButton>();
        GO best;
        int32_t most = -1;
        for (int32_t i = 0; i < entries->Length(); ++i)
            if ((*entries)[i]->optionKind > most && (*entries)[i]->get_gameObject()->get_activeInHierarchy())
            {
                most = (*entries)[i]->optionKind;
                best = (*entries)[i]->get_gameObject();
            }
        return best;
    }

    bool TapAt(ClientRun& run, const OlvexEngine::Vector3& world)
    {
        Point point;
        if (!run.ProjectedWorldPoint(world.x, world.y, world.z, &point))
            return false;
        m_Finger = m_Fingers->Begin(point, run.Now());
        return m_Finger >= 0;
    }
    bool TapObject(ClientRun& run, const GO& go)
    {
        return go && TapAt(run, go->get_transform()->get_position());
    }

    // The own turn: the weakest card raised by a finger where it shows, then the play button.
    void PlayWeakest(ClientRun& run, RoundSeen& seen)
    {
        GO chosen = m_Chosen.get();
        if (!chosen || !OlvexEngine::Object::op_Implicit(chosen.get()))
        {
            // The hand read once it stands still: every card the turn brought is in it.
            if (!table_reading::CardsAtRest())
                return;
            chosen = WeakestCard(m_Skipped);
            m_Chosen = chosen;
            m_TapsOnChosen = 0;
        }
        if (!chosen)
        {
            run.note = "no card the newcomer may play";
            return;
        }
        // The finger waits for the card to stand where it goes.
        if (HashTween::CountTweens(chosen) > 0)
            return;
        const int32_t code = chosen->GetComponent<HandCardView>()->GetCode();
        GO button = s_Table->playButton;
        if (s_Table->selectedCard.get() == chosen.get() && button && button->get_activeInHierarchy())
        {
            run.note = "the play button for the card " + std::to_string(code);
            if (TapObject(run, button))
            {
                ++seen.plays;
                m_Played = m_Chosen;
                m_PlayEcho.Start();
                m_Chosen = nullptr;
            }
            return;
        }
        // A card whose taps do not raise it is left for the next weakest.
        if (++m_TapsOnChosen > 4)
        {
            m_Skipped.push_back(code);
            m_Chosen = nullptr;
            return;
        }
        run.note = "the card " + std::to_string(code);
        Point point;
        GO hit;
        if (finger::SeenPointOf(run, chosen, &point, &hit) && hit.get() == chosen.get())
            m_Finger = m_Fingers->Begin(point, run.Now());
    }

    std::unique_ptr<TouchInjector> m_Fingers;
    Window* m_Window = nullptr;
    int m_Finger = -1;
    int m_Settle = 0;
    rt::Handle<OlvexEngine::GameObject> m_Chosen;
    rt::Handle<OlvexEngine::GameObject> m_Played; // the card the last play sent, until it leaves the hand
    EchoWait m_PlayEcho;
    bool m_Answered = false; // an offer answered, until the server's offer changes
    uint8_t m_AnsweredOffer = 0;
    EchoWait m_AnswerEcho;
    int m_BotsFirst = 0; // frames in which the bots go on before the newcomer looks at its turn again
    int m_TapsOnChosen = 0;
    std::vector<int32_t> m_Skipped;
};
inline Newcomer s_Newcomer;

inline gs::RoundScript SeededRound(uint64_t seed)
{
    gs::RoundScript script;
    script.seed = seed;
    script.offers = true;
    script.botPauseMs = kBotsWait;
    script.botPlay = gs::BotPlay::Easy; // as the server program plays a person's rounds
    return script;
}

// The own result row's score: the panel's row of the own chair, B's list's first row.
inline std::string OwnRowScore()
{
    if (PlayedKind().letter == 'B')
    {
        const std::vector<std::vector<std::string>> rows = SettlementRowTexts();
        return rows.empty() || rows[0].size() < 2 ? std::string() : rows[0][1];
    }
    const std::vector<std::string> row = ResultRowTexts(0);
    return row.size() < 2 || row[1] == "<none>" ? std::string() : row[1];
}

inline void AddRound(ClientRun& run, size_t index)
{
    const std::string what = "round " + std::to_string(index + 1);
    auto started = std::make_shared<std::chrono::steady_clock::time_point>();
    run.Then(what + ": the newcomer plays", [index, started](ClientRun& r) {
        RoundSeen& seen = s_Seen.rounds[index];
        if (seen.seed == 0)
        {
            TimeManagerInstance()->SetTimeScale(kGameTimeScale);
            seen.seed = index + 1;
            *started = std::chrono::steady_clock::now();
        }
        ++seen.frames;
        return s_Newcomer.Frame(r, seen);
    }, 120.0);
    run.Then(what + ": the result", [index, started](ClientRun& r) {
        RoundSeen& seen = s_Seen.rounds[index];
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        const std::string row = OwnRowScore();
        if (!round || !round->Finished() || row.empty())
            return false;
        seen.finished = true;
        const std::vector<uint16_t>& winners = round->Winners();
        seen.won = std::find(winners.begin(), winners.end(), 0) != winners.end();
        const std::vector<uint16_t>& chairs = round->Chairs();
        const size_t own = size_t(std::find(chairs.begin(), chairs.end(), 0) - chairs.begin());
        seen.change = own < round->Changes().size() ? round->Changes()[own] : 0;
        seen.ownRow = row;
        seen.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - *started).count();
        std::printf("table %c, seed %llu: %s, %lld (%d plays, %d claims, %d melds, %d groups, %d refused; %d frames, %d bots, %d own; %.1f s)\n",
                    PlayedKind().letter, static_cast<unsigned long long>(seen.seed), seen.won ? "won" : "lost",
                    static_cast<long long>(seen.change), seen.plays, seen.claims, seen.melds, seen.groups,
                    seen.refusedPlays, seen.frames, seen.botFrames, seen.ownFrames, seen.realSeconds);
        std::fflush(stdout); // a round's line as it ends, in a long run's log
        return true;
    }, 10.0);
    if (index + 1 == s_Seen.rounds.size())
        return;
    run.Then(what + ": the next seed", [index](ClientRun& r) {
        r.Script()->SetRoundScript(SeededRound(index + 2));
        return true;
    });
    // A's match goes on by its next-round button, through the match room, at a new table.
    run.ThenTap(TablePrefabNames::kResultButtons[PlayedKind().matchRoom ? 1 : 0]);
    run.Then(what + ": the next round dealt", [index](ClientRun& r) {
        rt::Ref<TableController> table = TableOf(PlayedKind().letter);
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (!table || Engine().LoadedLevelName() != PlayedKind().scene || !round || round->Finished() ||
            r.Script()->GamesFinished(r.RoomConnection()) != index + 1 || NamedObject(ResultName()))
            return false;
        s_Table = table;
        return true;
    }, 30.0);
}

inline void AddRoad(ClientRun& run)
{
    const NewcomerKind& kind = PlayedKind();
    // Only taps and texts are read, no capture: the screen at one pixel a point, its frames undrawn.
    run.screen = kLandscapeScreenAtOnePixel;
    run.drawn = false;
    run.gameOnRunClock = true;
    s_Seen.rounds.assign(size_t(kind.rounds), RoundSeen{});
    run.configure = [&kind](gs::ScriptConfig& config) {
        config.round = SeededRound(1);
        if (kind.matchRoom)
            gs::AddTableARoom(config, uint16_t(kind.rounds));
    };
    ThenLogOnToLobby(run);
    ThenEnterRoomOf(run, kind.gameKind, kind.matchRoom);
    ThenAtTableAndReady(run, kind.scene, [&kind] { return TableOf(kind.letter).get(); },
                        [](TableController* table) { s_Table = rt::Ref<TableController>(table); });
    for (size_t i = 0; i < s_Seen.rounds.size(); ++i)
        AddRound(run, i);
    run.Then("what the server refused", [](ClientRun& r) {
        TimeManagerInstance()->SetTimeScale(1.0f);
        s_Seen.violations = r.Server()->Violations();
        return true;
    });
    ThenLeaveTable(run, [] { s_Table = nullptr; });
}

class TableNewcomer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.run = RunOnce([](ClientRun& run) { AddRoad(run); }, 60.0 * PlayedKind().rounds + 120.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.run.exitCode, 0) << s_Seen.run.error << "\n" << s_Seen.run.log; }
};

TEST_F(TableNewcomer, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.run.failures)
        ADD_FAILURE() << failure;
    for (const std::string& violation : s_Seen.violations)
        ADD_FAILURE() << "the server refused: " << violation;
}

// Played by finger as a newcomer plays, at least one seeded round in eight is won, over the kind's
// rounds (kRounds: forty); the rate is printed. Every round's own result row shows what the
// server booked the own seat.
TEST_F(TableNewcomer, ANewcomerWinsAtLeastOneRoundInEightOfItsRounds)
{
    int won = 0, finished = 0;
    double seconds = 0.0;
    for (const RoundSeen& round : s_Seen.rounds)
    {
        SCOPED_TRACE("seed " + std::to_string(round.seed));
        if (!round.finished)
            continue;
        ++finished;
        won += round.won ? 1 : 0;
        seconds += round.realSeconds;
        EXPECT_EQ(round.ownRow, std::to_string(round.change)) << "the own row shows the server's score";
        EXPECT_EQ(round.won, round.change > 0) << "a win is a gain, a loss none";
        EXPECT_GT(round.plays + round.claims, 0) << "the newcomer played";
        EXPECT_EQ(round.refusedPlays, 0) << "the table showed the own turn when it was not";
    }
    std::printf("table %c: the newcomer won %d of %d rounds (%.0f%%), %.1f s a round\n", PlayedKind().letter, won,
                finished, finished > 0 ? 100.0 * won / finished : 0.0, finished > 0 ? seconds / finished : 0.0);
    EXPECT_EQ(finished, PlayedKind().rounds);
    EXPECT_GE(won * 8, finished) << "won " << won << " of " << finished;
}
} // namespace playthrough::table_newcomer
