/*
 * Turns a muscle-space pose into node transforms of a humanoid skeleton, spreads twist along the
 * limbs and bends the result toward look-at, position and rotation goals. HumanPoseToSkeletonPose
 * fills local and carries the goals into body space, the space in which HumanIK compares them with
 * global joint positions. Global works as a cache of local: turning a bone updates that bone
 * alone, so the chain below it must go through NodeToGlobal before it is read again. The twist
 * steps use a scratch pose whose rotations are relative to the parent of the bone in hand, so they
 * are not global rotations.
 */
#include "Runtime/Animation/Movanto/HumanIK.h"

#include "Services/Math/PowerApproximations.h"

#include <algorithm>
#include <cmath>

namespace movanto
{
namespace
{
// Indexed by goal, each row in the order end, upper, middle. Code below tells legs from arms by
// the index (k < 2, k >= 2), so the feet must stay in front.
const HumanLimb kLimbs[kGoalCount] = {{kLeftFoot, kLeftUpperLeg, kLeftLowerLeg},
                                      {kRightFoot, kRightUpperLeg, kRightLowerLeg},
                                      {kLeftHand, kLeftUpperArm, kLeftLowerArm},
                                      {kRightHand, kRightUpperArm, kRightLowerArm}};

// Translation value i moves bone kTranslationBones[i] relative to this bone.
const int kTranslationParents[kTranslationDoFCount] = {kHips, kSpine, kChest, kHips, kHips, kChest, kChest};

struct TwistRow
{
    int bone, child;
    float HumanConstant::*factor;
};
// Within a limb the lower bone comes before the upper one: the forearm's twist is scaled first,
// then the forearm takes over the upper arm's remainder whole. In the other order that remainder
// would be scaled again by the forearm's factor and part of it would end up in the hand.
const TwistRow kTwistRows[] = {
    {kLeftLowerArm, kLeftHand, &HumanConstant::m_ForearmTwist},   {kLeftUpperArm, kLeftLowerArm, &HumanConstant::m_ArmTwist},
    {kRightLowerArm, kRightHand, &HumanConstant::m_ForearmTwist}, {kRightUpperArm, kRightLowerArm, &HumanConstant::m_ArmTwist},
    {kLeftLowerLeg, kLeftFoot, &HumanConstant::m_LegTwist},       {kLeftUpperLeg, kLeftLowerLeg, &HumanConstant::m_UpperLegTwist},
    {kRightLowerLeg, kRightFoot, &HumanConstant::m_LegTwist},     {kRightUpperLeg, kRightLowerLeg, &HumanConstant::m_UpperLegTwist},
};

// LookAtRotation looks along minus the axis it is given, so kUp means -y of the head's bone frame
// and kEyeAxis means +x of an eye's.
const float4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
const float4 kEyeAxis{-1.0f, 0.0f, 0.0f, 0.0f};



const BoneAxes* NodeAxes(const Skeleton& skeleton, int32_t node)
{
    const int32_t index = skeleton.m_Nodes[static_cast<uint32_t>(node)].m_AxesIndex;
    return index == -1 ? nullptr : &skeleton.m_Axes[static_cast<uint32_t>(index)];
}
float4 Post(const Skeleton& skeleton, int32_t node)
{
    const BoneAxes* axes = NodeAxes(skeleton, node);
    return axes != nullptr ? axes->m_PostRotation : QuatIdentity();
}
float4 Pre(const Skeleton& skeleton, int32_t node)
{
    const BoneAxes* axes = NodeAxes(skeleton, node);
    return axes != nullptr ? axes->m_PreRotation : QuatIdentity();
}

float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// normalize(a + (b' − a)·w), b' being b or −b, whichever lies in a's hemisphere.
float4 Nlerp(float4 a, float4 b, float w)
{
    return QuatNormalize(a + (QuatAlign(b, a) - a) * w);
}

// The transform carried through the body: the position scaled by the human's size.
XForm ThroughBody(const XForm& body, const XForm& x, float scale)
{
    return XForm{body.t + QuatRotate(body.q, body.s * (x.t * scale)), QuatNormalize(QuatMul(body.q, x.q)), body.s * x.s};
}

float AcosApprox(float v) { return kHalfPi - AsinApprox(v); }

// G[n].q = normalize(r ⊗ G[n].q), then n's local rotation from it.
void TurnGlobal(const Skeleton& skeleton, float4 r, int32_t node, SkeletonPose& local, SkeletonPose& global)
{
    XForm& g = PoseTransforms(global)[node];
    // Nodes below keep their old global transforms, so the caller has to run NodeToGlobal down the
    // chain before it reads them.
    g.q = QuatNormalize(QuatMul(r, g.q));
    NodeRotationToLocal(skeleton, global, local, node, node);
}

// The frame a bone looks from: its global rotation with its post-rotation.
float4 BoneFrame(const Skeleton& skeleton, const SkeletonPose& global, int32_t node)
{
    return QuatNormalize(QuatMul(PoseTransforms(global)[node].q, Post(skeleton, node)));
}

float4 EyeCentre(const HumanConstant& human, const SkeletonPose& global, int32_t head)
{
    const XForm& g = PoseTransforms(global)[head];
    const int32_t left = human.m_BoneIndex[kLeftEye], right = human.m_BoneIndex[kRightEye];
    if (left == -1 || right == -1)
        return g.t;
    // The reference pose holds the eyes as offsets from their parent, used here in the head's
    // frame, so the centre follows the head but not the eyes' own turns.
    const XForm* reference = PoseTransforms(*human.m_SkeletonPose.Get());
    return g.t + QuatRotate(g.q, g.s * ((reference[left].t + reference[right].t) * 0.5f));
}

// Pulls the target into the cone of half-angle (1 − clamp)·90° about the current look direction.
float4 ClampLookAtTarget(float4 target, float4 eye, float4 frame, float clamp)
{
    const float4 d = target - eye;
    const float4 f = QuatRotate(frame, float4{0.0f, -Length3(d), 0.0f, 0.0f});
    const float4 c = Cross3(f, d);
    float4 r = QuatNormalize(float4{c.x, c.y, c.z, Dot3(f, d) + Length3(f) * Length3(d)});
    if (r.w < 0.0f)
        r = -r;
    float s, k;
    // r.w is the cosine of half the turn from the present look direction to the target, and k the
    // cosine of (1 - clamp)·90°, so the test limits the turn itself to (1 - clamp)·180°. With
    // clamp 0.5, k is about 0.707 and targets more than 90° off are changed.
    SinCosApprox((1.0f - clamp) * 180.0f * 0.017453292f * 0.5f, s, k);
    if (k > r.w)
    {
        // m is 0 at the limit, so nothing jumps there, and reaches 1 for a target straight behind,
        // where r becomes identity. A target moving behind the head thus eases the look back to
        // straight ahead instead of holding it at the limit.
        const float m = (k - r.w) / k;
        r = float4{r.x * (1.0f - m), r.y * (1.0f - m), r.z * (1.0f - m), k + (1.0f - k) * m};
    }
    return eye + QuatRotate(r, f);
}
} // namespace

HumanLimb HumanGoalLimb(int goal) { return kLimbs[goal]; }

// With a source, local is built in two rounds: pose's muscles decide how the hips sit in the body
// frame, then source's muscles set the other bones. Global is filled between the two, before the
// last writes to local, so on return local is the pose to build on.
void HumanPoseToSkeletonPose(const HumanConstant& human, const HumanPose& pose, const HumanPose* source, const XForm& body,
                             HumanPose& output, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const HumanPose& goals = source != nullptr ? *source : pose;
    // Collected before output is touched, because output may be pose itself and its goals are
    // overwritten below.
    XForm goalX[kGoalCount];
    for (int k = 0; k < kGoalCount; ++k)
    {
        goalX[k] = ThroughBody(body, goals.m_Goals[k].m_Transform, human.m_Scale);
        const int32_t foot = human.m_BoneIndex[k == 0 ? kLeftFoot : kRightFoot];
        // HumanIK brings the foot joint itself to the goal, so the target moves back along the
        // goal's x axis: a foot length of 0.1 at scale 1 shifts it by 0.1 along -x.
        if (k < 2 && foot != -1)
            if (const BoneAxes* axes = NodeAxes(skeleton, foot))
                goalX[k].t = goalX[k].t - QuatRotate(goalX[k].q, float4{goalX[k].s.x * axes->m_Length, 0.0f, 0.0f, 0.0f});
    }
    if (&output != &pose)
        output = pose;
    output.m_RootTransform = ThroughBody(body, pose.m_RootTransform, human.m_Scale);
    for (int k = 0; k < kGoalCount; ++k)
        output.m_Goals[k].m_Transform = goalX[k];

    CopySkeletonPose(*human.m_SkeletonPose.Get(), local);
    TransferMissingBoneMuscles(human, output);
    ApplyHumanPoseToSkeleton(human, output, local);
    SkeletonPoseToGlobal(skeleton, local, global);

    // The hips relative to the body frame, so that node 0 can carry the body.
    const XForm bodyFrame = HumanBodyTransform(human, global);
    const int32_t hips = human.m_BoneIndex[kHips];
    const XForm& gh = PoseTransforms(global)[hips];
    const float4 cq = QuatConj(bodyFrame.q);
    // The inverse body frame applied to the hips. ApplyHumanPoseToSkeleton starts at bone 1, so
    // its second run below leaves this transform alone.
    PoseTransforms(local)[hips] = XForm{QuatRotate(cq, gh.t - bodyFrame.t), QuatNormalize(QuatMul(cq, gh.q)), gh.s};

    if (source != nullptr)
    {
        // Transforms are kept because output already holds the root and goals carried through the
        // body. The copy brings in source's raw muscles, so those of absent bones have to be moved
        // again.
        CopyHumanPose(output, *source, true);
        TransferMissingBoneMuscles(human, output);
        ApplyHumanPoseToSkeleton(human, output, local);
    }
    if (human.m_HasTranslationDoF != 0)
        ApplyTranslationDoF(human, output, local, global);
    PoseTransforms(local)[0] = output.m_RootTransform;
}

// Reads local and uses global as working space, so global holds no consistent whole-body pose
// afterwards. The spine comes before the chest and the chest before the neck, so a later offset
// starts from a local pose that has the earlier ones. A human without a chest gets no neck or
// shoulder translation either, as those are measured from it.
void ApplyTranslationDoF(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    XForm* l = PoseTransforms(local);
    XForm* g = PoseTransforms(global);
    for (int i = 0; i < kTranslationDoFCount; ++i)
    {
        const int32_t a = human.m_BoneIndex[TranslationBoneIndex(i)];
        const int32_t b = human.m_BoneIndex[kTranslationParents[i]];
        if (a == -1 || b == -1)
            continue;
        // The offset is measured in b's frame, whatever lies above it.
        const int32_t above = NodeParent(skeleton, b);
        if (above != -1)
            g[above] = XFormIdentity();
        g[b] = l[b];
        NodeToGlobal(skeleton, local, global, a, b);
        const float4 d = QuatNormalize(QuatMul(g[b].q, Post(skeleton, b)));
        const float4 e = g[b].s * pose.m_Translations[i] * human.m_Scale;
        g[a].t = g[a].t + QuatRotate(d, e);
        NodeToLocal(skeleton, global, local, a, a);
    }
}

void TwistSolve(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch, int bone, int child, float factor)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const int32_t a = human.m_BoneIndex[bone], c = human.m_BoneIndex[child];
    if (a == -1 || c == -1 || NodeAxes(skeleton, a) == nullptr || NodeParent(skeleton, a) == -1)
        return;
    XForm* l = PoseTransforms(local);
    XForm* s = PoseTransforms(scratch);
    // With the parent set to identity, scratch rotations are relative to it and nothing above the
    // bone has to be computed.
    s[NodeParent(skeleton, a)].q = QuatIdentity();
    NodeRotationToGlobal(skeleton, local, scratch, c, a);
    const float4 q0 = l[a].q;
    const float4 childGlobal = s[c].q;

