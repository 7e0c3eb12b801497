/*
 * Builds and frees the changing records that go with constant controller and clip data: state
 * machine and controller memories, clip binding sets, and the cursor lists made from those sets.
 * Each Create starts from zeroed memory and returns null when the outer record cannot be
 * allocated; if the motion set, machine, layer, clip or curve map array fails instead, its count
 * becomes 0 so that loops skip it. Each Destroy needs the allocator the blocks came from and frees
 * the inner blocks before the record that points to them.
 */
#include "Runtime/Animation/Movanto/ControllerRecords.h"

#include "Runtime/Animation/AnimationClip.h"

#include <cstring>

namespace movanto
{
using memory::AllocateZeroed;
using memory::Release;

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    auto* memory = static_cast<StateMachineMemory*>(AllocateZeroed(allocator, sizeof(StateMachineMemory), 8));
    if (memory == nullptr)
        return nullptr;
    auto* weights = static_cast<float*>(AllocateZeroed(allocator, sizeof(float) * constant.m_MotionSetCount, 4));
    memory->m_MotionSetCount = weights != nullptr ? constant.m_MotionSetCount : 0;
    memory->m_MotionSetAutoWeightArray.Set(weights);
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    memory->m_TransitionIndex = 0xFFFFFFFFu;
    memory->m_TransitionSourceStateIndex = 0xFFFFFFFFu;
    memory->m_TransitionType = 1;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    Release(allocator, memory->m_MotionSetAutoWeightArray.Get());
    allocator.Deallocate(memory);
}

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    auto* memory = static_cast<ControllerMemory*>(AllocateZeroed(allocator, sizeof(ControllerMemory), 8));
    if (memory == nullptr)
        return nullptr;
    memory->m_LayerCount = constant.m_LayerCount;
    memory->m_StateMachineCount = constant.m_StateMachineCount;

    auto* slots = static_cast<OffsetPtr<StateMachineMemory>*>(
        AllocateZeroed(allocator, sizeof(OffsetPtr<StateMachineMemory>) * constant.m_StateMachineCount, 8));
    if (slots == nullptr)
        memory->m_StateMachineCount = 0;
    memory->m_StateMachineMemory.Set(slots);
    const OffsetPtr<StateMachineConstant>* machines = constant.m_StateMachineArray.Get();
    // Each machine constant is dereferenced, so no pointer in that array may be null. A machine
    // memory that cannot be allocated leaves null in its slot, which DestroyStateMachineMemory
    // accepts.
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        slots[i].Set(CreateStateMachineMemory(*machines[i].Get(), allocator));

    auto* weights = static_cast<float*>(AllocateZeroed(allocator, sizeof(float) * constant.m_LayerCount, 4));
    if (weights == nullptr)
        memory->m_LayerCount = 0;
    memory->m_LayerWeights.Set(weights);
    const OffsetPtr<LayerConstant>* layers = constant.m_LayerArray.Get();
    for (uint32_t i = 0; i < memory->m_LayerCount; ++i)
        weights[i] = layers[i].Get()->m_DefaultWeight;

    // Without a value constant m_Values stays as zeroed. With one but no defaults, the array keeps
    // the contents CreateValueArray gave it.
    if (const ValueArrayConstant* values = constant.m_Values.Get())
    {
        ValueArray* array = CreateValueArray(*values, allocator);
        if (array != nullptr)
            if (const ValueArray* defaults = constant.m_DefaultValues.Get())
                CopyValueArray(*defaults, *array);
        memory->m_Values.Set(array);
    }
    memory->m_FirstEval = 0;
    memory->m_InPlayback = 0;
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The slot array is released only after the loop has read each machine memory through it.
    OffsetPtr<StateMachineMemory>* slots = memory->m_StateMachineMemory.Get();
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(slots[i].Get(), allocator);
    DestroyValueArray(memory->m_Values.Get(), allocator);
    Release(allocator, memory->m_LayerWeights.Get());
    Release(allocator, slots);
    allocator.Deallocate(memory);
}

