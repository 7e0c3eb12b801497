// Natives of Transform: each forwards to one operation of the object model's Transform, except
// LookAt, which builds its rotation here.

#include "Runtime/EngineAPI/EngineObjectCalls.h"

#include "Runtime/EngineAPI/Geometry.h"
#include "Runtime/EngineAPI/MathTypes.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Services/Math/Rotation.h"

#include <cstring>
#include <iterator>

namespace
{
using OlvexEngine::Quaternion;
using OlvexEngine::Vector3;

static_assert(sizeof(OlvexEngine::Matrix4x4) == sizeof(Matrix4x4f), "both column-major, 16 floats");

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
    Self(self).SetParent(NativeObjectOrNull<Transform>(parent), kSetParentKeepWorldPose);
}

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
    Self(self).GetLocalToWorldMatrixCached(matrix);
    CopyMatrix(matrix, out);
}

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
        if (!(length > 0.00001f))
            return;
        Matrix3x3f turn;
        FromToRotation(&turn, Vector3f{0.0f, 0.0f, 1.0f}, forward / length);
        MatrixToQuaternion(turn, &rotation);
    }
    transform.SetWorldRotation(rotation);
}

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
    return ManagedWrapperOf(transform.Find(ManagedStringArg::ToStdString(name).c_str(), false));
}

Vector3 GetLossyScale(rt::Object* self, Vector3* out)
{
    const Matrix3x3f scale = Self(self).GetWorldScaleMatrix();
    *out = Vector3(scale[0], scale[4], scale[8]);
    return *out;
}

bool GetHasChanged(rt::Object* self)
{
    return Self(self).GetHasChanged();
}

void SetHasChanged(rt::Object* self, int32_t value)
{
    Self(self).SetHasChanged(value != 0);
}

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
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseEngineException("Transform child out of bounds");
    return ManagedWrapperOf(transform.GetChild(index));
}

const InternalCallEntry kTransformCalls[] = {
    {"OlvexEngine.Transform::INTERNAL_get_position", NativeAddress(&GetInto<Vector3, &Transform::GetWorldPosition>)},
    {"OlvexEngine.Transform::INTERNAL_set_position", NativeAddress(&SetFrom<Vector3, &Transform::SetWorldPosition>)},
    {"OlvexEngine.Transform::INTERNAL_get_localPosition", NativeAddress(&GetInto<Vector3, &Transform::GetLocalPosition>)},
    {"OlvexEngine.Transform::INTERNAL_set_localPosition", NativeAddress(&SetFrom<Vector3, &Transform::SetLocalPosition>)},
    {"OlvexEngine.Transform::INTERNAL_get_localEulerAngles", NativeAddress(&GetInto<Vector3, &Transform::GetLocalEulerAngles>)},
    {"OlvexEngine.Transform::INTERNAL_set_localEulerAngles", NativeAddress(&SetFrom<Vector3, &Transform::SetLocalEulerAngles>)},
    {"OlvexEngine.Transform::INTERNAL_get_rotation", NativeAddress(&GetInto<Quaternion, &Transform::GetWorldRotation>)},
    {"OlvexEngine.Transform::INTERNAL_set_rotation", NativeAddress(&SetFrom<Quaternion, &Transform::SetWorldRotation>)},
    {"OlvexEngine.Transform::INTERNAL_get_localRotation", NativeAddress(&GetInto<Quaternion, &Transform::GetLocalRotation>)},
    {"OlvexEngine.Transform::INTERNAL_set_localRotation", NativeAddress(&SetFrom<Quaternion, &Transform::SetLocalRotation>)},
    {"OlvexEngine.Transform::INTERNAL_get_localScale", NativeAddress(&GetInto<Vector3, &Transform::GetLocalScale>)},
    {"OlvexEngine.Transform::INTERNAL_set_localScale", NativeAddress(&SetFrom<Vector3, &Transform::SetLocalScale>)},
    {"OlvexEngine.Transform::get_parentInternal", NativeAddress(&GetParentInternal)},
    {"OlvexEngine.Transform::set_parentInternal", NativeAddress(&SetParentInternal)},
    {"OlvexEngine.Transform::INTERNAL_get_worldToLocalMatrix", NativeAddress(&GetWorldToLocalMatrix)},
    {"OlvexEngine.Transform::INTERNAL_get_localToWorldMatrix", NativeAddress(&GetLocalToWorldMatrix)},
    {"OlvexEngine.Transform::INTERNAL_CALL_LookAt", NativeAddress(&LookAt)},
    {"OlvexEngine.Transform::INTERNAL_CALL_TransformDirection", NativeAddress(&TransformDirection)},
    {"OlvexEngine.Transform::INTERNAL_CALL_InverseTransformDirection", NativeAddress(&InverseTransformDirection)},
    {"OlvexEngine.Transform::INTERNAL_CALL_TransformPoint", NativeAddress(&TransformPoint)},
    {"OlvexEngine.Transform::INTERNAL_CALL_InverseTransformPoint", NativeAddress(&InverseTransformPoint)},
    {"OlvexEngine.Transform::get_childCount", NativeAddress(&GetChildCount)},
    {"OlvexEngine.Transform::Find", NativeAddress(&FindChild)},
    {"OlvexEngine.Transform::INTERNAL_get_lossyScale", NativeAddress(&GetLossyScale)},
    {"OlvexEngine.Transform::get_hasChanged", NativeAddress(&GetHasChanged)},
    {"OlvexEngine.Transform::set_hasChanged", NativeAddress(&SetHasChanged)},
    {"OlvexEngine.Transform::INTERNAL_CALL_TakeHasChanged", NativeAddress(&TakeHasChanged)},
    {"OlvexEngine.Transform::GetChild", NativeAddress(&GetChild)},
};
static_assert(std::size(kTransformCalls) == 28);
} // namespace

void RegisterTransformInternalCalls()
{
    RegisterEngineObjectNatives(kTransformCalls, std::size(kTransformCalls));
}
