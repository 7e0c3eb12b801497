/*
 * Puts the managed audio classes over the engine's internal calls and registers them with the
 * script runtime. Each AudioSource or AudioClip accessor passes its receiver and arguments
 * straight to a native slot, keeping no state or range checks here. The registration blocks then
 * tie managed names to these C++ members.
 */
#include "Runtime/EngineAPI/Media/AudioApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/AudioCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
// Applies the audio call list to the slot macro, giving the s_ names called below; the unnamed
// namespace keeps them local to this source.
OLVEX_AUDIO_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

float AudioClip::get_length()
{
    return s_ClipGetLength(this);
}

float AudioSource::get_volume()
{
    return s_GetVolume(this);
}

void AudioSource::set_volume(float value)
{
    s_SetVolume(this, value);
}

float AudioSource::get_pitch()
{
    return s_GetPitch(this);
}

void AudioSource::set_pitch(float value)
{
    s_SetPitch(this, value);
}

rt::Ref<AudioClip> AudioSource::get_clip()
{
    // The slot's result is not typed as a clip reference, so it is cast to AudioClip before being
    // wrapped.
    return rt::Ref<AudioClip>(rt::CastObject<AudioClip>(s_GetClip(this)));
}

void AudioSource::set_clip(rt::Ref<AudioClip> value)
{
    s_SetClip(this, value.get());
}

void AudioSource::Play(uint64_t delay)
{
    s_AudioPlay(this, delay);
}

void AudioSource::Stop()
{
    s_Stop(this);
}

void AudioSource::PlayOneShot(rt::Ref<AudioClip> clip, float volumeScale)
{
    s_PlayOneShot(this, clip.get(), volumeScale);
}

void AudioSource::set_playOnAwake(bool value)
{
    // The flag crosses to the native as an integer: true goes as 1, false as 0.
    s_SetPlayOnAwake(this, value ? 1 : 0);
}

void AudioSource::set_priority(int32_t value)
{
    s_SetPriority(this, value);
}

// Shared by all subscribers: add and remove replace it with the combined or reduced delegate, and
// while it is null a raise does nothing.
rt::Ref<AudioConfigurationChangedHandler> AudioConfigurationEvents::configurationChanged;
} // namespace OlvexEngine

namespace OlvexEngine
{
OLX_REGISTER_ENUM(AudioType, "AudioType", "OlvexEngine", rt::kEngineImageName);
}

using namespace OlvexEngine;

OLX_REGISTER_NAMED(AudioClip, "AudioClip", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("m_PCMReaderCallback", &AudioClip::m_PCMReaderCallback, rt::Private);
    c.field("m_PCMSetPositionCallback", &AudioClip::m_PCMSetPositionCallback, rt::Private);
    c.property("length", &AudioClip::get_length);
    // The managed names differ from the C++ ones; either relay returns quietly when its callback
    // field is null.
    c.method("InvokePCMReaderCallback_Internal", &AudioClip::InvokePcmReader);
    c.method("InvokePCMSetPositionCallback_Internal", &AudioClip::InvokePcmSetPosition);
}

OLX_REGISTER_NAMED(AudioSource, "AudioSource", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("volume", &AudioSource::get_volume, &AudioSource::set_volume);
    c.property("pitch", &AudioSource::get_pitch, &AudioSource::set_pitch);
    c.property("clip", &AudioSource::get_clip, &AudioSource::set_clip);
    // Both overloads share one managed name, so the signature selects the member; the one without
    // arguments ends in Play(0).
    c.method("Play", rt::overload<void()>(&AudioSource::Play));
    c.method("Play", rt::overload<void(uint64_t)>(&AudioSource::Play));
    c.method("Stop", &AudioSource::Stop);
    c.method("PlayOneShot", rt::overload<void(rt::Ref<AudioClip>)>(&AudioSource::PlayOneShot));
    // Takes the caller's scale, where the overload above fixes it at 1.0.
    c.method("PlayOneShot", rt::overload<void(rt::Ref<AudioClip>, float)>(&AudioSource::PlayOneShot));
}

OLX_REGISTER_NAMED(AudioListener, "AudioListener", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
}

OLX_REGISTER_NAMED(AudioConfigurationEvents, "AudioConfigurationEvents", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.static_field("configurationChanged", &AudioConfigurationEvents::configurationChanged, rt::Private);
    c.method("add_configurationChanged", &AudioConfigurationEvents::add_configurationChanged);
    c.method("remove_configurationChanged", &AudioConfigurationEvents::remove_configurationChanged);
}

OLX_REGISTER_NAMED(AudioSettings, "AudioSettings", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // The engine finds this method by its string, so renaming it would cut subscribers off from
    // configuration changes.
    c.method("InvokeOnAudioConfigurationChanged", &AudioSettings::InvokeOnAudioConfigurationChanged);
}
