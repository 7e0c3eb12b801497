/*
 * Requests the class record of each script class listed and discards the result, since only the
 * request itself matters.
 */
#include "Game/App/AppClasses.h"

#include "Game/App/AnimatorTriggerTimer.h"
#include "Game/App/AppBootstrap.h"
#include "Game/App/AvatarCache.h"
#include "Game/App/BridgeReceiver.h"
#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/ReliefPanel.h"
#include "Game/App/RoomEntryButton.h"
#include "Game/App/ServicesHolder.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/WebRequestRunner.h"

// A class that only scene data names needs its own line here, or nothing in this list makes it
// known to the scripts.
void PublishAppClasses()
{
    rt::ClassOf<ServicesHolder>();
    rt::ClassOf<NetManager>();
    rt::ClassOf<GameData>();
    rt::ClassOf<GameFlowController>();
    rt::ClassOf<WebRequestRunner>();
    rt::ClassOf<BridgeReceiver>();
    rt::ClassOf<AppBootstrap>();
    rt::ClassOf<AvatarCache>();
    rt::ClassOf<RoomButtonData>();
    rt::ClassOf<RoomEntryButton>();
    rt::ClassOf<ReliefPanel>();
    rt::ClassOf<AnimatorTriggerTimer>();
}
