/*
 * Checks a mesh through its public calls: channel and index setters, bounds, quad refills, uploads
 * and draws, the stored form, and skinning. Tests build their meshes through the fixture, which
 * puts a recording device in place of a real one, so uploads, draws and buffer drops can be
 * counted and their bytes compared. Expected numbers mostly follow from one formula for positions,
 * where x is the vertex number. Several tests run two routes to the same result, such as setters
 * against a single fill or one bounds pass against another, and require equal output. The later
 * tests write meshes to bytes, swap, damage or age those bytes, and read them back.
 */
#include "Runtime/Rendering/Meshes/Mesh.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Rendering/Meshes/MeshCompression.h"
#include "Tests/Runtime/Rendering/MeshRecordingDevice.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <tuple>

namespace
{
// Shared ground for the tests: it owns the recording device and the meshes made during a test.
// Each test runs on its own fixture object, so recordings and the mesh list start empty every
// time.
class MeshTest : public ::testing::Test
{
protected:
    // The caps are global state, so they are reset before the one value the tests need is written;
    // resetting afterwards would wipe it. The device is installed last, before the test body can
    // make any mesh.
    void SetUp() override
    {
        EnsureTextureWorld();
        ResetGraphicsCaps();
        // Colour is the channel a default stream can supply here. The draw description test
        // depends on it when it draws a mesh that has no colours.
        GetGraphicsCaps().defaultChannelSet = kChannelMaskColor;
        SetCurrentGfxDevice(&m_Device);
    }
    // Takes things down in reverse dependency order: meshes first, then the vertex formats, then
    // the device.
    void TearDown() override
    {
        // Destroying a mesh drops its device buffers through the current device, so this loop has
        // to run while m_Device is still installed. A mesh that a test has already destroyed must
        // not be in the list.
        for (Mesh* mesh : m_Meshes)
            DestroyObjectNow(mesh);
        MeshVertexFormatManager::Destroy();
        SetCurrentGfxDevice(nullptr);
        ResetGraphicsCaps();
    }
    // Makes a mesh and hands its lifetime to the fixture. Meshes created by other means must be
    // added to m_Meshes by the test, or destroyed by it.
    Mesh* NewMesh()
    {
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        m_Meshes.push_back(mesh);
        return mesh;
    }
    // A grid of count positions (x = i, y = i % 3, z = -i).
    static std::vector<Vector3f> Positions(uint32_t count)
    {
        // Since x runs from 0 to count - 1, the expected bounds can be worked out by hand: 4
        // positions give centre x 1.5 and extent x 1.5. The z extent equals the x extent, because
        // z is the negated x.
        std::vector<Vector3f> positions(count);
        for (uint32_t i = 0; i < count; ++i)
            positions[i] = Vector3f(float(i), float(i % 3), -float(i));
        return positions;
    }
    // Sets positions before indices, because SetIndices refuses indices beyond the current vertex
    // count. An empty triangle list skips the second step and leaves a mesh with vertices alone.
    // The checks are EXPECT rather than ASSERT because a fatal assertion cannot be used in a
    // function that returns a value.
    Mesh* MeshWith(uint32_t vertexCount, std::vector<int32_t> triangles)
    {
        Mesh* mesh = NewMesh();
        const std::vector<Vector3f> positions = Positions(vertexCount);
        EXPECT_TRUE(mesh->SetVertices(positions.data(), vertexCount));
        if (!triangles.empty())
            EXPECT_TRUE(mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, 0));
        return mesh;
    }
    // Reads the entire index buffer as 16-bit values in buffer order, so the indices of several
    // sub-meshes come out one after the other.
    std::vector<uint16_t> Indices(const Mesh& mesh)
    {
        const dynamic_array<uint8_t>& bytes = mesh.GetSharedData().m_IndexBuffer;
        std::vector<uint16_t> out(bytes.size() / 2);
        if (!bytes.empty()) // an empty buffer may have no storage to copy from
            std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }

    // Lives inside the fixture so that it outlasts TearDown, where meshes still send it their
    // buffer drops.
    MeshRecordingDevice m_Device;
    // Meshes to destroy in TearDown. The list is the owner; tests keep plain pointers.
    std::vector<Mesh*> m_Meshes;
};

// Searches everything the capture has gathered so far, so the text may sit anywhere among several
// messages.
bool Contains(LogCapture& log, const std::string& text) { return log.All().find(text) != std::string::npos; }
} // namespace

// Pins the largest accepted vertex count and the rule that a channel array must match the vertex
// count. A refused call has to leave the mesh as it was.
TEST_F(MeshTest, VertexCountLimitAndChannelLengths)
{
    Mesh* mesh = NewMesh();
    {
        // 65535 vertices are accepted without any message, even though the text logged for 65536
        // speaks of 65000. The text and the enforced limit are separate things, and both are
        // checked.
        const std::vector<Vector3f> positions = Positions(65535);
        LogCapture log;
        EXPECT_TRUE(mesh->SetVertices(positions.data(), 65535));
        EXPECT_EQ(mesh->GetVertexCount(), 65535u);
        EXPECT_EQ(log.All(), "");
    }
    {
        const std::vector<Vector3f> positions = Positions(65536);
        LogCapture log;
        EXPECT_FALSE(mesh->SetVertices(positions.data(), 65536));
        EXPECT_TRUE(Contains(log, "Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
        // The refused call leaves the earlier 65535 vertices in place.
        EXPECT_EQ(mesh->GetVertexCount(), 65535u);
    }

    Mesh* twelve = MeshWith(12, {});
    // 40 floats are enough for the widest case, ten tangents of four floats each. Ten normals read
    // 30 of them and ten two-component coordinates read 20.
    const std::vector<float> values(40, 0.5f);
    const std::vector<PackedColor32> colours(10);
    struct Case
    {
        // Also the channel's name in the logged message, so it must match the text exactly.
        const char* name;
        std::function<bool()> set;
        int channel;
    };
    // Each setter gets 10 elements for a mesh of 12 vertices. Note the names used in messages:
    // coordinate set 1 is reported as uv2, while set 2 is reported as plain uv.
    const Case cases[] = {
        {"normals", [&] { return twelve->SetNormals(reinterpret_cast<const Vector3f*>(values.data()), 10); }, kVertexChannelNormal},
        {"tangents", [&] { return twelve->SetTangents(reinterpret_cast<const Vector4f*>(values.data()), 10); }, kVertexChannelTangent},
        {"colors", [&] { return twelve->SetColors(colours.data(), 10); }, kVertexChannelColor},
        {"uv2", [&] { return twelve->SetUv(1, values.data(), 2, 10); }, kVertexChannelTexCoord1},
        {"uv", [&] { return twelve->SetUv(2, values.data(), 2, 10); }, kVertexChannelTexCoord2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(c.set());
        // A position of 0 means the message opens the log, which is stricter than finding it
        // somewhere.
        EXPECT_EQ(log.All().find(std::string("Mesh.") + c.name +
                                 " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."),
                  0u)
            << log.All();
        // A refusal must also not leave an empty channel behind in the vertex layout.
        EXPECT_FALSE(twelve->GetVertexData().HasChannel(c.channel));
    }
}

// Covers the refusals of SetIndices, then the vertex range, bounds and byte offsets that accepted
// indices produce, and last the refusal of positions that would leave indices dangling.
TEST_F(MeshTest, IndexSettingChecksAndVertexRanges)
{
    const std::vector<int32_t> four = {0, 1, 2, 3};
    const std::vector<int32_t> outOfRange = {0, 1, 12};
    struct Case
    {
        const char* name;
        const int32_t* indices;
        uint32_t count, subMesh;
        int topology;
        // Null means the call has to succeed; otherwise this text must be logged and the call must
        // return false.
        const char* message;
    };
    // Each case breaks one rule. Four indices fail as triangles but form two whole lines; the null
    // case asks for 3 so that its count is valid; the sub-mesh case uses lines for the same
    // reason, and names sub-mesh 1 of a mesh that has one. Index 12 is the first beyond vertices 0
    // to 11.
    const Case cases[] = {
        {"four triangle indices", four.data(), 4, 0, kPrimitiveTriangles,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"four line indices", four.data(), 4, 0, kPrimitiveLines, nullptr},
        {"null", nullptr, 3, 0, kPrimitiveTriangles, "failed setting triangles. triangles is NULL"},
        {"sub-mesh", four.data(), 4, 1, kPrimitiveLines, "Failed setting triangles. Submesh index is out of bounds."},
        {"beyond the vertices", outOfRange.data(), 3, 0, kPrimitiveTriangles,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 12"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new mesh per case, so an empty index buffer after a refusal shows that nothing was
        // written.
        Mesh* mesh = MeshWith(12, {});
        LogCapture log;
        EXPECT_EQ(mesh->SetIndices(c.indices, c.count, c.subMesh, c.topology, 0), c.message == nullptr);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(Contains(log, c.message)) << log.All();
            EXPECT_TRUE(mesh->GetSharedData().m_IndexBuffer.empty());
        }
        else
            EXPECT_EQ(Indices(*mesh), (std::vector<uint16_t>{0, 1, 2, 3}));
    }

    // The vertex range runs from the least to the greatest index: 5 to 9 gives firstVertex 5 and
    // vertexCount 9 - 5 + 1 = 5. Vertices 6 and 8 are counted although no index names them.
    Mesh* mesh = MeshWith(12, {5, 9, 7});
    EXPECT_EQ(mesh->GetSubMesh(0).firstVertex, 5u);
    EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, 5u);
    // Sub-mesh bounds span the referenced positions x 5..9.
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Center.x, 7.0f);
    // The extent is half the size: (9 - 5) / 2 = 2, around the centre (5 + 9) / 2 = 7.
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Extent.x, 2.0f);

    // Growing sub-mesh 0 moves sub-mesh 1 and keeps its indices.
    mesh->SetSubMeshCount(2, false);
    const int32_t second[3] = {1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kPrimitiveTriangles, 0));
    // Sub-mesh 0 holds three 16-bit indices, so sub-mesh 1 begins 3 * 2 = 6 bytes in.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    // The kIndices16Bit flag tells SetIndices the element width of the source; without it, the
    // array is read as 32-bit values, as in the calls above.
    const uint16_t six[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(mesh->SetIndices(six, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit));
    // Six indices now come first, so the offset becomes 6 * 2 = 12 while the values 1, 2, 3 stay
    // the same.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(Indices(*mesh), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 1, 2, 3}));

    // Fewer positions than the indices reference.
    LogCapture log;
    // The indices reach vertex 5, so three positions cannot serve them. The call is refused and
    // the 12 vertices stay.
    const std::vector<Vector3f> three = Positions(3);
    EXPECT_FALSE(mesh->SetVertices(three.data(), 3));
    EXPECT_TRUE(Contains(log, "Mesh.vertices is too small."));
    EXPECT_EQ(mesh->GetVertexCount(), 12u);
}

