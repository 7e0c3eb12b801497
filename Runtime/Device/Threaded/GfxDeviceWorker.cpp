/*
 * Plays a stream of recorded graphics commands against the real device, on a render thread or on
 * the thread that calls in. RunCommand reads one command from a ring, turns the client-side
 * objects it names into the real ones they hold, and calls the device. Display lists go through
 * the same routine: a stack of extra readers points m_CurrentReader at a list's bytes and back
 * again. Start has to come first, because it makes the device. Where a client waits for an answer,
 * the result is written into its memory before a semaphore is signalled.
 */
#include "Runtime/Device/Threaded/GfxDeviceWorker.h"

#include "Runtime/Device/Geometry/BatchedDrawQueue.h"
#include "Runtime/Device/Threaded/GfxClientObjects.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/Threaded/ThreadedDisplayList.h"
#include "Runtime/Device/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/Device/Geometry/VertexData.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <atomic>
#include <cstring>
#include <type_traits>

namespace
{
// Stays null until SetGfxParameterBlockReplay installs a function. Without one, a parameter block
// command still consumes its bytes but ends in an error message instead of a device call.
GfxParameterBlockReplay g_ParameterBlockReplay = nullptr;

// Written after every command, read only for the unhandled-command message.
std::atomic<uint32_t> g_LastGfxCommand{0};

// Pointers travel through the stream as 64-bit integers whatever the pointer size of the platform.
// Going through uintptr_t narrows them explicitly on a 32-bit build. Address 0 comes back as a
// null pointer, which the helpers below test for. The type is taken on faith, so T has to match
// what the client wrote.
template <class T>
T* CellOf(uint64_t address)
{
    return reinterpret_cast<T*>(uintptr_t(address));
}

// Goes from the address of a client-side buffer to the device's buffer inside it. An address of 0
// gives null, so an unused slot can be passed on to the device as it is. Buffer cannot be deduced
// from an integer and has to be named by the caller.
template <class Buffer>
Buffer* RealBuffer(uint64_t address)
{
    ThreadedBuffer<Buffer>* buffer = CellOf<ThreadedBuffer<Buffer>>(address);
    return buffer != nullptr ? buffer->real : nullptr;
}

// The same lookup for records that hold a typed client pointer. The downcast is unchecked: the
// pointer has to come from a ThreadedBuffer, and passing a buffer that is already real would read
// past it.
template <class Buffer>
Buffer* RealBuffer(Buffer* client)
{
    return client != nullptr ? static_cast<ThreadedBuffer<Buffer>*>(client)->real : nullptr;
}

RenderSurfaceBase* RealSurfaceAt(uint64_t address)
{
    ClientRenderSurface* surface = CellOf<ClientRenderSurface>(address);
    return surface != nullptr ? surface->real : nullptr;
}

// A null result is legal and means that no pose buffer was named, or that the one named has no
// real buffer yet.
SkinPoseBuffer* RealPosesAt(uint64_t address)
{
    ThreadedGPUSkinPoseBuffer* poses = CellOf<ThreadedGPUSkinPoseBuffer>(address);
    return poses != nullptr ? poses->real : nullptr;
}

// The client never writes a compute list longer than the fixed arrays: a longer one is read past
// and refused.
bool ComputeListAccepted(int32_t count)
{
    // A count of zero or less is refused silently, a count above the limit with a message. Callers
    // have to consume the list from the stream before asking, because they leave their case on a
    // refusal and the next command code is read from wherever the reader stands.
    if (count > kComputeListLimit)
        OLVEX_ERROR("Compute constant buffer list of %d entries, at most %d", int(count), kComputeListLimit);
    return count > 0 && count <= kComputeListLimit;
}

// The job function and the records of a queued batch, copied out of the stream.
template <class Record>
std::vector<Record> ReadBatchRecords(GfxStreamReader& reader, JobFunc** job)
{
    *job = reader.ReadRef<JobFunc>();
    // The stream order is job function, count, then the records as one block. Whatever a command
    // adds after the records is left for the caller to read.
    const int32_t count = reader.Read<int32_t>();
    // A negative count becomes an empty vector, so the size computed below cannot turn into a huge
    // unsigned number.
    std::vector<Record> records(size_t(count > 0 ? count : 0));
    // The records are copied so that callers may change them. The bytes in the stream must keep
    // the client's pointers, since those of a display list are read again the next time the list
    // is replayed.
    std::memcpy(records.data(), reader.ReadBlock(uint32_t(sizeof(Record) * records.size()), true),
                sizeof(Record) * records.size());
    return records;
}
} // namespace

// Replaces the contents of a whole buffer and remembers its new size in workerSize.
// WriteBufferRange checks later partial writes against that number, so the two have to run in
// stream order.
template <class Buffer>
void GfxDeviceWorker::UpdateBuffer(GfxStreamReader& reader)
{
    const GfxStreamBufferUpdateRecord r = reader.ReadAligned<GfxStreamBufferUpdateRecord>();
    ThreadedBuffer<Buffer>* buffer = CellOf<ThreadedBuffer<Buffer>>(r.buffer);
    const void* data = nullptr;
    // Without data no payload follows the record and the device is given null together with the
    // size. Bit 0 of uploadFlags says that the stream carries a pointer to the bytes instead of
    // the bytes.
    if (r.hasData != 0)
        data = ReadPayload(reader, uint32_t(r.size), (r.uploadFlags & 1) != 0);
    // Set on the worker and not by the client, so it describes the buffer as of this point in the
    // stream, even if the client has already queued further resizes.
    buffer->workerSize = r.size;
    if constexpr (std::is_same_v<Buffer, IndexBuffer>)
        m_RealDevice->UpdateIndexBufferData(buffer->real, r.mode, r.callerFlag, size_t(r.size), data, r.uploadFlags);
    else
        m_RealDevice->UpdateVertexBufferData(buffer->real, r.mode, r.callerFlag, size_t(r.size), data, r.uploadFlags);
}

// Writes part of a buffer by asking the device for a target, copying the payload there and
// finishing the write. The client's own write has already ended when this runs; its bytes arrive
// as the payload.
template <class Buffer>
void GfxDeviceWorker::WriteBufferRange(GfxStreamReader& reader)
{
    const GfxStreamBufferWriteRecord r = reader.ReadAligned<GfxStreamBufferWriteRecord>();
    // The payload is read before the range is checked. A refused write must still step over its
    // bytes, or the next command code would be taken from the middle of them.
    const uint8_t* data = static_cast<const uint8_t*>(ReadPayload(reader, uint32_t(r.size), false));
    ThreadedBuffer<Buffer>* buffer = CellOf<ThreadedBuffer<Buffer>>(r.buffer);
    constexpr bool kIndices = std::is_same_v<Buffer, IndexBuffer>;
    const uint64_t size = buffer->workerSize;
    // The first two tests bound each value by the buffer size before they are added, so a huge
    // offset is caught before the sum could wrap. With a size of 100, offset 60 and size 50 pass
    // both, and the sum of 110 is refused; offset 60 and size 40 reach exactly 100 and are
    // accepted.
    if (r.offset > size || r.size > size || r.offset + r.size > size)
    {
        OLVEX_ERROR(kIndices ? "Illegal offset/size in BeginWriteIndices()" : "Illegal offset/size in BeginWriteVertices()");
        return;
    }
    void* target;
    if constexpr (kIndices)
        target = m_RealDevice->BeginWriteIndices(buffer->real, size_t(r.offset), size_t(r.size));
    else
        target = m_RealDevice->BeginWriteVertices(buffer->real, size_t(r.offset), size_t(r.size));
    // The device opened no write, so there is nothing to copy into and nothing to finish. The
    // payload has been consumed already.
    if (target == nullptr)
        return;
    std::memcpy(target, data, size_t(r.size));
    if constexpr (kIndices)
        m_RealDevice->FinishWriteIndices(buffer->real, size_t(r.size));
    else
        m_RealDevice->FinishWriteVertices(buffer->real, size_t(r.size));
}

// Swapping with an empty temporary gives the memory back, where clear() would keep the capacity.
// The texture commands call this after the device call, so one large image does not stay
// allocated. Buffer and compute uploads leave the capacity in place for the next one. A payload
// pointer into m_Scratch is dead afterwards.
void GfxDeviceWorker::ReleaseScratch()
{
    std::vector<uint8_t>().swap(m_Scratch);
}

