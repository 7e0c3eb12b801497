// The managed API's binding to internal calls: one resolution per name through the bare name, the
// by-reference getter's zero-filled copy, exceptions passing through unchanged, and missing names.

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/EngineAPI/OlvexException.h"
#include "Runtime/EngineAPI/Calls/CameraCalls.h"
#include "Runtime/EngineAPI/Calls/ScreenCalls.h"
#include "Runtime/EngineAPI/System/Screen.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Services/Logging/Logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>

namespace BindingFixtures
{
// The fields have no initialisers, so zeros in a result have to come from the binding and not from
// this type.
struct Vec3
{
    float x, y, z;
};

// Remembers the object that was thrown, so the test can compare addresses and not just type and
// text.
sys::Exception* s_Raised = nullptr;

// A script that catches what the API raises.
class Catcher : public rt::Object
{
    OLX_CLASS(Catcher, rt::Object)
    static rt::Ref<rt::Object> HeightOrException()
    {
        try
        {
            // The height itself is ignored. Only whether the call raises matters here.
            OlvexEngine::Screen::get_height();
        }
        catch (const rt::ManagedThrow& thrown)
        {
            // Hands the caught exception back as an ordinary result, so the invoking test receives
            // the object itself. A null result means nothing was raised.
            return thrown.get();
        }
        return nullptr;
    }
};
} // namespace BindingFixtures

OLX_REGISTER_NAMED(BindingFixtures::Catcher, "Catcher", "", "Assembly - Game.dll")
{
    c.method("HeightOrException", &BindingFixtures::Catcher::HeightOrException);
}

