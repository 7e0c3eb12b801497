// Delegates, coroutine enumerators and the reachability pass.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>
#include <vector>

#include "Platform/Ravlet/Ravlet.h"
#include "Tests/Platform/Ravlet/LogCapture.h"

namespace ScriptFixtures {

using rt::Ref;

// Derives from OlvexEngine::Object, the class the liveness test filters by, so a Texture is
// reported when reached while a Panel or an ObjectList is only passed through.
class Texture : public OlvexEngine::Object
{
    OLX_CLASS(Texture, OlvexEngine::Object)
    int32_t width;
};
OLX_REGISTER(Texture, "OlvexEngine", rt::kEngineImageName)
{
    c.field("width", &Texture::width);
}

// A list shaped like the class library's: a count and a backing array.
class ObjectList : public rt::Object
{
    OLX_CLASS(ObjectList, rt::Object)
    int32_t size;
    Ref<rt::Array<Ref<rt::Object>>> items;

    // Capacity starts at 2 and doubles: the third Add finds size equal to the length 2, copies
    // both elements into an array of 4 and stores at index 2. A null object takes a slot and
    // counts like any other.
    void Add(rt::Object* o)
    {
        if (items.is_null_ref())
            items = rt::NewArray<Ref<rt::Object>>(2);
        if (size == items->Length())
        {
            auto* grown = rt::NewArray<Ref<rt::Object>>(size * 2);
            for (int32_t i = 0; i < size; ++i)
                (*grown)[i] = (*items)[i];
            items = grown;
        }
        (*items)[size++] = o;
    }
};
OLX_DEFINE_CLASS(ObjectList, "Tests", "Tests.dll");

class Panel : public rt::Object
{
    OLX_CLASS(Panel, rt::Object)

    int32_t calls;
    // Not among the fields registered below, yet the liveness test expects the objects behind it
    // to be reached.
    Ref<ObjectList> list;
    Ref<rt::String> name;

    int32_t OnScore(int32_t points)
    {
        calls += points;
        return calls;
    }
    int32_t OnDouble(int32_t points) { return points * 2; }

    // Count(2) yields 1, 2 and then the Texture, so MoveNext succeeds three times and fails on the
    // fourth. After each resume the body checks width; if held had been lost and its memory
    // reused, the sequence would end early and the caller would notice.
    rt::Enumerator Count(int32_t upTo)
    {
        Ref<Texture> held = rt::New<Texture>(); // a frame local the collector must see
        held->width = 99;
        for (int32_t i = 1; i <= upTo; ++i)
        {
            co_yield i;
            if (held->width != 99)
                co_return;
        }
        co_yield held;
    }
    rt::Enumerator FailAfterOne()
    {
        // The null yield makes the first MoveNext succeed, so the exception is raised on the
        // second, in a body that has already been suspended once.
        co_yield nullptr;
        rt::ThrowNew<sys::InvalidOperationException>("stopped inside the coroutine");
    }
};
OLX_REGISTER(Panel, "Tests", "Tests.dll")
{
    c.field("calls", &Panel::calls);
    c.method("OnScore", &Panel::OnScore);
    c.method("OnDouble", &Panel::OnDouble);
    c.method("Count", &Panel::Count);
    c.method("FailAfterOne", &Panel::FailAfterOne);
}

// Reached by the liveness pass through LivenessFromStatics, not from the root objects the test
// passes in.
rt::Static<Ref<Texture>> gHeldByStatic;

class Catcher : public rt::Object
{
    OLX_CLASS(Catcher, rt::Object)
    int32_t heard;
    Ref<sys::Exception> last;