// Fetches the bytes that follow a record, by one of three routes: a pointer to memory outside the
// stream, pieces collected in m_Scratch, or a block read in place. The result is good for the
// current command only, as the next streamed payload reuses m_Scratch and later releases let the
// ring's bytes be overwritten.
const void* GfxDeviceWorker::ReadPayload(GfxStreamReader& reader, uint32_t size, bool byReference)
{
    if (byReference)
    {
        // Just a pointer is read here and size plays no part. The memory belongs to the sender and
        // has to stay valid until the device is done with it.
        const void* data = reader.ReadPayloadByReference();
        reader.Release();
        return data;
    }
    // The reader decides from the size whether the payload comes in pieces. The sender has to
    // reach the same decision for the same size, or the two sides lose step.
    if (reader.StreamsPayload(size))
        return reader.ReadStreamed(size, m_Scratch);
    // What has been read so far is published before the block is read, and the block itself is
    // left unpublished while the caller uses it. A Release between this return and the device call
    // would let the writer overwrite the bytes.
    reader.Release();
    return reader.ReadBlock(size);
}

// The pointer is a plain global without a lock, so it should be installed before the render thread
// can meet a parameter block command.
void SetGfxParameterBlockReplay(GfxParameterBlockReplay replay) { g_ParameterBlockReplay = replay; }

// Makes the worker without a device or a thread; both come from Start.
GfxDeviceWorker* CreateGfxDeviceWorker(int replayLevels, ThreadedRingBuffer* mainStream)
{
    return OLVEX_NEW(GfxDeviceWorker, kMemGfxThread)(replayLevels, mainStream);
}

// A negative level count is taken as 0, and with 0 levels each display list is refused. The
// readers are made up front, one for each nesting level, so replaying a list allocates none.
GfxDeviceWorker::GfxDeviceWorker(int replayLevels, ThreadedRingBuffer* mainStream)
    : m_CurrentReader(mainStream), m_MainReader(mainStream), m_ReplayLevels(replayLevels > 0 ? replayLevels : 0)
{
    m_ReplayReaders.resize(size_t(m_ReplayLevels));
    m_ReplayStack.resize(size_t(m_ReplayLevels), nullptr);
    for (ThreadedRingBuffer*& reader : m_ReplayReaders)
        reader = OLVEX_NEW(ThreadedRingBuffer, kMemGfxThread)();
}

// Makes list the source of the following commands. It takes over one reference from the caller in
// either outcome: on success PopReplay drops it, on refusal it is dropped here. With two levels,
// the first list uses reader 0, a list called from it reader 1, and a third level is refused.
bool GfxDeviceWorker::PushReplay(ThreadedDisplayList* list)
{
    if (m_ReplayDepth >= m_ReplayLevels)
    {
        OLVEX_ERROR("Display lists nested deeper than %d levels cannot be replayed", m_ReplayLevels);
        list->Release(kMemGfxDevice);
        return false;
    }
    ThreadedRingBuffer* reader = m_ReplayReaders[size_t(m_ReplayDepth)];
    // The level's reader runs over the list's own bytes. The reference kept in m_ReplayStack is
    // what keeps them valid until the matching PopReplay.
    reader->Attach(list->Bytes(), list->Size());
    m_ReplayStack[size_t(m_ReplayDepth)] = list;
    m_CurrentReader = reader;
    ++m_ReplayDepth;
    return true;
}

// Returns to whatever was being read before the innermost list. At depth 0 it does nothing, so an
// end command outside a list leaves the main stream current.
void GfxDeviceWorker::PopReplay()
{
    if (m_ReplayDepth == 0)
        return;
    --m_ReplayDepth;
    ThreadedDisplayList* list = m_ReplayStack[size_t(m_ReplayDepth)];
    m_ReplayStack[size_t(m_ReplayDepth)] = nullptr;
    // The reader of a level is at index depth minus one. Leaving depth 2 gives depth 1 and reader
    // 0, which goes on right after the call command; leaving depth 1 gives depth 0 and the main
    // stream.
    m_CurrentReader = m_ReplayDepth > 0 ? m_ReplayReaders[size_t(m_ReplayDepth - 1)] : m_MainReader;
    // Comes last because it may free the list, and by now neither the stack nor m_CurrentReader
    // leads to its bytes.
    list->Release(kMemGfxDevice);
}

// Runs a list to its end before returning, on the calling thread. The extra reference is for
// PushReplay to consume, so the caller's own is untouched whether or not the replay is accepted.
void GfxDeviceWorker::ReplayNow(ThreadedDisplayList* list)
{
    const int depth = m_ReplayDepth;
    list->AddRef();
    if (!PushReplay(list))
        return;
    // Lists called from this one raise the depth and lower it again, and the loop ends when it is
    // back at the starting value. The list therefore has to finish with kGfxCmdEndDisplayList, the
    // command that pops a level. m_CurrentReader is looked up on each pass because a command may
    // have changed it.
    while (m_ReplayDepth > depth)
        RunCommand(m_CurrentReader);
}

// Tears down in a fixed order: the thread first, then the device it was using, then replays left
// open, and the readers last. Deleting the device earlier would pull it away from a command still
// running.
GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread != nullptr)
    {
        // ThreadMain returns once RunUntilQuit has seen the quit flag, which kGfxCmdQuit sets.
        // That command should be in the stream before the worker is destroyed.
        m_Thread->StopAndJoin(true);
        OLVEX_DELETE(m_Thread, kMemGfxThread);
        m_Thread = nullptr;
        // ThreadMain gave the context up on its way out. This thread needs it to destroy the
        // device below.
        if (m_RealDevice != nullptr)
            m_RealDevice->TakeContextOnThisThread();
    }
    ClearRenderThread();
    if (m_RealDevice != nullptr)
        DestroyRealGfxDevice();
    m_RealDevice = nullptr;
    // Each list still on the stack holds a reference that its end command never got to drop.
    while (m_ReplayDepth > 0)
        PopReplay();
    for (ThreadedRingBuffer* reader : m_ReplayReaders)
        OLVEX_DELETE(reader, kMemGfxThread);
}

// Makes the real device and, if asked, the thread that plays commands on it. The returned device
// stays owned by the worker, whose destructor destroys it. Without a thread the caller has to run
// the commands itself, and the context stays where the device was made.
GfxDevice* GfxDeviceWorker::Start(int rendererKind, bool runThread)
{
    GfxDevice* device = CreateRealGfxDevice(rendererKind);
    // On failure m_RealDevice is left unset and no thread is started, so no command may be run on
    // this worker.
    if (device == nullptr)
        return nullptr;
    m_RealDevice = device;
    // Registers the calling thread for the time being. With a render thread, ThreadMain registers
    // that one in turn.
    SetRenderThread(device);
    // Made before the render thread exists: the client's chunks take their records from it on the
    // main thread, the worker fills them.
    device->AcquireDynamicVBO();
    if (runThread)
    {
        m_Thread = OLVEX_NEW(Thread, kMemGfxThread)();
        m_Thread->SetName("OlvexGfxDeviceWorker");
        // The render thread takes the API context first thing.
        device->DropContextFromThisThread();
        m_Thread->Start(&GfxDeviceWorker::ThreadMain, this, 0, ThreadAffinity());
        m_Thread->ChangePriority(ThreadPriority());
    }
    return device;
}

// Entry point of the render thread; data is the worker. The context is taken before anything else
// because the device's creation callback and the commands need it current on this thread.
void* GfxDeviceWorker::ThreadMain(void* data)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(data);
    worker->m_RealDevice->TakeContextOnThisThread();
    SetRenderThread(worker->m_RealDevice);
    // The cast requires the device to derive from GfxThreadableDevice, as the shader command in
    // RunCommand does too.
    static_cast<GfxThreadableDevice*>(worker->m_RealDevice)->OnDeviceCreated(true);
    worker->RunUntilQuit();
    // The device is destroyed by the thread that destroys the worker: the context goes back.
    worker->m_RealDevice->DropContextFromThisThread();
    return nullptr;
}

// The flag is tested between commands, so the quit command itself completes and whatever follows
// it in the stream is not run. The reader is fetched anew each time because display list commands
// switch it.
void GfxDeviceWorker::RunUntilQuit()
{
    while (!m_Quit.load())
        RunCommand(m_CurrentReader);
}

