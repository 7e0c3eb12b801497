/*
 * Evaluates a tree of animation playables into one output of values, a mask, and optional motion
 * and human poses. AllocateTree gives the nodes their cursors and scratch outputs from the binding
 * context; Evaluate then runs from the root down, clips sampling curves, mixers summing weighted
 * inputs, layer mixers blending layers over each other and pose playables returning a stored
 * output. Between nodes a mask entry of 1 means the value was written, and FinishOutput inverts
 * that at the end of an evaluation. Nodes own their buffers and must give them back to the
 * allocator that made them, so ReleaseTree comes before DestroyTree.
 */
#include "Runtime/Animation/Movanto/AnimationPlayables.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Movanto/RootMotion.h"
#include "Runtime/Animation/Movanto/StateMachine.h"
#include "Runtime/Objects/ClassRegistry.h"

#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace movanto;

namespace
{
// An output made for a constant carries a motion in exactly these cases: a human needs one even
// without root motion. ScratchPosesFit compares kept outputs by the same rule.
bool HasMotionOrHuman(const AnimationEvaluationConstant& constant)
{
    return constant.hasRootMotion || constant.isHuman;
}

// The full mask is built once and lives for the process, so callers may hold the returned
// reference for a whole evaluation.
const HumanPoseMask& EvaluationDefaultMask(const AnimationEvaluationInput& input)
{
    static const HumanPoseMask full = FullHumanPoseMask();
    return input.defaultMask != nullptr ? *input.defaultMask : full;
}

// The motion and each pose are optional in an output, so each is tested on its own; a human output
// may come without the second pose.
void ResetOutputPoses(const AnimationEvaluationConstant& constant, PlayableEvaluationOutput& output)
{
    if (HasMotionOrHuman(constant) && output.m_Motion != nullptr)
        ResetMotionOutput(*output.m_Motion);
    if (constant.isHuman)
    {
        if (output.m_HumanPose != nullptr)
            ClearHumanPoseValues(*output.m_HumanPose);
        if (output.m_HumanPoseBase != nullptr)
            ClearHumanPoseValues(*output.m_HumanPoseBase);
    }
}

// The caller owns the result and must destroy it with the same allocator. The constant's values
// describe its layout and must not be null.
PlayableEvaluationOutput* CreateScratchOutput(const AnimationEvaluationConstant& constant, memory::Allocator& allocator)
{
    return CreatePlayableEvaluationOutput(*constant.values, constant.hasRootMotion, constant.isHuman, constant.noSecondPose,
                                          allocator);
}
} // namespace

// ------------------------------------------------------------------------------------------ base

void AnimationPlayable::ReleaseManagedHandle()
{
    // Overrides test m_Allocated to decide whether to free, so they have to free their own buffers
    // before they call this.
    m_Allocated = false;
    Playable::ReleaseManagedHandle();
}

bool AnimationPlayable::SetInputConnection(Playable* peer, int32_t index)
{
    const bool connected = Playable::SetInputConnection(peer, index);
    // Set whatever the base returned, so a refused connection asks for a rebind too.
    // ConnectPlayables and DisconnectInput clear the flag again for changes that need none.
    m_NeedsRebind = true;
    return connected;
}

void AnimationPlayable::AllocateMemory(const AnimationBindingContext& context)
{
    (void)context;
    // The base holds no buffers; overrides make theirs and set the flag themselves.
    m_Allocated = true;
}

void AnimationPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                 PlayableEvaluationOutput& output)
{
    // A pass-through node: the inputs write the same output in port order and their weights are
    // not consulted, so a later input writes over what an earlier one left.
    for (int32_t i = 0; i < InputCount(); ++i)
        if (AnimationPlayable* source = GetAnimationInput(i))
            source->Evaluate(constant, input, output);
}

void AnimationPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    // Depth first in port order. A clip played by two nodes is listed twice, as nothing here
    // removes duplicates.
    for (int32_t i = 0; i < InputCount(); ++i)
        if (AnimationPlayable* source = GetAnimationInput(i))
            source->CollectClips(clips);
}

void AnimationPlayable::BindOutput(const AnimationBindingContext& context, const PlayableEvaluationOutput& output)
{
    // Cleared on the way down, so one call at the root answers the pending requests of the nodes
    // it reaches. An override has to call this base to keep the walk going.
    m_NeedsRebind = false;
    for (int32_t i = 0; i < InputCount(); ++i)
        if (AnimationPlayable* source = GetAnimationInput(i))
            source->BindOutput(context, output);
}

void AnimationPlayable::CollectAnimationEvents(dynamic_array<AnimationEventRecord>& list, float weight)
{
    // Weights multiply along the path: a port of 0.5 above a port of 0.4 hands the clip 0.2. Ports
    // of weight zero are walked too, because a clip entering or leaving its state reports events
    // at no weight.
    for (int32_t i = 0; i < InputCount(); ++i)
        if (AnimationPlayable* source = GetAnimationInput(i))
            source->CollectAnimationEvents(list, weight * GetInputWeight(i));
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& list)
{
    for (int32_t i = 0; i < InputCount(); ++i)
        if (AnimationPlayable* source = GetAnimationInput(i))
            source->CollectControllerPlayables(list);
}

void AnimationPlayable::CreateStateMachineBehaviours(Object* owner)
{
    for (int32_t i = 0; i < InputCount(); ++i)
        if (AnimationPlayable* source = GetAnimationInput(i))
            source->CreateStateMachineBehaviours(owner);
}

void AnimationPlayable::DestroyStateMachineBehaviours()
{
    for (int32_t i = 0; i < InputCount(); ++i)
        if (AnimationPlayable* source = GetAnimationInput(i))
            source->DestroyStateMachineBehaviours();
}

bool AnimationPlayable::NeedsRebind() const
{
    // The node's own flag is tested first and the search ends at the first node found, so the
    // usual no is the answer that walks the whole tree.
    if (m_NeedsRebind)
        return true;
    for (int32_t i = 0; i < InputCount(); ++i)
        if (AnimationPlayable* source = GetAnimationInput(i))
            if (source->NeedsRebind())
                return true;
    return false;
}

void AnimationPlayable::DeallocateMemory()
{
    // The base frees nothing and leaves m_Allocated as it is; an override frees its own buffers,
    // clears the flag and then calls this to reach the inputs.
    for (int32_t i = 0; i < InputCount(); ++i)
        if (AnimationPlayable* source = GetAnimationInput(i))
            source->DeallocateMemory();
}

// The body shared by the parameter calls. Every input is asked, without stopping at one that
// answers, and the results are ORed onto 1: inputs returning 1 and 4 give 5, and a node without
// inputs returns 1.
#define OLVEX_FORWARD_PARAMETER(call)                                          \
    int32_t result = 1;                                                        \
    for (int32_t i = 0; i < InputCount(); ++i)                                 \
        if (AnimationPlayable* source = GetAnimationInput(i))                  \
            result |= source->call;                                            \
    return result;

int32_t AnimationPlayable::SetFloat(uint32_t id, float value) { OLVEX_FORWARD_PARAMETER(SetFloat(id, value)) }
// The inputs share the caller's pointer, so the last one that writes it decides the value; without
// inputs it stays as the caller left it. The other getters work the same way.
int32_t AnimationPlayable::GetFloat(uint32_t id, float* value) { OLVEX_FORWARD_PARAMETER(GetFloat(id, value)) }
int32_t AnimationPlayable::SetInteger(uint32_t id, int32_t value) { OLVEX_FORWARD_PARAMETER(SetInteger(id, value)) }
int32_t AnimationPlayable::GetInteger(uint32_t id, int32_t* value) { OLVEX_FORWARD_PARAMETER(GetInteger(id, value)) }
int32_t AnimationPlayable::SetBool(uint32_t id, bool value) { OLVEX_FORWARD_PARAMETER(SetBool(id, value)) }
int32_t AnimationPlayable::GetBool(uint32_t id, bool* value) { OLVEX_FORWARD_PARAMETER(GetBool(id, value)) }
int32_t AnimationPlayable::ResetTrigger(uint32_t id) { OLVEX_FORWARD_PARAMETER(ResetTrigger(id)) }
int32_t AnimationPlayable::SetTrigger(uint32_t id) { OLVEX_FORWARD_PARAMETER(SetTrigger(id)) }
#undef OLVEX_FORWARD_PARAMETER

void AnimationPlayable::DestroyTree(memory::Allocator& allocator)
{
    // Inputs go before their parent. The input pointer is taken before the port is disconnected,
    // since the port no longer leads to it afterwards.
    for (int32_t i = 0; i < InputCount(); ++i)
        if (AnimationPlayable* source = GetAnimationInput(i))
        {
            // The input's node must not point back at a playable about to go.
            Playable::DisconnectInput(this, i);
            source->DestroyTree(allocator);
        }
    // Ends the life of this object, so nothing of it may be touched after this call.
    DestroyWith(allocator);
}

void AnimationPlayable::DestroyWith(memory::Allocator& allocator)
{
    // The destructor runs first because it still needs the members to free their buffers; then the
    // raw memory goes back. The allocator has to be the one the playable was made from.
    this->~AnimationPlayable();
    allocator.Deallocate(this);
}

// ------------------------------------------------------------------------------------------ clip

AnimationClipPlayable::~AnimationClipPlayable()
{
    FreeCursor();
}

void AnimationClipPlayable::FreeCursor()
{
    // Two allocators are at work: the cursor, the samples and the direct targets come from
    // m_Records, the end values from m_Allocator. Each pointer is cleared, because this runs again
    // from the destructor after a release and before a new cursor is made.
    DestroyClipCursor(m_Cursor, *m_Records);
    m_Cursor = nullptr;
    if (m_Samples != nullptr)
        DestroyClipSampleBuffer(m_Samples, *m_Records);
    m_Samples = nullptr;
    // Only an alias into the sample buffer, so it must go with it.
    m_SampleValues = nullptr;
    DestroyValueArray(m_EndValues.start, m_Allocator);
    DestroyValueArray(m_EndValues.stop, m_Allocator);
    DestroyValueArrayMask(m_EndValues.written, m_Allocator);
    memory::Release(m_Allocator, m_EndValues.ends);
    m_EndValues = EndValues{};
    // The float starts lie in the same block as the float targets, so this one release covers
    // both.
    memory::Release(*m_Records, m_Direct.floats);
    memory::Release(*m_Records, m_Direct.vectors);
    m_Direct = DirectTargets{};
}

