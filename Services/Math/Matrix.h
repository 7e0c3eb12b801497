#pragma once
// Matrix3x3f and Matrix4x4f: column-major matrices acting on column vectors.
//
// Element (row r, column c) is at index r + 4c (r + 3c for 3x3); the product A·B
// applies B first; the translation of an affine matrix is column 3. Projections
// are in the OpenGL form (camera looks down -z, depth -1 at near, +1 at far).
// Angles are radians, except the vertical field of view of MakePerspective (degrees).
//
// All operations are pure or write only `this` / the given output; nothing
// allocates or locks. Only the functions returning bool can fail, and they say so.

#include <cstddef>

#include "Services/Math/Quaternion.h"
#include "Services/Math/Vector.h"

class Matrix3x3f;

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;  // uninitialised, as the kernels write whole matrices

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    const float* GetPtr() const { return m_Data; }
    float* GetPtr() { return m_Data; }

    Matrix4x4f& MakeIdentity();
    Matrix4x4f& MakeScale(const Vector3f& s);
    Matrix4x4f& MakeTranslation(const Vector3f& t);
    Matrix4x4f& MakeFromAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& MakeFromRows(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& MakePositionAndAxes(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& MakeTranslationRotation(const Vector3f& pos, const Quaternionf& q);
    Matrix4x4f& MakeTranslationRotationScale(const Vector3f& pos, const Quaternionf& q, const Vector3f& s);
    Matrix4x4f& MakeTranslationRotationInverse(const Vector3f& pos, const Quaternionf& q);
    // Top comes before bottom.
    Matrix4x4f& MakeFrustum(float left, float right, float top, float bottom, float nearPlane, float farPlane);
    Matrix4x4f& MakePerspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
    Matrix4x4f& MakePerspectiveFromCotangent(float cotangent, float nearPlane, float farPlane);
    Matrix4x4f& MakeOrthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane);

    Matrix4x4f& MultiplyAssign(const Matrix4x4f& other);  // this = this · other
    Matrix4x4f& Scale(const Vector3f& s);                 // this = this · diag(s, 1)
    Matrix4x4f& Translate(const Vector3f& t);             // this = this · T(t)
    Matrix4x4f& Transpose();
    bool IsIdentity(float threshold) const;
    double GetDeterminant() const;

    static const char* GetTypeString() { return "Matrix4x4f"; }
    // Sixteen floats "e<row><column>", written row by row.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row * 4 + column], kMathFieldMetaFlags);
    }
};

static_assert(sizeof(Matrix4x4f) == 64);

class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& MakeScale(const Vector3f& s);
    // Axis must be unit length (Rotation.cpp).
    Matrix3x3f& MakeAxisAngle(const Vector3f& axis, float angle);
    Matrix3x3f& Transpose();
    // In place through the general 4x4 inverse; all zeros and false on failure.
    bool Invert();
    // Invert, then transpose (also the zero matrix after a failure).
    bool InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return {(m_Data[0] * v.x + m_Data[3] * v.y) + m_Data[6] * v.z,
                (m_Data[1] * v.x + m_Data[4] * v.y) + m_Data[7] * v.z,
                (m_Data[2] * v.x + m_Data[5] * v.y) + m_Data[8] * v.z};
    }
};

static_assert(sizeof(Matrix3x3f) == 36);

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

// Gauss-Jordan with partial pivoting; only an exactly zero pivot fails (dst all zeros).
// src and dst may be the same matrix.
bool InvertMatrix4x4General(const Matrix4x4f* src, Matrix4x4f* dst);
// For matrices whose last row is (0, 0, 0, 1); fails (dst all zeros) when det² < 1e-25.
// src and dst must differ.
bool InvertAffineMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst);

// Array transforms through the upper-left 3x3 (points also add column 3; w is ignored).
void TransformDirections(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count);
void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count);
