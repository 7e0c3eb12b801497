/*
 * Drives a real GLES device through render target changes, clears, resolves, grabs and reads, then
 * compares the pixels, the GL state or the GL calls with what each case expects. A test makes its
 * surfaces, describes a target with SetupOf and hands it to SetRenderTargets, which only records
 * the request; the GL binding follows at the next clear or at ApplyPendingTargets. Call checks
 * read s_Calls while a ShimScope is alive, one string per call, so what is recorded depends on
 * where the scope starts. The tests also change the shared graphics caps to force a path and put
 * them back afterwards.
 */
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/GLES/GlesFramebuffer.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

using namespace GlesTest;

namespace
{
// Builds a target with at most one colour surface. A null colour gives a colour count of 0, so the
// same helper describes depth-only targets and targets without surfaces.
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

// Asks GL which cube face is attached to the bound framebuffer, so the pending target must have
// been applied first.
GLint AttachedFace(GlesApi& api)
{
    // A failed query writes nothing, and -1 equals no cube face enum, so a failure can't pass for
    // a match.
    GLint face = -1;
    GL_CALL(api, glGetFramebufferAttachmentParameteriv)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                        GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
    return face;
}
} // namespace

// Sets the same target twice and expects one new cache entry and one counted change, then follows
// the lazy binding to the first clear and the choice of cube face into GL.
TEST(GlesFramebuffer, SetupsMapToCachedFramebuffers)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    FramebufferGLES& framebuffers = device.Framebuffers();
    RenderSurfaceBase* color = device.MakeColorSurface(60, 16, 16, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth = device.MakeDepthSurface(0, 16, 16, 1, 2, 2, 0);
    // Counts are compared with a baseline because the cache and the frame statistics may already
    // hold entries from device start-up.
    const size_t before = framebuffers.CacheSize();
    const int changes = device.GetFrameStats().renderTargetChanges;
    device.SetRenderTargets(SetupOf(color, depth));
    // The second, equal setup must be recognised as the current one: it adds neither a cache entry
    // nor a target change.
    device.SetRenderTargets(SetupOf(color, depth));
    EXPECT_EQ(framebuffers.CacheSize(), before + 1);
    EXPECT_EQ(device.GetFrameStats().renderTargetChanges, changes + 1);
    // The binding follows lazily, at the first clear.
    EXPECT_EQ(scope.Api().GetFramebufferBinding(0), 0u);
    const float red[4] = {1, 0, 0, 1};
    // The clear flags are bits: 1 for colour, 2 for depth and 4 for stencil, so 7 clears all
    // three.
    device.ClearTarget(7, red, 1.0f, 0);
    EXPECT_NE(scope.Api().GetFramebufferBinding(0), 0u);
    EXPECT_EQ(GL_CALL(scope.Api(), glCheckFramebufferStatus)(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    uint8_t pixel[4] = {};
    // The buffer starts at zero, so a red value of 255 has to come from the cleared surface.
    ASSERT_TRUE(device.ReadPixelsToImage(3, 3, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 255);

    // Cube faces: 9 attaches face 5, -1 face 0; each face is its own framebuffer.
    RenderSurfaceBase* cube = device.MakeColorSurface(61, 8, 8, 1, 1, 4, kRTFormatARGB32, 0);
    struct Case
    {
        int face;
        GLint attached;
    };
    // GL numbers the faces consecutively from POSITIVE_X, so face 2 is POSITIVE_Y and the face 9,
    // limited to 5, is NEGATIVE_Z.
    for (const Case& c : {Case{9, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}, Case{-1, GL_TEXTURE_CUBE_MAP_POSITIVE_X},
                          Case{2, GL_TEXTURE_CUBE_MAP_POSITIVE_Y}})
    {
        SCOPED_TRACE(c.face);
        device.SetRenderTargets(SetupOf(cube, nullptr, c.face));
        // The clear is here for its binding: without it AttachedFace would still query the
        // framebuffer of the case before.
        device.ClearTarget(1, red, 1.0f, 0);
        EXPECT_EQ(AttachedFace(scope.Api()), c.attached);
    }
    // The cube is still the current target at this point, so dropping it also takes the fallback
    // to the display that the next test checks.
    device.DropRenderSurface(cube);
    device.DropRenderSurface(depth);
    device.DropRenderSurface(color);
}

// Drops a surface while its framebuffer is bound and checks the four things that must change
// together: the GL binding, the framebuffer cache, the pending target and the texture's record. If
// one of them kept pointing at the dropped surface, the next clear or lookup would use a deleted
// GL name.
TEST(GlesFramebuffer, DestroyingTheActiveTargetFallsBackToTheDisplay)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    RenderSurfaceBase* color = device.MakeColorSurface(62, 16, 16, 1, 1, 2, kRTFormatARGB32, 0);
    device.SetRenderTargets(SetupOf(color, nullptr));
    const float black[4] = {0, 0, 0, 1};
    // Binds the surface's framebuffer for real. With the target only pending, the binding would
    // already be 0 and the check after the drop would prove nothing.
    device.ClearTarget(1, black, 1.0f, 0);
    ASSERT_NE(scope.Api().GetFramebufferBinding(0), 0u);
    // Taken after the target was set, so it includes the framebuffer of this surface and must fall
    // by exactly one when the surface goes.
    const size_t cached = device.Framebuffers().CacheSize();
    LogCapture capture;
    device.DropRenderSurface(color);
    EXPECT_NE(capture.All().find("RenderTexture warning: Destroying active render texture. Switching to main context."),
              std::string::npos);
    EXPECT_EQ(scope.Api().GetFramebufferBinding(0), 0u);
    EXPECT_EQ(device.Framebuffers().CacheSize(), cached - 1);
    // Pending names the display too, so the next clear goes there instead of trying to bind the
    // dropped surface again.
    EXPECT_EQ(device.Framebuffers().Pending().color[0], device.DefaultColorSurfaceHolder());
    EXPECT_EQ(device.TextureRecord(62, 2, false), nullptr);
}

// Clears a four-sample surface to green, resolves it into a one-sample texture and reads the
// texture back.
TEST(GlesFramebuffer, MultisampledTargetResolvesIntoItsTexture)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GL_CALL(scope.Api(), glGetError)();  // left by the capability survey's probes
    // The first argument is the texture id. With 0 the surface has no texture of its own, which is
    // why a second surface is needed to resolve into.
    RenderSurfaceBase* msaa = device.MakeColorSurface(0, 8, 8, 4, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* resolved = device.MakeColorSurface(63, 8, 8, 1, 1, 2, kRTFormatARGB32, 0);
    // Makes sure the device kept the requested sample count; with a single sample there would be
    // nothing to resolve.
    EXPECT_EQ(msaa->samples, 4);
    device.SetRenderTargets(SetupOf(msaa, nullptr));
    device.ApplyViewportRect(GfxRect{0, 0, 8, 8});
    const float green[4] = {0, 1, 0, 1};
    device.ClearTarget(1, green, 1.0f, 0);
    device.MergeMsaaColor(msaa, resolved);
    // The read takes from the current target, so the resolved texture has to replace the
    // multisampled surface first. GL refuses a plain pixel read from a multisampled framebuffer.
    device.SetRenderTargets(SetupOf(resolved, nullptr));
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device.ReadPixelsToImage(4, 4, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    // Covers the resolve and the read as well, since GL keeps an error until it is asked for. This
    // is also why the leftover error was taken out at the start.
    EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
    // Returns to the display before the drops, so that neither surface is destroyed while it is
    // the active target.
    device.SetRenderTargets(SetupOf(device.DefaultColorSurfaceHolder(), device.DefaultDepthSurfaceHolder()));
    device.DropRenderSurface(resolved);
    device.DropRenderSurface(msaa);
}

// Marks surfaces as no longer needed, changes the target and looks for the resulting
// glInvalidateFramebuffer call. The invalidation belongs to the framebuffer being left, so it has
// to be issued before another one takes its place.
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
    // The shim writes a call as its name and its arguments in decimal, here target, attachment
    // count and attachments: "glInvalidateFramebuffer 36160 1 36064".
    const std::string colorOnly = "glInvalidateFramebuffer " + std::to_string(GL_FRAMEBUFFER) + " 1 " +
                                  std::to_string(GL_COLOR_ATTACHMENT0);
    // The depth surface also holds stencil, so dropping colour and depth names three attachments,
    // not two.
    const std::string colorAndDepth = "glInvalidateFramebuffer " + std::to_string(GL_FRAMEBUFFER) + " 3 " +
                                      std::to_string(GL_COLOR_ATTACHMENT0) + " " +
                                      std::to_string(GL_DEPTH_ATTACHMENT) + " " +
                                      std::to_string(GL_STENCIL_ATTACHMENT);
    struct Case
    {
        const char* name;
        RenderSurfaceBase* dropped[2];
        // Null means that no invalidation is expected.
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
        // Binds the target before the shim goes in, so that the recorded calls start with the
        // drop. Each case also relies on a new ShimScope beginning with an empty list, as the last
        // case expects no call after two cases that made one.
        device.ClearTarget(7, black, 1.0f, 0);
        ShimScope shims(scope.Api());
        // Unused slots pass null, which must not lead to an invalidation.
        for (RenderSurfaceBase* surface : c.dropped)
            device.DropSurfaceContents(surface);
        // Depth stays part of the new target, yet in the third case it is still invalidated with
        // the colour, because its contents were given up before the change.
        device.SetRenderTargets(SetupOf(other, depth));
        std::vector<std::string> invalidations;
        // The calls are collected ahead of the next clear, so the invalidation must have been
        // issued by the time SetRenderTargets returns and may not wait for the lazy binding.
        for (const std::string& call : s_Calls)
            if (call.rfind("glInvalidateFramebuffer", 0) == 0)
                invalidations.push_back(call);
        EXPECT_EQ(invalidations, c.expected != nullptr ? std::vector<std::string>{*c.expected}
                                                       : std::vector<std::string>{});
        // The request is used up by the change. If it stayed set, the contents drawn the next time
        // the surface is a target would be thrown away too.
        EXPECT_EQ(color->pendingStoreAction, 0);
        // Binds the other target, so the next case starts with a real change back to colour and
        // depth.
        device.ClearTarget(7, black, 1.0f, 0);
    }
    for (RenderSurfaceBase* surface : {color, depth, other, unused})
        device.DropRenderSurface(surface);
}

namespace
{
// Picks the recorded calls of one GL function, in the order they were made. It compares up to the
// space after the name, so "glClear" finds "glClear 16384" but not a call to glClearColor; the
// second comparison finds calls recorded without arguments.
std::vector<std::string> CallsNamed(const char* name)
{
    std::vector<std::string> found;
    const std::string prefix = std::string(name) + " ";
    for (const std::string& call : s_Calls)
        if (call.rfind(prefix, 0) == 0 || call == name)
            found.push_back(call);
    return found;
}

// Builds the text the shim records for a call: Call("glViewport", {1, 2, 3, 4}) gives "glViewport
// 1 2 3 4". The values are long long so that signed coordinates and GL enums go through the same
// list without narrowing.
std::string Call(const char* name, std::initializer_list<long long> values)
{
    std::string text = name;
    for (long long value : values)
        text += " " + std::to_string(value);
    return text;
}
} // namespace

// Follows the viewport and scissor from request to GL: held back while the target is pending, sent
// with the binding, sent at once while bound, skipped when equal, reset by a new target and sent
// again after the cached state is forgotten.
TEST(GlesFramebuffer, ViewportAndScissorReachGlOnlyWithTheBinding)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    RenderSurfaceBase* large = device.MakeColorSurface(80, 16, 16, 1, 1, 2, kRTFormatARGB32, 0);
    // Width and height differ here and in the depth surface, so swapped dimensions would show in
    // the expected viewport.
    RenderSurfaceBase* small = device.MakeColorSurface(81, 8, 4, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth = device.MakeDepthSurface(0, 32, 16, 1, 2, 2, 0);
    const float black[4] = {0, 0, 0, 1};
    ShimScope shims(scope.Api());

    device.SetRenderTargets(SetupOf(large, nullptr));
    // The rectangles come after SetRenderTargets because a new target resets both to its own size;
    // in the other order these values would be lost.
    device.ApplyViewportRect(GfxRect{1, 2, 3, 4});
    device.ApplyScissorRect(GfxRect{5, 6, 7, 8});
    // Requested only: nothing is issued until the target is bound.
    EXPECT_TRUE(CallsNamed("glViewport").empty());
    EXPECT_TRUE(CallsNamed("glScissor").empty());
    device.ClearTarget(1, black, 1.0f, 0);
    EXPECT_EQ(CallsNamed("glViewport"), std::vector<std::string>{Call("glViewport", {1, 2, 3, 4})});
    EXPECT_EQ(CallsNamed("glScissor"), std::vector<std::string>{Call("glScissor", {5, 6, 7, 8})});

    // Bound: a change is issued at once, a repeat not at all.
    s_Calls.clear();
    device.ApplyViewportRect(GfxRect{1, 2, 3, 4});
    // Only this rectangle may appear in the list. The one before equals what GL already has, and a
    // second recorded call would mean that equal values are sent again.
    device.ApplyViewportRect(GfxRect{0, 0, 9, 9});
    EXPECT_EQ(CallsNamed("glViewport"), std::vector<std::string>{Call("glViewport", {0, 0, 9, 9})});

    // A new target resets both to its whole size; a depth-only target takes the depth's size and
    // a target without surfaces is empty.
    struct Case
    {
        const char* name;
        RenderTargetSetup setup;
        std::string viewport;
    };
    RenderTargetSetup nothing = SetupOf(nullptr, nullptr);
    const Case cases[] = {{"colour", SetupOf(small, nullptr), Call("glViewport", {0, 0, 8, 4})},
                          {"depth only", SetupOf(nullptr, depth), Call("glViewport", {0, 0, 32, 16})},
                          {"nothing", nothing, Call("glViewport", {0, 0, 0, 0})}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.SetRenderTargets(c.setup);
        // Cleared between the request and the binding, so the one viewport call that is left must
        // come from ApplyPendingTargets.
        s_Calls.clear();
        // Binds without clearing or drawing, which also lets the target without surfaces go
        // through the same check.
        device.Framebuffers().ApplyPendingTargets();
        EXPECT_EQ(CallsNamed("glViewport"), std::vector<std::string>{c.viewport});
    }

    // Forgotten state is issued again at the next use, even when it did not change.
    device.SetRenderTargets(SetupOf(small, nullptr));
    // Brings GL and the cached state into agreement. The clear after ForgetCachedState uses the
    // same target and rectangle, so only the forgotten cache can explain another viewport call.
    device.ClearTarget(1, black, 1.0f, 0);
    device.ForgetCachedState();
    s_Calls.clear();
    device.ClearTarget(1, black, 1.0f, 0);
    EXPECT_EQ(CallsNamed("glViewport"), std::vector<std::string>{Call("glViewport", {0, 0, 8, 4})});
    device.SetRenderTargets(SetupOf(device.DefaultColorSurfaceHolder(), device.DefaultDepthSurfaceHolder()));
    for (RenderSurfaceBase* surface : {large, small, depth})
        device.DropRenderSurface(surface);
}

// Checks that the clear bits sent to GL are the requested flags reduced to the buffers the target
// really has, and then that state objects with writing turned off don't stop a clear.
TEST(GlesFramebuffer, ClearsTouchOnlyWhatTheTargetHas)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    RenderSurfaceBase* color = device.MakeColorSurface(82, 8, 8, 1, 1, 2, kRTFormatARGB32, 0);
    // Fills the colour slot without having any storage, the way a depth-only target is described.
    // A colour clear on it has nothing to write.
    RenderSurfaceBase* placeholder = device.MakeColorSurface(0, 8, 8, 1, 1, 2, kRTFormatARGB32, kSurfaceFlagNoStorage);
    // The sixth argument decides about stencil here: 1 gives depth alone, 2 gives depth and
    // stencil.
    RenderSurfaceBase* depthOnly = device.MakeDepthSurface(0, 8, 8, 1, 2, 1, 0);
    RenderSurfaceBase* depthStencil = device.MakeDepthSurface(0, 8, 8, 1, 2, 2, 0);
    struct Case
    {
        const char* name;
        RenderSurfaceBase* color;
        RenderSurfaceBase* depth;
        int flags;
        // The mask expected in the glClear call, or -1 when no call may be made at all. With
        // nothing left to clear the call must be left out, not sent with a mask of 0.
        long long bits;
    };
    const Case cases[] = {
        {"all three", color, depthStencil, 7, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT},
        {"depth without stencil", color, depthOnly, 7, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT},
        {"colour of a depth-only target", placeholder, depthStencil, 3, GL_DEPTH_BUFFER_BIT},
        {"nothing to clear", placeholder, nullptr, 1, -1},
    };
    const float red[4] = {1, 0, 0, 1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.SetRenderTargets(SetupOf(c.color, c.depth));
        // Binding before the shim goes in keeps the recorded calls to those of the clear itself.
        device.Framebuffers().ApplyPendingTargets();
        ShimScope shims(scope.Api());
        device.ClearTarget(c.flags, red, 1.0f, 0);
        EXPECT_EQ(CallsNamed("glClear"),
                  c.bits < 0 ? std::vector<std::string>{} : std::vector<std::string>{Call("glClear", {c.bits})});
    }

    // A clear writes every channel and depth even while the state masks them off.
    BlendDescription masked = DefaultBlendDescription();
    // No channel may be written while this state is applied, so the 255 read back below can only
    // appear if the clear overrides the mask.
    masked.writeMask = 0;
    device.ApplyBlendStateObject(device.MakeBlendStateObject(masked));
    device.ApplyDepthStateObject(device.MakeDepthStateObject(DepthDescription{0, kFuncLess}));
    device.SetRenderTargets(SetupOf(color, depthStencil));
    // Flags 3 ask for colour and depth, the two kinds of writing the applied states have turned
    // off.
    device.ClearTarget(3, red, 1.0f, 0);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device.ReadPixelsToImage(2, 2, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[3], 255);
    // GL is left with depth writes on, although the applied depth state has them off. Code that
    // caches this state has to take the clear's change into account before the next draw.
    EXPECT_EQ(scope.Api().GetInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
    device.SetRenderTargets(SetupOf(device.DefaultColorSurfaceHolder(), device.DefaultDepthSurfaceHolder()));
    for (RenderSurfaceBase* surface : {color, placeholder, depthOnly, depthStencil})
        device.DropRenderSurface(surface);
}

// Clears level 0 of a mipmapped target to red, leaves the target and reads level 1. Level 1 turns
// red only when the surface asked for automatic mips; with mips alone it has to keep what it held.
TEST(GlesFramebuffer, TargetsAskingForMipsGetThemWhenRenderingEnds)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    struct Case
    {
        const char* name;
        uint32_t flags;
        uint8_t levelOneRed;
    };
    const Case cases[] = {{"mips regenerated", kSurfaceFlagMips | kSurfaceFlagAutoMips, 255},
                          {"mips kept as they are", kSurfaceFlagMips, 0}};
    const float red[4] = {1, 0, 0, 1};
    // Ids keep counting across the cases, so no case meets a texture id that an earlier one used.
    TextureID id = 90;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderSurfaceBase* target = device.MakeColorSurface(id++, 16, 16, 1, 1, 2, kRTFormatARGB32, c.flags);
        RenderSurfaceBase* other = device.MakeColorSurface(id++, 4, 4, 1, 1, 2, kRTFormatARGB32, 0);
        device.SetRenderTargets(SetupOf(target, nullptr));
        device.ClearTarget(1, red, 1.0f, 0);
        // Leaving the target is what ends its rendering and starts the mip generation. Reading
        // level 1 without this step would find it unchanged in both cases.
        device.SetRenderTargets(SetupOf(other, nullptr));
        device.ClearTarget(1, red, 1.0f, 0);
        // Attaches level 1, which is 8 by 8 for a 16 by 16 texture, so the pixel at (3, 3) lies
        // inside it.
        device.SetRenderTargets(SetupOf(target, nullptr, -1, 1));
        uint8_t pixel[4] = {};
        ASSERT_TRUE(device.ReadPixelsToImage(3, 3, 1, 1, pixel));
        EXPECT_EQ(pixel[0], c.levelOneRed);
        device.SetRenderTargets(SetupOf(device.DefaultColorSurfaceHolder(), device.DefaultDepthSurfaceHolder()));
        device.DropRenderSurface(other);
        device.DropRenderSurface(target);
    }
}

