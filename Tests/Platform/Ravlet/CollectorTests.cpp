// The collector: what survives a forced collection, finalizers on the main thread only, handles
// and attached threads. The collector is conservative, so these tests assert that most garbage
// goes, never that all of it does.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "Platform/Ravlet/Ravlet.h"
#include "Tests/Platform/Ravlet/LogCapture.h"
#include "Tests/Platform/Ravlet/StressSupport.h"

namespace CollectorFixtures {

using rt::Ref;

std::vector<int32_t> gFinalized; // ids, appended on the main thread only
std::atomic<int> gFinalizedOffMain{0};

class Tracked : public rt::Object
{
    OLX_CLASS(Tracked, rt::Object)

    int32_t id;
    Ref<Tracked> next;
    Ref<rt::Array<int32_t>> payload;

    void Finalize() override
    {
        if (!rt::IsMainThread())
            ++gFinalizedOffMain;
        gFinalized.push_back(id);
    }
};
OLX_REGISTER(Tracked, "Tests", "Tests.dll")
{
    c.field("id", &Tracked::id).field("next", &Tracked::next).field("payload", &Tracked::payload);
}

class Node : public rt::Object
{
    OLX_CLASS(Node, rt::Object)
    int32_t value;
    Ref<Node> next;
};
OLX_DEFINE_CLASS(Node, "Tests", "Tests.dll");

rt::Static<Ref<Tracked>> gStaticRoot;

Tracked* MakeTracked(int32_t id)
{
    Tracked* t = rt::New<Tracked>();
    t->id = id;
    t->payload = rt::NewArray<int32_t>(16);
    for (int32_t i = 0; i < 16; ++i)
        (*t->payload)[i] = id * 100 + i;
    return t;
}

bool Intact(Tracked* t, int32_t id)
{
    if (t->id != id || t->payload.is_null_ref() || t->payload->Length() != 16)
        return false;
    for (int32_t i = 0; i < 16; ++i)
        if ((*t->payload)[i] != id * 100 + i)
            return false;
    return true;
}

// Garbage made in a frame of its own, so no stale copy stays in the test's frame.
__attribute__((noinline)) void MakeGarbage(int32_t firstId, int count)
{
    for (int i = 0; i < count; ++i)
        MakeTracked(firstId + i);
}

__attribute__((noinline)) std::vector<uint32_t> MakeWeakHandles(int count, rt::HandleKind kind)
{
    std::vector<uint32_t> handles;
    for (int i = 0; i < count; ++i)
        handles.push_back(rt::NewHandle(rt::New<Node>(), kind));
    return handles;
}

void CollectFromOtherThread()
{
    std::thread worker([] {
        rt::ScopedThreadAttach attach;
        rt::CollectGarbage(); // not the main thread: finalizers must wait
        EXPECT_EQ(rt::RunPendingFinalizers(), 0);
    });
    worker.join();
}

class Collector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rt::StartRuntime();
        rt::CollectGarbage();
        gFinalized.clear();
    }
};

TEST_F(Collector, ReachableObjectsSurviveEveryRootKind)
{
    Tracked* onStack = MakeTracked(1);
    *gStaticRoot = MakeTracked(2);
    uint32_t strong = rt::NewHandle(MakeTracked(3), rt::kHandleStrong);
    onStack->next = MakeTracked(4); // reachable only through another managed object
    // A strong handle and a static are the only references to 3 and 2 from here on.
    MakeGarbage(1000, 2000);
    ScrubStack();
    for (int round = 0; round < 3; ++round)
        rt::CollectGarbage();

    std::set<int32_t> finalized(gFinalized.begin(), gFinalized.end());
    for (int32_t id : {1, 2, 3, 4})
        EXPECT_EQ(finalized.count(id), 0u) << "object " << id << " was finalized while reachable";
    EXPECT_TRUE(Intact(onStack, 1));
    EXPECT_TRUE(Intact(gStaticRoot->get(), 2));
    EXPECT_TRUE(Intact(static_cast<Tracked*>(rt::HandleTarget(strong)), 3));
    EXPECT_TRUE(Intact(onStack->next.get(), 4));
    EXPECT_GT(finalized.size(), 1800u) << "most unreachable objects are finalized";
    rt::FreeHandle(strong);
    *gStaticRoot = nullptr;
}