    float4 v = ToAxes(skeleton, local, a);
    // x is the twist value: factor 1 leaves it all on the bone, 0.5 leaves half and 0 hands
    // everything to the child.
    v.x *= factor;
    FromAxes(skeleton, local, v, a);
    KeepTwistAxis(skeleton, q0, l[a].q, a);

    // The child keeps its old global rotation, so only the chain above it is redone.
    if (NodeParent(skeleton, c) != -1)
        NodeRotationToGlobal(skeleton, local, scratch, NodeParent(skeleton, c), a);
    s[c].q = childGlobal;
    NodeRotationToLocal(skeleton, scratch, local, c, c);
}

void DistributeTwist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch)
{
    for (const TwistRow& row : kTwistRows)
        TwistSolve(human, local, scratch, row.bone, row.child, human.*row.factor);
}

float4 LookAtRotation(const XForm& bone, float4 eye, float4 frame, float4 axis, float4 target, float weight)
{
    const float distance = Length3(target - eye);
    // The point seen now, at the target's distance. Both points are then measured from the bone's
    // joint rather than from the eye, because the turn pivots there.
    const float4 looked = eye - QuatRotate(frame, axis * distance);
    const float4 a = looked - bone.t, b = target - bone.t;
    const float4 c = Cross3(a, b);
    const float4 r = QuatNormalize(float4{c.x, c.y, c.z, Dot3(a, b) + Length3(a) * Length3(b)});
    // Scaling x, y and z alone gives identity at weight 0 and the full turn at 1, but no even
    // share between them: a 90° turn at 0.5 comes out near 53°.
    return QuatNormalize(float4{r.x * weight, r.y * weight, r.z * weight, r.w});
}

