// A 1024 x 1024 RGBA32 Texture2D uploaded through the texture and the OpenGL ES device on Mesa,
// against glTexImage2D of the same bytes; and the non-power-of-two copies (a 1000 x 1000 image
// scaled and padded to 1024 x 1024) against a memcpy of the texture's store.

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "bench/Ratios.h"

#include <GLES3/gl32.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Times texture uploads and CPU-side copies over one shared Setup, which starts the device, fills
// two textures with seeded bytes and reserves a bare GL texture name. The upload pair sends the
// same pixel store, once through Texture2D and once through direct GL calls. The direct path
// changes bindings behind the device's back, so it ends by making the device forget its cached
// state, which lets later benchmarks use the device again. The copy pair works from the second
// texture's store.
void Fill(SharedTextureData& store)
{
    std::mt19937 random(1234);
    // The cast keeps the low 8 bits of each random number, one draw per byte of the store.
    for (size_t i = 0; i < store.DataSize(); ++i)
        store.Data()[i] = static_cast<uint8_t>(random());
}

struct Setup
{
    Setup()
    {
        SetShellRenderingApiQuery([] { return 3; });
        RegisterGlesDeviceFactory();
        InitializeGfxDevice();
        // The cast holds because the GLES factory is the one registered above.
        device = static_cast<GfxDeviceGLES*>(&CurrentGfxDevice());
        texture = new Texture2D(kMemTexture, kCreateObjectDefault);
        // Created without the mip-map flag, so there is one level of 1024 * 1024 * 4 = 4,194,304
        // bytes, matching the single level that RawTexImage sends.
        texture->InitTexture(1024, 1024, kTexFormatRGBA32, 0, 1, -1, nullptr);
        Fill(*texture->GetPixelStore());
        npot = new Texture2D(kMemTexture, kCreateObjectDefault);
        GetGraphicsCaps().gles.npotSupport = 1; // restricted: a mip-mapped 1000 x 1000 needs both copies
        npot->InitTexture(1000, 1000, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, nullptr);
        Fill(*npot->GetPixelStore());
        copy.resize(npot->GetPixelStore()->DataSize());
        // Only reserves a name; the texture object comes into being when RawTexImage first binds
        // it.
        GL_CALL(device->Api(), glGenTextures)(1, &rawTexture);
    }

    GfxDeviceGLES* device = nullptr;
    Texture2D* texture = nullptr;
    Texture2D* npot = nullptr;
    std::vector<uint8_t> copy;
    GLuint rawTexture = 0;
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
        benchmark::DoNotOptimize(s.texture);
}

void Texture2DUpload(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
    {
        s.texture->UploadTexture(true);
        // Waits for the upload to complete; otherwise queued work could fall outside the iteration
        // that issued it.
        GL_CALL(s.device->Api(), glFinish)();
    }
}

void RawTexImage(benchmark::State& state)
{
    Setup& s = Shared();
    GlesApi& api = s.device->Api();
    const uint8_t* pixels = s.texture->GetPixelStore()->Data();
    for (auto _ : state)
    {
        GL_CALL(api, glBindTexture)(GL_TEXTURE_2D, s.rawTexture);
        GL_CALL(api, glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
        GL_CALL(api, glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        GL_CALL(api, glFinish)();
    }
    // The device's caches do not know about this binding.
    s.device->ForgetCachedState();
}

void ScaleAndPad(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
    {
        SharedTextureData* main = nullptr;
        SharedTextureData* padded = nullptr;
        s.npot->PrepareUploadData(&main, &padded);
        benchmark::DoNotOptimize(main->Data());
        // The caller holds a reference to each image PrepareUploadData hands back. Without these
        // releases every iteration would leave two images behind; their cost is part of the
        // timing.
        main->Release(kMemTexture);
        padded->Release(kMemTexture);
    }
}

void MemcpyStore(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
    {
        // The destination was sized to the store in Setup, so no allocation is timed.
        std::memcpy(s.copy.data(), s.npot->GetPixelStore()->Data(), s.copy.size());
        benchmark::DoNotOptimize(s.copy.data());
    }
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(Texture2DUpload);
BENCHMARK(RawTexImage);
BENCHMARK(ScaleAndPad);
BENCHMARK(MemcpyStore);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "ours / baseline",
                                {{"1024x1024 RGBA32 upload: Texture2D / glTexImage2D", "Texture2DUpload", "RawTexImage"},
                                 {"1000x1000 mips: scale-and-pad / memcpy of the store", "ScaleAndPad", "MemcpyStore"}});
}
