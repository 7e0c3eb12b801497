// The object model's two hottest questions against the obvious ways of answering them: the
// derivation test (one bit of the matrix) against walking the base chain of the registration
// records, and the typed dereference of a live reference (the object map's direct index and the
// class each object entered with) against a standard unordered_map from id to object. Prints each
// ratio after the runs, both less the empty loop.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PPtr.h"
#include "Services/Utility/StartupShutdown.h"

namespace
{
constexpr int kQueries = 4096;
constexpr int kObjects = 20000;

struct Setup
{
    std::vector<std::pair<int, int>> classPairs; // (derived, base), seeded
    std::vector<Object*> objects;
    std::vector<InstanceID> ids; // seeded order over the live objects
    std::unordered_map<InstanceID, Object*> standardMap;

    Setup()
    {
        RunStartupHooks();
        RegisterEngineClassCallbacks();
        BuildClassDerivationTable();
        dynamic_array<int> classes;
        FindDerivedClasses(kClassID_Object, classes, false);
        std::mt19937 rng(2026);
        for (int i = 0; i < kQueries; ++i)
            classPairs.push_back({classes[rng() % classes.size()], classes[rng() % classes.size()]});
        for (int i = 0; i < kObjects; ++i)
        {
            Object* object = CreateObjectOfClass(kClassID_Component, 0, kMemBaseObject, kCreateObjectDefault);
            objects.push_back(object);
            standardMap.emplace(object->GetInstanceID(), object);
        }
        for (int i = 0; i < kQueries; ++i)
            ids.push_back(objects[rng() % objects.size()]->GetInstanceID());
    }
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

bool WalkBaseChain(int derived, int base)
{
    for (const ClassRegistration* r = FindClassRegistration(derived); r != nullptr; r = r->base)
        if (r->classID == base)
            return true;
    return false;
}

void Empty(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        for (const auto& [d, b] : s.classPairs)
            benchmark::DoNotOptimize(d + b);
}

void DerivedByMatrix(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        for (const auto& [d, b] : s.classPairs)
            benchmark::DoNotOptimize(IsDerivedFromClassID(d, b));
}

void DerivedByBaseChain(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        for (const auto& [d, b] : s.classPairs)
            benchmark::DoNotOptimize(WalkBaseChain(d, b));
}

void DereferenceObjectMap(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        for (InstanceID id : s.ids)
            benchmark::DoNotOptimize(static_cast<Object*>(PPtr<Object>(id)));
}

void DereferenceUnorderedMap(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        for (InstanceID id : s.ids)
            benchmark::DoNotOptimize(s.standardMap.find(id)->second);
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(DerivedByMatrix);
BENCHMARK(DerivedByBaseChain);
BENCHMARK(DereferenceObjectMap);
BENCHMARK(DereferenceUnorderedMap);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "ours / baseline",
                                {{"derivation test", "DerivedByMatrix", "DerivedByBaseChain"},
                                 {"dereference", "DereferenceObjectMap", "DereferenceUnorderedMap"}});
}
