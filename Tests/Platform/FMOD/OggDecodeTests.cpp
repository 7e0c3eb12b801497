// Ogg Vorbis files decode as the reference decoder (oggdec) decodes them; damaged and oversized
// ones are refused, or decoded to what they really hold, with a log line that says why, and the
// sound system keeps running. The damaged files are made here from valid ones (a small file that
// oggenc writes, the freedesktop theme's sounds) by rewriting one packet or one page field, or by
// flipping one bit.
#include "Platform/FMOD/FMOD.h"
#include "Tests/Platform/FMOD/AudioTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Services/Memory/HeapBytesInUse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace audiotest;

namespace
{
using Bytes = std::vector<uint8_t>;

// --- Ogg pages --------------------------------------------------------------------------------
// A page: "OggS" (0-3), version (4), header type (5), granule position (6-13), serial (14-17),
// sequence number (18-21), CRC (22-25), segment count (26), segment table, then the body.
constexpr size_t kPageGranule = 6;
constexpr size_t kPageCrc = 22;
constexpr size_t kPageSegments = 26;
constexpr size_t kPageHeader = 27;

uint32_t OggCrc(const Bytes& page)
{
    uint32_t crc = 0;
    for (uint8_t byte : page)
    {
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

void SealPage(Bytes& page)
{
    std::fill(page.begin() + kPageCrc, page.begin() + kPageCrc + 4, 0);
    const uint32_t crc = OggCrc(page);
    for (int i = 0; i < 4; ++i)
        page[kPageCrc + i] = uint8_t(crc >> (8 * i));
}

std::vector<Bytes> SplitPages(const Bytes& file)
{
    std::vector<Bytes> pages;
    size_t at = 0;
    while (at + kPageHeader <= file.size())
    {
        const size_t segments = file[at + kPageSegments];
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += file[at + kPageHeader + i];
        const size_t length = kPageHeader + segments + body;
        pages.emplace_back(file.begin() + at, file.begin() + at + length);
        at += length;
    }
    EXPECT_EQ(at, file.size()) << "oggenc's file splits into whole pages";
    return pages;
}

// The packets that start and end in one page (the header pages of oggenc's files).
std::vector<Bytes> PagePackets(const Bytes& page)
{
    std::vector<Bytes> packets(1);
    size_t at = kPageHeader + page[kPageSegments];
    for (size_t i = 0; i < page[kPageSegments]; ++i)
    {
        const uint8_t lace = page[kPageHeader + i];
        packets.back().insert(packets.back().end(), page.begin() + at, page.begin() + at + lace);
        at += lace;
        if (lace < 255)
            packets.emplace_back();
    }
    packets.pop_back();
    return packets;
}

// `page` with its packets replaced by `packets` (each ends on the page), sealed.
Bytes RebuildPage(const Bytes& page, const std::vector<Bytes>& packets)
{
    Bytes out(page.begin(), page.begin() + kPageHeader);
    Bytes table, body;
    for (const Bytes& packet : packets)
    {
        size_t left = packet.size();
        do
        {
            const uint8_t lace = uint8_t(std::min<size_t>(left, 255));
            table.push_back(lace);
            left -= lace;
            if (lace < 255)
                break;
        } while (true);
        body.insert(body.end(), packet.begin(), packet.end());
    }
    EXPECT_LE(table.size(), 255u);
    out[kPageSegments] = uint8_t(table.size());
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), body.begin(), body.end());
    SealPage(out);
    return out;
}

Bytes Join(const std::vector<Bytes>& pages)
{
    Bytes out;
    for (const Bytes& page : pages)
        out.insert(out.end(), page.begin(), page.end());
    return out;
}

void PutLE32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A comment header: type 3, "vorbis", vendor length and text, the comment count, then each
// comment as a declared length and the bytes actually present.
struct Comment
{
    uint32_t declared;
    std::string text;
};
Bytes CommentPacket(uint32_t vendorLength, const std::string& vendor, uint32_t count, const std::vector<Comment>& comments)
{
    Bytes packet = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    PutLE32(packet, vendorLength);
    packet.insert(packet.end(), vendor.begin(), vendor.end());
    PutLE32(packet, count);
    for (const Comment& comment : comments)
    {
        PutLE32(packet, comment.declared);
        packet.insert(packet.end(), comment.text.begin(), comment.text.end());
    }
    packet.push_back(1); // the framing bit
    return packet;
}

// A quarter second of 8 kHz mono tone, encoded by oggenc once per process (about 3 KB).
const Bytes& SmallOgg()
{
    static const Bytes ogg = EncodeOgg(MakeWav(8000, 1, 16, Sine(8000, 440.0, 0.25, 0.5f)), "ogg_small");
    return ogg;
}

// The small file with one of the headers on its second page replaced: the comment header (0) or
// the setup header (1).
Bytes WithHeaderPacket(size_t which, const Bytes& packet)
{
    std::vector<Bytes> pages = SplitPages(SmallOgg());
    std::vector<Bytes> packets = PagePackets(pages.at(1));
    EXPECT_EQ(packets.size(), 2u) << "oggenc puts the comment and setup headers on the second page";
    packets.at(which) = packet;
    pages[1] = RebuildPage(pages[1], packets);
    return Join(pages);
}
Bytes WithCommentPacket(const Bytes& comment) { return WithHeaderPacket(0, comment); }

struct Opened
{
    FMOD_RESULT result;
    unsigned int frames;
    std::string log;
};

Opened Open(const Bytes& bytes, const FMOD_DECODELIMITS* limits = nullptr)
{
    LogCapture capture;
    NrtSystem nrt("ogg_damaged");
    if (limits != nullptr)
        EXPECT_EQ(nrt.system->setDecodeLimits(limits), FMOD_OK);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = (unsigned int)bytes.size();
    FMOD::Sound* sound = nullptr;
    Opened opened{};
    opened.result = nrt.system->createSound(reinterpret_cast<const char*>(bytes.data()),
                                            FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &exinfo, &sound);
    if (sound != nullptr)
    {
        sound->getLength(&opened.frames, FMOD_TIMEUNIT_PCM);
        sound->release();
    }
    // The system still works after a refusal: a plain sound opens and plays.
    FMOD::Sound* tone = nrt.Load(MakeWav(8000, 1, 16, Sine(8000, 440.0, 0.1, 0.5f)), "after_ogg.wav");
    EXPECT_NE(tone, nullptr);
    opened.log = capture.All();
    return opened;
}

TEST(OggDecoding, TheSmallFileAndItsRebuiltFormDecodeWhole)
{
    const Opened original = Open(SmallOgg());
    ASSERT_EQ(original.result, FMOD_OK) << original.log;
    EXPECT_NEAR(original.frames, 2000u, 64u);
    // Rebuilding the comment header with the test's own packet keeps the file valid.
    const Opened rebuilt = Open(WithCommentPacket(CommentPacket(5, "olvex", 1, {{8, "TITLE=ab"}})));
    ASSERT_EQ(rebuilt.result, FMOD_OK) << rebuilt.log;
    EXPECT_EQ(rebuilt.frames, original.frames);
    EXPECT_EQ(rebuilt.log, "");
}

TEST(OggDecoding, ACommentHeaderThatDeclaresMoreThanItHoldsIsRefusedBeforeDecoding)
{
    struct Case
    {
        const char* name;
        Bytes comment;
        const char* says;
    };
    const Case cases[] = {
        {"vendor length past the packet", CommentPacket(0xFFFFFFFFu, "olvex", 0, {}), "vendor"},
        {"comment count past the packet", CommentPacket(5, "olvex", 0x40000000u, {}), "comment count"},
        // The decoder's clean-up freed the two entries it never set after the first one failed.
        {"negative comment length", CommentPacket(5, "olvex", 3, {{0xFFFFFFFEu, ""}, {3, "A=b"}, {3, "B=c"}}), "comment 1"},
        {"comment of 0x7FFFFF00 bytes", CommentPacket(5, "olvex", 1, {{0x7FFFFF00u, "TITLE=x"}}), "comment 1"},
        {"second comment runs past the packet", CommentPacket(5, "olvex", 2, {{3, "A=b"}, {100, "B=c"}}), "comment 2"},
        {"packet ends inside a length", Bytes{3, 'v', 'o', 'r', 'b', 'i', 's', 5, 0}, "vendor"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Opened opened = Open(WithCommentPacket(c.comment));
        EXPECT_EQ(opened.result, FMOD_ERR_FORMAT);
        EXPECT_NE(opened.log.find("comment header"), std::string::npos) << opened.log;
        EXPECT_NE(opened.log.find(c.says), std::string::npos) << opened.log;
    }
}

TEST(OggDecoding, AFileEndingBeforeItsCommentHeaderIsRefused)
{
    const std::vector<Bytes> pages = SplitPages(SmallOgg());
    const Opened opened = Open(pages.at(0));
    EXPECT_EQ(opened.result, FMOD_ERR_FORMAT);
    EXPECT_NE(opened.log.find("comment header"), std::string::npos) << opened.log;
}

TEST(OggDecoding, CommentLimitsRefuseAtTheLimitPlusOneAndNamesTheLimit)
{
    const Bytes file = WithCommentPacket(CommentPacket(5, "olvex", 3, {{8, "TITLE=ab"}, {3, "A=b"}, {3, "B=c"}}));
    struct Case
    {
        const char* name;
        FMOD_DECODELIMITS limits;
        FMOD_RESULT result;
        const char* says;
    };
    FMOD_DECODELIMITS defaults{};
    {
        NrtSystem nrt("ogg_limits");
        ASSERT_EQ(nrt.system->getDecodeLimits(&defaults), FMOD_OK);
    }
    EXPECT_GE(defaults.maxComments, 1024u);
    EXPECT_GE(defaults.maxCommentBytes, 1u << 20);
    const Opened whole = Open(file);
    ASSERT_EQ(whole.result, FMOD_OK) << whole.log;
    const unsigned int comments = defaults.maxComments, bytes = defaults.maxCommentBytes;
    const unsigned long long samples = defaults.maxDecodedSamples, held = whole.frames; // mono: a sample a frame
    const Case cases[] = {
        {"comments at the limit", {3, bytes, samples}, FMOD_OK, ""},
        {"one comment too many", {2, bytes, samples}, FMOD_ERR_MEMORY, "maxComments"},
        {"longest comment at the limit", {comments, 8, samples}, FMOD_OK, ""},
        {"a comment one byte too long", {comments, 7, samples}, FMOD_ERR_MEMORY, "maxCommentBytes"},
        {"samples at the limit", {comments, bytes, held}, FMOD_OK, ""},
        {"samples past the limit", {comments, bytes, held - 1}, FMOD_ERR_MEMORY, "maxDecodedSamples"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Opened opened = Open(file, &c.limits);
        EXPECT_EQ(opened.result, c.result) << opened.log;
        if (c.result == FMOD_OK)
            EXPECT_EQ(opened.log, "");
        else
            EXPECT_NE(opened.log.find(c.says), std::string::npos) << opened.log;
    }
}

// The headers parse, but the decoder cannot be made ready from the setup header: the first read
// fails (OV_EBADLINK; the reference decoder says "stream error"). A bit of the first codebook's
// code lengths flipped leaves an impossible code, which only the decoder's start finds. Such a
// file was opened as an empty sound with FMOD_OK.
TEST(OggDecoding, AFileWhoseFirstReadFailsIsRefusedWithALogLineNeverOpenedEmpty)
{
    struct Case
    {
        const char* name;
        size_t byte; // in the setup packet: type, "vorbis", the codebook count, "BCV", dimensions, entries, then lengths
        int bit;
    };
    const Case cases[] = {
        {"the first code length's second bit", 16, 2},
        {"the first code length's top bit", 16, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Bytes> pages = SplitPages(SmallOgg());
        Bytes setup = PagePackets(pages.at(1)).at(1);
        ASSERT_EQ(std::string(setup.begin() + 1, setup.begin() + 7), "vorbis");
        ASSERT_EQ(std::string(setup.begin() + 8, setup.begin() + 11), "BCV");
        setup.at(c.byte) ^= uint8_t(1 << c.bit);
        const Opened opened = Open(WithHeaderPacket(1, setup));
        EXPECT_EQ(opened.result, FMOD_ERR_FORMAT) << opened.log;
        EXPECT_EQ(opened.frames, 0u);
        EXPECT_NE(opened.log.find("Ogg Vorbis sound refused: its first read fails"), std::string::npos) << opened.log;
    }
}

// Three streams chained: the small file, the same again, and one whose setup header leaves the
// decoder unable to start. The reads decode a stream's worth of frames before one fails (the
// reference decoder plays as much, then says "stream error"): the sound ends there, with a warning.
TEST(OggDecoding, AReadThatFailsMidStreamEndsTheSoundWithALogLine)
{
    const auto withSerial = [](Bytes file, uint8_t change) {
        std::vector<Bytes> pages = SplitPages(file);
        for (Bytes& page : pages)
        {
            page.at(14) ^= change; // the serial number's low byte
            SealPage(page);
        }
        return Join(pages);
    };
    const std::vector<Bytes> pages = SplitPages(SmallOgg());
    Bytes setup = PagePackets(pages.at(1)).at(1);
    setup.at(16) ^= 1 << 2;
    Bytes chained = SmallOgg();
    for (const Bytes& stream : {withSerial(SmallOgg(), 1), withSerial(WithHeaderPacket(1, setup), 2)})
        chained.insert(chained.end(), stream.begin(), stream.end());
    const unsigned int one = Open(SmallOgg()).frames;
    const Opened opened = Open(chained);
    ASSERT_EQ(opened.result, FMOD_OK) << opened.log;
    EXPECT_EQ(opened.frames, one) << "the frames before the failed read stay";
    EXPECT_NE(opened.log.find("Ogg Vorbis sound: a read fails after " + std::to_string(one) + " frames"), std::string::npos)
        << opened.log;
    EXPECT_NE(opened.log.find("the sound ends there"), std::string::npos) << opened.log;
}

// Records the largest block asked of the sound system's allocator; refuses any above 64 MiB.
size_t s_LargestBlock = 0;
void* CountingAlloc(unsigned int size, FMOD_MEMORY_TYPE, const char*)
{
    s_LargestBlock = std::max<size_t>(s_LargestBlock, size);
    return size > (64u << 20) ? nullptr : std::aligned_alloc(16, (size + 15) & ~15u);
}
void* CountingRealloc(void*, unsigned int, FMOD_MEMORY_TYPE, const char*) { return nullptr; }
void CountingFree(void* block, FMOD_MEMORY_TYPE, const char*) { std::free(block); }

TEST(OggDecoding, ALastPageThatClaimsHalfAGigaSampleDecodesWhatTheFileHolds)
{
    std::vector<Bytes> pages = SplitPages(SmallOgg());
    const unsigned int realFrames = Open(SmallOgg()).frames;
    // The last page's granule position (bytes 6-13) is the stream's length in samples: 512 M.
    Bytes& last = pages.back();
    const uint64_t claimed = uint64_t(512) << 20;
    for (int i = 0; i < 8; ++i)
        last[kPageGranule + i] = uint8_t(claimed >> (8 * i));
    SealPage(last);

    s_LargestBlock = 0;
    ASSERT_EQ(FMOD::Memory_Initialize(nullptr, 0, &CountingAlloc, &CountingRealloc, &CountingFree, FMOD_MEMORY_ALL), FMOD_OK);
    const Opened opened = Open(Join(pages));
    ASSERT_EQ(FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL), FMOD_OK);
    ASSERT_EQ(opened.result, FMOD_OK) << opened.log;
    // The last frame is no longer trimmed to the (wrong) length: at most one block more.
    EXPECT_GE(opened.frames, realFrames);
    EXPECT_LE(opened.frames, realFrames + 2048);
    EXPECT_LT(s_LargestBlock, size_t(1) << 20) << "no buffer is sized from the declared length";
}

// --- Against the reference decoder ---------------------------------------------------------------
// Debian's freedesktop sound theme (sound-theme-freedesktop, installed by scripts/setup): mono and
// stereo files of 8 to 96 kHz.
const std::string kThemeFolder = "/usr/share/sounds/freedesktop/stereo/";

Bytes ThemeSound(const std::string& name)
{
    const Bytes bytes = ReadFileBytes(kThemeFolder + name);
    EXPECT_FALSE(bytes.empty()) << kThemeFolder + name << ": sound-theme-freedesktop is installed by scripts/setup";
    return bytes;
}

// Our played output against the reference decoder's samples (its 16-bit output, so one step of
// 1/32768 apart at most); a mono sound is compared on the left.
void ExpectSamplesOfReference(const PlayedSound& played, const std::vector<float>& reference)
{
    ASSERT_GE(played.channels, 1);
    ASSERT_LE(played.channels, 2);
    ASSERT_EQ(played.frames, reference.size() / played.channels);
    ASSERT_EQ(played.out.samples.size(), (size_t)played.frames * 2);
    size_t worst = 0;
    float worstDifference = 0.0f;
    for (size_t frame = 0; frame < played.frames; ++frame)
        for (int c = 0; c < played.channels; ++c)
        {
            const float difference = std::fabs(played.out.samples[frame * 2 + c] - reference[frame * played.channels + c]);
            if (difference > worstDifference)
                worstDifference = difference, worst = frame;
        }
    EXPECT_LE(worstDifference, 1.0f / 32768.0f) << "at frame " << worst << " of " << played.frames;
}

TEST(OggDecoding, TheThemesSoundsDecodeAsTheReferenceDecoderDecodesThem)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kThemeFolder))
        if (entry.path().extension() == ".oga")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 30u) << "sound-theme-freedesktop is installed by scripts/setup";
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        const Bytes file = ThemeSound(name);
        LogCapture capture;
        const PlayedSound played = PlayWhole(file, "theme", SoundRate(file));
        ASSERT_EQ(played.result, FMOD_OK);
        EXPECT_EQ(capture.All(), "");
        ExpectSamplesOfReference(played, ReferenceDecode(file, "theme_reference"));
    }
}

