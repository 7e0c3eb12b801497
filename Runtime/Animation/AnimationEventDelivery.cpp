// Delivery of one clip event to the script components of the animated game object.

#include "Runtime/Animation/Animation.h"

#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Services/Logging/Logging.h"

#include <cstring>

namespace
{
// Delivers one clip event by calling the method it names on the script components of the owner's
// game object. DispatchAnimationEvent stores the sending state and the Animator's records in the
// event, walks the components by index and clears those three members after the walk.
// AddEventArgument picks the single argument by the method's parameter type, with NewManagedEvent
// building a managed record for methods that take the whole event. A method whose signature does
// not fit is reported and skipped, and the walk goes on to the next component.
void ReportBadSignature(const ScriptBehaviour& behaviour, ScriptMethod method)
{
    ReportLogEntryFormat(kLogModeError, behaviour.GetInstanceID(), "", 0,
                         "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                         "parameters and the parameter can only be: string, float, int, enum, Object and "
                         "AnimationEvent.",
                         ScriptApi::MethodName(method), behaviour.ScriptClassNameForMessages().c_str());
}

// The managed record of the event, as a method taking an AnimationEvent receives it.
rt::Object* NewManagedEvent(const AnimationEvent& event, Object* objectParameter)
{
    rt::Ref<OlvexEngine::AnimationEvent> record = rt::New<OlvexEngine::AnimationEvent>();
    record->m_Time = event.time;
    record->m_FunctionName = rt::NewStringUtf8(event.functionName.c_str());
    record->m_StringParameter = rt::NewStringUtf8(event.data.c_str());
    record->m_ObjectReferenceParameter =
        rt::Ref<OlvexEngine::Object>(rt::CastObject<OlvexEngine::Object>(ManagedWrapperOf(objectParameter)));
    record->m_FloatParameter = event.floatParameter;
    record->m_IntParameter = event.intParameter;
    record->m_MessageOptions = event.messageOptions;
    // Source code of the event: 1 when a legacy state sent it, 2 when only the Animator's clip
    // record is set, 0 when neither is. A state wins if both are present.
    record->m_Source = event.stateSender != nullptr ? 1 : (event.animatorClipInfo != nullptr ? 2 : 0);
    if (event.stateSender != nullptr)
        record->m_StateSender = rt::Ref<OlvexEngine::AnimationState>(
            rt::CastObject<OlvexEngine::AnimationState>(ManagedAnimationStateOf(*event.stateSender)));
    // The length copied is that of the managed field, so the native record behind the untyped
    // pointer must be at least that long and laid out the same way.
    if (event.animatorStateInfo != nullptr)
        std::memcpy(&record->m_AnimatorStateInfo, event.animatorStateInfo, sizeof(record->m_AnimatorStateInfo));
    if (event.animatorClipInfo != nullptr)
    {
        std::memcpy(&record->m_AnimatorClipInfo, event.animatorClipInfo, sizeof(record->m_AnimatorClipInfo));
        // A clip id that no longer finds a loaded object becomes 0 in this copy; the Animator's
        // own record keeps its value.
        if (FindLoadedObject(record->m_AnimatorClipInfo.m_ClipInstanceID) == nullptr)
            record->m_AnimatorClipInfo.m_ClipInstanceID = 0;
    }
    return record.get();
}

// Fills the argument of a one-parameter method; false when the parameter type is not allowed.
bool AddEventArgument(ScriptingInvocation& call, ScriptMethod method, const AnimationEvent& event)
{
    // Reads parameter 0 without a count check, so the caller must have made sure that the method
    // has one.
    const ScriptType type = ScriptApi::MethodParameterType(method, 0);
    const ScriptClass klass = ScriptApi::ClassFromType(type);
    switch (ScriptApi::TypeCode(type))
    {
    case rt::kTypeR4:
        call.arguments.AddFloat(event.floatParameter);
        return true;
    case rt::kTypeI4:
        call.arguments.AddInt32(event.intParameter);
        return true;
    case rt::kTypeString:
        call.arguments.AddString(event.data.c_str());
        return true;
    default:
        break;
    }
    Object* objectParameter = event.objectReferenceParameter;
    // Tested before the general class case: AnimationEvent is a class too, and there an event
    // without an object parameter would pass null instead of the record.
    if (klass == rt::ClassOf<OlvexEngine::AnimationEvent>())
    {
        call.arguments.AddObject(NewManagedEvent(event, objectParameter));
        return true;
    }
    if (klass != nullptr && !ScriptApi::ClassIsValueType(klass))
    {
        rt::Object* wrapper = ManagedWrapperOf(objectParameter);
        // With no wrapper to compare, a parameter of any other class is accepted and receives
        // null.
        if (wrapper == nullptr)
        {
            call.arguments.AddObject(nullptr);
            return true;
        }
        const ScriptClass wrapperClass = ScriptApi::ObjectClass(wrapper);
        // The wrapper must be of the parameter's class or derive from it. Otherwise control falls
        // through to the enum test, which a reference class fails, and the method is reported as
        // having a bad signature.
        if (wrapperClass == klass || ScriptApi::IsSubclassOf(wrapperClass, klass))
        {
            call.arguments.AddObject(wrapper);
            return true;
        }
    }
    if (klass != nullptr && ScriptApi::ClassIsEnum(klass))
    {
        call.arguments.AddEnum(event.intParameter);
        return true;
    }
    return false;
}
} // namespace

