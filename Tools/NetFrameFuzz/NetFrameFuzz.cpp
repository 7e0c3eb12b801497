// Feeds arbitrary reads to the receive buffer of the game connection and takes out whatever frames
// it cuts, by each of its three takers, decoding each frame as the message router does. A taken
// frame must be whole (exactly its head's Size, within the accepted sizes); the buffer may refuse
// a head (InvalidOperationException) but must never read or write outside its bytes.
#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetFrame.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Collector.h"
#include "Tools/FuzzReplay/SeedFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
[[noreturn]] void Finding(const char* what)
{
    std::fprintf(stderr, "net_frame_fuzz: %s\n", what);
    std::abort();
}

int32_t HeadSizeOf(const uint8_t* frame) { return int32_t(frame[0] | (frame[1] << 8)); }

// A taken frame is exactly its head's Size, and that Size is one the buffer accepts.
void CheckWhole(const uint8_t* frame, int32_t length)
{
    if (length < kMinFrameSize || length > kMaxFrameSize)
        Finding("a taken frame lies outside the accepted sizes");
    if (HeadSizeOf(frame) != length)
        Finding("a taken frame is not its head's Size");
}

// The router as the game installs it sees the command and Size - 8 payload bytes.
int32_t g_RoutedPayload = -1;
void RecordRoute(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    if (!command || !payload)
        Finding("the router got no command or no payload");
    g_RoutedPayload = payload->Length();
}

// The head records over the frame's bytes, as a record reader would decode them.
void DecodeRecords(const rt::Ref<ByteArray>& frame)
{
    try
    {
        rt::Ref<NetFrameHead> head = rt::New<NetFrameHead>();
        head->Deserialize(frame);
        rt::Ref<NetFrameBuffer> buffer = rt::New<NetFrameBuffer>();
        buffer->Deserialize(frame);
    }
    catch (const rt::ManagedThrow&)
    {
        // A short frame may run its readers past the end; they refuse, which is their answer.
    }
}

// Takes every complete frame out with the taker `how` picks, checking each.
void Drain(uint8_t how, rt::Ref<ByteArray>& reused)
{
    for (int guard = 0; guard < 64 * 1024; ++guard)
    {
        switch (how % 3)
        {
        case 0:
        {
            rt::Ref<ByteArray> frame = NetReceiveBuffer::TakeFrame();
            if (!frame)
                return;
            CheckWhole(frame->Items(), frame->Length());
            DecodeRecords(frame);
            g_RoutedPayload = -1;
            NetReceiveBuffer::DispatchFrame(frame);
            if (g_RoutedPayload != std::max(0, frame->Length() - kFrameHeadSize))
                Finding("a dispatched frame's payload is not Size - 8 bytes");
            break;
        }
        case 1:
        {
            const int32_t length = NetReceiveBuffer::TakeFrameInto(reused);
            if (length == 0)
                return;
            if (!reused || reused->Length() < length)
                Finding("a frame was taken into an array too small for it");
            CheckWhole(reused->Items(), length);
            break;
        }
        default:
        {
            g_RoutedPayload = -1;
            if (!NetReceiveBuffer::DispatchNextFrame())
                return;
            if (g_RoutedPayload < 0 || g_RoutedPayload > kMaxFrameSize - kFrameHeadSize)
                Finding("a routed payload lies outside what a frame can carry");
            break;
        }
        }
    }
    Finding("the buffer kept giving frames");
}

