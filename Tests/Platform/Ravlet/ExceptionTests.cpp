// Managed exceptions: raised inside invoked methods, caught at the invoke boundary, kept alive
// through collections while C++ carries them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Platform/Ravlet/Ravlet.h"

namespace ExceptionFixtures {

using rt::Ref;
using rt::String;

// Allocates 20000 strings and keeps none, so memory that a collection has freed is likely to be
// handed out again. An object freed too early would then be overwritten before a test reads it.
__attribute__((noinline)) void Churn()
{
    for (int i = 0; i < 20000; ++i)
        rt::NewStringUtf8("garbage that fills the heap between collections");
}

class Thrower : public rt::Object
{
    OLX_CLASS(Thrower, rt::Object)

    Ref<Thrower> other;
    // Tells how far a method got: TouchNull leaves 1 when its null store raises, Step writes 10
    // and the LateThrower override 20. A new object reads 0, and the parameterless table relies on
    // that for methods that never write it.
    int32_t reached;

    // The temporary std::string lives until the full expression ends, so the c_str() pointer stays
    // valid for the whole ThrowNew call.
    void Fail(Ref<String> message) { rt::ThrowNew<sys::ArgumentException>(rt::StringToUtf8(message.get()).c_str()); }
    void TouchNull()
    {
        reached = 1;
        other->reached = 2; // other is null
        reached = 3;
    }
    // Catches, collects inside the catch, then raises the caught exception again.
    void CatchCollectRethrow()
    {
        try
        {
            Fail(rt::NewStringUtf8("kept through the catch"));
        }
        catch (const rt::ManagedThrow& t)
        {
            // The thrown C++ object lives in storage of the C++ runtime, not in this frame, so the
            // managed exception has to stay alive through what ManagedThrow holds. The second
            // round runs over memory that the first collection may have freed.
            Churn();
            rt::CollectGarbage();
            Churn();
            rt::CollectGarbage();
            rt::Throw(t.get());
        }
    }
    // Same body as NativeFault; only the result type differs. That gives the parameterless test
    // one method with a result and one without, and both must end as ExecutionEngineException.
    int32_t Native() { throw std::runtime_error("native failure"); }
    void NativeFault() { throw std::runtime_error("native failure"); }
    // std::bad_alloc has a mapping of its own: it is expected as OutOfMemoryException, while the
    // runtime_error of the two methods above becomes ExecutionEngineException.
    void Exhaust() { throw std::bad_alloc(); }
    virtual void Step() { reached = 10; }
    static void CountStatic() { ++staticCalls; }
    static inline int staticCalls = 0;
    // The parameter is unnamed and unused, but its type matters: the expected frame text ends in
    // "(String)".
    void TraceBySymbols(Ref<String>) { symbolTrace = rt::FormatFrames(rt::CaptureFramesBySymbols()); }
    static inline std::string symbolTrace;
    // Two traces from two lines of one method, each line a trace of its own.
    void TraceTwoLines(Ref<String>)
    {
        // Keep the two captures on adjacent lines with nothing between them: the test expects the
        // second trace's line number to be exactly one above the first's.
        lineTraces[0] = rt::CaptureStackTraceText();
        lineTraces[1] = rt::CaptureStackTraceText();
    }
    static inline std::string lineTraces[2];
    void Index(int32_t i)
    {
        // Valid indexes are 0 to 2. The tests pass 3 and -1, one step outside either end, and
        // expect IndexOutOfRangeException before anything is stored.
        auto* a = rt::NewArray<int32_t>(3);
        (*a)[i] = 1;
    }
};
OLX_REGISTER(Thrower, "Tests", "Tests.dll")
{
    // The tests look methods up by these strings, and the stack trace tests expect the same names
    // in the frames, so a renamed method needs its string and those expectations changed with it.
    c.field("other", &Thrower::other).field("reached", &Thrower::reached);
    c.method("Fail", &Thrower::Fail);
    c.method("TouchNull", &Thrower::TouchNull);
    c.method("CatchCollectRethrow", &Thrower::CatchCollectRethrow);
    c.method("Native", &Thrower::Native);
    c.method("Index", &Thrower::Index);
    c.method("NativeFault", &Thrower::NativeFault);
    c.method("Exhaust", &Thrower::Exhaust);
    c.method("Step", &Thrower::Step);
    c.method("CountStatic", &Thrower::CountStatic);
    c.method("TraceBySymbols", &Thrower::TraceBySymbols);
    c.method("TraceTwoLines", &Thrower::TraceTwoLines);
}

// Registers no methods of its own. The test looks Step up on Thrower and depends on virtual
// dispatch to get here, which shows as 20 in reached instead of 10.
class LateThrower final : public Thrower
{
    OLX_CLASS(LateThrower, Thrower)

