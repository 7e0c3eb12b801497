/*
 * Deforms a mesh's vertices on the CPU, first by blend shapes and then by bones. Allocate makes
 * one block for the job record, its matrices and its weights; once these are filled, Run calls
 * Deform and frees the record if asked. Deform waits for the job's dependency, blends into a
 * temporary copy so that the source stays unchanged, and skins from that copy into the
 * destination. Skinning tries the packed-layout kernels first and falls back to a per-vertex path
 * that accepts other strides and offsets.
 */
#include "Runtime/Rendering/Meshes/CpuSkinning.h"

#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Services/Math/MatrixKernels.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstring>

namespace
{
// Weights at or below this count as zero. The tests against it are written negated so that a NaN
// weight is rejected too.
constexpr float kBlendShapeEpsilon = 0.0001f;

float* FloatsAt(uint8_t* vertex, int offset) { return reinterpret_cast<float*>(vertex + offset); }

enum class ShapeKernel
{
    kPositions,
    kPositionsNormals,
    kPositionsNormalsTangents,
};

// Adds weighted deltas onto vertices already in the destination, so several frames and channels
// accumulate. The destination is stepped by the source stride because it is a copy of the source
// stream, not the final output.
template <ShapeKernel kKernel>
void AddShapeDeltas(const BlendShapeVertex* deltas, uint32_t count, float weight, const CpuSkinningJob& job,
                    uint8_t* destination)
{
    const uint32_t vertexCount = uint32_t(job.vertexCount);
    for (uint32_t i = 0; i < count; ++i)
    {
        const BlendShapeVertex& d = deltas[i];
        // A delta for a vertex the mesh no longer has moves nothing.
        if (d.index >= vertexCount)
            continue;
        uint8_t* v = destination + size_t(d.index) * size_t(job.sourceStride);
        float* position = FloatsAt(v, 0);
        position[0] += d.vertex.x * weight;
        position[1] += d.vertex.y * weight;
        position[2] += d.vertex.z * weight;
        if constexpr (kKernel != ShapeKernel::kPositions)
        {
            float* normal = FloatsAt(v, job.normalOffset);
            normal[0] += d.normal.x * weight;
            normal[1] += d.normal.y * weight;
            normal[2] += d.normal.z * weight;
        }
        if constexpr (kKernel == ShapeKernel::kPositionsNormalsTangents)
        {
            // Only x, y and z change; the tangent's w keeps the source value.
            float* tangent = FloatsAt(v, job.tangentOffset);
            tangent[0] += d.tangent.x * weight;
            tangent[1] += d.tangent.y * weight;
            tangent[2] += d.tangent.z * weight;
        }
    }
}

void ApplyFrame(const CpuSkinningJob& job, const BlendShapeData& data, int32_t frame, float weight,
                uint8_t* destination)
{
    if (!(weight > kBlendShapeEpsilon) || frame < 0 || size_t(frame) >= data.shapes.size())
        return;
    // Limits a weight past the last frame to that frame's full shape instead of extrapolating.
    weight = std::min(weight, 1.0f);
    const MeshBlendShape& shape = data.shapes[size_t(frame)];
    // A frame that names deltas past the stored ones is applied only as far as they go.
    const size_t first = std::min<size_t>(shape.firstVertex, data.vertices.size());
    const uint32_t count = uint32_t(std::min<size_t>(shape.vertexCount, data.vertices.size() - first));
    const BlendShapeVertex* deltas = data.vertices.data() + first;
    // Normals and tangents are touched only when both the mesh and the shape have them, because
    // the offsets mean nothing otherwise. Tangent deltas also need normals; without them only
    // positions move.
    if (job.hasNormals && job.hasTangents && shape.hasNormals && shape.hasTangents)
        AddShapeDeltas<ShapeKernel::kPositionsNormalsTangents>(deltas, count, weight, job, destination);
    else if (job.hasNormals && shape.hasNormals)
        AddShapeDeltas<ShapeKernel::kPositionsNormals>(deltas, count, weight, job, destination);
    else
        AddShapeDeltas<ShapeKernel::kPositions>(deltas, count, weight, job, destination);
}

// The weighted sum of a vertex's bone matrices, column by column.
void BlendBones(const Matrix4x4f* bones, const int32_t* index, const float* weight, int count, float out[16])
{
    const float* first = bones[index[0]].GetPtr();
    // A single influence takes its matrix whole and ignores the weight. With more, the weights are
    // used as given and not normalised, so they should sum to 1.
    if (count == 1)
    {
        std::memcpy(out, first, sizeof(float) * 16);
        return;
    }
    for (int k = 0; k < 16; ++k)
        out[k] = first[k] * weight[0];
    for (int b = 1; b < count; ++b)
    {
        const float* m = bones[index[b]].GetPtr();
        for (int k = 0; k < 16; ++k)
            out[k] += m[k] * weight[b];
    }
}

void TransformDirection(const float m[16], const float* in, float* out)
{
    // The input is read completely before anything is written, so in and out may be the same. The
    // matrix is column-major and its translation, elements 12 to 14, is left to the caller.
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z;
    out[1] = m[1] * x + m[5] * y + m[9] * z;
    out[2] = m[2] * x + m[6] * y + m[10] * z;
}

struct GenericLayout
{
    int normalOffset, tangentOffset;
    bool normals, tangents;
};

// One vertex from `in` to `out` (both whole vertices of the record's layout; out already holds
// a copy of in, so bytes the deformation does not touch keep their value).
template <int kBones>
void DeformVertex(const Matrix4x4f* bones, const uint8_t* influence, const GenericLayout& layout, const uint8_t* in,
                  uint8_t* out)
{
    int32_t index[4] = {};
    float weight[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // One-bone influences are a bare 4-byte index. Otherwise all weights come first and then all
    // indices: two bones take 16 bytes with indices at byte 8, four bones take 32 with indices at
    // byte 16.
    if constexpr (kBones == 1)
        std::memcpy(index, influence, 4);
    else
    {
        std::memcpy(weight, influence, 4 * kBones);
        std::memcpy(index, influence + 4 * kBones, 4 * kBones);
    }
    float m[16];
    BlendBones(bones, index, weight, kBones, m);
    float p[3];
    std::memcpy(p, in, sizeof(p));
    float q[3];
    TransformDirection(m, p, q);
    // Only positions take the translation; normals and tangents are directions.
    q[0] += m[12];
    q[1] += m[13];
    q[2] += m[14];
    std::memcpy(out, q, sizeof(q));
    if (layout.normals)
    {
        std::memcpy(p, in + layout.normalOffset, sizeof(p));
        TransformDirection(m, p, q);
        std::memcpy(out + layout.normalOffset, q, sizeof(q));
        if (layout.tangents)
        {
            // The handedness (w) stays as the source has it: out already holds it.
            std::memcpy(p, in + layout.tangentOffset, sizeof(p));
            TransformDirection(m, p, q);
            std::memcpy(out + layout.tangentOffset, q, sizeof(q));
        }
    }
}

template <int kBones>
void SkinStrided(const CpuSkinningJob& job, const uint8_t* source)
{
    constexpr size_t kInfluenceSize = kBones == 1 ? 4 : 8 * kBones;
    const GenericLayout layout = {job.normalOffset, job.tangentOffset, job.hasNormals, job.hasTangents};
    const size_t inStride = size_t(job.sourceStride), outStride = size_t(job.destinationStride);
    const uint8_t* influence = static_cast<const uint8_t*>(job.influences);
    const int32_t count = job.vertexCount;
    // Stops one short of the end, leaving the last vertex to the code below.
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        const uint8_t* in = source + size_t(i) * inStride;
        uint8_t* out = job.destination + size_t(i) * outStride;
        // The whole vertex is copied first, so that data which is not deformed, such as the
        // tangent's w, arrives too. memmove permits skinning in place.
        std::memmove(out, in, std::min(inStride, outStride));
        DeformVertex<kBones>(job.boneMatrices, influence + size_t(i) * kInfluenceSize, layout, in, out);
    }
    // The last vertex goes through local copies, so nothing reaches past the end of either stream
    // whatever the widths of the accesses.
    alignas(16) uint8_t localIn[256], localOut[256];
    if (count > 0 && inStride <= sizeof(localIn) && outStride <= sizeof(localOut))
    {
        const size_t last = size_t(count - 1);
        std::memcpy(localIn, source + last * inStride, inStride);
        std::memcpy(localOut, localIn, inStride);
        DeformVertex<kBones>(job.boneMatrices, influence + last * kInfluenceSize, layout, localIn, localOut);
        std::memcpy(job.destination + last * outStride, localOut, outStride);
    }
}
} // namespace

