/*
 * Creates and destroys the collider's PhysX shape and picks the actor that carries it. Create,
 * supplied by the subclass, passes its geometry to FinalizeCreate, which finds a Rigidbody or
 * makes a static actor, calls CreateShape for flags and filter words, and then places the shape.
 * The actor's userData decides ownership throughout: a Rigidbody pointer means the actor is the
 * body's, null means it belongs to this collider. A null m_Shape means nothing exists in the kit,
 * and the setters then just store their values. Messages about layers, transforms and forced
 * rebuilds enter through the handlers at the end.
 */
#include "Runtime/Physics/Collider.h"

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr const char* kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

uint32_t LowAddressWord(const Collider* collider)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(collider));
}

uint32_t HighAddressWord(const Collider* collider)
{
    // Widening to 64 bits before the shift keeps it defined where pointers have 32 bits; the
    // result is then 0.
    return static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(collider)) >> 32);
}

} // namespace

Collider* ColliderOfFilterWords(const physx::PxFilterData& data)
{
    // Word 3 = 0x1 and word 1 = 0x20 give the address 0x100000020.
    return reinterpret_cast<Collider*>(static_cast<uintptr_t>((static_cast<uint64_t>(data.word3) << 32) | data.word1));
}

// Bit 0 wins over bit 1: masks 1 and 3 both give 0x21C00, mask 2 gives 0x21400, mask 4 gives 0.
uint32_t ContactReportBitsForMask(int mask)
{
    if (mask & 1)
        return 0x21C00u;
    if (mask & 2)
        return 0x21400u;
    return 0;
}

physx::PxTransform ToPxTransform(const Vector3f& position, const Quaternionf& rotation)
{
    return physx::PxTransform(ToPx(position), physx::PxQuat(rotation.x, rotation.y, rotation.z, rotation.w));
}

Collider::Collider(int memoryLabel, ObjectCreationMode mode)
    : Component(memoryLabel, mode), m_Shape(nullptr), m_IsTrigger(false), m_Enabled(true),
      m_IgnoredColliders(kMemPhysics),
      m_ContactOffset(GetPhysicsManagerPtr() != nullptr ? GetPhysicsManagerPtr()->GetDefaultContactOffset() : 0.0f)
{
}

// Releases no shape and leaves no ignore set. Cleanup and OnDeactivated do that work and have to
// run before the object goes away.
Collider::~Collider() = default;

Transform* Collider::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
}

// --- life cycle ---------------------------------------------------------------------------------

void Collider::AwakeAfterLoad(int awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    // A shape that outlived the load still has the old settings, so they are applied again. A
    // shape made by CreateIfNeeded below gets them in CreateShape instead.
    if (m_Shape != nullptr)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
    UpdateRigidbodyMass();
}

void Collider::OnDeactivated(int deactivationMode)
{
    (void)deactivationMode;
    Cleanup();
    // The sets hold raw pointers and each pair is stored on both sides, so this collider must be
    // taken out of every peer's set before its own is cleared. Otherwise a peer would keep a
    // pointer to a collider that may be destroyed.
    for (Collider* other : m_IgnoredColliders)
    {
        auto it = std::lower_bound(other->m_IgnoredColliders.begin(), other->m_IgnoredColliders.end(), this);
        // lower_bound gives the insertion point when the entry is absent, so the element itself
        // must be compared before erasing.
        if (it != other->m_IgnoredColliders.end() && *it == this)
            other->m_IgnoredColliders.erase(it);
    }
    m_IgnoredColliders.clear();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetTriggerPairsOfCollider(this);
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    // One path serves both directions: after disabling, CreateIfNeeded sees m_Enabled false and
    // leaves the collider without a shape.
    Cleanup();
    CreateIfNeeded();
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    physx::PxRigidActor* actor = m_Shape->getActor();
    // A body's actor may carry other shapes, so just this one is detached. A static actor was made
    // for this shape alone, and releasing it takes the shape with it.
    if (actor->userData != nullptr)
        actor->detachShape(*m_Shape, true);
    else
        actor->release();
    m_Shape = nullptr;
}

void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    // Create searches for the body afresh, so a rebuild can also move the shape to a different
    // actor.
    Create(nullptr);
}

void Collider::CreateIfNeeded()
{
    GameObject* go = GetGameObjectPtr();
    if (m_Shape == nullptr && go != nullptr && go->IsActiveInHierarchy() && m_Enabled)
        Create(nullptr);
}

