/*
 * Runs real peers over loopback inside one process and checks how a connection is made, refused
 * and lost. Managers stand on one or both ends; where a manager could not send the wanted bytes, a
 * raw peer writes the packets by hand. Nothing moves by itself: a manager handles its packets
 * while a test pumps it, so each step sends something, then pumps the managers involved until the
 * awaited state shows. Checks made right after a pump therefore cover the pumped side, and the
 * other side often needs a pump of its own.
 */
#include "Tests/Runtime/PeerNetworking/NetworkTestSupport.h"

#include "Services/Logging/Logging.h"

#include <gtest/gtest.h>

using RakNet::BitStream;

namespace
{

unsigned short ServerPort(TestManager& server) { return static_cast<unsigned short>(server->GetInternalPort()); }

// Returns true once the client calls itself a client. That says nothing about the server's player
// list, so callers that need the new player there pump for it afterwards. The managers in others
// are pumped along with the two ends; the list is taken by value because both ends are appended to
// it.
bool ConnectClient(TestManager& client, TestManager& server, std::vector<TestManager*> others = {})
{
    if (client->Connect("127.0.0.1", ServerPort(server)) != 0)
        return false;
    others.push_back(&client);
    others.push_back(&server);
    return PumpUntil(others, [&] { return client->GetPeerType() == NetworkManager::kClient; });
}

} // namespace

TEST(HandshakeTests, ARawClientSendsItsRequestAndGetsItsIdAndTwoBatches)
{
    TestManager server;
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    EXPECT_TRUE(server.Received(kOnServerInitialized, 0));
    KitPeer client = StartKitPeer(1);
    const RakNet::SystemAddress serverAddress = LocalAddress(ServerPort(server));
    ASSERT_TRUE(client->Connect("127.0.0.1", serverAddress.port, nullptr, 0));
    ASSERT_TRUE(WaitForPacket(*client, RakNet::kMsgConnectionAccepted, nullptr, {&server}));
    // The whole request is one message byte and one 32-bit integer. The same stream is sent again
    // at the end of the test, so it must stay unchanged.
    BitStream request;
    request.WriteU8(kNetRequestInit);
    request.WriteI32(1);
    ASSERT_TRUE(client->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, serverAddress, false));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(WaitForPacket(*client, kNetClientInit, &reply, {&server}));

    BitStream in(reply.data(), reply.size());
    uint8_t id = 0;
    int32_t one = 0, serverPlayer = -1, player = 0;
    // The two batch indices start at 9 so that the expected 0 and 1 can only come from the packet,
    // not from a variable left as it was.
    uint32_t batchSize = 0, count = 0, first = 9, second = 9;
    in.ReadU8(id);
    // The order of the reads is the layout on the wire: after the message byte come three signed
    // integers, the batch size, the batch count, then one index per batch. The check for zero
    // unread bits further down proves that nothing follows the second index.
    ASSERT_TRUE(in.ReadI32(one) && in.ReadI32(serverPlayer) && in.ReadI32(player) && in.ReadU32(batchSize) &&
                in.ReadU32(count) && in.ReadU32(first) && in.ReadU32(second));
    EXPECT_EQ(one, 1);
    EXPECT_EQ(serverPlayer, 0);
    EXPECT_EQ(player, 1);
    EXPECT_EQ(batchSize, 50u);
    EXPECT_EQ(count, 2u) << "enough for the minimum of 100";
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    EXPECT_EQ(in.GetNumberOfUnreadBits(), 0u);
    EXPECT_TRUE(server.Received(kOnPlayerConnected, 1));
    ASSERT_EQ(server->GetPlayers().size(), 1u);
    EXPECT_EQ(server->GetPlayers()[0].address, client->GetInternalID());
    // Batches hold 50 numbers, so indices 0 and 1 cover 0 to 99. Number 99 is the last one owned
    // by player 1, while 100 would open batch 2, which nobody has yet, and gives -1.
    EXPECT_EQ(server->GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(99)), 1);
    EXPECT_EQ(server->GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(100)), -1);

    // Asking twice from one address does not make a second player.
    NetLogRecorder log;
    ASSERT_TRUE(client->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, serverAddress, false));
    // The result is not asserted: the pump ends at the first logged error or at its limit, and in
    // both cases the server has had time to handle the second request. The player count is what
    // decides.
    PumpUntil({&server}, [&] { return log.ErrorCount() > 0; }, 1000);
    EXPECT_EQ(server->GetPlayers().size(), 1u);
}

