// The scene's pairs: Bullet's collision world does the broad and narrow phase over one collision
// object per simulation or trigger shape, kept in step with the kit's poses at every simulate.
// The filter shader decides each new pair once (until its bounds part); the touches it lets
// through become the scene's contact and trigger reports, and solid ones are pushed apart.

#include "Platform/PhysX/PxKit_local.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <unordered_map>

namespace physx
{
namespace
{
// Bullet's blocks come from the kit's allocator as well, so releasing bodies returns them there.
void* BulletAllocate(size_t size)
{
    return kit::Allocate(size, "collision world", __FILE__, __LINE__);
}

void BulletFree(void* block)
{
    kit::Deallocate(block);
}

btVector3 ToBt(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

PxVec3 FromBt(const btVector3& v)
{
    return PxVec3(v.x(), v.y(), v.z());
}

btTransform ToBt(const PxTransform& pose)
{
    return btTransform(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w), ToBt(pose.p));
}

bool Simulated(const PxShape& shape)
{
    return (shape.getFlags() & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)) != 0;
}

bool IsTrigger(const PxShape& shape)
{
    return (shape.getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0;
}

// Moves under the step: a dynamic body that is not kinematic.
PxRigidDynamic* Moving(PxRigidActor& actor)
{
    PxRigidDynamic* body = actor.isRigidDynamic();
    return body != nullptr && !(body->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) ? body : nullptr;
}

// Moves under the step and is awake: a sleeping body is held where it fell asleep.
PxRigidDynamic* Awake(PxRigidActor& actor)
{
    PxRigidDynamic* body = Moving(actor);
    return body != nullptr && !body->isSleeping() ? body : nullptr;
}

PxRigidDynamic* Sleeper(PxRigidActor& actor)
{
    PxRigidDynamic* body = Moving(actor);
    return body != nullptr && body->isSleeping() ? body : nullptr;
}

// A kinematic body given a target for this step.
bool Driven(PxRigidActor& actor)
{
    PxTransform target;
    PxRigidDynamic* body = actor.isRigidDynamic();
    return body != nullptr && (body->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) && body->getKinematicTarget(target);
}

// Where the actor is at the end of the step: a kinematic body at its target, which it reaches
// at fetchResults.
PxTransform StepPoseOf(PxRigidActor& actor)
{
    PxTransform target;
    if (PxRigidDynamic* body = actor.isRigidDynamic())
        if ((body->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) && body->getKinematicTarget(target))
            return target;
    return actor.getGlobalPose();
}

PxFilterObjectAttributes AttributesOf(const PxShape& shape)
{
    PxFilterObjectAttributes attributes = 0;
    if (PxRigidDynamic* body = shape.getActor()->isRigidDynamic())
        if (body->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC)
            attributes |= PxFilterObjectFlag::eKINEMATIC;
    if (IsTrigger(shape))
        attributes |= PxFilterObjectFlag::eTRIGGER;
    return attributes;
}
} // namespace

// The shape flags a pair's decision rests on.
constexpr PxShapeFlags kDecidingFlags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE;

// Passes of the push-apart over a step's solid touches.
constexpr int kSolverPasses = 10;
// The pairs a scene keeps in Bullet's pools before it takes blocks from the heap.
constexpr int kPooledPairs = 128;

// The margin the broad phase's tree adds around each box.
constexpr btScalar kTreeMargin = btScalar(0.05);

struct PxScene::Pairs
{
    // One shape's collision object. The box keeps its half extents to notice a size change.
    struct Body
    {
        explicit Body(PxShape& s) : shape(&s), half(0, 0, 0), box(btVector3(1, 1, 1)), sphere(1), capsule(1, 1) {}
        ~Body() { DropMesh(); }
        void DropMesh()
        {
            delete meshForm;
            delete meshArray;
            meshForm = nullptr;
            meshArray = nullptr;
            mesh = nullptr;
        }
        PxShape* shape;
        PxVec3 half;
        btBoxShape box;
        btSphereShape sphere;
        btCapsuleShapeX capsule;
        // A mesh shape's Bullet form, made for the mesh it was built from (scaled by half).
        const void* mesh = nullptr;
        btTriangleIndexVertexArray* meshArray = nullptr;
        btCollisionShape* meshForm = nullptr;
        btCollisionObject object;
        PxU32 seen = 0;
        // What the shape's pairs were decided on.
        PxFilterData filter;
        PxShapeFlags flags = 0;
    };
    static constexpr PxU32 kNotReported = 0xFFFFFFFFu;
    // A pair the filter shader has decided: shapes[0] is the older shape.
    struct Pair
    {
        PxShape* shapes[2];
        PxFilterFlags filter;
        PxPairFlags flags;
        bool touching = false;
        bool trigger = false;
        PxU32 touched = 0;
        const btPersistentManifold* manifold = nullptr;
        bool flipped = false;
        // This step's solve: the impulse on shapes[0], and the queued report with points it fills.
        PxVec3 impulse;
        PxU32 reported = kNotReported;
    };

