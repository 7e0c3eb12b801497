/*
 * Feeds generated web streams to WebStream and its file-stream decoders, whole, in random pieces
 * or damaged, and checks the unpacked files, the exact error texts and what stays in the cache.
 * WriteWebStream packs well-formed file lists, while Packed, RawPayload and PackPayload build a
 * directory by hand so that its offsets, sizes or count can be wrong. Results are read after the
 * stream's thread has been waited for, and memory files before Release, which deletes them. The
 * caching manager and the dictionary limit are global, so the fixture or the test resets them. The
 * last test parses headers alone, with no stream.
 */
#include "Runtime/Persistence/WebStreams/WebStream.h"

#include "Runtime/Persistence/Caching/Cache.h"
#include "Services/Files/FileSystem.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/Hashes.h"
#include "Services/Utility/PathUtility.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"
#include "Tools/DataWriter/WebStreamWriter.h"

#include <gtest/gtest.h>

extern "C" {
#include <lzma/LzmaDec.h>
}

#include <random>

namespace
{
// The standard fixes the output of mt19937, so the same size and seed give the same bytes on every
// platform, and a failure can be repeated.
std::vector<uint8_t> Bytes(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out(n);
    // Half random, half repeated, so that the compressed stream is neither trivial nor incompressible.
    for (size_t i = 0; i < n; ++i)
        out[i] = i % 2 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i / 7);
    return out;
}

// Covers a nested path, an empty entry in the middle and entries larger than one fed piece. The
// contents come to 530,000 bytes, a number the cache limits below are chosen around.
std::vector<WebStreamFile> SampleFiles()
{
    return {
        {"CAB-1234", Bytes(300000, 1)},
        {"sub/dir/level0", Bytes(90000, 2)},
        {"empty", {}},
        {"CAB-1234.resS", Bytes(140000, 3)},
    };
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> out(GetFileLength(path));
    // An empty file has nothing to read and gives an empty vector. A failed read is recorded as a
    // test failure but still returns the buffer, so the caller goes on.
    if (!out.empty())
    {
        EXPECT_TRUE(ReadFromFile(path, out.data(), 0, out.size())) << path;
    }
    return out;
}

// Covers the entries' contents in directory order and leaves the directory itself out. The stream
// calculates the same value, as the "right crc" case shows.
uint32_t PayloadCRC(const std::vector<WebStreamFile>& files)
{
    uint32_t crc = Crc32Begin();
    for (const WebStreamFile& file : files)
        crc = Crc32Update(crc, file.bytes.data(), file.bytes.size());
    return Crc32End(crc);
}

// A directory entry as it is written, offsets and all (fixtures for damaged directories).
struct RawEntry
{
    std::string name;
    // Counted from the start of the payload, so the entry count and the directory lie before the
    // first valid offset.
    uint32_t offset;
    uint32_t size;
};

// Most significant byte first: 0x12345678 becomes 12 34 56 78. The LZMA fields go the other way
// and need PutU32LE.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Entries of the given names and sizes, back to back after their directory.
std::vector<RawEntry> Packed(const std::vector<std::pair<std::string, uint32_t>>& files)
{
    // Starts after the 4-byte count and adds name, NUL and two 4-byte numbers for each entry. For
    // {"a", 10} and {"b", 20} the directory takes 4 + 10 + 10 = 24 bytes, so a lies at 24 and b at
    // 34. The whole directory must be measured before the first offset is known, hence the two
    // loops.
    uint32_t offset = 4;
    for (const auto& file : files)
        offset += static_cast<uint32_t>(file.first.size()) + 1 + 8;
    std::vector<RawEntry> entries;
    for (const auto& file : files)
    {
        entries.push_back({file.first, offset, file.second});
        offset += file.second;
    }
    return entries;
}

