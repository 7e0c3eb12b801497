// Sounds and voices. Index:
//   [Checks]      main-thread check, user-data tags
//   [Handles]     SoundHandle, SoundChannel
//   [Voices]      SoundChannelInstance: buffered setters, the apply order, END
//   [Sounds]      SoundHandle::Instance: load states, channel requests, disposal
//   [Manager]     SoundManager: sharing, creation, the per-frame update, flushing

#include "Runtime/Audio/sound/SoundManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/Hashes.h"

#include <algorithm>
#include <cstring>

// [Checks] ---------------------------------------------------------------------------------------
void CheckMainThread(const char* functionText)
{
    // Logging alone would let the caller go on to touch unlocked lists and reference counts, so a
    // call from another thread ends the process here.
    if (IsMainThread())
        return;
    OLVEX_ERROR("Function %s may only be called from main thread!", functionText);
    __builtin_trap();
}

namespace
{
// The type texts are fixed, not compiler-generated, so the tags are the same in every build.
const char kChannelTypeText[] = "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
const char kSoundTypeText[] = "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";

// Hashes the characters without the terminating zero. A tag lets code that gets a bare user-data
// pointer from FMOD tell a voice's record from a sound's before it casts the object.
uint32_t TagOf(const char* text)
{
    return Crc32End(Crc32Update(Crc32Begin(), text, std::strlen(text)));
}
uint32_t ChannelTag()
{
    // Computed on the first call and kept, so checking a tag in a channel callback costs one
    // comparison.
    static const uint32_t tag = TagOf(kChannelTypeText);
    return tag;
}
uint32_t SoundTag()
{
    static const uint32_t tag = TagOf(kSoundTypeText);
    return tag;
}

template <class T>
void Erase(std::vector<T*>& list, T* item)
{
    // Removes every occurrence and does nothing when the item is not there, so callers need not
    // know whether the object is listed. It changes the vector, which is why loops that may end up
    // here walk a copy.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

template <class T>
typename WeakPtr<T>::SharedData* NewShared(T* object)
{
    // The object that calls this owns one reference to the record and gives it back when it is
    // destroyed or disposed. Handles add theirs on top, so a count of 1 means that no handle is
    // left.
    return OLVEX_NEW(typename WeakPtr<T>::SharedData, kMemAudio)(object);
}
} // namespace

// [Handles] --------------------------------------------------------------------------------------
SoundHandle::SoundHandle(Instance* instance)
{
    // An instance that has been through Dispose has no shared record any more, so a handle made
    // from it is empty instead of reviving it.
    if (instance != nullptr && instance->m_Shared != nullptr)
    {
        m_Shared = instance->m_Shared;
        m_Shared->AddRef();
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Shared(other.m_Shared)
{
    if (m_Shared != nullptr)
        m_Shared->AddRef();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // Two handles on the same record need no work. Leaving early also keeps self-assignment from
    // dropping the last reference and so disposing the sound.
    if (other.m_Shared == m_Shared)
        return *this;
    // The new reference is taken before the old one is dropped, because Drop can run disposal code
    // and the incoming record has to be held by then.
    if (other.m_Shared != nullptr)
        other.m_Shared->AddRef();
    Drop();
    m_Shared = other.m_Shared;
    return *this;
}

SoundHandle::~SoundHandle() { Drop(); }

// Gives up the reference and then lets the sound decide whether it is still wanted. This is how an
// unused sound gets disposed: nobody has to ask for it.
void SoundHandle::Drop()
{
    // The member is cleared first, so that anything that looks at this handle during the release
    // finds it empty.
    WeakPtr<Instance>::SharedData* shared = m_Shared;
    m_Shared = nullptr;
    if (shared == nullptr)
        return;
    // The instance is read out before Release, since Release may free the record. It is null when
    // the sound was already disposed, and then only the count matters.
    Instance* instance = shared->Get();
    shared->Release(kMemAudio);
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

// Answers null both for an empty handle and for one whose sound was disposed, since disposal
// clears the shared record that the handles read. Callers have to test the result.
SoundHandle::Instance* SoundHandle::GetInstance() const { return m_Shared != nullptr ? m_Shared->Get() : nullptr; }

SoundHandle::Instance* SoundHandle::operator->() const
{
    CheckMainThread("SoundHandle::Instance *SoundHandle::operator->() const");
    return GetInstance();
}

// May change this handle: a sound with one instance per channel redirects it to the sibling that
// really plays. An empty handle or a failed load gives an empty channel.
SoundChannel SoundHandle::CreateChannel(bool paused)
{
    CheckMainThread("SoundChannel SoundHandle::CreateChannel(bool)");
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == kSoundLoadFailed)
        return SoundChannel();
    return instance->CreateChannel(*this, paused);
}

SoundChannel::SoundChannel(SoundChannelInstance* instance)
{
    if (instance != nullptr && instance->m_Shared != nullptr)
    {
        m_Shared = instance->m_Shared;
        m_Shared->AddRef();
    }
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_Shared(other.m_Shared)
{
    if (m_Shared != nullptr)
        m_Shared->AddRef();
}

// Unlike the sound's handle, dropping a channel handle never stops or deletes the voice. A voice
// that plays on goes at its END callback.
SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    if (other.m_Shared == m_Shared)
        return *this;
    if (other.m_Shared != nullptr)
        other.m_Shared->AddRef();
    if (m_Shared != nullptr)
        m_Shared->Release(kMemAudio);
    m_Shared = other.m_Shared;
    return *this;
}

SoundChannel::~SoundChannel()
{
    if (m_Shared != nullptr)
        m_Shared->Release(kMemAudio);
}

SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    // Nothing is played here. The voice joins the manager's list of all channels but not the
    // sound's own lists, so it only buffers settings until SetFMODChannel gives it a channel.
    return SoundChannel(OLVEX_NEW(SoundChannelInstance, kMemAudio)(sound, paused));
}

SoundChannelInstance* SoundChannel::GetInstance() const { return m_Shared != nullptr ? m_Shared->Get() : nullptr; }

SoundChannelInstance* SoundChannel::operator->() const
{
    CheckMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    return GetInstance();
}

// [Voices] ---------------------------------------------------------------------------------------
SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool pausedAtStart) : m_Sound(sound)
{
    // With both masks zero nothing counts as set, and a value read back before any setter ran,
    // such as a delay, is 0.
    std::memset(&m_Buffer, 0, sizeof(m_Buffer));
    m_UserData = SoundUserDataGeneric{ChannelTag(), this, kChannelTypeText};
    paused = pausedAtStart;
    m_Shared = NewShared(this);
    if (SoundManager* manager = GetSoundManager())
        manager->m_AllChannels.push_back(this);
}

// Takes the voice out of everything that points at it: the owner, the sound's two lists, the
// manager's list and the outstanding channel handles, which resolve to null from here on.
SoundChannelInstance::~SoundChannelInstance()
{
    if (owner != nullptr)
        owner->OnChannelDestroyed(this);
    // Null when the sound was disposed first. Its lists are then left as they are, and
    // DestroyInstance copes by walking a copy in which each voice comes up once.
    if (SoundHandle::Instance* sound = m_Sound.GetInstance())
    {
        Erase(sound->m_Channels, this);
        Erase(sound->m_Pending, this);
    }
    if (SoundManager* manager = GetSoundManager())
        Erase(manager->m_AllChannels, this);
    m_Shared->Clear();
    m_Shared->Release(kMemAudio);
    m_Shared = nullptr;
    // The sound is let go last, because dropping the final handle can put it on the disposed list,
    // and by then this voice must be out of its lists.
    m_Sound.Release();
}

// Each setter: applied at once with a channel, else buffered with its dirty bits.
#define OLVEX_BUFFERED_SET(maskField, bits, store, call)                                                       \
    store;                                                                                                       \
    if (m_FMODChannel == nullptr)                                                                                \
    {                                                                                                            \
        m_Buffer.maskField |= (bits);                                                                            \
        m_Buffer.maskB |= kParamBuffered;                                                                        \
        return FMOD_OK;                                                                                          \
    }                                                                                                            \
    m_Buffer.maskField &= (uint16_t) ~(bits);                                                                    \
    {                                                                                                            \
        const FMOD_RESULT result_ = call;                                                                        \
        CheckFMODCall(result_, __FILE__, __LINE__, #call);                                                       \
        return result_;                                                                                          \
    }

FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    // A null vector means "leave as it is": it is neither stored nor marked, and a live channel
    // gets the null passed on. A position alone therefore keeps the velocity stored before.
    uint16_t bits = 0;
    if (pos != nullptr)
        m_Buffer.pos = *pos, bits |= kParamPosition;
    if (vel != nullptr)
        m_Buffer.vel = *vel, bits |= kParamVelocity;
    OLVEX_BUFFERED_SET(maskA, bits, (void)0, m_FMODChannel->set3DAttributes(pos, vel));
}

FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float dopplerlevel)
{
    OLVEX_BUFFERED_SET(maskA, kParamDopplerLevel, m_Buffer.dopplerlevel = dopplerlevel,
                       m_FMODChannel->set3DDopplerLevel(dopplerlevel));
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDist, float maxDist)
{
    m_Buffer.minDist = minDist;
    m_Buffer.maxDist = maxDist;
    // A live channel gets a minimum of at least 0 and a maximum no smaller than the minimum: -1
    // and -5 become 0 and 0, while 10 and 5 become 10 and 10. Written as a comparison, the first
    // step also turns a NaN into 0.
    minDist = minDist > 0.0f ? minDist : 0.0f;
    maxDist = std::max(minDist, maxDist);
    OLVEX_BUFFERED_SET(maskA, kParamMinDistance | kParamMaxDistance, (void)0,
                       m_FMODChannel->set3DMinMaxDistance(minDist, maxDist));
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float panlevel)
{
    m_Buffer.panlevel = panlevel;
    panlevel = std::clamp(panlevel, 0.0f, 1.0f);
    OLVEX_BUFFERED_SET(maskA, kParamPanLevel, (void)0, m_FMODChannel->set3DPanLevel(panlevel));
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float spread)
{
    m_Buffer.spread = spread;
    spread = std::clamp(spread, 0.0f, 360.0f);
    OLVEX_BUFFERED_SET(maskA, kParamSpread, (void)0, m_FMODChannel->set3DSpread(spread));
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    OLVEX_BUFFERED_SET(maskA, kParamChannelGroup, m_Buffer.group = group, m_FMODChannel->setChannelGroup(group));
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    // The type indexes the delay arrays and chooses the dirty bits, so it is checked before
    // anything is stored. Only the three DSP clock delays pass; another type changes nothing.
    if (delaytype < FMOD_DELAYTYPE_DSPCLOCK_START || delaytype > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    m_Buffer.delayhi[delaytype] = delayhi;
    m_Buffer.delaylo[delaytype] = delaylo;
    OLVEX_BUFFERED_SET(maskB, DelayBits(delaytype), (void)0, m_FMODChannel->setDelay(delaytype, delayhi, delaylo));
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    OLVEX_BUFFERED_SET(maskB, kParamMute, m_Buffer.mute = mute, m_FMODChannel->setMute(mute));
}

FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    OLVEX_BUFFERED_SET(maskB, kParamPan, m_Buffer.pan = pan, m_FMODChannel->setPan(pan));
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    OLVEX_BUFFERED_SET(maskB, kParamPriority, m_Buffer.priority = priority, m_FMODChannel->setPriority(priority));
}

FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    // The structure is copied into the buffer, so null has to be turned away before the store. The
    // caller may free its own copy as soon as this returns.
    if (reverbproperties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_BUFFERED_SET(maskB, kParamReverb, m_Buffer.reverbproperties = *reverbproperties,
                       m_FMODChannel->setReverbProperties(reverbproperties));
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    // Looping is a mode flag to FMOD, not a setting of its own, so on a live channel the bool
    // becomes one of the two loop modes.
    OLVEX_BUFFERED_SET(maskB, kParamLoop, m_Buffer.loop = loop,
                       m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF));
}

// The buffered copy is written first, so a voice without a channel still answers with what was
// last set. With a channel, FMOD's answer then goes over it.
FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    if (reverbproperties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *reverbproperties = m_Buffer.reverbproperties;
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    const FMOD_RESULT result = m_FMODChannel->getReverbProperties(reverbproperties);
    OLVEX_FMOD_CHECK(result);
    return result;
}

// Answers from the buffer alone and never asks the channel. The setter stores its values whether
// or not there is a channel, so this is the last delay requested. Either pointer may be null.
FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo)
{
    if (type < FMOD_DELAYTYPE_DSPCLOCK_START || type > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    if (hi != nullptr)
        *hi = m_Buffer.delayhi[type];
    if (lo != nullptr)
        *lo = m_Buffer.delaylo[type];
    return FMOD_OK;
}

// A voice that still waits for its sound has no channel and reports false with FMOD_OK, so false
// does not mean that it has finished. A failing query is returned without a console message.
FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    *playing = false;
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    const FMOD_RESULT result = m_FMODChannel->isPlaying(playing);
    return result;
}

