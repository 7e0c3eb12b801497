// Natives of the value types' maths (Vector3, Quaternion, Matrix4x4, Bounds, Mathf, the
// spherical-harmonics probe), the engine values behind AnimationCurve and Gradient, the layer
// names of LayerMask, the gizmo lines (kept only by an open recording) and the ads bridge, which has no service
// behind it on this platform. Structures cross by pointer in the managed layouts; results by value.

#include "Runtime/EngineAPI/EngineApiInternalCalls.h"

#include "Runtime/EngineAPI/Calls/CurveTypesCalls.h"
#include "Runtime/EngineAPI/Calls/DeviceClassesCalls.h"
#include "Runtime/EngineAPI/Calls/GeometryCalls.h"
#include "Runtime/EngineAPI/Calls/GizmosCalls.h"
#include "Runtime/EngineAPI/Calls/MathTypesCalls.h"
#include "Runtime/EngineAPI/Calls/MathfCalls.h"
#include "Runtime/EngineAPI/Calls/SphericalHarmonicsCalls.h"
#include "Runtime/EngineAPI/Maths/CurveTypes.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Rendering/GizmosApi.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Maths/SphericalHarmonicsApi.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Services/Math/MatrixKernels.h"
#include "Services/Math/Rotation.h"
#include "Services/Math/SphericalHarmonics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using namespace OlvexEngine;
using ScriptBool = int32_t;

// The ToNative and FromNative overloads are the border between the managed structures and the
// engine's maths types. The natives below convert their arguments on entry, compute on the copies
// and convert the result back, so the caller's structure changes only where a native writes
// through its pointer.
Vector3f ToNative(const Vector3& v) { return Vector3f(v.x, v.y, v.z); }
Vector3 FromNative(const Vector3f& v) { return Vector3{v.x, v.y, v.z}; }
Quaternionf ToNative(const Quaternion& q) { return Quaternionf{q.x, q.y, q.z, q.w}; }
Quaternion FromNative(const Quaternionf& q) { return Quaternion{q.x, q.y, q.z, q.w}; }

Matrix4x4f ToNative(const Matrix4x4& m)
{
    Matrix4x4f native;
    // One copy starting at m00 takes all sixteen floats, which works because they lie next to each
    // other and both sides store them column by column. Reordering the fields of either type would
    // silently scramble every matrix that crosses here.
    std::memcpy(native.m_Data, &m.m00, sizeof native.m_Data);
    return native;
}

Matrix4x4 FromNative(const Matrix4x4f& native)
{
    Matrix4x4 m;
    std::memcpy(&m.m00, native.m_Data, sizeof native.m_Data);
    return m;
}

float Clamp01(float t)
{
    // Both slerps go through this, so they never extrapolate: a t of 1.5 gives the end value and
    // -0.2 the start value.
    return std::clamp(t, 0.0f, 1.0f);
}

// --- Vector3, Quaternion ---------------------------------------------------------------------------

Vector3 Vector3Slerp(Vector3* a, Vector3* b, float t)
{
    return FromNative(Slerp(ToNative(*a), ToNative(*b), Clamp01(t)));
}

Quaternion QuaternionSlerp(Quaternion* a, Quaternion* b, float t)
{
    return FromNative(Slerp(ToNative(*a), ToNative(*b), Clamp01(t)));
}

// The conjugate: exact for unit quaternions, and what scripts have always been given otherwise.
Quaternion QuaternionInverse(Quaternion* rotation)
{
    // Only x, y and z change sign; nothing is divided by the squared length. A quaternion of
    // length 2 multiplied by this result therefore has w = 4, not 1.
    return FromNative(Conjugate(ToNative(*rotation)));
}

Vector3 QuaternionToEulerRad(Quaternion* rotation)
{
    Quaternionf q = ToNative(*rotation);
    const float length = std::sqrt(Dot(q, q));
    // The angles are taken from a unit quaternion, so any other length is divided out first. A
    // length under 0.00001 would make that division blow up, so such a quaternion counts as the
    // identity, meaning no rotation.
    q = length < 0.00001f ? Quaternionf{0.0f, 0.0f, 0.0f, 1.0f} : q / length;
    return FromNative(QuaternionToEuler(q));
}

