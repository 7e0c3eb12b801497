/*
 * Lists the internal calls of Animation, AnimationState, Animator and the script playables, and
 * turns the lists into keys. Each list takes a macro X and applies it to the three parts of every
 * row: a short name, the managed signature text and the native's function type. One list can thus
 * produce keys here and slots elsewhere without text or type being written twice. The three lists
 * expand into a single namespace, so short names must differ across all of them, as AnimationPlay
 * and AnimatorPlay do.
 */
#pragma once
// The internal calls behind Animation and AnimationState (AnimationApi.cpp): one row each, with the
// wrapper's signature text and the native's type. AnimationApi.cpp makes its slots from the rows
// and every native registers against its row's key (namespace animation_calls), so a native of
// another type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/Scripting/InternalCalls.h"

// In these types the first rt::Object* is the instance, and an enumeration such as PlayMode
// travels as int32_t. A string argument arrives as rt::String**, the address of a reference, while
// a returned string is a plain rt::String*. So Play(System.String,OlvexEngine.PlayMode) becomes
// int32_t(rt::Object*, rt::String**, int32_t). The commas inside the parentheses of a type or
// inside the quoted text do not split the macro's arguments. Every row but the last needs its
// closing backslash, and a // comment between rows would swallow the rows after it.
#define OLVEX_ANIMATION_CALLS(X)                                                                                       \
    X(Sample, "OlvexEngine.Animation::INTERNAL_CALL_Sample(OlvexEngine.Animation)", void(rt::Object*))                 \
    X(IsPlayingAny, "OlvexEngine.Animation::get_isPlaying()", int32_t(rt::Object*))                                    \
    X(AnimationIsPlaying, "OlvexEngine.Animation::IsPlaying(System.String)", int32_t(rt::Object*, rt::String**))       \
    X(PlayDefault, "OlvexEngine.Animation::PlayDefaultAnimation(OlvexEngine.PlayMode)", int32_t(rt::Object*, int32_t)) \
    X(AnimationPlay, "OlvexEngine.Animation::Play(System.String,OlvexEngine.PlayMode)", int32_t(rt::Object*, rt::String**, int32_t)) \
    X(GetStateAtIndex, "OlvexEngine.Animation::GetStateAtIndex(System.Int32)", rt::Object*(rt::Object*, int32_t))      \
    X(GetStateCount, "OlvexEngine.Animation::GetStateCount()", int32_t(rt::Object*))                                   \
    X(GetTime, "OlvexEngine.AnimationState::get_time()", float(rt::Object*))                                           \
    X(SetTime, "OlvexEngine.AnimationState::set_time(System.Single)", void(rt::Object*, float))                        \
    X(GetSpeed, "OlvexEngine.AnimationState::get_speed()", float(rt::Object*))                                         \
    X(SetSpeed, "OlvexEngine.AnimationState::set_speed(System.Single)", void(rt::Object*, float))                      \
    X(GetLength, "OlvexEngine.AnimationState::get_length()", float(rt::Object*))                                       \
    X(AnimationGetName, "OlvexEngine.AnimationState::get_name()", rt::String*(rt::Object*))

// The Animator's: the four of the script API, then the parameter access the toolkit and game scripts use.
#define OLVEX_ANIMATOR_CALLS(X)                                                                                        \
    X(StringToHash, "OlvexEngine.Animator::StringToHash(System.String)", int32_t(rt::String**))                        \
    X(GetCurrentAnimatorStateInfo, "OlvexEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)",                 \
      void(rt::Object*, int32_t, OlvexEngine::AnimatorStateInfo*))                                                     \
    X(AnimatorPlay, "OlvexEngine.Animator::Play(System.Int32,System.Int32,System.Single)", void(rt::Object*, int32_t, int32_t, float)) \
    X(AnimatorUpdate, "OlvexEngine.Animator::Update(System.Single)", void(rt::Object*, float))                         \
    X(SetTriggerID, "OlvexEngine.Animator::SetTriggerID(System.Int32)", void(rt::Object*, int32_t))                    \
    X(ResetTriggerID, "OlvexEngine.Animator::ResetTriggerID(System.Int32)", void(rt::Object*, int32_t))                \
    X(SetBoolID, "OlvexEngine.Animator::SetBoolID(System.Int32,System.Boolean)", void(rt::Object*, int32_t, int32_t))  \
    X(GetBoolID, "OlvexEngine.Animator::GetBoolID(System.Int32)", int32_t(rt::Object*, int32_t))                       \
    X(SetFloatID, "OlvexEngine.Animator::SetFloatID(System.Int32,System.Single)", void(rt::Object*, int32_t, float))   \
    X(GetFloatID, "OlvexEngine.Animator::GetFloatID(System.Int32)", float(rt::Object*, int32_t))                       \
    X(SetIntegerID, "OlvexEngine.Animator::SetIntegerID(System.Int32,System.Int32)", void(rt::Object*, int32_t, int32_t)) \
    X(GetIntegerID, "OlvexEngine.Animator::GetIntegerID(System.Int32)", int32_t(rt::Object*, int32_t))               \
    X(SetIKPosition, "OlvexEngine.Animator::INTERNAL_CALL_SetIKPosition(OlvexEngine.Animator,OlvexEngine.AvatarIKGoal,OlvexEngine.Vector3&)", \
      void(rt::Object*, int32_t, const OlvexEngine::Vector3*))                                                         \
    X(GetIKPosition, "OlvexEngine.Animator::INTERNAL_CALL_GetIKPosition(OlvexEngine.Animator,OlvexEngine.AvatarIKGoal,OlvexEngine.Vector3&)", \
      void(rt::Object*, int32_t, OlvexEngine::Vector3*))                                                               \
    X(SetIKRotation, "OlvexEngine.Animator::INTERNAL_CALL_SetIKRotation(OlvexEngine.Animator,OlvexEngine.AvatarIKGoal,OlvexEngine.Quaternion&)", \
      void(rt::Object*, int32_t, const OlvexEngine::Quaternion*))                                                      \
    X(GetIKRotation, "OlvexEngine.Animator::INTERNAL_CALL_GetIKRotation(OlvexEngine.Animator,OlvexEngine.AvatarIKGoal,OlvexEngine.Quaternion&)", \
      void(rt::Object*, int32_t, OlvexEngine::Quaternion*))                                                            \
    X(SetIKPositionWeight, "OlvexEngine.Animator::SetIKPositionWeight(OlvexEngine.AvatarIKGoal,System.Single)",       \
      void(rt::Object*, int32_t, float))                                                                               \
    X(GetIKPositionWeight, "OlvexEngine.Animator::GetIKPositionWeight(OlvexEngine.AvatarIKGoal)", float(rt::Object*, int32_t)) \
    X(SetIKRotationWeight, "OlvexEngine.Animator::SetIKRotationWeight(OlvexEngine.AvatarIKGoal,System.Single)",       \
      void(rt::Object*, int32_t, float))                                                                               \
    X(GetIKRotationWeight, "OlvexEngine.Animator::GetIKRotationWeight(OlvexEngine.AvatarIKGoal)", float(rt::Object*, int32_t)) \
    X(SetLookAtPosition, "OlvexEngine.Animator::INTERNAL_CALL_SetLookAtPosition(OlvexEngine.Animator,OlvexEngine.Vector3&)", \
      void(rt::Object*, const OlvexEngine::Vector3*))                                                                  \
    X(SetLookAtWeight, "OlvexEngine.Animator::SetLookAtWeight(System.Single,System.Single,System.Single,System.Single,System.Single)", \
      void(rt::Object*, float, float, float, float, float))

