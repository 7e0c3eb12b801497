/*
 * Keeps one PxRigidDynamic in line with the component's settings and its object's transform. The
 * setters store a member and forward it to the actor if there is one; AwakeAfterLoad creates the
 * actor and pushes loaded values through them. Entering or leaving the scene replaces the actor,
 * so CreateActor carries its state over while DestroyActor detaches the colliders. Poses flow both
 * ways: TransformChanged and the position setters move the actor, and the physics manager writes
 * simulated poses back unless the body is marked as transform-driven. The manager finds bodies
 * through the depth node and the interpolation record.
 */
#include "Runtime/Physics/Rigidbody.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kMinimumInertia = 1.1920929e-7f;

Transform* TransformOf(const Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
}

// Shapes of an actor, copied out so that the loop may detach them.
template <class Visit>
void ForEachShape(physx::PxRigidActor& actor, Visit visit)
{
    const physx::PxU32 count = actor.getNbShapes();
    dynamic_array<physx::PxShape*> shapes(kMemTempAlloc);
    shapes.resize_uninitialized(count);
    actor.getShapes(shapes.data(), count);
    for (physx::PxShape* shape : shapes)
        visit(*shape);
}
} // namespace

// The two m_Applied members hold the values the colliders were last built with. Loading can change
// the plain members without a setter, and the difference is how SetCollisionDetectionMode and
// SetDetectCollisions notice that a rebuild is due.
Rigidbody::Rigidbody(int memoryLabel, ObjectCreationMode mode)
    : Component(memoryLabel, mode), m_Actor(nullptr), m_Mass(1.0f), m_Drag(0.0f), m_AngularDrag(0.05f),
      m_InScene(false), m_AutomaticMassProperties(true), m_UseGravity(true), m_IsKinematic(false), m_Constraints(0),
      m_CollisionDetection(0), m_AppliedCollisionDetection(0), m_DetectCollisions(true),
      m_AppliedDetectCollisions(true), m_Interpolate(0), m_Flags(0), m_Interpolation(nullptr)
{
    // ForEachListed dereferences the owner, so it must be set before the node enters a depth list.
    m_DepthNode.owner = this;
}

// Gives up the list links and the record only; the actor goes earlier, in ReleaseOnMainThread.
Rigidbody::~Rigidbody()
{
    m_DepthNode.Unlink();
    FreeInterpolationRecord();
}

void Rigidbody::FreeInterpolationRecord()
{
    if (m_Interpolation == nullptr)
        return;
    m_Interpolation->node.Unlink();
    OLVEX_DELETE(m_Interpolation, kMemPhysics);
    m_Interpolation = nullptr;
}

void Rigidbody::UpdateInterpolationRecord()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // A record exists only while a mode is chosen, the body is in the scene and there is a
    // manager. Changes to any of these have to be followed by a call to this method.
    if (m_Interpolate == 0 || !m_InScene || manager == nullptr)
    {
        FreeInterpolationRecord();
        return;
    }
    // An existing record stays, so switching between modes 1 and 2 keeps the remembered pose.
    if (m_Interpolation != nullptr)
        return;
    m_Interpolation = OLVEX_NEW(RigidbodyInterpolation, kMemPhysics)();
    m_Interpolation->body = this;
    manager->AddInterpolatedBody(*m_Interpolation);
}

void Rigidbody::SetInterpolation(int mode)
{
    m_Interpolate = static_cast<uint8_t>(mode);
    UpdateInterpolationRecord();
}

void Rigidbody::ReleaseOnMainThread()
{
    // The body is going away, so its colliders are not attached to it again.
    DestroyActor(false);
    Component::ReleaseOnMainThread();
}

// --- actor --------------------------------------------------------------------------------------

