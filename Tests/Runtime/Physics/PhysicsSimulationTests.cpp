// The fixed step: the filter shader, reports delivered as messages (injected through the kit's
// report hook, as the kit solves no contacts), write-back, interpolation and the module interface.
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"

#include "Platform/Ravlet/Collector.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics/PhysicsExtensionHooks.h"
#include "Runtime/Physics/PhysicsKitAdapters.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/TimeManager.h"

#include <cmath>
#include <string>

namespace
{
// A component that records the trigger and collision messages its game object receives, with
// the message's argument; it asks for the messages its interest mask names (bit 9: trigger stay).
struct Received
{
    std::string message;
    // The receiver's own game object, not the one it touched; MessagesAt filters on it.
    GameObject* at;
    Collider* other;           // trigger messages
    // Copied by value in Record, so it can still be inspected after the step that delivered it.
    CollisionRecord record;    // collision messages, as the receiver got them
};
// One list for all probes in delivery order, so tests can check which side was told first.
std::vector<Received> s_Received;
// Runs inside the message handler, while delivery is still under way. It is a plain function
// pointer, so a lambda assigned to it cannot capture anything.
void (*s_OnReceived)(Component& receiver) = nullptr;

class ContactProbe : public Component
{
public:
    // Handlers and creation are looked up by class ID, so in this test program the audio
    // listener's ID produces a ContactProbe.
    static constexpr int kClassID = kClassID_AudioListener;
    ContactProbe(int label, ObjectCreationMode mode) : Component(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    // Changing interest later has no effect by itself: the game object must rebuild its mask with
    // UpdateMessageMask.
    int MessageMaskOfInterest() const override { return interest; }
    int interest = 0;

    static void Record(Object* receiver, int32_t messageID, MessageData& data)
    {
        Component& component = *static_cast<Component*>(receiver);
        Received entry{GetMessageHandlerTable().GetMessageName(messageID), component.GetGameObjectPtr(), nullptr, {}};
        // The type tells which argument is valid. Collision messages carry a pointer to a record,
        // trigger messages a collider, and the unused member of the entry stays empty.
        if (data.type == kMessageDataCollision)
            entry.record = *static_cast<CollisionRecord*>(data.recordValue);
        else
            entry.other = static_cast<Collider*>(data.objectValue);
        // Stored before the hook runs, so the message is on record whatever the hook does.
        s_Received.push_back(entry);
        if (s_OnReceived != nullptr)
            s_OnReceived(component);
    }
    static void RegisterHandlers()
    {
        for (MessageIdentifier* message : {&kOnCollisionEnter, &kOnCollisionStay, &kOnCollisionExit})
            RegisterMessageHandler(kClassID, *message, &Record, kMessageDataCollision);
        // Trigger messages are registered with the collider's class ID as their argument type,
        // which leads Record into its second branch.
        for (MessageIdentifier* message : {&kOnTriggerEnter, &kOnTriggerStay, &kOnTriggerExit})
            RegisterMessageHandler(kClassID, *message, &Record, kClassID_Collider);
    }
};

// The bool exists only so that its initialiser publishes the probe class during static
// initialisation, before any test adds one.
const bool s_ProbePublished = [] {
    PublishClassCallbacks(ContactProbe::kClassID, &ProduceObject<ContactProbe>, sizeof(ContactProbe), nullptr,
                          &ContactProbe::RegisterHandlers, nullptr);
    return true;
}();

std::vector<std::string> MessagesAt(const GameObject& go)
{
    std::vector<std::string> names;
    for (const Received& r : s_Received)
        if (r.at == &go)
            names.push_back(r.message);
    return names;
}

class Simulation : public PhysicsScene
{
protected:
    void SetUp() override
    {
        PhysicsScene::SetUp();
        // Managers other tests made and destroyed took the scene's event callback with them.
        GetPhysicsScene()->setSimulationEventCallback(&GetPhysicsManager());
        // The list and the hook are globals, so leftovers from an earlier test would be counted
        // here.
        s_Received.clear();
        s_OnReceived = nullptr;
    }
    void TearDown() override
    {
        // The hook goes first so that it cannot run while the base class takes the objects down.
        // The list is emptied last, because its entries hold raw pointers to those objects and
        // anything recorded on the way must go too.
        s_OnReceived = nullptr;
        PhysicsScene::TearDown();
        s_Received.clear();
    }
    // Adds a probe and returns it. Enter and exit messages arrive even with an interest of 0; the
    // mask matters for the stay messages.
    ContactProbe& Listen(GameObject& go, int interest = 0)
    {
        std::string error;
        ContactProbe* probe = static_cast<ContactProbe*>(AddComponent(go, ContactProbe::kClassID, nullptr, &error));
        EXPECT_NE(probe, nullptr) << error;
        probe->interest = interest;
        // The probe answers with its new interest only when asked again, so the object's mask is
        // rebuilt after the assignment.
        go.UpdateMessageMask();
        return *probe;
    }
    // A body whose pose only the test changes.
    Rigidbody& AddFloatingBody(GameObject& go, bool kinematic = false)
    {
        Rigidbody& body = AddBody(go, kinematic);
        body.SetUseGravity(false);
        return body;
    }
    // Only queues the report: nothing is delivered until the next Step. The report names raw
    // shapes, so a collider destroyed in between leaves it naming a freed one.
    void InjectTrigger(Collider& trigger, Collider& other, int status)
    {
        physx::PxTriggerPair pair;
        pair.triggerShape = trigger.GetShape();
        pair.triggerActor = trigger.GetShape()->getActor();
        pair.otherShape = other.GetShape();
        pair.otherActor = other.GetShape()->getActor();
        pair.status = static_cast<physx::PxU16>(status);
        GetPhysicsScene()->queueTriggerReport(pair);
    }
    void Step() { GetPhysicsManager().FixedUpdate(); }
    // One frame of the clock as the player loop runs it: the frame clock, then the due fixed
    // steps; answers how many ran.
    int Frame(PhysicsTestClock& clock, double seconds)
    {
        // The test clock is static and shared; moving it before Update is what gives the frame its
        // length.
        PhysicsTestClock::now += seconds;
        clock.time->Update();
        int steps = 0;
        // StepFixedTime advances the fixed clock when a step is due and answers false when none is
        // left, so each physics step runs with its own fixed time.
        for (; clock.time->StepFixedTime(); ++steps)
            Step();
        return steps;
    }
    // The first frame after a reset advances nothing and the second one pause step: after these
    // the clock runs on its real deltas (time 0.02, one step done).
    void Prime(PhysicsTestClock& clock)
    {
        // ASSERT macros need a function that returns void. A failure ends only Prime, not the test
        // that called it.
        Frame(clock, 0.0);
        ASSERT_EQ(Frame(clock, 0.0), 1);
    }
};

// --- filter -------------------------------------------------------------------------------------

TEST_F(Simulation, FilterShaderDecidesSuppressionAndPairFlags)
{
    PhysicsManager& manager = GetPhysicsManager();
    manager.SetIgnoreLayerCollision(3, 5, true);
    BoxCollider& a = MakeBox("a", Vector3f(), Vector3f(1, 1, 1));
    BoxCollider& b = MakeBox("b", Vector3f(3, 0, 0), Vector3f(1, 1, 1));
    a.IgnoreCollision(&b, true);
    auto words = [](const Collider& c) { return c.GetShape()->getSimulationFilterData(); };
    // Read after IgnoreCollision, since the filter words must already carry what the shader uses
    // to recognise the ignoring pair.
    const physx::PxFilterData ignoringPairA = words(a), ignoringPairB = words(b);

    const physx::PxU32 trigger = physx::PxFilterObjectFlag::eTRIGGER;
    struct Case
    {
        const char* why;
        // Word 0 holds the layer in its low bits and the report bits eight places up: 0x21C00
        // shifted right by 8 gives the 0x21C expected with a contact. In word 2 the cases use 1
        // for a static side, 2 for a dynamic one, 4 and 8 for continuous collision and 0x10 for
        // collisions off. With a trigger, 0x204 and 0x10 from the two sides join the trigger's
        // 0x14 to make 0x214.
        physx::PxFilterObjectAttributes attributes0, attributes1;
        physx::PxFilterData data0, data1;
        physx::PxFilterFlags result;
        physx::PxPairFlags flags; // 0xBEEF: left alone
    } cases[] = {
        {"layers 3 and 5 do not collide", 0, 0, {3, 0, 2, 0}, {5, 0, 1, 0}, 2, 0xBEEF},
        {"the matrix row of the other side counts too", 0, 0, {5, 0, 2, 0}, {3, 0, 1, 0}, 2, 0xBEEF},
        {"collisions off on side 1 (bit 4 of word 2)", 0, 0, {0, 0, 2, 0}, {0, 0, 0x11, 0}, 2, 0xBEEF},
        {"collisions off on side 0", trigger, 0, {0, 0, 0x12, 0}, {0, 0, 1, 0}, 2, 0xBEEF},
        {"colliders that ignore each other", 0, 0, ignoringPairA, ignoringPairB, 2, 0xBEEF},
        {"plain contact", 0, 0, {0, 0, 2, 0}, {0, 0, 1, 0}, 0, 0x401},
        {"trigger on side 1", 0, trigger, {0, 0, 2, 0}, {0, 0, 1, 0}, 0, 0x14},
        {"report bits of both sides with a trigger", trigger, 0, {0x20400, 0, 2, 0}, {0x1000, 0, 1, 0}, 0, 0x214},
        {"report bits with a contact", 0, 0, {0x21C00, 0, 2, 0}, {0, 0, 1, 0}, 0, 0x21C | 0x401},
        {"continuous against static meets a static side", 0, 0, {0, 0, 2 | 4, 0}, {0, 0, 1, 0}, 0, 0xC01},
        {"continuous against static meets a dynamic side", 0, 0, {0, 0, 2 | 4, 0}, {0, 0, 2, 0}, 0, 0x401},
        {"continuous against dynamic on side 1 meets a dynamic side 0", 0, 0, {0, 0, 2, 0}, {0, 0, 2 | 12, 0}, 0, 0xC01},
    };
    for (const Case& c : cases)
    {
        // Refilled for each case, so a suppressed pair shows that the shader returned without
        // writing the flags. An accepted pair replaces the value entirely: 0x401 for a contact,
        // 0xC01 when continuous collision adds 0x800.
        physx::PxPairFlags flags = 0xBEEF;
        const physx::PxFilterFlags result =
            PhysicsSimulationFilterShader(c.attributes0, c.data0, c.attributes1, c.data1, flags, nullptr, 0);
        EXPECT_EQ(result, c.result) << c.why;
        EXPECT_EQ(flags, c.flags) << c.why;
    }
    // The manager is shared, so the layer pair is released again; otherwise later tests using
    // layers 3 and 5 would lose their contacts.
    manager.SetIgnoreLayerCollision(3, 5, false);
    EXPECT_FALSE(manager.IgnoresLayerCollision(5, 3));
}

// --- trigger messages ---------------------------------------------------------------------------

TEST_F(Simulation, TriggerPairWithoutStayReceiverGetsEnterAndExitThenStayOnceAsked)
{
    BoxCollider& zone = MakeBox("zone", Vector3f(), Vector3f(2, 2, 2));
    zone.SetIsTrigger(true);
    // Apart, so the injected reports are the pair's only ones.
    GameObject& crate = Make("crate", nullptr, Vector3f(10, 0, 0));
    AddFloatingBody(crate);
    BoxCollider& crateBox = AddBox(crate);
    Listen(*zone.GetGameObjectPtr());
    ContactProbe& crateProbe = Listen(crate);

    InjectTrigger(zone, crateBox, physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    // The first step delivers the enter; the second would deliver a stay if the pair were already
    // on the stay list.
    Step();
    Step();
    const std::vector<std::string> enter{"OnTriggerEnter"};
    EXPECT_EQ(MessagesAt(*zone.GetGameObjectPtr()), enter) << "no stay without a stay receiver";
    EXPECT_EQ(MessagesAt(crate), enter);
    ASSERT_FALSE(s_Received.empty());
    EXPECT_EQ(s_Received[0].other, &crateBox) << "the trigger's object hears of the other collider";
    EXPECT_EQ(s_Received[1].other, &zone);

    // The crate's body gains a stay receiver: the touching pair is promoted, stays follow.
    crateProbe.interest = 1 << 9;
    crate.UpdateMessageMask();
    s_Received.clear();
    // No new report is injected. The stay can come only from the pair remembered as touching,
    // which moves to the stay list once a receiver asks for it.
    Step();
    EXPECT_EQ(MessagesAt(crate), std::vector<std::string>{"OnTriggerStay"});

    s_Received.clear();
    InjectTrigger(zone, crateBox, physx::PxPairFlag::eNOTIFY_TOUCH_LOST);
    Step();
    // One more step after the exit shows that nothing is left to send a stay.
    Step();
    EXPECT_EQ(MessagesAt(crate), std::vector<std::string>{"OnTriggerExit"}) << "the exit ends the stays";
    EXPECT_TRUE(GetPhysicsManager().GetTriggerStayPairs().empty());
    EXPECT_TRUE(GetPhysicsManager().GetTouchingTriggerPairs().empty());
}

TEST_F(Simulation, TriggerMessagesReachTheBodyOnTheParent)
{
    // Apart from the others, so the injected reports are the pairs' only ones.
    BoxCollider& zone = MakeBox("zone", Vector3f(20, 0, 0), Vector3f(4, 4, 4));
    zone.SetIsTrigger(true);
    // A trigger child of a body: both the child and the parent hear.
    GameObject& sensorParent = Make("sensor parent");
    AddFloatingBody(sensorParent);
    BoxCollider& sensor = MakeBox("sensor", Vector3f(), Vector3f(1, 1, 1), 0, &TransformOf(sensorParent));
    sensor.SetIsTrigger(true);
    // A solid child of a body: only the parent hears.
    GameObject& cartParent = Make("cart parent", nullptr, Vector3f(1, 0, 0));
    AddFloatingBody(cartParent);
    BoxCollider& wheel = MakeBox("wheel", Vector3f(1, 0, 0), Vector3f(1, 1, 1), 0, &TransformOf(cartParent));
    for (GameObject* go : {zone.GetGameObjectPtr(), &sensorParent, sensor.GetGameObjectPtr(), &cartParent,
                           wheel.GetGameObjectPtr()})
        Listen(*go);
    // The expectations below depend on the child's collider belonging to the parent's body.
    ASSERT_EQ(sensor.GetRigidbody(), sensorParent.FindComponentExact(kClassID_Rigidbody));

    InjectTrigger(sensor, zone, physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    // The zone is the trigger in this pair but the other side in the first one. It has no body and
    // hears of both pairs, hence two messages.
    InjectTrigger(zone, wheel, physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    Step();
    const std::vector<std::string> once{"OnTriggerEnter"};
    const std::vector<std::string> twice{"OnTriggerEnter", "OnTriggerEnter"};
    EXPECT_EQ(MessagesAt(*sensor.GetGameObjectPtr()), once) << "the trigger itself";
    EXPECT_EQ(MessagesAt(sensorParent), once) << "the trigger's body on the parent";
    EXPECT_EQ(MessagesAt(*zone.GetGameObjectPtr()), twice) << "the zone, once per pair";
    EXPECT_EQ(MessagesAt(cartParent), once) << "the solid collider's body";
    // A trigger collider hears on its own object as well as on its body's object, while a solid
    // collider under a body is heard of only through the body. Merging the two rules would either
    // silence the sensor or tell the wheel.
    EXPECT_TRUE(MessagesAt(*wheel.GetGameObjectPtr()).empty()) << "a solid collider under a body is not told";
}

TEST_F(Simulation, ReportsNamingADestroyedColliderAreDroppedWithTheirPairs)
{
    BoxCollider& zone = MakeBox("zone", Vector3f(), Vector3f(2, 2, 2));
    zone.SetIsTrigger(true);
    BoxCollider& visitor = MakeBox("visitor", Vector3f(), Vector3f(1, 1, 1));
    Listen(*zone.GetGameObjectPtr(), 1 << 9);
    InjectTrigger(zone, visitor, physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    Step();
    // The pair has to be on the stay list first, or its removal below would prove nothing.
    ASSERT_EQ(GetPhysicsManager().GetTriggerStayPairs().size(), 1u);

    // The visitor goes between steps; the queued lost report names its freed shape.
    InjectTrigger(zone, visitor, physx::PxPairFlag::eNOTIFY_TOUCH_LOST);
    GameObject* visitorObject = visitor.GetGameObjectPtr();
    // The fixture's list must forget the object before it is destroyed, or it would keep a
    // dangling pointer.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), visitorObject));
    DestroyObjectImmediateChecked(visitorObject, 0);
    s_Received.clear();
    Step();
    // Neither the queued exit nor a stay may come out, since both would hand the receiver a
    // destroyed collider.
    EXPECT_TRUE(s_Received.empty()) << "no message names the destroyed collider";
    EXPECT_TRUE(GetPhysicsManager().GetTriggerStayPairs().empty());
    // The stale report is consumed rather than kept for a later step.
    EXPECT_EQ(GetPhysicsManager().GetPendingTriggerEventCount(), 0u);
}

// --- collision messages -------------------------------------------------------------------------

TEST_F(Simulation, TouchFoundAndLostInOneReportEntersBeforeItExits)
{
    BoxCollider& floor = MakeBox("floor", Vector3f(0, -1, 0), Vector3f(10, 1, 10));
    // Above the floor, so the injected report is the pair's only one.
    GameObject& ball = Make("ball", nullptr, Vector3f(0, 5, 0));
    Rigidbody& body = AddFloatingBody(ball);
    BoxCollider& ballBox = AddBox(ball);
    Listen(*floor.GetGameObjectPtr());
    Listen(ball);
    // The floor is static, so the relative velocity in the record must equal this velocity alone.
    body.SetVelocity(Vector3f(0, -2, 0));

    physx::PxContactPairPoint points[2];
    points[0].position = physx::PxVec3(0, -0.5f, 0);
    points[0].normal = physx::PxVec3(0, 1, 0);
    points[0].impulse = physx::PxVec3(0, 3, 0);
    // The copy keeps the normal and the impulse and only the position changes, so the summed
    // impulse is 3 + 3 = 6 along y.
    points[1] = points[0];
    points[1].position = physx::PxVec3(0.5f, -0.5f, 0);
    physx::PxContactPairHeader header;
    // The order here decides the sides: the ball is side 0, and the shapes below must follow the
    // same order.
    header.actors[0] = body.GetActor();
    header.actors[1] = floor.GetShape()->getActor();
    physx::PxContactPair pair;
    pair.shapes[0] = ballBox.GetShape();
    pair.shapes[1] = floor.GetShape();
    pair.contactPoints = points;
    pair.contactCount = 2;
    pair.flags = physx::PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
    // Both events in one report mean a touch that began and ended within the step. Sending the
    // exit first would leave receivers believing that the touch goes on.
    pair.events = physx::PxPairFlag::eNOTIFY_TOUCH_FOUND | physx::PxPairFlag::eNOTIFY_TOUCH_LOST;
    GetPhysicsScene()->queueContactReport(header, &pair, 1);
    Step();

    const std::vector<std::string> order{"OnCollisionEnter", "OnCollisionExit"};
    EXPECT_EQ(MessagesAt(ball), order);
    EXPECT_EQ(MessagesAt(*floor.GetGameObjectPtr()), order);
    // Two receivers with two messages each. Both sides hear the enter before either hears the
    // exit.
    ASSERT_EQ(s_Received.size(), 4u);
    EXPECT_EQ(s_Received[0].at, &ball) << "side 0 hears first";
    const CollisionRecord& heard = s_Received[0].record;
    EXPECT_EQ(heard.flipped, 0);
    EXPECT_EQ(heard.bodies[0], &body);
    EXPECT_EQ(heard.bodies[1], nullptr) << "a static actor has no body";
    EXPECT_EQ(heard.colliders[1], &floor);
    ASSERT_EQ(heard.contacts.size(), 2u);
    EXPECT_EQ(heard.contacts[1].point, Vector3f(0.5f, -0.5f, 0));
    EXPECT_EQ(heard.impulse, Vector3f(0, 6, 0)) << "the points' impulses summed";
    EXPECT_NEAR(heard.relativeVelocity.y, body.GetVelocity().y, 1e-6f);
    // A flipped value of 1 tells the receiver that it is side 1 of the record.
    EXPECT_EQ(s_Received[1].record.flipped, 1) << "then side 1";
}

TEST_F(Simulation, ManagedCollisionShowsTheOtherSideToEachReceiver)
{
    BoxCollider& floor = MakeBox("floor", Vector3f(0, -1, 0), Vector3f(10, 1, 10));
    // Above the floor, so the injected report is the pair's only one.
    GameObject& ball = Make("ball", nullptr, Vector3f(0, 5, 0));
    Rigidbody& body = AddFloatingBody(ball);
    BoxCollider& ballBox = AddBox(ball);
    // Value-initialised, so bodies[1] stays null, which stands for the static floor.
    CollisionRecord record{};
    record.bodies[0] = &body;
    record.colliders[0] = &ballBox;
    record.colliders[1] = &floor;
    record.impulse = Vector3f(0, 4, 0);
    record.relativeVelocity = Vector3f(0, -2, 0);
    record.contacts.push_back(ContactPointRecord{&ballBox, &floor, Vector3f(1, 2, 3), Vector3f(0, 1, 0)});
    IPhysics* physics = PhysicsInterface();
    ASSERT_NE(physics, nullptr);

    for (uint8_t flipped : {0, 1})
    {
        record.flipped = flipped;
        auto* collision = static_cast<OlvexEngine::Collision*>(physics->CollisionToManaged(&record));
        ASSERT_NE(collision, nullptr);
        // With flipped at 0 the ball receives: it sees the floor, no body, a velocity of 2 and a
        // normal of 1. With flipped at 1 the floor receives: it sees the ball's box and body, a
        // velocity of -2 and a normal of -1. The velocity keeps the record's sign for side 1 and
        // is negated for side 0, while the normal does the opposite.
        const bool side1 = flipped == 1;
        EXPECT_EQ(static_cast<rt::Object*>(collision->m_Collider),
                  ManagedWrapperOf(side1 ? static_cast<Collider*>(&ballBox) : &floor));
        EXPECT_EQ(static_cast<rt::Object*>(collision->m_Rigidbody), side1 ? ManagedWrapperOf(&body) : nullptr);
        EXPECT_EQ(collision->m_RelativeVelocity.y, side1 ? -2.0f : 2.0f);
        // The impulse is the one vector that keeps its sign for both receivers.
        EXPECT_EQ(collision->m_Impulse.y, 4.0f);
        ASSERT_EQ(collision->m_Contacts->Length(), 1);
        const OlvexEngine::ContactPoint& point = (*collision->m_Contacts)[0];
        EXPECT_EQ(point.m_Point.z, 3.0f);
        EXPECT_EQ(point.m_Normal.y, side1 ? -1.0f : 1.0f);
        EXPECT_EQ(static_cast<rt::Object*>(point.m_ThisCollider),
                  ManagedWrapperOf(side1 ? static_cast<Collider*>(&floor) : &ballBox));
    }
    EXPECT_EQ(physics->CollisionToManaged(nullptr), nullptr);
}

TEST_F(Simulation, ImmediateDestroyIsRefusedWhileMessagesAreDelivered)
{
    BoxCollider& zone = MakeBox("zone", Vector3f(), Vector3f(2, 2, 2));
    zone.SetIsTrigger(true);
    BoxCollider& visitor = MakeBox("visitor", Vector3f(), Vector3f(1, 1, 1));
    // Not part of the touching pair, which shows that the refusal covers any game object and not
    // just the two being told.
    GameObject& bystander = Make("bystander");
    Listen(*zone.GetGameObjectPtr());
    // Static because the hook's lambda cannot capture; it has to reach its target without one.
    static GameObject* s_Target;
    s_Target = &bystander;
    s_OnReceived = [](Component&) { DestroyObjectImmediateChecked(s_Target, 0); };
    InjectTrigger(zone, visitor, physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    LogRecorder log;
    Step();
    // Cleared at once, so that no later message repeats the attempt.
    s_OnReceived = nullptr;
    ASSERT_FALSE(s_Received.empty());
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_NE(log.Entries()[0].message.find("Destroying GameObjects immediately is not permitted during physics "
                                            "trigger/contact"),
              std::string::npos)
        << log.Entries()[0].message;
    // Looked up by instance ID, which finds the object only while it is still registered as
    // loaded.
    EXPECT_EQ(FindLoadedObject(bystander.GetInstanceID()), &bystander) << "the object survives";
    EXPECT_FALSE(IsImmediateDestroyForbidden()) << "allowed again after the delivery";
}

// --- step, write-back and interpolation ---------------------------------------------------------

TEST_F(Simulation, DynamicBoxFallsUnderTheManagersGravity)
{
    GameObject& crate = Make("crate", nullptr, Vector3f(0, 10, 0));
    Rigidbody& body = AddBody(crate);
    AddBox(crate);
    GetPhysicsManager().AwakeAfterLoad(0);
    // Falls back to the default step when no time manager exists, so the expected values use the
    // same step length either way.
    const float dt = TimeManagerInstance() != nullptr ? TimeManagerInstance()->GetFixedDeltaTime()
                                                      : TimeManager::kDefaultFixedTimestep;
    const float g = GetPhysicsManager().GetGravity().y;
    Step();
    // The kit updates velocity first and moves with the new velocity, so the first step already
    // shifts the crate by v1 * dt. With a step of 0.02 and gravity of -9.81, v1 is -0.1962 and y
    // becomes about 9.99608. The second step moves at twice that velocity, to about 9.98823.
    const float v1 = g * dt;
    EXPECT_NEAR(body.GetVelocity().y, v1, 1e-6f);
    EXPECT_NEAR(TransformOf(crate).GetWorldPosition().y, 10.0f + v1 * dt, 1e-5f) << "written back";
    Step();
    EXPECT_NEAR(TransformOf(crate).GetWorldPosition().y, 10.0f + v1 * dt + 2 * v1 * dt, 1e-5f);
    EXPECT_EQ(TransformOf(crate).GetWorldPosition().x, 0.0f);
    EXPECT_NEAR(PhysicsInterface()->GetGravity().y, -9.81f, 1e-6f) << "the module answers the manager's gravity";
}

TEST_F(Simulation, SleepingAndTransformDrivenBodiesAreNotWrittenBack)
{
    PhysicsTestClock clock;
    GameObject& sleeper = Make("sleeper", nullptr, Vector3f(0, 5, 0));
    Rigidbody& sleeping = AddFloatingBody(sleeper);
    AddBox(sleeper);
    sleeping.SetInterpolation(1);
    GameObject& panel = Make("panel", nullptr, Vector3f(3, 0, 0));
    Rigidbody& kinematic = AddBody(panel, true);
    AddBox(panel);
    kinematic.SetInterpolation(1);
    // Interpolation works from this record; without one the later check on the panel could not
    // hold.
    ASSERT_NE(kinematic.GetInterpolationRecord(), nullptr);

    // A first step settles the records; then each actor is moved behind its transform's back.
    Prime(clock);
    TransformOf(panel).SetWorldPosition(Vector3f(4, 0, 0));
    ASSERT_TRUE(kinematic.IsTransformDriven());
    // The target of 6 goes straight to the actor while the transform stands at 4, so a write-back
    // would be visible as a jump to 6.
    kinematic.GetActor()->setKinematicTarget(ToPxTransform(Vector3f(6, 0, 0), Quaternionf::Identity()));
    // The false argument keeps the move from waking the body. Putting it to sleep afterwards
    // leaves the actor at 7 with its transform still at 5.
    sleeping.GetActor()->setGlobalPose(ToPxTransform(Vector3f(0, 7, 0), Quaternionf::Identity()), false);
    sleeping.GetActor()->putToSleep();

    // The clock goes from 0.02 to 0.05: one step of 0.02 is due and about 0.01 is left over, so
    // the fraction is near 0.5 and the panel should land near 6 * 0.5 + 4 * 0.5 = 5.
    ASSERT_EQ(Frame(clock, 0.03), 1);
    EXPECT_EQ(TransformOf(sleeper).GetWorldPosition().y, 5.0f) << "a sleeping body is not written back";
    EXPECT_EQ(TransformOf(panel).GetWorldPosition().x, 4.0f) << "a transform-driven body is not written back";
    EXPECT_EQ(FromPx(kinematic.GetActor()->getGlobalPose().p).x, 6.0f) << "its actor reached the target";

    // Runs after the write-back checks, because it moves the transform-driven panel, which the
    // step itself leaves alone.
    GetPhysicsManager().InterpolateBodies();
    const float fraction = (float(clock.time->GetTime()) - float(clock.time->GetFixedTime())) /
                           clock.time->GetFixedDeltaTime();
    ASSERT_GT(fraction, 0.0f);
    ASSERT_LT(fraction, 1.0f);
    EXPECT_NEAR(TransformOf(panel).GetWorldPosition().x, 6.0f * fraction + 4.0f * (1.0f - fraction), 1e-4f)
        << "interpolated from the pose before the step";
    EXPECT_EQ(TransformOf(sleeper).GetWorldPosition().y, 5.0f) << "a sleeping body is not interpolated";
}

TEST_F(Simulation, ExtrapolationAndTheClampedFraction)
{
    PhysicsTestClock clock;
    GameObject& runner = Make("runner");
    Rigidbody& extrapolated = AddFloatingBody(runner);
    AddBox(runner);
    extrapolated.SetInterpolation(2);
    // A unit quaternion, as 0.36 + 0.64 is 1. A rotation other than identity would expose an
    // extrapolation that drops it.
    const Quaternionf turned(0, 0.6f, 0, 0.8f);
    extrapolated.SetRotation(turned);
    extrapolated.SetVelocity(Vector3f(10, 0, 0));
    GameObject& walker = Make("walker", nullptr, Vector3f(0, 3, 0));
    Rigidbody& interpolated = AddFloatingBody(walker);
    AddBox(walker);
    interpolated.SetInterpolation(1);
    interpolated.SetVelocity(Vector3f(0, 0, 5));

    Prime(clock);
    // Leaves about 0.005 seconds after the step, so at a speed of 10 the runner is shown about
    // 0.05 ahead of its actor.
    ASSERT_EQ(Frame(clock, 0.025), 1);
    GetPhysicsManager().InterpolateBodies();
    const float elapsed = float(clock.time->GetTime()) - float(clock.time->GetFixedTime());
    ASSERT_GT(elapsed, 0.0f);
    const Vector3f actor = extrapolated.GetPosition();
    EXPECT_NEAR(TransformOf(runner).GetWorldPosition().x, actor.x + 10.0f * elapsed, 1e-4f);
    const Quaternionf kept = TransformOf(runner).GetWorldRotation();
    // A quaternion and its negative describe the same rotation, so only the size of the dot
    // product counts.
    EXPECT_NEAR(std::fabs(Dot(kept, turned)), 1.0f, 1e-5f) << "no spin keeps the rotation";

    // A frame that runs no fixed step: the time since the step passes a whole step, and the
    // interpolated body stops at the simulated pose instead of running past it.
    PhysicsTestClock::now += 0.0001;
    clock.time->Update();
    // Shrinking the step after Update makes the leftover time, about 0.0051, hundreds of steps
    // long without running any of them. Unclamped, the fraction would be near 510; held at 1, it
    // gives the simulated pose.
    clock.time->SetFixedDeltaTime(0.00001f);
    GetPhysicsManager().InterpolateBodies();
    // Put back straight after the call, so that only this one interpolation sees the tiny step.
    clock.time->SetFixedDeltaTime(0.02f);
    EXPECT_NEAR(TransformOf(walker).GetWorldPosition().z, interpolated.GetPosition().z, 1e-6f);
}

TEST_F(Simulation, TeleportedBodyIsLeftAloneUntilTheNextStep)
{
    PhysicsTestClock clock;
    GameObject& go = Make("jumper");
    Rigidbody& body = AddFloatingBody(go);
    AddBox(go);
    body.SetInterpolation(1);
    body.SetVelocity(Vector3f(1, 0, 0));
    Prime(clock);
    ASSERT_EQ(Frame(clock, 0.025), 1);
    body.SetPosition(Vector3f(50, 0, 0));
    // Setting the position marks the record for a restart, since blending from the old pose would
    // draw the body somewhere between 1 and 50.
    ASSERT_TRUE(body.GetInterpolationRecord()->restart);
    // Moves the transform without notifying the body, so the check concerns the teleport alone and
    // not a second move coming from the transform.
    TransformOf(go).SetWorldPositionAndRotationNoNotify(Vector3f(50, 0, 0), Quaternionf::Identity());
    GetPhysicsManager().InterpolateBodies();
    EXPECT_EQ(TransformOf(go).GetWorldPosition().x, 50.0f) << "not pulled back toward the pose before the teleport";
}

// --- kit life -----------------------------------------------------------------------------------

TEST(PhysicsKitLife, HooksAndControllerManagerLiveWithTheKit)
{
    // Uses no scene fixture, because the test takes the kit itself down and starts it again.
    EnsurePhysicsWorld();
    PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
    for (int slot : {kPhysicsFixedStepHookSlot, kPhysicsInterpolationResetHookSlot, kPhysicsInterpolationHookSlot,
                     kPhysicsClothHookSlot})
        EXPECT_NE(hooks.hooks[slot], nullptr) << "slot " << slot;
    ASSERT_NE(GetControllerManager(), nullptr);
    EXPECT_EQ(&GetControllerManager()->getScene(), GetPhysicsScene());
    // Counted as well as compared, so that a manager left over from a replaced scene would show up
    // as a second one.
    EXPECT_EQ(physx::PxGetNbControllerManagersInternal(), 1u);

    // An emptied scene is made afresh after an unload; the controller manager follows it.
    ASSERT_EQ(GetPhysicsScene()->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_STATIC |
                                             physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC),
              0u);
    ResetSceneAfterUnload();
    EXPECT_EQ(&GetControllerManager()->getScene(), GetPhysicsScene());
    EXPECT_EQ(physx::PxGetNbControllerManagersInternal(), 1u);

    CleanupPhysicsKit();
    EXPECT_EQ(GetControllerManager(), nullptr);
    EXPECT_EQ(physx::PxGetNbControllerManagersInternal(), 0u) << "released at shutdown";
    EXPECT_EQ(hooks.hooks[kPhysicsFixedStepHookSlot], nullptr);
    EXPECT_EQ(PhysicsInterface(), nullptr);

    // Without the kit a fixed step returns at once: the completion task is not even armed.
    CompletionTask& task = GetCompletionTask(0);
    // Kept only to be compared: the scene it may name is gone, so it must not be dereferenced.
    physx::PxScene* before = task.GetScene();
    GetPhysicsManager().FixedUpdate();
    GetPhysicsManager().InterpolateBodies();
    // Arming would store a scene in the task, so an unchanged pointer shows that FixedUpdate left
    // before reaching that point.
    EXPECT_EQ(task.GetScene(), before);

    InitializePhysicsKit();
    ASSERT_NE(GetPhysicsScene(), nullptr);
    // The restarted kit has a new scene, and without this callback the manager would get no
    // contact or trigger reports from it.
    GetPhysicsScene()->setSimulationEventCallback(&GetPhysicsManager());
    GetPhysicsManager().AwakeAfterLoad(0);
    EXPECT_EQ(physx::PxGetNbControllerManagersInternal(), 1u);
    EXPECT_NE(PhysicsInterface(), nullptr);
}
} // namespace

// --- messages from the kit's own pairs ----------------------------------------------------------

namespace
{
// Squeezes a receiver's message list into runs: "OnCollisionEnter OnCollisionStay" for an enter and
// any number of stays.
std::string Runs(const std::vector<std::string>& messages)
{
    std::string runs;
    // Compares only with the message just before, so a repeat after a different message starts a
    // new run. Enter, stay, stay gives "OnCollisionEnter OnCollisionStay", while a second enter
    // later on would appear again and fail the test.
    for (size_t i = 0; i < messages.size(); ++i)
        if (i == 0 || messages[i] != messages[i - 1])
            runs += (runs.empty() ? "" : " ") + messages[i];
    return runs;
}
} // namespace

TEST_F(Simulation, ACrateDroppedOnTheFloorEntersOnceStaysWhileRestingAndExitsWhenLifted)
{
    // The floor's top lies at y = 0, since its centre is at -0.5 and its height is 1. A unit crate
    // therefore rests with its centre at 0.5.
    BoxCollider& floor = MakeBox("floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
    GameObject& crate = Make("crate", nullptr, Vector3f(0, 1.5f, 0));
    Rigidbody& body = AddBody(crate);
    AddBox(crate);
    Listen(crate, 1);
    Listen(*floor.GetGameObjectPtr(), 1);
    // Falling one unit takes about 0.45 seconds, or some 23 steps of 0.02, so most of the 100
    // steps are spent resting and sending stays.
    for (int i = 0; i < 100; ++i)
        Step();
    EXPECT_EQ(Runs(MessagesAt(crate)), "OnCollisionEnter OnCollisionStay");
    EXPECT_EQ(Runs(MessagesAt(*floor.GetGameObjectPtr())), "OnCollisionEnter OnCollisionStay");
    EXPECT_NEAR(TransformOf(crate).GetLocalPosition().y, 0.5f, 0.05f) << "the floor holds the crate";
    ASSERT_FALSE(s_Received.empty());
    // A reference into the list, so it must be read before the list is cleared below.
    const CollisionRecord& last = s_Received.back().record;
    ASSERT_FALSE(last.contacts.empty());
    // The sign depends on which collider is side 0 of the pair; only a vertical normal is
    // required.
    EXPECT_NEAR(std::fabs(last.contacts[0].normal.y), 1.0f, 1e-3f);
    EXPECT_NEAR(last.contacts[0].point.y, 0.0f, 0.05f);

    s_Received.clear();
    body.SetPosition(Vector3f(0, 5, 0));
    // The speed is cleared too, so the lifted crate stays far above the floor during the step and
    // the exit is the only message.
    body.SetVelocity(Vector3f());
    Step();
    EXPECT_EQ(MessagesAt(crate), std::vector<std::string>{"OnCollisionExit"});
}

TEST_F(Simulation, AFallingCrateCrossesATriggerAndPassesThroughIgnoredLayers)
{
    // The zone spans y = 1.5 to 2.5. The crate starts clear of it, with its underside at 3.5, so
    // the enter comes from falling in and not from the starting pose.
    BoxCollider& zone = MakeBox("zone", Vector3f(0, 2, 0), Vector3f(4, 1, 4));
    zone.SetIsTrigger(true);
    BoxCollider& ghostFloor = MakeBox("ghost floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10), 3);
    GameObject& crate = Make("crate", nullptr, Vector3f(0, 4, 0), 5);
    AddBody(crate);
    AddBox(crate);
    Listen(crate, 1);
    Listen(*zone.GetGameObjectPtr());
    Listen(*ghostFloor.GetGameObjectPtr(), 1);
    // Set before the first step, so the crate and the ghost floor are ignored from the start.
    GetPhysicsManager().SetIgnoreLayerCollision(3, 5, true);
    for (int i = 0; i < 100; ++i)
        Step();
    // Released before the checks, because the manager is shared and would carry the setting into
    // later tests.
    GetPhysicsManager().SetIgnoreLayerCollision(3, 5, false);
    // The extra parentheses keep the macro from splitting the braced list at its comma. No stay is
    // expected, although the crate listens with interest 1: trigger stays are asked for with bit
    // 9.
    EXPECT_EQ(MessagesAt(crate), (std::vector<std::string>{"OnTriggerEnter", "OnTriggerExit"}));
    EXPECT_EQ(MessagesAt(*zone.GetGameObjectPtr()), (std::vector<std::string>{"OnTriggerEnter", "OnTriggerExit"}));
    EXPECT_TRUE(MessagesAt(*ghostFloor.GetGameObjectPtr()).empty()) << "the matrix ignores layers 3 and 5";
    // Two seconds of free fall cover nearly 20 units, so an unhindered crate ends near -15, far
    // below this limit.
    EXPECT_LT(TransformOf(crate).GetLocalPosition().y, -2.0f) << "neither the trigger nor the ignored floor holds it";
}
