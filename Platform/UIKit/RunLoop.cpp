#include "Platform/UIKit/RunLoop.h"

#include "Platform/UIKit/DisplayLink.h"
#include "Services/Platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace
{
RunLoop* g_MainLoop = nullptr;
}

double RealFrameClock::Now()
{
    return PlatformSecondsSinceStartup();
}

void RealFrameClock::WaitUntil(double time)
{
    // Short naps: blocks queued from other threads do not wake the loop, so it looks
    // again at least every 50 ms (and a far deadline cannot overflow the time span).
    const double wait = std::min(time - Now(), 0.05);
    if (wait <= 0.0)
        return;
    timespec span;
    span.tv_sec = (time_t)wait;
    span.tv_nsec = (long)((wait - (double)span.tv_sec) * 1e9);
    while (nanosleep(&span, &span) != 0 && errno == EINTR)
    {
    }
}

RunLoop::RunLoop(FrameClock* clock, double refreshRate)
    : m_Clock(clock != nullptr ? clock : &m_RealClock),
      m_RefreshPeriod(1.0 / (refreshRate > 0.0 ? refreshRate : 60.0)),
      m_PreviousMain(g_MainLoop)
{
    g_MainLoop = this;
}

RunLoop::~RunLoop()
{
    for (DisplayLink* link : m_Links)
        link->m_Loop = nullptr;
    if (g_MainLoop == this)
        g_MainLoop = m_PreviousMain;
}

RunLoop* RunLoop::Main()
{
    return g_MainLoop;
}

void RunLoop::Perform(std::function<void()> block)
{
    ScopedMutexLock lock(m_QueueMutex);
    m_Queue.push_back(std::move(block));
}

bool RunLoop::HasPendingBlocks()
{
    ScopedMutexLock lock(m_QueueMutex);
    return !m_Queue.empty();
}

int RunLoop::RunOnce()
{
    std::vector<std::function<void()>> blocks;
    {
        ScopedMutexLock lock(m_QueueMutex);
        blocks.swap(m_Queue);
    }
    int ran = 0;
    for (auto& block : blocks)
    {
        block();
        ++ran;
    }
    const long long refresh = (long long)std::floor(m_Clock->Now() / m_RefreshPeriod + 1e-9);
    // A callback may add or invalidate links: walk a copy and skip the ones gone meanwhile.
    const std::vector<DisplayLink*> links = m_Links;
    for (DisplayLink* link : links)
    {
        if (std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
            continue;
        if (link->Poll(refresh))
            ++ran;
    }
    return ran;
}

void RunLoop::RunUntil(double deadline)
{
    m_Stopped = false;
    for (;;)
    {
        // A turn at the deadline itself still runs: what is due then belongs to this run.
        RunOnce();
        if (m_Stopped || m_Clock->Now() >= deadline)
            return;
        if (HasPendingBlocks())
            continue;
        double wake = deadline;
        for (DisplayLink* link : m_Links)
        {
            const long long next = link->NextRefresh();
            if (next >= 0)
                wake = std::min(wake, (double)next * m_RefreshPeriod);
        }
        m_Clock->WaitUntil(wake);
    }
}

void RunLoop::Attach(DisplayLink* link)
{
    if (std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
        m_Links.push_back(link);
}

void RunLoop::Detach(DisplayLink* link)
{
    m_Links.erase(std::remove(m_Links.begin(), m_Links.end(), link), m_Links.end());
}