TEST_F(Collector, FinalizersRunOnlyWhenTheMainThreadAsks)
{
    MakeGarbage(5000, 1000);
    ScrubStack();
    CollectFromOtherThread();
    EXPECT_TRUE(gFinalized.empty()) << "a collection elsewhere must not run finalizers";
    int ran = rt::RunPendingFinalizers();
    EXPECT_EQ(static_cast<int>(gFinalized.size()), ran);
    EXPECT_EQ(gFinalizedOffMain.load(), 0);
    // Objects an earlier test left behind may be finalized too; count only this test's garbage.
    int ours = 0;
    for (int32_t id : gFinalized)
        ours += id >= 5000 && id < 6000 ? 1 : 0;
    EXPECT_GT(ours, 900);
}

TEST_F(Collector, WeakHandlesAnswerNullOnceTheTargetIsCollected)
{
    for (rt::HandleKind kind : {rt::kHandleWeak, rt::kHandleWeakTrackResurrection})
    {
        std::vector<uint32_t> handles = MakeWeakHandles(200, kind);
        Node* kept = rt::New<Node>();
        kept->value = 77;
        uint32_t keptHandle = rt::NewHandle(kept, kind);
        ScrubStack();
        rt::CollectGarbage();
        int cleared = 0;
        for (uint32_t h : handles)
        {
            EXPECT_EQ(h & 7u, kind + 1) << "low bits hold kind + 1";
            cleared += rt::HandleTarget(h) == nullptr ? 1 : 0;
            rt::FreeHandle(h);
        }
        EXPECT_GT(cleared, 180) << "kind " << kind;
        EXPECT_EQ(rt::HandleTarget(keptHandle), kept) << "a live target stays";
        EXPECT_EQ(kept->value, 77);
        rt::FreeHandle(keptHandle);
    }
}

TEST_F(Collector, HandleValuesAreCheckedAndSlotsReused)
{
    Node* n = rt::New<Node>();
    uint32_t h = rt::NewHandle(n);
    EXPECT_EQ(h & 7u, 4u) << "strong handles are kind 3";
    EXPECT_EQ(rt::HandleTarget(h), n);
    struct Bad
    {
        uint32_t value;
        const char* why;
    };
    for (const Bad& b : {Bad{0, "no handle"}, Bad{h & ~7u, "kind bits 0"}, Bad{(h & ~7u) | 5u, "kind bits 5"},
                         Bad{(h & ~7u) | 7u, "kind bits 7"}, Bad{(0x1000000u << 3) | 4u, "slot never made"},
                         Bad{(h & ~7u) | 1u, "weak kind of a strong slot"}})
    {
        EXPECT_EQ(rt::HandleTarget(b.value), nullptr) << b.why;
        rt::FreeHandle(b.value); // ignored
    }
    EXPECT_EQ(rt::HandleTarget(h), n) << "invalid frees left the real handle alone";
    rt::FreeHandle(h);
    EXPECT_EQ(rt::HandleTarget(h), nullptr) << "a freed slot answers null";
    rt::FreeHandle(h); // twice: ignored
    uint32_t again = rt::NewHandle(n);
    EXPECT_EQ(again >> 3, h >> 3) << "the freed slot is reused";
    rt::FreeHandle(again);
}

TEST_F(Collector, AttachedThreadKeepsAllocatingThroughTwentyCollections)
{
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::atomic<bool> corrupted{false};
    std::thread worker([&] {
        rt::ScopedThreadAttach attach;
        ASSERT_NE(rt::CurrentThread(), nullptr);
        while (!stop.load())
        {
            Node* head = nullptr;
            for (int32_t i = 0; i < 500; ++i)
            {
                Node* n = rt::New<Node>();
                n->value = i;
                n->next = head;
                head = n;
            }
            int32_t expect = 499;
            for (Node* n = head; n != nullptr; n = n->next.get(), --expect)
                if (n->value != expect)
                    corrupted = true;
            if (expect != -1)
                corrupted = true;
            ++rounds;
        }
    });
    while (rounds.load() == 0)
        std::this_thread::yield();
    int startRounds = rounds.load();
    for (int i = 0; i < 20; ++i)
    {
        MakeGarbage(0, 200);
        rt::CollectGarbage();
    }
    stop = true;
    worker.join();
    EXPECT_FALSE(corrupted.load());
    EXPECT_GT(rounds.load(), startRounds);
    EXPECT_EQ(rt::CurrentThread()->isMain, true);
}

