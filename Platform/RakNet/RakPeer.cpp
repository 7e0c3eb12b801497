#include "Platform/RakNet/RakPeerInterface.h"

#include "Services/Utility/Sha1.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/random.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace RakNet
{
namespace
{

// The kit's own datagram kinds (first byte of every datagram).
enum Datagram : uint8_t
{
    kOpenRequest = 0xA0,   // u64 guid
    kChallenge = 0xA1,     // 16-byte nonce
    kProof = 0xA2,         // u64 guid, 20-byte keyed digest of the nonce
    kAccept = 0xA3,        // u64 guid
    kRefuse = 0xA4,        // u8 kit message (16, 18 or 23)
    kReliable = 0xB0,      // u32 sequence, payload
    kAck = 0xB1,           // u32 sequence
    kSequenced = 0xB2,     // u32 sequence, payload
    kKeepAlive = 0xB3,
    kDisconnect = 0xB4,
};

constexpr uint64_t kResendMs = 100;
constexpr uint64_t kKeepAliveMs = 1000;
constexpr size_t kMaxPayload = 60000;
constexpr size_t kNonceSize = 16;

void RandomBytes(void* out, size_t length)
{
    uint8_t* bytes = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < length)
    {
        const ssize_t got = getrandom(bytes + done, length - done, 0);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
}

// HMAC-SHA1 (RFC 2104) of the nonce under the password.
void KeyedDigest(const std::string& key, const uint8_t* nonce, uint8_t digest[20])
{
    uint8_t block[64] = {};
    if (key.size() > sizeof block)
        Sha1Digest(key.data(), key.size(), block);
    else
        std::memcpy(block, key.data(), key.size());
    uint8_t inner[64], outer[64];
    for (int i = 0; i < 64; ++i)
    {
        inner[i] = block[i] ^ 0x36;
        outer[i] = block[i] ^ 0x5c;
    }
    Sha1Context context;
    uint8_t innerDigest[20];
    Sha1Begin(&context);
    Sha1Update(&context, inner, sizeof inner);
    Sha1Update(&context, nonce, kNonceSize);
    Sha1End(&context, innerDigest);
    Sha1Begin(&context);
    Sha1Update(&context, outer, sizeof outer);
    Sha1Update(&context, innerDigest, sizeof innerDigest);
    Sha1End(&context, digest);
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutU64(std::vector<uint8_t>& out, uint64_t value)
{
    PutU32(out, static_cast<uint32_t>(value >> 32));
    PutU32(out, static_cast<uint32_t>(value));
}

uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint64_t GetU64(const uint8_t* p) { return uint64_t(GetU32(p)) << 32 | GetU32(p + 4); }

bool IsLoopback(uint32_t binaryAddress) { return (ntohl(binaryAddress) >> 24) == 127; }

} // namespace

namespace peer_detail
{

struct Link
{
    SystemAddress address;
    RakNetGUID guid;
    uint32_t nextReliableOut = 0;
    uint32_t nextReliableIn = 0;
    uint32_t nextSequencedOut = 0;
    int64_t lastSequencedIn = -1;
    std::map<uint32_t, std::vector<uint8_t>> early;   // reliable payloads ahead of the next one
    struct Unacked
    {
        std::vector<uint8_t> datagram;
        uint64_t sentAt;
    };
    std::map<uint32_t, Unacked> unacked;
    uint64_t lastHeard = 0;
    uint64_t lastSent = 0;
};

struct Attempt
{
    SystemAddress address;
    std::string password;
    unsigned attemptsLeft = 0;
    unsigned intervalMs = 500;
    uint64_t nextAt = 0;
};

} // namespace peer_detail

using peer_detail::Attempt;
using peer_detail::Link;

struct RakPeerInterface::State
{
    mutable std::mutex lock;
    int socket = -1;
    std::thread thread;
    std::atomic<bool> running{false};
    int sleepMs = 30;
    unsigned short maxConnections = 0;
    unsigned short maxIncoming = 0;
    SystemAddress own;
    RakNetGUID guid;
    std::string incomingPassword;
    unsigned timeoutMs = 10000;
    std::vector<Link> links;
    std::vector<Attempt> attempts;
    std::map<std::pair<uint32_t, uint16_t>, std::vector<uint8_t>> challenges; // per asking address
    std::deque<Packet*> delivered;
    struct Registration
    {
        RemoteCallHandler handler;
        void* userData;
    };
    std::map<std::string, Registration> remoteCalls;
    Registration defaultRemoteCall{nullptr, nullptr};
    std::vector<PluginInterface2*> plugins;

    void SendDatagram(const SystemAddress& to, const std::vector<uint8_t>& bytes)
    {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = to.binaryAddress;
        target.sin_port = htons(to.port);
        ::sendto(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
    }

    void Deliver(const SystemAddress& from, const RakNetGUID& sender, const uint8_t* data, size_t length)
    {
        Packet* packet = new Packet;
        packet->systemAddress = from;
        packet->guid = sender;
        packet->length = static_cast<uint32_t>(length);
        packet->bitSize = static_cast<uint32_t>(length * 8);
        packet->data = new uint8_t[length == 0 ? 1 : length];
        if (length != 0)
            std::memcpy(packet->data, data, length);
        delivered.push_back(packet);
    }

    void DeliverEvent(const SystemAddress& from, const RakNetGUID& sender, uint8_t message)
    {
        Deliver(from, sender, &message, 1);
    }

    Link* FindLink(const SystemAddress& address)
    {
        for (Link& link : links)
            if (link.address == address)
                return &link;
        return nullptr;
    }

    Attempt* FindAttempt(const SystemAddress& address)
    {
        for (Attempt& attempt : attempts)
            if (attempt.address == address)
                return &attempt;
        return nullptr;
    }

    void DropAttempt(const SystemAddress& address)
    {
        attempts.erase(std::remove_if(attempts.begin(), attempts.end(),
                                      [&](const Attempt& a) { return a.address == address; }),
                       attempts.end());
    }

    void DropLink(const SystemAddress& address)
    {
        links.erase(std::remove_if(links.begin(), links.end(), [&](const Link& l) { return l.address == address; }),
                    links.end());
    }

    Link& AddLink(const SystemAddress& address, RakNetGUID remote)
    {
        Link link;
        link.address = address;
        link.address.systemIndex = static_cast<uint16_t>(links.size());
        link.guid = remote;
        link.lastHeard = link.lastSent = GetTime();
        links.push_back(std::move(link));
        return links.back();
    }

    void SendOpen(Attempt& attempt)
    {
        std::vector<uint8_t> bytes{kOpenRequest};
        PutU64(bytes, guid.g);
        SendDatagram(attempt.address, bytes);
    }

    void SendNotice(const SystemAddress& to)
    {
        // Unacknowledged: sent three times so one lost datagram does not hide it.
        const std::vector<uint8_t> bytes{kDisconnect};
        for (int i = 0; i < 3; ++i)
            SendDatagram(to, bytes);
    }

    bool SendPayload(Link& link, const uint8_t* data, size_t length, PacketReliability reliability)
    {
        std::vector<uint8_t> bytes;
        const bool reliable = reliability == RELIABLE || reliability == RELIABLE_ORDERED || reliability == RELIABLE_SEQUENCED;
        bytes.push_back(reliable ? kReliable : kSequenced);
        const uint32_t sequence = reliable ? link.nextReliableOut++ : link.nextSequencedOut++;
        PutU32(bytes, sequence);
        bytes.insert(bytes.end(), data, data + length);
        SendDatagram(link.address, bytes);
        link.lastSent = GetTime();
        if (reliable)
            link.unacked[sequence] = Link::Unacked{std::move(bytes), link.lastSent};
        return true;
    }

    void HandleDatagram(const SystemAddress& from, const uint8_t* data, size_t length);
    void Tick();
    void Run();
};

void RakPeerInterface::State::HandleDatagram(const SystemAddress& from, const uint8_t* data, size_t length)
{
    if (length == 0)
        return;
    const uint64_t now = GetTime();
    const auto key = std::make_pair(from.binaryAddress, from.port);
    Link* link = FindLink(from);
    if (link != nullptr)
        link->lastHeard = now;
    switch (data[0])
    {
    case kOpenRequest:
    {
        if (length < 9)
            return;
        if (link != nullptr)
        {
            if (link->guid.g != GetU64(data + 1))
                SendDatagram(from, {kRefuse, kMsgAlreadyConnected});
            else
                SendDatagram(from, [&] { std::vector<uint8_t> b{kAccept}; PutU64(b, guid.g); return b; }());
            return;
        }
        std::vector<uint8_t>& nonce = challenges[key];
        if (nonce.empty())
        {
            nonce.resize(kNonceSize);
            RandomBytes(nonce.data(), nonce.size());
        }
        std::vector<uint8_t> bytes{kChallenge};
        bytes.insert(bytes.end(), nonce.begin(), nonce.end());
        SendDatagram(from, bytes);
        return;
    }
    case kChallenge:
    {
        Attempt* attempt = FindAttempt(from);
        if (attempt == nullptr || length < 1 + kNonceSize)
            return;
        std::vector<uint8_t> bytes{kProof};
        PutU64(bytes, guid.g);
        uint8_t digest[20];
        KeyedDigest(attempt->password, data + 1, digest);
        bytes.insert(bytes.end(), digest, digest + sizeof digest);
        SendDatagram(from, bytes);
        return;
    }
    case kProof:
    {
        if (length < 9 + 20)
            return;
        const RakNetGUID remote{GetU64(data + 1)};
        std::vector<uint8_t> accept{kAccept};
        PutU64(accept, guid.g);
        if (link != nullptr)
        {
            if (link->guid == remote)
                SendDatagram(from, accept);
            return;
        }
        auto found = challenges.find(key);
        if (found == challenges.end())
            return;
        uint8_t expected[20];
        KeyedDigest(incomingPassword, found->second.data(), expected);
        challenges.erase(found);
        if (std::memcmp(expected, data + 9, sizeof expected) != 0)
        {
            SendDatagram(from, {kRefuse, kMsgInvalidPassword});
            return;
        }
        if (links.size() >= maxIncoming || links.size() >= maxConnections)
        {
            SendDatagram(from, {kRefuse, kMsgNoFreeIncomingConnections});
            return;
        }
        AddLink(from, remote);
        SendDatagram(from, accept);
        DeliverEvent(from, remote, kMsgNewIncomingConnection);
        return;
    }
    case kAccept:
    {
        if (length < 9 || FindAttempt(from) == nullptr)
            return;
        DropAttempt(from);
        if (FindLink(from) == nullptr)
            AddLink(from, RakNetGUID{GetU64(data + 1)});
        DeliverEvent(from, RakNetGUID{GetU64(data + 1)}, kMsgConnectionAccepted);
        return;
    }
    case kRefuse:
    {
        if (length < 2 || FindAttempt(from) == nullptr)
            return;
        DropAttempt(from);
        DeliverEvent(from, RakNetGUID{}, data[1]);
        return;
    }
    case kReliable:
    {
        if (link == nullptr || length < 5)
            return;
        const uint32_t sequence = GetU32(data + 1);
        std::vector<uint8_t> ack{kAck};
        PutU32(ack, sequence);
        SendDatagram(from, ack);
        if (sequence < link->nextReliableIn)
            return; // a resend of something delivered already
        link->early.emplace(sequence, std::vector<uint8_t>(data + 5, data + length));
        for (auto next = link->early.find(link->nextReliableIn); next != link->early.end();
             next = link->early.find(link->nextReliableIn))
        {
            Deliver(from, link->guid, next->second.data(), next->second.size());
            link->early.erase(next);
            ++link->nextReliableIn;
        }
        return;
    }
    case kAck:
        if (link != nullptr && length >= 5)
            link->unacked.erase(GetU32(data + 1));
        return;
    case kSequenced:
    {
        if (link == nullptr || length < 5)
            return;
        const uint32_t sequence = GetU32(data + 1);
        if (static_cast<int64_t>(sequence) <= link->lastSequencedIn)
            return;
        link->lastSequencedIn = sequence;
        Deliver(from, link->guid, data + 5, length - 5);
        return;
    }
    case kKeepAlive:
        return;
    case kDisconnect:
        if (link != nullptr)
        {
            const RakNetGUID remote = link->guid;
            DropLink(from);
            DeliverEvent(from, remote, kMsgDisconnectionNotice);
        }
        return;
    default:
        return;
    }
}

void RakPeerInterface::State::Tick()
{
    const uint64_t now = GetTime();
    for (size_t i = 0; i < attempts.size();)
    {
        Attempt& attempt = attempts[i];
        if (now < attempt.nextAt)
        {
            ++i;
            continue;
        }
        if (attempt.attemptsLeft == 0)
        {
            const SystemAddress address = attempt.address;
            attempts.erase(attempts.begin() + static_cast<std::ptrdiff_t>(i));
            DeliverEvent(address, RakNetGUID{}, kMsgConnectionAttemptFailed);
            continue;
        }
        --attempt.attemptsLeft;
        attempt.nextAt = now + attempt.intervalMs;
        SendOpen(attempt);
        ++i;
    }
    for (size_t i = 0; i < links.size();)
    {
        Link& link = links[i];
        if (now - link.lastHeard >= timeoutMs)
        {
            const SystemAddress address = link.address;
            const RakNetGUID remote = link.guid;
            links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
            DeliverEvent(address, remote, kMsgConnectionLost);
            continue;
        }
        for (auto& [sequence, unacked] : link.unacked)
            if (now - unacked.sentAt >= kResendMs)
            {
                SendDatagram(link.address, unacked.datagram);
                unacked.sentAt = now;
                link.lastSent = now;
            }
        if (now - link.lastSent >= kKeepAliveMs)
        {
            SendDatagram(link.address, {kKeepAlive});
            link.lastSent = now;
        }
        ++i;
    }
}

void RakPeerInterface::State::Run()
{
    std::vector<uint8_t> buffer(65536);
    while (running.load())
    {
        pollfd descriptor{socket, POLLIN, 0};
        ::poll(&descriptor, 1, std::min(sleepMs, 10));
        std::lock_guard<std::mutex> guard(lock);
        for (;;)
        {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got = ::recvfrom(socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got < 0)
                break;
            SystemAddress sender;
            sender.binaryAddress = from.sin_addr.s_addr;
            sender.port = ntohs(from.sin_port);
            HandleDatagram(sender, buffer.data(), static_cast<size_t>(got));
        }
        Tick();
    }
}

RakPeerInterface::RakPeerInterface() : m_State(std::make_unique<State>())
{
    RandomBytes(&m_State->guid.g, sizeof m_State->guid.g);
}

RakPeerInterface::~RakPeerInterface()
{
    Shutdown(0);
    for (Packet* packet : m_State->delivered)
        DeallocatePacket(packet);
}

RakPeerInterface* RakPeerInterface::GetInstance() { return new RakPeerInterface(); }

void RakPeerInterface::DestroyInstance(RakPeerInterface* peer) { delete peer; }

bool RakPeerInterface::Startup(unsigned short maxConnections, int threadSleepMs, unsigned short port, int)
{
    State& s = *m_State;
    if (s.running.load())
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(port);
    socklen_t length = sizeof local;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        ::close(fd);
        return false;
    }
    std::lock_guard<std::mutex> guard(s.lock);
    s.socket = fd;
    s.own.binaryAddress = local.sin_addr.s_addr;
    s.own.port = ntohs(local.sin_port);
    s.own.systemIndex = 0xFFFF;
    s.maxConnections = maxConnections;
    s.maxIncoming = maxConnections;
    s.sleepMs = threadSleepMs > 0 ? threadSleepMs : 1;
    s.running = true;
    s.thread = std::thread([&s] { s.Run(); });
    return true;
}

void RakPeerInterface::SetMaximumIncomingConnections(unsigned short count)
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    m_State->maxIncoming = count;
}

unsigned short RakPeerInterface::GetMaximumIncomingConnections() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->maxIncoming;
}

