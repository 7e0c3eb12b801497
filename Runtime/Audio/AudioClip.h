#pragma once
// Audio clips: the description of a piece of sound data in a build file (or arriving through a web
// request, or queued by a producer) and the owner of the SoundHandle it is played through.
// SampleClip holds every stored field; AudioClip adds the stream data of clips that do not come
// from a file. A clip turns its load type, compression format and flags into a sound of the sound
// manager, loads and unloads its data, and makes voices for sources.
//
// Threads: main thread, except the queued-data read callback (the sound system's stream thread),
// which shares the queue with its producer under one process-wide mutex, and the web-stream file
// callbacks, which read the request's buffer only between its lock and unlock.
// Failures: reported in the log; a clip that cannot make its sound has none and plays nothing.
// With audio disabled every operation answers its neutral value without touching the sound system.
//
// Serialized form ("Base" typed "AudioClip"): "m_Name", "m_LoadType", "m_Channels", "m_Frequency",
// "m_BitsPerSample", "m_Length", "m_IsTrackerFormat" (aligned after), "m_SubsoundIndex",
// "m_PreloadAudioData", "m_LoadInBackground", "m_Legacy3D" (aligned after), "m_Resource"
// (StreamedResource: "m_Source", "m_Offset", "m_Size"), "m_CompressionFormat" (aligned after).

#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>
#include <string>

// The stored form of a resource window.
struct AudioResource : StreamedResource
{
    static const char* GetTypeString() { return "StreamedResource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};

class AudioClip;

// What a clip needs of a web download (a web request of the shell implements it).
class AudioWebRequest
{
public:
    virtual std::string GetUrl() const = 0;
    virtual float GetProgress() const = 0; // 0 to 1
    // The bytes downloaded so far; valid until UnlockBuffer.
    virtual const uint8_t* LockBuffer(size_t* size) = 0;
    virtual void UnlockBuffer() = 0;
    virtual void Retain() = 0;
    virtual void Release() = 0;
    virtual void SetAudioClip(AudioClip* clip) = 0;

protected:
    ~AudioWebRequest() = default;
};

enum AudioClipLoadType : int
{
    kDecompressOnLoad = 0,
    kCompressedInMemory = 1,
    kStreaming = 2,
};

class SampleClip : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_SampleClip;
    SampleClip(int memoryLabel, ObjectCreationMode mode);
    ~SampleClip() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "SampleClip"; }
    void ReleaseOnMainThread() override;
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_LoadType, "m_LoadType");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
        transfer.Align();
        transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
        transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
        transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
        transfer.Transfer(m_Legacy3D, "m_Legacy3D");
        transfer.Align();
        transfer.Transfer(m_Resource, "m_Resource");
        transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
        transfer.Align();
    }
    // The sound's load state (SoundLoadState); 0 without a sound or with audio disabled.
    virtual int IsLoaded() const;

    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    int m_LoadType = kDecompressOnLoad;
    SoundHandle m_Sound;
    int m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    AudioResource m_Resource;
    int m_CompressionFormat = 0;

protected:
    friend class SoundManager;
    bool m_InModifiedList = false;
    bool m_LoadedAtRunTime = false;
};

struct AudioClipStreamData;

class AudioClip : public SampleClip
{
public:
    static constexpr int kClassID = kClassID_AudioClip;
    AudioClip(int memoryLabel, ObjectCreationMode mode);
    ~AudioClip() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "AudioClip"; }
    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    OLVEX_DECLARE_SERIALIZE

    bool LoadAudioData();
    bool UnloadAudioData();
    SoundChannel CreateChannel(bool paused, uint64_t startDSPClock);
    float GetLengthSec() const;
    void LoadFromResource();
    SoundHandle CreateSound();
    bool RecreateSound();
    // Leaves the modified-clip list and makes the sound again from the clip's (unchanged) data.
    void ReloadFromDisk();
    bool InitStream(AudioWebRequest* request, void* externalSource, bool stream, bool keepCompressed, int audioType);
    // Appends queued sample bytes (a producer's side of the queue).
    void QueueAudioData(const void* data, size_t bytes);
    bool GetQueuedAudioData(void** buffer, unsigned int length);
    static FMOD_RESULT pcmread(FMOD_SOUND* sound, void* data, unsigned int length);
    // A clip whose samples a script produces (the managed clip's PCM reader and set-position
    // callbacks): float samples, lengthSamples frames of `channels` at `frequency`, played as a
    // stream (or decoded once into a sample when not). False with audio disabled or bad values.
    bool InitScriptPCM(int lengthSamples, int channels, int frequency, bool stream);
    // Sound-system callbacks of such clips (the mixer's or stream thread, attached for the call).
    static FMOD_RESULT ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int length);
    static FMOD_RESULT ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int subsound, unsigned int position,
                                                    FMOD_TIMEUNIT unit);
    SoundClipInfo ClipInfo() const;
    bool IsLoadedAtRunTime() const { return m_LoadedAtRunTime; }

private:
    AudioClipStreamData* m_StreamData = nullptr;
};

// Publishes the clip classes' factories.
void PublishAudioClipClasses();
