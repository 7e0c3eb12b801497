/*
 * Carries an animator's evaluated values to its skeleton: it moves node transforms between value
 * arrays and poses, integrates root motion, solves the human pose and writes the result onto the
 * avatar's skeleton. For a human, IntegrateHumanRootMotion corrects the velocities that
 * IntegrateRootMotion turns into the avatar's transform, SolveHumanPose fills the workspace poses
 * and foot goals, ApplyHumanGoals runs the IK on them, and WriteHumanToSkeleton copies the outcome
 * to the output. The steps share the avatar memory, which keeps the transform, pivot and feet
 * between evaluations, and the three workspace poses, so each one builds on what the earlier ones
 * left there. The human-only steps return at once for a generic avatar.
 */
#include "Runtime/Animation/Movanto/AvatarSteps.h"

#include "Runtime/Animation/Movanto/HumanIK.h"

#include <algorithm>
#include <cmath>

namespace movanto
{
namespace
{


// Each channel falls back on its own: a node with only a rotation value takes that rotation and
// keeps the position and scale of the fallback.
XForm NodeFromValues(const XForm& fallback, const ValueArray& values, const SkeletonValueIndex& index)
{
    XForm x = fallback;
    if (index.m_Position != kNoValueIndex)
        x.t = values.m_PositionValues[index.m_Position];
    if (index.m_Quaternion != kNoValueIndex)
        x.q = values.m_QuaternionValues[index.m_Quaternion];
    if (index.m_Scale != kNoValueIndex)
        x.s = values.m_ScaleValues[index.m_Scale];
    return x;
}

// The reverse of NodeFromValues. A channel without a value index has nowhere to go and is dropped.
void NodeToValues(const XForm& x, const SkeletonValueIndex& index, ValueArray& values)
{
    if (index.m_Position != kNoValueIndex)
        values.m_PositionValues[index.m_Position] = x.t;
    if (index.m_Quaternion != kNoValueIndex)
        values.m_QuaternionValues[index.m_Quaternion] = x.q;
    if (index.m_Scale != kNoValueIndex)
        values.m_ScaleValues[index.m_Scale] = x.s;
}

// Calls f for the chain from leaf up to (not including) stop, parents first.
template <class F>
void ForChain(const Skeleton& skeleton, int32_t leaf, int32_t stop, F f)
{
    // If leaf is -1 or equal to stop, the depth is 0 and f is not called. If stop is not above
    // leaf, the walk goes on through the root.
    int32_t depth = 0;
    for (int32_t n = leaf; n != -1 && n != stop; n = NodeParent(skeleton, n))
        ++depth;
    // Nodes know only their parent, so each one is found by climbing again from the leaf, which
    // needs no buffer but takes quadratic time in the depth. For the chain 0-1-2-3 with leaf 3 and
    // stop 0 the depth is 3, and f gets 1, 2 and 3.
    for (int32_t d = depth - 1; d >= 0; --d)
    {
        int32_t n = leaf;
        for (int32_t i = 0; i < d; ++i)
            n = NodeParent(skeleton, n);
        f(n);
    }
}

// The rotation vector of q (aligned to w >= 0): twice the arc tangent of each axis part over w.
float4 RotationVector(float4 q)
{
    // q and -q are the same rotation; the one with w >= 0 gives the shorter turn.
    if (q.w < 0.0f)
        q = -q;
    // At a half turn w is 0 and the zero axis parts would give 0/0. With the small value, (0, 1,
    // 0, 0) gives 2 * atan(1000000), about 3.14159 around y.
    const float w = q.w == 0.0f ? 1e-6f : q.w;
    return {2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0.0f};
}
float4 RotationFromVector(float4 v)
{
    // Undoes RotationVector: the tangent of half of each part is that axis part over w, so w can
    // be 1 until the normalizing. A vector of 1.5708 around y gives (0, 1, 0, 1), normalized to
    // (0, 0.707, 0, 0.707).
    return QuatNormalize(float4{std::tan(0.5f * v.x), std::tan(0.5f * v.y), std::tan(0.5f * v.z), 1.0f});
}

// A speed below the floor counts as standing still; above the knee it is doubled, so a fast
// body or foot lets the goal catch up.
float ShapedSpeed(float speed, float floor, float knee)
{
    // With floor 0.1 and knee 1, a speed of 0.05 becomes 0, 0.5 stays 0.5 and 1.2 becomes 2.4.
    if (speed < floor)
        return 0.0f;
    return speed > knee ? 2.0f * speed : speed;
}

// The share of a move of size amount within dt that a speed limit lets through.
float SpeedLimitedShare(float limit, float amount, float dt)
{
    // Without a time step nothing may move, and the division below is avoided. The amount must be
    // above 0, which both callers test first.
    if (!(dt > 0.0f))
        return 0.0f;
    const float wanted = amount / dt;
    // The share stays at or below 1, so a limit never overshoots the goal. A move of 0.02 in 0.02
    // s wants speed 1: limit 0.5 gives 0.5, limit 2 gives 1.
    return std::min(limit, wanted) / wanted;
}

// The factor 1 for a generic avatar lets IntegrateRootMotion serve both kinds with one formula.
float HumanScale(const AvatarConstant& avatar) { return IsHuman(avatar) ? avatar.m_Human.Get()->m_Scale : 1.0f; }

// Clears only the weights, which are what ApplyHumanGoals looks at to decide on the IK; the goal
// transforms stay readable.
void ResetGoalAndLookAtWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_Goals)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeight = 0.0f;
    pose.m_LookAtWeights = float4{0.0f, 0.0f, 0.0f, 0.0f};
}

