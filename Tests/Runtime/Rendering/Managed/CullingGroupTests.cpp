// Culling groups over a started engine: sphere states from the jobs (visibility for the target
// camera, distance bands for every camera, ranges crossing group boundaries), the two report
// passes through the managed SendEvents, disposal (also from inside a handler) and the
// finalizer's report, and the update inside a camera's culling.

#include "Runtime/EngineAPI/Rendering/CullingGroupApi.h"
#include "Runtime/Rendering/Cameras/CullingGroup.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Services/Threads/Threads.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// Checks culling group sphere states and the events raised from them, running each test with
// several worker counts. A test adds groups through the fixture, sets spheres, target camera and
// bands on the native side, then runs an update directly or through a scene culling. State changes
// come back through the managed callback into one static event list, which the test compares with
// hand-computed states. The engine must be started before the job scheduler and the group manager
// are created, and groups are disposed before that manager goes.
void PublishRenderingWithGroupCalls()
{
    PublishRenderingClasses();
    AddInternalCallRegistration(&RegisterCullingGroupInternalCalls);
}

// Starts the engine on the first call and returns at once afterwards, so the fixture can call it
// before each test.
void EnsureCullingGroupEngine()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    // Set ahead of the start, so a start that fails by throwing is not attempted again by the next
    // test.
    s_Ready = true;
    StartManagedEngineForTests(&PublishRenderingWithGroupCalls, nullptr);
}

// These tests create no Camera object: a camera is just this id, matched between a group's target
// and the camera an update runs for.
constexpr InstanceID kCamera = 42;
// Stands for the camera that does not match, either as a group's target or as the one being
// updated.
constexpr InstanceID kOtherCamera = 43;

// The box x, y in [-10, 10], z in [-100, -1] as six planes.
SceneCullInput BoxView(float shiftX = 0.0f)
{
    // Normals point inwards, so a point is inside when normal dot point plus distance is at least
    // 0. The shift moves the box the opposite way along x: with shiftX = -15 the first two planes
    // give x >= 5 and x <= 25.
    const Plane planes[6] = {{Vector3f(1, 0, 0), 10 + shiftX},  {Vector3f(-1, 0, 0), 10 - shiftX},
                             {Vector3f(0, 1, 0), 10},           {Vector3f(0, -1, 0), 10},
                             {Vector3f(0, 0, -1), -1},          {Vector3f(0, 0, 1), 100}};
    SceneCullInput input{};
    SetCullingPlanes(input, planes, 6);
    return input;
}

// A culling of `registry` for the test camera through the box view.
CullingParameters CameraCulling(RendererRegistry& registry)
{
    CullingParameters p;
    // This is the registry's address under another type, not a real camera, so nothing on the
    // tested path may dereference it. The id on the next line is what the groups' targets are
    // compared with.
    p.camera = reinterpret_cast<const Camera*>(&registry);
    p.cameraInstanceID = kCamera;
    p.flags = 0;
    const SceneCullInput view = BoxView();
    std::copy(view.cullingPlanes, view.cullingPlanes + 6, p.planes);
    // The parameters keep a plain pointer, so the registry has to outlive them.
    p.registry = &registry;
    return p;
}

// The test parameter is the number of job workers. The same expectations must hold for all worker
// counts, so results and event order may not depend on how the work is split.
class CullingGroups : public ::testing::TestWithParam<int>
{
protected:
    // Builds the per-test state on top of the engine that all tests share: main thread id,
    // scheduler, then manager.
    void SetUp() override
    {
        EnsureCullingGroupEngine();
        SetMainThreadId();
        CreateJobSchedulerWithWorkers(GetParam());
        CullingGroupManager::Create();
        // The list is static and would otherwise still hold the events of the previous test.
        s_Events.clear();
    }
    // Undoes SetUp in reverse: groups first, then their manager, then the scheduler.
    void TearDown() override
    {
        // A test may have disposed some groups itself, or had a handler do it. Those have a null
        // nativePtr and are skipped.
        for (rt::Ref<OlvexEngine::CullingGroup>& group : managed)
            if (group->nativePtr != nullptr)
                group->Dispose();
        CullingGroupManager::Destroy();
        DestroyJobScheduler();
    }

