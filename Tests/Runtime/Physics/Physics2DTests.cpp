/*
 * Exercises the 2D physics layer over Box2D: settings, bodies, box colliders, contact messages,
 * queries and the contact map. The Physics2DScene fixture builds objects and steps the manager,
 * and several aliases of it group the tests by subject. Probe components append the contact
 * messages they receive to a shared list, which tests read back after a step and clear between
 * phases. Old or damaged data is imitated by small structs with their own Transfer, read into real
 * objects through ReadOldLayout. Settings and the Box2D world are shared by the whole process, so
 * a test that changes them has to put them back.
 */
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DQueries.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Runtime/EngineAPI/Physics/Physics2DApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A component that records the 2D contact messages its game object receives.
struct Received2D
{
    std::string message;
    // Identity of the probe that got the message. MessagesTo compares this pointer, so it must not
    // be dereferenced once the probe's object is destroyed.
    Component* receiver;
    Collider2D* other;      // trigger messages
    ContactRecord2D record; // collision messages, as the receiver got it
};
// Filled in order of delivery by ContactProbe2D::Record. Tests clear it between steps so that a
// count or a sequence covers a single phase.
std::vector<Received2D> s_Received2D;
// Runs after each message is recorded (a receiver's script reacting to it).
void (*s_OnReceived2D)() = nullptr;

// Registers under kClassID_FlareLayer, so AddComponent with that ID creates a probe and the
// message table sends that class's 2D contact messages to Record. Both sides of a pair need a
// probe if both deliveries are to be seen.
class ContactProbe2D : public Component
{
public:
    static constexpr int kClassID = kClassID_FlareLayer;
    ContactProbe2D(int label, ObjectCreationMode mode) : Component(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }

    // The payload type decides which pointer of the message data is read. A collision record is
    // copied by value, so the entry keeps its state at delivery even if the contact changes or
    // disappears later.
    static void Record(Object* receiver, int32_t messageID, MessageData& data)
    {
        // Both payload members start empty, so after a trigger message the record stays default
        // and after a collision message `other` stays null.
        Received2D entry{GetMessageHandlerTable().GetMessageName(messageID), static_cast<Component*>(receiver), nullptr,
                         ContactRecord2D{}};
        if (data.type == kMessageDataCollision2D)
            entry.record = *static_cast<ContactRecord2D*>(data.recordValue);
        else
            entry.other = static_cast<Collider2D*>(data.objectValue);
        // The entry is stored before the hook runs, so a reaction that changes the scene cannot
        // lose the message that caused it.
        s_Received2D.push_back(entry);
        if (s_OnReceived2D != nullptr)
            s_OnReceived2D();
    }
    // Collision messages are registered with the record type and trigger messages with the
    // Collider2D class ID. Record relies on that split when it treats everything that is not a
    // collision record as a collider pointer.
    static void RegisterHandlers()
    {
        for (MessageIdentifier* message : {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D})
            RegisterMessageHandler(kClassID, *message, &Record, kMessageDataCollision2D);
        for (MessageIdentifier* message : {&kOnTriggerEnter2D, &kOnTriggerStay2D, &kOnTriggerExit2D})
            RegisterMessageHandler(kClassID, *message, &Record, kClassID_Collider2D);
    }
};

// The initialiser of a namespace-scope constant runs the publishing during static initialisation,
// ahead of the test bodies that add probes.
const bool s_Probe2DPublished = [] {
    PublishClassCallbacks(ContactProbe2D::kClassID, &ProduceObject<ContactProbe2D>, sizeof(ContactProbe2D), nullptr,
                          &ContactProbe2D::RegisterHandlers, nullptr);
    return true;
}();

// Settings as version 1 stored them, with out-of-range values and the old names.
struct OldSettings2D
{
    Vector2f m_Gravity{0.0f, -9.81f};
    // Below the smallest accepted count; CheckConsistency is expected to bring it to 1.
    int32_t m_VelocityIterations = 0;
    int32_t m_PositionIterations = 3;
    float m_MaxRotationSpeed = 0.0f;
    float m_MaxTranslationSpeed = 2.0f;
    float m_MinPenetrationForPenalty = 5.0f;
    // These three switches are stored under their old names with values opposite to the defaults,
    // so a field that was read can be told from one that was skipped.
    bool m_RaycastsHitTriggers = false;
    bool m_RaycastsStartInColliders = false;
    bool m_DeleteStopsCallbacks = true;
    int version = 1;
    static const char* GetTypeString() { return "Physics2DSettings"; }
    template <class T>
    void Transfer(T& transfer)
    {
        // The version goes into the data with the fields, and the reader uses it to decide which
        // old names it still accepts. Changing it to 2 turns the same values into newer data.
        transfer.SetVersion(version);
        transfer.Transfer(m_Gravity, "m_Gravity");
        transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
        transfer.Transfer(m_PositionIterations, "m_PositionIterations");
        transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
        transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
        transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
        transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(m_RaycastsStartInColliders, "m_RaycastsStartInColliders");
        transfer.Transfer(m_DeleteStopsCallbacks, "m_DeleteStopsCallbacks");
        // The bools end at an odd place in the data, so padding follows them as the reader
        // expects.
        transfer.Align();
    }
};

// A body and a box as older or damaged data gives them.
struct StoredBody2D
{
    float m_Mass = 0.0f;
    float m_GravityScale = 1.0f;
    // Not an accepted sleeping mode; after loading the body is expected to report mode 1.
    uint8_t m_SleepingMode = 7;
    // An old field without a counterpart of the same name: it has to come back as the
    // kFreezeRotation bit of the constraints.
    bool m_FixedAngle = true;
    static const char* GetTypeString() { return "Rigidbody2D"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_GravityScale, "m_GravityScale");
        transfer.Transfer(m_SleepingMode, "m_SleepingMode");
        transfer.Transfer(m_FixedAngle, "m_FixedAngle");
        transfer.Align();
    }
};

// Carries the offset twice, as m_Center and as m_Offset, with different values. The loaded offset
// therefore shows which field was used: (2, 3) for version 1 and (7, 7) for version 2.
struct StoredBox2D
{
    Vector2f m_Size{1.0f, 1.0f};
    Vector2f m_Center{2.0f, 3.0f};
    Vector2f m_Offset{7.0f, 7.0f};
    int version = 1;
    static const char* GetTypeString() { return "BoxCollider2D"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Center, "m_Center");
    }
};

// Owns a settings object apart from the project's, made before the constructor body runs and
// destroyed with the handle. AwakeAfterLoad on it still touches process-wide solver values, so
// tests that call it finish with the same call on GetPhysics2DSettings().
struct SettingsHandle
{
    Physics2DSettings* settings = static_cast<Physics2DSettings*>(
        CreateObjectOfClass(kClassID_Physics2DSettings, 0, kMemBaseObject, kCreateObjectDefault));
    SettingsHandle() { settings->ResetToDefaults(); }
    ~SettingsHandle() { DestroyObjectNow(settings); }
};

constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

// Shared fixture of the 2D tests. The base class keeps the scene's objects, and this one adds the
// message list, the extra fixtures and the return of the switches that tests flip.
class Physics2DScene : public PhysicsScene
{
protected:
    void SetUp() override
    {
        PhysicsScene::SetUp();
        s_Received2D.clear();
        s_OnReceived2D = nullptr;
    }
    void TearDown() override
    {
        // Extra fixtures go first, while their bodies still exist. Those made for a collider
        // without a body hang on the shared ground body, which outlives the test's objects, so
        // left alone they would stay in the world for the next test.
        for (auto& [body, fixture] : m_ExtraFixtures)
            body->DestroyFixture(fixture);
        m_ExtraFixtures.clear();
        PhysicsScene::TearDown();
        // The project settings survive the test, so the three switches are put back here. Gravity
        // and the layer matrix are not among them; tests that change those restore them
        // themselves.
        Physics2DSettings& settings = *GetPhysics2DSettings();
        settings.SetQueriesHitTriggers(true);
        settings.SetQueriesStartInColliders(true);
        settings.SetChangeStopsCallbacks(false);
        // Cleared again after the base teardown, because the entries hold raw pointers to this
        // test's components and destroying a scene may add more messages.
        s_Received2D.clear();
        s_OnReceived2D = nullptr;
    }

    // Size and offset are set after the component is added and so replace whatever AddComponent
    // chose. EXPECT is used instead of ASSERT because a function that returns a reference cannot
    // use gtest's fatal checks.
    BoxCollider2D& AddBox2D(GameObject& go, const Vector2f& size = Vector2f(1, 1), const Vector2f& offset = Vector2f())
    {
        std::string error;
        auto* box = static_cast<BoxCollider2D*>(AddComponent(go, kClassID_BoxCollider2D, nullptr, &error));
        EXPECT_NE(box, nullptr) << error;
        box->SetSize(size);
        box->SetOffset(offset);
        return *box;
    }
    Rigidbody2D& AddBody2D(GameObject& go)
    {
        std::string error;
        auto* body = static_cast<Rigidbody2D*>(AddComponent(go, kClassID_Rigidbody2D, nullptr, &error));
        EXPECT_NE(body, nullptr) << error;
        return *body;
    }
    ContactProbe2D& AddProbe(GameObject& go)
    {
        std::string error;
        auto* probe = static_cast<ContactProbe2D*>(AddComponent(go, ContactProbe2D::kClassID, nullptr, &error));
        EXPECT_NE(probe, nullptr) << error;
        return *probe;
    }
    // A second fixture of the collider's shape, moved by `shift` on its body: a collider made of
    // several fixtures.
    void AddExtraFixture(Collider2D& collider, const Vector2f& shift)
    {
        // A fatal check works here because the function returns void, but it leaves this helper
        // alone and not the calling test.
        ASSERT_FALSE(collider.GetFixtures().empty());
        b2Fixture* first = collider.GetFixtures()[0];
        // Works on a copy, so the collider's own fixture keeps its vertices. The cast holds for
        // box colliders, whose fixtures are polygons.
        b2PolygonShape shape = *static_cast<b2PolygonShape*>(first->GetShape());
        for (int i = 0; i < shape.m_count; ++i)
            shape.m_vertices[i] += b2Vec2(shift.x, shift.y);
        // The centroid moves with the vertices, otherwise the shape would describe two different
        // places.
        shape.m_centroid += b2Vec2(shift.x, shift.y);
        b2FixtureDef definition;
        // A pointer to a local is enough, since Box2D clones the shape inside CreateFixture.
        definition.shape = &shape;
        // Density 0 adds no mass of its own to the body.
        definition.density = 0.0f;
        definition.isSensor = first->IsSensor();
        // Points at the same collider as the first fixture. That is what lets contacts and queries
        // treat the fixtures as one collider.
        definition.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
        m_ExtraFixtures.emplace_back(first->GetBody(), first->GetBody()->CreateFixture(&definition));
    }
    // Calls the manager's fixed update directly, without a time manager deciding how many steps
    // are due, so `count` is the exact number of steps.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            GetPhysics2DManager()->FixedUpdate();
    }
    // Keeps the order of delivery, so a test can require Enter before Exit and not just the
    // presence of both.
    static std::vector<std::string> MessagesTo(const Component& receiver)
    {
        std::vector<std::string> names;
        for (const Received2D& entry : s_Received2D)
            if (entry.receiver == &receiver)
                names.push_back(entry.message);
        return names;
    }
    // Counts over all receivers: a touching pair with a probe on both sides gives 2 per step.
    static int Count(const char* message)
    {
        int count = 0;
        for (const Received2D& entry : s_Received2D)
            count += entry.message == message;
        return count;
    }

    // Raw pointers that TearDown uses. A test that adds an extra fixture must leave its body alive
    // until then.
    std::vector<std::pair<b2Body*, b2Fixture*>> m_ExtraFixtures;
};

