#pragma once
// The peer kit's peer: one UDP socket on 127.0.0.1 with the kit's own connection handshake,
// sequencing, acknowledgement and resend, disconnect notices and link-loss detection, and named
// remote calls.
//
// Connecting: the client asks, the server answers with a fresh challenge and the client proves
// it knows the server's password with a keyed digest of that challenge, so the password itself
// never travels. The client retries its request (12 attempts, 500 ms apart by default) and gives
// up with message 15; a wrong password gives 23, a full server 18, an address that is already
// connected 16. Reliable datagrams are resent every 100 ms until acknowledged; a link silent for
// the timeout (10 s) is lost with message 20. Only loopback addresses are ever reached.
//
// Owns: its socket and a network thread that receives, acknowledges, resends and times out.
// Threads: every call may come from any thread; one lock guards the peer's state.
// Failures: calls return false (or nothing); nothing is retried but the reliable datagrams.

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"

#include <memory>

namespace RakNet
{

class RakPeerInterface;

struct RPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    RakNetGUID guid;
    RakPeerInterface* recipient = nullptr;
    void* userData = nullptr;
    // The name the call was made by, and the sender's time stamp when the call carried one.
    const char* functionName = nullptr;
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
};

typedef void (*RemoteCallHandler)(RPCParameters* parameters);

// Something attached to a peer that sees what it sends for the kit's users.
class PluginInterface2
{
public:
    virtual ~PluginInterface2() = default;
    virtual void OnAttach(RakPeerInterface*) {}
    virtual void OnDetach(RakPeerInterface*) {}
};

class RakPeerInterface
{
public:
    static RakPeerInterface* GetInstance();
    static void DestroyInstance(RakPeerInterface* peer);
    ~RakPeerInterface();

    // Opens the socket on 127.0.0.1:port (0 picks a free one) and starts the network thread.
    // The thread priority is taken as a hint and not applied.
    bool Startup(unsigned short maxConnections, int threadSleepMs, unsigned short port, int threadPriority);
    // Incoming connections accepted at most; starts at the maximum given to Startup.
    void SetMaximumIncomingConnections(unsigned short count);
    unsigned short GetMaximumIncomingConnections() const;
    // Starts an asynchronous attempt; false when the peer is not active, the host is not a
    // loopback address or an attempt to it is running.
    bool Connect(const char* host, unsigned short port, const char* password, int passwordLength,
                 unsigned attempts = 12, unsigned attemptIntervalMs = 500);
    // With a block duration, every connected system is told of the disconnection first.
    void Shutdown(unsigned blockDurationMs, unsigned char orderingChannel = 0, PacketPriority priority = LOW_PRIORITY);
    bool IsActive() const;

    // Broadcast sends to every connected system but the given one.
    bool Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability, char channel,
              SystemAddress address, bool broadcast);
    bool Send(const uint8_t* data, size_t length, PacketPriority priority, PacketReliability reliability,
              char channel, SystemAddress address, bool broadcast);
    // A named remote call; with a time stamp the message starts with 27 and the 8-byte time.
    bool RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             char channel, SystemAddress address, bool broadcast, const uint64_t* timestamp = nullptr);
    // The same behind a header the caller wrote (a relay's addressing): the header's bytes come
    // first, then the call.
    bool RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             char channel, SystemAddress address, bool broadcast, const uint64_t* timestamp, const BitStream& header);

    Packet* Receive();
    void DeallocatePacket(Packet* packet);

    void CloseConnection(SystemAddress address, bool sendDisconnectionNotification);
    bool IsConnected(SystemAddress address) const;
    SystemAddress GetInternalID() const;
    RakNetGUID GetMyGUID() const;
    unsigned short NumberOfConnections() const;
    unsigned short GetMaximumNumberOfPeers() const;

    void SetIncomingPassword(const char* password, int length);
    // Copies at most *length bytes and stores the full length in *length.
    void GetIncomingPassword(char* password, int* length) const;
    void DisableSecurity();
    void SetOccasionalPing(bool on);
    // How long a silent link lives; 10,000 ms by default.
    void SetTimeoutTime(unsigned milliseconds);

    void RegisterAsRemoteProcedureCall(const char* name, RemoteCallHandler handler, void* userData = nullptr);
    // The handler of every call whose name has no handler of its own (null: such calls are errors).
    void SetDefaultRemoteProcedureCall(RemoteCallHandler handler, void* userData = nullptr);
    // Runs the handler a remote-call packet names; returns an error text, or null when it ran.
    const char* HandleRPCPacket(const uint8_t* data, int length, SystemAddress sender);

    void AttachPlugin(PluginInterface2* plugin);
    void DetachPlugin(PluginInterface2* plugin);

    struct State;

private:
    RakPeerInterface();
    std::unique_ptr<State> m_State;
};

// Builds the message of a named remote call (what RPC sends, without the time stamp).
void WriteRemoteCall(const char* name, const BitStream* parameters, BitStream& out);

} // namespace RakNet
