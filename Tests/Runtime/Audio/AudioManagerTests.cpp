/*
 * Drives an AudioManager through start-up, reconfiguration, pausing, file access and plugin
 * hosting, and checks most results through FMOD's own getters. The usual order is to choose the
 * output, make the manager, set its m_ fields and then call AwakeAfterLoad, which applies them.
 * Over the non-real-time output the DSP clock moves when a test calls mixNRT, so tick counts can
 * be compared exactly. The clock, module and plugin tests also share the process-wide host record,
 * whose tick they compare by difference or set themselves.
 */
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioPluginHost.h"
#include "Services/Files/FileSystem.h"
#include "Services/Threads/Threads.h"
#include "Tests/Platform/FMOD/AudioTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace audiotest;

namespace
{
// A manager in slot 3 over the non-real-time output (or the one the test names).
class AudioManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test thread is declared the main thread before a manager exists, because the tests
        // and TearDown call the manager's main-thread functions directly.
        SetMainThreadId();
        UseOutput("nrt");
    }
    void TearDown() override
    {
        // ReleaseOnMainThread has to come before the destructor that reset runs. A test that has
        // already emptied the optional, as the configuration loop does, skips the release here.
        if (manager.has_value())
            manager->ReleaseOnMainThread();
        manager.reset();
        // The variable belongs to the process, so it is removed to keep this test's output choice
        // from leaking into later ones.
        unsetenv("OLVEX_AUDIO_OUTPUT");
    }
    // The last argument of 1 overwrites an existing value, which lets a test replace the "nrt"
    // that SetUp chose.
    void UseOutput(const char* output) { setenv("OLVEX_AUDIO_OUTPUT", output, 1); }
    // The slot receives a pointer into the fixture's optional, so the optional keeps ownership and
    // the pointer holds until the next emplace or reset. Because emplace destroys a manager still
    // held without calling ReleaseOnMainThread, a test that makes several has to release and reset
    // the old one first.
    AudioManager& Make()
    {
        manager.emplace(kMemAudio, kCreateObjectDefault);
        SetGameManagerAt(AudioManager::kSlot, &*manager);
        return *manager;
    }
    static FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* group)
    {
        FMOD::ChannelGroup* parent = nullptr;
        EXPECT_EQ(group->getParentGroup(&parent), FMOD_OK);
        return parent;
    }
    static float Volume(FMOD::ChannelGroup* group)
    {
        // Starting from -1 keeps a failed getVolume from passing for a real result, since no test
        // expects a negative volume.
        float volume = -1.0f;
        EXPECT_EQ(group->getVolume(&volume), FMOD_OK);
        return volume;
    }
    std::optional<AudioManager> manager;
};

