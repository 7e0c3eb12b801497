/*
 * Folds the fixture contacts of each collider pair into one record during a world step and sends
 * enter, stay and exit messages from it afterwards. The filter decides which fixtures may pair;
 * BeginContact then opens or resumes a record, PreSolve refreshes its geometry, and EndContact
 * settles its state once the last contact is gone. ReportContacts walks the table, advances or
 * erases records and queues copies, and only then does Deliver run on those copies. Methods that
 * remove or re-mark contacts therefore edit both the table and the queue.
 */
#include "Runtime/Physics/Physics2DContacts.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <cstring>

namespace
{
// Marks an erased bucket, as opposed to the null of one never used. It is only compared, so code
// that follows a key must rule out both values.
Collider2D* const kDeletedCollider = reinterpret_cast<Collider2D*>(~uintptr_t(0));

bool IsActiveAndEnabled(Collider2D* collider)
{
    GameObject* go = collider->GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy() && collider->GetEnabled();
}

// Key order: the smaller instance id first.
void OrderPair(Collider2D*& a, Collider2D*& b)
{
    if (b->GetInstanceID() < a->GetInstanceID())
        std::swap(a, b);
}

void SendToReceiver(Component* receiver, const MessageIdentifier& message, MessageData& data)
{
    if (receiver != nullptr)
        receiver->DispatchMessage(message, data);
}
} // namespace

// Not symmetric, so the ids must come in key order. The arithmetic is unsigned, where overflow
// wraps.
uint32_t ContactPairHash2D(int32_t smallerInstanceID, int32_t largerInstanceID)
{
    const uint32_t a = static_cast<uint32_t>(smallerInstanceID);
    const uint32_t b = static_cast<uint32_t>(largerInstanceID);
    const uint32_t h = a * 4097u + 0x7ED55D16u;
    const uint32_t c = b ^ h ^ (h >> 19) ^ 0xC761C23Cu;
    return (c * 33u + 0xE9F8CC1Du) ^ (c * 16896u + 0xACCF6200u);
}

// --- [contact map] ------------------------------------------------------------------------------

ContactMap2D::ContactMap2D() : m_Live(0), m_Deleted(0), m_ErasedSinceInsert(false)
{
    m_Buckets.resize(kMinimumBuckets, Bucket{nullptr, nullptr, ContactRecord2D{}});
}

bool ContactMap2D::IsLive(size_t bucket) const
{
    const Bucket& entry = m_Buckets[bucket];
    return entry.a != nullptr && entry.a != kDeletedCollider;
}

size_t ContactMap2D::FirstBucket(Collider2D* a, Collider2D* b) const
{
    // The bucket count is a power of two, so the mask acts as a modulo: hash 70 in 32 buckets
    // gives 6.
    return ContactPairHash2D(a->GetInstanceID(), b->GetInstanceID()) & (m_Buckets.size() - 1);
}

// A deleted bucket does not end the search, because the key may have been stored behind it while
// it was taken. The returned pointer is good only until an Insert rebuilds the table.
ContactRecord2D* ContactMap2D::Find(Collider2D* a, Collider2D* b)
{
    const size_t mask = m_Buckets.size() - 1;
    size_t bucket = FirstBucket(a, b);
    for (size_t probe = 1; probe <= m_Buckets.size(); ++probe)
    {
        Bucket& entry = m_Buckets[bucket];
        if (entry.a == nullptr)
            return nullptr;
        if (entry.a == a && entry.b == b)
            return &entry.record;
        // The step grows by one each time: from bucket 5 the walk visits 6, 8, 11 and 15. With a
        // power-of-two size this reaches every bucket within the loop's bound.
        bucket = (bucket + probe) & mask;
    }
    return nullptr;
}

