/*
 * Runs TCP connects, reads and writes on native sockets, either blocking or as Begin/End pairs. A
 * Begin call checks its arguments, makes an AsyncResult and starts the native operation with a
 * completion from Complete. That completion stores the outcome, wakes waiters and then runs the
 * callback; the End call waits, marks the result as used and turns a stored error into an
 * exception. Connects and transfers work on a reference of their own from AcquireSocket, so Close
 * can drop the client's reference meanwhile. Closing the client also closes its stream, and
 * closing the stream closes the client.
 */
#include "Platform/Corlib/System/TcpClient.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Register.h"
#include "Services/Logging/Logging.h"

namespace sys {
namespace {

using corlib::SocketError;
using corlib::SocketWorkers;
using corlib::TcpSocket;

// Completions touch managed objects and run callbacks, so a worker thread must be attached to the
// runtime before it runs one.
void AttachWorker() { rt::AttachThread(rt::CurrentDomain()); }

void InstallWorkerHook() { SocketWorkers::SetThreadStartHook(&AttachWorker); }

// Counts live Operation objects. The destructor frees the handle before lowering the count, so
// whoever sees the count fall finds that handle already freed.
std::atomic<int32_t> gPending{0};

// Guards every client's socket_ and stream_: Close on one thread, a completion on another.
std::mutex gClientLock;

// Gives back a socket reference when the scope ends.
struct Held {
  TcpSocket* s;
  // Takes over a reference the caller already owns, as AcquireSocket returns it, and adds none
  // itself.
  explicit Held(TcpSocket* socket) : s(socket) {}
  ~Held() { s->Release(); }
  // A copy would release the same reference twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  TcpSocket* operator->() const { return s; }
};

// An aborted operation is raised as ObjectDisposedException, other failures as SocketException
// with the native error. s may be null when no socket exists yet; the native error is then 0.
void RaiseIfFailed(SocketError e, const TcpSocket* s) {
  if (e == SocketError::Success) return;
  if (e == SocketError::OperationAborted) corlib::ThrowObjectDisposed("System.Net.Sockets.Socket");
  corlib::ThrowSocket(int32_t(e), s ? s->LastNativeError() : 0);
}

void CheckSocketBuffer(const rt::Ref<ByteArray>& buffer, int32_t offset, int32_t count) {
  if (!buffer) corlib::ThrowArgumentNull("buffer");
  if (offset < 0 || offset > buffer->Length()) corlib::ThrowArgumentOutOfRange("offset");
  // Compares with the space left instead of adding offset and count, which could overflow. The
  // offset check above keeps the difference from being negative: with 10 bytes and offset 4, count
  // may be 0 to 6, and offset 10 with count 0 is still valid.
  if (count < 0 || count > buffer->Length() - offset) corlib::ThrowArgumentOutOfRange("size");
}

// One operation in flight: its result stays rooted from the Begin call until
// the completion is done with it, however the completion ends.
class Operation {
 public:
  explicit Operation(AsyncResult* r) : handle_(rt::NewHandle(r, rt::kHandleStrong)) { gPending.fetch_add(1); }
  ~Operation() {
    rt::FreeHandle(handle_);
    gPending.fetch_sub(1);
  }
  // A copy would free the handle and lower the count a second time.
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  AsyncResult* Result() const { return static_cast<AsyncResult*>(rt::HandleTarget(handle_)); }

