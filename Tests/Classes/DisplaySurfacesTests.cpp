/*
 * Checks how a display's OpenGL ES surface is built, rebuilt, drawn and presented, and how native
 * GL objects are wrapped for the engine. Each test opens its own DisplayScope and confirms that it
 * was created before going on, since the surface and the raw GL calls depend on the context it
 * starts. A frame's path is RecreateSurface with a set of parameters, RenderFrame with a clear
 * colour, Present, and then a pixel read from the system buffer. Other tests call the wrap,
 * placeholder, bind and blit functions directly and compare the device's texture table and
 * framebuffer cache with what GL reports. GL objects that a test generates itself stay its own to
 * delete.
 */
#include "Classes/Olvex/Display/DisplayBuffers.h"
#include "Classes/Olvex/Display/DisplayInternalCalls.h"
#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/GlesHelper/GlesContextHelpers.h"
#include "Classes/Olvex/GlesHelper/GlesSurfaces.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GLES/GlesFramebuffer.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Tests/Classes/DisplayTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>

namespace
{
// No samples, the screen's own size (-1 for width and height), no sRGB output, and depth left on,
// since a 1 in the fifth field is what turns depth off.
constexpr RenderingSurfaceParams kPlain = {0, -1, -1, 0, 0, 0};
const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
// Channels of 0 and 1 become exactly 0 and 255, so these pixels can be compared without a
// tolerance.
const std::array<uint8_t, 4> kRedPixel = {255, 0, 0, 255};
const std::array<uint8_t, 4> kGreenPixel = {0, 255, 0, 255};
} // namespace

// With nothing to scale or resolve, the engine draws into the system framebuffer itself. The names
// and pointers of the intermediate stages must then be 0 or null, while the depth buffer is still
// made.
TEST(DisplaySurfaces, RenderSizeEqualToTheScreenDrawsStraightIntoTheSystemBuffer)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    scope.Main().RecreateSurface(kPlain);
    OlvexDisplaySurfaceGLES& surface = scope.Surface();
    EXPECT_EQ(surface.systemWidth, 32u);
    EXPECT_EQ(surface.systemHeight, 24u);
    EXPECT_NE(surface.systemFramebuffer, 0u);
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_EQ(surface.msaaFramebuffer, 0u);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    EXPECT_EQ(surface.resolvedColorBuffer, nullptr);
    EXPECT_NE(surface.depthRenderbuffer, 0u);
    EXPECT_EQ(DisplayManagerDisplayCount(), 1);

    GlesPlatformKeepLastFrame(true);
    scope.RenderFrame(kRed);
    scope.Main().Present();
    EXPECT_EQ(AppShellBlitTexture().id, 0u) << "no blit without a target";
    // The system buffer and the kept frame are read separately: the first shows what was drawn,
    // the second what was presented.
    EXPECT_EQ(scope.SystemPixel(5, 7), kRedPixel);
    std::array<uint8_t, 4> captured = {};
    ASSERT_TRUE(LastFramePixel(0, 0, &captured)) << "a 32x24 frame was kept";
    EXPECT_EQ(captured, kRedPixel);
}

// The longest path a frame takes: the engine draws into the multisampled framebuffer, the samples
// are resolved into the 16x12 target, and the target is blitted over the 32x24 system buffer. All
// three stages have to exist, and the engine's colour buffer reports the 4 samples.
TEST(DisplaySurfaces, MultisampledSmallerTargetIsResolvedAndBlittedToTheScreen)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    scope.Main().RecreateSurface(RenderingSurfaceParams{4, 16, 12, 0, 0, 0});
    OlvexDisplaySurfaceGLES& surface = scope.Surface();
    EXPECT_EQ(surface.sampleCount, 4);
    EXPECT_NE(surface.msaaFramebuffer, 0u);
    EXPECT_NE(surface.targetFramebuffer, 0u);
    ASSERT_NE(surface.resolvedColorBuffer, nullptr);
    ASSERT_NE(surface.systemColorBuffer, nullptr);
    EXPECT_EQ(surface.engineColorBuffer->samples, 4);
    EXPECT_EQ(surface.engineColorBuffer->width, 16);

    scope.RenderFrame(kGreen);
    scope.Main().Present();
    // The 16x12 frame covers the whole 32x24 screen.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{31, 23}, std::pair{20, 3}})
        EXPECT_EQ(scope.SystemPixel(x, y), kGreenPixel) << x << "," << y;
    // The texel size comes from the blit's source and not from the screen: 1/16 by 1/12 for the
    // 16x12 target, where the screen would give 1/32 by 1/24.
    EXPECT_FLOAT_EQ(AppShellBlitTexture().texelWidth, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(AppShellBlitTexture().texelHeight, 1.0f / 12.0f);
}

