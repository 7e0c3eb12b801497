/*
 * Drives AudioClip through a live AudioManager and its FMOD system, with a generated 0.3 s mono
 * tone as the file behind the fixture's clips. The fixture configures and wakes the manager first;
 * a test then describes a clip through NewClip and starts it with AwakeAfterLoad or InitStream, so
 * the fields must be set before that call. Results are read back from the FMOD sound or channel,
 * the log, or the counters of an in-memory web request. Clips are destroyed before the manager.
 * The last test leaves playback aside and checks the serialised form.
 */
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Services/Files/FileSystem.h"
#include "Services/Threads/Threads.h"
#include "Tests/Platform/FMOD/AudioTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <optional>

using namespace audiotest;

namespace
{
class AudioClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadId();
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        // Set before the manager wakes and removed in TearDown, so the choice of output does not
        // leak into other tests of the process.
        setenv("OLVEX_AUDIO_OUTPUT", "nrt", 1);
        wav = MakeWav(44100, 1, 16, Sine(44100, 440.0, 0.3, 0.5f));
        file = WriteTemp("clip_tone.wav", wav);
        manager.emplace(kMemAudio, kCreateObjectDefault);
        SetGameManagerAt(AudioManager::kSlot, &*manager);
        // Has to be copied before AwakeAfterLoad, which starts the manager with the setting it
        // finds.
        manager->m_DisableAudio = disabled;
        manager->AwakeAfterLoad(0);
    }
    void TearDown() override
    {
        // The clips go while the manager that their sounds belong to is still alive.
        clips.clear();
        manager->ReleaseOnMainThread();
        manager.reset();
        unsetenv("OLVEX_AUDIO_OUTPUT");
        std::remove(file.c_str());
    }
    AudioClip& NewClip(int channels, float length, int loadType, int format)
    {
        // A deque keeps references to its elements valid when more are appended, so a test can
        // hold several clips from this method at once.
        AudioClip& clip = clips.emplace_back(kMemBaseObject, kCreateObjectDefault);
        clip.m_Channels = channels;
        // Only metadata: a clip may claim 30 s or six channels while its source remains the 0.3 s
        // mono tone, which lets a test steer the load decision without other files.
        clip.m_Length = length;
        clip.m_LoadType = loadType;
        clip.m_CompressionFormat = format;
        clip.m_Frequency = 44100;
        clip.m_Resource.m_Source = file;
        clip.m_Resource.m_Size = wav.size();
        return clip;
    }
    // Answers 0 when the clip has no FMOD sound. No case below wants 0, so a clip that failed to
    // load cannot match by accident.
    static FMOD_MODE ModeOf(const AudioClip& clip)
    {
        FMOD_MODE mode = 0;
        if (clip.m_Sound.GetInstance() == nullptr || clip.m_Sound.GetInstance()->GetSound() == nullptr)
            return 0;
        EXPECT_EQ(clip.m_Sound.GetInstance()->GetSound()->getMode(&mode), FMOD_OK);
        return mode;
    }
    bool disabled = false;
    std::vector<uint8_t> wav;
    std::string file;
    std::optional<AudioManager> manager;
    std::deque<AudioClip> clips;
};

