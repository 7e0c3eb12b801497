// Decoders of whole files held in memory: RIFF WAV (ours), Ogg Vorbis (Debian's libvorbisfile, the
// reference decoder) and raw PCM, and the stereo fold of their channels. Every read of the file's
// bytes is bounded by what is left.

#include "Platform/FMOD/FMOD_local.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

namespace softfmod
{
// The stereo fold. A channel's speaker sets its two gains: a front speaker (left, right, centre,
// left and right of centre) plays whole, every other one (back, side, top) at -3 dB; a speaker on
// one side plays there only, a centre one (front, back, top centre) splits over both at -3 dB
// more. So the front centre gives 0.707 to each side, a back or side speaker 0.707 to its side,
// the back centre 0.5 to each. The LFE is left out, as the standard (ITU-R BS.775) downmix does:
// a stereo pair has no subwoofer feed, and its bass is already in the main channels. A channel
// the file gives no speaker plays as a front centre. There is no normalisation: a full-scale
// sound on every channel can go past full scale, as it would in the room.
void SetStereoFold(DecodedAudio& audio, const int* speakers)
{
    constexpr float kHalfPower = 0.70710678f;
    for (int c = 0; c < 8; ++c)
        audio.foldLeft[c] = audio.foldRight[c] = 0.0f;
    for (int c = 0; c < audio.channels && c < 8; ++c)
    {
        const int speaker = speakers[c];
        if (speaker == kSpeakerLowFrequency)
            continue;
        bool front = true, left = true, right = true; // no speaker: as the front centre
        switch (speaker)
        {
        case kSpeakerFrontLeft:
        case kSpeakerFrontLeftOfCentre: right = false; break;
        case kSpeakerFrontRight:
        case kSpeakerFrontRightOfCentre: left = false; break;
        case kSpeakerBackLeft:
        case kSpeakerSideLeft:
        case kSpeakerTopFrontLeft:
        case kSpeakerTopBackLeft: front = false, right = false; break;
        case kSpeakerBackRight:
        case kSpeakerSideRight:
        case kSpeakerTopFrontRight:
        case kSpeakerTopBackRight: front = false, left = false; break;
        case kSpeakerBackCentre:
        case kSpeakerTopCentre:
        case kSpeakerTopFrontCentre:
        case kSpeakerTopBackCentre: front = false; break;
        default: break;
        }
        const float gain = (front ? 1.0f : kHalfPower) * (left && right ? kHalfPower : 1.0f);
        audio.foldLeft[c] = left ? gain : 0.0f;
        audio.foldRight[c] = right ? gain : 0.0f;
    }
}

void SetWavStereoFold(DecodedAudio& audio, uint32_t channelMask)
{
    // The layouts a WAV without a mask means (the extensible form's standard masks): 3.0, quad,
    // 5.0, 5.1, 6.1 and 7.1.
    static constexpr uint32_t kUsualMasks[9] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
    if (channelMask == 0 && audio.channels >= 1 && audio.channels <= 8)
        channelMask = kUsualMasks[audio.channels];
    // The channels take the mask's speakers in the order of its bits; channels past them have none.
    int speakers[8];
    int next = 0;
    for (int bit = 0; bit < 32 && next < 8; ++bit)
        if (channelMask & (1u << bit))
            speakers[next++] = bit;
    while (next < 8)
        speakers[next++] = kSpeakerNone;
    SetStereoFold(audio, speakers);
}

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
    SetWavStereoFold(out, 0);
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
    uint32_t formatTag = 0, channels = 0, rate = 0, bits = 0, channelMask = 0;
    bool extensible = false;
    uint8_t subFormat[16] = {};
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
            extensible = formatTag == 0xFFFE;
            if (extensible)
            {
                // The extensible form: the speakers of the channels (a mask) and the encoding, a
                // GUID. The plain encodings' GUIDs are tag-0000-0010-8000-00AA00389B71.
                static constexpr uint8_t kPlainFamilyTail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
                uint32_t extraSize, validBits;
                if (!fmt.U16(extraSize) || !fmt.U16(validBits) || !fmt.U32(channelMask) || !fmt.Has(16))
                    return FMOD_ERR_FORMAT;
                std::memcpy(subFormat, fmt.Here(), 16);
                const bool plainFamily = std::memcmp(subFormat + 2, kPlainFamilyTail, 14) == 0;
                formatTag = plainFamily ? (uint32_t)subFormat[0] | ((uint32_t)subFormat[1] << 8) : 0xFFFFFFFFu;
            }
            haveFormat = true;
        }
        else if (std::memcmp(tag, "data", 4) == 0)
        {
            if (!haveFormat)
                return FMOD_ERR_FORMAT;
            const bool isFloat = formatTag == 3;
            if (!(formatTag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !(isFloat && bits == 32))
            {
                if (extensible)
                    OLVEX_ERROR("WAV sound refused: its encoding (extensible, sub-format "
                                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X, %u bits) is "
                                "neither PCM of 8, 16, 24 or 32 bits nor 32-bit float",
                                subFormat[3], subFormat[2], subFormat[1], subFormat[0], subFormat[5], subFormat[4],
                                subFormat[7], subFormat[6], subFormat[8], subFormat[9], subFormat[10], subFormat[11],
                                subFormat[12], subFormat[13], subFormat[14], subFormat[15], bits);
                else
                    OLVEX_ERROR("WAV sound refused: its encoding (format tag 0x%04X, %u bits) is neither PCM of 8, 16, "
                                "24 or 32 bits nor 32-bit float", formatTag, bits);
                return FMOD_ERR_FORMAT;
            }
            // A truncated file plays what it has.
            const size_t bytes = chunkSize < available ? chunkSize : available;
            FMOD_RESULT result = ConvertPcm(reader.Here(), bytes, (int)bits, isFloat, (int)channels, (int)rate, out);
            if (result == FMOD_OK)
                SetWavStereoFold(out, channelMask);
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

// Every count and length of the comment header is checked here, against the packet and the
// limits, before the decoder sees it, so a refusal names what is wrong and which limit it passed.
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

// Logs each run of bytes that the Ogg layer drops, one line a run: a page whose checksum fails,
// bytes that are no page, or a last page cut short. The decoder drops them the same way (its
// sync looks for the next page whose checksum holds), so none of them is ever played.
void LogDroppedOggBytes(const uint8_t* data, size_t size)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, (long)size);
    if (buffer == nullptr)
    {
        ogg_sync_clear(&sync);
        return;
    }
    std::memcpy(buffer, data, size);
    ogg_sync_wrote(&sync, (long)size);
    size_t at = 0, runStart = 0, runBytes = 0;
    bool runIsPage = false;
    const auto flush = [&] {
        if (runBytes == 0)
            return;
        if (runIsPage)
            OLVEX_WARNING("Ogg Vorbis sound: the page at byte %zu fails its checksum; its %zu bytes are dropped",
                          runStart, runBytes);
        else
            OLVEX_WARNING("Ogg Vorbis sound: %zu bytes at byte %zu are no Ogg page and are dropped", runBytes, runStart);
        runBytes = 0;
    };
    ogg_page page;
    for (;;)
    {
        const long got = ogg_sync_pageseek(&sync, &page);
        if (got > 0)
        {
            flush();
            at += (size_t)got;
        }
        else if (got < 0)
        {
            if (runBytes == 0)
            {
                runStart = at;
                runIsPage = size - at >= 4 && std::memcmp(data + at, "OggS", 4) == 0;
            }
            runBytes += (size_t)-got;
            at += (size_t)-got;
        }
        else
            break;
    }
    flush();
    if (at < size)
        OLVEX_WARNING("Ogg Vorbis sound: the file ends inside the page at byte %zu; its last %zu bytes are dropped", at,
                      size - at);
    ogg_sync_clear(&sync);
}

