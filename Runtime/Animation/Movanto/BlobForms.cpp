// The blob forms of the animation runtime's records.
//
// [Writing]  field lists, one per record kind, in record order
// [Sizes]    the record alone for a target
// [Checking] blobs from files: every offset, count and index against the block and its arrays
// [Loading]  checked, then one copy

#include "Runtime/Animation/Movanto/BlobForms.h"

#include "Services/Logging/Logging.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace movanto
{
// --- [Writing] ---

namespace
{
// Writes translation, rotation, scale as three float4, 48 bytes in all. The order must stay t, q,
// s: SkeletonPoseFields writes arrays of XForm as a plain run of float4 and relies on the same
// order in memory.
void XFormField(BlobWriter& w, const XForm& x)
{
    w.FieldFloat4(&x.t.x);
    w.FieldFloat4(&x.q.x);
    w.FieldFloat4(&x.s.x);
}

// Writes the pointer field in the current record and then the array as a separate target.
// PointerField fills the slot that EndTarget later takes, so the two must be paired, with the
// elements written in between.
void Float4ArrayPointer(BlobWriter& w, const float4* values, size_t count)
{
    BlobPointerSlot slot;
    // An empty array gets its pointer field but no target. That matches BlobCheck::Target, which
    // accepts a null pointer when the count beside it is 0.
    if (!w.PointerField(count != 0, 16, &slot))
        return;
    w.BeginTarget(count * 16, 16);
    for (size_t i = 0; i < count; ++i)
        w.FieldFloat4(&values[i].x);
    w.EndTarget(slot, 16);
}

// Rounds up to a multiple of align, which must be a power of two, as the mask clears the low bits.
// With align 8, 4 gives (4 + 7) & ~7 = 8 and 8 stays 8.
size_t RoundUpTo(size_t value, size_t align)
{
    return (value + align - 1) & ~(align - 1);
}

// An array of OffsetPtrs, each to one record: the slots are reserved at once, then each slot is
// written with its record's subtree after it.
template <class T>
void PointerArrayPointer(BlobWriter& w, const OffsetPtr<T>* slots, uint32_t count, BlobFieldsFunc* fields, size_t align)
{
    BlobPointerSlot slot;
    if (!w.PointerField(count != 0, 8, &slot))
        return;
    // The slot size depends on the writer's target, not on sizeof(OffsetPtr) in this build.
    // Rounding to 8 keeps the slots 8 bytes apart even if a pointer field takes 4 bytes.
    const size_t stride = RoundUpTo(w.PointerFieldSize(), 8);
    w.BeginTarget(stride * count, 8);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Puts the position at the start of slot i, counted from the start of the slot array.
        // Without this, a pointer field shorter than the stride would leave the next slot too
        // early.
        w.Top().position = stride * i;
        w.RecordPointer(fields, slots[i].Get(), align);
    }
    w.EndTarget(slot, 8);
}

// The 15 node indices are the whole record. CheckHumanConstantAt reads the same 15 values and
// wants each to be -1 or a node of the human skeleton.
void HandConstantFields(BlobWriter& w, const void* record)
{
    w.FieldArray32(static_cast<const HandConstant*>(record)->m_PhalanxNodes, 15);
}

// Five float4 and two 4-byte values make 88 bytes of fields. The float4 members are why arrays of
// this record are written and checked with alignment 16.
void BoneAxesFields(BlobWriter& w, const void* record)
{
    const auto& a = *static_cast<const BoneAxes*>(record);
    w.FieldFloat4(&a.m_PreRotation.x);
    w.FieldFloat4(&a.m_PostRotation.x);
    w.FieldFloat4(&a.m_Sign.x);
    w.FieldFloat4(&a.m_LimitMin.x);
    w.FieldFloat4(&a.m_LimitMax.x);
    w.FieldF32(a.m_Length);
    w.FieldI32(a.m_Kind);
}

// Takes a typed reference instead of the void pointer of the other record lists, because a pose
// lies inline inside ClipMotionConstant and is not the target of a pointer.
void HumanPoseFields(BlobWriter& w, const HumanPose& pose)
{
    XFormField(w, pose.m_RootTransform);
    w.FieldFloat4(&pose.m_LookAtPosition.x);
    w.FieldFloat4(&pose.m_LookAtWeights.x);
    for (const HumanGoal& goal : pose.m_Goals)
    {
        XFormField(w, goal.m_Transform);
        w.FieldF32(goal.m_WeightT);
        w.FieldF32(goal.m_WeightR);
        w.FieldFloat4(&goal.m_HintPosition.x);
        w.FieldF32(goal.m_HintWeight);
    }
    // The left hand comes before the right, in record order. The four m_Unused words are still
    // written, since leaving them out would shift the fields that follow.
    for (const HandPose* hand : {&pose.m_LeftHand, &pose.m_RightHand})
    {
        XFormField(w, hand->m_HandTransform);
        w.FieldArray32(hand->m_FingerMuscles, kHandMuscleCount);
        w.FieldArray32(hand->m_Unused, 4);
    }
    w.FieldArray32(pose.m_Muscles, kHumanMuscleCount);
    for (const float4& t : pose.m_Translations)
        w.FieldFloat4(&t.x);
}
} // namespace

// Six groups of a count followed by a pointer. The element sizes and alignments here (1 for bools,
// 4 for ints and floats, 16 for the float4 groups) must agree with the table in CheckValueArrayAt.
void ValueArrayFields(BlobWriter& w, const void* record)
{
    const auto& v = *static_cast<const ValueArray*>(record);
    w.FieldU32(v.m_BoolCount);
    w.ArrayBytesPointer(v.m_BoolValues.Get(), v.m_BoolCount, 1);
    w.FieldU32(v.m_IntCount);
    w.Array32Pointer(v.m_IntValues.Get(), v.m_IntCount, 4);
    w.FieldU32(v.m_FloatCount);
    w.Array32Pointer(v.m_FloatValues.Get(), v.m_FloatCount, 4);
    w.FieldU32(v.m_PositionCount);
    Float4ArrayPointer(w, v.m_PositionValues.Get(), v.m_PositionCount);
    w.FieldU32(v.m_QuaternionCount);
    Float4ArrayPointer(w, v.m_QuaternionValues.Get(), v.m_QuaternionCount);
    w.FieldU32(v.m_ScaleCount);
    Float4ArrayPointer(w, v.m_ScaleValues.Get(), v.m_ScaleCount);
}

void ValueArrayConstantFields(BlobWriter& w, const void* record)
{
    const auto& c = *static_cast<const ValueArrayConstant*>(record);
    w.FieldU32(c.m_Count);
    // A description is four 32-bit words, so the array is written as count · 4 words: 3
    // descriptions make 12 words. The cast widens the count before the multiplication.
    w.Array32Pointer(c.m_Descriptions.Get(), static_cast<size_t>(c.m_Count) * 4, 4);
}

