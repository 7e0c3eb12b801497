// Reflection probes: which probes reach an object and the factor between them (the default with
// none, overlap weights, importance, containment, blending with the sky, an anchor's own probe,
// box projection), a probe of an unknown mode, and the queue of a render's steps with real-time
// probes off and on.

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Environment/ReflectionProbeManager.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"
#include "Tests/Services/LogCapture.h"

#include <cmath>
#include <memory>

namespace
{
class ReflectionProbeTest : public CameraWorldTest
{
protected:
    void TearDown() override
    {
        SetGameManagerAt(QualitySettings::kSlot, nullptr);
        if (quality != nullptr)
            DestroyObjectNow(quality);
        manager.reset();
        CameraWorldTest::TearDown();
    }
    // A cube probe at the centre with the box's size, added to the manager.
    ReflectionProbe& Probe(const Vector3f& centre, const Vector3f& size, int importance = 1)
    {
        probes.push_back(std::make_unique<ReflectionProbe>());
        ReflectionProbe& probe = *probes.back();
        probe.position = centre;
        probe.boxSize = size;
        probe.importance = importance;
        manager->AddProbe(&probe);
        return probe;
    }
    ProbeBlendData Blend(const Vector3f& centre, const Vector3f& extents, int usage = 1, InstanceID anchor = 0)
    {
        manager->Rebuild();
        ProbeBlendData data{};
        manager->GetBlendData(centre, extents, anchor, usage, data);
        return data;
    }
    void SetRealtimeProbes(bool on)
    {
        if (quality == nullptr)
        {
            quality = NewEngineObject<QualitySettings>(0, kMemBaseObject);
            quality->ResetToDefaults();
            SetGameManagerAt(QualitySettings::kSlot, quality);
        }
        quality->Levels()[static_cast<size_t>(quality->GetCurrentIndex())].realtimeReflectionProbes = on;
    }

