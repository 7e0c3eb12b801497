/*
 * Tests the byte layout that a command writer and reader must agree on, both in a fixed ring and
 * in a growable display list. Nothing in the stream describes padding or wrapping, so both sides
 * have to work out the same skips from the same sizes and alignment flags. Written data becomes
 * readable on Publish, and the space of read data becomes writable again on Release. Most tests
 * run both ends in turn on one thread, so what they write must fit without waiting; the last test
 * runs them on two threads.
 */
#include "Runtime/Device/Threaded/GfxCommandStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// The pointer must lie inside the ring's current buffer, or the difference means nothing.
uint32_t OffsetIn(const ThreadedRingBuffer& ring, const void* at)
{
    return uint32_t(static_cast<const uint8_t*>(at) - static_cast<const uint8_t*>(ring.GetBuffer()));
}

uint32_t WordAt(const ThreadedRingBuffer& ring, uint32_t offset)
{
    uint32_t word;
    // Copied bytewise, so the read does not depend on the alignment or type of what was stored
    // there.
    std::memcpy(&word, static_cast<const uint8_t*>(ring.GetBuffer()) + offset, 4);
    return word;
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    // i * 31 alone repeats every 256 bytes, which would make all 4096-byte chunks look alike. i >>
    // 12 adds one per 4096 bytes, so swapped neighbouring chunks are noticed.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 31 + seed + (i >> 12));
    return bytes;
}
} // namespace

TEST(GfxCommandStreamTest, BlockPastTheRingsEndMovesToOffsetZeroOnBothSides)
{
    struct Case
    {
        const char* name;
        uint32_t before; // bytes written and consumed first
        uint32_t size;   // the block under test
        uint32_t expectedOffset;
    };
    // The ring has 64 bytes, and 16 are left after the first 48. A block of 16 fits exactly; 17 or
    // 20 would be split by the end, so the whole block moves to offset 0.
    const Case cases[] = {
        {"ends exactly at the end", 48, 16, 48},
        {"one byte longer", 48, 17, 0},
        {"a word longer", 48, 20, 0},
    };
    for (const Case& c : cases)
    {
        ThreadedRingBuffer ring;
        ring.Create(kRingThreaded, 64);
        GfxStreamWriter writer(ring, false);
        GfxStreamReader reader(ring, false);
        std::vector<uint8_t> filler(c.before, 0x11);
        writer.WriteBytes(filler.data(), c.before);
        writer.Publish();
        reader.ReadBlock(c.before);
        // Frees the first 48 bytes. Without this the block that moves to offset 0 would find the
        // space taken and wait for a reader that is on this same thread.
        reader.Release();

        std::vector<uint8_t> block = Pattern(c.size, 3);
        void* at = writer.ReserveBlock(c.size);
        std::memcpy(at, block.data(), c.size);
        EXPECT_EQ(c.expectedOffset, OffsetIn(ring, at)) << c.name;
        writer.Write<uint32_t>(77); // the next block follows it
        writer.Publish();

        const void* read = reader.ReadBlock(c.size);
        EXPECT_EQ(c.expectedOffset, OffsetIn(ring, read)) << c.name;
        EXPECT_EQ(0, std::memcmp(read, block.data(), c.size)) << c.name;
        // Reading the word behind the block shows that both sides advanced by the same amount,
        // including the padding after 17 bytes.
        EXPECT_EQ(77u, reader.Read<uint32_t>()) << c.name;
        reader.Release();
    }
}