// Two chains hang from the master, and in both the UseVolume group sits below its IgnoreVolume
// group. The manager's volume of 0.5 must show on the two lower groups alone: on a parent it would
// also reach the sources meant to ignore it, and on both levels it would multiply to 0.25.
TEST_F(AudioManagerTest, StartUpBuildsTheGroupTreeAndTheVolumeScalesOnlyTheUseVolGroups)
{
    LogCapture log;
    AudioManager& audio = Make();
    audio.m_Volume = 0.5f;
    audio.AwakeAfterLoad(0);
    ASSERT_NE(audio.GetFMODSystem(), nullptr);
    FMOD::ChannelGroup* master = audio.GetMasterChannelGroup();
    EXPECT_EQ(Parent(audio.GetChannelGroup_FX_IgnoreVolume()), master);
    EXPECT_EQ(Parent(audio.GetChannelGroup_FX_UseVolume()), audio.GetChannelGroup_FX_IgnoreVolume());
    EXPECT_EQ(Parent(audio.GetChannelGroup_NoFX_IgnoreVolume()), master);
    EXPECT_EQ(Parent(audio.GetChannelGroup_NoFX_UseVolume()), audio.GetChannelGroup_NoFX_IgnoreVolume());
    EXPECT_EQ(Volume(audio.GetChannelGroup_FX_UseVolume()), 0.5f);
    EXPECT_EQ(Volume(audio.GetChannelGroup_NoFX_UseVolume()), 0.5f);
    EXPECT_EQ(Volume(audio.GetChannelGroup_FX_IgnoreVolume()), 1.0f);
    EXPECT_EQ(Volume(audio.GetChannelGroup_NoFX_IgnoreVolume()), 1.0f);
    EXPECT_EQ(Volume(master), 1.0f);

    // "MasterDSP" sits on the master and advances the host's tick by every block.
    char name[32] = {};
    ASSERT_EQ(audio.GetMasterDSP()->getInfo(name, nullptr, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_STREQ(name, "MasterDSP");
    // The host record may carry ticks from earlier tests, so its advance is taken as a difference.
    // The manager's own clock starts at 0 with the new system and can be compared outright.
    const uint64_t before = GetAudioHostRecord().dspTick;
    ASSERT_EQ(audio.GetFMODSystem()->mixNRT(4096), FMOD_OK);
    EXPECT_EQ(GetAudioHostRecord().dspTick - before, 4096u);
    EXPECT_EQ(audio.GetDSPClock(), 4096u);
    EXPECT_EQ(log.All(), "") << "a clean start says nothing";
}

TEST_F(AudioManagerTest, WithoutDriversTheNullOutputIsUsedSilently)
{
    // Replaces the "nrt" from SetUp, and does so before the manager is made and woken.
    UseOutput("nosound");
    LogCapture log;
    AudioManager& audio = Make();
    audio.AwakeAfterLoad(0);
    ASSERT_NE(audio.GetFMODSystem(), nullptr);
    FMOD_OUTPUTTYPE output;
    ASSERT_EQ(audio.GetFMODSystem()->getOutput(&output), FMOD_OK);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
    EXPECT_EQ(log.All(), "");
}

TEST_F(AudioManagerTest, ConfigurationFallbacks)
{
    struct Case
    {
        const char* what;
        int speakerMode;
        int sampleRate;
        int wantRate;
        int wantOutputChannels;
        const char* wantLog;
    };
    // After the label come the stored speaker mode and sample rate, then the rate and output
    // channel count FMOD should report. A stored rate of 0 asks for none in particular and ends at
    // the system's 48000; 22050 is taken as asked, while 4000 ends at 48000 without a log line.
    const Case cases[] = {
        {"defaults", 2, 0, 48000, 2, ""},
        {"a rate the system runs", 2, 22050, 22050, 2, ""},
        {"a rate refused with 37 falls back to the system's", 2, 4000, 48000, 2, ""},
        {"5.1 asked of a stereo driver applies stereo quietly", 6, 0, 48000, 2, ""},
        {"mode 7 is tried as asked, then stereo", 7, 0, 48000, 2, "Falling back to stereo."},
        {"mono", 1, 0, 48000, 1, ""},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        AudioManager& audio = Make();
        audio.m_DefaultSpeakerMode = c.speakerMode;
        audio.m_SampleRate = c.sampleRate;
        audio.AwakeAfterLoad(0);
        ASSERT_NE(audio.GetFMODSystem(), nullptr) << c.what;
        int rate = 0, outputs = 0;
        ASSERT_EQ(audio.GetFMODSystem()->getSoftwareFormat(&rate, nullptr, &outputs, nullptr, nullptr, nullptr), FMOD_OK);
        EXPECT_EQ(rate, c.wantRate) << c.what;
        EXPECT_EQ(outputs, c.wantOutputChannels) << c.what;
        const std::string text = log.All();
        // An empty expectation demands an empty log, so a fallback that should be quiet fails the
        // case if it says anything. A non-empty one needs to occur somewhere in the text.
        if (*c.wantLog == '\0')
            EXPECT_EQ(text, "") << c.what;
        else
            EXPECT_NE(text.find(c.wantLog), std::string::npos) << c.what << ": " << text;
        // Element 0 is the speaker mode as stored, not as run: in the 5.1 case it reads 6 although
        // FMOD mixes 2 channels.
        EXPECT_EQ(audio.GetAppliedConfiguration()[0], c.speakerMode) << "applied values equal the stored ones";
        manager->ReleaseOnMainThread();
        manager.reset();
    }
}

// Values outside their ranges are written by one manager and read by a second, whose
// AwakeAfterLoad clamps them: a volume of 2 becomes 1, a rolloff of -1 becomes 0, a Doppler factor
// of 11 becomes 10 and a rate of 100000 becomes 96000.
TEST_F(AudioManagerTest, StoredValuesAreClampedAndRoundTripInTheirOrder)
{
    AudioManager& audio = Make();
    audio.m_Volume = 2.0f;
    audio.m_RolloffScale = -1.0f;
    audio.m_DopplerFactor = 11.0f;
    audio.m_DefaultSpeakerMode = 0;
    audio.m_SampleRate = 100000;
    audio.m_DSPBufferSize = 9000;
    audio.m_VirtualVoiceCount = 0;
    audio.m_RealVoiceCount = 0;
    audio.m_SpatializerPlugin = "Spatial";
    // Travels with the other fields, so the second manager wakes with audio disabled: it clamps
    // its values but starts no sound system that would need releasing at the end of the scope.
    audio.m_DisableAudio = true;
    dynamic_array<uint8_t> bytes = WriteDirect(audio);
    AudioManager loaded(kMemAudio, kCreateObjectDefault);
    ReadStreamed<DirectReadSerializer>(bytes, loaded);
    EXPECT_EQ(loaded.m_SpatializerPlugin, "Spatial");
    EXPECT_TRUE(loaded.m_DisableAudio);
    loaded.AwakeAfterLoad(0);
    EXPECT_EQ(loaded.m_Volume, 1.0f);
    EXPECT_EQ(loaded.m_RolloffScale, 0.0f);
    EXPECT_EQ(loaded.m_DopplerFactor, 10.0f);
    EXPECT_EQ(loaded.m_DefaultSpeakerMode, 1);
    EXPECT_EQ(loaded.m_SampleRate, 96000);
    EXPECT_EQ(loaded.m_DSPBufferSize, 8192);
    EXPECT_EQ(loaded.m_VirtualVoiceCount, 1);
    EXPECT_EQ(loaded.m_RealVoiceCount, 1);

    TypeTree tree;
    GenerateTypeTreeOf(audio, "AudioManager", tree, 0);
    EXPECT_STREQ(tree.Root().GetTypeName(), "AudioManager");
    // The children of the root are compared as an ordered list, so a renamed, added or moved field
    // fails here. The names with spaces are part of the stored layout and have to match to the
    // letter.
    std::vector<std::string> fields;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
        fields.push_back(it.GetName());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Volume", "Rolloff Scale", "Doppler Factor", "Default Speaker Mode",
                                                "m_SampleRate", "m_DSPBufferSize", "m_VirtualVoiceCount",
                                                "m_RealVoiceCount", "m_SpatializerPlugin", "m_DisableAudio"}));
    EXPECT_EQ(tree.Root().FirstChild().GetNode().m_MetaFlag & 0x800u, 0x800u);
}

