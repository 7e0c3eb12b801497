#pragma once
// The layer between the engine's audio objects and the sound system's sounds and channels.
//
// SoundManager owns every loaded sound as a SoundHandle::Instance: it shares one instance between
// requests for the same data, loads sounds at once or in the background, opens a second instance
// of a stream that is already playing, and disposes of sounds no handle refers to any more.
// SoundHandle is the counted handle clips keep; SoundChannel is the weak handle sources keep to one
// voice, a SoundChannelInstance, which may exist before the sound system gave it a channel: every
// parameter set on it meanwhile is buffered and applied, in a fixed order, when the channel comes.
//
// Owns: the instances and channel instances. Threads: main thread only; every operation and every
// handle access checks it ("Function %s may only be called from main thread!", then a trap). The
// sound system calls back only through the channel END callback, inside System::update or
// Channel::stop on the main thread.
// Failures: reported in the log; a request that cannot be served answers a null handle.

#include "Platform/FMOD/FMOD.h"
#include "Services/Containers/ThreadSharedObject.h"
#include "Services/Files/AsyncReadManager.h"

#include <cstdint>
#include <vector>

// Traps off the main thread after reporting the function's signature text.
void CheckMainThread(const char* functionText);

// The user data attached to sounds and channels: a type tag (CRC-32 of a fixed text per type), the
// object and the text. Callbacks accept user data only when the tag matches.
struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* object = nullptr;
    const char* typeText = nullptr;
};

// A counted block that outlives its object: the object clears the pointer when it dies.
template <class T>
struct WeakPtr
{
    class SharedData : public ThreadSharedObject
    {
    public:
        explicit SharedData(T* object) : m_Object(object) {}
        T* Get() const { return m_Object; }
        void Clear() { m_Object = nullptr; }

    private:
        T* m_Object;
    };
};

class AudioClip;

// What this layer reads of the clip a sound belongs to.
struct SoundClipInfo
{
    int instanceID = 0;
    int compressionFormat = 0;
    float length = 0.0f; // seconds
    int frequency = 0;
    // The clip itself, for the sound-system callbacks of script-fed clips (the clip releases its
    // sound before it goes, and a release waits for the mixer).
    AudioClip* clip = nullptr;
};

class SoundChannelInstance;
class SoundChannel;
class AudioClip;

class SoundHandle
{
public:
    class Instance;
    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    void Release() { *this = SoundHandle(); }
    Instance* GetInstance() const;
    Instance* operator->() const;
    bool IsNull() const { return GetInstance() == nullptr; }
    SoundChannel CreateChannel(bool paused);

private:
    void Drop();
    WeakPtr<Instance>::SharedData* m_Shared = nullptr;
};

enum SoundLoadState : int
{
    kSoundLoadNone = 0,
    kSoundLoading = 1,
    kSoundLoadingSubsound = 2,
    kSoundLoaded = 3,
    kSoundLoadFailed = 4,
};

enum SoundInstanceFlags : uint32_t
{
    kSoundShareable = 1,
    kSoundInstancePerChannel = 2,
};

class SoundHandle::Instance
{
public:
    Instance();
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void UpdateLoadState();
    void Dispose();
    void ReleaseIfNotReferenced();

    int GetLoadState() const { return m_LoadState; }
    const SoundClipInfo& GetClipInfo() const { return m_Clip; }
    // The instance whose tagged user data the sound-system sound carries, or null.
    static Instance* FromFMODSound(FMOD::Sound* sound);
    unsigned int GetLengthMS() const;
    FMOD::Sound* GetSound() const { return m_Sound; }
    bool IsDisposed() const { return m_Disposed; }
    int GetChannelCount() const { return (int)m_Channels.size(); }
    Instance* NextSibling() const { return m_NextSibling; }

    enum ListId : int
    {
        kNoList,
        kLoadingList,
        kLoadedList,
        kDisposedList,
    };

private:
    friend class SoundManager;
    friend class SoundHandle;
    friend class SoundChannelInstance;

    ListId m_List = kNoList;
    SoundUserDataGeneric m_UserData;
    int m_SubsoundIndex = -1;
    std::vector<SoundChannelInstance*> m_Channels;
    FMOD::Sound* m_FSB = nullptr;
    FMOD::Sound* m_Sound = nullptr;
    int m_LoadState = kSoundLoadNone;
    FMOD_MODE m_Mode = 0;
    SoundClipInfo m_Clip;
    uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    std::vector<SoundChannelInstance*> m_Pending;
    Instance* m_PreviousSibling;
    Instance* m_NextSibling;
    bool m_Disposed = false;
    WeakPtr<Instance>::SharedData* m_Shared = nullptr;
};

// Told when a voice it owns goes away (an audio source).
class SoundChannelOwner
{
public:
    virtual void OnChannelDestroyed(SoundChannelInstance* instance) = 0;

protected:
    ~SoundChannelOwner() = default;
};

class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    static SoundChannel Create(const SoundHandle& sound, bool paused);
    SoundChannelInstance* GetInstance() const;
    SoundChannelInstance* operator->() const;
    bool IsNull() const { return GetInstance() == nullptr; }

private:
    WeakPtr<SoundChannelInstance>::SharedData* m_Shared = nullptr;
};

