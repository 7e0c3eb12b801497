/*
 * Announces a running game as one row in a master server's database and fetches other games' rows
 * from it. Registration and host updates travel through the network manager's peer, queries
 * through a peer created here. Sending needs a connection, so a request made without one only sets
 * a pending flag, and HandleMessage carries it out when the acceptance packet arrives.
 * NetworkUpdate repeats host updates, closes the query peer once it is idle and drains its
 * packets. The game type is one member used by both registration and queries.
 */
#include "Runtime/PeerNetworking/MasterServerInterface.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PeerNetworking/NetworkMessages.h"
#include "Runtime/PeerNetworking/NetworkManagers.h"
#include "Services/Logging/Logging.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

using RakNet::DatabaseCell;
using RakNet::Packet;
using RakNet::SystemAddress;

namespace
{

constexpr size_t kAddressSlot = 16;
constexpr size_t kMaxAddresses = 10;

void LogError(const std::string& text) { ReportLogEntry(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0); }
void LogLine(const std::string& text) { ReportLogEntry(text.c_str(), 0, __FILE__, __LINE__, kLogModeLog, 0, 0); }

// Numbers are compared exactly, not within a tolerance. RebuildRow relies on this to decide
// whether an update is worth sending.
bool SameCell(const DatabaseCell& a, const DatabaseCell& b)
{
    return a.present == b.present && a.kind == b.kind && a.number == b.number && a.text == b.text &&
           a.binary == b.binary;
}

} // namespace

MasterServerInterface::MasterServerInterface(int memoryLabel, ObjectCreationMode mode)
    : GlobalGameManager(memoryLabel, mode)
{
    m_Peer = RakNet::RakPeerInterface::GetInstance();
    m_RegistrationClient = std::make_unique<RakNet::LightweightDatabaseClient>();
    // Zero marks the address as unresolved, so ResolveAddress fills it from the default host at
    // first use.
    m_Address.binaryAddress = 0;
    m_Address.port = kDefaultPort;
    // Starts the idle time that NetworkUpdate measures; without it the first check would count
    // from zero.
    m_LastActivity = Now();
}

MasterServerInterface::~MasterServerInterface()
{
    // The peer is already null here if ReleaseOnMainThread ran, so it is not destroyed twice.
    if (m_Peer != nullptr)
        RakNet::RakPeerInterface::DestroyInstance(m_Peer);
}

void MasterServerInterface::ReleaseOnMainThread()
{
    // The manager's peer holds a plain pointer to the registration client, so it is detached
    // before this object, which owns the client, goes away.
    if (NetworkManager* manager = Manager())
        manager->GetPeer().DetachPlugin(m_RegistrationClient.get());
    if (m_Peer != nullptr)
    {
        RakNet::RakPeerInterface::DestroyInstance(m_Peer);
        m_Peer = nullptr;
    }
    GlobalGameManager::ReleaseOnMainThread();
}

// An explicitly set manager wins over the global one. The result can be null, so callers test it
// before use.
NetworkManager* MasterServerInterface::Manager() const
{
    if (m_Manager != nullptr)
        return m_Manager;
    return GetNetworkManager();
}

time_t MasterServerInterface::Now() const { return m_Clock ? m_Clock() : std::time(nullptr); }

void MasterServerInterface::SendMessageToScripts(const MessageIdentifier& message, int argument)
{
    SendNetworkMessage(m_MessageSink, message, argument);
}

void MasterServerInterface::SetAddress(const char* host, uint16_t port)
{
    SystemAddress address;
    if (host != nullptr && address.FromString(host, port))
        m_Address = address;
    m_Address.port = port;
}