    std::unique_ptr<ReflectionProbeManager> manager = std::make_unique<ReflectionProbeManager>();
    std::vector<std::unique_ptr<ReflectionProbe>> probes;
    QualitySettings* quality = nullptr;
};

TEST_F(ReflectionProbeTest, WithoutProbesEveryObjectGetsTheDefaultWithFactorZero)
{
    manager->SetDefaultReflection(0, 1.0f);
    const ProbeBlendData data = Blend(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    EXPECT_EQ(data.blendFactor, 0.0f);
    EXPECT_TRUE(std::isinf(data.slots[0].boxExtents.x));
    EXPECT_EQ(data.slots[0].textureID, manager->GetDefaultBlendData().slots[0].textureID);
    EXPECT_EQ(data.slots[1].textureID, manager->GetDefaultBlendData().slots[1].textureID);
}

TEST_F(ReflectionProbeTest, TheFactorFollowsTheOverlapsImportanceAndContainment)
{
    // Object box x from 0.2 to 2.2 (extents 1, volume 8): probe A's box x [-2, 2] holds 1.8 of
    // it, B's [1, 5] 1.2. Candidates go by importance, then weight, then nearness.
    const Vector3f extents(1, 1, 1);
    const float wa = 1.8f * 4.0f, wb = 1.2f * 4.0f;
    const struct
    {
        const char* name;
        float centreX;
        int importanceA, importanceB;
        Vector3f sizeB;
        float expected;
        bool aFirst;
    } cases[] = {
        {"equal importance, neither contains the other", 1.2f, 1, 1, Vector3f(4, 4, 4), wa / (wa + wb), true},
        {"the more important first, its share of the object", 1.2f, 1, 2, Vector3f(4, 4, 4), wb / 8.0f, false},
        {"the less important second", 1.2f, 2, 1, Vector3f(4, 4, 4), wa / 8.0f, true},
        // B grown to x [-3, 9]: it holds the whole object and A.
        {"the first holds the second", 1.2f, 1, 1, Vector3f(12, 6, 6), 8.0f / 8.0f, false},
        // Object x [-0.5, 1.5] inside both: equal weights, A nearer and inside B.
        {"the second holds the first", 0.5f, 1, 1, Vector3f(12, 6, 6), 1.0f - 8.0f / 8.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager = std::make_unique<ReflectionProbeManager>();
        probes.clear();
        Probe(Vector3f(0, 0, 0), Vector3f(4, 4, 4), c.importanceA);
        Probe(Vector3f(3, 0, 0), c.sizeB, c.importanceB);
        const ProbeBlendData data = Blend(Vector3f(c.centreX, 0, 0), extents);
        EXPECT_NEAR(data.blendFactor, c.expected, 1e-5f);
        EXPECT_EQ(data.slots[0].probePosition.x, c.aFirst ? 0.0f : 3.0f);
        EXPECT_EQ(data.slots[1].probePosition.x, c.aFirst ? 3.0f : 0.0f);
    }
}

TEST_F(ReflectionProbeTest, ARendererWithoutProbeUsageGetsTheDefaultData)
{
    ReflectionProbeManager::Create();
    ReflectionProbeManager& global = *GetReflectionProbeManager();
    ReflectionProbe probe;
    probe.boxSize = Vector3f(4, 4, 4);
    global.AddProbe(&probe);
    global.Rebuild();
    ProbeBlendData defaults{};
    defaults.blendFactor = 0.25f;
    FakeRenderer renderer("probed", 0, AABB{});
    const AABB bounds{Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
    ProbeBlendData out{};
    renderer.m_ReflectionProbeUsage = 0;
    ComputeReflectionProbeBlend(renderer, bounds, defaults, out);
    EXPECT_EQ(out.blendFactor, 0.25f);
    renderer.m_ReflectionProbeUsage = 1;
    ComputeReflectionProbeBlend(renderer, bounds, defaults, out);
    EXPECT_EQ(out.blendFactor, 1.0f) << "the probe alone";
    global.RemoveProbe(&probe);
}

TEST_F(ReflectionProbeTest, OneProbeOverHalfTheObjectBlendsHalfWithTheSkyForUsage2)
{
    Probe(Vector3f(0, 0, 0), Vector3f(4, 4, 4));
    // Object x [1, 3]: half inside.
    EXPECT_NEAR(Blend(Vector3f(2, 0, 0), Vector3f(1, 1, 1), 2).blendFactor, 0.5f, 1e-6f);
    EXPECT_EQ(Blend(Vector3f(2, 0, 0), Vector3f(1, 1, 1), 1).blendFactor, 1.0f) << "usage 1: that probe alone";
    const ProbeBlendData far = Blend(Vector3f(20, 0, 0), Vector3f(1, 1, 1), 2);
    EXPECT_EQ(far.blendFactor, 0.0f) << "out of every box: the default";
    EXPECT_TRUE(std::isinf(far.slots[0].boxExtents.x));
}

TEST_F(ReflectionProbeTest, AnAnchorWithItsOwnProbeTakesThatProbeAlone)
{
    GameObject& go = CreateGameObjectWithComponents("anchor", "Transform", nullptr);
    objects.push_back(&go);
    Probe(Vector3f(0, 0, 0), Vector3f(40, 40, 40), 5);
    ReflectionProbe& own = Probe(Vector3f(100, 0, 0), Vector3f(2, 2, 2));
    own.gameObject = go.GetInstanceID();
    const InstanceID anchor = go.FindTransform()->GetInstanceID();
    const ProbeBlendData data = Blend(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 2, anchor);
    EXPECT_EQ(data.blendFactor, 1.0f);
    EXPECT_EQ(data.slots[0].probePosition.x, 100.0f);

    // Without a probe of its own the anchor's position stands for the object's centre.
    own.gameObject = 0;
    static_cast<Transform*>(go.FindTransform())->SetWorldPosition(Vector3f(100, 0, 0));
    const ProbeBlendData moved = Blend(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 1, anchor);
    EXPECT_EQ(moved.slots[0].probePosition.x, 100.0f);
}

TEST_F(ReflectionProbeTest, ABoxProjectedSlotGrowsToHoldTheObject)
{
    Probe(Vector3f(0, 0, 0), Vector3f(4, 4, 4)).boxProjection = true;
    const ProbeBlendData data = Blend(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    EXPECT_EQ(data.slots[0].boxProjection, 1.0f);
    EXPECT_FLOAT_EQ(data.slots[0].boxCenter.x, 0.5f);  // x [-2, 3]
    EXPECT_FLOAT_EQ(data.slots[0].boxExtents.x, 2.5f);
    EXPECT_FLOAT_EQ(data.slots[0].boxExtents.y, 2.0f);
}

TEST_F(ReflectionProbeTest, AProbeOfAnUnknownModeIsReportedAndShowsTexture0)
{
    ReflectionProbe& probe = Probe(Vector3f(0, 0, 0), Vector3f(4, 4, 4));
    probe.mode = 3;
    LogCapture log;
    EXPECT_EQ(probe.GetTexture(), 0);
    EXPECT_NE(log.All().find("Unknown probe mode: 3"), std::string::npos) << log.All();
    probe.mode = 2;
    probe.customTexture = 77;
    EXPECT_EQ(probe.GetTexture(), 77);
}

TEST_F(ReflectionProbeTest, OneFacePerStepQueuesEightStepsThatWaitWhileRealtimeProbesAreOff)
{
    ReflectionProbe& probe = Probe(Vector3f(0, 0, 0), Vector3f(4, 4, 4));
    probe.mode = 1;
    manager->RenderProbe(&probe, 1, 0, false);
    ASSERT_EQ(manager->TimeSlicedRequests().size(), 8u);
    const int masks[8] = {1, 2, 4, 8, 16, 32, 63, 63};
    const int steps[8] = {0, 0, 0, 0, 0, 0, 1, 2};
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(manager->TimeSlicedRequests()[i].faceMask, masks[i]);
        EXPECT_EQ(manager->TimeSlicedRequests()[i].step, steps[i]);
    }
    EXPECT_TRUE(probe.pending);
    manager->RenderProbe(&probe, 1, 0, false);
    EXPECT_EQ(manager->TimeSlicedRequests().size(), 8u) << "a pending render is left alone";

    SetRealtimeProbes(false);
    for (int frame = 0; frame < 3; ++frame)
        manager->Update();
    EXPECT_EQ(manager->TimeSlicedRequests().size(), 8u);
    SetRealtimeProbes(true);
    manager->Update();
    EXPECT_EQ(manager->TimeSlicedRequests().size(), 7u) << "one step a frame";

    // All faces in one step: three steps; no time slicing: one immediate request.
    ReflectionProbe& other = Probe(Vector3f(5, 0, 0), Vector3f(4, 4, 4));
    other.mode = 1;
    SetRealtimeProbes(false);
    manager->RenderProbe(&other, 0, 0, false);
    EXPECT_EQ(manager->TimeSlicedRequests().size(), 10u);
    manager->RenderProbe(&other, 2, 0, true);
    EXPECT_EQ(manager->ImmediateRequestCount(), 1u);
    manager->RenderProbe(&other, 2, 0, true);
    EXPECT_EQ(manager->ImmediateRequestCount(), 1u) << "an identical request is listed once";
    // A probe not in the list queues nothing.
    ReflectionProbe stray;
    stray.mode = 1;
    manager->RenderProbe(&stray, 0, 0, false);
    EXPECT_EQ(manager->TimeSlicedRequests().size(), 10u);
}

// The frame's off-screen pass runs the engine's probe manager, as the render settings class's
// start-up installs it: a probe rendering every frame is asked again each frame, and its steps run
// one a frame while the quality level allows real-time probes.
TEST_F(ReflectionProbeTest, TheFramesOffscreenPassRunsTheEnginesProbes)
{
    ReflectionProbeManager* engine = GetReflectionProbeManager();
    ASSERT_NE(engine, nullptr);
    ReflectionProbe probe;
    probe.mode = 1;
    probe.refreshMode = 1;
    probe.timeSlicing = 1;
    probe.boxSize = Vector3f(4, 4, 4);
    engine->AddProbe(&probe);
    SetRealtimeProbes(false);
    CameraRegistry::Instance()->RenderOffscreenCameras();
    EXPECT_EQ(engine->TimeSlicedRequests().size(), 8u) << "asked for this frame, waiting for real-time probes";
    SetRealtimeProbes(true);
    CameraRegistry::Instance()->RenderOffscreenCameras();
    EXPECT_EQ(engine->TimeSlicedRequests().size(), 7u) << "one step a frame";
    CameraRegistry::Instance()->RenderOffscreenCameras();
    EXPECT_EQ(engine->TimeSlicedRequests().size(), 6u);
    engine->RemoveProbe(&probe);
    EXPECT_TRUE(engine->TimeSlicedRequests().empty()) << "a removed probe's steps go with it";
}
} // namespace

// Card probes get their own arrays beside the cube probes': the placement from the probe's
// object (position, facing) and its right and up axes over the object's scale.
TEST_F(ReflectionProbeTest, CardProbesFillTheCardArraysInProbeOrder)
{
    GameObject& go = CreateGameObjectWithComponents("card", "Transform", nullptr);
    objects.push_back(&go);
    Transform* transform = static_cast<Transform*>(go.FindTransform());
    // Turned a quarter about y: its +z faces world +x, its +x faces world -z.
    transform->SetLocalRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    transform->SetLocalScale(Vector3f(2.0f, 4.0f, 1.0f));
    ReflectionProbe& first = Probe(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    ReflectionProbe& card = Probe(Vector3f(5, 1, 0), Vector3f(1, 1, 1));
    card.kind = 1;
    card.gameObject = go.GetInstanceID();
    ReflectionProbe& other = Probe(Vector3f(9, 0, 0), Vector3f(2, 2, 2), 3);
    ReflectionProbe& unknown = Probe(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    unknown.kind = 2;
    manager->Rebuild();

    EXPECT_EQ(first.arrayIndex, 0);
    EXPECT_EQ(other.arrayIndex, 1) << "cube slots count cube probes only";
    EXPECT_EQ(card.arrayIndex, 0);
    EXPECT_EQ(unknown.arrayIndex, -1);
    ASSERT_EQ(manager->CardPlacements().size(), 1u);
    ASSERT_EQ(manager->CardData().size(), 1u);
    const CardProbePlacement& placement = manager->CardPlacements()[0];
    const CardProbeData& data = manager->CardData()[0];
    const struct
    {
        const char* name;
        Vector3f actual, expected;
    } vectors[] = {
        {"position", placement.position, Vector3f(5, 1, 0)},
        {"forward", placement.forward, Vector3f(1, 0, 0)},
        {"right over scale x", data.right, Vector3f(0, 0, -0.5f)},
        {"up over scale y", data.up, Vector3f(0, 0.25f, 0)},
    };
    for (const auto& v : vectors)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(v.actual[axis], v.expected[axis], 1e-5f) << v.name << " axis " << axis;

    // An object whose scale is nearly zero divides by a hundredth at most.
    transform->SetLocalScale(Vector3f(0.0f, 0.001f, 1.0f));
    manager->Rebuild();
    EXPECT_NEAR(manager->CardData()[0].right.z, -100.0f, 1e-3f);
    EXPECT_NEAR(manager->CardData()[0].up.y, 100.0f, 1e-3f);
}
