/*
 * Turns each managed-API member into a call on an engine slot, or works it out here from other
 * members. A call passes the wrapper itself, strings by address and booleans as integers, and a
 * returned object pointer is wrapped again as a typed reference. The slots are declared by one
 * macro list and shared by all the classes. Component searches, Euler angles, Translate, Rotate
 * and the child enumerator are built on those thin wrappers, so they take several engine calls and
 * see the state as it is at each one. The registration blocks at the end bind the names under
 * which the runtime finds these members.
 */
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/EngineObjectsCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Services/Logging/Logging.h"

namespace OlvexEngine
{
namespace
{
// Natives take managed strings as the address of the reference, booleans as 32-bit integers.
rt::String* const* StringArg(const rt::Ref<rt::String>& text)
{
    // The address is that of the caller's reference, so it is good only while that reference
    // lives; every use here passes a parameter that outlasts the call. A null string still gives a
    // non-null address, of a cell that holds null.
    return reinterpret_cast<rt::String* const*>(&text);
}
// StringArg reads a reference as a bare pointer; a reference class that grew another field would
// stop the build here instead of handing natives a wrong layout.
static_assert(sizeof(rt::Ref<rt::String>) == sizeof(rt::String*));

// Gives exactly 1 or 0, the 32-bit form the natives take, so no native receives a one-byte bool
// where it reads four bytes.
int32_t BoolArg(bool value)
{
    return value ? 1 : 0;
}

// For natives whose result type is settled by the call itself. It goes through rt::CastObject,
// while CastTo goes through rt::Cast and raises InvalidCastException on a mismatch; use CastTo
// where the type of the result is in question.
template <class T>
rt::Ref<T> Result(rt::Object* object)
{
    return rt::Ref<T>(rt::CastObject<T>(object));
}

// The coroutine object is made by the engine; its class derives from the root object alone, so
// the reference is the same address.
rt::Ref<Coroutine> CoroutineResult(rt::Object* object)
{
    return rt::Ref<Coroutine>(reinterpret_cast<Coroutine*>(object));
}

// --- Object ------------------------------------------------------------------------------------
OLVEX_ENGINE_OBJECTS_CALLS(OLVEX_INTERNAL_CALL_SLOT)

// --- Component ---------------------------------------------------------------------------------

// --- GameObject --------------------------------------------------------------------------------

// --- Behaviour and ScriptBehaviour -------------------------------------------------------------

// --- Transform ---------------------------------------------------------------------------------

constexpr float kDegreesToRadians = 0.017453292f;
// The inverse of the constant above, to float precision: 90 degrees times 0.017453292 is about
// 1.5708 radians, and that times 57.29578 is 90 again.
constexpr float kRadiansToDegrees = 57.29578f;
} // namespace

// --- Object ------------------------------------------------------------------------------------

rt::Ref<Object> Object::Internal_CloneSingle(rt::Ref<Object> data)
{
    // Does not test for null itself: Instantiate<T> has raised ArgumentException for a null
    // original before it gets here, and casts the clone to T afterwards.
    return Result<Object>(s_CloneSingle(data.get()));
}

void Object::Destroy(rt::Ref<Object> obj, float t)
{
    s_Destroy(obj.get(), t);
}

void Object::Destroy(rt::Ref<Object> obj)
{
    // The form without a delay is a delay of zero, so both forms reach the engine through the same
    // slot.
    Destroy(obj, 0.0f);
}

void Object::DestroyImmediate(rt::Ref<Object> obj, bool allowDestroyingAssets)
{
    s_DestroyImmediate(obj.get(), BoolArg(allowDestroyingAssets));
}

void Object::DestroyImmediate(rt::Ref<Object> obj)
{
    // Assets are refused unless the caller asks for them through the two-argument form.
    DestroyImmediate(obj, false);
}

rt::Ref<rt::ArrayBase> Object::FindObjectsOfType(rt::Ref<rt::Type> type)
{
    rt::Object* found = s_FindObjectsOfType(type.get());
    // The element class is known only at run time, from `type`, so the result is checked to be an
    // array and no more; callers read its elements as plain references.
    return rt::Ref<rt::ArrayBase>(rt::Cast<rt::ArrayBase>(found));
}

// Collects every object of the type and keeps element 0, so it costs as much as the full search.
// An empty array gives null.
rt::Ref<Object> Object::FindFirstObjectOfType(rt::Ref<rt::Type> type)
{
    rt::Ref<rt::ArrayBase> objects = FindObjectsOfType(type);
    if (objects->Length() > 0)
        return Result<Object>(objects->GetReference(0));
    return nullptr;
}

rt::Ref<rt::String> Object::get_name()
{
    return s_EngineObjectsGetName(this);
}

void Object::set_name(rt::Ref<rt::String> value)
{
    s_SetName(this, StringArg(value));
}

void Object::DontDestroyOnLoad(rt::Ref<Object> target)
{
    s_DontDestroyOnLoad(target.get());
}

HideFlags Object::get_hideFlags()
{
    return static_cast<HideFlags>(s_GetHideFlags(this));
}

void Object::set_hideFlags(HideFlags value)
{
    s_SetHideFlags(this, static_cast<int32_t>(value));
}

void Object::CheckNullArgument(rt::Ref<rt::Object> arg, rt::Ref<rt::String> message)
{
    // The message is converted to UTF-8 only when the exception is raised, so a valid argument
    // costs one test.
    if (arg.is_null_ref())
        corlib::ThrowArgument(rt::StringToUtf8(message.get()).c_str());
}

// --- Component ---------------------------------------------------------------------------------

rt::Ref<Transform> Component::get_transform()
{
    return Result<Transform>(s_ComponentTransform(this));
}

rt::Ref<GameObject> Component::get_gameObject()
{
    return Result<GameObject>(s_ComponentGameObject(this));
}

void Component::GetComponentFastPath(rt::Ref<rt::Type> type, intptr_t oneFurtherThanResultValue)
{
    // The address is one pointer past the cell that receives the component. With
    // Detail::FastPathResult on a 64-bit target, `result` is at offset 0 and `slot` at offset 8:
    // the caller passes the address of `slot` and the native writes 8 bytes below it. Passing the
    // address of `result` would overwrite whatever lies before the struct.
    s_ComponentFastPath(this, type.get(), oneFurtherThanResultValue);
}

rt::Ref<Component> Component::GetComponentInChildren(rt::Ref<rt::Type> type)
{
    // The search belongs to the game object, so it begins with all the components beside this one,
    // not with this component alone.
    return get_gameObject()->GetComponentInChildren(type);
}

rt::Ref<Component> Component::GetComponentInParent(rt::Ref<rt::Type> type)
{
    return get_gameObject()->GetComponentInParent(type);
}

rt::Ref<rt::String> Component::get_tag()
{
    return get_gameObject()->get_tag();
}

void Component::set_tag(rt::Ref<rt::String> value)
{
    get_gameObject()->set_tag(value);
}

void Component::BroadcastMessage(rt::Ref<rt::String> methodName, rt::Ref<rt::Object> value, SendMessageOptions options)
{
    s_ComponentBroadcast(
        this, StringArg(methodName), value.get(), static_cast<int32_t>(options));
}

void Component::BroadcastMessage(rt::Ref<rt::String> methodName)
{
    // A broadcast without options requires a receiver; callers for whom having none is normal must
    // pass DontRequireReceiver.
    BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
}

void Component::BroadcastMessage(rt::Ref<rt::String> methodName, SendMessageOptions options)
{
    BroadcastMessage(methodName, nullptr, options);
}

// --- Behaviour and ScriptBehaviour -------------------------------------------------------------

bool Behaviour::get_enabled()
{
    return s_EngineObjectsGetEnabled(this);
}

void Behaviour::set_enabled(bool value)
{
    s_EngineObjectsSetEnabled(this, BoolArg(value));
}

void ScriptBehaviour::Internal_CancelInvokeAll()
{
    s_CancelInvokeAll(this);
}

void ScriptBehaviour::CancelInvoke()
{
    // Without a name every pending call of this behaviour is cancelled; the overload that takes a
    // name goes to a slot of its own.
    Internal_CancelInvokeAll();
}

void ScriptBehaviour::Invoke(rt::Ref<rt::String> methodName, float time)
{
    s_Invoke(this, StringArg(methodName), time);
}

void ScriptBehaviour::InvokeRepeating(rt::Ref<rt::String> methodName, float time, float repeatRate)
{
    s_InvokeRepeating(this, StringArg(methodName), time,
                                                                                       repeatRate);
}

void ScriptBehaviour::CancelInvoke(rt::Ref<rt::String> methodName)
{
    s_CancelInvoke(this, StringArg(methodName));
}

bool ScriptBehaviour::IsInvoking(rt::Ref<rt::String> methodName)
{
    return s_IsInvoking(this, StringArg(methodName));
}

rt::Ref<Coroutine> ScriptBehaviour::StartCoroutine(rt::Enumerator routine)
{
    return StartCoroutine_Auto(routine);
}

rt::Ref<Coroutine> ScriptBehaviour::StartCoroutine_Auto(rt::Enumerator routine)
{
    // The engine receives the enumerator as a plain managed object, so AsObject has to yield the
    // object that implements it.
    return CoroutineResult(s_StartCoroutineAuto(this, routine.AsObject()));
}

rt::Ref<Coroutine> ScriptBehaviour::StartCoroutine(rt::Ref<rt::String> methodName, rt::Ref<rt::Object> value)
{
    return CoroutineResult(s_StartCoroutineByName(
        this, StringArg(methodName), value.get()));
}

rt::Ref<Coroutine> ScriptBehaviour::StartCoroutine(rt::Ref<rt::String> methodName)
{
    // Starts the named method with a null argument through the two-argument form.
    return StartCoroutine(methodName, nullptr);
}

void ScriptBehaviour::StopCoroutine(rt::Ref<rt::String> methodName)
{
    s_StopCoroutine(this, StringArg(methodName));
}

// --- GameObject --------------------------------------------------------------------------------

void GameObject::ctor(rt::Ref<rt::String> name)
{
    Internal_CreateGameObject(this, name);
}

void GameObject::ctor()
{
    // A null name goes the same way as a given one; the native reads it as an empty string.
    Internal_CreateGameObject(this, nullptr);
}

void GameObject::ctor(rt::Ref<rt::String> name, rt::Ref<rt::Array<rt::Ref<rt::Type>>> components)
{
    // The engine object must exist before the loop, because each AddComponent call resolves this
    // wrapper to it. The types are added in array order and the returned components are dropped.
    Internal_CreateGameObject(this, name);
    for (rt::Ref<rt::Type> type : *components)
        Internal_AddComponentWithType(type);
}

// rt::New with arguments runs only the constructor they select: a New without them would first run
// the parameterless one, which makes an engine object of its own, left behind unnamed when the
// wrapper is bound to the second.
rt::Ref<GameObject> GameObject::New(rt::Ref<rt::String> name)
{
    return rt::New<GameObject>(name);
}

rt::Ref<GameObject> GameObject::New(rt::Ref<rt::String> name, rt::Ref<rt::Array<rt::Ref<rt::Type>>> components)
{
    return rt::New<GameObject>(name, components);
}

void GameObject::Internal_CreateGameObject(rt::Ref<GameObject> self, rt::Ref<rt::String> name)
{
    // The native gets the wrapper that is being constructed and binds the new engine object to it,
    // so nothing is returned. Until this call the wrapper has no engine object, and other members
    // called on it would raise.
    s_CreateGameObject(self.get(), StringArg(name));
}

rt::Ref<Component> GameObject::GetComponent(rt::Ref<rt::Type> type)
{
    return Result<Component>(s_GetComponent(this, type.get()));
}

void GameObject::GetComponentFastPath(rt::Ref<rt::Type> type, intptr_t oneFurtherThanResultValue)
{
    s_GameObjectFastPath(this, type.get(), oneFurtherThanResultValue);
}

rt::Ref<Component> GameObject::GetComponentInChildren(rt::Ref<rt::Type> type)
{
    // Depth first, this object first; only objects active in the hierarchy answer, but the
    // children of an inactive one are still searched.
    if (get_activeInHierarchy())
    {
        // Goes through the reflective slot, not the fast path, as the type is a run-time value
        // here and the result is returned directly.
        rt::Ref<Component> own = GetComponent(type);
        if (own)
            return own;
    }
    rt::Ref<Transform> transform = get_transform();
    if (!transform)
        return nullptr;
    // The enumerator reads the child count at each step, so every child visited costs a count call
    // and a GetChild call besides its own search.
    rt::Ref<TransformEnumerator> children = transform->GetEnumerator();
    while (children->MoveNext())
    {
        // Current is typed as a plain object, as IEnumerator requires, so each child is cast back
        // to Transform.
        rt::Ref<Transform> child = rt::Cast<Transform>(children->get_Current().get());
        // Recurses through the child's game object, one stack level per level of the hierarchy. If
        // A has children B and C, and B has a child D, the order is A, B, D, C, and the first hit
        // ends the whole search.
        rt::Ref<Component> found = child->get_gameObject()->GetComponentInChildren(type);
        if (found)
            return found;
    }
    return nullptr;
}

// Looks at this object first and then at each ancestor up to the root. An object that is not
// active in the hierarchy is passed over but does not end the walk: if C and its parent B are
// inactive and B's parent A is active, only A's components are asked for.
rt::Ref<Component> GameObject::GetComponentInParent(rt::Ref<rt::Type> type)
{
    if (get_activeInHierarchy())
    {
        rt::Ref<Component> own = GetComponent(type);
        if (own)
            return own;
    }
    // A root has a null parent, which ends the loop below.
    rt::Ref<Transform> current = get_transform()->get_parentInternal();
    while (current)
    {
        rt::Ref<GameObject> go = current->get_gameObject();
        if (go->get_activeInHierarchy())
        {
            rt::Ref<Component> found = go->GetComponent(type);
            if (found)
                return found;
        }
        current = current->get_parentInternal();
    }
    return nullptr;
}

rt::Ref<rt::Object> GameObject::GetComponentsInternal(rt::Ref<rt::Type> type, bool useSearchTypeAsArrayReturnType,
                                                      bool recursive, bool includeInactive, bool reverse,
                                                      rt::Ref<rt::Object> resultList)
{
    using Native = rt::Object*(GameObject*, rt::Type*, int32_t, int32_t, int32_t, int32_t, rt::Object*);
    // The four flags go in the order array type, recursive, include inactive, reverse. They share
    // one integer type, so two of them swapped would still compile. TypedComponents passes true
    // for the first, false for the last and a null list, and takes the returned object as the
    // array.
    return s_GetComponentsInternal(this, type.get(), BoolArg(useSearchTypeAsArrayReturnType),
                                                 BoolArg(recursive), BoolArg(includeInactive), BoolArg(reverse),
                                                 resultList.get());
}

rt::Ref<Transform> GameObject::get_transform()
{
    return Result<Transform>(s_GameObjectTransform(this));
}

int32_t GameObject::get_layer()
{
    return s_GetLayer(this);
}

void GameObject::set_layer(int32_t value)
{
    s_SetLayer(this, value);
}

void GameObject::SetActive(bool value)
{
    s_SetActive(this, BoolArg(value));
}

bool GameObject::get_activeSelf()
{
    return s_ActiveSelf(this);
}

bool GameObject::get_activeInHierarchy()
{
    // Asked once for every object a component search visits; per-frame passes can use the inline
    // form in EngineObjectReads.h instead.
    return s_ActiveInHierarchy(this);
}

rt::Ref<rt::String> GameObject::get_tag()
{
    return s_GetTag(this);
}

void GameObject::set_tag(rt::Ref<rt::String> value)
{
    s_SetTag(this, StringArg(value));
}

rt::Ref<rt::Array<rt::Ref<GameObject>>> GameObject::FindGameObjectsWithTag(rt::Ref<rt::String> tag)
{
    rt::Object* found = s_FindWithTag(StringArg(tag));
    // A checked cast, since the array is made by the native: null stays null and an array of
    // another element class raises InvalidCastException.
    return CastTo<rt::Array<rt::Ref<GameObject>>>(found);
}

void GameObject::SendMessage(rt::Ref<rt::String> methodName, rt::Ref<rt::Object> value, SendMessageOptions options)
{
    s_SendMessage(
        this, StringArg(methodName), value.get(), static_cast<int32_t>(options));
}

void GameObject::SendMessage(rt::Ref<rt::String> methodName, SendMessageOptions options)
{
    SendMessage(methodName, nullptr, options);
}

rt::Ref<Component> GameObject::AddComponent(rt::Ref<rt::Type> componentType)
{
    // The public form, AddComponent<T> and the constructor with a type array all meet in
    // Internal_AddComponentWithType, so a change there reaches all three.
    return Internal_AddComponentWithType(componentType);
}

rt::Ref<Component> GameObject::Internal_AddComponentWithType(rt::Ref<rt::Type> componentType)
{
    return Result<Component>(s_AddComponent(this, componentType.get()));
}

rt::Ref<GameObject> GameObject::Find(rt::Ref<rt::String> name)
{
    return Result<GameObject>(s_EngineObjectsFind(StringArg(name)));
}

// --- Transform ---------------------------------------------------------------------------------

// The by-reference properties: a getter fills a zero-filled local, a setter passes a copy.
#define OLVEX_TRANSFORM_GETTER(Type, name, slot)                                                      \
    Type Transform::get_##name() { return CallByRefGetter<Type>(slot, this); }
// Expands to a getter and a setter built on the getter macro, so both macros have to stay defined
// until the last use below. The slot's signature must take a pointer to the same Type that is
// named here.
#define OLVEX_TRANSFORM_PROPERTY(Type, name, getSlot, setSlot)                                        \
    OLVEX_TRANSFORM_GETTER(Type, name, getSlot)                                                        \
    void Transform::set_##name(Type value) { CallByRefSetter(setSlot, this, value); }

// Position, rotation and their local forms each have their own slots, and so do the local Euler
// angles; only the world Euler angles are computed from another property, below.
OLVEX_TRANSFORM_PROPERTY(Vector3, position, s_GetPosition, s_SetPosition)
OLVEX_TRANSFORM_PROPERTY(Vector3, localPosition, s_GetLocalPosition, s_SetLocalPosition)
OLVEX_TRANSFORM_PROPERTY(Vector3, localEulerAngles, s_GetLocalEuler, s_SetLocalEuler)
OLVEX_TRANSFORM_PROPERTY(Quaternion, rotation, s_GetRotation, s_SetRotation)
OLVEX_TRANSFORM_PROPERTY(Quaternion, localRotation, s_GetLocalRotation, s_SetLocalRotation)
OLVEX_TRANSFORM_PROPERTY(Vector3, localScale, s_GetLocalScale, s_SetLocalScale)
OLVEX_TRANSFORM_GETTER(Vector3, lossyScale, s_GetLossyScale)
OLVEX_TRANSFORM_GETTER(Matrix4x4, worldToLocalMatrix, s_GetWorldToLocal)
OLVEX_TRANSFORM_GETTER(Matrix4x4, localToWorldMatrix, s_GetLocalToWorld)
#undef OLVEX_TRANSFORM_PROPERTY
#undef OLVEX_TRANSFORM_GETTER

Vector3 Transform::get_eulerAngles()
{
    // The world rotation is converted to radians and then scaled to degrees, so what is read back
    // may be another set of angles for the same rotation than the one that was set.
    const Vector3 radians = Quaternion::Internal_ToEulerRad(get_rotation());
    return {radians.x * kRadiansToDegrees, radians.y * kRadiansToDegrees, radians.z * kRadiansToDegrees};
}

void Transform::set_eulerAngles(Vector3 value)
{
    const Vector3 radians{value.x * kDegreesToRadians, value.y * kDegreesToRadians, value.z * kDegreesToRadians};
    // Only the resulting quaternion is stored; the angles themselves are not kept.
    set_rotation(Quaternion::Internal_FromEulerRad(radians));
}

namespace
{
// Sig is deduced from the slot, so one helper serves the direction and the point conversions. The
// native takes the vector by address, here that of a local that lives until the call returns.
template <class Sig>
Vector3 CallVectorMethod(InternalCallSlotOf<Sig>& slot, Transform* self, Vector3 value)
{
    Vector3 copy = value;
    return slot(self, &copy);
}
} // namespace

Vector3 Transform::TransformDirection(Vector3 direction)
{
    return CallVectorMethod(s_TransformDirection, this, direction);
}

Vector3 Transform::InverseTransformDirection(Vector3 direction)
{
    return CallVectorMethod(s_InverseTransformDirection, this, direction);
}

Vector3 Transform::TransformPoint(Vector3 position)
{
    return CallVectorMethod(s_TransformPoint, this, position);
}

Vector3 Transform::TransformPoint(float x, float y, float z)
{
    return TransformPoint(Vector3(x, y, z));
}

Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    return CallVectorMethod(s_InverseTransformPoint, this, position);
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    // The native takes both vectors by address, so they are held in locals for the length of the
    // call.
    Vector3 target = worldPosition;
    Vector3 up = worldUp;
    s_LookAt(this, &target, &up);
}

