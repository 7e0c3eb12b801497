#pragma once
// The managed audio API: AudioClip (its length; the relays of a script PCM producer),
// AudioSource (volume, pitch, clip, play, stop, one-shots, play-on-awake, priority), the
// AudioListener component, and the configuration event scripts subscribe to, which the engine
// raises by name through AudioSettings.InvokeOnAudioConfigurationChanged. Members are extern
// wrappers of the internal calls (the natives live in Runtime/Audio) or overloads with fixed values.
//
// Threads: the main thread. Failures: a destroyed receiver raises NullReferenceException from the
// native; non-finite pitches and a null one-shot clip are the native's to refuse.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

namespace OlvexEngine
{
using PcmReaderCallback = rt::Delegate<void(rt::Ref<rt::Array<float>>)>;
using PcmSetPositionCallback = rt::Delegate<void(int32_t)>;
using AudioConfigurationChangedHandler = rt::Delegate<void(bool)>;

// The kinds of sound data a downloaded clip may hold; UNKNOWN takes it from the URL's extension.
enum class AudioType : int32_t
{
    UNKNOWN = 0,
    IT = 10,
    MOD = 12,
    MPEG = 13,
    OGGVORBIS = 14,
    S3M = 17,
    WAV = 20,
    XM = 21,
};
OLX_DECLARE_ENUM(AudioType);

class AudioClip : public Object
{
    OLX_CLASS(AudioClip, Object)
public:
    float get_length();
    // The engine calls these while it streams a script-generated clip.
    void InvokePcmReader(rt::Ref<rt::Array<float>> data)
    {
        if (rt::Ref<PcmReaderCallback> callback = m_PCMReaderCallback)
            callback->Invoke(data);
    }
    void InvokePcmSetPosition(int32_t position)
    {
        if (rt::Ref<PcmSetPositionCallback> callback = m_PCMSetPositionCallback)
            callback->Invoke(position);
    }

    rt::Ref<PcmReaderCallback> m_PCMReaderCallback;
    rt::Ref<PcmSetPositionCallback> m_PCMSetPositionCallback;
};

class AudioSource : public Behaviour
{
    OLX_CLASS(AudioSource, Behaviour)
public:
    float get_volume();
    void set_volume(float value);
    float get_pitch();
    void set_pitch(float value);
    rt::Ref<AudioClip> get_clip();
    void set_clip(rt::Ref<AudioClip> value);
    // A delay in samples at 44,100 Hz (deprecated: 0 plays at once).
    void Play(uint64_t delay);
    void Play() { Play(0); }
    void Stop();
    void PlayOneShot(rt::Ref<AudioClip> clip, float volumeScale);
    void PlayOneShot(rt::Ref<AudioClip> clip) { PlayOneShot(clip, 1.0f); }
    void set_playOnAwake(bool value);
    void set_priority(int32_t value);
};

class AudioListener : public Behaviour
{
    OLX_CLASS(AudioListener, Behaviour)
};

class AudioConfigurationEvents : public rt::Object
{
    OLX_CLASS(AudioConfigurationEvents, rt::Object)
public:
    static void add_configurationChanged(rt::Ref<AudioConfigurationChangedHandler> handler)
    {
        configurationChanged = rt::Combine(configurationChanged.get(), handler.get());
    }
    static void remove_configurationChanged(rt::Ref<AudioConfigurationChangedHandler> handler)
    {
        configurationChanged = rt::Remove(configurationChanged.get(), handler.get());
    }
    static void RaiseConfigurationChanged(bool deviceWasChanged)
    {
        if (rt::Ref<AudioConfigurationChangedHandler> handlers = configurationChanged)
            handlers->Invoke(deviceWasChanged);
    }

    static rt::Ref<AudioConfigurationChangedHandler> configurationChanged;
};

class AudioSettings : public rt::Object
{
    OLX_CLASS(AudioSettings, rt::Object)
public:
    // The engine calls it by name when the output configuration changed.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
    {
        AudioConfigurationEvents::RaiseConfigurationChanged(deviceWasChanged);
    }
};
} // namespace OlvexEngine
