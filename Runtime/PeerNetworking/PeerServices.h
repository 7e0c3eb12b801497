#pragma once
// The helpers of peers that cannot reach each other directly: the connection tester (how
// reachable this process is) and the ping worker's request. The tester, the proxy and the NAT
// facilitator are outside programs; here they are reached only at numeric loopback addresses,
// and where none runs they fail as unreachable hosts do.

#include "Platform/RakNet/NatPlugins.h"
#include "Services/Threads/Threads.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

class NetworkManager;
struct in_addr;

// Test results: -2 error or time-out, -1 not determined, 2 reached by the tester, 3 the tester's
// positive answer, 5 to 8 and 2 from a NAT type.
class ConnectionTester
{
public:
    static constexpr uint8_t kRequestTest = 253;
    static constexpr uint8_t kTestPassed = 254;

    // State 1 tests the NAT type, 2 the reachability of the manager's port.
    ConnectionTester(NetworkManager& manager, const RakNet::SystemAddress& tester, bool natTypeTest,
                     std::function<time_t()> clock);
    ~ConnectionTester();
    int Update();
    // The tester reached the manager's own peer.
    void ReachedByTester();
    int GetResult() const { return m_Result; }
    int GetState() const { return m_State; }
    RakNet::RakPeerInterface& GetPeer() { return *m_Peer; }
    const RakNet::NatTypeDetectionClient& GetNatTypeDetection() const { return *m_NatType; }

    // The NAT type byte of message 108 as a test result; -2 for an unknown type.
    static int ResultFromNatType(int type);

private:
    void RequestTest();
    void Finish(int result);

    NetworkManager& m_Manager;
    int m_Result = -1;
    int m_State = 0;
    RakNet::RakPeerInterface* m_Peer = nullptr;
    RakNet::NatPunchthroughClient m_Nat;
    std::unique_ptr<RakNet::NatTypeDetectionClient> m_NatType;
    RakNet::SystemAddress m_Tester;
    time_t m_Start = 0;
    std::function<time_t()> m_Clock;
};

// One ping request, shared by its asker and the worker; the last reference frees it.
class PingTime
{
public:
    explicit PingTime(const std::string& address) : m_Address(address) {}
    void Retain() { m_References.fetch_add(1); }
    void Release();
    int GetTime();
    bool IsDone();
    std::string GetAddress();
    // Worker side.
    void Begin(std::string& address);
    void Finish(int time);

private:
    ~PingTime() = default;
    std::atomic<int> m_References{1};
    Mutex m_Mutex;
    int m_Time = -1;
    bool m_Done = false;
    std::string m_Address;
};

// How long a ping waits for its echo.
inline constexpr int kPingAnswerMilliseconds = 1000;

// The socket a ping goes through: the system's ICMP datagram socket, or a test's. Calls answer 0
// or the system error; Send and Receive answer the bytes moved or -1 (errno set).
class PingSocket
{
public:
    // Receive waited its whole time and nothing came.
    static constexpr ssize_t kStillWaiting = -2;
    virtual ~PingSocket() = default;
    virtual int Open() = 0;
    virtual int SetReceiveTimeout(int milliseconds) = 0;
    virtual int Connect(const in_addr& target) = 0;
    virtual ssize_t Send(const uint8_t* bytes, size_t size) = 0;
    // Waits at most `milliseconds` for the echo.
    virtual ssize_t Receive(uint8_t* bytes, size_t size, int milliseconds) = 0;
    virtual int Close() = 0;
};

// One echo to the loopback address `text` through `socket`, timed by `clock` (milliseconds): the
// round trip, or -1 on any failure and when no echo came within kPingAnswerMilliseconds.
int PingOnce(const std::string& text, PingSocket& socket, const std::function<uint64_t()>& clock);
// The ping worker's entry: one request, every way out with done set (time -1 on failure); the
// system's socket and the kit's clock unless a test gives its own.
void RunPing(PingTime& request);
void RunPing(PingTime& request, PingSocket& socket, const std::function<uint64_t()>& clock);