// The directory says `count` entries and lists `entries`; dataBytes bytes follow it.
std::vector<uint8_t> RawPayload(const std::vector<RawEntry>& entries, uint32_t count, size_t dataBytes)
{
    std::vector<uint8_t> out;
    // Neither the count nor dataBytes is checked against the entries, so a fixture can declare
    // three entries and list two, or promise more bytes than follow.
    PutU32(out, count);
    for (const RawEntry& entry : entries)
    {
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.push_back(0);
        PutU32(out, entry.offset);
        PutU32(out, entry.size);
    }
    const std::vector<uint8_t> data = Bytes(dataBytes, 12);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Wraps a payload that is already built, so a damaged directory reaches the reader unchanged.
// WriteWebStream would build a correct one from the file list.
std::vector<uint8_t> PackPayload(const std::vector<uint8_t>& payload, bool compressed)
{
    WebStreamOptions options;
    options.compressed = compressed;
    return WriteWebStreamPayload(payload, options);
}

// Where the 5 LZMA property bytes of a compressed stream start.
size_t LzmaPropsAt(const std::vector<uint8_t>& stream)
{
    WebStreamHeader header;
    EXPECT_EQ(WebStreamHeader::Parse(header, stream.data(), stream.data() + stream.size()), 0);
    // The payload starts right after the header, and an LZMA payload starts with its properties.
    // For a stored stream the same number is simply the start of the payload.
    return header.headerSize;
}

// Overwrites four bytes in place, least significant first, so at + 3 must lie inside the vector.
void PutU32LE(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> WithDictionary(std::vector<uint8_t> stream, uint32_t dictionary)
{
    // The first property byte holds the literal and position settings; the dictionary size is the
    // four bytes after it. Only the declared size changes, so data packed with a smaller
    // dictionary still decodes to the same bytes. The stream is taken by value, which leaves the
    // caller's copy as it was.
    PutU32LE(stream, LzmaPropsAt(stream) + 1, dictionary);
    return stream;
}

std::string LzmaHeaderError(const std::vector<uint8_t>& stream)
{
    // The message quotes the property bytes, so the expected text must come from the patched
    // stream. A dictionary of 64 MiB + 1 is 0x04000001 and shows up as 01000004 at the end.
    const uint8_t* props = stream.data() + LzmaPropsAt(stream);
    return FormatToString("Invalid Olvex Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                          SZ_ERROR_UNSUPPORTED, props[0], props[1], props[2], props[3], props[4]);
}

// Feeds a stream in random piece sizes, as a download would arrive, then waits for its thread.
void FeedInPieces(WebStream& stream, const std::vector<uint8_t>& data, uint32_t seed)
{
    std::mt19937 random(seed);
    size_t at = 0;
    while (at < data.size())
    {
        // A piece has 1 to 70,000 bytes, cut to what is left, so it is never empty and the loop
        // always moves on. Different seeds cut the header, the directory and the entries at
        // different places.
        const size_t n = std::min<size_t>(data.size() - at, 1 + random() % 70000);
        stream.Feed(data.data() + at, static_cast<int32_t>(n), false);
        at += n;
    }
    // The end is announced by a feed of its own without bytes, so the stream must also finish when
    // no data comes with the final flag.
    stream.Feed(nullptr, 0, true);
    stream.WaitForThread();
}

class WebStreamTest : public ::testing::Test
{
protected:
    // Destroys the manager, so the next test does not go on with a cache inside this test's
    // folder.
    void TearDown() override
    {
        DestroyCachingManager();
        SetCachingLibraryDirectory(std::string());
    }

    WebStream* NewStream(const char* cacheUrl = nullptr, uint32_t crc = 0, Hash128 hash = Hash128())
    {
        WebStream* stream = WebStream::Create(cacheUrl, hash, crc);
        // This reference belongs to the test, which gives it back with Release after its last look
        // at the stream.
        stream->Retain();
        return stream;
    }

    FileTestFolder m_Folder;
    LogCapture m_Log;
};

TEST_F(WebStreamTest, BothKindsUnpackByteIdenticalIntoMemory)
{
    const std::vector<WebStreamFile> files = SampleFiles();
    for (bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed ? "OlvexWeb" : "OlvexRaw");
        WebStreamOptions options;
        options.compressed = compressed;
        const std::vector<uint8_t> data = WriteWebStream(files, options);
        ASSERT_FALSE(data.empty());

        WebStream* first = NewStream();
        // Both streams are alive together and have the same first entry, so their directory names
        // would collide. The two seeds also check that the result does not depend on how the data
        // was cut.
        WebStream* second = NewStream();
        FeedInPieces(*first, data, 7);
        FeedInPieces(*second, data, 8);
        for (WebStream* stream : {first, second})
        {
            ASSERT_FALSE(stream->HasError()) << stream->GetError();
            EXPECT_TRUE(stream->IsFinished());
            EXPECT_TRUE(stream->IsReady());
        }
        // The first stream is named after its first entry; the second one, at the same time, is numbered.
        EXPECT_EQ(first->GetDirectory(), "mem:/CAB-1234");
        EXPECT_EQ(second->GetDirectory(), "mem:/OlvexWebStream-1");
        for (const WebStreamFile& file : files)
        {
            EXPECT_EQ(ReadAll(JoinPath(first->GetDirectory(), file.name)), file.bytes) << file.name;
            EXPECT_EQ(ReadAll(JoinPath(second->GetDirectory(), file.name)), file.bytes) << file.name;
        }
        // Releasing a stream deletes its memory files.
        first->Release();
        EXPECT_FALSE(PathIsExistingFile("mem:/CAB-1234/CAB-1234"));
        // Both streams must be gone before the next round, which expects the same two directory
        // names to be free again.
        second->Release();
    }
}

// A stream, its queued blocks, its decoder and the dictionary live under the File memory label,
// and a released stream gives back every File block it took beyond what the pool keeps.
TEST_F(WebStreamTest, StreamMemoryIsCountedUnderTheFileLabel)
{
    MemoryRouter& router = *GetMemoryRouter();
    if (router.Mode() != MemoryRouterMode::Direct)
        GTEST_SKIP() << "blocks are counted per label only when the router allocates directly";
    WebStreamOptions options;
    options.compressed = true;
    const std::vector<uint8_t> data = WriteWebStream(SampleFiles(), options);
    // Returns the stream still retained, so the caller can measure what it holds before releasing
    // it.
    auto runOnce = [&](uint32_t seed) {
        WebStream* stream = NewStream();
        FeedInPieces(*stream, data, seed);
        EXPECT_FALSE(stream->HasError()) << stream->GetError();
        return stream;
    };
    // A first run fills the block pool and the cached dictionary to where later runs keep them.
    runOnce(3)->Release();
    // Taken after the warm-up run. Before it, the pool and the dictionary would still grow during
    // the measured run and look like blocks that were not given back.
    const int blocksBefore = router.LabelAllocationCount(kMemFile);
    const int pooledBefore = CacheDownloadBufferPooledCount();

    WebStream* stream = runOnce(4);
    EXPECT_GT(router.LabelAllocationCount(kMemFile), blocksBefore);
    stream->Release();
    // With the pool count unchanged, an equal number of File blocks cannot hide a block that
    // merely moved into the pool.
    EXPECT_EQ(CacheDownloadBufferPooledCount(), pooledBefore);
    EXPECT_EQ(router.LabelAllocationCount(kMemFile), blocksBefore);

    const size_t bytesWithDictionary = router.LabelUsedBytes(kMemFile);
    // The dictionary outlives its stream, so it is freed explicitly. At least 0x800000 bytes, the
    // 8 MiB of the writer's dictionary, must come back.
    FreeWebStreamDictionaryBuffer();
    EXPECT_GE(bytesWithDictionary - router.LabelUsedBytes(kMemFile), size_t(0x800000));
}

TEST_F(WebStreamTest, LevelsArePublishedPerFrameAndReadinessWaitsForThem)
{
    const std::vector<WebStreamFile> files = SampleFiles();
    const uint32_t total = static_cast<uint32_t>(BuildWebStreamPayload(files).size());
    WebStreamOptions options;
    options.compressed = false;
    // The first level ends after 1000 payload bytes and the second with the whole payload,
    // directory included. As both are needed before the start, the stream may be ready only when
    // everything has arrived.
    options.levelEnds = {1000, total};
    options.levelsBeforeStart = 2;
    const std::vector<uint8_t> data = WriteWebStream(files, options);

    WebStream* stream = NewStream();
    // Half of the data cannot complete the second level, so the next check holds however fast the
    // stream's thread runs.
    stream->Feed(data.data(), static_cast<int32_t>(data.size() / 2), false);
    EXPECT_FALSE(stream->IsReady());
    // The rest is found by subtraction and not by halving again, so an odd size loses no byte.
    stream->Feed(data.data() + data.size() / 2, static_cast<int32_t>(data.size() - data.size() / 2), true);
    stream->WaitForThread();
    EXPECT_EQ(stream->GetLevelsAvailable(), 2);
    EXPECT_TRUE(stream->IsReady());
    stream->Release();
}

struct StreamErrorCase
{
    const char* name;
    bool compressed;
    size_t firstPiece; // 0: the whole stream at once
    size_t headerPadding;
    size_t cutTail;
    uint32_t crcDelta; // added to the right CRC; ~0u: no CRC
    // Empty when the stream must succeed. A text with %x is a format that the loop fills with the
    // given and the calculated CRC.
    const char* error;
};

TEST_F(WebStreamTest, DamagedStreamsFailWithTheirMessage)
{
    const std::vector<WebStreamFile> files = SampleFiles();
    const uint32_t crc = PayloadCRC(files);
    // The LZMA header is 5 property bytes and an 8-byte size, 13 in all, so a first piece of 12 is
    // the longest that is too short. The two cut streams lose their last 5000 bytes while their
    // headers still announce the full length.
    const StreamErrorCase cases[] = {
        {"lzma header of 12 bytes", true, 12, 0, 0, ~0u,
         "Invalid Olvex Web File (LZMA header to short, got 12, needed 13)."},
        {"header over one block", true, 0, 140000, 0, ~0u, "Invalid Olvex Web File (Can't parse header)."},
        {"short compressed payload", true, 0, 0, 5000, ~0u, "Bad file length."},
        {"short stored payload", false, 0, 0, 5000, ~0u, "Bad file length."},
        {"wrong crc", true, 0, 0, 0, 1, "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle"},
        {"wrong crc stored", false, 0, 0, 0, 1, "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle"},
        {"right crc", true, 0, 0, 0, 0, ""},
        {"no crc", false, 0, 0, 0, ~0u, ""},
    };
    for (const StreamErrorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WebStreamOptions options;
        options.compressed = c.compressed;
        options.headerPadding = c.headerPadding;
        std::vector<uint8_t> data = WriteWebStream(files, options);
        // Without a CRC the stream gets 0 and does not compare. Otherwise a delta of 0 gives the
        // right value and 1 a wrong one.
        const uint32_t expected = c.crcDelta == ~0u ? 0 : crc + c.crcDelta;
        data.resize(data.size() - c.cutTail);
        WebStream* stream = NewStream(nullptr, expected);
        if (c.firstPiece != 0)
        {
            // The header and exactly firstPiece payload bytes in the first (final) block.
            WebStreamHeader header;
            ASSERT_EQ(WebStreamHeader::Parse(header, data.data(), data.data() + data.size()), 0);
            // The final flag is set although most of the payload was not fed, so the stream cannot
            // wait for the missing LZMA header byte.
            stream->Feed(data.data(), static_cast<int32_t>(header.headerSize + c.firstPiece), true);
        }
        else
        {
            stream->Feed(data.data(), static_cast<int32_t>(data.size()), true);
        }
        stream->WaitForThread();
        std::string error = c.error;
        if (error.find("%x") != std::string::npos)
            error = FormatToString(c.error, expected, crc);
        EXPECT_EQ(stream->HasError(), !error.empty());
        EXPECT_EQ(stream->GetError(), error);
        // Holds for the failed cases too: whoever polls for readiness must not wait forever on a
        // broken stream.
        EXPECT_TRUE(stream->IsReady());
        stream->Release();
    }
}

TEST_F(WebStreamTest, EntryNamesThatLeaveTheFolderFailTheStream)
{
    // One name climbs out directly, one is absolute, and one hides the climb: in "a/../../x" the
    // first ".." cancels a and the second leaves the folder.
    for (const char* name : {"../x", "/x", "a/../../x"})
    {
        SCOPED_TRACE(name);
        for (bool compressed : {true, false})
        {
            WebStreamOptions options;
            options.compressed = compressed;
            // The first entry is fine, so the failure must come from the name of the second one.
            const std::vector<uint8_t> data = WriteWebStream({{"ok", Bytes(10, 1)}, {name, Bytes(10, 2)}}, options);
            WebStream* stream = NewStream();
            FeedInPieces(*stream, data, 3);
            EXPECT_TRUE(stream->HasError());
            EXPECT_NE(stream->GetError().find("Bad directory entry"), std::string::npos) << stream->GetError();
            EXPECT_FALSE(PathIsExistingFile(JoinPath(DeleteLastPathComponent(m_Folder.Path()), "x")));
            stream->Release();
        }
    }
}

// Directories that cannot be written as they say: each ends in its own clear error, whether the
// payload is stored or compressed, and a failed stream counts as ready (its request is done).
TEST_F(WebStreamTest, DamagedDirectoriesFailTheStreamWithTheirMessage)
{
    std::vector<RawEntry> emptyPastTheData = Packed({{"a", 10}, {"b", 0}});
    // Here a lies at 24 and b at 34, and the payload is 34 bytes long. Moved to 1034 with size 0,
    // b needs no bytes at all, so only a check of its position can refuse it.
    emptyPastTheData[1].offset += 1000;
    std::vector<RawEntry> overDirectory = Packed({{"a", 10}});
    // Offset 0 is the entry count itself, so the entry would overlap the directory that describes
    // it.
    overDirectory[0].offset = 0;
    const std::vector<RawEntry> ab = Packed({{"a", 10}, {"b", 20}});
    // In the second case b wants 100 bytes, but only 50 of the 60 are left after a. The name cases
    // show that duplicates are found after the path has been cleaned: "./a" becomes a, "s//a"
    // becomes s/a, and the message quotes the cleaned form.
    const struct
    {
        const char* name;
        std::vector<uint8_t> payload;
        const char* error;
    } cases[] = {
        {"well formed", RawPayload(ab, 2, 30), ""},
        {"an entry ends past the data", RawPayload(Packed({{"a", 10}, {"b", 100}}), 2, 60),
         "Invalid Olvex Web File (Entry 'b' is incomplete)."},
        {"an empty entry lies past the data", RawPayload(emptyPastTheData, 2, 10),
         "Invalid Olvex Web File (Entry 'b' is incomplete)."},
        // Without bytes after the listed entries: any would be read as more entries.
        {"the directory never completes", RawPayload(Packed({{"a", 0}, {"b", 0}}), 3, 0),
         "Invalid Olvex Web File (Can't read Directory)."},
        {"0x7FFFFFFF entries declared", RawPayload(Packed({{"a", 0}, {"b", 0}}), 0x7FFFFFFF, 0),
         "Invalid Olvex Web File (Can't read Directory)."},
        {"the same name twice", RawPayload(Packed({{"a", 10}, {"a", 20}}), 2, 30),
         "Invalid Olvex Web File (Two directory entries named 'a')."},
        {"a name and its dotted twin", RawPayload(Packed({{"a", 10}, {"./a", 20}}), 2, 30),
         "Invalid Olvex Web File (Two directory entries named 'a')."},
        {"a doubled separator", RawPayload(Packed({{"s/a", 10}, {"s//a", 20}}), 2, 30),
         "Invalid Olvex Web File (Two directory entries named 's/a')."},
        {"an entry over the directory", RawPayload(overDirectory, 1, 10),
         "Invalid Olvex Web File (Bad directory entry 'a')."},
    };
    for (const auto& c : cases)
    {
        for (bool compressed : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (compressed ? " (OlvexWeb)" : " (OlvexRaw)"));
            WebStream* stream = NewStream();
            FeedInPieces(*stream, PackPayload(c.payload, compressed), 21);
            // The whole text is compared, so a directory refused for a reason other than the
            // expected one fails the test.
            EXPECT_EQ(stream->GetError(), c.error);
            EXPECT_EQ(stream->HasError(), c.error[0] != 0);
            EXPECT_TRUE(stream->IsReady());
            if (c.error[0] == 0)
            {
                // The fixture itself is sound: the same helper writes a readable stream.
                EXPECT_EQ(ReadAll(JoinPath(stream->GetDirectory(), "b")),
                          std::vector<uint8_t>(c.payload.end() - 20, c.payload.end()));
            }
            stream->Release();
        }
    }
}

TEST_F(WebStreamTest, AnLzmaDictionaryOverTheLimitIsRefusedWithTheHeaderError)
{
    WebStreamOptions options;
    options.compressed = true;
    const std::vector<WebStreamFile> files = {{"CAB-9", Bytes(3000, 4)}};
    // Written once and patched for each case, so the cases differ only in the declared dictionary
    // size and the limit.
    const std::vector<uint8_t> written = WriteWebStream(files, options);
    // The limit itself is still allowed: 64 MiB passes and one byte more is refused, and likewise
    // 8 MiB passes under a limit of 8 MiB.
    const struct
    {
        const char* name;
        uint32_t limit; // 0: the default
        uint32_t dictionary;
        bool refused;
    } cases[] = {
        {"the writer's 8 MiB", 0, 8u << 20, false},
        {"64 MiB", 0, 64u << 20, false},
        {"one byte over 64 MiB", 0, (64u << 20) + 1, true},
        {"4 GiB", 0, 0xFFFFFFFFu, true},
        {"8 MiB under a limit of 8 MiB", 8u << 20, 8u << 20, false},
        {"16 MiB under a limit of 8 MiB", 8u << 20, 16u << 20, true},
    };
    // The limit is global, so the value found here is restored after the loop; a lower one would
    // make later streams fail.
    const uint32_t defaultLimit = GetWebStreamDictionaryLimit();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetWebStreamDictionaryLimit(c.limit != 0 ? c.limit : defaultLimit);
        const std::vector<uint8_t> data = WithDictionary(written, c.dictionary);
        WebStream* stream = NewStream();
        FeedInPieces(*stream, data, 2);
        EXPECT_EQ(stream->GetError(), c.refused ? LzmaHeaderError(data) : std::string());
        if (!c.refused)
        {
            EXPECT_EQ(ReadAll(JoinPath(stream->GetDirectory(), "CAB-9")), files[0].bytes);
        }
        stream->Release();
    }
    SetWebStreamDictionaryLimit(defaultLimit);
}

