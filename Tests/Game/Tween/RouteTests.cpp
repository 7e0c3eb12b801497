// Paths through points (measure, place, sample, their closed form, drawing as gizmo lines) and
// route travel along them: the control points a route gets, joining the object to it, and a route
// too short to follow.
#include "Tests/Game/Tween/TweenTestSupport.h"

#include "Platform/Ravlet/Exception.h"
#include "Runtime/EngineAPI/Rendering/GizmosApi.h"

#include <initializer_list>
#include <string>

namespace tween_test
{
namespace
{
using Points = rt::Ref<rt::Array<Vector3>>;

// Builds the managed array the path functions take. An empty list gives an array of length 0, not
// a null reference, which the drawing tests rely on.
Points Path(std::initializer_list<Vector3> points)
{
    Points array = rt::NewArray<Vector3>(int32_t(points.size()));
    int32_t i = 0;
    for (const Vector3& p : points)
        (*array)[i++] = p;
    return array;
}

// The label says which point failed, since many checks share this helper and some run in a loop.
void ExpectPoint(Vector3 actual, Vector3 expected, const std::string& what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class Routes : public TweenWorld
{
protected:
    // The route and the linear easing are set after the extra arguments, so they replace entries
    // of the same name passed by a caller. Linear easing keeps the position on the curve in step
    // with the tween's progress.
    rt::Ref<HashTween> Travel(const GO& go, const Points& route, std::initializer_list<rt::Ref<rt::Object>> extra = {})
    {
        rt::Ref<Hashtable> args = Args(extra);
        args->set_Item(S("route"), rt::Ref<rt::Object>(route.get()));
        args->set_Item(S("easing"), B(EaseCurve::Linear));
        return Launch(go, args, TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
    }
};

TEST(TweenPaths, PointsAlongAPathAndItsLength)
{
    const Points line = Path({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)});
    ExpectPoint(HashTween::PathPoint(line, 0.5f), Vector3(1, 0, 0), "the middle point");
    ExpectPoint(HashTween::PathPoint(line, 0.0f), Vector3(0, 0, 0), "the first point");
    ExpectPoint(HashTween::PathPoint(line, 1.0f), Vector3(2, 0, 0), "the last point");
    // Three points make two sections, so 1.5 stands for 3 sections. The section is held at the
    // last one, which starts at x = 1, and its local parameter runs on to 2: 1 + 2 = 3.
    ExpectPoint(HashTween::PathPoint(line, 1.5f), Vector3(3, 0, 0), "beyond the end the last section runs on");
    EXPECT_NEAR(HashTween::MeasurePath(line), 2.0f, 1e-4f);

    const Points two = Path({Vector3(1, 1, 0), Vector3(1, 5, 0)});
    // Two points are the fewest a path can have; the ends added by mirroring supply the neighbours
    // the curve needs. Halfway from y = 1 to y = 5 is 3, and the length is 4.
    ExpectPoint(HashTween::PathPoint(two, 0.5f), Vector3(1, 3, 0), "two points: the segment's midpoint");
    EXPECT_NEAR(HashTween::MeasurePath(two), 4.0f, 1e-4f);
}

TEST(TweenPaths, EndsAreMirroredOrJoinedAcrossTheSeam)
{
    // An open path gets one extra point at each side, reflected through its end point: 2 * (0, 0,
    // 0) - (10, 0, 0) in front and 2 * (10, 10, 0) - (10, 0, 0) behind.
    const Points open = HashTween::ExtendPathEnds(Path({Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 0)}));
    ASSERT_EQ(open->Length(), 5);
    ExpectPoint((*open)[0], Vector3(-10, 0, 0), "mirrored start");
    ExpectPoint((*open)[4], Vector3(10, 20, 0), "mirrored end");

    // Equal first and last points mark a closed path. The extra points are then taken from across
    // the seam, so the curve passes it without a kink; four points become six, with 5 as the last
    // index.
    const Points closed = HashTween::ExtendPathEnds(
        Path({Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 0), Vector3(0, 0, 0)}));
    ExpectPoint((*closed)[0], Vector3(10, 10, 0), "before the start: the point before the seam");
    ExpectPoint((*closed)[5], Vector3(10, 0, 0), "after the end: the point after the seam");
}

TEST(TweenPaths, FewerThanTwoPointsCannotBeSampled)
{
    // With no point or just one there is no neighbour to mirror, so sampling raises instead of
    // returning a made-up position.
    for (int32_t n : {0, 1})
    {
        const Points few = rt::NewArray<Vector3>(n);
        std::string raised;
        try
        {
            HashTween::PathPoint(few, 0.5f);
        }
        catch (rt::ManagedThrow& thrown)
        {
            // The full class name is compared, so a managed exception of another type fails the
            // test too.
            raised = thrown.get()->klass_->FullName();
        }
        EXPECT_EQ(raised, "System.IndexOutOfRangeException") << n << " points";
    }
}

TEST_F(Routes, PlacingFollowsTheCurveThroughTransformsToo)
{
    GO a = MakeObject("a");
    GO b = MakeObject("b");
    GO c = MakeObject("c");
    b->get_transform()->set_position(Vector3(1, 0, 0));
    c->get_transform()->set_position(Vector3(2, 0, 0));
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::Transform>>> nodes = rt::NewArray<rt::Ref<OlvexEngine::Transform>>(3);
    (*nodes)[0] = a->get_transform();
    (*nodes)[1] = b->get_transform();
    (*nodes)[2] = c->get_transform();
    GO card = MakeObject("card");
    // The overload for transforms must give the same curve as one for plain points. A quarter of
    // two sections is half of the first one, so x = 0.5.
    HashTween::PlaceOnPath(card, nodes, 0.25f);
    ExpectPoint(card->get_transform()->get_position(), Vector3(0.5f, 0, 0), "a quarter of the way");
    EXPECT_NEAR(HashTween::MeasurePath(nodes), 2.0f, 1e-4f);
}

TEST_F(Routes, ARouteFromItsFirstPointGetsMirroredEnds)
{
    GO card = MakeObject("card");
    rt::Ref<HashTween> tween =
        Travel(card, Path({Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 0)}), {S("duration"), B(1.0f)});
    // The control points are built when the run begins, so one frame must pass before they can be
    // read.
    Frame();
    const Vector3 expected[] = {Vector3(-10, 0, 0), Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 0),
                                Vector3(10, 20, 0)};
    ASSERT_EQ(tween->vectorTargets->Length(), 5) << "not joined: it stands on the first point";
    for (int32_t i = 0; i < 5; ++i)
        ExpectPoint((*tween->vectorTargets)[i], expected[i], "control point " + std::to_string(i));
    ASSERT_EQ(tween->routeSpline->controlPoints->Length(), 5);
    // Checked by address: equal contents in one shared array would pass the element checks, yet a
    // change to the targets would then bend the running curve.
    EXPECT_NE(tween->routeSpline->controlPoints.get(), tween->vectorTargets.get()) << "the spline keeps its own copy";
    ExpectPoint(card->get_transform()->get_position(), Vector3(0, 0, 0), "progress 0");
    Frames(40);
    ExpectPoint(card->get_transform()->get_position(), Vector3(10, 10, 0), "progress 1");
}

