/*
 * Runs a multiplayer session over one RakNet peer, either as the server or as a client of one.
 * InitializeServer or Connect starts the peer, and NetworkUpdate then pulls packets, hands them to
 * the master server interface or to Dispatch, and sends view state when the send rate allows. A
 * client joins in steps: an accepted connection leads to ClientHandshake, the server answers from
 * AddNewClient with a player ID and view ID batches, and InitializeClient takes them over. Remote
 * calls arrive through static callbacks that find the manager in their user data; the server
 * relays them and can buffer them for later players. The role, player list, slots and RPC buffer
 * are shared by these paths, and Disconnect puts them back to idle.
 */
#include "Runtime/PeerNetworking/NetworkManagers.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PeerNetworking/NetworkMessages.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cstdarg>

using RakNet::BitStream;
using RakNet::Packet;
using RakNet::SystemAddress;

namespace
{

// Sent by ClientHandshake when it talks to a server directly. AddNewClient writes the received
// value to the detail log.
constexpr int kNetworkProtocolVersion = 1;
// Number of view IDs in one batch on the server. A client takes over the size it receives in the
// init message, so the two sides agree even if this value changes on the server.
constexpr int kDefaultBatchSize = 50;

// std::remove moves the kept pointers to the front and erase cuts off the rest, so order is kept,
// repeated entries go together and a view that is not listed changes nothing. The pointer is
// compared but not dereferenced.
void EraseView(std::vector<NetworkView*>& list, NetworkView* view)
{
    list.erase(std::remove(list.begin(), list.end(), view), list.end());
}

} // namespace

// The order matters: the peer has to exist before the callbacks are registered on it and before
// Disconnect shuts it down.
NetworkManager::NetworkManager(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode)
{
    m_Peer = RakNet::RakPeerInterface::GetInstance();
    // The handlers are static functions, so `this` is passed along and comes back as userData in
    // the call parameters. The names are the wire contract: the sending code in this file uses the
    // same strings.
    m_Peer->RegisterAsRemoteProcedureCall("__RPCRequestViewIDBatch", &OnRequestViewIDBatch, this);
    m_Peer->RegisterAsRemoteProcedureCall("__RPCReceiveViewIDBatch", &OnReceiveViewIDBatch, this);
    m_Peer->RegisterAsRemoteProcedureCall("__RPCNetworkInstantiate", &OnNetworkInstantiate, this);
    m_Peer->RegisterAsRemoteProcedureCall("__RPCNetworkDestroy", &OnNetworkDestroy, this);
    // Every other name is a script's call.
    m_Peer->SetDefaultRemoteProcedureCall(&OnScriptRPC, this);
    // Regular pings keep the clock difference to connected systems known, which RakNet needs to
    // translate the timestamps sent with remote calls.
    m_Peer->SetOccasionalPing(true);
    // The last two arguments are the server's player ID and this peer's own one. Here -1 means
    // that no own ID has been given yet; a server resets with 0 and 0, a client with the two IDs
    // from its init message.
    m_Allocator.Reset(kDefaultBatchSize, m_MinimumViewIDs, 0, -1);
    Disconnect(0, true);
    ResetServiceAddresses();
}

// Repeats part of ReleaseOnMainThread for a manager that did not go through it. If it did, the
// peer is null, the ping flag is off and the request list is empty, so nothing is released twice.
NetworkManager::~NetworkManager()
{
    // The flag, not the thread's running state, decides: a ping thread that has already finished
    // still has to be joined.
    if (m_PingStarted)
        m_PingThread.StopAndJoin(false);
    for (PingTime* request : m_PingRequests)
        request->Release();
    if (m_Peer != nullptr)
        RakNet::RakPeerInterface::DestroyInstance(m_Peer);
}

// Sets each released member back to null, false or empty, because the destructor still runs
// afterwards and NetworkUpdate checks the peer for null before using it.
void NetworkManager::ReleaseOnMainThread()
{
    if (m_Peer != nullptr)
    {
        RakNet::RakPeerInterface::DestroyInstance(m_Peer);
        m_Peer = nullptr;
    }
    // A view keeps a pointer back to the manager that lists it, and RegisterView follows that
    // pointer. Clearing it here keeps a view that outlives the manager from calling into a
    // released one.
    for (NetworkView* view : m_AllViews)
        view->listedBy = nullptr;
    m_SynchronisedViews.clear();
    m_OtherViews.clear();
    m_AllViews.clear();
    if (m_PingStarted)
        m_PingThread.StopAndJoin(false);
    m_PingStarted = false;
    for (PingTime* request : m_PingRequests)
        request->Release();
    m_PingRequests.clear();
    m_Tester.reset();
    GlobalGameManager::ReleaseOnMainThread();
}

// Both prefab tables are cleared together because the second is the reverse of the first. A send
// rate of 15 means state goes out at most about every 67 ms.
void NetworkManager::ResetToDefaults()
{
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
    m_PrefabToAsset.clear();
}

// The sort is stable, so entries with an equal GUID stay in stored order and FindPrefab returns
// the first of them.
void NetworkManager::AwakeAfterLoad(int awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    // Stored data keeps its own order; lookups rely on GUID order.
    std::stable_sort(m_AssetToPrefab.begin(), m_AssetToPrefab.end(),
                     [](const NetworkAssetPrefab& a, const NetworkAssetPrefab& b) { return a.first < b.first; });
    // The reverse table is derived data and is rebuilt from the sorted list. If two GUIDs name the
    // same prefab, the one later in GUID order overwrites the earlier.
    m_PrefabToAsset.clear();
    for (const NetworkAssetPrefab& entry : m_AssetToPrefab)
        m_PrefabToAsset[entry.second.GetInstanceID()] = entry.first;
}

// Keeps the list sorted by GUID without a new sort, which the binary searches here and in
// FindPrefab depend on.
void NetworkManager::SetAssetPrefab(const NetworkAssetGUID& guid, GameObject* prefab)
{
    // Finds the first entry whose GUID is not smaller than the new one. That is either the entry
    // to replace or the exact place to insert: with keys 2, 5 and 9, a new 6 goes in front of 9.
    auto at = std::lower_bound(m_AssetToPrefab.begin(), m_AssetToPrefab.end(), guid,
                               [](const NetworkAssetPrefab& entry, const NetworkAssetGUID& key) { return entry.first < key; });
    if (at != m_AssetToPrefab.end() && at->first == guid)
        at->second = PPtr<GameObject>(prefab);
    else
        m_AssetToPrefab.insert(at, NetworkAssetPrefab{guid, PPtr<GameObject>(prefab)});
    m_PrefabToAsset[PPtr<GameObject>(prefab).GetInstanceID()] = guid;
}

