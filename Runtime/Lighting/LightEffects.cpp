#include "Runtime/Lighting/LightEffects.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Environment/Skybox.h"

namespace
{
bool SkySun(Vector3f& towardsLight, ColorRGBA& colour)
{
    const Light* sun = GetRenderSettings().GetSun();
    if (sun == nullptr)
        return false;
    // The light shines along its +z: the sky is lit from the other way.
    towardsLight = -sun->GetWorldForward();
    colour = sun->GetFinalColor();
    return true;
}
} // namespace

void InstallLightEffects() { SetSkyboxSunSource(&SkySun); }
