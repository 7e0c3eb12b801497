#pragma once
// GfxDeviceMetal: the GfxDevice that draws through Metal (Platform/Metal). Made by the backend
// factory for renderer kind 16 (RegisterMetalDeviceFactory) when the shell has a Metal device;
// on Linux that is the recording device of Platform/Metal, or none (GLES is chosen then).
//
// Built: creation and the capability survey, the frame's command buffer and the shell's frame
// hooks, render targets and lazily opened passes (load and store actions, clears as load
// actions), viewport and scissor with the back-buffer flip, state interning, pipelines and
// depth-stencil states cached per key, buffer draws, programs compiled from Metal source, the
// constant-buffer ring with per-draw matrices, static and triple-buffered dynamic buffers,
// render surfaces (multisample resolve, depth with a separate stencil texture), the display's
// surface records, 2D/cube/3D texture uploads with format conversion and level cuts, region
// uploads, samplers and texture bindings, readback of the back buffer and of the current target,
// grabs into textures, labels.
// Refused with an error rather than encoded: a draw whose pipeline Metal refused, whose
// constants exceed one ring buffer, or whose stride does not fit a byte.
// Not built: parameter blocks (slot 45).
//
// Threads: the rendering thread (the main thread); completion handlers write the last completed
// frame from whichever thread completes the command buffer.

#include "Platform/Metal/MetalLayer.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/RenderStates.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

// The Metal layout of a render surface: the common fields, then the texture rendered into
// (multisampled when samples > 1) and a second one: the resolve texture of a multisampled colour
// surface, or the stencil texture of a depth surface.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    Mtl::TextureRef texture;
    Mtl::TextureRef second;
};

// What the shell gives the Metal device. Null members answer nothing.
struct MetalFrameStats
{
    int32_t drawCalls, batches, primitives, vertices, renderTargetChanges;
    uint32_t frame;
};
struct MetalShellHooks
{
    // Starts rendering on the main display and answers the screen size it asked for.
    void (*initMainDisplayRendering)(uint32_t* width, uint32_t* height) = nullptr;
    Mtl::CommandQueueRef (*commandQueue)() = nullptr;
    // The display takes its next drawable.
    void (*startFrameRendering)() = nullptr;
    RenderSurfaceBase* (*systemColorSurface)() = nullptr;
    RenderSurfaceBase* (*systemDepthSurface)() = nullptr;
    void (*presentCallback)(const MetalFrameStats& stats) = nullptr;
    int (*physicalMemoryMB)() = nullptr;
    // iOS 8.1 and later no longer exchange the stencil faces under a flipped projection.
    bool (*systemVersionAtLeast81)() = nullptr;
};
void SetMetalShellHooks(const MetalShellHooks& hooks);
// A clear inside an open or ended pass draws a quad over the viewport; the rendering area, which
// owns the clear shader, installs the drawing.
typedef void (*MetalClearQuadHook)(int flags, const float color[4]);
void SetMetalClearQuadHook(MetalClearQuadHook hook);
MetalClearQuadHook GetMetalClearQuadHook();
const MetalShellHooks& GetMetalShellHooks();

// A texture id's Metal texture and its sampler key.
struct MetalTextureEntry
{
    Mtl::TextureRef texture;
    uint8_t filter = 0, wrap = 0, anisotropy = 0, flags = 0;
};

class GfxDeviceMetal;

// A program of Metal source: the library function "xlatMtlMain" of one stage (1 vertex,
// 2 fragment); none, and not supported, when the source did not compile.
class GpuProgramMetal : public GpuProgram
{
public:
    // Compiles a "metal_vs"/"metal_fs" blob: the source starts after the tag and one separator.
    static GpuProgramMetal* Create(const char* blob);
    void ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* values) override;
    int Stage() const { return m_Stage; }
    const Mtl::FunctionRef& Function() const { return m_Function; }
    std::string label;

