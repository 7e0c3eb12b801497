// Headless frames through the display layer (clear the engine's 160x120 target, blit it to the
// 320x240 presented buffer, present) against a raw EGL loop doing the same clear, scaled blit and
// present with its own framebuffers, on Mesa through EGL. The ratio printed is raw time over
// display-layer time: the display layer's frames per second relative to the raw loop's.

#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/GlesHelper/GlesSurfaces.h"
#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "bench/Ratios.h"

#include <GLES3/gl32.h>

namespace
{
// Times the same frame made two ways, with both loops drawing on one Setup that is built on first
// use. Its constructor brings up the engine's device and display surface, then creates the raw
// loop's own GL objects. ThroughDisplay goes through the device and the display's Present, while
// RawLoop calls GL directly and so must make the device drop its cached state afterwards. Both
// loops end each frame with glFinish, so they are timed to the same point.
constexpr int kRenderWidth = 160, kRenderHeight = 120, kWidth = 320, kHeight = 240;

struct Setup
{
    // Order matters: the screen size, API query and device factory are set before
    // InitializeGfxDevice. The surface pointer is read after RecreateSurface, so it belongs to the
    // 160x120 configuration.
    Setup()
    {
        Screen::Main().Configure(Size{kWidth, kHeight}, 1.0f);
        SetGlesPlatformScreenSize(kWidth, kHeight);
        FastPropertyName::StaticInitialize();
        AppShellSetRenderingApi(3);
        SetShellRenderingApiQuery(&AppShellRenderingApi);
        RegisterGlesDeviceFactory();
        InitializeGfxDevice();
        device = static_cast<GfxDeviceGLES*>(&CurrentGfxDevice());
        ShellRecreateMainDisplaySurface(&window, &view);
        DisplayConnection& main = DisplayManager::Instance().MainDisplay();
        main.RecreateSurface(RenderingSurfaceParams{0, kRenderWidth, kRenderHeight, 0, 0, 0});
        surface = main.SurfaceGLES();

        // The raw loop's own target texture and presented renderbuffer.
        glGenTextures(1, &rawTexture);
        glBindTexture(GL_TEXTURE_2D, rawTexture);
        // Level 0 is enough: the texture is only attached and blitted from, never sampled, so the
        // default mipmapped filter does not matter.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kRenderWidth, kRenderHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &rawTarget);
        glBindFramebuffer(GL_FRAMEBUFFER, rawTarget);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rawTexture, 0);
        glGenRenderbuffers(1, &rawColor);
        glBindRenderbuffer(GL_RENDERBUFFER, rawColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        glGenFramebuffers(1, &rawSystem);
        glBindFramebuffer(GL_FRAMEBUFFER, rawSystem);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rawColor);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The binds above bypassed the device. Without this, it could skip a bind it believes is
        // still in effect.
        device->ForgetCachedState();
    }

    // Member initializers run before the constructor body, so window and view exist when their
    // addresses are handed to the shell. They live as long as the static Setup.
    Window window{Rect{Point{}, Size{kWidth, kHeight}}};
    View view{Rect{Point{}, Size{kWidth, kHeight}}};
    GfxDeviceGLES* device = nullptr;
    OlvexDisplaySurfaceGLES* surface = nullptr;
    GLuint rawTexture = 0, rawTarget = 0, rawColor = 0, rawSystem = 0;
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
        benchmark::DoNotOptimize(s.surface);
}

void ThroughDisplay(benchmark::State& state)
{
    Setup& s = Shared();
    DisplayConnection& main = DisplayManager::Instance().MainDisplay();
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    for (auto _ : state)
    {
        RenderTargetSetup setup = {};
        setup.color[0] = s.surface->engineColorBuffer;
        setup.colorCount = 1;
        setup.depth = s.surface->engineDepthBuffer;
        setup.cubeFace = -1;
        s.device->SetRenderTargets(setup);
        s.device->ClearTarget(1, color, 1.0f, 0);
        main.Present();
        // Waits for the GL work to complete. Without it the loop would time little more than
        // queueing commands.
        glFinish();
    }
}

void RawLoop(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, s.rawTarget);
        glViewport(0, 0, kRenderWidth, kRenderHeight);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.rawTarget);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.rawSystem);
        // Scales by two on each axis, 160 to 320 and 120 to 240. Linear filtering is allowed here
        // because only colour is copied.
        glBlitFramebuffer(0, 0, kRenderWidth, kRenderHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        GlesPlatformPresentRenderbuffer(GlesPlatformMainContext(), s.rawColor);
        glFinish();
    }
    // The raw calls went around the device's caches.
    s.device->ForgetCachedState();
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(ThroughDisplay);
BENCHMARK(RawLoop);

int main(int argc, char** argv)
{
    // The raw loop is the numerator: 80 us raw against 100 us through the display layer gives 0.8,
    // so higher is better for the display layer.
    return bench::RunWithRatios(argc, argv, "Empty", "raw / display layer",
                                {{"clear, blit and present of one frame", "RawLoop", "ThroughDisplay"}});
}
