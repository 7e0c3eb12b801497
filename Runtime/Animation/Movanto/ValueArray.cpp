/*
 * Creates, copies, masks and blends animated values kept in one packed array per value type, where
 * a description gives each value its type and its index in that type's array. Group sizes come
 * from a ValueArrayConstant, so values, masks and weights made from the same constant line up
 * index by index. A weighted blend starts from a cleared accumulator mask, runs
 * AccumulateValueArray once per input, then FinishValueArrayBlend; the result can then go onto an
 * output as a layer. The blends take their counts from the mask they are given, so the other
 * records need groups at least as long. Bools have no mask or weight groups here and move only
 * through the plain and mapped copies.
 */
#include "Runtime/Animation/Movanto/ValueArray.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace movanto
{
namespace
{
// Number of values in each typed group, tallied from a constant's descriptions before the groups
// are allocated.
struct GroupCounts
{
    uint32_t bools = 0, ints = 0, floats = 0, positions = 0, quaternions = 0, scales = 0;
};

// Walks the descriptions once and tallies them by type. A description's m_Index has to stay below
// the tally of its group, because the arrays are sized from these numbers.
GroupCounts CountGroups(const ValueArrayConstant& constant, bool withBools)
{
    GroupCounts counts;
    const ValueDescription* descriptions = constant.m_Descriptions.Get();
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        switch (descriptions[i].m_Type)
        {
        // Triggers are stored with the bools, so two bools and one trigger make a bool group of
        // three. Masks and weights pass withBools as false and get no such group.
        case kBoolType:
        case kTriggerType:
            if (withBools)
                ++counts.bools;
            break;
        case kIntType: ++counts.ints; break;
        case kFloatType: ++counts.floats; break;
        case kPositionType: ++counts.positions; break;
        case kQuaternionType: ++counts.quaternions; break;
        case kScaleType: ++counts.scales; break;
        // A description of some other type, such as one still untyped, takes no room in any group.
        default: break;
        }
    }
    return counts;
}

// Sets a group's count and gives it a zeroed block, so new mask flags read as off and new weights
// as 0.
template <class T>
void AllocateGroup(uint32_t& count, OffsetPtr<T>& values, uint32_t n, size_t alignment, memory::Allocator& allocator)
{
    count = n;
    // An empty group gets no block at all. Its pointer is null, which FreeGroup skips and the
    // counted loops never read.
    if (n == 0)
    {
        values.Set(nullptr);
        return;
    }
    void* block = allocator.Allocate(sizeof(T) * n, alignment);
    if (block != nullptr)
        std::memset(block, 0, sizeof(T) * n);
    values.Set(static_cast<T*>(block));
}

// Releases one group's block. A null pointer, as an empty or never assigned group has, is skipped.
template <class T>
void FreeGroup(OffsetPtr<T>& values, memory::Allocator& allocator)
{
    if (T* block = values.Get())
        allocator.Deallocate(block);
}

// Frees the groups first and the record last, because the group pointers live inside the record.
// It serves values, masks and weights alike; a null record is ignored.
template <class Record>
void FreeGroups(Record* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    FreeGroup(record->m_BoolValues, allocator);
    FreeGroup(record->m_IntValues, allocator);
    FreeGroup(record->m_FloatValues, allocator);
    FreeGroup(record->m_PositionValues, allocator);
    FreeGroup(record->m_QuaternionValues, allocator);
    FreeGroup(record->m_ScaleValues, allocator);
    allocator.Deallocate(record);
}

// Returns a zeroed record, or null when the allocation fails. The zeroing matters beyond tidiness:
// CreateFlagRecord never assigns the bool group, yet FreeGroups still looks at its pointer.
template <class Record>
Record* AllocateRecord(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(Record), 8);
    if (block != nullptr)
        std::memset(block, 0, sizeof(Record));
    return static_cast<Record*>(block);
}

// Masks and weights: one element type for the five groups, no bools.
template <class Record>
Record* CreateFlagRecord(const ValueArrayConstant& constant, size_t elementAlign, memory::Allocator& allocator)
{
    Record* record = AllocateRecord<Record>(allocator);
    if (record == nullptr)
        return nullptr;
    // The counts leave out bools but otherwise match those of CreateValueArray, so index i of a
    // group here belongs to index i of the same group in the values.
    const GroupCounts counts = CountGroups(constant, false);
    AllocateGroup(record->m_IntCount, record->m_IntValues, counts.ints, elementAlign, allocator);
    AllocateGroup(record->m_FloatCount, record->m_FloatValues, counts.floats, elementAlign, allocator);
    AllocateGroup(record->m_PositionCount, record->m_PositionValues, counts.positions, elementAlign, allocator);
    AllocateGroup(record->m_QuaternionCount, record->m_QuaternionValues, counts.quaternions, elementAlign, allocator);
    AllocateGroup(record->m_ScaleCount, record->m_ScaleValues, counts.scales, elementAlign, allocator);
    return record;
}

// The five groups a mask or weights record has (bools never), one call each.
template <class Record, class F>
void ForFlagGroups(Record& record, F f)
{
    f(record.m_IntCount, record.m_IntValues);
    f(record.m_FloatCount, record.m_FloatValues);
    f(record.m_PositionCount, record.m_PositionValues);
    f(record.m_QuaternionCount, record.m_QuaternionValues);
    f(record.m_ScaleCount, record.m_ScaleValues);
}