TEST(GfxCommandStreamTest, AlignedBlocksSkipToAMultipleOfEight)
{
    struct Case
    {
        const char* name;
        uint32_t wordsBefore; // 4-byte blocks in front of the aligned one
        uint32_t expectedOffset;
    };
    // One word ends at 4 and skips to 8, two end at 8 and need no skip, three end at 12 and skip
    // to 16.
    const Case cases[] = {
        {"at 8k+4 skips 4 bytes", 1, 8},
        {"at 8k stays", 2, 8},
        {"at 8k+4 further on", 3, 16},
    };
    for (const Case& c : cases)
    {
        ThreadedRingBuffer ring;
        ring.Create(kRingThreaded, 256);
        GfxStreamWriter writer(ring, false);
        for (uint32_t i = 0; i < c.wordsBefore; ++i)
            writer.Write<uint32_t>(0xAAAA0000u + i);
        int anchor = 0;
        void* refBlock = writer.ReserveBlock(8, true);
        // Widened to 64 bits so that the reference fills its 8-byte block whatever the pointer
        // size.
        uint64_t address = uint64_t(uintptr_t(&anchor));
        std::memcpy(refBlock, &address, 8);
        writer.Write<uint32_t>(0xBEE5u);
        writer.Publish();
        EXPECT_EQ(c.expectedOffset, OffsetIn(ring, refBlock)) << c.name;

        GfxStreamReader reader(ring, false);
        for (uint32_t i = 0; i < c.wordsBefore; ++i)
            EXPECT_EQ(0xAAAA0000u + i, reader.Read<uint32_t>()) << c.name;
        EXPECT_EQ(&anchor, reader.ReadRef<int>()) << c.name;
        EXPECT_EQ(0xBEE5u, reader.Read<uint32_t>()) << c.name << ": the reader skipped the same bytes";
        reader.Release();
    }
}

// A payload of up to half the ring is one block. A larger one is written as its size and then
// chunks, each padded to 4 bytes and followed by a marker word. The test first walks the raw bytes
// and then reads the same stream through the reader.
TEST(GfxCommandStreamTest, PayloadsAboveHalfTheRingAreStreamedInMarkedChunks)
{
    struct Case
    {
        uint32_t size;
        bool streamed;
        uint32_t chunks;
    };
    // 4194304 is exactly half the ring and stays inline. One byte more gives 1024 full chunks of
    // 4096 and a last chunk of 1 byte, 1025 in all.
    const Case cases[] = {
        {4194304, false, 0},
        {4194305, true, 1025},
    };
    for (const Case& c : cases)
    {
        ThreadedRingBuffer ring;
        ring.Create(kRingThreaded, kGfxStreamCapacity);
        std::vector<uint8_t> payload = Pattern(c.size, uint8_t(c.size));
        GfxStreamWriter writer(ring, false);
        EXPECT_EQ(c.streamed, writer.StreamsPayload(c.size)) << c.size;
        writer.WriteCommand(kGfxCmdUploadComputeBufferData);
        writer.WritePayload(payload.data(), c.size);
        writer.Write<uint32_t>(0xE0Du);
        writer.Publish();

        // The command code takes the first 4 bytes.
        uint32_t at = 4;
        if (!c.streamed)
        {
            EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(ring.GetBuffer()) + at, payload.data(), c.size));
            EXPECT_EQ(0xE0Du, WordAt(ring, at + c.size)) << "one block of the payload's length";
        }
        else
        {
            EXPECT_EQ(c.size, WordAt(ring, at));
            at += 4;
            uint32_t chunks = 0;
            for (uint32_t offset = 0; offset < c.size; offset += kGfxStreamChunkSize, ++chunks)
            {
                uint32_t n = std::min(kGfxStreamChunkSize, c.size - offset);
                ASSERT_EQ(0, std::memcmp(static_cast<uint8_t*>(ring.GetBuffer()) + at, payload.data() + offset, n))
                    << "chunk " << chunks;
                // The last chunk has n = 1 but takes 4 bytes, so its marker starts on a word
                // boundary.
                at += GfxStreamRound4(n);
                ASSERT_EQ(kGfxStreamChunkMarker, WordAt(ring, at)) << "marker after chunk " << chunks;
                at += 4;
            }
            EXPECT_EQ(c.chunks, chunks);
            EXPECT_EQ(0xE0Du, WordAt(ring, at)) << "the last chunk was 1 byte padded to 4";
        }

        GfxStreamReader reader(ring, false);
        std::vector<uint8_t> scratch;
        EXPECT_EQ(uint32_t(kGfxCmdUploadComputeBufferData), reader.ReadCode()) << c.size;
        const void* read = reader.ReadPayload(c.size, scratch);
        EXPECT_EQ(0, std::memcmp(read, payload.data(), c.size)) << c.size;
        // An inline payload is returned as a pointer into the ring. A streamed one is broken up by
        // markers, so it has to be put together in scratch.
        EXPECT_EQ(c.streamed, read == scratch.data()) << c.size;
        EXPECT_EQ(0xE0Du, reader.Read<uint32_t>()) << c.size;
        reader.Release();
    }
}

