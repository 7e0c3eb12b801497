/*
 * Runs the sound manager against a real FMOD system with the "nrt" output and a short tone written
 * to a temporary file. Requests yield counted sound handles, and voices are created from those;
 * the tests follow both through loading, playing, disposal and freeing. Loading, ending and
 * freeing take effect in updates, so tests call Frame() or Update() before they look at the
 * result. List counts and FMOD's own answers to kept raw pointers show whether an object is really
 * gone. The last test checks that the manager is refused to a thread other than the main one.
 */
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Services/Files/FileSystem.h"
#include "Services/Threads/Threads.h"
#include "Tests/Platform/FMOD/AudioTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

using namespace audiotest;

namespace
{
// Each test gets an audio manager and sound manager of its own. A test that needs another voice
// count changes voices and runs SetUp again, since the count is read only there.
class SoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadId();
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry(); // what engine start-up does first
        setenv("OLVEX_AUDIO_OUTPUT", "nrt", 1);
        manager.emplace(kMemAudio, kCreateObjectDefault);
        SetGameManagerAt(AudioManager::kSlot, &*manager);
        // The voice count has to be in place before AwakeAfterLoad, which brings up the sound
        // system; GetSoundManager is asked for its result only after that.
        manager->m_VirtualVoiceCount = voices;
        manager->AwakeAfterLoad(0);
        ASSERT_NE(GetSoundManager(), nullptr);
        sounds = GetSoundManager();
        toneFile = WriteTemp("sound_manager_tone.wav", MakeWav(48000, 1, 16, Sine(48000, 440.0, 0.05, 0.5f)));
    }
    void TearDown() override
    {
        // The release on the main thread comes before the manager is destroyed. From here on the
        // sounds pointer must not be used.
        manager->ReleaseOnMainThread();
        manager.reset();
        unsetenv("OLVEX_AUDIO_OUTPUT");
        std::remove(toneFile.c_str());
    }
    StreamedResource Resource() const { return StreamedResource{toneFile, 0, 0}; }
    // What the player loop does once per frame.
    void Frame()
    {
        manager->Update();
        sounds->Update();
    }
    int voices = 512;
    std::optional<AudioManager> manager;
    SoundManager* sounds = nullptr;
    std::string toneFile;
};

TEST_F(SoundManagerTest, ShareableRequestsForOneResourceShareOneInstance)
{
    const FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_2D | FMOD_CREATESAMPLE;
    SoundHandle own = sounds->GetHandle(Resource(), -1, mode, 0, SoundClipInfo{}, false);
    SoundHandle other = sounds->GetHandle(Resource(), -1, mode, 0, SoundClipInfo{}, false);
    ASSERT_FALSE(own.IsNull());
    EXPECT_NE(own.GetInstance(), other.GetInstance()) << "without the shareable bit each gets its own";
    SoundHandle a = sounds->GetHandle(Resource(), -1, mode, kSoundShareable, SoundClipInfo{}, false);
    SoundHandle b = sounds->GetHandle(Resource(), -1, mode, kSoundShareable, SoundClipInfo{}, false);
    ASSERT_FALSE(a.IsNull());
    EXPECT_EQ(a.GetInstance(), b.GetInstance());
    EXPECT_NE(a.GetInstance(), own.GetInstance());
    // Without FMOD_NONBLOCKING the sound is created inside GetHandle, so it is already loaded
    // although no update has run.
    EXPECT_EQ(a->GetLoadState(), kSoundLoaded);
    // The mode is part of what must match for sharing: the same file with FMOD_3D added gets an
    // instance of its own.
    SoundHandle otherMode = sounds->GetHandle(Resource(), -1, mode | FMOD_3D, kSoundShareable, SoundClipInfo{}, false);
    EXPECT_NE(otherMode.GetInstance(), a.GetInstance());
}

