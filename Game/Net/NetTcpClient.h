#pragma once
// The game's TCP connection: a bounded connect (at most kConnectWaitMs on the calling thread),
// one outstanding 2048-byte read at a time, one asynchronous write per frame. Everything it sees
// goes out through four process-wide callbacks (received bytes, sent, log text, state code);
// a report whose callback is unset is dropped. A client given sinks of its own (OwnReceive,
// OwnState) reports its bytes and codes there instead. It knows nothing of frames.
//
// State codes: 0 connected, 1 the connect completed without a connection (or failed),
// 3 the connection ended on the read side (a read failed, the peer closed or reset the stream, or
// the receiver refused the bytes a read delivered), 5 write error, 7 the connect could not start,
// 8 the connect completed within the wait without a connection.
//
// Threads: Connect, Send and Close on the main thread; OnConnect, OnReceive and OnSent run on
// socket worker threads and call the callbacks there. A completion that arrives for a client
// that was already closed reports nothing and does not end a later connect's wait. Completions
// finish on the stream their operation ran on, never on the Stream field that Close clears; the
// connect completion sets Stream under the same lock that Close takes.
#include <atomic>

#include "Platform/Corlib/System/TcpClient.h"
#include "Platform/Ravlet/Delegate.h"

using ByteArray = sys::ByteArray;
using NetReceiveHandler = rt::Delegate<void(rt::Ref<ByteArray>, int32_t)>;
using NetSentHandler = rt::Delegate<void()>;
using NetMessageHandler = rt::Delegate<void(rt::Ref<rt::String>)>;
using NetStateHandler = rt::Delegate<void(int32_t)>;

enum NetConnectionState : int32_t
{
    kStateConnected = 0,
    kStateConnectFailed = 1,
    kStateReadError = 3,
    kStateWriteError = 5,
    kStateNothingPending = 6,
    kStateConnectNotStarted = 7,
    kStateNoConnection = 8,
};

class NetTcpClient;

// A process-wide callback that the main thread replaces (each connect sets fresh ones) while a
// socket thread of the previous connection may still be reporting through it. The pointer lives
// in static storage, which the collector scans, so the handler stays alive while it is set.
template <class Handler>
class NetCallbackSlot
{
public:
    NetCallbackSlot& operator=(rt::Ref<Handler> handler)
    {
        handler_.store(handler.get(), std::memory_order_release);
        return *this;
    }
    operator rt::Ref<Handler>() const { return handler_.load(std::memory_order_acquire); }

private:
    std::atomic<Handler*> handler_{nullptr};
};

class NetReadState : public rt::Object
{
    OLX_CLASS(NetReadState, rt::Object)

public:
    static constexpr int32_t kBufferSize = 2048;
    rt::Ref<ByteArray> Buffer;
    rt::Ref<NetTcpClient> Client;

    void ctor(rt::Ref<NetTcpClient> client);
};

class NetTcpClient : public sys::TcpClient
{
    OLX_CLASS(NetTcpClient, sys::TcpClient)

public:
    static constexpr int32_t kConnectWaitMs = 3000;

    rt::Ref<rt::String> Host;
    int32_t Port;
    std::atomic<bool> ConnectSucceeded;  // written by the completion, read after the wait
    rt::Ref<sys::NetworkStream> Stream;
    // A connection with sinks of its own (set before Connect, never changed after): its received
    // bytes and state codes go there instead of the process-wide callbacks below, so its reads
    // never mix with the main connection's stream and its failures are not the game's.
    rt::Ref<NetReceiveHandler> OwnReceive;
    rt::Ref<NetStateHandler> OwnState;

    static inline NetCallbackSlot<NetReceiveHandler> ReceiveCallback;
    static inline NetCallbackSlot<NetSentHandler> SentCallback;
    static inline NetCallbackSlot<NetMessageHandler> MessageCallback;
    static inline NetCallbackSlot<NetStateHandler> StateCallback;

    void ctor() { ctor(2); }
    void ctor(int32_t addressFamily) { sys::TcpClient::ctor(addressFamily); }

    void Connect(rt::Ref<rt::String> host, int32_t port);
    void Send(rt::Ref<ByteArray> frame);
    void Close();

    void OnConnect(rt::Ref<sys::AsyncResult> result);
    void OnReceive(rt::Ref<sys::AsyncResult> result);
    void OnSent(rt::Ref<sys::AsyncResult> result);

    static void BeginReceive(rt::Ref<NetTcpClient> client);
    static void ReportMessage(rt::Ref<rt::String> text);
    void ReportState(int32_t code);
    void ReportReceived(rt::Ref<ByteArray> bytes, int32_t count);
    static void ReportSent();
    void ReportError(const char* text, rt::ManagedThrow& error, int32_t code);

    static rt::Ref<sys::ManualResetEvent> ConnectDone();

    // Stream as it is now, read under the lock that Close and the connect completion take.
    rt::Ref<sys::NetworkStream> CurrentStream();

private:
    static void StartRead(rt::Ref<sys::NetworkStream> stream, rt::Ref<NetReadState> state);
};
