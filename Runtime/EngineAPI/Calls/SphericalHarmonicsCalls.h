#pragma once
// The internal calls behind Rendering.SphericalHarmonicsL2 (SphericalHarmonicsApi.cpp): one row
// each, with the wrapper's signature text and the native's type. SphericalHarmonicsApi.cpp makes
// its slots from the rows and every native registers against its row's key (namespace
// spherical_harmonics_calls), so a native of another type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Maths/SphericalHarmonicsApi.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_SPHERICAL_HARMONICS_CALLS(X) \
    X(SphericalHarmonicsClear, "OlvexEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_ClearInternal(OlvexEngine.Rendering.SphericalHarmonicsL2&)", void(OlvexEngine::Rendering::SphericalHarmonicsL2*)) \
    X(AddAmbient, "OlvexEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddAmbientLightInternal(OlvexEngine.Color&,OlvexEngine.Rendering.SphericalHarmonicsL2&)", void(OlvexEngine::Color*, OlvexEngine::Rendering::SphericalHarmonicsL2*)) \
    X(AddDirectional, "OlvexEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddDirectionalLightInternal(OlvexEngine.Vector3&,OlvexEngine.Color&,OlvexEngine.Rendering.SphericalHarmonicsL2&)", void(OlvexEngine::Vector3*, OlvexEngine::Color*, OlvexEngine::Rendering::SphericalHarmonicsL2*))

namespace spherical_harmonics_calls
{
OLVEX_SPHERICAL_HARMONICS_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