// Global must match local on entry, since the look-at step reads head and spine from it at once.
// The order matters: turning spine and chest carries the arms along, so limbs are solved after
// that, and solving a limb carries its end bone along, so end rotations come last.
void HumanIK(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
             SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    XForm* g = PoseTransforms(global);
    const auto node = [&](int bone) { return human.m_BoneIndex[bone]; };
    const float4 w = pose.m_LookAtWeights;
    const float clampWeight = Clamp01(w.x), bodyWeight = Clamp01(w.y), headWeight = Clamp01(w.z), eyesWeight = Clamp01(w.w);
    float4 target = pose.m_LookAtPosition;
    const int32_t head = node(kHead), spine = node(kSpine), chest = node(kChest), neck = node(kNeck);

    if (clampWeight > 0.0f)
        target = ClampLookAtTarget(target, EyeCentre(human, global, head), BoneFrame(skeleton, global, head), clampWeight);
    if (bodyWeight > 0.0f)
    {
        // With a chest, the spine does half and the chest then applies the full bodyWeight to what
        // is left; without one the spine does it all.
        const float spineWeight = chest != -1 ? bodyWeight * 0.5f : bodyWeight;
        TurnGlobal(skeleton, LookAtRotation(g[spine], g[head].t, BoneFrame(skeleton, global, head), kUp, target, spineWeight),
                   spine, local, global);
        if (chest != -1)
        {
            NodeToGlobal(skeleton, local, global, head, spine);
            TurnGlobal(skeleton, LookAtRotation(g[chest], g[head].t, BoneFrame(skeleton, global, head), kUp, target, bodyWeight),
                       chest, local, global);
        }
    }
    if (headWeight > 0.0f)
    {
        NodeToGlobal(skeleton, local, global, head, spine);
        if (neck != -1)
            TurnGlobal(skeleton,
                       LookAtRotation(g[neck], EyeCentre(human, global, head), BoneFrame(skeleton, global, head), kUp, target,
                                      headWeight * 0.5f),
                       neck, local, global);
        // Turning the head also moves the eye centre, so one pass does not land exactly and each
        // pass measures again. The weight is squared per pass: headWeight 0.5 gives 0.25, which at
        // small angles closes about 58% of the gap after three passes.
        for (int pass = 0; pass < 3; ++pass)
        {
            TurnGlobal(skeleton,
                       LookAtRotation(g[head], EyeCentre(human, global, head), BoneFrame(skeleton, global, head), kUp, target,
                                      headWeight * headWeight),
                       head, local, global);
            NodeToGlobal(skeleton, local, global, head, head);
        }
    }
    if (eyesWeight > 0.0f)
        for (int bone : {kLeftEye, kRightEye})
        {
            const int32_t eye = node(bone);
            if (eye == -1)
                continue;
            NodeToGlobal(skeleton, local, global, eye, spine);
            TurnGlobal(skeleton,
                       LookAtRotation(g[eye], g[eye].t, BoneFrame(skeleton, global, eye), kEyeAxis, target, eyesWeight), eye,
                       local, global);
        }

    // A limb's chain from the hips stays up to date once its position goal has redone it: the
    // solvers below leave it so, and no other limb's step touches its nodes.
    const int32_t hips = node(kHips);
    for (int k = 0; k < kGoalCount; ++k)
    {
        const HumanGoal& goal = pose.m_Goals[k];
        const int32_t u = node(kLimbs[k].upper), m = node(kLimbs[k].middle), e = node(kLimbs[k].end);
        if (goal.m_WeightT > 0.0f)
        {
            NodeToGlobal(skeleton, local, global, e, hips);
            const float weight = Clamp01(goal.m_WeightT);
            const float stretch = k >= 2 ? human.m_ArmStretch : human.m_LegStretch;
            // The stretch is judged on the weighted target, a point between the end joint and the
            // goal, so a low weight does not lengthen the limb for the goal's full distance.
            if (LimbStretch(skeleton, u, m, e, g[e].t + (goal.m_Transform.t - g[e].t) * weight, weight * stretch, local,
                            global))
                NodeToGlobal(skeleton, local, global, e, u);
            TwoBoneIK(skeleton, u, m, e, goal.m_Transform, weight, local, global);
        }
        if (goal.m_HintWeight > 0.0f)
        {
            if (!(goal.m_WeightT > 0.0f))
                NodeToGlobal(skeleton, local, global, e, u);
            LimbHint(skeleton, u, m, e, goal.m_HintPosition, Clamp01(goal.m_HintWeight), 0.05f, local, global);
        }
    }
    for (int k = 0; k < kGoalCount; ++k)
    {
        const HumanGoal& goal = pose.m_Goals[k];
        if (goal.m_WeightR <= 0.0f)
            continue;
        const int32_t e = node(kLimbs[k].end);
        if (!(goal.m_WeightT > 0.0f))
            NodeToGlobal(skeleton, local, global, e, hips);
        // Goal rotations include the end bone's post-rotation, so the blend happens in that frame
        // and post is taken off again before the bone is set.
        const float4 post = Post(skeleton, e);
        const float4 current = QuatNormalize(QuatMul(g[e].q, post));
        const float4 r = Nlerp(current, goal.m_Transform.q, Clamp01(goal.m_WeightR));
        SetEndBoneRotation(human, QuatNormalize(QuatMul(r, QuatConj(post))), k, local, global, scratch);
    }
}

