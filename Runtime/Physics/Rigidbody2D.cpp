/*
 * Keeps one Box2D body in step with the stored fields of its component. AwakeAfterLoad checks the
 * fields and calls CreateBody; from then on the setters store a value first and pass it to the
 * body if there is one, until DestroyBody takes it away. The mass reset and UpdateConstraints call
 * each other: a new centre of mass needs new freeze joints, and a change of fixed rotation needs a
 * new mass. Transform changes reach the body through TransformChanged, which compares them with
 * m_Written, the pose last exchanged. Root motion becomes a velocity for one step, and
 * ApplyPendingVelocities must run afterwards to give the body back its own spin and angular drag.
 */
#include "Runtime/Physics/Rigidbody2D.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// Infinities end at a bound, while NaN passes both comparisons and comes back unchanged.
float ClampBody2D(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

// Reads intValue, which matches the kMessageDataInt kind given in RegisterMessageHandlers; the two
// must change together.
void HandleBody2DTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->TransformChanged(data.intValue);
}

// The record is passed by pointer and written to: ApplyRootMotion marks it as handled for whoever
// sent it.
void HandleBody2DAnimatorMove(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->ApplyRootMotion(*static_cast<AnimatorMoveRecord*>(data.recordValue));
}

// The colliders under a game object, depth first over active children.
template <class Visit>
void ForEachCollider2DBelow(Transform& root, Visit visit)
{
    dynamic_array<Transform*> pending(kMemTempAlloc);
    pending.push_back(&root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        GameObject* go = transform->GetGameObjectPtr();
        // Skipping here also leaves out the whole subtree, since children are pushed only further
        // down.
        if (go == nullptr || !go->IsActiveInHierarchy())
            continue;
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (IsDerivedFromClassID(go->GetComponentClassIDAtIndex(i), kClassID_Collider2D))
                visit(*static_cast<Collider2D*>(go->GetComponentAtIndex(i)));
        // Pushed in reverse so that the stack gives them back in child order: for children A and
        // B, A and everything under it is visited before B.
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            pending.push_back(transform->GetChild(i));
    }
}
} // namespace

