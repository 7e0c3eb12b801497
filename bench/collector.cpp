// Full collections of the managed heap with 10k, 100k and 1M live objects (small objects of two
// words of data and one reference, chained from one rooted array, as the game's records are),
// and the same counts of reference-free objects (allocated pointer-free, so marking does not scan
// their words). Prints milliseconds per full collection, and each against a collection of an
// empty heap measured in the same run. The collector's marker thread count is printed first.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Platform/Ravlet/Ravlet.h"

// The collector library's own count of extra marker threads (0: marking on one thread).
extern "C" int GC_get_parallel(void);

namespace BenchCollector
{
class Linked : public rt::Object
{
    OLX_CLASS(Linked, rt::Object)
public:
    int32_t value;
    int32_t other;
    rt::Ref<Linked> next;
};
OLX_REGISTER(Linked, "Bench", "Bench.dll")
{
    c.field("value", &Linked::value).field("other", &Linked::other).field("next", &Linked::next);
}

class Plain : public rt::Object
{
    OLX_CLASS(Plain, rt::Object)
public:
    int32_t value;
    int32_t other;
    int64_t more;
};
OLX_REGISTER(Plain, "Bench", "Bench.dll")
{
    c.pointer_free();
    c.field("value", &Plain::value).field("other", &Plain::other).field("more", &Plain::more);
}

void Nothing(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}

void EmptyHeap(benchmark::State& state)
{
    rt::CollectGarbage();
    for (auto _ : state)
        rt::CollectGarbage();
}

template <class T>
void LiveObjects(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    rt::CollectGarbage();
    auto* roots = rt::NewArray<rt::Ref<T>>(count);
    const uint32_t handle = rt::NewHandle(roots);
    for (int32_t i = 0; i < count; ++i)
    {
        T* object = rt::New<T>();
        object->value = i;
        if constexpr (std::is_same_v<T, Linked>)
            object->next = i > 0 ? (*roots)[i - 1].get() : nullptr;
        (*roots)[i] = object;
    }
    rt::CollectGarbage();
    for (auto _ : state)
        rt::CollectGarbage();
    state.counters["heap_MB"] = double(rt::HeapSize()) / (1024.0 * 1024.0);
    rt::FreeHandle(handle);
    rt::CollectGarbage();
}
void LiveLinked(benchmark::State& state) { LiveObjects<Linked>(state); }
void LivePlain(benchmark::State& state) { LiveObjects<Plain>(state); }
} // namespace BenchCollector

BENCHMARK(BenchCollector::Nothing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchCollector::EmptyHeap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchCollector::LiveLinked)
    ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchCollector::LivePlain)
    ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    rt::StartRuntime();
    std::printf("collector marker threads: %d\n", GC_get_parallel() + 1);
    return bench::RunWithRatios(
        argc, argv, "BenchCollector::Nothing/real_time", "collection / collection of an empty heap",
        {{"10k linked live", "BenchCollector::LiveLinked/10000/real_time", "BenchCollector::EmptyHeap/real_time"},
         {"100k linked live", "BenchCollector::LiveLinked/100000/real_time", "BenchCollector::EmptyHeap/real_time"},
         {"1M linked live", "BenchCollector::LiveLinked/1000000/real_time", "BenchCollector::EmptyHeap/real_time"},
         {"1M reference-free live", "BenchCollector::LivePlain/1000000/real_time", "BenchCollector::EmptyHeap/real_time"}});
}