// The motion set count goes first and sizes the weight array, the one pointer of this record. The
// order of the scalars below is the layout itself: a member added to the struct needs its line at
// the same place here.
void StateMachineMemoryFields(BlobWriter& w, const void* record)
{
    const auto& m = *static_cast<const StateMachineMemory*>(record);
    w.FieldU32(m.m_MotionSetCount);
    w.Array32Pointer(m.m_MotionSetAutoWeightArray.Get(), m.m_MotionSetCount, 4);
    w.FieldU32(m.m_CurrentStateIndex);
    w.FieldU32(m.m_NextStateIndex);
    w.FieldU32(m.m_ExitStateIndex);
    w.FieldU32(m.m_TransitionIndex);
    w.FieldU32(m.m_TransitionSourceStateIndex);
    w.FieldI32(m.m_TransitionType);
    // The list must name the floats in their order in the struct. Two swapped names would still
    // give a blob of the right size that passes the checks, with the values exchanged.
    for (float f : {m.m_CurrentStatePreviousTime, m.m_NextStatePreviousTime, m.m_CurrentStateDuration, m.m_NextStateDuration,
                    m.m_ExitStateDuration, m.m_CurrentStateSpeedModifier, m.m_NextStateSpeedModifier,
                    m.m_ExitStateSpeedModifier, m.m_TransitionStartTime, m.m_TransitionTime, m.m_TransitionDuration,
                    m.m_TransitionOffset})
        w.FieldF32(f);
    w.FieldU8(m.m_InInterruptedTransition);
    w.FieldU8(m.m_InTransition);
    w.FieldU8(m.m_InDynamicTransition);
    w.FieldU8(m.m_ActiveGotoState);
    w.FieldU8(m.m_FixedTransition);
}

// Writes the tree of a controller's memory: the machines through an array of pointers, the layer
// weights as plain floats and the values as one ValueArray record.
void ControllerMemoryFields(BlobWriter& w, const void* record)
{
    const auto& m = *static_cast<const ControllerMemory*>(record);
    w.FieldU32(m.m_StateMachineCount);
    PointerArrayPointer(w, m.m_StateMachineMemory.Get(), m.m_StateMachineCount, &StateMachineMemoryFields, 8);
    w.FieldU32(m.m_LayerCount);
    w.Array32Pointer(m.m_LayerWeights.Get(), m.m_LayerCount, 4);
    w.RecordPointer(&ValueArrayFields, m.m_Values.Get(), 8);
    // Here the flag takes 32 bits, while the member of the same name in AvatarMemoryFields is a
    // single byte. The width belongs to the layout, so the two must not be made alike on one side
    // only.
    w.FieldU32(m.m_FirstEval);
    w.FieldU8(m.m_InPlayback);
}

void AvatarMemoryFields(BlobWriter& w, const void* record)
{
    const auto& m = *static_cast<const AvatarMemory*>(record);
    XFormField(w, m.m_AvatarX);
    XFormField(w, m.m_LeftFootX);
    XFormField(w, m.m_RightFootX);
    w.FieldFloat4(&m.m_Pivot.x);
    w.FieldF32(m.m_PivotWeight);
    w.FieldU8(m.m_FirstEval);
    w.FieldU8(m.m_SkeletonPoseOutputReady);
}

// Nodes and ids share m_Count, while the axes have their own count, as a node refers to its axes
// by index. A node is written as two 32-bit words, which CheckSkeletonAt reads as parent and axes
// index.
void SkeletonFields(BlobWriter& w, const void* record)
{
    const auto& s = *static_cast<const Skeleton*>(record);
    w.FieldU32(s.m_Count);
    w.Array32Pointer(s.m_Nodes.Get(), static_cast<size_t>(s.m_Count) * 2, 4);
    w.Array32Pointer(s.m_Ids.Get(), s.m_Count, 4);
    w.FieldU32(s.m_AxesCount);
    BlobPointerSlot slot;
    if (w.PointerField(s.m_AxesCount != 0, 16, &slot))
    {
        const BoneAxes* axes = s.m_Axes.Get();
        // The distance between two axes is measured for the writer's target with alignment 16 and
        // not taken from sizeof, so that it follows the layout being written. The axes hold no
        // pointers, so one element's size serves for the whole array.
        const size_t element = w.MeasureRecord(&BoneAxesFields, axes, 16);
        w.BeginTarget(element * s.m_AxesCount, 16);
        for (uint32_t i = 0; i < s.m_AxesCount; ++i)
        {
            // Starts element i at its own multiple of the element size. The fields alone end at 88
            // bytes, which is no multiple of 16, so running on from there would misalign the
            // float4 members of the next element.
            w.Top().position = element * i;
            BoneAxesFields(w, &axes[i]);
        }
        w.EndTarget(slot, 16);
    }
}

void SkeletonPoseFields(BlobWriter& w, const void* record)
{
    const auto& p = *static_cast<const SkeletonPose*>(record);
    w.FieldU32(p.m_Count);
    const XForm* x = p.m_Transforms.Get();
    // An XForm is written as three consecutive float4, so 20 transforms become 60 elements. The
    // null test avoids forming a member address from a null pointer when the pose is empty.
    Float4ArrayPointer(w, x != nullptr ? &x->t : nullptr, static_cast<size_t>(p.m_Count) * 3);
}

void HumanConstantFields(BlobWriter& w, const void* record)
{
    const auto& h = *static_cast<const HumanConstant*>(record);
    XFormField(w, h.m_RootTransform);
    w.RecordPointer(&SkeletonFields, h.m_Skeleton.Get(), 8);
    w.RecordPointer(&SkeletonPoseFields, h.m_SkeletonPose.Get(), 8);
    w.RecordPointer(&HandConstantFields, h.m_LeftHand.Get(), 4);
    w.RecordPointer(&HandConstantFields, h.m_RightHand.Get(), 4);
    // Reserved bytes are copied as they are, which keeps m_BoneIndex and the fields after it at
    // their places.
    w.FieldBytes(h.m_Reserved0, sizeof(h.m_Reserved0));
    w.FieldArray32(h.m_BoneIndex, kHumanBoneCount);
    w.FieldArray32(h.m_BoneMass, kHumanBoneCount);
    w.FieldBytes(h.m_Reserved1, sizeof(h.m_Reserved1));
    for (float f : {h.m_Scale, h.m_ArmTwist, h.m_ForearmTwist, h.m_UpperLegTwist, h.m_LegTwist, h.m_ArmStretch,
                    h.m_LegStretch, h.m_FootHeight})
        w.FieldF32(f);
    w.FieldU8(h.m_HasLeftHand);
    w.FieldU8(h.m_HasRightHand);
    w.FieldU8(h.m_HasTranslationDoF);
}