namespace
{
// The constant keeps a (start, stop) pair per curve; each end maps like a run of samples.
void SplitStartStopValues(const float* startStop, uint32_t curveCount, float* ends)
{
    // Turns pairs into two runs: (1, 5) and (2, 6) become 1, 2, 5, 6. The first curveCount floats
    // then map like one set of samples and the rest like another. The target needs room for twice
    // the curve count.
    for (uint32_t c = 0; c < curveCount; ++c)
    {
        ends[c] = startStop[2 * c];
        ends[curveCount + c] = startStop[2 * c + 1];
    }
}
} // namespace

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    // Only the pointer changes here. The cursor, bindings and constant stay those of the last
    // AllocateMemory, which does nothing again until DeallocateMemory or ReleaseManagedHandle has
    // cleared m_Allocated.
    m_Clip = clip;
    m_HasAnimationClip = clip != nullptr && IsDerivedFromClassID(clip->ClassIDOfInstance(), AnimationClip::kClassID);
}

float AnimationClipPlayable::ClipLength() const
{
    return AnimationClipLength(m_Clip);
}

float AnimationClipLength(AnimationClip* clip)
{
    // A null clip has length 0, and so can a real one; the callers test for zero before they
    // divide by the length.
    if (clip == nullptr)
        return 0.0f;
    // A clip of the animation runtime is as long as its constant's range; a legacy one its keys'.
    if (const ClipMotionConstant* data = ClipMovantoData(clip))
        return data->stopTime - data->startTime;
    return clip->GetLength();
}

void AnimationClipPlayable::PrepareFrame(const PlayableFrameData& frame)
{
    // A node reached through several parents is prepared more than once a frame; the frame id lets
    // only the first call advance it. A second advance would also overwrite m_PreviousTime and
    // lose the span events are collected from. A stopped clip moves neither time.
    if (GetPlayState() == 0 || frame.frameID == m_LastFrameID)
        return;
    m_PreviousTime = m_Time;
    // The difference is taken in double and narrowed afterwards, so a long-running graph keeps its
    // small steps. At speed 2, a frame from 1.0 to 1.5 moves the clip by 1.0.
    m_Time += m_Speed * static_cast<float>(frame.time - frame.previousTime);
    m_LastFrameID = frame.frameID;
}

void AnimationClipPlayable::SetTime(double time)
{
    // The old time becomes the previous one, so until the next PrepareFrame the jump counts as the
    // span from the old time to the new.
    m_PreviousTime = m_Time;
    m_Time = static_cast<float>(time);
}

void AnimationClipPlayable::ReleaseManagedHandle()
{
    // Has to come before the base call, which clears m_Allocated.
    if (m_Allocated)
        FreeCursor();
    AnimationPlayable::ReleaseManagedHandle();
}

void AnimationClipPlayable::AllocateMemory(const AnimationBindingContext& context)
{
    // Repeated calls are cheap and keep the cursor. For new bindings to be taken up, the memory
    // must be deallocated or released first.
    if (m_Allocated)
        return;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // The pointer is read once, between two full fences, and the rest of the method works from
    // this copy.
    const AnimationClip* clip = m_Clip;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const ClipBindingSet* set = context.clipBindings;
    // A missing binding set or clip skips the loop, and the playable still ends up allocated,
    // without a cursor.
    for (uint32_t i = 0; set != nullptr && clip != nullptr && i < set->m_ClipCount; ++i)
    {
        const ClipBindingEntry& entry = set->m_Clips[i];
        const ClipMotionConstant* data = ClipMovantoData(entry.m_Clip);
        // An entry for this clip that has no motion constant is passed over and the search goes
        // on; the first entry with both ends it at the break below.
        if (entry.m_Clip != clip || data == nullptr)
            continue;
        m_ClipBindings = &entry;
        m_ClipConstant = data;
        if (const ClipCurveSet* curves = data->curveData.Get())
        {
            // A negative stored count means there is none, so the curves are counted from the
            // constant; the same happens when the context does not allow stored counts.
            const uint32_t count = context.useStoredCounts && entry.m_CurveCount >= 0
                                       ? static_cast<uint32_t>(entry.m_CurveCount)
                                       : ClipCurveCount(*data);
            // Drops whatever an earlier allocation left, so the buffers made next replace it
            // instead of leaking it.
            FreeCursor();
            m_Cursor = CreateClipCursor(*curves, count, *m_Records);
            // Made once with the cursor: an evaluation samples into it without allocating.
            m_Samples = CreateClipSampleBufferFor(*curves, *m_Records);
            m_SampleValues = m_Samples != nullptr ? m_Samples->m_Values : nullptr;
            const float* startStop = data->startStopValues.Get();
            // The start and stop values are optional. Without them m_EndValues stays empty, and
            // MakeDirectTargets records that the clip has no start to subtract.
            if (startStop != nullptr && context.constant != nullptr && context.constant->values != nullptr)
            {
                const ValueArrayConstant& values = *context.constant->values;
                const uint32_t curveCount = ClipCurveCount(*curves);
                // From the heap, not an arena: a clip of curves alone never reads them after
                // MakeDirectTargets, and the records it reads each frame then lie together.
                m_EndValues.start = CreateValueArray(values, m_Allocator);
                m_EndValues.stop = CreateValueArray(values, m_Allocator);
                m_EndValues.written = CreateValueArrayMask(values, m_Allocator);
                // Room for both runs with one spare pair: three curves take 32 bytes and use 24. A
                // clip without curves still asks for a non-zero size.
                m_EndValues.ends = static_cast<float*>(m_Allocator.Allocate(sizeof(float) * 2 * (curveCount + 1), 4));
                SplitStartStopValues(startStop, curveCount, m_EndValues.ends);
            }
            if (context.constant != nullptr && context.constant->values != nullptr)
                MakeDirectTargets(*context.constant->values, ClipCurveCount(*curves));
        }
        break;
    }
    // Stored last, so that the buffers are written before the flag shows as set. It is set even
    // when no entry matched; Evaluate then finds no cursor and takes its path for a clip it cannot
    // sample.
    __atomic_store_n(&m_Allocated, true, __ATOMIC_SEQ_CST);
}

void AnimationClipPlayable::DeallocateMemory()
{
    if (m_Allocated)
        FreeCursor();
    m_Allocated = false;
    AnimationPlayable::DeallocateMemory();
}

void AnimationClipPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    // The node's own clip comes before those of its inputs.
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectClips(clips);
}

void AnimationClipPlayable::CollectAnimationEvents(dynamic_array<AnimationEventRecord>& list, float weight)
{
    // A clip of no weight normally reports nothing, but one that is entering or leaving its state
    // is let through, so the events at that edge are not lost in a finished fade.
    if (m_Clip != nullptr && m_Clip->HasEvents() &&
        (weight > 0.0f || (m_EventFlags & (movanto::kStateEnter | movanto::kStateExit)) != 0))
    {
        const ClipMotionConstant* clip = m_ClipConstant;
        const float length = ClipLength();
        // A clip of length zero is divided by 1 instead, which keeps the normalized times finite.
        const float scale = length != 0.0f ? length : 1.0f;
        // Without a motion constant the clip is treated as a plain range from 0 to its length that
        // does not loop.
        const bool loop = clip != nullptr && clip->loopCycle != 0;
        const float start = clip != nullptr ? clip->startTime : 0.0f;
        const float stop = clip != nullptr ? clip->stopTime : length;
        const float offset = (clip != nullptr ? clip->cycleOffset : 0.0f) + m_CycleOffsetExtra;
        // signbit also counts negative zero as negative, which a comparison with 0 would not.
        // Evaluate and AccumulateInto decide the direction the same way.
        const bool negative = std::signbit(m_Time);
        // Takes a normalized time and gives the time inside the clip, with the same range, offset
        // and speed the pose is sampled with, so the events match the pose on screen. The fraction
        // and the whole cycles are of no use here.
        auto clipTime = [&](float t) {
            float fraction = 0.0f;
            float whole = 0.0f;
            return ComputeClipTime(loop, &fraction, &whole, negative, t, start, stop, offset, m_PlaybackSpeed).clipTime;
        };
        float current = clipTime(m_Time / scale);
        float previous = clipTime(m_PreviousTime / scale);
        // The previous time is moved just outside the range, to -0.000001 or to about 1.00000095,
        // so that an event exactly on the edge falls within the span. The comparisons are exact: a
        // time merely close to 0 or 1 is left alone.
        if ((m_EventFlags & movanto::kStateEnter) != 0)
        {
            // Entering: events at the clip's very start (or end) are reported too.
            if (current == 0.0f || previous == 0.0f)
                previous = -1.0e-6f;
            else if (current == 1.0f || previous == 1.0f)
                previous = 1.0f + 8.0f * 0x1p-23f;
        }
        if ((m_EventFlags & movanto::kStateExit) != 0 && loop && m_StateMemory != nullptr)
        {
            // Leaving: nothing after the point where the transition ends.
            const float exit = clipTime(m_StateMemory->m_TransitionStartTime) + m_StateMemory->m_TransitionDuration;
            // An exit beyond the stop leaves the span alone. Otherwise the span ends at the exit:
            // with an exit of 1.1, a span from 1.3 to 1.4 shrinks to nothing at 1.1, while one
            // from 0.6 to 0.9 is extended to 1.1.
            if (!(exit > stop))
            {
                current = exit;
                if (previous > exit)
                    previous = exit;
            }
        }
        // The record keeps the span as two clip times, and previous may be greater than current
        // when the clip wrapped or runs backwards.
        list.push_back(AnimationEventRecord{m_Clip, current, previous, m_StateInfo, m_Clip->GetInstanceID(), weight,
                                            m_PlaybackSpeed * m_StateInfo.speedModifier});
    }
    AnimationPlayable::CollectAnimationEvents(list, weight);
}

