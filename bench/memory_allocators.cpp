// The labelled allocation path against malloc/free doing the same work: a router in
// allocator mode serving the Default label, the thread's temporary stack, the job allocator
// and a pool heap, each allocating and freeing the same seeded run of sizes; and the default
// heap alone used from a thread other than the one that made it (the path of every thread
// but the main one), and the label of the process-wide new and delete.
// Prints, after the runs, each path's time over malloc/free, both less the empty loop.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Services/Memory/Allocators.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"

namespace
{
constexpr int kBatch = 64;

struct Sizes
{
    std::vector<size_t> values;
    Sizes()
    {
        std::mt19937 rng(2026);
        for (int i = 0; i < 4096; ++i)
            values.push_back(16 + rng() % 1024);
    }
};

Sizes& SharedSizes()
{
    static Sizes sizes;
    return sizes;
}

MemoryRouter& Router()
{
    static MemoryRouter* router = [] {
        SetMainThreadId();
        MemoryRouter* r = new MemoryRouter(MemoryRouterMode::Allocators);
        r->InitThreadTempAllocator(0);
        return r;
    }();
    return *router;
}

// A default heap made on a thread that has ended.
OlvexDefaultAllocator<LowLevelAllocator>& AwayHeap()
{
    static OlvexDefaultAllocator<LowLevelAllocator>* heap = [] {
        OlvexDefaultAllocator<LowLevelAllocator>* made = nullptr;
        std::thread([&made] { made = new OlvexDefaultAllocator<LowLevelAllocator>("bench away"); }).join();
        return made;
    }();
    return *heap;
}

// Allocates a batch, then frees it in reverse (stack) order.
template <class Allocate, class Free>
void Batches(benchmark::State& state, Allocate allocate, Free free)
{
    const std::vector<size_t>& sizes = SharedSizes().values;
    void* blocks[kBatch];
    size_t at = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = allocate(sizes[(at + i) & 4095]);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            free(blocks[i]);
        at += kBatch;
    }
}

void Empty(benchmark::State& state)
{
    Batches(state, [](size_t size) { return reinterpret_cast<void*>(size); }, [](void* p) { benchmark::DoNotOptimize(p); });
}

void Malloc(benchmark::State& state)
{
    Batches(state, [](size_t size) { return malloc(size); }, [](void* p) { free(p); });
}

void RouterDefault(benchmark::State& state)
{
    MemoryRouter& router = Router();
    Batches(state, [&](size_t size) { return router.Allocate(size, 16, kMemDefault, 0, "", 0); },
            [&](void* p) { router.Deallocate(p, kMemDefault); });
}

void DefaultHeapAway(benchmark::State& state)
{
    OlvexDefaultAllocator<LowLevelAllocator>& heap = AwayHeap();
    Batches(state, [&](size_t size) { return heap.Allocate(size, 16); }, [&](void* p) { heap.DeallocateIfOwned(p); });
}

void RouterNewDelete(benchmark::State& state)
{
    MemoryRouter& router = Router();
    Batches(state, [&](size_t size) { return router.Allocate(size, 16, kMemNewDelete, 0, "", 0); },
            [&](void* p) { router.Deallocate(p, kMemNewDelete); });
}

void RouterTempAlloc(benchmark::State& state)
{
    MemoryRouter& router = Router();
    Batches(state, [&](size_t size) { return router.Allocate(size, 16, kMemTempAlloc, 0, "", 0); },
            [&](void* p) { router.Deallocate(p, kMemTempAlloc); });
}

void RouterTempJob(benchmark::State& state)
{
    MemoryRouter& router = Router();
    Batches(state, [&](size_t size) { return router.Allocate(size, 16, kMemTempJobAlloc, 0, "", 0); },
            [&](void* p) { router.Deallocate(p, kMemTempJobAlloc); });
}

void PoolHeap(benchmark::State& state)
{
    static DynamicHeapAllocator<LowLevelAllocator> heap(1024 * 1024, 0, true, nullptr, "bench");
    Batches(state, [&](size_t size) { return heap.Allocate(size, 16); }, [&](void* p) { heap.Deallocate(p); });
}

}

BENCHMARK(Empty);
BENCHMARK(Malloc);
BENCHMARK(RouterDefault);
BENCHMARK(DefaultHeapAway);
BENCHMARK(RouterNewDelete);
BENCHMARK(RouterTempAlloc);
BENCHMARK(RouterTempJob);
BENCHMARK(PoolHeap);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "ours / malloc",
                                {{"RouterDefault", "RouterDefault", "Malloc"},
                                 {"DefaultHeapAway", "DefaultHeapAway", "Malloc"},
                                 {"RouterNewDelete", "RouterNewDelete", "Malloc"},
                                 {"RouterTempAlloc", "RouterTempAlloc", "Malloc"},
                                 {"RouterTempJob", "RouterTempJob", "Malloc"},
                                 {"PoolHeap", "PoolHeap", "Malloc"}});
}