// The block holds the header, then the matrices, then the weights. Two bones and three shapes take
// 128 + 12 bytes after the header, with the weights starting 128 bytes into that tail. With
// neither, room for one matrix is still reserved, but boneMatrices is not set here.
CpuSkinningJob* CpuSkinningJob::Allocate(int boneCount, int blendShapeCount)
{
    const int matrices = boneCount == 0 && blendShapeCount == 0 ? 1 : std::max(boneCount, 0);
    const int weights = std::max(blendShapeCount, 0);
    const size_t size = kHeaderSize + sizeof(Matrix4x4f) * size_t(matrices) + sizeof(float) * size_t(weights);
    void* block = OLVEX_MALLOC_ALIGNED(kMemTempJobAlloc, size, 64);
    // Only the header is cleared; the matrices and weights are uninitialised until the caller
    // writes them.
    std::memset(block, 0, kHeaderSize);
    CpuSkinningJob* job = new (block) CpuSkinningJob();
    uint8_t* tail = static_cast<uint8_t*>(block) + kHeaderSize;
    job->freeAfterRun = true;
    if (boneCount > 0)
        job->boneMatrices = reinterpret_cast<Matrix4x4f*>(tail);
    if (weights > 0)
        job->blendShapeWeights = reinterpret_cast<float*>(tail + sizeof(Matrix4x4f) * size_t(matrices));
    return job;
}

