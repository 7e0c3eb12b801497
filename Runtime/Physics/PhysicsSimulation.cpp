// The moving half of the physics manager: the filter shader, the kit's event callbacks that
// buffer a step's reports, the fixed step with its write-back, the delivery of trigger and
// collision messages, and the interpolation of bodies between steps.
//
// Sections: [filter] [events] [step] [messages] [interpolation] [cloth]

#include "Runtime/Physics/PhysicsManagers.h"

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsKitAdapters.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Rendering/Meshes/SkinnedMeshRenderer.h"
#include "Services/Math/Rotation.h"
#include "Runtime/Startup/TimeManager.h"

#include <cmath>

namespace
{
// Rigidbody::OnMessageMaskChanged tests this same bit 9 before it promotes a body's trigger pairs.
// The two have to stay equal, or pairs would be promoted for another message than the one
// DeliverTriggerEvents files them by.
constexpr int kTriggerStayReceiverBit = 1 << 9;
constexpr int kVelocityChangeReceiverBit = 1 << 5;
constexpr uint32_t kCollisionsOffBit = 0x10;
constexpr uint32_t kContinuousCoverageMask = 0x3FF3;

Transform* TransformOf(const Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
}

// The receiver of a collider's messages: its attached body, or the collider itself.
Component* BodyOrCollider(Collider* collider)
{
    Rigidbody* body = collider->GetRigidbody();
    return body != nullptr ? static_cast<Component*>(body) : collider;
}

// The argument carries the opposite collider, so a receiver learns whom it met, not which of its
// own shapes was touched.
void Dispatch(Component& target, const MessageIdentifier& message, Collider* data)
{
    MessageData argument = MessageData::Of(kClassID_Collider, data);
    target.DispatchMessage(message, argument);
}

// Null and static actors give zero, so onContact can subtract the two sides without asking what
// kind of actor each one is.
Vector3f LinearVelocityOf(physx::PxRigidActor* actor)
{
    if (actor == nullptr)
        return Vector3f();
    physx::PxRigidDynamic* dynamic = actor->isRigidDynamic();
    return dynamic != nullptr ? FromPx(dynamic->getLinearVelocity()) : Vector3f();
}
} // namespace

// --- [filter] -----------------------------------------------------------------------------------

physx::PxFilterFlags PhysicsSimulationFilterShader(physx::PxFilterObjectAttributes attributes0,
                                                   physx::PxFilterData filterData0,
                                                   physx::PxFilterObjectAttributes attributes1,
                                                   physx::PxFilterData filterData1, physx::PxPairFlags& pairFlags,
                                                   const void* constantBlock, physx::PxU32 constantBlockSize)
{
    (void)constantBlock;
    (void)constantBlockSize;
    // word0 holds the layer in its low 8 bits and the report flags from bit 8 up; word2 holds the
    // collision bits tested below. Without a manager no pair of layers is ignored.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    bool ignored = manager != nullptr &&
                   manager->IgnoresLayerCollision(filterData0.word0 & 0xFF, filterData1.word0 & 0xFF);
    if (!ignored)
    {
        const Collider* collider0 = ColliderOfFilterWords(filterData0);
        const Collider* collider1 = ColliderOfFilterWords(filterData1);
        ignored = collider0 != nullptr && collider1 != nullptr && collider0->IsIgnoring(collider1);
    }
    // One side with its collisions off is enough to drop the pair, since the two words are
    // combined before the test. PhysX filters a suppressed pair again when the filter data of
    // either object changes, which a killed pair would not get.
    if (ignored || ((filterData0.word2 | filterData1.word2) & kCollisionsOffBit) != 0)
        return physx::PxFilterFlag::eSUPPRESS;
    // Flags combine as bits, as the kit's pair flags do.
    physx::PxPairFlags flags = static_cast<physx::PxPairFlags>(((filterData0.word0 | filterData1.word0) >> 8) & 0xFFFF);
    // A trigger on either side makes the whole pair a trigger pair: touches are reported, but no
    // contacts are solved.
    if (((attributes0 | attributes1) & physx::PxFilterObjectFlag::eTRIGGER) != 0)
        flags |= physx::PxPairFlag::eTRIGGER_DEFAULT;
    else
        flags |= physx::PxPairFlag::eCONTACT_DEFAULT;
    // A bit of one side's word, shifted down by 2, has to meet a bit of the other's, and both
    // directions are tried because the kit picks the order of the shapes. Words 0x4 and 0x1 give
    // 0x1 & 0x1 = 1, so the pair gets continuous detection; 0x1 on both sides gives 0 twice and
    // the pair stays discrete.
    const uint32_t coverage =
        ((filterData0.word2 >> 2) & filterData1.word2) | ((filterData1.word2 >> 2) & filterData0.word2);
    if ((coverage & kContinuousCoverageMask) != 0)
        flags |= physx::PxPairFlag::eSOLVE_CONTACT | physx::PxPairFlag::eDETECT_CCD_CONTACT;
    // The flags include the report bits that either side asked for. Words 0x405 and 0x1003 combine
    // to 0x1407; the shift by 8 drops the layers 5 and 3 and leaves 0x14. Interest on one side is
    // therefore enough to have the pair reported.
    pairFlags = flags;
    return physx::PxFilterFlag::eDEFAULT;
}

