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
// Atomic because a finalizer run on a wrong thread would bump it beside the main thread. SetUp
// clears gFinalized but not this, so a stray finalizer in an earlier test still shows in a later
// check.
std::atomic<int> gFinalizedOffMain{0};

class Tracked : public rt::Object
{
    OLX_CLASS(Tracked, rt::Object)

    int32_t id;
    Ref<Tracked> next;
    Ref<rt::Array<int32_t>> payload;

    // Counts a wrong thread before touching gFinalized, which has no lock. It reads only its own
    // id and follows neither next nor payload.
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
// Registered without fields on purpose: the collector then scans the instance whole, value as well
// as next. ReferenceWordsAreTheWordsThatMayHoldAReference relies on this, so adding field calls
// here would change its expected words {2, 3}.
OLX_DEFINE_CLASS(Node, "Tests", "Tests.dll");

rt::Static<Ref<Tracked>> gStaticRoot;

// Fills the payload with numbers derived from the id, so Intact can later recognise memory that
// was freed or reused: id 3 gives 300 to 315. The result is a plain pointer, so the caller must
// put it somewhere the collector scans if the object is to live.
Tracked* MakeTracked(int32_t id)
{
    Tracked* t = rt::New<Tracked>();
    t->id = id;
    t->payload = rt::NewArray<int32_t>(16);
    for (int32_t i = 0; i < 16; ++i)
        (*t->payload)[i] = id * 100 + i;
    return t;
}

// Recomputes the pattern MakeTracked wrote. The null and length checks come before the loop so
// that a damaged payload answers false instead of being indexed. The caller must pass a non-null
// pointer; next is not followed.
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
    // Uses the ids firstId to firstId + count - 1. Tests pick ranges that stay clear of the ids
    // they expect to survive, because gFinalized records nothing but ids.
    for (int i = 0; i < count; ++i)
        MakeTracked(firstId + i);
}

// Hands back handle numbers, not pointers, so the caller's vector gives a conservative scan
// nothing to mistake for a node. The caller frees the handles.
__attribute__((noinline)) std::vector<uint32_t> MakeWeakHandles(int count, rt::HandleKind kind)
{
    std::vector<uint32_t> handles;
    for (int i = 0; i < count; ++i)
        handles.push_back(rt::NewHandle(rt::New<Node>(), kind));
    return handles;
}

// Runs a collection on an attached worker and joins it before returning, so callers find
// finalizers still queued and no second thread running. The expected 0 is the answer of
// RunPendingFinalizers off the main thread.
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
        // Runs before each test, so StartRuntime is called repeatedly in one process. The
        // collection comes before the clear: finalizers of objects left by earlier tests run now,
        // and their ids are then dropped from the list.
        rt::StartRuntime();
        rt::CollectGarbage();
        gFinalized.clear();
    }
};

// Gives each of four objects a different path that keeps it alive: the stack, a registered static,
// a strong handle, and a field of another managed object. Survival is checked twice, by the
// absence of a finalizer call and by the payload, since memory can be reused without a finalizer
// having been seen.
TEST_F(Collector, ReachableObjectsSurviveEveryRootKind)
{
    Tracked* onStack = MakeTracked(1);
    *gStaticRoot = MakeTracked(2);
    uint32_t strong = rt::NewHandle(MakeTracked(3), rt::kHandleStrong);
    onStack->next = MakeTracked(4); // reachable only through another managed object
    // A strong handle and a static are the only references to 3 and 2 from here on.
    MakeGarbage(1000, 2000);
    // Has to come before the collections: a stale pointer left on the stack would count as a root
    // in a conservative scan and keep garbage alive.
    ScrubStack();
    for (int round = 0; round < 3; ++round)
        rt::CollectGarbage();

    // A set, so an id finalized twice counts once towards the total below. That total expects more
    // than 1800 of the 2000 garbage ids 1000 to 2999, leaving room for objects kept by accident.
    std::set<int32_t> finalized(gFinalized.begin(), gFinalized.end());
    for (int32_t id : {1, 2, 3, 4})
        EXPECT_EQ(finalized.count(id), 0u) << "object " << id << " was finalized while reachable";
    EXPECT_TRUE(Intact(onStack, 1));
    EXPECT_TRUE(Intact(gStaticRoot->get(), 2));
    EXPECT_TRUE(Intact(static_cast<Tracked*>(rt::HandleTarget(strong)), 3));
    EXPECT_TRUE(Intact(onStack->next.get(), 4));
    EXPECT_GT(finalized.size(), 1800u) << "most unreachable objects are finalized";
    // Drops the handle and then the static, so objects 3 and 2 become garbage and do not stay
    // alive into later tests.
    rt::FreeHandle(strong);
    *gStaticRoot = nullptr;
}