// Shared mesh data is copied on write: a change made while someone else holds a reference goes to
// a fresh copy, and a change made by the sole holder happens in place.
TEST_F(MeshTest, ChangesWhileAnotherHolderReadsWorkOnACopy)
{
    Mesh* mesh = MeshWith(4, {0, 1, 2});
    // Takes a second reference beside the mesh's own, which is what forces the next write onto a
    // copy.
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    const std::vector<Vector3f> moved(4, Vector3f(9, 9, 9));
    ASSERT_TRUE(mesh->SetVertices(moved.data(), 4));
    EXPECT_NE(&mesh->GetSharedData(), held);
    // The holder still sees the old positions.
    float x;
    // One stride past the channel's start is vertex 1. Its old x is 1; had the shared data been
    // written in place, it would read 9.
    std::memcpy(&x, held->m_VertexData.GetChannelPointer(kVertexChannelVertex) + held->m_VertexData.GetChannelStride(0), 4);
    EXPECT_EQ(x, 1.0f);
    // The mesh gave up its reference when it moved to the copy, so the test's is the last one and
    // has to be released here.
    EXPECT_EQ(held->RefCount(), 1);
    held->Release(kMemVertexData);

    // Without another holder the data is changed in place.
    const SharedMeshData* own = &mesh->GetSharedData();
    // Any copy would show as a different address, so comparing addresses is enough.
    ASSERT_TRUE(mesh->SetVertices(moved.data(), 4));
    EXPECT_EQ(&mesh->GetSharedData(), own);
}

// Growing a mesh fills the new vertices of its other channels with defaults and measures the
// bounds again. Setting the same number of vertices leaves the bounds alone, so callers who move
// vertices must ask for a recalculation.
TEST_F(MeshTest, NewVerticesGetDefaultValuesAndBoundsFollowTheCount)
{
    Mesh* mesh = MeshWith(2, {});
    const PackedColor32 red[2] = {{255, 0, 0, 255}, {255, 0, 0, 255}};
    ASSERT_TRUE(mesh->SetColors(red, 2));
    const std::vector<Vector3f> four = Positions(4);
    ASSERT_TRUE(mesh->SetVertices(four.data(), 4));
    const uint8_t* colours = mesh->GetVertexData().GetChannelPointer(kVertexChannelColor);
    const uint32_t stride = mesh->GetVertexData().GetChannelStride(kVertexChannelColor);
    EXPECT_EQ(colours[0], 255);
    EXPECT_EQ(colours[1], 0);
    // Green is the byte that tells the two apart: the red vertices have 0 there and a white one
    // has 255.
    EXPECT_EQ(colours[3 * stride + 1], 255);  // white for the added vertex
    // The count changed from 2 to 4, so the bounds now span x 0 to 3, an extent of 1.5.
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent.x, 1.5f);

    // The same count again keeps the bounds.
    const std::vector<Vector3f> far(4, Vector3f(100, 100, 100));
    ASSERT_TRUE(mesh->SetVertices(far.data(), 4));
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent.x, 1.5f);
    // A mesh with no vertices must give bounds of zero extent, not the inverted or infinite box
    // that an empty minimum and maximum would produce.
    mesh->Clear(false);
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent.x, 0.0f);
    EXPECT_EQ(mesh->GetAvailableChannels(), 0u);
}

// Sub-mesh bounds cover just the vertices named by indices, whether they come from SetIndices or
// RecalculateBounds, and they leave blend shapes out. The whole bounds include the blend shapes.
TEST_F(MeshTest, SubMeshBoundsSpanOnlyThePositionsTheirIndicesReference)
{
    // 130 positions (x = i): more than two 64-vertex words, the last one partly used.
    constexpr uint32_t kCount = 130;
    // Turns half-open runs [first, end) into an index list and repeats the last index until the
    // length is a multiple of 3, which SetIndices demands for triangles. 130 indices grow to 132;
    // 129 need no padding. The repeats add no new vertex, so the bounds do not change.
    auto indicesOf = [](std::initializer_list<std::pair<uint32_t, uint32_t>> runs) {
        std::vector<int32_t> out;
        for (auto [first, end] : runs)
            for (uint32_t v = first; v < end; ++v)
                out.push_back(int32_t(v));
        while (out.size() % 3 != 0)
            out.push_back(out.back());
        return out;
    };
    struct Case
    {
        const char* name;
        std::vector<int32_t> indices;
        float blendDeltaX;  // 0: no blend shape
        float centerX, extentX;
    };
    // Expected values come from the least and greatest referenced x. For the runs 10 to 19 and 100
    // to 109 that is centre (10 + 109) / 2 = 59.5 and extent (109 - 10) / 2 = 49.5. Leaving out
    // the last vertex of 130 gives 0 to 128, so 64 and 64.
    const Case cases[] = {
        {"every vertex", indicesOf({{0, kCount}}), 0, 64.5f, 64.5f},
        {"all but the last", indicesOf({{0, kCount - 1}}), 0, 64.0f, 64.0f},
        {"all but the first", indicesOf({{1, kCount}}), 0, 65.0f, 64.0f},
        {"two runs around a gap", indicesOf({{10, 20}, {100, 110}}), 0, 59.5f, 49.5f},
        {"every vertex, blend shape beyond", indicesOf({{0, kCount}}), 1000, 64.5f, 64.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = MeshWith(kCount, c.indices);
        if (c.blendDeltaX != 0)
        {
            // Moves the last vertex, x = 129, by 1000 in the shape. The shape is added straight to
            // the data, so no bounds follow until RecalculateBounds runs below.
            BlendShapeVertex shape;
            shape.vertex = Vector3f(c.blendDeltaX, 0, 0);
            shape.index = kCount - 1;
            mesh->GetBlendShapesForWrite().vertices.push_back(shape);
        }
        // The first two checks see the bounds SetIndices made, and the same checks after
        // RecalculateBounds see those of the full pass. Both must agree.
        const SubMesh& subMesh = mesh->GetSubMesh(0);
        EXPECT_EQ(subMesh.localAABB.m_Center.x, c.centerX);
        EXPECT_EQ(subMesh.localAABB.m_Extent.x, c.extentX);
        mesh->RecalculateBounds();
        EXPECT_EQ(subMesh.localAABB.m_Center.x, c.centerX);
        EXPECT_EQ(subMesh.localAABB.m_Extent.x, c.extentX);
        EXPECT_EQ(subMesh.localAABB.m_Extent.z, c.extentX);
        // The least x is 0, so the centre is half of the greatest: 129 / 2 = 64.5 without a shape,
        // 1129 / 2 = 564.5 with it.
        const float wholeMaxX = float(kCount - 1) + c.blendDeltaX;
        EXPECT_EQ(mesh->GetLocalAABB().m_Center.x, wholeMaxX * 0.5f);
    }

    // Setting indices alone measures the current positions, not the whole bounds kept from before.
    Mesh* mesh = MeshWith(kCount, indicesOf({{0, kCount}}));
    // Same vertex count, so SetVertices keeps the whole bounds. That makes them stale on purpose:
    // a SetIndices that reused them for a sub-mesh naming every vertex would give extent 64.5
    // instead of 0.
    const std::vector<Vector3f> moved(kCount, Vector3f(5, 5, 5));
    ASSERT_TRUE(mesh->SetVertices(moved.data(), kCount));
    const std::vector<int32_t> every = indicesOf({{0, kCount}});
    ASSERT_TRUE(mesh->SetIndices(every.data(), uint32_t(every.size()), 0, kPrimitiveTriangles, 0));
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Center.x, 5.0f);
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Extent.x, 0.0f);
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent.x, 64.5f);
}

