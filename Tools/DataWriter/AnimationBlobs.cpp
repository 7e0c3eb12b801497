/*
 * Turns animation data held in plain arrays into the engine's blobs. Each Write function points a
 * zeroed runtime record at the caller's arrays, hands it to the engine's field-list writer and
 * returns the bytes, so those arrays must stay alive and unchanged until the call returns.
 * BuildClipRuntimeData goes further: it collects a clip's curves into key frames by time, wraps
 * them in a clip constant and stores the blob and its bindings back in the clip. A small
 * controller and a T-pose humanoid are also built here from fixed descriptions.
 */
#include "Tools/DataWriter/AnimationBlobs.h"

#include "Runtime/Animation/Movanto/BlobForms.h"
#include "Services/Utility/Hashes.h"

#include <algorithm>
#include <map>

#include <cstring>
#include <limits>

namespace
{
// Copies the bytes with memcpy because reading a float through an integer pointer is undefined
// behaviour. The value's bit pattern stays as it is, so 1.0f becomes 0x3F800000.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The source's arrays in the tree form the field lists read; nothing here is copied.
struct CurveSetView
{
    // Owns the key words that set points at, so it must live as long as set does.
    std::vector<uint32_t> stream;
    movanto::ClipCurveSet set;

    // An empty sample or constant array is stored as a null pointer with count 0. The frames must
    // already be in ascending time, as nothing sorts them on the way.
    explicit CurveSetView(const ClipCurvesSource& source) : stream(BuildKeyStream(source.frames))
    {
        std::memset(&set, 0, sizeof(set));
        // Counted in 32-bit words, not bytes.
        set.m_Stream.m_StreamSize = static_cast<uint32_t>(stream.size());
        set.m_Stream.m_Stream.Set(stream.data());
        set.m_Stream.m_CurveCount = source.streamCurveCount;
        set.m_Sampled.m_FrameCount = source.frameCount;
        set.m_Sampled.m_CurveCount = source.sampledCurveCount;
        set.m_Sampled.m_SampleRate = source.sampleRate;
        set.m_Sampled.m_BeginTime = source.beginTime;
        set.m_Sampled.m_SampleCount = static_cast<uint32_t>(source.samples.size());
        set.m_Sampled.m_Samples.Set(source.samples.empty() ? nullptr : const_cast<float*>(source.samples.data()));
        set.m_Constant.m_CurveCount = static_cast<uint32_t>(source.constants.size());
        set.m_Constant.m_Values.Set(source.constants.empty() ? nullptr : const_cast<float*>(source.constants.data()));
    }
    // A copy's set would still point into the first object's stream and dangle once that object is
    // gone.
    CurveSetView(const CurveSetView&) = delete;
    CurveSetView& operator=(const CurveSetView&) = delete;
};
} // namespace

// A frame takes two words, its time and key count, then five words per key: the curve index as an
// integer and four coefficients as float bits. One frame with one key gives 2 + 5 words, and the
// closing frame 2 more, 9 in all.
std::vector<uint32_t> BuildKeyStream(const std::vector<StreamFrame>& frames)
{
    std::vector<uint32_t> words;
    for (const StreamFrame& frame : frames)
    {
        words.push_back(FloatBits(frame.time));
        words.push_back(static_cast<uint32_t>(frame.keys.size()));
        for (const StreamKey& key : frame.keys)
            for (uint32_t word : {key.curve, FloatBits(key.c0), FloatBits(key.c1), FloatBits(key.c2), FloatBits(key.c3)})
                words.push_back(word);
    }
    words.push_back(FloatBits(std::numeric_limits<float>::infinity()));
    words.push_back(0);
    return words;
}

dynamic_array<uint8_t> WriteClipCurveSet(const ClipCurvesSource& source, int target, uint32_t options)
{
    // The view has to be a named local: the writer follows its pointers, so it must outlast the
    // write call.
    const CurveSetView view(source);
    dynamic_array<uint8_t> out;
    BlobWriter writer(out, options, target);
    movanto::WriteClipCurveSetBlob(writer, view.set);
    return out;
}