// The same groups of two masks side by side, counted by the first.
template <class F>
void ForFlagGroupPairs(ValueArrayMask& a, const ValueArrayMask& b, F f)
{
    // The counts of b are not consulted, so each of its groups must hold at least as many elements
    // as the one in a.
    f(a.m_IntCount, a.m_IntValues, b.m_IntValues);
    f(a.m_FloatCount, a.m_FloatValues, b.m_FloatValues);
    f(a.m_PositionCount, a.m_PositionValues, b.m_PositionValues);
    f(a.m_QuaternionCount, a.m_QuaternionValues, b.m_QuaternionValues);
    f(a.m_ScaleCount, a.m_ScaleValues, b.m_ScaleValues);
}

// Writes one value over a whole group. With a count of 0 the pointer is never followed, so it may
// be null.
template <class T>
void FillGroup(uint32_t count, const OffsetPtr<T>& values, T value)
{
    T* v = values.Get();
    for (uint32_t i = 0; i < count; ++i)
        v[i] = value;
}

// Copies the part both groups have: 5 source values into a group of 3 copies 3, and 3 into 5
// leaves the last two as they were.
template <class T>
void CopyGroup(uint32_t sourceCount, const OffsetPtr<T>& source, uint32_t destinationCount, const OffsetPtr<T>& destination)
{
    const uint32_t n = sourceCount < destinationCount ? sourceCount : destinationCount;
    // An empty group's pointer is null, and memcpy must not be handed null even for zero bytes.
    if (n != 0)
        std::memcpy(destination.Get(), source.Get(), sizeof(T) * n);
}

// Copies just the values whose flag is nonzero and leaves the rest of the destination alone.
// Source and mask must both reach count.
template <class T>
void CopyGroupMasked(const OffsetPtr<T>& source, uint32_t count, const OffsetPtr<T>& destination, const OffsetPtr<uint8_t>& mask)
{
    const T* s = source.Get();
    T* d = destination.Get();
    const uint8_t* m = mask.Get();
    for (uint32_t i = 0; i < count; ++i)
        if (m[i] != 0)
            d[i] = s[i];
}

// Copies one value between groups chosen by its type code.
void CopyTypedValue(uint32_t type, const ValueArray& source, uint32_t sourceIndex, ValueArray& destination,
                    uint32_t destinationIndex)
{
    // Both indices are positions inside the type's group, as held in m_Index, not positions in the
    // description list. The caller keeps them in range; a type without a group copies nothing.
    switch (type)
    {
    case kFloatType: destination.m_FloatValues[destinationIndex] = source.m_FloatValues[sourceIndex]; break;
    case kIntType: destination.m_IntValues[destinationIndex] = source.m_IntValues[sourceIndex]; break;
    case kBoolType:
    case kTriggerType: destination.m_BoolValues[destinationIndex] = source.m_BoolValues[sourceIndex]; break;
    case kPositionType: destination.m_PositionValues[destinationIndex] = source.m_PositionValues[sourceIndex]; break;
    case kQuaternionType:
        destination.m_QuaternionValues[destinationIndex] = source.m_QuaternionValues[sourceIndex];
        break;
    case kScaleType: destination.m_ScaleValues[destinationIndex] = source.m_ScaleValues[sourceIndex]; break;
    default: break;
    }
}

// The positions, scales and floats of a blend share their arithmetic; quaternions and integers
// have rules of their own.
template <class T>
void AccumulateLinear(uint32_t count, const OffsetPtr<T>& acc, const OffsetPtr<float>& weights, const OffsetPtr<uint8_t>& accMask,
                      const OffsetPtr<T>& input, const OffsetPtr<uint8_t>& inputMask, float w, T zero)
{
    // The accumulator mask records which values have been started. Old contents of the sums and
    // weights are ignored until a flag is set, so beginning a new blend takes no more than
    // clearing that mask.
    T* a = acc.Get();
    float* wt = weights.Get();
    uint8_t* am = accMask.Get();
    const T* in = input.Get();
    const uint8_t* im = inputMask.Get();
    // Traced for one value: input 2 with w 0.25 gives sum 0.5 and weight 0.25; input 6 with w 0.5
    // then gives sum 3.5 and weight 0.75. An input that does not flag the value changes neither.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (im[i] == 0)
            continue;
        // Held in registers: storing the start and loading it straight back stalls every value.
        float weight = 0.0f;
        T sum = zero;
        if (am[i] == 0)
            am[i] = 1;
        else
        {
            weight = wt[i];
            sum = a[i];
        }
        wt[i] = weight + w;
        a[i] = sum + w * in[i];
    }
}

// Fills the weight missing up to 1 with the default value. Sums whose weight reached 1 or more are
// left as they are and not divided by it, so inputs weighing 1.5 in total stay scaled by 1.5.
template <class T>
void FinishLinear(uint32_t count, const OffsetPtr<T>& acc, const OffsetPtr<uint8_t>& accMask, const OffsetPtr<float>& weights,
                  const OffsetPtr<T>& defaults)
{
    T* a = acc.Get();
    const uint8_t* am = accMask.Get();
    const float* wt = weights.Get();
    const T* d = defaults.Get();
    // With sum 3.5, weight 0.75 and default 10, the missing 0.25 adds 2.5 and the result is 6. A
    // value no input wrote is skipped, since its sum and weight hold nothing meaningful.
    for (uint32_t i = 0; i < count; ++i)
        if (am[i] != 0 && wt[i] < 1.0f)
            a[i] = a[i] + (1.0f - wt[i]) * d[i];
}

