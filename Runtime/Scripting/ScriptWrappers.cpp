#include "Runtime/Scripting/ScriptWrappers.h"

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Services/Logging/Logging.h"

#include <cstring>
#include <vector>

namespace ScriptApi
{
rt::Object* NewWrapperForClassID(int classID)
{
    ScriptingManager* manager = ScriptingManagerInstancePtr();
    if (manager == nullptr || classID < 0 || classID >= manager->ClassIDTableSize())
        return nullptr;
    return manager->NewObjectOrNull(manager->ClassForClassID(classID));
}
} // namespace ScriptApi

rt::Object* BindManagedWrapper(rt::Object* wrapper, Object* object)
{
    // Two threads may race for the first wrapper of one object: the loser's allocation is dropped.
    LockInstanceIDToObjectMap();
    rt::Object* bound = object->GetManagedWrapper();
    if (bound == nullptr)
    {
        ScriptApi::SetManagedInstanceId(wrapper, object->GetInstanceID());
        ScriptApi::SetCachedPtr(wrapper, object);
        object->BindManagedObject(static_cast<OlvexEngine::Object*>(wrapper));
        bound = wrapper;
    }
    UnlockInstanceIDToObjectMap();
    return bound;
}

rt::Object* ManagedWrapperOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Tested before any lock: after the first request this is the whole cost.
    if (rt::Object* existing = object->GetManagedWrapperAcquire())
        return existing;
    if (IsDerivedFromClassID(object->GetClassID(), kClassID_ScriptBehaviour))
        return nullptr;
    rt::Object* wrapper = ScriptApi::NewWrapperForClassID(object->GetClassID());
    return wrapper != nullptr ? BindManagedWrapper(wrapper, object) : nullptr;
}

rt::Object* ManagedWrapperOfInstanceID(InstanceID id)
{
    return id != 0 ? ManagedWrapperOf(FindLoadedObject(id)) : nullptr;
}

rt::Object* ManagedCompanionOf(ScriptObjectHandle& handle, void* record, ScriptClass klass)
{
    if (record == nullptr)
        return nullptr;
    if (handle != 0)
    {
        if (rt::Object* live = ScriptApi::HandleTarget(handle))
            return live;
        ScriptApi::FreeHandle(handle);
        handle = 0;
    }
    std::vector<ScriptField> fields;
    ScriptApi::ClassFields(klass, fields);
    rt::Object* companion = ScriptApi::NewObject(klass);
    if (companion == nullptr || fields.empty())
        return nullptr;
    handle = ScriptApi::NewHandle(companion);
    *reinterpret_cast<void**>(reinterpret_cast<char*>(companion) + ScriptApi::FieldOffset(fields.front())) = record;
    return companion;
}

