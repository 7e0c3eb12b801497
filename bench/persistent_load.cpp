// Loading a scene file of 100,000 small objects through the persistent manager (open, produce,
// read each object with its references, integrate and awaken) against reading the same file's
// bytes into memory. Prints the ratio after the runs, both less the empty reference.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Files/FileSystem.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/StartupShutdown.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

namespace
{
// Prepare writes one file per process: every object is a BenchAsset whose reference names the next
// local id, so the loader has a reference to resolve for almost every object. Each timed load gets
// a new persistent manager, fills lists of local and instance ids, integrates the objects, and
// then destroys them and the manager with the clock stopped. ReadFileBytes works on the same path
// and byte count, so both figures concern the same data. All three benchmarks call Prepare before
// their loops, which keeps the set-up out of the timing.
constexpr int kObjects = 100000;

// A small asset: two numbers and a reference to its neighbour in the file.
class BenchAsset : public EditorExtension
{
public:
    BenchAsset(int label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // Must agree with the class id published in Prepare and with the one written for each object:
    // the loader meets that id in the file and needs the producer that makes a BenchAsset.
    int ClassIDOfInstance() const override { return kClassID_Material; }
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base's fields go first, then the three below. Adding or removing a field changes the
        // size of each object, and with it the byte count the baseline reads.
        EditorExtension::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(weight, "m_Weight");
        transfer.Transfer(next, "m_Next");
    }

    int32_t value = 0;
    float weight = 0;
    PPtr<Object> next;
};
} // namespace

OLVEX_IMPLEMENT_SERIALIZE(BenchAsset)

namespace
{
struct Fixture
{
    std::string path;
    size_t bytes = 0;
};

// Engine start-up as far as loading needs it, and the file written once per process.
const Fixture& Prepare()
{
    // A function-local static, so the lambda runs on the first call only, although the benchmark
    // library may enter each benchmark function several times while it picks an iteration count.
    static Fixture fixture = [] {
        // The heaps the client starts with, so objects are made where the client makes them.
        SetMainThreadId();
        InitMainThreadTempAllocator();
        PublishClassCallbacks(kClassID_Material, &ProduceObject<BenchAsset>, sizeof(BenchAsset), nullptr, nullptr,
                              nullptr);
        RunStartupHooks();
        RegisterEngineClassCallbacks();
        BuildClassDerivationTable();
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();

        Fixture made;
        // The process id keeps two runs at the same time from writing over each other's file.
        made.path = "/tmp/olvex_persistent_load_" + std::to_string(getpid());
        CreateAsyncReadManager();
        CreatePersistentManager();
        PersistentManager& pm = GetPersistentManager();
        const int fileIndex = pm.InsertPathName(made.path, true);
        // Made active while objects with references into this same file are written, and set back
        // to -1 after the last one.
        pm.SetActiveWriteFileIndex(fileIndex);
        // A fixed seed gives the same values on every run, so timings from different runs concern
        // the same contents.
        std::mt19937 rng(2026);
        SerializedFileLayout layout;
        layout.engineVersion = kEngineVersionString;
        BenchAsset asset(kMemBaseObject, kCreateObjectDefault);
        dynamic_array<uint8_t> bytes(kMemSerialization);
        for (int local = 1; local <= kObjects; ++local)
        {
            asset.value = static_cast<int32_t>(rng());
            // Quarter steps from 0 to 249.75 (999 * 0.25), all of which a float holds exactly.
            asset.weight = static_cast<float>(rng() % 1000) * 0.25f;
            // A chain: object 1 refers to 2, object 99,999 to 100,000, and the last one holds 0,
            // the null reference.
            asset.next.SetInstanceID(
                local < kObjects ? pm.GetInstanceIDFromPathAndFileID(made.path, local + 1) : 0);
            WriteObjectToVector(asset, bytes, kFileReferences);
            WrittenObject object;
            object.pathID = local;
            object.classID = kClassID_Material;
            object.typeID = kClassID_Material;
            // The bytes are copied out because the one asset and the one buffer are used again for
            // the next object.
            object.data.assign(bytes.begin(), bytes.end());
            layout.objects.push_back(std::move(object));
        }
        pm.SetActiveWriteFileIndex(-1);
        // The layout holds plain bytes by now, so the manager that supplied the ids can go before
        // the file is written.
        DestroyPersistentManager();
        const std::vector<uint8_t> file = WriteSerializedFile(layout);
        WriteBytesToFile(file.data(), file.size(), made.path);
        made.bytes = file.size();
        std::atexit([] { std::remove(fixture.path.c_str()); });
        return made;
    }();
    return fixture;
}

void Empty(benchmark::State& state)
{
    const Fixture& fixture = Prepare();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.path.data());
}

void ReadFileBytes(benchmark::State& state)
{
    const Fixture& fixture = Prepare();
    // Allocated once outside the loop, so the baseline pays for reading and not for memory.
    std::vector<uint8_t> buffer(fixture.bytes);
    for (auto _ : state)
    {
        ReadFromFile(fixture.path, buffer.data(), 0, buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture.bytes));
}

// The timed part, out of line so that an instruction count can single it out in any build.
[[gnu::noinline]] void LoadAndIntegrate(PersistentManager& pm, const std::string& path, std::vector<int64_t>& locals,
                                        std::vector<InstanceID>& ids)
{
    pm.LoadFileCompletelyThreaded(path, locals, ids, -1, 1, nullptr);
    pm.IntegrateAllThreadedObjects();
}

void LoadSceneFile(benchmark::State& state)
{
    const Fixture& fixture = Prepare();
    for (auto _ : state)
    {
        state.PauseTiming();
        CreateAsyncReadManager();
        CreatePersistentManager();
        PersistentManager& pm = GetPersistentManager();
        // New and empty for each load, so whatever growth they need is part of the timed work.
        std::vector<int64_t> locals;
        std::vector<InstanceID> ids;
        state.ResumeTiming();

        LoadAndIntegrate(pm, fixture.path, locals, ids);

        state.PauseTiming();
        // The count is tested first, so back() is never called on an empty list.
        if (ids.size() != static_cast<size_t>(kObjects) || FindLoadedObject(ids.back()) == nullptr)
            state.SkipWithError("the file did not load");
        // Objects left alive would still be there at the next iteration, so each load has to clean
        // up after itself. Ids without an object are passed over.
        for (InstanceID id : ids)
            if (Object* object = FindLoadedObject(id))
                DestroyObjectNow(object);
        DestroyPersistentManager();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}

BENCHMARK(Empty);
BENCHMARK(ReadFileBytes);
BENCHMARK(LoadSceneFile);
} // namespace

int main(int argc, char** argv)
{
    // The strings are the names BENCHMARK registers, which are the function names; renaming a
    // function means changing them here too.
    return bench::RunWithRatios(argc, argv, "Empty", "load / read bytes",
                                {{"100,000 small objects", "LoadSceneFile", "ReadFileBytes"}});
}