TEST_F(Collector, ThreadsAttachToTheOneDomain)
{
    rt::Domain* domain = rt::CurrentDomain();
    EXPECT_STREQ(domain->name, "Ravlet Root Domain");
    EXPECT_NE(rt::CurrentThread(), nullptr) << "the starting thread is attached";
    std::thread other([&] {
        EXPECT_EQ(rt::CurrentThread(), nullptr);
        rt::ManagedThread* t = rt::AttachThread(domain);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(rt::CurrentThread(), t);
        EXPECT_EQ(t->domain, domain);
        EXPECT_FALSE(t->isMain);
        rt::DetachThread(t);
        EXPECT_EQ(rt::CurrentThread(), nullptr);
    });
    other.join();
}

TEST_F(Collector, UnattachedThreadsAreReportedInsteadOfCrashing)
{
    int32_t value = 0;
    std::vector<std::string> lines;
    ErrorCapture errors;
    std::thread stray([&] {
        rt::CollectGarbage(); // skipped: the collector cannot scan this thread yet
        Node* n = rt::New<Node>();
        n->value = 5;
        rt::CollectGarbage();
        value = n->value;
        EXPECT_NE(rt::CurrentThread(), nullptr) << "attached on the spot";
        rt::DetachThread(rt::CurrentThread());
    });
    stray.join();
    lines = errors.lines();
    EXPECT_EQ(value, 5);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("CollectGarbage called on a thread that is not attached"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("not attached to the managed runtime allocated managed memory"), std::string::npos) << lines[1];
}

TEST_F(Collector, ThreadsThatEndAttachedAreDetachedByTheExitHook)
{
    struct Case
    {
        const char* name;
        bool attachFirst; // false: a stray thread, attached on the spot by its first allocation
        size_t reports;
    };
    for (const Case& c : {Case{"stray", false, 1}, Case{"attached, never detached", true, 0}})
    {
        SCOPED_TRACE(c.name);
        size_t before = rt::AttachedThreadCount();
        pthread_t id{};
        bool attachedWhileRunning = false;
        int32_t sum = 0;
        ErrorCapture errors;
        StressScope stress(50); // collections while the thread is attached
        std::thread worker([&] {
            id = pthread_self();
            if (c.attachFirst)
                rt::AttachThread(rt::CurrentDomain());
            Node* head = nullptr;
            for (int32_t i = 0; i < 1000; ++i)
            {
                Node* n = rt::New<Node>();
                n->value = i % 7;
                n->next = head;
                head = n;
            }
            for (Node* n = head; n != nullptr; n = n->next.get())
                sum += n->value;
            attachedWhileRunning = rt::IsThreadAttached(id) && rt::CurrentThread() != nullptr;
        });
        worker.join();
        EXPECT_TRUE(attachedWhileRunning);
        int32_t expected = 0;
        for (int32_t i = 0; i < 1000; ++i)
            expected += i % 7;
        EXPECT_EQ(sum, expected) << "the thread's list survived collections";
        EXPECT_FALSE(rt::IsThreadAttached(id)) << "detached when it ended";
        EXPECT_EQ(rt::AttachedThreadCount(), before);
        // The collector must not look for the ended thread's stack.
        MakeGarbage(0, 100);
        rt::CollectGarbage();
        ASSERT_EQ(errors.lines().size(), c.reports);
        if (c.reports > 0)
            EXPECT_NE(errors.lines()[0].find("not attached to the managed runtime allocated managed memory"),
                      std::string::npos);
    }
}

TEST_F(Collector, ThreadsThatDetachThemselvesAreNotDetachedTwice)
{
    size_t before = rt::AttachedThreadCount();
    std::thread stray([] {
        rt::New<Node>();
        rt::DetachThread(rt::CurrentThread());
        rt::ScopedThreadAttach again; // attached and detached by the scope; the exit hook leaves it alone
        rt::New<Node>();
    });
    stray.join();
    EXPECT_EQ(rt::AttachedThreadCount(), before);
    rt::CollectGarbage();
}

// --- Collector stress -----------------------------------------------------------------------------

constexpr int kParked = 100;

// Managed objects whose only reference is in malloc'd memory, which the collector does not scan.
__attribute__((noinline)) Node** ParkInMalloc()
{
    auto** parked = static_cast<Node**>(std::malloc(kParked * sizeof(Node*)));
    for (int i = 0; i < kParked; ++i)
    {
        parked[i] = rt::New<Node>();
        parked[i]->value = 1000 + i;
    }
    return parked;
}