// The engine's mass reset in place of Box2D's: a body weighs m_Mass wherever its fixtures are, its
// centre is the fixtures' area-weighted centroid and its inertia theirs scaled to m_Mass. Box2D
// calls this (through its PLT) after creating or destroying a fixture, changing the type and
// changing fixed rotation. A dynamic body without a Rigidbody2D keeps Box2D's own rule.
void b2Body::ResetMassData()
{
    // Everything is cleared first because the static and kinematic case returns with these zeros;
    // an inverse mass of 0 is how Box2D marks a body that forces cannot move.
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();
    if (m_type == b2_staticBody || m_type == b2_kinematicBody)
    {
        // With the local centre at zero, the world centre is the body's origin, so both ends of
        // the sweep are put there.
        m_sweep.c0 = m_xf.p;
        m_sweep.c = m_xf.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }
    float total = 0.0f;
    float inertia = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    for (b2Fixture* fixture = m_fixtureList; fixture != nullptr; fixture = fixture->m_next)
    {
        if (fixture->m_density == 0.0f)
            continue;
        // Triggers add neither mass nor inertia, so they cannot shift the centre. A fixture
        // without a collider still counts.
        const Collider2D* collider = reinterpret_cast<const Collider2D*>(fixture->m_userData.pointer);
        if (collider != nullptr && collider->GetIsTrigger())
            continue;
        b2MassData data;
        fixture->GetMassData(&data);
        total += data.mass;
        centre += data.mass * data.center;
        // Box2D gives each fixture's inertia about the body's origin, not about the fixture's own
        // centre, so the values can be summed directly and moved to the common centre later.
        inertia += data.I;
    }
    if (total > 0.0f)
        centre *= 1.0f / total;
    else
    {
        // Nothing had weight: a total of 1 keeps the divisions below defined, and the centre stays
        // at the body's origin. With no inertia either, the rotational value below falls back to
        // 1.
        total = 1.0f;
        centre.SetZero();
    }
    Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(m_userData.pointer);
    const float mass = owner != nullptr ? owner->GetMass() : total;
    if ((m_flags & e_fixedRotationFlag) != 0)
    {
        m_mass = mass;
        m_invMass = 1.0f / mass;
        m_I = 0.0f;
        m_invI = 0.0f;
    }
    else
    {
        // The parallel axis rule moves the inertia from the origin to the centroid, then mass /
        // total scales it. Masses 1 at x = 0 and 3 at x = 4 give total 4 and centre 3; with a
        // summed inertia of 49 that leaves 49 - 4 * 9 = 13, and an m_Mass of 8 makes it 26. The
        // centre must already be divided by the total here.
        float rotational = 1.0f;
        if (inertia > 0.0f)
            rotational = owner != nullptr ? (mass / total) * (inertia - total * b2Dot(centre, centre))
                                          : inertia - total * b2Dot(centre, centre);
        m_mass = mass;
        m_invMass = 1.0f / mass;
        m_I = rotational;
        m_invI = rotational > 0.0f ? 1.0f / rotational : 0.0f;
    }
    // The linear velocity belongs to the centre of mass, so when the centre moves it must gain the
    // spin's share, or the body's motion would jump. With a spin of 2 and a centre moved by (1,
    // 0), (0, 2) is added. The old centre has to be read before the sweep is overwritten.
    const b2Vec2 oldCentre = m_sweep.c;
    m_sweep.localCenter = centre;
    m_sweep.c0 = m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_linearVelocity += b2Cross(m_angularVelocity, m_sweep.c - oldCentre);
    if (owner != nullptr)
        owner->UpdateConstraints(false);
}

// Finds the nearest active body, starting with the object itself and going up through the parents.
// An ignored body or one on an inactive object does not end the search; the next ancestor is
// tried. Returns null when there is none.
Rigidbody2D* FindRigidbody2DInParents(GameObject* go, Rigidbody2D* ignore)
{
    auto candidate = [ignore](GameObject* owner) -> Rigidbody2D* {
        if (owner == nullptr)
            return nullptr;
        Rigidbody2D* body = static_cast<Rigidbody2D*>(owner->FindComponentExact(kClassID_Rigidbody2D));
        if (body == nullptr || body == ignore || body->GetGameObjectPtr() == nullptr ||
            !body->GetGameObjectPtr()->IsActiveInHierarchy())
            return nullptr;
        return body;
    };
    if (go == nullptr)
        return nullptr;
    if (Rigidbody2D* own = candidate(go))
        return own;
    Transform* transform = static_cast<Transform*>(go->FindTransform());
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr; t = t->GetParent())
        if (Rigidbody2D* body = candidate(t->GetGameObjectPtr()))
            return body;
    return nullptr;
}

Rigidbody2D::Rigidbody2D(int memoryLabel, ObjectCreationMode mode)
    : Component(memoryLabel, mode), m_Mass(1.0f), m_LinearDrag(0.0f), m_AngularDrag(0.05f), m_GravityScale(1.0f),
      m_IsKinematic(false), m_Constraints(0), m_Interpolate(kInterpolateNone), m_SleepingMode(1),
      m_CollisionDetection(0), m_Body(nullptr), m_FreezeXJoint(nullptr), m_FreezeYJoint(nullptr), m_Previous{},
      m_Written{}, m_Current{}, m_SavedAngularVelocity(0.0f), m_Writing(false), m_PoseValid(false),
      m_AngularRestorePending(false)
{
    // The list nodes point back to their owner, so a walk over a list can get from node to body.
    m_DepthNode.owner = this;
    m_InterpolationNode.owner = this;
}

