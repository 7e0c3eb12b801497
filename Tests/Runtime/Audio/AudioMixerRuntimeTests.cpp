// The mixer runtime over a description built here: its group tree, parameter transitions between
// snapshots, mute and solo, mixed through the non-real-time output and read back.

#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Tests/Platform/FMOD/AudioTestSupport.h"
#include "Tests/Runtime/Audio/AudioSceneTestSupport.h"
#include "Tests/Runtime/Services/LogCapture.h"

#include <filesystem>

using namespace audiotest;

namespace
{
TEST(AudioMixerMath, DecibelsBecomeAmplitudes)
{
    const struct
    {
        float decibels, amplitude, tolerance;
    } cases[] = {{-80.0f, 0.0f, 0.0f}, {-120.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {-6.0f, 0.501f, 0.002f},
                 {-20.0f, 0.1f, 0.002f}, {6.0f, 1.995f, 0.005f}};
    for (const auto& c : cases)
        EXPECT_NEAR(MixerDecibelsToAmplitude(c.decibels), c.amplitude, c.tolerance) << c.decibels;
    EXPECT_NEAR(MixerLog2(8.0f), 3.0f, 1e-6f);
    EXPECT_NEAR(MixerLog2(3.0f), std::log2(3.0f), 0.01f);
    EXPECT_EQ(MixerSmoothingCoefficient(0.99f, 0.0f), 1.0f);
}

// master -> music -> {drums, voice}; parameters: 0 music volume, 1 voice volume, 2 master pitch.
AudioMixerConstant Description()
{
    AudioMixerConstant constant;
    constant.parameterCount = 3;
    constant.groups = {{"Master", -1, -1, 2, false, false, false, {1, 0, 0, 0}},
                       {"Music", 0, 0, -1, false, false, false, {2, 0, 0, 0}},
                       {"Drums", 1, -1, -1, false, false, false, {3, 0, 0, 0}},
                       {"Voice", 1, 1, -1, false, false, false, {4, 0, 0, 0}}};
    constant.snapshots = {{{0.0f, 0.0f, 1.0f}, AudioMixerConstant::kLinear, {}},
                          {{-6.0f, -80.0f, 1.0f}, AudioMixerConstant::kJumpAtStart, {{1, AudioMixerConstant::kJumpAtEnd}}}};
    constant.exposedParameters = {0};
    return constant;
}

class AudioMixerRuntimeTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        AudioSceneTest::SetUp();
        ASSERT_NE(audio->GetFMODSystem(), nullptr);
        StartCapture();
        wavFile = WriteTemp("mixer_tone.wav", MakeWav(48000, 1, 16, Sine(48000, 440.0, 1.0, 0.5f)));
    }
    void TearDown() override
    {
        for (FMOD::Sound* sound : sounds)
            sound->release();
        runtime.reset();
        AudioSceneTest::TearDown();
        std::remove(wavFile.c_str());
    }
    // A looping 2D tone playing into `group`.
    FMOD::Channel* PlayInto(FMOD::ChannelGroup* group)
    {
        FMOD::System* system = audio->GetFMODSystem();
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = (unsigned int)std::filesystem::file_size(wavFile);
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(wavFile.c_str(), FMOD_LOOP_NORMAL | FMOD_2D | FMOD_CREATESAMPLE, &info, &sound), FMOD_OK);
        sounds.push_back(sound);
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        EXPECT_EQ(channel->setChannelGroup(group), FMOD_OK);
        EXPECT_EQ(channel->setPaused(false), FMOD_OK);
        return channel;
    }
    double MixLevel()
    {
        captured.clear();
        Mix(4096);
        return Rms(1024, captured.size());
    }

    AudioMixerConstant constant = Description();
    std::unique_ptr<AudioMixerRuntime> runtime;
    std::vector<FMOD::Sound*> sounds;
    std::string wavFile;
};