    void OnUnhandled(Ref<rt::Object> sender, Ref<sys::UnhandledExceptionEventArgs> e)
    {
        ++heard;
        // Holding the exception in a managed field keeps it reachable after the handler returns,
        // so the test can still read its class and message.
        last = rt::As<sys::Exception>(e->get_ExceptionObject().get());
    }
};
OLX_DEFINE_CLASS(Catcher, "Tests", "Tests.dll");

class FailingFinalizer : public rt::Object
{
    OLX_CLASS(FailingFinalizer, rt::Object)
    void Finalize() override { rt::ThrowNew<sys::InvalidOperationException>("from a finalizer"); }
};
OLX_DEFINE_CLASS(FailingFinalizer, "Tests", "Tests.dll");

// noinline keeps the pointers in a frame that is gone when the test collects. The test asks only
// that some of the 50 finalizers were heard, not all of them.
__attribute__((noinline)) void DropFailingFinalizers()
{
    for (int i = 0; i < 50; ++i)
        rt::New<FailingFinalizer>();
}

class ScriptSupport : public ::testing::Test
{
protected:
    void SetUp() override { rt::StartRuntime(); }
};

using ScoreHandler = rt::Delegate<int32_t(int32_t)>;

TEST_F(ScriptSupport, MulticastDelegatesRunInOrderAndReturnTheLastResult)
{
    Panel* a = rt::New<Panel>();
    Panel* b = rt::New<Panel>();
    std::vector<int32_t>* order = new std::vector<int32_t>(); // native, outside the heap
    ScoreHandler* d = nullptr;
    // Combine accepts a null first operand, so a chain can start from nothing.
    d = rt::Combine(d, rt::Bind(a, &Panel::OnScore));
    d = rt::Combine(d, rt::MakeDelegate<int32_t(int32_t)>([order](int32_t p) {
        order->push_back(p);
        return -1;
    }));
    d = rt::Combine(d, rt::Bind(b, &Panel::OnDouble));
    EXPECT_EQ(d->EntryCount(), 3);
    // The handlers return 5, -1 and 10 in turn, and only the 10 comes back. The checks on calls
    // and order show that the first two ran too.
    EXPECT_EQ(d->Invoke(5), 10) << "the last handler's result";
    EXPECT_EQ(a->calls, 5);
    EXPECT_EQ(*order, std::vector<int32_t>{5});
    EXPECT_EQ(rt::Bind(a, &Panel::OnScore)->method_, Panel::StaticClass()->FindMethod("OnScore"));
    // The lambda inside d still holds this raw pointer, so d must not be invoked after this.
    delete order;
}

TEST_F(ScriptSupport, RemoveTakesAwayTheLastMatchingHandlerByIdentity)
{
    Panel* a = rt::New<Panel>();
    Panel* b = rt::New<Panel>();
    ScoreHandler* d = rt::Combine(rt::Combine(rt::Bind(a, &Panel::OnScore), rt::Bind(b, &Panel::OnScore)),
                                  rt::Bind(a, &Panel::OnScore));
    ASSERT_EQ(d->EntryCount(), 3);
    // The entries are a, b, a. The match at index 2 goes, which leaves a, b; taking the first
    // match would have left b, a.
    ScoreHandler* removed = rt::Remove(d, rt::Bind(a, &Panel::OnScore)); // a fresh delegate, same identity
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->EntryCount(), 2);
    EXPECT_EQ(removed->Entry(0)->target_.get(), a) << "the last occurrence goes, not the first";
    EXPECT_EQ(removed->Entry(1)->target_.get(), b);
    EXPECT_EQ(d->EntryCount(), 3) << "delegates are immutable";

    // When nothing matches, Remove hands back the same delegate and not a copy, so comparing
    // pointers is enough.
    EXPECT_EQ(rt::Remove(removed, rt::Bind(a, &Panel::OnDouble)), removed) << "another method: no change";
    EXPECT_EQ(rt::Remove(removed, rt::Bind(rt::New<Panel>(), &Panel::OnScore)), removed) << "another target";
    ScoreHandler* single = rt::Remove(removed, rt::Bind(a, &Panel::OnScore));
    EXPECT_EQ(single->EntryCount(), 1);
    EXPECT_EQ(single->target_.get(), b);
    EXPECT_EQ(rt::Remove(single, rt::Bind(b, &Panel::OnScore)), nullptr) << "nothing left";
    // The signature is spelled out because a null pointer literal gives the template nothing to
    // deduce it from.
    EXPECT_EQ(rt::Remove<int32_t(int32_t)>(nullptr, single), nullptr);
    EXPECT_TRUE(rt::Bind(a, &Panel::OnScore)->Equals(rt::Bind(a, &Panel::OnScore)));
    // A null target for an instance method is refused while binding, not later at the call.
    EXPECT_THROW(rt::Bind(static_cast<Panel*>(nullptr), &Panel::OnScore), rt::ManagedThrow);
}