// Unlinking keeps the lists from pointing into freed memory. The Box2D body is not released here
// but in DestroyBody.
Rigidbody2D::~Rigidbody2D()
{
    m_DepthNode.Unlink();
    m_InterpolationNode.Unlink();
}

Transform* Rigidbody2D::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
}

void Rigidbody2D::CheckConsistency()
{
    Component::CheckConsistency();
    // An infinite value is already brought to a bound here, so only NaN is left for the finite
    // checks below. The lower mass bound also keeps 1 / mass finite in the mass reset.
    m_Mass = ClampBody2D(m_Mass, 0.0001f, 1000000.0f);
    m_LinearDrag = ClampBody2D(m_LinearDrag, 0.0f, 1000000.0f);
    m_AngularDrag = ClampBody2D(m_AngularDrag, 0.0f, 1000000.0f);
    m_GravityScale = ClampBody2D(m_GravityScale, -1000000.0f, 1000000.0f);
    // NaN fails every comparison above: stored non-finite values take the defaults.
    if (!std::isfinite(m_Mass))
        m_Mass = 1.0f;
    if (!std::isfinite(m_LinearDrag))
        m_LinearDrag = 0.0f;
    if (!std::isfinite(m_AngularDrag))
        m_AngularDrag = 0.05f;
    if (!std::isfinite(m_GravityScale))
        m_GravityScale = 1.0f;
    // Modes out of range take the default, not the nearest valid value: a sleeping mode of 7
    // becomes 1, not 2.
    if (m_Interpolate > 2)
        m_Interpolate = kInterpolateNone;
    if (m_SleepingMode > 2)
        m_SleepingMode = 1;
    if (m_CollisionDetection > 1)
        m_CollisionDetection = 0;
}

// Sets the same values as the constructor but touches the stored fields only; nothing is passed to
// an existing body here.
void Rigidbody2D::ResetToDefaults()
{
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_Constraints = 0;
    m_Interpolate = kInterpolateNone;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
}

void Rigidbody2D::CreateBody()
{
    b2World* world = GetBox2DWorld();
    // A second call while a body exists does nothing, so callers need not keep count.
    if (m_Body != nullptr || world == nullptr)
        return;
    b2BodyDef definition;
    definition.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    definition.linearDamping = m_LinearDrag;
    definition.angularDamping = m_AngularDrag;
    definition.gravityScale = m_GravityScale;
    definition.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    // Mode 0 forbids sleep, 1 allows it and starts awake, 2 allows it and creates the body asleep.
    definition.allowSleep = m_SleepingMode != 0;
    definition.awake = m_SleepingMode != 2;
    definition.bullet = m_CollisionDetection == 1;
    definition.enabled = true;
    // This pointer is how the mass reset finds its owner and so m_Mass; without it the body would
    // weigh what its fixtures' densities give.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    GameObject* go = GetGameObjectPtr();
    Transform* transform = GetTransformPtr();
    // Without an active object and a transform the body starts at the origin with angle 0. Box2D
    // takes only x, y and the turn about z; m_Written keeps the full pose.
    if (go != nullptr && go->IsActiveInHierarchy() && transform != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetWorldPositionAndRotation(position, rotation);
        definition.position.Set(position.x, position.y);
        definition.angle = ZAngleOfRotation(rotation);
        m_Written = Pose2D{position, rotation};
    }
    m_Body = world->CreateBody(&definition);
    // Creating a body does not run the mass reset, so a body without fixtures would have no mass
    // of its own. It must come after m_Body is set, because UpdateConstraints, called from inside
    // it, returns at once while m_Body is null.
    m_Body->ResetMassData();
    m_PoseValid = false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(*this);
}

