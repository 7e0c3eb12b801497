#pragma once
// The animated values of one animator: a ValueArray holds them in six typed groups (bools,
// integers, floats, positions, quaternions, scales) shaped by a ValueArrayConstant, the list of
// value descriptions {binding id, second word, type code, index in its group}; a ValueArrayMask
// flags values (one byte each), a ValueArrayWeights holds the weight summed into each value
// during a blend (one float each). Masks and weights never have a bool group.
//
// The operations fill, copy, blend and layer those records. They are leaves: they take records
// made from one constant (shapes are never checked), never allocate except in the create
// functions, never report, and touch only what they are given, so evaluations of different
// animators run on workers side by side. Create and destroy take the caller's allocator; destroy
// accepts null.

#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Animation/Movanto/MovantoMath.h"
#include "Runtime/Animation/Movanto/OffsetPtr.h"

#include <cstdint>

namespace movanto
{
// Type codes of a value description.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kUntypedValue = 10, // a description nobody has typed yet
};

struct ValueDescription
{
    uint32_t m_BindingId;
    uint32_t m_Extra; // not read by the value operations
    uint32_t m_Type;
    uint32_t m_Index; // in its group
};
static_assert(sizeof(ValueDescription) == 16);

struct ValueArrayConstant
{
    uint32_t m_Count;
    OffsetPtr<ValueDescription> m_Descriptions;
};
static_assert(sizeof(ValueArrayConstant) == 24);

// One group of a value record: a count and its elements.
#define MOVANTO_VALUE_GROUPS(Record, Bool, Int, Float, Vector) \
    struct Record                                              \
    {                                                          \
        uint32_t m_BoolCount;                                  \
        OffsetPtr<Bool> m_BoolValues;                          \
        uint32_t m_IntCount;                                   \
        OffsetPtr<Int> m_IntValues;                            \
        uint32_t m_FloatCount;                                 \
        OffsetPtr<Float> m_FloatValues;                        \
        uint32_t m_PositionCount;                              \
        OffsetPtr<Vector> m_PositionValues;                    \
        uint32_t m_QuaternionCount;                            \
        OffsetPtr<Vector> m_QuaternionValues;                  \
        uint32_t m_ScaleCount;                                 \
        OffsetPtr<Vector> m_ScaleValues;                       \
    };                                                         \
    static_assert(sizeof(Record) == 144);
// Bools are one byte, 0 or 1.
MOVANTO_VALUE_GROUPS(ValueArray, uint8_t, int32_t, float, float4)
MOVANTO_VALUE_GROUPS(ValueArrayMask, uint8_t, uint8_t, uint8_t, uint8_t)
MOVANTO_VALUE_GROUPS(ValueArrayWeights, float, float, float, float)
#undef MOVANTO_VALUE_GROUPS

// count descriptions {id 0, 0, untyped, index 0} at the given alignment; null for 0.
ValueDescription* AllocateValueDescriptions(memory::Allocator& allocator, uint32_t count, size_t alignment);

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
// The contents CreateValueArray gives: zeros, identity quaternions, unit scales.
void ResetValueArray(ValueArray& values);
// The same group counts, so that records made from different constants can be told apart.
inline bool SameValueShape(const ValueArray& a, const ValueArray& b)
{
    return a.m_BoolCount == b.m_BoolCount && a.m_IntCount == b.m_IntCount && a.m_FloatCount == b.m_FloatCount &&
           a.m_PositionCount == b.m_PositionCount && a.m_QuaternionCount == b.m_QuaternionCount &&
           a.m_ScaleCount == b.m_ScaleCount;
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void FillValueArrayMask(ValueArrayMask& mask, uint8_t flag);
inline void ClearValueArrayMask(ValueArrayMask& mask) { FillValueArrayMask(mask, 0); }
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& other);
void InvertValueArrayMask(ValueArrayMask& mask);

