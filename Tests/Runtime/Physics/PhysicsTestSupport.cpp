/*
 * Brings the engine up once per test process for physics tests, then builds and destroys small
 * scenes of game objects. The fixture's set-up calls EnsurePhysicsWorld, its Make and Add helpers
 * build the objects, and its tear-down destroys what Make recorded. The log recorder and the test
 * clock each install a process-wide hook on construction and remove it on destruction, so they
 * work as scoped objects. Both reach their state through statics.
 */
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

#include "Platform/Ravlet/Collector.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Services/Threads/Threads.h"
#include "Runtime/Startup/TimeManager.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/TimeManager.h"

#include <cmath>

namespace
{
// The initialiser runs during static initialisation, so the probe is published before a fixture's
// set-up starts the engine. It takes the light's class ID, which is the ID AddReceiver passes to
// AddComponent.
const bool s_ProbePublished = [] {
    PublishClassCallbacks(ReceiverProbe::kClassID, &ProduceObject<ReceiverProbe>, sizeof(ReceiverProbe), nullptr,
                          nullptr, nullptr);
    return true;
}();

// The client registers the physics natives on its family list; these tests do it themselves.
void PublishPhysicsWithCalls()
{
    PublishPhysicsClasses();
    AddInternalCallRegistration(&RegisterPhysicsInternalCalls);
    // Start-up runs the module create callbacks before the class post-initialise callbacks, which
    // make the 2D world for the module's manager.
    Physics2DModuleCreate();
}
} // namespace

void SendAnimatorMove(GameObject& go, AnimatorMoveRecord& record)
{
    MessageData data;
    data.type = kMessageDataAnimatorMoveBuiltin;
    // The message carries the record's address rather than a copy, so a receiver works on the
    // caller's own record.
    data.recordValue = &record;
    go.DispatchMessage(kOnAnimatorMoveBuiltin, data);
}

void EnsurePhysicsWorld()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    // Set before start-up, so a start that fails part-way is not tried again by the next test.
    s_Ready = true;
    StartManagedEngineForTests(&PublishPhysicsWithCalls, [] {
        Object* manager = CreateObjectOfClass(kClassID_PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault);
        SetGameManagerAt(9, manager);
        Object* settings2D = CreateObjectOfClass(kClassID_Physics2DSettings, 0, kMemBaseObject, kCreateObjectDefault);
        settings2D->ResetToDefaults();
        SetGameManagerAt(16, settings2D);
        // Waking comes last, when the settings hold their defaults and can already be found in
        // slot 16.
        settings2D->AwakeAfterLoad(0);
    });
}

namespace
{
LogRecorder* s_Recorder = nullptr;
} // namespace

LogRecorder::LogRecorder()
{
    // The hook is a static function and finds its recorder through this pointer without a null
    // check, so the pointer is set before the hook goes in and cleared after it comes out. Keep
    // one recorder alive at a time.
    s_Recorder = this;
    SetLogPreprocessHook(&Hook);
}

LogRecorder::~LogRecorder()
{
    SetLogPreprocessHook(nullptr);
    s_Recorder = nullptr;
}

std::vector<std::string> LogRecorder::Messages() const
{
    std::vector<std::string> messages;
    for (const LoggedEntry& entry : m_Entries)
        messages.push_back(entry.message);
    return messages;
}

void LogRecorder::Hook(std::string* message, std::string*, std::string*, int, std::string*, int*, int modeFlags,
                       int instanceId)
{
    s_Recorder->m_Entries.push_back(LoggedEntry{*message, modeFlags, instanceId});
}

void PhysicsScene::TearDown()
{
    // A father exists before the objects made under it, so going backwards destroys children
    // first. The list holds raw pointers: a test that destroys an object itself must also take it
    // out of the list.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroyObjectImmediateChecked(*it, 0);
    m_Objects.clear();
}

GameObject& PhysicsScene::Make(const char* name, Transform* father, const Vector3f& position, uint32_t layer)
{
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
    m_Objects.push_back(&go);
    go.SetLayer(layer);
    if (father != nullptr)
        TransformOf(go).SetParent(father, 0);
    // Placed after parenting, so position is in world space even under a moved or scaled father.
    TransformOf(go).SetWorldPosition(position);
    return go;
}

