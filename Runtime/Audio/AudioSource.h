#pragma once
// AudioSource: the component that plays clips on a game object. It keeps its settings (volume,
// pitch, priority, distances, the four distance curves, routing flags) within their limits, plays
// its clip on a main voice (at once, after a delay, or at a DSP time) and one-shots on extra voices,
// routes them through its own dry and wet groups into the manager's groups, follows the manager's
// pauses by moving pending starts, and gives the sound system its 3D values every frame: position,
// velocity, distance attenuation (through the rolloff callback the manager installs), spatial
// blend, spread, pan and reverb send.
//
// Threads: main thread only; the rolloff callback runs inside the sound system's update, which the
// main thread calls.
// Failures: invalid pitches are ignored with a warning; other setters clamp; failed sound-system
// calls are reported in the engine's one form and the operation goes on.
//
// Serialized form (version 4, "Base" typed "AudioSource"): the Behaviour fields,
// "OutputAudioMixerGroup", "m_audioClip", "m_PlayOnAwake" (aligned after), "m_Volume", "m_Pitch",
// "Loop", "Mute", "Spatialize" (aligned after), "Priority", "DopplerLevel", "MinDistance",
// "MaxDistance", "Pan2D", "rolloffMode", "BypassEffects", "BypassListenerEffects",
// "BypassReverbZones" (aligned after), "rolloffCustomCurve", "panLevelCustomCurve",
// "spreadCustomCurve", "reverbZoneMixCustomCurve". Version 1 data (volume and rolloff factor
// only) becomes a custom rolloff curve; version 2 curves over distances are normalized.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioPluginHost.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Objects/PPtr.h"
#include "Services/Math/AnimationCurve.h"

#include <cstdint>
#include <vector>

class AudioSource : public AudioBehaviour, public SoundChannelOwner
{
public:
    static constexpr int kClassID = kClassID_AudioSource;
    static constexpr int kVersion = 4;
    AudioSource(int memoryLabel, ObjectCreationMode mode);
    ~AudioSource() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "AudioSource"; }

    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- Life cycle ------------------------------------------------------------------------------
    void Reset();
    void CheckConsistency() override;
    void ResetToDefaults() override { Reset(); }
    void AwakeAfterLoad(int awakeMode) override;
    void Register() override;
    void Unregister() override;
    void Update() override;
    void FixedUpdate() override;

    // --- Settings --------------------------------------------------------------------------------
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetPriority(int priority);
    int GetPriority() const { return Priority; }
    void SetDopplerLevel(float level);
    void SetMinDistance(float distance);
    float GetMinDistance() const { return MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return MaxDistance; }
    void SetLoop(bool loop);
    void SetMute(bool mute);
    void SetSpatialize(bool spatialize);
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const { return m_audioClip; }
    int GetRolloffMode() const { return rolloffMode; }
    void SetRolloffMode(int mode) { rolloffMode = mode; }
    AnimationCurve& GetCustomCurve(int which);

    // --- Playback --------------------------------------------------------------------------------
    // 0 at once; below 0 after -delay seconds; above 0 at the absolute DSP time of delay seconds.
    void Play(double delay);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    bool IsPlaying() const;
    void CreateGroups();
    void RouteGroups();
    // The filter units of the game object's components, in order (script filters made on demand
    // when `create`); true when there is any.
    bool CollectFilterDSPs(std::vector<FMOD::DSP*>& list, bool create);
    // Moves every filter unit except the one playing as the main voice to the wet group's end.
    void AttachFilterDSPs();
    void ApplyParameters();
    void ApplyPauseState();
    void ShiftScheduledDelays(uint64_t clocks);
    // The manager's scheduled step for this source: the start clock of a delayed main voice.
    void ApplyScheduledDelay(uint64_t now, int sampleRate);
    void Update3DChannels();
    void Update3DChannel(const SoundChannel& channel);
    float GetDistanceAttenuation() const;
    float EvaluateRolloff(float distance) const;
    void ApplySpatialBlendSpreadPan(const SoundChannel& channel, float distance);
    void ApplyReverbZoneMix(const SoundChannel& channel, float distance);
    // The spatializer's view: the source's local-to-world matrix and the listener's world-to-local
    // one (the source's own without a listener).
    void UpdateSpatializerMatrices();
    void OnChannelDestroyed(SoundChannelInstance* instance) override;
    void ReleaseFMODObjects();
    static float RolloffCallback(FMOD_CHANNEL* channel, float distance);

    // The room send in millibels for a reverb-zone mix level (0 to 1.1).
    static int ReverbRoomForLevel(float level);
    // Spread in degrees for a spread-curve value.
    static float SpreadDegreesForValue(float value);

    const SoundChannel& GetMainChannel() const { return m_Channel; }
    int GetOneShotCount() const { return (int)m_OneShots.size(); }
    FMOD::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    FMOD::DSP* GetPlayingDSP() const { return m_PlayingDSP; }
    // The mixer group the source plays into (no mixer class is stored in files, so the stored
    // "OutputAudioMixerGroup" never resolves: the group is given at run time). Null: the manager's
    // groups. The mixer's destruction clears it.
    void SetOutputAudioMixerGroup(const AudioMixerGroup* group);
    const AudioMixerGroup* GetOutputAudioMixerGroup() const { return m_HasOutputMixerGroup ? &m_OutputMixerGroup : nullptr; }
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    const AudioSpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    double GetScheduledDelay() const { return m_ScheduledDelay; }
    void SetScheduledDelay(double delay) { m_ScheduledDelay = delay; }
    bool IsStartDelaySet() const { return m_StartDelaySet; }

    // Fields with their stored names (see the serialized form).
    AnimationCurve panLevelCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve rolloffCustomCurve;
    int Priority = 128;
    float DopplerLevel = 1.0f;
    float MinDistance = 1.0f;
    float MaxDistance = 500.0f;
    float Pan2D = 0.0f;
    float m_Pitch = 1.0f;
    float m_Volume = 1.0f;
    int rolloffMode = 0;
    bool Loop = false;
    bool Mute = false;
    bool Spatialize = false;
    bool BypassEffects = false;
    bool BypassListenerEffects = false;
    bool BypassReverbZones = false;
    bool m_PlaysThroughListenerPause = false;
    PPtr<AudioClip> m_audioClip;
    PPtr<Object> OutputAudioMixerGroup;
    bool m_RouteToIgnoreVolumeGroup = false;
    bool m_PlayOnAwake = true;

    // Version 1 upgrade: the old rolloff factor and volume limits as a curve over distances.
    void BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume);