// Without a sound system the calls have to stay neutral: the clock reads 0, Update returns, a
// pause collects no ticks and the plugin list is null. The count starts at -1, so reading 0 proves
// that the refresh wrote it.
TEST_F(AudioManagerTest, DisabledAudioNeverStartsTheSoundSystem)
{
    AudioManager& audio = Make();
    audio.m_DisableAudio = true;
    audio.AwakeAfterLoad(0);
    EXPECT_EQ(audio.GetFMODSystem(), nullptr);
    EXPECT_EQ(audio.GetDSPClock(), 0u);
    audio.Update();
    audio.SetPause(true);
    EXPECT_EQ(audio.GetAccumulatedPauseTicks(), 0u);
    int count = -1;
    EXPECT_EQ(RefreshAudioPluginDefinitions(&count), nullptr);
    EXPECT_EQ(count, 0);
}

// Two kinds of change go through the same AwakeAfterLoad. The group pointer tells them apart: it
// survives a new volume, which is set on the existing group, but not a new voice count, which
// needs the system configured afresh.
TEST_F(AudioManagerTest, AChangedVoiceCountResetsTheSoundSystemAndAChangedVolumeDoesNot)
{
    AudioManager& audio = Make();
    audio.AwakeAfterLoad(0);
    FMOD::ChannelGroup* before = audio.GetChannelGroup_FX_UseVolume();
    audio.m_Volume = 0.25f;
    audio.AwakeAfterLoad(0);
    EXPECT_EQ(audio.GetChannelGroup_FX_UseVolume(), before) << "a volume change is applied in place";
    EXPECT_EQ(Volume(audio.GetChannelGroup_FX_UseVolume()), 0.25f);

    audio.m_RealVoiceCount = 8;
    audio.AwakeAfterLoad(0);
    ASSERT_NE(audio.GetFMODSystem(), nullptr);
    EXPECT_NE(audio.GetChannelGroup_FX_UseVolume(), before) << "the groups were made again";
    // The old pointer is by now a stale handle. This answer shows that the reset released the
    // previous group instead of leaving it alive beside the new one.
    EXPECT_EQ(before->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
    int software = 0;
    ASSERT_EQ(audio.GetFMODSystem()->getSoftwareChannels(&software), FMOD_OK);
    EXPECT_EQ(software, 8);
    // Element 4 of the applied configuration is the real voice count, the same number FMOD reports
    // as its software channels.
    EXPECT_EQ(audio.GetAppliedConfiguration()[4], 8);
}

// A failed start must not leave a half-built state: system and groups are null, while the error
// code stays readable. Since nothing counts as running, the next AwakeAfterLoad with a usable
// buffer size starts from the beginning on the same manager.
TEST_F(AudioManagerTest, AFailedStartUpLeavesNoSystemAndTheNextAwakeStartsIt)
{
    LogCapture log;
    AudioManager& audio = Make();
    audio.m_DSPBufferSize = 8; // below what the sound system can run
    audio.AwakeAfterLoad(0);
    EXPECT_EQ(audio.GetFMODSystem(), nullptr);
    EXPECT_EQ(audio.GetChannelGroup_FX_UseVolume(), nullptr);
    EXPECT_NE(log.All().find("FMOD failed to set DSP Buffer size ... An argument is out of range."), std::string::npos)
        << log.All();
    EXPECT_EQ(audio.GetLastFMODErrorCode(), FMOD_ERR_INVALID_PARAM);
    audio.Update(); // neutral without a system
    EXPECT_EQ(audio.GetDSPClock(), 0u);

    audio.m_DSPBufferSize = 512;
    audio.AwakeAfterLoad(0);
    ASSERT_NE(audio.GetFMODSystem(), nullptr);
    unsigned int length = 0;
    ASSERT_EQ(audio.GetFMODSystem()->getDSPBufferSize(&length, nullptr), FMOD_OK);
    EXPECT_EQ(length, 512u);
}

// Two pause flags overlap, and the ticks are added when the last one is lifted. The pause begins
// at tick 3000 and ends at 4000, so 1000 ticks accumulate; restarting the count at the listener
// pause would give 0.
TEST_F(AudioManagerTest, PausesAddExactlyTheirTicksAndSchedulesCountFromThem)
{
    AudioManager& audio = Make();
    // With blocks of 1000 frames, mixing 3000 or 1000 frames is a whole number of blocks, which
    // keeps the expected ticks exact.
    audio.m_DSPBufferSize = 1000;
    audio.AwakeAfterLoad(0);
    FMOD::System* system = audio.GetFMODSystem();
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->mixNRT(3000), FMOD_OK);

    audio.SetPause(true);
    ASSERT_EQ(system->mixNRT(1000), FMOD_OK);
    audio.SetListenerPause(true); // a second flag during the pause does not restart it
    audio.SetPause(false);
    EXPECT_EQ(audio.GetAccumulatedPauseTicks(), 0u) << "the listener pause still holds";
    audio.SetListenerPause(false);
    EXPECT_EQ(audio.GetAccumulatedPauseTicks(), 1000u);

    const uint64_t now = audio.GetDSPClock();
    EXPECT_EQ(now, 4000u);
    // A negative time is a delay from now: 0.5 s at 48000 is 24000 ticks. A positive one is a
    // point on a timeline that stands still during pauses, so 2.0 s is 96000 ticks plus the 1000
    // spent paused.
    EXPECT_EQ(audio.ScheduledStartTick(-0.5, now, 48000), now + 24000);
    EXPECT_EQ(audio.ScheduledStartTick(2.0, now, 48000), 96000u + 1000u);
}

