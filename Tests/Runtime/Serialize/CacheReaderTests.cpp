#include "Runtime/Serialize/CacheReader.h"

#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const char* const kCorrupt =
    "The file 'recording' is corrupted! Remove it and launch olvex again!\n[Position out of bounds!]";

dynamic_array<uint8_t> Pattern(size_t size)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    bytes.resize_uninitialized(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

// A source over memory with a chosen block size that records what it is asked for.
class RecordingSource : public CacheReaderBase
{
public:
    RecordingSource(const dynamic_array<uint8_t>& bytes, size_t blockSize) : m_Bytes(bytes), m_BlockSize(blockSize) {}
    void DirectRead(void* destination, size_t position, size_t size) override
    {
        directReads.push_back({position, size});
        std::memcpy(destination, m_Bytes.data() + position, size);
    }
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override
    {
        ++locked;
        maxLocked = std::max(maxLocked, locked);
        locks.push_back(block);
        const size_t start = std::min(size_t(block) * m_BlockSize, m_Bytes.size());
        *begin = const_cast<uint8_t*>(m_Bytes.data()) + start;
        *end = const_cast<uint8_t*>(m_Bytes.data()) + std::min(start + m_BlockSize, m_Bytes.size());
    }
    void UnlockCacheBlock(int) override { --locked; }
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "recording"; }
    size_t GetFileLength() const override { return m_Bytes.size(); }

    std::vector<std::pair<size_t, size_t>> directReads;
    std::vector<int> locks;
    int locked = 0;
    int maxLocked = 0;

private:
    const dynamic_array<uint8_t>& m_Bytes;
    size_t m_BlockSize;
};

TEST(CacheBlockReader, LargeReadGoesCachedThenDirectThenCached)
{
    const dynamic_array<uint8_t> file = Pattern(4 * 7168);
    RecordingSource source(file, 7168);
    CacheBlockReader reader;
    reader.Init(&source, 0, file.size());
    reader.Seek(100);
    std::vector<uint8_t> out(20000);
    reader.Read(out.data(), out.size());

    // 7,068 bytes from block 0, blocks 1 in one direct read, the last 5,764 from block 2.
    ASSERT_EQ(source.directReads.size(), 1u);
    EXPECT_EQ(source.directReads[0], (std::pair<size_t, size_t>(7168, 7168)));
    EXPECT_EQ(source.locks, (std::vector<int>{0, 2}));
    EXPECT_EQ(reader.GetPosition(), 20100u);
    EXPECT_EQ(0, std::memcmp(out.data(), file.data() + 100, out.size()));
    EXPECT_EQ(source.maxLocked, 1);
    reader.End();
    EXPECT_EQ(source.locked, 0);
}

// Objects read one after another through a held block: a block is locked once for all the
// ranges that start in it, a range starting elsewhere releases it first, and a short block (the
// file's end here, a failed read elsewhere) is never kept.
TEST(CacheBlockReader, HeldBlockIsLockedOnceForTheRangesStartingInIt)
{
    const dynamic_array<uint8_t> file = Pattern(3 * 64 + 8);
    RecordingSource source(file, 64);
    struct Case { size_t start; size_t size; std::vector<int> locksAfter; int lockedAfter; };
    const Case cases[] = {
        {0, 20, {0}, 1},
        {20, 20, {0}, 1},
        {40, 10, {0}, 1},
        {60, 10, {0, 1}, 1},       // crosses into block 1, which it ends in
        {70, 20, {0, 1}, 1},
        {150, 20, {0, 1, 2}, 1},   // another block: the held one is released first
        {192, 8, {0, 1, 2, 3}, 0}, // the short last block is released at the end
        {194, 4, {0, 1, 2, 3, 3}, 0},
    };
    HeldCacheBlock held;
    for (const Case& c : cases)
    {
        CacheBlockReader reader;
        reader.Init(&source, c.start, c.size, held);
        std::vector<uint8_t> out(c.size);
        reader.Read(out.data(), out.size());
        EXPECT_EQ(reader.End(held), c.start + c.size) << c.start;
        EXPECT_FALSE(reader.HasFailed()) << c.start;
        EXPECT_EQ(0, std::memcmp(out.data(), file.data() + c.start, c.size)) << c.start;
        EXPECT_EQ(source.locks, c.locksAfter) << c.start;
        EXPECT_EQ(source.locked, c.lockedAfter) << c.start;
        EXPECT_EQ(source.maxLocked, 1) << c.start;
    }
    CacheBlockReader reader;
    reader.Init(&source, 10, 4, held);
    reader.End(held);
    held.Release();
    EXPECT_EQ(source.locked, 0);
    EXPECT_EQ(source.locks.back(), 0);
}