Quaternion QuaternionFromEulerRad(Vector3* euler)
{
    return FromNative(EulerToQuaternion(ToNative(*euler)));
}

// --- Matrix4x4 -------------------------------------------------------------------------------------

Matrix4x4 MatrixInverse(Matrix4x4* m)
{
    const Matrix4x4f source = ToNative(*m);
    Matrix4x4f inverse;
    // The success flag is dropped here, so a caller that has to know whether the matrix could be
    // inverted must use MatrixInvert.
    InvertMatrix4x4General(&source, &inverse);
    return FromNative(inverse);
}

Matrix4x4 MatrixTranspose(Matrix4x4* m)
{
    const Matrix4x4f source = ToNative(*m);
    Matrix4x4f transposed;
    TransposeMatrix4x4(&source, &transposed);
    return FromNative(transposed);
}

ScriptBool MatrixInvert(Matrix4x4* in, Matrix4x4* dest)
{
    // The input is copied before dest is written, so both pointers may name the same matrix. dest
    // is written on failure too; only the returned flag tells the two cases apart.
    const Matrix4x4f source = ToNative(*in);
    Matrix4x4f inverse;
    const bool inverted = InvertMatrix4x4General(&source, &inverse);
    *dest = FromNative(inverse);
    // The caller reads 32 bits, while a plain C++ bool would define only one byte of them.
    return inverted ? 1 : 0;
}

ScriptBool MatrixIsIdentity(Matrix4x4* self)
{
    // The tolerance lets a matrix that is off the identity only by rounding, for example after
    // multiplying by its own inverse, still count as one.
    return ToNative(*self).IsIdentity(0.00001f) ? 1 : 0;
}

Matrix4x4 MatrixTRS(Vector3* position, Quaternion* rotation, Vector3* scale)
{
    Matrix4x4f m;
    m.MakeTranslationRotationScale(ToNative(*position), ToNative(*rotation), ToNative(*scale));
    return FromNative(m);
}

Matrix4x4 MatrixOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f m;
    m.MakeOrthographic(left, right, bottom, top, zNear, zFar);
    return FromNative(m);
}

Matrix4x4 MatrixPerspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f m;
    m.MakePerspective(fov, aspect, zNear, zFar);
    return FromNative(m);
}

// --- Bounds ----------------------------------------------------------------------------------------

float Axis(const Vector3& v, int axis)
{
    // Any index other than 0 or 1 reads z, so loops over the axes must stay within 0..2.
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

ScriptBool BoundsContains(Bounds* box, Vector3* point)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float d = Axis(*point, axis) - Axis(box->center, axis);
        // The comparisons are strict, so a point exactly on a face is inside. With a negative
        // extent one of them holds for every offset, and the box contains nothing.
        if (d < -Axis(box->extents, axis) || d > Axis(box->extents, axis))
            return 0;
    }
    return 1;
}

// Squared distance from the point to the box, 0 inside.
float BoundsSqrDistance(Bounds* box, Vector3* point)
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float d = Axis(*point, axis) - Axis(box->center, axis);
        const float e = Axis(box->extents, axis);
        // This is the signed overshoot past the nearer face. For a box at the origin with extents
        // of 1 and the point (3, 0, -2), the axes give 2, 0 and -1, so the sum is 4 + 0 + 1 = 5.
        const float outside = d < -e ? d + e : d > e ? d - e : 0.0f;
        sum += outside * outside;
    }
    return sum;
}

Vector3 BoundsClosestPoint(Bounds* box, Vector3* point)
{
    float closest[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const float c = Axis(box->center, axis);
        const float e = Axis(box->extents, axis);
        // Clamping each axis on its own gives the nearest point of an axis-aligned box, and a
        // point inside comes back unchanged. std::clamp needs its low bound not above its high
        // one, so extents must not be negative.
        closest[axis] = std::clamp(Axis(*point, axis), c - e, c + e);
    }
    return Vector3{closest[0], closest[1], closest[2]};
}