const Object* AnimationClipPlayable::GetAsset() const
{
    return m_Clip;
}

namespace
{
// One group of sampled curves into its values: each curve names its value slot; consecutive
// curves naming the same slot fill its components in order.
void MapVectorCurves(const int16_t* slots, uint32_t curveCount, const float* samples, float4* values, uint32_t valueCount,
                     uint8_t* mask, float w)
{
    if (slots == nullptr)
        return;
    // The component is not stored in the bindings but follows from repetition: slots 5, 5, 5, 2,
    // 2, 2 fill x, y and z of slot 5 and then of slot 2. LastVectorCurves repeats this count and
    // has to change together with it.
    int32_t component = 0;
    for (uint32_t c = 0; c < curveCount; ++c)
    {
        const int32_t slot = slots[c];
        component = c > 0 && slots[c - 1] == slot ? component + 1 : 0;
        // Skips unbound curves, slots beyond the array and a fifth or later curve in a row on one
        // slot.
        if (slot < 0 || static_cast<uint32_t>(slot) >= valueCount || component > 3)
            continue;
        // The first curve to reach a slot starts it from a fresh value, so components without a
        // curve do not keep data of an earlier evaluation. This needs the mask cleared before the
        // mapping.
        if (mask[slot] == 0)
            values[slot] = float4{0.0f, 0.0f, 0.0f, w};
        (&values[slot].x)[component] = samples[c];
        mask[slot] = 1;
    }
}

// A clip's samples (one per curve) into the values its bindings name, each marked in the mask;
// an integer takes the entry of the integer-curve table its sample indexes.
void MapClipSamples(const ClipBindingEntry& bindings, uint32_t curveCount, const float* samples, int32_t integerStride,
                    ValueArray& values, ValueArrayMask& mask)
{
    // The last argument is the fourth component of a fresh value. AccumulateInto takes the same
    // numbers from kVectorFreshW, and both must agree for the two paths to give equal vectors.
    MapVectorCurves(bindings.m_PositionIndices, curveCount, samples, values.m_PositionValues.Get(), values.m_PositionCount,
                    mask.m_PositionValues.Get(), 0.0f);
    MapVectorCurves(bindings.m_QuaternionIndices, curveCount, samples, values.m_QuaternionValues.Get(),
                    values.m_QuaternionCount, mask.m_QuaternionValues.Get(), 0.0f);
    MapVectorCurves(bindings.m_ScaleIndices, curveCount, samples, values.m_ScaleValues.Get(), values.m_ScaleCount,
                    mask.m_ScaleValues.Get(), 1.0f);
    // Resolved once: the mask's byte stores would make every access in the loop resolve again.
    if (const int16_t* slots = bindings.m_FloatIndices)
    {
        float* floats = values.m_FloatValues.Get();
        uint8_t* written = mask.m_FloatValues.Get();
        const uint32_t count = values.m_FloatCount;
        for (uint32_t c = 0; c < curveCount; ++c)
        {
            const int32_t f = slots[c];
            if (f >= 0 && static_cast<uint32_t>(f) < count)
            {
                // When several curves name one slot the last one stays, a rule LastFloatCurves
                // copies.
                floats[f] = samples[c];
                written[f] = 1;
            }
        }
    }
    if (const int16_t* slots = bindings.m_IntIndices; slots != nullptr && bindings.m_IntegerCurveTable != nullptr)
    {
        int32_t* ints = values.m_IntValues.Get();
        uint8_t* written = mask.m_IntValues.Get();
        const uint32_t count = values.m_IntCount;
        for (uint32_t c = 0; c < curveCount; ++c)
        {
            const int32_t n = slots[c];
            if (n < 0 || static_cast<uint32_t>(n) >= count)
                continue;
            // The sample is a row number and the stride a size in bytes: with a stride of 8,
            // sample 3 reads at byte 24. The product is formed in size_t so that it does not wrap
            // at 32 bits, and memcpy allows for a stride that leaves the entry unaligned.
            const size_t offset = static_cast<size_t>(integerStride) * static_cast<uint32_t>(samples[c]);
            int32_t entry = 0;
            std::memcpy(&entry, static_cast<const uint8_t*>(bindings.m_IntegerCurveTable) + offset, sizeof(entry));
            ints[n] = entry;
            written[n] = 1;
        }
    }
}

// Fills what no curve wrote. With markWritten the defaults count as the clip's own values and take
// part in a blend; without it they are in place but stay masked out. Null defaults leave the old
// value standing, whatever the mask then says.
template <class T>
void DefaultUnwrittenGroup(uint32_t count, T* values, uint8_t* mask, const T* defaults, bool markWritten)
{
    for (uint32_t i = 0; i < count; ++i)
        if (mask[i] == 0)
        {
            if (defaults != nullptr)
                values[i] = defaults[i];
            mask[i] = markWritten ? 1 : 0;
        }
}
} // namespace

namespace
{
// The last curve a mapping leaves in each float slot (-1: none).
void LastFloatCurves(const int16_t* slots, uint32_t curveCount, uint32_t slotCount, int32_t* last)
{
    // Turns the curve-to-slot table around: slots 2, 0, 2 over three slots give 1, -1, 2. Curve 0
    // is dropped, because curve 2 would overwrite it in the ordinary mapping.
    for (uint32_t f = 0; f < slotCount; ++f)
        last[f] = -1;
    for (uint32_t c = 0; slots != nullptr && c < curveCount; ++c)
        if (slots[c] >= 0 && static_cast<uint32_t>(slots[c]) < slotCount)
            last[slots[c]] = static_cast<int32_t>(c);
}

// The curve MapVectorCurves leaves in each component of each slot (-1: none), four per slot.
void LastVectorCurves(const int16_t* slots, uint32_t curveCount, uint32_t slotCount, int32_t* last)
{
    for (uint32_t k = 0; k < 4 * slotCount; ++k)
        last[k] = -1;
    // Counts components exactly as the mapping does. With two slots and curves 0 to 2 all naming
    // slot 1, entries 4, 5 and 6 become 0, 1 and 2 and the other five stay -1.
    int32_t component = 0;
    for (uint32_t c = 0; slots != nullptr && c < curveCount; ++c)
    {
        const int32_t slot = slots[c];
        component = c > 0 && slots[c - 1] == slot ? component + 1 : 0;
        if (slot >= 0 && static_cast<uint32_t>(slot) < slotCount && component <= 3)
            last[4 * slot + component] = static_cast<int32_t>(c);
    }
}

bool WritesVector(const int32_t* last)
{
    // One component with a curve is enough: the mapping then writes the whole vector, the others
    // from the fresh value.
    return last[0] >= 0 || last[1] >= 0 || last[2] >= 0 || last[3] >= 0;
}

// A mapped vector: its curves' samples, the components without a curve as a fresh value has them.
float4 VectorFromSamples(const int32_t* curves, const float* samples, float w)
{
    // Curves 4, 5, 6 and -1 with w = 1 give samples 4, 5 and 6 and a fourth component of 1, the
    // same result as mapping into a cleared slot.
    float4 value{0.0f, 0.0f, 0.0f, w};
    for (int32_t k = 0; k < 4; ++k)
        if (curves[k] >= 0)
            (&value.x)[k] = samples[curves[k]];
    return value;
}

// Vector groups' fourth component of a fresh value: positions, quaternions, scales.
constexpr float kVectorFreshW[3] = {0.0f, 0.0f, 1.0f};

// AccumulateLinearValue over n consecutive values of samples (less their starts when given),
// four lanes at a time: each lane does what the scalar form does, in its order.
void AccumulateFloatRun(float* sums, float* summed, uint8_t* begun, const float* samples, const float* starts, uint32_t n,
                        float w)
{
    // Keeps a running sum and a running weight for each value. With w = 0.25 and a sample of 4, a
    // begun value at sum 3 and weight 0.5 goes to 4 and 0.75; one not begun ignores what it holds
    // and starts at 1 and 0.25.
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 weight = _mm_set1_ps(w);
    const __m128i zero = _mm_setzero_si128();
    // Whole groups of four only: a run of ten takes two rounds here and leaves two values to the
    // scalar loop, so nothing past the run is read.
    for (; i + 4 <= n; i += 4)
    {
        int32_t flags;
        std::memcpy(&flags, begun + i, sizeof(flags));
        // Widens the four flag bytes to four 32-bit lanes, so that comparing with zero gives a
        // full mask for each value that has not begun.
        const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(flags), zero), zero);
        const __m128 fresh = _mm_castsi128_ps(_mm_cmpeq_epi32(wide, zero));
        __m128 value = _mm_loadu_ps(samples + i);
        if (starts != nullptr)
            value = _mm_sub_ps(value, _mm_loadu_ps(starts + i));
        // andnot clears the old contents in fresh lanes before the addition, which is why neither
        // sums nor weights need clearing between evaluations.
        _mm_storeu_ps(summed + i, _mm_add_ps(_mm_andnot_ps(fresh, _mm_loadu_ps(summed + i)), weight));
        _mm_storeu_ps(sums + i, _mm_add_ps(_mm_andnot_ps(fresh, _mm_loadu_ps(sums + i)), _mm_mul_ps(weight, value)));
        std::memset(begun + i, 1, 4);
    }
#endif
    // The values left over, or the whole run where SSE2 is not available.
    for (; i < n; ++i)
        AccumulateLinearValue(sums[i], summed[i], begun[i], starts != nullptr ? samples[i] - starts[i] : samples[i], w, 0.0f);
}
} // namespace

