// A play-through of the real client at table D: the start-up scene's network manager connects to
// the loopback server, the own player is seated at chair 0 of a kind-333 room (as the game flow
// seats it) and the table scene is loaded by name. Its controller listens on its 31 rows, shows the
// rule name and counts the own ready clock down from 21, drawn as the reference capture shows it;
// when the clock runs out on the run's clock the server receives the stand-up request 202/103.
// Then another scene loads: the controller is gone, and the hubs hold none of its listeners nor
// any other of a scene object that went with the table.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Table/TableController.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Game/Table/Controllers/HubListeners.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

struct Observed
{
    RunResult result;
    int listeners = -1;
    bool ownerIsTableD = false;
    std::string ruleName = "(not read)";
    int standUpsBeforeExpiry = -1;
    double expiredAt = -1.0;
    double clockStartedAt = -1.0;
    int frameWidth = 0, frameHeight = 0;
    std::vector<uint8_t> frame;
    // After the next scene loaded.
    int listenersAfterLeaving = -1, goneObjectListeners = -1;
    bool instanceAfterLeaving = true, frame98Listened = true;
};
Observed s_Seen;
rt::Handle<TableControllerD> s_Table;

class TableClock : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            ThenSitAtTable(run, C::kTableSceneD, 333, 2);
            run.Then("the table's controller", [](ClientRun& r) {
                rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
                if (!table)
                    return false;
                s_Table = table;
                s_Seen.ownerIsTableD = Screens().ControllerExists(SceneController::TableD);
                s_Seen.listeners = table_controller_test::HubListenersOf(table.get());
                s_Seen.ruleName = LabelText("RuleName");
                s_Seen.standUpsBeforeExpiry = r.ServerReceived(202, 103);
                s_Seen.clockStartedAt = r.Now();
                return true;
            });
            run.ThenWaitForLabel("Seconds", "21", 3.0);
            // The next presented frame, drawn while the clock still shows 21.
            run.Then("read the frame", [](ClientRun& r) {
                s_Seen.frame = r.LastFrame(&s_Seen.frameWidth, &s_Seen.frameHeight);
                return !s_Seen.frame.empty();
            });
            run.Then(
                "the clock runs out and the server hears the stand-up",
                [](ClientRun& r) {
                    if (r.ServerReceived(202, 103) == 0)
                    {
                        r.note = std::string("connected ") + (NetManager::get_Instance()->IsConnected() ? "yes" : "no") +
                                 ", left " + (GameGlobals::LeftTable ? "yes" : "no") + ", probes " +
                                 std::to_string(r.ServerReceived(201, 200)) + ", clock " + LabelText("Seconds");
                        return false;
                    }
                    s_Seen.expiredAt = r.Now();
                    return true;
                },
                150.0);
            run.Then("leave for the loading scene", [](ClientRun&) {
                Engine().LoadLevel(C::kLoadingScene);
                return true;
            });
            run.Then("the table scene is left", [](ClientRun&) {
                if (Engine().LoadedLevelName() != C::kLoadingScene)
                    return false;
                s_Seen.listenersAfterLeaving = table_controller_test::HubListenersOf(s_Table.get());
                s_Seen.goneObjectListeners = table_controller_test::ListenersOfGoneEngineObjects();
                s_Seen.instanceAfterLeaving = static_cast<bool>(TableControllerD::get_Instance());
                s_Seen.frame98Listened = !GameEvents::OnFrame98.is_null_ref();
                s_Table = nullptr;
                return true;
            });
        }, 240.0);
    }
};

TEST_F(TableClock, EveryStepFinished)
{
    EXPECT_EQ(s_Seen.result.error, "");
    EXPECT_TRUE(s_Seen.result.failures.empty()) << s_Seen.result.failures.front();
}

TEST_F(TableClock, TheControllerOfTheSceneListensOnItsRowsAndShowsTheRuleName)
{
    EXPECT_TRUE(s_Seen.ownerIsTableD);
    EXPECT_EQ(s_Seen.listeners, 31);
    EXPECT_FALSE(s_Seen.ruleName.empty());
    EXPECT_NE(s_Seen.ruleName, "(not read)");
}

TEST_F(TableClock, TheOwnReadyClockRunsOutAndStandsUp)
{
    EXPECT_EQ(s_Seen.standUpsBeforeExpiry, 0);
    ASSERT_GT(s_Seen.expiredAt, 0.0);
    // The run's frames advance the game's clock more slowly than the run's own, so only the order
    // is checked here; the clock's seconds are the controller tests' work.
    EXPECT_GT(s_Seen.expiredAt - s_Seen.clockStartedAt, 21.0);
    EXPECT_TRUE(GameGlobals::LeftTable);
}

TEST_F(TableClock, LeavingTheSceneByALoadLeavesNoListenerInTheHubs)
{
    EXPECT_EQ(s_Seen.listenersAfterLeaving, 0);
    EXPECT_EQ(s_Seen.goneObjectListeners, 0);
    EXPECT_FALSE(s_Seen.instanceAfterLeaving);
    EXPECT_FALSE(s_Seen.frame98Listened) << "a game start frame would reach nobody";
}

// The table with the own clock showing 21: seats, marks and labels in their sprites and fonts. A
// scene drawn without its clock or glyphs differs by far more than the device's rounding.
TEST_F(TableClock, TheTableMatchesItsReferenceCapture)
{
    constexpr int width = 320, height = 480;
    ASSERT_EQ(s_Seen.frameWidth, width);
    ASSERT_EQ(s_Seen.frameHeight, height);
    const int difference = toolkit_test::DifferenceFromReference(
        s_Seen.frame, OLVEX_TEST_FIXTURES "/PlayThrough/table_d_clock.png", "OLVEX_WRITE_TABLE_CAPTURE", width, height);
    ASSERT_GE(difference, 0) << "no reference image";
    EXPECT_LE(difference, 8);
}
} // namespace
} // namespace playthrough
