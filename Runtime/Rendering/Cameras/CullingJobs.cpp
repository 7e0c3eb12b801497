/*
 * Reduces each renderer list to the ascending indices of the entries that pass the layer, LOD,
 * frustum and distance tests, then turns those indices into render records. Small scenes go
 * through CullRenderersInPlace. Larger ones go through SubmitRendererCulling, whose range jobs
 * compact survivors inside their own slices before a join closes the gaps. Both routes end in
 * CullRange, which picks a loop specialised for the plane count and distance mode. The separate
 * filters apply the same tests step by step, so a change to a rule has to be made in both places.
 * GatherVisibleRenderers reads the list counts, so it must run after they are final.
 */
#include "Runtime/Rendering/Cameras/CullingJobs.h"

#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Rendering/Cameras/IntersectionSimd.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Services/Memory/MemoryRouter.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
bool LodPasses(const RendererEntry& entry, const SceneCullInput& input)
{
    // A LOD record or group the camera did not compute selects no level.
    if (input.lodData == nullptr || entry.lodManager >= input.lodRecordCount)
        return false;
    const LODComputeResult& record = input.lodData[entry.lodManager];
    if (record.masks == nullptr || entry.lodGroup >= record.groupCount)
        return false;
    // One shared bit is enough: an entry mask of 0b0010 passes against a group mask of 0b0011 and
    // fails against 0b0101.
    return (entry.lodMask & record.masks[entry.lodGroup]) != 0;
}
} // namespace

bool RendererEntryPasses(const RendererEntry& entry, const SceneCullInput& input)
{
    // An entry waiting for removal still occupies its slot in the list, so it has to be rejected
    // here along with empty slots.
    if (entry.renderer == nullptr || entry.pendingRemoval != 0)
        return false;
    // Masking with 31 keeps the shift within the 32-bit mask; a layer of 33 would test bit 1.
    if ((input.layerMask & (1u << (uint32_t(entry.layer) & 31u))) == 0)
        return false;
    // A zero LOD mask means the entry belongs to no level and is visible at any of them, even when
    // the camera has no LOD data.
    return entry.lodMask == 0 || LodPasses(entry, input);
}

bool RendererDistancePasses(const RendererEntry& entry, const AABB& bounds, const SceneCullInput& input)
{
    // The meaning of this per-layer value depends on the mode: a radius for spherical, an offset
    // added to the plane equation for planar.
    float value = input.layerCullValues[uint32_t(entry.layer) & 31u];
    switch (input.distanceMode)
    {
    case kCullDistanceSpherical:
        // Zero means no limit. The test uses the centre alone, and equality stays visible: with a
        // value of 10, a squared distance of 100 passes and 101 fails.
        return value == 0.0f || !(SqrMagnitude(bounds.m_Center - input.distanceOrigin) > value * value);
    case kCullDistancePlanar:
    {
        // Plane 5 is read below, so a shorter plane set skips the distance test and keeps the
        // entry.
        if (input.planeCount < 6)
            return true;
        const Vector3f& m = input.cullingPlanes[5].normal;
        Vector3f absM(std::fabs(m.x), std::fabs(m.y), std::fabs(m.z));
        // The absolute normal dotted with the extent is the box's reach towards the plane, so a
        // box that merely touches it is kept. With normal (0,0,-1), value 50 and extent z 4,
        // centre z 54 gives 0 and passes, while 55 gives -1 and fails.
        return Dot(m, bounds.m_Center) + value + Dot(absM, bounds.m_Extent) >= 0.0f;
    }
    default:
        return true;
    }
}

void FilterRangeByLayerAndLod(VisibleIndexList& view, const RendererList& list, uint64_t first, uint64_t last,
                              const SceneCullInput& input)
{
    // Survivors are appended after the view's current count, so a fresh list needs a count of zero
    // and the index array needs room for the whole range.
    uint64_t count = view.count;
    for (uint64_t i = first; i < last; ++i)
        if (RendererEntryPasses(list.entries[i], input))
            view.indices[count++] = int32_t(i);
    view.count = count;
}

