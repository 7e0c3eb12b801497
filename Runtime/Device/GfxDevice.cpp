/*
 * Holds the backend-neutral half of the graphics device: base bodies a backend can build on, the
 * process-wide device pointers, and helpers that save matrices and derive clip planes.
 * InitializeGfxDevice asks the shell for its API, turns the answer into a renderer kind and
 * installs a client device as current; CreateRealGfxDevice passes supported kinds to the
 * registered factory. The factory, shell query, requirements hook and threaded-start flag are
 * plain globals, so they have to be set before InitializeGfxDevice runs. The device keeps shared
 * buffers that are made on first use and given back by ReleaseBaseResources. Native textures sit
 * in one global map that exists only between InitializeGfxDevice and ShutdownGfxDevice.
 */
#include "Runtime/Device/GfxDevice.h"

#include "Runtime/Device/GfxBackendFactory.h"
#include "Runtime/Device/Threaded/GfxDeviceClient.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Device/Geometry/ImmediateGeometry.h"
#include "Runtime/Device/Geometry/MeshVertexFormat.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Services/Containers/OpenHashMap.h"
#include "Services/Containers/ThreadSharedObject.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Platform/Platform.h"
#include "Services/Threads/Threads.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
// The device callers reach through CurrentGfxDevice. With a client in front it differs from
// g_RealDevice, which stays null until SetRenderThread names one.
GfxDevice* g_CurrentDevice = nullptr;
GfxDevice* g_RealDevice = nullptr;
std::atomic<uint64_t> g_RenderThread{0};
int g_ThreadingMode = 0;
// The first id handed out is 11; ids are never reused.
std::atomic<uint32_t> g_TextureIdCounter{10};
// Starts at 0 and the counter is answered after the add, so the first compute buffer id is 1.
std::atomic<uint32_t> g_ComputeBufferIdCounter{0};
GfxBackendFactory g_BackendFactory = nullptr;
ShellRenderingApiQuery g_ShellApiQuery = nullptr;
GraphicsRequirementsHook g_RequirementsHook = nullptr;

typedef OpenHashMap<uint32_t, void*> NativeTextureMapType;
NativeTextureMapType* g_NativeTextures = nullptr;
} // namespace

// ---- GfxDeviceStats ----

GfxDeviceStats::GfxDeviceStats() = default;

// A negative byte size or sample count means "keep the stored value", so a caller can change the
// resolution alone. Width and height are always taken.
void GfxDeviceStats::SetScreenParams(int width, int height, int backBytes, int frontBytes, int depthBytes, int samples)
{
    screenWidth = width;
    screenHeight = height;
    if (backBytes >= 0)
        backBytesPerPixel = backBytes;
    if (frontBytes >= 0)
        frontBytesPerPixel = frontBytes;
    if (depthBytes >= 0)
        depthBytesPerPixel = depthBytes;
    if (samples >= 0)
        antialiasingSamples = samples;
    // Sample counts of 0 and 1 both mean one sample. Only the back and depth buffers are
    // multiplied by it, since the front buffer holds resolved pixels: 1920 x 1080 with 4 bytes for
    // each buffer and 4 samples gives 2073600 * (4 + 4 * 8) = 74649600 bytes.
    const int sampleCount = antialiasingSamples > 1 ? antialiasingSamples : 1;
    screenMemoryBytes =
        screenWidth * screenHeight * (frontBytesPerPixel + sampleCount * (backBytesPerPixel + depthBytesPerPixel));
}

// Clears the per-frame counters but leaves the screen parameters and the timer's start and running
// flag, which outlive a frame.
void GfxDeviceStats::ResetFrame()
{
    batches = batchedObjects = batchedPrimitives = batchedVertices = 0;
    drawCalls = drawnObjects = drawnPrimitives = drawnVertices = 0;
    setPassCalls = renderTargetChanges = bufferUploads = 0;
    skinnedMeshes = skinnedVertices = 0;
    batchingTicks = uploadedBytes = 0;
    timerTotal = 0.0f;
}

// Restarts only these four values; batches, primitives, set-pass calls and the rest go on adding
// up until ResetFrame.
void GfxDeviceStats::ResetPartial()
{
    drawCalls = 0;
    batchingTicks = 0;
    uploadedBytes = 0;
    timerTotal = 0.0f;
}