// Blocks until the worker has passed the given fence. The signed difference keeps the comparison
// right when the counter wraps: fence 5 with 3 passed gives 2 and waits, with 5 passed gives 0 and
// returns, and fence 2 with 0xFFFFFFFF passed gives 3 and waits. Fence and counter must be less
// than 2^31 apart.
void GfxDeviceWorker::WaitForFence(uint32_t fence)
{
    // A loop and not a single wait, because the semaphore is signalled at each fence and the
    // signal received may belong to an earlier one.
    while (int32_t(fence - m_FencesPassed.load()) > 0)
        m_FenceSemaphore.WaitForSignal();
}

// Gives the statistics as of the last kGfxCmdOnStatsClosed, not the device's running values. The
// lock keeps the copy from mixing two snapshots while the worker is storing a new one.
void GfxDeviceWorker::CopyStatsMirror(GfxDeviceStats& out)
{
    ScopedMutexLock lock(m_StatsLock);
    out = m_StatsMirror;
}

// The previous command comes first in the parameters but second in the message. It helps to find a
// command that read too few or too many operands and left the stream at the wrong place.
void GfxDeviceWorker::ReportUnhandledCommand(uint32_t lastCode, uint32_t code, ThreadedRingBuffer*)
{
    OLVEX_ERROR("Gfx command not handled: %d (Last command: %d)", int(code), int(lastCode));
}

