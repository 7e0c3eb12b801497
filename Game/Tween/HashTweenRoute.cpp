// Smooth paths: the uniform Catmull-Rom curve through a list of points (measure, place, sample,
// draw as gizmo lines), and route travel, which follows such a curve from the object's position.
#include "Game/Tween/HashTween.h"

#include "Game/Tween/TweenKeys.h"
#include "Game/Tween/TweenKinds.h"
#include "Game/Tween/TweenTable.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Rendering/GizmosApi.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"

using namespace OlvexEngine;
using namespace TweenTable;
using namespace TweenKinds;

namespace
{
using Points = rt::Ref<rt::Array<Vector3>>;
using Nodes = rt::Ref<rt::Array<rt::Ref<Transform>>>;

// Samples per given point when a path is measured.
constexpr int32_t kSamplesPerPoint = 20;

// Takes world positions as they are now; nodes that move later do not change the returned array.
Points PositionsOf(const Nodes& nodes)
{
    Points points = NewTargets<Vector3>(nodes->Length());
    for (int32_t i = 0; i < nodes->Length(); ++i)
        (*points)[i] = (*nodes)[i]->get_position();
    return points;
}

Vector3 Add(Vector3 a, Vector3 b)
{
    return Vector3::op_Addition(a, b);
}
Vector3 Sub(Vector3 a, Vector3 b)
{
    return Vector3::op_Subtraction(a, b);
}
Vector3 Mul(float d, Vector3 a)
{
    return Vector3::op_Multiply(d, a);
}
} // namespace

// Returns a new array and leaves the given one alone. On one axis, 0, 1, 3 becomes -1, 0, 1, 3, 5:
// the first extra point is 0 + (0 - 1) and the last is 3 + (3 - 1). Both mirrors need a neighbour,
// so the path should have two points or more.
rt::Ref<rt::Array<Vector3>> HashTween::ExtendPathEnds(rt::Ref<rt::Array<Vector3>> points)
{
    const int32_t n = points->Length();
    Points e = NewTargets<Vector3>(n + 2);
    for (int32_t i = 0; i < n; ++i)
        (*e)[i + 1] = (*points)[i];
    // Each end mirrors its neighbour through the end point, so the curve leaves and arrives along
    // the first and last sections; a closed path takes the neighbours across the seam instead.
    (*e)[0] = Add((*e)[1], Sub((*e)[1], (*e)[2]));
    (*e)[n + 1] = Add((*e)[n], Sub((*e)[n], (*e)[n - 1]));
    // A path whose first and last points coincide is closed. A, B, C, A becomes C, A, B, C, A, B,
    // so the curve passes the seam without a corner.
    if (Vector3::op_Equality((*e)[1], (*e)[n]))
    {
        (*e)[0] = (*e)[n - 1];
        (*e)[n + 1] = (*e)[2];
    }
    return e;
}

// Expects points already extended. The outer two only shape the curve, which runs from the second
// point to the last but one. Each section takes an equal share of `t` whatever its length, so
// equal steps of `t` are not equal distances.
Vector3 HashTween::SamplePath(rt::Ref<rt::Array<Vector3>> extended, float t)
{
    const int32_t sections = extended->Length() - 3;
    // Five extended points make two sections: `t` 0.75 gives 1.5, so section 1 with `u` 0.5. At
    // `t` 1 the floor is 2, and the minimum brings it back to 1 with `u` 1; without it, `i + 3`
    // would read past the array. A negative `t` gives a negative index, so callers keep it at 0 or
    // above.
    const int32_t i = Mathf::Min(Mathf::FloorToInt32(t * float(sections)), sections - 1);
    const float u = t * float(sections) - float(i);
    const Vector3 a = (*extended)[i], b = (*extended)[i + 1], c = (*extended)[i + 2], d = (*extended)[i + 3];
    const Vector3 cubic = Add(Sub(Add(Vector3::op_UnaryNegation(a), Mul(3.0f, b)), Mul(3.0f, c)), d);
    const Vector3 square = Sub(Add(Sub(Mul(2.0f, a), Mul(5.0f, b)), Mul(4.0f, c)), d);
    const Vector3 linear = Add(Vector3::op_UnaryNegation(a), c);
    // At `u` 0 the sum is 2b and at `u` 1 it is 2c, so after halving the curve goes through b and
    // c exactly and neighbouring sections meet.
    const Vector3 sum = Add(Add(Add(Mul(u * u * u, cubic), Mul(u * u, square)), Mul(u, linear)), Mul(2.0f, b));
    return Mul(0.5f, sum);
}

