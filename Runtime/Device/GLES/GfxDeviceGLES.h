#pragma once
// GfxDeviceGLES: the OpenGL ES implementation of GfxDevice. Created directly on the main thread
// by the backend factory (RegisterGlesDeviceFactory), bound to the platform's GL context by Init,
// and from then on every GL call goes through its GlesApi.
//
// Built so far: start-up and context records, the capability survey, state objects and
// fixed-function state, matrices, viewport and scissor, texture units and samplers, clears,
// frames and present, pooled index and vertex buffers with vertex declarations and buffer draws
// (GlesBuffers.h, GlesDraw.cpp), GLSL programs (GlslProgramGLES.h), texture uploads and readback
// (GlesTextures.h), render surfaces and targets as cached framebuffers per context (GlesFramebuffer.h),
// resolves and grabs (GlesTargetCopies.h), compute buffers, programs, kernel bindings, random-write
// images, indirect draws and memory barriers (GlesCompute.cpp), transform-feedback GPU skinning
// (GlesGpuSkinning.h).
//
// Threads: the thread holding the GL context. Failures: Init answers false when the platform
// made no context; the factory then destroys the device.

#include "Runtime/Device/GLES/GlesApi.h"
#include "Runtime/Device/GLES/GlesBlitProgram.h"
#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Device/GLES/GlesContextMap.h"
#include "Runtime/Device/GLES/GlesFramebuffer.h"
#include "Runtime/Device/GLES/GlesGpuSkinning.h"
#include "Runtime/Device/GLES/GlesStates.h"
#include "Runtime/Device/GfxDevice.h"

#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

struct GlesTextureRecord
{
    uint32_t name;
    uint64_t randomWriteSerial;
    int32_t dimension;
};

// A compute buffer: its pooled GL buffer, its atomic counter (slot -1 for none) and the barrier
// serial of its last GPU write. Flag 0x100 marks indirect draw arguments.
struct ComputeBufferGLES
{
    DataBufferGLES* data;
    int32_t counterSlot;
    int32_t counterOffset;
    int64_t count;
    int64_t stride;
    int32_t flags;
    uint64_t writeSerial;
};

struct GlesTextureUnitState
{
    uint32_t texture;
    int32_t samplerMode;
    int32_t dimension;
};