// b expressed in parent's space: parent⁻¹ ∘ b, scale divided.
XForm LocalOf(const XForm& parent, const XForm& b)
{
    const float4 cq = QuatConj(parent.q);
    // All four scale parts of the parent are divisors and must not be 0. With an unrotated parent
    // at x = 1 and scale 2, a node at x = 5 and scale 2 becomes local x = 2 and scale 1.
    const float4 inverseScale{1.0f / parent.s.x, 1.0f / parent.s.y, 1.0f / parent.s.z, 1.0f / parent.s.w};
    return {QuatRotate(cq, b.t - parent.t) * inverseScale, QuatNormalize(QuatMul(cq, b.q)), b.s * inverseScale};
}

// The global transform of node from the local pose, composed down from the root.
XForm GlobalOf(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    XForm g = XFormIdentity();
    // The topmost node is taken as it is and later ones are multiplied on. Node -1 has no chain
    // and gives the identity.
    bool first = true;
    ForChain(skeleton, node, -1, [&](int32_t n) {
        g = first ? PoseTransforms(local)[n] : XFormMul(g, PoseTransforms(local)[n]);
        first = false;
    });
    return g;
}
} // namespace

void ValuesToSkeletonPose(uint32_t nodeCount, const SkeletonPose& defaultPose, const ValueArray& values,
                          const SkeletonValueIndex* map, SkeletonPose& pose, const int32_t* mask, uint32_t firstNode)
{
    // With a mask, only nodes marked -1 are read from the values. This fits a map like
    // m_AvatarToHuman, where -1 means no human node drives the avatar node; the other nodes keep
    // what the pose already holds.
    for (uint32_t i = firstNode; i < nodeCount; ++i)
        if (mask == nullptr || mask[i] == -1)
            PoseTransforms(pose)[i] = NodeFromValues(PoseTransforms(defaultPose)[i], values, map[i]);
}

void ValuesToSkeletonChain(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                           const SkeletonValueIndex* map, SkeletonPose& pose, int32_t leaf, int32_t stop)
{
    // The stop node itself is left out; with stop -1 the chain includes the root.
    ForChain(skeleton, leaf, stop,
             [&](int32_t n) { PoseTransforms(pose)[n] = NodeFromValues(PoseTransforms(defaultPose)[n], values, map[n]); });
}

void SkeletonPoseToValues(const Skeleton& skeleton, const SkeletonPose& pose, const SkeletonValueIndex* map,
                          ValueArray& values)
{
    // The map needs an entry for each node of the skeleton, even for a node without values.
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        NodeToValues(PoseTransforms(pose)[i], map[i], values);
}

void SkeletonChainToValues(const Skeleton& skeleton, const SkeletonPose& pose, const SkeletonValueIndex* map,
                           ValueArray& values, int32_t leaf, int32_t stop)
{
    ForChain(skeleton, leaf, stop, [&](int32_t n) { NodeToValues(PoseTransforms(pose)[n], map[n], values); });
}

