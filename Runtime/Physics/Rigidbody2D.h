#pragma once
// Rigidbody2D (class 50): one Box2D body in the 2D world, kept in step with the transform: the
// body starts at the transform's world pose, the 2D manager writes the simulated pose back after
// every fixed step, and a transform moved by anyone else moves the body. The body's mass is
// m_Mass, not the fixtures' area (the engine's mass reset replaces Box2D's, see
// Physics2DManager.h); freezing x or y is a wheel joint to the ground body, freezing rotation is
// Box2D's fixed rotation.
//
// Serialized form, class version 2: the Component fields, m_Mass, m_LinearDrag, m_AngularDrag,
// m_GravityScale (floats), m_IsKinematic (bool), m_Interpolate, m_SleepingMode,
// m_CollisionDetection (bytes), aligned to 4, m_Constraints (int). Version 1 stored m_FixedAngle
// (constraint bit 4).
//
// Threads: main thread only. Failures: out-of-range stored values are clamped or replaced; a body
// whose pose turns non-finite is reset to the origin by the manager.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Containers/IntrusiveList.h"
#include "Services/Math/Quaternion.h"
#include "Services/Math/Vector.h"

#include <cstdint>

struct AnimatorMoveRecord;
class Collider2D;
class b2Body;
class b2Joint;
class Transform;

struct Pose2D
{
    Vector3f position;
    Quaternionf rotation;
};

class Rigidbody2D : public Component
{
public:
    static constexpr int kClassID = kClassID_Rigidbody2D;
    enum Constraint : int32_t
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4,
    };
    enum Interpolation : uint8_t
    {
        kInterpolateNone = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };

    Rigidbody2D(int memoryLabel, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    void AwakeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    int ClassIDOfInstance() const override { return kClassID; }
    void OnDeactivated(int deactivationMode) override;
    static const char* GetTypeString() { return "Rigidbody2D"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CreateBody();
    void DestroyBody(int operation);
    b2Body* GetBody() const { return m_Body; }

    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    void SetGravityScale(float scale);
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetSleepingMode(uint8_t mode);
    void SetConstraints(int32_t constraints);
    int32_t GetConstraints() const { return m_Constraints; }
    uint8_t GetInterpolate() const { return m_Interpolate; }
    void SetInterpolate(uint8_t mode) { m_Interpolate = mode; }
    uint8_t GetSleepingMode() const { return m_SleepingMode; }
    float GetLinearDrag() const { return m_LinearDrag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    float GetGravityScale() const { return m_GravityScale; }

    void UpdateConstraints(bool removeOnly);
    // The colliders whose fixtures are on this body, by address, each once.
    int GetAttachedColliders(dynamic_array<Collider2D*>& out) const;
    void RecreateAttachedColliders();
    void RefilterAttachedColliders();
    void AddForce(const Vector2f& force);
    void TransformChanged(int mask);
    // An Animator's root motion taken over by the body ("OnAnimatorMoveBuiltin"): a kinematic body
    // is placed, a dynamic one gets the step as its velocity, with the record's gravity weight.
    void ApplyRootMotion(AnimatorMoveRecord& record);

    // For the 2D manager's step and per-frame pass.
    void ShiftPoses();
    void InvalidatePoses(bool copyWritten);
    void ApplyPendingVelocities();
    bool IsSleeping() const;
    bool IsBodyActive() const;
    Vector2f GetVelocity() const;
    float GetAngularVelocityDegrees() const;
    void ResetInvalidBody();
    Pose2D& PreviousPose() { return m_Previous; }
    Pose2D& CurrentPose() { return m_Current; }
    Pose2D& WrittenPose() { return m_Written; }
    bool IsPoseValid() const { return m_PoseValid; }
    void SetWriting(bool writing) { m_Writing = writing; }
    Transform* GetTransformPtr() const;

    IntrusiveListNode<Rigidbody2D>& DepthNode() { return m_DepthNode; }
    IntrusiveListNode<Rigidbody2D>& InterpolationNode() { return m_InterpolationNode; }

    static void RegisterMessageHandlers();

private:
    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_IsKinematic;
    int32_t m_Constraints;
    uint8_t m_Interpolate;
    uint8_t m_SleepingMode;
    uint8_t m_CollisionDetection;

    b2Body* m_Body;
    b2Joint* m_FreezeXJoint;
    b2Joint* m_FreezeYJoint;
    IntrusiveListNode<Rigidbody2D> m_DepthNode;
    IntrusiveListNode<Rigidbody2D> m_InterpolationNode;
    Pose2D m_Previous;
    Pose2D m_Written;
    Pose2D m_Current;
    float m_SavedAngularVelocity;
    bool m_Writing;
    bool m_PoseValid;
    bool m_AngularRestorePending;
};

// The first Rigidbody2D (class 50 exactly) on the game object or its nearest ancestor that is not
// `ignore` and whose game object is active; null when none.
Rigidbody2D* FindRigidbody2DInParents(GameObject* go, Rigidbody2D* ignore);

template <class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", 0);
    transfer.Transfer(m_LinearDrag, "m_LinearDrag", 0);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", 0);
    transfer.Transfer(m_GravityScale, "m_GravityScale", 0);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic", 0);
    transfer.Transfer(m_Interpolate, "m_Interpolate", 0);
    transfer.Transfer(m_SleepingMode, "m_SleepingMode", 0);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection", 0);
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool fixedAngle = false;
            transfer.Transfer(fixedAngle, "m_FixedAngle", 0);
            m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
        }
}
