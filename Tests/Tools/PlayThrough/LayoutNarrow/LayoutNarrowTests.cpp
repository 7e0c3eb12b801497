// Every prefab of the screens the data holds passes the kit's layout check on the narrower
// landscape screen (480 x 320 points) too, each alone at the UI root's centre as the panel manager
// places it: the root scales every screen to 640 units of height, so this screen shows 960 units
// of width where the wider one shows 1136, and a panel laid out past the narrower width is cut
// here.
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/ScreenPrefabChecks.h"

#include <gtest/gtest.h>

namespace playthrough
{
namespace
{
std::map<std::string, std::vector<std::string>> s_PrefabFaults;

class LayoutNarrow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Run = &RunOnce([](ClientRun& run) {
            run.screen = kNarrowLandscapeScreenAtOnePixel;
            screen_prefabs::ThenPutStartupScreensAside(run);
            screen_prefabs::AddPrefabChecks(run, &s_PrefabFaults);
        }, 120.0);
    }
    void SetUp() override { ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error << "\n" << s_Run->log; }
    static inline const RunResult* s_Run = nullptr;
};

TEST_F(LayoutNarrow, NoStepTimedOut)
{
    EXPECT_EQ(s_Run->failures, std::vector<std::string>{});
}

TEST_F(LayoutNarrow, EveryScreenPrefabAlonePassesTheCheck)
{
    screen_prefabs::ExpectEveryPrefabPassed(s_PrefabFaults);
}
} // namespace
} // namespace playthrough
