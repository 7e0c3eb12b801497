#pragma once
// The 2D world: one Box2D world for the process with its static ground body (which carries the
// fixtures of every collider without a rigid body), its contact listener and filter
// (Physics2DContacts.h), and Physics2DManager, the IPhysics2D the player loop steps once per fixed
// step (hook 8) and asks once per frame to move interpolated bodies (hook 7).
//
// A fixed step advances the world, writes the pose of every awake body to its transform (parents
// before children: bodies sit in 64 lists by transform depth), and only then delivers the step's
// collision and trigger messages, with immediate destruction forbidden.
//
// Box2D is linked as a shared library: the engine defines b2Alloc_Default and b2Free_Default
// (every Box2D block under label "Physics2D") and b2Body::ResetMassData (Rigidbody2D.cpp), which
// the library reaches through symbol interposition. Linking Box2D statically or with -Bsymbolic
// would silently bypass both.
//
// Threads: main thread only; the world is never touched elsewhere.
// Failures: a body whose pose turns non-finite is reset to the origin; nothing is logged.

#include "Runtime/Physics/Physics2DContacts.h"
#include "Services/Containers/IntrusiveList.h"
#include "Services/Math/Quaternion.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <box2d/box2d.h>

#include <vector>

class Rigidbody2D;
using Rigidbody2DListNode = IntrusiveListNode<Rigidbody2D>;

class Physics2DManager final : public IPhysics2D
{
public:
    static constexpr int kDepthListCount = 64;

    Physics2DManager();
    ~Physics2DManager() override;
    Physics2DManager(const Physics2DManager&) = delete;
    Physics2DManager& operator=(const Physics2DManager&) = delete;

    void FixedUpdate() override;
    void DynamicUpdate() override;
    void* CreateCollision2D(const void* contactRecord) override;
    bool GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D& hit, float distance) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;

    // A body that got its Box2D body, or whose place in the hierarchy may have changed.
    void AddRigidbody(Rigidbody2D& body);
    void RemoveRigidbody(Rigidbody2D& body);

    // Whether "OnTransformChanged" reaches the collider classes (off while physics writes poses).
    bool GetColliderMessages() const { return m_ColliderMessages; }
    void SetColliderMessages(bool on);

private:
    // A body's simulated pose to its transform.
    void WritePoseToTransform(Rigidbody2D& body);

    Rigidbody2DListNode m_DepthLists[kDepthListCount];
    Rigidbody2DListNode m_InterpolationList;
    std::vector<int> m_ColliderClassIDs;
    bool m_ColliderMessages;
    bool m_ListsDirty;
};

// The world holder; created by the settings' post-initialise callback, after the module made the
// manager.
struct Physics2DWorld
{
    Physics2DManager* manager;
    b2World* world;
    b2Body* groundBody;
    CollisionListener2D listener;
    ContactFilter2D filter;

    static void Create();
    static void Destroy();
};

Physics2DWorld* GetPhysics2DWorld();
// Null without the world.
b2World* GetBox2DWorld();
b2Body* GetGroundBody2D();
Physics2DManager* GetPhysics2DManager();
CollisionListener2D* GetCollisionListener2D();

void CreateBox2DWorld(const Vector2f& gravity);
void DestroyBox2DWorld();
// After a scene unload: a world left with at most one body (the ground) and no joints is made
// afresh with the settings' gravity.
void RecreateWorldIfEmpty();

// The module's create and destroy callbacks, installed by PublishPhysicsClasses.
void Physics2DModuleCreate();
void Physics2DModuleDestroy();

// The planar angle of a rotation: 2·atan2(q.z, q.w) after negating q.z and q.w when q.w < 0.
float ZAngleOfRotation(const Quaternionf& q);

// Box2D's user data at the boundary.
template <class T>
inline T* UserDataOf(b2Body* body)
{
    return reinterpret_cast<T*>(body->GetUserData().pointer);
}
template <class T>
inline T* UserDataOf(b2Fixture* fixture)
{
    return reinterpret_cast<T*>(fixture->GetUserData().pointer);
}
