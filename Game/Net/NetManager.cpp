#include "Game/Net/NetManager.h"

#include <string>

#include "Classes/Olvex/System/DeviceQueries.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetEvents.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Handle.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(NetManager, "", rt::kGameImageName)
{
    // The engine calls these by name.
    c.method("Awake", &NetManager::Awake);
    c.method("Start", &NetManager::Start);
    c.method("Update", &NetManager::Update);
    c.method("CheckHeartbeat", &NetManager::CheckHeartbeat);
    c.method("ShowNetworkLost", &NetManager::ShowNetworkLost);
}

void NetManager::Connect(rt::Ref<rt::String> host, int32_t port)
{
    if (Client && Client->get_Connected())
        Disconnect();
    else if (Client)
    {
        // An attempt still connecting is given up, so its completion cannot touch this one.
        Client->Close();
        Client = nullptr;
    }
    {
        // A code the old connection left pending is no news of the new one: raised after this
        // connect, it would be taken for the new connection's (and a lost one would close it).
        std::lock_guard<std::recursive_mutex> lock(StateLock);
        PendingState = kStateNothingPending;
    }
    HeartbeatMark = GameUtil::NowMillis();
    StallMarkMillis = GameUtil::NowMillis();
    LostBoxShown = false;
    GameGlobals::DisconnectedOnPurpose = 0;
    // The new stream starts on a frame boundary; bytes left from the old one would be read as
    // its first frame head. Queued requests stay: they go out once this connection is up.
    NetReceiveBuffer::Clear();

    NetTcpClient::StateCallback = rt::MakeDelegate<void(int32_t)>([](int32_t code) { NetManager::SetPendingState(code); });
    NetTcpClient::ReceiveCallback = rt::MakeDelegate<void(rt::Ref<ByteArray>, int32_t)>(
        [](rt::Ref<ByteArray> bytes, int32_t count) { NetReceiveBuffer::Append(bytes, count); });
    NetTcpClient::MessageCallback =
        rt::MakeDelegate<void(rt::Ref<rt::String>)>([](rt::Ref<rt::String> text) { NetManager::OnClientMessage(text); });

    if (GetInternetReachability() == 0)
    {
        Screens().ShowMessageBox("", kNoInternetText, true, kButtonCaption, {});
        return;
    }
    rt::Ref<rt::String> address = rt::NewStringUtf8("");
    int32_t family = 2;
    HostAddressResolver::ResolveHost(host, rt::NewStringUtf8(std::to_string(port)), address, family);
    if (sys::Str::IsNullOrEmpty(address))
        address = host;
    Client = rt::New<NetTcpClient>(family);
    Engine().Log(std::string("connect family ") + (family == 23 ? "ipv6" : "ipv4") + " address " +
                 rt::StringToUtf8(address.get()));
    Client->Connect(address, port);
}

void NetManager::ConnectDefault()
{
    Connect(ServerConfig::get_GameHost(), ServerConfig::get_GamePort());
}

void NetManager::ReconnectSaved()
{
    Connect(GameGlobals::ReconnectHost, GameGlobals::ReconnectPort);
    Engine().Log("reconnect " + rt::StringToUtf8(GameGlobals::ReconnectHost.get()));
    Engine().Log("reconnect " + std::to_string(GameGlobals::ReconnectPort));
}

bool NetManager::IsConnected()
{
    return Client && Client->get_Connected();
}

void NetManager::Disconnect()
{
    GameGlobals::DisconnectedOnPurpose = 1;
    if (Client)
        Client->Close();
    Client = nullptr;
}

void NetManager::ReturnToLobbyIfDisconnected()
{
    if (IsConnected())
        return;
    Screens().ShowMessageBox("", kDisconnectedText, true, kButtonCaption, {});
    Engine().LoadLevel(kLobbyScene);
}

void NetManager::Send(uint16_t main, uint16_t sub, rt::Ref<ByteArray> payload, bool queued)
{
    SendFrame(main, sub, payload, payload->Length(), queued);
}

void NetManager::SendEmpty(uint16_t main, uint16_t sub, bool queued)
{
    Send(main, sub, rt::NewArray<uint8_t>(0), queued);
}

void NetManager::SendFrame(uint16_t main, uint16_t sub, rt::Ref<ByteArray> payload, int32_t length, bool queued)
{
    LogLineOncePerRun("send main " + std::to_string(main) + " sub " + std::to_string(sub));
    rt::Ref<ByteArray> frame = BuildRequestFrame(main, sub, payload, length);
    if (queued)
        NetSendQueue::Enqueue(frame);
    else
        SendNow(frame);
}

void NetManager::SendNow(rt::Ref<ByteArray> frame)
{
    if (IsConnected())
        Client->Send(frame);
}

rt::Ref<ByteArray> NetManager::BuildFrame(rt::Ref<ByteArray> bytes, int32_t length)
{
    return SealFrame(bytes, length);
}

void NetManager::SetPendingState(int32_t code)
{
    switch (code)
    {
    case 1: case 3: case 5: case 7: case 8: case 9: case 10: case 11:
    {
        std::lock_guard<std::recursive_mutex> lock(StateLock);
        PendingState = code;
        break;
    }
    default:
        break;  // 0 (connected), 2, 4, 6 and unknown codes are never raised
    }
}

void NetManager::OnClientMessage(rt::Ref<rt::String>)
{
}

