// The deferred reflections pass's rules: the probe order, and each probe's box, shader values,
// clip-plane crossing, marking and pass states.

#include "Runtime/Rendering/Environment/ReflectionProbeManager.h"
#include "Runtime/Rendering/Loops/DeferredReflections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// A camera at the origin looking down +z, clip planes 1 and 100.
constexpr DeferredProbeView kDrView = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 1.0f, 100.0f};

// Only the two values the probe order compares are set. The box is a cube, so sizes rank the same
// way however the comparison measures them.
ReflectionProbe DrProbe(int importance, float size)
{
    ReflectionProbe probe;
    probe.importance = importance;
    probe.boxSize = Vector3f(size, size, size);
    return probe;
}
} // namespace

TEST(DeferredReflectionsTest, ProbesSortByImportanceThenByLargerBoxFirst)
{
    ReflectionProbe smallLow = DrProbe(1, 2.0f);
    ReflectionProbe bigLow = DrProbe(1, 20.0f);
    ReflectionProbe tinyHigh = DrProbe(2, 1.0f);
    ReflectionProbe hugeHigh = DrProbe(2, 50.0f);
    // The input is out of order and has a null in the middle, so the comparison meets null on
    // either side while sorting.
    std::vector<const ReflectionProbe*> probes = {&tinyHigh, &smallLow, &hugeHigh, nullptr, &bigLow};
    // Importance rises through the list, so a more important probe comes after all the lesser
    // ones. Within one importance the larger box leads: 20, 2, then the null's 0, followed by 50
    // and 1.
    std::sort(probes.begin(), probes.end(), CompareReflectionProbes);
    // The missing probe is importance 1 with size 0: last of the importance-1 probes.
    const std::vector<const ReflectionProbe*> expected = {&bigLow, &smallLow, nullptr, &hugeHigh, &tinyHigh};
    EXPECT_EQ(probes, expected);

    // Importance decides whatever the sizes; equal probes are not ordered.
    EXPECT_TRUE(CompareReflectionProbes(&smallLow, &hugeHigh));
    // A box of 50 against one of 2 would win on size alone, so this shows that importance is asked
    // first. The self-comparisons below must be false, as std::sort requires.
    EXPECT_FALSE(CompareReflectionProbes(&hugeHigh, &smallLow));
    EXPECT_FALSE(CompareReflectionProbes(&bigLow, &bigLow));
    EXPECT_FALSE(CompareReflectionProbes(nullptr, nullptr));
}

