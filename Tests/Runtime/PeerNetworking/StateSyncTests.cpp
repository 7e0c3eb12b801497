/*
 * Checks how network views carry object state between a server and its clients, who may send it,
 * and what happens to refused or cut messages. Some tests run two real managers and pump frames
 * until a change shows on the other side; others use raw kit peers, so that single send rounds can
 * be counted or hand-built messages delivered. The fixture creates the objects and views and
 * destroys the objects in TearDown, so a test whose object dies earlier must take it off that list
 * first. Recording modules and small script classes stand in for physics, animation and game code.
 */
#include "Tests/Runtime/PeerNetworking/NetworkTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Web/NetworkApi.h"
#include "Runtime/Scripting/ScriptBehaviour.h"

#include "Runtime/Serialize/TypeTree.h"

#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <map>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using RakNet::BitStream;

namespace
{

struct TransformState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale{1, 1, 1};
};

// A state message as an owner sends it. With delta every value goes behind a "changed" bit
// (values equal to the ones given as previous are sent as unchanged); cut drops trailing bits.
BitStream StateMessage(uint8_t identifier, const NetworkViewID& id, const TransformState& state, bool delta,
                       const TransformState* previous = nullptr, size_t cut = 0)
{
    // The fixed header is 1 byte of timestamp identifier, 8 bytes of time and 1 byte of message
    // identifier, so the identifier sits at byte 9, where Round looks for it. The view ID and the
    // ten values follow.
    BitStream out;
    out.WriteU8(RakNet::kMsgTimestamp);
    out.WriteU64(RakNet::GetTime());
    out.WriteU8(identifier);
    id.Write(out);
    // This is the order on the wire: position, rotation with w last, then scale. The old values
    // below must be listed in the same order, since they are compared by index.
    const float values[10] = {state.position.x, state.position.y, state.position.z, state.rotation.x, state.rotation.y,
                              state.rotation.z, state.rotation.w, state.scale.x, state.scale.y, state.scale.z};
    // Without a previous state the base is zero throughout, including rotation.w and scale. A
    // state at (4, 4, 4) with identity rotation and unit scale therefore sends three values as
    // unchanged (rotation x, y and z) and seven in full.
    const TransformState zero{Vector3f(), Quaternionf(0, 0, 0, 0), Vector3f()};
    const TransformState& base = previous != nullptr ? *previous : zero;
    const float old[10] = {base.position.x, base.position.y, base.position.z, base.rotation.x, base.rotation.y,
                           base.rotation.z, base.rotation.w, base.scale.x, base.scale.y, base.scale.z};
    for (int i = 0; i < 10; ++i)
    {
        if (delta && values[i] == old[i])
        {
            out.Write0();
            continue;
        }
        if (delta)
            out.Write1();
        out.WriteFloat(values[i]);
    }
    if (cut == 0)
        return out;
    BitStream cutStream;
    BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    // Adding cut to the index instead of subtracting it from the length avoids unsigned
    // wrap-around: a cut longer than the message gives an empty stream. Copying by bits lets a
    // message end in the middle of a value.
    for (size_t i = 0; i + cut < out.GetNumberOfBitsUsed(); ++i)
    {
        bool bit = false;
        in.ReadBit(bit);
        cutStream.WriteBit(bit);
    }
    return cutStream;
}

} // namespace

// Engine objects with transforms, a server manager on a controlled clock and raw kit peers that
// join it with the handshake's messages.
class StateSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureNetworkEngine();
    }
    // Runs before the fixture's members are destroyed, so the managers still exist while the views
    // leave their lists. Each entry must still be alive here; tests that let a script or a delayed
    // call destroy an object erase it from m_Objects beforehand.
    void TearDown() override
    {
        // A destroyed view leaves its manager's lists by itself.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediateChecked(*it, 0);
    }

    // Puts the new object on the teardown list and returns its transform, through which tests
    // reach both the object and the component to observe.
    Transform& MakeTransform(const char* name)
    {
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        m_Objects.push_back(&go);
        return *static_cast<Transform*>(go.FindTransform());
    }

    // Adds a view to the observed component's own object, registers it and then gives it its ID.
    // In these tests synchronisation 0 goes with messages of plain values and 1 with delta
    // messages, so the delta flag given to StateMessage has to match the view's mode.
    NetworkView& MakeView(TestManager& manager, Component& observed, const NetworkViewID& id, int synchronisation = 1)
    {
        NetworkView& view =
            *static_cast<NetworkView*>(AddComponent(*observed.GetGameObjectPtr(), kClassID_NetworkView, nullptr, nullptr));
        view.observed = &observed;
        view.synchronisation = synchronisation;
        manager->RegisterView(view);
        manager->SetViewID(view, id);
        return view;
    }

    // Joins the server as a raw kit peer: 131 out, 129 back.
    KitPeer JoinRaw()
    {
        KitPeer peer = StartKitPeer(1);
        // EXPECT is used because gtest's ASSERT macros cannot return from a function with a
        // result. A failed join is reported and the test carries on with the peer.
        EXPECT_TRUE(JoinRawPeer(*peer, server));
        return peer;
    }

    // One send round of the server; what each raw peer got, as the identifiers behind the stamp.
    std::vector<std::vector<uint8_t>> Round(std::vector<RakNet::RakPeerInterface*> peers)
    {
        // One second is far more than the interval at the default rate of 15 sends a second, about
        // 0.067 s, so a single update is enough for a round. It has an effect only in tests that
        // set the server's clock to now.
        now += 1.0;
        server->NetworkUpdate();
        // The clock is simulated but the network is not: the kit needs real time to deliver the
        // packets.
        RakSleep(60);
        std::vector<std::vector<uint8_t>> got;
        for (RakNet::RakPeerInterface* peer : peers)
        {
            // Every peer gets a list, even an empty one, so results line up with the order of the
            // arguments.
            got.emplace_back();
            while (RakNet::Packet* packet = peer->Receive())
            {
                // Ten bytes are the least that hold the stamp and the identifier: 1 + 8 + 1.
                // Packets without a stamp are left out of the result but still handed back to the
                // peer.
                if (packet->length >= 10 && packet->data[0] == RakNet::kMsgTimestamp)
                    got.back().push_back(packet->data[9]);
                peer->DeallocatePacket(packet);
            }
        }
        return got;
    }

    // Every message goes out reliable and ordered on channel 0, so several from one sender arrive
    // in the order sent. The result tells only that the kit took the message, not that the manager
    // has handled it.
    bool SendTo(RakNet::RakPeerInterface& from, TestManager& to, const BitStream& message)
    {
        return from.Send(&message, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                         LocalAddress(static_cast<unsigned short>(to->GetInternalPort())), false);
    }

    TestManager server, client;
    // Simulated time in seconds, moved only by Round. Tests that never call Round keep the
    // server's clock at zero.
    double now = 0.0;
    std::vector<GameObject*> m_Objects;
};

