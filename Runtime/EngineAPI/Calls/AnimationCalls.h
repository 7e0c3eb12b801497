#pragma once
// The internal calls behind Animation and AnimationState (AnimationApi.cpp): one row each, with the
// wrapper's signature text and the native's type. AnimationApi.cpp makes its slots from the rows
// and every native registers against its row's key (namespace animation_calls), so a native of
// another type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/AnimationApi.h"
#include "Runtime/Scripting/InternalCalls.h"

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

namespace animation_calls
{
OLVEX_ANIMATION_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
