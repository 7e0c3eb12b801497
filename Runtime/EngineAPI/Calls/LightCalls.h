#pragma once
// The internal calls behind Light (LightApi.cpp): one row each, with the wrapper's signature text
// and the native's type. LightApi.cpp makes its slots from the rows and every native registers
// against its row's key (namespace light_calls), so a native of another type than the wrapper calls
// does not compile.
#include "Runtime/EngineAPI/Rendering/LightApi.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_LIGHT_CALLS(X)                                                  \
    X(LightGetColor, "OlvexEngine.Light::INTERNAL_get_color(OlvexEngine.Color&)", void(rt::Object*, OlvexEngine::Color*)) \
    X(LightSetColor, "OlvexEngine.Light::INTERNAL_set_color(OlvexEngine.Color&)", void(rt::Object*, const OlvexEngine::Color*)) \
    X(GetIntensity, "OlvexEngine.Light::get_intensity()", float(rt::Object*)) \
    X(SetIntensity, "OlvexEngine.Light::set_intensity(System.Single)", void(rt::Object*, float))

namespace light_calls
{
OLVEX_LIGHT_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
