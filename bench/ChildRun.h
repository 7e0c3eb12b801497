#pragma once
// Starting this program again as a child that reports on a pipe: the child finds `variable` set in
// its environment and the pipe's write end at descriptor `fd`, the one descriptor it inherits apart
// from the standard ones. Used by the programs that run the client in a process of its own.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

extern char** environ;

// Answers the pipe's read end and sets `pid`, or -1 when the pipe or the child could not be made.
// `beforeSpawn`, when set, runs right before the child starts (a start time taken there leaves out
// the set-up).
inline int StartSelfReporting(const char* variable, int fd, pid_t* pid, const std::function<void()>& beforeSpawn = {})
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], fd);
    setenv(variable, "1", 1);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};
    if (beforeSpawn)
        beforeSpawn();
    const int spawned = posix_spawn(pid, program, &actions, nullptr, argv, environ);
    unsetenv(variable);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0)
    {
        close(fds[0]);
        return -1;
    }
    return fds[0];
}

// The child's side: all of `bytes` onto the pipe at `fd`; false once the pipe is gone.
inline bool ReportToParent(int fd, const std::string& bytes)
{
    size_t at = 0;
    while (at < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += size_t(n);
    }
    return true;
}

// The parent's side: all the child wrote on the pipe's read end `fd` until it closed (the read end
// is closed then), after which the child `pid` is waited for; its wait status goes to `status`.
inline std::string ReadChildReport(int fd, pid_t pid, int* status)
{
    std::string bytes;
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n > 0)
            bytes.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fd);
    while (waitpid(pid, status, 0) < 0 && errno == EINTR)
    {
    }
    return bytes;
}

// A clock's reading in nanoseconds (the parent's start times, the child's thread CPU).
inline int64_t ClockNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}
