#pragma once
// The controller's constant blob as the runtime reads it (layers, state machines, parameters
// and their defaults), the memory a running controller carries from frame to frame
// (ControllerMemory with one StateMachineMemory per state machine and its ValueArray; blobs with
// a serialized form), and the per-animator clip records: the clip binding set (per clip of the
// controller, where each of its curves goes) and the clip cursor list built from it.
//
// Created and destroyed through the caller's allocator. A memory made at run time is a tree of
// blocks and is destroyed record by record (DestroyControllerMemory); a compact memory (one blob
// block, from a serialized form) is freed at once. Threads: the animator's evaluation thread.

#include "Runtime/Animation/Movanto/ClipCurves.h"
#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Animation/Movanto/OffsetPtr.h"
#include "Runtime/Animation/Movanto/ValueArray.h"

#include <cstddef>
#include <cstdint>

class AnimationClip;

namespace movanto
{
// Records of the state-machine constants that the evaluation defines.
struct StateConstant;
struct TransitionConstant;
struct SelectorStateConstant;

struct StateMachineConstant
{
    uint32_t m_StateCount;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateArray;
    uint32_t m_AnyStateTransitionCount;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionArray;
    uint32_t m_SelectorStateCount;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateArray;
    uint32_t m_DefaultState;
    uint32_t m_MotionSetCount;
};

// {path hash, weight} entries of a layer's transform mask.
struct SkeletonMaskElement
{
    uint32_t m_PathHash;
    float m_Weight;
};
struct SkeletonMask
{
    uint32_t m_Count;
    OffsetPtr<SkeletonMaskElement> m_Data;
};

enum LayerBlendingMode : int32_t
{
    kLayerOverride = 0,
    kLayerAdditive = 1,
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex;
    uint32_t m_MotionSetIndex; // 0 for the machine's own layer, else a synchronized layer
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    int32_t m_BlendingMode;
    float m_DefaultWeight;
    uint8_t m_FirstFlag;
    uint8_t m_TimingFlag; // a synchronized layer's weight counts for the machine's timing
    uint8_t m_IKPass;     // a humanoid animator runs an IK pass for this layer
};

struct ControllerConstant
{
    uint32_t m_LayerCount;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;  // parameters and animated values
    OffsetPtr<ValueArray> m_DefaultValues;   // parameter defaults
};

struct StateMachineMemory
{
    uint32_t m_MotionSetCount;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex;
    uint32_t m_NextStateIndex;
    uint32_t m_ExitStateIndex;
    uint32_t m_TransitionIndex;
    uint32_t m_TransitionSourceStateIndex;
    int32_t m_TransitionType;
    float m_CurrentStatePreviousTime;
    float m_NextStatePreviousTime;
    float m_CurrentStateDuration;
    float m_NextStateDuration;
    float m_ExitStateDuration;
    float m_CurrentStateSpeedModifier;
    float m_NextStateSpeedModifier;
    float m_ExitStateSpeedModifier;
    float m_TransitionStartTime;
    float m_TransitionTime;
    float m_TransitionDuration;
    float m_TransitionOffset;
    uint8_t m_InInterruptedTransition;
    uint8_t m_InTransition;
    uint8_t m_InDynamicTransition;
    uint8_t m_ActiveGotoState;
    uint8_t m_FixedTransition;
    uint8_t m_PendingPromotion; // not serialized: set when a transition completes
};
static_assert(offsetof(StateMachineMemory, m_CurrentStateIndex) == 24 && offsetof(StateMachineMemory, m_InInterruptedTransition) == 96);
static_assert(sizeof(StateMachineMemory) == 104);

struct ControllerMemory
{
    uint32_t m_StateMachineCount;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    uint32_t m_FirstEval;  // 0, then 1 after the first non-zero time step, 2 from the animator
    uint8_t m_InPlayback;  // a restored copy being played back
};
static_assert(offsetof(ControllerMemory, m_FirstEval) == 64);
static_assert(sizeof(ControllerMemory) == 72);

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
// The tree form: every state-machine memory, the values, the weights, the slots, the record.
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);

// Where each curve of one clip goes in the animator's value array (-1: nowhere).
struct ClipBindingEntry
{
    const AnimationClip* m_Clip;
    int32_t m_CurveCount;
    int16_t* m_PositionIndices;
    int16_t* m_QuaternionIndices;
    int16_t* m_ScaleIndices;
    int16_t* m_FloatIndices;
    int16_t* m_IntIndices;
    const void* m_IntegerCurveTable;
};

struct ClipBindingSet
{
    uint32_t m_ValueCount;
    uint32_t m_ClipCount;
    ClipBindingEntry* m_Clips;
    uint32_t m_ConstantValueCount;
    // Per value of the controller's value constant, the animated value that drives it, or -1.
    int32_t* m_CurveBindingMap;
    void* m_BlendState; // owned by the blending operations
    uint64_t* m_ValueSlots;
    int32_t m_FirstMarker;
    int32_t m_SecondMarker;
    uint32_t m_Flags;
};

struct ClipCursorList
{
    uint32_t m_ClipCount;
    ClipCursor** m_Cursors; // null for a clip without curve data
    ClipSampleBuffer* m_SampleBuffer; // sized for the largest clip
};

ClipBindingSet* CreateClipBindingSet(uint32_t clipCount, uint32_t valueCount, uint32_t constantValueCount,
                                     memory::Allocator& allocator);
void DestroyClipBindingSet(ClipBindingSet* set, memory::Allocator& allocator);
// Without useStoredCounts each cursor outputs every curve of its clip.
ClipCursorList* CreateClipCursorList(const ClipBindingSet& bindings, bool useStoredCounts, memory::Allocator& allocator);
void DestroyClipCursorList(ClipCursorList* list, memory::Allocator& allocator);

// Frees the arrays behind a record's two (count, pointer) pairs at offsets 0 and 24, then the
// record (the animator's binding records have this shape).
struct TwoArrayRecord
{
    uint32_t m_FirstCount;
    OffsetPtr<uint8_t> m_First;
    uint32_t m_SecondCount;
    OffsetPtr<uint8_t> m_Second;
};
void DestroyTwoArrayRecord(TwoArrayRecord* record, memory::Allocator& allocator);
} // namespace movanto
