// A 1,000-quad UI mesh (4,000 vertices with colours and uv, 6,000 indices) refilled through the
// mesh's setters and uploaded through the OpenGL ES device on Mesa once per frame, against a
// memcpy of the same bytes; and a UI batch's frame (channels and bounds, with or without a new
// quad or vertex count) through the setters against the same frame as one quad fill. Also reports the allocations of one steady-state frame: calls that
// reach the C heap and blocks the memory router's allocators hold afterwards (both should be 0;
// the router offers no count of blocks taken and given back within the frame).

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Services/Memory/Allocators.h"
#include "bench/Ratios.h"

#include <GLES3/gl32.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Calls that reach the C heap under the memory router (its allocators take regions from there).
std::atomic<long> s_HeapCalls{0};
void* CountedMalloc(size_t size)
{
    s_HeapCalls.fetch_add(1, std::memory_order_relaxed);
    return CLibraryAllocatorHooks().malloc(size);
}
void* CountedRealloc(void* p, size_t size)
{
    s_HeapCalls.fetch_add(1, std::memory_order_relaxed);
    return CLibraryAllocatorHooks().realloc(p, size);
}
void* CountedCalloc(size_t count, size_t size)
{
    s_HeapCalls.fetch_add(1, std::memory_order_relaxed);
    return CLibraryAllocatorHooks().calloc(count, size);
}
void* CountedAlignedMalloc(size_t size, size_t align)
{
    s_HeapCalls.fetch_add(1, std::memory_order_relaxed);
    return CLibraryAllocatorHooks().alignedMalloc(size, align);
}
const LowLevelAllocatorHooks kCountingHooks = {&CountedMalloc, &CountedRealloc, CLibraryAllocatorHooks().free,
                                               &CountedCalloc, &CountedAlignedMalloc};
} // namespace

namespace
{
constexpr int kQuads = 1000;
constexpr int kVertices = kQuads * 4;
constexpr int kIndices = kQuads * 6;

struct Setup
{
    Setup()
    {
        SetShellRenderingApiQuery([] { return 3; });
        RegisterGlesDeviceFactory();
        InitializeGfxDevice();
        device = static_cast<GfxDeviceGLES*>(&CurrentGfxDevice());
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        positions.resize(kVertices);
        colours.resize(kVertices);
        uvs.resize(kVertices * 2);
        for (int v = 0; v < kVertices; ++v)
        {
            positions[v] = Vector3f(unit(random) * 100, unit(random) * 100, 0);
            colours[v] = PackedColor32(uint8_t(random()), uint8_t(random()), uint8_t(random()), 255);
            uvs[v * 2] = unit(random);
            uvs[v * 2 + 1] = unit(random);
        }
        for (int q = 0; q < kQuads; ++q)
            for (int k : {0, 1, 2, 0, 2, 3})
                indices.push_back(q * 4 + k);
        mesh = new Mesh(kMemBaseObject, kCreateObjectDefault);
        mesh->MarkDynamic();
        bytes = sizeof(Vector3f) * kVertices + sizeof(PackedColor32) * kVertices + sizeof(float) * 2 * kVertices +
                sizeof(uint16_t) * kIndices;
        copy.resize(bytes);
    }

    void Frame()
    {
        Refill();
        MeshBuffers buffers;
        mesh->GetMeshBuffers(buffers, kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0, nullptr, 0);
        benchmark::DoNotOptimize(buffers.declaration);
    }

    void Refill()
    {
        mesh->SetVertices(positions.data(), kVertices);
        mesh->SetColors(colours.data(), kVertices);
        mesh->SetUv(0, uvs.data(), 2, kVertices);
        mesh->SetSubMeshCount(1, false);
        mesh->SetIndices(indices.data(), kIndices, 0, kPrimitiveTriangles, 0);
    }

    GfxDeviceGLES* device = nullptr;
    Mesh* mesh = nullptr;
    std::vector<Vector3f> positions;
    std::vector<PackedColor32> colours;
    std::vector<float> uvs;
    std::vector<int32_t> indices;
    std::vector<uint8_t> copy;
    size_t bytes = 0;
};

Setup& Shared()
{
    static Setup s_Setup;
    return s_Setup;
}

// Blocks the router's allocators hold: a frame that leaves this unchanged kept nothing.
long RouterBlocks()
{
    MemoryRouter* router = GetMemoryRouter();
    long blocks = 0;
    for (int i = 0; i < router->AllocatorCount(); ++i)
        blocks += router->AllocatorAt(i)->AllocationCount();
    return blocks;
}

void Empty(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.mesh);
}

