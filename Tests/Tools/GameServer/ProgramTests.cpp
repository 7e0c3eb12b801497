#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <sstream>
#include <string>

#include "Tests/Tools/GameServer/HttpsClient.h"
#include "Tests/Tools/GameServer/RawClient.h"

namespace olvex::gameserver {
namespace {

using test::Frame;
using test::Raw;
using test::RawClient;

// The program, started by the test with its stdout on a pipe.
class Program {
 public:
  explicit Program(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      std::string program = OLVEX_GAMESERVER_PROGRAM;
      argv.push_back(program.data());
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }

  ~Program() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // One line of its output, or "" when none comes within the wait.
  std::string ReadLine(int waitMs = 5000) {
    while (buffer_.find('\n') == std::string::npos) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, waitMs) != 1) return "";
      char chunk[256];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
    const size_t end = buffer_.find('\n');
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
  }

  // Exit status, or -1 when it did not exit normally within the wait.
  int Wait(int waitMs = 5000) {
    for (int waited = 0; waited < waitMs; waited += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }

  void Signal(int sig) { kill(pid_, sig); }
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string buffer_;
};

// The port of an output line "<word> 127.0.0.1 <port>"; 0 for any other line.
unsigned PortOf(const std::string& line, const char* word) {
  std::istringstream in(line);
  std::string first, host;
  unsigned port = 0;
  in >> first >> host >> port;
  EXPECT_EQ(first, word) << line;
  EXPECT_EQ(host, "127.0.0.1") << line;
  return first == word && host == "127.0.0.1" ? port : 0;
}

class BadArguments : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadArguments, AreRefusedWithTheUsageStatus) {
  Program p(GetParam());
  ASSERT_TRUE(p.Started());
  EXPECT_EQ(p.Wait(), 2);
}

INSTANTIATE_TEST_SUITE_P(Program, BadArguments,
                         ::testing::Values(std::vector<std::string>{"--port", "70000"},
                                           std::vector<std::string>{"--port", "12x"},
                                           std::vector<std::string>{"--port"},
                                           std::vector<std::string>{"--digest", "5F4DCC3B5AA765D61D8327DEB882CF99"},
                                           std::vector<std::string>{"--probe-ms", "-1"},
                                           std::vector<std::string>{"--verbose", "1"},
                                           std::vector<std::string>{"--seed", "-3"},
                                           std::vector<std::string>{"--bot-pause-ms", "60001"},
                                           std::vector<std::string>{"--bots", "hard"},
                                           std::vector<std::string>{"--web-port", "65536"},
                                           std::vector<std::string>{"--web-port", "-1"},
                                           std::vector<std::string>{"--web-authority", "/tmp/x.pem"}));

TEST(Program, PrintsItsPortsServesALoginAndStopsOnTerm) {
  Program p({"--port", "0", "--probe-ms", "0", "--seed", "9", "--digest", "5f4dcc3b5aa765d61d8327deb882cf99"});
  ASSERT_TRUE(p.Started());
  const unsigned port = PortOf(p.ReadLine(), "plaza");
  ASSERT_NE(port, 0u);
  // Four rooms, the match room and a table-list room of each of the four ordinary rooms' kinds.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p.ReadLine().rfind("room ", 0), 0u) << "nine rooms";

  Raw logon(158);
  const char* digest = "5f4dcc3b5aa765d61d8327deb882cf99";
  logon[0] = 0x0B;
  logon[2] = 0x06;
  std::memcpy(logon.data() + 4, "player", 6);
  std::memcpy(logon.data() + 36, digest, 32);
  logon[121] = 4;
  RawClient c;
  ASSERT_TRUE(c.Connect(static_cast<uint16_t>(port)));
  ASSERT_TRUE(c.Write(Frame(101, 101, logon)));
  auto answer = c.ReadFrame();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->main, 101);
  EXPECT_EQ(answer->sub, 110);

  p.Signal(SIGTERM);
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_TRUE(c.ClosedWithin(2000));
}

TEST(Program, WithItsWebSideWritesTheAuthorityAndPrintsTheWebPortLast) {
  char folder[] = "/tmp/olvex-web-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string authority = std::string(folder) + "/authority.pem";
  Program p({"--port", "0", "--probe-ms", "0", "--web-port", "0", "--web-authority", authority});
  ASSERT_TRUE(p.Started());
  std::string line;
  for (int i = 0; i < 10; ++i) line = p.ReadLine();  // plaza and the nine rooms
  ASSERT_EQ(line.rfind("room ", 0), 0u) << line;
  const unsigned port = PortOf(p.ReadLine(), "web");
  ASSERT_NE(port, 0u);

  std::string pem;
  if (FILE* file = std::fopen(authority.c_str(), "rb")) {
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) pem.append(chunk, n);
    std::fclose(file);
  }
  ASSERT_NE(pem.find("-----BEGIN CERTIFICATE-----"), std::string::npos);
  // A client trusting that authority alone reaches the web side and gets its canned reply.
  const test::Reply reply = test::Get("127.0.0.1", static_cast<uint16_t>(port), "/api/address", pem);
  EXPECT_EQ(reply.result, CURLE_OK);
  EXPECT_EQ(reply.body, R"({"status":0,"message":"127.0.0.1","data":[{"address":"127.0.0.1"}]})");

  p.Signal(SIGTERM);
  EXPECT_EQ(p.Wait(), 0);
  std::remove(authority.c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace olvex::gameserver