// False means only that the owner has no game object or an inactive one. True means the walk took
// place, even if no component had the method or each match was refused.
bool DispatchAnimationEvent(AnimationEvent& event, Behaviour& owner, AnimationState* state, const void* stateInfo,
                            const void* clipInfo)
{
    GameObject* go = owner.GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return false;
    event.stateSender = state;
    event.animatorStateInfo = stateInfo;
    event.animatorClipInfo = clipInfo;
    // A callback may add or remove components, or destroy the component, the behaviour or the game
    // object: after each call they are found again by id, and the count is read again.
    const InstanceID ownerID = owner.GetInstanceID();
    const InstanceID goID = go->GetInstanceID();
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        if (go->GetComponentClassIDAtIndex(i) != kClassID_ScriptBehaviour)
            continue;
        auto* behaviour = static_cast<ScriptBehaviour*>(go->GetComponentAtIndex(i));
        if (!behaviour->HasInstance())
            continue;
        const ScriptMethod method = behaviour->FindMethod(event.functionName.c_str());
        if (method.IsNull())
            continue;
        ScriptingInvocation call(method);
        call.target = behaviour->Instance();
        call.contextInstanceId = behaviour->GetInstanceID();
        const int parameters = ScriptApi::MethodParameterCount(method);
        // The argument is built only for exactly one parameter. A method with none is called
        // without arguments, and one with two or more is refused before its parameter types are
        // looked at.
        if (parameters > 1 || (parameters == 1 && !AddEventArgument(call, method, event)))
        {
            ReportBadSignature(*behaviour, method);
            continue;
        }
        // Taken before the call, since the behaviour may be destroyed during it and could not be
        // asked for its id afterwards.
        const InstanceID behaviourID = behaviour->GetInstanceID();
        rt::Object* result = call.Invoke();
        // Must come before any further use of go, including the count read by the loop condition.
        // Leaving by break still reaches the lines that clear the event.
        if (FindLoadedObject(ownerID) == nullptr || FindLoadedObject(goID) != go)
            break;
        // A returned object may be an enumerator to run as a coroutine, which needs a behaviour
        // that survived its own callback.
        if (result != nullptr && FindLoadedObject(behaviourID) == behaviour)
            behaviour->StartCoroutineIfEnumerator(method, result);
        if (i >= go->GetComponentCount())
            break;
    }
    // The three pointers belong to this delivery alone; left set, the next reader of the event
    // would find records that may be gone.
    event.stateSender = nullptr;
    event.animatorStateInfo = nullptr;
    event.animatorClipInfo = nullptr;
    return true;
}
