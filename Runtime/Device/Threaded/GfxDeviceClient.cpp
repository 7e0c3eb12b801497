/*
 * Presents a graphics device to the main thread and carries its calls to a real device, either as
 * commands in a ring that a worker reads or as direct calls. For most calls m_Serializing picks
 * the way; some test m_Threaded instead, because their route does not change while the context is
 * on this thread. Objects are handed out at once as wrappers whose `real` slot is filled later,
 * and state that callers read back is mirrored here before the call goes on. Calls that need an
 * answer publish the stream and block until the worker replies. While a display list is recorded,
 * the current queue is a second, growable ring; its bytes become the list, which is then run once.
 */
#include "Runtime/Device/Threaded/GfxDeviceClient.h"

#include "Runtime/Device/Geometry/BatchedDrawQueue.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Device/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/Device/Geometry/VertexData.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Services/Containers/HandleAllocator.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace
{
// Used twice with one meaning: the worker is created with this many replay levels, and
// CallDisplayList refuses to record a call to a list whose nest depth has already reached it.
// Changing it here keeps both sides in step.
constexpr int kClientReplayLevels = 4;
constexpr uint32_t kBatchKeyIndexMask = HandleAllocator::kIndexMask;

// Pointers cross the stream as 64-bit numbers whatever the platform's pointer size, so the fixed
// records keep one layout. Nothing is kept alive by this: the object behind the address has to
// exist until the worker has read the command.
uint64_t AddressOf(const void* p)
{
    return uint64_t(uintptr_t(p));
}
} // namespace

// The direct flag returns the real device with no client in front of it. Otherwise a client is
// built and, unless the no-device flag is set, its worker starts the real device. When that start
// yields null, the client is deleted and the caller gets null, so the result has to be checked.
GfxDevice* CreateClientGfxDevice(int rendererKind, uint32_t flags)
{
    if (flags & kGfxClientDirect)
        return CreateRealGfxDevice(rendererKind);
    const bool threaded = (flags & kGfxClientThreaded) != 0;
    ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    // Set before the client is built and the real device is started: 1 for a threaded client, 2
    // for one that is not. The failure branch below puts it back to 0.
    SetGfxThreadingMode(threaded ? 1 : 2);
    const bool noWorker = (flags & kGfxClientNoDevice) != 0;
    GfxDeviceClient* client = OLVEX_NEW(GfxDeviceClient, kMemGfxDevice)(threaded, noWorker);
    if (noWorker)
    {
        client->MarkWithoutDevice();
        return client;
    }
    // A thread is requested only when the client is threaded and the no-worker-thread flag is
    // clear. A client can therefore write a stream while HasThread() is false, a state that the
    // context hand-over and the destructor test for separately.
    GfxDevice* real = client->Worker()->Start(rendererKind, threaded && (flags & kGfxClientNoWorkerThread) == 0);
    if (real == nullptr)
    {
        SetGfxThreadingMode(0);
        OLVEX_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    // Must come before the context is taken: TakeContextOnThisThread returns at once while
    // m_RealDevice is null, and the creation hook below would then run without the hand-over.
    client->AttachRealDevice(real);
    client->TakeContextOnThisThread();
    static_cast<GfxThreadableDevice*>(real)->OnDeviceCreated(false);
    client->DropContextFromThisThread();
    return client;
}

// m_Serializing starts out equal to m_Threaded but is a separate switch. It is turned off while a
// threaded client holds the context on this thread, and turned on while an unthreaded client
// records a display list.
GfxDeviceClient::GfxDeviceClient(bool threaded, bool noWorker)
    : m_Threaded(threaded), m_Serializing(threaded), m_CurrentQueue(&m_Queues[0])
{
    InitBaseState();
    if (threaded)
        m_Queues[0].ring.Create(kRingThreaded, kGfxStreamCapacity);
    // Made in both modes: recording a display list writes into this ring even when the client
    // otherwise calls the real device directly. It grows instead of making the writer wait,
    // because nobody reads it while it is being filled.
    m_Queues[1].ring.Create(kRingGrowable, 0);
    m_World.MakeIdentity();
    m_View.MakeIdentity();
    m_Projection.MakeIdentity();
    m_ApiProjection.MakeIdentity();
    m_WorldView.MakeIdentity();
    m_DefaultColor.colorSurface = 1;
    m_DefaultDepth.colorSurface = 0;
    // These two stand for the back buffer. They get no size here; BackBufferWidth and
    // BackBufferHeight turn to the real surface when the client's own value is 0.
    for (ClientRenderSurface* holder : {&m_DefaultColor, &m_DefaultDepth})
    {
        holder->backBuffer = 1;
        holder->samples = 1;
        holder->dimension = 2;
    }
    // The base class now points at members of this object, so the default holders live as long as
    // the client and must not be passed to a function that frees a holder.
    DefaultColorSurfaceHolder() = &m_DefaultColor;
    DefaultDepthSurfaceHolder() = &m_DefaultDepth;
    // The worker is given the address of the first queue's ring, so that ring is the only one it
    // reads directly. With noWorker there is no worker at all, hence the null tests in the
    // destructor and in CallDisplayList.
    if (!noWorker)
        m_Worker = CreateGfxDeviceWorker(kClientReplayLevels, &m_Queues[0].ring);
}

GfxDeviceClient::~GfxDeviceClient()
{
    // Without a render thread nobody reads the stream: there is nobody to tell to quit.
    if (m_Threaded && m_RealDevice != nullptr && m_Worker->HasThread())
    {
        // Quit has to land in the ring the worker reads. If a recording was left open, the current
        // queue would still be the list's ring and the wait below would not end.
        m_CurrentQueue = &m_Queues[0];
        Writer().WriteCommand(kGfxCmdQuit);
        PublishAndWait();
    }
    if (m_Worker != nullptr)
        OLVEX_DELETE(m_Worker, kMemGfxThread);
    m_Worker = nullptr;
    m_RealDevice = nullptr;
    // Freed after the worker is gone, because the worker stores the real declarations into these
    // wrappers. The map holds the only list of them, as FetchVertexDeclaration hands out plain
    // pointers that callers do not free.
    for (auto& entry : m_Declarations)
        OLVEX_DELETE(entry.second, kMemGfxThread);
    m_Declarations.clear();
    ReleaseBaseResources();
}

// Runs once the real device exists and copies what the client must answer without asking the
// worker: the renderer kind, the mode value, the native interface and the default surfaces.
void GfxDeviceClient::AttachRealDevice(GfxDevice* device)
{
    m_RealDevice = device;
    // A null target stands for these; they name the real device's default holders.
    m_DefaultColor.real = device->DefaultColorSurfaceHolder();
    m_DefaultDepth.real = device->DefaultDepthSurfaceHolder();
    SetRendererKind(device->GetRendererKind());
    // The qualified call updates the client's copy only. The override in this class would also
    // send the value on to the device it has just been read from.
    GfxDevice::SetDeviceModeValue(device->GetDeviceModeValue());
    m_WorkerInterface = device->NativeWorkerInterface();
}

// The counterpart of AttachRealDevice for a client that has no device. m_RealDevice stays null,
// which is the case the direct paths test for before they forward a call.
void GfxDeviceClient::MarkWithoutDevice()
{
    SetRendererKind(0);
    GfxDevice::SetDeviceModeValue(1);
    m_WorkerInterface = nullptr;
}

// Commits first and then blocks; without the commit the worker would not see the command and the
// wait would not end. Because the caller stays blocked, a record may carry addresses of its local
// variables, and the worker can store results through them.
void GfxDeviceClient::PublishAndWait()
{
    CurrentRing().CommitWrite();
    m_Worker->WaitForReply();
}

void GfxDeviceClient::ReportNotCarried(const char* slot)
{
    OLVEX_ERROR("GfxDeviceClient: %s is not carried by the command stream yet", slot);
    // The mark matters while a list is being recorded: EndDisplayListRecording reads it from the
    // list's queue and then returns null instead of a list that lacks this call.
    m_CurrentQueue->refused = true;
}

// --- Mirrored state ---

// Outside code draws on the thread that holds the context. Here that is this thread when there is no
// render thread or the context was taken onto it: the real device applies its pending targets (and
// forgets its state afterwards) as it would for itself. While the render thread holds the context,
// outside code runs there through a plug-in callback, which the real device prepares for there.
void GfxDeviceClient::PrepareForOutsideRendering()
{
    if (!m_Serializing && m_RealDevice != nullptr)
        m_RealDevice->PrepareForOutsideRendering();
}

void GfxDeviceClient::RecoverFromOutsideRendering()
{
    if (!m_Serializing && m_RealDevice != nullptr)
        m_RealDevice->RecoverFromOutsideRendering();
}
bool GfxDeviceClient::SrgbWritesEnabled() { return m_SrgbWrites; }
bool GfxDeviceClient::GetWireframe() { return m_Wireframe; }
const Matrix4x4f& GfxDeviceClient::FetchObjectMatrix() { return m_World; }
const Matrix4x4f& GfxDeviceClient::FetchCameraMatrix() { return m_View; }
const Matrix4x4f& GfxDeviceClient::FetchProjMatrix() { return m_Projection; }
const Matrix4x4f& GfxDeviceClient::FetchApiProjMatrix() { return m_ApiProjection; }
GfxRect GfxDeviceClient::ReadViewportRect() { return m_Viewport; }
bool GfxDeviceClient::IsScissorRectOn() { return m_ScissorState == 1; }
GfxRect GfxDeviceClient::ReadScissorRect() { return m_Scissor; }
void GfxDeviceClient::DropPendingObjects() {}
void GfxDeviceClient::OnDisplayListEnd() { CurrentRing().WakeReader(); }
void* GfxDeviceClient::NativeWorkerInterface() { return m_WorkerInterface; }

void GfxDeviceClient::ForgetCachedState()
{
    GfxDevice::ForgetCachedState();
    m_World.MakeIdentity();
    m_View.MakeIdentity();
    m_Projection.MakeIdentity();
    m_ApiProjection.MakeIdentity();
    m_WorldView.MakeIdentity();
    // Sets the three dirty bits: 1 for the object matrix, 2 for the camera, 4 for the projection.
    // FetchObjectCameraMatrix looks at the low two and clears them, so 7 becomes 4 after the next
    // fetch.
    m_MatrixDirty = 7;
    // Written without a Publish, like most plain state changes here. The command waits in the ring
    // and is handed over by the next command that publishes, so the order is kept while commits
    // stay few.
    if (m_Serializing)
        Writer().WriteCommand(kGfxCmdForgetCachedState);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ForgetCachedState();
}

void GfxDeviceClient::SetDeviceModeValue(int value)
{
    GfxDevice::SetDeviceModeValue(value);
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdSetDeviceModeValue);
        writer.Write<int32_t>(value);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetDeviceModeValue(value);
}

// Updates the load tracking before choosing a path, so the counts are the same whether the clear
// is streamed or forwarded.
void GfxDeviceClient::ClearTarget(int flags, const float* color, float depth, int stencil)
{
    if (m_StatsTimerRunning)
    {
        // Bit 1 of the flags marks the active colour targets as cleared; either bit of 6, that is
        // 2 or 4, marks the depth target. Flags of 4 touch depth alone, flags of 7 touch both.
        // This is done only while the statistics timer runs.
        if (flags & 1)
            for (ClientRenderSurface* surface : m_ActiveColor)
                if (surface != nullptr)
                    surface->loadState = 1;
        if ((flags & 6) != 0 && m_ActiveDepth != nullptr)
            m_ActiveDepth->loadState = 1;
    }
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ClearTarget(flags, color, depth, stencil);
        return;
    }
    // The four colour floats are read whatever the flags say, so on this path color must point at
    // four values even for a clear of depth alone.
    GfxStreamClearRecord record = {uint32_t(flags), {color[0], color[1], color[2], color[3]}, depth, stencil};
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdClearTarget);
    writer.Write(record);
    writer.Publish();
}

void GfxDeviceClient::SetFlipProjectionY(bool flip)
{
    // An unchanged value writes nothing. A changed one does not recompute m_ApiProjection in this
    // method: LoadProjMatrix reads the flip when it adjusts a projection, so set the flip before
    // loading the matrix it should apply to.
    if (flip == IsProjectionFlipped())
        return;
    GfxDevice::SetFlipProjectionY(flip);
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdSetFlipProjectionY);
        writer.Write<int32_t>(flip ? 1 : 0);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetFlipProjectionY(flip);
}

void GfxDeviceClient::InsertBlendBarrier()
{
    if (m_Serializing)
        Writer().WriteCommand(kGfxCmdInsertBlendBarrier);
    else if (m_RealDevice != nullptr)
        m_RealDevice->InsertBlendBarrier();
}

// Writes no command. The bits are kept with the current queue, so a recording gathers its own
// value, which EndDisplayListRecording passes to the finished list and then resets to 0.
void GfxDeviceClient::SetDeviceFlagValue(int bits)
{
    GfxDevice::SetDeviceFlagValue(bits);
    m_CurrentQueue->stencilReferenceBits = bits;
}

// The common body of the setters that carry one value: a command and one 32-bit word when
// serializing, otherwise the same call on the real device. It has no return, so anything the
// client mirrors must be stored before it. Bools go as 1 or 0 in a full word, because stream
// blocks are whole words.
#define OLVEX_CLIENT_RECORD_WORD(Command, Value, Forward) \
    if (m_Serializing) \
    { \
        GfxStreamWriter writer = Writer(); \
        writer.WriteCommand(Command); \
        writer.Write<int32_t>(Value); \
    } \
    else if (m_RealDevice != nullptr) \
        m_RealDevice->Forward;

void GfxDeviceClient::EnableSrgbWrites(bool on)
{
    m_SrgbWrites = on;
    OLVEX_CLIENT_RECORD_WORD(kGfxCmdEnableSrgbWrites, on ? 1 : 0, EnableSrgbWrites(on))
}

void GfxDeviceClient::SetInvertedWinding(bool on)
{
    SetInvertedWindingValue(on);
    OLVEX_CLIENT_RECORD_WORD(kGfxCmdSetInvertedWinding, on ? 1 : 0, SetInvertedWinding(on))
}

void GfxDeviceClient::SetCullOverride(int mode)
{
    SetCullOverrideValue(mode);
    OLVEX_CLIENT_RECORD_WORD(kGfxCmdSetCullOverride, mode, SetCullOverride(mode))
}

void GfxDeviceClient::SetWireframe(bool on)
{
    m_Wireframe = on;
    OLVEX_CLIENT_RECORD_WORD(kGfxCmdSetWireframe, on ? 1 : 0, SetWireframe(on))
}

