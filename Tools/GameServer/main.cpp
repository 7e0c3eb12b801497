// olvex_gameserver: the loopback game server as a program, for running the
// client by hand. Listens on 127.0.0.1 only and prints its ports.
//
//   olvex_gameserver [--port N] [--probe-ms N] [--digest HEX] [--seed N]
//                    [--bot-pause-ms N] [--web-port N [--web-authority FILE]]
//
// --port           plaza port (default 0: any free port)
// --probe-ms       keep-alive probe period in milliseconds (default 20000, 0 = never)
// --digest         the only digest the user "player" may log in with (default: any)
// --seed           the seed the table rounds are dealt from (default 1)
// --bot-pause-ms   how long each bot waits before it acts (default 600, 0 = at once), so a
//                  person at the table sees the bots play one after another
// --web-port       turns the web side on (HTTPS) at that port (0: any free port)
// --web-authority  writes the web side's certificate authority (PEM) to FILE,
//                  for the client's trusted-authority setting
//
// Output, one line each: "plaza 127.0.0.1 <port>", "room <kind> 127.0.0.1 <port>"
// per room, then with the web side "web 127.0.0.1 <port>".
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/WebSide.h"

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
  std::fprintf(stderr,
               "usage: olvex_gameserver [--port N] [--probe-ms N] [--digest HEX] [--seed N] [--bot-pause-ms N] "
               "[--bots easy|keen] [--web-port N [--web-authority FILE]]\n");
  return 2;
}

bool WriteFile(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0 && done == text.size();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace olvex::gameserver;
  ScriptConfig config = DefaultScriptConfig();
  AddTableARoom(config);  // a manual run reaches table A too
  AddTableListRooms(config);  // and the room screen's list enters a room of every kind
  config.users.front().mails = SampleMails();
  config.round.botPauseMs = 600;
  config.round.botPlay = BotPlay::Easy;  // a newcomer at the table can win his share
  long port = 0;
  long probe = 20000;
  long webPort = -1;  // -1: no web side
  std::string authorityFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (arg == "--port") {
      if (!ParseNumber(value, 0, 65535, port)) return Usage();
    } else if (arg == "--probe-ms") {
      if (!ParseNumber(value, 0, 86400000, probe)) return Usage();
    } else if (arg == "--seed") {
      long seed = 0;
      if (!ParseNumber(value, 0, 2147483647L, seed)) return Usage();
      config.round.seed = static_cast<uint64_t>(seed);
    } else if (arg == "--bot-pause-ms") {
      long pause = 0;
      if (!ParseNumber(value, 0, 60000, pause)) return Usage();
      config.round.botPauseMs = static_cast<int32_t>(pause);
    } else if (arg == "--bots") {
      const std::string level = value;
      if (level != "easy" && level != "keen") return Usage();
      config.round.botPlay = level == "easy" ? BotPlay::Easy : BotPlay::Keen;
    } else if (arg == "--web-port") {
      if (!ParseNumber(value, 0, 65535, webPort)) return Usage();
    } else if (arg == "--web-authority") {
      if (*value == '\0') return Usage();
      authorityFile = value;
    } else if (arg == "--digest") {
      Bytes field(value, value + std::strlen(value));
      field.push_back(0);
      if (!IsDigestField(field, 0)) return Usage();
      config.users.front().digest = value;
    } else {
      return Usage();
    }
  }
  if (!authorityFile.empty() && webPort < 0) return Usage();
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
  LoopbackWebSide web;
  web.SetAccounts(&script);
  if (webPort >= 0) {
    if (!web.Start(static_cast<uint16_t>(webPort), &error)) {
      std::fprintf(stderr, "olvex_gameserver: %s\n", error.c_str());
      server.Stop();
      return 1;
    }
    if (!authorityFile.empty() && !WriteFile(authorityFile, web.AuthorityPem())) {
      std::fprintf(stderr, "olvex_gameserver: could not write the web authority to %s: %s\n", authorityFile.c_str(),
                   std::strerror(errno));
      web.Stop();
      server.Stop();
      return 1;
    }
  }
  std::printf("plaza 127.0.0.1 %u\n", server.PlazaPort());
  for (size_t i = 0; i < server.RoomCount(); ++i) {
    std::printf("room %u 127.0.0.1 %u\n", config.rooms[i].kindId, server.RoomPort(i));
  }
  if (webPort >= 0) std::printf("web 127.0.0.1 %u\n", web.Port());
  std::fflush(stdout);
  size_t reported = 0;
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<std::string> violations = server.Violations();
    for (; reported < violations.size(); ++reported) std::fprintf(stderr, "violation: %s\n", violations[reported].c_str());
  }
  web.Stop();
  server.Stop();
  return 0;
}