    void Step() override { reached = 20; }
};
OLX_REGISTER(LateThrower, "Tests", "Tests.dll") {}

class Exceptions : public ::testing::Test
{
protected:
    void SetUp() override { rt::StartRuntime(); }

    // Runs the named method on a new Thrower, so every call starts with other null and reached at
    // 0. The target is not handed back, so tests that read reached afterwards create the object
    // themselves and call the runtime directly.
    rt::Object* Invoke(const char* name, void** args, sys::Exception** exc)
    {
        Thrower* t = rt::New<Thrower>();
        return rt::InvokeMethod(Thrower::StaticClass()->FindMethod(name), t, args, exc);
    }
};

TEST_F(Exceptions, RaisedInsideAnInvokeComesBackThroughTheOut)
{
    // A reference argument goes into the array as the object pointer itself, whereas an int32_t
    // argument, as for Index, goes in as the address of the value.
    void* args[] = {rt::NewStringUtf8("bad argument")};
    sys::Exception* exc = reinterpret_cast<sys::Exception*>(0x1); // cleared first
    int reachedAfter = 0;
    rt::Object* result = Invoke("Fail", args, &exc);
    reachedAfter = 1; // the boundary returned normally: no unwinding past it
    EXPECT_EQ(reachedAfter, 1);
    EXPECT_EQ(result, nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->klass_, rt::ClassOf<sys::ArgumentException>());
    EXPECT_EQ(rt::StringToUtf8(exc->get_Message().get()), "bad argument");
}

TEST_F(Exceptions, ClassAndMessageSurviveACollectionInsideTheCatch)
{
    sys::Exception* exc = nullptr;
    // CatchCollectRethrow takes no parameters, so null stands for the argument array. After the
    // call the test holds the exception only through the local exc, and it must still be intact
    // after one more collection.
    Invoke("CatchCollectRethrow", nullptr, &exc);
    ASSERT_NE(exc, nullptr);
    Churn();
    rt::CollectGarbage();
    EXPECT_EQ(exc->klass_, rt::ClassOf<sys::ArgumentException>());
    EXPECT_EQ(rt::StringToUtf8(exc->get_Message().get()), "kept through the catch");

    // The same while C++ holds only the thrown object.
    try
    {
        rt::ThrowNew<sys::InvalidOperationException>("held by the throw");
    }
    catch (const rt::ManagedThrow& t)
    {
        Churn();
        rt::CollectGarbage();
        Churn();
        rt::CollectGarbage();
        // as() is a checked cast: it gives the exception when the class fits and null when it does
        // not, as with the unrelated ArgumentException on the next line.
        ASSERT_NE(t.as<sys::InvalidOperationException>(), nullptr);
        EXPECT_EQ(t.as<sys::ArgumentException>(), nullptr);
        EXPECT_EQ(rt::StringToUtf8(t.get()->get_Message().get()), "held by the throw");
    }
}

TEST_F(Exceptions, RuntimeFaultsBecomeTheirManagedExceptions)
{
    struct Case
    {
        const char* method;
        int32_t argument;
        const rt::ClassRecord* expected;
    };
    const Case cases[] = {
        {"TouchNull", 0, rt::ClassOf<sys::NullReferenceException>()},
        {"Index", 3, rt::ClassOf<sys::IndexOutOfRangeException>()},
        {"Index", -1, rt::ClassOf<sys::IndexOutOfRangeException>()},
        {"Native", 0, rt::ClassOf<sys::ExecutionEngineException>()},
    };
    for (const Case& c : cases)
    {
        int32_t arg = c.argument;
        // Every row passes one argument, though only Index declares a parameter to receive it.
        void* args[] = {&arg};
        sys::Exception* exc = nullptr;
        EXPECT_EQ(Invoke(c.method, args, &exc), nullptr);
        ASSERT_NE(exc, nullptr) << c.method;
        EXPECT_EQ(exc->klass_, c.expected) << c.method << " " << c.argument;
    }
    // 2 is the last valid index of the three-element array, so this call has to leave exc null. It
    // is the counterpart to the rows with 3 and -1.
    int32_t inRange = 2;
    void* ok[] = {&inRange};
    sys::Exception* exc = nullptr;
    Invoke("Index", ok, &exc);
    EXPECT_EQ(exc, nullptr);

    // Arguments missing altogether.
    Invoke("Fail", nullptr, &exc);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->klass_, rt::ClassOf<sys::ArgumentException>());