// Positions, scales and floats of an additive difference: values − reference, and
// output + w·(sampled − reference).
template <class T>
void SubtractLinear(uint32_t count, const OffsetPtr<T>& reference, const OffsetPtr<T>& values, const OffsetPtr<uint8_t>& mask)
{
    // Works in place: a value of 5 with reference 2 becomes the difference 3, and unflagged values
    // keep their absolute form.
    const T* r = reference.Get();
    T* v = values.Get();
    const uint8_t* m = mask.Get();
    for (uint32_t i = 0; i < count; ++i)
        if (m[i] != 0)
            v[i] = v[i] - r[i];
}

template <class T>
void AddDeltaLinear(uint32_t count, const OffsetPtr<T>& sampled, const OffsetPtr<T>& reference, const OffsetPtr<T>& output,
                    const OffsetPtr<uint8_t>& mask, float w)
{
    // Takes the difference and adds it in one step. With output 10, sampled 5, reference 2 and w
    // 0.5 the output becomes 11.5.
    const T* a = sampled.Get();
    const T* b = reference.Get();
    T* o = output.Get();
    const uint8_t* m = mask.Get();
    for (uint32_t i = 0; i < count; ++i)
        if (m[i] != 0)
            o[i] = o[i] + w * (a[i] - b[i]);
}

// One group of a layer: each value the layer flags is combined with its base (the default while
// no layer has written it, else the output) and is then no longer default.
template <class T, class Combine>
void BlendLayerGroup(uint32_t count, const OffsetPtr<T>& defaults, const OffsetPtr<T>& layer, const OffsetPtr<uint8_t>& layerMask,
                     const OffsetPtr<T>& output, const OffsetPtr<uint8_t>& stillDefault, Combine combine)
{
    const T* d = defaults.Get();
    const T* l = layer.Get();
    const uint8_t* lm = layerMask.Get();
    T* o = output.Get();
    uint8_t* sd = stillDefault.Get();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (lm[i] == 0)
            continue;
        // While the still-default flag is set the output element may hold anything, so the default
        // is the base. The flag has to be read here before the next line clears it; a later layer
        // then builds on this result instead of the default.
        o[i] = combine(sd[i] != 0 ? d[i] : o[i], l[i]);
        sd[i] = 0;
    }
}
} // namespace

// Returns null both for a count of 0 and for a failed allocation. Callers test the pointer and
// then record a count of 0, so a nonzero m_Count means the descriptions exist.
ValueDescription* AllocateValueDescriptions(memory::Allocator& allocator, uint32_t count, size_t alignment)
{
    if (count == 0)
        return nullptr;
    auto* descriptions = static_cast<ValueDescription*>(allocator.Allocate(sizeof(ValueDescription) * count, alignment));
    if (descriptions == nullptr)
        return nullptr;
    // Each record starts untyped, so an entry the caller never fills in adds nothing to the groups
    // made from the constant.
    for (uint32_t i = 0; i < count; ++i)
        descriptions[i] = ValueDescription{0, 0, kUntypedValue, 0};
    return descriptions;
}

// Builds a constant whose values all have one type. If the descriptions cannot be allocated the
// constant is still returned, with a count of 0, so callers that need the values should look at
// m_Count as well as the pointer.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    auto* constant = AllocateRecord<ValueArrayConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    ValueDescription* descriptions = AllocateValueDescriptions(allocator, count, 4);
    constant->m_Count = descriptions != nullptr ? count : 0;
    constant->m_Descriptions.Set(descriptions);
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        descriptions[i].m_Type = type;
        // All values share one group, so the place in the description list is also the index in
        // the group: a count of 3 gives indices 0, 1 and 2.
        descriptions[i].m_Index = i;
    }
    return constant;
}

// Copies a constant into one with room for count descriptions, which may be more or fewer than the
// source has.
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator)
{
    auto* constant = AllocateRecord<ValueArrayConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    ValueDescription* descriptions = AllocateValueDescriptions(allocator, count, 4);
    constant->m_Count = descriptions != nullptr ? count : 0;
    constant->m_Descriptions.Set(descriptions);
    // Going from 3 descriptions to 5 copies 3 and leaves the last two untyped for the caller to
    // fill; going from 5 to 3 drops the last two.
    const uint32_t copied = constant->m_Count < source.m_Count ? constant->m_Count : source.m_Count;
    if (copied != 0)
        std::memcpy(descriptions, source.m_Descriptions.Get(), sizeof(ValueDescription) * copied);
    return constant;
}

// Frees the descriptions before the constant that points to them. The allocator must be the one
// the constant was created with.
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    FreeGroup(constant->m_Descriptions, allocator);
    allocator.Deallocate(constant);
}

// Builds a value array at rest: identity rotations, scales of 1 and zeros elsewhere. It returns
// null when the record itself cannot be allocated.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    auto* values = AllocateRecord<ValueArray>(allocator);
    if (values == nullptr)
        return nullptr;
    const GroupCounts counts = CountGroups(constant, true);
    AllocateGroup(values->m_BoolCount, values->m_BoolValues, counts.bools, 1, allocator);
    AllocateGroup(values->m_IntCount, values->m_IntValues, counts.ints, 4, allocator);
    AllocateGroup(values->m_FloatCount, values->m_FloatValues, counts.floats, 4, allocator);
    // The four-float groups are aligned to 16 bytes, while the bools, integers and floats above
    // need no more than their element size.
    AllocateGroup(values->m_PositionCount, values->m_PositionValues, counts.positions, 16, allocator);
    AllocateGroup(values->m_QuaternionCount, values->m_QuaternionValues, counts.quaternions, 16, allocator);
    AllocateGroup(values->m_ScaleCount, values->m_ScaleValues, counts.scales, 16, allocator);
    // Bools, integers, floats and positions are all zero already.
    FillGroup(values->m_QuaternionCount, values->m_QuaternionValues, QuatIdentity());
    // A scale of 0 would collapse whatever it is applied to, so the zeroed block is overwritten
    // with ones.
    FillGroup(values->m_ScaleCount, values->m_ScaleValues, float4{1.0f, 1.0f, 1.0f, 1.0f});
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    FreeGroups(values, allocator);
}

