#include "Runtime/Serialize/FileCacherRead.h"

#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
class FileCacherReadTest : public ::testing::Test
{
public:
    void SetUp() override { CreateAsyncReadManager(); }
    void TearDown() override { DestroyAsyncReadManager(); }

    static std::string Pattern(size_t size)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 13 + i / 509);
        return bytes;
    }

    // Reads a range through a block reader of its own, as one object is read.
    static std::string ReadRange(FileCacherRead& source, size_t start, size_t size)
    {
        CacheBlockReader reader;
        reader.Init(&source, start, size);
        std::string out(size, '\0');
        reader.Read(out.data(), size);
        EXPECT_FALSE(reader.HasFailed()) << start;
        reader.End();
        return out;
    }

    // Reads objects of `object` bytes one after another from `from` to the end of the file,
    // each checked against the file; the longest run a slot held meanwhile.
    static int ReadObjectsToTheEnd(FileCacherRead& source, const std::string& contents, size_t from, size_t object)
    {
        int longestRun = 0;
        for (size_t start = from; start < contents.size(); start += object)
        {
            const size_t size = std::min(object, contents.size() - start);
            EXPECT_EQ(ReadRange(source, start, size), contents.substr(start, size)) << start;
            for (int slot = 0; slot < 2; ++slot)
                longestRun = std::max(longestRun, source.HeldBlockCount(slot));
        }
        return longestRun;
    }
};

TEST_F(FileCacherReadTest, BlocksReadAheadAndLargeReadsMatchTheFile)
{
    FileTestFolder folder;
    const std::string contents = Pattern(3 * 7168 + 1000);
    const std::string path = folder.Write("data", contents);
    FileCacherRead source(path.c_str(), FileCacherRead::kSerializedFileBlockSize);
    EXPECT_EQ(source.GetFileLength(), contents.size());

    CacheBlockReader reader;
    reader.Init(&source, 0, contents.size());
    // The block after the one locked is already being read.
    EXPECT_EQ(source.HeldBlock(0) + source.HeldBlock(1), 0 + 1);

    struct Case { size_t position; size_t size; };
    const Case cases[] = {{7165, 8}, {100, 20000}, {0, contents.size()}, {3 * 7168 + 990, 10}};
    for (const Case& c : cases)
    {
        std::string out(c.size, '\0');
        reader.Seek(c.position);
        reader.Read(out.data(), c.size);
        EXPECT_EQ(out, contents.substr(c.position, c.size)) << c.position;
    }
    EXPECT_FALSE(reader.HasFailed());
    reader.End();
}

// Objects read one after another, as a whole-file load does: each through its own range, some
// crossing a block boundary, the last ending in a part block at the end of the file.
TEST_F(FileCacherReadTest, FrontToBackReadsGrowTheRunsAndAJumpStartsOver)
{
    constexpr size_t kBlock = 64;
    constexpr size_t kObject = 24;
    FileTestFolder folder;
    const std::string contents = Pattern(80 * kBlock + 17);
    const std::string path = folder.Write("objects", contents);
    FileCacherRead source(path.c_str(), kBlock);

    EXPECT_EQ(ReadObjectsToTheEnd(source, contents, 0, kObject), FileCacherRead::kMaxRunBlocks);

    // Back to the start: the block is read alone again, and the bytes are still right.
    EXPECT_EQ(ReadRange(source, 2 * kBlock + 5, 30), contents.substr(2 * kBlock + 5, 30));
    const int slot = source.HeldBlock(0) == 2 ? 0 : 1;
    EXPECT_EQ(source.HeldBlock(slot), 2);
    EXPECT_EQ(source.HeldBlockCount(slot), 1);
}

TEST_F(FileCacherReadTest, DirectReadPastTheEndLogsAndZeroFills)
{
    FileTestFolder folder;
    const std::string contents = Pattern(100);
    const std::string path = folder.Write("short", contents);
    FileCacherRead source(path.c_str(), 64);
    LogCapture capture;
    std::string out(40, 'x');
    source.DirectRead(out.data(), 80, out.size());
    EXPECT_EQ(out.substr(0, 20), contents.substr(80));
    EXPECT_EQ(out.substr(20), std::string(20, '\0'));
    EXPECT_NE(capture.All().find("m_FileSize - position < size"), std::string::npos);
}

