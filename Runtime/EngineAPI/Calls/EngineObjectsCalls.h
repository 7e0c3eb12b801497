#pragma once
// The internal calls behind Object, Component, GameObject, Behaviour, ScriptBehaviour and Transform
// (EngineObjects.cpp): one row each, with the wrapper's signature text and the native's type.
// EngineObjects.cpp makes its slots from the rows and every native registers against its row's key
// (namespace engine_objects_calls), so a native of another type than the wrapper calls does not
// compile.
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_ENGINE_OBJECTS_CALLS(X)                                                                                  \
    X(CloneSingle, "OlvexEngine.Object::Internal_CloneSingle(OlvexEngine.Object)", rt::Object*(rt::Object*))           \
    X(Destroy, "OlvexEngine.Object::Destroy(OlvexEngine.Object,System.Single)", void(rt::Object*, float))              \
    X(DestroyImmediate, "OlvexEngine.Object::DestroyImmediate(OlvexEngine.Object,System.Boolean)", void(rt::Object*, int32_t)) \
    X(FindObjectsOfType, "OlvexEngine.Object::FindObjectsOfType(System.Type)", rt::Object*(rt::Type*))                 \
    X(EngineObjectsGetName, "OlvexEngine.Object::get_name()", rt::String*(rt::Object*))                                \
    X(SetName, "OlvexEngine.Object::set_name(System.String)", void(rt::Object*, rt::String* const*))                   \
    X(DontDestroyOnLoad, "OlvexEngine.Object::DontDestroyOnLoad(OlvexEngine.Object)", void(rt::Object*))               \
    X(GetHideFlags, "OlvexEngine.Object::get_hideFlags()", int32_t(rt::Object*))                                       \
    X(SetHideFlags, "OlvexEngine.Object::set_hideFlags(OlvexEngine.HideFlags)", void(rt::Object*, int32_t))            \
    X(ComponentTransform, "OlvexEngine.Component::get_transform()", rt::Object*(rt::Object*))                          \
    X(ComponentGameObject, "OlvexEngine.Component::get_gameObject()", rt::Object*(rt::Object*))                        \
    X(ComponentFastPath, "OlvexEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)", rt::Object*(rt::Object*, rt::Type*, intptr_t)) \
    X(ComponentBroadcast, "OlvexEngine.Component::BroadcastMessage(System.String,System.Object,OlvexEngine.SendMessageOptions)", void(rt::Object*, rt::String* const*, rt::Object*, int32_t)) \
    X(CreateGameObject, "OlvexEngine.GameObject::Internal_CreateGameObject(OlvexEngine.GameObject,System.String)", void(rt::Object*, rt::String* const*)) \
    X(GetComponent, "OlvexEngine.GameObject::GetComponent(System.Type)", rt::Object*(rt::Object*, rt::Type*))          \
    X(GameObjectFastPath, "OlvexEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)", rt::Object*(rt::Object*, rt::Type*, intptr_t)) \
    X(GetComponentsInternal, "OlvexEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)", rt::Object*(rt::Object*, rt::Type*, int32_t, int32_t, int32_t, int32_t, rt::Object*)) \
    X(GameObjectTransform, "OlvexEngine.GameObject::get_transform()", rt::Object*(rt::Object*))                        \
    X(GetLayer, "OlvexEngine.GameObject::get_layer()", int32_t(rt::Object*))                                           \
    X(SetLayer, "OlvexEngine.GameObject::set_layer(System.Int32)", void(rt::Object*, int32_t))                         \
    X(SetActive, "OlvexEngine.GameObject::SetActive(System.Boolean)", void(rt::Object*, int32_t))                      \
    X(ActiveSelf, "OlvexEngine.GameObject::get_activeSelf()", bool(rt::Object*))                                       \
    X(ActiveInHierarchy, "OlvexEngine.GameObject::get_activeInHierarchy()", bool(rt::Object*))                         \
    X(GetTag, "OlvexEngine.GameObject::get_tag()", rt::String*(rt::Object*))                                           \
    X(SetTag, "OlvexEngine.GameObject::set_tag(System.String)", void(rt::Object*, rt::String* const*))                 \
    X(FindWithTag, "OlvexEngine.GameObject::FindGameObjectsWithTag(System.String)", rt::Object*(rt::String* const*))   \
    X(SendMessage, "OlvexEngine.GameObject::SendMessage(System.String,System.Object,OlvexEngine.SendMessageOptions)", void(rt::Object*, rt::String* const*, rt::Object*, int32_t)) \
    X(AddComponent, "OlvexEngine.GameObject::Internal_AddComponentWithType(System.Type)", rt::Object*(rt::Object*, rt::Type*)) \
    X(EngineObjectsFind, "OlvexEngine.GameObject::Find(System.String)", rt::Object*(rt::String* const*))               \
    X(EngineObjectsGetEnabled, "OlvexEngine.Behaviour::get_enabled()", bool(rt::Object*))                              \
    X(EngineObjectsSetEnabled, "OlvexEngine.Behaviour::set_enabled(System.Boolean)", void(rt::Object*, int32_t))       \
    X(CancelInvokeAll, "OlvexEngine.ScriptBehaviour::Internal_CancelInvokeAll()", void(rt::Object*))                   \
    X(Invoke, "OlvexEngine.ScriptBehaviour::Invoke(System.String,System.Single)", void(rt::Object*, rt::String* const*, float)) \
    X(InvokeRepeating, "OlvexEngine.ScriptBehaviour::InvokeRepeating(System.String,System.Single,System.Single)", void(rt::Object*, rt::String* const*, float, float)) \
    X(CancelInvoke, "OlvexEngine.ScriptBehaviour::CancelInvoke(System.String)", void(rt::Object*, rt::String* const*)) \
    X(IsInvoking, "OlvexEngine.ScriptBehaviour::IsInvoking(System.String)", bool(rt::Object*, rt::String* const*))     \
    X(StartCoroutineAuto, "OlvexEngine.ScriptBehaviour::StartCoroutine_Auto(System.Collections.IEnumerator)", rt::Object*(rt::Object*, rt::Object*)) \
    X(StartCoroutineByName, "OlvexEngine.ScriptBehaviour::StartCoroutine(System.String,System.Object)", rt::Object*(rt::Object*, rt::String* const*, rt::Object*)) \
    X(StopCoroutine, "OlvexEngine.ScriptBehaviour::StopCoroutine(System.String)", void(rt::Object*, rt::String* const*)) \
    X(GetPosition, "OlvexEngine.Transform::INTERNAL_get_position(OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*)) \
    X(SetPosition, "OlvexEngine.Transform::INTERNAL_set_position(OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*)) \
    X(GetLocalPosition, "OlvexEngine.Transform::INTERNAL_get_localPosition(OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*)) \
    X(SetLocalPosition, "OlvexEngine.Transform::INTERNAL_set_localPosition(OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*)) \
    X(GetLocalEuler, "OlvexEngine.Transform::INTERNAL_get_localEulerAngles(OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*)) \
    X(SetLocalEuler, "OlvexEngine.Transform::INTERNAL_set_localEulerAngles(OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*)) \
    X(GetRotation, "OlvexEngine.Transform::INTERNAL_get_rotation(OlvexEngine.Quaternion&)", void(rt::Object*, OlvexEngine::Quaternion*)) \
    X(SetRotation, "OlvexEngine.Transform::INTERNAL_set_rotation(OlvexEngine.Quaternion&)", void(rt::Object*, OlvexEngine::Quaternion*)) \
    X(GetLocalRotation, "OlvexEngine.Transform::INTERNAL_get_localRotation(OlvexEngine.Quaternion&)", void(rt::Object*, OlvexEngine::Quaternion*)) \
    X(SetLocalRotation, "OlvexEngine.Transform::INTERNAL_set_localRotation(OlvexEngine.Quaternion&)", void(rt::Object*, OlvexEngine::Quaternion*)) \
    X(GetLocalScale, "OlvexEngine.Transform::INTERNAL_get_localScale(OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*)) \
    X(SetLocalScale, "OlvexEngine.Transform::INTERNAL_set_localScale(OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*)) \
    X(GetLossyScale, "OlvexEngine.Transform::INTERNAL_get_lossyScale(OlvexEngine.Vector3&)", OlvexEngine::Vector3(rt::Object*, OlvexEngine::Vector3*)) \
    X(GetWorldToLocal, "OlvexEngine.Transform::INTERNAL_get_worldToLocalMatrix(OlvexEngine.Matrix4x4&)", void(rt::Object*, OlvexEngine::Matrix4x4*)) \
    X(GetLocalToWorld, "OlvexEngine.Transform::INTERNAL_get_localToWorldMatrix(OlvexEngine.Matrix4x4&)", void(rt::Object*, OlvexEngine::Matrix4x4*)) \
    X(TransformDirection, "OlvexEngine.Transform::INTERNAL_CALL_TransformDirection(OlvexEngine.Transform,OlvexEngine.Vector3&)", OlvexEngine::Vector3(rt::Object*, OlvexEngine::Vector3*)) \
    X(InverseTransformDirection, "OlvexEngine.Transform::INTERNAL_CALL_InverseTransformDirection(OlvexEngine.Transform,OlvexEngine.Vector3&)", OlvexEngine::Vector3(rt::Object*, OlvexEngine::Vector3*)) \
    X(TransformPoint, "OlvexEngine.Transform::INTERNAL_CALL_TransformPoint(OlvexEngine.Transform,OlvexEngine.Vector3&)", OlvexEngine::Vector3(rt::Object*, OlvexEngine::Vector3*)) \
    X(InverseTransformPoint, "OlvexEngine.Transform::INTERNAL_CALL_InverseTransformPoint(OlvexEngine.Transform,OlvexEngine.Vector3&)", OlvexEngine::Vector3(rt::Object*, OlvexEngine::Vector3*)) \
    X(LookAt, "OlvexEngine.Transform::INTERNAL_CALL_LookAt(OlvexEngine.Transform,OlvexEngine.Vector3&,OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*, OlvexEngine::Vector3*)) \
    X(GetParent, "OlvexEngine.Transform::get_parentInternal()", rt::Object*(rt::Object*))                              \
    X(SetParent, "OlvexEngine.Transform::set_parentInternal(OlvexEngine.Transform)", void(rt::Object*, rt::Object*))   \
    X(ChildCount, "OlvexEngine.Transform::get_childCount()", int32_t(rt::Object*))                                     \
    X(GetChild, "OlvexEngine.Transform::GetChild(System.Int32)", rt::Object*(rt::Object*, int32_t))                    \
    X(FindChild, "OlvexEngine.Transform::Find(System.String)", rt::Object*(rt::Object*, rt::String* const*))           \
    X(GetHasChanged, "OlvexEngine.Transform::get_hasChanged()", bool(rt::Object*))                                     \
    X(SetHasChanged, "OlvexEngine.Transform::set_hasChanged(System.Boolean)", void(rt::Object*, int32_t))              \
    X(TakeHasChanged, "OlvexEngine.Transform::INTERNAL_CALL_TakeHasChanged(OlvexEngine.Transform,OlvexEngine.Matrix4x4&)", bool(rt::Object*, OlvexEngine::Matrix4x4*))

namespace engine_objects_calls
{
OLVEX_ENGINE_OBJECTS_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
