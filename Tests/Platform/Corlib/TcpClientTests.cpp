#include "Platform/Corlib/System/TcpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Platform/Corlib/LoopbackListener.h"
#include "Tests/Platform/Corlib/ManagedTestUtil.h"
#include "Tests/Services/LogCapture.h"

using namespace corlib_test;
using rt::Ref;
using sys::AsyncResult;
using sys::TcpClient;

namespace {

// A listener on 127.0.0.1 that echoes what one client sends.
struct EchoServer : LoopbackListener {
  std::thread thread;
  EchoServer() {
    thread = std::thread([this] {
      // Serves a single connection; a second client would never be accepted.
      const int c = ::accept(fd, nullptr, nullptr);
      if (c < 0) return;
      std::vector<uint8_t> buf(32768);
      for (;;) {
        const ssize_t n = ::recv(c, buf.data(), buf.size(), 0);
        // MSG_NOSIGNAL turns a send to a closed connection into an error return; otherwise SIGPIPE
        // would end the whole test process.
        if (n <= 0 || ::send(c, buf.data(), size_t(n), MSG_NOSIGNAL) != n) break;
      }
      ::close(c);
    });
  }
  // The shutdown wakes an accept that is still waiting, so the join returns even if no client
  // came. Once a client is connected, the thread leaves its loop only when that connection ends,
  // so tests close the client before this runs.
  ~EchoServer() {
    ::shutdown(fd, SHUT_RDWR);
    thread.join();
  }
};

// Native bookkeeping the callbacks fill; its one managed reference goes through a handle.
struct Progress {
  // Needs no lock: the next read starts only after the previous bytes were appended, and the test
  // thread looks at it only after done is set.
  std::vector<uint8_t> received;
  size_t expected = 0;
  std::atomic<bool> done{false};
  std::atomic<bool> wrote{false};
  // Starts true and is cleared by the first completion that finds itself on an unattached thread;
  // nothing sets it back.
  std::atomic<bool> allAttached{true};
  std::atomic<bool> anyOnMain{false};
  std::atomic<int> errors{0};
  rt::Handle<sys::NetworkStream> stream;
};

// Completions call this before any other work. It may run on several workers at once, hence the
// atomic flags.
void NoteThread(Progress* p) {
  rt::ManagedThread* t = rt::CurrentThread();
  if (t == nullptr) p->allAttached = false;
  else if (t->isMain) p->anyOnMain = true;
}

// Declared ahead because ReadMore and OnRead call each other: a read's completion starts the next
// read.
void ReadMore(Progress* p, Ref<sys::ByteArray> buffer);

// One link of the read chain. It ends the operation, appends the n bytes received, and reuses the
// same buffer until the expected total is reached or a read of zero reports that the peer closed.
void OnRead(Progress* p, Ref<AsyncResult> ar) {
  NoteThread(p);
  try {
    const int32_t n = p->stream->EndRead(ar);
    Ref<sys::ByteArray> buffer = ar->buffer_;
    p->received.insert(p->received.end(), buffer->Items(), buffer->Items() + n);
    if (n > 0 && p->received.size() < p->expected) {
      ReadMore(p, buffer);
      // Nothing may touch p's data after ReadMore, since the next completion may already be
      // running on another worker.
      return;
    }
  } catch (rt::ManagedThrow&) {
    ++p->errors;
  }
  // Set last, so a waiter that sees it also sees the complete data. The error path comes through
  // here too, which lets the test fail on the error count instead of waiting for the timeout.
  p->done = true;
}

void ReadMore(Progress* p, Ref<sys::ByteArray> buffer) {
  p->stream->BeginRead(buffer, 0, buffer->Length(),
                       rt::MakeDelegate<void(Ref<AsyncResult>)>([p](Ref<AsyncResult> ar) { OnRead(p, ar); }), nullptr);
}

// Polls about once a millisecond, up to 10000 times, so a hang fails after ten seconds or somewhat
// more. The condition is evaluated once more at the end, so it must have no side effects and must
// stay true once reached.
template <class F>
bool WaitFor(F ready) {
  for (int i = 0; i < 10000 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return ready();
}

TEST(TcpClient, SendsAndReceivesOneMebibyteOnAttachedWorkers) {
  EchoServer server;
  Ref<TcpClient> client = rt::New<TcpClient>();
  Progress* p = new Progress;
  rt::Ref<sys::ManualResetEvent> connected = rt::New<sys::ManualResetEvent>(false);
  sys::ManualResetEvent* event = connected.get();
  client->BeginConnect(S("127.0.0.1"), server.port,
                       rt::MakeDelegate<void(Ref<AsyncResult>)>([p, event](Ref<AsyncResult> ar) {
                         NoteThread(p);
                         static_cast<TcpClient*>(ar->owner_.get())->EndConnect(ar);
                         // Signalled after EndConnect, so the test thread's check of the
                         // connection comes after the operation was ended.
                         event->Set();
                       }),
                       client);
  ASSERT_TRUE(connected->WaitOne(5000));
  ASSERT_TRUE(client->get_Connected());
  Ref<sys::NetworkStream> stream = client->GetStream();
  p->stream = stream;

  Ref<sys::ByteArray> payload = rt::NewArray<uint8_t>(1 << 20);
  // The product alone repeats every 256 bytes, so a block landing in the wrong place could go
  // unnoticed. The second term changes every 2048 bytes and exposes that.
  for (int32_t i = 0; i < payload->Length(); ++i) payload->Items()[i] = uint8_t((i * 131) ^ (i >> 11));
  p->expected = size_t(payload->Length());
  // Reading has to go on alongside the write. The server echoes a chunk before it takes the next,
  // so with nobody draining the replies both directions would fill up and stall.
  ReadMore(p, rt::NewArray<uint8_t>(8192));
  stream->BeginWrite(payload, 0, payload->Length(),
                     rt::MakeDelegate<void(Ref<AsyncResult>)>([p](Ref<AsyncResult> ar) {
                       NoteThread(p);
                       p->stream->EndWrite(ar);
                       p->wrote = true;
                     }),
                     nullptr);
#if !defined(OLVEX_TSAN_BUILD)
  // Pending operations keep their buffers and results alive. Not under the thread checker: it
  // holds back the collector's stop signal from a thread waiting for the allocation lock.
  rt::CollectGarbage();
#endif
  // Both chains must have finished before p is examined and deleted, because their callbacks write
  // to it.
  ASSERT_TRUE(WaitFor([&] { return p->done.load() && p->wrote.load(); }));
  EXPECT_EQ(p->errors.load(), 0);
  ASSERT_EQ(p->received.size(), p->expected);
  EXPECT_TRUE(std::equal(p->received.begin(), p->received.end(), payload->Items()));
  EXPECT_TRUE(p->allAttached.load()) << "completions ran on threads not attached to the runtime";
  EXPECT_FALSE(p->anyOnMain.load());
  client->Close();
  EXPECT_FALSE(client->get_Connected());
  delete p;
}

TEST(TcpClient, RefusedConnectionRaisesSocketException) {
  const int port = ClosedPort();
  Ref<TcpClient> client = rt::New<TcpClient>();
  try {
    client->Connect(S("127.0.0.1"), port);
    FAIL() << "connected to a closed port";
  } catch (rt::ManagedThrow& t) {
    // The cast gives null for another exception type, and the assertion then names the class that
    // was raised.
    sys::SocketException* e = t.as<sys::SocketException>();
    ASSERT_NE(e, nullptr) << t.get()->klass_->FullName();
    // This is the Winsock number for a refused connection, not the host's own errno value.
    EXPECT_EQ(e->get_SocketErrorCode(), 10061);
    EXPECT_EQ(e->get_ErrorCode(), 10061);
    EXPECT_EQ(U8(e->get_Message()), "Connection refused");
  }

  // The asynchronous connect reports the same through EndConnect.
  Ref<TcpClient> other = rt::New<TcpClient>();
  Ref<AsyncResult> ar = other->BeginConnect(S("127.0.0.1"), port, nullptr, nullptr);
  // Waiting does not raise the failure. It stays in the result until EndConnect, which raises it
  // once and uses the result up.
  ar->Wait();
  EXPECT_EQ(RaisedBy([&] { other->EndConnect(ar); }), "System.Net.Sockets.SocketException");
  EXPECT_EQ(RaisedBy([&] { other->EndConnect(ar); }), "System.InvalidOperationException");  // only once
}

TEST(TcpClient, ArgumentAndStateErrors) {
  EchoServer server;
  Ref<TcpClient> client = rt::New<TcpClient>();
  // These calls run on the client that connects afterwards, so a rejected call must also leave it
  // usable.
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* raised;
  } before[] = {
      {"family", [] { rt::New<TcpClient>(5); }, "System.ArgumentException"},
      {"port", [&] { client->Connect(S("127.0.0.1"), 70000); }, "System.ArgumentOutOfRangeException"},
      {"null host", [&] { client->Connect(nullptr, 80); }, "System.ArgumentNullException"},
      {"stream before connect", [&] { client->GetStream(); }, "System.InvalidOperationException"},
  };
  for (const Case& c : before) EXPECT_EQ(RaisedBy(c.call), c.raised) << c.name;

  client->Connect(S("127.0.0.1"), server.port);
  Ref<sys::NetworkStream> stream = client->GetStream();
  Ref<sys::ByteArray> buf = rt::NewArray<uint8_t>(4);
  // Offset 2 plus count 3 exceeds the 4-byte buffer. The check has to precede the receive, which
  // would block because nothing has been sent yet.
  EXPECT_EQ(RaisedBy([&] { stream->Read(buf, 2, 3); }), "System.ArgumentOutOfRangeException");
  stream->Write(corlib::NewByteArray(std::vector<uint8_t>{1, 2, 3}), 0, 3);
  // TCP may deliver the three echoed bytes in several parts, so the reads are added up, each one
  // continuing at the offset reached.
  int32_t got = 0;
  while (got < 3) got += stream->Read(buf, got, 4 - got);
  EXPECT_EQ(buf->Items()[2], 3);
  client->Close();
  // Closing the client also disposes the stream that was handed out earlier, and the client cannot
  // be connected again.
  EXPECT_EQ(RaisedBy([&] { stream->Read(buf, 0, 4); }), "System.ObjectDisposedException");
  EXPECT_EQ(RaisedBy([&] { client->Connect(S("127.0.0.1"), server.port); }), "System.ObjectDisposedException");
}

// A peer that accepts and then never reads, with a small receive buffer so a few writes fill
// it; the client has the game's small send buffer.
struct SilentPeer : LoopbackListener {
  int peer = -1;
  Ref<TcpClient> client;
  Ref<sys::NetworkStream> stream;
  // One thread can play both sides, because the kernel completes the handshake from the listen
  // backlog and Connect returns before accept is called. The send buffer is set before connecting.
  SilentPeer() : LoopbackListener(4096) {
    client = rt::New<TcpClient>();
    client->set_SendBufferSize(5120);
    client->Connect(S("127.0.0.1"), port);
    peer = ::accept(fd, nullptr, nullptr);
    stream = client->GetStream();
  }
  ~SilentPeer() {
    if (peer >= 0) ::close(peer);
  }
};

// ended is raised after succeeded or failed, as the callback's last access. Once it equals the
// number of writes, the other two counts are final and the tally can be deleted.
struct WriteTally {
  std::atomic<int> ended{0};
  std::atomic<int> succeeded{0};
  std::atomic<int> failed{0};
};

TEST(TcpClient, WritesToAPeerThatStopsReadingWaitOnBoundedWorkersAndEndWithTheConnection) {
  SilentPeer server;
  ASSERT_GE(server.peer, 0);
  constexpr int kWrites = 2000;
  WriteTally* tally = new WriteTally;
  // The writes share one block because its content is not checked here.
  Ref<sys::ByteArray> block = rt::NewArray<uint8_t>(4096);
  Ref<sys::AsyncCallback> done = rt::MakeDelegate<void(Ref<AsyncResult>)>([tally](Ref<AsyncResult> ar) {
    try {
      static_cast<sys::NetworkStream*>(ar->owner_.get())->EndWrite(ar);
      ++tally->succeeded;
    } catch (rt::ManagedThrow&) {
      ++tally->failed;
    }
    ++tally->ended;
  });
  for (int i = 0; i < kWrites; ++i) server.stream->BeginWrite(block, 0, block->Length(), done, nullptr);
  EXPECT_LE(corlib::SocketWorkers::ThreadCount(), corlib::SocketWorkers::kMaxThreads)
      << "blocked writes must wait without a thread each";
  // 2000 writes of 4096 bytes come to 8192000 bytes. If they had all gone through, no write would
  // ever have waited and the thread limit would be untested.
  EXPECT_LT(tally->succeeded.load(), kWrites) << "the peer's buffers took every write: the test shows nothing";

  // Closing makes the waiting writes fail, so their callbacks still run and the tally can reach
  // the full count.
  server.client->Close();
  ASSERT_TRUE(WaitFor([&] { return tally->ended.load() == kWrites; })) << tally->ended.load();
  EXPECT_GT(tally->failed.load(), 0);
  // The tally counts inside the callback, before its worker is done with the operation, so the
  // workers must go idle before the pending count is checked.
  EXPECT_TRUE(WaitFor([] { return corlib::SocketWorkers::BusyCount() == 0; }));
  EXPECT_EQ(sys::PendingAsyncOperations(), 0) << "every finished operation let go of its result";
  EXPECT_LE(corlib::SocketWorkers::ThreadCount(), corlib::SocketWorkers::kMaxThreads);
  delete tally;
}

TEST(TcpClient, WritesLeaveInTheOrderTheyWereStarted) {
  // The peer starts reading only after every write was started, so most of them queue up.
  SilentPeer server;
  ASSERT_GE(server.peer, 0);
  constexpr int kWrites = 300;
  constexpr int kBlock = 3000;
  for (int i = 0; i < kWrites; ++i) {
    Ref<sys::ByteArray> block = rt::NewArray<uint8_t>(kBlock);
    // Fills a block with its own number. The value wraps at 256, so blocks 0 and 256 look alike,
    // but neighbours always differ and an overtaking write shows up.
    for (int j = 0; j < kBlock; ++j) block->Items()[j] = uint8_t(i);
    server.stream->BeginWrite(block, 0, kBlock, nullptr, nullptr);
  }
  std::vector<uint8_t> got;
  std::vector<uint8_t> buf(65536);
  while (got.size() < size_t(kWrites) * kBlock) {
    const ssize_t n = ::recv(server.peer, buf.data(), buf.size(), 0);
    // Leaves the loop on a closed or failed connection, so the size check below reports the loss.
    if (n <= 0) break;
    got.insert(got.end(), buf.begin(), buf.begin() + n);
  }
  ASSERT_EQ(got.size(), size_t(kWrites) * kBlock);
  for (int i = 0; i < kWrites; ++i)
    ASSERT_TRUE(std::all_of(got.begin() + long(i) * kBlock, got.begin() + long(i + 1) * kBlock,
                            [i](uint8_t b) { return b == uint8_t(i); }))
        << "block " << i << " was cut into or overtaken by another write";
  server.client->Close();
}

TEST(TcpClient, ANativeExceptionInACompletionIsReportedAndReleasesTheOperation) {
  EchoServer server;
  LogCapture log;
  Ref<TcpClient> client = rt::New<TcpClient>();
  // On the heap because the callback may outlive an assertion that returns early, which also skips
  // the delete.
  std::atomic<bool>* threw = new std::atomic<bool>(false);
  Ref<AsyncResult> ar = client->BeginConnect(S("127.0.0.1"), server.port,
                                             rt::MakeDelegate<void(Ref<AsyncResult>)>([threw](Ref<AsyncResult>) {
                                               threw->store(true);
                                               // Not a managed exception, so the code that runs the
                                               // completion has to catch it itself; escaping a
                                               // thread would terminate the process.
                                               throw std::runtime_error("completion gave up");
                                             }),
                                             nullptr);
  // Both conditions are needed: the flag is set before the throw, while the operation is released
  // only after it.
  ASSERT_TRUE(WaitFor([&] { return threw->load() && sys::PendingAsyncOperations() == 0; }))
      << "the failed completion kept its operation";
  EXPECT_NE(log.All().find("completion gave up"), std::string::npos) << log.All();
  // The callback threw without ending the operation, so the result is still unclaimed and can be
  // ended here.
  client->EndConnect(ar);
  EXPECT_TRUE(client->get_Connected()) << "the connection itself is unharmed";
  client->Close();
  delete threw;
}

}  // namespace