// Slabs: the entry distance along the ray (negative when the origin is inside); false when the
// ray misses or the box lies behind it.
ScriptBool BoundsIntersectRay(Ray* ray, Bounds* box, float* distance)
{
    // The interval starts as the whole line, and each axis narrows it to the stretch between its
    // two faces.
    float tMin = -INFINITY, tMax = INFINITY;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Working relative to the centre puts the faces of this axis at -e and e.
        const float origin = Axis(ray->origin, axis) - Axis(box->center, axis);
        const float direction = Axis(ray->direction, axis);
        const float e = Axis(box->extents, axis);
        // A ray parallel to the faces never crosses them, and dividing by zero would give
        // infinities, or NaN for an origin on a face. The axis then only decides whether the
        // origin lies between the faces. If all three directions are 0 and the origin is inside,
        // the reported distance stays at minus infinity.
        if (direction == 0.0f)
        {
            if (origin < -e || origin > e)
                return 0;
            continue;
        }
        float t0 = (-e - origin) / direction;
        float t1 = (e - origin) / direction;
        // A negative direction meets the upper face first. The swap keeps t0 as the entry and t1
        // as the exit, which the narrowing below depends on.
        if (t0 > t1)
            std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
    }
    // Take extents of 1 and a ray along +x. From x = -5 the interval is 4..6, a hit at 4; from the
    // centre it is -1..1, a hit at -1; from x = 5 it is -6..-4, wholly behind, so a miss. On a
    // miss, distance is left untouched.
    if (tMax < tMin || tMax < 0.0f)
        return 0;
    *distance = tMin;
    return 1;
}

// --- Spherical harmonics ----------------------------------------------------------------------------

using ManagedProbe = OlvexEngine::Rendering::SphericalHarmonicsL2;
// The managed probe is the engine's 27 floats in the same order.
static_assert(sizeof(ManagedProbe) == sizeof(::SphericalHarmonicsL2));

::SphericalHarmonicsL2 ToNative(const ManagedProbe& probe)
{
    ::SphericalHarmonicsL2 native;
    std::memcpy(native.sh, &probe, sizeof native.sh);
    return native;
}

void StoreNative(const ::SphericalHarmonicsL2& native, ManagedProbe* probe)
{
    std::memcpy(static_cast<void*>(probe), native.sh, sizeof native.sh);
}

void ProbeClear(ManagedProbe* probe)
{
    // All-zero bytes are 0.0f in every coefficient, so the cleared probe holds no light and is
    // ready for the adding calls below.
    std::memset(static_cast<void*>(probe), 0, sizeof(ManagedProbe));
}

void ProbeAddAmbient(Color* color, ManagedProbe* probe)
{
    ::SphericalHarmonicsL2 native = ToNative(*probe);
    // The light is added to what the probe already holds: it is read, changed and stored back, so
    // repeated calls accumulate. The colour's alpha is ignored.
    native.AddAmbient(Vector3f(color->r, color->g, color->b));
    StoreNative(native, probe);
}

void ProbeAddDirectional(Vector3* direction, Color* color, ManagedProbe* probe)
{
    ::SphericalHarmonicsL2 native = ToNative(*probe);
    // The direction is passed on as given; no normalising happens here.
    native.AddDirectionalLight(ToNative(*direction), Vector3f(color->r, color->g, color->b));
    StoreNative(native, probe);
}

// --- Curves and gradients --------------------------------------------------------------------------

// The engine key has the managed key's four floats in the same order.
static_assert(sizeof(OlvexEngine::Keyframe) == sizeof(::Keyframe));

