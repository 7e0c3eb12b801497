// The connection against the loopback game server on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/NetManager.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Game/Net/NetTestSupport.h"
#include "Tests/Game/Net/StreamFaults.h"
#include "Tests/Services/LogCapture.h"
#include "Tools/GameServer/LoopbackGameServer.h"

using namespace net_test;
namespace gs = olvex::gameserver;

namespace {
// The pending code is shared with the socket workers: tests read and write it under its lock too.
int32_t Pending()
{
    std::lock_guard<std::recursive_mutex> lock(NetManager::StateLock);
    return NetManager::PendingState;
}
void SetPending(int32_t code)
{
    std::lock_guard<std::recursive_mutex> lock(NetManager::StateLock);
    NetManager::PendingState = code;
}


class Connection : public testing::Test
{
protected:
    Bridges bridges;
    gs::LoopbackGameServer server{gs::ServerOptions{.probePeriodMs = 0}};
    rt::Handle<NetManager> manager;  // the fixture lives in malloc'd memory
    gs::ConnectionId id = 0;
    size_t connections = 0;

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        SetPending(kStateNothingPending);
        NetReceiveBuffer::Clear();
        NetSendQueue::Clear();
        manager = rt::New<NetManager>();
    }
    void TearDown() override
    {
        manager->Disconnect();
        server.Stop();
        EXPECT_TRUE(Eventually([] { return corlib::SocketWorkers::BusyCount() == 0; }, 20000))
            << "completions of closed connections still running";
    }

    void ConnectToPlaza()
    {
        manager->Connect(S("127.0.0.1"), server.PlazaPort());
        ASSERT_TRUE(manager->IsConnected());
        std::optional<gs::ConnectionId> c = server.WaitForConnection(server.PlazaPort(), ++connections);
        ASSERT_TRUE(c.has_value());
        id = *c;
    }

    // The next frame update raises the lost connection once and leaves the client closed, and the
    // server sees its end of the connection close.
    void ExpectLostOnTheNextUpdate()
    {
        static std::vector<int32_t> raised;
        raised.clear();
        rt::Ref<ConnectionStateHandler> listener =
            rt::MakeDelegate<void(int32_t)>([](int32_t code) { raised.push_back(code); });
        NetEvents::AddConnectionStateB(listener.get());
        manager->Update();
        manager->Update();
        NetEvents::RemoveConnectionStateB(listener.get());
        EXPECT_EQ(raised, std::vector<int32_t>{kStateReadError});
        EXPECT_FALSE(manager->IsConnected());
        EXPECT_EQ(GameGlobals::DisconnectedOnPurpose, 0) << "a lost connection is no disconnect of the game's";
        EXPECT_TRUE(Eventually([&] { return !server.Connection(id)->open; }, 5000)) << "the client closed its end";
    }

    std::vector<Bytes> TakeFrames(size_t count)
    {
        std::vector<Bytes> frames;
        Eventually([&] {
            while (rt::Ref<ByteArray> f = NetReceiveBuffer::TakeFrame())
                frames.push_back(ToBytes(f));
            return frames.size() >= count;
        });
        return frames;
    }
};

TEST_F(Connection, FramesComeOutWholeAndInOrder)
{
    ConnectToPlaza();
    EXPECT_EQ(Pending(), kStateNothingPending);  // "connected" is never stored

    const Bytes a = gs::BuildFrame(101, 110, Bytes(40, 0x11));
    const Bytes b = gs::BuildFrame(101, 112, {});
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    ASSERT_TRUE(server.SendRaw(id, {joined}));
    EXPECT_EQ(TakeFrames(2), (std::vector<Bytes>{a, b}));

    // One frame over three writes, the first ending inside the head.
    const Bytes c = gs::BuildFrame(102, 123, Bytes(3000, 0x22));
    ASSERT_TRUE(server.SendRaw(id, {Bytes(c.begin(), c.begin() + 3), Bytes(c.begin() + 3, c.begin() + 2500),
                                    Bytes(c.begin() + 2500, c.end())}));
    EXPECT_EQ(TakeFrames(1), (std::vector<Bytes>{c}));
    EXPECT_EQ(NetReceiveBuffer::PendingCount(), 0);
}