namespace
{
// The tolerance is absolute. A NaN on either side makes the comparison false, so a broken value
// fails the check instead of slipping through.
bool Near2D(float a, float b, float tolerance = 1e-4f)
{
    return std::fabs(a - b) <= tolerance;
}
} // namespace

// --- settings -----------------------------------------------------------------------------------

using Physics2DSettingsData = Physics2DScene;

TEST_F(Physics2DSettingsData, OlderDataReadsItsRenamedFieldsAndClamps)
{
    SettingsHandle loaded;
    OldSettings2D old;
    ReadOldLayout(*loaded.settings, old);
    loaded.settings->CheckConsistency();
    const Physics2DSettings& settings = *loaded.settings;
    EXPECT_FALSE(settings.GetQueriesHitTriggers());
    EXPECT_FALSE(settings.GetQueriesStartInColliders());
    EXPECT_TRUE(settings.GetChangeStopsCallbacks());
    // Out-of-range values go to the nearest limit (0 iterations to 1, penetration 5 to 1, rotation
    // 0 to 0.0001), while the valid 3 is left alone.
    EXPECT_EQ(settings.GetVelocityIterations(), 1);
    EXPECT_EQ(settings.GetPositionIterations(), 3);
    EXPECT_EQ(settings.GetMinPenetrationForPenalty(), 1.0f);
    EXPECT_EQ(settings.GetMaxRotationSpeed(), 0.0001f);
    ASSERT_EQ(settings.GetLayerCollisionMatrix().size(), 32u) << "a file without the matrix collides everything";
    // The old layout has no matrix, so the last of the 32 rows is expected with all bits set.
    EXPECT_EQ(settings.GetLayerCollisionMatrix()[31], 0xFFFFFFFFu);

    // Version 2 data has no old names: the switches keep what they had.
    SettingsHandle current;
    // The stored values are the same as before and only the version differs. The false query
    // switches are now ignored and the defaults stay true, yet the old name of the callbacks
    // switch is still read.
    old.version = 2;
    ReadOldLayout(*current.settings, old);
    EXPECT_TRUE(current.settings->GetQueriesHitTriggers());
    EXPECT_TRUE(current.settings->GetChangeStopsCallbacks()) << "the rename holds whatever the version";
}

TEST_F(Physics2DSettingsData, LayerPairsOutsideTheTableAreReportedAndCollide)
{
    SettingsHandle handle;
    Physics2DSettings& settings = *handle.settings;
    // One call covers both orders of the pair: setting (3, 5) must also answer for (5, 3), and the
    // neighbour (3, 6) must stay untouched.
    settings.SetIgnoreLayerCollision(3, 5, true);
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(3, 5));
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(3, 6));
    LogRecorder log;
    // One past the last layer and one below the first. Both answer false, which means the layers
    // collide, and each leaves its own error.
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(32, 0));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(0, -1));
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31");
    EXPECT_EQ(log.Entries()[0].modeFlags, kLogModeError);
}

TEST_F(Physics2DSettingsData, ValuesTheSolverFixesAreReportedOnceByName)
{
    SettingsHandle handle;
    OldSettings2D stored;
    stored.version = 2;
    // Differs from the 2 that the solver uses, so this is the value the warning must name. The
    // other fields get values that give no warning, which keeps the expected log at one entry.
    stored.m_MaxTranslationSpeed = 37.0f;
    stored.m_MaxRotationSpeed = 90.0f; // the solver's own quarter turn: nothing to say
    stored.m_VelocityIterations = 8;
    stored.m_MinPenetrationForPenalty = 0.01f;
    ReadOldLayout(*handle.settings, stored);
    LogRecorder log;
    // Two wake-ups with unchanged data stand for a settings object that is loaded again; the
    // second must add nothing to the log.
    handle.settings->AwakeAfterLoad(0);
    handle.settings->AwakeAfterLoad(0);
    ASSERT_EQ(log.Entries().size(), 1u) << "the same value is reported once";
    EXPECT_NE(log.Entries()[0].message.find("m_MaxTranslationSpeed"), std::string::npos);
    EXPECT_EQ(log.Entries()[0].modeFlags, kLogModeWarning);
    // Put the process-wide values back as the project's settings have them.
    GetPhysics2DSettings()->AwakeAfterLoad(0);
}

TEST_F(Physics2DSettingsData, GravityReachesTheWorldAndWakesSleepingBodies)
{
    EXPECT_EQ(GetBox2DWorld()->GetGravity(), b2Vec2(0.0f, -9.81f));
    GameObject& go = Make("sleeper");
    Rigidbody2D& body = AddBody2D(go);
    AddBox2D(go);
    // Put to sleep by hand, because a body that is still awake would make the later check pass
    // without any wake-up.
    body.GetBody()->SetAwake(false);
    Physics2DSettings& settings = *GetPhysics2DSettings();
    settings.SetGravity(Vector2f(1.0f, -2.0f));
    // The new gravity goes through the same wake-up as loaded settings, and that call has to
    // update the world and rouse the sleeper.
    settings.AwakeAfterLoad(0);
    EXPECT_EQ(GetBox2DWorld()->GetGravity(), b2Vec2(1.0f, -2.0f));
    EXPECT_TRUE(body.GetBody()->IsAwake());
    body.GetBody()->SetAwake(false);
    // Zero gravity gives a resting body no reason to move, so applying it must leave the body
    // asleep.
    settings.SetGravity(Vector2f(0.0f, 0.0f));
    settings.AwakeAfterLoad(0);
    EXPECT_FALSE(body.GetBody()->IsAwake()) << "no gravity wakes nobody";
    // Gravity belongs to the shared project settings and the 2D teardown does not reset it, so the
    // usual value is applied again here.
    settings.SetGravity(Vector2f(0.0f, -9.81f));
    settings.AwakeAfterLoad(0);
}

// --- world and bodies ---------------------------------------------------------------------------

using Physics2DWorldStep = Physics2DScene;

TEST_F(Physics2DWorldStep, ParentsAreWrittenBeforeTheirChildren)
{
    GameObject& parent = Make("parent", nullptr, Vector3f(0, 0, 0));
    Rigidbody2D& parentBody = AddBody2D(parent);
    AddBox2D(parent);
    GameObject& child = Make("child", &TransformOf(parent), Vector3f(3, 0, 2));
    Rigidbody2D& childBody = AddBody2D(child);
    // Box2D puts a new body at the head of its list, so a plain walk over that list meets the
    // child before its parent.
    AddBox2D(child);
    // The child was added later, so the order of creation does not put the parent first.
    parentBody.GetBody()->SetLinearVelocity(b2Vec2(0.0f, 5.0f));
    // The two bodies move in different directions. If the child's transform were written before
    // the parent's, the parent's later write would drag it upwards, away from its body.
    childBody.GetBody()->SetLinearVelocity(b2Vec2(-5.0f, 0.0f));
    Step(3);
    const b2Vec2 parentAt = parentBody.GetBody()->GetPosition();
    const b2Vec2 childAt = childBody.GetBody()->GetPosition();
    const Vector3f parentTransform = TransformOf(parent).GetWorldPosition();
    const Vector3f childTransform = TransformOf(child).GetWorldPosition();
    EXPECT_TRUE(Near2D(parentTransform.x, parentAt.x) && Near2D(parentTransform.y, parentAt.y));
    EXPECT_TRUE(Near2D(childTransform.x, childAt.x) && Near2D(childTransform.y, childAt.y))
        << "child at " << childTransform.x << "," << childTransform.y << " body at " << childAt.x << "," << childAt.y;
    // Compared exactly: the step writes x and y, and the child's z of 2 has to come through
    // unchanged.
    EXPECT_EQ(childTransform.z, 2.0f) << "the body never changes depth";
}