// --- [events] -----------------------------------------------------------------------------------

void PhysicsManager::onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count)
{
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxTriggerPair& pair = pairs[i];
        // The userData of a removed shape must not be read any more, so no event is made of it.
        // The shape pointers serve just as keys here, to take the pair out of both maps.
        if (pair.flags & (physx::PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | physx::PxTriggerPairFlag::eREMOVED_SHAPE_OTHER))
        {
            const TriggerKey key(pair.triggerShape, pair.otherShape);
            m_TriggerStayPairs.erase(key);
            m_TouchingTriggerPairs.erase(key);
            continue;
        }
        // PhysX calls this while fetchResults runs, when the scene must not be changed. The event
        // is therefore stored, and DeliverTriggerEvents sends the message once the step is over.
        m_TriggerEvents.push_back(TriggerEvent{pair.status, static_cast<Collider*>(pair.triggerShape->userData),
                                               static_cast<Collider*>(pair.otherShape->userData)});
    }
}

// Copies what the receivers need out of the kit's buffers, which are valid only during this
// callback, into records that DeliverCollisionRecords sends after the step.
void PhysicsManager::onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                               physx::PxU32 count)
{
    // Neither the userData nor the velocity of a deleted actor can be read, so the whole report is
    // dropped. A deleted shape, tested below, costs just its own pair.
    if (count == 0 ||
        (header.flags & (physx::PxContactPairHeaderFlag::eDELETED_ACTOR_0 | physx::PxContactPairHeaderFlag::eDELETED_ACTOR_1)))
        return;
    std::vector<physx::PxContactPairPoint> points;
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxContactPair& pair = pairs[i];
        if (pair.flags & (physx::PxContactPairFlag::eDELETED_SHAPE_0 | physx::PxContactPairFlag::eDELETED_SHAPE_1))
            continue;
        CollisionRecord& record = m_CollisionRecords.emplace_back();
        record.events = pair.events;
        record.flipped = 0;
        for (int side = 0; side < 2; ++side)
        {
            record.bodies[side] =
                header.actors[side] != nullptr ? static_cast<Rigidbody*>(header.actors[side]->userData) : nullptr;
            record.colliders[side] =
                pair.shapes[side] != nullptr ? static_cast<Collider*>(pair.shapes[side]->userData) : nullptr;
        }
        // The vector is shared by the pairs of this report to save allocations. A pair without
        // contact points leaves an empty contact list, and its record is still delivered.
        points.resize(pair.contactCount);
        const physx::PxU32 written = pair.extractContacts(points.data(), pair.contactCount);
        // The record's impulse is the sum over the pair's points, and it is gathered only when the
        // kit flags that it supplied impulses.
        const bool impulses = (pair.flags & physx::PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0;
        record.contacts.reserve(written);
        for (physx::PxU32 p = 0; p < written; ++p)
        {
            record.contacts.push_back(ContactPointRecord{record.colliders[0], record.colliders[1],
                                                         FromPx(points[p].position), FromPx(points[p].normal)});
            if (impulses)
                record.impulse = record.impulse + FromPx(points[p].impulse);
        }
        // This is side 0 as seen from side 1: velocities (3, 0, 0) and (1, 0, 0) give (2, 0, 0).
        // The record keeps that one orientation for both receivers, and flipped tells which side
        // is listening.
        record.relativeVelocity = LinearVelocityOf(header.actors[0]) - LinearVelocityOf(header.actors[1]);
    }
}

