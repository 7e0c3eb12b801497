#include "Runtime/PeerNetworking/PeerServices.h"

#include "Runtime/PeerNetworking/NetworkManagers.h"
#include "Runtime/Services/Logging/Logging.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{

void LogLine(const char* text) { ReportLogEntry(text, 0, __FILE__, __LINE__, kLogModeLog, 0, 0); }

} // namespace

// ---------------------------------------------------------------- connection tester

ConnectionTester::ConnectionTester(NetworkManager& manager, const RakNet::SystemAddress& tester, bool natTypeTest,
                                   std::function<time_t()> clock)
    : m_Manager(manager), m_NatType(std::make_unique<RakNet::NatTypeDetectionClient>()), m_Tester(tester),
      m_Clock(std::move(clock))
{
    m_Peer = RakNet::RakPeerInterface::GetInstance();
    m_State = natTypeTest ? 1 : 2;
    m_Start = m_Clock();
    if (!m_Peer->Startup(1, 30, 0, -99999))
    {
        Finish(-2);
        return;
    }
    m_Peer->AttachPlugin(&m_Nat);
    m_Peer->AttachPlugin(m_NatType.get());
    if (!m_Peer->Connect(m_Tester.ToString(false).c_str(), m_Tester.port, nullptr, 0, 12, 500))
        Finish(-2);
}

ConnectionTester::~ConnectionTester()
{
    m_Peer->DetachPlugin(m_NatType.get());
    m_NatType.reset();
    m_Peer->DetachPlugin(&m_Nat);
    RakNet::RakPeerInterface::DestroyInstance(m_Peer);
}

int ConnectionTester::ResultFromNatType(int type)
{
    static const int kResults[] = {2, 7, 8, 5, 6};
    return type >= 0 && type <= 4 ? kResults[type] : -2;
}

void ConnectionTester::Finish(int result)
{
    m_Result = result;
    m_State = 0;
    m_Peer->Shutdown(200);
}

void ConnectionTester::ReachedByTester() { Finish(2); }

void ConnectionTester::RequestTest()
{
    if (m_State == 1)
    {
        m_Manager.LogInfo("Starting NAT connection test.");
        m_NatType->DetectNATType(m_Tester);
        return;
    }
    RakNet::BitStream request;
    request.WriteU8(kRequestTest);
    request.WriteI32(m_Manager.GetInternalPort());
    m_Peer->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0, m_Tester, false);
    m_Manager.LogInfo("Connection Tester requesting test on external IP and port %d", m_Manager.GetInternalPort());
}

int ConnectionTester::Update()
{
    if (m_State > 0 && m_Clock() - m_Start > 60)
    {
        LogLine("Timeout during connection test");
        Finish(-2);
        return m_Result;
    }
    if (!m_Peer->IsActive() || m_State <= 0)
        return m_Result;
    while (RakNet::Packet* packet = m_Peer->Receive())
    {
        const uint8_t identifier = packet->length > 0 ? packet->data[0] : 0;
        const std::string from = packet->systemAddress.ToString();
        int finished = 0; // 0: go on; otherwise the result to finish with
        switch (identifier)
        {
        case RakNet::kMsgAlreadyConnected:
            m_Manager.LogInfo("Already connected to connection tester, attempting to trigger new test.");
            [[fallthrough]];
        case RakNet::kMsgConnectionAccepted:
            RequestTest();
            break;
        case RakNet::kMsgConnectionAttemptFailed:
            m_Manager.LogInfo("Failed to connect to connection tester at %s", from.c_str());
            finished = -2;
            break;
        case RakNet::kMsgNoFreeIncomingConnections:
            m_Manager.LogError("The connection tester is not accepting new connections, test finished.");
            finished = -2;
            break;
        case RakNet::kMsgDisconnectionNotice:
            m_Manager.LogInfo("Disconnected from connection tester.");
            finished = -2;
            break;
        case RakNet::kMsgConnectionLost:
            m_Manager.LogError("Lost connection to connection tester.");
            finished = -2;
            break;
        case RakNet::kMsgBanned:
            m_Manager.LogInfo("The connection tester has banned this connection.");
            finished = -2;
            break;
        case RakNet::kMsgNatTypeDetectionResult:
            finished = ResultFromNatType(packet->length > 1 ? packet->data[1] : -1);
            if (finished == -2)
                m_Manager.LogError("Connection Tester returned invalid NAT type.");
            break;
        case kTestPassed:
            finished = 3;
            break;
        default:
            m_Manager.LogInfo("Received invalid message type %d from connection tester at %s", identifier, from.c_str());
            break;
        }
        m_Peer->DeallocatePacket(packet);
        if (finished != 0)
        {
            Finish(finished);
            break;
        }
    }
    return m_Result;
}

