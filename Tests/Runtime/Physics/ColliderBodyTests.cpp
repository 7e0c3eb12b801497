/*
 * Builds small scenes of game objects, drives box colliders and rigid bodies through their engine
 * interface, and checks the effect on the PhysX actors and shapes behind them. Two aliases of the
 * same fixture, PhysicsScene, split the tests into the suites Colliders and Bodies without adding
 * state. Most tests read a shape or actor again after each setter, because a setter may replace
 * the shape it had. The two structs at the top write data in an older field layout, which the
 * loading tests read into present-day components. The animator and point velocity tests enter
 * through the message and module interfaces instead of the component's own methods.
 */
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"

#include <cmath>
#include <iterator>
#include <string>

namespace
{
// A box collider as version 1 stored it: half extents instead of the size.
struct OldBox
{
    bool m_Enabled = true;
    // Loaded as a size these values double: (0.5, 1, 2) becomes (1, 2, 4).
    Vector3f m_Extents{0.5f, 1.0f, 2.0f};
    Vector3f m_Center{1, 2, 3};
    static const char* GetTypeString() { return "BoxCollider"; }
    template <class T>
    void Transfer(T& transfer)
    {
        // The version has to be set along with the old field names, since it is what tells the
        // reader to convert half extents. The order of the calls below is the stored order.
        transfer.SetVersion(1);
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The switch before this takes less room than a float, so the vectors start on an aligned
        // position again.
        transfer.Align();
        transfer.Transfer(m_Extents, "m_Extents");
        transfer.Transfer(m_Center, "m_Center");
    }
};

// A body as version 1 stored it: one switch froze all rotations; and a broken mass.
struct OldBody
{
    // Below the smallest mass a body accepts, so loading it shows the clamp at work.
    float m_Mass = -4.0f;
    bool m_FreezeRotation = true;
    static const char* GetTypeString() { return "Rigidbody"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_FreezeRotation, "m_FreezeRotation");
    }
};

