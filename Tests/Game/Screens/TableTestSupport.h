#pragma once
// The screens' world with what a table's panels read: game data started with the own user 1000,
// an empty room user list and price list, a network manager that is not connected (a test may
// connect it to a loopback game server), no prop counts and an empty send queue. Everything is
// reset when the test ends.
#include "Game/App/GameData.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetManager.h"
#include "Tests/Game/Screens/ScreensTestSupport.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace screens_test
{
namespace gs = olvex::gameserver;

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
        // The client lets go first: a server stopped under a live connection is a lost connection,
        // whose box the next test would meet.
        if (net)
            net->Disconnect();
        if (m_Server)
            m_Server->Stop();
        m_Server.reset();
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

    // Connects the network manager to a loopback game server on 127.0.0.1 (port 0).
    bool ConnectLoopback()
    {
        gs::ServerOptions options;
        options.probePeriodMs = 0;
        m_Server = std::make_unique<gs::LoopbackGameServer>(options);
        if (!m_Server->Start())
            return false;
        net->Connect(S("127.0.0.1"), m_Server->PlazaPort());
        for (int i = 0; i < 400 && !net->IsConnected(); ++i)
        {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return net->IsConnected();
    }
    // Frames until the server saw `count` frames of main/sub (about 5 s at most).
    std::vector<gs::ReceivedFrame> ServerSaw(uint16_t main, uint16_t sub, size_t count = 1)
    {
        std::vector<gs::ReceivedFrame> seen;
        for (int i = 0; i < 1000; ++i)
        {
            seen.clear();
            for (const gs::ReceivedFrame& f : m_Server->Frames())
                if (f.main == main && f.sub == sub)
                    seen.push_back(f);
            if (seen.size() >= count)
                break;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return seen;
    }

    rt::Ref<GameData> data;
    rt::Ref<PanelManager> manager;
    rt::Ref<NetManager> net;
    std::unique_ptr<gs::LoopbackGameServer> m_Server;
};
} // namespace screens_test
