// The natives of the managed Animator (the four calls of its script API, the parameter access,
// the IK goals and the Play of a script tree) and of the managed script playables.

#include "Runtime/Animation/Animator.h"
#include "Platform/Ravlet/Exception.h"
#include "Runtime/Animation/Playable.h"

#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/EngineAPI/Calls/AnimationCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"

#include <cstring>
#include <string>

// Named, not anonymous: the legacy natives beside these may share their batch.
namespace animator_natives
{
::Animator& Self(rt::Object* self)
{
    // Each animator native that takes a self resolves it here first, so a self without a native
    // object throws before the call has changed or written anything.
    return NativeObjectOrThrow<::Animator>(self);
}

int32_t StringToHash(rt::String** name)
{
    // The name arrives as the address of a managed reference, so both the address and the
    // reference are tested. A null string hashes to 0 instead of raising an exception.
    if (name == nullptr || *name == nullptr)
        return 0;
    // Held in a local because c_str() points into it and must stay valid for the whole hash call.
    const std::string text = ManagedStringArg::ToUtf8(name);
    return ::Animator::StringToHash(text.c_str());
}

void GetCurrentAnimatorStateInfo(rt::Object* self, int32_t layer, OlvexEngine::AnimatorStateInfo* out)
{
    const AnimatorStateRecord record = Self(self).GetCurrentAnimatorStateInfo(layer);
    // The record is copied as raw bytes, and this checks the size alone. Two fields of equal size
    // swapped on one side would still compile and reach scripts under each other's names, so
    // change both structs together.
    static_assert(sizeof(record) == sizeof(*out));
    std::memcpy(out, &record, sizeof(record));
}

// State, layer and time are handed on as they come; any range check has to happen in
// Animator::Play.
void Play(rt::Object* self, int32_t state, int32_t layer, float normalizedTime) { Self(self).Play(state, layer, normalizedTime); }
void Update(rt::Object* self, float deltaTime) { Self(self).Update(deltaTime); }
void SetTrigger(rt::Object* self, int32_t id) { Self(self).SetTrigger(id); }
void ResetTrigger(rt::Object* self, int32_t id) { Self(self).ResetTrigger(id); }
// Managed bools cross as int32_t, and every nonzero value counts as true: 2 is passed on as true,
// just as 1 is.
void SetBool(rt::Object* self, int32_t id, int32_t value) { Self(self).SetBool(id, value != 0); }
// The way back yields exactly 0 or 1, so the managed side can compare against either.
int32_t GetBool(rt::Object* self, int32_t id) { return Self(self).GetBool(id) ? 1 : 0; }
void SetFloat(rt::Object* self, int32_t id, float value) { Self(self).SetFloat(id, value); }
float GetFloat(rt::Object* self, int32_t id) { return Self(self).GetFloat(id); }
void SetInteger(rt::Object* self, int32_t id, int32_t value) { Self(self).SetInteger(id, value); }
int32_t GetInteger(rt::Object* self, int32_t id) { return Self(self).GetInteger(id); }
void SetIKPosition(rt::Object* self, int32_t goal, const OlvexEngine::Vector3* p)
{
    // Vectors and quaternions come by address and are rebuilt member by member, so unlike the
    // state record above they need no matching layout. The pointer is not tested here; the caller
    // must pass a valid one.
    Self(self).SetIKGoalPosition(goal, Vector3f(p->x, p->y, p->z));
}
void GetIKPosition(rt::Object* self, int32_t goal, OlvexEngine::Vector3* out)
{
    // Fetched into a local first: if Self throws, the caller's vector is left as it was.
    const Vector3f p = Self(self).GetIKGoalPosition(goal);
    *out = OlvexEngine::Vector3{p.x, p.y, p.z};
}
void SetIKRotation(rt::Object* self, int32_t goal, const OlvexEngine::Quaternion* q)
{
    // Both quaternion types are filled in x, y, z, w order. All four are floats, so a changed
    // order would compile and give a wrong rotation.
    Self(self).SetIKGoalRotation(goal, Quaternionf(q->x, q->y, q->z, q->w));
}
void GetIKRotation(rt::Object* self, int32_t goal, OlvexEngine::Quaternion* out)
{
    const Quaternionf q = Self(self).GetIKGoalRotation(goal);
    *out = OlvexEngine::Quaternion{q.x, q.y, q.z, q.w};
}
// Position and rotation weights share one pair of Animator methods, told apart by the bool: false
// is position, true is rotation. SetIKPositionWeight(self, 2, 0.5) becomes SetIKGoalWeight(2,
// false, 0.5). The weight is not clamped on the way.
void SetIKPositionWeight(rt::Object* self, int32_t goal, float w) { Self(self).SetIKGoalWeight(goal, false, w); }
float GetIKPositionWeight(rt::Object* self, int32_t goal) { return Self(self).GetIKGoalWeight(goal, false); }
void SetIKRotationWeight(rt::Object* self, int32_t goal, float w) { Self(self).SetIKGoalWeight(goal, true, w); }
float GetIKRotationWeight(rt::Object* self, int32_t goal) { return Self(self).GetIKGoalWeight(goal, true); }
void SetLookAtPosition(rt::Object* self, const OlvexEngine::Vector3* p) { Self(self).SetLookAtPosition(Vector3f(p->x, p->y, p->z)); }
void SetLookAtWeight(rt::Object* self, float weight, float body, float head, float eyes, float clamp)
{
    // Five floats in a row: the compiler cannot notice two of them swapped, so keep the order
    // equal to that of the managed declaration.
    Self(self).SetLookAtWeight(weight, body, head, eyes, clamp);
}
// Only declared here, since its body needs playable_natives::Native, which is defined further
// down.
void PlayTree(rt::Object* self, rt::Object* root);
} // namespace animator_natives

