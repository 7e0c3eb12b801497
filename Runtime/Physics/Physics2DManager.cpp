/*
 * Owns the single Box2D world and carries poses from it to the transforms. Create installs two
 * player-loop hooks: the fixed-step hook steps the world, writes the poses of awake bodies and
 * reports contacts, while the frame hook places interpolated bodies between or beyond those poses
 * for display. Both use one interpolation list, which FixedUpdate refills after bodies were added
 * or removed. The module must be created before the world, which borrows its manager, and
 * destroyed after it.
 */
#include "Runtime/Physics/Physics2DManager.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Physics2DQueries.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Services/Math/Rotation.h"
#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/TimeManager.h"

#include <cmath>
#include <new>

// Box2D's allocation entry points: the shared library calls these through its PLT, so the
// engine's definitions take every block it allocates (label "Physics2D").
void* b2Alloc_Default(int32 size)
{
    return LabelAllocEx(static_cast<size_t>(size), 16, kMemPhysics2D, 0, __FILE__, __LINE__);
}

void b2Free_Default(void* mem)
{
    LabelFree(mem, kMemPhysics2D);
}

namespace
{
constexpr int kPhysics2DFixedStepHook = 8;
constexpr int kPhysics2DFrameHook = 7;

// Null until Create and again after Destroy; the getters below then return null, which their
// callers have to check.
Physics2DWorld* s_World2D = nullptr;

void Physics2DFixedStepHook()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->FixedUpdate();
}

void Physics2DFrameHook()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->DynamicUpdate();
}

} // namespace

// q and -q are the same rotation; making w non-negative picks the one whose angle lies within -pi
// to pi. A quarter turn stored as z = w = -0.7071 thus gives pi/2, where the raw values would give
// -3pi/2.
float ZAngleOfRotation(const Quaternionf& q)
{
    float z = q.z, w = q.w;
    if (w < 0.0f)
    {
        z = -z;
        w = -w;
    }
    return 2.0f * std::atan2(z, w);
}

// --- [world] ------------------------------------------------------------------------------------

Physics2DWorld* GetPhysics2DWorld()
{
    return s_World2D;
}

b2World* GetBox2DWorld()
{
    return s_World2D != nullptr ? s_World2D->world : nullptr;
}

b2Body* GetGroundBody2D()
{
    return s_World2D != nullptr ? s_World2D->groundBody : nullptr;
}

Physics2DManager* GetPhysics2DManager()
{
    return s_World2D != nullptr ? s_World2D->manager : nullptr;
}

CollisionListener2D* GetCollisionListener2D()
{
    return s_World2D != nullptr ? &s_World2D->listener : nullptr;
}

void Physics2DWorld::Create()
{
    if (s_World2D != nullptr)
        return;
    s_World2D = OLVEX_NEW(Physics2DWorld, kMemPhysics)();
    s_World2D->manager = static_cast<Physics2DManager*>(Physics2DInterface());
    // Cleared first because CreateBox2DWorld returns early when a world is already set.
    s_World2D->world = nullptr;
    s_World2D->groundBody = nullptr;
    CreateBox2DWorld(Vector2f(0.0f, -9.81f));
    InstallPlayerLoopHook(kPhysics2DFixedStepHook, &Physics2DFixedStepHook);
    InstallPlayerLoopHook(kPhysics2DFrameHook, &Physics2DFrameHook);
}

void Physics2DWorld::Destroy()
{
    if (s_World2D == nullptr)
        return;
    // The hooks go first so that no step can reach a world being torn down. The manager is not
    // deleted here; the module owns it.
    RemovePlayerLoopHook(kPhysics2DFixedStepHook, &Physics2DFixedStepHook);
    RemovePlayerLoopHook(kPhysics2DFrameHook, &Physics2DFrameHook);
    DestroyBox2DWorld();
    s_World2D->manager = nullptr;
    OLVEX_DELETE(s_World2D, kMemPhysics);
    s_World2D = nullptr;
}

void CreateBox2DWorld(const Vector2f& gravity)
{
    if (s_World2D == nullptr || s_World2D->world != nullptr)
        return;
    s_World2D->world = new b2World(b2Vec2(gravity.x, gravity.y));
    // Box2D keeps plain pointers to the listener and filter, so the Physics2DWorld holding them
    // must outlive the world.
    s_World2D->world->SetContactListener(&s_World2D->listener);
    s_World2D->world->SetContactFilter(&s_World2D->filter);
    b2BodyDef ground;
    s_World2D->groundBody = s_World2D->world->CreateBody(&ground);
}

void DestroyBox2DWorld()
{
    if (s_World2D == nullptr || s_World2D->world == nullptr)
        return;
    s_World2D->world->DestroyBody(s_World2D->groundBody);
    s_World2D->groundBody = nullptr;
    delete s_World2D->world;
    s_World2D->world = nullptr;
}