void GfxDeviceClient::SetNegativeScaleWinding(bool on)
{
    OLVEX_CLIENT_RECORD_WORD(kGfxCmdSetNegativeScaleWinding, on ? 1 : 0, SetNegativeScaleWinding(on))
}

void GfxDeviceClient::SelectStereoEye(int eye)
{
    OLVEX_CLIENT_RECORD_WORD(kGfxCmdSelectStereoEye, eye, SelectStereoEye(eye))
}

void GfxDeviceClient::RunPluginEvent(int eventId)
{
    OLVEX_CLIENT_RECORD_WORD(kGfxCmdRunPluginEvent, eventId, RunPluginEvent(eventId))
}

void GfxDeviceClient::StoreLodFadeValue(float fade)
{
    GfxDevice::StoreLodFadeValue(fade);
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdStoreLodFadeValue);
        writer.Write<float>(fade);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->StoreLodFadeValue(fade);
}

void GfxDeviceClient::ApplyExtraDepthOffset(float bias, float slopeBias)
{
    GfxDevice::ApplyExtraDepthOffset(bias, slopeBias);
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdApplyExtraDepthOffset);
        // Two blocks of 4 bytes, not one of 8. At the ring's end each block can move to the start
        // by itself, so the reader has to ask for two separate values in this order as well.
        writer.Write<float>(bias);
        writer.Write<float>(slopeBias);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ApplyExtraDepthOffset(bias, slopeBias);
}

void GfxDeviceClient::RunPluginCallback(PluginRenderEventCallback callback, int eventId)
{
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdRunPluginCallback);
        // The function's address travels in an aligned 64-bit block and is called later by the
        // worker, so the code behind it must stay loaded until the command has run.
        writer.WriteAligned<uint64_t>(AddressOf(reinterpret_cast<const void*>(callback)));
        writer.Write<int32_t>(eventId);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->RunPluginCallback(callback, eventId);
}

int GfxDeviceClient::BackendQueryB(int value)
{
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdBackendQueryB);
        writer.Write<int32_t>(value);
        writer.Publish();
        // The serialized form does not wait, so 1 is a fixed answer and says nothing about the
        // real device. The direct form returns the device's own value, or 0 without a device.
        return 1;
    }
    return m_RealDevice != nullptr ? m_RealDevice->BackendQueryB(value) : 0;
}

// --- Matrices, viewport, scissor ---

void GfxDeviceClient::LoadObjectMatrix(const Matrix4x4f& m)
{
    m_World = m;
    // Marks the cached object-to-camera product as stale; the multiplication is put off until
    // FetchObjectCameraMatrix is called, so a run of object matrices costs no products.
    m_MatrixDirty |= 1;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdLoadObjectMatrix);
        writer.Write(m);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->LoadObjectMatrix(m);
}

void GfxDeviceClient::LoadCameraMatrix(const Matrix4x4f& m)
{
    m_View = m;
    BuiltinParamValues& values = GetBuiltinParamValues();
    values.Matrix(kBuiltinMatrixView) = m;
    // Builds projection times view from the projection that LoadProjMatrix last stored, which is
    // the API-adjusted one. LoadProjMatrix does not redo this product, so a new projection reaches
    // the view-projection built-in when the camera is loaded after it.
    values.Matrix(kBuiltinMatrixViewProjection) = values.Matrix(kBuiltinMatrixProjection);
    values.Matrix(kBuiltinMatrixViewProjection).MultiplyAssign(m);
    // Loading a camera resets the object matrix to identity, so an object matrix has to be loaded
    // after the camera, not before. Both factors of the cached product have changed, hence bits 1
    // and 2 together as 3.
    m_World.MakeIdentity();
    m_MatrixDirty |= 3;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdLoadCameraMatrix);
        writer.Write(m);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->LoadCameraMatrix(m);
}

void GfxDeviceClient::LoadProjMatrix(const Matrix4x4f& m)
{
    m_Projection = m;
    // Two copies are kept: m_Projection is what the caller passed and gets back from
    // FetchProjMatrix, while m_ApiProjection is the form adjusted for the device.
    m_ApiProjection = m;
    // Asked of the real device directly, even when a stream is in use, because the built-in value
    // below needs the result now. Without a device the matrix is used as given. The command
    // further down carries the caller's matrix, not the adjusted one.
    if (m_RealDevice != nullptr)
        m_RealDevice->AdjustProjectionForApi(m_ApiProjection, false, IsProjectionFlipped());
    GetBuiltinParamValues().Matrix(kBuiltinMatrixProjection) = m_ApiProjection;
    m_MatrixDirty |= 4;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdLoadProjMatrix);
        writer.Write(m);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->LoadProjMatrix(m);
}

const Matrix4x4f& GfxDeviceClient::FetchObjectCameraMatrix()
{
    // The product is rebuilt only if the object or the camera changed. After LoadProjMatrix alone
    // the dirty value is 4, and 4 & 3 is 0, so the cached matrix is returned. The result refers to
    // a member and changes when a later call rebuilds it.
    if (m_MatrixDirty & 3)
    {
        m_WorldView = m_View;
        m_WorldView.MultiplyAssign(m_World);
        m_MatrixDirty &= ~3;
    }
    return m_WorldView;
}

void GfxDeviceClient::ApplyViewportRect(const GfxRect& r)
{
    m_Viewport = r;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdApplyViewportRect);
        writer.Write(r);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ApplyViewportRect(r);
}

void GfxDeviceClient::ApplyScissorRect(const GfxRect& r)
{
    m_Scissor = r;
    // State 1 is what IsScissorRectOn tests. DisableScissorRect resets the state and leaves the
    // rectangle, so ReadScissorRect still returns the last one after scissoring is off.
    m_ScissorState = 1;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdApplyScissorRect);
        writer.Write(r);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ApplyScissorRect(r);
}

void GfxDeviceClient::DisableScissorRect()
{
    m_ScissorState = 0;
    if (m_Serializing)
        Writer().WriteCommand(kGfxCmdDisableScissorRect);
    else if (m_RealDevice != nullptr)
        m_RealDevice->DisableScissorRect();
}

// --- Textures and programs ---

void GfxDeviceClient::ApplySamplerSettings(TextureID id, int dimension, int filter, int wrap, int aniso,
                                           float mipBias, bool hasMips, int colorSpace)
{
    // The direct call needs both flags to be off. m_Serializing alone would not tell an unthreaded
    // client from a threaded one that holds the context for the moment, and the latter still sends
    // this through its stream.
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ApplySamplerSettings(id, dimension, filter, wrap, aniso, mipBias, hasMips, colorSpace);
        return;
    }
    GfxStreamSamplerRecord record = {id, dimension, filter, wrap, aniso, mipBias, uint8_t(hasMips ? 1 : 0), {}, colorSpace};
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdApplySamplerSettings);
    writer.Write(record);
    writer.Publish();
}

GpuProgram* GfxDeviceClient::MakeGpuProgram(const std::string& source, GpuProgramCreationRecord& record)
{
    // Tests m_Threaded instead of m_Serializing, since the result is needed at once and is not
    // part of a list: an unthreaded client asks the real device directly even while it records.
    if (!m_Threaded)
        return m_RealDevice != nullptr ? m_RealDevice->MakeGpuProgram(source, record) : nullptr;
    // Programs are made on the worker even while a list is recorded: the list only refers to them.
    GpuProgram* result = nullptr;
    GfxStreamWriter writer(m_Queues[0].ring, false);
    writer.WriteCommand(kGfxCmdMakeGpuProgram);
    // Three addresses are sent: the caller's source text, the caller's creation record and the
    // local result. The worker reads and writes through them, so this function may not return
    // before the reply has come.
    writer.WriteAligned(GfxStreamProgramRecord{AddressOf(&source), AddressOf(&record), AddressOf(&result)});
    writer.Publish();
    m_Worker->WaitForReply();
    return result;
}

void GfxDeviceClient::DropGpuProgram(GpuProgram* program)
{
    if (m_RealDevice != nullptr)
        m_RealDevice->DropGpuProgram(program);
}

void GfxDeviceClient::ReserveConstantBuffer(int id, int size)
{
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdReserveConstantBuffer);
        writer.Write<int32_t>(id);
        writer.Write<int32_t>(size);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ReserveConstantBuffer(id, size);
}

void GfxDeviceClient::DropTexture(TextureID id)
{
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdDropTexture);
        writer.Write<uint32_t>(id);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->DropTexture(id);
}

void GfxDeviceClient::LabelTexture(TextureID id, const char* name)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->LabelTexture(id, name);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdLabelTexture);
    writer.Write<uint32_t>(id);
    // The length goes ahead of the characters because the reader must know the block's size before
    // it can ask for it. The name "sky" gives 4 and one 4-byte block; "tex01" gives 6, and its
    // block is rounded up to 8.
    writer.Write<uint32_t>(GfxStreamStringLength(name));
    writer.WriteString(name);
}

// --- Frames, presents, fences, context ---

bool GfxDeviceClient::CanShowFrame()
{
    // A threaded client does not ask the worker. The pacing happens in BeginFrame, which waits for
    // the previous present.
    if (m_Threaded)
        return true;
    return m_RealDevice != nullptr && m_RealDevice->CanShowFrame();
}

void GfxDeviceClient::BeginFrame()
{
    SetInsideFrame(true);
    if (m_Serializing)
    {
        // One frame in flight: the previous present must have been shown before this frame records.
        if (m_PresentPending)
        {
            // Takes up the one signal that the first present since the last wait asked for.
            // Clearing the flag afterwards lets the next present ask again; skipping either step
            // would leave waits and signals out of balance.
            m_Worker->WaitForPresent();
            m_PresentPending = false;
        }
        Writer().WriteCommand(kGfxCmdBeginFrame);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->BeginFrame();
    // Read again at the start of a frame, so NativeWorkerInterface() can answer from the client's
    // copy without a round trip.
    if (m_RealDevice != nullptr)
        m_WorkerInterface = m_RealDevice->NativeWorkerInterface();
}

void GfxDeviceClient::EndFrame()
{
    // An EndFrame without an open frame writes nothing, so it may be called when the frame was
    // already closed, as TryRecoverDevice does when a recovery fails.
    if (!IsInsideFrame())
        return;
    SetInsideFrame(false);
    if (m_Serializing)
        Writer().WriteCommand(kGfxCmdEndFrame);
    else if (m_RealDevice != nullptr)
        m_RealDevice->EndFrame();
}

void GfxDeviceClient::ShowFinishedFrame()
{
    ShowFinishedFrameQueued();
}

void GfxDeviceClient::ShowFinishedFrameQueued()
{
    // After a present the back buffer's contents count as untouched, so the load tracking of both
    // default surfaces starts again from 0.
    m_DefaultColor.loadState = 0;
    m_DefaultDepth.loadState = 0;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ShowFinishedFrame();
        return;
    }
    // The signal bit is set for the first present after a wait. With nothing pending the word
    // carries signal 1; a second present before the next BeginFrame finds the flag set and carries
    // 0. BeginFrame waits once, so there must be exactly one signal to meet it.
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCounter;
    // The second field stays 0: no present record follows this word, and the reader must not look
    // for one.
    GfxPresentWord word = {uint8_t(wasPending ? 0 : 1), 0, 0, m_PresentCounter};
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdShowFinishedFrame);
    writer.Write(word);
    writer.Publish();
}

bool GfxDeviceClient::IsDeviceReady()
{
    // A client without a real device counts as ready, which also makes TryRecoverDevice return
    // true at once in that case.
    return m_RealDevice == nullptr || m_RealDevice->IsDeviceReady();
}

void GfxDeviceClient::WaitForGpuIdle()
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->WaitForGpuIdle();
        return;
    }
    Writer().WriteCommand(kGfxCmdWaitForGpuIdle);
    PublishAndWait();
}

// Fences are identified by counting. The command carries no number, so the value returned here
// equals the worker's count only if both sides started from the same number. An unthreaded client
// returns 0, and AwaitCpuFence does nothing for it.
uint32_t GfxDeviceClient::PlaceCpuFence()
{
    if (!m_Threaded)
        return 0;
    // Written to the worker's ring even during a recording. A fence inside a list would be counted
    // again at each replay and put the two counts out of step.
    GfxStreamWriter writer(m_Queues[0].ring, false);
    writer.WriteCommand(kGfxCmdPlaceCpuFence);
    writer.Publish();
    return ++m_FenceCount;
}

uint32_t GfxDeviceClient::NextCpuFence()
{
    // The number that the next PlaceCpuFence will return; asking for it places nothing. Work can
    // thus be tied to a fence that is still to be written.
    return m_Threaded ? m_FenceCount + 1 : 0;
}

void GfxDeviceClient::StartFenceCountsAt(uint32_t count)
{
    // Sets both counters to the same start, since the numbers themselves do not travel in the
    // stream. It uses m_Worker without a test, so the client must have been made with one.
    m_FenceCount = count;
    m_Worker->StartFenceCountAt(count);
}

void GfxDeviceClient::AwaitCpuFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // The signed difference keeps the test right when the counter wraps. With a count of 1, fence
    // 0xFFFFFFFE gives -3 and is accepted as an older fence; with a count of 5, fence 6 gives 1
    // and is refused, because waiting for a fence that was not placed would not end.
    if (int32_t(fence - m_FenceCount) > 0)
    {
        OLVEX_ERROR("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitForFence(fence);
}

void GfxDeviceClient::TakeContextOnThisThread()
{
    // Without a render thread the context never left this one.
    if (!m_Threaded || m_RealDevice == nullptr || !m_Worker->HasThread())
        return;
    // Calls may nest: the first one sees 0 and does the hand-over, inner ones merely count. Each
    // call needs its own DropContextFromThisThread, since the context goes back when the count
    // returns to 0.
    if (m_HandOverDepth++ != 0)
        return;
    GfxStreamWriter writer(m_Queues[0].ring, false);
    writer.WriteCommand(kGfxCmdTakeContextOnThisThread);
    writer.Publish();
    // The reply comes after the worker has handled this command and everything written before it.
    // Taking the context earlier would let two threads work on the device at once.
    m_Worker->WaitForReply();
    m_RealDevice->TakeContextOnThisThread();
    SetRenderThread(m_RealDevice);
    // From here on, calls that test m_Serializing reach the real device on this thread. It is
    // cleared last, after the context has arrived.
    m_Serializing = false;
}

void GfxDeviceClient::DropContextFromThisThread()
{
    // The same test as in TakeContextOnThisThread, so a call that returned early there returns
    // early here too and the depth count stays balanced.
    if (!m_Threaded || m_RealDevice == nullptr || !m_Worker->HasThread())
        return;
    if (--m_HandOverDepth != 0)
        return;
    // The reverse of the taking order: this thread lets go first, and then the worker is told to
    // take the context back. The final wait means the worker holds it again before any further
    // command is written.
    m_RealDevice->DropContextFromThisThread();
    m_Serializing = true;
    GfxStreamWriter writer(m_Queues[0].ring, false);
    writer.WriteCommand(kGfxCmdDropContextFromThisThread);
    writer.Publish();
    m_Worker->WaitForReply();
}

bool GfxDeviceClient::ReadPixelsToImage(int x, int y, int width, int height, void* destination)
{
    if (!m_Serializing)
        return m_RealDevice != nullptr && m_RealDevice->ReadPixelsToImage(x, y, width, height, destination);
    bool result = false;
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdReadPixelsToImage);
    // The worker writes the pixels to the destination and the outcome to the local result. Both
    // addresses stay valid because PublishAndWait does not return before the worker has replied.
    writer.WriteAligned(GfxStreamReadPixelsRecord{x, y, width, height, AddressOf(destination), AddressOf(&result)});
    PublishAndWait();
    return result;
}

