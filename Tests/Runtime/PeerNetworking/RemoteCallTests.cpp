/*
 * Runs one server and three client managers in one process over the loopback address and checks
 * how remote calls are relayed, buffered and removed. SetUp joins the clients one after another,
 * so clients[0] becomes player 1, and the tests lean on that numbering. Calls are mostly injected
 * with RelayRPC under a client's address; those that reach a client end in the handler, which
 * stores their argument in the probe passed as user data. Arrivals take frames, so checks of them
 * follow PumpUntil or Settle.
 */
#include "Tests/Runtime/PeerNetworking/NetworkTestSupport.h"

#include "Services/Logging/Logging.h"

#include <gtest/gtest.h>

using RakNet::BitStream;

struct RemoteCallProbe
{
    std::vector<uint32_t> values;
    // The argument length comes in bits and is rounded up to bytes: 32 bits give (32 + 7) / 8 = 4.
    // A payload too short for a whole value adds nothing to the list.
    static void Handle(RakNet::RPCParameters* call)
    {
        BitStream in(call->input, (call->numberOfBitsOfData + 7) / 8);
        uint32_t value = 0;
        if (in.ReadU32(value))
            static_cast<RemoteCallProbe*>(call->userData)->values.push_back(value);
    }
};

// A server with three connected clients, each counting the "Probe" calls it receives.
class RemoteCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(server->InitializeServer(8, 0), 0);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Join(clients[i], probes[i]));
    }

    // Registers the handler before connecting, because the server replays its buffered calls to a
    // newcomer. The wait covers both ends: the client must have become one, and the server must
    // list one player more than it did before the frames ran.
    bool Join(TestManager& client, RemoteCallProbe& probe)
    {
        client->GetPeer().RegisterAsRemoteProcedureCall("Probe", &RemoteCallProbe::Handle, &probe);
        if (client->Connect("127.0.0.1", server->GetInternalPort()) != 0)
            return false;
        const size_t players = server->GetPlayers().size();
        return PumpUntil(All(&client), [&] {
            return client->GetPeerType() == NetworkManager::kClient && server->GetPlayers().size() == players + 1;
        });
    }

    // extra is for a manager outside the fixture, such as the late joiner. During SetUp it is a
    // fixture client, which then stands in the list twice.
    std::vector<TestManager*> All(TestManager* extra = nullptr)
    {
        std::vector<TestManager*> all = {&server, &clients[0], &clients[1], &clients[2]};
        if (extra != nullptr)
            all.push_back(extra);
        return all;
    }

    // Frames for a while, so that anything sent has arrived.
    void Settle() { PumpUntil(All(), [] { return false; }, 150); }

    static BitStream Arguments(uint32_t value)
    {
        BitStream stream;
        stream.WriteU32(value);
        return stream;
    }

    // Holds only while the server's player list keeps the join order, so not after a client has
    // left.
    RakNet::SystemAddress AddressOf(int client) { return server->GetPlayers()[static_cast<size_t>(client)].address; }

    TestManager server;
    TestManager clients[3];
    RemoteCallProbe probes[3];
};

TEST_F(RemoteCalls, ModesDecideWhoIsCalledAndWhatIsBuffered)
{
    struct Case
    {
        int mode;
        std::vector<size_t> called; // calls each client got
        size_t buffered;
    };
    const Case cases[] = {
        {5, {0, 1, 1}, 1}, // everybody else, buffered
        {4, {0, 0, 0}, 1}, // the server only, buffered
        {3, {0, 0, 0}, 0}, // nobody
        {2, {0, 1, 1}, 0}, // everybody: the caller has run it already
        {1, {0, 1, 1}, 0},
    };
    // Incremented before each call, so the two buffered cases, which come first, carry 101 and
    // 102. The late joiner's expected list depends on this order of cases.
    uint32_t value = 100;
    for (const Case& c : cases)
    {
        for (RemoteCallProbe& probe : probes)
            probe.values.clear();
        // The buffer is not emptied between cases, so each case is judged by its growth.
        const size_t before = server->GetRPCBuffer().size();
        server->RelayRPC("Probe", c.mode, NetworkViewID::Allocated(7), 0, nullptr, AddressOf(0), Arguments(++value));
        Settle();
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(probes[i].values.size(), c.called[i]) << "mode " << c.mode << ", client " << i;
        EXPECT_EQ(server->GetRPCBuffer().size() - before, c.buffered) << "mode " << c.mode;
    }
    ASSERT_EQ(server->GetRPCBuffer().size(), 2u);
    EXPECT_EQ(server->GetRPCBuffer().front().playerID, 1);
    EXPECT_EQ(server->GetRPCBuffer().front().view, NetworkViewID::Allocated(7));

    // A later player gets the buffer, in order, before scripts hear of it.
    TestManager late;
    RemoteCallProbe lateRemoteCallProbe;
    ASSERT_TRUE(Join(late, lateRemoteCallProbe));
    PumpUntil(All(&late), [&] { return lateRemoteCallProbe.values.size() >= 2; });
    EXPECT_EQ(lateRemoteCallProbe.values, (std::vector<uint32_t>{101, 102}));
}

