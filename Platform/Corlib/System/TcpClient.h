#pragma once
// System.Net.Sockets.TcpClient and NetworkStream over Net/SocketCore.h, with
// the asynchronous Begin/End pattern: operations wait without a thread of
// their own, and completion callbacks run on the socket workers, which attach
// themselves to the runtime before their first job. A pending operation keeps
// its AsyncResult (and so its buffer and state) alive through a strong handle
// until its completion has run, also when the callback throws: a managed
// exception is reported there, a native one by the worker, and neither ends
// the process.
//
// Failures raise SocketException (SocketErrorCode 10061 for a refused
// connection, and so on), from Connect and from the End calls; a closed
// client raises ObjectDisposedException; GetStream on a client that is not
// connected raises InvalidOperationException; an address family other than
// 2 or 23 raises ArgumentException. Send/receive timeouts are kept but, as
// the class library does for asynchronous calls, not enforced.
// Threads: any attached thread; callbacks arrive on worker threads. Close may
// run while a completion uses the client: the native socket and the stream
// are taken and dropped under one lock.
#include <atomic>

#include "Platform/Corlib/Net/SocketCore.h"
#include "Platform/Corlib/System/Encoding.h"
#include "Platform/Ravlet/Delegate.h"

namespace sys {

class AsyncResult;
using AsyncCallback = rt::Delegate<void(rt::Ref<AsyncResult>)>;

// The IAsyncResult of every Begin call.
class AsyncResult : public rt::Object {
  OLX_CLASS(AsyncResult, rt::Object)

 public:
  rt::Ref<rt::Object> asyncState_;
  rt::Ref<AsyncCallback> callback_;
  rt::Ref<rt::Object> owner_;     // the client or stream that started it
  rt::Ref<ByteArray> buffer_;     // reads and writes
  int32_t offset_;
  int32_t count_;
  int32_t transferred_;
  int32_t socketError_;
  int32_t platformErrno_;
  bool ended_;
  std::atomic<int32_t> completed_;

  rt::Ref<rt::Object> get_AsyncState() { return asyncState_; }
  bool get_IsCompleted() { return completed_.load() != 0; }
  bool get_CompletedSynchronously() { return false; }
  // Blocks until the operation finished (what an End call does first).
  void Wait();
};

// System.Threading.ManualResetEvent, as the game's connect wait uses it.
class ManualResetEvent : public rt::Object {
  OLX_CLASS(ManualResetEvent, rt::Object)

 public:
  std::atomic<int32_t> signaled_;
  void ctor(bool initialState) { signaled_.store(initialState ? 1 : 0); }
  bool Set();
  bool Reset();
  // -1 waits without limit; false when the time ran out.
  bool WaitOne(int32_t millisecondsTimeout = -1);
};

class NetworkStream;

// Asynchronous operations started and not yet through their completion (each
// holds a strong handle on its result).
int32_t PendingAsyncOperations();

class TcpClient : public rt::Object {
  OLX_CLASS(TcpClient, rt::Object)

 public:
  corlib::TcpSocket* socket_;  // native, released by Close or the finalizer; under the client lock
  rt::Ref<NetworkStream> stream_;  // under the client lock
  int32_t family_;
  int32_t sendTimeout_;
  int32_t receiveTimeout_;
  int32_t sendBufferSize_;
  int32_t receiveBufferSize_;
  bool noDelay_;
  std::atomic<bool> disposed_;

  void ctor() { ctor(corlib::kFamilyInterNetwork); }
  void ctor(int32_t addressFamily);
  void ctor(rt::Ref<rt::String> host, int32_t port);

  void Connect(rt::Ref<rt::String> host, int32_t port);
  rt::Ref<AsyncResult> BeginConnect(rt::Ref<rt::String> host, int32_t port, rt::Ref<AsyncCallback> callback,
                                    rt::Ref<rt::Object> state);
  void EndConnect(rt::Ref<AsyncResult> result);
  rt::Ref<NetworkStream> GetStream();
  void Close();
  bool get_Connected();
  int32_t get_Available();

  int32_t get_SendTimeout() { return sendTimeout_; }
  void set_SendTimeout(int32_t ms) { sendTimeout_ = ms; }
  int32_t get_ReceiveTimeout() { return receiveTimeout_; }
  void set_ReceiveTimeout(int32_t ms) { receiveTimeout_ = ms; }
  int32_t get_SendBufferSize() { return sendBufferSize_; }
  void set_SendBufferSize(int32_t bytes);
  int32_t get_ReceiveBufferSize() { return receiveBufferSize_; }
  void set_ReceiveBufferSize(int32_t bytes);
  bool get_NoDelay() { return noDelay_; }
  void set_NoDelay(bool on);

  void Finalize() override;

  // A reference to the native socket for the caller to Release;
  // ObjectDisposedException once closed.
  corlib::TcpSocket* AcquireSocket();
};

class NetworkStream : public rt::Object {
  OLX_CLASS(NetworkStream, rt::Object)

 public:
  rt::Ref<TcpClient> client_;
  std::atomic<bool> closed_;

  bool get_CanRead() { return !closed_; }
  bool get_CanWrite() { return !closed_; }
  bool get_DataAvailable();
  // Blocks until at least one byte arrives; 0 when the peer closed.
  int32_t Read(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count);
  void Write(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count);
  rt::Ref<AsyncResult> BeginRead(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count,
                                 rt::Ref<AsyncCallback> callback, rt::Ref<rt::Object> state);
  int32_t EndRead(rt::Ref<AsyncResult> result);
  rt::Ref<AsyncResult> BeginWrite(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count,
                                  rt::Ref<AsyncCallback> callback, rt::Ref<rt::Object> state);
  void EndWrite(rt::Ref<AsyncResult> result);
  void Close();
};

}  // namespace sys
