// olvex_gameserver: the loopback game server as a program, for running the
// client by hand. Listens on 127.0.0.1 only and prints its ports.
//
//   olvex_gameserver [--port N] [--probe-ms N] [--digest HEX]
//
// --port      plaza port (default 0: any free port)
// --probe-ms  keep-alive probe period in milliseconds (default 20000, 0 = never)
// --digest    the only digest the user "player" may log in with (default: any)
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Tools/GameServer/GameScript.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

bool ParseNumber(const char* text, long min, long max, long& out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: olvex_gameserver [--port N] [--probe-ms N] [--digest HEX]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace olvex::gameserver;
  ScriptConfig config = DefaultScriptConfig();
  long port = 0;
  long probe = 20000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (arg == "--port") {
      if (!ParseNumber(value, 0, 65535, port)) return Usage();
    } else if (arg == "--probe-ms") {
      if (!ParseNumber(value, 0, 86400000, probe)) return Usage();
    } else if (arg == "--digest") {
      Bytes field(value, value + std::strlen(value));
      field.push_back(0);
      if (!IsDigestField(field, 0)) return Usage();
      config.users.front().digest = value;
    } else {
      return Usage();
    }
  }
  ServerOptions options = OptionsFor(config);
  options.plazaPort = static_cast<uint16_t>(port);
  options.probePeriodMs = probe;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  LoopbackGameServer server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "olvex_gameserver: %s\n", error.c_str());
    return 1;
  }
  GameScript script(server, config);
  script.Install();
  std::printf("plaza 127.0.0.1 %u\n", server.PlazaPort());
  for (size_t i = 0; i < server.RoomCount(); ++i) {
    std::printf("room %u 127.0.0.1 %u\n", config.rooms[i].kindId, server.RoomPort(i));
  }
  std::fflush(stdout);
  size_t reported = 0;
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<std::string> violations = server.Violations();
    for (; reported < violations.size(); ++reported) std::fprintf(stderr, "violation: %s\n", violations[reported].c_str());
  }
  server.Stop();
  return 0;
}
