#pragma once
// AudioManager: the global manager (slot 3) that owns the sound system of the process. It starts
// and stops it from its stored settings (output, speaker mode, sample rate, DSP buffer, voice
// counts) with their fallbacks, builds the channel-group tree every sound is routed through
// (master -> FX_IgnoreVol -> FX_UseVol, master -> NoFX_IgnoreVol -> NoFX_UseVol; the master
// volume scales only the two UseVol groups), keeps the DSP-clock pause bookkeeping, and reports
// every failed sound-system call in one form.
//
// Owns: the sound system, its groups, the "MasterDSP" unit and its holder, the plugin
// definitions table. Threads: main thread only; the sound system's own threads reach only the
// memory and file callbacks and the master unit's read callback.
// Failures: a failed start-up step is reported with the sound system's error text and leaves the
// manager "not started" (GetFMODSystem null, every audio operation neutral); the next
// AwakeAfterLoad tries again with the system object it already created.
//
// Serialized form (root "Base" typed "AudioManager"): "m_Volume" (float, meta flag 0x800),
// "Rolloff Scale", "Doppler Factor" (floats), "Default Speaker Mode", "m_SampleRate",
// "m_DSPBufferSize", "m_VirtualVoiceCount", "m_RealVoiceCount" (ints), "m_SpatializerPlugin"
// (string, aligned after), "m_DisableAudio" (bool, aligned after).

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

// An engine vector as the sound system takes it.
inline FMOD_VECTOR ToFMOD(const Vector3f& v) { return FMOD_VECTOR{v.x, v.y, v.z}; }

class AudioPluginHolder;
class SoundManager;
class AudioListener;
class AudioSource;
class ScriptCallbackBuffers;
class ReverbZone;
class AudioMixer;
class Component;

// Reports a failed sound-system call as "%s(%d) : Error executing %s (%s)" and answers false.
bool CheckFMODCall(FMOD_RESULT result, const char* file, int line, const char* callText);
#define OLVEX_FMOD_CHECK(call) CheckFMODCall((call), __FILE__, __LINE__, #call)