void PhysicsManager::onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count)
{
    // The external reference is a joint component; no component of this system makes one, so
    // only a live object's id is kept.
    for (physx::PxU32 i = 0; i < count; ++i)
        if (Object* joint = static_cast<Object*>(constraints[i].externalReference))
            if (FindLoadedObject(joint->GetInstanceID()) == joint)
                m_BrokenJoints.push_back(joint->GetInstanceID());
}

// PxSimulationEventCallback declares these two pure virtual, so they need bodies. Sleep is asked
// of the actors with isSleeping where it matters.
void PhysicsManager::onWake(physx::PxActor**, physx::PxU32) {}
void PhysicsManager::onSleep(physx::PxActor**, physx::PxU32) {}

// --- [step] -------------------------------------------------------------------------------------

void PhysicsManager::SetColliderTransformMessages(bool on)
{
    SetTransformChangedMessages(m_ColliderClassIDs, on);
    // Rigidbodies still hear transform changes while the collider classes are muted.
    // Rigidbody::TransformChanged reads this flag to tell the step's own writes from changes made
    // by others.
    m_TransformMessageEnabled = on;
}

void PhysicsManager::AddInterpolatedBody(RigidbodyInterpolation& record)
{
    // A record that is already linked is moved, not linked twice. The owner must be set before the
    // list is next walked, because ForEachListed dereferences it.
    record.node.Unlink();
    record.node.owner = &record;
    // Inserting before the first node puts the record at the head.
    m_InterpolatedBodies.next->PushBack(record.node);
}

// One fixed step: remember the old poses, simulate, write the results to the transforms, then send
// the messages. The messages come last so that receivers find transforms that already hold the
// results.
void PhysicsManager::FixedUpdate()
{
    physx::PxScene* scene = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr)
        return;
    // The pose from before the simulation is the one InterpolateBodies blends from in mode 1; mode
    // 2 extrapolates from the current pose and needs no copy. Clearing restart lets
    // InterpolateBodies move the body again, since the old and new pose now enclose one step.
    ForEachListed(m_InterpolatedBodies, [](RigidbodyInterpolation& record) {
        record.restart = false;
        physx::PxRigidDynamic* actor = record.body->GetActor();
        if (record.body->GetInterpolation() == 1 && actor != nullptr)
        {
            const physx::PxTransform pose = actor->getGlobalPose();
            record.position = FromPx(pose.p);
            record.rotation = FromPx(pose.q);
        }
    });

    const TimeManager* time = TimeManagerInstance();
    const float delta = time != nullptr ? time->GetFixedDeltaTime() : TimeManager::kDefaultFixedTimestep;
    SimulateAndWait(*scene, delta, GetCompletionTask(0));
    // The kit's event callbacks run inside this call, so the buffers that ProcessReports empties
    // are filled when it returns.
    scene->fetchResults(true);

    // The poses written next come from the actors themselves, so the colliders must not feed them
    // back to the kit.
    SetColliderTransformMessages(false);
    WriteBackBodies();
    SetColliderTransformMessages(true);
    ProcessReports();
}