TEST_F(Physics2DWorldStep, BetweenStepsBodiesAreInterpolatedOrExtrapolatedToTheFrameTime)
{
    // A time manager on a test clock, frames of 1/32 s against fixed steps of 0.02 s, run as the
    // player loop runs them: the frame clock, the due fixed steps, then the per-frame pass.
    PhysicsTestClock clock;
    // Points at the clock's time manager; the clock stays in scope for the whole test.
    TimeManager* time = clock.time;

    struct Case
    {
        const char* why;
        uint8_t mode;
        bool moved; // whether the frame pass moves the transform off the body
    };
    const Case cases[] = {
        {"none: the transform stays where the step put it", Rigidbody2D::kInterpolateNone, false},
        {"interpolate: one fixed step behind, by the frame's share of the step", Rigidbody2D::kInterpolate, true},
        {"extrapolate: ahead by the time since the step", Rigidbody2D::kExtrapolate, true},
    };
    const float speed = 10.0f;
    std::vector<Rigidbody2D*> bodies;
    for (const Case& c : cases)
    {
        // The bodies lie 10 apart in y so that they cannot touch, and at z 1 so that a lost depth
        // would show.
        GameObject& go = Make(c.why, nullptr, Vector3f(0, 10.0f * float(bodies.size()), 1));
        Rigidbody2D& body = AddBody2D(go);
        AddBox2D(go);
        // Without gravity the velocity stays constant, which is what allows the expected positions
        // to be computed directly.
        body.SetGravityScale(0.0f);
        body.SetSleepingMode(0);
        body.SetInterpolate(c.mode);
        body.GetBody()->SetLinearVelocity(b2Vec2(speed, 0.0f));
        bodies.push_back(&body);
    }
    int checked = 0;
    for (int frame = 0; frame < 12; ++frame)
    {
        PhysicsTestClock::now += 1.0 / 32.0;
        // A frame of 0.03125 s holds one or two fixed steps of 0.02 s, so the time left over after
        // the last step differs from frame to frame.
        time->Update();
        while (time->StepFixedTime())
            GetPhysics2DManager()->FixedUpdate();
        // Must come after the due fixed steps, since it places the transforms relative to the
        // newest body positions.
        GetPhysics2DManager()->DynamicUpdate();
        if (frame < 3)
            continue; // the records are valid one step after the bodies joined
        const float fixedDelta = time->GetFixedDeltaTime();
        // Time since the last fixed step. Below, it becomes a share of the step, limited to 1.
        const float e = float(time->GetTime()) - float(time->GetFixedTime());
        ASSERT_GE(e, 0.0f);
        const float t = std::min(e / fixedDelta, 1.0f);
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            const float bodyX = bodies[i]->GetBody()->GetPosition().x;
            // With a fixed step of 0.02 and e 0.005 the share t is 0.25: interpolation shows the
            // body 10 * 0.02 * 0.75 = 0.15 behind, extrapolation 10 * 0.005 = 0.05 ahead.
            const float expected = cases[i].mode == Rigidbody2D::kInterpolate   ? bodyX - speed * fixedDelta * (1.0f - t)
                                   : cases[i].mode == Rigidbody2D::kExtrapolate ? bodyX + speed * e
                                                                                : bodyX;
            const Vector3f at = bodies[i]->GetTransformPtr()->GetWorldPosition();
            EXPECT_NEAR(at.x, expected, 1e-3f) << cases[i].why << " (frame " << frame << ", e " << e << ")";
            EXPECT_EQ(at.z, 1.0f) << cases[i].why;
            // At e 0 extrapolation and at a full step interpolation coincide with the body, so
            // frames close to either end cannot prove that the transform was moved.
            if (cases[i].moved && e > 1e-4f && e < fixedDelta - 1e-4f)
                EXPECT_GT(std::fabs(at.x - bodyX), 1e-3f) << cases[i].why;
        }
        ++checked;
    }
    // Twelve frames less the three skipped ones. This catches a loop that passes because it
    // compared nothing.
    EXPECT_EQ(checked, 9);
}

TEST_F(Physics2DWorldStep, KinematicChildrenFollowTheirParentsWriteAndAwakeOnesDoNot)
{
    GameObject& parent = Make("parent", nullptr, Vector3f(0, 0, 0));
    Rigidbody2D& parentBody = AddBody2D(parent);
    AddBox2D(parent);
    parentBody.SetGravityScale(0.0f);
    GameObject& carried = Make("carried", &TransformOf(parent), Vector3f(0, 5, 0));
    Rigidbody2D& carriedBody = AddBody2D(carried);
    AddBox2D(carried);
    GameObject& free = Make("free", &TransformOf(parent), Vector3f(0, -5, 0));
    Rigidbody2D& freeBody = AddBody2D(free);
    AddBox2D(free);
    freeBody.SetGravityScale(0.0f);
    freeBody.SetSleepingMode(0);

    // Given a velocity before the switch, so that the stop at becoming kinematic can be observed.
    carriedBody.GetBody()->SetLinearVelocity(b2Vec2(0.0f, 7.0f));
    carriedBody.SetIsKinematic(true);
    EXPECT_EQ(carriedBody.GetBody()->GetLinearVelocity().y, 0.0f) << "made kinematic, it stops";
    parentBody.GetBody()->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    Step(5);
    const float parentX = parentBody.GetBody()->GetPosition().x;
    // Shows that the parent really travelled; otherwise the comparisons below would hold for a
    // scene at rest.
    ASSERT_GT(parentX, 0.5f);
    // The carried body has no velocity of its own, so its x can only come from the parent's
    // transform being written. Its y of 5 is the offset it started with.
    EXPECT_NEAR(carriedBody.GetBody()->GetPosition().x, parentX, 1e-4f) << "the parent's write moved it";
    EXPECT_NEAR(carriedBody.GetBody()->GetPosition().y, 5.0f, 1e-4f);
    // The parent's write would shift the free child's transform too, but the awake body stays at x
    // 0 and its own write, made after the parent's, puts the transform back.
    EXPECT_NEAR(freeBody.GetBody()->GetPosition().x, 0.0f, 1e-4f) << "an awake body keeps its own simulation";
    EXPECT_NEAR(TransformOf(free).GetWorldPosition().x, 0.0f, 1e-4f) << "and its transform is written from it";
}