TEST(DisplaySurfaces, OpenGLES2WithoutTheMultisampleExtensionStoresNoSamples)
{
    DisplayScope scope(kRenderingApiOpenGLES2);
    ASSERT_TRUE(scope.created);
    EXPECT_FALSE(ShellGlesSurfaceCaps().multisampleSupported); // Mesa lacks the Apple extension
    EXPECT_TRUE(ShellGlesSurfaceCaps().packedDepthStencilSupported);
    // Four samples are asked for but 0 are stored, so later code that reads sampleCount sees what
    // the surface really has and no multisampled framebuffer is made.
    scope.Main().RecreateSurface(RenderingSurfaceParams{4, -1, -1, 0, 0, 0});
    EXPECT_EQ(scope.Surface().sampleCount, 0);
    EXPECT_EQ(scope.Surface().msaaFramebuffer, 0u);
    EXPECT_EQ(scope.Surface().depthFormat, static_cast<uint32_t>(GL_DEPTH24_STENCIL8));

    // An error left by earlier GL work is reported at the next checked call, with its place.
    LogCapture capture;
    // 0x7FFF names no GL capability, so GL records an invalid enum error (0x0500) and holds it
    // until someone asks for it.
    glEnable(0x7FFF);
    // This call did not cause the error. It is merely the next one that checks, so the log names
    // the place in GlesSurfaces.cpp where the error was found and not the glEnable above.
    CreateDepthSurfaceGLES(&scope.Surface());
    const std::string log = capture.All();
    EXPECT_NE(log.find("OpenGLES error 0x0500 in "), std::string::npos) << log;
    EXPECT_NE(log.find("GlesSurfaces.cpp:"), std::string::npos) << log;
}

// The engine gets a depth surface even when the display has none. It is not null but carries the
// no-storage flag, so code that expects a colour and depth pair still finds both, and a frame
// renders and presents as usual.
TEST(DisplaySurfaces, WithoutDepthTheEngineDepthIsAPlaceholder)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    scope.Main().RecreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 1, 0});
    EXPECT_EQ(scope.Surface().depthRenderbuffer, 0u);
    ASSERT_NE(scope.Surface().engineDepthBuffer, nullptr);
    EXPECT_EQ(scope.Surface().engineDepthBuffer->flags, static_cast<uint32_t>(kSurfaceFlagNoStorage));
    scope.RenderFrame(kRed);
    scope.Main().Present();
    EXPECT_EQ(scope.SystemPixel(1, 1), kRedPixel);
}

