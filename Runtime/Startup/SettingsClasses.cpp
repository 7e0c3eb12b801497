#include "Runtime/Startup/SettingsClasses.h"

#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/TimeManager.h"

void PublishSettingsClasses()
{
    PublishClassCallbacks(kClassID_TimeManager, &ProduceObject<TimeManager>, sizeof(TimeManager), nullptr, nullptr,
                          nullptr);
    PublishClassCallbacks(kClassID_InputManager, &ProduceObject<InputManager>, sizeof(InputManager),
                          &InputManager::InitializeClass, nullptr, &InputManager::CleanupClass);
}