// Makes a component that belongs to no game object, so the fixture does not clean it up and the
// caller ends with DestroyObjectNow. The cast relies on T::kClassID naming T itself.
template <class T>
T* NewComponent()
{
    return static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

using Colliders = PhysicsScene;
using Bodies = PhysicsScene;

TEST_F(Colliders, ShapeHangsOnTheNearestActiveBody)
{
    // Make takes world positions, also for children: the child at (12, 3, 0) lies (2, 3, 0) from
    // this object, although its parent is at (12, 0, 0).
    GameObject& grand = Make("grand", nullptr, Vector3f(10, 0, 0));
    Rigidbody& outer = AddBody(grand, true);
    GameObject& parent = Make("parent", &TransformOf(grand), Vector3f(12, 0, 0));
    GameObject& child = Make("child", &TransformOf(parent), Vector3f(12, 3, 0));
    BoxCollider& box = AddBox(child, Vector3f(1, 1, 1), Vector3f(0, 0, 1));
    EXPECT_EQ(box.GetRigidbody(), &outer);
    EXPECT_EQ(box.GetShape()->getActor(), outer.GetActor());
    // The pose is relative to the body's actor, not to the collider's parent: (12 - 10, 3 - 0, 0)
    // plus the centre (0, 0, 1) gives (2, 3, 1).
    const physx::PxTransform local = box.GetShape()->getLocalPose();
    EXPECT_NEAR(local.p.x, 2.0f, 1e-5f);
    EXPECT_NEAR(local.p.y, 3.0f, 1e-5f);
    EXPECT_NEAR(local.p.z, 1.0f, 1e-5f) << "the centre is part of the local pose";

    // A body on the collider's own object wins; asked to ignore it, the shape goes one up.
    Rigidbody& own = AddBody(child, true);
    // The argument is the body to pass over while searching upwards; null rules none out.
    box.Create(nullptr);
    EXPECT_EQ(box.GetRigidbody(), &own);
    box.Create(&own);
    EXPECT_EQ(box.GetRigidbody(), &outer);

    // An inactive body is passed over.
    GameObject& lonely = Make("lonely", nullptr, Vector3f(0, 5, 0));
    BoxCollider& alone = AddBox(lonely, Vector3f(1, 1, 1), Vector3f(0, 0, 2));
    EXPECT_EQ(alone.GetRigidbody(), nullptr);
    physx::PxRigidActor* actor = alone.GetShape()->getActor();
    // With no body found the shape gets a static actor, and its null userData is how that actor
    // differs from one owned by a body. The centre goes into the actor's pose here: (0, 5, 0) +
    // (0, 0, 2) = (0, 5, 2).
    EXPECT_EQ(actor->getType(), physx::PxActorType::eRIGID_STATIC);
    EXPECT_EQ(actor->userData, nullptr);
    EXPECT_EQ(FromPx(actor->getGlobalPose().p), Vector3f(0, 5, 2)) << "a static actor sits at the centre";
}

TEST_F(Colliders, FilterWordsCarryLayerReceiversAndAddress)
{
    GameObject& go = Make("receiver", nullptr, Vector3f(), 5);
    AddReceiver(go, 1);
    BoxCollider& box = AddBox(go);
    const physx::PxFilterData simulation = box.GetShape()->getSimulationFilterData();
    const physx::PxFilterData query = box.GetShape()->getQueryFilterData();
    // The layer fills the low end of word0 and receivers add bits above it: 0x21C05 is 0x21C00
    // with layer 5. The object without receivers further down has the bare layer, 3.
    EXPECT_EQ(simulation.word0, 0x21C05u);
    EXPECT_EQ(query.word0, 0x21C05u);
    // The collider's address is split over two 32-bit words, the low half in word1 and the high
    // half in word3, so a query can get from a shape back to its collider.
    const uint64_t address = (static_cast<uint64_t>(query.word3) << 32) | query.word1;
    EXPECT_EQ(address, reinterpret_cast<uintptr_t>(&box));
    EXPECT_EQ(simulation.word2, 1u) << "a static actor";
    EXPECT_EQ(query.word2, 0u);

    GameObject& plain = Make("plain", nullptr, Vector3f(), 3);
    BoxCollider& later = AddBox(plain);
    EXPECT_EQ(later.GetShape()->getSimulationFilterData().word0, 3u);
    AddReceiver(plain, 2);
    // The shape already existed when the receiver arrived, so its words have to be refreshed in
    // place or by a rebuild. The layer part, 3, survives that, as the receiver bits survive the
    // layer change below.
    EXPECT_EQ(later.GetShape()->getSimulationFilterData().word0, 0x21403u) << "a new receiver updates the words";
    plain.SetLayer(9);
    EXPECT_EQ(later.GetShape()->getQueryFilterData().word0, 0x21409u) << "a layer change reaches both words";
}

TEST_F(Colliders, TriggerEnabledAndBounds)
{
    GameObject& go = Make("box", nullptr, Vector3f(1, 2, 3));
    BoxCollider& box = AddBox(go, Vector3f(2, 2, 2));
    // In PhysX's shape flags 11 is simulation (1), scene query (2) and visualization (8). A
    // trigger trades simulation for the trigger flag (4), as PhysX does not allow both on one
    // shape, and stays visible to queries.
    EXPECT_EQ(box.GetShape()->getFlags(), 11u);
    box.SetIsTrigger(true);
    EXPECT_EQ(box.GetShape()->getFlags(), 8u | 6u);
    box.SetIsTrigger(false);
    EXPECT_EQ(box.GetShape()->getFlags(), 11u);

    // Kept to compare addresses: a setter that rebuilt the shape for an unchanged value would most
    // likely give another pointer.
    physx::PxShape* shape = box.GetShape();
    box.SetEnabled(true);
    EXPECT_EQ(box.GetShape(), shape) << "the same value changes nothing";
    box.SetEnabled(false);
    EXPECT_EQ(box.GetShape(), nullptr);
    // Without a shape there is no box to measure, so the bounds shrink to a point at the object's
    // position.
    ColliderBounds bounds = box.GetBounds();
    EXPECT_EQ(bounds.center, Vector3f(1, 2, 3));
    EXPECT_EQ(bounds.extents, Vector3f(0, 0, 0));
    box.SetEnabled(true);
    ASSERT_NE(box.GetShape(), nullptr);
    bounds = box.GetBounds();
    EXPECT_EQ(bounds.center, Vector3f(1, 2, 3));
    // Extents are half the size, 2 / 2 = 1 per axis.
    EXPECT_EQ(bounds.extents, Vector3f(1, 1, 1));
    EXPECT_FALSE(box.IsIgnoring(&box));
}

TEST_F(Colliders, ScaleAndCentreChangesMoveTheStaticBox)
{
    GameObject& go = Make("box", nullptr, Vector3f(0, 0, 0));
    BoxCollider& box = AddBox(go, Vector3f(1, 1, 1), Vector3f(1, 0, 0));
    // Scale reaches both the geometry and the centre: the half extent is 1 * 2 / 2 = 1 and the
    // centre moves from 1 to 1 * 2 = 2. As the actor is static, the centre shows in its global
    // pose.
    TransformOf(go).SetLocalScale(Vector3f(2, 2, 2));
    physx::PxBoxGeometry geometry;
    box.GetShape()->getBoxGeometry(geometry);
    EXPECT_EQ(FromPx(geometry.halfExtents), Vector3f(1, 1, 1));
    EXPECT_EQ(FromPx(box.GetShape()->getActor()->getGlobalPose().p), Vector3f(2, 0, 0));
    box.SetCenter(Vector3f(0, 1, 0));
    EXPECT_EQ(FromPx(box.GetShape()->getActor()->getGlobalPose().p), Vector3f(0, 2, 0));

    // The scale of 2 still applies: |-3| * 2 / 2 = 3. PhysX needs positive half extents, so the
    // sign must go before the geometry is set.
    box.SetSize(Vector3f(-3, 1, 1));
    box.GetShape()->getBoxGeometry(geometry);
    EXPECT_EQ(geometry.halfExtents.x, 3.0f) << "a negative size gives the box of its absolute value";
}

TEST_F(Colliders, VersionOneExtentsLoadAsSize)
{
    BoxCollider* box = NewComponent<BoxCollider>();
    // Fields that the old layout does not carry keep the values set here.
    box->ResetToDefaults();
    OldBox old;
    ReadOldLayout(*box, old);
    EXPECT_EQ(box->GetSize(), Vector3f(1, 2, 4));
    EXPECT_EQ(box->GetCenter(), Vector3f(1, 2, 3));
    DestroyObjectNow(box);
}

TEST_F(Colliders, ABoxAddedFromCodeWrapsWhatItsObjectDraws)
{
    // Per drawn-object case: the fitted box, in the object's own space; the unit box when nothing is drawn.
    const struct
    {
        Vector3f size, center;
    } expected[] = {{{1, 1, 1}, {0, 0, 0}}, {{2, 4, 6}, {0, 0, 0}}, {{1, 0.5f, 0}, {1, -2, 0.5f}},
                    {{2, 4, 6}, {1, 0, 0}}, {{1, 1, 1}, {0, 0, 0}}};
    // Rows are paired with the drawn-object cases by index, so a case added in the test support
    // must get its row here.
    static_assert(std::size(expected) == std::size(kDrawnObjectCases));
    auto near = [](const Vector3f& a, const Vector3f& b) {
        return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
    };
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const DrawnObjectCase& c = kDrawnObjectCases[i];
        const Vector3f& size = expected[i].size;
        const Vector3f& center = expected[i].center;
        GameObject& go = MakeDrawnObject(c, Vector3f(5, 0, 0));
        std::string error;
        // Nothing sets a size or centre between this call and the checks, so what they read is the
        // fit made while the component was added.
        auto* box = static_cast<BoxCollider*>(AddComponent(go, kClassID_BoxCollider, nullptr, &error));
        ASSERT_NE(box, nullptr) << error;
        EXPECT_TRUE(near(box->GetSize(), size)) << c.why;
        EXPECT_TRUE(near(box->GetCenter(), center)) << c.why;
        ASSERT_NE(box->GetShape(), nullptr) << c.why;
        physx::PxBoxGeometry geometry;
        box->GetShape()->getBoxGeometry(geometry);
        // The fitted size is in the object's space and the kit's box in world units. A size of 4
        // under a scale of -2 would give 2 * 4 * 0.5 = 4: the absolute value keeps a mirrored
        // object's box positive.
        EXPECT_NEAR(geometry.halfExtents.y, std::fabs(c.scale.y) * size.y * 0.5f, 1e-4f) << c.why << ": the kit's box";
        EXPECT_TRUE(near(FromPx(box->GetShape()->getActor()->getGlobalPose().p), TransformOf(go).TransformPoint(center)))
            << c.why << ": the kit's box sits on the fitted centre";

        // No expected row holds a 7, so a reset that left the fields alone would fail the check.
        box->SetSize(Vector3f(7, 7, 7));
        box->SetCenter(Vector3f(7, 7, 7));
        box->ResetWithScriptCallback();
        EXPECT_TRUE(near(box->GetSize(), size) && near(box->GetCenter(), center)) << c.why << ": a reset fits again";
    }
}

