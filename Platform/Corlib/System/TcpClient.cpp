#include "Platform/Corlib/System/TcpClient.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/Services/Logging/Logging.h"

namespace sys {
namespace {

using corlib::SocketError;
using corlib::SocketWorkers;
using corlib::TcpSocket;

void AttachWorker() { rt::AttachThread(rt::CurrentDomain()); }

void InstallWorkerHook() { SocketWorkers::SetThreadStartHook(&AttachWorker); }

void RaiseIfFailed(SocketError e, const TcpSocket* s) {
  if (e == SocketError::Success) return;
  if (e == SocketError::OperationAborted) corlib::ThrowObjectDisposed("System.Net.Sockets.Socket");
  corlib::ThrowSocket(int32_t(e), s ? s->LastNativeError() : 0);
}

void CheckBuffer(const rt::Ref<ByteArray>& buffer, int32_t offset, int32_t count) {
  if (!buffer) corlib::ThrowArgumentNull("buffer");
  if (offset < 0 || offset > buffer->Length()) corlib::ThrowArgumentOutOfRange("offset");
  if (count < 0 || count > buffer->Length() - offset) corlib::ThrowArgumentOutOfRange("size");
}

// Starts `work` on a worker. The result stays rooted by a strong handle until
// its callback has run; the socket by its own reference.
template <class Work>
rt::Ref<AsyncResult> Start(TcpSocket* socket, rt::Ref<AsyncResult> ar, Work work) {
  InstallWorkerHook();
  const uint32_t handle = rt::NewHandle(ar.get(), rt::kHandleStrong);
  socket->AddRef();
  SocketWorkers::Run([handle, socket, work] {
    auto* r = static_cast<AsyncResult*>(rt::HandleTarget(handle));
    const SocketError e = work(socket, r);
    r->socketError_ = int32_t(e);
    r->platformErrno_ = socket->LastNativeError();
    socket->Release();
    r->completed_.store(1);
    r->completed_.notify_all();
    if (r->callback_) {
      try {
        r->callback_->Invoke(r);
      } catch (rt::ManagedThrow& t) {
        // Nothing above a worker can catch it: report where it came from and go on.
        const std::string text = rt::StringToUtf8(t.get()->ToString());
        ReportLogEntryFormat(kLogModeError | kLogModeException, 0, __FILE__, __LINE__,
                             "Unhandled exception in a socket completion: %s", text.c_str());
      }
    }
    rt::FreeHandle(handle);
  });
  return ar;
}

rt::Ref<AsyncResult> NewResult(rt::Object* owner, rt::Ref<AsyncCallback> callback, rt::Ref<rt::Object> state) {
  rt::Ref<AsyncResult> ar = rt::New<AsyncResult>();
  ar->owner_ = owner;
  ar->callback_ = callback;
  ar->asyncState_ = state;
  return ar;
}

template <class Work>
rt::Ref<AsyncResult> BeginTransfer(NetworkStream* stream, rt::Ref<ByteArray> buffer, int32_t offset, int32_t count,
                                   rt::Ref<AsyncCallback> callback, rt::Ref<rt::Object> state, Work work) {
  if (stream->closed_) corlib::ThrowObjectDisposed("System.Net.Sockets.NetworkStream");
  CheckBuffer(buffer, offset, count);
  rt::Ref<AsyncResult> ar = NewResult(stream, callback, state);
  ar->buffer_ = buffer;
  ar->offset_ = offset;
  ar->count_ = count;
  return Start(stream->client_->Socket(), ar, work);
}

AsyncResult* Finish(const rt::Ref<AsyncResult>& ar, rt::Object* owner) {
  if (!ar) corlib::ThrowArgumentNull("asyncResult");
  if (ar->owner_.get() != owner) corlib::ThrowArgument("The IAsyncResult object was not returned from the corresponding asynchronous method on this class.");
  if (ar->ended_) corlib::ThrowInvalidOperation("EndReceive can only be called once for each asynchronous operation.");
  ar->Wait();
  ar->ended_ = true;
  return ar.get();
}

}  // namespace

void AsyncResult::Wait() {
  while (completed_.load() == 0) completed_.wait(0);
}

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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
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
  RaiseIfFailed(e, nullptr);
  family_ = addressFamily;
  sendBufferSize_ = 8192;
  receiveBufferSize_ = 8192;
}

void TcpClient::ctor(rt::Ref<rt::String> host, int32_t port) {
  ctor(corlib::kFamilyInterNetwork);
  Connect(host, port);
}

TcpSocket* TcpClient::Socket() {
  if (disposed_ || socket_ == nullptr) corlib::ThrowObjectDisposed("System.Net.Sockets.TcpClient");
  return socket_;
}

