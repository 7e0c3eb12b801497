#include "Tools/GameServer/LoopbackGameServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Tools/GameServer/LoopbackGameServer_local.h"

namespace olvex::gameserver {

namespace {

// Upper bound on one poll, so an idle server still runs its timers about every 10 ms.
constexpr int kPollMs = 10;
constexpr size_t kReadChunk = 65536;
constexpr int kMaxFillers = 8;

// Packs the three parts into separate bit ranges, role from bit 32, main from bit 16 and sub
// below, so no two combinations share a key. For 400/124 the low 32 bits are 400 * 65536 + 124 =
// 26214524.
uint64_t ResponderKey(Role role, uint16_t main, uint16_t sub) {
  return (uint64_t{static_cast<uint8_t>(role)} << 32) | (uint64_t{main} << 16) | sub;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Reads back the port the kernel picked for a socket bound to port 0 or connected without a bind.
// Returns 0 if the socket has no readable address.
uint16_t LocalPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

// A socket bound to 127.0.0.1:port (0 = ephemeral); -1 on failure. Several of
// them may share a port as long as at most one listens.
int BindLoopback(uint16_t port, std::string* error) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  int one = 1;
  // Needed by SetRefuse, which binds a new listener while the placeholder still holds the same
  // port. Linux allows that only if both sockets carry this option and neither is listening.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Loopback(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (error) *error = std::string("bind: ") + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

int OpenListener(uint16_t port, std::string* error) {
  int fd = BindLoopback(port, error);
  // A failed bind passes through as -1 with its error text already set.
  if (fd >= 0 && listen(fd, SOMAXCONN) != 0) {
    if (error) *error = std::string("listen: ") + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

std::string Where(const ServerConnection& c) {
  return "connection " + std::to_string(c.info.id) + " (" + RoleName(c.info.role) + " port " +
         std::to_string(c.info.port) + ")";
}

}  // namespace

// Steady time never jumps back, so due times computed from it stay valid; only differences between
// two readings mean anything.
int64_t SteadyClock::NowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// Internal operations, all called with the lock held.

namespace {

using State = LoopbackGameServer::State;

Listener* FindListener(State& s, uint16_t port) {
  for (Listener& l : s.listeners) {
    if (l.port == port) return &l;
  }
  return nullptr;
}

// Treats a closed connection like an unknown id. Callers look the id up again after any step that
// can close the connection, instead of trusting an older pointer.
ServerConnection* FindOpen(State& s, ConnectionId id) {
  auto it = s.connections.find(id);
  if (it == s.connections.end() || !it->second.info.open) return nullptr;
  return &it->second;
}

// Interrupts the I/O thread's poll so it rebuilds its descriptor list. The pipe is non-blocking,
// so a full pipe loses the byte, which does no harm: the unread bytes already there wake the
// thread.
void Wake(State& s) {
  const uint8_t one = 1;
  [[maybe_unused]] ssize_t n = write(s.wakeWrite, &one, 1);
}

// Closing twice is harmless: the second call returns at once. The entry stays in the map with open
// set to false, so its data can still be queried, while output not yet sent is dropped.
void CloseConnection(State& s, ServerConnection& c) {
  if (!c.info.open) return;
  if (s.faults.resetOnClose) {
    // No linger: the close sends a reset instead of the orderly end (a shutdown first would end
    // it in order). The I/O thread is woken to stop polling the descriptor.
    const linger none{1, 0};
    setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &none, sizeof none);
    Wake(s);
  } else {
    // shutdown acts at once even while the I/O thread still polls this descriptor;
    // close alone would wait for that poll to return.
    shutdown(c.fd, SHUT_RDWR);
  }
  close(c.fd);
  // The kernel may hand the same number to the next socket, so it must not stay here.
  c.fd = -1;
  c.info.open = false;
  c.output.clear();
  ++s.counters[c.info.port].closed;
  s.changed.notify_all();
}

// Writes what the socket takes now; the rest waits for the I/O thread.
void Flush(State& s, ServerConnection& c) {
  while (c.info.open && !c.output.empty()) {
    WriteUnit& u = c.output.front();
    // The gap applies only before a unit's first byte and is cleared once slept, so a flush that
    // resumes later does not wait again. The sleep happens with the lock held, which delays other
    // callers too.
    if (u.done == 0 && u.gapMicrosBefore > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(u.gapMicrosBefore));
      u.gapMicrosBefore = 0;
    }
    while (u.done < u.bytes.size()) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE could end the
      // process.
      ssize_t n = send(c.fd, u.bytes.data() + u.done, u.bytes.size() - u.done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        u.done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // The socket is full. The unit keeps its progress in done, and because the queue is not
      // empty the I/O thread polls for POLLOUT and calls Flush again.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      // This clears the queue that u refers into, so the function must return without touching u
      // again.
      CloseConnection(s, c);
      return;
    }
    // Copied first, because pop_front destroys the unit.
    const bool closeAfter = u.closeAfter;
    c.output.pop_front();
    if (closeAfter) CloseConnection(s, c);
  }
}

// Splits one frame into `pieces` writes of nearly equal size.
void QueueSplit(ServerConnection& c, const Bytes& bytes, size_t pieces, int gapMicros) {
  // At least one piece and no more pieces than bytes, so a non-empty input never yields empty
  // writes.
  pieces = std::max<size_t>(1, std::min(pieces, bytes.size()));
  size_t at = 0;
  for (size_t i = 0; i < pieces; ++i) {
    // Dividing what is left by the pieces left spreads the remainder and ends exactly at the last
    // byte: 10 bytes in 3 pieces give 10/3 = 3, 7/2 = 3 and 4/1 = 4.
    const size_t n = (bytes.size() - at) / (pieces - i);
    c.output.push_back(WriteUnit{Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(at + n)),
                                 0, i == 0 ? 0 : gapMicros, false});
    at += n;
  }
}

// Builds the frames, applies the write faults and sends what the socket takes. A frame too long to
// build is recorded as a violation and skipped while the others still go out. The result is false
// only if frames were given and none could be built; an empty list counts as success.
bool QueueFrames(State& s, ServerConnection& c, const std::vector<OutFrame>& frames) {
  std::vector<Bytes> built;
  for (const OutFrame& f : frames) {
    Bytes frame = BuildFrame(f.main, f.sub, f.payload, s.faults.style);
    if (frame.empty()) {
      s.violations.push_back("server frame " + std::to_string(f.main) + "/" + std::to_string(f.sub) + " of " +
                             std::to_string(f.payload.size()) + " payload bytes exceeds 8192 bytes; not sent");
      continue;
    }
    built.push_back(std::move(frame));
  }
  if (built.empty()) return frames.empty();
  FaultSwitches& f = s.faults;
  // Fires once: sends the first bytes of the batch's first frame, then closes, and the rest of the
  // batch is lost. With 5 set and a 20-byte frame, 5 bytes go out; a value beyond the frame's
  // length sends the whole frame before the close.
  if (f.closeMidFrameAt >= 0) {
    Bytes& first = built.front();
    const size_t keep = std::min(first.size(), static_cast<size_t>(f.closeMidFrameAt));
    c.output.push_back(WriteUnit{Bytes(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(keep)), 0, 0, true});
    f.closeMidFrameAt = -1;
  } else if (f.batchInOneWrite) {
    // The frames are joined before splitting, so a piece may end inside one frame and the next
    // begin there.
    Bytes all;
    for (const Bytes& b : built) all.insert(all.end(), b.begin(), b.end());
    QueueSplit(c, all, f.splitWrites, f.writeGapMicros);
  } else {
    for (const Bytes& b : built) QueueSplit(c, b, f.splitWrites, f.writeGapMicros);
  }
  Flush(s, c);
  return true;
}

// Checks and records one frame, then lets its responder answer. Runs on the I/O thread with the
// lock held, so a slow responder holds up the other connections and callers.
void Dispatch(LoopbackGameServer& server, State& s, ServerConnection& c, CutFrame cut) {
  ReceivedFrame frame;
  frame.connection = c.info.id;
  frame.port = c.info.port;
  frame.role = c.info.role;
  frame.main = cut.head.main;
  frame.sub = cut.head.sub;
  frame.payload = std::move(cut.payload);
  frame.arrivalMs = s.clock->NowMs();
  frame.problems = std::move(cut.problems);
  // The context is looked up for every frame, so SetRoomContext also affects connections that are
  // already open.
  const Listener* listener = FindListener(s, c.info.port);
  const ClientContext context = listener ? listener->context : ClientContext{};
  for (std::string& p : CheckClientPayload(c.info.role, frame.main, frame.sub, frame.payload, context)) {
    frame.problems.push_back(std::move(p));
  }
  if (frame.main == 0 && frame.sub == 1) ++c.info.keepAliveAnswers;
  if (frame.main == 201 && frame.sub == 200) ++c.info.heartbeatRequests;
  for (const std::string& p : frame.problems) s.violations.push_back(Where(c) + ": " + p);
  // Recorded before the responder runs, so a responder that reads the frame list finds its own
  // frame there.
  s.frames.push_back(frame);
  s.changed.notify_all();
  // A frame with any problem is kept and reported but gets no answer.
  if (!frame.problems.empty()) return;
  auto it = s.responders.find(ResponderKey(frame.role, frame.main, frame.sub));
  if (it == s.responders.end()) return;
  const ConnectionId id = c.info.id;
  Responder responder = it->second;  // a copy: the responder may replace itself
  Reply reply(server, frame);
  responder(reply, frame);
  // The responder may have closed this connection through the server; its reply is then dropped.
  ServerConnection* still = FindOpen(s, id);
  if (still == nullptr) return;
  QueueFrames(s, *still, reply.Frames());
  if (reply.ClosesAfter()) {
    still = FindOpen(s, id);
    if (still) CloseConnection(s, *still);
  }
}

// Takes one chunk per call. Poll reports the socket again while data is left, so one busy
// connection cannot keep the thread from the others.
void ReadFrom(LoopbackGameServer& server, State& s, ServerConnection& c) {
  uint8_t buffer[kReadChunk];
  ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  // Zero is the peer's orderly end, below zero a real error; both close our side.
  if (n <= 0) {
    CloseConnection(s, c);
    return;
  }
  c.cutter.Append(buffer, static_cast<size_t>(n));
  const ConnectionId id = c.info.id;
  // One chunk may hold several frames or only part of one; the cutter keeps the partial rest for
  // the next read. The lookup in each round stops the loop once a dispatched frame has closed the
  // connection.
  while (ServerConnection* live = FindOpen(s, id)) {
    std::optional<CutFrame> cut = live->cutter.Next();
    if (!cut) {
      // After a broken stream the next frame's start cannot be found, so the connection ends here.
      if (live->cutter.Broken()) {
        s.violations.push_back(Where(*live) + ": " + live->cutter.BrokenReason() + "; connection closed");
        CloseConnection(s, *live);
      }
      return;
    }
    Dispatch(server, s, *live, std::move(*cut));
  }
}

// Empties the accept queue: the listener is non-blocking, so accept4 fails once no connection
// waits.
void Accept(State& s, Listener& l) {
  for (;;) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = accept4(l.fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // One of the server's own connects from SetDelayAccept, recognised by its source port. It is
    // dropped without being counted or listed, so tests see only client connections.
    auto filler = s.fillerPorts.find(ntohs(peer.sin_port));
    if (filler != s.fillerPorts.end()) {
      s.fillerPorts.erase(filler);
      close(fd);
      continue;
    }
    int one = 1;
    // Without this, Nagle's algorithm could hold back small writes and merge the pieces that the
    // split faults mean to send apart.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ServerConnection c;
    c.info.id = s.nextId++;
    c.info.role = l.role;
    c.info.port = l.port;
    c.info.open = true;
    c.fd = fd;
    if (s.options.probePeriodMs > 0) c.nextProbeAt = s.clock->NowMs() + s.options.probePeriodMs;
    ++s.counters[l.port].opened;
    auto& stored = s.connections.emplace(c.info.id, std::move(c)).first->second;
    // The connection still gets an id and counts as both opened and closed, so tests can see that
    // it came.
    if (l.closeOnAccept) CloseConnection(s, stored);
    s.changed.notify_all();
  }
}

// Closes only the connecting ends. Their ports stay in fillerPorts, which lets Accept recognise
// those still waiting in its queue.
void CloseFillers(State& s, Listener& l) {
  for (int fd : l.fillers) close(fd);
  l.fillers.clear();
}

}  // namespace

// ---------------------------------------------------------------------------

LoopbackGameServer::LoopbackGameServer(ServerOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  // Reads the stored options, so it must follow the move above. A clock passed in by the caller
  // has to outlive the server.
  state_->clock = state_->options.clock ? state_->options.clock : &state_->steady;
}

LoopbackGameServer::~LoopbackGameServer() { Stop(); }

// Opens the listeners and starts the I/O thread; a call while already running changes nothing.
// Listener 0 is the plaza on its configured port, and listener i serves room i - 1 on a port the
// kernel picks. If one cannot be opened, those opened before it are closed again.
bool LoopbackGameServer::Start(std::string* error) {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  if (s.started) return true;
  int pipeFds[2];
  if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  s.wakeRead = pipeFds[0];
  s.wakeWrite = pipeFds[1];
  const size_t count = 1 + s.options.rooms.size();
  for (size_t i = 0; i < count; ++i) {
    Listener l;
    l.role = i == 0 ? Role::Plaza : Role::Room;
    if (i > 0) l.context = s.options.rooms[i - 1];
    l.fd = OpenListener(i == 0 ? s.options.plazaPort : 0, error);
    if (l.fd < 0) {
      for (Listener& open : s.listeners) close(open.fd);
      s.listeners.clear();
      close(s.wakeRead);
      close(s.wakeWrite);
      return false;
    }
    l.port = LocalPort(l.fd);
    s.counters[l.port];
    s.listeners.push_back(std::move(l));
  }
  s.stopping = false;
  s.started = true;
  s.io = std::thread([this] {
    State& st = *state_;
    std::vector<pollfd> fds;
    std::vector<std::pair<bool, uint64_t>> owners;  // listener index or connection id
    while (!st.stopping) {
      fds.clear();
      owners.clear();
      {
        // The lists are built under the lock, but poll runs without it, so other threads can send
        // or close meanwhile. Everything poll reports must therefore be checked again below.
        std::lock_guard inner(st.mutex);
        fds.push_back({st.wakeRead, POLLIN, 0});
        // A filler entry that keeps owners aligned with fds; the loop below starts at 1 and never
        // uses it as an index.
        owners.push_back({false, ~uint64_t{0}});
        for (size_t i = 0; i < st.listeners.size(); ++i) {
          if (st.listeners[i].fd >= 0 && st.listeners[i].accepting) {
            fds.push_back({st.listeners[i].fd, POLLIN, 0});
            owners.push_back({false, i});
          }
        }
        for (auto& [id, c] : st.connections) {
          if (!c.info.open) continue;
          // With no events requested, poll still reports hang-ups and errors.
          short events = c.stopReading ? 0 : POLLIN;
          if (!c.output.empty()) events |= POLLOUT;
          fds.push_back({c.fd, events, 0});
          owners.push_back({true, id});
        }
      }
      poll(fds.data(), fds.size(), kPollMs);
      std::lock_guard inner(st.mutex);
      if (fds[0].revents & POLLIN) {
        uint8_t drain[64];
        while (read(st.wakeRead, drain, sizeof drain) > 0) {
        }
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        if (!owners[i].first) {
          Listener& l = st.listeners[owners[i].second];
          // SetRefuse may have replaced the listener, or SetDelayAccept paused it, while poll ran.
          if (l.fd == fds[i].fd && l.accepting) Accept(st, l);
          continue;
        }
        // Found by id, not by descriptor, since a descriptor number may already belong to a newer
        // socket.
        ServerConnection* c = FindOpen(st, owners[i].second);
        if (c == nullptr) continue;
        if (fds[i].revents & POLLOUT) Flush(st, *c);
        c = FindOpen(st, owners[i].second);
        if (c && !c->stopReading && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) ReadFrom(*this, st, *c);
      }
      // Called with the lock still held, which RunTimers then takes a second time.
      RunTimers();
    }
  });
  return true;
}

// Ends the thread first, then closes the sockets. Must not be called from a responder or the
// ticker: they run on the I/O thread, which cannot join itself.
void LoopbackGameServer::Stop() {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    if (!s.started) return;
    s.stopping = true;
    Wake(s);
  }
  // Joined without the lock, because the thread needs it to finish its pass; holding it here would
  // deadlock.
  s.io.join();
  std::lock_guard lock(s.mutex);
  for (auto& [id, c] : s.connections) CloseConnection(s, c);
  for (Listener& l : s.listeners) {
    CloseFillers(s, l);
    if (l.fd >= 0) close(l.fd);
    if (l.placeholder >= 0) close(l.placeholder);
    l.fd = -1;
    l.placeholder = -1;
  }
  close(s.wakeRead);
  close(s.wakeWrite);
  s.started = false;
}

