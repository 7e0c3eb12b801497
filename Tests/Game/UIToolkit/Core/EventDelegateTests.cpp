// Callback hooks: resolution by name, arguments, running whole lists while handlers change them,
// and the list operations.
#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Ravlet/Box.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <string>
#include <vector>

namespace toolkit_test
{
// A behaviour whose methods the hooks name; what reaches it is recorded.
class Clicker : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Clicker, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<rt::String> label;
    int32_t counted;

    // Shared by all clickers, so one list shows the order of calls across different targets.
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }
    static inline rt::Ref<EventDelegate::List> walked; // the list RunAll is walking
    std::string Name() { return U(label); }

    void Click() { Heard().push_back("click " + Name()); }
    // Takes every entry aimed at this object out of the list while RunAll is still walking it.
    void RemoveSelf()
    {
        Heard().push_back("remove " + Name());
        for (int32_t i = 0; i < walked->Count(); ++i)
            if (walked->GetAt(i)->target.get() == this)
                walked->RemoveAt(i);
    }
    void ClearAll()
    {
        Heard().push_back("clear " + Name());
        walked->Clear();
    }
    void Fail() { rt::ThrowNew<sys::InvalidOperationException>("boom"); }
    // Has a parameter, unlike Fail, so the hook has to call it by reflection and the error arrives
    // wrapped.
    void FailWith(int32_t) { rt::ThrowNew<sys::InvalidOperationException>("deep boom"); }
    void Take(int32_t n, rt::Ref<rt::Object> what)
    {
        Heard().push_back("take " + std::to_string(n) + " " + (what ? U(what->ToString()) : "null"));
    }
    // Writes through a reference, which is how the tests get an out parameter.
    void Answer(int32_t& result) { result = 42; }
    // Returns a value, which a hook reports as not void but still calls; the counter shows how
    // many calls got through.
    int32_t Count() { return ++counted; }
    void Twice() {}
    void Twice(int32_t) {}
    rt::Ref<rt::String> get_Caption() { return rt::NewStringUtf8("caption of " + Name()); }
    // Gives the label, so a clicker passed as an argument itself reads the same in Heard as its
    // label field does.
    rt::String* ToString() override { return label.get(); }
};
} // namespace toolkit_test

using toolkit_test::Clicker;
// Hooks find methods, fields and properties by these registered names. The namespace and class
// name also form the Game.Widgets.Clicker that the expected messages contain.
OLX_REGISTER(Clicker, "Game.Widgets", "Assembly - Game.dll")
{
    c.field("label", &Clicker::label, rt::Public);
    c.method("Click", &Clicker::Click);
    c.method("RemoveSelf", &Clicker::RemoveSelf);
    c.method("ClearAll", &Clicker::ClearAll);
    c.method("Fail", &Clicker::Fail);
    c.method("FailWith", &Clicker::FailWith);
    c.method("Take", &Clicker::Take);
    c.method("Answer", &Clicker::Answer);
    c.method("Count", &Clicker::Count);
    // Two overloads under one registered name make a lookup by name alone ambiguous, which
    // NamesThatResolveBadlyAreReportedOnceAgainstTheTarget relies on.
    c.method("Twice", rt::overload<void()>(&Clicker::Twice));
    c.method("Twice", rt::overload<void(int32_t)>(&Clicker::Twice));
    c.property("Caption", &Clicker::get_Caption);
}