TEST_F(StateSync, AJoinerGetsOneInitialStateThenOnlyChangesAndOutOfScopeNothing)
{
    server->SetClock([this] { return now; });
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    Transform& moving = MakeTransform("Moving");
    moving.SetLocalPosition(Vector3f(1, 2, 3));
    NetworkView& view = MakeView(server, moving, NetworkViewID::Scene(0, 1));
    KitPeer inScope = JoinRaw();
    KitPeer outOfScope = JoinRaw();
    // The second player is taken out of scope before the first round; otherwise it would get the
    // initial state along with the first.
    server->SetScope(view, server->GetPlayers()[1].slotIndex, false);

    using Got = std::vector<std::vector<uint8_t>>;
    EXPECT_EQ(Round({inScope.get(), outOfScope.get()}), (Got{{kNetInitialState}, {}}));
    EXPECT_EQ(Round({inScope.get(), outOfScope.get()}), (Got{{}, {}})) << "nothing changed";
    // As a float this differs from 3 by about 0.000001, so the value really has changed and only
    // the threshold keeps it from being sent.
    moving.SetLocalPosition(Vector3f(1, 2, 3.000001f));
    EXPECT_EQ(Round({inScope.get(), outOfScope.get()}), (Got{{}, {}})) << "a change within the threshold";
    moving.SetLocalPosition(Vector3f(1, 2, 4));
    EXPECT_EQ(Round({inScope.get(), outOfScope.get()}), (Got{{kNetStateUpdate}, {}}));
    // Coming back into scope brings a full initial state even though nothing has moved since the
    // last round. The first peer is up to date and gets nothing.
    server->SetScope(view, server->GetPlayers()[1].slotIndex, true);
    EXPECT_EQ(Round({inScope.get(), outOfScope.get()}), (Got{{}, {kNetInitialState}})) << "back in scope";
}

TEST_F(StateSync, EachSideSeesTheObjectsTheOtherOwnsMove)
{
    // Both managers turn the kit's milliseconds into seconds, so they share one running clock.
    server->SetClock([] { return RakNet::GetTime() / 1000.0; });
    client->SetClock([] { return RakNet::GetTime() / 1000.0; });
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetInternalPort()), 0);
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return client->GetPeerType() == NetworkManager::kClient; }));
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return !server->GetPlayers().empty(); }));

    Transform& serverScene = MakeTransform("SceneAtServer");
    Transform& clientScene = MakeTransform("SceneAtClient");
    Transform& serverCopy = MakeTransform("ClientsAtServer");
    Transform& clientOwn = MakeTransform("ClientsAtClient");
    // The ID comes from the client's own allocator, which makes the client its owner on both
    // sides. The scene IDs are the server's. Both managers live in one process, so each shared ID
    // needs two objects, one registered with each manager.
    NetworkViewID clientsID;
    ASSERT_TRUE(client->GetViewIDAllocator().AllocateViewID(clientsID));
    MakeView(server, serverScene, NetworkViewID::Scene(0, 1));
    MakeView(client, clientScene, NetworkViewID::Scene(0, 1));
    MakeView(client, clientOwn, clientsID);
    MakeView(server, serverCopy, clientsID);

    serverScene.SetLocalPosition(Vector3f(5, 6, 7));
    serverScene.SetLocalRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    clientOwn.SetLocalPosition(Vector3f(-1, -2, -3));
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] {
        return Near(clientScene.GetLocalPosition(), Vector3f(5, 6, 7)) &&
               Near(serverCopy.GetLocalPosition(), Vector3f(-1, -2, -3));
    }));
    // Needs no wait of its own: the rotation belongs to the same state as the position that has
    // just arrived.
    EXPECT_NEAR(clientScene.GetLocalRotation().y, 0.7071068f, 0.0001f);
    // Later moves travel as updates against what was sent before.
    serverScene.SetLocalPosition(Vector3f(8, 6, 7));
    clientOwn.SetLocalPosition(Vector3f(-1, 9, -3));
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] {
        return Near(clientScene.GetLocalPosition(), Vector3f(8, 6, 7)) &&
               Near(serverCopy.GetLocalPosition(), Vector3f(-1, 9, -3));
    }));
    EXPECT_TRUE(Near(serverScene.GetLocalPosition(), Vector3f(8, 6, 7))) << "nobody writes back to the owner";
    EXPECT_TRUE(Near(clientOwn.GetLocalPosition(), Vector3f(-1, 9, -3)));
}

