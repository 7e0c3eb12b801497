// A tiny blocking client over a raw socket, for driving the server in tests.
// It knows only the 8-byte head layout and nothing of the server's code.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace olvex::gameserver::test {

using Raw = std::vector<uint8_t>;

struct RawFrame {
  uint16_t size = 0;
  uint8_t check = 0;
  uint8_t kind = 0;
  uint16_t main = 0;
  uint16_t sub = 0;
  Raw payload;
};

// Our own framing for what the test sends: size, check, 0x41, main, sub, payload.
inline Raw Frame(uint16_t main, uint16_t sub, const Raw& payload = {}) {
  Raw f = {0, 0, 0, 0x41, static_cast<uint8_t>(main), static_cast<uint8_t>(main >> 8), static_cast<uint8_t>(sub),
           static_cast<uint8_t>(sub >> 8)};
  f.insert(f.end(), payload.begin(), payload.end());
  f[0] = static_cast<uint8_t>(f.size());
  f[1] = static_cast<uint8_t>(f.size() >> 8);
  uint8_t sum = 0;
  for (size_t i = 4; i < f.size(); ++i) sum = static_cast<uint8_t>(sum + f[i]);
  f[2] = static_cast<uint8_t>(0x100 - sum);
  return f;
}

class RawClient {
 public:
  RawClient() = default;
  ~RawClient() { Close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // Blocking connect to 127.0.0.1; false (and errno kept in Error()) on failure.
  bool Connect(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      error_ = errno;
      Close();
      return false;
    }
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
  }

  // Starts a connect and reports whether it completed within the wait.
  bool ConnectWithin(uint16_t port, int waitMs) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
    return WaitConnected(waitMs);
  }

  bool WaitConnected(int waitMs) {
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, waitMs) != 1) return false;
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
    error_ = err;
    return err == 0;
  }

  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  bool Write(const Raw& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // One recv: whatever arrived first, empty on time-out; Eof() after a close.
  Raw ReadSome(int waitMs = 10000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, waitMs) != 1) return {};
    uint8_t buffer[16384];
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      eof_ = true;
      return {};
    }
    return Raw(buffer, buffer + n);
  }

  // Exactly n bytes unless the wait runs out or the peer closes.
  Raw ReadExactly(size_t n, int waitMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (pending_.size() < n && !eof_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      Raw more = ReadSome(static_cast<int>(left.count()));
      pending_.insert(pending_.end(), more.begin(), more.end());
    }
    const size_t take = std::min(n, pending_.size());
    Raw out(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(take));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(take));
    return out;
  }

  std::optional<RawFrame> ReadFrame(int waitMs = 2000) {
    Raw head = ReadExactly(8, waitMs);
    if (head.size() < 8) {
      pending_.insert(pending_.begin(), head.begin(), head.end());
      return std::nullopt;
    }
    RawFrame f;
    f.size = static_cast<uint16_t>(head[0] | (head[1] << 8));
    f.check = head[2];
    f.kind = head[3];
    f.main = static_cast<uint16_t>(head[4] | (head[5] << 8));
    f.sub = static_cast<uint16_t>(head[6] | (head[7] << 8));
    if (f.size < 8) return f;
    f.payload = ReadExactly(f.size - 8u, waitMs);
    return f;
  }

  // True when the peer closed within the wait (no more bytes came).
  bool ClosedWithin(int waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!eof_ && std::chrono::steady_clock::now() < until) {
      Raw more = ReadSome(50);
      pending_.insert(pending_.end(), more.begin(), more.end());
    }
    return eof_;
  }

  int Fd() const { return fd_; }
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  bool eof_ = false;
  Raw pending_;
};

}  // namespace olvex::gameserver::test
