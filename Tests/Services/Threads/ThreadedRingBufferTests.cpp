/*
 * Exercises a ring buffer in its three uses: a fixed ring shared by one writer and one reader, a
 * view attached to the caller's memory, and a growable buffer. In the fixed ring, data passes by
 * reserve, fill and commit on the writer's side and by reserve, read and commit on the reader's
 * side; a commit publishes bytes or hands space back. Blocks too large for one reservation go
 * through the streaming calls, which cut them into chunks. The early tests pin down exact offsets
 * and sizes, and the last one runs both sides at once and compares the bytes.
 */
#include "Services/Threads/ThreadedRingBuffer.h"
#include "Services/Threads/Threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Counts the callbacks a ring makes around a wait. The counters are atomic because the waiting
// thread raises them while the test thread polls.
struct SleepCounter
{
    std::atomic<int> sleeps{0};
    std::atomic<int> wakes{0};
    // A nonzero sleeping counts as going to sleep, zero as waking up.
    static void Count(void* data, int sleeping)
    {
        SleepCounter* self = static_cast<SleepCounter*>(data);
        (sleeping ? self->sleeps : self->wakes).fetch_add(1);
    }
};

// Turns a reserved pointer into its distance from the start of the buffer, so tests can state
// positions as plain numbers.
uint32_t Offset(const ThreadedRingBuffer& ring, const void* at)
{
    return uint32_t(static_cast<const uint8_t*>(at) - static_cast<const uint8_t*>(ring.GetBuffer()));
}
} // namespace

TEST(ThreadedRingBufferTest, ReservationsWrapOnlyPastTheEnd)
{
    struct Case
    {
        const char* name;
        uint32_t first;  // bytes written and consumed before
        uint32_t second; // the reservation under test
        uint32_t expectedOffset;
    };
    // With 16 bytes, 12 + 4 = 16 still fits behind the first write, but 12 + 5 = 17 does not, so
    // that reservation moves to offset 0 as a whole instead of being split.
    const Case cases[] = {
        {"ends exactly at the capacity", 12, 4, 12},
        {"one byte more wraps", 12, 5, 0},
        {"whole ring after a partial lap", 4, 12, 4},
        {"writer 12 consumed, reserves 8", 12, 8, 0},
    };
    for (const Case& c : cases)
    {
        ThreadedRingBuffer ring;
        ring.Create(kRingThreaded, 16);
        SleepCounter writerSleeps;
        ring.SetWriterWaitCallback(SleepCounter::Count, &writerSleeps);

        void* first = ring.ReserveWrite(c.first);
        std::memset(first, 0xAA, c.first);
        ring.CommitWrite();
        // The first bytes must be consumed and committed here: writer and reader are the same
        // thread, so a second reservation that had to wait for space would never return.
        ring.ReserveRead(c.first);
        ring.CommitRead();

        uint8_t* second = static_cast<uint8_t*>(ring.ReserveWrite(c.second));
        EXPECT_EQ(c.expectedOffset, Offset(ring, second)) << c.name;
        EXPECT_EQ(0, writerSleeps.sleeps.load()) << c.name << ": there was room without waiting";
        for (uint32_t i = 0; i < c.second; ++i)
            second[i] = uint8_t(i + 1);
        ring.CommitWrite();

        // The reader asks for the same size and lands on the same bytes.
        const uint8_t* read = static_cast<const uint8_t*>(ring.ReserveRead(c.second));
        EXPECT_EQ(c.expectedOffset, Offset(ring, read)) << c.name;
        for (uint32_t i = 0; i < c.second; ++i)
            ASSERT_EQ(uint8_t(i + 1), read[i]) << c.name << " byte " << i;
        ring.CommitRead();
    }
}

