// One player-loop frame: with every hook and service empty, and with 1,000 active behaviours
// whose Update does nothing. The ratio compares the behaviour frame, less the empty frame, with
// calling the 1,000 Updates directly: what the behaviour manager's pass costs per call.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/Ravlet/Collector.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/UpdateManager.h"
#include "Runtime/Services/Files/FileSystem.h"
#include "Runtime/Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/PlayerLoop.h"

namespace
{
constexpr int kBehaviours = 1000;

class EmptyBehaviour : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_Animation;
    EmptyBehaviour(int label, ObjectCreationMode mode) : Behaviour(label, mode) { m_Node.owner = this; }
    ~EmptyBehaviour() override { m_Node.Unlink(); }
    int ClassIDOfInstance() const override { return kClassID; }
    void Update() override {}
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    void RemoveFromManager() override { m_Node.Unlink(); }

private:
    BehaviourListNode m_Node;
};

struct Engine
{
    std::vector<Behaviour*> behaviours;
    PlayerLoopServices frameServices;

    Engine()
    {
        rt::StartRuntime();
        CreateFileSystemRegistry();
        RunStartupHooks();
        GetEngineServices().publishClasses = [] {
            PublishClassCallbacks(EmptyBehaviour::kClassID, &ProduceObject<EmptyBehaviour>, sizeof(EmptyBehaviour),
                                  nullptr, nullptr, nullptr);
        };
        InitializeEngine();
        InitializeEngineGraphics();
        frameServices = GetPlayerLoopServices();
        for (int i = 0; i < kBehaviours; ++i)
        {
            GameObject* go = static_cast<GameObject*>(
                CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
            go->ResetToDefaults();
            go->AddComponentInternal(static_cast<Component*>(
                CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault)));
            Behaviour* behaviour = static_cast<Behaviour*>(
                CreateObjectOfClass(EmptyBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            go->AddComponentInternal(behaviour);
            go->SetActive(true);
            behaviours.push_back(behaviour);
        }
    }
};

Engine& Shared()
{
    static Engine engine;
    return engine;
}

// The frame with every hook and service empty: the loop's own cost.
void BM_EmptyFrame(benchmark::State& state)
{
    Engine& engine = Shared();
    GetPlayerLoopServices() = PlayerLoopServices{};
    for (auto _ : state)
        PlayerLoop();
    GetPlayerLoopServices() = engine.frameServices;
}
BENCHMARK(BM_EmptyFrame);

// The frame with the engine's services; only the behaviour managers have work.
void BM_FrameWith1000Behaviours(benchmark::State& state)
{
    Shared();
    for (auto _ : state)
        PlayerLoop();
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_FrameWith1000Behaviours);

// The empty frame plus the same 1,000 Updates called directly.
void BM_EmptyFramePlusDirectUpdates(benchmark::State& state)
{
    Engine& engine = Shared();
    GetPlayerLoopServices() = PlayerLoopServices{};
    for (auto _ : state)
    {
        PlayerLoop();
        for (Behaviour* behaviour : engine.behaviours)
            behaviour->Update();
    }
    GetPlayerLoopServices() = engine.frameServices;
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_EmptyFramePlusDirectUpdates);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "BM_EmptyFrame", "manager pass / direct calls",
                                {{"1,000 empty Updates in a frame", "BM_FrameWith1000Behaviours",
                                  "BM_EmptyFramePlusDirectUpdates"}});
}