movanto::ClipMotionConstant BlankClipMotionConstant()
{
    movanto::ClipMotionConstant clip;
    // Zeroing comes first, since the index fill and the identity transforms below overwrite parts
    // of it.
    std::memset(&clip, 0, sizeof(clip));
    movanto::ResetHumanPose(clip.deltaPose);
    clip.startX = clip.leftFootStartX = clip.rightFootStartX = movanto::XFormIdentity();
    // Fills every byte from motionCurveIndex up to startStopValues with 0xFF, which makes each
    // 32-bit index there -1. This leans on the record's field order: a field added between the two
    // is filled as well.
    std::memset(clip.motionCurveIndex, 0xFF,
                reinterpret_cast<const uint8_t*>(&clip.startStopValues) - reinterpret_cast<const uint8_t*>(clip.motionCurveIndex));
    return clip;
}

dynamic_array<uint8_t> WriteClipMotionConstant(const movanto::ClipMotionConstant& clip, const ClipCurvesSource& source,
                                               const std::vector<float>& startStopValues, int target, uint32_t options)
{
    const CurveSetView view(source);
    // Works on a copy because the two pointers set next lead to data valid only during this call;
    // the caller's clip keeps its own.
    movanto::ClipMotionConstant record = clip;
    record.curveData.Set(const_cast<movanto::ClipCurveSet*>(&view.set));
    record.startStopValues.Set(startStopValues.empty() ? nullptr : const_cast<float*>(startStopValues.data()));
    dynamic_array<uint8_t> out;
    BlobWriter writer(out, options, target);
    movanto::WriteClipMotionConstantBlob(writer, record);
    return out;
}

// Parents decide the node count. The ids must number at least as many, as their length is not
// checked, while a short or empty axesIndex is filled up with -1.
dynamic_array<uint8_t> WriteSkeleton(const SkeletonSource& source, int target, uint32_t options)
{
    const uint32_t count = static_cast<uint32_t>(source.parents.size());
    std::vector<movanto::SkeletonNode> nodes(count);
    for (uint32_t i = 0; i < count; ++i)
        nodes[i] = movanto::SkeletonNode{source.parents[i], i < source.axesIndex.size() ? source.axesIndex[i] : -1};
    movanto::Skeleton skeleton;
    std::memset(&skeleton, 0, sizeof(skeleton));
    skeleton.m_Count = count;
    skeleton.m_Nodes.Set(count != 0 ? nodes.data() : nullptr);
    skeleton.m_Ids.Set(count != 0 ? const_cast<uint32_t*>(source.ids.data()) : nullptr);
    skeleton.m_AxesCount = static_cast<uint32_t>(source.axes.size());
    skeleton.m_Axes.Set(source.axes.empty() ? nullptr : const_cast<movanto::BoneAxes*>(source.axes.data()));
    dynamic_array<uint8_t> out;
    BlobWriter writer(out, options, target);
    movanto::WriteSkeletonBlob(writer, skeleton);
    return out;
}