// One read of the stream: [length][mode][length bytes]. The mode picks the taker (bits 0-1),
// whether the read claims more bytes than its array holds (bit 2) and whether the stream starts
// over first (bit 3).
struct Read
{
    uint8_t mode;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Encode(const std::vector<Read>& reads)
{
    std::vector<uint8_t> out;
    for (const Read& read : reads)
        for (size_t at = 0; at < read.bytes.size() || (at == 0 && read.bytes.empty()); at += 255)
        {
            const size_t n = std::min<size_t>(255, read.bytes.size() - at);
            out.push_back(uint8_t(n));
            out.push_back(read.mode);
            out.insert(out.end(), read.bytes.begin() + long(at), read.bytes.begin() + long(at + n));
        }
    return out;
}

std::vector<uint8_t> Frame(uint16_t main, uint16_t sub, int32_t payloadLength)
{
    rt::Ref<ByteArray> payload = rt::NewArray<uint8_t>(payloadLength);
    for (int32_t i = 0; i < payloadLength; ++i)
        payload->Items()[i] = uint8_t(i * 7 + 1);
    rt::Ref<ByteArray> frame = BuildRequestFrame(main, sub, payload, payloadLength);
    return std::vector<uint8_t>(frame->Items(), frame->Items() + frame->Length());
}

std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// The seed corpus: frames the client's own writer builds, read whole, cut across reads, several in
// one read, and the heads the buffer refuses or cannot take yet.
extern "C" int OlvexFuzzWriteSeeds(const char* folder)
{
    rt::StartRuntime();
    const std::vector<uint8_t> empty = Frame(1, 2, 0);
    const std::vector<uint8_t> small = Frame(100, 3, 17);
    const std::vector<uint8_t> large = Frame(101, 40, kMaxPayload);
    std::vector<uint8_t> shortHead = {6, 0, 0, 0x41, 9, 0};  // Size 6: shorter than a head
    std::vector<uint8_t> tooSmall = {3, 0, 0, 0x41, 0, 0, 0, 0};
    std::vector<uint8_t> tooLarge = {0x01, 0x20, 0, 0x41, 0, 0, 0, 0};  // 8193
    const struct
    {
        const char* name;
        std::vector<Read> reads;
    } seeds[] = {
        {"one-frame-each-taker", {{0, small}, {1, small}, {2, small}}},
        {"empty-payload", {{2, empty}}},
        {"cut-across-reads", {{0, {small.begin(), small.begin() + 3}}, {0, {small.begin() + 3, small.end()}}}},
        {"two-in-one-read", {{1, Joined(small, empty)}}},
        {"largest-request", {{2, large}}},
        {"short-frame", {{0, shortHead}, {2, shortHead}}},
        {"refused-heads-then-start-over", {{0, tooSmall}, {8, small}, {2, tooLarge}, {9, empty}}},
        {"count-past-the-array", {{4, small}, {6, empty}}},
    };
    for (const auto& seed : seeds)
        if (!WriteSeedFile(std::string(folder) + "/" + seed.name, Encode(seed.reads)))
            return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (rt::StartRuntime(), NetReceiveBuffer::Router = &RecordRoute, true);
    (void)started;
    NetReceiveBuffer::Clear();
    rt::Ref<ByteArray> reused;
    size_t at = 0;
    while (at + 2 <= size)
    {
        const size_t n = std::min<size_t>(data[at], size - at - 2);
        const uint8_t mode = data[at + 1];
        at += 2;
        if (mode & 8)
            NetReceiveBuffer::Clear();
        rt::Ref<ByteArray> bytes = rt::NewArray<uint8_t>(int32_t(n));
        if (n > 0)
            std::memcpy(bytes->Items(), data + at, n);
        at += n;
        // The raw read dispatched as if it were a frame: the router's front door takes any frame
        // the buffer can cut (kMinFrameSize bytes or more), whatever its head says.
        if (int32_t(n) >= kMinFrameSize)
            NetReceiveBuffer::DispatchFrame(bytes);
        try
        {
            NetReceiveBuffer::Append(bytes, int32_t(n) + ((mode & 4) ? 5 : 0));
        }
        catch (const rt::ManagedThrow& thrown)
        {
            if (thrown.as<sys::InvalidOperationException>() == nullptr)
                Finding("the buffer raised something other than InvalidOperationException");
            // The refused head stays until the stream starts over, as the read loop's end does.
            Drain(mode, reused);
            NetReceiveBuffer::Clear();
            continue;
        }
        Drain(mode, reused);
    }
    NetReceiveBuffer::Clear();
    return 0;
}