void ExtractRootMotionBone(const AvatarConstant& avatar, const SkeletonValueIndex* map, const MotionOutput& motion,
                           ValueArray& values, ValueArray* startValues, ValueArray* stopValues, SkeletonPose& scratch,
                           SkeletonPose& scratchGlobal, bool withStartStop)
{
    const Skeleton* chain = avatar.m_RootMotionSkeleton.Get();
    if (chain == nullptr || chain->m_Count == 0)
        return;
    const int32_t* avatarNodes = avatar.m_RootMotionIndices.Get();
    const XForm* avatarPose = PoseTransforms(*avatar.m_AvatarSkeletonPose.Get());
    // The chain is ordered from the root down, so its last node is the root-motion bone.
    const int32_t bone = static_cast<int32_t>(chain->m_Count) - 1;
    // Reads the chain from v, places the root at x, recomputes the bone's local transform under
    // it, and writes the chain back to v.
    const auto process = [&](const XForm& x, ValueArray& v) {
        ForChain(*chain, bone, -1, [&](int32_t n) {
            const int32_t a = avatarNodes[n];
            PoseTransforms(scratch)[n] = a == -1 ? XFormIdentity() : NodeFromValues(avatarPose[a], v, map[a]);
        });
        // This first pass records where the bone is before the root moves; the step below relies
        // on that entry.
        NodeToGlobal(*chain, scratch, scratchGlobal, bone, -1);
        PoseTransforms(scratch)[0] = x;
        // The bone keeps its place in the avatar while the root moves to x.
        if (avatar.m_RootMotionBoneIndex > 0 && bone > 0)
        {
            // Only the nodes above the bone are recomputed, so scratchGlobal still holds the
            // bone's old place when its new local transform is taken. With unrotated, unscaled
            // nodes, a bone directly under a root at the origin, at (0, 1, 5), and x at (0, 0, 5),
            // the bone becomes local (0, 1, 0).
            NodeToGlobal(*chain, scratch, scratchGlobal, NodeParent(*chain, bone), -1);
            NodeToLocal(*chain, scratchGlobal, scratch, bone, bone);
        }
        // The root goes back to the values as identity, because its motion is already carried by
        // the motion output; leaving x here would count it twice.
        PoseTransforms(scratch)[0] = XFormIdentity();
        ForChain(*chain, bone, -1, [&](int32_t n) {
            if (avatarNodes[n] != -1)
                NodeToValues(PoseTransforms(scratch)[n], map[avatarNodes[n]], v);
        });
    };
    if (withStartStop && startValues != nullptr && stopValues != nullptr)
    {
        // Each call rewrites the chain entries of scratch from its own value array, so the three
        // runs do not depend on each other.
        process(motion.motionStartX, *startValues);
        process(motion.motionStopX, *stopValues);
    }
    process(motion.motionX, values);
}

// Without a second pose this is m_HumanPose itself, so the two names can mean one record;
// SolveHumanPose tests for that. At least one of them must exist for a human.
HumanPose& SecondHumanPose(const AvatarOutput& output)
{
    return output.m_HumanPoseBase != nullptr ? *output.m_HumanPoseBase : *output.m_HumanPose;
}