    // A managed group with its native group, recording its events.
    CullingGroup& Add()
    {
        // The callback is set before the native group exists, so no event can be missed. Its
        // lambda captures nothing, which is why it writes to the static list.
        rt::Ref<OlvexEngine::CullingGroup> group(rt::New<OlvexEngine::CullingGroup>());
        group->set_onStateChanged(rt::Ref<OlvexEngine::CullingGroupStateChanged>(
            rt::MakeDelegate<void(OlvexEngine::CullingGroupEvent)>(
                [](OlvexEngine::CullingGroupEvent e) { s_Events.push_back({e.m_Index, e.m_PrevState, e.m_ThisState}); })));
        // Keeps the managed group reachable for the whole test. Its position here equals the order
        // of the Add calls, which tests use to find it again.
        managed.push_back(group);
        return *CreateCullingGroup(group.get());
    }

    // One reported change: the sphere's index within its group and its state before and after. A
    // state holds the visible flag 0x80 and the distance band in the low bits.
    struct Event
    {
        int32_t index;
        uint8_t previous;
        uint8_t current;
        friend bool operator==(const Event&, const Event&) = default;
    };
    // Shared by the handlers of all groups, so events of several groups would mix here without a
    // mark of their origin.
    static std::vector<Event> s_Events;
    std::vector<rt::Ref<OlvexEngine::CullingGroup>> managed; // on the stack of the test: scanned
};
std::vector<CullingGroups::Event> CullingGroups::s_Events;

// What one sphere's state must be after an update by camera for a group: the plain rules.
uint8_t ExpectedState(const Sphere& s, const SceneCullInput& view, bool target, const std::vector<float>& thresholds,
                      const Vector3f& reference, bool keepBeyond)
{
    // The band is the number of thresholds that v exceeds, so their order does not matter. With
    // 400, 100 and 900, a v of 500 exceeds two of them and gives band 2. The comparison is strict,
    // so a value equal to a threshold stays in the nearer band.
    uint8_t band = 0;
    // Thresholds are compared with squared distance minus squared radius, which avoids a root. It
    // is not the squared distance to the sphere's surface.
    const float v = SqrMagnitude(s.center - reference) - s.radius * s.radius;
    for (float t : thresholds)
        band += v > t ? 1 : 0;
    // A group that targets another camera starts out invisible and skips the plane tests; its band
    // is still computed.
    bool visible = target;
    // A sphere stays visible while it reaches the inner side of each plane, touching included.
    // Spheres near a box corner can pass although they miss the box.
    for (int p = 0; p < view.planeCount && visible; ++p)
        visible = view.cullingPlanes[p].SignedDistance(s.center) >= -s.radius;
    // The test for an empty list is needed: with no thresholds band is 0 and the size is 0, so the
    // comparison alone would hide all spheres of such a group.
    if (!keepBeyond && !thresholds.empty() && band >= thresholds.size())
        visible = false;
    return uint8_t(band | (visible ? kCullingGroupVisible : 0));
}

