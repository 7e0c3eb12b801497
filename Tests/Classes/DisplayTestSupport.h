#pragma once
// The shell's display on Mesa: a device on the given ES API and the main display at 32x24
// pixels, as the shell sets them up, with helpers to clear a frame and read the system buffer.

#include "Classes/Olvex/Display/DisplayBuffers.h"
#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/GlesHelper/GlesSurfaces.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Tests/Services/LogCapture.h"

#include <GLES3/gl3.h>

#include <array>
#include <string>

// A device on the given ES API and the main display at 32x24 pixels, as the shell sets them up.
struct DisplayScope
{
    // withShellStart: the device's start runs the shell's part as the client installs it.
    explicit DisplayScope(int api, bool withShellStart = false)
    {
        Screen::Main().Configure(Size{32, 24}, 1.0f);
        RegisterGlesDeviceFactory();
        SetShellRenderingApiQuery(&AppShellRenderingApi);
        AppShellSetRenderingApi(api);
        ResetGraphicsCaps();
        if (withShellStart)
        {
            GlesPlatformShellHooks hooks;
            hooks.startMainDisplay = &ShellInitMainDisplayRendering;
            hooks.mainDisplayContext = &ShellMainDisplayContext;
            hooks.clearBlitResources = &ShellClearBlitResources;
            SetGlesPlatformShellHooks(hooks);
        }
        LogCapture capture;
        created = InitializeGfxDevice();
        startLog = capture.All();
        if (!created)
            return;
        InitRenderingGLES();
        view.SetContentScaleFactor(1.0f);
        DisplayManager::Instance().MainDisplay().CreateWithWindowAndView(&window, &view);
    }
    ~DisplayScope()
    {
        DisplayManager::Destroy();
        ShutdownGfxDevice();
        SetGlesPlatformShellHooks(GlesPlatformShellHooks{});
        SetGfxBackendFactory(nullptr);
        SetShellRenderingApiQuery(nullptr);
        AppShellSetRenderingApi(0);
        ShellGlesSurfaceCaps() = GlesSurfaceCaps{};
        GlesPlatformKeepLastFrame(false);
        Screen::Main().Configure(Size{320, 480}, 2.0f);
    }
    DisplayConnection& Main() { return DisplayManager::Instance().MainDisplay(); }
    OlvexDisplaySurfaceGLES& Surface() { return *Main().SurfaceGLES(); }
    GfxDeviceGLES& Device() { return static_cast<GfxDeviceGLES&>(CurrentGfxDevice()); }

    // Clears the engine's colour buffer the way a frame would.
    void RenderFrame(const float* rgba)
    {
        RenderTargetSetup setup = {};
        setup.color[0] = Surface().engineColorBuffer;
        setup.colorCount = 1;
        setup.depth = Surface().engineDepthBuffer;
        setup.cubeFace = -1;
        Device().SetRenderTargets(setup);
        Device().ClearTarget(1, rgba, 1.0f, 0);
    }

    std::array<uint8_t, 4> SystemPixel(int x, int y) { return FramebufferPixel(Surface().systemFramebuffer, x, y); }
    std::array<uint8_t, 4> FramebufferPixel(uint32_t framebuffer, int x, int y)
    {
        std::array<uint8_t, 4> pixel = {};
        GfxDeviceGLES& device = Device();
        device.Api().BindFramebuffer(1, framebuffer);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        device.Api().BindFramebuffer(1, 0);
        return pixel;
    }

    View view{Rect{Point{}, Size{32, 24}}};
    Window window{Rect{Point{}, Size{32, 24}}};
    bool created = false;
    std::string startLog;
};

// A pixel of the last presented frame (rows bottom first); false when there is no 32x24 frame.
inline bool LastFramePixel(int x, int y, std::array<uint8_t, 4>* pixel)
{
    uint32_t width = 0, height = 0;
    const uint8_t* pixels = nullptr;
    GlesPlatformLastFrame(&width, &height, &pixels);
    if (pixels == nullptr || width != 32u || height != 24u)
        return false;
    const uint8_t* p = pixels + (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4;
    *pixel = {p[0], p[1], p[2], p[3]};
    return true;
}