BoxCollider& PhysicsScene::AddBox(GameObject& go, const Vector3f& size, const Vector3f& center)
{
    std::string error;
    BoxCollider* box = static_cast<BoxCollider*>(AddComponent(go, kClassID_BoxCollider, nullptr, &error));
    EXPECT_NE(box, nullptr) << error;
    box->SetSize(size);
    box->SetCenter(center);
    return *box;
}

void PhysicsScene::AddBoxRenderer(GameObject& go, const AABB& box) { go.AddComponentInternal(BoxRenderer::Make(box)); }

namespace
{
// The sine of 45 degrees, about 0.7071, which is also its cosine. Used as both z and w of a
// quaternion, it gives a 90 degree turn about z.
const float kHalfTurnSine = std::sin(0.25f * 3.14159265f);
} // namespace

const DrawnObjectCase kDrawnObjectCases[5] = {
    {"nothing drawn", false, {}, {1, 1, 1}, {0, 0, 0, 1}},
    {"a drawn box", true, {{0, 0, 0}, {1, 2, 3}}, {1, 1, 1}, {0, 0, 0, 1}},
    {"a flat drawing off the origin", true, {{1, -2, 0.5f}, {0.5f, 0.25f, 0}}, {1, 1, 1}, {0, 0, 0, 1}},
    {"a drawing of a scaled and turned object", true, {{1, 0, 0}, {1, 2, 3}}, {2, 3, 1}, {0, 0, kHalfTurnSine, kHalfTurnSine}},
    {"an empty drawing", true, {{3, 3, 3}, {0, 0, 0}}, {1, 1, 1}, {0, 0, 0, 1}},
};

GameObject& PhysicsScene::MakeDrawnObject(const DrawnObjectCase& drawn, const Vector3f& position)
{
    GameObject& go = Make(drawn.why, nullptr, position);
    // In the scaled and turned case, the local point (1, 0, 0) scales to (2, 0, 0) and turns to
    // (0, 2, 0), relative to position.
    TransformOf(go).SetLocalScale(drawn.scale);
    TransformOf(go).SetLocalRotation(drawn.rotation);
    if (drawn.drawn)
        AddBoxRenderer(go, drawn.drawing);
    return go;
}

Rigidbody& PhysicsScene::AddBody(GameObject& go, bool kinematic)
{
    std::string error;
    Rigidbody* body = static_cast<Rigidbody*>(AddComponent(go, kClassID_Rigidbody, nullptr, &error));
    EXPECT_NE(body, nullptr) << error;
    body->SetIsKinematic(kinematic);
    return *body;
}

ReceiverProbe& PhysicsScene::AddReceiver(GameObject& go, int mask)
{
    std::string error;
    ReceiverProbe* probe = static_cast<ReceiverProbe*>(AddComponent(go, ReceiverProbe::kClassID, nullptr, &error));
    EXPECT_NE(probe, nullptr) << error;
    probe->interest = mask;
    // The probe was added while its interest was still 0, so the object's mask has to be worked
    // out again. A mask of 3 asks for stay and enter/exit; changing interest later needs this call
    // too.
    go.UpdateMessageMask();
    return *probe;
}

BoxCollider& PhysicsScene::MakeBox(const char* name, const Vector3f& position, const Vector3f& size, uint32_t layer,
                                   Transform* father)
{
    GameObject& go = Make(name, father, position, layer);
    return AddBox(go, size);
}

double PhysicsTestClock::now = 0.0;

PhysicsTestClock::PhysicsTestClock() : m_Previous(GetGameManagerAt(kTimeManagerSlot))
{
    now = 0.0;
    // The lambda captures nothing because now is static; a test moves time by assigning to it.
    TimeManager::SetClock([] { return now; });
    time = NewEngineObject<TimeManager>(2, kMemBaseObject);
    SetGameManagerAt(kTimeManagerSlot, time);
    time->ResetTime(true);
}

PhysicsTestClock::~PhysicsTestClock()
{
    // The earlier manager goes back first, so the slot never points at a destroyed one.
    SetGameManagerAt(kTimeManagerSlot, m_Previous);
    DestroyObjectNow(time);
    TimeManager::SetClock(nullptr);
}