// --- Pages whose checksum fails ------------------------------------------------------------------
struct PageSpan
{
    size_t offset, length;
    size_t segments;
    bool continued;   // its first packet began on the page before
    bool endsInside;  // its last packet goes on in the next page
};

std::vector<PageSpan> PageSpans(const Bytes& file)
{
    std::vector<PageSpan> spans;
    size_t at = 0;
    for (const Bytes& page : SplitPages(file))
    {
        const size_t segments = page[kPageSegments];
        spans.push_back(PageSpan{at, page.size(), segments, (page[5] & 1) != 0,
                                 segments != 0 && page[kPageHeader + segments - 1] == 255});
        at += page.size();
    }
    return spans;
}

TEST(OggDecoding, APageWhoseChecksumFailsIsDroppedWithOneLogLineAsTheReferenceDropsItAndNeverPlayed)
{
    // Seven pages: identification, comment and setup headers, four audio pages; the first and third
    // audio pages end inside a packet that the next one finishes.
    const Bytes clean = ThemeSound("complete.oga");
    const std::vector<PageSpan> pages = PageSpans(clean);
    ASSERT_EQ(pages.size(), 7u);
    ASSERT_TRUE(pages[2].endsInside && pages[3].continued && !pages[3].endsInside);
    ASSERT_TRUE(pages[4].endsInside && pages[5].continued && !pages[6].continued);
    const PlayedSound whole = PlayWhole(clean, "crc_clean", 44100);
    ASSERT_EQ(whole.result, FMOD_OK);
    const float cleanPeak = Peak(whole.out.samples);

    const auto body = [&](size_t page, size_t at) { return pages[page].offset + kPageHeader + pages[page].segments + at; };
    struct Case
    {
        const char* name;
        size_t byte; // the byte whose bit 6 is flipped
    };
    const Case cases[] = {
        // Played, this packet peaked at 4.5 (+13 dBFS).
        {"the first audio page, whose last packet goes on in the next", body(2, 1252)},
        {"a page that finishes a packet begun before and ends on a whole one", body(3, 1000)},
        {"a page in the middle whose last packet goes on in the next", body(4, 1000)},
        {"the last page", body(6, 100)},
        {"a lacing value (the page's length is wrong too)", pages[4].offset + kPageHeader + 3},
        {"the stored checksum itself", pages[5].offset + kPageCrc + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes damaged = clean;
        damaged.at(c.byte) ^= 0x40;
        LogCapture capture;
        const PlayedSound played = PlayWhole(damaged, "crc_damaged", 44100);
        ASSERT_EQ(played.result, FMOD_OK);
        const std::vector<CapturedLine> lines = capture.Lines();
        EXPECT_EQ(lines.size(), 1u) << capture.All();
        EXPECT_NE(capture.All().find("checksum"), std::string::npos) << capture.All();
        EXPECT_LE(Peak(played.out.samples), cleanPeak) << "the damaged page's bytes are never played";
        EXPECT_LT(played.frames, whole.frames);
        ExpectSamplesOfReference(played, ReferenceDecode(damaged, "crc_reference"));
    }
}

// --- A damaged setup header ----------------------------------------------------------------------
TEST(OggDecoding, AFileRefusedForItsSetupHeaderLeavesNothingBehind)
{
    // A setup header: type 5, "vorbis", then bit-packed fields from the lowest bit of each byte.
    const Bytes start = {5, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto setup = [&](std::initializer_list<uint8_t> fields) {
        Bytes packet = start;
        packet.insert(packet.end(), fields);
        return packet;
    };
    struct Case
    {
        const char* name;
        Bytes packet;
    };
    // One codebook (count - 1 = 0), its sync pattern, 1 dimension and 0xFFFFFF entries, then bits:
    // not ordered, sparse, and three entries present with a code length of 1 (present, then the
    // length - 1 in 5 bits), which no prefix code can give; the packet ends there, the other
    // entries absent. The decoder holds 16 MB of lengths when it finds the code impossible.
    const Case cases[] = {
        {"a sparse codebook of 16 M entries whose code is impossible", setup({0, 0x42, 0x43, 0x56, 1, 0, 0xFF, 0xFF, 0xFF, 0x06, 0x41, 0x00})},
        {"the same codebook, not sparse", setup({0, 0x42, 0x43, 0x56, 1, 0, 0xFF, 0xFF, 0xFF, 0x00})},
        {"a codebook without its sync pattern", setup({0, 0x42, 0x43, 0x57, 1, 0, 1, 0, 0, 0})},
        {"a packet of another type", Bytes{1, 'v', 'o', 'r', 'b', 'i', 's', 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes file = WithHeaderPacket(1, c.packet);
        const Opened first = Open(file);
        EXPECT_EQ(first.result, FMOD_ERR_FORMAT);
        EXPECT_NE(first.log.find("refused"), std::string::npos) << first.log;
        const size_t before = HeapBytesInUse();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Open(file).result, FMOD_ERR_FORMAT);
        const size_t after = HeapBytesInUse();
        EXPECT_LT(after > before ? after - before : 0, size_t(256) << 10) << "three refusals left memory behind";
    }
}
} // namespace
