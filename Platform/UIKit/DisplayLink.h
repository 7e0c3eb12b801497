#pragma once
// DisplayLink: a timer in step with the screen's refresh. It calls its callback on every
// frameInterval-th refresh of the run loop it is added to; refreshes missed while the loop
// was busy are not made up (at most one call per turn).
//
// Main thread only. While paused the refreshes pass without calls; the next call after
// unpausing comes on the first due refresh. An interval below 1 is taken as 1.
// The callback lives in malloc'd memory: a managed object it keeps goes through rt::Handle.

#include <functional>

class RunLoop;

class DisplayLink
{
public:
    explicit DisplayLink(std::function<void(DisplayLink&)> callback);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    void AddToRunLoop(RunLoop& loop);
    // Leaves the run loop for good; no call happens afterwards.
    void Invalidate();

    void SetFrameInterval(int interval) { m_FrameInterval = interval < 1 ? 1 : interval; }
    int FrameInterval() const { return m_FrameInterval; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool Paused() const { return m_Paused; }

    // Time of the refresh of the current call, and of the refresh the next call aims at.
    double Timestamp() const { return m_Timestamp; }
    double TargetTimestamp() const { return m_TargetTimestamp; }
    double Duration() const;

private:
    friend class RunLoop;
    // Calls the callback when a frame is due at the refresh of index `refresh`.
    bool Poll(long long refresh);
    // The refresh index of the next due call; -1 while paused or detached.
    long long NextRefresh() const;

    std::function<void(DisplayLink&)> m_Callback;
    RunLoop* m_Loop = nullptr;
    int m_FrameInterval = 1;
    bool m_Paused = false;
    long long m_LastRefresh = 0;
    double m_Timestamp = 0.0;
    double m_TargetTimestamp = 0.0;
};