void Transform::LookAt(Vector3 worldPosition)
{
    LookAt(worldPosition, Vector3::PlusY());
}

void Transform::LookAt(rt::Ref<Transform> target, Vector3 worldUp)
{
    // Reading the position of a destroyed target would raise NullReferenceException, so the test
    // has to come before get_position.
    if (target)
        LookAt(target->get_position(), worldUp);
}

void Transform::LookAt(rt::Ref<Transform> target)
{
    LookAt(target, Vector3::PlusY());
}

// Any space other than World counts as Self. For Self the offset is first turned into world axes:
// at position (1, 0, 0), with a rotation that carries +Z onto +X, a translation of (0, 0, 2)
// becomes (2, 0, 0) and the new position is (3, 0, 0). Both cases write the world position, so the
// parent's axes play no part.
void Transform::Translate(Vector3 translation, Space relativeTo)
{
    if (relativeTo == Space::World)
        set_position(Vector3::op_Addition(get_position(), translation));
    else
        set_position(Vector3::op_Addition(get_position(), TransformDirection(translation)));
}

void Transform::Translate(Vector3 translation)
{
    Translate(translation, Space::Self);
}

void Transform::Rotate(Vector3 eulerAngles, Space relativeTo)
{
    const Vector3 radians{eulerAngles.x * kDegreesToRadians, eulerAngles.y * kDegreesToRadians,
                          eulerAngles.z * kDegreesToRadians};
    // Both spaces use the same rotation q; they differ only in the side on which it is multiplied.
    const Quaternion q = Quaternion::Internal_FromEulerRad(radians);
    if (relativeTo == Space::Self)
    {
        // q on the right applies the turn about the object's own axes, and only the local rotation
        // is read and written.
        set_localRotation(Quaternion::op_Multiply(get_localRotation(), q));
        return;
    }
    // The world rotation is read three times, as each read is its own engine call.
    const Quaternion inner = Quaternion::op_Multiply(Quaternion::Inverse(get_rotation()), q);
    const Quaternion world = Quaternion::op_Multiply(inner, get_rotation());
    // With R as the world rotation this is R * ((R⁻¹ * q) * R), which for a unit quaternion equals
    // q * R, a turn about the world axes. Nothing is written between the reads, so all three see
    // the same R. Regrouping the product can change the last bits of the result.
    set_rotation(Quaternion::op_Multiply(get_rotation(), world));
}

