/*
 * Turns device calls into commands in a ring that a worker replays on the real device, or passes
 * them straight through while m_Serializing is off. Most state setters first update a mirror on
 * this side, so getters and matrix queries answer without asking the worker, and then record or
 * forward the call. Calls that need an answer from the worker pass addresses through the stream
 * and block until the reply. Taking the context onto the calling thread switches m_Serializing off
 * and giving it back switches it on again, so the same slot can take either route during one run.
 * Creation has a fixed order: start the worker, attach the real device, then run its creation hook
 * while this thread holds the context.
 */
#include "Runtime/Device/GfxDeviceClient.h"

#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Services/Memory/MemoryRouter.h"

#include <cstring>

namespace
{
constexpr int kClientReplayLevels = 4;

// Widens a pointer to 64 bits so that address fields have one width whatever the pointer size.
// Writer and reader share an address space, so the value can be turned back into the same pointer.
uint64_t AddressOf(const void* p)
{
    return uint64_t(uintptr_t(p));
}
} // namespace

// Gives back the bare backend, a client without a device, or a client with a started worker,
// depending on the flags. Null means the backend could not be made.
GfxDevice* CreateClientGfxDevice(int rendererKind, uint32_t flags)
{
    // The direct flag wins over the other flags: no client is made and the threading mode is left
    // alone.
    if (flags & kGfxClientDirect)
        return CreateRealGfxDevice(rendererKind);
    const bool threaded = (flags & kGfxClientThreaded) != 0;
    ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    // Set before the worker starts; the failure branch below puts it back to 0.
    SetGfxThreadingMode(threaded ? 1 : 2);
    const bool noWorker = (flags & kGfxClientNoDevice) != 0;
    GfxDeviceClient* client = OLVEX_NEW(GfxDeviceClient, kMemGfxDevice)(threaded, noWorker);
    // The constructor made no worker in this case, so this branch has to return before Worker() is
    // used.
    if (noWorker)
    {
        client->MarkWithoutDevice();
        return client;
    }
    // A client can be threaded and still have no render thread: with both kGfxClientThreaded and
    // kGfxClientNoWorkerThread set, Start gets false while the client keeps its ring and records.
    GfxDevice* real = client->Worker()->Start(rendererKind, threaded && (flags & kGfxClientNoWorkerThread) == 0);
    if (real == nullptr)
    {
        SetGfxThreadingMode(0);
        // No device is attached yet, so the destructor skips the quit command and just frees the
        // worker.
        OLVEX_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    // Has to come before the context is taken, because TakeContextOnThisThread returns at once
    // while m_RealDevice is null.
    client->AttachRealDevice(real);
    client->TakeContextOnThisThread();
    // The hook runs on the calling thread, between take and drop, so the context is current here.
    // The cast relies on the backends deriving from GfxThreadableDevice.
    static_cast<GfxThreadableDevice*>(real)->OnDeviceCreated(false);
    client->DropContextFromThisThread();
    return client;
}

// m_Serializing starts equal to m_Threaded and differs from it only while this thread holds the
// context. Queue 0 is the one the worker reads; its ring gets storage only for a threaded client,
// though the worker is given its address either way.
GfxDeviceClient::GfxDeviceClient(bool threaded, bool noWorker)
    : m_Threaded(threaded), m_Serializing(threaded), m_CurrentQueue(&m_Queues[0])
{
    InitBaseState();
    if (threaded)
        m_Queues[0].ring.Create(kRingThreaded, kGfxStreamCapacity);
    m_Queues[1].ring.Create(kRingGrowable, 0);
    m_World.MakeIdentity();
    m_View.MakeIdentity();
    m_Projection.MakeIdentity();
    m_ApiProjection.MakeIdentity();
    m_WorldView.MakeIdentity();
    if (!noWorker)
        m_Worker = CreateGfxDeviceWorker(kClientReplayLevels, &m_Queues[0].ring);
}

GfxDeviceClient::~GfxDeviceClient()
{
    // Without a render thread nobody reads the stream: there is nobody to tell to quit.
    if (m_Threaded && m_RealDevice != nullptr && m_Worker->HasThread())
    {
        // A list may still be the current queue. Quit has to go into the ring the worker reads,
        // and PublishAndWait commits whichever ring is current.
        m_CurrentQueue = &m_Queues[0];
        Writer().WriteCommand(kGfxCmdQuit);
        PublishAndWait();
    }
    // Deleted only after the quit command was answered, so the thread is no longer replaying when
    // its worker object goes.
    if (m_Worker != nullptr)
        OLVEX_DELETE(m_Worker, kMemGfxThread);
    m_Worker = nullptr;
    m_RealDevice = nullptr;
    ReleaseBaseResources();
}

// Copies the values behind the non-virtual getters of the base, which would otherwise answer with
// the client's own defaults.
void GfxDeviceClient::AttachRealDevice(GfxDevice* device)
{
    m_RealDevice = device;
    SetRendererKind(device->GetRendererKind());
    // The base version is named on purpose: the override would send the value back to the device
    // it was just read from.
    GfxDevice::SetDeviceModeValue(device->GetDeviceModeValue());
    SetThreadable(device->IsThreadable());
    m_WorkerInterface = device->NativeWorkerInterface();
}

// Leaves m_RealDevice null, so calls that would be forwarded do nothing or return their fallback
// value.
void GfxDeviceClient::MarkWithoutDevice()
{
    SetRendererKind(0);
    GfxDevice::SetDeviceModeValue(1);
    m_WorkerInterface = nullptr;
}

// For commands that the worker answers. The commit must come first: the worker cannot reply to a
// command it has not been shown, and the wait would not end.
void GfxDeviceClient::PublishAndWait()
{
    CurrentRing().CommitWrite();
    m_Worker->WaitForReply();
}

// The refusal is marked on the queue being recorded, not on the client, so it stays with the list
// that lacks the call.
void GfxDeviceClient::ReportNotCarried(const char* slot)
{
    OLVEX_ERROR("GfxDeviceClient: %s is not carried by the command stream yet", slot);
    m_CurrentQueue->refused = true;
}

// --- Mirrored state ---

void GfxDeviceClient::ForgetCachedState()
{
    GfxDevice::ForgetCachedState();
    m_World.MakeIdentity();
    m_View.MakeIdentity();
    m_Projection.MakeIdentity();
    m_ApiProjection.MakeIdentity();
    m_WorldView.MakeIdentity();
    // Bit 1 stands for the world matrix, 2 for the view and 4 for the projection; 7 marks all
    // three as changed.
    m_MatrixDirty = 7;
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

void GfxDeviceClient::ClearTarget(int flags, const float* color, float depth, int stencil)
{
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ClearTarget(flags, color, depth, stencil);
        return;
    }
    // The colour is copied into the record, so the caller's array may go away on return. When
    // recording, color must point to four floats.
    GfxStreamClearRecord record = {uint32_t(flags), {color[0], color[1], color[2], color[3]}, depth, stencil};
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdClearTarget);
    writer.Write(record);
    writer.Publish();
}

