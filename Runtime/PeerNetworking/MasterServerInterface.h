#pragma once
// MasterServerInterface: a server announces itself on a master server (one row of a table per
// game type in the master server's lightweight database) and a client asks it for the hosts of
// a game type. Registration and updates go out through the network manager's peer, so the master
// server sees the game's own port; queries use a peer of the interface's own. Results reach
// scripts as engine messages.
//
// The master server is an outside program, reached only at a numeric loopback address (no name
// is ever looked up); where none runs, connecting fails as with any unreachable host.
//
// Owns: its own peer and both database clients.
// Threads: main thread only.

#include "Platform/RakNet/LightweightDatabase.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/PeerNetworking/NetworkMessages.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class NetworkManager;
struct MessageIdentifier;

struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> ip;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// Master-server messages besides the kit's (first byte).
enum MasterServerMessage : uint8_t
{
    kMasterRegistrationIdentifier = 200,
    kMasterRedirect = 201,
    kMasterText = 202,
};

class MasterServerInterface : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_MasterServerInterface;
    static constexpr uint16_t kDefaultPort = 23466;
    MasterServerInterface(int memoryLabel, ObjectCreationMode mode);
    ~MasterServerInterface() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "MasterServerInterface"; }
    void ReleaseOnMainThread() override;
    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    void QueryHostList() { QueryHostList(m_GameType); }
    void CloseOwnConnection();
    // Packets from the master server, from the network manager's peer or the own one.
    void HandleMessage(RakNet::Packet& packet);

    const RakNet::SystemAddress& GetAddress() const { return m_Address; }
    // A numeric IPv4 text ("a.b.c.d"); 0.0.0.0 means "resolve the default host".
    void SetAddress(const char* host, uint16_t port);
    void SetDefaultHost(const char* host) { m_DefaultHost = host; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    int GetRegistrationIdentifier() const { return m_Identifier; }
    bool IsRegistered() const { return m_Registered; }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    RakNet::RakPeerInterface& GetOwnPeer() { return *m_Peer; }
    const RakNet::LightweightDatabaseClient& GetRegistrationClient() const { return *m_RegistrationClient; }
    const RakNet::LightweightDatabaseClient& GetQueryClient() const { return m_QueryClient; }

    // The host's IPv4 interface addresses as text, loopback left out, at most ten.
    static std::vector<std::string> InterfaceAddresses();

    // Test seams: the manager it works with (by default the one in slot 13), where script
    // messages go, and the clock (seconds).
    void SetNetworkManager(NetworkManager* manager) { m_Manager = manager; }
    using MessageSink = NetworkMessageSink;
    void SetMessageSink(MessageSink sink) { m_MessageSink = std::move(sink); }
    void SetClock(std::function<time_t()> clock) { m_Clock = std::move(clock); }

private:
    NetworkManager* Manager() const;
    time_t Now() const;
    bool ResolveAddress();
    // True when the manager's peer is connected to the master server; else starts connecting.
    bool EnsureConnection();
    bool RebuildRow();
    void SendRow(bool withIdentifier);
    void ParseHostList(RakNet::Packet& packet);
    void SendMessageToScripts(const MessageIdentifier& message, int argument);

    RakNet::RakPeerInterface* m_Peer = nullptr;
    RakNet::LightweightDatabaseClient m_QueryClient;
    std::unique_ptr<RakNet::LightweightDatabaseClient> m_RegistrationClient;
    bool m_RegistrationPending = false;
    bool m_QueryPending = false;
    bool m_UpdatePending = false;
    std::string m_GameType, m_GameName, m_Comment;
    std::vector<HostData> m_HostList;
    int m_Identifier = -1;
    bool m_Registered = false;
    time_t m_LastUpdate = 0;
    RakNet::SystemAddress m_Address;
    uint8_t m_Version[3] = {2, 0, 0};
    int m_UpdateRate = 10;
    std::vector<RakNet::DatabaseCell> m_Row;
    bool m_DedicatedServer = false;
    time_t m_LastActivity = 0;
    std::string m_DefaultHost = "127.0.0.1";
    NetworkManager* m_Manager = nullptr;
    MessageSink m_MessageSink;
    std::function<time_t()> m_Clock;
};
