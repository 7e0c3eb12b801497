/*
 * Casts rays through the managed physics API and drives collider and rigidbody wrappers, then
 * compares the outcome with the engine objects behind them. The tests build their scenes with the
 * fixture's Make, AddBox and AddBody helpers, and Wrapper fetches the managed object that belongs
 * to an engine component. Some checks go through the OlvexEngine classes, others call
 * PhysicsNatives directly to see how the internal entry points treat raw pointers, null and very
 * short directions.
 */
#include "Platform/Ravlet/Exception.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

#include <cmath>

namespace
{
using OlvexEngine::QueryTriggerInteraction;
using OlvexEngine::Vector3;

// The ray starts at z 10 and looks along -z, so a box of zero depth at z 0 is met after a distance
// of exactly 10.
OlvexEngine::Ray Down(float x, float y)
{
    OlvexEngine::Ray ray;
    ray.origin = Vector3(x, y, 10);
    ray.direction = Vector3(0, 0, -1);
    return ray;
}

// T may be a base of the wrapper's own class: the raycast test asks for Collider although the
// component is a BoxCollider.
template <class T>
T* Wrapper(Object& object)
{
    return rt::CastObject<T>(ManagedWrapperOf(&object));
}
} // namespace

using ManagedPhysics = PhysicsScene;

TEST_F(ManagedPhysics, PanelMovedByItsTransformIsHitThereInTheSameFrame)
{
    GameObject& panel = Make("panel");
    AddBody(panel, true);
    GameObject& left = Make("left", &TransformOf(panel), Vector3f(-1, 0, 0));
    GameObject& right = Make("right", &TransformOf(panel), Vector3f(1, 0, 0));
    BoxCollider& leftBox = AddBox(left, Vector3f(1, 1, 0));
    BoxCollider& rightBox = AddBox(right, Vector3f(1, 1, 0));
    // The right button sits on top of the left one's spot once the panel moves.
    TransformOf(panel).SetWorldPosition(Vector3f(20, 5, 0));

    // No physics step runs between the move and this cast, so the query must already see the new
    // pose. With the panel at x 20, the right box stands at 21 and the left one at 19.
    rt::Ref<rt::Array<OlvexEngine::RaycastHit>> hits = OlvexEngine::Physics::RaycastAll(Down(21, 5), INFINITY, -1);
    ASSERT_EQ(hits->Length(), 1);
    OlvexEngine::RaycastHit hit = (*hits)[0];
    EXPECT_EQ(hit.get_collider().get(), Wrapper<OlvexEngine::Collider>(rightBox));
    EXPECT_TRUE(rt::IsInstanceOf(hit.collider, rt::ClassOf<OlvexEngine::BoxCollider>())) << "the wrapper of its own class";
    EXPECT_NEAR(hit.get_point().x, 21.0f, 1e-5f);
    EXPECT_NEAR(hit.distance, 10.0f, 1e-5f);
    EXPECT_EQ(hit.faceIndex, -1);

    OlvexEngine::RaycastHit single{};
    ASSERT_TRUE(OlvexEngine::Physics::Raycast(Down(19, 5), single, INFINITY, -1));
    EXPECT_EQ(single.collider, Wrapper<OlvexEngine::Collider>(leftBox));
    // Before the move the left box stood at x -1, y 0; a stale pose would still answer here.
    EXPECT_TRUE(OlvexEngine::Physics::RaycastAll(Down(-1, 0), INFINITY, -1)->Length() == 0) << "not at the old place";
}

