/*
 * Tests the short-lived allocators against a freshly started router: the per-thread stack, the
 * thread-local front that forwards to the calling thread's stack, and the linear job allocator
 * shared between threads. Blocks that do not fit are followed into the overflow allocators, and
 * the tests check how freed space comes back. The stack gives space back only from its top, while
 * the job allocator reuses a whole block once its last allocation is gone. Several expectations
 * depend on exact byte arithmetic, so changing header size, padding or block size means
 * recomputing them.
 */
#include "Services/Memory/Allocators.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Services/Memory/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
const size_t kKiB = 1024;
const size_t kMiB = 1024 * 1024;

// Traces out-of-order release. Three 100-byte blocks cost 300 used bytes and 3 x 16 = 48 bytes of
// headers. Freeing B lowers the used bytes to 200 but leaves C on top; freeing C then drops the
// top past the dead B straight to A.
TEST(StackAllocatorTest, BlocksAreReleasedInStackOrder)
{
    auto router = StartedRouter();
    StackAllocator stack(64 * kKiB, "stack", router.get());
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(100, 16);
    void* c = stack.Allocate(100, 16);
    EXPECT_EQ(stack.Top(), c);
    EXPECT_EQ(stack.UsedBytes(), 300u);
    EXPECT_EQ(stack.OverheadBytes(), 48u);
    stack.Deallocate(b);
    EXPECT_EQ(stack.Top(), c) << "a freed block below the top keeps its space";
    EXPECT_EQ(stack.UsedBytes(), 200u);
    EXPECT_EQ(stack.AllocationCount(), 2);
    stack.Deallocate(c);
    EXPECT_EQ(stack.Top(), a) << "releasing the top also releases the freed block under it";
    EXPECT_EQ(stack.Allocate(100, 16), b) << "so the next block reuses B's place";
    EXPECT_TRUE(stack.Owns(a));
    EXPECT_TRUE(stack.Owns(b));
    EXPECT_EQ(stack.BlockSize(a), 100u);
    stack.Deallocate(b);
    stack.Deallocate(a);
    EXPECT_EQ(stack.Top(), nullptr);
    EXPECT_EQ(stack.UsedBytes(), 0u);
    // The peak stays at the 300 bytes reached with three live blocks; reusing B's place only came
    // back to 200.
    EXPECT_EQ(stack.PeakBytes(), 300u);
}

TEST(StackAllocatorTest, HeaderSpaceFollowsTheAlignment)
{
    auto router = StartedRouter();
    StackAllocator stack(64 * kKiB, "stack", router.get());
    char* a = static_cast<char*>(stack.Allocate(10, 16));
    char* b = static_cast<char*>(stack.Allocate(10, 64));
    EXPECT_TRUE(IsAligned(a, 16));
    EXPECT_TRUE(IsAligned(b, 64));
    // The distance covers A's 10 bytes plus B's header space, which grows from 16 to 64 bytes with
    // the alignment so that the payload behind it is aligned.
    EXPECT_GE(b - a, 10 + 64) << "64 bytes of header space in front of a 64-aligned block";
    stack.Deallocate(b);
    stack.Deallocate(a);
}

