// One fixed step of 1,000 boxes resting on a floor, settled (asleep) as a pile the scene left
// alone: the engine's step (the kit's step over Bullet's collision world, the write-back, the
// reports) against Bullet's own dynamics world stepping the same boxes on the same floor, both
// less the empty loop. A resting world is the common case of a game's 3D scene between events.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scripting/ScriptingHarness.h"

#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Lays out the same grid of crates on the same floor twice, once as engine objects and once as
// bare Bullet bodies, and lets both settle in their constructors. Each scene is a function-local
// static, made when its own benchmark first runs, so a run filtered to one side never builds the
// other. The timed loops then step a world that carries its state over from one iteration to the
// next, and only a scene that has come to rest gives a meaningful ratio.
constexpr int kBoxes = 1000;
constexpr int kRow = 32;
constexpr float kSpacing = 1.5f;
constexpr float kStep = 0.02f;
// Steps given to both worlds to come to rest before the timing.
constexpr int kSettleSteps = 400;

// Rows of 32 on the floor plane: crate 33 is in column 1 of row 1, at (1.5, 0.5, 1.5), and crate
// 999 at (10.5, 0.5, 46.5). With unit boxes the spacing leaves a gap of 0.5 between neighbours,
// and a centre at 0.5 puts the underside exactly on the floor's top at y = 0.
Vector3f BoxPosition(int i)
{
    return Vector3f(float(i % kRow) * kSpacing, 0.5f, float(i / kRow) * kSpacing);
}

struct EngineScene
{
    std::vector<Rigidbody*> bodies;

    EngineScene()
    {
        StartScriptingWithoutPlayer(&PublishPhysicsClasses);
        Object* manager = CreateObjectOfClass(kClassID_PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault);
        SetGameManagerAt(9, manager);
        manager->AwakeAfterLoad(0);
        std::string error;
        GameObject& floor = CreateGameObjectWithComponents("floor", "Transform", nullptr);
        // Centred near the middle of the grid: 100 wide around 24 covers -26 to 74, while the
        // crates' centres lie between 0 and 46.5.
        static_cast<Transform*>(floor.FindTransform())->SetWorldPosition(Vector3f(24, -0.5f, 24));
        auto* ground = static_cast<BoxCollider*>(AddComponent(floor, kClassID_BoxCollider, nullptr, &error));
        ground->SetSize(Vector3f(100, 1, 100));
        for (int i = 0; i < kBoxes; ++i)
        {
            GameObject& go = CreateGameObjectWithComponents("crate", "Transform", nullptr);
            static_cast<Transform*>(go.FindTransform())->SetWorldPosition(BoxPosition(i));
            bodies.push_back(static_cast<Rigidbody*>(AddComponent(go, kClassID_Rigidbody, nullptr, &error)));
            AddComponent(go, kClassID_BoxCollider, nullptr, &error);
        }
        for (int i = 0; i < kSettleSteps; ++i)
            GetPhysicsManager().FixedUpdate();
        // Only a warning: the benchmark still runs, but its figure then includes bodies that are
        // being simulated and is no longer that of a resting world.
        int awake = 0;
        for (Rigidbody* body : bodies)
            awake += body->IsSleeping() ? 0 : 1;
        if (awake != 0)
            std::fprintf(stderr, "engine scene: %d of %d boxes still awake after settling\n", awake, kBoxes);
    }
};

struct BulletScene
{
    // Declaration order matters. The world takes pointers to the four members above it, so they
    // must be constructed before it and destroyed after it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    // Bullet takes half extents, so this equals the engine floor's size of (100, 1, 100).
    btBoxShape floorShape{btVector3(50, 0.5f, 50)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    // Declared before the bodies so that they are destroyed after them, since each body points at
    // its motion state. Holding both by unique_ptr keeps the addresses fixed while the vectors
    // grow.
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    btRigidBody& Add(btCollisionShape& shape, float mass, const Vector3f& at)
    {
        // Mass 0 makes a static body in Bullet, so the floor keeps zero inertia and only the
        // crates have theirs computed from the shape.
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape.calculateLocalInertia(mass, inertia);
        motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z))));
        bodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, motions.back().get(), &shape, inertia)));
        world.addRigidBody(bodies.back().get());
        return *bodies.back();
    }

    BulletScene()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        Add(floorShape, 0, Vector3f(24, -0.5f, 24));
        for (int i = 0; i < kBoxes; ++i)
            Add(boxShape, 1, BoxPosition(i));
        // With zero substeps allowed, Bullet advances by exactly the time passed in, as one step
        // per call. The 400 steps therefore cover 8 simulated seconds.
        for (int i = 0; i < kSettleSteps; ++i)
            world.stepSimulation(kStep, 0);
    }

    ~BulletScene()
    {
        // The world holds plain pointers to the bodies, and the bodies are destroyed before it, so
        // they have to be taken out first.
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
};

EngineScene& Engine()
{
    static EngineScene scene;
    return scene;
}

BulletScene& Bullet()
{
    static BulletScene scene;
    return scene;
}

void Empty(benchmark::State& state)
{
    int step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(++step);
}

void EngineRestingStep(benchmark::State& state)
{
    // Called for its effect: it builds and settles the scene outside the timing, and it must come
    // before GetPhysicsManager because the constructor installs the manager.
    Engine();
    PhysicsManager& manager = GetPhysicsManager();
    for (auto _ : state)
        manager.FixedUpdate();
}

void BulletRestingStep(benchmark::State& state)
{
    BulletScene& scene = Bullet();
    // The same call as in settling, so the timed steps continue the settled state without a change
    // of step length.
    for (auto _ : state)
        scene.world.stepSimulation(kStep, 0);
}

BENCHMARK(Empty);
BENCHMARK(EngineRestingStep);
BENCHMARK(BulletRestingStep);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "engine step / Bullet's own step",
                                {{"one fixed step, 1,000 boxes resting on a floor", "EngineRestingStep", "BulletRestingStep"}});
}
