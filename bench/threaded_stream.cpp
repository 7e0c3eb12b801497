// The main thread's time per draw through the threaded device client against direct calls into the
// OpenGL ES device, on Mesa through EGL: a frame of 10,000 draws of one mesh, each with its own
// object matrix (the per-draw constants). The floor is copying that frame's recorded stream bytes
// into a ring of the same size that a reader thread drains. Waiting for the GPU (direct) or for
// the render thread (client) at the end of a frame is not timed: it is not the main thread's work.

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/Threaded/GfxDeviceClient.h"
#include "Runtime/Device/GpuProgram.h"
#include "Services/Memory/MemoryRouter.h"
#include "bench/Ratios.h"

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int kDraws = 10000;
const char* kProgram = "!!GLES3#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                       "uniform highp mat4 _Object2World;\n"
                       "void main() { gl_Position = _Object2World * in_POSITION0; }\n#endif\n"
                       "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"
                       "#endif\n";

// One device (direct or the client) with a program, a mesh and seeded per-draw matrices.
struct Scene
{
    explicit Scene(bool threaded)
    {
        FastPropertyName::StaticInitialize();
        SetShellRenderingApiQuery([] { return 3; });
        RegisterGlesDeviceFactory();
        ResetGraphicsCaps();
        if (threaded)
        {
            device = CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded);
            SetCurrentGfxDevice(device);
        }
        else
        {
            InitializeGfxDevice();
            device = &CurrentGfxDevice();
        }
        program = device->MakeGpuProgram(kProgram, record);
        const float positions[9] = {0.0f, 0.0f, 0.0f, 0.0f, 0.004f, 0.0f, 0.004f, 0.0f, 0.0f};
        vertices = device->MakeVertexBuffer();
        device->UpdateVertexBufferData(vertices, 0, 0, sizeof(positions), positions, 0);
        VertexChannelLayout layout = {};
        layout.channels[kVertexChannelVertex] = ChannelInfo{0, 0, 0, 3};
        declaration = device->FetchVertexDeclaration(layout);
        GpuStageEntry entries[kShaderStageCount] = {};
        entries[0] = GpuStageEntry{record.parameters, program};
        if (device->IsThreadable())
        {
            GpuProgram* programs[kShaderStageCount] = {program};
            GpuProgramParameters* parameters[kShaderStageCount] = {record.parameters};
            std::vector<uint8_t> values(size_t(record.parameters->ValuesSize()) + 16);
            bool failed = false;
            record.parameters->PrepareValues(nullptr, values.data(), values.data(), nullptr, &failed);
            const uint8_t* streams[kShaderStageCount] = {values.data()};
            static_cast<GfxThreadableDevice*>(device)->SetShadersOnWorker(programs, parameters, streams);
        }
        else
            device->SetShadersMainThread(entries, nullptr);
        device->ApplyViewportRect(GfxRect{0, 0, 640, 480});
        std::mt19937 random(123);
        std::uniform_real_distribution<float> offset(-0.9f, 0.9f);
        matrices.resize(kDraws);
        for (Matrix4x4f& m : matrices)
        {
            m.MakeIdentity();
            m.Get(0, 3) = offset(random);
            m.Get(1, 3) = offset(random);
        }
    }
    ~Scene()
    {
        device->WaitForGpuIdle();
        device->DropVertexBuffer(vertices);
        if (device->IsThreadable())
        {
            device->DropGpuProgram(program);
            ShutdownGfxDevice();
        }
        else
        {
            // Programs are dropped at once by the real device: the context comes here for it.
            device->TakeContextOnThisThread();
            device->DropGpuProgram(program);
            device->DropContextFromThisThread();
            SetCurrentGfxDevice(nullptr);
            OLVEX_DELETE(device, kMemGfxDevice);
            SetGfxThreadingMode(0);
        }
    }

    void Frame()
    {
        const DrawRange range = {kTopologyTriangles, 0, 0, 0, 0, 3, 1};
        const VertexStreamSource stream = {vertices, 12, 0};
        for (const Matrix4x4f& m : matrices)
        {
            device->LoadObjectMatrix(m);
            device->IssueBufferDraw(nullptr, &stream, 1, &range, 1, declaration, *record.channels);
        }
    }

    GfxDevice* device = nullptr;
    GpuProgramCreationRecord record;
    GpuProgram* program = nullptr;
    VertexBuffer* vertices = nullptr;
    VertexDeclaration* declaration = nullptr;
    std::vector<Matrix4x4f> matrices;
};