// A list grows as needed, so the half-ring limit does not apply: even 4194305 bytes, which a ring
// would stream, stay one block. The true passed to writer and reader selects this layout and must
// be the same for both.
TEST(GfxCommandStreamTest, ADisplayListHoldsEveryPayloadInline)
{
    const uint32_t sizes[] = {1, 8193, 4194305};
    for (uint32_t size : sizes)
    {
        ThreadedRingBuffer list;
        list.Create(kRingGrowable, 0);
        GfxStreamWriter writer(list, true);
        std::vector<uint8_t> payload = Pattern(size, 9);
        EXPECT_FALSE(writer.StreamsPayload(size)) << size;
        writer.WriteCommand(kGfxCmdUploadTexture2DRegion);
        writer.WritePayload(payload.data(), size);
        writer.WriteCommand(kGfxCmdEndDisplayList);
        // For size 1 this is 4 + 4 + 4 = 12 bytes, for 8193 it is 4 + 8196 + 4 = 8204.
        ASSERT_EQ(4 + GfxStreamRound4(size) + 4, list.GetCurrentSize()) << size << ": code, one block, end";
        EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(list.GetBuffer()) + 4, payload.data(), size)) << size;

        ThreadedRingBuffer view;
        view.Attach(list.GetBuffer(), list.GetCurrentSize());
        GfxStreamReader reader(view, true);
        std::vector<uint8_t> scratch;
        EXPECT_EQ(uint32_t(kGfxCmdUploadTexture2DRegion), reader.ReadCode());
        const void* read = reader.ReadPayload(size, scratch);
        EXPECT_TRUE(scratch.empty()) << size << ": read in place";
        EXPECT_EQ(0, std::memcmp(read, payload.data(), size)) << size;
        EXPECT_EQ(uint32_t(kGfxCmdEndDisplayList), reader.ReadCode());
    }
}

TEST(GfxCommandStreamTest, AnAlignedBlockJustPastAGrowableListsEndGetsAllItsBytes)
{
    ThreadedRingBuffer list;
    list.Create(kRingGrowable, 0);
    GfxStreamWriter writer(list, true);
    std::vector<uint8_t> first = Pattern(8196, 1); // the list grows to 8196 bytes, 4 past a multiple of 8
    writer.WriteBytes(first.data(), uint32_t(first.size()));
    std::vector<uint8_t> second = Pattern(16384, 2);
    // Aligning skips from 8196 to 8200, so the list must grow by 4 + 16384 bytes. Growth by the
    // block size alone would leave its last 4 bytes outside the memory.
    void* at = writer.ReserveBlock(uint32_t(second.size()), true);
    EXPECT_EQ(8200u, OffsetIn(list, at));
    std::memcpy(at, second.data(), second.size()); // the sanitizer reports bytes past the memory
    EXPECT_EQ(8200u + 16384u, list.GetCurrentSize());
    // The buffer is asked for again, since growing may have moved it; the first block must have
    // kept its bytes.
    EXPECT_EQ(0, std::memcmp(list.GetBuffer(), first.data(), first.size()));
}

TEST(GfxCommandStreamTest, LabelStringsCarryTheirTerminatorInWholeWords)
{
    struct Case
    {
        const char* text;
        uint32_t length;
        uint32_t blockBytes;
    };
    // The length counts the terminator and the block rounds it up to 4: "abcd" has length 5 and
    // takes 8 bytes. A null text is written like an empty one.
    const Case cases[] = {{"", 1, 4}, {nullptr, 1, 4}, {"abc", 4, 4}, {"abcd", 5, 8}, {"shadow map", 11, 12}};
    for (const Case& c : cases)
    {
        const char* shown = c.text != nullptr ? c.text : "(null)";
        ThreadedRingBuffer list;
        list.Create(kRingGrowable, 0);
        GfxStreamWriter writer(list, true);
        writer.WriteCommand(kGfxCmdLabelTexture);
        uint32_t length = GfxStreamStringLength(c.text);
        struct
        {
            uint32_t texture, length;
        } record = {42, length};
        writer.Write(record);
        writer.WriteString(c.text);
        EXPECT_EQ(c.length, length) << shown;
        // 12 is the 4-byte code plus the record of two words.
        EXPECT_EQ(12 + c.blockBytes, list.GetCurrentSize()) << shown;
        EXPECT_EQ('\0', static_cast<char*>(list.GetBuffer())[12 + length - 1]) << shown;

        ThreadedRingBuffer view;
        view.Attach(list.GetBuffer(), list.GetCurrentSize());
        GfxStreamReader reader(view, true);
        EXPECT_EQ(uint32_t(kGfxCmdLabelTexture), reader.ReadCode());
        EXPECT_EQ(42u, reader.Read<uint32_t>());
        uint32_t readLength = reader.Read<uint32_t>();
        EXPECT_STREQ(c.text != nullptr ? c.text : "", reader.ReadString(readLength)) << shown;
    }
}