TEST_P(CullingGroups, StatesFollowThePlainRulesAcrossGroupsAndJobRanges)
{
    // The fixed seed gives the same spheres on repeated runs, so a failing group and sphere index
    // can be reproduced.
    std::mt19937 random(99);
    std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
    std::uniform_real_distribution<float> radius(0.0f, 3.0f);
    struct Setup
    {
        int count;
        InstanceID target;
        std::vector<float> thresholds;
        bool keepBeyond;
    };
    // The counts add up to 972 spheres, with groups of 5 and 7 between large ones, so that a range
    // of work can begin in one group and end in another.
    const Setup setups[] = {
        {300, kCamera, {400.0f, 100.0f, 900.0f}, true}, // thresholds in any order
        {5, kCamera, {}, true},                          // visibility only
        {400, kOtherCamera, {100.0f, 900.0f}, true},     // bands only for this camera
        {7, kOtherCamera, {}, true},                     // neither: visibility cleared
        {260, kCamera, {250.0f}, false},                 // beyond the last band: never visible
    };
    const Vector3f reference(1, -2, -20);
    std::vector<std::vector<Sphere>> spheres;
    for (const Setup& setup : setups)
    {
        std::vector<Sphere> list;
        // The extra -40 puts z between -80 and 0, mostly inside the box's depth, while x and y
        // reach well outside it on both sides.
        for (int i = 0; i < setup.count; ++i)
            list.push_back(Sphere{Vector3f(coordinate(random), coordinate(random), coordinate(random) - 40.0f),
                                  radius(random)});
        // The sphere is 10 units from the reference with radius 0, so v is exactly 100. That
        // equals the smallest threshold of the first and third setups and lies below the 250 of
        // the last, so band 0 is expected in all three.
        if (!setup.thresholds.empty()) // exactly on the first threshold: the nearer band
            list[1] = Sphere{reference + Vector3f(10, 0, 0), 0.0f};
        spheres.push_back(std::move(list));
    }
    // Groups are added in the order of the setups, which lets the checks below fetch them from the
    // manager by the same index.
    for (size_t g = 0; g < std::size(setups); ++g)
    {
        CullingGroup& group = Add();
        group.SetSpheres(spheres[g].data(), int32_t(spheres[g].size()));
        group.SetTargetCamera(setups[g].target);
        group.SetDistanceThresholds(setups[g].thresholds.data(), int32_t(setups[g].thresholds.size()));
        group.SetReferencePoint(reference);
        group.SetKeepBeyondLastBand(setups[g].keepBeyond);
    }

    const SceneCullInput view = BoxView();
    // One call updates all five groups. The states are read straight afterwards without a wait, so
    // the call has to finish its jobs before it returns.
    UpdateCullingGroups(*CullingGroupManager::Instance(), view, kCamera, JobGroupHandle());
    size_t visible = 0, banded = 0;
    for (size_t g = 0; g < std::size(setups); ++g)
    {
        const CullingGroup& group = *CullingGroupManager::Instance()->At(g);
        for (size_t i = 0; i < spheres[g].size(); ++i)
        {
            const uint8_t expected = ExpectedState(spheres[g][i], view, setups[g].target == kCamera,
                                                   setups[g].thresholds, reference, setups[g].keepBeyond);
            ASSERT_EQ(group.CurrentStates()[i], expected) << "group " << g << " sphere " << i;
            visible += (expected & kCullingGroupVisible) != 0 ? 1 : 0;
            banded += (expected & kCullingGroupBandMask) != 0 ? 1 : 0;
        }
        // Checks the boundary sphere against a literal 0, independent of the arithmetic in
        // ExpectedState.
        if (!setups[g].thresholds.empty())
            EXPECT_EQ(group.CurrentStates()[1] & kCullingGroupBandMask, 0) << g;
    }
    // Guards against an empty success: if the random spheres were all hidden or all in band 0, the
    // comparisons above would prove little.
    EXPECT_GT(visible, 20u);
    EXPECT_GT(banded, 100u);
}

TEST_P(CullingGroups, VisibleChangesAreReportedBeforeTheOthersAndOnlyForTheTargetCamera)
{
    // Sphere 0 at x = -5, sphere 1 at x = 15, sphere 2 far behind: the first view sees sphere 0;
    // the view shifted by +15 along x then sees sphere 1 only.
    const Sphere spheres[3] = {{Vector3f(-5, 0, -20), 1}, {Vector3f(15, 0, -20), 1}, {Vector3f(0, 0, 50), 1}};
    // No thresholds are set, so the band bits stay 0 and the states are just 0x00 or 0x80.
    CullingGroup& group = Add();
    group.SetSpheres(spheres, 3);
    group.SetTargetCamera(kCamera);

    UpdateCullingGroups(*CullingGroupManager::Instance(), BoxView(), kOtherCamera, JobGroupHandle());
    EXPECT_TRUE(s_Events.empty()); // another camera reports nothing

    UpdateCullingGroups(*CullingGroupManager::Instance(), BoxView(), kCamera, JobGroupHandle());
    // Spheres 1 and 2 stay at 0x00, and an unchanged state produces no event.
    EXPECT_EQ(s_Events, (std::vector<Event>{{0, 0x00, 0x80}}));
    s_Events.clear();
    UpdateCullingGroups(*CullingGroupManager::Instance(), BoxView(), kCamera, JobGroupHandle());
    EXPECT_TRUE(s_Events.empty()); // a change is reported once

    UpdateCullingGroups(*CullingGroupManager::Instance(), BoxView(-15.0f), kCamera, JobGroupHandle());
    // Sphere 1 comes first despite its higher index, because changes to visible form their own
    // pass ahead of the rest. A single pass in index order would give 0, then 1.
    EXPECT_EQ(s_Events, (std::vector<Event>{{1, 0x00, 0x80}, {0, 0x80, 0x00}}));
    // After the reports the previous states have caught up with the current ones, which is what
    // keeps the next update from reporting the same change again.
    EXPECT_EQ(group.PreviousStates()[0], 0x00);
    EXPECT_EQ(group.PreviousStates()[1], 0x80);
}

