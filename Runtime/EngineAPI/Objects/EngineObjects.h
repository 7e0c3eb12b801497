#pragma once
// The engine objects of the managed API: the members of OlvexEngine.Object beyond the two fields
// the runtime defines, and Component, Behaviour, ScriptBehaviour, GameObject and Transform, with
// the generic helpers (GetComponent<T>, GetComponentsInChildren<T>, AddComponent<T>,
// Instantiate<T>, ...).
//
// Every member is an extern wrapper of the internal call of the same name, a by-reference wrapper
// (INTERNAL_get_/INTERNAL_set_/INTERNAL_CALL_), or computed here from other members: equality
// (Object.h: a destroyed object equals null), the searches through children and parents, the
// child enumeration, and the Euler, Translate and Rotate helpers. A managed `new` of a component
// stays unbound ("null" for comparisons); GameObject's constructors bind a new engine object.
//
// Threads: the main thread (game code). Failures: a null receiver raises NullReferenceException
// before anything else; the natives' exceptions (destroyed receivers, bad indices, unknown tags)
// pass through unchanged. Nothing here catches.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Enumerator.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

namespace OlvexEngine
{
class Coroutine;
class GameObject;
class Transform;

enum class Space : int32_t
{
    World = 0,
    Self = 1,
};

enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

OLX_DECLARE_ENUM(Space);
OLX_DECLARE_ENUM(SendMessageOptions);
OLX_DECLARE_ENUM(HideFlags);

// The System.Type object of T. Type objects are never collected, so each T keeps its own.
template <class T>
rt::Ref<rt::Type> TypeOf()
{
    static rt::Type* const type = rt::TypeObjectOf(rt::ClassOf<T>());
    return type;
}

// The generic forms' casts: null stays null, a T passes, anything else raises InvalidCastException.
template <class T>
rt::Ref<T> CastTo(rt::Ref<rt::Object> object)
{
    return rt::Ref<T>(rt::Cast<T>(object.get()));
}

class Component : public Object
{
    OLX_CLASS(Component, Object)
public:
    rt::Ref<Transform> get_transform();
    rt::Ref<GameObject> get_gameObject();
    // Writes the found component (or null) into the pointer-sized cell just before the address.
    void GetComponentFastPath(rt::Ref<rt::Type> type, intptr_t oneFurtherThanResultValue);
    rt::Ref<Component> GetComponentInChildren(rt::Ref<rt::Type> type);
    rt::Ref<Component> GetComponentInParent(rt::Ref<rt::Type> type);
    rt::Ref<rt::String> get_tag();
    void set_tag(rt::Ref<rt::String> value);
    void BroadcastMessage(rt::Ref<rt::String> methodName, rt::Ref<rt::Object> value, SendMessageOptions options);
    void BroadcastMessage(rt::Ref<rt::String> methodName);
    void BroadcastMessage(rt::Ref<rt::String> methodName, SendMessageOptions options);

    // The generic forms; all but GetComponent<T> answer what its game object's answer.
    template <class T>
    rt::Ref<T> GetComponent();
    template <class T>
    rt::Ref<T> GetComponentInChildren();
    template <class T>
    rt::Ref<T> GetComponentInParent();
    template <class T>
    rt::Ref<rt::Array<rt::Ref<T>>> GetComponents();
    template <class T>
    rt::Ref<rt::Array<rt::Ref<T>>> GetComponentsInChildren(bool includeInactive);
    template <class T>
    rt::Ref<rt::Array<rt::Ref<T>>> GetComponentsInChildren();
};

class Behaviour : public Component
{
    OLX_CLASS(Behaviour, Component)
public:
    bool get_enabled();
    void set_enabled(bool value);
};

// The managed base of every script component; the engine side is the scripting bridge's
// ScriptBehaviour (class 114).
class ScriptBehaviour : public Behaviour
{
    OLX_CLASS(ScriptBehaviour, Behaviour)
public:
    void Internal_CancelInvokeAll();
    void CancelInvoke();
    void Invoke(rt::Ref<rt::String> methodName, float time);
    void InvokeRepeating(rt::Ref<rt::String> methodName, float time, float repeatRate);
    void CancelInvoke(rt::Ref<rt::String> methodName);
    bool IsInvoking(rt::Ref<rt::String> methodName);
    rt::Ref<Coroutine> StartCoroutine(rt::Enumerator routine);
    rt::Ref<Coroutine> StartCoroutine_Auto(rt::Enumerator routine);
    rt::Ref<Coroutine> StartCoroutine(rt::Ref<rt::String> methodName, rt::Ref<rt::Object> value);
    rt::Ref<Coroutine> StartCoroutine(rt::Ref<rt::String> methodName);
    void StopCoroutine(rt::Ref<rt::String> methodName);
};

class GameObject : public Object
{
    OLX_CLASS(GameObject, Object)
public:
    // The managed constructors: each creates the engine game object (with its Transform) bound to
    // this object. A null type array raises NullReferenceException once the game object exists.
    void ctor(rt::Ref<rt::String> name);
    void ctor();
    void ctor(rt::Ref<rt::String> name, rt::Ref<rt::Array<rt::Ref<rt::Type>>> components);
    // rt::New plus the managed constructor.
    static rt::Ref<GameObject> New(rt::Ref<rt::String> name);
    static rt::Ref<GameObject> New(rt::Ref<rt::String> name, rt::Ref<rt::Array<rt::Ref<rt::Type>>> components);

