#pragma once
// The lights culling sees: the light manager's list of every active light, and the visible-light
// records one culling makes of them for the render loops.
//
// The light component and its culling belong to the lighting code, which links above rendering:
// it adds and removes its lights here and installs the culling step that turns them into
// visible-light records (SetLightCullingStep). Until it exists no light is registered, so
// culling finds none and every visible-light list stays empty: nothing is lit.
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

class Light;
class CullOutput;
struct ShadowCasterSet;

class LightManager
{
public:
    static LightManager& Get();

    // A light joins once; removing a light that is not there does nothing.
    void AddLight(Light* light);
    void RemoveLight(Light* light);
    size_t GetLightCount() const { return m_Lights.size(); }
    const std::vector<Light*>& Lights() const { return m_Lights; }

private:
    std::vector<Light*> m_Lights;
};

// One light that touches a camera's view, as the render loops read it.
struct VisibleLightRecord
{
    Light* light;
    ShadowCasterSet* shadowCasterSet; // null when the light casts no shadow in this view
    uint8_t visible;
    uint8_t lightmapMode; // 0, 1, 2
    uint32_t cullingMask;
    uint8_t intersectsNear; // the light's volume crosses the near plane
    uint8_t intersectsFar;  // ... the far plane
    float screenRect[4];    // x, y, width, height in viewport units
    uint8_t hasCookie;
    int32_t renderMode;
    int32_t type; // 0 spot, 1 directional, 2 point, 3 area
};

// The lighting code's light culling for one camera (with at least one registered light): fills
// the output's visible lights, their counts, main-light and any-shadows bytes, light spheres and
// shadow caster sets. Null until the lighting code installs it.
using LightCullingStep = void (*)(CullOutput& output);
void SetLightCullingStep(LightCullingStep step);
LightCullingStep GetLightCullingStep();