void IntegrateHumanRootMotion(const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                              AvatarWorkspace& workspace, AvatarOutput& output)
{
    if (!IsHuman(avatar))
        return;
    MotionOutput& motion = *output.m_Motion;
    const HumanPose& pose = SecondHumanPose(output);
    // The delta is the body's move over this step, in human units; HumanScale is applied only when
    // it is added to a transform.
    XForm delta = DeltaXFromVelocities(motion);

    float speed[2] = {0.0f, 0.0f};
    if (motion.deltaTime != 0.0f)
        for (int f = 0; f < 2; ++f)
        {
            const XForm& foot = f == 0 ? motion.leftFootX : motion.rightFootX;
            // Takes the pose's foot goal along with the body's delta and measures how far it lands
            // from the motion's foot, in that foot's own space. With a zero time step both speeds
            // stay 0.
            const float4 moved = delta.t + QuatRotate(delta.q, delta.s * pose.m_Goals[f].m_Transform.t);
            const float4 d = QuatRotate(QuatConj(foot.q), moved - foot.t) / foot.s;
            speed[f] = Length3(d) / motion.deltaTime;
        }

    if (memory.m_FirstEval == 0)
    {
        // This still uses the pivot weight of the previous evaluation, which matches the m_Pivot
        // it is compared with, so the weight may only be updated further down.
        const float4 pivot = motion.leftFootX.t + (motion.rightFootX.t - motion.leftFootX.t) * memory.m_PivotWeight;
        float4 correction = (memory.m_Pivot - pivot) * (input.m_PivotCorrection * motion.planarWeight);
        // The height is left out, so holding the pivot in place never lifts or sinks the body.
        correction = float4{correction.x, 0.0f, correction.z, 0.0f};
        delta.t = delta.t + QuatRotate(delta.q, delta.s * correction);
        // Writing the corrected move back as a velocity lets IntegrateRootMotion, which derives
        // its own delta from the same motion, pick it up.
        SetVelocityFromTranslation(motion, delta.t);
    }

    // The pivot moves toward the slower foot.
    const float sum = speed[0] + speed[1];
    float d = 0.0f;
    if (sum != 0.0f)
    {
        // Weight 0 is the left foot and 1 the right. Speeds of 3 left and 1 right give w = 0.75, d
        // = 0.25 and, at a planar weight of 1, a pivot weight of 0.75, nearer the slower right
        // foot. Two still feet, or a planar weight of 0, give 0.5.
        const float w = std::max(speed[0] / sum, 0.0f);
        d = w > 1.0f ? 0.5f : w - 0.5f;
    }
    memory.m_PivotWeight = 0.5f + d * motion.planarWeight;
    const float4 left = pose.m_Goals[0].m_Transform.t, right = pose.m_Goals[1].m_Transform.t;
    memory.m_Pivot = left + (right - left) * memory.m_PivotWeight;

    const XForm& x = memory.m_AvatarX;
    // Stores only where the body would go; m_AvatarX is left for IntegrateRootMotion to move.
    // StabilizeFoot reads the difference between the two as the body's move.
    workspace.m_BodyX = XForm{x.t + QuatRotate(x.q, delta.t * HumanScale(avatar) * x.s), QuatNormalize(QuatMul(x.q, delta.q)),
                              x.s * delta.s};
}

void IntegrateRootMotion(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                         AvatarWorkspace& workspace)
{
    (void)input;
    (void)workspace;
    const XForm delta = DeltaXFromVelocities(*output.m_Motion);
    XForm& x = memory.m_AvatarX;
    // The translation has to come first, since it uses the rotation and scale from before this
    // step. A delta of 0.05 with human scale 0.9 and avatar scale 2 moves the avatar by 0.09.
    x.t = x.t + QuatRotate(x.q, delta.t * HumanScale(avatar) * x.s);
    x.q = QuatNormalize(QuatMul(x.q, delta.q));
    x.s = x.s * delta.s;
}

void SolveHumanPose(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                    AvatarWorkspace& workspace, bool inPlace)
{
    if (!IsHuman(avatar))
        return;
    const HumanConstant& human = *avatar.m_Human.Get();
    const XForm body = memory.m_AvatarX;
    HumanPose& second = SecondHumanPose(output);
    HumanPose& pose = *output.m_HumanPose;
    SkeletonPose& local = *workspace.m_BodySkeletonPoses[0];
    SkeletonPose& global = *workspace.m_BodySkeletonPoses[1];
    if (inPlace)
    {
        // Skipped when both names refer to the same record, as there is nothing to copy then.
        if (&pose != &second)
            pose = second;
        HumanPoseToSkeletonPose(human, pose, nullptr, body, second, local, global);
    }
    else
    {
        // The source is a copy because second itself goes into the same call as a separate
        // argument.
        const HumanPose source = second;
        HumanPoseToSkeletonPose(human, pose, &source, body, second, local, global);
    }
    // Must run before StabilizeFoot, which sets the foot weights to 1 again. Without foot goals,
    // the weights stay 0 unless something sets them before ApplyHumanGoals.
    ResetGoalAndLookAtWeights(second);
    if (input.m_FeetGoals != 0)
    {
        // StabilizeFoot counts the other way round from the goals: foot 1 is the left foot with
        // goal 0, foot 0 the right foot with goal 1.
        StabilizeFoot(1, avatar, input, memory, workspace, output);
        StabilizeFoot(0, avatar, input, memory, workspace, output);
    }
}

