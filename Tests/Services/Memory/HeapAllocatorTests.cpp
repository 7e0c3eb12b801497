/*
 * Drives the default heap, the pool heap, the TLSF functions and the new/delete allocator,
 * checking addresses, contents, ownership and counters after each stage. In the default-heap tests
 * the test's own thread builds the allocator and acts as its home thread, while short-lived
 * threads play the others. A freed block may wait on the home thread's list, wait in a store
 * shared by all threads if a budget was given, or return to the C heap, and the counters tell
 * these apart. Guard objects change the low-level hooks or capture the log for their own scope, so
 * it matters where a scope ends.
 */
#include "Services/Memory/Allocators.h"
#include "Services/Memory/Tlsf.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Services/Memory/MemoryTestSupport.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstring>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Both heaps draw their memory through LowLevelAllocator, whose hooks can be swapped at run time;
// the tests use that to make requests fail.
typedef OlvexDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> PoolHeap;

const size_t KiB = 1024;
const size_t MiB = 1024 * 1024;

// Going down from the user pointer come 8 bytes of header and then the gap, whose last 4 bytes
// hold its length. The header is the size shifted left by one, with the lowest bit telling that a
// gap exists, so 100 bytes behind a gap are stored as 201.
TEST(DefaultAllocatorTest, AlignedBlockHasFilledGapLengthAndHeader)
{
    DefaultAllocator allocator("test");
    for (size_t size : {1, 100, 4000})
    {
        unsigned char* user = static_cast<unsigned char*>(allocator.Allocate(size, 64));
        ASSERT_NE(user, nullptr);
        EXPECT_TRUE(IsAligned(user, 64));
        uint64_t header;
        memcpy(&header, user - 8, 8);
        EXPECT_EQ(header >> 1, size);
        // The C heap hands out 16-byte aligned memory, so a 64-byte alignment always needs a gap.
        ASSERT_EQ(header & 1, 1u);
        uint32_t gap;
        memcpy(&gap, user - 12, 4);
        // With raw 16-byte aligned, user − raw is 16, 32, 48 or 64. The gap leaves out the 8
        // header bytes and is therefore 8, 24, 40 or 56.
        ASSERT_GE(gap, 8u);
        ASSERT_LT(gap, 64u);
        const unsigned char* raw = user - 8 - gap;
        // Stops 4 bytes short, where the gap length itself is stored. For a gap of 40 the fill
        // covers bytes 0 to 35.
        for (uint32_t i = 0; i + 4 < gap; ++i)
            EXPECT_EQ(raw[i], 0xAA) << "gap byte " << i;
        EXPECT_EQ(allocator.BlockSize(user), size) << "the requested size, not a rounded one";
        allocator.Deallocate(user);
    }
    EXPECT_EQ(allocator.AllocationCount(), 0);
}

TEST(DefaultAllocatorTest, CountersFollowEachBlock)
{
    DefaultAllocator allocator("test");
    void* a = allocator.Allocate(1000, 16);
    EXPECT_EQ(allocator.UsedBytes(), 1000u);
    // TotalBytes adds 23 to the requested size of each live block: 1000 + 23 = 1023, and 24 + 23 =
    // 47 for the second. The overhead is given a lower bound only, because it also contains the
    // address tables.
    EXPECT_EQ(allocator.TotalBytes(), 1023u);
    EXPECT_GE(allocator.OverheadBytes(), 23u) << "23 per block plus the address tables made for it";
    size_t overheadWithOne = allocator.OverheadBytes();
    void* b = allocator.Allocate(24, 16);
    EXPECT_EQ(allocator.UsedBytes(), 1024u);
    EXPECT_EQ(allocator.TotalBytes(), 1023u + 47u);
    EXPECT_GE(allocator.OverheadBytes(), overheadWithOne + 23u);
    EXPECT_EQ(allocator.AllocationCount(), 2);
    allocator.Deallocate(a);
    EXPECT_EQ(allocator.UsedBytes(), 24u);
    // The peak stays at 1000 + 24 while the live and total figures drop with the free.
    EXPECT_EQ(allocator.PeakBytes(), 1024u);
    EXPECT_EQ(allocator.TotalBytes(), 47u);
    allocator.Deallocate(b);
    EXPECT_EQ(allocator.AllocationCount(), 0);
    EXPECT_EQ(allocator.TotalBytes(), 0u);
    // Null is accepted and changes no count.
    allocator.Deallocate(nullptr);
    EXPECT_EQ(allocator.AllocationCount(), 0);
}

// The peak is the highest sum of live bytes so far, whether a free has followed that sum yet
// or not: blocks of the home thread and of others, reallocations counted as the old size
// leaving and the new one arriving.
TEST(DefaultAllocatorTest, PeakIsTheHighestLiveSumSoFar)
{
    DefaultAllocator allocator("peak");
    // The Elsewhere operations run on a short-lived thread, the others on the test's own thread.
    enum Op { Alloc, Free, Realloc, AllocElsewhere, FreeElsewhere };
    struct Step
    {
        Op op;
        int slot;
        size_t size;
        // The figures expected once the step has been carried out.
        size_t used;
        size_t peak;
    };
    // The fifth step grows a 300-byte block to 500 with 350 bytes live: 350 − 300 + 500 = 550. The
    // peak becomes 550 as well, not 850, so the old and the new size are not counted together.
    const Step steps[] = {
        {Alloc, 0, 100, 100, 100}, // nothing freed yet
        {Alloc, 1, 300, 400, 400},
        {Free, 0, 0, 300, 400},
        {Alloc, 2, 50, 350, 400},
        {Realloc, 1, 500, 550, 550},
        {AllocElsewhere, 3, 1000, 1550, 1550},
        {Realloc, 1, 20, 1070, 1550},
        {FreeElsewhere, 3, 0, 70, 1550},
        {AllocElsewhere, 0, 1400, 1470, 1550},
        {Alloc, 3, 90, 1560, 1560}, // above the peak by a home block, another thread's still live
        {Free, 0, 0, 160, 1560},
        {Free, 1, 0, 140, 1560},
        {Alloc, 0, 4000, 4140, 4140},
        {Free, 0, 0, 140, 4140},
        {Free, 2, 0, 90, 4140},
        {Free, 3, 0, 0, 4140},
    };
    void* blocks[4] = {};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(&s - steps);
        // A reference to the slot, so that a later step finds the pointer this one stored,
        // whichever thread stored it.
        void*& block = blocks[s.slot];
        switch (s.op)
        {
        case Alloc:
            block = allocator.Allocate(s.size, 16);
            break;
        case Free:
            allocator.Deallocate(block);
            break;
        case Realloc:
            block = allocator.Reallocate(block, s.size, 16);
            break;
        case AllocElsewhere:
            // Joined at once, so the steps stay strictly in order and the expected figures are
            // exact; just the thread doing the work differs.
            std::thread([&] { block = allocator.Allocate(s.size, 16); }).join();
            break;
        case FreeElsewhere:
            std::thread([&] { allocator.Deallocate(block); }).join();
            break;
        }
        if (s.op != Free && s.op != FreeElsewhere)
            ASSERT_NE(block, nullptr);
        EXPECT_EQ(allocator.UsedBytes(), s.used);
        EXPECT_EQ(allocator.PeakBytes(), s.peak);
    }
    EXPECT_EQ(allocator.AllocationCount(), 0);
}

TEST(DefaultAllocatorTest, OwnershipComesFromTheBitmapGranule)
{
    DefaultAllocator allocator("a");
    DefaultAllocator other("b");
    char* block = static_cast<char*>(allocator.Allocate(256, 16));
    char* foreign = static_cast<char*>(other.Allocate(256, 16));
    int local = 0;
    // Ownership holds for the exact start of a live block. Addresses inside it, a block of a
    // second allocator, a stack variable and null are all answered with false.
    EXPECT_TRUE(allocator.Owns(block));
    EXPECT_FALSE(allocator.Owns(block + 16));
    EXPECT_FALSE(allocator.Owns(block + 200));
    EXPECT_FALSE(allocator.Owns(foreign));
    EXPECT_FALSE(allocator.Owns(&local));
    EXPECT_FALSE(allocator.Owns(nullptr));
    EXPECT_TRUE(other.DeallocateIfOwned(foreign));
    EXPECT_FALSE(allocator.DeallocateIfOwned(foreign + 32));
    allocator.Deallocate(block);
    EXPECT_FALSE(allocator.Owns(block));
}

