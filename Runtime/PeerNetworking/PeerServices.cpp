/*
 * Runs two probes: a connection test over a peer of its own, and a single ICMP echo. The tester
 * connects in its constructor and then advances only when Update is called, until Finish stores a
 * result and sets the state to 0. A ping blocks its caller, so PingTime carries the address in and
 * the result out under a mutex, and other threads can poll it meanwhile. PingOnce does the work
 * against a PingSocket and a clock passed in, so both can be replaced.
 */
#include "Runtime/PeerNetworking/PeerServices.h"

#include "Runtime/PeerNetworking/NetworkManagers.h"
#include "Services/Logging/Logging.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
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
    // State 1 asks for NAT type detection, 2 for a test of the server's port, and 0 means
    // finished.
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

// The plugins are members, so they are detached while they still exist, and the peer is destroyed
// last.
ConnectionTester::~ConnectionTester()
{
    m_Peer->DetachPlugin(m_NatType.get());
    m_NatType.reset();
    m_Peer->DetachPlugin(&m_Nat);
    RakNet::RakPeerInterface::DestroyInstance(m_Peer);
}

// Maps a detected NAT type to the result callers see: type 3 gives 5, for example, while -1 or 5
// lies outside the table and gives -2.
int ConnectionTester::ResultFromNatType(int type)
{
    static const int kResults[] = {2, 7, 8, 5, 6};
    return type >= 0 && type <= 4 ? kResults[type] : -2;
}

// State 0 makes Update return the stored result from now on and lets TestConnection start a new
// test. The peer is only shut down here; the destructor destroys it.
void ConnectionTester::Finish(int result)
{
    m_Result = result;
    m_State = 0;
    m_Peer->Shutdown(200);
}

void ConnectionTester::ReachedByTester() { Finish(2); }

// Called once the tester is connected. In state 1 the answer arrives later as a NAT type detection
// packet. Otherwise the server's internal port is sent, and success shows up as kTestPassed or
// through ReachedByTester.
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
    // Checked before any packet is read, so a tester that stays silent still ends the test. The
    // comparison is strict: at 60 seconds the test goes on, at 61 it ends with -2.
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
        // An empty packet has no identifier byte to read, so zero stands in for it.
        const uint8_t identifier = packet->length > 0 ? packet->data[0] : 0;
        const std::string from = packet->systemAddress.ToString();
        int finished = 0; // 0: go on; otherwise the result to finish with
        switch (identifier)
        {
        case RakNet::kMsgAlreadyConnected:
            // An existing connection serves as well as a new one, so the test is requested in both
            // cases.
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
            // A packet without the type byte passes -1, which maps to -2 and ends the test as
            // invalid.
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
        // The packet goes back to the peer before Finish can shut that peer down.
        m_Peer->DeallocatePacket(packet);
        if (finished != 0)
        {
            Finish(finished);
            // The peer is shut down by now, so the loop must not receive from it again.
            break;
        }
    }
    return m_Result;
}

// ---------------------------------------------------------------- ping

void PingTime::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // Being atomic, it lets exactly one thread see that value.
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

// Copies the address out and resets the result under one lock. The ping then works on the copy
// without holding the mutex, so polling threads do not wait for the network.
void PingTime::Begin(std::string& address)
{
    ScopedMutexLock lock(m_Mutex);
    m_Time = -1;
    m_Done = false;
    address = m_Address;
}

// Time and flag change under the same lock, so a reader that sees the request done also finds its
// time.
void PingTime::Finish(int time)
{
    ScopedMutexLock lock(m_Mutex);
    m_Time = time;
    m_Done = true;
}

