#pragma once
// Rigidbody (class 54): one dynamic actor of the 3D kit that carries the shapes of the colliders
// of its game object and of its descendants (unless a nearer body sits between). It keeps the
// actor's mass, damping, gravity, kinematic state, continuous-collision mode and constraints in
// step with its stored fields and pushes transform changes into the kit; a kinematic body moved
// through its transform is at its new place for queries at once.
//
// Serialized form, class version 2: m_Mass, m_Drag, m_AngularDrag (floats), m_UseGravity,
// m_IsKinematic (bools), m_Interpolate (UInt8), aligned to 4, m_Constraints, m_CollisionDetection
// (ints). Version 1 stored the bool m_FreezeRotation (true = constraints 0x70).
//
// Threads: main thread only. Failures: masses are clamped into [1e-7, 1e9] silently; a rotation
// that is not unit length reports "Rotation quaternions must be unit length." and changes
// nothing; an inertia component not above 2^-23 reports "Inertia tensor must be larger then zero
// in all coordinates.". Operations before the actor exists only store their values.

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Services/Math/Quaternion.h"

struct AnimatorMoveRecord;
class Transform;

class Rigidbody : public Component
{
public:
    static constexpr int kClassID = kClassID_Rigidbody;
    static constexpr float kMinimumMass = 1e-7f;
    static constexpr float kMaximumMass = 1e9f;
    // m_Constraints bits.
    static constexpr int kFreezePositionX = 0x2, kFreezePositionY = 0x4, kFreezePositionZ = 0x8;
    static constexpr int kFreezeRotationX = 0x10, kFreezeRotationY = 0x20, kFreezeRotationZ = 0x40;
    static constexpr int kFreezeRotation = 0x70;

    Rigidbody(int memoryLabel, ObjectCreationMode mode);
    ~Rigidbody() override;

    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    int ClassIDOfInstance() const override { return kClassID; }
    void OnMessageMaskChanged(int mask) override;
    void OnDeactivated(int deactivationMode) override;
    static const char* GetTypeString() { return "Rigidbody"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Properties: stored, and applied at once when the actor exists.
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetUseGravity(bool useGravity);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int constraints);
    int GetConstraints() const { return m_Constraints; }
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetCenterOfMass(const Vector3f& center);
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetInertiaTensor(const Vector3f& inertia);
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const;
    // Linear velocity plus the spin about the world centre of mass, at a world point.
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetPosition(const Vector3f& position);
    Vector3f GetPosition() const;
    void SetRotation(const Quaternionf& rotation);
    Quaternionf GetRotation() const;
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    // Modes: 0 force, 1 impulse, 2 velocity change (x mass, impulse), 5 acceleration (x mass,
    // force), anything else force. Nothing outside a scene, for a zero vector or a kinematic body.
    void AddForce(const Vector3f& force, int mode);
    void WakeUp();
    bool IsSleeping() const;
    int GetInterpolation() const { return m_Interpolate; }
    // 0 none, 1 interpolate, 2 extrapolate; the record follows.
    void SetInterpolation(int mode);
    const RigidbodyInterpolation* GetInterpolationRecord() const { return m_Interpolation; }
    // Present while interpolation is on and the body is in the scene, at the head of the
    // manager's list when made.
    void UpdateInterpolationRecord();
    bool IsTransformDriven() const { return (m_Flags & 1u) != 0; }
    bool GetAutomaticMassProperties() const { return m_AutomaticMassProperties; }

    // Life cycle.
    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_InScene; }
    void CreateActor(bool active);
    void DestroyActor(bool reattachColliders);
    void UpdateMassDistribution();
    void ApplyConstraints();
    void UpdateDepthList();
    const RigidbodyListNode& GetDepthNode() const { return m_DepthNode; }
    // Message "OnTransformChanged".
    void TransformChanged(int mask);
    // Message "OnAnimatorMoveBuiltin": an Animator's root motion taken over by the body (a
    // kinematic one is placed, a dynamic one moves by velocity with the record's gravity weight).
    void ApplyRootMotion(AnimatorMoveRecord& record);

    static void RegisterMessageHandlers();

private:
    bool CheckUnitRotation(const Quaternionf& rotation) const;
    // Starts from the current target, or from the pose without one; only while in the scene.
    template <class Change>
    void ChangeKinematicTarget(Change change);
    void SetKinematicTargetPosition(const Vector3f& position);
    void SetKinematicTargetRotation(const Quaternionf& rotation);
    void ClearTransformDriven() { m_Flags &= ~1u; }
    void SetTransformDriven() { m_Flags |= 1u; }
    void ReCreateCollidersOfActor();
    void SendForceRecreateCollider();
    void FreeInterpolationRecord();
    // A teleport: the next interpolation waits for the next step.
    void RestartInterpolation()
    {
        if (m_Interpolation != nullptr)
            m_Interpolation->restart = true;
    }

    RigidbodyListNode m_DepthNode;
    physx::PxRigidDynamic* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InScene;
    bool m_AutomaticMassProperties;
    bool m_UseGravity;
    bool m_IsKinematic;
    int32_t m_Constraints;
    int32_t m_CollisionDetection;
    int32_t m_AppliedCollisionDetection;
    bool m_DetectCollisions;
    bool m_AppliedDetectCollisions;
    uint8_t m_Interpolate;
    uint32_t m_Flags;
    RigidbodyInterpolation* m_Interpolation;
};

template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", 0x800);
    transfer.Transfer(m_Drag, "m_Drag", 0x800);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", 0x800);
    transfer.Transfer(m_UseGravity, "m_UseGravity", 0x800);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic", 0);
    transfer.Transfer(m_Interpolate, "m_Interpolate", 0);
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    if constexpr (requires { transfer.IsStoredVersion(1); })
        if (transfer.IsStoredVersion(1))
        {
            bool freezeRotation = (m_Constraints & kFreezeRotation) == kFreezeRotation;
            transfer.Transfer(freezeRotation, "m_FreezeRotation", 0);
            m_Constraints = freezeRotation ? kFreezeRotation : 0;
        }
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection", 0);
}