// --- Render-state objects ---

template <class Record>
Record* GfxDeviceClient::WriteMakeState(GfxCommand command, Record* record)
{
    // Writes any command that consists of a single object reference and publishes it. Make
    // commands hand the wrapper back to the caller; the drop commands use it too, and after those
    // the wrapper belongs to the worker and must not be touched again.
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(command);
    writer.WriteRef(record);
    writer.Publish();
    return record;
}

// A repeated description finds its record and writes nothing; a new one is made once.
#define OLVEX_CLIENT_MAKE_STATE(Kind, Set, Command) \
    Kind##StateObject* GfxDeviceClient::Make##Kind##StateObject(const Kind##Description& d) \
    { \
        bool created = false; \
        ClientDevice##Kind##State* record = Set.Intern(d, [&](const Kind##Description& description) { \
            created = true; \
            ClientDevice##Kind##State r; \
            r.description = description; \
            return r; \
        }); \
        if (!created) \
            return record; \
        if (m_Serializing) \
            return WriteMakeState(Command, record); \
        if (m_RealDevice != nullptr) \
            record->real = m_RealDevice->Make##Kind##StateObject(d); \
        return record; \
    }
// Intern runs the lambda for a description it has not met, so `created` separates a new record
// from a repeated one. The record is returned before the worker has filled `real`; that works
// because an apply command written later is also read later. The worker keeps the record's
// address, so interned records must not move in memory.
OLVEX_CLIENT_MAKE_STATE(Blend, m_BlendStates, kGfxCmdMakeBlendStateObject)
OLVEX_CLIENT_MAKE_STATE(Depth, m_DepthStates, kGfxCmdMakeDepthStateObject)
OLVEX_CLIENT_MAKE_STATE(Stencil, m_StencilStates, kGfxCmdMakeStencilStateObject)
OLVEX_CLIENT_MAKE_STATE(Raster, m_RasterStates, kGfxCmdMakeRasterStateObject)
#undef OLVEX_CLIENT_MAKE_STATE

#define OLVEX_CLIENT_APPLY_STATE(Kind, Command) \
    void GfxDeviceClient::Apply##Kind##StateObject(const Kind##StateObject* state) \
    { \
        const ClientDevice##Kind##State* record = static_cast<const ClientDevice##Kind##State*>(state); \
        if (m_Serializing) \
        { \
            GfxStreamWriter writer = Writer(); \
            writer.WriteCommand(Command); \
            writer.WriteRef(record); \
        } \
        else if (m_RealDevice != nullptr) \
            m_RealDevice->Apply##Kind##StateObject(record != nullptr ? record->real : nullptr); \
    }
OLVEX_CLIENT_APPLY_STATE(Blend, kGfxCmdApplyBlendStateObject)
OLVEX_CLIENT_APPLY_STATE(Depth, kGfxCmdApplyDepthStateObject)
OLVEX_CLIENT_APPLY_STATE(Raster, kGfxCmdApplyRasterStateObject)
#undef OLVEX_CLIENT_APPLY_STATE

void GfxDeviceClient::ApplyStencilStateObject(const StencilStateObject* state, int reference)
{
    const ClientDeviceStencilState* record = static_cast<const ClientDeviceStencilState*>(state);
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdApplyStencilStateObject);
        // Sends the client's record, not record->real, which the worker may not have filled yet. A
        // null state goes as a null reference; the direct form below likewise passes null on.
        writer.WriteRef(record);
        writer.Write<int32_t>(reference);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ApplyStencilStateObject(record != nullptr ? record->real : nullptr, reference);
}

// --- Buffers, declarations, draws ---

namespace
{
// Unwraps a client buffer for the direct paths and lets null through. Serialized paths send the
// wrapper's own address instead, since reading `real` here would race with the worker that fills
// it.
template <class Buffer>
auto* RealOf(Buffer* b)
{
    return b != nullptr ? static_cast<ThreadedBuffer<Buffer>*>(b)->real : nullptr;
}
VertexDeclaration* RealOf(VertexDeclaration* d)
{
    return d != nullptr ? static_cast<ThreadedVertexDeclaration*>(d)->real : nullptr;
}
} // namespace

IndexBuffer* GfxDeviceClient::MakeIndexBuffer()
{
    ThreadedIndexBuffer* buffer = OLVEX_NEW(ThreadedIndexBuffer, kMemGfxThread)();
    RegisterIndexBuffer(buffer);
    if (m_Serializing)
        return WriteMakeState(kGfxCmdMakeIndexBuffer, buffer);
    if (m_RealDevice != nullptr)
        buffer->real = m_RealDevice->MakeIndexBuffer();
    return buffer;
}

VertexBuffer* GfxDeviceClient::MakeVertexBuffer()
{
    ThreadedVertexBuffer* buffer = OLVEX_NEW(ThreadedVertexBuffer, kMemGfxThread)();
    RegisterVertexBuffer(buffer);
    if (m_Serializing)
        return WriteMakeState(kGfxCmdMakeVertexBuffer, buffer);
    if (m_RealDevice != nullptr)
        buffer->real = m_RealDevice->MakeVertexBuffer();
    return buffer;
}

// One body for index and vertex updates; the buffer type decides at compile time which method of
// the real device is called. The wrapper's fields are set in both modes, before the path is
// chosen.
template <class Buffer>
void GfxDeviceClient::UpdateBuffer(GfxCommand command, Buffer* b, int usage, int flags, size_t size,
                                   const void* data, uint32_t uploadFlags)
{
    ThreadedBuffer<Buffer>* buffer = static_cast<ThreadedBuffer<Buffer>*>(b);
    buffer->mode = usage;
    buffer->callerFlag = flags;
    // Remembered for BeginWrite, where offset 0 with count 0 stands for the whole buffer and takes
    // its length from here.
    buffer->size = size;
    if (!m_Serializing)
    {
        if (m_RealDevice == nullptr)
            return;
        if constexpr (std::is_same_v<Buffer, IndexBuffer>)
            m_RealDevice->UpdateIndexBufferData(buffer->real, usage, flags, size, data, uploadFlags);
        else
            m_RealDevice->UpdateVertexBufferData(buffer->real, usage, flags, size, data, uploadFlags);
        return;
    }
    const bool hasData = data != nullptr;
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(command);
    writer.WriteAligned(GfxStreamBufferUpdateRecord{AddressOf(buffer), usage, flags, uint64_t(size), uploadFlags,
                                                    hasData ? 1 : 0});
    // Without data the command ends with the record; hasData in the record tells the reader that
    // no payload follows. Such an update is left unpublished and goes out with a later command.
    if (!hasData)
        return;
    // Bit 0 of the upload flags sends the address in place of the bytes. That saves a copy of any
    // size, but the caller must then leave the data unchanged until the worker has run the
    // command. Without the bit, the bytes are in the stream when this returns.
    if (uploadFlags & 1)
        writer.WritePayloadByReference(data);
    else
        writer.WritePayload(data, uint32_t(size));
    writer.Publish();
}

void GfxDeviceClient::UpdateIndexBufferData(IndexBuffer* b, int usage, int flags, size_t size, const void* data,
                                            uint32_t uploadFlags)
{
    UpdateBuffer(kGfxCmdUpdateIndexBufferData, b, usage, flags, size, data, uploadFlags);
}

void GfxDeviceClient::UpdateVertexBufferData(VertexBuffer* b, int usage, int flags, size_t size, const void* data,
                                             uint32_t uploadFlags)
{
    UpdateBuffer(kGfxCmdUpdateVertexBufferData, b, usage, flags, size, data, uploadFlags);
}

template <class Buffer>
void* GfxDeviceClient::BeginWrite(Buffer* b, size_t offset, size_t count)
{
    // A wrapper has one staging slot, so each write must be finished before the next one on the
    // same buffer begins. The block returned is separate memory and is not filled with the
    // buffer's present contents: write every byte that is later reported as written.
    ThreadedBuffer<Buffer>* buffer = static_cast<ThreadedBuffer<Buffer>*>(b);
    if (!m_Serializing)
    {
        if (m_RealDevice == nullptr)
            return nullptr;
        if constexpr (std::is_same_v<Buffer, IndexBuffer>)
            return m_RealDevice->BeginWriteIndices(buffer->real, offset, count);
        else
            return m_RealDevice->BeginWriteVertices(buffer->real, offset, count);
    }
    // Offset 0 with count 0 asks for the whole buffer: after an update of 4096 bytes it yields a
    // 4096-byte block. Offset 16 with count 0 is taken literally and yields a length of 0.
    if (offset == 0 && count == 0)
        count = size_t(buffer->size);
    // At least one byte is requested, so a write of length 0 still gets a block of its own for
    // FinishWrite to free.
    buffer->staging = static_cast<uint8_t*>(LabelAlloc(count != 0 ? count : 1, kMemGfxThread, 0, 32, __FILE__,
                                                       __LINE__));
    buffer->stagingOffset = offset;
    buffer->stagingLength = count;
    return buffer->staging;
}

template <class Buffer>
void GfxDeviceClient::FinishWrite(GfxCommand command, Buffer* b, size_t written)
{
    ThreadedBuffer<Buffer>* buffer = static_cast<ThreadedBuffer<Buffer>*>(b);
    if (!m_Serializing)
    {
        if (m_RealDevice == nullptr)
            return;
        if constexpr (std::is_same_v<Buffer, IndexBuffer>)
            m_RealDevice->FinishWriteIndices(buffer->real, written);
        else
            m_RealDevice->FinishWriteVertices(buffer->real, written);
        return;
    }
    // With nothing written, no command is sent and the staging block is merely freed. The bytes
    // are taken from the block's start and belong at stagingOffset in the buffer.
    if (written != 0 && buffer->staging != nullptr)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(command);
        writer.WriteAligned(GfxStreamBufferWriteRecord{AddressOf(buffer), buffer->stagingOffset, uint64_t(written)});
        writer.WritePayload(buffer->staging, uint32_t(written));
        writer.Publish();
    }
    // The block can be freed now because WritePayload has already copied it into the ring; the
    // worker never sees the staging address. Clearing the slot keeps a repeated FinishWrite from
    // freeing it twice.
    if (buffer->staging != nullptr)
        LabelFree(buffer->staging, kMemGfxThread);
    buffer->staging = nullptr;
    buffer->stagingOffset = buffer->stagingLength = 0;
}

void* GfxDeviceClient::BeginWriteIndices(IndexBuffer* b, size_t offset, size_t count)
{
    return BeginWrite(b, offset, count);
}

void GfxDeviceClient::FinishWriteIndices(IndexBuffer* b, size_t written)
{
    FinishWrite(kGfxCmdFinishWriteIndices, b, written);
}

void* GfxDeviceClient::BeginWriteVertices(VertexBuffer* b, size_t offset, size_t count)
{
    return BeginWrite(b, offset, count);
}

void GfxDeviceClient::FinishWriteVertices(VertexBuffer* b, size_t written)
{
    FinishWrite(kGfxCmdFinishWriteVertices, b, written);
}

template <class Buffer>
void GfxDeviceClient::DropBuffer(GfxCommand command, Buffer* b)
{
    if (b == nullptr)
        return;
    ThreadedBuffer<Buffer>* buffer = static_cast<ThreadedBuffer<Buffer>*>(b);
    // Unregistered before the command is written: once the worker has the command it may free the
    // wrapper at any moment, and the register would be left with a dead pointer.
    if constexpr (std::is_same_v<Buffer, IndexBuffer>)
        UnregisterIndexBuffer(buffer);
    else
        UnregisterVertexBuffer(buffer);
    if (m_Serializing)
    {
        // The worker drops the real buffer, then frees the wrapper.
        WriteMakeState(command, buffer);
        return;
    }
    if (m_RealDevice != nullptr)
    {
        if constexpr (std::is_same_v<Buffer, IndexBuffer>)
            m_RealDevice->DropIndexBuffer(buffer->real);
        else
            m_RealDevice->DropVertexBuffer(buffer->real);
    }
    OLVEX_DELETE(buffer, kMemGfxThread);
}

void GfxDeviceClient::DropIndexBuffer(IndexBuffer* b)
{
    DropBuffer(kGfxCmdDropIndexBuffer, b);
}

void GfxDeviceClient::DropVertexBuffer(VertexBuffer* b)
{
    DropBuffer(kGfxCmdDropVertexBuffer, b);
}

VertexDeclaration* GfxDeviceClient::FetchVertexDeclaration(const VertexChannelLayout& layout)
{
    // One wrapper for each layout, kept until the client is destroyed. The reference into the map
    // lets the first request fill the entry in place, and later requests for the same layout get
    // the same pointer without writing a command.
    ThreadedVertexDeclaration*& declaration = m_Declarations[layout];
    if (declaration == nullptr)
        declaration = OLVEX_NEW(ThreadedVertexDeclaration, kMemGfxThread)();
    if (declaration->created)
        return declaration;
    declaration->created = true;
    if (m_Threaded)
    {
        // Goes to the worker's ring even during a recording. The declaration thus exists before
        // the draws of the list run, and replaying the list does not make it again.
        GfxStreamWriter writer(m_Queues[0].ring, false);
        writer.WriteCommand(kGfxCmdFetchVertexDeclaration);
        writer.WriteRef(declaration);
        writer.Write(layout);
        writer.Publish();
    }
    else if (m_RealDevice != nullptr)
        declaration->real = m_RealDevice->FetchVertexDeclaration(layout);
    return declaration;
}

