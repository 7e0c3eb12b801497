// Natives of Transform: each forwards to one operation of the object model's Transform, except
// LookAt, which builds its rotation here.

#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"

#include "Runtime/EngineAPI/Calls/EngineObjectsCalls.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Services/Math/Rotation.h"

#include <cstring>
#include <iterator>

namespace
{
using OlvexEngine::Quaternion;
using OlvexEngine::Vector3;

// CopyMatrix copies raw bytes between the two matrix types, so a size difference must stop the
// build here.
static_assert(sizeof(OlvexEngine::Matrix4x4) == sizeof(Matrix4x4f), "both column-major, 16 floats");

// Resolves the script-side wrapper to its native Transform and throws if there is none. The
// natives below go through it before touching the transform, so they can work with a plain
// reference.
Transform& Self(rt::Object* self)
{
    return NativeObjectOrThrow<Transform>(self);
}

// The by-reference properties: the engine's accessor, converted to or from the managed value.
template <class Managed, auto Getter>
void GetInto(rt::Object* self, Managed* out)
{
    *out = Managed::FromNative((Self(self).*Getter)());
}
// Mirror of GetInto: the managed value is converted first, then given to the engine's setter. The
// accessor is a template argument, so each table row gets its own plain function with no lookup at
// run time.
template <class Managed, auto Setter>
void SetFrom(rt::Object* self, Managed* value)
{
    (Self(self).*Setter)(value->ToNative());
}

rt::Object* GetParentInternal(rt::Object* self)
{
    return ManagedWrapperOf(Self(self).GetParent());
}

// A null or destroyed parent makes the transform a root; the world pose stays.
void SetParentInternal(rt::Object* self, rt::Object* parent)
{
    // Self throws for a missing transform, but the parent goes through the OrNull lookup, because
    // having no parent is a valid request here.
    Self(self).SetParent(NativeObjectOrNull<Transform>(parent), kSetParentKeepWorldPose);
}

// Copies 16 floats, 64 bytes, without reordering, which works because both types are column-major.
// The cast to void* marks the raw write into a class type as intended.
void CopyMatrix(const Matrix4x4f& matrix, OlvexEngine::Matrix4x4* out)
{
    std::memcpy(static_cast<void*>(out), matrix.GetPtr(), sizeof(Matrix4x4f));
}

void GetWorldToLocalMatrix(rt::Object* self, OlvexEngine::Matrix4x4* out)
{
    CopyMatrix(Self(self).GetWorldToLocalMatrix(), out);
}

void GetLocalToWorldMatrix(rt::Object* self, OlvexEngine::Matrix4x4* out)
{
    Matrix4x4f matrix;
    // This accessor fills a matrix supplied by the caller instead of returning one, hence the
    // local of the native type before the copy to the managed one.
    Self(self).GetLocalToWorldMatrixCached(matrix);
    CopyMatrix(matrix, out);
}

// Turns the transform so that its z axis points at worldPosition, with worldUp settling the roll.
// The rotation is worked out in a local and stored once at the end, so the early return leaves the
// transform untouched.
void LookAt(rt::Object* self, Vector3* worldPosition, Vector3* worldUp)
{
    Transform& transform = Self(self);
    const Vector3f forward = worldPosition->ToNative() - transform.GetWorldPosition();
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    if (!LookRotationToQuaternion(forward, worldUp->ToNative(), &rotation))
    {
        // No basis from forward and up: turn the z axis onto the target, unless the target is
        // where the transform already is.
        const float length = Magnitude(forward);
        // The negated comparison also returns for a NaN length, which `length <= 0.00001f` would
        // let through. It also keeps the division below away from zero.
        if (!(length > 0.00001f))
            return;
        Matrix3x3f turn;
        // FromToRotation gets unit vectors, hence the division. If no basis was found for forward
        // (0, 3, 0), the length is 3 and the z axis is turned onto (0, 1, 0). worldUp plays no
        // part on this path, so the roll is whatever that turn gives.
        FromToRotation(&turn, Vector3f{0.0f, 0.0f, 1.0f}, forward / length);
        MatrixToQuaternion(turn, &rotation);
    }
    transform.SetWorldRotation(rotation);
}

// This and the next three natives take their vector by pointer but return the result by value,
// unlike the property getters, which write through an out pointer.
Vector3 TransformDirection(rt::Object* self, Vector3* direction)
{
    return Vector3::FromNative(Self(self).TransformDirection(direction->ToNative()));
}

Vector3 InverseTransformDirection(rt::Object* self, Vector3* direction)
{
    return Vector3::FromNative(Self(self).InverseTransformDirection(direction->ToNative()));
}

Vector3 TransformPoint(rt::Object* self, Vector3* position)
{
    return Vector3::FromNative(Self(self).TransformPoint(position->ToNative()));
}

Vector3 InverseTransformPoint(rt::Object* self, Vector3* position)
{
    return Vector3::FromNative(Self(self).InverseTransformPoint(position->ToNative()));
}

int32_t GetChildCount(rt::Object* self)
{
    return Self(self).GetChildrenCount();
}

rt::Object* FindChild(rt::Object* self, rt::String* const* name)
{
    Transform& transform = Self(self);
    // The name arrives as the address of a string reference and is converted to a temporary
    // std::string. The temporary lives until the end of the full expression, so the c_str()
    // pointer stays valid for the whole Find call.
    return ManagedWrapperOf(transform.Find(ManagedStringArg::ToStdString(name).c_str(), false));
}

// Reads the diagonal of the 3x3 world scale matrix: elements 0, 4 and 8, the same places in row or
// column order. A diagonal of 2, 3, 1 gives (2, 3, 1); whatever lies off the diagonal is dropped.
Vector3 GetLossyScale(rt::Object* self, Vector3* out)
{
    const Matrix3x3f scale = Self(self).GetWorldScaleMatrix();
    *out = Vector3(scale[0], scale[4], scale[8]);
    // The same value goes out twice, through the pointer and as the return value.
    return *out;
}

bool GetHasChanged(rt::Object* self)
{
    return Self(self).GetHasChanged();
}

// The flag arrives as a 32-bit integer, and any nonzero value counts as true: 2 sets the flag, 0
// clears it.
void SetHasChanged(rt::Object* self, int32_t value)
{
    Self(self).SetHasChanged(value != 0);
}

// Tests the flag, clears it and fetches the matrix in a single call from script. On false,
// localToWorld is not written, so the caller must not read it. A second call straight after a true
// one returns false unless the flag was set again in between.
bool TakeHasChanged(rt::Object* self, OlvexEngine::Matrix4x4* localToWorld)
{
    Transform& transform = Self(self);
    if (!transform.GetHasChanged())
        return false;
    transform.SetHasChanged(false);
    Matrix4x4f matrix;
    transform.GetLocalToWorldMatrixCached(matrix);
    CopyMatrix(matrix, localToWorld);
    return true;
}

rt::Object* GetChild(rt::Object* self, int32_t index)
{
    Transform& transform = Self(self);
    // The check must come before the native GetChild. With 3 children, indices 0 to 2 pass while
    // -1 and 3 raise; with no children every index raises.
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseEngineException("Transform child out of bounds");
    return ManagedWrapperOf(transform.GetChild(index));
}

// Pairs each call's identifier with its native. In the property rows the managed type must fit the
// accessor: Vector3 for positions, Euler angles and scales, Quaternion for rotations.
const InternalCallEntry kTransformCalls[] = {
    {engine_objects_calls::GetPosition, &GetInto<Vector3, &Transform::GetWorldPosition>},
    {engine_objects_calls::SetPosition, &SetFrom<Vector3, &Transform::SetWorldPosition>},
    {engine_objects_calls::GetLocalPosition, &GetInto<Vector3, &Transform::GetLocalPosition>},
    {engine_objects_calls::SetLocalPosition, &SetFrom<Vector3, &Transform::SetLocalPosition>},
    {engine_objects_calls::GetLocalEuler, &GetInto<Vector3, &Transform::GetLocalEulerAngles>},
    {engine_objects_calls::SetLocalEuler, &SetFrom<Vector3, &Transform::SetLocalEulerAngles>},
    {engine_objects_calls::GetRotation, &GetInto<Quaternion, &Transform::GetWorldRotation>},
    {engine_objects_calls::SetRotation, &SetFrom<Quaternion, &Transform::SetWorldRotation>},
    {engine_objects_calls::GetLocalRotation, &GetInto<Quaternion, &Transform::GetLocalRotation>},
    {engine_objects_calls::SetLocalRotation, &SetFrom<Quaternion, &Transform::SetLocalRotation>},
    {engine_objects_calls::GetLocalScale, &GetInto<Vector3, &Transform::GetLocalScale>},
    {engine_objects_calls::SetLocalScale, &SetFrom<Vector3, &Transform::SetLocalScale>},
    {engine_objects_calls::GetParent, &GetParentInternal},
    {engine_objects_calls::SetParent, &SetParentInternal},
    {engine_objects_calls::GetWorldToLocal, &GetWorldToLocalMatrix},
    {engine_objects_calls::GetLocalToWorld, &GetLocalToWorldMatrix},
    {engine_objects_calls::LookAt, &LookAt},
    {engine_objects_calls::TransformDirection, &TransformDirection},
    {engine_objects_calls::InverseTransformDirection, &InverseTransformDirection},
    {engine_objects_calls::TransformPoint, &TransformPoint},
    {engine_objects_calls::InverseTransformPoint, &InverseTransformPoint},
    {engine_objects_calls::ChildCount, &GetChildCount},
    {engine_objects_calls::FindChild, &FindChild},
    {engine_objects_calls::GetLossyScale, &GetLossyScale},
    {engine_objects_calls::GetHasChanged, &GetHasChanged},
    {engine_objects_calls::SetHasChanged, &SetHasChanged},
    {engine_objects_calls::TakeHasChanged, &TakeHasChanged},
    {engine_objects_calls::GetChild, &GetChild},
};
// Adding or dropping a row without updating this count stops the build.
static_assert(std::size(kTransformCalls) == 28);
} // namespace

// The natives above sit in an unnamed namespace, so this function is how the rest of the program
// reaches them.
void RegisterTransformInternalCalls()
{
    RegisterEngineObjectNatives(kTransformCalls, std::size(kTransformCalls));
}
