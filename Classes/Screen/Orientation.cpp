/*
 * Builds pure rotation matrices for the four interface orientations and derives every turn from
 * them: the start orientation's matrix is inverted and joined to the target's.
 * OrientationAfterTransform goes the other way, reading the angle out of a matrix and looking up
 * the orientation it leads to. OrientView applies a turn to a view's size, while
 * AddRotationHandling picks the turn callbacks by system version.
 */
#include "Classes/Screen/Orientation.h"

#include "Classes/Olvex/System/CrashHandler.h"
#include "Classes/ProcessEntry.h"

#include "Services/Logging/Logging.h"

#include <cassert>
#include <cmath>
#include <numbers>

// Points are row vectors, so t1 acts first and t2 second; swapping the arguments changes the
// result once translations are involved.
AffineTransform Concat(const AffineTransform& t1, const AffineTransform& t2)
{
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,        t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,        t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform Invert(const AffineTransform& t)
{
    const double det = t.a * t.d - t.b * t.c;
    // A singular matrix has no inverse and comes back unchanged, which avoids the division by zero
    // below.
    if (det == 0)
        return t;
    const double a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
    return AffineTransform{a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

int ClampToOrientation(int orientation) { return orientation > 4 ? 1 : orientation; }

AffineTransform TransformForOrientation(int orientation)
{
    // Orientation 1 and any value outside 2..4 keep angle 0, the identity.
    double angle = 0;
    switch (orientation)
    {
    case 2: angle = std::numbers::pi; break;
    case 3: angle = std::numbers::pi / 2; break;
    case 4: angle = -std::numbers::pi / 2; break;
    default: break;
    }
    const double cosine = std::cos(angle), sine = std::sin(angle);
    return AffineTransform{cosine, sine, -sine, cosine, 0, 0};
}

AffineTransform TransformBetweenOrientations(int from, int to)
{
    return Concat(Invert(TransformForOrientation(from)), TransformForOrientation(to));
}

int OrientationAfterTransform(int orientation, const AffineTransform& transform)
{
    // Rounding to whole degrees absorbs the tiny errors of cosine and sine, so the exact
    // comparisons below hold.
    const int degrees = static_cast<int>(std::lround(std::atan2(transform.b, transform.a) * 180.0 / std::numbers::pi));
    if (degrees == 0)
        return orientation;
    if (orientation < 1 || orientation > 4)
    {
        ConsolePrintf("rotation unhandled: %d\n", degrees);
        return orientation;
    }
    assert((degrees == 90 || degrees == -90 || degrees == 180 || degrees == -180) &&
           "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    // Indexed by the current orientation; slot 0 is filler. From 3 (90 degrees) to 2 (180) the
    // turn is 90, and kQuarter[3] gives 2.
    static const int kQuarter[] = {0, 3, 4, 2, 1};
    static const int kMinusQuarter[] = {0, 4, 3, 1, 2};
    static const int kHalf[] = {0, 2, 1, 4, 3};
    if (degrees == 90)
        return kQuarter[orientation];
    if (degrees == -90)
        return kMinusQuarter[orientation];
    if (degrees == 180 || degrees == -180)
        return kHalf[orientation];
    return orientation;
}

void OrientView(int interfaceOrientation, View& view, AffineTransform& viewTransform, int orientation)
{
    const AffineTransform turn = TransformBetweenOrientations(ClampToOrientation(interfaceOrientation), orientation);
    // Undoing the transform already applied leaves only the remaining turn, so repeating a call
    // with the same orientations keeps the size. From identity, a 320x568 view turned from 1 to 3
    // becomes 568x320; fabs drops the signs the rotation brings in.
    const AffineTransform m = Concat(Invert(viewTransform), turn);
    const Size size = view.Bounds().size;
    viewTransform = turn;
    const Size turned{static_cast<float>(std::fabs(size.width * m.a + size.height * m.c)),
                      static_cast<float>(std::fabs(size.width * m.b + size.height * m.d))};
    Rect frame = view.Frame();
    frame.size = turned;
    view.SetFrame(frame);
}

void AddRotationHandling(ControllerClass& record, InstanceMethodImp willRotate, InstanceMethodImp didRotate,
                         InstanceMethodImp willTransition)
{
    // The version flag must be set before classes are registered, since the choice is made here
    // once per call.
    if (OSVersionAtLeast8_0 && willTransition != nullptr)
    {
        ObjCSetKnownInstanceMethod(record, kWillTransitionToSizeSelector, willTransition);
        return;
    }
    ObjCSetKnownInstanceMethod(record, kWillRotateSelector, willRotate);
    ObjCSetKnownInstanceMethod(record, kDidRotateSelector, didRotate);
}