// Reuses the first deleted bucket on the key's path, or else the empty one that ends it. The key
// is not looked up, so callers try Find first. Record pointers taken earlier may be invalid
// afterwards.
ContactRecord2D& ContactMap2D::Insert(Collider2D* a, Collider2D* b)
{
    if (m_ErasedSinceInsert)
    {
        m_ErasedSinceInsert = false;
        size_t size = m_Buckets.size();
        // Shrinks when under a fifth is live. With 10 live in 256 buckets, 50 < 256 halves to 128,
        // 50 < 64 halves again, and 50 < 32 fails, so 64 remain.
        if (m_Live * 5 < size && size > kMinimumBuckets)
        {
            size /= 2;
            while (size > kMinimumBuckets && m_Live * 5 < size / 2)
                size /= 2;
            Rebuild(size);
        }
    }
    // Deleted buckets count as used, so at least half the table stays empty and the probe loop
    // below must end. With 32 buckets, 3 live and 13 deleted, 17 > 16 forces a rebuild that keeps
    // the size and only clears the deleted keys; with 16 live the size becomes 64.
    if (m_Live + m_Deleted + 1 > m_Buckets.size() / 2)
    {
        size_t size = kMinimumBuckets;
        while (size / 2 <= m_Live + 1)
            size *= 2;
        Rebuild(size);
    }
    const size_t mask = m_Buckets.size() - 1;
    size_t bucket = FirstBucket(a, b);
    Bucket* target = nullptr;
    for (size_t probe = 1;; ++probe)
    {
        Bucket& entry = m_Buckets[bucket];
        if (entry.a == kDeletedCollider && target == nullptr)
            target = &entry;
        if (entry.a == nullptr)
        {
            if (target == nullptr)
                target = &entry;
            break;
        }
        bucket = (bucket + probe) & mask;
    }
    if (target->a == kDeletedCollider)
        --m_Deleted;
    target->a = a;
    target->b = b;
    target->record = ContactRecord2D{};
    ++m_Live;
    return target->record;
}

// The key becomes the deleted mark because a null would cut off keys stored further along the
// probe path. Other entries never move, so callers may erase while walking the buckets.
void ContactMap2D::EraseAt(size_t bucket)
{
    if (!IsLive(bucket))
        return;
    m_Buckets[bucket].a = kDeletedCollider;
    m_Buckets[bucket].b = kDeletedCollider;
    --m_Live;
    ++m_Deleted;
    m_ErasedSinceInsert = true;
}

// Reinserts the live entries and drops the deleted marks. Rehashing reads instance ids through the
// stored keys, so a collider must leave the table before it is destroyed.
void ContactMap2D::Rebuild(size_t bucketCount)
{
    std::vector<Bucket> old;
    old.swap(m_Buckets);
    m_Buckets.assign(bucketCount, Bucket{nullptr, nullptr, ContactRecord2D{}});
    m_Live = 0;
    m_Deleted = 0;
    const size_t mask = bucketCount - 1;
    for (const Bucket& entry : old)
    {
        if (entry.a == nullptr || entry.a == kDeletedCollider)
            continue;
        size_t bucket = FirstBucket(entry.a, entry.b);
        for (size_t probe = 1; m_Buckets[bucket].a != nullptr; ++probe)
            bucket = (bucket + probe) & mask;
        m_Buckets[bucket] = entry;
        ++m_Live;
    }
}

void ContactMap2D::Clear()
{
    m_Buckets.assign(kMinimumBuckets, Bucket{nullptr, nullptr, ContactRecord2D{}});
    m_Live = 0;
    m_Deleted = 0;
    m_ErasedSinceInsert = false;
}

// --- [filter] -----------------------------------------------------------------------------------

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Two non-dynamic bodies pair only if a sensor is involved: solid kinematic against solid
    // static is refused, kinematic against a static trigger goes on to the checks below.
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
        !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* a = UserDataOf<Collider2D>(fixtureA);
    Collider2D* b = UserDataOf<Collider2D>(fixtureB);
    if (a == nullptr || b == nullptr || !a->GetEnabled() || !b->GetEnabled())
        return false;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    GameObject* goA = a->GetGameObjectPtr();
    GameObject* goB = b->GetGameObjectPtr();
    if (settings != nullptr && goA != nullptr && goB != nullptr &&
        settings->GetIgnoreLayerCollision(static_cast<int>(goA->GetLayer()), static_cast<int>(goB->GetLayer())))
        return false;
    return true;
}

// --- [listener] ---------------------------------------------------------------------------------

