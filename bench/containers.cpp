// The engine's containers against the standard ones doing the same work:
// OpenHashMap look-ups against std::unordered_map, dynamic_array appends
// against std::vector, and BlockPool blocks against malloc/free.
// Prints, after the runs, each container's time over its standard baseline,
// both less the empty loop.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Services/Containers/BlockPool.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Containers/OpenHashMap.h"

namespace
{
// Each benchmark repeats one whole batch per iteration: 20,000 look-ups, 10,000 appends, or 4,096
// allocations followed by their frees. The benchmarks come in pairs whose loops are the same
// except for the container, and main names each pair. Both look-up benchmarks read the one key set
// from SharedKeys, so they answer the same queries in the same order.
constexpr int kKeys = 20000;
constexpr int kAppends = 10000;
constexpr int kBlocks = 4096;

struct Keys
{
    std::vector<int> present;
    std::vector<int> queries; // half present, half absent
    Keys()
    {
        std::mt19937 rng(2026);
        // The mask keeps keys in 0 to 2^30 - 1, so none can equal the -1 or -2 given to the
        // OpenHashMap constructor. A number drawn twice stays twice in the list but makes one map
        // entry.
        for (int i = 0; i < kKeys; ++i)
            present.push_back(static_cast<int>(rng() & 0x3FFFFFFF));
        // Odd positions pick a stored key and even ones draw a fresh number, which matches a
        // stored key only by rare chance (about 1 in 54,000).
        for (int i = 0; i < kKeys; ++i)
            queries.push_back(i % 2 ? present[rng() % kKeys] : static_cast<int>(rng() & 0x3FFFFFFF));
    }
};

Keys& SharedKeys()
{
    static Keys keys;
    return keys;
}

void Empty(benchmark::State& state)
{
    Keys& keys = SharedKeys();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(keys.queries.data());
        benchmark::ClobberMemory();
    }
}

void FindUnorderedMap(benchmark::State& state)
{
    Keys& keys = SharedKeys();
    std::unordered_map<int, void*> map;
    // Filled before the timed loop, so only look-ups are measured; the stored pointer is never
    // read.
    for (int key : keys.present)
        map[key] = &map;
    for (auto _ : state)
    {
        size_t hits = 0;
        for (int key : keys.queries)
            hits += map.find(key) != map.end();
        benchmark::DoNotOptimize(hits);
    }
}

void FindOpenHashMap(benchmark::State& state)
{
    Keys& keys = SharedKeys();
    OpenHashMap<int, void*> map(-1, -2);
    for (int key : keys.present)
        map[key] = &map;
    for (auto _ : state)
    {
        // Counting the hits gives every look-up a used result, so the compiler cannot drop the
        // loop.
        size_t hits = 0;
        for (int key : keys.queries)
            hits += map.Find(key) != map.end();
        benchmark::DoNotOptimize(hits);
    }
}

void AppendVector(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Made anew in each iteration with no reserve, so growing and the final release are part
        // of the time.
        std::vector<int> array;
        for (int i = 0; i < kAppends; ++i)
            array.push_back(i);
        benchmark::DoNotOptimize(array.data());
    }
}

void AppendDynamicArray(benchmark::State& state)
{
    for (auto _ : state)
    {
        dynamic_array<int> array;
        for (int i = 0; i < kAppends; ++i)
            array.push_back(i);
        benchmark::DoNotOptimize(array.data());
    }
}

void BlocksMalloc(benchmark::State& state)
{
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state)
    {
        // All 4,096 blocks are live together before the first is freed, so one freed block cannot
        // serve the whole batch.
        for (void*& block : blocks)
            block = std::malloc(48);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            std::free(block);
    }
}

void BlocksPool(benchmark::State& state)
{
    // Built outside the timed loop, with the same 48-byte block size as the malloc baseline.
    BlockPool pool(0, "bench", 48, 32768, kMemPoolAlloc, 16);
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = pool.AllocateBlock();
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            pool.Free(block);
    }
}

} // namespace

BENCHMARK(Empty);
BENCHMARK(FindUnorderedMap);
BENCHMARK(FindOpenHashMap);
BENCHMARK(AppendVector);
BENCHMARK(AppendDynamicArray);
BENCHMARK(BlocksMalloc);
BENCHMARK(BlocksPool);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "ours / standard",
                                {{"hash map find", "FindOpenHashMap", "FindUnorderedMap"},
                                 {"array append", "AppendDynamicArray", "AppendVector"},
                                 {"fixed-size blocks", "BlocksPool", "BlocksMalloc"}});
}