// The pause starts at tick 0, a valid start that must not be taken for "no pause running";
// otherwise the 2000 ticks would be lost.
TEST_F(AudioManagerTest, APauseBegunBeforeAnythingWasMixedCountsToo)
{
    AudioManager& audio = Make();
    audio.m_DSPBufferSize = 1000;
    audio.AwakeAfterLoad(0);
    FMOD::System* system = audio.GetFMODSystem();
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(audio.GetDSPClock(), 0u);
    audio.SetPause(true);
    ASSERT_EQ(system->mixNRT(2000), FMOD_OK);
    audio.SetPause(false);
    EXPECT_EQ(audio.GetAccumulatedPauseTicks(), 2000u);
}

TEST_F(AudioManagerTest, FilesOpenThroughTheEngineFileAccessInsideTheResourceWindow)
{
    // The registry is shared by the process, so it is created only when no earlier test has done
    // so.
    if (!FileSystemRegistryExists())
        CreateFileSystemRegistry(); // what engine start-up does first
    AudioManager& audio = Make();
    audio.AwakeAfterLoad(0);
    const std::vector<uint8_t> wav = MakeWav(44100, 1, 16, Sine(44100, 440.0, 0.1, 0.5f));
    // The WAV data sits behind 64 zero bytes, so FMOD finds a header only if the file layer
    // honours both the offset and the length given in exinfo. The 0.1 s at 44100 Hz then comes
    // back as 4410 frames.
    std::vector<uint8_t> bundle(64, 0);
    bundle.insert(bundle.end(), wav.begin(), wav.end());
    const std::string path = WriteTemp("audio_bundle.bin", bundle);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.fileoffset = 64;
    exinfo.length = (unsigned int)wav.size();
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(audio.GetFMODSystem()->createSound(path.c_str(), FMOD_CREATESAMPLE, &exinfo, &sound), FMOD_OK);
    unsigned int frames = 0;
    ASSERT_EQ(sound->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(frames, 4410u);
    // A file that cannot be opened has to reach the caller as FMOD's own not-found error, not as a
    // format or parameter error.
    EXPECT_EQ(audio.GetFMODSystem()->createSound("/nonexistent/clip.wav", FMOD_CREATESAMPLE, nullptr, &sound),
              FMOD_ERR_FILE_NOTFOUND);
    std::remove(path.c_str());
}

TEST_F(AudioManagerTest, TheModuleForwardsThePlayerLoopToTheManager)
{
    AudioManager& audio = Make();
    audio.AwakeAfterLoad(0);
    AudioModule module;
    module.SetPause(true);
    EXPECT_TRUE(audio.IsPaused(true));
    module.SetPause(false);
    module.SetListenerPause(true);
    // With just the listener pause set, IsPaused(true) is false and IsPaused(false) is true: the
    // argument chooses whether the listener pause is left out of the answer.
    EXPECT_FALSE(audio.IsPaused(true));
    EXPECT_TRUE(audio.IsPaused(false));
    module.Update();
    // The mask compares the two lowest bits, so bit 0 has to be set and bit 1 clear, whatever the
    // higher bits hold.
    EXPECT_EQ(GetAudioHostRecord().flags & 3u, 1u) << "the update marks the host record";
    // The upper-case "MP3" is here because the lookup must not depend on letter case. In the
    // refused list, the empty string stands for a file without an extension.
    for (const char* extension : {"wav", "MP3", "mp2", "xm"})
        EXPECT_TRUE(module.IsAudioTypeSupported(extension)) << extension;
    for (const char* extension : {"ogg", "flac", ""})
        EXPECT_FALSE(module.IsAudioTypeSupported(extension)) << extension;
    EXPECT_EQ(AudioTypeFromExtension("MP3"), FMOD_SOUND_TYPE_MPEG);
}

// --- Plugin host ----------------------------------------------------------------------------------

int s_Processed = 0;
// The non-zero result reports a failure to the host. The counter lets the test tell a callback
// that ran and failed from one that was not called.
int FailingProcess(AudioEffectState* state, float*, float*, unsigned int, int, int)
{
    ++s_Processed;
    EXPECT_EQ(state->hostVersion, (uint32_t)kAudioEffectHostVersion);
    return 1;
}

TEST_F(AudioManagerTest, APluginDefinitionBecomesADSPDescriptionAndItsFailuresAnswerUnsupported)
{
    AudioManager& audio = Make();
    audio.AwakeAfterLoad(0);
    AudioEffectParameterDefinition parameters[3] = {};
    const float defaults[3] = {0.25f, 1.0f, -3.0f};
    for (int i = 0; i < 3; ++i)
    {
        std::snprintf(parameters[i].name, sizeof(parameters[i].name), "P%d", i);
        std::snprintf(parameters[i].unit, sizeof(parameters[i].unit), "dB");
        parameters[i].description = "a parameter";
        parameters[i].minimum = -10.0f;
        parameters[i].maximum = 10.0f;
        parameters[i].defaultValue = defaults[i];
    }
    AudioEffectDefinition definition{};
    definition.structSize = sizeof(definition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    definition.parameterCount = 3;
    definition.parameters = parameters;
    std::memcpy(definition.name, "0123456789abcdef0123456789ABCDEF", 32); // no terminator in the 32 bytes
    definition.process = &FailingProcess;

    // Held in an optional so that the test can destroy the holder partway through and look at what
    // becomes of the DSP it created.
    std::optional<AudioPluginHolder> holder(std::in_place, definition, true);
    const FMOD_DSP_DESCRIPTION& description = holder->GetDescription();
    // The name fills its 32 bytes without a terminator, so it is compared by length; reading it as
    // a C string would run past the field.
    EXPECT_EQ(std::string(description.name, 32), "0123456789abcdef0123456789ABCDEF");
    ASSERT_EQ(description.numparameters, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(description.paramdesc[i].defaultval, defaults[i]);
        EXPECT_STREQ(description.paramdesc[i].label, "dB");
        EXPECT_STREQ(description.paramdesc[i].description, "a parameter");
    }

    FMOD::DSP* dsp = holder->CreateDSP(audio.GetFMODSystem(), nullptr, nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(holder->GetInstanceCount(), 1);
    int parameterCount = 0;
    ASSERT_EQ(dsp->getNumParameters(&parameterCount), FMOD_OK);
    EXPECT_EQ(parameterCount, 3);

    // The read forwarding answers 80 for the plugin's failure and still keeps the tick.
    FMOD_DSP_STATE state{(FMOD_DSP*)dsp, nullptr, 0};
    // The callback is called directly, outside the mixer, so its return value can be seen. Four
    // frames of two channels take 8 floats in each direction.
    float in[8] = {}, out[8] = {};
    // A recognisable tick, set by hand, so that the value found later in the effect state can be
    // traced to the host record.
    GetAudioHostRecord().dspTick = 777;
    s_Processed = 0;
    EXPECT_EQ(description.read(&state, in, out, 4, 2, 2), FMOD_ERR_UNSUPPORTED);
    EXPECT_EQ(s_Processed, 1);
    // The DSP's user data is the plugin's effect state. Its previous tick has to advance even when
    // the process call failed.
    void* userData = nullptr;
    ASSERT_EQ(dsp->getUserData(&userData), FMOD_OK);
    EXPECT_EQ(static_cast<AudioEffectState*>(userData)->previousDSPTick, 777u);

    holder.reset(); // releases every instance
    // The test does not release the DSP itself. The stale handle shows that destroying the holder
    // did so.
    EXPECT_EQ(dsp->setBypass(true), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(AudioManagerTest, TheRefreshKeepsOnlyHoldersWithADSPTypeWhileNoPluginLibraryExists)
{
    AudioManager& audio = Make();
    audio.AwakeAfterLoad(0);
    AudioEffectDefinition definition{};
    std::strncpy(definition.name, "Typed", sizeof(definition.name));
    // Both holders go into the manager's list as raw pointers, so they are allocated from the
    // audio heap instead of living on the stack.
    AudioPluginHolder* typed = OLVEX_NEW(AudioPluginHolder, kMemAudio)(definition, true);
    typed->dspType = FMOD_DSP_TYPE_MIXER;
    std::strncpy(definition.name, "Gone", sizeof(definition.name));
    AudioPluginHolder* gone = OLVEX_NEW(AudioPluginHolder, kMemAudio)(definition, true);
    // The holder without a DSP type goes in first, so finding the typed one at index 0 also shows
    // that the refresh closed the gap. The dropped pointer is not used after the refresh.
    audio.GetPluginDefinitions().push_back(gone);
    audio.GetPluginDefinitions().push_back(typed);
    int count = 0;
    AudioPluginHolder** holders = RefreshAudioPluginDefinitions(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(holders[0], typed);
    // With a DSP type set, CreateDSP makes FMOD's built-in unit of that type instead of one from
    // the definition, which is why the name read back is "Mixer" and not "Typed".
    FMOD::DSP* dsp = typed->CreateDSP(audio.GetFMODSystem(), nullptr, nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    char name[32];
    ASSERT_EQ(dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_STREQ(name, "Mixer");
}
} // namespace