// The root of the avatar's blob. The human record is written with alignment 16 because it starts
// with an XForm, while the skeleton and pose records hold counts and pointers and need 8; their
// float4 arrays are aligned as targets of their own.
void AvatarConstantFields(BlobWriter& w, const void* record)
{
    const auto& a = *static_cast<const AvatarConstant*>(record);
    w.RecordPointer(&SkeletonFields, a.m_AvatarSkeleton.Get(), 8);
    w.RecordPointer(&SkeletonPoseFields, a.m_AvatarSkeletonPose.Get(), 8);
    w.RecordPointer(&SkeletonPoseFields, a.m_DefaultPose.Get(), 8);
    w.FieldU32(a.m_NodeIdCount);
    w.Array32Pointer(a.m_NodeIds.Get(), a.m_NodeIdCount, 4);
    w.RecordPointer(&HumanConstantFields, a.m_Human.Get(), 16);
    w.FieldU32(a.m_HumanToAvatarCount);
    w.Array32Pointer(a.m_HumanToAvatar.Get(), a.m_HumanToAvatarCount, 4);
    w.FieldU32(a.m_AvatarToHumanCount);
    w.Array32Pointer(a.m_AvatarToHuman.Get(), a.m_AvatarToHumanCount, 4);
    w.FieldI32(a.m_RootMotionBoneIndex);
    XFormField(w, a.m_RootMotionBoneTransform);
    w.RecordPointer(&SkeletonFields, a.m_RootMotionSkeleton.Get(), 8);
    w.RecordPointer(&SkeletonPoseFields, a.m_RootMotionSkeletonPose.Get(), 8);
    w.FieldU32(a.m_RootMotionIndexCount);
    w.Array32Pointer(a.m_RootMotionIndices.Get(), a.m_RootMotionIndexCount, 4);
}

// The three curve groups lie inline, one after the other. CheckClipCurveSetAt adds up their curve
// counts, and that sum is the range of the curve indices in a ClipMotionConstant.
void ClipCurveSetFields(BlobWriter& w, const void* record)
{
    const auto& c = *static_cast<const ClipCurveSet*>(record);
    w.FieldU32(c.m_Stream.m_StreamSize);
    w.Array32Pointer(c.m_Stream.m_Stream.Get(), c.m_Stream.m_StreamSize, 4);
    w.FieldU32(c.m_Stream.m_CurveCount);
    // The groups are nested structs that contain a pointer, so each starts on a multiple of 8.
    // With 8-byte pointers the stream group has its size at 0, its pointer at 8 and its curve
    // count at 16 to 20; this step moves on to 24, where the sampled group begins.
    w.Align(8);
    w.FieldI32(c.m_Sampled.m_FrameCount);
    w.FieldU32(c.m_Sampled.m_CurveCount);
    w.FieldF32(c.m_Sampled.m_SampleRate);
    w.FieldF32(c.m_Sampled.m_BeginTime);
    w.FieldU32(c.m_Sampled.m_SampleCount);
    w.Array32Pointer(c.m_Sampled.m_Samples.Get(), c.m_Sampled.m_SampleCount, 4);
    w.Align(8);
    w.FieldU32(c.m_Constant.m_CurveCount);
    w.Array32Pointer(c.m_Constant.m_Values.Get(), c.m_Constant.m_CurveCount, 4);
}

void ClipMotionConstantFields(BlobWriter& w, const void* record)
{
    const auto& c = *static_cast<const ClipMotionConstant*>(record);
    HumanPoseFields(w, c.deltaPose);
    XFormField(w, c.startX);
    XFormField(w, c.leftFootStartX);
    XFormField(w, c.rightFootStartX);
    w.FieldFloat4(&c.m_Unused0.x);
    w.RecordPointer(&ClipCurveSetFields, c.curveData.Get(), 8);
    for (float f : {c.startTime, c.stopTime, c.orientationOffsetY, c.level, c.cycleOffset, c.m_Unused1})
        w.FieldF32(f);
    // From here to the tdof indices the record is one unbroken run of 32-bit curve indices.
    // CheckClipMotionConstantAt checks the run as a single array, so a field of another kind must
    // not be put between them.
    w.FieldArray32(c.motionCurveIndex, kXFormCurveCount);
    w.FieldArray32(c.rootCurveIndex, kXFormCurveCount);
    for (const auto& goal : c.goalCurveIndex)
        w.FieldArray32(goal, kXFormCurveCount);
    w.FieldArray32(c.muscleCurveIndex, kHumanMuscleCount);
    w.FieldArray32(c.leftHandCurveIndex, kHandMuscleCount);
    w.FieldArray32(c.rightHandCurveIndex, kHandMuscleCount);
    for (const auto& tdof : c.tdofCurveIndex)
        w.FieldArray32(tdof, 3);
    // Two values for each curve of the clip: a clip with 50 curves writes 100 floats. The check
    // demands room for the same number, computed from the curve counts of the three groups.
    w.Array32Pointer(c.startStopValues.Get(), static_cast<size_t>(ClipCurveCount(c)) * 2, 4);
    for (uint8_t flag : {c.mirror, c.loopCycle, c.spreadLoopDelta, c.freezeRotation, c.freezeHeight, c.freezePlanar,
                         c.rotationRelativeToStart, c.heightRelativeToStart, c.planarRelativeToStart, c.clampHeightToFeet})
        w.FieldU8(flag);
}

// --- [Sizes] ---

namespace
{
// Measures a record's own size by running its field list over zeroed memory, where counts are 0
// and pointers are null. The buffer must cover the largest record passed in: AvatarMemoryFields
// reads up to byte 3 · 48 + 16 + 4 + 2 = 166, well inside 256. A larger record would need a larger
// buffer.
size_t MeasureEmpty(BlobFieldsFunc* fields, size_t align, int target)
{
    // The record alone: its pointers' targets are never measured, so an all-zero record serves.
    alignas(16) uint8_t zero[256] = {};
    dynamic_array<uint8_t> none;
    // The writer gets an empty byte array because it only measures here. The target decides the
    // pointer field size and so the result.
    const BlobWriter writer(none, 0, target);
    return writer.MeasureRecord(fields, zero, align);
}
} // namespace

// Gives the size of the record without its arrays. For a target with 8-byte pointers that is six
// pairs of count and pointer at 16 bytes a pair, 96 bytes. The alignment must match the one in
// WriteValueArrayBlob.
size_t ValueArrayBlobSize(int target)
{
    return MeasureEmpty(&ValueArrayFields, 8, target);
}

