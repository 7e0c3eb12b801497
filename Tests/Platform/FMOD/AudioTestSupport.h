#pragma once
// Test helpers for sound: WAV fixtures written byte by byte, Ogg files made and decoded by the
// reference tools (vorbis-tools), the output WAV read back, a spectrum peak, a tone's amplitude,
// and a non-real-time system whose output file the test reads.

#include "Platform/FMOD/FMOD.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace audiotest
{
inline void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// The extensible form's tail of a WAV format chunk: the speaker of each channel (a mask) and the
// sub-format, a GUID.
struct WavExtension
{
    uint32_t channelMask;
    std::array<uint8_t, 16> subFormat;
};

// The sub-format GUID of a plain format tag: tag-0000-0010-8000-00AA00389B71, stored little-endian.
inline std::array<uint8_t, 16> WavSubFormat(uint16_t tag)
{
    return {(uint8_t)tag, (uint8_t)(tag >> 8), 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
}

// A PCM WAV: format tag 1, or 3 for 32-bit float; with `extension`, the extensible form (tag
// 0xFFFE and a 40-byte format chunk), else the canonical 44-byte header.
inline std::vector<uint8_t> MakeWav(int rate, int channels, int bits, const std::vector<float>& interleaved,
                                    const WavExtension* extension = nullptr)
{
    const bool isFloat = bits == 32;
    const uint32_t dataBytes = (uint32_t)(interleaved.size() * (bits / 8));
    const uint32_t formatBytes = extension != nullptr ? 40 : 16;
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutU32(out, 20 + formatBytes + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, formatBytes);
    PutU16(out, extension != nullptr ? 0xFFFE : isFloat ? 3 : 1);
    PutU16(out, (uint32_t)channels);
    PutU32(out, (uint32_t)rate);
    PutU32(out, (uint32_t)(rate * channels * (bits / 8)));
    PutU16(out, (uint32_t)(channels * (bits / 8)));
    PutU16(out, (uint32_t)bits);
    if (extension != nullptr)
    {
        PutU16(out, 22);
        PutU16(out, (uint32_t)bits);
        PutU32(out, extension->channelMask);
        out.insert(out.end(), extension->subFormat.begin(), extension->subFormat.end());
    }
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    for (float sample : interleaved)
    {
        if (isFloat)
        {
            uint32_t bitsOf;
            std::memcpy(&bitsOf, &sample, 4);
            PutU32(out, bitsOf);
        }
        else
            PutU16(out, (uint16_t)(int16_t)std::lrint(sample * 32767.0f));
    }
    return out;
}

inline std::vector<float> Sine(int rate, double hz, double seconds, float amplitude)
{
    std::vector<float> out((size_t)std::llround(rate * seconds));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * (float)std::sin(2.0 * M_PI * hz * (double)i / rate);
    return out;
}

// The amplitude of the `hz` component of `count` samples from `start` (one bin of a DFT: exact
// for a tone of a whole number of cycles in the window).
inline double ToneAmplitude(const std::vector<float>& signal, size_t start, size_t count, int rate, double hz)
{
    std::complex<double> sum(0.0);
    for (size_t i = 0; i < count && start + i < signal.size(); ++i)
        sum += (double)signal[start + i] * std::polar(1.0, -2.0 * M_PI * hz * (double)i / rate);
    return 2.0 * std::abs(sum) / (double)count;
}

inline float Peak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

// A path in the temporary folder of this process alone: ctest runs shards of one program at once.
inline std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
}

inline std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = TempPath(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `wav` encoded by oggenc at its default quality (vorbis-tools, installed by scripts/setup). For
// 3 to 8 channels oggenc reads the WAV channel order and writes the Vorbis one.
inline std::vector<uint8_t> EncodeOgg(const std::vector<uint8_t>& wav, const std::string& name)
{
    const std::string source = WriteTemp(name + ".wav", wav), encoded = TempPath(name + ".ogg");
    const std::string command = "oggenc --quiet -o '" + encoded + "' '" + source + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "vorbis-tools is installed by scripts/setup";
    std::vector<uint8_t> bytes = ReadFileBytes(encoded);
    std::remove(source.c_str());
    std::remove(encoded.c_str());
    return bytes;
}

// An Ogg Vorbis file as the reference decoder (oggdec, over libvorbis) decodes it: interleaved
// samples in the file's own channel order, from its 16-bit output.
inline std::vector<float> ReferenceDecode(const std::vector<uint8_t>& ogg, const std::string& name)
{
    const std::string source = WriteTemp(name + ".ogg", ogg), decoded = TempPath(name + ".raw");
    const std::string command = "oggdec --quiet --raw --bits 16 -o '" + decoded + "' '" + source + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "vorbis-tools is installed by scripts/setup";
    const std::vector<uint8_t> bytes = ReadFileBytes(decoded);
    std::remove(source.c_str());
    std::remove(decoded.c_str());
    std::vector<float> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (int16_t)(bytes[2 * i] | (bytes[2 * i + 1] << 8)) / 32768.0f;
    return samples;
}

struct WavData
{
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved
    size_t Frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// Reads the 44-byte-header WAV the file output writes (16-bit or float).
inline WavData ReadOutputWav(const std::string& path)
{
    WavData wav;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        ADD_FAILURE() << "no output file " << path;
        return wav;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
    {
        ADD_FAILURE() << "not a WAV file";
        return wav;
    }
    auto u16 = [&](size_t at) { return (uint32_t)bytes[at] | ((uint32_t)bytes[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    // Walks the chunks to "fmt " and "data"; other writers add chunks of their own.
    uint32_t tag = 0, bits = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        const size_t size = u32(at + 4);
        const size_t body = at + 8;
        const size_t available = std::min(size, bytes.size() - body);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && available >= 16)
        {
            tag = u16(body);
            wav.channels = (int)u16(body + 2);
            wav.rate = (int)u32(body + 4);
            bits = u16(body + 14);
        }
        else if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            if (!(bits == 16 || (tag == 3 && bits == 32)))
            {
                ADD_FAILURE() << "unexpected sample format " << tag << "/" << bits;
                return wav;
            }
            const size_t sampleBytes = bits / 8;
            for (size_t p = body; p + sampleBytes <= body + available; p += sampleBytes)
            {
                if (tag == 3)
                {
                    float value;
                    uint32_t raw = u32(p);
                    std::memcpy(&value, &raw, 4);
                    wav.samples.push_back(value);
                }
                else
                    wav.samples.push_back((int16_t)u16(p) / 32767.0f);
            }
            return wav;
        }
        at = body + available + (available & 1);
    }
    ADD_FAILURE() << "no data chunk";
    return wav;
}

// One channel of an interleaved block.
inline std::vector<float> Channel(const WavData& wav, int channel)
{
    std::vector<float> out;
    for (size_t i = channel; i < wav.samples.size(); i += wav.channels)
        out.push_back(wav.samples[i]);
    return out;
}

// Frames from the first to the last whose magnitude exceeds the threshold, inclusive.
inline size_t SoundingFrames(const std::vector<float>& signal, float threshold = 1e-4f)
{
    size_t first = signal.size(), last = 0;
    for (size_t i = 0; i < signal.size(); ++i)
        if (std::fabs(signal[i]) > threshold)
        {
            first = std::min(first, i);
            last = i;
        }
    return first == signal.size() ? 0 : last - first + 1;
}

// The frequency of the largest bin of a radix-2 FFT over the first power-of-two samples from `start`.
inline double PeakFrequency(const std::vector<float>& signal, size_t start, int rate)
{
    size_t n = 1;
    while (n * 2 <= signal.size() - start && n < 65536)
        n *= 2;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
        a[i] = signal[start + i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1))); // Hann window
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / (double)len);
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> wn(1.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wn *= w;
            }
        }
    }
    size_t best = 1;
    for (size_t k = 1; k < n / 2; ++k)
        if (std::abs(a[k]) > std::abs(a[best]))
            best = k;
    return (double)best * rate / (double)n;
}