// A directory that declares far more entries than ever come is read once, each pass resuming
// after the last complete entry, however many pieces it arrives in. Each name carries a random
// part, so that even packed the stream has more bytes than entries (a denser one is refused, below).
TEST_F(WebStreamTest, AHugeDeclaredDirectoryIsReadOnce)
{
    std::mt19937 random(8);
    std::vector<std::pair<std::string, uint32_t>> names;
    for (int i = 0; i < 100000; ++i)
        names.push_back({FormatToString("e%06d-%04x", i, static_cast<unsigned>(random() & 0xFFFF)), 0});
    // The entries have size 0, so the payload is all directory: 4 bytes and 100,000 entries of 21
    // bytes, 2,100,004 in all.
    const std::vector<uint8_t> payload = RawPayload(Packed(names), 0x7FFFFFFF, 0);
    for (bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed ? "OlvexWeb" : "OlvexRaw");
        // Drives the decoders directly, without header or thread, because the test needs their
        // counters and an exact piece size.
        std::unique_ptr<FileStream> stream;
        std::vector<uint8_t> body = payload;
        if (compressed)
        {
            body = CompressWebStreamPayload(payload);
            stream.reset(new CompressedFileStreamMemory());
        }
        else
        {
            UncompressedFileStream* raw = new UncompressedFileStream();
            // A stored body does not tell its own length, so the stream is told what the header
            // would have announced.
            raw->SetExpectedSize(payload.size());
            stream.reset(raw);
        }
        for (size_t at = 0; at < body.size(); at += 65536)
            stream->Process(body.data() + at, std::min<size_t>(65536, body.size() - at));
        EXPECT_EQ(stream->GetProcessedSize(), payload.size());
        // Finish must fail, since only 100,000 of the 0x7FFFFFFF declared entries came. The
        // entries already read stay available for the check below.
        EXPECT_FALSE(stream->Finish());
        EXPECT_EQ(stream->GetError(), "Invalid Olvex Web File (Can't read Directory).");
        EXPECT_EQ(stream->GetEntries().size(), names.size());
        // Every byte once, and at most one partial entry again per piece.
        EXPECT_LE(stream->GetDirectoryBytesRead(), payload.size() + payload.size() / 8);
    }
}

