// The mixer runtime over a description built here: its group tree, parameter transitions between
// snapshots, mute and solo, mixed through the non-real-time output and read back.

#include "Runtime/Audio/AudioPluginHost.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Tests/Platform/FMOD/AudioTestSupport.h"
#include "Tests/Runtime/Audio/AudioSceneTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <filesystem>

using namespace audiotest;

namespace
{
// Amplitude is 10^(dB / 20), so -6 dB gives 0.501 and -20 dB gives 0.1. The zero tolerances mark
// exact results: 0 dB is 1, and -80 dB or less is true silence instead of a small remainder. The
// other rows leave room for the approximation.
TEST(AudioMixerMath, DecibelsBecomeAmplitudes)
{
    const struct
    {
        float decibels, amplitude, tolerance;
    } cases[] = {{-80.0f, 0.0f, 0.0f}, {-120.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {-6.0f, 0.501f, 0.002f},
                 {-20.0f, 0.1f, 0.002f}, {6.0f, 1.995f, 0.005f}};
    for (const auto& c : cases)
        EXPECT_NEAR(MixerDecibelsToAmplitude(c.decibels), c.amplitude, c.tolerance) << c.decibels;
    EXPECT_NEAR(Log2Approx(8.0f), 3.0f, 1e-6f);
    EXPECT_NEAR(Log2Approx(3.0f), std::log2(3.0f), 0.01f);
    EXPECT_EQ(MixerSmoothingCoefficient(0.99f, 0.0f), 1.0f);
}

// master -> music -> {drums, voice}; parameters: 0 music volume, 1 voice volume, 2 master pitch.
AudioMixerConstant Description()
{
    AudioMixerConstant constant;
    constant.parameterCount = 3;
    // After the name come the parent's index, the volume parameter and the pitch parameter, with
    // -1 for none. The first number of a guid is the group's index plus 1, which the solo test
    // relies on.
    constant.groups = {{"Master", -1, -1, 2, false, false, false, {1, 0, 0, 0}},
                       {"Music", 0, 0, -1, false, false, false, {2, 0, 0, 0}},
                       {"Drums", 1, -1, -1, false, false, false, {3, 0, 0, 0}},
                       {"Voice", 1, 1, -1, false, false, false, {4, 0, 0, 0}}};
    // Snapshot 0 is flat. Snapshot 1 sets music to -6 dB and voice to -80 dB; its parameters jump
    // at the start of a transition, except that the override makes parameter 1 wait for the end.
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
    // The runtime's groups live in the manager's FMOD system, so the sounds and the runtime have
    // to go before the base class tears that system down.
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
        // The whole file is the window: the offset stays 0 from the zeroed structure and the
        // length is the file's size.
        info.length = (unsigned int)std::filesystem::file_size(wavFile);
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(wavFile.c_str(), FMOD_LOOP_NORMAL | FMOD_2D | FMOD_CREATESAMPLE, &info, &sound), FMOD_OK);
        sounds.push_back(sound);
        FMOD::Channel* channel = nullptr;
        // Started paused, so that nothing is mixed through the default group before the channel
        // has moved to the wanted one.
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        EXPECT_EQ(channel->setChannelGroup(group), FMOD_OK);
        EXPECT_EQ(channel->setPaused(false), FMOD_OK);
        return channel;
    }
    // Measures the RMS of freshly mixed output. Clearing the capture keeps earlier sound out of
    // the result, and skipping the first 1024 captured samples leaves out the start, where levels
    // may still be ramping.
    double MixLevel()
    {
        captured.clear();
        Mix(4096);
        return Rms(1024, captured.size());
    }

    // A copy for each test, to be edited before Create is called. It is declared ahead of the
    // runtime and is therefore destroyed after it.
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
    // A guid that belongs to no group gives null, not the master or the mute group.
    EXPECT_EQ(runtime->GetGroupChannelGroup({9, 9, 9, 9}), nullptr);

