// The main display's Metal surfaces on the recording Metal device, driven through the shell's
// device start, frame start, present and commit.
#include "Classes/Olvex/Display/CVTextureCache.h"
#include "Classes/Olvex/Display/DisplayBuffers.h"
#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/EngineEntryShellEngine.h"
#include "Classes/Olvex/MetalHelper/MetalSurfaces.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/Metal/GfxDeviceMetal.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
struct MetalDisplayScope
{
    MetalDisplayScope()
    {
        // A display manager an earlier test of the process left keeps its main display's old
        // size: the device's start reads the size from a fresh one.
        DisplayManager::Destroy();
        // The final blit an earlier scope built belongs to that scope's device: this one builds its own.
        ShellClearBlitResources();
        Screen::Main().Configure(Size{32, 24}, 1.0f);
        buildSettings.m_GraphicsAPIs = {16};
        SetGameManagerAt(10, &buildSettings);
        metal = std::make_shared<Mtl::Device>();
        Mtl::SetSystemDefaultDevice(metal);
        Mtl::Log().Clear();
        LogCapture capture;
        created = ShellCreateGraphicsDevice(0);
        startLog = capture.All();
        view.SetContentScaleFactor(1.0f);
        DisplayManager::Instance().MainDisplay().CreateWithWindowAndView(&window, &view);
        InitRenderingMetal();
    }
    ~MetalDisplayScope()
    {
        DisplayManager::Destroy();
        ShutdownGfxDevice();
        SetGfxBackendFactory(nullptr);
        SetShellRenderingApiQuery(nullptr);
        SetMetalShellHooks(MetalShellHooks());
        AppShellSetRenderingApi(0);
        SetGameManagerAt(10, nullptr);
        metal->CompleteAll();
        Mtl::ResetSystemDefaultDevice();
        Screen::Main().Configure(Size{320, 480}, 2.0f);
    }
    DisplayConnection& Main() { return DisplayManager::Instance().MainDisplay(); }
    OlvexDisplaySurfaceMTL& Surface() { return *Main().SurfaceMTL(); }
    GfxDeviceMetal& Device() { return static_cast<GfxDeviceMetal&>(CurrentGfxDevice()); }
    void Recreate(const RenderingSurfaceParams& params)
    {
        Main().RecreateSurface(params);
        AppShellSetDisplayBuffers(Surface().engineColorBuffer, Surface().engineDepthBuffer);
    }
    // One frame as the shell runs it: the display pair, the device's frame, a clear, present and commit.
    void RunFrame()
    {
        AppShellSetRenderTarget(Surface().engineColorBuffer, Surface().engineDepthBuffer);
        Device().BeginFrame();
        AppShellBindBuffers(Surface().engineColorBuffer, Surface().engineDepthBuffer);
        const float red[4] = {1, 0, 0, 1};
        Device().ClearTarget(7, red, 1.0f, 0);
        Device().EndFrame();
        Device().ShowFinishedFrame();
        ShellPresentDisplays();
        EndFrameOnDisplays();
    }
    // The texture the engine's colour pass rendered into (the last colour attachment set).
    static uint32_t LastColorTarget()
    {
        const auto textures = Mtl::Log().Of("setTexture:");
        return textures.empty() ? 0 : uint32_t(std::stoul(textures.front().args));
    }

    BuildSettings buildSettings{0, kCreateObjectDefault};
    std::shared_ptr<Mtl::Device> metal;
    Window window{Rect{Point{}, Size{32, 24}}};
    View view{Rect{Point{}, Size{32, 24}}};
    bool created = false;
    std::string startLog;
};

} // namespace

