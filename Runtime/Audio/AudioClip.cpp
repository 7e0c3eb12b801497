/*
 * Turns a clip's audio, whether stored in a resource, downloaded, queued as raw bytes or produced
 * by a script, into an FMOD sound held in m_Sound. The Init and load methods first record where
 * the data comes from. RecreateSound then drops the old sound, and CreateSound picks a branch from
 * m_StreamData: script-fed first, then file, then download or queue. After that, FMOD pulls data
 * through static callbacks, which find their way back to the request or the clip from a pointer
 * given at creation. Those callbacks may run on FMOD's own threads, so the byte queue is shared
 * under one mutex.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/ScriptCallbackBuffers.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/WorkerThreadAttachment.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"

#include <algorithm>
#include <cstring>

// Data of clips that do not come from a file.
struct AudioClipStreamData
{
    int audioType = FMOD_SOUND_TYPE_UNKNOWN;
    int format = FMOD_SOUND_FORMAT_PCM16;
    dynamic_array<uint8_t> queued{kMemAudioData};
    // Counted: InitStream retains it, and ReleaseOnMainThread or the destructor gives that
    // reference back.
    AudioWebRequest* request = nullptr;
    // Set by InitStream for a download or a non-null external source. Without it CreateSound takes
    // the file branch, even when bytes have been queued.
    bool externalData = false;
    void* externalSource = nullptr;
    bool stream = false;
    bool keepCompressed = false;
    // Tested before externalData in CreateSound, so a clip with both set is built as a script-fed
    // one.
    bool scriptData = false;
    // Samples per channel: the byte size of the sound also multiplies by the channel count.
    int lengthSamples = 0;
    bool scriptStream = true;
    // The domain current when InitScriptPCM ran; the callbacks attach their thread to it before
    // they call into script.
    rt::Domain* domain = nullptr;
    ScriptMethod readMethod{};
    ScriptMethod setPositionMethod{};
};

namespace
{
// Guards every clip's queued sample bytes: producers and the stream thread share them.
Mutex& QueueMutex()
{
    // Allocated once and never deleted, so a stream thread still running during static destruction
    // can lock it.
    static Mutex* mutex = new Mutex();
    return *mutex;
}

// Callers use this as their guard: once it has returned false, they use the audio manager, its
// FMOD system and the sound manager without further null checks.
bool AudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr ||
           GetSoundManager() == nullptr;
}

// --- The web-stream file callbacks: the "name" is the request. ---
struct WebReadState
{
    // A bare pointer that takes no reference, so the request has to outlive the FMOD sound opened
    // on it.
    AudioWebRequest* request;
    unsigned int position;
    unsigned int estimatedSize;
};

// FMOD passes the createSound name through untouched, and CreateSound passes the request pointer
// in its place. The cast here undoes that, so the name must never be read as text.
FMOD_RESULT WebOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    AudioWebRequest* request = (AudioWebRequest*)const_cast<char*>(name);
    if (request == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    size_t size = 0;
    request->LockBuffer(&size);
    const float progress = request->GetProgress();
    request->UnlockBuffer();
    // With no bytes yet there is nothing to estimate a size from, so the open reports not ready
    // and allocates no state.
    if (size == 0)
        return FMOD_ERR_NOTREADY;
    // Estimates the full size from what has arrived: 1000 bytes at progress 0.25 give 4000. At
    // progress 0 the bytes at hand count as the total. The cap of 4.0e9 keeps the result within 32
    // bits before the cast to unsigned int.
    const double total = progress > 0.0f ? (double)size / progress : (double)size;
    WebReadState* state = OLVEX_NEW(WebReadState, kMemAudio)(WebReadState{request, 0, (unsigned int)std::min(total, 4.0e9)});
    *filesize = state->estimatedSize;
    *handle = state;
    return FMOD_OK;
}

FMOD_RESULT WebClose(void* handle, void*)
{
    OLVEX_DELETE(static_cast<WebReadState*>(handle), kMemAudio);
    return FMOD_OK;
}

FMOD_RESULT WebRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    WebReadState* state = static_cast<WebReadState*>(handle);
    size_t size = 0;
    const uint8_t* bytes = state->request->LockBuffer(&size);
    // Guards the unsigned subtraction below, which would wrap to a huge count if the buffer were
    // shorter than the read position.
    if (size < state->position)
    {
        state->request->UnlockBuffer();
        return FMOD_ERR_NOTREADY;
    }
    const unsigned int count = (unsigned int)std::min<size_t>(size - state->position, sizebytes);
    // Copied while the buffer is locked, since the pointer from LockBuffer is used only until
    // UnlockBuffer.
    std::memcpy(buffer, bytes + state->position, count);
    state->request->UnlockBuffer();
    state->position += count;
    *bytesread = count;
    // A short read is reported as end of file, with the bytes it did get. With 1000 bytes present,
    // position 900 and 256 requested, 100 are copied and FMOD_ERR_FILE_EOF is returned.
    return count < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT WebSeek(void* handle, unsigned int position, void*)
{
    WebReadState* state = static_cast<WebReadState*>(handle);
    size_t size = 0;
    state->request->LockBuffer(&size);
    state->request->UnlockBuffer();
    // The target must lie within both the bytes received so far and the size announced at open.
    // Seeking exactly to the end is allowed. A refused seek leaves the position as it was.
    if (position > size || position > state->estimatedSize)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    state->position = position;
    return FMOD_OK;
}

std::string LowerExtension(const std::string& url)
{
    const size_t dot = url.find_last_of('.');
    const size_t slash = url.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string extension = url.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return extension;
}

// Takes `length` bytes from the front of the queue, or nothing when fewer are queued.
bool TakeQueued(AudioClipStreamData& streamData, void* buffer, unsigned int length)
{
    ScopedMutexLock lock(QueueMutex());
    dynamic_array<uint8_t>& queued = streamData.queued;
    if (queued.size() < length)
        return false;
    std::memcpy(buffer, queued.data(), length);
    // Moves the remaining bytes to the front. Source and destination can overlap, which memmove
    // allows and memcpy does not. With 10 bytes queued and 4 taken, bytes 4 to 9 move to 0 to 5
    // and the size becomes 6.
    std::memmove(queued.data(), queued.data() + length, queued.size() - length);
    queued.resize_uninitialized(queued.size() - length);
    return true;
}

bool IsTrackerType(int type)
{
    return type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_MOD || type == FMOD_SOUND_TYPE_S3M || type == FMOD_SOUND_TYPE_XM;
}
} // namespace

// --- SampleClip ---------------------------------------------------------------------------------
SampleClip::SampleClip(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode) {}
SampleClip::~SampleClip() = default;

void SampleClip::ReleaseOnMainThread()
{
    // The flag marks a clip registered with the sound manager; it has to leave that list before it
    // is released, or the list would keep a pointer to it.
    if (m_InModifiedList)
        if (SoundManager* sounds = GetSoundManager())
            sounds->UnregisterModifiedClip(static_cast<AudioClip*>(this));
    NamedObject::ReleaseOnMainThread();
}

// Answers with the load state of the sound instance. Disabled audio and a clip without an instance
// both give kSoundLoadNone, so callers cannot tell these two apart from this value.
int SampleClip::IsLoaded() const
{
    if (AudioDisabled())
        return kSoundLoadNone;
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    return instance != nullptr ? instance->GetLoadState() : kSoundLoadNone;
}

OLVEX_IMPLEMENT_SERIALIZE(SampleClip)

// --- AudioClip ----------------------------------------------------------------------------------
AudioClip::AudioClip(int memoryLabel, ObjectCreationMode mode) : SampleClip(memoryLabel, mode) {}

AudioClip::~AudioClip()
{
    // Still set only when ReleaseOnMainThread has not run: that method nulls the pointer after its
    // own Release, which keeps the reference from being given back twice.
    if (m_StreamData != nullptr && m_StreamData->request != nullptr)
        m_StreamData->request->Release();
    OLVEX_DELETE(m_StreamData, kMemAudio);
}

OLVEX_IMPLEMENT_SERIALIZE(AudioClip)

void AudioClip::ReleaseOnMainThread()
{
    // The sound goes before the request, because a sound opened through WebOpen reads from the
    // request by a bare pointer.
    m_Sound.Release();
    if (m_StreamData != nullptr && m_StreamData->request != nullptr)
    {
        // Clears the back pointer that InitStream set. The request may live on through other
        // references and must not keep pointing at this clip.
        m_StreamData->request->SetAudioClip(nullptr);
        m_StreamData->request->Release();
        m_StreamData->request = nullptr;
    }
    SampleClip::ReleaseOnMainThread();
}

void AudioClip::AwakeAfterLoad(int awakeMode)
{
    // Bit 0x20 of the awake mode suppresses making the sound; with any other mode it is made at
    // once.
    if (!(awakeMode & 0x20))
        RecreateSound();
}

// A snapshot of the clip's fields, stored with each sound made. Length and frequency therefore
// have to be set before the sound is created, as InitScriptPCM does. The const_cast is needed
// because the info carries a mutable clip pointer, which the script callbacks later get back
// through ScriptClipOf.
SoundClipInfo AudioClip::ClipInfo() const
{
    return SoundClipInfo{GetInstanceID(), m_CompressionFormat, m_Length, m_Frequency, const_cast<AudioClip*>(this)};
}

// Opens the stored resource, if it may be loaded now: the clip must be preloaded or requested by
// LoadAudioData, and must name a source. Otherwise it returns with m_Sound unchanged, and
// CreateSound then returns whatever handle is there.
void AudioClip::LoadFromResource()
{
    if (AudioDisabled() || !(m_PreloadAudioData || m_LoadedAtRunTime) || m_Resource.m_Source.empty())
        return;
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    FMOD_MODE mode = FMOD_3D | FMOD_LOOP_NORMAL | (hardware ? FMOD_HARDWARE : FMOD_SOFTWARE);
    uint32_t flags = 0;
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_ACCURATETIME;
        if (m_LoadType == kCompressedInMemory)
            flags = kSoundInstancePerChannel;
        if (m_LoadInBackground)
            OLVEX_ERROR_OBJECT(GetInstanceID(), "At present background loading of tracked music files is not supported and "
                                                "will therefore block the system. Consider changing the load type of the "
                                                "AudioClip such that it is loaded when the scene is initialized.");
    }
    else if (m_LoadInBackground)
        mode |= FMOD_NONBLOCKING;
    // The stored load type is adjusted in a local copy only. A stereo clip of 0.3 s set to stream
    // is loaded compressed into memory instead. A six-channel clip set to compressed in memory is
    // streamed, unless its compression format is 0.
    int loadType = m_LoadType;
    if (m_Channels < 3 && loadType == kStreaming && m_Length < 0.5f)
        loadType = kCompressedInMemory;
    else if (m_Channels >= 3 && loadType == kCompressedInMemory && m_CompressionFormat != 0)
        loadType = kStreaming;
    SoundManager* sounds = GetSoundManager();
    switch (loadType)
    {
    case kStreaming:
        m_Sound = sounds->GetHandle(m_Resource, m_SubsoundIndex, mode | FMOD_CREATESTREAM, kSoundInstancePerChannel, ClipInfo(), false);
        break;
    case kCompressedInMemory:
        m_Sound = sounds->GetHandle(m_Resource, m_SubsoundIndex, mode | FMOD_CREATECOMPRESSEDSAMPLE, flags, ClipInfo(), false);
        break;
    case kDecompressOnLoad:
        m_Sound = sounds->GetHandle(m_Resource, m_SubsoundIndex, mode | FMOD_CREATESAMPLE, flags, ClipInfo(), false);
        break;
    default: break;
    }
}

// True means the load was started or audio is disabled; false means the clip is preloaded or was
// already requested. With background loading the sound may still be loading on return, so IsLoaded
// gives the actual state.
bool AudioClip::LoadAudioData()
{
    if (AudioDisabled())
        return true;
    if (m_LoadedAtRunTime || m_PreloadAudioData)
        return false;
    // Must be set before LoadFromResource, which returns without loading a clip that is neither
    // preloaded nor marked here.
    m_LoadedAtRunTime = true;
    LoadFromResource();
    GetSoundManager()->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (AudioDisabled())
        return true;
    if (m_PreloadAudioData)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().");
        return false;
    }
    // Only undoes a LoadAudioData: without one there is nothing to unload, and a second call in a
    // row returns false.
    if (!m_LoadedAtRunTime)
        return false;
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    // A load that has failed is finished too, so only a load still under way brings the warning;
    // the unload goes ahead in either case.
    if (instance != nullptr && instance->GetLoadState() != kSoundLoaded && instance->GetLoadState() != kSoundLoadFailed)
        OLVEX_WARNING_OBJECT(GetInstanceID(),
                             "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, "
                             "some scripts may be doing too many dynamic load/unload operations which will negatively affect "
                             "performance.");
    m_LoadedAtRunTime = false;
    GetSoundManager()->UnloadDynamicClip(this);
    return true;
}

SoundChannel AudioClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (AudioDisabled())
        return SoundChannel();
    // Loads a clip whose sound does not exist yet. LoadFromResource still applies its own
    // conditions, so the handle can stay null.
    if (m_Sound.IsNull())
        LoadFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // FMOD takes the 64-bit DSP clock as two 32-bit halves: a start time of 4294967298 is passed
    // as high 1 and low 2. A start time of 0 means no delay is set.
    if (!channel.IsNull() && startTime != 0)
        CheckFMODCall(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, (unsigned int)(startTime >> 32), (unsigned int)startTime),
                      __FILE__, __LINE__,
                      "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Olvex_HiWord(startTime), Olvex_LoWord(startTime))");
    return channel;
}

// Clips with stream data ask the sound itself, in milliseconds: 2500 gives 2.5. An external source
// has no known length and gives 0, as does a missing instance. File clips, and all clips while
// audio is disabled, use the stored m_Length.
float AudioClip::GetLengthSec() const
{
    if (!AudioDisabled() && m_StreamData != nullptr)
    {
        if (m_StreamData->externalSource != nullptr)
            return 0.0f;
        const SoundHandle::Instance* instance = m_Sound.GetInstance();
        return instance != nullptr ? instance->GetLengthMS() * 0.001f : 0.0f;
    }
    return m_Length;
}

bool AudioClip::RecreateSound()
{
    if (AudioDisabled())
        return false;
    // Released first because CreateSound can return m_Sound without having assigned it; the old
    // sound would then pass for a new one.
    m_Sound.Release();
    m_Sound = CreateSound();
    return !m_Sound.IsNull();
}

void AudioClip::ReloadFromDisk()
{
    if (m_InModifiedList)
        if (SoundManager* sounds = GetSoundManager())
            sounds->UnregisterModifiedClip(this);
    // A clip stored in a file is read again (its awakening makes the sound); one made at run time,
    // or fed by a script, a queue or a download, makes its sound again from what it holds.
    const bool fromFile = m_StreamData == nullptr || (!m_StreamData->scriptData && !m_StreamData->externalData);
    if (fromFile && IsPersistent())
        if (PersistentManager* persistent = GetPersistentManagerPtr())
        {
            m_Sound.Release();
            // On success the clip's awakening has already made the sound. If the reload fails, or
            // there is no persistent manager, control falls through to RecreateSound.
            if (persistent->ReloadFromDisk(this))
                return;
        }
    RecreateSound();
}

SoundHandle AudioClip::CreateSound()
{
    if (AudioDisabled())
        return SoundHandle();
    if (m_StreamData != nullptr && m_StreamData->scriptData)
    {
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.suggestedsoundtype = (FMOD_SOUND_TYPE)m_StreamData->audioType;
        exinfo.format = (FMOD_SOUND_FORMAT)m_StreamData->format;
        exinfo.defaultfrequency = m_Frequency;
        exinfo.numchannels = m_Channels;
        // Length in bytes, at 4 bytes per float sample: 2 channels of 44100 samples give 352800.
        // The product is formed in 64 bits because it could overflow an int.
        exinfo.length = (unsigned int)((uint64_t)m_Channels * (uint64_t)m_StreamData->lengthSamples * 4u);
        exinfo.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
        exinfo.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
        const FMOD_MODE mode = FMOD_OPENUSER | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL |
                               (m_StreamData->scriptStream ? FMOD_CREATESTREAM : FMOD_CREATESAMPLE);
        OLVEX_FMOD_CHECK(GetSoundManager()->createSound(GetObjectName(), mode, &exinfo, m_Sound, 0, ClipInfo()));
        return m_Sound;
    }
    if (m_StreamData == nullptr || !m_StreamData->externalData)
    {
        LoadFromResource();
        return m_Sound;
    }
    AudioManager& manager = GetAudioManager();
    FMOD::System* system = manager.GetFMODSystem();
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = FMOD_OK;
    if (m_StreamData->request != nullptr)
    {
        // A download that is not streamed needs all its bytes first. Until progress reaches 1 this
        // gives a null handle, and the sound has to be created again later.
        if (!m_StreamData->stream && m_StreamData->request->GetProgress() < 1.0f)
            return SoundHandle();
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.decodebuffersize = 16384;
        exinfo.suggestedsoundtype = (FMOD_SOUND_TYPE)m_StreamData->audioType;
        exinfo.defaultfrequency = m_Frequency;
        exinfo.format = (FMOD_SOUND_FORMAT)m_StreamData->format;
        exinfo.numchannels = m_Channels;
        exinfo.useropen = &WebOpen;
        exinfo.userclose = &WebClose;
        exinfo.userread = &WebRead;
        exinfo.userseek = &WebSeek;
        FMOD_MODE mode = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL |
                         (m_StreamData->stream ? FMOD_CREATESTREAM
                          : m_StreamData->keepCompressed ? FMOD_CREATECOMPRESSEDSAMPLE
                                                         : FMOD_CREATESAMPLE);
        mode |= m_StreamData->audioType == FMOD_SOUND_TYPE_MPEG ? FMOD_MPEGSEARCH : FMOD_IGNORETAGS;
        if (m_StreamData->audioType == FMOD_SOUND_TYPE_RAW)
            mode |= FMOD_OPENRAW;
        // The request pointer travels as the name and comes out again in WebOpen. The four file
        // callbacks set above keep FMOD from treating it as a path.
        result = system->createSound((const char*)(void*)m_StreamData->request, mode, &exinfo, &sound);
    }
    else
    {
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        // Queued data has no known end, so the largest length is given and pcmread supplies bytes
        // as they arrive. The fixed format is 16-bit mono at 22050 Hz, and producers must queue
        // bytes in that form.
        exinfo.length = 0xFFFFFFFFu;
        exinfo.decodebuffersize = 4096;
        exinfo.format = FMOD_SOUND_FORMAT_PCM16;
        exinfo.defaultfrequency = 22050;
        exinfo.numchannels = 1;
        exinfo.pcmreadcallback = &AudioClip::pcmread;
        exinfo.userdata = this;
        result = system->createSound(GetObjectName(), FMOD_IGNORETAGS | FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_SOFTWARE |
                                                          FMOD_3D | FMOD_LOOP_NORMAL,
                                     &exinfo, &sound);
    }
    if (result != FMOD_OK)
    {
        manager.RecordFMODError(result);
        return SoundHandle();
    }
    // Downloaded and queued sounds are created with FMOD_LOOP_NORMAL and switched to no looping
    // here; the script and file branches return earlier and do not get this step.
    sound->setMode(FMOD_LOOP_OFF);
    m_Sound = GetSoundManager()->GetHandleFromFMODSound(sound, 0, ClipInfo());
    return m_Sound;
}

// Sets the clip up as script-fed. Bad values are refused before anything changes: every number
// must be positive, with at most 8 channels. All fields are filled in before RecreateSound, since
// creating the sound reads them and FMOD may call the read callback during creation.
bool AudioClip::InitScriptPCM(int lengthSamples, int channels, int frequency, bool stream)
{
    if (AudioDisabled() || lengthSamples <= 0 || channels <= 0 || channels > 8 || frequency <= 0)
        return false;
    if (m_StreamData == nullptr)
        m_StreamData = OLVEX_NEW(AudioClipStreamData, kMemAudio)();
    m_StreamData->scriptData = true;
    m_StreamData->scriptStream = stream;
    m_StreamData->lengthSamples = lengthSamples;
    m_StreamData->audioType = FMOD_SOUND_TYPE_RAW;
    m_StreamData->format = FMOD_SOUND_FORMAT_PCMFLOAT;
    m_StreamData->domain = ScriptApi::CurrentDomain();
    // The managed clip relays to the script's own callbacks (no managed class: nothing to call).
    m_StreamData->readMethod = ScriptApi::FindMethodInNamedClass("OlvexEngine.dll", "OlvexEngine", "AudioClip",
                                                                 "InvokePCMReaderCallback_Internal");
    m_StreamData->setPositionMethod = ScriptApi::FindMethodInNamedClass("OlvexEngine.dll", "OlvexEngine", "AudioClip",
                                                                        "InvokePCMSetPositionCallback_Internal");
    m_Channels = channels;
    m_Frequency = frequency;
    // Seconds from samples per channel: 44100 samples at 22050 Hz last 2 seconds, whatever the
    // channel count.
    m_Length = (float)lengthSamples / (float)frequency;
    return RecreateSound();
}

namespace
{
// The clip of a script-fed sound, or null (with the report of a clip that is not one).
AudioClip* ScriptClipOf(FMOD_SOUND* sound)
{
    SoundHandle::Instance* instance = SoundHandle::Instance::FromFMODSound(reinterpret_cast<FMOD::Sound*>(sound));
    return instance != nullptr ? instance->GetClipInfo().clip : nullptr;
}

} // namespace

// Fills FMOD's buffer by having the managed clip write into a shared float array and copying that
// over. The length is in bytes, so 4096 asks for 1024 floats, counted over all channels.
FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int length)
{
    AudioClip* clip = ScriptClipOf(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_EOF;
    AudioClipStreamData* stream = clip->m_StreamData;
    if (stream == nullptr || !stream->scriptData)
    {
        OLVEX_ERROR("Trying to call %s on non-legacy AudioClip!",
                    "static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)");
        return FMOD_OK;
    }
    AudioManager* manager = GetAudioManagerPtr();
    ScriptCallbackBuffers* buffers = manager != nullptr ? manager->GetScriptCallbackBuffers() : nullptr;
    rt::Object* managed = clip->GetManagedWrapperAcquire();
    if (buffers == nullptr || managed == nullptr || stream->readMethod.IsNull())
        return FMOD_OK;
    // Attached before the managed call and declared before the lock, so the lock is released first
    // and the thread detaches last.
    ScopedWorkerAttach attach(stream->domain);
    if (!attach.MayCallScripts())
    {
        std::memset(data, 0, length); // no slot for this thread: silence rather than an unattached call
        return FMOD_OK;
    }
    // The array belongs to the manager's buffers, not to this clip. The lock is held from fetching
    // the array until its copy, so that another clip's callback cannot overwrite the samples in
    // between.
    ScopedMutexLock lock(buffers->PCMMutex());
    rt::ArrayBase* array = buffers->GetPCMArray((int)(length / 4));
    if (array == nullptr)
        return FMOD_OK;
    // Clears what an earlier call left in the shared array, so samples the script does not write
    // come out as silence.
    std::memset(array->Data(), 0, (size_t)(length / 4) * sizeof(float));
    ScriptingInvocation invocation(stream->readMethod);
    invocation.target = managed;
    invocation.contextInstanceId = clip->GetInstanceID();
    invocation.arguments.AddArray(array);
    invocation.Invoke();
    if (invocation.exception == nullptr)
        std::memcpy(data, array->Data(), (size_t)(length / 4) * sizeof(float));
    return FMOD_OK;
}

FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int, unsigned int position, FMOD_TIMEUNIT)
{
    AudioClip* clip = ScriptClipOf(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    AudioClipStreamData* stream = clip->m_StreamData;
    if (stream == nullptr || !stream->scriptData)
    {
        OLVEX_ERROR("Trying to call %s on non-legacy AudioClip!",
                    "static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, FMOD_TIMEUNIT)");
        return FMOD_OK;
    }
    rt::Object* managed = clip->GetManagedWrapperAcquire();
    if (managed == nullptr || stream->setPositionMethod.IsNull())
        return FMOD_OK;
    // No buffer lock is taken here, unlike in the read callback: the position is passed as a plain
    // integer and no shared array is involved.
    ScopedWorkerAttach attach(stream->domain);
    if (!attach.MayCallScripts())
        return FMOD_OK;
    ScriptingInvocation invocation(stream->setPositionMethod);
    invocation.target = managed;
    invocation.contextInstanceId = clip->GetInstanceID();
    invocation.arguments.AddInt32((int32_t)position);
    invocation.Invoke();
    return FMOD_OK;
}

// Takes a download request, an external source or both, and makes the sound for each one given.
// True means the source was accepted, not that a sound exists: an unfinished download that is not
// streamed has none yet.
bool AudioClip::InitStream(AudioWebRequest* request, void* externalSource, bool stream, bool keepCompressed, int audioType)
{
    if (m_StreamData == nullptr)
        m_StreamData = OLVEX_NEW(AudioClipStreamData, kMemAudio)();
    if (request != nullptr)
    {
        const std::string url = request->GetUrl();
        const std::string extension = LowerExtension(url);
        // An explicit type wins; 0 means it is derived from the URL's extension.
        const int type = audioType != 0 ? audioType : (int)AudioTypeFromExtension(extension);
        if (type == FMOD_SOUND_TYPE_UNKNOWN)
        {
            OLVEX_ERROR("Unable to determine the audio type from the URL (%s) . Please specify the type.", url.c_str());
            return false;
        }
        if (stream && IsTrackerType(type))
        {
            OLVEX_ERROR("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before "
                        "they can play.");
            return false;
        }
        if (type == FMOD_SOUND_TYPE_OGGVORBIS)
        {
            OLVEX_ERROR("Streaming of '%s' on this platform is not supported", extension.c_str());
            return false;
        }
        m_StreamData->audioType = type;
        // Runs after every check that can refuse the request, so a refused one is neither retained
        // nor linked to this clip.
        request->Retain();
        request->SetAudioClip(this);
        m_StreamData->request = request;
        m_StreamData->externalData = true;
        m_StreamData->stream = stream;
        m_StreamData->keepCompressed = keepCompressed;
        {
            // The stream thread may be taking bytes from the queue, and reserving can move its
            // storage.
            ScopedMutexLock lock(QueueMutex());
            m_StreamData->queued.reserve(65536);
        }
        RecreateSound();
    }
    m_StreamData->externalSource = externalSource;
    if (externalSource != nullptr)
    {
        m_StreamData->externalData = true;
        RecreateSound();
    }
    return true;
}

// Appends bytes for pcmread or GetQueuedAudioData to take in the same order. It makes no sound
// itself: that happens when InitStream is given an external source.
void AudioClip::QueueAudioData(const void* data, size_t bytes)
{
    if (m_StreamData == nullptr)
        m_StreamData = OLVEX_NEW(AudioClipStreamData, kMemAudio)();
    ScopedMutexLock lock(QueueMutex());
    // The old size is where the new bytes go. It is read under the lock, since a concurrent take
    // would shift the end of the queue.
    const size_t at = m_StreamData->queued.size();
    m_StreamData->queued.resize_uninitialized(at + bytes);
    std::memcpy(m_StreamData->queued.data() + at, data, bytes);
}

// Copies into the memory that *buffer already points to; the pointer itself is not changed. False
// also covers a queue shorter than the requested length, which then stays intact.
bool AudioClip::GetQueuedAudioData(void** buffer, unsigned int length)
{
    if (AudioDisabled())
        return false;
    if (m_StreamData == nullptr)
    {
        OLVEX_ERROR("Trying to call %s on non-legacy AudioClip!", "bool AudioClip::GetQueuedAudioData(void **, unsigned int)");
        return false;
    }
    return TakeQueued(*m_StreamData, *buffer, length);
}

// Feeds the endless queue sound. The clip comes from the user data set in CreateSound. Too few
// queued bytes give FMOD_ERR_NOTREADY and consume nothing, so they are still there for a later
// read.
FMOD_RESULT AudioClip::pcmread(FMOD_SOUND* sound, void* data, unsigned int length)
{
    void* userData = nullptr;
    ((FMOD::Sound*)sound)->getUserData(&userData);
    AudioClip* clip = static_cast<AudioClip*>(userData);
    if (clip == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    if (clip->m_StreamData == nullptr)
    {
        OLVEX_ERROR("Trying to call %s on non-legacy AudioClip!", "static FMOD_RESULT AudioClip::pcmread(FMOD_SOUND *, void *, unsigned int)");
        return FMOD_ERR_FILE_NOTFOUND;
    }
    // The stream thread takes the queue directly: the main-thread checks of the clip operations do not apply.
    return TakeQueued(*clip->m_StreamData, data, length) ? FMOD_OK : FMOD_ERR_NOTREADY;
}

void PublishAudioClipClasses()
{
    PublishClassCallbacks(kClassID_SampleClip, &ProduceObject<SampleClip>, sizeof(SampleClip), nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_AudioClip, &ProduceObject<AudioClip>, sizeof(AudioClip), nullptr, nullptr, nullptr);
}