void Transform::Rotate(Vector3 eulerAngles)
{
    Rotate(eulerAngles, Space::Self);
}

void Transform::Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo)
{
    Rotate(Vector3(xAngle, yAngle, zAngle), relativeTo);
}

void Transform::Rotate(float xAngle, float yAngle, float zAngle)
{
    Rotate(xAngle, yAngle, zAngle, Space::Self);
}

rt::Ref<Transform> Transform::get_parent()
{
    return get_parentInternal();
}

void Transform::set_parent(rt::Ref<Transform> value)
{
    // The class is looked up by name at each call and may be null, in which case the warning is
    // left out and the parent is set as usual.
    const rt::ClassRecord* rectTransform =
        rt::ClassByName(rt::FindImage(rt::kEngineImageName), "OlvexEngine", "RectTransform");
    // An exact class comparison: a class derived from RectTransform does not warn. The warning
    // does not stop the change, and code that means to reparent without it calls
    // set_parentInternal.
    if (rectTransform != nullptr && klass_ == rectTransform)
        OLVEX_WARNING_OBJECT(m_InstanceID, "%s", kRectTransformParentWarning);
    set_parentInternal(value);
}

rt::Ref<Transform> Transform::get_parentInternal()
{
    // The upward search in GetComponentInParent relies on null coming back for a transform without
    // a parent.
    return Result<Transform>(s_GetParent(this));
}