TEST_F(Physics2DWorldStep, ABodyPushedToNaNComesBackAtTheOrigin)
{
    GameObject& go = Make("lost", nullptr, Vector3f(4, 4, 1));
    Rigidbody2D& body = AddBody2D(go);
    AddBox2D(go);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Set straight on the Box2D body, past the engine's transform. The finite angle and velocity
    // show that recovery clears the whole state and not just the broken coordinate.
    body.GetBody()->SetTransform(b2Vec2(nan, 1.0f), 0.5f);
    body.GetBody()->SetLinearVelocity(b2Vec2(3.0f, 3.0f));
    Step();
    const b2Vec2 at = body.GetBody()->GetPosition();
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
    const Vector3f position = TransformOf(go).GetWorldPosition();
    // The object returns to x 0, y 0 and not to its last good place (4, 4), and its depth of 1 is
    // kept.
    EXPECT_EQ(position, Vector3f(0, 0, 1));
    EXPECT_EQ(body.GetBody()->GetAngle(), 0.0f);
    EXPECT_EQ(body.GetBody()->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    EXPECT_TRUE(Near2D(ZAngleOfRotation(TransformOf(go).GetWorldRotation()), 0.0f));
}

TEST_F(Physics2DWorldStep, MassIsTheBodysAtTheFixturesCentroid)
{
    GameObject& go = Make("two boxes");
    Rigidbody2D& body = AddBody2D(go);
    body.SetMass(2.0f);
    AddBox2D(go, Vector2f(1, 1), Vector2f(0, 0));
    GameObject& second = Make("second", &TransformOf(go));
    // The areas are 1 at x 0 and 3 at x 2, so the centroid lies at (1 * 0 + 3 * 2) / 4 = 1.5.
    // Counting the 5 by 5 trigger at x -4 would pull it far to the left.
    AddBox2D(second, Vector2f(1, 3), Vector2f(2, 0));
    GameObject& sensor = Make("sensor", &TransformOf(go));
    BoxCollider2D& trigger = AddBox2D(sensor, Vector2f(5, 5), Vector2f(-4, 0));
    trigger.SetIsTrigger(true);
    // A collider below an object with a body hangs on that body. Without this check the trigger
    // might be missing from the sum simply because it sits elsewhere.
    ASSERT_EQ(trigger.GetBody(), body.GetBody());
    b2Body& b2 = *body.GetBody();
    EXPECT_FLOAT_EQ(b2.GetMass(), 2.0f) << "not the fixtures' area (4) and not with the trigger";
    EXPECT_TRUE(Near2D(b2.GetLocalCenter().x, 1.5f)) << b2.GetLocalCenter().x;
    EXPECT_TRUE(Near2D(b2.GetLocalCenter().y, 0.0f));
    // Box2D's own resets (fixed rotation here) run the engine's rule too.
    body.SetConstraints(Rigidbody2D::kFreezeRotation);
    EXPECT_FLOAT_EQ(b2.GetMass(), 2.0f);
    // Box2D returns the inertia about the body's origin. Taking off mass * centre squared, here 2
    // * 1.5 * 1.5 = 4.5, leaves the inertia about the centre, which fixed rotation makes 0.
    EXPECT_EQ(b2.GetInertia() - b2.GetMass() * b2Dot(b2.GetLocalCenter(), b2.GetLocalCenter()), 0.0f);
    // Called on Box2D directly: it resets the mass data, and that must not fall back to a mass
    // computed from fixture densities.
    b2.SetFixedRotation(false);
    EXPECT_FLOAT_EQ(b2.GetMass(), 2.0f);
    body.SetConstraints(0);
}

TEST_F(Physics2DWorldStep, ATriggerOnlyBodyHasUnitInertiaAtItsOrigin)
{
    GameObject& go = Make("ghost", nullptr, Vector3f(5, 0, 0));
    Rigidbody2D& body = AddBody2D(go);
    body.SetMass(3.0f);
    // The offset of (1, 1) would become the centre of mass if the box were solid, so a centre at
    // the origin shows that the trigger is left out.
    BoxCollider2D& box = AddBox2D(go, Vector2f(2, 2), Vector2f(1, 1));
    box.SetIsTrigger(true);
    b2Body& b2 = *body.GetBody();
    EXPECT_FLOAT_EQ(b2.GetMass(), 3.0f);
    EXPECT_EQ(b2.GetLocalCenter(), b2Vec2(0.0f, 0.0f));
    // With the centre at the origin, Box2D's value is the plain inertia. It is 1 and not 0,
    // although no fixture contributes.
    EXPECT_FLOAT_EQ(b2.GetInertia(), 1.0f);
}

TEST_F(Physics2DWorldStep, FrozenAxesHoldTheBody)
{
    struct Case
    {
        int32_t constraints;
        bool falls;
    };
    // The first case freezes x alone and the body must still fall; the second freezes both axes
    // and gravity must not move it either.
    for (const Case& c : {Case{Rigidbody2D::kFreezePositionX, true},
                          Case{Rigidbody2D::kFreezePositionX | Rigidbody2D::kFreezePositionY, false}})
    {
        GameObject& go = Make("frozen", nullptr, Vector3f(2, 10, 0));
        Rigidbody2D& body = AddBody2D(go);
        AddBox2D(go);
        body.SetConstraints(c.constraints);
        // Without the freeze this velocity would carry the body along x, and the spin shows that
        // freezing positions leaves rotation alone.
        body.GetBody()->SetLinearVelocity(b2Vec2(4.0f, 0.0f));
        body.GetBody()->SetAngularVelocity(2.0f);
        Step(30);
        const Vector3f at = TransformOf(go).GetWorldPosition();
        EXPECT_TRUE(Near2D(at.x, 2.0f, 1e-3f)) << c.constraints << ": x " << at.x;
        if (c.falls)
            EXPECT_LT(at.y, 9.0f) << c.constraints;
        else
            EXPECT_TRUE(Near2D(at.y, 10.0f, 1e-3f)) << c.constraints << ": y " << at.y;
        EXPECT_GT(std::fabs(body.GetBody()->GetAngle()), 0.1f) << "rotation stays free";
        // Destroyed inside the loop so that the next case starts at the same place without
        // touching it. The entry in m_Objects has to go too, or teardown would meet a destroyed
        // object.
        DestroyObjectImmediateChecked(&go, 0);
        m_Objects.pop_back();
    }
}

TEST_F(Physics2DWorldStep, AnAnimatorsRootMotionIsTakenOverByTheBody)
{
    PhysicsTestClock clock; // frame and fixed steps of 0.02 s
    const float quarterTurn = 1.5707964f;
    // A turn about z as a quaternion takes the sine and cosine of half the angle, in the order x,
    // y, z, w.
    const Quaternionf turned(0.0f, 0.0f, std::sin(quarterTurn * 0.5f), std::cos(quarterTurn * 0.5f));
    struct Case
    {
        const char* why;
        bool kinematic;
        bool frameTurned;   // the body's transform a quarter turn about z
        float weight;       // the record's gravity weight
        b2Vec2 fall;        // the body's velocity before
        bool handledBefore; // an earlier receiver took it
        b2Vec2 position;    // expected after
        b2Vec2 velocity;
    };
    // The record moves by (0.5, -0.25) in a frame of 0.02 s, which gives the velocity (25, -12.5),
    // or the position (1.5, 1.75) for a kinematic body. With weight 1 the part along the body's up
    // comes from its own velocity. Turned by 90 degrees, up is (-1, 0); the old (0, -3) has no
    // part along it, so x becomes 0 and y stays -12.5.
    const Case cases[] = {
        {"kinematic: placed by the step", true, false, 0.0f, b2Vec2(0, 0), false, b2Vec2(1.5f, 1.75f), b2Vec2(0, 0)},
        {"dynamic, weight 0: the step over the frame time", false, false, 0.0f, b2Vec2(0, -3), false, b2Vec2(1, 2),
         b2Vec2(25.0f, -12.5f)},
        {"dynamic, weight 1: its own fall kept", false, false, 1.0f, b2Vec2(0, -3), false, b2Vec2(1, 2), b2Vec2(25.0f, -3.0f)},
        {"dynamic, turned, weight 1: the blend along its own up", false, true, 1.0f, b2Vec2(0, -3), false, b2Vec2(1, 2),
         b2Vec2(0.0f, -12.5f)},
        {"already handled: untouched", false, false, 0.0f, b2Vec2(0, -3), true, b2Vec2(1, 2), b2Vec2(0, -3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        GameObject& go = Make(c.why, nullptr, Vector3f(1, 2, 0));
        if (c.frameTurned)
            TransformOf(go).SetWorldRotation(turned);
        Rigidbody2D& body = AddBody2D(go);
        AddBox2D(go);
        body.SetGravityScale(0.0f);
        body.SetIsKinematic(c.kinematic);
        body.GetBody()->SetLinearVelocity(c.fall);
        // The turned case already stands at the target angle, so its expected spin is 0. The
        // others need 1.5708 / 0.02, about 78.5 radians per second.
        const float angleBefore = body.GetBody()->GetAngle();
        AnimatorMoveRecord record{{0.5f, -0.25f, 0.0f}, {turned.x, turned.y, turned.z, turned.w}, c.weight, c.handledBefore ? 1 : 0};
        SendAnimatorMove(go, record);
        // Holds in every case: a record that arrives handled keeps its mark, and one that arrives
        // open is marked by the body.
        EXPECT_EQ(record.handled, 1);
        // No step has run since the record was delivered, so the velocities are read as they were
        // set, before any limit or damping acts on them.
        const b2Body& b = *body.GetBody();
        EXPECT_NEAR(b.GetPosition().x, c.position.x, 1e-4f);
        EXPECT_NEAR(b.GetPosition().y, c.position.y, 1e-4f);
        EXPECT_NEAR(b.GetLinearVelocity().x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(b.GetLinearVelocity().y, c.velocity.y, 1e-3f);
        if (c.handledBefore)
            EXPECT_EQ(b.GetAngularVelocity(), 0.0f);
        else if (c.kinematic)
            EXPECT_NEAR(b.GetAngle(), quarterTurn, 1e-4f);
        else
        {
            // The turn left to the target, made over one fixed step.
            EXPECT_NEAR(b.GetAngularVelocity(), (quarterTurn - angleBefore) / 0.02f, 1e-2f);
            // Damping would slow the spin during the step and leave the body short of the target
            // angle.
            EXPECT_EQ(b.GetAngularDamping(), 0.0f);
        }
        DestroyObjectImmediateChecked(&go, 0);
        m_Objects.pop_back();
    }

    // The weight is the share of gravity that acts during the next step.
    for (float weight : {0.0f, 1.0f})
    {
        GameObject& go = Make("falling", nullptr, Vector3f(0, 5, 0));
        Rigidbody2D& body = AddBody2D(go);
        AddBox2D(go);
        // No movement and an identity rotation, so gravity is the sole influence left and the
        // weight can be measured alone.
        AnimatorMoveRecord record{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, weight, 0};
        SendAnimatorMove(go, record);
        // Steps the Box2D world itself, not the manager, to measure one step of known length.
        // Weight 1 must give -9.81 * 0.02 = -0.1962, weight 0 no fall.
        GetBox2DWorld()->Step(0.02f, 8, 3);
        EXPECT_NEAR(body.GetBody()->GetLinearVelocity().y, weight * -9.81f * 0.02f, 1e-3f) << weight;
        DestroyObjectImmediateChecked(&go, 0);
        m_Objects.pop_back();
    }
}

TEST_F(Physics2DWorldStep, StoredBodiesAreClampedAndReadTheirOldFields)
{
    struct Case
    {
        float mass;
        float expectedMass;
        float gravityScale;
        float expectedGravityScale;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Finite values go to the nearest limit (0 to 0.0001, 5e9 to 1000000), and so does an infinite
    // gravity scale, but NaN falls back to 1. A negative gravity scale is valid and is kept.
    for (const Case& c : {Case{0.0f, 0.0001f, 1.0f, 1.0f}, Case{5e9f, 1000000.0f, -3.0f, -3.0f},
                          Case{nan, 1.0f, kInf, 1000000.0f}, Case{2.0f, 2.0f, nan, 1.0f}})
    {
        GameObject& go = Make("stored");
        Rigidbody2D& body = AddBody2D(go);
        // The mass and gravity scale are overwritten per case; the bad sleeping mode and the old
        // fixed-angle flag stay at their defaults and are checked every time.
        StoredBody2D stored;
        stored.m_Mass = c.mass;
        stored.m_GravityScale = c.gravityScale;
        ReadOldLayout(body, stored);
        body.AwakeAfterLoad(0);
        EXPECT_EQ(body.GetMass(), c.expectedMass) << c.mass;
        EXPECT_EQ(body.GetGravityScale(), c.expectedGravityScale) << c.gravityScale;
        EXPECT_EQ(body.GetSleepingMode(), 1);
        EXPECT_EQ(body.GetConstraints() & Rigidbody2D::kFreezeRotation, Rigidbody2D::kFreezeRotation);
        // The clamped mass must also reach the Box2D body and not just the component.
        EXPECT_FLOAT_EQ(body.GetBody()->GetMass(), c.expectedMass);
    }
    Step(2); // the world steps on
}

// --- box collider -------------------------------------------------------------------------------

using Physics2DBox = Physics2DScene;

TEST_F(Physics2DBox, SizesAndScalesThatDegenerate)
{
    GameObject& go = Make("box");
    // The width is below the minimum and is raised to 0.0001. That is a legal size, yet still far
    // below the distance at which Box2D merges corners, so no fixture can be built.
    BoxCollider2D& box = AddBox2D(go, Vector2f(0.00005f, 2.0f));
    EXPECT_EQ(box.GetSize(), Vector2f(0.0001f, 2.0f));
    EXPECT_TRUE(box.GetFixtures().empty()) << "corners 0.0001 apart weld";
    EXPECT_EQ(box.GetShapeInvalid(), 1);

    box.SetSize(Vector2f(1.0f, 2.0f));
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetShapeInvalid(), 0) << "the next build clears the flag";
    // The fixture's address serves as its identity: a rebuild would create another one.
    b2Fixture* before = box.GetFixtures()[0];
    // The change of 5e-6 is dropped altogether: the fixture stays and the stored size remains
    // exactly 1.
    box.SetSize(Vector2f(1.0f + 5e-6f, 2.0f));
    EXPECT_EQ(box.GetFixtures()[0], before) << "a size within 1e-5 does not rebuild";
    EXPECT_EQ(box.GetSize(), Vector2f(1.0f, 2.0f));

    // A zero x scale folds the box onto a line. The stored size is not touched, so a usable scale
    // is enough to bring the fixture back.
    TransformOf(go).SetLocalScale(Vector3f(0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(box.GetFixtures().empty());
    EXPECT_EQ(box.GetShapeInvalid(), 1);
    TransformOf(go).SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetShapeInvalid(), 0);
    // Scaled by 2 the half width is 1, so x 0.9 is inside; unscaled it would be 0.5 and the point
    // outside.
    EXPECT_TRUE(box.OverlapPoint(Vector2f(0.9f, 0.0f))) << "the scale widens the box";
}

TEST_F(Physics2DBox, ABoxAddedFromCodeWrapsWhatItsObjectDrawsInItsPlane)
{
    // Per drawn-object case: the fitted box in the object's own plane, and whether a reset after a
    // change fits it again (without a drawing the box keeps what it has).
    const struct
    {
        Vector2f size, offset;
        bool refits;
    } expected[] = {{{1, 1}, {0, 0}, false},
                    {{2, 4}, {0, 0}, true},
                    {{1, 0.5f}, {1, -2}, true},
                    {{2, 4}, {1, 0}, true},
                    {{1, 1}, {0, 0}, false}};
    // The expectations are matched to the drawn cases by index, so a case added to one list
    // without the other must stop the build.
    static_assert(std::size(expected) == std::size(kDrawnObjectCases));
    auto near = [](const Vector2f& a, const Vector2f& b) { return Near2D(a.x, b.x) && Near2D(a.y, b.y); };
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const DrawnObjectCase& c = kDrawnObjectCases[i];
        // Apart, so that no case's box answers another's points.
        GameObject& go = MakeDrawnObject(c, Vector3f(100.0f * float(i + 1), 0, 0));
        // AddBox2D is not used here, because it would overwrite the fitted size and offset with
        // its own arguments.
        std::string error;
        auto* box = static_cast<BoxCollider2D*>(AddComponent(go, kClassID_BoxCollider2D, nullptr, &error));
        ASSERT_NE(box, nullptr) << error;
        EXPECT_TRUE(near(box->GetSize(), expected[i].size)) << c.why;
        EXPECT_TRUE(near(box->GetOffset(), expected[i].offset)) << c.why;
        // The fixture is the fitted box: just inside its corner is in, just outside is out.
        auto world = [&](float f) {
            // `f` is measured from the box's centre in units of its size, so the corner lies at
            // 0.5. The point goes through the object's transform because the query takes world
            // coordinates.
            const Vector2f& size = expected[i].size;
            const Vector2f& offset = expected[i].offset;
            const Vector3f p = TransformOf(go).TransformPoint(Vector3f(offset.x + f * size.x, offset.y + f * size.y, 0.0f));
            return Vector2f(p.x, p.y);
        };
        EXPECT_TRUE(box->OverlapPoint(world(0.45f))) << c.why;
        EXPECT_FALSE(box->OverlapPoint(world(0.55f))) << c.why;

        // Values that no drawn case expects, so after the reset a kept box and a fitted one cannot
        // be confused.
        box->SetSize(Vector2f(7, 7));
        box->SetOffset(Vector2f(7, 7));
        box->ResetWithScriptCallback();
        EXPECT_TRUE(near(box->GetSize(), expected[i].refits ? expected[i].size : Vector2f(7, 7))) << c.why << ": after a reset";
        EXPECT_TRUE(near(box->GetOffset(), expected[i].refits ? expected[i].offset : Vector2f(7, 7)))
            << c.why << ": after a reset";
    }
}

TEST_F(Physics2DBox, RebuildsFollowTheBodyAboveAndTheEnabledSwitch)
{
    GameObject& first = Make("first", nullptr, Vector3f(0, 0, 0));
    Rigidbody2D& firstBody = AddBody2D(first);
    GameObject& second = Make("second", nullptr, Vector3f(20, 0, 0));
    Rigidbody2D& secondBody = AddBody2D(second);
    GameObject& between = Make("between", &TransformOf(second), Vector3f(20, 0, 0)); // no body of its own
    GameObject& go = Make("box", &TransformOf(first), Vector3f(2, 0, 0));
    BoxCollider2D& box = AddBox2D(go);
    ASSERT_EQ(box.GetBody(), firstBody.GetBody());

    // The world pose is kept, so what changes for the collider is the body it belongs to.
    TransformOf(go).SetParent(&TransformOf(second), kSetParentKeepWorldPose);
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetBody(), secondBody.GetBody()) << "re-parented under another body: rebuilt on it";
    // The next parent has no body of its own, so the search upwards ends at the same body as
    // before and the fixture must survive.
    b2Fixture* fixture = box.GetFixtures()[0];
    TransformOf(go).SetParent(&TransformOf(between), kSetParentKeepWorldPose);
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetFixtures()[0], fixture) << "the same body and pose: no rebuild";

    box.ApplyEnabled(false);
    EXPECT_TRUE(box.GetFixtures().empty());
    // Size, offset and scale would each cause a rebuild on an enabled collider. Here they must be
    // remembered without creating a fixture.
    box.SetSize(Vector2f(3, 3));
    box.SetOffset(Vector2f(1, 1));
    TransformOf(go).SetLocalScale(Vector3f(2, 2, 1));
    EXPECT_TRUE(box.GetFixtures().empty()) << "a disabled collider keeps no fixture through any rebuild";
    box.ApplyEnabled(true);
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetBody(), secondBody.GetBody());
    // The size 3 scaled by 2 gives a half width of 6 / 2 = 3, so a point 2.9 from the centre is
    // inside. The old size of 1 would reach no further than 1.
    const Vector3f centre = TransformOf(go).TransformPoint(Vector3f(1, 1, 0));
    EXPECT_TRUE(box.OverlapPoint(Vector2f(centre.x + 2.9f, centre.y))) << "built with what changed meanwhile";
}

// Needs no scene or world, since the check works on bare points, hence TEST without the fixture.
TEST(Physics2DPolygonCheck, AcceptsWhatBox2DCanBuild)
{
    struct Case
    {
        std::vector<Vector2f> points;
        bool valid;
        const char* why;
    };
    // By default Box2D merges points closer than 0.0025, half its linear slop, and takes at most
    // eight points. Spacings of 0.001 therefore merge, and what counts is whether at least three
    // points with some area remain.
    const Case cases[] = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, "a unit square"},
        {{{0, 0}, {1, 0}}, false, "two points"},
        {{{0, 0}, {0.001f, 0}, {1, 0}, {1, 1}}, true, "four points, one pair welds, three remain"},
        {{{0, 0}, {0.001f, 0}, {0, 0.001f}, {0.001f, 0.001f}}, false, "all weld into one"},
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false, "collinear: no area"},
        {{{0, 0}, {0, 0}, {0, 2}, {0, 2}}, false, "a zero x scale folds the box onto a line"},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}, {0.2f, 0.8f}, {0.7f, 0.3f}, {0.4f, 0.1f}, {0.6f, 0.9f}},
         false, "nine points are too many"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidPolygon2D(c.points.data(), static_cast<int>(c.points.size())), c.valid) << c.why;
}