uint16_t LoopbackGameServer::PlazaPort() const {
  std::lock_guard lock(state_->mutex);
  return state_->listeners.empty() ? 0 : state_->listeners[0].port;
}

// Room index 0 is listeners[1], after the plaza. Returns 0 for an index out of range or before
// Start.
uint16_t LoopbackGameServer::RoomPort(size_t index) const {
  std::lock_guard lock(state_->mutex);
  return index + 1 < state_->listeners.size() ? state_->listeners[index + 1].port : 0;
}

size_t LoopbackGameServer::RoomCount() const { return state_->options.rooms.size(); }

int64_t LoopbackGameServer::NowMs() const { return state_->clock->NowMs(); }

// One responder per role and frame number: a new one replaces the old, and an empty function
// removes it.
void LoopbackGameServer::SetResponder(Role role, uint16_t main, uint16_t sub, Responder responder) {
  std::lock_guard lock(state_->mutex);
  const uint64_t key = ResponderKey(role, main, sub);
  if (responder) {
    state_->responders[key] = std::move(responder);
  } else {
    state_->responders.erase(key);
  }
}

void LoopbackGameServer::SetRoomContext(uint16_t port, const ClientContext& context) {
  std::lock_guard lock(state_->mutex);
  if (Listener* l = FindListener(*state_, port)) l->context = context;
}

