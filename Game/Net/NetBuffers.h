#pragma once
// The two process-wide stores between the TCP client and the main thread.
//
// NetReceiveBuffer collects the bytes every client's reads deliver (worker threads) and cuts
// whole frames out of them for the main thread. Append refuses a buffered head whose Size lies
// outside kMinFrameSize..kMaxFrameSize by raising InvalidOperationException, which ends the
// connection that delivered it (its client reports it lost); the head stays until Clear.
// TakeFrame never returns such a frame.
// NetSendQueue holds finished frames queued for the next frame update (main thread).
// One lock each; no call holds both, and no callback runs under either.
#include <mutex>

#include "Game/Net/NetFrame.h"

// How far a stream has come: whether the oldest buffered frame is still incomplete (part of its
// head or payload is here, the rest not) and how many bytes were appended in all. A count that
// stops moving while a frame is incomplete is a stream that stalled mid-frame.
struct NetStreamProgress
{
    bool partialFrame = false;
    int64_t received = 0;
};

// Received bytes of one connection, cut into whole frames: what NetReceiveBuffer is for the main
// connection, a connection with a store of its own (the avatar download) keeps another. Append
// (any thread) and the takers (main thread) behave as NetReceiveBuffer's below. A store holds a
// managed array, so it lives in static storage, where the collector sees it.
class NetFrameStore
{
public:
    void Append(rt::Ref<ByteArray> bytes, int32_t count);
    rt::Ref<ByteArray> TakeFrame();
    int32_t TakeFrameInto(rt::Ref<ByteArray>& into);
    // The oldest complete frame through NetReceiveBuffer's router; false when none is complete.
    bool DispatchNextFrame();
    void Clear();
    int32_t PendingCount();
    NetStreamProgress Progress();

private:
    int32_t PendingLength() const;
    void ReserveBehind(int32_t count);
    int32_t HeadSize() const;
    int32_t CompleteFrameSize() const;
    void Consume(int32_t size);

    std::mutex lock_;
    rt::Ref<ByteArray> store_;
    int32_t start_ = 0;
    int32_t end_ = 0;
    int64_t received_ = 0;
};

struct NetReceiveBuffer
{
    static void Append(rt::Ref<ByteArray> bytes, int32_t count);
    // The oldest complete frame (exactly Size bytes), or null.
    static rt::Ref<ByteArray> TakeFrame();
    // The oldest complete frame copied to the front of `into`, which is replaced by a larger array
    // only when the frame does not fit (so a reader taking frame after frame makes no array once
    // it holds the largest); the frame's length, or 0 when none is complete.
    static int32_t TakeFrameInto(rt::Ref<ByteArray>& into);
    // Forgets every buffered byte: a new connection never continues an old stream.
    static void Clear();
    static int32_t PendingCount();
    static NetStreamProgress Progress();

    // The front door of the message router for one complete frame (main thread): decodes the head,
    // copies the payload (Size - 8 bytes, empty for an 8-byte frame) and hands both to Router.
    static void DispatchFrame(rt::Ref<ByteArray> frame);
    // DispatchFrame(TakeFrame()) for the oldest complete frame, without the frame's own array when
    // it has a whole head; false (nothing routed) when no frame is complete.
    static bool DispatchNextFrame();
    // The message router, installed by the game code above this library (NetMessageRouter);
    // frames are dropped while none is installed.
    static inline void (*Router)(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload) = nullptr;
};

struct NetSendQueue
{
    static void Enqueue(rt::Ref<ByteArray> frame);
    // The oldest frame, or null when the queue is empty.
    static rt::Ref<ByteArray> Dequeue();
    static void Clear();
    static int32_t get_Count();
};