// A reader goes on where a direct read ends (a file's table, then its first object): that block
// is read behind the direct read, and the bytes a reader then takes from it are the file's.
TEST_F(FileCacherReadTest, DirectReadReadsAheadTheBlockWhereItEnds)
{
    FileTestFolder folder;
    const std::string contents = Pattern(10 * 64 + 17);
    const std::string path = folder.Write("table", contents);
    FileCacherRead source(path.c_str(), 64);

    std::string table(3 * 64, 'x');
    source.DirectRead(table.data(), 5, table.size());
    EXPECT_EQ(table, contents.substr(5, table.size()));
    EXPECT_TRUE(source.HeldBlock(0) == 3 || source.HeldBlock(1) == 3);

    CacheBlockReader reader;
    reader.Init(&source, 5 + table.size(), 100);
    std::string out(100, '\0');
    reader.Read(out.data(), out.size());
    EXPECT_FALSE(reader.HasFailed());
    reader.End();
    EXPECT_EQ(out, contents.substr(5 + table.size(), 100));

    // A direct read to the end of the file leaves nothing to read ahead.
    FileCacherRead fresh(path.c_str(), 64);
    std::string tail(contents.size() - 600, 'x');
    fresh.DirectRead(tail.data(), 600, tail.size());
    EXPECT_EQ(tail, contents.substr(600));
    EXPECT_EQ(fresh.HeldBlock(0), -1);
    EXPECT_EQ(fresh.HeldBlock(1), -1);
}

// A whole-file load says it reads on in order once the table is read: the run after the block
// it will start from is read at once at the longest length, and reading on gives the file's bytes.
TEST_F(FileCacherReadTest, ReadingOnInOrderStartsTheLongestRunAtOnce)
{
    constexpr size_t kBlock = 64;
    FileTestFolder folder;
    const std::string contents = Pattern(100 * kBlock + 9);
    const std::string path = folder.Write("scene", contents);
    FileCacherRead source(path.c_str(), kBlock);

    std::string table(3 * kBlock, 'x');
    source.DirectRead(table.data(), 20, table.size());
    source.ReadOnInOrder();
    const int first = 20 / kBlock + 3;
    const int slot = source.HeldBlock(0) == first + 1 ? 0 : 1;
    EXPECT_EQ(source.HeldBlock(slot), first + 1);
    EXPECT_EQ(source.HeldBlockCount(slot), FileCacherRead::kMaxRunBlocks);

    const size_t from = 20 + table.size();
    CacheBlockReader reader;
    reader.Init(&source, from, contents.size() - from);
    std::string out(contents.size() - from, '\0');
    reader.Read(out.data(), out.size());
    EXPECT_FALSE(reader.HasFailed());
    reader.End();
    EXPECT_EQ(out, contents.substr(from));

    // Nothing is held yet, or the file is read to its end: there is nothing to start.
    FileCacherRead fresh(path.c_str(), kBlock);
    fresh.ReadOnInOrder();
    EXPECT_EQ(fresh.HeldBlock(0), -1);
    EXPECT_EQ(fresh.HeldBlock(1), -1);
}

// Reading on in order, the runs grow past the usual longest to the in-order longest; a jump ends
// that, and the bytes read either way are the file's.
TEST_F(FileCacherReadTest, ReadingOnInOrderGrowsTheRunsFurtherUntilAJump)
{
    constexpr size_t kBlock = 64;
    constexpr size_t kObject = 40;
    FileTestFolder folder;
    const std::string contents = Pattern(400 * kBlock + 33);
    const std::string path = folder.Write("scene", contents);
    FileCacherRead source(path.c_str(), kBlock);

    std::string table(2 * kBlock, 'x');
    source.DirectRead(table.data(), 0, table.size());
    source.ReadOnInOrder();
    EXPECT_EQ(ReadObjectsToTheEnd(source, contents, table.size(), kObject), FileCacherRead::kInOrderRunBlocks);

    EXPECT_EQ(ReadRange(source, 7 * kBlock + 3, 30), contents.substr(7 * kBlock + 3, 30));
    const int slot = source.HeldBlock(0) == 7 ? 0 : 1;
    EXPECT_EQ(source.HeldBlock(slot), 7);
    EXPECT_EQ(source.HeldBlockCount(slot), 1);
    // Moving on from there grows runs only to the usual longest again.
    EXPECT_EQ(ReadObjectsToTheEnd(source, contents, 7 * kBlock + 33, kObject), FileCacherRead::kMaxRunBlocks);
}

