// A WAV effect and an Ogg music clip, loaded as clips from their files, played on voices in the
// manager's volume group and mixed into the WAV file output, at the levels the settings give.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Tests/Runtime/Audio/AudioSceneTestSupport.h"
#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Services/Files/FileSystem.h"
#include "Services/Threads/Threads.h"
#include "Tests/Platform/FMOD/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace audiotest;

namespace
{
// Root mean square over the half-open range [begin, end). The range must not be empty, as the sum
// is divided by its length, and end must not exceed the signal's size. A full-scale sine gives 1 /
// sqrt(2), about 0.707.
double Rms(const std::vector<float>& signal, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += (double)signal[i] * signal[i];
    return std::sqrt(sum / (double)(end - begin));
}

TEST(AudioEndToEnd, AWavEffectAndAnOggClipReachTheFileOutputAtTheirVolumes)
{
    SetMainThreadId();
    if (!FileSystemRegistryExists())
        CreateFileSystemRegistry();
    const std::string ogg = "/usr/share/sounds/freedesktop/stereo/complete.oga";
    ASSERT_TRUE(std::filesystem::exists(ogg)) << "sound-theme-freedesktop is installed by scripts/setup";
    const std::string output = TempPath("end_to_end.wav");
    // 0.25 s is 11025 frames at 44100 Hz and becomes 12000 frames in the 48000 Hz output; the
    // windows measured below follow from that.
    const std::vector<uint8_t> effectWav = MakeWav(44100, 1, 16, Sine(44100, 1000.0, 0.25, 0.5f));
    const std::string effectFile = WriteTemp("end_to_end_effect.wav", effectWav);
    // Both variables are needed before the manager wakes, as that is when its output is set up.
    setenv("OLVEX_AUDIO_OUTPUT", "wavnrt", 1);
    setenv("OLVEX_AUDIO_FILE", output.c_str(), 1);

    // Held in an optional so that the manager can be destroyed in the middle of the test, before
    // its output file is read.
    std::optional<AudioManager> manager(std::in_place, kMemAudio, kCreateObjectDefault);
    SetGameManagerAt(AudioManager::kSlot, &*manager);
    manager->m_Volume = 0.5f;
    manager->AwakeAfterLoad(0);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);

    std::optional<AudioClip> effect(std::in_place, kMemBaseObject, kCreateObjectDefault);
    effect->m_Resource.m_Source = effectFile;
    effect->m_Resource.m_Size = effectWav.size();
    effect->m_Channels = 1;
    effect->m_Frequency = 44100;
    effect->m_Length = 0.25f;
    effect->AwakeAfterLoad(kAwakeLoadedFromFile);
    std::optional<AudioClip> music(std::in_place, kMemBaseObject, kCreateObjectDefault);
    music->m_Resource.m_Source = ogg;
    music->m_Resource.m_Size = std::filesystem::file_size(ogg);
    music->m_Channels = 2;
    music->m_Frequency = 44100;
    music->m_Length = 1.09f;
    music->m_LoadType = kCompressedInMemory;
    music->m_CompressionFormat = 1;
    music->AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_EQ(effect->IsLoaded(), kSoundLoaded);
    ASSERT_EQ(music->IsLoaded(), kSoundLoaded);

    // The effect at 0.8 first, the music at 1 from 0.5 s on: both 2D in the volume group.
    SoundChannel first = effect->CreateChannel(true, 0);
    // The start is in output frames: 24000 / 48000 = 0.5 s. Both channels are created before any
    // mixing, so they count from the same clock.
    SoundChannel second = music->CreateChannel(true, 24000);
    // The pairs hold pointers, so the loop works on the two handles themselves.
    // ApplyBufferedParameters comes last because it passes on the volume and pause state assigned
    // just before it.
    for (auto [channel, volume] : {std::pair{&first, 0.8f}, std::pair{&second, 1.0f}})
    {
        ASSERT_FALSE(channel->IsNull());
        (*channel)->setChannelGroup(manager->GetChannelGroup_FX_UseVolume());
        (*channel)->set3DPanLevel(0.0f);
        (*channel)->SetLoop(false); // clips' sounds loop unless their source says otherwise
        (*channel)->volume = volume;
        (*channel)->paused = false;
        (*channel)->ApplyBufferedParameters();
    }
    // Two seconds in one call. The music starts at frame 24000 and lasts about 1.09 s, or 52000
    // frames, so it ends well inside the 96000.
    ASSERT_EQ(manager->GetFMODSystem()->mixNRT(48000 * 2), FMOD_OK);
    // Releasing the manager finishes the WAV file; it must come before the file is read.
    manager->ReleaseOnMainThread();
    manager.reset();