void FilterRangeByFrustum(VisibleIndexList& view, const RendererList& list, uint64_t first, uint64_t last,
                          const SceneCullInput& input)
{
    uint64_t count = view.count;
    // A true result from the plane test is what keeps an entry here.
    for (uint64_t i = first; i < last; ++i)
        if (AABBOutsidePackedPlanes(list.bounds[i], input.packedPlanes, input.packedPlaneCount))
            view.indices[count++] = int32_t(i);
    view.count = count;
}

namespace
{
// Compacts the view within its own array. The write position never passes the read position, so no
// index is overwritten before it has been tested, and the order is preserved.
template <class Keep>
void FilterInPlace(VisibleIndexList& view, Keep keep)
{
    uint64_t kept = 0;
    for (uint64_t i = 0; i < view.count; ++i)
    {
        int32_t index = view.indices[i];
        if (keep(index))
            view.indices[kept++] = index;
    }
    view.count = kept;
}
} // namespace

void FilterByFrustum(VisibleIndexList& view, const RendererList& list, const SceneCullInput& input)
{
    FilterInPlace(view, [&](int32_t i) {
        return AABBOutsidePackedPlanes(list.bounds[i], input.packedPlanes, input.packedPlaneCount);
    });
}

void FilterByLayerDistance(VisibleIndexList& view, const RendererList& list, const SceneCullInput& input)
{
    // Other modes have no distance limit, so the view is left as it is without a pass over it.
    if (input.distanceMode != kCullDistancePlanar && input.distanceMode != kCullDistanceSpherical)
        return;
    FilterInPlace(view, [&](int32_t i) { return RendererDistancePasses(list.entries[i], list.bounds[i], input); });
}

void FilterByLayerAndDistance(VisibleIndexList& view, const RendererList& list, const SceneCullInput& input)
{
    FilterInPlace(view, [&](int32_t i) {
        return RendererEntryPasses(list.entries[i], input) &&
               RendererDistancePasses(list.entries[i], list.bounds[i], input);
    });
}

int CountNonEmptyLists(const RendererList* lists)
{
    int count = 0;
    for (int k = 0; k < kRendererListCount; ++k)
        count += lists[k].count != 0 ? 1 : 0;
    return count;
}

void SubmitRendererCulling(JobGroupHandle& out, const JobGroupHandle& dependency, const SceneCullInput& input,
                           VisibleIndexList* visibleLists)
{
    // The batch is opened with this number of groups, so the loop below must skip lists by the
    // same zero-count test. With no entries at all, out is left untouched.
    int groups = CountNonEmptyLists(input.rendererLists);
    if (groups == 0)
        return;
    JobBatch::Begin(out, groups);
    for (int k = 0; k < kRendererListCount; ++k)
    {
        const RendererList& list = input.rendererLists[k];
        if (list.count == 0)
            continue;
        void* memory = LabelAllocEx(sizeof(RendererCullJob), alignof(RendererCullJob), kMemTempJobAlloc, 0, __FILE__,
                                    __LINE__);
        RendererCullJob* job = new (memory) RendererCullJob();
        // The job stores pointers to the input, its list and the output, so all three must outlive
        // the batch.
        job->input = &input;
        job->list = &list;
        job->listIndex = k;
        job->output = &visibleLists[k];
        job->rangeCount = SplitJobRanges(job->ranges, int(list.count), kMinimumRenderersPerCullJob);
        // The join is passed along with the ranges because it also frees the job; nothing may use
        // the job after that.
        JobBatch::AddParallel(out, &CullRendererRange, job, job->rangeCount, dependency, &JoinRendererRanges);
    }
    JobBatch::Submit(out);
}