TEST_F(Bodies, MassIsClampedAndRotationsMustBeUnit)
{
    GameObject& go = Make("body");
    Rigidbody& body = AddBody(go);
    // The accepted range is 1e-7 to 1e9. Zero and negative masses both end at the lower bound, and
    // a value inside the range is stored exactly.
    const std::pair<float, float> masses[] = {{0.0f, 1e-7f}, {5e9f, 1e9f}, {-3.0f, 1e-7f}, {2.5f, 2.5f}};
    for (const auto& [given, stored] : masses)
    {
        body.SetMass(given);
        EXPECT_EQ(body.GetMass(), stored) << given;
    }

    const Quaternionf before = body.GetRotation();
    LogRecorder log;
    // One quaternion has length 2, the other is NaN, which needs its own case because comparisons
    // with NaN are false and can slip past a plain length test. Both setters must refuse and leave
    // the rotation as it was.
    body.MoveRotation(Quaternionf(0, 0, 0, 2));
    body.SetRotation(Quaternionf(NAN, 0, 0, 1));
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Rotation quaternions must be unit length.");
    EXPECT_EQ(log.Entries()[0].instanceId, body.GetInstanceID());
    EXPECT_EQ(body.GetRotation(), before);

    // One zero coordinate is enough for the message. The recorder still holds the two rotation
    // entries, hence index 2.
    body.SetInertiaTensor(Vector3f(1, 0, 1));
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[2].message, "Inertia tensor must be larger then zero in all coordinates.");
    EXPECT_FALSE(body.GetAutomaticMassProperties());
}