void GfxDeviceStats::StartTimer()
{
    timerStart = PlatformSecondsSinceStartup();
    timerRunning = true;
}

// Adds to the total, so several start/stop pairs in a frame sum up until a reset. StartTimer must
// come first, because the elapsed time is measured from timerStart whatever timerRunning says.
void GfxDeviceStats::StopTimer()
{
    timerRunning = false;
    timerTotal += static_cast<float>(PlatformSecondsSinceStartup() - timerStart);
}

// ---- construction ----

GfxDevice::GfxDevice()
{
    m_BuiltinValues.Reset();
    // Every table starts out pointing at these shared default records, so a lookup made before a
    // table is replaced still reads a valid array, with -1 in the first field of each record.
    for (PerDrawMatrixRecord& record : m_DefaultPerDrawMatrices)
        record = PerDrawMatrixRecord{-1, 0, 0, 0};
    for (const PerDrawMatrixRecord*& table : m_PerDrawMatrixTables)
        table = m_DefaultPerDrawMatrices;
    InitBaseState();
}

void GfxDevice::InitBaseState()
{
    m_InsideFrame = m_Recording = m_Threadable = false;
    m_ProjectionFlipped = m_InvertedWinding = false;
    m_StencilReferenceBits = 0;
    m_ActiveTargetWord = -1;
    m_CullOverride = -1;
    // An empty list is a sentinel linked to itself. Linking and unlinking then need no null checks
    // at the ends, and CountLinks stops at once on an empty list.
    m_IndexBuffers.previous = m_IndexBuffers.next = &m_IndexBuffers;
    m_VertexBuffers.previous = m_VertexBuffers.next = &m_VertexBuffers;
}

GfxDevice::~GfxDevice()
{
    // The batched-draw queue holds nothing yet; the dynamic buffer is the device's own.
    if (m_DynamicVBO != nullptr)
        OLVEX_DELETE(m_DynamicVBO, kMemGfxDevice);
    m_DynamicVBO = nullptr;
    // Declarations the shared vertex formats cached may be this device's, freed with it.
    MeshVertexFormatManager::ForgetDeviceDeclarations();
}

// Made on first use and again after ReleaseDynamicVBO, so the reference must not be kept across a
// release.
DynamicVBO& GfxDevice::AcquireDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = MakeDynamicVBO();
    return *m_DynamicVBO;
}

void GfxDevice::ReleaseDynamicVBO()
{
    if (m_DynamicVBO != nullptr)
        OLVEX_DELETE(m_DynamicVBO, kMemGfxDevice);
    m_DynamicVBO = nullptr;
}

// Puts the buffer at the front of the list, taking it out of whichever list holds it first. With
// sentinel, A, B, linking B gives sentinel, B, A; linking a buffer that is already first changes
// nothing.
void GfxDevice::LinkBuffer(GfxBufferLink* sentinel, GfxBufferLink* buffer)
{
    if (sentinel->next == buffer)
        return;
    if (buffer->next != nullptr)
        UnlinkBuffer(buffer);
    // The old first link is still needed through sentinel->next, so that pointer is overwritten
    // last.
    buffer->previous = sentinel;
    buffer->next = sentinel->next;
    sentinel->next->previous = buffer;
    sentinel->next = buffer;
}

// A null next marks a buffer that is in no list, which makes a second unlink harmless. Both
// pointers are cleared at the end to keep that mark true.
void GfxDevice::UnlinkBuffer(GfxBufferLink* buffer)
{
    if (buffer->next == nullptr)
        return;
    buffer->previous->next = buffer->next;
    buffer->next->previous = buffer->previous;
    buffer->previous = buffer->next = nullptr;
}

// Walks the whole ring, so the cost grows with the list; the sentinel itself is not counted.
size_t GfxDevice::CountLinks(const GfxBufferLink* sentinel)
{
    size_t count = 0;
    for (const GfxBufferLink* link = sentinel->next; link != sentinel; link = link->next)
        ++count;
    return count;
}