bool MasterServerInterface::ResolveAddress()
{
    if (m_Address.binaryAddress != 0)
        return true;
    // Numeric addresses only: nothing is looked up by name.
    SystemAddress resolved;
    if (!resolved.FromString(m_DefaultHost.c_str(), m_Address.port))
    {
        LogError("Cannot resolve master server address, you must be connected to the internet before using it or set "
                 "the address to something accessible to you.");
        return false;
    }
    // Only the address is taken over; the port in m_Address was already the one passed to the
    // parse.
    m_Address.binaryAddress = resolved.binaryAddress;
    return true;
}

// False means either a failure or a connection just begun, and m_RegistrationPending tells them
// apart: it is set here only after Connect has succeeded. Callers return on false and leave the
// rest to HandleMessage.
bool MasterServerInterface::EnsureConnection()
{
    NetworkManager* manager = Manager();
    if (manager == nullptr || !ResolveAddress())
        return false;
    RakNet::RakPeerInterface& peer = manager->GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_Address))
        return true;
    if (!peer.Connect(m_Address.ToString(false).c_str(), m_Address.port, nullptr, 0, 12, 500))
    {
        LogError("Internal error while attempting to connect to master server\n");
        SendMessageToScripts(kOnFailedToConnectToMasterServer, NetworkManager::kInternalDirectConnectFailed);
        return false;
    }
    manager->LogInfo("Attempting to connect to master server at %s:%d", m_Address.ToString(false).c_str(),
                     m_Address.port);
    // Set for host updates as well as registrations. When the connection is accepted,
    // HandleMessage registers again from the stored game type, name and comment.
    m_RegistrationPending = true;
    return false;
}

std::vector<std::string> MasterServerInterface::InterfaceAddresses()
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        ConsolePrintf("Error getting interface addresses: %s\n", std::strerror(errno));
        return addresses;
    }
    for (ifaddrs* entry = list; entry != nullptr && addresses.size() < kMaxAddresses; entry = entry->ifa_next)
    {
        // Entries may come without an address, so the pointer is tested before its family is read.
        // Interfaces that are down and non-IPv4 entries are passed over and do not count towards
        // the limit of ten.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr)
        {
            ConsolePrintf("%s: inet_ntop failed!\n", entry->ifa_name);
            continue;
        }
        if (std::strcmp(text, "127.0.0.1") != 0)
            addresses.push_back(text);
    }
    freeifaddrs(list);
    return addresses;
}

// Builds the row from the manager's present state and stores it only if it differs from the last
// one, returning whether it did. The manager must not be null; RegisterHost and SendHostUpdate
// check that first.
bool MasterServerInterface::RebuildRow()
{
    NetworkManager& manager = *Manager();
    const std::vector<std::string> addresses = InterfaceAddresses();
    if (addresses.empty())
        LogError("Could not retrieve internal IP address. Host registration failed.");
    // Slots start zeroed and at most 15 bytes are copied into each, so every text stays
    // terminated. Two addresses give 32 bytes, the second starting at byte 16.
    std::vector<uint8_t> slots(addresses.size() * kAddressSlot, 0);
    for (size_t i = 0; i < addresses.size(); ++i)
        std::memcpy(slots.data() + i * kAddressSlot, addresses[i].data(), std::min(addresses[i].size(), kAddressSlot - 1));
    // A host that is not a dedicated server also plays, so it counts itself: with 3 connected
    // players and a maximum of 7 connections the row says 4 of 8; a dedicated server says 3 of 7.
    const int self = m_DedicatedServer ? 0 : 1;
    // The order matters: RegisterHost logs cells 2, 3 and 4 by index, and ParseHostList expects
    // these columns in the same sequence.
    std::vector<DatabaseCell> row = {
        DatabaseCell::Number("NAT", manager.IsUsingNat() ? 1 : 0),
        DatabaseCell::Text("Game name", m_GameName),
        DatabaseCell::Number("Connected players", static_cast<double>(manager.GetPlayers().size()) + self),
        DatabaseCell::Number("Player limit", manager.GetMaxConnections() + self),
        DatabaseCell::Number("Password protected", manager.IsPasswordProtected() ? 1 : 0),
        DatabaseCell::Binary("IP address", slots.data(), slots.size()),
        DatabaseCell::Number("Port", manager.GetInternalPort()),
        DatabaseCell::Text("Comment", m_Comment),
    };
    bool changed = row.size() != m_Row.size();
    for (size_t i = 0; !changed && i < row.size(); ++i)
        changed = !SameCell(row[i], m_Row[i]);
    // The comparison has to be finished before this, since the move empties the local row.
    if (changed)
        m_Row = std::move(row);
    return changed;
}