// A read nested inside another (an object read while another is being read) leaves its block
// held; the outer read's end keeps one block at most, so no block stays locked for good.
TEST(CacheBlockReader, NestedReadLeavesOneHeldBlock)
{
    const dynamic_array<uint8_t> file = Pattern(3 * 64);
    RecordingSource source(file, 64);
    HeldCacheBlock held;
    CacheBlockReader outer;
    outer.Init(&source, 10, 20, held);
    {
        CacheBlockReader inner;
        inner.Init(&source, 130, 10, held);
        inner.End(held);
    }
    EXPECT_EQ(source.locked, 2);
    outer.End(held);
    EXPECT_EQ(source.locked, 1);
    held.Release();
    EXPECT_EQ(source.locked, 0);
}

// A held block does not hide a range's bounds: reading past the range still fails and logs.
TEST(CacheBlockReader, HeldBlockKeepsTheRangeChecks)
{
    const dynamic_array<uint8_t> file = Pattern(256);
    RecordingSource source(file, 64);
    HeldCacheBlock held;
    CacheBlockReader first;
    first.Init(&source, 0, 16, held);
    first.Skip(16);
    first.End(held);
    LogCapture capture;
    CacheBlockReader second;
    second.Init(&source, 16, 8, held);
    uint64_t values[2] = {1, 1};
    second.ReadValue(values[0]);
    second.ReadValue(values[1]);
    EXPECT_EQ(0, std::memcmp(&values[0], file.data() + 16, 8));
    EXPECT_EQ(values[1], 0u);
    EXPECT_TRUE(second.HasFailed());
    EXPECT_EQ(capture.Lines().size(), 1u);
    second.End(held);
    held.Release();
    EXPECT_EQ(source.locks, (std::vector<int>{0}));
    EXPECT_EQ(source.locked, 0);
}

// A cursor kept from one range to the next keeps its block locked in between: a block is locked
// once for the ranges that start in it, a range starting elsewhere releases it first, and a short
// block (the file's end here, a failed read elsewhere) is not kept. Each range starts clear: one
// read past its end fails and logs alone, and a selected image does not carry over.
TEST(CacheBlockReader, KeptCursorLocksABlockOnceForTheRangesStartingInIt)
{
    const dynamic_array<uint8_t> file = Pattern(3 * 64 + 8);
    RecordingSource source(file, 64);
    ResourceImage image("image", true);
    struct Case { size_t start; size_t size; size_t read; std::vector<int> locksAfter; int lockedAfter; };
    const Case cases[] = {
        {0, 20, 20, {0}, 1},
        {20, 20, 24, {0}, 1},      // reads 4 bytes past its range: fails
        {40, 10, 10, {0}, 1},
        {60, 10, 10, {0, 1}, 1},   // crosses into block 1, which it ends in
        {70, 20, 20, {0, 1}, 1},
        {64, 4, 4, {0, 1}, 1},     // back to the start of the block held
        {150, 20, 20, {0, 1, 2}, 1},
        {192, 8, 8, {0, 1, 2, 3}, 0}, // the short last block is released at the end
        {194, 4, 4, {0, 1, 2, 3, 3}, 0},
        {10, 4, 4, {0, 1, 2, 3, 3, 0}, 1},
    };
    CacheBlockReader reader;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        const bool fails = c.read > c.size;
        LogCapture capture;
        reader.SetActiveResourceImage(&image);
        reader.Rebind(&source, c.start, c.size);
        EXPECT_EQ(reader.GetActiveResourceImage(), nullptr);
        EXPECT_EQ(reader.GetPosition(), c.start);
        std::vector<uint8_t> out(c.read, 0xAB);
        reader.Read(out.data(), out.size());
        EXPECT_EQ(reader.HasFailed(), fails);
        EXPECT_EQ(capture.Lines().size(), fails ? 1u : 0u);
        EXPECT_EQ(reader.EndKeepingOwnBlock(), fails ? c.start : c.start + c.size);
        if (fails)
            EXPECT_EQ(out, std::vector<uint8_t>(c.read, 0));
        else
            EXPECT_EQ(0, std::memcmp(out.data(), file.data() + c.start, c.size));
        EXPECT_EQ(source.locks, c.locksAfter);
        EXPECT_EQ(source.locked, c.lockedAfter);
    }
    reader.ReleaseOwnBlock();
    EXPECT_EQ(source.locked, 0);
    EXPECT_EQ(source.maxLocked, 1);
}