GfxDrawStats GfxDeviceClient::IssueBufferDraw(IndexBuffer* indices, const VertexStreamSource* streams,
                                              int streamCount, const DrawRange* ranges, int rangeCount,
                                              VertexDeclaration* declaration, const ChannelBindingMask& channels)
{
    if (!m_Threaded)
    {
        if (m_RealDevice == nullptr)
            return GfxDrawStats{};
        // The real device cannot use the client's wrappers, so the streams are copied into a fixed
        // array with the real buffers put in. More streams than the array holds are refused with
        // an error and nothing is drawn.
        VertexStreamSource real[kMaxVertexStreams] = {};
        if (streamCount > kMaxVertexStreams)
        {
            OLVEX_ERROR("IssueBufferDraw: %d vertex streams, at most %d", streamCount, kMaxVertexStreams);
            return GfxDrawStats{};
        }
        for (int i = 0; i < streamCount; ++i)
            real[i] = VertexStreamSource{RealOf(streams[i].buffer), streams[i].stride, streams[i].reserved};
        return m_RealDevice->IssueBufferDraw(RealOf(indices), real, streamCount, ranges, rangeCount,
                                             RealOf(declaration), channels);
    }
    // The counts in this record let the reader work out the sizes of the two blocks that follow,
    // first the streams and then the ranges. Buffers and declaration are named by wrapper address,
    // as their real objects may not exist yet.
    GfxStreamDrawRecord record = {AddressOf(indices), streamCount, rangeCount, AddressOf(declaration), {}, 0};
    std::memcpy(record.channels, &channels, sizeof(record.channels));
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdIssueBufferDraw);
    writer.WriteAligned(record);
    // Filled directly in the ring instead of being built elsewhere and copied; the reader cannot
    // see it before the Publish. The block is aligned to 8 because each entry starts with a 64-bit
    // address. Two streams take 32 bytes.
    GfxStreamVertexStream* out = static_cast<GfxStreamVertexStream*>(
        writer.ReserveBlock(uint32_t(sizeof(GfxStreamVertexStream) * streamCount), true));
    for (int i = 0; i < streamCount; ++i)
        out[i] = GfxStreamVertexStream{AddressOf(streams[i].buffer), streams[i].stride, 0};
    writer.WriteBytes(ranges, uint32_t(sizeof(DrawRange) * rangeCount));
    writer.Publish();
    // The real device's counts come back only through the worker's statistics.
    return GfxDrawStats{};
}

void GfxDeviceClient::WriteLabel(GfxCommand command, const void* object, const char* name)
{
    // The characters are copied into the stream, so the caller may free the name on return. The
    // object is named by its wrapper's address.
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(command);
    writer.WriteAligned(GfxStreamLabelRecord{AddressOf(object), GfxStreamStringLength(name), 0});
    writer.WriteString(name);
}

void GfxDeviceClient::LabelIndexBuffer(IndexBuffer* b, const char* name)
{
    if (m_Serializing)
        WriteLabel(kGfxCmdLabelIndexBuffer, b, name);
    else if (m_RealDevice != nullptr)
        m_RealDevice->LabelIndexBuffer(RealOf(b), name);
}

void GfxDeviceClient::LabelVertexBuffer(VertexBuffer* b, const char* name)
{
    if (m_Serializing)
        WriteLabel(kGfxCmdLabelVertexBuffer, b, name);
    else if (m_RealDevice != nullptr)
        m_RealDevice->LabelVertexBuffer(RealOf(b), name);
}


// --- Render surfaces and targets ---

namespace
{
ClientRenderSurface* ClientSurface(RenderSurfaceBase* surface)
{
    return static_cast<ClientRenderSurface*>(surface);
}
ClientRenderSurface* NewClientSurface(TextureID id, int width, int height, int samples, int dimension, uint32_t flags,
                                      bool color)
{
    // Made with plain new, so it has to be freed with plain delete, unlike the buffer wrappers,
    // which come from OLVEX_NEW. `real` stays null until the worker or the direct path fills it.
    ClientRenderSurface* surface = new ClientRenderSurface();
    surface->textureId = id;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->dimension = dimension;
    surface->flags = flags;
    surface->colorSurface = color ? 1 : 0;
    return surface;
}
// Null stays null here. Where null should stand for the back buffer, as in SetRenderTargets, the
// caller has to put in the default holder itself.
RenderSurfaceBase* RealSurface(const RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<const ClientRenderSurface*>(surface)->real : nullptr;
}
} // namespace

RenderSurfaceBase* GfxDeviceClient::MakeColorSurface(TextureID id, int width, int height, int samples,
                                                     int volumeDepth, int dimension, int format, uint32_t flags)
{
    ClientRenderSurface* surface = NewClientSurface(id, width, height, samples, dimension, flags, true);
    surface->volumeDepth = volumeDepth;
    surface->format = format;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdMakeColorSurface);
        writer.WriteRef(surface);
        writer.Write(GfxStreamColorSurfaceRecord{id, width, height, samples, volumeDepth, dimension, format, flags});
    }
    else if (m_RealDevice != nullptr)
        surface->real =
            m_RealDevice->MakeColorSurface(id, width, height, samples, volumeDepth, dimension, format, flags);
    return surface;
}

RenderSurfaceBase* GfxDeviceClient::MakeDepthSurface(TextureID id, int width, int height, int samples, int dimension,
                                                     int depthFormat, uint32_t flags)
{
    ClientRenderSurface* surface = NewClientSurface(id, width, height, samples, dimension, flags, false);
    surface->depthFormat = depthFormat;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdMakeDepthSurface);
        writer.WriteRef(surface);
        writer.Write(GfxStreamDepthSurfaceRecord{id, width, height, samples, dimension, depthFormat, flags});
    }
    else if (m_RealDevice != nullptr)
        surface->real = m_RealDevice->MakeDepthSurface(id, width, height, samples, dimension, depthFormat, flags);
    return surface;
}

void GfxDeviceClient::DropRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // The record is about to be freed, so it is taken out of the active slots first. Otherwise the
    // load tracking and the size queries would go on reading it.
    for (ClientRenderSurface*& active : m_ActiveColor)
        if (active == surface)
            active = nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    if (m_Serializing)
    {
        // The worker drops the real surface, then frees the record.
        WriteMakeState(kGfxCmdDropRenderSurface, ClientSurface(surface));
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->DropRenderSurface(RealSurface(surface));
    delete ClientSurface(surface);
}

void GfxDeviceClient::DropSurfaceContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // Contents that were dropped count as untouched, whether or not the statistics timer runs.
    ClientSurface(surface)->loadState = 0;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdDropSurfaceContents);
        writer.WriteRef(surface);
        writer.Publish();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->DropSurfaceContents(RealSurface(surface));
}

void GfxDeviceClient::WriteSurfacePair(GfxCommand command, const RenderSurfaceBase* a, const RenderSurfaceBase* b,
                                       bool oneBlock)
{
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(command);
    // The two forms hold the same 16 bytes but are laid out differently at the ring's end: one
    // block moves to the start as a whole, while two references can be split there. The depth
    // merge uses one block, the colour merge and the holder copy use two, and the reader must
    // match each.
    if (oneBlock)
    {
        const uint64_t pair[2] = {AddressOf(a), AddressOf(b)};
        std::memcpy(writer.ReserveBlock(16, true), pair, 16);
    }
    else
    {
        writer.WriteRef(a);
        writer.WriteRef(b);
    }
    writer.Publish();
}

void GfxDeviceClient::MergeMsaaColor(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (m_Serializing)
        WriteSurfacePair(kGfxCmdMergeMsaaColor, source, destination, false);
    else if (m_RealDevice != nullptr)
        m_RealDevice->MergeMsaaColor(RealSurface(source), RealSurface(destination));
}

void GfxDeviceClient::MergeMsaaDepth(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (m_Serializing)
        WriteSurfacePair(kGfxCmdMergeMsaaDepth, source, destination, true);
    else if (m_RealDevice != nullptr)
        m_RealDevice->MergeMsaaDepth(RealSurface(source), RealSurface(destination));
}

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Limits the count to the eight slots there are: -1 becomes 0 and 12 becomes 8. The loop below
    // then sets the slots past the count to null, so no target of the previous setup lingers.
    const int count = setup.colorCount < 0 ? 0 : (setup.colorCount > 8 ? 8 : setup.colorCount);
    ClientRenderSurface* depthTarget = ClientSurface(setup.depth);
    for (int i = 0; i < 8; ++i)
    {
        ClientRenderSurface* next = i < count ? ClientSurface(setup.color[i]) : nullptr;
        // A target left for another one was used and is now done with.
        if (m_StatsTimerRunning && m_ActiveColor[i] != nullptr && m_ActiveColor[i] != next &&
            m_ActiveColor[i]->loadState != 0)
            m_ActiveColor[i]->loadState = 3;
        m_ActiveColor[i] = next;
    }
    if (m_StatsTimerRunning && m_ActiveDepth != nullptr && m_ActiveDepth != depthTarget && m_ActiveDepth->loadState != 0)
        m_ActiveDepth->loadState = 3;
    m_ActiveDepth = depthTarget;
    m_ActiveCount = setup.colorCount;
    m_TargetSetupWord = setup.flags;
    const ClientRenderSurface* color = m_ActiveColor[0];
    // A back buffer is exempt, since the client's copy of its size can be 0. A mismatch is
    // reported and the targets are set all the same.
    if (color != nullptr && !color->backBuffer && m_ActiveDepth != nullptr &&
        (color->width != m_ActiveDepth->width || color->height != m_ActiveDepth->height))
        OLVEX_ERROR("Dimensions of color surface does not match dimensions of depth surface");
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdSetRenderTargets);
        // The whole setup goes as it is, with wrapper addresses in it; the worker has to look up
        // the real surfaces, because they may not have been made when this is written.
        writer.WriteAligned(setup);
        writer.Publish();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    RenderTargetSetup real = setup;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = RealSurface(setup.color[i]);
        // For the direct call a null colour target, or one whose real surface is null, becomes the
        // real device's default colour holder. Depth is treated the same way below. Slots at or
        // past the count keep the caller's value.
        real.color[i] = surface != nullptr ? surface : m_RealDevice->DefaultColorSurfaceHolder();
    }
    RenderSurfaceBase* depth = RealSurface(setup.depth);
    real.depth = depth != nullptr ? depth : m_RealDevice->DefaultDepthSurfaceHolder();
    m_RealDevice->SetRenderTargets(real);
}

RenderSurfaceBase* GfxDeviceClient::ActiveColorSurface(int index)
{
    return index >= 0 && index < 8 ? m_ActiveColor[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceClient::BackBufferDepthTarget() { return m_ActiveDepth; }
int GfxDeviceClient::GetActiveTargetCount() { return m_ActiveCount; }

int GfxDeviceClient::BackBufferWidth()
{
    // The size comes from the first colour target, or from the default holder when none is set.
    // The client's own width wins if it is not 0; a holder with width 0 and a real surface behind
    // it reports the width of the real one.
    const ClientRenderSurface* surface = m_ActiveColor[0] != nullptr ? m_ActiveColor[0] : &m_DefaultColor;
    if (surface->width != 0 || surface->real == nullptr)
        return surface->width;
    return surface->real->width;
}

int GfxDeviceClient::BackBufferHeight()
{
    const ClientRenderSurface* surface = m_ActiveColor[0] != nullptr ? m_ActiveColor[0] : &m_DefaultColor;
    if (surface->height != 0 || surface->real == nullptr)
        return surface->height;
    return surface->real->height;
}

RenderSurfaceBase* GfxDeviceClient::MakeSurfaceHolder(bool color)
{
    ClientRenderSurface* holder = new ClientRenderSurface();
    holder->samples = 1;
    holder->dimension = 2;
    holder->colorSurface = color ? 1 : 0;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdMakeSurfaceHolder);
        writer.WriteRef(holder);
        writer.Write<uint32_t>(color ? 1 : 0);
        writer.Publish();
    }
    else if (m_RealDevice != nullptr)
        holder->real = m_RealDevice->MakeSurfaceHolder(color);
    return holder;
}

void GfxDeviceClient::CopySurfaceHolder(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr)
        return;
    // The description only: the real holder stays (the worker may still read it).
    ClientRenderSurface* target = ClientSurface(destination);
    const ClientRenderSurface* from = static_cast<const ClientRenderSurface*>(source);
    // Assigning through the base class copies the description and leaves `real` alone. The two
    // fields that follow belong to the derived type and are copied by hand, so a new descriptive
    // field there needs a line here.
    static_cast<RenderSurfaceBase&>(*target) = static_cast<const RenderSurfaceBase&>(*from);
    target->depthFormat = from->depthFormat;
    target->loadState = from->loadState;
    RenderSurfaceBase* keep = target->real;
    if (m_Serializing)
        WriteSurfacePair(kGfxCmdCopySurfaceHolder, destination, source, false);
    else if (m_RealDevice != nullptr)
        m_RealDevice->CopySurfaceHolder(keep, RealSurface(source));
}

void GfxDeviceClient::FreeSurfaceHolder(RenderSurfaceBase* holder)
{
    if (holder == nullptr)
        return;
    if (m_Serializing)
    {
        WriteMakeState(kGfxCmdFreeSurfaceHolder, ClientSurface(holder));
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->FreeSurfaceHolder(RealSurface(holder));
    delete ClientSurface(holder);
}

void GfxDeviceClient::MarkSurface(RenderSurfaceBase* surface, int a, int b)
{
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdMarkSurface);
        // This local struct is the stream format: an 8-byte reference and two words, 16 bytes in
        // one aligned block. Changing its order or size means changing the worker's read as well.
        struct
        {
            uint64_t surface;
            int32_t a, b;
        } record = {AddressOf(surface), a, b};
        writer.WriteAligned(record);
        writer.Publish();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->MarkSurface(RealSurface(surface), a, b);
}

// --- Textures ---

void GfxDeviceClient::WriteTexturePayload(GfxStreamWriter& writer, const void* data, size_t size, bool byReference)
{
    // By reference only the address is written and the caller keeps the pixels alive; otherwise
    // the pixels are in the stream on return. Both forms publish, so an upload starts without
    // waiting for a later command.
    if (byReference)
        writer.WritePayloadByReference(data);
    else
        writer.WritePayload(data, uint32_t(size));
    writer.Publish();
}

