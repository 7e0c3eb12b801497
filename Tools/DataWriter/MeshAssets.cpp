#include "Tools/DataWriter/MeshAssets.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/Mesh.h"

#include <algorithm>

Mesh* MakeMeshAsset(const char* name, const MeshAssetDescription& description, bool bigEndianFile, std::string* error)
{
    Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
    mesh->SetObjectName(name);
    const auto count = static_cast<uint32_t>(description.positions.size());
    const char* refused = nullptr;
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
    if (refused == nullptr)
    {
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
