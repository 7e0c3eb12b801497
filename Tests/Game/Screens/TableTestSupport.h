#pragma once
// The screens' world with what a table's panels read: game data started with the own user 1000,
// an empty room user list and price list, a network manager that is not connected, no prop
// counts and an empty send queue. Everything is reset when the test ends.
#include "Game/App/GameData.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetManager.h"
#include "Tests/Game/Screens/ScreensTestSupport.h"

namespace screens_test
{
class TableWorld : public ScreensWorld
{
protected:
    void SetUp() override
    {
        ScreensWorld::SetUp();
        ResetTableState();
        data = rt::New<GameData>();
        GameData::Instance = data;
        data->Start();
        data->SelfUser->UserId = 1000;
        data->SelfUser->SessionText = S("");
        data->SelfUser->PropList = rt::New<PropListRecord>();
        data->RoomUsers = rt::New<RoomUserList>();
        manager = AddManager();
        net = AddScript<NetManager>(MakeObject("Net"));
    }
    void TearDown() override
    {
        ResetTableState();
        GameData::Instance = nullptr;
        NetManager::Instance = nullptr;
        ScreensWorld::TearDown();
    }
    static void ResetTableState()
    {
        NetSendQueue::Clear();
        GameGlobals::UserNumbers = nullptr;
        GameGlobals::PlayerInfoSlot = 0;
        GameGlobals::GetPropsHidden = 0;
        for (int32_t& count : GameGlobals::PropCounts)
            count = 0;
    }

    rt::Ref<GameData> data;
    rt::Ref<PanelManager> manager;
    rt::Ref<NetManager> net;
};
} // namespace screens_test
