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

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Fast approximations the mixer computes its gains with.
float MixerPow2(float x);
float MixerLog2(float x);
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
    struct Snapshot
    {
        std::vector<float> values; // one per parameter
        int transitionKind = kLinear;
        std::vector<std::pair<int, int>> overrides; // (parameter, kind)
    };
    std::vector<Group> groups;
    std::vector<Snapshot> snapshots; // at least one
    std::vector<int> exposedParameters;
    int parameterCount = 0;
};

class AudioMixerRuntime
{
public:
    // Null (with the failure written) when the groups cannot be made or the description is empty.
    static std::unique_ptr<AudioMixerRuntime> Create(const AudioMixerConstant& constant, FMOD::System* system,
                                                      int startSnapshot, bool suspendEnabled);
    ~AudioMixerRuntime();
    AudioMixerRuntime(const AudioMixerRuntime&) = delete;
    AudioMixerRuntime& operator=(const AudioMixerRuntime&) = delete;

    void Update(float deltaTime);
    int FindGroup(const AudioMixerGUID& guid) const;
    // The group's channel group; the "MuteGroup" for a muted group; null for an unknown GUID.
    FMOD::ChannelGroup* GetGroupChannelGroup(const AudioMixerGUID& guid) const;
    void ConnectOutput(FMOD::ChannelGroup* target);
    void ApplyMuteSolo();
    void SetSuspended(bool suspended);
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

private:
    AudioMixerRuntime(const AudioMixerConstant& constant, FMOD::System* system) : m_Constant(constant), m_System(system) {}
    static float Blend(int kind, float start, float target, float h);

    const AudioMixerConstant& m_Constant;
    FMOD::System* m_System;
    std::vector<FMOD::ChannelGroup*> m_Groups;
    std::vector<bool> m_Muted;
    FMOD::ChannelGroup* m_MuteGroup = nullptr;
    std::vector<float> m_Start, m_Current, m_Previous, m_Exposed;
    std::vector<bool> m_Changed;
    float m_Progress = 1.0f;
    float m_Duration = 0.0f;
    int m_CurrentSnapshot = 0;
    bool m_SuspendEnabled = false;
};
