// The built-in meshes the light and probe volumes are drawn with: closed, wound outwards as the
// engine draws front faces, the spheres holding the unit sphere and the pyramid a spot light's
// cone; written by the data writer at their built-in identifiers and found by name.

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Runtime/Persistence/PersistentManagerTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tools/DataWriter/MeshAssets.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace
{
// Besides angles, this gives squared lengths: BmDot(n, n) is the square of the length of n.
float BmDot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the operands sets the sign: (1,0,0) with (0,1,0) gives (0,0,1). The winding check
// relies on it, taking the cross product of b - a and c - a as the outward direction.
Vector3f BmCross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The expected counts and distances of one mesh. The distances are measured from the origin, while
// the winding is judged from the interior point, because the origin need not lie inside the
// volume.
struct BmShape
{
    const char* name;
    size_t vertices, triangles;
    Vector3f interior;         // a point inside the volume
    float nearestFace;         // least distance from the origin to a face plane (0: not checked)
    float farthestVertex;      // greatest distance of a vertex from the origin
};

// The cube has 6 faces of 4 own vertices and 2 triangles, so 24 and 12, with corners at sqrt(3 *
// 0.25). The icosphere splits the icosahedron once: 12 + 30 edge midpoints = 42 vertices, 20 * 4 =
// 80 triangles. The pyramid has 4 sides and 2 base triangles, and its far corner (1, 1, 1) is
// sqrt(3) away. Its apex is the origin and lies on the side planes, so it needs another interior
// point and has no face distance to check.
const BmShape kBmShapes[] = {
    {"Cube.fbx", 24, 12, Vector3f(0, 0, 0), 0.5f, std::sqrt(0.75f)},
    {"icosahedron.fbx", 12, 20, Vector3f(0, 0, 0), 1.0f, 1.2585f},
    {"icosphere.fbx", 42, 80, Vector3f(0, 0, 0), 1.0f, 1.071f},
    {"pyramid.fbx", 5, 6, Vector3f(0, 0, 0.5f), 0.0f, std::sqrt(3.0f)},
};
} // namespace

TEST(BuiltinMeshesTest, VolumesAreClosedWoundOutwardsAndHoldWhatTheyDraw)
{
    for (const BmShape& shape : kBmShapes)
    {
        SCOPED_TRACE(shape.name);
        MeshAssetDescription d;
        ASSERT_TRUE(BuiltinMeshDescription(shape.name, d));
        ASSERT_EQ(d.subMeshTriangles.size(), 1u);
        const std::vector<int32_t>& t = d.subMeshTriangles[0];
        EXPECT_EQ(d.positions.size(), shape.vertices);
        EXPECT_EQ(d.normals.size(), shape.vertices);
        ASSERT_EQ(t.size(), shape.triangles * 3);

        // Closed: every directed edge appears once and its reverse once, so faces agree on winding.
        std::map<std::pair<Vector3f, Vector3f>, int, bool (*)(const std::pair<Vector3f, Vector3f>&,
                                                             const std::pair<Vector3f, Vector3f>&)>
            edges([](const std::pair<Vector3f, Vector3f>& a, const std::pair<Vector3f, Vector3f>& b) {
                // Edges are keyed by position and not by vertex index: the cube repeats its
                // corners for its faces, so by index its faces would look disconnected. The
                // comparison has no tolerance, so corners that meet must have equal coordinates.
                auto key = [](const std::pair<Vector3f, Vector3f>& e) {
                    return std::make_tuple(e.first.x, e.first.y, e.first.z, e.second.x, e.second.y, e.second.z);
                };
                return key(a) < key(b);
            });
        // Starts above any real distance, so the first triangle always replaces it.
        float nearest = INFINITY;
        for (size_t i = 0; i < t.size(); i += 3)
        {
            const Vector3f& a = d.positions[size_t(t[i])];
            const Vector3f& b = d.positions[size_t(t[i + 1])];
            const Vector3f& c = d.positions[size_t(t[i + 2])];
            // The edges follow the triangle's winding. A neighbour wound the same way walks the
            // shared edge backwards, which is why both directions are looked up later.
            for (auto edge : {std::make_pair(a, b), std::make_pair(b, c), std::make_pair(c, a)})
                ++edges[edge];
            const Vector3f n = BmCross(b - a, c - a);
            const float length = std::sqrt(BmDot(n, n));
            // A triangle without area has no normal, and the distance below divides by this
            // length.
            ASSERT_GT(length, 0.0f) << "triangle " << i / 3;
            // Out of the volume: away from its interior point.
            EXPECT_GT(BmDot(n, a - shape.interior), 0.0f) << "triangle " << i / 3;
            // The signed distance from the origin to the triangle's plane: for a cube face at x =
            // 0.5 the normal is along x and the result is 0.5.
            nearest = std::min(nearest, BmDot(n, a) / length);
        }
        for (const auto& [edge, count] : edges)
        {
            // A count of 2 means two triangles walk the edge in the same direction, so one of them
            // is flipped or repeated.
            EXPECT_EQ(count, 1);
            const auto reverse = edges.find(std::make_pair(edge.second, edge.first));
            EXPECT_TRUE(reverse != edges.end() && reverse->second == 1) << "an open edge";
        }
        if (shape.nearestFace > 0.0f)
        {
            // The lower limit keeps the whole sphere of this radius inside the faces, and the
            // upper one stops the volume from growing and covering needless pixels.
            EXPECT_GE(nearest, shape.nearestFace - 1e-5f);
            EXPECT_LE(nearest, shape.nearestFace * 1.001f) << "no larger than it needs to be";
        }
        float farthest = 0.0f;
        for (const Vector3f& p : d.positions)
            farthest = std::max(farthest, std::sqrt(BmDot(p, p)));
        // Bounds the corners as well: faces at the right distance could still meet in a far spike.
        EXPECT_LE(farthest, shape.farthestVertex + 1e-4f);
    }

    // The pyramid's apex is the light's position and its base spans (±1, ±1) at distance 1.
    MeshAssetDescription pyramid;
    ASSERT_TRUE(BuiltinMeshDescription("pyramid.fbx", pyramid));
    int apexes = 0, base = 0;
    for (const Vector3f& p : pyramid.positions)
    {
        // The comparisons are exact, so the corners must be written as exactly 0 and 1. Each true
        // condition adds 1, and 1 apex plus 4 base corners account for all 5 vertices.
        apexes += p.x == 0 && p.y == 0 && p.z == 0;
        base += p.z == 1 && std::fabs(p.x) == 1 && std::fabs(p.y) == 1;
    }
    EXPECT_EQ(apexes, 1);
    EXPECT_EQ(base, 4);
    MeshAssetDescription none;
    // A name without a built-in mesh is reported by the return value.
    EXPECT_FALSE(BuiltinMeshDescription("Sphere.fbx", none));
}