// Threads allocating, reallocating and freeing through one allocator at once: every block
// stays owned and intact while it lives, and the counters come back to nothing. Blocks freed
// in runs empty address tables that later blocks take up again.
TEST(DefaultAllocatorTest, ThreadsShareOneAllocator)
{
    DefaultAllocator allocator("shared");
    const int kThreads = 4;
    // The threads count problems here, and the test asserts once, after all of them have been
    // joined.
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Fixed seeds, one per thread, make the requests repeatable, though not the way the
            // threads interleave.
            std::mt19937 random(77 + t);
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int round = 0; round < 300; ++round)
            {
                for (int i = 0; i < 32; ++i)
                {
                    const size_t size = 16 + random() % 1024;
                    auto* block = static_cast<unsigned char*>(allocator.Allocate(size, 16));
                    if (block == nullptr || !allocator.Owns(block))
                        ++faults;
                    else
                    {
                        // The fill value differs per thread, so memory handed to two threads at
                        // once shows up as a wrong byte when the block is checked.
                        memset(block, t + 1, size);
                        live.emplace_back(block, size);
                    }
                }
                if (!live.empty() && round % 3 == 0)
                {
                    // Bound by reference, so the assignments below update the entry in live with
                    // the moved address and the new size.
                    auto& [block, size] = live[random() % live.size()];
                    const size_t next = 16 + random() % 2048;
                    auto* moved = static_cast<unsigned char*>(allocator.Reallocate(block, next, 16));
                    if (moved == nullptr)
                        ++faults;
                    else
                    {
                        // Fills the grown tail alone. The first min(size, next) bytes must have
                        // come over with the old block, and the check before freeing exposes any
                        // that did not. When shrinking, the length is 0.
                        memset(moved + std::min(size, next), t + 1, next > size ? next - size : 0);
                        block = moved;
                        size = next;
                    }
                }
                // Free in reverse, as a frame's scratch goes, and through the owner check the
                // router uses.
                while (live.size() > (round % 2 ? 0u : 8u))
                {
                    // Odd rounds drain the list and even rounds stop at eight blocks. The pair is
                    // copied before the pop, since a reference into the vector would dangle.
                    auto [block, size] = live.back();
                    live.pop_back();
                    for (size_t i = 0; i < size; ++i)
                        if (block[i] != t + 1)
                        {
                            ++faults;
                            break;
                        }
                    if (!allocator.DeallocateIfOwned(block))
                        ++faults;
                }
            }
            for (auto& [block, size] : live)
                allocator.Deallocate(block);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(allocator.AllocationCount(), 0);
    EXPECT_EQ(allocator.UsedBytes(), 0u);
    EXPECT_EQ(allocator.TotalBytes(), 0u);
}

TEST(DefaultAllocatorTest, ReallocKeepsDataWhenTheGapMoves)
{
    DefaultAllocator allocator("test");
    std::mt19937 random(1234);
    unsigned char* block = static_cast<unsigned char*>(allocator.Allocate(40, 64));
    size_t size = 40;
    for (size_t i = 0; i < size; ++i)
        block[i] = static_cast<unsigned char>(i);
    // The sizes jump between small and large and the alignment ranges from 16 to 128, so the gap
    // before the user data can differ from call to call. The contents must then shift relative to
    // the raw block.
    for (size_t next : {size_t(100000), size_t(70), 3 * MiB, size_t(33), size_t(5000)})
    {
        int align = 16 << (random() % 4);
        unsigned char* moved = static_cast<unsigned char*>(allocator.Reallocate(block, next, align));
        ASSERT_NE(moved, nullptr);
        EXPECT_TRUE(IsAligned(moved, static_cast<size_t>(align)));
        for (size_t i = 0; i < std::min(size, next); ++i)
            ASSERT_EQ(moved[i], static_cast<unsigned char>(i)) << "size " << next << " byte " << i;
        // Extends the pattern over the new tail, so the next round can check the full old size.
        for (size_t i = size; i < next; ++i)
            moved[i] = static_cast<unsigned char>(i);
        EXPECT_TRUE(allocator.Owns(moved));
        EXPECT_EQ(allocator.BlockSize(moved), next);
        // Equal to the one live size, so the bytes of the old block must have been taken off.
        EXPECT_EQ(allocator.UsedBytes(), next);
        EXPECT_EQ(allocator.AllocationCount(), 1);
        block = moved;
        size = next;
    }
    allocator.Deallocate(block);
}

TEST(DefaultAllocatorTest, FailedReallocLeavesTheBlockCountedAndRegistered)
{
    DefaultAllocator allocator("test");
    char* block = static_cast<char*>(allocator.Allocate(64, 16));
    memset(block, 'z', 64);
    {
        // While this guard lives, the 2 MiB requests get no memory. Its scope ends before the
        // checks, so the block is freed with the earlier hooks back in force.
        FailLargeRequests fail(MiB);
        EXPECT_EQ(allocator.Reallocate(block, 2 * MiB, 16), nullptr);
        EXPECT_EQ(allocator.Allocate(2 * MiB, 16), nullptr);
    }
    EXPECT_TRUE(allocator.Owns(block));
    // As with realloc in C, failure returns null and leaves the old block valid: still owned,
    // still counted at 64 bytes and with its contents untouched.
    EXPECT_EQ(allocator.UsedBytes(), 64u);
    EXPECT_EQ(std::string(block, 64), std::string(64, 'z'));
    allocator.Deallocate(block);
}

// Blocks in more address windows than the allocator has regions, and one below 4 GiB whose
// low bits match a tracked block: each is owned, reallocated and freed by the allocator
// that made it, and by no other.
TEST(DefaultAllocatorTest, BlocksInEveryAddressWindowStayItsOwn)
{
    SpreadHeap spread;
    if (!spread.Mapped())
        GTEST_SKIP() << "the address windows are taken on this machine";
    LogCapture capture;
    SetStackTraceLogType(kStackTraceNone);
    DefaultAllocator allocator("test");
    DefaultAllocator other("other");
    // Three blocks more than there are regions, so that several of them, not just one, have to be
    // tracked beyond the region table.
    const int count = DefaultAllocator::kRegionCount + 3;
    std::vector<unsigned char*> blocks;
    {
        // An Active object is in scope around each group of calls that the spread heap must serve:
        // making, moving and freeing the blocks.
        SpreadHeap::Active active;
        for (int i = 0; i < count; ++i)
            blocks.push_back(static_cast<unsigned char*>(allocator.Allocate(64, 16)));
    }
    SetStackTraceLogType(kStackTraceScriptOnly);
    for (int i = 0; i < count; ++i)
    {
        ASSERT_NE(blocks[i], nullptr) << i;
        ASSERT_TRUE(spread.Holds(blocks[i])) << i;
        // A different fill per block, i + 1, lets the check after the reallocation tell whose
        // contents arrived.
        memset(blocks[i], i + 1, 64);
        EXPECT_TRUE(allocator.Owns(blocks[i])) << i;
        EXPECT_FALSE(other.Owns(blocks[i])) << i;
        // The same low 32 bits under 4 GiB are another address, not this block.
        EXPECT_FALSE(allocator.Owns(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(blocks[i]) & 0xFFFFFFFFu))) << i;
    }
    std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u) << "reported once, when the regions first run out";
    EXPECT_EQ(lines[0].text, "Using memoryadresses from more that 16GB of memory\n");
    EXPECT_EQ(allocator.AllocationCount(), count);
    EXPECT_EQ(allocator.UsedBytes(), size_t(64) * count);

    std::vector<unsigned char*> moved(count);
    {
        SpreadHeap::Active active;
        for (int i = 0; i < count; ++i)
            moved[i] = static_cast<unsigned char*>(allocator.Reallocate(blocks[i], 200, 16));
    }
    // Growing from 64 to 200 bytes passes ownership from the old address to the new one. The old
    // address must be forgotten for the blocks beyond the region table too.
    for (int i = 0; i < count; ++i)
    {
        ASSERT_NE(moved[i], nullptr) << i;
        EXPECT_NE(moved[i], blocks[i]) << "the spread heap always moves a block";
        EXPECT_EQ(std::string(reinterpret_cast<char*>(moved[i]), 64), std::string(64, char(i + 1))) << i;
        EXPECT_TRUE(allocator.Owns(moved[i])) << i;
        EXPECT_FALSE(allocator.Owns(blocks[i])) << i;
        EXPECT_EQ(allocator.BlockSize(moved[i]), 200u);
    }
    EXPECT_EQ(allocator.AllocationCount(), count);
    {
        SpreadHeap::Active active;
        for (unsigned char* block : moved)
            allocator.Deallocate(block);
    }
    // The count old blocks given up by the reallocations, plus the count moved blocks freed just
    // above.
    EXPECT_EQ(spread.Freed(), 2 * count) << "every block went back to the heap it came from";
    for (unsigned char* block : moved)
        EXPECT_FALSE(allocator.Owns(block));
    EXPECT_EQ(allocator.AllocationCount(), 0);
    EXPECT_EQ(allocator.UsedBytes(), 0u);
    // Still the one warning from the first allocations; moving and freeing have not repeated it.
    EXPECT_EQ(capture.Lines().size(), 1u);
}