void Transform::set_parentInternal(rt::Ref<Transform> value)
{
    s_SetParent(this, value.get());
}

int32_t Transform::get_childCount()
{
    return s_ChildCount(this);
}

rt::Ref<Transform> Transform::GetChild(int32_t index)
{
    // The index goes through unchecked; the native raises for one out of range.
    return Result<Transform>(s_GetChild(this, index));
}

rt::Ref<Transform> Transform::Find(rt::Ref<rt::String> name)
{
    return Result<Transform>(s_FindChild(this, StringArg(name)));
}

rt::Ref<Transform> Transform::FindChild(rt::Ref<rt::String> name)
{
    return Find(name);
}

bool Transform::get_hasChanged()
{
    return s_GetHasChanged(this);
}

void Transform::set_hasChanged(bool value)
{
    s_SetHasChanged(this, BoolArg(value));
}

bool Transform::TakeHasChanged(Matrix4x4& localToWorldMatrix)
{
    // The native gets the address of the caller's matrix, not of a local as the property getters
    // use. The matrix is written only when the answer is true, so on false the caller keeps what
    // it had. The flag is shared: one pass that takes it hides the change from the next.
    return s_TakeHasChanged(this, &localToWorldMatrix);
}

rt::Ref<TransformEnumerator> Transform::GetEnumerator()
{
    rt::Ref<TransformEnumerator> enumerator = rt::New<TransformEnumerator>();
    enumerator->outer = this;
    // One before the first child, as MoveNext steps before it compares; 0 here would skip the
    // first child.
    enumerator->currentIndex = -1;
    return enumerator;
}

