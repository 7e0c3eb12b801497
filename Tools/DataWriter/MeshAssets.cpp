/*
 * Turns arrays of vertex data and triangle lists into Mesh objects, and generates the built-in
 * meshes in the same array form. A built-in goes from its name to a description, through
 * MakeMeshAsset and into the builder, so generated and caller-supplied meshes pass the same
 * checks. The shape makers list triangles in any winding and leave it to WindOutwards to turn
 * them.
 */
#include "Tools/DataWriter/MeshAssets.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

// Sets the attributes one after another and stops at the first refusal, whose name goes into the
// error text. The mesh is then destroyed, so the caller gets a finished mesh or null.
Mesh* MakeMeshAsset(const char* name, const MeshAssetDescription& description, bool bigEndianFile, std::string* error)
{
    Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
    mesh->SetObjectName(name);
    const auto count = static_cast<uint32_t>(description.positions.size());
    const char* refused = nullptr;
    // The optional arrays are tested for emptiness before use, which also keeps uv[0] and uv3[0]
    // from being read when there is no element. Set indexes count from 0, so uv3 goes to index 2.
    if (!mesh->SetVertices(description.positions.data(), count))
        refused = "positions";
    else if (!description.normals.empty() && !mesh->SetNormals(description.normals.data(), uint32_t(description.normals.size())))
        refused = "normals";
    else if (!description.tangents.empty() && !mesh->SetTangents(description.tangents.data(), uint32_t(description.tangents.size())))
        refused = "tangents";
    else if (!description.colors.empty() && !mesh->SetColors(description.colors.data(), uint32_t(description.colors.size())))
        refused = "colors";
    else if (!description.uv.empty() && !mesh->SetUv(0, &description.uv[0].x, 2, uint32_t(description.uv.size())))
        refused = "uv";
    else if (!description.uv3.empty() && !mesh->SetUv(2, &description.uv3[0].x, 2, uint32_t(description.uv3.size())))
        refused = "uv3";
    if (refused == nullptr)
    {
        // One sub-mesh is asked for even when the description has no triangle lists.
        mesh->SetSubMeshCount(static_cast<uint32_t>(std::max<size_t>(description.subMeshTriangles.size(), 1)), false);
        for (size_t i = 0; i < description.subMeshTriangles.size() && refused == nullptr; ++i)
        {
            const std::vector<int32_t>& triangles = description.subMeshTriangles[i];
            if (!mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), uint32_t(i), kPrimitiveTriangles, 0))
                refused = "triangles";
        }
    }
    if (refused != nullptr)
    {
        if (error != nullptr)
            *error = std::string("the mesh refused its ") + refused;
        DestroyObjectNow(mesh);
        return nullptr;
    }
    // The bounds are computed while the vertices are still in this machine's byte order. The swap
    // below has to stay after this, or they would be taken from reversed floats.
    mesh->RecalculateBounds();
    mesh->SetIsReadable(description.readable);
    mesh->SetMeshCompression(static_cast<uint8_t>(description.compression));
    if (bigEndianFile && description.compression == 0)
    {
        mesh->GetSharedDataForWrite().m_VertexData.SwapEndianess();
        mesh->SwapIndicesEndianess();
    }
    return mesh;
}

// ---- built-in meshes ----

