#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Tests/Tools/GameServer/RawClient.h"
#include "Tools/GameServer/LoopbackGameServer.h"

namespace olvex::gameserver {
namespace {

using test::Frame;
using test::Raw;
using test::RawClient;
using namespace std::chrono_literals;

class LoopbackServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions options;
    options.clock = &clock_;
    options.probePeriodMs = 20000;
    options.rooms = {ClientContext{333, 0x70000u + 333}};
    server_ = std::make_unique<LoopbackGameServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
  }

  // Connects a raw client and returns the server's id of that connection.
  ConnectionId Open(RawClient& client, uint16_t port, size_t nth = 1) {
    EXPECT_TRUE(client.Connect(port));
    std::optional<ConnectionId> id = server_->WaitForConnection(port, nth);
    EXPECT_TRUE(id);
    return id.value_or(0);
  }

  ManualClock clock_{1000};
  std::unique_ptr<LoopbackGameServer> server_;
};

TEST_F(LoopbackServer, ListensOnLoopbackEphemeralPorts) {
  EXPECT_NE(server_->PlazaPort(), 0);
  EXPECT_NE(server_->RoomPort(0), 0);
  EXPECT_NE(server_->PlazaPort(), server_->RoomPort(0));
  EXPECT_EQ(server_->RoomPort(1), 0) << "only one room listener was asked for";
}

TEST_F(LoopbackServer, LogsEveryClientFrameWithItsExactPayloadAndArrivalTime) {
  RawClient client;
  const ConnectionId id = Open(client, server_->PlazaPort());
  Raw payload(26);
  payload[0] = 0xE8;  // user 1000
  payload[1] = 0x03;
  payload[8] = 't';
  clock_.Set(4242);
  ASSERT_TRUE(client.Write(Frame(102, 123, payload)));
  auto f = server_->WaitForFrame(102, 123);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->connection, id);
  EXPECT_EQ(f->role, Role::Plaza);
  EXPECT_EQ(f->port, server_->PlazaPort());
  EXPECT_EQ(f->payload, payload);
  EXPECT_EQ(f->arrivalMs, 4242);
  EXPECT_TRUE(f->problems.empty());
  EXPECT_TRUE(server_->Violations().empty());
}

TEST_F(LoopbackServer, TwoFramesInOneWriteAndOneFrameInThreeWritesAreCutWholeAndInOrder) {
  RawClient client;
  Open(client, server_->RoomPort(0));
  Raw two = Frame(201, 200);
  const Raw seat = Frame(202, 101, {0xFF, 0xFF, 0xFF, 0xFF, 0});
  two.insert(two.end(), seat.begin(), seat.end());
  ASSERT_TRUE(client.Write(two));
  const Raw split = Frame(202, 120, {5, 0, 0, 0, 0, 0, 0xE8, 3, 0, 0, 0, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'});
  ASSERT_TRUE(client.Write(Raw(split.begin(), split.begin() + 3)));
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(client.Write(Raw(split.begin() + 3, split.begin() + 10)));
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(client.Write(Raw(split.begin() + 10, split.end())));
  ASSERT_TRUE(server_->WaitForFrame(202, 120));
  const std::vector<ReceivedFrame> frames = server_->Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].main, 201);
  EXPECT_EQ(frames[1].payload, (Raw{0xFF, 0xFF, 0xFF, 0xFF, 0}));
  EXPECT_EQ(frames[2].payload, Raw(split.begin() + 8, split.end()));
  EXPECT_TRUE(server_->Violations().empty()) << server_->Violations().front();
}

// A reader that keeps its place reads the log from there on: the whole log from 0, its tail from
// within, nothing from its end or past it.
TEST_F(LoopbackServer, TheFrameLogReadFromAPlaceOnIsItsTail) {
  RawClient client;
  Open(client, server_->RoomPort(0));
  for (int sub : {200, 201, 202}) ASSERT_TRUE(client.Write(Frame(201, static_cast<uint16_t>(sub))));
  ASSERT_TRUE(server_->WaitForFrame(201, 202));
  const struct {
    size_t first;
    std::vector<uint16_t> subs;
  } cases[] = {{0, {200, 201, 202}}, {1, {201, 202}}, {2, {202}}, {3, {}}, {7, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.first));
    std::vector<uint16_t> subs;
    for (const ReceivedFrame& f : server_->FramesFrom(c.first)) subs.push_back(f.sub);
    EXPECT_EQ(subs, c.subs);
  }
}

