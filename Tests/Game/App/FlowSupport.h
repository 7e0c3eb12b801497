#pragma once
// A client of the game - network manager, game data and game-flow controller, woken and started
// as the engine would - against the loopback game server on 127.0.0.1, with the engine's clock
// and delayed calls in the test's hands (FakeEngine::RunUntil) and the screens recorded.
#include <gtest/gtest.h>

#include <initializer_list>

#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/NetMessageRouter.h"
#include "Game/App/NetProtocol.h"
#include "Game/Net/GameEvents.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/NetManager.h"
#include "Platform/Corlib/Net/SocketCore.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/Managers/UpdateManager.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tests/Game/Net/NetTestSupport.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/ServerRecords.h"

namespace flow_test {

using namespace net_test;
namespace gs = olvex::gameserver;

inline FakeEngine* g_Engine = nullptr;
// Engine seconds as wall-clock milliseconds from a fixed day.
inline int64_t FakeNow() { return 1'700'000'000'000LL + int64_t(g_Engine->now * 1000.0 + 0.5); }

inline void ResetGameState()
{
    NetEvents::ClearAll();
    GameEvents::ClearAll();
    NetManager::Instance = nullptr;
    GameData::Instance = nullptr;
    GameFlowController::Instance = nullptr;
    NetManager::PendingState = kStateNothingPending;
    NetReceiveBuffer::Clear();
    NetSendQueue::Clear();
    NetReceiveBuffer::Router = nullptr;
    GameGlobals::NextSceneName = nullptr;
    GameGlobals::ReturnSceneName = nullptr;
    GameGlobals::LastSystemMessage = nullptr;
    GameGlobals::SubTypeOneRoom = false;
    GameGlobals::ReliefThreshold = 0;
    GameGlobals::ServerType = 2;
    GameGlobals::GameKind = 0;
    GameGlobals::ServerClosedRoom = false;
    ServerConfig::GameHost = nullptr;
}

// The three script components (or others) on one game object of a running engine: the engine wakes
// them (Awake by name) and starts them in the first frame; the test then steps their updates itself.
class EngineComponents
{
public:
    EngineComponents()
    {
        // The managed API's object calls (names, keeping objects across loads, coroutines).
        RegisterObjectInternalCalls();
        RegisterScriptSupportInternalCalls();
        m_Calls = NewEngineObject<DelayedCallManager>(0, kMemBaseObject);
        SetGameManagerAt(kDelayedCallManagerSlot, m_Calls);
        SetDelayedCallTimeSource(&m_Clock);
    }
    ~EngineComponents()
    {
        for (InstanceID id : m_GameObjects)
            Destroy(id);
        SetDelayedCallTimeSource(nullptr);
        SetGameManagerAt(kDelayedCallManagerSlot, nullptr);
        DestroyObjectNow(m_Calls);
    }
    // A game object with these components, woken (they start with the next Frame); their managed
    // instances in the order of the classes.
    std::vector<rt::Object*> CreateWith(const char* name, std::initializer_list<ScriptClass> classes)
    {
        ::GameObject& go = CreateGameObjectFromScript(name);
        m_GameObjects.push_back(go.GetInstanceID());
        std::vector<rt::Object*> instances;
        for (ScriptClass klass : classes)
            instances.push_back(AddScriptBehaviour(go, klass)->Instance());
        return instances;
    }
    // One engine frame: delayed calls (starts, coroutines) and every behaviour's Update.
    void Frame()
    {
        ++m_Clock.frame;
        m_Clock.time += 1.0 / 30.0;
        m_Calls->Update(kDelayedCallStartOfFrame);
        m_Calls->Update(kDelayedCallUpdate);
        GetBehaviourManager().Update();
        m_Calls->Update(kDelayedCallEndOfFrame);
    }
    static void Destroy(InstanceID id)
    {
        if (Object* object = FindLoadedObject(id))
            DestroyObjectImmediateChecked(object, 0);
    }
    // A game object with the three components, woken and started; its instance id.
    InstanceID Create()
    {
        return Create({NetManager::StaticClass(), GameData::StaticClass(), GameFlowController::StaticClass()});
    }
    // A game object with components of those classes, woken and started; its instance id.
    InstanceID Create(std::initializer_list<ScriptClass> classes)
    {
        ::GameObject& go = CreateGameObjectFromScript("Game");
        m_GameObjects.push_back(go.GetInstanceID());
        for (ScriptClass klass : classes)
            AddScriptBehaviour(go, klass);
        // One engine frame: the delayed start of every component.
        m_Calls->Update(kDelayedCallStartOfFrame);
        GetBehaviourManager().Update();
        return m_GameObjects.back();
    }

private:
    DelayedCallTestClock m_Clock;
    EntryLog m_Startup;
    ScopedScriptingManager m_Manager;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<InstanceID> m_GameObjects;
};

class Flow : public testing::Test
{
protected:
    Bridges bridges;
    EngineComponents engine;
    InstanceID first = 0;