namespace
{
float DotOf(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3f CrossOf(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(DotOf(v, v));
    // A zero vector comes back unchanged instead of being divided by zero.
    return length > 0.0f ? Vector3f(v.x / length, v.y / length, v.z / length) : v;
}

// Turns every triangle of a convex volume about the origin so its cross product points out.
void WindOutwards(const std::vector<Vector3f>& positions, std::vector<int32_t>& triangles)
{
    // The bound passes over an incomplete triple at the end, and an empty list does nothing.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const Vector3f& a = positions[size_t(triangles[t])];
        const Vector3f& b = positions[size_t(triangles[t + 1])];
        const Vector3f& c = positions[size_t(triangles[t + 2])];
        const Vector3f centroid((a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f);
        // Compares the face normal with the direction from the origin to the triangle's centre.
        // For a = (1,0,0), b = (0,1,0), c = (0,0,1) the cross product is (1,1,1) and the dot
        // product 1, so the order stays; with b and c exchanged it is -1 and they are swapped
        // back.
        if (DotOf(CrossOf(b - a, c - a), centroid) < 0.0f)
            std::swap(triangles[t + 1], triangles[t + 2]);
    }
}

// Scales a convex volume about the origin so that its nearest face plane is at distance 1.
void ScaleToEncloseUnitSphere(std::vector<Vector3f>& positions, const std::vector<int32_t>& triangles)
{
    // Needs at least one triangle and no face plane through the origin; otherwise the scale below
    // becomes 0 or infinite.
    float nearest = INFINITY;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const Vector3f& a = positions[size_t(triangles[t])];
        const Vector3f n = Normalized(CrossOf(positions[size_t(triangles[t + 1])] - a, positions[size_t(triangles[t + 2])] - a));
        // With a unit normal this is the plane's distance from the origin, and each corner of the
        // face would give the same value.
        nearest = std::min(nearest, std::fabs(DotOf(n, a)));
    }
    // A hair past 1, so rounding never leaves the sphere poking through a face.
    const float scale = 1.0001f / nearest;
    // The plain icosahedron has unit-length corners and faces about 0.795 from the origin, so it
    // grows by about 1.259.
    for (Vector3f& p : positions)
        p = Vector3f(p.x * scale, p.y * scale, p.z * scale);
}

// The twelve corners lie at unit distance from the origin and form 20 triangles. Positions are
// appended while the triangle list is replaced, so the indices fit only when positions starts
// empty.
void Icosahedron(std::vector<Vector3f>& positions, std::vector<int32_t>& triangles)
{
    const float g = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const float raw[12][3] = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                              {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
    for (const auto& v : raw)
        positions.push_back(Normalized(Vector3f(v[0], v[1], v[2])));
    triangles = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                 3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
}

// Each triangle into four, the new vertices pushed out to the unit sphere.
void Subdivide(std::vector<Vector3f>& positions, std::vector<int32_t>& triangles)
{
    // Keyed by the edge's two ends, smaller first, so two triangles sharing an edge share its
    // middle vertex. The icosahedron's 30 edges add 30 vertices to its 12, which makes 42, and its
    // 20 triangles become 80.
    std::map<std::pair<int32_t, int32_t>, int32_t> middles;
    auto middle = [&](int32_t a, int32_t b) {
        const std::pair<int32_t, int32_t> key(std::min(a, b), std::max(a, b));
        auto found = middles.find(key);
        if (found != middles.end())
            return found->second;
        const Vector3f& p = positions[size_t(a)];
        const Vector3f& q = positions[size_t(b)];
        // The new point is computed before push_back can move the storage; p and q must not be
        // used after this.
        positions.push_back(Normalized(Vector3f((p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f, (p.z + q.z) * 0.5f)));
        const int32_t index = int32_t(positions.size() - 1);
        middles.emplace(key, index);
        return index;
    };
    std::vector<int32_t> finer;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const int32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        const int32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        // Three corner triangles and then the middle one, each wound like its parent.
        finer.insert(finer.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    triangles.swap(finer);
}

// Each face gets four vertices of its own, because a corner shared by three faces would need three
// different normals.
void CubeDescription(MeshAssetDescription& d)
{
    // Per face: its outward normal and two axes spanning it.
    const std::array<std::array<Vector3f, 3>, 6> faces = {{
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},
        {Vector3f(-1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
        {Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1)},
        {Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
    }};
    std::vector<int32_t> triangles;
    for (const auto& face : faces)
    {
        const int32_t first = int32_t(d.positions.size());
        const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
        for (const auto& corner : corners)
        {
            const Vector3f& n = face[0];
            const Vector3f& u = face[1];
            const Vector3f& v = face[2];
            // For the first face, corner (-0.5, 0.5) gives position (0.5, 0.5, -0.5) and uv (0,
            // 1).
            d.positions.push_back(Vector3f(n.x * 0.5f + u.x * corner[0] + v.x * corner[1],
                                           n.y * 0.5f + u.y * corner[0] + v.y * corner[1],
                                           n.z * 0.5f + u.z * corner[0] + v.z * corner[1]));
            d.normals.push_back(n);
            d.uv.push_back(Vector2f(corner[0] + 0.5f, corner[1] + 0.5f));
        }
        triangles.insert(triangles.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
    }
    WindOutwards(d.positions, triangles);
    d.subMeshTriangles.push_back(triangles);
}

void PyramidDescription(MeshAssetDescription& d)
{
    // Vertex 0 is the apex and 1 to 4 are the base. Four triangles make the sides and two the
    // base.
    d.positions = {Vector3f(0, 0, 0), Vector3f(-1, -1, 1), Vector3f(-1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, -1, 1)};
    std::vector<int32_t> triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 3, 2, 1, 4, 3};
    // Convex about its centre, not about the apex: wind about the centre of its base and apex.
    const Vector3f centre(0, 0, 0.5f);
    // The shifted copy serves the winding test alone; d.positions keeps its apex at the origin.
    // The side planes pass through the apex, so measured from there their dot products would be 0
    // and decide nothing.
    std::vector<Vector3f> centred;
    for (const Vector3f& p : d.positions)
        centred.push_back(p - centre);
    WindOutwards(centred, triangles);
    for (const Vector3f& p : d.positions)
        d.normals.push_back(Normalized(p - centre));
    d.subMeshTriangles.push_back(triangles);
}

// Subdividing has to come before scaling, since the finer faces lie nearer to the sphere and need
// a smaller factor. The normals are the directions of the positions, which the scaling leaves
// alone.
void SphereDescription(MeshAssetDescription& d, bool subdivided)
{
    std::vector<int32_t> triangles;
    Icosahedron(d.positions, triangles);
    if (subdivided)
        Subdivide(d.positions, triangles);
    WindOutwards(d.positions, triangles);
    ScaleToEncloseUnitSphere(d.positions, triangles);
    for (const Vector3f& p : d.positions)
        d.normals.push_back(Normalized(p));
    d.subMeshTriangles.push_back(triangles);
}
} // namespace

// The description is cleared first, so an unknown name leaves it empty. Names are matched exactly,
// including case.
bool BuiltinMeshDescription(const std::string& name, MeshAssetDescription& description)
{
    description = MeshAssetDescription();
    if (name == "Cube.fbx")
        CubeDescription(description);
    else if (name == "icosphere.fbx")
        SphereDescription(description, true);
    else if (name == "icosahedron.fbx")
        SphereDescription(description, false);
    else if (name == "pyramid.fbx")
        PyramidDescription(description);
    else
        return false;
    return true;
}

bool AddBuiltinMeshes(ObjectFileBuilder& builder, bool bigEndianFile, std::string* error)
{
    for (const BuiltinMeshRow& row : kBuiltinMeshes)
    {
        MeshAssetDescription description;
        // The result needs no test because the four names in the table each have a branch. A new
        // row needs a branch too, or its description stays empty.
        BuiltinMeshDescription(row.name, description);
        Mesh* mesh = MakeMeshAsset(row.name, description, bigEndianFile, error);
        if (mesh == nullptr)
            return false;
        // The builder must give back the very identifier asked for. Meshes added before a failure
        // stay in the builder.
        if (builder.AddOwnedObject(mesh, row.localIdentifier) != row.localIdentifier)
        {
            if (error != nullptr)
                *error = std::string("the mesh ") + row.name + " was not added";
            return false;
        }
    }
    return true;
}