// Written out instead of using the setter macro because of one more case: a stream that is still
// seeking refuses the position, and the request then has to stay marked although a channel exists.
FMOD_RESULT SoundChannelInstance::SetPositionPCM(uint32_t position)
{
    m_Buffer.position_pcm = position;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.maskB |= kParamPositionPCM | kParamBuffered;
        return FMOD_OK;
    }
    const FMOD_RESULT result = m_FMODChannel->setPosition(position, FMOD_TIMEUNIT_PCM);
    if (result == FMOD_ERR_NOTREADY)
    {
        // Retried every frame until the sound system takes it.
        m_Buffer.maskB |= kParamPositionPCM | kParamBuffered;
        return FMOD_OK;
    }
    // Clearing the bit matters after a newer position succeeds, since Update would otherwise seek
    // again to a request that has already been met.
    m_Buffer.maskB &= (uint16_t)~kParamPositionPCM;
    CheckFMODCall(result, __FILE__, __LINE__, "m_FMODChannel->setPosition(position, FMOD_TIMEUNIT_PCM)");
    return result;
}

// Sends the marked settings to a channel that has just started paused, and clears their bits as it
// goes. The values themselves stay in the buffer for the getters.
void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    // kParamBuffered sums up both masks: each setter raises it when it buffers, so one test is
    // enough to skip a voice on which nothing was set.
    if (!(maskB & kParamBuffered))
        return;
    maskB &= (uint16_t)~kParamBuffered;
    if (maskB & kParamMute)
        OLVEX_FMOD_CHECK(channel->setMute(mute));
    if (maskB & kParamLoop)
        channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    if (maskB & kParamPositionPCM)
        OLVEX_FMOD_CHECK(channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM));
    if (maskA & kParamChannelGroup)
        OLVEX_FMOD_CHECK(channel->setChannelGroup(group));
    if (maskB & kParamPriority)
        OLVEX_FMOD_CHECK(channel->setPriority(priority));
    if (maskB & kParamReverb)
        OLVEX_FMOD_CHECK(channel->setReverbProperties(&reverbproperties));
    maskB &= (uint16_t)~(kParamMute | kParamLoop | kParamPositionPCM | kParamPriority | kParamReverb);
    maskA &= (uint16_t)~kParamChannelGroup;
    if (maskB & DelayBits(FMOD_DELAYTYPE_DSPCLOCK_START))
        OLVEX_FMOD_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], delaylo[FMOD_DELAYTYPE_DSPCLOCK_START]));
    if (maskB & DelayBits(FMOD_DELAYTYPE_DSPCLOCK_END))
        OLVEX_FMOD_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], delaylo[FMOD_DELAYTYPE_DSPCLOCK_END]));
    if (maskB & DelayBits(FMOD_DELAYTYPE_DSPCLOCK_PAUSE))
        OLVEX_FMOD_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE]));
    if (maskB & kParamPan)
        OLVEX_FMOD_CHECK(channel->setPan(pan));
    // Types 1 to 3 are the three DSP clock delays sent above. Their bits and the pan's are cleared
    // together once all of them have been sent.
    maskB &= (uint16_t) ~(DelayBits(1) | DelayBits(2) | DelayBits(3) | kParamPan);
    if (maskA & kParamPosition)
    {
        // Position and velocity go in a single call. If only a position was ever set, the velocity
        // sent is the zero left by the constructor.
        OLVEX_FMOD_CHECK(channel->set3DAttributes(&pos, &vel));
        maskA &= (uint16_t) ~(kParamPosition | kParamVelocity);
    }
    if (maskA & kParamDopplerLevel)
        OLVEX_FMOD_CHECK(channel->set3DDopplerLevel(dopplerlevel));
    if (maskA & (kParamMinDistance | kParamMaxDistance))
        OLVEX_FMOD_CHECK(channel->set3DMinMaxDistance(minDist, maxDist));
    if (maskA & kParamPanLevel)
        OLVEX_FMOD_CHECK(channel->set3DPanLevel(panlevel));
    if (maskA & kParamSpread)
        OLVEX_FMOD_CHECK(channel->set3DSpread(spread));
    maskA &= (uint16_t) ~(kParamDopplerLevel | kParamMinDistance | kParamMaxDistance | kParamPanLevel | kParamSpread);
}

// Ties the voice to the channel that plays it. StartPending and CreateChannel both come here
// straight after playSound, while the channel is still paused, so all settings land before
// anything is heard.
FMOD_RESULT SoundChannelInstance::SetFMODChannel(FMOD::Channel* fmodchannel)
{
    m_FMODChannel = fmodchannel;
    if (fmodchannel == nullptr)
        return FMOD_OK;
    // The record lives inside this instance, so the pointer holds only as long as the voice does.
    // It goes in before the callback, which finds the voice through it.
    OLVEX_FMOD_CHECK(fmodchannel->setUserData(&m_UserData));
    OLVEX_FMOD_CHECK(fmodchannel->setCallback(FMODChannelCallback));
    // The sound's own rate has to be read before UpdatePitch changes it, as every later pitch is a
    // multiple of this value.
    OLVEX_FMOD_CHECK(fmodchannel->getFrequency(&m_BaseFrequency));
    return ApplyBufferedParameters();
}

// The pause state comes last because the channel was started paused. Releasing it earlier would
// let the first samples out with the wrong volume, pitch or group.
FMOD_RESULT SoundChannelInstance::ApplyBufferedParameters()
{
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    return UpdatePauseState();
}

