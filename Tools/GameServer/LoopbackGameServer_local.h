// Private state of LoopbackGameServer; only LoopbackGameServer.cpp includes it.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "Tools/GameServer/LoopbackGameServer.h"

namespace olvex::gameserver {

struct WriteUnit {
  Bytes bytes;
  size_t done = 0;
  int gapMicrosBefore = 0;
  bool closeAfter = false;
};

struct ServerConnection {
  ConnectionInfo info;
  int fd = -1;
  ClientFrameCutter cutter;
  std::deque<WriteUnit> output;
  bool stopReading = false;
  int64_t nextProbeAt = 0;
};

struct Listener {
  uint16_t port = 0;
  Role role = Role::Plaza;
  int fd = -1;
  bool accepting = true;
  bool closeOnAccept = false;
  std::vector<int> fillers;  // our own connects that keep the backlog full
  int placeholder = -1;      // bound, not listening: holds the port while refusing
  ClientContext context;
};

struct LoopbackGameServer::State {
  ServerOptions options;
  SteadyClock steady;
  const ServerClock* clock = nullptr;

  mutable std::recursive_mutex mutex;
  mutable std::condition_variable_any changed;

  std::vector<Listener> listeners;  // [0] plaza, then the rooms
  std::map<ConnectionId, ServerConnection> connections;
  ConnectionId nextId = 1;
  std::map<uint16_t, PortCounters> counters;
  std::set<uint16_t> fillerPorts;  // local ports of filler connects, never counted

  std::map<uint64_t, Responder> responders;  // key: role, main, sub packed by ResponderKey()
  std::function<void(int64_t)> ticker;       // SetTicker's; runs with the lock held
  std::vector<ReceivedFrame> frames;
  std::vector<std::string> violations;
  FaultSwitches faults;

  int wakeRead = -1;
  int wakeWrite = -1;
  std::thread io;
  std::atomic<bool> stopping{false};
  bool started = false;
};

}  // namespace olvex::gameserver