void Rigidbody::CreateActor(bool active)
{
    physx::PxPhysics* physics = GetPhysicsSDK();
    // An actor already in the wanted state is kept with whatever settings it has, which is why
    // AwakeAfterLoad pushes the members again after this call.
    if (physics == nullptr || (m_Actor != nullptr && m_InScene == active))
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    physx::PxRigidDynamic* actor = physics->createRigidDynamic(physx::PxTransform());
    if (actor == nullptr)
        return;
    actor->setSolverIterationCounts(manager != nullptr ? manager->GetSolverIterationCount() : 6, 1);
    actor->setSleepThreshold(manager != nullptr ? manager->GetSleepThreshold() : 0.005f);
    actor->userData = this;

    if (physx::PxRigidDynamic* old = m_Actor)
    {
        // No member keeps this state, so it has to be read before DestroyActor releases the old
        // actor.
        const physx::PxTransform massPose = old->getCMassLocalPose();
        const physx::PxVec3 inertia = old->getMassSpaceInertiaTensor();
        const physx::PxVec3 velocity = old->getLinearVelocity();
        const physx::PxVec3 angularVelocity = old->getAngularVelocity();
        physx::PxU32 positionIterations = 0, velocityIterations = 0;
        old->getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleepThreshold = old->getSleepThreshold();
        DestroyActor(true);
        m_InScene = active;
        m_Actor = actor;
        // These three setters turn automatic mass properties off. Calling them for a body that
        // still has them on would stop its mass centre and inertia from following its colliders.
        if (!m_AutomaticMassProperties)
        {
            SetCenterOfMass(FromPx(massPose.p));
            SetInertiaTensorRotation(FromPx(massPose.q));
            SetInertiaTensor(FromPx(inertia));
        }
        // Velocities are set while the new actor is still dynamic, because PhysX refuses them on a
        // kinematic one. SetIsKinematic must therefore come later.
        SetVelocity(FromPx(velocity));
        SetAngularVelocity(FromPx(angularVelocity));
        actor->setSolverIterationCounts(positionIterations, 1);
        actor->setSleepThreshold(sleepThreshold);
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        SetConstraints(m_Constraints);
    }
    else
    {
        m_InScene = active;
        m_Actor = actor;
        // A new actor has no shapes to derive an inertia from, so a unit tensor serves until
        // UpdateMassDistribution computes one.
        actor->setMassSpaceInertiaTensor(physx::PxVec3(1.0f));
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        actor->setRigidBodyFlag(physx::PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
    }
    if (active)
    {
        if (physx::PxScene* scene = GetPhysicsScene())
            scene->addActor(*actor);
        // The shapes need the report bits of the object's message mask in their filter data, or
        // the filter shader would not request contact reports for them.
        if (GameObject* go = GetGameObjectPtr())
            OnMessageMaskChanged(go->GetMessageMask());
    }
    // DestroyActor freed the record of the old actor, and m_InScene may have changed, so the need
    // for a record is decided anew.
    UpdateInterpolationRecord();
}

void Rigidbody::DestroyActor(bool reattachColliders)
{
    if (m_Actor != nullptr)
    {
        dynamic_array<Collider*> colliders(kMemTempAlloc);
        ForEachShape(*m_Actor, [&](physx::PxShape& shape) {
            if (Collider* collider = static_cast<Collider*>(shape.userData))
                colliders.push_back(collider);
        });
        // Colliders are cleaned up while their actor still exists; releasing it first would leave
        // them holding shapes of a dead actor.
        for (Collider* collider : colliders)
            collider->Cleanup();
        if (m_InScene && m_Actor->getScene() != nullptr)
            m_Actor->getScene()->removeActor(*m_Actor, true);
        m_Actor->release();
        m_Actor = nullptr;
        m_InScene = false;
        if (reattachColliders)
            for (Collider* collider : colliders)
            {
                GameObject* go = collider->GetGameObjectPtr();
                if (go != nullptr && go->IsActiveInHierarchy() && collider->GetEnabled())
                    collider->Create(this);
            }
        FreeInterpolationRecord();
        // With the values marked as applied, the later calls in CreateActor to
        // SetCollisionDetectionMode and SetDetectCollisions take their early exit and do not
        // rebuild the colliders again.
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    m_DepthNode.Unlink();
}

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    // Forces do not move a kinematic body, so its inertia is left as it is. SetIsKinematic calls
    // this method again after clearing the flag, and the inertia catches up then.
    if (m_Actor->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if (!m_AutomaticMassProperties)
        return;
    bool solid = false;
    ForEachShape(*m_Actor, [&](physx::PxShape& shape) {
        solid = solid || !(shape.getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE);
    });
    // Triggers add no mass. Without a solid shape, or if PhysX cannot compute the inertia, the
    // body gets its mass centre at the origin and a unit tensor, so that it still responds to
    // forces and torques.
    if (!solid || !physx::PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass))
    {
        m_Actor->setMass(m_Mass);
        const physx::PxTransform massPose = m_Actor->getCMassLocalPose();
        m_Actor->setCMassLocalPose(physx::PxTransform(physx::PxVec3(0.0f, 0.0f, 0.0f), massPose.q));
        m_Actor->setMassSpaceInertiaTensor(physx::PxVec3(1.0f));
    }
    // The new tensor has overwritten the zeros that stand for frozen rotation axes, so the
    // constraints have to be applied again.
    if (m_Constraints != 0)
        ApplyConstraints();
}

void Rigidbody::ApplyConstraints()
{
    Transform* transform = TransformOf(*this);
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const bool kinematic = (m_Actor->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) != 0;
    const physx::PxTransform massPose = m_Actor->getCMassLocalPose();
    const physx::PxTransform global = m_Actor->getGlobalPose();
    Vector3f position;
    Quaternionf rotation;
    transform->GetWorldPositionAndRotation(position, rotation);
    const physx::PxTransform world = ToPxTransform(position, rotation);

    // Position is frozen at the mass centre, not at the actor's origin. Take a mass centre of (0,
    // 1, 0), an unrotated transform at the origin and an actor that moved to (0.2, -0.1, 0): the
    // centres are (0, 1, 0) and (0.2, 0.9, 0). With y frozen the target is (0.2, 1, 0), and the
    // actor ends at (0.2, 0, 0).
    const physx::PxVec3 fromTransform = world.p + world.q.rotate(massPose.p);
    const physx::PxVec3 fromActor = global.p + global.q.rotate(massPose.p);
    physx::PxVec3 target = fromActor;
    physx::PxVec3 velocity = m_Actor->getLinearVelocity();
    for (int axis = 0; axis < 3; ++axis)
        if (m_Constraints & (kFreezePositionX << axis))
        {
            target[axis] = fromTransform[axis];
            velocity[axis] = 0.0f;
        }
    // Neither this call nor the final pose change wakes the body. The step's write-back runs this
    // method for constrained bodies, and waking them there would keep them from falling asleep.
    if (!kinematic)
        m_Actor->setLinearVelocity(velocity, false);

    // PhysX reads a zero inertia component as infinite, so contacts cannot turn the body about
    // that axis. The tensor lives in the mass frame, so the spin is converted to that frame,
    // cleared on the frozen axes and converted back.
    if (m_Constraints & kFreezeRotation)
    {
        const physx::PxQuat massFrame = global.q * massPose.q;
        physx::PxVec3 angular = massFrame.rotateInv(m_Actor->getAngularVelocity());
        physx::PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        bool changed = false;
        // An axis whose inertia is already zero is skipped, so the angular velocity, whose setter
        // wakes the body, is touched only when a freeze newly takes effect.
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & (kFreezeRotationX << axis)) && inertia[axis] > 0.0f)
            {
                inertia[axis] = 0.0f;
                angular[axis] = 0.0f;
                changed = true;
            }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(inertia);
            if (!kinematic)
                m_Actor->setAngularVelocity(massFrame.rotate(angular), true);
        }
    }
    m_Actor->setGlobalPose(physx::PxTransform(target - global.q.rotate(massPose.p), global.q), false);
}

