/*
 * Drives MemoryRouter and checks which allocator serves a label, how sizes and alignments are
 * normalised, and what failure, start-up and shutdown do. A typical test allocates under a label,
 * asks FindOwningAllocator or a counter who holds the block, frees it and checks the counter
 * again. In Allocators mode the counts come from allocator objects; Direct mode has none, so
 * per-label counters are read instead. Routers from StartedRouter are private to a test, but
 * low-level hooks and log callbacks are process-wide and are taken out again after use. The two
 * tests using GetMemoryRouter share a live router and compare against earlier counts.
 */
#include "Services/Memory/Allocators.h"
#include "Services/Memory/MemoryRouter.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Services/Memory/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Collects the text between "[ " and " ]" in order of appearance, so a test can compare the
// entries of an overview without depending on byte counts that vary from run to run.
std::vector<std::string> OverviewNames(const std::string& overview)
{
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = overview.find("[ ", at)) != std::string::npos)
    {
        size_t end = overview.find(" ]", at);
        // The 2 skips the opening "[ ". For "[ Font ]" at 0, end is 6 and substr(2, 4) gives
        // "Font". Without a closing " ]", end is npos, the rest of the text becomes the last name
        // and the loop stops.
        names.push_back(overview.substr(at + 2, end - at - 2));
        at = end;
    }
    return names;
}

// Most ids are written as plain numbers, so inserting a label ahead of one of them shifts the
// names and fails here. 114 and 115 sit on either side of the border between named and custom
// labels.
TEST(MemoryLabelTest, NamesFollowIdsAndCustomLabelsPrintAsCustom)
{
    EXPECT_STREQ(MemoryLabelName(kMemDefault), "Default");
    EXPECT_STREQ(MemoryLabelName(2), "NewDelete");
    EXPECT_STREQ(MemoryLabelName(43), "BaseObject");
    EXPECT_STREQ(MemoryLabelName(97), "TempAlloc");
    EXPECT_STREQ(MemoryLabelName(100), "TempOverflow");
    EXPECT_STREQ(MemoryLabelName(114), "SketchUp");
    EXPECT_STREQ(MemoryLabelName(115), "Custom");
    EXPECT_STREQ(MemoryLabelName(900), "Custom");
}

TEST(MemoryRouterTest, OverviewListsTheStandardAllocatorsInCreationOrder)
{
    auto router = StartedRouter();
    std::string overview;
    router->AppendMemoryOverview(overview);
    // rfind with position 0 can match only at index 0, which makes this a "starts with" test.
    EXPECT_EQ(overview.rfind("Memory overview\n\n", 0), 0u);
    EXPECT_EQ(OverviewNames(overview), (std::vector<std::string>{"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete",
                                                                 "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"}));
    // The thread temp allocator is reached through its own accessor and is not among the six names
    // above. Starting the router also gave this thread its stack, of 1 MiB because it is the main
    // thread.
    ASSERT_NE(router->ThreadTempAllocator(), nullptr);
    EXPECT_STREQ(router->ThreadTempAllocator()->GetName(), "ALLOC_TEMP_THREAD");
    ASSERT_NE(router->CurrentThreadStack(), nullptr);
    EXPECT_EQ(router->CurrentThreadStack()->StackSize(), 1024u * 1024u);
}