TEST_F(Collector, FinalizersRunOnlyWhenTheMainThreadAsks)
{
    MakeGarbage(5000, 1000);
    ScrubStack();
    CollectFromOtherThread();
    EXPECT_TRUE(gFinalized.empty()) << "a collection elsewhere must not run finalizers";
    // Each Tracked finalizer appends one id, so the returned count has to match the list, which
    // was checked to be empty just before. Calling this earlier would spoil that check.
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
    // Both weak kinds are held to the same results here; Node overrides no Finalize, so nothing in
    // this test resurrects a target.
    for (rt::HandleKind kind : {rt::kHandleWeak, rt::kHandleWeakTrackResurrection})
    {
        std::vector<uint32_t> handles = MakeWeakHandles(200, kind);
        // Stays a local that is read again after the collection, which keeps the node reachable
        // from this frame. The weak handle alone would not hold it.
        Node* kept = rt::New<Node>();
        kept->value = 77;
        uint32_t keptHandle = rt::NewHandle(kept, kind);
        ScrubStack();
        rt::CollectGarbage();
        int cleared = 0;
        for (uint32_t h : handles)
        {
            EXPECT_EQ(h & 7u, kind + 1) << "low bits hold kind + 1";
            // The target is asked for before the handle is freed, because a freed handle answers
            // null too and would count as cleared whatever the collector did. At least 181 of the
            // 200 must be gone.
            cleared += rt::HandleTarget(h) == nullptr ? 1 : 0;
            rt::FreeHandle(h);
        }
        EXPECT_GT(cleared, 180) << "kind " << kind;
        EXPECT_EQ(rt::HandleTarget(keptHandle), kept) << "a live target stays";
        EXPECT_EQ(kept->value, 77);
        rt::FreeHandle(keptHandle);
    }
}

// A handle is a slot number shifted left by three, with kind + 1 in the low three bits. Zero low
// bits therefore mean no handle, and a strong handle in slot 5 would be 5 * 8 + 4 = 44. Lookups
// and frees must check both parts against the slot.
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
    // Each value breaks one part of the encoding. Most keep the real slot and change the kind
    // bits; the slot case uses slot 0x1000000 with valid strong bits, giving 0x8000004. The last
    // is well formed but disagrees with the kind stored for the slot.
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
    // Same slot and same kind give the same number, so again equals h. The second free of h has to
    // happen before this line; after it, h would name the new handle and the free would release
    // it.
    uint32_t again = rt::NewHandle(n);
    EXPECT_EQ(again >> 3, h >> 3) << "the freed slot is reused";
    rt::FreeHandle(again);
}

// Has a worker build and check linked lists while the main thread collects. A node freed too early
// would show as a wrong value or a list of the wrong length.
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
            // This local on the worker's stack is the only root of the list being built; the nodes
            // behind it hang on next alone. Every pass drops the previous list, so the worker
            // produces garbage as well.
            Node* head = nullptr;
            for (int32_t i = 0; i < 500; ++i)
            {
                Node* n = rt::New<Node>();
                n->value = i;
                n->next = head;
                head = n;
            }
            // Nodes are pushed at the front, so the walk meets 499 first and 0 last. After 500
            // steps expect is 499 - 500 = -1; any other end value means nodes were lost or added.
            int32_t expect = 499;
            for (Node* n = head; n != nullptr; n = n->next.get(), --expect)
                if (n->value != expect)
                    corrupted = true;
            if (expect != -1)
                corrupted = true;
            ++rounds;
        }
    });
    // Waits for one finished list, so the collections below meet a worker that is attached and
    // allocating rather than one still starting up.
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
    // More rounds than at the start show that the worker resumed after being interrupted by
    // collections and was not left stopped.
    EXPECT_GT(rounds.load(), startRounds);
    EXPECT_EQ(rt::CurrentThread()->isMain, true);
}