void Rigidbody2D::AwakeAfterLoad(int awakeMode)
{
    CheckConsistency();
    Component::AwakeAfterLoad(awakeMode);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy() && m_Body == nullptr)
        CreateBody();
    // Passes the stored fields to the body again, including one that existed before this call.
    // Mode 1 and modes with bit 4 skip this.
    if (awakeMode != 1 && (awakeMode & 4) == 0)
    {
        // For a dynamic body this also rebuilds the freeze joints, so loaded constraints take
        // effect. If SetIsKinematic changes the type below, Box2D runs the reset again.
        if (m_Body != nullptr)
            m_Body->ResetMassData();
        if (m_Body != nullptr)
        {
            m_Body->SetLinearDamping(m_LinearDrag);
            // While a root motion turn is pending the damping has to stay 0;
            // ApplyPendingVelocities sets the stored drag afterwards.
            if (!m_AngularRestorePending)
                m_Body->SetAngularDamping(m_AngularDrag);
        }
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        m_PoseValid = false;
        if (m_Body != nullptr)
            m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepingMode(m_SleepingMode);
    }
    if (awakeMode & 4)
        RecreateAttachedColliders();
}

void Rigidbody2D::OnDeactivated(int deactivationMode)
{
    DestroyBody(deactivationMode);
}

void Rigidbody2D::DestroyBody(int operation)
{
    (void)operation;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetFixtureList() != nullptr)
    {
        // Works on a copied list, because rebuilding or destroying fixtures changes the body's own
        // fixture list during the loop.
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        GetAttachedColliders(colliders);
        GameObject* go = GetGameObjectPtr();
        // If the game object stays active, only the body is going and its colliders are rebuilt;
        // otherwise their fixtures are just removed.
        const bool active = go != nullptr && go->IsActiveInHierarchy() && !go->IsBeingDestroyed();
        for (Collider2D* collider : colliders)
        {
            if (active)
                collider->Recreate(false, this);
            else
                collider->DestroyFixtures(false);
        }
    }
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->RemoveRigidbodyContacts(this);
    // The joints must go before the body: Box2D deletes a body's joints along with it, which would
    // leave m_FreezeXJoint and m_FreezeYJoint dangling.
    UpdateConstraints(true);
    if (b2World* world = GetBox2DWorld())
        world->DestroyBody(m_Body);
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
}

void Rigidbody2D::SetMass(float mass)
{
    // The mass reset divides by this value, so zero must not get through: a mass of 0 is stored as
    // 0.0001. The reset also scales the inertia to the new mass.
    m_Mass = ClampBody2D(mass, 0.0001f, 1000000.0f);
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = ClampBody2D(scale, -1000000.0f, 1000000.0f);
    if (m_Body == nullptr)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    // Box2D does not apply gravity to a sleeping body, so it is woken to start falling. A scale of
    // 0 gives no reason to wake it.
    if (m_GravityScale != 0.0f)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    m_Body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    m_Body->SetAwake(true);
    if (!kinematic)
        return;
    // During a pending root motion turn the temporary spin is left alone and the saved one is
    // zeroed, so the spin ends when ApplyPendingVelocities runs. Otherwise the velocities are
    // cleared at once, since Box2D keeps moving a kinematic body by its velocity.
    if (m_AngularRestorePending)
        m_SavedAngularVelocity = 0.0f;
    else
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0.0f);
    }
}

