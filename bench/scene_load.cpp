// Loading a scene of 1,000, 10,000 and 100,000 game objects with two components each (a transform and a mesh filter
// referring to its mesh) through the scene manager: read on the loading thread, integrated and
// activated on the main thread. Reports objects per second, and the ratios of the load against
// reading the scene file's bytes and against its floor, making the same game objects, components
// and hierarchy from code (no file), all less an empty reference measured in the same run; last, the
// load's cost per game object at 10,000 and 100,000 against that at 1,000 (a load that stays
// linear keeps it at 1).

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <time.h>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Runtime/Services/Files/AsyncReadManager.h"
#include "Runtime/Services/Files/FileAccessor.h"
#include "Runtime/Services/Files/FileSystem.h"
#include "Runtime/Services/Files/MemoryFileSystem.h"
#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Services/Memory/MemoryRouter.h"
#include "Runtime/Services/Threads/Threads.h"
#include "Runtime/Services/Utility/StartupShutdown.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

namespace
{
constexpr int kSizes[] = {1000, 10000, 100000};
constexpr int kObjectsPerGameObject = 3; // the game object and its two components

std::string ScenePath(int gameObjects)
{
    return "mem:/bench/level" + std::to_string(gameObjects);
}
std::string SceneName(int gameObjects)
{
    return "level" + std::to_string(gameObjects);
}
// 100 roots at 10,000 game objects, as many per root at the other sizes.
int Roots(int gameObjects)
{
    return std::max(1, gameObjects / 100);
}

// The second component of every game object: a mesh filter's one reference.
class MeshFilterStandIn : public Component
{
public:
    MeshFilterStandIn(int label, ObjectCreationMode mode) : Component(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID_MeshFilter; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(mesh, "m_Mesh");
    }
    PPtr<Object> mesh;
};
OLVEX_IMPLEMENT_SERIALIZE(MeshFilterStandIn)

class OneScene : public BuildSceneList
{
public:
    int GetSceneCount() const override { return 2; }
    std::string GetScenePath(int index) const override { return index == 0 ? "Boot" : "Table"; }
};

int QuietConsole(int, const char*, va_list)
{
    return 0;
}

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void DestroySceneGameObjects()
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    DestroySceneRootGameObjects(ids);
}

// The scene's game objects made from code: 100 roots, the others under a root the generator picks.
// `objects`, when given, collects every object made.
void MakeFromCode(int gameObjects, std::mt19937& rng, std::vector<Object*>* objects)
{
    const int rootCount = Roots(gameObjects);
    std::vector<Transform*> roots;
    roots.reserve(size_t(rootCount));
    for (int i = 0; i < gameObjects; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Card", "Transform", "MeshFilter", nullptr);
        Transform* transform = static_cast<Transform*>(go.FindTransform());
        if (i < rootCount)
            roots.push_back(transform);
        else
            transform->SetParent(roots[rng() % roots.size()], 0);
        if (objects == nullptr)
            continue;
        for (int c = 0; c < go.GetComponentCount(); ++c)
            objects->push_back(go.GetComponentAtIndex(c));
        objects->push_back(&go);
    }
}

struct Setup
{
    OneScene scenes;
    std::map<int, size_t> fileSizes;

    Setup()
    {
        SetConsolePrintHook(&QuietConsole);
        // The heaps the client starts with, so objects are made where the client makes them.
        SetMainThreadId();
        InitMainThreadTempAllocator();
        RunStartupHooks();
        PublishClassCallbacks(kClassID_MeshFilter, &ProduceObject<MeshFilterStandIn>, sizeof(MeshFilterStandIn),
                              nullptr, nullptr, nullptr);
        PublishLoadingClasses();
        RegisterEngineClassCallbacks();
        BuildClassDerivationTable();
        GameObject::InitializeClass();
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        FileSystemRegistryInstance().AcquireMemoryFileSystem();
        CreateAsyncReadManager();
        CreatePersistentManager();
        SetBuildSceneList(&scenes);
        for (int size : kSizes)
            WriteScene(size);
    }

