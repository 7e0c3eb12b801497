#include "Tests/Runtime/PeerNetworking/NetworkTestSupport.h"

#include "Runtime/Services/Logging/Logging.h"
#include "Tests/Runtime/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using RakNet::BitStream;

namespace
{

// Runs the manager's frames while a raw peer playing an outside service waits for a message.
bool ServiceReceives(RakNet::RakPeerInterface& service, TestManager& manager, uint8_t identifier,
                     KitPacket* out = nullptr)
{
    return WaitForKitPacket(service, identifier, out, 5000, [&] { manager->NetworkUpdate(); });
}

void Reply(RakNet::RakPeerInterface& service, const KitPacket& to, const BitStream& message)
{
    ASSERT_TRUE(service.Send(&message, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to.from, false));
}

BitStream Relayed(const RakNet::SystemAddress& source, const std::vector<uint8_t>& message)
{
    BitStream out;
    out.WriteU8(kNetFromProxy);
    const uint32_t inverted = ~source.binaryAddress;
    out.WriteBytes(&inverted, 4);
    out.WriteU16(source.port);
    out.WriteBytes(message.data(), message.size());
    return out;
}

} // namespace

TEST(ConnectionTesterTests, NatTypeAnswersBecomeResults)
{
    struct Case
    {
        uint8_t type;
        int result;
    };
    const Case cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {9, -2}};
    for (const Case& c : cases)
    {
        KitPeer tester = StartKitPeer(2);
        TestManager manager;
        manager->SetTesterAddress("127.0.0.1", tester->GetInternalID().port);
        EXPECT_EQ(manager->TestConnection(true), -1);
        KitPacket accepted;
        ASSERT_TRUE(ServiceReceives(*tester, manager, RakNet::kMsgNewIncomingConnection, &accepted));
        ASSERT_TRUE(PumpUntil({&manager}, [&] {
            return !manager->GetConnectionTester()->GetNatTypeDetection().Requests().empty();
        }));
        EXPECT_EQ(manager->GetConnectionTester()->GetNatTypeDetection().Requests()[0], tester->GetInternalID());
        NetLogRecorder log;
        BitStream answer;
        answer.WriteU8(RakNet::kMsgNatTypeDetectionResult);
        answer.WriteU8(c.type);
        Reply(*tester, accepted, answer);
        ASSERT_TRUE(PumpUntil({&manager}, [&] { return manager->GetLastTestResult() != -1; })) << int(c.type);
        EXPECT_EQ(manager->GetLastTestResult(), c.result) << int(c.type);
        EXPECT_EQ(log.Contains("Connection Tester returned invalid NAT type.", kLogModeError), c.result == -2);
        EXPECT_EQ(manager->GetConnectionTester()->GetState(), 0);
    }
}

TEST(ConnectionTesterTests, ReachabilityTestAsksForItsPortAndTimesOutAfterAMinute)
{
    KitPeer tester = StartKitPeer(2);
    TestManager manager;
    ASSERT_EQ(manager->InitializeServer(2, 0), 0);
    time_t now = 5000;
    manager->SetWallClock([&] { return now; });
    manager->SetTesterAddress("127.0.0.1", tester->GetInternalID().port);
    manager->TestConnection(false);
    KitPacket request;
    ASSERT_TRUE(ServiceReceives(*tester, manager, ConnectionTester::kRequestTest, &request));
    BitStream in(request.data.data(), request.data.size());
    int32_t port = 0;
    in.IgnoreBits(8);
    ASSERT_TRUE(in.ReadI32(port));
    EXPECT_EQ(port, manager->GetInternalPort());
    BitStream passed;
    passed.WriteU8(ConnectionTester::kTestPassed);
    Reply(*tester, request, passed);
    ASSERT_TRUE(PumpUntil({&manager}, [&] { return manager->GetLastTestResult() == 3; }));

    // A tester that never answers: the test ends after 60 s of the wall clock.
    KitPeer silent = StartKitPeer(2);
    manager->SetTesterAddress("127.0.0.1", silent->GetInternalID().port);
    manager->TestConnection(true);
    ASSERT_TRUE(ServiceReceives(*silent, manager, RakNet::kMsgNewIncomingConnection));
    NetLogRecorder log;
    now += 60;
    PumpUntil({&manager}, [] { return false; }, 100);
    EXPECT_EQ(manager->GetLastTestResult(), -1) << "60 s is not yet past the limit";
    now += 1;
    ASSERT_TRUE(PumpUntil({&manager}, [&] { return manager->GetLastTestResult() == -2; }));
    EXPECT_TRUE(log.Contains("Timeout during connection test", kLogModeLog));
}