void Rigidbody2D::SetSleepingMode(uint8_t mode)
{
    m_SleepingMode = mode;
    if (m_Body == nullptr)
        return;
    // Modes 1 and 2 act alike here; they differ in CreateBody, which decides whether the body
    // starts asleep.
    m_Body->SetSleepingAllowed(mode != 0);
    if (mode == 0)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetConstraints(int32_t constraints)
{
    m_Constraints = constraints;
    UpdateConstraints(false);
}

// Removes both freeze joints and builds the needed ones anew at the body's present centre. A joint
// holds the place where it was made, so this must run after each change of mass centre or
// teleport. With removeOnly nothing is built.
void Rigidbody2D::UpdateConstraints(bool removeOnly)
{
    if (m_Body == nullptr)
        return;
    // Changing the flag resets the mass, which comes back here with the flag already set.
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
    // The joints are removed only after the flag is set, because the nested call may just have
    // made new ones; they would leak if the pointers were overwritten.
    b2World* world = GetBox2DWorld();
    for (b2Joint** joint : {&m_FreezeXJoint, &m_FreezeYJoint})
        if (*joint != nullptr)
        {
            if (world != nullptr)
                world->DestroyJoint(*joint);
            *joint = nullptr;
        }
    b2Body* ground = GetGroundBody2D();
    if (removeOnly || world == nullptr || ground == nullptr)
        return;
    // A wheel joint holds the body on a line through the anchor but lets it turn. Freezing x
    // therefore uses the y axis as the line, and freezing y the x axis; with both, the lines cross
    // and the centre stays at one point.
    const std::pair<int32_t, b2Vec2> freezes[] = {{kFreezePositionX, b2Vec2(0.0f, 1.0f)},
                                                  {kFreezePositionY, b2Vec2(1.0f, 0.0f)}};
    for (const auto& [bit, axis] : freezes)
    {
        if ((m_Constraints & bit) == 0)
            continue;
        b2WheelJointDef definition;
        definition.Initialize(ground, m_Body, m_Body->GetWorldCenter(), axis);
        // Box2D by default stops collisions between jointed bodies; without this a frozen body
        // would pass through fixtures on the ground body.
        definition.collideConnected = true;
        definition.enableMotor = false;
        definition.maxMotorTorque = 0.0f;
        definition.motorSpeed = 0.0f;
        // No spring: the body slides freely along the axis.
        definition.stiffness = 0.0f;
        definition.damping = 0.0f;
        (bit == kFreezePositionX ? m_FreezeXJoint : m_FreezeYJoint) = world->CreateJoint(&definition);
    }
}

int Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& out) const
{
    if (m_Body == nullptr)
        return 0;
    // Appends to the list and leaves earlier entries alone. A collider with several fixtures shows
    // up several times in a row or scattered, so the new part is sorted by address and made
    // unique: fixtures A, B, A add two entries and return 2.
    const size_t first = out.size();
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        if (Collider2D* collider = UserDataOf<Collider2D>(fixture))
            out.push_back(collider);
    std::sort(out.begin() + first, out.end());
    out.erase(std::unique(out.begin() + first, out.end()), out.end());
    return static_cast<int>(out.size() - first);
}

void Rigidbody2D::RecreateAttachedColliders()
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    // Walks the transforms, not the body's fixtures, so colliders that have no fixture on this
    // body yet are reached too.
    ForEachCollider2DBelow(*transform, [](Collider2D& collider) {
        if (collider.GetEnabled())
            collider.Recreate(false, nullptr);
    });
}

void Rigidbody2D::RefilterAttachedColliders()
{
    if (m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        if (collider->GetEnabled() && !collider->GetUsedByEffector() && !collider->GetFixtures().empty())
            collider->Refilter();
    // Box2D does not update contacts whose bodies are all asleep, so the refiltered ones would
    // wait without this.
    m_Body->SetAwake(true);
}

// Acts at the centre of mass, so it causes no turn, and adds up with other forces until the next
// step. Wakes a sleeping body.
void Rigidbody2D::AddForce(const Vector2f& force)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
}

