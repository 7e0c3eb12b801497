// A play-through of the real client with the 3D fixed step running under the UI: the player logs
// in by finger and goes from the lobby to table D by finger. Watching the player loop's physics
// hooks, every fixed step is checked to leave the transform of every kinematic body (the UI
// panels' bodies) where it found it; at the table every frame runs at least one fixed step; and a
// panel moved by the test is hit by a ray at its widget's new place at once and still after the
// next fixed step.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Table/TableController.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace playthrough::physics_step
{
namespace
{
namespace C = ContentNames;
constexpr int32_t kKind = 333;
constexpr int kFramesWatched = 30;
// The watch lasts at least this many steps' time too: fast frames (an idle machine) would
// otherwise see too few steps to tell a rate from chance.
constexpr int kStepsWatched = 12;

struct Seen
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    int steps = 0;
    int bodiesWatched = 0;             // kinematic bodies seen around the steps, summed
    std::vector<std::string> moved;    // kinematic bodies whose transform a step moved
    bool counting = false;
    int frames = 0, framesWithoutStep = 0, stepsInWindow = 0;
    double largestLag = 0.0; // time since the last step after a frame's steps ran
    double windowStart = -1.0, windowEnd = -1.0, fixedDelta = 0.0;
    std::string panel;                 // the moved panel's object
    bool hitAtOnce = false, oldPlaceMissed = false, hitAfterStep = false;
    int stepsAfterMove = -1;
};
Seen s_Seen;
PlayerLoopHook s_FixedStep = nullptr;
PlayerLoopHook s_Interpolation = nullptr;

Transform* TransformOf(Component& component)
{
    return static_cast<Transform*>(component.GetGameObjectPtr()->FindTransform());
}

struct Pose
{
    Transform* transform;
    Vector3f position;
    Quaternionf rotation;
    bool changedBefore; // the transform's changed flag, which the toolkit reads
};

// The transforms of the kinematic bodies in the scene, with their poses.
std::vector<Pose> KinematicPoses()
{
    std::vector<Pose> poses;
    dynamic_array<Object*> bodies(kMemTempAlloc);
    FindObjectsOfClass(kClassID_Rigidbody, bodies, false);
    for (Object* object : bodies)
    {
        Rigidbody& body = *static_cast<Rigidbody*>(object);
        if (!body.GetIsKinematic() || !body.IsInScene() || body.GetGameObjectPtr() == nullptr)
            continue;
        Pose pose{TransformOf(body), {}, {}, false};
        pose.transform->GetWorldPositionAndRotation(pose.position, pose.rotation);
        poses.push_back(pose);
    }
    return poses;
}

// A write of the same pose counts too: the changed flag is cleared around the step (and given
// back afterwards, with whatever the step set) so that any write shows.
void WatchedFixedStep()
{
    std::vector<Pose> before = KinematicPoses();
    for (Pose& pose : before)
    {
        pose.changedBefore = pose.transform->GetHasChanged();
        pose.transform->SetHasChanged(false);
    }
    s_FixedStep();
    ++s_Seen.steps;
    s_Seen.bodiesWatched += int(before.size());
    for (const Pose& pose : before)
    {
        Vector3f position;
        Quaternionf rotation;
        pose.transform->GetWorldPositionAndRotation(position, rotation);
        const bool written = pose.transform->GetHasChanged();
        pose.transform->SetHasChanged(pose.changedBefore || written);
        if (written || !(position == pose.position) || Dot(rotation, pose.rotation) < 0.999999f)
            s_Seen.moved.push_back(pose.transform->GetGameObjectPtr()->GetObjectName());
    }
}

// Once per frame, after the frame's fixed steps.
bool WatchDone()
{
    return s_Seen.frames >= kFramesWatched && s_Seen.fixedDelta > 0.0 &&
           s_Seen.windowEnd - s_Seen.windowStart >= kStepsWatched * s_Seen.fixedDelta;
}

void WatchedInterpolation()
{
    if (s_Seen.counting && !WatchDone())
    {
        const TimeManager* time = TimeManagerInstance();
        if (s_Seen.frames == 0)
            s_Seen.windowStart = time->GetTime();
        s_Seen.windowEnd = time->GetTime();
        s_Seen.fixedDelta = time->GetFixedDeltaTime();
        ++s_Seen.frames;
        const int steps = int(GetPlayerFrameStats().fixedStepCount);
        if (s_Seen.frames > 1)
            s_Seen.stepsInWindow += steps;
        s_Seen.framesWithoutStep += steps == 0 ? 1 : 0;
        s_Seen.largestLag = std::max(s_Seen.largestLag, time->GetTime() - time->GetFixedTime());
    }
    s_Interpolation();
}

// A box collider of an active widget under a panel's kinematic body, ready for taps.
BoxCollider* WidgetBoxOfAPanel()
{
    dynamic_array<Object*> boxes(kMemTempAlloc);
    FindObjectsOfClass(kClassID_BoxCollider, boxes, true);
    for (Object* object : boxes)
    {
        BoxCollider& box = *static_cast<BoxCollider*>(object);
        Rigidbody* body = box.GetRigidbody();
        if (box.GetShape() != nullptr && body != nullptr && body->GetIsKinematic() &&
            body->GetGameObjectPtr() != box.GetGameObjectPtr())
            return &box;
    }
    return nullptr;
}

// Whether a ray along +z through the point meets the box.
bool RayMeets(const BoxCollider& box, const Vector3f& point)
{
    IRaycast* raycast = RaycastInterface();
    if (raycast == nullptr)
        return false;
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    raycast->RaycastAll(Ray{Vector3f(point.x, point.y, point.z - 1000.0f), Vector3f(0, 0, 1)}, -1, 2, hits, INFINITY);
    for (const RaycastHit& hit : hits)
        if (hit.collider == &box)
            return true;
    return false;
}

struct Move
{
    BoxCollider* box = nullptr;
    Transform* panel = nullptr;
    Vector3f from;
    Vector3f widgetAt;
    int stepsAtMove = 0;
};
Move s_Move;

void AddRoad(ClientRun& run)
{
    run.screen = kLandscapeScreenAtOnePixel;
    run.ThenWaitForObject(C::kLoginButton, 10.0);
    run.Then("the physics hooks watched", [](ClientRun&) {
        PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
        s_FixedStep = hooks.hooks[kPhysicsFixedStepHookSlot];
        s_Interpolation = hooks.hooks[kPhysicsInterpolationHookSlot];
        if (s_FixedStep == nullptr || s_Interpolation == nullptr)
            return false;
        hooks.hooks[kPhysicsFixedStepHookSlot] = &WatchedFixedStep;
        hooks.hooks[kPhysicsInterpolationHookSlot] = &WatchedInterpolation;
        return true;
    });
    ThenLogInToLobby(run, "player", "secret");
    ThenTapIntoGame(run, kKind, false);
    run.Then("seated at table D", [](ClientRun&) {
        if (Engine().LoadedLevelName() != C::kTableSceneD || !TableOf('D'))
            return false;
        s_Seen.counting = true;
        return true;
    }, 30.0);
    run.Then("frames at the table", [](ClientRun&) { return WatchDone(); }, 10.0);
    run.Then("a panel moved: its widget is hit at the new place at once", [](ClientRun& r) {
        BoxCollider* box = WidgetBoxOfAPanel();
        if (box == nullptr)
        {
            r.note = "no widget box under a kinematic panel";
            return false;
        }
        s_Move.box = box;
        s_Move.panel = TransformOf(*box->GetRigidbody());
        s_Move.from = s_Move.panel->GetWorldPosition();
        const ColliderBounds bounds = box->GetBounds();
        // Far enough that the old place is off the box.
        const Vector3f shift(4.0f * bounds.extents.x + 1.0f, 0, 0);
        s_Move.widgetAt = bounds.center + shift;
        s_Move.panel->SetWorldPosition(s_Move.from + shift);
        s_Move.stepsAtMove = s_Seen.steps;
        s_Seen.panel = s_Move.panel->GetGameObjectPtr()->GetObjectName();
        s_Seen.hitAtOnce = RayMeets(*box, s_Move.widgetAt);
        s_Seen.oldPlaceMissed = !RayMeets(*box, bounds.center);
        return true;
    });
    run.Then("and still after the next fixed step", [](ClientRun&) {
        if (s_Seen.steps == s_Move.stepsAtMove)
            return false;
        s_Seen.stepsAfterMove = s_Seen.steps - s_Move.stepsAtMove;
        s_Seen.hitAfterStep = RayMeets(*s_Move.box, s_Move.widgetAt);
        s_Move.panel->SetWorldPosition(s_Move.from);
        PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
        hooks.hooks[kPhysicsFixedStepHookSlot] = s_FixedStep;
        hooks.hooks[kPhysicsInterpolationHookSlot] = s_Interpolation;
        return true;
    });
}

class PhysicsStep : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce(&AddRoad, 300.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }
};

