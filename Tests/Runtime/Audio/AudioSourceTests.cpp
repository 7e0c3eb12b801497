// The audio source: its settings and limits, the upgrades of old stored forms, the distance
// values, and playback mixed in the non-real-time output and read back from the master group.

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Audio/ScriptCallbackBuffers.h"
#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Services/Files/FileSystem.h"
#include "Services/Threads/Threads.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Platform/FMOD/AudioTestSupport.h"
#include "Tests/Runtime/Audio/AudioSceneTestSupport.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <optional>

using namespace audiotest;

namespace
{
// Objects with instance ids, so references to them resolve; DestroyObjectNow frees them.
template <class T>
T* NewObject()
{
    return static_cast<T*>(Object::AssignNewInstanceID(ProduceObject<T>(kMemBaseObject, kCreateObjectDefault)));
}

// --- Data ------------------------------------------------------------------------------------------
class AudioSourceDataTest : public ::testing::Test
{
protected:
    // These tests build sources directly on the stack and never create an audio manager, so they
    // see the source as plain data. The object model has to exist before the first source is
    // constructed, and Convert needs the serialization runtime.
    void SetUp() override
    {
        SetMainThreadId();
        EnsureObjectModel();
        EnsureSerializationRuntime();
    }
};

// Construction and Reset leave different defaults, and other tests lean on the difference. A
// constructed source has spatial blend 1 and no rolloff keys, while a reset one has blend 0 and
// the keys (0, 1) and (1, 0).
TEST_F(AudioSourceDataTest, AConstructedSourceIs3DAndAResetOneIs2DWithTheTwoKeyRolloff)
{
    AudioSource source(kMemBaseObject, kCreateObjectDefault);
    ASSERT_EQ(source.panLevelCustomCurve.GetKeyCount(), 1);
    EXPECT_EQ(source.panLevelCustomCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(source.rolloffCustomCurve.GetKeyCount(), 0);
    EXPECT_EQ(source.Priority, 128);

    // Moved off 128 first, so the last expectation shows that Reset writes the priority back and
    // does not merely leave the constructed value alone.
    source.Priority = 7;
    source.Reset();
    ASSERT_EQ(source.panLevelCustomCurve.GetKeyCount(), 1);
    EXPECT_EQ(source.panLevelCustomCurve.GetKey(0).value, 0.0f);
    ASSERT_EQ(source.rolloffCustomCurve.GetKeyCount(), 2);
    EXPECT_EQ(source.rolloffCustomCurve.GetKey(0).time, 0.0f);
    EXPECT_EQ(source.rolloffCustomCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(source.rolloffCustomCurve.GetKey(1).time, 1.0f);
    EXPECT_EQ(source.rolloffCustomCurve.GetKey(1).value, 0.0f);
    EXPECT_EQ(source.reverbZoneMixCustomCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(source.Priority, 128);
}

TEST_F(AudioSourceDataTest, SettersAndConsistencyKeepTheLimits)
{
    AudioSource source(kMemBaseObject, kCreateObjectDefault);
    // The valid range is 0 to 256 with both ends included: 300 comes back as 256, -5 as 0, and 40
    // is untouched.
    const struct
    {
        int priority, stored;
    } priorities[] = {{300, 256}, {256, 256}, {-5, 0}, {40, 40}};
    for (const auto& c : priorities)
    {
        source.SetPriority(c.priority);
        EXPECT_EQ(source.GetPriority(), c.stored) << c.priority;
    }
    source.SetVolume(1.5f);
    EXPECT_EQ(source.GetVolume(), 1.0f);
    source.SetDopplerLevel(9.0f);
    EXPECT_EQ(source.DopplerLevel, 5.0f);
    source.SetMinDistance(-2.0f);
    EXPECT_EQ(source.GetMinDistance(), 0.0f);

    // The minimum is set first because the maximum is limited against it: asking for 3 with a
    // minimum of 10 stores 10.
    source.SetMinDistance(10.0f);
    source.SetMaxDistance(3.0f);
    EXPECT_EQ(source.GetMaxDistance(), 10.0f) << "the setter raises to the minimum only";
    source.CheckConsistency();
    // The consistency check keeps the maximum strictly above the minimum. Near 10 neighbouring
    // floats lie about 0.00000095 apart, so adding 0.000001 gives the next float up. With a
    // minimum of 32 or more the sum would round back to the minimum, and this expectation could no
    // longer tell the two apart.
    EXPECT_EQ(source.GetMaxDistance(), 10.0f + 0.000001f);

    // This source has no clip, so the setter takes 5 as it is and only CheckConsistency brings it
    // down to 3. The pitch test below shows a clip for which the setter limits at once.
    source.SetPitch(5.0f);
    EXPECT_EQ(source.GetPitch(), 5.0f) << "kept until the consistency check";
    source.CheckConsistency();
    EXPECT_EQ(source.GetPitch(), 3.0f);
}

// SetPitch has three outcomes, chosen by the value and by the clip. Infinity, NaN, and a negative
// pitch on a clip that stays compressed in memory are refused with a warning. A legacy 3D streamed
// clip is limited silently to 0 to 3, so -1 gives 0 and 5 gives 3. A plain clip accepts -1
// unchanged.
TEST_F(AudioSourceDataTest, InvalidPitchesAreIgnoredWithTheirWarnings)
{
    AudioClip* compressed = NewObject<AudioClip>();
    compressed->m_CompressionFormat = 1;
    compressed->m_LoadType = kCompressedInMemory;
    AudioClip* legacyStream = NewObject<AudioClip>();
    legacyStream->m_Legacy3D = true;
    legacyStream->m_LoadType = kStreaming;
    AudioClip* plain = NewObject<AudioClip>();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        AudioClip* clip;
        float pitch, stored;
        const char* warning;
    } cases[] = {
        {nullptr, inf, 2.0f, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {nullptr, std::nanf(""), 2.0f, "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"},
        {compressed, -1.0f, 2.0f, "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for AudioClips which are stored in an uncompressed format or will be decompressed at load time."},
        {legacyStream, -1.0f, 0.0f, nullptr},
        {legacyStream, 5.0f, 3.0f, nullptr},
        {plain, -1.0f, -1.0f, nullptr},
    };
    for (const auto& c : cases)
    {
        AudioSource source(kMemBaseObject, kCreateObjectDefault);
        source.m_audioClip = c.clip;
        // Written straight to the field, past the setter. 2 is neither a limit nor a requested
        // value in the table, so reading 2 back can only mean that the call was ignored.
        source.m_Pitch = 2.0f;
        // A new capture for each case, so a warning logged by an earlier case cannot satisfy a
        // later one, and the cases without a warning can demand an empty log.
        LogCapture log;
        source.SetPitch(c.pitch);
        EXPECT_EQ(source.GetPitch(), c.stored) << c.pitch;
        if (c.warning != nullptr)
            EXPECT_NE(log.All().find(c.warning), std::string::npos) << log.All();
        else
            EXPECT_EQ(log.All(), "");
    }
    // The clips came from NewObject and belong to the test. The sources that pointed at them were
    // locals of the loop body and are gone by now.
    for (AudioClip* clip : {compressed, legacyStream, plain})
        DestroyObjectNow(clip);
}

// The first stored form: volume, pitch, the old volume limits and rolloff factor.
struct AudioSourceVersion1
{
    // The same type name as the real source, so Convert presents this data as an older AudioSource
    // and not as some other type.
    static const char* GetTypeString() { return "AudioSource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version number written with the data is what selects the upgrade when the real
        // source reads it.
        transfer.SetVersion(1);
        transfer.Transfer(m_Enabled, "m_Enabled");
        // Padding after the one-byte field, so the next one starts on an aligned offset. The field
        // order and the Align calls are part of the stored layout and have to stay as they are.
        transfer.Align();
        transfer.Transfer(m_audioClip, "m_audioClip");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_MinVolume, "m_MinVolume");
        transfer.Transfer(m_MaxVolume, "m_MaxVolume");
        transfer.Transfer(m_RolloffFactor, "m_RolloffFactor");
        transfer.Transfer(Loop, "Loop");
        transfer.Align();
    }
    uint8_t m_Enabled = 1;
    // Left null, so the version 1 test runs without a clip and no clip setting can influence the
    // upgraded values.
    PPtr<Object> m_audioClip;
    bool m_PlayOnAwake = true;
    // These defaults are the input of the version 1 test. A rolloff factor of 1 gives the plain
    // 1/distance law, and the limits 0 and 1 cut nothing off it.
    float m_Volume = 1.0f, m_Pitch = 1.0f, m_MinVolume = 0.0f, m_MaxVolume = 1.0f, m_RolloffFactor = 1.0f;
    bool Loop = true;
};

// The second stored form: curves over distances rather than normalized distance.
struct AudioSourceVersion2
{
    static const char* GetTypeString() { return "AudioSource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Only the fields that the version 2 upgrade tests look at are written.
        transfer.SetVersion(2);
        transfer.Transfer(m_audioClip, "m_audioClip");
        transfer.Transfer(MaxDistance, "MaxDistance");
        transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
        transfer.Transfer(reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    }
    PPtr<Object> m_audioClip;
    // The divisor of the upgrade: a key at distance 50 lands at 50 / 100 = 0.5.
    float MaxDistance = 100.0f;
    AnimationCurve rolloffCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
};

// The old rolloff factor has no direct counterpart, so the upgrade samples its law into a curve
// and switches the source to the custom mode, 2. Key times are distances divided by 500, and
// values are 1/distance, held at 1 up to distance 1.
TEST_F(AudioSourceDataTest, VersionOneDataBecomesACustomRolloffCurveOverNormalizedDistance)
{
    AudioSourceVersion1 old;
    AudioSource source(kMemBaseObject, kCreateObjectDefault);
    Convert(old, source);
    EXPECT_EQ(source.GetRolloffMode(), 2);
    EXPECT_TRUE(source.Loop);
    // The sample points are 0, then 0.1 doubled twelve times up to 409.6, then the end distance
    // 500, which makes 15 keys. Doubling puts more keys close to the source, where 1/distance
    // changes fastest.
    const float distances[] = {0.0f, 0.1f, 0.2f, 0.4f, 0.8f, 1.6f, 3.2f, 6.4f, 12.8f, 25.6f, 51.2f, 102.4f, 204.8f, 409.6f, 500.0f};
    ASSERT_EQ(source.rolloffCustomCurve.GetKeyCount(), (int)std::size(distances));
    for (int i = 0; i < (int)std::size(distances); ++i)
    {
        const float d = distances[i];
        const Keyframe& key = source.rolloffCustomCurve.GetKey(i);
        EXPECT_NEAR(key.time, d / 500.0f, 1e-6f) << d;
        EXPECT_NEAR(key.value, d <= 1.0f ? 1.0f : 1.0f / d, 1e-6f) << d;
    }
    // Two keys worked by hand, as a check on the formula in the loop. Key 5 is distance 1.6, so 1
    // / 1.6 = 0.625; key 14 is distance 500, so 1 / 500 = 0.002.
    EXPECT_NEAR(source.rolloffCustomCurve.GetKey(5).value, 0.625f, 1e-6f);
    EXPECT_NEAR(source.rolloffCustomCurve.GetKey(14).value, 0.002f, 1e-6f);
}

// Both curves go in with a key at 50 so that the results can be compared directly. The rolloff key
// moves to 50 / 100 = 0.5, and the reverb mix key stays at 50.
TEST_F(AudioSourceDataTest, VersionTwoCurvesAreRescaledButNotTheReverbMix)
{
    AudioSourceVersion2 old;
    old.rolloffCustomCurve.AddKey(Keyframe(50.0f, 0.5f));
    old.reverbZoneMixCustomCurve.AddKey(Keyframe(50.0f, 1.0f));
    AudioSource source(kMemBaseObject, kCreateObjectDefault);
    Convert(old, source);
    ASSERT_EQ(source.rolloffCustomCurve.GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(source.rolloffCustomCurve.GetKey(0).time, 0.5f);
    EXPECT_FLOAT_EQ(source.reverbZoneMixCustomCurve.GetKey(0).time, 50.0f);
}

// The source is left as constructed, with blend 1, so the 0 expected for the clip without the
// legacy 3D flag must come from the upgrade looking at that clip. With the flag set, both curves
// read 1.
TEST_F(AudioSourceDataTest, AnUpgradedSourceOfANon3DClipPlays2DWithoutReverbSend)
{
    for (bool legacy3D : {false, true})
    {
        AudioClip* clip = NewObject<AudioClip>();
        clip->m_Legacy3D = legacy3D;
        AudioSourceVersion2 old;
        // The reference is stored as an instance id, which resolves only because NewObject gave
        // the clip one.
        old.m_audioClip = PPtr<Object>(clip->GetInstanceID());
        AudioSource source(kMemBaseObject, kCreateObjectDefault);
        Convert(old, source);
        source.CheckConsistency();
        EXPECT_EQ(source.panLevelCustomCurve.GetKey(0).value, legacy3D ? 1.0f : 0.0f) << legacy3D;
        EXPECT_EQ(source.reverbZoneMixCustomCurve.GetKey(0).value, legacy3D ? 1.0f : 0.0f) << legacy3D;
        DestroyObjectNow(clip);
    }
}

TEST_F(AudioSourceDataTest, TheCurrentFormRoundTripsThroughTheDirectWriterAndReader)
{
    AudioSource written(kMemBaseObject, kCreateObjectDefault);
    // Reset gives the written source two rolloff keys while the constructed reader starts with
    // none, so the count of 2 at the end proves that the curve itself travelled. Priority 12
    // likewise differs from the default 128.
    written.Reset();
    written.m_Volume = 0.25f;
    written.Priority = 12;
    written.BypassReverbZones = true;
    written.rolloffMode = 1;
    AudioSource read(kMemBaseObject, kCreateObjectDefault);
    Convert(written, read);
    EXPECT_EQ(read.m_Volume, 0.25f);
    EXPECT_EQ(read.Priority, 12);
    EXPECT_TRUE(read.BypassReverbZones);
    EXPECT_EQ(read.rolloffMode, 1);
    EXPECT_EQ(read.rolloffCustomCurve.GetKeyCount(), 2);
}

// The rolloff mode left by Reset is min distance / distance, limited to 1: with a minimum of 1,
// distance 4 gives 0.25 and distance 0.5 gives 1 instead of 2.
TEST_F(AudioSourceDataTest, DistanceRolloffSpreadAndReverbSendFollowTheirRules)
{
    AudioSource source(kMemBaseObject, kCreateObjectDefault);
    source.Reset();
    source.SetMinDistance(1.0f);
    EXPECT_FLOAT_EQ(source.EvaluateRolloff(0.5f), 1.0f) << "clamped";
    EXPECT_FLOAT_EQ(source.EvaluateRolloff(4.0f), 0.25f);
    source.rolloffMode = 1;
    // With the minimum equal to the maximum the linear mode has a range of zero width, which must
    // not end in a division by zero. The expected attenuation is 1 on both sides of it, at 3 as
    // well as at 30.
    source.MinDistance = 10.0f;
    source.MaxDistance = 10.0f;
    EXPECT_FLOAT_EQ(source.EvaluateRolloff(3.0f), 1.0f);
    EXPECT_FLOAT_EQ(source.EvaluateRolloff(30.0f), 1.0f);
    // The custom mode reads the curve at distance / MaxDistance, so 50 of 100 looks it up at 0.5.
    source.rolloffMode = 2;
    source.MaxDistance = 100.0f;
    EXPECT_FLOAT_EQ(source.EvaluateRolloff(50.0f), 0.5f) << "the (0,1)-(1,0) curve halfway";

    // Room levels are in hundredths of a decibel. Level 0.5 is 20 * log10(0.5) = -6.02 dB, hence
    // -602. Level 0 has no finite logarithm and gets the floor of -10000. Levels above 1 amplify,
    // up to 1000 at 1.1.
    const struct
    {
        float level;
        int room;
    } reverb[] = {{1.1f, 1000}, {1.0f, 0}, {0.5f, -602}, {0.0f, -10000}};
    for (const auto& c : reverb)
        EXPECT_EQ(AudioSource::ReverbRoomForLevel(c.level), c.room) << c.level;
    // The value is limited to 0 to 1 and then multiplied by 360, so 0.5 gives 180, and 1.5 counts
    // as 1 and gives 360.
    const struct
    {
        float value, degrees;
    } spread[] = {{1.5f, 360.0f}, {-0.2f, 0.0f}, {0.5f, 180.0f}};
    for (const auto& c : spread)
        EXPECT_FLOAT_EQ(AudioSource::SpreadDegreesForValue(c.value), c.degrees) << c.value;
}

// --- Playback ----------------------------------------------------------------------------------------
class AudioSourcePlayTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since it makes the audio manager whose sound system
        // is used from here on.
        AudioSceneTest::SetUp();
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        ASSERT_NE(audio->GetFMODSystem(), nullptr);
        StartCapture();

        // One second of a 440 Hz sine at amplitude 0.5. The expected levels in the tests derive
        // from it: a sine's RMS is its amplitude / sqrt(2), about 0.354 at full volume. Changing
        // the tone means changing those expectations too.
        wavFile = WriteTemp("source_tone.wav", MakeWav(48000, 1, 16, Sine(48000, 440.0, 1.0, 0.5f)));
        clip = NewObject<AudioClip>();
        clip->m_Resource.m_Source = wavFile;
        clip->m_Resource.m_Size = std::filesystem::file_size(wavFile);
        // The clip's description is filled in by hand and has to agree with the file written
        // above: one channel, 48000 Hz, one second.
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_Length = 1.0f;
        clip->AwakeAfterLoad(kAwakeLoadedFromFile);
        ASSERT_EQ(clip->IsLoaded(), kSoundLoaded);

        go = NewGameObject("speaker");
        transform = AddTransform(go);
        // The speaker is active before a source is added, so a source becomes active during its
        // own AwakeAfterLoad. The play-on-awake test relies on that.
        go->Activate();
    }
    // Taken down from user to used: the game objects with their sources and listener first, then
    // the clip those sources play, then the sound system in the base fixture, and last the file
    // the clip was loaded from.
    void TearDown() override
    {
        DestroyGameObjectAndComponents(go);
        if (listenerObject != nullptr)
            DestroyGameObjectAndComponents(listenerObject);
        clip->ReleaseOnMainThread();
        DestroyObjectNow(clip);
        AudioSceneTest::TearDown();
        std::remove(wavFile.c_str());
    }
    // Builds a source the way loading would: fields first, then the component is attached, then it
    // is woken. Reset makes it 2D, so without further changes its level does not depend on a
    // listener. The speaker owns the result, and TearDown destroys the two together.
    AudioSource* AddSource(bool playOnAwake = false)
    {
        AudioSource* source = static_cast<AudioSource*>(ProduceObject<AudioSource>(kMemBaseObject, kCreateObjectDefault));
        source->Reset();
        // Must be set before AwakeAfterLoad, which is where a play-on-awake source gets scheduled.
        source->m_PlayOnAwake = playOnAwake;
        source->m_audioClip = clip;
        go->AppendComponentNoNotify(source);
        source->AwakeAfterLoad(0);
        return source;
    }
    // Call it at most once per test: listenerObject holds a single object, and a second call would
    // overwrite the pointer that TearDown uses to destroy the first.
    void AddListenerAt(const Vector3f& position)
    {
        listenerObject = NewGameObject("ears");
        Transform* t = AddTransform(listenerObject);
        t->SetLocalPosition(position);
        listenerObject->Activate();
        AudioListener* listener = static_cast<AudioListener*>(ProduceObject<AudioListener>(kMemBaseObject, kCreateObjectDefault));
        listenerObject->AppendComponentNoNotify(listener);
        listener->AwakeAfterLoad(0);
    }
    std::string wavFile;
    AudioClip* clip = nullptr;
    GameObject* go = nullptr;
    GameObject* listenerObject = nullptr;
    Transform* transform = nullptr;
};

// Play creates the voice at once but only puts the source on the manager's schedule.
// AudioManager::Update then starts it and moves the source from scheduled to active.
TEST_F(AudioSourcePlayTest, PlayMakesAPausedVoiceThatStartsAtTheNextScheduledStep)
{
    AudioSource* source = AddSource();
    source->Play(0.0);
    ASSERT_FALSE(source->GetMainChannel().IsNull());
    EXPECT_TRUE(audio->IsSourceScheduled(source));
    Mix(4800);
    EXPECT_EQ(Rms(0, captured.size()), 0.0) << "paused until the scheduled step";

    // Drops the silence mixed so far, so that index 0 is the first sample after the scheduled
    // step.
    captured.clear();
    audio->Update();
    EXPECT_TRUE(audio->IsSourceActive(source));
    EXPECT_FALSE(source->IsStartDelaySet()) << "Play(0) starts at once";
    Mix(4800);
    // 4800 frames are 0.1 s and hold exactly 44 cycles of the tone, so the RMS is not skewed by a
    // partial cycle.
    EXPECT_NEAR(Rms(0, 4800), 0.5 / std::sqrt(2.0), 0.01) << "a 2D source at full volume";
    // 0.1 s of sound separates frequencies only to about 10 Hz, which is why the tolerance is 12.
    EXPECT_NEAR(PeakFrequency(captured, 0, 48000), 440.0, 12.0);

    source->Stop(true);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_FALSE(audio->IsSourceActive(source));
}

TEST_F(AudioSourcePlayTest, ANegativeDelayStartsThatManySecondsAfterTheClock)
{
    AudioSource* source = AddSource();
    source->Play(-0.5);
    // Read before Update and with no mixing in between. The clock of this output advances only
    // when frames are mixed, so the start is computed from this same value: 0.5 s * 48000 = 24000
    // samples later.
    const uint64_t now = audio->GetDSPClock();
    audio->Update();
    // FMOD hands the 64-bit clock over as two 32-bit halves, which are joined again below.
    unsigned int hi = 0, lo = 0;
    ASSERT_EQ(source->GetMainChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo), FMOD_OK);
    EXPECT_EQ((((uint64_t)hi << 32) | lo), now + 24000);
    EXPECT_TRUE(source->IsStartDelaySet());

    captured.clear();
    Mix(48000);
    // Turns a clock value into an index of the capture. The current clock minus the number of
    // captured samples is the clock of captured[0]. If that were 1000 and the voice started at
    // 25000, the first audible sample would be index 24000.
    const size_t start = (size_t)(now + 24000 - (audio->GetDSPClock() - captured.size()));
    EXPECT_EQ(Rms(0, start), 0.0);
    // 2400 frames are 22 cycles of the tone. The full level would be about 0.354, so 0.3 leaves
    // room for a slightly inexact start.
    EXPECT_GT(Rms(start, start + 2400), 0.3);
}

// The mixer's clock runs on while the listener is paused, so a start time left alone would come
// too early after the pause. Resuming adds the paused span: a start at 24000 with 9600 samples
// paused becomes 33600, and the source still waits out the rest of its delay.
TEST_F(AudioSourcePlayTest, AListenerPauseMovesAPendingStartByThePausedClocks)
{
    AudioSource* source = AddSource();
    source->Play(-0.5);
    audio->Update();
    unsigned int hi = 0, lo = 0;
    source->GetMainChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    const uint64_t before = ((uint64_t)hi << 32) | lo;
    audio->SetListenerPause(true);
    const uint64_t pausedAt = audio->GetDSPClock();
    Mix(9600);
    // Measured from the clock and not assumed to be the 9600 requested. The check that it is above
    // zero keeps the final comparison from passing when nothing moved.
    const uint64_t paused = audio->GetDSPClock() - pausedAt;
    ASSERT_GT(paused, 0u);
    audio->SetListenerPause(false);
    source->GetMainChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ((((uint64_t)hi << 32) | lo), before + paused);
}

// A source has one main voice and any number of one-shots. Play replaces the main voice,
// Stop(false) ends only that one, and Stop(true) ends the one-shots too.
TEST_F(AudioSourcePlayTest, PlayOnAPlayingSourceRestartsTheMainVoiceWhileOneShotsPlayOn)
{
    AudioSource* source = AddSource();
    source->Play(0.0);
    audio->Update();
    // The first voice held by a handle of its own: a new voice may take its freed address, so
    // only the handle tells whether it went.
    const SoundChannel first = source->GetMainChannel();
    ASSERT_FALSE(first.IsNull());
    source->PlayOneShot(*clip, 0.5f);
    ASSERT_EQ(source->GetOneShotCount(), 1);

    source->Play(0.0);
    EXPECT_TRUE(first.IsNull()) << "the first voice was stopped and released";
    EXPECT_FALSE(source->GetMainChannel().IsNull()) << "a new voice plays";
    EXPECT_EQ(source->GetOneShotCount(), 1);
    source->Stop(false);
    EXPECT_EQ(source->GetOneShotCount(), 1);
    EXPECT_TRUE(audio->IsSourceActive(source)) << "a one-shot keeps the source active";

    // With the main voice stopped, only the one-shot is left in the mix: 0.5 * 0.5 = 0.25
    // amplitude, an RMS of about 0.177. No Update runs after PlayOneShot, so a one-shot does not
    // wait for the scheduled step as Play does.
    captured.clear();
    Mix(4800);
    EXPECT_NEAR(Rms(0, 4800), 0.25 / std::sqrt(2.0), 0.01) << "the one-shot at its volume scale";
    source->Stop(true);
    EXPECT_EQ(source->GetOneShotCount(), 0);
    EXPECT_FALSE(audio->IsSourceActive(source));
}

TEST_F(AudioSourcePlayTest, TheRolloffCallbackGivesTheSourcesAttenuationToTheMix)
{
    AddListenerAt(Vector3f(0.0f, 0.0f, 0.0f));
    AudioSource* source = AddSource();
    // Reset left the blend at 0, where distance has no effect on the level.
    source->panLevelCustomCurve.m_Curve[0].value = 1.0f; // fully 3D
    const struct
    {
        float distance, attenuation;
    } cases[] = {{1.0f, 1.0f}, {4.0f, 0.25f}};
    double level[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        // The listener sits at the origin, so z is the distance. It is set before Update, which
        // computes the attenuation the callback later returns.
        transform->SetLocalPosition(Vector3f(0.0f, 0.0f, cases[i].distance));
        source->Play(0.0);
        audio->Update();
        EXPECT_FLOAT_EQ(source->GetDistanceAttenuation(), cases[i].attenuation);
        // 99 is passed as the sound system's own distance. Were it used, the result would be near
        // 1/99; instead the callback finds the source through the channel and returns its stored
        // attenuation.
        EXPECT_FLOAT_EQ(AudioSource::RolloffCallback((FMOD_CHANNEL*)source->GetMainChannel()->GetFMODChannel(), 99.0f),
                        cases[i].attenuation)
            << "the sound system's distance is not used";
        captured.clear();
        Mix(4800);
        // Measures from frame 1024 on, leaving the onset of the voice out of the level.
        level[i] = Rms(1024, 4800);
        source->Stop(true);
    }
    // Compares the two levels with each other, so that a constant gain from 3D panning, the same
    // at both distances, cancels out.
    EXPECT_NEAR(level[1] / level[0], 0.25, 0.01);
}

namespace
{
// Physics as the source sees it: one game object carries a body moving at a fixed velocity.
class MovingBodyPhysics final : public IPhysics
{
public:
    // Returning false means that the object has no body, and the source must then work out its
    // velocity from its own movement. With body left null this is the answer for any object.
    bool GetRigidbodyPointVelocity(const GameObject& gameObject, const Vector3f& worldPoint,
                                   Vector3f& velocity) const override
    {
        if (&gameObject != body)
            return false;
        asked = worldPoint;
        velocity = Vector3f(3.0f, 0.0f, -1.0f);
        return true;
    }
    const GameObject* body = nullptr;
    // Mutable because the interface method is const, yet the test needs to know which point was
    // asked for.
    mutable Vector3f asked;
};

// Reads the velocity back from the FMOD channel, so the tests see what actually reached the sound
// system.
Vector3f ChannelVelocity(const AudioSource& source)
{
    FMOD_VECTOR position{}, velocity{};
    EXPECT_EQ(source.GetMainChannel()->GetFMODChannel()->get3DAttributes(&position, &velocity), FMOD_OK);
    return Vector3f(velocity.x, velocity.y, velocity.z);
}
}

TEST_F(AudioSourcePlayTest, TheVoiceMovesAtItsRigidBodysVelocityElseAtItsPositionChange)
{
    AddListenerAt(Vector3f(0.0f, 0.0f, 0.0f));
    AudioSource* source = AddSource();
    transform->SetLocalPosition(Vector3f(0.0f, 0.0f, 2.0f));
    source->Play(0.0);
    // This first update records the starting position. The move to y = 1 after it is a real step,
    // so a velocity taken from movement would point along y and could not be mistaken for the
    // body's (3, 0, -1).
    audio->Update();
    transform->SetLocalPosition(Vector3f(0.0f, 1.0f, 2.0f));

    // The interface is a global that will point at a local object, so the previous one is kept and
    // has to be put back before this test returns.
    IPhysics* before = PhysicsInterface();
    MovingBodyPhysics physics;
    SetPhysicsInterface(&physics);
    physics.body = go;
    audio->Update();
    EXPECT_EQ(ChannelVelocity(*source), Vector3f(3.0f, 0.0f, -1.0f)) << "the body's velocity, not the step";
    EXPECT_EQ(physics.asked, Vector3f(0.0f, 1.0f, 2.0f)) << "asked at the source's position";

    physics.body = nullptr; // no rigid body on the speaker
    // The last update saw y = 1, so this step is 2 units, and the expected speed is 2 * the
    // inverse frame time.
    transform->SetLocalPosition(Vector3f(0.0f, 3.0f, 2.0f));
    audio->Update();
    // Restored before the ASSERT lines, which leave the function on failure and would otherwise
    // leave the global pointing at a dead local.
    SetPhysicsInterface(before);
    const TimeManager* time = TimeManagerInstance();
    ASSERT_NE(time, nullptr);
    ASSERT_GT(time->GetInverseDeltaTime(), 0.0f);
    const Vector3f step = ChannelVelocity(*source);
    EXPECT_FLOAT_EQ(step.y, 2.0f * time->GetInverseDeltaTime()) << "position change over the frame";
    EXPECT_FLOAT_EQ(step.x, 0.0f);
    source->Stop(true);
}

TEST_F(AudioSourcePlayTest, ADisabledSourceDoesNotPlayAndSaysSo)
{
    AudioSource* source = AddSource();
    source->ApplyEnabled(false);
    // Begun after the source was disabled, so the log holds only what Play itself reports.
    LogCapture log;
    source->Play(0.0);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_NE(log.All().find("Can not play a disabled audio source"), std::string::npos) << log.All();
}
} // namespace

namespace
{
// No test code calls Play here: waking the source on the active speaker schedules it. Its voices
// feed the dry group, the dry group feeds the wet group, and that one feeds the manager's
// volume-controlled effects group.
TEST_F(AudioSourcePlayTest, PlayOnAwakeStartsWhenTheSourceBecomesActiveAndDeactivationReleasesItsGroups)
{
    AudioSource* source = AddSource(true);
    EXPECT_TRUE(audio->IsSourceScheduled(source));
    ASSERT_NE(source->GetDryGroup(), nullptr);
    FMOD::ChannelGroup* parent = nullptr;
    ASSERT_EQ(source->GetDryGroup()->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, source->GetWetGroup());
    ASSERT_EQ(source->GetWetGroup()->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, audio->GetChannelGroup_FX_UseVolume());

    // Disabling takes the source off the schedule and drops its voice and its groups together, so
    // a pending start cannot fire later.
    source->ApplyEnabled(false);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_FALSE(audio->IsSourceScheduled(source));
    EXPECT_EQ(source->GetDryGroup(), nullptr);
}
} // namespace

namespace
{
TEST_F(AudioSourcePlayTest, ScriptCallbackArraysFollowTheBlockAndChannelCounts)
{
    ScriptCallbackBuffers* buffers = audio->GetScriptCallbackBuffers();
    ASSERT_NE(buffers, nullptr);
    unsigned int block = 0;
    int count = 0, outputChannels = 0, maxInputChannels = 0;
    audio->GetFMODSystem()->getDSPBufferSize(&block, &count);
    audio->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    // The sizes below are written with a literal 2 and 8, so these two checks must hold first. The
    // filter array covers the larger count: a block of 1024 frames would need 1024 * 8 = 8192
    // entries.
    ASSERT_EQ(outputChannels, 2);
    ASSERT_EQ(maxInputChannels, 8);
    EXPECT_EQ(buffers->GetFilterLength(), (int)block * 8) << "the larger of output and input channels";

    // Asking for the standard length returns the same array again, which spares an allocation per
    // callback. A different length must not replace or resize that cached array.
    rt::ArrayBase* cached = buffers->GetFilterArray(buffers->GetFilterLength());
    EXPECT_EQ(buffers->GetFilterArray(buffers->GetFilterLength()), cached);
    rt::ArrayBase* stereo = buffers->GetFilterArray((int)block * 2);
    EXPECT_NE(stereo, cached) << "another length gets an array of its own for the call";
    EXPECT_EQ(stereo->Length(), (int)block * 2);
    EXPECT_EQ(buffers->GetPCMArray(ScriptCallbackBuffers::kPCMLength)->Length(), ScriptCallbackBuffers::kPCMLength);

    // A restart may change the block and channel counts, so the cached array is not carried over.
    // The old pointer is only compared afterwards, never read through.
    audio->ResetSoundSystem();
    EXPECT_NE(buffers->GetFilterArray(buffers->GetFilterLength()), cached) << "a restart makes new arrays";
}

// --- Spatializer ------------------------------------------------------------------------------------
// A test plugin: it spatializes by itself and answers a fixed distance law of half the attenuation.
int HalfTheAttenuation(AudioEffectState*, float* result, float, float attenuation)
{
    *result = attenuation * 0.5f;
    return 0;
}

int CreateSpatializer(AudioEffectState* state)
{
    // The plugin installs its distance law while it is being created, so the state must already
    // carry its spatializer data at that point. The field is an untyped pointer, hence the cast.
    state->spatializerData->distanceAttenuationCallback = reinterpret_cast<void*>(&HalfTheAttenuation);
    return 0;
}

class AudioSourceSpatializerTest : public AudioSourcePlayTest
{
protected:
    void SetUp() override
    {
        AudioSourcePlayTest::SetUp();
        std::strncpy(definition.name, "Test Spatializer", sizeof(definition.name));
        definition.structSize = sizeof(definition);
        definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
        definition.flags = kAudioEffectSpatializer;
        definition.create = &CreateSpatializer;
        // Registered by address, so the definition is a member of the fixture and stays in place
        // for the whole test. TearDown unregisters the same address before the member goes away.
        RegisterAudioPluginDefinition(&definition);
    }
    void TearDown() override
    {
        UnregisterAudioPluginDefinition(&definition);
        AudioSourcePlayTest::TearDown();
    }
    AudioEffectDefinition definition{};
};

TEST_F(AudioSourceSpatializerTest, TheChosenPluginTakesOverPanningAndItsDistanceLawSetsTheVolume)
{
    // Has to match the registered definition's name, since the manager finds the plugin by it.
    audio->m_SpatializerPlugin = "Test Spatializer";
    AddListenerAt(Vector3f(0.0f, 0.0f, 0.0f));
    AudioSource* source = AddSource();
    source->panLevelCustomCurve.m_Curve[0].value = 0.75f;
    source->Pan2D = -0.5f;
    source->SetVolume(0.8f);
    source->SetSpatialize(true);
    transform->SetLocalPosition(Vector3f(0.0f, 0.0f, 4.0f));
    source->Play(0.0);
    audio->Update();
    ASSERT_NE(source->GetSpatializerDSP(), nullptr);
    const AudioSpatializerData* data = source->GetSpatializerData();
    ASSERT_NE(data, nullptr);

    // Rolloff gives 1/4 at 4 units; the plugin's law halves it.
    EXPECT_FLOAT_EQ(source->EvaluateRolloff(4.0f), 0.25f);
    EXPECT_FLOAT_EQ(source->GetDistanceAttenuation(), 0.125f);
    // The voice is flat for the sound system; the plugin gets the source's own values.
    const SoundChannelInstance::ParameterBuffer& sent = source->GetMainChannel()->GetBuffer();
    // Blend 0, pan 0 and a spread of 180 keep the sound system from placing the voice a second
    // time. The values set on the source reach the plugin through its data instead.
    EXPECT_EQ(sent.panlevel, 0.0f);
    EXPECT_EQ(sent.spread, 180.0f);
    EXPECT_EQ(sent.pan, 0.0f);
    EXPECT_EQ(data->spatialBlend, 0.75f);
    EXPECT_EQ(data->stereoPan, -0.5f);
    EXPECT_EQ(data->spread, 0.0f);
    EXPECT_EQ(data->reverbZoneMix, 1.0f);
    // The plugin's attenuation counts only as far as the blend is 3D: (0.125 - 1) * 0.75 + 1 =
    // 0.34375, and times the volume of 0.8 that makes 0.275.
    EXPECT_FLOAT_EQ(source->GetMainChannel()->volume, 0.8f * ((0.125f - 1.0f) * 0.75f + 1.0f));
    // The source's matrix places it; the listener's is the listener's own view.
    EXPECT_EQ(data->sourceMatrix[14], 4.0f);
    // Element 14 of a column-major 4x4 matrix is the z translation: 4 for the source, and 0 for
    // the listener at the origin.
    EXPECT_EQ(data->listenerMatrix[14], 0.0f);

    // Turning it off gives the panning back to the sound system.
    source->SetSpatialize(false);
    // The groups are rebuilt by hand to drop the plugin's DSP, and Update3DChannels then sends the
    // panning values again, so the test needs no further frame.
    source->CreateGroups();
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    EXPECT_EQ(source->GetSpatializerData(), nullptr);
    source->Update3DChannels();
    EXPECT_EQ(source->GetMainChannel()->GetBuffer().panlevel, 0.75f);
    EXPECT_EQ(source->GetMainChannel()->GetBuffer().pan, -0.5f);
    source->Stop(true);
}

TEST_F(AudioSourceSpatializerTest, WithoutTheNamedPluginTheSourceWarnsAndPansItself)
{
    AudioSource* source = AddSource();
    const char* names[] = {"", "Another Spatializer"};
    for (const char* name : names)
    {
        audio->m_SpatializerPlugin = name;
        // Switched off and on again in each pass, so that the attempt and its warning belong to
        // the name just set. The capture starts in between.
        source->SetSpatialize(false);
        LogCapture log;
        source->SetSpatialize(true);
        source->Play(0.0);
        EXPECT_NE(log.All().find("Failed to initialize spatializer. No plugin has been selected."), std::string::npos)
            << name;
        EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
        source->Stop(true);
    }
}

// --- Mixer routing ------------------------------------------------------------------------------------
// master -> music (volume from parameter 0) -> voice (solo when asked).
AudioMixerConstant MusicMixer(float musicDb)
{
    // In a group entry the first number is the index of its parent and the second the parameter
    // that drives its volume, with -1 for none. The last braces hold the id by which an
    // AudioMixerGroup refers to it.
    AudioMixerConstant constant;
    constant.parameterCount = 1;
    constant.groups = {{"Master", -1, -1, -1, false, false, false, {1, 0, 0, 0}},
                       {"Music", 0, 0, -1, false, false, false, {2, 0, 0, 0}},
                       {"Voice", 1, -1, -1, false, false, false, {3, 0, 0, 0}}};
    // The single snapshot supplies one value for each parameter, so the list has to grow along
    // with parameterCount.
    constant.snapshots = {{{musicDb}, AudioMixerConstant::kLinear, {}}};
    return constant;
}

// Follows a routed source through the mixer's whole life: the runtime is made on demand by Play,
// the source's wet group hangs under the chosen group, and destroying the mixer moves the source
// back to the manager's group while it goes on playing.
TEST_F(AudioSourcePlayTest, ASourceRoutedIntoAMixerGroupPlaysAtThatGroupsVolumeUntilTheMixerGoes)
{
    const double tone = 0.5 / std::sqrt(2.0);
    // Held in an optional so that the mixer can be destroyed in the middle of the test while the
    // source is still playing into it.
    std::optional<AudioMixer> mixer(std::in_place, "music mixer");
    mixer->m_Constant = MusicMixer(-6.0f);
    audio->AddAudioMixer(&*mixer);
    AudioSource* source = AddSource();
    source->Loop = true;
    const AudioMixerGroup music{&*mixer, {2, 0, 0, 0}};
    source->SetOutputAudioMixerGroup(&music);
    source->Play(0.0);
    ASSERT_NE(mixer->GetRuntime(), nullptr) << "playing into it made the runtime";
    EXPECT_FALSE(mixer->GetRuntime()->IsSuspended()) << "and woke it";
    audio->Update();
    FMOD::ChannelGroup* parent = nullptr;
    ASSERT_EQ(source->GetWetGroup()->getParentGroup(&parent), FMOD_OK);
    // Index 1 is the position of "Music" in the group list, whereas the source referred to it by
    // its id {2, 0, 0, 0}.
    EXPECT_EQ(parent, mixer->GetRuntime()->GetChannelGroup(1));
    // One stretch is mixed and thrown away, so that the measurement begins with the group's volume
    // already in effect.
    Mix(4096);
    captured.clear();
    Mix(4096);
    // -6 dB is 10^(-6 / 20) = 0.501 as a factor, so the tone drops from about 0.354 to 0.177.
    EXPECT_NEAR(Rms(0, captured.size()), 0.501 * tone, 0.01);

    mixer.reset();
    ASSERT_EQ(source->GetWetGroup()->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, audio->GetChannelGroup_FX_UseVolume()) << "back on the manager's group";
    EXPECT_EQ(source->GetOutputAudioMixerGroup(), nullptr);
    captured.clear();
    Mix(4096);
    // Full level again shows that the group's gain went with the mixer and that the voice survived
    // the move.
    EXPECT_NEAR(Rms(0, captured.size()), tone, 0.01);
    source->Stop(true);
}

TEST_F(AudioSourcePlayTest, MixerOutputsAndFailuresAreReported)
{
    {
        // This mixer has no constant and was never added to the manager, so there is nothing to
        // build a runtime from. The lookup returns null and logs. The inner scope ends the capture
        // before the later one begins.
        AudioMixer empty("empty");
        LogCapture log;
        EXPECT_EQ(empty.GetGroupChannelGroup({1, 0, 0, 0}), nullptr);
        EXPECT_NE(log.All().find("Mixer is not initialized"), std::string::npos) << log.All();
    }
    std::optional<AudioMixer> inner(std::in_place, "inner");
    inner->m_Constant = MusicMixer(0.0f);
    std::optional<AudioMixer> outer(std::in_place, "outer");
    outer->m_Constant = MusicMixer(0.0f);
    audio->AddAudioMixer(&*outer);
    audio->AddAudioMixer(&*inner);
    inner->m_OutputGroup = AudioMixerGroup{&*outer, {3, 0, 0, 0}};
    // Connecting is enough to build the runtimes of both mixers; no source has to play. The inner
    // mixer's root group becomes a child of the chosen group, index 2 with id {3, 0, 0, 0}.
    inner->ConnectOutput();
    FMOD::ChannelGroup* parent = nullptr;
    ASSERT_EQ(inner->GetRuntime()->GetChannelGroup(0)->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, outer->GetRuntime()->GetChannelGroup(2)) << "into the outer mixer's voice group";

    // No group in the outer mixer has this id. The output then falls back to the manager's group,
    // so the inner mixer stays audible, and the warning names the mixer at fault.
    inner->m_OutputGroup = AudioMixerGroup{&*outer, {9, 9, 9, 9}};
    LogCapture log;
    inner->ConnectOutput();
    EXPECT_NE(log.All().find("Invalid AudioMixerGroup output for mixer: inner, routing directly to device output."),
              std::string::npos)
        << log.All();
    ASSERT_EQ(inner->GetRuntime()->GetChannelGroup(0)->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, audio->GetChannelGroup_FX_UseVolume());

    // A close releases every runtime; the next use makes it again.
    audio->CloseFMOD();
    EXPECT_EQ(outer->GetRuntime(), nullptr);
    EXPECT_EQ(inner->GetRuntime(), nullptr);
    // Starts the sound system again. The mixers were added before the close and are not added a
    // second time: asking for a group is enough to rebuild the runtime.
    audio->AwakeAfterLoad(0);
    EXPECT_NE(outer->GetGroupChannelGroup({1, 0, 0, 0}), nullptr);
}
} // namespace
