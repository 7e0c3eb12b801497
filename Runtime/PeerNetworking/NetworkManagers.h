#pragma once
// The peer-networking area's global managers.
//
// NetworkManager owns the one kit peer of the peer networking layer: whether this process is a
// server, a client or neither, the connected players, the view-ID batches, the handshake that
// turns a connection into a player, and the per-frame receive and dispatch. What happens reaches
// scripts as engine messages and the log at the manager's debug level.
//
// Owns: the peer (made at construction, destroyed with the manager) and the player records;
// views are their owners' and only listed here.
// Threads: main thread only; the kit's network thread never calls in.
// Failures: logged at the debug level; the state stays as it was and nothing is retried.

#include "Platform/RakNet/RakPeerInterface.h"
#include "Runtime/Objects/DynamicBitset.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Serialize/StoredMap.h"
#include "Runtime/PeerNetworking/MasterServerInterface.h"
#include "Runtime/PeerNetworking/NetworkMessages.h"
#include "Runtime/PeerNetworking/NetworkView.h"
#include "Runtime/PeerNetworking/PeerServices.h"
#include "Runtime/PeerNetworking/StatePacker.h"
#include "Runtime/PeerNetworking/ViewIDBatches.h"

#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

struct MessageIdentifier;

// The engine's own messages on the peer's wire (first byte).
enum NetworkMessage : uint8_t
{
    kNetStateUpdate = 127,
    kNetInitialState = 128,
    kNetClientInit = 129,
    kNetRemoveRPCs = 130,
    kNetRequestInit = 131,
    kNetProxyInit = 132,
    kNetProxiedState = 133,
    kNetToProxy = 134,
    kNetFromProxy = 135,
    kNetProxyService = 136,
};

struct NetworkPlayerRecord
{
    int playerID = -1;
    int slotIndex = 0;
    RakNet::SystemAddress address;
    uint32_t receivingGroups = 0xFFFFFFFFu;
    uint32_t sendingGroups = 0xFFFFFFFFu;
    bool disconnected = false;
    bool proxied = false;
    std::string guidText;
};

// The asset GUID a network instantiation names its prefab by.
struct NetworkAssetGUID
{
    uint32_t data[4] = {};
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
    // The first word is the most significant.
    bool operator<(const NetworkAssetGUID& other) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != other.data[i])
                return data[i] < other.data[i];
        return false;
    }
    bool operator==(const NetworkAssetGUID& other) const { return !(*this < other) && !(other < *this); }
};

struct NetworkAssetPrefab
{
    NetworkAssetGUID first;
    PPtr<GameObject> second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second", 1);
    }
};

// A call the server keeps and replays to every player that joins later.
struct BufferedRPC
{
    std::string name;
    NetworkViewID view;
    int playerID = -1;
    int group = 0;
    RakNet::BitStream arguments;
};

