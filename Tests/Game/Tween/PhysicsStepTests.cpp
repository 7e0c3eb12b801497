// Which engine message steps a tween: the fixed update when its object has a rigid body (the body
// is moved, the transform left to the physics step), the frame update otherwise.
#include "Tests/Game/Tween/TweenTestSupport.h"

#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/Managers/UpdateManager.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Runtime/Physics/PhysicsManagers.h"

using namespace tween_test;

namespace
{
// Rigid bodies and their scene must be known before the test programme's engine starts.
const bool s_PhysicsPublished = (PublishPhysicsClasses(), true);
constexpr int kPhysicsManagerSlot = 9;

class PhysicsSteps : public TweenWorld
{
protected:
    void SetUp() override
    {
        TweenWorld::SetUp();
        (void)s_PhysicsPublished;
        RegisterPhysicsInternalCalls();
        m_Physics = CreateObjectOfClass(kClassID_PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault);
        SetGameManagerAt(kPhysicsManagerSlot, m_Physics);
    }
    void TearDown() override
    {
        TweenWorld::TearDown();
        SetGameManagerAt(kPhysicsManagerSlot, nullptr);
        DestroyObjectNow(m_Physics);
    }

    ::Object* m_Physics = nullptr;
};

TEST_F(PhysicsSteps, ATweenOnARigidBodyStepsOnlyInTheFixedUpdate)
{
    struct Case
    {
        const char* name;
        bool rigidBody;
        bool stepsInUpdate, stepsInFixedUpdate;
    } cases[] = {
        {"with a rigid body", true, false, true},
        {"without one", false, true, false},
    };
    for (const Case& c : cases)
    {
        GO go = MakeObject(c.name);
        if (c.rigidBody)
        {
            rt::Ref<OlvexEngine::Rigidbody> body = go->AddComponent<OlvexEngine::Rigidbody>();
            ASSERT_TRUE(body) << c.name;
            body->set_useGravity(false);
            body->set_isKinematic(true);
        }
        rt::Ref<HashTween> tween = Launch(
            go, Args({S("goalPosition"), B(Vector3(8, 0, 0)), S("duration"), B(1.0f), S("easing"), B(EaseCurve::Linear)}),
            TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
        ASSERT_TRUE(tween) << c.name;
        Frames(2); // started and stepped once by whichever message steps it
        EXPECT_EQ(tween->usesPhysics, c.rigidBody) << c.name;
        const float before = tween->progress;
        ASSERT_GT(before, 0.0f) << c.name;

        s_Now += kStep;
        m_Time->Update();
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
        const float afterUpdate = tween->progress;
        EXPECT_EQ(afterUpdate > before, c.stepsInUpdate) << c.name;

        GetFixedBehaviourManager().Update();
        EXPECT_EQ(tween->progress > afterUpdate, c.stepsInFixedUpdate) << c.name;
        if (c.rigidBody)
        {
            EXPECT_EQ(go->get_transform()->get_position().x, 0.0f) << "the body is moved, not the transform";
        }
    }
}
} // namespace
