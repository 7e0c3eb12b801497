// The network manager's side of the proxy, NAT punch-through, connection tester and ping.

#include "Runtime/PeerNetworking/NetworkManagers.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Services/Logging/Logging.h"

#include <cstring>

using RakNet::BitStream;
using RakNet::Packet;
using RakNet::SystemAddress;

namespace
{

constexpr uint16_t kFacilitatorPort = 50005;
constexpr uint16_t kTesterPort = 10737;
constexpr uint16_t kProxyPort = 10746;

// A zero binaryAddress marks a service whose host is not known yet, while its port already counts.
// ResolveService tests for that zero and later fills in the host alone.
SystemAddress Unresolved(uint16_t port)
{
    SystemAddress address;
    address.binaryAddress = 0;
    address.port = port;
    return address;
}

// A null or unparsable host does not fail here: the address becomes unresolved, so the next
// ResolveService call falls back to the default service host.
void SetNumeric(SystemAddress& address, const char* host, uint16_t port)
{
    SystemAddress parsed;
    address = parsed.FromString(host != nullptr ? host : "", port) ? parsed : Unresolved(port);
    // The port argument wins over whatever the parse left in the address.
    address.port = port;
}

} // namespace

void NetworkManager::ResetServiceAddresses()
{
    m_FacilitatorAddress = Unresolved(kFacilitatorPort);
    m_TesterAddress = Unresolved(kTesterPort);
    m_ProxyAddress = Unresolved(kProxyPort);
    m_PreviousFacilitatorAddress = Unresolved(0);
    m_RelayPort = 0;
}

void NetworkManager::SetProxyAddress(const char* host, uint16_t port) { SetNumeric(m_ProxyAddress, host, port); }
void NetworkManager::SetFacilitatorAddress(const char* host, uint16_t port) { SetNumeric(m_FacilitatorAddress, host, port); }
void NetworkManager::SetTesterAddress(const char* host, uint16_t port) { SetNumeric(m_TesterAddress, host, port); }

void NetworkManager::SetNatTarget(const RakNet::RakNetGUID& target)
{
    m_NatTarget = target;
    m_NatInUse = true;
    m_Peer->AttachPlugin(&m_NatClient);
}

// An address that already has a host is accepted as it stands. Otherwise the default service host
// is parsed, and a failed parse leaves the address unresolved, so a later call tries again.
bool NetworkManager::ResolveService(SystemAddress& address, const char* failure)
{
    if (address.binaryAddress != 0)
        return true;
    // Numeric hosts only: nothing is ever looked up by name.
    SystemAddress resolved;
    if (!resolved.FromString(m_DefaultServiceHost.c_str(), address.port))
    {
        LogError("%s", failure);
        return false;
    }
    // Only the host is copied, which keeps the port the caller set for this service.
    address.binaryAddress = resolved.binaryAddress;
    return true;
}

// Takes six bytes: the host with its bits inverted, then the port. A host byte of 0x7F goes out as
// 0x80, and ReadProxyAddress inverts it back, so the two must change together.
void NetworkManager::WriteProxyAddress(BitStream& out, const SystemAddress& address)
{
    const uint32_t inverted = ~address.binaryAddress;
    out.WriteBytes(&inverted, 4);
    out.WriteU16(address.port);
}

bool NetworkManager::ReadProxyAddress(BitStream& in, SystemAddress& address)
{
    uint32_t inverted = 0;
    if (!in.ReadBytes(&inverted, 4) || !in.ReadU16(address.port))
        return false;
    // The host is stored only once both reads have succeeded.
    address.binaryAddress = ~inverted;
    return true;
}

// Wraps a message for a player behind the proxy: one identifier byte, six address bytes, then the
// message unchanged. The packet goes to the proxy, not to the player, whose address travels inside
// it.
bool NetworkManager::SendToProxied(const SystemAddress& player, const BitStream& message,
                                   RakNet::PacketReliability reliability)
{
    BitStream relayed;
    relayed.WriteU8(kNetToProxy);
    WriteProxyAddress(relayed, player);
    relayed.WriteStream(message);
    return m_Peer->Send(&relayed, RakNet::HIGH_PRIORITY, reliability, 0, m_ProxyAddress, false);
}

