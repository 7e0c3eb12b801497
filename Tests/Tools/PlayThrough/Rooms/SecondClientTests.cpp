// Two client runs, one after the other, against one loopback server process: each logs in by
// finger from a home of its own, taps a game of the lobby's game list and is seated at its table,
// as the second run of a person's day would be. The second run knows nothing the first one heard:
// its room logon carries the kind's version only if the server gave it the kind list again.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Table/TableController.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

constexpr int32_t kKind = 333; // table D
constexpr int kRuns = 2;

void Life(int, ClientRun& run)
{
    ThenStartupDone(run);
    ThenLogInToLobby(run, "player", "secret");
    ThenTapIntoGame(run, kKind, false);
    run.Then("seated at table D", [](ClientRun& r) {
        if (Engine().LoadedLevelName() != C::kTableSceneD || !TableOf('D'))
            return false;
        r.report = "seated";
        return true;
    }, 30.0);
}

::testing::Environment* const s_LifeInChild = AddLivesInChildren(Life, 120.0);

TEST(SecondClientRun, EachRunOfOneServerProcessEntersTheRoomOfItsGame)
{
    ClientLives lives;
    lives.screen = kLandscapeScreenAtOnePixel;
    std::string error;
    ASSERT_TRUE(lives.Start({}, &error)) << error;
    // Homes of their own: the second run finds no logon the first one saved.
    std::vector<std::pair<std::string, std::string>> homes;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        homes.push_back({variable, std::getenv(variable) != nullptr ? std::getenv(variable) : ""});
    for (int run = 0; run < kRuns; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        std::vector<std::pair<std::string, std::string>> variables;
        for (const auto& [variable, home] : homes)
            variables.push_back({variable, home + "/run" + std::to_string(run)});
        const LifeResult life = lives.Run(run, variables);
        ExpectLifeWentWell(life);
        EXPECT_EQ(life.report, "seated");
    }
    size_t roomLogons = 0;
    for (const olvex::gameserver::ReceivedFrame& f : lives.Server()->Frames())
        roomLogons += f.main == 201 && f.sub == 102;
    EXPECT_EQ(roomLogons, size_t(kRuns)) << "one room logon a run";
    EXPECT_EQ(lives.Server()->Violations(), std::vector<std::string>{}) << "each with its kind's version";
}

} // namespace
} // namespace playthrough
