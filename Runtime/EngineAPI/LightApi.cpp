/*
 * Forwards the managed light's colour and intensity to engine natives through one call slot per
 * accessor. The colour crosses by address and the intensity by value, and the class record at the
 * end exposes both as properties.
 */
#include "Runtime/EngineAPI/LightApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
// These slots carry no C++ type, so each Get call below has to spell a signature that agrees with
// the parameter list in the slot's string, with the Light first.
InternalCallSlot s_LightGetColor("OlvexEngine.Light::INTERNAL_get_color(OlvexEngine.Color&)");
InternalCallSlot s_LightSetColor("OlvexEngine.Light::INTERNAL_set_color(OlvexEngine.Color&)");
InternalCallSlot s_GetIntensity("OlvexEngine.Light::get_intensity()");
InternalCallSlot s_SetIntensity("OlvexEngine.Light::set_intensity(System.Single)");
} // namespace

void Light::INTERNAL_get_color(Color* value)
{
    s_LightGetColor.Get<void(Light*, Color*)>()(this, value);
}

void Light::INTERNAL_set_color(Color* value)
{
    s_LightSetColor.Get<void(Light*, Color*)>()(this, value);
}

float Light::get_intensity()
{
    return s_GetIntensity.Get<float(Light*)>()(this);
}

void Light::set_intensity(float value)
{
    s_SetIntensity.Get<void(Light*, float)>()(this, value);
}
} // namespace OlvexEngine

OLX_REGISTER_NAMED(OlvexEngine::Light, "Light", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("color", &OlvexEngine::Light::get_color, &OlvexEngine::Light::set_color);
    c.property("intensity", &OlvexEngine::Light::get_intensity, &OlvexEngine::Light::set_intensity);
}