// ---------------------------------------------------------------- ping

void PingTime::Release()
{
    if (m_References.fetch_sub(1) == 1)
        delete this;
}

int PingTime::GetTime()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Time;
}

bool PingTime::IsDone()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Done;
}

std::string PingTime::GetAddress()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Address;
}

void PingTime::Begin(std::string& address)
{
    ScopedMutexLock lock(m_Mutex);
    m_Time = -1;
    m_Done = false;
    address = m_Address;
}

void PingTime::Finish(int time)
{
    ScopedMutexLock lock(m_Mutex);
    m_Time = time;
    m_Done = true;
}

namespace
{

uint16_t InternetChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>(data[i]) << 8 | data[i + 1];
    if (length & 1)
        sum += static_cast<uint32_t>(data[length - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void PrintError(const char* what) { ConsolePrintf("%s: %s\n", what, std::strerror(errno)); }

// -1 on any failure.
int PingOnce(const std::string& text)
{
    if (text.empty())
    {
        ReportLogEntry("No IP present in PingTime structure.", 0, __FILE__, __LINE__, kLogModeError, 0, 0);
        return -1;
    }
    in_addr target{};
    // Only loopback is ever reached.
    if (inet_pton(AF_INET, text.c_str(), &target) != 1 || (ntohl(target.s_addr) >> 24) != 127)
    {
        ReportLogEntry(FormatToString("Ping: %s is not a loopback address", text.c_str()).c_str(), 0, __FILE__,
                       __LINE__, kLogModeError, 0, 0);
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0)
    {
        PrintError("Ping: Error creating socket");
        return -1;
    }
    int time = -1;
    timeval timeout{1, 0};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = target;
    uint8_t packet[64];
    std::memset(packet, 0x58, sizeof packet);
    packet[0] = 8;
    packet[1] = 0;
    std::memset(packet + 2, 0, 6);
    const uint16_t checksum = InternetChecksum(packet, sizeof packet);
    packet[2] = static_cast<uint8_t>(checksum >> 8);
    packet[3] = static_cast<uint8_t>(checksum);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
        PrintError("Ping: Error setting socket options");
    else if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        PrintError("Ping: Error during connect");
    else
    {
        const uint64_t sent = RakNet::GetTime();
        if (::send(fd, packet, sizeof packet, 0) != static_cast<ssize_t>(sizeof packet))
            PrintError("Ping: Error sending ICMP packet");
        else
        {
            uint8_t reply[64];
            const ssize_t got = ::recv(fd, reply, sizeof reply, 0);
            if (got < 0)
                PrintError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
            else if (got == 0)
                ConsolePrintf("Ping: Nothing to receive\n");
            else
                time = static_cast<int>(RakNet::GetTime() - sent);
        }
    }
    if (::close(fd) != 0)
        PrintError("Ping: Error closing socket");
    return time;
}

} // namespace

void RunPing(PingTime& request)
{
    std::string address;
    request.Begin(address);
    request.Finish(PingOnce(address));
}