bool RakPeerInterface::Connect(const char* host, unsigned short port, const char* password, int passwordLength,
                               unsigned attempts, unsigned attemptIntervalMs)
{
    State& s = *m_State;
    SystemAddress target;
    const char* text = host != nullptr && std::strcmp(host, "localhost") == 0 ? "127.0.0.1" : host;
    if (!target.FromString(text, port) || !IsLoopback(target.binaryAddress) || attempts == 0)
        return false;
    target.port = port;
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.running.load() || s.FindAttempt(target) != nullptr)
        return false;
    Attempt attempt;
    attempt.address = target;
    if (password != nullptr && passwordLength > 0)
        attempt.password.assign(password, static_cast<size_t>(passwordLength));
    attempt.attemptsLeft = attempts;
    attempt.intervalMs = attemptIntervalMs;
    attempt.nextAt = 0;
    s.attempts.push_back(std::move(attempt));
    return true;
}

void RakPeerInterface::Shutdown(unsigned blockDurationMs, unsigned char, PacketPriority)
{
    State& s = *m_State;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.running.load())
            return;
        if (blockDurationMs > 0)
            for (const Link& link : s.links)
                s.SendNotice(link.address);
        s.running = false;
    }
    s.thread.join();
    std::lock_guard<std::mutex> guard(s.lock);
    ::close(s.socket);
    s.socket = -1;
    s.links.clear();
    s.attempts.clear();
    s.challenges.clear();
    s.own = SystemAddress{};
}