void Rigidbody::UpdateDepthList()
{
    // Unlinking first covers the cases where the body is not filed again: it left the scene or has
    // no transform. A body at a new depth moves to its new list.
    m_DepthNode.Unlink();
    Transform* transform = TransformOf(*this);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_InScene && transform != nullptr && manager != nullptr)
        manager->SetRigidbodyDepth(transform->GetDepth(), m_DepthNode);
}

// --- properties ---------------------------------------------------------------------------------

void Rigidbody::SetMass(float mass)
{
    // std::clamp hands a NaN through, because its comparisons are false, so the check that follows
    // replaces it with the minimum.
    m_Mass = std::clamp(mass, kMinimumMass, kMaximumMass);
    if (std::isnan(mass))
        m_Mass = kMinimumMass;
    if (m_Actor == nullptr)
        return;
    // Automatic inertia depends on the mass and is computed again; a tensor set by hand stays as
    // it is.
    if (m_AutomaticMassProperties)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    // A sleeping body would not notice that gravity is back, so it is woken.
    if (useGravity)
        WakeUp();
    if (m_Actor != nullptr)
        m_Actor->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, !useGravity);
    m_UseGravity = useGravity;
}

void Rigidbody::SendForceRecreateCollider()
{
    if (Transform* transform = TransformOf(*this))
    {
        MessageData data;
        transform->SendMessageToHierarchy(kForceRecreateCollider, data);
    }
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    // The comparison is with the actor's flag, not the member, because loading may have changed
    // the member already.
    const bool current = (m_Actor->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) != 0;
    if (current == kinematic)
        return;
    if (kinematic)
    {
        // In both directions the colliders are rebuilt while the actor is kinematic: here after
        // the flag is set, in the other branch before it is cleared. PhysX restricts the
        // geometries that a non-kinematic actor may carry, so the order matters.
        m_Actor->setRigidBodyFlag(physx::PxRigidBodyFlag::eKINEMATIC, true);
        if (m_InScene)
            SendForceRecreateCollider();
    }
    else
    {
        if (m_InScene)
            SendForceRecreateCollider();
        m_Actor->setRigidBodyFlag(physx::PxRigidBodyFlag::eKINEMATIC, false);
    }
    UpdateInterpolationRecord();
    UpdateMassDistribution();
    // PhysX may refuse the change, so the member takes the state the actor really has.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) != 0;
    ClearTransformDriven();
    if (!m_IsKinematic)
        WakeUp();
}

