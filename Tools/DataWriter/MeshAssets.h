#pragma once
// Mesh assets for the data writer's recipes: a Mesh made from plain arrays (positions, optional
// normals, tangents, colours, uv, one triangle list per sub-mesh), stored plain or quantized.
//
// A plain mesh bound for a big-endian file holds its vertex components and indices in that byte
// order (the file's writer reverses only the fields its type tree describes), so such a mesh is
// for writing only. Quantized meshes store byte streams that read the same in either order.
//
// Threads: main thread. Failures: null with `error` set (the mesh's own checks refused the
// arrays); nothing is left behind.

#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

class Mesh;

struct MeshAssetDescription
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector4f> tangents;
    std::vector<PackedColor32> colors;
    std::vector<Vector2f> uv;
    std::vector<Vector2f> uv3; // the third set: real-time lightmap UVs
    std::vector<std::vector<int32_t>> subMeshTriangles;
    int compression = 0;  // 0 plain, 1-3 quantized
    bool readable = false;
};

Mesh* MakeMeshAsset(const char* name, const MeshAssetDescription& description, bool bigEndianFile, std::string* error);

// The engine's built-in meshes, made by code: "Cube.fbx" (10202, a cube of side 1 about the
// origin, 24 vertices with normals and uv), "icosphere.fbx" (10211, an icosahedron subdivided
// once, 42 vertices) and "icosahedron.fbx" (10212) scaled so that every face lies at distance 1
// from the origin (the volume holds the unit sphere), and "pyramid.fbx" (10213, apex at the
// origin, base (±1, ±1, 1): a spot light's cone scaled by its range). Faces are wound as the
// engine draws front faces: (b - a) x (c - a) points out of the volume.
struct BuiltinMeshRow
{
    int64_t localIdentifier;
    const char* name;
};
inline constexpr BuiltinMeshRow kBuiltinMeshes[] = {
    {10202, "Cube.fbx"}, {10211, "icosphere.fbx"}, {10212, "icosahedron.fbx"}, {10213, "pyramid.fbx"}};
// The description of a built-in mesh by name; false for another name.
bool BuiltinMeshDescription(const std::string& name, MeshAssetDescription& description);

class ObjectFileBuilder;
// Adds every built-in mesh at its local identifier. False with `error` set when one cannot be made
// or its identifier is taken.
bool AddBuiltinMeshes(ObjectFileBuilder& builder, bool bigEndianFile, std::string* error);
