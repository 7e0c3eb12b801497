/*
 * Checks three mesh batching helpers against small case tables: the limits for dynamic batching,
 * the clamping of a submesh index and the widening of a channel mask. The first two tests need
 * real meshes, so they share a fixture that binds a recording device, builds meshes on request and
 * destroys them at the end. The mask test is pure arithmetic and does without the fixture.
 */
#include "Runtime/Rendering/Loops/MeshBatching.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class MeshBatchingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextureWorld();
        SetCurrentGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The meshes are destroyed while the recording device is still current; only then is the
        // device cleared.
        for (Mesh* mesh : m_Meshes)
            DestroyObjectNow(mesh);
        SetCurrentGfxDevice(nullptr);
    }
    // A mesh of `vertexCount` positions with one triangle per submesh (none when submeshes is 0).
    Mesh* MeshWith(uint32_t vertexCount, uint32_t submeshes)
    {
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        m_Meshes.push_back(mesh);
        std::vector<Vector3f> positions(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i)
            positions[i] = Vector3f(float(i), 0.0f, 0.0f);
        EXPECT_TRUE(mesh->SetVertices(positions.data(), vertexCount));
        // The triangle below uses vertices 0 to 2, so a mesh with submeshes needs at least three
        // vertices.
        if (submeshes > 0)
            mesh->SetSubMeshCount(submeshes, false);
        const int32_t triangle[3] = {0, 1, 2};
        for (uint32_t s = 0; s < submeshes; ++s)
            EXPECT_TRUE(mesh->SetIndices(triangle, 3, s, kPrimitiveTriangles, 0));
        return mesh;
    }

    RecordingGfxDevice m_Device;
    std::vector<Mesh*> m_Meshes;
};
} // namespace

// Two limits apply together: 300 vertices, and 900 for vertices times set channel bits. 0xF has
// four bits, so 225 vertices just fit and 226 do not.
TEST_F(MeshBatchingTest, CanDynamicBatchMeshLimits)
{
    Mesh* indexed = MeshWith(301, 1);
    Mesh* bare = MeshWith(10, 0);
    struct Case
    {
        const char* name;
        Mesh* mesh;
        uint32_t channels, vertices;
        bool batches;
    } cases[] = {
        {"300 vertices, position only", indexed, 0x1, 300, true},
        {"301 vertices", indexed, 0x1, 301, false},
        {"3 channels x 300 = 900", indexed, 0x7, 300, true},
        {"4 channels x 226 = 904", indexed, 0xF, 226, false},
        {"4 channels x 225 = 900", indexed, 0xF, 225, true},
        {"no indices kept", bare, 0x1, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanDynamicBatchMesh(*c.mesh, c.channels, c.vertices), c.batches) << c.name;
}

// Out of range indices go to the nearest end: with three submeshes 7 gives 2 and -1 gives 0.
// Without submeshes the result is 0.
TEST_F(MeshBatchingTest, ClampSubmeshIndex)
{
    Mesh* three = MeshWith(3, 3);
    Mesh* none = MeshWith(3, 0);
    struct Case
    {
        Mesh* mesh;
        int index;
        uint32_t clamped;
    } cases[] = {{three, 0, 0}, {three, 2, 2}, {three, 7, 2}, {three, -1, 0}, {none, 4, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampSubmeshIndex(*c.mesh, c.index), c.clamped) << c.index;
}

// Gaps between the lowest and highest set bits from 0x04 to 0x40 are filled: 0x04 with 0x10 gains
// 0x08, while a lone 0x20 stays.
TEST(MeshBatching, WidenBatchChannelMask)
{
    struct Case
    {
        uint32_t mask, widened;
    } cases[] = {
        {0x03, 0x03},         // position and normal only: nothing to widen
        {0x01 | 0x04, 0x05},  // colour alone
        {0x01 | 0x04 | 0x10, 0x01 | 0x04 | 0x08 | 0x10},
        {0x80 | 0x08 | 0x40, 0x80 | 0x08 | 0x10 | 0x20 | 0x40},  // tangent untouched
        {0x20, 0x20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidenBatchChannelMask(c.mask), c.widened) << std::hex << c.mask;
}