// A block freed on the home thread serves the next request of its 16-byte class, whatever
// its first size, alignment or reallocations were; it is owned by nobody while it waits, and
// its whole class is usable (the sanitizer build sees a write past its room).
TEST(DefaultAllocatorTest, FreedSmallBlockServesItsClassWithFullRoom)
{
    // The first request is described by first and align, a reallocTo of 0 means no reallocation,
    // and later is a size in the class the freed block ends up in.
    struct Case { size_t first; int align; size_t reallocTo; size_t later; };
    // The class is the block's current size rounded up to 16, not its first size: 3000 reallocated
    // to 700 belongs to class 704, 17 to class 32, and both 1025 and 1040 to class 1040. A request
    // of 0 bytes lands in class 16.
    const Case cases[] = {
        {1, 16, 0, 16},    {0, 16, 0, 16},     {1040, 16, 0, 1025}, {20, 16, 40, 48},
        {3000, 16, 700, 704}, {100, 64, 0, 112}, {17, 16, 0, 32},
    };
    for (const Case& c : cases)
    {
        DefaultAllocator allocator("test");
        void* block = allocator.Allocate(c.first, c.align);
        ASSERT_NE(block, nullptr);
        if (c.reallocTo)
            block = allocator.Reallocate(block, c.reallocTo, c.align);
        allocator.Deallocate(block);
        EXPECT_FALSE(allocator.Owns(block)) << c.first;
        EXPECT_FALSE(allocator.DeallocateIfOwned(block)) << c.first;
        EXPECT_EQ(allocator.CachedBlockCount(), 1) << c.first;
        EXPECT_EQ(allocator.AllocationCount(), 0);
        EXPECT_EQ(allocator.UsedBytes(), 0u);

        // Asked first, while the freed block is still waiting. If a request one class up took it,
        // the same-class request that follows would find nothing to reuse.
        void* other = allocator.Allocate(c.later + 16, 16);
        EXPECT_NE(other, block) << "the next class up does not take it, " << c.first;
        void* again = allocator.Allocate(c.later, 16);
        EXPECT_EQ(again, block) << c.first;
        EXPECT_TRUE(allocator.Owns(again));
        EXPECT_EQ(allocator.BlockSize(again), c.later);
        EXPECT_EQ(allocator.CachedBlockCount(), 0);
        memset(again, 'x', c.later);
        // Both live blocks count at their requested sizes, later and later + 16, and TotalBytes
        // adds 23 for each. A reused block is thus counted like a fresh one.
        EXPECT_EQ(allocator.UsedBytes(), c.later + c.later + 16);
        EXPECT_EQ(allocator.AllocationCount(), 2);
        EXPECT_EQ(allocator.TotalBytes(), c.later + c.later + 16 + 2 * 23);
        EXPECT_TRUE(allocator.DeallocateIfOwned(again));
        allocator.Deallocate(other);
        EXPECT_EQ(allocator.AllocationCount(), 0);
    }
}

// A class keeps 8 KiB of blocks (at least 8) and sends the rest back to the C heap; the kept
// ones count as overhead until the final frame hands them back. While test hooks serve the
// allocator nothing is kept, so each block returns to the heap it came from.
TEST(DefaultAllocatorTest, FreeListsAreBoundedAndEmptiedByTheFinalFrame)
{
    // The kept figures fit the smallest count that reaches 8 KiB: 512 × 16 is 8192 exactly. A size
    // of 1000 is class 1008, where 8 × 1008 = 8064 falls short, hence 9. For 1040, 8 blocks
    // already make 8320.
    struct Case { size_t size; int kept; };
    for (const Case& c : {Case{16, 512}, Case{1000, 9}, Case{1040, 8}})
    {
        DefaultAllocator allocator("test");
        std::vector<void*> blocks;
        // Twice what the list holds, so one half is kept and the other goes back.
        for (int i = 0; i < 2 * c.kept; ++i)
            blocks.push_back(allocator.Allocate(c.size, 16));
        size_t overheadLive = allocator.OverheadBytes();
        for (void* block : blocks)
            allocator.Deallocate(block);
        EXPECT_EQ(allocator.CachedBlockCount(), c.kept) << c.size;
        EXPECT_EQ(allocator.AllocationCount(), 0);
        EXPECT_EQ(allocator.TotalBytes(), 0u);
        EXPECT_EQ(allocator.PeakBytes(), 2 * c.kept * c.size);
        size_t classBytes = (c.size + 15) / 16 * 16;
        size_t overheadListed = allocator.OverheadBytes();
        // Freeing takes away 23 bytes of overhead for each of the 2 × kept blocks and adds the
        // full class size for each block on the list. For size 16 that is −1024 × 23 + 512 × 16.
        // The address tables stay in the figure unchanged.
        EXPECT_EQ(overheadListed, overheadLive - 2 * c.kept * 23 + c.kept * classBytes) << c.size;
        allocator.EndOfFrame(false);
        EXPECT_EQ(allocator.CachedBlockCount(), c.kept) << "kept from frame to frame";
        allocator.EndOfFrame(true);
        EXPECT_EQ(allocator.CachedBlockCount(), 0);
        EXPECT_EQ(allocator.OverheadBytes(), overheadListed - c.kept * classBytes);
        for (void* block : blocks)
            EXPECT_FALSE(allocator.Owns(block));

        // The limit is far above these sizes, so the request succeeds. Having hooks installed is
        // what turns keeping off.
        FailLargeRequests hooks(MiB);
        void* hooked = allocator.Allocate(c.size, 16);
        allocator.Deallocate(hooked);
        EXPECT_EQ(allocator.CachedBlockCount(), 0) << c.size;
    }
}

// The heaps ask whether the C library serves them through a flag kept beside the hooks: it
// follows every change of the hooks, whichever way they are named.
TEST(LowLevelHooksTest, TheLibraryFlagFollowsTheHooksInForce)
{
    // Passing null selects the C library, and the call returns the hooks it replaced, which are
    // put back at the end.
    const LowLevelAllocatorHooks* first = SetLowLevelAllocatorHooks(nullptr);
    ASSERT_TRUE(LowLevelAllocator::IsCLibrary());
    struct Case
    {
        // The table repeats some entries in a row, to check that setting the hooks already in
        // force leaves the flag as it was.
        const LowLevelAllocatorHooks* set;
        bool library;
    } cases[] = {{&kFailingHooks, false}, {&kFailingHooks, false},          {nullptr, true},
                 {&kFailingHooks, false}, {&CLibraryAllocatorHooks(), true}, {&CLibraryAllocatorHooks(), true}};
    for (const Case& c : cases)
    {
        SetLowLevelAllocatorHooks(c.set);
        EXPECT_EQ(LowLevelAllocator::IsCLibrary(), c.library) << (c.set == &kFailingHooks);
        // Setting the same hooks a second time returns the ones just set. After a null this must
        // be the address of the C library's own table, which shows that null is turned into that
        // table rather than stored.
        EXPECT_EQ(&CLibraryAllocatorHooks() == SetLowLevelAllocatorHooks(c.set), c.library);
    }
    SetLowLevelAllocatorHooks(first);
    EXPECT_TRUE(LowLevelAllocator::IsCLibrary());
}