Rigidbody* Collider::GetRigidbody() const
{
    if (m_Shape == nullptr)
        return nullptr;
    // This is the body that carries the shape now. FindAttachedRigidbody tells which one should
    // carry it, and TransformChanged compares the two after a change of parent.
    return static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

// --- actor choice and shape ---------------------------------------------------------------------

Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignore) const
{
    // A body that is ignored or inactive does not end the search, which goes on to the next
    // ancestor. With bodies on the parent and the grandparent the parent's is taken; if that one
    // is passed as ignore, the grandparent's is.
    auto candidate = [ignore](GameObject* go) -> Rigidbody* {
        if (go == nullptr)
            return nullptr;
        Rigidbody* body = static_cast<Rigidbody*>(go->FindComponentExact(kClassID_Rigidbody));
        if (body == nullptr || body == ignore || body->GetGameObjectPtr() == nullptr ||
            !body->GetGameObjectPtr()->IsActiveInHierarchy())
            return nullptr;
        return body;
    };
    if (Rigidbody* own = candidate(GetGameObjectPtr()))
        return own;
    Transform* transform = GetTransformPtr();
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr; t = t->GetParent())
        if (Rigidbody* body = candidate(t->GetGameObjectPtr()))
            return body;
    return nullptr;
}

physx::PxTransform Collider::GetShapeWorldPose(const Transform& transform) const
{
    Vector3f position;
    Quaternionf rotation;
    transform.GetWorldPositionAndRotation(position, rotation);
    return ToPxTransform(position, rotation);
}

bool Collider::CalculateLocalPose(const Transform& bodyTransform, physx::PxTransform& out) const
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return false;
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    bodyTransform.GetWorldPositionAndRotation(bodyPosition, bodyRotation);
    // World pose of the shape seen from the body: an unrotated body at (1,0,0) and a shape at
    // (3,0,0) give a local position of (2,0,0).
    const physx::PxTransform relative = ToPxTransform(bodyPosition, bodyRotation).getInverse() * GetShapeWorldPose(*transform);
    // On this path out is not written, so ApplyLocalPoseOnBody leaves the shape's earlier pose in
    // place.
    if (!relative.isFinite())
    {
        const std::string message =
            "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. " +
            GetSceneHierarchyPathText(const_cast<Collider*>(this));
        ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID(), 0);
        return false;
    }
    // PhysX expects unit quaternions, and the product of two rotations can drift from unit length
    // by rounding.
    out = physx::PxTransform(relative.p, relative.q.getNormalized());
    return true;
}

void Collider::ApplyLocalPoseOnBody(Rigidbody& body)
{
    GameObject* bodyObject = body.GetGameObjectPtr();
    Transform* bodyTransform = bodyObject != nullptr ? static_cast<Transform*>(bodyObject->FindTransform()) : nullptr;
    physx::PxTransform local;
    if (bodyTransform == nullptr || !CalculateLocalPose(*bodyTransform, local))
        return;
    m_Shape->setLocalPose(local);
    physx::PxRigidDynamic* actor = body.GetActor();
    // PhysX allows wakeUp just for a non-kinematic actor that is in a scene. Without the wake, a
    // sleeping body would not react to its moved shape.
    if (actor != nullptr && actor->getScene() != nullptr &&
        !(actor->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC))
        actor->wakeUp();
}