TEST_F(Physics2DBox, CornersAreInTheFrameOfTheBodyTheyHangOn)
{
    // Without a body: world corners on the ground body, turned with the transform.
    GameObject& ground = Make("ground", nullptr, Vector3f(10, 0, 0));
    // 0.25 pi is half of the 90 degrees wanted, as a quaternion takes the half angle.
    TransformOf(ground).SetWorldRotation(Quaternionf(0, 0, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)));
    BoxCollider2D& flat = AddBox2D(ground, Vector2f(4, 2));
    ASSERT_EQ(flat.GetBody(), GetGroundBody2D());
    // The 4 by 2 box turned upright around (10, 0) reaches 2 up and 1 sideways, so (10, 1.8) is
    // inside and (11.8, 0) outside.
    EXPECT_TRUE(flat.OverlapPoint(Vector2f(10.0f, 1.8f))) << "a 90 degree turn makes the box tall";
    EXPECT_FALSE(flat.OverlapPoint(Vector2f(11.8f, 0.0f)));

    GameObject& go = Make("moving", nullptr, Vector3f(-10, 0, 0));
    TransformOf(go).SetWorldRotation(Quaternionf(0, 0, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)));
    Rigidbody2D& body = AddBody2D(go);
    BoxCollider2D& box = AddBox2D(go, Vector2f(4, 2));
    ASSERT_EQ(box.GetBody(), body.GetBody());
    // Reads the vertices in the body's frame. They must not contain the turn, because the body
    // already carries it and the box would be rotated twice.
    const b2PolygonShape& shape = *static_cast<b2PolygonShape*>(box.GetFixtures()[0]->GetShape());
    float maxX = 0.0f, maxY = 0.0f;
    for (int i = 0; i < shape.m_count; ++i)
    {
        maxX = std::max(maxX, shape.m_vertices[i].x);
        maxY = std::max(maxY, shape.m_vertices[i].y);
    }
    EXPECT_TRUE(Near2D(maxX, 2.0f) && Near2D(maxY, 1.0f)) << "the box keeps its local orientation on its own body";
    EXPECT_TRUE(box.OverlapPoint(Vector2f(-10.0f, 1.8f))) << "and turns with the body in the world";
}

