/*
 * Presents the build settings through the scene list interface, fetching them anew on each call,
 * so the answers follow whatever the slot holds at that moment.
 */
#include "Runtime/Startup/BuildSceneListOfSettings.h"

#include "Runtime/Persistence/SceneManager.h"
#include "Runtime/Startup/BuildSettings.h"

namespace
{
class BuildSceneListOfSettings : public BuildSceneList
{
public:
    int GetSceneCount() const override
    {
        const BuildSettings* settings = BuildSettingsInstance();
        return settings != nullptr ? static_cast<int>(settings->scenes.size()) : 0;
    }
    std::string GetScenePath(int index) const override
    {
        const BuildSettings* settings = BuildSettingsInstance();
        if (settings == nullptr || index < 0 || index >= static_cast<int>(settings->scenes.size()))
            return std::string();
        return settings->scenes[index];
    }
};
// Static storage keeps the address given to SetBuildSceneList valid after the install call
// returns.
const BuildSceneListOfSettings s_SceneList;
} // namespace

void InstallBuildSceneListOfSettings() { SetBuildSceneList(&s_SceneList); }
