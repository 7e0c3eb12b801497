#include "Platform/Corlib/Net/SocketCore.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace corlib {
namespace {

int NativeFamily(int32_t family) { return family == kFamilyInterNetworkV6 ? AF_INET6 : AF_INET; }

int NewDescriptor(int32_t family) { return ::socket(NativeFamily(family), SOCK_STREAM | SOCK_CLOEXEC, 0); }

bool SetBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

// Non-blocking connect bounded by the timeout; answers an errno (0 = connected).
int ConnectWithin(int fd, const sockaddr* address, socklen_t length, int32_t timeoutMs) {
  if (!SetBlocking(fd, false)) return errno;
  int error = 0;
  if (::connect(fd, address, length) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int r;
      do {
        r = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
      } while (r < 0 && errno == EINTR);
      if (r == 0) {
        error = ETIMEDOUT;
      } else if (r < 0) {
        error = errno;
      } else {
        socklen_t len = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
      }
    }
  }
  if (error == 0 && !SetBlocking(fd, true)) error = errno;
  return error;
}

}  // namespace

SocketError SocketErrorFromErrno(int e) {
  switch (e) {
    case 0: return SocketError::Success;
    case EINTR: return SocketError::Interrupted;
    case EACCES: case EPERM: return SocketError::AccessDenied;
    case EINVAL: return SocketError::InvalidArgument;
    case EAGAIN: return SocketError::WouldBlock;
    case EINPROGRESS: case EALREADY: return SocketError::InProgress;
    case ENOTSOCK: case EBADF: return SocketError::NotSocket;
    case EAFNOSUPPORT: return SocketError::AddressFamilyNotSupported;
    case EADDRINUSE: return SocketError::AddressAlreadyInUse;
    case EADDRNOTAVAIL: return SocketError::AddressNotAvailable;
    case ENETDOWN: return SocketError::NetworkDown;
    case ENETUNREACH: return SocketError::NetworkUnreachable;
    case ECONNABORTED: return SocketError::ConnectionAborted;
    case ECONNRESET: case EPIPE: return SocketError::ConnectionReset;
    case ENOBUFS: case ENOMEM: return SocketError::NoBufferSpaceAvailable;
    case EISCONN: return SocketError::IsConnected;
    case ENOTCONN: return SocketError::NotConnected;
    case ESHUTDOWN: return SocketError::Shutdown;
    case ETIMEDOUT: return SocketError::TimedOut;
    case ECONNREFUSED: return SocketError::ConnectionRefused;
    case EHOSTDOWN: return SocketError::HostDown;
    case EHOSTUNREACH: return SocketError::HostUnreachable;
    default: return SocketError::Other;
  }
}

std::string_view SocketErrorMessage(SocketError error) {
  switch (error) {
    case SocketError::Success: return "The operation completed successfully";
    case SocketError::OperationAborted: return "The socket was closed during the operation";
    case SocketError::Interrupted: return "Interrupted function call";
    case SocketError::AccessDenied: return "Access denied";
    case SocketError::InvalidArgument: return "Invalid arguments";
    case SocketError::WouldBlock: return "Operation would block";
    case SocketError::InProgress: return "Operation now in progress";
    case SocketError::NotSocket: return "The descriptor is not a socket";
    case SocketError::AddressFamilyNotSupported: return "Address family not supported by protocol family";
    case SocketError::AddressAlreadyInUse: return "Address already in use";
    case SocketError::AddressNotAvailable: return "Cannot assign requested address";
    case SocketError::NetworkDown: return "Network is down";
    case SocketError::NetworkUnreachable: return "Network is unreachable";
    case SocketError::ConnectionAborted: return "Software caused connection abort";
    case SocketError::ConnectionReset: return "Connection reset by peer";
    case SocketError::NoBufferSpaceAvailable: return "No buffer space available";
    case SocketError::IsConnected: return "Socket is already connected";
    case SocketError::NotConnected: return "Socket is not connected";
    case SocketError::Shutdown: return "Cannot send after socket shutdown";
    case SocketError::TimedOut: return "Connection timed out";
    case SocketError::ConnectionRefused: return "Connection refused";
    case SocketError::HostDown: return "Host is down";
    case SocketError::HostUnreachable: return "No route to host";
    case SocketError::HostNotFound: return "No such host is known";
    case SocketError::TryAgain: return "Host not found, try again";
    case SocketError::NoData: return "The requested name is valid, but no data of the requested type was found";
    case SocketError::Other: break;
  }
  return "An unknown socket error occurred";
}

TcpSocket* TcpSocket::Create(int32_t family, SocketError* error) {
  if (family != kFamilyInterNetwork && family != kFamilyInterNetworkV6) {
    *error = SocketError::AddressFamilyNotSupported;
    return nullptr;
  }
  const int fd = NewDescriptor(family);
  if (fd < 0) {
    *error = SocketErrorFromErrno(errno);
    return nullptr;
  }
  *error = SocketError::Success;
  return new TcpSocket(fd, family);
}

TcpSocket::~TcpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

void TcpSocket::AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }

void TcpSocket::Release() {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

SocketError TcpSocket::Fail(int error) {
  lastErrno_.store(error);
  if (closed_.load()) return SocketError::OperationAborted;
  return SocketErrorFromErrno(error);
}

SocketError TcpSocket::Connect(std::string_view host, int32_t port, int32_t timeoutMs) {
  if (closed_.load()) return SocketError::OperationAborted;
  if (connected_.load()) return SocketError::IsConnected;
  if (port < 0 || port > 65535) return SocketError::InvalidArgument;
  addrinfo hints{};
  hints.ai_family = NativeFamily(family_);
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = family_ == kFamilyInterNetworkV6 ? AI_V4MAPPED : 0;
  addrinfo* list = nullptr;
  const std::string name(host);
  const std::string service = std::to_string(port);
  const int rc = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) {
    if (rc == EAI_SYSTEM) return Fail(errno);
    lastErrno_.store(rc);
    return rc == EAI_AGAIN ? SocketError::TryAgain
           : rc == EAI_NODATA ? SocketError::NoData
                              : SocketError::HostNotFound;
  }
  int error = EHOSTUNREACH;
  bool first = true;
  for (addrinfo* a = list; a; a = a->ai_next) {
    if (!first) {
      // A failed connect leaves the descriptor unusable: swap in a fresh one
      // under the same number, so Close() from another thread still finds it.
      const int fresh = NewDescriptor(family_);
      if (fresh < 0) {
        error = errno;
        break;
      }
      ::dup3(fresh, fd_, O_CLOEXEC);
      ::close(fresh);
    }
    first = false;
    error = ConnectWithin(fd_, a->ai_addr, a->ai_addrlen, timeoutMs);
    if (error == 0 || closed_.load()) break;
  }
  ::freeaddrinfo(list);
  if (error != 0) return Fail(error);
  if (closed_.load()) return SocketError::OperationAborted;
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  connected_.store(true);
  return SocketError::Success;
}

SocketError TcpSocket::Send(const uint8_t* bytes, size_t count) {
  if (closed_.load()) return SocketError::OperationAborted;
  if (!connected_.load()) return SocketError::NotConnected;
  size_t sent = 0;
  while (sent < count) {
    const ssize_t n = ::send(fd_, bytes + sent, count - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      connected_.store(false);
      return Fail(errno);
    }
    sent += size_t(n);
  }
  return closed_.load() ? SocketError::OperationAborted : SocketError::Success;
}

SocketError TcpSocket::Receive(uint8_t* bytes, size_t count, size_t* received) {
  *received = 0;
  if (closed_.load()) return SocketError::OperationAborted;
  if (!connected_.load()) return SocketError::NotConnected;
  ssize_t n;
  do {
    n = ::recv(fd_, bytes, count, 0);
  } while (n < 0 && errno == EINTR);
  if (closed_.load()) return SocketError::OperationAborted;
  if (n < 0) {
    connected_.store(false);
    return Fail(errno);
  }
  if (n == 0 && count > 0) connected_.store(false);
  *received = size_t(n);
  return SocketError::Success;
}

namespace {

SocketError SetInt(int fd, int level, int name, int value) {
  return ::setsockopt(fd, level, name, &value, sizeof value) == 0 ? SocketError::Success : SocketErrorFromErrno(errno);
}

}  // namespace

SocketError TcpSocket::SetSendBufferSize(int32_t bytes) { return SetInt(fd_, SOL_SOCKET, SO_SNDBUF, bytes); }
SocketError TcpSocket::SetReceiveBufferSize(int32_t bytes) { return SetInt(fd_, SOL_SOCKET, SO_RCVBUF, bytes); }
SocketError TcpSocket::SetNoDelay(bool on) { return SetInt(fd_, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }

int32_t TcpSocket::Available() const {
  int n = 0;
  if (closed_.load() || ::ioctl(fd_, FIONREAD, &n) != 0) return 0;
  return n;
}

void TcpSocket::Close() {
  if (closed_.exchange(true)) return;
  connected_.store(false);
  ::shutdown(fd_, SHUT_RDWR);
}

// ---- Workers ---------------------------------------------------------------

namespace {

struct WorkerState {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  int idle = 0;
  int threads = 0;
  std::atomic<void (*)()> startHook{nullptr};
};

// Never destroyed: detached workers may still wait on it while the process exits.
WorkerState& Workers() {
  static WorkerState* state = new WorkerState;
  return *state;
}

void WorkerLoop() {
  WorkerState& w = Workers();
  void (*ran)() = nullptr;  // the start hook this thread has run
  std::unique_lock lock(w.mutex);
  for (;;) {
    ++w.idle;
    w.wake.wait(lock, [&] { return !w.jobs.empty(); });
    --w.idle;
    std::function<void()> job = std::move(w.jobs.front());
    w.jobs.pop_front();
    lock.unlock();
    // A hook installed after this thread started still runs before its next job.
    if (auto hook = w.startHook.load(); hook != ran) {
      if (hook) hook();
      ran = hook;
    }
    job();
    job = nullptr;
    lock.lock();
  }
}

}  // namespace

void SocketWorkers::SetThreadStartHook(void (*hook)()) { Workers().startHook.store(hook); }

void SocketWorkers::Run(std::function<void()> job) {
  WorkerState& w = Workers();
  std::lock_guard lock(w.mutex);
  w.jobs.push_back(std::move(job));
  if (int(w.jobs.size()) > w.idle) {
    ++w.threads;
    std::thread(WorkerLoop).detach();
  } else {
    w.wake.notify_one();
  }
}

int SocketWorkers::ThreadCount() {
  WorkerState& w = Workers();
  std::lock_guard lock(w.mutex);
  return w.threads;
}

}  // namespace corlib