    const WavData mixed = ReadOutputWav(output);
    ASSERT_EQ(mixed.rate, 48000);
    const std::vector<float> left = Channel(mixed, 0);
    ASSERT_GE(left.size(), 96000u);
    // The effect: a 0.5 sine at 0.8 x 0.5, so an RMS of 0.2 / sqrt(2).
    EXPECT_NEAR(Rms(left, 1000, 11000), 0.2 / std::sqrt(2.0), 0.003);
    // The first 12000 frames are the effect alone. Were the 44100 Hz data played at 48000 Hz
    // without conversion, the tone would read about 1088 Hz and fail.
    EXPECT_NEAR(PeakFrequency(std::vector<float>(left.begin(), left.begin() + 12000), 0, 48000), 1000.0, 6.0);
    // The window starts 1000 frames after the effect ends and stops 100 before the music. Exactly
    // zero is required, so even a faint tail fails.
    EXPECT_EQ(Rms(left, 13000, 23900), 0.0) << "silence between the effect and the music";

    // The music: its own decoded level, halved by the volume group.
    const std::string reference = TempPath("end_to_end_reference.wav");
    // An independent decoder supplies the expected level, so no measured constant for the sound
    // file has to be kept in the test.
    ASSERT_EQ(std::system(("oggdec --quiet --bits 16 -o '" + reference + "' '" + ogg + "'").c_str()), 0);
    const WavData decoded = ReadOutputWav(reference);
    const std::vector<float> decodedLeft = Channel(decoded, 0);
    // The factor is the manager's volume of 0.5 times the channel's 1.0.
    const double expected = 0.5 * Rms(decodedLeft, 0, decodedLeft.size());
    // Converts the decoder's frame count to output frames: at 44100 Hz, 44100 frames become 48000.
    const size_t musicFrames = (size_t)((double)decodedLeft.size() * 48000.0 / decoded.rate);
    EXPECT_NEAR(Rms(left, 24000, 24000 + musicFrames), expected, expected * 0.05);
    EXPECT_GT(SoundingFrames(std::vector<float>(left.begin() + 24000, left.end())), musicFrames * 9 / 10);

    effect->ReleaseOnMainThread();
    music->ReleaseOnMainThread();
    unsetenv("OLVEX_AUDIO_OUTPUT");
    unsetenv("OLVEX_AUDIO_FILE");
    std::remove(output.c_str());
    std::remove(reference.c_str());
    std::remove(effectFile.c_str());
}

// The same two sounds played by audio sources on game objects, as the game's sound player does: the
// effect at once at volume 0.8, the music looping from 0.5 s on at volume 0.6, both through the
// manager's volume group at 0.5, written by the file output.
class AudioSourcesToFile : public AudioSceneTest
{
protected:
    const char* Output() const override { return "wavnrt"; }
    void SetUp() override
    {
        output = TempPath("sources_to_file.wav");
        // The file name has to be in place before the base SetUp, and TearDown removes it only
        // after the base has finished.
        setenv("OLVEX_AUDIO_FILE", output.c_str(), 1);
        AudioSceneTest::SetUp();
    }
    void TearDown() override
    {
        AudioSceneTest::TearDown();
        unsetenv("OLVEX_AUDIO_FILE");
        std::remove(output.c_str());
    }
    // Fills in the description before AwakeAfterLoad, which loads by it. The clip is added to the
    // list by raw pointer; the test releases and destroys it, not TearDown.
    AudioClip* Clip(const std::string& file, int channels, float length, int loadType, int format)
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::AssignNewInstanceID(ProduceObject<AudioClip>(kMemBaseObject, kCreateObjectDefault)));
        clip->m_Resource.m_Source = file;
        clip->m_Resource.m_Size = std::filesystem::file_size(file);
        clip->m_Channels = channels;
        clip->m_Frequency = 44100;
        clip->m_Length = length;
        clip->m_LoadType = loadType;
        clip->m_CompressionFormat = format;
        clip->AwakeAfterLoad(kAwakeLoadedFromFile);
        clips.push_back(clip);
        return clip;
    }
    AudioSource* Source(const char* name, AudioClip* clip, float volume)
    {
        GameObject* go = NewGameObject(name);
        AddTransform(go);
        go->Activate();
        objects.push_back(go);
        auto* source = static_cast<AudioSource*>(Object::AssignNewInstanceID(ProduceObject<AudioSource>(kMemBaseObject, kCreateObjectDefault)));
        // Comes before the other settings because it restores defaults and would overwrite them.
        source->Reset(); // 2D
        // Off before the source wakes, so nothing sounds until the test calls Play.
        source->m_PlayOnAwake = false;
        source->m_audioClip = clip;
        source->SetVolume(volume);
        // Appending sends no notification, so the source is woken by hand afterwards, once its
        // clip and volume are set.
        go->AppendComponentNoNotify(source);
        source->AwakeAfterLoad(0);
        return source;
    }
    std::string output;
    std::vector<AudioClip*> clips;
    std::vector<GameObject*> objects;
};

