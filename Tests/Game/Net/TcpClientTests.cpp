// The TCP client's reports, observed through its process-wide callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Game/Net/NetTcpClient.h"
#include "Tests/Game/Net/NetTestSupport.h"
#include "Tools/GameServer/LoopbackGameServer.h"

using namespace net_test;
namespace gs = olvex::gameserver;

namespace {

// What the callbacks saw. Reads and writes complete on worker threads while the test looks on from
// the main thread, so every access takes the lock.
struct Reports
{
    std::mutex lock;
    std::vector<int32_t> codes;
    std::vector<std::string> messages;
    Bytes received;
};
// The client's callbacks are process-wide, so one global collects for whichever test is running,
// and SetUp must empty it.
Reports gReports;

// Runs each test against a fresh loopback server, with the client's three callbacks recording into
// gReports. A test may put its own callback in place of one of these; TearDown clears them all.
class TcpClientReports : public testing::Test
{
protected:
    Bridges bridges;
    // With the probe period at 0 the server sends nothing by itself, so the received bytes are
    // exactly what a test sent.
    gs::LoopbackGameServer server{gs::ServerOptions{.probePeriodMs = 0}};

    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        {
            // Emptied before the callbacks are installed, so that no report of this test can be
            // lost to the clearing.
            std::lock_guard<std::mutex> g(gReports.lock);
            gReports.codes.clear();
            gReports.messages.clear();
            gReports.received.clear();
        }
        NetTcpClient::StateCallback = rt::MakeDelegate<void(int32_t)>([](int32_t code) {
            std::lock_guard<std::mutex> g(gReports.lock);
            gReports.codes.push_back(code);
        });
        NetTcpClient::MessageCallback = rt::MakeDelegate<void(rt::Ref<rt::String>)>([](rt::Ref<rt::String> text) {
            std::lock_guard<std::mutex> g(gReports.lock);
            gReports.messages.push_back(rt::StringToUtf8(text.get()));
        });
        NetTcpClient::ReceiveCallback =
            rt::MakeDelegate<void(rt::Ref<ByteArray>, int32_t)>([](rt::Ref<ByteArray> bytes, int32_t count) {
                std::lock_guard<std::mutex> g(gReports.lock);
                // Only the first count bytes belong to this read; the array may be longer than
                // that. Reads are appended because TCP may deliver one frame in several pieces.
                gReports.received.insert(gReports.received.end(), bytes->Items(), bytes->Items() + count);
            });
    }
    void TearDown() override
    {
        // The order matters: stopping the server ends the connections, the wait lets their
        // completions finish, and only then are the callbacks cleared. Cleared earlier, they could
        // be pulled away under a worker that is still reporting.
        server.Stop();
        EXPECT_TRUE(Eventually([] { return corlib::SocketWorkers::BusyCount() == 0; }))
            << "completions of closed connections still running";
        NetTcpClient::StateCallback = nullptr;
        NetTcpClient::MessageCallback = nullptr;
        NetTcpClient::ReceiveCallback = nullptr;
    }
    // Returns a copy taken under the lock, so a test can compare it while workers go on reporting.
    // The caller must not hold the lock already, as std::mutex is not recursive.
    std::vector<int32_t> Codes()
    {
        std::lock_guard<std::mutex> g(gReports.lock);
        return gReports.codes;
    }
};

TEST_F(TcpClientReports, RefusedConnectReportsOneThenEight)
{
    const uint16_t port = server.PlazaPort();
    ASSERT_TRUE(server.SetRefuse(port, true));
    rt::Ref<NetTcpClient> client = rt::New<NetTcpClient>();
    client->Connect(S("127.0.0.1"), port);
    // Checked without waiting: both codes are reported before Connect returns, the failed connect
    // first.
    EXPECT_EQ(Codes(), (std::vector<int32_t>{kStateConnectFailed, kStateNoConnection}));
    EXPECT_FALSE(client->ConnectSucceeded);
    // Taken only after the Codes() call above, which locks the same mutex.
    std::lock_guard<std::mutex> g(gReports.lock);
    ASSERT_FALSE(gReports.messages.empty());
    // 10061 is the Winsock number for a refused connection; the first message must carry it.
    EXPECT_NE(gReports.messages.front().find("10061"), std::string::npos) << gReports.messages.front();
}

TEST_F(TcpClientReports, ConnectedClientReadsAtOnceAndReportsZero)
{
    rt::Ref<NetTcpClient> client = rt::New<NetTcpClient>();
    client->Connect(S("127.0.0.1"), server.PlazaPort());
    EXPECT_EQ(Codes(), (std::vector<int32_t>{kStateConnected}));
    ASSERT_TRUE(client->ConnectSucceeded);
    EXPECT_TRUE(client->get_NoDelay());
    EXPECT_EQ(client->get_ReceiveBufferSize(), 2048);

    std::optional<gs::ConnectionId> id = server.WaitForConnection(server.PlazaPort());
    ASSERT_TRUE(id.has_value());
    const Bytes frame = gs::BuildFrame(0, 1, {});
    ASSERT_TRUE(server.SendRaw(*id, {frame}));
    // A frame without payload is its 8-byte head alone. Waiting for the size and not for one
    // callback allows for a head that arrives in parts.
    ASSERT_TRUE(Eventually([] {
        std::lock_guard<std::mutex> g(gReports.lock);
        return gReports.received.size() >= 8;
    }));
    {
        std::lock_guard<std::mutex> g(gReports.lock);
        EXPECT_EQ(gReports.received, frame);
    }

    client->Send(ToArray(gs::BuildFrame(201, 200, {})));
    EXPECT_TRUE(server.WaitForFrame(201, 200).has_value());
    client->Close();
    // Closing is not an error: no read or write code follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{kStateConnected}));
}

