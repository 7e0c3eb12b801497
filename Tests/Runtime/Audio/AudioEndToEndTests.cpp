// A WAV effect and an Ogg music clip, loaded as clips from their files, played on voices in the
// manager's volume group and mixed into the WAV file output, at the levels the settings give.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Services/Files/FileSystem.h"
#include "Runtime/Services/Threads/Threads.h"
#include "Tests/Platform/FMOD/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace audiotest;

namespace
{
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
    const std::vector<uint8_t> effectWav = MakeWav(44100, 1, 16, Sine(44100, 1000.0, 0.25, 0.5f));
    const std::string effectFile = WriteTemp("end_to_end_effect.wav", effectWav);
    setenv("OLVEX_AUDIO_OUTPUT", "wavnrt", 1);
    setenv("OLVEX_AUDIO_FILE", output.c_str(), 1);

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
    SoundChannel second = music->CreateChannel(true, 24000);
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
    ASSERT_EQ(manager->GetFMODSystem()->mixNRT(48000 * 2), FMOD_OK);
    manager->ReleaseOnMainThread();
    manager.reset();

    const WavData mixed = ReadOutputWav(output);
    ASSERT_EQ(mixed.rate, 48000);
    const std::vector<float> left = Channel(mixed, 0);
    ASSERT_GE(left.size(), 96000u);
    // The effect: a 0.5 sine at 0.8 x 0.5, so an RMS of 0.2 / sqrt(2).
    EXPECT_NEAR(Rms(left, 1000, 11000), 0.2 / std::sqrt(2.0), 0.003);
    EXPECT_NEAR(PeakFrequency(std::vector<float>(left.begin(), left.begin() + 12000), 0, 48000), 1000.0, 6.0);
    EXPECT_EQ(Rms(left, 13000, 23900), 0.0) << "silence between the effect and the music";

    // The music: its own decoded level, halved by the volume group.
    const std::string reference = TempPath("end_to_end_reference.wav");
    ASSERT_EQ(std::system(("oggdec --quiet --bits 16 -o '" + reference + "' '" + ogg + "'").c_str()), 0);
    const WavData decoded = ReadOutputWav(reference);
    const std::vector<float> decodedLeft = Channel(decoded, 0);
    const double expected = 0.5 * Rms(decodedLeft, 0, decodedLeft.size());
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
} // namespace
