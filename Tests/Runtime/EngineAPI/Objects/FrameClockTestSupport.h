#pragma once
// Engine-object tests with the clock in the test's hands: every Frame() advances the time manager
// (the script Time) and the delayed calls (coroutine waits) by 1/32 s, then runs the script
// updates, fixed updates and late updates and the end-of-frame destroys.
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/Managers/UpdateManager.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.h"

class FrameClockTest : public EngineObjectTest
{
protected:
    static constexpr double kStep = 1.0 / 32.0; // exact in binary, so times add up exactly
    static inline double s_Now = 0.0;

    // After EngineObjectTest::SetUp: a time manager on the test clock, three frames in, so every
    // later frame is one step long.
    void StartFrameClock()
    {
        SetDelayedCallTimeSource(&m_Clock);
        s_Now = 0.0;
        TimeManager::SetClock([] { return s_Now; });
        m_Time = NewEngineObject<TimeManager>(2, kMemBaseObject);
        SetGameManagerAt(kTimeManagerSlot, m_Time);
        m_Time->ResetTime(true);
        Frames(3);
    }
    // After EngineObjectTest::TearDown.
    void StopFrameClock()
    {
        SetGameManagerAt(kTimeManagerSlot, nullptr);
        DestroyObjectNow(m_Time);
        m_Time = nullptr;
        TimeManager::SetClock(nullptr);
    }
    void Frame() { Frame(kStep); }
    // A frame of that length (a slow frame; kStep is the usual one).
    void Frame(double seconds)
    {
        s_Now += seconds;
        m_Clock.time = s_Now;
        ++m_Clock.frame;
        m_Time->Update();
        m_Calls->Update(kDelayedCallStartOfFrame);
        GetFixedBehaviourManager().Update();
        m_Calls->Update(kDelayedCallUpdate);
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
        m_Calls->Update(kDelayedCallEndOfFrame);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    DelayedCallTestClock m_Clock;
    TimeManager* m_Time = nullptr;
};