TEST(DisplaySurfaces, RecreateRebuildsOnlyWhatChanged)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    DisplayConnection& main = scope.Main();
    main.RecreateSurface(RenderingSurfaceParams{4, 16, 12, 1, 0, 0});
    OlvexDisplaySurfaceGLES& surface = scope.Surface();
    struct Names
    {
        // GL names and the engine's surface pointer together identify what was built. If any of
        // them differs, something was recreated.
        uint32_t system, target, msaa, depth;
        RenderSurfaceBase* engineColor;
        bool operator==(const Names&) const = default;
    };
    // Reads the surface through a reference on each call, so a second call shows the state after
    // the recreate and not a stored copy.
    auto names = [&] {
        return Names{surface.systemFramebuffer, surface.targetFramebuffer, surface.msaaFramebuffer,
                     surface.depthRenderbuffer, surface.engineColorBuffer};
    };
    const Names first = names();
    main.RecreateSurface(RenderingSurfaceParams{4, 16, 12, 1, 0, 0});
    EXPECT_EQ(names(), first) << "unchanged parameters recreate nothing";

    struct Case
    {
        Size request;
        uint32_t width, height;
    };
    // A request of 0x0 means the screen's own size, so the second row goes back from 8x6 to 32x24.
    for (const Case& c : {Case{Size{8, 6}, 8, 6}, Case{Size{0, 0}, 32, 24}})
    {
        SCOPED_TRACE(c.width);
        main.RequestRenderingResolution(c.request);
        // A frame is rendered and presented between the request and the checks, so the sizes are
        // read from a surface that has been through a full frame.
        scope.RenderFrame(kGreen);
        main.Present();
        EXPECT_EQ(surface.renderWidth, c.width);
        EXPECT_EQ(surface.renderHeight, c.height);
        EXPECT_EQ(main.RequestedRenderingSize(), (Size{static_cast<float>(c.width), static_cast<float>(c.height)}));
        // The request names only a size. Samples, sRGB and depth must carry over from the
        // parameters of the earlier RecreateSurface, which asked for 4 samples and sRGB.
        EXPECT_EQ(surface.sampleCount, 4);
        EXPECT_EQ(surface.srgbOutput, 1);
        EXPECT_EQ(surface.noDepthStencil, 0);
        EXPECT_EQ(surface.useCoreVideoCache, 0);
        EXPECT_NE(surface.depthRenderbuffer, 0u);
        // The GL objects behind the surface may be replaced, but the pointer must not change, so
        // whoever holds it can go on using it after a resize. Its width shows that it was updated
        // in place.
        EXPECT_EQ(surface.engineColorBuffer, first.engineColor) << "the engine's surface survives resizes";
        EXPECT_EQ(surface.engineColorBuffer->width, static_cast<int>(c.width));
    }
    EXPECT_EQ(surface.targetFramebuffer, 0u) << "back at the screen size the target goes away";
    EXPECT_EQ(surface.resolvedColorBuffer, nullptr);
}

TEST(DisplayBuffers, PlaceholderFromAWrappedTextureDropsItFromTheDevice)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Binding is what turns a generated name into a texture. Without it glIsTexture would answer
    // false below, whatever the placeholder did.
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    const DisplayBufferDesc desc = {4, 4, 1, 1, true};
    // With no surface to reuse, the wrap makes a new one and enters the texture in the device's
    // table under an id of its own, which is not the GL name.
    RenderSurfaceBase* surface = AppShellWrapGLESBuffer(nullptr, true, texture, 0, GL_RGBA8, desc);
    ASSERT_NE(surface, nullptr);
    // Kept aside because the placeholder call sets the surface's textureId to 0, while the lookup
    // afterwards still needs the old id.
    const TextureID id = surface->textureId;
    ASSERT_NE(id, 0u);
    ASSERT_NE(scope.Device().TextureRecord(id, 2, false), nullptr);
    EXPECT_EQ(scope.Device().TextureRecord(id, 2, false)->name, texture);
    EXPECT_EQ(surface->flags, 0u);

    // The same surface object is turned into the placeholder, so pointers to it stay good. What
    // goes is its texture id and the device's record of it.
    EXPECT_EQ(AppShellMakePlaceholderBuffer(surface, true, desc), surface);
    EXPECT_EQ(surface->textureId, 0u);
    EXPECT_EQ(surface->flags, 64u);
    EXPECT_EQ(scope.Device().TextureRecord(id, 2, false), nullptr);
    EXPECT_TRUE(glIsTexture(texture)) << "the shell still owns its texture";
    AppShellDestroyBuffer(surface);
    glDeleteTextures(1, &texture);
}

TEST(DisplayBuffers, WrapsAndPlaceholdersKeepTheDescriptionsBackBufferFlag)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    scope.Main().RecreateSurface(kPlain);
    // The display's own surfaces are described as back buffers.
    EXPECT_EQ(int(scope.Surface().engineColorBuffer->backBuffer), 1);
    EXPECT_EQ(int(scope.Surface().engineDepthBuffer->backBuffer), 1);

    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    for (bool backBuffer : {true, false})
    {
        SCOPED_TRACE(backBuffer);
        // The two descriptions differ in the flag alone. For a pass that starts with true the
        // wrapped surface goes 1, then 0 when it is wrapped again with the flipped one, then 1
        // when it becomes a placeholder.
        const DisplayBufferDesc desc = {4, 4, 1, 1, backBuffer};
        const DisplayBufferDesc flipped = {4, 4, 1, 1, !backBuffer};
        RenderSurfaceBase* wrapped = AppShellWrapGLESBuffer(nullptr, true, 0, renderbuffer, GL_RGBA8, desc);
        ASSERT_NE(wrapped, nullptr);
        EXPECT_EQ(int(wrapped->backBuffer), int(backBuffer));
        // A surface wrapped again takes the new description's flag.
        EXPECT_EQ(AppShellWrapGLESBuffer(wrapped, true, 0, renderbuffer, GL_RGBA8, flipped), wrapped);
        EXPECT_EQ(int(wrapped->backBuffer), int(!backBuffer));
        EXPECT_EQ(AppShellMakePlaceholderBuffer(wrapped, true, desc), wrapped);
        EXPECT_EQ(int(wrapped->backBuffer), int(backBuffer));
        // Made from nothing this time, to show that a new placeholder takes the flag just as a
        // reused surface does.
        RenderSurfaceBase* placeholder = AppShellMakePlaceholderBuffer(nullptr, false, desc);
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(int(placeholder->backBuffer), int(backBuffer));
        AppShellDestroyBuffer(wrapped);
        AppShellDestroyBuffer(placeholder);
    }
    // One renderbuffer serves both passes, so it is deleted after the loop and not with the
    // surfaces that wrapped it.
    glDeleteRenderbuffers(1, &renderbuffer);
}

