#pragma once
// RunLoop: the main thread's loop: blocks queued to run on the main thread, and the display
// links that fire on the screen's refresh. Headless, there is no window system to wait on:
// the loop sleeps on its clock until the next refresh a display link waits for.
//
// Owns: the queue of blocks and the list of display links (not the links themselves).
// Threads: Perform may be called from any thread; everything else on the main thread.
// Time comes from a FrameClock: the real monotonic clock, or a TestFrameClock that a test
// advances by hand (waiting on it moves it forward at once). The real clock naps at most
// 50 ms at a time, so a block queued from another thread waits no longer than that.
// Queued blocks live in malloc'd memory the collector does not scan: a block that keeps a managed
// object holds it through rt::Handle; the loop destroys each block once it has run.

#include "Services/Threads/Threads.h"

#include <functional>
#include <vector>

class DisplayLink;

class FrameClock
{
public:
    virtual ~FrameClock() = default;
    virtual double Now() = 0; // seconds
    virtual void WaitUntil(double time) = 0;
};

class RealFrameClock final : public FrameClock
{
public:
    double Now() override;
    void WaitUntil(double time) override;
};

class TestFrameClock final : public FrameClock
{
public:
    double Now() override { return m_Now; }
    void WaitUntil(double time) override
    {
        if (time > m_Now)
            m_Now = time;
    }
    void Advance(double seconds) { m_Now += seconds; }

private:
    double m_Now = 0.0;
};

class RunLoop
{
public:
    // The loop keeps the clock pointer; the clock must outlive it. Null uses the real clock.
    explicit RunLoop(FrameClock* clock = nullptr, double refreshRate = 60.0);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The loop that Main() answers while it exists (the newest one made).
    static RunLoop* Main();

    FrameClock& Clock() { return *m_Clock; }
    double RefreshPeriod() const { return m_RefreshPeriod; }

    // Runs the block on the main thread at the next turn of the loop.
    void Perform(std::function<void()> block);

    // One turn: the blocks queued before the turn began, then every display link whose
    // frame is due. Answers how many blocks and link callbacks ran.
    int RunOnce();
    // Turns until a turn ends at or after the deadline, or Stop is called during the run,
    // waiting on the clock between turns when nothing is pending.
    void RunUntil(double deadline);
    void Stop() { m_Stopped = true; }
    bool Stopped() const { return m_Stopped; }

private:
    friend class DisplayLink;
    void Attach(DisplayLink* link);
    void Detach(DisplayLink* link);
    bool HasPendingBlocks();

    FrameClock* m_Clock;
    RealFrameClock m_RealClock;
    double m_RefreshPeriod;
    Mutex m_QueueMutex;
    std::vector<std::function<void()>> m_Queue;
    std::vector<DisplayLink*> m_Links;
    bool m_Stopped = false;
    RunLoop* m_PreviousMain;
};
