#pragma once
// GfxDeviceClient: the device rendering code on the main thread talks to when the real device runs
// behind the render-thread worker. Calls are written into the command stream for the worker (or,
// when not serializing, forwarded at once to the real device); the state callers read back
// (matrices, viewport, scissor, winding, sRGB, wireframe) is mirrored so that queries never wait
// for the render thread.
//
// What the stream carries so far: fixed-function state, matrices, viewport and scissor, clears,
// samplers, program creation, frames and presents, CPU fences, the context hand-over, pixel
// read-back, plugin events, labels of textures and the small backend slots. The slots that need
// client-side objects (state objects, buffers, declarations, surfaces, texture uploads, programs,
// draws, compute) are forwarded in the direct form and refused with an error while serializing,
// so `InitializeGfxDevice` keeps making the backend directly.
//
// Threads: main thread only. Failures: CreateClientGfxDevice answers null when the real device
// could not be made; a fence the client never placed is reported and not waited for.

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GfxDeviceWorker.h"

#include <cstdint>

// The slots the client forwards in the direct form (their stream form needs client-side objects).
#define OLVEX_GFX_CLIENT_FORWARDED_SLOTS(X) \
    X(10, BlendStateObject*, MakeBlendStateObject, (const BlendDescription& d), (d), PURE) \
    X(11, DepthStateObject*, MakeDepthStateObject, (const DepthDescription& d), (d), PURE) \
    X(12, StencilStateObject*, MakeStencilStateObject, (const StencilDescription& d), (d), PURE) \
    X(13, RasterStateObject*, MakeRasterStateObject, (const RasterDescription& d), (d), PURE) \
    X(14, void, ApplyBlendStateObject, (const BlendStateObject* state), (state), PURE) \
    X(15, void, ApplyRasterStateObject, (const RasterStateObject* state), (state), PURE) \
    X(16, void, ApplyDepthStateObject, (const DepthStateObject* state), (state), PURE) \
    X(17, void, ApplyStencilStateObject, (const StencilStateObject* state, int reference), (state, reference), PURE) \
    X(43, void, BindTextureUnit, (int stage, int count, const TextureBindingRecord* records), (stage, count, records), PURE) \
    X(45, void, ApplyShaderParameterBlock, (const ShaderPropertyBlock* block), (block), PURE) \
    X(47, void, SetShadersMainThread, (const GpuStageEntry* entries, const PropertySheetSet* sheets), (entries, sheets), PURE) \
    X(48, bool, IsProgramStageBound, (int stage), (stage), PURE) \
    X(49, void, ReleaseProgramParameters, (GpuProgramParameters* parameters), (parameters), PURE) \
    X(52, IndexBuffer*, MakeIndexBuffer, (), (), DEFAULT) \
    X(53, void, UpdateIndexBufferData, (IndexBuffer* b, int usage, int flags, size_t size, const void* data, uint32_t uploadFlags), (b, usage, flags, size, data, uploadFlags), DEFAULT) \
    X(54, void*, BeginWriteIndices, (IndexBuffer* b, size_t offset, size_t count), (b, offset, count), DEFAULT) \
    X(55, void, FinishWriteIndices, (IndexBuffer* b, size_t written), (b, written), DEFAULT) \
    X(56, void, DropIndexBuffer, (IndexBuffer* b), (b), DEFAULT) \
    X(57, VertexBuffer*, MakeVertexBuffer, (), (), DEFAULT) \
    X(58, void, UpdateVertexBufferData, (VertexBuffer* b, int usage, int flags, size_t size, const void* data, uint32_t uploadFlags), (b, usage, flags, size, data, uploadFlags), DEFAULT) \
    X(59, void*, BeginWriteVertices, (VertexBuffer* b, size_t offset, size_t count), (b, offset, count), DEFAULT) \
    X(60, void, FinishWriteVertices, (VertexBuffer* b, size_t written), (b, written), DEFAULT) \
    X(61, void, DropVertexBuffer, (VertexBuffer* b), (b), DEFAULT) \
    X(62, VertexDeclaration*, FetchVertexDeclaration, (const VertexChannelLayout& layout), (layout), DEFAULT) \
    X(63, GfxDrawStats, IssueBufferDraw, (IndexBuffer* indices, const VertexStreamSource* streams, int streamCount, const DrawRange* ranges, int rangeCount, VertexDeclaration* declaration, const ChannelBindingMask& channels), (indices, streams, streamCount, ranges, rangeCount, declaration, channels), DEFAULT) \
    X(64, void, QueueBatchedDraw, (JobFunc* job, const BatchedDrawRecord* records, int count), (job, records, count), IMPL) \
    X(65, void, QueueBatchedMeshDraw, (JobFunc* job, const BatchedMeshRecord* records, int count, int topology, DynamicVBOChunk& chunk), (job, records, count, topology, chunk), IMPL) \
    X(66, void, FlushBatchKey, (uint32_t key), (key), IMPL) \
    X(67, void, FlushAllBatches, (), (), IMPL) \
    X(68, void, AddDrawCallStats, (int primitives, int vertices, int objects), (primitives, vertices, objects), IMPL) \
    X(69, void, OpenGeometryBatch, (const ChannelBindingMask& channels, int channelMask, int stride, VertexDeclaration* declaration, size_t vertexCount, size_t indexCount, int topology), (channels, channelMask, stride, declaration, vertexCount, indexCount, topology), IMPL) \
    X(70, void, AddMeshToGeometryBatch, (const Matrix4x4f& transform, const void* vertexData, int firstVertex, int vertexCount, const uint16_t* indices, int indexCount, int flags), (transform, vertexData, firstVertex, vertexCount, indices, indexCount, flags), IMPL) \
    X(71, void, CloseGeometryBatch, (int transformFlags), (transformFlags), IMPL) \
    X(72, void, AddSpriteToGeometryBatch, (const void* records, const void* data, int count, int vertexCount, int indexCount), (records, data, count, vertexCount, indexCount), IMPL) \
    X(73, void, AddIndexedToGeometryBatch, (const Matrix4x4f& transform, const void* vertexData, int vertexCount, const uint16_t* indices, int indexCount, int flags), (transform, vertexData, vertexCount, indices, indexCount, flags), IMPL) \
    X(74, void, AddBatchStats, (int primitives, int vertices, int objects), (primitives, vertices, objects), IMPL) \
    X(75, void, CountSetPass, (), (), IMPL) \
    X(76, void, ReleaseSharedObjectA, (ThreadSharedObject* object), (object), IMPL) \
    X(77, void, ReleaseSharedObjectB, (ThreadSharedObject* object), (object), IMPL) \
    X(78, void, ReleaseSharedObjectC, (ThreadSharedObject* object), (object), IMPL) \
    X(79, SkinPoseBuffer*, MakeSkinPoseBuffer, (), (), DEFAULT) \
    X(80, void, DropSkinPoseBuffer, (SkinPoseBuffer* poses), (poses), DEFAULT) \
    X(81, void, WriteSkinPoses, (SkinPoseBuffer* poses, const Matrix4x4f* bones, int count), (poses, bones, count), DEFAULT) \
    X(82, bool, RunGpuSkinning, (const VertexStreamSource& source, VertexBuffer* boneData, SkinPoseBuffer* poses, VertexBuffer* destination, int vertexCount, int influences, uint32_t channelMask, bool flush), (source, boneData, poses, destination, vertexCount, influences, channelMask, flush), DEFAULT) \
    X(83, void, SetRenderTargets, (const RenderTargetSetup& setup), (setup), PURE) \
    X(84, RenderSurfaceBase*, MakeColorSurface, (TextureID id, int width, int height, int samples, int volumeDepth, int dimension, int format, uint32_t flags), (id, width, height, samples, volumeDepth, dimension, format, flags), PURE) \
    X(85, RenderSurfaceBase*, MakeDepthSurface, (TextureID id, int width, int height, int samples, int dimension, int depthFormat, uint32_t flags), (id, width, height, samples, dimension, depthFormat, flags), PURE) \
    X(86, void, DropRenderSurface, (RenderSurfaceBase* surface), (surface), PURE) \
    X(87, void, MergeMsaaColor, (RenderSurfaceBase* source, RenderSurfaceBase* destination), (source, destination), PURE) \
    X(88, void, MergeMsaaDepth, (RenderSurfaceBase* source, RenderSurfaceBase* destination), (source, destination), DEFAULT) \
    X(89, void, DropSurfaceContents, (RenderSurfaceBase* surface), (surface), PURE) \
    X(90, void, AcquireBackBufferOwnership, (), (), DEFAULT) \
    X(91, void, ReleaseBackBufferOwnership, (RenderSurfaceBase* surface), (surface), DEFAULT) \
    X(92, RenderSurfaceBase*, ActiveColorSurface, (int index), (index), PURE) \
    X(93, RenderSurfaceBase*, BackBufferDepthTarget, (), (), PURE) \
    X(94, int, GetActiveTargetCount, (), (), PURE) \
    X(95, int, BackBufferWidth, (), (), IMPL) \
    X(96, int, BackBufferHeight, (), (), IMPL) \
    X(101, RenderSurfaceBase*, MakeSurfaceHolder, (bool color), (color), PURE) \
    X(102, void, CopySurfaceHolder, (RenderSurfaceBase* destination, const RenderSurfaceBase* source), (destination, source), PURE) \
    X(103, void, FreeSurfaceHolder, (RenderSurfaceBase* holder), (holder), PURE) \
    X(104, bool, SupportsRenderTextureSize, (int width, int height, int colorFormat, int depthFormat), (width, height, colorFormat, depthFormat), IMPL) \
    X(105, void, MarkSurface, (RenderSurfaceBase* surface, int a, int b), (surface, a, b), PURE) \
    X(108, void, AdoptOutsideTexture, (TextureID id, void* native, int dimension), (id, native, dimension), IMPL) \
    X(109, void, ReleaseOutsideTexture, (TextureID id), (id), IMPL) \
    X(110, void, UploadTexture2DLevels, (TextureID id, int dimension, const uint8_t* data, size_t size, int width, int height, int format, int mipCount, uint32_t uploadFlags, int usage, int colorSpace), (id, dimension, data, size, width, height, format, mipCount, uploadFlags, usage, colorSpace), PURE) \
    X(111, void, UploadTexture2DRegion, (TextureID id, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height, int format, int colorSpace), (id, data, size, mip, x, y, width, height, format, colorSpace), PURE) \
    X(112, void, UploadCubemapFaces, (TextureID id, const uint8_t* data, size_t size, size_t faceBytes, int edge, int format, int mipCount, uint32_t uploadFlags, int colorSpace), (id, data, size, faceBytes, edge, format, mipCount, uploadFlags, colorSpace), PURE) \
    X(113, void, UploadTexture3DLevels, (TextureID id, const uint8_t* data, size_t size, int width, int height, int depth, int format, int mipCount, uint32_t uploadFlags), (id, data, size, width, height, depth, format, mipCount, uploadFlags), PURE) \
    X(115, GfxTextureSize, QueryTextureSize, (TextureID id, int a, int b, int c, int d, int e), (id, a, b, c, d, e), IMPL) \
    X(116, void, ReadTextureData, (int a, int b, int c, int d, size_t byteCount, int e, void* data), (a, b, c, d, byteCount, e, data), DEFAULT) \
    X(122, void, AdvanceDynamicVBOFrame, (), (), IMPL) \
    X(124, bool, TryRecoverDevice, (), (), TRUE) \
    X(125, void, EndFrameHook, (), (), DEFAULT) \
    X(133, void, ImmPushVertex, (float x, float y, float z), (x, y, z), IMPL) \
    X(134, void, ImmPushNormal, (float x, float y, float z), (x, y, z), IMPL) \
    X(135, void, ImmPushColor, (float r, float g, float b, float a), (r, g, b, a), IMPL) \
    X(136, void, ImmPushTexCoordAll, (float s, float t, float r), (s, t, r), IMPL) \
    X(137, void, ImmPushTexCoord, (int unit, float s, float t, float r), (unit, s, t, r), IMPL) \
    X(138, void, ImmStartPrimitive, (int topology, const ChannelBindingMask* channels), (topology, channels), IMPL) \
    X(139, void, ImmFinishPrimitive, (), (), IMPL) \
    X(141, bool, ReadTargetIntoImage, (ImageView& image, int x, int y, int width, int height, int destinationX, int destinationY), (image, x, y, width, height, destinationX, destinationY), PURE) \
    X(142, void, GrabTargetIntoTexture, (RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height), (color, depth, x, y, width, height), PURE) \
    X(143, void, SetRandomWriteAndConstants, (), (), PURE) \
    X(145, void, RestoreDeviceDefaults, (uint64_t context), (context), DEFAULT) \
    X(146, void, ClearStatsRecord, (), (), IMPL) \
    X(147, void, StartStatsTimer, (), (), IMPL) \
    X(148, void, StopStatsTimer, (), (), IMPL) \
    X(149, void, PublishStats, (), (), IMPL) \
    X(150, void, RestoreStats, (), (), IMPL) \
    X(151, void, OnStatsClosed, (), (), DEFAULT) \
    X(154, void, LabelRenderSurface, (RenderSurfaceBase* surface, const char* name), (surface, name), DEFAULT) \
    X(155, void, LabelIndexBuffer, (IndexBuffer* b, const char* name), (b, name), DEFAULT) \
    X(156, void, LabelVertexBuffer, (VertexBuffer* b, const char* name), (b, name), DEFAULT) \
    X(157, void, LabelComputeProgram, (ComputeProgramHandle program, const char* name), (program, name), DEFAULT) \
    X(160, int, DefaultColorFormat, (), (), DEFAULT) \
    X(161, int, DefaultHDRFormat, (), (), IMPL) \
    X(162, void*, NativeDeviceObject, (), (), DEFAULT) \
    X(163, void*, QueryNativeTexture, (TextureID id), (id), DEFAULT) \
    X(168, void, UploadComputeBufferData, (uint32_t id, const void* data, size_t size), (id, data, size), DEFAULT) \
    X(169, void, DownloadComputeBufferData, (uint32_t id, void* destination, size_t size), (id, destination, size), DEFAULT) \
    X(170, void, CopyBufferCounter, (uint32_t source, uint32_t destination, int offset), (source, destination, offset), DEFAULT) \
    X(171, void, BindWritableTexture, (int index, TextureID id), (index, id), DEFAULT) \
    X(172, void, BindWritableBuffer, (int index, uint32_t id), (index, id), DEFAULT) \
    X(173, void, UnbindWritableTargets, (), (), DEFAULT) \
    X(174, bool, HasWritableTargets, (), (), DEFAULT) \
    X(175, ComputeProgramHandle, MakeComputeProgram, (const uint8_t* code, size_t size), (code, size), DEFAULT) \
    X(176, void, DeleteComputeProgram, (ComputeProgramHandle& program), (program), DEFAULT) \
    X(177, void, ResolveComputeBindings, (ComputeProgramHandle program, ComputeKernelBindings* bindings, void* layouts, void* values, bool refresh), (program, bindings, layouts, values, refresh), DEFAULT) \
    X(178, void, MakeComputeConstantBuffers, (int count, const int* sizes, ComputeBufferHandle* handles), (count, sizes, handles), DEFAULT) \
    X(179, void, DropComputeConstantBuffers, (int count, ComputeBufferHandle* handles), (count, handles), DEFAULT) \
    X(180, void, MakeComputeBufferObject, (uint32_t id, int count, int stride, int flags), (id, count, stride, flags), DEFAULT) \
    X(181, void, DropComputeBufferObject, (uint32_t id), (id), DEFAULT) \
    X(182, void, SetComputeUniform, (ComputeProgramHandle program, const void* uniform, const void* data, int length), (program, uniform, data, length), DEFAULT) \
    X(183, void, BindComputeConstantBuffers, (int count, const ComputeBufferHandle* handles, uint32_t dirtyMask, const uint8_t* dataBase, const int* sizes, const int* offsets, const int* bindings), (count, handles, dirtyMask, dataBase, sizes, offsets, bindings), DEFAULT) \
    X(184, void, BindComputeResources, (const void* bindings), (bindings), DEFAULT) \
    X(185, void, OnComputeResourcesBound, (ComputeProgramHandle program), (program), DEFAULT) \
    X(186, void, RunComputeDispatch, (ComputeProgramHandle program, int x, int y, int z), (program, x, y, z), DEFAULT) \
    X(187, void, IssueProceduralDraw, (int topology, int vertexCount, int instanceCount), (topology, vertexCount, instanceCount), DEFAULT) \
    X(188, void, IssueProceduralDrawIndirect, (int topology, uint32_t bufferId, int offset), (topology, bufferId, offset), DEFAULT) \
    X(190, void, ProfileZoneStart, (const void* marker), (marker), DEFAULT) \
    X(191, void, ProfileZoneEnd, (const void* marker), (marker), DEFAULT) \
    X(192, void, ProfileMarker, (const void* marker), (marker), DEFAULT) \
    X(193, bool, IsThreadSafeQuery, (), (), TRUE) \
    X(197, DynamicVBO*, MakeDynamicVBO, (), (), PURE)