void PhysicsManager::WriteBackBodies()
{
    // Bodies are filed by the depth of their transform (see Rigidbody::UpdateDepthList). Writing a
    // parent's world pose also moves its children, so a nested body has to be written after the
    // body above it.
    for (RigidbodyListNode& head : m_DepthLists)
        ForEachListed(head, [](Rigidbody& body) {
            physx::PxRigidDynamic* actor = body.GetActor();
            Transform* transform = TransformOf(body);
            if (actor == nullptr || transform == nullptr || actor->isSleeping())
                return;
            // This has to run before the actor's pose is read and before the transform is written:
            // it corrects the actor, and it takes the frozen coordinates from the transform, which
            // this step has not touched yet.
            if (body.GetConstraints() != 0)
                body.ApplyConstraints();
            // Here the transform leads and the kinematic actor follows, so writing back could undo
            // a newer change to the transform. The return also skips the velocity message.
            if (body.IsTransformDriven())
                return;
            // A pose the transform already holds is not written again: a kinematic UI panel that
            // stood still would otherwise be marked changed and rebuilt by the toolkit each step.
            const physx::PxTransform pose = actor->getGlobalPose();
            Vector3f position;
            Quaternionf rotation;
            transform->GetWorldPositionAndRotation(position, rotation);
            const Vector3f simulatedPosition = FromPx(pose.p);
            const Quaternionf simulatedRotation = FromPx(pose.q);
            if (!(position == simulatedPosition) || !(rotation == simulatedRotation))
                transform->SetWorldPositionAndRotation(simulatedPosition, simulatedRotation);
            GameObject* go = body.GetGameObjectPtr();
            if (go != nullptr && (go->GetMessageMask() & kVelocityChangeReceiverBit) != 0)
            {
                Vector3f velocity = FromPx(actor->getLinearVelocity());
                MessageData data;
                data.type = kMessageDataVelocityChange;
                // The message points at a local variable, so a receiver may use the velocity only
                // during the dispatch.
                data.recordValue = &velocity;
                go->DispatchMessage(kOnDidVelocityChange, data);
            }
        });
}

// --- [messages] ---------------------------------------------------------------------------------

void SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message)
{
    // Both targets are looked up before the first message, so a receiver that changes a collider's
    // body does not redirect the remaining ones.
    Component& targetA = *BodyOrCollider(&trigger);
    Component& targetB = *BodyOrCollider(&other);
    Dispatch(trigger, message, &other);
    Dispatch(targetB, message, &trigger);
    // A collider on another object than its body is told separately, on this side only if it is a
    // trigger itself. The trigger's side goes the other way round, collider first and body after.
    // A trigger on a child of the body's object thus causes two messages on its side, one on the
    // same object just one.
    if (targetB.GetGameObjectPtr() != other.GetGameObjectPtr() && other.GetIsTrigger())
        Dispatch(other, message, &trigger);
    if (targetA.GetGameObjectPtr() != trigger.GetGameObjectPtr())
        Dispatch(targetA, message, &other);
}

void PhysicsManager::ProcessReports()
{
    // A receiver may destroy an object that later events of the same batch still point to, so
    // destruction has to wait until the whole batch is delivered.
    ForbidImmediateDestroyScope forbidden;
    DeliverTriggerEvents();
    // This follows the events, so a pair filed for stay messages by this step's enter gets its
    // first stay in the same step, and a pair that was lost gets none.
    DeliverStayPairs();
    DeliverCollisionRecords();
    DeliverBrokenJoints();
}

void PhysicsManager::DeliverTriggerEvents()
{
    // Scripts may deactivate colliders while they hear about them: each event is checked when
    // its turn comes. Events that arrive meanwhile wait for the next step.
    std::vector<TriggerEvent> events;
    events.swap(m_TriggerEvents);
    for (const TriggerEvent& event : events)
    {
        if (event.trigger == nullptr || event.other == nullptr || event.trigger->GetShape() == nullptr ||
            event.other->GetShape() == nullptr)
            continue;
        const TriggerKey key(event.trigger->GetShape(), event.other->GetShape());
        if (event.status == physx::PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            // The pair may be in either map, depending on the masks of its receivers, so both are
            // cleared. That happens before the message, so receivers find the pair already gone.
            m_TriggerStayPairs.erase(key);
            m_TouchingTriggerPairs.erase(key);
            SendTriggerMessage(*event.trigger, *event.other, kOnTriggerExit);
        }
        else if (event.status == physx::PxPairFlag::eNOTIFY_TOUCH_FOUND)
        {
            GameObject* otherObject = BodyOrCollider(event.other)->GetGameObjectPtr();
            GameObject* triggerObject = BodyOrCollider(event.trigger)->GetGameObjectPtr();
            // One interested object on either side is enough for stay messages. Other pairs wait
            // in m_TouchingTriggerPairs, which DeliverStayPairs does not walk, until a change of
            // mask promotes them.
            const bool stay = (otherObject != nullptr && (otherObject->GetMessageMask() & kTriggerStayReceiverBit)) ||
                              (triggerObject != nullptr && (triggerObject->GetMessageMask() & kTriggerStayReceiverBit));
            (stay ? m_TriggerStayPairs : m_TouchingTriggerPairs)[key] = TriggerPair(event.trigger, event.other);
            SendTriggerMessage(*event.trigger, *event.other, kOnTriggerEnter);
        }
    }
}