TEST_F(Connection, LargestFrameIsAcceptedAndAHeadOutOfRangeEndsTheConnection)
{
    ConnectToPlaza();
    const Bytes largest = gs::BuildFrame(204, 140, Bytes(kMaxFrameSize - kFrameHeadSize, 0x33));
    ASSERT_EQ(largest.size(), 8192u);
    ASSERT_TRUE(server.SendRaw(id, {largest}));
    EXPECT_EQ(TakeFrames(1), (std::vector<Bytes>{largest}));
    EXPECT_EQ(Pending(), kStateNothingPending);

    // Heads above the receive limit and below the head's own fields.
    for (uint16_t size : {8193, 0, 3})
    {
        SCOPED_TRACE(size);
        if (size != 8193)
            ConnectToPlaza();
        SetPending(kStateNothingPending);
        ASSERT_TRUE(server.SendRaw(id, {gs::HeadBytes(size, 0, 0x41, 1, 1)}));
        ASSERT_TRUE(Eventually([] { return Pending() == kStateReadError; }, 5000))
            << "the refused head is a lost connection, reported at once";
        EXPECT_EQ(NetReceiveBuffer::TakeFrame().get(), nullptr);
        ExpectLostOnTheNextUpdate();
    }

    // The next connection starts clean: the refused head does not break it.
    ConnectToPlaza();
    EXPECT_EQ(NetReceiveBuffer::PendingCount(), 0);
    const Bytes after = gs::BuildFrame(101, 112, {});
    ASSERT_TRUE(server.SendRaw(id, {after}));
    EXPECT_EQ(TakeFrames(1), (std::vector<Bytes>{after}));
}

TEST_F(Connection, ConnectToAClosedPortLeavesCodeEightPending)
{
    manager->Connect(S("127.0.0.1"), corlib_test::ClosedPort());
    EXPECT_FALSE(manager->IsConnected());
    if (Pending() == kStateNothingPending)
    {
        // A machine too loaded to finish the refusal within the bounded wait: the late
        // completion reports the failure itself.
        EXPECT_TRUE(Eventually([] { return Pending() == kStateConnectFailed; }, 20000));
        return;
    }
    EXPECT_EQ(Pending(), kStateNoConnection);
}

