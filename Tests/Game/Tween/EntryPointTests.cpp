// The public entry points: what each family puts in the table it launches, and whole runs of the
// game's own calls.
#include "Tests/Game/Tween/TweenTestSupport.h"

#include <string>
#include <vector>

namespace tween_test
{
// The card table's receiver of the completion message.
class CardTable : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(CardTable, OlvexEngine::ScriptBehaviour)
public:
    void CardArrived(rt::Ref<rt::Object> card)
    {
        // The ID is kept and not the object, so the test can compare plain integers with the
        // card's own ID.
        Arrived().push_back(rt::Cast<OlvexEngine::GameObject>(card.get())->GetInstanceID());
    }
    // The list is static and shared by all instances, so a test that reads it has to clear it
    // first.
    static std::vector<int32_t>& Arrived()
    {
        static std::vector<int32_t> arrived;
        return arrived;
    }
};
} // namespace tween_test

using tween_test::CardTable;
OLX_REGISTER(CardTable, "", "Assembly - Game.dll")
{
    // The tween knows its callback only as text, so this name must match the one passed under
    // kOnEnd.
    c.method("CardArrived", &CardTable::CardArrived);
}

namespace tween_test
{
namespace
{
class EntryPoints : public TweenWorld
{
protected:
    // This reads the first record, so it suits tests with a single tween running. The raw pointer
    // stays good only while the registry or a component holds the table.
    static Hashtable* Record() { return HashTween::Registry()->get_Item(0).get(); }
    static Vector3 VectorIn(Hashtable* table, const char* key)
    {
        return rt::Unbox<Vector3>(table->get_Item(S(key)).get());
    }
};

TEST_F(EntryPoints, AGoalTransformIsTakenAsItsPoseAtLaunch)
{
    GO card = MakeObject("card");
    GO goal = MakeObject("goal");
    goal->get_transform()->set_position(Vector3(1, 2, 3));
    goal->get_transform()->set_eulerAngles(Vector3(0, 90, 0));
    goal->get_transform()->set_localScale(Vector3(2, 2, 2));
    // A Transform given as the goal is replaced in the launched table by three vectors, its
    // position, rotation and scale at that moment.
    HashTween::TweenPositionTo(card, Args({S("goalPosition"), rt::Ref<rt::Object>(goal->get_transform().get())}));
    Hashtable* record = Record();
    EXPECT_EQ(VectorIn(record, TweenKeys::kGoalPosition).z, 3.0f);
    EXPECT_NEAR(VectorIn(record, TweenKeys::kGoalRotation).y, 90.0f, 1e-3f);
    EXPECT_EQ(VectorIn(record, TweenKeys::kGoalScale).x, 2.0f);
    goal->get_transform()->set_position(Vector3(9, 9, 9)); // later moves of the goal do not count
    // 40 frames of 1/32 s are 1.25 s, enough for a tween of the default duration to finish.
    Frames(40);
    EXPECT_NEAR(card->get_transform()->get_position().z, 3.0f, 1e-5f);
}

TEST_F(EntryPoints, ScaleFromJumpsToTheGivenAxisAndTweensBack)
{
    GO card = MakeObject("card");
    // The 2 is an Int32, so the entry point has to clean the table itself before it can read the
    // axis as a float. Only y is named, and x must keep its own scale of 1.
    HashTween::TweenScaleFrom(card, Args({S("axisY"), B(2)}));
    // No frame has run yet: the jump happens inside the call, and the tween then leads back to the
    // old scale.
    EXPECT_EQ(card->get_transform()->get_localScale().y, 2.0f);
    EXPECT_EQ(card->get_transform()->get_localScale().x, 1.0f);
    Frames(40);
    EXPECT_EQ(card->get_transform()->get_localScale().y, 1.0f);
}

// A position-from along a route: the object starts on the route's first point and the route is
// closed with the position it stood at, unless it already ends there.
TEST_F(EntryPoints, PositionFromAlongARouteRunsBackToWhereTheObjectStood)
{
    // The object stands at x = 5 while each route begins at the origin, so both the jump and the
    // return show in x.
    const Vector3 stood(5, 0, 0);
    GO a = MakeObject("a"), b = MakeObject("b");
    a->get_transform()->set_position(Vector3(0, 0, 0));
    b->get_transform()->set_position(Vector3(0, 4, 0));
    auto vectors = [](std::vector<Vector3> points) {
        rt::Ref<rt::Array<Vector3>> array = rt::NewArray<Vector3>(int32_t(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            (*array)[int32_t(i)] = points[i];
        return rt::Ref<rt::Object>(array.get());
    };
    // A route may also be an array of transforms; the launched table must then hold their
    // positions as a Vector3 array.
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::Transform>>> nodes = rt::NewArray<rt::Ref<OlvexEngine::Transform>>(2);
    (*nodes)[0] = a->get_transform();
    (*nodes)[1] = b->get_transform();
    // The first and third routes end at (0, 4, 0), so the standing position is appended and two
    // points become three. The second already ends there and keeps its two, since a repeated last
    // point would add a piece of no length.
    struct Case
    {
        const char* name;
        rt::Ref<rt::Object> route;
        std::vector<Vector3> expected;
    } cases[] = {
        {"two points that end elsewhere", vectors({Vector3(0, 0, 0), Vector3(0, 4, 0)}),
         {Vector3(0, 0, 0), Vector3(0, 4, 0), stood}},
        {"a route that ends where it stands", vectors({Vector3(0, 0, 0), stood}), {Vector3(0, 0, 0), stood}},
        {"transforms give their positions", rt::Ref<rt::Object>(nodes.get()),
         {Vector3(0, 0, 0), Vector3(0, 4, 0), stood}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new card for each case keeps GetComponent from finding a tween of the case before.
        GO card = MakeObject("card");
        card->get_transform()->set_position(stood);
        // The length is noted before the launch, to show later that the closing point went into a
        // new array and not into the caller's.
        const int32_t given = rt::Cast<rt::ArrayBase>(c.route.get())->Length();
        HashTween::TweenPositionFrom(card, Args({S("route"), c.route, S("easing"), B(EaseCurve::Linear)}));
        EXPECT_EQ(card->get_transform()->get_position().y, 0.0f) << "placed on the first point at once";
        EXPECT_EQ(card->get_transform()->get_position().x, 0.0f);
        rt::Ref<HashTween> tween = card->GetComponent<HashTween>();
        ASSERT_TRUE(tween);
        auto* route = rt::Cast<rt::Array<Vector3>>(tween->arguments->get_Item(S("route")).get());
        ASSERT_NE(route, nullptr);
        ASSERT_EQ(route->Length(), int32_t(c.expected.size()));
        for (int32_t i = 0; i < route->Length(); ++i)
            EXPECT_EQ(Vector3::op_Inequality((*route)[i], c.expected[size_t(i)]), false) << i;
        EXPECT_EQ(rt::Cast<rt::ArrayBase>(c.route.get())->Length(), given) << "the caller's route is left alone";
        Frames(40);
        EXPECT_NEAR(card->get_transform()->get_position().x, stood.x, 1e-4f) << "back where it stood";
        EXPECT_NEAR(card->get_transform()->get_position().y, stood.y, 1e-4f);
    }
}

TEST_F(EntryPoints, JoltsAlwaysRunOnTheJoltCurve)
{
    GO card = MakeObject("card");
    // The caller's Linear easing is overridden by the entry point, so a jolt cannot be run on
    // another curve by mistake.
    HashTween::JoltPosition(card, Args({S("amount"), B(Vector3(1, 0, 0)), S("easing"), B(EaseCurve::Linear)}));
    rt::Ref<HashTween> tween = card->GetComponent<HashTween>();
    EXPECT_EQ(tween->easeCode, int32_t(EaseCurve::Jolt));
    EXPECT_TRUE(tween->ease.is_null_ref());
}

TEST_F(EntryPoints, FaceFromSnapsToTheTargetAndTurnsBack)
{
    GO card = MakeObject("card");
    // An unturned object looks along +z, so a point on the +x axis means a yaw of 90 degrees.
    HashTween::TweenFaceFrom(card, Vector3(10, 0, 0), 1.0f);
    EXPECT_NEAR(card->get_transform()->get_eulerAngles().y, 90.0f, 1e-3f) << "facing the point at once";
    Frames(40);
    const float y = card->get_transform()->get_eulerAngles().y;
    // The yaw returns to 0, but a tiny negative rounding error reads as just under 360, so both
    // sides of zero are accepted.
    EXPECT_TRUE(y < 1e-3f || y > 360.0f - 1e-3f) << y;
}

TEST_F(EntryPoints, WarmUpEndsOnItsSecondFrameAndDisposesItself)
{
    GO card = MakeObject("card");
    HashTween::WarmUp(card);
    Frame();
    // After one frame the record is still there; the second frame ends the tween and removes it.
    EXPECT_EQ(HashTween::CountTweens(), 1);
    Frame();
    EXPECT_EQ(HashTween::CountTweens(), 0);
    // The component outlives its record until a frame ends, so one more frame passes before the
    // object's own count is checked.
    Frame();
    EXPECT_EQ(HashTween::CountTweens(card), 0);
    EXPECT_EQ(card->get_transform()->get_position().x, 0.0f);
}

TEST_F(EntryPoints, TheCardTableMoveLandsOnItsPointAndReportsTheCard)
{
    // The list may still hold IDs from an earlier run in the same process.
    CardTable::Arrived().clear();
    GO table = MakeObject("table");
    AddScript<CardTable>(table);
    GO card = MakeObject("card");
    SetParent(card, table);
    // With the parent at x = 100, local and world positions differ by 100, so a goal wrongly
    // applied in world space could not pass the check on the local position.
    table->get_transform()->set_position(Vector3(100, 0, 0));
    const Vector3 to(-3.25f, 1.5f, 0.0f);
    // The callback goes to the table object and not to the card that moves, and the card travels
    // along as its argument.
    HashTween::TweenPositionTo(card, Args({S(TweenKeys::kGoalPosition), B(to), S(TweenKeys::kDuration), B(0.5f),
                                           S(TweenKeys::kLocalSpace), B(true), S(TweenKeys::kStartDelay), B(0.1f),
                                           S(TweenKeys::kEasing), B(EaseCurve::Linear), S(TweenKeys::kOnEnd),
                                           S("CardArrived"), S(TweenKeys::kOnEndTarget), rt::Ref<rt::Object>(table.get()),
                                           S(TweenKeys::kOnEndArgument), rt::Ref<rt::Object>(card.get())}));
    // The delay of 0.1 s and the duration of 0.5 s need 0.6 s; 30 frames are about 0.94 s.
    Frames(30);
    // The comparison is exact: the last step must put the card on the goal itself and not on an
    // interpolated value near it.
    EXPECT_EQ(card->get_transform()->get_localPosition().x, to.x);
    EXPECT_EQ(card->get_transform()->get_localPosition().y, to.y);
    // Comparing the whole list also shows that the message came exactly once.
    EXPECT_EQ(CardTable::Arrived(), (std::vector<int32_t>{card->GetInstanceID()}));
    EXPECT_EQ(HashTween::CountTweens(), 0);
}

TEST_F(EntryPoints, StepTowardMovesByTheFrameFraction)
{
    // The step depends on the length of the current frame, so one frame has to run first to make
    // it 1/32 s.
    Frame();
    // The step is the distance times speed times frame time: 10 * 2 / 32 = 0.625. For the vector
    // below it is 32 * 1 / 32 = 1.
    EXPECT_FLOAT_EQ(HashTween::StepToward(0.0f, 10.0f, 2.0f), 10.0f * 2.0f / 32.0f);
    EXPECT_FLOAT_EQ(HashTween::StepTowardVector3(Vector3(0, 0, 0), Vector3(0, 32, 0), 1.0f).y, 1.0f);
}
} // namespace
} // namespace tween_test