class AudioManager : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_AudioManager;
    static constexpr int kSlot = 3;
    AudioManager(int memoryLabel, ObjectCreationMode mode);
    ~AudioManager() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "AudioManager"; }

    void AwakeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void ReleaseOnMainThread() override;
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.Transfer(m_Volume, "m_Volume", 0x800);
        transfer.Transfer(m_RolloffScale, "Rolloff Scale");
        transfer.Transfer(m_DopplerFactor, "Doppler Factor");
        transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
        transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
        transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
        transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
        transfer.Align();
        transfer.Transfer(m_DisableAudio, "m_DisableAudio");
        transfer.Align();
    }

    // --- Start-up and shutdown -------------------------------------------------------------------
    bool InitFMOD();
    bool InitOutput();
    void CloseFMOD();
    void ResetSoundSystem();
    void RerouteSFXReverb();
    // True for FMOD_OK; otherwise records and reports message followed by the error text.
    bool ValidateFMODResult(FMOD_RESULT result, const char* message);
    // Keeps a failure's code and text as the last error without reporting it.
    void RecordFMODError(FMOD_RESULT result);

    // --- Frame work ------------------------------------------------------------------------------
    void Update();
    void FixedUpdate();
    void NotifyConfigurationChanged();
    // The device list changed and the sound system was asked to follow (setDriver's result).
    void NoteDeviceChange(FMOD_RESULT setDriverResult);

    // --- Pause and the DSP clock -----------------------------------------------------------------
    bool IsPaused(bool ignoreListenerPause) const { return m_IsPaused || (m_IsListenerPaused && !ignoreListenerPause); }
    void SetPause(bool paused);
    void SetListenerPause(bool paused);
    void UpdatePauseState();
    uint64_t GetDSPClock() const;
    uint64_t GetAccumulatedPauseTicks() const { return m_AccumulatedPauseTicks; }
    // The DSP tick a source scheduled at `time` starts on: an absolute time in seconds that does
    // not count pauses when positive, that many seconds after `now` when negative.
    uint64_t ScheduledStartTick(double time, uint64_t now, int sampleRate) const;
    void SetListener3DAttributes(const FMOD_VECTOR& position, const FMOD_VECTOR& velocity, const FMOD_VECTOR& up,
                                 const FMOD_VECTOR& forward);

    // --- Listeners: the first in the list is the active one ---------------------------------------
    void AddAudioListener(AudioListener* listener);
    void RemoveAudioListener(AudioListener* listener);
    AudioListener* GetAudioListener() const { return m_Listeners.empty() ? nullptr : m_Listeners.front(); }
    // 1 (fixed steps) when the component's object or an ancestor has a rigid body, else 2.
    int GetVelocityUpdateMode(const Component& component) const;

    // --- Reverb zones: updated every frame, released by a close, made again by a restart --------
    // Adding makes the zone's reverb when the sound system runs.
    void AddReverbZone(ReverbZone* zone);
    void RemoveReverbZone(ReverbZone* zone);
    int GetReverbZoneCount() const { return (int)m_ReverbZones.size(); }

    // --- Mixers: updated every frame, reconnected after routing changes, released by a close ------
    void AddAudioMixer(AudioMixer* mixer);
    void RemoveAudioMixer(AudioMixer* mixer);
    // Every active source routes its groups again, then every mixer connects its output.
    void UpdateAllRouting();

    // --- Sources: the active ones get the per-frame and fixed-step calls; scheduled ones wait for
    // the next scheduled step, which sets their start clock and makes them active ----------------
    void AddAudioSource(AudioSource* source);
    void RemoveAudioSource(AudioSource* source);
    void ScheduleSource(AudioSource* source, double time);
    void UnscheduleSource(AudioSource* source);
    void ProcessScheduledSources();
    bool IsSourceActive(const AudioSource* source) const;
    bool IsSourceScheduled(const AudioSource* source) const;

    // --- Queries ---------------------------------------------------------------------------------
    // Null until the sound system started, and whenever audio is disabled.
    FMOD::System* GetFMODSystem() const { return m_FMODStarted ? m_FMODSystem : nullptr; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::ChannelGroup* GetMasterChannelGroup() const { return m_ChannelGroup_FMODMaster; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }
    // Made by a successful start-up, deleted (its sounds flushed) by CloseFMOD.
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    float GetRolloffScale() const { return m_RolloffScale; }
    int GetLastFMODErrorCode() const { return m_LastErrorCode; }
    const std::string& GetLastFMODErrorText() const { return m_LastErrorText; }
    // The speaker mode, sample rate, DSP buffer size, virtual and real voices last given to the
    // sound system.
    const int* GetAppliedConfiguration() const { return m_Applied; }

    // The managed sample arrays of script callbacks, made on first use (null without a system).
    ScriptCallbackBuffers* GetScriptCallbackBuffers();

    using PluginTable = dynamic_array<AudioPluginHolder*>;
    PluginTable& GetPluginDefinitions();
    AudioPluginHolder* FindSpatializerPlugin();

    // Stored settings (see the serialized form).
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_DopplerFactor = 1.0f;
    int m_DefaultSpeakerMode = 2;
    int m_SampleRate = 0;
    int m_DSPBufferSize = 0;
    int m_VirtualVoiceCount = 512;
    int m_RealVoiceCount = 32;
    std::string m_SpatializerPlugin;
    bool m_DisableAudio = false;

private:
    bool ConfigurationDiffers() const;
    void CopyConfigurationToApplied();
    // Ends a half-done start-up so the next attempt begins from a clean system object.
    bool AbandonStart();

    float m_AppliedVolume = 1.0f;
    bool m_IsListenerPaused = false;
    bool m_IsPaused = false;
    FMOD::System* m_FMODSystem = nullptr;
    bool m_FMODStarted = false;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    FMOD_CAPS m_DriverCaps = 0;
    FMOD_SPEAKERMODE m_DriverSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    int m_Applied[5] = {2, 0, 0, 512, 32};
    std::string m_LastErrorText;
    int m_LastErrorCode = 0;
    uint64_t m_AccumulatedPauseTicks = 0;
    uint64_t m_PauseStartTicks = 0;
    bool m_PauseRunning = false;
    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetPending = false;
    int m_ConfigurationChangeDepth = 0;
    FMOD::DSP* m_MasterDSP = nullptr;
    AudioPluginHolder* m_MasterDSPHolder = nullptr;
    SoundManager* m_SoundManager = nullptr;
    PluginTable m_PluginDefinitions;
    std::vector<AudioListener*> m_Listeners;
    std::vector<ReverbZone*> m_ReverbZones;
    std::vector<AudioMixer*> m_Mixers;
    ScriptCallbackBuffers* m_ScriptCallbackBuffers = nullptr;
    std::vector<AudioSource*> m_ActiveSources;
    std::vector<AudioSource*> m_ScheduledSources;
    bool m_PluginTableReserved = false;
};

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();

// Publishes the area's class factories and its engine module; start-up calls it before the class
// registration list.
void PublishAudioClasses();
