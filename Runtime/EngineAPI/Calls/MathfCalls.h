#pragma once
// The internal calls behind Mathf (Mathf.cpp): one row each, with the wrapper's signature text and
// the native's type. Mathf.cpp makes its slots from the rows and every native registers against its
// row's key (namespace mathf_calls), so a native of another type than the wrapper calls does not
// compile.
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_MATHF_CALLS(X) \
    X(GammaToLinearSpace, "OlvexEngine.Mathf::GammaToLinearSpace(System.Single)", float(float))

namespace mathf_calls
{
OLVEX_MATHF_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