// Sends the stored row, so RebuildRow must have run before. Without an identifier, zero is passed
// in its place. The time noted here drives both the two-second limit in RegisterHost and the
// update interval in NetworkUpdate.
void MasterServerInterface::SendRow(bool withIdentifier)
{
    m_LastUpdate = Now();
    m_RegistrationClient->UpdateRow(m_GameType.c_str(), m_Version, withIdentifier,
                                    withIdentifier ? static_cast<uint32_t>(m_Identifier) : 0u, m_Row, m_Address);
    m_Registered = true;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // Drops the call silently while a registration waits for its connection, or within two seconds
    // of the last row sent. With a row sent at second 100, a call at 101 is ignored and one at 102
    // goes on.
    if (m_RegistrationPending || Now() - m_LastUpdate < 2)
        return;
    NetworkManager* manager = Manager();
    if (gameType.empty())
    {
        LogError("Empty game type given during host registration, aborting");
        SendMessageToScripts(kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        LogError("Empty game name given during host registration, aborting");
        SendMessageToScripts(kOnMasterServerEvent, 1);
        return;
    }
    // An internal port of zero is taken to mean that no server is running. Scripts get the reason
    // as the event's argument: 0 for the game type, 1 for the name, 2 for this.
    if (manager == nullptr || manager->GetInternalPort() == 0)
    {
        LogError("It's not possible to register a host until it is running.");
        SendMessageToScripts(kOnMasterServerEvent, 2);
        return;
    }
    // Stored before the connection is tried, because HandleMessage reads them back from the
    // members if the registration has to wait.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    manager->GetPeer().AttachPlugin(m_RegistrationClient.get());
    if (!EnsureConnection())
        return;
    // The result is ignored on purpose of registering: the row is sent even if nothing in it
    // changed, and without an identifier.
    RebuildRow();
    SendRow(false);
    const NetworkManager& m = *manager;
    m.LogInfo("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, "
              "\"%s\"",
              m.IsUsingNat() ? "" : "non-", m_GameName.c_str(), static_cast<int>(m_Row[2].number),
              static_cast<int>(m_Row[3].number), m_Row[4].number != 0 ? "password protected" : "not password protected",
              m_Comment.c_str());
}

void MasterServerInterface::SendHostUpdate()
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return;
    if (m_UpdatePending)
    {
        manager->LogInfo("Still waiting for a master server reponse to another host update, ignoring this update.");
        return;
    }
    if (!EnsureConnection())
    {
        // If a connection was started, the update waits along with the registration. If connecting
        // failed outright and no registration was pending, the flag stays false, so a later call
        // can try again.
        m_UpdatePending = m_RegistrationPending;
        return;
    }
    // An unchanged row sends nothing. This also covers the call HandleMessage makes right after a
    // registration, whose row has only just been sent.
    if (!RebuildRow())
        return;
    // -1 means the master server has not assigned an identifier yet; the row then goes out without
    // one.
    const bool withIdentifier = m_Identifier != -1;
    SendRow(withIdentifier);
    if (withIdentifier)
        manager->LogInfo("Sent host update to master server with identifier %d", m_Identifier);
    else
        manager->LogInfo("Sent new host update to master server");
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = Manager();
    if (manager != nullptr && manager->GetPeer().IsConnected(m_Address))
    {
        // Must come before the members are cleared below, since the game type and identifier
        // select the row to remove. With no connection only the local state is reset.
        m_RegistrationClient->RemoveRow(m_GameType.c_str(), m_Version, static_cast<uint32_t>(m_Identifier), m_Address);
        if (manager->GetPeerType() == NetworkManager::kServer)
            manager->GetPeer().DetachPlugin(m_RegistrationClient.get());
    }
    m_Identifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Noted before the pending test, so repeated queries keep the peer from being closed as idle
    // even when they are dropped.
    m_LastActivity = Now();
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        LogError("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // One member serves queries and hosting alike, so a query for another type also changes the
    // type used by later host updates.
    m_GameType = gameType;
    if (!ResolveAddress())
        return;
    if (m_Peer->IsActive() && m_Peer->IsConnected(m_Address))
    {
        m_QueryClient.QueryTable(m_GameType.c_str(), m_Version, m_Address);
        return;
    }
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 30, 0, -99999))
        SendMessageToScripts(kOnFailedToConnectToMasterServer, NetworkManager::kCreateSocketOrThreadFailure);
    // The query client has to be attached to the peer that carries its traffic. CloseOwnConnection
    // and the redirect branch detach it again after shutting the peer down.
    m_Peer->AttachPlugin(&m_QueryClient);
    if (!m_Peer->Connect(m_Address.ToString(false).c_str(), m_Address.port, nullptr, 0, 12, 500))
    {
        if (m_Peer->NumberOfConnections() >= m_Peer->GetMaximumNumberOfPeers())
            LogError("Internal error while connecting to master server. Too many connected peers.");
        else
            LogError("Internal error while attempting to connect to master server.");
        SendMessageToScripts(kOnFailedToConnectToMasterServer, NetworkManager::kIncorrectParameters);
    }
    m_QueryPending = true;
}