// A binary search, so it is correct only while the list is in GUID order. lower_bound can stop at
// a larger key, hence the equality test; a miss gives an empty pointer.
PPtr<GameObject> NetworkManager::FindPrefab(const NetworkAssetGUID& guid) const
{
    auto at = std::lower_bound(m_AssetToPrefab.begin(), m_AssetToPrefab.end(), guid,
                               [](const NetworkAssetPrefab& entry, const NetworkAssetGUID& key) { return entry.first < key; });
    return at != m_AssetToPrefab.end() && at->first == guid ? at->second : PPtr<GameObject>();
}

// On a miss the output GUID is left as the caller passed it, so the return value has to be checked
// first.
bool NetworkManager::FindAsset(InstanceID prefab, NetworkAssetGUID& guid) const
{
    auto found = m_PrefabToAsset.find(prefab);
    if (found == m_PrefabToAsset.end())
        return false;
    guid = found->second;
    return true;
}

OLVEX_IMPLEMENT_SERIALIZE(NetworkManager)

// ---------------------------------------------------------------- logging and messages

#define OLVEX_NET_LOG_(minimumLevel, mode)                                                    \
    if (m_DebugLevel < (minimumLevel))                                                        \
        return;                                                                               \
    va_list args;                                                                             \
    va_start(args, format);                                                                   \
    const std::string text = VFormatToString(format, args);                                   \
    va_end(args);                                                                             \
    ReportLogEntry(text.c_str(), 0, __FILE__, __LINE__, (mode), 0, 0)

void NetworkManager::LogError(const char* format, ...) const { OLVEX_NET_LOG_(0, kLogModeError); }
// Needs debug level 1, while LogError passes at the default level 0 and LogDetail needs 2. The
// level is tested before the text is formatted, but the arguments are evaluated either way, so a
// ToString call in a muted log line still costs its time.
void NetworkManager::LogInfo(const char* format, ...) const { OLVEX_NET_LOG_(1, kLogModeLog); }
void NetworkManager::LogDetail(const char* format, ...) const { OLVEX_NET_LOG_(2, kLogModeLog); }

#undef OLVEX_NET_LOG_

// Scripts may react inside this call and change the manager's lists. Callers therefore must not
// rely on an iterator or a pointer into m_Players after it; RemovePlayer looks its record up again
// for this reason.
void NetworkManager::SendMessageToScripts(const MessageIdentifier& message, int argument)
{
    SendNetworkMessage(m_MessageSink, message, argument);
}

// The flag is cleared before scripts are told, so a handler that calls Connect again does not have
// its new attempt cancelled on return. With the flag off, InitializeClient also refuses a late
// init message from the failed attempt.
void NetworkManager::FailedToConnect(int error)
{
    m_Connecting = false;
    SendMessageToScripts(kOnFailedToConnect, error);
}

// ---------------------------------------------------------------- lookups

int NetworkManager::FindPlayerID(const SystemAddress& address) const
{
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return player.playerID;
    // No player has this ID: the server is 0 and clients count up from 1. Callers treat it as "not
    // a connected player".
    return -1;
}

