/*
 * Turns the loaded scene list into data file names and the version text into a number, then
 * answers lookups by index or by name. AwakeAfterLoad keeps levelFileNames parallel to scenes, so
 * one index serves both lists. The rendering switches take a separate path that checks the class
 * of the manager in the slot before reading it.
 */
#include "Runtime/Startup/BuildSettings.h"

#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/PathUtility.h"
#include "Services/Utility/StringUtility.h"
#include "Services/Utility/VersionUtility.h"

BuildSettings* BuildSettingsInstance()
{
    constexpr int kBuildSettingsSlot = 10;
    return static_cast<BuildSettings*>(GetGameManagerAt(kBuildSettingsSlot));
}

namespace
{
const BuildSettings* LoadedBuildSettings()
{
    Object* manager = GetGameManagerAt(10);
    return manager != nullptr && manager->ClassIDOfInstance() == kClassID_BuildSettings
               ? static_cast<const BuildSettings*>(manager)
               : nullptr;
}
} // namespace

bool BuildHasRenderTextures()
{
    const BuildSettings* build = LoadedBuildSettings();
    return build == nullptr || build->hasRenderTexture;
}

bool BuildHasShadows()
{
    const BuildSettings* build = LoadedBuildSettings();
    return build == nullptr || build->hasShadows;
}

bool BuildHasSoftShadows()
{
    const BuildSettings* build = LoadedBuildSettings();
    return build == nullptr || (build->hasShadows && build->hasSoftShadows);
}

bool BuildHasLocalLightShadows()
{
    const BuildSettings* build = LoadedBuildSettings();
    return build == nullptr || (build->hasShadows && build->hasLocalLightShadows);
}

BuildSettings::BuildSettings(int memoryLabel, ObjectCreationMode mode)
    : GlobalGameManager(memoryLabel, mode), versionNumber(ParseVersionString(kDefaultVersion))
{
}

void BuildSettings::AwakeAfterLoad(int)
{
    // The copy gives the list its length; the names themselves are replaced below. Three scenes
    // become mainData, level0 and level1.
    levelFileNames = scenes;
    if (levelFileNames.empty())
    {
        levelFileNames.push_back("mainData");
        // The unnamed entry keeps both lists at length 1, so index 0 is valid in each.
        scenes.push_back(std::string());
    }
    else
    {
        levelFileNames[0] = "mainData";
        for (size_t i = 1; i < levelFileNames.size(); ++i)
            levelFileNames[i] = FormatToString("level%d", static_cast<int>(i - 1));
    }
    // Replaces the number the constructor took from kDefaultVersion, because loading may have
    // changed the text.
    versionNumber = ParseVersionString(m_Version.c_str());
}

std::string BuildSettings::GetLevelFileName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= levelFileNames.size())
        return std::string();
    return levelFileNames[static_cast<size_t>(index)];
}

std::string BuildSettings::GetSceneName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= scenes.size())
        return std::string();
    return PathWithoutExtension(LastPathComponent(scenes[static_cast<size_t>(index)]));
}

int BuildSettings::FindSceneIndex(const std::string& name) const
{
    // Only bare file names are compared, so scenes called Menu in two different folders both match
    // "menu" and the lower index wins.
    for (size_t i = 0; i < scenes.size(); ++i)
        if (CompareIgnoreCase(GetSceneName(static_cast<int>(i)), name) == 0)
            return static_cast<int>(i);
    return -1;
}

OLVEX_IMPLEMENT_SERIALIZE(BuildSettings)