bool LimbStretch(const Skeleton& skeleton, int32_t upper, int32_t middle, int32_t end, float4 target, float stretch,
                 SkeletonPose& local, SkeletonPose& global)
{
    (void)skeleton;
    const XForm* g = PoseTransforms(global);
    const float length = Length3(g[middle].t - g[upper].t) + Length3(g[end].t - g[middle].t);
    if (length <= 0.0f || stretch <= 0.0f)
        return false;
    const float ratio = Length3(target - g[upper].t) / length;
    if (!(ratio > 1.0f - stretch))
        return false;
    // x runs from 0 at ratio 1 - stretch to 1 at ratio 1 + stretch. With stretch 0.1 and the
    // target at exactly full reach, x = 0.1 / 0.2 = 0.5 and factor = 1.025. The factor exceeds the
    // ratio by stretch·(1 - x)², so the limb keeps a slight bend up to the end of the range
    // instead of snapping straight.
    const float x = Clamp01((ratio - (1.0f - stretch)) / (2.0f * stretch));
    const float factor = 1.0f + stretch * x * x;
    XForm* l = PoseTransforms(local);
    l[middle].t = l[middle].t * factor;
    l[end].t = l[end].t * factor;
    return true;
}

void TwoBoneIK(const Skeleton& skeleton, int32_t upper, int32_t middle, int32_t end, const XForm& goal, float weight,
               SkeletonPose& local, SkeletonPose& global)
{
    XForm* l = PoseTransforms(local);
    XForm* g = PoseTransforms(global);
    // A goal at the upper joint gives no direction to aim at: the limb stays as it is.
    if (Dot3(goal.t - g[upper].t, goal.t - g[upper].t) == 0.0f)
        return;
    const float4 qu = l[upper].q, qm = l[middle].q;

    // The middle joint starts from its bend alone, a little opened, so the bend plane is its own.
    if (NodeAxes(skeleton, middle) != nullptr)
    {
        const float4 v = ToAxes(skeleton, local, middle);
        FromAxes(skeleton, local, float4{v.x, 0.0f, 0.9f * v.z, 0.0f}, middle);
    }
    NodeToGlobal(skeleton, local, global, end, middle);

    const float4 upperToMiddle = g[middle].t - g[upper].t, middleToEnd = g[end].t - g[middle].t;
    const float4 n = Cross3(upperToMiddle, middleToEnd);
    const float a = Length3(upperToMiddle), b = Length3(middleToEnd);
    // An exactly straight limb (or a bone of no length) has no bend plane: the limb stays.
    if (Dot3(n, n) == 0.0f || a == 0.0f || b == 0.0f)
    {
        l[middle].q = qm;
        NodeToGlobal(skeleton, local, global, end, upper);
        return;
    }
    const float c = Length3(g[end].t - g[upper].t), d = Length3(goal.t - g[upper].t);
    const auto clamp1 = [](float v) { return std::min(std::max(v, -1.0f), 1.0f); };
    // Law of cosines for the angle at the middle joint, as it is and as the goal needs it. With a
    // = b = 1, an end at distance √2 gives 90° and a goal at 1 gives 60°, so the joint closes by
    // 30°. A goal at 3 gives -3.5, clamped to -1: a straight limb.
    const float current = AcosApprox(clamp1((a * a + b * b - c * c) / (2.0f * a * b)));
    const float wanted = AcosApprox(clamp1((a * a + b * b - d * d) / (2.0f * a * b)));
    g[middle].q = QuatNormalize(QuatMul(QuatFromAxisAngle(Normalize3(n), current - wanted), g[middle].q));
    NodeToLocal(skeleton, global, local, middle, middle);

    l[middle].q = Nlerp(qm, l[middle].q, weight);
    NodeToGlobal(skeleton, local, global, end, middle);

    // The bend set the limb's reach, this turn sets its direction. It comes after the weighted
    // bend because it aims the end joint from where that bend left it.
    g[upper].q = QuatNormalize(QuatMul(QuatFromTo(g[end].t - g[upper].t, goal.t - g[upper].t), g[upper].q));
    NodeToLocal(skeleton, global, local, upper, upper);

    // The upper bone eases out: it keeps (1 − w)⁴ of its old rotation.
    l[upper].q = Nlerp(l[upper].q, qu, Pow2Approx(std::max(4.0f * Log2Approx(1.0f - weight), -127.0f)));
    NodeToGlobal(skeleton, local, global, end, upper);
}

