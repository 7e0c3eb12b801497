/*
 * Transforms vertex positions, normals and tangents by a matrix on the CPU and packs them into one
 * output stream. TransformBatchVertices picks a kernel specialised for the layout when the input
 * fits, and otherwise passes the same arguments to the generic loop, which takes other offsets, a
 * separate copy stride and flags. Both paths write position, optional normal, copied words and
 * optional tangent in that order, without padding. TransformSpriteVertices is a separate entry
 * that fills in shared normals, tangents and one colour.
 */
#include "Runtime/Device/BatchVertexTransform.h"

#include <cstring>

namespace
{
// Elements are stored column by column, so leaving out m[12] to m[14] keeps translation away from
// directions. The x and y terms are added first, as in TransformPoint3x4; regrouping float sums
// can change the last bits.
Vector3f Multiply3x3(const Matrix4x4f& m, const Vector3f& v)
{
    return {(m[0] * v.x + m[4] * v.y) + m[8] * v.z, (m[1] * v.x + m[5] * v.y) + m[9] * v.z,
            (m[2] * v.x + m[6] * v.y) + m[10] * v.z};
}

Vector3f Multiply3x3(const Matrix3x3f& m, const Vector3f& v) { return m.MultiplyVector3(v); }

// Goes through memcpy because a byte pointer into a vertex stream need not be aligned for
// Vector3f.
Vector3f LoadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, 12);
    return v;
}

// The fixed kernels: positions, [normals read right after the position], kCopyWords copied words,
// [tangents]; the copy source advances with the vertex stride.
template <int kCopyWords, bool kNormals, bool kTangents>
void TransformKernel(const uint8_t* source, const uint8_t* sourceEnd, const uint8_t* copySource,
                     const Matrix4x4f& matrix, uint8_t* destination, int stride, const uint8_t* tangentSource)
{
    for (; source < sourceEnd; source += stride)
    {
        const Vector3f position = TransformPoint3x4(matrix, LoadVector3(source));
        std::memcpy(destination, &position, 12);
        destination += 12;
        if constexpr (kNormals)
        {
            const Vector3f normal = Multiply3x3(matrix, LoadVector3(source + 12));
            std::memcpy(destination, &normal, 12);
            destination += 12;
        }
        if (copySource != nullptr)
        {
            std::memcpy(destination, copySource, kCopyWords * 4);
            copySource += stride;
        }
        // Advances even without a copy source: those bytes keep their old content and the output
        // layout stays the same.
        destination += kCopyWords * 4;
        if constexpr (kTangents)
        {
            const Vector3f tangent = Multiply3x3(matrix, LoadVector3(tangentSource));
            std::memcpy(destination, &tangent, 12);
            // The fourth tangent float is carried over untransformed.
            std::memcpy(destination + 12, tangentSource + 12, 4);
            destination += 16;
            tangentSource += stride;
        }
    }
}

typedef void (*TransformKernelFunction)(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int,
                                        const uint8_t*);

// Indexed by the number of copied words, 0 to 5.
template <bool kNormals, bool kTangents>
constexpr TransformKernelFunction kKernelTable[6] = {
    &TransformKernel<0, kNormals, kTangents>, &TransformKernel<1, kNormals, kTangents>,
    &TransformKernel<2, kNormals, kTangents>, &TransformKernel<3, kNormals, kTangents>,
    &TransformKernel<4, kNormals, kTangents>, &TransformKernel<5, kNormals, kTangents>};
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
    // A negative offset means the attribute is absent.
    const bool hasNormal = normalOffset >= 0, hasTangent = tangentOffset >= 0;
    // The kernels read the normal right after the position.
    const bool kernelFits = copyBytes < 24 && (copySource == nullptr || copyStride == stride) && flags == 0 &&
                            (!hasTangent || hasNormal) && (!hasNormal || normalOffset == 12);
    if (!kernelFits)
    {
        TransformBatchVerticesGeneric(destination, matrix, vertexCount, source, normalOffset, tangentOffset, stride,
                                      copySource, copyStride, copyBytes, flags);
        return;
    }
    const uint8_t* begin = static_cast<const uint8_t*>(source);
    // Widening stride first does the product in size_t; a count of 0 gives begin == end, so the
    // kernel writes nothing.
    const uint8_t* end = begin + size_t(stride) * vertexCount;
    // The limit of 24 bytes keeps this inside the six entries: 20 gives 5, while 24 would give 6.
    const int index = copyBytes / 4;
    const uint8_t* tangents = hasTangent ? begin + tangentOffset : nullptr;
    // Tangents without normals went to the generic loop, so three tables are enough. With normals,
    // 12 copied bytes and tangents, an output vertex takes 12 + 12 + 12 + 16 = 52 bytes.
    TransformKernelFunction kernel = hasTangent ? kKernelTable<true, true>[index]
                                     : hasNormal ? kKernelTable<true, false>[index]
                                                 : kKernelTable<false, false>[index];
    kernel(begin, end, static_cast<const uint8_t*>(copySource), matrix, static_cast<uint8_t*>(destination), stride,
           tangents);
}

void TransformBatchVerticesGeneric(void* destination, const Matrix4x4f& matrix, int vertexCount, const void* source,
                                   int normalOffset, int tangentOffset, int stride, const void* copySource,
                                   int copyStride, int copyBytes, uint32_t flags)
{
    // Used for normals only; tangents below keep the plain matrix. The inverse transpose keeps
    // normals perpendicular to surfaces under uneven scale: scaling x by 2 halves a normal's x.
    // Results are not normalised here.
    Matrix3x3f normalMatrix;
    normalMatrix.FromMatrix4x4(matrix);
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
            // The copied data may sit in a stream of its own, so it steps by its own stride.
            copy += copyStride;
        }
        out += copyWords * 4;
        if (tangentOffset >= 0)
        {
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
    const size_t count = sourceBytes / sizeof(SpriteVertex);
    // Tangents are written only together with normals, so an output vertex takes 24, 36 or 52
    // bytes.
    const bool writeNormal = normalWanted, writeTangent = normalWanted && tangentWanted;
    // All vertices share these two: the matrix applied to (0, 0, -1) and (1, 0, 0), which is the
    // negated third column and the first column, without normalising.
    const Vector3f normal = {-matrix[8], -matrix[9], -matrix[10]};
    const float tangent[4] = {matrix[0], matrix[1], matrix[2], -1.0f};
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f position = TransformPoint3x4(matrix, source[i].pos);
        std::memcpy(out, &position, 12);
        out += 12;
        if (writeNormal)
        {
            std::memcpy(out, &normal, 12);
            out += 12;
        }
        std::memcpy(out, &packedColor, 4);
        std::memcpy(out + 4, &source[i].uv, 8);
        out += 12;
        if (writeTangent)
        {
            std::memcpy(out, tangent, 16);
            out += 16;
        }
    }
}
