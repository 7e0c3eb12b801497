#include "Runtime/Device/Geometry/GeometryBatch.h"

#include "Runtime/Device/Geometry/BatchVertexTransform.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/Geometry/VertexData.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A mesh of `count` vertices with positions (i, 0, 0), normals (0, 0, 1), colour i and uv (i, -i).
void FillMesh(VertexData& data, uint32_t count, uint32_t channels)
{
    data.Resize(count, channels, 0, kDefaultStreamsLayout, kDefaultChannelsLayout);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float position[3] = {float(i), 0.0f, 0.0f}, normal[3] = {0.0f, 0.0f, 1.0f};
        const float uv[2] = {float(i), -float(i)};
        const uint32_t color = 0x01010101u * i;
        std::memcpy(data.GetChannelPointer(kVertexChannelVertex) + i * data.GetChannelStride(0), position, 12);
        if (channels & kChannelMaskNormal)
            std::memcpy(data.GetChannelPointer(kVertexChannelNormal) + i * data.GetChannelStride(1), normal, 12);
        if (channels & kChannelMaskColor)
            std::memcpy(data.GetChannelPointer(kVertexChannelColor) + i * data.GetChannelStride(2), &color, 4);
        if (channels & kChannelMaskTexCoord0)
            std::memcpy(data.GetChannelPointer(kVertexChannelTexCoord0) + i * data.GetChannelStride(3), uv, 8);
    }
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.MakeIdentity();
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

ChannelBindingMask Channels(uint32_t mask)
{
    ChannelBindingMask channels;
    channels.Reset();
    for (int c = 0; c < 8; ++c)
        if (mask & (1u << c))
            channels.Add(c, c);
    return channels;
}

class GeometryBatchTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The batch is process-wide: never leave one open for the next test.
        device.CloseGeometryBatch(0);
    }
    RecordingGfxDevice device;
};
} // namespace

TEST(GeometryBatch, RemapBatchIndices)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> source;
        int firstVertex, baseVertex;
        bool strip;
        std::vector<uint16_t> before;  // what the batch already holds
        std::vector<uint16_t> expected;
    } cases[] = {
        {"triangles shifted by base minus first", {10, 11, 12, 12, 11, 13}, 10, 4, false, {}, {4, 5, 6, 6, 5, 7}},
        {"a lone last index", {0, 1, 2, 3, 4}, 0, 2, false, {}, {2, 3, 4, 5, 6}},
        {"first strip piece: no stitching", {0, 1, 2, 3}, 0, 0, true, {}, {0, 1, 2, 3}},
        {"later strip piece: last and first repeated", {0, 1, 2, 3}, 0, 4, true, {9, 3}, {3, 4, 4, 5, 6, 7}},
        {"odd strip repeats its last", {0, 1, 2}, 0, 0, true, {}, {0, 1, 2, 2}},
        {"later odd strip", {5, 6, 7}, 5, 3, true, {2, 2}, {2, 3, 3, 4, 5, 5}},
        {"nothing", {}, 0, 7, true, {1}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> buffer = c.before;
        buffer.resize(c.before.size() + c.source.size() + 3, 0xEEEE);
        const int written = RemapBatchIndices(buffer.data() + c.before.size(), c.source.data(), int(c.source.size()),
                                              c.firstVertex, c.baseVertex, c.strip);
        ASSERT_EQ(written, int(c.expected.size()));
        EXPECT_EQ(std::vector<uint16_t>(buffer.begin() + c.before.size(), buffer.begin() + c.before.size() + written),
                  c.expected);
        EXPECT_LE(written, BatchIndexSpace(c.strip ? kTopologyTriangleStrip : kTopologyTriangles, int(c.source.size())));
    }
}

