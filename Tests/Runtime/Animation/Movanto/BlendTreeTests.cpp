// Blend trees: the child weights of each node kind, the listed leaves with their ordinals,
// speed factors and the tree's weighted duration.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Movanto/BlendTree.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"
#include "Tests/Runtime/Animation/Movanto/StateMachineTestSupport.h"

#include <vector>

using namespace movanto;

namespace blend_tree_tests
{
constexpr uint32_t kX = 101, kY = 102, kA = 103, kB = 104, kC = 105;

// Five float parameters (x, y, a, b, c) and a clip table of clips 2 s long (the third without data).
class BlendTrees : public AnimationFixture
{
protected:
    // The last number of a description is the value's index among the floats, so kX sits at 0 and
    // kC at 4. Set uses those indices, while the nodes name their parameters by id.
    ValueDescription descriptions[5] = {{kX, 0, kFloatType, 0}, {kY, 0, kFloatType, 1}, {kA, 0, kFloatType, 2},
                                        {kB, 0, kFloatType, 3}, {kC, 0, kFloatType, 4}};
    ValueArrayConstant values{};
    ValueArray* parameters = nullptr;
    BlendTreeInput input{};
    ClipBindingSet* clips = nullptr;
    CountingAllocator heap;
    ConstantArena arena;

    void SetUp() override
    {
        AnimationFixture::SetUp();
        // The count and the descriptions have to be in place before CreateValueArray, which sizes
        // the value groups from them.
        values.m_Count = 5;
        values.m_Descriptions.Set(descriptions);
        parameters = CreateValueArray(values, heap);
        input.m_Constant = &values;
        input.m_Values = parameters;
        clips = ClipTableOf({NewClip("a"), NewClip("b"), NewClip("c")}, 2, 1.0f, 3.0f, heap);
    }
    void TearDown() override
    {
        // Both are destroyed before the live count is read, so anything a test or Evaluate leaves
        // allocated on the heap makes the test fail here.
        DestroyClipBindingSet(clips, heap);
        DestroyValueArray(parameters, heap);
        EXPECT_EQ(heap.Live(), 0);
        AnimationFixture::TearDown();
    }
    // The index is a place in the float group, not an id, and must be below 5; nothing checks it.
    void Set(uint32_t index, float value) { parameters->m_FloatValues[index] = value; }

