// A loopback game server for tests: the plaza (login) listener and room
// listeners on 127.0.0.1 with ephemeral ports, speaking the game protocol at the
// byte level.
//
// Owns: its listening sockets, every accepted connection, one I/O thread, the
// log of received frames and the responders. Every public call is thread-safe
// (one recursive lock); responders run on the I/O thread with that lock held and
// may call back into the server.
// Failure: Start returns false with a reason; sends to a closed or unknown
// connection return false; protocol faults of a client land in Violations().
//
// Each received client frame is cut with the client's framing rules, checked
// strictly (size, kind, check byte, payload length and key fields per command),
// logged with its exact payload, and - when clean - answered by the responder
// registered for (role, main, sub). Timed behaviour (the keep-alive probe) reads
// the clock given in the options, so a test can drive it with a ManualClock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tools/GameServer/ByteImage.h"
#include "Tools/GameServer/ClientRules.h"
#include "Tools/GameServer/WireFrame.h"

namespace olvex::gameserver {

using ConnectionId = uint64_t;

class ServerClock {
 public:
  virtual ~ServerClock() = default;
  virtual int64_t NowMs() const = 0;
};

class SteadyClock final : public ServerClock {
 public:
  int64_t NowMs() const override;
};

// A clock that moves only when the test moves it.
class ManualClock final : public ServerClock {
 public:
  explicit ManualClock(int64_t startMs = 0) : now_(startMs) {}
  int64_t NowMs() const override { return now_.load(); }
  void Advance(int64_t ms) { now_.fetch_add(ms); }
  void Set(int64_t ms) { now_.store(ms); }

 private:
  std::atomic<int64_t> now_;
};

struct ReceivedFrame {
  ConnectionId connection = 0;
  uint16_t port = 0;  // the server's listening port the connection came in on
  Role role = Role::Plaza;
  uint16_t main = 0;
  uint16_t sub = 0;
  Bytes payload;
  int64_t arrivalMs = 0;
  std::vector<std::string> problems;  // empty when the frame passed every check
};

struct ConnectionInfo {
  ConnectionId id = 0;
  Role role = Role::Plaza;
  uint16_t port = 0;
  bool open = false;
  uint32_t keepAliveAnswers = 0;   // 0/1 frames from the client
  uint32_t heartbeatRequests = 0;  // 201/200 frames from the client
  uint32_t probesSent = 0;         // 0/1 frames from the server
};

struct PortCounters {
  uint32_t opened = 0;
  uint32_t closed = 0;
};

struct OutFrame {
  uint16_t main = 0;
  uint16_t sub = 0;
  Bytes payload;
};

// Switches that spoil the server's own output on purpose.
struct FaultSwitches {
  size_t splitWrites = 1;         // each frame goes out in this many writes
  bool batchInOneWrite = false;   // all frames of one answer in a single write
  FrameStyle style;               // wrong check or kind bytes
  int64_t closeMidFrameAt = -1;   // next frame: only this many bytes, then close
  int writeGapMicros = 3000;      // pause between the writes of one split frame
  uint32_t probeBurst = 1;        // the next keep-alive probe: this many in one write, once
  bool resetOnClose = false;      // a close resets the connection (RST) instead of ending it
};

class LoopbackGameServer;

// What a responder sends; it goes out as one batch once the responder returns.
class Reply {
 public:
  Reply(LoopbackGameServer& server, const ReceivedFrame& frame) : server_(server), frame_(frame) {}

  ConnectionId Connection() const { return frame_.connection; }
  Role ConnectionRole() const { return frame_.role; }
  LoopbackGameServer& Server() { return server_; }
  void Send(uint16_t main, uint16_t sub, Bytes payload = {}) { frames_.push_back({main, sub, std::move(payload)}); }
  void Close() { close_ = true; }

  const std::vector<OutFrame>& Frames() const { return frames_; }
  bool ClosesAfter() const { return close_; }