TEST_F(Bodies, FrozenRotationsZeroInertiaAndSpin)
{
    GameObject& go = Make("spinner");
    Rigidbody& body = AddBody(go);
    AddBox(go, Vector3f(1, 2, 3));
    body.SetAngularVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(body.GetAngularVelocity(), Vector3f(1, 2, 3));
    // Shown to be above zero first, so that the zeros after freezing can only come from the
    // constraint.
    physx::PxVec3 inertia = body.GetActor()->getMassSpaceInertiaTensor();
    EXPECT_GT(inertia.minElement(), 0.0f);

    body.SetConstraints(Rigidbody::kFreezeRotation);
    inertia = body.GetActor()->getMassSpaceInertiaTensor();
    // PhysX takes zero inertia as infinite, so torque cannot turn the body about such an axis.
    // Freezing also has to clear the spin the body already had, as checked next.
    EXPECT_EQ(FromPx(inertia), Vector3f(0, 0, 0));
    EXPECT_EQ(body.GetAngularVelocity(), Vector3f(0, 0, 0));
    body.SetAngularVelocity(Vector3f(4, 5, 6));
    EXPECT_EQ(body.GetAngularVelocity(), Vector3f(0, 0, 0)) << "frozen axes take no spin";
}

TEST_F(Bodies, TriggerOnlyBodyHasItsMassAtTheOrigin)
{
    GameObject& go = Make("ghost");
    Rigidbody& body = AddBody(go);
    BoxCollider& box = AddBox(go, Vector3f(1, 1, 1), Vector3f(3, 0, 0));
    EXPECT_NEAR(body.GetActor()->getCMassLocalPose().p.x, 3.0f, 1e-5f);
    // Trigger shapes carry no mass. With its only box turned into one the body has nothing to
    // compute from, and falls back to a centre of mass at its origin, away from x = 3, and a unit
    // inertia.
    box.SetIsTrigger(true);
    EXPECT_EQ(FromPx(body.GetActor()->getCMassLocalPose().p), Vector3f(0, 0, 0));
    EXPECT_EQ(FromPx(body.GetActor()->getMassSpaceInertiaTensor()), Vector3f(1, 1, 1));
}

