#pragma once
// Rotations: quaternion and matrix conversions, Euler angles, axis-angle, from-to
// and look rotations, spherical interpolation.
//
// Every angle is in radians. Euler angles (x, y, z) rotate as Ry·Rx·Rz (z first);
// angles produced here lie in [0, 2π) within 1e-4 at both ends. Pure functions,
// re-entrant; only the functions returning bool can fail.

#include "Services/Math/Matrix.h"
#include "Services/Math/Quaternion.h"
#include "Services/Math/Vector.h"

// The quaternion is not normalised first; callers pass unit quaternions.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f* out);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f* out);
// Always returns a unit quaternion.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf* out);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf* out);

Quaternionf EulerToQuaternion(const Vector3f& euler);
Vector3f QuaternionToEuler(const Quaternionf& q);
// False at the gimbal lock (z is then 0).
bool MatrixToEuler(const Matrix3x3f& m, Vector3f* out);

// Rotation taking the unit vector `from` onto the unit vector `to`.
void FromToRotation(Matrix3x3f* out, const Vector3f& from, const Vector3f& to);

// False for a degenerate forward or up (out is then the identity), or when the
// basis comes out non-orthonormal (out untouched).
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out);
// False leaves out untouched.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out);

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
// Interpolates direction and length separately.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);

// A unit vector perpendicular to n.
Vector3f OrthoNormalVectorFast(const Vector3f& n);
