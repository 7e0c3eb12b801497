/*
 * Feeds vertices one at a time through the device's immediate-mode calls and checks what reaches
 * the buffers and draws. The batcher collects vertices into fills of at most 768 and sends them
 * either through the dynamic vertex buffer or through a buffer of its own, so most stream tests
 * run once for each path. The test device backs its own buffer with real memory and copies the
 * vertices at each draw, since the next fill reuses that memory. Which path, quad support and
 * input slots apply is decided by global caps, which the tests save and restore.
 */
#include "Runtime/Device/Geometry/ImmediateGeometry.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// A recording device whose own vertex buffer is real memory, so fills and draws can be read back.
class ImmediateTestDevice : public RecordingGfxDevice
{
public:
    // What one draw looked like at the moment it was issued, including a copy of its vertices.
    struct Draw
    {
        bool indexed;
        DrawRange range;
        uint32_t stride;
        std::vector<ImmediateVertex> vertices;
    };

    // The base class is called for its log entry. Its result is dropped in favour of the member
    // buffer, which belongs to this device.
    VertexBuffer* MakeVertexBuffer() override
    {
        RecordingGfxDevice::MakeVertexBuffer();
        return &m_Buffer;
    }
    void* BeginWriteVertices(VertexBuffer* b, size_t offset, size_t count) override
    {
        RecordingGfxDevice::BeginWriteVertices(b, offset, count);
        // Each write starts from a fresh pattern, so a vertex the batcher did not write does not
        // look like a valid one. The returned memory holds until the next write begins.
        m_Memory.assign(count, 0xCD);
        return m_Memory.data();
    }
    IndexBuffer* MakeIndexBuffer() override
    {
        RecordingGfxDevice::MakeIndexBuffer();
        return &m_Indices;
    }
    void UpdateIndexBufferData(IndexBuffer* b, int usage, int flags, size_t size, const void* data,
                               uint32_t uploadFlags) override
    {
        RecordingGfxDevice::UpdateIndexBufferData(b, usage, flags, size, data, uploadFlags);
        // The size is in bytes and the indices have 16 bits, so half the size is the number of
        // indices.
        quadIndices.assign(static_cast<const uint16_t*>(data), static_cast<const uint16_t*>(data) + size / 2);
    }
    // Keeps the first range and the first stream of a draw, which is enough for these tests.
    GfxDrawStats IssueBufferDraw(IndexBuffer* indices, const VertexStreamSource* streams, int streamCount,
                                 const DrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const ChannelBindingMask& channels) override
    {
        RecordingGfxDevice::IssueBufferDraw(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        Draw draw{indices != nullptr, ranges[0], streams[0].stride, {}};
        draw.vertices.resize(ranges[0].vertexCount);
        // Copied now because a later fill overwrites m_Memory. The copy starts at the beginning of
        // the memory and takes vertexCount vertices.
        std::memcpy(draw.vertices.data(), m_Memory.data(), draw.vertices.size() * sizeof(ImmediateVertex));
        draws.push_back(draw);
        return {};
    }

    std::vector<Draw> draws;
    std::vector<uint16_t> quadIndices;

private:
    VertexBuffer m_Buffer;
    IndexBuffer m_Indices;
    std::vector<uint8_t> m_Memory;
};

// The parameter chooses the path: true for the shared dynamic buffer, false for the batcher's own
// buffer.
class ImmediateGeometryTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The caps are global, so the whole structure is saved and put back in TearDown instead of
        // resetting single flags.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().immediateUsesDynamicBuffer = GetParam();
        GetGraphicsCaps().hasNativeQuads = false;
    }
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }

    // Vertex counts of every fill the device drew, whichever buffer it went through.
    std::vector<uint32_t> DrawnCounts(ImmediateTestDevice& device)
    {
        std::vector<uint32_t> counts;
        // The two paths leave different traces. The dynamic buffer logs lines such as Release 234,
        // whose number starts at character 8, while the own buffer leaves recorded draws.
        if (GetParam())
        {
            // No dynamic buffer exists when nothing was drawn, and the result is then an empty
            // list.
            if (device.vbo != nullptr)
                for (const std::string& call : device.vbo->calls)
                    if (call.rfind("Release ", 0) == 0)
                        counts.push_back(uint32_t(std::stoul(call.substr(8))));
        }
        else
            for (const ImmediateTestDevice::Draw& draw : device.draws)
                counts.push_back(draw.range.vertexCount);
        return counts;
    }

    GraphicsCaps m_SavedCaps;
};