namespace toolkit_test
{
namespace
{
namespace T = UIToolkitTexts;
using Heard = std::vector<std::string>;

class Hooks : public ToolkitWorld
{
protected:
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        Clicker::Heard().clear();
        list = EventDelegate::List::Make();
        // The same list object, not a copy: handlers that edit walked must be changing the very
        // list that RunAll is given.
        Clicker::walked = list;
    }
    void TearDown() override
    {
        // The static reference would otherwise keep the list and its entries alive after the test.
        Clicker::walked = nullptr;
        ToolkitWorld::TearDown();
    }
    rt::Ref<Clicker> Make(const char* name)
    {
        rt::Ref<Clicker> clicker = AddScript<Clicker>(MakeObject(name));
        clicker->label = S(name);
        return clicker;
    }
    // Adds the entry straight to the list without going through EventDelegate::Add, so no search
    // for an equal entry takes place.
    rt::Ref<EventDelegate> On(const rt::Ref<Clicker>& target, const char* method, bool oneShot = false)
    {
        rt::Ref<EventDelegate> entry = rt::New<EventDelegate>(rt::Ref<OlvexEngine::ScriptBehaviour>(target.get()), S(method));
        entry->oneShot = oneShot;
        list->Add(entry);
        return entry;
    }
    rt::Ref<EventDelegate::List> list;
};

// The first pass runs a and b and drops a; the second finds only b. That gives one click from a
// and two from b.
TEST_F(Hooks, OneShotEntriesLeaveTheListAfterRunning)
{
    rt::Ref<Clicker> a = Make("a");
    rt::Ref<Clicker> b = Make("b");
    On(a, "Click", true);
    On(b, "Click");
    EventDelegate::RunAll(list.get());
    EventDelegate::RunAll(list.get());
    EXPECT_EQ(Clicker::Heard(), (Heard{"click a", "click b", "click b"}));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetAt(0)->target.get(), b.get());
}

TEST_F(Hooks, HandlersThatChangeTheListNeitherSkipNorRunOnPastAClear)
{
    rt::Ref<Clicker> a = Make("a");
    rt::Ref<Clicker> b = Make("b");
    rt::Ref<Clicker> c = Make("c");
    On(a, "RemoveSelf");
    On(b, "Click");
    // Entry a removes itself at index 0 and b moves down into that place. A walk that simply went
    // on to index 1 would miss b.
    EventDelegate::RunAll(list.get());
    EXPECT_EQ(Clicker::Heard(), (Heard{"remove a", "click b"})) << "the entry that moved up still runs";
    EXPECT_EQ(list->Count(), 1);

    Clicker::Heard().clear();
    list->Clear();
    // The handler empties the list during the walk, so c, which comes after it, must not run.
    On(a, "ClearAll");
    On(c, "Click");
    EventDelegate::RunAll(list.get());
    EXPECT_EQ(Clicker::Heard(), (Heard{"clear a"}));
}

TEST_F(Hooks, AFailingHandlerIsLoggedByItsInnerErrorAndTheRestRun)
{
    rt::Ref<Clicker> a = Make("a");
    rt::Ref<Clicker> b = Make("b");
    On(a, "Fail");
    // FailWith needs an int, so its argument is filled in first; otherwise the call could fail
    // over its arguments before reaching the throw.
    rt::Ref<EventDelegate> withArgument = On(a, "FailWith");
    (*withArgument->get_parameters())[0]->set_Value(rt::BoxValue(int32_t(1)));
    On(b, "Click");
    EntryLog log;
    EventDelegate::RunAll(list.get());
    EXPECT_EQ(Clicker::Heard(), (Heard{"click b"}));
    // The text is searched for as a fragment: "deep boom" contains "boom", so the two failures
    // give two matches here and one for the longer text.
    EXPECT_EQ(log.Count("boom"), 2);
    EXPECT_EQ(log.Count("deep boom"), 1) << "the reflective call's own error, not its wrapper";
    EXPECT_EQ(log.Count("invocation"), 0);
}