    // A server that never probes unless the options say otherwise.
    explicit Flow(gs::ServerOptions options = gs::ServerOptions{.probePeriodMs = 0}) : server(std::move(options)) {}
    gs::LoopbackGameServer server;
    rt::Handle<NetManager> manager;
    rt::Handle<GameData> data;
    rt::Handle<GameFlowController> flow;
    gs::ConnectionId id = 0;
    std::map<uint16_t, size_t> connections;

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        ResetGameState();
        g_Engine = &bridges.engine;
        GameUtil::Clock = &FakeNow;
        ServerConfig::GameHost = S("127.0.0.1");
        ServerConfig::GamePort = server.PlazaPort();

        first = engine.Create();
        manager = NetManager::get_Instance();
        data = GameData::get_Instance();
        flow = GameFlowController::get_Instance();
        ASSERT_TRUE(manager.get() && data.get() && flow.get());
        ASSERT_TRUE(data->SelfUser);  // started
        data->SelfUser->UserId = 1000;
        data->SelfUser->Password = S("secret");
        data->SelfUser->SessionText = S("session-1");
    }
    void TearDown() override
    {
        manager->Disconnect();
        server.Stop();
        EXPECT_TRUE(Eventually([] { return corlib::SocketWorkers::BusyCount() == 0; }));
        ResetGameState();
        GameUtil::Clock = nullptr;
        g_Engine = nullptr;
    }

    // Connects the client and finds the server's side of the connection.
    void ConnectTo(uint16_t port)
    {
        manager->Connect(S("127.0.0.1"), port);
        ASSERT_TRUE(manager->IsConnected());
        std::optional<gs::ConnectionId> c = server.WaitForConnection(port, ++connections[port]);
        ASSERT_TRUE(c.has_value());
        id = *c;
    }

    // Sends the frames and waits until the client has received all their bytes.
    void Deliver(const std::vector<gs::OutFrame>& frames)
    {
        int32_t bytes = NetReceiveBuffer::PendingCount();
        for (const gs::OutFrame& f : frames)
            bytes += int32_t(8 + f.payload.size());
        ASSERT_TRUE(server.SendBatch(id, frames));
        ASSERT_TRUE(Eventually([&] { return NetReceiveBuffer::PendingCount() >= bytes; }));
    }

    // One frame update; a handler's managed exception comes back as its class name.
    std::string Update()
    {
        return RaisedBy([&] { manager->Update(); });
    }

    // The frames the client sent on the current connection with this command.
    std::vector<gs::ReceivedFrame> Sent(uint16_t main, uint16_t sub)
    {
        std::vector<gs::ReceivedFrame> out;
        for (const gs::ReceivedFrame& f : server.FramesOf(id))
            if (f.main == main && f.sub == sub)
                out.push_back(f);
        return out;
    }
    bool WaitSent(uint16_t main, uint16_t sub, size_t count = 1)
    {
        return Eventually([&] { return Sent(main, sub).size() >= count; }, 5000);
    }
    // Nothing more arrives with this command for a short while.
    bool StaysUnsent(uint16_t main, uint16_t sub, size_t count = 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return Sent(main, sub).size() == count;
    }
};

}  // namespace flow_test