TEST_F(Routes, AClosedRouteRunsOnThroughItsJoint)
{
    GO card = MakeObject("card");
    rt::Ref<HashTween> tween =
        Travel(card, Path({Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 0), Vector3(0, 0, 0)}));
    Frame();
    // The object stands on the first point, so nothing is put in front: four points and two ends
    // make six.
    const int32_t last = tween->vectorTargets->Length() - 1;
    ASSERT_EQ(last, 5);
    ExpectPoint((*tween->vectorTargets)[0], Vector3(10, 10, 0), "first control point");
    ExpectPoint((*tween->vectorTargets)[last], Vector3(10, 0, 0), "last control point");
}

TEST_F(Routes, AnObjectOffTheRouteIsJoinedUnlessToldToStartOnIt)
{
    const Points route = Path({Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 0)});
    GO joined = MakeObject("joined");
    joined->get_transform()->set_position(Vector3(5, 5, 5));
    rt::Ref<HashTween> tween = Travel(joined, route);
    Frame();
    // The object's own position goes in front of the three points and two ends are added: 1 + 3 +
    // 2 = 6. Index 0 is the added end, so the object's position is at index 1.
    ASSERT_EQ(tween->vectorTargets->Length(), 6);
    ExpectPoint((*tween->vectorTargets)[1], Vector3(5, 5, 5), "the curve starts where the object stood");
    ExpectPoint(joined->get_transform()->get_position(), Vector3(5, 5, 5), "progress 0");

    GO jumped = MakeObject("jumped");
    jumped->get_transform()->set_position(Vector3(5, 5, 5));
    // With startFromCurrent off, the position is left out of the route. That leaves five control
    // points and a visible jump to the first one.
    rt::Ref<HashTween> direct = Travel(jumped, route, {S("startFromCurrent"), B(false)});
    Frame();
    ASSERT_EQ(direct->vectorTargets->Length(), 5);
    ExpectPoint(jumped->get_transform()->get_position(), Vector3(0, 0, 0), "the first step puts it on the curve");
}

TEST_F(Routes, APaceMeasuresTheRoute)
{
    GO card = MakeObject("card");
    rt::Ref<HashTween> tween = Travel(card, Path({Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(8, 0, 0)}),
                                      {S("pace"), B(2.0f)});
    Frame();
    // The control points are measured: their own mirrored ends stretch the line at both sides.
    EXPECT_NEAR(tween->duration, HashTween::MeasurePath(tween->vectorTargets) / 2.0f, 1e-5f);
    // The bare route is 8 units long and would take 4 s at a pace of 2. The mirrored ends at -4
    // and 12 stretch the measured line to 16 units, so the duration comes to about 8 s.
    EXPECT_GT(tween->duration, 4.0f);
}