// A directory without end (it declares 0xFFFFFFFF entries and lists them as densely as LZMA packs
// them: 100,000 in about 29 KB) would fill the memory from a small download. It is refused once it
// lists more entries than the stream has bytes, so what it holds stays within the bytes that came.
TEST_F(WebStreamTest, AnEndlessDirectoryIsRefusedOnceItListsMoreEntriesThanTheStreamHasBytes)
{
    std::vector<std::pair<std::string, uint32_t>> names;
    for (int i = 0; i < 100000; ++i)
        names.push_back({FormatToString("e%06d", i), 0});
    // Without the random part an entry takes 16 bytes that hardly differ from the one before,
    // which is what lets LZMA pack them so densely.
    const std::vector<uint8_t> payload = RawPayload(Packed(names), 0xFFFFFFFF, 0);
    const std::string refused = "Invalid Olvex Web File (More directory entries than bytes received).";

    const std::vector<uint8_t> packed = PackPayload(payload, true);
    // Drops the web stream header, because the decoder used directly below expects to start at the
    // LZMA properties.
    const std::vector<uint8_t> body(packed.begin() + static_cast<std::ptrdiff_t>(LzmaPropsAt(packed)), packed.end());
    ASSERT_LT(body.size() * 3, names.size()) << "the fixture is as dense as it says";
    CompressedFileStreamMemory direct;
    size_t fed = 0;
    // Stops at the first error, so fed is the number of bytes that had come when the directory was
    // refused.
    while (fed < body.size() && !direct.HasError())
    {
        const size_t n = std::min<size_t>(4096, body.size() - fed);
        direct.Process(body.data() + fed, n);
        fed += n;
    }
    EXPECT_EQ(direct.GetError(), refused);
    // The bound that matters for memory: the entries held never outnumber the bytes received.
    EXPECT_LE(direct.GetEntries().size(), fed);

    // The same data again through the full stream, to see that the decoder's error reaches the
    // caller and ends the wait.
    WebStream* stream = NewStream();
    FeedInPieces(*stream, packed, 5);
    EXPECT_EQ(stream->GetError(), refused);
    EXPECT_TRUE(stream->IsReady());
    stream->Release();
}

