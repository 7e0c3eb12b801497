#include "Tests/Runtime/PeerNetworking/NetworkTestSupport.h"

#include "Services/Logging/Logging.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>

using RakNet::BitStream;

namespace
{

// Runs the manager's frames while a raw peer playing an outside service waits for a message.
bool ServiceReceives(RakNet::RakPeerInterface& service, TestManager& manager, uint8_t identifier,
                     KitPacket* out = nullptr)
{
    // The manager makes progress only inside NetworkUpdate, so its frames have to run while the
    // service waits; without the callback both ends would stand still until the 5000 ms ran out.
    return WaitForKitPacket(service, identifier, out, 5000, [&] { manager->NetworkUpdate(); });
}

// `to` must be a packet already received from the manager, since its sender address is the
// destination. A failed ASSERT here returns from this helper only, so the calling test carries on
// and fails at its next wait.
void Reply(RakNet::RakPeerInterface& service, const KitPacket& to, const BitStream& message)
{
    ASSERT_TRUE(service.Send(&message, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to.from, false));
}

// Wraps a message as the proxy hands it on: one identifier byte, the four address bytes inverted,
// a two-byte port, then the original message. The header is 7 bytes long, so the message's own
// identifier sits at index 7.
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

// One full exchange per NAT type: the manager connects to the tester, asks for detection, gets the
// type byte and turns it into a result number. Peers and manager are made anew for each case, so
// no result carries over.
TEST(ConnectionTesterTests, NatTypeAnswersBecomeResults)
{
    struct Case
    {
        uint8_t type;
        int result;
    };
    // Types 0 to 4 each have their own result. Type 9 stands for any value outside the known ones
    // and must give -2 together with the error line checked below.
    const Case cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {9, -2}};
    for (const Case& c : cases)
    {
        KitPeer tester = StartKitPeer(2);
        TestManager manager;
        manager->SetTesterAddress("127.0.0.1", tester->GetInternalID().port);
        // -1 means undecided; the later wait relies on it by pumping until the result is something
        // else.
        EXPECT_EQ(manager->TestConnection(true), -1);
        KitPacket accepted;
        ASSERT_TRUE(ServiceReceives(*tester, manager, RakNet::kMsgNewIncomingConnection, &accepted));
        // The connection alone is not enough: the answer may go out only after the manager has
        // made its detection request, which happens in a later frame.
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
        // Compares two truth values, so the error must appear for the invalid type and must be
        // absent for the five valid ones.
        EXPECT_EQ(log.Contains("Connection Tester returned invalid NAT type.", kLogModeError), c.result == -2);
        EXPECT_EQ(manager->GetConnectionTester()->GetState(), 0);
    }
}

// Covers two tests on one manager: a port request that is answered, then a test whose tester stays
// silent. The server is started first because the request carries its internal port.
TEST(ConnectionTesterTests, ReachabilityTestAsksForItsPortAndTimesOutAfterAMinute)
{
    KitPeer tester = StartKitPeer(2);
    TestManager manager;
    ASSERT_EQ(manager->InitializeServer(2, 0), 0);
    time_t now = 5000;
    // The lambda holds `now` by reference, so each later change to the variable is at once the
    // manager's time.
    manager->SetWallClock([&] { return now; });
    manager->SetTesterAddress("127.0.0.1", tester->GetInternalID().port);
    manager->TestConnection(false);
    KitPacket request;
    ASSERT_TRUE(ServiceReceives(*tester, manager, ConnectionTester::kRequestTest, &request));
    BitStream in(request.data.data(), request.data.size());
    int32_t port = 0;
    // Skips the identifier byte; the port follows as a 32-bit integer.
    in.IgnoreBits(8);
    ASSERT_TRUE(in.ReadI32(port));
    EXPECT_EQ(port, manager->GetInternalPort());
    BitStream passed;
    passed.WriteU8(ConnectionTester::kTestPassed);
    Reply(*tester, request, passed);
    ASSERT_TRUE(PumpUntil({&manager}, [&] { return manager->GetLastTestResult() == 3; }));

    // A tester that never answers: the test ends after 60 s of the wall clock.
    KitPeer silent = StartKitPeer(2);
    // The second test starts while the clock still reads 5000, so the limit is counted from there.
    manager->SetTesterAddress("127.0.0.1", silent->GetInternalID().port);
    manager->TestConnection(true);
    ASSERT_TRUE(ServiceReceives(*silent, manager, RakNet::kMsgNewIncomingConnection));
    NetLogRecorder log;
    now += 60;
    // The condition is never true, so this simply runs frames for 100 ms and its false return is
    // expected. It gives the manager the chance to time out too early. The -1 checked next also
    // shows that the 3 from the first test has been dropped.
    PumpUntil({&manager}, [] { return false; }, 100);
    EXPECT_EQ(manager->GetLastTestResult(), -1) << "60 s is not yet past the limit";
    // 5061 - 5000 = 61 s, the first whole second past the limit, and the result turns to -2.
    now += 1;
    ASSERT_TRUE(PumpUntil({&manager}, [&] { return manager->GetLastTestResult() == -2; }));
    EXPECT_TRUE(log.Contains("Timeout during connection test", kLogModeLog));
}

