// The Metal device driven through the recording Metal layer: what the layer logged, what its
// textures hold, and what it reported as misuse.
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Device/Metal/GfxDeviceMetal.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <future>
#include <thread>
#include <vector>

namespace
{
// Answers the shell's query for the rendering API, so that device creation takes the Metal path.
int MetalApi() { return kShellApiMetal; }
// The shell's state lives at file scope because the hook lambdas capture nothing and can reach it
// in no other way.
int s_MemoryMB = 1000;
Mtl::CommandQueueRef s_Queue;
int s_FrameRenderingStarts = 0;
int s_Presents = 0;
// The back buffer the shell hands to the device. The surfaces outlive each test, so MetalScope
// rebuilds them at the start and releases their textures at the end.
RenderSurfaceMetal s_SystemColor, s_SystemDepth;

// A small shell: a queue, a 200 x 100 screen, and a drawable texture per frame.
struct MetalScope
{
    // Everything the device asks for while starting has to be in place before InitializeGfxDevice:
    // the system device, the queue, the hooks, the factory and the API query.
    explicit MetalScope(bool withDevice = true, int memoryMB = 1000)
    {
        // Cleared first, so that the log holds all the calls made during start-up for tests that
        // count them.
        Mtl::Log().Clear();
        s_MemoryMB = memoryMB;
        s_FrameRenderingStarts = s_Presents = 0;
        // Without a device the queue is null as well, and device creation is expected to fail.
        metal = withDevice ? std::make_shared<Mtl::Device>() : nullptr;
        Mtl::SetSystemDefaultDevice(metal);
        s_Queue = metal ? metal->NewCommandQueue() : nullptr;
        MetalShellHooks hooks;
        hooks.initMainDisplayRendering = [](uint32_t* w, uint32_t* h) { *w = 200, *h = 100; };
        hooks.commandQueue = [] { return s_Queue; };
        hooks.physicalMemoryMB = [] { return s_MemoryMB; };
        hooks.startFrameRendering = [] { ++s_FrameRenderingStarts; };
        hooks.systemColorSurface = []() -> RenderSurfaceBase* { return &s_SystemColor; };
        hooks.systemDepthSurface = []() -> RenderSurfaceBase* { return &s_SystemDepth; };
        hooks.presentCallback = [](const MetalFrameStats&) { ++s_Presents; };
        SetMetalShellHooks(hooks);
        SetGfxBackendFactory(nullptr);
        RegisterMetalDeviceFactory();
        SetShellRenderingApiQuery(&MetalApi);
        ResetGraphicsCaps();
        // The surfaces need a device to make their textures, so the run without one leaves them
        // empty.
        if (metal)
            MakeSystemSurfaces(200, 100, 1);
        // Captures the messages of the start-up alone; they are kept in log for the test to
        // search.
        LogCapture capture;
        created = InitializeGfxDevice();
        log = capture.All();
    }
    // Takes things down in reverse: the device goes first, while the hooks and surfaces it may use
    // still exist.
    ~MetalScope()
    {
        ShutdownGfxDevice();
        SetGfxBackendFactory(nullptr);
        SetShellRenderingApiQuery(nullptr);
        SetMetalShellHooks(MetalShellHooks());
        s_SystemColor.texture.reset();
        s_SystemColor.second.reset();
        s_SystemDepth.texture.reset();
        s_SystemDepth.second.reset();
        s_Queue.reset();
        // Command buffers that a test committed and left unfinished are completed here, before the
        // layer forgets the device.
        if (metal)
            metal->CompleteAll();
        Mtl::ResetSystemDefaultDevice();
    }
    // Can be called again by a test that needs another screen size, as long as that happens before
    // the frame starts that should use it.
    void MakeSystemSurfaces(uint32_t width, uint32_t height, uint32_t samples)
    {
        Mtl::TextureDescriptor d;
        d.width = width, d.height = height, d.pixelFormat = Mtl::kPixelFormatBGRA8Unorm;
        // Resets the common fields alone. The texture members belong to the derived type and are
        // replaced one by one below.
        static_cast<RenderSurfaceBase&>(s_SystemColor) = RenderSurfaceBase{};
        s_SystemColor.width = int(width), s_SystemColor.height = int(height), s_SystemColor.samples = 1;
        s_SystemColor.colorSurface = 1, s_SystemColor.backBuffer = 1;
        s_SystemColor.texture = metal->NewTextureWithDescriptor(d);
        d.pixelFormat = Mtl::kPixelFormatDepth32Float;
        static_cast<RenderSurfaceBase&>(s_SystemDepth) = RenderSurfaceBase{};
        s_SystemDepth.width = int(width), s_SystemDepth.height = int(height), s_SystemDepth.samples = 1;
        s_SystemDepth.backBuffer = 1;
        s_SystemDepth.texture = metal->NewTextureWithDescriptor(d);
        // Depth and stencil are two separate textures: the stencil one sits in second.
        d.pixelFormat = Mtl::kPixelFormatStencil8;
        s_SystemDepth.second = metal->NewTextureWithDescriptor(d);
    }
    // The downcast is valid because the Metal factory is the one this scope registers.
    GfxDeviceMetal& Device() { return static_cast<GfxDeviceMetal&>(CurrentGfxDevice()); }
    // The shell's frame: start, the engine's frame, present, take and commit.
    void RunFrame(const std::function<void()>& engine)
    {
        // The surfaces are handed over before BeginFrame, because this is where the device learns
        // which drawable the frame renders to.
        MetalStartDisplayFrame(&s_SystemColor, &s_SystemDepth);
        Device().BeginFrame();
        engine();
        Device().EndFrame();
        Device().ShowFinishedFrame();
        // Committing is the shell's job, not the device's. A null result means there is nothing to
        // commit.
        if (Mtl::CommandBufferRef buffer = MetalTakeFrameCommandBuffer())
            buffer->Commit();
    }
    // The load (or store) actions the attachment descriptors were given, in order.
    static std::vector<std::string> Args(const char* selector)
    {
        // Reduces the log to the arguments of one selector, so a test can compare values and order
        // while ignoring unrelated calls.
        std::vector<std::string> out;
        for (const Mtl::Call& c : Mtl::Log().Of(selector))
            out.push_back(c.args);
        return out;
    }

    // Null when the scope was made without a device, so tests may use it only after checking
    // created.
    std::shared_ptr<Mtl::Device> metal;
    bool created = false;
    std::string log;
};

} // namespace

// Start-up has to copy the device's properties into the caps, and without a Metal device it must
// fail cleanly and leave no current device.
TEST(MetalDevice, StartUpSurveysTheDeviceOrLeavesNone)
{
    struct Case
    {
        bool device;
        int memoryMB;
        float videoMemory;
    };
    // The video memory figure follows from the physical memory but is not a plain quarter: 1000 MB
    // gives 256 and not 250, 2048 gives 512, and 1 gives 0.
    for (const Case& c : {Case{true, 1000, 256.0f}, Case{true, 2048, 512.0f}, Case{true, 1, 0.0f}, Case{false, 1000, 0.0f}})
    {
        SCOPED_TRACE(c.memoryMB);
        MetalScope scope(c.device, c.memoryMB);
        ASSERT_EQ(scope.created, c.device);
        // Expected in the run without a device too, so the shell is asked for the screen size
        // before the device is looked for.
        const size_t init = scope.log.find("Init: screen size 200x100\n");
        EXPECT_NE(init, std::string::npos) << scope.log;
        if (!c.device)
        {
            EXPECT_FALSE(HasGfxDevice());
            EXPECT_EQ(scope.log.find("Initializing Metal device caps"), std::string::npos);
            continue;
        }
        EXPECT_GT(scope.log.find("Initializing Metal device caps\n"), init);
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(caps.vendorString, "Apple");
        EXPECT_EQ(caps.rendererString, scope.metal->Name());
        EXPECT_EQ(caps.maxTextureSize, 4096);
        EXPECT_EQ(caps.maxRenderTargets, 4);
        EXPECT_EQ(caps.videoMemoryMB, c.videoMemory);
        EXPECT_EQ(scope.Device().GetRendererKind(), kGfxRendererMetal);
        // The native object is the very device the shell provided, not a copy or a second one.
        EXPECT_EQ(scope.Device().NativeDeviceObject(), scope.metal.get());
        // All fourteen descriptor classes were found by name once.
        EXPECT_EQ(Mtl::Log().Count("classNamed:"), 14u);
    }
}