// Bounds read over a sub-mesh's vertex range equal the general pass's, whole and per sub-mesh, for
// meshes whose indices reference every vertex of their range; other meshes take the general pass.
TEST_F(MeshTest, RangeBoundsEqualTheGeneralPass)
{
    // Two triangles per group of four vertices, in the order 0, 1, 2 and 2, 3, 0. Vertices that do
    // not fill a group of four at the end of the range are left out.
    auto quads = [](uint32_t first, uint32_t end) {
        std::vector<int32_t> out;
        for (uint32_t v = first; v + 4 <= end; v += 4)
            for (uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u})
                out.push_back(int32_t(v + k));
        return out;
    };
    struct Case
    {
        const char* name;
        uint32_t vertexCount;
        std::vector<int32_t> indices; // sub-mesh 0
        std::vector<int32_t> second;  // a second sub-mesh when not empty
        bool blendShape;
    };
    // The first five cases vary where the range lies: all vertices, a prefix, the middle, nothing,
    // or two ranges side by side. The blend shape case adds a point that a plain read over the
    // vertex range would miss.
    const Case cases[] = {
        {"quads over every vertex", 64, quads(0, 64), {}, false},
        {"quads over a prefix, a far tail after", 128, quads(0, 40), {}, false},
        {"quads over a middle range", 96, quads(12, 52), {}, false},
        {"no indices", 32, {}, {}, false},
        {"two sub-meshes", 64, quads(0, 32), quads(32, 40), false},
        {"a blend shape", 64, quads(0, 32), {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Vector3f> positions = Positions(c.vertexCount);
        positions.back() = Vector3f(1e6f, -1e6f, 3e5f); // outside every sub-mesh range but the first case's
        // Two meshes built by the same steps, so that any difference at the end comes from the
        // bounds pass: the first takes the general one, the second the range one.
        Mesh* meshes[2];
        for (Mesh*& mesh : meshes)
        {
            mesh = NewMesh();
            ASSERT_TRUE(mesh->SetVertices(positions.data(), c.vertexCount));
            // Sub-mesh 1 is filled first, so setting sub-mesh 0 afterwards has to push its indices
            // back in the buffer.
            if (!c.second.empty())
            {
                mesh->SetSubMeshCount(2, false);
                ASSERT_TRUE(mesh->SetIndices(c.second.data(), uint32_t(c.second.size()), 1, kPrimitiveTriangles, 0));
            }
            if (!c.indices.empty())
                ASSERT_TRUE(mesh->SetIndices(c.indices.data(), uint32_t(c.indices.size()), 0, kPrimitiveTriangles, 0));
            if (c.blendShape)
            {
                BlendShapeVertex shape;
                shape.vertex = Vector3f(500, 0, 0);
                shape.index = 3;
                mesh->GetBlendShapesForWrite().vertices.push_back(shape);
            }
            // Stale bounds to overwrite: positions moved without a recalculation.
            std::vector<Vector3f> moved = positions;
            // Vertex 1 lies inside the ranges that start at 0, so their bounds must change. The
            // range from 12 to 51 does not hold it, and there just the whole bounds see it.
            moved[1] = Vector3f(-7, 70, 700);
            ASSERT_TRUE(mesh->SetVertices(moved.data(), c.vertexCount));
        }
        meshes[0]->RecalculateBoundsAndNotify();
        meshes[1]->RecalculateRangeBoundsAndNotify();
        // Compares by value, so zeros of different sign count as equal here; SameBits below is
        // stricter.
        auto same = [](const AABB& a, const AABB& b) {
            return a.m_Center.x == b.m_Center.x && a.m_Center.y == b.m_Center.y && a.m_Center.z == b.m_Center.z &&
                   a.m_Extent.x == b.m_Extent.x && a.m_Extent.y == b.m_Extent.y && a.m_Extent.z == b.m_Extent.z;
        };
        EXPECT_TRUE(same(meshes[0]->GetLocalAABB(), meshes[1]->GetLocalAABB()));
        ASSERT_EQ(meshes[0]->GetSubMeshCount(), meshes[1]->GetSubMeshCount());
        for (uint32_t i = 0; i < meshes[0]->GetSubMeshCount(); ++i)
            EXPECT_TRUE(same(meshes[0]->GetSubMesh(i).localAABB, meshes[1]->GetSubMesh(i).localAABB)) << i;
        // With the last x at 1e6 and vertex 1 at -7, the extent is about 500003, above the 5e5
        // asked for. A pass that stopped at the sub-mesh ranges would fall far short.
        EXPECT_GE(meshes[1]->GetLocalAABB().m_Extent.x, 5e5f) << "the far tail vertex counts for the whole mesh";
    }
}

namespace
{
// The arrays of one quad refill. Least x and greatest y are zeros of both signs in varying order; z
// is all zeros of both signs for an even `seed` (a flat box keeps the first one's sign); the last
// vertex lies far out.
struct QuadArrays
{
    // Plain vectors that own the data; FillOf hands out pointers into them, so the object must
    // outlive the fill that uses it.
    std::vector<Vector3f> positions, normals;
    std::vector<float> uvs;
    std::vector<PackedColor32> colours;
    std::vector<Vector4f> tangents;

    // The values depend only on the vertex number and the seed, so a different seed per refill
    // changes the data while both meshes of a comparison still get the same input.
    QuadArrays(uint32_t count, uint32_t seed)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t k = i + seed;
            // Every third k gives a zero whose sign flips from one to the next: k = 1 gives -0, k
            // = 4 gives +0, k = 7 gives -0. Other vertices have x of at least 0.5, so zero is the
            // least and which sign ends up in the box depends on the order of comparison.
            const float x = k % 3 == 1 ? ((k / 3) % 2 == 0 ? -0.0f : 0.0f) : float(i % 7) + 0.5f;
            // The same idea for the greatest value: k = 2 gives +0, k = 7 gives -0, and the rest
            // lie between -1 and -5.
            const float y = k % 5 == 2 ? ((k / 5) % 2 == 0 ? 0.0f : -0.0f) : -float(i % 5 + 1);
            const float flat = (k / 2) % 3 == 0 ? -0.0f : 0.0f;
            // An even seed takes the flat value, which makes the box flat in z; an odd one spreads
            // z over whole numbers from -5 to 5.
            positions.push_back(Vector3f(x, y, seed % 2 == 0 ? flat : float(int(i * 13 + seed) % 11) - 5.0f));
            normals.push_back(Vector3f(0, float(seed), 1));
            tangents.push_back(Vector4f(1, 0, float(i), -1));
            uvs.push_back(float(i) / 8);
            uvs.push_back(float(seed));
            colours.push_back(PackedColor32(uint8_t(i), uint8_t(seed), 7, 255));
        }
        // The guard matters because back() on an empty vector is undefined. Scaling z by a
        // positive factor keeps a zero at zero with its sign, so a flat box stays flat even with
        // the far vertex in it.
        if (count > 0)
            positions.back() = Vector3f(1e5f, -1e5f, positions.back().z * 7e4f);
    }
};

// One refill in a sequence. Both the setter route and the fill are built from the same step, so
// they cannot drift apart.
struct QuadStep
{
    const char* name;
    // The first quadVertices vertices belong to quads; any after them are a spare tail that no
    // index names.
    uint32_t vertices, quadVertices;
    // The normals flag switches tangents as well. Without setIndices the indices of the step
    // before stay in use, so that step's quads must match.
    bool colours, normals, setIndices, bounds;
};

// The calls a fill stands for: Clear for a new vertex count, the five channel setters, the quads'
// indices and the bounds over their range.
void FillBySetters(Mesh& mesh, const QuadStep& step, const QuadArrays& a)
{
    const uint32_t n = step.vertices;
    // Skipping Clear for an equal count is what lets the indices and bounds of the previous step
    // survive, which the steps without setIndices or bounds rely on.
    if (n != mesh.GetVertexCount())
        mesh.Clear(true);
    // A failed ASSERT here leaves just this helper; the test that called it carries on and reports
    // the differences it finds.
    ASSERT_TRUE(mesh.SetVertices(a.positions.data(), n));
    ASSERT_TRUE(mesh.SetUv(0, a.uvs.data(), 2, n));
    // Null with a count of 0 stands for a channel this step goes without. The same form is used
    // for normals and tangents below.
    ASSERT_TRUE(mesh.SetColors(step.colours ? a.colours.data() : nullptr, step.colours ? n : 0));
    ASSERT_TRUE(mesh.SetNormals(step.normals ? a.normals.data() : nullptr, step.normals ? n : 0));
    ASSERT_TRUE(mesh.SetTangents(step.normals ? a.tangents.data() : nullptr, step.normals ? n : 0));
    if (step.setIndices)
    {
        std::vector<int32_t> quads;
        for (uint32_t v = 0; v < step.quadVertices; v += 4)
            for (uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u})
                quads.push_back(int32_t(v + k));
        // Comes before SetIndices, which refuses a sub-mesh number that does not exist.
        mesh.SetSubMeshCount(1, true);
        // With quadVertices 0 the list is empty and its pointer may be null, so SetIndices has to
        // accept a count of 0 without treating the null as an error.
        ASSERT_TRUE(mesh.SetIndices(quads.data(), uint32_t(quads.size()), 0, kPrimitiveTriangles, 0));
    }
    if (step.bounds)
        mesh.RecalculateRangeBoundsAndNotify();
}

// Describes the same step as a single fill. The pointers are borrowed from the arrays, and a null
// one means the channel is absent, matching the null calls in FillBySetters.
QuadMeshFill FillOf(const QuadStep& step, const QuadArrays& a)
{
    QuadMeshFill fill;
    fill.positions = a.positions.data();
    fill.uvs = a.uvs.data();
    fill.colors = step.colours ? a.colours.data() : nullptr;
    fill.normals = step.normals ? a.normals.data() : nullptr;
    fill.tangents = step.normals ? a.tangents.data() : nullptr;
    fill.vertexCount = step.vertices;
    fill.quadVertices = step.quadVertices;
    fill.setIndices = step.setIndices;
    fill.recalculateBounds = step.bounds;
    return fill;
}

// Compares bytes, so -0 and +0 differ. That is the point of the signed zeros in QuadArrays: both
// routes must pick the same one.
bool SameBits(const AABB& a, const AABB& b) { return std::memcmp(&a, &b, sizeof(AABB)) == 0; }
} // namespace

