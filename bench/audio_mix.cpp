// The software mixer: one output block of 32 real voices (seeded random rates and pans, looping
// 44.1 kHz tones resampled to 48 kHz) through a group with a two-unit DSP chain, in the
// non-real-time output, against a plain float copy of the same block's frames. Prints the ratio
// (both less the empty loop), and reports output frames per second and voices mixed per
// millisecond of CPU.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Platform/FMOD/FMOD.h"

namespace
{
constexpr int kVoices = 32;
constexpr unsigned int kBlock = 1024;
constexpr int kOutputChannels = 2;

// Builds a one-second mono 16-bit PCM WAV in memory. A whole-number hz fits that many full cycles
// into the 44100 frames, so the loop joins without a click; Mixer passes 200, 230, 260 and so on.
std::vector<uint8_t> ToneWav(double hz)
{
    const int rate = 44100, frames = 44100;
    std::vector<uint8_t> out;
    // WAV fields are little-endian, so the low byte goes first whatever the host's byte order.
    auto u16 = [&](uint32_t v) { out.push_back((uint8_t)v); out.push_back((uint8_t)(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36, plus 88200 bytes of samples.
    u32(36 + frames * 2);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(frames * 2);
    for (int i = 0; i < frames; ++i)
        u16((uint16_t)(int16_t)std::lrint(8000.0 * std::sin(2.0 * M_PI * hz * i / rate)));
    return out;
}

// Samples are interleaved and length counts frames, so the loop covers length times channels. Two
// of these units in series leave a quarter of the level.
FMOD_RESULT Gain(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int channels)
{
    for (unsigned int i = 0; i < length * (unsigned int)channels; ++i)
        out[i] = in[i] * 0.5f;
    return FMOD_OK;
}

class Mixer
{
public:
    Mixer()
    {
        FMOD::System_Create(&system);
        // Output type, software voice count and buffer size have to be set before init.
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        system->setSoftwareChannels(kVoices);
        system->setDSPBufferSize(kBlock, 4);
        system->init(64, FMOD_INIT_NORMAL, nullptr);
        FMOD::ChannelGroup* group = nullptr;
        system->createChannelGroup("voices", &group);
        FMOD_DSP_DESCRIPTION description{};
        description.read = &Gain;
        for (int i = 0; i < 2; ++i)
        {
            FMOD::DSP* dsp = nullptr;
            system->createDSP(&description, &dsp);
            group->addDSP(dsp, nullptr);
        }
        std::mt19937 rng(2026);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kVoices; ++i)
        {
            const std::vector<uint8_t> wav = ToneWav(200.0 + 30.0 * i);
            FMOD_CREATESOUNDEXINFO exinfo{};
            // FMOD reads cbsize to check the structure, and needs length because a memory block
            // carries no size of its own.
            exinfo.cbsize = sizeof(exinfo);
            exinfo.length = (unsigned int)wav.size();
            FMOD::Sound* sound = nullptr;
            // FMOD_OPENMEMORY copies the bytes, so wav may go out of scope after each pass.
            system->createSound((const char*)wav.data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL, &exinfo, &sound);
            FMOD::Channel* channel = nullptr;
            // Starts paused so that group, rate, pan and volume are in place before the voice is
            // heard.
            system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
            channel->setChannelGroup(group);
            // Rates run from 33075 up to 55125 Hz, so voices are resampled both up and down.
            channel->setFrequency(44100.0f * (0.75f + 0.5f * unit(rng)));
            channel->setPan(unit(rng) * 2.0f - 1.0f);
            channel->setVolume(0.1f);
            channel->setPaused(false);
        }
        system->update();
    }
    ~Mixer() { system->release(); }
    FMOD::System* system = nullptr;
};

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}
BENCHMARK(Empty);

void MixBlock(benchmark::State& state)
{
    // Built outside the loop, so setup is not timed and the voices play on from block to block.
    Mixer mixer;
    for (auto _ : state)
    {
        mixer.system->mixNRT(kBlock);
        benchmark::ClobberMemory();
    }
    state.counters["output_frames_per_s"] =
        benchmark::Counter((double)state.iterations() * kBlock, benchmark::Counter::kIsRate);
    // Voices mixed per millisecond of CPU: each block mixes every voice once.
    state.counters["voices_per_ms"] =
        benchmark::Counter((double)state.iterations() * kVoices / 1000.0, benchmark::Counter::kIsRate);
}
// UseRealTime adds "/real_time" to the registered name, which main has to repeat.
BENCHMARK(MixBlock)->UseRealTime();

void CopyBlock(benchmark::State& state)
{
    std::vector<float> source(kBlock * kOutputChannels, 0.25f), target(kBlock * kOutputChannels);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), target.size() * sizeof(float));
        benchmark::DoNotOptimize(target.data());
        // Makes the copied bytes count as read, so the memcpy can't be optimised away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CopyBlock)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "mixing 32 voices / copying the block",
                                {{"output block", "MixBlock/real_time", "CopyBlock/real_time"}});
}
