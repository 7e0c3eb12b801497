/*
 * Implements the managed rectangle, matrix, box, ray and plane types. Simple arithmetic is done
 * here on the fields, while heavier matrix work and most box queries go to engine natives, which
 * receive addresses of by-value parameters or local copies. A matrix is sixteen floats stored
 * column by column, and indexing, conversion to the engine type and the column and row accessors
 * all rest on that layout. A box is kept as centre and half size, so operations on its corners
 * convert there and back. The class records at the end expose the types to the runtime.
 */
#include "Runtime/EngineAPI/Maths/Geometry.h"

#include "Platform/Corlib/System/Format.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/GeometryCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/StringFormatter.h"
#include "Services/Math/MatrixKernels.h"

#include <cstring>

namespace OlvexEngine
{
namespace
{
// A managed bool crosses an internal call as a 32-bit 0 or 1.
using ScriptBool = int32_t;

OLVEX_GEOMETRY_CALLS(OLVEX_INTERNAL_CALL_SLOT)

bool ExactlyEqual(Vector3 a, Vector3 b)
{
    // Used by Bounds::Equals, which compares through FloatEquals like the other Equals methods
    // here; the equality operators go another way and may judge special values differently.
    return FloatEquals(a.x, b.x) && FloatEquals(a.y, b.y) && FloatEquals(a.z, b.z);
}

// Treats the matrix as an array of sixteen floats starting at m00, which holds only while the
// fields stay packed in column order.
const float* Elements(const Matrix4x4& m)
{
    return &m.m00;
}
float* Elements(Matrix4x4& m)
{
    return &m.m00;
}

// Copies the bytes as they are, with no transposition, because both types store their elements in
// the same order. The size comes from the engine array, so the managed type must hold at least as
// many floats.
Matrix4x4f ToNative(const Matrix4x4& m)
{
    Matrix4x4f native;
    std::memcpy(native.m_Data, Elements(m), sizeof native.m_Data);
    return native;
}

Matrix4x4 FromNative(const Matrix4x4f& native)
{
    Matrix4x4 m;
    std::memcpy(Elements(m), native.m_Data, sizeof native.m_Data);
    return m;
}

[[noreturn]] void ThrowBadMatrixIndex()
{
    rt::ThrowNew<sys::IndexOutOfRangeException>("Matrix element index must be between 0 and 15.");
}
} // namespace

// Puts m33 at byte 60, the last of the sixteen slots. Moving or adding a field before it would
// break Elements, both conversions and every indexed access.
static_assert(offsetof(Matrix4x4, m33) == 15 * sizeof(float), "sixteen packed floats, column by column");

// --- Rect -----------------------------------------------------------------------------------------

void Rect::set_minX(float value)
{
    // Moves the left edge and keeps the right one, so the width has to absorb the change. With x 2
    // and width 5 the right edge is 7; setting 3 gives width 4, and setting 9 gives width -2. The
    // edge must be read before x is overwritten.
    const float right = width + x;
    width = right - value;
    x = value;
}

void Rect::set_minY(float value)
{
    const float top = height + y;
    height = top - value;
    y = value;
}

rt::Ref<rt::String> Rect::ToString() const
{
    return FormatComponents("(x {0:F2}, y {1:F2}, w {2:F2}, h {3:F2})", x, y, width, height);
}

bool Rect::Contains(Vector2 point) const
{
    // The low edges belong to the rectangle and the high ones do not, so rectangles side by side
    // never both claim a point on their shared edge. With x 0 and width 10, 0 is inside and 10 is
    // outside. A zero or negative size contains nothing.
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
}

int32_t Rect::GetHashCode() const
{
    return CombineHashes(FloatHash(x), FloatHash(width), FloatHash(y), FloatHash(height));
}

bool Rect::Equals(rt::Object* other) const
{
    // A null here means the object is not usable as a Rect, and it counts as unequal instead of
    // raising.
    const Rect* r = UnboxedExactly<Rect>(other);
    return r != nullptr && FloatEquals(x, r->x) && FloatEquals(y, r->y) && FloatEquals(width, r->width) &&
           FloatEquals(height, r->height);
}

bool Rect::op_Inequality(Rect a, Rect b)
{
    // Plain float comparison, so a NaN in any field makes a rectangle unequal even to itself.
    return !(a.x == b.x) || !(a.y == b.y) || !(a.width == b.width) || !(a.height == b.height);
}

// --- Matrix4x4 ------------------------------------------------------------------------------------

float Matrix4x4::get_Item(int32_t index) const
{
    // Valid indices are row + 4 * column, so 7 is row 3 of column 1, m31. The test comes before
    // the access because Elements yields a bare pointer.
    if (index < 0 || index > 15)
        ThrowBadMatrixIndex();
    return Elements(*this)[index];
}

void Matrix4x4::set_Item(int32_t index, float value)
{
    if (index < 0 || index > 15)
        ThrowBadMatrixIndex();
    Elements(*this)[index] = value;
}

Vector4 Matrix4x4::GetColumn(int32_t i) const
{
    // Column 2 covers indices 8 to 11. A column number outside 0 to 3 leads to an index outside 0
    // to 15, and get_Item raises.
    return {get_Item(4 * i), get_Item(4 * i + 1), get_Item(4 * i + 2), get_Item(4 * i + 3)};
}

Vector4 Matrix4x4::GetRow(int32_t i) const
{
    // Elements of one row lie four floats apart: row 3 is 3, 7, 11 and 15. Row 4 would reach index
    // 16 and raise.
    return {get_Item(i), get_Item(i + 4), get_Item(i + 8), get_Item(i + 12)};
}

void Matrix4x4::SetColumn(int32_t i, Vector4 v)
{
    set_Item(4 * i, v.x);
    set_Item(4 * i + 1, v.y);
    set_Item(4 * i + 2, v.z);
    set_Item(4 * i + 3, v.w);
}

void Matrix4x4::SetRow(int32_t i, Vector4 v)
{
    set_Item(i, v.x);
    set_Item(i + 4, v.y);
    set_Item(i + 8, v.z);
    set_Item(i + 12, v.w);
}

int32_t Matrix4x4::GetHashCode() const
{
    // Hashes by column, so the result depends on Vector4's hash and on the column order given to
    // CombineHashes.
    return CombineHashes(GetColumn(0).GetHashCode(), GetColumn(1).GetHashCode(), GetColumn(2).GetHashCode(),
                         GetColumn(3).GetHashCode());
}

bool Matrix4x4::Equals(rt::Object* other) const
{
    const Matrix4x4* m = UnboxedExactly<Matrix4x4>(other);
    if (m == nullptr)
        return false;
    for (int32_t column = 0; column < 4; ++column)
    {
        const Vector4 theirs = m->GetColumn(column);
        const Vector4 ours = GetColumn(column);
        if (!(FloatEquals(ours.x, theirs.x) && FloatEquals(ours.y, theirs.y) && FloatEquals(ours.z, theirs.z) &&
              FloatEquals(ours.w, theirs.w)))
            return false;
    }
    return true;
}

Matrix4x4 Matrix4x4::Inverse(Matrix4x4 m)
{
    // m is this function's own copy, so its address can go to the native without exposing the
    // caller's matrix.
    return s_Inverse(&m);
}

Matrix4x4 Matrix4x4::Transpose(Matrix4x4 m)
{
    return s_Transpose(&m);
}

bool Matrix4x4::Invert(Matrix4x4 input, Matrix4x4& result)
{
    // The native writes result through its address and reports success as a 32-bit integer, which
    // the comparison turns into a bool.
    return s_Invert(&input, &result) != 0;
}

bool Matrix4x4::get_isIdentity() const
{
    // The copy gives the native a writable address while this method stays const.
    Matrix4x4 self = *this;
    return s_IsIdentity(&self) != 0;
}

// Full projective transform: the point is taken with w 1 and divided by the resulting w. With a
// last row of 0 0 1 0 and the rest identity, (2, 4, 2) gets w 2 and becomes (1, 2, 1). A w of 0
// gives infinities or NaN, not an error.
Vector3 Matrix4x4::TransformPoint(Vector3 v) const
{
    const float px = ((m00 * v.x + m01 * v.y) + m02 * v.z) + m03;
    const float py = ((m10 * v.x + m11 * v.y) + m12 * v.z) + m13;
    const float pz = ((m20 * v.x + m21 * v.y) + m22 * v.z) + m23;
    const float w = ((m30 * v.x + m31 * v.y) + m32 * v.z) + m33;
    const float inverseW = 1.0f / w;
    return {px * inverseW, py * inverseW, pz * inverseW};
}

// Leaves out the last row and the division, so it agrees with TransformPoint only for matrices
// whose last row is 0 0 0 1.
Vector3 Matrix4x4::TransformPointAffine(Vector3 v) const
{
    return {((m00 * v.x + m01 * v.y) + m02 * v.z) + m03, ((m10 * v.x + m11 * v.y) + m12 * v.z) + m13,
            ((m20 * v.x + m21 * v.y) + m22 * v.z) + m23};
}

// Ignores the translation column as well, which suits directions: moving an object does not change
// where it points.
Vector3 Matrix4x4::TransformVector(Vector3 v) const
{
    return {(m00 * v.x + m01 * v.y) + m02 * v.z, (m10 * v.x + m11 * v.y) + m12 * v.z,
            (m20 * v.x + m21 * v.y) + m22 * v.z};
}

Matrix4x4 Matrix4x4::ScaleMatrix(Vector3 v)
{
    // Starting from zero clears the off-diagonal elements; the 1 in m33 then keeps a point's w at
    // 1.
    Matrix4x4 m = Zero();
    m.m00 = v.x;
    m.m11 = v.y;
    m.m22 = v.z;
    m.m33 = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::Zero()
{
    Matrix4x4 m;
    // Zero bytes are 0.0f in every element, so one memset clears the whole matrix.
    std::memset(static_cast<void*>(&m), 0, sizeof m);
    return m;
}

Matrix4x4 Matrix4x4::Identity()
{
    return ScaleMatrix(Vector3::One());
}

Matrix4x4 Matrix4x4::FromTRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    return s_TRS(&position, &rotation, &scale);
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return s_Ortho(left, right, bottom, top, zNear, zFar);
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar)
{
    return s_Perspective(fov, aspect, zNear, zFar);
}

namespace
{
constexpr const char* kMatrixFormat = "{0:F5} {1:F5} {2:F5} {3:F5}\n{4:F5} {5:F5} {6:F5} {7:F5}\n"
                                      "{8:F5} {9:F5} {10:F5} {11:F5}\n{12:F5} {13:F5} {14:F5} {15:F5}\n";
// Has no number formats because ToString(format) turns each element into text first; with
// kMatrixFormat the floats go in raw and F5 is applied there.
constexpr const char* kMatrixFormatPreformatted = "{0} {1} {2} {3}\n{4} {5} {6} {7}\n"
                                                  "{8} {9} {10} {11}\n{12} {13} {14} {15}\n";

// The sixteen elements in row order, each through `text`.
template <class Text>
rt::Ref<rt::String> FormatRows(const Matrix4x4& m, const char* format, Text text)
{
    return FormatComponents(format, text(m.m00), text(m.m01), text(m.m02), text(m.m03), text(m.m10), text(m.m11),
                            text(m.m12), text(m.m13), text(m.m20), text(m.m21), text(m.m22), text(m.m23),
                            text(m.m30), text(m.m31), text(m.m32), text(m.m33));
}
} // namespace

rt::Ref<rt::String> Matrix4x4::ToString() const
{
    return FormatRows(*this, kMatrixFormat, [](float value) { return value; });
}

rt::Ref<rt::String> Matrix4x4::ToString(rt::Ref<rt::String> format) const
{
    // Capturing format by reference is enough, since the lambda is used only while FormatRows
    // runs.
    return FormatRows(*this, kMatrixFormatPreformatted,
                      [&format](float value) { return sys::Single::ToString(value, format); });
}

Matrix4x4 Matrix4x4::op_Multiply(Matrix4x4 a, Matrix4x4 b)
{
    // The kernel works on the engine type, so both operands are converted and the product gets
    // storage of its own, apart from its inputs.
    const Matrix4x4f na = ToNative(a);
    const Matrix4x4f nb = ToNative(b);
    Matrix4x4f product;
    MultiplyMatrices4x4(&na, &nb, &product);
    return FromNative(product);
}

Vector4 Matrix4x4::op_Multiply(Matrix4x4 m, Vector4 v)
{
    // v.w scales the translation column: 1 applies it in full and 0 drops it. No division follows,
    // so the caller receives the raw w.
    return {((m.m00 * v.x + m.m01 * v.y) + m.m02 * v.z) + m.m03 * v.w,
            ((m.m10 * v.x + m.m11 * v.y) + m.m12 * v.z) + m.m13 * v.w,
            ((m.m20 * v.x + m.m21 * v.y) + m.m22 * v.z) + m.m23 * v.w,
            ((m.m30 * v.x + m.m31 * v.y) + m.m32 * v.z) + m.m33 * v.w};
}

bool Matrix4x4::op_Equality(Matrix4x4 a, Matrix4x4 b)
{
    // Compares by Vector4's operator, whereas Equals uses FloatEquals on each element, so the two
    // need not agree on every pair.
    for (int32_t column = 0; column < 4; ++column)
        if (!Vector4::op_Equality(a.GetColumn(column), b.GetColumn(column)))
            return false;
    return true;
}

// --- Bounds ---------------------------------------------------------------------------------------

bool Bounds::Equals(rt::Object* other) const
{
    const Bounds* b = UnboxedExactly<Bounds>(other);
    return b != nullptr && ExactlyEqual(center, b->center) && ExactlyEqual(extents, b->extents);
}

void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    // The half size is computed first because the centre is derived from it: min (0, 0, 0) and max
    // (4, 2, 6) give extents (2, 1, 3) and centre (2, 1, 3). A max below min gives negative
    // extents; nothing reorders them.
    extents = Vector3::op_Multiply(Vector3::op_Subtraction(max, min), 0.5f);
    center = Vector3::op_Addition(min, extents);
}