    // An instance method without a target.
    rt::InvokeMethod(Thrower::StaticClass()->FindMethod("TouchNull"), nullptr, nullptr, &exc);
    // exc still held the ArgumentException of the previous call, so it is the class check below,
    // not this null check, that proves a new exception was written.
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->klass_, rt::ClassOf<sys::NullReferenceException>());
}

// InvokeVerifiedParameterless has no out parameter for the exception. It returns true when the
// method ran through; otherwise it calls the handler once and returns false. Each row checks the
// return value, the handler count and the object's state together.
TEST_F(Exceptions, VerifiedParameterlessCallsHandWhatTheyRaiseToTheHandler)
{
    struct Case
    {
        const char* method;
        const rt::ClassRecord* expected; // null: runs without raising
        int32_t reached;
    };
    const Case cases[] = {
        {"TouchNull", rt::ClassOf<sys::NullReferenceException>(), 1},
        {"CatchCollectRethrow", rt::ClassOf<sys::ArgumentException>(), 0},
        {"NativeFault", rt::ClassOf<sys::ExecutionEngineException>(), 0},
        {"Native", rt::ClassOf<sys::ExecutionEngineException>(), 0}, // a result: through the invoker
        {"Exhaust", rt::ClassOf<sys::OutOfMemoryException>(), 0},
        {"Step", nullptr, 10},
    };
    for (const Case& c : cases)
    {
        Thrower* t = rt::New<Thrower>();
        // Stays null when the handler is not called, so the Step row, whose expected class is
        // null, passes the same comparison as the others.
        const rt::ClassRecord* raised = nullptr;
        std::string message;
        int handled = 0;
        const bool ran = rt::InvokeVerifiedParameterless(Thrower::StaticClass()->FindMethod(c.method), t,
                                                          [&](sys::Exception* exception)
                                                          {
                                                              ++handled;
                                                              Churn(); // still rooted while handled
                                                              rt::CollectGarbage();
                                                              // Takes the class and a native copy of the text
                                                              // while the exception is in hand; the pointer itself
                                                              // is not kept beyond the handler.
                                                              raised = exception->klass_;
                                                              message = rt::StringToUtf8(exception->get_Message().get());
                                                          });
        EXPECT_EQ(ran, c.expected == nullptr) << c.method;
        EXPECT_EQ(handled, c.expected == nullptr ? 0 : 1) << c.method;
        EXPECT_EQ(raised, c.expected) << c.method;
        EXPECT_EQ(t->reached, c.reached) << c.method;
        if (std::string(c.method) == "CatchCollectRethrow")
            EXPECT_EQ(message, "kept through the catch");
    }
}

TEST_F(Exceptions, VerifiedParameterlessCallsDispatchVirtuallyAndRunStaticMethods)
{
    LateThrower* late = rt::New<LateThrower>();
    auto unexpected = [](sys::Exception*) { ADD_FAILURE() << "nothing raises"; };
    EXPECT_TRUE(rt::InvokeVerifiedParameterless(Thrower::StaticClass()->FindMethod("Step"), late, unexpected));
    EXPECT_EQ(late->reached, 20) << "the override runs, as a virtual call would";

    // The counter is shared by the whole process and never reset, so the test compares it with its
    // earlier value instead of with 1.
    const int before = Thrower::staticCalls;
    Thrower* t = rt::New<Thrower>();
    EXPECT_TRUE(rt::InvokeVerifiedParameterless(Thrower::StaticClass()->FindMethod("CountStatic"), t, unexpected));
    EXPECT_EQ(Thrower::staticCalls, before + 1);
}

TEST_F(Exceptions, NullAccessStopsBeforeTheStore)
{
    Thrower* t = rt::New<Thrower>();
    sys::Exception* exc = nullptr;
    rt::InvokeMethod(Thrower::StaticClass()->FindMethod("TouchNull"), t, nullptr, &exc);
    EXPECT_NE(exc, nullptr);
    // 1 shows that the write before the null access ran; 3 would mean that execution carried on
    // past it.
    EXPECT_EQ(t->reached, 1);
}