bool LoopbackGameServer::Send(ConnectionId id, uint16_t main, uint16_t sub, const Bytes& payload) {
  return SendBatch(id, {OutFrame{main, sub, payload}});
}

// Writes on the calling thread as far as the socket allows. A true result means the frames were
// queued, not that the client has received them.
bool LoopbackGameServer::SendBatch(ConnectionId id, const std::vector<OutFrame>& frames) {
  std::lock_guard lock(state_->mutex);
  ServerConnection* c = FindOpen(*state_, id);
  if (c == nullptr) return false;
  bool ok = QueueFrames(*state_, *c, frames);
  // Leftover output needs the I/O thread to poll for POLLOUT, which its current poll may not
  // include.
  Wake(*state_);
  return ok;
}

// Sends bytes exactly as given, without building or checking frames, so tests can produce
// malformed streams. Each entry is its own write, with the configured gap before all but the
// first, and only the last one carries the close.
bool LoopbackGameServer::SendRaw(ConnectionId id, const std::vector<Bytes>& writes, bool closeAfter) {
  std::lock_guard lock(state_->mutex);
  ServerConnection* c = FindOpen(*state_, id);
  if (c == nullptr) return false;
  for (size_t i = 0; i < writes.size(); ++i) {
    c->output.push_back(WriteUnit{writes[i], 0, i == 0 ? 0 : state_->faults.writeGapMicros,
                                  closeAfter && i + 1 == writes.size()});
  }
  // An empty unit has nothing to send, so Flush goes straight to its close.
  if (writes.empty() && closeAfter) c->output.push_back(WriteUnit{{}, 0, 0, true});
  Flush(*state_, *c);
  Wake(*state_);
  return true;
}