// Answers a buffer in which every vertex holds the same two 32-bit words, for draws whose mesh
// lacks the channels. Kind 1 has its own buffer and any other kind shares the first. The result is
// null when the backend makes no buffer, and the next call tries again.
VertexBuffer* GfxDevice::GetDefaultChannelBuffer(int kind, int vertexCount, uint32_t* stride)
{
    DefaultChannelBuffer& entry = m_DefaultChannelBuffers[kind == 1 ? 1 : 0];
    *stride = 8;
    if (entry.buffer == nullptr)
        entry.buffer = MakeVertexBuffer();
    const uint32_t wanted = static_cast<uint32_t>(vertexCount > 1 ? vertexCount : 1);
    if (entry.buffer != nullptr && entry.vertexCapacity < wanted)
    {
        // Capacity grows to the next power of two, so slowly rising vertex counts do not refill
        // the buffer each time: 100 vertices give 128, or 1024 bytes. It never shrinks, and a
        // request for zero or fewer vertices counts as one.
        uint32_t count = 1;
        while (count < wanted)
            count <<= 1;
        const uint32_t first = kind == 1 ? 0x00FF0000u : 0xFFFFFFFFu;
        const uint32_t second = kind == 1 ? 0x000000FFu : 0x00000000u;
        uint32_t* words = static_cast<uint32_t*>(LabelAlloc(count * 8, kMemTempAlloc, 0, 16, __FILE__, __LINE__));
        for (uint32_t i = 0; i < count; ++i)
        {
            words[i * 2] = first;
            words[i * 2 + 1] = second;
        }
        UpdateVertexBufferData(entry.buffer, 0, 0, count * 8, words, 0);
        LabelFree(words, kMemTempAlloc);
        entry.vertexCapacity = count;
    }
    return entry.buffer;
}

// The base destructor deletes only the dynamic buffer, so the default channel buffers and the
// immediate batcher have to be given back here, while the device can still drop buffers. Entries
// and pointers are reset, so a second call finds nothing left to free in them.
void GfxDevice::ReleaseBaseResources()
{
    for (DefaultChannelBuffer& entry : m_DefaultChannelBuffers)
    {
        if (entry.buffer != nullptr)
            DropVertexBuffer(entry.buffer);
        entry = DefaultChannelBuffer();
    }
    ReleaseBatchedDrawQueue();
    if (m_ImmediateBatcher != nullptr)
    {
        m_ImmediateBatcher->Release();
        OLVEX_DELETE(m_ImmediateBatcher, kMemGfxDevice);
        m_ImmediateBatcher = nullptr;
    }
    ReleaseDynamicVBO();
}

// The buffer objects are kept but their contents count as lost. A capacity of 0 is below any
// wanted count, so the next GetDefaultChannelBuffer uploads the words again.
void GfxDevice::RefillBaseBuffersAfterLoss()
{
    for (DefaultChannelBuffer& entry : m_DefaultChannelBuffers)
        entry.vertexCapacity = 0;
    if (m_ImmediateBatcher != nullptr)
        m_ImmediateBatcher->DropQuadIndices();
}

// ---- base slot bodies ----

void GfxDevice::ForgetCachedState()
{
    // Winding and cull override go back to the values InitBaseState gives them.
    m_InvertedWinding = false;
    m_CullOverride = -1;
    if (m_ImmediateBatcher != nullptr)
        m_ImmediateBatcher->ResetCurrentVertex();
}

void GfxDevice::PrepareForOutsideRendering() { ForgetCachedState(); }
void GfxDevice::RecoverFromOutsideRendering() { ForgetCachedState(); }
void GfxDevice::SetDeviceModeValue(int value) { m_DeviceModeValue = value; }

// The stored projection is negated in place, so the flip is a toggle. Without the early return, a
// second call with the same value would turn the projection back while the flag still said
// flipped.
void GfxDevice::SetFlipProjectionY(bool flip)
{
    if (flip == m_ProjectionFlipped)
        return;
    m_ProjectionFlipped = flip;
    m_BuiltinValues.Vector(kBuiltinVectorProjectionParams).x = flip ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinValues.Matrix(kBuiltinMatrixProjection);
    projection.Get(1, 1) = -projection.Get(1, 1);
    projection.Get(1, 3) = -projection.Get(1, 3);
}