void AnimationClipPlayable::MakeDirectTargets(const ValueArrayConstant& values, uint32_t curveCount)
{
    // Builds, once per allocation, a list of the slots the clip writes and the curve behind each,
    // so that AccumulateInto can skip both the mapping and the masks. An early return leaves the
    // targets empty, and the clip then goes through Evaluate.
    memory::Release(*m_Records, m_Direct.floats);
    memory::Release(*m_Records, m_Direct.vectors);
    m_Direct = DirectTargets{};
    // Targets keep 16-bit curve indices (slots are 16-bit in the bindings already).
    if (m_ClipBindings == nullptr || curveCount > 0xFFFFu)
        return;
    const ClipBindingEntry& bindings = *m_ClipBindings;
    memory::MovantoAllocator temp(kMemTempAlloc);
    // Made only to learn how many values each group has; the counts are copied and the mask goes
    // straight back.
    ValueArrayMask* shape = CreateValueArrayMask(values, temp);
    const uint32_t counts[5] = {shape->m_IntCount, shape->m_FloatCount, shape->m_PositionCount, shape->m_QuaternionCount,
                                shape->m_ScaleCount};
    DestroyValueArrayMask(shape, temp);
    // An integer curve reads the integer table: that stays with the output path.
    if (bindings.m_IntIndices != nullptr && bindings.m_IntegerCurveTable != nullptr)
        for (uint32_t c = 0; c < curveCount; ++c)
            if (bindings.m_IntIndices[c] >= 0 && static_cast<uint32_t>(bindings.m_IntIndices[c]) < counts[0])
                return;

    const int16_t* vectorSlots[3] = {bindings.m_PositionIndices, bindings.m_QuaternionIndices, bindings.m_ScaleIndices};
    // One table serves all groups in turn, so it takes the largest need, with four entries per
    // vector slot: 10 floats, 3 positions, 4 quaternions and 2 scales need 16. The entry added
    // below keeps the size above zero.
    uint32_t largest = counts[1];
    for (uint32_t g = 0; g < 3; ++g)
        largest = counts[2 + g] * 4 > largest ? counts[2 + g] * 4 : largest;
    auto* last = static_cast<int32_t*>(temp.Allocate(sizeof(int32_t) * (largest + 1), 4));
    const float* startEnds = m_EndValues.ends;

    LastFloatCurves(bindings.m_FloatIndices, curveCount, counts[1], last);
    uint32_t floats = 0;
    for (uint32_t f = 0; f < counts[1]; ++f)
        floats += last[f] >= 0 ? 1 : 0;
    // Starts are stored only when the clip has end values. They lie directly behind the targets in
    // the same block, indexed like them.
    const size_t starts = startEnds != nullptr ? floats : 0;
    void* block = floats != 0 ? m_Records->Allocate(sizeof(FloatTarget) * floats + sizeof(float) * starts, 4) : nullptr;
    m_Direct.floats = static_cast<FloatTarget*>(block);
    m_Direct.floatStarts = starts != 0 ? reinterpret_cast<float*>(m_Direct.floats + floats) : nullptr;
    // Goes through the slots in ascending order, so a slot appears once however many curves named
    // it.
    for (uint32_t f = 0; f < counts[1]; ++f)
        if (last[f] >= 0)
        {
            // The front half of the ends holds the start values by curve, so the curve index finds
            // the start directly.
            if (m_Direct.floatStarts != nullptr)
                m_Direct.floatStarts[m_Direct.floatCount] = startEnds[last[f]];
            m_Direct.floats[m_Direct.floatCount++] = FloatTarget{static_cast<uint16_t>(f), static_cast<uint16_t>(last[f])};
        }
    // True when slots and curves both rise by one together, such as slots 4, 5, 6 from curves 10,
    // 11, 12; curves 10, 12, 11 would break it. Only then can AccumulateFloatRun read and write
    // plain consecutive memory.
    m_Direct.floatRun = m_Direct.floatCount != 0;
    for (uint32_t i = 0; i < m_Direct.floatCount && m_Direct.floatRun; ++i)
        m_Direct.floatRun = m_Direct.floats[i].slot == m_Direct.floats[0].slot + i &&
                            m_Direct.floats[i].curve == m_Direct.floats[0].curve + i;

    // The vectors take two passes, one to size the block and one to fill it. The curve table is
    // worked out again in the second, because each group overwrites the one before it.
    uint32_t vectors = 0;
    for (uint32_t g = 0; g < 3; ++g)
    {
        LastVectorCurves(vectorSlots[g], curveCount, counts[2 + g], last);
        for (uint32_t v = 0; v < counts[2 + g]; ++v)
            m_Direct.vectorCounts[g] += WritesVector(last + 4 * v) ? 1 : 0;
        vectors += m_Direct.vectorCounts[g];
    }
    m_Direct.vectors =
        vectors != 0 ? static_cast<VectorTarget*>(m_Records->Allocate(sizeof(VectorTarget) * vectors, alignof(VectorTarget)))
                     : nullptr;
    VectorTarget* next = m_Direct.vectors;
    // Targets are stored as positions, then quaternions, then scales. AccumulateInto walks them
    // with one pointer and relies on this order and on the counts.
    for (uint32_t g = 0; g < 3; ++g)
    {
        LastVectorCurves(vectorSlots[g], curveCount, counts[2 + g], last);
        for (uint32_t v = 0; v < counts[2 + g]; ++v)
        {
            const int32_t* curves = last + 4 * v;
            if (!WritesVector(curves))
                continue;
            VectorTarget& target = *next++;
            target.slot = v;
            for (int32_t k = 0; k < 4; ++k)
                target.curves[k] = curves[k];
            // Built with the same fresh fourth component as the sampled value, so a component
            // without a curve cancels out in a linear difference.
            target.start = startEnds != nullptr ? VectorFromSamples(curves, startEnds, kVectorFreshW[g]) : float4{};
        }
    }
    temp.Deallocate(last);
    // The shape the targets were made for; AccumulateInto refuses a blend with other counts, whose
    // slots would not mean the same.
    for (uint32_t g = 0; g < 5; ++g)
        m_Direct.shape[g] = counts[g];
    m_Direct.hasStart = startEnds != nullptr;
    m_Direct.usable = true;
}

bool AnimationClipPlayable::AccumulateInto(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                           ValueArray& blend, ValueArrayWeights& weights, ValueArrayMask& started, float w)
{
    // Every test that can refuse comes before the first write, so on false the blend is untouched
    // and the caller can go through Evaluate instead. A clip that also fills defaults, produces
    // motion or serves a human cannot take this way.
    const DirectTargets& targets = m_Direct;
    if (!targets.usable || !m_CurvesOnly || m_ClipConstant == nullptr || m_Cursor == nullptr || m_Samples == nullptr ||
        HasMotionOrHuman(constant))
        return false;
    const ClipMotionConstant& clip = *m_ClipConstant;
    // Spreading the loop's gap needs the start and stop values together with the mapped pose,
    // which only Evaluate handles.
    if ((clip.loopCycle != 0 && clip.spreadLoopDelta != 0) || blend.m_IntCount != targets.shape[0] ||
        blend.m_FloatCount != targets.shape[1] || blend.m_PositionCount != targets.shape[2] ||
        blend.m_QuaternionCount != targets.shape[3] || blend.m_ScaleCount != targets.shape[4])
        return false;

    const float length = ClipLength();
    // A clip of length zero is sampled at normalized time 0 instead of dividing by zero. Evaluate
    // does the same, and both must pick the same clip time.
    const float normalized = length != 0.0f ? m_Time / length : 0.0f;
    float cycleFraction = 0.0f;
    float whole = 0.0f;
    const ClipTime time = ComputeClipTime(clip.loopCycle != 0, &cycleFraction, &whole, std::signbit(normalized), normalized,
                                          clip.startTime, clip.stopTime, clip.cycleOffset + m_CycleOffsetExtra, m_PlaybackSpeed);
    // Writes into the playable's own cursor and sample buffer, so one clip playable must not be
    // evaluated by two threads at once.
    SampleClip(*clip.curveData.Get(), &time.clipTime, *m_Cursor, *m_Samples);
    const float* samples = m_Samples->m_Values;
    // An additive evaluation adds the differences from the clip's start.
    const bool difference = input.additive && targets.hasStart;

    // Read once: the flag stores below could alias anything the loop would read again.
    float* sums = blend.m_FloatValues.Get();
    float* summed = weights.m_FloatValues.Get();
    uint8_t* begun = started.m_FloatValues.Get();
    const FloatTarget* floats = targets.floats;
    const uint32_t floatCount = targets.floatCount;
    if (targets.floatRun)
    {
        // The targets are consecutive, so the first slot and curve locate the whole run; the
        // starts are stored in target order and need no offset.
        const uint32_t slot = floats[0].slot;
        AccumulateFloatRun(sums + slot, summed + slot, begun + slot, samples + floats[0].curve,
                           difference ? targets.floatStarts : nullptr, floatCount, w);
    }
    else if (difference)
        for (uint32_t i = 0; i < floatCount; ++i)
        {
            const FloatTarget target = floats[i];
            AccumulateLinearValue(sums[target.slot], summed[target.slot], begun[target.slot],
                                  samples[target.curve] - targets.floatStarts[i], w, 0.0f);
        }
    else
        for (uint32_t i = 0; i < floatCount; ++i)
        {
            const FloatTarget target = floats[i];
            AccumulateLinearValue(sums[target.slot], summed[target.slot], begun[target.slot], samples[target.curve], w, 0.0f);
        }

    // The pointer runs on through all three groups and is not set back between them.
    const VectorTarget* vector = targets.vectors;
    const uint32_t vectorCounts[3] = {targets.vectorCounts[0], targets.vectorCounts[1], targets.vectorCounts[2]};
    float4* vectorSums[3] = {blend.m_PositionValues.Get(), blend.m_QuaternionValues.Get(), blend.m_ScaleValues.Get()};
    float* vectorWeights[3] = {weights.m_PositionValues.Get(), weights.m_QuaternionValues.Get(), weights.m_ScaleValues.Get()};
    uint8_t* vectorBegun[3] = {started.m_PositionValues.Get(), started.m_QuaternionValues.Get(), started.m_ScaleValues.Get()};
    const float4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t g = 0; g < 3; ++g)
        for (uint32_t i = 0; i < vectorCounts[g]; ++i, ++vector)
        {
            const uint32_t slot = vector->slot;
            float4 value = VectorFromSamples(vector->curves, samples, kVectorFreshW[g]);
            if (g == 1)
            {
                // Quaternions take their own difference and accumulation, while positions and
                // scales are plain componentwise arithmetic.
                if (difference)
                    value = QuaternionDifference(vector->start, value);
                AccumulateQuaternionValue(vectorSums[g][slot], vectorWeights[g][slot], vectorBegun[g][slot], value, w);
                continue;
            }
            if (difference)
                value = value - vector->start;
            AccumulateLinearValue(vectorSums[g][slot], vectorWeights[g][slot], vectorBegun[g][slot], value, w, zero);
        }
    return true;
}