TEST(ThreadedRingBufferTest, FullRingWriterWaitsForTheReader)
{
    ThreadedRingBuffer ring;
    ring.Create(kRingThreaded, 16);
    SleepCounter writerSleeps;
    ring.SetWriterWaitCallback(SleepCounter::Count, &writerSleeps);
    // Four values of 4 bytes fill all 16 bytes, so the next write finds no room.
    for (uint32_t i = 0; i < 4; ++i)
        ring.WriteValue<uint32_t>(i);
    ring.CommitWrite();

    std::atomic<bool> wrote{false};
    std::thread writer([&] {
        ring.WriteValue<uint32_t>(99); // 16 bytes ahead: no room until the reader moves
        ring.CommitWrite();
        wrote.store(true);
    });
    // The sleep callback shows that the writer has met the full ring. Checking the flag before
    // that would prove nothing, as the thread might not have started.
    while (writerSleeps.sleeps.load() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(wrote.load());

    EXPECT_EQ(0u, ring.ReadValue<uint32_t>());
    // This commit hands back the 4 bytes the writer needs. Without it the writer would sleep on
    // and the join would not return.
    ring.CommitRead();
    writer.join();
    EXPECT_TRUE(wrote.load());
    EXPECT_EQ(1, writerSleeps.wakes.load());
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_EQ(i, ring.ReadValue<uint32_t>());
    // The fifth value lies at offset 0, in the space freed by the first, so the reader has to wrap
    // to find it.
    EXPECT_EQ(99u, ring.ReadValue<uint32_t>());
    ring.CommitRead();
    EXPECT_GE(ring.WriterWaitTime(), 0.0);
}

TEST(ThreadedRingBufferTest, AttachedBufferIsReadableAndRewindable)
{
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    {
        ThreadedRingBuffer ring;
        ring.Attach(bytes.data(), 100);
        // The attached bytes count as already written, so they can be read without any commit.
        EXPECT_EQ(100u, ring.GetCurrentSize());
        for (int pass = 0; pass < 2; ++pass)
        {
            const uint8_t* head = static_cast<const uint8_t*>(ring.ReserveRead(60));
            const uint8_t* tail = static_cast<const uint8_t*>(ring.ReserveRead(40));
            EXPECT_EQ(bytes.data(), head) << pass;
            EXPECT_EQ(bytes.data() + 60, tail) << pass;
            // Puts the read position back to the start; the second pass must get the same two
            // pointers.
            ring.Rewind();
        }
        ring.Release();
        EXPECT_EQ(nullptr, ring.GetBuffer());
    }
    // Still the caller's memory (the sanitizer reports a free of it).
    bytes[99] = 1;
    EXPECT_EQ(1, bytes[99]);
}

TEST(ThreadedRingBufferTest, GrowableRingGrowsInsteadOfWrapping)
{
    ThreadedRingBuffer ring;
    ring.Create(kRingGrowable, 0);
    EXPECT_EQ(0u, ring.GetCurrentSize());
    ring.WriteValue<uint32_t>(7);
    EXPECT_EQ(4u, ring.GetCurrentSize());
    // The largest reservation is half the capacity, so a buffer that grew from 0 to 8192 reports
    // 4096.
    EXPECT_EQ(8192u / 2, ring.GetMaxReservation()) << "grows by at least 8192";

    std::vector<uint8_t> big(20000, 0x5C);
    void* at = ring.ReserveWrite(20000); // does not fit in 8192: grows by 20000
    std::memcpy(at, big.data(), big.size());
    EXPECT_EQ(4u, Offset(ring, at));
    EXPECT_EQ(20004u, ring.GetCurrentSize());
    // The buffer grew from 8192 to 28192, half of which is 14096.
    EXPECT_EQ((8192u + 20000u) / 2, ring.GetMaxReservation()) << "grows by the reservation when it is larger";
    // The first 4 bytes survived the move.
    uint32_t first;
    std::memcpy(&first, ring.GetBuffer(), 4);
    EXPECT_EQ(7u, first);

    // Read back through an attached view, as display lists are replayed.
    ThreadedRingBuffer view;
    // The view borrows the ring's memory, so the ring must not grow or be released while the view
    // is in use.
    view.Attach(ring.GetBuffer(), ring.GetCurrentSize());
    EXPECT_EQ(7u, view.ReadValue<uint32_t>());
    const uint8_t* read = static_cast<const uint8_t*>(view.ReserveRead(20000));
    EXPECT_EQ(0, std::memcmp(read, big.data(), big.size()));
}

TEST(ThreadedRingBufferTest, StreamingLaysOutChunksWithMarkers)
{
    struct Case
    {
        uint32_t size;
        std::vector<uint32_t> chunks;
    };
    // With chunks of at most 4096, 10000 bytes become 4096 + 4096 + 1808. An empty block has no
    // chunks and no markers, just its length word.
    const Case cases[] = {{10000, {4096, 4096, 1808}}, {0, {}}, {4096, {4096}}, {5, {5}}};
    for (const Case& c : cases)
    {
        ThreadedRingBuffer ring;
        // Large enough for the biggest case with its length and markers, since the whole block is
        // written before this same thread starts to read.
        ring.Create(kRingThreaded, 65536);
        std::vector<uint8_t> data(c.size);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 13 + 1);
        ring.WriteStreamingData(data.data(), c.size, 4, 4096);

        const uint8_t* base = static_cast<const uint8_t*>(ring.GetBuffer());
        uint32_t word;
        std::memcpy(&word, base, 4);
        EXPECT_EQ(c.size, word);
        uint32_t at = 4, offset = 0;
        for (uint32_t n : c.chunks)
        {
            EXPECT_EQ(0, std::memcmp(base + at, data.data() + offset, n)) << c.size;
            // Each chunk is padded to a multiple of 4 before its marker: 5 bytes take up 8, which
            // puts the marker at offset 4 + 8 = 12.
            at += (n + 3) / 4 * 4;
            std::memcpy(&word, base + at, 4);
            EXPECT_EQ(1234u, word) << c.size << " marker after " << offset;
            at += 4;
            offset += n;
        }
        // The extra byte of 0xEE reveals a read that copies more than the block's size.
        std::vector<uint8_t> out(c.size + 1, 0xEE);
        ring.ReadStreamingData(out.data(), c.size, 4, 4096);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << c.size;
        EXPECT_EQ(0xEE, out[c.size]) << c.size << ": wrote past the block";
        // Everything was published: the reader ends exactly where the writer did.
        ring.WriteValue<uint32_t>(42);
        ring.CommitWrite();
        EXPECT_EQ(42u, ring.ReadValue<uint32_t>());
    }
}

