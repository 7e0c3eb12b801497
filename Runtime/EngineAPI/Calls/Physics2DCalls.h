#pragma once
// The internal calls behind Physics2D, Collider2D and BoxCollider2D (Physics2DApi.cpp): one row
// each, with the wrapper's signature text and the native's type. Physics2DApi.cpp makes its slots
// from the rows and every native registers against its row's key (namespace physics2d_calls).
#include "Runtime/EngineAPI/Physics/Physics2DApi.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_PHYSICS2D_CALLS(X)                                                                            \
    X(OverlapPoint, "OlvexEngine.Physics2D::INTERNAL_CALL_OverlapPoint(OlvexEngine.Vector2&,System.Int32,System.Single,System.Single)", rt::Object*(OlvexEngine::Vector2*, int32_t, float, float)) \
    X(OverlapPointAll, "OlvexEngine.Physics2D::INTERNAL_CALL_OverlapPointAll(OlvexEngine.Vector2&,System.Int32,System.Single,System.Single)", rt::ArrayBase*(OlvexEngine::Vector2*, int32_t, float, float)) \
    X(SetIsTrigger2D, "OlvexEngine.Collider2D::set_isTrigger(System.Boolean)", void(rt::Object*, int32_t)) \
    X(SetOffset2D, "OlvexEngine.Collider2D::INTERNAL_set_offset(OlvexEngine.Vector2&)", void(rt::Object*, OlvexEngine::Vector2*)) \
    X(SetSize2D, "OlvexEngine.BoxCollider2D::INTERNAL_set_size(OlvexEngine.Vector2&)", void(rt::Object*, OlvexEngine::Vector2*))

namespace physics2d_calls
{
OLVEX_PHYSICS2D_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
