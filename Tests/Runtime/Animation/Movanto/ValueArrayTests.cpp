/*
 * Checks the operations on value arrays, which hold animation values grouped by type, against
 * results worked out by hand and, for the combined passes, against the separate steps they
 * replace. The fixture builds records from a constant that describes the values, and keeps the
 * pointers in lists so that teardown can free them and check the heap for leaks. A blend runs in a
 * fixed order: accumulate the weighted inputs, finish with the defaults, then accumulate into
 * another blend or combine as a layer. Masks change meaning along that path: they flag the values
 * an input supplies, the values a sum has started, or the output values that are still at their
 * default. The last two tests run the same data through both routes and compare bits, so rounding
 * has to agree as well.
 */
#include "Runtime/Animation/Movanto/ValueArray.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <deque>
#include <vector>

using namespace movanto;

// One value of every blended type: float 0, int 0, position 0, quaternion 0, scale 0, and a bool.
class ValueArrayTest : public ::testing::Test
{
protected:
    // The fields are binding id, an unused-here 0, type and index within the type's group. Every
    // index is 0 because each type occurs once, which is why the tests read element 0 of each
    // group.
    ValueDescription descriptions[6] = {{11, 0, kFloatType, 0},    {12, 0, kIntType, 0},        {13, 0, kPositionType, 0},
                                        {14, 0, kQuaternionType, 0}, {15, 0, kScaleType, 0}, {16, 0, kBoolType, 0}};
    ValueArrayConstant constant{};
    CountingAllocator heap;

    // The constant refers to the fixture's own array instead of a copy, so a test that edits
    // descriptions changes what the constant describes. GoogleTest builds a new fixture for each
    // test, so such an edit doesn't reach the next one.
    void SetUp() override
    {
        constant.m_Count = 6;
        constant.m_Descriptions.Set(descriptions);
    }
    // Records are freed first and the live count is checked last, so any allocation a test made
    // outside the three lists must already be freed by that test. This applies to the constants
    // made on the heap, for which there is no list.
    void TearDown() override
    {
        for (ValueArray* v : arrays)
            DestroyValueArray(v, heap);
        for (ValueArrayMask* m : masks)
            DestroyValueArrayMask(m, heap);
        for (ValueArrayWeights* w : weights)
            DestroyValueArrayWeights(w, heap);
        EXPECT_EQ(heap.Live(), 0);
    }

    // Sets element 0 of every group but the bool, which keeps its initial value. An argument of {}
    // gives a zero float4, also for the rotation, so it replaces the identity a new array starts
    // with.
    ValueArray* Values(float f, int32_t n, float4 position, float4 rotation, float4 scale)
    {
        ValueArray* v = CreateValueArray(constant, heap);
        v->m_FloatValues[0] = f;
        v->m_IntValues[0] = n;
        v->m_PositionValues[0] = position;
        v->m_QuaternionValues[0] = rotation;
        v->m_ScaleValues[0] = scale;
        arrays.push_back(v);
        return v;
    }
    // Mask(1) flags every value and Mask(0) none; tests then change single entries. Each call
    // allocates a new mask, so changing one doesn't affect another.
    ValueArrayMask* Mask(uint8_t flag)
    {
        ValueArrayMask* m = CreateValueArrayMask(constant, heap);
        FillValueArrayMask(*m, flag);
        masks.push_back(m);
        return m;
    }
    // Three records built from one constant, so that their groups line up index for index. The
    // exception is the bools, which only the values hold.
    struct Records
    {
        ValueArray* values;
        ValueArrayMask* mask;
        ValueArrayWeights* weights;
    };
    // The three records of a constant, destroyed with the test.
    Records Make(const ValueArrayConstant& shape)
    {
        Records r{CreateValueArray(shape, heap), CreateValueArrayMask(shape, heap), CreateValueArrayWeights(shape, heap)};
        arrays.push_back(r.values);
        masks.push_back(r.mask);
        weights.push_back(r.weights);
        return r;
    }
    ValueArrayWeights* Weights()
    {
        ValueArrayWeights* w = CreateValueArrayWeights(constant, heap);
        weights.push_back(w);
        return w;
    }
    // An accumulation's three records.
    struct Blend
    {
        ValueArray* sum;
        ValueArrayWeights* weights;
        // Tells for each value whether an input has contributed yet. While it is 0, the matching
        // sum is not a valid starting point.
        ValueArrayMask* started;
    };
    // Starts with nothing flagged, so the first flagged input begins each value.
    Blend NewBlend() { return Blend{Values(0, 0, {}, {}, {}), Weights(), Mask(0)}; }
    // Adds an input that supplies all its values. The input mask is a new one, separate from the
    // blend's started mask, which the call updates.
    void Add(Blend& b, const ValueArray& input, float w) { AccumulateValueArray(*b.sum, *b.weights, *b.started, input, *Mask(1), w); }