void PhysicsManager::DeliverStayPairs()
{
    // A snapshot of the keys: a receiver may change the map (an exit, a promotion).
    std::vector<TriggerKey> keys;
    keys.reserve(m_TriggerStayPairs.size());
    for (const auto& entry : m_TriggerStayPairs)
        keys.push_back(entry.first);
    for (const TriggerKey& key : keys)
    {
        // An earlier receiver may have erased the pair, and an iterator held across a message
        // could dangle, so each key is looked up afresh.
        auto it = m_TriggerStayPairs.find(key);
        if (it == m_TriggerStayPairs.end())
            continue;
        Collider* trigger = it->second.first;
        Collider* other = it->second.second;
        // A rebuilt collider has a new shape, so an entry under the old shape pointers is stale.
        // It is dropped without an exit message.
        if (trigger == nullptr || other == nullptr || trigger->GetShape() == nullptr || other->GetShape() == nullptr ||
            trigger->GetShape() != key.first || other->GetShape() != key.second)
        {
            m_TriggerStayPairs.erase(it);
            continue;
        }
        SendTriggerMessage(*trigger, *other, kOnTriggerStay);
    }
}

void PhysicsManager::DeliverCollisionRecords()
{
    std::vector<CollisionRecord> records;
    // With the buffer swapped out, a report that arrives during delivery cannot invalidate the
    // loop; it waits for the next step.
    records.swap(m_CollisionRecords);
    // One record may carry several events. If both the found and the lost bit are set, the
    // receivers hear enter and then exit, so a touch that began and ended within a step is told in
    // that order.
    const struct
    {
        int bit;
        const MessageIdentifier* message;
    } kOrder[] = {{physx::PxPairFlag::eNOTIFY_TOUCH_FOUND, &kOnCollisionEnter},
                  {physx::PxPairFlag::eNOTIFY_TOUCH_LOST, &kOnCollisionExit},
                  {physx::PxPairFlag::eNOTIFY_TOUCH_PERSISTS, &kOnCollisionStay}};
    for (CollisionRecord& record : records)
        for (const auto& step : kOrder)
        {
            if ((record.events & step.bit) == 0)
                continue;
            for (int side = 0; side < 2; ++side)
            {
                Component* target = record.bodies[side] != nullptr ? static_cast<Component*>(record.bodies[side])
                                                                   : record.colliders[side];
                if (target == nullptr)
                    continue;
                // Both receivers get the same record, so the side has to be set before each
                // dispatch: 0 for the first, 1 for the second.
                record.flipped = static_cast<uint8_t>(side);
                MessageData data;
                data.type = kMessageDataCollision;
                data.recordValue = &record;
                target->DispatchMessage(*step.message, data);
            }
        }
}

void PhysicsManager::DeliverBrokenJoints()
{
    // No joint component exists in this system: a broken joint can only be reported, never met.
    m_BrokenJoints.clear();
}

// --- [interpolation] ----------------------------------------------------------------------------

void PhysicsManager::ResetInterpolatedPoses()
{
    ForEachListed(m_InterpolatedBodies, [](RigidbodyInterpolation& record) {
        physx::PxRigidDynamic* actor = record.body->GetActor();
        Transform* transform = TransformOf(*record.body);
        if (actor == nullptr || transform == nullptr || actor->isSleeping())
            return;
        const physx::PxTransform pose = actor->getGlobalPose();
        // Takes back what InterpolateBodies displayed. The setter without notification is used
        // because Rigidbody::TransformChanged would otherwise treat this as an outside move, set
        // the actor's pose and restart the interpolation.
        transform->SetWorldPositionAndRotationNoNotify(FromPx(pose.p), FromPx(pose.q));
    });
}

