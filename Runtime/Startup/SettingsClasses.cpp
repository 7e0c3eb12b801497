#include "Runtime/Startup/SettingsClasses.h"

#include "Runtime/Startup/TimeManager.h"

void PublishSettingsClasses()
{
    PublishClassCallbacks(kClassID_TimeManager, &ProduceObject<TimeManager>, sizeof(TimeManager), nullptr, nullptr,
                          nullptr);
}
