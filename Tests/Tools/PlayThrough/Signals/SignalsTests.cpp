// A client at the lobby, in a process of its own, is sent SIGTERM: it quits as the game's own quit
// does (the quit's line, the clean-up and status 0) within a few seconds, instead of running on to
// its time limit or dying by the signal.
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace playthrough
{
namespace
{
constexpr const char* kSentLine = "-> SIGTERM sent at ";

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

void Life(int, ClientRun& run)
{
    ThenLogOnToLobby(run);
    run.Then("SIGTERM sent at the lobby", [](ClientRun&) {
        std::printf("%s%lld\n", kSentLine, MonotonicNs());
        std::fflush(stdout);
        kill(getpid(), SIGTERM);
        return true;
    });
    // Only the quit ends the run before this step gives up; a run that goes on reports its end.
    run.Then("the quit", [](ClientRun&) { return false; }, 200.0);
}

::testing::Environment* const s_LifeInChild = AddLivesInChildren(Life, 300.0);

TEST(QuitSignals, SigtermAtTheLobbyQuitsThroughTheGamesQuitWithStatusZero)
{
    ClientLives lives;
    std::string error;
    ASSERT_TRUE(lives.Start({}, &error)) << error;
    // The life's console goes to a file of the test's own (it inherits this process's output).
    char logTemplate[] = "/tmp/olvex-quit-signal-XXXXXX";
    const int logFd = mkstemp(logTemplate);
    ASSERT_GE(logFd, 0);
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(STDOUT_FILENO), savedErr = dup(STDERR_FILENO);
    dup2(logFd, STDOUT_FILENO);
    dup2(logFd, STDERR_FILENO);
    LifeProcess life;
    const bool started = StartLife(0, {}, &life);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    close(logFd);
    ASSERT_TRUE(started);

    // The report pipe closes when the process ends; a life that ends its run writes its report
    // first, one that quits writes none. The bound only keeps a hung life from hanging the test.
    std::string report;
    const long long deadline = MonotonicNs() + 600LL * 1000000000LL;
    for (;;)
    {
        pollfd wait{life.fd, POLLIN, 0};
        const int left = int((deadline - MonotonicNs()) / 1000000);
        if (left <= 0)
            break;
        if (poll(&wait, 1, left) < 0 && errno == EINTR)
            continue;
        char buffer[4096];
        const ssize_t got = read(life.fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        report.append(buffer, size_t(got));
    }
    close(life.fd);
    // The pipe closes as the process ends; its status follows a moment later.
    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(life.pid, &status, WNOHANG)) == 0 && MonotonicNs() < deadline)
        usleep(1000);
    const long long ended = MonotonicNs();
    if (waited != life.pid)
    {
        kill(life.pid, SIGKILL);
        waitpid(life.pid, &status, 0);
        ADD_FAILURE() << "the life was still running after 600 s";
    }
    std::ifstream in(logTemplate);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(logTemplate);

    const size_t sent = log.find(kSentLine);
    ASSERT_NE(sent, std::string::npos) << "the life never reached the lobby:\n" << log;
    EXPECT_TRUE(WIFEXITED(status)) << "wait status " << status << ", signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ":\n" << log.substr(sent);
    if (WIFEXITED(status))
        EXPECT_EQ(WEXITSTATUS(status), 0) << log.substr(sent);
    EXPECT_EQ(report, "") << "the run went on to its end instead of quitting";
    // The quit named the signal and then ran as the game's own quit does.
    const size_t named = log.find("-> SIGTERM: the game quits", sent);
    EXPECT_NE(named, std::string::npos) << log.substr(sent);
    EXPECT_NE(log.find("-> the game quit", named == std::string::npos ? sent : named), std::string::npos)
        << log.substr(sent);
    const long long sentAt = std::atoll(log.c_str() + sent + std::strlen(kSentLine));
    EXPECT_LT(ended - sentAt, 5LL * 1000000000LL) << "from the signal to the end of the process";
}
} // namespace
} // namespace playthrough