TEST(HandshakeTests, ClientAndServerManagersBecomeClientAndPlayer)
{
    TestManager server, client;
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    ASSERT_TRUE(ConnectClient(client, server));
    EXPECT_EQ(client->GetPeerType(), NetworkManager::kClient);
    EXPECT_EQ(client->GetPlayerID(), 1);
    // The whole list is compared, so a second message or one of another kind fails the test as
    // well.
    EXPECT_EQ(client.messages, (std::vector<ScriptMessage>{{&kOnConnectedToServer, 0}}));
    ASSERT_EQ(client->GetPlayers().size(), 1u);
    EXPECT_EQ(client->GetPlayers()[0].playerID, 0);
    EXPECT_EQ(client->GetPlayers()[0].address.port, ServerPort(server));
    EXPECT_EQ(client->GetViewIDAllocator().OwnBatches(), (std::vector<uint32_t>{0, 1}));
    // The client can reach its state before the server's scripts have been told of the player, so
    // this is pumped for and not checked at once.
    EXPECT_TRUE(PumpUntil({&server, &client}, [&] { return server.Received(kOnPlayerConnected, 1); }));

    // One more batch on request, from the server's table.
    ASSERT_TRUE(client->RequestViewIDBatch());
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return client->GetViewIDAllocator().OwnBatches().size() == 3; }));
    // Batch 2 is the next free one in the server's table and covers 100 to 149, which is why the
    // server must name player 1 as the owner of 149.
    EXPECT_EQ(client->GetViewIDAllocator().OwnBatches()[2], 2u);
    EXPECT_EQ(client->GetViewIDAllocator().OutstandingRequests(), 0);
    EXPECT_EQ(server->GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(149)), 1);
}

TEST(HandshakeTests, ANewClientTakesTheLowestFreedSlot)
{
    TestManager server, a, b, c;
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    ASSERT_TRUE(ConnectClient(a, server));
    ASSERT_TRUE(ConnectClient(b, server, {&a}));
    ASSERT_TRUE(ConnectClient(c, server, {&a, &b}));
    ASSERT_TRUE(PumpUntil({&server}, [&] { return server->GetPlayers().size() == 3; }));
    // Player ids start at 1 and slots at 0, so the players 1, 2 and 3 sit in slots 0, 1 and 2.
    // When b leaves, the server reports player 2 and frees slot 1.
    const std::vector<int> slots = {server->GetPlayers()[0].slotIndex, server->GetPlayers()[1].slotIndex,
                                    server->GetPlayers()[2].slotIndex};
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2}));

    b->Disconnect(200, true);
    ASSERT_TRUE(PumpUntil({&server}, [&] { return server.Received(kOnPlayerDisconnected, 2); }));
    EXPECT_EQ(server->GetPlayers().size(), 2u);
    EXPECT_FALSE(server->GetUsedPlayerSlots().test(1));
    // Only the server was pumped since the call to Disconnect, so b's message and its new state
    // come from that call itself. A client that leaves by its own will gets 19; one that loses its
    // server gets 20, as the next test shows.
    EXPECT_TRUE(b.Received(kOnDisconnectedFromServer, 19));
    EXPECT_EQ(b->GetPeerType(), NetworkManager::kDisconnected);

    TestManager d;
    ASSERT_TRUE(ConnectClient(d, server, {&a, &c}));
    ASSERT_TRUE(PumpUntil({&server}, [&] { return server->GetPlayers().size() == 3; }));
    // Slots are reused but ids are not: d takes slot 1, the lowest free one, yet becomes player 4,
    // so an id kept from b's time cannot point at d.
    EXPECT_EQ(server->GetPlayers().back().playerID, 4);
    EXPECT_EQ(server->GetPlayers().back().slotIndex, 1);
    EXPECT_EQ(d->GetPlayerID(), 4);
}