TEST_F(AudioClipTest, LoadTypesAndFormatsChooseTheCreateModes)
{
    struct Case
    {
        const char* what;
        int channels;
        float length;
        int loadType;
        int format;
        FMOD_MODE want;
    };
    const FMOD_MODE kSoftware = FMOD_3D | FMOD_LOOP_NORMAL | FMOD_SOFTWARE;  // 0x52
    const FMOD_MODE kHardware = FMOD_3D | FMOD_LOOP_NORMAL | FMOD_HARDWARE;  // 0x32
    // The whole mask is compared, so an extra flag fails too: the first case wants 0x52 | 0x200 =
    // 0x252. The two six-channel cases differ only in the format, 1 against 0, and that alone
    // switches them from a stream to a compressed sample.
    const Case cases[] = {
        {"a short mono stream is kept compressed in memory", 1, 0.3f, kStreaming, 0, kSoftware | FMOD_CREATECOMPRESSEDSAMPLE},
        {"a long stereo stream streams", 2, 30.0f, kStreaming, 1, kSoftware | FMOD_CREATESTREAM},
        {"six compressed channels are streamed", 6, 1.0f, kCompressedInMemory, 1, kSoftware | FMOD_CREATESTREAM},
        {"six PCM channels stay in memory", 6, 1.0f, kCompressedInMemory, 0, kSoftware | FMOD_CREATECOMPRESSEDSAMPLE},
        {"decompress on load", 2, 1.0f, kDecompressOnLoad, 7, kSoftware | FMOD_CREATESAMPLE},
        {"format 4", 1, 1.0f, kDecompressOnLoad, 4, kHardware | FMOD_CREATESAMPLE},
        {"format 5", 1, 1.0f, kDecompressOnLoad, 5, kHardware | FMOD_CREATESAMPLE},
        {"format 8", 1, 1.0f, kDecompressOnLoad, 8, kHardware | FMOD_CREATESAMPLE},
    };
    for (const Case& c : cases)
    {
        AudioClip& clip = NewClip(c.channels, c.length, c.loadType, c.format);
        clip.AwakeAfterLoad(kAwakeLoadedFromFile);
        EXPECT_EQ(ModeOf(clip), c.want) << c.what;
        EXPECT_EQ(clip.IsLoaded(), kSoundLoaded) << c.what;
    }
}

TEST_F(AudioClipTest, DataLoadsAndUnloadsOnlyForClipsThatAreNotPreloaded)
{
    LogCapture log;
    // m_PreloadAudioData keeps its constructed value here; the refusals below rely on that meaning
    // preloaded.
    AudioClip& preloaded = NewClip(1, 0.3f, kDecompressOnLoad, 0);
    preloaded.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_FALSE(preloaded.LoadAudioData());
    EXPECT_FALSE(preloaded.UnloadAudioData());
    EXPECT_NE(log.All().find("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData()."),
              std::string::npos);
    EXPECT_EQ(preloaded.IsLoaded(), kSoundLoaded);

    AudioClip& onDemand = NewClip(1, 0.3f, kDecompressOnLoad, 0);
    // Cleared before AwakeAfterLoad, since that call is where a preloaded clip gets its sound.
    onDemand.m_PreloadAudioData = false;
    onDemand.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(onDemand.IsLoaded(), kSoundLoadNone) << "nothing until asked";
    EXPECT_TRUE(onDemand.LoadAudioData());
    // The result tells whether this call started a load, not whether data is present: it is false
    // although the clip is loaded.
    EXPECT_FALSE(onDemand.LoadAudioData()) << "the second call does nothing";
    EXPECT_EQ(onDemand.IsLoaded(), kSoundLoaded);
    EXPECT_TRUE(onDemand.UnloadAudioData());
    EXPECT_EQ(onDemand.IsLoaded(), kSoundLoadNone);
    // The lists are counted after an update; by then the unloaded clip's sound must have left the
    // loaded list.
    GetSoundManager()->Update();
    EXPECT_EQ(GetSoundManager()->CountIn(SoundHandle::Instance::kLoadedList), 1) << "only the preloaded clip's sound";
}

