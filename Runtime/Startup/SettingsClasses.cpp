/*
 * Hands the class registry a factory, an object size and up to two class callbacks for each of
 * five settings and manager classes; no object is created here.
 */
#include "Runtime/Startup/SettingsClasses.h"

#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Startup/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Startup/TimeManager.h"

void PublishSettingsClasses()
{
    // The two callbacks belong together: the first installs the delayed-call clocks and the
    // scene-load hook, the second takes them out again.
    PublishClassCallbacks(kClassID_TimeManager, &ProduceObject<TimeManager>, sizeof(TimeManager),
                          &TimeManager::InitializeClass, nullptr, &TimeManager::CleanupClass);
    PublishClassCallbacks(kClassID_InputManager, &ProduceObject<InputManager>, sizeof(InputManager),
                          &InputManager::InitializeClass, nullptr, &InputManager::CleanupClass);
    // Its renames must be known before "mainData" is read, so they come with the engine stage.
    PublishClassCallbacks(kClassID_PlayerSettings, &ProduceObject<PlayerSettings>, sizeof(PlayerSettings),
                          &PlayerSettings::PostInitializeClass, nullptr, nullptr);
    // This class and the next have no callbacks to run, so only their factory and size are given.
    PublishClassCallbacks(kClassID_BuildSettings, &ProduceObject<BuildSettings>, sizeof(BuildSettings), nullptr,
                          nullptr, nullptr);
    PublishClassCallbacks(kClassID_RuntimeInitializeOnLoadManager, &ProduceObject<RuntimeInitializeOnLoadManager>,
                          sizeof(RuntimeInitializeOnLoadManager), nullptr, nullptr, nullptr);
}
