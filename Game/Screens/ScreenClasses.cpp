#include "Game/Screens/ScreenClasses.h"

#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Core/NoticeTicker.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Start/StartupStatus.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/Screens/Table/PropShop.h"
#include "Game/Screens/Table/RewardPopup.h"
#include "Game/Screens/Table/TableEffects.h"
#include "Game/Screens/Table/VoiceChat.h"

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
    rt::ClassOf<VoiceChat>();
    rt::ClassOf<RewardPopup>();
    rt::ClassOf<PropShopPanel>();
    rt::ClassOf<PropBuyDialog>();
    rt::ClassOf<PlayerInfoPanel>();
    rt::ClassOf<SeatAvatarButton>();
    rt::ClassOf<SpriteFrameLoop>();
    rt::ClassOf<SpriteFrameOnce>();
    rt::ClassOf<FloatingScore>();
    rt::ClassOf<EffectAutoRemover>();
    rt::ClassOf<PersistentObject>();
}
