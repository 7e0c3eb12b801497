#include "Game/Net/NetBuffers.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Platform/Corlib/System/Exceptions.h"

namespace {

// Configuration texts.
constexpr const char* kHeadTooSmall = "frame size below the frame head";
constexpr const char* kHeadTooLarge = "frame size above the receive limit";

std::mutex gPendingBytesLock;
rt::Ref<ByteList> gPendingBytes;
std::mutex gQueuedFramesLock;
rt::Ref<sys::List<rt::Ref<ByteArray>>> gQueuedFrames;

ByteList& PendingBytes()
{
    if (!gPendingBytes)
        gPendingBytes = rt::New<ByteList>();
    return *gPendingBytes;
}

sys::List<rt::Ref<ByteArray>>& QueuedFrames()
{
    if (!gQueuedFrames)
        gQueuedFrames = rt::New<sys::List<rt::Ref<ByteArray>>>();
    return *gQueuedFrames;
}

// Size of the oldest buffered frame; the caller made sure 4 bytes are there.
int32_t HeadSize(ByteList& pending)
{
    rt::Ref<ByteArray> head = rt::NewArray<uint8_t>(NetFrameInfo::GetSize());
    std::memcpy(head->Items(), pending._items->Items(), size_t(NetFrameInfo::GetSize()));
    rt::Ref<NetFrameInfo> info = rt::New<NetFrameInfo>();
    info->Deserialize(head);
    return info->Size;
}

}  // namespace

void NetReceiveBuffer::Append(rt::Ref<ByteArray> bytes, int32_t count)
{
    std::lock_guard<std::mutex> lock(gPendingBytesLock);
    ByteList& pending = PendingBytes();
    const int32_t n = std::clamp(count, 0, bytes->Length());
    for (int32_t i = 0; i < n; ++i)
        pending.Add(bytes->Items()[i]);
    if (pending.get_Count() < NetFrameInfo::GetSize())
        return;
    const int32_t size = HeadSize(pending);
    if (size < kMinFrameSize)
        corlib::ThrowInvalidOperation(kHeadTooSmall);
    if (size > kMaxFrameSize)
        corlib::ThrowInvalidOperation(kHeadTooLarge);
}

rt::Ref<ByteArray> NetReceiveBuffer::TakeFrame()
{
    std::lock_guard<std::mutex> lock(gPendingBytesLock);
    ByteList& pending = PendingBytes();
    if (pending.get_Count() < NetFrameInfo::GetSize())
        return nullptr;
    const int32_t size = HeadSize(pending);
    // A refused head never completes: taking a zero-size frame would never advance the stream.
    if (size < kMinFrameSize || size > kMaxFrameSize || pending.get_Count() < size)
        return nullptr;
    rt::Ref<ByteArray> frame = rt::NewArray<uint8_t>(size);
    std::memcpy(frame->Items(), pending._items->Items(), size_t(size));
    pending.RemoveRange(0, size);
    return frame;
}

void NetReceiveBuffer::Clear()
{
    std::lock_guard<std::mutex> lock(gPendingBytesLock);
    PendingBytes().Clear();
}

int32_t NetReceiveBuffer::PendingCount()
{
    std::lock_guard<std::mutex> lock(gPendingBytesLock);
    return PendingBytes().get_Count();
}

void NetSendQueue::Enqueue(rt::Ref<ByteArray> frame)
{
    std::lock_guard<std::mutex> lock(gQueuedFramesLock);
    QueuedFrames().Add(frame);
}

rt::Ref<ByteArray> NetSendQueue::Dequeue()
{
    std::lock_guard<std::mutex> lock(gQueuedFramesLock);
    auto& frames = QueuedFrames();
    if (frames.get_Count() == 0)
        return nullptr;
    rt::Ref<ByteArray> frame = frames.get_Item(0);
    frames.RemoveAt(0);
    return frame;
}

void NetSendQueue::Clear()
{
    std::lock_guard<std::mutex> lock(gQueuedFramesLock);
    QueuedFrames().Clear();
}

int32_t NetSendQueue::get_Count()
{
    std::lock_guard<std::mutex> lock(gQueuedFramesLock);
    return QueuedFrames().get_Count();
}

void NetReceiveBuffer::DispatchFrame(rt::Ref<ByteArray> frame)
{
    rt::Ref<NetFrameInfo> info = rt::New<NetFrameInfo>();
    info->Deserialize(frame);
    rt::Ref<NetFrameHead> head = rt::New<NetFrameHead>();
    head->Deserialize(frame);
    const int32_t length = std::max(0, int32_t(info->Size) - kFrameHeadSize);
    rt::Ref<ByteArray> payload = rt::NewArray<uint8_t>(length);
    const int32_t available = std::min(length, std::max(0, frame->Length() - kFrameHeadSize));
    if (available > 0)
        std::memcpy(payload->Items(), frame->Items() + kFrameHeadSize, size_t(available));
    if (Router)
        Router(head->Command, payload);
}
