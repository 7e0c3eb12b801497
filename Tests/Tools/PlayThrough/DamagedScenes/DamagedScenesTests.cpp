// A play-through of the real client whose data breaks after it started: the player logs on and
// reaches the lobby; then the loading scene's file is cut short, and a finger on the kind-10 game
// of the game list enters its room, whose server seats the player: the game flow cannot load the
// loading scene and says that loading failed, with the waiting indicator gone, and no "the server
// did not answer" box comes when the indicator's time has passed. Then the loading scene's file is
// whole again and the table scene's file is cut short: the room entered again, the flow gets
// through the loading scene, which cannot load the table and says that loading failed (not that it
// took too long), and leaves for its fallback scene.
#include "Game/App/GameFlowController.h"
#include "Game/App/RoomEntryButton.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/LoadingScreen.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace fs = std::filesystem;

constexpr int32_t kKind = 10;
// The build's files of the loading scene and of table B (scene n is "level<n-1>").
constexpr const char* kLoadingSceneFile = "level1";
constexpr const char* kTableSceneFile = "level6";

struct Seen
{
    RunResult result;
    // After the room logon with the loading scene broken.
    std::string boxAfterLogon = "(no box)";
    std::string sceneAtBox = "(not read)";
    bool waitingAtBox = true;
    std::vector<std::string> laterBoxes; // boxes shown in the indicator's time after the first closed
    // After the seat with the table scene broken.
    std::string boxAtTable = "(no box)";
    std::string sceneAtTableBox = "(not read)";
    std::string fallback = "(not read)"; // the scene the loading scene falls back to
    std::string sceneAfterwards = "(not read)";
};
Seen s_Seen;

std::vector<char> s_LoadingSceneBytes;

std::vector<char> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::vector<char>& bytes)
{
    // A new file: the data folder's files may be shared with other copies of it.
    fs::remove(path);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Cuts the data folder's file to its first half; answers its whole bytes.
std::vector<char> CutShort(const char* file)
{
    const fs::path path = fs::path(ClientRun::DataFolder()) / file;
    std::vector<char> whole = ReadFile(path);
    WriteFile(path, std::vector<char>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
    return whole;
}

bool BoxShown()
{
    return static_cast<bool>(NamedObject(C::InstanceName(C::kMessageBoxName)));
}

class DamagedScenes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            ThenLogOnToLobby(run);
            ThenOpenGameList(run);
            run.Then("the loading scene's file cut short", [](ClientRun&) {
                s_LoadingSceneBytes = CutShort(kLoadingSceneFile);
                return !s_LoadingSceneBytes.empty();
            });
            run.ThenTap(GameItemName(kKind));
            run.Then("a box after the room logon", [](ClientRun& r) {
                if (r.ServerReceived(201, 102) == 0 || !BoxShown())
                    return false;
                s_Seen.boxAfterLogon = BoxText(C::kMessageBoxName);
                s_Seen.sceneAtBox = Engine().LoadedLevelName();
                s_Seen.waitingAtBox = static_cast<bool>(NamedObject(C::InstanceName(C::kWaitingIndicatorName)));
                return true;
            }, 20.0);
            run.ThenTapIf(C::kBoxActionButton, [] { return BoxShown(); });
            run.Then("the box closes", [](ClientRun&) { return !BoxShown(); }, 3.0);
            // Every box that comes while the entry's wait would still run, in the game's seconds. The
            // run's go by frames, a sixtieth each: on an idle machine the lobby's frames take a few
            // milliseconds, and the run's seconds pass several times as fast as the game's.
            auto since = std::make_shared<float>(-1.0f);
            run.Then("no box in the waiting time", [since](ClientRun&) {
                const float now = OlvexEngine::Time::get_time();
                if (*since < 0.0f)
                    *since = now;
                if (BoxShown())
                {
                    const std::string text = BoxText(C::kMessageBoxName);
                    if (s_Seen.laterBoxes.empty() || s_Seen.laterBoxes.back() != text)
                        s_Seen.laterBoxes.push_back(text);
                }
                return now - *since > RoomEntryButton::kWaitingSeconds + 2.0f;
            }, 20.0 * RoomEntryButton::kWaitingSeconds);
            run.Then("the loading scene whole, the table scene's file cut short", [](ClientRun&) {
                WriteFile(fs::path(ClientRun::DataFolder()) / kLoadingSceneFile, s_LoadingSceneBytes);
                return !CutShort(kTableSceneFile).empty();
            });
            run.ThenTapIf(C::kBoxActionButton, [] { return BoxShown(); });
            // The game list's item entered its room once (it enters no other until the lobby loads
            // again): the room is entered as its button enters it.
            ThenEnterRoom(run, kKind);
            run.Then("a box in the loading scene", [](ClientRun&) {
                if (Engine().LoadedLevelName() != C::kLoadingScene || !BoxShown())
                    return false;
                s_Seen.boxAtTable = BoxText(C::kMessageBoxName);
                s_Seen.sceneAtTableBox = Engine().LoadedLevelName();
                const rt::Ref<rt::String> fallback = GameGlobals::FallbackSceneName;
                s_Seen.fallback = fallback && fallback->Length() > 0 ? rt::StringToUtf8(fallback.get())
                                                                     : std::string(C::kFallbackScene);
                return true;
            }, 20.0);
            run.Then("the loading scene leaves", [](ClientRun&) {
                const std::string scene = Engine().LoadedLevelName();
                if (scene == C::kLoadingScene)
                    return false;
                s_Seen.sceneAfterwards = scene;
                return true;
            }, 10.0 * SceneLoadingScreen::kFallbackDelaySeconds);
        }, 150.0 + 20.0 * RoomEntryButton::kWaitingSeconds); // the waiting time in the run's seconds, as above
    }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(DamagedScenes, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

// The room logon was good; the scene after it could not be loaded. The player hears that, in the
// lobby, with nothing left waiting: not, half a minute later, that the server did not answer.
TEST_F(DamagedScenes, ASceneThatCannotLoadAfterTheRoomLogonSaysLoadingFailed)
{
    EXPECT_EQ(s_Seen.boxAfterLogon, GameFlowController::kLoadFailedText);
    EXPECT_EQ(s_Seen.sceneAtBox, C::kLobbyScene);
    EXPECT_FALSE(s_Seen.waitingAtBox);
    EXPECT_TRUE(s_Seen.laterBoxes.empty()) << s_Seen.laterBoxes.front();
}

// The loading scene says that the table could not be loaded, then goes to its fallback.
TEST_F(DamagedScenes, ATableSceneThatCannotLoadSaysLoadingFailedInTheLoadingScene)
{
    EXPECT_EQ(s_Seen.boxAtTable, GameFlowController::kLoadFailedText);
    EXPECT_EQ(s_Seen.sceneAtTableBox, C::kLoadingScene);
    EXPECT_EQ(s_Seen.sceneAfterwards, s_Seen.fallback);
}
} // namespace
} // namespace playthrough