// The relay service answers with a port. Port 0 reaches scripts as -1 and a real port such as 4100
// as -2, both as the argument of the server-initialized message, while GetRelayPort keeps the port
// itself.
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
        // Two script messages are expected by the time the answer has been handled; only the last
        // one is compared.
        ASSERT_TRUE(PumpUntil({&server}, [&] { return server.messages.size() == 2; })) << c.port;
        EXPECT_EQ(server.messages.back(), (ScriptMessage{&kOnServerInitialized, c.initialized})) << c.port;
        EXPECT_EQ(server->GetRelayPort(), c.port);
    }
}

// A message inside the relay header must be handled by its own identifier, on behalf of the source
// named in the header and not of the proxy that delivered it.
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
    // No peer runs at this address. It travels only as data inside the relay header, and the
    // answers come back to the proxy.
    source.FromString("127.0.0.9:4444");

    NetLogRecorder log;
    Reply(*proxy, link, Relayed(source, {99}));
    // A timestamped message starts with kMsgTimestamp and eight bytes of time, so its real
    // identifier is the tenth byte, 98. The log must name 98 and not the timestamp identifier.
    Reply(*proxy, link, Relayed(source, {RakNet::kMsgTimestamp, 0, 0, 0, 0, 0, 0, 0, 1, 98}));
    ASSERT_TRUE(PumpUntil({&server}, [&] { return log.ErrorCount() >= 2; }));
    EXPECT_TRUE(log.Contains("Unhandled relayed message 99 from 127.0.0.9:4444", kLogModeError));
    EXPECT_TRUE(log.Contains("Unhandled relayed message 98 from 127.0.0.9:4444", kLogModeError));

    // A relayed client becomes a proxied player, answered through the proxy's header.
    Reply(*proxy, link, Relayed(source, {kNetRequestInit, 0, 0, 0, 1}));
    KitPacket answer;
    ASSERT_TRUE(ServiceReceives(*proxy, server, kNetToProxy, &answer));
    // Index 7 is read next, just behind the 7-byte header, so the packet needs at least 8 bytes;
    // the ASSERT stops the test before a read past the end.
    ASSERT_GE(answer.data.size(), 8u);
    EXPECT_EQ(answer.data[7], kNetClientInit);
    ASSERT_EQ(server->GetPlayers().size(), 1u);
    EXPECT_TRUE(server->GetPlayers()[0].proxied);
    EXPECT_EQ(server->GetPlayers()[0].address, source);
    EXPECT_TRUE(server.Received(kOnPlayerConnected, 1));
    // The notice is wrapped in the relay header, so it ends the player registered under `source`.
    // That player was number 1, and the disconnect message must carry the same number.
    Reply(*proxy, link, Relayed(source, {RakNet::kMsgDisconnectionNotice}));
    ASSERT_TRUE(PumpUntil({&server}, [&] { return server->GetPlayers().empty(); }));
    EXPECT_TRUE(server.Received(kOnPlayerDisconnected, 1));
}

// Reads the proxy request field by field and then searches the raw bytes as well, so a password
// would be noticed even outside the fields decoded here.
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
    // Both flags start as true, so the later check for a false `password` passes only if a zero
    // bit was really read.
    bool password = true, nat = true;
    ASSERT_TRUE(in.ReadI32(one) && in.ReadBytes(&inverted, 4) && in.ReadU16(port) && in.ReadBit(password) &&
                in.ReadBit(nat) && in.ReadI32(last));
    RakNet::SystemAddress server;
    server.FromString("127.0.0.1:5555");
    // The address travels inverted, as in the relay header, and has to be inverted back before
    // comparing.
    EXPECT_EQ(~inverted, server.binaryAddress);
    EXPECT_EQ(port, 5555);
    EXPECT_FALSE(password);
    // The array \"secret\" ends in a null character; the - 1 leaves it out so that the six letters
    // alone are searched for. Getting end() back means they were not found.
    EXPECT_EQ(std::search(init.data.begin(), init.data.end(), std::begin("secret"), std::end("secret") - 1),
              init.data.end());
}