// Adds up straight chords between samples, so the result is slightly short on bends. Three points
// give 60 samples, 30 for each of the two sections. The ends are extended once, ahead of the loop.
float HashTween::MeasurePath(rt::Ref<rt::Array<Vector3>> points)
{
    const Points e = ExtendPathEnds(points);
    const int32_t samples = points->Length() * kSamplesPerPoint;
    float length = 0.0f;
    Vector3 previous = SamplePath(e, 0.0f);
    for (int32_t k = 1; k <= samples; ++k)
    {
        const Vector3 current = SamplePath(e, float(k) / float(samples));
        length += Vector3::Distance(previous, current);
        previous = current;
    }
    return length;
}
float HashTween::MeasurePath(rt::Ref<rt::Array<rt::Ref<Transform>>> nodes)
{
    return MeasurePath(PositionsOf(nodes));
}

// Extends the path again on each call, which is why the loops that take many samples extend it
// themselves and call `SamplePath` directly.
Vector3 HashTween::PathPoint(rt::Ref<rt::Array<Vector3>> points, float t)
{
    return SamplePath(ExtendPathEnds(points), t);
}
Vector3 HashTween::PathPoint(rt::Ref<rt::Array<rt::Ref<Transform>>> nodes, float t)
{
    return PathPoint(PositionsOf(nodes), t);
}

// Sets the world position, whatever the parent of the target. The other overloads reduce their
// object or nodes to this one.
void HashTween::PlaceOnPath(rt::Ref<Transform> target, rt::Ref<rt::Array<Vector3>> points, float t)
{
    target->set_position(PathPoint(points, t));
}
void HashTween::PlaceOnPath(GameObjectRef target, rt::Ref<rt::Array<Vector3>> points, float t)
{
    PlaceOnPath(target->get_transform(), points, t);
}
void HashTween::PlaceOnPath(GameObjectRef target, rt::Ref<rt::Array<rt::Ref<Transform>>> nodes, float t)
{
    PlaceOnPath(target->get_transform(), PositionsOf(nodes), t);
}
void HashTween::PlaceOnPath(rt::Ref<Transform> target, rt::Ref<rt::Array<rt::Ref<Transform>>> nodes, float t)
{
    PlaceOnPath(target, PositionsOf(nodes), t);
}

// ---- drawing ----

namespace
{
// The player has no editor handles to draw with.
void LogNoHandles()
{
    Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8("Path handles are drawn only in the editor.")));
}

// Any method other than gizmo lines logs an error for the segment and draws nothing.
void DrawSegment(Vector3 from, Vector3 to, HashTween::PathDrawing method)
{
    if (method == HashTween::PathDrawing::GizmoLines)
        Gizmos::DrawLine(from, to);
    else
        LogNoHandles();
}
} // namespace

// Fewer than two points give no segment. The colour is gizmo state set once for the whole line,
// and it is not put back afterwards.
void HashTween::DrawPolylineWith(rt::Ref<rt::Array<Vector3>> points, Color color, PathDrawing method)
{
    Gizmos::set_color(color);
    for (int32_t i = 0; i + 1 < points->Length(); ++i)
        DrawSegment((*points)[i], (*points)[i + 1], method);
}

// Uses the same sampling as `MeasurePath`, so the drawn line is the one whose length is measured.
void HashTween::DrawSmoothPathWith(rt::Ref<rt::Array<Vector3>> points, Color color, PathDrawing method)
{
    const Points e = ExtendPathEnds(points);
    const int32_t samples = points->Length() * kSamplesPerPoint;
    Vector3 previous = SamplePath(e, 0.0f);
    Gizmos::set_color(color);
    for (int32_t k = 1; k <= samples; ++k)
    {
        const Vector3 current = SamplePath(e, float(k) / float(samples));
        DrawSegment(current, previous, method);
        previous = current;
    }
}

void HashTween::DrawPolyline(rt::Ref<rt::Array<Vector3>> points, Color color)
{
    // An empty path returns here before the gizmo colour is touched.
    if (points->Length() > 0)
        DrawPolylineWith(points, color, PathDrawing::GizmoLines);
}
void HashTween::DrawPolyline(rt::Ref<rt::Array<rt::Ref<Transform>>> nodes, Color color)
{
    if (nodes->Length() > 0)
        DrawPolylineWith(PositionsOf(nodes), color, PathDrawing::GizmoLines);
}
void HashTween::DrawPolylineHandles(rt::Ref<rt::Array<Vector3>> points, Color color)
{
    if (points->Length() > 0)
        DrawPolylineWith(points, color, PathDrawing::EditorHandles);
}
void HashTween::DrawPolylineHandles(rt::Ref<rt::Array<rt::Ref<Transform>>> nodes, Color color)
{
    if (nodes->Length() > 0)
        DrawPolylineWith(PositionsOf(nodes), color, PathDrawing::EditorHandles);
}
void HashTween::DrawSmoothPath(rt::Ref<rt::Array<Vector3>> points, Color color)
{
    DrawSmoothPathWith(points, color, PathDrawing::GizmoLines);
}
void HashTween::DrawSmoothPath(rt::Ref<rt::Array<rt::Ref<Transform>>> nodes, Color color)
{
    DrawSmoothPathWith(PositionsOf(nodes), color, PathDrawing::GizmoLines);
}
void HashTween::DrawSmoothPathHandles(rt::Ref<rt::Array<Vector3>> points, Color color)
{
    DrawSmoothPathWith(points, color, PathDrawing::EditorHandles);
}
void HashTween::DrawSmoothPathHandles(rt::Ref<rt::Array<rt::Ref<Transform>>> nodes, Color color)
{
    DrawSmoothPathWith(PositionsOf(nodes), color, PathDrawing::EditorHandles);
}