TEST(ProxyTests, TheRelayServiceAnswerReachesScripts)
{
    struct Case
    {
        uint16_t port;
        int initialized;
    };
    for (const Case& c : {Case{0, -1}, Case{4100, -2}})
    {
        KitPeer proxy = StartKitPeer(4);
        TestManager server;
        server->SetUseProxy(true);
        server->SetProxyAddress("127.0.0.1", proxy->GetInternalID().port);
        ASSERT_EQ(server->InitializeServer(4, 0), 0);
        KitPacket request;
        ASSERT_TRUE(ServiceReceives(*proxy, server, kNetProxyService, &request));
        BitStream reply;
        reply.WriteU8(kNetProxyService);
        reply.WriteI32(3);
        reply.WriteU16(c.port);
        Reply(*proxy, request, reply);
        ASSERT_TRUE(PumpUntil({&server}, [&] { return server.messages.size() == 2; })) << c.port;
        EXPECT_EQ(server.messages.back(), (ScriptMessage{&kOnServerInitialized, c.initialized})) << c.port;
        EXPECT_EQ(server->GetRelayPort(), c.port);
    }
}

TEST(ProxyTests, RelayedMessagesAreDispatchedByTheirOwnIdentifier)
{
    KitPeer proxy = StartKitPeer(4);
    TestManager server;
    server->SetUseProxy(true);
    server->SetProxyAddress("127.0.0.1", proxy->GetInternalID().port);
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    KitPacket link;
    ASSERT_TRUE(ServiceReceives(*proxy, server, kNetProxyService, &link));
    RakNet::SystemAddress source;
    source.FromString("127.0.0.9:4444");

    NetLogRecorder log;
    Reply(*proxy, link, Relayed(source, {99}));
    Reply(*proxy, link, Relayed(source, {RakNet::kMsgTimestamp, 0, 0, 0, 0, 0, 0, 0, 1, 98}));
    ASSERT_TRUE(PumpUntil({&server}, [&] { return log.ErrorCount() >= 2; }));
    EXPECT_TRUE(log.Contains("Unhandled relayed message 99 from 127.0.0.9:4444", kLogModeError));
    EXPECT_TRUE(log.Contains("Unhandled relayed message 98 from 127.0.0.9:4444", kLogModeError));

    // A relayed client becomes a proxied player, answered through the proxy's header.
    Reply(*proxy, link, Relayed(source, {kNetRequestInit, 0, 0, 0, 1}));
    KitPacket answer;
    ASSERT_TRUE(ServiceReceives(*proxy, server, kNetToProxy, &answer));
    ASSERT_GE(answer.data.size(), 8u);
    EXPECT_EQ(answer.data[7], kNetClientInit);
    ASSERT_EQ(server->GetPlayers().size(), 1u);
    EXPECT_TRUE(server->GetPlayers()[0].proxied);
    EXPECT_EQ(server->GetPlayers()[0].address, source);
    EXPECT_TRUE(server.Received(kOnPlayerConnected, 1));
    Reply(*proxy, link, Relayed(source, {RakNet::kMsgDisconnectionNotice}));
    ASSERT_TRUE(PumpUntil({&server}, [&] { return server->GetPlayers().empty(); }));
    EXPECT_TRUE(server.Received(kOnPlayerDisconnected, 1));
}