// Each facilitator answer must give its log line and, where the attempt failed for the connecting
// side, one failure code for scripts.
TEST(NatPunchthroughTests, FacilitatorAnswersReachScripts)
{
    struct Case
    {
        std::vector<uint8_t> message;
        int failure; // 0: none
        const char* logged;
    };
    // The first two messages carry the target's 64-bit id, high byte first, so the trailing 42 is
    // the id set with SetNatTarget. In the last two only the top bit of the second byte matters:
    // 0x80 marks the side that started the punchthrough and reports 73, while 0x00 marks the
    // receiving side, which logs but tells scripts nothing.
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
        // The answer makes sense only after the client has asked for its target, so the test waits
        // for that request and checks that it names 42.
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
        // For the case with failure 0 this demands that no failure message with argument 0 was
        // recorded; for the others the exact code must be there.
        EXPECT_EQ(client.Received(kOnFailedToConnect, c.failure), c.failure != 0) << c.logged;
    }
}

// The wait for the NAT target's pong, on a test wall clock: none within 5 s fails the connection
// with -5 once, and a disconnect ends a wait.
TEST(NatPunchthroughTests, TheNatPongWaitEndsAfterFiveSecondsOrWithADisconnect)
{
    // No peer is needed here: the wait depends on the clock alone, so single calls to
    // NetworkUpdate replace the pumping used elsewhere.
    TestManager client;
    time_t now = 1000;
    client->SetWallClock([&] { return now; });
    const auto failures = [&] {
        return std::count_if(client.messages.begin(), client.messages.end(), [](const ScriptMessage& m) {
            return m.message == &kOnFailedToConnect && m.argument == NetworkManager::kInternalDirectConnectFailed;
        });
    };
    NetLogRecorder log;
    client->AwaitNatPong();
    now += NetworkManager::kNatPongWaitSeconds;
    client->NetworkUpdate();
    EXPECT_TRUE(client->IsAwaitingNatPong()) << "5 s are not more than 5 s";
    EXPECT_EQ(failures(), 0);
    // 1006 - 1000 = 6 s, the first whole second past the five.
    now += 1;
    client->NetworkUpdate();
    EXPECT_FALSE(client->IsAwaitingNatPong());
    EXPECT_EQ(failures(), 1);
    EXPECT_TRUE(log.Contains("Unable to connect internally to NAT target(s), no response.", kLogModeError));
    now += 100;
    client->NetworkUpdate();
    EXPECT_EQ(failures(), 1) << "the wait ends once";

    client->AwaitNatPong();
    client->Disconnect(0, true);
    EXPECT_FALSE(client->IsAwaitingNatPong());
    // Had the wait survived the disconnect, 10 s would be enough to end it with a second failure.
    now += 10;
    client->NetworkUpdate();
    EXPECT_EQ(failures(), 1) << "a disconnect ended the wait";
}

// A pong during the wait connects to its sender with the server password: the sender, which
// forgot its link, hears a new connection its password let in. A pong nobody waits for connects
// nowhere.
TEST(NatPunchthroughTests, APongDuringTheWaitConnectsToItsSender)
{
    // Both runs are the same apart from AwaitNatPong, so any difference in the outcome comes from
    // the wait alone.
    for (const bool awaited : {true, false})
    {
        KitPeer target = StartKitPeer(4, "secret");
        TestManager client;
        ASSERT_EQ(client->Connect("127.0.0.1", target->GetInternalID().port, "secret"), 0);
        KitPacket link;
        ASSERT_TRUE(ServiceReceives(*target, client, RakNet::kMsgNewIncomingConnection, &link));
        NetLogRecorder log;
        if (awaited)
            client->AwaitNatPong();
        const uint8_t pong[9] = {RakNet::kMsgPong, 0, 0, 0, 0, 0, 0, 0, 7};
        ASSERT_TRUE(target->Send(pong, sizeof pong, RakNet::HIGH_PRIORITY, RakNet::UNRELIABLE, 0, link.from, false));
        // Passing false closes the link without a notice to the client. The target must drop its
        // side, or a new connection from the same address could not show up as a new one. The pong
        // is sent first because it goes over that link.
        target->CloseConnection(link.from, false);
        // Waits for the log line rather than a fixed time, so the pong has surely been handled
        // before the checks. The match is anchored at the start of the line and stops before the
        // port.
        ASSERT_TRUE(PumpUntil({&client}, [&] {
            return std::any_of(log.lines.begin(), log.lines.end(), [](const LoggedLine& line) {
                return line.message.rfind("Received pong from 127.0.0.1:", 0) == 0;
            });
        })) << awaited;
        EXPECT_FALSE(client->IsAwaitingNatPong());
        KitPacket again;
        // The expected connection gets up to 5 s and returns as soon as it arrives. The run that
        // expects none must sit out its whole limit, so that is kept to 300 ms.
        const bool reconnected = WaitForKitPacket(*target, RakNet::kMsgNewIncomingConnection, &again,
                                                  awaited ? 5000 : 300, [&] { client->NetworkUpdate(); });
        EXPECT_EQ(reconnected, awaited) << (awaited ? "the sender was not connected to" : "a pong nobody awaited connected");
        if (reconnected)
            EXPECT_EQ(again.from, link.from);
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
        // The ping finishes on its own time, so the request must not be released before IsDone
        // reports true.
        ASSERT_TRUE(PumpUntil({&manager}, [&] { return request->IsDone(); }, 5000)) << c.address;
        if (!c.mayAnswer)
            EXPECT_EQ(request->GetTime(), -1) << c.address;
        else
            EXPECT_GE(request->GetTime(), -1); // loopback answers where ICMP sockets are allowed
        request->Release();
    }
    EXPECT_TRUE(log.Contains("No IP present in PingTime structure.", kLogModeError));
}