// Samples the clip once and maps the samples to the output's values, fills in defaults, derives
// the motion and, last, takes the difference from the start or closes the loop gap. The motion is
// derived before that last step because it reads the unadjusted values.
void AnimationClipPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                     PlayableEvaluationOutput& output)
{
    ValueArray& values = *output.m_Values;
    ValueArrayMask& mask = *output.m_ValuesMask;
    const ValueArray* defaults = input.alternativeDefaults != nullptr ? input.alternativeDefaults : constant.defaults;
    // Without a constant or a cursor there is nothing to sample. A clip of curves only then
    // contributes nothing, while any other stands for the default pose with every value marked as
    // written.
    if (m_ClipConstant == nullptr || m_Cursor == nullptr)
    {
        if (m_CurvesOnly)
            FillValueArrayMask(mask, 0);
        else
        {
            FillValueArrayMask(mask, 1);
            if (defaults != nullptr)
                CopyValueArrayMasked(*defaults, values, mask);
        }
        ResetOutputPoses(constant, output);
        return;
    }

    const ClipMotionConstant& clip = *m_ClipConstant;
    const ClipCurveSet& curves = *clip.curveData.Get();
    const float length = ClipLength();
    const AvatarInput* avatarInput = input.avatarInput;
    ClipEvaluationInput evaluation{};
    evaluation.time = length != 0.0f ? m_Time / length : 0.0f;
    evaluation.previousTime = length != 0.0f ? m_PreviousTime / length : 0.0f;
    const int32_t target = avatarInput != nullptr ? avatarInput->m_TargetIndex : 0;
    // Clamped to 0 through 5: -3 becomes 0 and 9 becomes 5.
    evaluation.targetIndex = target < 0 ? 0 : (target > 5 ? 5 : target);
    evaluation.targetTime = avatarInput != nullptr ? avatarInput->m_TargetTime : 1.0f;
    evaluation.speed = m_PlaybackSpeed;
    evaluation.mirror = m_Mirror ? 1 : 0;
    evaluation.cycleOffsetExtra = m_CycleOffsetExtra;

    float cycleFraction = 0.0f;
    float whole = 0.0f;
    const ClipTime time = ComputeClipTime(clip.loopCycle != 0, &cycleFraction, &whole, std::signbit(evaluation.time),
                                          evaluation.time, clip.startTime, clip.stopTime,
                                          clip.cycleOffset + m_CycleOffsetExtra, m_PlaybackSpeed);

    // This part of the motion works through the cursor before the current pose is sampled. The
    // rest of a human's motion needs the samples and follows further down.
    const bool motion = HasMotionOrHuman(constant) && output.m_Motion != nullptr;
    if (motion && constant.isHuman)
        SamplePreviousHumanMotion(clip, evaluation, *output.m_Motion, *m_Cursor);
    else if (motion)
        EvaluateGenericRootMotion(clip, evaluation, *output.m_Motion, *m_Cursor);

    memory::MovantoAllocator temp(kMemTempAlloc);
    // Without a buffer from the allocation a temporary one is made, and freed at the end of the
    // method.
    ClipSampleBuffer* buffer = m_Samples != nullptr ? m_Samples : CreateClipSampleBufferFor(curves, temp);
    SampleClip(curves, &time.clipTime, *m_Cursor, *buffer);
    const float* samples = buffer->m_Values;
    const uint32_t curveCount = ClipCurveCount(curves);

    // Cleared first, since the mapping starts a vector afresh only where the mask is 0 and the
    // default fill below looks for entries still at 0.
    FillValueArrayMask(mask, 0);
    if (m_ClipBindings != nullptr)
        MapClipSamples(*m_ClipBindings, curveCount, samples, constant.integerCurveStride, values, mask);
    // A clip of curves only takes the constant's defaults even when the layer mixer offers others,
    // and its filled values stay unmarked, so a blend passes over them.
    const ValueArray* fill = input.alternativeDefaults != nullptr && !m_CurvesOnly ? input.alternativeDefaults : constant.defaults;
    const bool markDefaults = !m_CurvesOnly;
    DefaultUnwrittenGroup(values.m_IntCount, values.m_IntValues.Get(), mask.m_IntValues.Get(),
                 fill != nullptr ? fill->m_IntValues.Get() : nullptr, markDefaults);
    DefaultUnwrittenGroup(values.m_FloatCount, values.m_FloatValues.Get(), mask.m_FloatValues.Get(),
                 fill != nullptr ? fill->m_FloatValues.Get() : nullptr, markDefaults);
    DefaultUnwrittenGroup(values.m_PositionCount, values.m_PositionValues.Get(), mask.m_PositionValues.Get(),
                 fill != nullptr ? fill->m_PositionValues.Get() : nullptr, markDefaults);
    DefaultUnwrittenGroup(values.m_QuaternionCount, values.m_QuaternionValues.Get(), mask.m_QuaternionValues.Get(),
                 fill != nullptr ? fill->m_QuaternionValues.Get() : nullptr, markDefaults);
    DefaultUnwrittenGroup(values.m_ScaleCount, values.m_ScaleValues.Get(), mask.m_ScaleValues.Get(),
                 fill != nullptr ? fill->m_ScaleValues.Get() : nullptr, markDefaults);

    const bool loopAdjust = clip.loopCycle != 0 && clip.spreadLoopDelta != 0;
    ValueArray* startValues = nullptr;
    ValueArray* stopValues = nullptr;
    const float* startStop = clip.startStopValues.Get();
    // The end values made at allocation serve while they have this output's shape.
    const bool keptEnds = m_EndValues.start != nullptr && SameValueShape(*m_EndValues.start, values);
    if ((input.additive || loopAdjust) && startStop != nullptr && m_ClipBindings != nullptr)
    {
        // A copy of the pointers. When the kept arrays do not fit, the copy gets temporary ones
        // and m_EndValues stays as it was.
        EndValues scratch = m_EndValues;
        if (!keptEnds)
        {
            scratch.start = CreateValueArray(*constant.values, temp);
            scratch.stop = CreateValueArray(*constant.values, temp);
            scratch.written = CreateValueArrayMask(*constant.values, temp);
            scratch.ends = static_cast<float*>(temp.Allocate(sizeof(float) * 2 * (curveCount + 1), 4));
            SplitStartStopValues(startStop, curveCount, scratch.ends);
        }
        startValues = scratch.start;
        stopValues = scratch.stop;
        // Starting from the current values makes every slot without a curve equal in both arrays,
        // so its difference comes out as zero. Only the slots the bindings name then receive the
        // clip's start.
        CopyValueArray(values, *startValues);
        FillValueArrayMask(*scratch.written, 0);
        MapClipSamples(*m_ClipBindings, curveCount, scratch.ends, constant.integerCurveStride, *startValues, *scratch.written);
        // Only the loop adjustment and the root-motion bone read the stop values, neither when additive.
        if (!input.additive)
        {
            CopyValueArray(values, *stopValues);
            FillValueArrayMask(*scratch.written, 0);
            // The stop values are the second half of the split array, one curve count further on.
            MapClipSamples(*m_ClipBindings, curveCount, scratch.ends + curveCount, constant.integerCurveStride, *stopValues,
                           *scratch.written);
        }
        if (!keptEnds)
        {
            // The mask and the split ends have served their purpose, but the start and stop arrays
            // are still read by the motion and the final adjustment, so they are freed at the end.
            DestroyValueArrayMask(scratch.written, temp);
            temp.Deallocate(scratch.ends);
        }
    }

    if (motion)
    {
        MotionOutput& out = *output.m_Motion;
        if (constant.isHuman && output.m_HumanPose != nullptr)
        {
            // Uses the samples taken above, so it cannot move in front of SampleClip.
            EvaluateHumanRootMotion(clip, evaluation, samples, out, *output.m_HumanPose, *m_Cursor);
            if (input.additive)
            {
                // An additive human clip is the difference from its own start pose. The root
                // motion is folded into the root first, so that it takes part in the difference;
                // the start is mirrored like the clip; and the motion is reset so that the layer
                // does not move the character as well.
                HumanPose& pose = *output.m_HumanPose;
                pose.m_RootTransform = XFormMul(pose.m_RootTransform, out.motionX);
                HumanPose start;
                ResetHumanPose(start);
                SampleStartPose(clip, startStop, start);
                if (clip.mirror != 0)
                    MirrorHumanPose(start);
                SubtractHumanPose(pose, pose, start);
                for (HumanGoal& goal : pose.m_Goals)
                    goal.m_Transform = XFormIdentity();
                ResetMotionOutput(out);
            }
            // The second pose starts out as a copy of the finished first, so this has to follow
            // the additive handling.
            if (output.m_HumanPoseBase != nullptr)
                CopyHumanPose(*output.m_HumanPoseBase, *output.m_HumanPose, false);
        }
        else if (input.additive)
            ResetMotionOutput(out);
        else if (constant.avatar != nullptr && constant.skeletonIndex != nullptr && constant.avatar->m_RootMotionBoneIndex >= 0)
        {
            const Skeleton* chain = constant.avatar->m_RootMotionSkeleton.Get();
            const SkeletonPose* chainPose = constant.avatar->m_RootMotionSkeletonPose.Get();
            if (chain != nullptr && chainPose != nullptr)
            {
                // Local and global scratch poses of the root-motion chain alone, freed straight
                // after the extraction. The last argument below tells whether start and stop
                // values were made.
                SkeletonPose* scratch = CreateSkeletonPose(chain, temp);
                SkeletonPose* scratchGlobal = CreateSkeletonPose(chain, temp);
                ExtractRootMotionBone(*constant.avatar, constant.skeletonIndex, out, values, startValues, stopValues,
                                      *scratch, *scratchGlobal, startValues != nullptr);
                DestroySkeletonPose(scratchGlobal, temp);
                DestroySkeletonPose(scratch, temp);
            }
        }

        // An animated gravity weight wins when its float slot is marked. In a clip that is not
        // curves only the default fill has marked every float, so the slot's default counts as
        // well. Otherwise a human clip or one with motion or root curves gives 1 or 0 by
        // freezeHeight, and the rest give 1.
        const int32_t g = constant.gravityWeightIndex;
        if (g >= 0 && static_cast<uint32_t>(g) < mask.m_FloatCount && mask.m_FloatValues[static_cast<uint32_t>(g)] != 0)
            out.gravityWeight = values.m_FloatValues[static_cast<uint32_t>(g)];
        else if (constant.isHuman || HasMotionCurves(clip) || HasRootCurves(clip))
            out.gravityWeight = clip.freezeHeight != 0 ? 1.0f : 0.0f; // the clip's own gravity weight
        else
            out.gravityWeight = 1.0f;
        if (avatarInput == nullptr || avatarInput->m_LinearVelocityBlending == 0)
        {
            // Velocities are blended as displacements over the frame: 2 per second at a delta of
            // 0.02 becomes 0.04. FinishOutput divides by the delta again, and both go by the same
            // m_LinearVelocityBlending switch.
            out.velocity = out.velocity * out.deltaTime;
            out.angularVelocity = out.angularVelocity * out.deltaTime;
        }
    }

    // Subtracting the start takes precedence, so an additive clip gets no loop adjustment.
    // cycleFraction tells the adjustment how far the current cycle has come.
    if (input.additive && startValues != nullptr)
        SubtractValueArrayReference(*startValues, values, mask);
    else if (loopAdjust && startValues != nullptr)
        AddValueArrayDelta(*startValues, *stopValues, values, mask, cycleFraction);

    // Kept arrays belong to the playable and must survive for the next frame; only temporary ones
    // are freed.
    if (!keptEnds)
    {
        DestroyValueArray(stopValues, temp);
        DestroyValueArray(startValues, temp);
    }
    if (buffer != m_Samples)
        DestroyClipSampleBuffer(buffer, temp);
}

