/*
 * Chooses the passes the vertex-lit path draws and compares pass entries for its opaque and
 * transparent sorts. Both comparators reach the render objects through entryIndex, fill an array
 * of three-way results from the most to the least significant key, and let the first non-zero
 * result decide; a minus sign reverses that key. Nothing is stored between calls, so the order
 * depends only on the context and the two entries.
 */
#include "Runtime/Rendering/VertexLitLoop.h"

#include "Runtime/Rendering/Material.h"

#include <cstring>

namespace
{
// Keeps the sign and the top seven exponent bits, so a bucket spans a factor of four: 2.0 up to
// just under 8.0 gives 64, and 8.0 gives 65. Negative values start at 128 and grow with magnitude:
// -1.0 gives 191, -2.0 and -3.0 both give 192.
uint32_t DistanceBucket(float distance)
{
    uint32_t bits = 0;
    // The bits are copied because reading a float through an integer pointer would break the
    // aliasing rules.
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

// An entry without a material sorts as ID 0, between negative and positive instance IDs.
int32_t MaterialID(const RenderObjectEntry& entry) { return entry.material != nullptr ? entry.material->GetInstanceID() : 0; }

// -1, 0 or 1 for ascending order.
template <class T>
int Compare(T a, T b)
{
    // Compares instead of subtracting: with unsigned keys 1 - 2 would wrap to a large positive
    // number and reverse the order.
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

bool VertexLitPassAccepted(uint32_t options, uint32_t required, int kind, bool lightmapped, bool rgbm)
{
    // Every required bit must be set in options: required 6 with options 2 leaves 4 and rejects
    // the pass. Kinds outside 0 to 3 stop here too, so the default case below is reached only by
    // kPassKindAlways.
    if ((required & ~options) != 0 || kind < kPassKindAlways || kind > kPassKindVertexLMRGBM)
        return false;
    switch (kind)
    {
    case kPassKindVertex:
        return !lightmapped;
    case kPassKindVertexLM:
        return lightmapped && !rgbm;
    case kPassKindVertexLMRGBM:
        return lightmapped && rgbm;
    default:
        return true;
    }
}

// Grouping by lightmap, batch and material happens inside a coarse distance bucket, and the exact
// distance only breaks ties after them. For negative distances both distance keys agree: -1
// (bucket 191) precedes -2 (192), which precedes -3 in the same bucket.
bool VertexLitOpaqueLess(const PassSortContext& context, const PassEntry& a, const PassEntry& b)
{
    const RenderObjectEntry& ea = context.entries[a.entryIndex];
    const RenderObjectEntry& eb = context.entries[b.entryIndex];
    const int order[] = {
        Compare(ea.layeringKey, eb.layeringKey),
        Compare(ea.queue, eb.queue),
        -Compare(a.passWord & kVertexLitFirstPass, b.passWord & kVertexLitFirstPass),
        context.distanceFlag ? Compare(DistanceBucket(ea.sortDistance), DistanceBucket(eb.sortDistance)) : 0,
        Compare(ea.lightmapIndices & 0xFFFFu, eb.lightmapIndices & 0xFFFFu),
        Compare(ea.staticBatchKey, eb.staticBatchKey),
        Compare(MaterialID(ea), MaterialID(eb)),
        Compare(a.passWord & 0xFFu, b.passWord & 0xFFu),
        -Compare(ea.sortDistance, eb.sortDistance),
        -Compare(ea.rendererSortValue, eb.rendererSortValue),
        Compare(a.entryIndex, b.entryIndex),
    };
    for (const int c : order)
        if (c != 0)
            return c < 0;
    // Reached when all keys are equal, as when an entry is compared with itself; a sort needs
    // false here for a strict ordering.
    return false;
}

// The exact distance comes before the batch and material keys, because blended results depend on
// draw order and grouping must not change it. The first-pass bit follows the material index, so it
// only separates passes that tie on distance, renderer value and material slot.
bool VertexLitTransparentLess(const PassSortContext& context, const PassEntry& a, const PassEntry& b)
{
    const RenderObjectEntry& ea = context.entries[a.entryIndex];
    const RenderObjectEntry& eb = context.entries[b.entryIndex];
    const int order[] = {
        Compare(ea.layeringKey, eb.layeringKey),
        Compare(ea.queue, eb.queue),
        Compare(ea.sortDistance, eb.sortDistance),
        Compare(ea.rendererSortValue, eb.rendererSortValue),
        Compare(ea.materialIndex, eb.materialIndex),
        -Compare(a.passWord & kVertexLitFirstPass, b.passWord & kVertexLitFirstPass),
        Compare(ea.lightmapIndices & 0xFFFFu, eb.lightmapIndices & 0xFFFFu),
        Compare(ea.staticBatchKey, eb.staticBatchKey),
        Compare(MaterialID(ea), MaterialID(eb)),
        Compare(a.passWord & 0xFFu, b.passWord & 0xFFu),
        Compare(a.entryIndex, b.entryIndex),
    };
    for (const int c : order)
        if (c != 0)
            return c < 0;
    return false;
}
