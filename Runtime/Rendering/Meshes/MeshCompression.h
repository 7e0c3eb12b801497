#pragma once
// The quantized stored form of a mesh's geometry (compression levels 1-3): values packed as
// fixed-width integers, least significant bit first, value i at stream bits i*b .. i*b+b-1.
// Floats are relative to their range (PackedBitVectorFloat), integers use the bits their largest
// value needs (PackedBitVectorInt). Normals and tangents keep x, y and a sign; skin weights are
// 31sts with an implicit last one.
//
// Unpacking never reads past a vector's m_NumItems or m_Data: a record whose counts, widths or
// byte lengths disagree is "Corrupt compressed mesh" and leaves the mesh as it was.

#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cstdint>
#include <vector>

class Mesh;

struct PackedBitVectorFloat
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    // chunkCount chunks of itemsPerChunk floats, chunk c starting chunkStrideBytes*c after data.
    void Pack(const float* data, int itemsPerChunk, int chunkStrideBytes, int chunkCount, int bitSize, bool widenByRange);
    // Writes chunks laid out the same way from item startItem on (chunkCount -1: all items);
    // false, writing nothing, when the vector does not hold that many items.
    bool Unpack(float* out, int itemsPerChunk, int chunkStrideBytes, int startItem, int chunkCount) const;
    // The width is at most 32 and the bytes hold m_NumItems values.
    bool IsWellFormed() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems", 0);
        transfer.Transfer(m_Range, "m_Range", 0);
        transfer.Transfer(m_Start, "m_Start", 0);
        transfer.Transfer(m_Data, "m_Data", 0);
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize", 0);
        transfer.Align();
    }
};

struct PackedBitVectorInt
{
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    void Pack16(const uint16_t* values, int count);
    void Pack32(const uint32_t* values, int count);
    // Write all m_NumItems values; false (nothing written) for a malformed vector.
    bool Unpack16(uint16_t* out) const;
    bool Unpack32(uint32_t* out) const;
    bool IsWellFormed() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems", 0);
        transfer.Transfer(m_Data, "m_Data", 0);
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize", 0);
        transfer.Align();
    }
};

// Widths {vertex, normal (also tangents), uv (widened by range), color} of a compression level.
struct MeshCompressionBitSizes
{
    int vertex, normal, uv, color;
};
// Levels above 3 use level 3's row.
MeshCompressionBitSizes GetMeshCompressionBitSizes(int level);

class CompressedMesh
{
public:
    PackedBitVectorFloat m_Vertices;
    PackedBitVectorFloat m_UV;
    PackedBitVectorFloat m_Normals;
    PackedBitVectorInt m_NormalSigns;
    PackedBitVectorFloat m_Tangents;
    PackedBitVectorInt m_TangentSigns;
    PackedBitVectorFloat m_FloatColors;
    PackedBitVectorInt m_Weights;
    PackedBitVectorInt m_BoneIndices;
    PackedBitVectorInt m_Triangles;
    uint32_t m_UVInfo = 0;

    void Compress(const Mesh& mesh, const MeshCompressionBitSizes& bits);
    // False ("Corrupt compressed mesh" logged, mesh unchanged) for an inconsistent record.
    bool Decompress(Mesh& mesh) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices", 0);
        transfer.Transfer(m_UV, "m_UV", 0);
        transfer.Transfer(m_Normals, "m_Normals", 0);
        transfer.Transfer(m_Tangents, "m_Tangents", 0);
        transfer.Transfer(m_Weights, "m_Weights", 0);
        transfer.Transfer(m_NormalSigns, "m_NormalSigns", 0);
        transfer.Transfer(m_TangentSigns, "m_TangentSigns", 0);
        transfer.Transfer(m_FloatColors, "m_FloatColors", 0);
        transfer.Transfer(m_BoneIndices, "m_BoneIndices", 0);
        transfer.Transfer(m_Triangles, "m_Triangles", 0);
        transfer.Transfer(m_UVInfo, "m_UVInfo", 0);
    }

private:
    // The texture-coordinate sets {dimension per set, 0 absent} the record describes for n vertices.
    void UvSets(uint32_t n, int dimensions[4]) const;
};