TEST_F(StateSync, AClientTakesStateOnlyForViewsItDoesNotOwnAndOnlyWhole)
{
    // A raw peer plays the server, so the test decides on every message the client sees, including
    // ones a real server would not send.
    KitPeer fakeServer = StartKitPeer(2);
    ASSERT_EQ(client->Connect("127.0.0.1", fakeServer->GetInternalID().port), 0);
    ASSERT_TRUE(WaitForPacket(*fakeServer, kNetRequestInit, nullptr, {&client}));
    BitStream init;
    // The hand-written reply that turns the connecting client into a joined one. It also settles
    // ownership: afterwards the client counts allocated number 3 as its own, which the first
    // delivery below relies on.
    init.WriteU8(kNetClientInit);
    for (int32_t v : {1, 0, 7})
        init.WriteI32(v);
    for (uint32_t v : {50u, 2u, 0u, 1u})
        init.WriteU32(v);
    ASSERT_TRUE(SendTo(*fakeServer, client, init));
    ASSERT_TRUE(PumpUntil({&client}, [&] { return client->GetPeerType() == NetworkManager::kClient; }));

    Transform& own = MakeTransform("Own");
    Transform& plain = MakeTransform("Plain");
    Transform& delta = MakeTransform("Delta");
    MakeView(client, own, NetworkViewID::Allocated(3));
    MakeView(client, plain, NetworkViewID::Scene(0, 5), 0);
    NetworkView& deltaView = MakeView(client, delta, NetworkViewID::Scene(0, 6), 1);

    NetLogRecorder log;
    // Sends one message and runs the client until something new is logged, for at most 300 ms.
    // Refused messages log as well, so checks that nothing changed are made after the message was
    // handled and not before it came in.
    auto deliver = [&](const BitStream& message) {
        const size_t before = log.lines.size();
        EXPECT_TRUE(SendTo(*fakeServer, client, message));
        PumpUntil({&client}, [&] { return log.lines.size() > before; }, 300);
    };
    client->SetDebugLevel(2); // every received update is logged, so each delivery can be waited for

    const TransformState moved{Vector3f(4, 4, 4), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)};
    deliver(StateMessage(kNetStateUpdate, NetworkViewID::Allocated(3), moved, true));
    EXPECT_TRUE(log.Contains("State update for an object this players owns has been received. Packet was ignored.",
                             kLogModeError));
    EXPECT_TRUE(Near(own.GetLocalPosition(), Vector3f()));

    // A rotation of zero length becomes the identity.
    deliver(StateMessage(kNetInitialState, NetworkViewID::Scene(0, 5),
                         TransformState{Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 0), Vector3f(2, 2, 2)}, false));
    EXPECT_TRUE(Near(plain.GetLocalPosition(), Vector3f(1, 2, 3)));
    const Quaternionf r = plain.GetLocalRotation();
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.w, 1.0f);

    // Mode 1: an update before any initial state is refused, a truncated one changes nothing,
    // and the record it would have replaced is still the base of the next delta.
    deliver(StateMessage(kNetStateUpdate, NetworkViewID::Scene(0, 6), moved, true));
    // The position is still the default, although the message itself was complete: a delta has no
    // base before the first initial state.
    EXPECT_TRUE(Near(delta.GetLocalPosition(), Vector3f()));
    const TransformState first{Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)};
    deliver(StateMessage(kNetInitialState, NetworkViewID::Scene(0, 6), first, true));
    ASSERT_TRUE(Near(delta.GetLocalPosition(), Vector3f(1, 1, 1)));
    // A copy of the bytes, because the view's buffer may be rewritten by the deliveries that
    // follow.
    const std::vector<uint8_t> record(deltaView.lastReceivedState.data(),
                                      deltaView.lastReceivedState.data() + deltaView.lastReceivedState.size());
    // Against first, only position x, position z and scale x differ, so the values take 3 * 33 + 7
    // = 106 bits. Cutting 20 bits removes the flags of scale y and z and 18 bits of scale x: the
    // position is complete in the message and still must not be applied. Twenty is also more than
    // the padding of a last byte could make up for.
    const TransformState second{Vector3f(2, 1, 9), Quaternionf(0, 0, 0, 1), Vector3f(3, 1, 1)};
    deliver(StateMessage(kNetStateUpdate, NetworkViewID::Scene(0, 6), second, true, &first, 20));
    EXPECT_TRUE(Near(delta.GetLocalPosition(), Vector3f(1, 1, 1))) << "nothing of a truncated update applies";
    EXPECT_EQ(std::vector<uint8_t>(deltaView.lastReceivedState.data(),
                                   deltaView.lastReceivedState.data() + deltaView.lastReceivedState.size()),
              record);
    deliver(StateMessage(kNetStateUpdate, NetworkViewID::Scene(0, 6), second, true, &first));
    // Position y is sent only as unchanged, so its 1 comes from the kept record. The result is
    // right only because the cut message left that record alone.
    EXPECT_TRUE(Near(delta.GetLocalPosition(), Vector3f(2, 1, 9)));
    EXPECT_TRUE(Near(delta.GetLocalScale(), Vector3f(3, 1, 1)));
}

