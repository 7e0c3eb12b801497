/*
 * Turns source vertices into a packed output stream, choosing per call between table-driven
 * kernels and a plain loop. TransformBatchVertices tests the layout and passes whatever the
 * kernels cannot take, with unchanged arguments, to TransformBatchVerticesGeneric, so both routes
 * have to produce the same layout. TransformSpriteVertices has no such fallback and goes straight
 * to its own kernel table. No state is kept between calls.
 */
#include "Runtime/Device/Geometry/BatchVertexTransform.h"

#include "Services/Math/MatrixKernels.h"

#include <cstring>

namespace
{
// The matrix is stored by columns, so row 0 is m[0], m[4], m[8]. The translation in m[12] to m[14]
// is left out because a direction must not move with the object.
Vector3f Multiply3x3(const Matrix4x4f& m, const Vector3f& v)
{
    return {(m[0] * v.x + m[4] * v.y) + m[8] * v.z, (m[1] * v.x + m[5] * v.y) + m[9] * v.z,
            (m[2] * v.x + m[6] * v.y) + m[10] * v.z};
}

Vector3f Multiply3x3(const Matrix3x3f& m, const Vector3f& v) { return m.MultiplyVector3(v); }

// Channels may sit at any byte offset, so the 12 bytes are copied rather than read through a
// Vector3f pointer, which could be misaligned.
Vector3f LoadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, 12);
    return v;
}
} // namespace

Vector3f TransformPoint3x4(const Matrix4x4f& m, const Vector3f& p)
{
    return {((m[0] * p.x + m[4] * p.y) + m[8] * p.z) + m[12], ((m[1] * p.x + m[5] * p.y) + m[9] * p.z) + m[13],
            ((m[2] * p.x + m[6] * p.y) + m[10] * p.z) + m[14]};
}

void TransformBatchVertices(void* destination, const Matrix4x4f& matrix, int vertexCount, const void* source,
                            int normalOffset, int tangentOffset, int stride, const void* copySource, int copyStride,
                            int copyBytes, uint32_t flags)
{
    // A negative count must stop here: the size_t cast below would turn it into a huge end offset.
    if (vertexCount <= 0)
        return;
    const bool hasNormal = normalOffset >= 0, hasTangent = tangentOffset >= 0;
    // The kernels read the normal right after the position and the copied bytes with the vertex
    // stride; a tangent is transformed only beside a normal.
    const bool kernelFits = copyBytes >= 0 && copyBytes <= kTransformVerticesMaxExtraBytes && copyBytes % 4 == 0 &&
                            (copyBytes == 0 || (copySource != nullptr && copyStride == stride)) && flags == 0 &&
                            (!hasTangent || hasNormal) && (!hasNormal || normalOffset == 12);
    if (!kernelFits)
    {
        TransformBatchVerticesGeneric(destination, matrix, vertexCount, source, normalOffset, tangentOffset, stride,
                                      copySource, copyStride, copyBytes, flags);
        return;
    }
    const uint8_t* begin = static_cast<const uint8_t*>(source);
    const int group = hasTangent ? 2 : hasNormal ? 1 : 0;
    // The table holds six copy sizes (0 to 20 bytes in steps of 4) for each group. With a normal,
    // no tangent and 8 copied bytes the index is 8 / 4 + 6 * 1 = 8.
    TransformVerticesStrided[copyBytes / 4 + 6 * group](begin, begin + size_t(stride) * size_t(vertexCount),
                                                       static_cast<const uint8_t*>(copySource), &matrix,
                                                       static_cast<uint8_t*>(destination), size_t(stride),
                                                       hasTangent ? begin + tangentOffset : nullptr);
}

void TransformBatchVerticesGeneric(void* destination, const Matrix4x4f& matrix, int vertexCount, const void* source,
                                   int normalOffset, int tangentOffset, int stride, const void* copySource,
                                   int copyStride, int copyBytes, uint32_t flags)
{
    Matrix3x3f normalMatrix;
    normalMatrix.FromMatrix4x4(matrix);
    // Under a non-uniform scale the plain 3x3 part would tilt normals off their surface; a scale
    // of (2, 1, 1) becomes (0.5, 1, 1) here.
    if (flags & kBatchTransformNormalsInverseTranspose)
        normalMatrix.InvertTranspose();
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint8_t* copy = static_cast<const uint8_t*>(copySource);
    uint8_t* out = static_cast<uint8_t*>(destination);
    const int copyWords = copyBytes / 4;
    for (int v = 0; v < vertexCount; ++v, in += stride)
    {
        const Vector3f position = TransformPoint3x4(matrix, LoadVector3(in));
        std::memcpy(out, &position, 12);
        out += 12;
        if (normalOffset >= 0)
        {
            const Vector3f normal = Multiply3x3(normalMatrix, LoadVector3(in + normalOffset));
            std::memcpy(out, &normal, 12);
            out += 12;
        }
        if (copy != nullptr)
        {
            std::memcpy(out, copy, copyWords * 4);
            copy += copyStride;
        }
        // The output advances even when there is no copy source, so the tangent keeps its place
        // and the copied range is left unwritten.
        out += copyWords * 4;
        if (tangentOffset >= 0)
        {
            // Tangents lie in the surface and use the object matrix itself, whatever the flags
            // say. Their fourth float is carried over untouched.
            const Vector3f tangent = Multiply3x3(matrix, LoadVector3(in + tangentOffset));
            std::memcpy(out, &tangent, 12);
            std::memcpy(out + 12, in + tangentOffset + 12, 4);
            out += 16;
        }
    }
}

void TransformSpriteVertices(void* destination, const Matrix4x4f& matrix, size_t sourceBytes, const SpriteVertex* source,
                             uint32_t packedColor, bool normalWanted, bool tangentWanted)
{
    // Trailing bytes short of a whole vertex are dropped: 50 bytes give 2 vertices, and the end
    // pointer is placed at byte 40.
    const size_t count = sourceBytes / sizeof(SpriteVertex);
    if (count == 0)
        return;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(source);
    const int variant = !normalWanted ? 0 : tangentWanted ? 2 : 1;
    TransformSpriteVerticesVector[variant](begin, begin + count * sizeof(SpriteVertex), &matrix,
                                           static_cast<uint8_t*>(destination), packedColor);
}