// Script playables: made of a script class, connected, weighed, timed, paused, disposed; and the
// Animator's Play of a tree of them.
#define OLVEX_PLAYABLE_CALLS(X)                                                                                        \
    X(PlayableCreate, "OlvexEngine.Experimental.Director.Playable::InternalCreate(System.Type)", rt::Object*(rt::Object*)) \
    X(PlayableConnect,                                                                                                 \
      "OlvexEngine.Experimental.Director.Playable::Connect(OlvexEngine.Experimental.Director.Playable,OlvexEngine.Experimental.Director.Playable,System.Int32,System.Int32)", \
      int32_t(rt::Object*, rt::Object*, int32_t, int32_t))                                                             \
    X(PlayableDisconnect, "OlvexEngine.Experimental.Director.Playable::Disconnect(System.Int32)", void(rt::Object*, int32_t)) \
    X(PlayableInputCount, "OlvexEngine.Experimental.Director.Playable::get_inputCount()", int32_t(rt::Object*))       \
    X(PlayableOutputCount, "OlvexEngine.Experimental.Director.Playable::get_outputCount()", int32_t(rt::Object*))     \
    X(PlayableGetInput, "OlvexEngine.Experimental.Director.Playable::GetInput(System.Int32)", rt::Object*(rt::Object*, int32_t)) \
    X(PlayableGetOutput, "OlvexEngine.Experimental.Director.Playable::GetOutput(System.Int32)", rt::Object*(rt::Object*, int32_t)) \
    X(PlayableGetInputWeight, "OlvexEngine.Experimental.Director.Playable::GetInputWeight(System.Int32)", float(rt::Object*, int32_t)) \
    X(PlayableSetInputWeight, "OlvexEngine.Experimental.Director.Playable::SetInputWeight(System.Int32,System.Single)", \
      void(rt::Object*, int32_t, float))                                                                               \
    X(PlayableGetTime, "OlvexEngine.Experimental.Director.Playable::get_time()", double(rt::Object*))                 \
    X(PlayableSetTime, "OlvexEngine.Experimental.Director.Playable::set_time(System.Double)", void(rt::Object*, double)) \
    X(PlayableGetState, "OlvexEngine.Experimental.Director.Playable::get_state()", int32_t(rt::Object*))              \
    X(PlayableSetState, "OlvexEngine.Experimental.Director.Playable::set_state(OlvexEngine.Experimental.Director.PlayState)", \
      void(rt::Object*, int32_t))                                                                                      \
    X(PlayableDispose, "OlvexEngine.Experimental.Director.Playable::Dispose()", void(rt::Object*))                    \
    X(AnimatorPlayTree, "OlvexEngine.Animator::INTERNAL_CALL_PlayPlayable(OlvexEngine.Animator,OlvexEngine.Experimental.Director.Playable)", void(rt::Object*, rt::Object*))

namespace animation_calls
{
// The key macro is passed by bare name and expands only where a row applies it, once per row. The
// Animator rows name Vector3, Quaternion and AnimatorStateInfo, so the AnimationApi.h include must
// come before this point. In those rows a managed by-reference parameter, written with & in the
// text, is a pointer: const where the native reads it, as in SetIKPosition, and plain where it
// fills it, as in GetIKPosition. A Boolean is an int32_t, as in SetBoolID. StringToHash and
// PlayableCreate take no instance; their first argument is the string or the type.
OLVEX_PLAYABLE_CALLS(OLVEX_INTERNAL_CALL_KEY)
OLVEX_ANIMATION_CALLS(OLVEX_INTERNAL_CALL_KEY)
OLVEX_ANIMATOR_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