ClipBindingSet* CreateClipBindingSet(uint32_t clipCount, uint32_t valueCount, uint32_t constantValueCount,
                                     memory::Allocator& allocator)
{
    auto* set = static_cast<ClipBindingSet*>(AllocateZeroed(allocator, sizeof(ClipBindingSet), 8));
    if (set == nullptr)
        return nullptr;
    set->m_Clips = static_cast<ClipBindingEntry*>(AllocateZeroed(allocator, sizeof(ClipBindingEntry) * clipCount, 8));
    set->m_ClipCount = set->m_Clips != nullptr ? clipCount : 0;
    set->m_ValueCount = valueCount;
    set->m_CurveBindingMap = static_cast<int32_t*>(AllocateZeroed(allocator, sizeof(int32_t) * constantValueCount, 4));
    set->m_ConstantValueCount = set->m_CurveBindingMap != nullptr ? constantValueCount : 0;
    // AllocateZeroed leaves 0, which would read as a mapping to index 0, so each entry starts at
    // -1 instead.
    for (uint32_t i = 0; i < set->m_ConstantValueCount; ++i)
        set->m_CurveBindingMap[i] = -1;
    set->m_ValueSlots = static_cast<uint64_t*>(AllocateZeroed(allocator, sizeof(uint64_t) * valueCount, 8));
    set->m_FirstMarker = -1;
    set->m_SecondMarker = 4;
    set->m_Flags = 0;
    return set;
}

void DestroyClipBindingSet(ClipBindingSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
    {
        ClipBindingEntry& entry = set->m_Clips[i];
        // The set owns these five arrays of each entry, so they must come from this allocator and
        // not be shared between entries. The clip in m_Clip is left alone.
        for (int16_t* indices : {entry.m_PositionIndices, entry.m_QuaternionIndices, entry.m_ScaleIndices,
                                 entry.m_FloatIndices, entry.m_IntIndices})
            Release(allocator, indices);
    }
    Release(allocator, set->m_Clips);
    Release(allocator, set->m_CurveBindingMap);
    Release(allocator, set->m_ValueSlots);
    allocator.Deallocate(set);
}

// Makes one cursor per entry, at the entry's own index, and one buffer for all of them. Because
// the clips share that buffer, a clip's values must be used or copied before the next clip is
// sampled into it. The entries must have their clips by now, as the curve counts are read here.
ClipCursorList* CreateClipCursorList(const ClipBindingSet& bindings, bool useStoredCounts, memory::Allocator& allocator)
{
    auto* list = static_cast<ClipCursorList*>(AllocateZeroed(allocator, sizeof(ClipCursorList), 8));
    if (list == nullptr)
        return nullptr;
    list->m_Cursors = static_cast<ClipCursor**>(AllocateZeroed(allocator, sizeof(ClipCursor*) * bindings.m_ClipCount, 8));
    list->m_ClipCount = list->m_Cursors != nullptr ? bindings.m_ClipCount : 0;
    uint32_t largest = 0;
    for (uint32_t i = 0; i < list->m_ClipCount; ++i)
    {
        const ClipBindingEntry& entry = bindings.m_Clips[i];
        const ClipMotionConstant* clip = ClipMovantoData(entry.m_Clip);
        const ClipCurveSet* curves = clip != nullptr ? clip->curveData.Get() : nullptr;
        // An entry without curves keeps a null cursor, so the other indices still match;
        // DestroyClipCursor accepts null.
        if (curves == nullptr)
            continue;
        // With useStoredCounts, a stored 12 on a clip of 40 curves limits the output to 12, while
        // a negative count falls back to all 40. A stored count must cover the stream and sampled
        // curves, since SampleClip writes those in full.
        const uint32_t count = useStoredCounts && entry.m_CurveCount >= 0 ? static_cast<uint32_t>(entry.m_CurveCount)
                                                                          : ClipCurveCount(*curves);
        list->m_Cursors[i] = CreateClipCursor(*curves, count, allocator);
        if (count > largest)
            largest = count;
    }
    // Sized for the entry with the most outputs: counts 12, 30 and 7 give 30 floats. If no entry
    // has curves the buffer's m_Values is null.
    list->m_SampleBuffer = CreateClipSampleBuffer(largest, allocator);
    return list;
}

void DestroyClipCursorList(ClipCursorList* list, memory::Allocator& allocator)
{
    if (list == nullptr)
        return;
    for (uint32_t i = 0; i < list->m_ClipCount; ++i)
        DestroyClipCursor(list->m_Cursors[i], allocator);
    Release(allocator, list->m_Cursors);
    DestroyClipSampleBuffer(list->m_SampleBuffer, allocator);
    allocator.Deallocate(list);
}

// Both array pointers are read from the record, so it is freed last; a null record is ignored.
void DestroyTwoArrayRecord(TwoArrayRecord* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    Release(allocator, record->m_First.Get());
    Release(allocator, record->m_Second.Get());
    allocator.Deallocate(record);
}
} // namespace movanto
