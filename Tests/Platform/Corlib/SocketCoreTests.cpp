/*
 * Runs TcpSocket and its worker pool against real loopback connections. Tests hand blocking calls
 * to workers, or queue callbacks with the Begin calls, and get results back through promises or
 * shared counters. A job that uses the raw socket pointer holds its own reference. Because jobs
 * refer to locals of the test, a test has to wait for them before it returns. The thread start
 * hook is global, so tests that install one also clear it.
 */
#include "Platform/Corlib/Net/SocketCore.h"

#include <gtest/gtest.h>

#include "Tests/Platform/Corlib/LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using corlib::SocketError;
using corlib::SocketWorkers;
using corlib::TcpSocket;

namespace {

using Listener = corlib_test::LoopbackListener;

// Owns one reference and closes before releasing, because a worker may still hold another
// reference and be blocked in a call. Tests that closed the socket themselves cause a second Close
// here, which must be harmless.
struct SocketRef {
  TcpSocket* s = nullptr;
  explicit SocketRef(int32_t family = corlib::kFamilyInterNetwork) {
    SocketError e;
    s = TcpSocket::Create(family, &e);
    EXPECT_EQ(e, SocketError::Success);
  }
  ~SocketRef() {
    if (s) {
      s->Close();
      s->Release();
    }
  }
  TcpSocket* operator->() const { return s; }
};

// Set by the start hook on the worker running it. Each thread has its own copy, so a true value
// read inside a job proves the hook ran on that thread.
thread_local bool tAttached = false;

TEST(SocketCore, OneMebibyteEchoesIntactThroughWorkers) {
  SocketWorkers::SetThreadStartHook([] { tAttached = true; });
  Listener listener;
  // Echo server: reads everything and writes it back.
  std::thread server([&] {
    const int c = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(c, 0);
    std::vector<uint8_t> buf(16384);
    for (;;) {
      // Zero means the client closed, which is what normally ends this thread.
      const ssize_t n = ::recv(c, buf.data(), buf.size(), 0);
      if (n <= 0) break;
      ASSERT_EQ(::send(c, buf.data(), size_t(n), MSG_NOSIGNAL), n);
    }
    ::close(c);
  });

  SocketRef client;
  ASSERT_EQ(client->Connect("127.0.0.1", listener.port, 3000), SocketError::Success);
  EXPECT_TRUE(client->Connected());

  std::vector<uint8_t> payload(1 << 20);
  // The first term repeats every 256 bytes and the second changes every 512, so a lost or swapped
  // neighbouring block would show.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t((i * 131) ^ (i >> 9));

  // The reader starts first and blocks until the writer, on another worker, sends.
  std::promise<std::pair<std::vector<uint8_t>, bool>> got;
  // The reference is taken before the job is queued, so the socket cannot disappear before the
  // worker starts; the job gives it back in its last line.
  client->AddRef();
  TcpSocket* raw = client.s;
  SocketWorkers::Run([&, raw] {
    std::vector<uint8_t> back;
    std::vector<uint8_t> buf(7000);
    // TCP may deliver any part of the stream per call, so the loop counts bytes. Success with n ==
    // 0 means the peer closed and nothing more will come.
    while (back.size() < payload.size()) {
      size_t n = 0;
      if (raw->Receive(buf.data(), buf.size(), &n) != SocketError::Success || n == 0) break;
      back.insert(back.end(), buf.begin(), buf.begin() + long(n));
    }
    got.set_value({std::move(back), tAttached});
    raw->Release();
  });

  std::promise<std::pair<SocketError, bool>> sent;
  client->AddRef();
  // Sending must overlap with reading: if nobody drained the echo, full buffers could stop the
  // server and then this Send.
  SocketWorkers::Run([&, raw] {
    const SocketError e = raw->Send(payload.data(), payload.size());
    sent.set_value({e, tAttached});
    raw->Release();
  });

  const auto [sendError, senderAttached] = sent.get_future().get();
  EXPECT_EQ(sendError, SocketError::Success);
  EXPECT_TRUE(senderAttached);
  const auto [back, receiverAttached] = got.get_future().get();
  EXPECT_TRUE(receiverAttached);
  ASSERT_EQ(back.size(), payload.size());
  EXPECT_TRUE(back == payload);
  EXPECT_GE(SocketWorkers::ThreadCount(), 2);  // the blocked reader did not hold up the writer

  // Close comes first: the server thread loops until its recv sees the end, so joining before this
  // would hang.
  client->Close();
  server.join();
  SocketWorkers::SetThreadStartHook(nullptr);
}

TEST(SocketCore, RefusedConnectionIsReported) {
  const int port = corlib_test::ClosedPort();
  SocketRef client;
  EXPECT_EQ(client->Connect("127.0.0.1", port, 3000), SocketError::ConnectionRefused);
  EXPECT_EQ(client->LastNativeError(), ECONNREFUSED);
  EXPECT_FALSE(client->Connected());
  EXPECT_EQ(corlib::SocketErrorMessage(SocketError::ConnectionRefused), "Connection refused");
}

TEST(SocketCore, ArgumentsAndStateErrors) {
  SocketError e;
  EXPECT_EQ(TcpSocket::Create(5, &e), nullptr);
  EXPECT_EQ(e, SocketError::AddressFamilyNotSupported);

  SocketRef client;
  uint8_t b[4] = {};
  // Starts at a nonzero value so that the 0 below shows Receive wrote it even on failure.
  size_t n = 99;
  EXPECT_EQ(client->Send(b, 4), SocketError::NotConnected);
  EXPECT_EQ(client->Receive(b, 4, &n), SocketError::NotConnected);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(client->Connect("127.0.0.1", 70000, 100), SocketError::InvalidArgument);
  client->Close();
  EXPECT_EQ(client->Connect("127.0.0.1", 80, 100), SocketError::OperationAborted);
}

TEST(SocketCore, CloseWakesABlockedReceiveAndPeerCloseEndsTheStream) {
  Listener listener;
  SocketRef a, b;
  ASSERT_EQ(a->Connect("localhost", listener.port, 3000), SocketError::Success);
  // Accepting after each connect pairs peerA with a and peerB with b.
  const int peerA = ::accept(listener.fd, nullptr, nullptr);
  ASSERT_EQ(b->Connect("127.0.0.1", listener.port, 3000), SocketError::Success);
  const int peerB = ::accept(listener.fd, nullptr, nullptr);

  std::promise<SocketError> woke;
  a->AddRef();
  TcpSocket* raw = a.s;
  SocketWorkers::Run([&, raw] {
    uint8_t buf[16];
    size_t n;
    woke.set_value(raw->Receive(buf, sizeof buf, &n));
    raw->Release();
  });
  // Gives the worker time to block in Receive, so that Close has a call to wake.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  a->Close();
  EXPECT_EQ(woke.get_future().get(), SocketError::OperationAborted);
  EXPECT_TRUE(a->Closed());

  ::close(peerB);  // orderly close from the other end: zero bytes, no error
  uint8_t buf[16];
  size_t n = 99;
  EXPECT_EQ(b->Receive(buf, sizeof buf, &n), SocketError::Success);
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(b->Connected());
  ::close(peerA);
}

TEST(SocketCore, CloseEndsQueuedOperationsAtOnce) {
  Listener listener(4096);  // the peer never reads
  SocketRef client;
  // A small send buffer helps the sends pile up: 50 blocks of 65536 bytes are 3276800 bytes, and
  // nobody reads them.
  ASSERT_EQ(client->SetSendBufferSize(4096), SocketError::Success);
  ASSERT_EQ(client->Connect("127.0.0.1", listener.port, 3000), SocketError::Success);
  const int peer = ::accept(listener.fd, nullptr, nullptr);

  struct Outcomes {
    // Completions may arrive on several workers at once, so the vector needs the lock; receive is
    // atomic and holds -1 until its callback has run.
    std::mutex lock;
    std::vector<SocketError> sends;
    std::atomic<int> receive{-1};
  } outcomes;
  std::vector<uint8_t> block(65536, 0x7E);
  uint8_t in[64];
  constexpr int kSends = 50;
  for (int i = 0; i < kSends; ++i)
    client->BeginSend(block.data(), block.size(), [&outcomes](SocketError e, size_t) {
      std::lock_guard guard(outcomes.lock);
      outcomes.sends.push_back(e);
    });
  client->BeginReceive(in, sizeof in, [&outcomes](SocketError e, size_t) { outcomes.receive = int(e); });
  // The receive alone counts as one, so more than one means a send is still waiting.
  EXPECT_GT(client->PendingOperations(), 1) << "the peer's buffers took every send: the test shows nothing";

  client->Close();
  EXPECT_EQ(client->PendingOperations(), 0);
  // Completions are posted to the workers: wait for every one of them (a worker may not have
  // picked one up yet, so an idle pool alone says nothing), then for the pool to go idle, so no
  // completion still touches this frame's locals.
  const auto allArrived = [&outcomes] {
    std::lock_guard guard(outcomes.lock);
    return outcomes.sends.size() >= size_t(kSends) && outcomes.receive.load() != -1;
  };
  for (int i = 0; i < 5000 && !allArrived(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 0; i < 5000 && corlib::SocketWorkers::BusyCount() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(outcomes.receive.load(), int(SocketError::OperationAborted));
  // Locked only after the polling, since allArrived takes the same non-recursive mutex.
  std::lock_guard guard(outcomes.lock);
  ASSERT_EQ(outcomes.sends.size(), size_t(kSends)) << "every send completes exactly once";
  const long aborted = std::count(outcomes.sends.begin(), outcomes.sends.end(), SocketError::OperationAborted);
  // Sends that finished before Close report Success; the others must be aborted, and together they
  // make 50.
  const long sent = std::count(outcomes.sends.begin(), outcomes.sends.end(), SocketError::Success);
  EXPECT_GT(aborted, 0);
  EXPECT_EQ(aborted + sent, kSends);
  ::close(peer);
}

}  // namespace

namespace {

// Hook runs counted per thread and per run of the test (workers outlive it).
std::atomic<int> gHookRound{0};
thread_local int tHookRound = -1;
thread_local int tHookRuns = 0;

// A worker kept from an earlier round still has its old count, so a count from another round reads
// as 0.
int HookRunsThisRound() { return tHookRound == gHookRound.load() ? tHookRuns : 0; }

TEST(SocketCore, AHookInstalledLaterRunsBeforeTheNextJob) {
  // Start a worker with no hook, then install one: the same idle worker must run it.
  ++gHookRound;
  SocketWorkers::SetThreadStartHook(nullptr);
  std::promise<int> first;
  SocketWorkers::Run([&] { first.set_value(HookRunsThisRound()); });
  EXPECT_EQ(first.get_future().get(), 0);
  SocketWorkers::SetThreadStartHook([] {
    // The old count must be dropped before the new round is stored, or the two could no longer be
    // told apart.
    if (tHookRound != gHookRound.load()) tHookRuns = 0;
    tHookRound = gHookRound.load();
    ++tHookRuns;
  });
  for (int i = 0; i < 3; ++i) {
    std::promise<int> runs;
    SocketWorkers::Run([&] { runs.set_value(HookRunsThisRound()); });
    EXPECT_EQ(runs.get_future().get(), 1) << "the hook runs once per thread, before its first job after installing";
  }
  SocketWorkers::SetThreadStartHook(nullptr);
}

}  // namespace