// Follows one overflow from the failed fit to the larger stack. With 60 of 64 KiB taken, a 100 KiB
// request goes to the allocator behind kMemTempJobAlloc and leaves the stack's top alone.
TEST(StackAllocatorTest, OverflowGoesToTheJobAllocatorAndRegrowsAtEndOfFrame)
{
    auto router = StartedRouter();
    BaseAllocator* job = router->AllocatorForLabel(kMemTempJobAlloc);
    StackAllocator stack(64 * kKiB, "stack", router.get());
    void* inside = stack.Allocate(60 * kKiB, 16);
    void* overflow = stack.Allocate(100 * kKiB, 16);
    ASSERT_NE(overflow, nullptr);
    EXPECT_NE(stack.Top(), overflow);
    EXPECT_TRUE(job->Owns(overflow));
    EXPECT_EQ(stack.OverflowBytes(), 100 * kKiB);

    // The size may change only when neither the stack nor the overflow holds a live block, since
    // replacing the memory would leave pointers into it dangling. The three end-of-frame calls
    // check both blocks live, then only the stack block, then none.
    stack.EndOfFrame(false);
    EXPECT_EQ(stack.StackSize(), 64 * kKiB) << "nothing changes while blocks live";
    stack.Deallocate(overflow);
    EXPECT_EQ(stack.OverflowBytes(), 0u);
    EXPECT_EQ(stack.PeakOverflowBytes(), 100 * kKiB);
    stack.EndOfFrame(false);
    EXPECT_EQ(stack.StackSize(), 64 * kKiB) << "the stack still holds a block";
    stack.Deallocate(inside);
    stack.EndOfFrame(false);
    // 64 KiB of stack plus 100 KiB of peak overflow is 164 KiB, which rounds up to 256 KiB. The
    // peak starts again from zero, so one bad frame does not cause growth twice.
    EXPECT_EQ(stack.StackSize(), 256 * kKiB);
    EXPECT_EQ(stack.TotalBytes(), 256 * kKiB);
    EXPECT_EQ(stack.PeakOverflowBytes(), 0u);
    void* fits = stack.Allocate(160 * kKiB, 16);
    EXPECT_EQ(stack.Top(), fits) << "what overflowed now fits";
    stack.Deallocate(fits);
    stack.EndOfFrame(false);
    EXPECT_EQ(stack.StackSize(), 256 * kKiB);
}