void ApplyHumanGoals(const AvatarConstant& avatar, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                     bool goalsFromPose)
{
    if (!IsHuman(avatar))
        return;
    const HumanConstant& human = *avatar.m_Human.Get();
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    HumanPose& pose = SecondHumanPose(output);
    // One positive weight is enough to run the IK; with none, and without goals from the pose, the
    // global pose is not computed either.
    bool ik = pose.m_LookAtWeights.x > 0.0f || pose.m_LookAtWeights.y > 0.0f || pose.m_LookAtWeights.z > 0.0f ||
              pose.m_LookAtWeights.w > 0.0f;
    for (const HumanGoal& goal : pose.m_Goals)
        ik = ik || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeight > 0.0f;

    SkeletonPose& local = *workspace.m_BodySkeletonPoses[0];
    SkeletonPose& global = *workspace.m_BodySkeletonPoses[1];
    // Done even without IK, because WriteHumanToSkeleton takes the human root from this entry.
    PoseTransforms(local)[0] = pose.m_RootTransform;
    if (ik || goalsFromPose)
    {
        SkeletonPoseToGlobal(skeleton, local, global);
        if (goalsFromPose)
            for (int k = 0; k < kGoalCount; ++k)
            {
                // Puts the goal where the animated limb already ends, with the joint's post
                // rotation added when it has axes. The weights are kept, and a limb without an end
                // bone keeps its old goal.
                const int32_t end = human.m_BoneIndex[HumanGoalLimb(k).end];
                if (end == -1)
                    continue;
                const int32_t axes = skeleton.m_Nodes[static_cast<uint32_t>(end)].m_AxesIndex;
                const float4 post = axes == -1 ? QuatIdentity() : skeleton.m_Axes[static_cast<uint32_t>(axes)].m_PostRotation;
                XForm& goal = pose.m_Goals[k].m_Transform;
                goal.t = PoseTransforms(global)[end].t;
                goal.q = QuatNormalize(QuatMul(PoseTransforms(global)[end].q, post));
                pose.m_Goals[k].m_HintPosition = GoalHintPosition(human, global, k);
            }
        if (ik)
            HumanIK(human, pose, local, global, *workspace.m_BodySkeletonPoses[2]);
    }
    // The feet are kept for the next StabilizeFoot, and the weights are then cleared so that this
    // evaluation's goals do not act again.
    memory.m_LeftFootX = pose.m_Goals[0].m_Transform;
    memory.m_RightFootX = pose.m_Goals[1].m_Transform;
    ResetGoalAndLookAtWeights(pose);
}

void WriteHumanToSkeleton(const AvatarConstant& avatar, AvatarOutput& output, AvatarMemory& memory,
                          AvatarWorkspace& workspace)
{
    if (!IsHuman(avatar))
        return;
    const HumanConstant& human = *avatar.m_Human.Get();
    const Skeleton& avatarSkeleton = *avatar.m_AvatarSkeleton.Get();
    SkeletonPose& humanPose = *workspace.m_BodySkeletonPoses[1];
    // The twist is distributed on a copy in pose 1, which replaces the global transforms there;
    // the local pose in 0 stays as solved.
    CopySkeletonPose(*workspace.m_BodySkeletonPoses[0], humanPose);
    DistributeTwist(human, humanPose, *workspace.m_BodySkeletonPoses[2]);

    SkeletonPose& out = *output.m_SkeletonPose;
    // Nodes without a human counterpart keep this reference pose. The pose and its root have to be
    // in place before GlobalOf composes parents from it below.
    CopySkeletonPose(*avatar.m_AvatarSkeletonPose.Get(), out);
    PoseTransforms(out)[0] = memory.m_AvatarX;

    // The human root (in the space of the avatar's root) and the hips below it go where the
    // avatar's chain puts their nodes: both become local to their avatar parents.
    const int32_t* toAvatar = avatar.m_HumanToAvatar.Get();
    const uint32_t count = std::min(avatar.m_HumanToAvatarCount, humanPose.m_Count);
    XForm* h = PoseTransforms(humanPose);
    // Needs both nodes mapped below the avatar's root: -1 is unmapped and 0 is the root itself.
    // Otherwise the human's local transforms are used unchanged.
    if (count >= 2 && toAvatar[0] > 0 && toAvatar[1] > 0)
    {
        // Both globals are taken before h[0] is overwritten, as the hips depend on the old root.
        const XForm rootGlobal = h[0];
        const XForm hipsGlobal = XFormMul(h[0], h[1]);
        const int32_t rootNode = toAvatar[0], hipsNode = toAvatar[1];
        h[0] = LocalOf(GlobalOf(avatarSkeleton, out, NodeParent(avatarSkeleton, rootNode)), rootGlobal);
        // Written now and not just in the loop below, because the hips' parent chain can run
        // through this node.
        PoseTransforms(out)[rootNode] = h[0];
        const int32_t hipsParent = NodeParent(avatarSkeleton, hipsNode);
        h[1] = hipsParent == -1 ? hipsGlobal : LocalOf(GlobalOf(avatarSkeleton, out, hipsParent), hipsGlobal);
    }
    // A human root mapped to avatar node 0 replaces the m_AvatarX placed there above.
    for (uint32_t i = 0; i < count; ++i)
        if (toAvatar[i] != -1)
            PoseTransforms(out)[toAvatar[i]] = h[i];
}