TEST_F(AudioSourcesToFile, AnEffectAndLoopingMusicReachTheFileAtTheVolumesSet)
{
    const std::string ogg = "/usr/share/sounds/freedesktop/stereo/complete.oga";
    ASSERT_TRUE(std::filesystem::exists(ogg)) << "sound-theme-freedesktop is installed by scripts/setup";
    const std::string reference = TempPath("sources_reference.wav");
    ASSERT_EQ(std::system(("oggdec --quiet --bits 16 -o '" + reference + "' '" + ogg + "'").c_str()), 0)
        << "vorbis-tools is installed by scripts/setup";
    // Decoded up front because the frame count also gives the music clip its length.
    const WavData decoded = ReadOutputWav(reference);
    std::remove(reference.c_str());
    const std::string effectFile = WriteTemp("sources_effect.wav", MakeWav(44100, 1, 16, Sine(44100, 1000.0, 0.25, 0.5f)));

    audio->m_Volume = 0.5f;
    audio->AwakeAfterLoad(0); // a changed volume only: no restart
    AudioClip* effect = Clip(effectFile, 1, 0.25f, kDecompressOnLoad, 0);
    AudioClip* music = Clip(ogg, 2, (float)decoded.Frames() / 44100.0f, kCompressedInMemory, 1);
    ASSERT_EQ(music->IsLoaded(), kSoundLoaded);
    unsigned int musicFrames = 0;
    ASSERT_EQ(music->m_Sound->GetSound()->getLength(&musicFrames, FMOD_TIMEUNIT_PCM), FMOD_OK);
    // Compared exactly: a few frames lost or added would shift the point where the music loops.
    EXPECT_EQ(musicFrames, decoded.Frames()) << "decoded to the reference decoder's length";

    AudioSource* effectSource = Source("effect", effect, 0.8f);
    AudioSource* musicSource = Source("music", music, 0.6f);
    musicSource->SetLoop(true);
    effectSource->Play(0.0);
    // A negative argument is a delay from now, here 0.5 s, which puts the music at output frame
    // 24000.
    musicSource->Play(-0.5);
    Frame(0.02);
    // Three seconds leave room for the music's first pass after the 0.5 s delay and for the start
    // of the second.
    Mix(48000 * 3);
    const double musicSeconds = (double)decoded.Frames() / decoded.rate;
    effectSource->Stop(true);
    musicSource->Stop(true);
    // The sources point at the clips, so their game objects are destroyed first, then the clips,
    // and the manager is released last.
    for (GameObject* go : objects)
        DestroyGameObjectAndComponents(go);
    for (AudioClip* clip : clips)
    {
        clip->ReleaseOnMainThread();
        DestroyObjectNow(clip);
    }
    audio->ReleaseOnMainThread(); // closes the file
    std::remove(effectFile.c_str());

    const WavData mixed = ReadOutputWav(output);
    ASSERT_EQ(mixed.rate, 48000);
    const std::vector<float> left = Channel(mixed, 0);
    ASSERT_GE(left.size(), 48000u * 3);
    auto rms = [&](size_t begin, size_t end) {
        double sum = 0.0;
        for (size_t i = begin; i < end; ++i)
            sum += (double)left[i] * left[i];
        return std::sqrt(sum / (double)(end - begin));
    };
    // The effect: a 0.5 sine x 0.8 x 0.5 (2D at the centre: each side at full level).
    const double effectLevel = rms(1000, 11000);
    EXPECT_NEAR(PeakFrequency(std::vector<float>(left.begin(), left.begin() + 12000), 0, 48000), 1000.0, 6.0);
    EXPECT_EQ(rms(13000, 23900), 0.0) << "silence until the music starts 0.5 s in";
    // The music at 0.6 x 0.5 of its own decoded level, looping past its end.
    const std::vector<float> decodedLeft = Channel(decoded, 0);
    double decodedSum = 0.0;
    for (float sample : decodedLeft)
        decodedSum += (double)sample * sample;
    const double decodedLevel = std::sqrt(decodedSum / (double)decodedLeft.size());
    // The length of one pass in output frames; the level is measured over a whole pass so that it
    // compares with the whole decoded file.
    const size_t firstPass = (size_t)(musicSeconds * 48000.0);
    const double musicLevel = rms(24000, 24000 + firstPass);
    EXPECT_NEAR(effectLevel, 0.5 * 0.8 * 0.5 / std::sqrt(2.0), 0.003);
    // The tolerance is 5 percent of the expected level, since 0.6 * 0.5 = 0.3.
    EXPECT_NEAR(musicLevel, 0.6 * 0.5 * decodedLevel, 0.05 * 0.3 * decodedLevel);
    // Looks at the 4800 frames, 0.1 s, right after the first pass. Without looping they would be
    // silent and the count 0.
    EXPECT_GT(SoundingFrames(std::vector<float>(left.begin() + 24000 + firstPass, left.begin() + 24000 + firstPass + 4800)),
              0u)
        << "the music loops";
}
} // namespace
