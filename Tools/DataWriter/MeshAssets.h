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

#include "Runtime/Services/Math/Color.h"
#include "Runtime/Services/Math/Vector.h"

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
    std::vector<std::vector<int32_t>> subMeshTriangles;
    int compression = 0;  // 0 plain, 1-3 quantized
    bool readable = false;
};

Mesh* MakeMeshAsset(const char* name, const MeshAssetDescription& description, bool bigEndianFile, std::string* error);
