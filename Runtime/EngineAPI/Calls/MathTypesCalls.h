#pragma once
// The internal calls behind Vector3 and Quaternion (MathTypes.cpp): one row each, with the
// wrapper's signature text and the native's type. MathTypes.cpp makes its slots from the rows and
// every native registers against its row's key (namespace math_types_calls), so a native of another
// type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_MATH_TYPES_CALLS(X) \
    X(Vector3Slerp, "OlvexEngine.Vector3::INTERNAL_CALL_Slerp(OlvexEngine.Vector3&,OlvexEngine.Vector3&,System.Single)", OlvexEngine::Vector3(OlvexEngine::Vector3*, OlvexEngine::Vector3*, float)) \
    X(QuaternionSlerp, "OlvexEngine.Quaternion::INTERNAL_CALL_Slerp(OlvexEngine.Quaternion&,OlvexEngine.Quaternion&,System.Single)", OlvexEngine::Quaternion(OlvexEngine::Quaternion*, OlvexEngine::Quaternion*, float)) \
    X(QuaternionInverse, "OlvexEngine.Quaternion::INTERNAL_CALL_Inverse(OlvexEngine.Quaternion&)", OlvexEngine::Quaternion(OlvexEngine::Quaternion*)) \
    X(ToEulerRad, "OlvexEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(OlvexEngine.Quaternion&)", OlvexEngine::Vector3(OlvexEngine::Quaternion*)) \
    X(FromEulerRad, "OlvexEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(OlvexEngine.Vector3&)", OlvexEngine::Quaternion(OlvexEngine::Vector3*))

namespace math_types_calls
{
OLVEX_MATH_TYPES_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