// Pairs labels with the allocator expected behind them and checks both directions: from label to
// allocator, and from a block's address back to its owner. Several labels may share one allocator,
// so a block's address tells the allocator but not the label.
TEST(MemoryRouterTest, LabelsReachTheirAllocators)
{
    auto router = StartedRouter();
    struct Case { MemoryLabel label; const char* allocator; };
    const Case cases[] = {
        {kMemDefault, "ALLOC_DEFAULT"},      {kMemSerialization, "ALLOC_DEFAULT"}, {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemTempJobAlloc, "ALLOC_TEMP_JOB"}, {kMemNewDelete, "IOS new_delete"},   {kMemBaseObject, "ALLOC_GAMEOBJECT"},
        {kMemTexture, "ALLOC_GFX"},          {kMemVertexData, "ALLOC_GFX"},        {kMemDynamicGeometry, "ALLOC_GFX"},
        {kMemProfiler, "ALLOC_PROFILER"},    {kMemMemoryProfilerString, "ALLOC_PROFILER"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(router->AllocatorForLabel(c.label)->GetName(), c.allocator) << c.label;
        void* block = router->Allocate(40, 16, c.label, 0, "", 0);
        ASSERT_NE(block, nullptr);
        if (c.label != kMemTempJobAlloc)  // job blocks are found by their block table only
        {
            EXPECT_STREQ(router->FindOwningAllocator(block)->GetName(), c.allocator) << c.label;
        }
        router->Deallocate(block, c.label);
    }
    // A temporary block on the main thread comes from its stack.
    void* temp = router->Allocate(64, 16, kMemTempAlloc, 0, "", 0);
    // Top() is the most recent live block of the stack, so equality proves that the request did
    // not go to a heap. It is null again after the free because this was the only block on it.
    EXPECT_EQ(router->CurrentThreadStack()->Top(), temp);
    router->Deallocate(temp, kMemTempAlloc);
    EXPECT_EQ(router->CurrentThreadStack()->Top(), nullptr);
}

// An alignment is rounded up to the next multiple of 16: 1, 4 and 8 become 16, and 20 becomes 32.
// The expected values must be powers of two, because IsAligned tests them with a bit mask.
TEST(MemoryRouterTest, AlignmentIsRaisedToAMultipleOfSixteen)
{
    struct Case { int requested; size_t expected; };
    const Case cases[] = {{1, 16}, {4, 16}, {8, 16}, {16, 16}, {20, 32}, {32, 32}, {64, 64}, {4096, 4096}};
    for (MemoryRouterMode mode : {MemoryRouterMode::Allocators, MemoryRouterMode::Direct})
    {
        auto router = StartedRouter(mode);
        for (const Case& c : cases)
        {
            for (MemoryLabel label : {kMemDefault, kMemNewDelete, kMemTempAlloc, kMemBaseObject})
            {
                void* block = router->Allocate(24, c.requested, label, 0, "", 0);
                ASSERT_NE(block, nullptr);
                EXPECT_TRUE(IsAligned(block, c.expected)) << c.requested << " label " << label;
                router->Deallocate(block, label);
            }
        }
        // The normalised value is what reaches the allocator, as the failure report shows.
        LogCapture capture;
        // Declared after the router, so the C library's hooks are back before the router is
        // destroyed. The limit is 1 GiB and the request below is 2 GiB, so it is refused without
        // asking the machine for that memory.
        FailLargeRequests fail(size_t(1) << 30);
        EXPECT_EQ(router->Allocate(size_t(1) << 31, 20, kMemTexture, 0, "", 0), nullptr);
        EXPECT_NE(capture.All().find("with 32 alignment. MemoryLabel: Texture\n"), std::string::npos);
    }
}

// A request for zero bytes is treated as one byte, so the caller gets a distinct block it may
// write to and must free. Both the label counter and the allocator's block size therefore show 1,
// not 0.
TEST(MemoryRouterTest, ZeroBytesGiveAUsableBlock)
{
    for (MemoryRouterMode mode : {MemoryRouterMode::Allocators, MemoryRouterMode::Direct})
    {
        auto router = StartedRouter(mode);
        char* block = static_cast<char*>(router->Allocate(0, 16, kMemDefault, 0, "", 0));
        ASSERT_NE(block, nullptr);
        block[0] = 'x';
        if (mode == MemoryRouterMode::Direct)
        {
            EXPECT_EQ(router->LabelUsedBytes(kMemDefault), 1u);
        }
        else
        {
            EXPECT_EQ(router->FindOwningAllocator(block)->BlockSize(block), 1u);
        }
        router->Deallocate(block, kMemDefault);
    }
}

// The log callback has no parameter for a context pointer, so what it sees is gathered at
// namespace scope. A test has to clear the vector before it installs the callback.
std::vector<LogKind> g_ReportKinds;
void RecordReportKind(const std::string&, const std::string&, LogKind kind)
{
    g_ReportKinds.push_back(kind);
}
std::vector<int> g_ReportFlags;
// Keeps only the mode flags of each report; one entry per call also shows how often the hook ran.
void RecordReportFlags(std::string*, std::string*, std::string*, int, std::string*, int*, int modeFlags, int)
{
    g_ReportFlags.push_back(modeFlags);
}

// Covers both answers to a refused request: silent null with kAllocReturnNullOnFailure, otherwise
// null plus a report. The quiet request has to come first, since the check for an empty log looks
// at everything captured so far.
TEST(MemoryRouterTest, OutOfMemoryIsReportedWithOverviewUnlessAskedForNull)
{
    auto router = StartedRouter();
    LogCapture capture;
    g_ReportKinds.clear();
    g_ReportFlags.clear();
    SetScriptLogCallback(&RecordReportKind, false);
    SetLogPreprocessHook(&RecordReportFlags);
    FailLargeRequests fail(size_t(1) << 30);

    EXPECT_EQ(router->Allocate(size_t(1) << 31, 16, kMemTexture, kAllocReturnNullOnFailure, "quiet.cpp", 5), nullptr);
    EXPECT_TRUE(capture.Lines().empty());

    EXPECT_EQ(router->Allocate(size_t(1) << 31, 4, kMemTexture, 0, "loud.cpp", 77), nullptr);
    // Both callbacks are removed before the checks, because a failing ASSERT returns from the test
    // at once and would otherwise leave them installed for later tests.
    SetScriptLogCallback(nullptr, false);
    SetLogPreprocessHook(nullptr);
    // One entry, although two lines are captured below: the hook sees the report once, for the
    // pass that goes through the log as an error.
    EXPECT_EQ(g_ReportFlags, std::vector<int>{0x8011});
    std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string& text = lines[0].text;
    // The report is passed as an argument to "%s", so a percent sign in a file name or label is
    // printed and not read as a format.
    EXPECT_EQ(lines[0].format, "%s");
    // Compares the start of the text up to "used: " and no further, as the numbers after it vary.
    // The size is 1 << 31 in decimal, and the requested alignment of 4 shows up as 16.
    EXPECT_EQ(text.rfind("Could not allocate memory: System out of memory!\n"
                         "Trying to allocate: 2147483648B with 16 alignment. MemoryLabel: Texture\n"
                         "Allocation happend at: Line:77 in loud.cpp\n"
                         "Memory overview\n\n[ ALLOC_DEFAULT ] used: ",
                         0),
              0u)
        << text;
    EXPECT_EQ(OverviewNames(text).size(), 6u);
    // Then the same text goes through the log as an error, with the report's own line number.
    EXPECT_EQ(lines[1].text, text + "\n \n(Filename:  Line: 980)\n\n");
    ASSERT_EQ(g_ReportKinds.size(), 1u);
    EXPECT_EQ(g_ReportKinds[0], LogKind::Error);
}

// The object factories' form of LabelAlloc: a 16-byte aligned block under the label, however
// the process router serves it, and a refusal reported with the caller's file and line.
TEST(MemoryRouterTest, SixteenByteLabelAllocServesLikeLabelAlloc)
{
    // This is the process router, whose mode the test does not choose. The checks therefore split
    // on the mode: exact label accounting in Direct, agreement with Allocate otherwise.
    MemoryRouter* router = GetMemoryRouter();
    const bool direct = router->Mode() == MemoryRouterMode::Direct;
    // Zero and one cover the smallest requests, 1040 and 1041 lie on either side of the largest
    // size class kept on a home list, and kMemLabelCount + 7 is a label beyond the named ones.
    const struct
    {
        size_t size;
        MemoryLabel label;
    } cases[] = {{0, kMemBaseObject}, {1, kMemBaseObject},  {48, kMemBaseObject},   {1040, kMemDefault},
                 {1041, kMemBaseObject}, {5000, kMemTexture}, {64, kMemLabelCount + 7}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        // Other code may already hold blocks under this label in the shared router, so the checks
        // below look at the difference and not at an absolute count.
        const size_t before = direct ? router->LabelUsedBytes(c.label) : 0;
        static constexpr AllocationSite kSite = {"factory.cpp", 1};
        void* block = LabelAlloc16(c.size, c.label, &kSite);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(IsAligned(block, 16));
        memset(block, 0xCD, c.size);
        if (direct)
        {
            // A size of 0 is accounted as 1 byte, the same as in Allocate.
            EXPECT_EQ(router->LabelUsedBytes(c.label), before + (c.size ? c.size : 1));
        }
        else
        {
            // A second block requested through Allocate serves as the reference. Comparing owners,
            // not names, also holds when the router has not started and both blocks come from its
            // fallback heap.
            void* routed = router->Allocate(c.size, 16, c.label, 0, "", 0);
            EXPECT_EQ(router->FindOwningAllocator(block), router->FindOwningAllocator(routed));
            router->Deallocate(routed, c.label);
        }
        LabelFree(block, c.label);
        if (direct)
        {
            EXPECT_EQ(router->LabelUsedBytes(c.label), before);
        }
    }
    // (A router not yet started reports from its fallback heap, under that heap's lock.)
    if (!direct)
        return;
    LogCapture capture;
    FailLargeRequests fail(size_t(1) << 30);
    static constexpr AllocationSite kFailingSite = {"factory.cpp", 321};
    // The line and file must come from the AllocationSite passed in, not from the place inside the
    // router where the failure is noticed.
    EXPECT_EQ(LabelAlloc16(size_t(1) << 31, kMemBaseObject, &kFailingSite), nullptr);
    EXPECT_NE(capture.All().find("Trying to allocate: 2147483648B with 16 alignment. MemoryLabel: BaseObject\n"
                                 "Allocation happend at: Line:321 in factory.cpp\n"),
              std::string::npos)
        << capture.All();
}

// A router that has not started serves requests from its fallback allocator. Such a block may be
// freed after start-up, when its label already has an allocator of its own, so Deallocate must go
// by the owner of the address and not by the label.
TEST(MemoryRouterTest, BlockFromBeforeStartUpIsFreedUnderItsLabelAfterwards)
{
    SetMainThreadId();
    MemoryRouter router(MemoryRouterMode::Allocators);
    void* early = router.Allocate(300, 16, kMemBaseObject, 0, "", 0);
    ASSERT_NE(early, nullptr);
    BaseAllocator* fallback = router.FallbackAllocator();
    EXPECT_STREQ(fallback->GetName(), "ALLOC_FALLBACK");
    EXPECT_EQ(fallback->AllocationCount(), 1);

    // Starts the router by hand. StartedRouter would do this before the early block could be
    // allocated.
    router.InitThreadTempAllocator(0);
    ASSERT_TRUE(router.IsInitialized());
    EXPECT_EQ(router.FindOwningAllocator(early), fallback);
    router.Deallocate(early, kMemBaseObject);
    EXPECT_EQ(fallback->AllocationCount(), 0);
    // Had the free been routed by label, this allocator would have been charged for a block it
    // never handed out.
    EXPECT_EQ(router.AllocatorForLabel(kMemBaseObject)->AllocationCount(), 0);
}

// A block freed through a heap-served label on the main thread waits on that heap's home list;
// the next request through any such label is served from there only on the main thread, with
// the C library serving, for the block's own 16-byte class at an alignment of at most 16. Any
// other request leaves it listed, and its own block is listed when freed only under the same
// rules (and only up to the largest listed class).
TEST(MemoryRouterTest, HomeListsServeLabelledRequestsOnlyOnTheirThreadAndClass)
{
    // Says under which conditions the second request runs: on the main thread, on a fresh thread,
    // or on the main thread with hooks other than the C library's.
    enum class Where { Main, OtherThread, TestHooks };
    // One block of size listed is freed to fill the list, then request and align are tried against
    // it. served says whether that very block comes back; listedAfterFree is the list length once
    // the second block is freed too.
    struct Case
    {
        const char* name;
        MemoryLabel label;
        size_t listed;
        size_t request;
        int align;
        Where where;
        bool served;
        int listedAfterFree;
    };
    // Sizes 33 to 48 share the 48-byte class, so 33 is served from a listed 48 while 32 is not
    // and, once freed, makes a second entry. A block of alignment 32 is not served from the list
    // but joins it when freed, hence 2. A block of 1041 bytes is past the largest class and never
    // joins, hence 1.
    const Case cases[] = {
        {"the same size", kMemBaseObject, 48, 48, 16, Where::Main, true, 1},
        {"the smallest size of the class", kMemBaseObject, 48, 33, 16, Where::Main, true, 1},
        {"the class below", kMemBaseObject, 48, 32, 16, Where::Main, false, 2},
        {"zero bytes as one", kMemDefault, 16, 0, 16, Where::Main, true, 1},
        {"alignment 1 raised to 16", kMemTexture, 48, 48, 1, Where::Main, true, 1},
        {"alignment 32", kMemBaseObject, 48, 48, 32, Where::Main, false, 2},
        {"the largest listed class", kMemProfiler, 1040, 1030, 16, Where::Main, true, 1},
        {"above the largest listed class", kMemDefault, 1040, 1041, 16, Where::Main, false, 1},
        {"another thread", kMemBaseObject, 48, 48, 16, Where::OtherThread, false, 1},
        {"another thread, Default", kMemDefault, 48, 48, 16, Where::OtherThread, false, 1},
        {"test hooks serving", kMemBaseObject, 48, 48, 16, Where::TestHooks, false, 1},
    };
    for (const Case& c : cases)
    {
        // A new router for every case starts with empty lists, which is what makes the exact list
        // lengths in the table valid.
        auto router = StartedRouter();
        // CachedBlockCount belongs to the concrete heap type. The cast holds only for labels
        // served by such a heap, so a label like kMemTempJobAlloc must not be added to the table.
        auto* heap = static_cast<OlvexDefaultAllocator<LowLevelAllocator>*>(router->AllocatorForLabel(c.label));
        void* listed = router->Allocate(c.listed, 16, c.label, 0, "", 0);
        ASSERT_NE(listed, nullptr) << c.name;
        router->Deallocate(listed, c.label);
        ASSERT_EQ(heap->CachedBlockCount(), 1) << c.name;
        // Taken while the first block waits on the list. A listed block counts neither as live nor
        // as used, so these are the values to return to at the end.
        const int liveBefore = heap->AllocationCount();
        const size_t usedBefore = heap->UsedBytes();

        void* block = nullptr;
        // A value that no real count can have, so a measurement that was not taken cannot pass for
        // a correct one.
        int liveDuring = -1;
        size_t usedDuring = 0;
        int cachedDuring = -1;
        // Allocates, measures while the block is live, and frees, all on whichever thread runs it.
        // On null it just returns; the ASSERT after the call then ends the test.
        auto allocateAndFree = [&] {
            block = router->Allocate(c.request, c.align, c.label, 0, "", 0);
            if (!block)
                return;
            memset(block, 'x', c.request);
            liveDuring = heap->AllocationCount();
            usedDuring = heap->UsedBytes();
            cachedDuring = heap->CachedBlockCount();
            EXPECT_EQ(router->FindOwningAllocator(block), heap) << c.name;
            router->Deallocate(block, c.label);
        };
        if (c.where == Where::OtherThread)
        {
            // Joining at once means the captured locals are fully written before the checks below
            // read them.
            std::thread(allocateAndFree).join();
        }
        else if (c.where == Where::TestHooks)
        {
            // The 1 GiB limit lets every request of the table through. The object is here only so
            // that the low-level hooks are not the C library's, which must turn the home lists
            // off.
            FailLargeRequests hooks(size_t(1) << 30);
            allocateAndFree();
        }
        else
        {
            allocateAndFree();
        }
        ASSERT_NE(block, nullptr) << c.name;
        const size_t size = c.request ? c.request : 1;
        // An unserved listed block is still held by the heap, so the C library cannot hand out its
        // address again. Equal addresses therefore mean the list served the request, and different
        // ones that it did not.
        EXPECT_EQ(block == listed, c.served) << c.name;
        EXPECT_EQ(cachedDuring, c.served ? 0 : 1) << c.name;
        EXPECT_TRUE(IsAligned(block, c.align > 16 ? c.align : 16)) << c.name;
        EXPECT_EQ(liveDuring, liveBefore + 1) << c.name;
        // A block from the list is charged with the size now requested, not the size it had
        // before: 33 after a listed 48 adds 33 bytes.
        EXPECT_EQ(usedDuring, usedBefore + size) << c.name;
        EXPECT_EQ(heap->CachedBlockCount(), c.listedAfterFree) << c.name;
        EXPECT_EQ(heap->AllocationCount(), liveBefore) << c.name;
        EXPECT_EQ(heap->UsedBytes(), usedBefore) << c.name;
    }
}

// A thread that never called InitThreadTempAllocator has no stack of its own, so its temporary
// blocks come from the Default allocator and count there until freed. Results are stored in locals
// and checked after the join.
TEST(MemoryRouterTest, TempAllocOnAThreadWithoutStackUsesDefault)
{
    auto router = StartedRouter();
    BaseAllocator* defaultAllocator = router->AllocatorForLabel(kMemDefault);
    int before = defaultAllocator->AllocationCount();
    int during = -1;
    std::string owner;
    std::thread worker([&] {
        void* block = router->Allocate(128, 16, kMemTempAlloc, 0, "", 0);
        owner = router->FindOwningAllocator(block)->GetName();
        during = defaultAllocator->AllocationCount();
        router->Deallocate(block, kMemTempAlloc);
    });
    worker.join();
    EXPECT_EQ(owner, "ALLOC_DEFAULT");
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(defaultAllocator->AllocationCount(), before);
}

// InitThreadTempAllocator sizes the stack by thread: 64 KiB for a worker against 1 MiB for the
// main thread. The calls act on the calling thread, so the worker has to set up and release its
// stack itself.
TEST(MemoryRouterTest, EngineThreadsGetSmallStacksAndGiveThemBack)
{
    auto router = StartedRouter();
    size_t workerStack = 0;
    bool servedFromStack = false;
    std::thread worker([&] {
        router->InitThreadTempAllocator(0);
        workerStack = router->CurrentThreadStack()->StackSize();
        void* block = router->Allocate(100, 16, kMemTempAlloc, 0, "", 0);
        servedFromStack = router->CurrentThreadStack()->Top() == block;
        router->Deallocate(block, kMemTempAlloc);
        router->ReleaseThreadAllocators();
        EXPECT_EQ(router->CurrentThreadStack(), nullptr);
    });
    worker.join();
    EXPECT_EQ(workerStack, 64u * 1024u);
    EXPECT_TRUE(servedFromStack);
    EXPECT_EQ(router->CurrentThreadStack()->StackSize(), 1024u * 1024u) << "the main thread keeps its own";
    // Only the main stack may remain. With the worker's still held, the total would be 1048576 +
    // 65536 = 1114112.
    EXPECT_EQ(router->ThreadTempAllocator()->TotalBytes(), 1024u * 1024u);
}

// Reallocate takes over both ends of a block's life: a null pointer makes it an Allocate, and a
// new size of 0 makes it a Deallocate that returns null. The live count going to 1 and back to 0
// proves that the second case really frees.
TEST(MemoryRouterTest, ReallocOfNullAllocatesAndToZeroFrees)
{
    for (MemoryRouterMode mode : {MemoryRouterMode::Allocators, MemoryRouterMode::Direct})
    {
        auto router = StartedRouter(mode);
        void* block = router->Reallocate(nullptr, 64, 16, kMemBaseObject, 0, "", 0);
        ASSERT_NE(block, nullptr);
        if (mode == MemoryRouterMode::Direct)
        {
            EXPECT_EQ(router->LabelAllocationCount(kMemBaseObject), 1);
        }
        else
        {
            EXPECT_EQ(router->AllocatorForLabel(kMemBaseObject)->AllocationCount(), 1);
        }
        EXPECT_EQ(router->Reallocate(block, 0, 16, kMemBaseObject, 0, "", 0), nullptr);
        if (mode == MemoryRouterMode::Direct)
        {
            EXPECT_EQ(router->LabelAllocationCount(kMemBaseObject), 0);
        }
        else
        {
            EXPECT_EQ(router->AllocatorForLabel(kMemBaseObject)->AllocationCount(), 0);
        }
    }
}

// Reallocating under a label of another allocator moves the block: a new one is made there, the
// common part copied and the old one freed by its owner. From 100 to 40 bytes, 40 are copied; from
// 100 to 5000, 100 are, and the rest is left unchecked.
TEST(MemoryRouterTest, ReallocAcrossAllocatorsCopiesTheSmallerSize)
{
    struct Case { size_t oldSize; size_t newSize; };
    const Case cases[] = {{100, 40}, {100, 100}, {100, 5000}};
    auto router = StartedRouter();
    BaseAllocator* gameObjects = router->AllocatorForLabel(kMemBaseObject);
    BaseAllocator* gfx = router->AllocatorForLabel(kMemTexture);
    for (const Case& c : cases)
    {
        unsigned char* old = static_cast<unsigned char*>(router->Allocate(c.oldSize, 16, kMemBaseObject, 0, "", 0));
        // With a step of 7 the byte values repeat only after 256 positions, so all 100 differ and
        // a copy from a wrong offset is noticed.
        for (size_t i = 0; i < c.oldSize; ++i)
            old[i] = static_cast<unsigned char>(i * 7 + 1);
        unsigned char* moved =
            static_cast<unsigned char*>(router->Reallocate(old, c.newSize, 16, kMemTexture, 0, "", 0));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(router->FindOwningAllocator(moved), gfx);
        EXPECT_EQ(gameObjects->AllocationCount(), 0) << "the old block is freed by its owner";
        size_t copied = c.oldSize < c.newSize ? c.oldSize : c.newSize;
        for (size_t i = 0; i < copied; ++i)
            ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7 + 1)) << i;
        // The recorded size is the one requested, without rounding to a class.
        EXPECT_EQ(gfx->BlockSize(moved), c.newSize);
        router->Deallocate(moved, kMemTexture);
    }
}

