#pragma once
// Blend trees: a state's motion as a tree of blend nodes whose leaves are clips. One evaluation
// turns the tree's constant and the controller's parameter values into the list of leaves with a
// positive weight (clip index, weight, speed factor, mirror, cycle offset, ordinal among all
// leaves) and the tree's weighted duration. Node kinds: one-dimensional thresholds, nearest
// directions, polar and cartesian gradient bands (two parameters) and direct weights.
//
// Owns: nothing of the constant (read-only, shared); the input, output and workspace belong to
// one state machine of one animator and are made once, sized by the caller. Threads: the thread
// evaluating the animator. Nothing allocates during evaluation or reports; a missing clip counts
// with length 0.

#include "Runtime/Animation/Movanto/ControllerRecords.h"
#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Animation/Movanto/OffsetPtr.h"
#include "Runtime/Animation/Movanto/ValueArray.h"

#include <cstdint>

namespace movanto
{
enum BlendNodeType : uint32_t
{
    kBlend1d = 0,
    kBlendSimpleDirectional2d = 1, // nearest directions
    kBlendPolarGradientBand2d = 2,
    kBlendCartesianGradientBand2d = 3,
    kBlendDirect = 4,
};

constexpr uint32_t kNoClip = 0xFFFFFFFFu;
constexpr uint32_t kNoParameter = 0xFFFFFFFFu;

struct BlendVector2
{
    float x;
    float y;
};

struct Blend1dData
{
    uint32_t m_ChildCount;
    OffsetPtr<float> m_ChildThresholdArray; // ascending
};

struct BlendNeighbourList
{
    uint32_t m_Count;
    OffsetPtr<uint32_t> m_NeighbourArray;
};

// The pair entry of children i and j stands at j·n + i.
struct Blend2dData
{
    uint32_t m_ChildPositionCount;
    OffsetPtr<BlendVector2> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount;
    OffsetPtr<BlendVector2> m_ChildPairVectorArray;
    uint32_t m_ChildPairFactorCount;
    OffsetPtr<float> m_ChildPairFactorArray;
    uint32_t m_ChildNeighbourListCount;
    OffsetPtr<BlendNeighbourList> m_ChildNeighbourListArray;
};

struct BlendDirectData
{
    uint32_t m_ChildCount;
    OffsetPtr<uint32_t> m_ChildBlendParameterArray; // kNoParameter for none
    uint8_t m_NormalizedBlendValues;
};

struct BlendNodeConstant
{
    uint32_t m_BlendType;
    uint32_t m_BlendParameterID;
    uint32_t m_BlendParameterYID;
    uint32_t m_ChildCount;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dData> m_Blend1dData;
    OffsetPtr<Blend2dData> m_Blend2dData;
    OffsetPtr<BlendDirectData> m_BlendDirectData;
    uint32_t m_ClipIndex; // kNoClip for an inner node
    float m_DurationFactor;
    float m_CycleOffset;
    uint8_t m_Mirror;
};

// Node 0 is the root; every node comes after its parent.
struct BlendTreeConstant
{
    uint32_t m_NodeCount;
    OffsetPtr<OffsetPtr<BlendNodeConstant>> m_NodeArray;
};

struct BlendTreeInput
{
    const ValueArrayConstant* m_Constant;
    const ValueArray* m_Values;
};

struct BlendLeafOutput
{
    float m_Weight;
    int32_t m_ClipIndex; // -1 ends the list
    float m_ReciprocalDurationFactor;
    uint8_t m_Mirror;
    float m_CycleOffset;
    uint32_t m_LeafOrdinal; // among all leaves of the tree, in node order
};

struct BlendTreeOutput
{
    BlendLeafOutput* m_Leaves;
    uint32_t m_Capacity;
    float m_Duration;
};

struct BlendTreeWorkspace
{
    float* m_NodeWeights;
    float* m_ChildWeights;
    BlendVector2* m_ChildPairs; // angle and radial offset, or offset from the input
    uint32_t m_Capacity;
};

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCapacity, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCapacity, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);

// The output must have room for every leaf of the tree, the workspace for every node.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const ClipBindingSet* clipTable);
// The child weights of one node of the parameter-driven kinds (the direct kind only clears them).
void ComputeBlendNodeWeights(const BlendNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x,
                             float y);

// The clip of index i of the clip table is as long as its constant's range; 0 without one.
float ClipTableLength(const ClipBindingSet* clipTable, uint32_t index);
} // namespace movanto