void GfxDeviceClient::SetFlipProjectionY(bool flip)
{
    // An unchanged value writes no command. A projection loaded earlier is not adjusted again
    // here, so set the flip before LoadProjMatrix.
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

// Neither records nor forwards: the bits stay in the base and in the current queue, so they belong
// to whichever queue is being recorded.
void GfxDeviceClient::SetDeviceFlagValue(int bits)
{
    GfxDevice::SetDeviceFlagValue(bits);
    m_CurrentQueue->stencilReferenceBits = bits;
}

// Body shared by setters that carry one 32-bit word. Forward is pasted as a member call on the
// real device, and the semicolon is part of the macro, so uses need none.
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

// Unlike the setters above, this one and the two after it keep no mirror, so the client cannot
// answer what was last set.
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
        // Only the function's address travels, so the function must still be loaded when the
        // worker gets to the command.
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
        // While recording, the answer is 1 without waiting for the worker; the backend's own
        // result is returned only on the direct path.
        return 1;
    }
    return m_RealDevice != nullptr ? m_RealDevice->BackendQueryB(value) : 0;
}

// --- Matrices, viewport, scissor ---

void GfxDeviceClient::LoadObjectMatrix(const Matrix4x4f& m)
{
    m_World = m;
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

// Loading a view also resets the world matrix to identity, so an object matrix has to be loaded
// after the camera matrix.
void GfxDeviceClient::LoadCameraMatrix(const Matrix4x4f& m)
{
    m_View = m;
    BuiltinParamValues& values = GetBuiltinParamValues();
    values.Matrix(kBuiltinMatrixView) = m;
    // Uses the API projection loaded so far. Load the projection before the view: a later
    // LoadProjMatrix leaves this product as it was until the next view load.
    values.Matrix(kBuiltinMatrixViewProjection) = values.Matrix(kBuiltinMatrixProjection);
    values.Matrix(kBuiltinMatrixViewProjection).MultiplyAssign(m);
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
    m_ApiProjection = m;
    // Asked directly on the calling thread, even while recording, because the mirror needs the
    // adjusted matrix now. Without a device the projection stays unadjusted.
    if (m_RealDevice != nullptr)
        m_RealDevice->AdjustProjectionForApi(m_ApiProjection, false, IsProjectionFlipped());
    GetBuiltinParamValues().Matrix(kBuiltinMatrixProjection) = m_ApiProjection;
    m_MatrixDirty |= 4;
    if (m_Serializing)
    {
        GfxStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdLoadProjMatrix);
        // Sends the caller's matrix, not the adjusted copy, just as the direct branch does; the
        // adjustment made above serves this side's mirror.
        writer.Write(m);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->LoadProjMatrix(m);
}

const Matrix4x4f& GfxDeviceClient::FetchObjectCameraMatrix()
{
    // Recomputes view times world only when bit 1 or 2 is set. After a projection load alone the
    // mask is 4, 4 & 3 is 0, and the cached product is returned. The reference is to a member, so
    // a later fetch can change what it shows.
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
    // Only the state is cleared; m_Scissor keeps the last rectangle.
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
    // Tests m_Threaded too, so a threaded client streams this call even while it holds the
    // context.
    if (!m_Threaded && !m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ApplySamplerSettings(id, dimension, filter, wrap, aniso, mipBias, hasMips, colorSpace);
        return;
    }
    // The empty braces zero the field behind the one-byte flag, so no uninitialised bytes enter
    // the stream.
    GfxStreamSamplerRecord record = {id, dimension, filter, wrap, aniso, mipBias, uint8_t(hasMips ? 1 : 0), {}, colorSpace};
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdApplySamplerSettings);
    writer.Write(record);
    writer.Publish();
}