TEST_F(Hooks, OneHandlerMakesOneEntry)
{
    rt::Ref<Clicker> a = Make("a");
    rt::Ref<EventDelegate> first = EventDelegate::Add(list.get(), rt::Bind(a.get(), &Clicker::Click));
    // Binds the same target and method anew and asks for one-shot. The search must match on what
    // the handler calls, not on the delegate object, and must leave the flag of the entry it finds
    // alone.
    rt::Ref<EventDelegate> again = EventDelegate::Add(list.get(), rt::Bind(a.get(), &Clicker::Click), true);
    EXPECT_EQ(again.get(), first.get());
    EXPECT_FALSE(first->oneShot) << "the entry found is returned unchanged";
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(U(first->methodName), "Click") << "a behaviour's handler is kept by name";

    // A target-and-method twin adds nothing, whatever its one-shot flag.
    rt::Ref<EventDelegate> twin = rt::New<EventDelegate>(rt::Ref<OlvexEngine::ScriptBehaviour>(a.get()), S("Click"));
    EventDelegate::Add(list.get(), twin, true);
    EXPECT_EQ(list->Count(), 1);
    EventDelegate::RunAll(list.get());
    EXPECT_EQ(Clicker::Heard(), (Heard{"click a"}));

    EXPECT_TRUE(EventDelegate::Detach(list.get(), rt::Bind(a.get(), &Clicker::Click)));
    EXPECT_EQ(list->Count(), 0);
    // A second removal finds nothing and says so through its result.
    EXPECT_FALSE(EventDelegate::Detach(list.get(), rt::Bind(a.get(), &Clicker::Click)));
}

// Handlers without a target (static functions, lambdas) are told apart by what they call: two
// different ones make two entries, and taking one away leaves the other.
void HeardStaticA() { Clicker::Heard().push_back("static a"); }
void HeardStaticB() { Clicker::Heard().push_back("static b"); }

TEST_F(Hooks, DifferentHandlersWithoutTargetsMakeTheirOwnEntries)
{
    EventDelegate::Add(list.get(), rt::MakeDelegate<void()>(&HeardStaticA));
    EventDelegate::Add(list.get(), rt::MakeDelegate<void()>(&HeardStaticB));
    // Repeats the first handler through a new delegate, so three calls to Add leave two entries.
    EventDelegate::Add(list.get(), rt::MakeDelegate<void()>(&HeardStaticA));
    EXPECT_EQ(list->Count(), 2);
    EventDelegate::RunAll(list.get());
    EXPECT_EQ(Clicker::Heard(), (Heard{"static a", "static b"}));
    EXPECT_TRUE(EventDelegate::Detach(list.get(), rt::MakeDelegate<void()>(&HeardStaticB)));
    ASSERT_EQ(list->Count(), 1);
    Clicker::Heard().clear();
    EventDelegate::RunAll(list.get());
    EXPECT_EQ(Clicker::Heard(), (Heard{"static a"}));
}

TEST_F(Hooks, ADestroyedTargetCannotRunAndSaysNothing)
{
    rt::Ref<Clicker> a = Make("a");
    rt::Ref<EventDelegate> early = rt::New<EventDelegate>(rt::Ref<OlvexEngine::ScriptBehaviour>(a.get()), S("Click"));
    rt::Ref<EventDelegate> resolved = rt::New<EventDelegate>(rt::Ref<OlvexEngine::ScriptBehaviour>(a.get()), S("Click"));
    // Asking CanRun makes this entry look up its method while the target is alive. The other entry
    // is left untouched until after the destroy, and that is the whole difference between the two.
    ASSERT_TRUE(resolved->CanRun());
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(a.get()));
    EntryLog log;
    EXPECT_FALSE(early->CanRun());
    EXPECT_FALSE(early->Run());
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(Clicker::Heard().empty());
    // Resolved before: its handler still calls, though it no longer counts as runnable.
    EXPECT_FALSE(resolved->CanRun());
    EXPECT_TRUE(resolved->Run());
    EXPECT_EQ(Clicker::Heard(), (Heard{"click a"}));
    EXPECT_TRUE(early->Equals(nullptr)) << "an entry that cannot run equals nothing";
    list->Add(resolved);
    list->Add(early);
    // An empty handler matches no method, yet the call removes something: resolved sits at index 0
    // and can't run, so it goes, and early moves into its place.
    EXPECT_TRUE(EventDelegate::Detach(list.get(), rt::Ref<EventDelegate::VoidHandler>()));
    EXPECT_EQ(list->GetAt(0).get(), early.get()) << "the first entry that cannot run is removed";
}