// Puts an array back to the state CreateValueArray gives it, without allocating. Here the zero
// groups have to be written too, as they may hold values from earlier use.
void ResetValueArray(ValueArray& values)
{
    // The element type is spelled out because the literal 0 is an int, which would clash with the
    // uint8_t deduced from the group.
    FillGroup<uint8_t>(values.m_BoolCount, values.m_BoolValues, 0);
    FillGroup<int32_t>(values.m_IntCount, values.m_IntValues, 0);
    FillGroup(values.m_FloatCount, values.m_FloatValues, 0.0f);
    FillGroup(values.m_PositionCount, values.m_PositionValues, float4{0.0f, 0.0f, 0.0f, 0.0f});
    FillGroup(values.m_QuaternionCount, values.m_QuaternionValues, QuatIdentity());
    FillGroup(values.m_ScaleCount, values.m_ScaleValues, float4{1.0f, 1.0f, 1.0f, 1.0f});
}

// A new mask has all flags at 0. Flags are single bytes, hence the alignment of 1.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    return CreateFlagRecord<ValueArrayMask>(constant, 1, allocator);
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    FreeGroups(mask, allocator);
}

// Sets the flags of all five groups: 0 before a blend starts accumulating, nonzero to let values
// through.
void FillValueArrayMask(ValueArrayMask& mask, uint8_t flag)
{
    ForFlagGroups(mask, [flag](uint32_t count, const OffsetPtr<uint8_t>& flags) { FillGroup(count, flags, flag); });
}

// Counted by the destination, so the source needs groups at least as long.
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForFlagGroupPairs(destination, source, [](uint32_t count, const OffsetPtr<uint8_t>& to, const OffsetPtr<uint8_t>& from) {
        CopyGroup(count, from, count, to);
    });
}

void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& other)
{
    ForFlagGroupPairs(destination, other, [](uint32_t count, const OffsetPtr<uint8_t>& to, const OffsetPtr<uint8_t>& with) {
        uint8_t* d = to.Get();
        const uint8_t* o = with.Get();
        // Any nonzero flag counts as set and the result is exactly 0 or 1, which is the form
        // InvertValueArrayMask needs.
        for (uint32_t i = 0; i < count; ++i)
            d[i] = static_cast<uint8_t>(d[i] != 0 && o[i] != 0);
    });
}

// Needs flags that are exactly 0 or 1. With any other number the subtraction gives another nonzero
// byte, so 2 would become 255 and still read as set.
void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForFlagGroups(mask, [](uint32_t count, const OffsetPtr<uint8_t>& flags) {
        uint8_t* f = flags.Get();
        for (uint32_t i = 0; i < count; ++i)
            f[i] = static_cast<uint8_t>(1 - f[i]);
    });
}

// New weights are all 0, and the alignment of 4 is that of a float.
ValueArrayWeights* CreateValueArrayWeights(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    return CreateFlagRecord<ValueArrayWeights>(constant, 4, allocator);
}

void DestroyValueArrayWeights(ValueArrayWeights* weights, memory::Allocator& allocator)
{
    FreeGroups(weights, allocator);
}

// Gives every value the same weight. At 1 or above, finishing a blend adds no defaults.
void FillValueArrayWeights(ValueArrayWeights& weights, float weight)
{
    ForFlagGroups(weights, [weight](uint32_t count, const OffsetPtr<float>& values) { FillGroup(count, values, weight); });
}

// Copies all six groups, bools included, each up to the shorter of the two counts. Destination
// values past that keep what they had.
void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    CopyGroup(source.m_BoolCount, source.m_BoolValues, destination.m_BoolCount, destination.m_BoolValues);
    CopyGroup(source.m_IntCount, source.m_IntValues, destination.m_IntCount, destination.m_IntValues);
    CopyGroup(source.m_FloatCount, source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues);
    CopyGroup(source.m_PositionCount, source.m_PositionValues, destination.m_PositionCount, destination.m_PositionValues);
    CopyGroup(source.m_QuaternionCount, source.m_QuaternionValues, destination.m_QuaternionCount,
              destination.m_QuaternionValues);
    CopyGroup(source.m_ScaleCount, source.m_ScaleValues, destination.m_ScaleCount, destination.m_ScaleValues);
}

// The map has one entry per destination description: the position of its source description, or -1
// for none. One source value may feed several destinations.
void CopyValuesByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    const ValueDescription* from = sourceConstant.m_Descriptions.Get();
    const ValueDescription* to = destinationConstant.m_Descriptions.Get();
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        const int32_t s = map[i];
        // The test for -1 comes first because s is then used as an index. Types must be equal, so
        // a trigger is not copied into a bool although both live in the same group.
        if (s == -1 || from[s].m_Type != to[i].m_Type)
            continue;
        CopyTypedValue(to[i].m_Type, source, from[s].m_Index, destination, to[i].m_Index);
    }
}

// The same copy driven from the source side: the map has one entry per source description, naming
// a destination description or -1. If two entries name the same destination, the later one stands.
void CopyValuesBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    const ValueDescription* from = sourceConstant.m_Descriptions.Get();
    const ValueDescription* to = destinationConstant.m_Descriptions.Get();
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t d = map[i];
        if (d == -1 || from[i].m_Type != to[d].m_Type)
            continue;
        CopyTypedValue(from[i].m_Type, source, from[i].m_Index, destination, to[d].m_Index);
    }
}

