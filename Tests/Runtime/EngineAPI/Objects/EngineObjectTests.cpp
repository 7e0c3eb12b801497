// Objects, components, game objects and behaviours through the managed API and its natives:
// the wrapper conventions, equality with destroyed objects, names, tags, messages, invokes,
// coroutines, finding and cloning.

#include "Platform/Ravlet/InternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectReads.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.h"
#include "Runtime/EngineAPI/Calls/EngineObjectsCalls.h"

#include <gc/gc.h>

#include <functional>
#include <set>


namespace ObjectTests
{
namespace
{
rt::Ref<rt::String> Text(const char* text)
{
    return rt::NewStringUtf8(text);
}

std::string Utf8(const rt::Ref<rt::String>& text)
{
    return rt::StringToUtf8(text.get());
}

// Both fields take part in the comparison, so a null reference that carries a text such as
// "(null)" does not match kEmptyNullReference.
const Raised kNothing{};
const Raised kEmptyNullReference{"System.NullReferenceException", ""};

// Destroying the game object also takes its transform and script, while the three wrappers stay
// reachable through the references held here. Each call below therefore runs on a wrapper without
// an engine object.
TEST_F(EngineObjectTest, DestroyedReceiversRaiseAnEmptyNullReferenceLikeNullOnes)
{
    rt::Ref<GameObject> go = MakeObject("doomed");
    rt::Ref<Probe> probe = AddScript<Probe>(go);
    rt::Ref<Transform> transform = go->get_transform();
    Object::DestroyImmediate(go);
    // Stops the test if the wrapper still points at an engine object, as the cases below would
    // then act on a live one.
    ASSERT_EQ(go->GetCachedPtr(), nullptr);

    struct Case
    {
        const char* what;
        // Held as a function so that the raise happens inside RaisedBy and not while the table is
        // built.
        std::function<void()> call;
    };
    OlvexEngine::Matrix4x4 matrix{};
    const Case cases[] = {
        {"Object.get_name", [&] { go->get_name(); }},
        {"GameObject.get_transform", [&] { go->get_transform(); }},
        {"GameObject.SetActive", [&] { go->SetActive(true); }},
        {"Component.get_gameObject", [&] { transform->get_gameObject(); }},
        {"Transform.get_position", [&] { transform->get_position(); }},
        {"Transform.GetChild", [&] { transform->GetChild(0); }},
        {"Behaviour.get_enabled", [&] { probe->get_enabled(); }},
        {"ScriptBehaviour.IsInvoking", [&] { probe->IsInvoking(Text("Ping")); }},
        {"Object.Internal_CloneSingle", [&] { Object::Internal_CloneSingle(go); }},
        {"Transform.TakeHasChanged", [&] { transform->TakeHasChanged(matrix); }},
        // The inline reads take the member's call where the engine object is gone.
        {"EngineObjectReads::GetEnabled", [&] { OlvexEngine::EngineObjectReads::GetEnabled(probe.get()); }},
        {"EngineObjectReads::GetActiveInHierarchy",
         [&] { OlvexEngine::EngineObjectReads::GetActiveInHierarchy(go.get()); }},
        {"EngineObjectReads::TakeHasChanged",
         [&] { OlvexEngine::EngineObjectReads::TakeHasChanged(transform.get(), matrix); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedBy(c.call), kEmptyNullReference) << c.what;
    // The peek leaves the raise to the take that follows it; a prefetch reads nothing.
    EXPECT_TRUE(OlvexEngine::EngineObjectReads::PeekHasChanged(transform.get()));
    EXPECT_EQ(RaisedBy([&] {
                  OlvexEngine::EngineObjectReads::PrefetchEngineObjects(probe.get(), go.get(), transform.get());
              }),
              kNothing);

    // The fast lookup clears the caller's cell before it raises.
    struct
    {
        // The lookup is handed the address of slot and writes its result to the pointer-sized word
        // just before it, so the order of these two fields matters. With 8-byte pointers, result
        // is at offset 0 and slot at offset 8.
        rt::Object* result;
        intptr_t slot;
    } cell{go.get(), 0};
    // result starts as the non-null go, so finding null afterwards proves that the call wrote
    // there before raising.
    EXPECT_EQ(RaisedBy([&] { go->GetComponentFastPath(TypeOf<Transform>(), reinterpret_cast<intptr_t>(&cell.slot)); }),
              kEmptyNullReference);
    EXPECT_EQ(cell.result, nullptr);

    // Calls that take a null or destroyed object raise nothing.
    EXPECT_EQ(RaisedBy([&] { Object::Destroy(nullptr); }), kNothing);
    EXPECT_EQ(RaisedBy([&] { Object::Destroy(go, 2.0f); }), kNothing);
    EXPECT_EQ(RaisedBy([&] { Object::DestroyImmediate(go); }), kNothing);
    EXPECT_EQ(RaisedBy([&] { Object::DontDestroyOnLoad(nullptr); }), kNothing);
    // ToString answers with a text on a destroyed object, where get_name raises.
    EXPECT_EQ(Utf8(rt::Ref<rt::String>(go->ToString())), "null");
}

TEST_F(EngineObjectTest, OneEngineObjectHasOneWrapperMadeOnce)
{
    rt::Ref<GameObject> go = MakeObject("single");
    rt::Ref<Transform> first = go->get_transform();
    // The first get_transform comes before this reading, so a wrapper made on demand is not
    // counted. The collector's total only grows, so equal readings mean nothing was allocated in
    // between, not that something was allocated and freed. Keep other allocating calls out from
    // between the two readings.
    const size_t allocatedBefore = GC_get_total_bytes();
    rt::Ref<Transform> second = go->get_transform();
    const size_t allocatedAfter = GC_get_total_bytes();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(allocatedAfter, allocatedBefore) << "the second answer allocates nothing";
    EXPECT_EQ(first->get_gameObject().get(), go.get()) << "the game object made by its constructor is its wrapper";
    EXPECT_EQ(first->klass_, rt::ClassOf<Transform>());
}

TEST_F(EngineObjectTest, DestroyedObjectsEqualNullAndEachOther)
{
    rt::Ref<GameObject> a = MakeObject("a");
    rt::Ref<GameObject> b = MakeObject("b");
    // Reaches the wrapper from the engine side. ::Object is the engine's class, while plain Object
    // here is the managed one.
    rt::Ref<GameObject> a2 = rt::Cast<GameObject>(ManagedWrapperOf(static_cast<::Object*>(a->GetCachedPtr())));
    EXPECT_TRUE(Object::op_Equality(a.get(), a2.get())) << "one engine object";
    EXPECT_FALSE(Object::op_Equality(a.get(), b.get()));
    EXPECT_TRUE(Object::op_Implicit(a.get()));
    rt::Ref<rt::String> text = Text("a");
    // The same text is passed again after the destroy and then compares equal: a non-engine
    // argument counts as null, so the answer depends on whether the receiver is alive.
    EXPECT_FALSE(a->Equals(text.get())) << "a live object is not null";
    EXPECT_EQ(a->GetHashCode(), a->GetInstanceID());

    Object::DestroyImmediate(a);
    Object::DestroyImmediate(b);
    EXPECT_TRUE(Object::op_Equality(a.get(), nullptr));
    EXPECT_TRUE(Object::op_Equality(nullptr, a.get()));
    EXPECT_FALSE(Object::op_Implicit(a.get()));
    EXPECT_TRUE(a->Equals(nullptr));
    EXPECT_TRUE(a->Equals(text.get())) << "a non-engine argument counts as null";
    EXPECT_FALSE(a.is_null_ref()) << "the reference itself stays";
    EXPECT_TRUE(Object::op_Equality(a.get(), b.get())) << "two destroyed objects";
    EXPECT_FALSE(Object::op_Inequality(a.get(), b.get()));
    // Unlike the operators, this check does not accept null: a destroyed object answers false, a
    // null reference raises.
    EXPECT_FALSE(Object::IsNativeObjectAlive(a.get()));
    EXPECT_EQ(RaisedBy([] { Object::IsNativeObjectAlive(nullptr); }).type, "System.NullReferenceException");

    // A component made by a managed new is never bound: null for comparisons.
    rt::Ref<Probe> unbound = rt::New<Probe>();
    EXPECT_TRUE(Object::op_Equality(unbound.get(), nullptr));
}

TEST_F(EngineObjectTest, ComponentWithoutGameObjectAndCreatedGameObjects)
{
    // Made directly through the engine, so this transform belongs to no game object. The two
    // getters differ on it: get_transform raises, get_gameObject answers null.
    auto* loose = static_cast<::Transform*>(CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    rt::Ref<Transform> transform = rt::Cast<Transform>(ManagedWrapperOf(loose));
    EXPECT_EQ(RaisedBy([&] { transform->get_transform(); }),
              (Raised{"OlvexEngine.OlvexException", "The component is not attached to any game object!"}));
    EXPECT_TRUE(transform->get_gameObject().is_null_ref());
    // Not listed in m_Objects, so TearDown would not destroy it.
    DestroyObjectNow(loose);

    rt::Ref<GameObject> unnamed = GameObject::New(nullptr);
    // Objects made without MakeObject have to be listed by hand, or they would outlive the test.
    m_Objects.push_back(unnamed->GetInstanceID());
    EXPECT_EQ(Utf8(unnamed->get_name()), "New Game Object");
    EXPECT_EQ(Utf8(rt::Ref<rt::String>(unnamed->ToString())), "New Game Object (OlvexEngine.GameObject)");

    // Components of the type array are added in order; a null array raises once the object exists.
    rt::Ref<rt::Array<rt::Ref<rt::Type>>> types = rt::NewArray<rt::Ref<rt::Type>>(2);
    (*types)[0] = TypeOf<Probe>();
    (*types)[1] = TypeOf<Marker>();
    rt::Ref<GameObject> made = GameObject::New(Text("made"), types);
    m_Objects.push_back(made->GetInstanceID());
    auto* native = static_cast<::GameObject*>(made->GetCachedPtr());
    // Three components: the transform at index 0, then Probe and Marker at 1 and 2. The assertion
    // also guards the indexing below.
    ASSERT_EQ(native->GetComponentCount(), 3);
    EXPECT_EQ(ScriptApi::ObjectClass(ManagedWrapperOf(native->GetComponentAtIndex(1))), rt::ClassOf<Probe>());
    EXPECT_EQ(ScriptApi::ObjectClass(ManagedWrapperOf(native->GetComponentAtIndex(2))), rt::ClassOf<Marker>());

    EXPECT_EQ(RaisedBy([&] { GameObject::New(Text("halfmade"), nullptr); }).type, "System.NullReferenceException");
    // New raised and so returned no reference; a search by name is the way to reach the object it
    // left, both to prove that it exists and to list it for destruction.
    rt::Ref<GameObject> halfMade = GameObject::Find(Text("halfmade"));
    ASSERT_FALSE(halfMade.is_null_ref());
    m_Objects.push_back(halfMade->GetInstanceID());
}

// Each way of making a game object from script makes that one object: no unnamed object is left
// behind, bound to the same wrapper, once the made one is destroyed.
TEST_F(EngineObjectTest, MakingAGameObjectMakesExactlyOneAndDestroyingItLeavesNone)
{
    // Counts the engine's game objects and not wrappers, so a second object bound to the same
    // wrapper would still show.
    auto gameObjects = [] {
        dynamic_array<::Object*> all(kMemTempAlloc);
        FindObjectsOfClass(kClassID_GameObject, all, false);
        return all.size();
    };
    rt::Ref<rt::Array<rt::Ref<rt::Type>>> types = rt::NewArray<rt::Ref<rt::Type>>(1);
    (*types)[0] = TypeOf<Probe>();
    const struct
    {
        const char* what;
        std::function<rt::Ref<GameObject>()> make;
    } cases[] = {
        {"named", [] { return GameObject::New(Text("one")); }},
        {"unnamed", [] { return GameObject::New(nullptr); }},
        {"with components", [&] { return GameObject::New(Text("two"), types); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Counts are compared with this reading, so objects that exist already do not matter. A
        // stray unnamed object would give before + 2 after the make, or before + 1 after the
        // destroy.
        const size_t before = gameObjects();
        rt::Ref<GameObject> made = c.make();
        EXPECT_EQ(gameObjects(), before + 1);
        Object::DestroyImmediate(made);
        EXPECT_EQ(gameObjects(), before);
    }
}

TEST_F(EngineObjectTest, NamesFlagsAndLayers)
{
    rt::Ref<GameObject> go = MakeObject("before");
    rt::Ref<Probe> probe = AddScript<Probe>(go);
    probe->set_name(Text("after"));
    EXPECT_EQ(Utf8(go->get_name()), "after") << "a component's name is its game object's";
    go->set_hideFlags(static_cast<HideFlags>(2));
    EXPECT_EQ(static_cast<int>(go->get_hideFlags()), 2);
    go->set_layer(5);
    EXPECT_EQ(go->get_layer(), 5);
    // Also the starting state for the native call below, which has to switch the object back on.
    go->SetActive(false);
    EXPECT_FALSE(go->get_activeSelf());
    EXPECT_FALSE(go->get_activeInHierarchy());
    // Booleans arrive as 32-bit integers: any non-zero value is true.
    auto setActive = rt::ResolveInternalCall(engine_objects_calls::SetActive);
    // Calls the native directly, because a bool parameter would turn 2 into true on the way. 2 has
    // its lowest bit clear, so a native that tested just that bit, or compared with 1, would leave
    // the object inactive.
    setActive(go.get(), 2);
    EXPECT_TRUE(go->get_activeSelf());
    // A null name is the empty text.
    go->set_name(nullptr);
    EXPECT_EQ(Utf8(go->get_name()), "");

    Object::DontDestroyOnLoad(probe);
    std::set<InstanceID> kept;
    GetSceneManager().CollectKeepAlive(kept);
    // The set is looked up by the ID of the component that was passed in, not by that of its game
    // object.
    EXPECT_EQ(kept.count(probe->GetInstanceID()), 1u);
}

// An object's text is its name and its class: an engine class under the engine's namespace, a
// script by its own class; components share their game object's name.
TEST_F(EngineObjectTest, ObjectTextNamesTheEngineClassOrTheScriptClass)
{
    rt::Ref<GameObject> go = MakeObject("seat");
    rt::Ref<Probe> probe = AddScript<Probe>(go);
    rt::Ref<Transform> transform = go->get_transform();
    struct Case
    {
        const char* what;
        rt::Object* object;
        const char* text;
    };
    const Case cases[] = {
        {"game object", go.get(), "seat (OlvexEngine.GameObject)"},
        {"engine component", transform.get(), "seat (OlvexEngine.Transform)"},
        {"script", probe.get(), "seat (Probe)"},
    };
    // ToString is called through the base rt::Object pointer, so each row also shows that the
    // override of its class is reached.
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(rt::Ref<rt::String>(c.object->ToString())), c.text) << c.what;
}

TEST_F(EngineObjectTest, TagsByTextAndTheirFailures)
{
    rt::Ref<GameObject> tagged = MakeObject("tagged");
    // Left with the default tag, so the search for "Untagged" below has an object it could return
    // and still gives an empty array.
    MakeObject("plain");
    EXPECT_EQ(Utf8(tagged->get_tag()), "Untagged");
    tagged->set_tag(Text("Finish"));
    // Read through the transform: a component answers with the tag of its game object.
    EXPECT_EQ(Utf8(tagged->get_transform()->get_tag()), "Finish");

    rt::Ref<rt::Array<rt::Ref<GameObject>>> finished = GameObject::FindGameObjectsWithTag(Text("Finish"));
    ASSERT_EQ(finished->Length(), 1);
    EXPECT_EQ((*finished)[0].get(), tagged.get());
    rt::Ref<rt::Array<rt::Ref<GameObject>>> untagged = GameObject::FindGameObjectsWithTag(Text("Untagged"));
    ASSERT_FALSE(untagged.is_null_ref()) << "the default tag gives an empty array, never null";
    EXPECT_EQ(untagged->Length(), 0);

    struct Case
    {
        const char* what;
        std::function<void()> call;
        Raised raised;
    };
    // A null tag name raises the same exception type as a destroyed receiver but with a message,
    // so the whole Raised value is compared.
    const Case cases[] = {
        {"unknown tag", [&] { tagged->set_tag(Text("Nope")); }, {"OlvexEngine.OlvexException", "Tag: Nope is not defined."}},
        {"null tag", [&] { tagged->set_tag(nullptr); }, {"System.NullReferenceException", "Tag: tag name is null."}},
        {"search by null", [&] { GameObject::FindGameObjectsWithTag(nullptr); },
         {"System.NullReferenceException", "Tag: tag name is null."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedBy(c.call), c.raised) << c.what;
}

TEST_F(EngineObjectTest, MessagesReachScriptsOfTheObjectOrTheHierarchy)
{
    rt::Ref<GameObject> parent = MakeObject("parent");
    rt::Ref<GameObject> child = MakeChild("child", parent);
    rt::Ref<Probe> parentProbe = AddScript<Probe>(parent);
    AddScript<Probe>(child);

    // The child has a Probe too, so a single entry in the log shows that SendMessage stays on its
    // own object.
    parent->SendMessage(Text("Ping"), nullptr, SendMessageOptions::RequireReceiver);
    EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"Ping parent"}));
    Probe::Calls().clear();
    // Sent from a component, it covers that component's game object and the children below it. The
    // vector comparison also fixes the order, parent before child.
    parentProbe->BroadcastMessage(Text("Ping"));
    EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"Ping parent", "Ping child"}));
}

TEST_F(EngineObjectTest, InvokesAndCoroutinesThroughTheWrappers)
{
    rt::Ref<GameObject> go = MakeObject("runner");
    rt::Ref<Probe> probe = AddScript<Probe>(go);

    // The limit itself is refused: a rate of exactly 0.00001 raises, it has to be larger.
    EXPECT_EQ(RaisedBy([&] { probe->InvokeRepeating(Text("Ping"), 1.0f, 0.00001f); }),
              (Raised{"OlvexEngine.OlvexException", "Invoke repeat rate has to be larger than 0.00001F)"}));
    // No frame runs before the cancel, so Ping never fires and IsInvoking sees only the pending
    // entry.
    probe->Invoke(Text("Ping"), 5.0f);
    EXPECT_TRUE(probe->IsInvoking(Text("Ping")));
    probe->CancelInvoke(Text("Ping"));
    EXPECT_FALSE(probe->IsInvoking(Text("Ping")));
    probe->InvokeRepeating(Text("Ping"), 5.0f, 1.0f);
    // Without a name it cancels the script's pending invokes, the repeating Ping among them.
    probe->CancelInvoke();
    EXPECT_FALSE(probe->IsInvoking(Text("Ping")));

    // The body runs up to its first yield inside StartCoroutine, so "count 0" is logged before any
    // frame. The next Frame() resumes it and logs "count 1".
    rt::Ref<Coroutine> running = probe->StartCoroutine(probe->Count());
    EXPECT_NE(running.get(), nullptr);
    EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"count 0"}));
    Frame();
    EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"count 0", "count 1"}));

    Probe::Calls().clear();
    // An empty enumerator and a null method name both raise with the text "(null)", not with the
    // empty message that destroyed receivers give.
    EXPECT_EQ(RaisedBy([&] { probe->StartCoroutine(rt::Enumerator()); }),
              (Raised{"System.NullReferenceException", "(null)"}));
    EXPECT_EQ(RaisedBy([&] { probe->StartCoroutine(rt::Ref<rt::String>()); }),
              (Raised{"System.NullReferenceException", "(null)"}));
    // Made by a managed new and so without an engine object; starting a coroutine on it raises an
    // argument exception, not a null reference.
    rt::Ref<Probe> unbound = rt::New<Probe>();
    EXPECT_EQ(RaisedBy([&] { unbound->StartCoroutine(Text("Count")); }),
              (Raised{"System.ArgumentException", "Coroutines can only be started from a ScriptBehaviour"}));

    // An inactive game object starts nothing: logged, null returned, the body never entered.
    EntryLog log;
    go->SetActive(false);
    rt::Ref<Coroutine> refused;
    // RaisedBy discards results, so the lambda stores the coroutine in refused. That way one call
    // shows both that nothing was raised and that null came back.
    EXPECT_EQ(RaisedBy([&] { refused = probe->StartCoroutine_Auto(probe->Count()); }), kNothing);
    EXPECT_EQ(refused.get(), nullptr);
    EXPECT_EQ(log.Count("Coroutine couldn't be started because the the game object 'runner' is inactive!"), 1);
    // The log was cleared before the failing starts, so an empty one shows that none of them
    // reached even the first line of Count.
    EXPECT_TRUE(Probe::Calls().empty());
}