void Rigidbody::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    // Wakes the body if any axis is released: going from bits 6 to 4, 6 & ~4 = 2 is not zero.
    // Adding a freeze alone does not wake it here.
    if ((m_Constraints & ~constraints) != 0)
        WakeUp();
    m_Constraints = constraints;
    // With automatic mass properties this computes the full inertia again, which gives released
    // axes their inertia back, and then freezes the remaining ones.
    UpdateMassDistribution();
}

void Rigidbody::ReCreateCollidersOfActor()
{
    if (m_Actor == nullptr)
        return;
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    ForEachShape(*m_Actor, [&](physx::PxShape& shape) {
        if (Collider* collider = static_cast<Collider*>(shape.userData))
            colliders.push_back(collider);
    });
    for (Collider* collider : colliders)
        collider->ReCreate();
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // The rebuild is avoided when the colliders already fit, because it replaces their shapes, and
    // the manager's trigger pairs are keyed by shape pointers.
    if (mode == m_AppliedCollisionDetection)
    {
        m_CollisionDetection = mode;
        return;
    }
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    ReCreateCollidersOfActor();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
    {
        m_DetectCollisions = detect;
        return;
    }
    m_DetectCollisions = detect;
    m_AppliedDetectCollisions = detect;
    ReCreateCollidersOfActor();
}

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    m_AutomaticMassProperties = false;
    if (m_Actor == nullptr)
        return;
    // The pose also holds the rotation of the inertia axes, which must survive a move of the
    // centre; SetInertiaTensorRotation keeps the centre in the same way.
    const physx::PxTransform pose = m_Actor->getCMassLocalPose();
    m_Actor->setCMassLocalPose(physx::PxTransform(ToPx(center), pose.q));
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutomaticMassProperties = false;
    if (m_Actor == nullptr)
        return;
    const physx::PxTransform pose = m_Actor->getCMassLocalPose();
    m_Actor->setCMassLocalPose(physx::PxTransform(pose.p, physx::PxQuat(rotation.x, rotation.y, rotation.z, rotation.w)));
}

void Rigidbody::SetInertiaTensor(const Vector3f& inertia)
{
    m_AutomaticMassProperties = false;
    // Written as a negated test so that a NaN component is refused too.
    if (!(inertia.x > kMinimumInertia && inertia.y > kMinimumInertia && inertia.z > kMinimumInertia))
    {
        ReportLogEntry("Inertia tensor must be larger then zero in all coordinates.", 0, __FILE__, __LINE__,
                       kLogModeError, GetInstanceID(), 0);
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToPx(inertia));
}

