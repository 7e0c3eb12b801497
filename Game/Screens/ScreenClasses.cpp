#include "Game/Screens/ScreenClasses.h"

#include "Game/Screens/Start/StartupStatus.h"

void PublishScreenClasses()
{
    rt::ClassOf<StartupStatus>();
}