private:
    bool Compile(const char* blob);
    bool LoadFunction(const std::string& source, const char* entry);
    Mtl::FunctionRef m_Function;
    int m_Stage = 2;
};
// Makes CreateGpuProgram build Metal programs (RegisterMetalDeviceFactory calls it).
void RegisterMetalProgramBuilder();
// Compiles a library, printing the compiler's messages and the whole source on an error.
Mtl::LibraryRef MetalCompileLibrary(const std::string& source);

// The ring of constant buffers: four 512 KiB buffers; every draw's blocks are reserved at the
// write offset, bound at index 0 and copied forward for the next draw.
struct MetalConstantBufferRing
{
    static constexpr size_t kBufferSize = 524288;
    Mtl::BufferRef buffers[4];
    uint32_t frames[4] = {};
    int slot = 0;
    uint8_t* contents = nullptr;
    size_t writeOffset = 0;
    size_t pending = 0;
    size_t blockOffset[6] = {};
    // The blocks of the current draw did not fit one buffer: the draw is refused.
    bool oversized = false;

    void NextBuffer(Mtl::Device& device, uint32_t frame, uint32_t lastCompleted);
    void ResetBlocks();
    void ReserveBlock(int stage, size_t size);
    void AlignPending(Mtl::Device& device, uint32_t frame, uint32_t lastCompleted);
    void CommitBlocks(Mtl::Device& device, uint32_t frame, uint32_t lastCompleted);
    Mtl::Buffer* Current() const { return buffers[slot].get(); }
};

// An index or vertex buffer: one Metal copy (static) or three rotated per frame (dynamic).
template <typename Base>
class BufferMetalImpl : public Base
{
public:
    Mtl::BufferRef copies[3];
    int usage = -1, flags = 0, current = 0;
    size_t size = 0;
    int lastWriteFrame = -1;
    bool dynamic = false;
    Mtl::BufferRef Current() const { return copies[current]; }
};
using IndexBufferMetal = BufferMetalImpl<IndexBuffer>;
using VertexBufferMetal = BufferMetalImpl<VertexBuffer>;

class VertexDeclarationMetal : public VertexDeclaration
{
public:
    VertexChannelLayout layout;
};

// What a pipeline state is made of; compared as raw bytes.
struct MetalPipelineKey
{
    const void* programs[2];
    const void* declaration;
    const void* blend;
    ChannelBindingMask channels;
    uint8_t strides[4];
    uint32_t colorFormats[8];
    uint32_t depthFormat, stencilFormat;
    uint32_t samples;
    uint8_t depthWrite, stencilPresent, defaultAttribute, reserved;
};

// ---- creation and the shell's frame hooks ----
GfxDeviceMetal* CreateGfxDeviceMetal();
// Kind 16 makes this device; every other kind goes to the factory registered before.
void RegisterMetalDeviceFactory();

void MetalStartDisplayFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void MetalResetDefaultSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void MetalSetTargetsState(const RenderTargetSetup* setup);
Mtl::CommandBufferRef MetalFrameCommandBuffer();
// Detaches the frame's command buffer with a completion handler that stores the frame as the
// last completed one; the shell commits it.
Mtl::CommandBufferRef MetalTakeFrameCommandBuffer();
uint32_t MetalFrameCounter();
uint32_t MetalLastCompletedFrame();

// ---- textures and surface records the shell builds ----
void MetalRegisterTexture(TextureID id, Mtl::TextureRef texture);
void MetalForgetTexture(TextureID id);
MetalTextureEntry* MetalFindTexture(TextureID id);
struct MetalSurfaceDescription
{
    int32_t width, height, depth, samples, backBuffer;
};
RenderSurfaceMetal* MetalInitSurfaceRecord(RenderSurfaceMetal* record, bool color, TextureID id,
                                           const MetalSurfaceDescription& description, uint32_t flags);
RenderSurfaceMetal* MetalNewBackBufferSurface(bool color, const MetalSurfaceDescription& description);
TextureID MetalWrapShellTexture(RenderSurfaceMetal* record, Mtl::TextureRef texture);
void MetalFreeSurfaceRecord(RenderSurfaceBase* record);