// Dirty bits of the parameter buffer.
enum SoundParameterMaskA : uint16_t
{
    kParamPosition = 1 << 0,
    kParamVelocity = 1 << 1,
    kParamDopplerLevel = 1 << 6,
    kParamMinDistance = 1 << 7,
    kParamMaxDistance = 1 << 8,
    kParamPanLevel = 1 << 9,
    kParamSpread = 1 << 10,
    kParamChannelGroup = 1 << 12,
};
enum SoundParameterMaskB : uint16_t
{
    kParamPan = 1 << 8,
    kParamPositionPCM = 1 << 9,
    kParamPriority = 1 << 11,
    kParamReverb = 1 << 12,
    kParamMute = 1 << 13,
    kParamLoop = 1 << 14,
    kParamBuffered = 1 << 15,
};
// Both bits of a delay type: 1 -> bits 1 and 5, 2 -> 2 and 6, 3 -> 3 and 7.
constexpr uint16_t DelayBits(int type) { return (uint16_t)((1u << type) | (1u << (type + 4))); }

class SoundChannelInstance
{
public:
    struct ParameterBuffer
    {
        // Named as the calls that apply them report them.
        FMOD_VECTOR pos, vel;
        float dopplerlevel, minDist, maxDist, panlevel, spread;
        FMOD::ChannelGroup* group;
        uint32_t delayhi[4], delaylo[4];
        float pan;
        uint32_t position_pcm;
        int priority;
        FMOD_REVERB_CHANNELPROPERTIES reverbproperties;
        bool mute, loop;
        uint16_t maskA, maskB;
        void Apply(FMOD::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();

    FMOD_RESULT SetFMODChannel(FMOD::Channel* channel);
    FMOD_RESULT ApplyBufferedParameters();
    FMOD_RESULT getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo);
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT set3DDopplerLevel(float dopplerlevel);
    FMOD_RESULT set3DMinMaxDistance(float minDist, float maxDist);
    FMOD_RESULT set3DPanLevel(float panlevel);
    FMOD_RESULT set3DSpread(float spread);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* reverbproperties);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties);
    FMOD_RESULT SetPositionPCM(uint32_t position);
    FMOD_RESULT SetLoop(bool loop);
    FMOD_RESULT UpdateVolume();
    FMOD_RESULT UpdatePitch();
    FMOD_RESULT UpdatePauseState();
    void Stop();
    void Update();
    static FMOD_RESULT FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*);
    // The instance whose tagged user data the sound-system channel carries, or null.
    static SoundChannelInstance* FromFMODChannel(FMOD::Channel* channel);

    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    const ParameterBuffer& GetBuffer() const { return m_Buffer; }
    bool IsStopped() const { return m_Stopped; }

    // Written by the owner directly.
    float volume = 1.0f;
    float volumeScale = 1.0f;
    float m_Pitch = 1.0f;
    bool paused = false;
    SoundChannelOwner* owner = nullptr;
    int flags = 0; // bit 0: the volume scale applies

private:
    friend class SoundHandle::Instance;
    friend class SoundManager;
    friend class SoundChannel;

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Sound;
    float m_BaseFrequency = 1.0f;
    bool m_Stopped = false;
    WeakPtr<SoundChannelInstance>::SharedData* m_Shared = nullptr;
};

class SoundManager
{
public:
    explicit SoundManager(FMOD::System* system);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subsound, FMOD_MODE mode, uint32_t flags,
                          const SoundClipInfo& clip, bool unique);
    FMOD_RESULT createSound(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& out,
                            uint32_t flags, const SoundClipInfo& clip);
    SoundHandle GetHandleFromFMODSound(FMOD::Sound* sound, uint32_t flags, const SoundClipInfo& clip);
    void Update();
    void UpdateChannels();
    void FlushDisposedSounds();
    bool AwaitLoading(SoundHandle::Instance* instance);
    void DisposeSound(SoundHandle::Instance* instance);
    void DynamicUnload(SoundHandle::Instance* instance);

    // Clips loaded or unloaded at run time; at the end of play they return to their stored state.
    void RegisterModifiedClip(AudioClip* clip);
    void UnregisterModifiedClip(AudioClip* clip);
    void UnloadDynamicClip(AudioClip* clip);
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();

    int CountIn(SoundHandle::Instance::ListId list) const;
    int ChannelInstanceCount() const { return (int)m_AllChannels.size(); }
    FMOD::System* GetSystem() const { return m_System; }

private:
    friend class SoundHandle::Instance;
    friend class SoundChannelInstance;

    void Link(SoundHandle::Instance* instance, SoundHandle::Instance::ListId list);
    void Unlink(SoundHandle::Instance* instance);
    void DestroyInstance(SoundHandle::Instance* instance);
    void ApplyLoopPoints(SoundHandle::Instance* instance);
    // Starts the pending voices of a loaded sound; answers whether any voice was waiting and all
    // of those had been stopped.
    bool StartPending(SoundHandle::Instance* instance);

    FMOD::System* m_System;
    std::vector<SoundChannelInstance*> m_AllChannels;
    std::vector<SoundHandle::Instance*> m_Loading, m_Loaded, m_Disposed;
    std::vector<AudioClip*> m_ModifiedClips;
};

// The audio manager's sound manager, after the main-thread check; null without one.
SoundManager* GetSoundManager();