    struct Filter : btOverlapFilterCallback
    {
        explicit Filter(Pairs& owner) : pairs(&owner) {}
        bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
        {
            Pair* pair = pairs->Decide(*static_cast<btCollisionObject*>(proxy0->m_clientObject),
                                       *static_cast<btCollisionObject*>(proxy1->m_clientObject));
            return pair != nullptr && !(pair->filter & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS));
        }
        Pairs* pairs;
    };

    Pairs(PxScene& owner, const PxSceneDesc& desc)
        : scene(&owner), shader(desc.filterShader), shaderData(desc.filterShaderData),
          shaderDataSize(desc.filterShaderDataSize), filter(*this)
    {
        btAlignedAllocSetCustom(&BulletAllocate, &BulletFree);
        // Bullet's default pools (4096 manifolds and 4096 pair algorithms, written through when
        // made) cost a scene about 5 MB at once; a scene here touches few pairs, and a pool that
        // runs out takes further blocks from the heap.
        btDefaultCollisionConstructionInfo pools;
        pools.m_defaultMaxPersistentManifoldPoolSize = kPooledPairs;
        pools.m_defaultMaxCollisionAlgorithmPoolSize = kPooledPairs;
        configuration = new btDefaultCollisionConfiguration(pools);
        dispatcher = new btCollisionDispatcher(configuration);
        broadphase = new btDbvtBroadphase();
        // New pairs are found once per step, tree against tree: a query for each moved box (the
        // default) costs the UI's sliding panels a third more.
        broadphase->m_deferedcollide = true;
        broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        world = new btCollisionWorld(dispatcher, broadphase, configuration);
        // Statics (the UI's many colliders among them) rest between steps: only moving objects'
        // bounds are refreshed each step, a static's when its pose or size changes.
        world->setForceUpdateAllAabbs(false);
    }

    ~Pairs()
    {
        for (auto& entry : bodies)
        {
            world->removeCollisionObject(&entry.second->object);
            kit::Delete(entry.second);
        }
        delete world;
        delete broadphase;
        delete dispatcher;
        delete configuration;
    }

    static uint64_t KeyOf(const PxShape& a, const PxShape& b)
    {
        const uint64_t lo = std::min(a.getSerial(), b.getSerial()), hi = std::max(a.getSerial(), b.getSerial());
        return (hi << 32) | lo;
    }


    // The pair's record, filtered the first time the two meet; null for pairs that never collide
    // (one actor, or two that do not move under the step).
    Pair* Decide(const btCollisionObject& object0, const btCollisionObject& object1)
    {
        PxShape& a = *static_cast<Body*>(object0.getUserPointer())->shape;
        PxShape& b = *static_cast<Body*>(object1.getUserPointer())->shape;
        if (a.getActor() == b.getActor() || (Moving(*a.getActor()) == nullptr && Moving(*b.getActor()) == nullptr))
            return nullptr;
        auto found = pairs.find(KeyOf(a, b));
        if (found != pairs.end())
            return &found->second;
        PxShape* first = a.getSerial() < b.getSerial() ? &a : &b;
        PxShape* second = first == &a ? &b : &a;
        Pair pair{{first, second}, 0, 0};
        pair.trigger = IsTrigger(*first) || IsTrigger(*second);
        pair.filter = shader(AttributesOf(*first), first->getSimulationFilterData(), AttributesOf(*second),
                             second->getSimulationFilterData(), pair.flags, shaderData, shaderDataSize);
        return &pairs.emplace(KeyOf(a, b), pair).first->second;
    }