TEST_F(StateSync, AServerTakesStateForAViewOnlyFromItsOwner)
{
    server->SetClock([this] { return now; });
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    KitPeer owner = JoinRaw();    // player 1: batches 0 and 1
    KitPeer intruder = JoinRaw(); // player 2
    Transform& copy = MakeTransform("Copy");
    // Number 5 lies in the first player's batch, which is all that tells the owner from the
    // intruder: both send the same kind of message for the same view.
    MakeView(server, copy, NetworkViewID::Allocated(5), 0);
    server->SetDebugLevel(2);
    NetLogRecorder log;
    const TransformState forged{Vector3f(66, 66, 66), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)};
    ASSERT_TRUE(SendTo(*intruder, server, StateMessage(kNetInitialState, NetworkViewID::Allocated(5), forged, false)));
    // Waiting for the error proves that the forged state has been handled, so the unchanged
    // position below means it was refused.
    ASSERT_TRUE(PumpUntil({&server}, [&] { return log.ErrorCount() > 0; }));
    EXPECT_TRUE(Near(copy.GetLocalPosition(), Vector3f()));
    const TransformState real{Vector3f(3, 2, 1), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)};
    ASSERT_TRUE(SendTo(*owner, server, StateMessage(kNetInitialState, NetworkViewID::Allocated(5), real, false)));
    ASSERT_TRUE(PumpUntil({&server}, [&] { return Near(copy.GetLocalPosition(), Vector3f(3, 2, 1)); }));
}

TEST_F(StateSync, ANetworkDestroyIsTakenOnlyFromTheViewsOwnerAndPassedOn)
{
    // An accepted destroy is scheduled as a delayed call, so the manager for those must exist. It
    // is created only when the process does not have one yet.
    if (GetDelayedCallManager() == nullptr)
        SetGameManagerAt(kDelayedCallManagerSlot, CreateObjectOfClass(kClassID_DelayedCallManager, 0, kMemBaseObject,
                                                                      kCreateObjectDefault));
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    KitPeer owner = JoinRaw();    // player 1, batches 0 and 1
    KitPeer intruder = JoinRaw(); // player 2
    Transform& body = MakeTransform("Destroyed");
    MakeView(server, body, NetworkViewID::Allocated(5), 0);
    // Kept as an ID instead of a pointer, because the object is gone by the last check and the ID
    // can still be looked up.
    const InstanceID target = body.GetGameObjectPtr()->GetInstanceID();
    auto scheduled = [&] { return GetDelayedCallManager()->HasCall(target, &DestroyAfterDelay, nullptr, nullptr); };
    BitStream arguments;
    NetworkViewID::Allocated(5).Write(arguments);
    const RakNet::SystemAddress serverAddress = LocalAddress(static_cast<unsigned short>(server->GetInternalPort()));

    NetLogRecorder log;
    ASSERT_TRUE(intruder->RPC("__RPCNetworkDestroy", &arguments, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                              serverAddress, false));
    ASSERT_TRUE(PumpUntil({&server}, [&] { return log.ErrorCount() > 0; }));
    EXPECT_FALSE(scheduled());
    // A refused request must not reach other players either, so the owner listens for 200 ms and
    // should hear nothing.
    EXPECT_FALSE(WaitForKitPacket(*owner, RakNet::kMsgRemoteCall, nullptr, 200));

    ASSERT_TRUE(owner->RPC("__RPCNetworkDestroy", &arguments, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                           serverAddress, false));
    ASSERT_TRUE(PumpUntil({&server}, scheduled));
    KitPacket forwarded;
    // The intruder is the only other player, so it is the one to receive the passed-on call.
    ASSERT_TRUE(WaitForKitPacket(*intruder, RakNet::kMsgRemoteCall, &forwarded));
    EXPECT_FALSE(WaitForKitPacket(*owner, RakNet::kMsgRemoteCall, nullptr, 200)) << "not back to the asker";
    // Clearing the manager runs the destroy.
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), body.GetGameObjectPtr()), m_Objects.end());
    GetDelayedCallManager()->ClearAll();
    EXPECT_EQ(FindLoadedObject(target), nullptr);
}