// Wherever the heap places a block, the router finds the allocator that made it: moving it
// to another label's allocator and freeing it under a label that does not own it both end in
// the owner, never in the C library's realloc or free.
TEST(MemoryRouterTest, BlocksInEveryAddressWindowReachTheirOwner)
{
    auto router = StartedRouter();
    SpreadHeap spread;
    if (!spread.Mapped())
        GTEST_SKIP() << "the address windows are taken on this machine";
    LogCapture capture;
    SetStackTraceLogType(kStackTraceNone);
    BaseAllocator* defaults = router->AllocatorForLabel(kMemDefault);
    BaseAllocator* gameObjects = router->AllocatorForLabel(kMemBaseObject);
    int defaultsBefore = defaults->AllocationCount();
    int gameObjectsBefore = gameObjects->AllocationCount();
    // More blocks than kRegionCount, each in a window of its own. SpreadHeap never reuses a window
    // and every block is moved once, so 2 * count windows are needed: with 24 of them,
    // kRegionCount can be at most 9.
    const int count = OlvexDefaultAllocator<LowLevelAllocator>::kRegionCount + 3;
    std::vector<char*> blocks;
    {
        // The hooks cover the router calls and not the checks, whose own allocations therefore
        // cannot use up a window.
        SpreadHeap::Active active;
        for (int i = 0; i < count; ++i)
            blocks.push_back(static_cast<char*>(router->Allocate(100, 16, kMemDefault, 0, "", 0)));
    }
    for (int i = 0; i < count; ++i)
    {
        ASSERT_TRUE(spread.Holds(blocks[i])) << i;
        ASSERT_EQ(router->FindOwningAllocator(blocks[i]), defaults) << i;
        // A different letter per block, so contents that ended up in the wrong block after the
        // move are noticed.
        memset(blocks[i], 'a' + i, 100);
    }
    std::vector<char*> moved(count);
    {
        SpreadHeap::Active active;
        for (int i = 0; i < count; ++i)
            moved[i] = static_cast<char*>(router->Reallocate(blocks[i], 300, 16, kMemBaseObject, 0, "", 0));
    }
    for (int i = 0; i < count; ++i)
    {
        ASSERT_NE(moved[i], nullptr) << i;
        ASSERT_EQ(router->FindOwningAllocator(moved[i]), gameObjects) << i;
        EXPECT_EQ(std::string(moved[i], 100), std::string(100, char('a' + i))) << i;
    }
    EXPECT_EQ(defaults->AllocationCount(), defaultsBefore);
    {
        // Window addresses are unknown to the C library, so they must be freed while SpreadHeap's
        // hooks are in place. This also keeps the blocks off the home lists, so each free reaches
        // SpreadHeap and is counted.
        SpreadHeap::Active active;
        for (char* block : moved)
            router->Deallocate(block, kMemDefault);
    }
    SetStackTraceLogType(kStackTraceScriptOnly);
    EXPECT_EQ(gameObjects->AllocationCount(), gameObjectsBefore);
    // Two frees per block: the original when it is moved to the other allocator, and the moved one
    // just above.
    EXPECT_EQ(spread.Freed(), 2 * count);
}