    void Add(PxShape& shape)
    {
        Body* body = PX_KIT_NEW(Body, shape);
        body->object.setUserPointer(body);
        body->object.setCollisionShape(&body->box);
        bodies.emplace(&shape, body);
        body->filter = shape.getSimulationFilterData();
        body->flags = shape.getFlags() & kDecidingFlags;
        Sync(*body);
        world->addCollisionObject(&body->object);
    }

    // A mesh shape's Bullet form, made again only for another mesh and scaled as the shape is.
    template <class Build>
    static void SyncMesh(Body& body, const void* mesh, const PxVec3& scale, Build build)
    {
        if (body.mesh != mesh)
        {
            body.DropMesh();
            body.meshForm = build();
            body.mesh = mesh;
            body.half = PxVec3(1, 1, 1);
        }
        if (!(scale == body.half))
        {
            body.half = scale;
            body.meshForm->setLocalScaling(ToBt(scale));
        }
        body.object.setCollisionShape(body.meshForm);
    }

    void Sync(Body& body)
    {
        // The box, sphere or capsule of the shape's size (a sphere's radius kept in half.x, a
        // capsule's radius and half height in half.x and half.y).
        PxBoxGeometry box;
        PxSphereGeometry sphere;
        PxCapsuleGeometry capsule;
        kit::TriangleView triangles;
        PxConvexMeshGeometry convex;
        // New filter data or trigger/simulation flags: the shape's pairs are decided again.
        const PxShapeFlags flagsNow = body.shape->getFlags() & kDecidingFlags;
        if (!(body.filter == body.shape->getSimulationFilterData()) || flagsNow != body.flags)
        {
            body.filter = body.shape->getSimulationFilterData();
            body.flags = flagsNow;
            Refilter(body);
        }
        const btCollisionShape* before = body.object.getCollisionShape();
        const PxVec3 sizeBefore = body.half;
        if (body.shape->getCapsuleGeometry(capsule))
        {
            const PxVec3 size(capsule.radius, capsule.halfHeight, 0);
            if (!(size == body.half) || body.object.getCollisionShape() != &body.capsule)
            {
                body.half = size;
                body.capsule.~btCapsuleShapeX();
                new (&body.capsule) btCapsuleShapeX(capsule.radius, 2.0f * capsule.halfHeight);
                body.object.setCollisionShape(&body.capsule);
            }
        }
        else if (body.shape->getSphereGeometry(sphere))
        {
            if (sphere.radius != body.half.x || body.object.getCollisionShape() != &body.sphere)
            {
                body.half = PxVec3(sphere.radius, 0, 0);
                body.sphere.setUnscaledRadius(sphere.radius);
                body.object.setCollisionShape(&body.sphere);
            }
        }
        else if (kit::TrianglesOf(*body.shape, triangles))
            SyncMesh(body, triangles.source, triangles.scale, [&]() -> btCollisionShape* {
                // Bullet reads the kit's own arrays (32-bit indices, packed positions).
                body.meshArray = new btTriangleIndexVertexArray(
                    static_cast<int>(triangles.nbTriangles), reinterpret_cast<int*>(const_cast<PxU32*>(triangles.triangles)),
                    3 * sizeof(PxU32), static_cast<int>(triangles.nbVertices),
                    reinterpret_cast<btScalar*>(const_cast<PxVec3*>(triangles.vertices)), sizeof(PxVec3));
                return new btBvhTriangleMeshShape(body.meshArray, true);
            });
        else if (body.shape->getConvexMeshGeometry(convex))
            SyncMesh(body, convex.convexMesh, convex.scale.scale, [&]() -> btCollisionShape* {
                const PxConvexMesh& mesh = *convex.convexMesh;
                return new btConvexHullShape(reinterpret_cast<const btScalar*>(mesh.getVertices()),
                                             static_cast<int>(mesh.getNbVertices()), sizeof(PxVec3));
            });
        else if (body.shape->getBoxGeometry(box) && !(box.halfExtents == body.half))
        {
            body.half = box.halfExtents;
            body.box.~btBoxShape();
            new (&body.box) btBoxShape(ToBt(box.halfExtents));
            body.object.setCollisionShape(&body.box);
        }
        const bool resized = before != body.object.getCollisionShape() || !(sizeBefore == body.half);
        PxRigidActor& actor = *body.shape->getActor();
        int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (actor.isRigidStatic() != nullptr)
            flags |= btCollisionObject::CF_STATIC_OBJECT;
        else if (Moving(actor) == nullptr)
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.object.setCollisionFlags(flags);
        const btTransform pose = ToBt(StepPoseOf(actor) * body.shape->getLocalPose());
        const bool moved = resized || !(body.object.getWorldTransform() == pose);
        body.object.setWorldTransform(pose);
        // Statics and sleeping bodies rest in the collision world: their bounds stay until they move.
        const bool still = actor.isRigidStatic() != nullptr || Sleeper(actor) != nullptr;
        body.object.forceActivationState(still ? ISLAND_SLEEPING : ACTIVE_TAG);
        if (still && moved && body.object.getBroadphaseHandle() != nullptr)
            world->updateSingleAabb(&body.object);
    }