void NetManager::Awake()
{
    if (Instance)
        return;
    Instance = this;
    // The connection outlives every scene: the table, the lobby and the login screen share it.
    OlvexEngine::Object::DontDestroyOnLoad(rt::Ref<OlvexEngine::Object>(get_gameObject()));
}

void NetManager::Start()
{
    NetEvents::AddKeepAliveProbe(rt::Bind(this, &NetManager::MarkAlive));
    NetEvents::AddNetSignal31(rt::MakeDelegate<void()>([] {}));
    NetEvents::AddNetSignal32(rt::MakeDelegate<void()>([] {}));
    NetEvents::AddNetSignal33(rt::MakeDelegate<void()>([] {}));
    Engine().Invoke(this, "CheckHeartbeat", 0.0f, kHeartbeatPeriod);
}

bool NetManager::OnLoginScene()
{
    const std::string scene = Engine().LoadedLevelName();
    return scene == ContentNames::kStartScene || scene == ContentNames::kLoginScene;
}

void NetManager::Update()
{
    if (IsConnected())
        CheckFrameStall();
    int32_t code = kStateNothingPending;
    {
        // Cleared before the raise: a code a listener causes (a connect it starts) or a worker
        // reports meanwhile stays pending for the next frame instead of being wiped. The lock is
        // not held past this: a worker reporting holds the client's report lock while it waits
        // for this one, and the close below takes that.
        std::lock_guard<std::recursive_mutex> lock(StateLock);
        code = PendingState;
        PendingState = kStateNothingPending;
    }
    if (code != kStateNothingPending)
    {
        // A connection that was up and ended is closed before the listeners hear of it, so
        // none finds it still open and one that connects anew keeps its new client.
        const bool lost = code == kStateReadError || code == kStateWriteError;
        if (lost && Client)
            Client->Close();
        NetEvents::RaiseConnectionState(code);
        // The login panel (on the start-up and login scenes) tells of a lost connection itself;
        // everywhere else nothing would until the heartbeat, a minute and more later.
        if (lost && !OnLoginScene())
            ShowNetworkLost();
    }
    if (IsConnected())
    {
        // A bounded share of what came per frame, so a flood cannot hold the frame; the rest waits
        // in the receive buffer for the next frames.
        for (int32_t routed = 0; routed < kFramesPerUpdate && NetReceiveBuffer::DispatchNextFrame(); ++routed)
        {
        }
        for (rt::Ref<ByteArray> frame = NetSendQueue::Dequeue(); frame; frame = NetSendQueue::Dequeue())
            SendNow(frame);
    }
    FlushRepeatedLogLines();
}

void NetManager::CheckHeartbeat()
{
    const std::string scene = Engine().LoadedLevelName();
    // Scenes where the heartbeat runs only while the lobby or the second screen exists.
    for (const char* lobbyLike : ContentNames::kLobbyLikeScenes)
        if (scene == lobbyLike && !Screens().ControllerExists(SceneController::Lobby) &&
            !Screens().ControllerExists(SceneController::SecondScreen))
            return;
    if (GameUtil::NowMillis() - HeartbeatMark < kSilenceMillis)
        return;
    NetEvents::AddHeartbeatReply(rt::Bind(this, &NetManager::OnHeartbeatReply));
    SendEmpty(kHeartbeatMain, kHeartbeatSub, true);
    Engine().Invoke(this, "ShowNetworkLost", kReplyTimeout, 0.0f);
}

void NetManager::CheckFrameStall()
{
    const NetStreamProgress progress = NetReceiveBuffer::Progress();
    const int64_t now = GameUtil::NowMillis();
    if (!progress.partialFrame || progress.received != StallMarkReceived)
    {
        StallMarkReceived = progress.received;
        StallMarkMillis = now;
        return;
    }
    if (now - StallMarkMillis < kFrameStallMillis)
        return;
    StallMarkMillis = now;
    Engine().Log("a frame stopped arriving for " + std::to_string(kFrameStallMillis / 1000) +
                 " s: the connection is lost");
    // Raised as a failed read is: closed, heard by the listeners, boxed.
    SetPendingState(kStateReadError);
}

void NetManager::MarkAlive()
{
    HeartbeatMark = GameUtil::NowMillis();
}

void NetManager::OnHeartbeatReply()
{
    Engine().Log("heartbeat reply");
    Engine().CancelInvoke(this, "ShowNetworkLost");
    NetEvents::RemoveHeartbeatReply(rt::Bind(this, &NetManager::OnHeartbeatReply));
}

void NetManager::ShowNetworkLost()
{
    // One box for one loss: the heartbeat's timeout after a loss already shown adds none.
    if (LostBoxShown)
        return;
    LostBoxShown = true;
    rt::Handle<NetManager> self(this);
    Screens().ShowMessageBox("", kNetworkLostText, true, kReloadCaption, [self] { self->ReloadLobby(); });
}

void NetManager::ReloadLobby()
{
    Engine().Log("reload the lobby");
    ReturnToLogin();
}

void NetManager::ReturnToLogin()
{
    if (rt::Ref<NetManager> net = get_Instance(); OlvexEngine::Object::op_Implicit(net.get()))
        net->Disconnect();
    for (const char* name : ContentNames::kLoginPersistentObjects)
        if (rt::Ref<OlvexEngine::GameObject> kept = OlvexEngine::GameObject::Find(rt::NewStringUtf8(name));
            OlvexEngine::Object::op_Implicit(kept.get()))
            OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(kept.get()));
    GameGlobals::SignedThisRun = false;
    GameGlobals::MemberFlag = false;
    Engine().LoadLevel(kLoginScene);
}