TEST_F(LoopbackServer, FaultyClientFramesAreLoggedAsViolationsAndNeverAnswered) {
  int answered = 0;
  server_->SetResponder(Role::Plaza, 0, 1, [&](Reply& r, const ReceivedFrame&) { ++answered; });
  RawClient client;
  Open(client, server_->PlazaPort());
  Raw badCheck = Frame(0, 1);
  badCheck[2] ^= 0x01;
  Raw badKind = Frame(0, 1);
  badKind[3] = 0x40;
  ASSERT_TRUE(client.Write(badCheck));
  ASSERT_TRUE(client.Write(badKind));
  ASSERT_TRUE(client.Write(Frame(0, 1, {1})));  // a keep-alive answer carries nothing
  ASSERT_TRUE(client.Write(Frame(0, 1)));
  ASSERT_TRUE(server_->WaitForFrame(0, 1, 4));
  EXPECT_EQ(answered, 1) << "only the clean frame reaches its responder";
  const std::vector<std::string> v = server_->Violations();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NE(v[0].find("check byte"), std::string::npos);
  EXPECT_NE(v[1].find("kind byte"), std::string::npos);
  EXPECT_NE(v[2].find("expected 0"), std::string::npos);
}

TEST_F(LoopbackServer, AClientHeadAboveTheClientLimitClosesTheConnection) {
  RawClient client;
  const ConnectionId id = Open(client, server_->PlazaPort());
  Raw head = {0xC7, 0x13, 0, 0x41, 1, 0, 1, 0};  // 5063 bytes
  ASSERT_TRUE(client.Write(head));
  EXPECT_TRUE(client.ClosedWithin(2000));
  ASSERT_TRUE(server_->WaitUntil([&] { return !server_->Connection(id)->open; }, 2s));
  ASSERT_EQ(server_->Violations().size(), 1u);
  EXPECT_NE(server_->Violations()[0].find("5063"), std::string::npos);
  EXPECT_EQ(server_->CountersFor(server_->PlazaPort()).closed, 1u);
}

TEST_F(LoopbackServer, RespondersAreKeyedByRoleMainAndSub) {
  server_->SetResponder(Role::Room, 201, 200, [](Reply& r, const ReceivedFrame&) { r.Send(201, 200); });
  RawClient plaza, room;
  Open(plaza, server_->PlazaPort());
  Open(room, server_->RoomPort(0));
  ASSERT_TRUE(plaza.Write(Frame(201, 200)));
  ASSERT_TRUE(room.Write(Frame(201, 200)));
  auto reply = room.ReadFrame();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->main, 201);
  EXPECT_EQ(reply->sub, 200);
  EXPECT_EQ(room.ReadSome(200), Raw{}) << "one answer only";
  EXPECT_EQ(plaza.ReadSome(200), Raw{}) << "no responder for the plaza role";
}

TEST_F(LoopbackServer, CountsKeepAliveAnswersHeartbeatsAndConnectionsPerPort) {
  RawClient a, b;
  const ConnectionId first = Open(a, server_->PlazaPort(), 1);
  const ConnectionId second = Open(b, server_->PlazaPort(), 2);
  ASSERT_TRUE(a.Write(Frame(0, 1)));
  ASSERT_TRUE(a.Write(Frame(0, 1)));
  ASSERT_TRUE(a.Write(Frame(201, 200)));
  ASSERT_TRUE(b.Write(Frame(201, 200)));
  ASSERT_TRUE(server_->WaitForFrame(201, 200, 2));
  ASSERT_TRUE(server_->WaitForFrame(0, 1, 2));
  EXPECT_EQ(server_->Connection(first)->keepAliveAnswers, 2u);
  EXPECT_EQ(server_->Connection(first)->heartbeatRequests, 1u);
  EXPECT_EQ(server_->Connection(second)->keepAliveAnswers, 0u);
  EXPECT_EQ(server_->Connection(second)->heartbeatRequests, 1u);
  a.Close();
  ASSERT_TRUE(server_->WaitUntil([&] { return server_->CountersFor(server_->PlazaPort()).closed == 1; }, 2s));
  const PortCounters plaza = server_->CountersFor(server_->PlazaPort());
  EXPECT_EQ(plaza.opened, 2u);
  EXPECT_EQ(server_->CountersFor(server_->RoomPort(0)).opened, 0u);
}