    // Ends the shape's pairs; a touching one
    // reports its loss, flagged as removed when the shape goes.
    void EndPairs(const PxShape& shape, bool removed)
    {
        for (auto it = pairs.begin(); it != pairs.end();)
        {
            Pair& pair = it->second;
            if (pair.shapes[0] != &shape && pair.shapes[1] != &shape)
            {
                ++it;
                continue;
            }
            if (pair.touching)
            {
                Report(pair, PxPairFlag::eNOTIFY_TOUCH_LOST, removed);
                // What rested on a shape that goes falls again.
                if (removed)
                    for (PxShape* side : pair.shapes)
                        if (PxRigidDynamic* body = Sleeper(*side->getActor()))
                            body->wakeUp();
            }
            it = pairs.erase(it);
        }
    }

    // The shape's pairs end and the broad phase forms them afresh, so the shader decides each again.
    void Refilter(Body& body)
    {
        // The new decision takes effect at once: the shape's body and what it touches wake.
        if (PxRigidDynamic* sleeper = Sleeper(*body.shape->getActor()))
            sleeper->wakeUp();
        for (auto& entry : pairs)
            if (entry.second.touching && (entry.second.shapes[0] == body.shape || entry.second.shapes[1] == body.shape))
                for (PxShape* side : entry.second.shapes)
                    if (PxRigidDynamic* sleeper = Sleeper(*side->getActor()))
                        sleeper->wakeUp();
        EndPairs(*body.shape, false);
        if (body.object.getBroadphaseHandle() == nullptr)
            return;
        world->removeCollisionObject(&body.object);
        world->addCollisionObject(&body.object);
    }

    void Forget(const PxShape& shape)
    {
        EndPairs(shape, true);
        auto found = bodies.find(&shape);
        if (found == bodies.end())
            return;
        world->removeCollisionObject(&found->second->object);
        kit::Delete(found->second);
        bodies.erase(found);
    }

