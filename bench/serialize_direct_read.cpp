// Reading a large array of small records through the direct read against a plain memcpy of
// the same stored bytes. Each record runs its own transfer body, so the ratio shows what the
// per-field path costs over moving the bytes. Prints the ratio after the runs, both less the
// empty reference.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr int kRecords = 100000;

struct Particle
{
    float x = 0, y = 0, z = 0;
    int32_t id = 0;
    uint8_t alive = 0;
    static const char* GetTypeString() { return "Particle"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(x, "x", 0);
        transfer.Transfer(y, "y", 0);
        transfer.Transfer(z, "z", 0);
        transfer.Transfer(id, "id", 0);
        transfer.Transfer(alive, "alive", 0);
        transfer.Align();
    }
};

struct Cloud
{
    std::vector<Particle> particles;
    static const char* GetTypeString() { return "Cloud"; }
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(particles, "m_Particles", 0); }
};

const dynamic_array<uint8_t>& StoredBytes()
{
    static dynamic_array<uint8_t> bytes = [] {
        std::mt19937 rng(2026);
        Cloud cloud;
        cloud.particles.resize(kRecords);
        for (Particle& p : cloud.particles)
        {
            p.x = static_cast<float>(rng() % 1000);
            p.id = static_cast<int32_t>(rng());
            p.alive = static_cast<uint8_t>(rng() & 1);
        }
        dynamic_array<uint8_t> out(kMemSerialization);
        MemoryCacheWriter sink(out);
        DirectWriteSerializer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        writer.TransferRoot(cloud, "Cloud");
        writer.GetCachedWriter().CompleteWriting();
        return out;
    }();
    return bytes;
}

void Empty(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes.data());
}

void Memcpy(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredBytes();
    std::vector<uint8_t> target(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void DirectRead(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredBytes();
    Cloud cloud;
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes);
        DirectReadSerializer reader(0);
        reader.GetCachedReader().Init(&source, 0, bytes.size());
        reader.TransferRoot(cloud, "Cloud");
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(cloud.particles.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(Memcpy);
BENCHMARK(DirectRead);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "direct read / memcpy",
                                {{"array of small records", "DirectRead", "Memcpy"}});
}
