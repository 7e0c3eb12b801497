/*
 * Ties a mixer description to a runtime that is built on demand. Nearly every operation first
 * checks that the sound system is up and then calls Ready, so a released runtime comes back on the
 * next use. Output goes to another mixer's group or to the manager's own group.
 */
#include "Runtime/Audio/mixer/AudioMixer.h"

#include "Runtime/Audio/AudioManagers.h"
#include "Services/Logging/Logging.h"

namespace
{
bool MixerAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr;
}
} // namespace

AudioMixer::~AudioMixer()
{
    // The manager may already be gone at shutdown. Removal comes first, while the runtime's
    // channel groups still exist.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioMixer(this);
    ReleaseRuntime();
}

bool AudioMixer::EnsureRuntime()
{
    if (MixerAudioDisabled())
        return false;
    if (m_Runtime != nullptr)
        return true;
    AudioManager& manager = GetAudioManager();
    m_Runtime = AudioMixerRuntime::Create(m_Constant, manager.GetFMODSystem(), m_StartSnapshot, m_EnableSuspend);
    if (m_Runtime == nullptr)
        return false;
    // Mute flags must be set before routing, because GetGroupChannelGroup picks the mute group by
    // them. m_Runtime is already set here, so routing calls that return to this mixer find it
    // ready.
    m_Runtime->ApplyMuteSolo();
    manager.UpdateAllRouting();
    m_Runtime->ApplyEffectBypass();
    return true;
}

bool AudioMixer::Ready()
{
    if (EnsureRuntime())
        return true;
    OLVEX_ERROR("Mixer is not initialized");
    return false;
}

FMOD::ChannelGroup* AudioMixer::GetGroupChannelGroup(const AudioMixerGUID& guid)
{
    if (MixerAudioDisabled() || !Ready())
        return nullptr;
    return m_Runtime->GetGroupChannelGroup(guid);
}

void AudioMixer::ConnectOutput()
{
    if (MixerAudioDisabled() || !Ready())
        return;
    FMOD::ChannelGroup* target = GetAudioManager().GetChannelGroup_FX_UseVolume();
    if (m_OutputGroup.mixer != nullptr)
    {
        // A mixer named as its own output is refused here, since its master cannot hang below
        // itself.
        FMOD::ChannelGroup* group =
            m_OutputGroup.mixer != this ? m_OutputGroup.mixer->GetGroupChannelGroup(m_OutputGroup.guid) : nullptr;
        if (group != nullptr)
            target = group;
        else
            OLVEX_ERROR("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", m_Name.c_str());
    }
    m_Runtime->ConnectOutput(target);
}

void AudioMixer::Activate()
{
    // The chain is bounded: a cycle of outputs in the description ends here too.
    AudioMixer* mixer = this;
    for (int depth = 0; mixer != nullptr && depth < 64; ++depth)
    {
        if (MixerAudioDisabled() || !mixer->Ready())
            return;
        mixer->m_Runtime->SetSuspended(false);
        mixer = mixer->m_OutputGroup.mixer;
    }
}

void AudioMixer::Update(float deltaTime)
{
    if (MixerAudioDisabled() || !Ready())
        return;
    // This turns decibels into a power, to match the squared level the runtime tracks: -80 gives
    // about 0.00000001. With suspension off the threshold is 0.
    const float threshold = m_EnableSuspend ? Pow2Approx(3.322996f * 0.1f * m_SuspendThreshold) : 0.0f;
    m_Runtime->Update(deltaTime, threshold);
}

void AudioMixer::ReleaseRuntime()
{
    if (m_Runtime != nullptr)
        m_Runtime->Release();
    m_Runtime.reset();
}