TEST(MetalSurfaces, AtTheScreenSizeTheEngineRendersIntoEachDrawable)
{
    MetalDisplayScope scope;
    ASSERT_TRUE(scope.created) << scope.startLog;
    EXPECT_NE(scope.startLog.find("Init: screen size 32x24\n"), std::string::npos) << scope.startLog;
    scope.Recreate(RenderingSurfaceParams{0, -1, -1, 0, 1, 0});
    OlvexDisplaySurfaceMTL& surface = scope.Surface();
    EXPECT_EQ(surface.targetTexture, nullptr);
    EXPECT_EQ(surface.msaaTexture, nullptr);
    EXPECT_EQ(surface.engineColorBuffer->flags, uint32_t(kSurfaceFlagNoStorage)) << "a placeholder until a frame starts";
    // Depth and stencil exist even with noDepthStencil.
    ASSERT_NE(surface.depthTexture, nullptr);
    EXPECT_EQ(surface.depthTexture->PixelFormat(), 252u);
    EXPECT_EQ(surface.stencilTexture->PixelFormat(), 253u);
    EXPECT_EQ(scope.Main().MetalLayer().pixelFormat, 80u);

    std::vector<uint32_t> targets, drawables;
    for (int frame = 0; frame < 2; ++frame)
    {
        Mtl::Log().Clear();
        scope.RunFrame();
        targets.push_back(MetalDisplayScope::LastColorTarget());
        const auto presents = Mtl::Log().Of("presentDrawable:");
        ASSERT_EQ(presents.size(), 1u);
        EXPECT_EQ(Mtl::Log().Count("commit"), 1u);
        EXPECT_EQ(Mtl::Log().Count("nextDrawable"), 1u);
        // The frame's buffer, the pass, the present on that buffer, then its completion and commit.
        EXPECT_EQ((Mtl::Log().Sequence({"commandBuffer", "renderCommandEncoderWithDescriptor:", "presentDrawable:",
                                        "addCompletedHandler:", "commit"})),
                  (std::vector<std::string>{"commandBuffer", "renderCommandEncoderWithDescriptor:", "presentDrawable:",
                                            "addCompletedHandler:", "commit"}));
        EXPECT_EQ(Mtl::Log().Count("newRenderPipelineStateWithDescriptor:error:"), 0u) << "no blit";
    }
    EXPECT_NE(targets[0], targets[1]) << "each frame's drawable texture";
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

TEST(MetalSurfaces, MultisamplingAtTheScreenSizeResolvesIntoTheDrawable)
{
    MetalDisplayScope scope;
    ASSERT_TRUE(scope.created);
    scope.Recreate(RenderingSurfaceParams{4, -1, -1, 1, 0, 0});
    OlvexDisplaySurfaceMTL& surface = scope.Surface();
    ASSERT_NE(surface.msaaTexture, nullptr);
    EXPECT_EQ(surface.msaaTexture->Label(), "targetAAColorRT");
    EXPECT_EQ(surface.msaaTexture->PixelFormat(), 81u); // sRGB output
    EXPECT_EQ(scope.Main().MetalLayer().pixelFormat, 81u);
    EXPECT_EQ(surface.targetTexture, nullptr);
    Mtl::Log().Clear();
    scope.RunFrame();
    EXPECT_EQ(MetalDisplayScope::LastColorTarget(), surface.msaaTexture->Id());
    const auto resolves = Mtl::Log().Of("setResolveTexture:");
    ASSERT_EQ(resolves.size(), 1u);
    const auto presents = Mtl::Log().Of("presentDrawable:");
    ASSERT_EQ(presents.size(), 1u);
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

TEST(MetalSurfaces, AnotherRenderSizeIsBlittedOntoTheDrawable)
{
    MetalDisplayScope scope;
    ASSERT_TRUE(scope.created);
    scope.Recreate(RenderingSurfaceParams{0, 16, 12, 0, 0, 0});
    OlvexDisplaySurfaceMTL& surface = scope.Surface();
    ASSERT_NE(surface.targetTexture, nullptr);
    EXPECT_EQ(surface.targetTexture->Label(), "targetColorRT");
    EXPECT_EQ(surface.targetTexture->Width(), 16u);
    ASSERT_NE(surface.systemColorBuffer, nullptr);
    Mtl::Log().Clear();
    scope.RunFrame();
    EXPECT_EQ(MetalDisplayScope::LastColorTarget(), surface.targetTexture->Id());
    // The blit draws the target onto the drawable with the texel size of a top-down texture.
    EXPECT_EQ(AppShellBlitTexture().texelWidth, 1.0f / 16);
    EXPECT_EQ(AppShellBlitTexture().texelHeight, -1.0f / 12);
    EXPECT_EQ(Mtl::Log().Count("drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:"), 1u);
    const auto labels = Mtl::Log().Of("newRenderPipelineStateWithDescriptor:error:");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].args, "Final Blit");
    EXPECT_EQ(Mtl::Log().Count("presentDrawable:"), 1u);
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

TEST(MetalSurfaces, ACoreVideoTargetRendersIntoThePixelBuffersMemory)
{
    MetalDisplayScope scope;
    ASSERT_TRUE(scope.created);
    scope.Recreate(RenderingSurfaceParams{0, -1, -1, 0, 0, 1});
    OlvexDisplaySurfaceMTL& surface = scope.Surface();
    ASSERT_NE(surface.coreVideoCache, nullptr);
    ASSERT_NE(surface.coreVideoTexture, nullptr);
    ASSERT_NE(surface.targetTexture, nullptr);
    EXPECT_EQ(surface.targetTexture->Label(), "targetColorRT");
    EXPECT_EQ(surface.targetTexture.get(), static_cast<CVTexture*>(surface.coreVideoTexture)->metal.get());
    // What the engine renders reaches the pixel buffer at the cache's flush.
    std::fill(surface.targetTexture->Storage(0, 0).begin(), surface.targetTexture->Storage(0, 0).end(), 0x33);
    FlushCoreVideoTextureCache(static_cast<CVTextureCache*>(surface.coreVideoCache));
    const CVPixelBuffer& pixels = *static_cast<CVPixelBuffer*>(surface.coreVideoPixelBuffer);
    EXPECT_EQ(pixels.bytes, std::vector<uint8_t>(32 * 24 * 4, 0x33));
    scope.RunFrame();
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

TEST(MetalSurfaces, WithoutADrawableNothingIsPresented)
{
    MetalDisplayScope scope;
    ASSERT_TRUE(scope.created);
    scope.Recreate(RenderingSurfaceParams{0, -1, -1, 0, 0, 0});
    scope.Main().MetalLayer().giveNoDrawable = true;
    Mtl::Log().Clear();
    scope.RunFrame();
    EXPECT_EQ(Mtl::Log().Count("presentDrawable:"), 0u);
    EXPECT_EQ(Mtl::Log().Count("commit"), 1u);
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}
