#pragma once
// FlareManager: the lens-flare entries of the scene's lights (one per light that references a
// flare asset, found by the index AddFlare answered; removed entries are reused) and, per camera
// that shows flares (one with an enabled FlareLayer), one brightness per entry. Lights register
// and update their entries themselves (Light::SetupFlare). After a camera's scene the brightness
// of each entry fades towards 1 while its source is on screen and no collider hides it (a ray
// cast), towards 0 at half that rate otherwise, and each flare is drawn as a row of textured quads
// along the line from its source through the screen centre, with "Hidden/Internal-Flare".
// The flare assets themselves are Flare objects (Flare.h).
//
// Made on first use, freed by a shutdown hook. Threads: main thread only; no lock. Failures: a
// missing shader (one error), camera, asset or texture skips the drawing.

#include "Runtime/Lighting/Flare.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"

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

class Camera;
struct EffectVertex;

// How a light's flare reference resolves to the asset's drawn members; the lighting classes'
// start-up installs the one that reads Flare objects (class 121), null where none is.
using FlareAssetLookup = FlareAsset* (*)(InstanceID flare);
void SetFlareAssetLookup(FlareAssetLookup lookup);

// Image f's rectangle in a flare texture of the layout, with half-texel insets h (across) and k
// (down): s across, t from the top.
struct FlareImageRect
{
    float s0, t0, s1, t1;
};
FlareImageRect FlareImageRectOf(int layout, int image, float h, float k);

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

    // The camera's fading step over dt (the frame's delta time; 1 outside play mode).
    void UpdateVisibility(Camera& camera, float dt);
    // The camera's fade, then its flares (the camera render's flare step).
    void RenderFlares(Camera& camera);
    // The quads of one flare at view position p, 4 vertices per element; answers the count.
    static int WriteFlareVertices(FlareAsset& flare, const Vector3f& p, const FlareEntry& entry, float brightness,
                                  bool linear, EffectVertex* out);
    // Destroys the flare material (graphics shutdown; tests).
    static void ReleaseMaterial();

private:
    dynamic_array<FlareEntry> m_Entries;
    std::map<InstanceID, std::vector<float>> m_Cameras;
};

// FlareLayer (class 124): while enabled, its game object's camera keeps flare brightness and
// draws flares.
class FlareLayer : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_FlareLayer;
    FlareLayer(int memoryLabel, ObjectCreationMode mode) : Behaviour(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "FlareLayer"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
    }
    void AddToManager() override;
    void RemoveFromManager() override;
};

// The factories of FlareLayer and Flare, the camera render's flare step and the flare asset lookup.
void PublishFlareClasses();

FlareManager& GetFlareManager();
