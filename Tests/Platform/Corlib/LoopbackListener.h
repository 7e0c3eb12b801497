#pragma once
// A listening TCP socket on 127.0.0.1 with a free port, for socket tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corlib_test {

struct LoopbackListener {
  int fd = -1;
  int port = 0;
  // A receiveBuffer above 0 sets the size of the accepted connections' receive buffer.
  explicit LoopbackListener(int receiveBuffer = 0) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    ::listen(fd, 4);
  }
  ~LoopbackListener() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// A port on 127.0.0.1 where nothing listens (a connect is refused).
inline int ClosedPort() {
  LoopbackListener gone;
  return gone.port;
}

}  // namespace corlib_test