bool LoopbackGameServer::Close(ConnectionId id) {
  std::lock_guard lock(state_->mutex);
  ServerConnection* c = FindOpen(*state_, id);
  if (c == nullptr) return false;
  CloseConnection(*state_, *c);
  return true;
}

// Replaces the whole set. The server itself resets closeMidFrameAt and probeBurst once used, so
// Faults() can differ from what was set here.
void LoopbackGameServer::SetFaults(const FaultSwitches& faults) {
  std::lock_guard lock(state_->mutex);
  state_->faults = faults;
}

FaultSwitches LoopbackGameServer::Faults() const {
  std::lock_guard lock(state_->mutex);
  return state_->faults;
}

bool LoopbackGameServer::SetStopReading(ConnectionId id, bool stop) {
  std::lock_guard lock(state_->mutex);
  ServerConnection* c = FindOpen(*state_, id);
  if (c == nullptr) return false;
  c->stopReading = stop;
  if (stop) {
    // A small window makes a client that keeps writing fill up soon.
    int small = 4096;
    setsockopt(c->fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  Wake(*state_);
  return true;
}

// Affects connections accepted from now on; open ones stay as they are.
void LoopbackGameServer::SetCloseOnAccept(uint16_t port, bool on) {
  std::lock_guard lock(state_->mutex);
  if (Listener* l = FindListener(*state_, port)) l->closeOnAccept = on;
}

// Makes new connects to the port hang instead of completing, by filling the listener's backlog.
// Returns false if the port is not listening or the backlog could not be filled.
bool LoopbackGameServer::SetDelayAccept(uint16_t port, bool on) {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  Listener* l = FindListener(s, port);
  if (l == nullptr || l->fd < 0) return false;
  if (!on) {
    CloseFillers(s, *l);
    // A second listen on a listening socket only changes its backlog, here back to the full size.
    listen(l->fd, SOMAXCONN);
    l->accepting = true;
    Wake(s);
    return true;
  }
  if (!l->accepting) return true;
  l->accepting = false;
  Wake(s);
  // The smallest backlog, then our own connects until one of them hangs: from
  // then on the kernel drops new connection requests to this port.
  listen(l->fd, 0);
  for (int i = 0; i < kMaxFillers; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    sockaddr_in a = Loopback(port);
    // Non-blocking, so the outcome shows in the poll below: a connect that completes makes the
    // socket writable at once, while one still pending after 200 ms has met a full backlog.
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    s.fillerPorts.insert(LocalPort(fd));
    l->fillers.push_back(fd);
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 200) == 0) return true;  // this one hangs: the backlog is full
  }
  return false;
}

