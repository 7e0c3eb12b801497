/*
 * Advances the scene's dynamic bodies by a time step and carries trigger, contact and
 * constraint-break reports from where they arise to the user's event callback. simulate integrates
 * the bodies and then runs the pair step; fetchResults applies kinematic targets and delivers what
 * has been queued. Until then reports live in PxScene::Reports, where contact data is flattened
 * into shared arrays and linked by index. Shapes and actors that leave the scene in the meantime
 * are flagged in the queued entries. The body methods at the end integrate motion, measure how
 * calm a body is and put it to sleep.
 */
#include "Platform/PhysX/PxKit_local.h"

#include <algorithm>
#include <cmath>

namespace physx
{
// Reports waiting for the next fetchResults. The pairs keep the index of their first point; the
// pointers are set only while a report is delivered, as the arrays may move until then.
struct PxScene::Reports
{
    // One contact report: its header and the range of entries in pairs that belong to it.
    struct Contact
    {
        PxContactPairHeader header;
        PxU32 firstPair;
        PxU32 pairCount;
    };
    kit::Array<PxTriggerPair> triggers;
    kit::Array<Contact> contacts;
    kit::Array<PxContactPair> pairs;
    // Runs parallel to pairs: entry i is the index in points of the first point of pair i. Both
    // arrays must grow together.
    kit::Array<PxU32> pairFirstPoint;
    kit::Array<PxContactPairPoint> points;
    kit::Array<PxConstraintInfo> breaks;