namespace
{

// The Internet checksum: 16-bit big-endian words are summed, carries are folded back in, and the
// result is inverted. Bytes FF FF 00 02 sum to 0x10001, fold to 0x0002 and give 0xFFFD. An odd
// last byte counts as the high half of a word.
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

void PrintError(const char* what, int error) { ConsolePrintf("%s: %s\n", what, std::strerror(error)); }

// The system's ICMP datagram socket.
class IcmpSocket final : public PingSocket
{
public:
    ~IcmpSocket() override
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    int Open() override
    {
        m_Fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
        return m_Fd >= 0 ? 0 : errno;
    }
    int SetReceiveTimeout(int milliseconds) override
    {
        // Splits the time into seconds and microseconds: 1500 ms becomes 1 and 500000.
        timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
        return ::setsockopt(m_Fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0 ? 0 : errno;
    }
    int Connect(const in_addr& target) override
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr = target;
        // Connecting a datagram socket sends nothing; it fixes the target, so Send needs no
        // address.
        return ::connect(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    }
    ssize_t Send(const uint8_t* bytes, size_t size) override { return ::send(m_Fd, bytes, size, 0); }
    ssize_t Receive(uint8_t* bytes, size_t size, int milliseconds) override
    {
        pollfd ready{m_Fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, milliseconds);
        // A timeout or a signal is not an error here: the caller works out what is left of the
        // window and decides whether to wait again.
        if (polled == 0 || (polled < 0 && errno == EINTR))
            return kStillWaiting;
        // MSG_DONTWAIT keeps a false readiness report from blocking past the window.
        return ::recv(m_Fd, bytes, size, MSG_DONTWAIT);
    }
    int Close() override
    {
        const int closed = ::close(m_Fd);
        // Cleared even when close fails, so the destructor does not close a descriptor number that
        // may have been reused.
        m_Fd = -1;
        return closed == 0 ? 0 : errno;
    }

private:
    int m_Fd = -1;
};

} // namespace

// Returns the round trip in the clock's units, or -1 on any failure. Once the socket is open,
// every path runs on to Close.
int PingOnce(const std::string& text, PingSocket& socket, const std::function<uint64_t()>& clock)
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
    if (const int error = socket.Open())
    {
        PrintError("Ping: Error creating socket", error);
        return -1;
    }
    int time = -1;
    uint8_t packet[64];
    std::memset(packet, 0x58, sizeof packet);
    // Type 8 with code 0 is an ICMP echo request. The next six bytes, checksum, identifier and
    // sequence, start at zero, because the checksum has to be computed with its own field zero.
    packet[0] = 8;
    packet[1] = 0;
    std::memset(packet + 2, 0, 6);
    const uint16_t checksum = InternetChecksum(packet, sizeof packet);
    packet[2] = static_cast<uint8_t>(checksum >> 8);
    packet[3] = static_cast<uint8_t>(checksum);
    if (const int error = socket.SetReceiveTimeout(kPingAnswerMilliseconds))
        PrintError("Ping: Error setting socket options", error);
    else if (const int error = socket.Connect(target))
        PrintError("Ping: Error during connect", error);
    else
    {
        // Taken before sending, so the measured time includes the send itself.
        const uint64_t sent = clock();
        if (socket.Send(packet, sizeof packet) != static_cast<ssize_t>(sizeof packet))
            PrintError("Ping: Error sending ICMP packet", errno);
        else
        {
            // The answer window is the clock's, so a wait cut short by a signal resumes with what
            // is left of it.
            uint8_t reply[64];
            ssize_t got = PingSocket::kStillWaiting;
            for (uint64_t waited = 0; got == PingSocket::kStillWaiting; waited = clock() - sent)
            {
                // Besides ending the wait, this keeps the remaining time above zero; poll treats a
                // negative timeout as endless.
                if (waited >= static_cast<uint64_t>(kPingAnswerMilliseconds))
                {
                    // Gives the error line below a timeout to print instead of a leftover errno.
                    errno = EAGAIN;
                    got = -1;
                    break;
                }
                got = socket.Receive(reply, sizeof reply, kPingAnswerMilliseconds - static_cast<int>(waited));
            }
            if (got < 0)
                PrintError("Ping: Error receiving ICMP packet response. Possibly a timeout.", errno);
            else if (got == 0)
                ConsolePrintf("Ping: Nothing to receive\n");
            else
                time = static_cast<int>(clock() - sent);
        }
    }
    // A failed close is only printed; a time already measured is still returned.
    if (const int error = socket.Close())
        PrintError("Ping: Error closing socket", error);
    return time;
}

// Finish runs whatever the outcome, so a request never stays pending: -1 while not done means
// waiting, -1 when done means failure.
void RunPing(PingTime& request, PingSocket& socket, const std::function<uint64_t()>& clock)
{
    std::string address;
    request.Begin(address);
    request.Finish(PingOnce(address, socket, clock));
}

void RunPing(PingTime& request)
{
    IcmpSocket socket;
    RunPing(request, socket, [] { return RakNet::GetTime(); });
}
