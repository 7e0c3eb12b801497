// The transform kinds and the jolt on engine game objects: what each preparer takes as start and
// end, and where the object is after the run.
#include "Tests/Game/Tween/TweenTestSupport.h"

#include <cmath>

namespace tween_test
{
namespace
{
// RunOut's 40 frames leave a margin: a 1 s run without a start delay completes in frame 33, one
// frame showing progress 0 and then 32 steps. A tween with a longer duration or a delay of more
// than a few frames would still be under way when it returns.
class Kinds : public TweenWorld
{
protected:
    // Runs the tween to its end (1 s at 1/32 s a frame, plus start and completion).
    void RunOut() { Frames(40); }
};

// Compares each component on its own, so a failure names the axis that is off. The tolerance
// leaves room for the rounding that rotations and eased sums bring in.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(Kinds, TravelByAmountInSelfSpaceFollowsTheObjectsOwnAxes)
{
    GO card = MakeObject("card");
    // A quarter turn about y carries the object's own x axis onto the world's -z. The amount (1,
    // 0, 0) in self space must therefore end at (0, 0, -1).
    card->get_transform()->set_eulerAngles(Vector3(0, 90, 0));
    Launch(card, Args({S("amount"), B(Vector3(1, 0, 0)), S("space"), B(Space::Self), S("easing"), B(EaseCurve::Linear)}), TweenKeys::kKindTravel,
           TweenKeys::kModeByAmount);
    RunOut();
    ExpectNear(card->get_transform()->get_position(), Vector3(0, 0, -1));

    GO world = MakeObject("world");
    world->get_transform()->set_eulerAngles(Vector3(0, 90, 0));
    // The same rotation and amount, with only the space changed: now the rotation must play no
    // part, and the object ends at (1, 0, 0).
    Launch(world, Args({S("amount"), B(Vector3(1, 0, 0)), S("space"), B(Space::World), S("easing"), B(EaseCurve::Linear)}), TweenKeys::kKindTravel,
           TweenKeys::kModeByAmount);
    RunOut();
    ExpectNear(world->get_transform()->get_position(), Vector3(1, 0, 0));
}

TEST_F(Kinds, ResizeMultipliesOrAdds)
{
    struct Case
    {
        const char* mode;
        Vector3 expected;
    };
    // From a scale of 1.5 and an amount of 2, by-amount multiplies (1.5 * 2 = 3) and add-amount
    // adds (1.5 + 2 = 3.5). To-target takes no end from "amount", so the scale keeps its 1.5.
    const Case cases[] = {{TweenKeys::kModeByAmount, Vector3(3, 3, 3)}, {TweenKeys::kModeAddAmount, Vector3(3.5f, 3.5f, 3.5f)},
                          {TweenKeys::kModeToTarget, Vector3(1.5f, 1.5f, 1.5f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        GO card = MakeObject("card");
        card->get_transform()->set_localScale(Vector3(1.5f, 1.5f, 1.5f));
        Launch(card, Args({S("amount"), B(Vector3(2, 2, 2))}), TweenKeys::kKindResize, c.mode);
        RunOut();
        // Exact comparison works because 1.5, 3 and 3.5 are all exact in a float and the completed
        // run shows its end value, not an accumulated sum.
        EXPECT_EQ(card->get_transform()->get_localScale().x, c.expected.x);
        EXPECT_EQ(card->get_transform()->get_localScale().z, c.expected.z);
    }
}

TEST_F(Kinds, OnlyTheGivenAxisChangesAndGoalTransformsAreReadByExactType)
{
    GO card = MakeObject("card");
    GO goal = MakeObject("goal");
    goal->get_transform()->set_position(Vector3(3, 4, 5));
    // The goal is handed over as a transform object instead of a vector; its position (3, 4, 5)
    // becomes the end, so y must arrive at 4.
    Launch(card, Args({S("goalPosition"), rt::Ref<rt::Object>(goal->get_transform().get())}), TweenKeys::kKindTravel,
           TweenKeys::kModeToTarget);
    RunOut();
    EXPECT_EQ(card->get_transform()->get_position().y, 4.0f);

    GO other = MakeObject("other");
    // A string is neither a vector nor a transform. It supplies no end, so the run ends where it
    // began, at the origin.
    Launch(other, Args({S("goalPosition"), S("somewhere")}), TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
    RunOut();
    ExpectNear(other->get_transform()->get_position(), Vector3(0, 0, 0));

    GO tall = MakeObject("tall");
    // A single axis key replaces only its own component of the end. The other axes keep the start
    // scale of 1, and the integer 2 is accepted where a float is meant.
    Launch(tall, Args({S("axisY"), B(2)}), TweenKeys::kKindResize, TweenKeys::kModeToTarget);
    RunOut();
    EXPECT_EQ(tall->get_transform()->get_localScale().x, 1.0f);
    EXPECT_EQ(tall->get_transform()->get_localScale().y, 2.0f);
}

TEST_F(Kinds, TurnsByWholeTurnsByDegreesAndTheShortWay)
{
    GO whole = MakeObject("whole");
    rt::Ref<HashTween> byTurns = Launch(whole, Args({S("axisY"), B(1)}), TweenKeys::kKindTurn, TweenKeys::kModeByAmount);
    // One frame lets the run begin, after which element 1 of vectorTargets holds the end value.
    // By-amount counts whole turns, so 1 becomes 360 degrees.
    Frame();
    EXPECT_EQ(byTurns->vectorTargets->Items()[1].y, 360.0f);

    GO degree = MakeObject("degree");
    // The same argument under add-amount is in plain degrees: 1 stays 1. Mixing up the two modes
    // would be wrong by a factor of 360.
    rt::Ref<HashTween> byDegrees = Launch(degree, Args({S("axisY"), B(1)}), TweenKeys::kKindTurn, TweenKeys::kModeAddAmount);
    Frame();
    EXPECT_EQ(byDegrees->vectorTargets->Items()[1].y, 1.0f);

    GO shortWay = MakeObject("short");
    // From 350 to 10 degrees the short way is 20 forwards, not 340 back. The end is therefore
    // stored as 350 + 20 = 370, which lets plain interpolation between start and end go the right
    // way round.
    shortWay->get_transform()->set_eulerAngles(Vector3(0, 350, 0));
    rt::Ref<HashTween> to = Launch(shortWay, Args({S("axisY"), B(10)}), TweenKeys::kKindTurn, TweenKeys::kModeToTarget);
    Frame();
    EXPECT_NEAR(to->vectorTargets->Items()[1].y, 370.0f, 1e-3f);
    RunOut();
    // An angle of 370 reads back from the transform as 10. The one-degree tween launched earlier
    // finishes within the same frames, so both are checked here.
    EXPECT_NEAR(shortWay->get_transform()->get_eulerAngles().y, 10.0f, 1e-3f);
    EXPECT_NEAR(degree->get_transform()->get_eulerAngles().y, 1.0f, 1e-3f);
}

TEST_F(Kinds, APaceSetsTheDurationAndAZeroPaceIsRefused)
{
    GO card = MakeObject("card");
    // A pace is a speed in units per second: 6 units from the origin at 2 a second make a duration
    // of 3 s.
    rt::Ref<HashTween> paced = Launch(card, Args({S("goalPosition"), B(Vector3(6, 0, 0)), S("pace"), B(2)}),
                                      TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
    Frame();
    EXPECT_EQ(paced->duration, 3.0f);

    EntryLog log;
    GO still = MakeObject("still");
    // Dividing the distance by a pace of 0 gives no finite duration. The pace is refused with one
    // log entry and the duration stays at 1 s.
    rt::Ref<HashTween> zero = Launch(still, Args({S("goalPosition"), B(Vector3(6, 0, 0)), S("pace"), B(0)}),
                                     TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
    Frame();
    EXPECT_EQ(zero->duration, 1.0f) << "a zero pace would never arrive";
    EXPECT_EQ(log.Count("pace"), 1);
}

TEST_F(Kinds, JoltSwingsAndEndsWhereItStarted)
{
    GO card = MakeObject("card");
    card->get_transform()->set_position(Vector3(1, 2, 3));
    rt::Ref<HashTween> jolt = Launch(card, Args({S("amount"), B(Vector3(1, 0, 0)), S("space"), B(Space::World)}),
                                     TweenKeys::kKindJolt, TweenKeys::kModeOnPosition);
    // Tracks the largest swing along the jolted axis, measured from the starting x of 1. The test
    // looks at every frame because the final position alone could not tell a jolt from a tween
    // that did nothing.
    float furthest = 0.0f;
    for (int i = 0; i < 40; ++i)
    {
        Frame();
        furthest = std::max(furthest, card->get_transform()->get_position().x - 1.0f);
        // The amount has no y part, so y must hold still in every frame of the swing, not just at
        // its end.
        EXPECT_EQ(card->get_transform()->get_position().y, 2.0f);
    }
    EXPECT_GT(furthest, 0.5f);
    ExpectNear(card->get_transform()->get_position(), Vector3(1, 2, 3));

    GO scaled = MakeObject("scaled");
    Launch(scaled, Args({S("axisY"), B(0.5f)}), TweenKeys::kKindJolt, TweenKeys::kModeOnScale);
    // Five frames stop well inside the run, at progress 4/32, where the swing is still visible.
    // Waiting for the end would find y back at its start.
    Frames(5);
    EXPECT_EQ(scaled->get_transform()->get_localScale().x, 1.0f);
    EXPECT_NE(scaled->get_transform()->get_localScale().y, 1.0f);
}
TEST_F(Kinds, FaceTurnsOnlyAboutTheGivenAxisAndNeedsATarget)
{
    GO card = MakeObject("card");
    // The target lies to the right of the object and above it. A free turn would yaw 90 degrees
    // and also pitch up by 45; limiting it to the y axis must leave the pitch at 0.
    HashTween::TweenFaceTo(card, Args({S("faceTarget"), B(Vector3(10, 10, 0)), S("faceAxis"), S(TweenKeys::kAxisY),
                                       S("easing"), B(EaseCurve::Linear)}));
    Frames(40);
    const Vector3 angles = card->get_transform()->get_eulerAngles();
    EXPECT_NEAR(angles.y, 90.0f, 1e-3f);
    EXPECT_NEAR(angles.x, 0.0f, 1e-3f);

    EntryLog log;
    GO lost = MakeObject("lost");
    HashTween::TweenFaceTo(lost, Args({}));
    // Without a target the tween logs once and retires. The total over all objects is zero as
    // well, since the 40 frames above already finished the card's tween.
    Frames(2);
    EXPECT_EQ(log.Count("face target"), 1);
    EXPECT_EQ(HashTween::CountTweens(lost), 0);
    EXPECT_EQ(HashTween::CountTweens(), 0);
}

TEST_F(Kinds, JitterShrinksToNothingAndLeavesOtherAxesAlone)
{
    GO card = MakeObject("card");
    card->get_transform()->set_position(Vector3(1, 2, 3));
    HashTween::JitterPosition(card, Vector3(1, 0, 0), 1.0f);
    // The component is fetched once and the reference kept, because the loop goes on reading it
    // after the run has completed.
    rt::Ref<HashTween> tween = card->GetComponent<HashTween>();
    bool moved = false;
    for (int i = 0; i < 34; ++i)
    {
        Frame();
        const Vector3 p = card->get_transform()->get_position();
        const float shown = tween->isRunning ? tween->progress - float(kStep) : 1.0f; // the progress this frame applied
        // The allowed offset shrinks linearly with progress: 1 at the start, 0.5 halfway, 0 at the
        // end. The field already points to the next step, so one step is taken off; after the
        // first frame it reads 1/32 while 0 was shown. Once the run is over the bound is only the
        // rounding margin.
        EXPECT_LE(std::fabs(p.x - 1.0f), 1.0f - shown + 1e-5f) << i;
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(p.z, 3.0f);
        moved = moved || p.x != 1.0f;
    }
    // The upper bound alone would also hold for an object that never moved, so at least one real
    // offset is required.
    EXPECT_TRUE(moved);
    EXPECT_EQ(card->get_transform()->get_position().x, 1.0f) << "the last step has no range left";
}
} // namespace
} // namespace tween_test
