// The physics kit stand-in's all-hits ray query against 1,000 flat boxes laid out like UI widgets
// (panels of buttons at a few depths), against a brute-force loop casting the same rays at every
// box and sorting the hits. Prints the kit's time over the brute force, both less the empty loop.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "Platform/PhysX/PxPhysicsAPI.h"

namespace
{
using namespace physx;

// Fills one kit scene with static boxes and keeps each pose and geometry in a plain list as well,
// so the scene query and the hand-written loop face the same boxes and the same rays. The world is
// built by the first benchmark that asks for it and then shared; the loops only read it. Each side
// adds up its hits over all rays and passes the total to DoNotOptimize, so the compiler cannot
// drop the queries. The two totals are not compared.
constexpr int kBoxes = 1000;
constexpr int kRays = 256;

class MallocAllocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // PhysX expects 16-byte alignment, and aligned_alloc wants a size that is a multiple of
        // it, so the size is rounded up: 20 becomes 32, while 16 stays 16.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* block) override { std::free(block); }
};

class QuietErrors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

// Runs each task on the submitting thread at once and then releases it, which is why it can report
// zero workers.
class InlineDispatcher : public PxCpuDispatcher
{
public:
    void submitTask(PxBaseTask& task) override
    {
        task.run();
        task.release();
    }
    PxU32 getWorkerCount() const override { return 0; }
};

// The scene is never simulated here; the shader is present because a PhysX scene descriptor needs
// one.
PxFilterFlags NoPairs(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData, PxPairFlags&,
                      const void*, PxU32)
{
    return 0;
}

struct Box
{
    PxTransform pose;
    PxBoxGeometry geometry;
};

// One scene with seeded UI-like boxes, and the rays (through random screen points, straight in).
struct World
{
    // The foundation keeps using the allocator and error callback it was given, and the scene its
    // dispatcher. As members they outlive the destructor's body, where the kit objects are
    // released.
    MallocAllocator allocator;
    QuietErrors errors;
    InlineDispatcher dispatcher;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    std::vector<Box> boxes;
    std::vector<PxVec3> origins;

    World()
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = &NoPairs;
        scene = physics->createScene(desc);
        PxMaterial* material = nullptr;
        physics->getMaterials(&material, 1);
        std::mt19937 rng(2026);
        std::uniform_real_distribution<float> x(-160.0f, 160.0f), y(-240.0f, 240.0f);
        std::uniform_real_distribution<float> w(10.0f, 60.0f), h(8.0f, 30.0f);
        for (int i = 0; i < kBoxes; ++i)
        {
            // Depth cycles through eight layers, z from 0 to 7: box 13 lies at z = 5.
            const PxTransform pose(PxVec3(x(rng), y(rng), static_cast<float>(i % 8)));
            // These are half extents, so boxes are 20 to 120 wide and 16 to 60 tall. The depth is
            // barely above zero because PhysX box geometry requires positive extents.
            const PxBoxGeometry geometry(PxVec3(w(rng), h(rng), 1.1920929e-7f));
            PxRigidStatic* actor = physics->createRigidStatic(pose);
            actor->createShape(geometry, *material);
            scene->addActor(*actor);
            boxes.push_back(Box{pose, geometry});
        }
        // Rays start at z = -100, in front of every layer, and run towards +z, so a box at z = 5
        // is hit at a distance of about 105.
        for (int i = 0; i < kRays; ++i)
            origins.push_back(PxVec3(x(rng), y(rng), -100.0f));
    }
    ~World()
    {
        // Reverse order of creation: the scene belongs to the physics object, which in turn rests
        // on the foundation.
        scene->release();
        physics->release();
        foundation->release();
    }
};

World& SharedWorld()
{
    static World world;
    return world;
}

struct CountingCallback : PxRaycastCallback
{
    PxRaycastHit buffer[128];
    size_t count = 0;
    CountingCallback() : PxRaycastCallback(buffer, 128) {}
    // Hits arrive in batches no larger than the buffer, so the sizes are added up: batches of 128
    // and 2 give 130. Returning true asks the query to go on.
    PxAgain processTouches(const PxRaycastHit*, PxU32 n) override
    {
        count += n;
        return true;
    }
};

const PxVec3 kForward(0.0f, 0.0f, 1.0f);

void Empty(benchmark::State& state)
{
    World& world = SharedWorld();
    for (auto _ : state)
        for (const PxVec3& origin : world.origins)
            benchmark::DoNotOptimize(origin);
}

void KitRaycastAll(benchmark::State& state)
{
    World& world = SharedWorld();
    const PxQueryFilterData filter(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC);
    for (auto _ : state)
    {
        size_t hits = 0;
        for (const PxVec3& origin : world.origins)
        {
            CountingCallback callback;
            world.scene->raycast(origin, kForward, PX_MAX_F32, callback, 15, filter);
            hits += callback.count;
        }
        benchmark::DoNotOptimize(hits);
    }
}

void BruteForce(benchmark::State& state)
{
    World& world = SharedWorld();
    // Kept outside the loops: clear() leaves the capacity in place, so after the first rays the
    // baseline hardly allocates.
    std::vector<PxRaycastHit> found;
    for (auto _ : state)
    {
        size_t hits = 0;
        for (const PxVec3& origin : world.origins)
        {
            found.clear();
            for (const Box& box : world.boxes)
            {
                PxRaycastHit hit;
                // One hit per box is enough, as a ray enters a convex shape once. Range and hit
                // flags are the same as in the kit's query.
                if (PxGeometryQuery::raycast(origin, kForward, box.geometry, box.pose, PX_MAX_F32, 15, 1, &hit))
                    found.push_back(hit);
            }
            // Nothing reads the order afterwards; the sort is there as part of the baseline's
            // cost.
            std::sort(found.begin(), found.end(),
                      [](const PxRaycastHit& a, const PxRaycastHit& b) { return a.distance < b.distance; });
            hits += found.size();
        }
        benchmark::DoNotOptimize(hits);
    }
}

BENCHMARK(Empty);
BENCHMARK(KitRaycastAll);
BENCHMARK(BruteForce);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "kit / brute force",
                                {{"RaycastAll over 1,000 UI boxes", "KitRaycastAll", "BruteForce"}});
}