// ---- the route a travel tween follows ----

OLX_REGISTER_NAMED(HashTween::RouteSpline, "RouteSpline", "", rt::kGameImageName)
{
}

// Copies the points into an array of its own, so later writes to the caller's array do not bend
// the route. The points must already be extended, because `PointAt` samples them as they are.
rt::Ref<HashTween::RouteSpline> HashTween::RouteSpline::New(rt::Ref<rt::Array<Vector3>> points)
{
    rt::Ref<RouteSpline> spline = rt::New<RouteSpline>();
    spline->controlPoints = NewTargets<Vector3>(points->Length());
    for (int32_t i = 0; i < points->Length(); ++i)
        (*spline->controlPoints)[i] = (*points)[i];
    return spline;
}

Vector3 HashTween::RouteSpline::PointAt(float t)
{
    return SamplePath(controlPoints, t);
}

// The control points: the given points (joined from the object's position unless it stands on the
// first one or `startFromCurrent` is false) with one more at each end, as a path is extended.
void HashTween::PrepareTravelRoute()
{
    Hashtable* table = arguments.get();
    rt::Object* route = Get(table, TweenKeys::kRoute);
    // An exact array of vectors is used directly. Anything else is cast to an array of transforms,
    // whose positions are read once here, so the route does not follow nodes that move during the
    // tween.
    Points given = route != nullptr && route->klass_ == rt::ClassOf<rt::Array<Vector3>>()
                       ? Points(static_cast<rt::Array<Vector3>*>(route))
                       : PositionsOf(Nodes(rt::Cast<rt::Array<rt::Ref<Transform>>>(route)));
    const int32_t n = given->Length();
    // One point gives no direction to travel. `Retire` sets the flag that `BeginRun` checks after
    // preparation, so no step runs without a spline.
    if (n == 1)
    {
        LogError("Tween route needs two points or more; the tween stops.");
        Retire();
        return;
    }
    const Vector3 here = cachedTransform->get_position();
    // The count is tested first because an empty route has no first point to compare with.
    const bool joined = n > 0 && Vector3::op_Inequality(here, (*given)[0]) &&
                        Read<bool>(table, TweenKeys::kStartFromCurrent, true);
    // Three given points joined from elsewhere become four, with the object's position in slot 0
    // and the given ones moved up by one; extending them then makes six.
    Points points = NewTargets<Vector3>(joined ? n + 1 : n);
    if (joined)
        (*points)[0] = here;
    for (int32_t i = 0; i < n; ++i)
        (*points)[joined ? i + 1 : i] = (*given)[i];
    vectorTargets = ExtendPathEnds(points);
    routeSpline = RouteSpline::New(vectorTargets);
    if (Has(table, TweenKeys::kPace))
        ApplyPace(this, MeasurePath(vectorTargets));
}

// The point is recomputed from the progress every step, so loops and reversals need nothing more;
// an overshooting ease is cut at the route's ends.
void HashTween::ApplyTravelRoute()
{
    Hashtable* table = arguments.get();
    Transform* t = cachedTransform.get();
    // Must be read before the move below, which overwrites it.
    beforeStep = t->get_position();
    // The clamp also guards the sampling: an ease that dips below 0 would otherwise pick a
    // negative section.
    const Vector3 point = routeSpline->PointAt(Mathf::Clamp(Eased(this, 0.0f, 1.0f), 0.0f, 1.0f));
    if (localSpace)
        t->set_localPosition(point);
    else
        t->set_position(point);
    if (Read<bool>(table, TweenKeys::kFaceMotion, false))
    {
        const float lead = Read<float>(table, TweenKeys::kFaceLead, HashTweenDefaults::faceLead);
        // Eases a slightly later progress to find the point to look at. At progress 0.5 with a
        // lead of 0.05 it eases 0.55; close to the end the sum is held at 1, so the object looks
        // at the end of the route.
        const float ahead = ease->Invoke(0.0f, 1.0f, Mathf::Min(1.0f, progress + lead));
        // Leaves the point in the tween's own arguments, where `LateUpdate` finds it and turns the
        // object after the move.
        table->set_Item(Key(TweenKeys::kFaceTarget), Boxed(routeSpline->PointAt(Mathf::Clamp(ahead, 0.0f, 1.0f))));
    }
    HandOffPosition(this);
}