// Named for the same reason.
namespace playable_natives
{
using ManagedPlayable = OlvexEngine::Experimental::Director::Playable;

// The native playable behind a managed one; NullReferenceException for null or disposed.
::Playable& Native(rt::Object* managed)
{
    // The cast from the managed object is unchecked, so callers must pass an object whose class
    // derives from the managed Playable. Its m_Ptr field holds the native address.
    auto* playable = managed != nullptr ? static_cast<::Playable*>(static_cast<ManagedPlayable*>(managed)->m_Ptr) : nullptr;
    if (playable == nullptr)
        rt::ThrowNullReference();
    return *playable;
}

// The managed object of a script playable, null for a native kind or none.
rt::Object* Managed(const ::Playable* playable)
{
    // Null passes through without an exception, unlike in Native above: asking for the neighbour
    // at a port that has none is an ordinary question with a null answer.
    rt::Object* object = playable != nullptr ? playable->ScriptObject() : nullptr;
    return object != nullptr && ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(object), ManagedPlayable::StaticClass()) ? object
                                                                                                                      : nullptr;
}

rt::Object* Create(rt::Object* type)
{
    // A null type turns into a null class, so it ends in the same ArgumentException as an
    // unsuitable one.
    ScriptClass klass = type != nullptr ? ScriptApi::ClassFromSystemType(static_cast<const rt::Type*>(type)) : nullptr;
    // The null test must stay first, as the other two tests use the class. All three run before
    // anything is created, so a refused type leaves nothing to undo.
    if (klass == nullptr || !ScriptApi::IsSubclassOf(klass, ManagedPlayable::StaticClass()) || ScriptApi::ClassIsAbstract(klass))
        rt::ThrowNew<sys::ArgumentException>("Playable.Create: the type is no concrete class derived from Playable.");
    ::Playable* playable = ::Playable::CreateScriptPlayable(klass);
    // A null result is reported to the script as an invalid operation, not handed back as a null
    // playable.
    if (playable == nullptr)
        rt::ThrowNew<sys::InvalidOperationException>("Playable.Create: no director runs to play it.");
    // The object returned is the one the native playable itself holds, so later calls on it lead
    // back to this same playable through Native.
    return playable->ScriptObject();
}

int32_t Connect(rt::Object* source, rt::Object* target, int32_t sourcePort, int32_t targetPort)
{
    // Both ends are resolved before the connect, so a null or disposed one throws with the links
    // untouched. The result is 1 for a link made and 0 for one refused. Ports are passed on
    // unchecked, negative ones included; DirectorGraph::Bind passes -1 for both itself.
    return ::Playable::Connect(&Native(source), &Native(target), sourcePort, targetPort) ? 1 : 0;
}

void Disconnect(rt::Object* self, int32_t port) { ::Playable::DisconnectInput(&Native(self), port); }
int32_t InputCount(rt::Object* self) { return Native(self).InputCount(); }
int32_t OutputCount(rt::Object* self) { return Native(self).OutputCount(); }
// Goes from managed to native, takes the neighbour, then goes back to managed. A neighbour of a
// native kind also comes back as null, so null does not prove that the port is empty.
rt::Object* GetInput(rt::Object* self, int32_t port) { return Managed(Native(self).GetInput(port)); }
rt::Object* GetOutput(rt::Object* self, int32_t port) { return Managed(Native(self).GetOutput(port)); }
float GetInputWeight(rt::Object* self, int32_t port) { return Native(self).GetInputWeight(port); }
void SetInputWeight(rt::Object* self, int32_t port, float weight) { Native(self).SetInputWeight(port, weight); }
double GetTime(rt::Object* self) { return Native(self).GetTime(); }
void SetTime(rt::Object* self, double time) { Native(self).SetTime(time); }
int32_t GetState(rt::Object* self) { return Native(self).GetPlayState(); }
// The state crosses as a plain int32_t and is not checked against the known play states here.
void SetState(rt::Object* self, int32_t state) { Native(self).SetPlayState(state); }
// Destruction is scheduled, not done on the spot, so a script playable may dispose itself from
// inside one of its own calls. The director frees queued script playables when it next drains its
// queues.
void Dispose(rt::Object* self) { Native(self).ScheduleDestroy(); }
} // namespace playable_natives

