#pragma once
// The forward render loop's parts that tests and the other loops reach: the pass records it
// sorts, the two pass orders, the parallel pass sort and the pass filter. RunForwardLoop itself
// is declared with the dispatch (RenderLoop.h).
//
// Threads: the sort runs on the calling thread and hands disjoint sub-ranges to at most four
// worker jobs, which only read the entry array; callers wait on the returned handle before
// reading the sorted passes.

#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Loops/ParallelSort.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Services/Threads/JobScheduler.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Tintlore
{
class Pass;
}
class Renderable;
class DrawCallBatcher;

// Pass word: bits 0-7 pass index, 8-15 light mode, bit 24 first accepted pass of its object,
// bit 25 the object has more than one accepted pass.
constexpr uint32_t kPassWordFirstPass = 0x1000000u;
constexpr uint32_t kPassWordMultiPass = 0x2000000u;

struct PassEntry
{
    Tintlore::Pass* pass;
    int32_t entryIndex;
    uint32_t passWord;
};

struct PassSortContext
{
    const RenderObjectEntry* entries;
    bool distanceFlag; // coarse front-to-back buckets in the opaque order
};

// The coarse front-to-back bucket of a sort distance: the top 8 bits of its bit pattern.
uint32_t SortDistanceBucket(float distance);

// Whether the orders bucket by distance for a camera's opaque sort mode.
bool OpaqueDistanceSorting(int opaqueSortMode, bool deviceRemovesHiddenSurfaces);

bool OpaquePassLess(const PassSortContext& context, const PassEntry& a, const PassEntry& b);
bool TransparentPassLess(const PassSortContext& context, const PassEntry& a, const PassEntry& b);

// The opaque or transparent pass order as the parallel sort keeps it.
struct PassLess
{
    PassSortContext context;
    bool opaque;
    bool operator()(const PassEntry& a, const PassEntry& b) const
    {
        return opaque ? OpaquePassLess(context, a, b) : TransparentPassLess(context, a, b);
    }
};
typedef ParallelSortHandle<PassEntry, PassLess> PassSortHandle;

// Sorts in place in the opaque or transparent order; jobs are used only with a job scheduler.
PassSortHandle ParallelPassSort(PassEntry* passes, int count, const PassSortContext& context, bool opaque);

// Whether a pass of the given light mode is drawn for an object (see the forward loop).
bool ForwardPassAccepted(int options, int required, int kind, bool lightmapped, bool rgbm, bool vertexLitFallback,
                         bool hasPixelLights);

// The renderables registered at fixed queues that one stage of a loop calls between its objects:
// those whose queue lies in the context's [firstQueue, endQueue), none when the context skips
// them. CallUpTo calls, in queue order, each one up to `lastQueue` not called yet; the registry is
// asked again before each call, since a renderable may unregister another. EnterQueue, before an
// entry of a later queue than the last, flushes the batcher and calls up to that queue.
class RenderQueueCallbacks
{
public:
    explicit RenderQueueCallbacks(RenderLoop& context);
    void CallUpTo(int lastQueue);
    void EnterQueue(int queue, DrawCallBatcher& batcher);

private:
    struct Item
    {
        int queue;
        Renderable* renderable;
    };
    static bool StillRegistered(const Item& item);
    RenderLoop& m_Context;
    std::vector<Item> m_Pending;
    size_t m_Next = 0;
    int m_CurrentQueue;
};

// The draw-state key of an entry (no shadows received: bit 16 of the subshader word stays clear).
ObjectDrawState EntryDrawState(const RenderObjectEntry& entry);

// A visible renderer's candidate lights in the cull output, best first, and whether some came
// from off-screen lights.
struct ObjectLightSlice
{
    const ObjectLightHit* hits = nullptr;
    int count = 0;
    bool offScreen = false;
};
// False (an empty slice) when the record is not one of the output's or it has no lists.
bool ObjectLightCandidates(const CullOutput& cull, const VisibleRendererRecord* record, ObjectLightSlice& out);

// ---- shadows ----

class ThreadSharedObject;
struct CameraShadowCullInfo;

// One shadowed light of a forward pass: what its receivers cover, its shadow map (or, for a
// directional light, the screen-space collection) and where that came from.
struct LightShadowRecord
{
    const ActiveLight* light = nullptr;
    RenderTexture* shadowTexture = nullptr;
    Matrix4x4f worldToShadow;
    MinMaxAABB receiverBounds{Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY)};
    const ShadowMapCacheRecord* cached = nullptr; // the camera render's map of the light
    ThreadSharedObject* culling = nullptr;        // its caster culling, dropped at the end of the pass
    bool release = false;                         // the texture goes back to the pool at the end
};

// Grows the bounds of the light's record by the object's, or appends a record for it; a
// positional light that lies wholly beyond the shadow distance gets none.
void GrowShadowReceiverBounds(const AABB& objectBounds, const ActiveLight& light, const Matrix4x4f& worldToCamera,
                              std::vector<LightShadowRecord>& records, float shadowDistance);
// The record takes the light's map from the camera render's cache, or else (its receivers
// grown by 0.01) starts the culling of the light's casters.
void LookupOrCullLightShadows(LightShadowRecord& record, const ActiveLight& light, const CullOutput& cull,
                              const ShadowMapCache* cache, Camera& camera);
// "_World2Shadow", "_ShadowMapTexture", a point light's "_LightPositionRange", the fade values
// "_LightShadowData" and "olvex_LightmapFade", and the four "_ShadowOffsets" half a texel apart.
void SetupLightShadowParameters(const ActiveLight& light, RenderTexture* shadowTexture, const Matrix4x4f& worldToShadow,
                                const CameraShadowCullInfo& info);