void GfxDeviceClient::AdoptOutsideTexture(TextureID id, void* native, int dimension)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->AdoptOutsideTexture(id, native, dimension);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdAdoptOutsideTexture);
    writer.WriteAligned(GfxStreamAdoptTextureRecord{id, 0, AddressOf(native), dimension, 0, {}});
    writer.Publish();
}

void GfxDeviceClient::ReleaseOutsideTexture(TextureID id)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ReleaseOutsideTexture(id);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdReleaseOutsideTexture);
    writer.Write<uint32_t>(id);
    writer.Publish();
}

// Uploads cannot be replayed from a display list: the pixels belong to the moment of recording.
void GfxDeviceClient::UploadTexture2DLevels(TextureID id, int dimension, const uint8_t* data, size_t size, int width,
                                            int height, int format, int mipCount, uint32_t uploadFlags, int usage,
                                            int colorSpace)
{
    m_CurrentQueue->refused = true;
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadTexture2DLevels(id, dimension, data, size, width, height, format, mipCount,
                                                uploadFlags, usage, colorSpace);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdUploadTexture2DLevels);
    // The record carries the payload's size because the reader uses it to tell an inline payload
    // from a streamed one. It is stored in 32 bits, so one upload must stay below 4 GiB.
    writer.Write(GfxStreamUpload2DRecord{id, dimension, uint32_t(size), width, height, format, mipCount, uploadFlags,
                                         usage, colorSpace});
    WriteTexturePayload(writer, data, size, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTexture2DRegion(TextureID id, const uint8_t* data, size_t size, int mip, int x, int y,
                                            int width, int height, int format, int colorSpace)
{
    m_CurrentQueue->refused = true;
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadTexture2DRegion(id, data, size, mip, x, y, width, height, format, colorSpace);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdUploadTexture2DRegion);
    writer.Write(GfxStreamUploadRegionRecord{id, uint32_t(size), mip, x, y, width, height, format, colorSpace});
    // A region is always copied, whatever flags the other uploads accept, so the caller may reuse
    // its pixels at once.
    WriteTexturePayload(writer, data, size, false);
}

void GfxDeviceClient::UploadCubemapFaces(TextureID id, const uint8_t* data, size_t size, size_t faceBytes, int edge,
                                         int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    m_CurrentQueue->refused = true;
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadCubemapFaces(id, data, size, faceBytes, edge, format, mipCount, uploadFlags,
                                             colorSpace);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdUploadCubemapFaces);
    writer.Write(GfxStreamUploadCubeRecord{id, uint32_t(size), int32_t(faceBytes), edge, format, mipCount, uploadFlags,
                                           colorSpace});
    WriteTexturePayload(writer, data, size, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTexture3DLevels(TextureID id, const uint8_t* data, size_t size, int width, int height,
                                            int depth, int format, int mipCount, uint32_t uploadFlags)
{
    m_CurrentQueue->refused = true;
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadTexture3DLevels(id, data, size, width, height, depth, format, mipCount, uploadFlags);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdUploadTexture3DLevels);
    writer.Write(GfxStreamUpload3DRecord{id, uint32_t(size), width, height, depth, format, mipCount, uploadFlags});
    WriteTexturePayload(writer, data, size, (uploadFlags & 1) != 0);
}

GfxTextureSize GfxDeviceClient::QueryTextureSize(TextureID id, int a, int b, int c, int d, int e)
{
    // The command holds the address of a local result. Replayed from a list, it would write
    // through an address that is long out of date, so a recording that contains it is refused.
    m_CurrentQueue->refused = true;
    if (!m_Serializing)
        return m_RealDevice != nullptr ? m_RealDevice->QueryTextureSize(id, a, b, c, d, e) : GfxTextureSize{};
    GfxTextureSize result = {};
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdQueryTextureSize);
    writer.WriteAligned(GfxStreamQueryTextureRecord{id, a, b, c, d, e, AddressOf(&result)});
    PublishAndWait();
    return result;
}

// --- Shaders ---

namespace
{
// Notes where a value from the sheets or the built-ins went, for the list being recorded.
class ListPatchRecorder : public GpuParameterRecorder
{
public:
    explicit ListPatchRecorder(DisplayListPatches& patches) : m_Patches(patches) {}
    bool Record(int nameId, int byteOffset, int valueKind, int) override
    {
        // A kind outside the patch table is turned down with false and nothing is noted for it.
        if (valueKind < 0 || valueKind >= kPatchKindCount)
            return false;
        // A matrix's values follow its 4-byte element count.
        const int offset = valueKind == kPatchMatrix ? byteOffset + 4 : byteOffset;
        // The offset is what a later call of the list uses to find the value's place. A matrix
        // noted at byte 100 is patched at 104, past its count. The last two fields start at 0 and
        // are filled for textures by SetShadersMainThread.
        m_Patches[valueKind].push_back(DisplayListPatch{-1, nameId, uint64_t(offset), 0, 0});
        return true;
    }

private:
    DisplayListPatches& m_Patches;
};
} // namespace

// Sends the programs of all stages with their parameter values already worked out, so the worker
// does not need the property sheets, which may change by then. The stage flags of the current
// queue are rebuilt from nothing on each call, so a stage left empty reads as unbound afterwards.
void GfxDeviceClient::SetShadersMainThread(const GpuStageEntry* entries, const PropertySheetSet* sheets)
{
    ClientCommandQueue& queue = *m_CurrentQueue;
    std::memset(queue.stageFlags, 0, sizeof(queue.stageFlags));
    queue.stageFlagExtra = 0;
    GfxStreamShadersRecord record = {};
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        GpuProgramParameters* parameters = entries[stage].parameters;
        GpuProgram* program = entries[stage].program;
        // Made ready before its size is read, because that size decides how many bytes are
        // reserved for the stage and must still hold when the values are written.
        if (parameters != nullptr && !parameters->IsReady())
            parameters->MakeReady();
        record.programs[stage] = AddressOf(program);
        record.parameters[stage] = AddressOf(parameters);
        record.valueBytes[stage] = parameters != nullptr ? parameters->ValuesSize() : 0;
        // An empty stage gets kind -1, which matches no stage. A program whose kind equals its
        // stage number marks that stage, for stages 0 to 3. A program of kind 6 marks stages 1 and
        // 2, whichever entry it came in.
        const int kind = program != nullptr ? program->GetProgramKind() : -1;
        if (kind == stage && stage < 4)
            queue.stageFlags[stage] = 1;
        if (kind == 6)
            queue.stageFlags[1] = queue.stageFlags[2] = 1;
    }
    queue.shadersSet = true;
    bool failed = false;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdSetShadersMainThread);
        writer.WriteAligned(record);
        for (int stage = 0; stage < kShaderStageCount; ++stage)
        {
            // A stage without values gets no block at all. The reader has the same byte counts
            // from the record and must skip the same stages.
            if (record.valueBytes[stage] <= 0)
                continue;
            // The values are worked out straight into the ring's memory, which saves a copy.
            // Nothing else may be reserved until PrepareValues has finished, since a recording's
            // ring can grow.
            uint8_t* values = static_cast<uint8_t*>(writer.ReserveBlock(uint32_t(record.valueBytes[stage])));
            if (!IsRecording())
            {
                entries[stage].parameters->PrepareValues(sheets, values, values, nullptr, &failed);
                continue;
            }
            // Offsets from the recording's start: the list's bytes are a copy of the whole ring.
            const uint8_t* start = static_cast<const uint8_t*>(CurrentRing().GetBuffer());
            ListPatchRecorder recorder(queue.patches);
            // Remembers where this stage's texture patches begin, so the loop below completes the
            // new ones and leaves those of earlier stages as they are.
            const size_t texturesBefore = queue.patches[kPatchTexture].size();
            entries[stage].parameters->PrepareValues(sheets, values, start, &recorder, &failed);
            // A texture's binding is written after it was noted: its unit and sampler come from there.
            for (size_t i = texturesBefore; i < queue.patches[kPatchTexture].size(); ++i)
            {
                DisplayListPatch& patch = queue.patches[kPatchTexture][i];
                // The eight bytes at the patch's place hold two words. For an offset of 64, extra1
                // comes from bytes 64 to 67 and extra2 from bytes 68 to 71.
                std::memcpy(&patch.extra1, start + patch.byteOffset, 4);
                std::memcpy(&patch.extra2, start + patch.byteOffset + 4, 4);
            }
        }
        // If a value could not be prepared, the list may not be kept. Outside a recording the mark
        // changes nothing for this call.
        if (failed)
            queue.refused = true;
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // A device that is not threadable works out the values from the entries and sheets itself. A
    // threadable one is given finished value blocks, prepared here in the same way as for the
    // stream.
    if (!m_RealDevice->IsThreadable())
    {
        m_RealDevice->SetShadersMainThread(entries, sheets);
        return;
    }
    GpuProgram* programs[kShaderStageCount] = {};
    GpuProgramParameters* parameters[kShaderStageCount] = {};
    const uint8_t* streams[kShaderStageCount] = {};
    // These vectors own the bytes that `streams` points at, so they have to outlive the call at
    // the end. A stage without values leaves its pointer null.
    std::vector<uint8_t> blocks[kShaderStageCount];
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        programs[stage] = entries[stage].program;
        parameters[stage] = entries[stage].parameters;
        if (record.valueBytes[stage] <= 0)
            continue;
        blocks[stage].resize(size_t(record.valueBytes[stage]));
        parameters[stage]->PrepareValues(sheets, blocks[stage].data(), blocks[stage].data(), nullptr, &failed);
        streams[stage] = blocks[stage].data();
    }
    static_cast<GfxThreadableDevice*>(m_RealDevice)->SetShadersOnWorker(programs, parameters, streams);
}

bool GfxDeviceClient::IsProgramStageBound(int stage)
{
    // Answered from the current queue, so during a recording it reflects what the list has set so
    // far, on top of the flags it started with.
    return stage >= 0 && stage < 4 && m_CurrentQueue->stageFlags[stage] != 0;
}

void GfxDeviceClient::ReleaseProgramParameters(GpuProgramParameters* parameters)
{
    // A list that released parameters cannot be replayed: they are gone by then.
    m_CurrentQueue->refused = true;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdReleaseProgramParameters);
        writer.WriteRef(parameters);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseProgramParameters(parameters);
}

// --- Dynamic vertex buffer ---

DynamicVBO* GfxDeviceClient::MakeDynamicVBO()
{
    return OLVEX_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

void GfxDeviceClient::AdvanceDynamicVBOFrame()
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->AdvanceDynamicVBOFrame();
        return;
    }
    // Written to the worker's ring even while a list is recorded; inside the list the step would
    // be taken again at each replay.
    GfxStreamWriter writer(m_Queues[0].ring, false);
    writer.WriteCommand(kGfxCmdAdvanceDynamicVBOFrame);
    writer.Publish();
}

// Load tracking: what happened to each active target while the statistics timer runs.
void GfxDeviceClient::SetRandomWriteAndConstants()
{
    // Marks all active targets as drawn into. ImmFinishPrimitive calls it before its draw, and
    // without a running timer the states stay as they were.
    if (!m_StatsTimerRunning)
        return;
    for (ClientRenderSurface* surface : m_ActiveColor)
        if (surface != nullptr)
            surface->loadState = 2;
    if (m_ActiveDepth != nullptr)
        m_ActiveDepth->loadState = 2;
}

void GfxDeviceClient::LabelRenderSurface(RenderSurfaceBase* surface, const char* name)
{
    if (m_Serializing)
        WriteLabel(kGfxCmdLabelRenderSurface, surface, name);
    else if (m_RealDevice != nullptr)
        m_RealDevice->LabelRenderSurface(RealSurface(surface), name);
}

// --- Textures and parameter blocks on draws ---

void GfxDeviceClient::BindTextureUnit(int stage, int count, const TextureBindingRecord* records)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->BindTextureUnit(stage, count, records);
        return;
    }
    // A negative count becomes 0. The command still has both of its blocks then, the second one
    // empty, so the reader needs no special case.
    const int n = count > 0 ? count : 0;
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdBindTextureUnit);
    writer.Write(GfxStreamCountRecord{stage, n});
    writer.WriteBytes(records, uint32_t(sizeof(TextureBindingRecord) * size_t(n)));
}

void GfxDeviceClient::ApplyShaderParameterBlock(const ShaderPropertyBlock* block)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ApplyShaderParameterBlock(block);
        return;
    }
    // A copy of both arrays: the block may change before the worker reads it.
    const int entries = block != nullptr ? int(block->Entries().size()) : 0;
    const int words = block != nullptr ? int(block->Words().size()) : 0;
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdApplyShaderParameterBlock);
    writer.Write(GfxStreamCountRecord{entries, words});
    // Null and empty blocks both travel as counts of 0 with two empty blocks, and a null source is
    // not read for size 0. Two entries with five words take 8 bytes of counts, then 32, then 20.
    writer.WriteBytes(entries != 0 ? block->Entries().data() : nullptr, uint32_t(sizeof(ShaderPropertyDesc) * size_t(entries)));
    writer.WriteBytes(words != 0 ? block->Words().data() : nullptr, uint32_t(sizeof(uint32_t) * size_t(words)));
}

// --- Batched draws and dynamic geometry batches ---

namespace
{
// The job function, the count and a copy of the records (the caller's may change once we return).
template <class Record>
void WriteBatchRecords(GfxStreamWriter& writer, GfxCommand command, JobFunc* job, const Record* records, int count)
{
    // The reader finds the job, then the count, then the records in an aligned block whose size
    // follows from the count. The callers have already turned away counts of 0 or less, which
    // would make that size meaningless.
    writer.WriteCommand(command);
    writer.WriteRef(reinterpret_cast<const void*>(job));
    writer.Write<int32_t>(count);
    std::memcpy(writer.ReserveBlock(uint32_t(sizeof(Record) * size_t(count)), true), records,
                sizeof(Record) * size_t(count));
}
} // namespace

void GfxDeviceClient::QueueBatchedDraw(JobFunc* job, const BatchedDrawRecord* records, int count)
{
    if (!m_Threaded)
    {
        if (m_RealDevice == nullptr || count <= 0)
            return;
        // The caller's records are const and name client wrappers, so a copy is made and the real
        // buffers are put into it. The copy lives until the call on the real device returns.
        std::vector<BatchedDrawRecord> real(records, records + count);
        for (BatchedDrawRecord& record : real)
        {
            record.vertexBuffer = RealOf(record.vertexBuffer);
            record.indexBuffer = RealOf(record.indexBuffer);
        }
        m_RealDevice->QueueBatchedDraw(job, real.data(), count);
        return;
    }
    if (job == nullptr || count <= 0)
        return;
    GfxStreamWriter writer = Writer();
    WriteBatchRecords(writer, kGfxCmdQueueBatchedDraw, job, records, count);
    writer.Publish();
}

