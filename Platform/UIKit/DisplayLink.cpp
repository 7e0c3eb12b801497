/*
 * Calls back on due refreshes, counting refresh indexes from the one at which AddToRunLoop joined
 * the loop.
 */
#include "Platform/UIKit/DisplayLink.h"

#include "Platform/UIKit/RunLoop.h"

#include <cmath>

DisplayLink::DisplayLink(std::function<void(DisplayLink&)> callback) : m_Callback(std::move(callback)) {}

DisplayLink::~DisplayLink()
{
    Invalidate();
}

void DisplayLink::AddToRunLoop(RunLoop& loop)
{
    if (m_Loop != nullptr)
        return;
    m_Loop = &loop;
    // Count intervals from the refresh the link joins at.
    m_LastRefresh = (long long)std::floor(loop.Clock().Now() / loop.RefreshPeriod() + 1e-9);
    loop.Attach(this);
}

void DisplayLink::Invalidate()
{
    if (m_Loop != nullptr)
        m_Loop->Detach(this);
    m_Loop = nullptr;
}

double DisplayLink::Duration() const
{
    return m_Loop != nullptr ? m_Loop->RefreshPeriod() : 0.0;
}

long long DisplayLink::NextRefresh() const
{
    if (m_Loop == nullptr || m_Paused)
        return -1;
    return m_LastRefresh + m_FrameInterval;
}

bool DisplayLink::Poll(long long refresh)
{
    // With the last call at refresh 10 and an interval of 2, refresh 11 is refused and 12 is due;
    // if the loop only gets to 15, one call is made and the next is due at 17.
    if (m_Paused || m_Loop == nullptr || refresh < m_LastRefresh + m_FrameInterval)
        return false;
    // Updated before the callback so that it reads the times of its own call.
    m_LastRefresh = refresh;
    m_Timestamp = (double)refresh * m_Loop->RefreshPeriod();
    m_TargetTimestamp = m_Timestamp + (double)m_FrameInterval * m_Loop->RefreshPeriod();
    m_Callback(*this);
    return true;
}