// MoveNext runs each body to its first co_yield, so every frame holds a Texture when its
// enumerator is dropped. Only weak handles are returned, and those do not keep their targets
// alive.
__attribute__((noinline)) std::vector<uint32_t> DropEnumerators(int count)
{
    std::vector<uint32_t> weak;
    for (int i = 0; i < count; ++i)
    {
        Panel* p = rt::New<Panel>();
        rt::Enumerator e = p->Count(3);
        e->MoveNext();
        weak.push_back(rt::NewHandle(e.get(), rt::kHandleWeak));
    }
    return weak;
}

TEST_F(ScriptSupport, CoroutinesYieldInOrderAndKeepTheirFramesThroughCollections)
{
    Panel* p = rt::New<Panel>();
    rt::Enumerator e = p->Count(50);
    for (int32_t i = 1; i <= 50; ++i)
    {
        ASSERT_TRUE(e->MoveNext()) << i;
        EXPECT_EQ(rt::Unbox<int32_t>(e->get_Current().get()), i);
        // New Textures that nobody sets to 99 are likely to land in freed memory. If held were
        // collected, Count would see another width and stop, and the next MoveNext would fail the
        // test.
        for (int k = 0; k < 200; ++k)
            rt::New<Texture>();
        rt::CollectGarbage();
    }
    ASSERT_TRUE(e->MoveNext());
    auto* held = static_cast<Texture*>(e->get_Current().get());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->width, 99) << "the frame's local survived 50 collections";
    EXPECT_FALSE(e->MoveNext());
    EXPECT_FALSE(e->MoveNext()) << "stays finished";
    EXPECT_THROW(e->Reset(), rt::ManagedThrow);

    std::vector<uint32_t> weak = DropEnumerators(200);
    rt::CollectGarbage();
    int cleared = 0;
    for (uint32_t h : weak)
    {
        cleared += rt::HandleTarget(h) == nullptr ? 1 : 0;
        rt::FreeHandle(h);
    }
    // At least 181 of the 200 must be gone. The margin allows for a few that a leftover reference
    // may still keep alive.
    EXPECT_GT(cleared, 180) << "dropped enumerators and their frames are collected";
}

TEST_F(ScriptSupport, CoroutinesWorkThroughRegisteredMethodsAndTheInterface)
{
    const rt::MethodRecord* count = Panel::StaticClass()->FindMethod("Count");
    EXPECT_EQ(count->ReturnClass(), rt::IEnumerator::StaticClass());
    EXPECT_EQ(rt::ClassByName(rt::CoreImage(), "System.Collections", "IEnumerator"), rt::IEnumerator::StaticClass());
    Panel* p = rt::New<Panel>();
    int32_t two = 2;
    void* args[] = {&two};
    sys::Exception* exc = nullptr;
    rt::Object* e = rt::InvokeMethod(count, p, args, &exc);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->klass_->IsSubclassOf(rt::IEnumerator::StaticClass()));

    const rt::MethodRecord* moveNext = rt::IEnumerator::StaticClass()->FindMethod("MoveNext");
    const rt::MethodRecord* current = rt::IEnumerator::StaticClass()->FindMethod("get_Current");
    // Given the interface's record, VirtualMethodFor finds the one that the object's own class has
    // for MoveNext.
    EXPECT_EQ(rt::VirtualMethodFor(e, moveNext), e->klass_->FindMethod("MoveNext"));
    std::vector<int32_t> seen;
    while (rt::Unbox<bool>(rt::InvokeMethod(moveNext, e, nullptr, &exc)))
    {
        rt::Object* value = rt::InvokeMethod(current, e, nullptr, &exc);
        // The last value is the Texture, not a boxed integer, so the class check has to come
        // before Unbox.
        if (value->klass_ == rt::ClassOf<int32_t>())
            seen.push_back(rt::Unbox<int32_t>(value));
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));

    // An exception inside the body comes out of MoveNext at the boundary and ends the coroutine.
    rt::Enumerator failing = p->FailAfterOne();
    EXPECT_TRUE(rt::Unbox<bool>(rt::InvokeMethod(moveNext, failing.get(), nullptr, &exc)));
    // A call that raises returns null, so unlike the line above this result must not be unboxed.
    EXPECT_EQ(rt::InvokeMethod(moveNext, failing.get(), nullptr, &exc), nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->klass_, rt::ClassOf<sys::InvalidOperationException>());
    EXPECT_FALSE(failing->MoveNext());
}

