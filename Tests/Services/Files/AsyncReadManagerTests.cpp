#include "Services/Files/AsyncReadManager.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
class AsyncReadManagerTest : public ::testing::Test
{
public:
    void SetUp() override { CreateAsyncReadManager(); }
    void TearDown() override { DestroyAsyncReadManager(); }

    // Reads the range through the manager; answers the status and fills bytes.
    int32_t ReadRange(const std::string& path, uint64_t offset, uint64_t size, std::string* bytes)
    {
        bytes->assign(size, '\0');
        AsyncReadRequest request;
        request.path = path;
        request.offset = offset;
        request.size = size;
        request.destination = bytes->data();
        QueueAsyncRead(&request);
        WaitForAsyncRead(&request);
        return request.status;
    }

    // Replaces the file with a new one of other contents (a new inode, so an open
    // descriptor still sees the old bytes).
    void Replace(const std::string& path, const std::string& bytes)
    {
        const std::string temporary = path + ".new";
        FILE* file = fopen(temporary.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        rename(temporary.c_str(), path.c_str());
    }

    FileTestFolder folder;
};
} // namespace

TEST_F(AsyncReadManagerTest, QueuedReadMatchesPread)
{
    const std::string path = folder.Write("data", PatternBytes(50000, 3));
    std::string bytes;
    EXPECT_EQ(kAsyncReadDone, ReadRange(path, 12345, 20000, &bytes));

    std::string expected(20000, '\0');
    const int descriptor = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(20000, pread(descriptor, expected.data(), expected.size(), 12345));
    close(descriptor);
    EXPECT_EQ(expected, bytes);

    // A completed request answers at once, and can be queued again.
    AsyncReadRequest request;
    EXPECT_EQ(kAsyncReadIdle, request.status);
    WaitForAsyncRead(&request);
    EXPECT_EQ(kAsyncReadIdle, request.status);
}

TEST_F(AsyncReadManagerTest, ReadPastTheEndFails)
{
    const std::string path = folder.Write("short", "0123456789");
    std::string bytes;
    EXPECT_EQ(kAsyncReadFailed, ReadRange(path, 6, 8, &bytes));
    EXPECT_EQ("6789", bytes.substr(0, 4));
    EXPECT_EQ(kAsyncReadDone, ReadRange(path, 6, 4, &bytes));
}

TEST_F(AsyncReadManagerTest, UnopenableFileFailsAndIsReported)
{
    LogCapture log;
    std::string bytes;
    const std::string missing = folder / "missing";
    EXPECT_EQ(kAsyncReadFailed, ReadRange(missing, 0, 1, &bytes));
    EXPECT_NE(std::string::npos, log.All().find("Could not open file " + missing + " for read"));
}

TEST_F(AsyncReadManagerTest, LeastRecentlyUsedOfSixFilesIsClosed)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i)
        paths.push_back(folder.Write("f" + std::to_string(i), "old" + std::to_string(i)));
    std::string bytes;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(kAsyncReadDone, ReadRange(paths[i], 0, 4, &bytes));

    // f0 is cached: replacing it on disk does not show.
    Replace(paths[0], "new0");
    ASSERT_EQ(kAsyncReadDone, ReadRange(paths[0], 0, 4, &bytes));
    EXPECT_EQ("old0", bytes);

    // The sixth file closes f1, now the least recently used, and keeps f0.
    Replace(paths[1], "new1");
    ASSERT_EQ(kAsyncReadDone, ReadRange(paths[5], 0, 4, &bytes));
    ASSERT_EQ(kAsyncReadDone, ReadRange(paths[0], 0, 4, &bytes));
    EXPECT_EQ("old0", bytes);
    ASSERT_EQ(kAsyncReadDone, ReadRange(paths[1], 0, 4, &bytes));
    EXPECT_EQ("new1", bytes);

    // Closing a cached path makes the next read reopen it; an unknown path changes nothing.
    CloseAsyncReadFile(paths[0]);
    CloseAsyncReadFile(folder / "never-read");
    ASSERT_EQ(kAsyncReadDone, ReadRange(paths[0], 0, 4, &bytes));
    EXPECT_EQ("new0", bytes);
}

