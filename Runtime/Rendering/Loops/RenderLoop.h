#pragma once
// The render-loop dispatch: between a camera's set-up and its post-render steps it turns the cull
// output into an opaque list (queues up to 2500) and a transparent list (from 2501) of render
// objects, and runs the camera's path over them. Each camera owns one RenderLoop (created and
// destroyed with it) that carries the per-render state every loop reads.
//
// Paths 2 and 3 run the deferred loops and draw what they leave forward; path 0 runs the
// vertex-lit loop. The
// loop also keeps the camera's 23 command-buffer lists (run at the camera events), its
// intermediate renderers and the built-in targets a render stores for them. The
// camera's own steps (clearing, skybox, image filters, re-applying its set-up) are reached through
// RenderLoopCameraSteps, which the camera work fills; a null step does nothing.
//
// Threads: main thread only; the forward loop's sort may use worker jobs that only read the lists.
// Failures: nothing is reported; an entry whose shader has nothing to draw is left out.

#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Rendering/Cameras/ImageFilters.h"
#include "Runtime/Rendering/Cameras/IntermediateRenderers.h"
#include "Runtime/Rendering/Loops/CommandBuffers.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Matrix.h"
#include "Services/Math/Vector.h"

#include <cstdint>
#include <map>

class Camera;
class CullOutput;
class Material;
class Shader;
class RenderLoop;
struct TransformInfo;
class RenderTexture;
struct VisibleRendererRecord;

// One visible renderer and material slot, with every key the loops sort by precomputed.
struct RenderObjectEntry
{
    Material* material;      // the default material when the renderer's slot is empty
    int16_t queue;
    uint16_t subsetIndex;
    uint16_t subShaderWord;  // bits 0-14 subshader (0x7fff: not chosen yet), bit 15 odd negative scale
    uint16_t materialIndex;
    uint32_t lightmapIndices; // low 16 bits static, high 16 bits dynamic
    int32_t staticBatchKey;
    float sortDistance;       // more negative = farther
    float viewDepth;
    const VisibleRendererRecord* visible;
    Shader* shader;           // the replacement shader, or the material's
    uint16_t rendererSortValue;
    uint32_t layeringKey;
};

constexpr uint16_t kSubShaderNotChosen = 0x7fff;
constexpr uint16_t kSubShaderOddNegativeScale = 0x8000;
constexpr int kLastOpaqueQueue = 2500;

typedef dynamic_array<RenderObjectEntry> RenderObjectList;

// A light's shadow map kept for the rest of one camera render, so it is rendered at most once.
struct ShadowMapCacheRecord
{
    int32_t shadowTexture = 0; // render texture instance id
    Matrix4x4f worldToShadow[4];
    // A directional light's cascades: count, split distances, split spheres (centre, radius squared).
    int32_t cascadeCount = 1;
    float splitDistances[5] = {};
    Vector4f splitSpheres[4];
};

class ShadowMapCache
{
public:
    const ShadowMapCacheRecord* Find(int32_t lightInstanceID) const;
    // An existing record for the light stays.
    void Insert(int32_t lightInstanceID, const ShadowMapCacheRecord& record);
    // Returns every shadow map to the temporary pool and empties the cache.
    void Clear();
    bool Empty() const { return m_Records.empty(); }

private:
    std::map<int32_t, ShadowMapCacheRecord> m_Records;
};

// What the camera step supplies to the loops; the camera work installs them.
struct RenderLoopCameraSteps
{
    void (*clear)(Camera& camera);
    void (*renderSkybox)(Camera& camera);
    // renderFlags as the camera's set-up takes them (2, or 18 for a second set-up).
    void (*setupRenderFromOwnState)(Camera& camera, int renderFlags);
    void (*renderImageFilters)(RenderLoop& loop, int32_t targetTexture, bool opaquePoint);
};
RenderLoopCameraSteps& GetRenderLoopCameraSteps();

// Built-in target ids a render stores its intermediate textures under (command buffers name
// them): 1 the active render texture and 2 the camera's current target are always there; the
// others are slots the loops fill.
constexpr int kBuiltinTargetCount = 15;
constexpr int kCameraEventListCount = 23;

class RenderLoop
{
public:
    static RenderLoop* Create(Camera& camera);
    static void Destroy(RenderLoop* loop);

    // Copies the camera's view state and empties both lists and the built-in targets.
    void Prepare(bool skipQueueCallbacks, bool hasReplacement);

    // Stores a texture (null: none) in slot 0-14; other slots are ignored.
    void SetBuiltinTarget(int slot, RenderTexture* texture);
    // Id 1: the active render texture; other ids their slot (null when empty or out of range).
    RenderTexture* BuiltinTarget(int id) const;
    // Every occupied slot back to the temporary pool, the slots emptied, the grab passes'
    // textures released.
    void ReleaseBuiltinTargets();

    Camera* camera = nullptr;
    CullOutput* cullOutput = nullptr;         // set for one dispatch
    ShadowMapCache* shadowMapCache = nullptr; // set for one dispatch
    Matrix4x4f worldToCamera;
    Rectf targetRect;
    Vector3f cameraPosition;
    bool orthographicSorting = false;
    bool skipQueueCallbacks = false;
    bool hasReplacement = false;
    int32_t firstQueue = 0; // the running stage's queue range [firstQueue, endQueue)
    int32_t endQueue = 2501;
    RenderObjectList opaqueObjects;
    RenderObjectList transparentObjects;
    int32_t builtinTargets[kBuiltinTargetCount] = {}; // render texture instance ids
    CommandBufferLists commandBuffers{kCameraEventListCount};
    IntermediateRendererList intermediateRenderers;
    ImageFilters imageFilters;
    // The camera's depth and depth-normals textures, pooled for one render.
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
};

