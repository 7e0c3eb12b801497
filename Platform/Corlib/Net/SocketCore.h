#pragma once
// TCP over POSIX sockets for the class library's TcpClient and NetworkStream,
// and the worker threads that run their asynchronous operations.
//
// TcpSocket is reference counted (AddRef/Release) so an operation running on a
// worker keeps the descriptor alive while another thread closes the socket:
// Close() shuts the connection down, which wakes blocked calls (they answer
// OperationAborted), and the descriptor itself is closed with the last
// reference. Every call may come from any thread.
//
// Errors are reported in the class library's SocketError numbering, with the
// native errno kept beside it for messages.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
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
  // Shuts the connection down and wakes blocked calls; later calls answer
  // OperationAborted. Safe to call more than once.
  void Close();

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

 private:
  TcpSocket(int fd, int32_t family) : fd_(fd), family_(family) {}
  ~TcpSocket();
  SocketError Fail(int error);

  int fd_;
  int32_t family_;
  std::atomic<int> refs_{1};
  std::atomic<bool> connected_{false};
  std::atomic<bool> closed_{false};
  std::atomic<int> lastErrno_{0};
};

// Threads for the class library's asynchronous socket operations. A job runs
// on an idle worker or on a new one, so a blocked read never holds up a
// write. Each worker runs the start hook before its first job, and again
// before its next job whenever another hook was installed since (the managed
// layer attaches the thread to the runtime there).
class SocketWorkers {
 public:
  static void SetThreadStartHook(void (*hook)());
  static void Run(std::function<void()> job);
  // Workers started so far (they are kept and reused).
  static int ThreadCount();
};

}  // namespace corlib
