/*
 * Runs real peers against each other on loopback, and checks connecting, refusals, ordered
 * delivery, link loss, remote calls and the database messages built on top. A test starts its
 * peers, asks for a connection and then polls for the packet that reports the outcome, since the
 * calls themselves just start the work. Waiting drops packets with other identifiers, so a test
 * has to wait for messages from one peer in the order they arrive. The database parser is also fed
 * cut and hand-built messages without any network.
 */
#include "Platform/RakNet/LightweightDatabase.h"
#include "Tests/Platform/RakNet/KitTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace RakNet;

namespace
{

using PeerPtr = KitPeer;
using Received = KitPacket;

PeerPtr StartPeer(unsigned short maxConnections, const char* password = nullptr)
{
    return StartKitPeer(maxConnections, password);
}

bool WaitFor(RakPeerInterface& peer, uint8_t identifier, Received* out = nullptr, unsigned timeoutMs = 5000)
{
    return WaitForKitPacket(peer, identifier, out, timeoutMs);
}

// Starts an attempt and returns; the outcome comes later as a packet to the client. A failed
// ASSERT in here leaves this helper but not the calling test, which then fails at its next wait.
void Connect(RakPeerInterface& client, RakPeerInterface& server, const char* password = "")
{
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalID().port, password,
                               static_cast<int>(std::string(password).size())));
}

} // namespace

TEST(RakPeerTests, ConnectDeliversAcceptedAndNewIncomingOnLoopback)
{
    PeerPtr server = StartPeer(4, "secret");
    PeerPtr client = StartPeer(1);
    EXPECT_EQ(server->GetInternalID().ToString(false), "127.0.0.1");
    EXPECT_NE(server->GetInternalID().port, 0);
    Connect(*client, *server, "secret");
    Received accepted, incoming;
    ASSERT_TRUE(WaitFor(*client, kMsgConnectionAccepted, &accepted));
    ASSERT_TRUE(WaitFor(*server, kMsgNewIncomingConnection, &incoming));
    // Each side must see the other under the address that peer reports for itself, because later
    // calls use that address to pick the connection.
    EXPECT_EQ(accepted.from, server->GetInternalID());
    EXPECT_EQ(incoming.from, client->GetInternalID());
    EXPECT_TRUE(client->IsConnected(server->GetInternalID()));
    EXPECT_EQ(server->NumberOfConnections(), 1);
}

TEST(RakPeerTests, RefusalsReachTheClientWithTheirMessage)
{
    struct Case
    {
        const char* name;
        const char* serverPassword;
        const char* clientPassword;
        unsigned short limit;
        // When set, another client takes the server's single place first, so the refusal is due to
        // the limit and not to the password.
        bool fillFirst;
        uint8_t expected;
    };
    const Case cases[] = {
        {"wrong password", "secret", "guess", 4, false, kMsgInvalidPassword},
        {"password missing", "secret", "", 4, false, kMsgInvalidPassword},
        {"password not asked for", nullptr, "extra", 4, false, kMsgInvalidPassword},
        {"full server", nullptr, "", 1, true, kMsgNoFreeIncomingConnections},
    };
    // Fresh peers for each case keep one case's connections from counting against the next one's
    // limit.
    for (const Case& c : cases)
    {
        PeerPtr server = StartPeer(c.limit, c.serverPassword);
        PeerPtr first = StartPeer(1);
        if (c.fillFirst)
        {
            Connect(*first, *server);
            ASSERT_TRUE(WaitFor(*first, kMsgConnectionAccepted)) << c.name;
        }
        PeerPtr client = StartPeer(1);
        Connect(*client, *server, c.clientPassword);
        Received refused;
        ASSERT_TRUE(WaitFor(*client, c.expected, &refused)) << c.name;
        EXPECT_EQ(refused.from, server->GetInternalID()) << c.name;
        EXPECT_FALSE(client->IsConnected(server->GetInternalID())) << c.name;
    }
}