// Read as raw bytes: a cleared object has no vtable to check a member access against.
int CountCleared(Node** parked)
{
    size_t size = static_cast<size_t>(rt::ClassOf<Node>()->instanceSize);
    int cleared = 0;
    for (int i = 0; i < kParked; ++i)
    {
        std::vector<unsigned char> bytes(size);
        std::memcpy(bytes.data(), static_cast<const void*>(parked[i]), size);
        bool zero = true;
        for (unsigned char b : bytes)
            zero = zero && b == 0;
        cleared += zero ? 1 : 0;
    }
    return cleared;
}

TEST_F(Collector, StressCollectsEveryNAllocationsAndClearsWhatItFrees)
{
    Node** parked = nullptr;
    {
        // Counting restarts when the interval is set: the parked objects are allocations 1 to 100.
        StressScope stress(kParked + 1);
        parked = ParkInMalloc();
        ScrubStack();
        EXPECT_EQ(CountCleared(parked), 0) << "no collection before the interval is reached";
        for (int i = 0; i < kParked; ++i)
            EXPECT_EQ(parked[i]->value, 1000 + i);
        // The 101st allocation collects first; it has another size and kind, so it cannot reuse
        // a freed object's memory.
        rt::AllocPointerFree(3000);
        EXPECT_GT(CountCleared(parked), kParked * 9 / 10) << "freed objects are cleared at once";
    }
    std::free(parked);
}

TEST_F(Collector, WithoutStressFreedObjectsAreNotClearedByAllocation)
{
    StressScope stress(0);
    Node** parked = ParkInMalloc();
    ScrubStack();
    rt::AllocPointerFree(3000);
    EXPECT_EQ(CountCleared(parked), 0);
    std::free(parked);
}

// Callbacks kept in malloc'd memory (as run loops and notification centres keep them), each
// holding its node through a handle; answers weak handles to the nodes.
__attribute__((noinline)) std::vector<uint32_t> ParkInCallbacks(std::vector<std::function<int32_t()>>& callbacks)
{
    std::vector<uint32_t> weak;
    for (int32_t i = 0; i < kParked; ++i)
    {
        Node* n = rt::New<Node>();
        n->value = 2000 + i;
        weak.push_back(rt::NewHandle(n, rt::kHandleWeak));
        rt::Handle<Node> held(n);
        if (i % 2 == 0)
            callbacks.push_back([held] { return held->value; });
        else
            callbacks.push_back([held = std::move(held)] { return held->value; });
    }
    return weak;
}

TEST_F(Collector, HandlesKeepWhatOnlyNativeMemoryHoldsUntilTheHolderGoes)
{
    std::vector<uint32_t> weak;
    {
        StressScope stress(1);
        auto* callbacks = new std::vector<std::function<int32_t()>>();
        weak = ParkInCallbacks(*callbacks);
        ScrubStack();
        MakeGarbage(0, 20);
        for (int32_t i = 0; i < kParked; ++i)
            EXPECT_EQ((*callbacks)[static_cast<size_t>(i)](), 2000 + i);
        delete callbacks; // the handles go with their holders
    }
    ScrubStack();
    rt::CollectGarbage();
    EXPECT_GT(CountCollectedAndFree(weak), kParked * 9 / 10) << "a freed holder no longer keeps its object";

    Node* n = rt::New<Node>();
    rt::Handle<Node> a = n;
    rt::Handle<Node> copy = a;
    a = nullptr;
    EXPECT_EQ(copy.get(), n) << "a copy holds its own handle";
    rt::Handle<Node> moved = std::move(copy);
    EXPECT_EQ(moved.get(), n);
    EXPECT_FALSE(copy);
    EXPECT_THROW((void)copy->value, rt::ManagedThrow) << "null access raises NullReferenceException";
}

TEST_F(Collector, StressIntervalComesFromTheEnvironment)
{
    const char* saved = std::getenv("OLVEX_GC_STRESS");
    std::string savedValue = saved != nullptr ? saved : "";
    // A fresh process reads the switch when its collector starts.
    setenv("OLVEX_GC_STRESS", "7", 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rt::StartRuntime();
            std::_Exit(rt::CollectorStress() == 7 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    if (saved != nullptr)
        setenv("OLVEX_GC_STRESS", savedValue.c_str(), 1);
    else
        unsetenv("OLVEX_GC_STRESS");
}

}  // namespace CollectorFixtures
