/*
 * Feeds matrices and raw vertex bytes to the math kernels and checks values, output layout and
 * write limits. Vertex tests pack an input stream with Put, call a kernel picked from a function
 * table by index, read the result back with Take and then look at the guard bytes behind the
 * output. Matrix tests use a double-precision product as reference and then demand identical bits
 * between variants. The last test pins the order of additions in each kernel, so a reordered sum
 * fails even if it is equal in exact arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Services/Math/MatrixKernels.h"
#include "Services/Math/Rotation.h"

namespace
{
Matrix4x4f RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> dist(-3.0f, 3.0f);
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = dist(rng);
    return m;
}

// The 64 bytes are the 16 floats. This is stricter than comparing values, as it tells 0 from -0
// and accepts a NaN with equal bits.
bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b) { return std::memcmp(a.m_Data, b.m_Data, 64) == 0; }

// Copies the bytes of a plain value, so the offset needs no alignment. Nothing checks the range:
// offset plus size must fit in the vector.
template <class T>
void Put(std::vector<std::uint8_t>& bytes, size_t offset, const T& value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Counterpart of Put with the same limits; T must be default constructible and trivially copyable.
template <class T>
T Take(const std::vector<std::uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

constexpr std::uint8_t kGuard = 0xEE;

// An output buffer with guard bytes after the expected range.
struct GuardedOutput
{
    // Holds size bytes for the kernel plus 32 more. The whole buffer starts as the guard value, so
    // output bytes a kernel skips keep it too.
    std::vector<std::uint8_t> bytes;
    size_t size;
    explicit GuardedOutput(size_t size_) : bytes(size_ + 32, kGuard), size(size_) {}
    // Looks at the tail alone. An overrun of more than 32 bytes would also leave this buffer.
    bool GuardIntact() const
    {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                return false;
        return true;
    }
};
}  // namespace

TEST(MatrixKernels, ProductsAgreeWithReferenceAndAllowAliasing)
{
    std::mt19937 rng(21);
    const Matrix4x4f a = RandomMatrix(rng);
    const Matrix4x4f b = RandomMatrix(rng);
    Matrix4x4f product;
    MultiplyMatrices4x4(&a, &b, &product);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // Row r of the first matrix times column c of the second, so the product applies b
            // first to a column vector.
            double expected = 0.0;
            for (int k = 0; k < 4; ++k)
                expected += static_cast<double>(a.Get(r, k)) * b.Get(k, c);
            EXPECT_NEAR(product.Get(r, c), expected, 1e-4) << r << ", " << c;
        }

    Matrix4x4f identity;
    identity.MakeIdentity();
    Matrix4x4f same = a;
    // Multiplying by 1 and adding zeros rounds nothing, so the result must match bit for bit.
    MultiplyMatrices4x4(&same, &identity, &same);
    EXPECT_TRUE(SameBits(same, a));

    Matrix4x4f intoB = b;
    // Here the output overwrites the right operand, and below the left one. A kernel that stores a
    // result before it has read the inputs it still needs would differ from the separate product.
    MultiplyMatrices4x4(&a, &intoB, &intoB);
    EXPECT_TRUE(SameBits(intoB, product));
    Matrix4x4f intoA = a;
    MultiplyMatrices4x4(&intoA, &b, &intoA);
    EXPECT_TRUE(SameBits(intoA, product));
}

TEST(MatrixKernels, CopyAndTranspose)
{
    std::mt19937 rng(22);
    const Matrix4x4f a = RandomMatrix(rng);
    Matrix4x4f copy, transposed;
    CopyMatrix4x4(&a, &copy);
    EXPECT_TRUE(SameBits(copy, a));
    TransposeMatrix4x4(&a, &transposed);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(transposed.Get(r, c), a.Get(c, r));
    // In place, each element must be read before its mirror overwrites it.
    TransposeMatrix4x4(&copy, &copy);
    EXPECT_TRUE(SameBits(copy, transposed));
}

TEST(MatrixKernels, ArraysMatchSingleProducts)
{
    std::mt19937 rng(23);
    constexpr size_t kCount = 5;
    Matrix4x4f a[kCount], b[kCount], out[kCount], withBase[kCount];
    for (size_t i = 0; i < kCount; ++i)
    {
        a[i] = RandomMatrix(rng);
        b[i] = RandomMatrix(rng);
    }
    const Matrix4x4f base = RandomMatrix(rng);
    MultiplyMatrixArray4x4(a, b, out, kCount);
    MultiplyMatrixArrayWithBase4x4(&base, a, b, withBase, kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        Matrix4x4f expected, baseA, expectedWithBase;
        MultiplyMatrices4x4(&a[i], &b[i], &expected);
        EXPECT_TRUE(SameBits(out[i], expected)) << i;
        // The grouping is (base · a) · b. Computing base · (a · b) rounds differently and could
        // fail the bit comparison.
        MultiplyMatrices4x4(&base, &a[i], &baseA);
        MultiplyMatrices4x4(&baseA, &b[i], &expectedWithBase);
        EXPECT_TRUE(SameBits(withBase[i], expectedWithBase)) << i;
    }
}

TEST(VertexKernels, RigidIdentityReproducesPackedLayout)
{
    Matrix4x4f identity;
    identity.MakeIdentity();
    constexpr int kVertices = 3;
    for (int entry = 0; entry < kTransformVerticesEntryCount; ++entry)
    {
        SCOPED_TRACE(entry);
        // The table index is 6 · group + number of extra 4-byte words. Entry 14 is group 2 with 8
        // extra bytes: extra data at 24, tangent at 32, input stride 52, output stride 12 + 12 + 8
        // + 16 = 48.
        const int group = entry / 6;
        const size_t extra = static_cast<size_t>(entry % 6) * 4;
        const bool normal = group >= 1, tangent = group == 2;
        // Input vertex: position, [normal], extra bytes, tangent (always present in the stream), 4 spare bytes.
        const size_t extraOffset = normal ? 24 : 12;
        const size_t tangentOffset = extraOffset + extra;
        const size_t stride = tangentOffset + 16 + 4;
        std::vector<std::uint8_t> in(stride * kVertices);
        // The factor 7 is odd, so the pattern does not repeat within 256 bytes, and the longest
        // input is 3 · 64 = 192. Extra bytes taken from a wrong offset therefore show.
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<std::uint8_t>(i * 7 + 1);
        for (int v = 0; v < kVertices; ++v)
        {
            const size_t o = v * stride;
            Put(in, o, Vector3f(1.0f + v, -2.0f, 0.5f * v));
            if (normal)
                Put(in, o + 12, Vector3f(0.0f, 1.0f, -v * 1.0f));
            Put(in, o + tangentOffset, Vector4f(1.0f, v * 2.0f, 0.0f, -1.0f));
        }
        // The output is packed tightly: the spare bytes are dropped, and so is the tangent unless
        // the group is 2.
        const size_t outStride = 12 + (normal ? 12 : 0) + extra + (tangent ? 16 : 0);
        GuardedOutput out(outStride * kVertices);
        // The extra and tangent pointers address the first vertex's data and advance by the input
        // stride along with the position.
        TransformVerticesStrided[entry](in.data(), in.data() + in.size(), in.data() + extraOffset, &identity,
                                        out.bytes.data(), stride, in.data() + tangentOffset);
        for (int v = 0; v < kVertices; ++v)
        {
            // Follows the output order: position, normal, extra bytes, tangent.
            size_t o = v * outStride;
            EXPECT_EQ(0, std::memcmp(out.bytes.data() + o, in.data() + v * stride, 12)) << "position " << v;
            o += 12;
            if (normal)
            {
                EXPECT_EQ(0, std::memcmp(out.bytes.data() + o, in.data() + v * stride + 12, 12)) << "normal " << v;
                o += 12;
            }
            EXPECT_EQ(0, std::memcmp(out.bytes.data() + o, in.data() + v * stride + extraOffset, extra)) << "extra " << v;
            o += extra;
            if (tangent)
            {
                EXPECT_EQ(0, std::memcmp(out.bytes.data() + o, in.data() + v * stride + tangentOffset, 16)) << "tangent " << v;
            }
        }
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(VertexKernels, RigidTransformOfPositionNormalTangent)
{
    Matrix4x4f m;
    m.MakeTranslationRotationScale(Vector3f(10, 20, 30), EulerToQuaternion(Vector3f(0, 0, 1.5707964f)), Vector3f(2, 2, 2));
    constexpr size_t kStride = 40;  // position, normal, tangent
    std::vector<std::uint8_t> in(kStride);
    Put(in, 0, Vector3f(1, 0, 0));
    Put(in, 12, Vector3f(0, 1, 0));
    Put(in, 24, Vector4f(1, 0, 0, -1));
    GuardedOutput out(40);
    // Entry 12 is group 2 with no extra bytes, so the extra pointer may be null.
    TransformVerticesStrided[12](in.data(), in.data() + kStride, nullptr, &m, out.bytes.data(), kStride, in.data() + 24);
    // A quarter turn about z maps x to y and y to -x; scale 2; translation only on the position.
    ExpectNear(Take<Vector3f>(out.bytes, 0), Vector3f(10, 22, 30));
    // The length 2 shows that directions go through the 3x3 part with its scale and are not
    // normalised.
    ExpectNear(Take<Vector3f>(out.bytes, 12), Vector3f(-2, 0, 0));
    ExpectNear(Take<Vector3f>(out.bytes, 24), Vector3f(0, 2, 0));
    EXPECT_EQ(Take<float>(out.bytes, 36), -1.0f);
    EXPECT_TRUE(out.GuardIntact());
}

TEST(VertexKernels, SpriteVariants)
{
    Matrix4x4f m;
    m.MakeTranslationRotationScale(Vector3f(1, 2, 0), EulerToQuaternion(Vector3f(0, 0, 0)), Vector3f(3, 4, 1));
    struct Case
    {
        int variant;
        size_t stride;
    } cases[] = {{0, 24}, {1, 36}, {2, 52}};
    // The colour is written as a word, unchanged, into each output vertex.
    const std::uint32_t color = 0x80FF1020;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variant);
        // An input vertex takes 20 bytes, position and texture coordinate. Output adds the colour
        // for 24 bytes, a normal for 36 and a tangent for 52.
        std::vector<std::uint8_t> in(40);
        Put(in, 0, Vector3f(1, 1, 0));
        Put(in, 12, Vector2f(0.25f, 0.75f));
        Put(in, 20, Vector3f(-1, 0, 2));
        Put(in, 32, Vector2f(1.0f, 0.0f));
        GuardedOutput out(c.stride * 2);
        TransformSpriteVerticesVector[c.variant](in.data(), in.data() + in.size(), &m, out.bytes.data(), color);
        for (int v = 0; v < 2; ++v)
        {
            const size_t o = v * c.stride;
            ExpectNear(Take<Vector3f>(out.bytes, o), v == 0 ? Vector3f(4, 6, 0) : Vector3f(-2, 2, 2));
            size_t next = o + 12;
            if (c.variant >= 1)
            {
                EXPECT_EQ(Take<Vector3f>(out.bytes, next), Vector3f(0, 0, -1));
                next += 12;
            }
            EXPECT_EQ(Take<std::uint32_t>(out.bytes, next), color);
            EXPECT_EQ(Take<Vector2f>(out.bytes, next + 4), v == 0 ? Vector2f(0.25f, 0.75f) : Vector2f(1.0f, 0.0f));
            if (c.variant == 2)
            {
                // The input has no tangent. The result equals the matrix's first column, so its
                // length is the x scale 3, with w set to -1.
                EXPECT_EQ(Take<Vector4f>(out.bytes, next + 12), Vector4f(3, 0, 0, -1));
            }
        }
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(VertexKernels, SkinningBlendsBones)
{
    Matrix4x4f bones[4];
    bones[0].MakeTranslation(Vector3f(2, 0, 0));
    bones[1].MakeTranslation(Vector3f(0, 2, 0));
    bones[2].MakeScale(Vector3f(2, 2, 2));
    // A quarter turn about z followed by a shift of 4 along z, so (x, y, z) becomes (-y, x, z +
    // 4).
    bones[3].MakeTranslationRotation(Vector3f(0, 0, 4), EulerToQuaternion(Vector3f(0, 0, 1.5707964f)));

    // Two bones, equal weights: the origin lands half way between the translations.
    {
        std::vector<std::uint8_t> in(24);
        Put(in, 0, Vector3f(0, 0, 0));
        Put(in, 12, Vector3f(0, 0, 1));
        const BoneInfluence2 influence = {{0.5f, 0.5f}, {0, 1}};
        GuardedOutput out(24);
        // The index is 3 · bone group + layout. Groups 0, 1 and 2 take one, two and four bones per
        // vertex; layouts 0, 1 and 2 are position, plus normal, plus tangent.
        SkinVertices[3 + 1](bones, in.data(), in.data() + in.size(), &influence, out.bytes.data());
        ExpectNear(Take<Vector3f>(out.bytes, 0), Vector3f(1, 1, 0));
        ExpectNear(Take<Vector3f>(out.bytes, 12), Vector3f(0, 0, 1));
        EXPECT_TRUE(out.GuardIntact());
    }
    // One bone scaling by 2: the normal is not normalised; the tangent's w is copied.
    {
        std::vector<std::uint8_t> in(80);
        for (int v = 0; v < 2; ++v)
        {
            Put(in, v * 40, Vector3f(1.0f + v, 0, 0));
            Put(in, v * 40 + 12, Vector3f(0, 1, 0));
            Put(in, v * 40 + 24, Vector4f(1, 0, 0, v == 0 ? -1.0f : 1.0f));
        }
        // With one bone the influence stream is a bare index per vertex, without weights: vertex 0
        // uses bone 2 and vertex 1 uses bone 3.
        const std::int32_t indices[2] = {2, 3};
        GuardedOutput out(80);
        SkinVertices[2](bones, in.data(), in.data() + in.size(), indices, out.bytes.data());
        ExpectNear(Take<Vector3f>(out.bytes, 0), Vector3f(2, 0, 0));
        EXPECT_NEAR(Magnitude(Take<Vector3f>(out.bytes, 12)), 2.0f, 1e-6f);
        EXPECT_EQ(Take<float>(out.bytes, 36), -1.0f);
        // Second vertex through the rotating bone.
        ExpectNear(Take<Vector3f>(out.bytes, 40), Vector3f(0, 2, 4));
        // The normal turns with the bone but does not pick up its shift of 4.
        ExpectNear(Take<Vector3f>(out.bytes, 52), Vector3f(-1, 0, 0));
        ExpectNear(Take<Vector3f>(out.bytes, 64), Vector3f(0, 1, 0));
        EXPECT_EQ(Take<float>(out.bytes, 76), 1.0f);
        EXPECT_TRUE(out.GuardIntact());
    }
    // Four bones; weights are used as given, even when they do not sum to 1.
    {
        std::vector<std::uint8_t> in(12);
        Put(in, 0, Vector3f(1, 1, 1));
        // The weights sum to 1.25. Dividing by that sum would turn the expected x of 1 into 0.8.
        const BoneInfluence influence = {{0.25f, 0.25f, 0.25f, 0.5f}, {0, 1, 2, 3}};
        GuardedOutput out(12);
        SkinVertices[6](bones, in.data(), in.data() + in.size(), &influence, out.bytes.data());
        // 0.25·(3,1,1) + 0.25·(1,3,1) + 0.25·(2,2,2) + 0.5·(-1,1,5)
        ExpectNear(Take<Vector3f>(out.bytes, 0), Vector3f(1.0f, 2.0f, 3.5f));
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(VertexKernels, AccumulationOrders)
{
    // Terms 1e8, -1e8 and 1 in float: the sum depends on the order (1e8 + 1 rounds back to 1e8).
    // Column 0 gives 1e8 for x = 1, column 1 gives -1e8 for y = 1, column 2 and the translation give 1.
    Matrix4x4f m;
    m.MakeIdentity();
    m.Get(0, 0) = 1e8f;
    m.Get(0, 1) = -1e8f;
    m.Get(0, 2) = 1.0f;
    m.Get(0, 3) = 1.0f;
    std::vector<std::uint8_t> in(40, 0);
    // Every factor is 1, so the products are exact and the additions alone round. Neighbouring
    // floats near 1e8 are 8 apart, which is why an added 1 is lost.
    Put(in, 0, Vector3f(1, 1, 1));
    Put(in, 12, Vector3f(1, 1, 1));
    Put(in, 24, Vector4f(1, 1, 1, 1));

    // Rigid: ((c3 + c0·x) + c1·y) + c2·z = ((1 + 1e8) - 1e8) + 1 = 1.
    GuardedOutput rigid(12);
    TransformVerticesStrided[0](in.data(), in.data() + 40, nullptr, &m, rigid.bytes.data(), 40, nullptr);
    // Adding the translation last would give 2 here, so this kernel cannot share the skinning
    // order without changing results.
    EXPECT_EQ(Take<float>(rigid.bytes, 0), 1.0f);

    // Skinning: ((b0·x + b1·y) + b2·z) + b3 = ((1e8 - 1e8) + 1) + 1 = 2.
    const std::int32_t bone = 0;
    GuardedOutput skinned(12);
    // The position layout reads 12 bytes per vertex, so the end pointer stops there and the rest
    // of the buffer is ignored.
    SkinVertices[0](&m, in.data(), in.data() + 12, &bone, skinned.bytes.data());
    EXPECT_EQ(Take<float>(skinned.bytes, 0), 2.0f);

    // Matrix product: ((a.c0·x + a.c1·y) + a.c2·z) + a.c3·w = 2 for the column (1, 1, 1, 1).
    Matrix4x4f ones;
    for (float& e : ones.m_Data)
        e = 1.0f;
    Matrix4x4f product;
    MultiplyMatrices4x4(&m, &ones, &product);
    EXPECT_EQ(product.Get(0, 0), 2.0f);

    // Translate adds the old column 3 last: 1 + ((1e8 - 1e8) + 1) = 2, like the product.
    Matrix4x4f translated = m;
    translated.Translate(Vector3f(1, 1, 1));
    EXPECT_EQ(translated.Get(0, 3), 2.0f);

    // Points through the 3x3 then the translation: ((1e8 - 1e8) + 1) + 1 = 2.
    Vector3f point(1, 1, 1);
    // Source and destination are the same point, so all three components must be read before the
    // first is written.
    TransformPointsStrided(m, &point, 12, &point, 12, 1);
    EXPECT_EQ(point.x, 2.0f);
}
