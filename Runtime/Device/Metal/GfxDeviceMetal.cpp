/*
 * Runs the graphics device on Metal: creates it with its caps, turns target setups into render
 * passes, uploads and binds textures, and reads pixels back. Free functions and GfxDeviceMetal
 * methods share g_Metal, which holds the queue, the frame's command buffer, the open encoder, the
 * current setup and the pass state. Setting targets records a setup; the pass itself starts at the
 * first clear or at EnsureRenderPass. It ends when targets change, when the frame is shown, or on
 * a readback or grab. Encoder settings die with their pass, so those paths call ForgetCachedState
 * to have them sent again.
 */
#include "Runtime/Device/Metal/GfxDeviceMetal.h"

#include "Runtime/Device/GfxBackendFactory.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Device/Metal/MetalBackendState.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Image/TextureSizes.h"
#include "Services/Logging/Logging.h"
#include "Services/Math/MatrixKernels.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

// Sections: backend state and shell hooks | creation and caps | frame | targets and passes |
// viewport and states | surfaces | textures and samplers | readback | labels.

MetalBackendState g_Metal;

namespace
{
// ---- backend state and shell hooks ----

MetalShellHooks g_Hooks;
// The factory that was installed before Metal registered itself; CreateMetalBackend passes
// renderer kinds it does not handle on to it.
GfxBackendFactory g_PreviousFactory = nullptr;
// The native texture map is given the addresses of these entries. A std::map keeps an element in
// place until it is erased, which a vector or a rehashing container of values would not promise.
std::map<TextureID, MetalTextureEntry> g_Textures;
// Called by ClearTarget once a pass has begun, when a clear can no longer be a load action.
MetalClearQuadHook g_MetalClearQuad = nullptr;

// A name's position here is its slot in g_Metal.classes, so inserting or reordering names moves
// the classes that the slot numbers refer to.
const char* const kMetalClassNames[14] = {
    "MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor",
};

void LoadMetalClasses()
{
    // The bound must match the length of kMetalClassNames.
    for (int i = 0; i < 14; ++i)
        g_Metal.classes[i] = Mtl::FrameworkBundle().ClassNamed(kMetalClassNames[i]);
}

} // namespace

// Can be called repeatedly: a command buffer already held is kept, so all encoding of a frame goes
// into one buffer until it is taken or committed.
void MetalAcquireCommandBuffer()
{
    // The queue is fetched anew on each call, so a shell that swaps its queue is followed from the
    // next command buffer on.
    if (g_Hooks.commandQueue != nullptr)
        g_Metal.queue = g_Hooks.commandQueue();
    // Without a queue frameBuffer stays null, and BeginRenderPass then returns without opening a
    // pass.
    if (g_Metal.frameBuffer == nullptr && g_Metal.queue != nullptr)
        g_Metal.frameBuffer = g_Metal.queue->NewCommandBuffer();
}

namespace
{
// Rounds up by doubling from 1: 3000 gives 4096, 4096 stays 4096, and anything up to 1 gives 1.
int NextPowerOfTwo(int value)
{
    int p = 1;
    while (p < value)
        p <<= 1;
    return p;
}

// Fills the caps with fixed values, apart from the renderer name, which comes from the device, and
// the video memory, which is derived from the shell's memory figure.
void InitMetalGraphicsCaps(GraphicsCaps& caps, const Mtl::Device& device)
{
    ConsolePrintf("Initializing Metal device caps\n");
    caps.rendererString = device.Name();
    caps.vendorString = "Apple";
    caps.driverVersionString = caps.versionString = caps.fullVersionString = "Metal";
    caps.shaderLevel = 30;
    caps.defaultChannelSet = 0;
    const int memory = g_Hooks.physicalMemoryMB != nullptr ? g_Hooks.physicalMemoryMB() : 0;
    // A quarter of physical memory after rounding it up to a power of two: 3000 MB becomes 4096
    // and reports 1024. With no hook, or a figure of 0 or 1, it reports 0.
    caps.videoMemoryMB = static_cast<float>(memory > 1 ? NextPowerOfTwo(memory) / 4 : 0);
    caps.maxAnisotropy = 16;
    caps.hasAnisoFilter = true;
    caps.maxTextureUnits = caps.maxVertexTextureUnits = caps.maxFragmentTextureUnits = 16;
    caps.maxTextureSize = caps.maxCubemapSize = caps.maxRenderbufferSize = 4096;
    caps.maxRenderTargets = 4;
    caps.supportsTextureFormat[kTexFormatR16] = false;
    for (int f : {kTexFormatBGRA32, kTexFormatRHalf, kTexFormatRGHalf, kTexFormatRGBAHalf, kTexFormatRFloat,
                  kTexFormatRGFloat, kTexFormatRGBAFloat, kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA2, kTexFormatPVRTC_RGB4,
                  kTexFormatPVRTC_RGBA4})
        caps.supportsTextureFormat[f] = true;
    // Walks the enum by value, so every format numbered between these two is reported as
    // supported, including one added there later.
    for (int f = kTexFormatEAC_R; f <= kTexFormatETC2_RGBA8; ++f)
        caps.supportsTextureFormat[f] = true;
    for (int f : {kRTFormatARGB32, kRTFormatDepth, kRTFormatARGBHalf, kRTFormatShadowMap, kRTFormatRGB565,
                  kRTFormatARGB4444, kRTFormatARGB1555, kRTFormatARGB2101010, kRTFormatARGBFloat, kRTFormatRGFloat,
                  kRTFormatRGHalf, kRTFormatRFloat, kRTFormatRHalf, kRTFormatR8, kRTFormatARGBInt, kRTFormatRGInt,
                  kRTFormatRInt})
        caps.supportsRenderTextureFormat[f] = true;
    caps.hasRenderTextureMips = true;
    caps.hasVolumeRenderTextures = true;
    caps.immediateUsesDynamicBuffer = true;
    caps.immediateInputSlotsFrom12 = true;
}

GfxDevice* CreateMetalBackend(int kind)
{
    if (kind == kGfxRendererMetal)
        return CreateGfxDeviceMetal();
    // Other kinds go down the chain; null tells the caller that no registered backend can make the
    // device.
    return g_PreviousFactory != nullptr ? g_PreviousFactory(kind) : nullptr;
}
} // namespace

// The struct is copied, so later changes to the caller's own have no effect. Set the hooks before
// creating the device: the display and memory hooks are read during creation. Any hook may be
// null, as each is tested before its call.
void SetMetalShellHooks(const MetalShellHooks& hooks) { g_Hooks = hooks; }
const MetalShellHooks& GetMetalShellHooks() { return g_Hooks; }

// ---- creation and caps ----

GfxDeviceMetal* CreateGfxDeviceMetal()
{
    uint32_t width = 0, height = 0;
    // Without this hook the size stays 0x0, which affects the log line below and nothing else
    // here.
    if (g_Hooks.initMainDisplayRendering != nullptr)
        g_Hooks.initMainDisplayRendering(&width, &height);
    ConsolePrintf("Init: screen size %ux%u\n", width, height);
    Mtl::DeviceRef device = Mtl::CreateSystemDefaultDevice();
    // Returning before the caps are written leaves them untouched when the system offers no Metal
    // device.
    if (device == nullptr)
        return nullptr;
    InitMetalGraphicsCaps(GetGraphicsCaps(), *device);
    return OLVEX_NEW(GfxDeviceMetal, kMemGfxDevice)(device);
}

// Puts Metal at the head of the factory chain and may be called more than once.
void RegisterMetalDeviceFactory()
{
    const GfxBackendFactory current = GetGfxBackendFactory();
    // On a second registration the current factory is already CreateMetalBackend. Saving it as its
    // own predecessor would make an unknown renderer kind recurse without end.
    if (current != &CreateMetalBackend)
        g_PreviousFactory = current;
    SetGfxBackendFactory(&CreateMetalBackend);
    RegisterMetalProgramBuilder();
}