// A refill in one call leaves the mesh byte for byte as the calls it stands for, through a run of
// frames in which the count, the quads, the channels and the asked bounds change.
TEST_F(MeshTest, AQuadFillLeavesTheMeshAsTheSettersDo)
{
    // The order matters. The same two meshes go through the whole run, and each step starts from
    // what the one before left, so the steps that keep indices repeat the vertex count and quads
    // already in place.
    const QuadStep steps[] = {
        {"the first fill of a new mesh", 64, 40, true, false, true, true},
        {"the same quads, bounds asked", 64, 40, true, false, false, true},
        {"the same quads, no bounds: they stay", 64, 40, true, false, false, false},
        {"new quads without bounds: only their range's", 64, 48, true, false, true, false},
        {"normals and tangents join", 64, 48, true, true, false, true},
        {"a new vertex count, every vertex a quad's", 32, 32, true, true, true, false},
        {"colours, normals and tangents leave", 32, 32, false, false, false, true},
        {"a longer buffer with a spare tail", 96, 8, true, false, true, true},
        {"a spare tail of a count that is not whole quads", 99, 40, true, true, true, true},
        {"one quad and a short tail", 7, 4, true, false, true, true},
        {"no quads", 96, 0, true, false, true, true},
    };
    Mesh* bySetters = NewMesh();
    Mesh* filled = NewMesh();
    uint32_t seed = 0;
    for (const QuadStep& step : steps)
    {
        SCOPED_TRACE(step.name);
        // The seed starts at 1 and rises per step, so flat boxes come on every second step and no
        // step repeats the data of the last.
        const QuadArrays arrays(step.vertices, ++seed);
        FillBySetters(*bySetters, step, arrays);
        ASSERT_TRUE(filled->FillQuads(FillOf(step, arrays)));

        const VertexData& want = bySetters->GetVertexData();
        const VertexData& got = filled->GetVertexData();
        // These three are fatal checks because the byte comparisons below read as many bytes from
        // both meshes as the setter mesh holds.
        ASSERT_EQ(got.GetVertexCount(), want.GetVertexCount());
        ASSERT_EQ(got.GetChannelMask(), want.GetChannelMask());
        ASSERT_EQ(got.GetDataSize(), want.GetDataSize());
        // Equal channel records mean equal streams, offsets, formats and dimensions, without which
        // equal vertex bytes would prove little.
        EXPECT_EQ(std::memcmp(got.GetChannels(), want.GetChannels(), sizeof(ChannelInfo) * kShaderChannelCount), 0);
        EXPECT_EQ(std::memcmp(got.GetDataPtr(), want.GetDataPtr(), want.GetDataSize()), 0) << "vertex bytes";
        EXPECT_EQ(Indices(*filled), Indices(*bySetters));
        ASSERT_EQ(filled->GetSubMeshCount(), 1u);
        const SubMesh& w = bySetters->GetSubMesh(0);
        const SubMesh& g = filled->GetSubMesh(0);
        EXPECT_EQ(std::tie(g.topology, g.firstByte, g.indexCount, g.firstVertex, g.vertexCount),
                  std::tie(w.topology, w.firstByte, w.indexCount, w.firstVertex, w.vertexCount));
        EXPECT_TRUE(SameBits(g.localAABB, w.localAABB)) << "sub-mesh bounds";
        EXPECT_TRUE(SameBits(filled->GetLocalAABB(), bySetters->GetLocalAABB())) << "whole bounds";
        // The flags hold the dirty marks, so this shows that a fill asks for the same uploads as
        // the setters.
        EXPECT_EQ(filled->GetMeshFlags(), bySetters->GetMeshFlags());
        // Uploading clears the dirty marks, so each step's own marks are compared.
        bySetters->CreateMesh();
        filled->CreateMesh();
    }
}