// The file held in memory, read by the decoder through its callbacks.
struct OggMemoryFile
{
    const uint8_t* data;
    size_t size;
    size_t at;
};

size_t ReadOggMemory(void* out, size_t itemSize, size_t items, void* source)
{
    OggMemoryFile& file = *static_cast<OggMemoryFile*>(source);
    if (itemSize == 0)
        return 0;
    const size_t count = std::min(items, (file.size - file.at) / itemSize);
    std::memcpy(out, file.data + file.at, count * itemSize);
    file.at += count * itemSize;
    return count;
}

int SeekOggMemory(void* source, ogg_int64_t offset, int whence)
{
    OggMemoryFile& file = *static_cast<OggMemoryFile*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (int64_t)file.at : (int64_t)file.size;
    if (offset < -base || offset > (int64_t)file.size - base)
        return -1;
    file.at = (size_t)(base + offset);
    return 0;
}

long TellOggMemory(void* source) { return (long)static_cast<OggMemoryFile*>(source)->at; }

// What an open or a read of the decoder failed of.
const char* OggError(long error)
{
    switch (error)
    {
    case OV_ENOTVORBIS: return "it holds no Vorbis stream";
    case OV_EVERSION: return "its Vorbis version is unknown";
    case OV_EBADHEADER: return "one of its headers is invalid";
    case OV_EREAD: return "it cannot be read";
    case OV_EBADLINK: return "the decoder cannot start from its setup header (a stream error)";
    default: return "the decoder fails";
    }
}
} // namespace