void Bounds::GrowToInclude(Vector3 point)
{
    // Both new corners are worked out from the old box before SetMinMax overwrites it. A box from
    // 0 to 2 on x grown to 5 becomes 0 to 5, with centre and extent 2.5; a point already inside
    // leaves the span as it was.
    SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point));
}

void Bounds::GrowToInclude(Bounds other)
{
    // Two opposite corners suffice for an axis-aligned box, as they hold its smallest and largest
    // value on each axis.
    GrowToInclude(Vector3::op_Subtraction(other.center, other.extents));
    GrowToInclude(Vector3::op_Addition(other.center, other.extents));
}

void Bounds::Expand(float amount)
{
    // The amount is growth of the full size, so half goes to each side: 2 adds 1 to every extent
    // while the centre stays. A negative amount shrinks the box and can take the extents below
    // zero.
    amount *= 0.5f;
    extents = Vector3::op_Addition(extents, Vector3{amount, amount, amount});
}

void Bounds::Expand(Vector3 amount)
{
    extents = Vector3::op_Addition(extents, Vector3::op_Multiply(amount, 0.5f));
}

bool Bounds::Overlaps(Bounds other) const
{
    // Boxes overlap when their ranges meet on all three axes, and one separated axis is enough to
    // fail. The comparisons include equality, so boxes that only touch, such as 0 to 1 and 1 to 2,
    // count as overlapping.
    const Vector3 lo = get_min();
    const Vector3 hi = get_max();
    const Vector3 otherLo = other.get_min();
    const Vector3 otherHi = other.get_max();
    return lo.x <= otherHi.x && hi.x >= otherLo.x && lo.y <= otherHi.y && hi.y >= otherLo.y && lo.z <= otherHi.z &&
           hi.z >= otherLo.z;
}