void Rigidbody2D::TransformChanged(int mask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    const bool syncing = manager == nullptr || manager->GetColliderMessages();
    // Outside syncing, an awake dynamic body keeps its own pose, and changes made while m_Writing
    // is set are not fed back. A kinematic or sleeping body still follows its transform.
    if (!syncing && (m_Writing || (!m_IsKinematic && m_Body->IsAwake())))
        return;
    // Comes before the early return below, so a new parent counts even when the world pose stays
    // the same.
    if ((mask & kChangedParent) && manager != nullptr)
        manager->AddRigidbody(*this);
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const bool positionChanged = (mask & kChangedPosition) != 0;
    const bool rotationChanged = (mask & kChangedRotation) != 0;
    Vector3f position;
    Quaternionf rotation;
    transform->GetWorldPositionAndRotation(position, rotation);
    bool teleport = false;
    // With interpolation on and valid poses, a position within 0.0001 of m_Written on both axes is
    // no teleport: from x = 2, 2.00005 leaves the body alone and 2.001 moves it. In other cases
    // each position change is one. The test needs the old m_Written, which is replaced just below.
    if (positionChanged)
        teleport = !(m_PoseValid && m_Interpolate == kInterpolate &&
                     std::fabs(position.x - m_Written.position.x) <= 0.0001f &&
                     std::fabs(position.y - m_Written.position.y) <= 0.0001f);
    if (!positionChanged && !rotationChanged)
        return;
    m_Written = Pose2D{position, rotation};
    // Starts from the body's own pose, so the part that did not change keeps the simulated value.
    b2Vec2 target = m_Body->GetPosition();
    float angle = m_Body->GetAngle();
    if (positionChanged)
        target.Set(position.x, position.y);
    if (rotationChanged)
        angle = ZAngleOfRotation(rotation);
    if (rotationChanged || teleport)
    {
        m_Body->SetTransform(target, angle);
        RefilterAttachedColliders();
        // The freeze joints are still anchored at the old place and would pull the body back, so
        // they are made again at the new one.
        UpdateConstraints(false);
        if (syncing)
        {
            // Both interpolation poses are set to the new one, so nothing is blended across the
            // jump. A new rotation also ends a pending root motion turn.
            if (teleport)
                InvalidatePoses(true);
            if (rotationChanged)
                ApplyPendingVelocities();
        }
    }
}

void Rigidbody2D::ApplyRootMotion(AnimatorMoveRecord& record)
{
    // The handled mark lets only one receiver use the record, so the same motion is not applied
    // twice.
    if (m_Body == nullptr || record.handled != 0)
        return;
    const Quaternionf target(record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]);
    const float targetAngle = ZAngleOfRotation(target);
    const Vector3f delta(record.deltaPosition[0], record.deltaPosition[1], record.deltaPosition[2]);
    if (m_IsKinematic)
    {
        const b2Vec2 at = m_Body->GetPosition();
        m_Body->SetTransform(b2Vec2(at.x + delta.x, at.y + delta.y), targetAngle);
    }
    else
    {
        const float weight = record.gravityWeight;
        // The weight lets that share of gravity act; the rest is cancelled.
        if (m_GravityScale > 0.0f)
            if (const Physics2DSettings* settings = GetPhysics2DSettings())
            {
                // With weight 0.25, gravity scale 2, mass 3 and gravity -10, the share is -4.5 and
                // the force +45. Against the body's weight of -60 that leaves -15, a quarter.
                const float share = -(1.0f - weight) * m_GravityScale * m_Mass;
                AddForce(Vector2f(settings->GetGravity().x * share, settings->GetGravity().y * share));
            }
        const TimeManager* time = TimeManagerInstance();
        // The motion covers one frame, so it is divided by the frame time: 0.1 units at 50 frames
        // per second become 5 units per second. The fallback for the fixed step is not zero,
        // because the turn is divided by it.
        const float inverseDelta = time != nullptr ? time->GetInverseDeltaTime() : 0.0f;
        const float fixedDelta = time != nullptr ? time->GetFixedDeltaTime() : TimeManager::kDefaultFixedTimestep;
        // In the transform's frame the step keeps its own x and z and its y blends with the
        // body's current fall.
        const b2Vec2 current = m_Body->GetLinearVelocity();
        Vector3f velocity = delta * inverseDelta;
        Vector3f fall(current.x, current.y, 0.0f);
        Transform* transform = GetTransformPtr();
        if (transform != nullptr)
        {
            velocity = transform->InverseTransformDirection(velocity);
            fall = transform->InverseTransformDirection(fall);
        }
        // Weight 1 keeps the body's fall and weight 0 takes the animation's y. With 0.25, a fall
        // of -8 and a step of 2 give -2 + 1.5 = -0.5.
        velocity.y = weight * fall.y + (1.0f - weight) * velocity.y;
        if (transform != nullptr)
            velocity = transform->TransformDirection(velocity);
        m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
        if (velocity.x != 0.0f || velocity.y != 0.0f)
            m_Body->SetAwake(true);
        // The turn is made as a velocity over one fixed step; the next step (or a rotation of the
        // transform) restores the body's own angular velocity and drag.
        const float turn = targetAngle - m_Body->GetAngle();
        // Box2D angles are not kept within one turn, so the difference is wrapped to take the
        // short way: from 3.1 to -3.1 is -6.2, which becomes about 0.083 radians.
        const float wrapped = std::atan2(std::sin(turn), std::cos(turn));
        // Saved only the first time; a second root motion before the restore would otherwise store
        // the temporary spin as the body's own.
        if (!m_AngularRestorePending)
            m_SavedAngularVelocity = m_Body->GetAngularVelocity();
        if (!m_Body->IsFixedRotation())
        {
            m_Body->SetAngularVelocity(wrapped / fixedDelta);
            if (wrapped != 0.0f)
                m_Body->SetAwake(true);
        }
        // Damping would slow the spin during the step, and the turn would fall short of the target
        // angle.
        m_Body->SetAngularDamping(0.0f);
        m_AngularRestorePending = true;
    }
    m_Body->SetAwake(true);
    record.handled = 1;
}

