// A play-through of the real client along the player's road to table B, by finger: the login
// panel's boxes typed through the shell's keyboard, the lobby's enter button and the kind-10 game
// of the game list; its room's server seats the player and the loading scene goes on to the table
// scene. There the own ready clock is the countdown ring: followed frame by frame, its four
// segments drain one after another in the order 1, 4, 2, 3, each from full to empty, and when the
// ring runs out it hides and the table stands the player up (the server receives 202/103 or, in a
// game, 202/104); the room screen he lands on says why he left the table.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Screens/Rooms/RoomHeader.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Table/TableController.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

constexpr int32_t kKind = 10;

struct Observed
{
    RunResult result;
    std::vector<std::string> scenes; // from the tap until the table scene
    int rings = -1;                  // counting when the clock began
    // Per segment (1 to 4): the fill when first seen, the least fill seen, and the frame at which
    // it first fell below full (-1: never).
    float firstFill[4] = {-1, -1, -1, -1};
    float leastFill[4] = {2, 2, 2, 2};
    float lastFill[4] = {-1, -1, -1, -1};
    float largestDrop[4] = {0, 0, 0, 0}; // a segment's largest drain between two looks: a slow frame's
    float firstShare = -1;               // the share of the ring gone at the first look
    int startedDraining[4] = {-1, -1, -1, -1};
    int framesFollowed = 0;
    bool ringHidden = false;
    int standUpsWhileCounting = -1;
    int standUps = 0; // 202/103 and 202/104 after the ring ran out
    std::string landedOn, notice = "(not read)"; // the scene after the table and its box's text
};
Observed s_Seen;
rt::Handle<CountdownRing> s_Ring;

// The rings on screen that are counting down.
std::vector<rt::Ref<CountdownRing>> CountingRings()
{
    std::vector<rt::Ref<CountdownRing>> counting;
    rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<CountdownRing>());
    for (int32_t i = 0; all && i < all->Length(); ++i)
    {
        rt::Ref<CountdownRing> ring(rt::As<CountdownRing>(all->GetReference(i)));
        if (ring && ring->get_gameObject()->get_activeInHierarchy() && ring->remaining > 0.0f)
            counting.push_back(ring);
    }
    return counting;
}