namespace
{
ScriptBehaviour* NewScriptInstanceShell()
{
    return static_cast<ScriptBehaviour*>(
        CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

rt::Object* CreateScriptableObjectFromType(rt::Type* type)
{
    ScriptClass klass = ScriptApi::ClassFromSystemType(type);
    if (klass == nullptr)
        return nullptr;
    ScriptBehaviour* behaviour = NewScriptInstanceShell();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetClass(klass, nullptr);
    ScriptBehaviour::FinishCreation(*behaviour);
    return behaviour->Instance();
}

rt::Object* CreateScriptableObjectFromName(const char* className)
{
    ScriptingManager* manager = ScriptingManagerInstancePtr();
    ScriptAsset* script = manager != nullptr ? manager->FindScriptByClassName(className) : nullptr;
    if (script == nullptr)
    {
        OLVEX_ERROR("Instance of %s couldn't be created because there is no script with that name.", className);
        return nullptr;
    }
    if (script->ScriptKind() != kScriptKindScriptableObject)
    {
        OLVEX_ERROR("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                    className);
        return nullptr;
    }
    if (script->ScriptClass() == nullptr)
    {
        OLVEX_ERROR("Instance of %s couldn't be created. All script needs to successfully compile first!", className);
        return nullptr;
    }
    ScriptBehaviour* behaviour = NewScriptInstanceShell();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScript(script->GetInstanceID(), nullptr);
    ScriptBehaviour::FinishCreation(*behaviour);
    return behaviour->Instance();
}

void CreateScriptableObjectForManagedInstance(rt::Object* instance)
{
    if (instance == nullptr || ScriptApi::ManagedInstanceId(instance) != 0)
        return;
    ScriptClass klass = ScriptApi::ObjectClass(instance);
    const char* ns = ScriptApi::ClassNamespace(klass);
    const char* name = ScriptApi::ClassName(klass);
    OLVEX_WARNING("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.", ns,
                  ns[0] != '\0' ? "." : "", name, name);
    ScriptBehaviour* behaviour = NewScriptInstanceShell();
    if (behaviour == nullptr)
        return;
    behaviour->SetClass(klass, instance);
    ScriptBehaviour::FinishCreation(*behaviour);
}

int ClassIDForManagedClass(ScriptClass klass)
{
    ScriptingManager* manager = ScriptingManagerInstancePtr();
    if (manager == nullptr || klass == nullptr)
        return -1;
    const BuiltinManagedTypes& builtins = manager->Builtins();
    ScriptClass engineObject = builtins.engineObject;
    if (engineObject == nullptr || !ScriptApi::IsSubclassOf(klass, engineObject))
        return -1;
    for (ScriptClass k = klass; k != nullptr && ScriptApi::IsSubclassOf(k, engineObject); k = ScriptApi::ParentClass(k))
    {
        const char* name = ScriptApi::ClassName(k);
        if (std::strcmp(name, "ScriptableObject") == 0 && std::strcmp(ScriptApi::ClassNamespace(k), "OlvexEngine") == 0)
            name = "ScriptBehaviour";
        int id = GetClassIDOfName(name);
        const bool isScript = (builtins.scriptBehaviour != nullptr && ScriptApi::IsSubclassOf(k, builtins.scriptBehaviour)) ||
                              (builtins.scriptableObject != nullptr && ScriptApi::IsSubclassOf(k, builtins.scriptableObject));
        if (id >= 0 && IsDerivedFromClassID(id, kClassID_ScriptBehaviour) != isScript)
            id = -1;
        if (id >= 0 && FindClassRegistration(id) != nullptr)
            return id;
    }
    return -1;
}

rt::ArrayBase* NewWrapperArray(rt::Object* const* wrappers, int count, ScriptClass elementClass)
{
    rt::ArrayBase* array = ScriptApi::NewArray(elementClass, sizeof(void*), count);
    for (int i = 0; i < count; ++i)
        ScriptApi::ArraySetReference(array, i, wrappers[i]);
    return array;
}

namespace
{
bool IsLiveSceneObject(Object& object)
{
    if (object.IsPersistent())
        return false;
    const int classID = object.GetClassID();
    if (classID == kClassID_GameObject)
        return static_cast<GameObject&>(object).IsActiveInHierarchy();
    if (IsDerivedFromClassID(classID, kClassID_Component))
    {
        if (IsDerivedFromClassID(classID, kClassID_ScriptBehaviour) &&
            static_cast<ScriptBehaviour&>(object).ScriptKind() == kScriptKindScriptableObject)
            return true;
        GameObject* go = static_cast<Component&>(object).GetGameObjectPtr();
        return go != nullptr && go->IsActiveInHierarchy();
    }
    return true;
}
} // namespace

rt::ArrayBase* FindAllObjectsOfType(rt::Type* type, int mode)
{
    ScriptClass klass = ScriptApi::ClassFromSystemType(type);
    if (klass == nullptr)
    {
        OLVEX_ERROR("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const int classID = ClassIDForManagedClass(klass);
    if (classID < 0)
    {
        OLVEX_ERROR("FindAllObjectsOfType: The type has to be derived from OlvexEngine.Object. Type is %s.",
                    ScriptApi::ClassName(klass));
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClass(classID, objects, true);
    // Candidates gather in a managed array (the collector sees it), then move into one of the
    // exact length.
    ScriptClass objectClass = ScriptApi::ClassByAssemblyName("mscorlib.dll", "System", "Object");
    rt::ArrayBase* gathered = ScriptApi::NewArray(objectClass, sizeof(void*), static_cast<int>(objects.size()));
    int count = 0;
    for (Object* object : objects)
    {
        if (mode != 2 && (object->GetHideFlags() & 4) != 0)
            continue;
        if (mode == 1 && !IsLiveSceneObject(*object))
            continue;
        rt::Object* wrapper = ManagedWrapperOf(object);
        if (wrapper != nullptr && ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(wrapper), klass))
            ScriptApi::ArraySetReference(gathered, count++, wrapper);
    }
    return NewWrapperArray(static_cast<rt::Object* const*>(ScriptApi::ArrayReferenceSlot(gathered, 0)), count, klass);
}

namespace
{
// Component queries translate the same few types every frame. The answers are kept (queries run
// on the main thread only), keyed by the class and the stamp of the table that gave them (no later
// table, of this manager or another, has the same stamp); class records live as long as the
// process.
struct ClassIDCacheEntry
{
    uint32_t stamp;
    ScriptClass klass;
    int classID;
};
constexpr size_t kClassIDCacheSize = 64;
ClassIDCacheEntry s_ClassIDCache[kClassIDCacheSize];
} // namespace

int ClassifyComponentType(rt::Type* type, ScriptClass* scriptClass)
{
    ScriptClass klass = ScriptApi::ClassFromSystemType(type);
    *scriptClass = klass;
    ScriptingManager* manager = ScriptingManagerInstancePtr();
    if (manager == nullptr || klass == nullptr)
        return -1;
    ClassIDCacheEntry& entry = s_ClassIDCache[(reinterpret_cast<uintptr_t>(klass) >> 4) % kClassIDCacheSize];
    if (entry.klass != klass || entry.stamp != manager->ClassIDTableStamp())
        entry = ClassIDCacheEntry{manager->ClassIDTableStamp(), klass, manager->ClassIDForClass(klass)};
    return entry.classID;
}

namespace
{
struct ComponentMatcher
{
    int classID;
    ScriptClass scriptClass;

    bool Matches(const GameObject& go, int index) const
    {
        const int componentClass = go.GetComponentClassIDAtIndex(index);
        if (classID >= 0)
            return IsDerivedFromClassID(componentClass, classID);
        // No native class derives from class 114; the exact class is the common answer.
        if (componentClass != kClassID_ScriptBehaviour)
            return false;
        ScriptClass own = static_cast<ScriptBehaviour*>(go.GetComponentAtIndex(index))->GetScriptClass();
        return own == scriptClass || (own != nullptr && ScriptApi::IsSubclassOf(own, scriptClass));
    }
};

// Visits game objects in query order; the visitor answers false to stop. The hierarchy is not
// changed by the visit (no script code runs), so walking the transforms directly is safe; the
// depth is bounded by an explicit stack rather than recursion.
template <class Visit>
void VisitQueryObjects(GameObject& start, const ComponentQuery& query, Visit visit)
{
    if (!query.recursive)
    {
        visit(start);
        return;
    }
    if (query.direction == 1)
    {
        for (GameObject* go = &start; go != nullptr;)
        {
            if (!visit(*go))
                return;
            Transform* transform = static_cast<Transform*>(go->FindTransform());
            Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
            go = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        }
        return;
    }
    if (query.direction != 0)
        return;
    std::vector<GameObject*> pending{&start};
    while (!pending.empty())
    {
        GameObject* go = pending.back();
        pending.pop_back();
        if (!visit(*go))
            return;
        Transform* transform = static_cast<Transform*>(go->FindTransform());
        if (transform == nullptr)
            continue;
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            if (GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
                pending.push_back(child);
    }
}
} // namespace

rt::Object* QueryComponents(const ComponentQuery& query)
{
    if (query.type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    ComponentMatcher matcher{};
    matcher.classID = ClassifyComponentType(query.type, &matcher.scriptClass);
    std::vector<Component*> matches;
    VisitQueryObjects(*query.gameObject, query,
                      [&](GameObject& go)
                      {
                          if (!query.includeInactive && !go.IsActiveInHierarchy())
                              return true;
                          for (int i = 0; i < go.GetComponentCount(); ++i)
                          {
                              if (!matcher.Matches(go, i))
                                  continue;
                              matches.push_back(go.GetComponentAtIndex(i));
                              if (query.firstOnly)
                                  return false;
                          }
                          return true;
                      });
    if (query.firstOnly)
        return matches.empty() ? nullptr : ManagedWrapperOf(matches.front());

    ScriptingManager* manager = ScriptingManagerInstancePtr();
    ScriptClass elementClass = query.typedResultArray ? matcher.scriptClass
                                                      : (manager != nullptr ? manager->Builtins().component : nullptr);
    const int count = static_cast<int>(matches.size());
    if (query.resultList == nullptr)
    {
        rt::ArrayBase* array = ScriptApi::NewArray(elementClass, sizeof(void*), count);
        for (int i = 0; i < count; ++i)
            ScriptApi::ArraySetReference(array, i, ManagedWrapperOf(matches[static_cast<size_t>(i)]));
        return array;
    }
    // Fill the list in place: its storage is read directly, as the list's own code does.
    ScriptClass listClass = ScriptApi::ObjectClass(query.resultList);
    char* list = reinterpret_cast<char*>(query.resultList);
    ScriptField itemsField = ScriptApi::FieldByName(listClass, "_items");
    ScriptField sizeField = ScriptApi::FieldByName(listClass, "_size");
    ScriptField versionField = ScriptApi::FieldByName(listClass, "_version");
    auto& items = *reinterpret_cast<rt::ArrayBase**>(list + ScriptApi::FieldOffset(itemsField));
    if (ScriptApi::ArrayLength(items) < count)
        items = ScriptApi::NewArray(elementClass, sizeof(void*), count);
    const int capacity = ScriptApi::ArrayLength(items);
    for (int i = 0; i < capacity; ++i)
        ScriptApi::ArraySetReference(items, i, i < count ? ManagedWrapperOf(matches[static_cast<size_t>(i)]) : nullptr);
    *reinterpret_cast<int32_t*>(list + ScriptApi::FieldOffset(sizeField)) = count;
    *reinterpret_cast<int32_t*>(list + ScriptApi::FieldOffset(versionField)) += 1;
    return nullptr;
}

rt::Object* GetComponentByType(GameObject& gameObject, rt::Type* type)
{
    if (type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    // Scripts ask this every frame: the first match is taken in one pass over the components,
    // with nothing gathered.
    ScriptClass scriptClass = nullptr;
    const int classID = ClassifyComponentType(type, &scriptClass);
    // An engine class, the behaviour base class included, finds any component derived from it.
    Component* found = classID >= 0 ? gameObject.FindComponentDerivedFrom(classID)
                                    : GetComponentOfScriptClass(gameObject, OpaqueScriptClass(scriptClass));
    return found != nullptr ? ManagedWrapperOf(found) : nullptr;
}

bool SendMessageToBehaviours(GameObject& gameObject, const char* name, rt::Object* argument)
{
    if (!gameObject.IsActiveInHierarchy() || gameObject.GetComponentCount() == 0)
        return false;
    const InstanceID goID = gameObject.GetInstanceID();
    bool received = false;
    // Receivers may add, remove or destroy anything: the count is re-read and the game object
    // re-resolved after every call.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kClassID_ScriptBehaviour)
            continue;
        ScriptBehaviour* behaviour = static_cast<ScriptBehaviour*>(gameObject.GetComponentAtIndex(i));
        if (!behaviour->HasInstance())
            continue;
        ScriptMethod method = behaviour->FindMethod(name);
        if (method.IsNull())
            continue;
        behaviour->CallMethod(method, argument);
        if (FindLoadedObject(goID) == nullptr)
            return true;
        received = true;
    }
    return received;
}

bool SendMessageToBehaviours(GameObject& gameObject, const std::string& name, rt::Object* argument)
{
    return SendMessageToBehaviours(gameObject, name.c_str(), argument);
}

bool BroadcastMessageToHierarchy(GameObject& gameObject, const char* name, rt::Object* argument)
{
    // Children are remembered by instance id: a receiver may destroy any of them. The walk keeps
    // its own stack, so a deep hierarchy cannot exhaust the thread's.
    bool received = false;
    std::vector<InstanceID> pending{gameObject.GetInstanceID()};
    while (!pending.empty())
    {
        Object* object = FindLoadedObject(pending.back());
        pending.pop_back();
        if (object == nullptr || object->GetClassID() != kClassID_GameObject)
            continue;
        GameObject& go = static_cast<GameObject&>(*object);
        received = SendMessageToBehaviours(go, name, argument) || received;
        object = FindLoadedObject(go.GetInstanceID());
        if (object == nullptr)
            continue;
        Transform* transform = static_cast<Transform*>(go.FindTransform());
        if (transform == nullptr)
            continue;
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            if (GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
                pending.push_back(child->GetInstanceID());
    }
    return received;
}

bool BroadcastMessageToHierarchy(GameObject& gameObject, const std::string& name, rt::Object* argument)
{
    return BroadcastMessageToHierarchy(gameObject, name.c_str(), argument);
}

void DisableBehavioursOfGameObject(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kClassID_Behaviour))
            static_cast<Behaviour*>(gameObject.GetComponentAtIndex(i))->ApplyEnabled(false);
}

void DestroyObjectFromScript(InstanceID id, float delay)
{
    Object* object = FindLoadedObject(id);
    if (object == nullptr)
        return;
    if (delay <= 0.0f)
    {
        const int classID = object->GetClassID();
        if (IsDerivedFromClassID(classID, kClassID_Behaviour))
            static_cast<Behaviour*>(object)->ApplyEnabled(false);
        else if (classID == kClassID_GameObject)
        {
            GameObject& go = static_cast<GameObject&>(*object);
            DisableBehavioursOfGameObject(go);
            if (Transform* transform = static_cast<Transform*>(go.FindTransform()))
            {
                std::vector<InstanceID> children;
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                    if (GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
                        children.push_back(child->GetInstanceID());
                for (InstanceID child : children)
                    if (Object* childObject = FindLoadedObject(child))
                        DisableBehavioursOfGameObject(static_cast<GameObject&>(*childObject));
            }
        }
        object = FindLoadedObject(id);
        if (object == nullptr)
            return;
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectImmediateFromScript(Object* object, bool)
{
    DestroyObjectImmediateChecked(object, kDestroyNoFlags);
}