// ----------------------------------------------------------------------------------------- mixer

namespace
{
// The motion and poses an output made for the constant has.
bool ScratchPosesFit(const PlayableEvaluationOutput& scratch, const AnimationEvaluationConstant& constant)
{
    return (scratch.m_Motion != nullptr) == HasMotionOrHuman(constant) && (scratch.m_HumanPose != nullptr) == constant.isHuman &&
           (scratch.m_HumanPoseBase != nullptr) == (constant.isHuman && !constant.noSecondPose);
}

// Kept weights serve a blend of their shape.
bool WeightsFit(const ValueArrayWeights& weights, const ValueArray& values)
{
    return weights.m_IntCount == values.m_IntCount && weights.m_FloatCount == values.m_FloatCount &&
           weights.m_PositionCount == values.m_PositionCount && weights.m_QuaternionCount == values.m_QuaternionCount &&
           weights.m_ScaleCount == values.m_ScaleCount;
}

// A kept output serves an evaluation whose output has its shape.
bool ScratchFits(const PlayableEvaluationOutput& scratch, const AnimationEvaluationConstant& constant,
                 const PlayableEvaluationOutput& output)
{
    return SameValueShape(*scratch.m_Values, *output.m_Values) && ScratchPosesFit(scratch, constant);
}
} // namespace

AnimationMixerPlayable::~AnimationMixerPlayable()
{
    FreeScratch();
}

void AnimationMixerPlayable::FreeScratch()
{
    // Runs from the destructor, on release and before a rebuild. Clearing the pointers lets it run
    // twice, and the null m_Scratch makes the next AllocateMemory build again.
    DestroyValueArrayWeights(m_Weights, *m_Records);
    DestroyPlayableEvaluationOutput(m_Scratch, *m_Records);
    m_Weights = nullptr;
    m_Scratch = nullptr;
    m_ScratchValues = nullptr;
}

void AnimationMixerPlayable::ReleaseManagedHandle()
{
    if (m_Allocated)
        FreeScratch();
    AnimationPlayable::ReleaseManagedHandle();
}

void AnimationMixerPlayable::AllocateMemory(const AnimationBindingContext& context)
{
    // Goes by the constant rather than by m_Allocated: the scratch stays while the value layout
    // and the kinds of poses match, and a bind to another layout rebuilds it without a release in
    // between.
    const AnimationEvaluationConstant* constant = context.constant;
    if (constant != nullptr && constant->values != nullptr &&
        (m_Scratch == nullptr || m_ScratchValues != constant->values || !ScratchPosesFit(*m_Scratch, *constant)))
    {
        FreeScratch();
        m_Weights = CreateValueArrayWeights(*constant->values, *m_Records);
        m_Scratch = CreateScratchOutput(*constant, *m_Records);
        m_ScratchValues = constant->values;
    }
    m_Allocated = true;
}

void AnimationMixerPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                      PlayableEvaluationOutput& output)
{
    EvaluateInto(constant, input, output, nullptr);
}

// Sums the weighted inputs and then finishes the sum, either into output alone or also into the
// parent's blend (then) or layer stack (layer). In those two cases output is working space that
// belongs to the caller, and the result to use is the one in the parent's arrays.
void AnimationMixerPlayable::EvaluateInto(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                          PlayableEvaluationOutput& output, const Accumulation* then, const LayerBlend* layer)
{
    // Weighted inputs, the first few listed so that the blend below walks only those; the
    // common single full-weight input is evaluated without any scratch.
    struct WeightedInput
    {
        AnimationPlayable* source;
        float w;
    };
    // Counting goes on beyond the list: with ten weighted inputs the first eight are listed,
    // weighted is 10, and the blend walks all ports again.
    constexpr int32_t kListed = 8;
    WeightedInput listed[kListed];
    int32_t weighted = 0;
    const int32_t inputCount = InputCount();
    for (int32_t i = 0; i < inputCount; ++i)
    {
        AnimationPlayable* source = GetAnimationInput(i);
        const float w = PortWeight(i);
        // Written this way round, the test drops a NaN weight together with zero and negative
        // ones.
        if (source == nullptr || !(w > 0.0f))
            continue;
        if (weighted < kListed)
            listed[weighted] = WeightedInput{source, w};
        ++weighted;
    }
    // Only an exact weight of 1 takes the short way; a lone input at 0.5 still goes through the
    // blend.
    if (weighted == 0 || (weighted == 1 && listed[0].w == 1.0f))
    {
        // The parent left its kept scratch unreset. An input evaluated straight into it needs that
        // done first, whereas the blend below clears what it uses by itself.
        if (then != nullptr && then->resetOutput)
            ResetPlayableEvaluationOutput(output);
        // With nothing to play the mask is all 0, so the accumulation or layer blend that follows
        // finds no written value.
        if (weighted == 0)
            ClearOutput(constant, output);
        else
            listed[0].source->Evaluate(constant, input, output);
        if (then != nullptr)
            AccumulateValueArray(*then->values, *then->weights, *then->started, *output.m_Values, *output.m_ValuesMask, then->w);
        if (layer != nullptr)
            BlendValueArrayLayer(*layer->defaults, *output.m_Values, *output.m_ValuesMask, layer->additive, *layer->values,
                                 *layer->stillDefault, layer->w);
        return;
    }

    const bool motion = HasMotionOrHuman(constant) && output.m_Motion != nullptr;
    const bool human = constant.isHuman && output.m_HumanPose != nullptr;
    // During the blend the output's values hold running sums and its mask tells which sums have
    // begun. Only the finishing calls further down turn them back into ordinary values and a
    // written mask.
    ClearValueArrayMask(*output.m_ValuesMask);
    if (motion)
        ResetMotionOutputForAccumulation(*output.m_Motion);
    if (human)
    {
        ClearHumanPoseForAccumulation(*output.m_HumanPose);
        if (output.m_HumanPoseBase != nullptr)
            ClearHumanPoseForAccumulation(*output.m_HumanPoseBase);
    }
    memory::MovantoAllocator temp(kMemTempAlloc);
    // No fill: the cleared mask makes the accumulation start each value's weight before anything reads it.
    ValueArrayWeights* weights =
        m_Weights != nullptr && WeightsFit(*m_Weights, *output.m_Values) ? m_Weights : CreateValueArrayWeights(*constant.values, temp);
    // Taken (the kept one reset, else one of its own) at the first input that is not added straight in.
    PlayableEvaluationOutput* scratch = nullptr;
    bool ownScratch = false;
    const HumanPoseMask& bodyMask = EvaluationDefaultMask(input);
    float weightSum = 0.0f;
    // The listed inputs, or every port again when there were more (nothing below changes the ports).
    const bool allListed = weighted <= kListed;
    const int32_t walk = allListed ? weighted : InputCount();
    for (int32_t i = 0; i < walk; ++i)
    {
        AnimationPlayable* source = allListed ? listed[i].source : GetAnimationInput(i);
        const float w = allListed ? listed[i].w : PortWeight(i);
        if (source == nullptr || !(w > 0.0f))
            continue;
        // A clip of nothing but curves adds its samples straight into the blend.
        if (!motion && !human)
            if (AnimationClipPlayable* clip = source->AsClipPlayable())
                if (clip->AccumulateInto(constant, input, *output.m_Values, *weights, *output.m_ValuesMask, w))
                {
                    weightSum += w;
                    continue;
                }
        // A mixer below finishes its blend straight into this one (the common cross-fade of two
        // state mixers); it resets the scratch itself when it evaluates anything else into it.
        AnimationMixerPlayable* mixerInput = !HasMotionOrHuman(constant) && !constant.isHuman ? source->AsMixerPlayable() : nullptr;
        // The kept scratch is reset at most once, when it is first taken; one made here is new and
        // needs no reset.
        bool resetPending = false;
        if (scratch == nullptr)
        {
            ownScratch = m_Scratch == nullptr || !ScratchFits(*m_Scratch, constant, output);
            scratch = ownScratch ? CreateScratchOutput(constant, temp) : m_Scratch;
            resetPending = !ownScratch;
            if (resetPending && mixerInput == nullptr)
                ResetPlayableEvaluationOutput(*scratch);
        }
        // Only values travel through an Accumulation, not motion or poses, so this path is limited
        // to constants without either. The scratch is the lower mixer's working output, while the
        // sums go directly into this one.
        if (mixerInput != nullptr)
        {
            const Accumulation into{output.m_Values, weights, output.m_ValuesMask, w, resetPending};
            mixerInput->EvaluateInto(constant, input, *scratch, &into);
            weightSum += w;
            continue;
        }
        // A clip multiplies its velocities by the delta time of the output it writes, so the
        // scratch needs the same delta as the real output.
        if (scratch->m_Motion != nullptr && output.m_Motion != nullptr)
            scratch->m_Motion->deltaTime = output.m_Motion->deltaTime;
        source->Evaluate(constant, input, *scratch);
        AccumulateValueArray(*output.m_Values, *weights, *output.m_ValuesMask, *scratch->m_Values, *scratch->m_ValuesMask, w);
        if (motion && scratch->m_Motion != nullptr)
            AddMotionOutputWeighted(*output.m_Motion, *scratch->m_Motion, constant.hasRootMotion, constant.isHuman, bodyMask, w);
        if (human && scratch->m_HumanPose != nullptr)
        {
            AccumulateHumanPose(*output.m_HumanPose, *scratch->m_HumanPose, w);
            if (output.m_HumanPoseBase != nullptr && scratch->m_HumanPoseBase != nullptr)
                AccumulateHumanPose(*output.m_HumanPoseBase, *scratch->m_HumanPoseBase, w);
        }
        weightSum += w;
    }
    // Without motion or poses one pass finishes the sums and hands them to the parent. The layer
    // form also needs both sides to use the same defaults, because it fills and blends from a
    // single set. The last branch does the two steps separately.
    if (then != nullptr && !motion && !human)
        FinishAccumulateValueArray(*output.m_Values, *output.m_ValuesMask, *weights, constant.defaults, *then->values,
                                   *then->weights, *then->started, then->w);
    else if (layer != nullptr && !motion && !human && constant.defaults == layer->defaults)
        FinishBlendValueArrayLayer(*output.m_Values, *output.m_ValuesMask, *weights, *layer->defaults, layer->additive,
                                   *layer->values, *layer->stillDefault, layer->w);
    else
    {
        FinishValueArrayBlend(*output.m_Values, *output.m_ValuesMask, *weights, constant.defaults);
        if (then != nullptr)
            AccumulateValueArray(*then->values, *then->weights, *then->started, *output.m_Values, *output.m_ValuesMask, then->w);
        if (layer != nullptr)
            BlendValueArrayLayer(*layer->defaults, *output.m_Values, *output.m_ValuesMask, layer->additive, *layer->values,
                                 *layer->stillDefault, layer->w);
    }
    // Motion and poses were added with their raw weights, so finishing them takes the total:
    // inputs of 0.5 and 0.3 give 0.8.
    if (motion)
        FinishMotionOutputBlend(*output.m_Motion, constant.hasRootMotion, constant.isHuman, bodyMask, &weightSum);
    if (human)
    {
        FinishHumanPoseBlend(*output.m_HumanPose, weightSum);
        if (output.m_HumanPoseBase != nullptr)
            FinishHumanPoseBlend(*output.m_HumanPoseBase, weightSum);
    }
    // The kept scratch and weights stay for the next frame; only what came from the temporary
    // allocator is freed.
    if (ownScratch)
        DestroyPlayableEvaluationOutput(scratch, temp);
    if (weights != m_Weights)
        DestroyValueArrayWeights(weights, temp);
}