// Up to 1 MiB the size is the next power of two, so 3 becomes 4 and 164 KiB becomes 256 KiB. Above
// that it is rounded up to whole megabytes: 5 MiB stays as it is, and 5 MiB + 7 becomes 6 MiB.
TEST(StackAllocatorTest, RegrowSizesDoubleToOneMegabyteThenStepByOne)
{
    struct Case { size_t needed; size_t size; };
    const Case cases[] = {
        {1, 1}, {3, 4}, {64 * kKiB + 100 * kKiB, 256 * kKiB}, {kMiB, kMiB}, {kMiB + 1, 2 * kMiB},
        {2 * kMiB + 1, 3 * kMiB}, {5 * kMiB, 5 * kMiB}, {5 * kMiB + 7, 6 * kMiB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StackAllocator::RegrowSize(c.needed), c.size) << c.needed;
}

// Only the top block has free space behind it, so only it can grow where it is. The fill letters
// show that contents survive each move and that neighbours are left untouched.
TEST(StackAllocatorTest, ReallocGrowsTheTopInPlaceAndMovesLowerBlocks)
{
    auto router = StartedRouter();
    StackAllocator stack(64 * kKiB, "stack", router.get());
    char* low = static_cast<char*>(stack.Allocate(64, 16));
    memset(low, 'l', 64);
    char* top = static_cast<char*>(stack.Allocate(64, 16));
    memset(top, 't', 64);
    EXPECT_EQ(stack.Reallocate(top, 1000, 16), top);
    EXPECT_EQ(stack.BlockSize(top), 1000u);
    EXPECT_EQ(stack.UsedBytes(), 1064u);
    EXPECT_EQ(stack.Reallocate(low, 32, 16), low) << "a lower block shrinks in place";
    // The block was cut to 32 bytes just before, so only its first 32 bytes are sure to be carried
    // over, and only those are compared.
    char* moved = static_cast<char*>(stack.Reallocate(low, 128, 16));
    EXPECT_NE(moved, low);
    EXPECT_EQ(stack.Top(), moved);
    EXPECT_EQ(std::string(moved, 32), std::string(32, 'l'));
    EXPECT_EQ(std::string(top, 64), std::string(64, 't'));
    // A top block that cannot grow inside the stack moves to the overflow allocator.
    char* big = static_cast<char*>(stack.Reallocate(moved, 80 * kKiB, 16));
    EXPECT_TRUE(router->AllocatorForLabel(kMemTempJobAlloc)->Owns(big));
    EXPECT_EQ(std::string(big, 32), std::string(32, 'l'));
    EXPECT_EQ(stack.OverflowBytes(), 80 * kKiB);
    stack.Deallocate(big);
    // One release empties the stack: the old place of the lowest block was already freed when it
    // moved, so the top falls past it to null.
    stack.Deallocate(top);
    EXPECT_EQ(stack.Top(), nullptr);
}

TEST(StackAllocatorTest, ResizeOnlyWhileEmpty)
{
    auto router = StartedRouter();
    StackAllocator stack(64 * kKiB, "stack", router.get());
    void* block = stack.Allocate(16, 16);
    // While a block is live the request is ignored, not postponed: the size stays at 64 KiB until
    // Resize is called again on the empty stack.
    stack.Resize(128 * kKiB);
    EXPECT_EQ(stack.StackSize(), 64 * kKiB);
    stack.Deallocate(block);
    stack.Resize(128 * kKiB);
    EXPECT_EQ(stack.StackSize(), 128 * kKiB);
    EXPECT_EQ(stack.TotalBytes(), 128 * kKiB);
}

TEST(StackAllocatorTest, RouterResizesTheCallingThreadsStack)
{
    auto router = StartedRouter();
    size_t resized = 0;
    // The loader thread creates, resizes and releases its own stack, so the calls must all be made
    // on that thread. Its result is read after join, which makes the plain variable enough, and
    // the test thread's own stack must still be 1 MiB.
    std::thread loader([&] {
        router->InitThreadTempAllocator(0);
        router->ResizeThreadTempAllocator(256 * kKiB);
        resized = router->CurrentThreadStack()->StackSize();
        router->ThreadTempEndOfFrame();
        router->ReleaseThreadAllocators();
    });
    loader.join();
    EXPECT_EQ(resized, 256 * kKiB);
    EXPECT_EQ(router->CurrentThreadStack()->StackSize(), kMiB);
}

TEST(TlsAllocatorTest, SecondInstanceIsReportedAndStillBuilt)
{
    auto router = StartedRouter();
    LogCapture capture;
    // Stack traces are turned off so that the captured line is the bare message and can be
    // compared exactly.
    SetStackTraceLogType(kStackTraceNone);
    {
        TLSAllocator<StackAllocator> second("second", router.get());
        EXPECT_STREQ(second.GetName(), "second");
    }
    SetStackTraceLogType(kStackTraceScriptOnly);
    std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Only one instance of the TLS allocator is allowed because of TLS implementation\n");
}

TEST(TlsAllocatorTest, ServesOnlyThreadsWithAStack)
{
    auto router = StartedRouter();
    BaseAllocator* tls = router->ThreadTempAllocator();
    EXPECT_TRUE(tls->IsSearchable());
    // Both results start with the value the test does not expect, so the checks after join prove
    // that the thread really wrote them.
    bool searchable = true;
    void* served = reinterpret_cast<void*>(1);
    // This thread has never set up a temp stack, so the allocator reports itself as not searchable
    // there and returns null instead of borrowing another thread's stack.
    std::thread bare([&] {
        searchable = tls->IsSearchable();
        served = tls->Allocate(16, 16);
    });
    bare.join();
    EXPECT_FALSE(searchable);
    EXPECT_EQ(served, nullptr);
    void* block = tls->Allocate(100, 16);
    EXPECT_EQ(tls->UsedBytes(), 100u);
    EXPECT_EQ(tls->TotalBytes(), kMiB);
    EXPECT_EQ(tls->OverheadBytes(), 16u);
    tls->Deallocate(block);
    EXPECT_EQ(tls->UsedBytes(), 0u);
}

// Pins the layout of the 16 bytes in front of a payload. In the placement word, bit 0 marks
// overflow, the next eight bits give the block index, and the bits from 9 up hold the payload's
// offset.
TEST(JobAllocatorTest, HeaderCarriesMagicPlacementAndSize)
{
    auto router = StartedRouter();
    ThreadsafeLinearAllocator job(262144, 64, "job", router.get());
    unsigned char* block = static_cast<unsigned char*>(job.Allocate(100, 32));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsAligned(block, 32));
    ThreadsafeLinearAllocator::Header header;
    memcpy(&header, block - 16, 16);
    EXPECT_EQ(header.size, 100u);
    EXPECT_EQ(header.magic, 0xCACEF00Du);
    EXPECT_EQ(header.placement & 1, 0u);
    EXPECT_EQ((header.placement >> 1) & 255, 0u) << "the first block";
    EXPECT_GE(header.placement >> 9, 16u);
    // The offset is at least the 16-byte header and at most 32 + 15 = 47, so the 100 payload bytes
    // still end inside the 147 bytes reserved.
    EXPECT_LE(header.placement >> 9, 32u + 15u);
    EXPECT_TRUE(job.Owns(block));
    EXPECT_EQ(job.BlockSize(block), 100u);
    EXPECT_EQ(job.UsedBytes(), 100u + 32u + 15u);
    EXPECT_EQ(job.TotalBytes(), 262144u);
    job.Deallocate(block);
    memcpy(&header, block - 16, 16);
    // Freeing overwrites the magic, so a stale pointer can be told from a live one.
    EXPECT_EQ(header.magic, 0xCDCDCDCDu);
    EXPECT_EQ(job.UsedBytes(), 0u);
}