bool RakPeerInterface::IsActive() const { return m_State->running.load(); }

bool RakPeerInterface::Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability,
                            char channel, SystemAddress address, bool broadcast)
{
    if (stream == nullptr)
        return false;
    return Send(stream->GetData(), stream->GetNumberOfBytesUsed(), priority, reliability, channel, address, broadcast);
}

bool RakPeerInterface::Send(const uint8_t* data, size_t length, PacketPriority, PacketReliability reliability, char,
                            SystemAddress address, bool broadcast)
{
    State& s = *m_State;
    if (length == 0 || length > kMaxPayload)
        return false;
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.running.load())
        return false;
    if (!broadcast)
    {
        Link* link = s.FindLink(address);
        return link != nullptr && s.SendPayload(*link, data, length, reliability);
    }
    bool sent = false;
    for (Link& link : s.links)
        if (link.address != address)
            sent = s.SendPayload(link, data, length, reliability) || sent;
    return sent;
}

void WriteRemoteCall(const char* name, const BitStream* parameters, BitStream& out)
{
    out.WriteU8(kMsgRemoteCall);
    StringCompressor::Instance().EncodeString(name, std::strlen(name), out);
    const uint32_t bits = parameters != nullptr ? static_cast<uint32_t>(parameters->GetNumberOfBitsUsed()) : 0u;
    out.WriteU32(bits);
    if (parameters != nullptr)
        out.WriteStream(*parameters);
}