TEST_F(Connection, APeerThatClosesOrResetsIsLostAtOnce)
{
    const struct
    {
        const char* what;
        bool onAccept;  // else after one frame came through
        bool reset;
    } cases[] = {
        {"closed right after the accept", true, false},
        {"closed after a frame", false, false},
        {"reset after a frame", false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetPending(kStateNothingPending);
        gs::FaultSwitches faults;
        faults.resetOnClose = c.reset;
        server.SetFaults(faults);
        server.SetCloseOnAccept(server.PlazaPort(), c.onAccept);
        manager->Connect(S("127.0.0.1"), server.PlazaPort());
        std::optional<gs::ConnectionId> accepted = server.WaitForConnection(server.PlazaPort(), ++connections);
        ASSERT_TRUE(accepted.has_value());
        id = *accepted;
        if (!c.onAccept)
        {
            const Bytes frame = gs::BuildFrame(101, 112, {});
            ASSERT_TRUE(server.SendRaw(id, {frame}));
            EXPECT_EQ(TakeFrames(1), (std::vector<Bytes>{frame}));
            EXPECT_EQ(Pending(), kStateNothingPending);
            ASSERT_TRUE(server.Close(id));
        }
        ASSERT_TRUE(Eventually([] { return Pending() == kStateReadError; }, 5000))
            << "the read that ends the stream reports the connection lost";
        ExpectLostOnTheNextUpdate();
    }
    server.SetCloseOnAccept(server.PlazaPort(), false);
}

// The game's clock for the frame-stall watch, in the test's hands.
int64_t g_Millis = 0;
int64_t TestMillis() { return g_Millis; }
struct TestClock
{
    TestClock() { GameUtil::Clock = &TestMillis; }
    ~TestClock() { GameUtil::Clock = nullptr; }
};

// Every way a connection ends under the lobby gives the one lost box at once, or for a frame that
// stopped arriving, once it got no byte for the stall time (on the game's clock).
TEST_F(Connection, AConnectionThatEndsAtTheLobbyShowsTheLostBoxOnce)
{
    using stream_faults::Fault;
    const struct
    {
        const char* what;
        Fault fault;
    } cases[] = {
        {"the server closes", Fault::Close},
        {"the server resets", Fault::Reset},
        {"a head larger than a frame may be", Fault::OversizeHead},
        {"a head that stops after four bytes", Fault::StalledHead},
        {"a payload that stops after ten of its bytes", Fault::StalledPayload},
    };
    TestClock clock;
    bridges.engine.scene = NetManager::kLobbyScene;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        bridges.screens.boxes.clear();
        ConnectToPlaza();
        const Bytes whole = stream_faults::CutFrame();
        ASSERT_TRUE(server.SendRaw(id, {whole}));
        EXPECT_EQ(TakeFrames(1), (std::vector<Bytes>{whole}));
        manager->Update();
        ASSERT_TRUE(stream_faults::Spoil(server, id, c.fault));
        if (stream_faults::Stalls(c.fault))
        {
            const size_t part = stream_faults::StalledPart(c.fault);
            ASSERT_TRUE(Eventually([&] { return NetReceiveBuffer::PendingCount() == int32_t(part); }, 5000));
            manager->Update();  // the part seen
            // Short of the stall time the connection stands and nothing is said.
            g_Millis += NetManager::kFrameStallMillis - 1;
            manager->Update();
            manager->Update();
            EXPECT_TRUE(manager->IsConnected());
            EXPECT_TRUE(bridges.screens.boxes.empty());
            EXPECT_EQ(Pending(), kStateNothingPending);
            g_Millis += 1;
        }
        else
            ASSERT_TRUE(Eventually([] { return Pending() == kStateReadError; }, 5000))
                << "the end is noticed on the read that returns it, not by the heartbeat";
        manager->Update();
        EXPECT_FALSE(manager->IsConnected());
        EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{NetManager::kNetworkLostText});
        EXPECT_TRUE(Eventually([&] { return !server.Connection(id)->open; }, 5000)) << "the client closed its end";
        // The heartbeat's timeout after it adds no second box.
        manager->ShowNetworkLost();
        EXPECT_EQ(bridges.screens.boxes.size(), 1u);
    }
}

// The login panel says it itself on its two scenes: the manager adds no box of its own.
TEST_F(Connection, ALostConnectionOnTheLoginPanelsScenesGetsNoBoxFromTheManager)
{
    for (const char* scene : {ContentNames::kStartScene, ContentNames::kLoginScene})
    {
        SCOPED_TRACE(scene);
        bridges.engine.scene = scene;
        ConnectToPlaza();
        ASSERT_TRUE(server.Close(id));
        ASSERT_TRUE(Eventually([] { return Pending() == kStateReadError; }, 5000));
        manager->Update();
        EXPECT_FALSE(manager->IsConnected());
        EXPECT_TRUE(bridges.screens.boxes.empty());
    }
}

// A frame that comes slowly is no stall while its bytes keep coming, and whole frames left waiting
// for the next update are none either.
TEST_F(Connection, AFrameThatKeepsComingIsNoStall)
{
    TestClock clock;
    bridges.engine.scene = NetManager::kLobbyScene;
    ConnectToPlaza();
    const Bytes whole = stream_faults::CutFrame();
    static std::vector<Bytes> routed;
    routed.clear();
    NetReceiveBuffer::Router = [](rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload) {
        routed.push_back(gs::BuildFrame(command->MainCommand, command->SubCommand, ToBytes(payload)));
    };
    for (size_t sent = 0; sent < whole.size(); sent += 4)
    {
        ASSERT_TRUE(server.SendRaw(id, {Bytes(whole.begin() + long(sent), whole.begin() + long(sent + 4))}));
        ASSERT_TRUE(Eventually([&] { return NetReceiveBuffer::PendingCount() == int32_t(sent + 4); }, 5000));
        manager->Update();
        g_Millis += NetManager::kFrameStallMillis - 1;
        manager->Update();
    }
    // Nothing buffered, however long the silence after a whole frame.
    g_Millis += 3 * NetManager::kFrameStallMillis;
    manager->Update();
    NetReceiveBuffer::Router = nullptr;
    EXPECT_EQ(Pending(), kStateNothingPending);
    EXPECT_TRUE(manager->IsConnected());
    EXPECT_TRUE(bridges.screens.boxes.empty());
    EXPECT_EQ(routed, (std::vector<Bytes>{whole}));
}

