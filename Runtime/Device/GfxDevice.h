#pragma once
// GfxDevice: the one interface every rendering subsystem reaches the GPU through, and the state
// all implementations share (built-in parameter values, statistics, render flags, buffer lists,
// id counters). The slots, in order, are the table of GfxDeviceSlots.h.
//
// Exactly one device is current for the process (CurrentGfxDevice). InitializeGfxDevice creates
// it once at player start, by default directly on the main thread, so RealGfxDevice is the
// current device; with threaded start the current device is the command-stream client of
// GfxDeviceClient.h and RealGfxDevice the backend behind it, which code running inside the
// backend (on the render thread) must use.
//
// Threads: main thread, except the texture and compute-buffer id counters (atomic).
// Failures: device creation answers false and leaves no device; base defaults never fail.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/Geometry/DynamicVBO.h"
#include "Runtime/Device/GfxDeviceSlots.h"
#include "Runtime/Device/GfxDeviceTypes.h"
#include "Runtime/Device/RenderStates.h"
#include "Services/Math/Matrix.h"

#include <cstdint>
#include <string>

// The per-draw matrix record of a program (and the device's default table).
struct PerDrawMatrixRecord
{
    int32_t location;
    uint16_t rows, columns;
    int32_t blockInfo;
};
static_assert(sizeof(PerDrawMatrixRecord) == 12);

// Link of the intrusive lists of live buffers kept by the device.
struct GfxBufferLink
{
    GfxBufferLink* previous = nullptr;
    GfxBufferLink* next = nullptr;
};

// The device's index and vertex buffers and vertex declarations; each backend derives its own.
class IndexBuffer : public GfxBufferLink
{
public:
    virtual ~IndexBuffer() = default;
};

class VertexBuffer : public GfxBufferLink
{
public:
    virtual ~VertexBuffer() = default;
};

class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() = default;
};

// The bone matrices of one skinned mesh as a device keeps them for GPU skinning (slots 79-82).
class SkinPoseBuffer
{
public:
    virtual int BoneCount() const = 0;
    virtual ~SkinPoseBuffer() = default;
};

class ImmediateBatcher;
class BatchedDrawQueue;

class GfxDevice
{
public:
    virtual ~GfxDevice();
    OLVEX_GFX_DEVICE_SLOTS(OLVEX_GFX_DECLARE_SLOT)

    // Fields the render loops reach without a slot.
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsRecording() const { return m_Recording; }
    bool IsThreadable() const { return m_Threadable; }
    bool IsProjectionFlipped() const { return m_ProjectionFlipped; }
    int GetStencilReferenceBits() const { return m_StencilReferenceBits; }
    int GetRendererKind() const { return m_RendererKind; }
    int GetCullOverride() const { return m_CullOverride; }
    bool GetInvertedWinding() const { return m_InvertedWinding; }
    int GetDeviceModeValue() const { return m_DeviceModeValue; }
    float ExtraDepthBias() const { return m_ExtraDepthBias; }
    float ExtraSlopeScaledDepthBias() const { return m_ExtraSlopeDepthBias; }
    void* ActiveRenderTexture(int index) const { return m_ActiveRenderTextures[index]; }
    void SetActiveRenderTexture(int index, void* texture) { m_ActiveRenderTextures[index] = texture; }