TEST_F(AsyncReadManagerTest, CloseAllAndUnknownKindsComplete)
{
    const std::string path = folder.Write("a", "abcd");
    std::string bytes;
    ASSERT_EQ(kAsyncReadDone, ReadRange(path, 0, 4, &bytes));
    Replace(path, "wxyz");

    AsyncReadRequest closeAll;
    closeAll.kind = kAsyncCloseAllFiles;
    QueueAsyncRead(&closeAll);
    AsyncReadRequest unknown;
    unknown.kind = 7;
    QueueAsyncRead(&unknown);
    WaitForAsyncRead(&closeAll);
    WaitForAsyncRead(&unknown);
    EXPECT_EQ(kAsyncReadDone, closeAll.status);
    EXPECT_EQ(kAsyncReadFailed, unknown.status);

    ASSERT_EQ(kAsyncReadDone, ReadRange(path, 0, 4, &bytes));
    EXPECT_EQ("wxyz", bytes);
}

TEST_F(AsyncReadManagerTest, ManyRequestersAllComplete)
{
    const std::string bytes = PatternBytes(4096, 9);
    const std::string path = folder.Write("shared", bytes);
    struct Reader
    {
        AsyncReadManagerTest* test;
        std::string path;
        int failures = 0;
        std::string expected;
        static void* Run(void* self)
        {
            Reader* reader = static_cast<Reader*>(self);
            for (int i = 0; i < 50; ++i)
            {
                std::string got;
                const uint64_t offset = (uint64_t)(i * 61) % 4000;
                if (reader->test->ReadRange(reader->path, offset, 96, &got) != kAsyncReadDone ||
                    got != reader->expected.substr(offset, 96))
                    ++reader->failures;
            }
            return nullptr;
        }
    };
    Reader readers[4] = {{this, path, 0, bytes}, {this, path, 0, bytes}, {this, path, 0, bytes}, {this, path, 0, bytes}};
    Thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i].Start(&Reader::Run, &readers[i]);
    for (int i = 0; i < 4; ++i)
    {
        threads[i].StopAndJoin();
        EXPECT_EQ(0, readers[i].failures) << i;
    }
}

// Requests arrive while the read thread is busy, watching its queue, or asleep (the pauses
// between them span all three); each is freed the moment its wait returns, so a read thread
// that touched a request after publishing it done would be caught by the address checker, and
// a request that found the thread asleep without waking it would hang the test.
TEST_F(AsyncReadManagerTest, RequestsAtAnyPaceCompleteAndAreFreeAtOnce)
{
    const std::string bytes = PatternBytes(8192, 5);
    const std::string path = folder.Write("paced", bytes);
    const int pausesMicroseconds[] = {0, 1, 20, 200, 2000};
    for (int round = 0; round < 200; ++round)
    {
        std::string got(64, '\0');
        const uint64_t offset = static_cast<uint64_t>(round * 37) % 8000;
        AsyncReadRequest* request = new AsyncReadRequest;
        request->path = path;
        request->offset = offset;
        request->size = got.size();
        request->destination = got.data();
        QueueAsyncRead(request);
        WaitForAsyncRead(request);
        const int32_t status = request->status;
        delete request;
        ASSERT_EQ(kAsyncReadDone, status) << round;
        ASSERT_EQ(bytes.substr(offset, 64), got) << round;
        usleep(pausesMicroseconds[round % 5]);
    }
}

// Destroying the manager finishes what is queued, even when it was queued while the thread was
// working through an earlier batch.
TEST_F(AsyncReadManagerTest, DestroyFinishesEveryQueuedRequest)
{
    const std::string path = folder.Write("queued", PatternBytes(4096, 1));
    for (int round = 0; round < 20; ++round)
    {
        AsyncReadRequest requests[32];
        char sink[32][16];
        for (int i = 0; i < 32; ++i)
        {
            requests[i].path = path;
            requests[i].offset = static_cast<uint64_t>(i) * 16;
            requests[i].size = 16;
            requests[i].destination = sink[i];
            QueueAsyncRead(&requests[i]);
        }
        DestroyAsyncReadManager();
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(kAsyncReadDone, requests[i].status) << round << " " << i;
        CreateAsyncReadManager();
    }
}
