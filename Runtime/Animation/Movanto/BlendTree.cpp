/*
 * Turns the current animator parameters into the weighted list of clips that a blend tree plays,
 * along with the blended duration. Evaluation walks the node array once from the root: each blend
 * node works out its children's weights in a shared scratch array, multiplies them by its own
 * weight and hands them down, and clip nodes with a positive weight become output leaves. Because
 * weights flow forward in that single pass, a child must sit later in the array than its parent.
 * The workspace's scratch arrays are overwritten from node to node, so one workspace serves one
 * evaluation at a time. The create and destroy functions own the buffers, which must be sized for
 * the tree before it is evaluated.
 */
#include "Runtime/Animation/Movanto/BlendTree.h"

#include "Runtime/Animation/AnimationClip.h"

#include <cmath>

namespace movanto
{
namespace
{
// The block is aligned to 4 bytes, so T must not need a stricter alignment.
template <class T>
T* AllocateBlendArray(memory::Allocator& allocator, uint32_t count)
{
    return static_cast<T*>(memory::AllocateZeroed(allocator, sizeof(T) * count, 4));
}

// The float parameter of that id; false when no value has it.
bool BlendParameterValue(const BlendTreeInput& input, uint32_t id, float* value)
{
    // The lookup takes two steps: the id finds a description, and the description's m_Index finds
    // the slot among the floats. On failure *value is left untouched, so callers set it to 0
    // first.
    const int32_t index = FindValueIndex(input.m_Constant, id);
    if (index < 0 || input.m_Values == nullptr)
        return false;
    const ValueDescription& description = input.m_Constant->m_Descriptions[static_cast<uint32_t>(index)];
    if (description.m_Index >= input.m_Values->m_FloatCount)
        return false;
    *value = input.m_Values->m_FloatValues[description.m_Index];
    return true;
}

// Linear blend between the two thresholds around x; thresholds must be in ascending order. For
// thresholds 0, 1, 3 and x = 2, child 0 gets 0 because its right neighbour 1 is still below x,
// child 1 gets (2 - 3) / (1 - 3) = 0.5 and child 2 gets (2 - 1) / (3 - 1) = 0.5.
void Weights1d(const Blend1dData& data, float* weights, float x)
{
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const float* t = data.m_ChildThresholdArray.Get();
    // Clamping to the end thresholds gives the first or last child the full weight outside the
    // range instead of extrapolating.
    if (x < t[0])
        x = t[0];
    if (x > t[n - 1])
        x = t[n - 1];
    for (uint32_t i = 0; i < n; ++i)
    {
        const float v = t[i];
        float b;
        if (x >= v)
        {
            if (i == n - 1)
            {
                weights[i] = 1.0f;
                continue;
            }
            // b is the neighbour on the side where x lies. If x is beyond that neighbour too, this
            // child is not part of the surrounding pair.
            b = t[i + 1];
            if (b < x)
            {
                weights[i] = 0.0f;
                continue;
            }
        }
        else
        {
            if (i == 0)
            {
                weights[i] = 1.0f;
                continue;
            }
            b = t[i - 1];
            if (b > x)
            {
                weights[i] = 0.0f;
                continue;
            }
        }
        // The weight is 1 at the child's own threshold and falls to 0 at the neighbour's. Equal
        // thresholds would divide by zero, so they give 1.
        weights[i] = v - b == 0.0f ? 1.0f : (x - b) / (v - b);
    }
}

// An exact test for the zero vector, which has no direction. The callers use it to avoid dividing
// by a zero length.
bool AtBlendOrigin(BlendVector2 v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

float VectorLength2(BlendVector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Finds the closest child direction on each side of the point, writes the point as a combination
// of those two positions and gives the remainder to the child at the origin. With children (1, 0),
// (0, 1) and the origin, the point (0.25, 0.5) gives weights 0.25, 0.5 and 0.25.
void WeightsNearestDirections(const Blend2dData& data, float* weights, float x, float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    const BlendVector2* c = data.m_ChildPositionArray.Get();
    if (n == 0 || c == nullptr)
        return;
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 0.0f;
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    const BlendVector2 p{x, y};
    // A point at the origin has no direction to compare, so the child placed there takes
    // everything, or all children share equally if there is none.
    if (AtBlendOrigin(p))
    {
        for (uint32_t i = 0; i < n; ++i)
            if (AtBlendOrigin(c[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / static_cast<float>(n);
        return;
    }
    int32_t centre = -1;
    int32_t left = -1;
    int32_t right = -1;
    // A score is never below minus the point's length, so for points shorter than 100000 the first
    // candidate on a side replaces this start value.
    float leftScore = -100000.0f;
    float rightScore = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (AtBlendOrigin(c[i]))
        {
            if (centre >= 0)
            {
                // Two children at the origin: nothing can be decided.
                for (uint32_t k = 0; k < n; ++k)
                    weights[k] = 0.0f;
                return;
            }
            centre = static_cast<int32_t>(i);
            continue;
        }
        const float length = VectorLength2(c[i]);
        const BlendVector2 u{c[i].x / length, c[i].y / length};
        // The dot product with the unit direction ranks children by angle alone, not by distance.
        // The sign of the cross product tells on which side of the child the point lies; a child
        // exactly in line counts as right.
        const float score = u.x * x + u.y * y;
        const float side = u.x * y - u.y * x;
        if (side > 0.0f)
        {
            if (score > leftScore)
            {
                leftScore = score;
                left = static_cast<int32_t>(i);
            }
        }
        else if (score > rightScore)
        {
            rightScore = score;
            right = static_cast<int32_t>(i);
        }
    }
    // With a child on one side only, r stays 1 and the whole weight goes to the centre child, or
    // evenly to all children without one.
    float r = 1.0f;
    if (left >= 0 && right >= 0)
    {
        const BlendVector2 a = c[left];
        const BlendVector2 b = c[right];
        // Cramer's rule for point = s * a + t * b; r is what is left of a total weight of 1.
        const float det = a.x * b.y - a.y * b.x;
        float s = (b.y * x - b.x * y) / det;
        float t = (a.x * y - a.y * x) / det;
        r = 1.0f - s - t;
        // The point lies beyond the line joining the two children, so the pair is scaled back to a
        // sum of 1. For (1, 1) with children (1, 0) and (0, 1), s = t = 1 and r = -1 become 0.5,
        // 0.5 and 0.
        if (r < 0.0f)
        {
            r = 0.0f;
            const float sum = s + t;
            s /= sum;
            t /= sum;
        }
        else if (r > 1.0f)
        {
            r = 1.0f;
            s = 0.0f;
            t = 0.0f;
        }
        weights[left] = s;
        weights[right] = t;
    }
    // Without a centre child the remainder is added on top of the pair's weights, which is why
    // this loop adds and why the weights were zeroed at the start.
    if (centre >= 0)
        weights[centre] = r;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += r / static_cast<float>(n);
}

// Scales the weights to a sum of 1. If nothing is positive in total, every child gets 1 / n, so
// the result still sums to 1.
void NormaliseBlendWeights(float* weights, uint32_t n)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = sum > 0.0f ? weights[i] / sum : 1.0f / static_cast<float>(n);
}

// Each child starts from start(i) and takes the smallest influence of its neighbours; one at or
// below 0 (below 0 without zeroInclusive) ends the child at weight 0. Then normalised.
template <class Start, class Influence>
void GradientBandWeights(uint32_t n, const BlendNeighbourList* neighbours, float* weights, bool zeroInclusive, Start start,
                 Influence influence)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = start(i);
        const BlendNeighbourList& list = neighbours[i];
        const uint32_t* js = list.m_NeighbourArray.Get();
        for (uint32_t k = 0; k < list.m_Count; ++k)
        {
            const float h = influence(i, js[k]);
            // A negative influence must not become a weight. A zero influence yields weight 0 with
            // either setting, since the minimum below would also take it; the flag just ends the
            // loop sooner.
            if (h < 0.0f || (zeroInclusive && h == 0.0f))
            {
                w = 0.0f;
                break;
            }
            if (h < w)
                w = h;
        }
        weights[i] = w;
    }
    NormaliseBlendWeights(weights, n);
}

// Gradient band in angle and length instead of x and y. pairs needs room for n entries, and the
// vector and factor tables hold n * n entries. If an array is missing, the weights are left as
// they were.
void WeightsPolarGradientBand(const Blend2dData& data, BlendVector2* pairs, float* weights, float x, float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    const BlendVector2* c = data.m_ChildPositionArray.Get();
    const float* m = data.m_ChildMagnitudeArray.Get();
    const BlendVector2* vectors = data.m_ChildPairVectorArray.Get();
    const float* factors = data.m_ChildPairFactorArray.Get();
    const BlendNeighbourList* neighbours = data.m_ChildNeighbourListArray.Get();
    if (n == 0 || c == nullptr || m == nullptr || vectors == nullptr || factors == nullptr || neighbours == nullptr)
        return;
    const BlendVector2 p{x, y};
    const float pLength = VectorLength2(p);
    const float pi = 3.14159265358979f;
    for (uint32_t i = 0; i < n; ++i)
    {
        float angle = 0.0f;
        if (!AtBlendOrigin(p) && !AtBlendOrigin(c[i]))
        {
            float cosine = (c[i].x * x + c[i].y * y) / (pLength * VectorLength2(c[i]));
            // Rounding can push the cosine slightly past 1 or -1, where acos returns NaN.
            cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
            angle = std::acos(cosine);
            // acos gives only the size of the angle; the cross product supplies its sign, negative
            // when the point lies clockwise from the child.
            if (c[i].x * y - c[i].y * x < 0.0f)
                angle = -angle;
        }
        // All pairs must be filled before the weights are computed, because the influence of child
        // j on child i can read the entry of j as well.
        pairs[i] = BlendVector2{angle, pLength - m[i]};
    }
    // The start value falls with the angle to the point: 1 in the same direction, 0.5 at a right
    // angle, 0 directly opposite.
    GradientBandWeights(n, neighbours, weights, /*zeroInclusive*/ true, [&](uint32_t i) { return 1.0f - std::fabs(pairs[i].x) / pi; },
                [&](uint32_t i, uint32_t j) {
                    // Pair tables are indexed with the neighbour j as the row and the child i as
                    // the column.
                    const BlendVector2 v = vectors[j * n + i];
                    const float s = (pLength - m[i]) * factors[j * n + i];
                    float a;
                    float b;
                    // The stored angle v.x needs a direction for both children and for the point.
                    // Where one sits at the origin, the angles measured to the point stand in, or
                    // a and b are made equal so that they match in angle.
                    if (AtBlendOrigin(c[i]))
                    {
                        a = pairs[j].x;
                        b = pairs[i].x;
                    }
                    else if (AtBlendOrigin(c[j]))
                    {
                        a = pairs[i].x;
                        b = pairs[i].x;
                    }
                    else if (v.x == 0.0f || AtBlendOrigin(p))
                    {
                        a = v.x;
                        b = v.x;
                    }
                    else
                    {
                        a = v.x;
                        b = pairs[i].x;
                    }
                    // One minus the projection of (b, s) on (a, v.y), as a fraction of that
                    // vector's length: 1 at child i and 0 at neighbour j. With a = 1, b = 0.25 and
                    // v.y = 0 the influence is 0.75.
                    return 1.0f - (a * b + v.y * s) / (a * a + v.y * v.y);
                });
}

// Works on plain offsets from each child to the point, so distance counts as well as direction.
// pairs needs room for n entries.
void WeightsCartesianGradientBand(const Blend2dData& data, BlendVector2* pairs, float* weights, float x, float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    const BlendVector2* c = data.m_ChildPositionArray.Get();
    const BlendVector2* vectors = data.m_ChildPairVectorArray.Get();
    const float* factors = data.m_ChildPairFactorArray.Get();
    const BlendNeighbourList* neighbours = data.m_ChildNeighbourListArray.Get();
    if (n == 0 || c == nullptr || vectors == nullptr || factors == nullptr || neighbours == nullptr)
        return;
    for (uint32_t i = 0; i < n; ++i)
        pairs[i] = BlendVector2{x - c[i].x, y - c[i].y};
    GradientBandWeights(n, neighbours, weights, /*zeroInclusive*/ false, [](uint32_t) { return 1.0f; },
                [&](uint32_t i, uint32_t j) {
                    if (j == i)
                        return 1.0f; // a child is not its own neighbour
                    const BlendVector2 v = vectors[j * n + i];
                    // The factor scales the projection of the offset on the pair vector. An offset
                    // (0.5, 0) with vector (2, 0) and factor 0.25 gives 1 - 1 * 0.25 = 0.75.
                    return 1.0f - (pairs[i].x * v.x + pairs[i].y * v.y) * factors[j * n + i];
                });
}
} // namespace

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator)
{
    auto* input = static_cast<BlendTreeInput*>(allocator.Allocate(sizeof(BlendTreeInput), 8));
    input->m_Constant = nullptr;
    input->m_Values = nullptr;
    return input;
}

// Releases the struct alone; the constant and the values it points to belong to someone else.
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator)
{
    memory::Release(allocator, input);
}

