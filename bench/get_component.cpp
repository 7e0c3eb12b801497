// GetComponent<T> as game code calls it (the managed generic form, its fast-path native, the
// component search and the wrapper) against the object model's own lookup of the same component
// (GameObject::FindComponentDerivedFrom), on a game object with a Transform and three script
// components. Two searches: an engine class (Behaviour: the first script component answers) and a
// script class that only the last component has.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/StartupShutdown.h"

namespace
{
class Marker : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Marker, OlvexEngine::ScriptBehaviour)
};
class Wanted : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Wanted, OlvexEngine::ScriptBehaviour)
};
} // namespace

OLX_REGISTER(Marker, "", "Assembly - Game.dll") {}
OLX_REGISTER(Wanted, "", "Assembly - Game.dll") {}

namespace
{
struct Engine
{
    GameObject* native = nullptr;
    rt::Object** managed = nullptr; // a registered static root holds the managed game object

    Engine()
    {
        StartScriptingWithoutPlayer();
        RegisterObjectInternalCalls();
        RegisterTransformInternalCalls();
        InstallScriptingManager({"OlvexEngine.dll", "Assembly - Game.dll"});

        native = &CreateGameObjectFromScript("holder");
        for (const rt::ClassRecord* klass : {Marker::StaticClass(), Marker::StaticClass(), Wanted::StaticClass()})
        {
            auto* behaviour = static_cast<ScriptBehaviour*>(
                CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
            behaviour->SetClass(klass, nullptr);
            native->AddComponentInternal(behaviour);
        }
        static rt::Object* root = nullptr;
        rt::RegisterStaticRoot(&root, sizeof(root));
        root = ManagedWrapperOf(native);
        managed = &root;
    }
    OlvexEngine::GameObject* Managed() const { return static_cast<OlvexEngine::GameObject*>(*managed); }
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}

void ManagedEngineClass(benchmark::State& state)
{
    OlvexEngine::GameObject* go = TheEngine().Managed();
    for (auto _ : state)
        benchmark::DoNotOptimize(go->GetComponent<OlvexEngine::Behaviour>().get());
}

void ObjectModelEngineClass(benchmark::State& state)
{
    GameObject* go = TheEngine().native;
    for (auto _ : state)
        benchmark::DoNotOptimize(go->FindComponentDerivedFrom(kClassID_Behaviour));
}

void ManagedScriptClass(benchmark::State& state)
{
    OlvexEngine::GameObject* go = TheEngine().Managed();
    for (auto _ : state)
        benchmark::DoNotOptimize(go->GetComponent<Wanted>().get());
}

// The object model's walk to the last script component, with the script-class test a script
// search needs on each one.
void ObjectModelScriptClass(benchmark::State& state)
{
    GameObject* go = TheEngine().native;
    const rt::ClassRecord* wanted = Wanted::StaticClass();
    for (auto _ : state)
    {
        Component* found = nullptr;
        for (int i = 0; i < go->GetComponentCount() && found == nullptr; ++i)
            if (go->GetComponentClassIDAtIndex(i) == kClassID_ScriptBehaviour &&
                static_cast<ScriptBehaviour*>(go->GetComponentAtIndex(i))->GetScriptClass() == wanted)
                found = go->GetComponentAtIndex(i);
        benchmark::DoNotOptimize(found);
    }
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(ManagedEngineClass);
BENCHMARK(ObjectModelEngineClass);
BENCHMARK(ManagedScriptClass);
BENCHMARK(ObjectModelScriptClass);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "managed GetComponent<T> / object model's lookup",
                                {{"GetComponent<Behaviour>", "ManagedEngineClass", "ObjectModelEngineClass"},
                                 {"GetComponent<script class>", "ManagedScriptClass", "ObjectModelScriptClass"}});
}
