// Natives of Object, Component, GameObject, Behaviour and ScriptBehaviour.

#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"

#include "Runtime/EngineAPI/Calls/EngineObjectsCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/OlvexException.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Persistence/ObjectCloning.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptInvokes.h"
#include "Runtime/Scripting/ScriptWrappers.h"

#include <iterator>
#include <string>
#include <vector>

namespace
{
using Strings = rt::String* const*;

// Returns an owned copy of the script's text. Callers that take c_str() of the result must use the
// pointer within the same full expression, because the temporary string dies at its end.
std::string Utf8(Strings text)
{
    return ManagedStringArg::ToStdString(text);
}

// --- Object ------------------------------------------------------------------------------------

rt::Object* ObjectCloneSingle(rt::Object* source)
{
    // The source must still have its native object, otherwise this raises before anything is
    // copied. Scripts get the wrapper of the copy, not the native pointer.
    return ManagedWrapperOf(CloneObject(NativeObjectOrThrow<Object>(source)));
}

// Hands on an instance id and never resolves the wrapper to a native object, unlike most natives
// here.
void ObjectDestroy(rt::Object* object, float delay)
{
    // A null or destroyed wrapper has id 0: nothing to destroy.
    DestroyObjectFromScript(ScriptApi::ManagedInstanceId(object), delay);
}

void ObjectDestroyImmediate(rt::Object* object, int32_t allowDestroyingAssets)
{
    // The lookup does not raise for a null or destroyed wrapper, so the helper can receive a null
    // pointer. Script flags arrive as 32-bit integers, and any value other than 0 counts as true.
    DestroyObjectImmediateFromScript(NativeObjectOrNull<Object>(object), allowDestroyingAssets != 0);
}

rt::Object* ObjectFindObjectsOfType(rt::Type* type)
{
    return FindAllObjectsOfType(type, 1);
}

rt::String* ObjectGetName(rt::Object* self)
{
    return ScriptApi::NewStringUtf8(NativeObjectOrThrow<Object>(self).GetObjectName());
}

void ObjectSetName(rt::Object* self, Strings value)
{
    // The object is resolved before the text is converted, so a destroyed wrapper is reported
    // before the new name is even read.
    Object& object = NativeObjectOrThrow<Object>(self);
    object.SetObjectName(Utf8(value).c_str());
}

void ObjectDontDestroyOnLoad(rt::Object* target)
{
    // A null or destroyed target is ignored without an exception, and the scene manager receives
    // only objects that still exist.
    if (Object* object = NativeObjectOrNull<Object>(target))
        GetSceneManager().KeepAlive(object);
}

int32_t ObjectGetHideFlags(rt::Object* self)
{
    return NativeObjectOrThrow<Object>(self).GetHideFlags();
}

void ObjectSetHideFlags(rt::Object* self, int32_t value)
{
    NativeObjectOrThrow<Object>(self).ApplyHideFlags(value);
}

rt::String* ObjectToString(rt::Object* self)
{
    // Uses the lookup that does not raise, so a destroyed object can still be turned into text,
    // for instance in a log message. GetObjectDescription therefore has to accept null.
    return ScriptApi::NewStringUtf8(GetObjectDescription(NativeObjectOrNull<Object>(self)).c_str());
}

// --- Component ---------------------------------------------------------------------------------

GameObject& OwnerOrThrow(rt::Object* self)
{
    // Two failures are told apart here: a null or destroyed wrapper raises inside
    // NativeObjectOrThrow, while a live component without an owner raises the message below.
    GameObject* go = NativeObjectOrThrow<Component>(self).GetGameObjectPtr();
    if (go == nullptr)
        RaiseEngineException("The component is not attached to any game object!");
    // This dereference relies on RaiseEngineException not returning; callers can then use the
    // reference without a null check.
    return *go;
}

// The first component of a game object is its Transform.
rt::Object* TransformWrapperOf(GameObject& go)
{
    // The count is tested first so that index 0 is not read on a game object without components,
    // which gives null instead. The component's type is not checked, so the list must keep the
    // Transform in first place.
    return go.GetComponentCount() > 0 ? ManagedWrapperOf(go.GetComponentAtIndex(0)) : nullptr;
}

rt::Object* ComponentGetTransform(rt::Object* self)
{
    // A component without an owner raises here, whereas ComponentGetGameObject passes the null
    // owner on.
    return TransformWrapperOf(OwnerOrThrow(self));
}

rt::Object* ComponentGetGameObject(rt::Object* self)
{
    // The owner may be null and goes to ManagedWrapperOf as it is, without the exception that
    // OwnerOrThrow would raise.
    return ManagedWrapperOf(NativeObjectOrThrow<Component>(self).GetGameObjectPtr());
}

// The caller's result cell is the pointer-sized field just before the address it passes; it is
// written before anything can raise, so a failed lookup leaves null there.
rt::Object*& ResultCell(intptr_t oneFurtherThanResultValue)
{
    // With 8-byte pointers, an argument of 0x1008 refers to the cell at 0x1000. The result is a
    // reference, so assigning to it writes directly into the caller's memory.
    return *reinterpret_cast<rt::Object**>(oneFurtherThanResultValue - static_cast<intptr_t>(sizeof(void*)));
}

// Shared end of both fast-path natives. They have already dealt with a missing self, so a null go
// means a component without an owner, and that gives null rather than an exception.
rt::Object* FastPathInto(GameObject* go, rt::Type* type, intptr_t oneFurtherThanResultValue)
{
    rt::Object*& cell = ResultCell(oneFurtherThanResultValue);
    cell = nullptr;
    if (go != nullptr)
        cell = GetComponentByType(*go, type);
    // The cell and the return value carry the same object, so a caller may read either one.
    return cell;
}

rt::Object* ComponentGetComponentFastPath(rt::Object* self, rt::Type* type, intptr_t oneFurtherThanResultValue)
{
    auto* component = NativeObjectOrNull<Component>(self);
    if (component == nullptr)
    {
        // This branch never reaches FastPathInto, so it must clear the cell itself. The write has
        // to stand before the raise, since nothing after the raise runs.
        ResultCell(oneFurtherThanResultValue) = nullptr;
        RaiseNullReferenceForObject(self);
    }
    // Dereferencing component is valid only because the raise above does not return.
    return FastPathInto(component->GetGameObjectPtr(), type, oneFurtherThanResultValue);
}

// The unnamed last argument belongs to the call's signature but has no effect here.
void ComponentBroadcastMessage(rt::Object* self, Strings methodName, rt::Object* value, int32_t)
{
    // The message starts from the owning game object, so a component that is not attached raises
    // instead of sending nothing.
    BroadcastMessageToHierarchy(OwnerOrThrow(self), Utf8(methodName), value);
}

// --- GameObject --------------------------------------------------------------------------------

rt::Object* GameObjectGetComponent(rt::Object* self, rt::Type* type)
{
    return GetComponentByType(NativeObjectOrThrow<GameObject>(self), type);
}

rt::Object* GameObjectGetComponentFastPath(rt::Object* self, rt::Type* type, intptr_t oneFurtherThanResultValue)
{
    auto* go = NativeObjectOrNull<GameObject>(self);
    if (go == nullptr)
    {
        // Same order as in ComponentGetComponentFastPath: clear the cell, then raise.
        ResultCell(oneFurtherThanResultValue) = nullptr;
        RaiseNullReferenceForObject(self);
    }
    return FastPathInto(go, type, oneFurtherThanResultValue);
}

rt::Object* GameObjectGetComponentsInternal(rt::Object* self, rt::Type* type, int32_t useSearchTypeAsArrayReturnType,
                                            int32_t recursive, int32_t includeInactive, int32_t reverse,
                                            rt::Object* resultList)
{
    // Value-initialised, so a field that is not assigned below still has a defined value.
    ComponentQuery query{};
    query.gameObject = &NativeObjectOrThrow<GameObject>(self);
    query.type = type;
    query.resultList = resultList;
    query.recursive = recursive != 0;
    // Asks for all matches instead of stopping at the first.
    query.firstOnly = 0;
    query.includeInactive = includeInactive != 0;
    // The direction is passed on as the raw integer, while the neighbouring flags are reduced to
    // true or false.
    query.direction = reverse;
    query.typedResultArray = useSearchTypeAsArrayReturnType != 0;
    return QueryComponents(query);
}

rt::Object* GameObjectGetTransform(rt::Object* self)
{
    return TransformWrapperOf(NativeObjectOrThrow<GameObject>(self));
}

int32_t GameObjectGetLayer(rt::Object* self)
{
    return static_cast<int32_t>(NativeObjectOrThrow<GameObject>(self).GetLayer());
}

void GameObjectSetLayer(rt::Object* self, int32_t value)
{
    // Layers are signed for scripts and unsigned natively. A value such as 8 passes unchanged,
    // while a negative one wraps modulo 2^32 before SetLayer sees it.
    NativeObjectOrThrow<GameObject>(self).SetLayer(static_cast<uint32_t>(value));
}

void GameObjectSetActive(rt::Object* self, int32_t value)
{
    NativeObjectOrThrow<GameObject>(self).SetActive(value != 0);
}

bool GameObjectGetActiveSelf(rt::Object* self)
{
    return NativeObjectOrThrow<GameObject>(self).IsActive();
}

bool GameObjectGetActiveInHierarchy(rt::Object* self)
{
    return NativeObjectOrThrow<GameObject>(self).IsActiveInHierarchy();
}

rt::String* GameObjectGetTag(rt::Object* self)
{
    GameObject& go = NativeObjectOrThrow<GameObject>(self);
    TagManager* tags = GetTagManager();
    // A missing tag manager and a tag number without text both end as an empty string, so the
    // single test below covers the two cases.
    const std::string text = tags != nullptr ? tags->TagToString(go.GetTag()) : std::string();
    if (text.empty())
        RaiseEngineException("GameObject has undefined tag!");
    return ScriptApi::NewStringUtf8(text.c_str());
}

// A tag's text to its number: null raises NullReferenceException, an unknown text OlvexException.
uint16_t TagFromScriptString(Strings text)
{
    // Has to come before the conversion, so that null gets its own exception type instead of being
    // looked up as a name.
    if (ManagedStringArg::IsNull(text))
        RaiseNullReferenceException("Tag: tag name is null.");
    const std::string name = Utf8(text);
    TagManager* tags = GetTagManager();
    // A missing manager is given -1 so that it shares the error path of an unknown name. Only
    // negative numbers fail; tag 0 is valid.
    const int tag = tags != nullptr ? tags->StringToTag(name) : -1;
    if (tag < 0)
        RaiseEngineException("Tag: %s is not defined.", name.c_str());
    // Narrowing must follow the negative test, because -1 would turn into 65535 and look like a
    // real tag.
    return static_cast<uint16_t>(tag);
}

void GameObjectSetTag(rt::Object* self, Strings value)
{
    // Self is resolved first, so when both the game object and the tag are bad, the game object is
    // the one reported. The tag is set only after its text has been resolved.
    GameObject& go = NativeObjectOrThrow<GameObject>(self);
    go.SetTag(TagFromScriptString(value));
}

rt::Object* GameObjectFindGameObjectsWithTag(Strings tagText)
{
    // A null or undefined tag raises here, while a defined tag that no listed object carries
    // returns an array of length 0.
    const uint16_t tag = TagFromScriptString(tagText);
    // Untagged game objects are never in the tagged list: the default tag finds nothing.
    std::vector<GameObject*> found;
    // The list is circular and lists->tagged is its head, which is not an entry. The walk
    // therefore starts at next and ends on returning to the head; the null test also ends it on a
    // list that is not linked.
    if (ActiveGameObjectLists* lists = GetActiveGameObjectLists())
        for (ActiveListNode* node = lists->tagged.next; node != nullptr && node != &lists->tagged; node = node->next)
            if (node->owner->GetTag() == tag)
                found.push_back(node->owner);
    // The managed array needs its length when it is created, so matches are collected first and
    // copied afterwards. Three matches give length 3 and indices 0 to 2.
    const int count = static_cast<int>(found.size());
    rt::Array<rt::Ref<OlvexEngine::GameObject>>* array = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(count);
    for (int i = 0; i < count; ++i)
        ScriptApi::ArraySetReference(array, i, ManagedWrapperOf(found[static_cast<size_t>(i)]));
    return array;
}

void GameObjectSendMessage(rt::Object* self, Strings methodName, rt::Object* value, int32_t)
{
    // Self is already the game object, so no owner lookup is needed as it is in
    // ComponentBroadcastMessage. The unnamed last argument is ignored here too.
    SendMessageToBehaviours(NativeObjectOrThrow<GameObject>(self), Utf8(methodName), value);
}

rt::Object* GameObjectAddComponentWithType(rt::Object* self, rt::Type* componentType)
{
    // The type is not examined here; AddComponentFromScript has to deal with a null or unsuitable
    // one.
    return AddComponentFromScript(NativeObjectOrThrow<GameObject>(self), componentType);
}

void GameObjectCreateGameObject(rt::Object* wrapper, Strings name)
{
    // A null name stays a null pointer, distinct from an empty name. The temporary string lives
    // until the whole call has returned; storing its c_str() in a variable first would leave that
    // pointer dangling.
    GameObject& go = CreateGameObjectFromScript(ManagedStringArg::IsNull(name) ? nullptr : Utf8(name).c_str());
    // The caller's existing wrapper is tied to the new native object. With a null wrapper the game
    // object is still created, only without this binding.
    if (wrapper != nullptr)
        BindManagedWrapper(wrapper, &go);
}

rt::Object* GameObjectFind(Strings name)
{
    Transform* found = FindTransformByPathInScene(Utf8(name).c_str());
    // The search yields a Transform, so its game object is fetched for the script. Finding nothing
    // gives null and no exception.
    return found != nullptr ? ManagedWrapperOf(found->GetGameObjectPtr()) : nullptr;
}

// --- Behaviour and ScriptBehaviour -------------------------------------------------------------

bool BehaviourGetEnabled(rt::Object* self)
{
    return NativeObjectOrThrow<Behaviour>(self).GetEnabled();
}

void BehaviourSetEnabled(rt::Object* self, int32_t value)
{
    NativeObjectOrThrow<Behaviour>(self).ApplyEnabled(value != 0);
}

void ScriptBehaviourCancelInvokeAll(rt::Object* self)
{
    CancelAllInvokes(NativeObjectOrThrow<ScriptBehaviour>(self));
}

void ScriptBehaviourInvoke(rt::Object* self, Strings methodName, float time)
{
    // The final 0.0f is the repeat rate; it is all that separates this call from
    // ScriptBehaviourInvokeRepeating.
    InvokeMethodLater(NativeObjectOrThrow<ScriptBehaviour>(self), methodName, time, 0.0f);
}

void ScriptBehaviourInvokeRepeating(rt::Object* self, Strings methodName, float time, float repeatRate)
{
    // A script that passes a repeatRate of 0 makes exactly the call that ScriptBehaviourInvoke
    // makes.
    InvokeMethodLater(NativeObjectOrThrow<ScriptBehaviour>(self), methodName, time, repeatRate);
}

void ScriptBehaviourCancelInvoke(rt::Object* self, Strings methodName)
{
    // The name goes on as the script's own string handle, not as UTF-8, so handling a null name
    // falls to CancelInvokeByName.
    CancelInvokeByName(NativeObjectOrThrow<ScriptBehaviour>(self), methodName);
}

bool ScriptBehaviourIsInvoking(rt::Object* self, Strings methodName)
{
    return IsInvokePending(NativeObjectOrThrow<ScriptBehaviour>(self), methodName);
}

// Coroutines run on live script behaviours only.
ScriptBehaviour& CoroutineOwnerOrThrow(rt::Object* self)
{
    // Looked up as a plain Object and without raising, so that null, destroyed and wrongly typed
    // callers all get the same argument exception below.
    Object* object = NativeObjectOrNull<Object>(self);
    // The null test must stay first: the other two conditions dereference object and run only when
    // it is not null.
    if (object == nullptr || object->GetInstanceID() == 0 ||
        !IsDerivedFromClassID(object->ClassIDOfInstance(), kClassID_ScriptBehaviour))
        RaiseArgumentException("Coroutines can only be started from a ScriptBehaviour");
    // static_cast checks nothing at run time; the class test above is what makes this conversion
    // valid.
    return static_cast<ScriptBehaviour&>(*object);
}

rt::Object* ScriptBehaviourStartCoroutineAuto(rt::Object* self, rt::Object* routine)
{
    // The routine is tested before its owner, so if both are bad, the null routine is what gets
    // reported.
    ScriptApi::CheckNotNull(routine);
    return CoroutineOwnerOrThrow(self).StartCoroutineWithEnumerator(routine);
}

rt::Object* ScriptBehaviourStartCoroutine(rt::Object* self, Strings methodName, rt::Object* value)
{
    // Tested before the owner lookup and before Utf8 reads the text.
    if (ManagedStringArg::IsNull(methodName))
        ScriptApi::RaiseNullCheckFailure();
    ScriptBehaviour& behaviour = CoroutineOwnerOrThrow(self);
    return behaviour.StartCoroutineByName(Utf8(methodName).c_str(), value);
}

void ScriptBehaviourStopCoroutine(rt::Object* self, Strings methodName)
{
    // Stopping uses the ordinary lookup, so a destroyed behaviour does not get the message about
    // starting coroutines.
    NativeObjectOrThrow<ScriptBehaviour>(self).StopCoroutineByName(Utf8(methodName).c_str());
}

// Pairs the name under which scripts reach a call with the function that serves it. A native
// defined above is out of scripts' reach until it has an entry here.
const InternalCallEntry kObjectCalls[] = {
    {engine_objects_calls::CloneSingle, &ObjectCloneSingle},
    {engine_objects_calls::Destroy, &ObjectDestroy},
    {engine_objects_calls::DestroyImmediate, &ObjectDestroyImmediate},
    {engine_objects_calls::FindObjectsOfType, &ObjectFindObjectsOfType},
    {engine_objects_calls::EngineObjectsGetName, &ObjectGetName},
    {engine_objects_calls::SetName, &ObjectSetName},
    {engine_objects_calls::DontDestroyOnLoad, &ObjectDontDestroyOnLoad},
    {engine_objects_calls::GetHideFlags, &ObjectGetHideFlags},
    {engine_objects_calls::SetHideFlags, &ObjectSetHideFlags},
    {rt::kObjectToStringCall, &ObjectToString},
    {engine_objects_calls::ComponentTransform, &ComponentGetTransform},
    {engine_objects_calls::ComponentGameObject, &ComponentGetGameObject},
    {engine_objects_calls::ComponentFastPath, &ComponentGetComponentFastPath},
    {engine_objects_calls::ComponentBroadcast, &ComponentBroadcastMessage},
    {engine_objects_calls::GetComponent, &GameObjectGetComponent},
    {engine_objects_calls::GameObjectFastPath, &GameObjectGetComponentFastPath},
    {engine_objects_calls::GetComponentsInternal, &GameObjectGetComponentsInternal},
    {engine_objects_calls::GameObjectTransform, &GameObjectGetTransform},
    {engine_objects_calls::GetLayer, &GameObjectGetLayer},
    {engine_objects_calls::SetLayer, &GameObjectSetLayer},
    {engine_objects_calls::SetActive, &GameObjectSetActive},
    {engine_objects_calls::ActiveSelf, &GameObjectGetActiveSelf},
    {engine_objects_calls::ActiveInHierarchy, &GameObjectGetActiveInHierarchy},
    {engine_objects_calls::GetTag, &GameObjectGetTag},
    {engine_objects_calls::SetTag, &GameObjectSetTag},
    {engine_objects_calls::FindWithTag, &GameObjectFindGameObjectsWithTag},
    {engine_objects_calls::SendMessage, &GameObjectSendMessage},
    {engine_objects_calls::AddComponent, &GameObjectAddComponentWithType},
    {engine_objects_calls::CreateGameObject, &GameObjectCreateGameObject},
    {engine_objects_calls::EngineObjectsFind, &GameObjectFind},
    {engine_objects_calls::EngineObjectsGetEnabled, &BehaviourGetEnabled},
    {engine_objects_calls::EngineObjectsSetEnabled, &BehaviourSetEnabled},
    {engine_objects_calls::CancelInvokeAll, &ScriptBehaviourCancelInvokeAll},
    {engine_objects_calls::Invoke, &ScriptBehaviourInvoke},
    {engine_objects_calls::InvokeRepeating, &ScriptBehaviourInvokeRepeating},
    {engine_objects_calls::CancelInvoke, &ScriptBehaviourCancelInvoke},
    {engine_objects_calls::IsInvoking, &ScriptBehaviourIsInvoking},
    {engine_objects_calls::StartCoroutineAuto, &ScriptBehaviourStartCoroutineAuto},
    {engine_objects_calls::StartCoroutineByName, &ScriptBehaviourStartCoroutine},
    {engine_objects_calls::StopCoroutine, &ScriptBehaviourStopCoroutine},
};
// The terms count the entries by class: 10 for Object, 4 for Component, 16 for GameObject, 2 for
// Behaviour and 8 for ScriptBehaviour, 40 in all. Adding or removing an entry stops the build
// until the matching term is changed.
static_assert(std::size(kObjectCalls) == 10 + 4 + 16 + 2 + 8);
} // namespace

// Takes the table as a parameter, so another table of natives can be registered the same way and
// have the exception class linked as well.
void RegisterEngineObjectNatives(const InternalCallEntry* entries, size_t count)
{
    // Raised by name: the class must be linked wherever these natives are.
    rt::ClassOf<OlvexEngine::OlvexException>();
    RegisterInternalCalls(entries, count);
}

void RegisterObjectInternalCalls()
{
    // The table has static storage, so its entries remain valid after this call returns.
    RegisterEngineObjectNatives(kObjectCalls, std::size(kObjectCalls));
}