// Where the calls a fill stands for would do more or other than the fill, it answers false and
// leaves the mesh alone; the caller makes the calls.
TEST_F(MeshTest, AQuadFillRefusesMeshesItCannotStandInFor)
{
    // Sixteen vertices, all in quads, with indices and bounds asked: a fill that is accepted, from
    // which each case departs in one way.
    const QuadStep plain = {"", 16, 16, true, false, true, true};
    // Far more entries than 16, so the case that asks for too many vertices still points at real
    // data, even with positions shifted by one.
    const QuadArrays arrays(70000, 1);
    struct Case
    {
        const char* name;
        // Alters the mesh after its first fill; the change member alters the second fill. A case
        // built with nullptr leaves its function empty, which the tests for each below skip.
        std::function<void(Mesh&)> prepare;
        std::function<void(QuadMeshFill&)> change;
    };
    // Conditions on the mesh come first, then those on the request. Examples of the latter: 14
    // quad vertices are not a multiple of 4, 20 exceed the 16 present, and 8 without setIndices do
    // not match the kept indices, which cover 16.
    const Case cases[] = {
        {"not readable", [](Mesh& m) { m.SetIsReadable(false); }, nullptr},
        {"a blend shape",
         [](Mesh& m) { m.GetBlendShapesForWrite().vertices.push_back(BlendShapeVertex{}); }, nullptr},
        {"two sub-meshes", [](Mesh& m) { m.SetSubMeshCount(2, false); }, nullptr},
        {"another channel",
         [&](Mesh& m) { ASSERT_TRUE(m.SetUv(1, arrays.uvs.data(), 2, m.GetVertexCount())); }, nullptr},
        {"a channel in another format",
         [&](Mesh& m) { ASSERT_TRUE(m.SetUv(0, arrays.uvs.data(), 3, m.GetVertexCount())); }, nullptr},
        {"a new vertex count without indices", nullptr, [](QuadMeshFill& f) {
             f.vertexCount = f.quadVertices = 12;
             f.setIndices = false;
         }},
        {"kept indices that are not the quads", nullptr, [](QuadMeshFill& f) {
             f.quadVertices = 8;
             f.setIndices = false;
         }},
        {"quads that are not whole", nullptr, [](QuadMeshFill& f) { f.quadVertices = 14; }},
        {"more quad vertices than vertices", nullptr, [](QuadMeshFill& f) { f.quadVertices = 20; }},
        {"more vertices than a mesh takes", nullptr, [](QuadMeshFill& f) {
             f.vertexCount = Mesh::kMaxVertexCount + 1;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = NewMesh();
        // Must succeed, so that the refusal below can be put down to the one thing the case
        // changes.
        ASSERT_TRUE(mesh->FillQuads(FillOf(plain, arrays)));
        if (c.prepare)
            c.prepare(*mesh);
        // The snapshot is taken after prepare, since that step may itself add a channel or
        // otherwise change the mesh.
        const std::vector<uint16_t> indices = Indices(*mesh);
        const uint32_t vertices = mesh->GetVertexCount(), channels = mesh->GetAvailableChannels();
        QuadMeshFill fill = FillOf(plain, arrays);
        fill.positions = arrays.positions.data() + 1; // other values, to see that nothing is written
        if (c.change)
            c.change(fill);
        EXPECT_FALSE(mesh->FillQuads(fill));
        EXPECT_EQ(mesh->GetVertexCount(), vertices);
        EXPECT_EQ(mesh->GetAvailableChannels(), channels);
        EXPECT_EQ(Indices(*mesh), indices);
        // With seed 1, vertex 0 has x = -0 and vertex 1 has x = 1.5. The shifted positions would
        // therefore put 1.5 here if anything were written. The comparison is by bytes so that a
        // change in the zero's sign shows too.
        float x;
        std::memcpy(&x, mesh->GetVertexData().GetChannelPointer(kVertexChannelVertex), 4);
        EXPECT_EQ(std::memcmp(&x, &arrays.positions[0].x, 4), 0) << "positions untouched";
    }
}

// A mesh may hold more vertices than 16-bit indices reach (grown past the setter's limit, as data can
// be): its sub-mesh bounds still span only the referenced positions.
TEST_F(MeshTest, SubMeshBoundsOfAMeshLargerThanIndicesReach)
{
    Mesh* mesh = MeshWith(130, {0, 1, 2, 2, 3, 0});
    // Goes around the vertex limit of SetVertices by resizing the storage directly, keeping the
    // mesh's channels and streams.
    mesh->ResizeVertices(70000, mesh->GetAvailableChannels(), 0, kDefaultChannelsLayout, mesh->GetStreamsLayout());
    ASSERT_EQ(mesh->GetVertexCount(), 70000u);
    mesh->RecalculateBounds();
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    // The indices name vertices 0 to 3, so centre and extent are both 1.5. The thousands of
    // vertices after them must not count.
    EXPECT_EQ(subMesh.localAABB.m_Center.x, 1.5f);
    EXPECT_EQ(subMesh.localAABB.m_Extent.x, 1.5f);
}

// Adding a channel changes the stride and moves the offsets of the others. Values are read back
// after each change to show that they land in their own place and that older channels are carried
// over.
TEST_F(MeshTest, ChannelValuesLandAtTheirOwnOffsetsWhateverTheStride)
{
    // Positions alone fill their stream; then each added channel shares one interleaved stream.
    constexpr uint32_t kCount = 5;
    Mesh* mesh = MeshWith(kCount, {});
    std::vector<Vector3f> expected = Positions(kCount);
    std::vector<Vector3f> extracted(kCount);
    mesh->ExtractVertexArray(extracted.data());
    for (uint32_t v = 0; v < kCount; ++v)
        EXPECT_EQ(extracted[v].y, expected[v].y);

    std::vector<float> values(kCount * 4);
    // Numbers the floats 1 to 20, so a value read from a wrong offset or vertex cannot pass for
    // the right one.
    std::iota(values.begin(), values.end(), 1.0f);
    std::vector<PackedColor32> colours(kCount);
    for (uint32_t v = 0; v < kCount; ++v)
        colours[v] = PackedColor32(uint8_t(v), uint8_t(2 * v), uint8_t(3 * v), 255);
    ASSERT_TRUE(mesh->SetColors(colours.data(), kCount));
    ASSERT_TRUE(mesh->SetNormals(reinterpret_cast<const Vector3f*>(values.data()), kCount));
    ASSERT_TRUE(mesh->SetTangents(reinterpret_cast<const Vector4f*>(values.data()), kCount));
    // Setting the same coordinate set with a new dimension lays the vertex out afresh each time,
    // with the other channels already in it.
    for (int dimension : {1, 2, 3, 4})
    {
        SCOPED_TRACE(dimension);
        ASSERT_TRUE(mesh->SetUv(0, values.data(), dimension, kCount));
        // A stride larger than the channel's own size proves that the channel is interleaved, so a
        // copy that assumed tightly packed values would fail the check below.
        ASSERT_GT(mesh->GetVertexData().GetChannelStride(kVertexChannelTexCoord0), uint32_t(dimension * 4));
        std::vector<float> uv(kCount * dimension);
        mesh->ExtractUvArray(0, dimension, uv.data());
        EXPECT_EQ(uv, std::vector<float>(values.begin(), values.begin() + kCount * dimension));
    }
    // Positions have been through every layout change by now and must still be the first ones.
    mesh->ExtractVertexArray(extracted.data());
    for (uint32_t v = 0; v < kCount; ++v)
        EXPECT_EQ(extracted[v].x, expected[v].x);
    uint32_t stride = 0;
    const uint8_t* colourBytes = mesh->GetChannelBegin(kVertexChannelColor, kChannelFormatColor, 4, &stride);
    ASSERT_NE(colourBytes, nullptr);
    // Byte 2 is the third colour component, which was set to 3 * v.
    for (uint32_t v = 0; v < kCount; ++v)
        EXPECT_EQ(colourBytes[v * stride + 2], uint8_t(3 * v));
    const uint8_t* tangents = mesh->GetChannelBegin(kVertexChannelTangent, kChannelFormatFloat, 4, &stride);
    ASSERT_NE(tangents, nullptr);
    float w;
    // Vertex 4, fourth component: 4 strides in plus 3 floats of 4 bytes. The expected value is
    // values[19], which is 20.
    std::memcpy(&w, tangents + 4 * stride + 12, 4);
    EXPECT_EQ(w, values[4 * 4 + 3]);
}

// Strips and quads are uploaded with a triangle version appended behind the original indices, and
// a draw chooses between the two. Plain triangles are passed on from the mesh's own buffer.
TEST_F(MeshTest, UploadConvertsStripsAndQuadsAndPassesOwnBytesOtherwise)
{
    struct Case
    {
        const char* name;
        int topology;
        std::vector<uint16_t> indices;
        std::vector<uint16_t> appended;
        bool replaceStrips;
    };
    // The strip 0, 1, 2, 3, 3, 4 gives (0, 1, 2) and then (2, 1, 3), turned round to keep the
    // winding; the two triangles that repeat index 3 are dropped. Seven quad indices make one
    // whole quad, split into (0, 1, 2) and (0, 2, 3), and the three left over are ignored.
    const Case cases[] = {
        {"strip", kPrimitiveTriangleStrip, {0, 1, 2, 3, 3, 4}, {0, 1, 2, 2, 1, 3}, true},
        {"quads", kPrimitiveQuads, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 0, 2, 3}, false},
        {"triangles", kPrimitiveTriangles, {0, 1, 2}, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears what earlier cases recorded, so the single upload below belongs to this one.
        m_Device.indexUploads.clear();
        Mesh* mesh = MeshWith(8, {});
        ASSERT_TRUE(mesh->SetIndices(c.indices.data(), uint32_t(c.indices.size()), 0, c.topology, Mesh::kIndices16Bit));
        mesh->CreateMesh();
        ASSERT_EQ(m_Device.indexUploads.size(), 1u);
        const MeshRecordingDevice::Upload& upload = m_Device.indexUploads[0];
        std::vector<uint16_t> uploaded(upload.size / 2);
        std::memcpy(uploaded.data(), upload.bytes.data(), upload.size);
        std::vector<uint16_t> expected = c.indices;
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(uploaded, expected);
        if (c.appended.empty())
        {
            // The mesh's own bytes, which must stay valid for the device.
            EXPECT_EQ(upload.data, mesh->GetSharedData().m_IndexBuffer.data());
            EXPECT_EQ(upload.flags, 1u);
            continue;
        }
        EXPECT_EQ(upload.flags, 0u);
        // The second argument picks the form for strips and quads in opposite ways: true selects
        // the triangles of a strip, false those of quads. The other value gives the original
        // topology, checked at the end.
        const DrawRange range = mesh->GetSubMeshForDraw(0, c.replaceStrips);
        EXPECT_EQ(range.topology, kPrimitiveTriangles);
        // The triangles start after the original 16-bit indices: 12 bytes in for the strip, 14 for
        // the quads.
        EXPECT_EQ(range.firstIndexByte, 2 * c.indices.size());
        EXPECT_EQ(range.indexCount, c.appended.size());
        EXPECT_EQ(mesh->GetSubMeshForDraw(0, !c.replaceStrips).topology, c.topology);
    }
}

// A shader may ask for a channel the mesh does not have. Here colour is missing and comes from a
// default stream placed after the mesh's own, and repeated draws reuse the buffers and the
// declaration.
TEST_F(MeshTest, DrawDescriptionReadsMissingColoursFromTheDefaultStream)
{
    Mesh* mesh = MeshWith(4, {0, 1, 2});
    const std::vector<float> uv(8, 0.25f);
    ASSERT_TRUE(mesh->SetUv(0, uv.data(), 2, 4));
    ChannelBindingMask binding = {};
    binding.channelMask = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
    DrawMeshSubset(binding, *mesh, 5, nullptr);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    const MeshRecordingDevice::Draw& draw = m_Device.draws[0];
    ASSERT_EQ(draw.streams.size(), 2u);
    // Position takes 12 bytes and the two-component coordinate 8, so the mesh's one stream has a
    // stride of 20.
    EXPECT_EQ(draw.streams[0].stride, 20u);
    EXPECT_EQ(draw.streams[1].stride, 8u);  // the default colour stream after the mesh's own
    EXPECT_EQ(draw.ranges[0].indexCount, 3u);  // sub-mesh 5 clamps to the last one
    ASSERT_EQ(m_Device.declarations.size(), 1u);
    // Colour is read from stream 1 at offset 0, the default stream, and not from the mesh's stream
    // 0.
    EXPECT_EQ(m_Device.declarations[0].channels[kVertexChannelColor], (ChannelInfo{1, 0, kChannelFormatColor, 4}));
    // Uploaded once: a second draw only draws.
    DrawMeshSubset(binding, *mesh, 0, nullptr);
    EXPECT_EQ(m_Device.CountOf("UpdateVertexBufferData"), 2u);  // one for the mesh, one for the default stream
    EXPECT_EQ(m_Device.CountOf("FetchVertexDeclaration"), 1u);

    // An empty mesh draws nothing.
    DrawMeshSubset(binding, *NewMesh(), 0, nullptr);
    EXPECT_EQ(m_Device.draws.size(), 2u);
}

TEST_F(MeshTest, InstanceForAnOwnerIsASerializedCopyMadeOnce)
{
    Mesh* shared = MeshWith(3, {0, 1, 2});
    shared->SetObjectName("Quad");
    Mesh* owner = NewMesh();  // any object with an instance id stands in for the filter
    Mesh* instance = Mesh::InstantiateForOwner(shared, *owner);
    // The instance was not made by NewMesh, so it is added here for TearDown to destroy.
    m_Meshes.push_back(instance);
    ASSERT_NE(instance, shared);
    EXPECT_STREQ(instance->GetObjectName(), "Quad Instance");
    EXPECT_EQ(Indices(*instance), Indices(*shared));
    EXPECT_EQ(instance->GetVertexCount(), 3u);
    // An instance that already belongs to this owner is returned as it is, so repeated calls do
    // not pile up copies.
    EXPECT_EQ(Mesh::InstantiateForOwner(instance, *owner), instance);
}

// ------------------------------------------------------------------ stored form

namespace
{
// Copies three floats per vertex straight from the channel, for as many vertices as out already
// holds. The channel must be present, stored as floats, and have at least that many vertices.
void ExtractAs(const Mesh& mesh, int channel, std::vector<Vector3f>& out)
{
    const uint8_t* p = mesh.GetVertexData().GetChannelPointer(channel);
    for (size_t v = 0; v < out.size(); ++v)
        std::memcpy(&out[v], p + v * mesh.GetVertexData().GetChannelStride(channel), 12);
}

// Reads one float of a position, component 0 to 2, with no range check. The memcpy avoids any
// assumption about alignment in the byte buffer.
float PositionAt(const Mesh& mesh, uint32_t vertex, int component)
{
    float value;
    std::memcpy(&value, mesh.GetVertexData().GetChannelPointer(kVertexChannelVertex) +
                            vertex * mesh.GetVertexData().GetChannelStride(kVertexChannelVertex) + component * 4, 4);
    return value;
}
} // namespace

// Writes an uncompressed mesh and reads it through three readers: direct, byte-swapped, and
// converting by type tree. All three must arrive at the source's exact bytes.
TEST_F(MeshTest, PlainFilesRoundTripInBothByteOrders)
{
    Mesh* source = MeshWith(5, {0, 1, 2, 2, 3, 4});
    const std::vector<float> uv = {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f};
    ASSERT_TRUE(source->SetUv(0, uv.data(), 2, 5));
    dynamic_array<uint8_t> bytes = WriteDirect(*source);

    Mesh* direct = NewMesh();
    ReadStreamed<DirectReadSerializer>(bytes, *direct);

    // Big-endian: vertex floats and indices pre-swapped in the source, every other field by tree.
    Mesh* bigSource = MeshWith(5, {0, 1, 2, 2, 3, 4});
    ASSERT_TRUE(bigSource->SetUv(0, uv.data(), 2, 5));
    // The swap is done on a second mesh, so that source stays in native order for the comparisons
    // at the end.
    bigSource->GetSharedDataForWrite().m_VertexData.SwapEndianess();
    bigSource->SwapIndicesEndianess();
    dynamic_array<uint8_t> big = WriteDirect(*bigSource);
    TypeTree tree;
    GenerateTypeTreeOf(*bigSource, "Mesh", tree, 0);
    size_t position = 0;
    SwapNode(tree.Root(), big.data(), position);
    // The walk over the tree must end exactly at the end of the data. Otherwise tree and stream
    // disagree and some fields would have been swapped at wrong places.
    ASSERT_EQ(position, big.size());
    Mesh* swapped = NewMesh();
    LogCapture log;
    ReadStreamed<SwappedReadSerializer>(big, *swapped, kSwapByteOrder);
    Mesh* converted = NewMesh();
    ReadConverting(tree, big, *converted, kSwapByteOrder, "Mesh");
    EXPECT_EQ(log.All(), "");

    for (Mesh* read : {direct, swapped, converted})
    {
        EXPECT_EQ(Indices(*read), Indices(*source));
        ASSERT_EQ(read->GetVertexCount(), 5u);
        EXPECT_EQ(read->GetAvailableChannels(), source->GetAvailableChannels());
        EXPECT_EQ(std::memcmp(read->GetVertexData().GetDataPtr(), source->GetVertexData().GetDataPtr(),
                              source->GetVertexData().GetDataSize()), 0);
        EXPECT_EQ(read->GetSubMesh(0).indexCount, 6u);
    }
}

// With compression on, a written mesh holds a packed record in place of its plain arrays. Reading
// rebuilds the geometry within the rounding of the packing, while indices come back exactly.
TEST_F(MeshTest, CompressedFilesRebuildFromThePackedRecordAlone)
{
    Mesh* source = MeshWith(4, {0, 1, 2, 0, 2, 3});
    const Vector3f normals[4] = {{0, 0, -1}, {0, 1, 0}, {0.6f, 0, 0.8f}, {1, 0, 0}};
    ASSERT_TRUE(source->SetNormals(normals, 4));
    const PackedColor32 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}, {10, 20, 30, 40}};
    ASSERT_TRUE(source->SetColors(colours, 4));
    source->SetMeshCompression(2);
    dynamic_array<uint8_t> bytes = WriteDirect(*source);

    Mesh* read = NewMesh();
    ReadStreamed<DirectReadSerializer>(bytes, *read);
    EXPECT_EQ(read->GetMeshCompression(), 2);
    EXPECT_EQ(Indices(*read), Indices(*source));
    ASSERT_EQ(read->GetVertexCount(), 4u);
    // Positions are quantised, so they are compared with a tolerance; the indices above are not.
    for (uint32_t v = 0; v < 4; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(PositionAt(*read, v, k), PositionAt(*source, v, k), 0.001f);
    std::vector<ColorRGBA> got(4), want(4);
    read->ExtractColorArray(got.data());
    source->ExtractColorArray(want.data());
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR(got[v].b, want[v].b, 1.0f / 63);
    EXPECT_EQ(read->GetVertexData().GetChannel(kVertexChannelColor).format, kChannelFormatColor);
    // Points at vertex 0, so no stride is needed and n[2] is its z.
    const float* n = reinterpret_cast<const float*>(read->GetVertexData().GetChannelPointer(kVertexChannelNormal));
    EXPECT_EQ(n[2], -1.0f);  // (0, 0, -1) keeps its sign

    // The plain fields were written empty: a compressed record is the only source.
    const dynamic_array<uint8_t> plain = WriteDirect(*MeshWith(4, {0, 1, 2, 0, 2, 3}));
    EXPECT_LT(bytes.size(), plain.size() + 200);

    // Cloning copies the exact geometry whatever the level.
    Mesh* clone = NewEngineObject<Mesh>(4, kMemBaseObject);
    m_Meshes.push_back(clone);
    // The clone takes over the new level, yet its vertex bytes equal the source's exactly: the
    // copy does not go through the lossy packing that a file write uses.
    source->SetMeshCompression(3);
    CopySerialized(*source, *clone);
    EXPECT_EQ(clone->GetMeshCompression(), 3);
    EXPECT_EQ(std::memcmp(clone->GetVertexData().GetDataPtr(), source->GetVertexData().GetDataPtr(),
                          source->GetVertexData().GetDataSize()), 0);
}

// Needs no mesh or device, so it runs without the fixture.
TEST(PackedBitVector, PackingRules)
{
    PackedBitVectorInt ints;
    const uint32_t oneTwoThree[3] = {1, 2, 3};
    ints.Pack32(oneTwoThree, 3);
    EXPECT_EQ(ints.m_BitSize, 2);
    // The greatest value, 3, needs 2 bits. The items are laid from the lowest bit up: 1 + (2 << 2)
    // + (3 << 4) = 1 + 8 + 48 = 57, which is 0x39.
    EXPECT_EQ(ints.m_Data, (std::vector<uint8_t>{0x39}));
    uint32_t back[3] = {};
    ASSERT_TRUE(ints.Unpack32(back));
    EXPECT_EQ(back[2], 3u);
    // When every value is 0 the width is 0 and no bytes are stored.
    const uint16_t zeros[3] = {};
    ints.Pack16(zeros, 3);
    EXPECT_EQ(ints.m_BitSize, 0);
    EXPECT_TRUE(ints.m_Data.empty());

    PackedBitVectorFloat floats;
    const float values[3] = {0.0f, 0.5f, 1.0f};
    floats.Pack(values, 1, 4, 3, 8, false);
    // With 8 bits the range 0 to 1 maps to 0 to 255, and 0.5 * 255 = 127.5 is rounded up to 128.
    // That is why unpacking gives 128 / 255 rather than 0.5.
    EXPECT_EQ(floats.m_Data, (std::vector<uint8_t>{0, 128, 255}));
    float unpacked[3];
    ASSERT_TRUE(floats.Unpack(unpacked, 1, 4, 0, -1));
    EXPECT_FLOAT_EQ(unpacked[1], 128.0f / 255.0f);
    EXPECT_EQ(unpacked[2], 1.0f);

    struct Widen
    {
        float range;
        int bits;
    };
    // The width follows the range when adjustment is asked for: a range of 4 adds two bits to 16,
    // a range of 0.25 takes two away. Either way the step between values stays about the same
    // size.
    for (const Widen& w : {Widen{4.0f, 18}, Widen{0.25f, 14}})
    {
        const float pair[2] = {0.0f, w.range};
        floats.Pack(pair, 2, 0, 1, 16, true);
        EXPECT_EQ(floats.m_BitSize, w.bits) << w.range;
    }
    // Asking for more than the vector holds unpacks nothing.
    EXPECT_FALSE(floats.Unpack(unpacked, 1, 4, 1, 2));
}

// Checks the packed record itself, then what comes back from it, for coordinate dimensions and
// bone weights.
TEST_F(MeshTest, CompressedRecordFieldsFollowTheQuantizationRules)
{
    Mesh* mesh = MeshWith(2, {});
    const std::vector<float> uv2 = {0, 0, 1, 1}, uv3 = {0, 0, 0, 1, 1, 1};
    ASSERT_TRUE(mesh->SetUv(0, uv2.data(), 2, 2));
    ASSERT_TRUE(mesh->SetUv(1, uv3.data(), 3, 2));
    BoneInfluence quarters;
    for (int i = 0; i < 4; ++i)
        quarters.weight[i] = 0.25f, quarters.boneIndex[i] = i + 1;
    // One vertex with four equal weights and one bound wholly to bone 7, the two ways in which a
    // weight list can end.
    const BoneInfluence both[2] = {quarters, BoneInfluence{{1, 0, 0, 0}, {7, 0, 0, 0}}};
    mesh->SetBoneWeights(both, 2);
    CompressedMesh packed;
    packed.Compress(*mesh, GetMeshCompressionBitSizes(1));
    // Each coordinate set takes four bits: 4 for being present plus the dimension less one. Set 0
    // with two components gives 5, set 1 with three gives 6, together 0x65.
    EXPECT_EQ(packed.m_UVInfo, 0x65u);
    std::vector<uint32_t> weights(packed.m_Weights.m_NumItems);
    ASSERT_TRUE(packed.m_Weights.Unpack32(weights.data()));
    // Weights are stored in units of 1/31 and cut down: 0.25 * 31 = 7.75 becomes 7. The fourth
    // weight is not stored, as it is whatever is missing from 31. The second vertex reaches 31 at
    // once, so its remaining weights are not stored either.
    EXPECT_EQ(weights, (std::vector<uint32_t>{7, 7, 7, 31}));

    Mesh* read = NewMesh();
    ASSERT_TRUE(packed.Decompress(*read));
    const BoneInfluence& decoded = read->GetSharedData().m_Skin[0];
    EXPECT_FLOAT_EQ(decoded.weight[2], 7.0f / 31);
    // The remainder carries all the rounding: 31 - 3 * 7 = 10, so the last of four equal weights
    // comes back larger than the others.
    EXPECT_FLOAT_EQ(decoded.weight[3], 10.0f / 31);
    EXPECT_EQ(decoded.boneIndex[3], 4);
    EXPECT_EQ(read->GetSharedData().m_Skin[1].boneIndex[0], 7);
    EXPECT_EQ(read->GetSharedData().m_Skin[1].weight[1], 0.0f);
    EXPECT_EQ(read->GetVertexData().GetChannel(kVertexChannelTexCoord1).dimension, 3);
}

namespace
{
// The byte position of the first field at `path` ("a/b/c") in a stream described by `tree`.
bool FindField(TypeTreeIterator node, const uint8_t* data, size_t& position, const std::string& prefix,
               const std::string& path, size_t& found)
{
    // Walks the tree in stream order and moves position past each field as a reader would, since
    // the place of a field depends on the length of every array before it.
    const TypeTreeNode& n = node.GetNode();
    const std::string here = prefix.empty() ? std::string(node.GetName()) : prefix + "/" + node.GetName();
    // Tested before the node's own bytes are passed, so found is the place where the field begins.
    if (here == path)
    {
        found = position;
        return true;
    }
    if (n.m_IsArray)
    {
        // An array node's first child describes the count and its second the element. The count is
        // a 4-byte number in front of the elements, read here in the host's byte order.
        TypeTreeIterator element = node.FirstChild().NextSibling();
        int32_t count;
        std::memcpy(&count, data + position, 4);
        position += 4;
        // All elements share one path, so the first element that contains it wins. In an empty
        // array nothing below it can be found.
        for (int32_t i = 0; i < count; ++i)
            if (FindField(element, data, position, here, path, found))
                return true;
    }
    else if (node.FirstChild().IsNull())
        position += static_cast<size_t>(n.m_ByteSize);
    else
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
            if (FindField(child, data, position, here, path, found))
                return true;
    // Rounds up to the next multiple of 4 after the node's contents: 5 becomes 8, while 8 stays 8.
    // Leaving this out would shift every later field.
    if (n.m_MetaFlag & kAlignBytesFlag)
        position = (position + 3) & ~size_t(3);
    return false;
}
} // namespace

// A stored mesh may contradict itself. Reading one must log a message and leave it without
// indices, so that a later draw has nothing to follow out of bounds.
TEST_F(MeshTest, DamagedStoredGeometryIsEmptiedWithAMessage)
{
    // Each case writes a well-formed mesh, damages the source or one stored field, reads it back.
    struct Case
    {
        const char* name;
        uint8_t compression;
        std::function<void(Mesh&)> damage;
        const char* field;  // under "Base/m_CompressedMesh/", or null
        uint32_t value;
        // How many bytes of value are written over the field; it has to match the stored size so
        // that the fields next to it stay intact.
        int width;
        const char* message;
    };
    // Writes into the index buffer directly, because SetIndices would refuse such an index. Byte 4
    // is the low byte of the third index, so 77 there points far beyond the four vertices.
    auto poke = [](int at, uint8_t value) {
        return [=](Mesh& m) { m.GetSharedDataForWrite().m_IndexBuffer[at] = value; };
    };
    // Ten position values are not a multiple of 3. The coordinate case claims a set for which no
    // values were stored, as the source has none. The sub-mesh case asks for 9 indices where the
    // buffer holds 6.
    const Case cases[] = {
        {"ten position values", 2, nullptr, "m_Vertices/m_NumItems", 10, 4, "Corrupt compressed mesh"},
        {"more items than the bytes hold", 2, nullptr, "m_Triangles/m_NumItems", 4000, 4, "Corrupt compressed mesh"},
        {"width beyond 32 bits", 2, nullptr, "m_Vertices/m_BitSize", 40, 1, "Corrupt compressed mesh"},
        {"texture coordinates missing", 2, nullptr, "m_UVInfo", 0x4, 4, "Corrupt compressed mesh"},
        {"packed index beyond the vertices", 2, poke(4, 77), nullptr, 0, 0, "Corrupt mesh data"},
        {"plain index beyond the vertices", 0, poke(4, 77), nullptr, 0, 0, "Corrupt mesh data"},
        {"sub-mesh past the index buffer", 0, [](Mesh& m) { m.GetSharedDataForWrite().m_SubMeshes[0].indexCount = 9; },
         nullptr, 0, 0, "Corrupt mesh data"},
        {"unknown topology", 0, [](Mesh& m) { m.GetSharedDataForWrite().m_SubMeshes[0].topology = 9; }, nullptr, 0, 0,
         "Corrupt mesh data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* source = MeshWith(4, {0, 1, 2, 0, 2, 3});
        source->SetMeshCompression(c.compression);
        // Damage to the source goes in before writing, damage to a stored field after it, once the
        // bytes exist to be found.
        if (c.damage)
            c.damage(*source);
        dynamic_array<uint8_t> bytes = WriteDirect(*source);
        if (c.field != nullptr)
        {
            TypeTree tree;
            GenerateTypeTreeOf(*source, "Mesh", tree, 0);
            size_t position = 0, found = 0;
            ASSERT_TRUE(FindField(tree.Root(), bytes.data(), position, "", std::string("Base/m_CompressedMesh/") + c.field, found));
            std::memcpy(bytes.data() + found, &c.value, static_cast<size_t>(c.width));
        }
        Mesh* read = NewMesh();
        LogCapture log;
        ReadStreamed<DirectReadSerializer>(bytes, *read);
        EXPECT_TRUE(Contains(log, c.message)) << log.All();
        EXPECT_TRUE(read->GetSharedData().m_IndexBuffer.empty());
        // The sub-mesh has to be emptied along with the buffer; a leftover count would still
        // describe indices that are gone.
        EXPECT_EQ(read->GetSubMesh(0).indexCount, 0u);
        // Nothing left to draw, and nothing read out of bounds on the way.
        const size_t draws = m_Device.draws.size();
        ChannelBindingMask binding = {};
        binding.channelMask = kChannelMaskVertex;
        // Compared with the count from just before, since the recording device is shared by all
        // the cases.
        DrawMeshSubset(binding, *read, 0, nullptr);
        EXPECT_EQ(m_Device.draws.size(), draws);
    }
}

namespace
{
// The stored form of older files: sub-meshes with a strip flag, one array per channel.
struct OldSubMesh
{
    uint32_t firstByte = 0, indexCount = 0, isTriStrip = 0, firstVertex = 0, vertexCount = 0;
    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version and the field names describe the stored form to the reader, so they must
        // stay those of the old files even if the members here were renamed.
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte", 0);
        transfer.Transfer(indexCount, "indexCount", 0);
        transfer.Transfer(isTriStrip, "isTriStrip", 0);
        transfer.Transfer(firstVertex, "firstVertex", 0);
        transfer.Transfer(vertexCount, "vertexCount", 0);
    }
};

struct OldMesh
{
    std::string name = "Old";
    // One array per channel, where the current form keeps all channels in one vertex buffer. The
    // arrays may differ in length, which the test below uses.
    dynamic_array<OldSubMesh> subMeshes;
    dynamic_array<uint8_t> indexBuffer;
    dynamic_array<Vector3f> vertices, normals;
    dynamic_array<Vector2f> uv;
    static const char* GetTypeString() { return "Mesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        transfer.Transfer(name, "m_Name", 0);
        transfer.Transfer(subMeshes, "m_SubMeshes", 0);
        transfer.Transfer(indexBuffer, "m_IndexBuffer", 0);
        transfer.Transfer(vertices, "m_Vertices", 0);
        transfer.Transfer(uv, "m_UV", 0);
        transfer.Transfer(normals, "m_Normals", 0);
    }
};
} // namespace

// Old data is turned into the present form while reading: the strip flag becomes a topology and
// the channel arrays become channels.
TEST_F(MeshTest, OlderFilesReadTheirChannelArraysAndStripFlags)
{
    struct Case
    {
        uint32_t isTriStrip;
        int topology;
        size_t normals;
    };
    // A flag of 5 shows that any value other than 0 means a strip. The normal counts cover an
    // empty array, which adds no channel, and one shorter than the vertex count.
    for (const Case& c : {Case{5, kPrimitiveTriangleStrip, 0}, Case{0, kPrimitiveTriangles, 2}})
    {
        SCOPED_TRACE(c.isTriStrip);
        OldMesh old;
        old.subMeshes.push_back(OldSubMesh{0, 3, c.isTriStrip, 0, 3});
        // Three 16-bit indices, low byte first: 0, 1 and 3.
        for (uint8_t b : {0, 0, 1, 0, 3, 0})
            old.indexBuffer.push_back(b);
        for (int i = 0; i < 4; ++i)
        {
            old.vertices.push_back(Vector3f(float(i), 1, 2));
            old.uv.push_back(Vector2f(0.5f, float(i)));
        }
        for (size_t i = 0; i < c.normals; ++i)
            old.normals.push_back(Vector3f(0, 0, 1));
        Mesh* read = NewMesh();
        LogCapture log;
        Convert(old, *read, "Mesh");
        EXPECT_EQ(log.All(), "");
        EXPECT_EQ(read->GetSubMesh(0).topology, c.topology);
        ASSERT_EQ(read->GetVertexCount(), 4u);
        EXPECT_EQ(read->GetAvailableChannels(),
                  kChannelMaskVertex | kChannelMaskTexCoord0 | (c.normals ? kChannelMaskNormal : 0u));
        EXPECT_EQ(PositionAt(*read, 3, 0), 3.0f);
        std::vector<float> uv(8);
        read->ExtractUvArray(0, 2, uv.data());
        // Element 7 is the second component of vertex 3, written as float(i) above.
        EXPECT_EQ(uv[7], 3.0f);
        if (c.normals != 0)
        {
            // A short normal array fills only its own length.
            std::vector<Vector3f> normals(4);
            ExtractAs(*read, kVertexChannelNormal, normals);
            EXPECT_EQ(normals[1].z, 1.0f);
            // Vertices 2 and 3 have no stored normal and read as zero, not as leftover memory.
            EXPECT_EQ(normals[2].z, 0.0f);
        }
        EXPECT_EQ(Indices(*read), (std::vector<uint16_t>{0, 1, 3}));
    }
}

// A mesh stores four bones per vertex and derives the one-bone and two-bone forms from them on
// demand. The derived data and the answer about bone indices are kept until the skin cache is
// cleared.
TEST_F(MeshTest, SkinFormsAndBoneChecksAreCachedUntilCleared)
{
    Mesh* mesh = MeshWith(2, {});
    const BoneInfluence skin[2] = {BoneInfluence{{0.5f, 0.25f, 0.25f, 0}, {3, 1, 2, 0}},
                                   BoneInfluence{{0, 0, 0, 0}, {4, 5, 0, 0}}};
    mesh->SetBoneWeights(skin, 2);
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    ASSERT_NE(two, nullptr);
    // The two weights that remain are scaled to add up to 1 again: 0.5 / 0.75 = 0.6667 and 0.25 /
    // 0.75 = 0.3333.
    EXPECT_NEAR(two[0].weight[0], 0.6667f, 0.0001f);
    EXPECT_NEAR(two[0].weight[1], 0.3333f, 0.0001f);
    EXPECT_EQ(two[1].weight[0], 1.0f);  // no weight at all: the first bone takes it
    // The one-bone form is a plain array with one bone number per vertex; entry 1 is the first
    // bone of the second vertex.
    EXPECT_EQ(static_cast<const int32_t*>(mesh->GetSkinInfluence(1))[1], 4);
    EXPECT_EQ(mesh->GetSkinInfluence(3), nullptr);
    // The greatest index used is 5, so 6 bones are enough and 5 are not. It counts even though its
    // weight is 0.
    EXPECT_TRUE(mesh->CheckBoneIndices(6));
    EXPECT_FALSE(mesh->CheckBoneIndices(5));

    const BoneInfluence negative[2] = {BoneInfluence{{1, 0, 0, 0}, {0, -1, 0, 0}}, BoneInfluence{}};
    // Replaces the skin behind the mesh's back, without SetBoneWeights, so that the cached answer
    // goes stale. Code that writes the skin this way must call ClearSkinCache itself.
    mesh->GetSharedDataForWrite().m_Skin.assign(negative, negative + 2);
    EXPECT_TRUE(mesh->CheckBoneIndices(6));  // the cached answer holds until the cache is cleared
    mesh->ClearSkinCache();
    // 100 bones would cover any positive index here, so the refusal comes from the -1 alone.
    EXPECT_FALSE(mesh->CheckBoneIndices(100));
}

TEST_F(MeshTest, TransformedCopyMovesPointsAndRenormalisesDirections)
{
    Mesh* source = MeshWith(2, {0, 1, 1});
    const Vector3f normals[2] = {{1, 0, 0}, {0, 0, 0}};
    ASSERT_TRUE(source->SetNormals(normals, 2));
    Matrix4x4f matrix;
    matrix.MakeScale(Vector3f(2, 1, 1));
    // The matrix is stored by columns, so element 13 is the y translation. Vertex 1 at (1, 1, -1)
    // goes to x = 1 * 2 = 2 and y = 1 + 5 = 6.
    matrix[13] = 5;
    Mesh* copy = NewMesh();
    copy->CopyTransformed(*source, matrix);
    EXPECT_EQ(PositionAt(*copy, 1, 0), 2.0f);
    EXPECT_EQ(PositionAt(*copy, 1, 1), 6.0f);
    std::vector<Vector3f> out(2);
    ExtractAs(*copy, kVertexChannelNormal, out);
    EXPECT_EQ(out[0].x, 1.0f);  // scaled by 0.5, then normalised
    EXPECT_EQ(out[1].x, 0.0f);  // too short to normalise: zero
    EXPECT_EQ(Indices(*copy), Indices(*source));
}

// Uploading with true gives up the mesh's own copy of vertices and indices, so the device buffers
// are the only ones left and must not be rebuilt from the emptied data.
TEST_F(MeshTest, AMeshNoLongerReadableKeepsOnlyDeviceCopiesAndStillDraws)
{
    Mesh* mesh = MeshWith(3, {0, 1, 2});
    mesh->UploadMeshData(true);
    EXPECT_FALSE(mesh->GetIsReadable());
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr);
    EXPECT_TRUE(mesh->GetSharedData().m_IndexBuffer.empty());
    EXPECT_EQ(mesh->GetVertexCount(), 3u);  // the layout stays
    MeshBuffers buffers;
    // Must work from the existing buffers; the single upload counted below shows that no new one
    // was attempted.
    EXPECT_TRUE(mesh->GetMeshBuffers(buffers, kChannelMaskVertex, nullptr, 0));
    EXPECT_NE(buffers.indexBuffer, nullptr);
    EXPECT_EQ(buffers.streamCount, 1);
    EXPECT_EQ(m_Device.CountOf("UpdateVertexBufferData"), 1u);  // uploaded once, at the load
}

