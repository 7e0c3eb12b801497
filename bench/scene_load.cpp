// Loading a scene of 1,000, 10,000 and 100,000 game objects with two components each (a transform and a mesh filter
// referring to its mesh) through the scene manager: read on the loading thread, integrated and
// activated on the main thread. Reports objects per second, and the ratios of the load against
// reading the scene file's bytes and against its floor, making the same game objects, components
// and hierarchy from code (no file), all less an empty reference measured in the same run; last, the
// load's cost per game object at 10,000 and 100,000 against that at 1,000 (a load that stays
// linear keeps it at 1), beside the same growth of the least any load of the shuffled file must
// do (`FollowFileReferences`): its bytes read, its objects allocated in file order, and each of
// its references followed once to set it and once more to check it.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <time.h>
#include <unordered_map>
#include <vector>

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Files/FileAccessor.h"
#include "Services/Files/FileSystem.h"
#include "Services/Files/MemoryFileSystem.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/StartupShutdown.h"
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

// A written scene's objects in file order, each with its size and the file positions of the
// objects it refers to (a game object its components; a component its game object; a transform
// also its father and children).
struct FileGraph
{
    struct Entry
    {
        uint32_t size;
        uint32_t firstReference;
        uint32_t referenceCount;
    };
    std::vector<Entry> objects;
    std::vector<uint32_t> references;
};

FileGraph GraphInFileOrder(const std::vector<Object*>& objects)
{
    std::unordered_map<const Object*, uint32_t> position;
    for (size_t i = 0; i < objects.size(); ++i)
        position[objects[i]] = uint32_t(i);
    FileGraph graph;
    for (Object* object : objects)
    {
        const uint32_t first = uint32_t(graph.references.size());
        uint32_t size = sizeof(MeshFilterStandIn);
        if (object->ClassIDOfInstance() == kClassID_GameObject)
        {
            const GameObject& go = static_cast<const GameObject&>(*object);
            size = sizeof(GameObject);
            for (int c = 0; c < go.GetComponentCount(); ++c)
                graph.references.push_back(position.at(go.GetComponentAtIndex(c)));
        }
        else
        {
            const Component& component = static_cast<const Component&>(*object);
            graph.references.push_back(position.at(component.GetGameObjectPtr()));
            if (object->ClassIDOfInstance() == kClassID_Transform)
            {
                const Transform& transform = static_cast<const Transform&>(*object);
                size = sizeof(Transform);
                if (transform.GetParent() != nullptr)
                    graph.references.push_back(position.at(transform.GetParent()));
                for (int c = 0; c < transform.GetChildrenCount(); ++c)
                    graph.references.push_back(position.at(transform.GetChild(c)));
            }
        }
        graph.objects.push_back({size, first, uint32_t(graph.references.size()) - first});
    }
    return graph;
}

struct Setup
{
    OneScene scenes;
    std::map<int, size_t> fileSizes;
    std::map<int, FileGraph> graphs;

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
        graphs[gameObjects] = GraphInFileOrder(objects);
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

// The whole scene file read into `bytes`, sized to it.
void ReadWholeScene(int gameObjects, std::vector<uint8_t>& bytes)
{
    FileAccessor file;
    uint64_t read = 0;
    file.Open(ScenePath(gameObjects).c_str(), kFileRead, 0);
    benchmark::DoNotOptimize(file.Read(bytes.size(), bytes.data(), &read));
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
        ReadWholeScene(gameObjects, bytes);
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

// The least any load of the shuffled file must do: read its bytes, allocate its objects in file
// order where the engine allocates objects, set each reference from its target (a read checks
// the target's class) and check it once more (an awakening checks every link), the references
// beyond an object's first words in a block of their own, as a list is read beside its owner.
void FollowFileReferences(benchmark::State& state)
{
    Setup& s = Shared();
    const int gameObjects = int(state.range(0));
    const FileGraph& graph = s.graphs[gameObjects];
    std::vector<uint8_t> bytes(s.fileSizes[gameObjects]);
    const size_t count = graph.objects.size();
    std::vector<uintptr_t*> placed(count);
    std::vector<uintptr_t**> lists(count);
    std::vector<void*> blocks;
    blocks.reserve(2 * count);
    constexpr uint32_t kInlineReferences = 3;
    for (auto _ : state)
    {
        state.PauseTiming();
        state.ResumeTiming();
        ReadWholeScene(gameObjects, bytes);
        for (size_t i = 0; i < count; ++i)
        {
            const FileGraph::Entry& entry = graph.objects[i];
            placed[i] = static_cast<uintptr_t*>(LabelAlloc(entry.size, kMemBaseObject, 0, 16, __FILE__, __LINE__));
            placed[i][0] = i;
        }
        uintptr_t checked = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const FileGraph::Entry& entry = graph.objects[i];
            uintptr_t** list = reinterpret_cast<uintptr_t**>(placed[i] + 1);
            if (entry.referenceCount > kInlineReferences)
                list = static_cast<uintptr_t**>(
                    LabelAlloc(entry.referenceCount * sizeof(uintptr_t*), kMemBaseObject, 0, 16, __FILE__, __LINE__));
            lists[i] = list;
            for (uint32_t r = 0; r < entry.referenceCount; ++r)
            {
                uintptr_t* target = placed[graph.references[entry.firstReference + r]];
                checked += target[0];
                list[r] = target;
            }
        }
        for (size_t i = 0; i < count; ++i)
            for (uint32_t r = 0; r < graph.objects[i].referenceCount; ++r)
                checked += lists[i][r][0];
        benchmark::DoNotOptimize(checked);
        state.PauseTiming();
        // Returned as a scene's teardown returns its memory, highest address first.
        blocks.clear();
        for (size_t i = 0; i < count; ++i)
        {
            blocks.push_back(placed[i]);
            if (graph.objects[i].referenceCount > kInlineReferences)
                blocks.push_back(lists[i]);
        }
        std::sort(blocks.begin(), blocks.end(), std::greater<void*>());
        for (void* block : blocks)
            LabelFree(block, kMemBaseObject);
        state.ResumeTiming();
    }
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
BENCHMARK(FollowFileReferences)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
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
        pairs.push_back({keep("scene of " + n + " game objects, against following the file's references (floor)"),
                         keep("LoadScene/" + n + "/real_time"), keep("FollowFileReferences/" + n + "/real_time")});
    }
    pairs.push_back({"cost per game object at 10,000 against 1,000", "LoadScene/10000/real_time",
                     "LoadScene/1000/real_time", 10.0});
    pairs.push_back({"cost per game object at 100,000 against 1,000 (target 1.3 or less)", "LoadScene/100000/real_time",
                     "LoadScene/1000/real_time", 100.0});
    pairs.push_back({"floor's cost per game object at 100,000 against 1,000", "MakeSceneFromCode/100000/real_time",
                     "MakeSceneFromCode/1000/real_time", 100.0});
    pairs.push_back({"the file's references followed: cost per game object at 100,000 against 1,000",
                     "FollowFileReferences/100000/real_time", "FollowFileReferences/1000/real_time", 100.0});
    return bench::RunWithRatios(argc, argv, "Empty/real_time", "load / baseline", pairs);
}
