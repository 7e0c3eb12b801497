#pragma once
// A private X server for window tests: the virtual framebuffer X server on the first free display
// number, which it reports through a pipe; stopped when the object goes. Start answers false (with
// the reason in Problem()) when that server is not installed or does not come up, so tests skip
// with that message.

#include <initializer_list>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

class PrivateXServer
{
public:
    PrivateXServer() = default;
    ~PrivateXServer() { Stop(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts the server with one screen of that size and points DISPLAY at it.
    bool Start(const char* screen = "1024x768x24")
    {
        if (!OnPath("Xvfb"))
            return Fail("Xvfb is not installed (package xvfb): window tests skipped");
        int fds[2];
        if (pipe(fds) != 0)
            return Fail("no pipe for Xvfb");
        m_Pid = fork();
        if (m_Pid == 0)
        {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
            {
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-nolisten",
                   "unix", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_Pid < 0)
        {
            close(fds[0]);
            return Fail("cannot start Xvfb");
        }
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
        {
            Stop();
            return Fail("Xvfb did not report a display: window tests skipped");
        }
        m_Display = ":" + number;
        const char* previous = std::getenv("DISPLAY");
        m_HadDisplay = previous != nullptr;
        if (m_HadDisplay)
            m_PreviousDisplay = previous;
        setenv("DISPLAY", m_Display.c_str(), 1);
        return true;
    }

    void Stop()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
            m_Pid = -1;
            if (m_HadDisplay)
                setenv("DISPLAY", m_PreviousDisplay.c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
    }

    // Start, and then every tool must be on the path (Problem names the first one missing, with
    // the package list given).
    bool StartWithTools(std::initializer_list<const char*> tools, const char* packages)
    {
        if (!Start())
            return false;
        for (const char* tool : tools)
            if (!OnPath(tool))
            {
                m_Problem = std::string(tool) + " is not installed (" + packages + "): window tests skipped";
                return false;
            }
        return true;
    }

    const std::string& Display() const { return m_Display; }
    const std::string& Problem() const { return m_Problem; }

    static bool OnPath(const char* program)
    {
        const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

private:
    bool Fail(const char* problem)
    {
        m_Problem = problem;
        return false;
    }

    pid_t m_Pid = -1;
    std::string m_Display;
    std::string m_Problem;
    std::string m_PreviousDisplay;
    bool m_HadDisplay = false;
};
