#pragma once
// The one owner of the game-server connection (the first manager to wake; it keeps its game object
// across scene loads): connects (after a reachability test and a host
// lookup), disconnects, frames and sends every request, and keeps the last connection-state code
// the TCP client reported until the main thread's frame update raises it.
//
// Sending: a queued frame waits in NetSendQueue for the frame update; an unqueued one is written
// at once when connected and dropped otherwise. Every new connection starts with an empty receive
// buffer and no state code pending, keeps the frames queued before it, and abandons an earlier
// attempt that is still connecting (see the folder's README for why).
//
// Frame update (once per frame, main thread): raises the pending connection-state code (closing
// first a connection that ended, codes 3 and 5), then, while connected, dispatches up to
// kFramesPerUpdate complete received frames (the rest wait for the next frames) and writes the
// queued ones. A handler's exception ends that update (the frames behind it wait for the next
// one). The heartbeat check runs every 30 s by method name: when neither a connect nor a
// keep-alive probe came for 60001 ms it sends 201/200 and shows the network-lost box unless the
// reply comes within 5 s. A connection that ends on its own (codes 3 and 5: the server closed or
// reset it, a read or write failed, a head was refused, a frame stalled) shows that same box at
// once, on every scene but the login panel's two (it says so itself); the box stands once until
// the next connect. The frame update also watches the stream: a frame whose head or payload got no
// byte for kFrameStallMillis (on GameUtil::NowMillis, as the heartbeat) ends the connection as a
// failed read does.
// Threads: main thread, except SetPendingState (worker threads too, under StateLock).
#include "Game/Content/ContentNames.h"
#include <mutex>

#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetTcpClient.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class NetManager : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(NetManager, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<NetTcpClient> Client;
    int64_t HeartbeatMark;
    // The frame-stall watch: the received count it last saw and when that count last moved (or a
    // frame was last whole).
    int64_t StallMarkReceived;
    int64_t StallMarkMillis;
    bool LostBoxShown;

    static inline rt::Ref<NetManager> Instance;
    static inline int32_t PendingState = kStateNothingPending;
    static inline std::recursive_mutex StateLock;

    static rt::Ref<NetManager> get_Instance() { return Instance; }

    void Awake();
    void Start();
    void Update();
    void CheckHeartbeat();
    void MarkAlive();
    void OnHeartbeatReply();
    void ShowNetworkLost();
    // The scenes where the login panel stands (start-up and login), which shows its own box.
    static bool OnLoginScene();
    // The frame update's stall watch, before it raises the pending code: a stream stalled
    // mid-frame leaves code 3 pending, so that same update ends the connection.
    void CheckFrameStall();
    // The network-lost box's Reload: the session ends and the player logs on anew (ReturnToLogin);
    // the lobby of a session whose server went away would show its old state with dead buttons.
    void ReloadLobby();
    // Ends the session for a new logon: the connection dropped, the session's kept screens (the
    // login's persistent objects) destroyed, its run flags reset and the login scene loaded, where
    // a saved account may log on by itself.
    static void ReturnToLogin();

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
    static inline const char* kLobbyScene = ContentNames::kLobbyScene;
    static inline const char* kLoginScene = ContentNames::kLoginScene;
    static inline const char* kNoInternetText = "The network is not available.";
    static inline const char* kDisconnectedText = "The connection to the server was lost.";
    static inline const char* kButtonCaption = "OK";
    static inline const char* kNetworkLostText = "The network connection was lost.";
    static inline const char* kReloadCaption = "Reload";
    static inline const char* kLoadingScene = ContentNames::kLoadingScene;

    // Received frames routed per frame update: far above what the servers send in one go, low
    // enough that a flood (of keep-alive probes, say) never holds a frame for long.
    static constexpr int32_t kFramesPerUpdate = 512;
    static constexpr float kHeartbeatPeriod = 30.0f;
    static constexpr int64_t kSilenceMillis = 60001;
    static constexpr float kReplyTimeout = 5.0f;
    static constexpr uint16_t kHeartbeatMain = 201;
    static constexpr uint16_t kHeartbeatSub = 200;
    // A frame that stops arriving part-way is given this long before the connection is called
    // lost: far above any pause of a live server between the writes of one frame.
    static constexpr int64_t kFrameStallMillis = 10000;
};