 private:
  uint32_t handle_;
};

// The completion of every Begin call: records the outcome, wakes End calls,
// then runs the callback. A managed exception from the callback is reported
// here; a native one reaches the worker, which reports it.
corlib::SocketCompletion Complete(TcpSocket* socket, const rt::Ref<AsyncResult>& ar) {
  InstallWorkerHook();
  // Shared because an Operation cannot be copied while the completion that captures it can; the
  // last copy to go frees the handle.
  std::shared_ptr<Operation> op = std::make_shared<Operation>(ar.get());
  return [op, socket](SocketError e, size_t transferred) {
    AsyncResult* r = op->Result();
    r->transferred_ = int32_t(transferred);
    r->socketError_ = int32_t(e);
    r->platformErrno_ = socket->LastNativeError();  // the operation's own reference keeps it
    // Has to follow the result fields: an End call reads them as soon as it sees completed_ set.
    // It also has to precede the callback, which usually calls EndRead or EndConnect itself and
    // would otherwise wait forever for its own completion.
    r->completed_.store(1);
    r->completed_.notify_all();
    // Without a callback the caller learns of the end through the End call or IsCompleted.
    if (!r->callback_) return;
    try {
      r->callback_->Invoke(r);
    } catch (rt::ManagedThrow& t) {
      // Nothing above a worker can catch it: report where it came from and go on.
      const std::string text = rt::StringToUtf8(t.get()->ToString());
      ReportLogEntryFormat(kLogModeError | kLogModeException, 0, __FILE__, __LINE__,
                           "Unhandled exception in a socket completion: %s", text.c_str());
    }
  };
}

rt::Ref<AsyncResult> NewResult(rt::Object* owner, rt::Ref<AsyncCallback> callback, rt::Ref<rt::Object> state) {
  rt::Ref<AsyncResult> ar = rt::New<AsyncResult>();
  // Finish compares this owner, so that a result can be ended only on the object that started it.
  ar->owner_ = owner;
  ar->callback_ = callback;
  ar->asyncState_ = state;
  return ar;
}

// Shared by BeginRead and BeginWrite. A closed stream, a bad range or a closed client throws right
// here, before anything is started; an error the operation reports later is stored in the result
// for the End call.
rt::Ref<AsyncResult> BeginTransfer(NetworkStream* stream, bool send, rt::Ref<ByteArray> buffer, int32_t offset,
                                   int32_t count, rt::Ref<AsyncCallback> callback, rt::Ref<rt::Object> state) {
  if (stream->closed_) corlib::ThrowObjectDisposed("System.Net.Sockets.NetworkStream");
  CheckSocketBuffer(buffer, offset, count);
  rt::Ref<AsyncResult> ar = NewResult(stream, callback, state);
  // Needed for lifetime, not just as a record: the native operation works on a raw pointer into
  // this array, and the strong handle on the result keeps the array reachable.
  ar->buffer_ = buffer;
  ar->offset_ = offset;
  ar->count_ = count;
  Held s(stream->client_->AcquireSocket());
  uint8_t* bytes = buffer->Items() + offset;  // the result roots the buffer until the completion ran
  if (send)
    s->BeginSend(bytes, size_t(count), Complete(s.s, ar));
  else
    s->BeginReceive(bytes, size_t(count), Complete(s.s, ar));
  return ar;
}

// Checks and waits for all End calls. The raw pointer it returns stays good only while the caller
// holds its own reference to the result.
AsyncResult* Finish(const rt::Ref<AsyncResult>& ar, rt::Object* owner) {
  if (!ar) corlib::ThrowArgumentNull("asyncResult");
  if (ar->owner_.get() != owner) corlib::ThrowArgument("The IAsyncResult object was not returned from the corresponding asynchronous method on this class.");
  if (ar->ended_) corlib::ThrowInvalidOperation("EndReceive can only be called once for each asynchronous operation.");
  ar->Wait();
  // Set before the caller looks at the error, so a second End call raises
  // InvalidOperationException even when the first one threw a socket error.
  ar->ended_ = true;
  return ar.get();
}

}  // namespace

int32_t PendingAsyncOperations() { return gPending.load(); }

// The atomic wait sleeps while the value is 0, and the loop checks again after each wake.
// completed_ is not set back to 0, so a finished result returns at once.
void AsyncResult::Wait() {
  while (completed_.load() == 0) completed_.wait(0);
}

// Wakes all waiters and stays signaled: WaitOne does not use the signal up, only Reset clears it.
bool ManualResetEvent::Set() {
  signaled_.store(1);
  signaled_.notify_all();
  return true;
}

bool ManualResetEvent::Reset() {
  signaled_.store(0);
  return true;
}

bool ManualResetEvent::WaitOne(int32_t ms) {
  if (ms < -1) corlib::ThrowArgumentOutOfRange("millisecondsTimeout");
  if (ms == -1) {
    while (signaled_.load() == 0) signaled_.wait(0);
    return true;
  }
  // std::atomic::wait takes no time limit, so a limited wait polls about once a millisecond. The
  // steady clock keeps changes of the system time from stretching or cutting it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The signal is tested before the deadline, so a wait of 0 ms returns true on a set event and
  // otherwise false without sleeping.
  while (signaled_.load() == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void TcpClient::ctor(int32_t addressFamily) {
  if (addressFamily != corlib::kFamilyInterNetwork && addressFamily != corlib::kFamilyInterNetworkV6)
    corlib::ThrowArgument("Invalid address family.\nParameter name: family");
  SocketError e;
  socket_ = TcpSocket::Create(addressFamily, &e);
  // Passes null because there may be no socket to ask for a native error.
  RaiseIfFailed(e, nullptr);
  family_ = addressFamily;
  // The two sizes are only recorded for the getters; the socket is told nothing until a setter is
  // called.
  sendBufferSize_ = 8192;
  receiveBufferSize_ = 8192;
}

// Blocks until the IPv4 connect ends and throws if it fails.
void TcpClient::ctor(rt::Ref<rt::String> host, int32_t port) {
  ctor(corlib::kFamilyInterNetwork);
  Connect(host, port);
}

TcpSocket* TcpClient::AcquireSocket() {
  {
    std::lock_guard guard(gClientLock);
    if (!disposed_ && socket_ != nullptr) {
      // Must happen under the lock: otherwise Close could release the last reference between
      // reading the pointer and adding to it.
      socket_->AddRef();
      return socket_;
    }
  }
  corlib::ThrowObjectDisposed("System.Net.Sockets.TcpClient");
}

void TcpClient::Connect(rt::Ref<rt::String> host, int32_t port) {
  if (!host) corlib::ThrowArgumentNull("hostname");
  if (port < 0 || port > 65535) corlib::ThrowArgumentOutOfRange("port");
  Held s(AcquireSocket());
  RaiseIfFailed(s->Connect(rt::StringToUtf8(host.get()), port, -1), s.s);
}

rt::Ref<AsyncResult> TcpClient::BeginConnect(rt::Ref<rt::String> host, int32_t port, rt::Ref<AsyncCallback> callback,
                                             rt::Ref<rt::Object> state) {
  if (!host) corlib::ThrowArgumentNull("host");
  if (port < 0 || port > 65535) corlib::ThrowArgumentOutOfRange("port");
  // A closed client throws here, before a result or a pending operation exists.
  Held s(AcquireSocket());
  rt::Ref<AsyncResult> ar = NewResult(this, callback, state);
  // The host text travels as native bytes: nothing managed hides in the job.
  s->BeginConnect(rt::StringToUtf8(host.get()), port, Complete(s.s, ar));
  return ar;
}

void TcpClient::EndConnect(rt::Ref<AsyncResult> result) {
  AsyncResult* r = Finish(result, this);
  // Uses the error values saved by the completion, since the client may have let go of its socket
  // by now.
  if (r->socketError_ != 0) {
    if (SocketError(r->socketError_) == SocketError::OperationAborted)
      corlib::ThrowObjectDisposed("System.Net.Sockets.Socket");
    corlib::ThrowSocket(r->socketError_, r->platformErrno_);
  }
}

rt::Ref<NetworkStream> TcpClient::GetStream() {
  Held s(AcquireSocket());
  if (!s->Connected()) corlib::ThrowInvalidOperation("The operation is not allowed on non-connected sockets.");
  rt::Ref<NetworkStream> fresh = rt::New<NetworkStream>();  // allocated outside the lock
  fresh->client_ = this;
  std::lock_guard guard(gClientLock);
  // Close may have run since the socket was acquired. It has then already looked at stream_ and
  // will not mark this new stream, so the stream starts out closed.
  if (disposed_) fresh->closed_ = true;
  // If another thread stored a stream first, that one is kept and fresh is dropped, so callers
  // share one stream.
  if (!stream_) stream_ = fresh;
  return stream_;
}

void TcpClient::Close() {
  TcpSocket* socket = nullptr;
  rt::Ref<NetworkStream> stream;
  {
    std::lock_guard guard(gClientLock);
    // Only the first call gets past this, so the client's reference is released once, whether
    // Close, the stream or the finalizer comes first.
    if (disposed_.exchange(true)) return;
    stream = stream_;
    socket = socket_;
    socket_ = nullptr;
  }
  // Sets the flag directly, since the stream's own Close would call back into this client.
  if (stream) stream->closed_ = true;
  if (socket != nullptr) {
    // Runs outside the lock, so a completion that needs the lock, for example to ask
    // get_Connected, is not held up.
    socket->Close();
    socket->Release();  // pending operations hold their own references
  }
}

// Answers false for a closed client instead of throwing. The lock keeps Close from releasing the
// socket during the call.
bool TcpClient::get_Connected() {
  std::lock_guard guard(gClientLock);
  return !disposed_ && socket_ != nullptr && socket_->Connected();
}

// The temporary Held lives until the end of the full expression, so the reference is given back
// after Available has returned.
int32_t TcpClient::get_Available() { return Held(AcquireSocket())->Available(); }

void TcpClient::set_SendBufferSize(int32_t bytes) {
  Held s(AcquireSocket());
  RaiseIfFailed(s->SetSendBufferSize(bytes), s.s);
  // Recorded only after the socket accepted it; on failure the getter keeps the old size. The next
  // two setters follow the same order.
  sendBufferSize_ = bytes;
}

void TcpClient::set_ReceiveBufferSize(int32_t bytes) {
  Held s(AcquireSocket());
  RaiseIfFailed(s->SetReceiveBufferSize(bytes), s.s);
  receiveBufferSize_ = bytes;
}

void TcpClient::set_NoDelay(bool on) {
  Held s(AcquireSocket());
  RaiseIfFailed(s->SetNoDelay(on), s.s);
  noDelay_ = on;
}

void TcpClient::Finalize() { Close(); }

bool NetworkStream::get_DataAvailable() { return client_->get_Available() > 0; }

int32_t NetworkStream::Read(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) {
  if (closed_) corlib::ThrowObjectDisposed("System.Net.Sockets.NetworkStream");
  CheckSocketBuffer(buffer, offset, count);
  // Keeps the native socket alive for the whole blocking call, even if another thread closes the
  // client meanwhile.
  Held s(client_->AcquireSocket());
  size_t n = 0;
  RaiseIfFailed(s->Receive(buffer->Items() + offset, size_t(count), &n), s.s);
  return int32_t(n);
}

void NetworkStream::Write(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) {
  if (closed_) corlib::ThrowObjectDisposed("System.Net.Sockets.NetworkStream");
  CheckSocketBuffer(buffer, offset, count);
  Held s(client_->AcquireSocket());
  RaiseIfFailed(s->Send(buffer->Items() + offset, size_t(count)), s.s);
}

rt::Ref<AsyncResult> NetworkStream::BeginRead(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count,
                                              rt::Ref<AsyncCallback> callback, rt::Ref<rt::Object> state) {
  return BeginTransfer(this, false, buffer, offset, count, callback, state);
}

int32_t NetworkStream::EndRead(rt::Ref<AsyncResult> result) {
  AsyncResult* r = Finish(result, this);
  if (r->socketError_ != 0) {
    if (SocketError(r->socketError_) == SocketError::OperationAborted)
      corlib::ThrowObjectDisposed("System.Net.Sockets.NetworkStream");
    corlib::ThrowSocket(r->socketError_, r->platformErrno_);
  }
  return r->transferred_;
}

rt::Ref<AsyncResult> NetworkStream::BeginWrite(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count,
                                               rt::Ref<AsyncCallback> callback, rt::Ref<rt::Object> state) {
  return BeginTransfer(this, true, buffer, offset, count, callback, state);
}

// Same wait, checks and errors as a read; the byte count is dropped.
void NetworkStream::EndWrite(rt::Ref<AsyncResult> result) { EndRead(result); }

void NetworkStream::Close() {
  if (closed_.exchange(true)) return;
  client_->Close();
}

OLX_REGISTER_NAMED(AsyncResult, "AsyncResult", "System.Runtime.Remoting.Messaging", rt::kCoreImageName) {
  c.property("AsyncState", &AsyncResult::get_AsyncState);
  c.property("IsCompleted", &AsyncResult::get_IsCompleted);
}
OLX_REGISTER_NAMED(ManualResetEvent, "ManualResetEvent", "System.Threading", rt::kCoreImageName) {
  c.ctor(&ManualResetEvent::ctor);
  c.method("Set", &ManualResetEvent::Set);
  c.method("Reset", &ManualResetEvent::Reset);
}
OLX_REGISTER_NAMED(TcpClient, "TcpClient", "System.Net.Sockets", rt::kCoreImageName) {
  // ctor is overloaded, so rt::overload names the signature that is meant.
  c.ctor(rt::overload<void()>(&TcpClient::ctor));
  c.ctor(rt::overload<void(int32_t)>(&TcpClient::ctor));
  c.method("Connect", &TcpClient::Connect);
  c.method("GetStream", &TcpClient::GetStream);
  c.method("Close", &TcpClient::Close);
  c.property("Connected", &TcpClient::get_Connected);
}
OLX_REGISTER_NAMED(NetworkStream, "NetworkStream", "System.Net.Sockets", rt::kCoreImageName) {
  c.field("client", &NetworkStream::client_, rt::Private);
  c.method("Read", &NetworkStream::Read);
  c.method("Write", &NetworkStream::Write);
  c.method("Close", &NetworkStream::Close);
}

}  // namespace sys
