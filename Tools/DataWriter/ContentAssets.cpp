// Sections: [Sounds] the names and their tone patterns; [Clips] clip objects; [Faces] drawn faces.
#include "Tools/DataWriter/ContentAssets.h"

#include "Game/Content/ContentNames.h"
#include "Game/Content/TextTable.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Image/ImageCodecs.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/DataWriter/TextureAssets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
namespace C = ContentNames;

// The 32-bit FNV-1a hash. Reading the characters as unsigned gives UTF-8 names the same hash
// whether or not the platform's char is signed.
uint32_t NameHash(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

// Shifts rather than copying memory, so the low byte comes first on any host.
void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Takes exactly four characters and leaves out the terminator; a shorter tag would be read past
// its end.
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// A tone of `frequency` Hz for `samples` samples, faded in and out over 5 ms so it does not click.
void AppendTone(std::vector<int16_t>& pcm, double frequency, size_t samples, double amplitude)
{
    const size_t fade = kSoundFrequency / 200;
    for (size_t i = 0; i < samples; ++i)
    {
        double envelope = 1.0;
        if (i < fade)
            envelope = double(i) / fade;
        else if (samples - i < fade)
            envelope = double(samples - i) / fade;
        // The amplitude must stay within 0 to 1, or the rounded value no longer fits 16 bits.
        const double value = std::sin(2.0 * M_PI * frequency * double(i) / kSoundFrequency) * amplitude * envelope;
        pcm.push_back(static_cast<int16_t>(std::lround(value * 32767.0)));
    }
}

std::vector<uint8_t> WavOf(const std::vector<int16_t>& pcm)
{
    std::vector<uint8_t> wav;
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    PutTag(wav, "RIFF");
    // The RIFF size leaves out its own 8 bytes of tag and size: the header is 44 bytes, so 36 plus
    // the data.
    PutLittle(wav, 36 + dataBytes, 4);
    PutTag(wav, "WAVE");
    PutTag(wav, "fmt ");
    PutLittle(wav, 16, 4);
    PutLittle(wav, 1, 2); // PCM
    PutLittle(wav, 1, 2); // mono
    PutLittle(wav, kSoundFrequency, 4);
    // Bytes per second: one channel of two bytes per sample. The block size of 2 below follows
    // from the same format, and all three change together.
    PutLittle(wav, kSoundFrequency * 2, 4);
    PutLittle(wav, 2, 2);
    PutLittle(wav, 16, 2);
    PutTag(wav, "data");
    PutLittle(wav, dataBytes, 4);
    for (int16_t sample : pcm)
        PutLittle(wav, static_cast<uint16_t>(sample), 2);
    return wav;
}
} // namespace

// ---- [Sounds] ----

std::vector<uint8_t> ToneWav(const std::string& name, bool music, float* seconds)
{
    // Everything about the sound comes from this hash, so a name gives the same bytes in every
    // run.
    const uint32_t hash = NameHash(name);
    std::vector<int16_t> pcm;
    if (music)
    {
        // Eight notes of a major scale walked by the name's bits, a quarter second each.
        static const int kSteps[] = {0, 2, 4, 5, 7, 9, 11, 12};
        for (int note = 0; note < 8; ++note)
        {
            // Each note takes its own three bits, 24 in all. Bits of 7 pick step 12, an octave up
            // at 524 Hz.
            const int step = kSteps[(hash >> (note * 3)) & 7];
            AppendTone(pcm, 262.0 * std::pow(2.0, step / 12.0), kSoundFrequency / 4, 0.35);
        }
    }
    else
    {
        // A semitone of two octaves above 330 Hz, and one to four tones.
        const double pitch = 330.0 * std::pow(2.0, double(hash % 24) / 12.0);
        // Uses higher bits than the lowest eight for the count. A remainder of 12 in the pitch
        // above gives 660 Hz.
        const int count = 1 + int((hash >> 8) % 4);
        const size_t tone = kSoundFrequency * 90 / 1000;
        const size_t gap = kSoundFrequency * 40 / 1000;
        for (int i = 0; i < count; ++i)
        {
            // Silence goes only between tones, so three tones last 3 x 90 + 2 x 40 = 350 ms.
            if (i > 0)
                pcm.insert(pcm.end(), gap, 0);
            AppendTone(pcm, pitch, tone, 0.5);
        }
    }
    if (seconds != nullptr)
        *seconds = float(pcm.size()) / kSoundFrequency;
    return WavOf(pcm);
}