TEST_F(PhysicsStep, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

TEST_F(PhysicsStep, TheFixedStepRunsAtItsRateUnderEveryFrameAtTheTable)
{
    // The frames come faster than the steps: each frame runs the steps that came due, so after
    // them less than one step's time is left over and the count follows the time.
    ASSERT_GE(s_Seen.frames, kFramesWatched);
    ASSERT_GT(s_Seen.fixedDelta, 0.0);
    const double due = (s_Seen.windowEnd - s_Seen.windowStart) / s_Seen.fixedDelta;
    EXPECT_NEAR(double(s_Seen.stepsInWindow), due, 1.0)
        << s_Seen.frames << " frames over " << (s_Seen.windowEnd - s_Seen.windowStart) << " s";
    EXPECT_LT(s_Seen.largestLag, s_Seen.fixedDelta) << s_Seen.framesWithoutStep << " frames without a step";
    EXPECT_GE(s_Seen.stepsInWindow, kStepsWatched - 1);
}

TEST_F(PhysicsStep, NoStepMovesAKinematicPanel)
{
    EXPECT_GT(s_Seen.bodiesWatched, 0) << "the panels carry kinematic bodies";
    for (const std::string& name : s_Seen.moved)
        ADD_FAILURE() << "a fixed step moved " << name;
}

TEST_F(PhysicsStep, AMovedPanelsWidgetIsHitAtItsNewPlace)
{
    ASSERT_FALSE(s_Seen.panel.empty());
    EXPECT_TRUE(s_Seen.hitAtOnce) << s_Seen.panel;
    EXPECT_TRUE(s_Seen.oldPlaceMissed) << s_Seen.panel;
    EXPECT_GE(s_Seen.stepsAfterMove, 1);
    EXPECT_TRUE(s_Seen.hitAfterStep) << "the step left the panel where the test put it";
}
} // namespace
} // namespace playthrough::physics_step
