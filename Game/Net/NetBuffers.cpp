#include "Game/Net/NetBuffers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "Platform/Corlib/System/Exceptions.h"

namespace {

// Configuration texts.
constexpr const char* kHeadTooSmall = "frame size below the frame head";
constexpr const char* kHeadTooLarge = "frame size above the receive limit";
constexpr const char* kBufferFull = "receive buffer full";

// The buffered bytes are gPendingStore[gPendingStart, gPendingEnd). Whole reads are copied in
// one block; taking a frame only advances the start, and the live bytes move to the front only
// when a read needs the room behind them.
std::mutex gPendingBytesLock;
rt::Ref<ByteArray> gPendingStore;
int32_t gPendingStart = 0;
int32_t gPendingEnd = 0;
std::mutex gQueuedFramesLock;
rt::Ref<sys::List<rt::Ref<ByteArray>>> gQueuedFrames;

constexpr int32_t kFirstStoreSize = 16 * 1024;

sys::List<rt::Ref<ByteArray>>& QueuedFrames()
{
    if (!gQueuedFrames)
        gQueuedFrames = rt::New<sys::List<rt::Ref<ByteArray>>>();
    return *gQueuedFrames;
}

int32_t PendingLength() { return gPendingEnd - gPendingStart; }

// Makes room for `count` more bytes behind the buffered ones.
void ReserveBehind(int32_t count)
{
    const int32_t capacity = gPendingStore ? gPendingStore->Length() : 0;
    if (capacity - gPendingEnd >= count)
        return;
    const int32_t live = PendingLength();
    if (capacity - live >= count)
    {
        std::memmove(gPendingStore->Items(), gPendingStore->Items() + gPendingStart, size_t(live));
    }
    else
    {
        if (int64_t(live) + count > INT32_MAX)
            corlib::ThrowInvalidOperation(kBufferFull);
        int64_t size = std::max<int64_t>(capacity, kFirstStoreSize);
        while (size < int64_t(live) + count)
            size *= 2;
        rt::Ref<ByteArray> store = rt::NewArray<uint8_t>(int32_t(std::min<int64_t>(size, INT32_MAX)));
        if (live > 0)
            std::memcpy(store->Items(), gPendingStore->Items() + gPendingStart, size_t(live));
        gPendingStore = store;
    }
    gPendingStart = 0;
    gPendingEnd = live;
}

// Size of the oldest buffered frame, read in place (Size is the head's first field, uint16 LE);
// the caller made sure the head's first NetFrameInfo::GetSize() bytes are there.
int32_t HeadSize()
{
    const uint8_t* head = gPendingStore->Items() + gPendingStart;
    return int32_t(uint16_t(head[0] | (head[1] << 8)));
}

// Size of the oldest frame when all of it is buffered, else 0 (the caller holds the lock).
int32_t CompleteFrameSize()
{
    if (PendingLength() < NetFrameInfo::GetSize())
        return 0;
    const int32_t size = HeadSize();
    // A refused head never completes: taking a zero-size frame would never advance the stream.
    if (size < kMinFrameSize || size > kMaxFrameSize || PendingLength() < size)
        return 0;
    return size;
}

void Consume(int32_t size)
{
    gPendingStart += size;
    if (gPendingStart == gPendingEnd)
        gPendingStart = gPendingEnd = 0;
}

// What the router receives for a frame of `length` bytes with a whole head: the head's command and
// Size - 8 payload bytes (zeros for those missing from the frame).
void DecodeWholeHead(const uint8_t* head, int32_t length, rt::Ref<NetFrameCommand>& command,
                     rt::Ref<ByteArray>& payload)
{
    // Size at 0, MainCommand at 4, SubCommand at 6, uint16 LE.
    const int32_t size = int32_t(uint16_t(head[0] | (head[1] << 8)));
    command = rt::New<NetFrameCommand>();
    command->MainCommand = uint16_t(head[4] | (head[5] << 8));
    command->SubCommand = uint16_t(head[6] | (head[7] << 8));
    const int32_t payloadLength = std::max(0, size - kFrameHeadSize);
    payload = rt::NewArray<uint8_t>(payloadLength);
    const int32_t available = std::min(payloadLength, length - kFrameHeadSize);
    if (available > 0)
        std::memcpy(payload->Items(), head + kFrameHeadSize, size_t(available));
}

}  // namespace

