// The managed API's rectangles, matrices, bounds, rays and planes: edges and containment, the
// matrix element order and its index error, products in the fixed order, box growth and overlap,
// plane construction and ray hits, and the wrappers over internal calls.

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Runtime/EngineAPI/Calls/GeometryCalls.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace
{
using namespace OlvexEngine;
using OlvexEngine::Ray; // not the engine's own ray, which a test program may also see

class Geometry : public ::testing::Test
{
protected:
    void SetUp() override { rt::StartRuntime(); }
};

// Compares through the boxed Equals, not the tolerant ==, so a result that is only nearly right
// fails the test.
bool Same(Vector3 a, Vector3 b)
{
    return a.Equals(rt::BoxValue(b));
}

// Elements 0..15 in storage order hold 1..16.
Matrix4x4 Counting()
{
    // Element i sits at row i % 4, column i / 4, and holds i + 1. A wrong index therefore shows up
    // as a wrong value: (1, 2) is element 1 + 4 * 2 = 9 and holds 10.
    Matrix4x4 m = Matrix4x4::Zero();
    for (int32_t i = 0; i < 16; ++i)
        m.set_Item(i, static_cast<float>(i + 1));
    return m;
}

TEST_F(Geometry, RectEdgesAndHalfOpenContainment)
{
    // The fields are x, y, width and height, so this square covers 0 up to 10 on both axes.
    const Rect square{0.0f, 0.0f, 10.0f, 10.0f};
    struct Case
    {
        Vector2 point;
        bool inside;
    };
    // The low edges belong to the rectangle and the high edges do not, so two rectangles side by
    // side never both claim a point on their common edge.
    const Case cases[] = {
        {{0.0f, 0.0f}, true}, {{10.0f, 5.0f}, false}, {{5.0f, 10.0f}, false}, {{9.999f, 9.999f}, true},
        {{-0.001f, 5.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(square.Contains(c.point), c.inside) << c.point.x << "," << c.point.y;
    // To be inside, x would have to be at least 10 and below 10 + -10 = 0, which no number is. The
    // edges are not swapped to make the width positive.
    EXPECT_FALSE((Rect{10.0f, 0.0f, -10.0f, 10.0f}).Contains(Vector2{5.0f, 5.0f})) << "a negative width holds nothing";

    Rect moved = square;
    // Moving the left edge changes x and width together: the right edge stays at 10, so the width
    // becomes 10 - 2 = 8.
    moved.set_minX(2.0f);
    EXPECT_EQ(moved, (Rect{2.0f, 0.0f, 8.0f, 10.0f})) << "the right edge stays";
    moved = square;
    // The same rule with a move outwards: the far edge stays at 10, so the height grows to 10 -
    // (-3) = 13.
    moved.set_minY(-3.0f);
    EXPECT_EQ(moved, (Rect{0.0f, -3.0f, 10.0f, 13.0f}));
    moved = Rect{1.0f, 1.0f, 10.0f, 10.0f};
    // Moving the right edge changes only the width, to 4 - 1 = 3. The far y edge stays at 1 + 10 =
    // 11.
    moved.set_maxX(4.0f);
    EXPECT_EQ(moved, (Rect{1.0f, 1.0f, 3.0f, 10.0f})) << "x unchanged";
    EXPECT_EQ(moved.get_maxY(), 11.0f);

    // Exact field comparison: NaN differs from everything, even itself.
    const Rect withNaN{std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 1.0f};
    EXPECT_TRUE(Rect::op_Inequality(withNaN, withNaN));
    EXPECT_TRUE(withNaN.Equals(rt::BoxValue(withNaN))) << "Equals takes NaN as equal to NaN";
    // Hash order x, width, y, height: swapping y and width changes it.
    const Rect a{1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(a.GetHashCode(), CombineHashes(FloatHash(1.0f), FloatHash(3.0f), FloatHash(2.0f), FloatHash(4.0f)));
    EXPECT_NE(a.GetHashCode(), (Rect{1.0f, 3.0f, 2.0f, 4.0f}).GetHashCode());
}

TEST_F(Geometry, MatrixElementsAreColumnMajorAndIndicesOutsideRaise)
{
    Matrix4x4 m = Counting();
    EXPECT_EQ(m.get_Item(1, 2), 10.0f) << "(row 1, column 2) is element 9";
    EXPECT_EQ(m.m12, 10.0f);
    // A row and column pair is stored at row + 4 * column, so (3, 1) is element 7. Reading it back
    // by single index and by field shows that all three views share one storage.
    m.set_Item(3, 1, -1.0f);
    EXPECT_EQ(m.get_Item(7), -1.0f);
    EXPECT_EQ(m.m31, -1.0f);

    // Column 2 is the run of elements 8 to 11, holding 9 to 12. Row 2 is elements 2, 6, 10 and 14,
    // holding 3, 7, 11 and 15.
    const Vector4 column = Counting().GetColumn(2);
    const Vector4 row = Counting().GetRow(2);
    EXPECT_TRUE(column.Equals(rt::BoxValue(Vector4{9.0f, 10.0f, 11.0f, 12.0f})));
    EXPECT_TRUE(row.Equals(rt::BoxValue(Vector4{3.0f, 7.0f, 11.0f, 15.0f})));
    Matrix4x4 written = Matrix4x4::Zero();
    written.SetRow(1, Vector4{1.0f, 2.0f, 3.0f, 4.0f});
    // The two writes cross at (1, 3): the row put 4 there and the column replaces it with 6, so
    // swapping these two lines would change m13.
    written.SetColumn(3, Vector4{5.0f, 6.0f, 7.0f, 8.0f});
    EXPECT_EQ(written.m10, 1.0f);
    EXPECT_EQ(written.m12, 3.0f);
    EXPECT_EQ(written.m13, 6.0f) << "the column write came last";
    EXPECT_EQ(written.m33, 8.0f);

    struct Bad
    {
        const char* name;
        int32_t row, column; // column -1: single index in row
    };
    // Both pairs are chosen so that row + 4 * column falls outside 0 to 15, the range of the
    // single index.
    const Bad bad[] = {{"index 16", 16, -1}, {"index -1", -1, -1}, {"(0, 4) is 16", 0, 4}, {"(-1, 0) is -1", -1, 0}};
    for (const Bad& c : bad)
    {
        // Reading and writing are tried separately, because each accessor has to check the index
        // itself.
        for (bool write : {false, true})
        {
            try
            {
                Matrix4x4 target = Counting();
                if (c.column < 0)
                    write ? target.set_Item(c.row, 1.0f) : static_cast<void>(target.get_Item(c.row));
                else
                    write ? target.set_Item(c.row, c.column, 1.0f)
                          : static_cast<void>(target.get_Item(c.row, c.column));
                // Reached only when the accessor returned normally. It records a failure and lets
                // the loop go on to the remaining cases.
                ADD_FAILURE() << c.name << " must raise";
            }
            catch (const rt::ManagedThrow& thrown)
            {
                // The cast gives null for an exception of another type, so this checks the kind of
                // error and not just that something was thrown.
                EXPECT_NE(thrown.as<sys::IndexOutOfRangeException>(), nullptr) << c.name;
            }
        }
    }
}

TEST_F(Geometry, MatrixProductsAndTransforms)
{
    // Against a plain row-by-column product in the fixed summation order.
    const Matrix4x4 a = Counting();
    Matrix4x4 b = Matrix4x4::Zero();
    // The values run from -0.7 to 0.8 in steps of 0.1. Most of them have no exact binary form, so
    // the products round and a different order of additions can change the last bit.
    for (int32_t i = 0; i < 16; ++i)
        b.set_Item(i, 0.1f * static_cast<float>(i) - 0.7f);
    const Matrix4x4 product = a * b;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
        {
            // The parentheses fix the order as ((first + second) + third) + fourth. Regrouping
            // them, or the sums inside the product, can break the comparison below.
            const float expected = ((a.get_Item(r, 0) * b.get_Item(0, c) + a.get_Item(r, 1) * b.get_Item(1, c)) +
                                    a.get_Item(r, 2) * b.get_Item(2, c)) +
                                   a.get_Item(r, 3) * b.get_Item(3, c);
            // Comparing bits is stricter than comparing floats, since == would accept 0.0 for
            // -0.0.
            EXPECT_EQ(std::bit_cast<uint32_t>(product.get_Item(r, c)), std::bit_cast<uint32_t>(expected))
                << r << "," << c;
        }
    EXPECT_TRUE((Matrix4x4::Identity() * a).Equals(rt::BoxValue(a)));
    // The vector stands on the right as a column, so multiplying by the x unit vector picks out
    // column 0.
    EXPECT_TRUE((a * Vector4{1.0f, 0.0f, 0.0f, 0.0f}).Equals(rt::BoxValue(a.GetColumn(0))));

    Matrix4x4 move = Matrix4x4::ScaleMatrix(Vector3{2.0f, 3.0f, 4.0f});
    // Translation sits in column 3, so a point at x = 1 goes to 2 * 1 + 10 = 12, while a direction
    // ignores the column and goes to 2.
    move.m03 = 10.0f;
    EXPECT_TRUE(Same(move.TransformPoint(Vector3{1.0f, 1.0f, 1.0f}), Vector3{12.0f, 3.0f, 4.0f}));
    EXPECT_TRUE(Same(move.TransformPointAffine(Vector3{1.0f, 1.0f, 1.0f}), Vector3{12.0f, 3.0f, 4.0f}));
    EXPECT_TRUE(Same(move.TransformVector(Vector3{1.0f, 1.0f, 1.0f}), Vector3{2.0f, 3.0f, 4.0f})) << "no translation";
    // The bottom row is otherwise zero, so w is 2 for every point and (12, 3, 4) becomes (6, 1.5,
    // 2).
    move.m33 = 2.0f;
    EXPECT_TRUE(Same(move.TransformPoint(Vector3{1.0f, 1.0f, 1.0f}), Vector3{6.0f, 1.5f, 2.0f})) << "divided by w";
    // Now w is 0 and x becomes 12 / 0, which is infinity in IEEE arithmetic. Callers get that
    // value back and no exception.
    move.m33 = 0.0f;
    const Vector3 unguarded = move.TransformPoint(Vector3{1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(std::isinf(unguarded.x)) << "w of 0 is not guarded";

    // == is tolerant per column, Equals exact.
    Matrix4x4 nudged = a;
    // m22 holds 11, where neighbouring floats are about 9.5e-7 apart, so this moves it by one
    // step. A nudge below half a step would round away and leave the two matrices identical.
    nudged.m22 += 1e-6f;
    EXPECT_TRUE(a == nudged);
    EXPECT_FALSE(a.Equals(rt::BoxValue(nudged)));
    EXPECT_FALSE(a.Equals(rt::BoxValue(Vector4::Zero())));
    nudged.m22 += 0.01f;
    EXPECT_TRUE(a != nudged);
}

TEST_F(Geometry, BoundsGrowExpandAndOverlap)
{
    // The second argument is the full size, while the stored field is half of it: size (2, 4, 6)
    // gives extents (1, 2, 3).
    Bounds box(Vector3{1.0f, 1.0f, 1.0f}, Vector3{2.0f, 4.0f, 6.0f});
    EXPECT_TRUE(Same(box.extents, Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(Same(box.get_min(), Vector3{0.0f, -1.0f, -2.0f}));
    EXPECT_TRUE(Same(box.get_max(), Vector3{2.0f, 3.0f, 4.0f}));

    const Bounds before = box;
    box.GrowToInclude(Vector3{1.5f, 0.0f, 0.0f});
    EXPECT_TRUE(box.Equals(rt::BoxValue(before))) << "a point inside changes nothing";
    // Each axis grows on its own: x stretches the minimum to -4, z stretches the maximum to 10,
    // and y = 0 already lies within -1 to 3.
    box.GrowToInclude(Vector3{-4.0f, 0.0f, 10.0f});
    EXPECT_TRUE(Same(box.get_min(), Vector3{-4.0f, -1.0f, -2.0f}));
    EXPECT_TRUE(Same(box.get_max(), Vector3{2.0f, 3.0f, 10.0f}));

    Bounds unit(Vector3::Zero(), Vector3::One());
    // Growing by a box takes in its far corner, not just its centre: 3 + 0.5 = 3.5 on x.
    unit.GrowToInclude(Bounds(Vector3{3.0f, 0.0f, 0.0f}, Vector3::One()));
    EXPECT_TRUE(Same(unit.get_max(), Vector3{3.5f, 0.5f, 0.5f}));
    // The amount is added to the full size, so each face moves by half of it: the maximum goes
    // from 3.5 to 4 on x and from 0.5 to 1 on y.
    unit.Expand(1.0f);
    EXPECT_TRUE(Same(unit.get_max(), Vector3{4.0f, 1.0f, 1.0f}));
    // After the steps above the extents are (2.5, 1, 1). Adding 2 to the y size adds 1 to the y
    // extent.
    unit.Expand(Vector3{0.0f, 2.0f, 0.0f});
    EXPECT_TRUE(Same(unit.extents, Vector3{2.5f, 2.0f, 1.0f}));
    unit.set_min(Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Same(unit.get_max(), Vector3{4.0f, 2.0f, 1.0f})) << "set_min keeps the max";

    struct Case
    {
        const char* name;
        Vector3 otherCenter;
        bool overlaps;
    };
    // Both boxes reach 0.5 from their centres, so they overlap while the centres are at most 1
    // apart on every axis. A gap on a single axis is enough to separate them, and touching counts
    // as overlap.
    const Case cases[] = {
        {"sharing one face", {1.0f, 0.0f, 0.0f}, true},
        {"a hair apart", {1.001f, 0.0f, 0.0f}, false},
        {"apart on z only", {0.0f, 0.0f, -2.0f}, false},
        {"nested", {0.1f, 0.1f, 0.1f}, true},
    };
    const Bounds a(Vector3::Zero(), Vector3::One());
    for (const Case& c : cases)
        EXPECT_EQ(a.Overlaps(Bounds(c.otherCenter, Vector3::One())), c.overlaps) << c.name;

    EXPECT_TRUE(a == Bounds(Vector3{0.0f, 1e-6f, 0.0f}, Vector3::One()));
    EXPECT_FALSE(a.Equals(rt::BoxValue(Bounds(Vector3{0.0f, 1e-6f, 0.0f}, Vector3::One()))));
}

TEST_F(Geometry, PlanesAndRays)
{
    // The normal is scaled to length 1 first, and the distance is then minus its dot product with
    // the point: -(1 * 1) = -1.
    const Plane ground(Vector3{0.0f, 2.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(Same(ground.normal, Vector3::PlusY()));
    EXPECT_EQ(ground.distance, -1.0f);
    // Here b - a is (0, 0, 1) and c - a is (1, 0, 0), whose cross product is (0, 1, 0). Swapping
    // the last two points would turn the normal round.
    const Plane viaPoints(Vector3{0.0f, 1.0f, 0.0f}, Vector3{0.0f, 1.0f, 1.0f}, Vector3{1.0f, 1.0f, 0.0f});
    EXPECT_TRUE(Same(viaPoints.normal, Vector3::PlusY())) << "(b - a) x (c - a)";
    EXPECT_EQ(viaPoints.distance, -1.0f);
    // This form scales the normal but takes the distance as given: 3 stays 3 and is not divided by
    // the old length 5.
    const Plane given(Vector3{0.0f, 0.0f, 5.0f}, 3.0f);
    EXPECT_TRUE(Same(given.normal, Vector3::UnitZ()));
    EXPECT_EQ(given.distance, 3.0f);

    const Ray ray(Vector3{0.0f, 5.0f, 0.0f}, Vector3{0.0f, -10.0f, 0.0f});
    EXPECT_TRUE(Same(ray.direction, Vector3::MinusY())) << "normalised";
    // The stored direction has length 1, so the parameter is a true distance: 5 - 2 = 3, whatever
    // the length of the vector passed in.
    EXPECT_TRUE(Same(ray.PointAt(2.0f), Vector3{0.0f, 3.0f, 0.0f}));
    // A vector this short is not scaled up. The direction becomes zero, so PointAt on such a ray
    // would not leave the origin.
    EXPECT_TRUE(Same(Ray(Vector3::Zero(), Vector3{1e-6f, 0.0f, 0.0f}).direction, Vector3::Zero()));

    struct Case
    {
        const char* name;
        Ray ray;
        bool hit;
        float enter;
    };
    // The plane lies at y = 1. From height 5 the distance is 4 downwards and -4 upwards, and a
    // negative distance is no hit. The slanted ray drops 2 while its unit direction falls by 1 /
    // sqrt(2) per step, which gives 2 * sqrt(2).
    const Case cases[] = {
        {"from above, down", Ray(Vector3{0.0f, 5.0f, 0.0f}, Vector3::MinusY()), true, 4.0f},
        {"from above, away", Ray(Vector3{0.0f, 5.0f, 0.0f}, Vector3::PlusY()), false, -4.0f},
        {"parallel", Ray(Vector3{0.0f, 5.0f, 0.0f}, Vector3::UnitX()), false, 0.0f},
        {"slanted", Ray(Vector3{0.0f, 3.0f, 0.0f}, Vector3{1.0f, -1.0f, 0.0f}), true, 2.0f * std::sqrt(2.0f)},
    };
    for (const Case& c : cases)
    {
        // A start value that no case expects shows that the distance is written on a miss too: -4
        // behind the origin and 0 for a parallel ray.
        float enter = 99.0f;
        EXPECT_EQ(ground.IntersectRay(c.ray, enter), c.hit) << c.name;
        EXPECT_NEAR(enter, c.enter, 1e-5f) << c.name;
    }
}

int32_t OneIfInside(Bounds* box, Vector3* point)
{
    return (point->x >= box->center.x - box->extents.x && point->x <= box->center.x + box->extents.x) ? 1 : 0;
}
int32_t HitAtSeven(Ray* ray, Bounds*, float* distance)
{
    *distance = 7.0f + ray->origin.x;
    // The distance depends on the ray's origin, so the result proves both that the ray came in and
    // that the output pointer leads back to the caller.
    return 1;
}
Matrix4x4 TransposeOf(Matrix4x4* m)
{
    Matrix4x4 t;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            t.set_Item(c, r, m->get_Item(r, c));
    return t;
}
// Reports failure and still writes its output, which lets the test tell the returned flag from the
// written matrix.
int32_t InvertFails(Matrix4x4*, Matrix4x4* out)
{
    *out = Matrix4x4::Zero();
    return 0;
}
Matrix4x4 TRSScaleOnly(Vector3*, Quaternion*, Vector3* scale)
{
    return Matrix4x4::ScaleMatrix(*scale);
}

TEST_F(Geometry, InternalCallWrappersPassCopiesAndReadTheResults)
{
    // Registration comes before the first wrapper call, because a wrapper looks its native up by
    // name on that call and raises if there is none.
    RegisterInternalCall(geometry_calls::Contains, &OneIfInside);
    RegisterInternalCall(geometry_calls::IntersectRay, &HitAtSeven);
    RegisterInternalCall(geometry_calls::Transpose, &TransposeOf);
    RegisterInternalCall(geometry_calls::Invert, &InvertFails);
    RegisterInternalCall(geometry_calls::TRS, &TRSScaleOnly);

    const Bounds box(Vector3::Zero(), Vector3{2.0f, 2.0f, 2.0f});
    EXPECT_TRUE(box.Contains(Vector3{0.5f, 0.0f, 0.0f}));
    EXPECT_FALSE(box.Contains(Vector3{1.5f, 0.0f, 0.0f}));

    float distance = 0.0f;
    EXPECT_TRUE(box.IntersectRay(Ray(Vector3{1.0f, 0.0f, 0.0f}, Vector3::UnitX()), distance));
    EXPECT_EQ(distance, 8.0f) << "the caller's variable is written";
    // The overload without a distance still has to hand the native somewhere to write, since
    // HitAtSeven stores through the pointer without checking it.
    EXPECT_TRUE(box.IntersectRay(Ray(Vector3::Zero(), Vector3::UnitX())));

    const Matrix4x4 m = Counting();
    EXPECT_EQ(m.get_Transposed().get_Item(1, 2), m.get_Item(2, 1));
    // Element 3 is (3, 0) and holds 4. Transposed it lands at (0, 3), which is element 12.
    EXPECT_EQ(Matrix4x4::Transpose(m).get_Item(0, 3), 4.0f) << "element 3 moved to element 12";

    // Starts with nonzero contents, so the zeros found afterwards must have been written by the
    // native.
    Matrix4x4 result = Counting();
    EXPECT_FALSE(Matrix4x4::Invert(m, result));
    EXPECT_TRUE(result.Equals(rt::BoxValue(Matrix4x4::Zero()))) << "the engine writes the second argument";

    Matrix4x4 trs = Matrix4x4::Zero();
    trs.SetFromTRS(Vector3::One(), Quaternion::Identity(), Vector3{2.0f, 3.0f, 4.0f});
    EXPECT_EQ(trs.m11, 3.0f);
    EXPECT_EQ(trs.m33, 1.0f);
}

TEST_F(Geometry, ToStringTexts)
{
    EXPECT_EQ(rt::StringToUtf8((Rect{1.0f, 2.0f, 3.5f, 4.0f}).ToString().get()), "(x 1.00, y 2.00, w 3.50, h 4.00)");
    // The text shows the stored extents, so a size of 2 prints as 1.0. One decimal is the default,
    // and a format string such as F2 is applied to every component.
    EXPECT_EQ(rt::StringToUtf8(Bounds(Vector3::Zero(), Vector3{2.0f, 2.0f, 2.0f}).ToString().get()),
              "center (0.0, 0.0, 0.0), extents (1.0, 1.0, 1.0)");
    EXPECT_EQ(rt::StringToUtf8(Bounds(Vector3::Zero(), Vector3{2.0f, 2.0f, 2.0f}).ToString(rt::NewStringUtf8("F2")).get()),
              "center (0.00, 0.00, 0.00), extents (1.00, 1.00, 1.00)");
    EXPECT_EQ(rt::StringToUtf8(Ray(Vector3::Zero(), Vector3::UnitX()).ToString().get()),
              "origin (0.0, 0.0, 0.0), direction (1.0, 0.0, 0.0)");
    // Storage runs down the columns but the text runs along the rows, so the first line reads 1 5
    // 9 13. The last row ends in a newline as well.
    const std::string matrix = rt::StringToUtf8(Counting().ToString(rt::NewStringUtf8("F0")).get());
    EXPECT_EQ(matrix, "1 5 9 13\n2 6 10 14\n3 7 11 15\n4 8 12 16\n") << "row order";
    // The first row is four numbers of 7 characters, three spaces and a newline: 28 + 3 + 1 = 32.
    EXPECT_EQ(rt::StringToUtf8(Matrix4x4::Identity().ToString().get()).substr(0, 32), "1.00000 0.00000 0.00000 0.00000\n");
}
} // namespace
