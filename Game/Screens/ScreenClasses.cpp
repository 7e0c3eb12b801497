#include "Game/Screens/ScreenClasses.h"

#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Core/NoticeTicker.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/Screens/Login/StartupCheckScreen.h"
#include "Game/Screens/Start/StartupStatus.h"

void PublishScreenClasses()
{
    rt::ClassOf<PanelManager>();
    rt::ClassOf<MessageBoxPanel>();
    rt::ClassOf<ConfirmBoxPanel>();
    rt::ClassOf<InfoBoxPanel>();
    rt::ClassOf<PopupPanel>();
    rt::ClassOf<NoticeTicker>();
    rt::ClassOf<GameSoundPlayer>();
    rt::ClassOf<OnOffSwitch>();
    rt::ClassOf<ComponentInstaller>();
    rt::ClassOf<StartupStatus>();
    rt::ClassOf<StartupCheckScreen>();
    rt::ClassOf<StartupFailurePanel>();
    rt::ClassOf<LoginPanel>();
}