FMOD_RESULT SoundChannelInstance::UpdateVolume()
{
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    // Bit 0 of the flags decides whether volumeScale takes part. With a volume of 0.5 and a scale
    // of 0.5, the channel gets 0.25 when the bit is set and 0.5 when it is not.
    const float mixVolume = volume * ((flags & 1) ? volumeScale : 1.0f);
    const FMOD_RESULT result = m_FMODChannel->setVolume(mixVolume);
    OLVEX_FMOD_CHECK(result);
    return result;
}

FMOD_RESULT SoundChannelInstance::UpdatePitch()
{
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    // FMOD takes a rate in hertz, not a ratio. A base of 44100 with a pitch of 0.5 sets 22050.
    const FMOD_RESULT result = m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency);
    CheckFMODCall(result, __FILE__, __LINE__, "m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency)");
    return result;
}

FMOD_RESULT SoundChannelInstance::UpdatePauseState()
{
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    const FMOD_RESULT result = m_FMODChannel->setPaused(paused);
    OLVEX_FMOD_CHECK(result);
    return result;
}

// Ends a voice in one of two ways. A waiting voice is only marked, and StartPending drops it
// later; a playing one is stopped in FMOD, which deletes it. After this call the caller must not
// use the instance unless it knows that the voice was waiting.
void SoundChannelInstance::Stop()
{
    SoundHandle::Instance* sound = m_Sound.GetInstance();
    if (sound != nullptr && std::find(sound->m_Pending.begin(), sound->m_Pending.end(), this) != sound->m_Pending.end())
    {
        // The owner is told now and then forgotten, so the destructor does not tell it a second
        // time when the waiting voice is deleted with its sound.
        if (owner != nullptr)
            owner->OnChannelDestroyed(this);
        owner = nullptr;
        m_Stopped = true;
    }
    if (m_FMODChannel != nullptr)
        OLVEX_FMOD_CHECK(m_FMODChannel->stop()); // its END deletes this instance
}