TEST_P(CullingGroups, DisposingRemovesTheGroupAndMovesTheLastIntoItsPlace)
{
    Add();
    CullingGroup& second = Add();
    CullingGroup& third = Add();
    (void)second;
    // A separate reference keeps the managed object usable after its native group is gone.
    rt::Ref<OlvexEngine::CullingGroup> first = managed[0];
    first->Dispose();
    EXPECT_EQ(first->nativePtr, nullptr);
    CullingGroupManager& manager = *CullingGroupManager::Instance();
    // The order was first, second, third and is now third, second. The moved group's stored index
    // must follow, or its own later removal would take out the wrong entry.
    ASSERT_EQ(manager.Count(), 2u);
    EXPECT_EQ(manager.At(0), &third);
    EXPECT_EQ(third.GetManagerIndex(), 0);
    first->Dispose(); // a second disposal finds nothing

    LogCapture log;
    // Calls the finalizer's failure path directly, as the time of a collection cannot be relied
    // on. It logs, and it still removes the native group, as the count below shows.
    managed[1]->FinalizerFailure();
    EXPECT_NE(log.All().find("Culling group was not disposed. You have to call Dispose explicitly from the main "
                             "thread. This will likely result in a crash."),
              std::string::npos);
    EXPECT_EQ(managed[1]->nativePtr, nullptr);
    EXPECT_EQ(manager.Count(), 1u);
}

TEST_P(CullingGroups, AGroupDisposedByItsOwnHandlerIsFreedAfterItsReports)
{
    const Sphere spheres[2] = {{Vector3f(0, 0, -20), 1}, {Vector3f(0, 0, 50), 1}};
    CullingGroup& group = Add();
    group.SetSpheres(spheres, 2);
    group.SetTargetCamera(kCamera);
    // Handlers capture nothing, so the group to dispose is passed through a static. The reference
    // in managed keeps the raw pointer valid.
    static OlvexEngine::CullingGroup* s_Disposing;
    s_Disposing = managed[0].get();
    managed[0]->set_onStateChanged(rt::Ref<OlvexEngine::CullingGroupStateChanged>(
        rt::MakeDelegate<void(OlvexEngine::CullingGroupEvent)>([](OlvexEngine::CullingGroupEvent e) {
            s_Events.push_back({e.m_Index, e.m_PrevState, e.m_ThisState});
            s_Disposing->Dispose();
        })));
    // The handler disposes the group while its events are being sent. The native reference above
    // must not be used after this call, so the checks go through the managed object and the
    // manager.
    UpdateCullingGroups(*CullingGroupManager::Instance(), BoxView(), kCamera, JobGroupHandle());
    EXPECT_EQ(s_Events, (std::vector<Event>{{0, 0x00, 0x80}}));
    EXPECT_EQ(managed[0]->nativePtr, nullptr);
    EXPECT_EQ(CullingGroupManager::Instance()->Count(), 0u);
}

TEST_P(CullingGroups, SendEventsChecksTheGroupAndItsCallbackBeforeEachEvent)
{
    // SendEvents takes a raw block of event records and a separate count, so the array length and
    // the last argument have to agree.
    const OlvexEngine::CullingGroupEvent records[2] = {{0, 0, 0x80}, {1, 0x80, 0}};
    EXPECT_TRUE(RaisesNullReference([&] {
        OlvexEngine::CullingGroup::SendEvents(rt::Ref<OlvexEngine::CullingGroup>(), (void*)records, 2);
    }));
    Add();
    rt::Ref<OlvexEngine::CullingGroup> group = managed[0];
    OlvexEngine::CullingGroup::SendEvents(group, (void*)records, 0);
    EXPECT_TRUE(s_Events.empty());
    // Gives the capture-free handler access to the group whose callback it clears.
    static OlvexEngine::CullingGroup* s_Clearing;
    s_Clearing = group.get();
    group->set_onStateChanged(rt::Ref<OlvexEngine::CullingGroupStateChanged>(
        rt::MakeDelegate<void(OlvexEngine::CullingGroupEvent)>([](OlvexEngine::CullingGroupEvent e) {
            s_Events.push_back({e.m_Index, e.m_PrevState, e.m_ThisState});
            s_Clearing->set_onStateChanged(rt::Ref<OlvexEngine::CullingGroupStateChanged>());
        })));
    // The first record reaches the handler, which removes the callback; the second then finds none
    // and raises. A callback missing from the start, tested last, is silently skipped instead.
    EXPECT_TRUE(RaisesNullReference([&] { OlvexEngine::CullingGroup::SendEvents(group, (void*)records, 2); }));
    EXPECT_EQ(s_Events, (std::vector<Event>{{0, 0, 0x80}}));
    group->set_onStateChanged(rt::Ref<OlvexEngine::CullingGroupStateChanged>());
    OlvexEngine::CullingGroup::SendEvents(group, (void*)records, 2); // no callback: nothing
}