TEST_F(WebStreamTest, WaitingOnAStreamWhoseDownloadStoppedDoesNotHang)
{
    const std::vector<uint8_t> data = WriteWebStream(SampleFiles(), WebStreamOptions());
    WebStream* stream = NewStream();
    // Only 1000 bytes, and the final flag is never set. WaitForThread must therefore end the
    // stream with an error and not wait for more data.
    stream->Feed(data.data(), 1000, false);
    stream->WaitForThread();
    EXPECT_TRUE(stream->HasError());
    EXPECT_TRUE(stream->IsReady());
    stream->Release();
}

// --- Disk cache ----------------------------------------------------------------------------

class WebStreamCacheTest : public WebStreamTest
{
protected:
    void SetUp() override
    {
        // The directory is set before the first use of the manager in this test, so that the cache
        // is made inside the test folder.
        SetCachingLibraryDirectory(m_Folder.Path());
        ASSERT_NE(GetCachingManager()->GetCurrentCache(), nullptr);
    }
    std::string ItemFolder(const std::string& url, const Hash128& hash)
    {
        // Builds the folder path from the URL and hash through the cache's own naming, so it can
        // be compared with the path that the stream logs.
        return GetCachingManager()->GetCurrentCache()->GetFolderPath(Cache::ItemFolderName(url, hash), false);
    }
};