bool CullRenderersInPlace(const SceneCullInput& input, VisibleIndexList* visibleLists)
{
    uint64_t total = 0;
    for (int k = 0; k < kRendererListCount; ++k)
        total += input.rendererLists[k].count;
    // The total is checked before any list is written, so a false return leaves the output as it
    // was: 256 renderers are culled here, 257 are not.
    if (total > kMostRenderersCulledInPlace)
        return false;
    for (int k = 0; k < kRendererListCount; ++k)
    {
        const RendererList& list = input.rendererLists[k];
        // An empty list's visible count is not written, so the caller must have set it to zero
        // beforehand.
        if (list.count != 0)
            visibleLists[k].count = CullRange(visibleLists[k].indices, list, 0, list.count, input);
    }
    return true;
}

namespace
{
// The three tests of a range job in one pass over [first, last), the same answers as the
// entry, frustum and distance filters one after the other. Every test runs on every entry
// and the survivor count grows by the combined answer, so visibility costs no mispredicted
// branch. Groups and Mode are the packed group count and the distance mode, fixed per list.
template <int Groups, int Mode>
uint64_t CullRangeInOnePass(int32_t* out, const RendererList& list, uint64_t first, uint64_t last,
                            const SceneCullInput& input)
{
    // Built once per range, outside the loop, and shared by every box test.
    const PackedBoxTester frustum(input.packedPlanes, input.packedPlaneCount);
    const uint32_t layerMask = input.layerMask;
    const float* values = input.layerCullValues;
    const Vector3f origin = input.distanceOrigin;
    // The zero vector only avoids reading a sixth plane that does not exist; CullRangeForGroups
    // never picks the planar loop in that case.
    const Vector3f m = input.planeCount >= 6 ? input.cullingPlanes[5].normal : Vector3f(0, 0, 0);
    const Vector3f absM(std::fabs(m.x), std::fabs(m.y), std::fabs(m.z));
    const RendererEntry* entries = list.entries;
    const AABB* bounds = list.bounds;
    uint64_t count = 0;
    for (uint64_t i = first; i < last; ++i)
    {
        const RendererEntry& entry = entries[i];
        const AABB& box = bounds[i];
        const uint32_t layer = uint32_t(entry.layer) & 31u;
        // Single ampersands evaluate all three conditions without branching, which is fine because
        // none depends on another having passed.
        bool keep = (entry.renderer != nullptr) & (entry.pendingRemoval == 0) & (((layerMask >> layer) & 1u) != 0);
        if (entry.lodMask != 0)
            keep = keep && LodPasses(entry, input);
        keep &= frustum.Passes<Groups>(box);
        if constexpr (Mode == kCullDistanceSpherical)
        {
            const float value = values[layer];
            keep &= (value == 0.0f) | !(SqrMagnitude(box.m_Center - origin) > value * value);
        }
        else if constexpr (Mode == kCullDistancePlanar)
            keep &= Dot(m, box.m_Center) + values[layer] + Dot(absM, box.m_Extent) >= 0.0f;
        // The index is stored before the verdict counts, and a rejected one is overwritten by the
        // next entry. The array therefore needs a slot for every entry in the range, not just for
        // survivors.
        out[count] = int32_t(i);
        count += keep ? 1 : 0;
    }
    return count;
}

template <int Groups>
uint64_t CullRangeForGroups(int32_t* out, const RendererList& list, uint64_t first, uint64_t last,
                            const SceneCullInput& input)
{
    switch (input.distanceMode)
    {
    case kCullDistanceSpherical:
        return CullRangeInOnePass<Groups, kCullDistanceSpherical>(out, list, first, last, input);
    case kCullDistancePlanar:
        if (input.planeCount >= 6)
            return CullRangeInOnePass<Groups, kCullDistancePlanar>(out, list, first, last, input);
        // Matches RendererDistancePasses, which also keeps everything when the sixth plane is
        // absent.
        return CullRangeInOnePass<Groups, kCullDistanceNone>(out, list, first, last, input);
    default:
        return CullRangeInOnePass<Groups, kCullDistanceNone>(out, list, first, last, input);
    }
}
} // namespace