ContactRecord2D* CollisionListener2D::FindRecord(b2Contact* contact)
{
    Collider2D* a = UserDataOf<Collider2D>(contact->GetFixtureA());
    Collider2D* b = UserDataOf<Collider2D>(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return nullptr;
    OrderPair(a, b);
    return m_Contacts.Find(a, b);
}

// Only the first contact of a pair fills the record; further ones raise touchCount, so several
// touching fixtures give one enter. A record marked Rebuilding resumes as Staying, which spares
// the receivers an exit and a second enter. Any other leftover state starts over as Entered.
void CollisionListener2D::BeginContact(b2Contact* contact)
{
    Collider2D* a = UserDataOf<Collider2D>(contact->GetFixtureA());
    Collider2D* b = UserDataOf<Collider2D>(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    Collider2D* first = a;
    Collider2D* second = b;
    OrderPair(first, second);
    const bool enabled = contact->IsEnabled();
    ContactRecord2D* record = m_Contacts.Find(first, second);
    bool resume = false;
    if (record == nullptr)
        record = &m_Contacts.Insert(first, second);
    else
    {
        record->enabled = enabled;
        if (record->state == kContact2DEntered || record->state == kContact2DStaying)
        {
            ++record->touchCount;
            return;
        }
        resume = record->state == kContact2DRebuilding;
    }
    if (!resume)
        record->enterReported = false;
    record->enabled = enabled;
    record->touchCount = 1;
    // A and B follow the fixture order of the contact that opened the record, not key order, so
    // colliderA may be the bucket's second key.
    record->rigidbodyA = a->GetAttachedRigidbody();
    record->rigidbodyB = b->GetAttachedRigidbody();
    record->colliderA = a;
    record->colliderB = b;
    record->receiverIsA = false;
    record->state = resume ? kContact2DStaying : kContact2DEntered;
    record->isTrigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    // Box2D calls no PreSolve for sensors, so a trigger record keeps these zeros.
    record->pointCount = 0;
    record->relativeVelocity = Vector2f(0.0f, 0.0f);
}

// Acts only when the pair's last contact ends: after two begins, one end leaves touchCount at 1
// and the state as it was. If a collider is inactive by then, the record becomes Removed and is
// later dropped without an exit message.
void CollisionListener2D::EndContact(b2Contact* contact)
{
    contact->SetEnabled(true);
    ContactRecord2D* record = FindRecord(contact);
    if (record == nullptr)
        return;
    if (--record->touchCount != 0)
        return;
    if (IsActiveAndEnabled(record->colliderA) && IsActiveAndEnabled(record->colliderB))
    {
        // A contact that began and ended between two reports still owes its enter, hence
        // EnteredAndExited.
        if (record->state != kContact2DRemoved && record->state != kContact2DRebuilding)
            record->state = record->enterReported ? kContact2DExited : kContact2DEnteredAndExited;
    }
    else
        record->state = kContact2DRemoved;
}

// Runs before the contact is solved, so the velocity stored is that of the approach. With several
// contacts in a pair, the last one's geometry stays.
void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    ContactRecord2D* record = FindRecord(contact);
    if (record == nullptr)
        return;
    record->enabled = contact->IsEnabled();
    if (record->state != kContact2DEntered && record->state != kContact2DStaying &&
        record->state != kContact2DRebuilding)
        return;
    const b2Manifold* manifold = contact->GetManifold();
    record->pointCount = manifold->pointCount;
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    record->normal = Vector2f(world.normal.x, world.normal.y);
    for (int i = 0; i < 2; ++i)
    {
        record->points[i] = Vector2f(world.points[i].x, world.points[i].y);
        record->separations[i] = world.separations[i];
    }
    const b2Body* bodyA = contact->GetFixtureA()->GetBody();
    const b2Body* bodyB = contact->GetFixtureB()->GetBody();
    const b2Vec2 p = world.points[0];
    // Velocity of the contact point on each body: linear velocity plus the spin crossed with the
    // arm from the centre of mass. Spin 2 with arm (1, 0) adds (0, 2).
    const b2Vec2 velocityA = bodyA->GetLinearVelocity() + b2Cross(bodyA->GetAngularVelocity(), p - bodyA->GetWorldCenter());
    const b2Vec2 velocityB = bodyB->GetLinearVelocity() + b2Cross(bodyB->GetAngularVelocity(), p - bodyB->GetWorldCenter());
    record->relativeVelocity = Vector2f(velocityB.x - velocityA.x, velocityB.y - velocityA.y);
}

// Message handlers may change the table, so the walk finishes and works on copies before the first
// message goes out.
void CollisionListener2D::ReportContacts()
{
    for (size_t bucket = 0; bucket < m_Contacts.BucketCount(); ++bucket)
    {
        if (!m_Contacts.IsLive(bucket))
            continue;
        ContactRecord2D& record = m_Contacts.At(bucket).record;
        switch (record.state)
        {
        case kContact2DRemoved:
            m_Contacts.EraseAt(bucket);
            break;
        case kContact2DEntered:
        case kContact2DStaying:
        {
            record.enterReported = true;
            // A stay is held back only if both rigid bodies exist and sleep; a collider without a
            // body never counts as asleep.
            const bool bothSleep = record.rigidbodyA != nullptr && record.rigidbodyB != nullptr &&
                                   record.rigidbodyA->IsSleeping() && record.rigidbodyB->IsSleeping();
            if (record.state != kContact2DStaying || !bothSleep)
                m_Queue.push_back(record);
            // Set after the push, so the queued copy of a new contact still says Entered.
            record.state = kContact2DStaying;
            break;
        }
        case kContact2DExited:
            m_Queue.push_back(record);
            m_Contacts.EraseAt(bucket);
            break;
        case kContact2DEnteredAndExited:
            m_Queue.push_back(record);
            m_Queue.back().state = kContact2DEntered;
            m_Queue.push_back(record);
            m_Queue.back().state = kContact2DExited;
            m_Contacts.EraseAt(bucket);
            break;
        case kContact2DRebuilding:
            record.state = kContact2DExited;
            m_Queue.push_back(record);
            m_Contacts.EraseAt(bucket);
            break;
        default:
            break;
        }
    }
    for (size_t i = 0; i < m_Queue.size(); ++i)
        Deliver(m_Queue[i]);
    m_Queue.clear();
    m_Queue.shrink_to_fit();
}

// Sends to up to four receivers, side A first. The message is chosen from the state on entry, so
// it stays the same even if a handler changes copy.state.
void CollisionListener2D::Deliver(ContactRecord2D& copy)
{
    const int32_t state = copy.state;
    const bool trigger = copy.isTrigger;
    const MessageIdentifier& message =
        trigger ? (state == kContact2DEntered ? kOnTriggerEnter2D : state == kContact2DExited ? kOnTriggerExit2D : kOnTriggerStay2D)
                : (state == kContact2DEntered ? kOnCollisionEnter2D
                                              : state == kContact2DExited ? kOnCollisionExit2D : kOnCollisionStay2D);
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const bool stopOnChange = settings != nullptr && settings->GetChangeStopsCallbacks();
    // The receivers of each side: its rigid body, then its collider unless the body sits on the
    // collider's own game object.
    for (int side = 0; side < 2; ++side)
    {
        Rigidbody2D* body = side == 0 ? copy.rigidbodyA : copy.rigidbodyB;
        Collider2D* collider = side == 0 ? copy.colliderA : copy.colliderB;
        Collider2D* other = side == 0 ? copy.colliderB : copy.colliderA;
        Component* receivers[2] = {body, collider};
        if (body != nullptr && collider != nullptr && body->GetGameObjectPtr() == collider->GetGameObjectPtr())
            receivers[1] = nullptr;
        for (Component* receiver : receivers)
        {
            if (receiver == nullptr)
                continue;
            MessageData data;
            if (trigger)
                data = MessageData::Of(kClassID_Collider2D, other);
            else
            {
                data.type = kMessageDataCollision2D;
                // Set anew for each receiver, since both sides share one copy.
                copy.receiverIsA = side == 0;
                data.recordValue = &copy;
            }
            SendToReceiver(receiver, message, data);
            // Checked after each message, because the handler just called may have removed a
            // collider or body of this pair.
            if (stopOnChange && (copy.state == kContact2DRemoved || copy.state == kContact2DRebuilding))
                return;
        }
    }
}

void CollisionListener2D::SetColliderContactsState(Collider2D* collider, int32_t state)
{
    for (size_t bucket = 0; bucket < m_Contacts.BucketCount(); ++bucket)
    {
        if (!m_Contacts.IsLive(bucket))
            continue;
        ContactMap2D::Bucket& entry = m_Contacts.At(bucket);
        if ((entry.a == collider || entry.b == collider) && entry.record.state != kContact2DRemoved)
            entry.record.state = state;
    }
    for (ContactRecord2D& copy : m_Queue)
        if (copy.colliderA == collider || copy.colliderB == collider)
            copy.state = kContact2DRemoved;
}

// Ends the pairs at once, with no exit queued. An EndContact that arrives later for such a pair
// finds no record and is ignored.
void CollisionListener2D::RemoveColliderContacts(Collider2D* collider)
{
    for (size_t bucket = 0; bucket < m_Contacts.BucketCount(); ++bucket)
        if (m_Contacts.IsLive(bucket) && (m_Contacts.At(bucket).a == collider || m_Contacts.At(bucket).b == collider))
            m_Contacts.EraseAt(bucket);
    for (ContactRecord2D& copy : m_Queue)
        if (copy.colliderA == collider || copy.colliderB == collider)
            copy.state = kContact2DRemoved;
}

// The table is keyed by colliders, so a body can only be found by going through the records.
void CollisionListener2D::RemoveRigidbodyContacts(Rigidbody2D* body)
{
    for (size_t bucket = 0; bucket < m_Contacts.BucketCount(); ++bucket)
        if (m_Contacts.IsLive(bucket) &&
            (m_Contacts.At(bucket).record.rigidbodyA == body || m_Contacts.At(bucket).record.rigidbodyB == body))
            m_Contacts.EraseAt(bucket);
    for (ContactRecord2D& copy : m_Queue)
        if (copy.rigidbodyA == body || copy.rigidbodyB == body)
            copy.state = kContact2DRemoved;
}

void CollisionListener2D::Clear()
{
    m_Contacts.Clear();
    m_Queue.clear();
}