// A started non-real-time system writing float WAV frames to a temporary file.
class NrtSystem
{
public:
    explicit NrtSystem(const std::string& name, int rate = 48000, unsigned int block = 1024, int maxChannels = 64)
    {
        path = TempPath(name + ".wav");
        EXPECT_EQ(FMOD::System_Create(&system), FMOD_OK);
        EXPECT_EQ(system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT), FMOD_OK);
        EXPECT_EQ(system->setOutputFile(path.c_str()), FMOD_OK);
        EXPECT_EQ(system->setSoftwareFormat(rate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR), FMOD_OK);
        EXPECT_EQ(system->setDSPBufferSize(block, 4), FMOD_OK);
        EXPECT_EQ(system->init(maxChannels, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    }
    ~NrtSystem()
    {
        if (system != nullptr)
            system->release();
        std::remove(path.c_str());
    }
    WavData Output() { return ReadOutputWav(path); }
    FMOD::Sound* Load(const std::vector<uint8_t>& wav, const std::string& name, FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_2D | FMOD_CREATESAMPLE)
    {
        const std::string file = WriteTemp(name, wav);
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(file.c_str(), mode, nullptr, &sound), FMOD_OK);
        std::remove(file.c_str());
        return sound;
    }
    FMOD::System* system = nullptr;
    std::string path;
};

// A sound held in memory, opened and played whole at `rate` (its own, so every output frame is one
// of its frames) through a non-real-time system: what reached the output, two channels (a mono
// sound sounds on both), cut to the sound's length.
struct PlayedSound
{
    FMOD_RESULT result = FMOD_ERR_FORMAT;
    int channels = 0; // the sound's
    int rate = 0;     // the sound's
    unsigned int frames = 0;
    WavData out;
};
inline PlayedSound PlayWhole(const std::vector<uint8_t>& bytes, const std::string& name, int rate)
{
    PlayedSound played;
    NrtSystem nrt(name, rate);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = (unsigned int)bytes.size();
    FMOD::Sound* sound = nullptr;
    played.result = nrt.system->createSound(reinterpret_cast<const char*>(bytes.data()),
                                            FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_2D, &exinfo, &sound);
    if (played.result != FMOD_OK)
        return played;
    float frequency = 0.0f;
    EXPECT_EQ(sound->getDefaults(&frequency, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(sound->getFormat(nullptr, nullptr, &played.channels, nullptr), FMOD_OK);
    EXPECT_EQ(sound->getLength(&played.frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
    played.rate = (int)frequency;
    EXPECT_EQ(played.rate, rate) << "the sound plays at the rate of the system";
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(nrt.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    EXPECT_EQ(nrt.system->mixNRT(played.frames), FMOD_OK);
    played.out = nrt.Output();
    played.out.samples.resize(std::min(played.out.samples.size(), (size_t)played.frames * 2));
    return played;
}

// The rate a sound held in memory plays at (0 if it does not open).
inline int SoundRate(const std::vector<uint8_t>& bytes)
{
    NrtSystem nrt("sound_rate");
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = (unsigned int)bytes.size();
    FMOD::Sound* sound = nullptr;
    float frequency = 0.0f;
    if (nrt.system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_CREATESAMPLE,
                                &exinfo, &sound) == FMOD_OK)
        sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    return (int)frequency;
}
} // namespace audiotest