TEST_F(LoopbackServer, ProbesRunOnTheTestClock) {
  RawClient client;
  const ConnectionId id = Open(client, server_->PlazaPort());
  clock_.Advance(19999);
  server_->RunTimers();
  EXPECT_EQ(client.ReadSome(100), Raw{}) << "not due before the period";
  clock_.Advance(1);
  server_->RunTimers();
  EXPECT_EQ(client.ReadExactly(8), (Raw{0x08, 0x00, 0xFF, 0x41, 0x00, 0x00, 0x01, 0x00}));
  server_->RunTimers();
  EXPECT_EQ(client.ReadSome(100), Raw{}) << "one probe per period";
  EXPECT_EQ(server_->Connection(id)->probesSent, 1u);

  server_->SetProbePeriod(0);
  clock_.Advance(1000000);
  server_->RunTimers();
  EXPECT_EQ(client.ReadSome(100), Raw{}) << "a period of 0 never probes";
}

TEST_F(LoopbackServer, AProbeBurstSendsThatManyProbesAtOnce) {
  RawClient client;
  const ConnectionId id = Open(client, server_->PlazaPort());
  FaultSwitches f;
  f.probeBurst = 5000;
  server_->SetFaults(f);
  clock_.Advance(20000);
  server_->RunTimers();
  const Raw probe{0x08, 0x00, 0xFF, 0x41, 0x00, 0x00, 0x01, 0x00};
  const Raw got = client.ReadExactly(probe.size() * 5000);
  ASSERT_EQ(got.size(), probe.size() * 5000);
  for (size_t at = 0; at < got.size(); at += probe.size())
    ASSERT_TRUE(std::equal(probe.begin(), probe.end(), got.begin() + static_cast<std::ptrdiff_t>(at))) << at;
  EXPECT_EQ(client.ReadSome(100), Raw{}) << "one burst per period";
  EXPECT_EQ(server_->Connection(id)->probesSent, 5000u);
  EXPECT_EQ(server_->Faults().probeBurst, 1u) << "the switch acts once";
  clock_.Advance(20000);
  server_->RunTimers();
  EXPECT_EQ(client.ReadExactly(probe.size() + 1, 300), probe) << "the next probe comes alone";
}

TEST_F(LoopbackServer, TheTickerRunsOnTheTestClockAlsoWithoutProbes) {
  std::atomic<int64_t> last{0};
  std::atomic<int> calls{0};
  server_->SetProbePeriod(0);
  server_->SetTicker([&](int64_t now) {
    last = now;
    ++calls;
  });
  clock_.Advance(250);
  server_->RunTimers();
  EXPECT_EQ(last.load(), 1250) << "it gets the clock's time";
  server_->SetTicker(nullptr);
  const int seen = calls.load();
  clock_.Advance(250);
  server_->RunTimers();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the I/O thread's timers too
  EXPECT_EQ(calls.load(), seen) << "a removed ticker never runs again";
}

TEST_F(LoopbackServer, SendNowSupportsFramesLargerThanOneClientRead) {
  RawClient client;
  const ConnectionId id = Open(client, server_->PlazaPort());
  Raw payload(5000);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(server_->Send(id, 104, 141, payload));
  auto f = client.ReadFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->size, 5008);
  EXPECT_EQ(f->payload, payload);
  EXPECT_FALSE(server_->Send(id, 204, 140, Raw(8185))) << "the server never sends above 8192 bytes";
  EXPECT_EQ(client.ReadSome(100), Raw{});
  ASSERT_EQ(server_->Violations().size(), 1u);
}

