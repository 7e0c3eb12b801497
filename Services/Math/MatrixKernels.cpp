/*
 * Runs the vector-register loops for matrix products and for transforming, expanding and skinning
 * vertex streams. Matrices are loaded into four column registers, and the small inline helpers
 * combine those columns with vertex data. The vertex loops are templates whose layout choices are
 * settled at compile time, and the tables at the end expose the instances for selection by index.
 * Vertex output is tightly packed, so its stride follows from the chosen instance.
 */
#include "Services/Math/MatrixKernels.h"

#include <cstring>

namespace
{
typedef float Float4 __attribute__((vector_size(16)));

// memcpy lets p have any alignment; the same holds for the other load and store helpers.
inline Float4 Load4(const void* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Float4 Splat(float s) { return Float4{s, s, s, s}; }
inline void Store4(void* p, Float4 v) { std::memcpy(p, &v, 16); }
// Writes three lanes only, so the fourth never spills into the next attribute or past the end of
// the buffer.
inline void Store3(void* p, Float4 v) { std::memcpy(p, &v, 12); }
inline float LoadFloat(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

// A by-value copy of a matrix, one register per column. Once it is built, writing to the source
// matrix no longer affects the calculation.
struct Columns
{
    Float4 c0, c1, c2, c3;
    explicit Columns(const Matrix4x4f* m)
        : c0(Load4(m->m_Data)), c1(Load4(m->m_Data + 4)), c2(Load4(m->m_Data + 8)), c3(Load4(m->m_Data + 12))
    {
    }
    Columns() = default;
};

inline Float4 Combine(const Columns& a, Float4 v)
{
    return ((a.c0 * Splat(v[0]) + a.c1 * Splat(v[1])) + a.c2 * Splat(v[2])) + a.c3 * Splat(v[3]);
}

// Each result column is a applied to the matching column of b. Both inputs are loaded before the
// first store, so out may be a or b.
inline void Multiply(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    const Columns ca(a);
    const Columns cb(b);
    const Float4 r0 = Combine(ca, cb.c0);
    const Float4 r1 = Combine(ca, cb.c1);
    const Float4 r2 = Combine(ca, cb.c2);
    const Float4 r3 = Combine(ca, cb.c3);
    Store4(out->m_Data, r0);
    Store4(out->m_Data + 4, r1);
    Store4(out->m_Data + 8, r2);
    Store4(out->m_Data + 12, r3);
}

// Direction through the first three columns: (c0·x + c1·y) + c2·z.
inline Float4 Direction(const Columns& m, const std::uint8_t* p)
{
    return (m.c0 * Splat(LoadFloat(p)) + m.c1 * Splat(LoadFloat(p + 4))) + m.c2 * Splat(LoadFloat(p + 8));
}

// Rigid kernels add the translation first: ((c3 + c0·x) + c1·y) + c2·z.
inline Float4 RigidPosition(const Columns& m, const std::uint8_t* p)
{
    return ((m.c3 + m.c0 * Splat(LoadFloat(p))) + m.c1 * Splat(LoadFloat(p + 4))) + m.c2 * Splat(LoadFloat(p + 8));
}

// Position sits at offset 0 of the input and the normal at 12; extra bytes and tangent have their
// own pointers, but all advance by inStride. Output holds position, normal, extra, tangent: 12 +
// 12 + 8 + 16 = 48 bytes for <8, true, true>. Pointers for absent parts are not read.
template <int kExtraBytes, bool kNormal, bool kTangent>
void TransformVerticesKernel(const std::uint8_t* in, const std::uint8_t* inEnd, const std::uint8_t* inExtra,
                             const Matrix4x4f* matrix, std::uint8_t* out, size_t inStride,
                             const std::uint8_t* inTangent)
{
    const Columns m(matrix);
    // The end is tested after the body, so the input must hold at least one vertex.
    do
    {
        Store3(out, RigidPosition(m, in));
        out += 12;
        if constexpr (kNormal)
        {
            // The normal goes through the same 3x3 part as the position and is not renormalised,
            // so a scale in the matrix changes its length.
            Store3(out, Direction(m, in + 12));
            out += 12;
        }
        if constexpr (kExtraBytes > 0)
        {
            std::memcpy(out, inExtra, kExtraBytes);
            out += kExtraBytes;
            inExtra += inStride;
        }
        if constexpr (kTangent)
        {
            Float4 t = Direction(m, inTangent);
            // The tangent's fourth component is carried over as it is; the transform would
            // otherwise have overwritten it.
            t[3] = LoadFloat(inTangent + 12);
            Store4(out, t);
            out += 16;
            inTangent += inStride;
        }
        in += inStride;
    } while (in < inEnd);
}

// Reads 20-byte vertices, a position and 8 bytes that are copied unchanged. The colour goes in
// between, and the output vertex takes 24, 36 or 52 bytes for variants 0, 1 and 2. At least one
// vertex is required.
template <int kVariant>
void TransformSpriteKernel(const std::uint8_t* in, const std::uint8_t* inEnd, const Matrix4x4f* matrix,
                           std::uint8_t* out, std::uint32_t color)
{
    const Columns m(matrix);
    // The sprite is flat, so one normal and one tangent serve all vertices: the matrix applied to
    // (0, 0, -1) and to (1, 0, 0).
    const Float4 normal = -m.c2;
    Float4 tangent = m.c0;
    tangent[3] = -1.0f;
    do
    {
        Store3(out, RigidPosition(m, in));
        out += 12;
        if constexpr (kVariant >= 1)
        {
            Store3(out, normal);
            out += 12;
        }
        std::memcpy(out, &color, 4);
        std::memcpy(out + 4, in + 12, 8);
        out += 12;
        if constexpr (kVariant == 2)
        {
            Store4(out, tangent);
            out += 16;
        }
        in += 20;
    } while (in < inEnd);
}

// A weighted sum of bone matrices. Weights are used as given, so they should add up to 1:
// translations 4 and 8 with weights 0.75 and 0.25 give 5. With one bone the weight is ignored.
inline Columns Blend(const Matrix4x4f* bones, const int* index, const float* weight, int count)
{
    if (count == 1)
        return Columns(bones + index[0]);
    const Columns first(bones + index[0]);
    const Float4 w0 = Splat(weight[0]);
    Columns b;
    b.c0 = first.c0 * w0;
    b.c1 = first.c1 * w0;
    b.c2 = first.c2 * w0;
    b.c3 = first.c3 * w0;
    for (int k = 1; k < count; ++k)
    {
        const Columns next(bones + index[k]);
        const Float4 w = Splat(weight[k]);
        b.c0 = b.c0 + next.c0 * w;
        b.c1 = b.c1 + next.c1 * w;
        b.c2 = b.c2 + next.c2 * w;
        b.c3 = b.c3 + next.c3 * w;
    }
    return b;
}

// Input and output share one packed layout of position, normal and tangent, and each attribute is
// read before its slot is written, so out may equal in. An empty range writes nothing.
template <int kBones, int kChannels>
void SkinKernel(const Matrix4x4f* bones, const std::uint8_t* in, const std::uint8_t* inEnd, const void* influences,
                std::uint8_t* out)
{
    constexpr size_t kStride = kChannels == 0 ? 12 : (kChannels == 1 ? 24 : 40);
    const std::uint8_t* influence = static_cast<const std::uint8_t*>(influences);
    while (in < inEnd)
    {
        int index[4];
        float weight[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        if constexpr (kBones == 1)
        {
            // A single-bone influence is just a 4-byte index. Otherwise all weights come first,
            // then all indices: 16 bytes for two bones, 32 for four.
            std::memcpy(index, influence, 4);
            influence += 4;
        }
        else
        {
            std::memcpy(weight, influence, 4 * kBones);
            std::memcpy(index, influence + 4 * kBones, 4 * kBones);
            influence += 8 * kBones;
        }
        const Columns b = Blend(bones, index, weight, kBones);
        // Skinning accumulates the products first and adds the translation last.
        Store3(out, Direction(b, in) + b.c3);
        if constexpr (kChannels >= 1)
            Store3(out + 12, Direction(b, in + 12));
        if constexpr (kChannels == 2)
        {
            Float4 t = Direction(b, in + 24);
            t[3] = LoadFloat(in + 36);
            Store4(out + 24, t);
        }
        in += kStride;
        out += kStride;
    }
}
}  // namespace

void CopyMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst)
{
    // memmove permits src and dst to be the same or to overlap.
    std::memmove(dst->m_Data, src->m_Data, sizeof(float) * 16);
}

void TransposeMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst)
{
    // All columns are loaded before any store, which makes transposing in place valid. Element 1
    // of dst, for example, receives element 4 of src.
    const Columns c(src);
    const Float4 cols[4] = {c.c0, c.c1, c.c2, c.c3};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            dst->m_Data[r * 4 + k] = cols[k][r];
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    Multiply(a, b, out);
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        Multiply(a + i, b + i, out + i);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f baseA;
        // Computes (base·a[i])·b[i], so b is applied first. base is read again for every element
        // and must therefore not lie inside out.
        Multiply(base, a + i, &baseA);
        Multiply(&baseA, b + i, out + i);
    }
}