TEST_F(Exceptions, MessagesAreCutAt5119Bytes)
{
    std::string longText(6000, 'x');
    // Index 5118 is the 5119th byte. With 'y' there and 'x' everywhere else, the last character
    // shows that the message is the first 5119 bytes of the text and not some other stretch of the
    // same length.
    longText[5118] = 'y';
    try
    {
        rt::ThrowFormat(rt::ClassOf<sys::ArgumentException>(), "%s", longText.c_str());
    }
    catch (const rt::ManagedThrow& t)
    {
        std::string message = rt::StringToUtf8(t.get()->get_Message().get());
        EXPECT_EQ(message.size(), 5119u);
        EXPECT_EQ(message.back(), 'y');
        // Leaves the test here, so the failure below is reached only when ThrowFormat comes back
        // without throwing.
        return;
    }
    ADD_FAILURE() << "ThrowFormat returned";
}

TEST_F(Exceptions, StackTraceNamesManagedFramesWithFileAndLine)
{
#ifdef NDEBUG
    // GTEST_SKIP returns from the test body, so in a build with NDEBUG none of the checks below
    // run.
    GTEST_SKIP() << "frames need the debug information of a debug build";
#endif
    void* args[] = {rt::NewStringUtf8("traced")};
    sys::Exception* exc = nullptr;
    Invoke("Fail", args, &exc);
    ASSERT_NE(exc, nullptr);
    std::string trace = rt::StringToUtf8(exc->get_StackTrace().get());
    EXPECT_NE(trace.find("at Tests.Thrower.Fail (String) in "), std::string::npos) << trace;
    // Looks for the bare file name, so the directory the sources were built from does not matter.
    EXPECT_NE(trace.find("ExceptionTests.cpp:"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Invoker"), std::string::npos) << "runtime frames are left out: " << trace;
}

// A return address's lines are looked up once and kept: two places of one method keep their own
// lines, and a trace taken again from a place reads as the first did.
TEST_F(Exceptions, EachPlaceOfAMethodKeepsItsOwnLineAcrossTraces)
{
#ifdef NDEBUG
    GTEST_SKIP() << "frames need the debug information of a debug build";
#endif
    std::string first[2];
    // The first round records both traces and the second compares against them, so a remembered
    // lookup must give the same text as a fresh one.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("trace " + std::to_string(round + 1));
        void* args[] = {rt::NewStringUtf8("traced")};
        sys::Exception* exc = nullptr;
        // Overwrites the text of the previous round; otherwise a call that traced nothing would
        // pass on old results.
        Thrower::lineTraces[0] = Thrower::lineTraces[1] = "(not traced)";
        Invoke("TraceTwoLines", args, &exc);
        ASSERT_EQ(exc, nullptr);
        int lines[2] = {0, 0};
        for (int k = 0; k < 2; ++k)
        {
            const std::string& trace = Thrower::lineTraces[k];
            const std::string head = "at Tests.Thrower.TraceTwoLines (String) in ";
            // rfind with position 0 can match only at the start, so this is a starts-with test:
            // the traced method must be the first frame.
            ASSERT_EQ(trace.rfind(head, 0), 0u) << trace;
            const size_t colon = trace.find(':', head.size());
            ASSERT_NE(colon, std::string::npos) << trace;
            EXPECT_NE(trace.substr(head.size(), colon - head.size()).find("ExceptionTests.cpp"), std::string::npos) << trace;
            // atoi stops at the first character that is not a digit, so the rest of the trace does
            // no harm: "file.cpp:12" followed by a newline gives 12.
            lines[k] = std::atoi(trace.c_str() + colon + 1);
            if (round == 0)
                first[k] = trace;
            else
                EXPECT_EQ(trace, first[k]) << "taken again from the same place";
        }
        EXPECT_EQ(lines[1], lines[0] + 1) << Thrower::lineTraces[0] << Thrower::lineTraces[1];
    }
}

// A build without line tables names the frames from the executable's symbol table alone: the same
// names for a process's first traces (one pass over the table each) and for its later ones (the
// table sorted once).
TEST_F(Exceptions, TheSymbolTableNamesManagedFramesWithoutFiles)
{
    void* args[] = {rt::NewStringUtf8("traced")};
    for (int trace = 0; trace < 8; ++trace)
    {
        SCOPED_TRACE("trace " + std::to_string(trace));
        sys::Exception* exc = nullptr;
        Thrower::symbolTrace = "(not traced)";
        Invoke("TraceBySymbols", args, &exc);
        ASSERT_EQ(exc, nullptr);
        // An exact match: one frame, a newline and no file part. Any runtime or test frame left in
        // the trace would fail it.
        EXPECT_EQ(Thrower::symbolTrace, "at Tests.Thrower.TraceBySymbols (String)\n");
    }
}

// A C++ class whose record is published only after its frames were first traced.
struct LateListed
{
    // noinline keeps the traced address inside Trace. Inlined, it would lie in the caller, and the
    // symbol table would name that function instead.
    __attribute__((noinline)) static void Trace(bool bySymbols)
    {
        text = rt::FormatFrames(bySymbols ? rt::CaptureFramesBySymbols() : rt::CaptureFrames());
    }
    static inline std::string text;
    static std::string TraceText(bool bySymbols)
    {
        Trace(bySymbols);
        return text;
    }
};

// Frames are mapped onto class records once per return address: a record published later still
// names the frames of its class from then on.
TEST_F(Exceptions, AClassPublishedAfterATraceNamesItsFramesInLaterTraces)
{
    const bool kPaths[] = {false, true};
    // Both capture paths must run before the record is published. These traces look the addresses
    // up while no class matches, and the later ones have to get past that earlier result.
    for (bool bySymbols : kPaths)
        EXPECT_EQ(LateListed::TraceText(bySymbols).find("LateListed"), std::string::npos) << "not yet a class";
    // The record is tied to the struct through its typeid; LateListed itself does not derive from
    // rt::Object.
    rt::ClassRecord* record =
        rt::CreateClassRecord("LateListed", "Tests", "Tests.dll", rt::Object::StaticClass(), typeid(LateListed));
    rt::PublishClassRecord(record);
    for (bool bySymbols : kPaths)
    {
        SCOPED_TRACE(bySymbols ? "by symbols" : "by line tables");
        const std::string trace = LateListed::TraceText(bySymbols);
        // No method was registered for this record, yet the frame carries the parameter list, with
        // the C++ bool shown under its managed name Boolean.
        EXPECT_EQ(trace.rfind("at Tests.LateListed.Trace (Boolean)", 0), 0u) << trace;
    }
}

TEST_F(Exceptions, NewExceptionByClassAndTheStandardHierarchy)
{
    const rt::ClassRecord* k = rt::ClassByName(rt::CoreImage(), "System", "NullReferenceException");
    ASSERT_EQ(k, rt::ClassOf<sys::NullReferenceException>());
    EXPECT_TRUE(k->IsSubclassOf(rt::ClassOf<sys::SystemException>()));
    EXPECT_TRUE(k->IsSubclassOf(rt::ClassOf<sys::Exception>()));
    EXPECT_EQ(rt::ClassByName(rt::CoreImage(), "System.Security", "SecurityException"),
              rt::ClassOf<sys::SecurityException>());
    sys::Exception* e = rt::NewException(k, "text");
    EXPECT_EQ(e->klass_, k);
    EXPECT_EQ(rt::StringToUtf8(e->get_Message().get()), "text");
    // A class that is not an exception is not raised as one.
    EXPECT_EQ(rt::NewException(rt::ClassOf<rt::String>(), "x")->klass_, rt::ClassOf<sys::ExecutionEngineException>());
    // The managed constructors and properties are registered.
    sys::Exception* viaCtor = static_cast<sys::Exception*>(rt::AllocObject(k));
    // AllocObject is given no message, so the text read back further down can only come from
    // invoking ".ctor" here. The 1 in the lookup selects the constructor with one parameter.
    void* args[] = {rt::NewStringUtf8("by ctor")};
    sys::Exception* exc = nullptr;
    rt::InvokeMethod(k->FindMethod(".ctor", 1), viaCtor, args, &exc);
    EXPECT_EQ(exc, nullptr);
    // The getter is found on the base class sys::Exception but runs on a NullReferenceException
    // object, so a property record also serves derived classes.
    rt::Object* message = rt::InvokeMethod(rt::ClassOf<sys::Exception>()->FindProperty("Message")->getter, viaCtor, nullptr, &exc);
    EXPECT_EQ(rt::StringToUtf8(static_cast<rt::String*>(message)), "by ctor");
}

}  // namespace ExceptionFixtures