// A heap whose home lists could not be made says so (the router then never pops from it
// inline) and still serves and counts every block, keeping none.
TEST(DefaultAllocatorTest, AHeapWithoutHomeListsServesWithoutThem)
{
    // The C library's functions, except that the zeroing allocation fails. The table is static, so
    // its address stays valid for as long as the hooks are in force.
    static const LowLevelAllocatorHooks kNoCalloc = {&malloc, &realloc, &free,
                                                     [](size_t, size_t) -> void* { return nullptr; },
                                                     CLibraryAllocatorHooks().alignedMalloc};
    // In force just while bare is built: its request for the home lists fails, while the blocks it
    // allocates later are served by the earlier hooks.
    const LowLevelAllocatorHooks* previous = SetLowLevelAllocatorHooks(&kNoCalloc);
    DefaultAllocator bare("bare");
    SetLowLevelAllocatorHooks(previous);
    DefaultAllocator listed("listed");
    EXPECT_FALSE(bare.HasHomeLists());
    EXPECT_TRUE(listed.HasHomeLists());

    std::vector<void*> blocks;
    // Sizes from the 16-byte classes, which a heap with home lists would keep when its home thread
    // frees them.
    for (size_t size : {1, 48, 1040})
        blocks.push_back(bare.Allocate(size, 16));
    for (void* block : blocks)
        ASSERT_NE(block, nullptr);
    EXPECT_EQ(bare.AllocationCount(), 3);
    EXPECT_EQ(bare.UsedBytes(), 1 + 48 + 1040u);
    for (void* block : blocks)
        bare.Deallocate(block);
    EXPECT_EQ(bare.CachedBlockCount(), 0);
    EXPECT_EQ(bare.AllocationCount(), 0);
    EXPECT_EQ(bare.UsedBytes(), 0u);
    EXPECT_EQ(bare.PeakBytes(), 1 + 48 + 1040u);
}

// Blocks made on the home thread and freed on another, and the reverse: the counters and the
// peak follow every block, only the home thread keeps freed blocks, and it reuses those that
// another thread made.
TEST(DefaultAllocatorTest, BlocksCrossBetweenTheHomeThreadAndOthers)
{
    DefaultAllocator allocator("test");
    std::vector<void*> home;
    for (int i = 0; i < 8; ++i)
        home.push_back(allocator.Allocate(100, 16));
    std::vector<void*> made;
    std::thread([&] {
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(allocator.DeallocateIfOwned(home[i]));
        for (int i = 0; i < 4; ++i)
            made.push_back(allocator.Allocate(200, 16));
        EXPECT_FALSE(allocator.Owns(home[0]));
    }).join();
    EXPECT_EQ(allocator.CachedBlockCount(), 0) << "another thread keeps nothing";
    EXPECT_EQ(allocator.AllocationCount(), 8);
    EXPECT_EQ(allocator.UsedBytes(), 4 * 100 + 4 * 200u);
    // 800 bytes were live before the thread ran, 400 after its four frees and 1200 after its four
    // blocks of 200, so this peak was set by the other thread.
    EXPECT_EQ(allocator.PeakBytes(), 4 * 100 + 4 * 200u);
    for (void* block : made)
        allocator.Deallocate(block);
    // Kept although another thread made them: what decides is which thread frees a block, not
    // which one allocated it.
    EXPECT_EQ(allocator.CachedBlockCount(), 4);
    void* reused = allocator.Allocate(200, 16);
    // The block freed last is handed out first.
    EXPECT_EQ(reused, made.back());
    EXPECT_EQ(allocator.UsedBytes(), 4 * 100 + 200u);
    EXPECT_EQ(allocator.AllocationCount(), 5);
    allocator.Deallocate(reused);
    for (int i = 4; i < 8; ++i)
        allocator.Deallocate(home[i]);
    EXPECT_EQ(allocator.AllocationCount(), 0);
    EXPECT_EQ(allocator.PeakBytes(), 4 * 100 + 4 * 200u);
}

// The home thread allocating, freeing and reusing kept blocks while other threads free what it
// hands them and hand back blocks of their own: every block arrives intact, and the counters
// end at nothing.
TEST(DefaultAllocatorTest, HomeThreadAndOthersTradeBlocks)
{
    DefaultAllocator allocator("shared");
    const int kWorkers = 3;
    const int kRounds = 200;
    std::mutex lock;
    // The lock guards the two queues. The blocks need none, since a block is touched by one side
    // at a time, the one that currently holds its pointer.
    std::vector<std::pair<unsigned char*, size_t>> toWorkers, toHome;
    std::atomic<int> faults{0};
    auto intact = [&](unsigned char* block, size_t size, unsigned char fill) {
        for (size_t i = 0; i < size; ++i)
            if (block[i] != fill)
                return false;
        return true;
    };
    // Takes what the other side handed over and frees it, counting blocks that arrived changed or
    // were not the allocator's.
    auto freeArrived = [&](std::vector<std::pair<unsigned char*, size_t>>& queue, unsigned char fill) {
        std::vector<std::pair<unsigned char*, size_t>> taken;
        {
            std::lock_guard<std::mutex> guard(lock);
            // The swap takes the whole queue in one short locked step, so checking and freeing run
            // outside the lock and the threads can meet inside the allocator.
            taken.swap(queue);
        }
        // A changed block is counted but not freed, because the second condition is then skipped;
        // the final allocation count would show it as well.
        for (auto [block, size] : taken)
            if (!intact(block, size, fill) || !allocator.DeallocateIfOwned(block))
                ++faults;
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            std::mt19937 random(5 + w);
            for (int round = 0; round < kRounds; ++round)
            {
                freeArrived(toWorkers, 0xA1);
                const size_t size = 1 + random() % 1040;
                auto* block = static_cast<unsigned char*>(allocator.Allocate(size, 16));
                // 0xB2 marks blocks made by a worker and 0xA1 those made by the home thread, so
                // each side knows which fill to expect from the other.
                memset(block, 0xB2, size);
                // Taken once the block is filled, and released at the end of the round, so the
                // lock covers the push alone.
                std::lock_guard<std::mutex> guard(lock);
                toHome.emplace_back(block, size);
            }
        });
    std::mt19937 random(3);
    for (int round = 0; round < kRounds; ++round)
    {
        freeArrived(toHome, 0xB2);
        std::vector<std::pair<unsigned char*, size_t>> made;
        for (int i = 0; i < 4; ++i)
        {
            const size_t size = 1 + random() % 1040;
            auto* block = static_cast<unsigned char*>(allocator.Allocate(size, 16));
            memset(block, 0xA1, size);
            made.emplace_back(block, size);
        }
        // One block per round is freed right away on the home thread. It goes onto the home list
        // while there is room, so later rounds mix reused blocks with traded ones.
        allocator.Deallocate(made.back().first);
        made.pop_back();
        std::lock_guard<std::mutex> guard(lock);
        toWorkers.insert(toWorkers.end(), made.begin(), made.end());
    }
    for (std::thread& worker : workers)
        worker.join();
    // Whatever was handed over after the last pickup is still live and is freed here by the home
    // thread. The braces copy the queues, which is enough, as just the pointers are needed.
    for (auto& queue : {toWorkers, toHome})
        for (auto [block, size] : queue)
            allocator.Deallocate(block);
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(allocator.AllocationCount(), 0);
    EXPECT_EQ(allocator.UsedBytes(), 0u);
    EXPECT_GT(allocator.CachedBlockCount(), 0) << "the home thread kept some of what it freed";
}