    static void Internal_CreateGameObject(rt::Ref<GameObject> self, rt::Ref<rt::String> name);
    rt::Ref<Component> GetComponent(rt::Ref<rt::Type> type);
    void GetComponentFastPath(rt::Ref<rt::Type> type, intptr_t oneFurtherThanResultValue);
    rt::Ref<Component> GetComponentInChildren(rt::Ref<rt::Type> type);
    rt::Ref<Component> GetComponentInParent(rt::Ref<rt::Type> type);
    rt::Ref<rt::Object> GetComponentsInternal(rt::Ref<rt::Type> type, bool useSearchTypeAsArrayReturnType,
                                              bool recursive, bool includeInactive, bool reverse,
                                              rt::Ref<rt::Object> resultList);
    rt::Ref<Transform> get_transform();
    int32_t get_layer();
    void set_layer(int32_t value);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    rt::Ref<rt::String> get_tag();
    void set_tag(rt::Ref<rt::String> value);
    static rt::Ref<rt::Array<rt::Ref<GameObject>>> FindGameObjectsWithTag(rt::Ref<rt::String> tag);
    void SendMessage(rt::Ref<rt::String> methodName, rt::Ref<rt::Object> value, SendMessageOptions options);
    void SendMessage(rt::Ref<rt::String> methodName, SendMessageOptions options);
    rt::Ref<Component> AddComponent(rt::Ref<rt::Type> componentType);
    rt::Ref<Component> Internal_AddComponentWithType(rt::Ref<rt::Type> componentType);
    static rt::Ref<GameObject> Find(rt::Ref<rt::String> name);
    rt::Ref<GameObject> get_gameObject() { return rt::Ref<GameObject>(this); }

    template <class T>
    rt::Ref<T> GetComponent();
    template <class T>
    rt::Ref<T> GetComponentInChildren()
    {
        return CastTo<T>(GetComponentInChildren(TypeOf<T>()));
    }
    template <class T>
    rt::Ref<T> GetComponentInParent()
    {
        return CastTo<T>(GetComponentInParent(TypeOf<T>()));
    }
    template <class T>
    rt::Ref<rt::Array<rt::Ref<T>>> GetComponents()
    {
        return TypedComponents<T>(false, true);
    }
    template <class T>
    rt::Ref<rt::Array<rt::Ref<T>>> GetComponentsInChildren(bool includeInactive)
    {
        return TypedComponents<T>(true, includeInactive);
    }
    template <class T>
    rt::Ref<rt::Array<rt::Ref<T>>> GetComponentsInChildren()
    {
        return GetComponentsInChildren<T>(false);
    }
    // A new array whose element class is T's, cast to T[].
    template <class T>
    rt::Ref<rt::Array<rt::Ref<T>>> TypedComponents(bool recursive, bool includeInactive)
    {
        // Arrays of T's class are made as the C++ view T[] from now on, so the cast below holds.
        rt::ClassOf<rt::Array<rt::Ref<T>>>();
        return CastTo<rt::Array<rt::Ref<T>>>(
            GetComponentsInternal(TypeOf<T>(), true, recursive, includeInactive, false, nullptr));
    }
    // A component that is not a T (or none) gives null, never InvalidCastException.
    template <class T>
    rt::Ref<T> AddComponent()
    {
        rt::Ref<Component> added = Internal_AddComponentWithType(TypeOf<T>());
        return rt::Ref<T>(rt::As<T>(added.get()));
    }
};

class TransformEnumerator;

class Transform : public Component
{
    OLX_CLASS(Transform, Component)
public:
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();
    // Degrees, from the world rotation.
    Vector3 get_eulerAngles();
    void set_eulerAngles(Vector3 value);

    Vector3 TransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(Vector3 direction);
    Vector3 TransformPoint(Vector3 position);
    Vector3 TransformPoint(float x, float y, float z);
    Vector3 InverseTransformPoint(Vector3 position);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    void LookAt(Vector3 worldPosition);
    // Nothing happens when the target is not alive.
    void LookAt(rt::Ref<Transform> target, Vector3 worldUp);
    void LookAt(rt::Ref<Transform> target);
    void Translate(Vector3 translation, Space relativeTo);
    void Translate(Vector3 translation);
    // Self rotates after the local rotation; any other space value rotates in world space.
    void Rotate(Vector3 eulerAngles, Space relativeTo);
    void Rotate(Vector3 eulerAngles);
    void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo);
    void Rotate(float xAngle, float yAngle, float zAngle);

