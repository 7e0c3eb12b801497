#pragma once
// The internal calls behind Matrix4x4 and Bounds (Geometry.cpp): one row each, with the wrapper's
// signature text and the native's type. Geometry.cpp makes its slots from the rows and every native
// registers against its row's key (namespace geometry_calls), so a native of another type than the
// wrapper calls does not compile.
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_GEOMETRY_CALLS(X)                                                                \
    X(Inverse, "OlvexEngine.Matrix4x4::INTERNAL_CALL_Inverse(OlvexEngine.Matrix4x4&)", OlvexEngine::Matrix4x4(OlvexEngine::Matrix4x4*)) \
    X(Transpose, "OlvexEngine.Matrix4x4::INTERNAL_CALL_Transpose(OlvexEngine.Matrix4x4&)", OlvexEngine::Matrix4x4(OlvexEngine::Matrix4x4*)) \
    X(Invert, "OlvexEngine.Matrix4x4::INTERNAL_CALL_Invert(OlvexEngine.Matrix4x4&,OlvexEngine.Matrix4x4&)", int32_t(OlvexEngine::Matrix4x4*, OlvexEngine::Matrix4x4*)) \
    X(IsIdentity, "OlvexEngine.Matrix4x4::get_isIdentity()", int32_t(OlvexEngine::Matrix4x4*)) \
    X(TRS, "OlvexEngine.Matrix4x4::INTERNAL_CALL_TRS(OlvexEngine.Vector3&,OlvexEngine.Quaternion&,OlvexEngine.Vector3&)", OlvexEngine::Matrix4x4(OlvexEngine::Vector3*, OlvexEngine::Quaternion*, OlvexEngine::Vector3*)) \
    X(Ortho, "OlvexEngine.Matrix4x4::Ortho(System.Single,System.Single,System.Single,System.Single,System.Single,System.Single)", OlvexEngine::Matrix4x4(float, float, float, float, float, float)) \
    X(Perspective, "OlvexEngine.Matrix4x4::Perspective(System.Single,System.Single,System.Single,System.Single)", OlvexEngine::Matrix4x4(float, float, float, float)) \
    X(Contains, "OlvexEngine.Bounds::INTERNAL_CALL_Internal_Contains(OlvexEngine.Bounds&,OlvexEngine.Vector3&)", int32_t(OlvexEngine::Bounds*, OlvexEngine::Vector3*)) \
    X(SqrDistance, "OlvexEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance(OlvexEngine.Bounds&,OlvexEngine.Vector3&)", float(OlvexEngine::Bounds*, OlvexEngine::Vector3*)) \
    X(IntersectRay, "OlvexEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay(OlvexEngine.Ray&,OlvexEngine.Bounds&,System.Single&)", int32_t(OlvexEngine::Ray*, OlvexEngine::Bounds*, float*)) \
    X(ClosestPoint, "OlvexEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint(OlvexEngine.Bounds&,OlvexEngine.Vector3&)", OlvexEngine::Vector3(OlvexEngine::Bounds*, OlvexEngine::Vector3*))

namespace geometry_calls
{
OLVEX_GEOMETRY_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
