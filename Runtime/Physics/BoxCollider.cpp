/*
 * Keeps a PhysX box shape in step with a stored size and center. Size and world scale reach the
 * shape through its half extents, while the center is part of its pose, so SetSize rewrites the
 * geometry and SetCenter goes through TransformChanged. Creation and the choice of actor are left
 * to the base class.
 */
#include "Runtime/Physics/BoxCollider.h"

#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Serialize/ConvertingRead.h"

#include <cmath>

BoxCollider::BoxCollider(int memoryLabel, ObjectCreationMode mode)
    : Collider(memoryLabel, mode), m_Center(0.0f, 0.0f, 0.0f), m_Size(1.0f, 1.0f, 1.0f)
{
}

void BoxCollider::AwakeAfterLoad(int awakeMode)
{
    // Without a shape nothing is needed here, because the base call creates one from the loaded
    // fields. The setters' equality tests guard just the assignment, so passing a field to its own
    // setter still refreshes the shape.
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Collider::AwakeAfterLoad(awakeMode);
}

void BoxCollider::ResetToDefaults()
{
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::ResetWithScriptCallback()
{
    // A box added from code wraps what its game object draws; without a drawing it is the unit box.
    AABB bounds;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && GetRendererLocalBounds(*go, bounds))
    {
        // Extents are half sizes: an extent of 0.5 gives an edge of 1.
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

Vector3f BoxCollider::GetScaledHalfExtents(const Vector3f& factor) const
{
    Transform* transform = GetTransformPtr();
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f half;
    for (int i = 0; i < 3; ++i)
    {
        // A mirrored scale must not give a negative extent: scale -2, factor 1 and size 3 give 3.
        const float h = std::fabs(scale[i] * factor[i] * m_Size[i] * 0.5f);
        // NaN stays NaN: the kit never hits a box that is not finite.
        half[i] = h < kMinimumHalfExtent ? kMinimumHalfExtent : h;
    }
    return half;
}

void BoxCollider::Create(Rigidbody* ignore)
{
    // FinalizeCreate overwrites m_Shape, so the old shape has to go first.
    Cleanup();
    const physx::PxBoxGeometry geometry(ToPx(GetScaledHalfExtents(Vector3f(1.0f, 1.0f, 1.0f))));
    FinalizeCreate(geometry, ignore);
}

void BoxCollider::ApplyHalfExtents()
{
    physx::PxBoxGeometry geometry;
    m_Shape->getBoxGeometry(geometry);
    geometry.halfExtents = ToPx(GetScaledHalfExtents(Vector3f(1.0f, 1.0f, 1.0f)));
    m_Shape->setGeometry(geometry);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        ApplyHalfExtents();
}

physx::PxTransform BoxCollider::GetShapeWorldPose(const Transform& transform) const
{
    return ToPxTransform(transform.TransformPoint(m_Center), transform.GetWorldRotation());
}

void BoxCollider::UpdateStaticPose()
{
    Transform* transform = GetTransformPtr();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    m_Shape->getActor()->setGlobalPose(GetShapeWorldPose(*transform), true);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (!(size == m_Size))
        m_Size = size;
    if (m_Shape == nullptr)
        return;
    ApplyHalfExtents();
    UpdateRigidbodyMass();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (!(center == m_Center))
        m_Center = center;
    // The high bit is kChangedBySelf, which makes TransformChanged refresh the mass even when the
    // body sits on this same object.
    if (m_Shape != nullptr)
        TransformChanged(static_cast<int>(kChangedPosition | kChangedRotation | 0x80000000u));
}

void BoxCollider::TransformChanged(int mask)
{
    // The base may rebuild the shape under another body, so shape and body are read after it.
    Collider::TransformChanged(mask);
    if (m_Shape == nullptr)
        return;
    if (mask & kChangedScale)
        ScaleChanged();
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
    {
        UpdateStaticPose();
        return;
    }
    ApplyLocalPoseOnBody(*body);
    // Moving a body's own object leaves the box where it was relative to the body, so the mass is
    // kept. A child that moves shifts its box against the body.
    if ((mask & kChangedScale) || (mask & kChangedBySelf) || body->GetGameObjectPtr() != GetGameObjectPtr())
        UpdateRigidbodyMass();
}

OLVEX_IMPLEMENT_SERIALIZE(BoxCollider)
