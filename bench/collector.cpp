// Full collections of the managed heap with 10k, 100k and 1M live objects (small objects of two
// words of data and one reference, chained from one rooted array, as the game's records are),
// and the same counts of reference-free objects (allocated pointer-free, so marking does not scan
// their words). Prints milliseconds per full collection, and each against a collection of an
// empty heap measured in the same run. The collector's marker thread count is printed first.
//
// The game's heap: what the client holds live at a card table (logged on, server and table
// lists received, seated), counted once: about 1,200 objects in 117 KB -- a third of them byte
// buffers of about 130 bytes, 200 table entries of four numbers and three references, each with a
// small list, their names, and one array holding the entries.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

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

// One table's status as the game keeps it: numbers, a payload, its players' list and a name.
class Holder;
class Entry : public rt::Object
{
    OLX_CLASS(Entry, rt::Object)
public:
    int32_t table;
    int32_t status;
    int32_t kind;
    int32_t seats;
    int64_t score;
    rt::Ref<rt::Array<uint8_t>> payload;
    rt::Ref<Holder> players;
    rt::Ref<rt::String> name;
};
OLX_REGISTER(Entry, "Bench", "Bench.dll")
{
    c.field("table", &Entry::table).field("status", &Entry::status).field("kind", &Entry::kind);
    c.field("seats", &Entry::seats).field("score", &Entry::score).field("payload", &Entry::payload);
    c.field("players", &Entry::players).field("name", &Entry::name);
}

class Holder : public rt::Object
{
    OLX_CLASS(Holder, rt::Object)
public:
    rt::Ref<rt::Array<rt::Ref<Entry>>> items;
    int32_t count;
    int32_t version;
};
OLX_REGISTER(Holder, "Bench", "Bench.dll")
{
    c.field("items", &Holder::items).field("count", &Holder::count).field("version", &Holder::version);
}

class GameRoots : public rt::Object
{
    OLX_CLASS(GameRoots, rt::Object)
public:
    rt::Ref<rt::Array<rt::Ref<Entry>>> entries;
    rt::Ref<rt::Array<rt::Ref<rt::Array<uint8_t>>>> buffers;
};
OLX_REGISTER(GameRoots, "Bench", "Bench.dll")
{
    c.field("entries", &GameRoots::entries).field("buffers", &GameRoots::buffers);
}

GameRoots* BuildGameHeap()
{
    constexpr int32_t kEntries = 200;
    constexpr int32_t kBufferBytes = 130;
    auto* roots = rt::New<GameRoots>();
    roots->entries = rt::NewArray<rt::Ref<Entry>>(kEntries);
    roots->buffers = rt::NewArray<rt::Ref<rt::Array<uint8_t>>>(kEntries);
    for (int32_t i = 0; i < kEntries; ++i)
    {
        Entry* entry = rt::New<Entry>();
        entry->table = i;
        entry->seats = 4;
        entry->payload = rt::NewArray<uint8_t>(kBufferBytes);
        entry->players = rt::New<Holder>();
        entry->players->items = rt::NewArray<rt::Ref<Entry>>(1);
        (*entry->players->items)[0] = entry;
        entry->name = rt::NewStringUtf8("Table " + std::to_string(i));
        (*roots->entries)[i] = entry;
        (*roots->buffers)[i] = rt::NewArray<uint8_t>(kBufferBytes);
    }
    return roots;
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

// Times full collections while the handle holds the heap built, then lets it go.
void CollectWhileHeld(benchmark::State& state, uint32_t handle)
{
    rt::CollectGarbage();
    for (auto _ : state)
        rt::CollectGarbage();
    state.counters["heap_MB"] = double(rt::HeapSize()) / (1024.0 * 1024.0);
    rt::FreeHandle(handle);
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
    CollectWhileHeld(state, handle);
}

void GameHeap(benchmark::State& state)
{
    rt::CollectGarbage();
    CollectWhileHeld(state, rt::NewHandle(BuildGameHeap()));
}

void LiveLinked(benchmark::State& state) { LiveObjects<Linked>(state); }
void LivePlain(benchmark::State& state) { LiveObjects<Plain>(state); }
} // namespace BenchCollector

BENCHMARK(BenchCollector::Nothing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchCollector::EmptyHeap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchCollector::GameHeap)->Unit(benchmark::kMillisecond)->UseRealTime();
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
        {{"game heap live", "BenchCollector::GameHeap/real_time", "BenchCollector::EmptyHeap/real_time"},
         {"10k linked live", "BenchCollector::LiveLinked/10000/real_time", "BenchCollector::EmptyHeap/real_time"},
         {"100k linked live", "BenchCollector::LiveLinked/100000/real_time", "BenchCollector::EmptyHeap/real_time"},
         {"1M linked live", "BenchCollector::LiveLinked/1000000/real_time", "BenchCollector::EmptyHeap/real_time"},
         {"1M reference-free live", "BenchCollector::LivePlain/1000000/real_time", "BenchCollector::EmptyHeap/real_time"}});
}