bool TransformEnumerator::MoveNext()
{
    const int32_t count = outer->get_childCount();
    // Steps first, then compares. With two children the index goes from -1 to 0 (true), 1 (true)
    // and 2 (false). A call after the end still raises the index, so Reset is needed to start
    // over.
    return ++currentIndex < count;
}

rt::Ref<rt::Object> TransformEnumerator::get_Current()
{
    // Valid only after MoveNext has answered true. Before the first step the index is -1 and after
    // the end it is at least the count, and GetChild raises for both.
    return outer->GetChild(currentIndex);
}

// Registers the enum under its managed name and namespace, so that the runtime can find it in the
// engine image.
OLX_REGISTER_ENUM(Space, "Space", "OlvexEngine", rt::kEngineImageName);
OLX_REGISTER_ENUM(SendMessageOptions, "SendMessageOptions", "OlvexEngine", rt::kEngineImageName);
OLX_REGISTER_ENUM(HideFlags, "HideFlags", "OlvexEngine", rt::kEngineImageName);
} // namespace OlvexEngine

using namespace OlvexEngine;

// The strings are the names managed code looks up, so they must stay as they are even if the C++
// functions are renamed. A property given one function is read-only.
OLX_REGISTER_NAMED(Component, "Component", "OlvexEngine", rt::kEngineImageName)
{
    c.property("transform", &Component::get_transform);
    c.property("gameObject", &Component::get_gameObject);
    c.property("tag", &Component::get_tag, &Component::set_tag);
}