// Copies the vertex out of the raw bytes instead of casting the pointer, so the bytes need no
// particular alignment.
float PositionX(const uint8_t* bytes, size_t vertex)
{
    ImmediateVertex v;
    std::memcpy(&v, bytes + vertex * sizeof(ImmediateVertex), sizeof(v));
    return v.position.x;
}
} // namespace

// A primitive longer than one fill is split. The strip repeats its last two vertices, so 1000
// pushed vertices give 768 and then 232 + 2 = 234, while separate triangles carry nothing over and
// 800 give 768 and 32.
TEST_P(ImmediateGeometryTest, LongPrimitivesAreDrawnInFillsOf768)
{
    struct Case
    {
        int topology;
        int pushed;
        std::vector<uint32_t> fills;
    } cases[] = {
        {kTopologyTriangleStrip, 1000, {768, 234}},
        {kTopologyTriangles, 800, {768, 32}},
        {kTopologyTriangles, 768, {768, 0}},
        {kTopologyLines, 10, {10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.topology);
        ImmediateTestDevice device;
        device.ImmStartPrimitive(c.topology, nullptr);
        for (int i = 0; i < c.pushed; ++i)
            device.ImmPushVertex(float(i), 0.0f, 0.0f);
        device.ImmFinishPrimitive();
        std::vector<uint32_t> drawn = DrawnCounts(device);
        // An empty final fill is released but never drawn.
        std::vector<uint32_t> expected = c.fills;
        // With 768 triangle vertices the buffer is flushed as soon as it is full, and finishing
        // the primitive leaves a fill of zero. The dynamic path logs that zero, while the
        // own-buffer path shows no draw for it.
        if (!GetParam() && expected.back() == 0)
            expected.pop_back();
        EXPECT_EQ(drawn, expected);
    }
}

// Without the two carried vertices the strip would lose the triangles that span the boundary
// between the fills.
TEST_P(ImmediateGeometryTest, AStripCarriesItsLastTwoVerticesIntoTheNextFill)
{
    ImmediateTestDevice device;
    device.ImmStartPrimitive(kTopologyTriangleStrip, nullptr);
    std::vector<float> firstFill;
    for (int i = 0; i < 1000; ++i)
    {
        device.ImmPushVertex(float(i), 0.0f, 0.0f);
        if (i == 767 && GetParam())
            for (size_t v = 0; v < 768; ++v)
                firstFill.push_back(PositionX(device.vbo->releasedBytes.data(), v));
    }
    device.ImmFinishPrimitive();
    std::vector<float> second;
    // The dynamic buffer keeps the bytes of its latest release, which after finishing is the
    // second fill.
    if (GetParam())
        for (size_t v = 0; v < 234; ++v)
            second.push_back(PositionX(device.vbo->releasedBytes.data(), v));
    else
    {
        // The second draw is read next, so the test has to stop here if the split did not happen.
        ASSERT_EQ(device.draws.size(), 2u);
        for (const ImmediateVertex& v : device.draws[1].vertices)
            second.push_back(v.position.x);
    }
    ASSERT_EQ(second.size(), 234u);
    // Vertices 766 and 767 open the second fill, then 768 onwards without a gap.
    for (size_t v = 0; v < second.size(); ++v)
        EXPECT_EQ(second[v], float(766 + v)) << v;
}

TEST_P(ImmediateGeometryTest, PushesOutsideAPrimitiveAndNestedStartsChangeNothing)
{
    ImmediateTestDevice device;
    // No primitive is open, so this vertex is dropped, and finishing without a start draws
    // nothing.
    device.ImmPushVertex(1.0f, 2.0f, 3.0f);
    device.ImmFinishPrimitive();
    EXPECT_TRUE(DrawnCounts(device).empty());

    device.ImmStartPrimitive(kTopologyLines, nullptr);
    device.ImmPushVertex(0.0f, 0.0f, 0.0f);
    // A start inside an open primitive is ignored. The topology stays lines and the vertex already
    // pushed is kept, so the batch ends with both vertices.
    device.ImmStartPrimitive(kTopologyPoints, nullptr);
    device.ImmPushVertex(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(device.GetImmediateBatcher().Topology(), kTopologyLines);
    EXPECT_EQ(device.GetImmediateBatcher().VertexCount(), 2);
    device.ImmFinishPrimitive();
    EXPECT_EQ(DrawnCounts(device), std::vector<uint32_t>{2});
}

// Colour, normal and texture coordinates are current values that each pushed vertex picks up.
// Resetting them must not alter vertices that are already in the batch.
TEST_P(ImmediateGeometryTest, AttributesReachTheVertexAndForgettingStateMakesColourWhite)
{
    ImmediateTestDevice device;
    device.ImmStartPrimitive(kTopologyPoints, nullptr);
    device.ImmPushColor(1.0f, 0.0f, 0.0f, 0.5f);
    device.ImmPushNormal(0.0f, 1.0f, 0.0f);
    // Sets all the units at once; the next call then replaces unit 2 alone.
    device.ImmPushTexCoordAll(0.25f, 0.5f, 0.75f);
    device.ImmPushTexCoord(2, 9.0f, 8.0f, 7.0f);
    // The vertex has units 0 to 3, so unit 4 is ignored. The check on texCoords[3] below shows
    // that the last unit keeps 0.75 instead of taking this 5.
    device.ImmPushTexCoord(4, 5.0f, 5.0f, 5.0f);
    device.ImmPushVertex(1.0f, 0.0f, 0.0f);
    // Called while the primitive is open: the current colour returns to white and the normal to
    // zero, and the batch goes on with its first vertex intact.
    device.ForgetCachedState();
    device.ImmPushVertex(2.0f, 0.0f, 0.0f);
    const ImmediateVertex& current = device.GetImmediateBatcher().CurrentVertex();
    EXPECT_EQ(current.color[0], 1.0f);
    EXPECT_EQ(current.color[1], 1.0f);
    EXPECT_EQ(current.color[3], 1.0f);
    EXPECT_EQ(current.normal.y, 0.0f);
    device.ImmFinishPrimitive();
    if (GetParam())
        return;  // the recording dynamic buffer keeps bytes only, checked through the own buffer
    ASSERT_EQ(device.draws.size(), 1u);
    const ImmediateVertex& first = device.draws[0].vertices[0];
    EXPECT_EQ(first.color[1], 0.0f);
    EXPECT_EQ(first.color[3], 0.5f);
    EXPECT_EQ(first.normal.y, 1.0f);
    EXPECT_EQ(first.texCoords[0].y, 0.5f);
    EXPECT_EQ(first.texCoords[2].x, 9.0f);
    EXPECT_EQ(first.texCoords[3].z, 0.75f);
    // The second vertex was pushed after the reset, so its green is 1, whereas the first keeps the
    // 0 it was given.
    EXPECT_EQ(device.draws[0].vertices[1].color[1], 1.0f);
    // Position and normal take 12 bytes each, the four colour floats 16 and four texture
    // coordinates 48, which makes 88.
    EXPECT_EQ(device.draws[0].stride, 88u);
}

// The generator yields false and true, and the names make clear in the test output which path
// failed.
INSTANTIATE_TEST_SUITE_P(BothBuffers, ImmediateGeometryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "DynamicBuffer" : "OwnBuffer";
                         });

// Eight vertices make two quads. With native support they are drawn as they are, otherwise each
// quad becomes two triangles through an index buffer, giving 12 indices.
TEST(ImmediateGeometry, QuadsWithoutNativeSupportUseTheSharedQuadIndices)
{
    const GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().immediateUsesDynamicBuffer = false;
    for (bool native : {false, true})
    {
        SCOPED_TRACE(native);
        GetGraphicsCaps().hasNativeQuads = native;
        ImmediateTestDevice device;
        device.ImmStartPrimitive(kTopologyQuads, nullptr);
        for (int i = 0; i < 8; ++i)
            device.ImmPushVertex(float(i), 0.0f, 0.0f);
        device.ImmFinishPrimitive();
        ASSERT_EQ(device.draws.size(), 1u);
        const ImmediateTestDevice::Draw& draw = device.draws[0];
        EXPECT_EQ(draw.indexed, !native);
        EXPECT_EQ(draw.range.topology, native ? kTopologyQuads : kTopologyTriangles);
        EXPECT_EQ(draw.range.indexCount, native ? 0u : 12u);
        if (native)
            continue;
        // The index buffer is filled for the full quad capacity, not for the two quads drawn, so
        // later batches can use the same indices.
        ASSERT_EQ(device.quadIndices.size(), size_t(kImmediateQuadCapacity * 6));
        // Each quad uses the pattern 1, 2, 0, 2, 3, 0 plus four times its number, which for the
        // second quad starts at 4.
        const uint16_t secondQuad[6] = {5, 6, 4, 6, 7, 4};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(device.quadIndices[6 + i], secondQuad[i]);
        // The pattern ends on the quad's first vertex, so the last index of the buffer is the
        // first vertex of the last quad.
        EXPECT_EQ(device.quadIndices.back(), uint16_t(4 * (kImmediateQuadCapacity - 1)));
    }
    GetGraphicsCaps() = saved;
}

// The slots either start at 12 in the order position, normal, colour, or start at 0 with colour in
// front of the normal.
TEST(ImmediateGeometry, DefaultInputSlotsFollowTheCapabilityFlag)
{
    const GraphicsCaps saved = GetGraphicsCaps();
    struct Case
    {
        bool from12;
        int position, normal, color, texCoord3;
    } cases[] = {{true, 12, 13, 14, 18}, {false, 0, 2, 1, 7}};
    for (const Case& c : cases)
    {
        GetGraphicsCaps().immediateInputSlotsFrom12 = c.from12;
        // Created after the flag is set, so the batcher sees the row's value whenever it reads it.
        RecordingGfxDevice device;
        const ChannelBindingMask& mask = device.GetImmediateBatcher().DefaultChannels();
        // Seven bits stand for position, normal, colour and four texture coordinates. The mask is
        // the same in both layouts; what changes is the slot each channel feeds.
        EXPECT_EQ(mask.channelMask, 0x7Fu);
        EXPECT_EQ(mask.channelForSlot[c.position], kVertexChannelVertex);
        EXPECT_EQ(mask.channelForSlot[c.normal], kVertexChannelNormal);
        EXPECT_EQ(mask.channelForSlot[c.color], kVertexChannelColor);
        EXPECT_EQ(mask.channelForSlot[c.texCoord3], kVertexChannelTexCoord3);
    }
    GetGraphicsCaps() = saved;
}

// Checks the shapes by their geometry instead of against a vertex table, around a centre away from
// the origin so that a missed offset would show.
TEST(ImmediateGeometry, BuiltinShapes)
{
    // Room for the larger shape: the sphere's 36 triangles take 108 vertices, the cube's six quads
    // 24.
    Vector3f vertices[108];
    const Vector3f centre = {1.0f, -2.0f, 3.0f};
    // Cube: every corner at the half-extent on each axis, each face one quad.
    ASSERT_EQ(BuildImmediateShapeVertices(kImmediateShapeCube, centre.x, centre.y, centre.z, 0.5f, vertices), 24);
    for (int i = 0; i < 24; ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(std::fabs(vertices[i][axis] - centre[axis]), 0.5f);

    // Sphere: 36 outward-facing triangles whose planes all lie at `size` from the centre.
    const float size = 2.0f;
    ASSERT_EQ(BuildImmediateShapeVertices(kImmediateShapeSphere, centre.x, centre.y, centre.z, size, vertices), 108);
    for (int t = 0; t < 36; ++t)
    {
        const Vector3f a = vertices[3 * t] - centre, b = vertices[3 * t + 1] - centre, c = vertices[3 * t + 2] - centre;
        // The corners lie further out than the faces: for size 2 at about 2.5168. The given size
        // is therefore the distance to the faces and not to the corners.
        EXPECT_NEAR(Magnitude(a), size * 1.258408f, 1e-4f);
        // The cross product depends on the winding. If a triangle were wound inwards, the dot
        // product below would be -2 instead of 2.
        Vector3f normal = Cross(b - a, c - a);
        normal = normal * (1.0f / Magnitude(normal));
        EXPECT_NEAR(Dot(normal, a), size, 2e-4f) << t;
    }
    // An unknown shape yields zero vertices.
    EXPECT_EQ(BuildImmediateShapeVertices(2, 0, 0, 0, 1, vertices), 0);
}

TEST(ImmediateGeometry, AnUnknownShapeIsReportedAndDrawsNothing)
{
    const GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().immediateUsesDynamicBuffer = false;
    // Shapes 0 and 1 are drawn in a single draw, while the values just outside that range on both
    // sides are reported and draw nothing.
    struct Case
    {
        int shape;
        size_t draws;
        uint32_t vertices;
        bool reported;
    } cases[] = {{0, 1, 24, false}, {1, 1, 108, false}, {2, 0, 0, true}, {-1, 0, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape);
        // One capture per row keeps a message from one shape out of the next row's check.
        LogCapture log;
        ImmediateTestDevice device;
        device.DrawBuiltinImmediateShape(c.shape, 0.0f, 0.0f, 0.0f, 1.0f);
        // The first draw is read below whenever one is expected, so a wrong count has to end the
        // test here.
        ASSERT_EQ(device.draws.size(), c.draws);
        if (c.draws > 0)
            EXPECT_EQ(device.draws[0].range.vertexCount, c.vertices);
        EXPECT_EQ(log.All().find("Unknown ImmediateShape") != std::string::npos, c.reported);
    }
    GetGraphicsCaps() = saved;
}