void GfxDevice::SetDeviceFlagValue(int bits) { m_StencilReferenceBits = bits; }

// Only the bit of value 4 decides the winding: flags 5 select negative-scale winding, flags 3 do
// not.
void GfxDevice::LoadObjectMatrixAndWinding(const Matrix4x4f& m, int transformFlags)
{
    LoadObjectMatrix(m);
    SetNegativeScaleWinding((transformFlags & 4) != 0);
}

// Turns a projection with clip depth from -w to w into one with depth from 0 to w. The new z row
// is half of z plus half of w, so z = -w gives 0, z = 0 gives w/2 and z = w stays w. A flip
// negates the whole y row; keepAsIs skips both changes.
void GfxDevice::AdjustProjectionForApi(Matrix4x4f& m, bool keepAsIs, bool flipY)
{
    if (keepAsIs)
        return;
    if (flipY)
        for (int column = 0; column < 4; ++column)
            m.Get(1, column) = -m.Get(1, column);
    for (int column = 0; column < 4; ++column)
        m.Get(2, column) = m.Get(2, column) * 0.5f + m.Get(3, column) * 0.5f;
}

// Stores the fade beside a copy rounded down to sixteenths: 0.7 gives floor(11.2) / 16 = 0.6875. A
// full fade of 1.0 would give a seventeenth step, so it is held at 15/16 = 0.9375.
void GfxDevice::StoreLodFadeValue(float fade)
{
    float quantized = std::floor(fade * 16.0f) / 16.0f;
    if (quantized > 15.0f / 16.0f)
        quantized = 15.0f / 16.0f;
    m_BuiltinValues.Vector(kBuiltinVectorLODFade) = BuiltinVector{fade, quantized, 0.0f, 0.0f};
}

GpuProgram* GfxDevice::MakeGpuProgram(const std::string& source, GpuProgramCreationRecord& record)
{
    return CreateGpuProgram(source, record);
}

void GfxDevice::DropGpuProgram(GpuProgram* program)
{
    delete program;
}

// Each call counts as one draw call whatever the number of objects. AddBatchStats keeps separate
// totals and does not raise these.
void GfxDevice::AddDrawCallStats(int primitives, int vertices, int objects)
{
    ++m_Stats.drawCalls;
    m_Stats.drawnPrimitives += primitives;
    m_Stats.drawnVertices += vertices;
    m_Stats.drawnObjects += objects;
}

void GfxDevice::AddBatchStats(int primitives, int vertices, int objects)
{
    ++m_Stats.batches;
    m_Stats.batchedPrimitives += primitives;
    m_Stats.batchedVertices += vertices;
    m_Stats.batchedObjects += objects;
}

void GfxDevice::CountSetPass() { ++m_Stats.setPassCalls; }

// The three release functions differ only in the memory label given to Release, so an object must
// go to the one whose label matches its allocation. Null is ignored.
void GfxDevice::ReleaseSharedObjectA(ThreadSharedObject* object)
{
    if (object != nullptr)
        object->Release(kMemVertexData);
}
void GfxDevice::ReleaseSharedObjectB(ThreadSharedObject* object)
{
    if (object != nullptr)
        object->Release(kMemTexture);
}
void GfxDevice::ReleaseSharedObjectC(ThreadSharedObject* object)
{
    if (object != nullptr)
        object->Release(kMemTempJobAlloc);
}

