// AudioSource: settings and their limits, the stored form and its upgrades, and playback.
//   [Settings]   construction, reset, consistency, setters
//   [Upgrade]    the version-1 rolloff curve
//   [Playback]   play, one-shots, stop, groups, pause and scheduling
//   [3D]         per-frame 3D values, rolloff, spread, pan and reverb send

#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cmath>

namespace
{
void AddCurveKey(AnimationCurve& curve, float time, float value)
{
    curve.AddKey(Keyframe(time, value));
}

// An empty curve gets its default key; a single key is kept within the curve's range.
void ConstrainCurve(AnimationCurve& curve, float emptyValue, float maxValue)
{
    // Curves with two or more keys pass through untouched. Their values are limited where they are
    // read instead: the blend, spread, reverb and rolloff code each clamp the looked-up result.
    if (curve.GetKeyCount() == 0)
        AddCurveKey(curve, 0.0f, emptyValue);
    else if (curve.GetKeyCount() == 1)
        curve.m_Curve[0].value = std::clamp(curve.m_Curve[0].value, 0.0f, maxValue);
}

// Removes the keys only; the wrap modes of the curve stay as they were.
void ClearCurve(AnimationCurve& curve)
{
    curve.RemoveKeys(curve.m_Curve.begin(), curve.m_Curve.end());
}

// One key with clamped ends makes the curve a constant: a lookup at any distance gives the same
// value until more keys are added.
AnimationCurve MakeCurve(float value)
{
    AnimationCurve curve;
    curve.m_PreInfinity = kCurveWrapClamp;
    curve.m_PostInfinity = kCurveWrapClamp;
    AddCurveKey(curve, 0.0f, value);
    return curve;
}


// The macro yields what CheckFMODCall returns, so it can stand in a condition, as Stop does. The
// text of the call and its line go along for the report.
#define OLVEX_SOURCE_CHECK(call) CheckFMODCall((call), "Runtime/Audio/AudioSource", __LINE__, #call)

// Hooks filters into a source that already has its groups. Before the first play there is no wet
// group and AttachFilterDSPs returns at once.
void HandleSourceAdded(Object* receiver, int32_t, MessageData&)
{
    static_cast<AudioSource*>(receiver)->AttachFilterDSPs();
}

void InitializeAudioSourceClass()
{
    RegisterMessageHandler(kClassID_AudioSource, kOnDidAddComponent, &HandleSourceAdded, kClassID_Component);
}
} // namespace

// [Settings] -------------------------------------------------------------------------------------
AudioSource::AudioSource(int memoryLabel, ObjectCreationMode mode)
    : AudioBehaviour(memoryLabel, mode), panLevelCustomCurve(MakeCurve(1.0f)),
      reverbZoneMixCustomCurve(MakeCurve(1.0f)), spreadCustomCurve(MakeCurve(0.0f))
{
    // Unlike the other three curves, this one gets no key here, only its clamped ends.
    // CheckConsistency supplies the default keys when it finds the curve empty.
    rolloffCustomCurve.m_PreInfinity = kCurveWrapClamp;
    rolloffCustomCurve.m_PostInfinity = kCurveWrapClamp;
}

AudioSource::~AudioSource()
{
    // Voices still name this source as their owner and would report their end to freed memory:
    // a destroyed source ends its voices and gives back its groups.
    ForEachChannel([](SoundChannelInstance& channel, bool) { channel.owner = nullptr; });
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->Stop();
    // With the owners cleared above, no ending voice comes back through OnChannelDestroyed, so
    // this loop can walk m_OneShots directly, where Stop has to walk a copy.
    for (const SoundChannel& channel : m_OneShots)
        if (SoundChannelInstance* instance = channel.GetInstance())
            instance->Stop();
    m_Channel = SoundChannel();
    m_OneShots.clear();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioSource(this);
    // The filter it played would stop this source when released later.
    AudioCustomFilter* filter = nullptr;
    // The back reference is cleared only if it still names this source; a filter that another
    // source has since taken over keeps its link.
    if (m_PlayingDSP != nullptr && m_PlayingDSP->getUserData((void**)&filter) == FMOD_OK && filter != nullptr &&
        filter->m_PlayingSource == this)
        filter->m_PlayingSource = nullptr;
    // The spatializer sits on the dry group, so it is released before the groups.
    if (m_SpatializerDSP != nullptr)
        m_SpatializerDSP->release();
    if (m_dryGroup != nullptr)
        m_dryGroup->release();
    if (m_wetGroup != nullptr)
        m_wetGroup->release();
}

OLVEX_IMPLEMENT_SERIALIZE(AudioSource)

bool AudioSource::IsActiveAndEnabled() const
{
    GameObject* go = GetGameObjectPtr();
    return GetEnabled() && go != nullptr && go->IsActiveInHierarchy();
}

// Puts every setting back to its default. The curves are only emptied here; CheckConsistency then
// fills them: rolloff falling from 1 to 0, blend 0, spread 0 and reverb mix 1. The blend therefore
// differs from a newly constructed source, whose blend key is 1.
void AudioSource::Reset()
{
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    Priority = 128;
    Loop = false;
    Pan2D = 0.0f;
    DopplerLevel = 1.0f;
    MinDistance = 1.0f;
    MaxDistance = 500.0f;
    rolloffMode = 0;
    Mute = Spatialize = BypassEffects = BypassListenerEffects = BypassReverbZones = false;
    m_PlaysThroughListenerPause = false;
    m_PlayOnAwake = true;
    for (AnimationCurve* curve : {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve, &reverbZoneMixCustomCurve})
        ClearCurve(*curve);
    CheckConsistency();
}