    // Roots with their children in a seeded shuffle of the object order, as an editor would save.
    void WriteScene(int gameObjects)
    {
        std::mt19937 rng(2026);
        std::vector<Object*> objects;
        MakeFromCode(gameObjects, rng, &objects);
        std::shuffle(objects.begin(), objects.end(), rng);
        ObjectFileBuilder builder(15, false, false);
        for (Object* object : objects)
            builder.AddObject(*object);
        std::string error;
        if (!builder.BuildToFile(ScenePath(gameObjects).c_str(), &error))
            std::fprintf(stderr, "scene file: %s\n", error.c_str());
        GetPersistentManager().SetPathRemap(SceneName(gameObjects), ScenePath(gameObjects));
        DestroySceneGameObjects();
        FileAccessor file;
        if (file.Open(ScenePath(gameObjects).c_str(), kFileRead, 0))
            fileSizes[gameObjects] = static_cast<size_t>(file.Size());
    }
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

void Empty(benchmark::State& state)
{
    Shared();
    for (auto _ : state)
    {
        state.PauseTiming();
        state.ResumeTiming();
    }
}

void ReadSceneFileBytes(benchmark::State& state)
{
    Setup& s = Shared();
    const int gameObjects = int(state.range(0));
    std::vector<uint8_t> bytes(s.fileSizes[gameObjects]);
    for (auto _ : state)
    {
        state.PauseTiming();
        state.ResumeTiming();
        FileAccessor file;
        uint64_t read = 0;
        file.Open(ScenePath(gameObjects).c_str(), kFileRead, 0);
        benchmark::DoNotOptimize(file.Read(bytes.size(), bytes.data(), &read));
    }
}

void LoadScene(benchmark::State& state)
{
    Shared();
    const int gameObjects = int(state.range(0));
    const std::string name = SceneName(gameObjects);
    double processCpu = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        DestroySceneGameObjects();
        const double cpuBefore = ProcessCpuSeconds();
        state.ResumeTiming();
        GetSceneManager().LoadScene(name, "", 1, kSceneLoadAdditive);
        state.PauseTiming();
        processCpu += ProcessCpuSeconds() - cpuBefore;
        state.ResumeTiming();
    }
    // Every thread's CPU time (loading thread, reads, markers): steadier than wall time on a
    // shared machine.
    state.counters["cpu_ms/load"] = 1000.0 * processCpu / static_cast<double>(state.iterations());
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(gameObjects * kObjectsPerGameObject),
                                                     benchmark::Counter::kIsIterationInvariantRate);
    DestroySceneGameObjects();
}

// The floor: the same game objects, components and hierarchy made from code, no file.
void MakeSceneFromCode(benchmark::State& state)
{
    Shared();
    const int gameObjects = int(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        DestroySceneGameObjects();
        std::mt19937 rng(2026); // the hierarchy of the written scene
        state.ResumeTiming();
        MakeFromCode(gameObjects, rng, nullptr);
    }
    DestroySceneGameObjects();
}
} // namespace

BENCHMARK(Empty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadSceneFileBytes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadScene)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MakeSceneFromCode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The pairs' names live here for the whole run.
    static std::vector<std::string> names;
    names.reserve(64);
    const auto keep = [](std::string text) { return names.emplace_back(std::move(text)).c_str(); };
    std::vector<bench::RatioPair> pairs;
    for (int size : kSizes)
    {
        const std::string n = std::to_string(size);
        pairs.push_back({keep("scene of " + n + " game objects, against reading the bytes"),
                         keep("LoadScene/" + n + "/real_time"), keep("ReadSceneFileBytes/" + n + "/real_time")});
        pairs.push_back({keep("scene of " + n + " game objects, against making them from code (floor)"),
                         keep("LoadScene/" + n + "/real_time"), keep("MakeSceneFromCode/" + n + "/real_time")});
    }
    pairs.push_back({"cost per game object at 10,000 against 1,000", "LoadScene/10000/real_time",
                     "LoadScene/1000/real_time", 10.0});
    pairs.push_back({"cost per game object at 100,000 against 1,000 (target 1.3 or less)", "LoadScene/100000/real_time",
                     "LoadScene/1000/real_time", 100.0});
    pairs.push_back({"floor's cost per game object at 100,000 against 1,000", "MakeSceneFromCode/100000/real_time",
                     "MakeSceneFromCode/1000/real_time", 100.0});
    return bench::RunWithRatios(argc, argv, "Empty/real_time", "load / baseline", pairs);
}