TEST(RakPeerTests, UnansweredAttemptsFailAndOnlyLoopbackIsReached)
{
    // Starting a peer and shutting it down yields a port number that was free a moment ago and
    // that no kit peer answers on.
    PeerPtr silent = StartPeer(1);
    const unsigned short port = silent->GetInternalID().port;
    silent->Shutdown(0);
    PeerPtr client = StartPeer(1);
    const uint64_t start = GetTime();
    ASSERT_TRUE(client->Connect("127.0.0.1", port, nullptr, 0, 3, 50));
    // The first attempt is still running, so a second one to the same address is turned down at
    // once.
    EXPECT_FALSE(client->Connect("127.0.0.1", port, nullptr, 0)) << "second attempt to the same address";
    ASSERT_TRUE(WaitFor(*client, kMsgConnectionAttemptFailed));
    // Three attempts with 50 ms each give 150 ms before the failure is reported; the bound of 140
    // allows 10 ms of timing slack.
    EXPECT_GE(GetTime() - start, 140u) << "three attempts 50 ms apart";
    // These are refused by the return value itself, so there is no packet to wait for.
    for (const char* host : {"10.0.0.1", "192.168.1.1", "example.org", ""})
        EXPECT_FALSE(client->Connect(host, 80, nullptr, 0)) << host;
}

TEST(RakPeerTests, ReliableMessagesArriveOnceAndInOrder)
{
    PeerPtr server = StartPeer(2);
    PeerPtr client = StartPeer(1);
    Connect(*client, *server);
    ASSERT_TRUE(WaitFor(*client, kMsgConnectionAccepted));
    ASSERT_TRUE(WaitFor(*server, kMsgNewIncomingConnection));
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i)
    {
        BitStream message;
        message.WriteU8(200);
        message.WriteU32(static_cast<uint32_t>(i));
        ASSERT_TRUE(client->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server->GetInternalID(), false));
    }
    // Comparing the n-th arrival with n catches loss, reordering and repeats together: if message
    // 5 came twice, the second copy would be compared with 6.
    for (int i = 0; i < kCount; ++i)
    {
        Received got;
        ASSERT_TRUE(WaitFor(*server, 200, &got)) << i;
        BitStream in(got.data.data(), got.data.size());
        uint8_t id = 0;
        uint32_t value = 0;
        in.ReadU8(id);
        in.ReadU32(value);
        EXPECT_EQ(value, static_cast<uint32_t>(i));
    }
    // A repeat of the last message would slip past the loop above, so the server is watched for
    // another 300 ms.
    EXPECT_FALSE(WaitFor(*server, 200, nullptr, 300)) << "nothing delivered twice";
    BitStream toNobody;
    toNobody.WriteU8(200);
    // An address without a connection: sending to it reports failure instead of queueing.
    SystemAddress stranger;
    stranger.FromString("127.0.0.1:9");
    EXPECT_FALSE(server->Send(&toNobody, HIGH_PRIORITY, RELIABLE_ORDERED, 0, stranger, false));
}

TEST(RakPeerTests, DisconnectNoticesAndSilentLinkLoss)
{
    PeerPtr server = StartPeer(2);
    PeerPtr a = StartPeer(1);
    PeerPtr b = StartPeer(1);
    for (RakPeerInterface* client : {a.get(), b.get()})
    {
        Connect(*client, *server);
        ASSERT_TRUE(WaitFor(*client, kMsgConnectionAccepted));
        ASSERT_TRUE(WaitFor(*server, kMsgNewIncomingConnection));
    }
    Received notice;
    // The true asks for the other side to be told, which is what the server waits for next.
    a->CloseConnection(server->GetInternalID(), true);
    ASSERT_TRUE(WaitFor(*server, kMsgDisconnectionNotice, &notice));
    EXPECT_EQ(notice.from, a->GetInternalID());

    // A short timeout lets the client notice the vanished server within the default wait of 5
    // seconds.
    b->SetTimeoutTime(400);
    server->Shutdown(0);
    Received lost;
    const uint64_t start = GetTime();
    ASSERT_TRUE(WaitFor(*b, kMsgConnectionLost, &lost));
    // The clock is read after the shutdown has returned, so some of the 400 ms of silence may
    // already have passed; the bound leaves 100 ms for that.
    EXPECT_GE(GetTime() - start, 300u);
    EXPECT_FALSE(b->IsConnected(lost.from));
}

namespace
{
// What RecordCall saw. The test passes its address at registration and gets it back through
// userData, so one handler can fill separate logs. The names and timestamps grow by one entry per
// call, the values by one per 32-bit argument.
struct CallLog
{
    std::vector<uint32_t> values;
    SystemAddress sender;
    std::vector<std::string> names;
    std::vector<uint64_t> timestamps; // 0 for a call without one
};

void RecordCall(RPCParameters* call)
{
    CallLog* log = static_cast<CallLog*>(call->userData);
    // The bit count is rounded up to whole bytes: 64 bits give 8 bytes, 65 would give 9. The loop
    // then stops when fewer than 32 bits are left, so padding is not taken for an argument.
    BitStream in(call->input, (call->numberOfBitsOfData + 7) / 8);
    uint32_t value = 0;
    while (in.GetNumberOfUnreadBits() >= 32 && in.ReadU32(value))
        log->values.push_back(value);
    log->sender = call->sender;
    log->names.push_back(call->functionName);
    log->timestamps.push_back(call->hasTimestamp ? call->timestamp : 0);
}
} // namespace