// The pointer leads into the m_Players vector and becomes invalid as soon as a player is added or
// removed.
NetworkPlayerRecord* NetworkManager::FindPlayer(const SystemAddress& address)
{
    for (NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return &player;
    return nullptr;
}

// The group number picks one bit of the player's mask. Group 3 with mask 8 shifts to 1 and is
// enabled; masking with 31 keeps the shift within 32 bits, so group 35 shares the bit of group 3.
// An unknown address counts as disabled.
bool NetworkManager::IsGroupEnabledForSending(const SystemAddress& address, int group) const
{
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return (player.sendingGroups >> (group & 31) & 1u) != 0;
    LogInfo("NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str());
    return false;
}

// A linear search, synchronised views first. A miss is logged as an error here and returns null,
// so callers have to test the result.
NetworkView* NetworkManager::FindView(const NetworkViewID& id) const
{
    for (const std::vector<NetworkView*>* list : {&m_SynchronisedViews, &m_OtherViews})
        for (NetworkView* view : *list)
            if (view->viewID == id)
                return view;
    LogError("View ID %s not found during lookup. Strange behaviour may occur",
                                                id.ToString().c_str());
    return nullptr;
}

// Returns 0 both when the peer has been released and when it is not running, so callers need no
// check of their own.
int NetworkManager::GetInternalPort() const
{
    return m_Peer != nullptr && m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

// Passing no buffer asks the peer for the password's length alone, so the password is not copied.
bool NetworkManager::IsPasswordProtected() const
{
    int length = 0;
    m_Peer->GetIncomingPassword(nullptr, &length);
    return length > 0;
}

// ---------------------------------------------------------------- views

void NetworkManager::RegisterView(NetworkView& view)
{
    // A view is listed by one manager at a time. Removing it first also makes a repeated
    // registration harmless, since it would otherwise stand in the lists twice.
    if (view.listedBy != nullptr)
        view.listedBy->UnregisterView(view);
    (view.stateSynchronised ? m_SynchronisedViews : m_OtherViews).push_back(&view);
    // This list holds both kinds of view and serves work that concerns them all, such as clearing
    // per-player flags. The view's stateSynchronised flag is read at registration, so a later
    // change moves it between the other two lists only when it is registered again.
    m_AllViews.push_back(&view);
    view.listedBy = this;
}

// Erases from both kind lists without looking at stateSynchronised, because the flag may have
// changed since the view was registered.
void NetworkManager::UnregisterView(NetworkView& view)
{
    EraseView(m_SynchronisedViews, &view);
    EraseView(m_OtherViews, &view);
    EraseView(m_AllViews, &view);
    // The link is cleared only if it points here, so a view that another manager lists keeps its
    // link.
    if (view.listedBy == this)
        view.listedBy = nullptr;
}

// Compares addresses without reading the view's members.
bool NetworkManager::IsListed(const NetworkView& view) const
{
    return std::find(m_AllViews.begin(), m_AllViews.end(), &view) != m_AllViews.end();
}

// Works out the owner from the ID itself, since IDs are handed out in batches per player. A client
// can recognise only its own IDs; for others the owner address stays unassigned.
void NetworkManager::SetViewID(NetworkView& view, const NetworkViewID& id)
{
    LogDetail("Assigning a view ID: old view ID '%s', new view ID '%s'\n", view.viewID.ToString().c_str(),
              id.ToString().c_str());
    if (m_Allocator.IsMine(id))
        view.ownerAddress = m_Peer->GetInternalID();
    else if (m_PeerType == kServer)
    {
        // The allocator knows which player received the batch this ID lies in. If it answers 2,
        // the view gets the address of player 2; if that player is not in the list, the address
        // stays unassigned.
        const int owner = m_Allocator.FindOwner(id);
        view.ownerAddress = SystemAddress();
        for (const NetworkPlayerRecord& player : m_Players)
            if (player.playerID == owner)
                view.ownerAddress = player.address;
    }
    else
        view.ownerAddress = SystemAddress();
    // A new identifier is in scope for every player.
    const size_t slots = m_UsedPlayerSlots.size();
    // The old size marks where the new bits begin. With 2 bits before and 4 slots now, bits 2 and
    // 3 are switched on while 0 and 1 keep their value; if the set shrinks, the loop does not run.
    const size_t before = view.scope.size();
    view.scope.resize(slots);
    for (size_t i = before; i < slots; ++i)
        view.scope.set(i, true);
    view.viewID = id;
}

// ---------------------------------------------------------------- connecting

int NetworkManager::InitializeServer(int connections, int port, const char* password)
{
    // Ends an earlier session and clears its incoming password, so the new password can be set
    // only after this call.
    Disconnect(0, true);
    // The port range is tested before the cast because the cast would wrap: 70000 would silently
    // become 4464.
    if (connections < 0 || port < 0 || port > 65535 ||
        !m_Peer->Startup(static_cast<unsigned short>(connections), 30, static_cast<unsigned short>(port), -99999))
    {
        LogError("Failed to initialize network interface. Is the listen port already in use?");
        return kCreateSocketOrThreadFailure;
    }
    m_Peer->SetMaximumIncomingConnections(static_cast<unsigned short>(connections));
    // A null or empty password sets none, and since Disconnect cleared the old one, the server
    // then runs without a password.
    if (password != nullptr && password[0] != '\0')
        m_Peer->SetIncomingPassword(password, static_cast<int>(std::char_traits<char>::length(password)));
    m_MaxConnections = connections;
    m_PeerType = kServer;
    // The server itself is player 0. Disconnect has put m_LastPlayerID to 0, so the first client
    // becomes player 1.
    m_PlayerID = 0;
    m_SendingGroups = 0xFFFFFFFFu;
    m_Allocator.Reset(kDefaultBatchSize, m_MinimumViewIDs, 0, 0);
    // A proxy failure is logged but does not stop the server, which still returns 0. Success here
    // means that the attempt has begun; the relay service is requested from Dispatch once the
    // proxy accepts the connection.
    if (m_UseProxy && (!ResolveService(m_ProxyAddress, "Cannot resolve proxy address, make sure you are connected to "
                                                       "the internet before connecting to a server.") ||
                       !m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port,
                                        m_ProxyPassword.c_str(), static_cast<int>(m_ProxyPassword.size()), 12, 500)))
        LogError("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
    LogInfo("Running as server. Player ID is 0.");
    SendMessageToScripts(kOnServerInitialized, 0);
    return 0;
}

// A return of 0 means that the attempt was started, not that it succeeded. The outcome comes later
// through NetworkUpdate: InitializeClient on success, FailedToConnect otherwise.
int NetworkManager::Connect(const char* host, int port, const char* password)
{
    // A peer that is already running is kept and used for the new connection. Otherwise it starts
    // with a single connection and local port 0, which lets the system choose the port.
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 30, 0, -99999))
    {
        LogError("Failed to initialize network connection before connecting.");
        return kCreateSocketOrThreadFailure;
    }
    // InitializeClient accepts an init message only while this is set, so both failure paths below
    // clear it again before they return.
    m_Connecting = true;
    m_Peer->DetachPlugin(&m_NatClient);
    const int passwordLength = password != nullptr ? static_cast<int>(std::char_traits<char>::length(password)) : 0;
    m_ServerPassword = password != nullptr ? password : "";
    if (m_UseProxy)
    {
        if (!ResolveService(m_ProxyAddress, "Cannot resolve proxy address, make sure you are connected to the internet "
                                            "before connecting to a server.") ||
            !m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                             static_cast<int>(m_ProxyPassword.size()), 12, 500))
        {
            LogError("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            m_Connecting = false;
            return kCreateSocketOrThreadFailure;
        }
        LogInfo("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // With a proxy the peer connects to the proxy, and this keeps the real target for
        // ClientHandshake to name in its relay request. InitializeClient later replaces it with
        // the proxy's address.
        m_ServerAddress = SystemAddress();
        m_ServerAddress.FromString(host, static_cast<uint16_t>(port));
        m_ServerAddress.port = static_cast<uint16_t>(port);
        LogInfo("Running as client. No player ID set yet.");
        return 0;
    }
    // The range test runs first and short-circuits, so a port such as 65537 is refused and not
    // wrapped to 1. The server address is not stored here; ClientHandshake takes it from the
    // packet that accepts the connection.
    if (port <= 0 || port > 65535 || !m_Peer->Connect(host, static_cast<unsigned short>(port), password, passwordLength, 12, 500))
    {
        m_Connecting = false;
        LogError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                 "connections.");
        return kIncorrectParameters;
    }
    LogInfo("Running as client. No player ID set yet.");
    return 0;
}

// A directly assigned interface takes precedence over the one in the global manager slot. The
// result can be null, and callers check for that.
MasterServerInterface* NetworkManager::GetMasterServer() const
{
    if (m_MasterServer != nullptr)
        return m_MasterServer;
    constexpr int kMasterServerInterfaceSlot = 14;
    return static_cast<MasterServerInterface*>(GetGameManagerIfExists(kMasterServerInterfaceSlot));
}

// Usable in any role, and a second call in a row sends no second message. InitializeServer relies
// on it for a clean starting state.
void NetworkManager::Disconnect(int timeoutMs, bool resetSecurity)
{
    // Done before the shutdown, while the peer can still send.
    if (MasterServerInterface* master = GetMasterServer())
    {
        master->UnregisterHost();
        master->CloseOwnConnection();
    }
    // The timeout is raised to at least 0 before the cast, because a negative value would turn
    // into a huge unsigned wait.
    m_Peer->Shutdown(static_cast<unsigned>(std::max(timeoutMs, 0)));
    // Has to come before the role is reset below, since the old role decides whether there was a
    // session to report. Scripts still see that role and the player list during the message.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendMessageToScripts(kOnDisconnectedFromServer, RakNet::kMsgDisconnectionNotice);
    if (resetSecurity)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_PeerType = kDisconnected;
    m_QueueRunning = true;
    m_SendingGroups = 0;
    m_ServerAddress = SystemAddress();
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_LastPlayerID = 0;
    // Makes the first state round due at once: at a rate of 15 the next send time is -1 + 1/15,
    // about -0.93, which lies before a clock reading of 0 or more.
    m_LastSendTime = -1.0;
    m_AwaitingNatPong = false;
    m_Connecting = false;
    m_RPCBuffer.clear();
    // Slots are numbered anew in the next session, so the per-session data of the views is reset
    // along with them.
    m_UsedPlayerSlots.resize(0);
    for (NetworkView* view : m_AllViews)
        view->ResetOnDisconnect();
}

// If there is no input manager to ask, the quit counts as real and the shutdown goes ahead.
// Session settings such as proxy use and the minimum of view IDs return to fixed values here,
// which Disconnect alone does not do.
void NetworkManager::NetworkOnApplicationQuit()
{
    // A quit that a script cancelled changes nothing.
    if (InputManager* input = InputManagerInstance(); input != nullptr && !input->IsQuitRequested())
        return;
    // Allows up to 100 ms for the shutdown, so that pending messages such as the disconnect notice
    // have a chance to leave.
    Disconnect(100, true);
    m_MinimumViewIDs = 100;
    m_Peer->DetachPlugin(&m_NatClient);
    m_NatInUse = false;
    m_Tester.reset();
    m_LastTestResult = -1;
    m_MaxConnections = 0;
    if (m_PingStarted)
        m_PingThread.StopAndJoin(false);
    m_PingStarted = false;
    ResetServiceAddresses();
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// Sends whatever stands in the shared m_Scratch buffer, so a message has to be built and sent
// before the next one is begun. Like the remote calls here, it uses ordered channel 0, which keeps
// control messages and calls in the order they were sent.
bool NetworkManager::SendScratch(const SystemAddress& to, const char* failure)
{
    if (m_Peer->Send(&m_Scratch, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to, false))
        return true;
    LogError("%s", failure);
    return false;
}

bool NetworkManager::RequestViewIDBatch()
{
    if (m_PeerType != kClient)
        return false;
    if (!m_Peer->RPC("__RPCRequestViewIDBatch", nullptr, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                     m_ServerAddress, false))
    {
        LogError("Failed to request a view ID batch from the server");
        return false;
    }
    // Counted only once the request has gone out. OnReceiveViewIDBatch takes it off again when the
    // batch arrives.
    ++m_Allocator.OutstandingRequests();
    return true;
}

// ---------------------------------------------------------------- per frame

void NetworkManager::NetworkUpdate()
{
    if (m_Peer == nullptr)
        return;
    // While the queue is paused, packets wait inside the peer. The ping, tester and state sending
    // parts below still run.
    Packet* packet = m_QueueRunning ? m_Peer->Receive() : nullptr;
    // The flag is cleared before the failure is reported, so one missing pong leads to one message
    // and not one per frame.
    if (m_AwaitingNatPong && WallClock() - m_NatPongStart > kNatPongWaitSeconds)
    {
        m_AwaitingNatPong = false;
        LogError("Unable to connect internally to NAT target(s), no response.");
        FailedToConnect(kInternalDirectConnectFailed);
    }
    if (m_Tester)
        m_LastTestResult = m_Tester->Update();
    // One ping runs at a time, and the next request waits until the thread has ended. A finished
    // thread is still joined before it is started again.
    if (!m_PingRequests.empty() && !(m_PingStarted && m_PingThread.IsRunning()))
    {
        if (m_PingStarted)
            m_PingThread.StopAndJoin(false);
        PingTime* request = m_PingRequests.front();
        // Once popped, the request is no longer among those the destructor and ReleaseOnMainThread
        // release.
        m_PingRequests.pop_front();
        m_PingThread.SetName("OlvexPing");
        m_PingThread.Start(&PingEntry, request);
        m_PingStarted = true;
    }
    while (packet != nullptr)
    {
        uint8_t identifier = packet->length > 0 ? packet->data[0] : 0;
        // A timestamped packet starts with a marker byte and an 8-byte time, so the real
        // identifier is byte 9 and at least 10 bytes are needed. A shorter one keeps the timestamp
        // identifier and ends in Dispatch's unhandled case.
        if (identifier == RakNet::kMsgTimestamp && packet->length >= 10)
            identifier = packet->data[9];
        MasterServerInterface* master = GetMasterServer();
        // Packets from the master server skip Dispatch, so its connection events are not mistaken
        // for those of a player or game server.
        if (master != nullptr && packet->systemAddress == master->GetAddress())
            master->HandleMessage(*packet);
        else
            Dispatch(*packet, identifier);
        // The packet's memory goes back to the peer here, so handlers must copy what they want to
        // keep.
        m_Peer->DeallocatePacket(packet);
        // A script called by a handler may have paused the queue; the remaining packets then stay
        // in the peer for a later frame.
        if (!m_QueueRunning)
            break;
        packet = m_Peer->Receive();
    }
    // A handler may have ended the session during the loop, in which case there is nobody to send
    // state to.
    if (!m_Peer->IsActive())
        return;
    // An injected clock has priority over the time manager; with neither, time stands at 0.
    const double now = m_Clock ? m_Clock() : (TimeManagerInstance() ? TimeManagerInstance()->ElapsedRealtime() : 0.0);
    // At a rate of 15 and a last send at 10.0, the next round starts after about 10.067. A rate of
    // 0 or less turns sending off. A client passes the player test because InitializeClient adds
    // the server to its list.
    if (m_Sendrate > 0.0f && now > m_LastSendTime + 1.0 / m_Sendrate && !m_Players.empty())
    {
        ++m_StateSendRounds;
        const SystemAddress own = m_Peer->GetInternalID();
        // A copy: a script packing its state may change the list, or destroy views of it. A view
        // is used only while it is still listed (a destroyed one leaves the list first).
        const std::vector<NetworkView*> views = m_SynchronisedViews;
        for (NetworkView* view : views)
        {
            if (std::find(m_SynchronisedViews.begin(), m_SynchronisedViews.end(), view) == m_SynchronisedViews.end())
                continue;
            if ((m_SendingGroups >> (view->group & 31) & 1u) == 0)
                continue;
            // A client sends just the views it owns, and just to its server. The server takes each
            // view whoever owns it and passes the owner's address along.
            if (m_PeerType == kClient && view->ownerAddress == own)
                SendState(*view, m_ServerAddress, false);
            else if (m_PeerType == kServer)
                SendState(*view, view->ownerAddress, true);
        }
        // Stores the actual time, not the planned one, so a long frame delays later rounds and
        // does not cause a burst to catch up.
        m_LastSendTime = now;
    }
    RakSleep(0);
}

// ---------------------------------------------------------------- dispatch

void NetworkManager::Dispatch(Packet& packet, uint8_t identifier)
{
    const std::string sender = packet.systemAddress.ToString();
    switch (identifier)
    {
    case RakNet::kMsgInternalPing:
        return;
    // The peer finds the callback by name among those registered in the constructor. A non-null
    // result is the text of an error.
    case RakNet::kMsgRemoteCall:
        if (const char* error = m_Peer->HandleRPCPacket(packet.data, static_cast<int>(packet.length), packet.systemAddress))
            LogError("%s", error);
        return;
    // The same event comes from different systems, so address and role decide. A facilitator is
    // just noted by a server, while a client starts punching through NAT. A server asks its proxy
    // for the relay service. What remains is a client's link to its server or proxy, where the
    // handshake begins.
    case RakNet::kMsgConnectionAccepted:
        if (packet.systemAddress == m_FacilitatorAddress && m_PeerType == kServer)
            LogInfo("Connected to facilitator at %s\n", sender.c_str());
        else if (packet.systemAddress == m_FacilitatorAddress && m_NatInUse)
        {
            LogInfo("Connected to facilitator at %s\n", sender.c_str());
            LogInfo("Doing NAT punch through to %s using %s\n", m_NatTarget.ToString().c_str(),
                    m_FacilitatorAddress.ToString().c_str());
            m_NatClient.OpenNAT(m_NatTarget, m_FacilitatorAddress);
        }
        else if (packet.systemAddress == m_ProxyAddress && m_PeerType == kServer)
        {
            m_Scratch.Reset();
            m_Scratch.WriteU8(kNetProxyService);
            m_Scratch.WriteI32(1);
            SendScratch(m_ProxyAddress, "Failed to send relay service request to proxy server.");
        }
        else
            ClientHandshake(packet);
        return;
    case RakNet::kMsgConnectionAttemptFailed:
        LogError("The connection request to %s failed. Are you sure the server can be connected to?", sender.c_str());
        FailedToConnect(RakNet::kMsgConnectionAttemptFailed);
        return;
    case RakNet::kMsgAlreadyConnected:
        LogError("Failed to connect to %s because this system is already connected. This can occur when the network "
                 "connection is disconnected too quickly for the remote system to receive the disconnect "
                 "notification, for example when using Network.Disconnect(0).",
                 sender.c_str());
        FailedToConnect(RakNet::kMsgAlreadyConnected);
        return;
    case RakNet::kMsgNewIncomingConnection:
        // Tested before the role, because a test can run while this peer is no server, and the
        // branch below would then close the tester's connection.
        if (packet.systemAddress == m_TesterAddress)
        {
            m_LastTestResult = 2;
            if (m_Tester)
                m_Tester->ReachedByTester();
        }
        else if (m_PeerType == kServer)
            LogInfo("New connection established (%s)", sender.c_str());
        else
        {
            m_Peer->CloseConnection(packet.systemAddress, true);
            LogError("New incoming connection but not a server.");
        }
        return;
    case RakNet::kMsgNoFreeIncomingConnections:
        LogError("The system we attempted to connect to is not accepting new connections.");
        FailedToConnect(RakNet::kMsgNoFreeIncomingConnections);
        return;
    case RakNet::kMsgDisconnectionNotice:
    case RakNet::kMsgConnectionLost:
        HandleDisconnection(packet, identifier);
        return;
    case RakNet::kMsgPublicKeyMismatch:
        LogError("We preset an RSA public key which does not match what the system we connected to is using.");
        FailedToConnect(RakNet::kMsgPublicKeyMismatch);
        return;
    case RakNet::kMsgBanned:
        LogError("We are banned from the system we attempted to connect to.");
        FailedToConnect(RakNet::kMsgBanned);
        return;
    case RakNet::kMsgInvalidPassword:
        if (packet.systemAddress == m_ProxyAddress)
            LogError("The proxy server is using a password and has refused our connection because we did not set it "
                     "correctly.");
        else
            LogError("The remote system is using a password and has refused our connection because we did not set the "
                 "correct password.");
        FailedToConnect(RakNet::kMsgInvalidPassword);
        return;
    case RakNet::kMsgModifiedPacket:
        LogError("A packet has been tampered with in transit.");
        return;
    case kNetStateUpdate:
    case kNetInitialState:
        ReceiveState(packet.data, packet.length, packet.systemAddress);
        return;
    case kNetClientInit:
        InitializeClient(packet);
        return;
    case kNetRequestInit:
    {
        BitStream in(packet.data, packet.length);
        int32_t version = 0;
        // Skips the identifier byte. If the packet is too short for a version, it stays 0.
        in.IgnoreBits(8);
        in.ReadI32(version);
        AddNewClient(packet.systemAddress, packet.guid.ToString(), version, false);
        return;
    }
    case kNetFromProxy:
        HandleRelayed(packet);
        return;
    case kNetProxyService:
        HandleProxyService(packet);
        return;
    case RakNet::kMsgPong:
        ReportLogEntry(FormatToString("Received pong from %s", sender.c_str()).c_str(), 0, __FILE__, __LINE__,
                       kLogModeLog, 0, 0);
        HandleNatPong(packet);
        return;
    case RakNet::kMsgNatTargetNotConnected:
    case RakNet::kMsgNatTargetConnectionLost:
    case RakNet::kMsgNatPunchthroughFailed:
    case RakNet::kMsgNatPunchthroughSucceeded:
        HandleNat(packet, identifier);
        return;
    case kNetRemoveRPCs:
        HandleRemoveRPCs(packet);
        return;
    default:
        LogError("Unhandled message %d from %s", identifier, sender.c_str());
        return;
    }
}

// Introduces this client to the other side, which answers with the init message for
// InitializeClient. With a proxy the request names the final server and goes to the proxy; without
// one it carries just the protocol version.
void NetworkManager::ClientHandshake(Packet& packet)
{
    m_Scratch.Reset();
    if (m_UseProxy)
    {
        // The server's password is never forwarded: it would travel to the proxy in the clear.
        m_Scratch.WriteU8(kNetProxyInit);
        m_Scratch.WriteI32(1);
        WriteProxyAddress(m_Scratch, m_ServerAddress);
        m_Scratch.Write0();
        m_Scratch.WriteBit(m_NatInUse);
        m_Scratch.WriteI32(1);
        LogInfo("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
        SendScratch(m_ProxyAddress, "Failed to send client init to server.");
    }
    else
    {
        m_Scratch.WriteU8(kNetRequestInit);
        m_Scratch.WriteI32(kNetworkProtocolVersion);
        // From here on the server is known by the address that accepted the connection.
        // InitializeClient takes an init message from this address only, so it has to be set
        // before the reply can arrive.
        m_ServerAddress = packet.systemAddress;
        SendScratch(m_ServerAddress, "Failed to send client init to server.");
    }
    LogInfo("Connected to %s\n", packet.systemAddress.ToString().c_str());
}

void NetworkManager::AddNewClient(const SystemAddress& address, const std::string& guid, int version, bool proxied)
{
    // Only a server takes players, and one address is one player.
    if (m_PeerType != kServer)
    {
        LogError("Client initialization request received but this is not a server.");
        return;
    }
    if (FindPlayer(address) != nullptr)
    {
        LogError("Player at %s asked to be initialized again; ignored.", address.ToString().c_str());
        return;
    }
    // IDs count up and are not reused within a session, unlike slots. Buffered calls and view IDs
    // of a player who left are therefore not taken for those of a newcomer.
    const int player = ++m_LastPlayerID;
    LogDetail("Network protocol version %d connected", version);

    // Takes the lowest free slot, which keeps the per-view bit sets short. With slots used, free,
    // used it picks 1; with two used slots it grows the set and picks 2.
    size_t slot = 0;
    while (slot < m_UsedPlayerSlots.size() && m_UsedPlayerSlots.test(slot))
        ++slot;
    if (slot == m_UsedPlayerSlots.size())
        m_UsedPlayerSlots.resize(slot + 1);
    m_UsedPlayerSlots.set(slot, true);
    // The slot may have belonged to a player who left, so the old marks are overwritten: the
    // newcomer has received no initial state and has each view in scope.
    for (NetworkView* view : m_AllViews)
    {
        view->SetInitialStateSent(slot, false);
        view->SetScope(slot, true);
    }

    NetworkPlayerRecord record;
    record.playerID = player;
    record.slotIndex = static_cast<int>(slot);
    record.address = address;
    record.proxied = proxied;
    record.guidText = guid;
    m_Players.push_back(record);
    if (proxied)
        LogInfo("Registering new proxied client %s", address.ToString().c_str());

    const int batchSize = m_Allocator.GetBatchSize();
    // Rounds up to enough batches for the minimum. With 100 IDs and a batch size of 50 this is 99
    // / 50 + 1 = 2, with 101 it is 3. A batch size of 0 would divide by zero, so it gives one
    // batch.
    const int batches = (batchSize == 0 ? 0 : (m_MinimumViewIDs - 1) / batchSize) + 1;
    m_Scratch.Reset();
    if (proxied)
    {
        m_Scratch.WriteU8(kNetToProxy);
        WriteProxyAddress(m_Scratch, address);
    }
    // The order of these fields is the contract with InitializeClient: server ID, new player's ID,
    // batch size, batch count, then one index per batch. For a proxied client the relay header
    // comes in front and the rest stays the same.
    m_Scratch.WriteU8(kNetClientInit);
    m_Scratch.WriteI32(1);
    m_Scratch.WriteI32(m_PlayerID);
    m_Scratch.WriteI32(player);
    m_Scratch.WriteU32(static_cast<uint32_t>(batchSize));
    m_Scratch.WriteU32(static_cast<uint32_t>(batches));
    for (int i = 0; i < batches; ++i)
        m_Scratch.WriteU32(m_Allocator.AllocateBatch(player));
    LogDetail("Allocated %d batches of size %d for player %d", batches, batchSize, player);
    if (SendScratch(proxied ? m_ProxyAddress : address, "Failed to send initialization message to new client"))
        LogInfo("Sent initalization to player %d", player);
    // Sent after the init message on the same ordered channel, so the client knows its player ID
    // before the first old call reaches it.
    SendRPCBuffer(record);
    SendMessageToScripts(kOnPlayerConnected, player);
}

void NetworkManager::InitializeClient(Packet& packet)
{
    // Only the server this client connected to hands out its player id.
    const SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    // The connecting flag is cleared on success, so a second init message cannot change the player
    // ID of a running session. A default address is refused too, because it names no server.
    if (!m_Connecting || expected.IsUnassigned() || packet.systemAddress != expected)
    {
        LogError("A client initialization from %s was ignored: it is not the server we connected to.",
                 packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream in(packet.data, packet.length);
    uint8_t identifier = 0;
    int32_t one = 0, serverPlayer = 0, ownPlayer = 0;
    uint32_t batchSize = 0, batchCount = 0;
    in.ReadU8(identifier);
    // The count is checked against what the packet really holds, so with 64 bits left at most 2
    // batches are accepted and the loop below cannot run past the data. The size limit keeps the
    // later cast to int from turning negative.
    if (!in.ReadI32(one) || !in.ReadI32(serverPlayer) || !in.ReadI32(ownPlayer) || !in.ReadU32(batchSize) ||
        !in.ReadU32(batchCount) || batchCount > in.GetNumberOfUnreadBits() / 32 || batchSize > 0x7FFFFFFFu)
    {
        LogError("Malformed client initialization from %s ignored.", packet.systemAddress.ToString().c_str());
        return;
    }
    m_Allocator.Reset(static_cast<int>(batchSize), m_MinimumViewIDs, serverPlayer, ownPlayer);
    for (uint32_t i = 0; i < batchCount; ++i)
    {
        uint32_t index = 0;
        in.ReadU32(index);
        m_Allocator.AddBatch(index);
    }
    m_PlayerID = ownPlayer;
    // A client's list receives the server as a player, so lookups by address work for it and
    // NetworkUpdate finds somebody to send to. With a proxy the record carries the proxy's
    // address, where the packets come from.
    NetworkPlayerRecord server;
    server.playerID = serverPlayer;
    server.slotIndex = 0;
    server.address = packet.systemAddress;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendingGroups = 0xFFFFFFFFu;
    m_Connecting = false;
    // From now on messages for the server go to the proxy, and the sender checks on batches and
    // destroy calls compare with the proxy's address as well.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendMessageToScripts(kOnConnectedToServer, 0);
    LogInfo("Set player ID to %d\n", ownPlayer);
}

// Service connections are sorted out first, because the last two branches take the sender for a
// player or for the game server.
void NetworkManager::HandleDisconnection(Packet& packet, uint8_t identifier)
{
    const SystemAddress& from = packet.systemAddress;
    if (from == m_TesterAddress)
        return;
    // Former service addresses and the master server were never players. Without this test
    // RemovePlayer would log them as unknown clients.
    if (m_PeerType == kServer && (from == m_OldMasterServerAddress || from == m_PreviousFacilitatorAddress ||
                                  (GetMasterServer() != nullptr && from == GetMasterServer()->GetAddress())))
        return;
    if (m_PeerType == kServer && from == m_FacilitatorAddress)
    {
        if (m_Peer->Connect(from.ToString(false).c_str(), from.port, nullptr, 0, 12, 500))
            ReportLogEntry("Connection lost to NAT facilitator, reconnecting.\n", 0, __FILE__, __LINE__, kLogModeLog, 0,
                           0);
        else
            LogError("Failed to reconnect to NAT facilitator at %s\n", from.ToString().c_str());
        return;
    }
    if (from == m_ProxyAddress)
    {
        LogDetail("Lost connection to proxy server at %s", from.ToString().c_str());
        if (m_PeerType == kClient)
            SendMessageToScripts(kOnDisconnectedFromServer, identifier);
        return;
    }
    if (m_PeerType == kServer)
    {
        LogInfo("A client has disconnected from this server. Player ID %d, IP %s", FindPlayerID(packet.systemAddress),
                packet.systemAddress.ToString().c_str());
        RemovePlayer(packet.systemAddress);
        return;
    }
    ReportLogEntry("The server has disconnected from the client. Most likely the server has shut down.", 0, __FILE__,
                   __LINE__, kLogModeLog, 0, 0);
    // Scripts hear of the loss while the role and the player list still describe the ended
    // session.
    SendMessageToScripts(kOnDisconnectedFromServer, identifier);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

void NetworkManager::RemovePlayer(const SystemAddress& address)
{
    auto found = std::find_if(m_Players.begin(), m_Players.end(),
                              [&](const NetworkPlayerRecord& player) { return player.address == address; });
    if (found == m_Players.end())
    {
        LogError("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // The record stays in the list during the script message, so this mark makes SendToPlayers
    // skip the player if a script sends calls from its handler.
    found->disconnected = true;
    // The ID and slot are copied because the iterator may be invalid after the message. The second
    // search goes by ID, which belongs to one player for the whole session.
    const int player = found->playerID;
    const int slot = found->slotIndex;
    SendMessageToScripts(kOnPlayerDisconnected, player);
    m_UsedPlayerSlots.set(static_cast<size_t>(slot), false);
    // The message may have changed the list.
    found = std::find_if(m_Players.begin(), m_Players.end(),
                         [&](const NetworkPlayerRecord& record) { return record.playerID == player; });
    if (found != m_Players.end())
        m_Players.erase(found);
}

// ---------------------------------------------------------------- remote calls

void NetworkManager::RelayRPC(const char* name, int mode, const NetworkViewID& view, int group,
                              const uint64_t* timestamp, const SystemAddress& sender, const BitStream& arguments)
{
    LogDetail("Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (m_PeerType != kServer)
        return;
    // The server's own calls come from its own address; anybody else must be a player.
    const bool own = sender == m_Peer->GetInternalID();
    const int caller = own ? m_PlayerID : FindPlayerID(sender);
    if (caller == -1)
    {
        LogError("RPC '%s' from %s, which is not a connected player, was dropped", name, sender.ToString().c_str());
        return;
    }
    // The low two bits choose the receivers and bit 4 asks for buffering. Mode 6 is 4 + 2, so the
    // call is relayed and buffered; mode 4 is buffered without being relayed.
    const int receivers = mode & 3;
    if (receivers == 1 || receivers == 2)
        SendToPlayers(name, arguments, RakNet::HIGH_PRIORITY, sender, timestamp, group);
    // The call is stored with the caller's ID, view and group, which RemoveBufferedRPCs later
    // filters by. The arguments are written into a stream of the entry's own, as the entry
    // outlasts this call.
    if ((mode & 4) != 0)
    {
        BufferedRPC call;
        call.name = name;
        call.view = view;
        call.playerID = caller;
        call.group = group;
        call.arguments.WriteStream(arguments);
        m_RPCBuffer.push_back(std::move(call));
        LogInfo("Added RPC '%s' to buffer.", name);
    }
}

// The excluded address is normally the sender, who should not get its own call back. Players
// already leaving and those with the group switched off are skipped, and one failed send does not
// stop the others.
void NetworkManager::SendToPlayers(const char* name, const BitStream& arguments, RakNet::PacketPriority priority,
                                   const SystemAddress& excluded, const uint64_t* timestamp, int group)
{
    // A copy: a failed send logs, and a log callback must not change the list under the loop.
    const std::vector<NetworkPlayerRecord> players = m_Players;
    for (const NetworkPlayerRecord& player : players)
    {
        if (player.address == excluded || player.disconnected || (player.sendingGroups >> (group & 31) & 1u) == 0)
            continue;
        if (player.proxied)
        {
            // A proxied player cannot be addressed directly, so the call goes to the proxy with a
            // header that names the player it is meant for.
            BitStream header;
            header.WriteU8(kNetToProxy);
            WriteProxyAddress(header, player.address);
            if (!m_Peer->RPC(name, &arguments, priority, RakNet::RELIABLE_ORDERED, 0, m_ProxyAddress, false, timestamp,
                             header))
                LogError("Couldn't send RPC function '%s' through proxy\n", name);
            continue;
        }
        if (!m_Peer->RPC(name, &arguments, priority, RakNet::RELIABLE_ORDERED, 0, player.address, false, timestamp))
            LogError("Couldn't send RPC function '%s'\n", name);
    }
}

// Replays the buffer in the order the calls were added, so a late player builds up the same state
// step by step.
void NetworkManager::SendRPCBuffer(const NetworkPlayerRecord& player)
{
    // One timestamp for the whole replay: the newcomer sees the time of joining, not the time of
    // the original calls.
    const uint64_t now = RakNet::GetTime();
    for (const BufferedRPC& call : m_RPCBuffer)
    {
        if ((player.sendingGroups >> (call.group & 31) & 1u) == 0)
            continue;
        if (player.proxied)
        {
            BitStream header;
            header.WriteU8(kNetToProxy);
            WriteProxyAddress(header, player.address);
            if (!m_Peer->RPC(call.name.c_str(), &call.arguments, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                             m_ProxyAddress, false, &now, header))
                LogError("Couldn't send buffered RPCs to proxied client");
            continue;
        }
        if (!m_Peer->RPC(call.name.c_str(), &call.arguments, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                         player.address, false, &now))
            LogError("Couldn't send buffered RPCs to client");
    }
}

void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& view, uint32_t groupMask)
{
    if (m_PeerType == kServer)
    {
        RemoveBufferedRPCs(playerID, view, groupMask);
        return;
    }
    if (m_PeerType != kClient)
        return;
    // The layout has to match the reads in HandleRemoveRPCs: identifier, player ID, view ID, group
    // mask.
    m_Scratch.Reset();
    m_Scratch.WriteU8(kNetRemoveRPCs);
    m_Scratch.WriteI32(playerID);
    if (!view.Write(m_Scratch))
        return;
    m_Scratch.WriteU32(groupMask);
    if (m_Peer->Send(&m_Scratch, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ServerAddress, false))
        LogInfo("Sent remove RPCs player command to server");
    else
        LogError("Failed to send remove RPCs command to network");
}

// An entry goes only if the three filters agree. A zero view ID matches each view, a player ID of
// -1 each player, and the mask holds one bit per group: 5 covers groups 0 and 2.
void NetworkManager::RemoveBufferedRPCs(int playerID, const NetworkViewID& view, uint32_t groupMask)
{
    int removed = 0;
    for (auto call = m_RPCBuffer.begin(); call != m_RPCBuffer.end();)
    {
        const bool matches = (groupMask >> (call->group & 31) & 1u) != 0 && (view.IsZero() || call->view == view) &&
                             (playerID == -1 || call->playerID == playerID);
        if (!matches)
        {
            ++call;
            continue;
        }
        LogInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", call->name.c_str(),
                call->view.ToString().c_str(), call->playerID, call->group);
        // erase returns the entry after the removed one, so the loop must not step forward itself
        // or it would skip that entry.
        call = m_RPCBuffer.erase(call);
        ++removed;
    }
    LogInfo("%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::HandleRemoveRPCs(Packet& packet)
{
    if (m_PeerType != kServer)
        return;
    // A client removes only its own calls.
    const int sender = FindPlayerID(packet.systemAddress);
    BitStream in(packet.data, packet.length);
    uint8_t identifier = 0;
    int32_t playerID = 0;
    NetworkViewID view;
    uint32_t groupMask = 0;
    in.ReadU8(identifier);
    // An unknown sender, a truncated message or another player's ID is refused before the buffer
    // is touched. From client 3, the IDs 3 and -1 are accepted and 2 is not.
    if (sender == -1 || !in.ReadI32(playerID) || !view.Read(in) || !in.ReadU32(groupMask) ||
        (playerID != -1 && playerID != sender))
    {
        LogError("Remove RPCs command from %s was refused", packet.systemAddress.ToString().c_str());
        return;
    }
    // Uses the sender's ID, not the one in the message, so a -1 from a client means its own calls
    // and not those of each player.
    RemoveBufferedRPCs(sender, view, groupMask);
}

// ---------------------------------------------------------------- network destroy

void NetworkManager::SendNetworkDestroy(const NetworkViewID& id)
{
    BitStream arguments;
    if (!id.Write(arguments))
        return;
    // The server acts at once under its own address, which passes the ownership test. A client
    // just sends the request on, and a peer in neither role does nothing.
    if (m_PeerType == kServer)
        NetworkDestroy(id, m_Peer->GetInternalID(), arguments);
    else if (m_PeerType == kClient &&
             !m_Peer->RPC("__RPCNetworkDestroy", &arguments, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                          m_ServerAddress, false))
        LogError("Couldn't send RPC function '%s'\n", "__RPCNetworkDestroy");
}

void NetworkManager::OnNetworkDestroy(RakNet::RPCParameters* call)
{
    NetworkManager& self = *static_cast<NetworkManager*>(call->userData);
    // Turns a bit count into whole bytes by rounding up: 33 bits need 5 bytes.
    BitStream arguments(call->input, (call->numberOfBitsOfData + 7) / 8);
    NetworkViewID id;
    if (!id.Read(arguments))
    {
        self.LogError("Malformed Network.Destroy from %s ignored.", call->sender.ToString().c_str());
        return;
    }
    // Reading the ID moved the read position. It is set back because the same stream is passed on
    // to the other players.
    arguments.ResetReadPointer();
    self.NetworkDestroy(id, call->sender, arguments);
}

// Runs on both sides: the server checks the request, destroys the object and relays the call, and
// a client carries out what its server relays.
void NetworkManager::NetworkDestroy(const NetworkViewID& id, const SystemAddress& sender, const BitStream& arguments)
{
    LogDetail("Network destroying view ID '%s'", id.ToString().c_str());
    const bool own = sender == m_Peer->GetInternalID();
    // A client takes it only from its server; the server only from the view's owner.
    if (m_PeerType == kClient && sender != m_ServerAddress)
    {
        LogError("Network.Destroy of '%s' from %s, which is not the server, was ignored.", id.ToString().c_str(),
                 sender.ToString().c_str());
        return;
    }
    NetworkView* view = FindView(id);
    if (view == nullptr)
    {
        LogError("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                 id.ToString().c_str());
        return;
    }
    if (m_PeerType == kServer && !own && view->ownerAddress != sender)
    {
        LogError("Network.Destroy of '%s' from %s, which does not own it, was ignored.", id.ToString().c_str(),
                 sender.ToString().c_str());
        return;
    }
    // Read before the destroy, after which the view may no longer be usable.
    const int group = view->group;
    // Destroys the whole game object that holds the view, not just the view.
    DestroyObjectFromScript(PPtr<GameObject>(view->GetGameObjectPtr()).GetInstanceID(), 0.0f);
    if (m_PeerType == kServer)
        SendToPlayers("__RPCNetworkDestroy", arguments, RakNet::HIGH_PRIORITY, sender, nullptr, group);
}

// ---------------------------------------------------------------- batch calls

void NetworkManager::OnRequestViewIDBatch(RakNet::RPCParameters* call)
{
    NetworkManager& self = *static_cast<NetworkManager*>(call->userData);
    const int player = self.FindPlayerID(call->sender);
    if (self.m_PeerType != kServer || player == -1)
    {
        self.LogError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // The allocator notes the player as owner of the batch, which lets SetViewID find the owner of
    // an ID from it later.
    const uint32_t batch = self.m_Allocator.AllocateBatch(player);
    BitStream arguments;
    arguments.WriteU32(batch);
    if (self.m_Peer->RPC("__RPCReceiveViewIDBatch", &arguments, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                         call->sender, false))
        self.LogDetail("Sent batch %d of size %d to %d\n", batch, self.m_Allocator.GetBatchSize(), player);
    else
        self.LogError("Failed to send RPC batch to client!");
}

void NetworkManager::OnReceiveViewIDBatch(RakNet::RPCParameters* call)
{
    NetworkManager& self = *static_cast<NetworkManager*>(call->userData);
    BitStream in(call->input, (call->numberOfBitsOfData + 7) / 8);
    uint32_t batch = 0;
    // The bit count is tested separately because rounding up hides a short payload: 31 bits also
    // give 4 bytes. A batch is accepted from the server's address alone.
    if (call->numberOfBitsOfData < 32 || !in.ReadU32(batch) || call->sender != self.m_ServerAddress)
    {
        self.LogError("Failed receiving RPC batch index");
        return;
    }
    self.m_Allocator.AddBatch(batch);
    // Balances the increment made in RequestViewIDBatch when the request was sent.
    --self.m_Allocator.OutstandingRequests();
}

// Can return null when the manager does not exist. The slot number has to match the place where
// the global managers keep it.
NetworkManager* GetNetworkManager()
{
    constexpr int kNetworkManagerSlot = 13;
    return static_cast<NetworkManager*>(GetGameManagerIfExists(kNetworkManagerSlot));
}

// Makes the view class and both manager classes known to the engine together with their producing
// functions and sizes, and marks this part of the managed API as present.
void PublishPeerNetworkingClasses()
{
    PublishNetworkViewClass();
    SetManagedApiAreaPresent(ManagedApiArea::PeerNetworking, true);
    PublishClassCallbacks(kClassID_NetworkManager, &ProduceObject<NetworkManager>, sizeof(NetworkManager),
                          nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_MasterServerInterface, &ProduceObject<MasterServerInterface>,
                          sizeof(MasterServerInterface), nullptr, nullptr, nullptr);
}
