// One player-loop frame: with every hook and service empty, and with 1,000 active behaviours
// whose Update does nothing. The ratio compares the behaviour frame, less the empty frame, with
// calling the 1,000 Updates directly: what the behaviour manager's pass costs per call. The same
// for 1,000 script behaviours whose managed Update only counts, reached through their class's
// message slot and the invoke boundary, against calling that C++ method directly.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Objects/Managers/UpdateManager.h"
#include "Services/Files/FileSystem.h"
#include "Services/Utility/StartupShutdown.h"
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

// The engine's managed bases, as far as a script behaviour needs them here.
class BenchComponent : public OlvexEngine::Object
{
    OLX_CLASS(BenchComponent, OlvexEngine::Object)
};
class BenchBehaviour : public BenchComponent
{
    OLX_CLASS(BenchBehaviour, BenchComponent)
};
class BenchScriptBehaviour : public BenchBehaviour
{
    OLX_CLASS(BenchScriptBehaviour, BenchBehaviour)
};
int64_t s_ScriptUpdates = 0;
class CountingScript : public BenchScriptBehaviour
{
    OLX_CLASS(CountingScript, BenchScriptBehaviour)
public:
    __attribute__((noinline)) void Update() { ++s_ScriptUpdates; } // a real call in the baseline too
};
} // namespace

OLX_REGISTER_NAMED(BenchComponent, "Component", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(BenchBehaviour, "Behaviour", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(BenchScriptBehaviour, "ScriptBehaviour", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER(CountingScript, "", "Assembly - Game.dll")
{
    c.method("Update", &CountingScript::Update);
}

namespace
{
GameObject* NewGameObjectWithTransform()
{
    GameObject* go =
        static_cast<GameObject*>(CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->ResetToDefaults();
    go->AddComponentInternal(
        static_cast<Component*>(CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault)));
    return go;
}

struct Engine
{
    std::vector<Behaviour*> behaviours;
    std::vector<GameObject*> scriptObjects;
    std::vector<ScriptBehaviour*> scripts;
    PlayerLoopServices frameServices;

    Engine()
    {
        rt::StartRuntime();
        CreateFileSystemRegistry();
        RunStartupHooks();
        GetEngineServices().publishClasses = [] {
            PublishClassCallbacks(EmptyBehaviour::kClassID, &ProduceObject<EmptyBehaviour>, sizeof(EmptyBehaviour),
                                  nullptr, nullptr, nullptr);
            PublishScriptingClasses();
        };
        InitializeEngine();
        InitializeEngineGraphics();
        frameServices = GetPlayerLoopServices();
        for (int i = 0; i < kBehaviours; ++i)
        {
            GameObject* go = NewGameObjectWithTransform();
            Behaviour* behaviour = static_cast<Behaviour*>(
                CreateObjectOfClass(EmptyBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            go->AddComponentInternal(behaviour);
            go->SetActive(true);
            behaviours.push_back(behaviour);
        }
        auto* scripting = NewEngineObject<ScriptAssemblyManager>(2, kMemBaseObject);
        scripting->m_AssemblyNames = {"OlvexEngine.dll", "Assembly - Game.dll"};
        SetGameManagerAt(kScriptAssemblyManagerSlot, scripting);
        scripting->AwakeAfterLoad(0);
        for (int i = 0; i < kBehaviours; ++i)
        {
            GameObject* go = NewGameObjectWithTransform();
            auto* script = static_cast<ScriptBehaviour*>(
                CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
            script->SetClass(CountingScript::StaticClass(), nullptr);
            go->AddComponentInternal(script);
            go->SetActive(false);
            scriptObjects.push_back(go);
            scripts.push_back(script);
        }
    }

    // Only one of the two populations is active while a benchmark runs.
    void UseScripts(bool scriptsActive)
    {
        for (Behaviour* behaviour : behaviours)
            behaviour->GetGameObjectPtr()->SetActive(!scriptsActive);
        for (GameObject* go : scriptObjects)
            go->SetActive(scriptsActive);
        PlayerLoop(); // the first frame runs the start calls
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

// The empty frame plus one direct call per element of the list.
template <class List, class Call>
void EmptyFramePlusDirectCalls(benchmark::State& state, const List& list, Call call)
{
    Engine& engine = Shared();
    GetPlayerLoopServices() = PlayerLoopServices{};
    for (auto _ : state)
    {
        PlayerLoop();
        for (auto* element : list)
            call(element);
    }
    GetPlayerLoopServices() = engine.frameServices;
    benchmark::DoNotOptimize(s_ScriptUpdates);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}

// The empty frame plus the same 1,000 Updates called directly.
void BM_EmptyFramePlusDirectUpdates(benchmark::State& state)
{
    EmptyFramePlusDirectCalls(state, Shared().behaviours, [](Behaviour* behaviour) { behaviour->Update(); });
}
BENCHMARK(BM_EmptyFramePlusDirectUpdates);

// The frame with 1,000 script behaviours and nothing else: per-class slot, invoke boundary.
void BM_FrameWith1000ScriptBehaviours(benchmark::State& state)
{
    Engine& engine = Shared();
    engine.UseScripts(true);
    for (auto _ : state)
        PlayerLoop();
    engine.UseScripts(false);
    benchmark::DoNotOptimize(s_ScriptUpdates);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_FrameWith1000ScriptBehaviours);

// The empty frame plus the same 1,000 script methods called directly in C++.
void BM_EmptyFramePlusDirectScriptCalls(benchmark::State& state)
{
    EmptyFramePlusDirectCalls(state, Shared().scripts, [](ScriptBehaviour* script)
                              { static_cast<CountingScript*>(script->Instance())->Update(); });
}
BENCHMARK(BM_EmptyFramePlusDirectScriptCalls);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "BM_EmptyFrame", "manager pass / direct calls",
                                {{"1,000 empty Updates in a frame", "BM_FrameWith1000Behaviours",
                                  "BM_EmptyFramePlusDirectUpdates"},
                                 {"1,000 empty script Updates in a frame", "BM_FrameWith1000ScriptBehaviours",
                                  "BM_EmptyFramePlusDirectScriptCalls"}});
}