    // Created with progress 1: the first update applied the start snapshot's values at once.
    float volume = 0.0f;
    ASSERT_EQ(runtime->GetChannelGroup(1)->getGroupGain(&volume), FMOD_OK);
    EXPECT_NEAR(volume, 0.501f, 0.002f);
    EXPECT_NEAR(runtime->GetVUFaderRecord(1).targetVolume, 0.501f, 0.002f) << "the group's fader applies it";
    ASSERT_EQ(runtime->GetChannelGroup(3)->getGroupGain(&volume), FMOD_OK);
    EXPECT_EQ(volume, 0.0f) << "-80 dB";

    runtime->ConnectOutput(audio->GetChannelGroup_FX_UseVolume());
    PlayInto(runtime->GetChannelGroup(2));
    EXPECT_TRUE(AudioMixerRuntime::IsAnyChannelPlaying(runtime->GetChannelGroup(0)));
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. The drums have no volume
    // parameter of their own, so the music group's 0.501 is the one factor applied, giving about
    // 0.177.
    EXPECT_NEAR(MixLevel(), 0.501 * 0.5 / std::sqrt(2.0), 0.005) << "drums under the -6 dB music group";
}

TEST_F(AudioMixerRuntimeTest, TransitionKindsJumpAtTheStartOrAtTheEnd)
{
    runtime = AudioMixerRuntime::Create(constant, audio->GetFMODSystem(), -3, false);
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime->GetCurrentSnapshot(), 0) << "a negative index starts at 0";
    // The transition takes 2 s. After 0.5 s its progress is 0.25, enough for parameter 0 to jump
    // to -6 while parameter 1 still holds 0; the next 1.5 s bring the progress to 1 and release
    // parameter 1 to -80.
    runtime->TransitionToSnapshot(1, 2.0f);
    runtime->Update(0.5f);
    EXPECT_EQ(runtime->GetParameter(0), -6.0f) << "kind 4 jumps with any progress";
    EXPECT_EQ(runtime->GetParameter(1), 0.0f) << "kind 5 (an override) holds until the end";
    runtime->Update(1.5f);
    EXPECT_EQ(runtime->GetParameter(1), -80.0f);

    runtime->SetExposedParameter(0, -20.0f);
    // The override reaches the parameter and the group's gain through an update, even one of zero
    // seconds. It then replaces the -6 dB of the snapshot, and -20 dB reads as a gain of 0.1.
    runtime->Update(0.0f);
    EXPECT_EQ(runtime->GetParameter(0), -20.0f) << "an exposed override wins";
    float volume = 0.0f;
    runtime->GetChannelGroup(1)->getGroupGain(&volume);
    EXPECT_NEAR(volume, 0.1f, 0.002f);
}