void TcpClient::Connect(rt::Ref<rt::String> host, int32_t port) {
  if (!host) corlib::ThrowArgumentNull("hostname");
  if (port < 0 || port > 65535) corlib::ThrowArgumentOutOfRange("port");
  TcpSocket* s = Socket();
  RaiseIfFailed(s->Connect(rt::StringToUtf8(host.get()), port, -1), s);
}

rt::Ref<AsyncResult> TcpClient::BeginConnect(rt::Ref<rt::String> host, int32_t port, rt::Ref<AsyncCallback> callback,
                                             rt::Ref<rt::Object> state) {
  if (!host) corlib::ThrowArgumentNull("host");
  if (port < 0 || port > 65535) corlib::ThrowArgumentOutOfRange("port");
  TcpSocket* s = Socket();
  rt::Ref<AsyncResult> ar = NewResult(this, callback, state);
  // The host text travels as native bytes: nothing managed hides in the job.
  const std::string name = rt::StringToUtf8(host.get());
  return Start(s, ar, [name, port](TcpSocket* socket, AsyncResult*) { return socket->Connect(name, port, -1); });
}

void TcpClient::EndConnect(rt::Ref<AsyncResult> result) {
  AsyncResult* r = Finish(result, this);
  if (r->socketError_ != 0) {
    if (SocketError(r->socketError_) == SocketError::OperationAborted)
      corlib::ThrowObjectDisposed("System.Net.Sockets.Socket");
    corlib::ThrowSocket(r->socketError_, r->platformErrno_);
  }
}

rt::Ref<NetworkStream> TcpClient::GetStream() {
  TcpSocket* s = Socket();
  if (!s->Connected()) corlib::ThrowInvalidOperation("The operation is not allowed on non-connected sockets.");
  if (!stream_) {
    stream_ = rt::New<NetworkStream>();
    stream_->client_ = this;
  }
  return stream_;
}

void TcpClient::Close() {
  if (disposed_) return;
  disposed_ = true;
  if (stream_) stream_->closed_ = true;
  if (socket_ != nullptr) {
    socket_->Close();
    socket_->Release();  // pending operations hold their own references
    socket_ = nullptr;
  }
}

bool TcpClient::get_Connected() { return !disposed_ && socket_ != nullptr && socket_->Connected(); }

int32_t TcpClient::get_Available() { return Socket()->Available(); }

void TcpClient::set_SendBufferSize(int32_t bytes) {
  RaiseIfFailed(Socket()->SetSendBufferSize(bytes), socket_);
  sendBufferSize_ = bytes;
}

void TcpClient::set_ReceiveBufferSize(int32_t bytes) {
  RaiseIfFailed(Socket()->SetReceiveBufferSize(bytes), socket_);
  receiveBufferSize_ = bytes;
}

void TcpClient::set_NoDelay(bool on) {
  RaiseIfFailed(Socket()->SetNoDelay(on), socket_);
  noDelay_ = on;
}

void TcpClient::Finalize() { Close(); }

bool NetworkStream::get_DataAvailable() { return client_->get_Available() > 0; }

int32_t NetworkStream::Read(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) {
  if (closed_) corlib::ThrowObjectDisposed("System.Net.Sockets.NetworkStream");
  CheckBuffer(buffer, offset, count);
  TcpSocket* s = client_->Socket();
  size_t n = 0;
  RaiseIfFailed(s->Receive(buffer->Items() + offset, size_t(count), &n), s);
  return int32_t(n);
}

void NetworkStream::Write(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) {
  if (closed_) corlib::ThrowObjectDisposed("System.Net.Sockets.NetworkStream");
  CheckBuffer(buffer, offset, count);
  TcpSocket* s = client_->Socket();
  RaiseIfFailed(s->Send(buffer->Items() + offset, size_t(count)), s);
}

rt::Ref<AsyncResult> NetworkStream::BeginRead(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count,
                                              rt::Ref<AsyncCallback> callback, rt::Ref<rt::Object> state) {
  return BeginTransfer(this, buffer, offset, count, callback, state, [](TcpSocket* socket, AsyncResult* r) {
    size_t n = 0;
    const SocketError e = socket->Receive(r->buffer_->Items() + r->offset_, size_t(r->count_), &n);
    r->transferred_ = int32_t(n);
    return e;
  });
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
  return BeginTransfer(this, buffer, offset, count, callback, state, [](TcpSocket* socket, AsyncResult* r) {
    const SocketError e = socket->Send(r->buffer_->Items() + r->offset_, size_t(r->count_));
    r->transferred_ = e == SocketError::Success ? r->count_ : 0;
    return e;
  });
}

void NetworkStream::EndWrite(rt::Ref<AsyncResult> result) { EndRead(result); }

void NetworkStream::Close() {
  if (closed_) return;
  closed_ = true;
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
