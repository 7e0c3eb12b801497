#pragma once
// The slot table of GfxDevice: one line per virtual operation, in slot order (slots 0 and 1 are
// the destructors, 198 and 199 belong to GfxThreadableDevice). Each line gives
//   X(slot, result, name, (parameters), (argument names), base)
// where base says what GfxDevice itself does:
//   PURE     every implementation provides it;
//   DEFAULT  nothing, answering a value-initialised result (0, false, null);
//   TRUE     answers true;
//   IMPL     a body in GfxDevice.cpp.
// The declarations of GfxDevice and every generated device (the tests' recording device, a
// future command recorder) expand this one table, so slot order and signatures cannot drift.

#define OLVEX_GFX_DEVICE_SLOTS(X) \
    X(2, void, ForgetCachedState, (), (), IMPL) \
    X(3, void, PrepareForOutsideRendering, (), (), IMPL) \
    X(4, void, RecoverFromOutsideRendering, (), (), IMPL) \
    X(5, int, ApiLevel, (), (), DEFAULT) \
    X(6, void, SetDeviceModeValue, (int value), (value), IMPL) \
    X(7, void, ClearTarget, (int flags, const float* color, float depth, int stencil), (flags, color, depth, stencil), PURE) \
    X(8, void, SetFlipProjectionY, (bool flip), (flip), IMPL) \
    X(9, void, InsertBlendBarrier, (), (), DEFAULT) \
    X(10, BlendStateObject*, MakeBlendStateObject, (const BlendDescription& d), (d), PURE) \
    X(11, DepthStateObject*, MakeDepthStateObject, (const DepthDescription& d), (d), PURE) \
    X(12, StencilStateObject*, MakeStencilStateObject, (const StencilDescription& d), (d), PURE) \
    X(13, RasterStateObject*, MakeRasterStateObject, (const RasterDescription& d), (d), PURE) \
    X(14, void, ApplyBlendStateObject, (const BlendStateObject* state), (state), PURE) \
    X(15, void, ApplyRasterStateObject, (const RasterStateObject* state), (state), PURE) \
    X(16, void, ApplyDepthStateObject, (const DepthStateObject* state), (state), PURE) \
    X(17, void, ApplyStencilStateObject, (const StencilStateObject* state, int reference), (state, reference), PURE) \
    X(18, void, SetDeviceFlagValue, (int bits), (bits), IMPL) \
    X(19, void, EnableSrgbWrites, (bool on), (on), PURE) \
    X(20, bool, SrgbWritesEnabled, (), (), PURE) \
    X(21, void, SetInvertedWinding, (bool on), (on), PURE) \
    X(22, void, SetCullOverride, (int mode), (mode), PURE) \
    X(23, void, SetWireframe, (bool on), (on), PURE) \
    X(24, bool, GetWireframe, (), (), PURE) \
    X(25, void, LoadObjectMatrixAndWinding, (const Matrix4x4f& m, int transformFlags), (m, transformFlags), IMPL) \
    X(26, void, LoadObjectMatrix, (const Matrix4x4f& m), (m), PURE) \
    X(27, void, LoadCameraMatrix, (const Matrix4x4f& m), (m), PURE) \
    X(28, void, LoadProjMatrix, (const Matrix4x4f& m), (m), PURE) \
    X(29, const Matrix4x4f&, FetchObjectCameraMatrix, (), (), PURE) \
    X(30, const Matrix4x4f&, FetchObjectMatrix, (), (), PURE) \
    X(31, const Matrix4x4f&, FetchCameraMatrix, (), (), PURE) \
    X(32, const Matrix4x4f&, FetchProjMatrix, (), (), PURE) \
    X(33, const Matrix4x4f&, FetchApiProjMatrix, (), (), PURE) \
    X(34, void, AdjustProjectionForApi, (Matrix4x4f& m, bool keepAsIs, bool flipY), (m, keepAsIs, flipY), IMPL) \
    X(35, void, StoreLodFadeValue, (float fade), (fade), IMPL) \
    X(36, void, SetNegativeScaleWinding, (bool on), (on), PURE) \
    X(37, void, ApplyViewportRect, (const GfxRect& r), (r), PURE) \
    X(38, GfxRect, ReadViewportRect, (), (), PURE) \
    X(39, void, ApplyScissorRect, (const GfxRect& r), (r), PURE) \
    X(40, void, DisableScissorRect, (), (), PURE) \
    X(41, bool, IsScissorRectOn, (), (), PURE) \
    X(42, GfxRect, ReadScissorRect, (), (), PURE) \
    X(43, void, BindTextureUnit, (int stage, int count, const TextureBindingRecord* records), (stage, count, records), PURE) \
    X(44, void, ApplySamplerSettings, (TextureID id, int dimension, int filter, int wrap, int aniso, float mipBias, bool hasMips, int colorSpace), (id, dimension, filter, wrap, aniso, mipBias, hasMips, colorSpace), PURE) \
    X(45, void, ApplyShaderParameterBlock, (const ShaderPropertyBlock* block), (block), PURE) \
    X(46, GpuProgram*, MakeGpuProgram, (const std::string& source, GpuProgramCreationRecord& record), (source, record), IMPL) \
    X(47, void, SetShadersMainThread, (const GpuStageEntry* entries, const PropertySheetSet* sheets), (entries, sheets), PURE) \
    X(48, bool, IsProgramStageBound, (int stage), (stage), PURE) \
    X(49, void, ReleaseProgramParameters, (GpuProgramParameters* parameters), (parameters), PURE) \
    X(50, void, DropGpuProgram, (GpuProgram* program), (program), IMPL) \
    X(51, void, ReserveConstantBuffer, (int id, int size), (id, size), DEFAULT) \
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
    X(97, RenderSurfaceBase*&, DefaultColorSurfaceHolder, (), (), IMPL) \
    X(98, RenderSurfaceBase*&, DefaultDepthSurfaceHolder, (), (), IMPL) \
    X(99, void, ResetDefaultColorSurface, (const RenderSurfaceBase* source), (source), IMPL) \
    X(100, void, ResetDefaultDepthSurface, (const RenderSurfaceBase* source), (source), IMPL) \
    X(101, RenderSurfaceBase*, MakeSurfaceHolder, (bool color), (color), PURE) \
    X(102, void, CopySurfaceHolder, (RenderSurfaceBase* destination, const RenderSurfaceBase* source), (destination, source), PURE) \
    X(103, void, FreeSurfaceHolder, (RenderSurfaceBase* holder), (holder), PURE) \
    X(104, bool, SupportsRenderTextureSize, (int width, int height, int colorFormat, int depthFormat), (width, height, colorFormat, depthFormat), IMPL) \
    X(105, void, MarkSurface, (RenderSurfaceBase* surface, int a, int b), (surface, a, b), PURE) \
    X(106, TextureID, NextTextureId, (), (), IMPL) \
    X(107, void, ReturnTextureId, (TextureID id), (id), DEFAULT) \
    X(108, void, AdoptOutsideTexture, (TextureID id, void* native, int dimension), (id, native, dimension), IMPL) \
    X(109, void, ReleaseOutsideTexture, (TextureID id), (id), IMPL) \
    X(110, void, UploadTexture2DLevels, (TextureID id, int dimension, const uint8_t* data, size_t size, int width, int height, int format, int mipCount, uint32_t uploadFlags, int usage, int colorSpace), (id, dimension, data, size, width, height, format, mipCount, uploadFlags, usage, colorSpace), PURE) \
    X(111, void, UploadTexture2DRegion, (TextureID id, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height, int format, int colorSpace), (id, data, size, mip, x, y, width, height, format, colorSpace), PURE) \
    X(112, void, UploadCubemapFaces, (TextureID id, const uint8_t* data, size_t size, size_t faceBytes, int edge, int format, int mipCount, uint32_t uploadFlags, int colorSpace), (id, data, size, faceBytes, edge, format, mipCount, uploadFlags, colorSpace), PURE) \
    X(113, void, UploadTexture3DLevels, (TextureID id, const uint8_t* data, size_t size, int width, int height, int depth, int format, int mipCount, uint32_t uploadFlags), (id, data, size, width, height, depth, format, mipCount, uploadFlags), PURE) \
    X(114, void, DropTexture, (TextureID id), (id), PURE) \
    X(115, GfxTextureSize, QueryTextureSize, (TextureID id, int a, int b, int c, int d, int e), (id, a, b, c, d, e), IMPL) \
    X(116, void, ReadTextureData, (int a, int b, int c, int d, size_t byteCount, int e, void* data), (a, b, c, d, byteCount, e, data), DEFAULT) \
    X(117, bool, CanShowFrame, (), (), PURE) \
    X(118, void, BeginFrame, (), (), PURE) \
    X(119, void, EndFrame, (), (), PURE) \
    X(120, void, ShowFinishedFrame, (), (), PURE) \
    X(121, void, ShowFinishedFrameQueued, (), (), IMPL) \
    X(122, void, AdvanceDynamicVBOFrame, (), (), IMPL) \
    X(123, bool, IsDeviceReady, (), (), PURE) \
    X(124, bool, TryRecoverDevice, (), (), TRUE) \
    X(125, void, EndFrameHook, (), (), DEFAULT) \
    X(126, void, WaitForGpuIdle, (), (), PURE) \
    X(127, uint32_t, PlaceCpuFence, (), (), DEFAULT) \
    X(128, uint32_t, NextCpuFence, (), (), DEFAULT) \
    X(129, void, AwaitCpuFence, (uint32_t fence), (fence), DEFAULT) \
    X(130, void, TakeContextOnThisThread, (), (), DEFAULT) \
    X(131, void, DropContextFromThisThread, (), (), DEFAULT) \
    X(132, void, DrawBuiltinImmediateShape, (int shape, float x, float y, float z, float size), (shape, x, y, z, size), IMPL) \
    X(133, void, ImmPushVertex, (float x, float y, float z), (x, y, z), IMPL) \
    X(134, void, ImmPushNormal, (float x, float y, float z), (x, y, z), IMPL) \
    X(135, void, ImmPushColor, (float r, float g, float b, float a), (r, g, b, a), IMPL) \
    X(136, void, ImmPushTexCoordAll, (float s, float t, float r), (s, t, r), IMPL) \
    X(137, void, ImmPushTexCoord, (int unit, float s, float t, float r), (unit, s, t, r), IMPL) \
    X(138, void, ImmStartPrimitive, (int topology, const ChannelBindingMask* channels), (topology, channels), IMPL) \
    X(139, void, ImmFinishPrimitive, (), (), IMPL) \
    X(140, bool, ReadPixelsToImage, (int x, int y, int width, int height, void* destination), (x, y, width, height, destination), PURE) \
    X(141, bool, ReadTargetIntoImage, (ImageView& image, int x, int y, int width, int height, int destinationX, int destinationY), (image, x, y, width, height, destinationX, destinationY), PURE) \
    X(142, void, GrabTargetIntoTexture, (RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height), (color, depth, x, y, width, height), PURE) \
    X(143, void, SetRandomWriteAndConstants, (), (), PURE) \
    X(144, void, OnFrameStart, (), (), DEFAULT) \
    X(145, void, RestoreDeviceDefaults, (uint64_t context), (context), DEFAULT) \
    X(146, void, ClearStatsRecord, (), (), IMPL) \
    X(147, void, StartStatsTimer, (), (), IMPL) \
    X(148, void, StopStatsTimer, (), (), IMPL) \
    X(149, void, PublishStats, (), (), IMPL) \
    X(150, void, RestoreStats, (), (), IMPL) \
    X(151, void, OnStatsClosed, (), (), DEFAULT) \
    X(152, void, ApplyExtraDepthOffset, (float bias, float slopeBias), (bias, slopeBias), IMPL) \
    X(153, void, LabelTexture, (TextureID id, const char* name), (id, name), DEFAULT) \
    X(154, void, LabelRenderSurface, (RenderSurfaceBase* surface, const char* name), (surface, name), DEFAULT) \
    X(155, void, LabelIndexBuffer, (IndexBuffer* b, const char* name), (b, name), DEFAULT) \
    X(156, void, LabelVertexBuffer, (VertexBuffer* b, const char* name), (b, name), DEFAULT) \
    X(157, void, LabelComputeProgram, (ComputeProgramHandle program, const char* name), (program, name), DEFAULT) \
    X(158, void, DropPendingObjects, (), (), PURE) \
    X(159, void, OnDisplayListEnd, (), (), DEFAULT) \
    X(160, int, DefaultColorFormat, (), (), DEFAULT) \
    X(161, int, DefaultHDRFormat, (), (), IMPL) \
    X(162, void*, NativeDeviceObject, (), (), DEFAULT) \
    X(163, void*, QueryNativeTexture, (TextureID id), (id), DEFAULT) \
    X(164, void, RunPluginEvent, (int eventId), (eventId), IMPL) \
    X(165, void, RunPluginCallback, (PluginRenderEventCallback callback, int eventId), (callback, eventId), IMPL) \
    X(166, uint32_t, NextComputeBufferId, (), (), IMPL) \
    X(167, void, FreeComputeBufferId, (uint32_t id), (id), DEFAULT) \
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
    X(189, void, SelectStereoEye, (int eye), (eye), DEFAULT) \
    X(190, void, ProfileZoneStart, (const void* marker), (marker), DEFAULT) \
    X(191, void, ProfileZoneEnd, (const void* marker), (marker), DEFAULT) \
    X(192, void, ProfileMarker, (const void* marker), (marker), DEFAULT) \
    X(193, bool, IsThreadSafeQuery, (), (), TRUE) \
    X(194, void*, NativeWorkerInterface, (), (), DEFAULT) \
    X(195, int, BackendQueryA, (), (), DEFAULT) \
    X(196, int, BackendQueryB, (int value), (value), DEFAULT) \
    X(197, DynamicVBO*, MakeDynamicVBO, (), (), PURE)