// With a keep budget, what the home thread's full lists and other threads free is kept for any
// thread, up to the budget: another thread's requests take those blocks back (no C heap), the
// home thread refills its list from them in runs, the counters follow every block, and the
// final frame gives everything back.
TEST(DefaultAllocatorTest, BlocksBeyondTheHomeListsAreKeptForEveryThreadWithinTheBudget)
{
    const size_t kBudget = 64 * KiB;
    const size_t kSize = 56; // class of 64 bytes: the home list keeps 128, the budget 1,024
    DefaultAllocator allocator("objects", kBudget);
    std::vector<void*> blocks;
    // Once freed, the 2000 blocks split into 128 on the home list, 1024 in the shared store (64
    // KiB / 64) and 848 that return to the C heap.
    for (int i = 0; i < 2000; ++i)
        blocks.push_back(allocator.Allocate(kSize, 16));
    const size_t overheadLive = allocator.OverheadBytes();
    for (void* block : blocks)
        allocator.Deallocate(block);
    EXPECT_EQ(allocator.CachedBlockCount(), 128);
    EXPECT_EQ(allocator.KeptBlockCount(), 1024);
    EXPECT_EQ(allocator.KeptBytes(), kBudget);
    EXPECT_EQ(allocator.AllocationCount(), 0);
    EXPECT_EQ(allocator.UsedBytes(), 0u);
    // Waiting blocks count as overhead at their class size, 128 × 64 plus the whole budget, while
    // the 23 bytes of each of the 2000 freed blocks drop out.
    EXPECT_EQ(allocator.OverheadBytes(), overheadLive - 2000 * 23 + 128 * 64 + kBudget);
    for (void* block : blocks)
        EXPECT_FALSE(allocator.Owns(block));

    // Another thread takes kept blocks, then the C heap's once they run out.
    std::vector<void*> made;
    std::thread([&] {
        // A request of 64 bytes, another size of the same class, so the blocks first made for 56
        // bytes fit.
        for (int i = 0; i < 1100; ++i)
            made.push_back(allocator.Allocate(kSize + 8, 16));
    }).join();
    const std::vector<void*> sorted = [&] {
        std::vector<void*> copy = blocks;
        std::sort(copy.begin(), copy.end());
        return copy;
    }();
    int reused = 0;
    for (void* block : made)
    {
        reused += std::binary_search(sorted.begin(), sorted.end(), block);
        EXPECT_TRUE(allocator.Owns(block));
        EXPECT_EQ(allocator.BlockSize(block), kSize + 8);
    }
    // At least 1024 rather than exactly that many: the C heap may serve the last 76 requests with
    // some of the 848 addresses it got back.
    EXPECT_GE(reused, 1024);
    EXPECT_EQ(allocator.KeptBlockCount(), 0);
    EXPECT_EQ(allocator.AllocationCount(), 1100);
    EXPECT_EQ(allocator.UsedBytes(), 1100 * (kSize + 8));

    // Freed on another thread: kept again, up to the budget.
    std::thread([&] {
        for (void* block : made)
            EXPECT_TRUE(allocator.DeallocateIfOwned(block));
    }).join();
    EXPECT_EQ(allocator.KeptBlockCount(), 1024);
    EXPECT_EQ(allocator.AllocationCount(), 0);

    // The home thread uses its own list, then takes a kept block and a run for its list.
    std::vector<void*> again;
    // The first 128 requests drain the home list. The next one takes a kept block for itself and
    // moves 4 KiB worth, 64 blocks, onto the list, leaving 1024 − 1 − 64 = 959 kept.
    for (int i = 0; i < 129; ++i)
        again.push_back(allocator.Allocate(kSize, 16));
    EXPECT_EQ(allocator.CachedBlockCount(), 8 * 1024 / 2 / 64);
    EXPECT_EQ(allocator.KeptBlockCount(), 1024 - 1 - 8 * 1024 / 2 / 64);
    EXPECT_EQ(allocator.AllocationCount(), 129);
    for (void* block : again)
        allocator.Deallocate(block);

    allocator.EndOfFrame(true);
    EXPECT_EQ(allocator.CachedBlockCount(), 0);
    EXPECT_EQ(allocator.KeptBlockCount(), 0);
    EXPECT_EQ(allocator.KeptBytes(), 0u);
    EXPECT_EQ(allocator.AllocationCount(), 0);

    // Requests the kept blocks do not serve are unchanged: other alignments, large blocks.
    void* aligned = allocator.Allocate(kSize, 64);
    EXPECT_TRUE(IsAligned(aligned, 64));
    allocator.Deallocate(aligned);
}

// Kept blocks taken back in turns by another thread (one per request) and by the home thread (a
// refill of its list: the block asked for and up to half of what the list holds): each kept
// block comes back exactly once, the counts follow every take, blocks still waiting stay
// poisoned in the sanitizer build, and what is left goes back with the final frame. The budgets
// leave a part-filled remainder beside whole refills.
TEST(DefaultAllocatorTest, KeptBlocksComeBackOnceEachWhicheverThreadTakesThem)
{
    struct Case { size_t size; int kept; };
    // A whole refill uses one block for the request plus a run for the list: 65 in the 64-byte
    // class, 4 in the 1040-byte class and 257 in the 16-byte class. The added 20, 2 and 100 are
    // the part-filled remainders.
    for (const Case& c : {Case{56, 3 * 65 + 20}, Case{1040, 4 * 4 + 2}, Case{16, 257 + 100}})
    {
        const size_t classBytes = (c.size + 15) / 16 * 16;
        const int homeHolds = std::max<int>(8, static_cast<int>(8 * KiB / classBytes));
        const int refill = static_cast<int>(4 * KiB / classBytes);
        // The budget is exactly c.kept blocks, so freeing homeHolds + c.kept of them fills both
        // stores and sends nothing to the C heap.
        DefaultAllocator allocator("objects", c.kept * classBytes);
        std::vector<void*> freed;
        for (int i = 0; i < homeHolds + c.kept; ++i)
            freed.push_back(allocator.Allocate(c.size, 16));
        for (void* block : freed)
            allocator.Deallocate(block);
        ASSERT_EQ(allocator.CachedBlockCount(), homeHolds) << c.size;
        ASSERT_EQ(allocator.KeptBlockCount(), c.kept) << c.size;

        std::vector<void*> taken;
        auto take = [&](int count) {
            for (int i = 0; i < count; ++i)
                taken.push_back(allocator.Allocate(c.size, 16));
        };
        // Runs take on another thread and joins before returning, so the shared vector needs no
        // lock.
        auto takeAway = [&](int count) { std::thread([&] { take(count); }).join(); };
        auto expectWaitingPoisoned = [&] {
#if defined(__SANITIZE_ADDRESS__)
            std::vector<void*> live = taken;
            std::sort(live.begin(), live.end());
            // The sanitizer call returns the first poisoned address in the range, so equality with
            // block means that the poison starts at its first byte.
            for (void* block : freed)
                if (!std::binary_search(live.begin(), live.end(), block))
                    EXPECT_EQ(__asan_region_is_poisoned(block, classBytes), block) << c.size;
#endif
        };
        // Empties the home list, which is used before the shared store; from here on requests have
        // to reach the kept blocks.
        take(homeHolds);
        int kept = c.kept;
        // Each pass takes up to three blocks on another thread and then one at home, which refills
        // the home list. For size 56 the kept count runs 215, 212, 147, 144, 79, 76, 11, 8, 0,
        // with the last refill moving just 7.
        while (kept > 0)
        {
            const int away = std::min(kept, 3);
            takeAway(away);
            kept -= away;
            ASSERT_EQ(allocator.KeptBlockCount(), kept) << c.size;
            ASSERT_EQ(allocator.CachedBlockCount(), 0);
            if (kept == 0)
                break;
            // One kept block answers the request itself, so at most kept − 1 remain to be moved.
            const int moved = std::min(refill, kept - 1);
            take(1);
            kept -= 1 + moved;
            ASSERT_EQ(allocator.KeptBlockCount(), kept) << c.size;
            ASSERT_EQ(allocator.CachedBlockCount(), moved) << c.size;
            expectWaitingPoisoned();
            // Uses up the refilled list, so that the next pass finds it empty again and its home
            // request triggers another refill.
            take(moved);
            ASSERT_EQ(allocator.AllocationCount(), static_cast<int>(taken.size()));
            ASSERT_EQ(allocator.UsedBytes(), taken.size() * c.size);
        }
        // Both stores are empty by now. One more request on either thread has to come from the C
        // heap and must leave the kept figures at 0.
        take(1);
        takeAway(1);
        EXPECT_EQ(allocator.KeptBlockCount(), 0);
        EXPECT_EQ(allocator.KeptBytes(), 0u);

        std::vector<void*> sortedTaken = taken;
        std::sort(sortedTaken.begin(), sortedTaken.end());
        EXPECT_EQ(std::adjacent_find(sortedTaken.begin(), sortedTaken.end()), sortedTaken.end())
            << "a block handed out twice, " << c.size;
        std::sort(freed.begin(), freed.end());
        int reused = 0;
        for (void* block : sortedTaken)
            reused += std::binary_search(freed.begin(), freed.end(), block);
        // The match is exact because nothing has been freed since the takes began: the two extra
        // blocks cannot share an address with any of the reused ones.
        EXPECT_EQ(reused, homeHolds + c.kept) << c.size;

        for (void* block : taken)
            allocator.Deallocate(block);
        EXPECT_EQ(allocator.AllocationCount(), 0);
        allocator.EndOfFrame(true);
        EXPECT_EQ(allocator.KeptBlockCount(), 0);
        EXPECT_EQ(allocator.CachedBlockCount(), 0);
    }
}