// Labels the two attachments, makes a framebuffer from them and reads its label back. Equal labels
// pass to the framebuffer; with different ones it stays unnamed, since neither would describe the
// pair.
TEST(GlesFramebuffer, FramebuffersAreNamedAfterAgreeingAttachments)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    ASSERT_TRUE(GetGraphicsCaps().gles.hasDebugLabel);
    struct Case
    {
        const char* name;
        const char* colorLabel;
        const char* depthLabel;
        std::string expected;
    };
    const Case cases[] = {{"agree", "Shadow", "Shadow", "Shadow"}, {"differ", "Main", "Shadow", ""}};
    TextureID id = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderSurfaceBase* color = device.MakeColorSurface(id++, 8, 8, 1, 1, 2, kRTFormatARGB32, 0);
        // This depth surface gets a texture id, unlike most in these tests, because labels are set
        // through the texture.
        RenderSurfaceBase* depth = device.MakeDepthSurface(id++, 8, 8, 1, 2, 1, 0);
        device.LabelTexture(color->textureId, c.colorLabel);
        device.LabelTexture(depth->textureId, c.depthLabel);
        // Both labels are set before the framebuffer is made, and no target has to be bound to
        // read its name afterwards.
        const uint32_t fbo = device.Framebuffers().FindOrCreateFramebuffer(SetupOf(color, depth));
        char label[128] = {};
        // Starts at 0, so a query that writes nothing yields an empty string and not the contents
        // of the buffer.
        int length = 0;
        scope.Api().GetObjectLabel(10, fbo, sizeof(label), &length, label);
        EXPECT_EQ(std::string(label, static_cast<size_t>(length)), c.expected);
        device.DropRenderSurface(color);
        device.DropRenderSurface(depth);
    }
}