TEST_F(Connection, ALossTheOldConnectionLeftPendingIsNoNewsOfTheNextOne)
{
    ConnectToPlaza();
    ASSERT_TRUE(server.Close(id));
    ASSERT_TRUE(Eventually([] { return Pending() == kStateReadError; }, 5000));
    // Connected again before a frame update raised the loss, as a scene that reconnects does.
    ConnectToPlaza();
    EXPECT_EQ(Pending(), kStateNothingPending);
    manager->Update();
    EXPECT_TRUE(manager->IsConnected()) << "the new connection stays up";
    manager->SendEmpty(201, 200, false);
    EXPECT_TRUE(server.WaitForFrame(201, 200).has_value());
}

TEST_F(Connection, SendingWhileDisconnectedDropsOrQueues)
{
    manager->SendEmpty(201, 200, false);
    EXPECT_EQ(NetSendQueue::get_Count(), 0);
    manager->Send(101, 101, ToArray({0, 1, 2, 3}), true);
    ASSERT_EQ(NetSendQueue::get_Count(), 1);
    EXPECT_EQ(ToBytes(NetSendQueue::Dequeue()),
              (Bytes{0x0C, 0x00, 0x30, 0x41, 0x65, 0x00, 0x65, 0x00, 0x00, 0x01, 0x02, 0x03}));
    EXPECT_EQ(NetSendQueue::Dequeue().get(), nullptr);

    // Connected, an unqueued frame goes out at once and passes the server's strict checks.
    ConnectToPlaza();
    manager->SendEmpty(201, 200, false);
    std::optional<gs::ReceivedFrame> got = server.WaitForFrame(201, 200);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->problems.empty());
    EXPECT_EQ(server.Frames().size(), 1u);
}

TEST_F(Connection, AFrameQueuedBeforeConnectingIsSentOnceConnected)
{
    NetReceiveBuffer::Append(ToArray({0x20, 0x00, 0x00}), 3);  // part of a frame of an old stream
    manager->Send(0, 1, rt::NewArray<uint8_t>(0), true);
    ConnectToPlaza();
    EXPECT_EQ(NetReceiveBuffer::PendingCount(), 0) << "a new stream starts on a frame boundary";
    ASSERT_EQ(NetSendQueue::get_Count(), 1) << "the connect dropped a queued request";
    EXPECT_EQ(GameGlobals::DisconnectedOnPurpose, 0);

    // What the frame update does once the client reports itself connected.
    while (rt::Ref<ByteArray> frame = NetSendQueue::Dequeue())
        manager->SendNow(frame);
    std::optional<gs::ReceivedFrame> got = server.WaitForFrame(0, 1);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->problems.empty());

    manager->Disconnect();
    EXPECT_EQ(GameGlobals::DisconnectedOnPurpose, 1);
    EXPECT_FALSE(manager->IsConnected());
}

TEST_F(Connection, NoInternetShowsABoxAndDoesNotConnect)
{
    net_test::g_Reachable = false;
    LogCapture log;
    manager->Connect(S("127.0.0.1"), server.PlazaPort());
    EXPECT_EQ(bridges.screens.boxes.size(), 1u);
    EXPECT_EQ(manager->Client.get(), nullptr);
    EXPECT_EQ(log.All().find("getaddrinfo"), std::string::npos); // no host lookup
    EXPECT_FALSE(server.WaitForConnection(server.PlazaPort(), 1, std::chrono::milliseconds(100)).has_value());

    manager->ReturnToLobbyIfDisconnected();
    EXPECT_EQ(bridges.screens.boxes.size(), 2u);
    EXPECT_EQ(bridges.engine.levels, (std::vector<std::string>{NetManager::kLobbyScene}));
}