void Collider::FinalizeCreate(const physx::PxGeometry& geometry, Rigidbody* ignore)
{
    physx::PxPhysics* physics = GetPhysicsSDK();
    if (physics == nullptr)
        return;
    if (Rigidbody* body = FindAttachedRigidbody(ignore))
    {
        // The collider can be created before its body has an actor in the scene, so the body is
        // made to build one now. The actor is fetched again afterwards because that may fail.
        if (body->GetActor() == nullptr || !body->IsInScene())
            body->CreateActor(true);
        physx::PxRigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            ReportLogEntry(kCouldNotCreateActor, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID(), 0);
            return;
        }
        const int mode = body->GetCollisionDetectionMode();
        actor->setRigidBodyFlag(physx::PxRigidBodyFlag::eENABLE_CCD, mode == 1 || mode == 2);
        CreateShape(geometry, *actor, mode, !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        ApplyLocalPoseOnBody(*body);
        // Keeps the mass as it is and recomputes center of mass and inertia to take in the new
        // shape. Triggers are left out because they lack the simulation flag.
        if (body->GetAutomaticMassProperties() && (m_Shape->getFlags() & physx::PxShapeFlag::eSIMULATION_SHAPE) &&
            !(actor->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC))
            physx::PxRigidBodyExt::setMassAndUpdateInertia(*actor, actor->getMass());
        return;
    }
    physx::PxRigidStatic* actor = physics->createRigidStatic(physx::PxTransform());
    if (actor == nullptr)
    {
        ReportLogEntry(kCouldNotCreateActor, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID(), 0);
        return;
    }
    // Null marks the actor as the collider's own. It is set before CreateShape, which reads
    // userData to find the body, and later decides between release and detach in Cleanup.
    actor->userData = nullptr;
    CreateShape(geometry, *actor, 0, false);
    // Cleanup reaches the actor through m_Shape, so without a shape this is the last chance to
    // release it.
    if (m_Shape == nullptr)
    {
        actor->release();
        return;
    }
    // The actor was made at the identity pose, so it is placed before it joins the scene;
    // otherwise it would enter at the origin.
    UpdateStaticPose();
    if (physx::PxScene* scene = GetPhysicsScene())
        scene->addActor(*actor);
    // CreateShape has already written the report bits, but this call also lets the manager promote
    // the collider's trigger pairs when bit 9 is set.
    if (GameObject* go = GetGameObjectPtr())
        OnMessageMaskChanged(go->GetMessageMask());
}

namespace
{
physx::PxMaterial* MaterialForShape()
{
    // No physic-material class exists: every shape takes the kit's first (default) material.
    physx::PxMaterial* material = nullptr;
    // Stays null when the kit has no material. Needs a live SDK: FinalizeCreate checks for it, and
    // SetMaterial comes here just when a shape exists.
    GetPhysicsSDK()->getMaterials(&material, 1);
    return material;
}
} // namespace

void Collider::CreateShape(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int collisionDetectionMode,
                           bool collisionsDisabled)
{
    // Returning early leaves m_Shape null, which FinalizeCreate tests after the call.
    physx::PxMaterial* material = MaterialForShape();
    if (material == nullptr)
        return;
    GetPhysicsFoundation()->setErrorLevel(physx::PxErrorCode::eMASK_ALL);
    m_Shape = actor.createShape(geometry, *material,
                                physx::PxShapeFlag::eSIMULATION_SHAPE | physx::PxShapeFlag::eSCENE_QUERY_SHAPE |
                                    physx::PxShapeFlag::eVISUALIZATION);
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;

    ApplyShapeFlags();

    GameObject* go = GetGameObjectPtr();
    Rigidbody* body = static_cast<Rigidbody*>(actor.userData);
    // Receivers on the body's object also count, so a script beside the Rigidbody can get contacts
    // of a collider on a child object.
    int mask = go != nullptr ? go->GetMessageMask() : 0;
    if (body != nullptr && body->GetGameObjectPtr() != nullptr)
        mask |= body->GetGameObjectPtr()->GetMessageMask();
    // Layer 5 with mask 2 gives 0x21405.
    const uint32_t word0 = (go != nullptr ? (go->GetLayer() & 0xFFu) : 0u) | ContactReportBitsForMask(mask);
    // Mode 2 on a dynamic actor gives 12 | 2 = 14; a static actor is created with mode 0 and gets
    // 1.
    uint32_t word2 = collisionDetectionMode == 1 ? 4u : (collisionDetectionMode == 2 ? 12u : 0u);
    word2 |= actor.getType() == physx::PxActorType::eRIGID_DYNAMIC ? 2u : 1u;
    m_Shape->setSimulationFilterData(physx::PxFilterData(word0, LowAddressWord(this), word2, HighAddressWord(this)));
    m_Shape->setQueryFilterData(physx::PxFilterData(word0, LowAddressWord(this), 0, HighAddressWord(this)));
    m_Shape->setRestOffset(0.0f);
    m_Shape->setContactOffset(m_ContactOffset);
    // Has to follow setSimulationFilterData, which replaces all four words and would wipe the 0x10
    // bit.
    SetCollisionsDisabled(collisionsDisabled);
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    ApplyShapeFlags();
    // A trigger does not take part in simulation, so switching changes which shapes count toward
    // the body's mass distribution.
    UpdateRigidbodyMass();
}