bool Bounds::Internal_Contains(Bounds box, Vector3 point)
{
    return s_Contains(&box, &point) != 0;
}

float Bounds::Internal_SqrDistance(Bounds box, Vector3 point)
{
    return s_SqrDistance(&box, &point);
}

bool Bounds::Internal_IntersectRay(Ray& ray, Bounds& box, float& distance)
{
    return s_IntersectRay(&ray, &box, &distance) != 0;
}

bool Bounds::IntersectRay(Ray ray) const
{
    // The native needs somewhere to write the distance even when the caller only wants the yes or
    // no.
    float discarded = 0.0f;
    return IntersectRay(ray, discarded);
}

bool Bounds::IntersectRay(Ray ray, float& distance) const
{
    // Internal_IntersectRay takes a mutable reference, so it gets a copy and this box cannot
    // change.
    Bounds self = *this;
    return Internal_IntersectRay(ray, self, distance);
}

Vector3 Bounds::Internal_GetClosestPoint(Bounds box, Vector3 point)
{
    return s_ClosestPoint(&box, &point);
}

rt::Ref<rt::String> Bounds::ToString() const
{
    // Boxes of our value types print their class name in this runtime, so the texts go in made.
    return FormatComponents("center {0}, extents {1}", center.ToString(), extents.ToString());
}

