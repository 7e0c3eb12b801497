/*
 * Gives each engine-object test a small running engine and takes it down again. SetUp registers
 * the natives, then installs a tag manager, a delayed-call manager and a time source that moves
 * only when Frame() advances it. Game objects made through MakeObject are remembered by instance
 * ID, and TearDown destroys them before the managers go. Probe scripts write to one static log
 * that SetUp empties, so a test reads only its own entries, and RaisedBy turns a managed exception
 * into a value that can be compared.
 */
#include "Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.h"

#include "Platform/Ravlet/InternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Objects/Managers/UpdateManager.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Services/Math/Rotation.h"
#include "Runtime/EngineAPI/Calls/MathTypesCalls.h"

#include <ostream>

namespace ObjectFixtures
{
// Logs on both sides of a single yield, so the log shows how far the body ran: "count 0" alone
// means started and suspended, "count 1" after it means resumed.
rt::Enumerator Probe::Count()
{
    Calls().push_back("count 0");
    co_yield nullptr;
    Calls().push_back("count 1");
}

// One log for all probes, built on first use. It outlives each fixture, which is why SetUp has to
// clear it.
std::vector<std::string>& Probe::Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
} // namespace ObjectFixtures

using ObjectFixtures::Marker;
using ObjectFixtures::Probe;
// The names given here are the ones tests pass as text to SendMessage, Invoke and StartCoroutine.
OLX_REGISTER(Probe, "", "Assembly - Game.dll")
{
    c.method("Ping", &Probe::Ping);
    c.method("Count", &Probe::Count);
}
OLX_REGISTER(Marker, "", "Assembly - Game.dll") {}

std::ostream& operator<<(std::ostream& out, const Raised& raised)
{
    return out << "{" << raised.type << ", \"" << raised.message << "\"}";
}

// Catches managed exceptions only; any other C++ exception passes through to the test framework. A
// call that returns normally gives two empty strings.
Raised RaisedBy(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const rt::ManagedThrow& thrown)
    {
        // The name comes from the class of the thrown object itself, so a derived exception does
        // not compare equal to its base.
        return {rt::ToObject(thrown.get())->klass_->FullName(), rt::StringToUtf8(thrown.get()->get_Message().get())};
    }
    return {};
}

namespace
{
// Static, so frame and time carry on from one test to the next; only differences between frames
// mean anything.
DelayedCallTestClock s_Clock;

// The quaternion natives come with the maths calls; where none is registered the tests use the
// engine's own conversions, which those natives forward to.
OlvexEngine::Quaternion FromEulerRad(OlvexEngine::Vector3* euler)
{
    return OlvexEngine::Quaternion::FromNative(EulerToQuaternion(euler->ToNative()));
}
OlvexEngine::Vector3 ToEulerRad(OlvexEngine::Quaternion* rotation)
{
    return OlvexEngine::Vector3::FromNative(QuaternionToEuler(rotation->ToNative()));
}
OlvexEngine::Quaternion InverseOf(OlvexEngine::Quaternion* rotation)
{
    return OlvexEngine::Quaternion::FromNative(Conjugate(rotation->ToNative()));
}

// The signature is deduced from the call alone, because type_identity_t keeps the native out of
// deduction. A native already registered stays in place.
template <class Sig>
void RegisterIfMissing(InternalCall<Sig> call, std::type_identity_t<Sig>* native)
{
    if (rt::ResolveInternalCall(call) == nullptr)
        RegisterInternalCall(call, native);
}
} // namespace

void EngineObjectTest::SetUp()
{
    RegisterObjectInternalCalls();
    RegisterTransformInternalCalls();
    RegisterIfMissing(math_types_calls::FromEulerRad, &FromEulerRad);
    RegisterIfMissing(math_types_calls::ToEulerRad, &ToEulerRad);
    RegisterIfMissing(math_types_calls::QuaternionInverse, &InverseOf);
    Probe::Calls().clear();
    m_Tags = NewEngineObject<TagManager>(0, kMemBaseObject);
    SetGameManagerAt(kTagManagerSlot, m_Tags);
    m_Calls = NewEngineObject<DelayedCallManager>(0, kMemBaseObject);
    SetGameManagerAt(kDelayedCallManagerSlot, m_Calls);
    SetDelayedCallTimeSource(&s_Clock);
}

// Objects go first, while both managers are still installed. Each slot is then emptied before its
// manager is destroyed, so no slot ever points at a dead manager.
void EngineObjectTest::TearDown()
{
    DestroyLoadedObjects(m_Objects);
    SetDelayedCallTimeSource(nullptr);
    SetGameManagerAt(kDelayedCallManagerSlot, nullptr);
    DestroyObjectNow(m_Calls);
    SetGameManagerAt(kTagManagerSlot, nullptr);
    DestroyObjectNow(m_Tags);
}

// Keeps the ID and not a pointer, since tests destroy some of these objects themselves and a
// stored pointer would dangle.
rt::Ref<OlvexEngine::GameObject> EngineObjectTest::MakeObject(const char* name)
{
    rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::New(rt::NewStringUtf8(name));
    m_Objects.push_back(go->GetInstanceID());
    return go;
}

// The game object must still be alive: its cached engine pointer is dereferenced without a check.
rt::Object* EngineObjectTest::AddScriptInstance(const rt::Ref<OlvexEngine::GameObject>& go, ScriptClass klass,
                                                bool enabled)
{
    ScriptBehaviour* behaviour = AddScriptBehaviour(*static_cast<GameObject*>(go->GetCachedPtr()), klass, enabled);
    return behaviour->Instance();
}

rt::Ref<OlvexEngine::GameObject> EngineObjectTest::MakeChild(const char* name,
                                                             const rt::Ref<OlvexEngine::GameObject>& parent)
{
    rt::Ref<OlvexEngine::GameObject> child = MakeObject(name);
    SetParent(child, parent);
    return child;
}

void EngineObjectTest::SetParent(const rt::Ref<OlvexEngine::GameObject>& child,
                                 const rt::Ref<OlvexEngine::GameObject>& parent)
{
    child->get_transform()->set_parentInternal(parent->get_transform());
}

// The clock moves before any update runs, so a coroutine that yielded null in the previous frame
// is due in this one. Thirty calls make one second.
void EngineObjectTest::Frame()
{
    ScriptApi::CollectGarbage();
    ++s_Clock.frame;
    s_Clock.time += 1.0 / 30.0;
    m_Calls->Update(kDelayedCallStartOfFrame);
    m_Calls->Update(kDelayedCallUpdate);
    GetBehaviourManager().Update();
    m_Calls->Update(kDelayedCallEndOfFrame);
}
