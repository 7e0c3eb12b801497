#pragma once
// The internal calls behind AudioClip and AudioSource (AudioApi.cpp): one row each, with the
// wrapper's signature text and the native's type. AudioApi.cpp makes its slots from the rows and
// every native registers against its row's key (namespace audio_calls), so a native of another type
// than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_AUDIO_CALLS(X)                                                                                  \
    X(ClipGetLength, "OlvexEngine.AudioClip::get_length()", float(rt::Object*))                               \
    X(GetVolume, "OlvexEngine.AudioSource::get_volume()", float(rt::Object*))                                 \
    X(SetVolume, "OlvexEngine.AudioSource::set_volume(System.Single)", void(rt::Object*, float))              \
    X(GetPitch, "OlvexEngine.AudioSource::get_pitch()", float(rt::Object*))                                   \
    X(SetPitch, "OlvexEngine.AudioSource::set_pitch(System.Single)", void(rt::Object*, float))                \
    X(GetClip, "OlvexEngine.AudioSource::get_clip()", rt::Object*(rt::Object*))                               \
    X(SetClip, "OlvexEngine.AudioSource::set_clip(OlvexEngine.AudioClip)", void(rt::Object*, rt::Object*))    \
    X(AudioPlay, "OlvexEngine.AudioSource::Play(System.UInt64)", void(rt::Object*, uint64_t))                 \
    X(Stop, "OlvexEngine.AudioSource::Stop()", void(rt::Object*))                                             \
    X(PlayOneShot, "OlvexEngine.AudioSource::PlayOneShot(OlvexEngine.AudioClip,System.Single)", void(rt::Object*, rt::Object*, float)) \
    X(SetPlayOnAwake, "OlvexEngine.AudioSource::set_playOnAwake(System.Boolean)", void(rt::Object*, int32_t)) \
    X(SetPriority, "OlvexEngine.AudioSource::set_priority(System.Int32)", void(rt::Object*, int32_t))

namespace audio_calls
{
OLVEX_AUDIO_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