    struct Listed
    {
        std::vector<float> weights;
        std::vector<uint32_t> ordinals;
        std::vector<float> reciprocals;
        float duration;
    };
    // Runs the tree once with the current parameters and copies the result into vectors, so no
    // allocation outlives the call. Sizing both buffers by the node count is enough, because a
    // tree cannot have more leaves than nodes.
    Listed Evaluate(const BlendTreeConstant& tree)
    {
        BlendTreeOutput* output = CreateBlendTreeOutput(tree.m_NodeCount, heap);
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(tree.m_NodeCount, heap);
        EvaluateBlendTree(tree, input, *output, *workspace, clips);
        Listed listed{{}, {}, {}, output->m_Duration};
        // Listed leaves are packed at the front and a clip index of -1 ends them. The capacity
        // test comes first, since a full list has no end mark.
        for (uint32_t i = 0; i < output->m_Capacity && output->m_Leaves[i].m_ClipIndex != -1; ++i)
        {
            listed.weights.push_back(output->m_Leaves[i].m_Weight);
            listed.ordinals.push_back(output->m_Leaves[i].m_LeafOrdinal);
            listed.reciprocals.push_back(output->m_Leaves[i].m_ReciprocalDurationFactor);
        }
        DestroyBlendTreeWorkspace(workspace, heap);
        DestroyBlendTreeOutput(output, heap);
        return listed;
    }
};

// Checks as many values as expected holds and knows nothing of the length of actual. A caller with
// a list of unknown length must compare the sizes first, or a short list is read past its end.
void ExpectWeights(const float* actual, const std::vector<float>& expected)
{
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "child " << i;
}

TEST_F(BlendTrees, NodeKindsSplitTheirWeightAmongTheirChildren)
{
    struct Case
    {
        const char* what;
        BlendNodeConstant* node;
        float x, y;
        std::vector<float> weights;
    };
    const std::vector<BlendVector2> corner{{0, 0}, {1, 0}, {0, 1}};
    // A 1D node at 0.25 between 0 and 1 gives 1 - 0.25 = 0.75 and 0.25; outside the thresholds the
    // end child takes everything. The weights of a node need not sum to 1: two equal thresholds
    // give 1 and 1, and two children at the origin give all zeros. At (0.5, 0.5) the children on
    // the axes take 0.5 each and leave nothing for the centre.
    const Case cases[] = {
        {"1D between thresholds", arena.Node1d(kX, {0, 1}, {1, 2}), 0.25f, 0, {0.75f, 0.25f}},
        {"1D below the first threshold", arena.Node1d(kX, {0, 1}, {1, 2}), -3.0f, 0, {1, 0}},
        {"1D above the last threshold", arena.Node1d(kX, {0, 1}, {1, 2}), 7.0f, 0, {0, 1}},
        {"1D with two equal thresholds", arena.Node1d(kX, {1, 1}, {1, 2}), 1.0f, 0, {1, 1}},
        {"nearest directions: the centre child gets r = 0", arena.Node2d(kBlendSimpleDirectional2d, kX, kY, corner, {1, 2, 3}),
         0.5f, 0.5f, {0, 0.5f, 0.5f}},
        {"nearest directions with two children at the origin", arena.Node2d(kBlendSimpleDirectional2d, kX, kY,
                                                                           {{0, 0}, {0, 0}, {1, 0}}, {1, 2, 3}),
         0.3f, 0.2f, {0, 0, 0}},
        {"nearest directions at the origin picks the child there", arena.Node2d(kBlendSimpleDirectional2d, kX, kY, corner,
                                                                              {1, 2, 3}),
         0, 0, {1, 0, 0}},
        {"cartesian band on a child's position gives it everything",
         arena.Node2d(kBlendCartesianGradientBand2d, kX, kY, corner, {1, 2, 3}), 1.0f, 0, {0, 1, 0}},
        {"cartesian band with every weight 0 spreads 1/n",
         arena.Node2d(kBlendCartesianGradientBand2d, kX, kY, {{0, 0}, {0, 0}}, {1, 2}), 1.0f, 1.0f, {0.5f, 0.5f}},
        {"polar band on a child's direction and magnitude", arena.Node2d(kBlendPolarGradientBand2d, kX, kY,
                                                                        {{0, 0}, {1, 0}, {0, 1}}, {1, 2, 3}),
         0, 1.0f, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(4, heap);
        // Starting from -1 exposes a child whose weight is never written, where a 0 could pass for
        // a result. x and y go in directly, so the parameter array plays no part in this test.
        float weights[4] = {-1, -1, -1, -1};
        ComputeBlendNodeWeights(*c.node, *workspace, weights, c.x, c.y);
        ExpectWeights(weights, c.weights);
        DestroyBlendTreeWorkspace(workspace, heap);
    }
}

TEST_F(BlendTrees, DirectNodesReadOneParameterPerChild)
{
    struct Case
    {
        const char* what;
        std::vector<float> values; // a, b, c
        bool normalise;
        std::vector<float> weights; // listed, in node order
    };
    // Normalised, 0.5 + 1.5 = 2 gives 0.25 and 0.75. In the last case the sum is -1 + 1.5 + 0.5 =
    // 1, so 1.5 and 0.5 stay as they are; summing the positive values alone would give 2, and
    // weights of 0.75 and 0.25.
    const Case cases[] = {
        {"normalised", {0.5f, 1.5f, 0}, true, {0.25f, 0.75f}},
        {"not normalised", {0.5f, 1.5f, 0}, false, {0.5f, 1.5f}},
        {"a negative value gives 0 but lowers the total below the normalising bound", {-1.0f, 1.5f, 0.5f}, true, {1.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Set(2, c.values[0]);
        Set(3, c.values[1]);
        Set(4, c.values[2]);
        const BlendTreeConstant* tree = arena.Tree(
            {arena.Direct({kA, kB, kC}, c.normalise, {1, 2, 3}), arena.Leaf(0), arena.Leaf(1), arena.Leaf(2)});
        const Listed listed = Evaluate(*tree);
        ASSERT_EQ(listed.weights.size(), c.weights.size());
        ExpectWeights(listed.weights.data(), c.weights);
    }
}

TEST_F(BlendTrees, LeavesListTheirOrdinalFactorAndTheWeightedDuration)
{
    struct Case
    {
        const char* what;
        float a, b;
        std::vector<uint32_t> ordinals;
        std::vector<float> reciprocals;
        float duration;
    };
    // Leaves: clip 0 (factor 2), clip 1 (factor 0), clip 2 without data; clips are 2 s long.
    const Case cases[] = {
        {"weights summing to 0.5 divide the duration by 0.5", 0.25f, 0.25f, {0, 1}, {0.5f, 1.0f}, (4 * 0.25f + 0) / 0.5f},
        {"a zero-weight leaf is not listed but counts for the ordinal", 0, 1.0f, {1}, {1.0f}, 0.0f},
        {"no weighted leaf: the duration is 1", 0, 0, {}, {}, 1.0f},
        {"a weight sum above 1 leaves the duration", 2.0f, 0, {0}, {0.5f}, 2.0f * 4.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Set(2, c.a);
        Set(3, c.b);
        Set(4, 0.0f);
        const BlendTreeConstant* tree = arena.Tree({arena.Direct({kA, kB, kC}, false, {1, 2, 3}), arena.Leaf(0, 2.0f),
                                                    arena.Leaf(1, 0.0f), arena.Leaf(2)});
        // A leaf's length is 2 s times its factor, so clip 0 counts as 4 s and clip 1 as 0. The
        // reciprocal of factor 2 is 0.5, while a factor of 0 reports 1 instead of dividing by
        // zero.
        const Listed listed = Evaluate(*tree);
        EXPECT_EQ(listed.ordinals, c.ordinals);
        ASSERT_EQ(listed.reciprocals.size(), c.reciprocals.size());
        ExpectWeights(listed.reciprocals.data(), c.reciprocals);
        EXPECT_FLOAT_EQ(listed.duration, c.duration);
    }

    // A nested tree: a 1D node under the root's second child; weights multiply down.
    Set(0, 0.25f);
    Set(2, 0.0f);
    Set(3, 1.0f);
    const BlendTreeConstant* nested = arena.Tree({arena.Direct({kA, kB}, false, {1, 2}), arena.Leaf(0),
                                                  arena.Node1d(kX, {0, 1}, {3, 4}), arena.Leaf(1), arena.Leaf(2)});
    const Listed listed = Evaluate(*nested);
    // The leaf of clip 0 has weight 0 yet uses up ordinal 0, so the list starts at 1. With x =
    // 0.25 the second child's weight of 1 splits into 0.75 and 0.25.
    EXPECT_EQ(listed.ordinals, (std::vector<uint32_t>{1, 2}));
    ExpectWeights(listed.weights.data(), {0.75f, 0.25f});
    EXPECT_FLOAT_EQ(listed.duration, 2.0f * 0.75f) << "the clip without data counts with length 0";
}
} // namespace blend_tree_tests