namespace
{
using BindingFixtures::Vec3;

int32_t FirstWidth() { return 640; }
int32_t SecondWidth() { return 1280; }

int32_t RaisingHeight()
{
    // Stored before the throw, because nothing after rt::Throw runs.
    BindingFixtures::s_Raised =
        rt::NewException(rt::ClassOf<OlvexEngine::OlvexException>(), "The screen is gone");
    rt::Throw(BindingFixtures::s_Raised);
}

// Counts the calls, so the test can tell a native that ran and wrote nothing from one that was
// never reached.
int s_SilentCalls = 0;
void WritesNothing(rt::Object*, Vec3*) { ++s_SilentCalls; }
void WritesPosition(rt::Object*, Vec3* out) { *out = Vec3{1.5f, -2.0f, 3.25f}; }

// Takes the place of console printing while the missing name is reported on purpose, which keeps
// that report out of the test output.
int SwallowConsole(int, const char*, va_list) { return 0; }

class Binding : public ::testing::Test
{
protected:
    void SetUp() override { rt::StartRuntime(); }
};

// Whether a native of type F registers against a call of type Sig, in either registration form.
template <class Sig, class F>
constexpr bool kRegisters = requires(InternalCall<Sig> call, F* native) { RegisterInternalCall(call, native); };
// Table entries are a second way to register, so they need their own check. Both constants turn a
// mismatch into false, which lets the tests assert that something does not compile.
template <class Sig, class F>
constexpr bool kMakesEntry = std::is_constructible_v<InternalCallEntry, InternalCall<Sig>, F*>;

// The mismatches the typed registration turns into compile errors: a wrapper's own class for the
// root object the native takes, an enum for its integer, another return type.
TEST(InternalCallTyping, ANativeRegistersOnlyAgainstACallOfItsOwnType)
{
    using Getter = decltype(camera_calls::GetFieldOfView);
    // The key carries the native's exact signature in its type, and that is what allows the checks
    // below to run at compile time.
    static_assert(std::is_same_v<Getter, const InternalCall<float(rt::Object*)>>);
    static_assert(kRegisters<float(rt::Object*), float(rt::Object*)>);
    static_assert(kMakesEntry<float(rt::Object*), float(rt::Object*)>);
    // A pointer to a function taking Camera* does not convert to one taking rt::Object*, even
    // though a Camera* itself does convert. The native has to be declared with the root type and
    // cast inside.
    static_assert(!kRegisters<float(rt::Object*), float(OlvexEngine::Camera*)>);
    static_assert(!kMakesEntry<float(rt::Object*), float(OlvexEngine::Camera*)>);
    static_assert(!kRegisters<void(rt::Object*, int32_t), void(rt::Object*, OlvexEngine::CameraClearFlags)>);
    // Return types have to match exactly as well: bool converts to int32_t as a value, but the
    // function types stay different.
    static_assert(!kRegisters<int32_t(), bool()>);
    static_assert(!kMakesEntry<int32_t(), float()>);
    // A slot takes what converts to the native's parameters: the wrapper passes itself.
    static_assert(std::is_invocable_r_v<float, InternalCallSlotOf<float(rt::Object*)>&, OlvexEngine::Camera*>);
    // Enums get no such conversion, so a wrapper has to cast the enum to int32_t before it calls
    // through the slot.
    static_assert(!std::is_invocable_v<InternalCallSlotOf<void(rt::Object*, int32_t)>&, rt::Object*, OlvexEngine::CameraClearFlags>);
    // The key registers under its bare name, which the slot's signature text resolves to.
    EXPECT_EQ(camera_calls::GetFieldOfView.Name(), "OlvexEngine.Camera::get_fieldOfView");
    // A name without a parameter list is already bare and comes back unchanged.
    EXPECT_EQ(InternalCall<void()>{"Tests.Thing::Bare"}.Name(), "Tests.Thing::Bare");
}

TEST_F(Binding, ScreenWidthResolvesByTheBareNameOnceAndKeepsIt)
{
    RegisterInternalCall(screen_calls::GetWidth, &FirstWidth);
    EXPECT_EQ(rt::ResolveInternalCall(screen_calls::GetWidth), &FirstWidth)
        << "the whole signature misses; the bare name answers";
    // This first call fills the wrapper's slot with FirstWidth. The order matters: had get_width
    // already run in this process with another native, the slot would hold that one.
    EXPECT_EQ(OlvexEngine::Screen::get_width(), 640);

    // A later registration does not reach the filled slot: the wrapper no longer asks.
    RegisterInternalCall(screen_calls::GetWidth, &SecondWidth);
    // Still 640 and not 1280, so a native has to be registered before the first use of its
    // wrapper. Replacing it later has no effect on that wrapper.
    EXPECT_EQ(OlvexEngine::Screen::get_width(), 640);

    // The managed member is the same wrapper.
    ScriptClass screen = ScriptApi::ClassByAssemblyName("OlvexEngine.dll", "OlvexEngine", "Screen");
    ASSERT_NE(screen, nullptr);
    ScriptMethod getter = ScriptApi::FindMethod(screen, "get_width", 0);
    ASSERT_FALSE(getter.IsNull());
    ScriptException* exception = nullptr;
    // Exceptions raised by the managed method come back through the out parameter, so it is
    // checked before the result is unboxed.
    rt::Object* width = ScriptApi::InvokeMethod(getter, nullptr, nullptr, &exception, 0);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(rt::Unbox<int32_t>(width), 640);
}

TEST_F(Binding, ByReferenceGetterReturnsZerosWhereTheNativeWritesNothing)
{
    constexpr InternalCall<void(rt::Object*, Vec3*)> kSilent{"Tests.Thing::INTERNAL_get_silent(Tests.Vec3&)"};
    constexpr InternalCall<void(rt::Object*, Vec3*)> kWriting{"Tests.Thing::INTERNAL_get_position(Tests.Vec3&)"};
    // Static slots keep what they resolved, so round one covers the lookup and round two the
    // filled slot.
    static InternalCallSlotOf silent{kSilent};
    static InternalCallSlotOf writing{kWriting};
    RegisterInternalCall(kSilent, &WritesNothing);
    RegisterInternalCall(kWriting, &WritesPosition);
    for (int round = 0; round < 2; ++round)
    {
        // In the second round this runs after a call that returned 1.5, -2 and 3.25, so zeros here
        // also show that nothing is left over from the call before. The cast gives the null
        // argument the object type the slot expects.
        const Vec3 zero = CallByRefGetter<Vec3>(silent, static_cast<rt::Object*>(nullptr));
        EXPECT_EQ(zero.x, 0.0f);
        EXPECT_EQ(zero.y, 0.0f);
        EXPECT_EQ(zero.z, 0.0f);
        const Vec3 written = CallByRefGetter<Vec3>(writing, static_cast<rt::Object*>(nullptr));
        EXPECT_EQ(written.x, 1.5f);
        EXPECT_EQ(written.y, -2.0f);
        EXPECT_EQ(written.z, 3.25f);
    }
    // One call in each of the two rounds: the zeros came from a native that really ran.
    EXPECT_EQ(s_SilentCalls, 2);
}

TEST_F(Binding, ANativesExceptionReachesTheScriptsCatchUnchanged)
{
    // Registered before the script runs, since Screen::get_height looks the native up on its first
    // call.
    RegisterInternalCall(screen_calls::GetHeight, &RaisingHeight);
    // The arguments are assembly, namespace, class and method. The namespace is empty because
    // Catcher was registered with an empty one.
    ScriptMethod method = ScriptApi::FindMethodInNamedClass("Assembly - Game.dll", "", "Catcher", "HeightOrException");
    ASSERT_FALSE(method.IsNull());
    ScriptException* escaped = nullptr;
    rt::Object* caught = ScriptApi::InvokeMethod(method, nullptr, nullptr, &escaped, 0);
    EXPECT_EQ(escaped, nullptr) << "the script's own catch took it";
    ASSERT_NE(caught, nullptr);
    // The same address proves that the exception crossed the native call, the wrapper and the
    // script's catch without being copied or wrapped in another.
    EXPECT_EQ(caught, BindingFixtures::s_Raised);
    EXPECT_EQ(caught->klass_->FullName(), "OlvexEngine.OlvexException");
    EXPECT_EQ(rt::StringToUtf8(static_cast<sys::Exception*>(caught)->get_Message().get()), "The screen is gone");
}

TEST_F(Binding, EngineExceptionsAreOlvexExceptions)
{
    try
    {
        RaiseEngineException("Transform child out of bounds");
        // Reached only if the raiser returned, in which case the test ends here.
        FAIL() << "raisers never return";
    }
    catch (const rt::ManagedThrow& thrown)
    {
        EXPECT_NE(thrown.as<OlvexEngine::OlvexException>(), nullptr);
        EXPECT_EQ(rt::StringToUtf8(thrown.get()->get_Message().get()), "Transform child out of bounds");
    }
}

TEST_F(Binding, AFinalizerRunsTheBaseFinalizationAfterAFailedRelease)
{
    // Runs the same finalizer once with a release that succeeds and once with one that raises, and
    // expects the same two steps both times.
    for (bool releaseFails : {false, true})
    {
        std::vector<std::string> steps;
        bool raisedAgain = false;
        try
        {
            FinalizeReleasing(
                [&] {
                    // Recorded before the possible throw, so a failing release still shows up in
                    // the list.
                    steps.push_back("release");
                    if (releaseFails)
                        RaiseEngineException("release failed");
                },
                [&] { steps.push_back("base"); });
        }
        catch (const rt::ManagedThrow& thrown)
        {
            raisedAgain = thrown.as<OlvexEngine::OlvexException>() != nullptr;
        }
        // The base step has to follow even when release throws, or the base class would never
        // finish its part of the finalization.
        EXPECT_EQ(steps, (std::vector<std::string>{"release", "base"}));
        // The exception is not swallowed: it leaves FinalizeReleasing after the base step has run,
        // and a clean release raises nothing.
        EXPECT_EQ(raisedAgain, releaseFails);
    }
}

TEST_F(Binding, AMissingNameIsReportedAtStartAndRaisesWhenCalled)
{
    // The check below is not handed this slot and still reports its name, so constructing a slot
    // is enough to make it known. Static storage keeps it alive beyond this test.
    static InternalCallSlotOf missing{InternalCall<void()>{"Tests.Thing::NeverRegistered()"}};
    // Set only around the check and cleared straight after it, so that later tests print normally
    // again.
    SetConsolePrintHook(&SwallowConsole);
    const std::vector<std::string> unbound = CheckInternalCallBindings();
    SetConsolePrintHook(nullptr);
    // Searches the list without comparing it as a whole, because other slots in the test program
    // may be unbound too.
    EXPECT_NE(std::find(unbound.begin(), unbound.end(), "Tests.Thing::NeverRegistered()"), unbound.end());
    try
    {
        missing();
        FAIL() << "a missing native must not be called";
    }
    catch (const rt::ManagedThrow& thrown)
    {
        // Calling through an empty slot raises a managed exception that names the call, so a
        // script can catch it and the message tells which native to register.
        EXPECT_NE(thrown.as<sys::MissingMethodException>(), nullptr);
        EXPECT_EQ(rt::StringToUtf8(thrown.get()->get_Message().get()),
                  "No internal call is registered for Tests.Thing::NeverRegistered()");
    }
    // The failed call leaves the slot empty and does not mark it as resolved.
    EXPECT_FALSE(missing.IsResolved());
}
} // namespace