    BuiltinParamValues& GetBuiltinParamValues() { return m_BuiltinValues; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetPublishedStats() const { return m_PublishedStats; }
    const PerDrawMatrixRecord* PerDrawMatrixTable(int stage) const { return m_PerDrawMatrixTables[stage]; }

    // The device's dynamic vertex buffer, made through slot 197 on first use.
    DynamicVBO& AcquireDynamicVBO();
    void ReleaseDynamicVBO();

    void RegisterIndexBuffer(GfxBufferLink* buffer) { LinkBuffer(&m_IndexBuffers, buffer); }
    void UnregisterIndexBuffer(GfxBufferLink* buffer) { UnlinkBuffer(buffer); }
    void RegisterVertexBuffer(GfxBufferLink* buffer) { LinkBuffer(&m_VertexBuffers, buffer); }
    void UnregisterVertexBuffer(GfxBufferLink* buffer) { UnlinkBuffer(buffer); }
    size_t LiveIndexBufferCount() const { return CountLinks(&m_IndexBuffers); }
    size_t LiveVertexBufferCount() const { return CountLinks(&m_VertexBuffers); }

    // One of two constant vertex buffers for channels a mesh lacks (stride 8). Kind 1 entries are
    // the words 0x00FF0000, 0x000000FF; kind 0 entries 0xFFFFFFFF, 0. Grown to a power of two of
    // entries covering max(vertexCount, 1).
    VertexBuffer* GetDefaultChannelBuffer(int kind, int vertexCount, uint32_t* stride);
    // Keys of the batched-draw queue: a job producer takes one before it queues and flushes it
    // before it queues again.
    uint32_t AllocateBatchKey();
    bool IsBatchKeyValid(uint32_t key) const;
    // Waits for the jobs of one queue entry (a key's index bits) and finishes its buffers, whatever
    // the key set says: the threaded client keeps the keys, the worker's device the entries.
    void FlushBatchEntry(uint32_t index);

    // The immediate-mode batcher (made on first use, after the backend filled its capabilities).
    ImmediateBatcher& GetImmediateBatcher();
    // Drops both default channel buffers and the immediate-mode batcher's buffers; each backend
    // calls it from its destructor.
    void ReleaseBaseResources();
    // After a lost context: the buffers filled once (both default channel buffers, the immediate
    // batcher's quad indices) lost their contents with it; they are filled again at next use.
    void RefillBaseBuffersAfterLoss();

    // The conservative-rasterisation option other areas set; GLES keeps the value only.
    void SetConservativeOption(bool on) { m_ConservativeOption = on; }
    bool GetConservativeOption() const { return m_ConservativeOption; }

protected:
    void SetRecording(bool on) { m_Recording = on; }
    GfxDevice();
    void InitBaseState();
    void SetRendererKind(int kind) { m_RendererKind = kind; }
    void SetThreadable(bool threadable) { m_Threadable = threadable; }
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
    void SetCullOverrideValue(int mode) { m_CullOverride = mode; }
    void SetInvertedWindingValue(bool on) { m_InvertedWinding = on; }
    void ClearExtraDepthOffset() { m_ExtraDepthBias = m_ExtraSlopeDepthBias = 0.0f; }

private:
    BatchedDrawQueue& GetBatchQueue();
    void ReleaseBatchedDrawQueue();
    static void LinkBuffer(GfxBufferLink* sentinel, GfxBufferLink* buffer);
    static void UnlinkBuffer(GfxBufferLink* buffer);
    static size_t CountLinks(const GfxBufferLink* sentinel);

    BuiltinParamValues m_BuiltinValues;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_PublishedStats;
    bool m_InsideFrame = false;
    bool m_Recording = false;
    bool m_Threadable = false;
    void* m_ActiveRenderTextures[8] = {};
    int m_ActiveTargetWord = -1;
    struct DefaultChannelBuffer
    {
        VertexBuffer* buffer = nullptr;
        uint32_t vertexCapacity = 0;
    } m_DefaultChannelBuffers[2];
    const PerDrawMatrixRecord* m_PerDrawMatrixTables[kShaderStageCount];
    PerDrawMatrixRecord m_DefaultPerDrawMatrices[kBuiltinPerDrawMatrixCount];
    float m_ExtraDepthBias = 0.0f;
    float m_ExtraSlopeDepthBias = 0.0f;
    int m_StencilReferenceBits = 0;
    bool m_ProjectionFlipped = false;
    bool m_InvertedWinding = false;
    int m_CullOverride = -1;
    int m_RendererKind = kGfxRendererNull;
    int m_DeviceModeValue = 0;
    int m_DeviceWord = 0;
    bool m_ConservativeOption = false;
    RenderSurfaceBase* m_DefaultColorHolder = nullptr;
    RenderSurfaceBase* m_DefaultDepthHolder = nullptr;
    DynamicVBO* m_DynamicVBO = nullptr;
    ImmediateBatcher* m_ImmediateBatcher = nullptr;
    BatchedDrawQueue* m_BatchQueue = nullptr;
    GfxBufferLink m_IndexBuffers;
    GfxBufferLink m_VertexBuffers;
};

// Base of the devices that may run on a render thread (both backends).
class GfxThreadableDevice : public GfxDevice
{
public:
    // Binding programs from the calling thread is an error on a threadable device.
    void SetShadersMainThread(const GpuStageEntry* entries, const PropertySheetSet* sheets) override;
    OLVEX_GFX_THREADABLE_SLOTS(OLVEX_GFX_DECLARE_SLOT)
};

// Process-wide device globals.
bool HasGfxDevice();
GfxDevice& CurrentGfxDevice();
GfxDevice& CurrentGfxDeviceAlt();
void SetCurrentGfxDevice(GfxDevice* device);
GfxDevice& RealGfxDevice();
void SetRenderThread(GfxDevice* realDevice);
void ClearRenderThread();
void DestroyRealGfxDevice();
void SetGfxThreadingMode(int mode);
int GetGfxThreadingMode();

// The backend factory: kinds 8, 11 and 17 make the OpenGL ES device, 16 Metal; anything else, or
// a backend whose initialisation fails, gives null. Backends register themselves here (they
// link after this area).
typedef GfxDevice* (*GfxBackendFactory)(int rendererKind);
void SetGfxBackendFactory(GfxBackendFactory factory);
GfxDevice* CreateRealGfxDevice(int rendererKind);

// The shell's selected rendering API (2 ES 2.0, 3 ES 3.x, 4 Metal), as device creation reads it.
typedef int (*ShellRenderingApiQuery)();
void SetShellRenderingApiQuery(ShellRenderingApiQuery query);
int ShellSelectedRenderingApi();
int RendererKindForShellApi(int api);

// Creates the device at player start: runs the "before graphics device" hooks, creates the
// backend for the shell's API (directly on this thread, CreateClientGfxDevice with the direct
// flag; or, when threaded start was asked for, behind the command-stream client with the backend
// on the render thread), makes it current, hands the capabilities to the shader keyword set-up
// and creates the NativeTextureMap. False when no device exists afterwards.
bool InitializeGfxDevice();
// Whether the next InitializeGfxDevice starts the device behind the threaded client (off by
// default; the shell sets it from its settings).
void SetGfxDeviceStartThreaded(bool threaded);
bool GfxDeviceStartThreaded();
// Destroys the current device and the NativeTextureMap (engine shutdown and tests).
void ShutdownGfxDevice();

typedef void (*GraphicsRequirementsHook)(const struct GraphicsCaps& caps);
void SetApplyGraphicsRequirementsHook(GraphicsRequirementsHook hook);

// The map from texture id to the backend's texture object, created with the device.
bool NativeTextureMapExists();
void* NativeTextureFind(TextureID id);
void NativeTextureSet(TextureID id, void* object);
void NativeTextureErase(TextureID id);

// Frustum planes as (normal x, y, z, distance): a point p is on the inner side when
// normal . p + distance >= 0. Order: left, right, bottom, top, near, far. With rows r0..r3 of the
// clip matrix: r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2, each divided by the length
// of its normal.
constexpr int kClipPlaneCount = 6;
void ExtractFrustumPlanes(const Matrix4x4f& clip, Vector4f planes[kClipPlaneCount]);
// The planes of the API projection times the view, as "olvex_CameraWorldClipPlanes0..5".
void UpdateCameraClipPlanes(GfxDevice& device);

// Saves the device's camera, object and projection matrices; restores them at scope exit:
// projection, then view (the device derives its combined matrices from the view load), then
// world, then the clip planes, so that they match the restored matrices.
class MatrixStateSaver
{
public:
    explicit MatrixStateSaver(GfxDevice& device);
    ~MatrixStateSaver();
    MatrixStateSaver(const MatrixStateSaver&) = delete;
    MatrixStateSaver& operator=(const MatrixStateSaver&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
};

// The same for the view and projection only.
class ViewProjectionSaver
{
public:
    explicit ViewProjectionSaver(GfxDevice& device);
    ~ViewProjectionSaver();
    ViewProjectionSaver(const ViewProjectionSaver&) = delete;
    ViewProjectionSaver& operator=(const ViewProjectionSaver&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Loads the orthographic projection of the unit square with the given planes and an identity
// camera. The backends draw at pixel centres, so no half-pixel offset applies.
void PixelOffsetMatrix(int flags, GfxDevice& device, float nearPlane, float farPlane);