size_t ControllerMemoryBlobSize(int target)
{
    return MeasureEmpty(&ControllerMemoryFields, 8, target);
}

size_t StateMachineMemoryBlobSize(int target)
{
    return MeasureEmpty(&StateMachineMemoryFields, 8, target);
}

// Alignment 16 because the record starts with float4 members. It has no pointers, so this is also
// the size of a complete blob.
size_t AvatarMemoryBlobSize(int target)
{
    return MeasureEmpty(&AvatarMemoryFields, 16, target);
}

void WriteValueArrayBlob(BlobWriter& writer, const ValueArray& values)
{
    writer.WriteRecord(&ValueArrayFields, &values, 8);
}

// Writes the record and everything it points to: machine memories, layer weights and values. The
// root lands first, as CheckBlob looks for it at position 0.
void WriteControllerMemoryBase(BlobWriter& writer, const ControllerMemory& memory)
{
    writer.WriteRecord(&ControllerMemoryFields, &memory, 8);
}

void WriteAvatarMemoryBase(BlobWriter& writer, const AvatarMemory& memory)
{
    writer.WriteRecord(&AvatarMemoryFields, &memory, 16);
}

void WriteSkeletonBlob(BlobWriter& writer, const Skeleton& skeleton)
{
    writer.WriteRecord(&SkeletonFields, &skeleton, 8);
}

// The avatar holds an XForm inline and so needs alignment 16 as a root, unlike a skeleton, whose
// 16-byte data sits behind a pointer.
void WriteAvatarConstantBlob(BlobWriter& writer, const AvatarConstant& avatar)
{
    writer.WriteRecord(&AvatarConstantFields, &avatar, 16);
}

void WriteClipCurveSetBlob(BlobWriter& writer, const ClipCurveSet& set)
{
    writer.WriteRecord(&ClipCurveSetFields, &set, 8);
}

void WriteClipMotionConstantBlob(BlobWriter& writer, const ClipMotionConstant& clip)
{
    writer.WriteRecord(&ClipMotionConstantFields, &clip, 16);
}

// --- [Checking] ---

namespace
{
// A blob from a file, read only through this: positions are byte offsets from the block's start,
// every read is inside the block, and the first failure is kept as the reason.
class BlobCheck
{
public:
    // Keeps references to the caller's bytes and error string and copies neither, so both must
    // outlive the check. The error must be empty at the start, or Fail would take the old text for
    // the first failure.
    BlobCheck(const void* bytes, size_t size, std::string& error)
        : m_Bytes(static_cast<const uint8_t*>(bytes)), m_Size(size), m_Error(error)
    {
    }

    // Returns false in every case, so that a check can end with return Fail(...). Later failures
    // do not replace the text, which leaves the innermost reason, for example "Skeleton.m_Nodes
    // points outside the block (a block of 64 bytes)".
    bool Fail(const char* field, const char* why)
    {
        if (m_Error.empty())
            m_Error = FormatToString("%s %s (a block of %zu bytes)", field, why, m_Size);
        return false;
    }

    // A record of size bytes at at, aligned to align.
    bool Fits(size_t at, size_t size, size_t align, const char* what)
    {
        // Compares by subtraction, because at + size could wrap for large values. The first test
        // must come first: it guarantees that m_Size - at is not negative. In a block of 100
        // bytes, 8 bytes at 96 fail since 8 > 4.
        if (at > m_Size || size > m_Size - at)
            return Fail(what, "lies outside the block");
        // Alignment is judged by the position in the block, not by the address of the bytes. It
        // holds for real addresses once LoadBlob has copied the block to a 16-byte boundary.
        if (at % align != 0)
            return Fail(what, "is misaligned");
        return true;
    }

    // Copies the value out, so the source bytes may lie at any address. There is no bounds test
    // here: the caller must first have covered the position with Fits or Target.
    template <class T>
    T Read(size_t at) const
    {
        T value;
        std::memcpy(&value, m_Bytes + at, sizeof(T));
        return value;
    }

    // Resolves the OffsetPtr at fieldAt to count elements of elementSize bytes. A null pointer
    // goes with a count of 0 only.
    bool Target(size_t fieldAt, uint64_t count, size_t elementSize, size_t align, const char* field, size_t& targetAt,
                bool& present)
    {
        // The offset counts from the pointer field itself, and 0 stands for null. A field at 8
        // with offset 24 points to 32; negative offsets point backwards and are allowed.
        const int64_t offset = Read<int64_t>(fieldAt);
        present = offset != 0;
        // A null pointer leaves the target at 0, which is the position of the root record. Callers
        // therefore must not read there unless the count or present says that there is something.
        targetAt = 0;
        if (!present)
            return count == 0 ? true : Fail(field, "is null but counts elements");
        // The target must lie from the first to the last byte of the block. For a field at 40 in a
        // block of 64 bytes, offsets from -40 to 23 pass. Testing before the addition below keeps
        // the sum from overflowing or going negative.
        if (offset < -static_cast<int64_t>(fieldAt) || offset >= static_cast<int64_t>(m_Size - fieldAt))
            return Fail(field, "points outside the block");
        targetAt = static_cast<size_t>(static_cast<int64_t>(fieldAt) + offset);
        if (targetAt % align != 0)
            return Fail(field, "points to a misaligned place");
        // Dividing the remaining bytes avoids the overflow that count · elementSize could have.
        // With 32 bytes left and elements of 16, a count of 2 passes and 3 fails.
        if (elementSize != 0 && count > (m_Size - targetAt) / elementSize)
            return Fail(field, "counts more elements than the block holds");
        return true;
    }

    // A pointer to one record that may be null.
    bool OptionalRecord(size_t fieldAt, size_t recordSize, size_t align, const char* field, size_t& targetAt, bool& present)
    {
        // Looks for null before calling Target, which would refuse a null pointer with the count
        // of 1 passed here. On a null field the result is true with present false, so callers must
        // test present before they use targetAt.
        present = Read<int64_t>(fieldAt) != 0;
        targetAt = 0;
        return !present || Target(fieldAt, 1, recordSize, align, field, targetAt, present);
    }

    // For arrays whose callers need no present flag: a successful null here means a count of 0, so
    // loops over the elements do not run. With a count of 1 it also serves as a check for a
    // required record.
    bool Target(size_t fieldAt, uint64_t count, size_t elementSize, size_t align, const char* field, size_t& targetAt)
    {
        bool present;
        return Target(fieldAt, count, elementSize, align, field, targetAt, present);
    }