 private:
  LoopbackGameServer& server_;
  const ReceivedFrame& frame_;
  std::vector<OutFrame> frames_;
  bool close_ = false;
};

using Responder = std::function<void(Reply&, const ReceivedFrame&)>;

struct ServerOptions {
  const ServerClock* clock = nullptr;        // null: a steady clock of the server's own
  uint16_t plazaPort = 0;                    // 0: ephemeral
  std::vector<ClientContext> rooms = {{}};   // one room listener per entry
  int64_t probePeriodMs = 20000;             // keep-alive probe period; <= 0 never
};

class LoopbackGameServer {
 public:
  explicit LoopbackGameServer(ServerOptions options = {});
  ~LoopbackGameServer();
  LoopbackGameServer(const LoopbackGameServer&) = delete;
  LoopbackGameServer& operator=(const LoopbackGameServer&) = delete;

  bool Start(std::string* error = nullptr);
  void Stop();

  uint16_t PlazaPort() const;
  uint16_t RoomPort(size_t index) const;
  size_t RoomCount() const;
  int64_t NowMs() const;

  // Responders keyed by (role, main, sub); a null responder removes the key.
  void SetResponder(Role role, uint16_t main, uint16_t sub, Responder responder);
  // The room context (game kind, kind version) of the listener on this port.
  void SetRoomContext(uint16_t port, const ClientContext& context);

  // "Send now": frames built, spoiled as the fault switches say, and written.
  bool Send(ConnectionId id, uint16_t main, uint16_t sub, const Bytes& payload = {});
  bool SendBatch(ConnectionId id, const std::vector<OutFrame>& frames);
  // Raw bytes, one write call per element, nothing added.
  bool SendRaw(ConnectionId id, const std::vector<Bytes>& writes, bool closeAfter = false);
  bool Close(ConnectionId id);

  void SetFaults(const FaultSwitches& faults);
  FaultSwitches Faults() const;
  bool SetStopReading(ConnectionId id, bool stop);
  void SetCloseOnAccept(uint16_t port, bool on);
  // Leaves connections unaccepted and fills the backlog, so a client's connect
  // does not complete until it is switched off again.
  bool SetDelayAccept(uint16_t port, bool on);
  // Closes the listener (connects are refused) or opens it again on the same port.
  bool SetRefuse(uint16_t port, bool on);
  void SetProbePeriod(int64_t ms);
  // Sends the probes that are due on the clock and runs the ticker; the I/O thread also calls it.
  void RunTimers();
  // A function the timers run with the clock's time (on the I/O thread, with the lock held, like
  // a responder), for scripts that act on their own at set times; null removes it.
  void SetTicker(std::function<void(int64_t nowMs)> ticker);

  // Lets a script record a fault it found in a well-formed frame.
  void ReportViolation(const std::string& text);

  std::vector<ReceivedFrame> Frames() const;
  // The frames from the `first`-th on (0 = all): the list only grows, so a reader that keeps its
  // place copies each frame once.
  std::vector<ReceivedFrame> FramesFrom(size_t first) const;
  std::vector<ReceivedFrame> FramesOf(ConnectionId id) const;
  std::vector<std::string> Violations() const;
  std::vector<ConnectionInfo> Connections() const;
  std::optional<ConnectionInfo> Connection(ConnectionId id) const;
  PortCounters CountersFor(uint16_t port) const;

  // Waits until `done` holds (checked under the lock after every change).
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;
  // The `count`-th frame (1 = first) with this main and sub, waiting for it.
  std::optional<ReceivedFrame> WaitForFrame(uint16_t main, uint16_t sub, size_t count = 1,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // The newest connection on the port, waiting until there are at least `count`.
  std::optional<ConnectionId> WaitForConnection(uint16_t port, size_t count = 1,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

  struct State;  // private; defined beside the implementation

 private:
  std::unique_ptr<State> state_;
};

}  // namespace olvex::gameserver