    rt::Ref<Transform> get_parent();
    // A RectTransform logs a warning first (its parent should be set keeping its layout).
    void set_parent(rt::Ref<Transform> value);
    rt::Ref<Transform> get_parentInternal();
    void set_parentInternal(rt::Ref<Transform> value);
    int32_t get_childCount();
    rt::Ref<Transform> GetChild(int32_t index);
    rt::Ref<Transform> Find(rt::Ref<rt::String> name);
    rt::Ref<Transform> FindChild(rt::Ref<rt::String> name);
    bool get_hasChanged();
    void set_hasChanged(bool value);
    // hasChanged and localToWorldMatrix in one call, for passes that follow many transforms: false
    // when hasChanged is clear; otherwise clears it, writes localToWorldMatrix and answers true.
    bool TakeHasChanged(Matrix4x4& localToWorldMatrix);
    rt::Ref<TransformEnumerator> GetEnumerator();
};

// Transform.Enumerator: the children by index, the count read anew on every MoveNext, so
// children added or removed during the loop are seen.
class TransformEnumerator : public rt::Object, public rt::IEnumerator
{
    OLX_CLASS(TransformEnumerator, rt::Object)
public:
    rt::Ref<Transform> outer;
    int32_t currentIndex;

    bool MoveNext() override;
    rt::Ref<rt::Object> get_Current() override;
    void Reset() override { currentIndex = -1; }
};

// --- Generic helpers ---------------------------------------------------------------------------

namespace Detail
{
// The result cell of the fast lookup: the native writes into `result`, given the address one
// pointer past it (the address of `slot`). Lives on the caller's stack, which the collector scans.
struct FastPathResult
{
    rt::Object* result;
    intptr_t slot;
};
static_assert(sizeof(FastPathResult) == 2 * sizeof(void*));
} // namespace Detail

template <class T>
rt::Ref<T> Component::GetComponent()
{
    Detail::FastPathResult cell{nullptr, 0};
    GetComponentFastPath(TypeOf<T>(), reinterpret_cast<intptr_t>(&cell.slot));
    // The native stores only components of the requested type.
    return rt::Ref<T>(rt::CastObject<T>(cell.result));
}

template <class T>
rt::Ref<T> GameObject::GetComponent()
{
    Detail::FastPathResult cell{nullptr, 0};
    GetComponentFastPath(TypeOf<T>(), reinterpret_cast<intptr_t>(&cell.slot));
    return rt::Ref<T>(rt::CastObject<T>(cell.result));
}

template <class T>
rt::Ref<T> Component::GetComponentInChildren()
{
    return get_gameObject()->template GetComponentInChildren<T>();
}

template <class T>
rt::Ref<T> Component::GetComponentInParent()
{
    return get_gameObject()->template GetComponentInParent<T>();
}

template <class T>
rt::Ref<rt::Array<rt::Ref<T>>> Component::GetComponents()
{
    return get_gameObject()->template GetComponents<T>();
}

template <class T>
rt::Ref<rt::Array<rt::Ref<T>>> Component::GetComponentsInChildren(bool includeInactive)
{
    return get_gameObject()->template GetComponentsInChildren<T>(includeInactive);
}

template <class T>
rt::Ref<rt::Array<rt::Ref<T>>> Component::GetComponentsInChildren()
{
    return GetComponentsInChildren<T>(false);
}

// The warning of setting a RectTransform's parent through `parent` (context: the transform).
inline constexpr const char* kRectTransformParentWarning =
    "The parent of a RectTransform was set through the parent property, which keeps its world position, "
    "rotation and scale; its layout may change.";

// The message Instantiate<T> raises ArgumentException with for a null original.
inline constexpr const char* kInstantiateNullMessage = "The Object you want to instantiate is null.";

} // namespace OlvexEngine

template <class T>
rt::Ref<T> OlvexEngine::Object::Instantiate(rt::Ref<T> original)
{
    // The message is made only when it is raised.
    if (original.is_null_ref())
        CheckNullArgument(nullptr, rt::Ref<rt::String>(rt::NewStringUtf8(kInstantiateNullMessage)));
    return CastTo<T>(rt::Ref<rt::Object>(Internal_CloneSingle(rt::Ref<Object>(original.get())).get()));
}

template <class T>
rt::Ref<T> OlvexEngine::Object::FindObjectOfType()
{
    return CastTo<T>(rt::Ref<rt::Object>(FindFirstObjectOfType(TypeOf<T>()).get()));
}
