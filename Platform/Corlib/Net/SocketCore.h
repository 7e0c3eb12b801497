#pragma once
// TCP over POSIX sockets for the class library's TcpClient and NetworkStream,
// and the threads that run their asynchronous operations.
//
// TcpSocket is reference counted (AddRef/Release) so an operation in flight
// keeps the descriptor alive while another thread closes the socket: Close()
// shuts the connection down, which wakes blocked calls and ends every queued
// asynchronous operation (they answer OperationAborted); the descriptor itself
// is closed with the last reference. Every call may come from any thread.
//
// Asynchronous operations never hold a thread while they wait: one poller
// thread watches the descriptors and does the non-blocking transfers, and the
// completions run on a bounded set of workers (SocketWorkers). Sends on one
// socket leave in the order they were started, and so do receives.
//
// Errors are reported in the class library's SocketError numbering, with the
// native errno kept beside it for messages.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <string_view>

namespace corlib {

enum class SocketError : int32_t {
  Success = 0,
  OperationAborted = 995,
  Interrupted = 10004,
  AccessDenied = 10013,
  InvalidArgument = 10022,
  WouldBlock = 10035,
  InProgress = 10036,
  NotSocket = 10038,
  AddressFamilyNotSupported = 10047,
  AddressAlreadyInUse = 10048,
  AddressNotAvailable = 10049,
  NetworkDown = 10050,
  NetworkUnreachable = 10051,
  ConnectionAborted = 10053,
  ConnectionReset = 10054,
  NoBufferSpaceAvailable = 10055,
  IsConnected = 10056,
  NotConnected = 10057,
  Shutdown = 10058,
  TimedOut = 10060,
  ConnectionRefused = 10061,
  HostDown = 10064,
  HostUnreachable = 10065,
  HostNotFound = 11001,
  TryAgain = 11002,
  NoData = 11004,
  Other = -1,
};

SocketError SocketErrorFromErrno(int error);
// The class library's message for an error ("Connection refused", ...).
std::string_view SocketErrorMessage(SocketError error);

// Runs once per asynchronous operation, on a socket worker: its error and the
// bytes it moved (a send that succeeded moved all of them).
using SocketCompletion = std::function<void(SocketError error, size_t transferred)>;

// Address families as the class library numbers them.
inline constexpr int32_t kFamilyInterNetwork = 2;
inline constexpr int32_t kFamilyInterNetworkV6 = 23;

class TcpSocket {
 public:
  // Null with InvalidArgument... for a family other than 2 or 23.
  static TcpSocket* Create(int32_t family, SocketError* error);

  void AddRef();
  void Release();

  // Resolves `host` (address text or name) and connects to the first address
  // that answers within `timeoutMs` (negative: no limit).
  SocketError Connect(std::string_view host, int32_t port, int32_t timeoutMs);
  // Sends all of `bytes` unless the connection fails.
  SocketError Send(const uint8_t* bytes, size_t count);
  // Blocks until at least one byte arrives; *received 0 means the peer closed.
  SocketError Receive(uint8_t* bytes, size_t count, size_t* received);
  // Shuts the connection down, wakes blocked calls and ends queued
  // asynchronous operations; later calls answer OperationAborted. Safe to
  // call more than once.
  void Close();

  // Asynchronous forms. Each returns at once and runs `done` exactly once on a
  // socket worker, never on the calling thread. The bytes must stay valid
  // until then. A connect tries each address of `host` in turn, without limit
  // of time (the platform gives up on its own).
  void BeginConnect(std::string host, int32_t port, SocketCompletion done);
  void BeginSend(const uint8_t* bytes, size_t count, SocketCompletion done);
  void BeginReceive(uint8_t* bytes, size_t count, SocketCompletion done);

  // Socket options (SO_SNDBUF, SO_RCVBUF, TCP_NODELAY).
  SocketError SetSendBufferSize(int32_t bytes);
  SocketError SetReceiveBufferSize(int32_t bytes);
  SocketError SetNoDelay(bool on);

  // Bytes that can be read without blocking.
  int32_t Available() const;

  bool Connected() const { return connected_.load(); }
  bool Closed() const { return closed_.load(); }
  int LastNativeError() const { return lastErrno_.load(); }
  int32_t Family() const { return family_; }

  // Asynchronous work still queued on this socket.
  int PendingOperations() const;

 private:
  friend class SocketPoller;
  struct Queues;
  struct Finished;

  TcpSocket(int fd, int32_t family);
  ~TcpSocket();
  SocketError Fail(int error);
  bool FreshDescriptor(int* error);
  void StartConnect();
  void Drain(bool send);
  void Queue(bool send, uint8_t* bytes, size_t count, SocketCompletion done);
  void Post(std::vector<Finished>& finished);
  bool AddRefIfAlive();
  // Moves queued work forward after the poller saw `events` (or a new job arrived).
  void Progress(uint32_t events);
  void Finish(SocketCompletion done, SocketError error, size_t transferred);

  int fd_;
  Queues* queues_;  // guarded by its own lock; see SocketCore.cpp
  int32_t family_;
  std::atomic<int> refs_{1};
  std::atomic<bool> connected_{false};
  std::atomic<bool> closed_{false};
  std::atomic<int> lastErrno_{0};
};

// The worker threads that run completions (and any job given to Run). At most
// kMaxThreads exist; they start when jobs wait and no worker is idle, and are
// kept for later jobs. A job that blocks holds its worker, so completions do
// their work and return. A job that throws is reported and the worker goes on.
// Each worker runs the start hook before its first job, and again before its
// next job whenever another hook was installed since (the managed layer
// attaches the thread to the runtime there).
class SocketWorkers {
 public:
  static constexpr int kMaxThreads = 4;
  static void SetThreadStartHook(void (*hook)());
  static void Run(std::function<void()> job);
  // Workers started so far (never more than kMaxThreads).
  static int ThreadCount();
  // Workers running a job now, plus jobs waiting for a worker.
  static int BusyCount();
};

}  // namespace corlib