// Unwraps a packet the proxy passed on and handles the inner message as if it had come from the
// client named in the header. The handlers must therefore get the source read here, since
// packet.systemAddress is the proxy's.
void NetworkManager::HandleRelayed(Packet& packet)
{
    // Only the proxy relays.
    if (m_PeerType != kServer || packet.systemAddress != m_ProxyAddress)
    {
        LogError("Relayed message from %s, which is not the proxy server, was ignored.",
                 packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    SystemAddress source;
    // The header is 1 + 6 = 7 bytes, so a length of at least 8 guarantees that data[7], the first
    // byte of the inner message, exists.
    if (!ReadProxyAddress(in, source) || packet.length < 8)
    {
        LogError("Malformed relayed message from the proxy server");
        return;
    }
    // A timestamped message puts its identifier behind one marker byte and eight bytes of time: 7
    // + 9 = 16. Reading data[16] needs a length of 17; a shorter packet keeps the marker as its
    // identifier and ends in the default case.
    size_t at = 7;
    if (packet.data[7] == RakNet::kMsgTimestamp && packet.length >= 17)
        at = 16;
    const uint8_t identifier = packet.data[at];
    // The message starts at byte 7 even when it is timestamped, so the RPC and state handlers
    // receive the timestamp along with the rest.
    const uint8_t* message = packet.data + 7;
    const size_t length = packet.length - 7;
    switch (identifier)
    {
    case RakNet::kMsgRemoteCall:
        if (const char* error = m_Peer->HandleRPCPacket(message, static_cast<int>(length), source))
            LogError("Error receiving proxy RPC: %s", error);
        return;
    case kNetStateUpdate:
    case kNetInitialState:
        LogDetail("State update from client %s, through proxy", source.ToString().c_str());
        ReceiveState(message, length, source);
        return;
    case kNetRequestInit:
    {
        BitStream init(message, length);
        int32_t version = 0;
        init.IgnoreBits(8);
        init.ReadI32(version);
        LogDetail("Proxy version %d", version);
        AddNewClient(source, "", version, true);
        return;
    }
    case RakNet::kMsgDisconnectionNotice:
        LogInfo("A proxied client has disconnected from this server. Player ID %d, IP %s", FindPlayerID(source),
                source.ToString().c_str());
        // Removal comes after the log line, which still has to look up the player's ID by address.
        RemovePlayer(source);
        return;
    default:
        LogError("Unhandled relayed message %d from %s", identifier, source.ToString().c_str());
        return;
    }
}

// Takes the proxy's answer to a request for a relay port. Scripts get kOnServerInitialized either
// way and tell the cases apart by the argument: -2 when a port was granted, -1 when the port is
// zero.
void NetworkManager::HandleProxyService(Packet& packet)
{
    if (m_PeerType != kServer || packet.systemAddress != m_ProxyAddress)
        return;
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    int32_t version = 0;
    uint16_t port = 0;
    in.ReadI32(version);
    in.ReadU16(port);
    LogDetail("Proxy version %d", version);
    if (port != 0)
    {
        m_RelayPort = port;
        LogDetail("Successfully initialized relay service from proxy server. Using port %u.", port);
        SendMessageToScripts(kOnServerInitialized, -2);
    }
    else
    {
        LogDetail("Failed to initialize relay service from proxy server. No available ports reported.");
        SendMessageToScripts(kOnServerInitialized, -1);
    }
}

// Reports how a punch-through attempt ended. Both peers can receive the same identifiers, so the
// failure and success cases first find out which side asked; only that side reports a failed
// connection or goes on to connect.
void NetworkManager::HandleNat(Packet& packet, uint8_t identifier)
{
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    const std::string from = packet.systemAddress.ToString();
    switch (identifier)
    {
    case RakNet::kMsgNatTargetNotConnected:
    case RakNet::kMsgNatTargetConnectionLost:
    {
        RakNet::RakNetGUID target;
        in.ReadU64(target.g);
        if (identifier == RakNet::kMsgNatTargetNotConnected)
            LogError("NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(), from.c_str());
        else
            LogError("Connection to target %s lost\n", target.ToString().c_str());
        FailedToConnect(identifier);
        return;
    }
    case RakNet::kMsgNatPunchthroughFailed:
    {
        bool asked = false;
        // A missing bit counts as not having asked, so FailedToConnect is not called for it.
        if (in.ReadBit(asked) && asked)
        {
            LogError("Initiating NAT punchthrough attempt to target %s failed\n", packet.guid.ToString().c_str());
            FailedToConnect(identifier);
        }
        else
            LogError("Receiving NAT punchthrough attempt from target %s failed\n", packet.guid.ToString().c_str());
        return;
    }
    case RakNet::kMsgNatPunchthroughSucceeded:
        // A nonzero second byte means this side started the attempt and must now open the
        // connection; the other side only logs. The length is tested first because the byte may be
        // absent.
        if (packet.length > 1 && packet.data[1] != 0)
        {
            LogInfo("Successfully performed NAT punchthrough to %s\n", from.c_str());
            m_ServerAddress = packet.systemAddress;
            // The text is cut at the colon because Connect takes host and port separately. Without
            // a colon, find returns npos and the whole text is used.
            if (!m_Peer->Connect(from.substr(0, from.find(':')).c_str(), packet.systemAddress.port,
                                 m_ServerPassword.c_str(), static_cast<int>(m_ServerPassword.size()), 12, 500))
                LogError("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                         "existing connections.");
        }
        else
            LogInfo("Successfully accepted NAT punchthrough connection from %s\n", from.c_str());
        return;
    default:
        return;
    }
}

// Switches to another facilitator and reconnects only if the old one was connected; otherwise just
// the stored addresses change.
void NetworkManager::ChangeFacilitator(const SystemAddress& address)
{
    // Whether to reconnect is decided before the old connection is closed.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress);
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    // The old address has to be saved before the next line overwrites it.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (wasConnected &&
        !m_Peer->Connect(address.ToString(false).c_str(), address.port, nullptr, 0, 12, 500))
        LogError("Internal problem connecting to new facilitator address");
}

// An installed clock replaces the system time, for the pong wait as well as for the connection
// tester, which is given this method as its clock.
time_t NetworkManager::WallClock() const
{
    return m_WallClock ? m_WallClock() : std::time(nullptr);
}

// Arms HandleNatPong, which ignores pongs until this has been called.
void NetworkManager::AwaitNatPong()
{
    m_AwaitingNatPong = true;
    m_NatPongStart = WallClock();
}

void NetworkManager::HandleNatPong(Packet& packet)
{
    if (!m_AwaitingNatPong)
        return;
    // Clearing the flag before connecting makes the first pong the only one that counts; later
    // ones return above until AwaitNatPong is called again.
    m_AwaitingNatPong = false;
    // The password goes as a copy: connecting keeps the one it is given.
    const std::string password = m_ServerPassword;
    Connect(packet.systemAddress.ToString(false).c_str(), packet.systemAddress.port,
            password.empty() ? nullptr : password.c_str());
}

// Meant to be called repeatedly: while a test runs, it returns the last stored result. With no
// tester, or one whose state is back to 0, it starts a new test. An unresolvable tester address
// gives -2 and leaves any finished tester in place.
int NetworkManager::TestConnection(bool natTypeTest)
{
    if (!m_Tester || m_Tester->GetState() == 0)
    {
        if (!ResolveService(m_TesterAddress, "Cannot resolve connection tester address, you must be connected to the "
                                             "internet before performing this or set the address to something "
                                             "accessible to you."))
            return m_LastTestResult = -2;
        // The old tester goes first so that its peer is destroyed before the new one creates its
        // own; assignment alone would have both alive during construction.
        m_Tester.reset();
        m_Tester = std::make_unique<ConnectionTester>(*this, m_TesterAddress, natTypeTest, [this] { return WallClock(); });
        // This can already be -2, since the constructor finishes the test itself when startup or
        // connecting fails.
        m_LastTestResult = m_Tester->GetResult();
    }
    return m_LastTestResult;
}

// Each queued entry holds a reference of its own, so the request stays alive if the caller
// releases it before the ping has run.
void NetworkManager::QueuePing(PingTime* request)
{
    if (request == nullptr)
        return;
    request->Retain();
    m_PingRequests.push_back(request);
}

// Has the signature of a thread entry point and blocks until the ping is over. It gives up one
// reference, which the starter must have taken for it.
void* NetworkManager::PingEntry(void* data)
{
    PingTime* request = static_cast<PingTime*>(data);
    RunPing(*request);
    // This may delete the request, so nothing may touch it afterwards.
    request->Release();
    return nullptr;
}