// The file shrinks after the source measured it: the read thread delivers fewer bytes than asked.
TEST_F(FileCacherReadTest, FailedDirectReadZeroFillsAndReports)
{
    struct Case { const char* name; bool throughBlockReader; };
    const Case cases[] = {{"direct", false}, {"bulk", true}};
    for (const Case& c : cases)
    {
        FileTestFolder folder;
        const std::string contents = Pattern(4 * 64);
        const std::string path = folder.Write("shrinking", contents);
        FileCacherRead source(path.c_str(), 64);
        folder.Write("shrinking", contents.substr(0, 10));
        LogCapture capture;
        std::string out(3 * 64, 'x');
        if (c.throughBlockReader)
        {
            // A block-aligned read of whole blocks goes straight to the source's direct read.
            CacheBlockReader reader;
            reader.Init(&source, 64, out.size());
            reader.Read(out.data(), out.size());
            reader.End();
        }
        else
            source.DirectRead(out.data(), 64, out.size());
        EXPECT_EQ(out, std::string(out.size(), '\0')) << c.name;
        EXPECT_NE(capture.All().find("from '" + path + "' failed"), std::string::npos) << c.name << capture.All();
    }
}

// A large read used from its front while the rest arrives: whatever a wait answers is there and
// is the file's; past the file's end, or where the file shrank, the bytes are zeros and the
// shortfall is reported, as for one direct read.
TEST_F(FileCacherReadTest, PiecesArriveFrontToBackAsTheFileOrZeros)
{
    constexpr size_t kBlock = 7168;
    const std::string contents = Pattern(700 * 1024 + 123);
    struct Case
    {
        const char* name;
        size_t position;
        size_t size;
        size_t shrinkTo; // 0: the file stays whole
        const char* message;
    };
    const Case cases[] = {
        {"whole", 50, contents.size() - 50, 0, nullptr},
        {"past the end", 300 * 1024, 500 * 1024, 0, "m_FileSize - position < size"},
        {"shrunk", 10, 600 * 1024, 100, "failed"},
    };
    for (const Case& c : cases)
    {
        FileTestFolder folder;
        const std::string path = folder.Write("table", contents);
        FileCacherRead source(path.c_str(), kBlock);
        if (c.shrinkTo != 0)
            folder.Write("table", contents.substr(0, c.shrinkTo));
        LogCapture capture;
        std::string out(c.size, 'x');
        source.BeginPieces(out.data(), c.position, c.size);
        size_t reached = 0;
        for (size_t want = 1; want <= c.size; want = reached + 100 * 1024)
        {
            const size_t ready = source.ReachPieces(want);
            EXPECT_GE(ready, std::min(want, c.size)) << c.name;
            EXPECT_LE(ready, c.size) << c.name;
            EXPECT_GT(ready, reached) << c.name;
            reached = ready;
        }
        EXPECT_EQ(source.ReachPieces(c.size), c.size) << c.name;
        source.EndPieces();
        const size_t inFile = c.shrinkTo != 0 ? 0 : std::min(c.size, contents.size() - c.position);
        EXPECT_EQ(out.substr(0, inFile), contents.substr(c.position, inFile)) << c.name;
        EXPECT_EQ(out.substr(inFile), std::string(c.size - inFile, '\0')) << c.name;
        if (c.message != nullptr)
            EXPECT_NE(capture.All().find(c.message), std::string::npos) << c.name << capture.All();
        else
            EXPECT_EQ(capture.All(), "") << c.name;
    }

    // A reader goes on after the pieces; a source let go of with pieces still on their way
    // waits for them first.
    FileTestFolder folder;
    const std::string path = folder.Write("table", contents);
    {
        FileCacherRead source(path.c_str(), kBlock);
        std::string table(400 * 1024, 'x');
        source.BeginPieces(table.data(), 0, table.size());
        source.EndPieces();
        EXPECT_EQ(ReadRange(source, table.size(), 5000), contents.substr(table.size(), 5000));
        EXPECT_EQ(table, contents.substr(0, table.size()));
    }
    std::string table(contents.size(), 'x');
    {
        FileCacherRead source(path.c_str(), kBlock);
        source.BeginPieces(table.data(), 0, table.size());
    }
    EXPECT_EQ(table, contents);
}

TEST_F(FileCacherReadTest, MissingFileReadsAsCorruptAndZeros)
{
    FileTestFolder folder;
    FileCacherRead source((folder / "absent").c_str(), 64);
    EXPECT_EQ(source.GetFileLength(), 0u);
    LogCapture capture;
    CacheBlockReader reader;
    reader.Init(&source, 0, 8);
    uint64_t value = 1;
    reader.ReadValue(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.HasFailed());
    reader.End();
}
} // namespace