TEST_F(Physics2DBox, StoredBoxesReadTheirOldOffsetAndResetDamage)
{
    struct Case
    {
        int version;
        Vector2f size;
        Vector2f center;
        Vector2f expectedOffset;
        Vector2f expectedSize;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One NaN or infinite component resets the whole vector: (NaN, 3) becomes (0, 0) and
    // (infinity, 0) becomes (1, 1). Finite sizes that are too small are raised per component
    // instead, so (0, -1) becomes 0.0001 twice.
    for (const Case& c : {Case{1, Vector2f(1, 1), Vector2f(2, 3), Vector2f(2, 3), Vector2f(1, 1)},
                          Case{2, Vector2f(3, 4), Vector2f(2, 3), Vector2f(7, 7), Vector2f(3, 4)},
                          Case{1, Vector2f(nan, 1), Vector2f(nan, 3), Vector2f(0, 0), Vector2f(1, 1)},
                          Case{2, Vector2f(kInf, 0), Vector2f(0, 0), Vector2f(7, 7), Vector2f(1, 1)},
                          Case{2, Vector2f(0, -1), Vector2f(0, 0), Vector2f(7, 7), Vector2f(0.0001f, 0.0001f)}})
    {
        GameObject& go = Make("stored box");
        BoxCollider2D& box = AddBox2D(go);
        StoredBox2D stored;
        stored.version = c.version;
        stored.m_Size = c.size;
        stored.m_Center = c.center;
        ReadOldLayout(box, stored);
        box.AwakeAfterLoad(0);
        EXPECT_EQ(box.GetOffset(), c.expectedOffset) << c.version;
        EXPECT_EQ(box.GetSize(), c.expectedSize) << c.version;
    }
    // A damaged offset after loading: the collider check resets it too.
    GameObject& go = Make("damaged");
    BoxCollider2D& box = AddBox2D(go);
    StoredBox2D stored;
    stored.version = 2;
    // The size stays valid here, so the reset of the offset cannot be a side effect of a damaged
    // size.
    stored.m_Offset = Vector2f(nan, 0);
    ReadOldLayout(box, stored);
    box.AwakeAfterLoad(0);
    EXPECT_EQ(box.GetOffset(), Vector2f(0, 0));
    Step(2);
}

// --- contacts -----------------------------------------------------------------------------------

using Physics2DContacts = Physics2DScene;

TEST_F(Physics2DContacts, TwoFixturePairsMakeOneContact)
{
    GameObject& floor = Make("floor", nullptr, Vector3f(0, 0, 0));
    BoxCollider2D& floorBox = AddBox2D(floor, Vector2f(2, 1));
    // The floor now covers x -1 to 1 and 1.5 to 3.5 with a gap between. The crate, 4 wide at x
    // 1.25, spans -0.75 to 3.25 and rests on both parts.
    AddExtraFixture(floorBox, Vector2f(2.5f, 0.0f));
    ContactProbe2D& floorProbe = AddProbe(floor);
    GameObject& crate = Make("crate", nullptr, Vector3f(1.25f, 1.0f, 0));
    AddBody2D(crate);
    AddBox2D(crate, Vector2f(4, 1));
    ContactProbe2D& crateProbe = AddProbe(crate);
    Step();
    // Two pairs of fixtures touch, but both belong to the same two colliders, so each side gets a
    // single Enter.
    EXPECT_EQ(MessagesTo(crateProbe), std::vector<std::string>{"OnCollisionEnter2D"});
    EXPECT_EQ(MessagesTo(floorProbe), std::vector<std::string>{"OnCollisionEnter2D"});
    s_Received2D.clear();
    Step(3);
    // Three steps with two receivers make 6; counted per fixture pair it would be 12.
    EXPECT_EQ(Count("OnCollisionStay2D"), 6) << "one Stay per step on each side";
    EXPECT_EQ(Count("OnCollisionEnter2D"), 0);
    s_Received2D.clear();
    // Moved through the transform, far above the floor, so both fixture pairs end in one step and
    // must still give one Exit per side.
    TransformOf(crate).SetWorldPosition(Vector3f(1.25f, 8.0f, 0));
    Step();
    EXPECT_EQ(Count("OnCollisionExit2D"), 2);
    EXPECT_EQ(Count("OnCollisionStay2D"), 0);
}

TEST_F(Physics2DContacts, TheCollisionDescribesTheOtherSide)
{
    GameObject& floor = Make("floor");
    BoxCollider2D& floorBox = AddBox2D(floor, Vector2f(4, 1));
    ContactProbe2D& floorProbe = AddProbe(floor);
    // Overlaps the floor by 0.01, so the pair touches from the first step without having to fall.
    GameObject& crate = Make("crate", nullptr, Vector3f(0, 0.99f, 0));
    Rigidbody2D& crateBody = AddBody2D(crate);
    BoxCollider2D& crateBox = AddBox2D(crate);
    ContactProbe2D& crateProbe = AddProbe(crate);
    // The first step delivers Enter and the second Stay, which is the message examined below.
    Step(2);
    const Received2D* toCrate = nullptr;
    const Received2D* toFloor = nullptr;
    // The pointers lead into the message list, so no step or clear may happen while they are in
    // use.
    for (const Received2D& entry : s_Received2D)
        if (entry.message == "OnCollisionStay2D")
            (entry.receiver == &crateProbe ? toCrate : toFloor) = &entry;
    ASSERT_TRUE(toCrate != nullptr && toFloor != nullptr);
    ASSERT_EQ(toFloor->receiver, &floorProbe);

    // The two records describe the same contact from opposite sides, so the managed objects built
    // from them must differ in collider, body and direction of the normal.
    rt::Object* crateSees = CreateCollision2DObject(toCrate->record);
    rt::Object* floorSees = CreateCollision2DObject(toFloor->record);
    auto* forCrate = rt::CastObject<OlvexEngine::Collision2D>(crateSees);
    auto* forFloor = rt::CastObject<OlvexEngine::Collision2D>(floorSees);
    ASSERT_TRUE(forCrate != nullptr && forFloor != nullptr);
    EXPECT_EQ(static_cast<rt::Object*>(forCrate->m_Collider), ManagedWrapperOf(&floorBox));
    EXPECT_EQ(forCrate->m_Rigidbody, nullptr) << "the floor has no body";
    EXPECT_EQ(static_cast<rt::Object*>(forFloor->m_Collider), ManagedWrapperOf(&crateBox));
    EXPECT_EQ(static_cast<rt::Object*>(forFloor->m_Rigidbody), ManagedWrapperOf(&crateBody));
    ASSERT_GT(forCrate->m_Contacts->Length(), 0);
    ASSERT_GT(forFloor->m_Contacts->Length(), 0);
    // The normal points from the described side to the receiver.
    EXPECT_TRUE(Near2D((*forCrate->m_Contacts)[0].m_Normal.y, 1.0f)) << "up, from the floor to the crate";
    EXPECT_TRUE(Near2D((*forFloor->m_Contacts)[0].m_Normal.y, -1.0f)) << "down, from the crate to the floor";
    // Within a contact point the "other" collider is the receiver's own, as the collision itself
    // already names the opposite side.
    EXPECT_EQ(static_cast<rt::Object*>((*forCrate->m_Contacts)[0].m_OtherCollider), ManagedWrapperOf(&crateBox));
}

TEST_F(Physics2DContacts, TouchingAndLeavingATriggerBeforeAReportGivesEnterThenExit)
{
    GameObject& zone = Make("zone");
    BoxCollider2D& zoneBox = AddBox2D(zone, Vector2f(1, 1));
    zoneBox.SetIsTrigger(true);
    ContactProbe2D& zoneProbe = AddProbe(zone);
    // Near enough for Box2D to make the pair's contact, too far to touch.
    GameObject& ball = Make("ball", nullptr, Vector3f(1.08f, 0, 0));
    // Without gravity the ball keeps its distance, so the pair cannot start touching by itself.
    Rigidbody2D& ballBody = AddBody2D(ball);
    ballBody.SetGravityScale(0.0f);
    BoxCollider2D& ballBox = AddBox2D(ball, Vector2f(1, 1));
    ContactProbe2D& ballProbe = AddProbe(ball);
    // The gap is 1.08 - 0.5 - 0.5 = 0.08, inside the margin Box2D adds around its bounding boxes.
    // The step creates a contact that does not touch, hence no message.
    Step();
    ASSERT_TRUE(s_Received2D.empty());
    // The zone and the ball are the only colliders placed by the test, so the head of the list is
    // taken as their pair.
    b2Contact* contact = GetBox2DWorld()->GetContactList();
    ASSERT_NE(contact, nullptr);
    // What one step does to a pair that begins and ends inside it.
    CollisionListener2D& listener = *GetCollisionListener2D();
    // Begin and End both come before the report, so the pair no longer touches when messages are
    // chosen. The record must remember that it did, or the visit would go unnoticed.
    listener.BeginContact(contact);
    listener.EndContact(contact);
    listener.ReportContacts();
    const std::vector<std::string> both{"OnTriggerEnter2D", "OnTriggerExit2D"};
    EXPECT_EQ(MessagesTo(ballProbe), both);
    EXPECT_EQ(MessagesTo(zoneProbe), both);
    // A trigger message names the opposite collider: the ball is told about the zone and the zone
    // about the ball.
    for (const Received2D& entry : s_Received2D)
        EXPECT_EQ(entry.other, entry.receiver == &ballProbe ? static_cast<Collider2D*>(&zoneBox) : &ballBox);
    s_Received2D.clear();
    Step();
    EXPECT_TRUE(s_Received2D.empty()) << "the record is gone";
}

TEST_F(Physics2DContacts, RebuildingWhileTouchingKeepsTheContact)
{
    GameObject& floor = Make("floor");
    AddBox2D(floor, Vector2f(4, 1));
    GameObject& crate = Make("crate", nullptr, Vector3f(0, 0.99f, 0));
    AddBody2D(crate);
    BoxCollider2D& crateBox = AddBox2D(crate);
    ContactProbe2D& probe = AddProbe(crate);
    Step(2);
    s_Received2D.clear();
    // The shift is large enough to rebuild the fixture. Box2D drops the old fixture's contact and
    // starts a new one, and the record of the collider pair has to bridge that gap.
    crateBox.SetOffset(Vector2f(0.01f, 0.0f));
    Step();
    EXPECT_EQ(MessagesTo(probe), std::vector<std::string>{"OnCollisionStay2D"}) << "no Exit and no second Enter";
    s_Received2D.clear();
    // Rebuilt away from the floor: the pair ends with an Exit at that step's report.
    crateBox.SetOffset(Vector2f(0.0f, 5.0f));
    // The new fixture sits 5 above the crate's centre and touches nothing, so this time the
    // contact does not come back before the report.
    Step();
    EXPECT_EQ(MessagesTo(probe), std::vector<std::string>{"OnCollisionExit2D"});
}

TEST_F(Physics2DContacts, SleepingPairsOfBodiesGetNoStay)
{
    GameObject& floor = Make("floor");
    BoxCollider2D& floorBox = AddBox2D(floor, Vector2f(6, 1));
    GameObject& lower = Make("lower", nullptr, Vector3f(0, 0.99f, 0));
    Rigidbody2D& lowerBody = AddBody2D(lower);
    BoxCollider2D& lowerBox = AddBox2D(lower);
    // Stacked 0.99 above the lower crate, so the scene has one pair of two bodies and one pair of
    // a body and a bodiless floor.
    GameObject& upper = Make("upper", nullptr, Vector3f(0, 1.98f, 0));
    Rigidbody2D& upperBody = AddBody2D(upper);
    BoxCollider2D& upperBox = AddBox2D(upper);
    AddProbe(upper);
    ContactProbe2D& floorProbe = AddProbe(floor);
    // Runs until both bodies have gone to sleep; the bound of 200 steps keeps a pair that never
    // settles from hanging the test, and the ASSERT below then reports it.
    for (int i = 0; i < 200 && (lowerBody.GetBody()->IsAwake() || upperBody.GetBody()->IsAwake()); ++i)
        Step();
    ASSERT_TRUE(lowerBody.IsSleeping() && upperBody.IsSleeping());
    s_Received2D.clear();
    Step();
    // The upper pair is recognised as a Stay whose record names the floor on neither side, which
    // works whichever collider is stored as A or B.
    bool upperPairStays = false;
    for (const Received2D& entry : s_Received2D)
        upperPairStays |= entry.message == "OnCollisionStay2D" && entry.record.colliderA != &floorBox &&
                          entry.record.colliderB != &floorBox;
    EXPECT_FALSE(upperPairStays) << "two sleeping bodies";
    // The floor's probe hears of the lower crate alone, so one Stay means that pair is still
    // reported although its body sleeps.
    EXPECT_EQ(MessagesTo(floorProbe), std::vector<std::string>{"OnCollisionStay2D"})
        << "a sleeping body on a collider without a body still stays";
    (void)lowerBox;
    (void)upperBox;
}

TEST_F(Physics2DContacts, TheLayerMatrixAndBodilessPairsFilter)
{
    Physics2DSettings& settings = *GetPhysics2DSettings();
    // Set on the project settings, since the filter for the real world reads those and not a
    // handle's copy.
    settings.SetIgnoreLayerCollision(3, 5, true);
    GameObject& floor = Make("floor", nullptr, Vector3f(), 3);
    AddBox2D(floor, Vector2f(4, 1));
    // Overlaps the floor but has no body either, so both sit on the ground body and must not
    // report each other.
    GameObject& wall = Make("wall", nullptr, Vector3f(0, 0.5f, 0));
    AddBox2D(wall, Vector2f(1, 1));
    AddProbe(wall);
    GameObject& crate = Make("crate", nullptr, Vector3f(3, 0.99f, 0), 5);
    AddBody2D(crate);
    AddBox2D(crate);
    AddProbe(crate);
    Step(3);
    // The layer matrix outlives the test and teardown does not reset it, so the pair is allowed
    // again before the checks.
    settings.SetIgnoreLayerCollision(3, 5, false);
    EXPECT_TRUE(s_Received2D.empty()) << "ignored layers and two bodiless colliders never touch";
    // With the contact filtered there is nothing to hold the crate, so it drops below its starting
    // height of 0.99.
    EXPECT_LT(TransformOf(crate).GetWorldPosition().y, 0.98f) << "the crate falls through the floor";
}

// --- queries ------------------------------------------------------------------------------------

using Physics2DQueries = Physics2DScene;

TEST_F(Physics2DQueries, PointQueriesSortByDepthAndListEachColliderOnce)
{
    GameObject& front = Make("front", nullptr, Vector3f(0, 0, 0));
    AddBox2D(front, Vector2f(2, 2));
    GameObject& back = Make("back", nullptr, Vector3f(0, 0, -1));
    BoxCollider2D& backBox = AddBox2D(back, Vector2f(2, 2));
    // Both shifted copies still cover the point (0.2, 0.2), so the query meets this collider three
    // times and must list it once.
    AddExtraFixture(backBox, Vector2f(0.1f, 0.0f));
    AddExtraFixture(backBox, Vector2f(-0.1f, 0.0f));
    // The lower z comes first, so the box at z -1 wins over the one at z 0.
    EXPECT_EQ(Physics2DOverlapPoint(Vector2f(0.2f, 0.2f), -1, -kInf, kInf), &backBox);
    dynamic_array<Collider2D*> all(kMemTempAlloc);
    EXPECT_EQ(Physics2DOverlapPointAll(Vector2f(0.2f, 0.2f), -1, all, -kInf, kInf), 2) << "three fixtures, one collider";
    EXPECT_EQ(all[0], &backBox);

    struct Case
    {
        float minDepth, maxDepth;
        int layerMask;
        int count;
    };
    // A range given backwards is accepted: (5, -5) finds the same two as (-5, 5) would. A bound of
    // -0.5 separates z -1 from z 0, mask 0 selects nothing, and ~1 leaves out layer 0, on which
    // both boxes lie.
    for (const Case& c : {Case{5, -5, -1, 2}, Case{-0.5f, 5, -1, 1}, Case{-5, -0.5f, -1, 1}, Case{-5, 5, 0, 0},
                          Case{-5, 5, ~1, 0}, Case{kInf, -kInf, 1, 2}})
        EXPECT_EQ(Physics2DOverlapPointAll(Vector2f(0.2f, 0.2f), c.layerMask, all, c.minDepth, c.maxDepth), c.count)
            << c.minDepth << " " << c.maxDepth << " mask " << c.layerMask;
}

TEST_F(Physics2DQueries, TriggersHideFromQueriesWhenTheSettingsSaySo)
{
    GameObject& zone = Make("zone");
    AddBox2D(zone, Vector2f(2, 2)).SetIsTrigger(true);
    Physics2DSettings& settings = *GetPhysics2DSettings();
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // First with the default switch, to show that the trigger can be found at all; the same two
    // queries must miss it once the switch is off.
    EXPECT_NE(Physics2DOverlapPoint(Vector2f(0, 0), -1, -kInf, kInf), nullptr);
    EXPECT_EQ(Physics2DRaycast(Vector2f(-5, 0), Vector2f(5, 0), -1, 0, hits, -kInf, kInf), 1);
    settings.SetQueriesHitTriggers(false);
    hits.clear();
    EXPECT_EQ(Physics2DOverlapPoint(Vector2f(0, 0), -1, -kInf, kInf), nullptr);
    EXPECT_EQ(Physics2DRaycast(Vector2f(-5, 0), Vector2f(5, 0), -1, 0, hits, -kInf, kInf), 0);
}

TEST_F(Physics2DQueries, ASegmentStartingInsideReportsItsStartFirst)
{
    GameObject& near = Make("near");
    BoxCollider2D& nearBox = AddBox2D(near, Vector2f(2, 2));
    GameObject& far = Make("far", nullptr, Vector3f(6, 0, 0));
    BoxCollider2D& farBox = AddBox2D(far, Vector2f(2, 2));
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // The near box contains the start and is reported at fraction 0. The far box, 2 wide at x 6,
    // is entered at x 5, which is half of the 10 long segment.
    ASSERT_EQ(Physics2DRaycast(Vector2f(0, 0), Vector2f(10, 0), -1, 1, hits, -kInf, kInf), 2);
    EXPECT_EQ(hits[0].collider, &nearBox);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].point, Vector2f(0, 0));
    EXPECT_EQ(hits[0].centroid, Vector2f(0, 0));
    EXPECT_EQ(hits[0].normal, Vector2f(-1, 0)) << "back along the segment";
    EXPECT_EQ(hits[1].collider, &farBox);
    EXPECT_TRUE(Near2D(hits[1].fraction, 0.5f) && Near2D(hits[1].distance, 5.0f));
    EXPECT_TRUE(Near2D(hits[1].point.x, 5.0f));

    // Without the start rule the segment finds only what it crosses from outside.
    GetPhysics2DSettings()->SetQueriesStartInColliders(false);
    hits.clear();
    // Starts outside at x -3, so the near box's face at x -1 gives the distance 2 and the switch
    // hides neither box.
    ASSERT_EQ(Physics2DRaycast(Vector2f(-3, 0), Vector2f(10, 0), -1, 0, hits, -kInf, kInf), 2);
    EXPECT_EQ(hits[0].collider, &nearBox);
    EXPECT_TRUE(Near2D(hits[0].distance, 2.0f));
    // A zero-length segment: only the colliders at its start, with no normal.
    hits.clear();
    // The start switch is still off here, yet the box around the point is found. Without a length
    // there is no direction, so the normal stays zero.
    ASSERT_EQ(Physics2DRaycast(Vector2f(6, 0), Vector2f(6, 0), -1, 1, hits, -kInf, kInf), 1);
    EXPECT_EQ(hits[0].collider, &farBox);
    EXPECT_EQ(hits[0].normal, Vector2f(0, 0));
}