// Copies the flagged values of five groups, counted by the destination. Bools stay as they are
// because a mask has no flags for them.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyGroupMasked(source.m_PositionValues, destination.m_PositionCount, destination.m_PositionValues, mask.m_PositionValues);
    CopyGroupMasked(source.m_QuaternionValues, destination.m_QuaternionCount, destination.m_QuaternionValues,
                    mask.m_QuaternionValues);
    CopyGroupMasked(source.m_ScaleValues, destination.m_ScaleCount, destination.m_ScaleValues, mask.m_ScaleValues);
    CopyGroupMasked(source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues, mask.m_FloatValues);
    CopyGroupMasked(source.m_IntValues, destination.m_IntCount, destination.m_IntValues, mask.m_IntValues);
}

namespace
{
// AccumulateValueArray's groups besides the floats (inline: the blends of floats alone call it for nothing).
[[gnu::always_inline]] inline void AccumulateOtherGroups(ValueArray& accumulator, ValueArrayWeights& weights, ValueArrayMask& accumulatorMask,
                           const ValueArray& input, const ValueArrayMask& inputMask, float w)
{
    const float4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    AccumulateLinear(inputMask.m_PositionCount, accumulator.m_PositionValues, weights.m_PositionValues,
                     accumulatorMask.m_PositionValues, input.m_PositionValues, inputMask.m_PositionValues, w, zero);
    AccumulateLinear(inputMask.m_ScaleCount, accumulator.m_ScaleValues, weights.m_ScaleValues, accumulatorMask.m_ScaleValues,
                     input.m_ScaleValues, inputMask.m_ScaleValues, w, zero);

    float4* q = accumulator.m_QuaternionValues.Get();
    float* qw = weights.m_QuaternionValues.Get();
    uint8_t* qm = accumulatorMask.m_QuaternionValues.Get();
    const float4* qin = input.m_QuaternionValues.Get();
    const uint8_t* qim = inputMask.m_QuaternionValues.Get();
    // Follows the steps of AccumulateLinear, with one addition: each input is aligned to the
    // running sum before it is added.
    for (uint32_t i = 0; i < inputMask.m_QuaternionCount; ++i)
    {
        if (qim[i] == 0)
            continue;
        float weight = 0.0f;
        float4 sum = zero;
        if (qm[i] == 0)
            qm[i] = 1;
        else
        {
            weight = qw[i];
            sum = q[i];
        }
        qw[i] = weight + w;
        // A quaternion and its negation stand for the same rotation, so inputs of opposite sign
        // could cancel each other in a plain sum. The sum loses unit length here and gets it back
        // in FinishOtherGroups.
        q[i] = sum + w * QuatAlign(qin[i], sum);
    }

    int32_t* n = accumulator.m_IntValues.Get();
    float* nw = weights.m_IntValues.Get();
    uint8_t* nm = accumulatorMask.m_IntValues.Get();
    const int32_t* nin = input.m_IntValues.Get();
    const uint8_t* nim = inputMask.m_IntValues.Get();
    for (uint32_t i = 0; i < inputMask.m_IntCount; ++i)
    {
        if (nim[i] == 0)
            continue;
        if (nm[i] == 0)
        {
            // Starting at -1 lets the first input win even with weight 0. For integers this slot
            // keeps the largest weight seen, not a total.
            nw[i] = -1.0f;
            n[i] = 0;
            nm[i] = 1;
        }
        // The heaviest input wins; among equal weights the earliest.
        if (w > nw[i])
        {
            nw[i] = w;
            n[i] = nin[i];
        }
    }
}

// FinishValueArrayBlend's groups besides the floats.
[[gnu::always_inline]] inline void FinishOtherGroups(ValueArray& accumulator, const ValueArrayMask& accumulatorMask, const ValueArrayWeights& weights,
                       const ValueArray* defaults)
{
    float4* q = accumulator.m_QuaternionValues.Get();
    const uint8_t* qm = accumulatorMask.m_QuaternionValues.Get();
    // Without defaults a blend short of full weight keeps its partial sums, and the quaternions
    // are just normalized. Integers need no finishing, as they already hold the winning input.
    if (defaults != nullptr)
    {
        FinishLinear(accumulatorMask.m_PositionCount, accumulator.m_PositionValues, accumulatorMask.m_PositionValues,
                     weights.m_PositionValues, defaults->m_PositionValues);
        FinishLinear(accumulatorMask.m_ScaleCount, accumulator.m_ScaleValues, accumulatorMask.m_ScaleValues,
                     weights.m_ScaleValues, defaults->m_ScaleValues);
        const float* qw = weights.m_QuaternionValues.Get();
        const float4* qd = defaults->m_QuaternionValues.Get();
        // The default's share is aligned to the sum for the same reason as the inputs were. It
        // must go in before the normalization below, while the sum is still in proportion to its
        // weight.
        for (uint32_t i = 0; i < accumulatorMask.m_QuaternionCount; ++i)
            if (qm[i] != 0 && qw[i] < 1.0f)
                q[i] = q[i] + QuatAlign((1.0f - qw[i]) * qd[i], q[i]);
    }
    // Runs with or without defaults, and also for weights above 1, so each written rotation ends
    // at unit length.
    for (uint32_t i = 0; i < accumulatorMask.m_QuaternionCount; ++i)
        if (qm[i] != 0)
            q[i] = QuatNormalize(q[i]);
}

// The float group of FinishValueArrayBlend (blend) then AccumulateValueArray (blend into the
// accumulator) in one pass, four lanes at a time, each lane with the scalar form's operations.
void FinishAccumulateFloats(uint32_t count, float* b, const uint8_t* bm, const float* bw, const float* d, float* a, float* wt,
                            uint8_t* am, float w)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 weight = _mm_set1_ps(w);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128i zero = _mm_setzero_si128();
    const __m128i started = _mm_set1_epi8(1);
    // Four flags as four lanes, all ones where the flag is 0.
    auto unset = [&](__m128i flags) {
        // Each flag byte is widened to 32 bits by interleaving with zeros and then compared with
        // 0. Flags 1, 0, 0, 1 give a mask set in lanes 1 and 2.
        return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_unpacklo_epi16(_mm_unpacklo_epi8(flags, zero), zero), zero));
    };
    auto load4 = [](const uint8_t* flags) {
        int32_t bytes;
        // Reads exactly four flags, and memcpy allows any address, since a flag array has no more
        // than byte alignment.
        std::memcpy(&bytes, flags, sizeof(bytes));
        return _mm_cvtsi32_si128(bytes);
    };
    auto select = [](__m128 where, __m128 yes, __m128 no) { return _mm_or_ps(_mm_and_ps(where, yes), _mm_andnot_ps(where, no)); };
    // Handles whole blocks of four: with a count of 10 this loop covers 0 to 7 and the scalar loop
    // below does 8 and 9.
    for (; i + 4 <= count; i += 4)
    {
        const __m128i blendFlags = load4(bm + i);
        const __m128i sumFlags = load4(am + i);
        // Inverts the unset mask by xor with all ones, giving the lanes the blend has written.
        const __m128 written = _mm_xor_ps(unset(blendFlags), _mm_castsi128_ps(_mm_cmpeq_epi32(zero, zero)));
        __m128 value = _mm_loadu_ps(b + i);
        if (d != nullptr)
        {
            const __m128 blendWeight = _mm_loadu_ps(bw + i);
            // Lanes that were written and still lack weight. The filled value is computed for all
            // four lanes, but only these take it.
            const __m128 short_ = _mm_and_ps(written, _mm_cmplt_ps(blendWeight, one));
            const __m128 filled = _mm_add_ps(value, _mm_mul_ps(_mm_sub_ps(one, blendWeight), _mm_loadu_ps(d + i)));
            value = select(short_, filled, value);
            // The finished values are stored back into the blend, as FinishValueArrayBlend would
            // leave them. Lanes that were not filled get their own old value again.
            _mm_storeu_ps(b + i, value);
        }
        const __m128 fresh = unset(sumFlags);
        const __m128 sums = _mm_loadu_ps(a + i);
        const __m128 summed = _mm_loadu_ps(wt + i);
        // Clearing the fresh lanes makes their old sum count as 0, the vector form of starting a
        // value. The weights on the next line are treated the same way.
        const __m128 newSums = _mm_add_ps(_mm_andnot_ps(fresh, sums), _mm_mul_ps(weight, value));
        const __m128 newSummed = _mm_add_ps(_mm_andnot_ps(fresh, summed), weight);
        // Unwritten lanes store back what was loaded, which stands in for the scalar loop's skip.
        _mm_storeu_ps(a + i, select(written, newSums, sums));
        _mm_storeu_ps(wt + i, select(written, newSummed, summed));
        // A flagged value is started, the others keep their flag.
        const __m128i keep = _mm_cmpeq_epi8(blendFlags, zero);
        const int32_t flags = _mm_cvtsi128_si32(_mm_or_si128(_mm_and_si128(keep, sumFlags), _mm_andnot_si128(keep, started)));
        std::memcpy(am + i, &flags, sizeof(flags));
    }