// The components of v whose constraint bit (x at firstBit, then y, z) is set become 0.
static Vector3f WithoutFrozen(Vector3f v, int constraints, int firstBit)
{
    for (int axis = 0; axis < 3; ++axis)
        if (constraints & (firstBit << axis))
            v[axis] = 0.0f;
    return v;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(ToPx(WithoutFrozen(velocity, m_Constraints, kFreezePositionX)), true);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getLinearVelocity()) : Vector3f();
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    if (m_Actor == nullptr)
        return Vector3f();
    // The linear velocity belongs to the mass centre, so the lever arm starts there. For a body
    // turning at (0, 0, 2) without linear motion, a point 3 units along x from the centre moves at
    // (0, 6, 0).
    const physx::PxVec3 centre = (m_Actor->getGlobalPose() * m_Actor->getCMassLocalPose()).p;
    return GetVelocity() + Cross(GetAngularVelocity(), worldPoint - FromPx(centre));
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(ToPx(WithoutFrozen(velocity, m_Constraints, kFreezeRotationX)), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getAngularVelocity()) : Vector3f();
}

Vector3f Rigidbody::GetPosition() const
{
    // This is the simulated position. The transform may show another one between steps, when the
    // body is interpolated.
    return m_Actor != nullptr ? FromPx(m_Actor->getGlobalPose().p) : Vector3f();
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getGlobalPose().q) : Quaternionf::Identity();
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->isSleeping();
}

void Rigidbody::WakeUp()
{
    // PhysX allows waking only for a non-kinematic actor in a scene. Setters may therefore call
    // this at any time, also before CreateActor has added the actor.
    if (m_Actor != nullptr && m_Actor->getScene() != nullptr &&
        !(m_Actor->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC))
        m_Actor->wakeUp();
}

bool Rigidbody::CheckUnitRotation(const Quaternionf& q) const
{
    const bool finite = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    // The length may be off by just under 0.01: 0.995 passes and 0.98 is refused. SetRotation and
    // MoveRotation normalize what passes, since PhysX expects unit quaternions.
    if (finite && std::fabs(std::sqrt(Dot(q, q)) - 1.0f) < 0.01f)
        return true;
    ReportLogEntry("Rotation quaternions must be unit length.", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID(),
                   0);
    return false;
}

template <class Change>
void Rigidbody::ChangeKinematicTarget(Change change)
{
    // PhysX takes kinematic targets only for actors in a scene. The callers make sure that the
    // body is kinematic.
    if (!m_InScene)
        return;
    physx::PxTransform target;
    // Starting from a pending target keeps its other half, so a position and a rotation set before
    // the same step both arrive. Without one, the current pose is the base.
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    change(target);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetKinematicTargetPosition(const Vector3f& position)
{
    ChangeKinematicTarget([&](physx::PxTransform& target) { target.p = ToPx(position); });
}

void Rigidbody::SetKinematicTargetRotation(const Quaternionf& rotation)
{
    ChangeKinematicTarget(
        [&](physx::PxTransform& target) { target.q = physx::PxQuat(rotation.x, rotation.y, rotation.z, rotation.w); });
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToPx(position);
    if (m_IsKinematic)
    {
        // A target left from an earlier move would pull the body away from its new place in the
        // next step, so it is changed along with the pose. Clearing the mark lets the write-back
        // bring the pose to the transform.
        SetKinematicTargetPosition(position);
        ClearTransformDriven();
    }
    else
        RestartInterpolation();
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!CheckUnitRotation(rotation) || m_Actor == nullptr)
        return;
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.q = physx::PxQuat(rotation.x, rotation.y, rotation.z, rotation.w).getNormalized();
    if (m_IsKinematic)
    {
        SetKinematicTargetRotation(rotation);
        ClearTransformDriven();
    }
    else
        RestartInterpolation();
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    // A kinematic body gets a target only: it travels there during the next step and pushes what
    // it meets, where SetPosition would place it at once. A dynamic body is placed directly,
    // without the interpolation restart of SetPosition.
    if (m_IsKinematic)
    {
        SetKinematicTargetPosition(position);
        ClearTransformDriven();
        return;
    }
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToPx(position);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!CheckUnitRotation(rotation) || m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        SetKinematicTargetRotation(rotation);
        ClearTransformDriven();
        return;
    }
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.q = physx::PxQuat(rotation.x, rotation.y, rotation.z, rotation.w).getNormalized();
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // A zero force returns early so that it does not wake a sleeping body. PhysX does not accept
    // forces on kinematic actors or outside a scene.
    if (m_Actor == nullptr || !m_InScene || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f) ||
        (m_Actor->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC))
        return;
    switch (mode)
    {
    case 1:
        m_Actor->addForce(ToPx(force), physx::PxForceMode::eIMPULSE, true);
        break;
    case 2:
        // A change of velocity is passed as an impulse scaled by the mass: with a force of 3 and a
        // mass of 2 the impulse is 6, which changes the velocity by 3. Mode 5 does the same for
        // accelerations.
        m_Actor->addForce(ToPx(force * m_Mass), physx::PxForceMode::eIMPULSE, true);
        break;
    case 5:
        m_Actor->addForce(ToPx(force * m_Mass), physx::PxForceMode::eFORCE, true);
        break;
    default:
        m_Actor->addForce(ToPx(force), physx::PxForceMode::eFORCE, true);
        break;
    }
}