namespace
{
// Empty text hashes to 0 without running the CRC, which gives a curve on the clip's own root
// object an empty path's hash of 0.
uint32_t TextHash(const std::string& text)
{
    return text.empty() ? 0u : Crc32End(Crc32Update(Crc32Begin(), text.data(), text.size()));
}

template <class T>
float ComponentOf(const T& value, int i)
{
    // A float is its own single component. Other types are read as an array starting at x, so
    // their components must lie next to each other in memory in x, y, z, w order.
    if constexpr (std::is_same_v<T, float>)
        return value;
    else
        return (&value.x)[i];
}

template <class T>
constexpr int ComponentCount()
{
    // Whatever is neither a float nor a quaternion counts as three components, so a new curve type
    // of another size needs its own case here.
    return std::is_same_v<T, float> ? 1 : (std::is_same_v<T, Quaternionf> ? 4 : 3);
}

// The curve's segments as stream keys of curves first .. first + components - 1, by key time.
template <class T>
void AddCurveKeys(const AnimationCurveTpl<T>& curve, uint32_t first, std::map<float, std::vector<StreamKey>>& frames,
                  std::vector<float>& startStop, float start, float stop)
{
    // A curve without keys adds nothing to the frames, but its start and stop pairs are still
    // appended below, which keeps them in step with the curve numbering.
    const int n = curve.GetKeyCount();
    constexpr int components = ComponentCount<T>();
    typename AnimationCurveTpl<T>::Cache segment;
    for (int k = 0; k < n; ++k)
    {
        const auto& key = curve.GetKey(k);
        // Only a key with a successor has a segment; the last one falls back to the constant form
        // below.
        if (k + 1 < n)
            curve.CalculateCacheData(segment, k, k + 1, 0.0f);
        for (int i = 0; i < components; ++i)
        {
            // The default is a flat segment: a last key of value 2 gives the coefficients 0, 0, 0,
            // 2, which evaluate to 2 at any later time.
            StreamKey stream{first + static_cast<uint32_t>(i), 0.0f, 0.0f, 0.0f, ComponentOf(key.value, i)};
            if (k + 1 < n)
                stream = StreamKey{first + static_cast<uint32_t>(i), ComponentOf(segment.a, i), ComponentOf(segment.b, i),
                                   ComponentOf(segment.c, i), ComponentOf(segment.d, i)};
            // The map joins keys of exactly equal time into one frame, across curves and
            // components, and later yields the frames in ascending time as the stream requires.
            frames[key.time].push_back(stream);
        }
    }
    // The curve is const here, so the evaluation runs on a copy.
    AnimationCurveTpl<T> probe = curve;
    const T atStart = probe.EvaluateClamp(start);
    const T atStop = probe.EvaluateClamp(stop);
    for (int i = 0; i < components; ++i)
    {
        // Pairs go component by component: a vector appends x start, x stop, y start, y stop, z
        // start, z stop.
        startStop.push_back(ComponentOf(atStart, i));
        startStop.push_back(ComponentOf(atStop, i));
    }
}
} // namespace

void BuildClipRuntimeData(AnimationClip& clip, int target)
{
    const std::pair<float, float> range = clip.ComputeTimeRange();
    std::map<float, std::vector<StreamKey>> frames;
    std::vector<ClipCurveBinding> bindings;
    std::vector<float> startStop;
    uint32_t curves = 0;
    // Registers one curve under the next free stream indices. A position curve followed by a
    // rotation takes 0-2 and 3-6, and the next curve starts at 7. CurveCount(kind) must equal the
    // component count of the curve's type, or every later curve is bound to the wrong indices.
    auto add = [&](const auto& curve, const std::string& path, uint32_t attribute, int32_t classID, int32_t kind) {
        bindings.push_back(ClipCurveBinding{TextHash(path), attribute, classID, kind});
        AddCurveKeys(curve, curves, frames, startStop, range.first, range.second);
        curves += static_cast<uint32_t>(ClipCurveBinding::CurveCount(kind));
    };
    // The order of these four loops fixes both the binding order and the curve indices, which must
    // run in parallel. Transform curves use the small attribute numbers 1 to 3, float curves the
    // hash of the attribute's name.
    for (const Vector3CurveRecord& record : clip.PositionCurves())
        add(record.curve, record.path, 1u, kClassID_Transform, 1);
    for (const QuaternionCurveRecord& record : clip.RotationCurves())
        add(record.curve, record.path, 2u, kClassID_Transform, 2);
    for (const Vector3CurveRecord& record : clip.ScaleCurves())
        add(record.curve, record.path, 3u, kClassID_Transform, 3);
    for (const FloatCurveRecord& record : clip.FloatCurves())
        add(record.curve, record.path, TextHash(record.attribute), record.classID, 5);

    // Everything goes into the stream part; the sampled and constant parts keep their empty
    // defaults.
    ClipCurvesSource source;
    source.streamCurveCount = curves;
    // Moves the key lists out of the map, which is not read again.
    for (auto& [time, keys] : frames)
        source.frames.push_back(StreamFrame{time, std::move(keys)});
    movanto::ClipMotionConstant motion = BlankClipMotionConstant();
    motion.startTime = range.first;
    motion.stopTime = range.second;
    motion.loopCycle = clip.GetWrapMode() == kWrapLoop ? 1 : 0;
    const dynamic_array<uint8_t> blob = WriteClipMotionConstant(motion, source, startStop, target);
    clip.SetStoredClipData(std::vector<uint8_t>(blob.begin(), blob.end()), std::move(bindings));
}