TEST_F(WebStreamCacheTest, ReDownloadReplacesTheCachedFolderOnlyOnceComplete)
{
    const std::string url = "https://127.0.0.1/bundles/cards.olvex?v=1";
    Hash128 hash;
    hash.bytes[0] = 0x5a;
    const std::string target = ItemFolder(url, hash);
    // Both kinds use the same URL and hash, so every download after the very first replaces a copy
    // that is already there.
    for (bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed ? "OlvexWeb" : "OlvexRaw");
        std::vector<WebStreamFile> files = SampleFiles();
        WebStreamOptions options;
        options.compressed = compressed;
        for (int round = 0; round < 2; ++round)
        {
            // The first byte is 10, 11, 20 and 21 over the four downloads, so a copy left from an
            // earlier one cannot pass for the new one.
            files[1].bytes[0] = static_cast<uint8_t>(round + (compressed ? 10 : 20));
            const std::vector<uint8_t> data = WriteWebStream(files, options);
            // Cleared for each download, so the line found below comes from this one.
            m_Log.Clear();
            WebStream* stream = NewStream(url.c_str(), 0, hash);
            FeedInPieces(*stream, data, 11 + round);
            ASSERT_FALSE(stream->HasError()) << stream->GetError();
            EXPECT_TRUE(stream->IsCached());
            EXPECT_TRUE(stream->IsReady());
            // Released before the files are read: unlike memory files, cached ones must outlive
            // their stream.
            stream->Release();
            EXPECT_NE(m_Log.All().find(url + " cached to " + target + "\n"), std::string::npos) << m_Log.All();
            for (const WebStreamFile& file : files)
                EXPECT_EQ(ReadAll(JoinPath(target, file.name)), file.bytes) << file.name;
            std::string info;
            ASSERT_TRUE(ReadStringFromFile(&info, JoinPath(target, "__info")));
            EXPECT_EQ(info.substr(0, 3), "-1\n");
            // The entry count is followed by the names in directory order, the empty entry
            // included.
            EXPECT_NE(info.find("\n4\nCAB-1234\nsub/dir/level0\nempty\nCAB-1234.resS\n"), std::string::npos) << info;
            EXPECT_FALSE(PathIsExistingFile(JoinPath(target, "__lock")));
        }

        // A failed re-download (wrong CRC) keeps the copy that is there and leaves no temporary folder.
        const std::vector<uint8_t> before = ReadAll(JoinPath(target, files[1].name));
        // 99 was not used before, so the comparison below would notice if the refused data had
        // reached the cached folder.
        files[1].bytes[0] = 99;
        WebStream* failed = NewStream(url.c_str(), PayloadCRC(files) + 1, hash);
        FeedInPieces(*failed, WriteWebStream(files, options), 5);
        EXPECT_TRUE(failed->HasError());
        failed->Release();
        EXPECT_EQ(ReadAll(JoinPath(target, files[1].name)), before);
        std::set<std::string> temp;
        GetFolderContentsAtPath(GetCachingPath("Temp", false), &temp);
        EXPECT_TRUE(temp.empty());
    }
}