TEST_F(Physics2DQueries, A3DRayMeetsTheDepthsInItsOwnOrder)
{
    GameObject& atZero = Make("z0", nullptr, Vector3f(0, 0, 0));
    BoxCollider2D& zeroBox = AddBox2D(atZero, Vector2f(2, 2));
    GameObject& atFive = Make("z5", nullptr, Vector3f(0, 0, 5));
    BoxCollider2D& fiveBox = AddBox2D(atFive, Vector2f(2, 2));
    struct Case
    {
        float originZ;
        float directionZ;
        Collider2D* first;
        Collider2D* second;
        float firstDistance;
    };
    // From z -10 upwards the plane at 0 comes first, after 10; from z 10 downwards the plane at 5
    // comes first, after 5. The order follows the ray and not the depth.
    for (const Case& c : {Case{-10, 1, &zeroBox, &fiveBox, 10}, Case{10, -1, &fiveBox, &zeroBox, 5}})
    {
        dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
        ASSERT_EQ(Physics2DGetRayIntersectionAll(Vector3f(0.5f, 0, c.originZ), Vector3f(0, 0, c.directionZ), -1, hits,
                                                 40.0f),
                  2)
            << c.originZ;
        EXPECT_EQ(hits[0].collider, c.first) << c.originZ;
        EXPECT_EQ(hits[1].collider, c.second) << c.originZ;
        EXPECT_TRUE(Near2D(hits[0].distance, c.firstDistance)) << hits[0].distance;
        // The fraction is relative to the maximum length of 40, so 10 gives 0.25 and 5 gives
        // 0.125.
        EXPECT_TRUE(Near2D(hits[0].fraction, c.firstDistance / 40.0f)) << hits[0].fraction;
        EXPECT_EQ(hits[0].point, Vector2f(0.5f, 0));
    }
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    EXPECT_EQ(Physics2DGetRayIntersectionAll(Vector3f(0, 0, -10), Vector3f(1, 0, 0), -1, hits, kInf), 0)
        << "a ray parallel to the plane";
    RaycastHit2D hit{};
    // The single-hit form must choose the nearest of the two boxes that the ray crosses, the one
    // at z 0.
    ASSERT_TRUE(GetPhysics2DManager()->GetRayIntersection(Ray{Vector3f(0, 0, -10), Vector3f(0, 0, 1)}, -1, hit, kInf));
    EXPECT_EQ(GetPhysics2DManager()->GetHitGameObject(hit), &atZero);
}