// TempOverflow blocks are ordinary Default blocks, counted up and down there. Job blocks belong to
// a linear allocator, where the free is checked by the mark it leaves in the block's header.
TEST(MemoryRouterTest, TemporaryOverflowAndJobBlocksAreFreedThroughTheirLabels)
{
    auto router = StartedRouter();
    BaseAllocator* defaultAllocator = router->AllocatorForLabel(kMemDefault);
    int before = defaultAllocator->AllocationCount();
    void* overflow = router->Allocate(64, 16, kMemTempOverflow, 0, "", 0);
    EXPECT_EQ(defaultAllocator->AllocationCount(), before + 1);
    router->Deallocate(overflow, kMemTempOverflow);
    EXPECT_EQ(defaultAllocator->AllocationCount(), before);

    auto* job = static_cast<ThreadsafeLinearAllocator*>(router->AllocatorForLabel(kMemTempJobAlloc));
    void* jobBlock = router->Allocate(64, 16, kMemTempJobAlloc, 0, "", 0);
    EXPECT_TRUE(job->Owns(jobBlock));
    router->Deallocate(jobBlock, kMemTempJobAlloc);
    // The 32-bit word directly before the block is its header's last field, and freeing sets it to
    // kFreedMagic. Reading it afterwards relies on the allocator keeping its memory when a block
    // is freed.
    EXPECT_EQ(ThreadsafeLinearAllocator::kFreedMagic, reinterpret_cast<uint32_t*>(jobBlock)[-1]);
}

