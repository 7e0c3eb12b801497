// Reading a large array of small records through the direct read against a plain memcpy of
// the same stored bytes. Each record runs its own transfer body, so the ratio shows what the
// per-field path costs over moving the bytes. The same for a script object (a List<Vector3> of
// 10,000 points and 100 scalar fields) read through its cached command list. Prints the ratios
// after the runs, all less the empty reference.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Platform/Corlib/System/List.h"
#include "Platform/Ravlet/Handle.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/Scripting/ManagedFieldSerialization.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Services/Logging/Logging.h"

namespace
{
constexpr int kRecords = 100000;

struct Particle
{
    // One record stores 17 bytes of fields (three floats, an int32 and one byte) before the
    // alignment that ends Transfer.
    float x = 0, y = 0, z = 0;
    int32_t id = 0;
    uint8_t alive = 0;
    static const char* GetTypeString() { return "Particle"; }
    template <class T>
    void Transfer(T& transfer)
    {
        // The same body writes the records in StoredBytes and reads them in DirectRead, so a
        // changed field or order affects both sides alike.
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
    // Built once, on the first call. The benchmarks call this before their timed loops, so
    // generating and writing the records is not measured.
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
        // Finishes the cached write before the array is returned and used as input.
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

// The baseline: the same stored bytes moved with memcpy.
void CopyBytes(benchmark::State& state, const dynamic_array<uint8_t>& bytes)
{
    // Allocated and zeroed before timing starts, so the loop measures the copy alone.
    std::vector<uint8_t> target(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        // Together with DoNotOptimize on the target, this makes the compiler treat the copied
        // bytes as read, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void Memcpy(benchmark::State& state)
{
    CopyBytes(state, StoredBytes());
}

void DirectRead(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredBytes();
    // Kept across iterations, so later reads go into a vector that already holds the records
    // instead of a fresh one.
    Cloud cloud;
    for (auto _ : state)
    {
        // The source and reader are made anew in each pass so that every read starts at offset 0;
        // their setup is therefore part of the measured time.
        MemoryCacheReader source(bytes);
        DirectReadSerializer reader(0);
        reader.GetCachedReader().Init(&source, 0, bytes.size());
        reader.TransferRoot(cloud, "Cloud");
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(cloud.particles.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
// ---------------------------------------------------------------- a script object's fields

constexpr int kPoints = 10000;

// Pastes the digits 0 to 9 onto a prefix and hands each name to X. With the prefixes a to j,
// BENCH_HUNDRED yields a0 to j9, 100 names.
#define BENCH_TEN(X, p) X(p##0) X(p##1) X(p##2) X(p##3) X(p##4) X(p##5) X(p##6) X(p##7) X(p##8) X(p##9)
#define BENCH_HUNDRED(X) BENCH_TEN(X, a) BENCH_TEN(X, b) BENCH_TEN(X, c) BENCH_TEN(X, d) BENCH_TEN(X, e) \
    BENCH_TEN(X, f) BENCH_TEN(X, g) BENCH_TEN(X, h) BENCH_TEN(X, i) BENCH_TEN(X, j)

// Declaration, registration and filling all expand BENCH_HUNDRED, so the three cannot drift apart.
// The 100 floats come to 400 bytes, while 10,000 points of three floats take 120,000, so the list
// makes up nearly all the bytes moved.
class ScriptData : public rt::Object
{
    OLX_CLASS(ScriptData, rt::Object)
public:
    rt::Ref<sys::List<OlvexEngine::Vector3>> points;
#define BENCH_DECLARE(name) float name;
    BENCH_HUNDRED(BENCH_DECLARE)
#undef BENCH_DECLARE
};

// The assembly name here is repeated in the list given to InstallScriptingManager; keep the two
// the same.
OLX_REGISTER_NAMED(ScriptData, "ScriptData", "Bench", "Assembly - Bench.dll")
{
    c.field("points", &ScriptData::points);
// The # operator turns the name into its string, so field a0 is registered as "a0".
#define BENCH_REGISTER(name) c.field(#name, &ScriptData::name);
    BENCH_HUNDRED(BENCH_REGISTER)
#undef BENCH_REGISTER
}

int Silent(int, const char*, va_list)
{
    return 0;
}

// The runtime and a scripting manager, once; the script object and its stored bytes.
struct ScriptSetup
{
    // ScriptDirectRead gets the object back through this handle after the constructor's local
    // pointer is gone.
    rt::Handle<rt::Object> object;
    ScriptClassCache* cache = nullptr;
    dynamic_array<uint8_t> bytes{kMemSerialization};

    ScriptSetup()
    {
        // The order matters: the hook is set before anything can print, and the runtime is started
        // before the first rt::New.
        SetConsolePrintHook(&Silent); // the bench's engine image lacks most built-in types
        StartScriptingWithoutPlayer();
        InstallScriptingManager({"OlvexEngine.dll", "Assembly - Bench.dll"});

        std::mt19937 rng(2026);
        auto* data = rt::New<ScriptData>();
        data->points = rt::New<sys::List<OlvexEngine::Vector3>>();
        for (int i = 0; i < kPoints; ++i)
            data->points->Add(OlvexEngine::Vector3(float(rng() % 100), float(rng() % 100), float(i)));
#define BENCH_FILL(name) data->name = float(rng() % 1000);
        BENCH_HUNDRED(BENCH_FILL)
#undef BENCH_FILL
        object = rt::Handle<rt::Object>(data);
        // Built once and used for both the write below and the timed reads, so building the
        // command list is not part of the ratio.
        cache = ScriptClassCache::Build(ScriptData::StaticClass(), 0, nullptr);
        MemoryCacheWriter sink(bytes);
        DirectWriteSerializer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        // The serializer passed in picks the direction: a writer here stores the fields, a reader
        // in ScriptDirectRead fills them.
        SerializeManagedFields(writer, data, ScriptData::StaticClass(), cache);
        writer.GetCachedWriter().CompleteWriting();
    }
};

ScriptSetup& Script()
{
    // Made on first use, so a run filtered to the record benchmarks does not start the scripting
    // runtime.
    static ScriptSetup setup;
    return setup;
}

void ScriptMemcpy(benchmark::State& state)
{
    CopyBytes(state, Script().bytes);
}

void ScriptDirectRead(benchmark::State& state)
{
    ScriptSetup& setup = Script();
    // Fetched once, outside the loop. Each pass reads into this same object, whose fields already
    // hold the stored values.
    rt::Object* object = setup.object.get();
    for (auto _ : state)
    {
        MemoryCacheReader source(setup.bytes);
        DirectReadSerializer reader(0);
        reader.GetCachedReader().Init(&source, 0, setup.bytes.size());
        SerializeManagedFields(reader, object, ScriptData::StaticClass(), setup.cache);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(object);
    }
    // Counts the stored size, as CopyBytes does, so the reported throughputs compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup.bytes.size()));
}
} // namespace

// Registered without UseRealTime, so the names stay the bare function names that main looks up.
BENCHMARK(Empty);
BENCHMARK(Memcpy);
BENCHMARK(DirectRead);
BENCHMARK(ScriptMemcpy);
BENCHMARK(ScriptDirectRead);

int main(int argc, char** argv)
{
    // Each pair gives a label, the measured benchmark and its baseline. Both sides of a pair
    // handle the same stored bytes, so a ratio of 1 would mean reading costs no more than copying.
    return bench::RunWithRatios(argc, argv, "Empty", "direct read / memcpy",
                                {{"array of small records", "DirectRead", "Memcpy"},
                                 {"script object (10,000 points, 100 scalars)", "ScriptDirectRead", "ScriptMemcpy"}});
}