struct Reported
{
    std::vector<std::vector<rt::Object*>> batches;
    std::vector<const char*> events;
};
// The stop and start callbacks take no user pointer, unlike CollectBatch, so they find their
// record through this global. It must be set before LivenessBegin, which already calls stop.
Reported* gReported = nullptr;

void CollectBatch(rt::Object** objects, int32_t count, void* user)
{
    // Copies the pointers during the call, so nothing here depends on the batch array afterwards.
    static_cast<Reported*>(user)->batches.emplace_back(objects, objects + count);
}

Texture* MakeTexture(int32_t width)
{
    Texture* t = rt::New<Texture>();
    t->width = width;
    return t;
}

TEST_F(ScriptSupport, LivenessReportsWrappersReachableFromRootsInBoundedBatches)
{
    Panel* root = rt::New<Panel>();
    root->list = rt::New<ObjectList>();
    root->name = rt::NewStringUtf8("root");
    std::set<rt::Object*> expected;
    for (int32_t i = 0; i < 5; ++i)
    {
        Texture* t = MakeTexture(i);
        root->list->Add(t);
        expected.insert(t);
    }
    root->list->Add(rt::New<Panel>()); // reachable, not an engine object
    root->list->Add(nullptr);
    Texture* unreachable = MakeTexture(100); // only on this stack: not a root of the pass
    Texture* viaStatic = MakeTexture(200);
    *gHeldByStatic = viaStatic;

    // A second root: a delegate whose target holds a wrapper, and a coroutine frame that holds one.
    Panel* listener = rt::New<Panel>();
    listener->list = rt::New<ObjectList>();
    Texture* viaDelegate = MakeTexture(300);
    listener->list->Add(viaDelegate);
    // Two paths start at this list: through the delegate to its target listener, that Panel's list
    // and viaDelegate; and through the enumerator to its suspended frame and the Texture held
    // there.
    ObjectList* second = rt::New<ObjectList>();
    second->Add(rt::Bind(listener, &Panel::OnScore));
    rt::Enumerator e = rt::New<Panel>()->Count(1);
    e->MoveNext();
    second->Add(e.get());

    Reported reported;
    gReported = &reported;
    // The 2 caps the batch size, so the five expected Textures need at least three calls of
    // CollectBatch.
    rt::LivenessState* s = rt::LivenessBegin(
        OlvexEngine::Object::StaticClass(), 2, &CollectBatch, &reported, [] { gReported->events.push_back("stop"); },
        [] { gReported->events.push_back("start"); });
    EXPECT_EQ(reported.events, std::vector<const char*>{"stop"});
    rt::LivenessFromRoot(root, s);
    rt::LivenessFromRoot(root, s); // twice: still reported once
    rt::LivenessEnd(s);
    EXPECT_EQ(reported.events, (std::vector<const char*>{"stop", "start"}));

    // A multiset keeps duplicates, so an object reported twice makes the size differ from
    // expected, which the set comparison alone would hide.
    std::multiset<rt::Object*> all;
    for (const auto& batch : reported.batches)
    {
        EXPECT_LE(batch.size(), 2u);
        EXPECT_FALSE(batch.empty());
        all.insert(batch.begin(), batch.end());
    }
    EXPECT_EQ(std::set<rt::Object*>(all.begin(), all.end()), expected);
    EXPECT_EQ(all.size(), expected.size()) << "each object once";
    EXPECT_EQ(all.count(unreachable), 0u);

    // Statics and the other root kinds.
    Reported more;
    // Both callbacks may be null, and then the pass runs without telling anyone about stop and
    // start.
    s = rt::LivenessBegin(OlvexEngine::Object::StaticClass(), 10, &CollectBatch, &more, nullptr, nullptr);
    rt::LivenessFromStatics(s);
    rt::LivenessFromRoot(second, s);
    rt::LivenessEnd(s);
    std::set<rt::Object*> found;
    for (const auto& batch : more.batches)
        found.insert(batch.begin(), batch.end());
    EXPECT_EQ(found.count(viaStatic), 1u);
    EXPECT_EQ(found.count(viaDelegate), 1u);
    // The frame's Texture was never in the test's hands, so it is recognised by its width: Count
    // sets 99, while the ones made here have 0 to 4, 100, 200 and 300.
    bool frameWrapper = false;
    for (rt::Object* o : found)
        frameWrapper |= static_cast<Texture*>(o)->width == 99;
    EXPECT_TRUE(frameWrapper) << "the coroutine frame's local is reached";
    EXPECT_EQ(found.count(unreachable), 0u);
    *gHeldByStatic = nullptr;
}

