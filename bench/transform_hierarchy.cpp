// World-matrix queries on a 1,000-node hierarchy in which a tenth of the nodes move every frame:
// the cached, incremental local-to-world matrices against recomputing every node's chain from
// its root. Prints the ratio after the runs, both less the moves alone.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Services/Utility/StartupShutdown.h"

namespace
{
constexpr int kNodes = 1000;
constexpr int kMovedPerFrame = kNodes / 10;

struct Setup
{
    std::vector<Transform*> nodes;
    std::vector<int> moved; // seeded, kMovedPerFrame per frame, many frames
    Setup()
    {
        RunStartupHooks();
        RegisterEngineClassCallbacks();
        BuildClassDerivationTable();
        std::mt19937 rng(2026);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        for (int i = 0; i < kNodes; ++i)
        {
            Transform* t = static_cast<Transform*>(
                CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
            t->ResetToDefaults();
            t->SetLocalTRS({value(rng), value(rng), value(rng)}, Quaternionf(0.1f * value(rng), 0.2f, 0.0f, 1.0f),
                           i % 5 == 0 ? Vector3f{1.5f, 1.5f, 1.5f} : Vector3f{1, 1, 1});
            // Fathers among the earlier nodes, biased to recent ones: depths of a few dozen.
            if (i > 0)
                t->SetParent(nodes[i - 1 - static_cast<int>(rng() % std::min(i, 8))], kSetParentNoNotify);
            nodes.push_back(t);
        }
        for (int i = 0; i < kMovedPerFrame * 64; ++i)
            moved.push_back(static_cast<int>(rng() % kNodes));
    }
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

void MoveSome(Setup& s, size_t& cursor, float offset)
{
    for (int i = 0; i < kMovedPerFrame; ++i)
    {
        Transform* t = s.nodes[s.moved[cursor]];
        cursor = (cursor + 1) % s.moved.size();
        Vector3f p = t->GetLocalPosition();
        p.x += offset;
        t->SetLocalPosition(p);
    }
}

Matrix4x4f Uncached(Transform* t)
{
    Matrix4x4f m;
    t->GetLocalTRSMatrix(m);
    for (Transform* a = t->GetParent(); a != nullptr; a = a->GetParent())
    {
        Matrix4x4f local;
        a->GetLocalTRSMatrix(local);
        local.MultiplyAssign(m);
        m = local;
    }
    return m;
}

// One frame per iteration: a tenth of the nodes move, then query runs on every node.
template <class Query>
void RunFrames(benchmark::State& state, Query query)
{
    Setup& s = Shared();
    size_t cursor = 0;
    float offset = 0.001f;
    for (auto _ : state)
    {
        MoveSome(s, cursor, offset);
        offset = -offset;
        for (Transform* t : s.nodes)
            query(t);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_CachedWorldMatrices(benchmark::State& state)
{
    RunFrames(state, [](Transform* t) {
        Matrix4x4f m;
        benchmark::DoNotOptimize(t->GetLocalToWorldMatrixCached(m));
        benchmark::DoNotOptimize(m);
    });
}
BENCHMARK(BM_CachedWorldMatrices);

void BM_RecomputedWorldMatrices(benchmark::State& state)
{
    RunFrames(state, [](Transform* t) {
        Matrix4x4f m = Uncached(t);
        benchmark::DoNotOptimize(m);
    });
}
BENCHMARK(BM_RecomputedWorldMatrices);

// The moves alone, subtracted from both so the ratio compares the queries.
void BM_MovesOnly(benchmark::State& state)
{
    RunFrames(state, [](Transform*) {});
}
BENCHMARK(BM_MovesOnly);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "BM_MovesOnly", "cached / recomputed",
                                {{"world matrices of a frame", "BM_CachedWorldMatrices", "BM_RecomputedWorldMatrices"}});
}