// Pixel formats of the tables.
uint32_t MetalRenderTexturePixelFormat(int renderTextureFormat, bool srgb);
uint32_t MetalTexturePixelFormat(int textureFormat, bool srgb);
int MetalUploadFormat(int textureFormat);
int MetalReadbackFormat(uint32_t pixelFormat);

struct MetalBlendState : BlendStateObject
{
    BlendDescription d;
};
struct MetalDepthState : DepthStateObject
{
    DepthDescription d;
};
struct MetalStencilState : StencilStateObject
{
    StencilDescription d;
};
struct MetalRasterState : RasterStateObject
{
    RasterDescription d;
};

// The draw of the shell's target texture over the display's colour surface. One record, kept by
// the shell; the library and quad are made at the first Prepare, the pipeline again only when
// the target's pixel format changes.
struct MetalFinalBlit
{
    Mtl::FunctionRef vertex, fragment;
    Mtl::BufferRef quad, indices;
    Mtl::VertexDescriptorRef vertexDescriptor;
    Mtl::RenderPipelineStateRef pipeline;
    uint32_t pipelineFormat = 0;
    RenderSurfaceBase* target = nullptr;
    bool compiled = false;
    // Draws skipped because no pipeline could be made.
    int skipped = 0;

    static bool Prepare(MetalFinalBlit& blit, GfxDeviceMetal& device, RenderSurfaceBase* target);
    static void Draw(MetalFinalBlit& blit, GfxDeviceMetal& device, TextureID texture);
};

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    explicit GfxDeviceMetal(Mtl::DeviceRef device);
    ~GfxDeviceMetal() override;

    Mtl::Device& MetalDevice() { return *m_Device; }
    // 0 targets set, 1 encoder open, 2 encoder ended.
    int PassState() const;
    Mtl::RenderCommandEncoderRef Encoder() const;

    void ForgetCachedState() override;
    void ClearTarget(int flags, const float* color, float depth, int stencil) override;
    void SetFlipProjectionY(bool flip) override;
    BlendStateObject* MakeBlendStateObject(const BlendDescription& d) override;
    DepthStateObject* MakeDepthStateObject(const DepthDescription& d) override;
    StencilStateObject* MakeStencilStateObject(const StencilDescription& d) override;
    RasterStateObject* MakeRasterStateObject(const RasterDescription& d) override;
    void ApplyBlendStateObject(const BlendStateObject* state) override;
    void ApplyRasterStateObject(const RasterStateObject* state) override;
    void ApplyDepthStateObject(const DepthStateObject* state) override;
    void ApplyStencilStateObject(const StencilStateObject* state, int reference) override;
    void EnableSrgbWrites(bool on) override {}
    bool SrgbWritesEnabled() override { return false; }
    void SetInvertedWinding(bool on) override;
    void SetCullOverride(int mode) override;
    void SetWireframe(bool on) override;
    bool GetWireframe() override { return m_Wireframe; }
    void LoadObjectMatrix(const Matrix4x4f& m) override;
    void LoadCameraMatrix(const Matrix4x4f& m) override;
    void LoadProjMatrix(const Matrix4x4f& m) override;
    const Matrix4x4f& FetchObjectCameraMatrix() override;
    const Matrix4x4f& FetchObjectMatrix() override { return m_World; }
    const Matrix4x4f& FetchCameraMatrix() override { return m_View; }
    const Matrix4x4f& FetchProjMatrix() override { return m_Projection; }
    const Matrix4x4f& FetchApiProjMatrix() override { return m_Projection; }
    void SetNegativeScaleWinding(bool on) override;
    void ApplyViewportRect(const GfxRect& r) override;
    GfxRect ReadViewportRect() override { return m_GivenViewport; }
    void ApplyScissorRect(const GfxRect& r) override;
    void DisableScissorRect() override;
    bool IsScissorRectOn() override { return false; }
    GfxRect ReadScissorRect() override { return m_GivenScissor; }
    void BindTextureUnit(int stage, int count, const TextureBindingRecord* records) override;
    void ApplySamplerSettings(TextureID id, int dimension, int filter, int wrap, int aniso, float mipBias, bool hasMips,
                              int colorSpace) override;
    void ApplyShaderParameterBlock(const ShaderPropertyBlock* block) override;
    bool IsProgramStageBound(int stage) override;
    void ReleaseProgramParameters(GpuProgramParameters* parameters) override;
    void DropGpuProgram(GpuProgram* program) override;
    IndexBuffer* MakeIndexBuffer() override;
    void UpdateIndexBufferData(IndexBuffer* b, int usage, int flags, size_t size, const void* data,
                               uint32_t uploadFlags) override;
    void* BeginWriteIndices(IndexBuffer* b, size_t offset, size_t count) override;
    void FinishWriteIndices(IndexBuffer* b, size_t written) override {}
    void DropIndexBuffer(IndexBuffer* b) override;
    VertexBuffer* MakeVertexBuffer() override;
    void UpdateVertexBufferData(VertexBuffer* b, int usage, int flags, size_t size, const void* data,
                                uint32_t uploadFlags) override;
    void* BeginWriteVertices(VertexBuffer* b, size_t offset, size_t count) override;
    void FinishWriteVertices(VertexBuffer* b, size_t written) override {}
    void DropVertexBuffer(VertexBuffer* b) override;
    VertexDeclaration* FetchVertexDeclaration(const VertexChannelLayout& layout) override;
    GfxDrawStats IssueBufferDraw(IndexBuffer* indices, const VertexStreamSource* streams, int streamCount,
                                 const DrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const ChannelBindingMask& channels) override;
    void ApplyExtraDepthOffset(float bias, float slopeBias) override;
    void AdoptOutsideTexture(TextureID id, void* native, int dimension) override;
    void ReleaseOutsideTexture(TextureID id) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceBase* MakeColorSurface(TextureID id, int width, int height, int samples, int volumeDepth, int dimension,
                                        int format, uint32_t flags) override;
    RenderSurfaceBase* MakeDepthSurface(TextureID id, int width, int height, int samples, int dimension, int depthFormat,
                                        uint32_t flags) override;
    void DropRenderSurface(RenderSurfaceBase* surface) override;
    void MergeMsaaColor(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DropSurfaceContents(RenderSurfaceBase* surface) override;
    RenderSurfaceBase* ActiveColorSurface(int index) override;
    RenderSurfaceBase* BackBufferDepthTarget() override;
    int GetActiveTargetCount() override;
    RenderSurfaceBase* MakeSurfaceHolder(bool color) override;
    void CopySurfaceHolder(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void FreeSurfaceHolder(RenderSurfaceBase* holder) override;
    void MarkSurface(RenderSurfaceBase* surface, int a, int b) override {}
    void UploadTexture2DLevels(TextureID id, int dimension, const uint8_t* data, size_t size, int width, int height,
                               int format, int mipCount, uint32_t uploadFlags, int usage, int colorSpace) override;
    void UploadTexture2DRegion(TextureID id, const uint8_t* data, size_t size, int mip, int x, int y, int width,
                               int height, int format, int colorSpace) override;
    void UploadCubemapFaces(TextureID id, const uint8_t* data, size_t size, size_t faceBytes, int edge, int format,
                            int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3DLevels(TextureID id, const uint8_t* data, size_t size, int width, int height, int depth,
                               int format, int mipCount, uint32_t uploadFlags) override;
    void DropTexture(TextureID id) override;
    bool CanShowFrame() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void ShowFinishedFrame() override;
    bool IsDeviceReady() override { return true; }
    void WaitForGpuIdle() override {}
    bool ReadPixelsToImage(int x, int y, int width, int height, void* destination) override;
    bool ReadTargetIntoImage(ImageView& image, int x, int y, int width, int height, int destinationX,
                             int destinationY) override;
    void GrabTargetIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;
    void SetRandomWriteAndConstants() override;
    void LabelTexture(TextureID id, const char* name) override;
    void LabelRenderSurface(RenderSurfaceBase* surface, const char* name) override;
    void DropPendingObjects() override {}
    void* NativeDeviceObject() override { return m_Device.get(); }
    void* QueryNativeTexture(TextureID id) override;
    DynamicVBO* MakeDynamicVBO() override;
    void SetShadersOnWorker(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                            const uint8_t* const* valueStreams) override;

    MetalConstantBufferRing& Ring() { return m_Ring; }
    // Where a stage's block of the current draw starts.
    uint8_t* StageBlock(int stage);
    Mtl::RenderPipelineStateRef GetPipelineState(const MetalPipelineKey& key);
    Mtl::DepthStencilStateRef GetDepthStencilState();
    size_t PipelineCount() const { return m_Pipelines.size(); }
    // Draws skipped because their pipeline was refused, or their constants did not fit.
    int SkippedDraws() const { return m_SkippedDraws; }

    // Opens the pass with no clears when none is open (draws and the constant binding call it).
    void EnsureRenderPass();
    void EndRenderPass();
    // Back-buffer surfaces standing for the display's drawable and depth.
    RenderSurfaceMetal& BackBufferColor() { return m_BackColor; }
    RenderSurfaceMetal& BackBufferDepth() { return m_BackDepth; }
    // The sampler state of a key, made once.
    Mtl::SamplerStateRef SamplerFor(uint8_t filter, uint8_t wrap, uint8_t anisotropy);
    size_t SamplerCount() const { return m_Samplers.size(); }

private:
    void UploadTexture(TextureID id, int dimension, int format, const uint8_t* data, size_t size, size_t faceStride,
                       int width, int height, int depth, int mipCount, int colorSpace);
    bool ReadPixels(RenderSurfaceMetal* source, int x, int y, int width, int height, std::vector<uint8_t>& pixels,
                    ImageView& view);
    void RestartFrameCommandBuffer();
    bool BindTexture(int stage, int unit, int samplerUnit, TextureID id);
    RenderSurfaceMetal* NewSurfaceTexture(RenderSurfaceMetal* record, int dimension, uint32_t pixelFormat);

    Mtl::DeviceRef m_Device;
    RenderSurfaceMetal m_BackColor;
    RenderSurfaceMetal m_BackDepth;
    StateObjectSet<BlendDescription, MetalBlendState> m_BlendStates;
    StateObjectSet<DepthDescription, MetalDepthState> m_DepthStates;
    StateObjectSet<StencilDescription, MetalStencilState> m_StencilStates;
    StateObjectSet<RasterDescription, MetalRasterState> m_RasterStates;
    const MetalBlendState* m_Blend = nullptr;
    const MetalRasterState* m_Raster = nullptr;
    const MetalDepthState* m_Depth = nullptr;
    const MetalStencilState* m_Stencil = nullptr;
    int m_StencilRef = -1;
    bool m_RasterDirty = true, m_DepthStencilDirty = true, m_TexturesDirty = true;
    bool m_Wireframe = false, m_NegativeScaleWinding = false;
    Matrix4x4f m_World, m_View, m_Projection, m_WorldView;
    bool m_WorldViewDirty = true;
    GfxRect m_GivenViewport = {}, m_GivenScissor = {};
    TextureID m_BoundTextures[6][32];
    std::map<uint32_t, Mtl::SamplerStateRef> m_Samplers;
    struct KeyLess
    {
        bool operator()(const MetalPipelineKey& a, const MetalPipelineKey& b) const
        {
            return std::memcmp(&a, &b, sizeof(a)) < 0;
        }
    };
    std::map<MetalPipelineKey, Mtl::RenderPipelineStateRef, KeyLess> m_Pipelines;
    std::map<uint64_t, Mtl::DepthStencilStateRef> m_DepthStencilStates;
    std::map<std::string, VertexDeclarationMetal*> m_Declarations;
    MetalConstantBufferRing m_Ring;
    GpuProgram* m_Programs[6] = {};
    GpuProgramParameters* m_Parameters[6] = {};
    Mtl::BufferRef m_DefaultAttribute;
    Mtl::BufferRef m_StreamBuffers[4];
    size_t m_StreamOffsets[4] = {};
    Mtl::RenderPipelineState* m_BoundPipeline = nullptr;
    int m_SkippedDraws = 0;
    int m_BackBufferFrame = -1;
};