class NetworkManager : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_NetworkManager;
    enum PeerType
    {
        kDisconnected = 0,
        kServer = 1,
        kClient = 2,
    };
    // Connection errors reported with OnFailedToConnect besides the kit's own identifiers.
    enum ConnectionError
    {
        kInternalDirectConnectFailed = -5,
        kIncorrectParameters = -3,
        kCreateSocketOrThreadFailure = -2,
    };

    NetworkManager(int memoryLabel, ObjectCreationMode mode);
    ~NetworkManager() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "NetworkManager"; }
    void ReleaseOnMainThread() override;
    void ResetToDefaults() override;
    bool IsIgnoredByUnusedAssetCollector() const override { return true; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.Transfer(m_DebugLevel, "m_DebugLevel");
        transfer.Transfer(m_Sendrate, "m_Sendrate");
        transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
    }
    void AwakeAfterLoad(int awakeMode) override;

    // The prefabs network instantiation may create, by asset GUID (kept in GUID order).
    void SetAssetPrefab(const NetworkAssetGUID& guid, GameObject* prefab);
    PPtr<GameObject> FindPrefab(const NetworkAssetGUID& guid) const;
    // The GUID of a prefab, from the table rebuilt after load; false when it has none.
    bool FindAsset(InstanceID prefab, NetworkAssetGUID& guid) const;
    const StoredMap<NetworkAssetPrefab>& GetAssetToPrefab() const { return m_AssetToPrefab; }

    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    // Starts serving on 127.0.0.1:port (0 picks one): peer type 1, own player id 0, and
    // OnServerInitialized. Returns 0, or the connection error.
    int InitializeServer(int connections, int port, const char* password = nullptr);
    // Starts a client connection; 0, or -3 when the kit refuses the attempt.
    int Connect(const char* host, int port, const char* password = nullptr);
    void Disconnect(int timeoutMs, bool resetSecurity);

    int GetPeerType() const { return m_PeerType; }
    int GetPlayerID() const { return m_PlayerID; }
    const std::vector<NetworkPlayerRecord>& GetPlayers() const { return m_Players; }
    int FindPlayerID(const RakNet::SystemAddress& address) const;
    NetworkPlayerRecord* FindPlayer(const RakNet::SystemAddress& address);
    bool IsGroupEnabledForSending(const RakNet::SystemAddress& address, int group) const;
    NetworkView* FindView(const NetworkViewID& id) const;
    int GetInternalPort() const;
    bool IsPasswordProtected() const;
    RakNet::RakPeerInterface& GetPeer() { return *m_Peer; }
    ViewIDBatchAllocator& GetViewIDAllocator() { return m_Allocator; }
    const DynamicBitset& GetUsedPlayerSlots() const { return m_UsedPlayerSlots; }
    // Asks the server for one more batch (a client).
    bool RequestViewIDBatch();

    // Remote calls. Mode bits 0-1: 0 the server, 1 everybody else, 2 everybody, 3 nobody; bit 2
    // buffers the call. Only a server forwards and buffers.
    void RelayRPC(const char* name, int mode, const NetworkViewID& view, int group, const uint64_t* timestamp,
                  const RakNet::SystemAddress& sender, const RakNet::BitStream& arguments);
    // Calls every player but the excluded address whose sending groups hold the group.
    void SendToPlayers(const char* name, const RakNet::BitStream& arguments, RakNet::PacketPriority priority,
                       const RakNet::SystemAddress& excluded, const uint64_t* timestamp, int group);
    // Player -1 and a zero view match every call; the mask selects groups. A client asks the
    // server, which removes only the client's own calls.
    void RemoveRPCs(int playerID, const NetworkViewID& view, uint32_t groupMask);
    const std::list<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    // A script's remote call on a view: the method of that name runs on the scripts of the
    // view's game object at the receivers the mode names (the caller too with mode 2; a server
    // calling the server runs it itself). The parameters are packed as the method declares them.
    bool SendRPC(NetworkView& view, const char* name, int mode, const RakNet::BitStream& parameters);
    // Network instantiation: the prefab (one of the prefab table's) is instantiated here at the
    // pose, its views named by identifiers from this process's batches, and on every other peer
    // through the buffered "__RPCNetworkInstantiate" call. Null when not connected, when the
    // prefab is not in the table or when the batches are used up (more are asked for).
    GameObject* Instantiate(GameObject& prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    // Destroys the view's game object everywhere: a client asks the server, which destroys it
    // and tells every other player.
    void SendNetworkDestroy(const NetworkViewID& id);

    // State synchronisation. Broadcast sends to every player but the target (the owner); without
    // it, to the target only.
    void SendState(NetworkView& view, const RakNet::SystemAddress& target, bool broadcast);
    void SetScope(NetworkView& view, int slot, bool inScope);

    // The view lists: synchronised views, the others, and all.
    void RegisterView(NetworkView& view);
    void UnregisterView(NetworkView& view);
    const std::vector<NetworkView*>& GetAllViews() const { return m_AllViews; }
    // Whether the view is in this manager's lists (a destroyed view has left them).
    bool IsListed(const NetworkView& view) const;
    // Names the view's identifier; its owner address and scope follow from it.
    void SetViewID(NetworkView& view, const NetworkViewID& id);

    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    int GetMinimumViewIDs() const { return m_MinimumViewIDs; }
    void SetMinimumViewIDs(int count) { m_MinimumViewIDs = count; }
    // State-send rounds run so far (each one at most every 1 / send rate seconds).
    int GetStateSendRounds() const { return m_StateSendRounds; }

    // Where engine messages go; by default to every active game object.
    using MessageSink = NetworkMessageSink;
    void SetMessageSink(MessageSink sink) { m_MessageSink = std::move(sink); }
    // The proxy: a server registers with it and reaches proxied clients through it; a client
    // connects to its server through it. Addresses are numeric; 0 means the default host.
    void SetUseProxy(bool use) { m_UseProxy = use; }
    void SetProxyAddress(const char* host, uint16_t port);
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    const RakNet::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    // NAT punch-through through the facilitator, to the server with the target GUID; whatever
    // connects by GUID sets the target and connects to the facilitator.
    void SetNatTarget(const RakNet::RakNetGUID& target);
    // Waits for a pong from the NAT target's own address: the first to come is connected to
    // with the server password; none within 5 s (wall clock) fails the connection with -5.
    // Whatever connects by GUID starts the wait; nothing here does.
    static constexpr time_t kNatPongWaitSeconds = 5;
    void AwaitNatPong();
    bool IsAwaitingNatPong() const { return m_AwaitingNatPong; }
    void SetFacilitatorAddress(const char* host, uint16_t port);
    const RakNet::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void ChangeFacilitator(const RakNet::SystemAddress& address);
    const RakNet::NatPunchthroughClient& GetNatClient() const { return m_NatClient; }
    // A master server whose disconnection a server ignores (the one before a redirect).
    void SetOldMasterServerAddress(const RakNet::SystemAddress& address) { m_OldMasterServerAddress = address; }
    // The connection tester: a test starts when none runs; the answer is the last result.
    void SetTesterAddress(const char* host, uint16_t port);
    int TestConnection(bool natTypeTest);
    ConnectionTester* GetConnectionTester() { return m_Tester.get(); }
    int GetLastTestResult() const { return m_LastTestResult; }
    // Ping requests run one at a time on the ping worker; the manager keeps a reference until
    // the worker has it.
    void QueuePing(PingTime* request);
    // The wall clock of the tester's and the NAT pong's time-outs, in seconds.
    void SetWallClock(std::function<time_t()> clock) { m_WallClock = std::move(clock); }

    // The master-server interface it hands master-server packets to; by default slot 14's.
    void SetMasterServer(MasterServerInterface* master) { m_MasterServer = master; }
    MasterServerInterface* GetMasterServer() const;
    int GetMaxConnections() const { return m_MaxConnections; }
    bool IsUsingNat() const { return m_NatInUse; }
    // The real-time clock of the send rate, in seconds; by default the time manager's.
    void SetClock(std::function<double()> clock) { m_Clock = std::move(clock); }

    void LogError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void LogInfo(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void LogDetail(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    void Dispatch(RakNet::Packet& packet, uint8_t identifier);
    void ClientHandshake(RakNet::Packet& packet);
    void InitializeClient(RakNet::Packet& packet);
    void HandleDisconnection(RakNet::Packet& packet, uint8_t identifier);
    void RemovePlayer(const RakNet::SystemAddress& address);
    void SendMessageToScripts(const MessageIdentifier& message, int argument);
    void SendRPCBuffer(const NetworkPlayerRecord& player);
    void RemoveBufferedRPCs(int playerID, const NetworkViewID& view, uint32_t groupMask);
    void HandleRemoveRPCs(RakNet::Packet& packet);
    void ReceiveState(const uint8_t* data, size_t length, const RakNet::SystemAddress& sender);
    void AddNewClient(const RakNet::SystemAddress& sender, const std::string& guid, int version, bool proxied);
    void HandleRelayed(RakNet::Packet& packet);
    void HandleProxyService(RakNet::Packet& packet);
    void HandleNat(RakNet::Packet& packet, uint8_t identifier);
    void HandleNatPong(RakNet::Packet& packet);
    time_t WallClock() const;
    bool ResolveService(RakNet::SystemAddress& address, const char* failure);
    static void WriteProxyAddress(RakNet::BitStream& out, const RakNet::SystemAddress& address);
    static bool ReadProxyAddress(RakNet::BitStream& in, RakNet::SystemAddress& address);
    bool SendToProxied(const RakNet::SystemAddress& player, const RakNet::BitStream& message,
                       RakNet::PacketReliability reliability);
    static void* PingEntry(void* request);
    void ResetServiceAddresses();
    // Packs (or unpacks) the observed object's values; false when its kind is not synchronised.
    bool SerializeObserved(NetworkView& view, Object& observed, StatePacker& packer, bool apply,
                           const struct RemoteCallInfo& info);
    bool BuildStateMessage(NetworkView& view, uint8_t identifier, bool delta, const uint8_t* previous, int previousSize,
                           dynamic_array<uint8_t>& record, bool& wroteData);
    void SendStateMessage(const std::vector<NetworkPlayerRecord>& receivers, RakNet::PacketReliability reliability,
                          const char* failure);
    void FailedToConnect(int error);
    bool SendScratch(const RakNet::SystemAddress& to, const char* failure);
    static void OnRequestViewIDBatch(RakNet::RPCParameters* call);
    static void OnReceiveViewIDBatch(RakNet::RPCParameters* call);
    static void OnNetworkDestroy(RakNet::RPCParameters* call);
    static void OnNetworkInstantiate(RakNet::RPCParameters* call);
    static void OnScriptRPC(RakNet::RPCParameters* call);
    // Runs an arriving (or own) call of the stream's view on its scripts.
    void RunScriptRPC(const char* name, RakNet::BitStream& call, const uint64_t* timestamp);
    GameObject* NetworkInstantiate(RakNet::BitStream& arguments, const RakNet::SystemAddress& sender,
                                   const uint64_t* timestamp);
    void NetworkDestroy(const NetworkViewID& id, const RakNet::SystemAddress& sender, const RakNet::BitStream& arguments);

    int m_DebugLevel = 0;
    float m_Sendrate = 15.0f;
    StoredMap<NetworkAssetPrefab> m_AssetToPrefab;
    std::map<InstanceID, NetworkAssetGUID> m_PrefabToAsset;

    bool m_QueueRunning = true;
    double m_LastSendTime = -1.0;
    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_LastPlayerID = 0;
    int m_MinimumViewIDs = 100;
    RakNet::RakPeerInterface* m_Peer = nullptr;
    RakNet::BitStream m_Scratch;
    RakNet::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::vector<NetworkView*> m_SynchronisedViews, m_OtherViews, m_AllViews;
    std::vector<NetworkPlayerRecord> m_Players;
    std::list<BufferedRPC> m_RPCBuffer;
    ViewIDBatchAllocator m_Allocator;
    uint32_t m_SendingGroups = 0;
    bool m_Connecting = false;
    DynamicBitset m_UsedPlayerSlots{kMemNetwork};
    RakNet::SystemAddress m_TesterAddress;
    int m_MaxConnections = 0;
    int m_StateSendRounds = 0;
    MessageSink m_MessageSink;
    std::function<double()> m_Clock;
    MasterServerInterface* m_MasterServer = nullptr;
    bool m_UseProxy = false;
    RakNet::SystemAddress m_ProxyAddress;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    bool m_NatInUse = false;
    RakNet::NatPunchthroughClient m_NatClient;
    RakNet::RakNetGUID m_NatTarget;
    bool m_AwaitingNatPong = false;
    time_t m_NatPongStart = 0;
    RakNet::SystemAddress m_FacilitatorAddress;
    RakNet::SystemAddress m_PreviousFacilitatorAddress;
    RakNet::SystemAddress m_OldMasterServerAddress;
    std::unique_ptr<ConnectionTester> m_Tester;
    int m_LastTestResult = -1;
    Thread m_PingThread;
    bool m_PingStarted = false;
    std::list<PingTime*> m_PingRequests;
    std::function<time_t()> m_WallClock;
    std::string m_DefaultServiceHost = "127.0.0.1";
};

// The manager in slot 13, or null.
NetworkManager* GetNetworkManager();

// Publishes the area's class factories; start-up calls it before the class registration list.
void PublishPeerNetworkingClasses();

// Registers the natives of the managed Network class.
void RegisterPeerNetworkingInternalCalls();
