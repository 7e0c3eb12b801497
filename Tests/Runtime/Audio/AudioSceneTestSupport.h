#pragma once
// A scene with the time manager on a test clock and the audio manager on the non-real-time
// output: the fixture the component tests (listeners, sources) build their game objects in.

#include "Runtime/Audio/AudioManagers.h"
#include "Services/Files/FileSystem.h"
#include "Services/Threads/Threads.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

class AudioSceneTest : public ::testing::Test
{
protected:
    // Records the left channel of everything the master group mixes from now on.
    void StartCapture()
    {
        Captured() = &captured;
        FMOD_DSP_DESCRIPTION description{};
        std::snprintf(description.name, sizeof(description.name), "capture");
        description.read = &CaptureRead;
        ASSERT_EQ(audio->GetFMODSystem()->createDSP(&description, &capture), FMOD_OK);
        ASSERT_EQ(audio->GetMasterChannelGroup()->addDSP(capture, nullptr), FMOD_OK);
    }
    void Mix(unsigned int frames) { ASSERT_EQ(audio->GetFMODSystem()->mixNRT(frames), FMOD_OK); }
    double Rms(size_t begin, size_t end) const
    {
        double sum = 0.0;
        for (size_t i = begin; i < end; ++i)
            sum += (double)captured[i] * captured[i];
        return std::sqrt(sum / (double)(end - begin));
    }

    void SetUp() override
    {
        SetMainThreadId();
        EnsureObjectModel();
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry(); // what engine start-up does first: sounds open through it
        setenv("OLVEX_AUDIO_OUTPUT", Output(), 1);
        TimeManager::SetClock(&TestClock);
        time.emplace(kMemBaseObject, kCreateObjectDefault);
        SetGameManagerAt(kTimeManagerSlot, &*time);
        audio.emplace(kMemAudio, kCreateObjectDefault);
        SetGameManagerAt(AudioManager::kSlot, &*audio);
        audio->AwakeAfterLoad(0);
    }
    void TearDown() override
    {
        if (capture != nullptr)
            capture->release();
        Captured() = nullptr;
        audio->ReleaseOnMainThread();
        audio.reset();
        SetGameManagerAt(kTimeManagerSlot, nullptr);
        time.reset();
        TimeManager::SetClock(nullptr);
        unsetenv("OLVEX_AUDIO_OUTPUT");
    }
    // The sound system's output ("nrt" mixes only when told; "wavnrt" also writes OLVEX_AUDIO_FILE).
    virtual const char* Output() const { return "nrt"; }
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
    FMOD::DSP* capture = nullptr;
    std::vector<float> captured;

private:
    static std::vector<float>*& Captured()
    {
        static std::vector<float>* target = nullptr;
        return target;
    }
    static FMOD_RESULT CaptureRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inChannels, int)
    {
        for (unsigned int i = 0; i < length; ++i)
        {
            Captured()->push_back(in[i * inChannels]);
            for (int c = 0; c < inChannels; ++c)
                out[i * inChannels + c] = in[i * inChannels + c];
        }
        return FMOD_OK;
    }
};