RuntimeAnimatorController* MakeTriggeredController(const char* name, AnimationClip* first, AnimationClip* second,
                                                   const char* trigger, bool returns)
{
    if (first == nullptr || second == nullptr)
        return nullptr;
    auto* controller = static_cast<RuntimeAnimatorController*>(
        CreateObjectOfClass(kClassID_RuntimeAnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    if (controller == nullptr)
        return nullptr;
    // The clips' order matters, because the states below refer to them by position, 0 and 1.
    controller->SetObjectName(name);
    controller->AnimationClips() = {PPtr<AnimationClip>(first), PPtr<AnimationClip>(second)};
    ControllerParameterRecord parameter;
    parameter.name = trigger;
    parameter.type = movanto::kTriggerType;
    controller->Parameters() = {parameter};
    ControllerLayerRecord layer;
    layer.name = "Base Layer";
    layer.states.resize(2);
    layer.states[0].name = first->GetObjectName();
    layer.states[0].clip = 0;
    layer.states[1].name = second->GetObjectName();
    layer.states[1].clip = 1;
    ControllerTransitionRecord go;
    go.destination = 1;
    // The condition finds its parameter by name, so it uses the same trigger string as the
    // parameter record above.
    go.conditions = {ControllerConditionRecord{movanto::kConditionIf, trigger, 0.0f}};
    layer.states[0].transitions = {go};
    if (returns)
    {
        // This transition has no condition; its exit time alone lets it fire.
        ControllerTransitionRecord back;
        back.destination = 0;
        back.hasExitTime = true;
        back.exitTime = 1.0f;
        layer.states[1].transitions = {back};
    }
    controller->Layers() = {layer};
    // Build comes after all records are in place. When it fails, the new object is destroyed here,
    // so the caller has nothing to release.
    if (!controller->Build())
    {
        DestroyObjectNow(controller);
        return nullptr;
    }
    return controller;
}

using namespace movanto;
// Offsets add up along the parents: the head stands at 1 + 0.1 + 0.2 + 0.2 + 0.1 = 1.6, a foot at
// 1 - 0.45 - 0.45 = 0.1, and the left hand at x = -0.05 - 0.1 - 0.3 - 0.25 = -0.7.
const TPoseBone kTPoseBones[kHumanBoneCount] = {
    {kHips, -1, 0.0f, 1.0f, 0.0f},
    {kLeftUpperLeg, kHips, -0.1f, 0.0f, 0.0f},
    {kRightUpperLeg, kHips, 0.1f, 0.0f, 0.0f},
    {kLeftLowerLeg, kLeftUpperLeg, 0.0f, -0.45f, 0.0f},
    {kRightLowerLeg, kRightUpperLeg, 0.0f, -0.45f, 0.0f},
    {kLeftFoot, kLeftLowerLeg, 0.0f, -0.45f, 0.0f},
    {kRightFoot, kRightLowerLeg, 0.0f, -0.45f, 0.0f},
    {kSpine, kHips, 0.0f, 0.1f, 0.0f},
    {kChest, kSpine, 0.0f, 0.2f, 0.0f},
    {kNeck, kChest, 0.0f, 0.2f, 0.0f},
    {kHead, kNeck, 0.0f, 0.1f, 0.0f},
    {kLeftShoulder, kChest, -0.05f, 0.15f, 0.0f},
    {kRightShoulder, kChest, 0.05f, 0.15f, 0.0f},
    {kLeftUpperArm, kLeftShoulder, -0.1f, 0.0f, 0.0f},
    {kRightUpperArm, kRightShoulder, 0.1f, 0.0f, 0.0f},
    {kLeftLowerArm, kLeftUpperArm, -0.3f, 0.0f, 0.0f},
    {kRightLowerArm, kRightUpperArm, 0.3f, 0.0f, 0.0f},
    {kLeftHand, kLeftLowerArm, -0.25f, 0.0f, 0.0f},
    {kRightHand, kRightLowerArm, 0.25f, 0.0f, 0.0f},
    {kLeftToes, kLeftFoot, 0.0f, 0.0f, 0.1f},
    {kRightToes, kRightFoot, 0.0f, 0.0f, 0.1f},
    {kLeftEye, kHead, -0.03f, 0.05f, 0.08f},
    {kRightEye, kHead, 0.03f, 0.05f, 0.08f},
    {kJaw, kHead, 0.0f, 0.0f, 0.05f},
};

// Equal pre and post rotations of identity and signs of 1 leave a bone's rotation unturned. The
// fourth component of the sign and limits is unused here and stays 0.
BoneAxes IdentityAxes(float length)
{
    BoneAxes axes{};
    axes.m_PreRotation = axes.m_PostRotation = QuatIdentity();
    axes.m_Sign = float4{1, 1, 1, 0};
    axes.m_LimitMin = float4{-1, -1, -1, 0};
    axes.m_LimitMax = float4{1, 1, 1, 0};
    axes.m_Length = length;
    return axes;
}

TPoseHumanoid::TPoseHumanoid()
{
    nodes[0] = SkeletonNode{-1, 0};
    axes[0] = IdentityAxes(0.0f);
    referenceX[0] = XFormIdentity();
    for (const TPoseBone& b : kTPoseBones)
    {
        // Shifts bone numbers by one to make room for the root, so parent -1 becomes node 0. Each
        // node also owns the axes entry of the same index.
        const int node = b.bone + 1;
        nodes[node] = SkeletonNode{b.parentBone + 1, node};
        axes[node] = IdentityAxes(b.bone == kLeftFoot || b.bone == kRightFoot ? 0.1f : 0.0f);
        referenceX[node] = XFormIdentity();
        referenceX[node].t = float4{b.x, b.y, b.z, 0.0f};
        human.m_BoneIndex[b.bone] = node;
        human.m_BoneMass[b.bone] = 1.0f;
    }
    for (int n = 0; n < kNodes; ++n)
        ids[n] = 100u + static_cast<uint32_t>(n);
    // The records point into this object's own arrays.
    skeleton.m_Count = kNodes;
    skeleton.m_Nodes.Set(nodes.data());
    skeleton.m_Ids.Set(ids.data());
    skeleton.m_AxesCount = kNodes;
    skeleton.m_Axes.Set(axes.data());
    reference.m_Count = kNodes;
    reference.m_Transforms.Set(referenceX.data());
    human.m_Skeleton.Set(&skeleton);
    human.m_SkeletonPose.Set(&reference);
    // Both hands share one zeroed record.
    human.m_LeftHand.Set(&noHand);
    human.m_RightHand.Set(&noHand);
    human.m_RootTransform = XFormIdentity();
    human.m_Scale = 1.0f;
    human.m_ArmStretch = human.m_LegStretch = 0.05f;
    human.m_ArmTwist = human.m_UpperLegTwist = 0.5f;
    human.m_ForearmTwist = human.m_LegTwist = 0.5f;
    human.m_FootHeight = 0.08f;
}

// The avatar's own pointers, such as its skeleton and human, are followed during the write and
// must still be valid.
dynamic_array<uint8_t> WriteAvatarConstant(const AvatarConstant& avatar, int target, uint32_t options)
{
    dynamic_array<uint8_t> out;
    BlobWriter writer(out, options, target);
    WriteAvatarConstantBlob(writer, avatar);
    return out;
}