// On a worker, ReleaseThreadAllocators gives up that thread's stack; on the main thread it takes
// down all allocators and returns the router to its unstarted state. Requests must still succeed
// then, whatever the label, including custom and temporary ones.
TEST(MemoryRouterTest, AfterTheMainThreadReleasesEveryLabelIsServedByTheFallback)
{
    auto router = StartedRouter();
    router->EndOfFrame(true);
    router->ReleaseThreadAllocators();
    EXPECT_FALSE(router->IsInitialized());
    EXPECT_EQ(router->AllocatorCount(), 0);
    EXPECT_EQ(router->ThreadTempAllocator(), nullptr);
    const MemoryLabel labels[] = {kMemDefault,      kMemNewDelete,    kMemTexture, kMemBaseObject, kMemTempAlloc,
                                  kMemTempJobAlloc, kMemTempOverflow, 200};
    for (MemoryLabel label : labels)
    {
        void* block = router->Allocate(50, 16, label, 0, "", 0);
        ASSERT_NE(block, nullptr) << label;
        EXPECT_EQ(router->FindOwningAllocator(block), router->FallbackAllocator()) << label;
        router->Deallocate(block, label);
    }
    EXPECT_EQ(router->FallbackAllocator()->AllocationCount(), 0);
    // And it can start again, each label served by its new allocator and no longer the fallback.
    router->InitThreadTempAllocator(0);
    // Six again, the same number as after a first start: nothing of the previous set is left in
    // the table.
    EXPECT_EQ(router->AllocatorCount(), 6);
    for (MemoryLabel label : {kMemDefault, kMemNewDelete, kMemTexture, kMemBaseObject})
    {
        const int live = router->AllocatorForLabel(label)->AllocationCount();  // the new stack's record
        void* block = router->Allocate(50, 16, label, 0, "", 0);
        ASSERT_NE(block, nullptr) << label;
        EXPECT_EQ(router->FindOwningAllocator(block), router->AllocatorForLabel(label)) << label;
        router->Deallocate(block, label);
        EXPECT_EQ(router->AllocatorForLabel(label)->AllocationCount(), live) << label;
    }
    EXPECT_EQ(router->FallbackAllocator()->AllocationCount(), 0);
}