// Runs an empty frame with and without invalidation support. Ending the frame discards the
// display's depth and stencil when the driver can do it, and issues no such call when it can't.
TEST(GlesFramebuffer, FramesEndWithTheDisplayDepthDiscarded)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GlesCaps& gles = GetGraphicsCaps().gles;
    // The display is framebuffer 0, for which GL expects GL_DEPTH and GL_STENCIL in place of the
    // attachment enums used for other framebuffers. Colour is left out because it is the picture
    // to be shown.
    const std::string discard = Call("glInvalidateFramebuffer", {GL_FRAMEBUFFER, 2, GL_DEPTH, GL_STENCIL});
    for (bool invalidate : {true, false})
    {
        SCOPED_TRACE(invalidate);
        // The caps are read through a reference to shared state, so the change takes effect at
        // once for the device under test.
        gles.hasInvalidateFramebuffer = invalidate;
        ShimScope shims(scope.Api());
        device.BeginFrame();
        device.EndFrame();
        EXPECT_EQ(CallsNamed("glInvalidateFramebuffer"),
                  invalidate ? std::vector<std::string>{discard} : std::vector<std::string>{});
        EXPECT_EQ(device.Framebuffers().Pending().color[0], device.DefaultColorSurfaceHolder());
    }
    // Put back by hand, since nothing in this test restores the shared caps.
    gles.hasInvalidateFramebuffer = true;
}

