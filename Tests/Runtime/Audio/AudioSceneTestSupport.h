#pragma once
// A scene with the time manager on a test clock and the audio manager on the non-real-time
// output: the fixture the component tests (listeners, sources) build their game objects in.

#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Services/Threads/Threads.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

class AudioSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadId();
        EnsureObjectModel();
        setenv("OLVEX_AUDIO_OUTPUT", "nrt", 1);
        TimeManager::SetClock(&TestClock);
        time.emplace(kMemBaseObject, kCreateObjectDefault);
        SetGameManagerAt(kTimeManagerSlot, &*time);
        audio.emplace(kMemAudio, kCreateObjectDefault);
        SetGameManagerAt(AudioManager::kSlot, &*audio);
        audio->AwakeAfterLoad(0);
    }
    void TearDown() override
    {
        audio->ReleaseOnMainThread();
        audio.reset();
        SetGameManagerAt(kTimeManagerSlot, nullptr);
        time.reset();
        TimeManager::SetClock(nullptr);
        unsetenv("OLVEX_AUDIO_OUTPUT");
    }
    // One player-loop frame of `seconds`.
    void Frame(double seconds)
    {
        Now() += seconds;
        time->Update();
        audio->Update();
    }
    static double& Now()
    {
        static double now = 100.0;
        return now;
    }
    static double TestClock() { return Now(); }

    std::optional<TimeManager> time;
    std::optional<AudioManager> audio;
};