TEST_F(EngineObjectTest, EnabledFlagOfBehaviours)
{
    rt::Ref<GameObject> go = MakeObject("switch");
    rt::Ref<Probe> probe = AddScript<Probe>(go);
    EXPECT_TRUE(probe->get_enabled());
    probe->set_enabled(false);
    EXPECT_FALSE(probe->get_enabled());
    // Reads the flag from the engine object itself, so a setter that changed only the managed side
    // would fail here.
    EXPECT_FALSE(static_cast<::Behaviour*>(probe->GetCachedPtr())->GetEnabled());
}

TEST_F(EngineObjectTest, FindingAndCloningObjects)
{
    rt::Ref<GameObject> shown = MakeObject("shown");
    rt::Ref<GameObject> hidden = MakeObject("hidden");
    rt::Ref<Probe> visible = AddScript<Probe>(shown);
    AddScript<Probe>(hidden);
    // The script on this object stays enabled; it is the inactive game object that keeps it out of
    // the searches below.
    hidden->SetActive(false);

    rt::Ref<rt::ArrayBase> found = Object::FindObjectsOfType(TypeOf<Probe>());
    ASSERT_EQ(found->Length(), 1) << "inactive objects are left out";
    EXPECT_EQ(found->GetReference(0), visible.get());
    // The result is an array of the class searched for, not of a common base.
    EXPECT_EQ(found->ElementClass(), rt::ClassOf<Probe>());
    EXPECT_EQ(Object::FindObjectOfType<Probe>().get(), visible.get());
    EXPECT_TRUE(Object::FindObjectOfType<Marker>().is_null_ref());
    EXPECT_EQ(GameObject::Find(Text("shown")).get(), shown.get());
    EXPECT_TRUE(GameObject::Find(Text("hidden")).is_null_ref()) << "only active game objects";

    rt::Ref<GameObject> copy = Object::Instantiate(shown);
    ASSERT_FALSE(copy.is_null_ref());
    // Instantiate made this one, so it is listed here for TearDown.
    m_Objects.push_back(copy->GetInstanceID());
    EXPECT_NE(copy.get(), shown.get());
    EXPECT_EQ(Utf8(copy->get_name()), "shown(Clone)");
    EXPECT_FALSE(copy->GetComponent<Probe>().is_null_ref());

    // Taken after the successful clone, so the copy is already in the count and only an object
    // made by the failing call could change it.
    const int before = Object::FindObjectsOfType(TypeOf<GameObject>())->Length();
    EXPECT_EQ(RaisedBy([] { Object::Instantiate(rt::Ref<GameObject>()); }),
              (Raised{"System.ArgumentException", kInstantiateNullMessage}));
    EXPECT_EQ(Object::FindObjectsOfType(TypeOf<GameObject>())->Length(), before) << "nothing cloned";
}
} // namespace
} // namespace ObjectTests