// Framebuffer names belong to one GL context and can't be used from another, so each context needs
// its own cache. The test switches to a second context, uses the same surface in both and returns
// to find the first cache as it was.
TEST(GlesFramebuffer, EachContextKeepsItsOwnFramebuffers)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    // Kept as a pointer across the switch, which relies on the main context's object staying at
    // its address while another context is current.
    FramebufferGLES* main = &device.Framebuffers();
    RenderSurfaceBase* color = device.MakeColorSurface(110, 8, 8, 1, 1, 2, kRTFormatARGB32, 0);
    device.SetRenderTargets(SetupOf(color, nullptr));
    const size_t mainCached = main->CacheSize();
    device.RestoreDeviceDefaults(7);
    EXPECT_NE(&device.Framebuffers(), main);
    EXPECT_EQ(device.Framebuffers().CacheSize(), 1u);  // the display only
    // The surface already has a framebuffer on the main context. Here it needs a second one, which
    // takes this cache from 1 entry to 2.
    device.SetRenderTargets(SetupOf(color, nullptr));
    EXPECT_EQ(device.Framebuffers().CacheSize(), 2u);
    device.RestoreDeviceDefaults(1);
    EXPECT_EQ(&device.Framebuffers(), main);
    // Work done in the second context must not add to or remove from the first context's cache.
    EXPECT_EQ(main->CacheSize(), mainCached);
    // The display is pending again on the main context after its defaults were restored.
    EXPECT_EQ(main->Pending().color[0], device.DefaultColorSurfaceHolder());
    device.DropRenderSurface(color);
}