TEST(HandshakeTests, AClientThatLosesTheServerEndsDisconnected)
{
    TestManager server, client;
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    ASSERT_TRUE(ConnectClient(client, server));
    // The short timeout lets the client notice the silence while the pump below is still waiting.
    // It is set after joining, so it does not cut into the handshake.
    client->GetPeer().SetTimeoutTime(300);
    server->GetPeer().Shutdown(0); // gone without a word
    ASSERT_TRUE(PumpUntil({&client}, [&] { return client->GetPeerType() == NetworkManager::kDisconnected; }));
    EXPECT_TRUE(client.Received(kOnDisconnectedFromServer, 20));
    EXPECT_TRUE(client->GetPlayers().empty());
}

TEST(HandshakeTests, RefusedConnectionsReachScriptsWithTheirError)
{
    // With fill set, another client takes a place before the tested one tries. At a limit of 1
    // that makes the server full, so the correct password still ends in error 18.
    struct Case
    {
        const char* name;
        const char* password;
        int limit;
        bool fill;
        int error;
        const char* logged;
    };
    const Case cases[] = {
        {"wrong password", "guess", 4, false, 23,
         "The remote system is using a password and has refused our connection because we did not set the correct "
         "password."},
        {"full", "right", 1, true, 18, "The system we attempted to connect to is not accepting new connections."},
    };
    for (const Case& c : cases)
    {
        TestManager server, first, client;
        ASSERT_EQ(server->InitializeServer(c.limit, 0, "right"), 0) << c.name;
        EXPECT_TRUE(server->IsPasswordProtected());
        if (c.fill)
        {
            ASSERT_EQ(first->Connect("127.0.0.1", ServerPort(server), "right"), 0);
            ASSERT_TRUE(PumpUntil({&server, &first}, [&] { return first->GetPeerType() == NetworkManager::kClient; }));
        }
        // Recording starts after the first client has joined, so the line looked for can only come
        // from the refused attempt.
        NetLogRecorder log;
        ASSERT_EQ(client->Connect("127.0.0.1", ServerPort(server), c.password), 0) << c.name;
        // Waiting for any message at all, instead of the expected one, lets the comparison below
        // show what arrived when it is the wrong one.
        ASSERT_TRUE(PumpUntil({&server, &client, &first}, [&] { return !client.messages.empty(); })) << c.name;
        EXPECT_EQ(client.messages, (std::vector<ScriptMessage>{{&kOnFailedToConnect, c.error}})) << c.name;
        EXPECT_TRUE(log.Contains(c.logged, kLogModeError)) << c.name;
        EXPECT_EQ(client->GetPeerType(), NetworkManager::kDisconnected);
    }
}