// Replaces a world that holds nothing but its ground body, which is why a body count of 1 still
// passes. The new world takes its gravity from the settings. World and ground pointers fetched
// earlier are dead afterwards.
void RecreateWorldIfEmpty()
{
    b2World* world = GetBox2DWorld();
    b2Body* ground = GetGroundBody2D();
    if (world == nullptr || world->GetBodyCount() > 1 || world->GetJointCount() != 0 ||
        ground->GetFixtureList() != nullptr || ground->GetJointList() != nullptr)
        return;
    DestroyBox2DWorld();
    const Physics2DSettings* settings = GetPhysics2DSettings();
    CreateBox2DWorld(settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f));
}

// --- [module] -----------------------------------------------------------------------------------

void Physics2DModuleCreate()
{
    Physics2DManager* manager = OLVEX_NEW(Physics2DManager, kMemPhysics2D)();
    SetPhysics2DInterface(manager);
}

void Physics2DModuleDestroy()
{
    IPhysics2D* module = Physics2DInterface();
    if (module != nullptr)
        OLVEX_DELETE(static_cast<Physics2DManager*>(module), kMemPhysics2D);
    SetPhysics2DInterface(nullptr);
}

// --- [manager] ----------------------------------------------------------------------------------

Physics2DManager::Physics2DManager() : m_ColliderMessages(true), m_ListsDirty(true)
{
    for (Rigidbody2DListNode& head : m_DepthLists)
        head.MakeHead();
    m_InterpolationList.MakeHead();
    m_ColliderClassIDs = FindConcreteDerivedClasses(kClassID_Collider2D);
}

// The nodes belong to the bodies, so they are unlinked before the list heads they point to
// disappear.
Physics2DManager::~Physics2DManager()
{
    for (Rigidbody2DListNode& head : m_DepthLists)
        while (!head.IsEmptyHead())
            head.next->Unlink();
    while (!m_InterpolationList.IsEmptyHead())
        m_InterpolationList.next->Unlink();
}

// Files the body by transform depth, with deeper levels sharing the last list. Unlinking first
// lets a body already listed be added again under a new depth.
void Physics2DManager::AddRigidbody(Rigidbody2D& body)
{
    Transform* transform = body.GetTransformPtr();
    int depth = transform != nullptr ? transform->GetDepth() : 0;
    if (depth >= kDepthListCount)
        depth = kDepthListCount - 1;
    body.DepthNode().Unlink();
    body.DepthNode().owner = &body;
    m_DepthLists[depth].PushBack(body.DepthNode());
    m_ListsDirty = true;
}

void Physics2DManager::RemoveRigidbody(Rigidbody2D& body)
{
    body.DepthNode().Unlink();
    body.InterpolationNode().Unlink();
    m_ListsDirty = true;
}

void Physics2DManager::SetColliderMessages(bool on)
{
    SetTransformChangedMessages(m_ColliderClassIDs, on);
    m_ColliderMessages = on;
}

void Physics2DManager::FixedUpdate()
{
    b2World* world = GetBox2DWorld();
    if (world == nullptr)
        return;
    // Must come before the step's results are written: WritePoseToTransform overwrites
    // CurrentPose, and DynamicUpdate needs the pose before it as PreviousPose.
    ForEachListed(m_InterpolationList, [](Rigidbody2D& body) {
        if (!body.IsBodyActive())
            return;
        if (body.GetInterpolate() != Rigidbody2D::kInterpolateNone)
            body.ShiftPoses();
        else
            body.InvalidatePoses(false);
    });

    const TimeManager* time = TimeManagerInstance();
    const float delta = time != nullptr ? time->GetFixedDeltaTime() : TimeManager::kDefaultFixedTimestep;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    world->Step(delta, settings != nullptr ? settings->GetVelocityIterations() : 8,
                settings != nullptr ? settings->GetPositionIterations() : 3);

    // Keeps the pose writes below from being announced to the colliders as outside moves.
    SetColliderMessages(false);
    if (m_ListsDirty)
        while (!m_InterpolationList.IsEmptyHead())
            m_InterpolationList.next->Unlink();
    // Goes from shallow to deep, so a parent is written before its children and does not drag
    // along a child already placed. The same walk refills the interpolation list.
    for (Rigidbody2DListNode& head : m_DepthLists)
        ForEachListed(head, [this](Rigidbody2D& body) {
            if (!body.IsBodyActive())
                return;
            body.ApplyPendingVelocities();
            if (m_ListsDirty && body.GetInterpolate() != Rigidbody2D::kInterpolateNone)
            {
                body.InterpolationNode().owner = &body;
                m_InterpolationList.PushBack(body.InterpolationNode());
            }
            if (!body.IsSleeping())
                WritePoseToTransform(body);
        });
    // Cleared before the messages go out, so a body added or removed by a handler marks the lists
    // dirty for the next step.
    m_ListsDirty = false;
    SetColliderMessages(true);

    // Stays in force while contacts are reported, as the queued copies hold plain pointers to
    // colliders and bodies.
    ForbidImmediateDestroyScope forbidden;
    if (s_World2D != nullptr)
        s_World2D->listener.ReportContacts();
}