// leafCapacity must cover every clip node that can have a positive weight at once, since
// evaluation appends one leaf for each.
BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCapacity, memory::Allocator& allocator)
{
    auto* output = static_cast<BlendTreeOutput*>(allocator.Allocate(sizeof(BlendTreeOutput), 8));
    output->m_Leaves = AllocateBlendArray<BlendLeafOutput>(allocator, leafCapacity);
    output->m_Capacity = leafCapacity;
    output->m_Duration = 0.0f;
    for (uint32_t i = 0; i < leafCapacity; ++i)
        output->m_Leaves[i] = BlendLeafOutput{0.0f, 0, 1.0f, 0, 0.0f, i};
    return output;
}

// Accepts null. The leaves go first, because their pointer is stored in the output itself.
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    memory::Release(allocator, output->m_Leaves);
    allocator.Deallocate(output);
}

// nodeCapacity must be at least the tree's node count: node weights are indexed by node, while the
// two child arrays hold the children of one node at a time.
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCapacity, memory::Allocator& allocator)
{
    auto* workspace = static_cast<BlendTreeWorkspace*>(allocator.Allocate(sizeof(BlendTreeWorkspace), 8));
    workspace->m_NodeWeights = AllocateBlendArray<float>(allocator, nodeCapacity);
    workspace->m_ChildWeights = AllocateBlendArray<float>(allocator, nodeCapacity);
    workspace->m_ChildPairs = AllocateBlendArray<BlendVector2>(allocator, nodeCapacity);
    workspace->m_Capacity = nodeCapacity;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    memory::Release(allocator, workspace->m_ChildPairs);
    memory::Release(allocator, workspace->m_ChildWeights);
    memory::Release(allocator, workspace->m_NodeWeights);
    allocator.Deallocate(workspace);
}

