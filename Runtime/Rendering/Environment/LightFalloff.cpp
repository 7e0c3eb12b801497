#include "Runtime/Rendering/Environment/LightFalloff.h"

float LightRangeAttenuation(float range) { return 25.0f / (range * range); }

float LightFalloff(float t)
{
    // The fade's start and length are the float values the attenuation texture was made with.
    constexpr float kFadeStart = 0.64000005f, kFadeLength = -0.35999995f;
    const float a = 1.0f / (1.0f + 25.0f * t);
    if (t < kFadeStart)
        return a;
    if (t > 1.0f)
        return 0.0f;
    return a * (1.0f + (t - kFadeStart) / kFadeLength);
}

float LightConstant(int index)
{
    static const float kConstants[3] = {0.0f, 1000.0f, -1000.0f};
    return kConstants[index];
}