TEST_F(SoundManagerTest, UnreadableDataGivesANullHandleAndItsMessage)
{
    LogCapture log;
    SoundHandle missing = sounds->GetHandle(StreamedResource{"/nonexistent/clip.wav", 0, 0}, -1, FMOD_CREATESAMPLE, 0,
                                            SoundClipInfo{}, false);
    EXPECT_TRUE(missing.IsNull());
    EXPECT_NE(log.All().find("Error: Cannot create FMOD::Sound instance for resource /nonexistent/clip.wav, (The file "
                             "was not found.)"),
              std::string::npos)
        << log.All();
    EXPECT_EQ(sounds->CountIn(SoundHandle::Instance::kLoadedList), 0);
}

// FMOD_NONBLOCKING leaves the sound loading when GetHandle returns, so the voice exists without an
// FMOD channel. Its setters store their values and mark them in the buffer's masks, its getters
// answer from there, and the stored values reach the FMOD channel once loading ends.
TEST_F(SoundManagerTest, AVoiceRequestedWhileLoadingStartsWhenLoadingEndsWithItsBufferedParameters)
{
    SoundHandle handle =
        sounds->GetHandle(Resource(), -1, FMOD_LOOP_OFF | FMOD_3D | FMOD_CREATESAMPLE | FMOD_NONBLOCKING, 0, SoundClipInfo{}, false);
    ASSERT_FALSE(handle.IsNull());
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_FALSE(channel.IsNull()) << "a handle at once";
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);

    // The start time is a 64-bit clock split into two halves: high 1 and low 96000 stand for
    // 4294967296 + 96000 samples. A non-zero high half shows that both halves are kept.
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 1, 96000), FMOD_OK);
    unsigned int hi = 0, lo = 0;
    ASSERT_EQ(channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(lo, 96000u);
    bool playing = true;
    ASSERT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_FALSE(playing);
    ASSERT_EQ(channel->setMute(true), FMOD_OK);
    ASSERT_EQ(channel->setPan(-0.5f), FMOD_OK);
    ASSERT_EQ(channel->setChannelGroup(manager->GetChannelGroup_FX_UseVolume()), FMOD_OK);
    // Two values the sound system refuses: their reports show the order they were applied in.
    ASSERT_EQ(channel->set3DMinMaxDistance(5.0f, 1.0f), FMOD_OK);
    // Both setters return FMOD_OK because nothing reaches FMOD yet. A minimum of 5 above a maximum
    // of 1 and a priority beyond FMOD's limit of 256 fail only when applied. They are set here in
    // the reverse of the order in which they are applied, so call order cannot pass for the right
    // order.
    ASSERT_EQ(channel->setPriority(999), FMOD_OK);
    EXPECT_NE(channel->GetBuffer().maskB & kParamBuffered, 0);

    LogCapture log;
    // Loading runs on FMOD's own thread, so the test polls: up to 2000 rounds of at least 2 ms
    // give it four seconds or more before the check below fails.
    for (int i = 0; i < 2000 && channel->GetFMODChannel() == nullptr; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Frame();
    }
    FMOD::Channel* fmodChannel = channel->GetFMODChannel();
    ASSERT_NE(fmodChannel, nullptr) << "started in the update where loading ended";
    EXPECT_EQ(sounds->CountIn(SoundHandle::Instance::kLoadedList), 1);
    bool mute = false;
    ASSERT_EQ(fmodChannel->getMute(&mute), FMOD_OK);
    EXPECT_TRUE(mute);
    ASSERT_EQ(fmodChannel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(lo, 96000u);
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(fmodChannel->getChannelGroup(&group), FMOD_OK);
    EXPECT_EQ(group, manager->GetChannelGroup_FX_UseVolume());
    // Applying the buffer clears both masks, even though two of the values were refused.
    EXPECT_EQ(channel->GetBuffer().maskA, 0);
    EXPECT_EQ(channel->GetBuffer().maskB, 0);
    const std::string text = log.All();
    const size_t priority = text.find("Error executing channel->setPriority(priority)");
    const size_t distances = text.find("Error executing channel->set3DMinMaxDistance(minDist, maxDist)");
    ASSERT_NE(priority, std::string::npos) << text;
    ASSERT_NE(distances, std::string::npos) << text;
    EXPECT_LT(priority, distances) << "priority is applied before the distances";
}

TEST_F(SoundManagerTest, AStoppedPendingVoiceNeverStartsAndItsSoundIsDisposedWhenLoaded)
{
    SoundHandle handle =
        sounds->GetHandle(Resource(), -1, FMOD_LOOP_OFF | FMOD_CREATESAMPLE | FMOD_NONBLOCKING, 0, SoundClipInfo{}, false);
    SoundChannel channel = handle.CreateChannel(true);
    channel->Stop();
    EXPECT_TRUE(channel->IsStopped());
    // The handle is never released in this test, so its reading null later comes from the sound's
    // disposal and not from the reference count.
    for (int i = 0; i < 2000 && sounds->CountIn(SoundHandle::Instance::kLoadingList) != 0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Frame();
    }
    Frame();
    EXPECT_TRUE(channel.IsNull()) << "destroyed with its sound";
    EXPECT_TRUE(handle.IsNull()) << "the disposed sound's handles read null";
    EXPECT_EQ(sounds->ChannelInstanceCount(), 0);
}

TEST_F(SoundManagerTest, ReleasingTheLastHandleFreesTheSoundAtTheNextUpdate)
{
    SoundHandle handle = sounds->GetHandle(Resource(), -1, FMOD_LOOP_OFF | FMOD_CREATESAMPLE, 0, SoundClipInfo{}, false);
    // The raw FMOD pointer is kept because both handles will be gone when the test asks whether
    // the sound still exists.
    FMOD::Sound* sound = handle->GetSound();
    SoundHandle copy = handle;
    handle.Release();
    EXPECT_EQ(sounds->CountIn(SoundHandle::Instance::kDisposedList), 0) << "a copy still refers to it";
    copy.Release();
    // Dropping the last reference only moves the instance to the disposed list; the FMOD sound
    // stays valid until the next update frees it.
    EXPECT_EQ(sounds->CountIn(SoundHandle::Instance::kDisposedList), 1);
    FMOD_OPENSTATE state;
    EXPECT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK) << "not yet freed";
    sounds->Update();
    EXPECT_EQ(sounds->CountIn(SoundHandle::Instance::kDisposedList), 0);
    EXPECT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(SoundManagerTest, AVoiceThatEndsIsDestroyedByItsEndAndItsHandleReadsNull)
{
    SoundHandle handle = sounds->GetHandle(Resource(), -1, FMOD_LOOP_OFF | FMOD_CREATESAMPLE, 0, SoundClipInfo{}, false);
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    // This one mix has to carry the voice past the end of the tone. A longer tone in SetUp would
    // leave it playing and fail the checks below.
    ASSERT_EQ(manager->GetFMODSystem()->mixNRT(4096), FMOD_OK);
    Frame();
    EXPECT_TRUE(channel.IsNull());
    // Only the voice is gone: the handle still refers to the loaded sound, which now counts no
    // channels.
    EXPECT_EQ(handle->GetChannelCount(), 0);
}

TEST_F(SoundManagerTest, ADisposedSoundRefusesToPlayAndADisposedLoadingSoundStillFlushes)
{
    LogCapture log;
    SoundHandle handle =
        sounds->GetHandle(Resource(), -1, FMOD_LOOP_OFF | FMOD_CREATESAMPLE | FMOD_NONBLOCKING, 0, SoundClipInfo{}, false);
    SoundHandle::Instance* instance = handle.GetInstance();
    // The second reference shows that DynamicUnload disposes of the sound whatever its count. The
    // handles then read null, but the raw instance pointer stays usable until the flush, which is
    // how the test can still ask it for a voice.
    SoundHandle keep = handle;
    sounds->DynamicUnload(instance);
    EXPECT_TRUE(handle.IsNull());
    EXPECT_EQ(sounds->CountIn(SoundHandle::Instance::kDisposedList), 1);
    SoundHandle caller;
    EXPECT_TRUE(instance->CreateChannel(caller, true).IsNull());
    EXPECT_NE(log.All().find("Error: Trying to play disposed sound!"), std::string::npos) << log.All();
    sounds->FlushDisposedSounds(); // ends although the sound was still loading
    EXPECT_EQ(sounds->CountIn(SoundHandle::Instance::kDisposedList), 0);
}

TEST_F(SoundManagerTest, AStreamPlayingOnOneVoiceOpensASiblingForTheNextAndUnloadsWithIt)
{
    const FMOD_MODE mode = FMOD_LOOP_NORMAL | FMOD_CREATESTREAM;
    SoundHandle handle = sounds->GetHandle(Resource(), -1, mode, kSoundInstancePerChannel, SoundClipInfo{}, false);
    SoundHandle first = handle, second = handle;
    // An FMOD stream can play only once at a time. The first voice takes the instance both handles
    // share, so the second call opens a sibling and redirects its own handle there.
    SoundChannel a = first.CreateChannel(false);
    SoundChannel b = second.CreateChannel(false);
    ASSERT_FALSE(a.IsNull());
    ASSERT_FALSE(b.IsNull());
    EXPECT_NE(first.GetInstance(), second.GetInstance()) << "the caller's handle points at the sibling";
    EXPECT_EQ(first->NextSibling(), second.GetInstance());
    bool playing = false;
    ASSERT_EQ(a->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing) << "each voice has its own cursor";
    // Unloading the first instance takes its sibling along, so the handles and voices of both read
    // null.
    sounds->DynamicUnload(first.GetInstance());
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(second.IsNull());
    EXPECT_TRUE(a.IsNull());
    EXPECT_TRUE(b.IsNull());
    sounds->FlushDisposedSounds();
}

TEST_F(SoundManagerTest, AVoiceThatCannotStartGoesAtOnceAndDoesNotPinItsSound)
{
    // The fixture has already started with 512 voices, so that manager is torn down before SetUp
    // builds one with a single voice. The looping sound then holds that voice for as long as the
    // test needs it.
    manager->ReleaseOnMainThread();
    manager.reset();
    voices = 1;
    SetUp();
    LogCapture log;
    SoundHandle handle = sounds->GetHandle(Resource(), -1, FMOD_LOOP_NORMAL | FMOD_CREATESAMPLE, 0, SoundClipInfo{7, 0, 0, 0}, false);
    SoundChannel first = handle.CreateChannel(false);
    ASSERT_FALSE(first.IsNull());
    SoundChannel second = handle.CreateChannel(false);
    EXPECT_TRUE(second.IsNull());
    EXPECT_NE(log.All().find("Ran out of virtual channels. Sound will not be played."), std::string::npos) << log.All();
    EXPECT_EQ(sounds->ChannelInstanceCount(), 1);
    // If the refused voice had kept a reference, the sound would still be in the loaded list after
    // this stop, release and update.
    first->Stop();
    handle.Release();
    sounds->Update();
    EXPECT_EQ(sounds->CountIn(SoundHandle::Instance::kLoadedList), 0) << "the sound went with its last handle";
    EXPECT_EQ(sounds->CountIn(SoundHandle::Instance::kDisposedList), 0);
}

// The console goes to standard output; the death test reads the dying process's error stream.
int ConsoleToStderr(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}

using SoundManagerDeathTest = SoundManagerTest;
// GoogleTest runs suites whose names end in DeathTest before the others, which is the reason for
// the alias.
TEST_F(SoundManagerDeathTest, ACallOffTheMainThreadReportsAndTraps)
{
    // The threadsafe style starts the test program afresh for the dying statement instead of only
    // forking a process that already has audio threads, so SetUp runs in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The hook is set inside the statement, so it affects the child alone. The expected text is a
    // regular expression, hence the escaped asterisk and parentheses.
    EXPECT_DEATH(
        {
            SetConsolePrintHook(&ConsoleToStderr);
            std::thread worker([] { GetSoundManager(); });
            worker.join();
        },
        "Function SoundManager \\*GetSoundManager\\(\\) may only be called from main thread!");
}
} // namespace