struct GlesDeviceState
{
    GlesApi* api = nullptr;
    Matrix4x4f worldMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f worldViewMatrix;
    uint32_t transformDirty = 7;
    GlesTextureUnitState textureUnits[32];
    int32_t boundUnitCount = 0;
    int32_t activeUnit = -1;
    uint32_t builtinSamplers[4] = {};
    const GlesDepthObject* currentDepthState = nullptr;
    const GlesStencilObject* currentStencilState = nullptr;
    const GlesBlendObject* currentBlendState = nullptr;
    const GlesRasterObject* currentRasterState = nullptr;
    StateObjectSet<DepthDescription, GlesDepthObject> depthStates;
    StateObjectSet<StencilDescription, GlesStencilObject> stencilStates;
    StateObjectSet<BlendDescription, GlesBlendObject> blendStates;
    StateObjectSet<RasterDescription, GlesRasterObject> rasterStates;
    const GlesDepthObject* noDepthState = nullptr;
    const GlesBlendObject* noColorBlendState = nullptr;
    GfxRect viewportRect = {};
    GfxRect scissorRect = {};
    int32_t stencilRef = -1;
    bool negativeScaleWinding = false;
    bool scissorOn = false;
    bool srgbWritesRequested = false;
    uint64_t lastBarrierSerial[13] = {};
    uint64_t barrierSerial = 1;
    uint32_t pendingBarriers = 0;
    uint32_t barrierMask = 0x3C2F;
    // Random-write targets: per slot a texture or a compute buffer id, and the highest slot used.
    TextureID randomWriteTextures[8] = {};
    uint32_t randomWriteBuffers[8] = {};
    int32_t randomWriteHighest = -1;
    GlesUniformBufferCache uniformBuffers;
    // The program and parameters of the last shader apply, where a parameter block finds its names.
    const GpuProgram* appliedProgram = nullptr;
    GpuProgramParameters* appliedParameters = nullptr;
};

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;
    // Binds the device to the platform's GL context at the given API level.
    bool Init(int level);

    GlesApi& Api() { return m_Api; }
    GlesDeviceState& State() { return m_State; }
    GlesContextMap* ContextMap() { return m_ContextMap; }

    void ForgetCachedState() override;
    void PrepareForOutsideRendering() override;
    void RecoverFromOutsideRendering() override;
    int ApiLevel() override;
    void ClearTarget(int flags, const float* color, float depth, int stencil) override;
    void SetFlipProjectionY(bool flip) override;
    void InsertBlendBarrier() override;
    BlendStateObject* MakeBlendStateObject(const BlendDescription& d) override;
    DepthStateObject* MakeDepthStateObject(const DepthDescription& d) override;
    StencilStateObject* MakeStencilStateObject(const StencilDescription& d) override;
    RasterStateObject* MakeRasterStateObject(const RasterDescription& d) override;
    void ApplyBlendStateObject(const BlendStateObject* state) override;
    void ApplyRasterStateObject(const RasterStateObject* state) override;
    void ApplyDepthStateObject(const DepthStateObject* state) override;
    void ApplyStencilStateObject(const StencilStateObject* state, int reference) override;
    void EnableSrgbWrites(bool on) override;
    bool SrgbWritesEnabled() override;
    void SetInvertedWinding(bool on) override;
    void SetCullOverride(int mode) override;
    void SetWireframe(bool on) override;
    bool GetWireframe() override;
    void LoadObjectMatrix(const Matrix4x4f& m) override;
    void LoadCameraMatrix(const Matrix4x4f& m) override;
    void LoadProjMatrix(const Matrix4x4f& m) override;
    const Matrix4x4f& FetchObjectCameraMatrix() override;
    const Matrix4x4f& FetchObjectMatrix() override;
    const Matrix4x4f& FetchCameraMatrix() override;
    const Matrix4x4f& FetchProjMatrix() override;
    const Matrix4x4f& FetchApiProjMatrix() override;
    void SetNegativeScaleWinding(bool on) override;
    void ApplyViewportRect(const GfxRect& r) override;
    GfxRect ReadViewportRect() override;
    void ApplyScissorRect(const GfxRect& r) override;
    void DisableScissorRect() override;
    bool IsScissorRectOn() override;
    GfxRect ReadScissorRect() override;
    void BindTextureUnit(int stage, int count, const TextureBindingRecord* records) override;
    void ApplySamplerSettings(TextureID id, int dimension, int filter, int wrap, int aniso, float mipBias,
                              bool hasMips, int colorSpace) override;
    void ApplyShaderParameterBlock(const ShaderPropertyBlock* block) override;
    bool IsProgramStageBound(int stage) override;
    void DropGpuProgram(GpuProgram* program) override;
    void ReleaseProgramParameters(GpuProgramParameters* parameters) override;
    void ReserveConstantBuffer(int id, int size) override;
    IndexBuffer* MakeIndexBuffer() override;
    void UpdateIndexBufferData(IndexBuffer* b, int usage, int flags, size_t size, const void* data,
                               uint32_t uploadFlags) override;
    void* BeginWriteIndices(IndexBuffer* b, size_t offset, size_t count) override;
    void FinishWriteIndices(IndexBuffer* b, size_t written) override;
    void DropIndexBuffer(IndexBuffer* b) override;
    VertexBuffer* MakeVertexBuffer() override;
    void UpdateVertexBufferData(VertexBuffer* b, int usage, int flags, size_t size, const void* data,
                                uint32_t uploadFlags) override;
    void* BeginWriteVertices(VertexBuffer* b, size_t offset, size_t count) override;
    void FinishWriteVertices(VertexBuffer* b, size_t written) override;
    void DropVertexBuffer(VertexBuffer* b) override;
    VertexDeclaration* FetchVertexDeclaration(const VertexChannelLayout& layout) override;
    GfxDrawStats IssueBufferDraw(IndexBuffer* indices, const VertexStreamSource* streams, int streamCount,
                                 const DrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const ChannelBindingMask& channels) override;
    void IssueProceduralDraw(int topology, int vertexCount, int instanceCount) override;
    void IssueProceduralDrawIndirect(int topology, uint32_t bufferId, int offset) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceBase* MakeColorSurface(TextureID id, int width, int height, int samples, int volumeDepth,
                                        int dimension, int format, uint32_t flags) override;
    RenderSurfaceBase* MakeDepthSurface(TextureID id, int width, int height, int samples, int dimension,
                                        int depthFormat, uint32_t flags) override;
    void DropRenderSurface(RenderSurfaceBase* surface) override;
    void MergeMsaaColor(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void MergeMsaaDepth(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DropSurfaceContents(RenderSurfaceBase* surface) override;
    RenderSurfaceBase* ActiveColorSurface(int index) override;
    RenderSurfaceBase* BackBufferDepthTarget() override;
    int GetActiveTargetCount() override;
    RenderSurfaceBase* MakeSurfaceHolder(bool color) override;
    void CopySurfaceHolder(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void FreeSurfaceHolder(RenderSurfaceBase* holder) override;
    void MarkSurface(RenderSurfaceBase* surface, int a, int b) override;
    void UploadTexture2DLevels(TextureID id, int dimension, const uint8_t* data, size_t size, int width, int height,
                               int format, int mipCount, uint32_t uploadFlags, int usage, int colorSpace) override;
    void UploadTexture2DRegion(TextureID id, const uint8_t* data, size_t size, int mip, int x, int y, int width,
                               int height, int format, int colorSpace) override;
    void UploadCubemapFaces(TextureID id, const uint8_t* data, size_t size, size_t faceBytes, int edge, int format,
                            int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3DLevels(TextureID id, const uint8_t* data, size_t size, int width, int height, int depth,
                               int format, int mipCount, uint32_t uploadFlags) override;
    void DropTexture(TextureID id) override;
    bool CanShowFrame() override;
    void BeginFrame() override;
    void EndFrame() override;
    void ShowFinishedFrame() override;
    bool IsDeviceReady() override;
    bool TryRecoverDevice() override;
    void WaitForGpuIdle() override;
    void TakeContextOnThisThread() override;
    void DropContextFromThisThread() override;
    bool ReadPixelsToImage(int x, int y, int width, int height, void* destination) override;
    bool ReadTargetIntoImage(ImageView& image, int x, int y, int width, int height, int destinationX,
                             int destinationY) override;
    void GrabTargetIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;
    void SetRandomWriteAndConstants() override;
    void UploadComputeBufferData(uint32_t id, const void* data, size_t size) override;
    void DownloadComputeBufferData(uint32_t id, void* destination, size_t size) override;
    void CopyBufferCounter(uint32_t source, uint32_t destination, int offset) override;
    void BindWritableTexture(int index, TextureID id) override;
    void BindWritableBuffer(int index, uint32_t id) override;
    void UnbindWritableTargets() override;
    bool HasWritableTargets() override;
    ComputeProgramHandle MakeComputeProgram(const uint8_t* code, size_t size) override;
    void DeleteComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeBindings(ComputeProgramHandle program, ComputeKernelBindings* bindings, void* layouts,
                                void* values, bool refresh) override;
    void MakeComputeConstantBuffers(int count, const int* sizes, ComputeBufferHandle* handles) override;
    void DropComputeConstantBuffers(int count, ComputeBufferHandle* handles) override;
    void MakeComputeBufferObject(uint32_t id, int count, int stride, int flags) override;
    void DropComputeBufferObject(uint32_t id) override;
    void SetComputeUniform(ComputeProgramHandle program, const void* uniform, const void* data, int length) override;
    void BindComputeConstantBuffers(int count, const ComputeBufferHandle* handles, uint32_t dirtyMask,
                                    const uint8_t* dataBase, const int* sizes, const int* offsets,
                                    const int* bindings) override;
    void BindComputeResources(const void* bindings) override;
    void RunComputeDispatch(ComputeProgramHandle program, int x, int y, int z) override;
    void RestoreDeviceDefaults(uint64_t context) override;
    void LabelTexture(TextureID id, const char* name) override;
    void LabelRenderSurface(RenderSurfaceBase* surface, const char* name) override;
    void LabelIndexBuffer(IndexBuffer* buffer, const char* name) override;
    void LabelVertexBuffer(VertexBuffer* buffer, const char* name) override;
    void LabelComputeProgram(ComputeProgramHandle program, const char* name) override;
    void DropPendingObjects() override;
    int DefaultColorFormat() override;
    int DefaultHDRFormat() override;
    // The default framebuffer of desktop levels has a left and a right back buffer; ES levels
    // only keep the eye.
    void SelectStereoEye(int eye) override;
    int StereoEye() const { return m_StereoEye; }
    // Line smoothing, on desktop levels only (ES has no such capability).
    void SetBackendCap9(bool enable);
    void* QueryNativeTexture(TextureID id) override;
    // Texture records and housekeeping (GlesTextureRecords.cpp).
    void AdoptOutsideTexture(TextureID id, void* native, int dimension) override;
    void ReleaseOutsideTexture(TextureID id) override;
    DynamicVBO* MakeDynamicVBO() override;
    // GPU skinning through transform feedback (GlesGpuSkinning.h); none without transform feedback.
    SkinPoseBuffer* MakeSkinPoseBuffer() override;
    void DropSkinPoseBuffer(SkinPoseBuffer* poses) override;
    void WriteSkinPoses(SkinPoseBuffer* poses, const Matrix4x4f* bones, int count) override;
    bool RunGpuSkinning(const VertexStreamSource& source, VertexBuffer* boneData, SkinPoseBuffer* poses,
                        VertexBuffer* destination, int vertexCount, int influences, uint32_t channelMask,
                        bool flush) override;
    // The skinning programs and queue, made on first use.
    GlesGpuSkinning& Skinning();
    void SetShadersOnWorker(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                            const uint8_t* const* valueStreams) override;

    // The current context's program copies between textures draw with (variant 0), made on first use.
    GlesBlitProgram& CopyBlitProgram();
    // The framebuffers of the context made current by the last RestoreDeviceDefaults.
    FramebufferGLES& Framebuffers() { return *m_Framebuffers; }

    // The texture record of an id, made (with its GL name) on first use.
    GlesTextureRecord* TextureRecord(TextureID id, int dimension, bool create);
    // The record an upload of every dimension writes, with the texture-update barrier the upload
    // owes when the GPU wrote the texture since the last one.
    GlesTextureRecord* RecordForUpload(TextureID id, int dimension);

    // Points the program inputs of `channels` at the streams (attribute pointers offset by
    // firstVertex strides); a stream index equal to streamCount takes the default channel buffer
    // when defaultVertexCount is not 0.
    void BindVertexAttributes(const ChannelBindingMask& channels, const VertexDeclaration* declaration,
                              const VertexStreamSource* streams, int firstVertex, int streamCount,
                              int defaultVertexCount);

    // Binds a render texture as a write-only image at `unit`, in its own format when GL can.
    void BindRandomWriteImage(TextureID id, int unit);

private:
    struct LayoutLess
    {
        bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const
        {
            return std::memcmp(&a, &b, sizeof(a)) < 0;
        }
    };
    void ResetDeviceState(bool resetGL);
    // GL storage of a render surface's texture: the full mip chain when asked.
    void AllocateSurfaceTexture(RenderSurfaceGLES& surface, bool mips);
    // Memory barriers: issues the owed bits the next operation needs; waits for one GPU write.
    void IssuePendingBarriers();
    void WaitForGpuWrites(uint64_t writeSerial, int kind);
    void BindStorageBuffer(uint32_t id, int binding, int counterSlot, int counterOffset, bool resetCounter,
                           bool markRendered, bool markWritten);
    void BindTextureToUnit(uint32_t texture, int dimension, int unit, int samplerMode);
    // A per-draw matrix as a uniform or into the constant buffer holding it.
    void SetPerDrawMatrix(const GpuProgramParameters& parameters, int slot, const Matrix4x4f& m);
    void ReleaseComputeBuffers();
    void SetWritableTarget(int index, TextureID texture, uint32_t buffer);
    void ApplyFrontFace();
    const GlesBlendObject* InternBlend(const BlendDescription& d);
    const GlesRasterObject* InternRaster(const RasterDescription& d);

    GlesContextMap* m_ContextMap = nullptr;
    GlesApi m_Api;
    GlesGpuSkinning* m_Skinning = nullptr;
    GlesDeviceState m_State;
    FramebufferGLES* m_Framebuffers = nullptr;
    RenderSurfaceGLES* m_BackBufferColor = nullptr;
    RenderSurfaceGLES* m_BackBufferDepth = nullptr;
    // The texture records this device made, freed with it.
    std::unordered_map<TextureID, GlesTextureRecord*> m_TextureRecords;
    std::map<VertexChannelLayout, VertexDeclaration*, LayoutLess> m_Declarations;
    std::map<uint32_t, ComputeBufferGLES*> m_ComputeBuffers;
    // The render-texture format of every texture made as a render target, for image binding.
    std::unordered_map<TextureID, int> m_TargetFormats;
    // Ids whose GL texture belongs to another owner: the device never deletes it.
    std::unordered_set<TextureID> m_AdoptedNames;
    // One 1024-byte atomic-counter block per binding slot, made on first use.
    DataBufferGLES* m_CounterBlocks[8] = {};
    int m_StereoEye = 0;
};

// Makes the backend factory create this device for the OpenGL ES kinds (8, 11, 17).
void RegisterGlesDeviceFactory();
// The level the device runs at for the shell's choice: the platform's ES value when it set one,
// otherwise the selected rendering API; values 2-5 give value - 1, anything else 4.
int GlesLevelForShell();