    void Report(Pair& pair, PxU16 event, bool removed)
    {
        if (!(pair.flags & event))
            return;
        if (pair.trigger)
        {
            const int t = IsTrigger(*pair.shapes[0]) || !IsTrigger(*pair.shapes[1]) ? 0 : 1;
            PxTriggerPair report;
            report.triggerShape = pair.shapes[t];
            report.triggerActor = pair.shapes[t]->getActor();
            report.otherShape = pair.shapes[1 - t];
            report.otherActor = pair.shapes[1 - t]->getActor();
            report.status = event;
            if (removed)
                report.flags = PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
            QueueTriggerReport(scene->getReportsInternal(), report);
            return;
        }
        PxContactPairHeader header;
        header.actors[0] = pair.shapes[0]->getActor();
        header.actors[1] = pair.shapes[1]->getActor();
        PxContactPair report;
        report.shapes[0] = pair.shapes[0];
        report.shapes[1] = pair.shapes[1];
        report.events = event;
        if (removed)
            report.flags = PxContactPairFlag::eDELETED_SHAPE_0 | PxContactPairFlag::eDELETED_SHAPE_1;
        PxContactPairPoint points[4];
        if (pair.manifold != nullptr && pair.touched == step && (pair.flags & PxPairFlag::eNOTIFY_CONTACT_POINTS))
        {
            const int count = std::min(pair.manifold->getNumContacts(), 4);
            // Bullet's normal points from its second object to its first, as ours does.
            const float sign = pair.flipped ? -1.0f : 1.0f;
            for (int i = 0; i < count; ++i)
            {
                const btManifoldPoint& point = pair.manifold->getContactPoint(i);
                points[i].position = FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
                points[i].normal = FromBt(point.m_normalWorldOnB) * sign;
                points[i].separation = point.getDistance();
            }
            report.contactPoints = points;
            report.contactCount = static_cast<PxU16>(count);
            pair.reported = QueuedContactPairs(scene->getReportsInternal());
        }
        QueueContactReport(scene->getReportsInternal(), header, &report, 1);
    }

    // Pushes a solid touch apart: the moving sides share the depth by inverse mass, the approach
    // speed along the normal is taken away (bounced back with the pair's restitution above the
    // scene's bounce threshold), and friction slows the slide.
    // Moves the pair's collision objects to their actors' poses and updates the points' depths.
    void Refresh(const Pair& pair)
    {
        for (PxShape* shape : pair.shapes)
        {
            Body& body = *bodies.find(shape)->second;
            body.object.setWorldTransform(ToBt(StepPoseOf(*shape->getActor()) * shape->getLocalPose()));
        }
        btPersistentManifold* manifold = const_cast<btPersistentManifold*>(pair.manifold);
        manifold->refreshContactPoints(manifold->getBody0()->getWorldTransform(),
                                       manifold->getBody1()->getWorldTransform());
    }

    void Separate(Pair& pair, bool bounce)
    {
        PxRigidDynamic* bodies[2] = {Awake(*pair.shapes[0]->getActor()), Awake(*pair.shapes[1]->getActor())};
        float inverse[2];
        for (int i = 0; i < 2; ++i)
            inverse[i] = bodies[i] == nullptr ? 0.0f : (bodies[i]->getMass() > 0.0f ? 1.0f / bodies[i]->getMass() : 1.0f);
        const float total = inverse[0] + inverse[1];
        if (total <= 0.0f)
            return;
        // The nearest point leads: its depth is pushed out, and its normal takes the impulse even
        // once the pair only touches.
        if (pair.manifold->getNumContacts() == 0)
            return;
        float nearest = PX_MAX_F32;
        PxVec3 normal;
        for (int i = 0; i < pair.manifold->getNumContacts(); ++i)
        {
            const btManifoldPoint& point = pair.manifold->getContactPoint(i);
            if (point.getDistance() < nearest)
            {
                nearest = point.getDistance();
                normal = FromBt(point.m_normalWorldOnB) * (pair.flipped ? -1.0f : 1.0f);
            }
        }
        const float depth = std::max(0.0f, -nearest);
        // normal points from shapes[1] to shapes[0]: shapes[0] moves along it.
        const PxVec3 velocity0 = bodies[0] != nullptr ? bodies[0]->getLinearVelocity() : PxVec3();
        const PxVec3 velocity1 = bodies[1] != nullptr ? bodies[1]->getLinearVelocity() : PxVec3();
        const float approach = (velocity0 - velocity1).dot(normal);
        float restitution = 0.0f;
        PxMaterial* materials[2] = {nullptr, nullptr};
        pair.shapes[0]->getMaterials(&materials[0], 1);
        pair.shapes[1]->getMaterials(&materials[1], 1);
        if (bounce && materials[0] != nullptr && materials[1] != nullptr && -approach > scene->getBounceThresholdVelocity())
            restitution = std::max(materials[0]->getRestitution(), materials[1]->getRestitution());
        const float impulse = approach < 0.0f ? -(1.0f + restitution) * approach / total : 0.0f;
        // Coulomb friction against the sliding speed, at most the mean dynamic friction times the
        // normal impulse, never reversing the slide.
        const PxVec3 relative = velocity0 - velocity1;
        const PxVec3 slide = relative - normal * relative.dot(normal);
        const float speed = slide.magnitude();
        float friction = 0.0f;
        if (materials[0] != nullptr && materials[1] != nullptr && speed > 0.0f)
        {
            const float mu = 0.5f * (materials[0]->getDynamicFriction() + materials[1]->getDynamicFriction());
            friction = std::min(mu * impulse, speed / total);
        }
        const PxVec3 along = speed > 0.0f ? slide * (1.0f / speed) : PxVec3();
        pair.impulse = pair.impulse + normal * impulse - along * friction;
        for (int i = 0; i < 2; ++i)
        {
            if (bodies[i] == nullptr || inverse[i] == 0.0f)
                continue;
            const float side = i == 0 ? 1.0f : -1.0f;
            PxTransform pose = bodies[i]->getGlobalPose();
            pose.p += normal * (side * depth * inverse[i] / total);
            bodies[i]->setGlobalPose(pose, false);
            const PxVec3 change = (normal * impulse - along * friction) * (side * inverse[i]);
            bodies[i]->setLinearVelocity(bodies[i]->getLinearVelocity() + change, false);
        }
    }