#endif
    // Finishes the last one to three values, or the whole group when SSE2 is not available. The
    // fill comes before the accumulation so that the finished value is what gets weighted.
    for (; i < count; ++i)
    {
        if (bm[i] == 0)
            continue;
        if (d != nullptr && bw[i] < 1.0f)
            b[i] = b[i] + (1.0f - bw[i]) * d[i];
        AccumulateLinearValue(a[i], wt[i], am[i], b[i], w, 0.0f);
    }
}
} // namespace

// Adds one input with weight w to a running blend. Clear accumulatorMask before the first input
// and call FinishValueArrayBlend after the last; until then quaternions are not unit length and
// sums lack their defaults.
void AccumulateValueArray(ValueArray& accumulator, ValueArrayWeights& weights, ValueArrayMask& accumulatorMask,
                          const ValueArray& input, const ValueArrayMask& inputMask, float w)
{
    AccumulateLinear(inputMask.m_FloatCount, accumulator.m_FloatValues, weights.m_FloatValues, accumulatorMask.m_FloatValues,
                     input.m_FloatValues, inputMask.m_FloatValues, w, 0.0f);
    AccumulateOtherGroups(accumulator, weights, accumulatorMask, input, inputMask, w);
}

// Completes a blend in place. It is meant to run once per blend: the weights are not raised to 1
// afterwards, so a second run would add the defaults again.
void FinishValueArrayBlend(ValueArray& accumulator, const ValueArrayMask& accumulatorMask, const ValueArrayWeights& weights,
                           const ValueArray* defaults)
{
    if (defaults != nullptr)
        FinishLinear(accumulatorMask.m_FloatCount, accumulator.m_FloatValues, accumulatorMask.m_FloatValues,
                     weights.m_FloatValues, defaults->m_FloatValues);
    FinishOtherGroups(accumulator, accumulatorMask, weights, defaults);
}