TEST(HandshakeTests, OnlyTheServerConnectedToMayInitializeAClient)
{
    // The batchCount field is what the packet claims and indicesWritten is what it carries. A
    // claim of 3 with 2 indices is the tightest bad case; the billion would need four billion
    // bytes where eight are present. In the last case the packet is well formed, so its sender is
    // the only ground for refusing it.
    struct Case
    {
        const char* name;
        uint32_t batchCount;
        int indicesWritten;
        bool fromServer;
    };
    const Case cases[] = {
        {"count beyond the data", 1000000000u, 2, true},
        {"count one past the data", 3, 2, true},
        {"sound, but from someone else", 2, 2, false},
    };
    for (const Case& c : cases)
    {
        KitPeer fakeServer = StartKitPeer(2);
        KitPeer stranger = StartKitPeer(2);
        TestManager client;
        // Room for a second link, so that a stranger can reach the client at all.
        ASSERT_TRUE(client->GetPeer().Startup(2, 5, 0, -99999));
        ASSERT_EQ(client->Connect("127.0.0.1", fakeServer->GetInternalID().port), 0);
        // The client's request has to reach the fake server first: from then on the client is
        // waiting for an initialization, and the packet below arrives at the moment when one would
        // be accepted.
        ASSERT_TRUE(WaitForPacket(*fakeServer, kNetRequestInit, nullptr, {&client})) << c.name;
        RakNet::RakPeerInterface& sender = c.fromServer ? *fakeServer : *stranger;
        if (!c.fromServer)
        {
            ASSERT_TRUE(stranger->Connect("127.0.0.1", client->GetInternalPort(), nullptr, 0));
            // The client's frame is not run yet: it would close a link no server opened.
            ASSERT_TRUE(WaitForPacket(*stranger, RakNet::kMsgConnectionAccepted));
        }
        // Fields go out in the order in which the first test reads them: server player 0, own
        // player 7, batch size 50, then the count and the indices.
        BitStream init;
        init.WriteU8(kNetClientInit);
        init.WriteI32(1);
        init.WriteI32(0);
        init.WriteI32(7);
        init.WriteU32(50);
        init.WriteU32(c.batchCount);
        for (int i = 0; i < c.indicesWritten; ++i)
            init.WriteU32(static_cast<uint32_t>(i));
        NetLogRecorder log;
        ASSERT_TRUE(sender.Send(&init, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                LocalAddress(static_cast<unsigned short>(client->GetInternalPort())), false));
        RakSleep(100); // delivered to the client's queue before its frame runs
        // The mode must equal the error flag exactly, and the text is searched for a fragment, so
        // the rest of the wording may change without breaking this test.
        auto refused = [&] {
            for (const LoggedLine& line : log.lines)
                if (line.modeFlags == kLogModeError && line.message.find("client initialization") != std::string::npos)
                    return true;
            return false;
        };
        ASSERT_TRUE(PumpUntil({&client}, refused)) << c.name;
        // A refused initialization must leave nothing half done: no client state, no batches and
        // no message to scripts, even where the sender was the right one.
        EXPECT_EQ(client->GetPeerType(), NetworkManager::kDisconnected) << c.name;
        EXPECT_TRUE(client->GetViewIDAllocator().OwnBatches().empty()) << c.name;
        EXPECT_TRUE(client.messages.empty()) << c.name;
    }
}

TEST(HandshakeTests, ShortStampedPacketsAreUnhandledAndTheTestersNoticesChangeNothing)
{
    TestManager server;
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    KitPeer tester = StartKitPeer(2);
    // The address is registered before the tester connects, so the server can tell its link from a
    // player's from the first packet on.
    server->SetTesterAddress("127.0.0.1", tester->GetInternalID().port);
    KitPeer client = StartKitPeer(1);
    ASSERT_TRUE(JoinRawPeer(*client, server));
    const RakNet::SystemAddress serverAddress = LocalAddress(ServerPort(server));

    NetLogRecorder log;
    // Three bytes after the stamp's own message byte are too few for a time and a following
    // message. The report therefore names 27, the number of the stamp itself, and not that of a
    // message inside it.
    const uint8_t stamped[] = {RakNet::kMsgTimestamp, 1, 2, 3};
    ASSERT_TRUE(client->Send(stamped, sizeof stamped, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                             serverAddress, false));
    const std::string unhandled = "Unhandled message 27 from " + client->GetInternalID().ToString();
    ASSERT_TRUE(PumpUntil({&server}, [&] { return log.Contains(unhandled, kLogModeError); }));

    // The tester connects and goes: the server's players stay as they were.
    ASSERT_TRUE(tester->Connect("127.0.0.1", serverAddress.port, nullptr, 0));
    ASSERT_TRUE(WaitForPacket(*tester, RakNet::kMsgConnectionAccepted, nullptr, {&server}));
    tester->CloseConnection(serverAddress, true);
    // The condition is never true, so this pumps for its full time and lets the tester's departure
    // arrive. Without it the checks below could pass merely because nothing had been handled yet.
    PumpUntil({&server}, [] { return false; }, 200);
    EXPECT_EQ(server->GetPlayers().size(), 1u);
    EXPECT_FALSE(server.Received(kOnPlayerDisconnected, 1));
    EXPECT_EQ(server->GetLastTestResult(), 2) << "the tester reached this process";
}
