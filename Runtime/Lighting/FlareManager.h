#pragma once
// FlareManager: the lens-flare entries of the scene's lights (one per light that references a
// flare asset, found by the index AddFlare answered; removed entries are reused) and, per camera
// that shows flares, one brightness per entry. Lights register and update their entries
// themselves (Light::SetupFlare). The flare drawing and its visibility fading come with the
// lighting's screen effects; so far nothing draws the entries.
//
// Made on first use, freed by a shutdown hook. Threads: main thread only; no lock.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Services/Containers/DynamicArray.h"
#include "Runtime/Services/Math/Color.h"
#include "Runtime/Services/Math/Vector.h"

#include <cstdint>
#include <map>
#include <vector>

struct FlareEntry
{
    ColorRGBA color;       // light colour x intensity
    Vector3f position;     // world position, or the light's forward direction when directional
    InstanceID flare;      // the flare asset
    int32_t layerMask;     // 1 << the light's layer
    int32_t ignoreLayers;  // layers the occlusion ray ignores
    float brightness;      // the render settings' flare strength
    float fadeSpeed;       // the render settings' flare fade speed
    bool directional;
    bool used;
};

class FlareManager
{
public:
    // The first unused entry again (every camera's brightness for it back to 0), else a new one.
    int32_t AddFlare();
    // Overwrites the entry's fields; an index no entry has changes nothing.
    void UpdateFlare(int32_t index, InstanceID flare, const Vector3f& position, bool directional,
                     const ColorRGBA& color, int32_t layerMask, int32_t ignoreLayers, float brightness,
                     float fadeSpeed);
    // The entry stays, unused, for reuse.
    void RemoveFlare(int32_t index);
    // A camera's brightness list, emptied and sized to the entries (all 0); removing drops it.
    void AddCamera(InstanceID camera);
    void RemoveCamera(InstanceID camera);

    const dynamic_array<FlareEntry>& Entries() const { return m_Entries; }
    // Null when the camera has no list.
    const std::vector<float>* CameraBrightness(InstanceID camera) const;

private:
    dynamic_array<FlareEntry> m_Entries;
    std::map<InstanceID, std::vector<float>> m_Cameras;
};

FlareManager& GetFlareManager();