// Brings stored values into the ranges the playback code relies on. It changes fields only and
// pushes nothing to live channels; ApplyParameters does that.
void AudioSource::CheckConsistency()
{
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    Priority = std::clamp(Priority, 0, 256);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    DopplerLevel = std::clamp(DopplerLevel, 0.0f, 5.0f);
    MinDistance = std::max(MinDistance, 0.0f);
    // The small gap keeps the divisor of the linear rolloff above zero. With larger distances the
    // sum can round back to MinDistance; EvaluateRolloff handles equal distances itself by
    // answering 1.
    MaxDistance = std::max(MaxDistance, MinDistance + 0.000001f);
    if (rolloffCustomCurve.GetKeyCount() == 0)
    {
        // Curve time is distance divided by MaxDistance, so these two keys run from full gain at
        // the listener to silence at MaxDistance.
        AddCurveKey(rolloffCustomCurve, 0.0f, 1.0f);
        AddCurveKey(rolloffCustomCurve, 1.0f, 0.0f);
    }
    else
        ConstrainCurve(rolloffCustomCurve, 1.0f, 1.0f);
    ConstrainCurve(panLevelCustomCurve, 0.0f, 1.0f);
    ConstrainCurve(spreadCustomCurve, 0.0f, 1.0f);
    // The reverb mix may go up to 1.1, because ReverbRoomForLevel turns the part above 1 into a
    // boost.
    ConstrainCurve(reverbZoneMixCustomCurve, 1.0f, 1.1f);
    // Sources older than the spatial blend played 2D unless their clip said 3D.
    const AudioClip* clip = m_audioClip;
    // Only a constant blend is changed; a curve with several keys is left alone. m_Upgraded is not
    // cleared here, so the rule applies again on each later call while the clip still matches.
    if (m_Upgraded && clip != nullptr && panLevelCustomCurve.GetKeyCount() == 1 && !clip->m_Legacy3D)
    {
        panLevelCustomCurve.m_Curve[0].value = 0.0f;
        if (reverbZoneMixCustomCurve.GetKeyCount() == 1)
            reverbZoneMixCustomCurve.m_Curve[0].value = 0.0f;
    }
}

void AudioSource::AwakeAfterLoad(int awakeMode)
{
    if (IsActiveAndEnabled())
    {
        ApplyParameters();
        // Starting from the current position keeps the next velocity, which can be taken from the
        // position difference, from counting the jump from wherever the source was last recorded.
        if (awakeMode & (0x1 | 0x4 | 0x8))
            m_PreviousPosition = WorldPosition();
    }
    AudioBehaviour::AwakeAfterLoad(awakeMode);
}

void AudioSource::Register()
{
    if (m_PlayOnAwake && IsInPlayMode())
        Play(0.0);
}

void AudioSource::Unregister()
{
    Stop(true);
    // The groups and the spatializer last only as long as the registration; PreparePlay builds
    // them again for the next play.
    ReleaseFMODObjects();
}

void AudioSource::Update()
{
    // 0 means undecided, and the manager is asked again until it gives another value. After that 2
    // leaves the 3D work to Update and 1 leaves it to FixedUpdate, so the two passes never both do
    // it.
    if (m_VelocityTiming == 0)
        if (AudioManager* manager = GetAudioManagerPtr())
            m_VelocityTiming = manager->GetVelocityUpdateMode(*this);
    if (IsActiveAndEnabled() && m_VelocityTiming == 2)
        Update3DChannels();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityTiming == 0)
        if (AudioManager* manager = GetAudioManagerPtr())
            m_VelocityTiming = manager->GetVelocityUpdateMode(*this);
    if (IsActiveAndEnabled() && m_VelocityTiming == 1)
        Update3DChannels();
}

// Calls fn for each live voice: the main one first with true, then the one-shots with false. The
// one-shot list is copied so that fn may cause entries to be erased from m_OneShots.
template <class Fn>
void AudioSource::ForEachChannel(Fn fn)
{
    if (!m_Channel.IsNull())
        fn(*m_Channel.GetInstance(), true);
    for (const SoundChannel& channel : std::vector<SoundChannel>(m_OneShots))
        if (!channel.IsNull())
            fn(*channel.GetInstance(), false);
}

// Hands out the curve itself, not a copy, so edits act on the source directly and skip the limits
// of CheckConsistency. Any index other than 0, 1 or 2 gives the reverb curve.
AnimationCurve& AudioSource::GetCustomCurve(int which)
{
    switch (which)
    {
    case 0: return rolloffCustomCurve;
    case 1: return panLevelCustomCurve;
    case 2: return spreadCustomCurve;
    default: return reverbZoneMixCustomCurve;
    }
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    // A spatializer leaves distance to the source: the attenuation is blended in here.
    float applied = m_Volume;
    // Blend 0 ignores distance and blend 1 applies it fully. With volume 0.8, attenuation 0.25 and
    // blend 0.5 the factor is (0.25 - 1) * 0.5 + 1 = 0.625, so 0.5 is applied. m_Volume keeps the
    // unattenuated value, which lets this run again on each 3D update without compounding.
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
        applied = m_Volume * ((GetDistanceAttenuation() - 1.0f) * m_SpatializerData->spatialBlend + 1.0f);
    ForEachChannel([&](SoundChannelInstance& channel, bool) {
        channel.volume = applied;
        channel.UpdateVolume();
    });
}

