#pragma once
// The two process-wide stores between the TCP client and the main thread.
//
// NetReceiveBuffer collects the bytes every client's reads deliver (worker threads) and cuts
// whole frames out of them for the main thread. Append refuses a buffered head whose Size lies
// outside kMinFrameSize..kMaxFrameSize by raising InvalidOperationException, which ends the read
// loop that delivered it; the head stays until Clear. TakeFrame never returns such a frame.
// NetSendQueue holds finished frames queued for the next frame update (main thread).
// One lock each; no call holds both, and no callback runs under either.
#include "Game/Net/NetFrame.h"

struct NetReceiveBuffer
{
    static void Append(rt::Ref<ByteArray> bytes, int32_t count);
    // The oldest complete frame (exactly Size bytes), or null.
    static rt::Ref<ByteArray> TakeFrame();
    // Forgets every buffered byte: a new connection never continues an old stream.
    static void Clear();
    static int32_t PendingCount();
};

struct NetSendQueue
{
    static void Enqueue(rt::Ref<ByteArray> frame);
    // The oldest frame, or null when the queue is empty.
    static rt::Ref<ByteArray> Dequeue();
    static void Clear();
    static int32_t get_Count();
};