void CurveInit(OlvexEngine::AnimationCurve* self, rt::Array<OlvexEngine::Keyframe>* keys)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    auto* curve = new ::AnimationCurve();
    // The pointer is stored before the keys are looked at, so a null array still leaves the object
    // with a valid, empty curve. The managed object owns the curve until CurveCleanup deletes it.
    self->nativePtr = curve;
    if (keys == nullptr)
        return;
    const int32_t count = keys->Length();
    // The new keys hold indeterminate values after this, so the loop must fill every field of each
    // one.
    curve->m_Curve.resize_uninitialized(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        // The values are copied, so later changes to the managed array do not reach the curve.
        const OlvexEngine::Keyframe& key = keys->Items()[i];
        ::Keyframe& native = curve->m_Curve[static_cast<size_t>(i)];
        native.time = key.m_Time;
        native.value = key.m_Value;
        native.inSlope = key.m_InTangent;
        native.outSlope = key.m_OutTangent;
    }
    ::AnimationCurve::Cache::Reset(*curve);
    // Keys may arrive in any order: times 2, 0, 1 become 0, 1, 2. std::sort is not stable, so keys
    // with equal times may end up in either order. The cache reset has to follow, because sorting
    // moves the keys.
    std::sort(curve->m_Curve.begin(), curve->m_Curve.end(),
              [](const ::Keyframe& a, const ::Keyframe& b) { return a.time < b.time; });
    ::AnimationCurve::Cache::Reset(*curve);
}

// The field keeps its value: only finalization calls it, and nothing reads the curve after.
void CurveCleanup(OlvexEngine::AnimationCurve* self)
{
    // A null object is accepted here, unlike in the other curve calls, and deleting a null native
    // pointer does nothing.
    if (self != nullptr)
        delete self->Native();
}

float CurveEvaluate(OlvexEngine::AnimationCurve* self, float time)
{
    // A null object and an object without an engine curve raise the same exception. The line below
    // dereferences both, so it relies on the raise leaving this function.
    if (self == nullptr || self->Native() == nullptr)
        RaiseNullReferenceException("GetRef");
    return self->Native()->SampleAt(time);
}

int32_t CurveLength(OlvexEngine::AnimationCurve* self)
{
    if (self == nullptr || self->Native() == nullptr)
        RaiseNullReferenceException("GetRef");
    return self->Native()->GetKeyCount();
}

void GradientInit(OlvexEngine::Gradient* self)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    self->nativePtr = new ::Gradient();
}

void GradientCleanup(OlvexEngine::Gradient* self)
{
    // As with the curve, the field still holds the old pointer afterwards, so this must be the
    // last call that uses the gradient.
    if (self != nullptr)
        delete self->Native();
}

// --- Mathf, layers, gizmos, ads --------------------------------------------------------------------

float GammaToLinearSpace(float value)
{
    // This is the sRGB decoding curve: a straight line near black, a 2.4 power up to 1 and a plain
    // 2.2 power from there. Negative input stays on the line, since a fractional power of it would
    // be NaN. For example, 0.5 gives about 0.214 and 2 gives about 4.59; at 1 both powers give 1,
    // so there is no jump.
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return static_cast<float>(std::pow((static_cast<double>(value) + 0.055) / 1.055, 2.4));
    return static_cast<float>(std::pow(static_cast<double>(value), 2.2));
}

rt::String* LayerToName(int32_t layer)
{
    const TagManager* tags = GetTagManager();
    // Without a tag manager the script gets an empty string, not null.
    return rt::NewStringUtf8(tags != nullptr ? tags->LayerToName(layer) : std::string());
}

int32_t NameToLayer(rt::String* name)
{
    const TagManager* tags = GetTagManager();
    // -1 stands for no layer when there is no tag manager; layer 0 would be a valid index.
    return tags != nullptr ? tags->NameToLayer(rt::StringToUtf8(name)) : -1;
}

// The player has no gizmo pass: lines reach only an open recording.
void GizmosDrawLine(Vector3* from, Vector3* to)
{
    GizmoRecording::AddLine(*from, *to);
}
void GizmosSetColor(Color* value)
{
    GizmoRecording::SetColor(*value);
}

// These stubs exist so that script calls into the ads bridge find a native instead of raising
// MissingMethodException. Both queries answer 0, so a script is told that no ad can be shown and
// that none was.
void AdsRegisterNative() {}
void AdsInit(rt::String*, ScriptBool, ScriptBool, rt::String*) {}
ScriptBool AdsShow(rt::String*, rt::String*, rt::String*) { return 0; }
ScriptBool AdsCanShowAds(rt::String*) { return 0; }
void AdsSetLogLevel(int32_t) {}
void AdsSetCampaignDataURL(rt::String*) {}
} // namespace