rt::Ref<rt::String> Bounds::ToString(rt::Ref<rt::String> format) const
{
    return FormatComponents("center {0}, extents {1}", center.ToString(format), extents.ToString(format));
}

// --- Ray and Plane --------------------------------------------------------------------------------

Vector3 Ray::PointAt(float distance) const
{
    // The distance counts in lengths of direction: with direction (0, 0, 2), 3 moves the point by
    // 6. It is a true distance only if the direction has length 1.
    return {origin.x + direction.x * distance, origin.y + direction.y * distance, origin.z + direction.z * distance};
}

rt::Ref<rt::String> Ray::ToString() const
{
    return FormatComponents("origin {0}, direction {1}", origin.ToString(), direction.ToString());
}

Plane::Plane(Vector3 inNormal, Vector3 point) : normal(Vector3::Normalize(inNormal))
{
    // Points p on the plane satisfy Dot(normal, p) + distance = 0. Normal (0, 1, 0) through (0, 3,
    // 0) gives -3. The normalized member is used, not inNormal, or the distance would be scaled by
    // the input's length.
    distance = -Vector3::Dot(normal, point);
}

// The order of the points decides which way the normal faces: (0, 0, 0), (1, 0, 0), (0, 1, 0) give
// (0, 0, 1), and swapping the last two flips it.
Plane::Plane(Vector3 a, Vector3 b, Vector3 c)
    : normal(Vector3::Normalize(Vector3::Cross(Vector3::op_Subtraction(b, a), Vector3::op_Subtraction(c, a))))
{
    distance = -Vector3::Dot(normal, a);
}

