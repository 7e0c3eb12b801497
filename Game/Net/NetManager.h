#pragma once
// The one owner of the game-server connection: connects (after a reachability test and a host
// lookup), disconnects, frames and sends every request, and keeps the last connection-state code
// the TCP client reported until the main thread's frame update raises it.
//
// Sending: a queued frame waits in NetSendQueue for the frame update; an unqueued one is written
// at once when connected and dropped otherwise. Every new connection starts with an empty receive
// buffer, keeps the frames queued before it, and abandons an earlier attempt that is still
// connecting (see the folder's README for why).
// Threads: main thread, except SetPendingState (worker threads too, under StateLock).
#include <mutex>

#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetTcpClient.h"

class NetManager : public rt::Object
{
    OLX_CLASS(NetManager, rt::Object)

public:
    rt::Ref<NetTcpClient> Client;
    int64_t HeartbeatMark;

    static inline rt::Ref<NetManager> Instance;
    static inline int32_t PendingState = kStateNothingPending;
    static inline std::recursive_mutex StateLock;

    static rt::Ref<NetManager> get_Instance() { return Instance; }

    void Connect(rt::Ref<rt::String> host, int32_t port);
    void ConnectDefault();
    void ReconnectSaved();
    bool IsConnected();
    void Disconnect();
    void ReturnToLobbyIfDisconnected();

    void Send(uint16_t main, uint16_t sub, rt::Ref<ByteArray> payload, bool queued);
    void SendEmpty(uint16_t main, uint16_t sub, bool queued);
    void SendFrame(uint16_t main, uint16_t sub, rt::Ref<ByteArray> payload, int32_t length, bool queued);
    void SendNow(rt::Ref<ByteArray> frame);
    static rt::Ref<ByteArray> BuildFrame(rt::Ref<ByteArray> bytes, int32_t length);

    static void SetPendingState(int32_t code);
    static void OnClientMessage(rt::Ref<rt::String> text);

    // Configuration texts.
    static inline const char* kLobbyScene = "Lobby";
    static inline const char* kNoInternetText = "The network is not available.";
    static inline const char* kDisconnectedText = "The connection to the server was lost.";
    static inline const char* kButtonCaption = "OK";
};
