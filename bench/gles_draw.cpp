// Draw calls of 1-pixel triangles through the OpenGL ES device's IssueBufferDraw against the same
// GL calls made raw (attribute pointer, draw), on Mesa through EGL. 1,000 draws per iteration,
// alternating between two vertex buffers so the attribute binding really changes.

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Device/GpuProgram.h"
#include "bench/Ratios.h"

#include <GLES3/gl32.h>

#include <memory>

namespace
{
constexpr int kDraws = 1000;

struct Setup
{
    Setup()
    {
        FastPropertyName::StaticInitialize();
        // The API query and the device factory are registered before InitializeGfxDevice. The cast
        // below is unchecked and relies on the current device being the OpenGL ES one.
        SetShellRenderingApiQuery([] { return 3; });
        RegisterGlesDeviceFactory();
        InitializeGfxDevice();
        device = static_cast<GfxDeviceGLES*>(&CurrentGfxDevice());
        // Both stages share one source string and are told apart by the VERTEX and FRAGMENT
        // defines. The vertex stage passes positions through unchanged, so the buffers hold
        // clip-space coordinates.
        program.reset(CreateGpuProgram("!!GLES3#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                       "void main() { gl_Position = in_POSITION0; }\n#endif\n#ifdef FRAGMENT\n"
                                       "precision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"
                                       "#endif\n",
                                       record));
        // Applied once here; neither benchmark applies a program again, so both draw with this
        // one.
        program->ApplyGpuProgram(*record.parameters, nullptr);
        // Two triangles of about one pixel in a 640x480 target.
        const float a[9] = {0.0f, 0.0f, 0.0f, 0.0f, 0.004f, 0.0f, 0.004f, 0.0f, 0.0f};
        // Clip space is 2 units across, so 0.004 is 1.28 pixels of the 640 width and 0.96 of the
        // 480 height. Tiny triangles keep the fill cost low, so the time is mostly that of the
        // calls.
        const float b[9] = {0.5f, 0.5f, 0.0f, 0.5f, 0.504f, 0.0f, 0.504f, 0.5f, 0.0f};
        for (const float* positions : {a, b})
        {
            VertexBuffer* buffer = device->MakeVertexBuffer();
            // The size is taken from the array a, since positions is only a pointer; b has the
            // same 36 bytes.
            device->UpdateVertexBufferData(buffer, 0, 0, sizeof(a), positions, 0);
            buffers.push_back(buffer);
        }
        VertexChannelLayout layout = {};
        // Three components per position, packed: the stride of 12 bytes used by both benchmarks is
        // 3 floats of 4 bytes.
        layout.channels[kVertexChannelVertex] = ChannelInfo{0, 0, 0, 3};
        declaration = device->FetchVertexDeclaration(layout);
        device->ApplyViewportRect(GfxRect{0, 0, 640, 480});
    }

    GfxDeviceGLES* device = nullptr;
    // Filled by CreateGpuProgram and read again for each device draw's channels. It is declared
    // before program and so destroyed after it.
    GpuProgramCreationRecord record;
    std::unique_ptr<GpuProgram> program;
    std::vector<VertexBuffer*> buffers;
    VertexDeclaration* declaration = nullptr;
};

Setup& Shared()
{
    static Setup s_Setup;
    return s_Setup;
}

void Empty(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i)
            benchmark::DoNotOptimize(s.buffers[static_cast<size_t>(i & 1)]);
}

void ThroughDevice(benchmark::State& state)
{
    Setup& s = Shared();
    const DrawRange range = {kTopologyTriangles, 0, 0, 0, 0, 3, 1};
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            // The low bit of i picks the buffer, so consecutive draws never use the same one and a
            // binding cache cannot skip the change.
            const VertexStreamSource stream = {s.buffers[static_cast<size_t>(i & 1)], 12, 0};
            s.device->IssueBufferDraw(nullptr, &stream, 1, &range, 1, s.declaration, *s.record.channels);
        }
        // Waits until the draws have completed, so an iteration pays for its own work and leaves
        // none queued for the next. RawCalls ends the same way.
        GL_CALL(s.device->Api(), glFinish)();
    }
}

void RawCalls(benchmark::State& state)
{
    Setup& s = Shared();
    GlesApi& api = s.device->Api();
    // The entry points are fetched once outside the loop, so the baseline pays only for the calls
    // themselves.
    const auto bindBuffer = GL_CALL(api, glBindBuffer);
    const auto pointer = GL_CALL(api, glVertexAttribPointer);
    const auto draw = GL_CALL(api, glDrawArrays);
    // These are the GL names of the device's own buffers, so both sides draw the same vertex data.
    const uint32_t names[2] = {static_cast<VertexBufferGLES*>(s.buffers[0])->Data()->Name(),
                               static_cast<VertexBufferGLES*>(s.buffers[1])->Data()->Name()};
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            bindBuffer(GL_ARRAY_BUFFER, names[i & 1]);
            // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at this moment, so
            // it must follow bindBuffer. With a buffer bound, the null pointer means offset 0.
            pointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
            draw(GL_TRIANGLES, 0, 3);
        }
        GL_CALL(api, glFinish)();
    }
    // The raw calls went around the device's binding cache.
    api.InvalidateCache();
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(ThroughDevice);
BENCHMARK(RawCalls);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "device / raw",
                                {{"1,000 one-pixel triangle draws", "ThroughDevice", "RawCalls"}});
}