// Compares program names across two contexts, then loses the context and checks that the copy
// program is built again and really copies.
TEST(GlesFramebuffer, EachContextKeepsItsOwnCopyProgramAndALostOneIsBuiltAgain)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    const uint32_t mainProgram = device.CopyBlitProgram().Program();
    // A failed build would give 0, and the comparisons below would then say nothing about separate
    // programs.
    ASSERT_NE(mainProgram, 0u);
    device.RestoreDeviceDefaults(7);
    // Must be a program of its own, and returning to the first context must bring back the first
    // one instead of building a third.
    const uint32_t otherProgram = device.CopyBlitProgram().Program();
    EXPECT_NE(otherProgram, 0u);
    EXPECT_NE(otherProgram, mainProgram);
    device.RestoreDeviceDefaults(1);
    EXPECT_EQ(device.CopyBlitProgram().Program(), mainProgram);

    // After a lost context the old names are not used again, and the new program draws.
    SetPlatformContextLost(true);
    // Recovery comes before any GL use: names from the lost context mean nothing in the new one.
    ASSERT_TRUE(device.TryRecoverDevice());
    device.RestoreDeviceDefaults(1);
    GlesBlitProgram& rebuilt = device.CopyBlitProgram();
    EXPECT_NE(rebuilt.Program(), 0u);
    // A new name shows that the program was made again and not taken from what was remembered
    // before the loss.
    EXPECT_NE(rebuilt.Program(), mainProgram);
    // The colour bytes all differ, so a flipped row, swapped columns or exchanged channels would
    // fail the byte-by-byte comparison.
    const uint8_t texels[16] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
    device.UploadTexture2DLevels(51, 2, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    uint8_t pixels[16] = {};
    ASSERT_TRUE(BlitIntoTwoByTwo(device, rebuilt, 51, pixels));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i], texels[i]) << i;
    device.DropTexture(51);
}

