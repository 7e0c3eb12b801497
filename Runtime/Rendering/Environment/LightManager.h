#pragma once
// The lights as culling and the render loops see them: the light manager's list of every enabled
// light on an active object (in the order they were added), a camera's culled lights
// (`ActiveLight` records in `ActiveLights`), the per-object candidate lights, the light block one
// object is drawn with (`ForwardLightBlock`), and the hooks through which the lighting area
// (which links above rendering and owns the light component) fills all of them.
//
// Without the lighting area's hooks no light is culled: every visible-light list stays empty and
// every object is drawn with the ambient-only light block.
// Threads: main thread, except that the per-object light-list job reads the records on workers.

#include "Runtime/Device/GfxDeviceTypes.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/SphericalHarmonics.h"
#include "Services/Math/Vector.h"
#include "Services/Math/Matrix.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BaseRenderer;
class Camera;
class CommandBufferLists;
class Light;
class CullOutput;
class RenderTexture;
class ThreadSharedObject;
struct MinMaxAABB;
struct ShadowMapCacheRecord;
class GfxDevice;
struct ShadowCasterSet;
struct VisibleRendererRecord;

class LightManager
{
public:
    static LightManager& Get();

    // Appends the light at the tail; a light already listed moves to the tail.
    void AddLight(Light* light);
    // Removing a light that is not listed does nothing.
    void RemoveLight(Light* light);
    size_t GetLightCount() const { return m_Lights.size(); }
    const std::vector<Light*>& Lights() const { return m_Lights; }

private:
    std::vector<Light*> m_Lights;
};

// Light kinds.
enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightBakeOnly = 3,
};

// One light that survived a camera's culling.
struct ActiveLight
{
    Light* light;
    ShadowCasterSet* shadowCasterSet; // null: set by the shadow code, never by culling
    bool shadows;                     // may cast real-time shadows this frame
    bool onScreen;                    // has a screen rectangle; may be drawn per pixel
    int32_t bakeType;                 // 0 real-time, 1 and 2 baked (2 also for bake-only lights)
    uint32_t cullingMask;
    bool intersectsNear;
    bool intersectsFar;
    AABB bounds;
    Rectf screenRect; // viewport units (0..1)
    bool hasCookie;
    int32_t renderMode; // 0 automatic, 1 important, 2 not important
    int32_t type;       // LightType
    int32_t lightIndex; // positional lights: index in the positional culling list
    Vector3f position;
    float range;
    float importance; // intensity x luminance of the colour
    bool offScreen;   // made from a light just outside the view
    float fade;       // 1, or the distance fade of an off-screen light
    int32_t shadowType;   // 0 none, 1 hard, 2 soft
    float shadowStrength; // 0 to 1
    int32_t instanceID;   // the light's, which keys its shadow map for the camera render
};

// A camera's culled lights in five consecutive groups: directional (the main light first),
// on-screen spot, on-screen point, off-screen spot, off-screen point.
struct ActiveLights
{
    ActiveLights();
    void Clear();
    size_t Count() const { return lights.size(); }

    dynamic_array<ActiveLight> lights;
    bool hasMainLight = false;              // lights[0] is the main directional light
    bool anyDirectionalShadows = false;
    int32_t directionalCount = 0;
    int32_t onScreenSpotCount = 0;
    int32_t onScreenPointCount = 0;
    int32_t offScreenSpotCount = 0;
    int32_t offScreenPointCount = 0;
};

// One light touching one visible renderer: its index in the camera's ActiveLights and its score.
struct ObjectLightHit
{
    int32_t lightIndex;
    float score;
};
static_assert(sizeof(ObjectLightHit) == 8);

// What the forward set-up of one object reads besides its candidates (filled per camera and pass).
enum ForwardLightFlags : uint8_t
{
    kForwardLightmapped = 1,      // the object is lightmapped
    kForwardVertexLitPass = 2,    // every light goes to the eight vertex lights
    kForwardNoPixelLights = 4,    // the object's shader has no per-pixel lighting
    kForwardProbeTetrahedra = 8,  // the light-probe set has tetrahedra
    kForwardProbePositions = 16,  // the light-probe set has probes
};

struct ForwardLightSettings
{
    uint8_t flags = 0;
    int32_t pixelLightLimit = 0;
    SphericalHarmonicsL2 ambientSH;
};

// The lights one object is drawn with, appended 8-byte aligned to a per-pass byte buffer and
// followed by its light references: the pixel lights, then the vertex lights.
struct ForwardLightBlock
{
    float sh[SphericalHarmonicsL2::kFloatCount];
    const ActiveLight* mainLight;
    int32_t pixelLightCount;
    int32_t vertexLightCount; // at most 4 for forward passes, 8 for vertex-lit ones
    float lastPixelLightFade;
    float lastVertexLightFade;

    const ActiveLight* const* Lights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* const* VertexLights() const { return Lights() + pixelLightCount; }
};
static_assert(sizeof(ForwardLightBlock) == 136 && offsetof(ForwardLightBlock, mainLight) == 112 &&
              alignof(ForwardLightBlock) == 8);

// The per-pass buffer the light blocks and vertex-lit light lists are appended to. Its storage is
// 8-byte aligned, so a block (a multiple of 8 bytes) can be read in place at its offset; blocks
// are addressed by offset, since the storage moves as it grows.
class LightBlockBuffer
{
public:
    explicit LightBlockBuffer(MemoryLabel label = kMemTempAlloc) : m_Words(label) {}
    size_t Size() const { return m_Size; }
    void Reserve(size_t bytes) { m_Words.reserve((bytes + 7) / 8); }
    void Clear() { m_Size = 0; }
    // Appends the bytes; answers their offset.
    size_t Append(const void* data, size_t size);
    // Room for size bytes at the end (contents unset); answers its offset.
    size_t Grow(size_t size);
    uint8_t* At(size_t offset) { return reinterpret_cast<uint8_t*>(m_Words.data()) + offset; }
    const uint8_t* At(size_t offset) const { return reinterpret_cast<const uint8_t*>(m_Words.data()) + offset; }
    const ForwardLightBlock& BlockAt(size_t offset) const { return *reinterpret_cast<const ForwardLightBlock*>(At(offset)); }

private:
    dynamic_array<uint64_t> m_Words;
    size_t m_Size = 0;
};