// A null or disposed root throws in Native, before the animator's PlayTree is entered.
void animator_natives::PlayTree(rt::Object* self, rt::Object* root) { Self(self).PlayTree(&playable_natives::Native(root)); }

// One row for each native: the name constant the managed side is bound by, then the function
// behind it. A native added above without a row here compiles but is never registered by this
// table.
#define OLVEX_ANIMATOR_INTERNAL_CALLS(X)                                                            \
    X(animation_calls::StringToHash, animator_natives::StringToHash)                                \
    X(animation_calls::GetCurrentAnimatorStateInfo, animator_natives::GetCurrentAnimatorStateInfo)  \
    X(animation_calls::AnimatorPlay, animator_natives::Play)                                        \
    X(animation_calls::AnimatorUpdate, animator_natives::Update)                                    \
    X(animation_calls::SetTriggerID, animator_natives::SetTrigger)                                  \
    X(animation_calls::ResetTriggerID, animator_natives::ResetTrigger)                              \
    X(animation_calls::SetBoolID, animator_natives::SetBool)                                        \
    X(animation_calls::GetBoolID, animator_natives::GetBool)                                        \
    X(animation_calls::SetFloatID, animator_natives::SetFloat)                                      \
    X(animation_calls::GetFloatID, animator_natives::GetFloat)                                      \
    X(animation_calls::SetIntegerID, animator_natives::SetInteger)                                  \
    X(animation_calls::GetIntegerID, animator_natives::GetInteger)                                  \
    X(animation_calls::SetIKPosition, animator_natives::SetIKPosition)                              \
    X(animation_calls::GetIKPosition, animator_natives::GetIKPosition)                              \
    X(animation_calls::SetIKRotation, animator_natives::SetIKRotation)                              \
    X(animation_calls::GetIKRotation, animator_natives::GetIKRotation)                              \
    X(animation_calls::SetIKPositionWeight, animator_natives::SetIKPositionWeight)                  \
    X(animation_calls::GetIKPositionWeight, animator_natives::GetIKPositionWeight)                  \
    X(animation_calls::SetIKRotationWeight, animator_natives::SetIKRotationWeight)                  \
    X(animation_calls::GetIKRotationWeight, animator_natives::GetIKRotationWeight)                  \
    X(animation_calls::SetLookAtPosition, animator_natives::SetLookAtPosition)                      \
    X(animation_calls::SetLookAtWeight, animator_natives::SetLookAtWeight)                          \
    X(animation_calls::AnimatorPlayTree, animator_natives::PlayTree)                                \
    X(animation_calls::PlayableCreate, playable_natives::Create)                                    \
    X(animation_calls::PlayableConnect, playable_natives::Connect)                                  \
    X(animation_calls::PlayableDisconnect, playable_natives::Disconnect)                            \
    X(animation_calls::PlayableInputCount, playable_natives::InputCount)                            \
    X(animation_calls::PlayableOutputCount, playable_natives::OutputCount)                          \
    X(animation_calls::PlayableGetInput, playable_natives::GetInput)                                \
    X(animation_calls::PlayableGetOutput, playable_natives::GetOutput)                              \
    X(animation_calls::PlayableGetInputWeight, playable_natives::GetInputWeight)                    \
    X(animation_calls::PlayableSetInputWeight, playable_natives::SetInputWeight)                    \
    X(animation_calls::PlayableGetTime, playable_natives::GetTime)                                  \
    X(animation_calls::PlayableSetTime, playable_natives::SetTime)                                  \
    X(animation_calls::PlayableGetState, playable_natives::GetState)                                \
    X(animation_calls::PlayableSetState, playable_natives::SetState)                                \
    X(animation_calls::PlayableDispose, playable_natives::Dispose)

// Has to run before managed code makes the first of these calls.
void RegisterAnimatorInternalCalls()
{
// The semicolon is part of the macro, so the rows expand to complete statements and the use below
// needs none.
#define OLVEX_REGISTER_ANIMATOR_CALL_(name, native) RegisterInternalCall(name, &native);
    OLVEX_ANIMATOR_INTERNAL_CALLS(OLVEX_REGISTER_ANIMATOR_CALL_)
#undef OLVEX_REGISTER_ANIMATOR_CALL_
}
