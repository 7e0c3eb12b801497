// Sections: helpers and error texts; queued work and the poller; blocking
// calls; asynchronous operations; workers.
#include "Platform/Corlib/Net/SocketCore.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "Services/Logging/Logging.h"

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

// One resolved address to try.
struct Address {
  sockaddr_storage bytes;
  socklen_t length;
};

// Resolves `host`; answers 0 or the error to report (with its native number in *native).
SocketError Resolve(const std::string& host, int32_t port, int32_t family, std::vector<Address>* out, int* native) {
  addrinfo hints{};
  hints.ai_family = NativeFamily(family);
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = family == kFamilyInterNetworkV6 ? AI_V4MAPPED : 0;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) {
    if (rc == EAI_SYSTEM) {
      *native = errno;
      return SocketErrorFromErrno(errno);
    }
    *native = rc;
    return rc == EAI_AGAIN ? SocketError::TryAgain : rc == EAI_NODATA ? SocketError::NoData : SocketError::HostNotFound;
  }
  for (addrinfo* a = list; a; a = a->ai_next) {
    Address address{};
    std::memcpy(&address.bytes, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    out->push_back(address);
  }
  ::freeaddrinfo(list);
  return SocketError::Success;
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

// ---- Queued work and the poller ----------------------------------------------

// A completion due, with its outcome.
struct TcpSocket::Finished {
  SocketCompletion done;
  SocketError error;
  size_t transferred;
};

// The work queued on one socket. Guarded by `lock`; the poller and the calling
// threads move it forward, never blocking while they hold it.
struct TcpSocket::Queues {
  struct Transfer {
    uint8_t* bytes;
    size_t count;
    size_t moved;
    SocketCompletion done;
  };
  mutable std::mutex lock;
  std::deque<Transfer> sends;
  std::deque<Transfer> receives;
  SocketCompletion connectDone;  // set while a connect is in flight
  std::vector<Address> addresses;
  size_t nextAddress = 0;
  uint64_t watchId = 0;  // 0 until the poller watches the descriptor
  std::vector<Finished> finished;  // completions to post once the lock is released
};

// The one thread that waits for readiness of every watched descriptor
// (edge-triggered epoll) and moves the sockets' queues forward. Sockets are
// found by id, so an event for a socket that is being destroyed finds nothing.
class SocketPoller {
 public:
  static SocketPoller& Get() {
    static SocketPoller* poller = new SocketPoller;  // never destroyed: the thread outlives main
    return *poller;
  }

  // Caller holds the socket's queue lock.
  void Watch(TcpSocket* s) {
    TcpSocket::Queues& q = *s->queues_;
    if (q.watchId == 0) {
      std::lock_guard guard(mutex_);
      q.watchId = nextId_++;
      sockets_[q.watchId] = s;
    }
    epoll_event e{};
    e.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    e.data.u64 = q.watchId;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, s->fd_, &e) != 0 && errno != EEXIST)
      OLVEX_ERROR("Socket poller could not watch a descriptor: %s", std::strerror(errno));
  }

  // Before the descriptor is replaced under the same number.
  void Unwatch(TcpSocket* s) { ::epoll_ctl(epoll_, EPOLL_CTL_DEL, s->fd_, nullptr); }

  // From the destructor: no later event reaches the socket.
  void Forget(TcpSocket* s) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, s->fd_, nullptr);
    std::lock_guard guard(mutex_);
    sockets_.erase(s->queues_->watchId);
  }

 private:
  SocketPoller() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
    if (epoll_ < 0) OLVEX_ERROR("Socket poller could not start: %s", std::strerror(errno));
    std::thread([this] { Loop(); }).detach();
  }

  void Loop() {
    epoll_event events[64];
    for (;;) {
      const int n = ::epoll_wait(epoll_, events, 64, -1);
      if (n < 0) {
        if (errno == EINTR) continue;
        OLVEX_ERROR("Socket poller stopped: %s", std::strerror(errno));
        return;
      }
      for (int i = 0; i < n; ++i) {
        TcpSocket* s = nullptr;
        {
          std::lock_guard guard(mutex_);
          auto it = sockets_.find(events[i].data.u64);
          if (it != sockets_.end() && it->second->AddRefIfAlive()) s = it->second;
        }
        if (s == nullptr) continue;
        s->Progress(events[i].events);
        s->Release();
      }
    }
  }

  int epoll_;
  std::mutex mutex_;
  std::unordered_map<uint64_t, TcpSocket*> sockets_;
  uint64_t nextId_ = 1;
};