// Runs exactly one command. Nothing in the stream marks where a command ends, so each case has to
// read its operands in the order and sizes the client wrote them, even when it then refuses the
// work. A new command needs its case here and its writer on the client side to agree to the byte.
void GfxDeviceWorker::RunCommand(ThreadedRingBuffer* ring)
{
    // The second argument tells the reader that the bytes come from a display list and not from
    // the main stream. It is fixed at construction, so a case that changes the depth does not
    // affect it.
    GfxStreamReader reader(*ring, m_ReplayDepth > 0);
    GfxDevice& device = *m_RealDevice;
    const uint32_t code = reader.ReadCode();
    // Cases set this to have the bytes read so far published after the switch, when the device no
    // longer needs pointers into them. Cases that leave it false either release for themselves or
    // leave their bytes to a later release.
    bool publish = false;
    switch (code)
    {
    case kGfxCmdForgetCachedState:
        device.ForgetCachedState();
        break;
    case kGfxCmdSetDeviceModeValue:
        device.SetDeviceModeValue(reader.Read<int32_t>());
        break;
    case kGfxCmdClearTarget:
    {
        const GfxStreamClearRecord r = reader.Read<GfxStreamClearRecord>();
        device.ClearTarget(int(r.flags), r.color, r.depth, r.stencil);
        publish = true;
        break;
    }
    case kGfxCmdSetInvertedWinding:
        device.SetInvertedWinding(reader.Read<int32_t>() != 0);
        break;
    case kGfxCmdSetCullOverride:
        device.SetCullOverride(reader.Read<int32_t>());
        break;
    case kGfxCmdSetFlipProjectionY:
        device.SetFlipProjectionY(reader.Read<int32_t>() != 0);
        break;
    case kGfxCmdInsertBlendBarrier:
        device.InsertBlendBarrier();
        break;
// The client made the record and filled in its description; the worker writes the real object back
// into it. Later commands name the same record and find the real object there, so the client can
// queue them without waiting for this one.
#define OLVEX_WORKER_MAKE_STATE(Kind) \
    case kGfxCmdMake##Kind##StateObject: \
    { \
        ClientDevice##Kind##State* record = reader.ReadRef<ClientDevice##Kind##State>(); \
        record->real = device.Make##Kind##StateObject(record->description); \
        publish = true; \
        break; \
    }
        OLVEX_WORKER_MAKE_STATE(Blend)
        OLVEX_WORKER_MAKE_STATE(Depth)
        OLVEX_WORKER_MAKE_STATE(Stencil)
        OLVEX_WORKER_MAKE_STATE(Raster)
#undef OLVEX_WORKER_MAKE_STATE
    case kGfxCmdApplyBlendStateObject:
        // The real pointer is looked up when the command is played, not when it was queued. At
        // queueing time the make command may not have run yet, but it lies earlier in the stream.
        device.ApplyBlendStateObject(reader.ReadRef<ClientDeviceBlendState>()->real);
        break;
    case kGfxCmdApplyDepthStateObject:
        device.ApplyDepthStateObject(reader.ReadRef<ClientDeviceDepthState>()->real);
        break;
    case kGfxCmdApplyRasterStateObject:
        device.ApplyRasterStateObject(reader.ReadRef<ClientDeviceRasterState>()->real);
        break;
    case kGfxCmdApplyStencilStateObject:
    {
        // The first operand is read in a statement of its own. C++ does not fix the order in which
        // call arguments are evaluated, so two reads inside one call could swap the operands. The
        // same holds for the other cases that read all but their last operand beforehand.
        const StencilStateObject* state = reader.ReadRef<ClientDeviceStencilState>()->real;
        device.ApplyStencilStateObject(state, reader.Read<int32_t>());
        break;
    }
    case kGfxCmdMakeIndexBuffer:
        reader.ReadRef<ThreadedIndexBuffer>()->real = device.MakeIndexBuffer();
        break;
    case kGfxCmdMakeVertexBuffer:
        reader.ReadRef<ThreadedVertexBuffer>()->real = device.MakeVertexBuffer();
        break;
    case kGfxCmdUpdateIndexBufferData:
        UpdateBuffer<IndexBuffer>(reader);
        break;
    case kGfxCmdUpdateVertexBufferData:
        UpdateBuffer<VertexBuffer>(reader);
        break;
    case kGfxCmdFinishWriteIndices:
        WriteBufferRange<IndexBuffer>(reader);
        publish = true;
        break;
    case kGfxCmdFinishWriteVertices:
        WriteBufferRange<VertexBuffer>(reader);
        publish = true;
        break;
    case kGfxCmdDropIndexBuffer:
    {
        ThreadedIndexBuffer* buffer = reader.ReadRef<ThreadedIndexBuffer>();
        // The worker deletes the client-side object, since commands queued before this one still
        // had to look inside it. The client must not name the buffer in any command after the
        // drop.
        device.DropIndexBuffer(buffer->real);
        OLVEX_DELETE(buffer, kMemGfxThread);
        break;
    }
    case kGfxCmdDropVertexBuffer:
    {
        ThreadedVertexBuffer* buffer = reader.ReadRef<ThreadedVertexBuffer>();
        device.DropVertexBuffer(buffer->real);
        OLVEX_DELETE(buffer, kMemGfxThread);
        break;
    }
    case kGfxCmdFetchVertexDeclaration:
    {
        ThreadedVertexDeclaration* declaration = reader.ReadRef<ThreadedVertexDeclaration>();
        declaration->real = device.FetchVertexDeclaration(reader.Read<VertexChannelLayout>());
        break;
    }
    case kGfxCmdIssueBufferDraw:
    {
        const GfxStreamDrawRecord r = reader.ReadAligned<GfxStreamDrawRecord>();
        VertexStreamSource streams[kMaxVertexStreams] = {};
        // Stream entries and ranges are both read before the stream count is checked, so a refused
        // draw leaves the reader at the next command.
        const GfxStreamVertexStream* entries = static_cast<const GfxStreamVertexStream*>(
            reader.ReadBlock(uint32_t(sizeof(GfxStreamVertexStream) * r.streamCount), true));
        const DrawRange* ranges =
            static_cast<const DrawRange*>(reader.ReadBlock(uint32_t(sizeof(DrawRange) * r.rangeCount)));
        // The array above is fixed at kMaxVertexStreams entries. A longer list would be written
        // past its end, so the whole draw is skipped instead of being cut short.
        if (r.streamCount > kMaxVertexStreams)
        {
            OLVEX_ERROR("IssueBufferDraw: %d vertex streams, at most %d", r.streamCount, kMaxVertexStreams);
            publish = true;
            break;
        }
        // A stream without a buffer keeps its slot with a null buffer, so the following streams do
        // not move up.
        for (int i = 0; i < r.streamCount; ++i)
            streams[i] = VertexStreamSource{RealBuffer<VertexBuffer>(entries[i].buffer), entries[i].stride, 0};
        ChannelBindingMask channels;
        // The record holds the mask as raw bytes; memcpy rebuilds it without a cast between
        // unrelated types.
        std::memcpy(&channels, r.channels, sizeof(channels));
        ThreadedVertexDeclaration* declaration = CellOf<ThreadedVertexDeclaration>(r.declaration);
        device.IssueBufferDraw(RealBuffer<IndexBuffer>(r.indexBuffer), streams, r.streamCount, ranges, r.rangeCount,
                               declaration != nullptr ? declaration->real : nullptr, channels);
        publish = true;
        break;
    }
    case kGfxCmdMakeColorSurface:
    {
        ClientRenderSurface* surface = reader.ReadRef<ClientRenderSurface>();
        const GfxStreamColorSurfaceRecord r = reader.Read<GfxStreamColorSurfaceRecord>();
        surface->real =
            device.MakeColorSurface(r.texture, r.width, r.height, r.samples, r.depth, r.dimension, r.format, r.flags);
        publish = true;
        break;
    }
    case kGfxCmdMakeDepthSurface:
    {
        ClientRenderSurface* surface = reader.ReadRef<ClientRenderSurface>();
        const GfxStreamDepthSurfaceRecord r = reader.Read<GfxStreamDepthSurfaceRecord>();
        surface->real =
            device.MakeDepthSurface(r.texture, r.width, r.height, r.samples, r.dimension, r.depthFormat, r.flags);
        publish = true;
        break;
    }
    case kGfxCmdDropRenderSurface:
    {
        ClientRenderSurface* surface = reader.ReadRef<ClientRenderSurface>();
        device.DropRenderSurface(surface->real);
        // Surfaces and surface holders are freed with plain delete, while buffers and compute
        // cells use OLVEX_DELETE with kMemGfxThread. Each has to match the way the client
        // allocated the object.
        delete surface;
        publish = true;
        break;
    }
    case kGfxCmdDropSurfaceContents:
        device.DropSurfaceContents(reader.ReadRef<ClientRenderSurface>()->real);
        publish = true;
        break;
    case kGfxCmdSetRenderTargets:
    {
        // Read by value, because the client's surfaces are replaced with real ones in this copy.
        // The bytes in the stream stay as they were for a list that is replayed again.
        RenderTargetSetup setup = reader.ReadAligned<RenderTargetSetup>();
        // Keeps the loop inside eight color slots: -1 gives 0 and 9 gives 8.
        const int count = setup.colorCount < 0 ? 0 : (setup.colorCount > 8 ? 8 : setup.colorCount);
        for (int i = 0; i < count; ++i)
        {
            const ClientRenderSurface* surface = static_cast<const ClientRenderSurface*>(setup.color[i]);
            // Both a missing surface and one that has no real surface yet fall back to the
            // device's default holder, so the device is not handed null for a used slot.
            setup.color[i] = surface != nullptr && surface->real != nullptr ? surface->real
                                                                             : device.DefaultColorSurfaceHolder();
        }
        const ClientRenderSurface* depth = static_cast<const ClientRenderSurface*>(setup.depth);
        setup.depth = depth != nullptr && depth->real != nullptr ? depth->real : device.DefaultDepthSurfaceHolder();
        device.SetRenderTargets(setup);
        publish = true;
        break;
    }
    case kGfxCmdMergeMsaaColor:
    {
        ClientRenderSurface* source = reader.ReadRef<ClientRenderSurface>();
        ClientRenderSurface* destination = reader.ReadRef<ClientRenderSurface>();
        device.MergeMsaaColor(source != nullptr ? source->real : nullptr,
                              destination != nullptr ? destination->real : nullptr);
        publish = true;
        break;
    }
    case kGfxCmdMergeMsaaDepth:
    {
        // Two 64-bit addresses make up the 16 bytes, source first. The color variant above reads
        // its two surfaces as separate references, so the two commands are not laid out alike by
        // construction.
        const uint64_t* pair = static_cast<const uint64_t*>(reader.ReadBlock(16, true));
        ClientRenderSurface* source = CellOf<ClientRenderSurface>(pair[0]);
        ClientRenderSurface* destination = CellOf<ClientRenderSurface>(pair[1]);
        device.MergeMsaaDepth(source != nullptr ? source->real : nullptr,
                              destination != nullptr ? destination->real : nullptr);
        publish = true;
        break;
    }
    case kGfxCmdMarkSurface:
    {
        // One 8-byte address and two 4-byte integers add up to the 16 bytes copied below, without
        // padding.
        struct
        {
            uint64_t surface;
            int32_t a, b;
        } r;
        std::memcpy(&r, reader.ReadBlock(16, true), 16);
        ClientRenderSurface* surface = CellOf<ClientRenderSurface>(r.surface);
        device.MarkSurface(surface != nullptr ? surface->real : nullptr, r.a, r.b);
        publish = true;
        break;
    }
    case kGfxCmdMakeSurfaceHolder:
    {
        ClientRenderSurface* holder = reader.ReadRef<ClientRenderSurface>();
        // Just the low byte of the word counts: 0x00000100 reads as false and 0x00000101 as true.
        // The negative scale winding command reads its flag in the same way.
        holder->real = device.MakeSurfaceHolder((reader.Read<uint32_t>() & 0xFF) != 0);
        publish = true;
        break;
    }
    case kGfxCmdCopySurfaceHolder:
    {
        ClientRenderSurface* destination = reader.ReadRef<ClientRenderSurface>();
        ClientRenderSurface* source = reader.ReadRef<ClientRenderSurface>();
        // Unlike the merge commands, this one dereferences both holders without a test, so the
        // client has to name two existing ones.
        device.CopySurfaceHolder(destination->real, source->real);
        publish = true;
        break;
    }
    case kGfxCmdFreeSurfaceHolder:
    {
        ClientRenderSurface* holder = reader.ReadRef<ClientRenderSurface>();
        device.FreeSurfaceHolder(holder->real);
        delete holder;
        publish = true;
        break;
    }
    case kGfxCmdAdoptOutsideTexture:
    {
        const GfxStreamAdoptTextureRecord r = reader.ReadAligned<GfxStreamAdoptTextureRecord>();
        device.AdoptOutsideTexture(r.texture, CellOf<void>(r.native), r.dimension);
        break;
    }
    case kGfxCmdReleaseOutsideTexture:
        device.ReleaseOutsideTexture(reader.Read<uint32_t>());
        break;
    case kGfxCmdUploadTexture2DLevels:
    {
        const GfxStreamUpload2DRecord r = reader.Read<GfxStreamUpload2DRecord>();
        // With bit 0 of uploadFlags set, the pixels stay in the sender's memory and the stream
        // holds a pointer to them.
        const uint8_t* data = static_cast<const uint8_t*>(ReadPayload(reader, r.size, (r.uploadFlags & 1) != 0));
        device.UploadTexture2DLevels(r.texture, r.dimension, data, r.size, r.width, r.height, r.format, r.mipCount,
                                     r.uploadFlags, r.usage, r.colorSpace);
        // Safe to drop only now, as data may point into m_Scratch until the upload has returned.
        ReleaseScratch();
        publish = true;
        break;
    }
    case kGfxCmdUploadTexture2DRegion:
    {
        const GfxStreamUploadRegionRecord r = reader.Read<GfxStreamUploadRegionRecord>();
        // Region uploads have no by-reference form; their pixels are carried by the stream.
        const uint8_t* data = static_cast<const uint8_t*>(ReadPayload(reader, r.size, false));
        device.UploadTexture2DRegion(r.texture, data, r.size, r.mip, r.x, r.y, r.width, r.height, r.format,
                                     r.colorSpace);
        ReleaseScratch();
        publish = true;
        break;
    }
    case kGfxCmdUploadCubemapFaces:
    {
        const GfxStreamUploadCubeRecord r = reader.Read<GfxStreamUploadCubeRecord>();
        const uint8_t* data = static_cast<const uint8_t*>(ReadPayload(reader, r.size, (r.uploadFlags & 1) != 0));
        device.UploadCubemapFaces(r.texture, data, r.size, size_t(r.faceBytes), r.edge, r.format, r.mipCount,
                                  r.uploadFlags, r.colorSpace);
        ReleaseScratch();
        publish = true;
        break;
    }
    case kGfxCmdUploadTexture3DLevels:
    {
        const GfxStreamUpload3DRecord r = reader.Read<GfxStreamUpload3DRecord>();
        const uint8_t* data = static_cast<const uint8_t*>(ReadPayload(reader, r.size, (r.uploadFlags & 1) != 0));
        device.UploadTexture3DLevels(r.texture, data, r.size, r.width, r.height, r.depth, r.format, r.mipCount,
                                     r.uploadFlags);
        ReleaseScratch();
        publish = true;
        break;
    }
    case kGfxCmdQueryTextureSize:
    {
        // The client is blocked on m_ReplySemaphore and has given the address of its own result
        // variable. The result has to be stored before the signal, because the variable may go out
        // of scope as soon as the client wakes.
        const GfxStreamQueryTextureRecord r = reader.ReadAligned<GfxStreamQueryTextureRecord>();
        *CellOf<GfxTextureSize>(r.result) = device.QueryTextureSize(r.texture, r.a, r.b, r.c, r.d, r.e);
        reader.Release();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdSetShadersMainThread:
    {
        const GfxStreamShadersRecord r = reader.ReadAligned<GfxStreamShadersRecord>();
        GpuProgram* programs[kShaderStageCount];
        GpuProgramParameters* parameters[kShaderStageCount];
        const uint8_t* values[kShaderStageCount] = {};
        for (int stage = 0; stage < kShaderStageCount; ++stage)
        {
            programs[stage] = CellOf<GpuProgram>(r.programs[stage]);
            parameters[stage] = CellOf<GpuProgramParameters>(r.parameters[stage]);
            // A stage without values has no block in the stream, and its pointer stays null. If
            // stage 0 has 64 bytes and stage 1 has none, stage 0 gets a pointer to the 64 bytes
            // and the next block belongs to stage 2 or later. The pointers lead into the stream,
            // so nothing may be released before the call below.
            if (r.valueBytes[stage] > 0)
                values[stage] = static_cast<const uint8_t*>(reader.ReadBlock(uint32_t(r.valueBytes[stage])));
        }
        static_cast<GfxThreadableDevice&>(device).SetShadersOnWorker(programs, parameters, values);
        break;
    }
    case kGfxCmdReleaseProgramParameters:
        device.ReleaseProgramParameters(reader.ReadRef<GpuProgramParameters>());
        break;
    case kGfxCmdDynamicVBOChunkEnd:
        ReplayDynamicVBOChunk(reader, device);
        break;
    case kGfxCmdDynamicVBODrawChunk:
        ReplayDynamicVBODraw(reader, device);
        break;
    case kGfxCmdAdvanceDynamicVBOFrame:
        device.AdvanceDynamicVBOFrame();
        publish = true;
        break;
    case kGfxCmdEnableSrgbWrites:
        device.EnableSrgbWrites(reader.Read<int32_t>() != 0);
        break;
    case kGfxCmdLoadObjectMatrix:
        device.LoadObjectMatrix(reader.Read<Matrix4x4f>());
        break;
    case kGfxCmdLoadCameraMatrix:
        device.LoadCameraMatrix(reader.Read<Matrix4x4f>());
        break;
    case kGfxCmdLoadProjMatrix:
        device.LoadProjMatrix(reader.Read<Matrix4x4f>());
        break;
    case kGfxCmdStoreLodFadeValue:
        device.StoreLodFadeValue(reader.Read<float>());
        break;
    case kGfxCmdSetNegativeScaleWinding:
        device.SetNegativeScaleWinding((reader.Read<uint32_t>() & 0xFF) != 0);
        break;
    case kGfxCmdApplyViewportRect:
        device.ApplyViewportRect(reader.Read<GfxRect>());
        break;
    case kGfxCmdApplyScissorRect:
        device.ApplyScissorRect(reader.Read<GfxRect>());
        break;
    case kGfxCmdDisableScissorRect:
        device.DisableScissorRect();
        break;
    case kGfxCmdApplySamplerSettings:
    {
        const GfxStreamSamplerRecord r = reader.Read<GfxStreamSamplerRecord>();
        device.ApplySamplerSettings(r.texture, r.dimension, r.filter, r.wrap, r.aniso, r.mipBias, r.hasMips != 0,
                                    r.colorSpace);
        publish = true;
        break;
    }
    case kGfxCmdMakeGpuProgram:
    {
        // Source and creation record are read in place in the client's memory. They stay valid
        // because the client is not answered until the program is made.
        const GfxStreamProgramRecord r = reader.ReadAligned<GfxStreamProgramRecord>();
        GpuProgram* program =
            device.MakeGpuProgram(*CellOf<const std::string>(r.source), *CellOf<GpuProgramCreationRecord>(r.record));
        *CellOf<GpuProgram*>(r.result) = program;
        // Orders the plain store of the program pointer before the release and the signal that let
        // the client read it.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        reader.Release();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdReserveConstantBuffer:
    {
        const int32_t id = reader.Read<int32_t>();
        device.ReserveConstantBuffer(id, reader.Read<int32_t>());
        break;
    }
    case kGfxCmdDropTexture:
        device.DropTexture(reader.Read<uint32_t>());
        publish = true;
        break;
    case kGfxCmdBeginFrame:
        device.BeginFrame();
        break;
    case kGfxCmdEndFrame:
        device.EndFrame();
        break;
    case kGfxCmdShowFinishedFrame:
    {
        const GfxPresentWord word = reader.Read<GfxPresentWord>();
        // The extra block exists only when queued is set, and has to be stepped over to reach the
        // next command.
        if (word.queued != 0)
            reader.ReadBlock(36); // the shell's present record; nothing here consumes it
        device.ShowFinishedFrame();
        reader.Release();
        // The waiter is signalled after the frame was shown, and just when bit 0 asks for it. An
        // unasked signal would remain in the semaphore and let a later wait return too early.
        if (word.signal & 1)
            m_FrameShownSemaphore.Signal();
        break;
    }
    case kGfxCmdWaitForGpuIdle:
        device.WaitForGpuIdle();
        reader.Release();
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmdPlaceCpuFence:
        reader.Release();
        // The count goes up before the signal. The other way round, a client could wake in
        // WaitForFence, still see the old count and go back to sleep with no further signal
        // coming.
        m_FencesPassed.fetch_add(1);
        m_FenceSemaphore.Signal();
        break;
    case kGfxCmdReadPixelsToImage:
    {
        // The client waits here as well: the pixels go straight to its destination and the outcome
        // into its bool.
        const GfxStreamReadPixelsRecord r = reader.ReadAligned<GfxStreamReadPixelsRecord>();
        *CellOf<bool>(r.result) =
            device.ReadPixelsToImage(r.x, r.y, r.width, r.height, CellOf<void>(r.destination));
        reader.Release();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdApplyExtraDepthOffset:
    {
        const float bias = reader.Read<float>();
        device.ApplyExtraDepthOffset(bias, reader.Read<float>());
        break;
    }
    case kGfxCmdSetWireframe:
        device.SetWireframe(reader.Read<int32_t>() != 0);
        break;
    case kGfxCmdQuit:
        reader.Release();
        // Set before the reply, so a client that has been answered can rely on RunUntilQuit ending
        // after this command.
        m_Quit.store(true);
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmdDropContextFromThisThread: // the client dropped it: the worker takes it back
        // Done before the reply, so the client does not go on queueing work until the worker holds
        // the context and is registered as the render thread again.
        device.TakeContextOnThisThread();
        SetRenderThread(m_RealDevice);
        reader.Release();
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmdTakeContextOnThisThread: // the client takes it: the worker gives it up
        // The context has to be free before the reply, as the client takes it on waking and it can
        // be current on one thread at a time.
        device.DropContextFromThisThread();
        reader.Release();
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmdRunPluginEvent:
        device.RunPluginEvent(reader.Read<int32_t>());
        break;
    case kGfxCmdRunPluginCallback:
    {
        // ReadRef returns a pointer to its template argument, so the function type is passed and
        // the callback pointer comes out.
        PluginRenderEventCallback callback = reader.ReadRef<std::remove_pointer_t<PluginRenderEventCallback>>();
        device.RunPluginCallback(callback, reader.Read<int32_t>());
        break;
    }
    case kGfxCmdSelectStereoEye:
        device.SelectStereoEye(reader.Read<int32_t>());
        break;
    case kGfxCmdBackendQueryB:
        device.BackendQueryB(reader.Read<int32_t>());
        break;
    case kGfxCmdLabelTexture:
    {
        const uint32_t texture = reader.Read<uint32_t>();
        const uint32_t length = reader.Read<uint32_t>();
        device.LabelTexture(texture, reader.ReadString(length));
        break;
    }
    case kGfxCmdLabelRenderSurface:
    case kGfxCmdLabelIndexBuffer:
    case kGfxCmdLabelVertexBuffer:
    {
        // The three label commands share one record and differ in the kind of object that its
        // address leads to. Name and record are read once, and the command code picks the lookup.
        const GfxStreamLabelRecord r = reader.ReadAligned<GfxStreamLabelRecord>();
        const char* name = reader.ReadString(r.length);
        if (code == kGfxCmdLabelRenderSurface)
        {
            ClientRenderSurface* surface = CellOf<ClientRenderSurface>(r.object);
            device.LabelRenderSurface(surface != nullptr ? surface->real : nullptr, name);
        }
        else if (code == kGfxCmdLabelIndexBuffer)
            device.LabelIndexBuffer(RealBuffer<IndexBuffer>(r.object), name);
        else
            device.LabelVertexBuffer(RealBuffer<VertexBuffer>(r.object), name);
        break;
    }
    case kGfxCmdUploadComputeBufferData:
    {
        const uint32_t id = reader.Read<uint32_t>();
        const uint64_t size = reader.ReadAligned<uint64_t>();
        // Read as a streamed payload whatever its size, without the choice that ReadPayload makes,
        // so the client has to write it that way too. m_Scratch keeps its capacity for the next
        // upload.
        const void* data = reader.ReadStreamed(uint32_t(size), m_Scratch);
        device.UploadComputeBufferData(id, data, size_t(size));
        break;
    }
    case kGfxCmdDownloadComputeBufferData:
    {
        const uint32_t id = reader.Read<uint32_t>();
        const uint64_t size = reader.ReadAligned<uint64_t>();
        // An address in the client's memory. The device fills it directly, which is why the client
        // waits for the signal below.
        void* destination = CellOf<void>(reader.ReadAligned<uint64_t>());
        device.DownloadComputeBufferData(id, destination, size_t(size));
        reader.Release();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdCopyBufferCounter:
    {
        const uint32_t source = reader.Read<uint32_t>();
        const uint32_t destination = reader.Read<uint32_t>();
        device.CopyBufferCounter(source, destination, reader.Read<int32_t>());
        break;
    }
    case kGfxCmdBindWritableTexture:
    {
        const int32_t index = reader.Read<int32_t>();
        device.BindWritableTexture(index, reader.Read<uint32_t>());
        break;
    }
    case kGfxCmdBindWritableBuffer:
    {
        const int32_t index = reader.Read<int32_t>();
        device.BindWritableBuffer(index, reader.Read<uint32_t>());
        break;
    }
    case kGfxCmdUnbindWritableTargets:
        device.UnbindWritableTargets();
        break;
    case kGfxCmdMakeComputeProgram:
    {
        ThreadedComputeProgram* cell = reader.ReadRef<ThreadedComputeProgram>();
        const uint64_t size = reader.ReadAligned<uint64_t>();
        // Inside these braces code means the program's bytes and hides the command code of the
        // same name. The outer one is still what gets recorded at the end.
        const uint8_t* code = static_cast<const uint8_t*>(reader.ReadStreamed(uint32_t(size), m_Scratch));
        cell->real = device.MakeComputeProgram(code, size_t(size));
        break;
    }
    case kGfxCmdDeleteComputeProgram:
    {
        ThreadedComputeProgram* cell = reader.ReadRef<ThreadedComputeProgram>();
        // A cell that holds no real program is simply freed.
        if (cell->real != nullptr)
            device.DeleteComputeProgram(cell->real);
        OLVEX_DELETE(cell, kMemGfxThread);
        break;
    }
    case kGfxCmdResolveComputeBindings:
    {
        // Four 8-byte addresses, one flag byte and seven bytes of filler make 40 bytes, the size
        // read below. The filler is part of the layout and has to stay if fields are added.
        struct
        {
            uint64_t program, bindings, layouts, values;
            uint8_t refresh, unused[7];
        } r;
        std::memcpy(&r, reader.ReadBlock(sizeof(r), true), sizeof(r));
        device.ResolveComputeBindings(CellOf<ThreadedComputeProgram>(r.program)->real,
                                      CellOf<ComputeKernelBindings>(r.bindings), CellOf<void>(r.layouts),
                                      CellOf<void>(r.values), r.refresh != 0);
        reader.Release();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdMakeComputeConstantBuffers:
    case kGfxCmdDropComputeConstantBuffers:
    {
        const int32_t count = reader.Read<int32_t>();
        // The client never writes more; a longer list is read past and refused.
        ThreadedComputeConstantBuffer* cells[kComputeListLimit] = {};
        // Every reference is read, also those beyond the limit, but just the first
        // kComputeListLimit are kept. This leaves the reader behind the list while the array is
        // not overrun.
        for (int32_t i = 0; i < count; ++i)
        {
            ThreadedComputeConstantBuffer* cell = reader.ReadRef<ThreadedComputeConstantBuffer>();
            if (i < kComputeListLimit)
                cells[i] = cell;
        }
        // Set ahead of the test so that the refusal and both normal ways out publish the list.
        publish = true;
        if (!ComputeListAccepted(count))
            break;
        ComputeBufferHandle handles[kComputeListLimit] = {};
        if (code == kGfxCmdMakeComputeConstantBuffers)
        {
            int sizes[kComputeListLimit] = {};
            for (int32_t i = 0; i < count; ++i)
                sizes[i] = cells[i]->size;
            device.MakeComputeConstantBuffers(count, sizes, handles);
            // The handles come back in an array in the order of the sizes and are spread over the
            // client's cells, where later commands look them up.
            for (int32_t i = 0; i < count; ++i)
                cells[i]->real = handles[i];
            break;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            // The handle is copied out before its cell is deleted, since the device is called with
            // the whole array afterwards. A null cell keeps its place as a null handle.
            handles[i] = cells[i] != nullptr ? cells[i]->real : nullptr;
            if (cells[i] != nullptr)
                OLVEX_DELETE(cells[i], kMemGfxThread);
        }
        device.DropComputeConstantBuffers(count, handles);
        break;
    }
    case kGfxCmdMakeComputeBufferObject:
    {
        const uint32_t id = reader.Read<uint32_t>();
        const int64_t count = int64_t(reader.ReadAligned<uint64_t>());
        const int64_t stride = int64_t(reader.ReadAligned<uint64_t>());
        device.MakeComputeBufferObject(id, int(count), int(stride), reader.Read<int32_t>());
        break;
    }
    case kGfxCmdDropComputeBufferObject:
        device.DropComputeBufferObject(reader.Read<uint32_t>());
        break;
    case kGfxCmdBindComputeConstantBuffers:
    {
        const int32_t count = reader.Read<int32_t>();
        const uint32_t dirtyMask = reader.Read<uint32_t>();
        // The client never writes more; a longer list is read past and refused.
        ThreadedComputeConstantBuffer* cells[kComputeListLimit] = {};
        int sizes[kComputeListLimit] = {}, offsets[kComputeListLimit] = {}, bindings[kComputeListLimit] = {};
        for (int32_t i = 0; i < count; ++i)
        {
            // Each entry is a reference followed by size, offset and binding. All four are read
            // before the limit is tested, so a dropped entry is still consumed whole.
            ThreadedComputeConstantBuffer* cell = reader.ReadRef<ThreadedComputeConstantBuffer>();
            const int32_t size = reader.Read<int32_t>();
            const int32_t offset = reader.Read<int32_t>();
            const int32_t binding = reader.Read<int32_t>();
            if (i < kComputeListLimit)
                cells[i] = cell, sizes[i] = size, offsets[i] = offset, bindings[i] = binding;
        }
        // The constant data follows the list, and it too is read before the count is judged, so a
        // refused command leaves nothing behind in the stream.
        const uint64_t length = reader.ReadAligned<uint64_t>();
        const uint8_t* data = static_cast<const uint8_t*>(reader.ReadStreamed(uint32_t(length), m_Scratch));
        publish = true;
        if (!ComputeListAccepted(count))
            break;
        ComputeBufferHandle handles[kComputeListLimit] = {};
        for (int32_t i = 0; i < count; ++i)
            handles[i] = cells[i] != nullptr ? cells[i]->real : nullptr;
        device.BindComputeConstantBuffers(count, handles, dirtyMask, data, sizes, offsets, bindings);
        // The handles are written back because the device receives them in an array it may change;
        // a replaced handle would otherwise be lost to later commands.
        for (int32_t i = 0; i < count; ++i)
            if (cells[i] != nullptr)
                cells[i]->real = handles[i];
        break;
    }
    case kGfxCmdBindComputeResources:
    {
        // Reads one count and the array behind it. The null pointer passed as type is never
        // dereferenced and serves to name the element type. A negative count reads an empty block.
        auto list = [&](auto* type, int* count) {
            *count = reader.Read<int32_t>();
            return static_cast<decltype(type)>(
                reader.ReadBlock(uint32_t(sizeof(*type) * size_t(*count > 0 ? *count : 0))));
        };
        ComputeResourceBindings r = {};
        // Textures, buffers and targets lie in the stream in this order, so the three calls cannot
        // be rearranged. The arrays are used in place until the device call returns.
        r.textures = list(static_cast<const ComputeTextureBinding*>(nullptr), &r.textureCount);
        r.buffers = list(static_cast<const ComputeBufferBinding*>(nullptr), &r.bufferCount);
        r.targets = list(static_cast<const ComputeBufferBinding*>(nullptr), &r.targetCount);
        device.BindComputeResources(&r);
        publish = true;
        break;
    }
    case kGfxCmdOnComputeResourcesBound:
        device.OnComputeResourcesBound(reader.ReadRef<ThreadedComputeProgram>()->real);
        break;
    case kGfxCmdRunComputeDispatch:
    {
        ComputeProgramHandle program = reader.ReadRef<ThreadedComputeProgram>()->real;
        const int32_t x = reader.Read<int32_t>();
        const int32_t y = reader.Read<int32_t>();
        device.RunComputeDispatch(program, x, y, reader.Read<int32_t>());
        break;
    }
    case kGfxCmdIssueProceduralDraw:
    case kGfxCmdIssueProceduralDrawIndirect:
    {
        // Both draws are written as the same three words. The indirect form takes the second as an
        // unsigned value.
        const int32_t topology = reader.Read<int32_t>();
        const int32_t second = reader.Read<int32_t>();
        const int32_t third = reader.Read<int32_t>();
        if (code == kGfxCmdIssueProceduralDraw)
            device.IssueProceduralDraw(topology, second, third);
        else
            device.IssueProceduralDrawIndirect(topology, uint32_t(second), third);
        break;
    }
    case kGfxCmdLabelComputeProgram:
    {
        const GfxStreamLabelRecord r = reader.ReadAligned<GfxStreamLabelRecord>();
        ThreadedComputeProgram* cell = CellOf<ThreadedComputeProgram>(r.object);
        device.LabelComputeProgram(cell != nullptr ? cell->real : nullptr, reader.ReadString(r.length));
        break;
    }
    case kGfxCmdCallDisplayList:
    {
        ThreadedDisplayList* list = reader.ReadRef<ThreadedDisplayList>();
        // The values of the call lie in the calling stream behind the reference, so they are read
        // before PushReplay switches to the list.
        list->ReadValues(reader);
        // A call inside a list is replayed each time that list is: the reference the end drops is
        // taken here. A call from the main stream came with the client's.
        if (m_ReplayDepth > 0)
            list->AddRef();
        // This only switches the reader; the list's commands are run by the following RunCommand
        // calls. The result can be ignored, because a refusal has already logged the error and
        // dropped the reference, and the calling stream goes on with its next command.
        PushReplay(list);
        break;
    }
    case kGfxCmdEndDisplayList:
        // The end command is read from the list itself, whose bytes may be freed by this call. For
        // that reason publish stays false and the reader is not used afterwards.
        PopReplay();
        break;
    case kGfxCmdBindTextureUnit:
    {
        const GfxStreamCountRecord r = reader.Read<GfxStreamCountRecord>();
        const TextureBindingRecord* records = static_cast<const TextureBindingRecord*>(
            reader.ReadBlock(uint32_t(sizeof(TextureBindingRecord) * size_t(r.second))));
        device.BindTextureUnit(r.first, r.second, records);
        break;
    }
    case kGfxCmdApplyShaderParameterBlock:
    {
        const GfxStreamCountRecord r = reader.Read<GfxStreamCountRecord>();
        // Entries take 16 bytes each and words 4, so counts of 3 and 5 read 48 and then 20 bytes.
        // Both blocks are consumed before the test for an installed function, which keeps the
        // stream in step when there is none.
        const void* entries = reader.ReadBlock(uint32_t(16 * size_t(r.first > 0 ? r.first : 0)));
        const uint32_t* words =
            static_cast<const uint32_t*>(reader.ReadBlock(uint32_t(4 * size_t(r.second > 0 ? r.second : 0))));
        if (g_ParameterBlockReplay != nullptr)
            g_ParameterBlockReplay(device, entries, r.first, words, r.second);
        else
            OLVEX_ERROR("A shader parameter block arrived with nothing installed to rebuild it");
        break;
    }
    case kGfxCmdQueueBatchedDraw:
    {
        JobFunc* job = nullptr;
        std::vector<BatchedDrawRecord> records = ReadBatchRecords<BatchedDrawRecord>(reader, &job);
        const int count = int(records.size());
        for (BatchedDrawRecord& record : records)
        {
            // The client's buffers are exchanged for the real ones in the copied records. A null
            // buffer stays null.
            record.vertexBuffer = RealBuffer(record.vertexBuffer);
            record.indexBuffer = RealBuffer(record.indexBuffer);
        }
        device.QueueBatchedDraw(job, records.data(), count);
        publish = true;
        break;
    }
    case kGfxCmdQueueBatchedMeshDraw:
    {
        JobFunc* job = nullptr;
        std::vector<BatchedMeshRecord> records = ReadBatchRecords<BatchedMeshRecord>(reader, &job);
        // The topology lies behind the records and has to be read after them. The mesh records go
        // to the device unchanged, without a buffer lookup.
        const int32_t topology = reader.Read<int32_t>();
        device.QueueBatchedMeshDraw(job, records.data(), int(records.size()), topology, m_BatchChunk);
        publish = true;
        break;
    }
    case kGfxCmdFlushBatchKey:
        device.FlushBatchEntry(reader.Read<uint32_t>());
        break;
    case kGfxCmdFlushAllBatches:
        device.FlushAllBatches();
        publish = true;
        break;
    case kGfxCmdAddDrawCallStats:
    case kGfxCmdAddBatchStats:
    {
        int32_t values[3];
        std::memcpy(values, reader.ReadBlock(sizeof(values)), sizeof(values));
        if (code == kGfxCmdAddDrawCallStats)
            device.AddDrawCallStats(values[0], values[1], values[2]);
        else
            device.AddBatchStats(values[0], values[1], values[2]);
        // Of the two commands that share this case, the draw call one publishes; the batch one
        // leaves its bytes to a later release.
        publish = code == kGfxCmdAddDrawCallStats;
        break;
    }
    case kGfxCmdCountSetPass:
        device.CountSetPass();
        break;
    case kGfxCmdOpenGeometryBatch:
    {
        const GfxStreamOpenBatchRecord r = reader.ReadAligned<GfxStreamOpenBatchRecord>();
        ChannelBindingMask channels;
        std::memcpy(&channels, r.channels, sizeof(channels));
        ThreadedVertexDeclaration* declaration = CellOf<ThreadedVertexDeclaration>(r.declaration);
        device.OpenGeometryBatch(channels, r.channelMask, r.stride, declaration != nullptr ? declaration->real : nullptr,
                                 size_t(r.vertexCount), size_t(r.indexCount), r.topology);
        break;
    }
    case kGfxCmdAddMeshToGeometryBatch:
    case kGfxCmdAddIndexedToGeometryBatch:
    {
        // Both commands use one record. The indexed form has no use for firstVertex and leaves it
        // out of the call. Vertices and indices are addresses in memory outside the stream, which
        // has to stay valid until this command has run.
        const GfxStreamBatchMeshRecord r = reader.ReadAligned<GfxStreamBatchMeshRecord>();
        Matrix4x4f transform;
        std::memcpy(&transform, r.matrix, sizeof(r.matrix));
        if (code == kGfxCmdAddMeshToGeometryBatch)
            device.AddMeshToGeometryBatch(transform, CellOf<const void>(r.vertexData), r.firstVertex, r.vertexCount,
                                          CellOf<const uint16_t>(r.indices), r.indexCount, r.flags);
        else
            device.AddIndexedToGeometryBatch(transform, CellOf<const void>(r.vertexData), r.vertexCount,
                                             CellOf<const uint16_t>(r.indices), r.indexCount, r.flags);
        publish = true;
        break;
    }
    case kGfxCmdAddSpriteToGeometryBatch:
    {
        const GfxStreamBatchSpriteRecord r = reader.ReadAligned<GfxStreamBatchSpriteRecord>();
        device.AddSpriteToGeometryBatch(CellOf<const void>(r.records), CellOf<const void>(r.data), r.count,
                                        r.vertexCount, r.indexCount);
        publish = true;
        break;
    }
    case kGfxCmdCloseGeometryBatch:
        device.CloseGeometryBatch(reader.Read<int32_t>());
        publish = true;
        break;
    case kGfxCmdReleaseSharedObjectA:
        // Releasing through the stream puts this behind the commands queued earlier, which may
        // still use the object.
        device.ReleaseSharedObjectA(reader.ReadRef<ThreadSharedObject>());
        break;
    case kGfxCmdReleaseSharedObjectB:
        device.ReleaseSharedObjectB(reader.ReadRef<ThreadSharedObject>());
        break;
    case kGfxCmdReleaseSharedObjectC:
        device.ReleaseSharedObjectC(reader.ReadRef<ThreadSharedObject>());
        break;
    case kGfxCmdMakeSkinPoseBuffer:
        reader.ReadRef<ThreadedGPUSkinPoseBuffer>()->real = device.MakeSkinPoseBuffer();
        publish = true;
        break;
    case kGfxCmdDropSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* poses = reader.ReadRef<ThreadedGPUSkinPoseBuffer>();
        // A pose buffer dropped without a real one behind it just loses its client-side object.
        if (poses->real != nullptr)
            device.DropSkinPoseBuffer(poses->real);
        OLVEX_DELETE(poses, kMemGfxThread);
        publish = true;
        break;
    }
    case kGfxCmdWriteSkinPoses:
    {
        ThreadedGPUSkinPoseBuffer* poses = reader.ReadRef<ThreadedGPUSkinPoseBuffer>();
        const int32_t count = reader.Read<int32_t>();
        // The count alone sets the payload size; at 64 bytes a matrix, 10 matrices are 640 bytes.
        // The result may lie in m_Scratch or in the stream, so publishing waits until the poses
        // are written.
        const void* bones = ReadPayload(reader, uint32_t(sizeof(Matrix4x4f) * size_t(count)), false);
        device.WriteSkinPoses(poses->real, static_cast<const Matrix4x4f*>(bones), count);
        publish = true;
        break;
    }
    case kGfxCmdRunGpuSkinning:
    {
        const GfxStreamSkinningRecord r = reader.ReadAligned<GfxStreamSkinningRecord>();
        // The addresses in the record lead to client-side buffers, so each is exchanged for its
        // real one before the device sees it. Any of them may come out null.
        const VertexStreamSource source = {RealBuffer<VertexBuffer>(r.source.buffer), r.source.stride,
                                           r.source.reserved};
        device.RunGpuSkinning(source, RealBuffer<VertexBuffer>(r.boneData), RealPosesAt(r.poses),
                              RealBuffer<VertexBuffer>(r.destination), r.vertexCount, r.influences, r.channelMask,
                              r.flush != 0);
        publish = true;
        break;
    }
    case kGfxCmdImmPushVertex:
    case kGfxCmdImmPushNormal:
    case kGfxCmdImmPushTexCoordAll:
    {
        float v[3];
        // Three floats, 12 bytes, serve all three commands. Copying them avoids reading floats
        // through a pointer whose alignment is not given.
        std::memcpy(v, reader.ReadBlock(sizeof(v)), sizeof(v));
        if (code == kGfxCmdImmPushVertex)
            device.ImmPushVertex(v[0], v[1], v[2]);
        else if (code == kGfxCmdImmPushNormal)
            device.ImmPushNormal(v[0], v[1], v[2]);
        else
            device.ImmPushTexCoordAll(v[0], v[1], v[2]);
        publish = true;
        break;
    }
    case kGfxCmdImmPushColor:
    {
        float v[4];
        std::memcpy(v, reader.ReadBlock(sizeof(v)), sizeof(v));
        device.ImmPushColor(v[0], v[1], v[2], v[3]);
        publish = true;
        break;
    }
    case kGfxCmdImmPushTexCoord:
    {
        const int32_t unit = reader.Read<int32_t>();
        float v[3];
        std::memcpy(v, reader.ReadBlock(sizeof(v)), sizeof(v));
        device.ImmPushTexCoord(unit, v[0], v[1], v[2]);
        publish = true;
        break;
    }
    case kGfxCmdImmStartPrimitive:
    {
        const GfxStreamCountRecord r = reader.Read<GfxStreamCountRecord>();
        ChannelBindingMask channels;
        // The mask is in the stream only when the second value is not zero. Otherwise channels
        // stays unset, and the device is given null in its place.
        if (r.second != 0)
            std::memcpy(&channels, reader.ReadBlock(sizeof(channels)), sizeof(channels));
        device.ImmStartPrimitive(r.first, r.second != 0 ? &channels : nullptr);
        break;
    }
    case kGfxCmdImmFinishPrimitive:
        device.ImmFinishPrimitive();
        publish = true;
        break;
    case kGfxCmdReadTargetIntoImage:
    {
        const GfxStreamReadTargetRecord r = reader.ReadAligned<GfxStreamReadTargetRecord>();
        const int32_t* v = r.values;
        *CellOf<bool>(r.result) = device.ReadTargetIntoImage(*CellOf<ImageView>(r.image), v[0], v[1], v[2], v[3], v[4], v[5]);
        reader.Release();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdGrabTargetIntoTexture:
    {
        const GfxStreamGrabRecord r = reader.ReadAligned<GfxStreamGrabRecord>();
        device.GrabTargetIntoTexture(RealSurfaceAt(r.color), RealSurfaceAt(r.depth), r.x, r.y, r.width, r.height);
        publish = true;
        break;
    }
    case kGfxCmdRestoreDeviceDefaults:
        // There is no result to hand over, but the client still waits until the defaults are
        // restored.
        device.RestoreDeviceDefaults(reader.ReadAligned<uint64_t>());
        reader.Release();
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmdReadTextureData:
    {
        int32_t r[6];
        std::memcpy(r, reader.ReadBlock(sizeof(r)), sizeof(r));
        // r[4] is the payload size in bytes; at 0 no payload follows and the device gets null. The
        // cast is there because the device takes a writable pointer while ReadPayload returns a
        // const one.
        void* data = r[4] != 0 ? const_cast<void*>(ReadPayload(reader, uint32_t(r[4]), false)) : nullptr;
        device.ReadTextureData(r[0], r[1], r[2], r[3], size_t(r[4]), r[5], data);
        ReleaseScratch();
        publish = true;
        break;
    }
    case kGfxCmdClearStatsRecord:
        device.ClearStatsRecord();
        break;
    case kGfxCmdStartStatsTimer:
        device.StartStatsTimer();
        break;
    case kGfxCmdStopStatsTimer:
        device.StopStatsTimer();
        break;
    case kGfxCmdPublishStats:
        device.PublishStats();
        break;
    case kGfxCmdRestoreStats:
        device.RestoreStats();
        break;
    case kGfxCmdOnStatsClosed:
    {
        // Pairs with the lock in CopyStatsMirror, which may run on another thread. It is held to
        // the end of this block, for the length of one copy.
        ScopedMutexLock lock(m_StatsLock);
        m_StatsMirror = device.GetFrameStats();
        break;
    }
    case kGfxCmdProfileZoneStart:
        device.ProfileZoneStart(reader.ReadRef<const void>());
        break;
    case kGfxCmdProfileZoneEnd:
        device.ProfileZoneEnd(reader.ReadRef<const void>());
        break;
    case kGfxCmdProfileMarker:
        device.ProfileMarker(reader.ReadRef<const void>());
        break;
    default:
        // g_LastGfxCommand still holds the command before this one, as it is stored after the
        // switch.
        ReportUnhandledCommand(g_LastGfxCommand.load(), code, ring);
        break;
    }
    // Comes after the device call on purpose: payloads may be pointers into the ring, and the
    // writer can reuse that space once it is released.
    if (publish)
        reader.Release();
    g_LastGfxCommand.store(code);
}
