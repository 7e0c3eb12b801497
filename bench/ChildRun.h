#pragma once
// Starting this program again as a child that reports on a pipe: the child finds `variable` set in
// its environment and the pipe's write end at descriptor `fd`, the one descriptor it inherits apart
// from the standard ones. Used by the programs that run the client in a process of its own.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>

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

// A clock's reading in nanoseconds (the parent's start times, the child's thread CPU).
inline int64_t ClockNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}