// A kept cursor that ends outside its range reports it, as End does, and still keeps its block.
TEST(CacheBlockReader, KeptCursorChecksTheEndOfEachRange)
{
    const dynamic_array<uint8_t> file = Pattern(256);
    RecordingSource source(file, 64);
    CacheBlockReader reader;
    reader.Rebind(&source, 8, 5);
    uint8_t bytes[5];
    reader.Read(bytes, sizeof(bytes));
    reader.Align4(); // 13 -> 16, past the range end
    LogCapture capture;
    EXPECT_EQ(reader.EndKeepingOwnBlock(), 16u);
    EXPECT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(source.locked, 1);
    reader.Rebind(&source, 16, 4);
    uint32_t value = 0;
    reader.ReadValue(value);
    EXPECT_EQ(0, std::memcmp(&value, file.data() + 16, 4));
    EXPECT_EQ(reader.EndKeepingOwnBlock(), 20u);
    EXPECT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(source.locks, (std::vector<int>{0}));
    reader.ReleaseOwnBlock();
    EXPECT_EQ(source.locked, 0);
}

// A source that copies every block it locks into one buffer, as a cache slot is reused: the
// same address stands for a different position in each block.
class OneSlotSource : public CacheReaderBase
{
public:
    OneSlotSource(const dynamic_array<uint8_t>& bytes, size_t blockSize) : m_Bytes(bytes), m_Slot(blockSize) {}
    void DirectRead(void* destination, size_t position, size_t size) override
    {
        std::memcpy(destination, m_Bytes.data() + position, size);
    }
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override
    {
        const size_t start = std::min(size_t(block) * m_Slot.size(), m_Bytes.size());
        const size_t size = std::min(m_Slot.size(), m_Bytes.size() - start);
        std::memcpy(m_Slot.data(), m_Bytes.data() + start, size);
        *begin = m_Slot.data();
        *end = m_Slot.data() + size;
    }
    void UnlockCacheBlock(int) override {}
    size_t GetCacheSize() const override { return m_Slot.size(); }
    const char* GetPathName() const override { return "slot"; }
    size_t GetFileLength() const override { return m_Bytes.size(); }

private:
    const dynamic_array<uint8_t>& m_Bytes;
    std::vector<uint8_t> m_Slot;
};

