// The helpers the engine calls back by name: required components, single-inclusion and edit-mode
// attributes read from script classes, and SetupCoroutine's reflective calls.

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/EngineHelpers.h"
#include "Runtime/Scripting/ScriptApi.h"

#include <gtest/gtest.h>

#include <string>

namespace HelperFixtures
{
using OlvexEngine::EditModeExecutionAttribute;
using OlvexEngine::RequiredComponentAttribute;
using OlvexEngine::SingleComponentAttribute;

// The engine's script base as far as these helpers need it.
class ScriptBase : public OlvexEngine::Object
{
    OLX_CLASS(ScriptBase, OlvexEngine::Object)
};
class Rigid : public OlvexEngine::Object
{
    OLX_CLASS(Rigid, OlvexEngine::Object)
};
class Collider : public OlvexEngine::Object
{
    OLX_CLASS(Collider, OlvexEngine::Object)
};
// Right under the base with one attribute.
class NeedsRigid : public ScriptBase
{
    OLX_CLASS(NeedsRigid, ScriptBase)
};
// Two levels, one attribute each, the upper one single and edit-mode.
class Upper : public ScriptBase
{
    OLX_CLASS(Upper, ScriptBase)
};
class Lower : public Upper
{
    OLX_CLASS(Lower, Upper)
};
class Plain : public ScriptBase
{
    OLX_CLASS(Plain, ScriptBase)
};

class Target : public rt::Object
{
    OLX_CLASS(Target, rt::Object)
public:
    int32_t got = 0;
    void Take(int32_t value) { got = value; }
    // Static because Named runs without an instance, so this is where the test can see that the
    // call arrived.
    static inline std::string s_Static;
    // The managed string is copied into a std::string, so the test can read the text after the
    // call without holding a managed reference.
    static void Named(rt::Ref<rt::String> text) { s_Static = ScriptApi::StringToUtf8(text.get()); }
};
} // namespace HelperFixtures

using namespace HelperFixtures;
// The C++ name and the registered name differ here: by name this class is found as
// OlvexEngine.ScriptBehaviour in the engine's own image, while the other fixtures live in the game
// assembly.
OLX_REGISTER_NAMED(ScriptBase, "ScriptBehaviour", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER(Rigid, "Helpers", "Assembly - Game.dll") {}
OLX_REGISTER(Collider, "Helpers", "Assembly - Game.dll") {}
OLX_REGISTER(NeedsRigid, "Helpers", "Assembly - Game.dll")
{
    // The address of StaticClass is passed, not its result, so this line does not ask for Rigid's
    // class record during registration.
    c.attr<RequiredComponentAttribute>("", &Rigid::StaticClass);
}
OLX_REGISTER(Upper, "Helpers", "Assembly - Game.dll")
{
    c.attr<RequiredComponentAttribute>("", &Rigid::StaticClass);
    c.attr<SingleComponentAttribute>();
    c.attr<EditModeExecutionAttribute>();
}
OLX_REGISTER(Lower, "Helpers", "Assembly - Game.dll")
{
    // Lower names Collider and Upper names Rigid, so the order of a collected list shows which
    // level each entry came from.
    c.attr<RequiredComponentAttribute>("", &Collider::StaticClass);
}
OLX_REGISTER(Plain, "Helpers", "Assembly - Game.dll") {}
OLX_REGISTER(Target, "Helpers", "Assembly - Game.dll")
{
    // InvokeMember and InvokeStatic find their target by these strings, so a renamed entry breaks
    // the coroutine test at run time, not at compile time.
    c.method("Take", &Target::Take);
    c.method("Named", &Target::Named);
}

namespace
{
class HelpersTest : public ::testing::Test
{
protected:
    void SetUp() override { rt::StartRuntime(); }
    // The helpers take managed type objects, while the tests think in class records. This converts
    // one way, and rt::ClassFromTypeObject converts back for the comparisons.
    static rt::Ref<rt::Type> TypeOf(const rt::ClassRecord* klass) { return rt::Ref<rt::Type>(ScriptApi::ClassTypeObject(klass)); }
};
} // namespace

TEST_F(HelpersTest, RequiredComponentsFollowTheAttributeShape)
{
    using OlvexEngine::AttributeHelperEngine;
    // One attribute directly under the script base gives an array of three slots, with empty slots
    // kept: Rigid, null, null.
    auto three = AttributeHelperEngine::GetRequiredComponents(TypeOf(NeedsRigid::StaticClass()));
    ASSERT_TRUE(three);
    // An assertion, not an expectation, because the lines below index the array and must not run
    // on a shorter one.
    ASSERT_EQ(three->Length(), 3);
    EXPECT_EQ(rt::ClassFromTypeObject(three->Items()[0].get()), Rigid::StaticClass());
    EXPECT_FALSE(three->Items()[1]);
    EXPECT_FALSE(three->Items()[2]);

    // Deeper classes collect every non-null type, their own first.
    auto collected = AttributeHelperEngine::GetRequiredComponents(TypeOf(Lower::StaticClass()));
    ASSERT_TRUE(collected);
    // Lower gives Collider and Upper gives Rigid. The unused slots are dropped on this path, so
    // the length is 2 and the caller sees no nulls.
    ASSERT_EQ(collected->Length(), 2);
    EXPECT_EQ(rt::ClassFromTypeObject(collected->Items()[0].get()), Collider::StaticClass());
    EXPECT_EQ(rt::ClassFromTypeObject(collected->Items()[1].get()), Rigid::StaticClass());

    // Without any attribute the result is a null array, not an empty one, so callers have to test
    // it before reading its length. A null type gives the same answer.
    EXPECT_FALSE(AttributeHelperEngine::GetRequiredComponents(TypeOf(Plain::StaticClass())));
    EXPECT_FALSE(AttributeHelperEngine::GetRequiredComponents(rt::Ref<rt::Type>()));
}

TEST_F(HelpersTest, SingleInclusionAndEditModeAreFoundUpTheChain)
{
    using OlvexEngine::AttributeHelperEngine;
    // The answer is the class that carries the attribute, not the class asked about: Lower goes in
    // and Upper comes out.
    auto single = AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf(Lower::StaticClass()));
    EXPECT_EQ(rt::ClassFromTypeObject(single.get()), Upper::StaticClass());
    EXPECT_FALSE(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf(Plain::StaticClass())));
    // Lower has no edit-mode attribute of its own, so the true result can only come from Upper.
    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(TypeOf(Lower::StaticClass())));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(TypeOf(Plain::StaticClass())));
}

TEST_F(HelpersTest, SetupCoroutineCallsByNameThroughReflection)
{
    rt::Ref<Target> target(rt::New<Target>());
    // The argument travels as a boxed object and has to reach Take as a plain int32_t, so this
    // covers the name lookup and the unboxing together.
    OlvexEngine::SetupCoroutine::InvokeMember(target, rt::Ref<rt::String>(ScriptApi::NewStringUtf8("Take")),
                                              rt::Ref<rt::Object>(rt::BoxValue(int32_t(42))));
    EXPECT_EQ(target->got, 42);
    // A static call has no target object, so the type takes its place as the first argument.
    OlvexEngine::SetupCoroutine::InvokeStatic(TypeOf(Target::StaticClass()),
                                              rt::Ref<rt::String>(ScriptApi::NewStringUtf8("Named")),
                                              rt::Ref<rt::Object>(ScriptApi::NewStringUtf8("hello")));
    EXPECT_EQ(Target::s_Static, "hello");
}