// ----------------------------------------------------------------------------------- layer mixer

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    FreeLayerOutputs();
}

void AnimationLayerMixerPlayable::FreeLayerOutputs()
{
    for (PlayableEvaluationOutput* output : m_LayerOutputs)
        DestroyPlayableEvaluationOutput(output, *m_Records);
    // The empty list no longer matches the number of inputs, which is what makes the next
    // AllocateMemory rebuild it.
    m_LayerOutputs.clear();
}

void AnimationLayerMixerPlayable::ReleaseManagedHandle()
{
    if (m_Allocated)
        FreeLayerOutputs();
    AnimationPlayable::ReleaseManagedHandle();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* peer, int32_t index)
{
    const bool connected = AnimationPlayable::SetInputConnection(peer, index);
    const size_t count = static_cast<size_t>(InputCount());
    // Keeps one settings entry per port. New ports start as overriding layers without root motion
    // or masks.
    while (m_LayerSettings.size() < count)
        m_LayerSettings.push_back(AnimationLayerSettings{0, 0, nullptr, nullptr});
    // After the loop above this can only shrink the list, so it never exposes an uninitialized
    // entry.
    m_LayerSettings.resize_uninitialized(count);
    return connected;
}

AnimationLayerSettings* AnimationLayerMixerPlayable::GetLayerSettings(int32_t index)
{
    // Null outside the ports. The pointer leads into the array, so it must not be kept across a
    // SetInputConnection, which may move the entries.
    return index >= 0 && static_cast<size_t>(index) < m_LayerSettings.size() ? &m_LayerSettings[static_cast<size_t>(index)]
                                                                              : nullptr;
}

const AnimationLayerSettings* AnimationLayerMixerPlayable::GetLayerSettings(int32_t index) const
{
    return const_cast<AnimationLayerMixerPlayable*>(this)->GetLayerSettings(index);
}

PlayableEvaluationOutput* AnimationLayerMixerPlayable::LayerOutput(int32_t index) const
{
    // Null as well when no layer outputs are kept.
    return index >= 0 && static_cast<size_t>(index) < m_LayerOutputs.size() ? m_LayerOutputs[static_cast<size_t>(index)]
                                                                             : nullptr;
}

void AnimationLayerMixerPlayable::AllocateMemory(const AnimationBindingContext& context)
{
    // Outputs are made per layer only on request. They are reused while the number of inputs and
    // the constant stay the same, so what the layers last produced carries over a reallocation.
    if (m_KeepLayerOutputs && !m_Allocated && context.constant != nullptr && context.constant->values != nullptr)
    {
        if (m_LayerOutputs.size() != static_cast<size_t>(InputCount()) || m_OutputConstant != context.constant)
        {
            FreeLayerOutputs();
            for (int32_t i = 0; i < InputCount(); ++i)
            {
                PlayableEvaluationOutput* output = CreateScratchOutput(*context.constant, *m_Records);
                // Layer 0's values are read as fallback defaults during the very first evaluation,
                // so they have to hold a valid pose from the start.
                if (context.constant->defaults != nullptr)
                    CopyValueArray(*context.constant->defaults, *output->m_Values);
                m_LayerOutputs.push_back(output);
            }
            m_OutputConstant = context.constant;
        }
    }
    m_Allocated = true;
}

void AnimationLayerMixerPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                           PlayableEvaluationOutput& output)
{
    // Kept outputs are used only while there is one for every port; after a change of inputs the
    // shared scratch stands in until they are made again.
    const bool layerOutputs = m_KeepLayerOutputs && m_LayerOutputs.size() == static_cast<size_t>(InputCount()) &&
                              !m_LayerOutputs.empty();
    // Each layer gets its own copy of the input, so one layer's additive flag or body mask does
    // not carry over to the next. With kept outputs, values a clip does not write are filled from
    // what stands in layer 0's output.
    auto argumentsFor = [&](const AnimationLayerSettings& settings) {
        AnimationEvaluationInput copy = input;
        copy.additive = settings.additive != 0;
        if (settings.bodyMask != nullptr)
            copy.defaultMask = settings.bodyMask;
        copy.alternativeDefaults = layerOutputs ? m_LayerOutputs[0]->m_Values : nullptr;
        return copy;
    };
    const AnimationLayerSettings none{0, 0, nullptr, nullptr};

    // A single layer is evaluated straight into the output, and its port weight is not read.
    if (InputCount() == 1)
    {
        AnimationPlayable* source = GetAnimationInput(0);
        if (source == nullptr)
        {
            ClearOutput(constant, output);
            return;
        }
        const AnimationLayerSettings& settings = m_LayerSettings.empty() ? none : m_LayerSettings[0];
        const AnimationEvaluationInput arguments = argumentsFor(settings);
        source->Evaluate(constant, arguments, output);
        // Values the layer may not touch lose their written mark; their contents stay but no
        // longer count.
        if (settings.valueMask != nullptr)
            AndValueArrayMask(*output.m_ValuesMask, *settings.valueMask);
        if (constant.isHuman && output.m_HumanPose != nullptr)
            MaskHumanPose(*output.m_HumanPose, EvaluationDefaultMask(arguments));
        // Copied after masking, so that LayerOutput and the next frame's fallback see what this
        // layer really contributed.
        if (layerOutputs)
            CopyPlayableEvaluationOutput(*m_LayerOutputs[0], output, constant.hasRootMotion, constant.isHuman,
                                         FullHumanPoseMask());
        return;
    }

    // Several layers: the mask first means "still default", and is turned back at the end.
    FillValueArrayMask(*output.m_ValuesMask, 1);
    ResetOutputPoses(constant, output);
    memory::MovantoAllocator temp(kMemTempAlloc);
    // Without kept outputs all layers share this one scratch in turn; with them it stays null.
    PlayableEvaluationOutput* scratch = layerOutputs ? nullptr : CreateScratchOutput(constant, temp);
    const movanto::HumanConstant* human = constant.avatar != nullptr ? constant.avatar->m_Human.Get() : nullptr;
    for (int32_t i = 0; i < InputCount(); ++i)
    {
        AnimationPlayable* source = GetAnimationInput(i);
        // Ports are blended in ascending order, each over the result so far, so a higher port
        // covers a lower one where both have weight.
        const float w = PortWeight(i);
        if (source == nullptr || !(w > 0.0f))
            continue;
        const AnimationLayerSettings& settings =
            static_cast<size_t>(i) < m_LayerSettings.size() ? m_LayerSettings[static_cast<size_t>(i)] : none;
        const AnimationEvaluationInput arguments = argumentsFor(settings);
        PlayableEvaluationOutput& layer = layerOutputs ? *m_LayerOutputs[static_cast<size_t>(i)] : *scratch;
        // A mixer's blend (a machine's cross-fade) is finished straight into the output.
        AnimationMixerPlayable* mixer = settings.valueMask == nullptr && !HasMotionOrHuman(constant) && !constant.isHuman
                                            ? source->AsMixerPlayable()
                                            : nullptr;
        // A value mask would have to be applied between the mixer's blend and the layer blend, and
        // motion or poses are not handled by the combined finish, so the shortcut is limited to
        // layers with none of them.
        if (mixer != nullptr)
        {
            const AnimationMixerPlayable::LayerBlend blend{constant.defaults, settings.additive != 0, output.m_Values,
                                                           output.m_ValuesMask, w};
            mixer->EvaluateAsLayer(constant, arguments, layer, blend);
            continue;
        }
        if (layer.m_Motion != nullptr && output.m_Motion != nullptr)
            layer.m_Motion->deltaTime = output.m_Motion->deltaTime;
        source->Evaluate(constant, arguments, layer);
        if (settings.valueMask != nullptr)
            AndValueArrayMask(*layer.m_ValuesMask, *settings.valueMask);
        // The layer's mask must already be cut by the value mask here. The constant's defaults are
        // dereferenced, so an evaluation with several layers needs them set.
        BlendValueArrayLayer(*constant.defaults, *layer.m_Values, *layer.m_ValuesMask, settings.additive != 0, *output.m_Values,
                             *output.m_ValuesMask, w);
        const HumanPoseMask& bodyMask = EvaluationDefaultMask(arguments);
        // Additive layers leave the motion alone. An overriding one contributes root motion only
        // when its settings say so, while the body mask limits what it does for a human.
        if (settings.additive == 0 && HasMotionOrHuman(constant) && output.m_Motion != nullptr && layer.m_Motion != nullptr)
            LerpMotionOutput(*output.m_Motion, *layer.m_Motion, constant.hasRootMotion && settings.rootMotion != 0,
                             constant.isHuman, bodyMask, w);
        if (constant.isHuman && output.m_HumanPose != nullptr && layer.m_HumanPose != nullptr)
        {
            // Works on a copy, as bodyMask may be the shared full mask. Hands the avatar lacks are
            // taken out; the word and bit come from dividing by 32, so bit 35, for example, is bit
            // 3 of word 1.
            HumanPoseMask effective = bodyMask;
            if (human != nullptr)
            {
                if (human->m_HasLeftHand == 0)
                    effective.m_Words[kMaskLeftHandBit / 32] &= ~(1u << (kMaskLeftHandBit % 32));
                if (human->m_HasRightHand == 0)
                    effective.m_Words[kMaskRightHandBit / 32] &= ~(1u << (kMaskRightHandBit % 32));
            }
            // The second pose follows only when the layer's mask includes the root and both
            // outputs carry one.
            const bool second = MaskBit(effective, kMaskRootBit) && output.m_HumanPoseBase != nullptr &&
                                layer.m_HumanPoseBase != nullptr;
            if (settings.additive != 0)
            {
                AddHumanPoseLayer(*output.m_HumanPose, *layer.m_HumanPose, effective, w);
                if (second)
                    AddHumanPoseLayer(*output.m_HumanPoseBase, *layer.m_HumanPoseBase, effective, w);
            }
            else
            {
                BlendHumanPose(*output.m_HumanPose, *layer.m_HumanPose, effective, w);
                if (second)
                    BlendHumanPose(*output.m_HumanPoseBase, *layer.m_HumanPoseBase, effective, w);
            }
        }
    }
    DestroyPlayableEvaluationOutput(scratch, temp);
    // Turns "still default" back into "written", the meaning the caller expects and the
    // single-layer path already gives.
    InvertValueArrayMask(*output.m_ValuesMask);
}

// ------------------------------------------------------------------------------------------ pose

AnimationPosePlayable::~AnimationPosePlayable()
{
    FreeStored();
}

void AnimationPosePlayable::FreeStored()
{
    // Clearing the pointer is what lets AllocateMemory make a new store; while it is set, the old
    // one stays.
    DestroyPlayableEvaluationOutput(m_Stored, *m_Records);
    m_Stored = nullptr;
}

void AnimationPosePlayable::ReleaseManagedHandle()
{
    if (m_Allocated)
        FreeStored();
    AnimationPlayable::ReleaseManagedHandle();
}

void AnimationPosePlayable::AllocateMemory(const AnimationBindingContext& context)
{
    // An existing store is kept over repeated allocations, as it may hold a captured pose. Whether
    // it has root motion and a human pose is remembered, since a later constant may differ.
    if (m_Stored == nullptr && context.constant != nullptr && context.constant->values != nullptr)
    {
        m_Stored = CreateScratchOutput(*context.constant, *m_Records);
        m_StoredRootMotion = context.constant->hasRootMotion;
        m_StoredHuman = context.constant->isHuman;
    }
    m_Allocated = true;
}

void AnimationPosePlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                     PlayableEvaluationOutput& output)
{
    (void)input;
    // Nothing stored means nothing written, so a mixer above passes over this input's values.
    if (m_Stored == nullptr)
    {
        ClearOutput(constant, output);
        return;
    }
    // Motion and human poses are copied only when both the store and the current constant have
    // them.
    CopyPlayableEvaluationOutput(output, *m_Stored, constant.hasRootMotion && m_StoredRootMotion,
                                 constant.isHuman && m_StoredHuman, FullHumanPoseMask());
}

void AnimationPosePlayable::BindOutput(const AnimationBindingContext& context, const PlayableEvaluationOutput& output)
{
    // The capture waits for BindOutput, because only there is the complete output at hand, and it
    // is taken once per request. The request is dropped even when there is no store to copy into.
    if (m_CaptureRequested && m_Stored != nullptr)
        CopyPlayableEvaluationOutput(*m_Stored, output, m_StoredRootMotion, m_StoredHuman, FullHumanPoseMask());
    m_CaptureRequested = false;
    AnimationPlayable::BindOutput(context, output);
}

// --------------------------------------------------------------------------------- graph helpers

void AllocateTree(AnimationPlayable* playable, const AnimationBindingContext& context)
{
    if (playable == nullptr)
        return;
    // Parents are allocated before their inputs. A node reached by two paths is visited twice,
    // which the AllocateMemory overrides bear by keeping what already fits.
    playable->AllocateMemory(context);
    for (int32_t i = 0; i < playable->InputCount(); ++i)
        AllocateTree(playable->GetAnimationInput(i), context);
}

void ReleaseTree(AnimationPlayable* playable)
{
    if (playable == nullptr)
        return;
    // Inputs are released before their parent, while the links used to reach them are still there.
    for (int32_t i = 0; i < playable->InputCount(); ++i)
        ReleaseTree(playable->GetAnimationInput(i));
    playable->ReleaseManagedHandle();
}

bool ConnectPlayables(AnimationPlayable* source, AnimationPlayable* destination, int32_t sourcePort,
                      int32_t destinationPort)
{
    const bool connected = Playable::Connect(source, destination, sourcePort, destinationPort);
    // The connection has just raised the rebind flag; clearing it keeps a change made while the
    // graph plays from forcing a rebind. It also drops an earlier request still pending on either
    // node, though not on the nodes below them.
    if (source != nullptr)
        source->ClearNeedsRebind();
    if (destination != nullptr)
        destination->ClearNeedsRebind();
    return connected;
}

void DisconnectInput(AnimationPlayable* playable, int32_t index)
{
    Playable::DisconnectInput(playable, index);
    // Cleared for the same reason as in ConnectPlayables.
    if (playable != nullptr)
        playable->ClearNeedsRebind();
}

void DestroyInputTree(AnimationPlayable* playable, int32_t index, memory::Allocator& allocator)
{
    // Fetched before the disconnect empties the port. The playable itself must not be null; an
    // empty port is fine and ends after the disconnect.
    AnimationPlayable* input = playable->GetAnimationInput(index);
    DisconnectInput(playable, index);
    if (input != nullptr)
    {
        // Releasing walks the links of the tree, and DestroyTree cuts them as it goes, so the
        // order cannot be swapped.
        ReleaseTree(input);
        input->DestroyTree(allocator);
    }
}

void ClearOutput(const AnimationEvaluationConstant& constant, PlayableEvaluationOutput& output)
{
    // Only the mask is cleared. The values keep their old contents, which nobody may read while
    // their entries are 0.
    FillValueArrayMask(*output.m_ValuesMask, 0);
    ResetOutputPoses(constant, output);
}

void FinishOutput(const AnimationEvaluationConstant& constant, const AvatarInput& input, PlayableEvaluationOutput& output)
{
    // From here on a mask entry of 1 marks a value the tree did not write. Given defaults, the
    // same pass copies them for the flagged values. Calling this twice on one output would turn
    // the mask round again.
    if (constant.defaults != nullptr)
        InvertMaskCopyingFlagged(*output.m_ValuesMask, *constant.defaults, *output.m_Values);
    else
        InvertValueArrayMask(*output.m_ValuesMask);
    if (HasMotionOrHuman(constant) && output.m_Motion != nullptr)
    {
        MotionOutput& out = *output.m_Motion;
        out.deltaTime = input.m_DeltaTime;
        if (input.m_LinearVelocityBlending == 0)
        {
            // Undoes the clips' multiplication by the delta: 0.04 over 0.02 is 2 per second again.
            // A frame without time gives a velocity of zero instead of a division by zero.
            const float inverse = input.m_DeltaTime != 0.0f ? 1.0f / input.m_DeltaTime : 0.0f;
            out.velocity = out.velocity * inverse;
            out.angularVelocity = out.angularVelocity * inverse;
        }
    }
}
