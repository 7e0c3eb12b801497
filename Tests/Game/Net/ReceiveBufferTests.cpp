// The receive buffer cut apart from the socket: reads of any size in, whole frames out in order.
#include <gtest/gtest.h>

#include <cstring>

#include "Game/Net/NetBuffers.h"
#include "Platform/Ravlet/Collector.h"
#include "Tests/Game/Net/NetTestSupport.h"

using namespace net_test;

namespace {

// A frame of `size` bytes: its Size field, then bytes that tell frames and positions apart.
Bytes Frame(int32_t size, uint8_t seed)
{
    // The size must be at least 2, as the Size field is written without a check. It is stored low
    // byte first: 300 becomes 0x2C, 0x01 and 8192 becomes 0x00, 0x20.
    Bytes frame(static_cast<size_t>(size), 0);
    frame[0] = uint8_t(size & 0xFF);
    frame[1] = uint8_t(size >> 8);
    for (int32_t i = 2; i < size; ++i)
        frame[size_t(i)] = uint8_t(seed * 31 + i);
    return frame;
}

// The receive buffer is static and outlives each test. It is cleared on both sides so that bytes
// left by one test neither change the next one's PendingCount nor stand as the oldest head in
// front of its frames.
class ReceiveBuffer : public testing::Test
{
protected:
    void SetUp() override { NetReceiveBuffer::Clear(); }
    void TearDown() override { NetReceiveBuffer::Clear(); }
};

// Frame sizes from the smallest accepted head to the largest, enough of them that the buffer
// both grows and reuses the room in front of its live bytes.
std::vector<Bytes> Stream()
{
    const int32_t sizes[] = {4, 8, 8192, 9, 2056, 4, 7000, 13, 8192, 8192, 100, 8, 5062, 8191, 5};
    std::vector<Bytes> frames;
    // One round is 47,036 bytes and three make 141,108. The seed is the frame's index, 0 to 44, so
    // frames of equal size still differ in content and a swap of two 8192-byte frames would be
    // noticed.
    for (int round = 0; round < 3; ++round)
        for (int32_t size : sizes)
            frames.push_back(Frame(size, uint8_t(frames.size())));
    return frames;
}

TEST_F(ReceiveBuffer, ReadsOfAnySizeGiveTheSameFramesInOrder)
{
    const std::vector<Bytes> frames = Stream();
    Bytes stream;
    for (const Bytes& f : frames)
        stream.insert(stream.end(), f.begin(), f.end());

    // Read sizes as a socket may deliver them: single bytes, splits inside a head, whole frames
    // and several frames at once. Like the socket, every read lands in one reused read buffer of
    // the largest size, with the count of bytes read (a fresh array per byte would only measure
    // the collector).
    const rt::Ref<sys::ByteArray> readBuffer = rt::NewArray<uint8_t>(int32_t(stream.size()));
    for (size_t readSize : {size_t(1), size_t(3), size_t(7), size_t(2048), size_t(65536), stream.size()})
    {
        SCOPED_TRACE(readSize);
        std::vector<Bytes> taken;
        size_t fed = 0;
        size_t inFrames = 0;
        while (fed < stream.size())
        {
            const size_t n = std::min(readSize, stream.size() - fed);
            // Each pass overwrites the same array while earlier bytes may still be pending. The
            // frames come out right only if Append copies what it is given instead of keeping the
            // array.
            std::memcpy(readBuffer->Items(), stream.data() + fed, n);
            NetReceiveBuffer::Append(readBuffer, int32_t(n));
            fed += n;
            // Pending bytes are those fed minus those already taken. With reads of 7, the first
            // leaves 7 pending and the 4-byte frame is taken; after the second, 14 fed minus 4
            // taken gives 10.
            ASSERT_EQ(NetReceiveBuffer::PendingCount(), int32_t(fed - inFrames));
            // Take only some frames per read, so bytes stay buffered across reads.
            for (int i = 0; i < 2; ++i)
                if (rt::Ref<sys::ByteArray> frame = NetReceiveBuffer::TakeFrame())
                {
                    taken.push_back(ToBytes(frame));
                    inFrames += taken.back().size();
                }
        }
        // Drains what the two takes per read left behind. When the whole stream arrives in one
        // read, the loop above takes 2 of the 45 frames and this one takes the other 43.
        while (rt::Ref<sys::ByteArray> frame = NetReceiveBuffer::TakeFrame())
            taken.push_back(ToBytes(frame));
        EXPECT_EQ(taken, frames);
        EXPECT_EQ(NetReceiveBuffer::PendingCount(), 0);
    }
}

TEST_F(ReceiveBuffer, PartOfAFrameIsNotTaken)
{
    const Bytes frame = Frame(300, 1);
    // The count decides how much is appended, not the array's length: the array holds all 300
    // bytes, but only 299 of them arrive.
    NetReceiveBuffer::Append(ToArray(frame), 299);
    EXPECT_EQ(NetReceiveBuffer::TakeFrame().get(), nullptr);
    EXPECT_EQ(NetReceiveBuffer::PendingCount(), 299);
    NetReceiveBuffer::Append(ToArray({frame.back()}), 1);
    EXPECT_EQ(ToBytes(NetReceiveBuffer::TakeFrame()), frame);
}

TEST_F(ReceiveBuffer, CountIsClampedToTheRead)
{
    // A negative count is treated as zero and does not raise.
    NetReceiveBuffer::Append(ToArray({0x08, 0x00, 0x11}), -5);
    EXPECT_EQ(NetReceiveBuffer::PendingCount(), 0);
    NetReceiveBuffer::Append(ToArray({0x08, 0x00, 0x11, 0x41}), 2);
    EXPECT_EQ(NetReceiveBuffer::PendingCount(), 2);
    // The count 99 is cut to the array's five bytes, which gives 2 + 5 = 7. The head announces 8
    // bytes, so the frame is still one byte short.
    NetReceiveBuffer::Append(ToArray({0x41, 0x01, 0x00, 0x02, 0x00}), 99);
    EXPECT_EQ(NetReceiveBuffer::PendingCount(), 7);
}

TEST_F(ReceiveBuffer, RefusedHeadRaisesStaysAndIsNeverTaken)
{
    struct Case
    {
        const char* name;
        Bytes head;
    };
    // Stream shows that sizes from 4 to 8192 are accepted, so these sit outside both ends: 3 and 0
    // below, 0x2001 = 8193 and 0xFFFF = 65535 above.
    const Case cases[] = {
        {"below the head", {0x03, 0x00, 0x00, 0x41}},
        {"zero", {0x00, 0x00, 0x00, 0x41}},
        {"above the limit", {0x01, 0x20, 0x00, 0x41}},
        {"largest field", {0xFF, 0xFF, 0x00, 0x41}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A refused head stays buffered, so without this the previous case's bytes would still be
        // the oldest head when the next case is appended.
        NetReceiveBuffer::Clear();
        EXPECT_EQ(RaisedBy([&] { NetReceiveBuffer::Append(ToArray(c.head), int32_t(c.head.size())); }),
                  "System.InvalidOperationException");
        // Append raises after it has stored the bytes, so all four are pending. TakeFrame then
        // reports no frame instead of raising, and removes nothing.
        EXPECT_EQ(NetReceiveBuffer::PendingCount(), 4);
        EXPECT_EQ(NetReceiveBuffer::TakeFrame().get(), nullptr);
        EXPECT_EQ(NetReceiveBuffer::PendingCount(), 4);
    }
    NetReceiveBuffer::Clear();
    EXPECT_EQ(NetReceiveBuffer::PendingCount(), 0);
}

TEST_F(ReceiveBuffer, ARefusedHeadBehindGoodFramesRaisesOnceItIsTheOldest)
{
    Bytes bytes = Frame(6, 2);
    const Bytes bad = {0x02, 0x00, 0x00, 0x41};
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    NetReceiveBuffer::Append(ToArray(bytes), int32_t(bytes.size()));  // the oldest head is good
    EXPECT_EQ(ToBytes(NetReceiveBuffer::TakeFrame()), Frame(6, 2));
    EXPECT_EQ(NetReceiveBuffer::TakeFrame().get(), nullptr);
    // TakeFrame has just made the bad head the oldest without raising. The next Append checks it
    // and raises, even though this one adds no bytes.
    EXPECT_EQ(RaisedBy([] { NetReceiveBuffer::Append(ToArray({}), 0); }), "System.InvalidOperationException");
}

TEST_F(ReceiveBuffer, TakingIntoOneArrayGivesTheSameFramesAndMakesNoArrayOnceItFits)
{
    const std::vector<Bytes> frames = Stream();
    Bytes stream;
    for (const Bytes& f : frames)
        stream.insert(stream.end(), f.begin(), f.end());

    // Starts null, so the first take has to make an array. Later takes pass the same reference
    // back in, and it is replaced only when a frame does not fit.
    rt::Ref<sys::ByteArray> into;
    std::vector<Bytes> taken;
    int32_t largest = 0;
    size_t managedOnceLargest = 0;
    for (size_t fed = 0; fed < stream.size(); fed += 2048)
    {
        const size_t n = std::min<size_t>(2048, stream.size() - fed);
        NetReceiveBuffer::Append(ToArray(Bytes(stream.begin() + long(fed), stream.begin() + long(fed + n))), int32_t(n));
        for (;;)
        {
            const sys::ByteArray* before = into.get();
            // Read after Append, so the array that ToArray makes for the input is not charged to
            // TakeFrameInto.
            const size_t allocatedBefore = rt::TotalAllocatedBytes();
            const int32_t length = NetReceiveBuffer::TakeFrameInto(into);
            if (length == 0)
                break;
            // The array may be longer than the frame because it is kept from a larger one. Only
            // the first `length` bytes belong to this frame; those after it can be left over from
            // an earlier frame.
            ASSERT_GE(into->Length(), length);
            taken.emplace_back(into->Items(), into->Items() + length);
            // Compares with the length of the array held before this take. On the first pass it is
            // 0, so that allocation is left out of the total; a 4-byte frame taken after an
            // 8192-byte one has to cost nothing.
            if (length <= largest)
            {
                // A frame that fits the array held is copied into it.
                EXPECT_EQ(into.get(), before);
                managedOnceLargest += rt::TotalAllocatedBytes() - allocatedBefore;
            }
            // Follows the array's length, not the frame's, since the array's length decides
            // whether the next frame fits.
            largest = std::max(largest, into->Length());
        }
    }
    EXPECT_EQ(taken, frames);
    EXPECT_EQ(managedOnceLargest, 0u);
    EXPECT_EQ(NetReceiveBuffer::PendingCount(), 0);

    // Nothing complete: the array is left as it was.
    NetReceiveBuffer::Append(ToArray(Frame(300, 1)), 299);
    const sys::ByteArray* held = into.get();
    EXPECT_EQ(NetReceiveBuffer::TakeFrameInto(into), 0);
    EXPECT_EQ(into.get(), held);
    EXPECT_EQ(NetReceiveBuffer::PendingCount(), 299);
}

}  // namespace

namespace {

struct Routed
{
    int calls = 0;
    uint16_t main = 0;
    uint16_t sub = 0;
    Bytes payload;
};
// The router is a plain function without a context argument, so what it saw is handed to the test
// through this global.
Routed gRouted;

void RecordRoute(rt::Ref<NetFrameCommand> command, rt::Ref<sys::ByteArray> payload)
{
    ++gRouted.calls;
    gRouted.main = command->MainCommand;
    gRouted.sub = command->SubCommand;
    // ToBytes turns a null array into an empty one, so a head-only frame may reach the router with
    // either.
    gRouted.payload = ToBytes(payload);
}

// Installs the recording router with a fresh record, and removes it afterwards so that no later
// test routes into gRouted. The receive buffer is not cleared here; a test that appends to it has
// to do so itself.
class Dispatch : public testing::Test
{
protected:
    void SetUp() override
    {
        gRouted = Routed{};
        NetReceiveBuffer::Router = &RecordRoute;
    }
    void TearDown() override { NetReceiveBuffer::Router = nullptr; }
};

TEST_F(Dispatch, RouterGetsTheHeadsCommandAndThePayload)
{
    struct Case
    {
        const char* name;
        Bytes frame;
        uint16_t main;
        uint16_t sub;
        Bytes payload;
    };
    // The head takes 8 bytes: Size, two more bytes, then the main and sub commands, low byte
    // first. In the first case Size is 12, which leaves 4 bytes of payload, 0x65 is 101 and 0x70,
    // 0x01 is 0x0170 = 368.
    const Case cases[] = {
        {"payload", {0x0C, 0x00, 0x30, 0x41, 0x65, 0x00, 0x70, 0x01, 1, 2, 3, 4}, 101, 368, {1, 2, 3, 4}},
        {"head only", {0x08, 0x00, 0x6F, 0x41, 0xC9, 0x00, 0xC8, 0x00}, 201, 200, {}},
        {"high command bytes", {0x09, 0x00, 0x00, 0x41, 0xFF, 0xFF, 0x34, 0x12, 9}, 65535, 0x1234, {9}},
        // Size is what counts: bytes past it are not payload, bytes missing from it are zeros.
        {"longer than its size", {0x09, 0x00, 0x00, 0x41, 0x01, 0x00, 0x02, 0x00, 7, 8}, 1, 2, {7}},
        {"shorter than its size", {0x0B, 0x00, 0x00, 0x41, 0x01, 0x00, 0x02, 0x00, 7}, 1, 2, {7, 0, 0}},
        {"size below the head", {0x04, 0x00, 0x00, 0x41, 0x03, 0x00, 0x04, 0x00, 5}, 3, 4, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reset for each case, so that the call count of 1 belongs to this frame alone.
        gRouted = Routed{};
        NetReceiveBuffer::DispatchFrame(ToArray(c.frame));
        EXPECT_EQ(gRouted.calls, 1);
        EXPECT_EQ(gRouted.main, c.main);
        EXPECT_EQ(gRouted.sub, c.sub);
        EXPECT_EQ(gRouted.payload, c.payload);

        // The head records read the same command from the frame.
        rt::Ref<NetFrameHead> head = rt::New<NetFrameHead>();
        head->Deserialize(ToArray(c.frame));
        EXPECT_EQ(head->Command->MainCommand, c.main);
        EXPECT_EQ(head->Command->SubCommand, c.sub);
    }
}

TEST_F(Dispatch, FramesWithoutAWholeHeadGoThroughTheHeadRecords)
{
    EXPECT_EQ(RaisedBy([] { NetReceiveBuffer::DispatchFrame(nullptr); }), "System.ArgumentNullException");
    const Bytes shortFrame = {0x04, 0x00, 0x00, 0x41, 0x05};
    // The expected result is measured, not written down: whatever the head records raise for these
    // five bytes, DispatchFrame has to raise as well. The router is expected to run once if
    // nothing is raised and not at all otherwise.
    const std::string raised = RaisedBy([&] {
        rt::Ref<NetFrameHead> head = rt::New<NetFrameHead>();
        head->Deserialize(ToArray(shortFrame));
    });
    EXPECT_EQ(RaisedBy([&] { NetReceiveBuffer::DispatchFrame(ToArray(shortFrame)); }), raised);
    EXPECT_EQ(gRouted.calls, raised.empty() ? 1 : 0);
}

// The frame update's path routes exactly what dispatching each taken frame routes, short heads
// included, and leaves an incomplete frame buffered.
TEST_F(Dispatch, DispatchingTheNextFrameRoutesAsDispatchingTheTakenFrame)
{
    struct Route
    {
        uint16_t main;
        uint16_t sub;
        Bytes payload;
        bool operator==(const Route&) const = default;
    };
    // Static so that the lambda below can use it without a capture, which lets it serve as the
    // router. It points at a local vector inside `run`, so it is valid only while `run` is
    // dispatching.
    static std::vector<Route>* routes = nullptr;
    NetReceiveBuffer::Router = [](rt::Ref<NetFrameCommand> command, rt::Ref<sys::ByteArray> payload) {
        routes->push_back(Route{command->MainCommand, command->SubCommand, ToBytes(payload)});
    };
    Bytes big(8192, 0x5A);
    // Size 0x2000 = 8192, the largest accepted frame. The rest stays 0x5A, command words included.
    big[0] = 0x00;
    big[1] = 0x20;
    const std::vector<Bytes> frames = {
        {0x0C, 0x00, 0x30, 0x41, 0x65, 0x00, 0x70, 0x01, 1, 2, 3, 4},
        {0x08, 0x00, 0x6F, 0x41, 0xC9, 0x00, 0xC8, 0x00},
        {0x09, 0x00, 0x00, 0x41, 0xFF, 0xFF, 0x34, 0x12, 9},
        big,
        {0x05, 0x00, 0x00, 0x41, 0x07}, // shorter than a head: through the head records
        {0x0A, 0x00, 0x00, 0x41, 0x02, 0x00, 0x03, 0x00, 8, 9},
    };
    Bytes stream;
    for (const Bytes& f : frames)
        stream.insert(stream.end(), f.begin(), f.end());

    // Feeds the whole stream, then calls `dispatchOne` once per frame and notes what each call
    // raised. A frame whose dispatch raises must still leave the buffer; otherwise the six calls
    // would not reach the last frame and bytes would remain pending.
    auto run = [&](auto&& dispatchOne) {
        std::vector<Route> seen;
        std::vector<std::string> raised;
        routes = &seen;
        NetReceiveBuffer::Clear();
        NetReceiveBuffer::Append(ToArray(stream), int32_t(stream.size()));
        for (size_t i = 0; i < frames.size(); ++i)
            raised.push_back(RaisedBy(dispatchOne));
        EXPECT_EQ(NetReceiveBuffer::PendingCount(), 0);
        routes = nullptr;
        return std::make_pair(seen, raised);
    };
    const auto taken = run([] { NetReceiveBuffer::DispatchFrame(NetReceiveBuffer::TakeFrame()); });
    const auto next = run([] { ASSERT_TRUE(NetReceiveBuffer::DispatchNextFrame()); });
    EXPECT_EQ(next.first, taken.first);
    EXPECT_EQ(next.second, taken.second);
    // Six frames go in, and only the fifth, shorter than a head, may raise instead of being
    // routed. The large frame is fourth, so its route is at index 3 either way, with 8192 - 8 =
    // 8184 payload bytes.
    ASSERT_GE(next.first.size(), 5u);
    EXPECT_EQ(next.first[3].payload, Bytes(big.begin() + 8, big.end()));

    routes = nullptr;
    NetReceiveBuffer::Clear();
    // Eleven of the first frame's twelve bytes: nothing is routed, so the router's null `routes`
    // is not touched.
    NetReceiveBuffer::Append(ToArray(frames[0]), 11);
    EXPECT_FALSE(NetReceiveBuffer::DispatchNextFrame());
    EXPECT_EQ(NetReceiveBuffer::PendingCount(), 11);
    NetReceiveBuffer::Clear();
}

}  // namespace
