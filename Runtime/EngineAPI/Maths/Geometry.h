#pragma once
// The geometric value types of the managed API: OlvexEngine.Rect, Matrix4x4, Bounds, Ray, Plane.
//
// The shared rules of MathTypes.h hold (single precision in the order written, tolerant `==`,
// exact Equals(Object), the four-term hash). Matrix4x4 stores its sixteen floats column by
// column: element (row, column) is index row + 4 * column. Only the matrix indexers fail: an
// index outside 0..15 raises IndexOutOfRangeException. Matrix inverse, transpose, TRS, the
// projections, isIdentity and the box queries are internal calls (missing natives raise
// MissingMethodException); across them structures go as pointers to copies (`this` of
// isIdentity too) and a bool comes back as a 32-bit 0 or 1. Threads: the main thread (game code).

#include "Runtime/EngineAPI/Maths/MathTypes.h"

namespace OlvexEngine
{
struct Rect
{
    OLX_VALUE_TYPE(Rect)
    float x, y, width, height;

    Rect() = default;
    constexpr Rect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}

    float get_x() const { return x; }
    void set_x(float value) { x = value; }
    float get_y() const { return y; }
    void set_y(float value) { y = value; }
    float get_width() const { return width; }
    void set_width(float value) { width = value; }
    float get_height() const { return height; }
    void set_height(float value) { height = value; }
    float get_minX() const { return x; }
    float get_minY() const { return y; }
    float get_maxX() const { return width + x; }
    float get_maxY() const { return height + y; }
    // Moves the left (lower) edge and keeps the right (upper) one.
    void set_minX(float value);
    void set_minY(float value);
    void set_maxX(float value) { width = value - x; }
    void set_maxY(float value) { height = value - y; }

    rt::Ref<rt::String> ToString() const;
    // Half-open: the right and upper edges are outside; a negative size contains nothing.
    bool Contains(Vector2 point) const;
    int32_t GetHashCode() const;
    bool Equals(rt::Object* other) const;
    static bool op_Inequality(Rect a, Rect b);
    static bool op_Equality(Rect a, Rect b) { return !op_Inequality(a, b); }
};

struct Matrix4x4
{
    OLX_VALUE_TYPE(Matrix4x4)
    // Column by column: mRC is row R, column C.
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;

    float get_Item(int32_t row, int32_t column) const { return get_Item(row + column * 4); }
    void set_Item(int32_t row, int32_t column, float value) { set_Item(row + column * 4, value); }
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    Vector4 GetColumn(int32_t i) const;
    Vector4 GetRow(int32_t i) const;
    void SetColumn(int32_t i, Vector4 v);
    void SetRow(int32_t i, Vector4 v);
    int32_t GetHashCode() const;
    bool Equals(rt::Object* other) const;

    static Matrix4x4 Inverse(Matrix4x4 m);
    Matrix4x4 get_Inverted() const { return Inverse(*this); }
    static Matrix4x4 Transpose(Matrix4x4 m);
    Matrix4x4 get_Transposed() const { return Transpose(*this); }
    // The engine's answer for whether the matrix could be inverted.
    static bool Invert(Matrix4x4 input, Matrix4x4& result);
    bool get_isIdentity() const;

    // With the perspective divide; a w row giving 0 yields infinities or NaN.
    Vector3 TransformPoint(Vector3 v) const;
    Vector3 TransformPointAffine(Vector3 v) const;
    Vector3 TransformVector(Vector3 v) const;
    static Matrix4x4 ScaleMatrix(Vector3 v);
    static Matrix4x4 Zero();
    static Matrix4x4 Identity();
    static Matrix4x4 FromTRS(Vector3 position, Quaternion rotation, Vector3 scale);
    void SetFromTRS(Vector3 position, Quaternion rotation, Vector3 scale) { *this = FromTRS(position, rotation, scale); }
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
    rt::Ref<rt::String> ToString() const;
    rt::Ref<rt::String> ToString(rt::Ref<rt::String> format) const;

    static Matrix4x4 op_Multiply(Matrix4x4 a, Matrix4x4 b);
    static Vector4 op_Multiply(Matrix4x4 m, Vector4 v);
    static bool op_Equality(Matrix4x4 a, Matrix4x4 b);
    static bool op_Inequality(Matrix4x4 a, Matrix4x4 b) { return !op_Equality(a, b); }
};

struct Ray;

struct Bounds
{
    OLX_VALUE_TYPE(Bounds)
    Vector3 center, extents;

    Bounds() = default;
    // extents = size * 0.5
    Bounds(Vector3 center_, Vector3 size) : center(center_), extents(Vector3::op_Multiply(size, 0.5f)) {}