TEST_F(MeshTest, SkinFormsReachTheDeviceOncePerForm)
{
    Mesh* mesh = MeshWith(2, {0, 1, 1});
    const BoneInfluence skin[2] = {BoneInfluence{{1, 0, 0, 0}, {1, 0, 0, 0}}, BoneInfluence{{0.5f, 0.5f, 0, 0}, {2, 3, 0, 0}}};
    mesh->SetBoneWeights(skin, 2);
    struct Case
    {
        int bones;
        size_t bytes;
    };
    // Sizes for two vertices: four weights and four indices take 32 bytes each, two of both take
    // 16, and a single index takes 4.
    for (const Case& c : {Case{4, 64}, Case{2, 32}, Case{1, 8}})
    {
        const size_t uploads = m_Device.vertexUploads.size();
        VertexBuffer* buffer = mesh->GetSkinGPUBuffer(c.bones);
        ASSERT_NE(buffer, nullptr) << c.bones;
        // At least one upload, not exactly one, with the skin's own expected to be the last.
        ASSERT_GT(m_Device.vertexUploads.size(), uploads);
        EXPECT_EQ(m_Device.vertexUploads.back().buffer, buffer);
        EXPECT_EQ(m_Device.vertexUploads.back().size, c.bytes);
        // Asking again returns the same buffer for that form.
        EXPECT_EQ(mesh->GetSkinGPUBuffer(c.bones), buffer);
    }
    EXPECT_EQ(mesh->GetSkinGPUBuffer(3), nullptr);
    // Without indices there is nothing to skin for.
    Mesh* bare = MeshWith(2, {});
    bare->SetBoneWeights(skin, 2);
    EXPECT_EQ(bare->GetSkinGPUBuffer(4), nullptr);
}

