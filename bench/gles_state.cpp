// State and texture binds through the OpenGL ES device's caches against the same GL calls made
// raw, on Mesa through EGL. 10,000 operations, half of them repeating what is already bound.

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "bench/Ratios.h"

#include <random>
#include <vector>

namespace
{
constexpr int kOperations = 10000;

// One entry of the list that both benchmarks replay. The blend flag decides whether index selects
// one of the 4 blend objects or one of the 8 textures.
struct Operation
{
    bool blend;
    int index;  // blend object, or texture
    // Texture unit 0 to 3; it is drawn for blend operations too, but only texture binds read it.
    int unit;
};

struct Setup
{
    Setup()
    {
        SetShellRenderingApiQuery([] { return 3; });
        RegisterGlesDeviceFactory();
        InitializeGfxDevice();
        device = static_cast<GfxDeviceGLES*>(&CurrentGfxDevice());
        const uint8_t factors[4][2] = {{kBlendSrcAlpha, kBlendOneMinusSrcAlpha}, {kBlendOne, kBlendOne},
                                       {kBlendDstColor, kBlendZero}, {kBlendOne, kBlendOneMinusSrcAlpha}};
        // Only the colour factors vary; the alpha factors and the equations keep the values of the
        // default description.
        for (const auto& f : factors)
        {
            BlendDescription d = DefaultBlendDescription();
            d.srcColor = f[0];
            d.dstColor = f[1];
            blends.push_back(static_cast<const GlesBlendObject*>(device->MakeBlendStateObject(d)));
        }
        // The count must match the % 8 that draws texture indices below. The textures are only
        // bound, never sampled, so they get no image data.
        for (int i = 0; i < 8; ++i)
            textures.push_back(device->Api().GenTexture(2));
        // Every second operation repeats the previous one of its kind.
        std::mt19937 random(1234);
        // Valid starting values, because an odd step may repeat a kind that has not been drawn
        // yet. If step 0 draws a blend and step 1 picks a texture, step 1 binds texture 0 on unit
        // 0.
        Operation lastBlend{true, 0, 0}, lastTexture{false, 0, 0};
        for (int i = 0; i < kOperations; ++i)
        {
            const bool blend = (random() & 1) != 0;
            // A reference, so the assignment below also updates what later steps of this kind
            // repeat. The operation repeated need not be the one just before: after blend 2, then
            // texture 5 on unit 3, an odd blend step gives blend 2 again.
            Operation& last = blend ? lastBlend : lastTexture;
            if (i % 2 == 1)
                operations.push_back(last);
            else
            {
                // Braces evaluate left to right and mt19937 output is fixed by the standard, so
                // the same seed gives the same list everywhere. A fresh draw can also match the
                // current state by chance.
                last = Operation{blend, static_cast<int>(random() % (blend ? 4 : 8)), static_cast<int>(random() % 4)};
                operations.push_back(last);
            }
        }
    }

    GfxDeviceGLES* device = nullptr;
    std::vector<const GlesBlendObject*> blends;
    std::vector<uint32_t> textures;
    std::vector<Operation> operations;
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
        for (const Operation& op : s.operations)
            benchmark::DoNotOptimize(op.index);
}

void ThroughCaches(benchmark::State& state)
{
    Setup& s = Shared();
    GlesApi& api = s.device->Api();
    for (auto _ : state)
    {
        for (const Operation& op : s.operations)
        {
            if (op.blend)
                s.device->ApplyBlendStateObject(s.blends[static_cast<size_t>(op.index)]);
            else
                api.BindTextureOnUnit(op.unit, s.textures[static_cast<size_t>(op.index)], 2);
        }
        // Submits the queued commands without waiting for them. Nothing is drawn, so there is no
        // rendering to wait for.
        GL_CALL(api, glFlush)();
    }
}

void RawCalls(benchmark::State& state)
{
    Setup& s = Shared();
    GlesApi& api = s.device->Api();
    const auto blendFunc = GL_CALL(api, glBlendFuncSeparate);
    const auto blendEquation = GL_CALL(api, glBlendEquationSeparate);
    const auto activeTexture = GL_CALL(api, glActiveTexture);
    const auto bindTexture = GL_CALL(api, glBindTexture);
    for (auto _ : state)
    {
        for (const Operation& op : s.operations)
        {
            if (op.blend)
            {
                // The blend object already holds GL enums, so the baseline pays for no
                // translation.
                const GlesBlendObject* b = s.blends[static_cast<size_t>(op.index)];
                blendFunc(b->glSrcColor, b->glDstColor, b->glSrcAlpha, b->glDstAlpha);
                blendEquation(b->glColorEquation, b->glAlphaEquation);
            }
            else
            {
                // glBindTexture acts on the active unit, so the unit has to be selected first.
                // Each operation, of either kind, costs two GL calls here.
                activeTexture(GL_TEXTURE0 + static_cast<GLenum>(op.unit));
                bindTexture(GL_TEXTURE_2D, s.textures[static_cast<size_t>(op.index)]);
            }
        }
        GL_CALL(api, glFlush)();
    }
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(ThroughCaches);
BENCHMARK(RawCalls);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "cached / raw",
                                {{"10,000 state and texture binds, half redundant", "ThroughCaches", "RawCalls"}});
}