void Rigidbody2D::ShiftPoses()
{
    // Makes the last pose the start of the next interval. From here on TransformChanged may treat
    // tiny moves as no teleport.
    m_Previous = m_Current;
    m_PoseValid = true;
}

void Rigidbody2D::InvalidatePoses(bool copyWritten)
{
    m_PoseValid = false;
    if (copyWritten)
        m_Previous = m_Current = m_Written;
}

void Rigidbody2D::ApplyPendingVelocities()
{
    if (!m_AngularRestorePending || m_Body == nullptr)
        return;
    // Undoes the changes of ApplyRootMotion once; further calls do nothing until the next root
    // motion. The drag is taken from the field, so a value loaded in between counts.
    m_AngularRestorePending = false;
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        m_Body->SetAngularVelocity(m_SavedAngularVelocity);
        if (m_SavedAngularVelocity != 0.0f)
            m_Body->SetAwake(true);
    }
    m_Body->SetAngularDamping(m_AngularDrag);
}

bool Rigidbody2D::IsSleeping() const
{
    // Without a body the answer is false, so false does not prove that a body is awake.
    return m_Body != nullptr && !m_Body->IsAwake();
}

bool Rigidbody2D::IsBodyActive() const
{
    return m_Body != nullptr && m_Body->IsEnabled();
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 v = m_Body->GetLinearVelocity();
    return Vector2f(v.x, v.y);
}

float Rigidbody2D::GetAngularVelocityDegrees() const
{
    if (m_Body == nullptr)
        return 0.0f;
    // During a root motion turn this reports the saved spin, not the temporary one. The factor
    // turns radians into degrees: 2 becomes about 114.6.
    return (m_AngularRestorePending ? m_SavedAngularVelocity : m_Body->GetAngularVelocity()) * 57.29578f;
}

void Rigidbody2D::ResetInvalidBody()
{
    if (m_Body == nullptr)
        return;
    // Puts the body at the origin and at rest, replacing its pose and velocities outright instead
    // of working from the old values.
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0.0f);
    }
}

void Rigidbody2D::RegisterMessageHandlers()
{
    // The data kind named here must fit the field its handler reads, since the handlers cast
    // without a check.
    RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleBody2DTransformChanged, kMessageDataInt);
    RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &HandleBody2DAnimatorMove, kMessageDataAnimatorMoveBuiltin);
}

OLVEX_IMPLEMENT_SERIALIZE(Rigidbody2D)