namespace
{
// A socket on a test clock: the echo comes `answerAfter` milliseconds after the send (never when
// negative; one that comes just as a wait ends is not that wait's); a wait moves the clock on by
// what it waited. A step named by `failing` fails. A ping that would wait on forever is cut off.
class ClockedSocket final : public PingSocket
{
public:
    // Names the one step that fails in a run; kNone lets them all succeed.
    enum Step
    {
        kNone,
        kOpen,
        kOptions,
        kConnect,
        kSend,
        kClose,
    };
    ClockedSocket(uint64_t& now, int answerAfter, Step failing) : m_Now(now), m_AnswerAfter(answerAfter), m_Failing(failing) {}
    int Open() override { return m_Failing == kOpen ? EACCES : 0; }
    int SetReceiveTimeout(int milliseconds) override
    {
        timeout = milliseconds;
        return m_Failing == kOptions ? EINVAL : 0;
    }
    int Connect(const in_addr& target) override
    {
        connectedTo = ntohl(target.s_addr);
        return m_Failing == kConnect ? ENETUNREACH : 0;
    }
    // The failing send returns 10 rather than -1, so the ping has to compare the count with the
    // size it asked for. The send time is noted here because the echo's delay counts from it.
    ssize_t Send(const uint8_t* bytes, size_t size) override
    {
        sent.assign(bytes, bytes + size);
        m_SentAt = m_Now;
        return m_Failing == kSend ? 10 : ssize_t(size);
    }
    ssize_t Receive(uint8_t* bytes, size_t size, int milliseconds) override
    {
        // Past 100 waits an error is returned, which lets a looping ping end. `waits` is then 101,
        // and the test's upper bound reports it.
        if (++waits > kMostWaits)
        {
            errno = ETIMEDOUT;
            return -1;
        }
        // Each wait is cut short halfway, as a signal would, until it has less than 10 ms left.
        const int waited = milliseconds >= 10 ? milliseconds / 2 : milliseconds;
        // With -1 the unsigned sum wraps to one millisecond before the send, which would look like
        // an echo already there. The sign test in the condition below is what keeps \"no echo\"
        // apart from that.
        const uint64_t answer = m_SentAt + uint64_t(m_AnswerAfter);
        if (m_AnswerAfter >= 0 && answer < m_Now + uint64_t(waited))
        {
            // The clock jumps to the arrival and never runs backwards: a wait that missed the echo
            // ended no later than the echo's time.
            m_Now = answer;
            std::memset(bytes, 0, size);
            return ssize_t(size);
        }
        m_Now += uint64_t(waited);
        return kStillWaiting;
    }
    int Close() override
    {
        ++closes;
        return m_Failing == kClose ? EBADF : 0;
    }

    // Far above what is needed. A ping that asks each time for what is left of 1000 ms waits 500,
    // 250, 125, 62, 31, 16, 8 and 8 ms, eight waits in all. The last covers 992 up to but not
    // including 1000, so an echo at 999 is caught and one at 1000 is not.
    static constexpr int kMostWaits = 100;
    int timeout = 0;
    uint32_t connectedTo = 0;
    std::vector<uint8_t> sent;
    int waits = 0;
    int closes = 0;

private:
    // A reference to the test's own variable, which the clock given to RunPing reads too, so
    // socket and ping share one time.
    uint64_t& m_Now;
    int m_AnswerAfter;
    Step m_Failing;
    uint64_t m_SentAt = 0;
};
} // namespace