// Hands the device a pair of surfaces and a framebuffer to use as its display, then checks that a
// frame begun without setting a target draws there.
TEST(GlesFramebuffer, TheShellsDisplaySurfacesBecomeTheDefaultTarget)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    RenderSurfaceBase* display = device.MakeColorSurface(0, 20, 10, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* displayDepth = device.MakeDepthSurface(0, 20, 10, 1, 2, 2, 0);
    RenderTargetSetup setup = SetupOf(display, displayDepth);
    // The framebuffer is made through the cache first, because SetDefaultSurfaces takes its GL
    // name along with the two surfaces.
    const uint32_t fbo = device.Framebuffers().FindOrCreateFramebuffer(setup);
    device.Framebuffers().SetDefaultSurfaces(*static_cast<RenderSurfaceGLES*>(display),
                                             *static_cast<RenderSurfaceGLES*>(displayDepth), fbo);
    // Starting the frame is enough to select the default target; the clear that follows binds it.
    device.BeginFrame();
    const float blue[4] = {0, 0, 1, 1};
    device.ClearTarget(7, blue, 1.0f, 0);
    EXPECT_EQ(scope.Api().GetFramebufferBinding(0), fbo);
    EXPECT_EQ(device.Framebuffers().RequestedViewport(), (GfxRect{0, 0, 20, 10}));
    uint8_t pixel[4] = {};
    // Reads the last pixel of the 20 by 10 surface, which a clear limited to a smaller size would
    // miss.
    ASSERT_TRUE(device.ReadPixelsToImage(19, 9, 1, 1, pixel));
    EXPECT_EQ(pixel[2], 255);
    device.EndFrame();
    device.RestoreDeviceDefaults(1);
    device.DropRenderSurface(display);
    device.DropRenderSurface(displayDepth);
}