// Switches between refusing connects and listening on the same port number. Connections already
// accepted stay open.
bool LoopbackGameServer::SetRefuse(uint16_t port, bool on) {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  Listener* l = FindListener(s, port);
  if (l == nullptr) return false;
  if (on) {
    if (l->fd >= 0) {
      // A bound socket that does not listen keeps the port ours: connects are
      // refused, and nobody else can take the number meanwhile.
      CloseFillers(s, *l);
      shutdown(l->fd, SHUT_RDWR);  // stops listening now, even while the I/O thread polls it
      close(l->fd);
      l->fd = -1;
      l->placeholder = BindLoopback(port, nullptr);
    }
    Wake(s);
    return true;
  }
  if (l->fd >= 0) return true;
  // Opened before the placeholder is closed, so the port is held throughout. If this fails the
  // port keeps refusing.
  l->fd = OpenListener(port, nullptr);
  if (l->fd < 0) return false;
  if (l->placeholder >= 0) close(l->placeholder);
  l->placeholder = -1;
  l->accepting = true;
  Wake(s);
  return true;
}

// Restarts the wait of every connection from now; zero or less turns probes off.
void LoopbackGameServer::SetProbePeriod(int64_t ms) {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  s.options.probePeriodMs = ms;
  const int64_t now = s.clock->NowMs();
  for (auto& [id, c] : s.connections) c.nextProbeAt = ms > 0 ? now + ms : 0;
}