void StabilizeFoot(int foot, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                   AvatarWorkspace& workspace, AvatarOutput& output)
{
    if (!IsHuman(avatar))
        return;
    const HumanConstant& human = *avatar.m_Human.Get();
    const int g = 1 - foot;
    HumanGoal& goal = SecondHumanPose(output).m_Goals[g];
    XForm& remembered = foot == 0 ? memory.m_RightFootX : memory.m_LeftFootX;
    // The foot goal gets full weight even when stabilizing is off, so ApplyHumanGoals runs the IK
    // for it.
    goal.m_WeightT = goal.m_WeightR = 1.0f;

    // On the first evaluation the remembered foot is only a starting value, so the goal is used as
    // it comes.
    if (input.m_StabilizeFeet != 0 && memory.m_FirstEval == 0)
    {
        const MotionOutput& motion = *output.m_Motion;
        const float dt = input.m_DeltaTime;
        const float4 cq = QuatConj(remembered.q);

        float4 displacement = QuatRotate(cq, goal.m_Transform.t - remembered.t);
        const float distance = Length3(displacement);
        if (distance > 0.0f)
        {
            const float bodyMoved = Length3(QuatRotate(cq, workspace.m_BodyX.t - memory.m_AvatarX.t));
            const float footSpeed = g == 0 ? motion.leftFootSpeedT : motion.rightFootSpeedT;
            // The foot may move as fast as the body and the animated foot together. If the body
            // moved 0.01 in 0.02 s and the foot speed is 0.2, the limit is 0.7; a foot 0.02 away
            // wants speed 1 and so covers 0.7 of it, 0.014. Below 0.1 the foot stays planted.
            const float speed = ShapedSpeed((dt > 0.0f ? bodyMoved / dt : 0.0f) + footSpeed, 0.1f, 1.0f);
            displacement = displacement * SpeedLimitedShare(speed, distance, dt);
        }

        // The same limit for the rotation, with the turn as a vector that can be scaled; its
        // angles and limits are in radians.
        float4 turn = RotationVector(QuatMul(cq, goal.m_Transform.q));
        const float angle = Length3(turn);
        if (angle > 0.0f)
        {
            const float bodyTurned = Length3(RotationVector(QuatMul(QuatConj(memory.m_AvatarX.q), workspace.m_BodyX.q)));
            const float footTurn = g == 0 ? motion.leftFootSpeedQ : motion.rightFootSpeedQ;
            const float angularSpeed = ShapedSpeed((dt > 0.0f ? bodyTurned / dt : 0.0f) + footTurn, 0.17453292f, 1.7453293f);
            turn = turn * SpeedLimitedShare(angularSpeed, angle, dt);
        }

        // The position is moved first, because the displacement is expressed in the foot's old
        // rotation. The goal then takes the limited transform and so trails the animated foot
        // until it catches up.
        remembered.t = remembered.t + QuatRotate(remembered.q, remembered.s * displacement);
        remembered.q = QuatNormalize(QuatMul(remembered.q, RotationFromVector(turn)));
        goal.m_Transform = remembered;
    }

    // The goal sits at the foot's height ahead of (or behind) the ankle, moved only horizontally.
    const float side = foot == 0 ? 1.0f : -1.0f;
    float4 offset = QuatRotate(goal.m_Transform.q, float4{0.0f, 0.0f, side * human.m_Scale * human.m_FootHeight, 0.0f});
    // Only the horizontal part is kept, so a pitched foot does not change the goal's height.
    offset.y = 0.0f;
    goal.m_Transform.t = goal.m_Transform.t + offset * memory.m_AvatarX.s;
}
} // namespace movanto