void Physics2DManager::WritePoseToTransform(Rigidbody2D& body)
{
    Transform* transform = body.GetTransformPtr();
    b2Body* b2 = body.GetBody();
    if (transform == nullptr || b2 == nullptr)
        return;
    b2Vec2 position = b2->GetPosition();
    float angle = b2->GetAngle();
    // After the reset the pose is read again, so the values used below are the replaced ones.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle))
    {
        body.ResetInvalidBody();
        position = b2->GetPosition();
        angle = b2->GetAngle();
    }
    Vector3f worldPosition;
    Quaternionf q;
    transform->GetWorldPositionAndRotation(worldPosition, q);
    if (q.w < 0.0f)
        q = -q;
    // Half the present angle about z. The turn supplies only the difference, so any tilt about x
    // and y survives: for a body at 90 degrees and a transform at 30, half is 45 - 15 = 30, a turn
    // of 60.
    const float a = std::atan2(q.z, q.w);
    const float half = angle * 0.5f - a;
    const Quaternionf turn(0.0f, 0.0f, std::sin(half), std::cos(half));
    const Pose2D pose{Vector3f(position.x, position.y, worldPosition.z), turn * q};
    body.SetWriting(true);
    transform->SetWorldPositionAndRotation(pose.position, pose.rotation);
    body.CurrentPose() = pose;
    body.WrittenPose() = pose;
    body.SetWriting(false);
}

// Writes display poses only; the Box2D bodies are not touched. Rigid body messages are switched
// off as well, so that these poses are not announced as moves of the body.
void Physics2DManager::DynamicUpdate()
{
    if (m_InterpolationList.IsEmptyHead())
        return;
    const TimeManager* time = TimeManagerInstance();
    if (time == nullptr)
        return;
    SetColliderMessages(false);
    SetTransformChangedMessages(kClassID_Rigidbody2D, false);
    const float fixedDelta = time->GetFixedDeltaTime();
    const float elapsed = static_cast<float>(time->GetTime()) - static_cast<float>(time->GetFixedTime());
    // Share of the fixed step that has passed: 0.005 s into a 0.02 s step gives 0.25, a blend of a
    // quarter current and three quarters previous pose.
    float t = fixedDelta > 0.0f ? elapsed / fixedDelta : 1.0f;
    if (t > 1.0f)
        t = 1.0f;
    ForEachListed(m_InterpolationList, [elapsed, t](Rigidbody2D& body) {
        if (!body.IsBodyActive() || body.GetInterpolate() == Rigidbody2D::kInterpolateNone || !body.IsPoseValid() ||
            body.IsSleeping())
            return;
        Transform* transform = body.GetTransformPtr();
        if (transform == nullptr)
            return;
        const Pose2D& current = body.CurrentPose();
        const Pose2D& previous = body.PreviousPose();
        Pose2D pose;
        if (body.GetInterpolate() == Rigidbody2D::kExtrapolate)
        {
            // Extrapolation runs on from the current pose by the unclamped elapsed time: at 3
            // units per second, 0.01 s adds 0.03.
            const Vector2f velocity = body.GetVelocity();
            pose.position = Vector3f(current.position.x + elapsed * velocity.x,
                                     current.position.y + elapsed * velocity.y, current.position.z);
            const float degrees = body.GetAngularVelocityDegrees();
            if (std::fabs(degrees) > 1e-6f)
            {
                const float phi = degrees * 0.017453292f * elapsed;
                pose.rotation = Quaternionf(0.0f, 0.0f, std::sin(phi * 0.5f), std::cos(phi * 0.5f)) * current.rotation;
            }
            else
                pose.rotation = current.rotation;
        }
        else
        {
            const float clamped = t < 0.0f ? 0.0f : t;
            pose.position = current.position * clamped + previous.position * (1.0f - clamped);
            pose.rotation = Slerp(previous.rotation, current.rotation, clamped);
        }
        // The simulation has no z, so the transform's own value is kept.
        pose.position.z = transform->GetWorldPosition().z;
        body.SetWriting(true);
        transform->SetWorldPositionAndRotation(pose.position, pose.rotation);
        // CurrentPose is left alone, because the next frame must start again from the pose of the
        // step.
        body.WrittenPose() = pose;
        body.SetWriting(false);
    });
    SetTransformChangedMessages(kClassID_Rigidbody2D, true);
    SetColliderMessages(true);
}

bool Physics2DManager::GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D& hit, float distance)
{
    return Physics2DGetRayIntersection(ray.origin, ray.direction, layerMask, &hit, 1, distance) == 1;
}

// The attached body's object wins over the collider's own, so a hit on a child collider is
// credited to the body it belongs to.
GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody2D* body = hit.collider->GetAttachedRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}