// Walks the chunks to the data instead of assuming it at byte 44. The format chunk is not looked
// at, so the samples are taken as 16-bit whatever it says. Empty when the tags do not match or no
// data chunk is found.
std::vector<int16_t> WavSamples(const std::vector<uint8_t>& wav)
{
    if (wav.size() < 44 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return {};
    size_t at = 12;
    while (at + 8 <= wav.size())
    {
        // The top byte is widened first, as shifting it into the sign bit of an int would spoil
        // the size.
        const uint32_t size = wav[at + 4] | (wav[at + 5] << 8) | (wav[at + 6] << 16) | (uint32_t(wav[at + 7]) << 24);
        if (std::memcmp(wav.data() + at, "data", 4) == 0)
        {
            // A data size larger than the file is cut to the bytes present, and an odd last byte
            // is dropped.
            const size_t count = std::min<size_t>(size, wav.size() - at - 8) / 2;
            std::vector<int16_t> samples(count);
            for (size_t i = 0; i < count; ++i)
                samples[i] = static_cast<int16_t>(wav[at + 8 + 2 * i] | (wav[at + 9 + 2 * i] << 8));
            return samples;
        }
        // The loop condition keeps this subtraction from wrapping below zero.
        if (size > wav.size() - at - 8)
            return {};
        // RIFF pads chunks to an even length: a chunk of size 5 takes 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return {};
}

// Effects come first, then music, each in its name list's order.
std::vector<GameSound> GameSounds()
{
    std::vector<GameSound> sounds;
    for (const std::string& name : C::EffectSoundNames())
    {
        GameSound sound{name, {}, 0.0f};
        sound.wav = ToneWav(name, false, &sound.seconds);
        sounds.push_back(std::move(sound));
    }
    for (const char* name : C::kMusicNames)
    {
        GameSound sound{name, {}, 0.0f};
        sound.wav = ToneWav(name, true, &sound.seconds);
        sounds.push_back(std::move(sound));
    }
    return sounds;
}

// ---- [Clips] ----

AudioClip* MakeSoundClip(const GameSound& sound, uint64_t offset, std::string* error)
{
    auto* clip = static_cast<AudioClip*>(CreateObjectOfClass(kClassID_AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
    {
        *error = "no audio clip class";
        return nullptr;
    }
    // Must come before the fields are set, or the defaults would replace them.
    clip->ResetToDefaults();
    clip->SetObjectName(sound.name.c_str());
    clip->m_Resource.m_Source = kSoundResourceFile;
    clip->m_Resource.m_Offset = offset;
    // Covers the whole WAV including its header, so the offset must be where the RIFF tag starts
    // in the resource file.
    clip->m_Resource.m_Size = sound.wav.size();
    clip->m_Channels = 1;
    clip->m_Frequency = kSoundFrequency;
    clip->m_BitsPerSample = 16;
    clip->m_Length = sound.seconds;
    clip->m_LoadType = kDecompressOnLoad;
    return clip;
}

// ---- [Faces] ----

Texture2D* MakeFaceTexture(const std::string& name, int32_t set, int32_t number, std::string* error)
{
    constexpr int kSize = 64;
    // Blue faces for set 0, rose for set 1, grey for the default avatar; each number a shade lighter.
    uint8_t back[4] = {150, 150, 150, 255};
    // Set 0 with number 3 gives 85, 120, 200. Numbers up to 13 keep every channel of both sets
    // within a byte; beyond that the casts wrap.
    if (set == 0)
        back[0] = uint8_t(40 + 15 * number), back[1] = uint8_t(90 + 10 * number), back[2] = 200;
    else if (set == 1)
        back[0] = 210, back[1] = uint8_t(80 + 12 * number), back[2] = uint8_t(120 + 10 * number);
    const uint8_t skin[4] = {250, 215, 170, 255};
    const uint8_t dark[4] = {40, 30, 30, 255};
    std::vector<uint8_t> rgba(kSize * kSize * 4);
    auto put = [&](int x, int y, const uint8_t colour[4]) { std::copy(colour, colour + 4, &rgba[(y * kSize + x) * 4]); };
    auto inside = [](int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
    // Rows from the top: the encoder takes the last row as the top, so y is flipped at the end.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // Later tests win, so eyes and mouth cover the skin. Number 3 draws dots at x 4-7,
            // 12-15 and 20-23; the width has room for eight.
            const uint8_t* colour = back;
            if (inside(x, y, 32, 30, 20))
                colour = skin;
            if (inside(x, y, 25, 25, 3) || inside(x, y, 39, 25, 3))
                colour = dark;
            if (y == 38 && x >= 24 && x <= 40)
                colour = dark;
            // The face's number as dots along the bottom edge.
            if (set >= 0 && y >= 56 && y <= 59 && x >= 4 && (x - 4) % 8 < 4 && (x - 4) / 8 < number)
                colour = dark;
            put(x, kSize - 1 - y, colour);
        }
    std::vector<uint8_t> png;
    // Captures nothing so that it can serve as a plain function callback; the vector reaches it
    // through the void pointer.
    auto append = [](void* out, const void* bytes, size_t count) {
        auto* vector = static_cast<std::vector<uint8_t>*>(out);
        vector->insert(vector->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    };
    if (!EncodePNG(rgba.data(), kSize, kSize, kSize * 4, kTexFormatRGBA32, &png, append))
    {
        *error = "the face " + name + " was not encoded";
        return nullptr;
    }
    TextureAssetOptions options;
    options.mipMaps = false;
    return MakeTexture2DFromImage(name.c_str(), png.data(), png.size(), options, error);
}

namespace
{
// Quotes the cell so that commas stay inside it, doubles inner quotes, and writes a line break as
// the two characters \n, which keeps each table row on one line.
std::string TextTableCell(const char* text)
{
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c == '"')
            out += "\"\"";
        else if (*c == '\n')
            out += "\\n";
        else
            out += *c;
    }
    return out + "\"";
}
} // namespace

std::string TextTableCsv()
{
    std::string out = TextTableCell("key");
    for (const char* language : TextTable::kLanguages)
        out += "," + TextTableCell(language);
    out += "\n";
    // The cells are written Chinese first, then English, so kLanguages, which makes the heading,
    // must list the languages in that order.
    for (const TextTable::Row& row : TextTable::kRows)
        out += TextTableCell(row.key) + "," + TextTableCell(row.chinese) + "," + TextTableCell(row.english) + "\n";
    return out;
}
