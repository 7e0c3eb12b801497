/*
 * Forwards the managed audio classes to native internal calls and registers those classes with the
 * runtime. Each wrapper takes its slot, asks it for the native as a given function type and calls
 * that with the object itself as first argument. The function type is written by hand at each call
 * and is not checked against the slot's text, so it must be kept equal to the type of the native.
 * The wrappers hold no audio state of their own.
 */
#include "Runtime/EngineAPI/AudioApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
// A slot's text names the class, the method and the managed parameter types, so a changed
// parameter list needs a changed text as well as a changed type in the wrapper.
InternalCallSlot s_ClipGetLength("OlvexEngine.AudioClip::get_length()");
InternalCallSlot s_GetVolume("OlvexEngine.AudioSource::get_volume()");
InternalCallSlot s_SetVolume("OlvexEngine.AudioSource::set_volume(System.Single)");
InternalCallSlot s_GetPitch("OlvexEngine.AudioSource::get_pitch()");
InternalCallSlot s_SetPitch("OlvexEngine.AudioSource::set_pitch(System.Single)");
InternalCallSlot s_GetClip("OlvexEngine.AudioSource::get_clip()");
InternalCallSlot s_SetClip("OlvexEngine.AudioSource::set_clip(OlvexEngine.AudioClip)");
InternalCallSlot s_AudioPlay("OlvexEngine.AudioSource::Play(System.UInt64)");
InternalCallSlot s_Stop("OlvexEngine.AudioSource::Stop()");
InternalCallSlot s_PlayOneShot("OlvexEngine.AudioSource::PlayOneShot(OlvexEngine.AudioClip,System.Single)");
InternalCallSlot s_SetPlayOnAwake("OlvexEngine.AudioSource::set_playOnAwake(System.Boolean)");
InternalCallSlot s_SetPriority("OlvexEngine.AudioSource::set_priority(System.Int32)");
} // namespace

float AudioClip::get_length()
{
    return s_ClipGetLength.Get<float(AudioClip*)>()(this);
}

float AudioSource::get_volume()
{
    return s_GetVolume.Get<float(AudioSource*)>()(this);
}

// The value is passed on as it came, with no clamping: 2.0 reaches the native as 2.0. The same
// holds for the pitch and the one-shot volume scale.
void AudioSource::set_volume(float value)
{
    s_SetVolume.Get<void(AudioSource*, float)>()(this, value);
}

float AudioSource::get_pitch()
{
    return s_GetPitch.Get<float(AudioSource*)>()(this);
}

void AudioSource::set_pitch(float value)
{
    s_SetPitch.Get<void(AudioSource*, float)>()(this, value);
}

rt::Ref<AudioClip> AudioSource::get_clip()
{
    // The native is typed to return a plain object, so the result is cast to AudioClip before the
    // reference is made.
    return rt::Ref<AudioClip>(rt::CastObject<AudioClip>(s_GetClip.Get<rt::Object*(AudioSource*)>()(this)));
}

void AudioSource::set_clip(rt::Ref<AudioClip> value)
{
    s_SetClip.Get<void(AudioSource*, AudioClip*)>()(this, value.get());
}

// The delay is handed over unchanged, with no conversion of units. This form has a slot of its
// own, keyed with System.UInt64.
void AudioSource::Play(uint64_t delay)
{
    s_AudioPlay.Get<void(AudioSource*, uint64_t)>()(this, delay);
}

void AudioSource::Stop()
{
    s_Stop.Get<void(AudioSource*)>()(this);
}

void AudioSource::PlayOneShot(rt::Ref<AudioClip> clip, float volumeScale)
{
    s_PlayOneShot.Get<void(AudioSource*, AudioClip*, float)>()(this, clip.get(), volumeScale);
}

void AudioSource::set_playOnAwake(bool value)
{
    // The native takes a 32-bit integer where the managed signature says Boolean, so true travels
    // as 1 and false as 0.
    s_SetPlayOnAwake.Get<void(AudioSource*, int32_t)>()(this, value ? 1 : 0);
}

void AudioSource::set_priority(int32_t value)
{
    s_SetPriority.Get<void(AudioSource*, int32_t)>()(this, value);
}

// The storage of the static handler reference. It is registered below as a private static field,
// next to the add and remove methods through which handlers come and go.
rt::Ref<AudioConfigurationChangedHandler> AudioConfigurationEvents::configurationChanged;
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(AudioClip, "AudioClip", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("m_PCMReaderCallback", &AudioClip::m_PCMReaderCallback, rt::Private);
    c.field("m_PCMSetPositionCallback", &AudioClip::m_PCMSetPositionCallback, rt::Private);
    c.property("length", &AudioClip::get_length);
    // The managed names differ from the C++ ones here: InvokePcmReader is known to the runtime as
    // InvokePCMReaderCallback_Internal, so a lookup must use the long form.
    c.method("InvokePCMReaderCallback_Internal", &AudioClip::InvokePcmReader);
    c.method("InvokePCMSetPositionCallback_Internal", &AudioClip::InvokePcmSetPosition);
}

OLX_REGISTER_NAMED(AudioSource, "AudioSource", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // A getter followed by a setter makes the property writable; AudioClip's length above has the
    // getter alone.
    c.property("volume", &AudioSource::get_volume, &AudioSource::set_volume);
    c.property("pitch", &AudioSource::get_pitch, &AudioSource::set_pitch);
    c.property("clip", &AudioSource::get_clip, &AudioSource::set_clip);
    // Play and PlayOneShot are each registered twice under one name, and rt::overload tells the
    // forms apart by their parameters.
    c.method("Play", rt::overload<void()>(&AudioSource::Play));
    c.method("Play", rt::overload<void(uint64_t)>(&AudioSource::Play));
    c.method("Stop", &AudioSource::Stop);
    c.method("PlayOneShot", rt::overload<void(rt::Ref<AudioClip>)>(&AudioSource::PlayOneShot));
    c.method("PlayOneShot", rt::overload<void(rt::Ref<AudioClip>, float)>(&AudioSource::PlayOneShot));
}

OLX_REGISTER_NAMED(AudioListener, "AudioListener", "OlvexEngine", rt::kEngineImageName)
{
    // The class has no members to register beyond its name and being sealed.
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
    // Registered by name so that the runtime can find the method that announces a changed
    // configuration.
    c.method("InvokeOnAudioConfigurationChanged", &AudioSettings::InvokeOnAudioConfigurationChanged);
}