// One scene at a time: the EGL context is the process's, and the client takes it to its thread.
std::unique_ptr<Scene> g_Scene;
Scene& SceneOf(bool threaded)
{
    if (g_Scene == nullptr || g_Scene->device->IsThreadable() == threaded)
    {
        g_Scene.reset();
        g_Scene = std::make_unique<Scene>(threaded);
    }
    return *g_Scene;
}

void Empty(benchmark::State& state)
{
    Scene& scene = SceneOf(false);
    for (auto _ : state)
        for (const Matrix4x4f& m : scene.matrices)
            benchmark::DoNotOptimize(&m);
}

void Direct(benchmark::State& state)
{
    Scene& scene = SceneOf(false);
    for (auto _ : state)
    {
        scene.Frame();
        state.PauseTiming();
        scene.device->WaitForGpuIdle();
        state.ResumeTiming();
    }
}

void ThroughClient(benchmark::State& state)
{
    Scene& scene = SceneOf(true);
    for (auto _ : state)
    {
        scene.Frame();
        state.PauseTiming();
        scene.device->WaitForGpuIdle();
        state.ResumeTiming();
    }
}

// The bytes one frame puts into the stream, recorded once.
std::vector<uint8_t> RecordedFrame()
{
    ThreadedRingBuffer list;
    list.Create(kRingGrowable, 0);
    GfxStreamWriter writer(list, true);
    Matrix4x4f m;
    m.MakeIdentity();
    for (int i = 0; i < kDraws; ++i)
    {
        writer.WriteCommand(kGfxCmdLoadObjectMatrix);
        writer.Write(m);
        writer.WriteCommand(kGfxCmdIssueBufferDraw);
        writer.WriteAligned(GfxStreamDrawRecord{});
        writer.ReserveBlock(sizeof(GfxStreamVertexStream), true);
        writer.ReserveBlock(sizeof(DrawRange));
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(list.GetBuffer());
    return std::vector<uint8_t>(bytes, bytes + list.GetCurrentSize());
}

void CopyIntoRing(benchmark::State& state)
{
    const std::vector<uint8_t> frame = RecordedFrame();
    constexpr uint32_t kBlock = 64 * 1024;
    ThreadedRingBuffer ring;
    ring.Create(kRingThreaded, kGfxStreamCapacity);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        // Drains block by block; a zero-length marker block ends it.
        for (;;)
        {
            const uint32_t size = ring.ReadValue<uint32_t>();
            if (size == 0)
                break;
            ring.ReserveRead(size);
            ring.CommitRead();
        }
        done.store(true);
    });
    for (auto _ : state)
    {
        for (size_t offset = 0; offset < frame.size(); offset += kBlock)
        {
            const uint32_t size = uint32_t(std::min<size_t>(kBlock, frame.size() - offset));
            const uint32_t rounded = GfxStreamRound4(size);
            ring.WriteValue<uint32_t>(rounded);
            std::memcpy(ring.ReserveWrite(rounded), frame.data() + offset, size);
            ring.CommitWrite();
        }
    }
    ring.WriteValue<uint32_t>(0);
    ring.CommitWrite();
    reader.join();
    benchmark::DoNotOptimize(done.load());
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(Direct);
BENCHMARK(CopyIntoRing);
BENCHMARK(ThroughClient);

int main(int argc, char** argv)
{
    const int result = bench::RunWithRatios(argc, argv, "Empty", "ours / reference",
                                            {{"10,000 draws with per-draw matrices: client / direct", "ThroughClient",
                                              "Direct"},
                                             {"10,000 draws: client / stream-copy floor", "ThroughClient",
                                              "CopyIntoRing"}});
    g_Scene.reset();
    return result;
}