    // count int32 indices at at, each -1 or below limit.
    bool Indices(size_t at, uint64_t count, uint32_t limit, const char* field)
    {
        for (uint64_t i = 0; i < count; ++i)
        {
            const int32_t index = Read<int32_t>(at + 4 * i);
            // -1 is accepted as no entry. The sign is tested before the cast, since a negative
            // index would turn into a large unsigned value. With a limit of 0 only -1 passes,
            // which is how maps to an absent skeleton are handled.
            if (index < -1 || (index >= 0 && static_cast<uint32_t>(index) >= limit))
                return Fail(field, "holds an index beyond its array");
        }
        return true;
    }

    size_t Size() const { return m_Size; }

private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    std::string& m_Error;
};

// Position of a field of the record at at; the name at must exist where the macro is used. Offsets
// come from this build's structs, so the block has to be laid out exactly like them, with 8-byte
// pointers.
#define MOVANTO_AT(Record, field) (at + offsetof(Record, field))

// Fits comes first because the reads of counts and pointers below have no bounds test of their
// own. The value contents are not judged, only whether the arrays lie inside the block.
bool CheckValueArrayAt(BlobCheck& c, size_t at)
{
    if (!c.Fits(at, sizeof(ValueArray), 8, "ValueArray"))
        return false;
    struct Group
    {
        size_t count, pointer, element, align;
        const char* name;
    };
    // One row for each group: where its count and pointer stand, and the size and alignment of an
    // element. A new group in ValueArray needs a row here as well as its lines in
    // ValueArrayFields.
    const Group groups[] = {
        {offsetof(ValueArray, m_BoolCount), offsetof(ValueArray, m_BoolValues), 1, 1, "ValueArray.m_BoolValues"},
        {offsetof(ValueArray, m_IntCount), offsetof(ValueArray, m_IntValues), 4, 4, "ValueArray.m_IntValues"},
        {offsetof(ValueArray, m_FloatCount), offsetof(ValueArray, m_FloatValues), 4, 4, "ValueArray.m_FloatValues"},
        {offsetof(ValueArray, m_PositionCount), offsetof(ValueArray, m_PositionValues), 16, 16, "ValueArray.m_PositionValues"},
        {offsetof(ValueArray, m_QuaternionCount), offsetof(ValueArray, m_QuaternionValues), 16, 16,
         "ValueArray.m_QuaternionValues"},
        {offsetof(ValueArray, m_ScaleCount), offsetof(ValueArray, m_ScaleValues), 16, 16, "ValueArray.m_ScaleValues"},
    };
    size_t target;
    for (const Group& g : groups)
        if (!c.Target(at + g.pointer, c.Read<uint32_t>(at + g.count), g.element, g.align, g.name, target))
            return false;
    return true;
}

bool CheckStateMachineMemoryAt(BlobCheck& c, size_t at)
{
    if (!c.Fits(at, sizeof(StateMachineMemory), 8, "StateMachineMemory"))
        return false;
    size_t target;
    return c.Target(MOVANTO_AT(StateMachineMemory, m_MotionSetAutoWeightArray),
                    c.Read<uint32_t>(MOVANTO_AT(StateMachineMemory, m_MotionSetCount)), 4, 4,
                    "StateMachineMemory.m_MotionSetAutoWeightArray", target);
}

bool CheckControllerMemoryAt(BlobCheck& c, size_t at)
{
    if (!c.Fits(at, sizeof(ControllerMemory), 8, "ControllerMemory"))
        return false;
    // The count is used for the loop only after Target has shown that the block holds that many
    // slots, which also bounds the length of the loop.
    const uint32_t machines = c.Read<uint32_t>(MOVANTO_AT(ControllerMemory, m_StateMachineCount));
    size_t slots;
    if (!c.Target(MOVANTO_AT(ControllerMemory, m_StateMachineMemory), machines, sizeof(OffsetPtr<StateMachineMemory>), 8,
                  "ControllerMemory.m_StateMachineMemory", slots))
        return false;
    for (uint32_t i = 0; i < machines; ++i)
    {
        size_t machine;
        bool present;
        const size_t slot = slots + sizeof(OffsetPtr<StateMachineMemory>) * i;
        // Every machine has its memory: a null slot would be followed by the evaluation.
        if (!c.Target(slot, 1, sizeof(StateMachineMemory), 8, "ControllerMemory.m_StateMachineMemory[]", machine, present) ||
            !CheckStateMachineMemoryAt(c, machine))
            return false;
    }
    size_t target;
    bool present;
    if (!c.Target(MOVANTO_AT(ControllerMemory, m_LayerWeights), c.Read<uint32_t>(MOVANTO_AT(ControllerMemory, m_LayerCount)),
                  4, 4, "ControllerMemory.m_LayerWeights", target))
        return false;
    if (!c.OptionalRecord(MOVANTO_AT(ControllerMemory, m_Values), sizeof(ValueArray), 8, "ControllerMemory.m_Values", target, present))
        return false;
    // Missing values are accepted. If they are present, OptionalRecord has covered the record
    // itself, and its six arrays are checked here.
    return !present || CheckValueArrayAt(c, target);
}

// A skeleton and its node count; parents come first and node 0 alone is a root.
bool CheckSkeletonAt(BlobCheck& c, size_t at, uint32_t& nodeCount)
{
    if (!c.Fits(at, sizeof(Skeleton), 8, "Skeleton"))
        return false;
    nodeCount = c.Read<uint32_t>(MOVANTO_AT(Skeleton, m_Count));
    const uint32_t axesCount = c.Read<uint32_t>(MOVANTO_AT(Skeleton, m_AxesCount));
    size_t nodes, ids, axes;
    if (!c.Target(MOVANTO_AT(Skeleton, m_Nodes), nodeCount, sizeof(SkeletonNode), 4, "Skeleton.m_Nodes", nodes) ||
        !c.Target(MOVANTO_AT(Skeleton, m_Ids), nodeCount, 4, 4, "Skeleton.m_Ids", ids) ||
        !c.Target(MOVANTO_AT(Skeleton, m_Axes), axesCount, sizeof(BoneAxes), 16, "Skeleton.m_Axes", axes))
        return false;
    // Since a parent must have a smaller index than its child, the nodes can hold no cycle, and
    // one pass in index order meets parents first. Parents -1, 0, 0, 2 pass; -1, 2, 1 fails at
    // node 1, whose parent 2 comes after it. A skeleton without nodes passes.
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const int32_t parent = c.Read<int32_t>(nodes + sizeof(SkeletonNode) * i);
        const int32_t axesIndex = c.Read<int32_t>(nodes + sizeof(SkeletonNode) * i + 4);
        const bool parentSound = i == 0 ? parent == -1 : (parent >= 0 && static_cast<uint32_t>(parent) < i);
        if (!parentSound)
            return c.Fail("Skeleton.m_Nodes", "holds a parent that does not come before its child");
        if (axesIndex < -1 || (axesIndex >= 0 && static_cast<uint32_t>(axesIndex) >= axesCount))
            return c.Fail("Skeleton.m_Nodes", "holds an axes index beyond the axes");
    }
    return true;
}