    // A constant of values of these types, in order, each numbered within its type.
    const ValueArrayConstant& Shape(std::initializer_list<uint32_t> types)
    {
        std::vector<ValueDescription>& described = shapeDescriptions.emplace_back();
        uint32_t perType[16] = {};
        for (uint32_t type : types)
            described.push_back(ValueDescription{static_cast<uint32_t>(described.size() + 1), 0, type, perType[type]++});
        ValueArrayConstant& shape = shapes.emplace_back();
        shape.m_Count = static_cast<uint32_t>(described.size());
        shape.m_Descriptions.Set(described.data());
        return shape;
    }

    // Deques, because adding at the end leaves references to the earlier elements valid. Shape
    // returns such references, and a test may call it again while it still holds one.
    std::deque<std::vector<ValueDescription>> shapeDescriptions;
    std::deque<ValueArrayConstant> shapes;
    std::vector<ValueArray*> arrays;
    std::vector<ValueArrayMask*> masks;
    std::vector<ValueArrayWeights*> weights;
};

namespace
{
// A unit quaternion with exact-looking parts, 0.36 + 0.64 = 1, so normalising it should change
// nothing beyond rounding.
const float4 kQ{0.0f, 0.6f, 0.0f, 0.8f};
} // namespace

TEST_F(ValueArrayTest, GroupsFollowTheTypeCodes)
{
    // Triggers share the bool group, so their index continues the bools' numbering: two bools and
    // one trigger make a count of 3. Masks and weights have no bool group at all, hence the count
    // of 0 and the null pointer below.
    ValueDescription flags[3] = {{1, 0, kBoolType, 0}, {2, 0, kBoolType, 1}, {3, 0, kTriggerType, 2}};
    ValueArrayConstant bools{};
    bools.m_Count = 3;
    bools.m_Descriptions.Set(flags);
    const Records flagged = Make(bools);
    EXPECT_EQ(flagged.values->m_BoolCount, 3u);
    EXPECT_EQ(flagged.mask->m_BoolCount, 0u);
    EXPECT_TRUE(flagged.mask->m_BoolValues.IsNull());
    EXPECT_EQ(flagged.weights->m_BoolCount, 0u);

    ValueArray* fresh = CreateValueArray(constant, heap);
    arrays.push_back(fresh);
    // New rotations and scales start at their neutral values, identity and one, and not at zero
    // like positions.
    EXPECT_TRUE(fresh->m_QuaternionValues[0] == QuatIdentity());
    EXPECT_TRUE(fresh->m_ScaleValues[0] == (float4{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(fresh->m_PositionValues[0] == (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(fresh->m_BoolValues[0], 0);

    // A constant without descriptions makes empty records on which every operation does nothing.
    ValueArrayConstant none{};
    const Records nothing = Make(none);
    ValueArray* empty = nothing.values;
    ValueArrayMask* emptyMask = nothing.mask;
    ValueArrayWeights* emptyWeights = nothing.weights;
    EXPECT_EQ(empty->m_FloatCount + empty->m_QuaternionCount + empty->m_BoolCount, 0u);
    // The same empty record serves as input, output and defaults, and the calls only have to
    // return without touching an element.
    AccumulateValueArray(*empty, *emptyWeights, *emptyMask, *empty, *emptyMask, 1.0f);
    FinishValueArrayBlend(*empty, *emptyMask, *emptyWeights, empty);
    BlendValueArrayLayer(*empty, *empty, *emptyMask, false, *empty, *emptyMask, 0.5f);
    CopyValueArray(*empty, *empty);
    InvertValueArrayMask(*emptyMask);
}

TEST_F(ValueArrayTest, CopiesTakeTheShorterGroupAndFollowTheMaps)
{
    ValueArrayConstant* fiveFloats = CreateValueArrayConstant(kFloatType, 5, heap);
    ValueArrayConstant* threeFloats = CreateValueArrayConstant(kFloatType, 3, heap);
    ValueArray* source = CreateValueArray(*fiveFloats, heap);
    ValueArray* destination = CreateValueArray(*threeFloats, heap);
    // The source holds 10 to 14. Three floats fit in the destination, so it receives 10, 11 and 12
    // and the copy stops there.
    for (uint32_t i = 0; i < 5; ++i)
        source->m_FloatValues[i] = 10.0f + static_cast<float>(i);
    CopyValueArray(*source, *destination);
    EXPECT_EQ(destination->m_FloatValues[0], 10.0f);
    EXPECT_EQ(destination->m_FloatValues[2], 12.0f);
    arrays.push_back(source);
    arrays.push_back(destination);

    // Destination descriptions: 0 maps to the float, 1 to the position (a float: skipped), 2 none.
    ValueDescription to[3] = {{1, 0, kFloatType, 2}, {2, 0, kFloatType, 0}, {3, 0, kFloatType, 1}};
    ValueArrayConstant toConstant{};
    toConstant.m_Count = 3;
    toConstant.m_Descriptions.Set(to);
    ValueArray* mapped = CreateValueArray(toConstant, heap);
    arrays.push_back(mapped);
    const ValueArray* from = Values(4.5f, 3, {1, 2, 3, 0}, kQ, {1, 1, 1, 1});
    // Entry i names the source description for destination description i, and -1 means none. Entry
    // 0 brings 4.5 to slot 2. Entry 1 names the position, whose type differs from float, so slot 0
    // keeps 0. Entry 2 leaves slot 1 alone.
    const int32_t destinationMap[3] = {0, 2, -1};
    CopyValuesByDestinationMap(constant, *from, toConstant, *mapped, destinationMap);
    EXPECT_EQ(mapped->m_FloatValues[2], 4.5f);
    EXPECT_EQ(mapped->m_FloatValues[0], 0.0f);
    EXPECT_EQ(mapped->m_FloatValues[1], 0.0f);
    // The same through a map per source description.
    ValueArray* back = CreateValueArray(toConstant, heap);
    arrays.push_back(back);
    // Here entry i names the destination description for source description i, so the map has six
    // entries, not three. The float goes to description 0, slot 2. The position points at
    // description 1, a float, and is skipped because of its type.
    const int32_t sourceMap[6] = {0, -1, 1, -1, -1, -1};
    CopyValuesBySourceMap(constant, *from, toConstant, *back, sourceMap);
    EXPECT_EQ(back->m_FloatValues[2], 4.5f);
    EXPECT_EQ(back->m_FloatValues[0], 0.0f);

    ValueArray* masked = Values(0, 0, {}, {}, {});
    masked->m_BoolValues[0] = 0;
    ValueArray* all = Values(1.0f, 2, {3, 3, 3, 0}, kQ, {2, 2, 2, 1});
    all->m_BoolValues[0] = 1;
    ValueArrayMask* only = Mask(0);
    only->m_IntValues[0] = 1;
    only->m_QuaternionValues[0] = 1;
    // The integer and the rotation are flagged and get copied; the float is not and stays 0. The
    // bool differs between the two arrays, 1 against 0, so a copy of it would show.
    CopyValueArrayMasked(*all, *masked, *only);
    EXPECT_EQ(masked->m_IntValues[0], 2);
    EXPECT_TRUE(masked->m_QuaternionValues[0] == kQ);
    EXPECT_EQ(masked->m_FloatValues[0], 0.0f);
    EXPECT_EQ(masked->m_BoolValues[0], 0); // bools are never masked
    // Freed here because the fixture keeps no list of constants. The two arrays built from them
    // live on until teardown, so destroying an array must not depend on its constant.
    DestroyValueArrayConstant(fiveFloats, heap);
    DestroyValueArrayConstant(threeFloats, heap);
}

TEST_F(ValueArrayTest, MaskOperations)
{
    ValueArrayMask* a = Mask(0);
    ValueArrayMask* b = Mask(1);
    a->m_FloatValues[0] = 1;
    a->m_PositionValues[0] = 1;
    b->m_PositionValues[0] = 0;
    // The result goes into the first mask. The float is 1 in both and stays 1; the position is 1
    // and 0 and becomes 0.
    AndValueArrayMask(*a, *b);
    EXPECT_EQ(a->m_FloatValues[0], 1);
    EXPECT_EQ(a->m_PositionValues[0], 0);
    InvertValueArrayMask(*a);
    EXPECT_EQ(a->m_FloatValues[0], 0);
    EXPECT_EQ(a->m_PositionValues[0], 1);
    EXPECT_EQ(a->m_ScaleValues[0], 1);
    // The destination comes first, the reverse of CopyValueArray. The float shows it: b held 1 and
    // now holds the 0 that a got from the inversion.
    CopyValueArrayMask(*b, *a);
    EXPECT_EQ(b->m_FloatValues[0], 0);
    EXPECT_EQ(b->m_IntValues[0], 1);
    ValueArrayWeights* w = Weights();
    FillValueArrayWeights(*w, 0.5f);
    EXPECT_EQ(w->m_QuaternionValues[0], 0.5f);
}

TEST_F(ValueArrayTest, WeightedBlend)
{
    const ValueArray* a = Values(2.0f, 1, {4, 0, 0, 0}, kQ, {1, 1, 1, 1});
    const ValueArray* b = Values(6.0f, 2, {0, 8, 0, 0}, kQ, {3, 3, 3, 1});
    // Values far from both inputs, so even a small share of the defaults in the full blend would
    // be seen.
    const ValueArray* defaults = Values(100.0f, 9, {50, 50, 50, 0}, QuatIdentity(), {9, 9, 9, 1});

    Blend full = NewBlend();
    Add(full, *a, 0.25f);
    Add(full, *b, 0.75f);
    // 0.25 and 0.75 are exact in binary and sum to exactly 1, so no share is left for the
    // defaults. The float is then 0.5 + 4.5 = 5.
    EXPECT_EQ(full.weights->m_FloatValues[0], 1.0f);
    FinishValueArrayBlend(*full.sum, *full.started, *full.weights, defaults);
    EXPECT_FLOAT_EQ(full.sum->m_FloatValues[0], 0.25f * 2.0f + 0.75f * 6.0f);
    ExpectNear4(full.sum->m_PositionValues[0], float4{1.0f, 6.0f, 0.0f, 0.0f}, 1e-6f, "position");
    ExpectNear4(full.sum->m_ScaleValues[0], float4{2.5f, 2.5f, 2.5f, 1.0f}, 1e-6f, "scale");
    ExpectNear4(full.sum->m_QuaternionValues[0], kQ, 1e-6f, "rotation");

    // One input of a quarter: the defaults fill the rest.
    Blend part = NewBlend();
    // The finish adds each default times the missing weight, 1 - 0.25. The float becomes 1.5 + 75
    // = 76.5, the position's y becomes 2 + 37.5 = 39.5, and the scale 0.75 + 6.75 = 7.5.
    Add(part, *b, 0.25f);
    FinishValueArrayBlend(*part.sum, *part.started, *part.weights, defaults);
    EXPECT_FLOAT_EQ(part.sum->m_FloatValues[0], 0.25f * 6.0f + 0.75f * 100.0f);
    ExpectNear4(part.sum->m_PositionValues[0], float4{37.5f, 39.5f, 37.5f, 0.0f}, 1e-5f, "position");
    ExpectNear4(part.sum->m_ScaleValues[0], float4{7.5f, 7.5f, 7.5f, 1.0f}, 1e-5f, "scale");

    // q and -q are one rotation: the second is turned towards the sum before it is added.
    const ValueArray* negated = Values(0, 0, {}, -kQ, {1, 1, 1, 1});
    Blend signs = NewBlend();
    Add(signs, *a, 0.5f);
    Add(signs, *negated, 0.5f);
    // Without the turn the two halves would cancel to a zero quaternion, which has no direction to
    // normalise. With it the sum is already kQ before the finish.
    ExpectNear4(signs.sum->m_QuaternionValues[0], kQ, 1e-6f, "sum before normalising");
    // Null defaults are allowed; nothing is then mixed in and the rotation is still normalised.
    FinishValueArrayBlend(*signs.sum, *signs.started, *signs.weights, nullptr);
    ExpectNear4(signs.sum->m_QuaternionValues[0], kQ, 1e-6f, "normalised");

    // Integers are not averaged: the heaviest input wins, the earliest among equals.
    Blend integers = NewBlend();
    // 40 is taken at 0.4, then replaced by 60 because 0.6 is heavier. 61 also weighs 0.6, which is
    // not greater, so 60 stays. The integer's weight entry holds the heaviest weight seen, 0.6,
    // not the sum of 1.6.
    Add(integers, *Values(0, 40, {}, kQ, {}), 0.4f);
    Add(integers, *Values(0, 60, {}, kQ, {}), 0.6f);
    Add(integers, *Values(0, 61, {}, kQ, {}), 0.6f);
    EXPECT_EQ(integers.sum->m_IntValues[0], 60);
    EXPECT_EQ(integers.weights->m_IntValues[0], 0.6f);

    // A value the input does not flag is neither started nor changed.
    Blend unflagged = NewBlend();
    ValueArrayMask* floatsOnly = Mask(0);
    floatsOnly->m_FloatValues[0] = 1;
    AccumulateValueArray(*unflagged.sum, *unflagged.weights, *unflagged.started, *a, *floatsOnly, 1.0f);
    EXPECT_EQ(unflagged.started->m_PositionValues[0], 0);
    EXPECT_EQ(unflagged.started->m_FloatValues[0], 1);
}

TEST_F(ValueArrayTest, Layers)
{
    const ValueArray* defaults = Values(10.0f, 1, {10, 0, 0, 0}, QuatIdentity(), {1, 1, 1, 1});
    // Not a unit quaternion, so a normalisation would show.
    const float4 layerQ{0.0f, 1.2f, 0.0f, 1.6f};
    const ValueArray* layer = Values(20.0f, 2, {20, 0, 0, 0}, layerQ, {3, 3, 3, 1});
    struct Case
    {
        const char* name;
        bool additive;
        float weight;
        float expectedFloat;
        int32_t expectedInt;
        float expectedPositionX;
        float4 expectedRotation;
    };
    const Case cases[] = {
        {"override, whole weight", false, 1.0f, 20.0f, 2, 20.0f, layerQ},
        // normalise(base + w · (layer − base)) from the identity.
        {"override, half weight keeps the base's integer", false, 0.5f, 15.0f, 1, 15.0f, {0.0f, 0.419058f, 0.0f, 0.907959f}},
        {"override, just above half takes the layer's integer", false, 0.51f, 15.1f, 2, 15.1f, {0.0f, 0.424327f, 0.0f, 0.905508f}},
        // base ⊗ weighted(layer, w).
        {"additive, no weight", true, 0.0f, 10.0f, 1, 10.0f, QuatIdentity()},
        {"additive, whole weight", true, 1.0f, 30.0f, 2, 30.0f, {0.0f, 0.6f, 0.0f, 0.8f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ValueArray* output = Values(0, 0, {}, {}, {});
        // All flags set means the output's zeros are not a valid base, so the layer is combined
        // with the defaults. Using the zeros would give 10 instead of 15 at half weight.
        ValueArrayMask* stillDefault = Mask(1);
        BlendValueArrayLayer(*defaults, *layer, *Mask(1), c.additive, *output, *stillDefault, c.weight);
        EXPECT_NEAR(output->m_FloatValues[0], c.expectedFloat, 1e-5f);
        EXPECT_EQ(output->m_IntValues[0], c.expectedInt);
        ExpectNear4(output->m_PositionValues[0], float4{c.expectedPositionX, 0.0f, 0.0f, 0.0f}, 1e-5f, "position");
        // The whole-weight override is compared exactly, since the rotation must be taken over
        // without any arithmetic.
        if (!c.additive && c.weight >= 1.0f)
            EXPECT_TRUE(output->m_QuaternionValues[0] == layerQ) << "the layer's rotation as it is";
        else
            ExpectNear4(output->m_QuaternionValues[0], c.expectedRotation, 1e-5f, "rotation");
        // The layer clears the flag of each value it writes, also in the additive case with weight
        // 0. A following layer relies on this to choose its base.
        EXPECT_EQ(stillDefault->m_FloatValues[0], 0);
        EXPECT_EQ(stillDefault->m_QuaternionValues[0], 0);
        EXPECT_EQ(stillDefault->m_IntValues[0], 0);
    }

    // A later layer builds on what an earlier one wrote, not on the defaults.
    ValueArray* output = Values(0, 0, {}, {}, {});
    ValueArrayMask* stillDefault = Mask(1);
    BlendValueArrayLayer(*defaults, *layer, *Mask(1), false, *output, *stillDefault, 1.0f);
    // The override wrote 20 and cleared the flags, so the additive layer adds its 20 to that and
    // gives 40. Starting from the defaults again would give 30.
    BlendValueArrayLayer(*defaults, *layer, *Mask(1), true, *output, *stillDefault, 1.0f);
    EXPECT_FLOAT_EQ(output->m_FloatValues[0], 40.0f);
    // A layer of weight 0 turns a quaternion into base ⊗ (0, 0, 0, ±1) by the sign of the layer's w.
    const ValueArray* flipped = Values(0, 0, {}, {0.0f, 0.6f, 0.0f, -0.8f}, {});
    ValueArray* based = Values(0, 0, {}, kQ, {});
    // No flag is set, so the base is the rotation already in the output, kQ, and not the identity
    // of the defaults.
    ValueArrayMask* written = Mask(0);
    BlendValueArrayLayer(*defaults, *flipped, *Mask(1), true, *based, *written, 0.0f);
    // The layer's w is -0.8, so the weighted rotation is (0, 0, 0, -1) and the product is -kQ. It
    // is the same rotation with other signs, so skipping layers of weight 0 would change the
    // stored value.
    EXPECT_TRUE(based->m_QuaternionValues[0] == -kQ);
}

TEST_F(ValueArrayTest, AdditiveReferenceRoundTrip)
{
    const ValueArray* reference = Values(1.0f, 0, {1, 2, 3, 0}, QuatNormalize({0.1f, 0.2f, 0.3f, 0.9f}), {2, 2, 2, 1});
    const float4 rotation = QuatNormalize({0.3f, -0.1f, 0.2f, 0.9f});
    ValueArray* sampled = Values(5.0f, 7, {4, 4, 4, 0}, rotation, {3, 3, 3, 1});
    ValueArray* delta = Values(5.0f, 7, {4, 4, 4, 0}, rotation, {3, 3, 3, 1});
    const ValueArrayMask* all = Mask(1);
    // Subtracts in place: the float becomes 5 - 1 = 4. The scale loses all four components, so its
    // w goes from 1 to 0. Integers have no difference and keep the sampled 7.
    SubtractValueArrayReference(*reference, *delta, *all);
    EXPECT_EQ(delta->m_FloatValues[0], 4.0f);
    EXPECT_TRUE(delta->m_ScaleValues[0] == (float4{1, 1, 1, 0}));
    EXPECT_EQ(delta->m_IntValues[0], 7);
    // Applying sampled − reference to the reference with weight 1 gives the sampled values back.
    ValueArray* output = Values(1.0f, 0, {1, 2, 3, 0}, reference->m_QuaternionValues[0], {2, 2, 2, 1});
    // Takes the sampled values and the reference themselves, not the delta computed above. The
    // output starts equal to the reference, so the float is 1 + 1 * (5 - 1) = 5.
    AddValueArrayDelta(*sampled, *reference, *output, *all, 1.0f);
    EXPECT_FLOAT_EQ(output->m_FloatValues[0], 5.0f);
    ExpectNear4(output->m_PositionValues[0], sampled->m_PositionValues[0], 1e-6f, "position");
    ExpectSameRotation(output->m_QuaternionValues[0], rotation, 1e-5f, "rotation");
}

TEST_F(ValueArrayTest, FindValueIndex)
{
    EXPECT_EQ(FindValueIndex(nullptr, 11), -1);
    EXPECT_EQ(FindValueIndex(&constant, 14), 3);
    EXPECT_EQ(FindValueIndex(&constant, 99), -1);
    // Makes binding id 12 occur twice, at indices 1 and 5. The search returns the lower index.
    descriptions[5].m_BindingId = 12;
    EXPECT_EQ(FindValueIndex(&constant, 12), 1);
    // Every description gets the same type, and the indices count up from 0, so the third is 2.
    ValueArrayConstant* typed = CreateValueArrayConstant(kScaleType, 3, heap);
    EXPECT_EQ(typed->m_Descriptions[2].m_Type, static_cast<uint32_t>(kScaleType));
    EXPECT_EQ(typed->m_Descriptions[2].m_Index, 2u);
    // The count limits the clone to the first four of the six descriptions; the last one kept is
    // the rotation's, with id 14.
    ValueArrayConstant* clone = CloneValueArrayConstant(constant, 4, heap);
    EXPECT_EQ(clone->m_Count, 4u);
    EXPECT_EQ(clone->m_Descriptions[3].m_BindingId, 14u);
    DestroyValueArrayConstant(typed, heap);
    DestroyValueArrayConstant(clone, heap);
    // Destroying null is allowed and must leave the heap's live count as it was.
    DestroyValueArrayConstant(nullptr, heap);
}

// A finished blend added to another in one pass matches FinishValueArrayBlend then
// AccumulateValueArray bit for bit: over 7 floats (a run of four and a tail), an integer, a
// position, a quaternion and a scale, with the values flagged, the blend's weights below, at and
// above 1, and the accumulator's values fresh or started.
TEST_F(ValueArrayTest, FinishedBlendAddedInOnePassMatchesTheTwoSteps)
{
    const ValueArrayConstant& mixed = Shape({kFloatType, kFloatType, kFloatType, kFloatType, kFloatType, kFloatType, kFloatType,
                                             kIntType, kPositionType, kQuaternionType, kScaleType});
    struct Case
    {
        const char* name;
        uint8_t blendFlags;   // bit i: float i flagged in the blend (bit 7: the other groups)
        uint8_t startedFlags; // bit i: float i already started in the accumulator (bit 7: the others)
        bool defaults;
        // Float 2 differs so that the first run of four holds a value that still needs its default
        // beside values that may not.
        float blendWeight; // every blend weight; float 2 always gets 0.25
        float w;
    };
    const Case cases[] = {
        {"all flagged, fresh accumulator, short weights", 0xFF, 0x00, true, 0.5f, 0.3f},
        {"all flagged, started accumulator", 0xFF, 0xFF, true, 0.5f, 0.7f},
        {"mixed flags and starts", 0b10110101, 0b01101110, true, 0.5f, 0.4f},
        {"full weights leave the defaults out", 0xFF, 0b00001111, true, 1.0f, 0.6f},
        {"weights above 1", 0b11111010, 0x00, true, 1.5f, 0.5f},
        {"no defaults", 0b11011011, 0b10101010, false, 0.5f, 0.9f},
        {"nothing flagged", 0x00, 0xFF, true, 0.5f, 0.5f},
    };
    const Records defaultValues = Make(mixed);
    for (uint32_t i = 0; i < 7; ++i)
        defaultValues.values->m_FloatValues[i] = 10.0f + static_cast<float>(i);
    defaultValues.values->m_PositionValues[0] = {5, 6, 7, 0};
    defaultValues.values->m_QuaternionValues[0] = QuatNormalize({0.2f, 0.1f, 0.0f, 0.9f});
    defaultValues.values->m_ScaleValues[0] = {2, 2, 2, 1};
    const ValueArray* defaults = defaultValues.values;

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same blend and accumulator twice: one for the two steps, one for the single pass.
        Records blends[2] = {Make(mixed), Make(mixed)};
        Records sums[2] = {Make(mixed), Make(mixed)};
        for (int k = 0; k < 2; ++k)
        {
            for (uint32_t i = 0; i < 7; ++i)
            {
                // The negative zero is there for the byte comparison: an ordinary float comparison
                // treats it as equal to zero and would miss a lost sign.
                blends[k].values->m_FloatValues[i] = i == 3 ? -0.0f : 1.5f * static_cast<float>(i) - 2.0f;
                blends[k].mask->m_FloatValues[i] = (c.blendFlags >> i) & 1;
                blends[k].weights->m_FloatValues[i] = i == 2 ? 0.25f : c.blendWeight;
                sums[k].mask->m_FloatValues[i] = (c.startedFlags >> i) & 1;
                // A value not started holds whatever was left in it.
                sums[k].values->m_FloatValues[i] = sums[k].mask->m_FloatValues[i] != 0 ? 0.5f * static_cast<float>(i) : 1.0e30f;
                sums[k].weights->m_FloatValues[i] = sums[k].mask->m_FloatValues[i] != 0 ? 0.2f : -7.0f;
            }
            const uint8_t others = (c.blendFlags >> 7) & 1;
            const uint8_t othersStarted = (c.startedFlags >> 7) & 1;
            blends[k].values->m_IntValues[0] = 4;
            blends[k].values->m_PositionValues[0] = {1, 2, 3, 0};
            blends[k].values->m_QuaternionValues[0] = {0.0f, 0.3f, 0.0f, 0.4f};
            blends[k].values->m_ScaleValues[0] = {3, 3, 3, 1};
            for (uint8_t* flag : {&blends[k].mask->m_IntValues[0], &blends[k].mask->m_PositionValues[0],
                                  &blends[k].mask->m_QuaternionValues[0], &blends[k].mask->m_ScaleValues[0]})
                *flag = others;
            for (float* weight : {&blends[k].weights->m_IntValues[0], &blends[k].weights->m_PositionValues[0],
                                  &blends[k].weights->m_QuaternionValues[0], &blends[k].weights->m_ScaleValues[0]})
                *weight = c.blendWeight;
            for (uint8_t* flag : {&sums[k].mask->m_IntValues[0], &sums[k].mask->m_PositionValues[0],
                                  &sums[k].mask->m_QuaternionValues[0], &sums[k].mask->m_ScaleValues[0]})
                *flag = othersStarted;
            for (float* weight : {&sums[k].weights->m_IntValues[0], &sums[k].weights->m_PositionValues[0],
                                  &sums[k].weights->m_QuaternionValues[0], &sums[k].weights->m_ScaleValues[0]})
                *weight = 0.2f;
            sums[k].values->m_IntValues[0] = 9;
            sums[k].values->m_PositionValues[0] = {1, 1, 1, 0};
            // Points opposite to the blend's rotation, so when the sum is already started the sign
            // has to be turned before adding, in both routes.
            sums[k].values->m_QuaternionValues[0] = {0.0f, -0.6f, 0.0f, -0.8f};
            sums[k].values->m_ScaleValues[0] = {1, 1, 1, 1};
        }
        const ValueArray* given = c.defaults ? defaults : nullptr;
        // In the first case float 0 is -2 with weight 0.5 and default 10, so it finishes as -2 +
        // 0.5 * 10 = 3 and enters the fresh sum as 0.3 * 3 = 0.9. In the second case float 1
        // finishes as -0.5 + 5.5 = 5 and gives 0.5 + 0.7 * 5 = 4.
        FinishValueArrayBlend(*blends[0].values, *blends[0].mask, *blends[0].weights, given);
        AccumulateValueArray(*sums[0].values, *sums[0].weights, *sums[0].mask, *blends[0].values, *blends[0].mask, c.w);
        FinishAccumulateValueArray(*blends[1].values, *blends[1].mask, *blends[1].weights, given, *sums[1].values,
                                   *sums[1].weights, *sums[1].mask, c.w);

        auto same = [](const void* a, const void* b, size_t bytes) { return std::memcmp(a, b, bytes) == 0; };
        EXPECT_TRUE(same(sums[0].values->m_FloatValues.Get(), sums[1].values->m_FloatValues.Get(), 7 * sizeof(float)));
        EXPECT_TRUE(same(sums[0].weights->m_FloatValues.Get(), sums[1].weights->m_FloatValues.Get(), 7 * sizeof(float)));
        EXPECT_TRUE(same(sums[0].mask->m_FloatValues.Get(), sums[1].mask->m_FloatValues.Get(), 7));
        // The single pass must also leave the finished floats in the blend itself, as the first of
        // the two steps does.
        EXPECT_TRUE(same(blends[0].values->m_FloatValues.Get(), blends[1].values->m_FloatValues.Get(), 7 * sizeof(float)));
        EXPECT_EQ(sums[0].values->m_IntValues[0], sums[1].values->m_IntValues[0]);
        EXPECT_TRUE(same(&sums[0].values->m_PositionValues[0], &sums[1].values->m_PositionValues[0], sizeof(float4)));
        EXPECT_TRUE(same(&sums[0].values->m_QuaternionValues[0], &sums[1].values->m_QuaternionValues[0], sizeof(float4)));
        EXPECT_TRUE(same(&sums[0].values->m_ScaleValues[0], &sums[1].values->m_ScaleValues[0], sizeof(float4)));
        EXPECT_TRUE(same(&sums[0].weights->m_QuaternionValues[0], &sums[1].weights->m_QuaternionValues[0], sizeof(float)));
        EXPECT_EQ(sums[0].mask->m_ScaleValues[0], sums[1].mask->m_ScaleValues[0]);
    }
}

// A layer's blend finished and combined into the output in one pass matches FinishValueArrayBlend
// then BlendValueArrayLayer bit for bit: as override or additive, below and at full weight, over
// floats alone (the single pass) and over every group (the two steps).
TEST_F(ValueArrayTest, LayerFinishedIntoTheOutputInOnePassMatchesTheTwoSteps)
{
    // Five floats are one run of four and one left over, and with no other group in the shape.
    const ValueArrayConstant& five = Shape({kFloatType, kFloatType, kFloatType, kFloatType, kFloatType});
    struct Case
    {
        const char* name;
        const ValueArrayConstant* shape;
        bool additive;
        float w;
    };
    const Case cases[] = {
        {"floats, override below full weight", &five, false, 0.6f},
        {"floats, override at full weight", &five, false, 1.0f},
        {"floats, additive", &five, true, 0.4f},
        {"every group, override", &constant, false, 0.7f},
        {"every group, additive", &constant, true, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Records defaults = Make(*c.shape);
        Records layers[2] = {Make(*c.shape), Make(*c.shape)};
        Records outputs[2] = {Make(*c.shape), Make(*c.shape)};
        // Five for the float shape but one for the fixture's constant, whose only float is then
        // unflagged, so there the other groups carry the test.
        const uint32_t floats = layers[0].values->m_FloatCount;
        for (uint32_t i = 0; i < floats; ++i)
        {
            defaults.values->m_FloatValues[i] = 10.0f + static_cast<float>(i);
            for (int k = 0; k < 2; ++k)
            {
                // Value 0 unflagged, value 1 short of full weight, value 2 at it; the output's
                // values 0 and 2 still default.
                layers[k].values->m_FloatValues[i] = 1.5f * static_cast<float>(i) - 1.0f;
                layers[k].mask->m_FloatValues[i] = i % 3 == 0 ? 0 : 1;
                layers[k].weights->m_FloatValues[i] = i % 3 == 1 ? 0.35f : 1.0f;
                outputs[k].values->m_FloatValues[i] = -3.0f * static_cast<float>(i);
                // Decides the base for each float: a set flag means the default, a cleared one the
                // output's own value.
                outputs[k].mask->m_FloatValues[i] = i % 2 == 0 ? 1 : 0;
            }
        }
        // The condition on the shape is part of the loop test, so the body doesn't run for the
        // float shape, which has no elements in these groups.
        for (int k = 0; k < 2 && c.shape == &constant; ++k)
        {
            for (uint8_t* flag : {&layers[k].mask->m_PositionValues[0], &layers[k].mask->m_QuaternionValues[0],
                                  &layers[k].mask->m_ScaleValues[0], &layers[k].mask->m_IntValues[0]})
                *flag = 1;
            for (float* weight : {&layers[k].weights->m_PositionValues[0], &layers[k].weights->m_QuaternionValues[0],
                                  &layers[k].weights->m_ScaleValues[0]})
                *weight = 0.5f;
            layers[k].values->m_PositionValues[0] = {1, 2, 3, 0};
            layers[k].values->m_QuaternionValues[0] = kQ;
            layers[k].values->m_IntValues[0] = 5;
            // The rotation is combined with its default, not with what the output holds.
            outputs[k].mask->m_QuaternionValues[0] = 1;
        }
        // With override at 0.6, float 1 finishes as 0.5 + 0.65 * 11 = 7.65 and moves the output's
        // -3 to -3 + 0.6 * 10.65 = 3.39. Float 2 has full weight and stays 2; its output is still
        // default, so it becomes 12 + 0.6 * (2 - 12) = 6.
        FinishValueArrayBlend(*layers[0].values, *layers[0].mask, *layers[0].weights, defaults.values);
        BlendValueArrayLayer(*defaults.values, *layers[0].values, *layers[0].mask, c.additive, *outputs[0].values,
                             *outputs[0].mask, c.w);
        FinishBlendValueArrayLayer(*layers[1].values, *layers[1].mask, *layers[1].weights, *defaults.values, c.additive,
                                   *outputs[1].values, *outputs[1].mask, c.w);
        for (uint32_t i = 0; i < floats; ++i)
        {
            // Compares the bit patterns, since comparing as floats would accept 0 for -0.
            EXPECT_EQ(std::bit_cast<uint32_t>(outputs[0].values->m_FloatValues[i]),
                      std::bit_cast<uint32_t>(outputs[1].values->m_FloatValues[i]))
                << i;
            EXPECT_EQ(std::bit_cast<uint32_t>(layers[0].values->m_FloatValues[i]),
                      std::bit_cast<uint32_t>(layers[1].values->m_FloatValues[i]))
                << i;
            EXPECT_EQ(outputs[0].mask->m_FloatValues[i], outputs[1].mask->m_FloatValues[i]) << i;
        }
        if (c.shape == &constant)
        {
            EXPECT_TRUE(std::memcmp(&outputs[0].values->m_QuaternionValues[0], &outputs[1].values->m_QuaternionValues[0],
                                    sizeof(float4)) == 0);
            EXPECT_EQ(outputs[0].values->m_IntValues[0], outputs[1].values->m_IntValues[0]);
        }
    }
}