// Follows one whole frame: one drawable, one command buffer, one present, and a completion that
// arrives later.
TEST(MetalDevice, FrameTakesTheDrawableOnceAndCommitsWithItsCompletion)
{
    MetalScope scope;
    ASSERT_TRUE(scope.created);
    // Drops the start-up calls, so the sequence below belongs to this frame alone.
    Mtl::Log().Clear();
    const uint32_t before = MetalFrameCounter();
    scope.RunFrame([&] {
        // The frame has already begun in RunFrame. The repeated call must not ask the shell for a
        // second drawable, which the single start counted below confirms.
        scope.Device().BeginFrame(); // a second BeginFrame in the same frame
        const float red[4] = {1, 0, 0, 1};
        scope.Device().ClearTarget(1, red, 1.0f, 0);
    });
    EXPECT_EQ(s_FrameRenderingStarts, 1);
    EXPECT_EQ(s_Presents, 1);
    EXPECT_EQ(MetalFrameCounter(), before + 1);
    // Comparing the whole list also shows that each call came once. The handler must be added
    // before the commit, or the completion could be missed.
    EXPECT_EQ((Mtl::Log().Sequence({"commandBuffer", "renderCommandEncoderWithDescriptor:", "endEncoding",
                                    "addCompletedHandler:", "commit"})),
              (std::vector<std::string>{"commandBuffer", "renderCommandEncoderWithDescriptor:", "endEncoding",
                                        "addCompletedHandler:", "commit"}));
    // The clear rendered into the drawable's texture.
    const Mtl::Call pass = Mtl::Log().Of("setTexture:").front();
    EXPECT_EQ(pass.args, std::to_string(s_SystemColor.texture->Id()));
    // Committed is not completed: the completed counter stays behind until the GPU, played here by
    // CompleteAll, has finished the buffer.
    EXPECT_NE(MetalLastCompletedFrame(), before + 1);
    scope.metal->CompleteAll();
    EXPECT_EQ(MetalLastCompletedFrame(), before + 1);
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

// Setting targets only records them. The pass is opened by the first clear or draw, so a clear can
// become a load action instead of a draw.
TEST(MetalDevice, PassesOpenLazilyWithTheFlaggedLoadActions)
{
    MetalScope scope;
    ASSERT_TRUE(scope.created);
    GfxDeviceMetal& device = scope.Device();
    MetalStartDisplayFrame(&s_SystemColor, &s_SystemDepth);
    device.BeginFrame();
    RenderSurfaceBase* color = device.MakeColorSurface(5, 64, 32, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth = device.MakeDepthSurface(6, 64, 32, 1, 2, 2, 0);
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    // Face 7 is beyond the last cube face, and the slices logged below show it limited to 5.
    setup.cubeFace = 7;
    // Counted relative to this value, since start-up and frame begin may already have changed
    // targets.
    const int changes = device.GetFrameStats().renderTargetChanges;
    device.SetRenderTargets(setup);
    EXPECT_EQ(device.GetFrameStats().renderTargetChanges, changes + 1);
    // Equal setups are skipped, even with other flags or load bytes.
    setup.flags = 3;
    setup.colorLoadAction[0] = 2;
    device.SetRenderTargets(setup);
    EXPECT_EQ(device.GetFrameStats().renderTargetChanges, changes + 1);
    // Still no pass, although targets were set twice.
    EXPECT_EQ(device.PassState(), 0);

    Mtl::Log().Clear();
    const float blue[4] = {0, 0, 1, 1};
    device.ClearTarget(1 | 4, blue, 1.0f, 3); // colour and stencil, not depth
    EXPECT_EQ(device.PassState(), 1);
    // In the order colour, depth, stencil: 2 clears and 1 loads. Depth was not part of the clear
    // flags, so its contents must be loaded or they would be lost.
    EXPECT_EQ(MetalScope::Args("setLoadAction:"), (std::vector<std::string>{"2", "1", "2"}));
    // Colour, depth and stencil must address the same slice, so the limited face applies to all
    // three.
    EXPECT_EQ(MetalScope::Args("setSlice:"), (std::vector<std::string>{"5", "5", "5"}));
    EXPECT_EQ(MetalScope::Args("setClearColor:"), (std::vector<std::string>{"0 0 1 1"}));
    EXPECT_EQ(MetalScope::Args("setClearStencil:"), (std::vector<std::string>{"3"}));
    // A second clear in the pass opens nothing new: it draws the clear quad.
    static int s_QuadClears;
    s_QuadClears = 0;
    // Adds 1 for a colour-only clear and 100 for other flags, so a wrong flag value cannot pass
    // for the right count. The counter is static because the lambda captures nothing.
    SetMetalClearQuadHook([](int flags, const float*) { s_QuadClears += flags == 1 ? 1 : 100; });
    device.ClearTarget(1, blue, 1.0f, 0);
    // The hook is global, so it is removed as soon as the clear is done.
    SetMetalClearQuadHook(nullptr);
    // Still the single encoder of the first clear, so the second one did not restart the pass.
    EXPECT_EQ(Mtl::Log().Count("renderCommandEncoderWithDescriptor:"), 1u);
    EXPECT_EQ(s_QuadClears, 1);

    // Face -1 gives slice 0; a 4-sample surface with store byte 1 still resolves.
    RenderSurfaceBase* msaa = device.MakeColorSurface(7, 64, 32, 4, 1, 2, kRTFormatARGB32, 0);
    RenderTargetSetup second = {};
    second.color[0] = msaa;
    second.colorCount = 1;
    second.cubeFace = -1;
    // The store byte alone would keep the samples, but the logged action is 2, a multisample
    // resolve.
    second.colorStoreAction[0] = 1;
    device.SetRenderTargets(second);
    // Changing to other targets ended the open pass, and the new one is not opened until it is
    // needed.
    EXPECT_EQ(device.PassState(), 0);
    Mtl::Log().Clear();
    // Opens the pass without a clear or a draw.
    device.EnsureRenderPass();
    EXPECT_EQ(MetalScope::Args("setSlice:"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(MetalScope::Args("setStoreAction:"), (std::vector<std::string>{"2"}));
    const RenderSurfaceMetal* m = static_cast<const RenderSurfaceMetal*>(msaa);
    // The surface keeps two textures: the 4-sample one it renders to and, in second, the
    // single-sample one that receives the resolve.
    EXPECT_EQ(MetalScope::Args("setResolveTexture:"), (std::vector<std::string>{std::to_string(m->second->Id())}));
    EXPECT_EQ(m->texture->Descriptor().textureType, uint32_t(Mtl::kTextureType2DMultisample));
    EXPECT_EQ(m->second->Descriptor().sampleCount, 1u);

    // The id names the multisampled texture until the resolve is merged into the destination.
    RenderSurfaceBase* resolved = device.MakeColorSurface(8, 64, 32, 1, 1, 2, kRTFormatARGB32, 0);
    EXPECT_EQ(device.QueryNativeTexture(7), m->texture.get());
    // Moves the resolved texture under the destination's id instead of copying pixels, so id 8
    // afterwards names the texture that was the source's second.
    device.MergeMsaaColor(msaa, resolved);
    EXPECT_EQ(device.QueryNativeTexture(8), m->second.get());
    // The pass still refers to the surfaces, so it is ended before they are dropped.
    device.EndRenderPass();
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
    device.DropRenderSurface(resolved);
    device.DropRenderSurface(msaa);
    device.DropRenderSurface(color);
    device.DropRenderSurface(depth);
}

// The device takes rectangles with y counted from the bottom, while Metal counts from the top.
TEST(MetalDevice, ViewportIsFlippedOnTheBackBufferOnly)
{
    MetalScope scope;
    ASSERT_TRUE(scope.created);
    // Another size than the one given at start-up, so the flip has to use the height of the
    // current surface, 200, and not the initial 100.
    scope.MakeSystemSurfaces(300, 200, 1);
    GfxDeviceMetal& device = scope.Device();
    MetalStartDisplayFrame(&s_SystemColor, &s_SystemDepth);
    device.BeginFrame();
    device.EnsureRenderPass();
    Mtl::Log().Clear();
    device.ApplyViewportRect(GfxRect{0, 10, 100, 50});
    // The new y is 200 - 10 - 50 = 140; width, height and depth range are passed on unchanged.
    EXPECT_EQ(MetalScope::Args("setViewport:"), (std::vector<std::string>{"0 140 100 50 0 1"}));
    // Reading back returns the caller's rectangle, not the flipped one.
    EXPECT_EQ(device.ReadViewportRect(), (GfxRect{0, 10, 100, 50}));
    // From 190 the rectangle would reach 210. Cut at 200 it is 10 high, and counted from the top
    // it starts at 0.
    device.ApplyScissorRect(GfxRect{0, 190, 10, 20}); // reaches above the top: clipped
    EXPECT_EQ(MetalScope::Args("setScissorRect:"), (std::vector<std::string>{"0 0 10 10"}));
    // Setting a rectangle does not switch the scissor test on.
    EXPECT_FALSE(device.IsScissorRectOn());
    device.EndRenderPass();
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

// Uploads have to fit what Metal accepts: pixels are converted, small compressed levels are left
// out, and a texture whose size changes is made anew.
TEST(MetalDevice, TextureUploadsConvertCutAndRecreate)
{
    MetalScope scope;
    ASSERT_TRUE(scope.created);
    GfxDeviceMetal& device = scope.Device();
    // RGB24 reaches the texture as RGBA32.
    const uint8_t rgb[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    device.UploadTexture2DLevels(20, 2, rgb, sizeof(rgb), 2, 2, kTexFormatRGB24, 1, 0, 0, 0);
    Mtl::Texture* texture = static_cast<Mtl::Texture*>(device.QueryNativeTexture(20));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->PixelFormat(), uint32_t(Mtl::kPixelFormatRGBA8Unorm));
    // Each RGB triple gains an alpha of 255, so twelve bytes become sixteen.
    const std::vector<uint8_t> rgba = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    EXPECT_EQ(texture->Storage(0, 0), rgba);

    // PVRTC 2-bit 256 x 256 with 9 levels keeps the 5 levels down to 16, rows passed as 0.
    std::vector<uint8_t> pvrtc(256 * 256 / 4 * 2, 0xAB);
    // At 2 bits per pixel the first level takes 16,384 bytes. The buffer holds twice that, which
    // leaves room for the smaller levels.
    device.UploadTexture2DLevels(21, 2, pvrtc.data(), pvrtc.size(), 256, 256, kTexFormatPVRTC_RGB2, 9, 0, 0, 0);
    Mtl::Texture* compressed = static_cast<Mtl::Texture*>(device.QueryNativeTexture(21));
    ASSERT_NE(compressed, nullptr);
    // The sizes 256, 128, 64, 32 and 16 are kept; the four levels below 16 that the caller
    // announced are dropped.
    EXPECT_EQ(compressed->Descriptor().mipmapLevelCount, 5u);
    const auto pvrtcCalls = Mtl::Log().Of("replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage:");
    ASSERT_GE(pvrtcCalls.size(), 5u);
    EXPECT_NE(pvrtcCalls.back().args.find("row 0 image 0"), std::string::npos) << pvrtcCalls.back().args;
    // The last level kept holds the caller's bytes, so it was filled and not just allocated.
    EXPECT_EQ(compressed->Storage(0, 4)[0], 0xAB);

    // Another size recreates the texture instead of writing outside the old one.
    const uint8_t rgba4x1[16] = {9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6};
    device.UploadTexture2DLevels(20, 2, rgba4x1, sizeof(rgba4x1), 4, 1, kTexFormatRGBA32, 1, 0, 0, 0);
    // Asked for again by id, because the upload replaced the object behind it and the earlier
    // pointer must not be used.
    Mtl::Texture* recreated = static_cast<Mtl::Texture*>(device.QueryNativeTexture(20));
    EXPECT_EQ(recreated->Width(), 4u);
    EXPECT_EQ(recreated->Storage(0, 0), std::vector<uint8_t>(std::begin(rgba4x1), std::end(rgba4x1)));

    // A region outside the level is refused and leaves the texture as it was.
    const uint8_t patch[8] = {1, 1, 1, 1, 2, 2, 2, 2};
    Mtl::Log().Clear();
    // Two pixels from x = 3 would end at 5 in a texture 4 wide.
    device.UploadTexture2DRegion(20, patch, sizeof(patch), 0, 3, 0, 2, 1, kTexFormatRGBA32, 0);
    EXPECT_EQ(Mtl::Log().Errors().size(), 1u);
    EXPECT_EQ(recreated->Storage(0, 0), std::vector<uint8_t>(std::begin(rgba4x1), std::end(rgba4x1)));
    // From x = 2 the two pixels fit exactly and replace bytes 8 to 15, leaving the first half as
    // it was.
    device.UploadTexture2DRegion(20, patch, sizeof(patch), 0, 2, 0, 2, 1, kTexFormatRGBA32, 0);
    const std::vector<uint8_t> patched = {9, 9, 9, 9, 8, 8, 8, 8, 1, 1, 1, 1, 2, 2, 2, 2};
    EXPECT_EQ(recreated->Storage(0, 0), patched);
    // Bytes put in come back equal.
    uint8_t back[16] = {};
    ASSERT_TRUE(recreated->GetBytes(back, 16, Mtl::Region{{0, 0, 0}, {4, 1, 1}}, 0));
    EXPECT_EQ(std::vector<uint8_t>(std::begin(back), std::end(back)), patched);
    device.DropTexture(20);
    device.DropTexture(21);
    // Dropping a texture also frees its id, and a later query returns null instead of a stale
    // pointer.
    EXPECT_EQ(device.QueryNativeTexture(20), nullptr);
}

// Samplers are cached by their settings and bindings by texture id, so repeated requests cost no
// further Metal calls.
TEST(MetalDevice, SamplersAreSharedPerKeyAndBindingsSkipTheHeldId)
{
    MetalScope scope;
    ASSERT_TRUE(scope.created);
    GfxDeviceMetal& device = scope.Device();
    const uint8_t pixel[4] = {1, 2, 3, 4};
    device.UploadTexture2DLevels(30, 2, pixel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0);
    // Asks for an anisotropy of 32, and the sampler logged below is made with 16.
    device.ApplySamplerSettings(30, 2, 1, 1, 32, 0.0f, false, 0);
    MetalStartDisplayFrame(&s_SystemColor, &s_SystemDepth);
    device.BeginFrame();
    Mtl::Log().Clear();
    device.EnsureRenderPass();
    // The last field is the texture id, which the device uses to find both the texture and its
    // sampler settings.
    const TextureBindingRecord record = {3, 3, 30};
    device.BindTextureUnit(2, 1, &record);
    EXPECT_EQ(MetalScope::Args("setMaxAnisotropy:"), (std::vector<std::string>{"16"}));
    EXPECT_EQ(MetalScope::Args("setLabel:"), (std::vector<std::string>{"Sampler_flt1_wrap1"}));
    EXPECT_EQ(MetalScope::Args("setSAddressMode:"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Mtl::Log().Count("setFragmentTexture:atIndex:"), 1u);
    // The unit already holds id 30, so the count checked next stays at 1.
    device.BindTextureUnit(2, 1, &record);
    EXPECT_EQ(Mtl::Log().Count("setFragmentTexture:atIndex:"), 1u);
    // Equal settings return the same object, and the texture used the same settings, so the count
    // below stays at one sampler.
    EXPECT_EQ(device.SamplerFor(1, 1, 32), device.SamplerFor(1, 1, 32));
    EXPECT_EQ(device.SamplerCount(), 1u);
    device.EndRenderPass();
    device.DropTexture(30);
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

// A readback must finish the GPU work first, and it delivers rows from bottom to top although the
// texture stores them from the top.
TEST(MetalDevice, ReadbackWaitsAndDeliversTheBottomRowFirst)
{
    MetalScope scope;
    ASSERT_TRUE(scope.created);
    // Screen height 100 with a read of 16 rows makes the flipped origin, 84, easy to tell from an
    // unflipped 0.
    scope.MakeSystemSurfaces(16, 100, 1);
    // Each row of the drawable holds its row number (BGRA: blue = row).
    std::vector<uint8_t>& storage = s_SystemColor.texture->Storage(0, 0);
    for (size_t y = 0; y < 100; ++y)
        for (size_t x = 0; x < 16; ++x)
            storage[(y * 16 + x) * 4 + 0] = uint8_t(y), storage[(y * 16 + x) * 4 + 3] = 255;
    GfxDeviceMetal& device = scope.Device();
    MetalStartDisplayFrame(&s_SystemColor, &s_SystemDepth);
    device.BeginFrame();
    device.EnsureRenderPass();
    Mtl::Log().Clear();
    std::vector<uint8_t> pixels(16 * 16 * 4);
    // The origin 0, 0 is the bottom left corner, so the rows wanted are 84 to 99 of the texture.
    ASSERT_TRUE(device.ReadPixelsToImage(0, 0, 16, 16, pixels.data()));
    // The start row is 100 - 0 - 16 = 84, and a row of 16 pixels takes 64 bytes.
    EXPECT_EQ(MetalScope::Args("getBytes:bytesPerRow:fromRegion:mipmapLevel:"),
              (std::vector<std::string>{"0,84 16x16 level 0 row 64"}));
    // The order matters: reading before the committed work has completed could return pixels from
    // before the draw.
    EXPECT_EQ((Mtl::Log().Sequence({"commit", "waitUntilCompleted", "getBytes:bytesPerRow:fromRegion:mipmapLevel:"})),
              (std::vector<std::string>{"commit", "waitUntilCompleted", "getBytes:bytesPerRow:fromRegion:mipmapLevel:"}));
    // RGBA rows, the bottom one (row 99) first; blue went to byte 2.
    EXPECT_EQ(pixels[2], 99);
    // The last of the 16 rows delivered is texture row 84, the highest one read.
    EXPECT_EQ(pixels[15 * 16 * 4 + 2], 84);
    EXPECT_EQ(pixels[3], 255);
    // The next draw loads what was drawn.
    Mtl::Log().Clear();
    device.EnsureRenderPass();
    // The read cut the pass in two. The reopened pass must load, since a clear would erase what
    // had been drawn before the read.
    EXPECT_EQ(MetalScope::Args("setLoadAction:").front(), "1");
    device.EndRenderPass();
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

// The other tests rely on an empty error text as proof of correct use, so the recording layer
// itself has to notice misuse.
TEST(MetalLayer, ValidationCatchesMisuse)
{
    Mtl::Log().Clear();
    auto device = std::make_shared<Mtl::Device>();
    auto queue = device->NewCommandQueue();
    Mtl::TextureDescriptor d;
    d.width = 8, d.height = 8, d.pixelFormat = Mtl::kPixelFormatBGRA8Unorm;
    Mtl::TextureRef target = device->NewTextureWithDescriptor(d);
    // Shared by the rows: one colour attachment in BGRA8, the format the pipeline row deliberately
    // fails to match.
    Mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0] = std::make_shared<Mtl::RenderPassAttachmentDescriptor>();
    pass.colorAttachments[0]->texture = target;

    struct Case
    {
        const char* name;
        std::function<void()> misuse;
    };
    // Each row makes one mistake and does the rest properly, ending encoders and committing
    // buffers, so exactly one error is expected.
    const Case cases[] = {
        {"draw without pipeline",
         [&] {
             auto buffer = queue->NewCommandBuffer();
             auto encoder = buffer->RenderCommandEncoderWithDescriptor(pass);
             // The encoder has no pipeline state yet, so the draw has nothing to run.
             encoder->DrawPrimitives(Mtl::kPrimitiveTypeTriangle, 0, 3);
             encoder->EndEncoding();
             buffer->Commit();
         }},
        {"two open encoders",
         [&] {
             auto buffer = queue->NewCommandBuffer();
             auto encoder = buffer->RenderCommandEncoderWithDescriptor(pass);
             // The render encoder is still open, and a command buffer allows one encoder at a
             // time, so the second request returns null.
             EXPECT_EQ(buffer->NewBlitCommandEncoder(), nullptr);
             encoder->EndEncoding();
             buffer->Commit();
         }},
        {"encoding after commit",
         [&] {
             auto buffer = queue->NewCommandBuffer();
             buffer->Commit();
             // A committed buffer accepts no more work and hands out no encoder.
             EXPECT_EQ(buffer->RenderCommandEncoderWithDescriptor(pass), nullptr);
         }},
        {"a pipeline unlike the pass",
         [&] {
             Mtl::RenderPipelineDescriptor p;
             p.vertexFunction = std::make_shared<Mtl::Function>();
             p.colorAttachments[0] = std::make_shared<Mtl::RenderPipelineColorAttachmentDescriptor>();
             // The pipeline is valid on its own; its RGBA8 attachment conflicts with the pass's
             // BGRA8 once it is set on the encoder.
             p.colorAttachments[0]->pixelFormat = Mtl::kPixelFormatRGBA8Unorm;
             auto state = device->NewRenderPipelineStateWithDescriptor(p, nullptr);
             auto buffer = queue->NewCommandBuffer();
             auto encoder = buffer->RenderCommandEncoderWithDescriptor(pass);
             encoder->SetRenderPipelineState(state);
             encoder->EndEncoding();
             buffer->Commit();
         }},
        {"a region outside the level",
         [&] {
             const uint8_t bytes[4] = {};
             // The level is 8 wide, so x = 8 is the first column outside it.
             EXPECT_FALSE(target->ReplaceRegion(Mtl::Region{{8, 0, 0}, {1, 1, 1}}, 0, bytes, 4));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so the error counted below belongs to that row.
        Mtl::Log().Clear();
        c.misuse();
        EXPECT_EQ(Mtl::Log().Errors().size(), 1u) << Mtl::Log().ErrorText();
    }
    // An attribute reading a buffer without layout is refused with an error the caller can print.
    Mtl::RenderPipelineDescriptor p;
    p.vertexFunction = std::make_shared<Mtl::Function>();
    p.vertexDescriptor = std::make_shared<Mtl::VertexDescriptor>();
    // The attribute reads buffer 2, for which the descriptor has no layout, so the stride is
    // unknown.
    p.vertexDescriptor->attributes[0] = Mtl::VertexAttribute{Mtl::kVertexFormatFloat4, 0, 2};
    Mtl::ErrorRef error;
    EXPECT_EQ(device->NewRenderPipelineStateWithDescriptor(p, &error), nullptr);
    // The message is read next, so a missing error object has to end the test here.
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error->LocalizedDescription()).find("no layout"), std::string::npos);
    // The fake compiler finds the functions a source declares.
    auto library = device->NewLibraryWithSource("vertex float4 vprog(uint v) {}\nfragment half4 fshader() {}", nullptr, nullptr);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->NewFunctionWithName("vprog"), nullptr);
    EXPECT_NE(library->NewFunctionWithName("fshader"), nullptr);
    // A name the source does not declare gives null. The device depends on this to detect a
    // program without its entry point.
    EXPECT_EQ(library->NewFunctionWithName("xlatMtlMain"), nullptr);
    // Finishes the buffers the rows committed, so none stays pending when the device goes.
    device->CompleteAll();
}

namespace
{
// A frame on the back buffer with a vertex and a fragment program, a position-only mesh of one
// triangle and the states a pass sets.
struct DrawScope : MetalScope
{
    // The base constructor has already started the device. Resources are made before the frame
    // begins; afterwards the programs and the raster state are set, so a test can draw at once.
    DrawScope()
    {
        GfxDeviceMetal& device = Device();
        // The tag chooses the stage, and both sources declare the entry point xlatMtlMain that the
        // device looks up.
        vertex = CreateGpuProgram("metal_vs\nvertex float4 xlatMtlMain(uint v) {}", record);
        fragment = CreateGpuProgram("metal_fs\nfragment half4 xlatMtlMain() {}", record);
        VertexChannelLayout layout = {};
        // One channel of three floats, which matches the 12-byte stride used in Draw.
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        declaration = device.FetchVertexDeclaration(layout);
        vertices = device.MakeVertexBuffer();
        const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        device.UpdateVertexBufferData(vertices, 0, 0, sizeof(positions), positions, 0);
        indices = device.MakeIndexBuffer();
        const uint16_t triangle[3] = {0, 1, 2};
        device.UpdateIndexBufferData(indices, 0, 0, sizeof(triangle), triangle, 0);
        channels.Reset();
        channels.Add(0, 12); // the position feeds attribute 0
        raster = device.MakeRasterStateObject(RasterDescription{0, 0, 0.0f, 0});
        MetalStartDisplayFrame(&s_SystemColor, &s_SystemDepth);
        device.BeginFrame();
        // Binds both programs without parameters; tests that need values call Bind again.
        Bind(nullptr, nullptr);
        device.ApplyRasterStateObject(raster);
    }
    // Runs before the base destructor, so the device still exists when the buffers are dropped.
    // The pass is ended first because its encoder may still refer to them.
    ~DrawScope()
    {
        Device().EndRenderPass();
        Device().DropVertexBuffer(vertices);
        Device().DropIndexBuffer(indices);
        delete vertex;
        delete fragment;
    }
    // The arrays have one entry per stage, with the vertex stage at 1 and the fragment stage at 2.
    // Only the vertex stage is given parameters, so the constant block tests look at stage 1.
    void Bind(GpuProgramParameters* vertexParameters, const uint8_t* vertexValues)
    {
        GpuProgram* programs[6] = {nullptr, vertex, fragment, nullptr, nullptr, nullptr};
        GpuProgramParameters* parameters[6] = {nullptr, vertexParameters, nullptr, nullptr, nullptr, nullptr};
        const uint8_t* streams[6] = {nullptr, vertexValues, nullptr, nullptr, nullptr, nullptr};
        Device().SetShadersOnWorker(programs, parameters, streams);
    }
    // Issues the triangle once per range. Without base vertices the ranges are identical.
    GfxDrawStats Draw(int rangeCount = 1, const uint32_t* baseVertices = nullptr)
    {
        // The 12-byte stride turns a base vertex into a buffer offset: base 2 lands at byte 24.
        VertexStreamSource stream = {vertices, 12, 0};
        std::vector<DrawRange> ranges(size_t(rangeCount), DrawRange{0, 0, 3, 0, 0, 3, 1});
        // The null test is part of the loop condition, so the ranges keep base 0 when no array was
        // given.
        for (int i = 0; baseVertices != nullptr && i < rangeCount; ++i)
            ranges[size_t(i)].baseVertex = baseVertices[i];
        return Device().IssueBufferDraw(indices, &stream, 1, ranges.data(), rangeCount, declaration, channels);
    }
    GpuProgramCreationRecord record;
    GpuProgram* vertex = nullptr;
    GpuProgram* fragment = nullptr;
    VertexDeclaration* declaration = nullptr;
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    // Left open to the tests, which add slots to it to describe attributes the mesh does not
    // provide.
    ChannelBindingMask channels;
    RasterStateObject* raster = nullptr;
};

} // namespace

TEST(MetalDevice, ProgramsCompileFromTheTextAfterTheTag)
{
    MetalScope scope;
    ASSERT_TRUE(scope.created);
    GpuProgramCreationRecord record;
    struct Case
    {
        const char* blob;
        int stage;
        bool supported;
        const char* message;
    };
    // The separator after the 8-character tag may be a hash, a space or a newline. It is skipped
    // whatever it is, so the source starts at offset 9.
    const Case cases[] = {
        {"metal_vs#vertex float4 xlatMtlMain() {}", 1, true, nullptr},
        {"metal_fs fragment half4 xlatMtlMain() {}", 2, true, nullptr},
        {"metal_fs\nfragment half4 other() {}", 2, false, "Metal: Failed to get shader entry point 'xlatMtlMain'\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blob);
        Mtl::Log().Clear();
        LogCapture capture;
        GpuProgram* program = CreateGpuProgram(c.blob, record);
        // A program that fails to compile is still returned as an object, and IsSupported tells
        // whether it can be used.
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->GetProgramKind(), c.stage);
        // In the last row the source compiles, but the library has no xlatMtlMain, so the program
        // is unusable for lack of an entry point.
        EXPECT_EQ(program->IsSupported(), c.supported);
        // The compiler got the source from offset 9.
        const auto compiles = Mtl::Log().Of("newLibraryWithSource:options:error:");
        ASSERT_EQ(compiles.size(), 1u);
        // The layer logs the length of the source, which must be the blob without its first nine
        // characters.
        EXPECT_EQ(compiles[0].args, std::to_string(std::strlen(c.blob) - 9));
        if (c.message != nullptr)
            EXPECT_NE(capture.All().find(c.message), std::string::npos) << capture.All();
        delete program;
    }
    // A library that fails prints the compiler's texts and the whole source; the program is refused.
    scope.metal->compileFails = true;
    // The text the fake compiler reports, searched for below in the printed output.
    scope.metal->compileDescription = "line 2: unknown type";
    LogCapture capture;
    GpuProgram* broken = CreateGpuProgram("metal_fs\nfragment bogus xlatMtlMain() {}\n", record);
    // A compiler failure leads to the same result as a missing entry point: an object that is not
    // supported.
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_NE(capture.All().find("line 2: unknown type\n\n\n"), std::string::npos) << capture.All();
    // The source is printed along with the compiler's text, so a failure can be traced from the
    // log.
    EXPECT_NE(capture.All().find("fragment bogus xlatMtlMain() {}"), std::string::npos) << capture.All();
    delete broken;
}

// A pipeline is built from program, states and vertex layout at the first draw that needs it and
// is then found again by key.
TEST(MetalDevice, DrawsBuildOnePipelinePerKeyFromTheStates)
{
    DrawScope scope;
    ASSERT_TRUE(scope.created);
    GfxDeviceMetal& device = scope.Device();
    // {mask 7, one, zero, one, zero, add, add}: trivial factors, partial mask: blending is on.
    BlendDescription blend = {};
    blend.writeMask = 7, blend.srcColor = 1, blend.dstColor = 0, blend.srcAlpha = 1, blend.dstAlpha = 0;
    // Applying a state sends nothing to Metal yet; the calls checked below are logged after the
    // Clear, at the draw.
    device.ApplyBlendStateObject(device.MakeBlendStateObject(blend));
    Mtl::Log().Clear();
    const GfxDrawStats stats = scope.Draw();
    EXPECT_EQ(stats.primitives, 1);
    // With factors one and zero blending would change nothing, yet it is enabled because the write
    // mask is partial.
    EXPECT_EQ(MetalScope::Args("setBlendingEnabled:"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(MetalScope::Args("setWriteMask:"), (std::vector<std::string>{"7"}));
    EXPECT_EQ(MetalScope::Args("setFrontFacingWinding:"), (std::vector<std::string>{"0"})); // cull off
    EXPECT_EQ(MetalScope::Args("setLabel:"), (std::vector<std::string>{"DepthState_#0"}));
    EXPECT_EQ(Mtl::Log().Count("drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:"), 1u);
    // The same key again: no new pipeline, no second state call.
    scope.Draw();
    // The second draw found the pipeline of the first, and since it was still set on the encoder,
    // it was not set again either.
    EXPECT_EQ(device.PipelineCount(), 1u);
    EXPECT_EQ(Mtl::Log().Count("newRenderPipelineStateWithDescriptor:error:"), 1u);
    EXPECT_EQ(Mtl::Log().Count("setRenderPipelineState:"), 1u);
    // Operation 12 blends with Add; a new depth state takes the next label.
    blend.writeMask = 15, blend.srcColor = 5, blend.dstColor = 10, blend.colorOp = 12;
    device.ApplyBlendStateObject(device.MakeBlendStateObject(blend));
    // Applied together with the new blend state, so the next draw has to pick up both changes.
    device.ApplyDepthStateObject(device.MakeDepthStateObject(DepthDescription{0, 3}));
    Mtl::Log().Clear();
    scope.Draw();
    // The operation 12 has no direct Metal counterpart here and is logged as 0, which is Add.
    EXPECT_EQ(MetalScope::Args("setRgbBlendOperation:"), (std::vector<std::string>{"0"}));
    // The engine's factors are translated: 5 becomes Metal's 4, source alpha, and 10 becomes 5,
    // one minus source alpha.
    EXPECT_EQ(MetalScope::Args("setSourceRGBBlendFactor:"), (std::vector<std::string>{"4"}));
    EXPECT_EQ(MetalScope::Args("setDestinationRGBBlendFactor:"), (std::vector<std::string>{"5"}));
    EXPECT_EQ(MetalScope::Args("setLabel:"), (std::vector<std::string>{"DepthState_#1"}));
    // The changed blend state makes a new key, so the first pipeline is kept and a second one is
    // added.
    EXPECT_EQ(device.PipelineCount(), 2u);
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

// A program may read an attribute that the mesh lacks. Metal needs a buffer behind every
// attribute, so a default one is bound at index 5.
TEST(MetalDevice, AMissingAttributeReadsTheDefaultBuffer)
{
    DrawScope scope;
    ASSERT_TRUE(scope.created);
    // Attribute 1 reads a channel the mesh lacks.
    scope.channels.slotMask |= 1u << 13;
    // Slot 12 feeds attribute 0, so slot 13 stands for attribute 1. The channel -1 marks it as
    // having no source in the mesh.
    scope.channels.channelForSlot[13] = -1;
    Mtl::Log().Clear();
    uint32_t bases[2] = {0, 0};
    scope.Draw(2, bases);
    const auto layouts = MetalScope::Args("layouts");
    // Step function 0 is constant: each vertex reads the same 16 bytes, so the buffer needs just
    // one entry.
    EXPECT_NE(std::find(layouts.begin(), layouts.end(), "5 stride 16 step 0 rate 0"), layouts.end());
    const auto attributes = MetalScope::Args("attributes");
    // Format 31 is Float4, which fits the 16-byte stride of the default layout.
    EXPECT_NE(std::find(attributes.begin(), attributes.end(), "1 format 31 offset 0 buffer 5"), attributes.end());
    size_t atFive = 0;
    // The arguments end with offset and index, so a match on 0 and 5 finds the default buffer's
    // bindings.
    for (const std::string& a : MetalScope::Args("setVertexBuffer:offset:atIndex:"))
        atFive += a.size() > 4 && a.compare(a.size() - 4, 4, " 0 5") == 0;
    EXPECT_EQ(atFive, 2u); // once per range
    // Equal base vertices bind the mesh once; a new base rebinds at its offset.
    size_t mesh = 0;
    for (const std::string& a : MetalScope::Args("setVertexBuffer:offset:atIndex:"))
        mesh += a.size() > 2 && a.compare(a.size() - 2, 2, " 1") == 0;
    // The mesh buffer sits at index 1. Both ranges use base 0, so the second finds it bound at the
    // right offset.
    EXPECT_EQ(mesh, 1u);
    Mtl::Log().Clear();
    // The second range starts at vertex 2, which is byte 2 * 12 = 24, so the mesh has to be bound
    // again at that offset.
    uint32_t shifted[2] = {0, 2};
    scope.Draw(2, shifted);
    EXPECT_EQ(MetalScope::Args("setVertexBuffer:offset:atIndex:").size() >= 1, true);
    const auto binds = MetalScope::Args("setVertexBuffer:offset:atIndex:");
    EXPECT_NE(std::find_if(binds.begin(), binds.end(), [](const std::string& a) { return a.find(" 24 1") != std::string::npos; }),
              binds.end());
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

// A refusal is remembered with its key. Without that, each draw would try to build the pipeline
// again and print the message again.
TEST(MetalDevice, ARefusedPipelineIsReportedOnceAndItsDrawsSkipped)
{
    DrawScope scope;
    ASSERT_TRUE(scope.created);
    // Makes the layer refuse each pipeline, whatever its descriptor holds.
    scope.metal->refusePipeline = [](const Mtl::RenderPipelineDescriptor&) { return true; };
    LogCapture capture;
    Mtl::Log().Clear();
    scope.Draw();
    scope.Draw();
    const std::string printed = capture.All();
    const std::string message = "Metal: Error creating pipeline state: pipeline refused\nrefused by the test\n";
    ASSERT_NE(printed.find(message), std::string::npos) << printed;
    // Searches again from just behind the first match, so a second copy of the message would be
    // found.
    EXPECT_EQ(printed.find(message, printed.find(message) + 1), std::string::npos);
    // Both draws are counted as skipped, the one that met the error and the one that found the
    // remembered refusal.
    EXPECT_EQ(scope.Device().SkippedDraws(), 2);
    EXPECT_EQ(Mtl::Log().Count("drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:"), 0u);
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

// Constant blocks live in a ring of large buffers. Space is reserved per stage, aligned as a
// whole, written when programs are bound and used up by the draw.
TEST(MetalDevice, ConstantBlocksAreReservedAlignedAndConverted)
{
    DrawScope scope;
    ASSERT_TRUE(scope.created);
    GfxDeviceMetal& device = scope.Device();
    MetalConstantBufferRing& ring = device.Ring();
    // Reservations of 100 and 20 bytes: offsets 0 and 100, 128 pending after alignment.
    ring.ResetBlocks();
    // Set by hand so that the offsets below do not depend on what the scope has already written.
    ring.writeOffset = 0;
    ring.ReserveBlock(1, 100);
    ring.ReserveBlock(2, 20);
    // Alignment applies to the sum, not to each block: 100 + 20 = 120 is raised to 128, while the
    // second block stays at 100.
    ring.AlignPending(*scope.metal, MetalFrameCounter(), MetalLastCompletedFrame());
    EXPECT_EQ(ring.blockOffset[1], 0u);
    EXPECT_EQ(ring.blockOffset[2], 100u);
    EXPECT_EQ(ring.pending, 128u);
    // At 524,200 with 128 pending the blocks move to the next buffer.
    const Mtl::Buffer* before = ring.Current();
    ring.ResetBlocks();
    // The end would be 524,200 + 128 = 524,328, past the buffer's 524,288 bytes. The blocks are
    // not split but start at 0 in the next buffer.
    ring.writeOffset = 524200;
    ring.ReserveBlock(1, 128);
    ring.AlignPending(*scope.metal, MetalFrameCounter(), MetalLastCompletedFrame());
    EXPECT_EQ(ring.writeOffset, 0u);
    EXPECT_NE(ring.Current(), before);

    // A boolean vector {0, 2.5, 0, -1} writes 0, 1, 0, 1.
    // A half matrix at 16 takes 32 bytes: the byte after them keeps its value.
    // The names are interned at once: a request left pending would name these stack parameters.
    FastPropertyName::StaticInitialize();
    GpuProgramParameters parameters;
    // One 64-byte block that holds four boolean bytes at 8 and the half matrix at 16 to 47.
    parameters.AddConstantBlock(0, 64);
    // A boolean takes one byte in the block, although the stream delivers it as a float.
    parameters.AddVectorParam("_Flags", 8, 2, 4, 0, nullptr);
    parameters.AddMatrixParam("_HalfMatrix", 16, 3, 4, 4, 0, nullptr);
    parameters.MakeReady();
    const float values[4] = {0.0f, 2.5f, 0.0f, -1.0f};
    // Laid out as PrepareValues writes it: 16 bytes for the vector, then a count word and 16
    // floats for the matrix.
    uint8_t stream[16 + 68];
    std::memcpy(stream, values, 16);
    const int32_t sixteen = 16;
    std::memcpy(stream + 16, &sixteen, 4);
    for (int i = 0; i < 16; ++i)
    {
        const float one = 1.0f;
        // The matrix floats start at 20, behind the vector's 16 bytes and the 4-byte count.
        std::memcpy(stream + 20 + 4 * i, &one, 4);
    }
    // The next draw's blocks start after what is pending now.
    uint8_t* next = ring.contents + ring.writeOffset + ring.pending;
    // The pattern marks the space the block will occupy, so bytes written beyond the parameters
    // would be noticed.
    std::memset(next, 0xEE, 64);
    // Binding already converts the values into the reserved block; the draw does no conversion of
    // its own.
    scope.Bind(&parameters, stream);
    const uint8_t* block = device.StageBlock(1);
    // The pointer has to be the predicted place, or the byte checks below would look at other
    // memory.
    ASSERT_EQ(block, next);
    EXPECT_EQ(std::vector<uint8_t>(block + 8, block + 12), (std::vector<uint8_t>{0, 1, 0, 1}));
    EXPECT_EQ(block[16], 0x00); // 1.0 as a half is 0x3C00, low byte first
    EXPECT_EQ(block[17], 0x3C);
    EXPECT_EQ(block[46], 0x00);
    EXPECT_EQ(block[47], 0x3C);
    // The 16 halves end at byte 47, so this is the first byte that must still hold the pattern.
    EXPECT_EQ(block[48], 0xEE);
    // The draw binds the block at index 0 and moves on, copying it for the next draw.
    Mtl::Log().Clear();
    // Noted before the draw, because the draw moves writeOffset on.
    const size_t offset = ring.writeOffset;
    scope.Draw();
    EXPECT_EQ(MetalScope::Args("setVertexBuffer:offset:atIndex:").front(),
              std::to_string(ring.Current()->Id()) + " " + std::to_string(offset) + " 0");
    // Advances by exactly the 64 bytes of the block, so the next draw cannot overwrite data the
    // GPU has yet to read.
    EXPECT_EQ(ring.writeOffset, offset + 64);
    // StageBlock now points at the next draw's block, which starts as a copy. Values that do not
    // change therefore survive from draw to draw.
    EXPECT_EQ(std::vector<uint8_t>(device.StageBlock(1) + 8, device.StageBlock(1) + 12), (std::vector<uint8_t>{0, 1, 0, 1}));

    // Blocks larger than a whole buffer refuse the draw instead of writing past it.
    GpuProgramParameters huge;
    // More than the 524,288 bytes of a ring buffer, so moving to the next buffer would not help.
    huge.AddConstantBlock(0, 600000);
    huge.MakeReady();
    LogCapture capture;
    scope.Bind(&huge, stream);
    scope.Draw();
    EXPECT_EQ(device.SkippedDraws(), 1);
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

// A parameter block over the program's values in the stage's current block: a vector whole, a
// float as its first value, a matrix, a texture at its parameter's unit; names the program lacks
// or of another kind change nothing.
TEST(MetalDevice, AParameterBlockWritesOverTheProgramsValues)
{
    DrawScope scope;
    ASSERT_TRUE(scope.created);
    GfxDeviceMetal& device = scope.Device();
    const uint8_t pixel[4] = {1, 2, 3, 4};
    // The texture must exist under id 31, since the property block refers to it by that number.
    device.UploadTexture2DLevels(31, 2, pixel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0);
    FastPropertyName::StaticInitialize();
    GpuProgramParameters parameters;
    // The block holds _Tint at 0, _Gain at 16 and _Place at 32 to 95. The texture has no place in
    // it and is bound to a unit instead.
    parameters.AddConstantBlock(0, 128);
    parameters.AddVectorParam("_Tint", 0, 0, 4, 0, nullptr);
    parameters.AddVectorParam("_Gain", 16, 0, 1, 0, nullptr);
    parameters.AddMatrixParam("_Place", 32, 0, 4, 4, 0, nullptr);
    parameters.AddTextureParam("_MainTex", 3, 0, 2, nullptr);
    parameters.MakeReady();
    // The material's values: every float 0.25, and no texture.
    uint8_t stream[16 + 16 + 68 + 12] = {};
    const float quarter = 0.25f;
    // Eight floats cover the two 16-byte values, _Tint and the padded _Gain.
    for (size_t at : {size_t(0), size_t(4), size_t(8), size_t(12), size_t(16), size_t(20), size_t(24), size_t(28)})
        std::memcpy(stream + at, &quarter, 4);
    // The matrix begins at 32 with its count word, so its floats start at 36.
    for (int i = 0; i < 16; ++i)
        std::memcpy(stream + 36 + 4 * i, &quarter, 4);
    scope.Bind(&parameters, stream);
    // The pointer stays valid for the checks after the block is applied, because no draw moves the
    // ring in between.
    const float* block = reinterpret_cast<const float*>(device.StageBlock(1));
    ASSERT_NE(block, nullptr);

    // The block as the render thread sees one: entries {name, rows, columns, texture dimension,
    // count, first word} over 32-bit words.
    const auto name = [](const char* n) { return FastPropertyName::IndexOf(n); };
    // The first four entries each match a parameter. The other three must be passed over: an
    // unknown name, a scalar meant for a matrix, and a vector whose words 20 to 23 run past the 22
    // available.
    ShaderPropertyDesc entries[] = {
        {name("_Tint"), 1, 4, 0, 1, 0},            // words 0-3
        {name("_Gain"), 1, 1, 0, 1, 4},            // word 4
        {name("_Place"), 4, 4, 0, 1, 5},           // words 5-20
        {name("_MainTex"), 1, 1, 2, 1, 21},        // word 21: the texture id
        {name("_NotInTheProgram"), 1, 4, 0, 1, 0}, // unknown: nothing
        {name("_Place"), 1, 1, 0, 1, 4},           // a float for a matrix: nothing
        {name("_Tint"), 1, 4, 0, 1, 20},           // past the words: nothing
    };
    // Four words for the vector, one for the scalar, 16 for the matrix and one for the texture id
    // make 22.
    std::vector<uint32_t> words(22);
    const float tint[4] = {1, 2, 3, 4}, gain = 5.0f, seven = 7.0f;
    std::memcpy(words.data(), tint, 16);
    std::memcpy(&words[4], &gain, 4);
    for (int i = 0; i < 16; ++i)
        std::memcpy(&words[size_t(5 + i)], &seven, 4);
    words[21] = 31;
    const ShaderPropertyBlock properties(entries, std::size(entries), words.data(), words.size());
    // Bytes 20 to 31 follow the single float of _Gain. The pattern shows whether the property
    // block writes a full vector there.
    std::memset(device.StageBlock(1) + 20, 0xEE, 12); // past _Gain's one column
    Mtl::Log().Clear();
    device.ApplyShaderParameterBlock(&properties);
    // Still 1, 2, 3, 4, so the last entry with the same name but too few words changed nothing.
    EXPECT_EQ(std::vector<float>(block, block + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(block[4], 5.0f);
    EXPECT_EQ(std::vector<uint8_t>(device.StageBlock(1) + 20, device.StageBlock(1) + 32), std::vector<uint8_t>(12, 0xEE))
        << "a one-column value writes one float";
    // Element 8 is byte 32, where _Place starts. Sixteen sevens also show that the mismatched
    // scalar entry was ignored.
    EXPECT_EQ(std::vector<float>(block + 8, block + 24), std::vector<float>(16, 7.0f));
    // The texture was bound once, for the property block.
    EXPECT_EQ(MetalScope::Args("setVertexTexture:atIndex:").size(), 1u);
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
    device.DropTexture(31);
}

TEST(MetalDevice, ReleasedParametersLeaveTheStagesThatHeldThem)
{
    // A material freed while its pass is still applied: the next block and draw of that pass
    // must not read the freed parameters (the address checker stops on a read).
    DrawScope scope;
    ASSERT_TRUE(scope.created);
    GfxDeviceMetal& device = scope.Device();
    FastPropertyName::StaticInitialize();
    // On the heap, so that the memory can really go away while the stage still points to it.
    auto* parameters = new GpuProgramParameters();
    parameters->AddConstantBlock(0, 64);
    parameters->AddVectorParam("_Tint", 0, 0, 4, 0, nullptr);
    parameters->MakeReady();
    const uint8_t stream[16] = {};
    scope.Bind(parameters, stream);
    // The stages must forget the parameters here. The test does not use the pointer again.
    device.ReleaseProgramParameters(parameters);
    ShaderPropertyDesc entry = {FastPropertyName::IndexOf("_Tint"), 1, 4, 0, 1, 0};
    uint32_t words[4] = {};
    const ShaderPropertyBlock properties(&entry, 1, words, 4);
    Mtl::Log().Clear();
    // The name matches a parameter the stage used to have, so a stage still holding the old
    // pointer would go looking through it.
    device.ApplyShaderParameterBlock(&properties);
    // The programs remain bound without parameters, so the draw goes through.
    EXPECT_EQ(scope.Draw().primitives, 1);
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

TEST(MetalDevice, TheRingReplacesBuffersTheGpuMayStillRead)
{
    MetalScope scope;
    ASSERT_TRUE(scope.created);
    // Frames committed but never completed: the GPU is behind. The slot filled when the device
    // was made carries the frame count of that moment, which the last completed frame may already
    // have reached (always so in a process that ran no frame before): a fifth frame is the first
    // to meet a slot of this test's own frames only.
    for (int frame = 0; frame < 5; ++frame)
        scope.RunFrame([] {});
    // Read from the log of the whole scope, which includes the buffers made when the device was
    // created.
    const auto made = Mtl::Log().Of("newBufferWithLength:options:");
    size_t ring = 0;
    // Picks out the ring's buffers by their length of 524,288 bytes, since other buffers are made
    // in the same way.
    for (const Mtl::Call& c : made)
        ring += c.args.find(" 524288 0") != std::string::npos;
    EXPECT_GE(ring, 4u);
    const auto labels = MetalScope::Args("setLabel:");
    // Buffers are labelled with the frame they were made for, and the last frame had to make one
    // of its own.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "ConstBuffer_" + std::to_string(MetalFrameCounter())), labels.end());
    // Once the GPU caught up, the next four frames find every slot stamped by a finished frame.
    scope.metal->CompleteAll();
    Mtl::Log().Clear();
    // Each of these frames moves to the next slot and finds it free, so the ring runs round
    // without allocating.
    for (int frame = 0; frame < 4; ++frame)
        scope.RunFrame([] {});
    EXPECT_EQ(Mtl::Log().Count("newBufferWithLength:options:"), 0u);
    // The fifth meets a slot of a frame still in flight.
    scope.RunFrame([] {});
    EXPECT_EQ(Mtl::Log().Count("newBufferWithLength:options:"), 1u);
}

// Completion handlers may run on another thread than the one that renders. Frames must still be
// reported in the order of their commits.
TEST(MetalDevice, TheCompletionThreadCompletesFramesInCommitOrder)
{
    MetalScope scope;
    ASSERT_TRUE(scope.created);
    scope.metal->StartCompletionThread();
    ASSERT_TRUE(scope.metal->HasCompletionThread());
    // Each frame's own handler runs after the device's, which stored the frame as completed; this
    // thread never completes anything, so only the completion thread can run them.
    constexpr int kFrames = 5;
    // Guards completed and threads, which the handlers write. The list committed is touched by the
    // test's thread alone.
    std::mutex lock;
    std::vector<uint32_t> committed, completed;
    std::vector<std::thread::id> threads;
    std::promise<void> last;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        MetalStartDisplayFrame(&s_SystemColor, &s_SystemDepth);
        scope.Device().BeginFrame();
        scope.Device().EndFrame();
        scope.Device().ShowFinishedFrame();
        Mtl::CommandBufferRef buffer = MetalTakeFrameCommandBuffer();
        // The handler is added through this pointer, so the test stops if the frame produced no
        // command buffer.
        ASSERT_NE(buffer, nullptr);
        committed.push_back(MetalFrameCounter());
        // The flag final is captured by value because the loop variable has moved on when the
        // handler runs. The lists and the promise are captured by reference and stay alive because
        // the test waits below.
        buffer->AddCompletedHandler([&, final = frame == kFrames - 1](Mtl::CommandBuffer&) {
            {
                std::lock_guard<std::mutex> guard(lock);
                completed.push_back(MetalLastCompletedFrame());
                threads.push_back(std::this_thread::get_id());
            }
            // Set after the inner scope has released the lock, so the waiting test can take it
            // without meeting this handler.
            if (final)
                last.set_value();
        });
        buffer->Commit();
    }
    // Handlers run in order, so when the last one has signalled, the earlier ones have already
    // stored their entries.
    last.get_future().wait();
    std::lock_guard<std::mutex> guard(lock);
    // Each handler saw its own frame as the last completed one, which fails if frames finish out
    // of order or a handler runs late.
    EXPECT_EQ(completed, committed);
    for (const std::thread::id& id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(scope.metal->PendingCount(), 0u);
    EXPECT_EQ(Mtl::Log().ErrorText(), "");
}

// A dynamic buffer keeps three copies and moves to the next one at the first write of a frame, so
// the CPU does not write where an earlier frame may still be read.
TEST(MetalDevice, DynamicBuffersRotateOncePerFrame)
{
    MetalScope scope;
    ASSERT_TRUE(scope.created);
    GfxDeviceMetal& device = scope.Device();
    VertexBuffer* buffer = device.MakeVertexBuffer();
    // Usage 1 makes the buffer dynamic, and null data just reserves its 64 bytes.
    device.UpdateVertexBufferData(buffer, 1, 0, 64, nullptr, 0);
    std::vector<void*> writes;
    for (int frame = 0; frame < 4; ++frame)
    {
        MetalStartDisplayFrame(&s_SystemColor, &s_SystemDepth);
        // Two writes per frame, so entries 2n and 2n + 1 belong to frame n.
        writes.push_back(device.BeginWriteVertices(buffer, 0, 64));
        writes.push_back(device.BeginWriteVertices(buffer, 0, 64));
    }
    // The second write of a frame stays on the same copy; otherwise data written earlier in the
    // frame would be left behind.
    EXPECT_EQ(writes[0], writes[1]);
    EXPECT_NE(writes[2], writes[0]);
    EXPECT_NE(writes[4], writes[2]);
    EXPECT_EQ(writes[6], writes[0]); // wrapped after three copies
    // Updating with the same size copies into the three; another size makes three new ones.
    Mtl::Log().Clear();
    const std::vector<uint8_t> bytes(64, 7);
    device.UpdateVertexBufferData(buffer, 1, 0, 64, bytes.data(), 0);
    EXPECT_EQ(Mtl::Log().Count("newBufferWithBytes:length:options:"), 0u);
    // The write lands in a copy that already holds the new data up to its last byte, so the update
    // reached it.
    EXPECT_EQ(static_cast<uint8_t*>(device.BeginWriteVertices(buffer, 0, 64))[63], 7);
    device.UpdateVertexBufferData(buffer, 1, 0, 32, bytes.data(), 0);
    EXPECT_EQ(Mtl::Log().Count("newBufferWithBytes:length:options:"), 3u);
    device.DropVertexBuffer(buffer);
    // No frame was finished here, so a command buffer that was started is taken and let go instead
    // of being left for the next test.
    MetalTakeFrameCommandBuffer();
}