GpuProgram* GfxDeviceClient::MakeGpuProgram(const std::string& source, GpuProgramCreationRecord& record)
{
    if (!m_Threaded)
        return m_RealDevice != nullptr ? m_RealDevice->MakeGpuProgram(source, record) : nullptr;
    // Programs are made on the worker even while a list is recorded: the list only refers to them.
    GpuProgram* result = nullptr;
    GfxStreamWriter writer(m_Queues[0].ring, false);
    writer.WriteCommand(kGfxCmdMakeGpuProgram);
    // The record holds addresses of the caller's source and record and of a local variable. They
    // stay valid only because this function blocks until the worker replies.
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
    // The length goes ahead of the text so that the reader knows how much to take; id, length and
    // text must be read back in this order.
    writer.Write<uint32_t>(GfxStreamStringLength(name));
    writer.WriteString(name);
}

// --- Frames, presents, fences, context ---

bool GfxDeviceClient::CanShowFrame()
{
    // A threaded client answers without asking the backend.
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
            m_Worker->WaitForPresent();
            m_PresentPending = false;
        }
        Writer().WriteCommand(kGfxCmdBeginFrame);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->BeginFrame();
    // Read again each frame on both paths, so m_WorkerInterface follows the pointer the device
    // currently gives.
    if (m_RealDevice != nullptr)
        m_WorkerInterface = m_RealDevice->NativeWorkerInterface();
}

