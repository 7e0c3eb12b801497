#pragma once
// AudioMixerRuntime: a mixer's description (groups in tree order, parameters, snapshots, exposed
// parameters) turned into sound-system objects: one channel group per mixer group under a muted
// "MuteGroup" that adopts the master, group volumes and pitches driven by parameter values that
// move between snapshots with the snapshot's transition kinds, mute and solo, and suspension of
// the whole tree while nothing plays.
//
// Threads: main thread only. Failures: sound-system calls that fail are written to the console in
// the runtime's own form and the runtime goes on; Create answers null when its groups cannot be
// made. Effects (internal, built-in and plugin units on the groups) are not built here.

#include "Platform/FMOD/FMOD.h"
#include "Services/Math/PowerApproximations.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// 0 at -80 dB and below, else 2^(3.322996 x 0.05 x dB).
float MixerDecibelsToAmplitude(float decibels);
// The smoothing coefficient that covers the fraction a of a step within b frames.
float MixerSmoothingCoefficient(float a, float b);

using AudioMixerGUID = std::array<uint32_t, 4>;

// The read-only description of one mixer (the layout is ours: no mixer asset is stored in files).
struct AudioMixerConstant
{
    struct Group
    {
        std::string name;
        int parent = -1; // negative for the master, which comes first
        int volumeParameter = -1;
        int pitchParameter = -1;
        bool mute = false, solo = false, bypassEffects = false;
        AudioMixerGUID guid{};
    };
    enum TransitionKind : int
    {
        kLinear = 0,
        kSmooth = 1,
        kSquared = 2,
        kSquareRoot = 3,
        kJumpAtStart = 4,
        kJumpAtEnd = 5,
    };
    enum EffectType : int
    {
        kDuckVolume = -5,
        kReceive = -4,
        kSend = -3,
        kEmbeddedFader = -2,
        kFirstPluginType = 1000, // type - 1000 indexes pluginNames
    };
    struct Effect
    {
        int type = kEmbeddedFader;
        int group = 0;
        int sendTarget = -1;     // an effect index
        int levelParameter = -1; // decibels
        int partner = -1;        // an effect whose level shapes this one's dry path
        bool bypass = false;
        std::vector<int> parameters; // feeding the unit's parameters 0, 1, 2, ...
    };
    struct Snapshot
    {
        std::vector<float> values; // one per parameter
        int transitionKind = kLinear;
        std::vector<std::pair<int, int>> overrides; // (parameter, kind)
    };
    std::vector<Group> groups;
    std::vector<Effect> effects;
    std::vector<std::string> pluginNames;
    int receiveBufferCount = 0;
    std::vector<Snapshot> snapshots; // at least one
    std::vector<int> exposedParameters;
    int parameterCount = 0;
};

// What a fader unit ("EmbeddedFader" or "VUFader") works from, written by the runtime's update.
struct AudioMixerFader
{
    enum : int32_t
    {
        kApplyVolume = 1,
        kMeter = 2,
        kTrackSuspend = 4,
    };
    static constexpr int kMaxChannels = 8;
    // 1 until a volume parameter drives it: a group without one passes its signal on.
    float targetVolume = 1.0f;
    float currentVolume = 1.0f;
    float smoothing = 0.0f;
    float peakDecay = 0.0f;
    float levelDecay = 0.0f;
    float suspendLevel = 0.0f;
    int32_t holdLength = 0;
    int32_t flags = 0;
    int32_t suspendHold = 0;
    float meter[kMaxChannels] = {};
    float peak[kMaxChannels] = {};
    float meterMax = 0.0f;
    float peakMax = 0.0f;
};

// One effect's live state; the mixer's own effect units read it as their effect data.
struct AudioMixerEffectRuntime
{
    FMOD::DSP* dsp = nullptr;
    FMOD::DSPConnection* wet = nullptr;
    FMOD::DSPConnection* dry = nullptr;
    float level = 1.0f;
    float previousLevel = 1.0f;
    float* buffer = nullptr; // its slice of the receive buffers, or the send target's
    size_t bufferLength = 0; // floats in that slice
    void* block = nullptr;   // a duck volume's parameters and envelope
};