TEST_F(Bodies, OlderDataAndBrokenMassesLoadClamped)
{
    Rigidbody* body = NewComponent<Rigidbody>();
    OldBody old;
    ReadOldLayout(*body, old);
    // The single old switch widens to the mask that freezes all three rotations.
    EXPECT_EQ(body->GetConstraints(), Rigidbody::kFreezeRotation);
    body->CheckConsistency();
    EXPECT_EQ(body->GetMass(), Rigidbody::kMinimumMass);
    DestroyObjectNow(body);
}

TEST_F(Bodies, KinematicSwitchRebuildsTheShapesAndWakes)
{
    GameObject& go = Make("switch");
    Rigidbody& body = AddBody(go, true);
    GameObject& child = Make("child", &TransformOf(go));
    BoxCollider& box = AddBox(child);
    EXPECT_EQ(box.GetShape()->getSimulationFilterData().word2, 2u) << "a dynamic actor";
    EXPECT_TRUE(body.GetActor()->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC);
    // The box sits on a child, so the change has to reach shapes below the body's own object, and
    // they must still find this body afterwards.
    body.SetIsKinematic(false);
    EXPECT_FALSE(body.GetIsKinematic());
    EXPECT_FALSE(body.IsSleeping());
    EXPECT_EQ(box.GetRigidbody(), &body);

    body.SetCollisionDetectionMode(2);
    // 14 is the earlier 2 plus the bits 4 and 8; switching off collision detection then adds 0x10,
    // giving 0x1E. Earlier bits must survive each change.
    EXPECT_EQ(box.GetShape()->getSimulationFilterData().word2, 14u);
    EXPECT_TRUE(body.GetActor()->getRigidBodyFlags() & physx::PxRigidBodyFlag::eENABLE_CCD);
    body.SetDetectCollisions(false);
    EXPECT_EQ(box.GetShape()->getSimulationFilterData().word2, 0x1Eu);
}

