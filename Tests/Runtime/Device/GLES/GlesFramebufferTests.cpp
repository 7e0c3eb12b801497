#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/GLES/GlesFramebuffer.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

using namespace GlesTest;

namespace
{
RenderTargetSetup SetupOf(RenderSurfaceBase* color, RenderSurfaceBase* depth, int face = -1, int mip = 0)
{
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.cubeFace = face;
    setup.mipLevel = mip;
    return setup;
}

GLint AttachedFace(GlesApi& api)
{
    GLint face = -1;
    GL_CALL(api, glGetFramebufferAttachmentParameteriv)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                        GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
    return face;
}
} // namespace

TEST(GlesFramebuffer, SetupsMapToCachedFramebuffers)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    FramebufferGLES& framebuffers = device.Framebuffers();
    RenderSurfaceBase* color = device.MakeColorSurface(60, 16, 16, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth = device.MakeDepthSurface(0, 16, 16, 1, 2, 2, 0);
    const size_t before = framebuffers.CacheSize();
    const int changes = device.GetFrameStats().renderTargetChanges;
    device.SetRenderTargets(SetupOf(color, depth));
    device.SetRenderTargets(SetupOf(color, depth));
    EXPECT_EQ(framebuffers.CacheSize(), before + 1);
    EXPECT_EQ(device.GetFrameStats().renderTargetChanges, changes + 1);
    // The binding follows lazily, at the first clear.
    EXPECT_EQ(scope.Api().GetFramebufferBinding(0), 0u);
    const float red[4] = {1, 0, 0, 1};
    device.ClearTarget(7, red, 1.0f, 0);
    EXPECT_NE(scope.Api().GetFramebufferBinding(0), 0u);
    EXPECT_EQ(GL_CALL(scope.Api(), glCheckFramebufferStatus)(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device.ReadPixelsToImage(3, 3, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 255);

    // Cube faces: 9 attaches face 5, -1 face 0; each face is its own framebuffer.
    RenderSurfaceBase* cube = device.MakeColorSurface(61, 8, 8, 1, 1, 4, kRTFormatARGB32, 0);
    struct Case
    {
        int face;
        GLint attached;
    };
    for (const Case& c : {Case{9, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}, Case{-1, GL_TEXTURE_CUBE_MAP_POSITIVE_X},
                          Case{2, GL_TEXTURE_CUBE_MAP_POSITIVE_Y}})
    {
        SCOPED_TRACE(c.face);
        device.SetRenderTargets(SetupOf(cube, nullptr, c.face));
        device.ClearTarget(1, red, 1.0f, 0);
        EXPECT_EQ(AttachedFace(scope.Api()), c.attached);
    }
    device.DropRenderSurface(cube);
    device.DropRenderSurface(depth);
    device.DropRenderSurface(color);
}

TEST(GlesFramebuffer, DestroyingTheActiveTargetFallsBackToTheDisplay)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    RenderSurfaceBase* color = device.MakeColorSurface(62, 16, 16, 1, 1, 2, kRTFormatARGB32, 0);
    device.SetRenderTargets(SetupOf(color, nullptr));
    const float black[4] = {0, 0, 0, 1};
    device.ClearTarget(1, black, 1.0f, 0);
    ASSERT_NE(scope.Api().GetFramebufferBinding(0), 0u);
    const size_t cached = device.Framebuffers().CacheSize();
    LogCapture capture;
    device.DropRenderSurface(color);
    EXPECT_NE(capture.All().find("RenderTexture warning: Destroying active render texture. Switching to main context."),
              std::string::npos);
    EXPECT_EQ(scope.Api().GetFramebufferBinding(0), 0u);
    EXPECT_EQ(device.Framebuffers().CacheSize(), cached - 1);
    EXPECT_EQ(device.Framebuffers().Pending().color[0], device.DefaultColorSurfaceHolder());
    EXPECT_EQ(device.TextureRecord(62, 2, false), nullptr);
}

TEST(GlesFramebuffer, MultisampledTargetResolvesIntoItsTexture)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GL_CALL(scope.Api(), glGetError)();  // left by the capability survey's probes
    RenderSurfaceBase* msaa = device.MakeColorSurface(0, 8, 8, 4, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* resolved = device.MakeColorSurface(63, 8, 8, 1, 1, 2, kRTFormatARGB32, 0);
    EXPECT_EQ(msaa->samples, 4);
    device.SetRenderTargets(SetupOf(msaa, nullptr));
    device.ApplyViewportRect(GfxRect{0, 0, 8, 8});
    const float green[4] = {0, 1, 0, 1};
    device.ClearTarget(1, green, 1.0f, 0);
    device.MergeMsaaColor(msaa, resolved);
    device.SetRenderTargets(SetupOf(resolved, nullptr));
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device.ReadPixelsToImage(4, 4, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
    device.SetRenderTargets(SetupOf(device.DefaultColorSurfaceHolder(), device.DefaultDepthSurfaceHolder()));
    device.DropRenderSurface(resolved);
    device.DropRenderSurface(msaa);
}

TEST(GlesFramebuffer, UnneededContentsAreInvalidatedWhenTheTargetChanges)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    RenderSurfaceBase* color = device.MakeColorSurface(70, 8, 8, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth = device.MakeDepthSurface(0, 8, 8, 1, 2, 2, 0);
    RenderSurfaceBase* other = device.MakeColorSurface(71, 8, 8, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* unused = device.MakeColorSurface(72, 8, 8, 1, 1, 2, kRTFormatARGB32, 0);
    const float black[4] = {0, 0, 0, 1};
    const std::string colorOnly = "glInvalidateFramebuffer " + std::to_string(GL_FRAMEBUFFER) + " 1 " +
                                  std::to_string(GL_COLOR_ATTACHMENT0);
    const std::string colorAndDepth = "glInvalidateFramebuffer " + std::to_string(GL_FRAMEBUFFER) + " 3 " +
                                      std::to_string(GL_COLOR_ATTACHMENT0) + " " +
                                      std::to_string(GL_DEPTH_ATTACHMENT) + " " +
                                      std::to_string(GL_STENCIL_ATTACHMENT);
    struct Case
    {
        const char* name;
        RenderSurfaceBase* dropped[2];
        const std::string* expected;
    };
    // A surface that is not a pending target only skips its next load: nothing is invalidated.
    const Case cases[] = {{"kept", {nullptr, nullptr}, nullptr},
                          {"colour", {color, nullptr}, &colorOnly},
                          {"colour and depth", {color, depth}, &colorAndDepth},
                          {"not a target", {unused, nullptr}, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.SetRenderTargets(SetupOf(color, depth));
        device.ClearTarget(7, black, 1.0f, 0);
        ShimScope shims(scope.Api());
        for (RenderSurfaceBase* surface : c.dropped)
            device.DropSurfaceContents(surface);
        device.SetRenderTargets(SetupOf(other, depth));
        std::vector<std::string> invalidations;
        for (const std::string& call : s_Calls)
            if (call.rfind("glInvalidateFramebuffer", 0) == 0)
                invalidations.push_back(call);
        EXPECT_EQ(invalidations, c.expected != nullptr ? std::vector<std::string>{*c.expected}
                                                       : std::vector<std::string>{});
        EXPECT_EQ(color->pendingStoreAction, 0);
        device.ClearTarget(7, black, 1.0f, 0);
    }
    for (RenderSurfaceBase* surface : {color, depth, other, unused})
        device.DropRenderSurface(surface);
}