TEST_F(Routes, ARouteOfOnePointSaysSoAndRetires)
{
    EntryLog log;
    GO card = MakeObject("card");
    card->get_transform()->set_position(Vector3(1, 2, 3));
    // The object stands away from the point, so joining it would make two. The route is still
    // refused, which shows that the given points are what counts.
    Travel(card, Path({Vector3(7, 0, 0)}));
    Frame();
    EXPECT_EQ(log.Count("route needs two points"), 1);
    EXPECT_EQ(HashTween::CountTweens(), 0);
    // The registry is empty after the first frame; the component needs further frames to go. The
    // single log entry at the end shows the refusal is not repeated meanwhile.
    Frames(2);
    EXPECT_EQ(Count(card), 0);
    ExpectPoint(card->get_transform()->get_position(), Vector3(1, 2, 3), "it never moved");
    EXPECT_EQ(log.entries.size(), 1u);
}
TEST_F(Routes, APolylineDrawsOneGizmoLinePerPairInItsColour)
{
    const OlvexEngine::Color red{1, 0, 0, 1};
    const Points corner = Path({Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 0)});
    // Collects the gizmo lines drawn while it exists, across all calls, so the later counts in
    // this test include the earlier lines.
    OlvexEngine::GizmoRecording drawn;
    HashTween::DrawPolyline(corner, red);
    ASSERT_EQ(drawn.Lines().size(), 2u);
    ExpectPoint(drawn.Lines()[0].from, Vector3(0, 0, 0), "first line from");
    ExpectPoint(drawn.Lines()[0].to, Vector3(10, 0, 0), "first line to");
    ExpectPoint(drawn.Lines()[1].from, Vector3(10, 0, 0), "second line from");
    ExpectPoint(drawn.Lines()[1].to, Vector3(10, 10, 0), "second line to");
    EXPECT_EQ(drawn.Lines()[1].color.g, 0.0f) << "the colour given";
    EXPECT_EQ(drawn.Lines()[1].color.r, 1.0f);

    // A polyline only joins neighbouring points, so too few of them is no error here, unlike for a
    // smooth path.
    HashTween::DrawPolylineGizmo(Path({Vector3(1, 1, 1)}));
    HashTween::DrawPolyline(Path({}));
    EXPECT_EQ(drawn.Lines().size(), 2u) << "one point or none draws nothing";
    HashTween::DrawPolylineGizmo(corner);
    ASSERT_EQ(drawn.Lines().size(), 4u);
    EXPECT_EQ(drawn.Lines()[3].color.g, HashTweenDefaults::drawColor.g) << "without a colour: the default colour";
}

TEST_F(Routes, ASmoothPathIsDrawnInTwentySegmentsAPointFromItsEndBack)
{
    const Points line = Path({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)});
    OlvexEngine::GizmoRecording drawn;
    HashTween::DrawSmoothPath(line);
    // Three points at twenty segments each give 60 lines.
    ASSERT_EQ(drawn.Lines().size(), 60u);
    // Each line runs from the newer sample back to the previous one.
    ExpectPoint(drawn.Lines()[0].to, Vector3(0, 0, 0), "the first line ends at the start");
    ExpectPoint(drawn.Lines()[59].from, Vector3(2, 0, 0), "the last line starts at the end");
    // Summing the drawn pieces ties drawing to measuring: a different sampling density or a
    // skipped piece would show up on a bent path or as a gap in the sum.
    float length = 0.0f;
    for (const OlvexEngine::RecordedGizmoLine& l : drawn.Lines())
        length += Vector3::Distance(l.from, l.to);
    EXPECT_NEAR(length, HashTween::MeasurePath(line), 1e-4f) << "the lines are the measured samples";

    std::string raised;
    try
    {
        // The smooth form samples the curve and so raises for a single point, where the polyline
        // form stays silent.
        HashTween::DrawSmoothPathGizmo(Path({Vector3(1, 1, 1)}));
    }
    catch (rt::ManagedThrow& thrown)
    {
        raised = thrown.get()->klass_->FullName();
    }
    EXPECT_EQ(raised, "System.IndexOutOfRangeException") << "a smooth path needs two points";
}

TEST_F(Routes, HandleFormsLogAnErrorPerSegmentAndDrawNothing)
{
    const Points corner = Path({Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 0)});
    OlvexEngine::GizmoRecording drawn;
    EntryLog log;
    // Three points have two segments, and each logs its own error.
    HashTween::DrawPolylineHandles(corner);
    EXPECT_EQ(log.Count("only in the editor"), 2);
    HashTween::DrawSmoothPathHandles(corner);
    // The log keeps the two earlier entries, and the smooth form adds one for each of its 3 * 20
    // segments.
    EXPECT_EQ(log.Count("only in the editor"), 2 + 60);
    EXPECT_TRUE(drawn.Lines().empty());
}
} // namespace
} // namespace tween_test