// The turn of an angular velocity over a time: identity for a negligible rate or turn.
static Quaternionf TurnOver(const Vector3f& angularVelocity, float elapsed)
{
    const float rate = Magnitude(angularVelocity);
    if (rate <= 1e-5f)
        return Quaternionf::Identity();
    const float half = rate * elapsed * 0.5f;
    // angularVelocity / rate is the unit axis, and the early return above keeps the division away
    // from zero. Turning at 2 rad/s about y for 0.01 s gives half = 0.01 and the quaternion (0,
    // sin 0.01, 0, cos 0.01), a turn of 0.02 rad.
    const Vector3f axis = angularVelocity * (std::sin(half) / rate);
    Quaternionf turn(axis.x, axis.y, axis.z, std::cos(half));
    const float norm = std::sqrt(Dot(turn, turn));
    if (norm < 1e-5f)
        return Quaternionf::Identity();
    return Quaternionf(turn.x / norm, turn.y / norm, turn.z / norm, turn.w / norm);
}

void PhysicsManager::InterpolateBodies()
{
    const TimeManager* time = TimeManagerInstance();
    if (!m_RigidbodyClassRegistered || time == nullptr)
        return;
    // Displayed poses must not reach the kit. If Rigidbody heard them, TransformChanged would move
    // the actor to the displayed pose and the simulation would go on from there.
    SetColliderTransformMessages(false);
    SetTransformChangedMessages(kClassID_Rigidbody, false);
    const float elapsed = static_cast<float>(time->GetTime()) - static_cast<float>(time->GetFixedTime());
    const float fixedDelta = time->GetFixedDeltaTime();
    // The share of the current step that has passed, held within 0 and 1. A fixed step of zero
    // length counts as complete and shows the newest pose.
    float fraction = fixedDelta > 0.0f ? elapsed / fixedDelta : 1.0f;
    fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    ForEachListed(m_InterpolatedBodies, [elapsed, fraction](RigidbodyInterpolation& record) {
        physx::PxRigidDynamic* actor = record.body->GetActor();
        Transform* transform = TransformOf(*record.body);
        // After a restart the remembered pose does not belong to the current one, so the body is
        // left alone until FixedUpdate has recorded a new one.
        if (record.restart || actor == nullptr || transform == nullptr || actor->isSleeping())
            return;
        const physx::PxTransform pose = actor->getGlobalPose();
        const Vector3f position = FromPx(pose.p);
        const Quaternionf rotation = FromPx(pose.q);
        const int mode = record.body->GetInterpolation();
        if (mode == 2)
        {
            // Extrapolation uses the elapsed time itself, not the clamped fraction: at 4 units/s
            // and 0.005 s after the step the body is shown 0.02 ahead. The angular velocity is in
            // world space, so the turn multiplies from the left.
            const Vector3f moved = position + FromPx(actor->getLinearVelocity()) * elapsed;
            const Quaternionf turned = TurnOver(FromPx(actor->getAngularVelocity()), elapsed) * rotation;
            transform->SetWorldPositionAndRotation(moved, turned);
        }
        else if (mode == 1)
        {
            // With a fixed step of 0.02 s and 0.005 s elapsed, fraction is 0.25: a quarter of the
            // new pose and three quarters of the old. The display therefore trails the simulation
            // by up to one step.
            const Vector3f between = position * fraction + record.position * (1.0f - fraction);
            transform->SetWorldPositionAndRotation(between, Slerp(record.rotation, rotation, fraction));
        }
    });
    SetColliderTransformMessages(true);
    SetTransformChangedMessages(kClassID_Rigidbody, true);
}

// --- [cloth] ------------------------------------------------------------------------------------

void PhysicsManager::UpdateClothScene()
{
    // The cloth renderers' skinned vertices are the cloths' input; what the cloths simulate goes
    // back to the renderers after their step.
    dynamic_array<SkinnedMeshRenderer*> clothed(kMemTempAlloc);
    // Skinning comes first because it also fills the list of renderers that the upload at the end
    // works through.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false, &clothed);
    // The kit's cloth actors never exist here (fabric creation fails), so an empty cloth scene is
    // released as soon as it is seen.
    physx::PxScene* clothScene = GetClothScene();
    if (clothScene != nullptr && clothScene->getNbActors(physx::PxActorTypeSelectionFlag::eCLOTH) == 0)
        ReleaseClothScene();
    SkinnedMeshRenderer::UploadClothVertices(clothed);
}