TEST_F(Connection, AbandonedAttemptNeverReportsIntoTheNextConnection)
{
    const uint16_t slow = server.PlazaPort();
    const uint16_t room = server.RoomPort(0);
    ASSERT_TRUE(server.SetDelayAccept(slow, true));
    manager->Connect(S("127.0.0.1"), slow);  // the wait runs out: nothing is reported yet
    EXPECT_FALSE(manager->IsConnected());
    EXPECT_EQ(Pending(), kStateNothingPending);

    manager->Connect(S("127.0.0.1"), room);
    ASSERT_TRUE(manager->IsConnected());
    // The earlier attempt now fails (its listener closes); its outcome must not become the
    // current connection's state.
    ASSERT_TRUE(server.SetRefuse(slow, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    EXPECT_EQ(Pending(), kStateNothingPending);
    EXPECT_TRUE(manager->IsConnected());
}

TEST_F(Connection, ReconnectingWhileTheOldStreamStillDeliversIsQuiet)
{
    // The old connection's reads may still be reporting on a worker while the main thread
    // connects again and installs the callbacks anew.
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE(round);
        ConnectToPlaza();
        ASSERT_TRUE(server.SendRaw(id, std::vector<Bytes>(40, gs::BuildFrame(0, 1, Bytes(500, 0x11)))));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Pending(), kStateNothingPending);
}

// Frames the router saw, per frame update.
int32_t g_Routed = 0;
void CountFrame(rt::Ref<NetFrameCommand>, rt::Ref<ByteArray>) { ++g_Routed; }

TEST_F(Connection, ABurstOfFramesIsRoutedABoundedNumberPerUpdateAndNoneIsLost)
{
    const int32_t burst = int32_t(ProbeBurst());
    g_Routed = 0;
    NetReceiveBuffer::Router = &CountFrame;
    ConnectToPlaza();
    gs::FaultSwitches faults;
    faults.probeBurst = burst;
    server.SetFaults(faults);
    server.SetProbePeriod(1);
    ASSERT_TRUE(Eventually([&] { return server.Connection(id)->probesSent >= uint32_t(burst); }));
    server.SetProbePeriod(0);
    // The server's timer may have sent a single probe or two after the burst before it stopped.
    const int32_t sent = int32_t(server.Connection(id)->probesSent);

    int32_t updates = 0;
    int32_t most = 0;
    Eventually([&] {
        const int32_t before = g_Routed;
        manager->Update();
        ++updates;
        most = std::max(most, g_Routed - before);
        return g_Routed == sent;
    }, 120000);
    NetReceiveBuffer::Router = nullptr;
    EXPECT_EQ(g_Routed, sent);
    EXPECT_LE(most, NetManager::kFramesPerUpdate);
    EXPECT_GE(updates, sent / NetManager::kFramesPerUpdate);
    EXPECT_TRUE(manager->IsConnected());
    EXPECT_EQ(NetReceiveBuffer::PendingCount(), 0);
}

TEST(PendingState, OnlyFailureCodesAreKept)
{
    struct Case
    {
        int32_t code;
        bool kept;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}, {5, true}, {6, false},
                          {7, true},  {8, true}, {9, true},  {10, true}, {11, true}, {12, false}, {-1, false}};
    for (const Case& c : cases)
    {
        SetPending(42);
        NetManager::SetPendingState(c.code);
        EXPECT_EQ(Pending(), c.kept ? c.code : 42) << c.code;
    }
    NetManager::SetPendingState(1);
    NetManager::SetPendingState(8);
    EXPECT_EQ(Pending(), 8);  // one slot: the later code wins
    SetPending(kStateNothingPending);
}

}  // namespace
