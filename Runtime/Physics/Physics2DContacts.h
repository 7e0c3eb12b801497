#pragma once
// 2D contacts: the filter that decides whether two fixtures may touch, and the listener that
// records Box2D's begin, end and pre-solve calls during the world step, one record per pair of
// colliders, and after the step reports them as "OnCollisionEnter2D"/"Stay2D"/"Exit2D" (solid
// pairs) or "OnTriggerEnter2D"/"Stay2D"/"Exit2D" (a sensor takes part).
//
// The records live in an open-addressing table keyed by the two colliders (smaller instance id
// first) whose first bucket comes from a hash of the two instance ids; reports walk it in bucket
// order, so that hash decides the order of a report's messages.
//
// Threads: main thread; Box2D calls the listener from inside the step on that thread.
// Failures: an end or pre-solve for a pair without a record is ignored; nothing is logged.

#include "Services/Math/Vector.h"

#include <box2d/b2_world_callbacks.h>

#include <cstdint>
#include <vector>

class Collider2D;
class Rigidbody2D;

enum ContactState2D : int32_t
{
    kContact2DRemoved = 0,
    kContact2DEntered = 1,
    kContact2DExited = 2,
    kContact2DEnteredAndExited = 3,
    kContact2DStaying = 4,
    kContact2DRebuilding = 5,
};

// One touching pair of colliders; a copy is also a queued message and the collision argument.
struct ContactRecord2D
{
    Rigidbody2D* rigidbodyA;
    Rigidbody2D* rigidbodyB;
    Collider2D* colliderA;
    Collider2D* colliderB;
    int32_t pointCount;
    int32_t touchCount;
    Vector2f normal; // from A to B
    Vector2f points[2];
    float separations[2];
    Vector2f relativeVelocity; // of B relative to A at the first point
    int32_t state;
    bool receiverIsA;
    bool isTrigger;
    bool enterReported;
    bool enabled;
};

// The first bucket of a key, from the instance ids (smaller first).
uint32_t ContactPairHash2D(int32_t smallerInstanceID, int32_t largerInstanceID);

// Open addressing: a power-of-two bucket count of at least 32, probe i moving i buckets further,
// erased buckets keeping a deleted key until the table is rebuilt on a later insertion.
class ContactMap2D
{
public:
    static constexpr uint32_t kMinimumBuckets = 32;
    struct Bucket
    {
        Collider2D* a;
        Collider2D* b;
        ContactRecord2D record;
    };

    ContactMap2D();
    // The colliders in key order; null when absent.
    ContactRecord2D* Find(Collider2D* a, Collider2D* b);
    // Inserts a zeroed record (the key must be absent).
    ContactRecord2D& Insert(Collider2D* a, Collider2D* b);
    void EraseAt(size_t bucket);
    size_t BucketCount() const { return m_Buckets.size(); }
    size_t Size() const { return m_Live; }
    bool IsLive(size_t bucket) const;
    Bucket& At(size_t bucket) { return m_Buckets[bucket]; }
    void Clear();

private:
    size_t FirstBucket(Collider2D* a, Collider2D* b) const;
    void Rebuild(size_t bucketCount);

    std::vector<Bucket> m_Buckets;
    size_t m_Live;
    size_t m_Deleted;
    bool m_ErasedSinceInsert;
};

class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

class CollisionListener2D : public b2ContactListener
{
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // After the step, every transform written: the messages of the step.
    void ReportContacts();
    // Every record holding the collider takes the state (unless Removed); its queued copies become
    // Removed.
    void SetColliderContactsState(Collider2D* collider, int32_t state);
    void RemoveColliderContacts(Collider2D* collider);
    void RemoveRigidbodyContacts(Rigidbody2D* body);

    ContactMap2D& GetContactMap() { return m_Contacts; }
    void Clear();

private:
    ContactRecord2D* FindRecord(b2Contact* contact);
    void Deliver(ContactRecord2D& copy);

    ContactMap2D m_Contacts;
    std::vector<ContactRecord2D> m_Queue;
};
