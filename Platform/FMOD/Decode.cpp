// Decoders of whole files held in memory: RIFF WAV (ours), Ogg Vorbis (Debian's stb_vorbis) and
// raw PCM. Every read of the file's bytes is bounded by what is left.

#include "Platform/FMOD/FMOD_local.h"
#include "Runtime/Services/Logging/Logging.h"

#include <algorithm>
#include <cstring>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace softfmod
{
namespace
{
// A bounded little-endian reader over outside bytes.
class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Has(size_t n) const { return n <= m_Size - m_Position; }
    size_t Left() const { return m_Size - m_Position; }
    size_t Position() const { return m_Position; }
    const uint8_t* Here() const { return m_Data + m_Position; }
    bool Skip(size_t n)
    {
        if (!Has(n))
            return false;
        m_Position += n;
        return true;
    }
    bool U16(uint32_t& value)
    {
        if (!Has(2))
            return false;
        value = (uint32_t)m_Data[m_Position] | ((uint32_t)m_Data[m_Position + 1] << 8);
        m_Position += 2;
        return true;
    }
    bool U32(uint32_t& value)
    {
        if (!Has(4))
            return false;
        value = (uint32_t)m_Data[m_Position] | ((uint32_t)m_Data[m_Position + 1] << 8) |
                ((uint32_t)m_Data[m_Position + 2] << 16) | ((uint32_t)m_Data[m_Position + 3] << 24);
        m_Position += 4;
        return true;
    }
    bool Tag(const char* tag)
    {
        if (!Has(4) || std::memcmp(m_Data + m_Position, tag, 4) != 0)
            return false;
        m_Position += 4;
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

float SampleToFloat(const uint8_t* p, int bits, bool isFloat)
{
    if (isFloat)
    {
        float value;
        std::memcpy(&value, p, 4);
        return value;
    }
    switch (bits)
    {
    case 8: return ((int)p[0] - 128) / 128.0f;
    case 16: return (int16_t)(p[0] | (p[1] << 8)) / 32768.0f;
    case 24:
    {
        int32_t value = (int32_t)((uint32_t)p[0] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 24) >> 8;
        return value / 8388608.0f;
    }
    default:
    {
        int32_t value = (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
        return (float)(value / 2147483648.0);
    }
    }
}

FMOD_RESULT ConvertPcm(const uint8_t* data, size_t bytes, int bits, bool isFloat, int channels, int rate,
                       DecodedAudio& out)
{
    if (channels < 1 || channels > 8 || rate <= 0)
        return FMOD_ERR_FORMAT;
    const size_t frameBytes = (size_t)(bits / 8) * channels;
    const size_t frames = bytes / frameBytes;
    if (frames > 0xFFFFFFFFu)
        return FMOD_ERR_FORMAT;
    if (!out.samples.Resize(frames * channels))
        return FMOD_ERR_MEMORY;
    float* dst = out.samples.Data();
    for (size_t i = 0; i < frames * channels; ++i)
        dst[i] = SampleToFloat(data + i * (bits / 8), bits, isFloat);
    out.frames = (uint32_t)frames;
    out.channels = channels;
    out.rate = rate;
    out.bits = bits;
    out.format = isFloat ? FMOD_SOUND_FORMAT_PCMFLOAT
                 : bits == 8 ? FMOD_SOUND_FORMAT_PCM8
                 : bits == 16 ? FMOD_SOUND_FORMAT_PCM16
                 : bits == 24 ? FMOD_SOUND_FORMAT_PCM24
                              : FMOD_SOUND_FORMAT_PCM32;
    return FMOD_OK;
}
} // namespace

FMOD_SOUND_TYPE SniffType(const uint8_t* data, size_t size)
{
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return FMOD_SOUND_TYPE_WAV;
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        return FMOD_SOUND_TYPE_OGGVORBIS;
    return FMOD_SOUND_TYPE_UNKNOWN;
}

FMOD_RESULT DecodeWav(const uint8_t* data, size_t size, DecodedAudio& out)
{
    ByteReader reader(data, size);
    uint32_t riffSize;
    if (!reader.Tag("RIFF") || !reader.U32(riffSize) || !reader.Tag("WAVE"))
        return FMOD_ERR_FORMAT;
    bool haveFormat = false;
    uint32_t formatTag = 0, channels = 0, rate = 0, bits = 0;
    while (reader.Has(8))
    {
        const uint8_t* tag = reader.Here();
        reader.Skip(4);
        uint32_t chunkSize = 0;
        reader.U32(chunkSize);
        const size_t available = reader.Left();
        if (std::memcmp(tag, "fmt ", 4) == 0)
        {
            if (chunkSize < 16 || chunkSize > available)
                return FMOD_ERR_FORMAT;
            ByteReader fmt(reader.Here(), chunkSize);
            uint32_t byteRate, blockAlign;
            fmt.U16(formatTag);
            fmt.U16(channels);
            fmt.U32(rate);
            fmt.U32(byteRate);
            fmt.U16(blockAlign);
            fmt.U16(bits);
            if (formatTag == 0xFFFE)
            {
                // The extensible form names its real format in the first word of the sub-format.
                uint32_t extraSize, validBits, mask, subFormat;
                if (!fmt.U16(extraSize) || !fmt.U16(validBits) || !fmt.U32(mask) || !fmt.U16(subFormat))
                    return FMOD_ERR_FORMAT;
                formatTag = subFormat;
            }
            haveFormat = true;
        }
        else if (std::memcmp(tag, "data", 4) == 0)
        {
            if (!haveFormat)
                return FMOD_ERR_FORMAT;
            const bool isFloat = formatTag == 3;
            if (!(formatTag == 1 || (isFloat && bits == 32)) || !(bits == 8 || bits == 16 || bits == 24 || bits == 32))
                return FMOD_ERR_FORMAT;
            // A truncated file plays what it has.
            const size_t bytes = chunkSize < available ? chunkSize : available;
            FMOD_RESULT result = ConvertPcm(reader.Here(), bytes, (int)bits, isFloat, (int)channels, (int)rate, out);
            out.type = FMOD_SOUND_TYPE_WAV;
            return result;
        }
        if (!reader.Skip(chunkSize < available ? chunkSize + (chunkSize & 1) : available))
            reader.Skip(available);
    }
    return FMOD_ERR_FORMAT;
}

namespace
{
// The packets of the first logical stream of an Ogg file, read page by page; every length comes
// from the bytes present. A page header: "OggS", version, header type, granule position (8),
// serial (4), sequence number (4), CRC (4), segment count (1), then the segment table and body.
class OggPacketReader
{
public:
    OggPacketReader(const uint8_t* data, size_t size) : m_Reader(data, size) {}

    // The next whole packet (never longer than the file); false when the file ends first.
    bool Next(std::vector<uint8_t>& packet)
    {
        packet.clear();
        for (;;)
        {
            while (m_Segment == m_Segments)
                if (!NextPage())
                    return false;
            const uint8_t lace = m_Table[m_Segment++];
            packet.insert(packet.end(), m_Body, m_Body + lace);
            m_Body += lace;
            if (lace < 255)
                return true;
        }
    }

private:
    bool NextPage()
    {
        constexpr size_t kHeader = 27;
        if (!m_Reader.Has(kHeader) || std::memcmp(m_Reader.Here(), "OggS", 4) != 0)
            return false;
        const uint8_t* header = m_Reader.Here();
        uint32_t serial;
        std::memcpy(&serial, header + 14, 4);
        const size_t segments = header[26];
        m_Reader.Skip(kHeader);
        if (!m_Reader.Has(segments))
            return false;
        const uint8_t* table = m_Reader.Here();
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += table[i];
        m_Reader.Skip(segments);
        if (!m_Reader.Has(body))
            return false;
        const uint8_t* bodyStart = m_Reader.Here();
        m_Reader.Skip(body);
        if (m_HaveSerial && serial != m_Serial)
            return true; // another stream's page: no segments of ours
        m_HaveSerial = true;
        m_Serial = serial;
        m_Table = table;
        m_Segments = segments;
        m_Segment = 0;
        m_Body = bodyStart;
        return true;
    }

    ByteReader m_Reader;
    bool m_HaveSerial = false;
    uint32_t m_Serial = 0;
    const uint8_t* m_Table = nullptr;
    size_t m_Segments = 0, m_Segment = 0;
    const uint8_t* m_Body = nullptr;
};

// The system decoder allocates the vendor text, the comment list and each comment from the
// lengths the comment header declares, and frees list entries it never set when one allocation
// fails. So every count and length is checked here, against the packet and the limits, first.
FMOD_RESULT CheckOggComments(const uint8_t* data, size_t size, const FMOD_DECODELIMITS& limits)
{
    OggPacketReader packets(data, size);
    std::vector<uint8_t> packet;
    // The identification header is the decoder's to judge; only its presence matters here.
    if (!packets.Next(packet))
    {
        OLVEX_ERROR("Ogg Vorbis sound refused: the file ends before its identification header");
        return FMOD_ERR_FORMAT;
    }
    if (!packets.Next(packet))
    {
        OLVEX_ERROR("Ogg Vorbis sound refused: the file ends before its comment header");
        return FMOD_ERR_FORMAT;
    }
    ByteReader reader(packet.data(), packet.size());
    if (!reader.Skip(7)) // packet type and "vorbis": the decoder checks them
    {
        OLVEX_ERROR("Ogg Vorbis sound refused: its comment header ends after %zu bytes", packet.size());
        return FMOD_ERR_FORMAT;
    }
    // One text of the header (the vendor's or a comment): its length, then its bytes.
    const auto text = [&](const char* what, uint32_t number) {
        uint32_t length = 0;
        if (!reader.U32(length) || length > reader.Left())
        {
            OLVEX_ERROR("Ogg Vorbis sound refused: %s %u of its comment header declares %u bytes, and %zu are left",
                        what, number, length, reader.Left());
            return FMOD_ERR_FORMAT;
        }
        if (length > limits.maxCommentBytes)
        {
            OLVEX_ERROR("Ogg Vorbis sound refused: %s %u of its comment header has %u bytes, above the limit maxCommentBytes (%u)",
                        what, number, length, limits.maxCommentBytes);
            return FMOD_ERR_MEMORY;
        }
        reader.Skip(length);
        return FMOD_OK;
    };
    if (const FMOD_RESULT vendor = text("vendor text", 1); vendor != FMOD_OK)
        return vendor;
    uint32_t count = 0;
    // Each comment takes at least its 4-byte length.
    if (!reader.U32(count) || count > reader.Left() / 4)
    {
        OLVEX_ERROR("Ogg Vorbis sound refused: its comment header declares a comment count of %u, and %zu bytes are left",
                    count, reader.Left());
        return FMOD_ERR_FORMAT;
    }
    if (count > limits.maxComments)
    {
        OLVEX_ERROR("Ogg Vorbis sound refused: its comment header holds %u comments, above the limit maxComments (%u)",
                    count, limits.maxComments);
        return FMOD_ERR_MEMORY;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (const FMOD_RESULT comment = text("comment", i + 1); comment != FMOD_OK)
            return comment;
    return FMOD_OK;
}
} // namespace

FMOD_RESULT DecodeOggVorbis(const uint8_t* data, size_t size, const FMOD_DECODELIMITS& limits, DecodedAudio& out)
{
    if (size > 0x7FFFFFFF)
        return FMOD_ERR_FORMAT;
    const FMOD_RESULT comments = CheckOggComments(data, size, limits);
    if (comments != FMOD_OK)
        return comments;
    int error = 0;
    stb_vorbis* vorbis = stb_vorbis_open_memory(data, (int)size, &error, nullptr);
    if (vorbis == nullptr)
    {
        OLVEX_ERROR("Ogg Vorbis sound refused: the decoder cannot open it (error %d)", error);
        return FMOD_ERR_FORMAT;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (info.channels < 1 || info.channels > 8 || info.sample_rate == 0)
    {
        stb_vorbis_close(vorbis);
        OLVEX_ERROR("Ogg Vorbis sound refused: %d channels at %u Hz", info.channels, info.sample_rate);
        return FMOD_ERR_FORMAT;
    }
    // The length the last page declares is not trusted: the samples go into a buffer that grows
    // with what the file really holds, up to the limit.
    const size_t channels = (size_t)info.channels;
    std::vector<float> samples;
    size_t done = 0; // frames
    for (;;)
    {
        if (samples.size() - done * channels < 4096 * channels)
            samples.resize(std::max<size_t>(samples.size() * 2, 8192 * channels));
        const int got = stb_vorbis_get_samples_float_interleaved(vorbis, info.channels, samples.data() + done * channels,
                                                                 (int)std::min<size_t>(samples.size() - done * channels, 1u << 24));
        if (got <= 0)
            break;
        done += (size_t)got;
        if (done * channels > limits.maxDecodedSamples || done > 0xFFFFFFFFu)
        {
            stb_vorbis_close(vorbis);
            OLVEX_ERROR("Ogg Vorbis sound refused: it decodes to more than %llu samples, the limit maxDecodedSamples",
                        limits.maxDecodedSamples);
            return FMOD_ERR_MEMORY;
        }
    }
    stb_vorbis_close(vorbis);
    if (!out.samples.Resize(done * channels))
        return FMOD_ERR_MEMORY;
    if (done != 0)
        std::memcpy(out.samples.Data(), samples.data(), done * channels * sizeof(float));
    out.frames = (uint32_t)done;
    out.channels = info.channels;
    out.rate = (int)info.sample_rate;
    out.bits = 16;
    out.type = FMOD_SOUND_TYPE_OGGVORBIS;
    out.format = FMOD_SOUND_FORMAT_PCM16;
    return FMOD_OK;
}

FMOD_RESULT DecodeRaw(const uint8_t* data, size_t size, FMOD_SOUND_FORMAT format, int channels, int rate,
                      DecodedAudio& out)
{
    int bits;
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: bits = 8; break;
    case FMOD_SOUND_FORMAT_PCM16: bits = 16; break;
    case FMOD_SOUND_FORMAT_PCM24: bits = 24; break;
    case FMOD_SOUND_FORMAT_PCM32:
    case FMOD_SOUND_FORMAT_PCMFLOAT: bits = 32; break;
    default: return FMOD_ERR_FORMAT;
    }
    FMOD_RESULT result = ConvertPcm(data, size, bits, format == FMOD_SOUND_FORMAT_PCMFLOAT, channels, rate, out);
    out.type = FMOD_SOUND_TYPE_RAW;
    return result;
}
} // namespace softfmod