    // pairs and points need no test, since they are filled only along with an entry in contacts.
    bool empty() const { return triggers.empty() && contacts.empty() && breaks.empty(); }
};

PxScene::Reports* NewSceneReports()
{
    return PX_KIT_NEW(PxScene::Reports);
}

void DeleteSceneReports(PxScene::Reports* reports)
{
    kit::Delete(reports);
}

// Copies as many points as fit and returns that number: 4 contacts with room for 2 give 2. If the
// pair was never given impulses, they are written as zero instead of passing on whatever the
// points hold.
PxU32 PxContactPair::extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const
{
    if (contactPoints == nullptr || userBuffer == nullptr)
        return 0;
    const PxU32 count = std::min<PxU32>(contactCount, bufferSize);
    for (PxU32 i = 0; i < count; ++i)
    {
        userBuffer[i] = contactPoints[i];
        if (!(flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES))
            userBuffer[i].impulse = PxVec3();
    }
    return count;
}

void QueueTriggerReport(PxScene::Reports& reports, const PxTriggerPair& pair)
{
    reports.triggers.push_back(pair);
}

void QueueContactReport(PxScene::Reports& reports, const PxContactPairHeader& header, const PxContactPair* pairs,
                        PxU32 count)
{
    // The first pair's index is taken before any pair is appended, so it marks where this report's
    // range begins.
    PxScene::Reports::Contact contact{header, static_cast<PxU32>(reports.pairs.size()), count};
    for (PxU32 i = 0; i < count; ++i)
    {
        PxContactPair pair = pairs[i];
        // Recorded before the points are added. With 5 points already queued, pairs of 3 and 2
        // points get the first indices 5 and 8.
        reports.pairFirstPoint.push_back(static_cast<PxU32>(reports.points.size()));
        // A count without points would make later code index points that were never stored.
        if (pair.contactPoints == nullptr)
            pair.contactCount = 0;
        for (PxU32 p = 0; p < pair.contactCount; ++p)
            reports.points.push_back(pair.contactPoints[p]);
        // The points have been copied, so the queued pair must not keep the caller's pointer.
        // fetchResults sets a new one.
        pair.contactPoints = nullptr;
        reports.pairs.push_back(pair);
    }
    reports.contacts.push_back(contact);
}

// Read before a contact report is queued, this is the index its first pair will get, as
// SetQueuedContactImpulse expects it. Such an index holds only until fetchResults replaces the
// queue.
PxU32 QueuedContactPairs(const PxScene::Reports& reports)
{
    return static_cast<PxU32>(reports.pairs.size());
}

void SetQueuedContactImpulse(PxScene::Reports& reports, PxU32 pairIndex, const PxVec3& impulse)
{
    PxContactPair& pair = reports.pairs[pairIndex];
    pair.flags |= PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
    const PxU32 first = reports.pairFirstPoint[pairIndex];
    // Splits the pair's impulse evenly over its points: (0, 8, 0) over 4 points gives (0, 2, 0)
    // each. A pair without points gets the flag alone, and the division is never reached.
    // pairIndex is not checked against the queue.
    for (PxU32 p = 0; p < pair.contactCount; ++p)
        reports.points[first + p].impulse = impulse * (1.0f / PxReal(pair.contactCount));
}

void PxScene::queueTriggerReport(const PxTriggerPair& pair)
{
    QueueTriggerReport(*mReports, pair);
}

void PxScene::queueContactReport(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    QueueContactReport(*mReports, header, pairs, count);
}

void PxScene::queueConstraintBreak(const PxConstraintInfo& info)
{
    mReports->breaks.push_back(info);
}

// Counts contact reports, not their pairs: one trigger and two contact reports of three pairs each
// make 3.
PxU32 PxScene::getNbQueuedReportsInternal() const
{
    return static_cast<PxU32>(mReports->triggers.size() + mReports->contacts.size() + mReports->breaks.size());
}

// A shape or actor that leaves the scene: queued reports keep naming it, flagged as removed, so
// the receiver never follows the pointer.
void MarkShapeRemovedInReports(PxScene::Reports& reports, const PxShape* shape)
{
    for (PxTriggerPair& pair : reports.triggers)
    {
        // The two sides are tested independently, as they are for contact pairs below. Only
        // addresses are compared, so the shape itself is not read.
        if (pair.triggerShape == shape)
            pair.flags |= PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER;
        if (pair.otherShape == shape)
            pair.flags |= PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
    }
    for (PxContactPair& pair : reports.pairs)
    {
        if (pair.shapes[0] == shape)
            pair.flags |= PxContactPairFlag::eDELETED_SHAPE_0;
        if (pair.shapes[1] == shape)
            pair.flags |= PxContactPairFlag::eDELETED_SHAPE_1;
    }
}

void MarkActorRemovedInReports(PxScene::Reports& reports, const PxRigidActor& actor)
{
    // The shapes are listed from the actor, so this has to run while they are still attached to
    // it.
    for (PxU32 i = 0, n = actor.getNbShapes(); i < n; ++i)
    {
        PxShape* shape = nullptr;
        actor.getShapes(&shape, 1, i);
        MarkShapeRemovedInReports(reports, shape);
    }
    for (PxScene::Reports::Contact& contact : reports.contacts)
    {
        if (contact.header.actors[0] == &actor)
            contact.header.flags |= PxContactPairHeaderFlag::eDELETED_ACTOR_0;
        if (contact.header.actors[1] == &actor)
            contact.header.flags |= PxContactPairHeaderFlag::eDELETED_ACTOR_1;
    }
}

void PxScene::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void* scratchBlock, PxU32 scratchBlockSize,
                       bool controlSimulation)
{
    (void)scratchBlock;
    (void)scratchBlockSize;
    (void)controlSimulation;
    // Written so that NaN is refused too. A refused step moves nothing and leaves the completion
    // task's references alone.
    if (!(elapsedTime > 0.0f))
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxScene::simulate: the elapsed time must be positive");
        return;
    }
    // All bodies get their new poses before the pair step, so that step does not see a mix of old
    // and new positions.
    for (PxActor* actor : mLists->dynamics)
        if (PxRigidDynamic* body = actor->isRigidDynamic())
            body->integrateInternal(elapsedTime, mGravity);
    StepScenePairs(*mPairs, *mLists, elapsedTime);
    // The kit's own reference while it works: the completion reaches the dispatcher only once
    // the caller has let its reference go as well.
    if (completionTask != nullptr)
    {
        completionTask->addReference();
        completionTask->removeReference();
    }
}

bool PxScene::fetchResults(bool block, PxU32* errorState)
{
    (void)block;
    if (errorState != nullptr)
        *errorState = 0;
    for (PxActor* actor : mLists->dynamics)
        if (PxRigidDynamic* body = actor->isRigidDynamic())
            body->applyKinematicTarget();
    if (mReports->empty())
        return true;
    // Reports queued by the callbacks themselves wait for the next step.
    Reports* delivered = mReports;
    // The fresh queue also keeps the delivered arrays from growing during the callbacks, so the
    // point pointers set below stay valid.
    mReports = NewSceneReports();
    if (mEventCallback != nullptr)
    {
        if (!delivered->triggers.empty())
            mEventCallback->onTrigger(delivered->triggers.data(), static_cast<PxU32>(delivered->triggers.size()));
        for (size_t i = 0; i < delivered->pairs.size(); ++i)
        {
            PxContactPair& pair = delivered->pairs[i];
            // A pair without points may have a first index equal to the size of the array, so it
            // gets null instead of an address.
            pair.contactPoints = pair.contactCount != 0 ? &delivered->points[delivered->pairFirstPoint[i]] : nullptr;
        }
        for (const Reports::Contact& contact : delivered->contacts)
            mEventCallback->onContact(contact.header, delivered->pairs.data() + contact.firstPair, contact.pairCount);
        if (!delivered->breaks.empty())
            mEventCallback->onConstraintBreak(delivered->breaks.data(), static_cast<PxU32>(delivered->breaks.size()));
    }
    // Without an event callback the reports are dropped here and do not pile up from step to step.
    DeleteSceneReports(delivered);
    return true;
}