bool RakPeerInterface::RPC(const char* name, const BitStream* parameters, PacketPriority priority,
                           PacketReliability reliability, char channel, SystemAddress address, bool broadcast,
                           const uint64_t* timestamp)
{
    return RPC(name, parameters, priority, reliability, channel, address, broadcast, timestamp, BitStream());
}

bool RakPeerInterface::RPC(const char* name, const BitStream* parameters, PacketPriority priority,
                           PacketReliability reliability, char channel, SystemAddress address, bool broadcast,
                           const uint64_t* timestamp, const BitStream& header)
{
    if (name == nullptr)
        return false;
    BitStream message;
    message.WriteStream(header);
    if (timestamp != nullptr)
    {
        message.WriteU8(kMsgTimestamp);
        message.WriteU64(*timestamp);
    }
    WriteRemoteCall(name, parameters, message);
    return Send(&message, priority, reliability, channel, address, broadcast);
}

Packet* RakPeerInterface::Receive()
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    if (m_State->delivered.empty())
        return nullptr;
    Packet* packet = m_State->delivered.front();
    m_State->delivered.pop_front();
    return packet;
}

void RakPeerInterface::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}

void RakPeerInterface::CloseConnection(SystemAddress address, bool sendDisconnectionNotification)
{
    State& s = *m_State;
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.FindLink(address) != nullptr && sendDisconnectionNotification && s.running.load())
        s.SendNotice(address);
    s.DropLink(address);
    s.DropAttempt(address);
}