// Measures the colour surface active in slot 0, so the answer follows the bound render target;
// with no surface there it is 0.
int GfxDevice::BackBufferWidth()
{
    RenderSurfaceBase* surface = ActiveColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int GfxDevice::BackBufferHeight()
{
    RenderSurfaceBase* surface = ActiveColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

// Hands out the holder itself by reference, so a caller can replace the stored surface pointer.
RenderSurfaceBase*& GfxDevice::DefaultColorSurfaceHolder() { return m_DefaultColorHolder; }
RenderSurfaceBase*& GfxDevice::DefaultDepthSurfaceHolder() { return m_DefaultDepthHolder; }
void GfxDevice::ResetDefaultColorSurface(const RenderSurfaceBase* source) { CopySurfaceHolder(m_DefaultColorHolder, source); }
void GfxDevice::ResetDefaultDepthSurface(const RenderSurfaceBase* source) { CopySurfaceHolder(m_DefaultDepthHolder, source); }

// The base checks only the two sides against the renderbuffer limit and ignores both formats.
bool GfxDevice::SupportsRenderTextureSize(int width, int height, int colorFormat, int depthFormat)
{
    const int limit = GetGraphicsCaps().maxRenderbufferSize;
    return width <= limit && height <= limit;
}

// fetch_add answers the old value, hence the + 1. The atomic step keeps ids distinct when several
// threads ask at once.
TextureID GfxDevice::NextTextureId() { return g_TextureIdCounter.fetch_add(1, std::memory_order_seq_cst) + 1; }

// The base only records the native pointer under the id and ignores the dimension. Before the map
// exists the call has no effect.
void GfxDevice::AdoptOutsideTexture(TextureID id, void* native, int dimension) { NativeTextureSet(id, native); }
void GfxDevice::ReleaseOutsideTexture(TextureID id) { NativeTextureErase(id); }

GfxTextureSize GfxDevice::QueryTextureSize(TextureID, int, int, int, int, int) { return GfxTextureSize{1, 1}; }

void GfxDevice::ShowFinishedFrameQueued() { ShowFinishedFrame(); }

void GfxDevice::AdvanceDynamicVBOFrame() { AcquireDynamicVBO().NewFrame(); }

void GfxDevice::ClearStatsRecord() { m_Stats.ResetFrame(); }
void GfxDevice::StartStatsTimer() { m_Stats.StartTimer(); }
void GfxDevice::StopStatsTimer() { m_Stats.StopTimer(); }
// PublishStats takes a snapshot and RestoreStats copies it back, which discards whatever was
// counted in between.
void GfxDevice::PublishStats() { m_PublishedStats = m_Stats; }
void GfxDevice::RestoreStats() { m_Stats = m_PublishedStats; }

void GfxDevice::ApplyExtraDepthOffset(float bias, float slopeBias)
{
    m_ExtraDepthBias = bias;
    m_ExtraSlopeDepthBias = slopeBias;
}

int GfxDevice::DefaultHDRFormat() { return kRTFormatARGBHalf; }

void GfxDevice::RunPluginEvent(int eventId)
{
    // No native plugin can be loaded in this build, so no render-event callback exists to run.
}

// The callback may change API state behind the device's back, so cached state is forgotten on both
// sides of it. This happens even when the callback is null.
void GfxDevice::RunPluginCallback(PluginRenderEventCallback callback, int eventId)
{
    PrepareForOutsideRendering();
    if (callback != nullptr)
        callback(eventId);
    RecoverFromOutsideRendering();
}

uint32_t GfxDevice::NextComputeBufferId() { return g_ComputeBufferIdCounter.fetch_add(1, std::memory_order_seq_cst) + 1; }

void GfxThreadableDevice::SetShadersMainThread(const GpuStageEntry*, const PropertySheetSet*)
{
    OLVEX_ERROR("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// ---- process-wide globals ----

bool HasGfxDevice() { return g_CurrentDevice != nullptr; }
// Dereferences without a check; ask HasGfxDevice first where a device may not exist.
GfxDevice& CurrentGfxDevice() { return *g_CurrentDevice; }
GfxDevice& CurrentGfxDeviceAlt() { return *g_CurrentDevice; }
void SetCurrentGfxDevice(GfxDevice* device) { g_CurrentDevice = device; }
// Falls back to the current device when no separate real device was named, so at least one of the
// two must be set.
GfxDevice& RealGfxDevice() { return g_RealDevice != nullptr ? *g_RealDevice : *g_CurrentDevice; }

// Has to be called on the thread that will render, because the calling thread's id is what gets
// stored.
void SetRenderThread(GfxDevice* realDevice)
{
    g_RealDevice = realDevice;
    g_RenderThread.store(static_cast<uint64_t>(CurrentThreadId()));
}

// Makes the calling thread the render thread again instead of storing 0; g_RealDevice is left
// alone.
void ClearRenderThread() { g_RenderThread.store(static_cast<uint64_t>(CurrentThreadId())); }

void DestroyRealGfxDevice()
{
    if (g_RealDevice == nullptr)
        return;
    OLVEX_DELETE(g_RealDevice, kMemGfxDevice);
    g_RealDevice = nullptr;
}

void SetGfxThreadingMode(int mode) { g_ThreadingMode = mode; }
int GetGfxThreadingMode() { return g_ThreadingMode; }

void SetGfxBackendFactory(GfxBackendFactory factory) { g_BackendFactory = factory; }
GfxBackendFactory GetGfxBackendFactory() { return g_BackendFactory; }

// A kind outside this list gives null without asking the factory, and so does a listed kind when
// no factory is registered.
GfxDevice* CreateRealGfxDevice(int rendererKind)
{
    switch (rendererKind)
    {
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES3x:
    case kGfxRendererOpenGLCore:
    case kGfxRendererMetal:
        return g_BackendFactory != nullptr ? g_BackendFactory(rendererKind) : nullptr;
    default:
        return nullptr;
    }
}

void SetShellRenderingApiQuery(ShellRenderingApiQuery query) { g_ShellApiQuery = query; }
int ShellSelectedRenderingApi() { return g_ShellApiQuery != nullptr ? g_ShellApiQuery() : 0; }

// An API the shell does not name here becomes the null renderer kind, for which
// CreateRealGfxDevice makes nothing.
int RendererKindForShellApi(int api)
{
    switch (api)
    {
    case kShellApiGLES2: return kGfxRendererOpenGLES20;
    case kShellApiGLES3: return kGfxRendererOpenGLES3x;
    case kShellApiMetal: return kGfxRendererMetal;
    default: return kGfxRendererNull;
    }
}

void SetApplyGraphicsRequirementsHook(GraphicsRequirementsHook hook) { g_RequirementsHook = hook; }

namespace
{
bool g_StartThreaded = false;
}

// Read once, inside InitializeGfxDevice; a later change does not affect a device that already
// exists.
void SetGfxDeviceStartThreaded(bool threaded) { g_StartThreaded = threaded; }
bool GfxDeviceStartThreaded() { return g_StartThreaded; }

bool InitializeGfxDevice()
{
    EngineEventHooks::Instance().beforeGfxDeviceCreate.Invoke();
    // Direct by default: the backend on this thread, no render thread (one thread less to wait on
    // where cores are few). Threaded start puts the client in front and the backend on the worker.
    SetGfxThreadingMode(0);
    const int kind = RendererKindForShellApi(ShellSelectedRenderingApi());
    GfxDevice* device = CreateClientGfxDevice(kind, g_StartThreaded ? kGfxClientThreaded : kGfxClientDirect);
    SetCurrentGfxDevice(device);
    // The hook receives the graphics caps, so it runs only once a device has been created and made
    // current.
    if (device != nullptr && g_RequirementsHook != nullptr)
        g_RequirementsHook(GetGraphicsCaps());
    // Made even when device creation failed, and kept if it is already there, so a repeated call
    // does not lose recorded textures.
    if (g_NativeTextures == nullptr)
        g_NativeTextures = OLVEX_NEW(NativeTextureMapType, kMemGfxDevice)(0xFFFFFFFFu, 0xFFFFFFFEu);
    return device != nullptr;
}

void ShutdownGfxDevice()
{
    if (g_CurrentDevice != nullptr)
    {
        // The global is cleared before the delete, so HasGfxDevice already answers false while the
        // destructor runs. The texture map goes last, which lets the device still erase entries
        // during its own teardown.
        GfxDevice* device = g_CurrentDevice;
        g_CurrentDevice = nullptr;
        OLVEX_DELETE(device, kMemGfxDevice);
    }
    if (g_NativeTextures != nullptr)
        OLVEX_DELETE(g_NativeTextures, kMemGfxDevice);
    g_NativeTextures = nullptr;
}

bool NativeTextureMapExists() { return g_NativeTextures != nullptr; }

// Null means either that the id is unknown or that the map does not exist.
void* NativeTextureFind(TextureID id)
{
    if (g_NativeTextures == nullptr)
        return nullptr;
    NativeTextureMapType::iterator found = g_NativeTextures->Find(id);
    return found != g_NativeTextures->end() ? found->second : nullptr;
}

void NativeTextureSet(TextureID id, void* object)
{
    if (g_NativeTextures == nullptr)
        return;
    std::pair<NativeTextureMapType::iterator, bool> result = g_NativeTextures->insert(id, object);
    // Assigning through the iterator makes the new pointer win even when the id was already in the
    // map.
    result.first->second = object;
}

void NativeTextureErase(TextureID id)
{
    if (g_NativeTextures != nullptr)
        g_NativeTextures->erase(id);
}

// ---- helpers ----

MatrixStateSaver::MatrixStateSaver(GfxDevice& device)
    : m_Device(device), m_View(device.FetchCameraMatrix()), m_World(device.FetchObjectMatrix()),
      m_Projection(device.FetchProjMatrix())
{
}

// Clip planes are derived from the projection and camera matrices, so they are recomputed only
// after both have been put back.
MatrixStateSaver::~MatrixStateSaver()
{
    m_Device.LoadProjMatrix(m_Projection);
    m_Device.LoadCameraMatrix(m_View);
    m_Device.LoadObjectMatrix(m_World);
    UpdateCameraClipPlanes(m_Device);
}

ViewProjectionSaver::ViewProjectionSaver(GfxDevice& device)
    : m_Device(device), m_View(device.FetchCameraMatrix()), m_Projection(device.FetchProjMatrix())
{
}

// The object matrix is not saved here, so a change made to it inside the scope stays.
ViewProjectionSaver::~ViewProjectionSaver()
{
    m_Device.LoadProjMatrix(m_Projection);
    m_Device.LoadCameraMatrix(m_View);
    UpdateCameraClipPlanes(m_Device);
}

// A point is inside when -w <= x <= w, and likewise for y and z, so each plane is the w row plus
// or minus one axis row. They come in pairs, x then y then z, with the plus side first. For an
// identity matrix the first two are (1, 0, 0, 1) and (-1, 0, 0, 1), meaning x >= -1 and x <= 1.
// Dividing by the normal's length makes a plane's dot product with a point a true distance.
void ExtractFrustumPlanes(const Matrix4x4f& m, Vector4f planes[kClipPlaneCount])
{
    for (int row = 0; row < 3; ++row)
        for (int side = 0; side < 2; ++side)
        {
            const float sign = side == 0 ? 1.0f : -1.0f;
            const float a = m.Get(3, 0) + sign * m.Get(row, 0);
            const float b = m.Get(3, 1) + sign * m.Get(row, 1);
            const float c = m.Get(3, 2) + sign * m.Get(row, 2);
            const float d = m.Get(3, 3) + sign * m.Get(row, 3);
            const float length = std::sqrt(a * a + b * b + c * c);
            planes[row * 2 + side] = Vector4f(a / length, b / length, c / length, d / length);
        }
}

void UpdateCameraClipPlanes(GfxDevice& device)
{
    // Combining the projection with the camera matrix makes the extracted planes world-space ones.
    // Call this again after either matrix changes, since the stored planes do not follow by
    // themselves.
    Matrix4x4f clip = device.FetchApiProjMatrix();
    clip.MultiplyAssign(device.FetchCameraMatrix());
    Vector4f planes[kClipPlaneCount];
    ExtractFrustumPlanes(clip, planes);
    BuiltinParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < kClipPlaneCount; ++i)
        values.Vector(kBuiltinVectorCameraWorldClipPlanes0 + i) =
            BuiltinVector{planes[i].x, planes[i].y, planes[i].z, planes[i].w};
}

// Loads an orthographic projection of the unit square and an identity camera, so (0.5, 0.5) lands
// in the middle of the view. The flags are ignored, and the object matrix and stored clip planes
// stay as they were. Put a ViewProjectionSaver around the call to get the old matrices back.
void PixelOffsetMatrix(int /*flags*/, GfxDevice& device, float nearPlane, float farPlane)
{
    Matrix4x4f projection;
    projection.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    device.LoadProjMatrix(projection);
    Matrix4x4f identity;
    identity.MakeIdentity();
    device.LoadCameraMatrix(identity);
}