// A request needs its size plus alignment plus 15 bytes, and that sum must stay below the block
// size. Here 262,113 + 16 + 15 is exactly 262,144 and overflows; one byte less gives 262,143 and
// stays inside.
TEST(JobAllocatorTest, RequestsOfABlockOrMoreOverflowToTempOverflow)
{
    auto router = StartedRouter();
    BaseAllocator* overflowAllocator = router->AllocatorForLabel(kMemTempOverflow);
    int before = overflowAllocator->AllocationCount();
    ThreadsafeLinearAllocator job(262144, 64, "job", router.get());
    void* block = job.Allocate(262144 - 16 - 15, 16);  // need = exactly the block size
    ASSERT_NE(block, nullptr);
    uint32_t placement;
    // The placement word lies 8 bytes before the payload, behind the 8-byte size and in front of
    // the magic.
    memcpy(&placement, static_cast<char*>(block) - 8, 4);
    EXPECT_EQ(placement & 1, 1u);
    EXPECT_EQ(job.OverflowCount(), 1);
    EXPECT_EQ(overflowAllocator->AllocationCount(), before + 1);
    job.Deallocate(block);
    EXPECT_EQ(job.OverflowCount(), 0);
    EXPECT_EQ(overflowAllocator->AllocationCount(), before);

    void* inside = job.Allocate(262144 - 16 - 16, 16);
    memcpy(&placement, static_cast<char*>(inside) - 8, 4);
    EXPECT_EQ(placement & 1, 0u) << "one byte less fits a block";
    job.Deallocate(inside);
}

