#include "Game/App/AppClasses.h"

#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/ServicesHolder.h"
#include "Game/Net/NetManager.h"

void PublishAppClasses()
{
    rt::ClassOf<ServicesHolder>();
    rt::ClassOf<NetManager>();
    rt::ClassOf<GameData>();
    rt::ClassOf<GameFlowController>();
}