TEST_F(AudioClipTest, AChannelScheduledOnTheDSPClockCarriesBothWords)
{
    AudioClip& clip = NewClip(1, 0.3f, kDecompressOnLoad, 0);
    clip.AwakeAfterLoad(kAwakeLoadedFromFile);
    SoundChannel now = clip.CreateChannel(true, 0);
    // FMOD takes the 64-bit start time as two 32-bit words: 2^32 + 5 splits into high 1 and low 5.
    // A clock cut to 32 bits would give 0 and 5.
    SoundChannel later = clip.CreateChannel(true, (1ull << 32) + 5);
    ASSERT_FALSE(now.IsNull());
    ASSERT_FALSE(later.IsNull());
    // Starting at 9 makes a getDelay that writes nothing fail the checks for 0.
    unsigned int hi = 9, lo = 9;
    ASSERT_EQ(now->GetFMODChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 0u);
    ASSERT_EQ(later->GetFMODChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(lo, 5u);
    EXPECT_FLOAT_EQ(clip.GetLengthSec(), 0.3f);
}

// A web download held in memory.
class FakeRequest : public AudioWebRequest
{
public:
    FakeRequest(std::string url, std::vector<uint8_t> bytes, float progress)
        : url(std::move(url)), bytes(std::move(bytes)), progress(progress)
    {
    }
    std::string GetUrl() const override { return url; }
    float GetProgress() const override { return progress; }
    const uint8_t* LockBuffer(size_t* size) override
    {
        // Goes up on lock and down on unlock, so 0 after use means the pairs balanced. The
        // returned pointer is into this object's own vector and is valid only while the request
        // lives.
        ++locks;
        *size = bytes.size();
        return bytes.data();
    }
    void UnlockBuffer() override { --locks; }
    // A bare counter that frees nothing at 0, because the tests keep their requests on the stack.
    void Retain() override { ++references; }
    void Release() override { --references; }
    void SetAudioClip(AudioClip* clip) override { this->clip = clip; }
    std::string url;
    std::vector<uint8_t> bytes;
    float progress;
    int locks = 0;
    int references = 0;
    AudioClip* clip = nullptr;
};

TEST_F(AudioClipTest, WebClipsNameTheirTypeByTheUrlAndRefuseWhatCannotPlay)
{
    struct Case
    {
        const char* url;
        bool stream;
        bool ok;
        const char* message;
    };
    // The ogg case is refused with stream off and the tracker case with it on. The upper-case MP3
    // shows that the extension is matched without regard to case.
    const Case cases[] = {
        {"http://127.0.0.1/sounds/x.flac", false, false,
         "Unable to determine the audio type from the URL (http://127.0.0.1/sounds/x.flac) . Please specify the type."},
        {"http://127.0.0.1/sounds/x.ogg", false, false, "Streaming of 'ogg' on this platform is not supported"},
        {"http://127.0.0.1/sounds/x.xm", true, false, "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime"},
        {"http://127.0.0.1/sounds/x.MP3", false, true, ""},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The body is empty, so an accepted case proves only the choice by URL, not that anything
        // could be decoded.
        FakeRequest request(c.url, {}, 1.0f);
        AudioClip& clip = NewClip(1, 0.0f, kDecompressOnLoad, 0);
        EXPECT_EQ(clip.InitStream(&request, nullptr, c.stream, false, 0), c.ok) << c.url;
        if (*c.message != '\0')
            EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
        // A refused clip must not keep a reference; an accepted one holds exactly one.
        EXPECT_EQ(request.references, c.ok ? 1 : 0) << c.url;
        // The request dies at the end of this iteration while the clip stays in the fixture until
        // TearDown, so the clip has to let go of it here.
        clip.ReleaseOnMainThread();
        EXPECT_EQ(request.references, 0) << "released with the clip";
    }
}

TEST_F(AudioClipTest, ADownloadedWavPlaysThroughTheWebCallbacks)
{
    FakeRequest request("http://127.0.0.1/sounds/effect.wav", wav, 1.0f);
    // The length is given as 0, so the 0.3 s found below can only come from the downloaded WAV
    // itself.
    AudioClip& clip = NewClip(1, 0.0f, kDecompressOnLoad, 0);
    ASSERT_TRUE(clip.InitStream(&request, nullptr, false, false, 0));
    EXPECT_EQ(request.clip, &clip);
    EXPECT_EQ(clip.IsLoaded(), kSoundLoaded);
    EXPECT_EQ(request.locks, 0) << "every lock was paired with an unlock";
    EXPECT_NEAR(clip.GetLengthSec(), 0.3f, 0.001f);
    SoundChannel channel = clip.CreateChannel(false, 0);
    EXPECT_FALSE(channel.IsNull());
    clip.ReleaseOnMainThread();
}

TEST_F(AudioClipTest, QueuedDataIsTakenOnlyWhenEnoughIsThere)
{
    int source = 0;
    AudioClip& clip = NewClip(1, 0.0f, kDecompressOnLoad, 0);
    // With no web request, the address of a local stands in as the source and the data comes
    // solely from QueueAudioData.
    ASSERT_TRUE(clip.InitStream(nullptr, &source, false, false, 0));
    EXPECT_EQ(clip.GetLengthSec(), 0.0f);
    // One byte short of the 4096 asked for: a request is met in full or not at all, and a refusal
    // leaves both the queue and the output untouched.
    std::vector<uint8_t> bytes(4095, 7);
    clip.QueueAudioData(bytes.data(), bytes.size());
    std::vector<uint8_t> out(4096, 0);
    void* buffer = out.data();
    EXPECT_FALSE(clip.GetQueuedAudioData(&buffer, 4096));
    EXPECT_EQ(out[0], 0) << "nothing was taken";
    const uint8_t last = 9;
    clip.QueueAudioData(&last, 1);
    EXPECT_TRUE(clip.GetQueuedAudioData(&buffer, 4096));
    EXPECT_EQ(out[0], 7);
    // The 9 was queued by a separate call, so finding it last shows that a read spans queued
    // blocks in order.
    EXPECT_EQ(out[4095], 9);
    EXPECT_FALSE(clip.GetQueuedAudioData(&buffer, 1)) << "the queue is empty again";

    // Played: silence while the queue is starved, the samples once they arrive.
    SoundChannel channel = clip.CreateChannel(false, 0);
    ASSERT_FALSE(channel.IsNull());
    // 8192 samples of two bytes are 16384 bytes. The request for 4096 * 4 bytes after the mix asks
    // for exactly that amount, so its refusal means the voice has taken some of them.
    std::vector<int16_t> samples(8192, 16384);
    clip.QueueAudioData(samples.data(), samples.size() * 2);
    ASSERT_EQ(manager->GetFMODSystem()->mixNRT(2048), FMOD_OK);
    bool playing = false;
    ASSERT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing);
    void* rest = out.data();
    EXPECT_FALSE(clip.GetQueuedAudioData(&rest, 4096 * 4)) << "the voice consumed queued data";
    clip.ReleaseOnMainThread();
}