TEST(ProxyTests, AClientThroughTheProxyNeverForwardsTheServerPassword)
{
    KitPeer proxy = StartKitPeer(4);
    TestManager client;
    client->SetUseProxy(true);
    client->SetProxyAddress("127.0.0.1", proxy->GetInternalID().port);
    ASSERT_EQ(client->Connect("127.0.0.1", 5555, "secret"), 0);
    KitPacket init;
    ASSERT_TRUE(ServiceReceives(*proxy, client, kNetProxyInit, &init));
    BitStream in(init.data.data(), init.data.size());
    in.IgnoreBits(8);
    int32_t one = 0, last = 0;
    uint32_t inverted = 0;
    uint16_t port = 0;
    bool password = true, nat = true;
    ASSERT_TRUE(in.ReadI32(one) && in.ReadBytes(&inverted, 4) && in.ReadU16(port) && in.ReadBit(password) &&
                in.ReadBit(nat) && in.ReadI32(last));
    RakNet::SystemAddress server;
    server.FromString("127.0.0.1:5555");
    EXPECT_EQ(~inverted, server.binaryAddress);
    EXPECT_EQ(port, 5555);
    EXPECT_FALSE(password);
    EXPECT_EQ(std::search(init.data.begin(), init.data.end(), std::begin("secret"), std::end("secret") - 1),
              init.data.end());
}

TEST(NatPunchthroughTests, FacilitatorAnswersReachScripts)
{
    struct Case
    {
        std::vector<uint8_t> message;
        int failure; // 0: none
        const char* logged;
    };
    const Case cases[] = {
        {{RakNet::kMsgNatTargetNotConnected, 0, 0, 0, 0, 0, 0, 0, 42}, 69, "NAT target 42 not connected"},
        {{RakNet::kMsgNatTargetConnectionLost, 0, 0, 0, 0, 0, 0, 0, 42}, 71, "Connection to target 42 lost\n"},
        {{RakNet::kMsgNatPunchthroughFailed, 0x80}, 73, "Initiating NAT punchthrough attempt to target"},
        {{RakNet::kMsgNatPunchthroughFailed, 0x00}, 0, "Receiving NAT punchthrough attempt from target"},
    };
    for (const Case& c : cases)
    {
        KitPeer facilitator = StartKitPeer(2);
        TestManager client;
        client->SetFacilitatorAddress("127.0.0.1", facilitator->GetInternalID().port);
        client->SetNatTarget(RakNet::RakNetGUID{42});
        ASSERT_EQ(client->Connect("127.0.0.1", facilitator->GetInternalID().port), 0);
        KitPacket link;
        ASSERT_TRUE(ServiceReceives(*facilitator, client, RakNet::kMsgNewIncomingConnection, &link));
        ASSERT_TRUE(PumpUntil({&client}, [&] { return !client->GetNatClient().Requests().empty(); }));
        EXPECT_EQ(client->GetNatClient().Requests()[0].target.g, 42u);
        NetLogRecorder log;
        BitStream message;
        message.WriteBytes(c.message.data(), c.message.size());
        Reply(*facilitator, link, message);
        ASSERT_TRUE(PumpUntil({&client}, [&] { return log.ErrorCount() > 0; }));
        bool found = false;
        for (const LoggedLine& line : log.lines)
            found = found || line.message.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << c.logged;
        EXPECT_EQ(client.Received(kOnFailedToConnect, c.failure), c.failure != 0) << c.logged;
    }
}

TEST(PingTests, EveryWayOutSetsDone)
{
    struct Case
    {
        const char* address;
        bool mayAnswer;
    };
    const Case cases[] = {{"", false}, {"10.1.2.3", false}, {"not an address", false}, {"127.0.0.1", true}};
    TestManager manager;
    LogCapture quiet;
    NetLogRecorder log;
    for (const Case& c : cases)
    {
        PingTime* request = new PingTime(c.address);
        manager->QueuePing(request);
        ASSERT_TRUE(PumpUntil({&manager}, [&] { return request->IsDone(); }, 5000)) << c.address;
        if (!c.mayAnswer)
            EXPECT_EQ(request->GetTime(), -1) << c.address;
        else
            EXPECT_GE(request->GetTime(), -1); // loopback answers where ICMP sockets are allowed
        request->Release();
    }
    EXPECT_TRUE(log.Contains("No IP present in PingTime structure.", kLogModeError));
}