// The ticker runs on the I/O thread with the lock held, once per pass, so it may send directly but
// should return quickly.
void LoopbackGameServer::SetTicker(std::function<void(int64_t)> ticker) {
  std::lock_guard lock(state_->mutex);
  state_->ticker = std::move(ticker);
}

void LoopbackGameServer::RunTimers() {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  const int64_t now = s.clock->NowMs();
  // Comes before the period check, so the ticker runs even with probes turned off.
  if (s.ticker) s.ticker(now);
  const int64_t period = s.options.probePeriodMs;
  if (period <= 0) return;
  for (auto& [id, c] : s.connections) {
    if (!c.info.open || c.nextProbeAt == 0 || now < c.nextProbeAt) continue;
    // Keeps the rhythm but skips missed probes. With a period of 1000 and a probe due at 5000, a
    // pass at 5003 sets 6000, while a pass at 9000 sets 9001 instead of a time already past.
    c.nextProbeAt = std::max(c.nextProbeAt + period, now + 1);
    const uint32_t burst = std::max<uint32_t>(1, s.faults.probeBurst);
    // The burst is used once, by the first connection found due; others in the same pass send a
    // single probe.
    s.faults.probeBurst = 1;
    c.info.probesSent += burst;
    if (burst == 1) {
      QueueFrames(s, c, {OutFrame{0, 1, {}}});
    } else {
      // The whole burst in one write, as a peer that floods the client would send it.
      const Bytes probe = BuildFrame(0, 1, {}, s.faults.style);
      Bytes all;
      all.reserve(probe.size() * burst);
      for (uint32_t i = 0; i < burst; ++i) all.insert(all.end(), probe.begin(), probe.end());
      // Queued directly, so the split and mid-frame close faults do not cut the burst.
      c.output.push_back(WriteUnit{std::move(all), 0, 0, false});
      Flush(s, c);
    }
    s.changed.notify_all();
  }
}