    int32_t GetHashCode() const { return center.GetHashCode() ^ (extents.GetHashCode() << 2); }
    bool Equals(rt::Object* other) const;
    Vector3 get_center() const { return center; }
    void set_center(Vector3 value) { center = value; }
    Vector3 get_extents() const { return extents; }
    void set_extents(Vector3 value) { extents = value; }
    Vector3 get_size() const { return Vector3::op_Multiply(extents, 2.0f); }
    void set_size(Vector3 value) { extents = Vector3::op_Multiply(value, 0.5f); }
    Vector3 get_min() const { return Vector3::op_Subtraction(center, extents); }
    Vector3 get_max() const { return Vector3::op_Addition(center, extents); }
    void SetMinMax(Vector3 min, Vector3 max);
    void set_min(Vector3 value) { SetMinMax(value, get_max()); }
    void set_max(Vector3 value) { SetMinMax(get_min(), value); }
    void GrowToInclude(Vector3 point);
    void GrowToInclude(Bounds other);
    void Expand(float amount);
    void Expand(Vector3 amount);
    // Touching boxes overlap.
    bool Overlaps(Bounds other) const;

    static bool Internal_Contains(Bounds box, Vector3 point);
    bool Contains(Vector3 point) const { return Internal_Contains(*this, point); }
    static float Internal_SqrDistance(Bounds box, Vector3 point);
    float SqrDistance(Vector3 point) const { return Internal_SqrDistance(*this, point); }
    static bool Internal_IntersectRay(Ray& ray, Bounds& box, float& distance);
    bool IntersectRay(Ray ray) const;
    bool IntersectRay(Ray ray, float& distance) const;
    static Vector3 Internal_GetClosestPoint(Bounds box, Vector3 point);
    Vector3 ClosestPoint(Vector3 point) const { return Internal_GetClosestPoint(*this, point); }
    rt::Ref<rt::String> ToString() const;
    rt::Ref<rt::String> ToString(rt::Ref<rt::String> format) const;

    static bool op_Equality(Bounds a, Bounds b)
    {
        return Vector3::op_Equality(a.center, b.center) && Vector3::op_Equality(a.extents, b.extents);
    }
    static bool op_Inequality(Bounds a, Bounds b) { return !op_Equality(a, b); }
};

struct Ray
{
    OLX_VALUE_TYPE(Ray)
    Vector3 origin, direction;

    Ray() = default;
    // The direction is normalised (zero when its length is not above 1e-5).
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(Vector3::Normalize(direction_)) {}

    Vector3 get_origin() const { return origin; }
    Vector3 get_direction() const { return direction; }
    Vector3 PointAt(float distance) const;
    rt::Ref<rt::String> ToString() const;
};

struct Plane
{
    OLX_VALUE_TYPE(Plane)
    Vector3 normal;
    float distance;

    Plane() = default;
    // Through the point, with the normalised normal.
    Plane(Vector3 inNormal, Vector3 point);
    Plane(Vector3 inNormal, float inDistance) : normal(Vector3::Normalize(inNormal)), distance(inDistance) {}
    // Through three points, facing along (b - a) x (c - a).
    Plane(Vector3 a, Vector3 b, Vector3 c);

    Vector3 get_normal() const { return normal; }
    float get_distance() const { return distance; }
    // enter: signed distance along the ray (0 when parallel); true only for a hit in front.
    bool IntersectRay(Ray ray, float& enter) const;
};

static_assert(sizeof(Rect) == 16 && sizeof(Matrix4x4) == 64 && sizeof(Bounds) == 24);
static_assert(sizeof(Ray) == 24 && sizeof(Plane) == 16);

inline Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) { return Matrix4x4::op_Multiply(a, b); }
inline Vector4 operator*(const Matrix4x4& m, Vector4 v) { return Matrix4x4::op_Multiply(m, v); }
inline bool operator==(const Matrix4x4& a, const Matrix4x4& b) { return Matrix4x4::op_Equality(a, b); }
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return Matrix4x4::op_Inequality(a, b); }
inline bool operator==(const Bounds& a, const Bounds& b) { return Bounds::op_Equality(a, b); }
inline bool operator!=(const Bounds& a, const Bounds& b) { return Bounds::op_Inequality(a, b); }
inline bool operator==(const Rect& a, const Rect& b) { return Rect::op_Equality(a, b); }
inline bool operator!=(const Rect& a, const Rect& b) { return Rect::op_Inequality(a, b); }
} // namespace OlvexEngine