// Threaded, the jobs fill a chunk of the real device's dynamic buffer that the worker takes and
// holds until the key's flush; the caller's chunk record stays untouched, since the client cannot
// name that buffer's memory while the worker owns it.
void GfxDeviceClient::QueueBatchedMeshDraw(JobFunc* job, const BatchedMeshRecord* records, int count, int topology,
                                           DynamicVBOChunk& chunk)
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->QueueBatchedMeshDraw(job, records, count, topology, chunk);
        return;
    }
    if (job == nullptr || count <= 0)
        return;
    GfxStreamWriter writer = Writer();
    WriteBatchRecords(writer, kGfxCmdQueueBatchedMeshDraw, job, records, count);
    // Follows the records, so the reader can reach it only after it has read them using the count.
    writer.Write<int32_t>(topology);
    writer.Publish();
}

// The keys are the client's (callers allocate them here); the worker's queue knows the entries by
// the key's index bits only.
void GfxDeviceClient::FlushBatchKey(uint32_t key)
{
    if (!m_Threaded)
    {
        // The validity test needs the whole key. What goes on to the real device is just the index
        // part, so a stale key has to be stopped here, before the other bits are masked away.
        if (m_RealDevice != nullptr && IsBatchKeyValid(key))
        {
            GfxDevice::FlushBatchKey(key);
            m_RealDevice->FlushBatchEntry(key & kBatchKeyIndexMask);
        }
        return;
    }
    if (!IsBatchKeyValid(key))
        return;
    GfxDevice::FlushBatchKey(key);
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdFlushBatchKey);
    writer.Write<uint32_t>(key & kBatchKeyIndexMask);
}

void GfxDeviceClient::FlushAllBatches()
{
    GfxDevice::FlushAllBatches();
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->FlushAllBatches();
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdFlushAllBatches);
    writer.Publish();
}

// Shared body of the statistics calls with three counts. The three words form one 12-byte block,
// so the reader must ask for 12 bytes at once and not for three values.
#define OLVEX_CLIENT_RECORD_THREE(Command, Name) \
    void GfxDeviceClient::Name(int primitives, int vertices, int objects) \
    { \
        if (!m_Threaded) \
        { \
            if (m_RealDevice != nullptr) \
                m_RealDevice->Name(primitives, vertices, objects); \
            return; \
        } \
        const int32_t values[3] = {primitives, vertices, objects}; \
        GfxStreamWriter writer = Writer(); \
        writer.WriteCommand(Command); \
        writer.WriteBytes(values, sizeof(values)); \
    }
OLVEX_CLIENT_RECORD_THREE(kGfxCmdAddDrawCallStats, AddDrawCallStats)
OLVEX_CLIENT_RECORD_THREE(kGfxCmdAddBatchStats, AddBatchStats)
#undef OLVEX_CLIENT_RECORD_THREE

void GfxDeviceClient::CountSetPass()
{
    if (m_Threaded)
        Writer().WriteCommand(kGfxCmdCountSetPass);
    else if (m_RealDevice != nullptr)
        m_RealDevice->CountSetPass();
}

void GfxDeviceClient::OpenGeometryBatch(const ChannelBindingMask& channels, int channelMask, int stride,
                                        VertexDeclaration* declaration, size_t vertexCount, size_t indexCount,
                                        int topology)
{
    if (!m_Threaded)
    {
        GfxDevice::OpenGeometryBatch(channels, channelMask, stride, RealOf(declaration), vertexCount, indexCount,
                                     topology);
        return;
    }
    GfxStreamOpenBatchRecord record = {};
    // The channel mask is copied as 36 raw bytes, so its type has to keep that size. The rest of
    // the record was zeroed above, which gives the unused words a defined value.
    std::memcpy(record.channels, &channels, sizeof(record.channels));
    record.channelMask = channelMask;
    record.stride = stride;
    record.declaration = AddressOf(declaration);
    record.vertexCount = vertexCount;
    record.indexCount = indexCount;
    record.topology = topology;
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdOpenGeometryBatch);
    writer.WriteAligned(record);
}

namespace
{
GfxStreamBatchMeshRecord BatchMeshRecord(const Matrix4x4f& transform, const void* vertexData, int firstVertex,
                                         int vertexCount, const uint16_t* indices, int indexCount, int flags)
{
    // Stores the addresses of the vertices and indices, not their contents.
    // AddIndexedToGeometryBatch shares the layout and passes 0 as the first vertex.
    GfxStreamBatchMeshRecord record = {{}, AddressOf(vertexData), firstVertex, vertexCount, AddressOf(indices),
                                       indexCount, flags};
    std::memcpy(record.matrix, &transform, sizeof(record.matrix));
    return record;
}
} // namespace

// The vertex and index memory stays the caller's: it is released through the stream (slots 76-78)
// after the batch that reads it.
void GfxDeviceClient::AddMeshToGeometryBatch(const Matrix4x4f& transform, const void* vertexData, int firstVertex,
                                             int vertexCount, const uint16_t* indices, int indexCount, int flags)
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->AddMeshToGeometryBatch(transform, vertexData, firstVertex, vertexCount, indices, indexCount,
                                                 flags);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdAddMeshToGeometryBatch);
    writer.WriteAligned(BatchMeshRecord(transform, vertexData, firstVertex, vertexCount, indices, indexCount, flags));
    writer.Publish();
}

void GfxDeviceClient::AddIndexedToGeometryBatch(const Matrix4x4f& transform, const void* vertexData, int vertexCount,
                                                const uint16_t* indices, int indexCount, int flags)
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->AddIndexedToGeometryBatch(transform, vertexData, vertexCount, indices, indexCount, flags);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdAddIndexedToGeometryBatch);
    writer.WriteAligned(BatchMeshRecord(transform, vertexData, 0, vertexCount, indices, indexCount, flags));
    writer.Publish();
}

void GfxDeviceClient::AddSpriteToGeometryBatch(const void* records, const void* data, int count, int vertexCount,
                                               int indexCount)
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->AddSpriteToGeometryBatch(records, data, count, vertexCount, indexCount);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdAddSpriteToGeometryBatch);
    // Both arrays go by address, so a threaded caller may not free or change them when this
    // returns; the worker reads them later.
    writer.WriteAligned(GfxStreamBatchSpriteRecord{AddressOf(records), AddressOf(data), count, vertexCount, indexCount, 0});
    writer.Publish();
}

void GfxDeviceClient::CloseGeometryBatch(int transformFlags)
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->CloseGeometryBatch(transformFlags);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdCloseGeometryBatch);
    writer.Write<int32_t>(transformFlags);
    writer.Publish();
}

// Shared objects are released on the worker, after every command that still reads them.
#define OLVEX_CLIENT_RELEASE_SHARED(Command, Name) \
    void GfxDeviceClient::Name(ThreadSharedObject* object) \
    { \
        if (!m_Threaded) \
        { \
            if (m_RealDevice != nullptr) \
                m_RealDevice->Name(object); \
            return; \
        } \
        GfxStreamWriter writer = Writer(); \
        writer.WriteCommand(Command); \
        writer.WriteRef(object); \
    }
// Left unpublished: a release has to come after the commands that use the object, but nothing
// waits for it. The reference held by the stream keeps the object usable until the worker gets
// here.
OLVEX_CLIENT_RELEASE_SHARED(kGfxCmdReleaseSharedObjectA, ReleaseSharedObjectA)
OLVEX_CLIENT_RELEASE_SHARED(kGfxCmdReleaseSharedObjectB, ReleaseSharedObjectB)
OLVEX_CLIENT_RELEASE_SHARED(kGfxCmdReleaseSharedObjectC, ReleaseSharedObjectC)
#undef OLVEX_CLIENT_RELEASE_SHARED

// --- GPU skinning ---

namespace
{
SkinPoseBuffer* RealOf(SkinPoseBuffer* poses)
{
    return poses != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(poses)->real : nullptr;
}
} // namespace

SkinPoseBuffer* GfxDeviceClient::MakeSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* poses = OLVEX_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    // Pose buffers follow m_Threaded, not m_Serializing, in making, writing, skinning and dropping
    // alike. All four have to agree, or the real slot would be touched from two threads.
    if (m_Threaded)
        return WriteMakeState(kGfxCmdMakeSkinPoseBuffer, poses);
    if (m_RealDevice != nullptr)
        poses->real = m_RealDevice->MakeSkinPoseBuffer();
    return poses;
}

void GfxDeviceClient::DropSkinPoseBuffer(SkinPoseBuffer* poses)
{
    if (poses == nullptr)
        return;
    if (m_Threaded)
    {
        WriteMakeState(kGfxCmdDropSkinPoseBuffer, static_cast<ThreadedGPUSkinPoseBuffer*>(poses));
        return;
    }
    if (m_RealDevice != nullptr && RealOf(poses) != nullptr)
        m_RealDevice->DropSkinPoseBuffer(RealOf(poses));
    OLVEX_DELETE(static_cast<ThreadedGPUSkinPoseBuffer*>(poses), kMemGfxThread);
}

void GfxDeviceClient::WriteSkinPoses(SkinPoseBuffer* poses, const Matrix4x4f* bones, int count)
{
    if (poses == nullptr)
        return;
    const int n = count > 0 ? count : 0;
    // Stored on the client at once, so BoneCount() answers without the worker. A negative count is
    // kept and streamed as 0.
    static_cast<ThreadedGPUSkinPoseBuffer*>(poses)->boneCount = n;
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->WriteSkinPoses(RealOf(poses), bones, count);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdWriteSkinPoses);
    writer.WriteRef(poses);
    writer.Write<int32_t>(n);
    // The matrices are copied into the stream, so the caller may start on the next pose as soon as
    // this returns.
    writer.WritePayload(bones, uint32_t(sizeof(Matrix4x4f) * size_t(n)));
    writer.Publish();
}

bool GfxDeviceClient::RunGpuSkinning(const VertexStreamSource& source, VertexBuffer* boneData, SkinPoseBuffer* poses,
                                     VertexBuffer* destination, int vertexCount, int influences,
                                     uint32_t channelMask, bool flush)
{
    if (!m_Threaded)
    {
        if (m_RealDevice == nullptr)
            return false;
        VertexStreamSource real = {RealOf(source.buffer), source.stride, source.reserved};
        return m_RealDevice->RunGpuSkinning(real, RealOf(boneData), RealOf(poses), RealOf(destination), vertexCount,
                                            influences, channelMask, flush);
    }
    // The worker's answer does not come back: a job without poses is the only one known to fail.
    if (poses == nullptr)
        return false;
    GfxStreamSkinningRecord record = {{AddressOf(source.buffer), source.stride, source.reserved},
                                      AddressOf(boneData), AddressOf(poses), AddressOf(destination),
                                      vertexCount, influences, channelMask, uint8_t(flush ? 1 : 0), {}};
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdRunGpuSkinning);
    writer.WriteAligned(record);
    writer.Publish();
    // True means that the job was sent, not that it ran; the unthreaded form returns the real
    // device's own answer.
    return true;
}

// --- Immediate mode ---

#define OLVEX_CLIENT_IMM(Name, Command, PublishNow, Params, Values, Args) \
    void GfxDeviceClient::Name Params \
    { \
        if (!m_Serializing) \
        { \
            if (m_RealDevice != nullptr) \
                m_RealDevice->Name Args; \
            return; \
        } \
        const auto values = Values; \
        GfxStreamWriter writer = Writer(); \
        writer.WriteCommand(Command); \
        writer.WriteBytes(&values, sizeof(values)); \
        if (PublishNow) \
            writer.Publish(); \
    }
namespace
{
// These three structs are the stream layout of the immediate-mode commands: 4-byte fields with no
// padding, so 12 and 16 bytes, and 16 with the unit in front. The reader has to take each as a
// single block.
struct ImmFloats3
{
    float v[3];
};
struct ImmFloats4
{
    float v[4];
};
struct ImmUnitFloats3
{
    int32_t unit;
    float v[3];
};
} // namespace
// A vertex is the one call here that publishes; normals, colours and coordinates set before it go
// out with it. The value argument is wrapped in parentheses because the commas inside its braces
// would otherwise split it into several macro arguments.
OLVEX_CLIENT_IMM(ImmPushVertex, kGfxCmdImmPushVertex, true, (float x, float y, float z), (ImmFloats3{{x, y, z}}), (x, y, z))
OLVEX_CLIENT_IMM(ImmPushNormal, kGfxCmdImmPushNormal, false, (float x, float y, float z), (ImmFloats3{{x, y, z}}), (x, y, z))
OLVEX_CLIENT_IMM(ImmPushColor, kGfxCmdImmPushColor, false, (float r, float g, float b, float a),
                 (ImmFloats4{{r, g, b, a}}), (r, g, b, a))
OLVEX_CLIENT_IMM(ImmPushTexCoordAll, kGfxCmdImmPushTexCoordAll, false, (float s, float t, float r),
                 (ImmFloats3{{s, t, r}}), (s, t, r))
OLVEX_CLIENT_IMM(ImmPushTexCoord, kGfxCmdImmPushTexCoord, false, (int unit, float s, float t, float r),
                 (ImmUnitFloats3{unit, {s, t, r}}), (unit, s, t, r))
#undef OLVEX_CLIENT_IMM

void GfxDeviceClient::ImmStartPrimitive(int topology, const ChannelBindingMask* channels)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ImmStartPrimitive(topology, channels);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdImmStartPrimitive);
    // The second word tells the reader whether a channel mask follows. Without it a null mask
    // could not be told from a present one, and the next command would be misread.
    writer.Write(GfxStreamCountRecord{topology, channels != nullptr ? 1 : 0});
    if (channels != nullptr)
        writer.WriteBytes(channels, sizeof(ChannelBindingMask));
    writer.Publish();
}

void GfxDeviceClient::ImmFinishPrimitive()
{
    // This is the call that ends a primitive, so the active targets count as drawn into from here
    // on. It runs before the path is chosen, which keeps the tracking alike in both modes.
    SetRandomWriteAndConstants();
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ImmFinishPrimitive();
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdImmFinishPrimitive);
    writer.Publish();
}

// --- Read-backs, grabs, device defaults ---