void MeshRefillAndUpload(benchmark::State& state)
{
    Setup& s = Shared();
    s.Frame();  // the first frame sizes every block
    GL_CALL(s.device->Api(), glFinish)();
    const LowLevelAllocatorHooks* previous = SetLowLevelAllocatorHooks(&kCountingHooks);
    const long heapBefore = s_HeapCalls.load(), blocksBefore = RouterBlocks();
    s.Frame();
    state.counters["heap_calls_per_frame"] = double(s_HeapCalls.load() - heapBefore);
    SetLowLevelAllocatorHooks(previous);
    state.counters["router_blocks_kept_per_frame"] = double(RouterBlocks() - blocksBefore);
    for (auto _ : state)
    {
        s.Frame();
        GL_CALL(s.device->Api(), glFinish)();
    }
}

// The refill alone: what the mesh's setters cost without the device.
void MeshRefillOnly(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        s.Refill();
}

// A UI batch's frame through the channel setters as the managed side calls them: every channel,
// no normals, then the bounds over the quads' range. Mode 0 keeps the quads; mode 1 alternates the
// quad count by one quad each frame, as labels whose texts change do, so the indices are set too;
// mode 2 also alternates the vertex count (a batch handed over without its spare tail), so the
// mesh is emptied first.
struct BatchFrameShape
{
    uint32_t vertices, quadVertices;
    bool newQuads, newCount;
};
BatchFrameShape ShapeOf(int mode, int frame)
{
    const bool odd = (frame & 1) != 0;
    const uint32_t vertices = mode == 2 && odd ? kVertices - 4 : kVertices;
    return {vertices, mode != 0 && odd ? vertices - 4 : vertices, mode != 0, mode == 2};
}

void SetterFrame(Setup& s, int mode, int frame)
{
    const BatchFrameShape shape = ShapeOf(mode, frame);
    if (shape.newCount)
        s.mesh->Clear(true);
    s.mesh->SetVertices(s.positions.data(), shape.vertices);
    s.mesh->SetUv(0, s.uvs.data(), 2, shape.vertices);
    s.mesh->SetColors(s.colours.data(), shape.vertices);
    s.mesh->SetNormals(nullptr, 0);
    s.mesh->SetTangents(nullptr, 0);
    if (shape.newQuads)
    {
        s.mesh->SetSubMeshCount(1, true);
        s.mesh->SetIndices(s.indices.data(), shape.quadVertices / 4 * 6, 0, kPrimitiveTriangles, 0);
    }
    s.mesh->RecalculateRangeBoundsAndNotify();
}

// The same frame as one fill.
void FillFrame(Setup& s, int mode, int frame)
{
    const BatchFrameShape shape = ShapeOf(mode, frame);
    QuadMeshFill fill;
    fill.positions = s.positions.data();
    fill.uvs = s.uvs.data();
    fill.colors = s.colours.data();
    fill.vertexCount = shape.vertices;
    fill.quadVertices = shape.quadVertices;
    fill.setIndices = shape.newQuads;
    fill.recalculateBounds = true;
    s.mesh->FillQuads(fill);
}

template <void (*kFrame)(Setup&, int, int)>
void BatchFrame(benchmark::State& state)
{
    Setup& s = Shared();
    s.Refill(); // one plain sub-mesh of quads, every channel present
    int frame = 0;
    for (auto _ : state)
        kFrame(s, int(state.range(0)), ++frame);
}

void MemcpySameBytes(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
    {
        uint8_t* out = s.copy.data();
        std::memcpy(out, s.positions.data(), sizeof(Vector3f) * kVertices);
        out += sizeof(Vector3f) * kVertices;
        std::memcpy(out, s.colours.data(), sizeof(PackedColor32) * kVertices);
        out += sizeof(PackedColor32) * kVertices;
        std::memcpy(out, s.uvs.data(), sizeof(float) * 2 * kVertices);
        out += sizeof(float) * 2 * kVertices;
        for (int i = 0; i < kIndices; ++i, out += 2)
        {
            const uint16_t index = static_cast<uint16_t>(s.indices[i]);
            std::memcpy(out, &index, 2);
        }
        benchmark::DoNotOptimize(s.copy.data());
    }
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(MeshRefillAndUpload);
BENCHMARK(MeshRefillOnly);
BENCHMARK(MemcpySameBytes);
BENCHMARK(BatchFrame<SetterFrame>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BatchFrame<FillFrame>)->Arg(0)->Arg(1)->Arg(2);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "ours / baseline",
                                {{"1000-quad UI mesh: refill and upload / memcpy of the bytes", "MeshRefillAndUpload",
                                  "MemcpySameBytes"},
                                 {"1000-quad UI mesh: refill only / memcpy of the bytes", "MeshRefillOnly", "MemcpySameBytes"},
                                 {"UI batch frame, same quads: one fill / setters", "BatchFrame<FillFrame>/0",
                                  "BatchFrame<SetterFrame>/0"},
                                 {"UI batch frame, new quad count: one fill / setters", "BatchFrame<FillFrame>/1",
                                  "BatchFrame<SetterFrame>/1"},
                                 {"UI batch frame, new vertex count: one fill / setters", "BatchFrame<FillFrame>/2",
                                  "BatchFrame<SetterFrame>/2"}});
}
