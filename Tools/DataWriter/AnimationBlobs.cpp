#include "Tools/DataWriter/AnimationBlobs.h"

#include "Runtime/Animation/Movanto/BlobForms.h"

#include <cstring>
#include <limits>

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The source's arrays in the tree form the field lists read; nothing here is copied.
struct CurveSetView
{
    std::vector<uint32_t> stream;
    movanto::ClipCurveSet set;

    explicit CurveSetView(const ClipCurvesSource& source) : stream(BuildKeyStream(source.frames))
    {
        std::memset(&set, 0, sizeof(set));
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
    CurveSetView(const CurveSetView&) = delete;
    CurveSetView& operator=(const CurveSetView&) = delete;
};
} // namespace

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
    const CurveSetView view(source);
    dynamic_array<uint8_t> out;
    BlobWriter writer(out, options, target);
    movanto::WriteClipCurveSetBlob(writer, view.set);
    return out;
}

movanto::ClipMotionConstant BlankClipMotionConstant()
{
    movanto::ClipMotionConstant clip;
    std::memset(&clip, 0, sizeof(clip));
    movanto::ResetHumanPose(clip.deltaPose);
    clip.startX = clip.leftFootStartX = clip.rightFootStartX = movanto::XFormIdentity();
    std::memset(clip.motionCurveIndex, 0xFF,
                reinterpret_cast<const uint8_t*>(&clip.startStopValues) - reinterpret_cast<const uint8_t*>(clip.motionCurveIndex));
    return clip;
}

dynamic_array<uint8_t> WriteClipMotionConstant(const movanto::ClipMotionConstant& clip, const ClipCurvesSource& source,
                                               const std::vector<float>& startStopValues, int target, uint32_t options)
{
    const CurveSetView view(source);
    movanto::ClipMotionConstant record = clip;
    record.curveData.Set(const_cast<movanto::ClipCurveSet*>(&view.set));
    record.startStopValues.Set(startStopValues.empty() ? nullptr : const_cast<float*>(startStopValues.data()));
    dynamic_array<uint8_t> out;
    BlobWriter writer(out, options, target);
    movanto::WriteClipMotionConstantBlob(writer, record);
    return out;
}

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
