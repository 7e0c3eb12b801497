// A play-through of the real client on data with the start scene's two Animator rigs
// (--start-rigs): after start-up, each rig's Animator has bound its avatar and controller and poses
// its model. The humanoid's bones, stored at their parents' origins, stand where the human pose
// puts them, and its prop (no bone) moves by its clip; the generic model without a hierarchy moves
// its exposed hand with the arm of its skeleton, and its skinning pose is the one the hand shows.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Movanto/SkinningJob.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/DataWriter/Recipes/StartRigs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace playthrough::rigs
{
namespace
{
constexpr double kLimitSeconds = 60.0;

// What a frame of the rigs showed.
struct Pose
{
    bool humanBound = false, robotBound = false;
    Vector3f forearm, hand, prop;   // the humanoid's left lower arm, left hand and prop, local
    Vector3f robotHand;             // the exposed hand, world
    bool skinPose = false;          // the generic skinning pose was there
    Vector3f skinHand, skinArm;     // its hand and arm nodes, world
};
struct Seen
{
    Pose first, later;
};
Seen s_Seen;

Animator* AnimatorOf(const char* name)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    FindObjectsOfClass(kClassID_Animator, found, false);
    for (Object* object : found)
    {
        auto* animator = static_cast<Animator*>(object);
        GameObject* go = animator->GetGameObjectPtr();
        if (go != nullptr && std::strcmp(go->GetObjectName(), name) == 0)
            return animator;
    }
    return nullptr;
}

// The transform at the "/"-joined path of names below root, or null.
Transform* Below(Transform& root, const std::string& path)
{
    Transform* at = &root;
    std::stringstream names(path);
    std::string name;
    while (at != nullptr && std::getline(names, name, '/'))
    {
        Transform* next = nullptr;
        for (int i = 0; i < at->GetChildrenCount() && next == nullptr; ++i)
            if (name == at->GetChild(i)->GetObjectName())
                next = at->GetChild(i);
        at = next;
    }
    return at;
}

Vector3f At(const movanto::XForm& x)
{
    return Vector3f(x.t.x, x.t.y, x.t.z);
}

bool Look(Pose& pose)
{
    Animator* human = AnimatorOf(kStartHumanoid);
    Animator* robot = AnimatorOf(kStartRobot);
    if (human == nullptr || robot == nullptr)
        return false;
    pose.humanBound = human->IsBound() && human->IsHumanAvatar();
    pose.robotBound = robot->IsBound() && !robot->HasTransformHierarchy();
    auto* humanRoot = static_cast<Transform*>(human->GetGameObjectPtr()->FindTransform());
    const std::string arm = "Hips/Spine/Chest/LeftShoulder/LeftUpperArm/LeftLowerArm";
    Transform* forearm = Below(*humanRoot, arm);
    Transform* hand = Below(*humanRoot, arm + "/LeftHand");
    Transform* prop = Below(*humanRoot, std::string("Hips/") + kStartHumanoidProp);
    auto* robotRoot = static_cast<Transform*>(robot->GetGameObjectPtr()->FindTransform());
    Transform* robotHand = Below(*robotRoot, kStartRobotHand);
    if (forearm == nullptr || hand == nullptr || prop == nullptr || robotHand == nullptr)
        return false;
    pose.forearm = forearm->GetLocalPosition();
    pose.hand = hand->GetLocalPosition();
    pose.prop = prop->GetLocalPosition();
    pose.robotHand = robotHand->GetWorldPosition();
    movanto::SkeletonPose* temporary = nullptr;
    if (const movanto::SkeletonPose* skin = movanto::GetGlobalSkeletonPose(*robot, temporary))
    {
        pose.skinPose = skin->m_Count == 3;
        if (pose.skinPose)
        {
            pose.skinArm = At(skin->m_Transforms[1]);
            pose.skinHand = At(skin->m_Transforms[2]);
        }
    }
    movanto::ReleaseTemporaryPose(temporary);
    return true;
}

void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

class Rigs : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SetDataWriterOptions({kStartRigsOption});
        s_Run = &RunOnce(
            [](ClientRun& run) {
                ThenStartupDone(run);
                run.Then("the rigs posed", [](ClientRun&) { return Look(s_Seen.first) && s_Seen.first.humanBound; });
                // A quarter of a second of game time later: the clips have moved on.
                static double s_From = -1.0;
                run.Then("a quarter of a second on", [](ClientRun&) {
                    const double now = TimeManagerInstance()->GetTime();
                    if (s_From < 0.0)
                        s_From = now;
                    return now - s_From >= 0.25 && Look(s_Seen.later);
                });
            },
            kLimitSeconds);
    }
    static inline const RunResult* s_Run = nullptr;
};

TEST_F(Rigs, TheHumanoidsBonesTakeTheHumanPoseAndItsPropItsClip)
{
    ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error;
    EXPECT_TRUE(s_Run->failures.empty()) << ::testing::PrintToString(s_Run->failures);
    for (const Pose* pose : {&s_Seen.first, &s_Seen.later})
    {
        EXPECT_TRUE(pose->humanBound);
        // Stored at their parents' origins; the T-pose's forearm and hand offsets now.
        ExpectNear(pose->forearm, Vector3f(-0.3f, 0.0f, 0.0f), "the left forearm");
        ExpectNear(pose->hand, Vector3f(kStartHumanoidHandOffset, 0.0f, 0.0f), "the left hand");
        EXPECT_GE(pose->prop.x, 0.0f);
        EXPECT_LE(pose->prop.x, kStartHumanoidPropReach);
        EXPECT_EQ(pose->prop.y, 0.0f);
    }
    EXPECT_NE(s_Seen.first.prop.x, s_Seen.later.prop.x) << "the prop moves with the clip";
}

TEST_F(Rigs, TheGenericModelWithoutItsHierarchyMovesItsExposedHandWithItsSkinningPose)
{
    ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error;
    for (const Pose* pose : {&s_Seen.first, &s_Seen.later})
    {
        EXPECT_TRUE(pose->robotBound);
        ASSERT_TRUE(pose->skinPose) << "the skinning jobs get the generic pose";
        // The arm where the clip puts it right of the model, the hand 1 above it.
        EXPECT_GE(pose->skinArm.x, kStartRobotX);
        EXPECT_LE(pose->skinArm.x, kStartRobotX + kStartRobotReach);
        ExpectNear(pose->skinHand, pose->skinArm + Vector3f(0.0f, 1.0f, 0.0f), "the skinning pose's hand");
        ExpectNear(pose->robotHand, pose->skinHand, "the exposed hand");
    }
    EXPECT_NE(s_Seen.first.robotHand.x, s_Seen.later.robotHand.x) << "the hand moves with the arm";
}
} // namespace
} // namespace playthrough::rigs