void Collider::ApplyShapeFlags()
{
    physx::PxShapeFlags flags = m_Shape->getFlags();
    // Clears the simulation, query and trigger bits, then sets the last two. PhysX does not accept
    // simulation and trigger on one shape. The visualization bit survives: 0xB becomes 0xE.
    if (m_IsTrigger)
        flags = (flags & ~7u) | physx::PxShapeFlag::eSCENE_QUERY_SHAPE | physx::PxShapeFlag::eTRIGGER_SHAPE;
    else
    {
        physx::PxRigidActor* actor = m_Shape->getActor();
        const physx::PxGeometryType::Enum type = m_Shape->getGeometryType();
        physx::PxRigidDynamic* dynamic = actor->isRigidDynamic();
        // PhysX does not simulate triangle meshes or height fields on a dynamic actor unless it is
        // kinematic, so these shapes stay available to scene queries alone.
        const bool meshOnMovingBody =
            dynamic != nullptr &&
            (type == physx::PxGeometryType::eTRIANGLEMESH || type == physx::PxGeometryType::eHEIGHTFIELD) &&
            !(dynamic->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC);
        flags = meshOnMovingBody ? (flags & ~physx::PxShapeFlag::eSIMULATION_SHAPE)
                                 : (flags | physx::PxShapeFlag::eSIMULATION_SHAPE);
        flags = (flags | physx::PxShapeFlag::eSCENE_QUERY_SHAPE) & ~physx::PxShapeFlag::eTRIGGER_SHAPE;
    }
    // The flags are worked out in a local value and written in one call, so the shape never passes
    // through a mix that PhysX refuses.
    m_Shape->setFlags(static_cast<physx::PxShapeFlags>(flags));
}