#define OLVEX_VERTEX_GROUP(normal, tangent)                                                             \
    &TransformVerticesKernel<0, normal, tangent>, &TransformVerticesKernel<4, normal, tangent>,         \
        &TransformVerticesKernel<8, normal, tangent>, &TransformVerticesKernel<12, normal, tangent>,    \
        &TransformVerticesKernel<16, normal, tangent>, &TransformVerticesKernel<20, normal, tangent>

// The index is 6 · group + extra bytes / 4, with the groups in the order plain, normal, normal and
// tangent. Normals with 12 extra bytes are entry 6 + 3 = 9.
const TransformVerticesStridedFunc TransformVerticesStrided[kTransformVerticesEntryCount] = {
    OLVEX_VERTEX_GROUP(false, false), OLVEX_VERTEX_GROUP(true, false), OLVEX_VERTEX_GROUP(true, true)};
#undef OLVEX_VERTEX_GROUP

const TransformSpriteVerticesFunc TransformSpriteVerticesVector[3] = {&TransformSpriteKernel<0>, &TransformSpriteKernel<1>,
                                                                &TransformSpriteKernel<2>};

// Rows stand for 1, 2 and 4 bones, columns for the channel choice: four bones with normals are
// entry 2 · 3 + 1 = 7.
const SkinVerticesFunc SkinVertices[9] = {&SkinKernel<1, 0>, &SkinKernel<1, 1>, &SkinKernel<1, 2>,
                                          &SkinKernel<2, 0>, &SkinKernel<2, 1>, &SkinKernel<2, 2>,
                                          &SkinKernel<4, 0>, &SkinKernel<4, 1>, &SkinKernel<4, 2>};