// AllocatorForLabel answers null for a custom label with nothing registered, yet Allocate serves
// it from Default. Labels outside the table, such as -3, take the same way, and the free works
// with the same odd label.
TEST(MemoryRouterTest, CustomLabelsWithoutAnAllocatorAreServedAsDefault)
{
    auto router = StartedRouter();
    EXPECT_EQ(router->AllocatorForLabel(115), nullptr);
    void* block = router->Allocate(32, 16, 115, 0, "", 0);
    EXPECT_STREQ(router->FindOwningAllocator(block)->GetName(), "ALLOC_DEFAULT");
    router->Deallocate(block, 115);
    void* negative = router->Allocate(32, 16, -3, 0, "", 0);
    EXPECT_STREQ(router->FindOwningAllocator(negative)->GetName(), "ALLOC_DEFAULT");
    router->Deallocate(negative, -3);
}

// In Direct mode there are no allocator objects, and the router keeps the byte and block counts
// per label itself.
TEST(MemoryRouterTest, DirectModeKeepsLabelAccountingAndCopiesOnRealloc)
{
    auto router = StartedRouter(MemoryRouterMode::Direct);
    EXPECT_EQ(router->AllocatorCount(), 0);
    char* block = static_cast<char*>(router->Allocate(100, 16, kMemTexture, 0, "", 0));
    memset(block, 'q', 100);
    EXPECT_EQ(router->LabelUsedBytes(kMemTexture), 100u);
    EXPECT_EQ(router->LabelAllocationCount(kMemTexture), 1);
    block = static_cast<char*>(router->Reallocate(block, 300, 64, kMemTexture, 0, "", 0));
    EXPECT_TRUE(IsAligned(block, 64));
    EXPECT_EQ(std::string(block, 100), std::string(100, 'q'));
    // 300 and not 400: the old 100 bytes were taken off when the block was replaced. The alignment
    // also changed from 16 to 64, and the contents still had to follow.
    EXPECT_EQ(router->LabelUsedBytes(kMemTexture), 300u);
    // Freed under another label, the block is still counted off its own.
    router->Deallocate(block, kMemDefault);
    EXPECT_EQ(router->LabelUsedBytes(kMemTexture), 0u);
    EXPECT_EQ(router->LabelAllocationCount(kMemTexture), 0);

    void* custom = router->Allocate(10, 16, 300, 0, "", 0);
    // Allocated under 300 but read through 301: labels past the named ones share a single counter.
    EXPECT_EQ(router->LabelUsedBytes(301), 10u) << "custom labels count together";
    router->Deallocate(custom, 300);

    // Blocks of the C library are handed back to it.
    router->Deallocate(malloc(24), kMemDefault);

    std::string overview;
    // Has to stay allocated until the overview is written. As the only Font block so far, its 7
    // bytes are the used, peak and reserved figures at once.
    void* kept = router->Allocate(7, 16, kMemFont, 0, "", 0);
    router->AppendMemoryOverview(overview);
    EXPECT_NE(overview.find("[ Font ] used: 7B | peak: 7B | reserved: 7B \n"), std::string::npos) << overview;
    router->Deallocate(kept, kMemFont);
}

