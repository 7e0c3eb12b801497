// One fixed step of the 3D scene as the UI uses it: 1,000 kinematic box bodies moved through their
// transforms (panels that slide) and 100 dynamic boxes falling with interpolation. The engine's
// step (the moves, the kit's step, the write-back parents first, the reports, the interpolation)
// against a plain loop doing the same moves and copying the same poses between actors and
// transforms, both less the empty loop; and against a floor: that loop plus Bullet's own
// collision world finding the pairs of the same boxes at the same poses (what the kit's pair
// finding cannot go below).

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

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kPanels = 1000;
constexpr int kFalling = 100;

GameObject& MakeObject(const char* name, const Vector3f& position)
{
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
    static_cast<Transform*>(go.FindTransform())->SetWorldPosition(position);
    return go;
}

Rigidbody& AddBodyAndBox(GameObject& go, bool kinematic)
{
    std::string error;
    auto* body = static_cast<Rigidbody*>(AddComponent(go, kClassID_Rigidbody, nullptr, &error));
    body->SetIsKinematic(kinematic);
    auto* box = static_cast<BoxCollider*>(AddComponent(go, kClassID_BoxCollider, nullptr, &error));
    box->SetSize(Vector3f(1, 0.5f, 0.01f));
    return *body;
}

struct Scene3D
{
    std::vector<Transform*> panels;
    std::vector<Rigidbody*> panelBodies;
    std::vector<Transform*> falling;
    std::vector<Rigidbody*> fallingBodies;
    float phase = 0.0f;
    // Bullet's own world of the same boxes, for the floor.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    btBoxShape box{btVector3(0.5f, 0.25f, 0.005f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    Scene3D()
    {
        StartScriptingWithoutPlayer(&PublishPhysicsClasses);
        Object* manager = CreateObjectOfClass(kClassID_PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault);
        SetGameManagerAt(9, manager);
        manager->AwakeAfterLoad(0);
        std::mt19937 rng(2026);
        std::uniform_real_distribution<float> spread(-10.0f, 10.0f);
        for (int i = 0; i < kPanels; ++i)
        {
            GameObject& go = MakeObject("panel", Vector3f(spread(rng), spread(rng), float(i % 8)));
            panelBodies.push_back(&AddBodyAndBox(go, true));
            panels.push_back(static_cast<Transform*>(go.FindTransform()));
        }
        for (int i = 0; i < kFalling; ++i)
        {
            GameObject& go = MakeObject("crate", Vector3f(spread(rng), 100.0f, spread(rng)));
            Rigidbody& body = AddBodyAndBox(go, false);
            body.SetInterpolation(1);
            fallingBodies.push_back(&body);
            falling.push_back(static_cast<Transform*>(go.FindTransform()));
        }
        broadphase.m_deferedcollide = true;
        for (size_t i = 0; i < panels.size() + falling.size(); ++i)
        {
            objects.push_back(std::make_unique<btCollisionObject>());
            objects.back()->setCollisionShape(&box);
            objects.back()->setCollisionFlags(i < panels.size() ? btCollisionObject::CF_KINEMATIC_OBJECT : 0);
            objects.back()->setWorldTransform(BulletPose(i < panels.size() ? *panels[i] : *falling[i - panels.size()]));
            // As the kit's filter has it: panels pair with moving boxes only.
            if (i < panels.size())
                world.addCollisionObject(objects.back().get(), btBroadphaseProxy::KinematicFilter, btBroadphaseProxy::DefaultFilter);
            else
                world.addCollisionObject(objects.back().get());
        }
    }

    ~Scene3D()
    {
        for (auto& object : objects)
            world.removeCollisionObject(object.get());
    }

    static btTransform BulletPose(Transform& transform)
    {
        Vector3f position;
        Quaternionf rotation;
        transform.GetWorldPositionAndRotation(position, rotation);
        return btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), btVector3(position.x, position.y, position.z));
    }

    // Every panel slides a little: the same moves in both loops.
    void MovePanels()
    {
        phase += 0.001f;
        for (size_t i = 0; i < panels.size(); ++i)
        {
            Vector3f p = panels[i]->GetWorldPosition();
            p.x += (i & 1) ? phase : -phase;
            panels[i]->SetWorldPosition(p);
        }
    }
};

Scene3D& SharedScene()
{
    static Scene3D scene;
    return scene;
}

void Empty(benchmark::State& state)
{
    Scene3D& scene = SharedScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.phase);
}

void EngineFixedStep(benchmark::State& state)
{
    Scene3D& scene = SharedScene();
    PhysicsManager& manager = GetPhysicsManager();
    for (auto _ : state)
    {
        scene.MovePanels();
        manager.FixedUpdate();
        manager.InterpolateBodies();
    }
}

// The floor: the moves, each panel's pose into its actor and each falling actor's pose into its
// transform, with nothing else of a step.
void CopyPoses(benchmark::State& state)
{
    Scene3D& scene = SharedScene();
    for (auto _ : state)
    {
        scene.MovePanels();
        for (size_t i = 0; i < scene.panels.size(); ++i)
        {
            Vector3f position;
            Quaternionf rotation;
            scene.panels[i]->GetWorldPositionAndRotation(position, rotation);
            scene.panelBodies[i]->GetActor()->setGlobalPose(ToPxTransform(position, rotation), false);
        }
        for (size_t i = 0; i < scene.falling.size(); ++i)
        {
            const physx::PxTransform pose = scene.fallingBodies[i]->GetActor()->getGlobalPose();
            scene.falling[i]->SetWorldPositionAndRotation(FromPx(pose.p), FromPx(pose.q));
        }
    }
}

// The floor: the pose copy, then Bullet finding the pairs of the same boxes at the poses copied.
void CopyPosesAndFindPairs(benchmark::State& state)
{
    Scene3D& scene = SharedScene();
    for (auto _ : state)
    {
        scene.MovePanels();
        for (size_t i = 0; i < scene.panels.size(); ++i)
        {
            const btTransform pose = Scene3D::BulletPose(*scene.panels[i]);
            scene.panelBodies[i]->GetActor()->setGlobalPose(
                physx::PxTransform(physx::PxVec3(pose.getOrigin().x(), pose.getOrigin().y(), pose.getOrigin().z())), false);
            scene.objects[i]->setWorldTransform(pose);
        }
        for (size_t i = 0; i < scene.falling.size(); ++i)
        {
            const physx::PxTransform pose = scene.fallingBodies[i]->GetActor()->getGlobalPose();
            scene.falling[i]->SetWorldPositionAndRotation(FromPx(pose.p), FromPx(pose.q));
            scene.objects[scene.panels.size() + i]->setWorldTransform(Scene3D::BulletPose(*scene.falling[i]));
        }
        scene.world.performDiscreteCollisionDetection();
    }
}

BENCHMARK(Empty);
BENCHMARK(EngineFixedStep);
BENCHMARK(CopyPoses);
BENCHMARK(CopyPosesAndFindPairs);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "engine step / baseline",
                                {{"one fixed step, 1,000 moved panels and 100 falling boxes, against the pose copy",
                                  "EngineFixedStep", "CopyPoses"},
                                 {"the same step against the pose copy with Bullet's own pair finding",
                                  "EngineFixedStep", "CopyPosesAndFindPairs"}});
}