// Flag bits of CreateClientGfxDevice.
enum GfxClientFlags : uint32_t
{
    kGfxClientThreaded = 1,     // the real device runs on the worker's thread
    kGfxClientUnused = 2,       // no effect: the backend factory takes only the renderer kind
    kGfxClientDirect = 4,       // the backend factory's device, no client
    kGfxClientNoDevice = 8,     // a client with neither worker nor real device
    kGfxClientNoWorkerThread = 16, // with kGfxClientThreaded: the worker exists, its thread does not start
};

// One queue level of the client: the ring that level writes and the flags display lists keep.
struct ClientCommandQueue
{
    ThreadedRingBuffer ring;
    bool refused = false;
    bool shadersSet = false;
    uint8_t stageFlags[4] = {};
    uint16_t stageFlagExtra = 0;
    int32_t stencilReferenceBits = 0;
};

class GfxDeviceClient : public GfxDevice
{
public:
    GfxDeviceClient(bool threaded, bool noWorker);
    ~GfxDeviceClient() override;

    void AttachRealDevice(GfxDevice* device);
    // The form without worker and real device: renderer kind 0, device mode value 1.
    void MarkWithoutDevice();
    GfxDeviceWorker* Worker() const { return m_Worker; }
    GfxDevice* RealDevice() const { return m_RealDevice; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serializing; }
    // The ring calls are written into now (level 0: the worker's stream).
    ThreadedRingBuffer& CurrentRing() { return m_CurrentQueue->ring; }
    uint32_t PresentCounter() const { return m_PresentCounter; }
    // Both fence counters' start, before any fence (the counters may wrap; tests start them near it).
    void StartFenceCountsAt(uint32_t count);