TEST_F(AudioMixerRuntimeTest, SoloingAChildRoutesEveryOtherGroupToTheMuteGroup)
{
    constant.groups[1].solo = true;
    runtime = AudioMixerRuntime::Create(constant, audio->GetFMODSystem(), 0, false);
    ASSERT_NE(runtime, nullptr);
    // Solo works by routing: GetGroupChannelGroup names the group that a source should play into,
    // and for groups outside the solo that is the mute group. The master's own channel group must
    // stay audible, because the soloed music passes through it.
    runtime->ApplyMuteSolo();
    const struct
    {
        uint32_t guid;
        bool muted;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    // Music is soloed, so it and its children drums and voice (guids 2, 3 and 4) keep their own
    // groups, while the master (guid 1) is sent to the mute group.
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
    // An update of zero seconds is enough: it looks for playing channels and wakes the tree. The
    // bound of 0.3 lies just below the full tone's RMS of 0.354.
    runtime->Update(0.0f);
    EXPECT_GT(MixLevel(), 0.3);
}

// --- Effects -----------------------------------------------------------------------------------------
// A plugin that halves what passes.
int HalveProcess(AudioEffectState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    // The count is frames times input channels, treating the output as equally wide. The cast
    // widens the product before the multiplication.
    for (size_t i = 0; i < (size_t)length * inChannels; ++i)
        out[i] = in[i] * 0.5f;
    return 0;
}

class AudioMixerEffectTest : public AudioMixerRuntimeTest
{
protected:
    void SetUp() override
    {
        AudioMixerRuntimeTest::SetUp();
        std::snprintf(halve.name, sizeof(halve.name), "Halve");
        halve.structSize = sizeof(halve);
        halve.parameterStructSize = sizeof(AudioEffectParameterDefinition);
        halve.process = &HalveProcess;
        // The definition is registered by address and is a member of the fixture, so it stays
        // valid for as long as it is registered.
        RegisterAudioPluginDefinition(&halve);
        // Parameters from 3 on belong to the effects.
        constant.parameterCount = 6;
        // A snapshot needs one value per parameter, so both grow along with the count. The new
        // values start at 0 dB, which is full level for an effect that reads one.
        for (AudioMixerConstant::Snapshot& snapshot : constant.snapshots)
            snapshot.values.resize(6, 0.0f);
    }
    void TearDown() override
    {
        // The base class destroys the runtime first, so no unit made from the plugin is left when
        // its definition is unregistered.
        AudioMixerRuntimeTest::TearDown();
        UnregisterAudioPluginDefinition(&halve);
    }
    // Writes parameters 3 and 4 of snapshot 0, the snapshot Start begins with. The values are
    // picked up when the runtime is created, so this has to be called before Start.
    void SetLevels(float a, float b)
    {
        constant.snapshots[0].values[3] = a;
        constant.snapshots[0].values[4] = b;
    }
    double Start()
    {
        runtime = AudioMixerRuntime::Create(constant, audio->GetFMODSystem(), 0, false);
        EXPECT_NE(runtime, nullptr);
        if (runtime == nullptr)
            return 0.0;
        // Until its output is connected to one of the manager's groups, the tree has no path to
        // the captured mix.
        runtime->ConnectOutput(audio->GetChannelGroup_FX_UseVolume());
        return 0.0;
    }
    AudioEffectDefinition halve{};
};

TEST_F(AudioMixerEffectTest, AnEffectsLevelSplitsItsSignalBetweenTheWetAndTheDryPath)
{
    // The effect names its plugin by type: kFirstPluginType stands for entry 0 of this list, and
    // the name is then looked up among the registered definitions.
    constant.pluginNames = {"Halve"};
    // On the drums: the plugin with its level from parameter 3.
    constant.effects = {{AudioMixerConstant::kFirstPluginType, 2, -1, 3, -1, false, {}}};
    const double tone = 0.5 / std::sqrt(2.0);
    // At -6 dB the wet path gives 0.501 * 0.5 = 0.2505 and the dry path 0.499, together about 0.75
    // of the tone. At -80 dB the wet share is exactly zero, so the unit can be bypassed and the
    // tone passes unchanged.
    const struct
    {
        float levelDb;
        double gain; // wet x 0.5 + dry
        bool bypassed;
    } cases[] = {{0.0f, 0.5, false}, {-6.0f, 0.501 * 0.5 + (1.0 - 0.501), false}, {-80.0f, 1.0, true}};
    for (const auto& c : cases)
    {
        SetLevels(c.levelDb, 0.0f);
        Start();
        const AudioMixerEffectRuntime& effect = runtime->GetEffect(0);
        ASSERT_NE(effect.dsp, nullptr);
        ASSERT_NE(effect.dry, nullptr);
        bool bypass = false;
        ASSERT_EQ(effect.dsp->getBypass(&bypass), FMOD_OK);
        EXPECT_EQ(bypass, c.bypassed) << c.levelDb;
        FMOD::Channel* channel = PlayInto(runtime->GetChannelGroup(2));
        EXPECT_NEAR(MixLevel(), tone * c.gain, 0.006) << c.levelDb;
        channel->stop();
        runtime.reset();
    }
}

TEST_F(AudioMixerEffectTest, ASendFeedsItsReceiveAtTheSendLevel)
{
    // Drums send (level parameter 3) to a receive on the voice group.
    constant.effects = {{AudioMixerConstant::kReceive, 3, -1, -1, -1, false, {}},
                        {AudioMixerConstant::kSend, 2, 0, 3, -1, false, {}}};
    // The drums reach the output twice, directly and through the receive on the voice group. The
    // gain is therefore 1 plus the send's amplitude: 2 at 0 dB, 1.501 at -6 dB and 1 at -80 dB.
    const double tone = 0.5 / std::sqrt(2.0);
    const struct
    {
        float sendDb;
        double gain;
    } cases[] = {{0.0f, 2.0}, {-6.0f, 1.501}, {-80.0f, 1.0}};
    for (const auto& c : cases)
    {
        SetLevels(c.sendDb, 0.0f);
        Start();
        ASSERT_NE(runtime->GetEffect(0).buffer, nullptr);
        // The send's target of 0 is the receive's index in the effects list, not a group index, so
        // reordering the list means changing the target too.
        EXPECT_EQ(runtime->GetEffect(1).buffer, runtime->GetEffect(0).buffer) << "the send writes the receive's buffer";
        FMOD::Channel* channel = PlayInto(runtime->GetChannelGroup(2));
        MixLevel(); // the send's level ramps from the last one within the first blocks
        EXPECT_NEAR(MixLevel(), tone * c.gain, 0.01) << c.sendDb;
        channel->stop();
        runtime.reset();
    }
}

TEST_F(AudioMixerEffectTest, DuckVolumeLowersItsGroupWhileTheSideChainIsLoud)
{
    // The voice group ducks on what the drums send it (send level from parameter 3).
    // Its threshold (unit parameter 0) comes from parameter 5: -40 dB.
    constant.effects = {{AudioMixerConstant::kDuckVolume, 3, -1, -1, -1, false, {5}},
                        {AudioMixerConstant::kSend, 2, 0, 3, -1, false, {}}};
    constant.snapshots[0].values[5] = -40.0f;
    const double tone = 0.5 / std::sqrt(2.0);
    double level[2] = {};
    // The first round sends silence to the ducker and the second the full drums; the rest of the
    // setup is the same, so the difference in level comes from the side chain.
    const float sends[] = {-80.0f, 0.0f};
    for (int i = 0; i < 2; ++i)
    {
        SetLevels(sends[i], 0.0f);
        Start();
        FMOD::Channel* drums = PlayInto(runtime->GetChannelGroup(2));
        FMOD::Channel* voice = PlayInto(runtime->GetChannelGroup(3));
        MixLevel();
        MixLevel(); // the envelope settles within the attack time
        level[i] = MixLevel();
        drums->stop();
        voice->stop();
        runtime.reset();
    }
    // Both channels loop the same file from the same start and add in phase, hence twice the tone.
    // In the second round the drums' power of 0.125 is 1250 times the threshold's 0.0001, and
    // 1250^(-1/4) is about 0.17, which matches a ratio of 2.
    EXPECT_NEAR(level[0], 2.0 * tone, 0.01) << "no side chain: the voice passes (with the drums)";
    // Above the knee the gain is r^((1/ratio - 1) / 2): about 0.17 for the drums' power at -40 dB.
    EXPECT_NEAR(level[1], tone * (1.0 + 0.17), 0.03) << "the drums through the side chain duck the voice";
    EXPECT_GT(level[1], tone) << "the drums themselves are not ducked";
}

TEST_F(AudioMixerEffectTest, EffectsThatCannotBeMadeAreReportedAndSkipped)
{
    const struct
    {
        AudioMixerConstant::Effect effect;
        const char* message; // null: nothing is reported
    } cases[] = {
        {{AudioMixerConstant::kFirstPluginType, 1, -1, -1, -1, false, {}},
         "Audio effect Missing could not be found. Check that the project contains the correct native audio plugin "
         "libraries and that the importer settings are set up correctly."},
        {{2, 1, -1, -1, -1, false, {}}, "AudioMixer: Instantiation of DSP effect of type 2 failed."},
        {{AudioMixerConstant::kSend, 1, 5, 3, -1, false, {}}, nullptr}, // no such target
        {{-9, 1, -1, -1, -1, false, {}}, nullptr},                      // another negative type: the mixer unit
    };
    constant.pluginNames = {"Missing"};
    for (const auto& c : cases)
    {
        constant.effects = {c.effect};
        LogCapture log;
        Start();
        // A case with a message must also leave the effect without a DSP. The silent cases check
        // just the log and that the group can still be heard.
        if (c.message != nullptr)
        {
            EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
            EXPECT_EQ(runtime->GetEffect(0).dsp, nullptr);
        }
        else
            EXPECT_EQ(log.All(), "") << c.effect.type;
        PlayInto(runtime->GetChannelGroup(1));
        EXPECT_GT(MixLevel(), 0.1) << "the group still plays";
        runtime.reset();
        // The sounds are released in every round because the channel is not stopped by hand. A
        // tone left from an earlier case could otherwise satisfy the next round's level check by
        // itself.
        for (FMOD::Sound* sound : sounds)
            sound->release();
        // Emptying the list keeps TearDown from releasing the same sounds a second time.
        sounds.clear();
    }
}

// The music volume must be applied once, by the embedded fader. The expected level is 0.501 *
// 0.354, about 0.177; a VU fader on the same group applying it again would bring it down to about
// 0.089.
TEST_F(AudioMixerEffectTest, AnEmbeddedFaderCarriesTheGroupVolumeInPlaceOfTheVUFader)
{
    constant.effects = {{AudioMixerConstant::kEmbeddedFader, 1, -1, -1, -1, false, {}}};
    constant.snapshots[0].values[0] = -6.0f;
    Start();
    EXPECT_EQ(runtime->GetVUFader(1), nullptr) << "the group's volume is the embedded fader's";
    EXPECT_NE(runtime->GetVUFader(2), nullptr);
    EXPECT_NEAR(runtime->GetEmbeddedFader(1).targetVolume, 0.501f, 0.002f);
    EXPECT_GT(runtime->GetEmbeddedFader(1).smoothing, 0.0f);
    PlayInto(runtime->GetChannelGroup(2));
    EXPECT_NEAR(MixLevel(), 0.501 * 0.5 / std::sqrt(2.0), 0.005);
}

TEST_F(AudioMixerEffectTest, ASilentTreeSuspendsAfterASecondBelowTheThreshold)
{
    runtime = AudioMixerRuntime::Create(constant, audio->GetFMODSystem(), 0, true);
    ASSERT_NE(runtime, nullptr);
    EXPECT_TRUE(runtime->IsSuspended()) << "nothing played yet: suspended at once";
    runtime->ConnectOutput(audio->GetChannelGroup_FX_UseVolume());
    FMOD::Channel* channel = PlayInto(runtime->GetChannelGroup(2));
    // The exponent comes to about -19.94, and 2 to that power is about 1e-6, which is what -60 dB
    // means for power as opposed to amplitude.
    const float threshold = Pow2Approx(3.322996f * 0.1f * -60.0f); // -60 dB as a power
    runtime->Update(0.0f, threshold);
    EXPECT_FALSE(runtime->IsSuspended()) << "woken by a playing channel";
    runtime->Update(0.0f, threshold);
    // The hold is counted in frames at 48000 Hz and is filled again while a channel plays, so the
    // countdown to suspension starts from the last update that still found sound.
    EXPECT_EQ(runtime->GetVUFaderRecord(0).suspendHold, 48000) << "playing on: a second of frames to hold";
    channel->stop();
    // The first 24576 silent frames use up about half of the hold. The second batch makes 49152,
    // more than 48000, so the following update suspends the tree and sets the hold back to -1.
    Mix(24576);
    runtime->Update(0.0f, threshold);
    EXPECT_FALSE(runtime->IsSuspended()) << "half a second of silence";
    Mix(24576);
    runtime->Update(0.0f, threshold);
    EXPECT_TRUE(runtime->IsSuspended());
    EXPECT_EQ(runtime->GetVUFaderRecord(0).suspendHold, -1);
}
} // namespace