// Threads trading blocks through the kept store with a budget small enough to fill and run dry:
// every block arrives intact and the counters end at nothing.
TEST(DefaultAllocatorTest, KeptBlocksTravelBetweenThreadsIntact)
{
    // A budget of 4 KiB holds 19 blocks of the 208-byte class, while a worker usually frees 17
    // blocks in one go, so the store can both overflow and run out during the test.
    DefaultAllocator allocator("objects", 4 * KiB);
    std::atomic<int> faults{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&, w] {
            std::mt19937 random(11 + w);
            std::vector<std::pair<unsigned char*, size_t>> mine;
            for (int round = 0; round < 400; ++round)
            {
                const size_t size = 1 + random() % 200;
                auto* block = static_cast<unsigned char*>(allocator.Allocate(size, 16));
                memset(block, 0x30 + w, size);
                mine.emplace_back(block, size);
                // Blocks are held until 17 have gathered, or until the last round, so they live
                // through the other threads' traffic before their contents are checked.
                if (mine.size() > 16 || round == 399)
                    for (auto [held, heldSize] : mine)
                    {
                        for (size_t i = 0; i < heldSize; ++i)
                            if (held[i] != 0x30 + w)
                            {
                                ++faults;
                                break;
                            }
                        allocator.Deallocate(held);
                    }
                if (mine.size() > 16 || round == 399)
                    mine.clear();
            }
        });
    for (int round = 0; round < 400; ++round)
    {
        // The home thread allocates and frees at once, which mixes its own list into the workers'
        // traffic.
        void* block = allocator.Allocate(1 + round % 200, 16);
        allocator.Deallocate(block);
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(allocator.AllocationCount(), 0);
    EXPECT_EQ(allocator.UsedBytes(), 0u);
    // What remains depends on timing, so just the upper limit is checked.
    EXPECT_LE(allocator.KeptBytes(), 4 * KiB);
}

// A block kept for every thread is a freed one too: freeing it again stops the process, and in
// the sanitizer build touching it is reported.
TEST(DefaultAllocatorDeathTest, BlockKeptForEveryThreadIsStillFreed)
{
    DefaultAllocator allocator("objects", 64 * KiB);
    char* block = static_cast<char*>(allocator.Allocate(64, 16));
    // Freed away from the home thread, so the block goes to the shared store instead of the home
    // list. The join ensures that this has happened before the count is read.
    std::thread([&] { allocator.Deallocate(block); }).join();
    ASSERT_EQ(allocator.KeptBlockCount(), 1);
    // The statement runs in a child process, so the parent's allocator still holds the freed block
    // afterwards. An empty pattern accepts any output.
    EXPECT_DEATH(allocator.Deallocate(block), "");
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_DEATH(block[40] = 1, "use-after-poison");
#endif
}

// A kept block is still a freed one: freeing it again stops the process, and in the
// sanitizer build touching it is reported.
TEST(DefaultAllocatorDeathTest, KeptBlockIsStillFreed)
{
    DefaultAllocator allocator("test");
    char* block = static_cast<char*>(allocator.Allocate(64, 16));
    // Without a budget and on the home thread, the block waits on the home list, the other place
    // where a freed block can rest.
    allocator.Deallocate(block);
    EXPECT_DEATH(allocator.Deallocate(block), "");
#if defined(__SANITIZE_ADDRESS__)
    // Offset 40 lies within the 64 bytes, so the report concerns the freed state and not a write
    // past the end.
    EXPECT_DEATH(block[40] = 1, "use-after-poison");
#endif
}

TEST(PoolHeapTest, RequestsAreRoundedToTheSecondLevelBoundary)
{
    struct Case { size_t size; int align; size_t rounded; };
    // Small sizes go up to a multiple of 16. For larger ones the step is 1/32 of the power of two
    // below the size: 5000 uses 4096 / 32 = 128 and becomes 40 × 128 = 5120, and 300 KiB uses
    // 262144 / 32 = 8192 and becomes 38 × 8192 = 311296. An alignment of 64 takes 1000 to 1024
    // instead of 1008.
    const Case cases[] = {
        {1, 16, 16},     {32, 16, 32},    {33, 16, 48},     {100, 16, 112},       {1000, 16, 1008},
        {1000, 64, 1024}, {5000, 16, 5120}, {300 * KiB, 16, 311296},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PoolHeap::RoundedRequestSize(c.size, c.align), c.rounded) << c.size << "@" << c.align;

    PoolHeap heap(MiB, 0, true, nullptr, "pools");
    void* block = heap.Allocate(1000, 16);
    EXPECT_EQ(heap.BlockSize(block), 1008u) << "what TLSF was asked for";
    // The rounded size is counted here, unlike in the default heap, which counts the size
    // requested.
    EXPECT_EQ(heap.UsedBytes(), 1008u);
    heap.Deallocate(block);
}

