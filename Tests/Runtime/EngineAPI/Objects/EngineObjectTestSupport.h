#pragma once
// Fixtures of the engine-object tests: the natives registered, a scripting manager, tag manager
// and delayed-call manager installed, script component classes, and a catcher of managed
// exceptions.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class TagManager;

namespace ObjectFixtures
{
// A script component that records what reaches it.
class Probe : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Probe, OlvexEngine::ScriptBehaviour)
public:
    void Ping() { Calls().push_back("Ping " + rt::StringToUtf8(get_name().get())); }
    rt::Enumerator Count();
    static std::vector<std::string>& Calls();
};

// A second script class, for searches that must tell classes apart.
class Marker : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Marker, OlvexEngine::ScriptBehaviour)
};
} // namespace ObjectFixtures

// The managed API's names, ahead of the engine's own classes of the same names.
namespace ObjectTests
{
using OlvexEngine::Behaviour;
using OlvexEngine::Component;
using OlvexEngine::Coroutine;
using OlvexEngine::GameObject;
using OlvexEngine::HideFlags;
using OlvexEngine::kInstantiateNullMessage;
using OlvexEngine::kRectTransformParentWarning;
using OlvexEngine::Object;
using OlvexEngine::Quaternion;
using OlvexEngine::ScriptBehaviour;
using OlvexEngine::SendMessageOptions;
using OlvexEngine::Space;
using OlvexEngine::Transform;
using OlvexEngine::TransformEnumerator;
using OlvexEngine::TypeOf;
using OlvexEngine::Vector3;
using ObjectFixtures::Marker;
using ObjectFixtures::Probe;
} // namespace ObjectTests

// What a call raised: the exception's full class name and message; empty when nothing was raised.
struct Raised
{
    std::string type;
    std::string message;
    bool operator==(const Raised&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Raised& raised);
Raised RaisedBy(const std::function<void()>& call);

class EngineObjectTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A managed game object made through the managed constructor; destroyed after the test.
    rt::Ref<OlvexEngine::GameObject> MakeObject(const char* name);
    // A script component of the class added to the game object; its managed instance.
    template <class T>
    rt::Ref<T> AddScript(const rt::Ref<OlvexEngine::GameObject>& go, bool enabled = true)
    {
        return rt::Ref<T>(rt::Cast<T>(AddScriptInstance(go, rt::ClassOf<T>(), enabled)));
    }
    rt::Object* AddScriptInstance(const rt::Ref<OlvexEngine::GameObject>& go, ScriptClass klass, bool enabled);
    rt::Ref<OlvexEngine::GameObject> MakeChild(const char* name, const rt::Ref<OlvexEngine::GameObject>& parent);
    static void SetParent(const rt::Ref<OlvexEngine::GameObject>& child, const rt::Ref<OlvexEngine::GameObject>& parent);
    // One frame of the delayed calls (coroutines and invokes).
    void Frame();

    EntryLog m_Startup; // the test engine image lacks most built-in types
    ScopedScriptingManager m_Manager;
    TagManager* m_Tags = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<InstanceID> m_Objects;
};