#define OLVEX_GFX_THREADABLE_SLOTS(X) \
    X(198, void, OnDeviceCreated, (bool onRenderThread), (onRenderThread), DEFAULT) \
    X(199, void, SetShadersOnWorker, (GpuProgram* const* programs, GpuProgramParameters* const* parameters, const uint8_t* const* valueStreams), (programs, parameters, valueStreams), PURE)

// The answer of a DEFAULT slot: a value-initialised result (nothing for void).
template <typename T>
inline T GfxSlotDefault()
{
    return T();
}
template <>
inline void GfxSlotDefault<void>()
{
}

// Declaration of one slot inside a class body, by its base kind.
#define OLVEX_GFX_DECLARE_PURE(Result, Name, Params) virtual Result Name Params = 0;
#define OLVEX_GFX_DECLARE_DEFAULT(Result, Name, Params) virtual Result Name Params { return GfxSlotDefault<Result>(); }
#define OLVEX_GFX_DECLARE_TRUE(Result, Name, Params) virtual Result Name Params { return true; }
#define OLVEX_GFX_DECLARE_IMPL(Result, Name, Params) virtual Result Name Params;
#define OLVEX_GFX_DECLARE_SLOT(Slot, Result, Name, Params, Args, Base) OLVEX_GFX_DECLARE_##Base(Result, Name, Params)