void Collider::SetCollisionsDisabled(bool disabled)
{
    if (m_Shape == nullptr)
        return;
    // The words are read back and changed in place so that layer, address and collision mode
    // survive: word 2 = 14 becomes 0x1E when disabled and 14 again when enabled.
    physx::PxFilterData data = m_Shape->getSimulationFilterData();
    data.word2 = disabled ? (data.word2 | 0x10u) : (data.word2 & ~0x10u);
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetMaterial(PPtr<Object> material)
{
    if (!SupportsMaterial())
        ReportLogEntryFormat(kLogModeError, GetInstanceID(), __FILE__, __LINE__,
                             "Setting the Material property is not supported for Colliders of type %s.",
                             GetClassNameOfID(ClassIDOfInstance()));
    if (material != m_Material)
        m_Material = material;
    // The stored reference does not choose the kit material; the shape is given the default one
    // whatever was passed.
    if (m_Shape != nullptr)
        if (physx::PxMaterial* kitMaterial = MaterialForShape())
            m_Shape->setMaterials(&kitMaterial, 1);
}

void Collider::UpdateRigidbodyMass()
{
    // A static actor has no mass, so without a body nothing happens.
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

void Collider::UpdateStaticPose()
{
    Transform* transform = GetTransformPtr();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetWorldPositionAndRotation(position, rotation);
    // The world pose goes on the actor, not on the shape's local pose. That is possible because a
    // static actor carries just this collider's shape.
    m_Shape->getActor()->setGlobalPose(ToPxTransform(position, rotation), true);
}

void Collider::TransformChanged(int mask)
{
    // A new parent matters here when it changes the body that should carry the shape. A move
    // between parents under the same body keeps the shape, and its pose is left to the subclass.
    if ((mask & kChangedParent) && m_Shape != nullptr && GetRigidbody() != FindAttachedRigidbody(nullptr))
        ReCreate();
}

ColliderBounds Collider::GetBounds() const
{
    // Without a shape the bounds are a point: zero extents at the transform's position.
    if (m_Shape == nullptr)
    {
        Transform* transform = GetTransformPtr();
        return ColliderBounds{transform != nullptr ? transform->GetWorldPosition() : Vector3f(), Vector3f()};
    }
    physx::PxBoxGeometry geometry;
    m_Shape->getBoxGeometry(geometry);
    // Actor pose times local pose is the shape's world pose for static and body shapes alike. The
    // factor 1.0 asks for bounds without enlargement.
    const physx::PxBounds3 bounds = physx::PxGeometryQuery::getWorldBounds(
        geometry, m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose(), 1.0f);
    return ColliderBounds{FromPx(bounds.getCenter()), FromPx(bounds.getExtents())};
}

// --- filters ------------------------------------------------------------------------------------

void Collider::OnMessageMaskChanged(int mask)
{
    // Shapes on a body are left alone, since their word 0 is built from two objects' masks and
    // this mask covers one.
    if (m_Shape == nullptr || m_Shape->getActor()->userData != nullptr)
        return;
    if ((mask & (1 << 9)) != 0)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->PromoteTriggerPairsOfCollider(this);
    physx::PxFilterData data = m_Shape->getSimulationFilterData();
    // Keeps the layer and replaces the rest: 0x21405 with mask 1 becomes 0x21C05.
    data.word0 = (data.word0 & 0xFFu) | ContactReportBitsForMask(mask);
    m_Shape->setSimulationFilterData(data);
}

void Collider::RefreshLayerFilterData()
{
    GameObject* go = GetGameObjectPtr();
    if (m_Shape == nullptr || go == nullptr)
        return;
    physx::PxFilterData simulation = m_Shape->getSimulationFilterData();
    physx::PxFilterData query = m_Shape->getQueryFilterData();
    // The reverse of OnMessageMaskChanged: the report bits stay and the layer is replaced, so
    // 0x21405 moved to layer 8 becomes 0x21408. The query data gets the same word, while each
    // keeps its own word 2.
    const uint32_t word0 = (simulation.word0 & ~0xFFu) | (go->GetLayer() & 0xFFu);
    simulation = physx::PxFilterData(word0, LowAddressWord(this), simulation.word2, HighAddressWord(this));
    query = physx::PxFilterData(word0, LowAddressWord(this), query.word2, HighAddressWord(this));
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

bool Collider::IsIgnoring(const Collider* other) const
{
    // The search relies on the address order that IgnoreCollision maintains. The cast just matches
    // the element type, and the pointer is compared but not followed.
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(other));
}

void Collider::IgnoreCollision(Collider* other, bool ignore)
{
    if (other == nullptr || other == this)
        return;
    // Both sides are updated so that IsIgnoring gives the same answer whichever collider is asked.
    for (auto [self, peer] : {std::pair<Collider*, Collider*>{this, other}, std::pair<Collider*, Collider*>{other, this}})
    {
        auto it = std::lower_bound(self->m_IgnoredColliders.begin(), self->m_IgnoredColliders.end(), peer);
        // Makes repeated calls harmless: a pair is not added twice, and removing an absent one
        // changes nothing.
        const bool present = it != self->m_IgnoredColliders.end() && *it == peer;
        if (ignore && !present)
        {
            // push_back may reallocate and invalidate the iterator, so the position is kept as an
            // index. Inserting 20 into [10, 30] gives index 1, then [10, 30, 20], and the rotation
            // turns that into [10, 20, 30].
            const size_t index = static_cast<size_t>(it - self->m_IgnoredColliders.begin());
            self->m_IgnoredColliders.push_back(peer);
            std::rotate(self->m_IgnoredColliders.begin() + index, self->m_IgnoredColliders.end() - 1,
                        self->m_IgnoredColliders.end());
        }
        else if (!ignore && present)
            self->m_IgnoredColliders.erase(it);
    }
}

// --- messages -----------------------------------------------------------------------------------

namespace
{
void HandleLayersChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<Collider*>(receiver)->RefreshLayerFilterData();
}

void HandleForceRecreate(Object* receiver, int32_t, MessageData&)
{
    Collider* collider = static_cast<Collider*>(receiver);
    GameObject* go = collider->GetGameObjectPtr();
    // Calls Create and not ReCreate, which would do nothing for a collider without a shape. Create
    // removes an existing shape itself.
    if (go != nullptr && go->IsActiveInHierarchy() && collider->GetEnabled())
        collider->Create(nullptr);
}

void HandleTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    // The call is virtual, so a box runs its own override, which also handles scale and pose.
    static_cast<Collider*>(receiver)->TransformChanged(data.intValue);
}
} // namespace

void Collider::RegisterMessageHandlers()
{
    RegisterMessageHandler(kClassID, kOnLayersChanged, &HandleLayersChanged, 0);
    RegisterMessageHandler(kClassID, kForceRecreateCollider, &HandleForceRecreate, 0);
    // The mask travels as the message's integer, which the handler reads from intValue; the other
    // two handlers ignore their data.
    RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageDataInt);
}

OLVEX_IMPLEMENT_SERIALIZE(Collider)