// The mixer's own effect units: one processing step each, callable on any block.
int MixerFaderProcess(AudioMixerFader& fader, const float* in, float* out, unsigned int length, int channels);
// Duck volume over `sidechain` (the same layout as in): the block's 7 parameters then the envelope.
struct AudioMixerDuckBlock
{
    float threshold = -10.0f, ratio = 2.0f, attack = 0.1f, release = 0.3f, makeUp = 0.0f, knee = 10.0f,
          sidechainMix = 1.0f;
    float envelope = 0.0f;
};
void MixerDuckProcess(AudioMixerDuckBlock& block, const float* sidechain, const float* in, float* out,
                      unsigned int length, int channels, int sampleRate);

class AudioMixerRuntime
{
public:
    // Null (with the failure written) when the groups cannot be made or the description is empty.
    static std::unique_ptr<AudioMixerRuntime> Create(const AudioMixerConstant& constant, FMOD::System* system,
                                                      int startSnapshot, bool suspendEnabled);
    ~AudioMixerRuntime();
    AudioMixerRuntime(const AudioMixerRuntime&) = delete;
    AudioMixerRuntime& operator=(const AudioMixerRuntime&) = delete;

    // threshold: the suspend level (a power) below which a silent tree suspends; 0 never.
    void Update(float deltaTime, float threshold = 0.0f);
    int FindGroup(const AudioMixerGUID& guid) const;
    // The group's channel group; the "MuteGroup" for a muted group; null for an unknown GUID.
    FMOD::ChannelGroup* GetGroupChannelGroup(const AudioMixerGUID& guid) const;
    void ConnectOutput(FMOD::ChannelGroup* target);
    void ApplyMuteSolo();
    void ApplyEffectBypass();
    void SetSuspended(bool suspended);
    bool IsSuspended() const;
    static bool IsAnyChannelPlaying(FMOD::ChannelGroup* group);
    // Starts a transition from the current values to a snapshot over `duration` seconds.
    void TransitionToSnapshot(int snapshot, float duration);
    // An exposed parameter's override; -infinity removes it.
    void SetExposedParameter(int exposed, float value);
    void Release();

    float GetParameter(int index) const { return m_Current[index]; }
    int GetCurrentSnapshot() const { return m_CurrentSnapshot; }
    bool IsGroupMuted(int group) const { return m_Muted[group]; }
    FMOD::ChannelGroup* GetChannelGroup(int group) const { return m_Groups[group]; }
    FMOD::ChannelGroup* GetMuteGroup() const { return m_MuteGroup; }
    const AudioMixerEffectRuntime& GetEffect(int effect) const { return m_Effects[(size_t)effect]; }
    FMOD::DSP* GetVUFader(int group) const { return m_VUFaderDSPs[(size_t)group]; }
    AudioMixerFader& GetEmbeddedFader(int group) { return m_EmbeddedFaders[(size_t)group]; }
    AudioMixerFader& GetVUFaderRecord(int group) { return m_VUFaders[(size_t)group]; }

private:
    AudioMixerRuntime(const AudioMixerConstant& constant, FMOD::System* system) : m_Constant(constant), m_System(system) {}
    static float Blend(int kind, float start, float target, float h);
    void CreateEffects();
    void CreateEffect(size_t e, int outputChannels, int sampleRate);
    bool WantsBypass(size_t e) const;

    const AudioMixerConstant& m_Constant;
    FMOD::System* m_System;
    std::vector<FMOD::ChannelGroup*> m_Groups;
    std::vector<FMOD::DSP*> m_VUFaderDSPs;
    std::vector<AudioMixerFader> m_EmbeddedFaders, m_VUFaders; // sized once: units hold their addresses
    std::vector<AudioMixerEffectRuntime> m_Effects;             // likewise
    std::vector<float> m_ReceiveBuffers;
    int m_SampleRate = 48000;
    std::vector<bool> m_Muted;
    FMOD::ChannelGroup* m_MuteGroup = nullptr;
    std::vector<float> m_Start, m_Current, m_Previous, m_Exposed;
    std::vector<bool> m_Changed;
    float m_Progress = 1.0f;
    float m_Duration = 0.0f;
    int m_CurrentSnapshot = 0;
    bool m_SuspendEnabled = false;
};