// The kept cursor tells that it stands at its range end only when its position is the range end,
// whichever block the address it stands at belongs to, and EndKeepingOwnBlock then answers the
// same as its full check would.
TEST(CacheBlockReader, KeptCursorAtItsRangeEndIsToldByPosition)
{
    const dynamic_array<uint8_t> file = Pattern(3 * 64 + 8);
    OneSlotSource source(file, 64);
    // Each case reads `read` bytes from its start, then seeks to `seekTo` unless that is 0;
    // `atRangeEnd` says whether it ends at its range end, `told` whether the cursor says so.
    struct Case { size_t start; size_t size; size_t read; size_t seekTo; bool atRangeEnd; bool told; };
    const Case cases[] = {
        {0, 20, 20, 0, true, true},
        {20, 20, 16, 0, false, false},    // stops short
        {40, 24, 24, 0, true, false},     // ends on the block's last byte
        {60, 30, 30, 0, true, true},      // ends in the next block, which it locked on the way
        {100, 20, 4, 120, true, true},
        {80, 70, 70, 86, false, false},   // back in block 1, at the address the range ended at in block 2
        {140, 10, 10, 0, true, true},
        {130, 60, 8, 74, false, false},   // a seek before the range fails: the cursor stays
        {160, 4, 8, 0, false, false},     // reads past the range: fails where it stood
        {190, 4, 4, 0, true, false},      // ends in the short last block
        {196, 2, 2, 0, true, false},
        {8, 4, 4, 0, true, true},
    };
    CacheBlockReader reader;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        LogCapture capture;
        reader.Rebind(&source, c.start, c.size);
        std::vector<uint8_t> out(c.read);
        reader.Read(out.data(), out.size());
        if (c.seekTo != 0)
            reader.Seek(c.seekTo);
        const size_t position = reader.GetPosition();
        EXPECT_EQ(position == c.start + c.size, c.atRangeEnd);
        EXPECT_EQ(reader.AtRangeEndInBlock(), c.told);
        const size_t logged = capture.Lines().size();
        EXPECT_EQ(reader.EndKeepingOwnBlock(), position);
        // A cursor at its range end has nothing more to report.
        if (c.atRangeEnd)
            EXPECT_EQ(capture.Lines().size(), logged);
    }
    reader.ReleaseOwnBlock();
    EXPECT_FALSE(reader.AtRangeEndInBlock());
}

TEST(CacheBlockReader, ValueAcrossABlockEdgeJoinsBothBlocks)
{
    const dynamic_array<uint8_t> file = Pattern(1024);
    MemoryCacheReader source(file);
    CacheBlockReader reader;
    reader.Init(&source, 0, file.size());
    reader.Seek(256 - 3);
    uint64_t value = 0;
    reader.ReadValue(value);
    EXPECT_EQ(0, std::memcmp(&value, file.data() + 253, 8));
    EXPECT_EQ(reader.GetPosition(), 261u);

    // The absolute read of a value in a block not held moves the cursor there.
    int32_t at = 0;
    reader.ReadValueAt(at, 700);
    EXPECT_EQ(0, std::memcmp(&at, file.data() + 700, 4));
    EXPECT_EQ(reader.GetPosition(), 704u);
    reader.End();
    EXPECT_EQ(source.LockCount(), 0);
}

TEST(CacheBlockReader, ReadPastTheRangeLogsOnceAndZeroFillsFromThenOn)
{
    const dynamic_array<uint8_t> file = Pattern(600);
    RecordingSource source(file, 256);
    LogCapture capture;
    CacheBlockReader reader;
    reader.Init(&source, 40, 100); // range [40, 140)
    uint8_t head[96];
    reader.Read(head, sizeof(head));
    EXPECT_FALSE(reader.HasFailed());

    uint32_t crossing = 0xFFFFFFFF; // 136..140 fits, 137..141 does not
    reader.Skip(1);
    reader.ReadValue(crossing);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(crossing, 0u);
    uint32_t later = 0xFFFFFFFF;
    reader.ReadValueAt(later, 40);
    uint8_t bulk[300];
    std::memset(bulk, 0xAB, sizeof(bulk));
    reader.Read(bulk, sizeof(bulk));
    EXPECT_EQ(later, 0u);
    EXPECT_EQ(bulk[0], 0);
    EXPECT_EQ(bulk[299], 0);

    const std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find(kCorrupt), std::string::npos);
    reader.End();
}

TEST(CacheBlockReader, EveryViolatedBoundIsReportedForTheFirstBadRead)
{
    const dynamic_array<uint8_t> file = Pattern(100);
    RecordingSource source(file, 64);
    LogCapture capture;
    CacheBlockReader reader;
    reader.Init(&source, 10, 50);
    // Before the range start and past both the range end and the file end.
    EXPECT_FALSE(reader.CheckBounds(5, 200));
    EXPECT_EQ(capture.Lines().size(), 3u);
    EXPECT_FALSE(reader.CheckBounds(20, 1));
    EXPECT_EQ(capture.Lines().size(), 3u);
    reader.End();
}