TEST_F(StateSync, EveryCutOfAnEngineMessageIsRefusedWithoutEffect)
{
    server->SetClock([this] { return now; });
    KitPeer proxy = StartKitPeer(4);
    server->SetUseProxy(true);
    server->SetProxyAddress("127.0.0.1", proxy->GetInternalID().port);
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    KitPacket proxyLink;
    // The server is updated from within the wait, since its link to the proxy comes up only while
    // its frames run. The joins and messages come after this.
    ASSERT_TRUE(WaitForKitPacket(*proxy, kNetProxyService, &proxyLink, 5000, [&] { server->NetworkUpdate(); }));
    KitPeer owner = JoinRaw(); // player 1
    Transform& body = MakeTransform("Target");
    body.SetLocalPosition(Vector3f(1, 1, 1));
    NetworkView& view = MakeView(server, body, NetworkViewID::Allocated(5), 1);
    // Leaves one buffered call from player 1 on the view, exactly what the removal message below
    // asks for. If a cut version of that message ran, the count would drop from 1 to 0.
    server->RelayRPC("Probe", 4, NetworkViewID::Allocated(5), 0, nullptr, server->GetPlayers()[0].address, BitStream());
    const TransformState state{Vector3f(7, 7, 7), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)};

    BitStream remove;
    remove.WriteU8(kNetRemoveRPCs);
    remove.WriteI32(1);
    NetworkViewID::Allocated(5).Write(remove);
    remove.WriteU32(0xFFFFFFFFu);
    RakNet::SystemAddress source;
    // No player has joined from this address, so the relayed state comes from a stranger as far as
    // the server can tell.
    source.FromString("127.0.0.9:4444");
    const BitStream initial = StateMessage(kNetInitialState, NetworkViewID::Allocated(5), state, true);
    std::vector<uint8_t> relayedState(initial.GetData(), initial.GetData() + initial.GetNumberOfBytesUsed());
    BitStream relayed;
    relayed.WriteU8(kNetFromProxy);
    // Inside the proxy's envelope the address travels with its bits inverted: the byte 127 (0x7F)
    // goes out as 0x80. The port and the original message follow unchanged.
    const uint32_t inverted = ~source.binaryAddress;
    relayed.WriteBytes(&inverted, 4);
    relayed.WriteU16(source.port);
    relayed.WriteBytes(relayedState.data(), relayedState.size());
    // Pairs each message with the peer that has to send it, since the relayed one must come from
    // the proxy. The peer pointer is borrowed from the KitPeer variables above.
    struct Message
    {
        const char* name;
        RakNet::RakPeerInterface* from;
        BitStream bits;
    };
    Message messages[] = {{"initial state", owner.get(), initial},
                          {"remove calls", owner.get(), remove},
                          {"relayed state", proxy.get(), relayed}};
    NetLogRecorder log;
    const RakNet::SystemAddress serverAddress = LocalAddress(static_cast<unsigned short>(server->GetInternalPort()));
    for (Message& m : messages)
    {
        // Cut to whole bytes short of the message's last one: every field read fails somewhere.
        const size_t bytes = m.bits.GetNumberOfBytesUsed();
        // A message of 20 bytes is sent at lengths 1 to 18. All cuts of all messages are queued
        // first and handled together in the pumping below, so the checks after it cover their
        // combined effect.
        for (size_t cut = 1; cut + 1 < bytes; ++cut)
            ASSERT_TRUE(m.from->Send(m.bits.GetData(), cut, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                     serverAddress, false));
    }
    PumpUntil({&server}, [] { return false; }, 400);
    EXPECT_TRUE(Near(body.GetLocalPosition(), Vector3f(1, 1, 1))) << "no cut state was applied";
    // Must stay false, or a later delta would be accepted on top of a state that never arrived.
    EXPECT_FALSE(view.initialStateReceived);
    EXPECT_EQ(server->GetRPCBuffer().size(), 1u) << "no cut removal ran";
    // The owner stays joined despite its malformed messages, and the relayed ones add no player.
    EXPECT_EQ(server->GetPlayers().size(), 1u);

    // The whole messages still work.
    ASSERT_TRUE(owner->Send(&messages[0].bits, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, serverAddress, false));
    ASSERT_TRUE(owner->Send(&messages[1].bits, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, serverAddress, false));
    // Both effects are awaited together: the position changes and the buffered call goes away.
    ASSERT_TRUE(PumpUntil({&server}, [&] {
        return Near(body.GetLocalPosition(), Vector3f(7, 7, 7)) && server->GetRPCBuffer().empty();
    }));
}

using NetworkManagerData = StateSync;

// Runs on the same fixture; the alias only gives the suite another name.
TEST_F(NetworkManagerData, SettingsAndThePrefabTableAreStoredAndFoundByGUID)
{
    GameObject* prefabs[3] = {MakeTransform("PrefabA").GetGameObjectPtr(), MakeTransform("PrefabB").GetGameObjectPtr(),
                              MakeTransform("PrefabC").GetGameObjectPtr()};
    // Set in an order that is not the sorted one: the table must end up as guids[1], guids[0],
    // guids[2], because a 1 in the first word outweighs a 9 in the last.
    const NetworkAssetGUID guids[3] = {{{0, 0, 0, 9}}, {{0, 0, 0, 1}}, {{1, 0, 0, 0}}};
    server->SetDebugLevel(2);
    server->SetSendRate(30);
    for (int i = 0; i < 3; ++i)
        server->SetAssetPrefab(guids[i], prefabs[i]);
    // GUID order, first word most significant.
    ASSERT_EQ(server->GetAssetToPrefab().size(), 3u);
    EXPECT_EQ(server->GetAssetToPrefab()[0].first, guids[1]);
    EXPECT_EQ(server->GetAssetToPrefab()[2].first, guids[2]);

    // The client manager serves here just as a second instance: what the server's settings are
    // written to is read back into it, and the lookups are then made on the copy in both
    // directions.
    dynamic_array<uint8_t> bytes = WriteDirect(*server);
    ReadStreamed<DirectReadSerializer>(bytes, *client);
    client->AwakeAfterLoad(0);
    EXPECT_EQ(client->GetDebugLevel(), 2);
    EXPECT_EQ(client->GetSendRate(), 30.0f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(client->FindPrefab(guids[i]).GetInstanceID(), prefabs[i]->GetInstanceID()) << i;
        NetworkAssetGUID found;
        ASSERT_TRUE(client->FindAsset(prefabs[i]->GetInstanceID(), found)) << i;
        EXPECT_EQ(found, guids[i]);
    }
    // This GUID sorts between two stored ones (last words 1 and 9), so a search by order has to
    // check for equality and not return a neighbour.
    EXPECT_EQ(client->FindPrefab(NetworkAssetGUID{{0, 0, 0, 2}}).GetInstanceID(), 0);

    TypeTree tree;
    GenerateTypeTreeOf(*server, "NetworkManager", tree, 0);
    std::vector<std::string> fields;
    for (int i = 0; i < tree.NodeCount(); ++i)
        fields.push_back(std::string(TypeTreeIterator(&tree, i).GetTypeName()) + " " + TypeTreeIterator(&tree, i).GetName());
    // Each entry is a type name and a field name joined by a space. They pin down the stored
    // layout, including the GUID as separate words and the table as pairs of first and second.
    for (const char* field : {"int m_DebugLevel", "float m_Sendrate", "GUID first", "unsigned int data[3]",
                              "PPtr<GameObject> second"})
        EXPECT_NE(std::find(fields.begin(), fields.end(), field), fields.end()) << field;

    client->ResetToDefaults();
    EXPECT_EQ(client->GetSendRate(), 15.0f);
    EXPECT_TRUE(client->GetAssetToPrefab().empty());
}