// Runs one camera render between set-up and post-render. renderPath: 0 vertex-lit, 1 forward,
// 2 legacy deferred, 3 deferred shading (DeferredLoops.h; drawn forward when the loop cannot start).
void DoRenderLoop(RenderLoop& loop, int renderPath, CullOutput& cullOutput, ShadowMapCache* cache,
                  bool skipQueueCallbacks);

// The objects a deferred path leaves to the forward loop, drawn as opaque objects after it; on
// path 3 the render settings' fog is off while they draw. Then CompleteDepthTextures over them.
void RenderLeftovers(RenderLoop& loop, int renderPath, RenderObjectList& leftovers, RenderTexture* depthTexture,
                     RenderTexture* depthNormalsTexture, bool bindWhole);
// Draws the list into a deferred path's depth-normals texture (when the camera asks for one and
// the depth-normals shader exists) and re-applies the camera's set-up (render flags 18 for a
// second set-up, else 2). Its depth texture needs nothing more here: the list would be drawn
// into it only on a device that samples the deferred depth buffer, and none of this player's
// does. Nothing without a depth texture or with an empty list.
void CompleteDepthTextures(RenderLoop& loop, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                           RenderObjectList& entries, bool bindWhole, bool leftovers, bool secondSetup);

// Executes the camera's command buffers of one event with the global shader state.
void ExecuteCameraEvent(RenderLoop& loop, int event);

// "softVegetation" of the current quality level (false without quality settings).
bool SoftVegetationEnabled();
// Loads an object's matrix and negative-scale winding into the device.
void ApplyObjectTransform(const TransformInfo& transform, int transformFlags);

// Builds the two lists from the cull output (the dispatch's third step, usable on its own).
void BuildRenderObjectLists(RenderLoop& loop, CullOutput& cullOutput);

// Draws one list in the forward path (see ForwardRenderLoop.cpp).
void RunForwardLoop(RenderLoop& context, RenderObjectList& entries, bool opaque, bool separateObjects,
                    bool clearFirst);

// The lightmap texture ids the lightmap settings publish for the render loops: one pair per baked
// lightmap, one triple per real-time lightmap atlas, what an index past the tables binds, the
// lightmaps mode (0 only the real-time lightmap, 1 also its directionality, 2 also its normals)
// and the two decode vectors.
struct LightmapTextureIDs
{
    int32_t lightmap;
    int32_t indirectLightmap;
};
struct RealtimeLightmapTextureIDs
{
    int32_t lightmap;
    int32_t directionality;
    int32_t normal;
};
struct LightmapBindings
{
    const LightmapTextureIDs* lightmaps = nullptr;
    int32_t lightmapCount = 0;
    LightmapTextureIDs defaultLightmap = {0, 0};
    const RealtimeLightmapTextureIDs* realtime = nullptr;
    int32_t realtimeCount = 0;
    RealtimeLightmapTextureIDs defaultRealtime = {0, 0, 0};
    int32_t lightmapsMode = 1;
    // The settings' second mode word: 2 keeps directional lightmaps off whatever the mode. The
    // lightmap settings store no such field, so theirs stays 0.
    int32_t secondMode = 0;
    Vector4f decode{1.0f, 0.01f, 0.0f, 0.0f};
    Vector4f realtimeDecode{5.0f, 1.0f, 0.0f, 0.0f};
};
// The lightmap settings install the source; without it (no settings loaded) nothing is bound and
// directional lightmaps stay off. Null removes it.
typedef const LightmapBindings* (*LightmapBindingsSource)();
void SetLightmapBindingsSource(LightmapBindingsSource source);
const LightmapBindings* CurrentLightmapBindings();

// Lightmap keywords and textures of one object (static index s, dynamic index d; 0xFFFE and
// 0xFFFF both mean none): "olvex_Lightmap" and "olvex_LightmapInd" of lightmap s (the default pair
// past the table), "olvex_DynamicLightmap" (and by the mode "olvex_DynamicDirectionality",
// "olvex_DynamicNormal") of atlas d.
void SetupLightmaps(uint16_t staticIndex, uint16_t dynamicIndex);

// "olvex_Lightmap_HDR" and "olvex_DynamicLightmap_HDR" of the sheet: the settings' decode vectors.
namespace Tintlore
{
class PropertySheet;
}
void SetLightmapDecodeParameters(Tintlore::PropertySheet& sheet);

// Whether the lightmap settings hold a lightmap for a static lightmap index (the record at the
// index, or their default record past their list, is in use); the vertex-lit loop draws an object
// lightmapped only then. The lightmap settings install the query; without them no index holds a
// lightmap. Null removes it.
typedef bool (*StaticLightmapQuery)(uint16_t staticIndex);
void SetStaticLightmapQuery(StaticLightmapQuery query);
bool LightmapSettingsHoldLightmap(uint16_t staticIndex);