    void ForgetCachedState() override;
    void PrepareForOutsideRendering() override {}
    void RecoverFromOutsideRendering() override {}
    void SetDeviceModeValue(int value) override;
    void ClearTarget(int flags, const float* color, float depth, int stencil) override;
    void SetFlipProjectionY(bool flip) override;
    void InsertBlendBarrier() override;
    void SetDeviceFlagValue(int bits) override;
    void EnableSrgbWrites(bool on) override;
    bool SrgbWritesEnabled() override { return m_SrgbWrites; }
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
    const Matrix4x4f& FetchApiProjMatrix() override { return m_ApiProjection; }
    void StoreLodFadeValue(float fade) override;
    void SetNegativeScaleWinding(bool on) override;
    void ApplyViewportRect(const GfxRect& r) override;
    GfxRect ReadViewportRect() override { return m_Viewport; }
    void ApplyScissorRect(const GfxRect& r) override;
    void DisableScissorRect() override;
    bool IsScissorRectOn() override { return m_ScissorState == 1; }
    GfxRect ReadScissorRect() override { return m_Scissor; }
    void ApplySamplerSettings(TextureID id, int dimension, int filter, int wrap, int aniso, float mipBias, bool hasMips,
                              int colorSpace) override;
    GpuProgram* MakeGpuProgram(const std::string& source, GpuProgramCreationRecord& record) override;
    void DropGpuProgram(GpuProgram* program) override;
    void ReserveConstantBuffer(int id, int size) override;
    void DropTexture(TextureID id) override;
    bool CanShowFrame() override;
    void BeginFrame() override;
    void EndFrame() override;
    void ShowFinishedFrame() override;
    void ShowFinishedFrameQueued() override;
    bool IsDeviceReady() override;
    void WaitForGpuIdle() override;
    uint32_t PlaceCpuFence() override;
    uint32_t NextCpuFence() override;
    void AwaitCpuFence(uint32_t fence) override;
    void TakeContextOnThisThread() override;
    void DropContextFromThisThread() override;
    bool ReadPixelsToImage(int x, int y, int width, int height, void* destination) override;
    void ApplyExtraDepthOffset(float bias, float slopeBias) override;
    void LabelTexture(TextureID id, const char* name) override;
    void DropPendingObjects() override {}
    void OnDisplayListEnd() override { CurrentRing().WakeReader(); }
    void RunPluginEvent(int eventId) override;
    void RunPluginCallback(PluginRenderEventCallback callback, int eventId) override;
    void SelectStereoEye(int eye) override;
    void* NativeWorkerInterface() override { return m_WorkerInterface; }
    int BackendQueryB(int value) override;