    // Whether the broad phase may still hold the pair: its tree keeps each box fattened by up to
    // twice its margin, so the pair is forgotten only once the bounds are both of those apart.
    static bool BoundsMeet(const btCollisionObject& a, const btCollisionObject& b)
    {
        const btBroadphaseProxy* pa = a.getBroadphaseHandle();
        const btBroadphaseProxy* pb = b.getBroadphaseHandle();
        if (pa == nullptr || pb == nullptr)
            return false;
        const btVector3 slack(4 * kTreeMargin, 4 * kTreeMargin, 4 * kTreeMargin);
        return TestAabbAgainstAabb2(pa->m_aabbMin - slack, pa->m_aabbMax + slack, pb->m_aabbMin, pb->m_aabbMax);
    }

    // Neither side awake nor driven: the pair keeps its touch and reports nothing while it sleeps.
    static bool Dormant(const Pair& pair)
    {
        for (PxShape* shape : pair.shapes)
            if (Awake(*shape->getActor()) != nullptr || Driven(*shape->getActor()))
                return false;
        return true;
    }

    void Step(const Lists& lists, PxReal dt)
    {
        ++step;
        for (const kit::Array<PxActor*>* list : {&lists.statics, &lists.dynamics})
            for (PxActor* actor : *list)
            {
                PxRigidActor& rigid = static_cast<PxRigidActor&>(*actor);
                const bool off = (rigid.getActorFlags() & PxActorFlag::eDISABLE_SIMULATION) != 0;
                for (PxShape* shape : rigid.getShapeListInternal().shapes)
                {
                    if (off || !Simulated(*shape))
                        continue;
                    auto found = bodies.find(shape);
                    if (found == bodies.end())
                        Add(*shape);
                    else
                        Sync(*found->second);
                    bodies.find(shape)->second->seen = step;
                }
            }
        kit::Array<const PxShape*> gone;
        for (auto& entry : bodies)
            if (entry.second->seen != step)
                gone.push_back(entry.first);
        for (const PxShape* shape : gone)
            Forget(*shape);

        world->performDiscreteCollisionDetection();

        for (int m = 0, n = dispatcher->getNumManifolds(); m < n; ++m)
        {
            const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
            if (manifold->getNumContacts() == 0)
                continue;
            const auto* a = static_cast<const Body*>(manifold->getBody0()->getUserPointer());
            const auto* b = static_cast<const Body*>(manifold->getBody1()->getUserPointer());
            Pair* pair = Decide(*manifold->getBody0(), *manifold->getBody1());
            if (pair == nullptr || (pair->filter & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)))
                continue;
            // Solid shapes touch within their contact offsets; a trigger only when they overlap
            // (faces that just meet are not inside it).
            const bool trigger = pair->trigger;
            const float reach = a->shape->getContactOffset() + b->shape->getContactOffset();
            bool touches = false;
            for (int i = 0; i < manifold->getNumContacts(); ++i)
            {
                const float distance = manifold->getContactPoint(i).getDistance();
                touches = touches || (trigger ? distance < 0.0f : distance <= reach);
            }
            if (!touches)
                continue;
            pair->touched = step;
            pair->manifold = manifold;
            pair->flipped = a->shape != pair->shapes[0];
        }