TEST_F(Hooks, ArgumentsComeFromMembersSourcesAndFixedValues)
{
    rt::Ref<Clicker> a = Make("a");
    rt::Ref<Clicker> b = Make("b");
    rt::Ref<EventDelegate> take = On(a, "Take");
    // Reading the parameters is enough to build the argument array from the method's signature;
    // the hook hasn't run yet.
    rt::Ref<EventDelegate::Arguments> args = take->get_parameters();
    ASSERT_EQ(args->Length(), 2) << "one empty argument per parameter";
    EXPECT_EQ((*args)[0]->expectedType, rt::ClassOf<int32_t>());
    EXPECT_TRUE((*args)[1]->get_Value().is_null_ref());
    (*args)[0]->set_Value(rt::BoxValue(int32_t(7)));

    struct Case
    {
        const char* member;
        const char* heard;
    };
    // The same hook runs for each case with only its second argument replaced. An unknown or empty
    // member name falls back to the source object, whose text is its label.
    const Case cases[] = {
        {"label", "take 7 b"},               // a public field
        {"Caption", "take 7 caption of b"}, // a property
        {"nothing", "take 7 b"},             // neither: the source itself
        {"", "take 7 b"},
    };
    for (const Case& c : cases)
    {
        (*args)[1] = rt::New<EventDelegate::Argument>(rt::Ref<OlvexEngine::Object>(b.get()), S(c.member));
        Clicker::Heard().clear();
        EXPECT_TRUE(take->Run());
        EXPECT_EQ(Clicker::Heard(), (Heard{c.heard})) << c.member;
    }
    // After a run the buffer keeps its length, but its slots are cleared, so it doesn't hold on to
    // the last arguments.
    EXPECT_TRUE(take->argumentBuffer->Length() == 2 && !(*take->argumentBuffer)[0] && !(*take->argumentBuffer)[1]) << "the buffer holds nothing";
}

TEST_F(Hooks, AnOutParameterEndsInTheArgumentsValue)
{
    rt::Ref<Clicker> a = Make("a");
    rt::Ref<EventDelegate> answer = On(a, "Answer");
    EXPECT_TRUE(answer->Run());
    rt::Ref<rt::Object> value = (*answer->get_parameters())[0]->get_Value();
    ASSERT_TRUE(value);
    // The value comes back boxed, so the int is read through the address inside the box.
    EXPECT_EQ(*static_cast<int32_t*>(rt::UnboxAddress(value.get())), 42);
}

TEST_F(Hooks, WrongArgumentsAreReportedWithBothTypeLists)
{
    rt::Ref<Clicker> a = Make("a");
    // The first argument gets a string where an int is expected and the second stays unset; the
    // message lists the unset one as System.Void.
    rt::Ref<EventDelegate> take = On(a, "Take");
    (*take->get_parameters())[0]->set_Value(S("seven"));
    EntryLog log;
    // The result tells whether a call was attempted, not whether it succeeded; the failure shows
    // only in the log.
    EXPECT_TRUE(take->Run()) << "the call was made, though it failed";
    ASSERT_EQ(log.entries.size(), 1u);
    const std::string& message = log.entries[0].message;
    EXPECT_NE(message.find(std::string(T::kArgumentErrorLead) + "Game.Widgets.Clicker/Take"), std::string::npos) << message;
    EXPECT_NE(message.find(std::string(T::kExpectedTypes) + "System.Int32, System.Object"), std::string::npos) << message;
    EXPECT_NE(message.find(std::string(T::kReceivedTypes) + "System.String, System.Void"), std::string::npos) << message;
    EXPECT_TRUE(Clicker::Heard().empty());
}