TEST_F(MeshTest, DeletingAMeshGivesItsDeviceBuffersBack)
{
    // Made without NewMesh, because this test destroys the mesh itself and TearDown must not do so
    // a second time.
    Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
    const std::vector<Vector3f> positions = Positions(3);
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 3));
    const int32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0));
    // Creates the device buffers; without it there would be nothing to drop.
    mesh->CreateMesh();
    DestroyObjectNow(mesh);
    EXPECT_EQ(m_Device.CountOf("DropVertexBuffer"), 1u);
    EXPECT_EQ(m_Device.CountOf("DropIndexBuffer"), 1u);
}

// Half-float channels stay as they are when the device can read them, and are turned into floats
// on upload when it cannot. The values read back must be the same either way.
TEST_F(MeshTest, HalfFloatChannelsWidenWhereTheDeviceCannotReadThem)
{
    // uv in Float16 x 2 and normals in Float16 x 4 (stored with a spare component).
    const float uv[4][2] = {{0.0f, 1.0f}, {0.5f, -2.0f}, {0.25f, 1024.0f}, {-0.125f, 3.5f}};
    const float normal[4] = {0.0f, 0.6f, 0.8f, 0.0f};
    struct Case
    {
        bool deviceReadsHalf;
        int uvFormat, normalFormat, normalDimension;
    };
    for (const Case& c : {Case{true, kChannelFormatFloat16, kChannelFormatFloat16, 4},
                          Case{false, kChannelFormatFloat, kChannelFormatFloat, 3}})
    {
        SCOPED_TRACE(c.deviceReadsHalf);
        // Set before the upload, which is when the form is decided. TearDown resets the caps for
        // the next test.
        GetGraphicsCaps().gles.hasHalfVertexAttributes = c.deviceReadsHalf;
        Mesh* mesh = MeshWith(4, {0, 1, 2, 0, 2, 3});
        VertexChannelsLayout layout = kDefaultChannelsLayout;
        layout.channels[kVertexChannelTexCoord0] = {kChannelFormatFloat16, 2};
        layout.channels[kVertexChannelNormal] = {kChannelFormatFloat16, 4};
        const uint32_t halves = kChannelMaskTexCoord0 | kChannelMaskNormal;
        // The storage must have its new layout before any value is written, since resizing decides
        // the offsets and strides used below.
        mesh->ResizeVertices(4, kChannelMaskVertex | halves, halves, layout, kDefaultStreamsLayout);
        VertexData& data = mesh->GetSharedDataForWrite().m_VertexData;
        for (int v = 0; v < 4; ++v)
        {
            // Pointer and stride are asked for per channel because the channels are interleaved.
            uint8_t* uvAt = data.GetChannelPointer(kVertexChannelTexCoord0) + v * data.GetChannelStride(kVertexChannelTexCoord0);
            uint8_t* normalAt = data.GetChannelPointer(kVertexChannelNormal) + v * data.GetChannelStride(kVertexChannelNormal);
            for (int k = 0; k < 2; ++k)
            {
                const uint16_t half = FloatToHalf(uv[v][k]);
                std::memcpy(uvAt + 2 * k, &half, 2);
            }
            for (int k = 0; k < 4; ++k)
            {
                const uint16_t half = FloatToHalf(normal[k]);
                std::memcpy(normalAt + 2 * k, &half, 2);
            }
        }
        mesh->UploadMeshData(false);

        const VertexData& after = mesh->GetVertexData();
        EXPECT_EQ(after.GetChannel(kVertexChannelTexCoord0).format, c.uvFormat);
        EXPECT_EQ(after.GetChannel(kVertexChannelTexCoord0).dimension, 2);
        EXPECT_EQ(after.GetChannel(kVertexChannelNormal).format, c.normalFormat);
        // Widening drops the spare fourth component of the normals: four halves become three
        // floats.
        EXPECT_EQ(after.GetChannel(kVertexChannelNormal).dimension, c.normalDimension);
        // Whatever the form, the values are the ones written.
        std::vector<float> uvOut(8);
        // Extraction gives floats whatever the stored format, so one check serves both cases.
        mesh->ExtractUvArray(0, 2, uvOut.data());
        for (int v = 0; v < 4; ++v)
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(uvOut[size_t(v * 2 + k)], uv[v][k]) << v << " " << k;
        std::vector<Vector3f> positions(4);
        mesh->ExtractVertexArray(positions.data());
        EXPECT_EQ(positions[3], Positions(4)[3]) << "other channels keep their values";
    }
}
