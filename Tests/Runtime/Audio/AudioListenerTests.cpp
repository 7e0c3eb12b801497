#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Startup/TimeManager.h"
#include "Runtime/Services/Threads/Threads.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
double s_Now = 100.0;
double TestClock() { return s_Now; }

class AudioListenerTest : public ::testing::Test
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
        go = NewGameObject("ears");
        transform = AddTransform(go);
        go->Activate();
    }
    void TearDown() override
    {
        DestroyGameObjectAndComponents(go);
        audio->ReleaseOnMainThread();
        audio.reset();
        SetGameManagerAt(kTimeManagerSlot, nullptr);
        time.reset();
        TimeManager::SetClock(nullptr);
        unsetenv("OLVEX_AUDIO_OUTPUT");
    }
    AudioListener* AddListener()
    {
        AudioListener* listener = static_cast<AudioListener*>(ProduceObject<AudioListener>(kMemBaseObject, kCreateObjectDefault));
        go->AppendComponentNoNotify(listener);
        listener->AwakeAfterLoad(0);
        return listener;
    }
    // One player-loop frame of `seconds`.
    void Frame(double seconds)
    {
        s_Now += seconds;
        time->Update();
        audio->Update();
    }
    std::optional<TimeManager> time;
    std::optional<AudioManager> audio;
    GameObject* go = nullptr;
    Transform* transform = nullptr;
};

TEST_F(AudioListenerTest, AnActiveListenerIsTheManagersAndItsVelocityFollowsTheFrame)
{
    AudioListener* listener = AddListener();
    EXPECT_EQ(audio->GetAudioListener(), listener);
    Frame(0.0);
    Frame(0.02); // the first frame after a reset stands still, the next steps 0.02 s
    ASSERT_FLOAT_EQ(time->GetDeltaTime(), 0.02f);
    transform->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    listener->UpdateAttributes();
    FMOD_VECTOR position, velocity, forward, up;
    ASSERT_EQ(audio->GetFMODSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up), FMOD_OK);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(velocity.x, 50.0f) << "1 unit in 0.02 s";
    EXPECT_FLOAT_EQ(forward.z, 1.0f);
    EXPECT_FLOAT_EQ(up.y, 1.0f);
    EXPECT_EQ(listener->GetVelocityTiming(), 2) << "no rigid body: every frame";

    listener->ApplyEnabled(false);
    EXPECT_EQ(audio->GetAudioListener(), nullptr);
}
} // namespace