TEST(CacheBlockReader, Align4CountsFromTheBlockStart)
{
    struct Case { size_t from; size_t to; };
    const Case cases[] = {{5, 8}, {8, 8}, {256 + 1, 260}, {259, 260}};
    const dynamic_array<uint8_t> file = Pattern(512);
    for (const Case& c : cases)
    {
        MemoryCacheReader source(file);
        CacheBlockReader reader;
        reader.Init(&source, 0, file.size());
        reader.Seek(c.from);
        reader.Align4();
        EXPECT_EQ(reader.GetPosition(), c.to) << "from " << c.from;
        reader.End();
    }
}

TEST(CacheBlockWriter, WritesAcrossBlocksAndCutsToTheFinalSize)
{
    const dynamic_array<uint8_t> data = Pattern(300);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    CacheBlockWriter writer;
    writer.InitWrite(sink);
    writer.Write(data.data(), 300);
    EXPECT_EQ(writer.GetPosition(), 300u);
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(bytes.size(), 300u);
    EXPECT_EQ(bytes.capacity(), 300u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), data.data(), 300));
    EXPECT_EQ(sink.LockCount(), 0);
}

TEST(CacheBlockWriter, Align4PadsWithZerosOnlyOffAMultipleOfFour)
{
    struct Case { size_t written; size_t aligned; };
    const Case cases[] = {{0, 0}, {1, 4}, {3, 4}, {4, 4}, {255, 256}, {257, 260}};
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes(kMemSerialization);
        MemoryCacheWriter sink(bytes);
        CacheBlockWriter writer;
        writer.InitWrite(sink);
        const std::vector<uint8_t> ones(c.written, 1);
        if (c.written != 0)
            writer.Write(ones.data(), ones.size());
        writer.Align4();
        writer.CompleteWriting();
        ASSERT_EQ(bytes.size(), c.aligned) << c.written;
        for (size_t i = c.written; i < c.aligned; ++i)
            EXPECT_EQ(bytes[i], 0) << c.written;
    }
}

TEST(ReadFileCache, CopiesAnyRangeFromListedBlocks)
{
    const dynamic_array<uint8_t> file = Pattern(1000);
    uint8_t* blocks[] = {const_cast<uint8_t*>(file.data()), const_cast<uint8_t*>(file.data()) + 300,
                         const_cast<uint8_t*>(file.data()) + 600, const_cast<uint8_t*>(file.data()) + 900};
    MemoryCacherReadBlocks source(blocks, file.size(), 300);
    std::vector<uint8_t> out(750);
    ReadFileCache(source, out.data(), 150, out.size());
    EXPECT_EQ(0, std::memcmp(out.data(), file.data() + 150, out.size()));

    CacheBlockReader reader;
    reader.Init(&source, 280, 700);
    uint32_t value = 0;
    reader.Seek(298);
    reader.ReadValue(value);
    EXPECT_EQ(0, std::memcmp(&value, file.data() + 298, 4));
    reader.End();
}

TEST(CacheReaderBase, SourcesWithoutMemoryReportIt)
{
    const dynamic_array<uint8_t> file = Pattern(10);
    RecordingSource source(file, 64);
    LogCapture capture;
    EXPECT_EQ(source.GetAddressOfMemory(), nullptr);
    EXPECT_NE(capture.All().find("GetAddressOfMemory called on CacheReaderBase which does not support it"), std::string::npos);
}

TEST(CacheBlockReader, ResourceImageDataNeedsALoadedImage)
{
    const dynamic_array<uint8_t> file = Pattern(10);
    MemoryCacheReader source(file);
    CacheBlockReader reader;
    reader.Init(&source, 0, file.size());
    LogCapture capture;
    EXPECT_EQ(reader.GetResourceImageData(0, 4), nullptr);
    EXPECT_NE(capture.All().find("Resource image for 'MemoryStream' couldn't be loaded!"), std::string::npos);
    reader.End();
}
} // namespace
