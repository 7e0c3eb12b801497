// One fixed step of the 3D scene as the UI uses it: 1,000 kinematic box bodies moved through their
// transforms (panels that slide) and 100 dynamic boxes falling with interpolation. The engine's
// step (the moves, the kit's step, the write-back parents first, the reports, the interpolation)
// against a plain loop doing the same moves and copying the same poses between actors and
// transforms, both less the empty loop.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scripting/ScriptingHarness.h"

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

BENCHMARK(Empty);
BENCHMARK(EngineFixedStep);
BENCHMARK(CopyPoses);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "engine step / pose copy",
                                {{"one fixed step, 1,000 moved panels and 100 falling boxes", "EngineFixedStep",
                                  "CopyPoses"}});
}
