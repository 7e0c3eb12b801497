// Tree wind: the shared gust generator's seed and steps, curve sampling, a simulation's first step
// and its easing toward the emitters' target, its rest values, and the manager's start-up and
// shutdown with its frame hook.
#include "Runtime/Rendering/Trees/TreeWind.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <gtest/gtest.h>

namespace
{
TEST(TreeWind, TheGustGeneratorStartsFromSeedZero)
{
    TreeWindRandom r = TreeWindRandom::Seeded(0);
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 1u);
    EXPECT_EQ(r.z, 0x6C078966u);
    EXPECT_EQ(r.w, 0x714ACB3Fu);
    // t = 0, so the new word is w ^ (w >> 19): 0x714ACB3F ^ 0xE29.
    const float first = r.Next();
    EXPECT_EQ(r.w, 0x714AC516u);
    EXPECT_EQ(r.x, 1u);
    EXPECT_FLOAT_EQ(first, float(0x4AC516) * 1.1920930e-7f);
    for (int i = 0; i < 1000; ++i)
    {
        const float v = r.Next();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(TreeWind, CurvesBlendTheTwoSamplesAroundTheStrength)
{
    TreeWindCurve curve;
    for (int i = 0; i < 10; ++i)
        curve.samples[i] = float(i * 10);
    struct Case
    {
        float w, value;
    };
    for (const Case& c : {Case{1.0f, 90.0f}, Case{0.0f, 0.0f}, Case{0.5f, 45.0f}, Case{2.0f, 90.0f},
                          Case{-1.0f, 0.0f}, Case{1.0f / 3.0f, 30.0f}})
        EXPECT_NEAR(curve.Sample(c.w), c.value, 1e-4f) << c.w;
}

TreeWind SteadyWind()
{
    TreeWind wind;
    wind.params.strengthResponse = 2.0f;
    wind.params.directionResponse = 0.0f;
    for (TreeWindCurve& speed : wind.params.phaseSpeed)
        for (float& s : speed.samples)
            s = 1.0f;
    wind.params.leaves[0].twitchFactor = 1.0f;
    return wind;
}

TEST(TreeWind, TheFirstStepMovesNoPhaseAndAZeroResponseTurnsAtOnce)
{
    TreeWind wind = SteadyWind();
    wind.Advance(true, 10.0);
    EXPECT_EQ(wind.GetPhase(0), 0.0f) << "no delta before the first step";
    wind.SetDirectionAndStrength(Vector3f(0, 0, 1), 1.0f);
    wind.Advance(true, 10.5);
    EXPECT_EQ(wind.GetDirection().z, 1.0f) << "a direction response of 0 reaches the target at the next step";
    EXPECT_FLOAT_EQ(wind.GetPhase(0), 0.5f);
    // A quarter of the two seconds' transition: 0.25^2 x (3 - 0.5) of the way.
    EXPECT_FLOAT_EQ(wind.GetStrength(), 0.15625f);
    wind.Advance(true, 20.0);
    EXPECT_FLOAT_EQ(wind.GetStrength(), 1.0f);
    EXPECT_FLOAT_EQ(wind.Output(kWindVector).w, 1.0f);
    EXPECT_FLOAT_EQ(wind.Output(kWindLeaf1Twitch).y, 10.0f) << "1 / speed x factor x 10";

    wind.Advance(false, 21.0);
    const Vector4f& global = wind.Output(kWindGlobal);
    EXPECT_EQ(wind.Output(kWindVector).x, 1.0f);
    EXPECT_EQ(global.z, 1.0f);
    EXPECT_EQ(global.w, 1.0f);
    EXPECT_EQ(wind.Output(kWindLeaf1Ripple).z, 1.0f);
    EXPECT_EQ(wind.Output(kWindFrondRipple).w, 1.0f);
    EXPECT_EQ(wind.Output(kWindLeaf1Twitch).y, 0.0f);
    EXPECT_FLOAT_EQ(wind.GetPhase(0), 10.0f) << "rest keeps the phases";
}

TEST(TreeWind, TheManagerStartsStepsAndStopsWithItsHooks)
{
    TreeWindManager::Create(nullptr);
    TreeWindManager::Create(nullptr); // once
    TreeWindManager* manager = TreeWindManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetPlayerLoopHookTable().hooks[kTreeWindHookSlot], &TreeWindManager::FrameHook);

    // No emitters: the wind keeps its direction and eases its strength to nothing.
    TreeWind wind = SteadyWind();
    wind.SetDirectionAndStrength(Vector3f(1, 0, 0), 1.0f);
    wind.Advance(true, 0.0);
    wind.Advance(true, 5.0);
    ASSERT_FLOAT_EQ(wind.GetStrength(), 1.0f);
    manager->AddWind(wind);
    manager->Update(6.0f); // not asked: the clock only
    EXPECT_EQ(wind.GetClock(), 6.0);
    EXPECT_FLOAT_EQ(wind.GetStrength(), 1.0f);
    manager->RequestUpdate(wind);
    manager->Update(20.0f);
    EXPECT_FLOAT_EQ(wind.GetStrength(), 0.0f);
    EXPECT_EQ(wind.GetTargetDirection().x, 1.0f);
    EXPECT_EQ(manager->GetLastUpdateTime(), 20.0f);

    TreeLocalWind* local = manager->CreateLocalWind(wind, AABB{});
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(manager->LocalWindCount(), 1u);
    manager->DestroyLocalWind(local);
    EXPECT_EQ(manager->LocalWindCount(), 0u);

    TreeWindManager::Destroy(nullptr);
    EXPECT_EQ(TreeWindManager::Instance(), nullptr);
    EXPECT_EQ(GetPlayerLoopHookTable().hooks[kTreeWindHookSlot], nullptr);
    TreeWindManager::Destroy(nullptr); // nothing left
}
} // namespace