bool RakPeerInterface::IsConnected(SystemAddress address) const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->FindLink(address) != nullptr;
}

SystemAddress RakPeerInterface::GetInternalID() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->own;
}

RakNetGUID RakPeerInterface::GetMyGUID() const { return m_State->guid; }

unsigned short RakPeerInterface::NumberOfConnections() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return static_cast<unsigned short>(m_State->links.size());
}

unsigned short RakPeerInterface::GetMaximumNumberOfPeers() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->maxConnections;
}

void RakPeerInterface::SetIncomingPassword(const char* password, int length)
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    if (password == nullptr || length <= 0)
        m_State->incomingPassword.clear();
    else
        m_State->incomingPassword.assign(password, static_cast<size_t>(length));
}

void RakPeerInterface::GetIncomingPassword(char* password, int* length) const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    const std::string& stored = m_State->incomingPassword;
    if (password != nullptr && length != nullptr && *length > 0)
        std::memcpy(password, stored.data(), std::min(stored.size(), static_cast<size_t>(*length)));
    if (length != nullptr)
        *length = static_cast<int>(stored.size());
}

// Connections always prove the password with a keyed digest, so there is no clear-text mode to
// fall back to and nothing to switch off.
void RakPeerInterface::DisableSecurity() {}

// Keep-alive datagrams always run: link-loss detection depends on them.
void RakPeerInterface::SetOccasionalPing(bool) {}

