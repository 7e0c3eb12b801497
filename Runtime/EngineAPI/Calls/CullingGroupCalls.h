#pragma once
// The internal calls behind CullingGroup (CullingGroupApi.cpp): one row each, with the wrapper's
// signature text and the native's type. CullingGroupApi.cpp makes its slots from the rows and every
// native registers against its row's key (namespace culling_group_calls), so a native of another
// type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Rendering/CullingGroupApi.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_CULLING_GROUP_CALLS(X)                                     \
    X(Dispose, "OlvexEngine.CullingGroup::Dispose()", void(rt::Object*)) \
    X(FinalizerFailure, "OlvexEngine.CullingGroup::FinalizerFailure()", void(rt::Object*))

namespace culling_group_calls
{
OLVEX_CULLING_GROUP_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