// ---- Blocking calls ---------------------------------------------------------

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
  std::vector<Address> addresses;
  int native = 0;
  const SocketError resolved = Resolve(std::string(host), port, family_, &addresses, &native);
  if (resolved != SocketError::Success) {
    lastErrno_.store(native);
    return closed_.load() ? SocketError::OperationAborted : resolved;
  }
  int error = EHOSTUNREACH;
  bool first = true;
  for (const Address& a : addresses) {
    if (!first && !FreshDescriptor(&error)) break;
    first = false;
    error = ConnectWithin(fd_, reinterpret_cast<const sockaddr*>(&a.bytes), a.length, timeoutMs);
    if (error == 0 || closed_.load()) break;
  }
  if (error != 0) return Fail(error);
  if (closed_.load()) return SocketError::OperationAborted;
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  {
    // A watched descriptor that was replaced above is watched again.
    std::lock_guard guard(queues_->lock);
    if (queues_->watchId != 0) SocketPoller::Get().Watch(this);
  }
  connected_.store(true);
  return SocketError::Success;
}

bool TcpSocket::FreshDescriptor(int* error) {
  // A failed connect leaves the descriptor unusable: swap in a fresh one
  // under the same number, so Close() from another thread still finds it.
  const int fresh = NewDescriptor(family_);
  if (fresh < 0) {
    *error = errno;
    return false;
  }
  ::dup3(fresh, fd_, O_CLOEXEC);
  ::close(fresh);
  return true;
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

// ---- Asynchronous operations -------------------------------------------------

TcpSocket::TcpSocket(int fd, int32_t family) : fd_(fd), queues_(new Queues), family_(family) {}

TcpSocket::~TcpSocket() {
  if (queues_->watchId != 0) SocketPoller::Get().Forget(this);
  if (fd_ >= 0) ::close(fd_);
  delete queues_;
}

bool TcpSocket::AddRefIfAlive() {
  int refs = refs_.load();
  while (refs > 0)
    if (refs_.compare_exchange_weak(refs, refs + 1)) return true;
  return false;
}

void TcpSocket::Finish(SocketCompletion done, SocketError error, size_t transferred) {
  queues_->finished.push_back({std::move(done), error, transferred});
}


void TcpSocket::Progress(uint32_t events) {
  std::vector<Finished> finished;
  {
    std::lock_guard guard(queues_->lock);
    Queues& q = *queues_;
    if (q.connectDone && (events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
      int error = 0;
      socklen_t len = sizeof error;
      if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
      sockaddr_storage peer;
      socklen_t peerLength = sizeof peer;
      // A descriptor is writable before its connect starts too: only a known peer means connected.
      if (error == 0 && ::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) error = EINPROGRESS;
      if (error == 0) {
        SetBlocking(fd_, true);  // the blocking calls expect it; asynchronous ones pass MSG_DONTWAIT
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        connected_.store(true);
        Finish(std::move(q.connectDone), SocketError::Success, 0);
        q.connectDone = nullptr;
      } else if (error != EINPROGRESS && error != EALREADY) {
        lastErrno_.store(error);
        StartConnect();
      }
    }
    Drain(true);
    Drain(false);
    finished.swap(q.finished);
  }
  Post(finished);
}

// Caller holds the queue lock. Moves the transfers of one direction in order
// until the descriptor would block; a receive ends with the first bytes (or
// the peer's close), a send once all its bytes left.
void TcpSocket::Drain(bool send) {
  std::deque<Queues::Transfer>& queue = send ? queues_->sends : queues_->receives;
  while (!queue.empty()) {
    Queues::Transfer& t = queue.front();
    SocketError error = SocketError::Success;
    if (t.moved < t.count) {
      const ssize_t n = send ? ::send(fd_, t.bytes + t.moved, t.count - t.moved, MSG_NOSIGNAL | MSG_DONTWAIT)
                             : ::recv(fd_, t.bytes, t.count, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) connected_.store(false);  // failed, or the peer closed
      if (closed_.load()) {
        // Close shuts the descriptor down before it takes the queues: what that shutdown made the
        // call answer is the close itself, as a blocking call would report it.
        Finish(std::move(t.done), SocketError::OperationAborted, 0);
        queue.pop_front();
        continue;
      }
      if (n < 0) error = Fail(errno);
      else t.moved += size_t(n);
      if (send && n > 0 && t.moved < t.count) continue;
    }
    Finish(std::move(t.done), error, error == SocketError::Success ? t.moved : 0);
    queue.pop_front();
  }
}

// Caller holds the queue lock. Tries the remaining addresses until one is in
// progress, connects at once, or none is left.
void TcpSocket::StartConnect() {
  Queues& q = *queues_;
  while (q.nextAddress < q.addresses.size()) {
    const Address& a = q.addresses[q.nextAddress];
    if (q.nextAddress++ > 0) {
      int error = 0;
      SocketPoller::Get().Unwatch(this);
      const bool fresh = FreshDescriptor(&error);
      SocketPoller::Get().Watch(this);
      if (!fresh) {
        lastErrno_.store(error);
        break;
      }
    }
    if (!SetBlocking(fd_, false)) {
      lastErrno_.store(errno);
      continue;
    }
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a.bytes), a.length) == 0) {
      SetBlocking(fd_, true);
      const int one = 1;
      ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      connected_.store(true);
      Finish(std::move(q.connectDone), SocketError::Success, 0);
      q.connectDone = nullptr;
      return;
    }
    if (errno == EINPROGRESS || errno == EINTR) return;  // the poller reports the outcome
    lastErrno_.store(errno);
  }
  Finish(std::move(q.connectDone), Fail(lastErrno_.load() != 0 ? lastErrno_.load() : EHOSTUNREACH), 0);
  q.connectDone = nullptr;
}