void LimbHint(const Skeleton& skeleton, int32_t upper, int32_t middle, int32_t end, float4 hint, float weight, float fade,
              SkeletonPose& local, SkeletonPose& global)
{
    XForm* g = PoseTransforms(global);
    // The limb turns about this line only. It passes through the end joint, so the end stays where
    // a position goal put it.
    const float4 axis = g[end].t - g[upper].t;
    if (Dot3(axis, axis) == 0.0f)
        return;
    const float4 n = Normalize3(axis);
    const float4 toMiddle = g[middle].t - g[upper].t, toHint = hint - g[upper].t;
    const float4 pm = toMiddle - n * Dot3(toMiddle, n);
    const float4 ph = toHint - n * Dot3(toHint, n);
    const float lm = Length3(pm), lh = Length3(ph);
    if (lm == 0.0f || lh == 0.0f)
        return;
    const float length = Length3(toMiddle) + Length3(g[end].t - g[middle].t);
    // A nearly straight limb has no plane worth turning.
    if (lm <= fade * length)
        return;
    // With fade 0.05 and a limb of length 1, a middle joint up to 0.05 off the axis is not turned,
    // 0.075 gives half the turn's weight and 0.1 or more gives all of it, so the hint fades out as
    // the limb straightens.
    const float factor = lm > 2.0f * fade * length ? 1.0f : (lm - fade * length) / (fade * length);
    const float4 c = Cross3(pm, ph) * (factor * weight);
    const float4 r = QuatNormalize(float4{c.x, c.y, c.z, Dot3(pm, ph) + lm * lh});
    g[upper].q = QuatNormalize(QuatMul(r, g[upper].q));
    NodeToLocal(skeleton, global, local, upper, upper);
    NodeToGlobal(skeleton, local, global, end, upper);
}