void RakPeerInterface::SetTimeoutTime(unsigned milliseconds)
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    m_State->timeoutMs = milliseconds;
}

void RakPeerInterface::RegisterAsRemoteProcedureCall(const char* name, RemoteCallHandler handler, void* userData)
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    m_State->remoteCalls[name] = State::Registration{handler, userData};
}

void RakPeerInterface::SetDefaultRemoteProcedureCall(RemoteCallHandler handler, void* userData)
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    m_State->defaultRemoteCall = State::Registration{handler, userData};
}

const char* RakPeerInterface::HandleRPCPacket(const uint8_t* data, int length, SystemAddress sender)
{
    if (data == nullptr || length <= 0)
        return "Remote call packet is empty";
    BitStream in(data, static_cast<size_t>(length));
    uint8_t identifier = 0;
    in.ReadU8(identifier);
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
    if (identifier == kMsgTimestamp)
    {
        if (!in.ReadU64(timestamp) || !in.ReadU8(identifier))
            return "Remote call packet is truncated";
        hasTimestamp = true;
    }
    if (identifier != kMsgRemoteCall)
        return "Packet is not a remote call";
    std::vector<char> name;
    uint32_t bits = 0;
    if (!StringCompressor::Instance().DecodeString(name, in) || !in.ReadU32(bits) || in.GetNumberOfUnreadBits() < bits)
        return "Remote call packet is truncated";
    std::vector<uint8_t> parameters((bits + 7) / 8);
    for (uint32_t i = 0; i < bits; ++i)
    {
        bool bit = false;
        in.ReadBit(bit);
        if (bit)
            parameters[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
    }
    State::Registration registration{};
    RakNetGUID guid;
    const std::string functionName(name.begin(), name.end());
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        auto found = m_State->remoteCalls.find(functionName);
        if (found != m_State->remoteCalls.end())
            registration = found->second;
        else if (m_State->defaultRemoteCall.handler != nullptr)
            registration = m_State->defaultRemoteCall;
        else
            return "Remote call is not registered";
        if (Link* link = m_State->FindLink(sender))
            guid = link->guid;
    }
    RPCParameters call;
    call.input = parameters.empty() ? nullptr : parameters.data();
    call.numberOfBitsOfData = bits;
    call.sender = sender;
    call.guid = guid;
    call.recipient = this;
    call.userData = registration.userData;
    call.functionName = functionName.c_str();
    call.hasTimestamp = hasTimestamp;
    call.timestamp = timestamp;
    registration.handler(&call);
    return nullptr;
}

void RakPeerInterface::AttachPlugin(PluginInterface2* plugin)
{
    if (plugin == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        if (std::find(m_State->plugins.begin(), m_State->plugins.end(), plugin) != m_State->plugins.end())
            return;
        m_State->plugins.push_back(plugin);
    }
    plugin->OnAttach(this);
}

void RakPeerInterface::DetachPlugin(PluginInterface2* plugin)
{
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        auto at = std::find(m_State->plugins.begin(), m_State->plugins.end(), plugin);
        if (at != m_State->plugins.end())
        {
            m_State->plugins.erase(at);
            found = true;
        }
    }
    if (found)
        plugin->OnDetach(this);
}

} // namespace RakNet
