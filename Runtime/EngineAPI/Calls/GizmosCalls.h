#pragma once
// The internal calls behind Gizmos (GizmosApi.cpp): one row each, with the wrapper's signature text
// and the native's type. GizmosApi.cpp makes its slots from the rows and every native registers
// against its row's key (namespace gizmos_calls), so a native of another type than the wrapper
// calls does not compile.
#include "Runtime/EngineAPI/Rendering/GizmosApi.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_GIZMOS_CALLS(X) \
    X(GizmosDrawLine, "OlvexEngine.Gizmos::INTERNAL_CALL_DrawLine(OlvexEngine.Vector3&,OlvexEngine.Vector3&)", void(OlvexEngine::Vector3*, OlvexEngine::Vector3*)) \
    X(GizmosSetColor, "OlvexEngine.Gizmos::INTERNAL_set_color(OlvexEngine.Color&)", void(OlvexEngine::Color*))

namespace gizmos_calls
{
OLVEX_GIZMOS_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
