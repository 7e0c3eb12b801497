// States and blending: normalized weights, rotation sign alignment, the 32-state limit of the
// fast path, and the automatic stop with its final sample.

#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <cmath>

namespace
{
// Most of these tests give a component clips with easily told poses, set weights, times or speeds
// on its states, sample, and read the pose back from the object's transform. Blending is checked
// by setting weights directly and sampling in place, while stopping and holding are checked by
// playing a state and advancing the component's clock. The last test needs no component and calls
// the time wrapping function on its own.
class AnimationBlending : public AnimationFixture
{
protected:
    // A clip holding the root's position at a constant value.
    AnimationClip* PositionClip(const char* name, Vector3f value)
    {
        AnimationClip* clip = NewClip(name);
        clip->AddPositionCurve("", Constant3(value));
        return clip;
    }
    // Plays every state of the component with the given weights (stopping none).
    static void Weigh(Animation& animation, std::initializer_list<float> weights)
    {
        // Weights go to states in index order; states beyond the end of the list are left as they
        // were.
        size_t i = 0;
        for (float weight : weights)
        {
            AnimationState* state = animation.GetStateAtIndex(static_cast<int>(i++));
            state->SetEnabled(true);
            state->SetWeight(weight, false);
        }
    }
};

TEST_F(AnimationBlending, WeightsAreNormalizedOverTheContributingStates)
{
    struct Case
    {
        const char* what;
        std::vector<float> weights;
        Vector3f expected;
    };
    // In the first row the shares are 1/4 and 3/4, so x = 4 * 0.25 = 1 and y = 8 * 0.75 = 6. In
    // the second the only contributing weight is divided by itself, 0.5 / 0.5 = 1, so x stays 4.
    // In the third both shares are a half, giving 2 and 4.
    const Case cases[] = {
        {"weights 1 and 3 give a quarter and three quarters", {1.0f, 3.0f}, Vector3f(1.0f, 6.0f, 0.0f)},
        {"one state at weight 0.5 gives its full value", {0.5f, 0.0f}, Vector3f(4.0f, 0.0f, 0.0f)},
        {"equal small weights share equally", {0.25f, 0.25f}, Vector3f(2.0f, 4.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject& go = Make("blend");
        Animation* animation = AddAnimation(go, {PositionClip("a", Vector3f(4, 0, 0)), PositionClip("b", Vector3f(0, 8, 0))});
        ASSERT_EQ(animation->GetStateCount(), 2);
        for (size_t i = 0; i < c.weights.size(); ++i)
        {
            // States are found by name because the weights differ, and a swapped order would
            // change the result.
            AnimationState* state = animation->GetState(i == 0 ? "a" : "b");
            state->SetEnabled(true);
            state->SetWeight(c.weights[i], false);
        }
        animation->Sample();
        const Vector3f position = TransformOf(go).GetLocalPosition();
        EXPECT_NEAR(position.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(position.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(position.z, c.expected.z, 1e-5f);
    }
}

TEST_F(AnimationBlending, OppositeQuaternionsOfOneRotationBlendToThatRotation)
{
    const Quaternionf q(0.0f, 0.38268343f, 0.0f, 0.92387953f); // 45 degrees about y
    // A quaternion and its negation describe the same rotation, so the blend should leave it
    // unchanged.
    const Quaternionf negated(-q.x, -q.y, -q.z, -q.w);
    GameObject& go = Make("turn");
    // The states blend in name order, greatest first: the sum starts from q.
    AnimationClip* first = NewClip("q");
    AnimationClip* second = NewClip("negated");
    QuaternionCurve a;
    a.AddKey(QuaternionCurve::Keyframe(0.0f, q));
    a.AddKey(QuaternionCurve::Keyframe(1.0f, q));
    QuaternionCurve b;
    b.AddKey(QuaternionCurve::Keyframe(0.0f, negated));
    b.AddKey(QuaternionCurve::Keyframe(1.0f, negated));
    first->AddRotationCurve("", a);
    second->AddRotationCurve("", b);
    Animation* animation = AddAnimation(go, {first, second});
    // Equal weights are the hardest case: half of q plus half of its negation is exactly zero.
    Weigh(*animation, {1.0f, 1.0f});
    animation->Sample();
    const Quaternionf result = TransformOf(go).GetLocalRotation();
    // Without the sign alignment the sum would vanish and give the identity.
    EXPECT_NEAR(std::fabs(Dot(result, q)), 1.0f, 1e-5f);
    // The dot product above ignores the overall sign. Comparing the components shows that the
    // result also stays on the side of q.
    EXPECT_NEAR(result.y, q.y, 1e-5f);
    EXPECT_NEAR(result.w, q.w, 1e-5f);
}

TEST_F(AnimationBlending, MoreThanThirtyTwoPlayingStatesTakeTheSlowPathWithTheSameResult)
{
    // The two counts lie on either side of the limit: 32 states still fit the fast path and 33 do
    // not.
    for (int count : {32, 33})
    {
        SCOPED_TRACE(count);
        GameObject& go = Make("crowd");
        Animation* animation = AddAnimation(go, {});
        float sum = 0.0f;
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
        {
            names.push_back("clip" + std::to_string(i));
            animation->AddClip(PositionClip(names.back().c_str(), Vector3f(float(i), 0, 0)));
            // Clip i holds x = i, so with equal weights the blend is the mean: 496 / 32 = 15.5 for
            // 32 states and 528 / 33 = 16 for 33.
            sum += float(i);
        }
        for (const std::string& name : names)
        {
            AnimationState* state = animation->GetState(name);
            state->SetEnabled(true);
            state->SetWeight(1.0f, false);
        }
        animation->Sample();
        EXPECT_EQ(animation->UsedSlowPath(), count > Animation::kMaxBlendStates);
        EXPECT_NEAR(TransformOf(go).GetLocalPosition().x, sum / float(count), 1e-4f);

        // In the slow path a state whose share is at most 0.0001 is left out, the rest not
        // renormalized; in the fast path it keeps its tiny share.
        animation->GetState(names.back())->SetWeight(0.0002f, false);
        animation->Sample();
        // The last clip holds x = count - 1; taking that off leaves the sum of the states still at
        // weight 1.
        const float others = sum - float(count - 1);
        // The total weight still includes the tiny one, which is why the slow path's result is not
        // renormalized. With 33 states each other share is 1 / 32.0002.
        const float shareOfOthers = 1.0f / (float(count - 1) + 0.0002f);
        // For 33 states the result is 496 / 32.0002, about 15.4999, and keeping the tiny share
        // would give about 15.5001. That gap of 0.0002 is wider than the tolerance of 0.0001, so
        // the check tells the two paths apart.
        const float expected = count > Animation::kMaxBlendStates
                                   ? others * shareOfOthers
                                   : others * shareOfOthers + float(count - 1) * 0.0002f * shareOfOthers;
        EXPECT_NEAR(TransformOf(go).GetLocalPosition().x, expected, 1e-4f);
    }
}

TEST_F(AnimationBlending, AOnceStatePassingItsEndStopsAndItsFinalSampleWritesTheStoppingPose)
{
    GameObject& go = Make("once");
    AnimationClip* clip = NewClip("move", kWrapOnce);
    clip->AddPositionCurve("", Line3(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(10, 0, 0)));
    Animation* animation = AddAnimation(go, {clip});
    ASSERT_TRUE(animation->Play("move", kStopSameLayer));
    AnimationState* state = animation->GetState("move");
    // Halfway through the one-second clip x is 5, and the state goes on playing.
    animation->AdvanceAndSample(0.5);
    EXPECT_NEAR(TransformOf(go).GetLocalPosition().x, 5.0f, 1e-4f);
    EXPECT_TRUE(state->IsEnabled());

    // This step carries the time past the end at 1, which stops the state.
    animation->AdvanceAndSample(1.25);
    EXPECT_FALSE(state->IsEnabled());
    EXPECT_EQ(state->GetWeight(), 0.0f);
    // The time is already back at 0, where the curve gives x = 0, so the 10 checked next cannot
    // come from evaluating the state at its reset time.
    EXPECT_EQ(state->GetTime(), 0.0);
    EXPECT_NEAR(TransformOf(go).GetLocalPosition().x, 10.0f, 1e-4f) << "the final sample writes the end pose";

    // Stopped: nothing is sampled any more.
    TransformOf(go).SetLocalPosition(Vector3f(3, 0, 0));
    // The value 3 is neither the start nor the end pose, so a write by either call, advancing or
    // plain sampling, would show.
    animation->AdvanceAndSample(1.5);
    animation->Sample();
    EXPECT_EQ(TransformOf(go).GetLocalPosition().x, 3.0f);
}

TEST_F(AnimationBlending, BackwardOnceStopsBelowTheStartAndClampForeverHoldsTheEnd)
{
    GameObject& go = Make("modes");
    AnimationClip* back = NewClip("back", kWrapOnce);
    back->AddPositionCurve("", Line3(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(10, 0, 0)));
    AnimationClip* hold = NewClip("hold", kWrapClampForever);
    hold->AddPositionCurve("", Line3(0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(10, 0, 0)));
    Animation* animation = AddAnimation(go, {back, hold});

    animation->Play("back", kStopSameLayer);
    AnimationState* backward = animation->GetState("back");
    // Playing backwards from the middle: the first step brings the time from 0.5 to 0.25, where x
    // is 2.5, and the second takes it below 0.
    backward->SetTime(0.5f);
    backward->SetSpeed(-1.0f);
    animation->AdvanceAndSample(0.25);
    EXPECT_TRUE(backward->IsEnabled());
    EXPECT_NEAR(TransformOf(go).GetLocalPosition().x, 2.5f, 1e-4f);
    animation->AdvanceAndSample(0.75);
    EXPECT_FALSE(backward->IsEnabled()) << "the time went below the clip start";
    // The final sample writes the start pose, not a value extrapolated to the negative time.
    EXPECT_NEAR(TransformOf(go).GetLocalPosition().x, 0.0f, 1e-4f);

    animation->Play("hold", kStopSameLayer);
    AnimationState* clamped = animation->GetState("hold");
    // Far past the end the pose stays at the last key. Unlike kWrapOnce, this mode leaves the
    // state enabled.
    animation->AdvanceAndSample(5.0);
    EXPECT_TRUE(clamped->IsEnabled());
    EXPECT_NEAR(TransformOf(go).GetLocalPosition().x, 10.0f, 1e-4f);
}

TEST_F(AnimationBlending, WrapClipTimeFollowsTheModes)
{
    struct Case
    {
        int mode;
        float time;
        float expected;
    };
    // The clip runs from 1 to 2, so wrapping has to work relative to a start that is not zero.
    // Looping 0.5 is half a length before the start and lands on 1.5. Ping-pong at 3.25 is 2.25
    // lengths in; a full there-and-back takes 2, leaving 0.25 and so 1.25. The default mode
    // returns the time untouched, and the once and clamp modes limit it to the range.
    const Case cases[] = {
        {kWrapDefault, 2.5f, 2.5f},  {kWrapOnce, 2.5f, 2.0f},      {kWrapOnce, -0.5f, 1.0f},
        {kWrapLoop, 2.5f, 1.5f},     {kWrapLoop, 0.5f, 1.5f},      {kWrapPingPong, 2.5f, 1.5f},
        {kWrapPingPong, 3.25f, 1.25f}, {kWrapClampForever, 9.0f, 2.0f}, {kWrapLoop, 1.25f, 1.25f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(WrapClipTime(1.0f, 2.0f, c.mode, c.time), c.expected) << c.mode << " at " << c.time;
}
} // namespace