TEST(PoolHeapTest, PoolsAndLargeAllocationsFollowTheRequestSize)
{
    PoolHeap heap(MiB, 0, true, nullptr, "pools");
    std::vector<void*> blocks;
    // A request of the pool size or more never touches a pool.
    void* huge = heap.Allocate(MiB, 16);
    EXPECT_EQ(heap.PoolCount(), 0);
    EXPECT_EQ(heap.BlockSize(huge), MiB);
    EXPECT_EQ(heap.TotalBytes(), MiB);

    // 100 KiB blocks fill a first pool, then a second.
    std::vector<void*> inFirst;
    // Runs until a second pool appears. The block that opened it goes into blocks but not into
    // inFirst, so inFirst names blocks of the older pool alone.
    while (heap.PoolCount() < 2)
    {
        blocks.push_back(heap.Allocate(100 * KiB, 16));
        if (heap.PoolCount() == 1)
            inFirst.push_back(blocks.back());
    }
    // Fills the second pool until a third opens. Giving back the block that opened it leaves two
    // pools with no room for another 100 KiB.
    while (heap.PoolCount() < 3)
        blocks.push_back(heap.Allocate(100 * KiB, 16));
    heap.Deallocate(blocks.back());
    blocks.pop_back();
    EXPECT_EQ(heap.PoolCount(), 2) << "a pool goes as soon as its last block does";

    // Both pools are full. A hole in the older one serves the next request before any new
    // pool (two blocks wide: TLSF looks one size class up for an aligned request).
    ASSERT_GE(inFirst.size(), 4u);
    heap.Deallocate(inFirst[1]);
    heap.Deallocate(inFirst[2]);
    char* reused = static_cast<char*>(heap.Allocate(100 * KiB, 16));
    // The new block has to lie in the hole. The 64 bytes of slack allow it to start slightly
    // before the first freed block.
    EXPECT_GE(reused, static_cast<char*>(inFirst[1]) - 64);
    EXPECT_LE(reused, static_cast<char*>(inFirst[2]));
    EXPECT_EQ(heap.PoolCount(), 2);
    // With no room anywhere, a new pool.
    blocks.push_back(heap.Allocate(100 * KiB, 16));
    EXPECT_EQ(heap.PoolCount(), 3);
    // Three pools plus the 1 MiB block, which is counted although it belongs to no pool.
    EXPECT_EQ(heap.TotalBytes(), 3 * MiB + MiB);

    // 300 KiB is a quarter of the pool or more: tried in the front pool only, then large.
    bool wentLarge = false;
    // Five rounded requests need about 1.5 MiB, more than a whole pool, so one of them has to go
    // to the large path.
    for (int i = 0; i < 5 && !wentLarge; ++i)
    {
        void* block = heap.Allocate(300 * KiB, 16);
        blocks.push_back(block);
        // The reported size tells the path taken: a large block reports exactly 307200 bytes, a
        // pool block the rounded 311296.
        wentLarge = heap.BlockSize(block) == 300 * KiB;
        if (!wentLarge)
        {
            EXPECT_EQ(heap.BlockSize(block), PoolHeap::RoundedRequestSize(300 * KiB, 16));
        }
    }
    EXPECT_TRUE(wentLarge);
    EXPECT_EQ(heap.PoolCount(), 3) << "no new pool for a quarter-pool request";
    EXPECT_TRUE(heap.SelfCheck());

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        // Skips the two blocks already freed to make the hole. The block now placed there is freed
        // separately below.
        if (blocks[i] != inFirst[1] && blocks[i] != inFirst[2])
        {
            EXPECT_TRUE(heap.DeallocateIfOwned(blocks[i]));
        }
    }
    EXPECT_TRUE(heap.DeallocateIfOwned(reused));
    EXPECT_TRUE(heap.DeallocateIfOwned(huge));
    EXPECT_FALSE(heap.DeallocateIfOwned(&huge)) << "not ours";
    EXPECT_EQ(heap.PoolCount(), 0);
    EXPECT_EQ(heap.TotalBytes(), 0u);
    EXPECT_EQ(heap.UsedBytes(), 0u);
    EXPECT_EQ(heap.AllocationCount(), 0);
    EXPECT_EQ(heap.OverheadBytes(), 0u);
}

TEST(PoolHeapTest, FailingLargeAllocationProbesFourTimesThenGivesUp)
{
    PoolHeap heap(MiB, 0, true, nullptr, "pools");
    LogCapture capture;
    // The 4 MiB request fails while this guard lives. A line is logged for each of the four
    // attempts and a closing one before null is returned.
    FailLargeRequests fail(2 * MiB);
    EXPECT_EQ(heap.Allocate(4 * MiB, 16), nullptr);
    std::vector<std::string> expected;
    for (int n = 1; n <= 4; ++n)
        expected.push_back("DynamicHeapAllocator allocation probe " + std::to_string(n) +
                           " failed - Could not get memory for large allocation 4194304.\n");
    expected.push_back("DynamicHeapAllocator out of memory - Could not get memory for large allocation 4194304!\n");
    // Whole lists are compared, so the number, the order and the exact text of the lines all
    // matter.
    std::vector<std::string> texts;
    for (const CapturedLine& line : capture.Lines())
        texts.push_back(line.text);
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(heap.AllocationCount(), 0);
}

TEST(PoolHeapTest, FailingPoolMemoryHalvesThePoolThenFallsBackToLarge)
{
    PoolHeap heap(MiB, 0, true, nullptr, "pools");
    {
        FailLargeRequests fail(MiB);  // a full pool cannot be had, half of one can
        void* block = heap.Allocate(1000, 16);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(heap.PoolCount(), 1);
        EXPECT_EQ(heap.TotalBytes(), MiB / 2);
        // Freed while the guard is still alive, so the half-size pool is released under the same
        // hooks that supplied it.
        heap.Deallocate(block);
    }
    EXPECT_EQ(heap.PoolCount(), 0);
}

