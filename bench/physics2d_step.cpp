// One fixed step of the 2D world with 500 dynamic boxes settled in a pile on a ground box: the
// engine's step (Box2D's step, the write-back of every awake body to its transform parents first,
// the contact report with its messages) against Box2D's step alone on the same bodies, both less
// the empty loop. The boxes never sleep, so every step has the same work.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Runtime/Scripting/ScriptingHarness.h"

#include <random>
#include <string>

namespace
{
constexpr int kBoxes = 500;
constexpr int kSettlingSteps = 300;
constexpr float kStep = 0.02f;

void PublishPhysics2D()
{
    PublishPhysicsClasses();
    Physics2DModuleCreate();
}

GameObject& MakeObject(const char* name, const Vector3f& position)
{
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
    static_cast<Transform*>(go.FindTransform())->SetWorldPosition(position);
    return go;
}

BoxCollider2D& AddBox(GameObject& go, const Vector2f& size)
{
    std::string error;
    auto* box = static_cast<BoxCollider2D*>(AddComponent(go, kClassID_BoxCollider2D, nullptr, &error));
    box->SetSize(size);
    return *box;
}

// The engine with 2D physics, the ground and a seeded grid of boxes dropped onto it and settled.
struct World2D
{
    World2D()
    {
        StartScriptingWithoutPlayer(&PublishPhysics2D);
        Object* settings = CreateObjectOfClass(kClassID_Physics2DSettings, 0, kMemBaseObject, kCreateObjectDefault);
        settings->ResetToDefaults();
        SetGameManagerAt(16, settings);
        settings->AwakeAfterLoad(0);
        AddBox(MakeObject("ground", Vector3f(0, -1, 0)), Vector2f(80, 2));
        std::mt19937 rng(2026);
        std::uniform_real_distribution<float> jitter(-0.1f, 0.1f);
        for (int i = 0; i < kBoxes; ++i)
        {
            const float x = static_cast<float>(i % 25) * 1.2f - 15.0f + jitter(rng);
            const float y = 1.0f + static_cast<float>(i / 25) * 1.2f;
            GameObject& go = MakeObject("box", Vector3f(x, y, 0));
            std::string error;
            auto* body = static_cast<Rigidbody2D*>(AddComponent(go, kClassID_Rigidbody2D, nullptr, &error));
            body->SetSleepingMode(0);
            AddBox(go, Vector2f(1, 1));
        }
        for (int i = 0; i < kSettlingSteps; ++i)
            GetPhysics2DManager()->FixedUpdate();
    }
};

World2D& SharedWorld()
{
    static World2D world;
    return world;
}

void Empty(benchmark::State& state)
{
    SharedWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(kStep);
}

void EngineFixedStep(benchmark::State& state)
{
    SharedWorld();
    Physics2DManager& manager = *GetPhysics2DManager();
    for (auto _ : state)
        manager.FixedUpdate();
}

void Box2DStepAlone(benchmark::State& state)
{
    SharedWorld();
    b2World& world = *GetBox2DWorld();
    for (auto _ : state)
        world.Step(kStep, 8, 3);
}

BENCHMARK(Empty);
BENCHMARK(EngineFixedStep);
BENCHMARK(Box2DStepAlone);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "engine step / Box2D step",
                                {{"one fixed step, 500 boxes on a ground box", "EngineFixedStep", "Box2DStepAlone"}});
}
