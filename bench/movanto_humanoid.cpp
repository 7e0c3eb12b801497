// One frame of humanoid retargeting in the animation runtime: 100 human poses (seeded random
// muscles with bent elbows and knees, four position and rotation goals near the limbs, hints)
// each turned into local and global poses of a 25-node humanoid (`HumanPoseToSkeletonPose`),
// through the goals step with four-limb IK (`ApplyHumanGoals`: stretch, two-bone bend, hint,
// end-bone rotation with its twist handed up) and written into the avatar skeleton with the
// twist spread along the limbs (`WriteHumanToSkeleton`). The baseline is `SkeletonPoseToGlobal`
// of the same 100 skeleton poses, the least pass over these nodes; the floor a plain loop that
// reads, composes and writes each node once. Both less an empty frame. Target: at most 6 times
// the baseline (an estimate), or within 1.5 of the floor.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Runtime/Animation/Movanto/AvatarSteps.h"
#include "Runtime/Animation/Movanto/HumanIK.h"
#include "Tests/Runtime/Animation/Movanto/MovantoHumanFixture.h"

#include <random>
#include <vector>

using namespace movanto;

namespace
{
constexpr int kPoses = 100;

struct World
{
    HumanFixture h;
    memory::MovantoAllocator heap{kMemAnimation};
    AvatarConstant* avatar = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    std::vector<HumanPose> poses;
    std::vector<std::vector<XForm>> locals; // the solved local poses, for the baseline
    std::vector<XForm> globalX;

    World() : poses(kPoses), locals(kPoses), globalX(HumanFixture::kNodes)
    {
        avatar = CreateAvatarConstant(&h.skeleton, &h.reference, &h.reference, &h.human, nullptr, -1, XFormIdentity(), heap);
        memory = CreateAvatarMemory(*avatar, heap);
        workspace = CreateAvatarWorkspace(*avatar, heap);
        output = CreateAvatarOutput(*avatar, false, true, heap);
        std::mt19937 rng(2027);
        std::uniform_real_distribution<float> muscle(-0.4f, 0.4f), bend(0.3f, 0.8f), reach(-0.15f, 0.15f);
        for (int i = 0; i < kPoses; ++i)
        {
            HumanPose& p = poses[static_cast<size_t>(i)];
            ResetHumanPose(p);
            for (float& m : p.m_Muscles)
                m = muscle(rng);
            for (int knee : {21, 29, 39, 48}) // lower legs and forearms bent
                p.m_Muscles[knee] = bend(rng);
            // Goals near where the limbs end in the reference pose.
            SkeletonPoseToGlobal(h.skeleton, h.reference, h.global);
            for (int k = 0; k < kGoalCount; ++k)
            {
                HumanGoal& goal = p.m_Goals[k];
                const float4 end = h.globalX[static_cast<size_t>(h.human.m_BoneIndex[HumanGoalLimb(k).end])].t;
                goal.m_Transform.t = end + float4{reach(rng), reach(rng) + 0.1f, reach(rng) + 0.1f, 0.0f};
                goal.m_Transform.q = QuatNormalize(float4{reach(rng), reach(rng), reach(rng), 1.0f});
                goal.m_WeightT = goal.m_WeightR = 1.0f;
                goal.m_HintPosition = end + float4{0.0f, 0.3f, 0.5f, 0.0f};
                goal.m_HintWeight = 0.5f;
            }
            HumanPoseToSkeletonPose(h.human, p, nullptr, XFormIdentity(), *output->m_HumanPoseBase,
                                    *workspace->m_BodySkeletonPoses[0], *workspace->m_BodySkeletonPoses[1]);
            const XForm* solved = workspace->m_BodySkeletonPoses[0]->m_Transforms.Get();
            locals[static_cast<size_t>(i)].assign(solved, solved + HumanFixture::kNodes);
        }
    }
};

World& Shared()
{
    static World world;
    return world;
}

void BM_Empty(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        i = (i + 1) % kPoses;
        benchmark::DoNotOptimize(i);
    }
}
BENCHMARK(BM_Empty);

void BM_Humanoid(benchmark::State& state)
{
    World& w = Shared();
    HumanPose& second = *w.output->m_HumanPoseBase;
    SkeletonPose& local = *w.workspace->m_BodySkeletonPoses[0];
    SkeletonPose& global = *w.workspace->m_BodySkeletonPoses[1];
    for (auto _ : state)
    {
        for (const HumanPose& pose : w.poses)
        {
            HumanPoseToSkeletonPose(w.h.human, pose, nullptr, w.memory->m_AvatarX, second, local, global);
            ApplyHumanGoals(*w.avatar, *w.output, *w.memory, *w.workspace, false);
            WriteHumanToSkeleton(*w.avatar, *w.output, *w.memory, *w.workspace);
        }
        benchmark::DoNotOptimize(w.output->m_SkeletonPose->m_Transforms.Get()[HumanFixture::kNodes - 1].q.w);
    }
}
BENCHMARK(BM_Humanoid);

void BM_ToGlobal(benchmark::State& state)
{
    World& w = Shared();
    SkeletonPose local{HumanFixture::kNodes, {}}, global{HumanFixture::kNodes, {}};
    global.m_Transforms.Set(w.globalX.data());
    for (auto _ : state)
    {
        for (std::vector<XForm>& pose : w.locals)
        {
            local.m_Transforms.Set(pose.data());
            SkeletonPoseToGlobal(w.h.skeleton, local, global);
        }
        benchmark::DoNotOptimize(w.globalX[HumanFixture::kNodes - 1].q.w);
    }
}
BENCHMARK(BM_ToGlobal);

void BM_Floor(benchmark::State& state)
{
    World& w = Shared();
    std::vector<int32_t> parents(HumanFixture::kNodes);
    for (int n = 0; n < HumanFixture::kNodes; ++n)
        parents[static_cast<size_t>(n)] = w.h.nodes[static_cast<size_t>(n)].m_ParentIndex;
    XForm* g = w.globalX.data();
    for (auto _ : state)
    {
        for (const std::vector<XForm>& pose : w.locals)
        {
            const XForm* l = pose.data();
            g[0] = l[0];
            for (size_t n = 1; n < parents.size(); ++n)
                g[n] = XFormMul(g[parents[n]], l[n]);
        }
        benchmark::DoNotOptimize(g[HumanFixture::kNodes - 1].q.w);
    }
}
BENCHMARK(BM_Floor);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "BM_Empty", "ours / baseline",
                                {{"humanoid over SkeletonPoseToGlobal", "BM_Humanoid", "BM_ToGlobal"},
                                 {"humanoid over the floor", "BM_Humanoid", "BM_Floor"}});
}
