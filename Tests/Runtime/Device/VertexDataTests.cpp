/*
 * Checks how vertex buffers are laid out, converted, stored, described to the graphics device and
 * transformed for batching. Most tests build a VertexData with Resize, fill it with known bytes or
 * floats, run one operation and compare the result with hand-worked offsets or values. The
 * batching tests run on plain arrays instead, and two of them use the vector kernels' own output
 * as the reference. Tests of vertex formats share global state, namely the current device, the
 * graphics caps and the format manager, so they run in a fixture that sets this up and clears it
 * again. Buffers are often prefilled with 0xCD so that bytes left unwritten show up.
 */
#include "Runtime/Device/Geometry/VertexData.h"

#include "Runtime/Device/Geometry/BatchVertexTransform.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Services/Math/MatrixKernels.h"
#include "Runtime/Device/Geometry/MeshVertexFormat.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// With the default channel layout these take 12 + 12 + 4 = 28 bytes per vertex.
constexpr uint32_t kVNC = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor;

// Finds the value at channel start + vertex * stride + component * 4, where the stride is that of
// the channel's whole stream. The channel must be present and stored as 32-bit floats, since
// nothing is converted. Copying the bytes avoids any demand on alignment.
float FloatAt(const VertexData& data, int channel, uint32_t vertex, int component)
{
    float value;
    std::memcpy(&value, data.GetChannelPointer(channel) + vertex * data.GetChannelStride(channel) + component * 4, 4);
    return value;
}
// Uses the same address arithmetic as FloatAt, so the two must change together. There is no range
// check: vertex and component must lie inside the sized buffer.
void SetFloat(VertexData& data, int channel, uint32_t vertex, int component, float value)
{
    std::memcpy(data.GetChannelPointer(channel) + vertex * data.GetChannelStride(channel) + component * 4, &value, 4);
}
} // namespace