// A refused value leaves both the stored pitch and the channels as they were. The range of -3 to 3
// is not enforced here but in CheckConsistency. ApplyParameters also passes the stored pitch
// through, so a negative pitch kept from an earlier clip is checked against the current one.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        OLVEX_WARNING_OBJECT(GetInstanceID(), "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!");
        return;
    }
    if (std::isnan(pitch))
    {
        OLVEX_WARNING_OBJECT(GetInstanceID(), "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!");
        return;
    }
    if (const AudioClip* clip = m_audioClip)
    {
        if (pitch < 0.0f && clip->m_CompressionFormat != 0 && clip->m_LoadType != kDecompressOnLoad)
        {
            OLVEX_WARNING_OBJECT(GetInstanceID(),
                                 "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                                 "supported for AudioClips which are stored in an uncompressed format or will be "
                                 "decompressed at load time.");
            return;
        }
        // A legacy clip playing from a stream cannot run backward or beyond the stream's rate.
        if (clip->m_Legacy3D && clip->m_LoadType == kStreaming)
            pitch = std::clamp(pitch, 0.0f, 3.0f);
    }
    m_Pitch = pitch;
    ForEachChannel([&](SoundChannelInstance& channel, bool) {
        channel.m_Pitch = m_Pitch;
        channel.UpdatePitch();
    });
}

void AudioSource::SetPriority(int priority)
{
    Priority = std::clamp(priority, 0, 256);
    ForEachChannel([&](SoundChannelInstance& channel, bool) { channel.setPriority(Priority); });
}

void AudioSource::SetDopplerLevel(float level)
{
    DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachChannel([&](SoundChannelInstance& channel, bool) { channel.set3DDopplerLevel(DopplerLevel); });
}