// A writer thread sends items of random sizes and blocks larger than the ring through a
// small ring; the reader thread checks every byte. Both sides wrap and sleep many times.
TEST(ThreadedRingBufferTest, TwoThreadsMoveEveryByteInOrder)
{
    ThreadedRingBuffer ring;
    ring.Create(kRingThreaded, 4096);
    const int items = 20000;
    // The fixed seed gives the same sizes on each run. The list is complete before the writer
    // starts, so both threads can read it without a lock.
    std::mt19937 sizes(2024);
    std::vector<uint32_t> itemSizes(items);
    for (uint32_t& size : itemSizes)
        size = sizes() % 3 == 0 ? 4096 * 3 + sizes() % 999 : 4 * (1 + sizes() % 512);

    std::thread writer([&] {
        std::vector<uint8_t> block;
        for (int i = 0; i < items; ++i)
        {
            uint32_t size = itemSizes[size_t(i)];
            // The reader makes the same choice from the same size. Both sides must agree on it and
            // on the chunk size of 1024, or the reader would take length words and markers for
            // data.
            if (size > ring.GetMaxReservation())
            {
                block.resize(size);
                for (uint32_t b = 0; b < size; ++b)
                    block[b] = uint8_t(i + b);
                ring.WriteStreamingData(block.data(), size, 4, 1024);
                // The streaming call has already published its bytes, so no commit follows.
                continue;
            }
            uint8_t* at = static_cast<uint8_t*>(ring.ReserveWrite(size));
            for (uint32_t b = 0; b < size; ++b)
                at[b] = uint8_t(i + b);
            ring.CommitWrite();
        }
    });
    int badItems = 0;
    std::vector<uint8_t> block;
    for (int i = 0; i < items; ++i)
    {
        uint32_t size = itemSizes[size_t(i)];
        const uint8_t* at;
        if (size > ring.GetMaxReservation())
        {
            block.resize(size);
            ring.ReadStreamingData(block.data(), size, 4, 1024);
            at = block.data();
        }
        else
            at = static_cast<const uint8_t*>(ring.ReserveRead(size));
        for (uint32_t b = 0; b < size; ++b)
            if (at[b] != uint8_t(i + b))
            {
                ++badItems;
                break;
            }
        // Comes after the comparison because at may point into the ring, and the writer can
        // overwrite those bytes once they are handed back.
        ring.CommitRead();
    }
    writer.join();
    EXPECT_EQ(0, badItems);
}