TEST_F(Collector, ThreadsAttachToTheOneDomain)
{
    rt::Domain* domain = rt::CurrentDomain();
    EXPECT_STREQ(domain->name, "Ravlet Root Domain");
    EXPECT_NE(rt::CurrentThread(), nullptr) << "the starting thread is attached";
    // Attachment belongs to a thread, not to the process: the new thread starts with no managed
    // thread although its creator has one, and has none again after detaching.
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
    // Constructed before the thread starts, so that it sees both reports. The lines are copied out
    // only after the join.
    ErrorCapture errors;
    std::thread stray([&] {
        rt::CollectGarbage(); // skipped: the collector cannot scan this thread yet
        // The allocation reports the stray thread and attaches it. The second collection is then
        // allowed and silent, which is why two lines are expected and not three.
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
        // Kept outside the thread so the test can ask about this identity after the thread has
        // ended.
        pthread_t id{};
        bool attachedWhileRunning = false;
        int32_t sum = 0;
        ErrorCapture errors;
        // With 1000 nodes allocated at an interval of 50, about 20 collections run while the list
        // hangs on the worker's stack alone.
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
            // Has to be recorded inside the thread, since the exit hook detaches it before join
            // returns.
            attachedWhileRunning = rt::IsThreadAttached(id) && rt::CurrentThread() != nullptr;
        });
        worker.join();
        EXPECT_TRUE(attachedWhileRunning);
        // Worked out apart from the list: 142 full cycles of 0 to 6 give 142 * 21 = 2982, and the
        // last six values add 15, so the sum is 2997.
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

// Goes through both ways of attaching, on the spot and by scope, each with its own detach. The
// thread count must end where it began; a second detach at exit could upset it.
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
    // The caller frees this array, but not the nodes. Their values start at 1000, so a live node
    // is never all zero bytes and CountCleared cannot mistake it for a cleared one.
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
    // Declared outside the stress scope because the array is freed after it. Once the collection
    // has run, the pointers may only be read as raw bytes, not used as nodes.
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
    // An interval of 0 switches stress off for this test, even if the environment had set one. The
    // same steps as in the stress test must then leave all 100 nodes untouched.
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
        // Alternates between copying and moving the handle into the callback. In the copy case the
        // local handle is released at the end of the pass and the callback's own must hold the
        // node; in the move case ownership passes over and the local is left empty.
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
        // Collects at every allocation, so a node not held by its handle would be lost while the
        // callbacks are still being made. MakeGarbage(0, 20) adds at least 40 more allocations, an
        // object and an array for each id.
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

    // Covers ownership between handles: clearing a leaves copy valid, moving from copy empties it,
    // and access through the emptied handle throws instead of reading address zero.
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

// --- Allocation layouts ---------------------------------------------------------------------------
// The collector scans only the words of an instance that may hold a reference. Each fixture puts
// a reference in another kind of place; the numbers around it must not be taken for references.

struct Flat
{
    OLX_VALUE_TYPE(Flat)
    int32_t a;
    float b;
};
OLX_REGISTER(Flat, "Tests", "Tests.dll")
{
    // Declares that the struct holds no references, so a class with a Flat field can leave its
    // word out of the scan; Structs relies on this.
    c.pointer_free();
    c.field("a", &Flat::a).field("b", &Flat::b);
}

struct Holding
{
    OLX_VALUE_TYPE(Holding)
    int32_t a;
    Ref<Tracked> node;
};
OLX_REGISTER(Holding, "Tests", "Tests.dll")
{
    c.field("a", &Holding::a).field("node", &Holding::node);
}

// Eight words of numbers, to push a reference past the first 64 words of an instance.
struct Wide
{
    OLX_VALUE_TYPE(Wide)
    int64_t w0, w1, w2, w3, w4, w5, w6, w7;
};
OLX_REGISTER(Wide, "Tests", "Tests.dll")
{
    c.pointer_free();
    c.field("w0", &Wide::w0).field("w1", &Wide::w1).field("w2", &Wide::w2).field("w3", &Wide::w3);
    c.field("w4", &Wide::w4).field("w5", &Wide::w5).field("w6", &Wide::w6).field("w7", &Wide::w7);
}

class Numbers : public rt::Object
{
    // The object header takes words 0 and 1, so a and b share word 2, c is word 3 and address is
    // word 4. None of them belongs in the reference map.
    OLX_CLASS(Numbers, rt::Object)
    int32_t a;
    int32_t b;
    double c;
    int64_t address; // may hold a number that looks like an object's address
};
OLX_REGISTER(Numbers, "Tests", "Tests.dll")
{
    c.field("a", &Numbers::a).field("b", &Numbers::b).field("c", &Numbers::c).field("address", &Numbers::address);
}

class Mixed : public rt::Object
{
    OLX_CLASS(Mixed, rt::Object)
    int32_t id;
    Ref<Tracked> first;
    int64_t count;
    Ref<rt::String> name;
};
OLX_REGISTER(Mixed, "Tests", "Tests.dll")
{
    c.field("id", &Mixed::id).field("first", &Mixed::first).field("count", &Mixed::count).field("name", &Mixed::name);
}

// Continues the layout of Mixed, which ends with word 5: extra is in word 6 and second in word 7.
// The registration lists only the new fields; the base's references must still be in the map.
class Derived : public Mixed
{
    OLX_CLASS(Derived, Mixed)
    int32_t extra;
    Ref<Tracked> second;
};
OLX_REGISTER(Derived, "Tests", "Tests.dll")
{
    c.field("extra", &Derived::extra).field("second", &Derived::second);
}

// A member the registration leaves out still holds its object.
class Unlisted : public rt::Object
{
    OLX_CLASS(Unlisted, rt::Object)
    int32_t id;
    Ref<Tracked> hidden;
    int64_t count;
};
OLX_REGISTER(Unlisted, "Tests", "Tests.dll")
{
    c.field("id", &Unlisted::id).field("count", &Unlisted::count);
}

class NativeWord : public rt::Object
{
    OLX_CLASS(NativeWord, rt::Object)
    int32_t id;
    void* address;
};
OLX_REGISTER(NativeWord, "Tests", "Tests.dll")
{
    c.field("id", &NativeWord::id).field("address", &NativeWord::address);
}

// flat fills word 2 and holding words 3 and 4. The map takes in both words of holding, its number
// included, because a value type with a reference is scanned as a whole.
class Structs : public rt::Object
{
    OLX_CLASS(Structs, rt::Object)
    Flat flat;
    Holding holding;
};
OLX_REGISTER(Structs, "Tests", "Tests.dll")
{
    c.field("flat", &Structs::flat).field("holding", &Structs::holding);
}

class Large : public rt::Object
{
    OLX_CLASS(Large, rt::Object)
    Wide a, b, c, d, e, f, g, h; // words 2 to 65
    Ref<Tracked> tail;           // word 66
    int64_t after;               // word 67
};
OLX_REGISTER(Large, "Tests", "Tests.dll")
{
    c.field("a", &Large::a).field("b", &Large::b).field("c", &Large::c).field("d", &Large::d);
    c.field("e", &Large::e).field("f", &Large::f).field("g", &Large::g).field("h", &Large::h);
    c.field("tail", &Large::tail).field("after", &Large::after);
}

// Turns the bitmap into ascending word numbers: bit i % 64 of entry i / 64 stands for word i. Word
// 66 of Large is thus bit 2 of entry 1.
std::vector<size_t> WordsOf(const std::vector<uint64_t>& map)
{
    std::vector<size_t> words;
    for (size_t i = 0; i < map.size() * 64; ++i)
        if ((map[i / 64] >> (i % 64)) & 1u)
            words.push_back(i);
    return words;
}

TEST_F(Collector, ReferenceWordsAreTheWordsThatMayHoldAReference)
{
    struct Case
    {
        const rt::ClassRecord* klass;
        std::vector<size_t> words;
        const char* why;
    };
    const Case cases[] = {
        {rt::ClassOf<Numbers>(), {}, "numbers only"},
        {rt::ClassOf<Mixed>(), {3, 5}, "references between numbers"},
        {rt::ClassOf<Derived>(), {3, 5, 7}, "the base's references and the class's own"},
        {rt::ClassOf<Unlisted>(), {3}, "a word no registered field covers"},
        {rt::ClassOf<NativeWord>(), {3}, "a native-sized field may carry an address"},
        {rt::ClassOf<Structs>(), {3, 4}, "a value field with a reference; the pointer-free one is skipped"},
        {rt::ClassOf<Large>(), {66}, "past the first 64 words"},
        {rt::ClassOf<Node>(), {2, 3}, "a class registered without fields is scanned whole"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint64_t> map = rt::ReferenceWordMap(c.klass);
        // Bytes are rounded up to words, then words to 64-bit entries. Large has 68 words, so (68
        // + 63) / 64 gives 2 entries. Numbers has 5 words and still needs one entry, with no bit
        // set.
        size_t words = (static_cast<size_t>(c.klass->instanceSize) + 7) / 8;
        EXPECT_EQ(map.size(), (words + 63) / 64) << c.why;
        EXPECT_EQ(WordsOf(map), c.words) << c.why;
    }
}

// Each holder's only reference to its child sits in one kind of place.
struct HolderCase
{
    const char* why;
    rt::Object* (*make)(Tracked* child);
    Tracked* (*child)(rt::Object* holder);
};

// The number next to each reference is set to -1, so the reference has a non-zero neighbour. The
// child function reads back through the same member that make wrote. A case's index sets its
// child's id, and the loops use std::size, so a new entry is covered without other changes.
const HolderCase kHolders[] = {
    {"registered field",
     [](Tracked* t) -> rt::Object* { auto* m = rt::New<Mixed>(); m->count = -1; m->first = t; return m; },
     [](rt::Object* o) { return static_cast<Mixed*>(o)->first.get(); }},
    {"field of the derived class",
     [](Tracked* t) -> rt::Object* { auto* d = rt::New<Derived>(); d->extra = -1; d->second = t; return d; },
     [](rt::Object* o) { return static_cast<Derived*>(o)->second.get(); }},
    {"unregistered member",
     [](Tracked* t) -> rt::Object* { auto* u = rt::New<Unlisted>(); u->count = -1; u->hidden = t; return u; },
     [](rt::Object* o) { return static_cast<Unlisted*>(o)->hidden.get(); }},
    {"reference inside a value field",
     [](Tracked* t) -> rt::Object* { auto* s = rt::New<Structs>(); s->flat.a = -1; s->holding.node = t; return s; },
     [](rt::Object* o) { return static_cast<Structs*>(o)->holding.node.get(); }},
    {"word 66 of a large object",
     [](Tracked* t) -> rt::Object* { auto* l = rt::New<Large>(); l->after = -1; l->tail = t; return l; },
     [](rt::Object* o) { return static_cast<Large*>(o)->tail.get(); }},
};

// Builds in a frame of its own, so the children's addresses do not linger in the test's frame and
// each child depends on its holder. The returned array keeps the holders alive.
__attribute__((noinline)) rt::Array<Ref<rt::Object>>* MakeHolders(int32_t firstId)
{
    auto* holders = rt::NewArray<Ref<rt::Object>>(static_cast<int32_t>(std::size(kHolders)));
    for (size_t i = 0; i < std::size(kHolders); ++i)
        (*holders)[static_cast<int32_t>(i)] = kHolders[i].make(MakeTracked(firstId + static_cast<int32_t>(i)));
    return holders;
}

TEST_F(Collector, ObjectsHeldFromEveryKindOfFieldSurvive)
{
    rt::Array<Ref<rt::Object>>* holders = MakeHolders(7000);
    // New garbage between collections gives wrongly freed memory a chance to be reused, which
    // would break the payload pattern that Intact checks.
    for (int round = 0; round < 3; ++round)
    {
        MakeGarbage(8000, 1000);
        ScrubStack();
        rt::CollectGarbage();
    }
    for (size_t i = 0; i < std::size(kHolders); ++i)
    {
        Tracked* child = kHolders[i].child((*holders)[static_cast<int32_t>(i)].get());
        // Stops before Intact, which reads through its argument without a null check.
        ASSERT_NE(child, nullptr) << kHolders[i].why;
        EXPECT_TRUE(Intact(child, 7000 + static_cast<int32_t>(i))) << kHolders[i].why;
        for (int32_t id : gFinalized)
            EXPECT_NE(id, 7000 + static_cast<int32_t>(i)) << kHolders[i].why << ": finalized while reachable";
    }
}

// Numbers that equal the addresses of otherwise unreachable objects; answers weak handles to them.
__attribute__((noinline)) std::vector<uint32_t> HideAddressesInNumbers(rt::Array<Ref<Numbers>>* holders)
{
    std::vector<uint32_t> weak;
    for (int32_t i = 0; i < holders->Length(); ++i)
    {
        Node* n = rt::New<Node>();
        weak.push_back(rt::NewHandle(n, rt::kHandleWeak));
        Numbers* numbers = rt::New<Numbers>();
        // The integer has the exact bits of a pointer. A collector that scanned this word would
        // keep the node alive, as the weak handle does not.
        numbers->address = static_cast<int64_t>(reinterpret_cast<intptr_t>(n));
        (*holders)[i] = numbers;
    }
    return weak;
}

TEST_F(Collector, NumberFieldsDoNotKeepObjectsAlive)
{
    auto* holders = rt::NewArray<Ref<Numbers>>(kParked);
    std::vector<uint32_t> weak = HideAddressesInNumbers(holders);
    ScrubStack();
    rt::CollectGarbage();
    EXPECT_GT(CountCollectedAndFree(weak), kParked * 9 / 10) << "number fields are not scanned";
    // Also reads holders after the collection, which keeps the array and its Numbers objects
    // reachable until then. Without them the nodes would go even if number fields were scanned.
    EXPECT_NE((*holders)[0]->address, 0) << "the holders themselves stay";
}

// A static the runtime was never told about: the program's own data is scanned all the same.
Tracked* gUnregisteredStatic = nullptr;

// Kept out of line so the pointer is left in the static and not in a register or stack slot of the
// test, which would hide a static that is not scanned.
__attribute__((noinline)) void ParkInPlainStatic()
{
    gUnregisteredStatic = MakeTracked(9000);
}

TEST_F(Collector, ObjectsInThePlainStaticsOfTheProgramSurvive)
{
    ParkInPlainStatic();
    MakeGarbage(9100, 1000);
    ScrubStack();
    rt::CollectGarbage();
    rt::CollectGarbage();
    EXPECT_TRUE(Intact(gUnregisteredStatic, 9000));
    for (int32_t id : gFinalized)
        EXPECT_NE(id, 9000) << "finalized while a static of the program held it";
    // Lets object 9000 go, so it does not remain reachable for the rest of the process.
    gUnregisteredStatic = nullptr;
}

TEST_F(Collector, StressIntervalComesFromTheEnvironment)
{
    const char* saved = std::getenv("OLVEX_GC_STRESS");
    // Copied into a string because the pointer from getenv may stop being valid once setenv
    // changes the variable.
    std::string savedValue = saved != nullptr ? saved : "";
    // A fresh process reads the switch when its collector starts.
    setenv("OLVEX_GC_STRESS", "7", 1);
    // The threadsafe style runs the test binary again for the child, which inherits the value 7
    // and starts its own collector. A plain fork would carry over the runtime already started by
    // SetUp.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rt::StartRuntime();
            std::_Exit(rt::CollectorStress() == 7 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Tells an unset variable from an empty one, so later tests find the environment as it was.
    if (saved != nullptr)
        setenv("OLVEX_GC_STRESS", savedValue.c_str(), 1);
    else
        unsetenv("OLVEX_GC_STRESS");
}

}  // namespace CollectorFixtures