    // Slots whose stream form needs client-side objects: forwarded in the direct form.
#define OLVEX_CLIENT_DECLARE_FORWARD(Slot, Result, Name, Params, Args, Base) Result Name Params override;
    OLVEX_GFX_CLIENT_FORWARDED_SLOTS(OLVEX_CLIENT_DECLARE_FORWARD)
#undef OLVEX_CLIENT_DECLARE_FORWARD

private:
    GfxStreamWriter Writer() { return GfxStreamWriter(CurrentRing(), IsRecording()); }
    // Publishes, then waits for the worker's reply to the synchronous command just written.
    void PublishAndWait();
    void ReportNotCarried(const char* slot);

    GfxDevice* m_RealDevice = nullptr;
    bool m_Threaded;
    bool m_Serializing;
    GfxDeviceWorker* m_Worker = nullptr;
    ClientCommandQueue m_Queues[2];
    ClientCommandQueue* m_CurrentQueue;
    Matrix4x4f m_World, m_View, m_Projection, m_ApiProjection, m_WorldView;
    int m_MatrixDirty = 7;
    GfxRect m_Viewport = {};
    GfxRect m_Scissor = {};
    int m_ScissorState = -1;
    bool m_SrgbWrites = false;
    bool m_Wireframe = false;
    bool m_PresentPending = false;
    uint32_t m_PresentCounter = 0;
    uint32_t m_FenceCount = 0;
    int m_HandOverDepth = 0;
    void* m_WorkerInterface = nullptr;
};

// Builds the client, its worker and the real device for the renderer kind, as the flags say.
GfxDevice* CreateClientGfxDevice(int rendererKind, uint32_t flags);
