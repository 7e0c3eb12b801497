/*
 * Forwards a light's colour and intensity to the natives and registers both as managed properties;
 * the colour travels through a pointer, the intensity by value.
 */
#include "Runtime/EngineAPI/Rendering/LightApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/LightCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
OLVEX_LIGHT_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

void Light::INTERNAL_get_color(Color* value)
{
    // get_color returns what the native writes through value, so the pointer must refer to a Color
    // that outlives the call.
    s_LightGetColor(this, value);
}

void Light::INTERNAL_set_color(Color* value)
{
    s_LightSetColor(this, value);
}

float Light::get_intensity()
{
    return s_GetIntensity(this);
}

void Light::set_intensity(float value)
{
    s_SetIntensity(this, value);
}
} // namespace OlvexEngine

OLX_REGISTER_NAMED(OlvexEngine::Light, "Light", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("color", &OlvexEngine::Light::get_color, &OlvexEngine::Light::set_color);
    c.property("intensity", &OlvexEngine::Light::get_intensity, &OlvexEngine::Light::set_intensity);
}
