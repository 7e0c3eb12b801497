// The per-call damped steps: smoothing times, the fraction one step covers, and what each step
// reads and writes.
#include "Tests/Game/Tween/TweenTestSupport.h"

#include "Runtime/EngineAPI/Maths/Mathf.h"

#include <cmath>

namespace tween_test
{
namespace
{
// Gives the tests their suite name and adds nothing to the base. No test here runs a frame: a step
// does its work within the call.
class Steps : public TweenWorld
{
};

TEST_F(Steps, SmoothingTimesFollowDurationAndFaceDuration)
{
    struct Case
    {
        const char* name;
        rt::Ref<Hashtable> args;
        float step;
        float look;
    };
    // A step's smoothing is 0.05 times the duration, so 2 gives 0.1. The look time follows
    // faceduration in the same way (2 gives 0.1) but not duration, which lowers it to 0.015.
    const Case cases[] = {
        {"nothing given", Args({}), 0.05f, 0.05f},
        {"duration 2", Args({S("duration"), B(2)}), 0.1f, 0.015f},
        {"faceDuration 2", Args({S("faceduration"), B(2.0f)}), 0.05f, 0.1f},
    };
    for (const Case& c : cases)
    {
        // Normalised before it is read, so the duration given as a whole number in the second row
        // goes through the same path as a float.
        HashTween::NormalizeArgs(c.args);
        EXPECT_FLOAT_EQ(HashTween::StepSmoothing(c.args.get()), c.step) << c.name;
        EXPECT_FLOAT_EQ(HashTween::LookSmoothing(c.args.get()), c.look) << c.name;
    }
}

TEST_F(Steps, OneStepCoversAFixedFractionOfTheWay)
{
    // One frame of 1/32 s: x = 2 dt / 0.05 = 1.25; the damping keeps (1+x)/(1+x+0.48x^2+0.235x^3).
    const double x = 2.0 * (1.0 / 32.0) / 0.05;
    // 2.25 / 3.459 = 0.6505 of the distance is left after one step, so the card below moves to
    // about 34.95 of 100.
    const double kept = (1 + x) / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
    GO card = MakeObject("card");
    HashTween::StepPosition(card, Args({S("goalPosition"), B(Vector3(100, 0, 0))}));
    EXPECT_EQ(card->get_transform()->get_position().x, 0.0f) << "steps read keys as the caller spelled them";
    HashTween::StepPosition(card, Args({S("goalposition"), B(Vector3(100, 0, 0))}));
    EXPECT_NEAR(card->get_transform()->get_position().x, 100.0 * (1.0 - kept), 1e-3);
    EXPECT_EQ(HashTween::CountTweens(), 0) << "a step launches nothing";
    EXPECT_EQ(HashTween::CountTweens(card), 0);

    GO again = MakeObject("again");
    HashTween::StepPosition(again, Vector3(100, 0, 0), 1.0f);
    // The second call starts from rest again, with no velocity carried over: 65.05 and then 42.31
    // of the distance are left, which puts the object at about 57.69. A carried velocity would
    // break the kept * kept product.
    HashTween::StepPosition(again, Vector3(100, 0, 0), 1.0f);
    // The convenience form's duration 1 gives a smoothing time of 0.05 s too.
    EXPECT_NEAR(again->get_transform()->get_position().x, 100.0 * (1.0 - kept * kept), 1e-3)
        << "two calls in one frame each take the same fraction of what is left";
}

TEST_F(Steps, ThePublishedFractionsAtThirtyAndSixtyFramesASecond)
{
    struct Case
    {
        double dt;
        double covered;
    };
    for (const Case& c : {Case{1.0 / 30.0, 0.377}, Case{1.0 / 60.0, 0.145}})
    {
        // At 1/30 s x is 1.333 and 2.333 / 3.744 = 0.623 is left, so 0.377 is covered.
        const double x = 2.0 * c.dt / 0.05;
        const double kept = (1 + x) / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
        EXPECT_NEAR(1.0 - kept, c.covered, 5e-4) << c.dt;
        // Starts at zero in each row, because the closed formula holds for a start at rest; the
        // infinite speed limit keeps clamping out of the comparison.
        float velocity = 0.0f;
        EXPECT_NEAR(Mathf::CriticalDamp(0.0f, 1.0f, velocity, 0.05f, INFINITY, float(c.dt)), c.covered, 5e-4);
    }
}

TEST_F(Steps, ScaleTakesTheVectorOverAxesAndRotationTurnsTheShortWay)
{
    GO card = MakeObject("card");
    // All three axes go from 1 toward 3. Had axisx 100 been used, x would have moved much further
    // than y.
    HashTween::StepScale(card, Args({S("goalscale"), B(Vector3(3, 3, 3)), S("axisx"), B(100)}));
    const Vector3 scale = card->get_transform()->get_localScale();
    EXPECT_EQ(scale.x, scale.y) << "axisX is ignored when the vector is given";
    EXPECT_GT(scale.x, 1.0f);

    GO turned = MakeObject("turned");
    turned->get_transform()->set_eulerAngles(Vector3(0, 350, 0));
    HashTween::StepRotation(turned, Vector3(0, 10, 0), 1.0f);
    const float y = turned->get_transform()->get_eulerAngles().y;
    // The short way is 20 degrees up through 360, so one step ends near 357. The test takes either
    // side of the wrap, while the long way down would land near 231.
    EXPECT_TRUE(y > 350.0f || y < 10.0f) << y;

    GO home = MakeObject("home");
    home->get_transform()->set_eulerAngles(Vector3(0, 40, 0));
    HashTween::StepRotation(home, Args({}));
    EXPECT_LT(home->get_transform()->get_eulerAngles().y, 40.0f) << "no goal turns toward (0, 0, 0)";
}

TEST_F(Steps, LookTurnsOnlyAboutTheGivenAxisAndNeedsATarget)
{
    GO card = MakeObject("card");
    // The target lies off to the side and above, so a free look would pitch the card as well; with
    // faceaxis y the x and z angles stay exactly 0.
    HashTween::StepLook(card, Args({S("facetarget"), B(Vector3(10, 10, 0)), S("faceaxis"), S(TweenKeys::kAxisY)}));
    const Vector3 angles = card->get_transform()->get_eulerAngles();
    EXPECT_EQ(angles.x, 0.0f);
    EXPECT_EQ(angles.z, 0.0f);
    EXPECT_GT(angles.y, 0.0f);

    EntryLog log;
    HashTween::StepLook(card, Args({}));
    EXPECT_EQ(log.Count("face target"), 1);
}

// With facemotion the step writes the point to face into the table it was given, so a caller that
// reuses the table finds the key there afterwards.
TEST_F(Steps, FaceMotionLeavesItsTargetInTheCallersTable)
{
    GO card = MakeObject("card");
    rt::Ref<Hashtable> args = Args({S("goalposition"), B(Vector3(0, 0, 10)), S("facemotion"), B(true)});
    HashTween::StepPosition(card, args);
    ASSERT_TRUE(args->ContainsKey(S(TweenKeys::kFaceTarget)));
    // The stored point is the position after the move, about 3.495 of the 10 units, and not the
    // goal.
    EXPECT_EQ(rt::Unbox<Vector3>(args->get_Item(S(TweenKeys::kFaceTarget)).get()).z,
              card->get_transform()->get_position().z);
}
} // namespace
} // namespace tween_test