// The echo's one-second window, on a test clock: an echo within it is timed, one after it (or
// none) leaves -1 with the time-out line, and every failing step ends the ping with done set.
TEST(PingTests, AnEchoCountsOnlyWithinOneSecondOnTheClock)
{
    struct Case
    {
        const char* what;
        int answerAfter;
        ClockedSocket::Step failing;
        int time;
        const char* printed; // null: nothing
    };
    const char* timeout = "Ping: Error receiving ICMP packet response. Possibly a timeout.";
    // In the close case the echo's time of 10 ms is kept although an error is printed; a failure
    // in any earlier step leaves -1.
    const Case cases[] = {
        {"an echo at once", 0, ClockedSocket::kNone, 0, nullptr},
        {"an echo after 400 ms", 400, ClockedSocket::kNone, 400, nullptr},
        {"an echo at the window's last millisecond", 999, ClockedSocket::kNone, 999, nullptr},
        {"an echo as the window closes", 1000, ClockedSocket::kNone, -1, timeout},
        {"an echo after 1.2 s", 1200, ClockedSocket::kNone, -1, timeout},
        {"no echo", -1, ClockedSocket::kNone, -1, timeout},
        {"no socket", 0, ClockedSocket::kOpen, -1, "Ping: Error creating socket"},
        {"options refused", 0, ClockedSocket::kOptions, -1, "Ping: Error setting socket options"},
        {"connect refused", 0, ClockedSocket::kConnect, -1, "Ping: Error during connect"},
        {"a short send", 0, ClockedSocket::kSend, -1, "Ping: Error sending ICMP packet"},
        {"close fails after an echo", 10, ClockedSocket::kClose, 10, "Ping: Error closing socket"},
    };
    for (const Case& c : cases)
    {
        uint64_t now = 5000;
        ClockedSocket socket(now, c.answerAfter, c.failing);
        PingTime* request = new PingTime("127.0.0.1");
        LogCapture console;
        // Runs the ping directly on this thread with the simulated socket and clock, so everything
        // can be checked as soon as it returns.
        RunPing(*request, socket, [&] { return now; });
        EXPECT_TRUE(request->IsDone()) << c.what;
        EXPECT_EQ(request->GetTime(), c.time) << c.what;
        const std::string printed = console.All();
        if (c.printed != nullptr)
            EXPECT_NE(printed.find(c.printed), std::string::npos) << c.what << ": " << printed;
        else
            EXPECT_EQ(printed, "") << c.what;
        EXPECT_LE(socket.waits, ClockedSocket::kMostWaits) << c.what << ": the wait never ended";
        // Once opened, the socket is closed exactly once on every path, and a failing close is not
        // tried again. A socket that never opened is not closed.
        EXPECT_EQ(socket.closes, c.failing == ClockedSocket::kOpen ? 0 : 1) << c.what << ": the socket is closed once open";
        if (c.failing == ClockedSocket::kNone && c.time < 0)
            EXPECT_EQ(now, 6000u) << c.what << ": the wait ends when the window does";
        request->Release();
        // A failing step may end the ping before the later ones run, so the request's contents are
        // checked only for runs without one.
        if (c.failing != ClockedSocket::kNone)
            continue;
        EXPECT_EQ(socket.timeout, 1000) << c.what;
        EXPECT_EQ(socket.connectedTo, 0x7F000001u) << c.what;
        // The echo request: type 8, code 0, identifier and sequence 0, 56 bytes 'X', and a checksum
        // that makes the 64 bytes sum to all ones.
        ASSERT_EQ(socket.sent.size(), 64u) << c.what;
        EXPECT_EQ(socket.sent[0], 8);
        EXPECT_EQ(socket.sent[1], 0);
        EXPECT_TRUE(std::all_of(socket.sent.begin() + 4, socket.sent.begin() + 8, [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(socket.sent.begin() + 8, socket.sent.end(), [](uint8_t b) { return b == 'X'; }));
        // Adds the 32 big-endian words and folds the carries back in. Without the checksum they
        // come to 0x0800 + 28 * 0x5858 = 0x9B1A0, folded 0xB1A9, so the checksum is its complement
        // 0x4E56. With it the sum is 0x9FFF6, which folds to 0xFFFF.
        uint32_t sum = 0;
        for (size_t i = 0; i < 64; i += 2)
            sum += uint32_t(socket.sent[i]) << 8 | socket.sent[i + 1];
        while (sum >> 16)
            sum = (sum & 0xFFFF) + (sum >> 16);
        EXPECT_EQ(sum, 0xFFFFu) << c.what;
    }
}