GfxDeviceMetal::GfxDeviceMetal(Mtl::DeviceRef device) : m_Device(std::move(device))
{
    // -1 marks a slot with nothing bound, so that the first BindTextureUnit for any real id is not
    // skipped as a repeat.
    for (auto& stage : m_BoundTextures)
        std::fill(std::begin(stage), std::end(stage), TextureID(-1));
    m_World.MakeIdentity();
    m_View.MakeIdentity();
    m_Projection.MakeIdentity();
    m_WorldView.MakeIdentity();
    // Must run before any descriptor is made through NewOf, which is handed slots of the class
    // table filled here.
    LoadMetalClasses();
    g_Metal.device = m_Device;
    g_Metal.setup = RenderTargetSetup{};
    g_Metal.passState = 0;
    // Resets the shared base fields of both back surfaces. The backBuffer mark makes
    // FlipForBackBuffer mirror rectangles for them and keeps DropRenderSurface from deleting them,
    // as they are members and not heap records.
    for (RenderSurfaceMetal* s : {&m_BackColor, &m_BackDepth})
    {
        static_cast<RenderSurfaceBase&>(*s) = RenderSurfaceBase{};
        s->samples = 1;
        s->backBuffer = 1;
    }
    m_BackColor.colorSurface = 1;
    // The holders point into this object, so the destructor has to clear them.
    DefaultColorSurfaceHolder() = &m_BackColor;
    DefaultDepthSurfaceHolder() = &m_BackDepth;
    m_Ring.NextBuffer(*m_Device, g_Metal.frameCounter.load(), g_Metal.lastCompleted.load());
    // Marks everything dirty so that the first draw sends its full state.
    ForgetCachedState();
    ClearStatsRecord();
    SetRendererKind(kGfxRendererMetal);
    SetThreadable(true);
    ClearExtraDepthOffset();
    SetDeviceModeValue(-1);
    SetInvertedWindingValue(false);
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultAttribute = m_Device->NewBufferWithBytes(ones, sizeof(ones), 0);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    // A run on the recording device says what it would have sent to a GPU.
    if (!Mtl::Log().KeepsCalls())
        ConsolePrintf("Metal: %zu passes, %zu draws, %zu presents, %zu commits, %zu validation errors\n",
                      Mtl::Log().Count("renderCommandEncoderWithDescriptor:"),
                      Mtl::Log().Count("drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:") +
                          Mtl::Log().Count("drawPrimitives:vertexStart:vertexCount:"),
                      Mtl::Log().Count("presentDrawable:"), Mtl::Log().Count("commit"), Mtl::Log().Errors().size());
    // Prints at most the first ten validation messages, however many were recorded.
    for (size_t i = 0; i < Mtl::Log().Errors().size() && i < 10; ++i)
        if (!Mtl::Log().KeepsCalls())
            ConsolePrintf("Metal validation: %s\n", Mtl::Log().Errors()[i].c_str());
    // These go first, while the Metal device is still held below.
    ReleaseDynamicVBO();
    ReleaseBaseResources();
    // The declarations belong to this device and are deleted under the same memory label as its
    // other objects.
    for (auto& entry : m_Declarations)
        OLVEX_DELETE(entry.second, kMemGfxDevice);
    m_Declarations.clear();
    // Metal does not allow an encoder to be released before its encoding has ended.
    if (g_Metal.encoder != nullptr && g_Metal.encoder->IsOpen())
        g_Metal.encoder->EndEncoding();
    // Released from the dependent object to the one it came from: encoder, command buffer, queue,
    // device.
    g_Metal.encoder.reset();
    g_Metal.frameBuffer.reset();
    g_Metal.queue.reset();
    g_Metal.device.reset();
    g_Metal.setup = RenderTargetSetup{};
    g_Metal.passState = 0;
    g_Textures.clear();
    DefaultColorSurfaceHolder() = nullptr;
    DefaultDepthSurfaceHolder() = nullptr;
}

// 0 means targets are set but no pass has begun, 1 means a pass is open, 2 means the pass was
// ended and its targets cleared from the setup.
int GfxDeviceMetal::PassState() const { return g_Metal.passState; }
Mtl::RenderCommandEncoderRef GfxDeviceMetal::Encoder() const { return g_Metal.encoder; }

// Call this whenever the encoder changes. A new Metal encoder starts with no buffers, textures or
// pipeline, so a cache that still claimed them would suppress calls that are needed.
void GfxDeviceMetal::ForgetCachedState()
{
    m_RasterDirty = m_DepthStencilDirty = m_TexturesDirty = true;
    // No ordinary stencil reference is -1, so the next ApplyStencilStateObject gets past its
    // comparison even with the same state object.
    m_StencilRef = -1;
    for (int i = 0; i < 4; ++i)
    {
        m_StreamBuffers[i].reset();
        // An offset no real buffer can have, so a comparison with it always reports a change.
        m_StreamOffsets[i] = SIZE_MAX;
    }
    m_BoundPipeline = nullptr;
}

DynamicVBO* GfxDeviceMetal::MakeDynamicVBO()
{
    return OLVEX_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 2, 4194304, 65536);
}

// ---- frame ----

void MetalStartDisplayFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Advancing the counter is what makes the next BeginFrame fetch the shell's surfaces again,
    // since it compares this number with the one it last saw.
    g_Metal.frameCounter.fetch_add(1, std::memory_order_seq_cst);
    MetalAcquireCommandBuffer();
    // Before a device exists the counter and the command buffer are still brought up to date; the
    // rest needs a device.
    if (!HasGfxDevice())
        return;
    GfxDevice& device = RealGfxDevice();
    // A null surface leaves the current default in place.
    if (color != nullptr)
        device.ResetDefaultColorSurface(color);
    if (depth != nullptr)
        device.ResetDefaultDepthSurface(depth);
    RenderSurfaceBase* back = device.DefaultColorSurfaceHolder();
    RenderSurfaceBase* backDepth = device.DefaultDepthSurfaceHolder();
    // BeginRenderPass treats a load action of 2 as don't care and other values as load, so 1 keeps
    // the old contents unless a clear opens the pass.
    back->pendingLoadAction = backDepth->pendingLoadAction = 1;
    RenderTargetSetup setup = {};
    setup.color[0] = back;
    setup.colorCount = 1;
    setup.depth = backDepth;
    // No cube face; BeginRenderPass clamps this to slice 0.
    setup.cubeFace = -1;
    setup.colorLoadAction[0] = back->pendingLoadAction;
    setup.colorStoreAction[0] = back->pendingStoreAction;
    setup.depthLoadAction = backDepth->pendingLoadAction;
    setup.depthStoreAction = backDepth->pendingStoreAction;
    device.SetRenderTargets(setup);
    // The cast below is valid only for a Metal device, so the renderer kind is checked first.
    if (device.GetRendererKind() == kGfxRendererMetal && g_Metal.device != nullptr)
    {
        MetalConstantBufferRing& ring = static_cast<GfxDeviceMetal&>(device).Ring();
        // The ring gets both the new frame number and the last one the GPU finished. Blocks are
        // reset after the switch, so they refer to the new buffer.
        ring.NextBuffer(*g_Metal.device, g_Metal.frameCounter.load(), g_Metal.lastCompleted.load());
        ring.ResetBlocks();
    }
}

// Null surfaces are passed on to the device here, whereas MetalStartDisplayFrame skips them.
void MetalResetDefaultSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (!HasGfxDevice())
        return;
    CurrentGfxDevice().ResetDefaultColorSurface(color);
    CurrentGfxDevice().ResetDefaultDepthSurface(depth);
}

// Shares the buffer without giving it up; MetalTakeFrameCommandBuffer is the call that hands it
// over.
Mtl::CommandBufferRef MetalFrameCommandBuffer() { return g_Metal.frameBuffer; }

// Ownership moves to the caller, who commits the buffer. g_Metal is left without one, so the next
// MetalAcquireCommandBuffer creates a fresh one.
Mtl::CommandBufferRef MetalTakeFrameCommandBuffer()
{
    Mtl::CommandBufferRef buffer = std::move(g_Metal.frameBuffer);
    g_Metal.frameBuffer.reset();
    if (buffer != nullptr)
    {
        // Copied by value because the handler runs later. If frame 7 is taken and the counter has
        // reached 9 when the GPU finishes, lastCompleted must still become 7.
        const uint32_t frame = g_Metal.frameCounter.load();
        // Metal accepts completion handlers only before the commit, so it is added here. It runs
        // on a thread of Metal's choosing, which is why it touches nothing but an atomic.
        buffer->AddCompletedHandler([frame](Mtl::CommandBuffer&) { g_Metal.lastCompleted.store(frame); });
    }
    return buffer;
}

uint32_t MetalFrameCounter() { return g_Metal.frameCounter.load(); }
uint32_t MetalLastCompletedFrame() { return g_Metal.lastCompleted.load(); }

void GfxDeviceMetal::BeginFrame()
{
    const int frame = static_cast<int>(g_Metal.frameCounter.load());
    // The shell is asked once per frame number; a second BeginFrame within the same frame keeps
    // the surfaces it has.
    if (frame != m_BackBufferFrame)
    {
        // Runs before the surfaces are queried, so anything the shell sets up in it is seen by the
        // two copies below.
        if (g_Hooks.startFrameRendering != nullptr)
            g_Hooks.startFrameRendering();
        // Copied into the member rather than replacing a pointer, so setups that already refer to
        // m_BackColor stay valid. If the shell returns null, the previous surface stays.
        if (g_Hooks.systemColorSurface != nullptr && g_Hooks.systemColorSurface() != nullptr)
            CopySurfaceHolder(&m_BackColor, g_Hooks.systemColorSurface());
        if (g_Hooks.systemDepthSurface != nullptr && g_Hooks.systemDepthSurface() != nullptr)
            CopySurfaceHolder(&m_BackDepth, g_Hooks.systemDepthSurface());
        m_BackBufferFrame = frame;
    }
    SetInsideFrame(true);
    MetalAcquireCommandBuffer();
}