void GfxDeviceClient::EndFrame()
{
    // An unmatched or repeated EndFrame is dropped here, so no end command enters the stream
    // without its begin.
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
    if (!m_Serializing)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ShowFinishedFrame();
        return;
    }
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCounter;
    // The first byte is 1 when no earlier present was outstanding. With two presents and no
    // BeginFrame between them, the first carries 1 and the second 0; a recording BeginFrame waits
    // and clears the flag, so the next carries 1 again.
    GfxPresentWord word = {uint8_t(wasPending ? 0 : 1), 0, 0, m_PresentCounter};
    GfxStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdShowFinishedFrame);
    writer.Write(word);
    writer.Publish();
}

bool GfxDeviceClient::IsDeviceReady()
{
    // Having no device counts as ready.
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

// The fence number is not in the stream: client and worker each count fence commands, so the two
// counts must advance together. That is why the command goes to queue 0 even while a list is
// recorded. Unthreaded clients get 0.
uint32_t GfxDeviceClient::PlaceCpuFence()
{
    if (!m_Threaded)
        return 0;
    GfxStreamWriter writer(m_Queues[0].ring, false);
    writer.WriteCommand(kGfxCmdPlaceCpuFence);
    writer.Publish();
    return ++m_FenceCount;
}

uint32_t GfxDeviceClient::NextCpuFence()
{
    // The number the next PlaceCpuFence will return, without placing it: with a count of 7 both
    // give 8.
    return m_Threaded ? m_FenceCount + 1 : 0;
}

// Moves both counts together, since a difference would make every later fence number refer to the
// wrong command. Needs a client that has a worker.
void GfxDeviceClient::StartFenceCountsAt(uint32_t count)
{
    m_FenceCount = count;
    m_Worker->StartFenceCountAt(count);
}

void GfxDeviceClient::AwaitCpuFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // The signed difference keeps the order across wrap-around: with a count of 2, fence
    // 0xFFFFFFFF gives -3 and is accepted as older, while fence 3 gives 1 and is refused. Waiting
    // for a fence not yet placed could block for good, as the waiting thread is the one to place
    // it.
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
    // Calls nest: depth 0 to 1 does the hand-over, 1 to 2 returns because this thread already has
    // the context.
    if (m_HandOverDepth++ != 0)
        return;
    GfxStreamWriter writer(m_Queues[0].ring, false);
    writer.WriteCommand(kGfxCmdTakeContextOnThisThread);
    writer.Publish();
    // The worker must have dealt with the command before this thread takes the context, as a
    // graphics context can be current on one thread at a time.
    m_Worker->WaitForReply();
    m_RealDevice->TakeContextOnThisThread();
    SetRenderThread(m_RealDevice);
    // Switched last, once the context is here; from now on slots that test m_Serializing go
    // straight to the device.
    m_Serializing = false;
}

void GfxDeviceClient::DropContextFromThisThread()
{
    if (!m_Threaded || m_RealDevice == nullptr || !m_Worker->HasThread())
        return;
    // Takes and drops must pair up. Only the drop that brings the depth back to 0 returns the
    // context; an extra one would make it -1 and the next take would then do nothing.
    if (--m_HandOverDepth != 0)
        return;
    // The reverse of taking: this thread lets go first, and only then is the worker told, so the
    // two never hold the context together.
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
    // The worker writes pixels and result through these addresses, so the call has to wait.
    // destination must have room for the whole rectangle.
    writer.WriteAligned(GfxStreamReadPixelsRecord{x, y, width, height, AddressOf(destination), AddressOf(&result)});
    PublishAndWait();
    return result;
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
// Expands to one definition for each slot that OLVEX_CLIENT_IF_FORWARDED lets through. These work
// only on the direct path: while recording they report the slot and return its default, and
// without a device they return the default silently. A slot written by hand above must not also be
// let through, or it would be defined twice.
OLVEX_GFX_DEVICE_SLOTS(OLVEX_CLIENT_DEFINE_FORWARD)
#undef OLVEX_CLIENT_DEFINE_FORWARD
