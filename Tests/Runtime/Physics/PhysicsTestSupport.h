#pragma once
// The engine as start-up brings up 3D physics, once per test process: the class table with the
// physics classes, the kit started by class 55's post-initialise callback, a physics manager in
// slot 9, and the message handlers. Scenes are built from game objects with transforms,
// colliders and bodies, and destroyed again by the fixture.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

// A component whose game object receives collision messages: its interest is the mask it is
// given (bit 0 "OnCollisionStay", bit 1 enter/exit, bit 9 "OnTriggerStay").
class ReceiverProbe : public Component
{
public:
    static constexpr int kClassID = kClassID_Light;
    ReceiverProbe(int label, ObjectCreationMode mode) : Component(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    int MessageMaskOfInterest() const override { return interest; }
    int interest = 0;
};

void EnsurePhysicsWorld();

// Sends "OnAnimatorMoveBuiltin" with the record to the object's components, as an Animator does.
void SendAnimatorMove(GameObject& go, AnimatorMoveRecord& record);


// What a game object draws when a box collider is added to it from code, for the fitting tests of
// both box colliders: kDrawnObjectCases lists them, the tests give the expected box of each.
struct DrawnObjectCase
{
    const char* why;
    bool drawn;
    AABB drawing;
    Vector3f scale;
    Quaternionf rotation;
};
extern const DrawnObjectCase kDrawnObjectCases[5];

// Every log entry reported while it lives: the message, its mode flags and object, and the
// console text (nothing reaches standard output).
struct LoggedEntry
{
    std::string message;
    int modeFlags;
    int instanceId;
};
class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();
    const std::vector<LoggedEntry>& Entries() const { return m_Entries; }
    std::vector<std::string> Messages() const;
    std::string ConsoleText() { return m_Console.All(); }

private:
    static void Hook(std::string* message, std::string*, std::string*, int, std::string*, int*, int modeFlags,
                     int instanceId);
    LogCapture m_Console;
    std::vector<LoggedEntry> m_Entries;
};

// Owns what it builds; destroys the game objects, newest first.
class PhysicsScene : public ::testing::Test
{
protected:
    void SetUp() override { EnsurePhysicsWorld(); }
    void TearDown() override;

    // An active game object with a transform, under father when given.
    GameObject& Make(const char* name, Transform* father = nullptr, const Vector3f& position = Vector3f(),
                     uint32_t layer = 0);
    Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.FindTransform()); }
    BoxCollider& AddBox(GameObject& go, const Vector3f& size = Vector3f(1, 1, 1), const Vector3f& center = Vector3f());
    Rigidbody& AddBody(GameObject& go, bool kinematic = false);
    ReceiverProbe& AddReceiver(GameObject& go, int mask);
    // A renderer drawing the given box in the object's own space; it goes with its game object.
    void AddBoxRenderer(GameObject& go, const AABB& box);
    // The object of a fitting case, at position: scaled, turned and drawing as the case says.
    GameObject& MakeDrawnObject(const DrawnObjectCase& drawn, const Vector3f& position);
    // A box game object at position (size given) on layer.
    BoxCollider& MakeBox(const char* name, const Vector3f& position, const Vector3f& size, uint32_t layer = 0,
                         Transform* father = nullptr);

    std::vector<GameObject*> m_Objects;
};

// Reads the stored form of `old` into object the way data of another layout is read.
template <class Old>
void ReadOldLayout(Object& object, Old& old)
{
    TypeTree tree;
    GenerateTypeTreeOf(old, Old::GetTypeString(), tree, 0);
    dynamic_array<uint8_t> bytes = WriteDirect(old);
    MemoryCacheReader source(bytes);
    ConvertingReadSerializer reader;
    reader.Bind(tree.Root(), 0, bytes.size(), 0, object.MemoryLabelOf());
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    object.SerializeConvertingRead(reader);
    reader.GetCachedReader().End();
}

class TimeManager;
// A time manager in its slot on a clock the test sets (now), restored when it goes.
class PhysicsTestClock
{
public:
    PhysicsTestClock();
    ~PhysicsTestClock();
    PhysicsTestClock(const PhysicsTestClock&) = delete;
    PhysicsTestClock& operator=(const PhysicsTestClock&) = delete;
    TimeManager* time = nullptr;
    static double now;

private:
    Object* m_Previous;
};

inline Ray MakeRay(const Vector3f& origin, const Vector3f& direction)
{
    return Ray{origin, direction};
}