        for (auto it = pairs.begin(); it != pairs.end();)
        {
            Pair& pair = it->second;
            const bool now = pair.touched == step;
            pair.reported = kNotReported;
            pair.impulse = PxVec3();
            if (now && pair.touching && Dormant(pair))
            {
                ++it;
                continue;
            }
            if (now && !pair.touching)
                Report(pair, PxPairFlag::eNOTIFY_TOUCH_FOUND, false);
            else if (now)
                Report(pair, PxPairFlag::eNOTIFY_TOUCH_PERSISTS, false);
            else if (pair.touching)
                Report(pair, PxPairFlag::eNOTIFY_TOUCH_LOST, false);
            pair.touching = now;
            if (now && !pair.trigger && (pair.flags & PxPairFlag::eSOLVE_CONTACT))
                solving.push_back(&pair);
            if (!now)
                pair.manifold = nullptr;
            // A pair whose bounds part is forgotten, so the shader decides it again when they meet.
            auto body0 = bodies.find(pair.shapes[0]), body1 = bodies.find(pair.shapes[1]);
            const bool parted = body0 == bodies.end() || body1 == bodies.end() ||
                                !BoundsMeet(body0->second->object, body1->second->object);
            if (!now && parted)
                it = pairs.erase(it);
            else
                ++it;
        }
        // Passes over the solid touches, each on the depths the last one left, so a push through
        // one touch is answered by the next (a stack settles on its floor); the bounce is once.
        for (int pass = 0; pass < kSolverPasses; ++pass)
            for (Pair* pair : solving)
            {
                if (pass > 0)
                    Refresh(*pair);
                Separate(*pair, pass == 0);
            }
        // The step's reports with points carry the impulse their solve applied, shared by the points.
        for (const Pair* pair : solving)
            if (pair->reported != kNotReported)
                SetQueuedContactImpulse(scene->getReportsInternal(), pair->reported, pair->impulse);
        solving.clear();
        Settle(lists, dt);
    }

    // Bodies that touch sleep and wake together, as one island: a restless member (or a driven
    // kinematic touching one) wakes the island's sleepers; the island falls asleep once every
    // awake member's wake counter has run out, so a stack sleeps whole and is never held half
    // asleep under a body that still moves.
    void Settle(const Lists& lists, PxReal dt)
    {
        island.clear();
        for (PxActor* actor : lists.dynamics)
            if (PxRigidDynamic* body = Moving(*static_cast<PxRigidActor*>(actor)))
            {
                body->mIslandInternal = static_cast<PxU32>(island.size());
                island.push_back({body, static_cast<PxU32>(island.size()), false, false});
            }
        if (island.empty())
            return;
        for (auto& entry : pairs)
        {
            const Pair& pair = entry.second;
            if (!pair.touching || pair.trigger)
                continue;
            PxRigidDynamic* sides[2] = {Moving(*pair.shapes[0]->getActor()), Moving(*pair.shapes[1]->getActor())};
            if (sides[0] != nullptr && sides[1] != nullptr)
                island[Root(sides[0]->mIslandInternal)].root = Root(sides[1]->mIslandInternal);
            for (int i = 0; i < 2; ++i)
                if (sides[i] != nullptr && sides[1 - i] == nullptr && Driven(*pair.shapes[1 - i]->getActor()))
                    island[sides[i]->mIslandInternal].restless = true;
        }
        for (Member& member : island)
        {
            member.restless = member.body->settleInternal(dt) || member.restless;
            Member& root = island[Root(member.root)];
            root.restless = root.restless || member.restless;
            root.counting = root.counting || (!member.body->isSleeping() && member.body->getWakeCounter() > 0.0f);
        }
        for (Member& member : island)
        {
            const Member& root = island[Root(member.root)];
            if (root.restless && member.body->isSleeping())
                member.body->wakeUp();
            else if (!root.restless && !root.counting && !member.body->isSleeping())
                member.body->sleepInternal();
        }
    }

    PxU32 Root(PxU32 index)
    {
        while (island[index].root != index)
            index = island[index].root = island[island[index].root].root;
        return index;
    }

    PxScene* scene;
    PxSimulationFilterShader shader;
    const void* shaderData;
    PxU32 shaderDataSize;
    Filter filter;
    // One step's islands (union-find over the touching bodies).
    struct Member
    {
        PxRigidDynamic* body;
        PxU32 root;
        bool restless;
        bool counting;
    };
    kit::Array<Member> island;
    btDefaultCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btCollisionWorld* world = nullptr;
    std::unordered_map<const PxShape*, Body*, std::hash<const PxShape*>, std::equal_to<const PxShape*>,
                       kit::Allocator<std::pair<const PxShape* const, Body*>>>
        bodies;
    std::unordered_map<uint64_t, Pair, std::hash<uint64_t>, std::equal_to<uint64_t>,
                       kit::Allocator<std::pair<const uint64_t, Pair>>>
        pairs;
    PxU32 step = 0;
    kit::Array<Pair*> solving;
};