OLX_REGISTER_NAMED(Behaviour, "Behaviour", "OlvexEngine", rt::kEngineImageName)
{
    c.property("enabled", &Behaviour::get_enabled, &Behaviour::set_enabled);
}

OLX_REGISTER_NAMED(ScriptBehaviour, "ScriptBehaviour", "OlvexEngine", rt::kEngineImageName)
{
    // The name is overloaded, so rt::overload has to pick the signature; this binds the form
    // without arguments.
    c.method("CancelInvoke", rt::overload<void()>(&ScriptBehaviour::CancelInvoke));
    c.method("Invoke", &ScriptBehaviour::Invoke);
    c.method("InvokeRepeating", &ScriptBehaviour::InvokeRepeating);
    c.method("IsInvoking", &ScriptBehaviour::IsInvoking);
}

OLX_REGISTER_NAMED(GameObject, "GameObject", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // Both constructors create and bind an engine object, so exactly one of them may run for each
    // wrapper.
    c.ctor(rt::overload<void()>(&GameObject::ctor));
    c.ctor(rt::overload<void(rt::Ref<rt::String>)>(&GameObject::ctor));
    c.property("transform", &GameObject::get_transform);
    c.property("layer", &GameObject::get_layer, &GameObject::set_layer);
    c.property("activeSelf", &GameObject::get_activeSelf);
    c.property("activeInHierarchy", &GameObject::get_activeInHierarchy);
    c.property("tag", &GameObject::get_tag, &GameObject::set_tag);
    c.method("SetActive", &GameObject::SetActive);
}

OLX_REGISTER_NAMED(Transform, "Transform", "OlvexEngine", rt::kEngineImageName)
{
    c.property("position", &Transform::get_position, &Transform::set_position);
    c.property("localPosition", &Transform::get_localPosition, &Transform::set_localPosition);
    c.property("localScale", &Transform::get_localScale, &Transform::set_localScale);
    c.property("parent", &Transform::get_parent, &Transform::set_parent);
    c.property("childCount", &Transform::get_childCount);
}

OLX_REGISTER_NAMED(TransformEnumerator, "Enumerator", "OlvexEngine", rt::kEngineImageName)
{
    // Makes the class Transform's nested Enumerator, so the plain name "Enumerator" is qualified
    // by its outer class.
    c.nested_in<Transform>();
    c.implements<rt::IEnumerator>();
    // `outer` is a managed reference held in a field, and it keeps the transform's wrapper
    // reachable while the enumerator is in use.
    c.field("outer", &TransformEnumerator::outer, rt::Private);
    c.field("currentIndex", &TransformEnumerator::currentIndex, rt::Private);
    c.method("MoveNext", &TransformEnumerator::MoveNext);
    c.property("Current", &TransformEnumerator::get_Current);
    c.method("Reset", &TransformEnumerator::Reset);
}