// A pose of exactly nodeCount transforms (the node count of the skeleton it belongs to).
bool CheckSkeletonPoseAt(BlobCheck& c, size_t at, uint32_t nodeCount, const char* field)
{
    if (!c.Fits(at, sizeof(SkeletonPose), 8, field))
        return false;
    const uint32_t count = c.Read<uint32_t>(MOVANTO_AT(SkeletonPose, m_Count));
    // Equality is required, not just enough room, so that code may walk both arrays with one
    // index. If the skeleton is absent its node count is 0, and the pose must be empty too.
    if (count != nodeCount)
        return c.Fail(field, "has another transform count than its skeleton's nodes");
    size_t target;
    return c.Target(MOVANTO_AT(SkeletonPose, m_Transforms), count, sizeof(XForm), 16, field, target);
}

bool CheckOptionalSkeleton(BlobCheck& c, size_t fieldAt, const char* field, uint32_t& nodeCount)
{
    size_t target;
    bool present;
    // Set before anything can return, so an absent skeleton reports 0 nodes. The checks that
    // follow use this number as expected count and index limit.
    nodeCount = 0;
    if (!c.OptionalRecord(fieldAt, sizeof(Skeleton), 8, field, target, present))
        return false;
    return !present || CheckSkeletonAt(c, target, nodeCount);
}

bool CheckOptionalPose(BlobCheck& c, size_t fieldAt, uint32_t nodeCount, const char* field)
{
    size_t target;
    bool present;
    if (!c.OptionalRecord(fieldAt, sizeof(SkeletonPose), 8, field, target, present))
        return false;
    return !present || CheckSkeletonPoseAt(c, target, nodeCount, field);
}

// Must check the skeleton first, as its node count is the limit for the pose, both hands and the
// bone indices. The count is handed out because the avatar's maps depend on it.
bool CheckHumanConstantAt(BlobCheck& c, size_t at, uint32_t& humanNodes)
{
    if (!c.Fits(at, sizeof(HumanConstant), 16, "HumanConstant"))
        return false;
    if (!CheckOptionalSkeleton(c, MOVANTO_AT(HumanConstant, m_Skeleton), "HumanConstant.m_Skeleton", humanNodes) ||
        !CheckOptionalPose(c, MOVANTO_AT(HumanConstant, m_SkeletonPose), humanNodes, "HumanConstant.m_SkeletonPose"))
        return false;
    for (size_t hand : {MOVANTO_AT(HumanConstant, m_LeftHand), MOVANTO_AT(HumanConstant, m_RightHand)})
    {
        size_t target;
        bool present;
        if (!c.OptionalRecord(hand, sizeof(HandConstant), 4, "HumanConstant hand", target, present))
            return false;
        // A missing hand is fine; for a present one OptionalRecord has already shown that the
        // record lies in the block, so the 15 reads stay inside it.
        if (present && !c.Indices(target, 15, humanNodes, "HumanConstant hand"))
            return false;
    }
    return c.Indices(MOVANTO_AT(HumanConstant, m_BoneIndex), kHumanBoneCount, humanNodes, "HumanConstant.m_BoneIndex");
}

bool CheckIndexArray(BlobCheck& c, size_t countAt, size_t pointerAt, uint32_t expected, uint32_t limit, const char* field)
{
    const uint32_t count = c.Read<uint32_t>(countAt);
    // A map is either empty or complete: with 60 nodes expected, counts of 0 and 60 pass and 59
    // fails. Code that indexes a non-empty map by node thus finds an entry for every node.
    if (count != 0 && count != expected)
        return c.Fail(field, "has another count than the skeleton it maps");
    size_t target;
    return c.Target(pointerAt, count, 4, 4, field, target) && c.Indices(target, count, limit, field);
}

bool CheckAvatarConstantAt(BlobCheck& c, size_t at)
{
    if (!c.Fits(at, sizeof(AvatarConstant), 16, "AvatarConstant"))
        return false;
    // humanNodes starts at 0 because CheckHumanConstantAt, which sets it, is skipped for an avatar
    // without a human. The other two are set by CheckOptionalSkeleton even for a null pointer.
    uint32_t avatarNodes, humanNodes = 0, chainNodes;
    if (!CheckOptionalSkeleton(c, MOVANTO_AT(AvatarConstant, m_AvatarSkeleton), "AvatarConstant.m_AvatarSkeleton", avatarNodes) ||
        !CheckOptionalPose(c, MOVANTO_AT(AvatarConstant, m_AvatarSkeletonPose), avatarNodes,
                           "AvatarConstant.m_AvatarSkeletonPose") ||
        !CheckOptionalPose(c, MOVANTO_AT(AvatarConstant, m_DefaultPose), avatarNodes, "AvatarConstant.m_DefaultPose"))
        return false;
    size_t target;
    bool present;
    if (!c.Target(MOVANTO_AT(AvatarConstant, m_NodeIds), c.Read<uint32_t>(MOVANTO_AT(AvatarConstant, m_NodeIdCount)), 4, 4,
                  "AvatarConstant.m_NodeIds", target))
        return false;
    if (!c.OptionalRecord(MOVANTO_AT(AvatarConstant, m_Human), sizeof(HumanConstant), 16, "AvatarConstant.m_Human", target, present))
        return false;
    if (present && !CheckHumanConstantAt(c, target, humanNodes))
        return false;
    // The two maps swap the roles of the skeletons: one has an entry per human node naming an
    // avatar node, the other the reverse. Without a human, the first must be empty and the second
    // may hold nothing but -1.
    if (!CheckIndexArray(c, MOVANTO_AT(AvatarConstant, m_HumanToAvatarCount), MOVANTO_AT(AvatarConstant, m_HumanToAvatar),
                         humanNodes, avatarNodes, "AvatarConstant.m_HumanToAvatar") ||
        !CheckIndexArray(c, MOVANTO_AT(AvatarConstant, m_AvatarToHumanCount), MOVANTO_AT(AvatarConstant, m_AvatarToHuman),
                         avatarNodes, humanNodes, "AvatarConstant.m_AvatarToHuman"))
        return false;
    // -1 means that no bone is named. An avatar without skeleton nodes can pass with no other
    // value.
    const int32_t rootMotion = c.Read<int32_t>(MOVANTO_AT(AvatarConstant, m_RootMotionBoneIndex));
    if (rootMotion < -1 || (rootMotion >= 0 && static_cast<uint32_t>(rootMotion) >= avatarNodes))
        return c.Fail("AvatarConstant.m_RootMotionBoneIndex", "names no node of the skeleton");
    if (!CheckOptionalSkeleton(c, MOVANTO_AT(AvatarConstant, m_RootMotionSkeleton), "AvatarConstant.m_RootMotionSkeleton",
                               chainNodes) ||
        !CheckOptionalPose(c, MOVANTO_AT(AvatarConstant, m_RootMotionSkeletonPose), chainNodes,
                           "AvatarConstant.m_RootMotionSkeletonPose"))
        return false;
    // The root motion skeleton has nodes of its own, and this array gives for each of them the
    // node of the avatar skeleton or -1.
    return CheckIndexArray(c, MOVANTO_AT(AvatarConstant, m_RootMotionIndexCount), MOVANTO_AT(AvatarConstant, m_RootMotionIndices),
                           chainNodes, avatarNodes, "AvatarConstant.m_RootMotionIndices");
}