void TcpSocket::BeginConnect(std::string host, int32_t port, SocketCompletion done) {
  AddRef();  // given back once `done` ran
  SocketError early = SocketError::Success;
  if (connected_.load()) early = SocketError::IsConnected;
  else if (port < 0 || port > 65535) early = SocketError::InvalidArgument;
  std::vector<Finished> finished;
  {
    std::lock_guard guard(queues_->lock);
    Queues& q = *queues_;
    if (closed_.load()) early = SocketError::OperationAborted;
    else if (early == SocketError::Success && q.connectDone) early = SocketError::InProgress;
    if (early != SocketError::Success) Finish(std::move(done), early, 0);
    else q.connectDone = std::move(done);
    finished.swap(q.finished);
  }
  Post(finished);
  if (early != SocketError::Success) return;
  // Looking a name up may take long: a worker does it, never the caller's thread.
  AddRef();
  SocketWorkers::Run([this, host = std::move(host), port] {
    std::vector<Address> addresses;
    int native = 0;
    const SocketError resolved = Resolve(host, port, family_, &addresses, &native);
    std::vector<Finished> finished;
    {
      std::lock_guard guard(queues_->lock);
      Queues& q = *queues_;
      if (q.connectDone && resolved != SocketError::Success) {
        lastErrno_.store(native);
        Finish(std::move(q.connectDone), resolved, 0);
        q.connectDone = nullptr;
      } else if (q.connectDone) {  // Close may have ended it meanwhile
        q.addresses = std::move(addresses);
        q.nextAddress = 0;
        lastErrno_.store(0);
        SocketPoller::Get().Watch(this);
        StartConnect();
      }
      finished.swap(q.finished);
    }
    Post(finished);
    Release();
  });
}

void TcpSocket::BeginSend(const uint8_t* bytes, size_t count, SocketCompletion done) {
  Queue(true, const_cast<uint8_t*>(bytes), count, std::move(done));
}

void TcpSocket::BeginReceive(uint8_t* bytes, size_t count, SocketCompletion done) {
  Queue(false, bytes, count, std::move(done));
}