TEST_F(TcpClientReports, SendWithoutAStreamIsANullReference)
{
    rt::Ref<NetTcpClient> client = rt::New<NetTcpClient>();
    // There is no stream until Connect succeeds, so Send raises here instead of dropping the
    // bytes.
    EXPECT_EQ(RaisedBy([&] { client->Send(ToArray({1, 2, 3})); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([] { rt::New<NetTcpClient>(5); }), "System.ArgumentException");
}

TEST_F(TcpClientReports, CloseWhileCompletionsRunReportsNothing)
{
    // Reads and writes complete on workers while the main thread closes: closing is not an
    // error, and the workers never see the client's stream half torn down.
    const Bytes frame = gs::BuildFrame(0, 1, Bytes(600, 0x5A));
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        rt::Ref<NetTcpClient> client = rt::New<NetTcpClient>();
        client->Connect(S("127.0.0.1"), server.PlazaPort());
        ASSERT_TRUE(client->ConnectSucceeded);
        // The count goes up each round because the server's earlier connections still count: round
        // 0 waits for the first, round 7 for the eighth.
        std::optional<gs::ConnectionId> id = server.WaitForConnection(server.PlazaPort(), size_t(round) + 1);
        ASSERT_TRUE(id.has_value());
        // 20 frames of 608 bytes are 12,160 bytes, several times the client's 2048-byte receive
        // buffer, so reads are likely to be under way when Close comes.
        ASSERT_TRUE(server.SendRaw(*id, std::vector<Bytes>(20, frame)));
        for (int i = 0; i < 20; ++i)
            client->Send(ToArray(gs::BuildFrame(201, 200, {})));
        client->Close();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The codes of all eight rounds are in one list, so one stray error code from any round fails
    // the test.
    for (int32_t code : Codes())
        EXPECT_EQ(code, kStateConnected);
}

TEST_F(TcpClientReports, AReportUnderWayWhenTheClientClosesEndsBeforeCloseReturns)
{
    // A completion that found the client open and is still delivering when the main thread
    // closes: what it delivers must be over by the time Close returns, or the next connection's
    // buffer (cleared right after the close) would take the old stream's bytes or codes.
    std::atomic<bool> entered{false};
    std::atomic<bool> delivered{false};
    // Replaces the fixture's callback with a slow one. Its first flag tells the main thread that a
    // delivery has begun, the second is set only when it is over, about 150 ms later.
    NetTcpClient::ReceiveCallback =
        rt::MakeDelegate<void(rt::Ref<ByteArray>, int32_t)>([&](rt::Ref<ByteArray>, int32_t) {
            entered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            delivered = true;
        });
    rt::Ref<NetTcpClient> client = rt::New<NetTcpClient>();
    client->Connect(S("127.0.0.1"), server.PlazaPort());
    ASSERT_TRUE(client->ConnectSucceeded);
    std::optional<gs::ConnectionId> id = server.WaitForConnection(server.PlazaPort());
    ASSERT_TRUE(id.has_value());
    ASSERT_TRUE(server.SendRaw(*id, {gs::BuildFrame(0, 1, {})}));
    // Close must not be called before the callback is running, or the test would pass without any
    // report to wait for.
    ASSERT_TRUE(Eventually([&] { return entered.load(); }));
    client->Close();
    // Read with no wait at all: if Close returned during the callback's sleep, this would still be
    // false.
    EXPECT_TRUE(delivered) << "a report ran on past Close";
    // And a peer that closes after this side did reports nothing.
    server.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{kStateConnected}));
}

TEST_F(TcpClientReports, AServerThatStopsReadingCostsNoThreadPerFrame)
{
    rt::Ref<NetTcpClient> client = rt::New<NetTcpClient>();
    client->Connect(S("127.0.0.1"), server.PlazaPort());
    ASSERT_TRUE(client->ConnectSucceeded);
    std::optional<gs::ConnectionId> id = server.WaitForConnection(server.PlazaPort());
    ASSERT_TRUE(id.has_value());
    ASSERT_TRUE(server.SetStopReading(*id, true));

    const Bytes frame = gs::BuildFrame(201, 200, Bytes(2000, 0x42));
    // 2,000 frames of 2,008 bytes are about 4 MB offered to a peer that reads none of it, so
    // writes pile up. Send must return all the same, since this loop runs on the main thread.
    for (int i = 0; i < 2000; ++i)
        client->Send(ToArray(frame));
    // Checked while the writes are still pending, when a thread per blocked write would show, and
    // again after the close.
    EXPECT_LE(corlib::SocketWorkers::ThreadCount(), corlib::SocketWorkers::kMaxThreads);

    client->Close();
    // 2,000 aborted writes complete on the workers: under collector stress that takes a while.
    EXPECT_TRUE(Eventually([] { return corlib::SocketWorkers::BusyCount() == 0 && sys::PendingAsyncOperations() == 0; },
                           60000))
        << "the closed connection left work behind";
    EXPECT_LE(corlib::SocketWorkers::ThreadCount(), corlib::SocketWorkers::kMaxThreads);
    EXPECT_EQ(Codes(), (std::vector<int32_t>{kStateConnected})) << "writes ended by Close are not write errors";
}

}  // namespace
