#pragma once
// The worker side of a camera's culling: the per-renderer visibility tests, the split of each
// renderer list into range jobs, the join of their partial results into one ascending index
// list per renderer list, and the gather of the visible renderers into the records the render
// loops read.
//
// Threads: range jobs run on any worker in any order and write only their own slice
// [start, start + count) of their list's index array and their own range record; the join runs
// once after all ranges of its list, the gather after the whole batch. All of them only read the
// cull input, the LOD data and the registry's arrays, which the main thread leaves alone until it
// has waited. The filters allocate nothing.

#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Services/Threads/JobScheduler.h"

#include <cstdint>

struct SceneCullInput;
class CullOutput;

// Entries per range job at least.
constexpr int kMinimumRenderersPerCullJob = 256;
constexpr int kMaxCullJobRanges = 16;

// One renderer list's culling job (allocated under "TempJobAlloc", freed by its join).
struct RendererCullJob
{
    const SceneCullInput* input;
    const RendererList* list;
    int listIndex;
    VisibleIndexList* output;
    JobRange ranges[kMaxCullJobRanges]; // a range's count becomes its survivor count
    int rangeCount;
};

// The tests every culling applies, as kept by the filters below.
bool RendererEntryPasses(const RendererEntry& entry, const SceneCullInput& input);
bool RendererDistancePasses(const RendererEntry& entry, const AABB& bounds, const SceneCullInput& input);

// Range filters fill view (from view.indices[0]) with the passing entries of [first, last);
// the others filter view in place, keeping order.
void FilterRangeByLayerAndLod(VisibleIndexList& view, const RendererList& list, uint64_t first, uint64_t last,
                              const SceneCullInput& input);
void FilterRangeByFrustum(VisibleIndexList& view, const RendererList& list, uint64_t first, uint64_t last,
                          const SceneCullInput& input);
void FilterByFrustum(VisibleIndexList& view, const RendererList& list, const SceneCullInput& input);
void FilterByLayerDistance(VisibleIndexList& view, const RendererList& list, const SceneCullInput& input);
void FilterByLayerAndDistance(VisibleIndexList& view, const RendererList& list, const SceneCullInput& input);

int CountNonEmptyLists(const RendererList* lists);
// Schedules the culling of the input's five renderer lists as one batch into out.
void SubmitRendererCulling(JobGroupHandle& out, const JobGroupHandle& dependency, const SceneCullInput& input,
                           VisibleIndexList* visibleLists);
// A scene of at most this many renderers in all is culled on the calling thread: the tests take
// less time than waking a worker for them.
constexpr uint64_t kMostRenderersCulledInPlace = kMinimumRenderersPerCullJob;
// Culls the input's lists on the calling thread, with the same answers as SubmitRendererCulling,
// when they hold at most kMostRenderersCulledInPlace renderers in all; false (nothing done) if more.
bool CullRenderersInPlace(const SceneCullInput& input, VisibleIndexList* visibleLists);
// The three tests of a range job in one pass: writes the survivors of [first, last) from out[0]
// and returns their count (what the entry, frustum and distance filters keep in turn).
uint64_t CullRange(int32_t* out, const RendererList& list, uint64_t first, uint64_t last, const SceneCullInput& input);
void CullRendererRange(void* job, unsigned rangeIndex);
void JoinRendererRanges(void* job);
// Moves each range's survivors down behind the previous ones; returns the total.
uint64_t JoinRanges(int32_t* indices, JobRange* ranges, int rangeCount);
// The gather job: its payload is the CullOutput.
void GatherVisibleRenderers(void* output);