TEST(VertexDataLayout, OffsetsStridesAndSizesFollowTheStreamsLayout)
{
    // Arrays given fewer values than they hold are filled up with zeros. That does no harm for
    // channels outside the mask, whose offsets and streams are not compared.
    struct Case
    {
        const char* name;
        uint32_t channels;
        const VertexStreamsLayout* streams;
        uint32_t vertexCount;
        uint8_t offsets[kShaderChannelCount];
        uint8_t streamOf[kShaderChannelCount];
        uint32_t streamOffset[2];
        uint8_t stride[2];
        uint32_t dataSize;
    };
    // In the skinned case position and normal form stream 0 (24 bytes) and colour and texture
    // coordinate stream 1 (12 bytes), so the size is 80 + 3 * 12 = 116. In the last case stream 0
    // is empty, so stream 1 starts at 0 and the size is 5 * 4 = 20.
    const Case cases[] = {
        {"one stream", kVNC, &kDefaultStreamsLayout, 10, {0, 12, 24}, {0, 0, 0}, {0, 0}, {28, 0}, 280},
        // Stream 1 starts at 72 rounded up to 80; the last stream is not padded.
        {"skinned", kVNC | kChannelMaskTexCoord0, &kSkinnedStreamsLayout, 3, {0, 12, 0, 4}, {0, 0, 1, 1}, {0, 80},
         {24, 12}, 116},
        {"only stream 1 used", kChannelMaskColor, &kSkinnedStreamsLayout, 5, {0, 0, 0}, {0, 0, 1}, {0, 0}, {0, 4}, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        // The second argument names channels to add and the third channels to remove; on a fresh
        // object there is nothing to remove.
        data.Resize(c.vertexCount, c.channels, 0, *c.streams, kDefaultChannelsLayout);
        EXPECT_EQ(data.GetChannelMask(), c.channels);
        EXPECT_EQ(data.GetDataSize(), c.dataSize);
        EXPECT_EQ(data.GetVertexSize(), uint64_t(c.stride[0]) + c.stride[1]);
        for (int s = 0; s < 2; ++s)
        {
            EXPECT_EQ(data.GetStream(s).offset, c.streamOffset[s]) << s;
            EXPECT_EQ(data.GetStream(s).stride, c.stride[s]) << s;
        }
        for (int ch = 0; ch < kShaderChannelCount; ++ch)
        {
            // A channel outside the mask has to be entirely default, format and dimension
            // included, not merely unused.
            if ((c.channels & (1u << ch)) == 0)
            {
                EXPECT_EQ(data.GetChannel(ch), ChannelInfo{}) << ch;
                continue;
            }
            EXPECT_EQ(data.GetChannel(ch).offset, c.offsets[ch]) << ch;
            EXPECT_EQ(data.GetChannel(ch).stream, c.streamOf[ch]) << ch;
        }
        // An ASSERT rather than an EXPECT, because the loop below dereferences the pointer.
        ASSERT_NE(data.GetDataPtr(), nullptr);
        // The 16 spare bytes past the data are zero.
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(data.GetDataPtr()[c.dataSize + i], 0);
    }
}

// Runs four Resize calls on one object, each starting from what the previous one left, so their
// order matters. The stride goes from 24 bytes to 20 when the 12-byte normal gives way to an
// 8-byte texture coordinate, which means surviving positions have to move.
TEST(VertexDataLayout, ResizeKeepsValuesOfChannelsThatStay)
{
    VertexData data;
    data.Resize(2, kChannelMaskVertex | kChannelMaskNormal, 0, kDefaultStreamsLayout, kDefaultChannelsLayout);
    SetFloat(data, kVertexChannelVertex, 1, 2, 7.5f);
    SetFloat(data, kVertexChannelNormal, 1, 0, -3.0f);

    // Same layout, more vertices: in place, old values kept, new ones zero.
    data.Resize(4, 0, 0, kDefaultStreamsLayout, kDefaultChannelsLayout);
    EXPECT_EQ(FloatAt(data, kVertexChannelVertex, 1, 2), 7.5f);
    EXPECT_EQ(FloatAt(data, kVertexChannelVertex, 3, 2), 0.0f);

    // Removing a channel keeps the other; adding one leaves it zero.
    data.Resize(4, kChannelMaskTexCoord0, kChannelMaskNormal, kDefaultStreamsLayout, kDefaultChannelsLayout);
    EXPECT_FALSE(data.HasChannel(kVertexChannelNormal));
    // This value sat at byte 1 * 24 + 8 = 32 and now sits at 1 * 20 + 8 = 28, so keeping the old
    // bytes in place would not be enough.
    EXPECT_EQ(FloatAt(data, kVertexChannelVertex, 1, 2), 7.5f);
    // This component lies at byte 20 + 12 + 4 = 36, exactly where the removed normal's -3.0 was
    // stored (24 + 12). Old bytes that were not cleared would therefore be read here.
    EXPECT_EQ(FloatAt(data, kVertexChannelTexCoord0, 1, 1), 0.0f);
    EXPECT_EQ(data.GetStream(0).stride, 20);

    // A count of zero gives the buffer up altogether, even though no channel is named for removal.
    data.Resize(0, 0, 0, kDefaultStreamsLayout, kDefaultChannelsLayout);
    EXPECT_EQ(data.GetDataPtr(), nullptr);
    EXPECT_EQ(data.GetDataSize(), 0u);
}

TEST(VertexDataCopy, ConversionsBetweenFormats)
{
    // The length of expected also decides how many destination bytes are compared.
    struct Case
    {
        const char* name;
        int channel;
        uint8_t fromFormat, fromDimension;
        std::vector<uint8_t> source;  // one vertex
        uint8_t toFormat, toDimension;
        std::vector<uint8_t> expected;
    };
    // Gives the floats' bytes in the machine's own order. The half-float source below is spelled
    // out low byte first, so that row presumes a little-endian machine.
    auto f = [](std::initializer_list<float> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    // Worked values: 0.5 * 255 = 127.5 rounds to 128; -1.0 becomes -127, which is 0x81, and -3.0
    // clamps to the same byte; 51 / 255 gives 0.2. Results are compared as bytes, so floats must
    // match to the last bit.
    const Case cases[] = {
        {"float to colour clamps", kVertexChannelColor, kChannelFormatFloat, 4, f({1.5f, -0.25f, 0.5f, 1.0f}),
         kChannelFormatColor, 4, {255, 0, 128, 255}},
        {"float to byte", kVertexChannelNormal, kChannelFormatFloat, 3, f({-1.0f, 2.0f, -3.0f}), kChannelFormatByte, 3,
         {0x81, 127, 0x81}},
        {"byte to float", kVertexChannelNormal, kChannelFormatByte, 3, {0x81, 127, 0}, kChannelFormatFloat, 3,
         f({-1.0f, 1.0f, 0.0f})},
        // Half 1.0, 2.0, -0.5; the missing fourth component of a position is 1 across formats...
        {"half positions widen with w 1", kVertexChannelVertex, kChannelFormatFloat16, 3,
         {0x00, 0x3C, 0x00, 0x40, 0x00, 0xB8}, kChannelFormatFloat, 4, f({1.0f, 2.0f, -0.5f, 1.0f})},
        // ... but 0 for the same format, and 0 for any other channel.
        {"same format pads with zero", kVertexChannelVertex, kChannelFormatFloat, 3, f({1, 2, 3}), kChannelFormatFloat,
         4, f({1, 2, 3, 0})},
        {"colour alpha of another channel", kVertexChannelColor, kChannelFormatColor, 3, {255, 0, 51},
         kChannelFormatFloat, 4, f({1.0f, 0.0f, 0.2f, 0.0f})},
        {"surplus source components dropped", kVertexChannelTexCoord0, kChannelFormatFloat, 3, f({4, 5, 6}),
         kChannelFormatFloat, 2, f({4, 5})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexChannelsLayout from = kDefaultChannelsLayout, to = kDefaultChannelsLayout;
        // Only the tested channel departs from the default layout, and it is the only one in the
        // mask. Its data therefore starts at byte 0, which lets the code below use GetDataPtr
        // directly.
        from.channels[c.channel] = {c.fromFormat, c.fromDimension};
        to.channels[c.channel] = {c.toFormat, c.toDimension};
        VertexData source, destination;
        source.Resize(1, 1u << c.channel, 0, kDefaultStreamsLayout, from);
        destination.Resize(1, 1u << c.channel, 0, kDefaultStreamsLayout, to);
        std::memcpy(source.GetDataPtr(), c.source.data(), c.source.size());
        // Resize leaves new memory zero, so without this fill a padding component that was never
        // written would pass as a correct 0.
        std::memset(destination.GetDataPtr(), 0xCD, destination.GetDataSize());
        CopyVertexChannels(1, 1u << c.channel, source, destination);
        EXPECT_EQ(std::vector<uint8_t>(destination.GetDataPtr(), destination.GetDataPtr() + c.expected.size()), c.expected);
    }
}

TEST(VertexDataCopy, AnUnsupportedPairIsReportedAndLeftAlone)
{
    // Both colour forms take four bytes, so a plain byte copy would fit without any sign of
    // trouble. The test makes sure that such a pair is refused instead of being copied as it is.
    VertexChannelsLayout from = kDefaultChannelsLayout, to = kDefaultChannelsLayout;
    from.channels[kVertexChannelColor] = {kChannelFormatColor, 4};
    to.channels[kVertexChannelColor] = {kChannelFormatByte, 4};
    VertexData source, destination;
    source.Resize(1, kChannelMaskColor | kChannelMaskVertex, 0, kDefaultStreamsLayout, from);
    destination.Resize(1, kChannelMaskColor | kChannelMaskVertex, 0, kDefaultStreamsLayout, to);
    SetFloat(source, kVertexChannelVertex, 0, 0, 9.0f);
    // A nonzero source makes a wrongly copied colour differ from the zero that Resize left in the
    // destination.
    std::memset(source.GetChannelPointer(kVertexChannelColor), 200, 4);
    LogCapture log;
    CopyVertexChannels(1, kChannelMaskColor | kChannelMaskVertex, source, destination);
    EXPECT_NE(log.All().find("Unsupported conversion of vertex formats"), std::string::npos);
    EXPECT_EQ(destination.GetChannelPointer(kVertexChannelColor)[0], 0);
    EXPECT_EQ(FloatAt(destination, kVertexChannelVertex, 0, 0), 9.0f);  // the next channel still copied
}

// The layout is position at 0, four halves at 12 and colour at 20, 24 bytes per vertex. The 48
// bytes each hold their own index, so after the swap a byte's value tells where it came from.
TEST(VertexDataCopy, CopyConstructorAndByteSwap)
{
    VertexChannelsLayout layout = kDefaultChannelsLayout;
    layout.channels[kVertexChannelNormal] = {kChannelFormatFloat16, 4};
    VertexData data;
    data.Resize(2, kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor, 0, kDefaultStreamsLayout, layout);
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = static_cast<uint8_t>(i);
    VertexData copy(data);
    // Stops the test on a size mismatch, as the memcmp below would otherwise read past the shorter
    // buffer.
    ASSERT_EQ(copy.GetDataSize(), data.GetDataSize());
    EXPECT_EQ(std::memcmp(copy.GetDataPtr(), data.GetDataPtr(), data.GetDataSize()), 0);

    // Swaps in place by component size: bytes 0 to 3 become 3, 2, 1, 0, bytes 12 and 13 trade
    // places, and single-byte components stay put.
    copy.SwapEndianess();
    const uint8_t* p = copy.GetDataPtr();
    EXPECT_EQ(p[0], 3);  // float bytes reversed
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(p[12], 13);  // half bytes reversed in pairs
    EXPECT_EQ(p[13], 12);
    EXPECT_EQ(p[20], 20);  // colour bytes untouched
    EXPECT_EQ(p[23], 23);
}

// First writes a two-stream object and reads it back, then feeds hand-built records to the reader
// to check how shorter channel lists are translated and how invalid ones are rejected.
TEST(VertexDataFile, StoredChannelCountsAndRoundTrip)
{
    VertexData original;
    original.Resize(3, kVNC | kChannelMaskTexCoord0, 0, kSkinnedStreamsLayout, kDefaultChannelsLayout);
    // The pattern wraps at 256, for example 37 * 7 = 259 is stored as 3. It also fills the gap at
    // bytes 72 to 79 between the streams, so the comparison below covers the padding too.
    for (uint32_t i = 0; i < original.GetDataSize(); ++i)
        original.GetDataPtr()[i] = static_cast<uint8_t>(i * 7);
    dynamic_array<uint8_t> bytes = WriteDirect(original);
    VertexData read;
    ReadStreamed<DirectReadSerializer>(bytes, read);
    EXPECT_EQ(read.GetChannelMask(), original.GetChannelMask());
    EXPECT_EQ(read.GetStream(1).offset, 80u);
    ASSERT_EQ(read.GetDataSize(), original.GetDataSize());
    EXPECT_EQ(std::memcmp(read.GetDataPtr(), original.GetDataPtr(), original.GetDataSize()), 0);

    // Hand-made stored forms: mask, count, channel records, no bytes.
    auto stored = [](uint32_t mask, uint32_t count, std::vector<ChannelInfo> records) {
        // The order of the put calls is the stored order and has to match what the reader expects:
        // mask, vertex count, record count, records, byte count.
        dynamic_array<uint8_t> out(kMemSerialization);
        auto put = [&](const void* p, size_t n) { for (size_t i = 0; i < n; ++i) out.push_back(static_cast<const uint8_t*>(p)[i]); };
        const int32_t n = static_cast<int32_t>(records.size()), zero = 0;
        put(&mask, 4);
        put(&count, 4);
        put(&n, 4);
        // Relies on ChannelInfo being four bytes: stream, offset, format and dimension. With no
        // records the length is 0 and the pointer is not read.
        put(records.data(), records.size() * 4);
        put(&zero, 4);
        return out;
    };
    // A null message means that the log must stay empty, so accepted older forms have to load
    // without a warning.
    struct Case
    {
        const char* name;
        uint32_t mask;
        std::vector<ChannelInfo> records;
        uint32_t expectedMask;
        int checkChannel;
        ChannelInfo expected;
        const char* message;
    };
    // With six records, index 5 moves to the tangent's index 7, while the mask already has bit 7.
    // With none, the mask itself is translated, 0x21 to 0x81, and the layout is rebuilt: the
    // position takes 12 bytes, so the tangent starts at 12. Rejected input ends with an empty mask
    // and default channels.
    const Case cases[] = {
        {"six records: colour dimension 4", 0x05, {{0, 0, 0, 3}, {}, {0, 12, 2, 1}, {}, {}, {}}, 0x05,
         kVertexChannelColor, {0, 12, 2, 4}, nullptr},
        {"six records: the last is the tangent", 0x81, {{0, 0, 0, 3}, {}, {}, {}, {}, {0, 12, 0, 4}}, 0x81,
         kVertexChannelTangent, {0, 12, 0, 4}, nullptr},
        {"no records: old mask bit 5 is the tangent", 0x21, {}, 0x81, kVertexChannelTangent, {0, 12, 0, 4}, nullptr},
        {"seven records", 0x01, std::vector<ChannelInfo>(7, ChannelInfo{0, 0, 0, 3}), 0, kVertexChannelVertex, {},
         "Unknown shader channel count"},
        {"stream beyond four", 0x01, {{9, 0, 0, 3}, {}, {}, {}, {}, {}, {}, {}}, 0, kVertexChannelVertex, {},
         "Corrupt vertex channel layout"},
        {"format beyond the table", 0x01, {{0, 0, 7, 3}, {}, {}, {}, {}, {}, {}, {}}, 0, kVertexChannelVertex, {},
         "Corrupt vertex channel layout"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps a message from an earlier row from satisfying a later
        // one.
        LogCapture log;
        VertexData data;
        ReadStreamed<DirectReadSerializer>(stored(c.mask, 2, c.records), data);
        EXPECT_EQ(data.GetChannelMask(), c.expectedMask);
        EXPECT_EQ(data.GetChannel(c.checkChannel), c.expected);
        if (c.message != nullptr)
            EXPECT_NE(log.All().find(c.message), std::string::npos);
        else
            EXPECT_EQ(log.All(), "");
    }
}

// The two functions compute the same packing in different forms, full channel records and bare
// offsets, and both return the stride. Here position takes 0 to 11, colour 12 to 15 and the
// texture coordinate 16 to 23, which makes 24.
TEST(SingleStreamChannels, BuildAndComputeAgree)
{
    ChannelInfo channels[kShaderChannelCount] = {};
    uint8_t offsets[kShaderChannelCount] = {};
    const uint32_t mask = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord1;
    EXPECT_EQ(BuildSingleStreamChannels(mask, kDefaultChannelsLayout, channels), 24);
    EXPECT_EQ(ComputeChannelOffsets(mask, kDefaultChannelsLayout, offsets), 24);
    EXPECT_EQ(channels[kVertexChannelColor], (ChannelInfo{0, 12, kChannelFormatColor, 4}));
    EXPECT_EQ(channels[kVertexChannelTexCoord1], (ChannelInfo{0, 16, kChannelFormatFloat, 2}));
    EXPECT_EQ(offsets[kVertexChannelTexCoord1], 16);
    // An empty mask is valid and gives a stride of 0.
    EXPECT_EQ(BuildSingleStreamChannels(0, kDefaultChannelsLayout, channels), 0);
}

// Gives each test a fresh recording device, default caps and, through the previous TearDown, a
// fresh format manager. Formats and declarations cached by one test thus cannot reach the next.
class MeshVertexFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGraphicsCaps();
        m_Device = std::make_unique<RecordingGfxDevice>();
        SetCurrentGfxDevice(m_Device.get());
    }
    void TearDown() override
    {
        // The device is detached before the manager is destroyed. The device object itself is
        // still alive here, since the fixture's members are destroyed only after TearDown.
        SetCurrentGfxDevice(nullptr);
        MeshVertexFormatManager::Destroy();
        ResetGraphicsCaps();
    }
    // The layout handed to the device by the last declaration request.
    struct LayoutDevice : RecordingGfxDevice
    {
        // Records the call by name for CountOf and keeps a copy of the layout. The returned
        // pointer is a made-up number that grows with the call list, so separate requests get
        // different handles; it may be compared but not dereferenced.
        VertexDeclaration* FetchVertexDeclaration(const VertexChannelLayout& layout) override
        {
            calls.push_back("FetchVertexDeclaration");
            last = layout;
            return reinterpret_cast<VertexDeclaration*>(uintptr_t(0x1000 + calls.size()));
        }
        VertexChannelLayout last = {};
    };
    // The current device for tests that install none of their own, and the one to put back before
    // a local device goes out of scope.
    std::unique_ptr<RecordingGfxDevice> m_Device;
};

// Follows a declaration from layout key to device: equal keys give one format, and a repeated
// request is answered without calling the device again. The last part checks that the buffers
// bound for default channels agree with the stream numbers in the declaration.
TEST_F(MeshVertexFormatTest, EqualLayoutsShareAFormatAndRequestsAreCached)
{
    LayoutDevice device;
    SetCurrentGfxDevice(&device);
    GetGraphicsCaps().defaultChannelSet = kChannelMaskColor;  // as the GLES device sets it
    VertexData a, b, c;
    a.Resize(4, kChannelMaskVertex | kChannelMaskTexCoord0, 0, kDefaultStreamsLayout, kDefaultChannelsLayout);
    b.Resize(9, kChannelMaskVertex | kChannelMaskTexCoord0, 0, kDefaultStreamsLayout, kDefaultChannelsLayout);
    c.Resize(4, kChannelMaskVertex | kChannelMaskNormal, 0, kDefaultStreamsLayout, kDefaultChannelsLayout);
    MeshVertexFormatManager& manager = MeshVertexFormatManager::Instance();
    MeshVertexFormat* fa = manager.GetFormat(a.GetLayoutKey());
    // The vertex counts differ, 4 and 9, yet the format is shared, so the count is not part of the
    // key.
    EXPECT_EQ(fa, manager.GetFormat(b.GetLayoutKey()));
    MeshVertexFormat* fc = manager.GetFormat(c.GetLayoutKey());
    EXPECT_NE(fa, fc);
    // Consecutive ids show that the second lookup of the shared layout did not use one up.
    EXPECT_EQ(fc->GetId(), fa->GetId() + 1);

    // Colour wanted but absent: white from default group 0, placed after the mesh's one stream.
    // TexCoord1 wanted: served by TexCoord0's data.
    const uint32_t wanted = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord1;
    VertexDeclaration* first = fa->GetVertexDeclaration(wanted);
    EXPECT_EQ(device.last.channels[kVertexChannelColor], (ChannelInfo{1, 0, kChannelFormatColor, 4}));
    EXPECT_EQ(device.last.channels[kVertexChannelTexCoord1], a.GetChannel(kVertexChannelTexCoord0));
    EXPECT_EQ(device.last.channels[kVertexChannelNormal], ChannelInfo{});
    // The same handle and a count still at 1 show that this came from the cache; a second fetch
    // would have returned another number.
    EXPECT_EQ(fa->GetVertexDeclaration(wanted), first);
    EXPECT_EQ(device.CountOf("FetchVertexDeclaration"), 1u);
    // Another additional format is another key; its streams follow the mesh's own.
    fa->GetVertexDeclaration(wanted, fc);
    EXPECT_EQ(device.CountOf("FetchVertexDeclaration"), 2u);
    // The mesh has stream 0 and the additional format takes stream 1, which pushes the default
    // colour from stream 1 to 2.
    EXPECT_EQ(device.last.channels[kVertexChannelColor].stream, 2);

    // Without default channels (the other backend) the colour stays absent.
    GetGraphicsCaps().defaultChannelSet = 0;
    // This request has not been made before, so it has to reach the device. Repeating an earlier
    // one could be served from the cache and leave the old layout in last.
    fc->GetVertexDeclaration(kChannelMaskVertex | kChannelMaskColor);
    EXPECT_EQ(device.last.channels[kVertexChannelColor], ChannelInfo{});

    MeshBuffers buffers;
    buffers.streamCount = 1;
    GetGraphicsCaps().defaultChannelSet = kChannelMaskColor;
    // Appends at index 1, the stream the first declaration gave to colour. The missing TexCoord1
    // adds no stream, because it is not in the default set.
    AddDefaultVertexStreams(buffers, 4, wanted, fa->GetAvailableChannels());
    EXPECT_EQ(buffers.streamCount, 2);
    EXPECT_EQ(device.CountOf("MakeVertexBuffer"), 1u);
    EXPECT_EQ(buffers.streams[1].stride, 8u);
    // The local device dies at the end of this scope, so it must stop being the current one first;
    // otherwise TearDown would begin with a dangling pointer.
    SetCurrentGfxDevice(m_Device.get());
    device.ReleaseBaseResources();
}

// Runs the same input through both paths and reads the packed result by float index: position 0 to
// 2, normal 3 to 5, copied bytes 6 and 7, tangent 8 to 11.
TEST(BatchVertexTransform, KernelAndGeneralPathsWriteThePackedLayout)
{
    // Source vertex: position, normal, 8 copied bytes, tangent (stride 52).
    struct Source
    {
        float position[3], normal[3];
        uint32_t copied[2];
        float tangent[4];
    };
    const Source source[2] = {{{1, 2, 3}, {1, 1, 1}, {0xAABBCCDD, 7}, {1, 1, 0, -1}},
                              {{-1, 0, 4}, {0, 2, 0}, {5, 6}, {0, 1, 1, 1}}};
    Matrix4x4f scale;
    scale.MakeScale(Vector3f(2, 1, 1));
    // For the first vertex x becomes 1 * 2 + 10 = 12, while its tangent x becomes just 1 * 2 = 2.
    scale[12] = 10;  // translation moves positions only
    struct Case
    {
        const char* name;
        uint32_t flags;
        Vector3f normalScale;
    };
    // Scaling x by 2 makes the inverse transpose scale it by 0.5, so the first normal (1, 1, 1)
    // becomes (2, 1, 1) by the kernel and (0.5, 1, 1) by the general path. Neither result is
    // normalised.
    const Case cases[] = {{"kernel: plain 3x3", 0, {2, 1, 1}}, {"general: inverse transpose", 0x10, {0.5f, 1, 1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float out[2][3 + 3 + 2 + 4];
        std::memset(out, 0xCD, sizeof(out));
        // Normal and tangent are given as byte offsets into the source vertex, whereas the copied
        // bytes come with their own pointer and stride.
        TransformBatchVertices(out, scale, 2, source, 12, 32, sizeof(Source), &source[0].copied, sizeof(Source), 8,
                               c.flags);
        for (int v = 0; v < 2; ++v)
        {
            EXPECT_EQ(out[v][0], source[v].position[0] * 2 + 10);
            EXPECT_EQ(out[v][2], source[v].position[2]);
            EXPECT_EQ(out[v][3], source[v].normal[0] * c.normalScale.x);
            EXPECT_EQ(out[v][4], source[v].normal[1]);
            // These are raw bits, not numbers, so they are compared as bytes and must come through
            // unchanged.
            EXPECT_EQ(std::memcmp(&out[v][6], source[v].copied, 8), 0);
            EXPECT_EQ(out[v][8], source[v].tangent[0] * 2);  // tangents always by the plain part
            EXPECT_EQ(out[v][11], source[v].tangent[3]);
        }
    }
    // A tangent without a normal: position, copied bytes, tangent.
    float out[2][3 + 2 + 4];
    // An offset of -1 means that the attribute is absent, and what follows closes up: the copied
    // bytes move to float 3 and the tangent to float 5.
    TransformBatchVertices(out, scale, 2, source, -1, 32, sizeof(Source), &source[0].copied, sizeof(Source), 8, 0);
    EXPECT_EQ(std::memcmp(&out[1][3], source[1].copied, 8), 0);
    EXPECT_EQ(out[1][5], 0.0f);
    EXPECT_EQ(out[1][6], 1.0f);
    EXPECT_EQ(out[1][8], 1.0f);
}

// A matrix that rotates, scales and translates by values whose sums round differently in
// different orders.
Matrix4x4f TranslatingMatrix()
{
    Matrix4x4f m;
    // Each group of four is one column, so elements 12 to 14 are the translation. The zeros and
    // the final 1 keep the matrix affine.
    const float values[16] = {0.83f, 0.31f, -0.47f, 0, -0.29f, 1.17f, 0.13f, 0, 0.51f, -0.07f, 0.91f, 0,
                              123.456f, -78.9f, 0.001f, 1};
    for (int i = 0; i < 16; ++i)
        m[i] = values[i];
    return m;
}

// The batch's common layouts go through the vectorised kernels: every output byte is the kernel's,
// for a matrix with a translation.
TEST(BatchVertexTransform, CommonLayoutsWriteTheVectorKernelsBytes)
{
    const Matrix4x4f m = TranslatingMatrix();
    // The fixed seed gives the same input on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    constexpr int kVertices = 64;
    for (int kind = 0; kind < 3; ++kind) // position only, with a normal, with a normal and a tangent
    {
        for (int extra = 0; extra <= kTransformVerticesMaxExtraBytes; extra += 4)
        {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", extra bytes " + std::to_string(extra));
            const int normalBytes = kind >= 1 ? 12 : 0, tangentBytes = kind == 2 ? 16 : 0;
            // With kind 2 and 8 extra bytes the source stride is 12 + 12 + 8 + 16 + 4 = 52 and the
            // output stride 48. The difference catches code that mixes up the two.
            const int stride = 12 + normalBytes + extra + tangentBytes + 4; // 4 bytes the batch leaves out
            std::vector<float> source(size_t(stride / 4) * kVertices);
            for (float& value : source)
                value = coordinate(random);
            const uint8_t* in = reinterpret_cast<const uint8_t*>(source.data());
            const uint8_t* extras = extra != 0 ? in + 12 + normalBytes : nullptr;
            const uint8_t* tangents = kind == 2 ? in + 12 + normalBytes + extra : nullptr;
            const size_t outStride = size_t(12 + normalBytes + extra + tangentBytes);
            // The 16 bytes after the last vertex are compared as well, so a write past the end by
            // only one of the two shows up.
            std::vector<uint8_t> batch(outStride * kVertices + 16, 0xCD), kernel(batch.size(), 0xCD);
            TransformBatchVertices(batch.data(), m, kVertices, in, kind >= 1 ? 12 : -1,
                                   kind == 2 ? 12 + normalBytes + extra : -1, stride, extras, stride, extra, 0);
            // The table holds six entries per kind, one for each multiple of 4 extra bytes: kind 2
            // with 8 bytes is entry 2 + 12 = 14. Larger extras would run into the next kind's
            // entries. The kernel takes an end pointer and a tangent pointer where the batch takes
            // a count and an offset.
            TransformVerticesStrided[extra / 4 + 6 * kind](in, in + size_t(stride) * kVertices, extras, &m,
                                                           kernel.data(), size_t(stride), tangents);
            EXPECT_EQ(std::memcmp(batch.data(), kernel.data(), batch.size()), 0);
        }
    }
}

TEST(BatchVertexTransform, SpriteVerticesAreTheSpriteKernelsBytes)
{
    const Matrix4x4f m = TranslatingMatrix();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    SpriteVertex source[48];
    for (SpriteVertex& vertex : source)
        vertex = {{coordinate(random), coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)}};
    const uint8_t* in = reinterpret_cast<const uint8_t*>(source);
    // Position, colour and texture coordinate take 12 + 4 + 8 = 24 bytes; a normal adds 12 and a
    // tangent another 16.
    const size_t sizes[3] = {24, 36, 52};
    for (int variant = 0; variant < 3; ++variant)
    {
        SCOPED_TRACE(variant);
        std::vector<uint8_t> batch(sizes[variant] * 48 + 16, 0xCD), kernel(batch.size(), 0xCD);
        // The source length is passed in bytes, not vertices. Variant 1 asks for a normal and
        // variant 2 for both, matching the kernel table's order.
        TransformSpriteVertices(batch.data(), m, sizeof(source), source, 0x80402010, variant >= 1, variant == 2);
        TransformSpriteVerticesVector[variant](in, in + sizeof(source), &m, kernel.data(), 0x80402010);
        EXPECT_EQ(std::memcmp(batch.data(), kernel.data(), batch.size()), 0);
    }
}

// Asking for a tangent alone gives the same 24-byte vertex as asking for neither.
TEST(BatchVertexTransform, SpriteVerticesWriteATangentOnlyWithANormal)
{
    const SpriteVertex source[1] = {{{1, 2, 0}, {0.25f, 0.75f}}};
    Matrix4x4f m;
    m.MakeIdentity();
    struct Case
    {
        bool normal, tangent;
        size_t size;
    };
    for (const Case& c : {Case{false, false, 24}, Case{false, true, 24}, Case{true, false, 36}, Case{true, true, 52}})
    {
        uint8_t out[64];
        std::memset(out, 0xCD, sizeof(out));
        TransformSpriteVertices(out, m, sizeof(source), source, 0x11223344, c.normal, c.tangent);
        // The two checks pin the size from both sides: the first byte after the vertex is
        // untouched and the last byte inside it was written.
        EXPECT_EQ(out[c.size], 0xCD) << c.normal << c.tangent;
        EXPECT_NE(out[c.size - 1], 0xCD);
        uint32_t colour;
        // The normal sits between position and colour, which moves the colour from byte 12 to byte
        // 24.
        std::memcpy(&colour, out + (c.normal ? 24 : 12), 4);
        EXPECT_EQ(colour, 0x11223344u);
    }
}

// Looks up formats from a bare channel mask, both through a lazily filled static and through the
// manager, and expects one shared object.
TEST_F(MeshVertexFormatTest, FixedFormatsByMaskAndStreamCounts)
{
    static LazyVertexDeclaration s_Sprite = {kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0};
    MeshVertexFormat* format = s_Sprite.Get();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(s_Sprite.Get(), format);
    EXPECT_EQ(format->GetChannels()[kVertexChannelTexCoord0], (ChannelInfo{0, 16, kChannelFormatFloat, 2}));
    EXPECT_EQ(MeshVertexFormatManager::Instance().GetFormatForMask(s_Sprite.channelMask), format);
    EXPECT_EQ(format->CountStreams(), 1);

    ChannelLayoutKey none = {};
    // A key without channels still counts as one stream, not zero.
    EXPECT_EQ(MeshVertexFormatManager::Instance().GetFormat(none)->CountStreams(), 1);
    VertexData skinned;
    skinned.Resize(2, kChannelMaskVertex | kChannelMaskColor, 0, kSkinnedStreamsLayout, kDefaultChannelsLayout);
    EXPECT_EQ(MeshVertexFormatManager::Instance().GetFormat(skinned.GetLayoutKey())->CountStreams(), 2);
    // The static outlives this test, but TearDown destroys the manager that made the format.
    // Without the reset, running the test again in the same process would find a dangling pointer.
    s_Sprite.format = nullptr;  // the manager goes with the test
}