TEST_F(LoopbackServer, SplitWritesDeliverOneFrameInSeveralPieces) {
  RawClient client;
  const ConnectionId id = Open(client, server_->PlazaPort());
  FaultSwitches f;
  f.splitWrites = 3;
  f.writeGapMicros = 100000;
  server_->SetFaults(f);
  std::thread sender([&] { server_->Send(id, 101, 101, {0, 1, 2, 3}); });
  const Raw first = client.ReadSome();
  sender.join();
  EXPECT_EQ(first.size(), 4u) << "the first of three writes of a 12-byte frame";
  Raw rest = client.ReadExactly(8);
  Raw whole = first;
  whole.insert(whole.end(), rest.begin(), rest.end());
  EXPECT_EQ(whole, (Raw{0x0C, 0x00, 0x30, 0x41, 0x65, 0x00, 0x65, 0x00, 0x00, 0x01, 0x02, 0x03}));
}

TEST_F(LoopbackServer, BatchInOneWriteJoinsTheFramesOfOneAnswer) {
  RawClient client;
  const ConnectionId id = Open(client, server_->PlazaPort());
  FaultSwitches f;
  f.batchInOneWrite = true;
  f.splitWrites = 2;
  f.writeGapMicros = 100000;
  server_->SetFaults(f);
  std::thread sender([&] { server_->SendBatch(id, {{201, 200, {}}, {0, 1, {}}, {101, 112, {}}}); });
  const Raw first = client.ReadSome();
  sender.join();
  EXPECT_EQ(first.size(), 12u) << "half of the joined 24 bytes: a frame and a half in one write";
  EXPECT_EQ(Raw(first.begin(), first.begin() + 8), (Raw{0x08, 0x00, 0x6F, 0x41, 0xC9, 0x00, 0xC8, 0x00}));
}

TEST_F(LoopbackServer, WrongCheckAndKindBytesOnRequest) {
  RawClient client;
  const ConnectionId id = Open(client, server_->PlazaPort());
  FaultSwitches f;
  f.style.wrongCheck = true;
  f.style.wrongKind = true;
  server_->SetFaults(f);
  ASSERT_TRUE(server_->Send(id, 0, 1));
  EXPECT_EQ(client.ReadExactly(8), (Raw{0x08, 0x00, 0x00, 0x42, 0x00, 0x00, 0x01, 0x00}));
}

struct RawHeadCase {
  const char* name;
  uint16_t size;
};

class RawHeads : public LoopbackServer, public ::testing::WithParamInterface<RawHeadCase> {};

TEST_P(RawHeads, RawInjectionSendsHeadsTheServerWouldNeverBuild) {
  RawClient client;
  const ConnectionId id = Open(client, server_->PlazaPort());
  const uint16_t size = GetParam().size;
  const Raw head = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0x41, 0, 0, 1, 0};
  ASSERT_TRUE(server_->SendRaw(id, {head}));
  EXPECT_EQ(client.ReadExactly(8), head);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RawHeads,
                         ::testing::Values(RawHeadCase{"Size8193", 8193}, RawHeadCase{"Size3", 3},
                                           RawHeadCase{"Size0", 0}, RawHeadCase{"Size8192", 8192}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopbackServer, CloseRightAfterAccept) {
  server_->SetCloseOnAccept(server_->PlazaPort(), true);
  RawClient client;
  ASSERT_TRUE(client.Connect(server_->PlazaPort()));
  EXPECT_TRUE(client.ClosedWithin(2000));
  const PortCounters c = server_->CountersFor(server_->PlazaPort());
  EXPECT_EQ(c.opened, 1u);
  EXPECT_EQ(c.closed, 1u);
  server_->SetCloseOnAccept(server_->PlazaPort(), false);
  RawClient next;
  Open(next, server_->PlazaPort(), 2);
  EXPECT_FALSE(next.ClosedWithin(200));
}

TEST_F(LoopbackServer, ResetOnCloseResetsTheConnectionInsteadOfEndingIt) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "orderly close");
    FaultSwitches f;
    f.resetOnClose = reset;
    server_->SetFaults(f);
    RawClient client;
    const ConnectionId id = Open(client, server_->PlazaPort(), reset ? 2 : 1);
    ASSERT_TRUE(server_->Close(id));
    pollfd p{client.Fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    uint8_t byte = 0;
    const ssize_t n = recv(client.Fd(), &byte, 1, 0);
    const int error = errno;
    if (reset) {
      EXPECT_EQ(n, -1);
      EXPECT_EQ(error, ECONNRESET);
    } else {
      EXPECT_EQ(n, 0) << "the orderly end";
    }
    EXPECT_FALSE(server_->Connection(id)->open);
  }
}