// Leaves the render pass open; ShowFinishedFrame ends it.
void GfxDeviceMetal::EndFrame() { SetInsideFrame(false); }

void GfxDeviceMetal::ShowFinishedFrame()
{
    // The pass has to end before the shell presents, as a command buffer cannot be committed while
    // one of its encoders is open.
    EndRenderPass();
    const GfxDeviceStats& stats = GetFrameStats();
    // Copied into a plain record, so the callback does not depend on the live counters.
    const MetalFrameStats record = {stats.drawCalls, stats.batches, stats.drawnPrimitives, stats.drawnVertices,
                                    stats.renderTargetChanges, g_Metal.frameCounter.load()};
    if (g_Hooks.presentCallback != nullptr)
        g_Hooks.presentCallback(record);
    ForgetCachedState();
}

// ---- targets and passes ----

namespace
{
// The compared part of a setup: surface pointers, colour count, mip, face and the zero word.
constexpr size_t kComparedSetupBytes = offsetof(RenderTargetSetup, flags);

// Does nothing without an open pass. That loses nothing, because the rectangle stays in g_Metal
// and BeginRenderPass applies it again.
void ApplyViewport()
{
    if (g_Metal.passState == 1 && g_Metal.encoder != nullptr)
        g_Metal.encoder->SetViewport(Mtl::Viewport{double(g_Metal.viewport.x), double(g_Metal.viewport.y),
                                                   double(g_Metal.viewport.width), double(g_Metal.viewport.height), 0.0,
                                                   1.0});
}

// Negative values are clamped before the cast to unsigned, where -5 would otherwise become
// 4294967291.
Mtl::ScissorRect ToScissor(const GfxRect& r)
{
    return Mtl::ScissorRect{uint32_t(std::max(r.x, 0)), uint32_t(std::max(r.y, 0)), uint32_t(std::max(r.width, 0)),
                            uint32_t(std::max(r.height, 0))};
}

// The size of a setup's targets: colour surface 0, or the depth surface when there is no colour.
void SetupSize(const RenderTargetSetup& setup, int* width, int* height)
{
    const RenderSurfaceBase* s = setup.colorCount > 0 && setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    *width = s != nullptr ? s->width : 0;
    *height = s != nullptr ? s->height : 0;
}

// Builds a pass from g_Metal.setup and opens its encoder. In clearFlags bit 1 clears colour, 2
// depth and 4 stencil. Callers must check passState first, since an encoder that is already open
// would be replaced without being ended.
void BeginRenderPass(int clearFlags, const float color[4], int stencil, float depth)
{
    const RenderTargetSetup& setup = g_Metal.setup;
    // Picks the cube face as array slice: face 3 gives slice 3, and -1 for no face gives 0.
    const uint32_t slice = uint32_t(std::clamp(setup.cubeFace, 0, 5));
    auto pass = NewOf<Mtl::RenderPassDescriptor>(kClassPass);
    for (int i = 0; i < setup.colorCount && i < 8; ++i)
    {
        RenderSurfaceMetal* s = AsMetal(setup.color[i]);
        // A missing surface leaves its index empty instead of shifting later ones down, so shader
        // outputs keep their attachment numbers.
        if (s == nullptr || s->texture == nullptr)
            continue;
        auto a = NewOf<Mtl::RenderPassAttachmentDescriptor>(kClassPassColor);
        a->SetTexture(s->texture);
        a->SetSlice(slice);
        a->SetClearColor(Mtl::ClearColor{color[0], color[1], color[2], color[3]});
        a->SetLevel(uint32_t(setup.mipLevel));
        // A requested clear wins over the stored load action; otherwise 2 drops the old contents
        // and everything else loads them.
        a->SetLoadAction((clearFlags & 1) ? Mtl::kLoadActionClear
                         : setup.colorLoadAction[i] == 2 ? Mtl::kLoadActionDontCare
                                                         : Mtl::kLoadActionLoad);
        // For a multisampled colour surface, second is the single-sample texture made by
        // NewSurfaceTexture. The pass draws into texture and resolves into second at its end; the
        // samples themselves are not kept.
        if (s->samples >= 2)
        {
            a->SetStoreAction(Mtl::kStoreActionMultisampleResolve);
            a->SetResolveTexture(s->second);
        }
        else
            a->SetStoreAction(setup.colorStoreAction[i] == 1 ? Mtl::kStoreActionDontCare : Mtl::kStoreActionStore);
        pass->SetColorAttachment(a, i);
    }
    RenderSurfaceMetal* d = AsMetal(setup.depth);
    // Multisampled depth is dropped after the pass, as no resolve texture is made for it. Stencil
    // uses the same load and store choice as depth.
    const uint32_t depthStore = setup.depthStoreAction == 1 || (d != nullptr && d->samples >= 2) ? Mtl::kStoreActionDontCare
                                                                                                 : Mtl::kStoreActionStore;
    const uint32_t depthLoad = setup.depthLoadAction == 2 ? Mtl::kLoadActionDontCare : Mtl::kLoadActionLoad;
    // A depth surface made with depth format 0 has pixel format 0 and cannot be attached.
    if (d != nullptr && d->texture != nullptr && d->texture->PixelFormat() != 0)
    {
        auto a = NewOf<Mtl::RenderPassAttachmentDescriptor>(kClassPassDepth);
        a->SetTexture(d->texture);
        a->SetSlice(slice);
        a->SetClearDepth(depth);
        a->SetLoadAction((clearFlags & 2) ? Mtl::kLoadActionClear : depthLoad);
        a->SetStoreAction(depthStore);
        pass->SetDepthAttachment(a);
    }
    // On a depth surface second holds the separate stencil texture, not a resolve target as on a
    // colour surface.
    if (d != nullptr && d->second != nullptr)
    {
        auto a = NewOf<Mtl::RenderPassAttachmentDescriptor>(kClassPassStencil);
        a->SetTexture(d->second);
        a->SetSlice(slice);
        a->SetClearStencil(uint32_t(stencil));
        a->SetLoadAction((clearFlags & 4) ? Mtl::kLoadActionClear : depthLoad);
        a->SetStoreAction(depthStore);
        pass->SetStencilAttachment(a);
    }
    // The buffer may have been taken by the shell since the last acquire.
    if (g_Metal.frameBuffer == nullptr)
        MetalAcquireCommandBuffer();
    if (g_Metal.frameBuffer == nullptr)
        return;
    g_Metal.encoder = g_Metal.frameBuffer->RenderCommandEncoderWithDescriptor(*pass);
    if (g_Metal.encoder == nullptr)
        return;
    // Must be set before ApplyViewport, which sends nothing unless the state is 1.
    g_Metal.passState = 1;
    ApplyViewport();
    // A new encoder starts with a viewport and scissor covering the whole target, so the stored
    // ones are sent each time.
    g_Metal.encoder->SetScissorRect(ToScissor(g_Metal.scissor));
}
} // namespace

// Harmless when no pass is open, so callers need not check.
void GfxDeviceMetal::EndRenderPass()
{
    if (g_Metal.passState != 1)
        return;
    if (g_Metal.encoder != nullptr)
        g_Metal.encoder->EndEncoding();
    g_Metal.encoder.reset();
    // Mips are rebuilt for colour target 0 when it has both mip flags. This waits for EndEncoding
    // because a command buffer allows one open encoder at a time.
    RenderSurfaceMetal* color = AsMetal(g_Metal.setup.color[0]);
    if (color != nullptr && color->texture != nullptr && (color->flags & kSurfaceFlagMips) && (color->flags & kSurfaceFlagAutoMips) &&
        g_Metal.frameBuffer != nullptr)
    {
        Mtl::BlitCommandEncoderRef blit = g_Metal.frameBuffer->NewBlitCommandEncoder();
        if (blit != nullptr)
        {
            blit->GenerateMipmapsForTexture(color->texture);
            blit->EndEncoding();
        }
    }
    g_Metal.passState = 2;
    // The next SetRenderTargets must never compare equal to an ended pass.
    g_Metal.setup.color[0] = nullptr;
    // From here until new targets are set, ActiveColorSurface(0) and BackBufferDepthTarget return
    // null. Code that needs the old targets must read them first, as GrabTargetIntoTexture does.
    g_Metal.setup.depth = nullptr;
}

void GfxDeviceMetal::EnsureRenderPass()
{
    if (g_Metal.passState == 1)
        return;
    // With no clear flags these values go unused; attachments load or drop their contents as the
    // setup says.
    const float none[4] = {0, 0, 0, 0};
    BeginRenderPass(0, none, 0, 1.0f);
}