TEST(RakPeerTests, RemoteCallsRunTheirRegisteredHandler)
{
    PeerPtr server = StartPeer(2);
    PeerPtr client = StartPeer(1);
    CallLog log;
    server->RegisterAsRemoteProcedureCall("Record", &RecordCall, &log);
    Connect(*client, *server);
    ASSERT_TRUE(WaitFor(*client, kMsgConnectionAccepted));
    BitStream arguments;
    arguments.WriteU32(7);
    arguments.WriteU32(9);
    const uint64_t stamp = 123456789;
    ASSERT_TRUE(client->RPC("Record", &arguments, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server->GetInternalID(), false, &stamp));
    ASSERT_TRUE(client->RPC("Unknown", &arguments, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server->GetInternalID(), false));
    Received timed, plain;
    // The two calls are waited for in the order they were sent. Waiting for the plain one first
    // would throw the timed one away as an unwanted packet.
    ASSERT_TRUE(WaitFor(*server, kMsgTimestamp, &timed));
    ASSERT_TRUE(WaitFor(*server, kMsgRemoteCall, &plain));
    ASSERT_GE(timed.data.size(), 10u);
    // A call with a timestamp travels behind a prefix: one identifier byte and eight bytes of
    // time, which puts the call's own identifier at index 9.
    EXPECT_EQ(timed.data[9], kMsgRemoteCall);
    // A null result means the call was handled. The handler has run by the time this returns, so
    // the log can be checked straight away.
    EXPECT_EQ(server->HandleRPCPacket(timed.data.data(), static_cast<int>(timed.data.size()), timed.from), nullptr);
    EXPECT_EQ(log.values, (std::vector<uint32_t>{7, 9}));
    EXPECT_EQ(log.sender, client->GetInternalID());
    EXPECT_NE(server->HandleRPCPacket(plain.data.data(), static_cast<int>(plain.data.size()), plain.from), nullptr);
    // Cut anywhere inside its parameters, a call is refused rather than run on partial data.
    for (size_t cut = 1; cut < timed.data.size(); ++cut)
        EXPECT_NE(server->HandleRPCPacket(timed.data.data(), static_cast<int>(cut), timed.from), nullptr) << cut;
    // Still the two values of the one complete call, so none of the cut ones reached the handler.
    EXPECT_EQ(log.values.size(), 2u);
    EXPECT_EQ(log.names, (std::vector<std::string>{"Record"}));
    EXPECT_EQ(log.timestamps, (std::vector<uint64_t>{stamp}));

    // A default handler takes every name without a handler of its own, and is told the name.
    CallLog fallback;
    server->SetDefaultRemoteProcedureCall(&RecordCall, &fallback);
    EXPECT_EQ(server->HandleRPCPacket(plain.data.data(), static_cast<int>(plain.data.size()), plain.from), nullptr);
    EXPECT_EQ(server->HandleRPCPacket(timed.data.data(), static_cast<int>(timed.data.size()), timed.from), nullptr);
    EXPECT_EQ(fallback.names, (std::vector<std::string>{"Unknown"}));
    EXPECT_EQ(fallback.timestamps, (std::vector<uint64_t>{0}));
    // The timed packet was handled a second time after the default was set, which brings the first
    // log from one name to two.
    EXPECT_EQ(log.names.size(), 2u) << "a registered name keeps its own handler";
}