// Writes the built-in meshes into a resource file and maps the default resources path to it, so
// that lookups by name go through real loading.
class BuiltinMeshFiles : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        SetCurrentGfxDevice(&m_Device);
        std::string error;
        ObjectFileBuilder resources(15, false, true);
        ASSERT_TRUE(AddBuiltinMeshes(resources, false, &error)) << error;
        m_Resources = Publish("olvex default resources", resources.Build(&error));
        ASSERT_TRUE(error.empty()) << error;
        // The remap lets kDefaultResourcesPath lead to the published file, whose real path is kept
        // for TearDown.
        pm().SetPathRemap("library/olvex default resources", m_Resources);
    }
    void TearDown() override
    {
        // Meshes that a test loaded are destroyed while the device and the persistent manager
        // still exist. An identifier that was never loaded finds no object and is passed over.
        for (const BuiltinMeshRow& row : kBuiltinMeshes)
            if (Object* object = FindLoadedObject(pm().GetInstanceIDFromPathAndFileID(m_Resources, row.localIdentifier)))
                DestroyObjectNow(object);
        SetCurrentGfxDevice(nullptr);
        ResetGraphicsCaps();
        PersistentManagerTest::TearDown();
    }
    // The device is a member, so it outlives TearDown, which clears the global pointer to it
    // first.
    RecordingGfxDevice m_Device{kGfxRendererOpenGLES3x, true};
    std::string m_Resources;
};

TEST_F(BuiltinMeshFiles, TheBuiltinTableFindsEachMeshAtItsIdentifier)
{
    CreateBuiltinResources();
    InitializeBuiltinResources();
    // Opened after the table is set up, so the empty log at the end speaks for the lookups and
    // loads alone.
    LogCapture log;
    for (const BmShape& shape : kBmShapes)
    {
        SCOPED_TRACE(shape.name);
        // The cast also turns an object of another type into null, so the next line catches both a
        // missing and a wrong resource.
        Mesh* mesh = dynamic_cast<Mesh*>(GetBuiltinResources()->GetResource(kClassID_Mesh, shape.name));
        ASSERT_NE(mesh, nullptr);
        // Stays 0 when the table has no row of this name, and the identifier comparison then
        // fails.
        int64_t local = 0;
        for (const BuiltinMeshRow& row : kBuiltinMeshes)
            if (std::string(row.name) == shape.name)
                local = row.localIdentifier;
        // Equal instance ids show that the mesh found by name is the object stored at that path
        // and identifier, and not a copy made elsewhere.
        EXPECT_EQ(mesh->GetInstanceID(), pm().GetInstanceIDFromPathAndFileID(kDefaultResourcesPath, local));
        EXPECT_STREQ(mesh->GetObjectName(), shape.name);
        EXPECT_EQ(mesh->GetVertexCount(), shape.vertices);
        ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, shape.triangles * 3);
    }
    EXPECT_EQ(log.All(), "");
    CleanupBuiltinResources();
    DestroyBuiltinResources();
}

TEST_F(BuiltinMeshFiles, ASecondMeshAtATakenIdentifierIsRefused)
{
    std::string error;
    ObjectFileBuilder twice(15, false, true);
    ASSERT_TRUE(AddBuiltinMeshes(twice, false, &error)) << error;
    // The same builder already holds the whole set, so adding it again fails at the first mesh,
    // the cube, and the message names that one.
    EXPECT_FALSE(AddBuiltinMeshes(twice, false, &error));
    EXPECT_EQ(error, "the mesh Cube.fbx was not added");
}