// ---- the lighting area's hooks ----

// The light culling of one camera (with at least one registered light), after its renderers are
// gathered: fills the output's ActiveLights and starts the per-object light-list job (joined by
// CullOutput::WaitForJobs). Null until the lighting area installs it.
using LightCullingStep = void (*)(CullOutput& output);
void SetLightCullingStep(LightCullingStep step);
LightCullingStep GetLightCullingStep();

// What the deferred loops read of one light besides its culled record.
struct DeferredLightValues
{
    Vector4f color;           // final colour (colour x intensity, linear)
    int32_t cookie = 0;       // instance id, 0 without one
    float cookieSize = 10.0f;
    float spotCotangent = 1.0f; // of half the spot angle
    Matrix4x4f worldToLocal;  // without scale
    Matrix4x4f localToWorld;  // without scale
};

struct LightingHooks
{
    // Appends one object's ForwardLightBlock for its candidates (best first).
    void (*buildForwardLightSet)(LightBlockBuffer& buffer, const ObjectLightHit* candidates, int count,
                                 const ActiveLights& lights, const VisibleRendererRecord& node,
                                 bool nodeHasOffScreenLights, const ForwardLightSettings& settings);
    // Appends a vertex-lit light list: an int32 count n (at most 8), then n ActiveLight references.
    void (*storeVertexLitLightList)(LightBlockBuffer& buffer, const ActiveLights& lights,
                                    const ObjectLightHit* candidates, int count);
    // The light built-ins of a forward base pass, of one additive light, of vertex-lit lights.
    void (*setupForwardBaseLights)(const ForwardLightBlock& block);
    void (*setupForwardAddLight)(const ActiveLight& light, float scale);
    void (*setupVertexLightArrays)(int count, const ActiveLight* const* lights);
    // The render settings' refresh of every loaded light (cookie, halo, flare), and the scene's
    // main directional light (null when none).
    void (*refreshLights)();
    Light* (*findMainDirectionalLight)(bool onlyVisible);
    // The light of an instance id (null when it is not a light).
    Light* (*resolveLight)(int32_t instanceID);
    // The command buffers a light runs at its events.
    CommandBufferLists* (*lightCommandBuffers)(Light& light);

    // Shadows. The casters of a shadowed light for the receivers' bounds, their job started: a
    // shared record the loop drops through the device (GfxDevice::ReleaseSharedObjectC), null when
    // the light gets no map. Then its map drawn into a pooled texture, with its matrices and
    // cascades (false: no map), and a directional light's map collected into a pooled screen-size
    // texture (null: none).
    ThreadSharedObject* (*cullShadowCastersForLight)(const CullOutput& cull, const ActiveLight& light,
                                                     const MinMaxAABB& receivers, Camera& camera);
    bool (*renderShadowMap)(ThreadSharedObject* culling, ShadowMapCacheRecord& out);
    RenderTexture* (*collectScreenSpaceShadows)(Camera& camera, const ActiveLight& light,
                                                const ShadowMapCacheRecord& data);

    // A deferred light: its light-type keyword set on the global sheet and the values its passes
    // read; false when the record has no light.
    bool (*deferredLightValues)(const ActiveLight& light, DeferredLightValues& out);

    // Light probes. The lightmap settings' probe availability (kForwardProbeTetrahedra,
    // kForwardProbePositions); and an object's SH where no forward light set is built: its probes'
    // when it takes probe light, else the ambient.
    uint8_t (*lightProbeAvailability)();
    void (*objectSHOrAmbient)(BaseRenderer& renderer, const Vector3f& boundsCentre, const SphericalHarmonicsL2& ambient,
                              SphericalHarmonicsL2& out);
};
LightingHooks& GetLightingHooks();

// ---- what the loops call ----

// Appends the object's light block: through the lighting area, else (no lighting) the
// ambient-only block (the settings' SH, no lights).
void SetupForwardObjectLights(LightBlockBuffer& buffer, const ObjectLightHit* candidates, int count,
                              const ActiveLights& lights, const VisibleRendererRecord& node,
                              bool nodeHasOffScreenLights, const ForwardLightSettings& settings);
// Appends a vertex-lit object's light list (an empty one without lighting).
void SetupVertexObjectLights(LightBlockBuffer& buffer, const ActiveLights& lights,
                             const ObjectLightHit* candidates, int count);
// The vertex-lit built-ins for `count` lights (nothing without lighting).
void SetupVertexLights(int count, const ActiveLight* const* lights);
// The probe availability bits of the forward light settings (none without lighting).
uint8_t LightProbeAvailability();
// An object's SH for the deferred loops: through the lighting area, else the ambient.
void ObjectSHOrAmbient(BaseRenderer& renderer, const Vector3f& boundsCentre, const SphericalHarmonicsL2& ambient,
                       SphericalHarmonicsL2& out);

// The additive pass's scissor: the light's screen rectangle in the viewport's pixels (relative:
// without the viewport's origin). ClearLightScissorRect puts back what was saved before the pass.
void SetLightScissorRect(const ActiveLight& light, const Rectf& viewport, bool relative, GfxDevice& device);
void ClearLightScissorRect(bool enabled, const GfxRect& rect, GfxDevice& device);