private:
    bool IsActiveAndEnabled() const;
    // Steps shared by Play and PlayOneShot; false when the source cannot play.
    bool PreparePlay();
    // The main voice of a source without a clip: its first script filter; false when none plays.
    bool PlayFirstFilter();
    template <class Fn>
    void ForEachChannel(Fn fn);
    float CurveLookup(AnimationCurve& curve, float distance) const;
    float DistanceToListener(const Vector3f& position) const;
    Vector3f WorldPosition() const;

    std::vector<SoundChannel> m_OneShots;
    SoundChannel m_Channel;
    double m_ScheduledDelay = 0.0;
    FMOD::ChannelGroup* m_dryGroup = nullptr;
    FMOD::ChannelGroup* m_wetGroup = nullptr;
    FMOD::DSP* m_PlayingDSP = nullptr;
    AudioMixerGroup m_OutputMixerGroup;
    bool m_HasOutputMixerGroup = false;
    FMOD::DSP* m_SpatializerDSP = nullptr;
    AudioSpatializerData* m_SpatializerData = nullptr;
    bool m_StartDelaySet = false;
    bool m_EndDelaySet = false;
    int m_VelocityTiming = 0;
    Vector3f m_PreviousPosition{0.0f, 0.0f, 0.0f};
    uint64_t m_PauseStartDSPClock = 0;
    bool m_PauseStarted = false;
    uint32_t m_StartSample = 0;
    bool m_Paused = true;
    bool m_Upgraded = false;
};

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kVersion);
    constexpr bool kConverting = requires { transfer.IsStoredVersion(1); };
    if constexpr (kConverting)
    {
        if (!transfer.IsStoredVersion(kVersion))
            m_Upgraded = true;
        if (transfer.IsStoredVersion(1))
        {
            float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
            transfer.Transfer(m_audioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 0x800);
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(Loop, "Loop");
            BuildLegacyRolloffCurve(rolloffFactor, minVolume, maxVolume);
            if (MaxDistance > 0.0f)
                rolloffCustomCurve.ScaleTime(1.0f / MaxDistance);
            rolloffMode = 2;
            return;
        }
    }
    transfer.Transfer(OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 0x800);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(Loop, "Loop");
    transfer.Transfer(Mute, "Mute");
    transfer.Transfer(Spatialize, "Spatialize");
    transfer.Align();
    transfer.Transfer(Priority, "Priority");
    transfer.Transfer(DopplerLevel, "DopplerLevel");
    transfer.Transfer(MinDistance, "MinDistance");
    transfer.Transfer(MaxDistance, "MaxDistance");
    transfer.Transfer(Pan2D, "Pan2D");
    transfer.Transfer(rolloffMode, "rolloffMode");
    transfer.Transfer(BypassEffects, "BypassEffects");
    transfer.Transfer(BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (kConverting)
    {
        // Curves of version 2 ran over distances; they run over normalized distance now.
        if (transfer.IsStoredVersion(2) && MaxDistance > 0.0f)
            for (AnimationCurve* curve : {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve})
            {
                curve->ScaleTime(1.0f / MaxDistance);
                AnimationCurve::Cache::Reset(*curve);
            }
    }
}

void PublishAudioSourceClasses();