TEST_F(WebStreamCacheTest, ACacheWithoutRoomFallsBackToMemory)
{
    // 1000 bytes cannot hold the 530,000 of the sample, so the stream has to choose memory, and
    // this must not count as an error.
    GetCachingManager()->GetCurrentCache()->SetMaximumBytes(1000);
    const std::vector<WebStreamFile> files = SampleFiles();
    for (bool compressed : {true, false})
    {
        WebStreamOptions options;
        options.compressed = compressed;
        WebStream* stream = NewStream("https://127.0.0.1/big", 0);
        FeedInPieces(*stream, WriteWebStream(files, options), 4);
        ASSERT_FALSE(stream->HasError()) << stream->GetError();
        EXPECT_FALSE(stream->IsCached());
        // rfind with position 0 looks only at the start of the text, so this checks for the
        // prefix.
        EXPECT_EQ(stream->GetDirectory().rfind("mem:/", 0), 0u);
        EXPECT_EQ(ReadAll(JoinPath(stream->GetDirectory(), files[0].name)), files[0].bytes);
        stream->Release();
    }
    EXPECT_FALSE(IsDirectoryAtPath(ItemFolder("https://127.0.0.1/big", Hash128())));
}

// Bad input stays bad input: whatever a damaged re-download holds, it fails, and the good copy
// of the same URL stays in the cache as it was, registered, with no temporary folder left.
TEST_F(WebStreamCacheTest, ADamagedReDownloadNeverReplacesTheGoodCopy)
{
    Cache& cache = *GetCachingManager()->GetCurrentCache();
    // 64 MiB leaves ample room for the good copy, while the totals of nearly 4 GiB declared
    // further down can never fit.
    cache.SetMaximumBytes(64 << 20);
    const std::string url = "https://127.0.0.1/bundles/table.olvex";
    Hash128 hash;
    hash.bytes[3] = 7;
    const std::string target = ItemFolder(url, hash);
    const std::vector<WebStreamFile> good = SampleFiles();
    WebStreamOptions options;
    {
        WebStream* stream = NewStream(url.c_str(), 0, hash);
        FeedInPieces(*stream, WriteWebStream(good, options), 1);
        ASSERT_FALSE(stream->HasError()) << stream->GetError();
        stream->Release();
    }
    // Kept for comparison: a refused download must not rewrite the info file either, even if the
    // entries stay the same.
    std::string info;
    ASSERT_TRUE(ReadStringFromFile(&info, JoinPath(target, "__info")));

    const std::vector<RawEntry> twice = Packed({{"CAB-1234", 10}, {"./CAB-1234", 20}});
    std::vector<uint8_t> hugeRaw = PackPayload(RawPayload(Packed({{"CAB-1234", 10}}), 1, 10), false);
    {
        // completeFileSize sits 8 bytes before the payload (version 3 keeps 4 reserved bytes after it).
        const size_t at = LzmaPropsAt(hugeRaw) - 8;
        // Four bytes of 0xFF make 0xFFFFFFFF in either byte order, a total just under 4 GiB for a
        // payload of a few dozen bytes.
        for (int i = 0; i < 4; ++i)
            hugeRaw[at + i] = 0xFF;
    }
    const std::vector<uint8_t> whole = WriteWebStream(good, options);
    std::vector<uint8_t> hugeCompressed = whole;
    // The unpacked size follows the 5 property bytes as 8 little-endian bytes. Only its low half
    // is changed, which declares 4,294,967,280 bytes.
    PutU32LE(hugeCompressed, LzmaPropsAt(hugeCompressed) + 5, 0xFFFFFFF0u);
    const struct
    {
        const char* name;
        std::vector<uint8_t> stream;
    } cases[] = {
        {"an entry ends past the data", PackPayload(RawPayload(Packed({{"CAB-1234", 100}}), 1, 60), true)},
        {"the directory never completes", PackPayload(RawPayload(Packed({{"CAB-1234", 0}}), 2, 0), false)},
        {"the same name twice", PackPayload(RawPayload(twice, 2, 30), true)},
        {"a dictionary of 4 GiB", WithDictionary(whole, 0xFFFFFFFFu)},
        {"cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 900)},
        {"a stored total past the whole cache", hugeRaw},
        {"a compressed total past the whole cache", hugeCompressed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WebStream* stream = NewStream(url.c_str(), 0, hash);
        // The stream uses the URL and hash of the good copy, so a mistake in any case would hit
        // exactly that folder. The checks after each case also show that one failure does not
        // spoil the next.
        FeedInPieces(*stream, c.stream, 9);
        EXPECT_TRUE(stream->HasError());
        EXPECT_TRUE(stream->IsReady());
        stream->Release();
        for (const WebStreamFile& file : good)
            EXPECT_EQ(ReadAll(JoinPath(target, file.name)), file.bytes) << file.name;
        std::string infoAfter;
        EXPECT_TRUE(ReadStringFromFile(&infoAfter, JoinPath(target, "__info")));
        EXPECT_EQ(infoAfter, info);
        // The files alone are not enough: the cache must still list the folder, or it would no
        // longer count or find it.
        bool registered = false;
        for (const CacheItem& item : cache.GetItems())
            registered = registered || item.path == target;
        EXPECT_TRUE(registered);
        std::set<std::string> temp;
        GetFolderContentsAtPath(GetCachingPath("Temp", false), &temp);
        EXPECT_TRUE(temp.empty());
    }
}
} // namespace

namespace
{
// The header size is written as given and not calculated, so a case can claim more bytes than
// there are. The fields before the levels take 32 bytes, and each level adds 8.
std::vector<uint8_t> Header(uint32_t version, uint32_t levelsBeforeStart, uint32_t levelCount, uint32_t headerSize)
{
    std::vector<uint8_t> out;
    auto u32 = [&out](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    };
    const char signature[] = "OlvexRaw";
    out.insert(out.end(), signature, signature + sizeof(signature)); // with its NUL
    u32(version);
    out.push_back('a');
    out.push_back(0); // first text
    out.push_back(0); // second text
    u32(0);           // unused
    u32(headerSize);
    u32(levelsBeforeStart);
    u32(levelCount);
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        u32(0);
        // The levels end at 100, 101 and so on, so the last end tells whether all of them were
        // read and in the right order.
        u32(100 + i);
    }
    if (version >= 2)
        u32(5000);
    if (version >= 3)
        u32(0xdeadbeef);
    return out;
}

TEST(WebStreamHeader, ParseAnswersParsedNeedMoreOrNotAStream)
{
    // Result 0 is parsed, 1 needs more bytes, 2 can never become a stream. The cut case has 52 -
    // 12 = 40 bytes, enough for the first level but not the second, so more data may still help.
    // Three levels before the start out of two is final, because further bytes cannot change it.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t cut; // bytes removed from the end
        int result;
        uint32_t completeFileSize;
    } cases[] = {
        {"version 1 has no complete size", Header(1, 1, 2, 40), 0, 0, 0},
        {"version 2", Header(2, 1, 2, 44), 0, 0, 5000},
        {"version 3 skips 4 bytes", Header(3, 0, 1, 40), 0, 0, 5000},
        {"header size beyond the bytes", Header(3, 1, 1, 4096), 0, 1, 0},
        {"cut inside the levels", Header(2, 1, 2, 30), 12, 1, 0},
        {"levels before start above the count", Header(2, 3, 2, 44), 0, 2, 0},
        {"no NUL in the signature yet", {'O', 'l', 'v'}, 0, 1, 0},
        {"another signature", {'Z', 'i', 'p', 0, 0, 0, 0, 1}, 0, 2, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WebStreamHeader header;
        const uint8_t* begin = c.bytes.data();
        EXPECT_EQ(WebStreamHeader::Parse(header, begin, begin + c.bytes.size() - c.cut), c.result);
        // The valid flag must agree with the result, so a caller that looks only at the header
        // does not use a half-read one.
        EXPECT_EQ(header.valid, c.result == 0);
        if (c.result == 0)
        {
            EXPECT_EQ(header.completeFileSize, c.completeFileSize);
            // With two levels the last end is 100 + 2 - 1 = 101.
            EXPECT_EQ(header.levels.back().uncompressedEnd, 100 + header.levels.size() - 1);
            EXPECT_FALSE(header.compressed);
        }
    }
}
} // namespace