ValueArrayWeights* CreateValueArrayWeights(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayWeights(ValueArrayWeights* weights, memory::Allocator& allocator);
void FillValueArrayWeights(ValueArrayWeights& weights, float weight);

// Each group: min(source count, destination count) values from the start.
void CopyValueArray(const ValueArray& source, ValueArray& destination);
// map: one int32 per destination description naming its source description (-1: none).
void CopyValuesByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
// map: one int32 per source description naming its destination description (-1: none).
void CopyValuesBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
// Values flagged 1 in mask (bools excepted).
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// InvertValueArrayMask(mask), then CopyValueArrayMasked(source, destination, mask): one pass over
// each group whose mask and destination counts agree (an output finished with its defaults).
void InvertMaskCopyingFlagged(ValueArrayMask& mask, const ValueArray& source, ValueArray& destination);

// One weighted input of a blend; accumulatorMask records which values were started.
void AccumulateValueArray(ValueArray& accumulator, ValueArrayWeights& weights, ValueArrayMask& accumulatorMask,
                          const ValueArray& input, const ValueArrayMask& inputMask, float weight);
// One input value of weight w into one value of a blend (its sum, summed weight and started
// flag), as AccumulateValueArray adds it: the first input starts the value (from zero), the
// linear rule for positions, scales and floats, a quaternion turned to the side of the sum so far.
template <class T>
inline void AccumulateLinearValue(T& sum, float& weight, uint8_t& started, T value, float w, T zero)
{
    const bool fresh = started == 0;
    const float before = fresh ? 0.0f : weight;
    const T start = fresh ? zero : sum;
    started = 1;
    weight = before + w;
    sum = start + w * value;
}
inline void AccumulateQuaternionValue(float4& sum, float& weight, uint8_t& started, float4 value, float w)
{
    const bool fresh = started == 0;
    const float4 start = fresh ? float4{0.0f, 0.0f, 0.0f, 0.0f} : sum;
    weight = (fresh ? 0.0f : weight) + w;
    started = 1;
    sum = start + w * QuatAlign(value, start);
}
// A quaternion of an additive evaluation: its rotation from the reference.
inline float4 QuaternionDifference(float4 reference, float4 value)
{
    return QuatNormalize(QuatMul(QuatConj(reference), value));
}
// Fills the missing weight of each started value from defaults (when given), normalises the
// started quaternions.
void FinishValueArrayBlend(ValueArray& accumulator, const ValueArrayMask& accumulatorMask,
                           const ValueArrayWeights& weights, const ValueArray* defaults);
// FinishValueArrayBlend(blend, blendMask, blendWeights, defaults), then blend added to the
// accumulator with weight w as AccumulateValueArray adds it: a finished blend of a blend in one
// pass over its floats.
void FinishAccumulateValueArray(ValueArray& blend, const ValueArrayMask& blendMask, const ValueArrayWeights& blendWeights,
                                const ValueArray* defaults, ValueArray& accumulator, ValueArrayWeights& weights,
                                ValueArrayMask& accumulatorMask, float w);
// Combines one layer into output; stillDefault flags values no layer has written yet.
void BlendValueArrayLayer(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask,
                          bool additive, ValueArray& output, ValueArrayMask& stillDefault, float weight);
// FinishValueArrayBlend(layer, layerMask, layerWeights, &defaults), then BlendValueArrayLayer:
// a layer's blend finished and combined into the output in one pass over its floats.
void FinishBlendValueArrayLayer(ValueArray& layer, const ValueArrayMask& layerMask, const ValueArrayWeights& layerWeights,
                                const ValueArray& defaults, bool additive, ValueArray& output, ValueArrayMask& stillDefault,
                                float w);
void SubtractValueArrayReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
void AddValueArrayDelta(const ValueArray& sampled, const ValueArray& reference, ValueArray& output,
                        const ValueArrayMask& mask, float weight);

// The index of the first description with that binding id, -1 when none (or no constant).
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);
} // namespace movanto