TEST(LightweightDatabaseTests, QueryRepliesRoundTripAndTruncatedOnesAreRefused)
{
    const uint8_t address[4] = {10, 0, 0, 7};
    std::vector<DatabaseRow> rows(2);
    rows[0].rowID = 5;
    // One cell of each kind, the last without a value, while the second row has no cells. Both
    // empty forms must survive the trip.
    rows[0].cells = {DatabaseCell::Number("Port", 25000), DatabaseCell::Text("Game name", "Table"),
                     DatabaseCell::Binary("IP address", address, 4), DatabaseCell()};
    rows[1].rowID = 9;
    BitStream reply;
    WriteDatabaseQueryReply(rows, reply);
    std::vector<DatabaseRow> parsed;
    ASSERT_TRUE(ParseDatabaseQueryReply(reply.GetData(), reply.GetNumberOfBytesUsed(), parsed));
    ASSERT_EQ(parsed.size(), 2u);
    ASSERT_EQ(parsed[0].cells.size(), 4u);
    EXPECT_EQ(parsed[0].rowID, 5u);
    EXPECT_EQ(parsed[0].cells[0].number, 25000);
    EXPECT_EQ(parsed[0].cells[1].text, "Table");
    EXPECT_EQ(parsed[0].cells[2].binary, std::vector<uint8_t>(address, address + 4));
    EXPECT_FALSE(parsed[0].cells[3].present);
    EXPECT_TRUE(parsed[1].cells.empty());
    // For a reply of 50 bytes the cuts run from 1 to 48. Each one has to be refused rather than
    // give a partial result.
    for (size_t cut = 1; cut + 1 < reply.GetNumberOfBytesUsed(); ++cut)
        EXPECT_FALSE(ParseDatabaseQueryReply(reply.GetData(), cut, parsed)) << cut;

    // Counts and sizes beyond what the message holds are refused before anything is allocated.
    for (uint32_t count : {0xFFFFFFFFu, 1000u})
    {
        BitStream claims;
        claims.WriteU8(kMsgDatabaseQueryReply);
        claims.WriteU32(count);
        claims.WriteU32(0);
        EXPECT_FALSE(ParseDatabaseQueryReply(claims.GetData(), claims.GetNumberOfBytesUsed(), parsed)) << count;
    }
    BitStream bigCell;
    bigCell.WriteU8(kMsgDatabaseQueryReply);
    bigCell.WriteU32(1);
    bigCell.WriteU32(1);
    bigCell.WriteU32(1);
    StringCompressor::Instance().EncodeString("IP address", 10, bigCell);
    bigCell.WriteU8(DatabaseCell::kBinary);
    bigCell.Write1();
    // The cell claims 0x7FFFFFFF bytes and the message ends here, so the parser must compare the
    // size with what is left before using it.
    bigCell.WriteU32(0x7FFFFFFFu);
    EXPECT_FALSE(ParseDatabaseQueryReply(bigCell.GetData(), bigCell.GetNumberOfBytesUsed(), parsed));
}

TEST(LightweightDatabaseTests, RequestsCarryTheVersionAndReachTheTableServer)
{
    KitPeer tables = StartKitPeer(2);
    KitPeer host = StartKitPeer(1);
    LightweightDatabaseClient client;
    const uint8_t version[3] = {2, 0, 0};
    // Without a peer to send through, the request is still recorded, marked as not sent.
    client.QueryTable("detached", version, tables->GetInternalID());
    EXPECT_FALSE(client.Requests().back().sent);
    host->AttachPlugin(&client);
    ASSERT_TRUE(host->Connect("127.0.0.1", tables->GetInternalID().port, nullptr, 0));
    // The requests below need a finished connection, so the test waits for it before making them.
    ASSERT_TRUE(WaitForKitPacket(*host, kMsgConnectionAccepted));
    client.UpdateRow("games", version, true, 42, {DatabaseCell::Number("Port", 1)}, tables->GetInternalID());
    client.RemoveRow("games", version, 42, tables->GetInternalID());
    KitPacket update, remove;
    ASSERT_TRUE(WaitForKitPacket(*tables, kMsgDatabaseUpdate, &update));
    ASSERT_TRUE(WaitForKitPacket(*tables, kMsgDatabaseRemove, &remove));
    ASSERT_GE(update.data.size(), 4u);
    // The version's three bytes follow the message identifier directly, at indexes 1 to 3.
    EXPECT_EQ(std::vector<uint8_t>(update.data.begin() + 1, update.data.begin() + 4), (std::vector<uint8_t>{2, 0, 0}));
    ASSERT_EQ(client.Requests().size(), 3u);
    // Index 0 is the query made before attaching, so the update is at index 1 and the removal at
    // 2.
    EXPECT_TRUE(client.Requests()[1].sent);
    EXPECT_EQ(client.Requests()[1].rowID, 42u);
    // The client is declared after the host and so destroyed before it; detaching first keeps the
    // host from holding a plugin that is gone.
    host->DetachPlugin(&client);
    EXPECT_FALSE(client.IsAttached());
}