// --- Box2D inside the engine --------------------------------------------------------------------

using Physics2DLibrary = Physics2DScene;

TEST_F(Physics2DLibrary, EveryAllocationGoesThroughTheEngineLabel)
{
    MemoryRouter* router = GetMemoryRouter();
    if (router == nullptr || router->Mode() != MemoryRouterMode::Direct)
        GTEST_SKIP() << "label counts are kept in the direct mode of sanitizer builds";
    // With no 2D object left the world can go: what remains under the label is the manager alone.
    DestroyBox2DWorld();
    // Taken with the world destroyed, as the base that the count must return to at the end.
    const int withoutWorld = router->LabelAllocationCount(kMemPhysics2D);
    EXPECT_EQ(withoutWorld, 1) << "every Box2D block was freed with the world";
    CreateBox2DWorld(GetPhysics2DSettings()->GetGravity());
    EXPECT_GT(router->LabelAllocationCount(kMemPhysics2D), withoutWorld) << "the world's blocks are the engine's";
    {
        GameObject& go = Make("counted");
        AddBody2D(go);
        AddBox2D(go);
        // Stepping makes the world allocate while it simulates, so the balance covers more than
        // creating and removing objects.
        Step(2);
        // The object has to be gone before the world is destroyed again, since its body and
        // fixture live inside that world.
        DestroyObjectImmediateChecked(&go, 0);
        m_Objects.pop_back();
    }
    DestroyBox2DWorld();
    EXPECT_EQ(router->LabelAllocationCount(kMemPhysics2D), withoutWorld) << "as many frees as allocations";
    // Later tests expect a world to exist, so one is created again with the settings' gravity.
    CreateBox2DWorld(GetPhysics2DSettings()->GetGravity());
}

// For (1, 2): h is 0x7ED56D17 and h >> 19 is 0xFDA, so c is 0xB9B4A0F3. The two products with
// their constants added are 0xDA418B70 and 0x3E4E0800, and their XOR is 0xE40F8370. The bucket
// order follows from these values, so a changed mix would also change the order of a walk over the
// map.
TEST(Physics2DContactMap, TheBucketHashIsTheStatedMix)
{
    // Worked by hand from h = a*4097 + 0x7ED55D16, c = b ^ h ^ (h >> 19) ^ 0xC761C23C,
    // (c*33 + 0xE9F8CC1D) ^ (c*16896 + 0xACCF6200), all in 32 bits.
    EXPECT_EQ(ContactPairHash2D(1, 2), 0xE40F8370u);
    EXPECT_EQ(ContactPairHash2D(10, 20), 0xFB56912Fu);
    // A negative ID takes part through its 32-bit pattern, so -4 enters as 0xFFFFFFFC.
    EXPECT_EQ(ContactPairHash2D(-4, 7), 0x90E9B370u);
}

TEST_F(Physics2DContacts, TheMapGrowsShrinksAndWalksInBucketOrder)
{
    std::vector<Collider2D*> colliders;
    for (int i = 0; i < 12; ++i)
        colliders.push_back(&AddBox2D(Make("key", nullptr, Vector3f(static_cast<float>(i) * 3.0f, 50, 0))));
    ContactMap2D map;
    std::vector<std::pair<Collider2D*, Collider2D*>> keys;
    // Twelve colliders allow 66 pairs, and the inner condition stops at 40. The pair (10, 11) is
    // not reached, which leaves it free for the insertion further down.
    for (size_t i = 0; i < colliders.size(); ++i)
        for (size_t j = i + 1; j < colliders.size() && keys.size() < 40; ++j)
            keys.emplace_back(colliders[i], colliders[j]);
    // The touch count is borrowed as a label derived from the key, so a record that ends up under
    // the wrong pair can be detected.
    for (const auto& [a, b] : keys)
        map.Insert(a, b).touchCount = static_cast<int32_t>(a->GetInstanceID());
    EXPECT_EQ(map.Size(), keys.size());
    // The 17th key is more than half of 32 and the 33rd more than half of 64, so the table doubles
    // twice; 40 keys then fit within half of 128.
    EXPECT_EQ(map.BucketCount(), 128u) << "more than half full at 32 and at 64";
    for (const auto& [a, b] : keys)
    {
        ContactRecord2D* record = map.Find(a, b);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->touchCount, a->GetInstanceID());
    }
    // Every live bucket lies on its key's probe path, which starts at the hash.
    for (size_t bucket = 0; bucket < map.BucketCount(); ++bucket)
    {
        if (!map.IsLive(bucket))
            continue;
        const ContactMap2D::Bucket& entry = map.At(bucket);
        // The mask stands in for a modulo, which requires a power-of-two bucket count. The stride
        // grows by one per probe, giving offsets 1, 3, 6 and so on from the hash.
        size_t at = ContactPairHash2D(entry.a->GetInstanceID(), entry.b->GetInstanceID()) & (map.BucketCount() - 1);
        for (size_t probe = 1; at != bucket && probe < map.BucketCount(); ++probe)
            at = (at + probe) & (map.BucketCount() - 1);
        EXPECT_EQ(at, bucket);
    }
    // The size is checked again at every bucket, so erasing stops with three records left,
    // wherever in the table they lie.
    for (size_t bucket = 0; bucket < map.BucketCount(); ++bucket)
        if (map.IsLive(bucket) && map.Size() > 3)
            map.EraseAt(bucket);
    EXPECT_EQ(map.BucketCount(), 128u) << "erasing alone does not rebuild";
    // This key was not among the 40, so the size becomes 4 and the insertion is the point at which
    // the sparse table is rebuilt.
    map.Insert(colliders[10], colliders[11]);
    EXPECT_EQ(map.BucketCount(), 32u) << "the first insertion after erasing shrinks a sparse table";
    EXPECT_EQ(map.Size(), 4u);
    // Most keys were erased and are not found; those that are must still carry their own label
    // after moving to new buckets.
    for (const auto& [a, b] : keys)
        if (map.Find(a, b) != nullptr)
            EXPECT_EQ(map.Find(a, b)->touchCount, a->GetInstanceID()) << "records survive the rebuild";
}

TEST_F(Physics2DSettingsData, SettingsAskingForTheSolversStepLimitsAreQuiet)
{
    SettingsHandle handle;
    // Takes over the solver's own limits, 2 for translation and 90 degrees for rotation, which
    // leaves the wake-up no difference to report.
    handle.settings->MatchSolverStepLimits();
    LogRecorder log;
    handle.settings->AwakeAfterLoad(0);
    EXPECT_TRUE(log.Entries().empty()) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    EXPECT_FLOAT_EQ(handle.settings->GetMaxTranslationSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(handle.settings->GetMaxRotationSpeed(), 90.0f);
    GetPhysics2DSettings()->AwakeAfterLoad(0);
}

TEST_F(Physics2DContacts, AChangeDuringDeliveryStopsTheCopyOnlyWhenTheSettingsSaySo)
{
    // The hook is a plain function pointer, so its lambda cannot capture and needs static storage
    // to reach the floor. It is assigned anew in each round.
    static BoxCollider2D* s_Floor;
    for (const bool stops : {false, true})
    {
        SCOPED_TRACE(stops);
        // Set before the scene is built, so both deliveries of the first step run under the chosen
        // rule.
        GetPhysics2DSettings()->SetChangeStopsCallbacks(stops);
        GameObject& floor = Make("floor");
        s_Floor = &AddBox2D(floor, Vector2f(4, 1));
        AddProbe(floor);
        GameObject& crate = Make("crate", nullptr, Vector3f(0, 0.99f, 0));
        AddBody2D(crate);
        AddBox2D(crate);
        AddProbe(crate);
        // The first receiver rebuilds the floor's fixtures: the queued copy turns Removed.
        s_OnReceived2D = [] {
            // Unhooks itself first, so the second delivery of the same step does not rebuild the
            // floor again.
            s_OnReceived2D = nullptr;
            s_Floor->SetOffset(Vector2f(0.01f, 0.0f));
        };
        Step();
        // Both sides have an Enter queued when the first receiver rebuilds the floor. With the
        // switch off the second copy is still delivered, giving 2; with it on the copy is dropped,
        // giving 1.
        EXPECT_EQ(Count("OnCollisionEnter2D"), stops ? 1 : 2) << "the message was chosen before the change";
        s_Received2D.clear();
        s_OnReceived2D = nullptr;
        // Removed in each round so that the next starts with an empty scene; clearing m_Objects
        // keeps teardown from touching the destroyed objects.
        DestroyObjectImmediateChecked(&crate, 0);
        DestroyObjectImmediateChecked(&floor, 0);
        m_Objects.clear();
    }
}

TEST_F(Physics2DWorldStep, AnEmptyWorldIsMadeAfreshAfterASceneUnload)
{
    Physics2DSettings& settings = *GetPhysics2DSettings();
    // Stored in the settings without waking them, so that the gravity of the new world can be
    // traced to its creation.
    settings.SetGravity(Vector2f(0.0f, -3.0f));
    GameObject& go = Make("survivor");
    AddBody2D(go);
    b2World* before = GetBox2DWorld();
    // Called while a body still exists: replacing the world now would leave the component with a
    // body from a destroyed world.
    RecreateWorldIfEmpty();
    EXPECT_EQ(GetBox2DWorld(), before) << "a body left alive keeps the world";
    DestroyObjectImmediateChecked(&go, 0);
    m_Objects.clear();
    RecreateWorldIfEmpty();
    ASSERT_NE(GetBox2DWorld(), nullptr);
    // The engine's ground body is part of Box2D's count, so an empty world has 1 body and not 0.
    EXPECT_EQ(GetBox2DWorld()->GetBodyCount(), 1) << "only the ground body";
    EXPECT_EQ(GetBox2DWorld()->GetGravity(), b2Vec2(0.0f, -3.0f)) << "the new world takes the settings' gravity";
    // Puts the usual gravity back into the shared settings and, through the wake-up, into the
    // newly made world.
    settings.SetGravity(Vector2f(0.0f, -9.81f));
    settings.AwakeAfterLoad(0);
}