// First gives the colour resolve inputs it has to turn down and checks for a warning without a
// blit. Then resolves the depth of the bound target and compares the one blit it makes.
TEST(GlesFramebuffer, ResolvesRefuseWhatTheyCannotResolve)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    RenderSurfaceBase* msaa = device.MakeColorSurface(0, 8, 8, 4, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* texture = device.MakeColorSurface(120, 8, 8, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth = device.MakeDepthSurface(121, 8, 8, 1, 2, 2, 0);
    struct Case
    {
        const char* name;
        RenderSurfaceBase* source;
        RenderSurfaceBase* destination;
        const char* warning;
    };
    // The last case passes a one-sample texture as its own source: it is a colour surface, but it
    // holds no multisampled buffer to read from.
    const Case cases[] = {
        {"depth source", depth, texture, "RenderTexture: Resolving non-color surfaces."},
        {"no texture to resolve into", msaa, nullptr, "RenderTexture: Resolving NULL buffers."},
        {"source without a multisampled buffer", texture, texture, "RenderTexture: Resolving NULL buffers."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        ShimScope shims(scope.Api());
        device.MergeMsaaColor(c.source, c.destination);
        EXPECT_NE(capture.All().find(c.warning), std::string::npos);
        // The refusal must come before any GL copy, not after one that failed.
        EXPECT_TRUE(CallsNamed("glBlitFramebuffer").empty());
    }

    // The depth of the bound target is copied into the depth surface's own framebuffer.
    RenderSurfaceBase* drawnDepth = device.MakeDepthSurface(0, 8, 8, 1, 2, 2, 0);
    device.SetRenderTargets(SetupOf(texture, drawnDepth));
    const float black[4] = {0, 0, 0, 1};
    device.ClearTarget(7, black, 0.25f, 0);
    // Takes out an error left by the steps before, so that the check below speaks for the depth
    // resolve alone.
    GL_CALL(scope.Api(), glGetError)();
    ShimScope shims(scope.Api());
    // Passing null as the source selects the depth of the target that is bound now, so the clear
    // above must already have bound it.
    device.MergeMsaaDepth(nullptr, depth);
    // Source and destination rectangles are the same 8 by 8 size, and the filter is GL_NEAREST
    // because GL accepts no other for depth.
    EXPECT_EQ(CallsNamed("glBlitFramebuffer"),
              std::vector<std::string>{Call("glBlitFramebuffer", {0, 0, 8, 8, 0, 0, 8, 8, GL_DEPTH_BUFFER_BIT,
                                                                  GL_NEAREST})});
    EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
    // The resolve has to bind the destination's framebuffer for its blit. Afterwards GL and the
    // device's own record must agree again, or the next target change could skip a binding it
    // needs.
    EXPECT_EQ(scope.Api().GetFramebufferBinding(0), device.Framebuffers().BoundName());
    device.SetRenderTargets(SetupOf(device.DefaultColorSurfaceHolder(), device.DefaultDepthSurfaceHolder()));
    for (RenderSurfaceBase* surface : {msaa, texture, depth, drawnDepth})
        device.DropRenderSurface(surface);
}

namespace
{
// The colour at (1, 1) of a target, read as floats whatever its format.
std::vector<float> TargetColor(DeviceScope& scope, RenderSurfaceBase* target)
{
    GfxDeviceGLES& device = scope.Device();
    // This replaces the current target, so callers have to set theirs again afterwards.
    device.SetRenderTargets(SetupOf(target, nullptr));
    device.Framebuffers().ApplyPendingTargets();
    GlesApi& api = scope.Api();
    // glReadPixels takes from the read binding, so the framebuffer just bound for drawing is bound
    // there as well.
    api.BindFramebuffer(1, api.GetFramebufferBinding(0));
    std::vector<float> rgba(4);
    // Half-float targets are read as GL_FLOAT, since GL ES does not read them as bytes. Other
    // formats are read as bytes and scaled, so 255 becomes 1.0 and both kinds can be compared with
    // the same threshold.
    if (target->format == kRTFormatARGBHalf)
        GL_CALL(api, glReadPixels)(1, 1, 1, 1, GL_RGBA, GL_FLOAT, rgba.data());
    else
    {
        uint8_t bytes[4] = {};
        GL_CALL(api, glReadPixels)(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        for (int i = 0; i < 4; ++i)
            rgba[i] = static_cast<float>(bytes[i]) / 255.0f;
    }
    return rgba;
}
} // namespace

// Clears a source to red, grabs it into a 4 by 4 texture and checks both which GL path made the
// copy and whether the red arrived. The path depends on the two formats, on blit support and on
// whether the source has a texture that can be drawn.
TEST(GlesFramebuffer, GrabsCopyTheBoundTargetIntoTextures)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GlesCaps& gles = GetGraphicsCaps().gles;
    RenderSurfaceBase* display = device.DefaultColorSurfaceHolder();
    RenderSurfaceBase* drawn = device.MakeColorSurface(130, 8, 8, 1, 1, 2, kRTFormatARGB32, 0);
    // Has texture id 0, so it can't be drawn as a texture, and no alpha, so it can't be copied
    // directly into RGBA. With blits turned off only reading and uploading remains.
    RenderSurfaceBase* drawn565 = device.MakeColorSurface(0, 8, 8, 1, 1, 2, kRTFormatRGB565, 0);
    // The arguments are the texture target, level 0, the destination offset, the source corner and
    // the size of 4 by 4.
    const std::string copy = Call("glCopyTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 0, 0, 4, 4});
    struct Case
    {
        const char* name;
        RenderSurfaceBase* source;
        int destinationFormat;
        bool blitAvailable;
        const char* expectedCall;  // the GL call the copy is made with
        bool copied;
    };
    const Case cases[] = {
        {"display into RGB565: direct copy", display, kRTFormatRGB565, true, "glCopyTexSubImage2D", true},
        {"display into half floats: blit", display, kRTFormatARGBHalf, true, "glBlitFramebuffer", true},
        {"display into half floats without blits", display, kRTFormatARGBHalf, false, nullptr, false},
        {"no alpha into RGBA without blits: read and upload", drawn565, kRTFormatARGB32, false, "glReadPixels", true},
        {"texture into texture: drawn", drawn, kRTFormatARGB32, true, "glDrawElements", true},
    };
    TextureID id = 140;
    const float red[4] = {1, 0, 0, 1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set for each case, so one without blits can't affect the next.
        gles.hasFramebufferBlit = c.blitAvailable;
        RenderSurfaceBase* texture = device.MakeColorSurface(id++, 4, 4, 1, 1, 2, c.destinationFormat, 0);
        // A refused grab must leave the texture exactly as it was, and this is the state to
        // compare with.
        const std::vector<float> before = TargetColor(scope, texture);

        // Has to follow TargetColor, which made the destination texture the current target.
        device.SetRenderTargets(c.source == display ? SetupOf(display, device.DefaultDepthSurfaceHolder())
                                                    : SetupOf(c.source, nullptr));
        device.ClearTarget(1, red, 1.0f, 0);
        LogCapture capture;
        ShimScope shims(scope.Api());
        // The source is not named: the grab copies from whatever target is bound, here the one
        // just cleared.
        device.GrabTargetIntoTexture(texture, nullptr, 0, 0, 4, 4);
        EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
        const std::string expected = c.expectedCall != nullptr ? c.expectedCall : "";
        // Reads are not shimmed: a read-and-upload shows as the absence of the other calls.
        if (expected != "glReadPixels" && !expected.empty())
            EXPECT_FALSE(CallsNamed(c.expectedCall).empty());
        EXPECT_EQ(CallsNamed("glCopyTexSubImage2D"),
                  expected == "glCopyTexSubImage2D" ? std::vector<std::string>{copy} : std::vector<std::string>{});
        if (expected != "glBlitFramebuffer")
            EXPECT_TRUE(CallsNamed("glBlitFramebuffer").empty());
        if (!c.copied)
            EXPECT_NE(capture.All().find("Unsupported render texture format :" + std::to_string(GL_RGBA16F)),
                      std::string::npos);
        const std::vector<float> after = TargetColor(scope, texture);

        // Full red survives RGB565 as well, since 31 of 31 also reads back as 1.0. The same line
        // requires an uncopied texture not to be red.
        EXPECT_EQ(after[0] > 0.99f, c.copied);
        if (!c.copied)
            EXPECT_EQ(after, before);
        device.SetRenderTargets(SetupOf(display, device.DefaultDepthSurfaceHolder()));
        device.DropRenderSurface(texture);
    }
    // Restores the shared caps after the last case.
    gles.hasFramebufferBlit = true;
    device.DropRenderSurface(drawn);
    device.DropRenderSurface(drawn565);
}

// A read the driver refuses writes nothing, and the device says so instead of handing back the
// untouched bytes as the target's: an 8-bit pixel read of a half-float target. A read into an
// image asks the driver which format it reads in and converts, so every target fills every image.
TEST(GlesFramebuffer, AReadTheDriverRefusesIsReportedAsFailed)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    RenderSurfaceBase* bytes = device.MakeColorSurface(150, 4, 4, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* halves = device.MakeColorSurface(151, 4, 4, 1, 1, 2, kRTFormatARGBHalf, 0);
    const float green[4] = {0, 1, 0, 1};
    const struct
    {
        const char* name;
        RenderSurfaceBase* target;
        bool read;
    } cases[] = {{"8-bit target", bytes, true}, {"half-float target", halves, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.SetRenderTargets(SetupOf(c.target, nullptr));
        device.ClearTarget(1, green, 1.0f, 0);
        // Filled with 7, so the 255 expected in the green channel can't be a leftover value.
        uint8_t pixel[4] = {7, 7, 7, 7};
        EXPECT_EQ(device.ReadPixelsToImage(1, 1, 1, 1, pixel), c.read);
        if (c.read)
            EXPECT_EQ(pixel[1], 255);
        // Each image format comes with its size per pixel in bytes, which is also the row length
        // of a 1 by 1 image.
        const struct
        {
            int format, bytes;
        } images[] = {{kTexFormatRGBA32, 4}, {kTexFormatARGB32, 4}, {kTexFormatRGBAHalf, 8}, {kTexFormatRGBAFloat, 16}};
        for (const auto& i : images)
        {
            SCOPED_TRACE(i.format);
            // A call before that left an error does not make a good read fail.
            GL_CALL(scope.Api(), glBindTexture)(0x1234, 0);
            // Storage for the image, hiding the surface of the same name inside this loop. In none
            // of the four formats do 0x7F bytes decode to 0 or 1, so an unwritten channel fails
            // the comparison: as 8 bits they give about 0.5, as half floats a NaN and as floats a
            // huge number.
            std::vector<uint8_t> bytes(static_cast<size_t>(i.bytes), 0x7F);
            ImageView image(1, 1, i.bytes, i.format, bytes.data());
            EXPECT_TRUE(device.ReadTargetIntoImage(image, 1, 1, 1, 1, 0, 0));
            // The error provoked above must be gone too, not merely overlooked by the read.
            EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
            const ColorRGBA read = GetPixelColor(bytes.data(), i.format);
            // Exact comparison is possible because 0 and 1 are represented without rounding in
            // each of these formats.
            EXPECT_EQ((std::vector<float>{read.r, read.g, read.b, read.a}), (std::vector<float>{0, 1, 0, 1}));
        }
    }
    device.SetRenderTargets(SetupOf(device.DefaultColorSurfaceHolder(), device.DefaultDepthSurfaceHolder()));
    device.DropRenderSurface(bytes);
    device.DropRenderSurface(halves);
}