// Stop time minus start time, or 0 when the table, the entry or the clip data is missing. Such a
// clip still plays its part in the weights but adds nothing to the duration.
float ClipTableLength(const ClipBindingSet* clipTable, uint32_t index)
{
    if (clipTable == nullptr || index >= clipTable->m_ClipCount)
        return 0.0f;
    const ClipMotionConstant* clip = ClipMovantoData(clipTable->m_Clips[index].m_Clip);
    return clip != nullptr ? clip->stopTime - clip->startTime : 0.0f;
}

// Only the two gradient bands use the workspace, for their pairs. A missing data block or an
// unknown type leaves childWeights unchanged.
void ComputeBlendNodeWeights(const BlendNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x,
                             float y)
{
    switch (node.m_BlendType)
    {
    case kBlend1d:
        if (const Blend1dData* data = node.m_Blend1dData.Get())
            Weights1d(*data, childWeights, x);
        break;
    case kBlendSimpleDirectional2d:
        if (const Blend2dData* data = node.m_Blend2dData.Get())
            WeightsNearestDirections(*data, childWeights, x, y);
        break;
    case kBlendPolarGradientBand2d:
        if (const Blend2dData* data = node.m_Blend2dData.Get())
            WeightsPolarGradientBand(*data, workspace.m_ChildPairs, childWeights, x, y);
        break;
    case kBlendCartesianGradientBand2d:
        if (const Blend2dData* data = node.m_Blend2dData.Get())
            WeightsCartesianGradientBand(*data, workspace.m_ChildPairs, childWeights, x, y);
        break;
    // EvaluateBlendTree fills direct weights itself from one parameter per child and does not come
    // here for them.
    case kBlendDirect:
        if (const BlendDirectData* data = node.m_BlendDirectData.Get())
            for (uint32_t i = 0; i < data->m_ChildCount; ++i)
                childWeights[i] = 0.0f;
        break;
    default:
        break;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const ClipBindingSet* clipTable)
{
    // Only the clip index is reset, so other fields of unused leaves keep old values; a reader
    // must check for -1 first.
    for (uint32_t i = 0; i < output.m_Capacity; ++i)
        output.m_Leaves[i].m_ClipIndex = -1;
    output.m_Duration = 0.0f;
    if (tree.m_NodeCount == 0)
    {
        output.m_Duration = 1.0f;
        return;
    }
    float* nodeWeights = workspace.m_NodeWeights;
    float* childWeights = workspace.m_ChildWeights;
    nodeWeights[0] = 1.0f;
    const OffsetPtr<BlendNodeConstant>* nodes = tree.m_NodeArray.Get();
    uint32_t written = 0;
    uint32_t ordinal = 0;
    float weightSum = 0.0f;
    float duration = 0.0f;
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
    {
        const BlendNodeConstant& node = *nodes[i].Get();
        // Already set by the parent, as long as the parent comes earlier in the array.
        const float w = nodeWeights[i];
        if (node.m_ClipIndex != kNoClip)
        {
            // Leaves without weight are skipped in the output but still counted. If only the
            // second of two clip nodes has weight, it is written to slot 0 with ordinal 1.
            if (w > 0.0f)
            {
                BlendLeafOutput& leaf = output.m_Leaves[written++];
                leaf.m_Weight = w;
                leaf.m_ClipIndex = static_cast<int32_t>(node.m_ClipIndex);
                leaf.m_ReciprocalDurationFactor = node.m_DurationFactor != 0.0f ? 1.0f / node.m_DurationFactor : 1.0f;
                leaf.m_CycleOffset = node.m_CycleOffset;
                leaf.m_Mirror = node.m_Mirror;
                leaf.m_LeafOrdinal = ordinal;
                // The absolute value lets a negative factor lengthen the blend like a positive
                // one. A 2 second clip with factor 0.5 at weight 0.25 adds 0.25.
                duration += std::fabs(ClipTableLength(clipTable, node.m_ClipIndex) * node.m_DurationFactor) * w;
                weightSum += w;
            }
            ++ordinal;
            continue;
        }
        if (node.m_ChildCount == 0)
            continue;
        if (node.m_BlendType == kBlendDirect)
        {
            const BlendDirectData* data = node.m_BlendDirectData.Get();
            float total = 0.0f;
            const uint32_t count = data != nullptr ? data->m_ChildCount : 0;
            for (uint32_t k = 0; k < count; ++k)
            {
                const uint32_t id = data->m_ChildBlendParameterArray[k];
                float d = 0.0f;
                // A child without a parameter, or whose parameter has no value, counts as 0.
                if (id == kNoParameter || !BlendParameterValue(input, id, &d))
                    d = 0.0f;
                childWeights[k] = d > 0.0f ? d : 0.0f;
                total += d;
            }
            // data cannot be null here, since a total above 1 needs at least one child. Parameters
            // 1 and 3 become 0.25 and 0.75 when normalising is on; totals up to 1 are never scaled
            // up.
            if (total > 1.0f && data->m_NormalizedBlendValues != 0)
                for (uint32_t k = 0; k < count; ++k)
                    childWeights[k] /= total;
        }
        else
        {
            float x = 0.0f;
            float y = 0.0f;
            const bool haveX = BlendParameterValue(input, node.m_BlendParameterID, &x);
            const bool twoDimensional = node.m_BlendType != kBlend1d;
            // A 1D node has no second parameter, so it is not looked up.
            const bool haveY = twoDimensional && BlendParameterValue(input, node.m_BlendParameterYID, &y);
            // Without its parameters a node keeps whatever the child weights hold.
            if (haveX && (!twoDimensional || haveY))
                ComputeBlendNodeWeights(node, workspace, childWeights, x, y);
        }
        const uint32_t* children = node.m_ChildIndices.Get();
        // A leaf's weight is thus the product of the weights along its path: 0.5 under a node of
        // weight 0.5 gives 0.25. The value is assigned, not added, so each node should have a
        // single parent.
        for (uint32_t k = 0; k < node.m_ChildCount; ++k)
            nodeWeights[children[k]] = childWeights[k] * w;
    }
    // With no weighted leaf the duration is 1. A weight sum below 1 is divided out to give a true
    // average: lengths 2 and 4 at weights 0.25 each sum to 1.5, and 1.5 / 0.5 = 3.
    if (weightSum == 0.0f)
        duration = 1.0f;
    else if (weightSum > 0.0f && weightSum < 1.0f)
        duration /= weightSum;
    output.m_Duration = duration;
}
} // namespace movanto