// Gives the result of FinishValueArrayBlend on the blend followed by AccumulateValueArray into the
// accumulator, for nested blends. The blend is modified too and ends up finished.
void FinishAccumulateValueArray(ValueArray& blend, const ValueArrayMask& blendMask, const ValueArrayWeights& blendWeights,
                                const ValueArray* defaults, ValueArray& accumulator, ValueArrayWeights& weights,
                                ValueArrayMask& accumulatorMask, float w)
{
    FinishAccumulateFloats(blendMask.m_FloatCount, blend.m_FloatValues.Get(), blendMask.m_FloatValues.Get(),
                           blendWeights.m_FloatValues.Get(), defaults != nullptr ? defaults->m_FloatValues.Get() : nullptr,
                           accumulator.m_FloatValues.Get(), weights.m_FloatValues.Get(), accumulatorMask.m_FloatValues.Get(), w);
    // The combined counts are 0 only when all four groups are empty, so a blend of floats alone
    // ends here.
    if ((blendMask.m_PositionCount | blendMask.m_QuaternionCount | blendMask.m_ScaleCount | blendMask.m_IntCount) == 0)
        return;
    // The order matters: accumulating first would weight sums still without their defaults and
    // quaternions not yet normalized.
    FinishOtherGroups(blend, blendMask, blendWeights, defaults);
    AccumulateOtherGroups(accumulator, weights, accumulatorMask, blend, blendMask, w);
}

// Applies one layer to the output. Layers are applied in order, each on top of the previous
// result, and stillDefault must be set for every value before the first one.
void BlendValueArrayLayer(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive,
                          ValueArray& output, ValueArrayMask& stillDefault, float w)
{
    BlendLayerGroup(layerMask.m_PositionCount, defaults.m_PositionValues, layer.m_PositionValues, layerMask.m_PositionValues,
                    output.m_PositionValues, stillDefault.m_PositionValues, [&](float4 base, float4 value) {
                        // With base 2, value 6 and w 0.25, overriding gives 3 and additive gives
                        // 3.5. From w 1 upward an override takes the layer's value exactly,
                        // without rounding from the arithmetic.
                        return additive ? base + w * value : (w < 1.0f ? base + w * (value - base) : value);
                    });
    BlendLayerGroup(layerMask.m_ScaleCount, defaults.m_ScaleValues, layer.m_ScaleValues, layerMask.m_ScaleValues,
                    output.m_ScaleValues, stillDefault.m_ScaleValues, [&](float4 base, float4 value) {
                        return additive ? base + w * value : (w < 1.0f ? base + w * (value - base) : value);
                    });
    BlendLayerGroup(layerMask.m_QuaternionCount, defaults.m_QuaternionValues, layer.m_QuaternionValues,
                    layerMask.m_QuaternionValues, output.m_QuaternionValues, stillDefault.m_QuaternionValues,
                    [&](float4 base, float4 value) {
                        // The weighted difference is multiplied on the right of the base, matching
                        // SubtractValueArrayReference, which forms it as the reference's conjugate
                        // times the value.
                        if (additive)
                            return QuatMul(base, QuatWeight(value, w));
                        // The value is aligned to the base so the blend does not pass through
                        // opposite signs, and the result is normalized because a straight mix of
                        // two rotations is shorter than unit length.
                        return w < 1.0f ? QuatNormalize(base + w * (QuatAlign(value, base) - base)) : value;
                    });
    BlendLayerGroup(layerMask.m_FloatCount, defaults.m_FloatValues, layer.m_FloatValues, layerMask.m_FloatValues,
                    output.m_FloatValues, stillDefault.m_FloatValues, [&](float base, float value) {
                        return additive ? w * value + base : (w < 1.0f ? w * value + (1.0f - w) * base : value);
                    });
    // Integers switch only above half weight, in both modes.
    BlendLayerGroup(layerMask.m_IntCount, defaults.m_IntValues, layer.m_IntValues, layerMask.m_IntValues, output.m_IntValues,
                    stillDefault.m_IntValues, [&](int32_t base, int32_t value) { return w > 0.5f ? value : base; });
}

// Finishes a layer's blend and applies it to the output. Layers of floats alone take the single
// loop below, which gives the same values as the two separate calls.
void FinishBlendValueArrayLayer(ValueArray& layer, const ValueArrayMask& layerMask, const ValueArrayWeights& layerWeights,
                                const ValueArray& defaults, bool additive, ValueArray& output, ValueArrayMask& stillDefault,
                                float w)
{
    if ((layerMask.m_PositionCount | layerMask.m_QuaternionCount | layerMask.m_ScaleCount | layerMask.m_IntCount) != 0)
    {
        FinishValueArrayBlend(layer, layerMask, layerWeights, &defaults);
        BlendValueArrayLayer(defaults, layer, layerMask, additive, output, stillDefault, w);
        return;
    }
    float* l = layer.m_FloatValues.Get();
    const uint8_t* lm = layerMask.m_FloatValues.Get();
    const float* lw = layerWeights.m_FloatValues.Get();
    const float* d = defaults.m_FloatValues.Get();
    float* o = output.m_FloatValues.Get();
    uint8_t* sd = stillDefault.m_FloatValues.Get();
    for (uint32_t i = 0; i < layerMask.m_FloatCount; ++i)
    {
        if (lm[i] == 0)
            continue;
        float value = l[i];
        // First the layer's own missing weight is filled from the default; w comes in only
        // afterwards. With sum 3, weight 0.5 and default 2 the layer's value is 4.
        if (lw[i] < 1.0f)
            value = value + (1.0f - lw[i]) * d[i];
        // Stored back so that the layer is left finished, as on the other path.
        l[i] = value;
        const float base = sd[i] != 0 ? d[i] : o[i];
        o[i] = additive ? w * value + base : (w < 1.0f ? w * value + (1.0f - w) * base : value);
        sd[i] = 0;
    }
}