TEST(DisplayBuffers, ABlitFromASurfaceWithoutATextureLeavesTheDestinationAlone)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    // A target smaller than the screen is needed here, because a surface that draws straight into
    // the system buffer has no systemColorBuffer to blit to.
    scope.Main().RecreateSurface(RenderingSurfaceParams{0, 16, 12, 0, 0, 0});
    OlvexDisplaySurfaceGLES& surface = scope.Surface();
    ASSERT_NE(surface.systemColorBuffer, nullptr);
    scope.RenderFrame(kGreen);
    scope.Main().Present();
    // The screen must be known to be green before the refused blit, or finding green afterwards
    // would prove nothing.
    ASSERT_EQ(scope.SystemPixel(5, 5), kGreenPixel);

    // A source that is a bare renderbuffer has no texture to draw from.
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 12);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    RenderSurfaceBase* source = AppShellWrapGLESBuffer(nullptr, true, 0, renderbuffer, GL_RGBA8, {16, 12, 1, 1, false});
    ASSERT_NE(source, nullptr);
    // The condition under test: a wrapped renderbuffer has textureId 0, so there is nothing for
    // the blit to sample.
    ASSERT_EQ(source->textureId, 0u);
    // Held by value, so the later comparison is with the state before the call and not with the
    // same object.
    const DisplayBlitTexture before = AppShellBlitTexture();
    AppShellBlitToSystemBuffer(source, surface.systemColorBuffer, surface.systemDepthBuffer);
    EXPECT_EQ(scope.SystemPixel(5, 5), kGreenPixel) << "neither cleared nor drawn over";
    EXPECT_EQ(AppShellBlitTexture().width, before.width);
    EXPECT_EQ(AppShellBlitTexture().height, before.height);
    AppShellDestroyBuffer(source);
    glDeleteRenderbuffers(1, &renderbuffer);
}

// Each block opens a GLContextScope from a different starting point: its context already current,
// a surface of another API, and no context at all. Leaving the block must bring back what was
// current on entry, and the switch counter shows whether a scope did needless work.
TEST(GlesContextHelpers, ScopesRestoreWhatWasCurrent)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    void* main = ShellGetCurrentContext();
    ASSERT_NE(main, nullptr);
    void* other = ShellCreateSharedContext(main, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GlesPlatformContextApi(other), GlesPlatformContextApi(main));

    const uint64_t switches = GlesPlatformContextSwitches();
    {
        GLContextScope same(main);
    }
    EXPECT_EQ(GlesPlatformContextSwitches(), switches) << "a scope over the current context sets nothing";

    OlvexDisplaySurfaceGLES metal = {};
    metal.api = kRenderingApiMetal;
    // The Metal surface is given a real context that is not current. A scope that looked only at
    // this field and ignored the API would switch to it and be caught by both checks.
    metal.eaglContext = other;
    {
        GLContextScope fromMetal(&metal);
        EXPECT_EQ(ShellGetCurrentContext(), main);
    }
    EXPECT_EQ(GlesPlatformContextSwitches(), switches);

    // Starting from no context checks that null is restored like any other value and not taken for
    // "nothing to restore".
    ShellSetCurrentContext(nullptr);
    {
        GLContextScope fromNone(other);
        EXPECT_EQ(ShellGetCurrentContext(), other);
        // Textures of the group reach the other context.
        GLuint texture = 0;
        glGenTextures(1, &texture);
        // The bind creates the texture in the other context. That main then recognises the name
        // shows that the two contexts share their objects.
        glBindTexture(GL_TEXTURE_2D, texture);
        ShellSetCurrentContext(main);
        EXPECT_TRUE(glIsTexture(texture));
        glDeleteTextures(1, &texture);
        // The context the scope set is made current again before the block ends, so the scope
        // leaves from the state it created.
        ShellSetCurrentContext(other);
    }
    EXPECT_EQ(ShellGetCurrentContext(), nullptr);
    // The scope has just restored the empty state, so the main context is put back by hand, as it
    // was when the test began.
    ShellSetCurrentContext(main);
    GlesPlatformDestroyContext(other);
}