TEST_F(Hooks, NamesThatResolveBadlyAreReportedOnceAgainstTheTarget)
{
    rt::Ref<Clicker> a = Make("a");
    struct Case
    {
        const char* method;
        std::string message;
        bool runs;
    };
    const std::string type = "Game.Widgets.Clicker";
    const Case cases[] = {
        {"Missing", T::Fill(T::kMethodNotFound, "Missing", type), false},
        {"Twice", T::Fill(T::kMethodNotFound, "Twice", type), false}, // two overloads: ambiguous
        {"Count", T::Fill(T::kMethodNotVoid, type, "Count"), true},   // still called
    };
    for (const Case& c : cases)
    {
        rt::Ref<EventDelegate> entry = rt::New<EventDelegate>(rt::Ref<OlvexEngine::ScriptBehaviour>(a.get()), S(c.method));
        EntryLog log;
        EXPECT_EQ(entry->Run(), c.runs) << c.method;
        // The second run must give the same result without logging again, hence the single log
        // entry checked below.
        EXPECT_EQ(entry->Run(), c.runs) << c.method;
        ASSERT_EQ(log.entries.size(), 1u) << c.method;
        EXPECT_EQ(log.entries[0].message, c.message);
        EXPECT_EQ(log.entries[0].instanceId, a->GetInstanceID());
        EXPECT_TRUE(entry->CanRun()) << "a name is enough to count as runnable";
    }
    // All cases share one target, and only the Count case reaches a method: its two runs make 2.
    EXPECT_EQ(a->counted, 2);
}

TEST_F(Hooks, IdentityTextAndRawHandlers)
{
    rt::Ref<Clicker> a = Make("a");
    rt::Ref<EventDelegate> one = On(a, "Take");
    rt::Ref<EventDelegate> other = rt::New<EventDelegate>(rt::Ref<OlvexEngine::ScriptBehaviour>(a.get()), S("Take"));
    (*one->get_parameters())[0]->set_Value(rt::BoxValue(int32_t(1)));
    EXPECT_TRUE(one->Equals(other.get())) << "arguments do not count";
    // Equal entries must have equal hash codes. Here even an entry with no target or method gives
    // the same code, so the hash can't be used to tell entries apart.
    EXPECT_EQ(one->GetHashCode(), rt::New<EventDelegate>()->GetHashCode());
    EXPECT_EQ(U(one->ToString()), "Clicker/Take");

    rt::Ref<EventDelegate> raw =
        EventDelegate::Add(list.get(), rt::MakeDelegate<void()>([] { Clicker::Heard().push_back("raw"); }));
    // A lambda has no behaviour and method name to store, so the entry keeps the delegate itself
    // and shows a fixed marker as its text.
    EXPECT_TRUE(raw->rawHandler);
    EXPECT_TRUE(raw->CanRun());
    EXPECT_EQ(U(raw->ToString()), T::kRawHandlerMarker);
    EXPECT_TRUE(raw->Run());
    EXPECT_EQ(Clicker::Heard(), (Heard{"raw"}));
    EXPECT_TRUE(rt::New<EventDelegate>()->ToString() == nullptr);
    EXPECT_TRUE(EventDelegate::AnyRunnable(list.get()));
    EXPECT_FALSE(EventDelegate::AnyRunnable(nullptr));

    EntryLog log;
    // Adding to a missing list logs a message and returns a null reference instead of throwing.
    EXPECT_TRUE(EventDelegate::Add(nullptr, rt::Bind(a.get(), &Clicker::Click)).is_null_ref());
    EXPECT_EQ(log.Count(T::kAddToMissingList), 1);
    // The list holds the Take entry and the raw one at this point; replacing drops both and leaves
    // only the new entry.
    rt::Ref<EventDelegate> replaced = EventDelegate::Replace(list.get(), rt::Bind(a.get(), &Clicker::Click));
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetAt(0).get(), replaced.get());
}
} // namespace
} // namespace toolkit_test