TEST_F(Bodies, ForcesReachOnlyMovingBodies)
{
    GameObject& go = Make("pushed");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    body.SetMass(2.0f);
    // Modes 2 and 5 ignore mass for the caller, so the body multiplies by its mass of 2 before
    // handing over: 1 * 2 = 2 as an impulse and as a force. The zero impulse adds nothing.
    body.AddForce(Vector3f(0, 0, 0), 1);
    body.AddForce(Vector3f(1, 0, 0), 2);
    body.AddForce(Vector3f(0, 1, 0), 5);
    EXPECT_EQ(FromPx(body.GetActor()->getAccumulatedImpulse()), Vector3f(2, 0, 0)) << "velocity change x mass";
    EXPECT_EQ(FromPx(body.GetActor()->getAccumulatedForce()), Vector3f(0, 2, 0)) << "acceleration x mass";
    body.SetIsKinematic(true);
    body.AddForce(Vector3f(5, 5, 5), 0);
    // The force given while kinematic is dropped, and what had gathered before stays.
    EXPECT_EQ(FromPx(body.GetActor()->getAccumulatedForce()), Vector3f(0, 2, 0));
}

TEST_F(Bodies, AnAnimatorsRootMotionIsTakenOverByTheBody)
{
    PhysicsTestClock clock; // frame steps of 0.02 s
    const float s = std::sqrt(0.5f);
    // A quarter turn uses the sine and cosine of the half angle, 45 degrees, which are both the
    // square root of 0.5.
    const Quaternionf turned(0.0f, s, 0.0f, s); // the target: a quarter turn about y
    const Quaternionf tipped(0.0f, 0.0f, s, s);   // a quarter turn about z
    struct Case
    {
        const char* why;
        bool kinematic;
        bool bodyTipped; // the body a quarter turn about z before
        float weight;    // the record's gravity weight
        bool handledBefore;
        Vector3f velocity; // expected after (the body falls at (0, -3, 0) before)
        Vector3f force;    // the share of gravity cancelled
    };
    // The step (0.5, -0.25, 0.1) over 0.02 s is (25, -12.5, 5). Weight 1 replaces its part along
    // the body's up with the body's own fall. Tipped, up is (-1, 0, 0), so x goes from 25 to the
    // fall's share along x, which is 0, and y keeps -12.5.
    const Case cases[] = {
        {"dynamic, weight 0: the step over the frame time", false, false, 0.0f, false, {25, -12.5f, 5}, {0, 9.81f, 0}},
        {"dynamic, weight 1: its own fall kept", false, false, 1.0f, false, {25, -3, 5}, {0, 0, 0}},
        {"dynamic, tipped: the fall kept along its own up", false, true, 1.0f, false, {0, -12.5f, 5}, {0, 0, 0}},
        {"already handled: untouched", false, false, 0.0f, true, {0, -3, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        GameObject& go = Make(c.why, nullptr, Vector3f(1, 2, 3));
        if (c.bodyTipped)
            TransformOf(go).SetWorldRotation(tipped);
        Rigidbody& body = AddBody(go, c.kinematic);
        AddBox(go);
        body.SetVelocity(Vector3f(0, -3, 0));
        // The rotation is the target to reach, not a turn to add. The last field tells the body
        // whether someone else already used the motion.
        AnimatorMoveRecord record{{0.5f, -0.25f, 0.1f}, {turned.x, turned.y, turned.z, turned.w}, c.weight,
                                  c.handledBefore ? 1 : 0};
        SendAnimatorMove(go, record);
        EXPECT_EQ(record.handled, 1);
        const Vector3f velocity = body.GetVelocity();
        EXPECT_NEAR(velocity.x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(velocity.y, c.velocity.y, 1e-3f);
        EXPECT_NEAR(velocity.z, c.velocity.z, 1e-3f);
        const Vector3f force = FromPx(body.GetActor()->getAccumulatedForce());
        EXPECT_NEAR(force.y, c.force.y, 1e-3f);
        const Quaternionf rotation = body.GetRotation();
        // A quaternion and its negative are the same rotation, so only the size of y counts.
        EXPECT_NEAR(std::fabs(rotation.y), c.handledBefore ? 0.0f : s, 1e-4f) << "turned to the target";
        DestroyObjectImmediateChecked(&go, 0);
        // The object just destroyed is the last one in the fixture's list; left there, it would be
        // destroyed a second time at tear-down.
        m_Objects.pop_back();
    }

    // A kinematic body is placed by the step.
    GameObject& go = Make("kinematic", nullptr, Vector3f(1, 2, 3));
    Rigidbody& body = AddBody(go, true);
    AddBox(go);
    AnimatorMoveRecord record{{0.5f, -0.25f, 0.1f}, {turned.x, turned.y, turned.z, turned.w}, 0.0f, 0};
    SendAnimatorMove(go, record);
    EXPECT_EQ(record.handled, 1);
    // The step is added to the position with no division by time: (1 + 0.5, 2 - 0.25, 3 + 0.1).
    const Vector3f at = body.GetPosition();
    EXPECT_NEAR(at.x, 1.5f, 1e-4f);
    EXPECT_NEAR(at.y, 1.75f, 1e-4f);
    EXPECT_NEAR(at.z, 3.1f, 1e-4f);
    EXPECT_NEAR(body.GetRotation().y, s, 1e-4f);
}

TEST_F(Bodies, DestroyingABodyMovesItsCollidersToStaticActors)
{
    GameObject& go = Make("carrier", nullptr, Vector3f(4, 0, 0));
    Rigidbody& body = AddBody(go, true);
    GameObject& child = Make("child", &TransformOf(go), Vector3f(4, 1, 0));
    BoxCollider& box = AddBox(child);
    ASSERT_EQ(box.GetRigidbody(), &body);
    // Only the component goes; its object and the child live on. The shape hung on the body's
    // actor, so the box needs a new shape on a static actor at its own world position, (4, 1, 0).
    DestroyObjectImmediateChecked(&body, 0);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetRigidbody(), nullptr);
    EXPECT_EQ(FromPx(box.GetShape()->getActor()->getGlobalPose().p), Vector3f(4, 1, 0));
}

TEST_F(Bodies, PointVelocityAddsTheSpinAboutTheWorldCentreOfMass)
{
    GameObject& go = Make("wheel");
    TransformOf(go).SetLocalPosition(Vector3f(10, 0, 0));
    Rigidbody& body = AddBody(go);
    AddBox(go, Vector3f(1, 1, 1), Vector3f(3, 0, 0)); // centre of mass at world (13, 0, 0)
    body.SetVelocity(Vector3f(1, 0, 0));
    body.SetAngularVelocity(Vector3f(0, 0, 2));
    const struct
    {
        Vector3f point, velocity;
    } cases[] = {
        {{13, 0, 0}, {1, 0, 0}},  // at the centre only the linear part
        {{13, 1, 0}, {-1, 0, 0}}, // (0,0,2) x (0,1,0) = (-2,0,0)
        {{14, 0, 0}, {1, 2, 0}},  // (0,0,2) x (1,0,0) = (0,2,0)
    };
    const IPhysics* physics = PhysicsInterface();
    ASSERT_NE(physics, nullptr) << "the kit publishes the physics module";
    for (const auto& c : cases)
    {
        Vector3f velocity;
        // The result is v + w x (p - c), with c the world centre of mass. Taking the object's
        // origin at x = 10 instead would turn the first row into (1, 6, 0).
        ASSERT_TRUE(physics->GetRigidbodyPointVelocity(go, c.point, velocity));
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(velocity[axis], c.velocity[axis], 1e-5f) << c.point[0] << "," << c.point[1] << " axis " << axis;
    }
    // The sevens show that a failed call, here for an object with no body, does not write its
    // output.
    Vector3f untouched(7, 7, 7);
    EXPECT_FALSE(physics->GetRigidbodyPointVelocity(Make("still"), Vector3f(), untouched));
    EXPECT_EQ(untouched, Vector3f(7, 7, 7));
}
