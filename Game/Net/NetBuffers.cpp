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

// The main connection's bytes.
NetFrameStore gMainStore;
std::mutex gQueuedFramesLock;
rt::Ref<sys::List<rt::Ref<ByteArray>>> gQueuedFrames;

constexpr int32_t kFirstStoreSize = 16 * 1024;

sys::List<rt::Ref<ByteArray>>& QueuedFrames()
{
    if (!gQueuedFrames)
        gQueuedFrames = rt::New<sys::List<rt::Ref<ByteArray>>>();
    return *gQueuedFrames;
}

}  // namespace

// The buffered bytes are store_[start_, end_). Whole reads are copied in one block; taking a
// frame only advances the start, and the live bytes move to the front only when a read needs the
// room behind them. The helpers below run with lock_ held.
int32_t NetFrameStore::PendingLength() const { return end_ - start_; }

void NetFrameStore::ReserveBehind(int32_t count)
{
    const int32_t capacity = store_ ? store_->Length() : 0;
    if (capacity - end_ >= count)
        return;
    const int32_t live = PendingLength();
    if (capacity - live >= count)
    {
        std::memmove(store_->Items(), store_->Items() + start_, size_t(live));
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
            std::memcpy(store->Items(), store_->Items() + start_, size_t(live));
        store_ = store;
    }
    start_ = 0;
    end_ = live;
}

// Size of the oldest buffered frame, read in place (Size is the head's first field, uint16 LE);
// the caller made sure the head's first NetFrameInfo::GetSize() bytes are there.
int32_t NetFrameStore::HeadSize() const
{
    const uint8_t* head = store_->Items() + start_;
    return int32_t(uint16_t(head[0] | (head[1] << 8)));
}

// Size of the oldest frame when all of it is buffered, else 0.
int32_t NetFrameStore::CompleteFrameSize() const
{
    if (PendingLength() < NetFrameInfo::GetSize())
        return 0;
    const int32_t size = HeadSize();
    // A refused head never completes: taking a zero-size frame would never advance the stream.
    if (size < kMinFrameSize || size > kMaxFrameSize || PendingLength() < size)
        return 0;
    return size;
}

void NetFrameStore::Consume(int32_t size)
{
    start_ += size;
    if (start_ == end_)
        start_ = end_ = 0;
}

namespace {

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

void NetFrameStore::Append(rt::Ref<ByteArray> bytes, int32_t count)
{
    std::lock_guard<std::mutex> lock(lock_);
    const int32_t n = std::clamp(count, 0, bytes->Length());
    if (n > 0)
    {
        ReserveBehind(n);
        std::memcpy(store_->Items() + end_, bytes->Items(), size_t(n));
        end_ += n;
        received_ += n;
    }
    if (PendingLength() < NetFrameInfo::GetSize())
        return;
    const int32_t size = HeadSize();
    if (size < kMinFrameSize)
        corlib::ThrowInvalidOperation(kHeadTooSmall);
    if (size > kMaxFrameSize)
        corlib::ThrowInvalidOperation(kHeadTooLarge);
}

rt::Ref<ByteArray> NetFrameStore::TakeFrame()
{
    std::lock_guard<std::mutex> lock(lock_);
    const int32_t size = CompleteFrameSize();
    if (size == 0)
        return nullptr;
    rt::Ref<ByteArray> frame = rt::NewArray<uint8_t>(size);
    std::memcpy(frame->Items(), store_->Items() + start_, size_t(size));
    Consume(size);
    return frame;
}

int32_t NetFrameStore::TakeFrameInto(rt::Ref<ByteArray>& into)
{
    std::lock_guard<std::mutex> lock(lock_);
    const int32_t size = CompleteFrameSize();
    if (size == 0)
        return 0;
    if (!into || into->Length() < size)
        into = rt::NewArray<uint8_t>(size);
    std::memcpy(into->Items(), store_->Items() + start_, size_t(size));
    Consume(size);
    return size;
}

bool NetFrameStore::DispatchNextFrame()
{
    rt::Ref<NetFrameCommand> command;
    rt::Ref<ByteArray> payload;
    rt::Ref<ByteArray> shortFrame;
    {
        std::lock_guard<std::mutex> lock(lock_);
        const int32_t size = CompleteFrameSize();
        if (size == 0)
            return false;
        const uint8_t* frame = store_->Items() + start_;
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
        NetReceiveBuffer::DispatchFrame(shortFrame);
    else if (NetReceiveBuffer::Router)
        NetReceiveBuffer::Router(command, payload);
    return true;
}

void NetFrameStore::Clear()
{
    std::lock_guard<std::mutex> lock(lock_);
    start_ = end_ = 0;
}

int32_t NetFrameStore::PendingCount()
{
    std::lock_guard<std::mutex> lock(lock_);
    return PendingLength();
}

NetStreamProgress NetFrameStore::Progress()
{
    std::lock_guard<std::mutex> lock(lock_);
    return {PendingLength() > 0 && CompleteFrameSize() == 0, received_};
}

void NetReceiveBuffer::Append(rt::Ref<ByteArray> bytes, int32_t count) { gMainStore.Append(bytes, count); }
rt::Ref<ByteArray> NetReceiveBuffer::TakeFrame() { return gMainStore.TakeFrame(); }
int32_t NetReceiveBuffer::TakeFrameInto(rt::Ref<ByteArray>& into) { return gMainStore.TakeFrameInto(into); }
bool NetReceiveBuffer::DispatchNextFrame() { return gMainStore.DispatchNextFrame(); }
void NetReceiveBuffer::Clear() { gMainStore.Clear(); }
int32_t NetReceiveBuffer::PendingCount() { return gMainStore.PendingCount(); }
NetStreamProgress NetReceiveBuffer::Progress() { return gMainStore.Progress(); }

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