TEST_F(RemoteCalls, RemovingMatchesPlayerViewAndGroup)
{
    struct Call
    {
        int client;
        NetworkViewID view;
        int group;
    };
    const Call calls[] = {{0, NetworkViewID::Allocated(1), 0},
                          {1, NetworkViewID::Allocated(1), 0},
                          {1, NetworkViewID::Allocated(2), 3},
                          {2, NetworkViewID::Scene(0, 4), 31}};
    struct Case
    {
        const char* name;
        int player;
        NetworkViewID view;
        uint32_t mask;
        size_t left;
    };
    // In a filter, player -1 and a default view ID match everything, and the mask has one bit per
    // group. For example, 1u << 3 takes only the call in group 3 and leaves 3 of 4.
    const Case cases[] = {
        {"one player", 2, NetworkViewID(), 0xFFFFFFFFu, 2}, // client 1 is player 2
        {"one view", -1, NetworkViewID::Allocated(1), 0xFFFFFFFFu, 2},
        {"one group", -1, NetworkViewID(), 1u << 3, 3},
        {"group not in mask", -1, NetworkViewID(), 1u << 5, 4},
        {"everything", -1, NetworkViewID(), 0xFFFFFFFFu, 0},
    };
    server->SetDebugLevel(1);
    for (const Case& c : cases)
    {
        server->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
        for (const Call& call : calls)
            server->RelayRPC("Probe", 4, call.view, call.group, nullptr, AddressOf(call.client), Arguments(1));
        ASSERT_EQ(server->GetRPCBuffer().size(), 4u);
        // Created after the clearing call and the relays, so the count looked for comes from the
        // removal under test. Removing nothing is logged too, as "0 RPC function were removed".
        NetLogRecorder log;
        server->RemoveRPCs(c.player, c.view, c.mask);
        EXPECT_EQ(server->GetRPCBuffer().size(), c.left) << c.name;
        const std::string count = std::to_string(4 - c.left) + " RPC function were removed with RemoveRPC";
        EXPECT_TRUE(log.Contains(count, kLogModeLog)) << c.name;
    }
}

TEST_F(RemoteCalls, AClientRemovesOnlyItsOwnBufferedCalls)
{
    for (int client : {0, 1, 1, 2})
        server->RelayRPC("Probe", 4, NetworkViewID::Allocated(3), 0, nullptr, AddressOf(client), Arguments(1));
    // Client 2 (player 2) asks for everybody's calls and for player 1's: only its own go.
    clients[1]->RemoveRPCs(1, NetworkViewID(), 0xFFFFFFFFu);
    NetLogRecorder log;
    // The refusal shows only as an error at the server. Waiting for it first keeps the size check
    // below from passing before the request has arrived.
    ASSERT_TRUE(PumpUntil(All(), [&] { return log.ErrorCount() > 0; }));
    EXPECT_EQ(server->GetRPCBuffer().size(), 4u);
    clients[1]->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    ASSERT_TRUE(PumpUntil(All(), [&] { return server->GetRPCBuffer().size() == 2; }));
    for (const BufferedRPC& call : server->GetRPCBuffer())
        EXPECT_NE(call.playerID, 2);
}

TEST_F(RemoteCalls, CallsFromStrangersAndToDisconnectingPlayersGoNowhere)
{
    NetLogRecorder log;
    // The sender's address belongs to none of the three players, so the call is neither buffered
    // nor passed on.
    server->RelayRPC("Probe", 6, NetworkViewID(), 0, nullptr, LocalAddress(9), Arguments(5));
    Settle();
    EXPECT_TRUE(server->GetRPCBuffer().empty());
    for (const RemoteCallProbe& probe : probes)
        EXPECT_TRUE(probe.values.empty());

    // A script answering a player's departure with a call to everybody: the departing player is
    // skipped rather than failed on.
    server->SetMessageSink([&](const MessageIdentifier& message, int) {
        // Messages are told apart by the address of their identifier object. The call is sent
        // under the server's own ID, so neither remaining client is left out as the caller.
        if (&message == &kOnPlayerDisconnected)
            server->RelayRPC("Probe", 2, NetworkViewID(), 0, nullptr, server->GetPeer().GetInternalID(), Arguments(9));
    });
    clients[2]->Disconnect(200, true);
    ASSERT_TRUE(PumpUntil(All(), [&] { return server->GetPlayers().size() == 2; }));
    Settle();
    EXPECT_EQ(probes[0].values, (std::vector<uint32_t>{9}));
    EXPECT_EQ(probes[1].values, (std::vector<uint32_t>{9}));
    EXPECT_TRUE(probes[2].values.empty());
    for (const LoggedLine& line : log.lines)
        EXPECT_EQ(line.message.find("Couldn't send RPC"), std::string::npos) << line.message;
}
