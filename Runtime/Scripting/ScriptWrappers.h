#pragma once
// Managed wrappers of engine objects and the object queries behind the script API.
//
// Every engine object is seen by scripts through one wrapper: an instance of the managed class of
// its native class (or of the nearest base class that has one), allocated without constructor,
// whose m_InstanceID and m_CachedPtr name the object. Wrappers are created on the first request
// and kept through the object's strong handle. Script behaviours never get one here: their
// managed object is the script instance they create themselves.
//
// Threads: BindManagedWrapper takes the object lock (the loading thread may ask too); everything
// else runs on the main thread.
// Failures: a wrapper that cannot be created is null, never an exception. Query errors are
// reported (FindAllObjectsOfType) or raised (QueryComponents' null type).

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptApi.h"

#include <string>

namespace ScriptApi
{
// A new unbound wrapper of the class registered for the class id (or its nearest base); null when
// none.
rt::Object* NewWrapperForClassID(int classID);
} // namespace ScriptApi

// A script class as the object model's component utilities see it, and back.
inline ScriptClassPtr OpaqueScriptClass(ScriptClass klass)
{
    return reinterpret_cast<ScriptClassPtr>(const_cast<rt::ClassRecord*>(klass));
}
inline ScriptClass ScriptClassRecord(ScriptClassPtr klass)
{
    return reinterpret_cast<ScriptClass>(klass);
}

rt::Object* ManagedWrapperOf(Object* object);
// Binds the new wrapper unless another was bound meanwhile; answers the bound one.
rt::Object* BindManagedWrapper(rt::Object* wrapper, Object* object);
rt::Object* ManagedWrapperOfInstanceID(InstanceID id);
// The managed companion of a native record that keeps a strong handle to it: the live one, or a
// new object of the class (no constructor) whose first instance field holds the record's address.
// The record frees the handle when it dies.
rt::Object* ManagedCompanionOf(ScriptObjectHandle& handle, void* record, ScriptClass klass);

// Script instances without a game object (scriptable objects), created from managed code; each
// answers the new behaviour's managed instance or null (with the reason reported).
rt::Object* CreateScriptableObjectFromType(rt::Type* type);
rt::Object* CreateScriptableObjectFromName(const char* className);
// A managed new of a scriptable-object class: the object becomes the instance of a new behaviour.
void CreateScriptableObjectForManagedInstance(rt::Object* instance);

// The native class id a managed class stands for, or -1.
int ClassIDForManagedClass(ScriptClass klass);
rt::ArrayBase* NewWrapperArray(rt::Object* const* wrappers, int count, ScriptClass elementClass);

// Mode 1: live scene objects only (active, not from files, not hidden with bit 2); mode 2: all.
rt::ArrayBase* FindAllObjectsOfType(rt::Type* type, int mode);

// What the component-query internal calls build; layout fixed for them.
struct ComponentQuery
{
    GameObject* gameObject;
    rt::Type* type;
    rt::Object* resultList; // a managed List or null
    uint8_t recursive;
    uint8_t firstOnly;
    uint8_t includeInactive;
    int32_t direction; // 0 children, 1 parents
    uint8_t typedResultArray;
};
rt::Object* QueryComponents(const ComponentQuery& query);
rt::Object* GetComponentByType(GameObject& gameObject, rt::Type* type);
// A native class id (>= 0) or -1 with the script class in *scriptClass.
int ClassifyComponentType(rt::Type* type, ScriptClass* scriptClass);

bool SendMessageToBehaviours(GameObject& gameObject, const char* name, rt::Object* argument);
bool SendMessageToBehaviours(GameObject& gameObject, const std::string& name, rt::Object* argument);
bool BroadcastMessageToHierarchy(GameObject& gameObject, const char* name, rt::Object* argument);
bool BroadcastMessageToHierarchy(GameObject& gameObject, const std::string& name, rt::Object* argument);

void DestroyObjectFromScript(InstanceID id, float delay);
void DisableBehavioursOfGameObject(GameObject& gameObject);
void DestroyObjectImmediateFromScript(Object* object, bool allowDestroyingAssets);