TEST_F(ManagedPhysics, DegenerateDirectionsCastNothing)
{
    MakeBox("box", Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        float length;
        bool cast;
    };
    // The limit sits just above 1e-5: that length still counts as no direction, while 1.01e-5 is
    // enough to cast.
    const Case cases[] = {{0.0f, false}, {1e-5f, false}, {1.01e-5f, true}, {3.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        Vector3 origin(0, 0, 5), direction(0, 0, -c.length);
        EXPECT_EQ(PhysicsNatives::RaycastAll(&origin, &direction, INFINITY, -1, 0)->Length(), c.cast ? 1 : 0);
        OlvexEngine::RaycastHit hit{};
        // A non-null marker that the test does not dereference. It makes the clearing of the
        // collider visible, as 77 does for a distance that must stay untouched on a miss.
        hit.collider = reinterpret_cast<OlvexEngine::Collider*>(&hit);
        hit.distance = 77.0f;
        EXPECT_EQ(PhysicsNatives::InternalRaycast(&origin, &direction, &hit, INFINITY, -1, 0), c.cast);
        if (!c.cast)
        {
            EXPECT_EQ(hit.collider, nullptr) << "the collider is cleared first";
            EXPECT_EQ(hit.distance, 77.0f) << "the rest stays";
        }
        else
            EXPECT_NEAR(hit.distance, 4.5f, 1e-5f) << "the direction is normalised";
    }
}

TEST_F(ManagedPhysics, ComponentMembersReachTheEngine)
{
    GameObject& go = Make("widget");
    BoxCollider& box = AddBox(go);
    Rigidbody& body = AddBody(go);
    auto* managedBox = Wrapper<OlvexEngine::BoxCollider>(box);
    auto* managedBody = Wrapper<OlvexEngine::Rigidbody>(body);
    ASSERT_NE(managedBox, nullptr);
    ASSERT_NE(managedBody, nullptr);

    managedBox->set_center(Vector3(1, 2, 3));
    EXPECT_EQ(box.GetCenter(), Vector3f(1, 2, 3));
    const Vector3 center = managedBox->get_center();
    EXPECT_EQ(center.x, 1.0f);
    EXPECT_EQ(center.z, 3.0f);
    managedBox->set_size(Vector3(2, 2, 2));
    EXPECT_EQ(box.GetSize(), Vector3f(2, 2, 2));
    managedBox->set_enabled(false);
    EXPECT_FALSE(managedBox->get_enabled());
    // Disabling takes the shape away from the engine collider, so the switch shows up as a null
    // shape and not merely as a flag.
    EXPECT_EQ(box.GetShape(), nullptr);
    managedBox->set_enabled(true);
    managedBox->set_isTrigger(true);
    EXPECT_TRUE(box.GetIsTrigger());

    managedBody->set_isKinematic(true);
    EXPECT_TRUE(body.GetIsKinematic());
    managedBody->set_useGravity(false);
    EXPECT_FALSE(body.GetUseGravity());
    managedBody->MovePosition(Vector3(4, 0, 0));
    physx::PxTransform target;
    // PhysX reports a kinematic target only for a kinematic actor that has been given one, so
    // set_isKinematic has to come before MovePosition.
    ASSERT_TRUE(body.GetActor()->getKinematicTarget(target));
    EXPECT_EQ(target.p.x, 4.0f);
    // Created just before the call under test, so the expected list holds the message of the
    // length-2 quaternion alone.
    LogRecorder log;
    managedBody->MoveRotation(OlvexEngine::Quaternion(0, 0, 0, 2));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Rotation quaternions must be unit length."});
}

TEST_F(ManagedPhysics, DestroyedTargetsRaiseNullReference)
{
    GameObject& go = Make("gone");
    BoxCollider& box = AddBox(go);
    auto* managedBox = Wrapper<OlvexEngine::BoxCollider>(box);
    // The managed wrapper outlives the engine component here. A call through it must raise a null
    // reference instead of reaching the destroyed object, and a null receiver must end the same
    // way.
    DestroyObjectImmediateChecked(&box, 0);
    EXPECT_TRUE(RaisesNullReference([&] { managedBox->set_center(Vector3(1, 1, 1)); }));
    EXPECT_TRUE(RaisesNullReference([] { PhysicsNatives::ColliderGetEnabled(nullptr); }));
}
