#pragma once
// CPU skinning: one CpuSkinningJob record deforms a skinned mesh's stream-0 vertices (position,
// then normal, then tangent) by weighted blend-shape frames and then by one, two or four bones
// per vertex, into a destination stream. The skinning pass (SkinnedMeshRenderer.h) fills the
// records; they run as jobs, or on the device's side through QueueBatchedDraw, whose mapped
// vertex pointer arrives in the record's `output` and becomes the destination.
//
// A record is one block (header, bone matrices, blend-shape weights) under "TempJobAlloc"; it
// holds one reference on the mesh's shared data, so the source and the blend shapes stay alive
// while it runs, and the job frees it when `freeAfterRun` is set.
//
// Threads: a job worker or the device's thread; a record touches only itself, its source, its
// destination and the blend-shape data. Failures: Deform answers false when the record cannot be
// skinned as asked (a bones-per-vertex value other than 1, 2 or 4); the destination then holds
// the source (with its blend shapes), never unwritten bytes.

#include "Runtime/Device/Geometry/BatchedDrawQueue.h"
#include "Services/Math/Matrix.h"

#include <cstdint>

struct BlendShapeData;
class SharedMeshData;
class VertexBuffer;

struct alignas(64) CpuSkinningJob
{
    // The device's view of the record: `output.vertices`, when set, is the destination.
    BatchedDrawOutput output;
    int32_t bonesPerVertex;
    const void* influences; // int32 per vertex (1), BoneInfluence2 (2) or BoneInfluence (4)
    int32_t boneCount;      // 0: no bone skinning
    int32_t blendShapeCount;
    const uint8_t* source;
    uint8_t* destination;
    int32_t sourceStride, destinationStride;
    int32_t normalOffset, tangentOffset;
    bool hasNormals, hasTangents;
    int32_t vertexCount;
    // After the header. With neither bones nor blend shapes the block keeps room for one
    // whole-mesh matrix (its 3x3 part turns the positions), used only once a caller points this
    // at WholeMeshMatrixRoom and fills it: left null, the source is copied as it is.
    Matrix4x4f* boneMatrices;
    float* blendShapeWeights;
    const BlendShapeData* blendShapes;
    JobGroupHandle dependency; // the bone-matrix job; waited for before deforming
    bool freeAfterRun;
    bool gpuSkinning;
    SharedMeshData* sharedMeshData; // one reference, dropped by Free
    VertexBuffer* gpuSkinBuffer;

    static constexpr size_t kHeaderSize = 192;

    Matrix4x4f* WholeMeshMatrixRoom()
    {
        return reinterpret_cast<Matrix4x4f*>(reinterpret_cast<uint8_t*>(this) + kHeaderSize);
    }

    // One zeroed block for `boneCount` matrices (one when both counts are 0) and the weights;
    // freeAfterRun set. The caller stores the bone count itself.
    static CpuSkinningJob* Allocate(int boneCount, int blendShapeCount);
    // Waits for the dependency, drops the shared-data reference, frees the block; null is ignored.
    static void Free(CpuSkinningJob* job);
    // The job entry (JobFunc): the override becomes the destination, Deform, then Free when asked.
    static void Run(void* record);
    bool Deform();
    // The nine packed kernels; false (nothing written) for a layout they do not cover.
    bool SkinVectorized(const uint8_t* source) const;
    // Strided drivers over any layout; false for a bones-per-vertex value other than 1, 2 or 4.
    bool SkinGeneric(const uint8_t* source) const;
};
static_assert(sizeof(CpuSkinningJob) <= CpuSkinningJob::kHeaderSize);

// out[i] = base x a[i] x b[i] for i < count, column-major; out may be a (each input is read
// before its output is written).
void MatrixArrayTripleProduct(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                              size_t count);

// Writes the record's source plus its weighted blend-shape frames into destination
// (vertexCount x sourceStride bytes).
void ApplyBlendShapes(const CpuSkinningJob& job, uint8_t* destination);