namespace
{
// The physics module as state synchronisation sees it: a state per body to read, and the states
// written back.
class RecordingPhysics : public IPhysics
{
public:
    // Keyed by object address, so the server's and the client's bodies stay apart although both
    // managers share this one module. A later write replaces the earlier one, which is why a test
    // clears written before waiting for a new state.
    std::map<const Object*, RigidbodyState> read, written;
    bool GetRigidbodyState(Object& body, RigidbodyState& state) const override
    {
        auto found = read.find(&body);
        // A body without an entry has no state to give, so a test must fill in read for every body
        // that is to be sent.
        if (found == read.end())
            return false;
        state = found->second;
        return true;
    }
    bool SetRigidbodyState(Object& body, const RigidbodyState& state) override
    {
        written[&body] = state;
        return true;
    }
};

// The animation module's state records: {enabled, 3 padding bytes, weight, time}, per object.
class RecordingAnimations : public IAnimationStateNetworkProvider
{
public:
    // Copied as raw bytes in both directions, so the layout matters: enabled at 0, weight at 4,
    // time at 8, 12 bytes in all. Spelling out the padding makes it part of the record.
    struct Record
    {
        uint8_t enabled;
        uint8_t padding[3];
        float weight;
        float time;
    };
    std::map<const Object*, std::vector<Record>> states;
    // An object not seen before gets an empty list and so counts zero states.
    int GetStateCount(Object& animation) override { return static_cast<int>(states[&animation].size()); }
    void ReadStates(Object& animation, void* records, int count) override
    {
        std::memcpy(records, states[&animation].data(), static_cast<size_t>(count) * sizeof(Record));
    }
    void WriteStates(Object& animation, const void* records, int count) override
    {
        // Overwrites the records in place and never grows the list, so count must not exceed what
        // GetStateCount gives for this object.
        std::memcpy(states[&animation].data(), records, static_cast<size_t>(count) * sizeof(Record));
    }
};
} // namespace

TEST_F(StateSync, RigidbodiesAndLegacyAnimationsTravelThroughTheirModules)
{
    RecordingPhysics physics;
    RecordingAnimations animations;
    IPhysics* previousPhysics = PhysicsInterface();
    IAnimationStateNetworkProvider* previousAnimations = AnimationStateNetworkInterface();
    // Installed before either manager starts, so both sides of the connection read and write
    // through the same two recorders.
    SetPhysicsInterface(&physics);
    SetAnimationStateNetworkInterface(&animations);
    server->SetClock([] { return RakNet::GetTime() / 1000.0; });
    client->SetClock([] { return RakNet::GetTime() / 1000.0; });
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetInternalPort()), 0);
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return !server->GetPlayers().empty() && client->GetPeerType() == 2; }));

    auto add = [&](Transform& at, int classID) -> Component& {
        return *AddComponent(*at.GetGameObjectPtr(), classID, nullptr, nullptr);
    };
    Component& bodyAtServer = add(MakeTransform("BodyAtServer"), kClassID_Rigidbody);
    Component& bodyAtClient = add(MakeTransform("BodyAtClient"), kClassID_Rigidbody);
    Component& animationAtServer = add(MakeTransform("AnimatedAtServer"), kClassID_Animation);
    Component& animationAtClient = add(MakeTransform("AnimatedAtClient"), kClassID_Animation);
    // The rotation has length one (0.36 + 0.64 = 1), so normalising it on arrival would not alter
    // the numbers compared below.
    const RigidbodyState moving{Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(0, -9.5f, 0),
                                Vector3f(0.5f, 0, 0)};
    physics.read[&bodyAtServer] = moving;
    animations.states[&animationAtServer] = {{1, {}, 0.75f, 1.5f}, {0, {}, 0.25f, 0.0f}};
    // The receiver starts with the same number of states, as the format requires, but with the
    // enabled flags the other way round. The flag of the first state turning to 1 therefore shows
    // that the message has been applied.
    animations.states[&animationAtClient] = {{0, {}, 0, 0}, {1, {}, 1, 0}};
    MakeView(server, bodyAtServer, NetworkViewID::Scene(0, 2));
    MakeView(client, bodyAtClient, NetworkViewID::Scene(0, 2));
    MakeView(server, animationAtServer, NetworkViewID::Scene(0, 3));
    MakeView(client, animationAtClient, NetworkViewID::Scene(0, 3));

    ASSERT_TRUE(PumpUntil({&server, &client}, [&] {
        return physics.written.count(&bodyAtClient) != 0 && animations.states[&animationAtClient][0].enabled == 1;
    }));
    const RigidbodyState& got = physics.written[&bodyAtClient];
    EXPECT_TRUE(Near(got.position, moving.position));
    EXPECT_NEAR(got.rotation.y, 0.6f, 0.0001f);
    EXPECT_NEAR(got.rotation.w, 0.8f, 0.0001f);
    EXPECT_TRUE(Near(got.velocity, moving.velocity));
    EXPECT_TRUE(Near(got.angularVelocity, moving.angularVelocity));
    EXPECT_EQ(physics.written.count(&bodyAtServer), 0u) << "nothing is written back to the owner";
    const std::vector<RecordingAnimations::Record>& states = animations.states[&animationAtClient];
    EXPECT_EQ(states[0].weight, 0.75f);
    EXPECT_EQ(states[0].time, 1.5f);
    EXPECT_EQ(states[1].enabled, 0);
    EXPECT_EQ(states[1].weight, 0.25f);

    // A time moved by no more than the animation threshold (0.01) is not sent again.
    physics.written.clear();
    // The time moves by 0.005, half the threshold. The body is moved in the same step as a marker:
    // once its new position arrives, the changes have been looked at, and a further 150 ms leave
    // room for a late animation message.
    animations.states[&animationAtServer][0].time = 1.505f;
    physics.read[&bodyAtServer].position = Vector3f(4, 2, 3);
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return physics.written.count(&bodyAtClient) != 0; }));
    EXPECT_TRUE(Near(physics.written[&bodyAtClient].position, Vector3f(4, 2, 3)));
    PumpUntil({&server, &client}, [] { return false; }, 150);
    EXPECT_EQ(animations.states[&animationAtClient][0].time, 1.5f);

    // Each side reads its own count of states: a receiver with one more than the sender reads
    // past the message and takes nothing of it.
    animations.states[&animationAtClient].push_back({1, {}, 1, 9.0f});
    // Well past the threshold, so a message is certain to be due; the receiver now expects three
    // states and gets two.
    animations.states[&animationAtServer][0].time = 3.0f;
    NetLogRecorder log;
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return log.ErrorCount() > 0; }));
    // The first state was readable in full and still keeps its old time, so nothing is applied
    // until the whole message has been read.
    EXPECT_EQ(animations.states[&animationAtClient][0].time, 1.5f);
    EXPECT_EQ(animations.states[&animationAtClient][2].time, 9.0f);

    SetPhysicsInterface(previousPhysics);
    SetAnimationStateNetworkInterface(previousAnimations);
}