void CpuSkinningJob::Free(CpuSkinningJob* job)
{
    if (job == nullptr)
        return;
    // The wait comes before any release, so that the mesh data and the record outlive the job this
    // one depends on.
    if (!job->dependency.IsEmpty())
        WaitForJobGroup(job->dependency);
    if (job->sharedMeshData != nullptr)
        job->sharedMeshData->Release(kMemVertexData);
    // The record was built with placement new, so its destructor is called by hand before the
    // block goes back under the label it was allocated with.
    job->~CpuSkinningJob();
    OLVEX_FREE(kMemTempJobAlloc, job);
}

void CpuSkinningJob::Run(void* record)
{
    CpuSkinningJob* job = static_cast<CpuSkinningJob*>(record);
    // An output buffer, when there is one, replaces the destination set earlier.
    if (job->output.vertices != nullptr)
        job->destination = static_cast<uint8_t*>(job->output.vertices);
    job->Deform();
    // With freeAfterRun set, as Allocate leaves it, the record is gone once Run returns and must
    // not be touched again.
    if (job->freeAfterRun)
        Free(job);
}

// Returns true when the work was done or there was nothing to do, and false when the source is
// missing or the bones could not be applied. In the latter case the destination still receives the
// undeformed or merely blended vertices.
bool CpuSkinningJob::Deform()
{
    if (!dependency.IsEmpty())
        WaitForJobGroup(dependency);
    if (destination == nullptr || source == nullptr || vertexCount <= 0)
        return destination == nullptr || vertexCount <= 0;
    const size_t bytes = size_t(vertexCount) * size_t(sourceStride);
    if (blendShapeCount == 0 && boneCount == 0)
    {
        std::memmove(destination, source, bytes);
        // Without bones or shapes, a matrix that is set applies to every vertex alike.
        if (boneMatrices != nullptr)
        {
            const float* m = boneMatrices->GetPtr();
            for (int32_t i = 0; i < vertexCount; ++i)
            {
                float* p = FloatsAt(destination, int(size_t(i) * size_t(destinationStride)));
                float q[3];
                TransformDirection(m, p, q);
                std::memcpy(p, q, sizeof(q));
            }
        }
        return true;
    }
    const uint8_t* skinSource = source;
    uint8_t* blended = nullptr;
    if (blendShapeCount > 0 && blendShapes != nullptr)
    {
        blended = static_cast<uint8_t*>(OLVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
        ApplyBlendShapes(*this, blended);
        skinSource = blended;
    }
    bool skinned = true;
    // SkinVectorized writes nothing when it refuses, so SkinGeneric can start afresh from the same
    // input.
    if (boneCount > 0)
        skinned = SkinVectorized(skinSource) || SkinGeneric(skinSource);
    // Without bones, or when the bones cannot be applied, the (blended) source is what draws.
    if (boneCount == 0 || !skinned)
    {
        // Differing strides are copied vertex by vertex up to the smaller one: from 40 to 24
        // bytes, the first 24 of each vertex survive.
        if (sourceStride == destinationStride)
            std::memmove(destination, skinSource, bytes);
        else
            for (int32_t i = 0; i < vertexCount; ++i)
                std::memcpy(destination + size_t(i) * size_t(destinationStride),
                            skinSource + size_t(i) * size_t(sourceStride),
                            size_t(std::min(sourceStride, destinationStride)));
    }
    // Freed only here, because both skinning and the fallback copy read from it.
    if (blended != nullptr)
        OLVEX_FREE(kMemTempAlloc, blended);
    return skinned;
}

bool CpuSkinningJob::SkinVectorized(const uint8_t* from) const
{
    // No kernel takes tangents without normals; the generic path copies such tangents unchanged.
    if (hasTangents && !hasNormals)
        return false;
    // Maps 1, 2 or 4 bones to kernel rows 0, 1 and 2, and other counts to a refusal.
    const int bones = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    if (bones < 0)
        return false;
    const int channels = !hasNormals ? 0 : !hasTangents ? 1 : 2;
    // The kernels read and write the packed skinned layout only.
    const int packedStride = channels == 0 ? 12 : channels == 1 ? 24 : 40;
    if (sourceStride != packedStride || destinationStride != packedStride || (hasNormals && normalOffset != 12) ||
        (hasTangents && tangentOffset != 24))
        return false;
    // The table has three channel variants per bone row: two bones with normals but no tangents
    // use entry 3 * 1 + 1 = 4.
    SkinVertices[3 * bones + channels](boneMatrices, from, from + size_t(vertexCount) * size_t(sourceStride),
                                       influences, destination);
    return true;
}

bool CpuSkinningJob::SkinGeneric(const uint8_t* from) const
{
    // The bone count is a template argument, so only these three have code; another count returns
    // false with the destination untouched.
    switch (bonesPerVertex)
    {
    case 1:
        SkinStrided<1>(*this, from);
        return true;
    case 2:
        SkinStrided<2>(*this, from);
        return true;
    case 4:
        SkinStrided<4>(*this, from);
        return true;
    default:
        return false;
    }
}

void MatrixArrayTripleProduct(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                              size_t count)
{
    // An empty run never reaches the kernel, so the array pointers do not matter then.
    if (count > 0)
        MultiplyMatrixArrayWithBase4x4(&base, a, b, out, count);
}

// Starts from a full copy of the source and adds each active channel to it. The destination needs
// vertexCount * sourceStride bytes and must not overlap the source.
void ApplyBlendShapes(const CpuSkinningJob& job, uint8_t* destination)
{
    std::memcpy(destination, job.source, size_t(job.vertexCount) * size_t(job.sourceStride));
    if (job.blendShapes == nullptr || job.blendShapeWeights == nullptr)
        return;
    const BlendShapeData& data = *job.blendShapes;
    // The smaller count wins, so neither the job's weights nor the mesh's channels are read past
    // their end.
    const int32_t channels = std::min<int32_t>(job.blendShapeCount, int32_t(data.channels.size()));
    for (int32_t i = 0; i < channels; ++i)
    {
        const float w = job.blendShapeWeights[i];
        if (!(w > kBlendShapeEpsilon))
            continue;
        const MeshBlendShapeChannel& channel = data.channels[size_t(i)];
        const int32_t f = channel.frameIndex, n = channel.frameCount;
        // A channel whose frames lie outside the stored ones has nothing to apply.
        if (n <= 0 || f < 0 || size_t(f) + size_t(n) > data.fullWeights.size())
            continue;
        const float* full = data.fullWeights.data();
        // Below the first frame the shape fades in from the undeformed mesh: weight 25 against a
        // full weight of 50 applies half. A lone frame takes this path at any weight, and
        // ApplyFrame caps it at 1.
        if (w < full[f] || n == 1)
        {
            ApplyFrame(job, data, f, w / full[f], destination);
            continue;
        }
        int32_t j = 0;
        // Finds the pair of frames around w, stopping at the last pair. With full weights 30, 60
        // and 100, w = 75 ends at j = 1.
        while (j < n - 2 && !(full[f + j + 1] >= w))
            ++j;
        // For that example t is 15 / 40 = 0.375, so frame 1 gets 0.625 and frame 2 gets 0.375.
        // With w = 120, t is 1.5: the first weight turns negative and is skipped, the second is
        // capped at 1.
        const float t = (w - full[f + j]) / (full[f + j + 1] - full[f + j]);
        ApplyFrame(job, data, f + j, 1.0f - t, destination);
        ApplyFrame(job, data, f + j + 1, t, destination);
    }
}