bool GfxDeviceClient::ReadTargetIntoImage(ImageView& image, int x, int y, int width, int height, int destinationX,
                                          int destinationY)
{
    if (!m_Serializing)
        return m_RealDevice != nullptr &&
               m_RealDevice->ReadTargetIntoImage(image, x, y, width, height, destinationX, destinationY);
    bool result = false;
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdReadTargetIntoImage);
    writer.WriteAligned(GfxStreamReadTargetRecord{AddressOf(&image), {x, y, width, height, destinationX, destinationY},
                                                  AddressOf(&result)});
    // The caller's image and the local result are both reached by address, so the wait is needed
    // for their lifetime as well as for the answer.
    PublishAndWait();
    return result;
}

void GfxDeviceClient::GrabTargetIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y,
                                            int width, int height)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->GrabTargetIntoTexture(RealSurface(color), RealSurface(depth), x, y, width, height);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdGrabTargetIntoTexture);
    writer.WriteAligned(GfxStreamGrabRecord{AddressOf(color), AddressOf(depth), x, y, width, height});
    writer.Publish();
}

void GfxDeviceClient::RestoreDeviceDefaults(uint64_t context)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->RestoreDeviceDefaults(context);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdRestoreDeviceDefaults);
    writer.WriteAligned<uint64_t>(context);
    // Nothing is returned, yet the call waits, so the defaults are in place on the worker before
    // the caller goes on.
    PublishAndWait();
}

void GfxDeviceClient::ReadTextureData(int a, int b, int c, int d, size_t byteCount, int e, void* data)
{
    m_CurrentQueue->refused = true;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ReadTextureData(a, b, c, d, byteCount, e, data);
        return;
    }
    const bool hasData = data != nullptr && byteCount != 0;
    const int32_t record[6] = {a, b, c, d, int32_t(hasData ? byteCount : 0), e};
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdReadTextureData);
    writer.WriteBytes(record, sizeof(record));
    if (hasData)
        writer.WritePayload(data, uint32_t(byteCount));
    writer.Publish();
}

// --- Statistics ---

// The client's own record takes the same step; the worker's record, which the device's draws
// count into, comes back at the statistics close.
#define OLVEX_CLIENT_STATS(Name, Command) \
    void GfxDeviceClient::Name() \
    { \
        GfxDevice::Name(); \
        if (m_Serializing) \
            Writer().WriteCommand(Command); \
        else if (m_RealDevice != nullptr) \
            m_RealDevice->Name(); \
    }
// Each of these runs the base class step on the client's record first and then passes the same
// step on, so the two records go through the same sequence.
OLVEX_CLIENT_STATS(ClearStatsRecord, kGfxCmdClearStatsRecord)
OLVEX_CLIENT_STATS(PublishStats, kGfxCmdPublishStats)
OLVEX_CLIENT_STATS(RestoreStats, kGfxCmdRestoreStats)
#undef OLVEX_CLIENT_STATS

void GfxDeviceClient::StopStatsTimer()
{
    GfxDevice::StopStatsTimer();
    m_StatsTimerRunning = false;
    if (m_Serializing)
        Writer().WriteCommand(kGfxCmdStopStatsTimer);
    else if (m_RealDevice != nullptr)
        m_RealDevice->StopStatsTimer();
}

void GfxDeviceClient::StartStatsTimer()
{
    GfxDevice::StartStatsTimer();
    // Counting starts with both back-buffer surfaces untouched. Other surfaces keep the state they
    // had. The flag set next is what turns on the load tracking in ClearTarget, SetRenderTargets
    // and the draws.
    m_DefaultColor.loadState = 0;
    m_DefaultDepth.loadState = 0;
    m_StatsTimerRunning = true;
    if (m_Serializing)
        Writer().WriteCommand(kGfxCmdStartStatsTimer);
    else if (m_RealDevice != nullptr)
        m_RealDevice->StartStatsTimer();
}

void GfxDeviceClient::OnStatsClosed()
{
    if (m_RealDevice == nullptr)
        return;
    if (!m_Threaded)
    {
        GetFrameStats() = m_RealDevice->GetFrameStats();
        return;
    }
    // The copy the worker took at the previous close: the current one is still being counted.
    m_Worker->CopyStatsMirror(GetFrameStats());
    // Written after the copy has been taken, and meant for the next close. In the threaded form
    // the figures a caller sees are therefore one close behind; the unthreaded form above has them
    // at once.
    Writer().WriteCommand(kGfxCmdOnStatsClosed);
}

// --- Queries answered by the real device at once ---

bool GfxDeviceClient::SupportsRenderTextureSize(int width, int height, int colorFormat, int depthFormat)
{
    return m_RealDevice != nullptr ? m_RealDevice->SupportsRenderTextureSize(width, height, colorFormat, depthFormat)
                                   : GfxDevice::SupportsRenderTextureSize(width, height, colorFormat, depthFormat);
}

int GfxDeviceClient::DefaultColorFormat() { return m_RealDevice != nullptr ? m_RealDevice->DefaultColorFormat() : 0; }

int GfxDeviceClient::DefaultHDRFormat()
{
    return m_RealDevice != nullptr ? m_RealDevice->DefaultHDRFormat() : GfxDevice::DefaultHDRFormat();
}

bool GfxDeviceClient::IsThreadSafeQuery() { return m_RealDevice == nullptr || m_RealDevice->IsThreadSafeQuery(); }

void* GfxDeviceClient::NativeDeviceObject()
{
    if (m_RealDevice == nullptr)
        return nullptr;
    // The real device is asked on this thread, so the context is brought here and given back
    // around the call. Unless it is already held here, that costs two round trips to the worker
    // and drains the stream, so this is not a query for a busy loop.
    TakeContextOnThisThread();
    void* result = m_RealDevice->NativeDeviceObject();
    DropContextFromThisThread();
    return result;
}

void* GfxDeviceClient::QueryNativeTexture(TextureID id)
{
    if (m_RealDevice == nullptr)
        return nullptr;
    TakeContextOnThisThread();
    void* result = m_RealDevice->QueryNativeTexture(id);
    DropContextFromThisThread();
    return result;
}

void GfxDeviceClient::EndFrameHook() { RealGfxDevice().EndFrameHook(); }

bool GfxDeviceClient::TryRecoverDevice()
{
    if (IsDeviceReady())
        return true;
    if (m_RealDevice == nullptr)
        return false;
    // The open frame is closed before the context moves, because EndFrame still has to go through
    // the stream to the worker. The frame is opened again only if the recovery worked; after a
    // failure the caller is left outside a frame.
    const bool wasInside = IsInsideFrame();
    if (wasInside)
        EndFrame();
    TakeContextOnThisThread();
    const bool recovered = m_RealDevice->TryRecoverDevice();
    DropContextFromThisThread();
    if (wasInside && recovered)
        BeginFrame();
    return recovered;
}

// --- Load tracking of the targets ---

void GfxDeviceClient::AcquireBackBufferOwnership()
{
    // Sets all active targets back to untouched, with the timer running or not.
    // ReleaseBackBufferOwnership does the same for the one surface it is given.
    for (ClientRenderSurface* surface : m_ActiveColor)
        if (surface != nullptr)
            surface->loadState = 0;
    if (m_ActiveDepth != nullptr)
        m_ActiveDepth->loadState = 0;
}

void GfxDeviceClient::ReleaseBackBufferOwnership(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        ClientSurface(surface)->loadState = 0;
}

// --- Profiler markers ---

#define OLVEX_CLIENT_PROFILE(Name, Command) \
    void GfxDeviceClient::Name(const void* marker) \
    { \
        if (m_Serializing) \
        { \
            GfxStreamWriter writer = Writer(); \
            writer.WriteCommand(Command); \
            writer.WriteRef(marker); \
        } \
        else if (m_RealDevice != nullptr) \
            m_RealDevice->Name(marker); \
    }
// Markers go by address and are neither copied nor waited for, so a marker must live at least
// until the worker has read the command.
OLVEX_CLIENT_PROFILE(ProfileZoneStart, kGfxCmdProfileZoneStart)
OLVEX_CLIENT_PROFILE(ProfileZoneEnd, kGfxCmdProfileZoneEnd)
OLVEX_CLIENT_PROFILE(ProfileMarker, kGfxCmdProfileMarker)
#undef OLVEX_CLIENT_PROFILE

// --- Compute ---

namespace
{
// A compute handle given out by this client is the address of its own cell. Handles made by the
// real device itself must not be passed in, since they would be read as such a cell.
ComputeProgramHandle RealProgram(ComputeProgramHandle program)
{
    return program != nullptr ? static_cast<ThreadedComputeProgram*>(program)->real : nullptr;
}

// A counted list longer than the fixed arrays both sides keep is refused whole; an empty one does
// nothing.
bool ComputeListFits(const char* slot, int count)
{
    // A count of 17 is reported and refused, 16 passes, and 0 or less returns false without a
    // message. Callers return on false, so the fixed arrays of 16 are not overrun.
    if (count > kComputeListLimit)
        OLVEX_ERROR("%s: %d buffers, at most %d", slot, count, kComputeListLimit);
    return count > 0 && count <= kComputeListLimit;
}
} // namespace

void GfxDeviceClient::UploadComputeBufferData(uint32_t id, const void* data, size_t size)
{
    m_CurrentQueue->refused = true;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->UploadComputeBufferData(id, data, size);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdUploadComputeBufferData);
    writer.Write<uint32_t>(id);
    writer.WriteAligned<uint64_t>(size);
    // Always sent in chunks, even when it would fit inline. The reader must use ReadStreamed here;
    // ReadPayload would expect a small payload as one block.
    writer.WriteStreamed(data, uint32_t(size));
}

void GfxDeviceClient::DownloadComputeBufferData(uint32_t id, void* destination, size_t size)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->DownloadComputeBufferData(id, destination, size);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdDownloadComputeBufferData);
    writer.Write<uint32_t>(id);
    writer.WriteAligned<uint64_t>(size);
    // The worker fills the caller's memory through this address, and the wait below makes the data
    // complete on return.
    writer.WriteAligned<uint64_t>(AddressOf(destination));
    PublishAndWait();
}

void GfxDeviceClient::CopyBufferCounter(uint32_t source, uint32_t destination, int offset)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->CopyBufferCounter(source, destination, offset);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdCopyBufferCounter);
    writer.Write<uint32_t>(source);
    writer.Write<uint32_t>(destination);
    writer.Write<int32_t>(offset);
}

void GfxDeviceClient::BindWritableTexture(int index, TextureID id)
{
    // One flag covers all slots, for textures and buffers alike. It records that something was
    // bound since the last UnbindWritableTargets, not what or where.
    m_RandomWriteBound = true;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->BindWritableTexture(index, id);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdBindWritableTexture);
    writer.Write<int32_t>(index);
    writer.Write<uint32_t>(id);
}

void GfxDeviceClient::BindWritableBuffer(int index, uint32_t id)
{
    m_RandomWriteBound = true;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->BindWritableBuffer(index, id);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdBindWritableBuffer);
    writer.Write<int32_t>(index);
    writer.Write<uint32_t>(id);
}

void GfxDeviceClient::UnbindWritableTargets()
{
    m_RandomWriteBound = false;
    if (m_Serializing)
        Writer().WriteCommand(kGfxCmdUnbindWritableTargets);
    else if (m_RealDevice != nullptr)
        m_RealDevice->UnbindWritableTargets();
}

bool GfxDeviceClient::HasWritableTargets() { return GetGraphicsCaps().gles.hasComputeShaders && m_RandomWriteBound; }

ComputeProgramHandle GfxDeviceClient::MakeComputeProgram(const uint8_t* code, size_t size)
{
    m_CurrentQueue->refused = true;
    // The cell is returned in every mode, whether or not a real program comes of it. A non-null
    // handle therefore does not show that the program was made.
    ThreadedComputeProgram* cell = OLVEX_NEW(ThreadedComputeProgram, kMemGfxThread)();
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            cell->real = m_RealDevice->MakeComputeProgram(code, size);
        return cell;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdMakeComputeProgram);
    writer.WriteRef(cell);
    writer.WriteAligned<uint64_t>(size);
    writer.WriteStreamed(code, uint32_t(size));
    return cell;
}

void GfxDeviceClient::DeleteComputeProgram(ComputeProgramHandle& program)
{
    if (program == nullptr)
        return;
    ThreadedComputeProgram* cell = static_cast<ThreadedComputeProgram*>(program);
    // The caller's handle is cleared before the cell goes away. On the serialized path the cell is
    // left for the worker to free after its last use in the stream; on the direct path it is freed
    // here.
    program = nullptr;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdDeleteComputeProgram);
        writer.WriteRef(cell);
        return;
    }
    if (m_RealDevice != nullptr && cell->real != nullptr)
        m_RealDevice->DeleteComputeProgram(cell->real);
    OLVEX_DELETE(cell, kMemGfxThread);
}

void GfxDeviceClient::ResolveComputeBindings(ComputeProgramHandle program, ComputeKernelBindings* bindings,
                                             void* layouts, void* values, bool refresh)
{
    if (program == nullptr)
        return;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ResolveComputeBindings(RealProgram(program), bindings, layouts, values, refresh);
        return;
    }
    struct
    {
        uint64_t program, bindings, layouts, values;
        // The seven spare bytes fill the record up to 40, because a stream block must be a whole
        // number of words and the reader copies the same layout.
        uint8_t refresh, unused[7];
    } record = {AddressOf(program), AddressOf(bindings), AddressOf(layouts), AddressOf(values), uint8_t(refresh), {}};
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdResolveComputeBindings);
    writer.WriteAligned(record);
    // The caller's bindings, layouts and values are passed by address and used by the worker, so
    // this has to wait even though it returns nothing.
    PublishAndWait();
}

// Lists above the fixed arrays both sides keep are refused whole: nothing is made or dropped.
void GfxDeviceClient::MakeComputeConstantBuffers(int count, const int* sizes, ComputeBufferHandle* handles)
{
    if (!ComputeListFits("MakeComputeConstantBuffers", count))
        return;
    ThreadedComputeConstantBuffer* cells[kComputeListLimit];
    for (int i = 0; i < count; ++i)
    {
        cells[i] = OLVEX_NEW(ThreadedComputeConstantBuffer, kMemGfxThread)();
        // The command below sends the cells and no sizes, so the worker can learn a buffer's size
        // only from here. It has to be set before the command is written.
        cells[i]->size = sizes[i];
        handles[i] = cells[i];
    }
    if (!m_Serializing)
    {
        if (m_RealDevice == nullptr)
            return;
        ComputeBufferHandle real[kComputeListLimit] = {};
        // The real device fills a local array; its handles are then copied into the cells, while
        // the caller keeps the addresses of the cells it already has.
        m_RealDevice->MakeComputeConstantBuffers(count, sizes, real);
        for (int i = 0; i < count; ++i)
            cells[i]->real = real[i];
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdMakeComputeConstantBuffers);
    writer.Write<int32_t>(count);
    for (int i = 0; i < count; ++i)
        writer.WriteRef(cells[i]);
    writer.Publish();
}