void Rigidbody::ApplyRootMotion(AnimatorMoveRecord& record)
{
    // The handled mark makes sure a record moves just one body, once.
    if (m_Actor == nullptr || record.handled != 0)
        return;
    const Vector3f delta(record.deltaPosition[0], record.deltaPosition[1], record.deltaPosition[2]);
    const Quaternionf rotation(record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]);
    if (m_IsKinematic)
    {
        SetPosition(GetPosition() + delta);
        SetRotation(rotation);
    }
    else
    {
        const float weight = record.gravityWeight;
        const TimeManager* time = TimeManagerInstance();
        const float inverseDelta = time != nullptr ? time->GetInverseDeltaTime() : 0.0f;
        // In the body's own frame the step keeps its x and z and its y blends with the body's
        // current fall.
        const physx::PxQuat frame = m_Actor->getGlobalPose().q;
        physx::PxVec3 velocity = frame.rotateInv(ToPx(delta * inverseDelta));
        const physx::PxVec3 fall = frame.rotateInv(m_Actor->getLinearVelocity());
        // A weight of 1 keeps the body's real fall and 0 takes the y of the animation. With a
        // weight of 0.25, a fall of -4 and an animated speed of 2, the result is -1 + 1.5 = 0.5.
        velocity.y = fall.y * weight + velocity.y * (1.0f - weight);
        // The weight lets that share of gravity act; the rest is cancelled.
        if (!(m_Actor->getActorFlags() & physx::PxActorFlag::eDISABLE_GRAVITY))
            if (PhysicsManager* manager = GetPhysicsManagerPtr())
                AddForce(manager->GetGravity() * -(1.0f - weight), 0);
        SetVelocity(FromPx(frame.rotate(velocity)));
        MoveRotation(rotation);
    }
    record.handled = 1;
}

// --- life cycle ---------------------------------------------------------------------------------

void Rigidbody::CheckConsistency()
{
    Component::CheckConsistency();
    // The negated comparison also catches a NaN from loaded data.
    if (!(m_Mass >= kMinimumMass))
        m_Mass = kMinimumMass;
}

void Rigidbody::ResetToDefaults()
{
    // With an actor the defaults have to go through the setters, which pass them on; without one,
    // setting the members is enough, since CreateActor reads them later.
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        WakeUp();
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        SetCollisionDetectionMode(0);
        SetDetectCollisions(true);
    }
    m_Interpolate = 0;
}

void Rigidbody::AwakeAfterLoad(int awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    GameObject* go = GetGameObjectPtr();
    const bool active = go != nullptr && go->IsActiveInHierarchy();
    CreateActor(active);
    // CreateActor may have kept an existing actor, which still has the settings from before the
    // load.
    if ((awakeMode & 1) == 0)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationRecord();
    Transform* transform = TransformOf(*this);
    if (active && m_Actor != nullptr && transform != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetWorldPositionAndRotation(position, rotation);
        const physx::PxTransform pose = ToPxTransform(position, rotation);
        m_Actor->setGlobalPose(pose, true);
        // The target is set to the same pose so that no older target moves the body in the next
        // step. From here on the transform leads, and the write-back leaves it alone.
        if (m_IsKinematic && m_InScene)
        {
            m_Actor->setKinematicTarget(pose);
            SetTransformDriven();
        }
    }
    // A dynamic body that kept the mark would be skipped by the write-back, and its transform
    // would stand still.
    if (!m_IsKinematic)
        ClearTransformDriven();
    if (awakeMode & 8)
        SendForceRecreateCollider();
    // Comes last because it depends on m_InScene, which CreateActor settles.
    UpdateDepthList();
}