// The half format needs both HDR and support for it. Otherwise the wide format is taken if
// available, with or without HDR, and ARGB32 is the last resort.
TEST(DeferredReflectionsTest, TheReflectionsFormatFallsBackFromHalfTo2101010ToARGB32)
{
    struct Case
    {
        bool hdr, half, wide;
        RenderTextureFormat format;
    } const cases[] = {
        {true, true, true, kRTFormatARGBHalf},     {true, false, true, kRTFormatARGB2101010},
        {true, false, false, kRTFormatARGB32},     {false, true, true, kRTFormatARGB2101010},
        {false, true, false, kRTFormatARGB32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeferredReflectionsFormat(c.hdr, c.half, c.wide), c.format) << c.hdr << c.half << c.wide;
}

TEST(DeferredReflectionsTest, AProbeHandsItsBoxAndABlendDistanceOfAtLeastAThousandth)
{
    struct Case
    {
        float blend, reported;
    } const cases[] = {{0.0f, 0.001f}, {-1.0f, 0.001f}, {0.001f, 0.001f}, {0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blend);
        // The near plane is far from this box, so only the box values are of interest here.
        const DeferredProbePlan plan = PlanDeferredProbe(Vector3f(1.0f, 2.0f, 50.0f), Vector3f(3.0f, 4.0f, 5.0f), c.blend,
                                                         Vector3f(7.0f, 8.0f, 9.0f), true, kDrView);
        // The floor of 0.001 applies to the reported distance alone. With a blend of -1 the shader
        // gets 0.001, while the drawn box really shrinks: its x scale is 2 * (3 - 1) = 4.
        EXPECT_FLOAT_EQ(plan.blendPosition.w, c.reported);
        EXPECT_FLOAT_EQ(plan.blendPosition.x, 0.0f);
        // The box is drawn with the real blend distance, the shader's box without it.
        EXPECT_FLOAT_EQ(plan.boxScale.x, 2.0f * (3.0f + c.blend));
        EXPECT_FLOAT_EQ(plan.boxScale.z, 2.0f * (5.0f + c.blend));
    }
    const DeferredProbePlan plan = PlanDeferredProbe(Vector3f(1.0f, 2.0f, 50.0f), Vector3f(3.0f, 4.0f, 5.0f), 1.0f,
                                                     Vector3f(7.0f, 8.0f, 9.0f), false, kDrView);
    // Centre minus extents: 1 - 3 = -2, 2 - 4 = -2 and 50 - 5 = 45. The blend distance of 1 is not
    // added to the corners but travels in w.
    EXPECT_FLOAT_EQ(plan.boxMin.x, -2.0f);
    EXPECT_FLOAT_EQ(plan.boxMin.y, -2.0f);
    EXPECT_FLOAT_EQ(plan.boxMin.z, 45.0f);
    EXPECT_FLOAT_EQ(plan.boxMin.w, 1.0f);
    EXPECT_FLOAT_EQ(plan.boxMax.x, 4.0f);
    EXPECT_FLOAT_EQ(plan.boxMax.z, 55.0f);
    EXPECT_FLOAT_EQ(plan.probePosition.z, 9.0f);
    EXPECT_FLOAT_EQ(plan.probePosition.w, 0.0f) << "no box projection";
    // w of the probe position is the box projection switch, 1 here and 0 above.
    EXPECT_FLOAT_EQ(PlanDeferredProbe(Vector3f(), Vector3f(1.0f, 1.0f, 1.0f), 1.0f, Vector3f(), true, kDrView)
                        .probePosition.w,
                    1.0f);
}

TEST(DeferredReflectionsTest, ProbesCrossingTheNearPlaneAloneDrawTheirBackFacesUnmarked)
{
    // Extents and blend distance make a reach of (2, 2, 2), a radius of sqrt(12) = 3.4641.
    const float radius = 3.4641016f;
    // A probe crosses the near plane when its depth minus the radius falls below 1.001, the plane
    // at 1 plus a margin of 0.001. The two cases 0.01 either side of that sum pin it down. At
    // depth 99 the sphere reaches 102.46, past the far plane at 100; at depth 3 it spans -0.46 to
    // 6.46, past both 1 and 6.
    struct Case
    {
        const char* name;
        float depth;
        DeferredProbeView view;
        bool near, far, marked;
    } const cases[] = {
        {"in the middle", 50.0f, kDrView, false, false, true},
        {"just clear of the near plane", 1.001f + radius + 0.01f, kDrView, false, false, true},
        {"holding the near plane", 1.001f + radius - 0.01f, kDrView, true, false, false},
        {"around the camera", 0.0f, kDrView, true, false, false},
        {"past the far plane", 99.0f, kDrView, false, true, false},
        {"spanning both", 3.0f, {Vector3f(), Vector3f(0.0f, 0.0f, 1.0f), 1.0f, 6.0f}, true, true, false},
        // The depth is measured from the camera, along its axis.
        {"camera moved past it", 50.0f, {Vector3f(0.0f, 0.0f, 49.0f), Vector3f(0.0f, 0.0f, 1.0f), 1.0f, 100.0f},
         true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const DeferredProbePlan plan =
            PlanDeferredProbe(Vector3f(0.0f, 0.0f, c.depth), Vector3f(1.5f, 1.5f, 1.5f), 0.5f, Vector3f(), false, c.view);
        EXPECT_EQ(plan.crossesNear, c.near);
        EXPECT_EQ(plan.crossesFar, c.far);
        // The two flags exclude each other: a quad needs both crossings, being inside needs the
        // near one alone. A probe past only the far plane has neither flag and is still unmarked.
        EXPECT_EQ(plan.asQuad, c.near && c.far);
        EXPECT_EQ(plan.inside, c.near && !c.far);
        EXPECT_EQ(plan.marked, c.marked);
        // A marked probe tests and clears the scratch bit as it draws.
        EXPECT_EQ(plan.reference, c.marked ? 144 : 128);
        EXPECT_EQ(plan.readMask, c.marked ? 144 : 128);
        // A marked probe may write just the scratch bit. The 255 of an unmarked one has no effect,
        // as its operation is keep.
        EXPECT_EQ(plan.writeMask, c.marked ? 16 : 255);
        EXPECT_EQ(plan.stencilOp, c.marked ? kStencilZero : kStencilKeep);
    }
}