void GfxDeviceClient::DropComputeConstantBuffers(int count, ComputeBufferHandle* handles)
{
    if (!ComputeListFits("DropComputeConstantBuffers", count))
        return;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdDropComputeConstantBuffers);
        writer.Write<int32_t>(count);
        for (int i = 0; i < count; ++i)
            writer.WriteRef(handles[i]);
        writer.Publish();
    }
    else
    {
        ComputeBufferHandle real[kComputeListLimit] = {};
        for (int i = 0; i < count; ++i)
        {
            ThreadedComputeConstantBuffer* cell = static_cast<ThreadedComputeConstantBuffer*>(handles[i]);
            // The real handle is read out before the cell is freed, and the real buffers are
            // dropped together after the loop. Null handles are allowed and are passed on as null.
            real[i] = cell != nullptr ? cell->real : nullptr;
            if (cell != nullptr)
                OLVEX_DELETE(cell, kMemGfxThread);
        }
        if (m_RealDevice != nullptr)
            m_RealDevice->DropComputeConstantBuffers(count, real);
    }
    // The caller's handles are cleared in both modes. When the list was refused for its length,
    // this is not reached and the handles stay valid.
    for (int i = 0; i < count; ++i)
        handles[i] = nullptr;
}

void GfxDeviceClient::MakeComputeBufferObject(uint32_t id, int count, int stride, int flags)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->MakeComputeBufferObject(id, count, stride, flags);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdMakeComputeBufferObject);
    writer.Write<uint32_t>(id);
    // Widened through a signed 64-bit value, so the sign survives: -1 arrives as all bits set and
    // not as 4294967295.
    writer.WriteAligned<uint64_t>(uint64_t(int64_t(count)));
    writer.WriteAligned<uint64_t>(uint64_t(int64_t(stride)));
    writer.Write<int32_t>(flags);
}

void GfxDeviceClient::DropComputeBufferObject(uint32_t id)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->DropComputeBufferObject(id);
        return;
    }
    if (id == 0)
        return;
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdDropComputeBufferObject);
    writer.Write<uint32_t>(id);
}

// The stream has no command for a single uniform: the direct form reaches the real program.
void GfxDeviceClient::SetComputeUniform(ComputeProgramHandle program, const void* uniform, const void* data,
                                        int length)
{
    if (m_Serializing)
        ReportNotCarried("SetComputeUniform");
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetComputeUniform(RealProgram(program), uniform, data, length);
}

// The real device may swap a buffer still in flight for a fresh one: the cell follows it.
void GfxDeviceClient::BindComputeConstantBuffers(int count, const ComputeBufferHandle* handles, uint32_t dirtyMask,
                                                 const uint8_t* dataBase, const int* sizes, const int* offsets,
                                                 const int* bindings)
{
    if (!ComputeListFits("BindComputeConstantBuffers", count))
        return;
    ThreadedComputeConstantBuffer* cells[kComputeListLimit];
    for (int i = 0; i < count; ++i)
        cells[i] = static_cast<ThreadedComputeConstantBuffer*>(handles[i]);
    if (!m_Serializing)
    {
        if (m_RealDevice == nullptr)
            return;
        ComputeBufferHandle real[kComputeListLimit] = {};
        for (int i = 0; i < count; ++i)
            real[i] = cells[i] != nullptr ? cells[i]->real : nullptr;
        m_RealDevice->BindComputeConstantBuffers(count, real, dirtyMask, dataBase, sizes, offsets, bindings);
        // The device may have put other handles into the array, so they are stored back into the
        // cells. Without this the next bind would use a handle that is no longer current.
        for (int i = 0; i < count; ++i)
            if (cells[i] != nullptr)
                cells[i]->real = real[i];
        return;
    }
    // Only the dirty entries' bytes are read; they go as one block from the data's start.
    uint64_t length = 0;
    // Finds how far the dirty entries reach. With mask 5, offsets 0, 256 and 512 and sizes 64, 64
    // and 32, entries 0 and 2 count and the length is 544; the bytes of entry 1 lie in between and
    // go along. With nothing dirty the length is 0. The bound of 32 keeps the shift within the
    // mask.
    for (int i = 0; i < count && i < 32; ++i)
        if (((dirtyMask >> i) & 1) != 0 && sizes[i] > 0)
            length = std::max<uint64_t>(length, uint64_t(offsets[i]) + uint64_t(sizes[i]));
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdBindComputeConstantBuffers);
    writer.Write<int32_t>(count);
    writer.Write<uint32_t>(dirtyMask);
    for (int i = 0; i < count; ++i)
    {
        // A reference is aligned to 8 and three words follow it, so the position can need rounding
        // before the next reference. The reader must take the same aligned and plain steps for
        // each entry.
        writer.WriteRef(cells[i]);
        writer.Write<int32_t>(sizes[i]);
        writer.Write<int32_t>(offsets[i]);
        writer.Write<int32_t>(bindings[i]);
    }
    writer.WriteAligned<uint64_t>(length);
    writer.WriteStreamed(dataBase, uint32_t(length));
    writer.Publish();
}

void GfxDeviceClient::BindComputeResources(const void* bindings)
{
    if (bindings == nullptr)
        return;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->BindComputeResources(bindings);
        return;
    }
    // The lists are the caller's: copies go, each after its count.
    const ComputeResourceBindings& r = *static_cast<const ComputeResourceBindings*>(bindings);
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdBindComputeResources);
    // Writes one list as its count and a copy of its entries; a negative count becomes 0 with an
    // empty block. The entry size comes from the element type, so the reader has to use the same
    // types, in the order textures, buffers, targets.
    auto list = [&](const auto* entries, int count) {
        const int n = count > 0 ? count : 0;
        writer.Write<int32_t>(n);
        writer.WriteBytes(entries, uint32_t(sizeof(*entries) * size_t(n)));
    };
    list(r.textures, r.textureCount);
    list(r.buffers, r.bufferCount);
    list(r.targets, r.targetCount);
    writer.Publish();
}

void GfxDeviceClient::OnComputeResourcesBound(ComputeProgramHandle program)
{
    if (program == nullptr)
        return;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdOnComputeResourcesBound);
        // Sends the cell's address; the worker takes the real program from it. The program may
        // have been created by a command that is still waiting in the stream.
        writer.WriteRef(program);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->OnComputeResourcesBound(RealProgram(program));
}

void GfxDeviceClient::RunComputeDispatch(ComputeProgramHandle program, int x, int y, int z)
{
    if (program == nullptr)
        return;
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->RunComputeDispatch(RealProgram(program), x, y, z);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdRunComputeDispatch);
    writer.WriteRef(program);
    writer.Write<int32_t>(x);
    writer.Write<int32_t>(y);
    writer.Write<int32_t>(z);
}

void GfxDeviceClient::IssueProceduralDraw(int topology, int vertexCount, int instanceCount)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->IssueProceduralDraw(topology, vertexCount, instanceCount);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdIssueProceduralDraw);
    writer.Write<int32_t>(topology);
    writer.Write<int32_t>(vertexCount);
    writer.Write<int32_t>(instanceCount);
}

void GfxDeviceClient::IssueProceduralDrawIndirect(int topology, uint32_t bufferId, int offset)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->IssueProceduralDrawIndirect(topology, bufferId, offset);
        return;
    }
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdIssueProceduralDrawIndirect);
    writer.Write<int32_t>(topology);
    writer.Write<uint32_t>(bufferId);
    writer.Write<int32_t>(offset);
}

void GfxDeviceClient::LabelComputeProgram(ComputeProgramHandle program, const char* name)
{
    if (m_Serializing)
        WriteLabel(kGfxCmdLabelComputeProgram, program, name);
    else if (m_RealDevice != nullptr)
        m_RealDevice->LabelComputeProgram(RealProgram(program), name);
}

// --- Display lists ---

bool GfxDeviceClient::BeginDisplayListRecording()
{
    // One recording at a time: a second begin is reported and refused, and the first recording
    // goes on undisturbed.
    if (m_RecordingDepth != 0)
    {
        OLVEX_ERROR("GfxDeviceClient: a display list is already being recorded");
        return false;
    }
    ClientCommandQueue& previous = *m_CurrentQueue;
    ClientCommandQueue& level = m_Queues[1];
    // The list starts from the stage flags in force now, so IsProgramStageBound keeps answering
    // correctly while recording. shadersSet starts false and later tells whether the list itself
    // set shaders.
    std::memcpy(level.stageFlags, previous.stageFlags, sizeof(level.stageFlags));
    level.stageFlagExtra = previous.stageFlagExtra;
    level.shadersSet = false;
    level.stencilReferenceBits = 0;
    ++m_RecordingDepth;
    SetRecording(true);
    // From here Writer() writes into the list's ring. Turning m_Serializing on makes an unthreaded
    // client write commands too, where it would otherwise call the real device.
    m_CurrentQueue = &level;
    m_Serializing = true;
    return true;
}

ThreadedDisplayList* GfxDeviceClient::EndDisplayListRecording(const PropertySheetSet* sheets)
{
    if (m_RecordingDepth == 0)
        return nullptr;
    ClientCommandQueue& level = *m_CurrentQueue;
    // The end marker has to be in the ring before the list is built below, since the list is given
    // the ring's bytes and size as they are at that point.
    Writer().WriteCommand(kGfxCmdEndDisplayList);
    const bool refused = level.refused;
    // Receives everything the recording gathered. The last argument is the nest depth: a list that
    // calls no other gets 1, and one whose deepest called list has depth 2 gets 3.
    ThreadedDisplayList* list = OLVEX_NEW(ThreadedDisplayList, kMemGfxDevice)(
        level.ring.GetBuffer(), level.ring.GetCurrentSize(), level.patches, level.shadersSet, level.stageFlags,
        level.stageFlagExtra, level.stencilReferenceBits, level.innerDepth + 1);
    for (ThreadedDisplayList* called : level.calledLists)
        list->HoldCalledList(called);
    // The references taken in CallDisplayList now belong to the new list. Clearing the vector
    // forgets the pointers without releasing them.
    level.calledLists.clear();
    // Resets the level for the next recording, which starts with an empty ring, no patches and no
    // flags. It must come after the list has been built from this data.
    level.ring.Rewind();
    for (std::vector<DisplayListPatch>& patches : level.patches)
        patches.clear();
    level.refused = level.shadersSet = false;
    std::memset(level.stageFlags, 0, sizeof(level.stageFlags));
    level.stageFlagExtra = 0;
    level.stencilReferenceBits = 0;
    level.innerDepth = 0;
    --m_RecordingDepth;
    SetRecording(false);
    // Goes back to the client's normal mode: a threaded client keeps serializing, an unthreaded
    // one returns to direct calls. This and the queue switch must precede the call below, or the
    // new list would be written into the recording ring.
    m_Serializing = m_Threaded;
    m_CurrentQueue = &m_Queues[0];
    // The recorded commands run once now, whether or not the list can be kept.
    CallDisplayList(*list, sheets);
    if (refused)
    {
        // The commands have had their one run, so nothing is lost on screen. In the threaded case
        // the call above took its own reference, which keeps the list alive until the worker is
        // done with it.
        list->Release(kMemGfxDevice);
        return nullptr;
    }
    return list;
}

// Takes one of three ways: inside a recording the call becomes part of the outer list, on a
// serializing client it becomes a command for the worker, and otherwise the list is patched and
// replayed here. The sheets supply the current values for the places that were noted during
// recording.
void GfxDeviceClient::CallDisplayList(ThreadedDisplayList& list, const PropertySheetSet* sheets)
{
    if (m_Serializing)
    {
        if (IsRecording())
        {
            // Each list called from a list replays one level further down on the worker.
            if (list.NestDepth() >= kClientReplayLevels)
            {
                OLVEX_ERROR("Display lists nested deeper than %d levels cannot be replayed", kClientReplayLevels);
                // The outer list is marked as refused, because it would lack this call. Nothing is
                // written, and the client's state is left as it was.
                m_CurrentQueue->refused = true;
                return;
            }
            // Keeps the deepest level among the lists called so far; the outer list ends up one
            // deeper than that.
            m_CurrentQueue->innerDepth = std::max(m_CurrentQueue->innerDepth, list.NestDepth());
            // Held by the list being recorded; its replays take their own (on the worker).
            list.AddRef();
            m_CurrentQueue->calledLists.push_back(&list);
        }
        else
            list.AddRef();
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdCallDisplayList);
        writer.WriteRef(&list);
        // The values follow the reference in the stream and are not written into the list. Several
        // calls of one list can then wait in the ring, each with its own values.
        list.WriteValues(writer, sheets);
    }
    else if (m_Worker != nullptr && m_RealDevice != nullptr)
    {
        // Changing the list's own bytes is possible here because the replay follows at once on
        // this thread and no earlier call of the list is still waiting.
        list.PatchInPlace(sheets);
        m_Worker->ReplayNow(&list);
    }
    // The client did not see the list's commands one by one, so its mirrored state has to be
    // brought in line with what the list leaves behind. This applies to a call that was just
    // recorded as well.
    list.RestoreClientState(*this);
}

void GfxDeviceClient::ApplyStageFlags(const uint8_t flags[4], uint16_t extra)
{
    // Changes the current queue, so during a recording the flags become those of the list being
    // recorded.
    std::memcpy(m_CurrentQueue->stageFlags, flags, sizeof(m_CurrentQueue->stageFlags));
    m_CurrentQueue->stageFlagExtra = extra;
}

// --- Slots forwarded in the direct form ---

#define OLVEX_CLIENT_DEFINE_FORWARD(Slot, Result, Name, Params, Args, Base) \
    OLVEX_CLIENT_IF_FORWARDED(Slot)(Result GfxDeviceClient::Name Params { \
        if (m_Serializing || m_RealDevice == nullptr) \
        { \
            if (m_Serializing) \
                ReportNotCarried(#Name); \
            return GfxSlotDefault<Result>(); \
        } \
        return m_RealDevice->Name Args; \
    })
// Generates a method for each slot the table marks as forwarded. These have no command: called
// while serializing, they report the slot's name, mark the queue as refused and return the slot's
// default; without a device they return the default silently.
OLVEX_GFX_DEVICE_SLOTS(OLVEX_CLIENT_DEFINE_FORWARD)
#undef OLVEX_CLIENT_DEFINE_FORWARD