FMOD_RESULT DecodeOggVorbis(const uint8_t* data, size_t size, const FMOD_DECODELIMITS& limits, DecodedAudio& out)
{
    if (size > 0x7FFFFFFF)
        return FMOD_ERR_FORMAT;
    const FMOD_RESULT comments = CheckOggComments(data, size, limits);
    if (comments != FMOD_OK)
        return comments;
    LogDroppedOggBytes(data, size);
    OggMemoryFile memory{data, size, 0};
    const ov_callbacks callbacks = {&ReadOggMemory, &SeekOggMemory, nullptr, &TellOggMemory};
    OggVorbis_File vorbis;
    const int opened = ov_open_callbacks(&memory, &vorbis, nullptr, 0, callbacks);
    if (opened != 0)
    {
        OLVEX_ERROR("Ogg Vorbis sound refused: %s (decoder error %d)", OggError(opened), opened);
        return FMOD_ERR_FORMAT;
    }
    const vorbis_info* info = ov_info(&vorbis, -1);
    const int channels = info != nullptr ? info->channels : 0;
    const long rate = info != nullptr ? info->rate : 0;
    if (channels < 1 || channels > 8 || rate <= 0 || rate > 0x7FFFFFFF)
    {
        ov_clear(&vorbis);
        OLVEX_ERROR("Ogg Vorbis sound refused: %d channels at %ld Hz", channels, rate);
        return FMOD_ERR_FORMAT;
    }
    // The length the last page declares is not trusted: the samples go into a buffer that grows
    // with what the file really holds, up to the limit.
    std::vector<float> samples;
    size_t done = 0; // frames
    for (;;)
    {
        float** pcm = nullptr;
        int link = 0;
        const long got = ov_read_float(&vorbis, &pcm, 4096, &link);
        if (got == OV_HOLE)
            continue; // a dropped page, logged above
        if (got < 0 && done == 0)
        {
            // The headers passed, yet nothing decodes: no empty sound stands in for the file.
            ov_clear(&vorbis);
            OLVEX_ERROR("Ogg Vorbis sound refused: its first read fails: %s (decoder error %ld)", OggError(got), got);
            return FMOD_ERR_FORMAT;
        }
        if (got < 0)
        {
            OLVEX_WARNING("Ogg Vorbis sound: a read fails after %zu frames: %s (decoder error %ld); the sound ends there",
                          done, OggError(got), got);
            break;
        }
        if (got == 0)
            break;
        const vorbis_info* linkInfo = ov_info(&vorbis, link);
        if (linkInfo == nullptr || linkInfo->channels != channels || linkInfo->rate != rate)
        {
            OLVEX_WARNING("Ogg Vorbis sound: its stream %d changes to another format; the sound ends there", link + 1);
            break;
        }
        if ((done + (size_t)got) * channels > limits.maxDecodedSamples || done + (size_t)got > 0xFFFFFFFFu)
        {
            ov_clear(&vorbis);
            OLVEX_ERROR("Ogg Vorbis sound refused: it decodes to more than %llu samples, the limit maxDecodedSamples",
                        limits.maxDecodedSamples);
            return FMOD_ERR_MEMORY;
        }
        samples.resize((done + (size_t)got) * channels);
        float* frame = samples.data() + done * channels;
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < channels; ++c)
                *frame++ = pcm[c][i];
        done += (size_t)got;
    }
    ov_clear(&vorbis);
    if (!out.samples.Resize(done * channels))
        return FMOD_ERR_MEMORY;
    if (done != 0)
        std::memcpy(out.samples.Data(), samples.data(), done * channels * sizeof(float));
    out.frames = (uint32_t)done;
    out.channels = channels;
    // The Vorbis order of 3 to 8 channels.
    static constexpr int kVorbisOrder[9][8] = {
        {},
        {kSpeakerFrontCentre},
        {kSpeakerFrontLeft, kSpeakerFrontRight},
        {kSpeakerFrontLeft, kSpeakerFrontCentre, kSpeakerFrontRight},
        {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerBackLeft, kSpeakerBackRight},
        {kSpeakerFrontLeft, kSpeakerFrontCentre, kSpeakerFrontRight, kSpeakerBackLeft, kSpeakerBackRight},
        {kSpeakerFrontLeft, kSpeakerFrontCentre, kSpeakerFrontRight, kSpeakerBackLeft, kSpeakerBackRight,
         kSpeakerLowFrequency},
        {kSpeakerFrontLeft, kSpeakerFrontCentre, kSpeakerFrontRight, kSpeakerSideLeft, kSpeakerSideRight,
         kSpeakerBackCentre, kSpeakerLowFrequency},
        {kSpeakerFrontLeft, kSpeakerFrontCentre, kSpeakerFrontRight, kSpeakerSideLeft, kSpeakerSideRight,
         kSpeakerBackLeft, kSpeakerBackRight, kSpeakerLowFrequency},
    };
    SetStereoFold(out, kVorbisOrder[channels]);
    out.rate = (int)rate;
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