// The key stream is read without bounds by the sampling's contract, so here every frame must
// lie wholly inside it, carry keys of its own curves only and not go back in time.
bool CheckKeyStream(BlobCheck& c, size_t at, uint32_t words, uint32_t curves)
{
    // Sizes are in 32-bit words and positions in bytes. Both are kept in 64 bits, since the
    // largest word count times 4 does not fit in 32.
    const uint64_t end = static_cast<uint64_t>(words) * 4;
    uint64_t position = 0;
    // Starting below every finite time lets the first frame begin anywhere, including at negative
    // times.
    float previous = -std::numeric_limits<float>::infinity();
    while (position < end)
    {
        // A frame starts with 8 bytes, its time and its key count, so that much must be left
        // before either is read.
        if (end - position < 8)
            return c.Fail("ClipCurveSet key stream", "ends inside a frame");
        const float time = c.Read<float>(at + position);
        // Written as a negated comparison so that a NaN time fails as well; time < previous would
        // let it through. Equal times of neighbouring frames are accepted.
        if (!(time >= previous))
            return c.Fail("ClipCurveSet key stream", "has a frame earlier than the one before");
        previous = time;
        const uint32_t keys = c.Read<uint32_t>(at + position + 4);
        // A key takes 20 bytes, the first word being its curve. A frame with 2 keys needs 8 + 40 =
        // 48 bytes; with 40 bytes left only (40 - 8) / 20 = 1 key fits. The division keeps a huge
        // count from overflowing and is needed before the loop reads the keys.
        if (keys > (end - position - 8) / 20)
            return c.Fail("ClipCurveSet key stream", "has a frame with more keys than the stream holds");
        for (uint32_t k = 0; k < keys; ++k)
            if (c.Read<uint32_t>(at + position + 8 + 20 * k) >= curves)
                return c.Fail("ClipCurveSet key stream", "has a key for a curve beyond the stream's curves");
        // Steps over the header and the keys to the next frame. At least 8 bytes are added, so the
        // loop ends, and the stream must end exactly at a frame's end.
        position += 8 + 20 * static_cast<uint64_t>(keys);
    }
    return true;
}

bool CheckClipCurveSetAt(BlobCheck& c, size_t at, uint32_t& curveCount)
{
    if (!c.Fits(at, sizeof(ClipCurveSet), 8, "ClipCurveSet"))
        return false;
    const size_t stream = at + offsetof(ClipCurveSet, m_Stream);
    const size_t sampled = at + offsetof(ClipCurveSet, m_Sampled);
    const size_t constant = at + offsetof(ClipCurveSet, m_Constant);
    const uint32_t words = c.Read<uint32_t>(stream + offsetof(ClipStreamGroup, m_StreamSize));
    const uint32_t streamCurves = c.Read<uint32_t>(stream + offsetof(ClipStreamGroup, m_CurveCount));
    size_t target;
    // The order matters: Target must prove that the words lie in the block before the frames are
    // read. An empty stream has words 0, and then CheckKeyStream reads nothing.
    if (!c.Target(stream + offsetof(ClipStreamGroup, m_Stream), words, 4, 4, "ClipCurveSet.m_Stream", target) ||
        !CheckKeyStream(c, target, words, streamCurves))
        return false;
    const int32_t frames = c.Read<int32_t>(sampled + offsetof(ClipSampledGroup, m_FrameCount));
    const uint32_t sampledCurves = c.Read<uint32_t>(sampled + offsetof(ClipSampledGroup, m_CurveCount));
    const uint32_t samples = c.Read<uint32_t>(sampled + offsetof(ClipSampledGroup, m_SampleCount));
    // The frame count is signed and is rejected when negative before the cast below. A set without
    // sampled curves may have 0 frames.
    if (frames < 0 || (sampledCurves != 0 && frames == 0))
        return c.Fail("ClipCurveSet.m_FrameCount", "gives sampled curves no frame");
    // The product is formed in 64 bits, where it cannot wrap. 30 frames of 4 curves need 120
    // samples; more may be present, fewer are refused.
    if (static_cast<uint64_t>(frames) * sampledCurves > samples)
        return c.Fail("ClipCurveSet.m_Samples", "holds fewer values than its frames and curves need");
    if (!c.Target(sampled + offsetof(ClipSampledGroup, m_Samples), samples, 4, 4, "ClipCurveSet.m_Samples", target))
        return false;
    const uint32_t constants = c.Read<uint32_t>(constant + offsetof(ClipConstantGroup, m_CurveCount));
    if (!c.Target(constant + offsetof(ClipConstantGroup, m_Values), constants, 4, 4, "ClipCurveSet.m_Constant", target))
        return false;
    // Stream, sampled and constant curves share one numbering. The limit is the largest int32,
    // because curve indices are stored as signed 32-bit values with -1 for none.
    const uint64_t total = static_cast<uint64_t>(streamCurves) + sampledCurves + constants;
    if (total > 0x7FFFFFFFu)
        return c.Fail("ClipCurveSet", "counts more curves than a clip may have");
    curveCount = static_cast<uint32_t>(total);
    return true;
}