TEST_F(ScriptSupport, ExceptionsThatEscapeEveryHandlerReachTheDomainEvent)
{
    Catcher* catcher = rt::New<Catcher>();
    // The handle keeps the catcher alive through the collection below, until FreeHandle at the
    // end.
    uint32_t keep = rt::NewHandle(catcher);
    rt::AddUnhandledExceptionHandler(rt::Bind(catcher, &Catcher::OnUnhandled));

    std::thread worker([] {
        rt::ScopedThreadAttach attach;
        // RunManagedThreadBody has to stop the exception here, since one that leaves a std::thread
        // function ends the process. The join below then makes it safe to read what the handler
        // wrote.
        rt::RunManagedThreadBody([] { rt::ThrowNew<sys::ArgumentException>("escaped the worker"); });
    });
    worker.join();
    EXPECT_EQ(catcher->heard, 1);
    ASSERT_FALSE(catcher->last.is_null_ref());
    EXPECT_EQ(catcher->last->klass_, rt::ClassOf<sys::ArgumentException>());
    EXPECT_EQ(rt::StringToUtf8(catcher->last->get_Message().get()), "escaped the worker");

    // A finalizer that raises: the exception goes to the event, not into the collector.
    DropFailingFinalizers();
    rt::CollectGarbage();
    EXPECT_GT(catcher->heard, 1);
    EXPECT_EQ(catcher->last->klass_, rt::ClassOf<sys::InvalidOperationException>());

    // A newly bound delegate is enough to remove the handler, because delegates match by target
    // and method and not by pointer.
    rt::RemoveUnhandledExceptionHandler(rt::Bind(catcher, &Catcher::OnUnhandled));
    int heard = catcher->heard;
    ErrorCapture errors;
    rt::RunManagedThreadBody([] { rt::ThrowNew<sys::ArgumentException>("nobody listens"); });
    EXPECT_EQ(catcher->heard, heard) << "a removed handler hears nothing";
    // With no handler left, the exception is logged instead, as exactly one error with class name
    // and message.
    EXPECT_EQ(errors.lines(), std::vector<std::string>{"Unhandled managed exception System.ArgumentException: nobody listens\n\n"});
    rt::FreeHandle(keep);
}

}  // namespace ScriptFixtures