TEST_F(AudioMixerRuntimeTest, GroupsFormTheTreeUnderTheMuteGroupAndVolumesFollowTheSnapshot)
{
    runtime = AudioMixerRuntime::Create(constant, audio->GetFMODSystem(), 7, false);
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime->GetCurrentSnapshot(), 1) << "an index past the end starts at the last";
    FMOD::ChannelGroup* parent = nullptr;
    ASSERT_EQ(runtime->GetChannelGroup(0)->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, runtime->GetMuteGroup());
    ASSERT_EQ(runtime->GetChannelGroup(3)->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, runtime->GetChannelGroup(1));
    EXPECT_EQ(runtime->GetGroupChannelGroup({9, 9, 9, 9}), nullptr);

    // Created with progress 1: the first update applied the start snapshot's values at once.
    float volume = 0.0f;
    ASSERT_EQ(runtime->GetChannelGroup(1)->getVolume(&volume), FMOD_OK);
    EXPECT_NEAR(volume, 0.501f, 0.002f);
    ASSERT_EQ(runtime->GetChannelGroup(3)->getVolume(&volume), FMOD_OK);
    EXPECT_EQ(volume, 0.0f) << "-80 dB";

    runtime->ConnectOutput(audio->GetChannelGroup_FX_UseVolume());
    PlayInto(runtime->GetChannelGroup(2));
    EXPECT_TRUE(AudioMixerRuntime::IsAnyChannelPlaying(runtime->GetChannelGroup(0)));
    EXPECT_NEAR(MixLevel(), 0.501 * 0.5 / std::sqrt(2.0), 0.005) << "drums under the -6 dB music group";
}

TEST_F(AudioMixerRuntimeTest, TransitionKindsJumpAtTheStartOrAtTheEnd)
{
    runtime = AudioMixerRuntime::Create(constant, audio->GetFMODSystem(), -3, false);
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime->GetCurrentSnapshot(), 0) << "a negative index starts at 0";
    runtime->TransitionToSnapshot(1, 2.0f);
    runtime->Update(0.5f);
    EXPECT_EQ(runtime->GetParameter(0), -6.0f) << "kind 4 jumps with any progress";
    EXPECT_EQ(runtime->GetParameter(1), 0.0f) << "kind 5 (an override) holds until the end";
    runtime->Update(1.5f);
    EXPECT_EQ(runtime->GetParameter(1), -80.0f);

    runtime->SetExposedParameter(0, -20.0f);
    runtime->Update(0.0f);
    EXPECT_EQ(runtime->GetParameter(0), -20.0f) << "an exposed override wins";
    float volume = 0.0f;
    runtime->GetChannelGroup(1)->getVolume(&volume);
    EXPECT_NEAR(volume, 0.1f, 0.002f);
}

TEST_F(AudioMixerRuntimeTest, SoloingAChildRoutesEveryOtherGroupToTheMuteGroup)
{
    constant.groups[1].solo = true;
    runtime = AudioMixerRuntime::Create(constant, audio->GetFMODSystem(), 0, false);
    ASSERT_NE(runtime, nullptr);
    runtime->ApplyMuteSolo();
    const struct
    {
        uint32_t guid;
        bool muted;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    for (const auto& c : cases)
    {
        FMOD::ChannelGroup* routed = runtime->GetGroupChannelGroup({c.guid, 0, 0, 0});
        EXPECT_EQ(routed == runtime->GetMuteGroup(), c.muted) << c.guid;
    }
    runtime->ConnectOutput(audio->GetChannelGroup_FX_UseVolume());
    PlayInto(runtime->GetGroupChannelGroup({1, 0, 0, 0}));
    EXPECT_EQ(MixLevel(), 0.0) << "the master is not soloed: its sources go to the muted group";
    PlayInto(runtime->GetGroupChannelGroup({3, 0, 0, 0}));
    EXPECT_NEAR(MixLevel(), 0.5 / std::sqrt(2.0), 0.005) << "the soloed child's drums flow through the master";
}

TEST_F(AudioMixerRuntimeTest, ASuspendedTreeIsSilentUntilAnUpdateFindsAPlayingChannel)
{
    runtime = AudioMixerRuntime::Create(constant, audio->GetFMODSystem(), 0, true);
    ASSERT_NE(runtime, nullptr);
    runtime->ConnectOutput(audio->GetChannelGroup_FX_UseVolume());
    runtime->SetSuspended(true);
    PlayInto(runtime->GetChannelGroup(2));
    EXPECT_EQ(MixLevel(), 0.0);
    runtime->Update(0.0f);
    EXPECT_GT(MixLevel(), 0.3);
}
} // namespace