// Turns flagged values into differences from a reference pose, the form an additive layer expects.
// Integers are not touched.
void SubtractValueArrayReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    SubtractLinear(mask.m_PositionCount, reference.m_PositionValues, values.m_PositionValues, mask.m_PositionValues);
    SubtractLinear(mask.m_ScaleCount, reference.m_ScaleValues, values.m_ScaleValues, mask.m_ScaleValues);
    SubtractLinear(mask.m_FloatCount, reference.m_FloatValues, values.m_FloatValues, mask.m_FloatValues);
    const float4* qr = reference.m_QuaternionValues.Get();
    float4* qv = values.m_QuaternionValues.Get();
    const uint8_t* qm = mask.m_QuaternionValues.Get();
    for (uint32_t i = 0; i < mask.m_QuaternionCount; ++i)
        if (qm[i] != 0)
            qv[i] = QuatNormalize(QuatMul(QuatConj(qr[i]), qv[i]));
}

// Adds w times the difference between sampled and reference to the output without changing either
// input. Integers stay as they are.
void AddValueArrayDelta(const ValueArray& sampled, const ValueArray& reference, ValueArray& output, const ValueArrayMask& mask,
                        float w)
{
    AddDeltaLinear(mask.m_PositionCount, sampled.m_PositionValues, reference.m_PositionValues, output.m_PositionValues,
                   mask.m_PositionValues, w);
    AddDeltaLinear(mask.m_ScaleCount, sampled.m_ScaleValues, reference.m_ScaleValues, output.m_ScaleValues, mask.m_ScaleValues, w);
    AddDeltaLinear(mask.m_FloatCount, sampled.m_FloatValues, reference.m_FloatValues, output.m_FloatValues, mask.m_FloatValues, w);
    const float4* qa = sampled.m_QuaternionValues.Get();
    const float4* qb = reference.m_QuaternionValues.Get();
    float4* qo = output.m_QuaternionValues.Get();
    const uint8_t* qm = mask.m_QuaternionValues.Get();
    for (uint32_t i = 0; i < mask.m_QuaternionCount; ++i)
        if (qm[i] != 0)
            qo[i] = QuatNormalize(QuatMul(qo[i], QuatWeight(QuatMul(QuatConj(qb[i]), qa[i]), w)));
}

// Linear search for a binding id; the first match wins if an id occurs twice. The result is a
// position in the description list, not an index into a typed group, and -1 means not found, as in
// the maps of the copy functions.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr || constant->m_Count == 0)
        return -1;
    const ValueDescription* descriptions = constant->m_Descriptions.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (descriptions[i].m_BindingId == id)
            return static_cast<int32_t>(i);
    return -1;
}

namespace
{
// Last in the file: the blend loops above keep their places in the program.
template <class T>
void InvertGroupCopyingFlagged(uint32_t maskCount, const OffsetPtr<uint8_t>& flags, const OffsetPtr<T>& source,
                               uint32_t count, const OffsetPtr<T>& destination)
{
    uint8_t* f = flags.Get();
    // A single pass works only when flags and destination values pair up one to one. Otherwise the
    // flags are all inverted first and the copy follows, counted by the destination.
    if (maskCount != count)
    {
        for (uint32_t i = 0; i < maskCount; ++i)
            f[i] = static_cast<uint8_t>(1 - f[i]);
        CopyGroupMasked(source, count, destination, flags);
        return;
    }
    const T* s = source.Get();
    T* d = destination.Get();
    for (uint32_t i = 0; i < count; ++i)
    {
        // The copy goes by the new flag: flags 1, 0, 1 become 0, 1, 0 and just the middle value is
        // copied. As with InvertValueArrayMask, flags must be 0 or 1.
        const uint8_t inverted = static_cast<uint8_t>(1 - f[i]);
        f[i] = inverted;
        if (inverted != 0)
            d[i] = s[i];
    }
}
} // namespace

// Inverts the mask in place and fills the values it did not flag before from the source, leaving
// the previously flagged ones alone. It does the work of InvertValueArrayMask followed by
// CopyValueArrayMasked; calling it twice turns the mask back but also copies the other values.
void InvertMaskCopyingFlagged(ValueArrayMask& mask, const ValueArray& source, ValueArray& destination)
{
    InvertGroupCopyingFlagged(mask.m_PositionCount, mask.m_PositionValues, source.m_PositionValues,
                              destination.m_PositionCount, destination.m_PositionValues);
    InvertGroupCopyingFlagged(mask.m_QuaternionCount, mask.m_QuaternionValues, source.m_QuaternionValues,
                              destination.m_QuaternionCount, destination.m_QuaternionValues);
    InvertGroupCopyingFlagged(mask.m_ScaleCount, mask.m_ScaleValues, source.m_ScaleValues, destination.m_ScaleCount,
                              destination.m_ScaleValues);
    InvertGroupCopyingFlagged(mask.m_FloatCount, mask.m_FloatValues, source.m_FloatValues, destination.m_FloatCount,
                              destination.m_FloatValues);
    InvertGroupCopyingFlagged(mask.m_IntCount, mask.m_IntValues, source.m_IntValues, destination.m_IntCount,
                              destination.m_IntValues);
}

} // namespace movanto
