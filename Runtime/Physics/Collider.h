#pragma once
// Collider (class 56, abstract): the component that owns one shape of the 3D kit and keeps it in
// step with its stored state, its game object (layer, activity, message receivers) and its
// transform. The shape hangs on the actor of the nearest active Rigidbody on the game object or
// an ancestor; without one the collider makes a static actor of its own. The subclass supplies the
// geometry (BoxCollider).
//
// Shape filter words (simulation / query): word 0 = layer in the low 8 bits plus the contact-report
// bits (0x21C00 with an "OnCollisionStay" receiver, 0x21400 with "OnCollisionEnter"/"Exit");
// words 1 and 3 = the low and high halves of the collider's address; simulation word 2 = the
// continuous-collision bits (4 or 12), 2 for a dynamic actor or 1 for a static one, 0x10 while
// collisions are disabled; query word 2 = 0.
//
// Threads: main thread only. Failures: an actor that cannot be made reports "Could not create
// actor. ..." and leaves the collider without a shape; a non-finite relative pose reports and
// keeps the previous local pose. Without the kit nothing is created.

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Quaternion.h"

class Collider;
class Rigidbody;
class Transform;

struct ColliderBounds
{
    Vector3f center;
    Vector3f extents;
};

// The contact-report bits of shape filter word 0 for a message mask.
uint32_t ContactReportBitsForMask(int mask);
// The collider named by words 1 and 3 of a shape's filter data; null when both are 0.
Collider* ColliderOfFilterWords(const physx::PxFilterData& data);
// The kit's pose from a position and rotation, and back.
physx::PxTransform ToPxTransform(const Vector3f& position, const Quaternionf& rotation);
inline physx::PxVec3 ToPx(const Vector3f& v) { return physx::PxVec3(v.x, v.y, v.z); }
inline Vector3f FromPx(const physx::PxVec3& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf FromPx(const physx::PxQuat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }

class Collider : public Component
{
public:
    static constexpr int kClassID = kClassID_Collider;
    // Transform change bits the colliders read.
    static constexpr int kChangedBySelf = static_cast<int>(0x80000000u);

    Collider(int memoryLabel, ObjectCreationMode mode);
    ~Collider() override;

    void AwakeAfterLoad(int awakeMode) override;
    int ClassIDOfInstance() const override { return kClassID; }
    void OnMessageMaskChanged(int mask) override;
    void OnDeactivated(int deactivationMode) override;
    static const char* GetTypeString() { return "Collider"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    virtual void SetEnabled(bool enabled);
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    // The body whose actor carries the shape; null for a static actor or without a shape.
    virtual Rigidbody* GetRigidbody() const;
    virtual ColliderBounds GetBounds() const;
    // Destroys any shape, builds the geometry and calls FinalizeCreate.
    virtual void Create(Rigidbody* ignore) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void ReCreate();
    virtual void CreateIfNeeded();
    // The collider's frame in the world: translation and rotation, no scale.
    virtual physx::PxTransform GetShapeWorldPose(const Transform& transform) const;
    virtual void TransformChanged(int mask);
    virtual void UpdateStaticPose();

    bool GetEnabled() const { return m_Enabled; }
    physx::PxShape* GetShape() const { return m_Shape; }
    PPtr<Object> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<Object> material);
    void SetCollisionsDisabled(bool disabled);
    Rigidbody* FindAttachedRigidbody(Rigidbody* ignore) const;
    // The collider's frame relative to the body transform (no scale); false, with the error, when
    // not finite.
    bool CalculateLocalPose(const Transform& bodyTransform, physx::PxTransform& out) const;
    void UpdateRigidbodyMass();
    bool IsIgnoring(const Collider* other) const;
    // Adds or removes a pair of the ignore sets of both colliders (kept sorted by address).
    void IgnoreCollision(Collider* other, bool ignore);
    // The shape's filter words from the game object's layer (message "OnLayersChanged").
    void RefreshLayerFilterData();

    static void RegisterMessageHandlers();

protected:
    void FinalizeCreate(const physx::PxGeometry& geometry, Rigidbody* ignore);
    void CreateShape(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int collisionDetectionMode,
                     bool collisionsDisabled);
    // Sets the relative pose on a body's shape, waking a dynamic actor that is not kinematic.
    void ApplyLocalPoseOnBody(Rigidbody& body);
    // Trigger: scene-query and trigger; else simulation (except meshes on moving bodies) and query.
    void ApplyShapeFlags();
    Transform* GetTransformPtr() const;

    PPtr<Object> m_Material;
    physx::PxShape* m_Shape;
    bool m_IsTrigger;
    bool m_Enabled;
    dynamic_array<Collider*> m_IgnoredColliders;
    float m_ContactOffset;
};

template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", 0x800);
    if (SupportsIsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", 0x800);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}
