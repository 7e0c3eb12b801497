/*
 * Installs the scene list backed by the build settings and checks that it follows manager slot 10
 * as it stands at each query, so changing the slot's content changes the answers without a second
 * install.
 */
#include "Tests/Runtime/Startup/SettingsTestSupport.h"

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Runtime/Startup/BuildSceneListOfSettings.h"
#include "Runtime/Startup/BuildSettings.h"

#include <gtest/gtest.h>

TEST(BuildSceneListOfSettings, ScenesResolveFromTheBuildSettingsInTheirSlot)
{
    constexpr int kBuildSettingsSlot = 10;
    ManagerHandle<BuildSettings> settings = NewManager<BuildSettings>();
    settings->scenes = {"Assets/Scenes/Menu.x", "Assets/Scenes/Lobby.x", "Assets/Scenes/Table.x"};
    // The slot belongs to the whole process, so its earlier occupant is kept and put back at the
    // end.
    Object* previous = GetGameManagerAt(kBuildSettingsSlot);
    SetGameManagerAt(kBuildSettingsSlot, settings.get());
    InstallBuildSceneListOfSettings();

    EXPECT_EQ(GetBuildSceneList()->GetSceneCount(), 3);
    // Index 0 is "mainData" and index n is level n-1, so index 2 gives "level1".
    EXPECT_EQ(GetSceneDataFileName(2), "level1");
    EXPECT_EQ(GetBuildSceneList()->GetScenePath(2), "Assets/Scenes/Table.x");
    // One past the last of three scenes answers with an empty path.
    EXPECT_EQ(GetBuildSceneList()->GetScenePath(3), "");

    // Without build settings in the slot there are no scenes, and nothing is read from elsewhere.
    SetGameManagerAt(kBuildSettingsSlot, nullptr);
    EXPECT_EQ(GetBuildSceneList()->GetSceneCount(), 0);
    EXPECT_EQ(GetBuildSceneList()->GetScenePath(0), "");

    SetGameManagerAt(kBuildSettingsSlot, previous);
    SetBuildSceneList(nullptr);
}