TEST_P(CullingGroups, ACamerasCullingUpdatesTheGroupsThatTargetIt)
{
    const Sphere spheres[1] = {{Vector3f(0, 0, -20), 1}};
    CullingGroup& group = Add();
    group.SetSpheres(spheres, 1);
    group.SetTargetCamera(kCamera);
    RendererRegistry registry;
    CullingParameters p = CameraCulling(registry);
    CullOutput output;
    // The registry is empty and the test calls no group update itself, so the new state and its
    // event can only come from inside the scene culling.
    ASSERT_TRUE(CullSceneForCamera(p, output));
    EXPECT_EQ(group.CurrentStates()[0], kCullingGroupVisible);
    EXPECT_EQ(s_Events, (std::vector<Event>{{0, 0x00, 0x80}}));
}

// A handler that adds renderers runs before the culling reads the registry: they are culled
// with the others, from the registry's grown arrays.
TEST_P(CullingGroups, RenderersAddedByAHandlerAreCulledWithTheOthers)
{
    const Sphere spheres[1] = {{Vector3f(0, 0, -20), 1}};
    CullingGroup& group = Add();
    group.SetSpheres(spheres, 1);
    group.SetTargetCamera(kCamera);
    // Statics again carry the test's locals into a handler without captures. They point to locals,
    // so they are valid just for this test.
    static RendererRegistry* s_Registry;
    static std::vector<std::unique_ptr<FakeRenderer>>* s_Renderers;
    RendererRegistry registry;
    // The registry receives raw pointers. Holding the renderers by unique_ptr keeps their
    // addresses fixed when this vector grows inside the handler.
    std::vector<std::unique_ptr<FakeRenderer>> renderers;
    s_Registry = &registry;
    s_Renderers = &renderers;
    for (int i = 0; i < 3; ++i)
    {
        renderers.push_back(std::make_unique<FakeRenderer>("before", 0, AABB{Vector3f(0, 0, -50), Vector3f(1, 1, 1)}));
        renderers.back()->handle = registry.AddRenderer(renderers.back().get());
    }
    // Replaces the recording handler from Add. The group has one sphere that turns visible once,
    // so this runs once and adds 300 renderers, not a multiple.
    managed[0]->set_onStateChanged(rt::Ref<OlvexEngine::CullingGroupStateChanged>(
        rt::MakeDelegate<void(OlvexEngine::CullingGroupEvent)>([](OlvexEngine::CullingGroupEvent) {
            for (int i = 0; i < 300; ++i) // enough to move the registry's arrays
            {
                const float x = i % 2 == 0 ? 0.0f : 50.0f; // every other one out of view
                s_Renderers->push_back(
                    std::make_unique<FakeRenderer>("added", 0, AABB{Vector3f(x, 0, -50), Vector3f(1, 1, 1)}));
                s_Renderers->back()->handle = s_Registry->AddRenderer(s_Renderers->back().get());
            }
        })));
    CullingParameters p = CameraCulling(registry);
    // Equal to the distance of the box's far plane, so the renderers at z = -50 lie well within
    // it.
    p.farClip = 100.0f;
    CullOutput output;
    ASSERT_TRUE(CullSceneForCamera(p, output));
    EXPECT_EQ(registry.GetCount(), 303u);
    // The 3 early renderers and the 150 added with even i are at x = 0. The odd ones span x from
    // 49 to 51, beyond the box's limit of 10.
    EXPECT_EQ(output.visibleRenderers.size(), 3u + 150u);
}

// Runs the suite with no workers, with two and with eight.
INSTANTIATE_TEST_SUITE_P(Workers, CullingGroups, ::testing::Values(0, 2, 8));
} // namespace