// Runs once per frame from the manager and does only one thing: it repeats a seek that FMOD was
// not ready for. Any result other than FMOD_OK leaves the bit set for the next frame.
void SoundChannelInstance::Update()
{
    if (m_FMODChannel == nullptr || !(m_Buffer.maskB & kParamPositionPCM))
        return;
    if (m_FMODChannel->setPosition(m_Buffer.position_pcm, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Buffer.maskB &= (uint16_t)~kParamPositionPCM;
}

// The normal end of a voice, whether it ran out or was stopped. The deletion reaches
// GetSoundManager, which traps off the main thread, so END has to arrive on the main thread.
FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    FMOD::Channel* fmodchannel = (FMOD::Channel*)channel;
    SoundUserDataGeneric* userData = nullptr;
    OLVEX_FMOD_CHECK(fmodchannel->getUserData ((void**)&userData));
    // Channels without user data or with another type's tag are ignored, as are events other than
    // END. Clearing a channel's user data is thus enough to detach it from this callback.
    if (userData == nullptr || userData->tag != ChannelTag() || type != FMOD_CHANNEL_CALLBACKTYPE_END ||
        userData->object == nullptr)
        return FMOD_OK;
    OLVEX_FMOD_CHECK(fmodchannel->setUserData(NULL));
    // The object is read before the deletion because the record that userData points at is a
    // member of that same object.
    SoundChannelInstance* instance = static_cast<SoundChannelInstance*>(userData->object);
    instance->m_FMODChannel = nullptr;
    OLVEX_DELETE(instance, kMemAudio);
    return FMOD_OK;
}

// Any user data found on the channel is read as a tagged record, so whatever is stored there has
// to begin with one. A sound's record has the other tag and gives null.
SoundChannelInstance* SoundChannelInstance::FromFMODChannel(FMOD::Channel* channel)
{
    SoundUserDataGeneric* userData = nullptr;
    if (channel == nullptr || channel->getUserData((void**)&userData) != FMOD_OK || userData == nullptr ||
        userData->tag != ChannelTag())
        return nullptr;
    return static_cast<SoundChannelInstance*>(userData->object);
}

// [Sounds] ---------------------------------------------------------------------------------------
SoundHandle::Instance::Instance() : m_PreviousSibling(this), m_NextSibling(this)
{
    m_UserData = SoundUserDataGeneric{SoundTag(), this, kSoundTypeText};
    m_Shared = NewShared(this);
}

SoundHandle::Instance::~Instance()
{
    if (m_Shared != nullptr)
    {
        m_Shared->Clear();
        m_Shared->Release(kMemAudio);
    }
}

// Answers 0 until the sound object exists, so 0 can mean "not known yet" as well as "empty".
unsigned int SoundHandle::Instance::GetLengthMS() const
{
    unsigned int length = 0;
    if (m_Sound != nullptr)
        m_Sound->getLength(&length, FMOD_TIMEUNIT_MS);
    return length;
}

// Moves the load on by at most one state per call, from loading to loading-subsound to loaded, or
// to failed. It never waits; the manager calls it each frame for sounds that are still opening.
void SoundHandle::Instance::UpdateLoadState()
{
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    if (m_LoadState == kSoundLoading)
    {
        // The state variable starts as "loading", so when there is no sound to ask, the call
        // changes nothing. A failed query ends the load only if FMOD also reports the error state.
        if (m_FSB == nullptr || m_FSB->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
        {
            if (state == FMOD_OPENSTATE_ERROR)
                m_LoadState = kSoundLoadFailed;
            return;
        }
        if (state == FMOD_OPENSTATE_READY)
        {
            OLVEX_FMOD_CHECK(m_FSB->setUserData(&m_UserData));
            int numSubSounds = 0;
            OLVEX_FMOD_CHECK(m_FSB->getNumSubSounds(&numSubSounds));
            if (numSubSounds < 1)
            {
                // A sound without subsounds is itself what gets played. Moving the pointer over,
                // not copying it, leaves one owner, so DestroyInstance releases it once.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = kSoundLoaded;
            }
            else if (m_FSB->getSubSound(m_SubsoundIndex, &m_Sound) == FMOD_OK)
                m_LoadState = kSoundLoadingSubsound;
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kSoundLoadFailed;
    }
    else if (m_LoadState == kSoundLoadingSubsound)
    {
        if (m_Sound->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK && state != FMOD_OPENSTATE_ERROR)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            // A subsound is an FMOD object of its own and does not carry its parent's user data,
            // so it gets the record too. FromFMODSound can then find the instance from either one.
            OLVEX_FMOD_CHECK(m_Sound->setUserData(&m_UserData));
            m_LoadState = kSoundLoaded;
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kSoundLoadFailed;
    }
}

// Has three outcomes: a voice that plays at once, a voice that waits in m_Pending until Update can
// start it, or an empty channel. The handle passed in may be changed to a sibling.
SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    CheckMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    SoundManager* manager = GetSoundManager();
    if (m_LoadState == kSoundLoadFailed || manager == nullptr)
        return SoundChannel();
    if (m_Disposed)
    {
        OLVEX_ERROR("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    // Some sounds can serve only one voice at a time. Once such an instance has a voice, each
    // further request opens the same resource again as a separate, unshared instance.
    if ((m_Flags & kSoundInstancePerChannel) && !m_Channels.empty())
    {
        SoundHandle sibling = manager->GetHandle(m_Resource, m_SubsoundIndex, m_Mode, m_Flags, m_Clip, true);
        Instance* other = sibling.GetInstance();
        if (other == nullptr)
            return SoundChannel();
        // Puts the new instance between this one and its successor. The old successor has to be
        // updated before m_NextSibling is overwritten. In a ring of one the successor is this
        // instance, so both end up pointing at each other.
        other->m_NextSibling = m_NextSibling;
        other->m_PreviousSibling = this;
        m_NextSibling->m_PreviousSibling = other;
        m_NextSibling = other;
        if (other->m_LoadState == kSoundLoadFailed)
        {
            other->Dispose();
            return SoundChannel();
        }
        // The caller's handle now follows the sibling. The new instance has no voices yet, so the
        // call below cannot branch off again.
        handle = sibling;
        return other->CreateChannel(handle, paused);
    }
    SoundChannelInstance* instance = OLVEX_NEW(SoundChannelInstance, kMemAudio)(handle, paused);
    SoundChannel channel(instance);
    if (m_LoadState != kSoundLoaded)
    {
        // The voice goes on both lists: m_Pending for being started later, m_Channels so that
        // disposing the sound reaches it as well. Settings made meanwhile collect in its buffer.
        m_Pending.push_back(instance);
        m_Channels.push_back(instance);
        return channel;
    }
    FMOD::Channel* fmodChannel = nullptr;
    // Started paused whatever the caller asked for. SetFMODChannel sends the buffered settings and
    // then sets the pause state that was wanted.
    const FMOD_RESULT result = manager->m_System->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &fmodChannel);
    if (result == FMOD_OK)
    {
        instance->SetFMODChannel(fmodChannel);
        m_Channels.push_back(instance);
        return channel;
    }
    if (result == FMOD_ERR_NOTREADY)
    {
        OLVEX_WARNING_OBJECT(m_Clip.instanceID, "Streaming system overload -- deferring playback. FMOD Error: %s",
                             FMOD_ErrorString(result));
        m_Pending.push_back(instance);
        m_Channels.push_back(instance);
        return channel;
    }
    if (result == FMOD_ERR_CHANNEL_ALLOC)
        OLVEX_WARNING_OBJECT(m_Clip.instanceID, "Ran out of virtual channels. Sound will not be played.");
    else
        OLVEX_ERROR_OBJECT(m_Clip.instanceID, "Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result));
    // No handle to the voice is returned: it goes now rather than pin its sound for ever.
    OLVEX_DELETE(instance, kMemAudio);
    return SoundChannel();
}

// Called each time a handle is dropped. The single reference left is the instance's own. A sound
// that is still opening is left where it is, and the disposal itself only changes lists.
void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    if (m_Shared != nullptr && m_Shared->RefCount() == 1 &&
        (m_LoadState == kSoundLoaded || m_LoadState == kSoundLoadFailed))
        if (SoundManager* manager = GetSoundManager())
            manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    // This handle keeps the shared record alive while the function gives up the instance's own
    // reference. When it goes at the end, the record is already cleared, so its Drop does not come
    // back to the instance.
    SoundHandle self(this);
    // Stopping a playing voice deletes it and takes it out of m_Channels, hence the copy. The
    // search compares pointers only, so a voice that is already gone is skipped without being
    // touched.
    for (SoundChannelInstance* channel : std::vector<SoundChannelInstance*>(m_Channels))
        if (std::find(m_Channels.begin(), m_Channels.end(), channel) != m_Channels.end())
            channel->Stop();
    if (m_Shared != nullptr)
    {
        // From here every handle to this sound resolves to null, even though the FMOD sound lives
        // on until the manager destroys the instance.
        m_Shared->Clear();
        m_Shared->Release(kMemAudio);
        m_Shared = nullptr;
    }
    m_PreviousSibling->m_NextSibling = m_NextSibling;
    m_NextSibling->m_PreviousSibling = m_PreviousSibling;
    // Back to a ring of one, so unlinking it again in DestroyInstance touches no former sibling.
    m_PreviousSibling = m_NextSibling = this;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

// [Manager] --------------------------------------------------------------------------------------
SoundManager* GetSoundManager()
{
    CheckMainThread("SoundManager *GetSoundManager()");
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr ? audio->GetSoundManager() : nullptr;
}

SoundManager::SoundManager(FMOD::System* system) : m_System(system)
{
    // The hook takes a static function that carries no manager pointer. It looks the manager up
    // when the event fires.
    EngineEventHooks::Instance().list20.Register(&SoundManager::OnExitPlayModeStatic);
}

// Takes things down in order: loads are finished first, since Update moves finished sounds to the
// loaded list, then all loaded sounds are disposed and flushed, and last come the voices that no
// sound knew of.
SoundManager::~SoundManager()
{
    EngineEventHooks::Instance().list20.Unregister(&SoundManager::OnExitPlayModeStatic);
    // The clips outlive this list, so their membership flags are reset with it. A flag left true
    // would keep a clip from registering again.
    for (AudioClip* clip : m_ModifiedClips)
        clip->m_InModifiedList = false;
    m_ModifiedClips.clear();
    // The count bounds the wait: 100000 rounds of at least 1 ms each, so a load that never ends
    // holds this up for about 100 seconds or a little more, not for ever.
    for (int guard = 0; !m_Loading.empty() && guard < 100000; ++guard)
    {
        Update();
        m_System->update();
        if (!m_Loading.empty())
            SleepSeconds(0.001);
    }
    for (SoundHandle::Instance* instance : std::vector<SoundHandle::Instance*>(m_Loaded))
        DisposeSound(instance);
    FlushDisposedSounds();
    // Voices made without a sound: cut them loose from their channels before they go.
    for (SoundChannelInstance* channel : std::vector<SoundChannelInstance*>(m_AllChannels))
    {
        if (FMOD::Channel* fmodChannel = channel->m_FMODChannel)
        {
            // Without user data the END callback returns early, so stopping the channel does not
            // delete the voice. The delete below is then the only one.
            fmodChannel->setUserData(NULL);
            fmodChannel->stop();
        }
        OLVEX_DELETE(channel, kMemAudio);
    }
}

void SoundManager::Link(SoundHandle::Instance* instance, SoundHandle::Instance::ListId list)
{
    // Leaving the old list first keeps an instance on one list at most, which the update relies on
    // when it moves sounds from loading to loaded to disposed.
    Unlink(instance);
    instance->m_List = list;
    (list == SoundHandle::Instance::kLoadingList ? m_Loading : list == SoundHandle::Instance::kLoadedList ? m_Loaded : m_Disposed)
        .push_back(instance);
}

void SoundManager::Unlink(SoundHandle::Instance* instance)
{
    Erase(m_Loading, instance);
    Erase(m_Loaded, instance);
    Erase(m_Disposed, instance);
    instance->m_List = SoundHandle::Instance::kNoList;
}

int SoundManager::CountIn(SoundHandle::Instance::ListId list) const
{
    return (int)(list == SoundHandle::Instance::kLoadingList ? m_Loading.size()
                 : list == SoundHandle::Instance::kLoadedList ? m_Loaded.size()
                                                               : m_Disposed.size());
}

void SoundManager::ApplyLoopPoints(SoundHandle::Instance* instance)
{
    // Compressed format 7 carries 2112 samples of encoder delay before the loop.
    if (instance->m_Clip.compressionFormat != 7 || instance->m_Sound == nullptr)
        return;
    // The end is moved by the same delay as the start: 2 seconds at 44100 Hz gives 88200 + 2112 =
    // 90312, so the loop still covers the clip's full length.
    const unsigned int end = (unsigned int)(instance->m_Clip.length * instance->m_Clip.frequency + 2112);
    OLVEX_FMOD_CHECK(instance->m_Sound->setLoopPoints(2112, FMOD_TIMEUNIT_PCM, end, FMOD_TIMEUNIT_PCM));
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subsound, FMOD_MODE mode, uint32_t flags,
                                    const SoundClipInfo& clip, bool unique)
{
    CheckMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, PPtr<SampleClip>, bool)");
    // Sharing needs the same resource, subsound and mode, and a loaded instance that allows it.
    // The clip is not compared, so two clips over the same data get one sound. Passing unique
    // skips the search, as a sibling must be a separate instance.
    if (!unique)
        for (SoundHandle::Instance* instance : m_Loaded)
            if (instance->m_Resource == resource && instance->m_SubsoundIndex == subsound && instance->m_Mode == mode &&
                (instance->m_Flags & kSoundShareable) && !instance->m_Disposed)
                return SoundHandle(instance);

    SoundHandle::Instance* instance = OLVEX_NEW(SoundHandle::Instance, kMemAudio)();
    instance->m_SubsoundIndex = subsound;
    instance->m_LoadState = kSoundLoading;
    instance->m_Mode = mode;
    instance->m_Flags = flags;
    instance->m_Resource = resource;
    instance->m_Clip = clip;
    const bool nonBlocking = (mode & FMOD_NONBLOCKING) != 0;
    Link(instance, nonBlocking ? SoundHandle::Instance::kLoadingList : SoundHandle::Instance::kLoadedList);
    SoundHandle handle(instance);

    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    // The clip is a slice of a larger resource: the offset says where it starts and the length how
    // many bytes belong to it. FMOD takes both as 32-bit values.
    exinfo.length = (unsigned int)resource.m_Size;
    exinfo.fileoffset = (unsigned int)resource.m_Offset;
    exinfo.userdata = &instance->m_UserData;
    // A blocking open first tries the FSB format alone. A non-blocking one lets FMOD find the type
    // from the start, because its errors show up later in the open state, where the retry below
    // cannot catch them.
    exinfo.suggestedsoundtype = nonBlocking ? FMOD_SOUND_TYPE_UNKNOWN : FMOD_SOUND_TYPE_FSB;
    FMOD_RESULT result = m_System->createSound(resource.m_Source.c_str(), mode, &exinfo, &instance->m_FSB);
    if (result == FMOD_ERR_FORMAT && exinfo.suggestedsoundtype != FMOD_SOUND_TYPE_UNKNOWN)
    {
        exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
        result = m_System->createSound(resource.m_Source.c_str(), mode, &exinfo, &instance->m_FSB);
    }
    if (result != FMOD_OK)
    {
        OLVEX_ERROR_OBJECT(clip.instanceID, "Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                           resource.m_Source.c_str(), FMOD_ErrorString(result));
        // The handle is emptied before the instance is deleted. If the load had failed, this drop
        // moves the instance to the disposed list, and DestroyInstance takes it off again.
        handle = SoundHandle();
        DestroyInstance(instance);
        return SoundHandle();
    }
    if (nonBlocking || AwaitLoading(instance))
    {
        ApplyLoopPoints(instance);
        return handle;
    }
    handle = SoundHandle();
    DestroyInstance(instance);
    return SoundHandle();
}

FMOD_RESULT SoundManager::createSound(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& out,
                                      uint32_t flags, const SoundClipInfo& clip)
{
    CheckMainThread("FMOD_RESULT SoundManager::createSound(const char *, FMOD_MODE, FMOD_CREATESOUNDEXINFO *, SoundHandle &, UInt32, PPtr<SampleClip>)");
    SoundHandle::Instance* instance = OLVEX_NEW(SoundHandle::Instance, kMemAudio)();
    // Counts as loaded at once because the sound goes straight into m_Sound, while UpdateLoadState
    // works from m_FSB. The next Update moves a non-blocking sound to the loaded list, and a play
    // that comes too early waits as a pending voice.
    instance->m_LoadState = kSoundLoaded;
    instance->m_Flags = flags;
    instance->m_Clip = clip;
    instance->m_Mode = mode;
    const bool nonBlocking = (mode & FMOD_NONBLOCKING) != 0;
    Link(instance, nonBlocking ? SoundHandle::Instance::kLoadingList : SoundHandle::Instance::kLoadedList);
    // The caller's record is copied, so the instance carries the same tag and object as the FMOD
    // sound, whose user data goes on pointing at the caller's own record.
    if (exinfo != nullptr && exinfo->userdata != nullptr)
        instance->m_UserData = *static_cast<SoundUserDataGeneric*>(exinfo->userdata);
    const FMOD_RESULT result = m_System->createSound(name, mode, exinfo, &instance->m_Sound);
    if (result != FMOD_OK)
    {
        // No FMOD sound was made, so only the instance goes. The out handle is emptied as well,
        // which drops whatever sound it held before.
        DestroyInstance(instance);
        out = SoundHandle();
        return result;
    }
    // Without user data of the caller's, the sound carries its instance's tagged record, so its
    // callbacks (a script-fed clip's) find the instance and its clip.
    if (exinfo == nullptr || exinfo->userdata == nullptr)
        OLVEX_FMOD_CHECK(instance->m_Sound->setUserData(&instance->m_UserData));
    if (nonBlocking || AwaitLoading(instance))
    {
        ApplyLoopPoints(instance);
        out = SoundHandle(instance);
        return FMOD_OK;
    }
    DestroyInstance(instance);
    out = SoundHandle();
    return FMOD_ERR_FILE_NOTFOUND;
}

// The way back from an FMOD sound to its instance, for callbacks that receive only the sound. User
// data with another tag gives null.
SoundHandle::Instance* SoundHandle::Instance::FromFMODSound(FMOD::Sound* sound)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return nullptr;
    const SoundUserDataGeneric* tagged = static_cast<const SoundUserDataGeneric*>(userData);
    return tagged->tag == SoundTag() ? static_cast<Instance*>(tagged->object) : nullptr;
}

SoundHandle SoundManager::GetHandleFromFMODSound(FMOD::Sound* sound, uint32_t flags, const SoundClipInfo& clip)
{
    CheckMainThread("SoundHandle SoundManager::GetHandleFromFMODSound(FMOD::Sound *, UInt32, PPtr<SampleClip>)");
    if (sound == nullptr)
        return SoundHandle();
    // A sound that is already known gets a handle to its existing instance. Two instances over one
    // FMOD sound would each release it.
    for (SoundHandle::Instance* instance : m_Loaded)
        if (instance->m_Sound == sound)
            return SoundHandle(instance);
    SoundHandle::Instance* instance = OLVEX_NEW(SoundHandle::Instance, kMemAudio)();
    instance->m_Flags = flags;
    instance->m_Clip = clip;
    // The instance takes the sound over: when the last handle goes, the sound is disposed and then
    // released, so the caller must not release it as well.
    instance->m_Sound = sound;
    instance->m_LoadState = kSoundLoaded;
    OLVEX_FMOD_CHECK(sound->getMode(&instance->m_Mode));
    Link(instance, SoundHandle::Instance::kLoadedList);
    return SoundHandle(instance);
}

bool SoundManager::AwaitLoading(SoundHandle::Instance* instance)
{
    // Two update steps are enough for an open that has already finished: the first goes from
    // loading to loading-subsound, the second to loaded, and the third round only reads the
    // result. Nothing sleeps here.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (instance->m_LoadState == kSoundLoaded)
            return true;
        if (instance->m_LoadState == kSoundLoadFailed)
            return false;
        if (attempt < 2)
            instance->UpdateLoadState();
    }
    return true;
}

// Only marks the sound and moves it; the next pass over the disposed list destroys it. It can
// therefore be called while a voice or handle of the sound is still on the stack, and a second
// call does nothing.
void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    if (instance->m_Disposed)
        return;
    Link(instance, SoundHandle::Instance::kDisposedList);
    instance->m_Disposed = true;
}

// Disposes a sound together with all siblings opened for its extra voices. For a ring A, B, C: A
// goes first, then B with C remembered, then C, which by then points at itself and ends the loop.
void SoundManager::DynamicUnload(SoundHandle::Instance* instance)
{
    CheckMainThread("void SoundManager::DynamicUnload(SoundHandle::Instance *)");
    // Each dispose takes the instance out of the ring; the next one is then its old neighbour.
    SoundHandle::Instance* next = instance->m_NextSibling;
    instance->Dispose();
    while (next != instance)
    {
        // Read before the dispose, which resets the links. The pointers stay valid throughout
        // because disposing only moves an instance to another list.
        SoundHandle::Instance* after = next->m_NextSibling;
        next->Dispose();
        if (after == next)
            break;
        next = after;
    }
}

// The final step, which frees the instance. Its voices go first because their destructors may
// still reach into its lists, then the handles are cut, the FMOD sound is released and the lists
// forget it.
void SoundManager::DestroyInstance(SoundHandle::Instance* instance)
{
    for (SoundChannelInstance* channel : std::vector<SoundChannelInstance*>(instance->m_Channels))
    {
        if (std::find(instance->m_Channels.begin(), instance->m_Channels.end(), channel) == instance->m_Channels.end())
            continue;
        if (channel->m_FMODChannel == nullptr)
            OLVEX_DELETE(channel, kMemAudio); // a voice that never started
        else
            channel->Stop(); // the END callback deletes it
    }
    if (instance->m_Shared != nullptr)
    {
        instance->m_Shared->Clear();
        instance->m_Shared->Release(kMemAudio);
        instance->m_Shared = nullptr;
    }
    instance->m_PreviousSibling->m_NextSibling = instance->m_NextSibling;
    instance->m_NextSibling->m_PreviousSibling = instance->m_PreviousSibling;
    // One release at most: a subsound belongs to its FSB and goes with it, so m_Sound is released
    // only when there is no FSB.
    if (instance->m_FSB != nullptr)
        OLVEX_FMOD_CHECK(instance->m_FSB->release());
    else if (instance->m_Sound != nullptr)
        OLVEX_FMOD_CHECK(instance->m_Sound->release());
    Unlink(instance);
    OLVEX_DELETE(instance, kMemAudio);
}

// Tries to start each waiting voice and answers true only if there were some and all had been
// stopped meanwhile. Two stopped voices give true; one stopped and one still wanted give false, as
// does an empty list.
bool SoundManager::StartPending(SoundHandle::Instance* instance)
{
    const bool hadPending = !instance->m_Pending.empty();
    bool allStopped = hadPending;
    for (SoundChannelInstance* channel : std::vector<SoundChannelInstance*>(instance->m_Pending))
    {
        if (channel->m_Stopped)
        {
            // Leaves only the waiting list. The voice stays in m_Channels and is deleted when the
            // sound is destroyed.
            Erase(instance->m_Pending, channel);
            continue;
        }
        allStopped = false;
        FMOD::Channel* fmodChannel = nullptr;
        const FMOD_RESULT result = m_System->playSound(FMOD_CHANNEL_FREE, instance->m_Sound, true, &fmodChannel);
        if (result == FMOD_OK)
        {
            // Only a successful start takes the voice off the list. After any error it stays there
            // and is tried again on the next update, with its message each time.
            channel->SetFMODChannel(fmodChannel);
            Erase(instance->m_Pending, channel);
        }
        else if (result == FMOD_ERR_CHANNEL_ALLOC)
            OLVEX_WARNING_OBJECT(instance->m_Clip.instanceID, "Ran out of virtual channels. Sound will not be played.");
        else if (result == FMOD_ERR_NOTREADY)
            OLVEX_WARNING_OBJECT(instance->m_Clip.instanceID, "Streaming system overload -- deferring playback. FMOD Error: %s",
                                 FMOD_ErrorString(result));
        else
            OLVEX_ERROR_OBJECT(instance->m_Clip.instanceID, "Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result));
    }
    return hadPending && allStopped;
}

void SoundManager::UpdateChannels()
{
    for (SoundChannelInstance* channel : std::vector<SoundChannelInstance*>(m_AllChannels))
        if (std::find(m_AllChannels.begin(), m_AllChannels.end(), channel) != m_AllChannels.end())
            channel->Update();
}

// The per-frame step. Each list is copied when its turn comes, since the work moves instances
// between lists; a sound disposed in an earlier pass is therefore already seen by the last one.
void SoundManager::Update()
{
    CheckMainThread("void SoundManager::Update()");
    UpdateChannels();
    for (SoundHandle::Instance* instance : std::vector<SoundHandle::Instance*>(m_Loading))
    {
        instance->UpdateLoadState();
        if (instance->m_LoadState == kSoundLoaded)
        {
            // If everyone who asked for the sound stopped before it was ready, it is disposed at
            // once and never reaches the loaded list, where it could be shared.
            if (StartPending(instance))
                DisposeSound(instance);
            else
                Link(instance, SoundHandle::Instance::kLoadedList);
        }
        else if (instance->m_LoadState == kSoundLoadFailed)
            DisposeSound(instance);
    }
    // Voices deferred by a busy stream are retried once their sound is loaded, too.
    for (SoundHandle::Instance* instance : std::vector<SoundHandle::Instance*>(m_Loaded))
        if (!instance->m_Pending.empty())
            StartPending(instance);
    for (SoundHandle::Instance* instance : std::vector<SoundHandle::Instance*>(m_Disposed))
    {
        // A sound disposed while it loaded keeps loading here, so the flush ends.
        if (instance->m_LoadState == kSoundLoading || instance->m_LoadState == kSoundLoadingSubsound)
            instance->UpdateLoadState();
        // Destruction waits until the load has ended one way or the other. Until then the instance
        // stays here and is asked again on each update.
        if (instance->m_LoadState == kSoundLoaded || instance->m_LoadState == kSoundLoadFailed)
            DestroyInstance(instance);
    }
}

// Blocks until the disposed list is empty, with no limit on the rounds. A load still under way
// needs both updates: FMOD's to go on and the manager's to notice it.
void SoundManager::FlushDisposedSounds()
{
    while (!m_Disposed.empty())
    {
        Update();
        m_System->update();
        if (!m_Disposed.empty())
            SleepSeconds(0.01);
    }
}

void SoundManager::RegisterModifiedClip(AudioClip* clip)
{
    CheckMainThread("void SoundManager::RegisterModifiedClip(AudioClip *)");
    // The flag mirrors membership in the list, so a clip is listed once and the test needs no
    // search. Both have to change together.
    if (clip->m_InModifiedList)
        return;
    m_ModifiedClips.push_back(clip);
    clip->m_InModifiedList = true;
}

void SoundManager::UnregisterModifiedClip(AudioClip* clip)
{
    Erase(m_ModifiedClips, clip);
    clip->m_InModifiedList = false;
}

// Disposes the clip's sound with its siblings. The clip's handle is not emptied here but resolves
// to null afterwards. A clip without a sound is only taken off the list.
void SoundManager::UnloadDynamicClip(AudioClip* clip)
{
    CheckMainThread("void SoundManager::UnloadDynamicClip(AudioClip *)");
    if (SoundHandle::Instance* instance = clip->m_Sound.GetInstance())
        DynamicUnload(instance);
    UnregisterModifiedClip(clip);
}

void SoundManager::OnExitPlayMode()
{
    CheckMainThread("void SoundManager::OnExitPlayMode()");
    // Reloading or unloading a clip may take clips off the list, so this walks a copy and skips
    // those that are no longer registered.
    for (AudioClip* clip : std::vector<AudioClip*>(m_ModifiedClips))
    {
        if (std::find(m_ModifiedClips.begin(), m_ModifiedClips.end(), clip) == m_ModifiedClips.end())
            continue;
        // Clips that preload their data, or that were not loaded at run time, are read again from
        // disk. A clip loaded at run time without preloading only gives its data up.
        if (clip->m_PreloadAudioData || !clip->IsLoadedAtRunTime())
            clip->ReloadFromDisk();
        else
            clip->UnloadAudioData();
    }
}

void SoundManager::OnExitPlayModeStatic()
{
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}