class DisabledAudioClipTest : public AudioClipTest
{
protected:
    void SetUp() override
    {
        // Must precede the base SetUp, which hands the flag to the manager before waking it.
        disabled = true;
        AudioClipTest::SetUp();
    }
};

TEST_F(DisabledAudioClipTest, EveryOperationAnswersItsNeutralValue)
{
    AudioClip& clip = NewClip(1, 0.3f, kDecompressOnLoad, 0);
    clip.m_PreloadAudioData = false;
    clip.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(clip.IsLoaded(), kSoundLoadNone);
    // Loading and unloading report success although nothing is loaded, while creating a channel,
    // recreating the sound and reading the queue come back empty or false.
    EXPECT_TRUE(clip.LoadAudioData());
    EXPECT_TRUE(clip.UnloadAudioData());
    EXPECT_TRUE(clip.CreateChannel(false, 0).IsNull());
    EXPECT_FALSE(clip.RecreateSound());
    // No sound exists, so this is the stored m_Length.
    EXPECT_FLOAT_EQ(clip.GetLengthSec(), 0.3f);
    void* buffer = nullptr;
    EXPECT_FALSE(clip.GetQueuedAudioData(&buffer, 16));
}

TEST_F(AudioClipTest, TheStoredFormKeepsItsFieldOrder)
{
    AudioClip& clip = NewClip(2, 1.5f, kStreaming, 1);
    // A value other than zero, so that a field lost on the way shows up. The clip is never woken,
    // so the offset is not used to read the file.
    clip.m_Resource.m_Offset = 128;
    TypeTree tree;
    GenerateTypeTreeOf(clip, "AudioClip", tree, 0);
    std::vector<std::string> fields;
    // Walks the direct children only; the members inside m_Resource do not appear in the list.
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
        fields.push_back(it.GetName());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name", "m_LoadType", "m_Channels", "m_Frequency", "m_BitsPerSample",
                                                "m_Length", "m_IsTrackerFormat", "m_SubsoundIndex", "m_PreloadAudioData",
                                                "m_LoadInBackground", "m_Legacy3D", "m_Resource", "m_CompressionFormat"}));
    dynamic_array<uint8_t> bytes = WriteDirect(clip);
    // A fresh clip, so the values checked below must have come from the bytes.
    AudioClip loaded(kMemBaseObject, kCreateObjectDefault);
    ReadStreamed<DirectReadSerializer>(bytes, loaded);
    EXPECT_EQ(loaded.m_Resource.m_Source, file);
    EXPECT_EQ(loaded.m_Resource.m_Offset, 128u);
    EXPECT_EQ(loaded.m_LoadType, kStreaming);
    EXPECT_EQ(loaded.m_Length, 1.5f);
}
} // namespace