// The natives above are local to this source and reachable only through the addresses handed over
// here, so a new one needs its line in this list. Registration has to run before scripts make the
// calls. Each function's parameters and result must match what the managed side passes under that
// name.
void RegisterMathInternalCalls()
{
    RegisterInternalCall(math_types_calls::Vector3Slerp, &Vector3Slerp);
    RegisterInternalCall(math_types_calls::QuaternionSlerp, &QuaternionSlerp);
    RegisterInternalCall(math_types_calls::QuaternionInverse, &QuaternionInverse);
    RegisterInternalCall(math_types_calls::ToEulerRad, &QuaternionToEulerRad);
    RegisterInternalCall(math_types_calls::FromEulerRad, &QuaternionFromEulerRad);
    // These serve the static and box-query methods of Geometry.h, whose wrappers pass pointers to
    // copies.
    RegisterInternalCall(geometry_calls::Inverse, &MatrixInverse);
    RegisterInternalCall(geometry_calls::Transpose, &MatrixTranspose);
    RegisterInternalCall(geometry_calls::Invert, &MatrixInvert);
    RegisterInternalCall(geometry_calls::IsIdentity, &MatrixIsIdentity);
    RegisterInternalCall(geometry_calls::TRS, &MatrixTRS);
    RegisterInternalCall(geometry_calls::Ortho, &MatrixOrtho);
    RegisterInternalCall(geometry_calls::Perspective, &MatrixPerspective);
    RegisterInternalCall(geometry_calls::Contains, &BoundsContains);
    RegisterInternalCall(geometry_calls::SqrDistance, &BoundsSqrDistance);
    RegisterInternalCall(geometry_calls::IntersectRay, &BoundsIntersectRay);
    RegisterInternalCall(geometry_calls::ClosestPoint, &BoundsClosestPoint);
    RegisterInternalCall(mathf_calls::GammaToLinearSpace, &GammaToLinearSpace);

    RegisterInternalCall(spherical_harmonics_calls::SphericalHarmonicsClear, &ProbeClear);
    RegisterInternalCall(spherical_harmonics_calls::AddAmbient,
                   &ProbeAddAmbient);
    RegisterInternalCall(spherical_harmonics_calls::AddDirectional,
                   &ProbeAddDirectional);
    // Init and Cleanup belong together: registering one without the other would leave engine
    // objects that are never freed, or never created.
    RegisterInternalCall(curve_types_calls::CurveInit, &CurveInit);
    RegisterInternalCall(curve_types_calls::CurveCleanup, &CurveCleanup);
    RegisterInternalCall(curve_types_calls::CurveEvaluate, &CurveEvaluate);
    RegisterInternalCall(curve_types_calls::CurveLength, &CurveLength);
    RegisterInternalCall(curve_types_calls::GradientInit, &GradientInit);
    RegisterInternalCall(curve_types_calls::GradientCleanup, &GradientCleanup);

    RegisterInternalCall(device_classes_calls::LayerToName, &LayerToName);
    RegisterInternalCall(device_classes_calls::NameToLayer, &NameToLayer);
    RegisterInternalCall(gizmos_calls::GizmosDrawLine, &GizmosDrawLine);
    RegisterInternalCall(gizmos_calls::GizmosSetColor, &GizmosSetColor);

    RegisterInternalCall(ads_calls::RegisterNative, &AdsRegisterNative);
    RegisterInternalCall(ads_calls::Init, &AdsInit);
    RegisterInternalCall(ads_calls::Show, &AdsShow);
    RegisterInternalCall(ads_calls::CanShowAds, &AdsCanShowAds);
    RegisterInternalCall(ads_calls::SetLogLevel, &AdsSetLogLevel);
    RegisterInternalCall(ads_calls::SetCampaignDataURL, &AdsSetCampaignDataURL);
}