// The main screen's display, and a display the display manager does not drive (the main display
// before the list is made), which the shell has nothing of its own on: both answer with the main
// screen's size and buffers.
TEST(DisplayInternalCalls, ManagedDisplayReachesTheMainDisplay)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    RegisterDisplayInternalCalls();
    EXPECT_EQ(AppShellSecondaryDisplayInfo(), nullptr);
    // The same checks run for the main screen's handle and for null, and both must answer from the
    // main display.
    for (void* handle : {static_cast<void*>(&Screen::Main()), static_cast<void*>(nullptr)})
    {
        SCOPED_TRACE(handle != nullptr ? "main screen" : "no display");
        // Asking for a size gives the display its surface first.
        int32_t systemWidth = 0, systemHeight = 0, renderWidth = 0, renderHeight = 0;
        OlvexEngine::Display::GetSystemExtImpl(handle, &systemWidth, &systemHeight);
        OlvexEngine::Display::GetRenderingExtImpl(handle, &renderWidth, &renderHeight);
        EXPECT_EQ(systemWidth, 32);
        EXPECT_EQ(systemHeight, 24);
        // No rendering size was asked for, so the render size equals the system size.
        EXPECT_EQ(renderWidth, systemWidth);
        EXPECT_EQ(renderHeight, systemHeight);
        ASSERT_NE(scope.Main().Surface(), nullptr);

        // The buffers native writes only the buffer field of each script record, and a script's
        // display reads the display's own buffers through it.
        OlvexEngine::RenderBuffer color = {77, nullptr}, depth = {78, nullptr};
        OlvexEngine::Display::GetRenderingBuffersImpl(handle, &color, &depth);
        EXPECT_EQ(color.m_BufferPtr, scope.Surface().engineColorBuffer);
        EXPECT_EQ(depth.m_BufferPtr, scope.Surface().engineDepthBuffer);
        EXPECT_EQ(color.m_RenderTextureInstanceID, 77);
        // The same buffers are now read through a script object made from the handle. Its records
        // start fresh, so the depth's instance id is 0 and not the marker.
        rt::Ref<OlvexEngine::Display> display(rt::New<OlvexEngine::Display>(handle));
        EXPECT_EQ(display->get_colorBuffer().GetNativeRenderBufferPtr(), scope.Surface().engineColorBuffer);
        EXPECT_EQ(display->get_depthBuffer().GetNativeRenderBufferPtr(), scope.Surface().engineDepthBuffer);
        EXPECT_EQ(display->get_depthBuffer().m_RenderTextureInstanceID, 0);
    }

    // The outputs start at 5 and 6, so the zeros read afterwards must have been written by the
    // call and were not left over.
    int32_t rx = 5, ry = 6;
    EXPECT_EQ(OlvexEngine::Display::RelativeMouseAtImpl(10, 12, &rx, &ry), 0);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);
}