TEST(GeometryBatch, PrimitiveCounts)
{
    struct Case
    {
        int topology, count, primitives;
    } cases[] = {{kTopologyTriangles, 9, 3},  {kTopologyTriangleStrip, 6, 4}, {kTopologyTriangleStrip, 1, 0},
                 {kTopologyQuads, 8, 2},      {kTopologyLines, 7, 3},         {kTopologyLineStrip, 5, 4},
                 {kTopologyLineStrip, 0, 0},  {kTopologyPoints, 5, 5},        {9, 5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(PrimitiveCountForTopology(c.topology, c.count), c.primitives) << c.topology << " " << c.count;
}

TEST(GeometryBatch, TransformMeshIntoBatchWritesThePackedLayout)
{
    VertexData mesh;
    const uint32_t channels = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTexCoord0;
    FillMesh(mesh, 6, channels);
    struct Case
    {
        uint32_t mask;
        int stride;
        int uvOffset;  // -1: no uv written
    } cases[] = {{channels, 36, 28}, {kChannelMaskVertex | kChannelMaskTexCoord0, 20, 12}, {kChannelMaskVertex, 12, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        std::vector<uint8_t> out(size_t(c.stride) * 3, 0xCD);
        // Rotate 90 degrees about z and move by (0, 0, 5): x goes to y.
        Matrix4x4f m;
        m.MakeIdentity();
        m[0] = 0, m[1] = 1, m[4] = -1, m[5] = 0, m[14] = 5;
        TransformMeshIntoBatch(out.data(), m, mesh, 2, 3, c.mask, 0);
        for (int v = 0; v < 3; ++v)
        {
            float p[3];
            std::memcpy(p, &out[size_t(v) * c.stride], 12);
            EXPECT_FLOAT_EQ(p[0], 0.0f);
            EXPECT_FLOAT_EQ(p[1], float(2 + v));
            EXPECT_FLOAT_EQ(p[2], 5.0f);
            if (c.mask & kChannelMaskNormal)
            {
                float n[3];
                std::memcpy(n, &out[size_t(v) * c.stride + 12], 12);
                EXPECT_FLOAT_EQ(n[2], 1.0f);
                uint32_t color;
                std::memcpy(&color, &out[size_t(v) * c.stride + 24], 4);
                EXPECT_EQ(color, 0x01010101u * uint32_t(2 + v));
            }
            if (c.uvOffset >= 0)
            {
                float uv[2];
                std::memcpy(uv, &out[size_t(v) * c.stride + c.uvOffset], 8);
                EXPECT_EQ(uv[0], float(2 + v));
                EXPECT_EQ(uv[1], -float(2 + v));
            }
        }
    }
}

TEST_F(GeometryBatchTest, MeshesFillOneChunkAndCountOneBatch)
{
    struct Case
    {
        const char* name;
        int topology;
        std::vector<uint16_t> first, second;  // indices of two pieces of the same 4-vertex mesh
        std::vector<uint16_t> expected;
        int primitives;
    } cases[] = {
        {"quads expand to a,b,c,a,c,d", kTopologyQuads, {0, 1, 2, 3}, {3, 2, 1, 0}, {0, 1, 2, 0, 2, 3, 7, 6, 5, 7, 5, 4}, 4},
        {"strips stitched", kTopologyTriangleStrip, {0, 1, 2, 3}, {0, 1, 2}, {0, 1, 2, 3, 3, 4, 4, 5, 6, 6}, 8},
        {"triangles shifted", kTopologyTriangles, {0, 1, 2}, {1, 2, 3}, {0, 1, 2, 5, 6, 7}, 2},
    };
    VertexData mesh;
    FillMesh(mesh, 4, kChannelMaskVertex);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.GetFrameStats().ResetFrame();
        const size_t indexCount = size_t(BatchIndexSpace(c.topology, int(c.first.size())) +
                                         BatchIndexSpace(c.topology, int(c.second.size())));
        device.OpenGeometryBatch(Channels(kChannelMaskVertex), kChannelMaskVertex, 12, nullptr, 8,
                                 c.topology == kTopologyQuads ? c.first.size() + c.second.size() : indexCount,
                                 c.topology);
        ASSERT_TRUE(IsGeometryBatchOpen());
        device.AddMeshToGeometryBatch(Translation(0, 0, 0), &mesh, 0, 4, c.first.data(), int(c.first.size()), 0);
        device.AddMeshToGeometryBatch(Translation(0, 10, 0), &mesh, 0, 4, c.second.data(), int(c.second.size()), 0);
        device.CloseGeometryBatch(0);
        EXPECT_FALSE(IsGeometryBatchOpen());
        EXPECT_EQ(device.vbo->releasedIndices, c.expected);
        EXPECT_EQ(device.vbo->calls.back(), "Draw 1");
        // The second piece's vertices sit 10 up.
        float y;
        std::memcpy(&y, &device.vbo->releasedBytes[5 * 12 + 4], 4);
        EXPECT_EQ(y, 10.0f);
        const GfxDeviceStats& stats = device.GetFrameStats();
        EXPECT_EQ(stats.batches, 1);
        EXPECT_EQ(stats.batchedObjects, 2);
        EXPECT_EQ(stats.batchedVertices, 8);
        EXPECT_EQ(stats.batchedPrimitives, c.primitives);
    }
}

TEST_F(GeometryBatchTest, IndexedRecordsCarryTheirColourAndShiftedIndices)
{
    const SpriteVertex quad[4] = {{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{1, 1, 0}, {1, 1}}, {{0, 1, 0}, {0, 1}}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    const uint32_t mask = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
    device.OpenGeometryBatch(Channels(mask), int(mask), 24, nullptr, 8, 12, kTopologyTriangles);
    device.AddIndexedToGeometryBatch(Translation(0, 0, 0), quad, 4, indices, 6, int(0xFF0000FFu));
    device.AddIndexedToGeometryBatch(Translation(2, 0, 0), quad, 4, indices, 6, int(0x00FF00FFu));
    device.CloseGeometryBatch(0);
    EXPECT_EQ(device.vbo->releasedIndices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    uint32_t color;
    float x;
    std::memcpy(&color, &device.vbo->releasedBytes[5 * 24 + 12], 4);
    std::memcpy(&x, &device.vbo->releasedBytes[5 * 24], 4);
    EXPECT_EQ(color, 0x00FF00FFu);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(device.GetFrameStats().batchedObjects, 2);
}

namespace
{
int s_SpriteCalls = 0;
int WriteTwoSprites(const void*, const void*, int count, const SpriteBatchTarget& target)
{
    ++s_SpriteCalls;
    for (int i = 0; i < 4; ++i)
        target.indices[i] = uint16_t(target.firstVertex + i);
    std::memset(target.vertices, 0x11, size_t(4) * target.stride);
    return count;
}
} // namespace

TEST_F(GeometryBatchTest, SpritesGoThroughTheInstalledWriter)
{
    const uint16_t indices[3] = {0, 1, 2};
    VertexData mesh;
    FillMesh(mesh, 3, kChannelMaskVertex);
    s_SpriteCalls = 0;
    device.OpenGeometryBatch(Channels(1), 1, 12, nullptr, 7, 7, kTopologyTriangles);
    // Without a writer the add does nothing.
    device.AddSpriteToGeometryBatch(nullptr, nullptr, 2, 4, 4);
    SetSpriteBatchWriter(&WriteTwoSprites);
    device.AddMeshToGeometryBatch(Translation(0, 0, 0), &mesh, 0, 3, indices, 3, 0);
    device.AddSpriteToGeometryBatch(nullptr, nullptr, 2, 4, 4);
    device.CloseGeometryBatch(0);
    SetSpriteBatchWriter(nullptr);
    EXPECT_EQ(s_SpriteCalls, 1);
    EXPECT_EQ(device.vbo->releasedIndices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(device.GetFrameStats().batchedObjects, 3);
    EXPECT_EQ(device.GetFrameStats().batchedVertices, 7);
}

TEST_F(GeometryBatchTest, ARefusedChunkOrAnOversizedAddChangesNothing)
{
    VertexData mesh;
    FillMesh(mesh, 4, kChannelMaskVertex);
    const uint16_t indices[6] = {0, 1, 2, 1, 2, 3};
    device.vboHasSpace = false;
    device.GetFrameStats().ResetFrame();
    device.OpenGeometryBatch(Channels(1), 1, 12, nullptr, 4, 6, kTopologyTriangles);
    EXPECT_FALSE(IsGeometryBatchOpen());
    device.AddMeshToGeometryBatch(Translation(0, 0, 0), &mesh, 0, 4, indices, 6, 0);
    device.AddIndexedToGeometryBatch(Translation(0, 0, 0), nullptr, 4, indices, 6, 0);
    device.CloseGeometryBatch(0);
    EXPECT_EQ(device.GetFrameStats().batches, 0);
    EXPECT_EQ(device.vbo->calls, std::vector<std::string>{"GetChunk 12 4 6 0"});

    // Room for one mesh only: the second add would write past the chunk and is dropped whole.
    device.vbo->hasSpace = true;
    device.OpenGeometryBatch(Channels(1), 1, 12, nullptr, 6, 6, kTopologyTriangles);
    device.AddMeshToGeometryBatch(Translation(0, 0, 0), &mesh, 0, 4, indices, 6, 0);
    device.AddMeshToGeometryBatch(Translation(0, 0, 0), &mesh, 0, 4, indices, 6, 0);
    device.CloseGeometryBatch(0);
    EXPECT_EQ(device.vbo->calls[2], "Release 4 6");
    EXPECT_EQ(device.GetFrameStats().batchedObjects, 1);
}
