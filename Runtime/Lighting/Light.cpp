#include "Runtime/Lighting/Light.h"

#include "Runtime/EngineAPI/Calls/LightCalls.h"
#include "Runtime/EngineAPI/EngineObjectCalls.h"
#include "Runtime/EngineAPI/MathTypes.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Serialize/ConvertingRead.h"

OLVEX_IMPLEMENT_SERIALIZE(Light)

void Light::ResetToDefaults()
{
    m_Type = 2;
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
}

void Light::AddToManager()
{
    LightManager::Get().AddLight(this);
}

void Light::RemoveFromManager()
{
    LightManager::Get().RemoveLight(this);
}

void PublishLightingClasses()
{
    PublishClassCallbacks(kClassID_Light, &ProduceObject<Light>, sizeof(Light), nullptr, nullptr, nullptr);
}

namespace
{
Light& Self(rt::Object* self) { return NativeObjectOrThrow<Light>(self); }

void GetColor(rt::Object* self, OlvexEngine::Color* out)
{
    const ColorRGBA& c = Self(self).GetColor();
    *out = OlvexEngine::Color(c.r, c.g, c.b, c.a);
}

void SetColor(rt::Object* self, const OlvexEngine::Color* value)
{
    Self(self).SetColor(ColorRGBA(value->r, value->g, value->b, value->a));
}

float GetIntensity(rt::Object* self) { return Self(self).GetIntensity(); }
void SetIntensity(rt::Object* self, float value) { Self(self).SetIntensity(value); }
} // namespace

void RegisterLightInternalCalls()
{
    RegisterInternalCall(light_calls::LightGetColor, &GetColor);
    RegisterInternalCall(light_calls::LightSetColor, &SetColor);
    RegisterInternalCall(light_calls::GetIntensity, &GetIntensity);
    RegisterInternalCall(light_calls::SetIntensity, &SetIntensity);
}