TEST_F(LoopbackServer, CloseMidFrameSendsAPartOfTheNextFrameOnly) {
  RawClient client;
  const ConnectionId id = Open(client, server_->RoomPort(0));
  FaultSwitches f;
  f.closeMidFrameAt = 5;
  server_->SetFaults(f);
  ASSERT_TRUE(server_->Send(id, 202, 111, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(client.ReadExactly(17, 1000).size(), 5u);
  EXPECT_TRUE(client.ClosedWithin(1000));
  EXPECT_FALSE(server_->Connection(id)->open);
  EXPECT_EQ(server_->Faults().closeMidFrameAt, -1) << "the switch acts once";
}

TEST_F(LoopbackServer, StopReadingLeavesTheClientsWritesUnread) {
  RawClient client;
  const ConnectionId id = Open(client, server_->PlazaPort());
  ASSERT_TRUE(server_->SetStopReading(id, true));
  std::this_thread::sleep_for(30ms);  // the I/O thread drops the socket from its read set
  const int flags = fcntl(client.Fd(), F_GETFL);
  fcntl(client.Fd(), F_SETFL, flags | O_NONBLOCK);
  const Raw probe = Frame(0, 1);
  size_t written = 0;
  bool blocked = false;
  while (written < (64u << 20)) {
    ssize_t n = send(client.Fd(), probe.data(), probe.size(), MSG_NOSIGNAL);
    if (n < 0) {
      blocked = errno == EAGAIN || errno == EWOULDBLOCK;
      break;
    }
    written += static_cast<size_t>(n);
  }
  EXPECT_TRUE(blocked) << "the client's writes fill up when the server stops reading";
  EXPECT_TRUE(server_->Frames().empty());
  ASSERT_TRUE(server_->SetStopReading(id, false));
  EXPECT_TRUE(server_->WaitForFrame(0, 1, 1));
}

TEST_F(LoopbackServer, RefuseClosesThePortAndReopensItOnTheSameNumber) {
  const uint16_t port = server_->RoomPort(0);
  ASSERT_TRUE(server_->SetRefuse(port, true));
  RawClient refused;
  EXPECT_FALSE(refused.Connect(port));
  EXPECT_EQ(refused.Error(), ECONNREFUSED);
  ASSERT_TRUE(server_->SetRefuse(port, false));
  RawClient again;
  Open(again, port);
  EXPECT_EQ(server_->RoomPort(0), port);
}

TEST_F(LoopbackServer, DelayAcceptKeepsTheConnectPendingUntilReleased) {
  const uint16_t port = server_->RoomPort(0);
  ASSERT_TRUE(server_->SetDelayAccept(port, true));
  RawClient client;
  EXPECT_FALSE(client.ConnectWithin(port, 500)) << "the connect must not complete while the backlog is full";
  EXPECT_EQ(server_->CountersFor(port).opened, 0u);
  ASSERT_TRUE(server_->SetDelayAccept(port, false));
  EXPECT_TRUE(client.WaitConnected(5000)) << "the client's next connection request gets through";
  ASSERT_TRUE(server_->WaitForConnection(port, 1));
  EXPECT_EQ(server_->CountersFor(port).opened, 1u) << "the server's own backlog fillers are never counted";
  ASSERT_TRUE(client.Write(Frame(0, 1)));
  EXPECT_TRUE(server_->WaitForFrame(0, 1));
}

TEST_F(LoopbackServer, SendsToClosedOrUnknownConnectionsFail) {
  RawClient client;
  const ConnectionId id = Open(client, server_->PlazaPort());
  EXPECT_TRUE(server_->Close(id));
  EXPECT_FALSE(server_->Send(id, 0, 1));
  EXPECT_FALSE(server_->SendRaw(id, {{1}}));
  EXPECT_FALSE(server_->Send(9999, 0, 1));
  EXPECT_FALSE(server_->Close(id));
}

}  // namespace
}  // namespace olvex::gameserver