// The shell binds framebuffers on the engine's context through the device's cache: a binding
// already held makes no GL call, and the cache tells what GL has bound after each call and after
// the surfaces' own bindings.
TEST(DisplayBuffers, FramebuffersBoundThroughTheDevicesCache)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    GlesApi& api = scope.Device().Api();
    GLuint framebuffers[2] = {};
    glGenFramebuffers(2, framebuffers);
    // Asks GL itself, for drawing when the target is 0 and for reading otherwise. The name starts
    // at -1, which no expected framebuffer equals, so a query that writes nothing fails the
    // comparison.
    auto bound = [](int target) {
        GLint name = -1;
        glGetIntegerv(target == 0 ? GL_DRAW_FRAMEBUFFER_BINDING : GL_READ_FRAMEBUFFER_BINDING, &name);
        return static_cast<uint32_t>(name);
    };
    struct Case
    {
        int target;
        uint32_t framebuffer;
        // Whether a GL call is expected. The cases run in order and each depends on the bindings
        // left before it: repeating a framebuffer on the same target gives false, and the last row
        // gives true because drawing goes from framebuffers[0] back to 0.
        bool call;
    } const cases[] = {
        {0, framebuffers[0], true}, {0, framebuffers[0], false}, {1, framebuffers[1], true},
        {1, framebuffers[1], false}, {0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.framebuffer);
        EXPECT_EQ(AppShellBindGLFramebuffer(c.target, c.framebuffer), c.call);
        EXPECT_EQ(bound(c.target), c.framebuffer);
        // Both targets are compared after every bind, so a bind for drawing that also disturbed
        // the one for reading would show.
        EXPECT_EQ(api.GetFramebufferBinding(0), bound(0));
        EXPECT_EQ(api.GetFramebufferBinding(1), bound(1));
    }
    // framebuffers[1] is still bound for reading here. GL sets the binding of a deleted
    // framebuffer back to 0 by itself, without going through the shell's bind function.
    glDeleteFramebuffers(2, framebuffers);

    // A separate target makes the surface bind framebuffers of its own while it is built, and
    // again for the blit in Present. The cache must agree with GL after the build, and the far
    // corner's pixel shows that the blit reached the screen.
    scope.Main().RecreateSurface(RenderingSurfaceParams{0, 16, 12, 0, 0, 0});
    EXPECT_EQ(api.GetFramebufferBinding(0), bound(0));
    EXPECT_EQ(api.GetFramebufferBinding(1), bound(1));
    scope.RenderFrame(kGreen);
    scope.Main().Present();
    EXPECT_EQ(scope.SystemPixel(31, 23), kGreenPixel) << "the blit drew the target over the screen";
}

// An engine texture pointed at a native one takes its size and texel size, and the device's table
// names the native texture under the texture's id (a new id the first time, kept after); without
// the API's device only the sizes are taken.
TEST(DisplayBuffers, AnExternalTextureTakesTheSizeAndTheNativeTexture)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    GLuint names[2] = {};
    glGenTextures(2, names);
    DisplayBlitTexture texture = {};
    // One texture object is pointed at three sources in turn. A height of 0 gives a texel height
    // of 0.0 and no division by zero, and the Metal row gives a negative one: height 2 becomes
    // -1/2.
    struct Case
    {
        int api;
        uint32_t glName;
        int width, height;
        float texelWidth, texelHeight;
    } const cases[] = {
        {kRenderingApiOpenGLES3, names[0], 16, 12, 1.0f / 16, 1.0f / 12},
        {kRenderingApiOpenGLES2, names[1], 8, 0, 1.0f / 8, 0.0f},
        {kRenderingApiMetal, 0, 4, 2, 1.0f / 4, -1.0f / 2},
    };
    TextureID id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.api);
        AppShellSetExternalTexture(texture, c.api, ShellNativeTexture{c.glName, nullptr}, c.width, c.height);
        EXPECT_EQ(texture.width, c.width);
        EXPECT_EQ(texture.height, c.height);
        EXPECT_FLOAT_EQ(texture.texelWidth, c.texelWidth);
        EXPECT_FLOAT_EQ(texture.texelHeight, c.texelHeight);
        ASSERT_NE(texture.id, 0u);
        // The first pass has no earlier id to compare with. From the second on the id must stay,
        // so whatever refers to the texture by its id follows it to the new native texture.
        if (id != 0)
            EXPECT_EQ(texture.id, id) << "the id is kept";
        id = texture.id;
        const GlesTextureRecord* record = scope.Device().TextureRecord(id, 2, false);
        ASSERT_NE(record, nullptr);
        // The Metal row carries the GL name 0, yet the record must still hold names[1] from the
        // row before. Only the sizes were taken over.
        EXPECT_EQ(record->name, c.api == kRenderingApiMetal ? names[1] : c.glName)
            << "no Metal device: the OpenGL ES entry stays";
    }
    // The device's record is released before the textures are deleted, so its table does not go on
    // naming a texture that is gone.
    scope.Device().ReleaseOutsideTexture(id);
    glDeleteTextures(2, names);
}