void SetEndBoneRotation(const HumanConstant& human, float4 rotation, int goal, SkeletonPose& local, SkeletonPose& global,
                        SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const int32_t e = human.m_BoneIndex[kLimbs[goal].end];
    const int32_t p = NodeParent(skeleton, e);
    // Needs the parent's up-to-date global rotation, so the caller refreshes the chain first. The
    // end bone's entry in global is not rewritten.
    PoseTransforms(local)[e].q = QuatNormalize(QuatMul(QuatConj(PoseTransforms(global)[p].q), rotation));
    TransferEndTwist(human, local, scratch, kLimbs[goal].middle, kLimbs[goal].end, 1, 0.05f);
}

void TransferEndTwist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch, int middleBone, int endBone,
                      int passes, float threshold)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const int32_t m = human.m_BoneIndex[middleBone], e = human.m_BoneIndex[endBone];
    if (m == -1 || e == -1 || NodeParent(skeleton, m) == -1)
        return;
    XForm* l = PoseTransforms(local);
    XForm* s = PoseTransforms(scratch);
    s[NodeParent(skeleton, m)].q = QuatIdentity();
    // E's rotation with all its values 0.
    const float4 endZero = QuatNormalize(QuatMul(Pre(skeleton, e), QuatConj(Post(skeleton, e))));

    NodeRotationToGlobal(skeleton, local, scratch, e, m);
    const float4 q0 = l[m].q;
    // The end bone's rotation relative to the middle bone's parent. Each pass puts it back, so
    // moving the twist does not change how the end bone is oriented.
    const float4 orientation = s[e].q;
    float previousAngle = 360.0f;
    for (int pass = 0; pass < passes; ++pass)
    {
        // Taking off the pre- and post-rotation leaves the end bone's rotation in its own axes. x
        // / w is then the tangent of half the twist: a ratio of 1 means 90°.
        const float4 p = QuatNormalize(QuatMul(QuatMul(QuatConj(Pre(skeleton, e)), l[e].q), Post(skeleton, e)));
        const float x = p.x / (p.w == 0.0f ? 1e-6f : p.w);
        const float angle = std::fabs(2.0f * std::atan(x) * 57.29578f);
        if (angle < threshold || (pass >= 2 && angle > previousAngle))
            break;
        previousAngle = angle;

        // The middle bone that would leave E at its zero rotation, its length axis put back.
        float4 q = QuatNormalize(QuatMul(orientation, QuatConj(endZero)));
        KeepTwistAxis(skeleton, q0, q, m);
        l[m].q = q;

        if (NodeParent(skeleton, e) != -1)
            NodeRotationToGlobal(skeleton, local, scratch, NodeParent(skeleton, e), m);
        s[e].q = orientation;
        NodeRotationToLocal(skeleton, scratch, local, e, e);
    }
}
} // namespace movanto