// Ends the old pass, stores the new setup and resets viewport and scissor to the full target. The
// new pass is not opened, so that a following clear can be part of it.
void MetalSetTargetsState(const RenderTargetSetup* setup)
{
    // Must come before the assignment below: EndRenderPass reads the old setup to rebuild mips and
    // then clears its surfaces, which would hit the new setup instead.
    if (HasGfxDevice() && RealGfxDevice().GetRendererKind() == kGfxRendererMetal)
        static_cast<GfxDeviceMetal&>(RealGfxDevice()).EndRenderPass();
    g_Metal.setup = *setup;
    g_Metal.passState = 0;
    int width = 0, height = 0;
    SetupSize(*setup, &width, &height);
    // The clamp keeps the shift within the width of an int. A 1024x512 target at mip 2 gets a
    // 256x128 viewport.
    const int mip = std::clamp(setup->mipLevel, 0, 30);
    g_Metal.viewport = g_Metal.scissor = GfxRect{0, 0, width >> mip, height >> mip};
}

void GfxDeviceMetal::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Compares bytes up to the flags field. Setting the same surfaces again with other load or
    // store actions therefore returns here and the open pass goes on.
    if (std::memcmp(&setup, &g_Metal.setup, kComparedSetupBytes) == 0)
        return;
    GetFrameStats().renderTargetChanges++;
    ForgetCachedState();
    MetalSetTargetsState(&setup);
}

RenderSurfaceBase* GfxDeviceMetal::ActiveColorSurface(int index)
{
    return index >= 0 && index < 8 ? g_Metal.setup.color[index] : nullptr;
}
// Returns the depth surface of the current setup, whichever target that is.
RenderSurfaceBase* GfxDeviceMetal::BackBufferDepthTarget() { return g_Metal.setup.depth; }
int GfxDeviceMetal::GetActiveTargetCount() { return g_Metal.setup.colorCount; }

void GfxDeviceMetal::ClearTarget(int flags, const float* color, float depth, int stencil)
{
    const float none[4] = {0, 0, 0, 0};
    // Nothing has been drawn into these targets yet, so the clear becomes the load action of the
    // new pass and costs no draw.
    if (g_Metal.passState == 0)
    {
        BeginRenderPass(flags, color != nullptr ? color : none, stencil, depth);
        return;
    }
    // A pass is open or ended: clear by drawing over the viewport.
    if (g_MetalClearQuad != nullptr)
        g_MetalClearQuad(flags & 7, color != nullptr ? color : none);
}

void SetMetalClearQuadHook(MetalClearQuadHook hook) { g_MetalClearQuad = hook; }
MetalClearQuadHook GetMetalClearQuadHook() { return g_MetalClearQuad; }


// ---- viewport and states ----

namespace
{
// Callers count y from the bottom while Metal counts from the top, so rectangles on the back
// buffer are mirrored. Other targets keep the rectangle as given.
GfxRect FlipForBackBuffer(const GfxRect& r)
{
    const RenderSurfaceBase* target = g_Metal.setup.color[0];
    if (target == nullptr || !target->backBuffer || r.height <= 0)
        return r;
    const int H = target->height;
    GfxRect out = r;
    // With a target height of 1080, y 100 and height 200 give y 780 and height 200. A rectangle
    // past the top is cut: y 1000 and height 200 give y 0 and height 80.
    out.y = std::max(H - r.y - r.height, 0);
    out.height = std::max(H - r.y - out.y, 0);
    return out;
}
} // namespace

// Keeps the rectangle as the caller gave it next to the mirrored one used by Metal. The mirroring
// depends on the current colour target, so set targets first.
void GfxDeviceMetal::ApplyViewportRect(const GfxRect& r)
{
    m_GivenViewport = r;
    g_Metal.viewport = FlipForBackBuffer(r);
    ApplyViewport();
}

void GfxDeviceMetal::ApplyScissorRect(const GfxRect& r)
{
    // Stored in both forms like the viewport, and sent at once only if a pass is open.
    m_GivenScissor = r;
    g_Metal.scissor = FlipForBackBuffer(r);
    if (g_Metal.passState == 1 && g_Metal.encoder != nullptr)
        g_Metal.encoder->SetScissorRect(ToScissor(g_Metal.scissor));
}

void GfxDeviceMetal::DisableScissorRect()
{
    // Covers the whole target; a rectangle of full height is its own mirror, so no flip is needed.
    int width = 0, height = 0;
    SetupSize(g_Metal.setup, &width, &height);
    g_Metal.scissor = GfxRect{0, 0, width, height};
    if (g_Metal.passState == 1 && g_Metal.encoder != nullptr)
        g_Metal.encoder->SetScissorRect(ToScissor(g_Metal.scissor));
}

void GfxDeviceMetal::SetFlipProjectionY(bool flip)
{
    if (flip == IsProjectionFlipped())
        return;
    GfxDevice::SetFlipProjectionY(flip);
    // Mirroring y reverses the winding of every triangle, which swaps front and back faces, so
    // both states must be sent again.
    m_RasterDirty = m_DepthStencilDirty = true;
}

BlendStateObject* GfxDeviceMetal::MakeBlendStateObject(const BlendDescription& d)
{
    // The description is the lookup key and the lambda builds the object for it. The result holds
    // the description alone; no Metal object is created at this point.
    return m_BlendStates.Intern(d, [](const BlendDescription& b) { return MetalBlendState{{}, b}; });
}
DepthStateObject* GfxDeviceMetal::MakeDepthStateObject(const DepthDescription& d)
{
    return m_DepthStates.Intern(d, [](const DepthDescription& b) { return MetalDepthState{{}, b}; });
}
StencilStateObject* GfxDeviceMetal::MakeStencilStateObject(const StencilDescription& d)
{
    return m_StencilStates.Intern(d, [](const StencilDescription& b) { return MetalStencilState{{}, b}; });
}
RasterStateObject* GfxDeviceMetal::MakeRasterStateObject(const RasterDescription& d)
{
    return m_RasterStates.Intern(d, [](const RasterDescription& b) { return MetalRasterState{{}, b}; });
}

// Needs no dirty flag: in Metal blending is part of the pipeline state, not something set on the
// encoder.
void GfxDeviceMetal::ApplyBlendStateObject(const BlendStateObject* state) { m_Blend = static_cast<const MetalBlendState*>(state); }

void GfxDeviceMetal::ApplyRasterStateObject(const RasterStateObject* state)
{
    // Compares addresses, not contents, so a repeated object costs nothing.
    if (state == m_Raster)
        return;
    m_Raster = static_cast<const MetalRasterState*>(state);
    m_RasterDirty = true;
}

