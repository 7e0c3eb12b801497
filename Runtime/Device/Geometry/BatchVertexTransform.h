#pragma once
// The CPU transformation that dynamic geometry batches run per mesh and per sprite: positions by
// the object matrix, normals by its 3x3 part (or that part's inverse transpose), tangents by the
// 3x3 part, and the remaining channel bytes copied, into one packed output layout:
// position (3 floats), [normal (3 floats)], [copied bytes], [tangent (4 floats)].
//
// Common layouts (up to 20 copied bytes interleaved with the positions, no inverse transpose,
// normal right after the position) and sprites go through the vectorised kernels of
// Services/Math/MatrixKernels.h, byte for byte; everything else through the general path,
// whose positions sum their terms in the scalar order. Pure functions over caller memory; any
// thread.

#include "Services/Math/Matrix.h"
#include "Services/Math/Vector.h"

#include <cstddef>
#include <cstdint>

enum BatchTransformFlags : uint32_t
{
    kBatchTransformNormalsInverseTranspose = 0x10,
};

// Offsets are bytes inside one source vertex, -1 for an absent channel; copyBytes is a multiple
// of 4 read from copySource (null: nothing copied) advancing by copyStride.
void TransformBatchVertices(void* destination, const Matrix4x4f& matrix, int vertexCount, const void* source,
                            int normalOffset, int tangentOffset, int stride, const void* copySource, int copyStride,
                            int copyBytes, uint32_t flags);
void TransformBatchVerticesGeneric(void* destination, const Matrix4x4f& matrix, int vertexCount, const void* source,
                                   int normalOffset, int tangentOffset, int stride, const void* copySource,
                                   int copyStride, int copyBytes, uint32_t flags);

// One 20-byte sprite vertex: position and uv.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;
};
static_assert(sizeof(SpriteVertex) == 20);

// Writes position, [normal = -column 2], colour, uv, [tangent = (column 0, -1)] per vertex; a
// tangent is written only together with a normal.
void TransformSpriteVertices(void* destination, const Matrix4x4f& matrix, size_t sourceBytes, const SpriteVertex* source,
                             uint32_t packedColor, bool normalWanted, bool tangentWanted);

Vector3f TransformPoint3x4(const Matrix4x4f& matrix, const Vector3f& point);
