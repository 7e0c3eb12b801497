// The managed Animation, AnimationState, AnimationCurve and AnimationEvent through their internal
// calls: the same answers as the native calls, one wrapper per state, equality of state
// wrappers, and what destroyed or missing natives raise.

#include "Platform/Ravlet/Exception.h"
#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/EngineAPI/Maths/CurveTypes.h"
#include "Runtime/EngineAPI/OlvexException.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

namespace
{
using ManagedAnimation = OlvexEngine::Animation;
using ManagedState = OlvexEngine::AnimationState;

// Puts the new managed string straight into a Ref, so the tests can pass plain literals to script
// calls.
rt::Ref<rt::String> Text(const char* text)
{
    return rt::Ref<rt::String>(rt::NewStringUtf8(text));
}

class ManagedAnimationApi : public AnimationFixture
{
protected:
    // A component with two looping clips moving x from 0 to 10 and y from 0 to 4.
    Animation* TwoClips(GameObject& go)
    {
        // Each clip moves one axis only, so the x position alone tells how far walk has played.
        // The clips' order in the list below also gives the states their indices, 0 for walk and 1
        // for jump.
        AnimationClip* walk = NewClip("walk", kWrapLoop);
        walk->AddPositionCurve("", Line3(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(10, 0, 0)));
        AnimationClip* jump = NewClip("jump", kWrapLoop);
        jump->AddPositionCurve("", Line3(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(0, 4, 0)));
        return AddAnimation(go, {walk, jump});
    }
    static ManagedAnimation* Wrapper(Animation* animation)
    {
        // The wrapper is asked for by its native component and cast to the managed class; the
        // tests check the result or use it directly.
        return rt::CastObject<ManagedAnimation>(ManagedWrapperOf(animation));
    }
};

TEST_F(ManagedAnimationApi, ScriptCallsGiveTheNativeAnswers)
{
    GameObject& go = Make("scripted");
    Animation* native = TwoClips(go);
    rt::Ref<ManagedAnimation> animation = Wrapper(native);
    ASSERT_NE(animation.get(), nullptr);
    EXPECT_FALSE(animation->get_isPlaying());
    EXPECT_TRUE(animation->Play(Text("walk")));
    EXPECT_TRUE(native->GetState("walk")->IsEnabled());
    EXPECT_TRUE(animation->IsPlaying(Text("walk")));
    EXPECT_EQ(animation->IsPlaying(Text("jump")), native->IsPlaying("jump"));
    EXPECT_TRUE(animation->get_isPlaying());

    rt::Ref<ManagedState> walk = animation->get_Item(Text("walk"));
    ASSERT_NE(walk.get(), nullptr);
    // Set through the wrapper and read back from the native state, so a value stored just in the
    // wrapper would fail.
    walk->set_speed(2.0f);
    EXPECT_EQ(native->GetState("walk")->GetSpeed(), 2.0f);
    EXPECT_EQ(walk->get_speed(), 2.0f);
    walk->set_time(0.25f);
    EXPECT_EQ(walk->get_time(), 0.25f);
    EXPECT_EQ(walk->get_length(), 1.0f);
    EXPECT_EQ(rt::StringToUtf8(walk->get_name().get()), "walk");
    // Sample applies the pose without moving time: at 0.25 of a one-second clip, x is 0.25 * 10 =
    // 2.5.
    animation->Sample();
    EXPECT_FLOAT_EQ(TransformOf(go).GetLocalPosition().x, 2.5f);
    // The step is scaled by the speed: 0.25 + 0.25 * 2 = 0.75, which gives x = 7.5.
    native->AdvanceAndSample(0.25);
    EXPECT_FLOAT_EQ(TransformOf(go).GetLocalPosition().x, 7.5f) << "speed 2 over a quarter second";

    EXPECT_TRUE(animation->Play(Text("jump"), OlvexEngine::PlayMode::QueueAfterOthers));
    // Queueing a clip adds a state of its own next to the two existing ones, so the count goes
    // from 2 to 3.
    EXPECT_EQ(animation->GetStateCount(), 3);
    // An unknown name gives null and does not raise, unlike an index out of range.
    EXPECT_EQ(animation->get_Item(Text("missing")).get(), nullptr);
    // Play without a name uses the component's own clip, so jump is made that clip first. Playing
    // it also turns walk off.
    native->SetClip(PPtr<AnimationClip>(native->GetState("jump")->GetClip()));
    EXPECT_TRUE(animation->Play());
    EXPECT_TRUE(native->GetState("jump")->IsEnabled());
    EXPECT_FALSE(native->GetState("walk")->IsEnabled());
}

TEST_F(ManagedAnimationApi, EachStateHasOneWrapperAndWrappersCompareByTheirNativeState)
{
    GameObject& go = Make("wrappers");
    rt::Ref<ManagedAnimation> animation = Wrapper(TwoClips(go));
    rt::Ref<ManagedState> first = animation->GetStateAtIndex(0);
    rt::Ref<ManagedState> again = animation->GetStateAtIndex(0);
    rt::Ref<ManagedState> second = animation->GetStateAtIndex(1);
    // Compares the managed objects themselves: asking twice for a state must return the same
    // wrapper, not an equal one.
    EXPECT_EQ(first.get(), again.get());
    EXPECT_TRUE(OlvexEngine::TrackedNativeReference::op_Equality(first, again));
    EXPECT_FALSE(OlvexEngine::TrackedNativeReference::op_Equality(first, second));

    // A second wrapper of the same native state (as after its first one was collected).
    rt::Ref<ManagedState> twin = rt::New<ManagedState>();
    // Copying the native pointer makes two distinct objects that stand for one state. They must be
    // equal, and then their hash codes must match too, or hashed collections would treat them as
    // different keys.
    twin->nativePtr = first->nativePtr;
    EXPECT_TRUE(OlvexEngine::TrackedNativeReference::op_Equality(first, twin));
    EXPECT_TRUE(first->Equals(twin.get()));
    EXPECT_EQ(first->GetHashCode(), twin->GetHashCode());

    // A wrapper without a native pointer equals null, whichever side of the operator it is on.
    rt::Ref<ManagedState> empty = rt::New<ManagedState>();
    EXPECT_TRUE(OlvexEngine::TrackedNativeReference::op_Equality(empty, nullptr));
    EXPECT_TRUE(OlvexEngine::TrackedNativeReference::op_Equality(nullptr, empty));
    EXPECT_FALSE(OlvexEngine::TrackedNativeReference::op_Equality(first, nullptr));
    EXPECT_FALSE(first->Equals(nullptr));
    // Anything that is not a tracked reference counts as null.
    EXPECT_FALSE(first->Equals(Text("walk").get()));
    // The string counts as null and the empty wrapper does as well, so this is true, while the
    // wrapper of a real state above gives false.
    EXPECT_TRUE(empty->Equals(Text("walk").get()));

    // Enumeration walks the states by index.
    rt::Ref<OlvexEngine::AnimationEnumerator> states = animation->GetEnumerator();
    int count = 0;
    // MoveNext has to come before the first get_Current. The index is raised once per pass, so
    // count ends as the number of states visited.
    while (states->MoveNext())
        EXPECT_EQ(states->get_Current().get(), animation->GetStateAtIndex(count++).get());
    EXPECT_EQ(count, 2);
}

TEST_F(ManagedAnimationApi, DestroyedOrMissingNativesRaise)
{
    GameObject& go = Make("doomed");
    Animation* native = TwoClips(go);
    rt::Ref<ManagedAnimation> animation = Wrapper(native);
    rt::Ref<ManagedState> state = animation->GetStateAtIndex(0);
    // The nearest indices outside the valid range of 0 to 1, one on each side.
    for (int index : {-1, 2})
    {
        const Raised raised = RaisedBy([&] { animation->GetStateAtIndex(index); });
        EXPECT_EQ(raised.klass, rt::ClassOf<OlvexEngine::OlvexException>()) << index;
        EXPECT_EQ(raised.message, "Animation State out of bounds!");
    }
    // Destroys just the native component; the managed wrapper is still held here, and calls on it
    // must now raise instead of reaching freed memory.
    DestroyObjectImmediateChecked(native, 0);
    EXPECT_TRUE(RaisesNullReference([&] { animation->Play(Text("walk")); }));
    EXPECT_TRUE(RaisesNullReference([&] { animation->get_isPlaying(); }));
    EXPECT_TRUE(RaisesNullReference([&] { animation->GetStateCount(); }));
    // The state went with its component: its wrapper now reads as null.
    EXPECT_EQ(state->nativePtr, nullptr);
    EXPECT_TRUE(OlvexEngine::TrackedNativeReference::op_Equality(state, nullptr));
    // A state wrapper without its native raises with its own message, "GetRef", so it is checked
    // by message and not as a null reference like the component's calls.
    const Raised raised = RaisedBy([&] { state->get_time(); });
    EXPECT_EQ(raised.message, "GetRef");
}

TEST_F(ManagedAnimationApi, ACurveEvaluatesItsKeysInTimeOrder)
{
    // The keys are filled in the wrong order on purpose, time 1 before time 0, while the native
    // curve below gets them in order. Equal results show that the managed curve sorts them.
    rt::Ref<rt::Array<OlvexEngine::Keyframe>> keys = rt::NewArray<OlvexEngine::Keyframe>(2);
    (*keys)[0].ctor(1.0f, 5.0f, 0.0f, 0.0f);
    (*keys)[1].ctor(0.0f, 3.0f, 0.0f, 0.0f);
    rt::Ref<OlvexEngine::AnimationCurve> curve = rt::New<OlvexEngine::AnimationCurve>(keys);
    AnimationCurve native;
    native.AddKey(Keyframe(0.0f, 3.0f));
    native.AddKey(Keyframe(1.0f, 5.0f));
    // The times cover both keys, points between them and one point beyond each end, so behaviour
    // outside the key range is compared as well.
    for (float time : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 2.0f})
        EXPECT_FLOAT_EQ(curve->Evaluate(time), native.SampleAt(time)) << time;
    // A curve without keys evaluates to 0 and does not raise.
    rt::Ref<OlvexEngine::AnimationCurve> none = rt::New<OlvexEngine::AnimationCurve>();
    EXPECT_EQ(none->Evaluate(0.5f), 0.0f);
}
} // namespace