void GfxDeviceMetal::ApplyDepthStateObject(const DepthStateObject* state)
{
    if (state == m_Depth)
        return;
    m_Depth = static_cast<const MetalDepthState*>(state);
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::ApplyStencilStateObject(const StencilStateObject* state, int reference)
{
    // Both the object and the reference must match to skip, since one state is often used with
    // several references.
    if (state == m_Stencil && reference == m_StencilRef)
        return;
    m_Stencil = static_cast<const MetalStencilState*>(state);
    m_StencilRef = reference;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetInvertedWinding(bool on)
{
    if (on == GetInvertedWinding())
        return;
    SetInvertedWindingValue(on);
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetCullOverride(int mode)
{
    if (mode == GetCullOverride())
        return;
    SetCullOverrideValue(mode);
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetWireframe(bool on)
{
    if (on == m_Wireframe)
        return;
    m_Wireframe = on;
    // Fill mode is an encoder setting in Metal, so it is resent with the rest of the raster state.
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetNegativeScaleWinding(bool on)
{
    if (on == m_NegativeScaleWinding)
        return;
    m_NegativeScaleWinding = on;
    m_RasterDirty = true;
}

// Marks the combined matrix as stale; the product is formed in FetchObjectCameraMatrix, so several
// loads between two draws cost one multiplication.
void GfxDeviceMetal::LoadObjectMatrix(const Matrix4x4f& m)
{
    m_World = m;
    m_WorldViewDirty = true;
}

void GfxDeviceMetal::LoadCameraMatrix(const Matrix4x4f& m)
{
    m_View = m;
    BuiltinParamValues& values = GetBuiltinParamValues();
    values.Matrix(kBuiltinMatrixView) = m;
    // Uses the projection stored at this moment, so load the projection before the camera.
    MultiplyMatrices4x4(&values.Matrix(kBuiltinMatrixProjection), &m, &values.Matrix(kBuiltinMatrixViewProjection));
    // Loading a camera resets the object matrix, so an object matrix must be loaded after it.
    m_World.MakeIdentity();
    m_WorldViewDirty = true;
}

void GfxDeviceMetal::LoadProjMatrix(const Matrix4x4f& m)
{
    m_Projection = m;
    // The view-projection product is not rebuilt here; it picks up the new projection at the next
    // LoadCameraMatrix.
    GetBuiltinParamValues().Matrix(kBuiltinMatrixProjection) = m;
}

const Matrix4x4f& GfxDeviceMetal::FetchObjectCameraMatrix()
{
    if (m_WorldViewDirty)
    {
        MultiplyMatrices4x4(&m_View, &m_World, &m_WorldView);
        m_WorldViewDirty = false;
    }
    return m_WorldView;
}

// ---- surfaces ----

uint32_t MetalRenderTexturePixelFormat(int format, bool srgb)
{
    // The srgb flag matters only where a case tests it, and there the sRGB format is the linear
    // number plus one. Formats without a case give 0.
    switch (format)
    {
    case kRTFormatARGB32:
    case kRTFormatBGRA32: return srgb ? 81 : 80;
    case kRTFormatARGBHalf: return 115;
    case kRTFormatRGB565: return 40;
    case kRTFormatARGB4444: return 42;
    case kRTFormatARGB1555: return 41;
    case kRTFormatDefault: return srgb ? 71 : 70;
    case kRTFormatARGB2101010: return 90;
    case kRTFormatDefaultHDR: return 92;
    case kRTFormatARGBFloat: return 125;
    case kRTFormatRGFloat: return 105;
    case kRTFormatRGHalf: return 65;
    case kRTFormatRFloat: return 55;
    case kRTFormatRHalf: return 25;
    case kRTFormatR8: return srgb ? 11 : 10;
    case kRTFormatARGBInt: return 123;
    case kRTFormatRGInt: return 103;
    case kRTFormatRInt: return 53;
    default: return 0;
    }
}

int MetalReadbackFormat(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
    case 70:
    case 71: return kTexFormatRGBA32;
    case 115: return kTexFormatRGBAHalf;
    case 125: return kTexFormatRGBAFloat;
    // Formats 80 and 81 come through here, along with everything not listed above.
    default: return kTexFormatBGRA32;
    }
}

void MetalRegisterTexture(TextureID id, Mtl::TextureRef texture)
{
    MetalTextureEntry& entry = g_Textures[id];
    // Only the texture is replaced. An entry that already existed keeps its filter, wrap and
    // anisotropy, so uploading again does not lose sampler settings.
    entry.texture = std::move(texture);
    if (NativeTextureMapExists())
        NativeTextureSet(id, &entry);
}

// Pointers from MetalFindTexture for this id are invalid afterwards. An id that was never
// registered is ignored by the map.
void MetalForgetTexture(TextureID id)
{
    g_Textures.erase(id);
    if (NativeTextureMapExists())
        NativeTextureErase(id);
}

// The pointer stays valid while other ids come and go, until this id itself is forgotten.
MetalTextureEntry* MetalFindTexture(TextureID id)
{
    auto found = g_Textures.find(id);
    return found != g_Textures.end() ? &found->second : nullptr;
}

RenderSurfaceMetal* MetalNewBackBufferSurface(bool color, const MetalSurfaceDescription& description)
{
    // Makes a record without storage; its textures come later, for instance through
    // CopySurfaceHolder.
    return MetalInitSurfaceRecord(nullptr, color, 0, description, kSurfaceFlagNoStorage);
}

// Fills the given record, or allocates one when it is null, which the caller must then release
// with MetalFreeSurfaceRecord.
RenderSurfaceMetal* MetalInitSurfaceRecord(RenderSurfaceMetal* record, bool color, TextureID id,
                                           const MetalSurfaceDescription& description, uint32_t flags)
{
    if (record == nullptr)
        record = OLVEX_NEW(RenderSurfaceMetal, kMemGfxDevice)();
    record->colorSurface = color ? 1 : 0;
    record->width = description.width;
    record->height = description.height;
    record->volumeDepth = 1;
    record->backBuffer = description.backBuffer != 0 ? 1 : 0;
    // Without storage the id, sample count and remaining flags passed in are ignored: the record
    // gets id 0, one sample and this single flag.
    if (flags & kSurfaceFlagNoStorage)
    {
        record->textureId = 0;
        record->samples = 1;
        record->flags = kSurfaceFlagNoStorage;
        return record;
    }
    record->flags = flags;
    // A request for 8 samples becomes 4, and 0 becomes 1.
    record->samples = std::clamp(description.samples, 1, 4);
    record->textureId = id;
    return record;
}

TextureID MetalWrapShellTexture(RenderSurfaceMetal* record, Mtl::TextureRef texture)
{
    // Nothing is registered for a null texture; the caller gets back the id the record already
    // had, or 0.
    if (texture == nullptr)
        return record != nullptr ? record->textureId : 0;
    TextureID id = record != nullptr ? record->textureId : 0;
    // Id 0 means none was assigned, so the device supplies one. It is returned but not written
    // into the record.
    if (id == 0 && HasGfxDevice())
        id = CurrentGfxDevice().NextTextureId();
    MetalRegisterTexture(id, std::move(texture));
    return id;
}

void MetalFreeSurfaceRecord(RenderSurfaceBase* record)
{
    // The cast to the Metal type makes the delete run its destructor, which releases the texture
    // references it holds.
    if (record != nullptr)
        OLVEX_DELETE(AsMetal(record), kMemGfxDevice);
}

// Creates the Metal texture for a record whose size, samples and flags are already filled in, plus
// a resolve texture for multisampled colour.
RenderSurfaceMetal* GfxDeviceMetal::NewSurfaceTexture(RenderSurfaceMetal* record, int dimension, uint32_t pixelFormat)
{
    auto d = NewOf<Mtl::TextureDescriptor>(kClassTexture);
    d->SetTextureType(dimension == 4 ? Mtl::kTextureTypeCube
                      : record->samples < 2 ? Mtl::kTextureType2D
                                            : Mtl::kTextureType2DMultisample);
    d->SetWidth(uint32_t(record->width));
    d->SetHeight(uint32_t(record->height));
    d->SetDepth(1);
    d->SetPixelFormat(pixelFormat);
    d->SetArrayLength(1);
    d->SetMipmapLevelCount((record->flags & kSurfaceFlagMips) ? uint32_t(CalcMipCount(record->width, record->height, 1)) : 1);
    d->SetSampleCount(uint32_t(std::min(record->samples, 4)));
    record->texture = m_Device->NewTextureWithDescriptor(*d);
    // Surfaces with id 0 cannot be found by id and are reachable through their record alone.
    if (record->texture != nullptr && record->textureId != 0)
        MetalRegisterTexture(record->textureId, record->texture);
    record->second.reset();
    // Depth surfaces are left out, which keeps second free for the stencil texture that
    // MakeDepthSurface may add.
    if (record->samples > 1 && record->colorSurface)
    {
        // Copying the descriptor keeps size, format and mip count equal to those of the
        // multisampled texture, so the two can be paired in a resolve.
        auto resolve = d->CopyWithZone();
        resolve->SetSampleCount(1);
        resolve->SetTextureType(dimension == 4 ? Mtl::kTextureTypeCube : Mtl::kTextureType2D);
        record->second = m_Device->NewTextureWithDescriptor(*resolve);
    }
    return record;
}

RenderSurfaceBase* GfxDeviceMetal::MakeColorSurface(TextureID id, int width, int height, int samples, int volumeDepth,
                                                    int dimension, int format, uint32_t flags)
{
    const MetalSurfaceDescription description = {width, height, 1, samples, 0};
    RenderSurfaceMetal* record = MetalInitSurfaceRecord(nullptr, true, id, description, flags);
    record->dimension = dimension;
    record->format = format;
    // The record still carries size, dimension and format, but no texture is made.
    if (flags & kSurfaceFlagNoStorage)
        return record;
    return NewSurfaceTexture(record, dimension, MetalRenderTexturePixelFormat(format, (flags & kSurfaceFlagSRGB) != 0));
}

RenderSurfaceBase* GfxDeviceMetal::MakeDepthSurface(TextureID id, int width, int height, int samples, int dimension,
                                                    int depthFormat, uint32_t flags)
{
    const MetalSurfaceDescription description = {width, height, 1, samples, 0};
    RenderSurfaceMetal* record = MetalInitSurfaceRecord(nullptr, false, id, description, flags);
    record->dimension = dimension;
    record->format = depthFormat;
    if (flags & kSurfaceFlagNoStorage)
        return record;
    // Any nonzero depth format becomes 32-bit float depth. Format 0 passes pixel format 0, which
    // BeginRenderPass later leaves unattached.
    NewSurfaceTexture(record, dimension, depthFormat != 0 ? uint32_t(Mtl::kPixelFormatDepth32Float) : 0u);
    // Format 2 also wants stencil, which lives in a texture of its own, held in second.
    if (depthFormat == 2 && record->texture != nullptr)
    {
        // Works on a copy so that changing the pixel format leaves the depth texture's descriptor
        // alone. Size, type and sample count carry over, as attachments of one pass must agree.
        Mtl::TextureDescriptor stencil = record->texture->Descriptor();
        auto copy = std::make_shared<Mtl::TextureDescriptor>(stencil)->CopyWithZone();
        copy->SetPixelFormat(Mtl::kPixelFormatStencil8);
        record->second = m_Device->NewTextureWithDescriptor(*copy);
    }
    return record;
}

void GfxDeviceMetal::DropRenderSurface(RenderSurfaceBase* surface)
{
    // Back buffer surfaces are members of the device and must not be deleted here.
    if (surface == nullptr || surface->backBuffer)
        return;
    if (surface->textureId != 0)
    {
        // Also empties the binding slots that hold this id, which MetalForgetTexture alone does
        // not do.
        DropTexture(surface->textureId);
        MetalForgetTexture(surface->textureId);
    }
    MetalFreeSurfaceRecord(surface);
}

void GfxDeviceMetal::MergeMsaaColor(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    RenderSurfaceMetal* from = AsMetal(source);
    RenderSurfaceMetal* to = AsMetal(destination);
    if (from == nullptr || to == nullptr || from->second == nullptr)
        return;
    // No pixels are copied: the pass already resolved into second when it ended, and the
    // destination now shares that texture. A source without a resolve texture leaves the
    // destination as it was.
    to->texture = from->second;
    // Registers again so that binding by id finds the new texture.
    if (to->textureId != 0)
        MetalRegisterTexture(to->textureId, to->texture);
}

void GfxDeviceMetal::DropSurfaceContents(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        surface->pendingLoadAction = 2;
}

RenderSurfaceBase* GfxDeviceMetal::MakeSurfaceHolder(bool) { return OLVEX_NEW(RenderSurfaceMetal, kMemGfxDevice)(); }

void GfxDeviceMetal::CopySurfaceHolder(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // Copies the base fields, including id, size and the backBuffer mark. The two textures belong
    // to the derived type and follow below; both surfaces then share them.
    static_cast<RenderSurfaceBase&>(*destination) = *source;
    AsMetal(destination)->texture = static_cast<const RenderSurfaceMetal*>(source)->texture;
    AsMetal(destination)->second = static_cast<const RenderSurfaceMetal*>(source)->second;
}

void GfxDeviceMetal::FreeSurfaceHolder(RenderSurfaceBase* holder) { MetalFreeSurfaceRecord(holder); }

// ---- textures and samplers ----

uint32_t MetalTexturePixelFormat(int format, bool srgb)
{
    // sRGB variants directly follow their linear format in numbering, so adding s selects them.
    const uint32_t s = srgb ? 1 : 0;
    switch (format)
    {
    case kTexFormatAlpha8: return 1;
    case kTexFormatARGB4444:
    case kTexFormatRGBA4444: return 42;
    // Three of these layouts have no format of their own here and share that of RGBA32.
    // MetalUploadFormat must convert their pixels, so the two switches have to change together.
    case kTexFormatRGB24:
    case kTexFormatARGB32:
    case kTexFormatBGR24:
    case kTexFormatRGBA32: return 70 + s;
    case kTexFormatARGBFloat:
    case kTexFormatRGBAFloat: return 125;
    case kTexFormatRGB565: return 40;
    case kTexFormatR16: return 20;
    case kTexFormatBGRA32: return 80 + s;
    case kTexFormatRHalf: return 25;
    case kTexFormatRGHalf: return 65;
    case kTexFormatRGBAHalf: return 115;
    case kTexFormatRFloat: return 55;
    case kTexFormatRGFloat: return 105;
    case kTexFormatPVRTC_RGB2: return 160 + s;
    case kTexFormatPVRTC_RGBA2: return 164 + s;
    case kTexFormatPVRTC_RGB4: return 162 + s;
    case kTexFormatPVRTC_RGBA4: return 166 + s;
    case kTexFormatEAC_R: return 170;
    case kTexFormatEAC_R_SIGNED: return 172;
    case kTexFormatEAC_RG: return 174;
    case kTexFormatEAC_RG_SIGNED: return 176;
    case kTexFormatETC2_RGB: return 180 + s;
    case kTexFormatETC2_RGBA1: return 182 + s;
    case kTexFormatETC2_RGBA8: return 178 + s;
    default: return 0;
    }
}

int MetalUploadFormat(int format)
{
    // Names the layout the pixels must have before upload; a result equal to the input means no
    // conversion.
    switch (format)
    {
    case kTexFormatARGB4444: return kTexFormatRGBA4444;
    case kTexFormatRGB24:
    case kTexFormatARGB32:
    case kTexFormatBGR24: return kTexFormatRGBA32;
    case kTexFormatARGBFloat: return kTexFormatRGBAFloat;
    default: return format;
    }
}

namespace
{
// Relies on the four PVRTC values being consecutive in the enum.
bool IsPvrtc(int format) { return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4; }

// Gives the edge length of the smallest mip level to keep for a format; UploadTexture cuts the
// chain below it.
int SmallestLevel(int format, int dimension)
{
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return dimension == 4 ? 16 : 8;
    if ((format >= kTexFormatDXT1 && format <= kTexFormatDXT5) || (format >= kTexFormatETC_RGB4 && format <= kTexFormatATC_RGBA8) ||
        (format >= kTexFormatEAC_R && format <= kTexFormatETC2_RGBA8))
        return 4;
    return 1;
}
} // namespace

// Common path of the 2D, cube and 3D uploads. It expects the data face by face, each face from its
// largest level down, and for 3D each level slice by slice. A dimension of 3 means volume and 4
// means cube.
void GfxDeviceMetal::UploadTexture(TextureID id, int dimension, int format, const uint8_t* data, size_t size,
                                   size_t faceStride, int width, int height, int depth, int mipCount, int colorSpace)
{
    const uint32_t pixelFormat = MetalTexturePixelFormat(format, colorSpace != 0);
    const int uploadFormat = MetalUploadFormat(format);
    if (pixelFormat == 0 || width <= 0 || height <= 0 || data == nullptr)
    {
        OLVEX_ERROR("Metal: texture upload of an unsupported format or an empty size");
        return;
    }
    const int smallest = SmallestLevel(format, dimension);
    // Drops the levels below the smallest allowed size. A 256x256 ETC2 texture with 9 levels and a
    // smallest edge of 4 loses 2, leaving 7 and ending at 4x4. At least one level always stays.
    const int cut = mipCount - (CalcMipCount(smallest, smallest, 1) - 1);
    const int levels = std::min(std::max(cut, 1), CalcMipCount(width, height, dimension == 3 ? depth : 1));
    const uint32_t type = dimension == 3 ? Mtl::kTextureType3D : dimension == 4 ? Mtl::kTextureTypeCube : Mtl::kTextureType2D;
    MetalTextureEntry* entry = MetalFindTexture(id);
    // An upload of another size, format or level count gets a new texture: writing into the old
    // one would fall outside it.
    if (entry != nullptr && entry->texture != nullptr)
    {
        // Refers to the descriptor inside the texture, so it must not be read after the reset
        // below.
        const Mtl::TextureDescriptor& old = entry->texture->Descriptor();
        if (old.width != uint32_t(width) || old.height != uint32_t(height) || old.pixelFormat != pixelFormat ||
            old.mipmapLevelCount != uint32_t(levels) || old.textureType != type ||
            (type == Mtl::kTextureType3D && old.depth != uint32_t(depth)))
            entry->texture.reset();
    }
    if (entry == nullptr || entry->texture == nullptr)
    {
        auto d = NewOf<Mtl::TextureDescriptor>(kClassTexture);
        d->SetWidth(uint32_t(width));
        d->SetHeight(uint32_t(height));
        d->SetDepth(uint32_t(std::max(depth, 1)));
        d->SetPixelFormat(pixelFormat);
        d->SetArrayLength(1);
        d->SetMipmapLevelCount(uint32_t(levels));
        d->SetTextureType(type);
        Mtl::TextureRef texture = m_Device->NewTextureWithDescriptor(*d);
        // Forgetting the id avoids an entry that exists without a texture.
        if (texture == nullptr)
        {
            MetalForgetTexture(id);
            return;
        }
        MetalRegisterTexture(id, texture);
        entry = MetalFindTexture(id);
    }
    Mtl::Texture& texture = *entry->texture;
    const int slices = dimension == 4 ? 6 : 1;
    const uint8_t* end = data + size;
    for (int s = 0; s < slices; ++s)
    {
        // Each face starts at its own multiple of faceStride, so levels cut from the end of one
        // face do not shift the next.
        const uint8_t* source = data + size_t(s) * faceStride;
        std::vector<uint8_t> converted;
        for (int t = 0; t < levels; ++t)
        {
            // Levels of uneven textures stop at 1 on the short side: 256x16 at level 6 is 4x1.
            const int w = std::max(width >> t, 1), h = std::max(height >> t, 1);
            const int d = dimension == 3 ? std::max(depth >> t, 1) : 1;
            const size_t rowBytes = size_t(TextureLevelSize(w, 1, uploadFormat));
            const size_t imageBytes = size_t(TextureLevelSize(w, h, uploadFormat));
            // Measured in the source format because it moves the read position, while imageBytes
            // describes what is uploaded. RGB24, for example, is read at 3 bytes per pixel and
            // written at 4.
            const size_t sourceImage = size_t(TextureLevelSize(w, h, format));
            for (int z = 0; z < d; ++z)
            {
                // The device stops at the end of the bytes it is given.
                if (source + sourceImage > end)
                {
                    // Levels written before this point stay in the texture.
                    OLVEX_ERROR("Metal: texture upload data ends before its last level");
                    return;
                }
                const uint8_t* bytes = source;
                if (uploadFormat != format)
                {
                    converted.assign(imageBytes, 0);
                    // The const_cast is there because ImageView takes a writable pointer; this
                    // side of the blit is only read.
                    ImageBuffer::BlitFrom(ImageView(w, h, int(rowBytes), TextureFormat(uploadFormat), converted.data()),
                                          ImageView(w, h, int(TextureLevelSize(w, 1, format)), TextureFormat(format),
                                                    const_cast<uint8_t*>(source)),
                                          0);
                    bytes = converted.data();
                }
                const bool pvrtc = IsPvrtc(uploadFormat);
                // Metal wants 0 for the row and image strides of PVRTC data, which is not stored
                // in rows.
                texture.ReplaceRegion(Mtl::Region{{0, 0, uint32_t(z)}, {uint32_t(w), uint32_t(h), 1}}, uint32_t(t), uint32_t(s),
                                      bytes, pvrtc ? 0 : rowBytes, pvrtc ? 0 : imageBytes);
                source += sourceImage;
            }
        }
    }
}

void GfxDeviceMetal::UploadTexture2DLevels(TextureID id, int dimension, const uint8_t* data, size_t size, int width,
                                           int height, int format, int mipCount, uint32_t, int, int colorSpace)
{
    // A zero size is skipped quietly here, whereas UploadTexture would log an error.
    if (width == 0 || height == 0)
        return;
    UploadTexture(id, dimension, format, data, size, 0, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadCubemapFaces(TextureID id, const uint8_t* data, size_t size, size_t faceBytes, int edge,
                                        int format, int mipCount, uint32_t, int colorSpace)
{
    UploadTexture(id, 4, format, data, size, faceBytes, edge, edge, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3DLevels(TextureID id, const uint8_t* data, size_t size, int width, int height,
                                           int depth, int format, int mipCount, uint32_t)
{
    // Volume textures are uploaded as linear; the final 0 is the colour space.
    UploadTexture(id, 3, format, data, size, 0, width, height, depth, mipCount, 0);
}

// Writes into an existing texture and never creates one. The format given must lead to the same
// pixel layout the texture was created with, as the two are not compared.
void GfxDeviceMetal::UploadTexture2DRegion(TextureID id, const uint8_t* data, size_t size, int mip, int x, int y,
                                           int width, int height, int format, int colorSpace)
{
    MetalTextureEntry* entry = MetalFindTexture(id);
    if (entry == nullptr || entry->texture == nullptr || data == nullptr || width <= 0 || height <= 0 || mip < 0)
        return;
    // The region is written at the level named, converted to the texture's upload format.
    const int uploadFormat = MetalUploadFormat(format);
    const size_t rowBytes = size_t(TextureRowBytes(width, TextureFormat(uploadFormat)));
    const size_t sourceRow = size_t(TextureRowBytes(width, TextureFormat(format)));
    // Checked before any read, so a short buffer leaves the texture unchanged.
    if (sourceRow * size_t(height) > size)
    {
        OLVEX_ERROR("Metal: region upload with fewer bytes than its rectangle");
        return;
    }
    std::vector<uint8_t> converted;
    const uint8_t* bytes = data;
    if (uploadFormat != format)
    {
        converted.assign(rowBytes * size_t(height), 0);
        ImageBuffer::BlitFrom(ImageView(width, height, int(rowBytes), TextureFormat(uploadFormat), converted.data()),
                              ImageView(width, height, int(sourceRow), TextureFormat(format), const_cast<uint8_t*>(data)), 0);
        bytes = converted.data();
    }
    entry->texture->ReplaceRegion(Mtl::Region{{uint32_t(x), uint32_t(y), 0}, {uint32_t(width), uint32_t(height), 1}},
                                  uint32_t(mip), bytes, rowBytes);
}

void GfxDeviceMetal::DropTexture(TextureID id)
{
    MetalForgetTexture(id);
    // Ids can be handed out again. A slot still holding the old one would make BindTextureUnit
    // skip the new texture as already bound.
    for (auto& stage : m_BoundTextures)
        for (TextureID& bound : stage)
            if (bound == id)
                bound = TextureID(-1);
}

void* GfxDeviceMetal::QueryNativeTexture(TextureID id)
{
    MetalTextureEntry* entry = MetalFindTexture(id);
    // A plain pointer without ownership, valid while the entry keeps its texture.
    return entry != nullptr ? entry->texture.get() : nullptr;
}

Mtl::SamplerStateRef GfxDeviceMetal::SamplerFor(uint8_t filter, uint8_t wrap, uint8_t anisotropy)
{
    // Packs one setting per byte: filter 1, wrap 1 and anisotropy 4 give 1 + 256 + 262144 =
    // 262401.
    const uint32_t key = uint32_t(filter) | uint32_t(wrap) << 8 | uint32_t(anisotropy) << 16;
    auto found = m_Samplers.find(key);
    if (found != m_Samplers.end())
        return found->second;
    auto d = NewOf<Mtl::SamplerDescriptor>(kClassSampler);
    // Filter 0 is nearest, 1 is linear within a level, and 2 also blends between mip levels.
    const uint32_t minMag = filter == 0 ? Mtl::kSamplerMinMagFilterNearest : Mtl::kSamplerMinMagFilterLinear;
    d->SetMinFilter(minMag);
    d->SetMagFilter(minMag);
    d->SetMipFilter(filter == 2 ? Mtl::kSamplerMipFilterLinear : Mtl::kSamplerMipFilterNearest);
    // 0 leaves the descriptor's default; larger values are capped at 16, the limit reported in the
    // caps.
    if (anisotropy != 0)
        d->SetMaxAnisotropy(std::min<uint32_t>(anisotropy, 16));
    const uint32_t address = wrap == 0 ? Mtl::kSamplerAddressModeRepeat : Mtl::kSamplerAddressModeClampToEdge;
    d->SetRAddressMode(address);
    d->SetTAddressMode(address);
    d->SetSAddressMode(address);
    char label[64];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", int(filter), int(wrap));
    d->SetLabel(label);
    Mtl::SamplerStateRef state = m_Device->NewSamplerStateWithDescriptor(*d);
    // Kept in the map for reuse, so each combination of settings is created once.
    m_Samplers.emplace(key, state);
    return state;
}

void GfxDeviceMetal::ApplySamplerSettings(TextureID id, int, int filter, int wrap, int aniso, float, bool hasMips, int)
{
    MetalTextureEntry* entry = MetalFindTexture(id);
    // Settings live in the texture's entry, so they are lost if this runs before the texture is
    // registered. The sampler object itself is made at bind time.
    if (entry == nullptr)
        return;
    entry->filter = uint8_t(std::clamp(filter, 0, 2));
    entry->wrap = uint8_t(std::clamp(wrap, 0, 1));
    entry->anisotropy = uint8_t(std::clamp(aniso, 0, 255));
    entry->flags = hasMips ? 1 : 0;
}

// Returns false only for an unknown id. Stage 1 is the vertex stage and 2 the fragment stage;
// other stages bind nothing and still return true.
bool GfxDeviceMetal::BindTexture(int stage, int unit, int samplerUnit, TextureID id)
{
    MetalTextureEntry* entry = MetalFindTexture(id);
    if (entry == nullptr)
        return false;
    Mtl::SamplerStateRef sampler = SamplerFor(entry->filter, entry->wrap, entry->anisotropy);
    // Without an open pass the calls are lost; a draw rebinds every unit after ForgetCachedState.
    if (g_Metal.encoder == nullptr || g_Metal.passState != 1)
        return true;
    if (stage == 1)
    {
        g_Metal.encoder->SetVertexTexture(entry->texture, uint32_t(unit));
        g_Metal.encoder->SetVertexSamplerState(sampler, uint32_t(samplerUnit));
    }
    else if (stage == 2)
    {
        g_Metal.encoder->SetFragmentTexture(entry->texture, uint32_t(unit));
        g_Metal.encoder->SetFragmentSamplerState(sampler, uint32_t(samplerUnit));
    }
    return true;
}

void GfxDeviceMetal::BindTextureUnit(int stage, int count, const TextureBindingRecord* records)
{
    if (stage < 0 || stage >= 6)
        return;
    for (int i = 0; i < count; ++i)
    {
        const int unit = records[i].unit;
        // Skips units outside the table and those that already hold this id.
        if (unit < 0 || unit >= 32 || m_BoundTextures[stage][unit] == records[i].textureId)
            continue;
        // The slot is updated only after success, so an id that is not registered yet is tried
        // again on the next call.
        if (BindTexture(stage, unit, records[i].sampler, records[i].textureId))
            m_BoundTextures[stage][unit] = records[i].textureId;
    }
}

// ---- readback ----

void GfxDeviceMetal::RestartFrameCommandBuffer()
{
    // A committed command buffer takes no further commands, so the frame goes on in a new one
    // after a readback.
    if (g_Metal.queue != nullptr)
        g_Metal.frameBuffer = g_Metal.queue->NewCommandBuffer();
}

// Reads a rectangle, with y counted from the bottom, into pixels, top row first. It commits the
// frame's work and blocks until the GPU is done, so it is costly. Afterwards callers must restart
// the command buffer and reset the pass state.
bool GfxDeviceMetal::ReadPixels(RenderSurfaceMetal* source, int x, int y, int width, int height,
                                std::vector<uint8_t>& pixels, ImageView& view)
{
    RenderTargetSetup& setup = g_Metal.setup;
    // The frame continues after the read, so what has been drawn must be loaded when the next pass
    // opens; 0 asks for that.
    if (setup.color[0] != nullptr)
        setup.color[0]->pendingLoadAction = 0;
    if (setup.depth != nullptr)
        setup.depth->pendingLoadAction = 0;
    setup.colorLoadAction[0] = setup.depthLoadAction = 0;
    if (g_Metal.encoder != nullptr && g_Metal.encoder->IsOpen())
        g_Metal.encoder->EndEncoding();
    g_Metal.encoder.reset();
    if (g_Metal.frameBuffer != nullptr)
    {
        g_Metal.frameBuffer->Commit();
        // Until the GPU finishes, the texture may not hold the frame's drawing yet.
        g_Metal.frameBuffer->WaitUntilCompleted();
        g_Metal.frameBuffer.reset();
    }
    // Tested after the commit, so even a failed read has used up the command buffer.
    if (source == nullptr || width <= 0 || height <= 0)
        return false;
    // Multisampled textures cannot be read directly, so the resolved one is used. The colorSurface
    // test matters because second is stencil on a depth surface.
    const Mtl::TextureRef texture = source->second != nullptr && source->colorSurface ? source->second : source->texture;
    if (texture == nullptr)
        return false;
    const TextureFormat format = TextureFormat(MetalReadbackFormat(texture->PixelFormat()));
    const int rowBytes = TextureRowBytes(width, format);
    pixels.assign(size_t(rowBytes) * size_t(height), 0);
    // Turns a bottom-based y into Metal's top row: with a height of 1080, y 0 and height 100 start
    // at row 980. A rectangle that reaches above the top gives a negative value and is refused.
    const int top = int(texture->Height()) - y - height;
    if (x < 0 || top < 0 ||
        !texture->GetBytes(pixels.data(), size_t(rowBytes),
                           Mtl::Region{{uint32_t(x), uint32_t(top), 0}, {uint32_t(width), uint32_t(height), 1}}, 0))
        return false;
    // The view points into pixels, so the caller must keep that vector alive and unchanged while
    // using it.
    view = ImageView(width, height, rowBytes, format, pixels.data());
    return true;
}

bool GfxDeviceMetal::ReadPixelsToImage(int x, int y, int width, int height, void* destination)
{
    std::vector<uint8_t> pixels;
    ImageView read;
    // Reads the back buffer, not whichever target is currently set.
    const bool ok = destination != nullptr && ReadPixels(&m_BackColor, x, y, width, height, pixels, read);
    if (ok)
    {
        FlipImageView(read);
        // The destination must hold 4 * width * height bytes, as rows are written without padding.
        ImageBuffer::BlitFrom(ImageView(width, height, 4 * width, kTexFormatRGBA32, destination), read, 0);
    }
    RestartFrameCommandBuffer();
    // The encoder is gone, so the next draw or clear has to open a new pass.
    g_Metal.passState = 0;
    ForgetCachedState();
    return ok;
}

bool GfxDeviceMetal::ReadTargetIntoImage(ImageView& image, int x, int y, int width, int height, int destinationX,
                                         int destinationY)
{
    std::vector<uint8_t> pixels;
    ImageView read;
    const bool ok = ReadPixels(AsMetal(g_Metal.setup.color[0]), x, y, width, height, pixels, read);
    if (ok)
    {
        // Address of the first destination pixel: with 1024 bytes per row and 4 bytes per pixel,
        // position (10, 2) is 2048 + 40 = 2088 bytes in.
        uint8_t* start = image.GetPixels() + ptrdiff_t(image.GetRowBytes()) * destinationY +
                         TextureLevelSize(destinationX, 1, image.GetFormat());
        FlipImageView(read);
        // Uses the row size of the whole image, so pixels beside the rectangle are stepped over
        // and kept.
        ImageBuffer::BlitFrom(ImageView(width, height, image.GetRowBytes(), image.GetFormat(), start), read, 0);
    }
    g_Metal.passState = 0;
    RestartFrameCommandBuffer();
    ForgetCachedState();
    return ok;
}

void GfxDeviceMetal::GrabTargetIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width,
                                           int height)
{
    // Without an open pass there is no current drawing to grab.
    if (g_Metal.passState != 1 || color == nullptr)
        return;
    // Fetched now because EndRenderPass clears the setup's surfaces.
    RenderSurfaceMetal* source = AsMetal(g_Metal.setup.color[0]);
    RenderSurfaceMetal* destination = AsMetal(color);
    if (source == nullptr || destination->texture == nullptr)
        return;
    const Mtl::TextureRef from = source->second != nullptr ? source->second : source->texture;
    if (from == nullptr)
        return;
    // Equal formats allow a copy on the GPU; otherwise the pixels go through the CPU, which waits
    // for the frame's work so far.
    if (from->PixelFormat() == destination->texture->PixelFormat())
    {
        // Ending the pass stores or resolves the drawing into the texture being copied, and frees
        // the command buffer for a blit encoder.
        EndRenderPass();
        if (g_Metal.frameBuffer != nullptr)
            if (Mtl::BlitCommandEncoderRef blit = g_Metal.frameBuffer->NewBlitCommandEncoder())
            {
                // Both paths count y from the bottom, as the caller does.
                const int top = int(from->Height()) - y - height;
                blit->CopyFromTexture(from, 0, 0, Mtl::Origin{uint32_t(x), uint32_t(std::max(top, 0)), 0},
                                      Mtl::Size{uint32_t(width), uint32_t(height), 1}, destination->texture, 0, 0,
                                      Mtl::Origin{0, 0, 0});
                blit->EndEncoding();
            }
    }
    else
    {
        std::vector<uint8_t> pixels;
        ImageView read;
        if (ReadPixels(source, x, y, width, height, pixels, read))
        {
            // Converted to the destination's own pixel format, not always to half floats.
            const TextureFormat format = TextureFormat(MetalReadbackFormat(destination->texture->PixelFormat()));
            ImageBuffer converted(width, height, format);
            // No vertical flip: source and destination are both Metal textures with the top row
            // first.
            ImageBuffer::BlitFrom(converted, read, 0);
            destination->texture->ReplaceRegion(Mtl::Region{{0, 0, 0}, {uint32_t(width), uint32_t(height), 1}}, 0, 0,
                                                converted.GetPixels(), size_t(converted.GetRowBytes()),
                                                size_t(converted.GetRowBytes()) * size_t(height));
        }
        RestartFrameCommandBuffer();
    }
    // Both paths leave no open encoder, so nothing cached as bound still holds.
    g_Metal.passState = 0;
    ForgetCachedState();
}

// ---- labels ----

void GfxDeviceMetal::LabelTexture(TextureID id, const char* name)
{
    MetalTextureEntry* entry = MetalFindTexture(id);
    if (entry != nullptr && entry->texture != nullptr && name != nullptr)
        entry->texture->SetLabel(name);
}

void GfxDeviceMetal::LabelRenderSurface(RenderSurfaceBase* surface, const char* name)
{
    RenderSurfaceMetal* s = AsMetal(surface);
    // Surfaces without storage are skipped, as their textures were not made for the record.
    if (s == nullptr || name == nullptr || (s->flags & kSurfaceFlagNoStorage))
        return;
    if (s->texture != nullptr)
        s->texture->SetLabel(name);
    // The resolve or stencil texture gets the same name as the main one.
    if (s->second != nullptr)
        s->second->SetLabel(name);
}
