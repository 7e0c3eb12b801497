#pragma once
// The peer kit's small types: addresses, GUIDs, packets, message identifiers, delivery kinds and
// the kit clock.
//
// Threads: plain values; the clock may be read from any thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace RakNet
{

// Identifiers in the first byte of a delivered packet (or the tenth, behind a time stamp).
enum KitMessage : uint8_t
{
    kMsgInternalPing = 1,
    kMsgRemoteCall = 11,
    kMsgConnectionAccepted = 14,
    kMsgConnectionAttemptFailed = 15,
    kMsgAlreadyConnected = 16,
    kMsgNewIncomingConnection = 17,
    kMsgNoFreeIncomingConnections = 18,
    kMsgDisconnectionNotice = 19,
    kMsgConnectionLost = 20,
    kMsgPublicKeyMismatch = 21,
    kMsgBanned = 22,
    kMsgInvalidPassword = 23,
    kMsgModifiedPacket = 26,
    kMsgTimestamp = 27,
    kMsgPong = 28,
    kMsgNatTargetNotConnected = 69,
    kMsgNatTargetConnectionLost = 71,
    kMsgNatPunchthroughFailed = 73,
    kMsgNatPunchthroughSucceeded = 74,
    kMsgDatabaseQueryReply = 78,
    kMsgDatabaseUnknownTable = 79,
    kMsgDatabaseIncorrectPassword = 80,
    kMsgNatTypeDetectionResult = 108,
    // The first identifier free for the kit's users.
    kMsgFirstUserMessage = 127,
};

enum PacketPriority
{
    SYSTEM_PRIORITY,
    HIGH_PRIORITY,
    MEDIUM_PRIORITY,
    LOW_PRIORITY,
};

// Every reliable kind is delivered once and in order; unreliable kinds are sequenced (an older
// datagram than the last one delivered is dropped).
enum PacketReliability
{
    UNRELIABLE,
    UNRELIABLE_SEQUENCED,
    RELIABLE,
    RELIABLE_ORDERED,
    RELIABLE_SEQUENCED,
};

struct SystemAddress
{
    // IPv4 address as the socket layer stores it (network byte order in memory).
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;
    uint16_t systemIndex = 0xFFFF;

    bool operator==(const SystemAddress& other) const
    {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }
    // "a.b.c.d:port", or "a.b.c.d" without the port.
    std::string ToString(bool withPort = true) const;
    // "a.b.c.d" or "a.b.c.d:port" (a port in the text wins over the argument); false when the
    // text is no dotted IPv4 address.
    bool FromString(const char* text, uint16_t defaultPort = 0);
};

extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;

struct RakNetGUID
{
    uint64_t g = ~0ull;
    bool operator==(const RakNetGUID& other) const { return g == other.g; }
    bool operator!=(const RakNetGUID& other) const { return g != other.g; }
    // Decimal digits.
    std::string ToString() const;
};

struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
};

// Milliseconds of a monotonic clock shared by every process of the machine.
uint64_t GetTime();

} // namespace RakNet

// Sleeps; 0 yields the processor.
void RakSleep(unsigned milliseconds);