void Rigidbody::OnDeactivated(int deactivationMode)
{
    // Swaps the actor for one outside the scene that keeps settings and velocities for a later
    // return.
    if (deactivationMode != 2)
        CreateActor(false);
    // Needed even when the actor stays, so that the write-back no longer visits the body.
    m_DepthNode.Unlink();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetTriggerPairsOfRigidbody(this);
}

void Rigidbody::OnMessageMaskChanged(int mask)
{
    if (m_Actor == nullptr)
        return;
    // Pairs found while nobody wanted stay messages were filed apart and get none, so they have to
    // be promoted now that the mask asks for them.
    if ((mask & (1 << 9)) != 0)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->PromoteTriggerPairsOfRigidbody(this);
    ForEachShape(*m_Actor, [mask](physx::PxShape& shape) {
        physx::PxFilterData data = shape.getSimulationFilterData();
        // The layer in the low 8 bits stays and the report bits are replaced, not added to, so a
        // message that lost its receiver is no longer requested.
        data.word0 = (data.word0 & 0xFFu) | ContactReportBitsForMask(mask);
        shape.setSimulationFilterData(data);
    });
}

void Rigidbody::TransformChanged(int mask)
{
    Transform* transform = TransformOf(*this);
    if (m_Actor == nullptr || transform == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool transformMessages = manager == nullptr || manager->GetTransformMessageEnabled();
    // While the flag is off, changes come from the manager's own pose writes, and an awake dynamic
    // actor already holds its result. A sleeping body still goes on: it may have been carried
    // along by a parent that was written.
    if (!m_IsKinematic && !transformMessages && !m_Actor->isSleeping())
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetWorldPositionAndRotation(position, rotation);
    const bool moved = (mask & kChangedPosition) != 0;
    const bool turned = (mask & kChangedRotation) != 0;
    physx::PxTransform pose = m_Actor->getGlobalPose();
    int which = 0;
    // A move or a turn alone replaces just that half, and the other keeps the actor's simulated
    // value. A change of scale takes the whole pose, even if neither of the other bits is set.
    if ((moved && turned) || (mask & kChangedScale))
    {
        pose = ToPxTransform(position, rotation);
        which = 1;
    }
    else if (turned)
    {
        pose.q = physx::PxQuat(rotation.x, rotation.y, rotation.z, rotation.w);
        which = 2;
    }
    else if (moved)
    {
        pose.p = ToPx(position);
        which = 3;
    }
    else
        return;
    if (m_IsKinematic)
    {
        if ((mask & 0x10) == 0)
            m_Actor->setGlobalPose(pose, true);
        // A partial change goes through the methods that keep the other half of a pending target;
        // a full pose can replace the target outright.
        if (which == 1 && m_InScene)
            m_Actor->setKinematicTarget(pose);
        else if (which == 2)
            SetKinematicTargetRotation(rotation);
        else if (which == 3)
            SetKinematicTargetPosition(position);
        // Marks the transform as the source, so that WriteBackBodies does not write the actor's
        // pose over it.
        SetTransformDriven();
        return;
    }
    m_Actor->setGlobalPose(pose, true);
    // The body has jumped, so blending from the pose remembered before the jump would show it
    // sliding there.
    RestartInterpolation();
}

namespace
{
void HandleBodyTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(data.intValue);
}

void HandleBodyAnimatorMove(Object* receiver, int32_t, MessageData& data)
{
    // The sender's own record is passed on, not a copy, so it sees the handled mark that
    // ApplyRootMotion sets.
    static_cast<Rigidbody*>(receiver)->ApplyRootMotion(*static_cast<AnimatorMoveRecord*>(data.recordValue));
}
} // namespace

void Rigidbody::RegisterMessageHandlers()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleBodyTransformChanged, kMessageDataInt);
    RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &HandleBodyAnimatorMove, kMessageDataAnimatorMoveBuiltin);
}

OLVEX_IMPLEMENT_SERIALIZE(Rigidbody)