uint64_t CullRange(int32_t* out, const RendererList& list, uint64_t first, uint64_t last, const SceneCullInput& input)
{
    // Planes are packed in fours, so a count of 8 selects the two-group loop; a quotient of three
    // or more shares the last one.
    switch (input.packedPlaneCount / 4)
    {
    case 0:
        return CullRangeForGroups<0>(out, list, first, last, input);
    case 1:
        return CullRangeForGroups<1>(out, list, first, last, input);
    case 2:
        return CullRangeForGroups<2>(out, list, first, last, input);
    default:
        return CullRangeForGroups<3>(out, list, first, last, input);
    }
}

void CullRendererRange(void* payload, unsigned rangeIndex)
{
    RendererCullJob& job = *static_cast<RendererCullJob*>(payload);
    JobRange& range = job.ranges[rangeIndex];
    // The range's count goes in as the number of entries to test and comes back as the number that
    // survived. Its start stays unchanged, since the join needs it to find the slice.
    range.count = CullRange(job.output->indices + range.start, *job.list, range.start, range.start + range.count,
                            *job.input);
}

uint64_t JoinRanges(int32_t* indices, JobRange* ranges, int rangeCount)
{
    if (rangeCount <= 0)
        return 0;
    uint64_t total = ranges[0].count;
    for (int r = 1; r < rangeCount; ++r)
    {
        // Ranges must be in ascending order with the first starting at 0. Starts 0, 256, 512 with
        // counts 100, 0, 50 move the last 50 indices to position 100 and return 150. Source and
        // destination can overlap, hence memmove.
        if (ranges[r].count != 0 && ranges[r].start != total)
            std::memmove(indices + total, indices + ranges[r].start, ranges[r].count * sizeof(int32_t));
        total += ranges[r].count;
    }
    return total;
}

void JoinRendererRanges(void* payload)
{
    RendererCullJob* job = static_cast<RendererCullJob*>(payload);
    // The list's count becomes valid only here; until then its survivors lie scattered across the
    // slices.
    job->output->count = JoinRanges(job->output->indices, job->ranges, job->rangeCount);
    job->~RendererCullJob();
    LabelFree(job, kMemTempJobAlloc);
}

void GatherVisibleRenderers(void* payload)
{
    CullOutput& output = *static_cast<CullOutput*>(payload);
    const SceneCullInput& input = output.cullInput;
    bool kindWanted[kRendererKindCount];
    // Listeners are looked up once per kind, so renderers of a kind nobody listens to are not
    // collected.
    for (int k = 0; k < kRendererKindCount; ++k)
        kindWanted[k] = EngineEventHooks::Instance().visibleRenderersOfKind[k].Count() != 0;

    // One allocation for all the lists: growing list by list moved the records gathered so far.
    size_t visibleCount = output.visibleRenderers.size();
    for (int k = 0; k < kRendererListCount; ++k)
        visibleCount += output.visibleLists[k].count;
    output.visibleRenderers.reserve(visibleCount);
    for (int k = 0; k < kRendererListCount; ++k)
    {
        const RendererList& list = input.rendererLists[k];
        const VisibleIndexList& visible = output.visibleLists[k];
        for (uint64_t i = 0; i < visible.count; ++i)
        {
            const RendererEntry& entry = list.entries[visible.indices[i]];
            BaseRenderer* renderer = entry.renderer;
            if (entry.willRender != 0)
                output.willRenderRenderers.push_back(renderer);
            uint8_t kind = renderer->GetRendererType();
            if (kind < kRendererKindCount && kindWanted[kind])
                output.kindRenderers[kind].push_back(renderer);
            VisibleRendererRecord& record = output.visibleRenderers.push_back();
            record.renderer = renderer;
            record.lodFade = 0.0f;
            if (entry.lodMask != 0 && input.lodData != nullptr && entry.lodManager < input.lodRecordCount)
            {
                const LODComputeResult& lod = input.lodData[entry.lodManager];
                // The masks pointer and group number are not checked again, because culling lets
                // an entry with a LOD mask through only after LodPasses has checked both.
                record.lodFade =
                    LODGroupManager::RendererFadeValue(entry.lodGroup, uint8_t(entry.lodMask), lod.masks, lod.fades);
            }
        }
    }
}