namespace StateFixtures
{
// A script that packs its own state: a speed and a crew count, and what it was told.
class Sailor : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Sailor, OlvexEngine::ScriptBehaviour)
public:
    // One method serves both directions: the stream writes the fields when sending and overwrites
    // them when reading, so the order of the calls is the format. The speed has a threshold of
    // 0.1, while the crew count has none. The info is kept per direction for the tests to look at.
    void OnSerializeNetworkView(rt::Ref<OlvexEngine::BitStream> stream, OlvexEngine::NetworkMessageInfo info)
    {
        stream->SerializeFloat(speed, 0.1f);
        stream->SerializeInt(crew);
        (stream->get_isReading() ? lastRead : lastWritten) = info;
    }
    float speed;
    int32_t crew;
    OlvexEngine::NetworkMessageInfo lastRead;
    OlvexEngine::NetworkMessageInfo lastWritten;
};
// A script that destroys another object the moment its state is packed.
class Saboteur : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Saboteur, OlvexEngine::ScriptBehaviour)
public:
    // Strikes in one direction only: while packing when onRead is false, while unpacking when it
    // is true. The value goes through the stream first, so the message has content before the
    // object disappears. Once the victim is gone the lookup finds nothing and later calls do no
    // harm to other objects.
    void OnSerializeNetworkView(rt::Ref<OlvexEngine::BitStream> stream, OlvexEngine::NetworkMessageInfo)
    {
        int32_t value = 1;
        stream->SerializeInt(value);
        if (::Object* target = FindLoadedObject(victim); target != nullptr && stream->get_isWriting() != onRead)
            DestroyObjectImmediateChecked(target, 0);
    }
    // Static because the tests have no need to reach into an instance to set them. They outlive a
    // test, so the test that uses them sets both back at its end; 0 means no victim.
    static inline InstanceID victim = 0;
    static inline bool onRead = false;
};
} // namespace StateFixtures

OLX_REGISTER_NAMED(StateFixtures::Sailor, "Sailor", "", "Assembly - Game.dll")
{
    c.method("OnSerializeNetworkView", &StateFixtures::Sailor::OnSerializeNetworkView);
}
OLX_REGISTER_NAMED(StateFixtures::Saboteur, "Saboteur", "", "Assembly - Game.dll")
{
    c.method("OnSerializeNetworkView", &StateFixtures::Saboteur::OnSerializeNetworkView);
}