void NetReceiveBuffer::Append(rt::Ref<ByteArray> bytes, int32_t count)
{
    std::lock_guard<std::mutex> lock(gPendingBytesLock);
    const int32_t n = std::clamp(count, 0, bytes->Length());
    if (n > 0)
    {
        ReserveBehind(n);
        std::memcpy(gPendingStore->Items() + gPendingEnd, bytes->Items(), size_t(n));
        gPendingEnd += n;
    }
    if (PendingLength() < NetFrameInfo::GetSize())
        return;
    const int32_t size = HeadSize();
    if (size < kMinFrameSize)
        corlib::ThrowInvalidOperation(kHeadTooSmall);
    if (size > kMaxFrameSize)
        corlib::ThrowInvalidOperation(kHeadTooLarge);
}

rt::Ref<ByteArray> NetReceiveBuffer::TakeFrame()
{
    std::lock_guard<std::mutex> lock(gPendingBytesLock);
    const int32_t size = CompleteFrameSize();
    if (size == 0)
        return nullptr;
    rt::Ref<ByteArray> frame = rt::NewArray<uint8_t>(size);
    std::memcpy(frame->Items(), gPendingStore->Items() + gPendingStart, size_t(size));
    Consume(size);
    return frame;
}

int32_t NetReceiveBuffer::TakeFrameInto(rt::Ref<ByteArray>& into)
{
    std::lock_guard<std::mutex> lock(gPendingBytesLock);
    const int32_t size = CompleteFrameSize();
    if (size == 0)
        return 0;
    if (!into || into->Length() < size)
        into = rt::NewArray<uint8_t>(size);
    std::memcpy(into->Items(), gPendingStore->Items() + gPendingStart, size_t(size));
    Consume(size);
    return size;
}

bool NetReceiveBuffer::DispatchNextFrame()
{
    rt::Ref<NetFrameCommand> command;
    rt::Ref<ByteArray> payload;
    rt::Ref<ByteArray> shortFrame;
    {
        std::lock_guard<std::mutex> lock(gPendingBytesLock);
        const int32_t size = CompleteFrameSize();
        if (size == 0)
            return false;
        const uint8_t* frame = gPendingStore->Items() + gPendingStart;
        if (size >= kFrameHeadSize)
            DecodeWholeHead(frame, size, command, payload);
        else
        {
            shortFrame = rt::NewArray<uint8_t>(size);
            std::memcpy(shortFrame->Items(), frame, size_t(size));
        }
        Consume(size);
    }
    // The router runs outside the lock, as for a taken frame.
    if (shortFrame)
        DispatchFrame(shortFrame);
    else if (Router)
        Router(command, payload);
    return true;
}

void NetReceiveBuffer::Clear()
{
    std::lock_guard<std::mutex> lock(gPendingBytesLock);
    gPendingStart = gPendingEnd = 0;
}

int32_t NetReceiveBuffer::PendingCount()
{
    std::lock_guard<std::mutex> lock(gPendingBytesLock);
    return PendingLength();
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
    if (frame && frame->Length() >= kFrameHeadSize)
    {
        // A whole head: read in place, making only what the router keeps: the command and the
        // payload.
        rt::Ref<NetFrameCommand> command;
        rt::Ref<ByteArray> payload;
        DecodeWholeHead(frame->Items(), frame->Length(), command, payload);
        if (Router)
            Router(command, payload);
        return;
    }
    // A frame shorter than its head decodes through the head records, which say what a short
    // read gives.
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
