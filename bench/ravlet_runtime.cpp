// The managed runtime's hot paths, each against a native baseline doing the same work:
//   allocation of a small managed object   vs  operator new + delete of the same size
//   invoke through a method record          vs  a direct virtual call whose result is boxed too
//                                               (the invoke boundary returns results boxed)
//   full collection with 1 million live small objects  vs  a full collection of an empty heap
// Each benchmark times its subject and its baseline again after the run, less an empty loop, and
// reports the ratio as the counter "vs_baseline".

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "Platform/Ravlet/Ravlet.h"

namespace BenchFixtures {

class Small : public rt::Object
{
    OLX_CLASS(Small, rt::Object)
    int32_t value;
    rt::Ref<Small> next;

    virtual int32_t Add(int32_t a, int32_t b) { return value + a + b; }
};
OLX_REGISTER(Small, "Bench", "Bench.dll")
{
    c.field("value", &Small::value).field("next", &Small::next);
    c.method("Add", &Small::Add);
}

constexpr int32_t kLiveObjects = 1000000;

template <class F>
double NanosecondsPerCall(int calls, F&& f)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        f();
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / calls;
}

template <class S, class B>
double Ratio(int calls, S&& subject, B&& baseline)
{
    double empty = NanosecondsPerCall(calls, [] { benchmark::ClobberMemory(); });
    double s = NanosecondsPerCall(calls, subject);
    double b = NanosecondsPerCall(calls, baseline);
    return (s - empty) / (b - empty);
}

void Allocation(benchmark::State& state)
{
    auto managed = [] { benchmark::DoNotOptimize(rt::New<Small>()); };
    auto native = [] {
        auto* p = new unsigned char[sizeof(Small)];
        benchmark::DoNotOptimize(p);
        delete[] p;
    };
    for (auto _ : state)
        managed();
    state.counters["vs_baseline"] = Ratio(200000, managed, native);
}

void InvokeThroughRecord(benchmark::State& state)
{
    Small* s = rt::New<Small>();
    const rt::MethodRecord* add = Small::StaticClass()->FindMethod("Add");
    std::mt19937 rng(7);
    int32_t a = static_cast<int32_t>(rng() % 100);
    int32_t b = static_cast<int32_t>(rng() % 100);
    void* args[] = {&a, &b};
    sys::Exception* exc = nullptr;
    Small* volatile target = s;
    auto invoke = [&] { benchmark::DoNotOptimize(rt::InvokeMethod(add, target, args, &exc)); };
    auto direct = [&] { benchmark::DoNotOptimize(rt::BoxValue(target->Add(a, b))); };
    for (auto _ : state)
        invoke();
    state.counters["vs_baseline"] = Ratio(200000, invoke, direct);
}

void FullCollectionMillionLive(benchmark::State& state)
{
    rt::CollectGarbage();
    double emptyHeap = NanosecondsPerCall(20, [] { rt::CollectGarbage(); });
    // A million small objects held by one array: live through every collection.
    auto* roots = rt::NewArray<rt::Ref<Small>>(kLiveObjects);
    uint32_t handle = rt::NewHandle(roots);
    for (int32_t i = 0; i < kLiveObjects; ++i)
    {
        Small* s = rt::New<Small>();
        s->value = i;
        (*roots)[i] = s;
    }
    for (auto _ : state)
        rt::CollectGarbage();
    double full = NanosecondsPerCall(5, [] { rt::CollectGarbage(); });
    state.counters["vs_baseline"] = full / emptyHeap;
    state.counters["heap_MB"] = static_cast<double>(rt::HeapSize()) / (1024.0 * 1024.0);
    rt::FreeHandle(handle);
}

}  // namespace BenchFixtures

BENCHMARK(BenchFixtures::Allocation);
BENCHMARK(BenchFixtures::InvokeThroughRecord);
BENCHMARK(BenchFixtures::FullCollectionMillionLive)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    rt::StartRuntime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