void MasterServerInterface::CloseOwnConnection()
{
    m_Peer->Shutdown(200);
    m_Peer->DetachPlugin(&m_QueryClient);
}

void MasterServerInterface::NetworkUpdate()
{
    if (m_Peer == nullptr)
        return;
    // The interval must be exceeded, not just reached: with a rate of 10 and a row sent at second
    // 100, the next update is tried at 111. A rate of zero or less turns these updates off, as
    // does a name shorter than two bytes.
    if (m_UpdateRate > 0 && m_Registered && Now() - m_LastUpdate > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_RegistrationPending)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    // The peer is closed when more than 20 seconds have passed since the last query, but never
    // while a host is registered or registering.
    if (!m_Registered && !m_RegistrationPending && Now() - m_LastActivity > 20)
    {
        m_Peer->Shutdown(50);
        return;
    }
    while (Packet* packet = m_Peer->Receive())
    {
        HandleMessage(*packet);
        // Each packet goes back to the peer that produced it, after HandleMessage has finished
        // reading its data.
        m_Peer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::NetworkOnApplicationQuit()
{
    m_Peer->Shutdown(100);
    m_HostList.clear();
    m_Identifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RegistrationPending = m_QueryPending = m_UpdatePending = m_Registered = false;
    // Forgets any address set by a caller or a redirect, so the next use resolves the default host
    // again.
    m_Address = SystemAddress();
    m_Address.binaryAddress = 0;
    m_Address.port = kDefaultPort;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

void MasterServerInterface::HandleMessage(Packet& packet)
{
    NetworkManager* manager = Manager();
    const std::string from = packet.systemAddress.ToString();
    auto info = [&](const std::string& text) {
        if (manager != nullptr)
            manager->LogInfo("%s", text.c_str());
    };
    // An empty packet has no first byte to read and is handled as identifier 0.
    const uint8_t identifier = packet.length > 0 ? packet.data[0] : 0;
    RakNet::BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    switch (identifier)
    {
    case RakNet::kMsgConnectionAccepted:
        info("Connected to master server at " + from);
        if (m_RegistrationPending)
        {
            // Cleared first, and the last update time zeroed below, because RegisterHost would
            // otherwise return at once. The strings are copied so that its reference arguments do
            // not alias the members it assigns.
            m_RegistrationPending = false;
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            m_LastUpdate = 0;
            RegisterHost(type, name, comment);
        }
        if (m_QueryPending)
        {
            m_QueryPending = false;
            m_QueryClient.QueryTable(m_GameType.c_str(), m_Version, m_Address);
        }
        if (m_UpdatePending)
        {
            m_UpdatePending = false;
            SendHostUpdate();
        }
        return;
    case RakNet::kMsgConnectionAttemptFailed:
        LogError("Failed to connect to master server at " + from);
        SendMessageToScripts(kOnFailedToConnectToMasterServer, RakNet::kMsgConnectionAttemptFailed);
        // Dropping m_Registered also stops the periodic updates in NetworkUpdate.
        m_RegistrationPending = m_QueryPending = m_UpdatePending = m_Registered = false;
        return;
    case RakNet::kMsgAlreadyConnected:
        LogError("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt "
                 "disconnection.");
        SendMessageToScripts(kOnFailedToConnectToMasterServer, RakNet::kMsgAlreadyConnected);
        m_QueryPending = false;
        return;
    case RakNet::kMsgDisconnectionNotice:
        info("Disconnected from master server");
        SendMessageToScripts(kOnDisconnectedFromMasterServer, RakNet::kMsgDisconnectionNotice);
        m_QueryPending = false;
        return;
    case RakNet::kMsgConnectionLost:
        if (manager != nullptr && manager->GetPeerType() == NetworkManager::kServer)
        {
            info("Lost connection to master server, reconnecting and resending host info");
            // All flags are cleared before the call, as SendHostUpdate ignores a request while
            // m_UpdatePending is set. It then opens a new connection, and the row follows when
            // that is accepted.
            m_RegistrationPending = m_QueryPending = m_UpdatePending = m_Registered = false;
            SendHostUpdate();
            return;
        }
        LogError("Connection with master server lost");
        SendMessageToScripts(kOnDisconnectedFromMasterServer, RakNet::kMsgConnectionLost);
        m_QueryPending = false;
        return;
    case RakNet::kMsgBanned:
        LogError("Temporarily banned from the master server");
        SendMessageToScripts(kOnFailedToConnectToMasterServer, RakNet::kMsgBanned);
        return;
    case RakNet::kMsgDatabaseQueryReply:
        info("Incoming host list query response from master server.");
        ParseHostList(packet);
        SendMessageToScripts(kOnMasterServerEvent, 4);
        return;
    case RakNet::kMsgDatabaseUnknownTable:
        LogError("Unkown game type");
        return;
    case RakNet::kMsgDatabaseIncorrectPassword:
        LogError("Incorrect master server password");
        return;
    case kMasterRegistrationIdentifier:
    {
        uint32_t id = 0;
        // A message too short for the number leaves the current identifier as it was.
        if (!in.ReadU32(id))
        {
            LogError("Malformed registration identifier from master server");
            return;
        }
        info("Received identifier " + std::to_string(id) + " from master server");
        SendMessageToScripts(kOnMasterServerEvent, 3);
        m_Identifier = static_cast<int>(id);
        return;
    }
    case kMasterRedirect:
    {
        SystemAddress master, facilitator;
        uint32_t inverted = 0;
        auto readAddress = [&](SystemAddress& address) {
            if (!in.ReadBytes(&inverted, 4) || !in.ReadU16(address.port))
                return false;
            address.binaryAddress = ~inverted;
            return true;
        };
        if (!readAddress(master) || !readAddress(facilitator))
        {
            LogError("Malformed redirect from master server");
            return;
        }
        // Copied because m_Address is replaced below, while the manager and CloseConnection still
        // need the former address.
        const SystemAddress old = m_Address;
        if (manager != nullptr)
        {
            manager->ChangeFacilitator(facilitator);
            manager->SetOldMasterServerAddress(old);
        }
        m_Address = master;
        m_RegistrationPending = m_QueryPending = m_UpdatePending = m_Registered = false;
        if (manager != nullptr && manager->GetPeerType() == NetworkManager::kServer)
        {
            manager->GetPeer().CloseConnection(old, true);
            info("Redirecting master server host updates to " + master.ToString());
            info("Changing facilitator location to " + facilitator.ToString());
            SendHostUpdate();
            return;
        }
        info("Redirecting master server host list queries to " + master.ToString());
        info("Changing facilitator location to " + facilitator.ToString());
        // Shut down first so that QueryHostList does not find the peer connected to the former
        // server; it starts the peer, attaches the client and connects to the new address.
        m_Peer->Shutdown(200);
        m_Peer->DetachPlugin(&m_QueryClient);
        QueryHostList();
        return;
    }
    case kMasterText:
    {
        uint32_t length = 0;
        // The length is checked against the message before anything is read.
        if (!in.ReadU32(length) || length == 0 || length > in.GetNumberOfUnreadBits() / 8)
            return;
        std::string text(length, '\0');
        in.ReadBytes(text.data(), length);
        LogLine("Message from master server: " + text);
        return;
    }
    default:
        LogError("Unknown message from master server (" + from + ") " + std::to_string(identifier));
        return;
    }
}

void MasterServerInterface::ParseHostList(Packet& packet)
{
    // Cleared before parsing, so a malformed reply leaves an empty list rather than the previous
    // hosts.
    m_HostList.clear();
    std::vector<RakNet::DatabaseRow> rows;
    if (!RakNet::ParseDatabaseQueryReply(packet.data, packet.length, rows))
    {
        LogError("Received malformed data in the host list from the master server\n");
        return;
    }
    for (const RakNet::DatabaseRow& row : rows)
    {
        // Cell numbers are those of RebuildRow plus four: the game name goes from 1 to 5, the port
        // from 6 to 10. Cells 0 to 3 are not read, and cell 12 supplies the guid.
        const std::vector<DatabaseCell>& c = row.cells;
        auto text = [&](size_t i) { return i < c.size() && c[i].present && c[i].kind == DatabaseCell::kText; };
        auto number = [&](size_t i) { return i < c.size() && c[i].present ? c[i].number : 0.0; };
        const bool ipPresent = c.size() > 9 && c[9].present && !c[9].binary.empty();
        // Name, addresses, a non-zero port and the guid are required; a row without them is
        // skipped and the rest are still read. Other missing cells become 0 or an empty text.
        if (!text(5) || !ipPresent || number(10) == 0 || !text(12))
        {
            LogError("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = static_cast<int>(number(4));
        host.gameType = m_GameType;
        host.gameName = c[5].text;
        host.connectedPlayers = static_cast<int>(number(6));
        host.playerLimit = static_cast<int>(number(7));
        host.passwordProtected = number(8) != 0;
        const std::vector<uint8_t>& ip = c[9].binary;
        // The data must be whole slots: 32 bytes give two addresses, 40 are refused. A refused
        // block leaves the host in the list with no addresses.
        if (ip.size() % kAddressSlot != 0)
            LogError(FormatToString("Malformed data inside IP information packet. Size was %f",
                                    static_cast<double>(ip.size())));
        else
            for (size_t slot = 0; slot < ip.size() / kAddressSlot; ++slot)
            {
                const char* start = reinterpret_cast<const char*>(ip.data() + slot * kAddressSlot);
                // The length is bounded by the slot, since received text need not contain a
                // terminating zero. The first empty slot ends the list.
                const std::string address(start, strnlen(start, kAddressSlot));
                if (address.empty())
                    break;
                host.ip.push_back(address);
            }
        host.port = static_cast<int>(number(10));
        host.comment = text(11) ? c[11].text : "";
        host.guid = c[12].text;
        m_HostList.push_back(std::move(host));
    }
}
