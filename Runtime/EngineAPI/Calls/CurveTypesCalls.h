#pragma once
// The internal calls behind AnimationCurve and Gradient (CurveTypes.cpp): one row each, with the
// wrapper's signature text and the native's type. CurveTypes.cpp makes its slots from the rows and
// every native registers against its row's key (namespace curve_types_calls), so a native of
// another type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Maths/CurveTypes.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_CURVE_TYPES_CALLS(X)                                                                    \
    X(CurveInit, "OlvexEngine.AnimationCurve::Init(OlvexEngine.Keyframe[])", void(OlvexEngine::AnimationCurve*, rt::Array<OlvexEngine::Keyframe>*)) \
    X(CurveCleanup, "OlvexEngine.AnimationCurve::Cleanup()", void(OlvexEngine::AnimationCurve*))      \
    X(CurveEvaluate, "OlvexEngine.AnimationCurve::Evaluate(System.Single)", float(OlvexEngine::AnimationCurve*, float)) \
    X(CurveLength, "OlvexEngine.AnimationCurve::get_length()", int32_t(OlvexEngine::AnimationCurve*)) \
    X(GradientInit, "OlvexEngine.Gradient::Init()", void(OlvexEngine::Gradient*))                     \
    X(GradientCleanup, "OlvexEngine.Gradient::Cleanup()", void(OlvexEngine::Gradient*))

namespace curve_types_calls
{
OLVEX_CURVE_TYPES_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