class TableRing : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreenAtOnePixel; // it compares no capture
            ThenLogInToLobby(run, "player", "secret");
            ThenOpenGameList(run);
            run.ThenTap(GameItemName(kKind));
            run.Then("seated, through the loading scene to the table", [](ClientRun&) {
                const std::string scene = Engine().LoadedLevelName();
                if (s_Seen.scenes.empty() || s_Seen.scenes.back() != scene)
                    s_Seen.scenes.push_back(scene);
                return static_cast<bool>(TableControllerB::get_Instance());
            }, 20.0);
            run.Then("the own ring counts", [](ClientRun& r) {
                const std::vector<rt::Ref<CountdownRing>> rings = CountingRings();
                s_Seen.rings = int(rings.size());
                if (rings.empty())
                    return false;
                s_Ring = rings.front();
                s_Seen.standUpsWhileCounting = r.ServerReceived(202, 103) + r.ServerReceived(202, 104);
                return true;
            }, 5.0);
            run.Then(
                "follow the ring until it runs out",
                [](ClientRun&) {
                    CountdownRing* ring = s_Ring.get();
                    if (!OlvexEngine::Object::op_Implicit(ring))
                        return true;
                    if (!ring->get_gameObject()->get_activeSelf())
                    {
                        s_Seen.ringHidden = true;
                        return true;
                    }
                    const UIAtlasSprite* segments[4] = {ring->segment1.get(), ring->segment2.get(),
                                                        ring->segment3.get(), ring->segment4.get()};
                    if (s_Seen.firstShare < 0 && ring->total > 0.0f)
                        s_Seen.firstShare = 1.0f - ring->remaining / ring->total;
                    for (int i = 0; i < 4; ++i)
                    {
                        const float fill = segments[i]->GetFillAmount();
                        if (s_Seen.firstFill[i] < 0)
                            s_Seen.firstFill[i] = fill;
                        if (s_Seen.lastFill[i] >= 0)
                            s_Seen.largestDrop[i] = std::max(s_Seen.largestDrop[i], s_Seen.lastFill[i] - fill);
                        s_Seen.lastFill[i] = fill;
                        s_Seen.leastFill[i] = std::min(s_Seen.leastFill[i], fill);
                        if (fill < 1.0f && s_Seen.startedDraining[i] < 0)
                            s_Seen.startedDraining[i] = s_Seen.framesFollowed;
                    }
                    ++s_Seen.framesFollowed;
                    return false;
                },
                // The ring runs in the game's seconds; the limit is in the run's, a sixtieth a frame,
                // which pass many times as fast on an idle machine (this screen of one pixel a
                // point draws its frames in a few milliseconds).
                1500.0);
            run.Then("the table stands the player up", [](ClientRun& r) {
                s_Seen.standUps = r.ServerReceived(202, 103) + r.ServerReceived(202, 104);
                return s_Seen.standUps > 0;
            }, 5.0);
            run.ThenWaitForObject(C::InstanceName(C::kMessageBoxName), 20.0);
            run.Then("the notice where the player landed", [](ClientRun&) {
                s_Seen.landedOn = Engine().LoadedLevelName();
                s_Seen.notice = BoxText(C::kMessageBoxName);
                return true;
            });
            run.ThenCheckLayout("the room screen's notice");
        }, 1800.0); // the ring's limit, as above
    }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(TableRing, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

TEST_F(TableRing, TheGamesItemSeatsThePlayerAtTableBThroughTheLoadingScene)
{
    EXPECT_EQ(s_Seen.scenes, (std::vector<std::string>{C::kLobbyScene, C::kLoadingScene, C::kTableSceneB}));
}

// One ring counts (the own seat's); its segments start full and drain one at a time in the order
// 1, 4, 2, 3, each down to (about) nothing.
TEST_F(TableRing, TheOwnRingDrainsItsSegmentsInTurn)
{
    EXPECT_EQ(s_Seen.rings, 1);
    ASSERT_GT(s_Seen.framesFollowed, 20);
    const int order[4] = {0, 3, 1, 2}; // segments 1, 4, 2, 3
    for (int k = 0; k < 4; ++k)
    {
        const int i = order[k];
        SCOPED_TRACE("segment " + std::to_string(i + 1));
        // The first segment may have begun draining before the first look; it was still mostly full
        // when that look came in the ring's first eighth (slow frames under load may bring it later).
        if (k == 0)
        {
            ASSERT_GE(s_Seen.firstShare, 0.0f);
            if (s_Seen.firstShare < 0.125f)
            {
                EXPECT_GT(s_Seen.firstFill[i], 0.5f);
            }
        }
        else
        {
            EXPECT_FLOAT_EQ(s_Seen.firstFill[i], 1.0f);
        }
        // Down to about nothing: within one look's drain of empty, for the last one before the ring hides.
        EXPECT_LT(s_Seen.leastFill[i], std::max(0.1f, s_Seen.largestDrop[i] * 1.01f));
        ASSERT_GE(s_Seen.startedDraining[i], 0);
        if (k > 0)
        {
            EXPECT_GT(s_Seen.startedDraining[i], s_Seen.startedDraining[order[k - 1]]);
        }
    }
}

TEST_F(TableRing, TheRingRunsOutHidesAndStandsThePlayerUp)
{
    EXPECT_EQ(s_Seen.standUpsWhileCounting, 0);
    EXPECT_TRUE(s_Seen.ringHidden);
    EXPECT_GE(s_Seen.standUps, 1);
    EXPECT_TRUE(GameGlobals::LeftTable);
    // A notice of our own: the rules name no message for it.
    EXPECT_EQ(s_Seen.landedOn, C::kRoomScene);
    EXPECT_EQ(s_Seen.notice, RoomHeaderBar::kReadyTimeoutText);
    EXPECT_FALSE(GameGlobals::ReadyClockRanOut) << "shown once";
}
} // namespace
} // namespace playthrough
