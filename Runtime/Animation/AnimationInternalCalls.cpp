// The natives of the managed Animation (7) and AnimationState (6).

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"

#include "Platform/Ravlet/Collector.h"
#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/EngineAPI/Calls/AnimationCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"

// Connects the managed Animation and AnimationState objects with their native counterparts.
// ManagedAnimationStateOf gives a state its managed wrapper through a weak handle stored in the
// state, and ClearManagedAnimationState cuts the wrapper's pointer back to the native side. The
// natives first resolve their managed self through Self or StateOf, then forward the call and
// convert arguments and results, with truth values as 0 or 1. RegisterAnimationInternalCalls binds
// them by name from one table.
rt::Object* ManagedAnimationStateOf(AnimationState& state)
{
    const ScriptObjectHandle handle = state.GetScriptHandle();
    if (handle != 0)
    {
        // While the wrapper lives, scripts get the same object on each request, so references to
        // one state compare equal.
        if (rt::Object* live = rt::HandleTarget(handle))
            return live;
        // The wrapper was collected but its handle remains. The stored handle is zeroed as well,
        // so that a failed allocation below does not leave the state with a freed one.
        rt::FreeHandle(handle);
        state.SetScriptHandle(0);
    }
    rt::Object* wrapper = ScriptApi::NewObject(rt::ClassOf<OlvexEngine::AnimationState>());
    if (wrapper == nullptr)
        return nullptr;
    // A plain pointer that does not own the state: it has to be cleared before the state is
    // destroyed.
    static_cast<OlvexEngine::AnimationState*>(wrapper)->nativePtr = &state;
    // Weak, so the state does not keep a wrapper alive that scripts have dropped; a later request
    // makes a new one.
    state.SetScriptHandle(rt::NewHandle(wrapper, rt::kHandleWeak));
    return wrapper;
}

// Works from the handle alone and does not reset the one stored in the state, which the caller
// must not use again. A script still holding the wrapper then gets a null reference exception from
// StateOf.
void ClearManagedAnimationState(ScriptObjectHandle handle)
{
    if (rt::Object* wrapper = rt::HandleTarget(handle))
        static_cast<OlvexEngine::AnimationState*>(wrapper)->nativePtr = nullptr;
    rt::FreeHandle(handle);
}

namespace
{
Animation& Self(rt::Object* self)
{
    return NativeObjectOrThrow<Animation>(self);
}

::AnimationState& StateOf(rt::Object* self)
{
    auto* wrapper = static_cast<OlvexEngine::AnimationState*>(self);
    // Covers both a null self and a wrapper whose state is gone.
    if (wrapper == nullptr || wrapper->nativePtr == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<::AnimationState*>(wrapper->nativePtr);
}

void Sample(rt::Object* self) { Self(self).Sample(); }
int32_t IsPlayingAny(rt::Object* self) { return Self(self).IsPlaying() ? 1 : 0; }
int32_t IsPlaying(rt::Object* self, rt::String** name)
{
    Animation& animation = Self(self);
    return animation.IsPlaying(ManagedStringArg::ToUtf8(name)) ? 1 : 0;
}
int32_t Play(rt::Object* self, rt::String** name, int32_t mode)
{
    Animation& animation = Self(self);
    return animation.Play(ManagedStringArg::ToUtf8(name), mode) ? 1 : 0;
}
int32_t PlayDefault(rt::Object* self, int32_t mode) { return Self(self).PlayDefaultAnimation(mode) ? 1 : 0; }
int32_t GetStateCount(rt::Object* self) { return Self(self).GetStateCount(); }
rt::Object* GetStateAtIndex(rt::Object* self, int32_t index)
{
    Animation& animation = Self(self);
    // Valid indices run from 0 to the count less one: with 3 states, index 3 raises.
    if (index < 0 || index >= animation.GetStateCount())
        RaiseEngineException("Animation State out of bounds!");
    return ManagedAnimationStateOf(*animation.GetStateAtIndex(index));
}

// The state keeps time in double precision; scripts receive it rounded to float.
float GetTime(rt::Object* self) { return static_cast<float>(StateOf(self).GetTime()); }
void SetTime(rt::Object* self, float value) { StateOf(self).SetTime(value); }
float GetSpeed(rt::Object* self) { return StateOf(self).GetSpeed(); }
void SetSpeed(rt::Object* self, float value) { StateOf(self).SetSpeed(value); }
float GetLength(rt::Object* self) { return StateOf(self).GetLength(); }
rt::String* GetName(rt::Object* self)
{
    const std::string& name = StateOf(self).GetName();
    return ScriptApi::NewStringUtf8Len(name.data(), static_cast<int>(name.size()));
}
} // namespace

// One table of names and natives.
#define OLVEX_ANIMATION_INTERNAL_CALLS(X)                \
    X(animation_calls::Sample, Sample)                   \
    X(animation_calls::IsPlayingAny, IsPlayingAny)       \
    X(animation_calls::AnimationIsPlaying, IsPlaying)    \
    X(animation_calls::PlayDefault, PlayDefault)         \
    X(animation_calls::AnimationPlay, Play)              \
    X(animation_calls::GetStateAtIndex, GetStateAtIndex) \
    X(animation_calls::GetStateCount, GetStateCount)     \
    X(animation_calls::GetTime, GetTime)                 \
    X(animation_calls::SetTime, SetTime)                 \
    X(animation_calls::GetSpeed, GetSpeed)               \
    X(animation_calls::SetSpeed, SetSpeed)               \
    X(animation_calls::GetLength, GetLength)             \
    X(animation_calls::AnimationGetName, GetName)

void RegisterAnimationInternalCalls()
{
// Turns each table row into one registration, so a new native needs a row there and nothing here.
#define OLVEX_REGISTER_ANIMATION_CALL_(name, native) RegisterInternalCall(name, &native);
    OLVEX_ANIMATION_INTERNAL_CALLS(OLVEX_REGISTER_ANIMATION_CALL_)
#undef OLVEX_REGISTER_ANIMATION_CALL_
    RegisterAnimatorInternalCalls();
}
