#pragma once
// The animation runtime's constant blobs as the data writer makes them: clip curve sets (a key
// stream of cubic segments, sampled frames, constant values), clip constants around them,
// skeletons and avatar constants (with the writer's T-pose humanoid to build one from), written with the engine's BlobWriter through the engine's own field lists, for any
// target and byte order. Library DataWriterAnimation.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/Movanto/AvatarRecords.h"
#include "Runtime/Animation/Movanto/ClipCurves.h"
#include "Runtime/Animation/Movanto/Skeleton.h"
#include "Runtime/Serialize/BlobWriter.h"

#include <array>
#include <cstdint>
#include <vector>

// One cubic segment of a stream curve, from its frame's time on: ((c0·d + c1)·d + c2)·d + c3.
struct StreamKey
{
    uint32_t curve;
    float c0, c1, c2, c3;
};

struct StreamFrame
{
    float time;
    std::vector<StreamKey> keys;
};

struct ClipCurvesSource
{
    uint32_t streamCurveCount = 0;
    std::vector<StreamFrame> frames; // ascending time
    uint32_t sampledCurveCount = 0;
    int32_t frameCount = 0;
    float sampleRate = 0.0f;
    float beginTime = 0.0f;
    std::vector<float> samples; // frame-major
    std::vector<float> constants;
};

// The stream's words: every frame in order, then a last frame at +infinity without keys, so a
// cursor stops inside the stream at any sampled time.
std::vector<uint32_t> BuildKeyStream(const std::vector<StreamFrame>& frames);

dynamic_array<uint8_t> WriteClipCurveSet(const ClipCurvesSource& source, int target = kBlobNativeTarget, uint32_t options = 0);

// A clip constant with every curve index -1, identity transforms and no flags.
movanto::ClipMotionConstant BlankClipMotionConstant();
// The constant's fields from clip (its curve data and start-stop pointers ignored), over the
// curve set of source and one (start, stop) pair per curve.
dynamic_array<uint8_t> WriteClipMotionConstant(const movanto::ClipMotionConstant& clip, const ClipCurvesSource& source,
                                               const std::vector<float>& startStopValues,
                                               int target = kBlobNativeTarget, uint32_t options = 0);

struct SkeletonSource
{
    std::vector<int32_t> parents;   // -1 for node 0, else an earlier node
    std::vector<uint32_t> ids;      // binding id of each node
    std::vector<int32_t> axesIndex; // empty: no node has axes
    std::vector<movanto::BoneAxes> axes;
};

dynamic_array<uint8_t> WriteSkeleton(const SkeletonSource& source, int target = kBlobNativeTarget, uint32_t options = 0);

// The clip's runtime data built from its keys and stored in it (SetStoredClipData): every
// position, rotation, scale and float curve becomes stream curves, one cubic segment from each
// key to the next (the last key's value held after it), bound by the CRC-32 of its path (and of
// its attribute for a float); the clip runs over its key range and loops when its wrap mode does.
void BuildClipRuntimeData(AnimationClip& clip, int target = kBlobNativeTarget);

// A built controller asset of one layer ("Base Layer") with a state per clip, named after it, the
// first the default: the trigger parameter leads from the first state to the second at once, and
// with `returns` the second goes back to the first when its clip has played once (exit time 1).
// Null when the clips are missing or the description does not build.
RuntimeAnimatorController* MakeTriggeredController(const char* name, AnimationClip* first, AnimationClip* second,
                                                   const char* trigger, bool returns);

// A small humanoid in a T-pose (left at -x, up +y, looking toward +z) with all 24 bones on nodes
// 1-24 below a root node 0 (node ids 100 + node until a caller names them), identity bone axes
// with limits of ±1 radian, feet 0.1 long; the hips stand 1 above the root, the arms reach 0.1 +
// 0.3 + 0.25 from the shoulders. The records point at each other: it is neither copied nor moved.
struct TPoseBone
{
    int bone;
    int parentBone; // -1: the root node
    float x, y, z;  // place relative to the parent
};
extern const TPoseBone kTPoseBones[movanto::kHumanBoneCount];

movanto::BoneAxes IdentityAxes(float length);

struct TPoseHumanoid
{
    static constexpr int kNodes = movanto::kHumanBoneCount + 1;
    std::array<movanto::SkeletonNode, kNodes> nodes{};
    std::array<uint32_t, kNodes> ids{};
    std::array<movanto::BoneAxes, kNodes> axes{};
    movanto::Skeleton skeleton{};
    std::array<movanto::XForm, kNodes> referenceX{};
    movanto::SkeletonPose reference{};
    movanto::HandConstant noHand{};
    movanto::HumanConstant human{};

    TPoseHumanoid();
    TPoseHumanoid(const TPoseHumanoid&) = delete;
    TPoseHumanoid& operator=(const TPoseHumanoid&) = delete;
};

// The avatar constant as a blob the Avatar asset stores (m_Avatar).
dynamic_array<uint8_t> WriteAvatarConstant(const movanto::AvatarConstant& avatar, int target = kBlobNativeTarget,
                                           uint32_t options = 0);