// A failed Reallocate returns null and leaves the old block valid, unchanged and still owned by
// the caller. Both routes are tried: growing under the same label, and moving to another label's
// allocator, where the old block must not be freed before the new one exists.
TEST(MemoryRouterTest, FailedReallocLeavesTheOldBlock)
{
    for (MemoryRouterMode mode : {MemoryRouterMode::Allocators, MemoryRouterMode::Direct})
    {
        auto router = StartedRouter(mode);
        LogCapture capture;
        char* block = static_cast<char*>(router->Allocate(64, 16, kMemTexture, 0, "", 0));
        memset(block, 'k', 64);
        {
            FailLargeRequests fail(size_t(1) << 30);
            EXPECT_EQ(router->Reallocate(block, size_t(1) << 31, 16, kMemTexture, kAllocReturnNullOnFailure, "", 0),
                      nullptr);
            EXPECT_EQ(router->Reallocate(block, size_t(1) << 31, 16, kMemBaseObject, kAllocReturnNullOnFailure, "", 0),
                      nullptr);
        }
        EXPECT_TRUE(capture.Lines().empty());
        EXPECT_EQ(std::string(block, 64), std::string(64, 'k'));
        router->Deallocate(block, kMemTexture);
    }
}

// 1984 bytes is the largest buffer OLVEX_TEMP_ALLOC places on the stack; 1985 already becomes a
// TempAlloc block. Each buffer sits in a scope of its own because it is released where that scope
// ends.
TEST(TempAllocationHolderTest, SmallBuffersStayOnTheStackLargerOnesAreTempAllocBlocks)
{
    MemoryRouter* router = GetMemoryRouter();
    char local;
    // Judges by closeness to a local variable: anything within 64 KiB of it in either direction
    // counts as being on this thread's stack.
    auto onStack = [&](const void* p) {
        ptrdiff_t distance = static_cast<const char*>(p) - &local;
        return distance > -65536 && distance < 65536;
    };
    {
        OLVEX_TEMP_ALLOC(unsigned char, small, 1984);
        EXPECT_TRUE(onStack(small));
        EXPECT_TRUE(IsAligned(small, 16));
        memset(small, 1, 1984);
    }
    int before = router->LabelAllocationCount(kMemTempAlloc);
    {
        OLVEX_TEMP_ALLOC(unsigned char, large, 1985);
        EXPECT_FALSE(onStack(large));
        EXPECT_TRUE(IsAligned(large, 16));
        memset(large, 2, 1985);
        if (router->Mode() == MemoryRouterMode::Direct)
        {
            EXPECT_EQ(router->LabelAllocationCount(kMemTempAlloc), before + 1);
        }
        else
        {
            // Which allocator it is depends on whether the process router gave this thread a
            // stack, so the check asks only that one of them owns the block.
            EXPECT_NE(router->FindOwningAllocator(large), nullptr);
        }
    }
    // Read after the scope has closed, to show that the holder freed its block without an explicit
    // call.
    EXPECT_EQ(router->LabelAllocationCount(kMemTempAlloc), before);
}
}