void AudioSource::SetMinDistance(float distance)
{
    MinDistance = std::max(distance, 0.0f);
    ForEachChannel([&](SoundChannelInstance& channel, bool) { channel.set3DMinMaxDistance(MinDistance, MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // Unlike CheckConsistency, this lets both distances be equal; EvaluateRolloff has its own
    // answer for that case.
    MaxDistance = std::max(distance, MinDistance);
    ForEachChannel([&](SoundChannelInstance& channel, bool) { channel.set3DMinMaxDistance(MinDistance, MaxDistance); });
}

void AudioSource::SetLoop(bool loop)
{
    Loop = loop;
    // Only the main voice may loop. A looping one-shot would never end by itself and would stay in
    // m_OneShots.
    ForEachChannel([&](SoundChannelInstance& channel, bool main) { channel.SetLoop(main ? Loop : false); });
}

void AudioSource::SetMute(bool mute)
{
    Mute = mute;
    ForEachChannel([&](SoundChannelInstance& channel, bool) { channel.setMute(Mute); });
}

void AudioSource::SetSpatialize(bool spatialize)
{
    // No spatializer DSP exists without a plugin library, so turning it on only rebuilds the
    // groups (which warns that no plugin was found).
    const bool changed = Spatialize != spatialize;
    Spatialize = spatialize;
    // Turning it off does nothing to a spatializer already in place; the next CreateGroups call,
    // made by each play, releases it. Without a dry group there is nothing to rebuild yet, and the
    // first play reads the new value.
    if (changed && spatialize && m_dryGroup != nullptr)
        CreateGroups();
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Comparing instance ids, with 0 for no clip, avoids resolving the current reference. Setting
    // the same clip again does not interrupt it, while a different one ends all voices, one-shots
    // included.
    const int id = clip != nullptr ? clip->GetInstanceID() : 0;
    if (id == m_audioClip.GetInstanceID())
        return;
    Stop(true);
    m_audioClip = PPtr<AudioClip>(id);
}

// [Upgrade] --------------------------------------------------------------------------------------
void AudioSource::BuildLegacyRolloffCurve(float a, float minVolume, float maxVolume)
{
    // The gain at distance d is volume / (1 + a * (d - 1)), held between minVolume and maxVolume.
    // With volume 1, a = 0.5 and d = 4 the divisor is 2.5 and the gain 0.4. A divisor of zero or
    // less, possible below distance 1 when a is large, counts as gain 1 before the volume is
    // applied.
    auto clampGain = [&](float g) { return std::max(std::min(g, maxVolume), minVolume); };
    auto gain = [&](float d) {
        const float denominator = (d - 1.0f) * a + 1.0f;
        return clampGain(m_Volume * (denominator > 0.0f ? 1.0f / denominator : 1.0f));
    };
    ClearCurve(rolloffCustomCurve);
    AddCurveKey(rolloffCustomCurve, 0.0f, clampGain(m_Volume * (1.0f - a > 0.0f ? 1.0f / (1.0f - a) : 1.0f)));
    // Doubling the distance puts the keys close together near the source, where the gain changes
    // fastest. A MaxDistance of 500 gives 13 keys here, from 0.1 to 409.6, and 15 with the two
    // ends.
    for (float d = 0.1f; d < MaxDistance; d *= 2.0f)
    {
        const float step = d / 10.0f;
        Keyframe key(d, gain(d));
        // The slopes on both sides are measured separately over a tenth of the distance, so a key
        // near the point where the gain meets a limit can keep a bend instead of being smoothed
        // over.
        key.inSlope = (gain(d) - gain(d - step)) / step;
        key.outSlope = (gain(d + step) - gain(d)) / step;
        rolloffCustomCurve.AddKey(key);
    }
    AddCurveKey(rolloffCustomCurve, MaxDistance, gain(MaxDistance));
}

// [Playback] -------------------------------------------------------------------------------------
void AudioSource::SetOutputAudioMixerGroup(const AudioMixerGroup* group)
{
    // A group without a mixer counts as no group, so the flag is set only together with a mixer.
    // RouteGroups applies the change at once if the groups exist; otherwise CreateGroups does so
    // later.
    m_HasOutputMixerGroup = group != nullptr && group->mixer != nullptr;
    m_OutputMixerGroup = m_HasOutputMixerGroup ? *group : AudioMixerGroup{};
    RouteGroups();
}

// Common gate for Play and PlayOneShot; on false the caller must start nothing. Missing or
// disabled audio is passed over silently, while a disabled source is reported.
bool AudioSource::PreparePlay()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return false;
    if (!IsActiveAndEnabled())
    {
        OLVEX_WARNING_OBJECT(GetInstanceID(), "Can not play a disabled audio source");
        return false;
    }
    // The groups must exist before a voice is made, since both callers put the new voice into the
    // dry group.
    CreateGroups();
    if (m_HasOutputMixerGroup && m_OutputMixerGroup.mixer != nullptr)
        m_OutputMixerGroup.mixer->Activate();
    return true;
}

void AudioSource::Play(double delay)
{
    if (!PreparePlay())
        return;
    AudioClip* clip = m_audioClip;
    if (clip != nullptr && clip->IsLoaded() == kSoundLoadNone)
        clip->LoadAudioData();
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        main->setChannelGroup(m_dryGroup);
        // A paused voice is resumed where it stood instead of being restarted, and the delay is
        // not used. The flag also covers a listener pause; ApplyPauseState works it out again, so
        // the voice stays silent while that pause lasts.
        if (main->paused)
        {
            ApplyParameters();
            m_Paused = false;
            ApplyPauseState();
            return;
        }
        // One-shots keep sounding through a restart. If there are none, this also takes the
        // filters off and removes the source from the manager, which is why attaching and
        // scheduling come further down.
        Stop(false);
    }
    if (clip != nullptr)
    {
        m_Channel = clip->CreateChannel(true, 0);
        SoundChannelInstance* created = m_Channel.GetInstance();
        if (created == nullptr)
            return;
        // The owner link is how RolloffCallback finds the source for a channel; without it the
        // callback answers 1, meaning no attenuation.
        created->owner = this;
    }
    else if (!PlayFirstFilter())
        return;
    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
        return;
    main->setChannelGroup(m_dryGroup);
    // This has to follow PlayFirstFilter, which sets m_PlayingDSP, so that the filter being played
    // as the voice is not also added as an effect.
    AttachFilterDSPs();
    ApplyParameters();
    m_Paused = false;
    // The start position is set before the source is handed over for scheduling.
    main->SetPositionPCM(m_StartSample);
    GetAudioManager().ScheduleSource(this, delay);
}

// Plays the first filter of the game object as the main voice when there is no clip. On success
// m_Channel, m_PlayingDSP and the filter's m_PlayingSource refer to one another, and Stop undoes
// these links.
bool AudioSource::PlayFirstFilter()
{
    std::vector<FMOD::DSP*> dsps;
    if (!CollectFilterDSPs(dsps, true))
        return false;
    FMOD::DSP* first = dsps.front();
    AudioCustomFilter* filter = nullptr;
    // The user data leads from the DSP back to its custom filter. A DSP without it cannot act as a
    // sound source here.
    if (first->getUserData((void**)&filter) != FMOD_OK || filter == nullptr)
    {
        GameObject* go = GetGameObjectPtr();
        OLVEX_WARNING("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource "
                      "(%s).",
                      go != nullptr ? go->GetObjectName() : "");
        return false;
    }
    if (filter->m_Listener != nullptr)
    {
        OLVEX_WARNING_OBJECT(GetInstanceID(), "%s", kFilterOwnedByListenerWarning);
        return false;
    }
    filter->m_PlayingSource = this;
    m_PlayingDSP = first;
    // An earlier play may have put this DSP into the wet group as an effect, so it leaves that
    // chain before being played as a voice.
    OLVEX_SOURCE_CHECK(m_PlayingDSP->remove());
    FMOD::System* system = GetAudioManager().GetFMODSystem();
    FMOD::Channel* fmodChannel = nullptr;
    // The channel starts paused, so its mode and frequency are set before anything is heard.
    const FMOD_RESULT result = system->playDSP(FMOD_CHANNEL_FREE, m_PlayingDSP, true, &fmodChannel);
    if (result != FMOD_OK)
    {
        if (result == FMOD_ERR_CHANNEL_ALLOC)
            OLVEX_WARNING_OBJECT(GetInstanceID(), "Ran out of virtual channels. Sound will not be played.");
        else
            OLVEX_ERROR_OBJECT(GetInstanceID(), "Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result));
        // Both links are taken back, so a failed play neither leaves the filter claimed by this
        // source nor makes AttachFilterDSPs skip it later.
        filter->m_PlayingSource = nullptr;
        m_PlayingDSP = nullptr;
        return false;
    }
    const FMOD_MODE mode = FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE;
    OLVEX_SOURCE_CHECK(fmodChannel->setMode (mode));
    int samplerate = 0;
    OLVEX_SOURCE_CHECK(GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL));
    // Running the channel at the mixer's output rate makes the filter produce one sample per
    // output sample at pitch 1.
    OLVEX_SOURCE_CHECK(fmodChannel->setFrequency(samplerate));
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
    {
        fmodChannel->stop();
        return false;
    }
    instance->SetFMODChannel(fmodChannel);
    instance->owner = this;
    return true;
}

bool AudioSource::CollectFilterDSPs(std::vector<FMOD::DSP*>& list, bool create)
{
    if (GameObject* go = GetGameObjectPtr())
        CollectGameObjectFilterDSPs(*go, create, list);
    return !list.empty();
}

// May be called any number of times: each DSP is removed before it is added, so it appears in the
// wet group once. Play, PlayOneShot and the component message all rely on this.
void AudioSource::AttachFilterDSPs()
{
    if (m_wetGroup == nullptr)
        return;
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(dsps, true);
    for (FMOD::DSP* dsp : dsps)
    {
        if (dsp == m_PlayingDSP)
            continue;
        OLVEX_SOURCE_CHECK(dsp->remove());
        OLVEX_SOURCE_CHECK(m_wetGroup->addDSP(dsp, 0));
    }
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (!PreparePlay())
        return;
    if (clip.IsLoaded() == kSoundLoadNone)
        clip.LoadAudioData();
    SoundChannel channel = clip.CreateChannel(true, 0);
    SoundChannelInstance* instance = channel.GetInstance();
    if (instance == nullptr)
        return;
    instance->flags |= 1;
    instance->volumeScale = volumeScale;
    instance->UpdateVolume();
    instance->SetLoop(false);
    instance->owner = this;
    AttachFilterDSPs();
    if (m_dryGroup != nullptr)
        instance->setChannelGroup(m_dryGroup);
    const FMOD_VECTOR position = ToFMOD(WorldPosition());
    instance->set3DAttributes(&position, nullptr);
    // The voice joins the list before ApplyParameters, because the setters reach one-shots only
    // through m_OneShots.
    m_OneShots.push_back(channel);
    ApplyParameters();
    Update3DChannel(channel);
    GetAudioManager().AddAudioSource(this);
    // The pause flag belongs to the whole source, so starting a one-shot also resumes a paused
    // main voice, unless the listener pause still holds it.
    m_Paused = false;
    ApplyPauseState();
}

void AudioSource::Stop(bool stopOneShots)
{
    m_StartDelaySet = false;
    m_EndDelaySet = false;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->Stop();
    m_Channel = SoundChannel();
    if (stopOneShots)
    {
        // Each end re-enters OnChannelDestroyed, which edits the list: stop from a copy.
        const std::vector<SoundChannel> stopList(m_OneShots);
        for (const SoundChannel& channel : stopList)
            if (SoundChannelInstance* instance = channel.GetInstance())
                instance->Stop();
    }
    // Returns the filter that was playing as the voice. Clearing both links lets it be attached as
    // an ordinary effect or played again.
    if (m_PlayingDSP != nullptr)
    {
        OLVEX_SOURCE_CHECK(m_PlayingDSP->remove());
        AudioCustomFilter* filter = nullptr;
        if (OLVEX_SOURCE_CHECK(m_PlayingDSP->getUserData((void**)&filter)) && filter != nullptr)
            filter->m_PlayingSource = nullptr;
        m_PlayingDSP = nullptr;
    }
    // Remaining one-shots still run through the filters in the wet group and still need the
    // manager's updates, so both are kept until no one-shot is left. After a full stop the list is
    // empty because each ending voice erased itself.
    if (m_OneShots.empty())
    {
        std::vector<FMOD::DSP*> dsps;
        // Passing false collects without asking for new DSPs, as there is no point in building
        // filters only to remove them.
        CollectFilterDSPs(dsps, false);
        for (FMOD::DSP* dsp : dsps)
            OLVEX_SOURCE_CHECK(dsp->remove());
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveAudioSource(this);
    }
}

// Only the main voice counts; a source with nothing but one-shots running answers false.
bool AudioSource::IsPlaying() const
{
    bool playing = false;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        if (main->isPlaying(&playing) == FMOD_OK && playing)
            return true;
    return false;
}

// Can be called before every play: existing groups and an existing spatializer are kept, and only
// what is absent is created.
void AudioSource::CreateGroups()
{
    AudioManager& manager = GetAudioManager();
    FMOD::System* system = manager.GetFMODSystem();
    if (system == nullptr)
        return;
    if (m_dryGroup == nullptr)
        OLVEX_SOURCE_CHECK(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcDryGroup", &m_dryGroup));
    if (m_wetGroup == nullptr)
        OLVEX_SOURCE_CHECK(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcWetGroup", &m_wetGroup));
    if (!Spatialize)
    {
        // The data belongs to the DSP instance, so the pointer is dropped together with it.
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP != nullptr)
            OLVEX_SOURCE_CHECK(m_SpatializerDSP->release());
        m_SpatializerDSP = nullptr;
    }
    else if (m_SpatializerDSP == nullptr)
    {
        AudioPluginHolder* plugin = manager.FindSpatializerPlugin();
        if (plugin != nullptr)
        {
            m_SpatializerDSP = plugin->CreateDSP(system, nullptr, nullptr, &m_SpatializerData);
            // On the dry group the spatializer processes the main voice and the one-shots
            // together, ahead of the filters in the wet group.
            if (m_SpatializerDSP != nullptr && m_dryGroup != nullptr)
                OLVEX_SOURCE_CHECK(m_dryGroup->addDSP(m_SpatializerDSP, 0));
        }
        else
            OLVEX_WARNING("Failed to initialize spatializer. No plugin has been selected. Please check that the project "
                          "audio settings and the plugin importer settings have been set up correctly.");
    }
    RouteGroups();
    // Runs after the spatializer is in place, so voices that are already live fill in its blend,
    // pan and matrices right away.
    Update3DChannels();
}

// Links the voices as dry group into wet group into an outer parent, with the filters acting in
// the wet group. A group is only moved when its parent differs, so repeated calls leave a correct
// chain untouched.
void AudioSource::RouteGroups()
{
    if (m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    AudioManager& manager = GetAudioManager();
    FMOD::ChannelGroup* mixerGroup = nullptr;
    if (m_HasOutputMixerGroup && m_OutputMixerGroup.mixer != nullptr)
        mixerGroup = m_OutputMixerGroup.mixer->GetGroupChannelGroup(m_OutputMixerGroup.guid);
    // An output mixer group takes precedence. Otherwise BypassListenerEffects chooses between the
    // NoFX and FX groups, and m_RouteToIgnoreVolumeGroup picks the volume variant of that choice.
    FMOD::ChannelGroup* newParentGroup =
        mixerGroup != nullptr ? mixerGroup
        : BypassListenerEffects
            ? (m_RouteToIgnoreVolumeGroup ? manager.GetChannelGroup_NoFX_IgnoreVolume() : manager.GetChannelGroup_NoFX_UseVolume())
            : (m_RouteToIgnoreVolumeGroup ? manager.GetChannelGroup_FX_IgnoreVolume() : manager.GetChannelGroup_FX_UseVolume());
    if (newParentGroup == nullptr)
        return;
    FMOD::ChannelGroup* parentGroup = nullptr;
    // The dry group goes straight to the outer parent and so skips the filters. The wet group
    // stays linked where it was, ready for when the bypass ends.
    if (BypassEffects)
    {
        OLVEX_SOURCE_CHECK(m_dryGroup->getParentGroup(&parentGroup));
        if (parentGroup != newParentGroup)
            OLVEX_SOURCE_CHECK(newParentGroup->addGroup(m_dryGroup));
        return;
    }
    OLVEX_SOURCE_CHECK(m_dryGroup->getParentGroup(&parentGroup));
    if (parentGroup != m_wetGroup)
        OLVEX_SOURCE_CHECK(m_wetGroup->addGroup(m_dryGroup));
    OLVEX_SOURCE_CHECK(m_wetGroup->getParentGroup(&parentGroup));
    if (parentGroup != newParentGroup)
        OLVEX_SOURCE_CHECK(newParentGroup->addGroup(m_wetGroup));
}

// Pushes every stored setting to the live voices by giving each setter its own value.
// SetMinDistance precedes SetMaxDistance, which raises the maximum to the new minimum, and
// SetVolume follows the 3D update, because with a spatializer it reads the blend written there.
void AudioSource::ApplyParameters()
{
    RouteGroups();
    SetDopplerLevel(DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(Priority);
    SetMinDistance(MinDistance);
    SetMaxDistance(MaxDistance);
    Pan2D = std::clamp(Pan2D, -1.0f, 1.0f);
    Update3DChannels();
    SetVolume(m_Volume);
    SetLoop(Loop);
    SetMute(Mute);
}

void AudioSource::ApplyPauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    const bool paused = manager->IsPaused(m_PlaysThroughListenerPause);
    // A pause can begin at clock 0 (before anything was mixed), so "paused" is its own flag.
    if (paused && !m_PauseStarted)
    {
        m_PauseStartDSPClock = manager->GetDSPClock();
        m_PauseStarted = true;
    }
    else if (!paused && m_PauseStarted)
    {
        // The DSP clock keeps running during a pause, so scheduled times move by its length. A
        // pause from clock 48000 to 144000 shifts a start planned for 96000 to 192000.
        if (m_StartDelaySet || m_EndDelaySet)
            ShiftScheduledDelays(manager->GetDSPClock() - m_PauseStartDSPClock);
        m_PauseStartDSPClock = 0;
        m_PauseStarted = false;
    }
    ForEachChannel([&](SoundChannelInstance& channel, bool) {
        // A voice is held by either cause, the listener pause or the source's own, and runs only
        // when both are off.
        channel.paused = paused || m_Paused;
        channel.UpdatePauseState();
    });
}

void AudioSource::ShiftScheduledDelays(uint64_t clocks)
{
    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
        return;
    auto shift = [&](FMOD_DELAYTYPE type) {
        unsigned int hi = 0, lo = 0;
        main->getDelay(type, &hi, &lo);
        // The two halves are joined before adding, so a carry reaches the high word: hi 0, lo
        // 0xFFFFFF00 plus 0x200 clocks becomes hi 1, lo 0x100.
        const uint64_t moved = (((uint64_t)hi << 32) | lo) + clocks;
        main->setDelay(type, (unsigned int)(moved >> 32), (unsigned int)moved);
    };
    if (m_StartDelaySet)
        shift(FMOD_DELAYTYPE_DSPCLOCK_START);
    if (m_EndDelaySet)
        shift(FMOD_DELAYTYPE_DSPCLOCK_END);
}

void AudioSource::ApplyScheduledDelay(uint64_t now, int sampleRate)
{
    SoundChannelInstance* main = m_Channel.GetInstance();
    // A delay of exactly zero leaves the channel without a start time and the flag unset, so a
    // later pause has nothing to shift.
    if (m_ScheduledDelay == 0.0 || main == nullptr)
        return;
    const uint64_t start = GetAudioManager().ScheduledStartTick(m_ScheduledDelay, now, sampleRate);
    main->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, (unsigned int)(start >> 32), (unsigned int)start);
    m_StartDelaySet = true;
}

// Drops the handle of a voice that is ending, including when Stop itself caused the end. Voices
// are matched by pointer, so the handle must still resolve to the instance while this runs.
void AudioSource::OnChannelDestroyed(SoundChannelInstance* instance)
{
    if (m_Channel.GetInstance() == instance)
    {
        m_Channel = SoundChannel();
        m_StartDelaySet = false;
        m_EndDelaySet = false;
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->UnscheduleSource(this);
        return;
    }
    std::erase_if(m_OneShots, [&](const SoundChannel& channel) { return channel.GetInstance() == instance; });
}

// Voices end first, then the DSPs go, and the groups they were attached to last. All pointers are
// nulled, so CreateGroups can start afresh and a second call releases nothing twice.
void AudioSource::ReleaseFMODObjects()
{
    Stop(true);
    if (GameObject* go = GetGameObjectPtr())
        ReleaseGameObjectFilterDSPs(*go);
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        OLVEX_SOURCE_CHECK(m_SpatializerDSP->release());
    m_SpatializerDSP = nullptr;
    if (m_dryGroup != nullptr)
        OLVEX_SOURCE_CHECK(m_dryGroup->release());
    if (m_wetGroup != nullptr)
        OLVEX_SOURCE_CHECK(m_wetGroup->release());
    m_dryGroup = nullptr;
    m_wetGroup = nullptr;
}

// [3D] -------------------------------------------------------------------------------------------
Vector3f AudioSource::WorldPosition() const
{
    GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? static_cast<Transform*>(go->FindComponentDerivedFrom(kClassID_Transform)) : nullptr;
    return transform != nullptr ? transform->GetWorldPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

float AudioSource::DistanceToListener(const Vector3f& position) const
{
    const AudioManager* manager = GetAudioManagerPtr();
    const AudioListener* listener = manager != nullptr ? manager->GetAudioListener() : nullptr;
    // Without a listener the source counts as being at distance 0, the loud end of the built-in
    // distance laws.
    if (listener == nullptr)
        return 0.0f;
    const Vector3f d = position - listener->GetPreviousPosition();
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

void AudioSource::Update3DChannels()
{
    for (const SoundChannel& channel : std::vector<SoundChannel>(m_OneShots))
        if (!channel.IsNull())
            Update3DChannel(channel);
    if (!m_Channel.IsNull())
        Update3DChannel(m_Channel);
}

void AudioSource::Update3DChannel(const SoundChannel& channel)
{
    SoundChannelInstance* instance = channel.GetInstance();
    bool playing = false;
    // An invalid handle means FMOD no longer has this channel, so nothing can be set on it. A
    // channel that is merely not playing is still updated.
    if (instance == nullptr || instance->isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
        return;
    const Vector3f position = WorldPosition();
    Vector3f velocity;
    const IPhysics* physics = PhysicsInterface();
    const GameObject* gameObject = GetGameObjectPtr();
    // A rigidbody supplies the exact velocity at the source's position. Otherwise it is the
    // distance moved times the inverse frame time: 0.2 units at 50 steps per second gives 10 units
    // per second. Without a time manager it is zero.
    if (physics == nullptr || gameObject == nullptr ||
        !physics->GetRigidbodyPointVelocity(*gameObject, position, velocity))
    {
        const TimeManager* time = TimeManagerInstance();
        const float inverseDelta = time != nullptr ? time->GetInverseDeltaTime() : 0.0f;
        velocity = (position - m_PreviousPosition) * inverseDelta;
    }
    const FMOD_VECTOR fmodPosition = ToFMOD(position), fmodVelocity = ToFMOD(velocity);
    instance->set3DAttributes(&fmodPosition, &fmodVelocity);
    const float distance = DistanceToListener(position);
    ApplySpatialBlendSpreadPan(channel, distance);
    ApplyReverbZoneMix(channel, distance);
    UpdateSpatializerMatrices();
    // Stored only after the velocity has been worked out from the old value.
    m_PreviousPosition = position;
    // Distance and blend may just have changed, and with a spatializer both are part of the
    // applied volume.
    SetVolume(m_Volume);
}

// Samples at the fraction of MaxDistance: distance 125 with a maximum of 500 reads the curve at
// 0.25. A single key is a constant, the first key also serves when MaxDistance is 0, and an empty
// curve gives 0. The curve is not const because sampling writes its cache.
float AudioSource::CurveLookup(AnimationCurve& curve, float distance) const
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    if (MaxDistance > 0.0f && curve.GetKeyCount() != 1)
        return curve.SampleAt(distance / MaxDistance);
    return curve.GetKey(0).value;
}

float AudioSource::EvaluateRolloff(float distance) const
{
    const float min = MinDistance, max = MaxDistance;
    float result = 1.0f;
    switch (rolloffMode)
    {
    case 0:
    {
        const AudioManager* manager = GetAudioManagerPtr();
        const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
        // The scale stretches only the part beyond MinDistance. With minimum 1, distance 5 and
        // scale 2 the distance becomes 9, and the gain falls from 0.2 to about 0.11.
        if (scale != 1.0f && min < distance)
            distance = min + scale * (distance - min);
        // Inside MinDistance the quotient exceeds 1 and the final clamp holds it there. The lower
        // bound on the divisor prevents a division by zero at the listener, and a MinDistance of 0
        // gives silence at every distance.
        result = min / std::max(distance, 0.000001f);
        break;
    }
    // With minimum 10 and maximum 110, distance 35 gives 75 / 100 = 0.75. Beyond the maximum the
    // value turns negative and the final clamp makes it 0.
    case 1: result = max - min > 0.0f ? (max - distance) / (max - min) : 1.0f; break;
    case 2:
        // Evaluating writes the curve's cache, which is the source's own.
        result = max > 0.0f ? const_cast<AnimationCurve&>(rolloffCustomCurve).SampleAt(distance / max) : 1.0f;
        break;
    default: break;
    }
    return std::clamp(result, 0.0f, 1.0f);
}

// The source's own rolloff is always computed first. It is passed to the spatializer's callback as
// input and remains the answer if there is no callback, no state, or a non-zero return.
float AudioSource::GetDistanceAttenuation() const
{
    const float distance = DistanceToListener(WorldPosition());
    const float attenuation = EvaluateRolloff(distance);
    if (m_SpatializerDSP == nullptr || m_SpatializerData == nullptr ||
        m_SpatializerData->distanceAttenuationCallback == nullptr)
        return attenuation;
    void* state = nullptr;
    if (m_SpatializerDSP->getUserData(&state) != FMOD_OK || state == nullptr)
        return attenuation;
    auto callback = reinterpret_cast<AudioDistanceAttenuationCallback>(m_SpatializerData->distanceAttenuationCallback);
    float result = 0.0f;
    return callback(static_cast<AudioEffectState*>(state), &result, distance, attenuation) == 0 ? result : attenuation;
}

void AudioSource::UpdateSpatializerMatrices()
{
    if (m_SpatializerDSP == nullptr || m_SpatializerData == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->FindComponentDerivedFrom(kClassID_Transform)) : nullptr;
    if (transform == nullptr)
        return;
    const Matrix4x4f source = transform->GetLocalToWorldMatrix();
    std::copy(source.m_Data, source.m_Data + 16, m_SpatializerData->sourceMatrix);
    const AudioManager* manager = GetAudioManagerPtr();
    const AudioListener* listener = manager != nullptr ? manager->GetAudioListener() : nullptr;
    // Both slots are always written: without a listener the source's matrix goes into the listener
    // slot as well.
    const Matrix4x4f& view = listener != nullptr ? listener->GetWorldToLocal() : source;
    std::copy(view.m_Data, view.m_Data + 16, m_SpatializerData->listenerMatrix);
}

// FMOD's distance argument is ignored; the source measures the distance itself, so this path and
// SetVolume use the same law. A channel without an owner, or with one that is not an AudioSource,
// is left unattenuated.
float AudioSource::RolloffCallback(FMOD_CHANNEL* channel, float)
{
    SoundChannelInstance* instance = SoundChannelInstance::FromFMODChannel((FMOD::Channel*)channel);
    if (instance == nullptr || instance->owner == nullptr)
        return 1.0f;
    const AudioSource* source = dynamic_cast<const AudioSource*>(instance->owner);
    return source != nullptr ? source->GetDistanceAttenuation() : 1.0f;
}

// Maps the curve's 0 to 1 onto a full circle, so 0.25 becomes 90 degrees; values outside are held
// at the ends.
float AudioSource::SpreadDegreesForValue(float value)
{
    if (value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 360.0f;
    return value * 360.0f;
}

// Converts a linear level to hundredths of a decibel. Level 1 gives 0, 0.5 gives -602 and 0 gives
// -10000, which is silence. Above 1 the scale is linear, so the top level of 1.1 gives a boost of
// 1000.
int AudioSource::ReverbRoomForLevel(float level)
{
    if (level > 1.0f)
        return (int)((level - 1.0f) * 10000.0f);
    if (level > 0.0f)
        return (int)(2000.0f * std::log10(level));
    return -10000;
}

void AudioSource::ApplySpatialBlendSpreadPan(const SoundChannel& channel, float distance)
{
    SoundChannelInstance* instance = channel.GetInstance();
    const float spatialBlendLevel = std::clamp(CurveLookup(panLevelCustomCurve, distance), 0.0f, 1.0f);
    const float spread = SpreadDegreesForValue(CurveLookup(spreadCustomCurve, distance));
    const float stereoPan = std::clamp(Pan2D, -1.0f, 1.0f);
    // The plugin does the positioning, so the channel itself is made plain 2D: no 3D panning and a
    // centred pan. FMOD's own distance attenuation drops out with it, which is why SetVolume
    // blends it in. The real values go to the plugin through its data record below.
    if (m_SpatializerDSP != nullptr)
    {
        OLVEX_SOURCE_CHECK(instance->set3DPanLevel (0.0f));
        OLVEX_SOURCE_CHECK(instance->set3DSpread (180.0f));
        OLVEX_SOURCE_CHECK(instance->setPan (0.0f));
    }
    else
    {
        OLVEX_SOURCE_CHECK(instance->set3DPanLevel (spatialBlendLevel));
        OLVEX_SOURCE_CHECK(instance->set3DSpread (spread));
        OLVEX_SOURCE_CHECK(instance->setPan (stereoPan));
    }
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->spatialBlend = spatialBlendLevel;
        m_SpatializerData->spread = spread;
        m_SpatializerData->stereoPan = stereoPan;
    }
}

void AudioSource::ApplyReverbZoneMix(const SoundChannel& channel, float distance)
{
    SoundChannelInstance* instance = channel.GetInstance();
    // Bypassing reverb zones is level 0, which becomes a Room of -10000 and so mutes the send.
    const float level = BypassReverbZones ? 0.0f : std::clamp(CurveLookup(reverbZoneMixCustomCurve, distance), 0.0f, 1.1f);
    FMOD_REVERB_CHANNELPROPERTIES props{};
    // The current properties are read first, so that writing them back changes only Room.
    OLVEX_SOURCE_CHECK(instance->getReverbProperties(&props));
    props.Room = ReverbRoomForLevel(level);
    OLVEX_SOURCE_CHECK(instance->setReverbProperties(&props));
    if (m_SpatializerData != nullptr)
        m_SpatializerData->reverbZoneMix = level;
}

void PublishAudioSourceClasses()
{
    // The class initializer handed over here is what registers the handler for added components.
    PublishClassCallbacks(kClassID_AudioSource, &ProduceObject<AudioSource>, sizeof(AudioSource), nullptr,
                          &InitializeAudioSourceClass, nullptr);
}