TEST(JobAllocatorTest, FullBlocksOverflowAndAnEmptiedBlockBecomesCurrent)
{
    auto router = StartedRouter();
    // Each 500-byte request needs 531 bytes: one per 1,024-byte block.
    ThreadsafeLinearAllocator job(1024, 4, "job", router.get());
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(job.Allocate(500, 16));
    EXPECT_EQ(job.BlockCount(), 4);
    EXPECT_EQ(job.CurrentBlock(), 3);
    // Two requests would need 1,062 bytes, so no block can take a second one, and with all four in
    // use there is no current block left.
    void* spilled = job.Allocate(500, 16);
    EXPECT_EQ(job.CurrentBlock(), -1);
    EXPECT_EQ(job.OverflowCount(), 1);
    // This needs only 41 bytes and would fit behind a 500-byte allocation, yet it overflows too:
    // without a current block, partly filled ones are not searched.
    void* spilledToo = job.Allocate(10, 16);
    EXPECT_EQ(job.OverflowCount(), 2);

    job.Deallocate(blocks[1]);
    EXPECT_EQ(job.CurrentBlock(), 1) << "its last allocation is gone and nothing was current";
    void* reused = job.Allocate(500, 16);
    EXPECT_EQ(reused, blocks[1]);
    uint32_t placement;
    memcpy(&placement, static_cast<char*>(reused) - 8, 4);
    EXPECT_EQ((placement >> 1) & 255, 1u);

    // Blocks from the linear memory and from the overflow allocator are both recognised as owned,
    // and the order of release does not matter.
    for (void* p : {blocks[0], blocks[2], blocks[3], reused, spilled, spilledToo})
        EXPECT_TRUE(job.DeallocateIfOwned(p));
    EXPECT_EQ(job.OverflowCount(), 0);
    EXPECT_EQ(job.UsedBytes(), 0u);
}

// A shrinking call returns the same pointer and leaves the stored size alone, so a later call
// still measures against 100 bytes. Growing to 400 moves the block, copies the old 100 bytes and
// marks the old header as freed.
TEST(JobAllocatorTest, ReallocKeepsFittingBlocksAndMovesOthers)
{
    auto router = StartedRouter();
    ThreadsafeLinearAllocator job(262144, 64, "job", router.get());
    char* block = static_cast<char*>(job.Allocate(100, 16));
    memset(block, 'j', 100);
    EXPECT_EQ(job.Reallocate(block, 60, 16), block);
    EXPECT_EQ(job.BlockSize(block), 100u) << "the stored size stays";
    char* moved = static_cast<char*>(job.Reallocate(block, 400, 16));
    EXPECT_NE(moved, block);
    EXPECT_EQ(std::string(moved, 100), std::string(100, 'j'));
    EXPECT_EQ(reinterpret_cast<uint32_t*>(block)[-1], ThreadsafeLinearAllocator::kFreedMagic);
    job.Deallocate(moved);
}

// Each thread fills its blocks with its own number and checks the bytes before freeing, so memory
// handed to two threads at once shows up as a mismatch.
TEST(JobAllocatorTest, ThreadsShareBlocksWithoutCorruptingEachOther)
{
    auto router = StartedRouter();
    ThreadsafeLinearAllocator job(4096, 8, "job", router.get());
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            std::vector<std::pair<unsigned char*, size_t>> held;
            for (int i = 0; i < 3000; ++i)
            {
                // Sizes run from 8 to 307 bytes, so a request needs at most 338. Four threads with
                // up to seven blocks each keep far less alive than the 32 KiB available, while
                // blocks still fill and empty constantly.
                size_t size = 8 + static_cast<size_t>((i * 37 + t * 11) % 300);
                unsigned char* p = static_cast<unsigned char*>(job.Allocate(size, 16));
                memset(p, t + 1, size);
                held.push_back({p, size});
                if (held.size() > 6)
                {
                    auto [old, oldSize] = held.front();
                    // Each thread writes only its own element of failures, and the vector is read
                    // after the joins, so plain ints are enough.
                    for (size_t k = 0; k < oldSize; ++k)
                        failures[t] += old[k] != t + 1;
                    job.Deallocate(old);
                    held.erase(held.begin());
                }
            }
            for (auto& [p, size] : held)
                job.Deallocate(p);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    EXPECT_EQ(job.OverflowCount(), 0);
    EXPECT_EQ(job.UsedBytes(), 0u);
}
}