void LoopbackGameServer::ReportViolation(const std::string& text) {
  std::lock_guard lock(state_->mutex);
  state_->violations.push_back(text);
  state_->changed.notify_all();
}

std::vector<ReceivedFrame> LoopbackGameServer::Frames() const {
  std::lock_guard lock(state_->mutex);
  return state_->frames;
}

// Passing an earlier frame count returns only what came since; a start beyond the end gives an
// empty list.
std::vector<ReceivedFrame> LoopbackGameServer::FramesFrom(size_t first) const {
  std::lock_guard lock(state_->mutex);
  const std::vector<ReceivedFrame>& all = state_->frames;
  return std::vector<ReceivedFrame>(all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end());
}

std::vector<ReceivedFrame> LoopbackGameServer::FramesOf(ConnectionId id) const {
  std::lock_guard lock(state_->mutex);
  std::vector<ReceivedFrame> out;
  for (const ReceivedFrame& f : state_->frames) {
    if (f.connection == id) out.push_back(f);
  }
  return out;
}

std::vector<std::string> LoopbackGameServer::Violations() const {
  std::lock_guard lock(state_->mutex);
  return state_->violations;
}

std::vector<ConnectionInfo> LoopbackGameServer::Connections() const {
  std::lock_guard lock(state_->mutex);
  std::vector<ConnectionInfo> out;
  for (const auto& [id, c] : state_->connections) out.push_back(c.info);
  return out;
}

// Also finds closed connections, with open set to false.
std::optional<ConnectionInfo> LoopbackGameServer::Connection(ConnectionId id) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->connections.find(id);
  if (it == state_->connections.end()) return std::nullopt;
  return it->second.info;
}

PortCounters LoopbackGameServer::CountersFor(uint16_t port) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->counters.find(port);
  return it == state_->counters.end() ? PortCounters{} : it->second;
}

// The condition is checked at once and again after each notification, with the lock held, and its
// last value is returned on time-out. Do not wait in a responder or the ticker: they block the
// very thread that receives frames.
bool LoopbackGameServer::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout, done);
}

// Counts from the first recorded frame, not from the call, so a frame that came earlier satisfies
// the wait at once. With count 2 the second matching frame is returned; on time-out the result is
// empty.
std::optional<ReceivedFrame> LoopbackGameServer::WaitForFrame(uint16_t main, uint16_t sub, size_t count,
                                                              std::chrono::milliseconds timeout) const {
  std::optional<ReceivedFrame> found;
  WaitUntil(
      [&] {
        size_t seen = 0;
        for (const ReceivedFrame& f : state_->frames) {
          if (f.main == main && f.sub == sub && ++seen == count) {
            found = f;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

// Closed connections count too. When more than count have come, the id returned is the last one
// the map yields, not the count-th.
std::optional<ConnectionId> LoopbackGameServer::WaitForConnection(uint16_t port, size_t count,
                                                                  std::chrono::milliseconds timeout) const {
  std::optional<ConnectionId> found;
  WaitUntil(
      [&] {
        size_t seen = 0;
        for (const auto& [id, c] : state_->connections) {
          if (c.info.port == port) {
            ++seen;
            found = id;
          }
        }
        if (seen >= count) return true;
        // Clears an id found with too few connections, so a time-out does not return it.
        found.reset();
        return false;
      },
      timeout);
  return found;
}

}  // namespace olvex::gameserver