void PxRigidDynamic::integrateInternal(PxReal dt, const PxVec3& gravity)
{
    const bool moves = !(mBodyFlags & PxRigidBodyFlag::eKINEMATIC) && !mSleeping;
    // Recorded for resting and kinematic bodies too, because calmnessInternal measures the step's
    // movement from this point.
    mStepStart = mPose.p;
    if (moves)
    {
        // A mass of zero makes impulses and forces ineffective, while gravity, being an
        // acceleration, still applies.
        const PxReal inverseMass = mMass > 0.0f ? 1.0f / mMass : 0.0f;
        // An impulse acts at once, a force over the step: with mass 2 and dt 0.5, an impulse of 4
        // adds 2 and a force of 4 adds 1.
        PxVec3 velocity = mLinearVelocity + mImpulse * inverseMass + mForce * (inverseMass * dt);
        if (!(mActorFlags & PxActorFlag::eDISABLE_GRAVITY))
            velocity += gravity * dt;
        // The clamp stops strong damping from reversing the motion: damping 20 with dt 0.1 would
        // give a factor of -1 but gives 0.
        velocity = velocity * std::max(0.0f, 1.0f - mLinearDamping * dt);
        const PxVec3 spin = mAngularVelocity * std::max(0.0f, 1.0f - mAngularDamping * dt);
        // Uses the velocity just updated rather than the old one, which keeps the integration
        // stabler than a plain forward step.
        mPose.p += velocity * dt;
        const PxReal rate = spin.magnitude();
        // Guards the division by rate when the body does not spin.
        if (rate > 0.0f)
        {
            const PxReal half = 0.5f * rate * dt;
            // A quaternion holds the sine and cosine of half the angle. The step's rotation is
            // multiplied from the left because the spin is in world axes, and normalizing keeps
            // rounding from building up over many steps.
            const PxVec3 axis = spin * (std::sin(half) / rate);
            mPose.q = (PxQuat(axis.x, axis.y, axis.z, std::cos(half)) * mPose.q).getNormalized();
        }
        mLinearVelocity = velocity;
        mAngularVelocity = spin;
        markShapesMovedInternal();
    }
    // Cleared even if the body did not move, so a push on a sleeping or kinematic body is not
    // saved for a later step.
    mForce = PxVec3();
    mImpulse = PxVec3();
}

// Kinetic energy per unit of mass. Linear speed comes from the distance actually covered since
// mStepStart, so position changes made after integration count as well. A body that moved 0.1 in a
// dt of 0.1 without spinning gives 0.5. dt must not be zero.
PxReal PxRigidDynamic::calmnessInternal(PxReal dt) const
{
    PxReal energy = ((mPose.p - mStepStart) * (1.0f / dt)).magnitudeSquared();
    if (mMass > 0.0f)
        energy += (mAngularVelocity.x * mAngularVelocity.x * mInertia.x + mAngularVelocity.y * mAngularVelocity.y * mInertia.y +
                   mAngularVelocity.z * mAngularVelocity.z * mInertia.z) /
                  mMass;
    return 0.5f * energy;
}

// Returns true while the body is too lively to rest. A calm body runs its wake counter down by dt,
// stopping at 0, and one lively step restores it in full. The method does not put the body to
// sleep itself; that is left to sleepInternal.
bool PxRigidDynamic::settleInternal(PxReal dt)
{
    if (mSleeping || (mBodyFlags & PxRigidBodyFlag::eKINEMATIC))
        return false;
    if (calmnessInternal(dt) >= mSleepThreshold)
    {
        mWakeCounter = kWakeCounterReset;
        return true;
    }
    mWakeCounter = std::max(0.0f, mWakeCounter - dt);
    return false;
}

// Once mSleeping is set, integrateInternal and settleInternal pass the body over. Clearing the
// velocities means that no old motion resumes when it wakes.
void PxRigidDynamic::sleepInternal()
{
    mWakeCounter = 0.0f;
    mSleeping = true;
    mLinearVelocity = PxVec3();
    mAngularVelocity = PxVec3();
}
} // namespace physx
