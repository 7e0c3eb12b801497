#pragma once
// What the deferred paths decide for the stencil byte and for each light, apart from drawing:
// the layer stencil map (which layers some light excludes, and the stencil bit each of the first
// four gets), the reference an object writes in the G-buffer pass, and a light's plan: the shape
// it is drawn with, whether its volume is marked in the stencil first, and the stencil, cull and
// depth states of each of its passes; and the order of the G-buffer and base passes' entries. The deferred
// loops (DeferredLoops.h) draw with these.
//
// Stencil byte: bit 7 (128) geometry, bit 6 (64) neither lightmapped nor lit by GI data, bit 5
// (32) wholly beyond the shadow distance, bit 4 (16) the marking passes' scratch bit, bits 0-3
// one per excluded layer.
//
// Threads: any (pure functions; the entry sort also uses worker jobs). Failures: none.

#include "Runtime/Device/RenderStates.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Rendering/Loops/ParallelSort.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Services/Math/Matrix.h"
#include "Services/Math/Vector.h"

struct RenderObjectEntry;

#include <cstddef>
#include <cstdint>

constexpr int kStencilMapLayers = 32;

struct LayerStencilMap
{
    uint32_t excludedMask = 0;  // layers outside the culling mask of at least one light
    int32_t layerBit[kStencilMapLayers]; // the stencil bit index of a layer, or -1
    int32_t excludedCount = 0;  // every excluded layer, with or without a bit
};
static_assert(sizeof(LayerStencilMap) == 34 * 4);

// One G-buffer target as the deferred shading loop asks the pool for it.
struct GBufferTargetDesc
{
    RenderTextureFormat format;
    bool linear;          // else the default colour space (sRGB in linear colour space)
    const char* property; // the global texture it is published as
    int builtinTarget;    // its slot among the camera's built-in targets
};
// Targets 0 to 3: the last two take ARGB2101010 where the device renders it, else ARGB32, and are
// always linear; the first two are ARGB32, linear only with the device's linear G-buffer flag.
GBufferTargetDesc GBufferTarget(int index, bool supports2101010, bool linearGBuffer);

// The complement of the AND of the lights' culling masks; masks of 0 are ignored.
uint32_t ExcludedLightLayers(const uint32_t* cullingMasks, size_t count);
// Walking layers 0 to 31, the excluded ones get bits 3, 2, 1, 0 in turn, later ones none.
LayerStencilMap AssignLayerStencilBits(uint32_t excludedMask);
// The bits of the layers outside the mask that have one; 0 for a mask of all ones.
int LightExcludedStencilBits(uint32_t cullingMask, const LayerStencilMap& map);
// The reference an object writes in the G-buffer pass, the device's stencil base value OR-ed in.
int GBufferStencilReference(int layer, bool lightmappedOrGI, bool beyondShadowDistance, const LayerStencilMap& map,
                            int stencilBase);

// A light's lightmap mode: 2 for a light of type 3 (bake-only, the area kind); a baked light 1
// for bake type 1, else 2; 0 for a real-time light.
int DeferredLightmapMode(const ActiveLight& light);

enum DeferredLightShape
{
    kDeferredShapeQuad = 0, // over the light's screen rectangle
    kDeferredShapeIcosahedron = 1,
    kDeferredShapeIcosphere = 2,
    kDeferredShapePyramid = 3,
};
// The built-in mesh a shape is drawn with ("" for the quad).
const char* DeferredLightShapeMesh(int shape);

struct DeferredLightPass
{
    int reference;
    int readMask;
    int writeMask;
    int stencilOp; // pass, fail and depth-fail alike
    int cull;
    int depthCompare;
    // Which half of the fade goes where: the first pass (or the only one of mode 0) puts the
    // fade's z and w into "_LightShadowData", the second into "olvex_LightmapFade".
    bool fadeInLightmap;
};

struct DeferredLightPlan
{
    int shape;
    bool asQuad; // "_LightAsQuad": directional, or the volume crosses both clip planes
    bool marked; // the volume is marked in the stencil before the passes
    // The marking pass: reference, compare (NotEqual when the light excludes bits, else Always);
    // read 255, write 16, depth-fail Invert.
    int markReference;
    int markCompare;
    int passCount;
    DeferredLightPass passes[2];
};

DeferredLightPlan PlanDeferredLight(const ActiveLight& light, const LayerStencilMap& map);

// "_LightMatrix0" of a light from its world-to-local matrix without scale: a point light's is
// that matrix; a directional light's maps its cookie (cookieSize across) onto 0..1; a spot
// light's projects its cone onto 0..1, the axis at 0.5. False for an area light, whose value is
// left as it was.
bool DeferredLightMatrix(int type, const Matrix4x4f& worldToLocal, float cookieSize, float spotCotangent, float range,
                         Matrix4x4f& out);
// The object matrix a light's mesh is drawn with: a spot light's pyramid from its local-to-world
// matrix without scale, widened to the cone; a point light's sphere at its position, scaled by the
// range. False for the quad shapes.
bool DeferredLightShapeMatrix(int shape, const Matrix4x4f& localToWorld, const Vector3f& position,
                              float spotCotangent, float range, Matrix4x4f& out);
// "olvex_LightmapFade" and "_LightShadowData" of one pass: the fade's z and w go to the shadow
// data in the first pass and to the lightmap fade in the second.
void DeferredPassFade(const DeferredLightPass& pass, const Vector4f& fade, float shadowStrength,
                      Vector4f& lightmapFade, Vector4f& shadowData);
// "_ShadowOffsets0" to "_ShadowOffsets3": half a texel of the shadow texture towards each corner.
void DeferredShadowOffsets(int width, int height, Vector4f out[4]);

// The two-sided stencil descriptions the deferred passes apply; the disabled state between them is
// the device default (`DefaultStencilDescription`). The G-buffer pass writes every bit but the
// marking scratch bit, replacing on pass. A marking pass writes only the scratch bit, inverted on
// depth failure, and skips pixels equal to its test bits when it has any. A light or probe pass
// tests Equal under its read mask.
StencilDescription GBufferStencilDescription();
StencilDescription MarkVolumeStencilDescription(int testBits);
StencilDescription DeferredPassStencilDescription(int readMask, int writeMask, int stencilOp);

// The G-buffer pass's order (strict weak, first difference decides): layering key, queue, with
// distanceSort the sort distance's top eight bits, lightmap indices, static batch key descending,
// material instance id, sort distance descending.
bool DeferredEntryLess(bool distanceSort, const RenderObjectEntry& a, const RenderObjectEntry& b);
// The legacy deferred base pass's order: the same, then renderer sort value descending.
bool PrepassEntryLess(bool distanceSort, const RenderObjectEntry& a, const RenderObjectEntry& b);

// Either order as the parallel sort keeps it.
struct DeferredEntryOrder
{
    bool distanceSort;
    bool prepass; // PrepassEntryLess, else DeferredEntryLess
    bool operator()(const RenderObjectEntry& a, const RenderObjectEntry& b) const;
};
typedef ParallelSortHandle<RenderObjectEntry, DeferredEntryOrder> RenderObjectSortHandle;
// Sorts the entries themselves in place (pivots from the first, middle and last entry), handing
// ranges to at most four jobs from 64 entries on; wait on the handle before reading them.
RenderObjectSortHandle SortRenderObjectsParallel(RenderObjectEntry* entries, int count, bool distanceSort,
                                                 bool prepass);