PxScene::Pairs* NewScenePairs(PxScene& scene, const PxSceneDesc& desc)
{
    return PX_KIT_NEW(PxScene::Pairs, scene, desc);
}

void DeleteScenePairs(PxScene::Pairs* pairs)
{
    kit::Delete(pairs);
}

void StepScenePairs(PxScene::Pairs& pairs, const PxScene::Lists& lists, PxReal dt)
{
    pairs.Step(lists, dt);
}


void PxScene::forgetShapeInternal(const PxShape& shape)
{
    mPairs->Forget(shape);
}

namespace
{
struct CapsuleSweep : btCollisionWorld::ClosestConvexResultCallback
{
    CapsuleSweep(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        PxShape& shape = *static_cast<PxShape*>(static_cast<PxScene::Pairs::Body*>(object->getUserPointer())->shape);
        return shape.getActor() != skip && !IsTrigger(shape) && (accept == nullptr || accept(shape, context));
    }
    const PxRigidActor* skip = nullptr;
    bool (*accept)(PxShape&, void*) = nullptr;
    void* context = nullptr;
};
} // namespace

bool PxScene::sweepCapsuleInternal(PxReal radius, PxReal height, const PxVec3& up, const PxVec3& from, const PxVec3& to,
                                   const PxRigidActor* skip, bool (*accept)(PxShape&, void*), void* context,
                                   SweepHit& hit) const
{
    if ((to - from).magnitudeSquared() <= 0.0f)
        return false;
    // Bullet's capsule stands along y: turn y onto `up`.
    const btQuaternion upright = btQuaternion(btVector3(0, 1, 0).cross(ToBt(up)).length2() > 1e-12f
                                                  ? btVector3(0, 1, 0).cross(ToBt(up)).normalized()
                                                  : btVector3(1, 0, 0),
                                              btVector3(0, 1, 0).angle(ToBt(up)));
    btCapsuleShape capsule(radius, height);
    CapsuleSweep sweep(ToBt(from), ToBt(to));
    sweep.skip = skip;
    sweep.accept = accept;
    sweep.context = context;
    mPairs->world->convexSweepTest(&capsule, btTransform(upright, ToBt(from)), btTransform(upright, ToBt(to)), sweep);
    if (!sweep.hasHit())
        return false;
    hit.shape = static_cast<Pairs::Body*>(sweep.m_hitCollisionObject->getUserPointer())->shape;
    hit.fraction = sweep.m_closestHitFraction;
    hit.point = FromBt(sweep.m_hitPointWorld);
    hit.normal = FromBt(sweep.m_hitNormalWorld.normalized());
    // Facing the capsule: against the move.
    if (hit.normal.dot(to - from) > 0.0f)
        hit.normal = -hit.normal;
    return true;
}
} // namespace physx
