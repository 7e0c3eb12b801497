// Cloning a hierarchy of 1,000 game objects (each with a transform and a component holding
// references into the hierarchy and to a shared asset) against building the same hierarchy from
// code. Prints the ratio after the runs, both less the empty reference.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/ObjectCloning.h"
#include "Services/Utility/StartupShutdown.h"

namespace
{
constexpr int kGameObjects = 1000;

// A component with a number, a reference into the hierarchy and one to a shared asset.
class BenchLink : public Component
{
public:
    BenchLink(int label, ObjectCreationMode mode) : Component(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID_MeshFilter; }
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(target, "m_Target");
        transfer.Transfer(asset, "m_Asset");
    }

    int32_t value = 0;
    PPtr<Object> target;
    PPtr<Object> asset;
};
} // namespace

OLVEX_IMPLEMENT_SERIALIZE(BenchLink)

namespace
{
// Father index of every game object after the first (seeded), the same for every build.
const std::vector<int>& Fathers()
{
    static const std::vector<int> fathers = [] {
        std::mt19937 rng(2026);
        std::vector<int> made(kGameObjects, -1);
        for (int i = 1; i < kGameObjects; ++i)
            made[i] = static_cast<int>(rng() % static_cast<uint32_t>(i));
        return made;
    }();
    return fathers;
}

void StartEngineOnce()
{
    static const bool started = [] {
        PublishClassCallbacks(kClassID_MeshFilter, &ProduceObject<BenchLink>, sizeof(BenchLink), nullptr, nullptr,
                              nullptr);
        RunStartupHooks();
        RegisterEngineClassCallbacks();
        BuildClassDerivationTable();
        GameObject::InitializeClass();
        return true;
    }();
    (void)started;
}

// The hierarchy built from code; the root is the first game object.
GameObject* BuildHierarchy(Object* asset)
{
    const std::vector<int>& fathers = Fathers();
    std::vector<GameObject*> objects(kGameObjects);
    std::vector<BenchLink*> links(kGameObjects);
    for (int i = 0; i < kGameObjects; ++i)
    {
        objects[i] = &CreateGameObjectWithComponents("Node", "Transform", nullptr);
        if (fathers[i] >= 0)
            static_cast<Transform*>(objects[i]->FindTransform())
                ->SetParent(static_cast<Transform*>(objects[fathers[i]]->FindTransform()), 0);
        links[i] = static_cast<BenchLink*>(AddComponent(*objects[i], kClassID_MeshFilter, nullptr, nullptr));
        links[i]->value = i;
        links[i]->asset = asset;
    }
    for (int i = 0; i < kGameObjects; ++i)
        links[i]->target = links[(i * 7 + 3) % kGameObjects];
    return objects[0];
}

struct Source
{
    GameObject* root;
    Object* asset;
};

const Source& Prepare()
{
    static const Source source = [] {
        StartEngineOnce();
        Source made;
        made.asset = CreateObjectOfClass(kClassID_EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
        made.root = BuildHierarchy(made.asset);
        return made;
    }();
    return source;
}

void Empty(benchmark::State& state)
{
    const Source& source = Prepare();
    for (auto _ : state)
        benchmark::DoNotOptimize(source.root);
}

void CloneHierarchy(benchmark::State& state)
{
    const Source& source = Prepare();
    for (auto _ : state)
    {
        Object* copy = CloneObject(*source.root);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        DestroyObjectImmediateChecked(copy, 0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGameObjects);
}

void BuildHierarchyFromCode(benchmark::State& state)
{
    const Source& source = Prepare();
    for (auto _ : state)
    {
        GameObject* built = BuildHierarchy(source.asset);
        benchmark::DoNotOptimize(built);
        state.PauseTiming();
        DestroyObjectImmediateChecked(built, 0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGameObjects);
}

BENCHMARK(Empty);
BENCHMARK(CloneHierarchy)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildHierarchyFromCode)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "clone / build from code",
                                {{"1,000 game objects", "CloneHierarchy", "BuildHierarchyFromCode"}});
}
