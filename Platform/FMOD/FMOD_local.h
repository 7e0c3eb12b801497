#pragma once
// Private state of the software sound system. Every object lives in a slot table; the public
// handle value is (generation << 24) | (slot << 4) | kind, so a stale or foreign value is found
// out by lookup and never dereferenced. One recursive lock guards all state: API calls take it,
// the mixer takes it per block, and callbacks that re-enter the API on the same thread pass.

#include "Platform/FMOD/FMOD.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace softfmod
{
enum Kind : uintptr_t
{
    kKindSystem = 1,
    kKindSound,
    kKindChannel,
    kKindGroup,
    kKindDSP,
    kKindConnection,
    kKindReverb,
};

template <class T, Kind K>
class SlotTable
{
public:
    void* Add(T* object)
    {
        uint32_t index;
        if (!m_Free.empty())
        {
            index = m_Free.back();
            m_Free.pop_back();
        }
        else
        {
            index = (uint32_t)m_Slots.size();
            m_Slots.push_back(Slot{nullptr, 0});
        }
        Slot& slot = m_Slots[index];
        slot.object = object;
        slot.generation = (slot.generation + 1) & 0xFFFFFFu;
        if (slot.generation == 0)
            slot.generation = 1;
        object->handle = (void*)(((uintptr_t)slot.generation << 24) | ((uintptr_t)index << 4) | K);
        return object->handle;
    }
    T* Find(const void* handle) const
    {
        const uintptr_t value = (uintptr_t)handle;
        if (value == 0 || (value & 15) != K)
            return nullptr;
        const uint32_t index = (uint32_t)((value >> 4) & 0xFFFFF);
        const uint32_t generation = (uint32_t)(value >> 24);
        if (index >= m_Slots.size() || m_Slots[index].generation != generation)
            return nullptr;
        return m_Slots[index].object;
    }
    void Remove(T* object)
    {
        const uint32_t index = (uint32_t)(((uintptr_t)object->handle >> 4) & 0xFFFFF);
        if (index < m_Slots.size() && m_Slots[index].object == object)
        {
            m_Slots[index].object = nullptr;
            m_Free.push_back(index);
        }
    }
    template <class F>
    void ForEach(F f) const
    {
        for (const Slot& slot : m_Slots)
            if (slot.object != nullptr)
                f(slot.object);
    }

private:
    struct Slot
    {
        T* object;
        uint32_t generation;
    };
    std::vector<Slot> m_Slots;
    std::vector<uint32_t> m_Free;
};

// Memory routed through the caller's callbacks (Memory_Initialize), with its memory type.
void* Allocate(size_t bytes, FMOD_MEMORY_TYPE type);
void Free(void* block, FMOD_MEMORY_TYPE type);

// A float block in routed memory.
class FloatBuffer
{
public:
    explicit FloatBuffer(FMOD_MEMORY_TYPE type = FMOD_MEMORY_NORMAL) : m_Type(type) {}
    ~FloatBuffer() { Release(); }
    FloatBuffer(const FloatBuffer&) = delete;
    FloatBuffer& operator=(const FloatBuffer&) = delete;
    bool Resize(size_t count);
    void Release();
    void Zero();
    float* Data() { return m_Data; }
    const float* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    FMOD_MEMORY_TYPE m_Type;
    float* m_Data = nullptr;
    size_t m_Size = 0;
};

// Decoded audio: interleaved float frames.
struct DecodedAudio
{
    FloatBuffer samples{FMOD_MEMORY_SAMPLEDATA};
    uint32_t frames = 0;
    int channels = 0;
    // What each channel gives the left and the right output, for 3 to 8 channels (SetStereoFold);
    // mono plays on both sides, stereo as it is.
    float foldLeft[8] = {};
    float foldRight[8] = {};
    int rate = 0;
    int bits = 16;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
};
// Speakers, numbered as the bits of a WAV channel mask.
enum Speaker : int
{
    kSpeakerNone = -1,
    kSpeakerFrontLeft = 0,
    kSpeakerFrontRight,
    kSpeakerFrontCentre,
    kSpeakerLowFrequency,
    kSpeakerBackLeft,
    kSpeakerBackRight,
    kSpeakerFrontLeftOfCentre,
    kSpeakerFrontRightOfCentre,
    kSpeakerBackCentre,
    kSpeakerSideLeft,
    kSpeakerSideRight,
    kSpeakerTopCentre,
    kSpeakerTopFrontLeft,
    kSpeakerTopFrontCentre,
    kSpeakerTopFrontRight,
    kSpeakerTopBackLeft,
    kSpeakerTopBackCentre,
    kSpeakerTopBackRight,
};
// Sets the stereo fold of `audio` (its channels set) from the speaker of each channel.
void SetStereoFold(DecodedAudio& audio, const int* speakers);
// The fold of a WAV's channel mask (its channels take the speakers of its bits in order), or of
// the usual layout of its channel count when the mask is 0; raw and user PCM take the usual one.
void SetWavStereoFold(DecodedAudio& audio, uint32_t channelMask);

// Bounds-checked decoders of whole files in memory. Answer FMOD_ERR_FORMAT for bytes they do not
// recognise.
FMOD_RESULT DecodeWav(const uint8_t* data, size_t size, DecodedAudio& out);
// Checks the comment header against its packet and the limits before the decoder sees it, logs
// each page the decoder drops (a checksum that fails), and never sizes a buffer from the length
// the last page declares. Logs why a file is refused.
FMOD_RESULT DecodeOggVorbis(const uint8_t* data, size_t size, const FMOD_DECODELIMITS& limits, DecodedAudio& out);
constexpr FMOD_DECODELIMITS kDefaultDecodeLimits = {65536u, 16u << 20, 1ull << 28};
FMOD_RESULT DecodeRaw(const uint8_t* data, size_t size, FMOD_SOUND_FORMAT format, int channels, int rate,
                      DecodedAudio& out);
FMOD_SOUND_TYPE SniffType(const uint8_t* data, size_t size);

struct ChannelImpl;
struct GroupImpl;
struct DSPImpl;

struct ConnectionImpl
{
    void* handle = nullptr;
    DSPImpl* input = nullptr;  // the unit whose signal flows
    DSPImpl* output = nullptr; // the unit it flows into (null for structural edges not yet placed)
    float mix = 1.0f;
};

struct SoundImpl
{
    void* handle = nullptr;
    FMOD_MODE mode = 0;
    FMOD_OPENSTATE openState = FMOD_OPENSTATE_LOADING;
    FMOD_RESULT loadResult = FMOD_OK; // written by the loader thread, published by update
    std::atomic<bool> loadDone{false};
    bool user = false;
    FMOD_DECODELIMITS decodeLimits = kDefaultDecodeLimits; // the system's, when the sound was created
    DecodedAudio audio;
    void* userData = nullptr;
    uint32_t loopStart = 0, loopEnd = 0; // frames, end inclusive; loopEnd 0 means the last frame
    FMOD_SOUND_PCMREADCALLBACK pcmRead = nullptr;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmSetPos = nullptr;
    uint32_t decodeBufferFrames = 4096;
    uint32_t userLengthFrames = 0xFFFFFFFFu;
    FMOD_SOUND_FORMAT userFormat = FMOD_SOUND_FORMAT_PCM16;
    // The open request, kept for the loader thread.
    std::string name;
    FMOD_CREATESOUNDEXINFO exinfo{};
    bool hasExinfo = false;
};

struct ChannelImpl
{
    void* handle = nullptr;
    SoundImpl* sound = nullptr;
    DSPImpl* dspSource = nullptr;
    GroupImpl* group = nullptr;
    bool live = true;   // false once ended and waiting for its END in update
    bool ended = false; // reached its end in the mixer (or stolen)
    double position = 0.0;
    float frequency = 0.0f;
    float volume = 1.0f;
    float pan = 0.0f;
    bool paused = true;
    bool mute = false;
    FMOD_MODE mode = 0;
    int priority = 128;
    uint64_t startClock = 0, endClock = 0, pauseClock = 0;
    uint32_t delayHi[4] = {}, delayLo[4] = {};
    bool hasStart = false, hasEnd = false, hasPause = false;
    FMOD_VECTOR pos{0, 0, 0}, vel{0, 0, 0};
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float panLevel = 0.0f, spread = 0.0f, dopplerLevel = 1.0f;
    FMOD_REVERB_CHANNELPROPERTIES reverb{};
    void* userData = nullptr;
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    bool isVirtual = false;
    // From the last update, read by the mixer.
    float attenuation = 1.0f, pan3D = 0.0f, dopplerPitch = 1.0f;
    // User sounds: the frames read but not yet played.
    FloatBuffer userBuffer{FMOD_MEMORY_STREAM_DECODE};
    uint32_t userBufferFrames = 0, userBufferRead = 0;
    uint64_t userFramesDelivered = 0;
    float userPrevious[8] = {}, userNext[8] = {};
    double userFraction = 0.0;
    bool userPrimed = false;
};

struct GroupImpl
{
    void* handle = nullptr;
    std::string name;
    GroupImpl* parent = nullptr;
    std::vector<GroupImpl*> children;
    float volume = 1.0f, pitch = 1.0f;
    float groupGain = 1.0f; // audibility only
    bool mute = false;
    DSPImpl* head = nullptr;
    std::vector<DSPImpl*> chain; // in add order: head -> chain[0] -> ... -> parent's head
    FloatBuffer buffer{FMOD_MEMORY_DSP_OUTPUTBUFFER};
    std::vector<ChannelImpl*> mixList; // rebuilt each block
};

struct DSPImpl
{
    void* handle = nullptr;
    FMOD_DSP_DESCRIPTION description{};
    FMOD_DSP_STATE state{};
    std::string name;
    void* userData = nullptr;
    bool bypass = false, active = true;
    GroupImpl* group = nullptr; // the group whose head or chain holds it
    bool isHead = false;
    bool isSoundCard = false;
    std::vector<ConnectionImpl*> extraInputs; // addInput connections
    // Set once the unit feeds another's extra input: its output of the block is kept for it.
    bool feedsExtraInput = false;
    FloatBuffer lastOutput{FMOD_MEMORY_DSP_OUTPUTBUFFER};
    ConnectionImpl* outputConnection = nullptr;
    std::vector<float> parameters;
    FloatBuffer scratch{FMOD_MEMORY_DSP_OUTPUTBUFFER};
};

struct ReverbImpl
{
    void* handle = nullptr;
    bool active = false;
    FMOD_VECTOR position{0, 0, 0};
    float minDistance = 0.0f, maxDistance = 0.0f;
    FMOD_REVERB_PROPERTIES properties{};
};

struct PendingEnd
{
    void* channel;
};

struct SystemImpl
{
    void* handle = nullptr;
    bool initialised = false;
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    int driver = 0;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    unsigned int blockLength = 1024;
    int bufferCount = 4;
    int rate = 48000;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    int softwareChannels = 32;
    int maxChannels = 0;
    unsigned int streamBufferSize = 16384;
    FMOD_FILE_OPENCALLBACK fileOpen = nullptr;
    FMOD_FILE_CLOSECALLBACK fileClose = nullptr;
    FMOD_FILE_READCALLBACK fileRead = nullptr;
    FMOD_FILE_SEEKCALLBACK fileSeek = nullptr;
    FMOD_SYSTEM_CALLBACK systemCallback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    FMOD_VECTOR listenerPos{0, 0, 0}, listenerVel{0, 0, 0}, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    uint64_t clock = 0;
    GroupImpl* master = nullptr;
    DSPImpl* soundCard = nullptr;
    std::vector<void*> pendingEnds; // channels whose END update delivers
    std::string outputFile;
    FMOD_DECODELIMITS decodeLimits = kDefaultDecodeLimits;
    int outputChannels = 2;
    // Output back-ends.
    FILE* wav = nullptr;
    uint64_t wavFrames = 0;
    std::thread realtimeThread;
    std::atomic<bool> stopRealtime{false};
    uint32_t sdlDevice = 0;
    bool sdlAudioStarted = false;
    // Loader thread for non-blocking opens.
    std::thread loader;
    std::mutex loaderMutex;
    std::condition_variable loaderWake;
    std::deque<SoundImpl*> loaderQueue;
    SoundImpl* loaderCurrent = nullptr;
    bool loaderStop = false;
    FloatBuffer mixBuffer{FMOD_MEMORY_DSP_OUTPUTBUFFER};
};

struct Core
{
    std::recursive_mutex lock;
    SystemImpl* system = nullptr;
    SlotTable<SystemImpl, kKindSystem> systems;
    SlotTable<SoundImpl, kKindSound> sounds;
    SlotTable<ChannelImpl, kKindChannel> channels;
    SlotTable<GroupImpl, kKindGroup> groups;
    SlotTable<DSPImpl, kKindDSP> dsps;
    SlotTable<ConnectionImpl, kKindConnection> connections;
    SlotTable<ReverbImpl, kKindReverb> reverbs;
    FMOD_MEMORY_ALLOCCALLBACK alloc = nullptr;
    FMOD_MEMORY_REALLOCCALLBACK realloc = nullptr;
    FMOD_MEMORY_FREECALLBACK free = nullptr;
};
Core& GetCore();

// Mixing (Mixer.cpp): one block of blockLength frames into system.mixBuffer; the clock advances.
void MixBlock(SystemImpl& system);
// The 3D and voice pass of update (Mixer.cpp).
void Update3DAndVoices(SystemImpl& system);
// Output back-ends (Output.cpp).
FMOD_RESULT OpenOutput(SystemImpl& system);
void CloseOutput(SystemImpl& system);
void WriteOutputBlock(SystemImpl& system);
int CountOutputDrivers(SystemImpl& system);
FMOD_OUTPUTTYPE DefaultOutputType();
bool IsNonRealTime(FMOD_OUTPUTTYPE output);
} // namespace softfmod