bool Plane::IntersectRay(Ray ray, float& enter) const
{
    // The rate at which the ray approaches the plane. Near zero the ray runs parallel and the
    // division below would blow up, so that case reports no hit, even for a ray lying in the
    // plane.
    const float a = Vector3::Dot(ray.direction, normal);
    if (Mathf::NearlyEqual(a, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    // Solves the plane equation for the distance along the ray. For the plane at height 3
    // (distance -3), origin height 10 and direction (0, -1, 0), it is (-10 + 3) / -1 = 7. A plane
    // behind the origin leaves a negative enter with a false result, and a start exactly on the
    // plane also returns false.
    enter = (-Vector3::Dot(ray.origin, normal) - distance) / a;
    return enter > 0.0f;
}
} // namespace OlvexEngine

// --- Class records --------------------------------------------------------------------------------

using namespace OlvexEngine;

OLX_REGISTER_NAMED(Rect, "Rect", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("x", &Rect::x).field("y", &Rect::y).field("width", &Rect::width).field("height", &Rect::height);
    c.method("op_Inequality", &Rect::op_Inequality);
}

OLX_REGISTER_NAMED(Matrix4x4, "Matrix4x4", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    // Fields are listed in memory order, down each column, not in the row order that ToString
    // prints.
    c.field("m00", &Matrix4x4::m00).field("m10", &Matrix4x4::m10).field("m20", &Matrix4x4::m20);
    c.field("m30", &Matrix4x4::m30).field("m01", &Matrix4x4::m01).field("m11", &Matrix4x4::m11);
    c.field("m21", &Matrix4x4::m21).field("m31", &Matrix4x4::m31).field("m02", &Matrix4x4::m02);
    c.field("m12", &Matrix4x4::m12).field("m22", &Matrix4x4::m22).field("m32", &Matrix4x4::m32);
    c.field("m03", &Matrix4x4::m03).field("m13", &Matrix4x4::m13).field("m23", &Matrix4x4::m23);
    c.field("m33", &Matrix4x4::m33);
    c.method("Inverse", &Matrix4x4::Inverse).method("Transpose", &Matrix4x4::Transpose);
    c.method("Invert", &Matrix4x4::Invert);
    c.method("ScaleMatrix", &Matrix4x4::ScaleMatrix).method("Zero", &Matrix4x4::Zero);
    c.method("Identity", &Matrix4x4::Identity).method("FromTRS", &Matrix4x4::FromTRS);
    c.method("Ortho", &Matrix4x4::Ortho).method("Perspective", &Matrix4x4::Perspective);
    // Both products share one operator name, so each is picked by its signature.
    c.method("op_Multiply", rt::overload<Matrix4x4(Matrix4x4, Matrix4x4)>(&Matrix4x4::op_Multiply));
    c.method("op_Multiply", rt::overload<Vector4(Matrix4x4, Vector4)>(&Matrix4x4::op_Multiply));
    c.method("op_Equality", &Matrix4x4::op_Equality).method("op_Inequality", &Matrix4x4::op_Inequality);
}

OLX_REGISTER_NAMED(Bounds, "Bounds", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("center", &Bounds::center).field("extents", &Bounds::extents);
    c.method("Internal_Contains", &Bounds::Internal_Contains);
    c.method("Internal_SqrDistance", &Bounds::Internal_SqrDistance);
    c.method("Internal_IntersectRay", &Bounds::Internal_IntersectRay);
    c.method("Internal_GetClosestPoint", &Bounds::Internal_GetClosestPoint);
    c.method("op_Equality", &Bounds::op_Equality).method("op_Inequality", &Bounds::op_Inequality);
}

OLX_REGISTER_NAMED(Ray, "Ray", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("origin", &Ray::origin).field("direction", &Ray::direction);
}

OLX_REGISTER_NAMED(Plane, "Plane", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("normal", &Plane::normal).field("distance", &Plane::distance);
}