TEST(PoolHeapTest, ReallocGrowsInPlaceMovesAndLeavesTheOldBlockOnFailure)
{
    PoolHeap heap(MiB, 0, true, nullptr, "pools");
    unsigned char* block = static_cast<unsigned char*>(heap.Allocate(100, 16));
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<unsigned char>(i);
    unsigned char* grown = static_cast<unsigned char*>(heap.Reallocate(block, 400, 16));
    EXPECT_EQ(grown, block) << "the following space is free";
    // The counter must follow the grown block, not the sum of its old and new sizes.
    EXPECT_EQ(heap.UsedBytes(), heap.BlockSize(grown));
    // Into the large path and back.
    unsigned char* large = static_cast<unsigned char*>(heap.Reallocate(grown, 2 * MiB, 16));
    ASSERT_NE(large, nullptr);
    // 2 MiB is more than a pool holds, so the data has moved to a large block, and the pool went
    // away with its last block.
    EXPECT_EQ(heap.PoolCount(), 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(large[i], static_cast<unsigned char>(i));
    {
        // 4 MiB is above this guard's limit, and quiet takes the log lines that the failure
        // produces. The old block must stay owned and intact, as the next step reads it.
        FailLargeRequests fail(3 * MiB);
        LogCapture quiet;
        EXPECT_EQ(heap.Reallocate(large, 4 * MiB, 16), nullptr);
    }
    EXPECT_TRUE(heap.Owns(large));
    // 50 bytes are a pool-sized request again, so this leaves the large path; the first 50 bytes
    // must survive the shrink.
    unsigned char* small = static_cast<unsigned char*>(heap.Reallocate(large, 50, 16));
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(small[i], static_cast<unsigned char>(i));
    // Reallocating to 0 bytes frees the block and returns null.
    EXPECT_EQ(heap.Reallocate(small, 0, 16), nullptr);
    EXPECT_EQ(heap.AllocationCount(), 0);
}

TEST(PoolHeapTest, RandomTrafficKeepsEveryBlockIntactAndTheHeapConsistent)
{
    // With pools of 256 KiB, a quarter is 64 KiB, so the occasional sizes up to 100000 bytes bring
    // the large path into the mix.
    PoolHeap heap(256 * KiB, 0, false, nullptr, "pools");
    std::mt19937 random(42);
    struct Live { unsigned char* ptr; size_t size; unsigned char fill; };
    std::vector<Live> live;
    for (int step = 0; step < 3000; ++step)
    {
        // Half of the draws allocate, three tenths free and two tenths reallocate. With nothing
        // live, a step allocates whatever was drawn.
        unsigned op = random() % 10;
        if (op < 5 || live.empty())
        {
            // About one request in eight ranges up to 100000 bytes, the others up to 2000.
            size_t size = 1 + random() % (random() % 8 == 0 ? 100000 : 2000);
            int align = 16 << (random() % 3);
            unsigned char* p = static_cast<unsigned char*>(heap.Allocate(size, align));
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(IsAligned(p, static_cast<size_t>(align)));
            unsigned char fill = static_cast<unsigned char>(random());
            memset(p, fill, size);
            live.push_back(Live{p, size, fill});
        }
        else
        {
            size_t index = random() % live.size();
            Live& entry = live[index];
            // Checked before the block is freed or reallocated, so damage done by an earlier step
            // is caught while the block is still live.
            for (size_t i = 0; i < entry.size; ++i)
                ASSERT_EQ(entry.ptr[i], entry.fill) << "step " << step;
            if (op < 8)
            {
                heap.Deallocate(entry.ptr);
                // The reference entry is no longer valid after this erase, and nothing further
                // down in the step uses it.
                live.erase(live.begin() + static_cast<ptrdiff_t>(index));
            }
            else
            {
                size_t size = 1 + random() % 5000;
                unsigned char* p = static_cast<unsigned char*>(heap.Reallocate(entry.ptr, size, 16));
                ASSERT_NE(p, nullptr);
                for (size_t i = 0; i < std::min(size, entry.size); ++i)
                    ASSERT_EQ(p[i], entry.fill);
                // Refills the whole block: a grown part has no defined contents, and the next
                // check covers the full new size.
                memset(p, entry.fill, size);
                entry.ptr = p;
                entry.size = size;
            }
        }
        if (step % 250 == 0)
        {
            ASSERT_TRUE(heap.SelfCheck()) << "step " << step;
        }
    }
    for (const Live& entry : live)
        heap.Deallocate(entry.ptr);
    EXPECT_EQ(heap.PoolCount(), 0);
    EXPECT_EQ(heap.UsedBytes(), 0u);
}

TEST(TlsfTest, PoolSmallerThanTheMinimumIsRefusedWithTheMessage)
{
    std::vector<unsigned char> memory(kTlsfMinimumPoolSize + 64);
    ::testing::internal::CaptureStdout();
    // One byte below the limit is refused with a message on standard output, while 6576 bytes are
    // accepted silently.
    EXPECT_EQ(TlsfCreateWithPool(memory.data(), 6575), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "tlsf_create: Pool size must be at least 6576 bytes.\n");

    ::testing::internal::CaptureStdout();
    TlsfControl control = TlsfCreateWithPool(memory.data(), 6576);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(control, nullptr);
    // The smallest pool holds a single 24-byte block, so even 8 bytes more are refused while it is
    // live. A TlsfCheck result of 0 means that no inconsistency was found.
    void* only = TlsfMalloc(control, 24);
    EXPECT_NE(only, nullptr) << "room for exactly one minimum block";
    EXPECT_EQ(TlsfMalloc(control, 8), nullptr);
    TlsfFree(control, only);
    EXPECT_EQ(TlsfCheck(control), 0);
}

TEST(TlsfTest, WalkerSeesUsedAndFreeBlocksAndDefaultPrints)
{
    std::vector<unsigned char> memory(64 * KiB);
    TlsfControl control = TlsfCreateWithPool(memory.data(), memory.size());
    void* a = TlsfMalloc(control, 100);
    // The alignment comes before the size in this call: 100 bytes at a multiple of 256.
    void* b = TlsfMemalign(control, 256, 100);
    EXPECT_TRUE(IsAligned(b, 256));
    std::vector<std::pair<size_t, int>> blocks;
    TlsfWalkPool(
        TlsfPool(control),
        [](void*, size_t size, int used, void* user) {
            // The lambda captures nothing and reaches the vector through the user argument, which
            // is the pointer passed as the last argument of the walk.
            static_cast<std::vector<std::pair<size_t, int>>*>(user)->push_back({size, used});
        },
        &blocks);
    int used = 0;
    size_t total = 0;
    for (auto& block : blocks)
    {
        used += block.second;
        // The reported size leaves out 8 bytes per block. With them added, the sum must equal the
        // memory less the control structure and 8 further bytes, so no space is lost between
        // blocks.
        total += block.first + 8;
    }
    EXPECT_EQ(used, 2);
    EXPECT_EQ(total, 64 * KiB - kTlsfControlSize - 8) << "the blocks tile the pool";

    ::testing::internal::CaptureStdout();
    // A null callback selects printing to standard output. Two blocks are in use and the rest of
    // the pool is free, so both kinds of line must appear.
    TlsfWalkPool(TlsfPool(control), nullptr, nullptr);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(" used size: "), std::string::npos);
    EXPECT_NE(printed.find(" free size: "), std::string::npos);
    EXPECT_EQ(printed[0], '\t');
    TlsfFree(control, a);
    TlsfFree(control, b);
    EXPECT_EQ(TlsfCheck(control), 0);
}

TEST(TlsfTest, ReallocMovesABlockThatMissesTheAlignment)
{
    std::vector<unsigned char> memory(64 * KiB);
    TlsfControl control = TlsfCreateWithPool(memory.data(), memory.size());
    unsigned char* block = nullptr;
    std::vector<void*> spacers;
    // Find a block that is 8- but not 64-aligned.
    while (!block)
    {
        // A block that happens to be 64-byte aligned is held as a spacer, so the next request gets
        // a different address.
        unsigned char* p = static_cast<unsigned char*>(TlsfMalloc(control, 40));
        if (!IsAligned(p, 64))
            block = p;
        else
            spacers.push_back(p);
    }
    memset(block, 'r', 40);
    // 30 bytes would fit where the block is, but the requested alignment forces a move, and the
    // first 30 of the 40 bytes must come along.
    unsigned char* moved = static_cast<unsigned char*>(TlsfRealloc(control, block, 30, 64));
    EXPECT_NE(moved, block);
    EXPECT_TRUE(IsAligned(moved, 64));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(moved), 30), std::string(30, 'r'));
    // An aligned block shrinks in place.
    EXPECT_EQ(TlsfRealloc(control, moved, 24, 64), moved);
    TlsfFree(control, moved);
    for (void* p : spacers)
        TlsfFree(control, p);
    EXPECT_EQ(TlsfCheck(control), 0);
}

TEST(NewDeleteAllocatorTest, OwnsOnlyWhatItHandedOut)
{
    IphoneNewLabelAllocator allocator;
    EXPECT_STREQ(allocator.GetName(), "IOS new_delete");
    char* block = static_cast<char*>(allocator.Allocate(100, 16));
    void* foreign = malloc(100);
    int local;
    // Ownership is answered for exact block starts, as in the default heap; a plain malloc block,
    // an inner address and a stack variable are not owned.
    EXPECT_TRUE(allocator.Owns(block));
    EXPECT_FALSE(allocator.Owns(block + 16));
    EXPECT_FALSE(allocator.Owns(foreign));
    EXPECT_FALSE(allocator.Owns(&local));
    EXPECT_EQ(allocator.BlockSize(block), 100u);
    EXPECT_EQ(allocator.UsedBytes(), 0u) << "its counters are never kept";

    memset(block, 'n', 100);
    // The two reallocations change size and alignment together: from 100 to 40 bytes at 64, then
    // from 40 to 4000 at 8. The first 40 bytes must survive both.
    char* moved = static_cast<char*>(allocator.Reallocate(block, 40, 64));
    EXPECT_TRUE(IsAligned(moved, 64));
    EXPECT_EQ(std::string(moved, 40), std::string(40, 'n'));
    EXPECT_EQ(allocator.BlockSize(moved), 40u);
    char* plain = static_cast<char*>(allocator.Reallocate(moved, 4000, 8));
    EXPECT_EQ(std::string(plain, 40), std::string(40, 'n'));
    EXPECT_TRUE(allocator.Owns(plain));
    allocator.Deallocate(plain);
    EXPECT_FALSE(allocator.Owns(plain));

    // Freeing only if owned leaves foreign and inner pointers alone and forgets what it frees.
    char* owned = static_cast<char*>(allocator.Allocate(48, 16));
    // A live C heap block, an address inside an owned block, a stack variable and null. The
    // refusals must have no effect, since the checks on owned and the final free rely on both
    // blocks still being live.
    for (const void* other : {static_cast<const void*>(foreign), static_cast<const void*>(owned + 16),
                              static_cast<const void*>(&local), static_cast<const void*>(nullptr)})
        EXPECT_FALSE(allocator.DeallocateIfOwned(const_cast<void*>(other)));
    EXPECT_TRUE(allocator.Owns(owned));
    EXPECT_TRUE(allocator.DeallocateIfOwned(owned));
    EXPECT_FALSE(allocator.Owns(owned));
    // Released through the C library that made it, as the allocator has refused it.
    free(foreign);
}
}