TEST_F(StateSync, AViewDestroyedByAnotherViewsScriptInTheSameRoundIsNotSent)
{
    server->SetClock([this] { return now; });
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    KitPeer peer = JoinRaw();
    Transform& saboteurAt = MakeTransform("Saboteur");
    auto* script = static_cast<ScriptBehaviour*>(
        CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    script->SetClass(rt::ClassOf<StateFixtures::Saboteur>(), nullptr);
    saboteurAt.GetGameObjectPtr()->AddComponentInternal(script);
    // Registered before the victim's view, so that in the round below the saboteur's script runs
    // while the victim's view is still waiting its turn.
    MakeView(server, *script, NetworkViewID::Scene(0, 5));
    Transform& victim = MakeTransform("Victim");
    MakeView(server, victim, NetworkViewID::Scene(0, 6));
    StateFixtures::Saboteur::victim = victim.GetGameObjectPtr()->GetInstanceID();
    // The script will destroy this object during the round, so TearDown must not find it on the
    // list.
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), victim.GetGameObjectPtr()), m_Objects.end());
    const std::vector<std::vector<uint8_t>> got = Round({peer.get()});
    StateFixtures::Saboteur::victim = 0;
    EXPECT_EQ(got[0], (std::vector<uint8_t>{kNetInitialState})) << "only the saboteur's own state went out";
    NetLogRecorder quiet;
    EXPECT_EQ(server->FindView(NetworkViewID::Scene(0, 6)), nullptr);

    // A script that destroys its own object while packing, and one while unpacking: the view is
    // gone and nothing more is done with it.
    StateFixtures::Saboteur::victim = saboteurAt.GetGameObjectPtr()->GetInstanceID();
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), saboteurAt.GetGameObjectPtr()), m_Objects.end());
    // The packed value is the same as in the round before, but the script is still asked for it,
    // and that is when it destroys its own object.
    Round({peer.get()});
    EXPECT_EQ(FindLoadedObject(StateFixtures::Saboteur::victim), nullptr);
    EXPECT_EQ(server->FindView(NetworkViewID::Scene(0, 5)), nullptr);

    // Player 1 owns batch 0: a view of its number 3 at the server, observing a script that
    // destroys its own object as it reads.
    Transform& readerAt = MakeTransform("Reader");
    auto* reader = static_cast<ScriptBehaviour*>(
        CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    reader->SetClass(rt::ClassOf<StateFixtures::Saboteur>(), nullptr);
    readerAt.GetGameObjectPtr()->AddComponentInternal(reader);
    MakeView(server, *reader, NetworkViewID::Allocated(3), 0);
    StateFixtures::Saboteur::victim = readerAt.GetGameObjectPtr()->GetInstanceID();
    // Turns the script from striking while packing to striking while unpacking, which needs a
    // message sent to the server.
    StateFixtures::Saboteur::onRead = true;
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), readerAt.GetGameObjectPtr()), m_Objects.end());
    // Built without the time stamp, so the identifier comes first. The view is in mode 0, so the
    // integer that the script reads follows the view ID with no changed bit before it.
    BitStream state;
    state.WriteU8(kNetInitialState);
    NetworkViewID::Allocated(3).Write(state);
    state.WriteI32(1);
    ASSERT_TRUE(SendTo(*peer, server, state));
    // Compares by the stored ID, so victim may be reset only after this wait.
    ASSERT_TRUE(PumpUntil({&server}, [&] { return FindLoadedObject(StateFixtures::Saboteur::victim) == nullptr; }));
    StateFixtures::Saboteur::victim = 0;
    StateFixtures::Saboteur::onRead = false;
    EXPECT_EQ(server->FindView(NetworkViewID::Allocated(3)), nullptr);
}

TEST_F(StateSync, AScriptPacksItsOwnStateWithOnSerializeNetworkView)
{
    server->SetClock([] { return RakNet::GetTime() / 1000.0; });
    client->SetClock([] { return RakNet::GetTime() / 1000.0; });
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetInternalPort()), 0);
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return !server->GetPlayers().empty() && client->GetPeerType() == 2; }));
    // Builds a script component of class Sailor on a new object. The class is set before
    // Instance() is used below, which is what makes the casts to Sailor valid.
    auto sailor = [&](const char* name) -> ScriptBehaviour& {
        Transform& at = MakeTransform(name);
        auto* script = static_cast<ScriptBehaviour*>(
            CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        script->SetClass(rt::ClassOf<StateFixtures::Sailor>(), nullptr);
        at.GetGameObjectPtr()->AddComponentInternal(script);
        return *script;
    };
    ScriptBehaviour& own = sailor("SailorAtServer");
    ScriptBehaviour& copy = sailor("SailorAtClient");
    auto& mine = *static_cast<StateFixtures::Sailor*>(own.Instance());
    auto& theirs = *static_cast<StateFixtures::Sailor*>(copy.Instance());
    mine.speed = 2.5f;
    mine.crew = 7;
    MakeView(server, own, NetworkViewID::Scene(0, 4));
    MakeView(client, copy, NetworkViewID::Scene(0, 4));
    // Crew and speed travel in one message, so waiting for the crew is enough to check the speed
    // as well.
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return theirs.crew == 7; }));
    EXPECT_EQ(theirs.speed, 2.5f);
    // While packing there is no sender and no arrival time yet, so both read -1. Only the
    // receiving side gets a real sender, time stamp and view ID.
    EXPECT_EQ(mine.lastWritten.sender.index, -1);
    EXPECT_EQ(mine.lastWritten.timestamp, -1.0);
    EXPECT_EQ(theirs.lastRead.sender.index, 0) << "the server sent it";
    EXPECT_GT(theirs.lastRead.timestamp, 0.0);
    EXPECT_EQ(theirs.lastRead.viewID.number, 4);
    EXPECT_EQ(theirs.lastRead.viewID.kind, 1);

    // Delta against what was sent: a speed within its threshold is not sent again.
    mine.speed = 2.55f;
    // The speed has moved by 0.05, half its threshold. The changed crew forces a message out, so
    // the old speed at the receiver shows that the value was held back and not that nothing was
    // sent.
    mine.crew = 8;
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return theirs.crew == 8; }));
    EXPECT_EQ(theirs.speed, 2.5f);

    // An inactive object's view leaves the lists: its script is not asked and nothing is sent.
    own.GetGameObjectPtr()->SetActive(false);
    mine.crew = 9;
    // Nothing is expected to happen, so there is no condition to wait for; the frames run for 150
    // ms to give a wrongly sent 9 time to arrive.
    PumpUntil({&server, &client}, [] { return false; }, 150);
    EXPECT_EQ(theirs.crew, 8);
}