void TcpSocket::Queue(bool send, uint8_t* bytes, size_t count, SocketCompletion done) {
  AddRef();
  {
    std::lock_guard guard(queues_->lock);
    Queues& q = *queues_;
    if (closed_.load() || !connected_.load()) {
      Finish(std::move(done), closed_.load() ? SocketError::OperationAborted : SocketError::NotConnected, 0);
    } else {
      (send ? q.sends : q.receives).push_back({bytes, count, 0, std::move(done)});
      if (q.watchId == 0) SocketPoller::Get().Watch(this);
    }
  }
  Progress(0);  // the descriptor may be ready already: an edge that came before would not come again
}

int TcpSocket::PendingOperations() const {
  std::lock_guard guard(queues_->lock);
  return int(queues_->sends.size() + queues_->receives.size()) + (queues_->connectDone ? 1 : 0);
}

void TcpSocket::Close() {
  if (closed_.exchange(true)) return;
  connected_.store(false);
  ::shutdown(fd_, SHUT_RDWR);
  std::vector<Finished> finished;
  {
    std::lock_guard guard(queues_->lock);
    Queues& q = *queues_;
    if (q.connectDone) Finish(std::move(q.connectDone), SocketError::OperationAborted, 0);
    q.connectDone = nullptr;
    for (Queues::Transfer& t : q.sends) Finish(std::move(t.done), SocketError::OperationAborted, 0);
    for (Queues::Transfer& t : q.receives) Finish(std::move(t.done), SocketError::OperationAborted, 0);
    q.sends.clear();
    q.receives.clear();
    finished.swap(q.finished);
  }
  Post(finished);
}

// ---- Workers ---------------------------------------------------------------

namespace {

struct WorkerState {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  int idle = 0;
  int threads = 0;
  int running = 0;
  std::atomic<void (*)()> startHook{nullptr};
};

// Never destroyed: detached workers may still wait on it while the process exits.
WorkerState& Workers() {
  static WorkerState* state = new WorkerState;
  return *state;
}

void RunReported(std::function<void()>& job) {
  try {
    job();
  } catch (const std::exception& e) {
    OLVEX_ERROR("Unhandled exception in a socket completion: %s", e.what());
  } catch (...) {
    OLVEX_ERROR("Unhandled exception of an unknown type in a socket completion");
  }
}

void WorkerLoop() {
  WorkerState& w = Workers();
  void (*ran)() = nullptr;  // the start hook this thread has run
  std::unique_lock lock(w.mutex);
  for (;;) {
    ++w.idle;
    w.wake.wait(lock, [&] { return !w.jobs.empty(); });
    --w.idle;
    ++w.running;
    std::function<void()> job = std::move(w.jobs.front());
    w.jobs.pop_front();
    lock.unlock();
    // A hook installed after this thread started still runs before its next job.
    if (auto hook = w.startHook.load(); hook != ran) {
      if (hook) hook();
      ran = hook;
    }
    RunReported(job);
    job = nullptr;
    lock.lock();
    --w.running;
  }
}

}  // namespace

void SocketWorkers::SetThreadStartHook(void (*hook)()) { Workers().startHook.store(hook); }

void SocketWorkers::Run(std::function<void()> job) {
  WorkerState& w = Workers();
  std::lock_guard lock(w.mutex);
  w.jobs.push_back(std::move(job));
  if (int(w.jobs.size()) > w.idle && w.threads < kMaxThreads) {
    ++w.threads;
    std::thread(WorkerLoop).detach();
  } else {
    w.wake.notify_one();
  }
}

// Each completion gives back the reference its operation took.
void TcpSocket::Post(std::vector<Finished>& finished) {
  TcpSocket* s = this;
  for (Finished& f : finished) {
    SocketWorkers::Run([s, done = std::move(f.done), error = f.error, transferred = f.transferred] {
      // The reference goes back even when the completion throws.
      struct Release {
        TcpSocket* s;
        ~Release() { s->Release(); }
      } release{s};
      done(error, transferred);
    });
  }
}

int SocketWorkers::ThreadCount() {
  WorkerState& w = Workers();
  std::lock_guard lock(w.mutex);
  return w.threads;
}

int SocketWorkers::BusyCount() {
  WorkerState& w = Workers();
  std::lock_guard lock(w.mutex);
  return w.running + int(w.jobs.size());
}

}  // namespace corlib
