#pragma once
// AudioMixer: the mixer asset as the audio code uses it: its description, its runtime (made on first
// use), its output (a group of another mixer, or the manager's "FX_UseVol"), its suspend settings
// and its groups. Sources route into an AudioMixerGroup; the audio manager keeps the mixers in a
// list, updates them every frame, reconnects them after routing changes and releases their
// runtimes when the sound system closes.
//
// No mixer class is registered in this system (none is stored in files): a mixer is a plain
// object its owner fills (the description) and adds to the manager; its destruction takes it out of
// the manager's list and out of every source routed to it.
// Threads: main thread only. Failures: "Mixer is not initialized" when the runtime cannot be made;
// an output group that does not answer routes the mixer to "FX_UseVol" with an error.

#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include <memory>
#include <string>

class AudioMixer;

// A group of a mixer, found in the mixer's description by its GUID.
struct AudioMixerGroup
{
    AudioMixer* mixer = nullptr;
    AudioMixerGUID guid{};
};

class AudioMixer
{
public:
    explicit AudioMixer(std::string name) : m_Name(std::move(name)) {}
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    bool EnsureRuntime();
    // The channel group sources routed to the group play into; null when none answers.
    FMOD::ChannelGroup* GetGroupChannelGroup(const AudioMixerGUID& guid);
    void ConnectOutput();
    // Wakes this mixer and every mixer down its output chain (a source is about to play into it).
    void Activate();
    void Update(float deltaTime);
    void ReleaseRuntime();

    const std::string& GetName() const { return m_Name; }
    AudioMixerRuntime* GetRuntime() const { return m_Runtime.get(); }

    AudioMixerConstant m_Constant;
    AudioMixerGroup m_OutputGroup; // another mixer's group, or no mixer
    float m_SuspendThreshold = -80.0f; // decibels
    bool m_EnableSuspend = true;
    int m_StartSnapshot = 0;

private:
    // The operations after EnsureRuntime; false (reported) when the runtime cannot be made.
    bool Ready();

    std::string m_Name;
    std::unique_ptr<AudioMixerRuntime> m_Runtime;
};