bool CheckClipMotionConstantAt(BlobCheck& c, size_t at)
{
    if (!c.Fits(at, sizeof(ClipMotionConstant), 16, "ClipMotionConstant"))
        return false;
    size_t target;
    bool present;
    // Stays 0 for a clip without curve data. Every curve index must then be -1, and the start and
    // stop values may be null.
    uint32_t curves = 0;
    if (!c.OptionalRecord(MOVANTO_AT(ClipMotionConstant, curveData), sizeof(ClipCurveSet), 8, "ClipMotionConstant.curveData",
                          target, present))
        return false;
    if (present && !CheckClipCurveSetAt(c, target, curves))
        return false;
    // The index arrays from motionCurveIndex to tdofCurveIndex are treated as one array of int32.
    // This depends on their being neighbours in the struct; a new index array placed outside this
    // range would go unchecked.
    const size_t first = MOVANTO_AT(ClipMotionConstant, motionCurveIndex);
    const size_t last = MOVANTO_AT(ClipMotionConstant, tdofCurveIndex) + sizeof(ClipMotionConstant::tdofCurveIndex);
    if (!c.Indices(first, (last - first) / 4, curves, "ClipMotionConstant curve index"))
        return false;
    // The doubled count is computed in 64 bits. Since null goes only with a count of 0, a clip
    // that has curves must bring its start and stop values.
    return c.Target(MOVANTO_AT(ClipMotionConstant, startStopValues), static_cast<uint64_t>(curves) * 2, 4, 4,
                    "ClipMotionConstant.startStopValues", target);
}

#undef MOVANTO_AT

// The signature shared by the root checks, so that CheckBlob and LoadBlob can serve all record
// kinds. Checks that also return a count get a small adapter below.
typedef bool CheckAt(BlobCheck& check, size_t at);

// Runs one root check on the record at position 0. The error is cleared first because Fail writes
// only into an empty string; on success it stays empty.
bool CheckBlob(const void* bytes, size_t size, std::string& error, CheckAt* check)
{
    error.clear();
    if (bytes == nullptr || size == 0)
    {
        error = "the block is empty";
        return false;
    }
    BlobCheck c(bytes, size, error);
    return check(c, 0);
}

bool CheckSkeletonRoot(BlobCheck& c, size_t at)
{
    uint32_t nodes;
    return CheckSkeletonAt(c, at, nodes);
}

// The size and alignment of the record are all there is to check, because AvatarMemory contains no
// pointers, counts or indices.
bool CheckAvatarMemoryAt(BlobCheck& c, size_t at)
{
    return c.Fits(at, sizeof(AvatarMemory), 16, "AvatarMemory");
}

bool CheckClipCurveSetRoot(BlobCheck& c, size_t at)
{
    uint32_t curves;
    return CheckClipCurveSetAt(c, at, curves);
}

// --- [Loading] ---

void* LoadBlob(const void* bytes, size_t size, memory::Allocator& allocator, CheckAt* check, const char* kind)
{
    // The check works on the caller's bytes, so a refused blob costs no allocation for the block.
    // The reason goes to the log, as the caller gets only a null pointer.
    std::string error;
    if (!CheckBlob(bytes, size, error, check))
    {
        OLVEX_ERROR("Refused a damaged %s blob: %s.", kind, error.c_str());
        return nullptr;
    }
    // One allocation holds the root and all its targets. The offsets are relative to their own
    // fields, so a plain copy leaves them valid and nothing has to be patched. 16 is the largest
    // alignment the checks ask for.
    void* block = allocator.Allocate(size, 16);
    if (block != nullptr)
        std::memcpy(block, bytes, size);
    // Null here means that the allocation failed, which is not logged at this point; a refused
    // blob also gives null, but with a message.
    return block;
}
} // namespace

// The public checks differ only in the root check they pass on. They copy nothing and leave the
// blob untouched; after a failure, error names the field and the reason.
bool CheckValueArrayBlob(const void* bytes, size_t size, std::string& error)
{
    return CheckBlob(bytes, size, error, &CheckValueArrayAt);
}
bool CheckControllerMemoryBlob(const void* bytes, size_t size, std::string& error)
{
    return CheckBlob(bytes, size, error, &CheckControllerMemoryAt);
}
bool CheckAvatarMemoryBlob(const void* bytes, size_t size, std::string& error)
{
    return CheckBlob(bytes, size, error, &CheckAvatarMemoryAt);
}
bool CheckSkeletonBlob(const void* bytes, size_t size, std::string& error)
{
    return CheckBlob(bytes, size, error, &CheckSkeletonRoot);
}
bool CheckAvatarConstantBlob(const void* bytes, size_t size, std::string& error)
{
    return CheckBlob(bytes, size, error, &CheckAvatarConstantAt);
}
bool CheckClipCurveSetBlob(const void* bytes, size_t size, std::string& error)
{
    return CheckBlob(bytes, size, error, &CheckClipCurveSetRoot);
}
bool CheckClipMotionConstantBlob(const void* bytes, size_t size, std::string& error)
{
    return CheckBlob(bytes, size, error, &CheckClipMotionConstantAt);
}

// The returned pointer is the start of the copied block, because the root record is at position 0,
// so the cast needs no offset. The source bytes are not referred to after the call. This holds for
// the loaders below too.
ValueArray* LoadValueArrayBlob(const void* bytes, size_t size, memory::Allocator& allocator)
{
    return static_cast<ValueArray*>(LoadBlob(bytes, size, allocator, &CheckValueArrayAt, "ValueArray"));
}
ControllerMemory* LoadControllerMemoryBlob(const void* bytes, size_t size, memory::Allocator& allocator)
{
    return static_cast<ControllerMemory*>(LoadBlob(bytes, size, allocator, &CheckControllerMemoryAt, "ControllerMemory"));
}
AvatarMemory* LoadAvatarMemoryBlob(const void* bytes, size_t size, memory::Allocator& allocator)
{
    return static_cast<AvatarMemory*>(LoadBlob(bytes, size, allocator, &CheckAvatarMemoryAt, "AvatarMemory"));
}
Skeleton* LoadSkeletonBlob(const void* bytes, size_t size, memory::Allocator& allocator)
{
    return static_cast<Skeleton*>(LoadBlob(bytes, size, allocator, &CheckSkeletonRoot, "Skeleton"));
}
// The block also contains the skeletons, poses, human and maps reached from the avatar. They are
// parts of the one allocation and must not be freed on their own.
AvatarConstant* LoadAvatarConstantBlob(const void* bytes, size_t size, memory::Allocator& allocator)
{
    return static_cast<AvatarConstant*>(LoadBlob(bytes, size, allocator, &CheckAvatarConstantAt, "AvatarConstant"));
}
ClipCurveSet* LoadClipCurveSetBlob(const void* bytes, size_t size, memory::Allocator& allocator)
{
    return static_cast<ClipCurveSet*>(LoadBlob(bytes, size, allocator, &CheckClipCurveSetRoot, "ClipCurveSet"));
}
// The curve data lies in the same block as the clip, so a clip needs no separate call of
// LoadClipCurveSetBlob; that one is for a curve set stored as a root of its own.
ClipMotionConstant* LoadClipMotionConstantBlob(const void* bytes, size_t size, memory::Allocator& allocator)
{
    return static_cast<ClipMotionConstant*>(
        LoadBlob(bytes, size, allocator, &CheckClipMotionConstantAt, "ClipMotionConstant"));
}
} // namespace movanto