TEST(GfxCommandStreamTest, ReaderThreadWaitsForTheWriterAndTakesPayloadsLargerThanTheRing)
{
    // A small ring, so that inline, streamed and ring-exceeding payloads all occur and both sides
    // wait for each other.
    constexpr uint32_t kCapacity = 64 * 1024;
    // Half of 65536 is still inline and one byte more is streamed. The payload of 3 * 65536 + 7
    // bytes can get through only if the writer publishes and the reader releases space while it is
    // under way. Size 0 checks that an empty payload does not upset the records after it.
    const uint32_t sizes[] = {0, 12, 5000, kCapacity / 2, kCapacity / 2 + 1, 3 * kCapacity + 7, 100};
    constexpr int kRounds = 3;
    ThreadedRingBuffer ring;
    ring.Create(kRingThreaded, kCapacity);
    // Atomic because the worker raises it in the callback while this thread polls it.
    std::atomic<int> readerSleeps{0};
    // Set before the worker starts, so its first sleep is counted. The lambda captures nothing and
    // gets the counter through the data pointer.
    ring.SetReaderWaitCallback(
        [](void* data, int sleeping) {
            if (sleeping)
                static_cast<std::atomic<int>*>(data)->fetch_add(1);
        },
        &readerSleeps);

    // Written by the worker alone and read here after join, so it needs no lock.
    std::vector<std::string> faults;
    std::thread worker([&] {
        GfxStreamReader reader(ring, false);
        std::vector<uint8_t> scratch;
        for (int round = 0; round < kRounds; ++round)
            for (uint32_t size : sizes)
            {
                uint32_t code = reader.ReadCode();
                uint32_t recordSize = reader.Read<uint32_t>();
                // Aligned on both sides; the writer uses WriteAligned at the same place. The tag
                // joins round and size, such as 2 * 1000 + 5000 = 7000, so a record from another
                // round is noticed.
                uint64_t tag = reader.ReadAligned<uint64_t>();
                const uint8_t* payload = static_cast<const uint8_t*>(reader.ReadPayload(recordSize, scratch));
                std::vector<uint8_t> expected = Pattern(size, uint8_t(round));
                if (code != kGfxCmdUploadTexture2DRegion || recordSize != size || tag != uint64_t(round) * 1000 + size ||
                    (size != 0 && std::memcmp(payload, expected.data(), size) != 0))
                    faults.push_back("round " + std::to_string(round) + " size " + std::to_string(size));
                // Comes after the comparison, because payload may point into the ring and the
                // writer can reuse the space once it is released.
                reader.Release();
            }
        if (reader.ReadCode() != kGfxCmdQuit)
            faults.push_back("no quit at the end");
        reader.Release();
    });

    // The worker starts before anything is written: it must sleep until the first publish.
    while (readerSleeps.load() == 0)
        std::this_thread::yield();
    GfxStreamWriter writer(ring, false);
    for (int round = 0; round < kRounds; ++round)
        for (uint32_t size : sizes)
        {
            std::vector<uint8_t> payload = Pattern(size, uint8_t(round));
            writer.WriteCommand(kGfxCmdUploadTexture2DRegion);
            writer.Write<uint32_t>(size);
            writer.WriteAligned<uint64_t>(uint64_t(round) * 1000 + size);
            writer.WritePayload(payload.data(), size);
            writer.Publish();
        }
    writer.WriteCommand(kGfxCmdQuit);
    // Without this publish the worker would keep waiting for the quit code and join would not
    // return.
    writer.Publish();
    worker.join();

    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_GE(readerSleeps.load(), 1);
}
