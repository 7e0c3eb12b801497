// The calls of the software sound system. Index:
//   [Core]        slot tables, routed memory, error texts
//   [Opening]     reading a sound's bytes through the file callbacks, the loader thread
//   [System]      set-up, init/close, update (END, 3D, voices, finished opens), creation calls
//   [Sound]       [Channel]  [ChannelGroup]  [DSP]  [DSPConnection]  [Reverb]

#include "Platform/FMOD/FMOD_local.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace softfmod;

namespace
{
using Guard = std::lock_guard<std::recursive_mutex>;
// The lock is recursive because channel, DSP and position callbacks run while it is held and can
// call this API again on the same thread. The guard lives until the end of the enclosing scope, so
// a function that must do slow work unlocked needs its own inner block, as in createSound.
#define OLVEX_FMOD_LOCK Guard guard_(GetCore().lock)
// Every member call: lock, look its own handle up, answer 36 when it is not live.
#define OLVEX_FMOD_FIND(var, finder)                                                                            \
    OLVEX_FMOD_LOCK;                                                                                             \
    auto* var = finder(this);                                                                                    \
    if (var == nullptr)                                                                                          \
        return FMOD_ERR_INVALID_HANDLE

// The pointers callers hold are handles cast to the public class types, not addresses of these
// objects. In a member function "this" is therefore only a key for the table lookup and must not
// be dereferenced.
SystemImpl* FindSystem(const void* self) { return GetCore().systems.Find(self); }
SoundImpl* FindSound(const void* self) { return GetCore().sounds.Find(self); }
ChannelImpl* FindChannel(const void* self) { return GetCore().channels.Find(self); }
GroupImpl* FindGroup(const void* self) { return GetCore().groups.Find(self); }
DSPImpl* FindDSP(const void* self) { return GetCore().dsps.Find(self); }
ConnectionImpl* FindConnection(const void* self) { return GetCore().connections.Find(self); }
ReverbImpl* FindReverb(const void* self) { return GetCore().reverbs.Find(self); }

// The initialised system, for calls that need a running mixer.
SystemImpl* RunningSystem()
{
    SystemImpl* system = GetCore().system;
    return system != nullptr && system->initialised ? system : nullptr;
}

// Output arguments passed through here are optional: a null pointer skips that value and the rest
// of the call goes on.
template <class T>
void CopyOut(T* out, T value)
{
    if (out != nullptr)
        *out = value;
}
} // namespace

// [Core] -------------------------------------------------------------------------------------------
namespace softfmod
{
Core& GetCore()
{
    // Never destroyed: output and loader threads may still be finishing at process exit.
    static Core* core = new Core;
    return *core;
}

// Takes a block from the installed allocator, or from the C library when there is none. Either way
// a failure comes back as null, which callers have to check.
void* Allocate(size_t bytes, FMOD_MEMORY_TYPE type)
{
    Core& core = GetCore();
    // The callback takes a 32-bit size, so a larger request is refused before the cast could cut
    // it down to a small one.
    if (bytes > 0xFFFFFFF0u)
        return nullptr;
    if (core.alloc != nullptr)
        return core.alloc((unsigned int)bytes, type, "softfmod");
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
    // 16: 20 bytes become 32, and 32 stay 32.
    return std::aligned_alloc(16, (bytes + 15) & ~(size_t)15);
}

void Free(void* block, FMOD_MEMORY_TYPE type)
{
    if (block == nullptr)
        return;
    // The block goes back to whichever allocator is installed now, so that must be the one it came
    // from. Memory_Initialize keeps this true by refusing to swap callbacks once a system exists.
    Core& core = GetCore();
    if (core.free != nullptr)
        core.free(block, type, "softfmod");
    else
        std::free(block);
}

// Sets the length in floats and drops the old contents. A new block comes back zeroed, but asking
// for the current length returns early and leaves the samples as they are, so a caller that needs
// silence calls Zero itself.
bool FloatBuffer::Resize(size_t count)
{
    if (count == m_Size)
        return true;
    // The old block goes first, so a failed allocation leaves an empty buffer of size 0 and not
    // the previous one.
    Release();
    if (count == 0)
        return true;
    m_Data = static_cast<float*>(Allocate(count * sizeof(float), m_Type));
    if (m_Data == nullptr)
        return false;
    m_Size = count;
    Zero();
    return true;
}

// Pointer and size are reset together, which makes a second call harmless, since Free ignores
// null.
void FloatBuffer::Release()
{
    Free(m_Data, m_Type);
    m_Data = nullptr;
    m_Size = 0;
}

void FloatBuffer::Zero()
{
    if (m_Data != nullptr)
        std::memset(m_Data, 0, m_Size * sizeof(float));
}
} // namespace softfmod

// The texts are literals, so the result needs no freeing and stays valid for the whole run.
const char* FMOD_ErrorString(FMOD_RESULT result)
{
    switch ((int)result)
    {
    case FMOD_OK: return "No error.";
    case FMOD_ERR_CHANNEL_ALLOC: return "No free channel, and none less important to take over.";
    case FMOD_ERR_FILE_BAD: return "The file could not be read.";
    case FMOD_ERR_FILE_COULDNOTSEEK: return "The file could not be positioned.";
    case FMOD_ERR_FILE_EOF: return "The file ended before its data did.";
    case FMOD_ERR_FILE_NOTFOUND: return "The file was not found.";
    case FMOD_ERR_FORMAT: return "The data is in no format this sound system decodes.";
    case FMOD_ERR_INITIALIZED: return "The sound system is already started.";
    case FMOD_ERR_INTERNAL: return "The sound system failed inside.";
    case FMOD_ERR_INVALID_HANDLE: return "The object does not exist (any more).";
    case FMOD_ERR_INVALID_PARAM: return "An argument is out of range.";
    case FMOD_ERR_MEMORY: return "Out of memory.";
    case FMOD_ERR_NOTREADY: return "The data is not there yet.";
    case FMOD_ERR_OUTPUT_INIT: return "The output could not be opened.";
    case FMOD_ERR_UNINITIALIZED: return "The sound system is not started.";
    case FMOD_ERR_UNSUPPORTED: return "This sound system does not offer that.";
    default: break;
    }
    // Codes from 0 to 95 without a text of their own get the general message; anything outside
    // that range, negative values included, is called unknown.
    const int code = (int)result;
    return code >= 0 && code <= 95 ? "The sound system reported an error." : "Unknown error.";
}

// [Opening] ----------------------------------------------------------------------------------------
namespace
{
// One set of file functions, passed around by value so that opening a sound keeps using the set it
// started with. The seek entry may be null; open, close and read must be there before ReadWindow
// gets the set.
struct FileCallbacks
{
    FMOD_FILE_OPENCALLBACK open;
    FMOD_FILE_CLOSECALLBACK close;
    FMOD_FILE_READCALLBACK read;
    FMOD_FILE_SEEKCALLBACK seek;
};

// Files named directly, when the caller gave no callbacks.
FMOD_RESULT StdOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    // The size is measured by going to the end and asking for the position. ReadWindow depends on
    // it to work out how much to read.
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    // Back to the first byte: ReadWindow seeks only for a non-zero offset, so a fresh handle has
    // to stand at the start.
    std::fseek(file, 0, SEEK_SET);
    *size = length < 0 ? 0u : (unsigned int)std::min<long>(length, 0xFFFFFFFFl);
    *handle = file;
    return FMOD_OK;
}
FMOD_RESULT StdClose(void* handle, void*)
{
    return handle != nullptr && std::fclose(static_cast<FILE*>(handle)) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD;
}
// A short read answers "end of file" but still reports the bytes it got. With 100 bytes asked and
// 30 left, read is 30 and the result is FMOD_ERR_FILE_EOF; ReadWindow counts those 30 before it
// looks at the result.
FMOD_RESULT StdRead(void* handle, void* buffer, unsigned int bytes, unsigned int* read, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    *read = (unsigned int)std::fread(buffer, 1, bytes, static_cast<FILE*>(handle));
    return *read < bytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT StdSeek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    return std::fseek(static_cast<FILE*>(handle), (long)position, SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
}

// Data that is not there yet ("not ready") is waited for, up to this long.
constexpr int kNotReadyRetries = 20000;

// Reads length bytes from offset into the vector through the given callbacks, blocking until done.
// A length of 0 means up to the end of the file. Once the open has succeeded, each way out closes
// the handle. It can sleep for a long time, so it belongs on a thread that can wait.
FMOD_RESULT ReadWindow(const char* name, const FileCallbacks& files, unsigned int offset, unsigned int length,
                       std::vector<uint8_t>& bytes)
{
    unsigned int size = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    FMOD_RESULT result = FMOD_ERR_NOTREADY;
    // Starting from "not ready" makes the first pass run. With 1 ms of sleep per failed try, 20000
    // tries give up after 20 seconds or a little more, and "not ready" is then returned as the
    // error.
    for (int tries = 0; result == FMOD_ERR_NOTREADY && tries < kNotReadyRetries; ++tries)
    {
        result = files.open(name, 0, &size, &handle, &userData);
        if (result == FMOD_ERR_NOTREADY)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (result != FMOD_OK)
        return result;
    // An offset equal to the size passes and gives an empty window. Refusing larger ones also
    // keeps size - offset below from wrapping around.
    if (offset > size)
    {
        files.close(handle, userData);
        return FMOD_ERR_FILE_COULDNOTSEEK;
    }
    // The window is cut to what the file holds. With size 1000 and offset 200, a length of 0 or
    // 900 gives 800, and a length of 300 stays 300.
    const unsigned int window = length == 0 || length > size - offset ? size - offset : length;
    if (offset != 0 && files.seek != nullptr && (result = files.seek(handle, offset, userData)) != FMOD_OK)
    {
        files.close(handle, userData);
        return result;
    }
    bytes.resize(window);
    unsigned int done = 0;
    // Counts the waits of the whole read, not of one chunk, so a source that keeps stalling still
    // runs into the limit.
    int waits = 0;
    while (done < window)
    {
        unsigned int got = 0;
        result = files.read(handle, bytes.data() + done, window - done, &got, userData);
        // Bytes are counted before the result is judged, because a callback may deliver some
        // together with "end of file" or "not ready". The minimum keeps a callback that reports
        // too much from pushing done past the window.
        done += std::min(got, window - done);
        // Once the waits are used up, "not ready" no longer matches here and falls through to the
        // error exit below.
        if (result == FMOD_ERR_NOTREADY && ++waits < kNotReadyRetries)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // An early end is no error: the data is cut to what arrived and the decoder judges it.
        // Zero bytes with an OK result count as the end too, otherwise the loop would never
        // finish.
        if (result == FMOD_ERR_FILE_EOF || (result == FMOD_OK && got == 0))
            break;
        if (result != FMOD_OK)
        {
            files.close(handle, userData);
            return result;
        }
    }
    bytes.resize(done);
    files.close(handle, userData);
    return FMOD_OK;
}

// Bytes of one sample of one channel. The default of 4 serves 32-bit integer and float, but it
// would also answer for a value that is no sample format, so callers check the format first.
uint32_t SampleBytes(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: return 1;
    case FMOD_SOUND_FORMAT_PCM16: return 2;
    case FMOD_SOUND_FORMAT_PCM24: return 3;
    default: return 4;
    }
}

// Reads and decodes the sound's data; runs on the caller's thread or the loader's, without the
// core lock (the file callbacks may take their time).
FMOD_RESULT OpenSoundData(SoundImpl& sound, const char* rawName, const FileCallbacks& systemFiles)
{
    const FMOD_CREATESOUNDEXINFO* exinfo = sound.hasExinfo ? &sound.exinfo : nullptr;
    // User sounds have no file: only the description is set up here, and the samples come from the
    // read callback while playing. The name is not looked at.
    if (sound.mode & FMOD_OPENUSER)
    {
        if (exinfo == nullptr || exinfo->numchannels < 1 || exinfo->numchannels > 8 || exinfo->defaultfrequency <= 0)
            return FMOD_ERR_INVALID_PARAM;
        // A format left at NONE is taken as 16-bit; after that the value must lie between PCM8 and
        // PCMFLOAT, so compressed formats are refused.
        const FMOD_SOUND_FORMAT format = exinfo->format == FMOD_SOUND_FORMAT_NONE ? FMOD_SOUND_FORMAT_PCM16 : exinfo->format;
        if (format < FMOD_SOUND_FORMAT_PCM8 || format > FMOD_SOUND_FORMAT_PCMFLOAT)
            return FMOD_ERR_FORMAT;
        sound.user = true;
        sound.userFormat = format;
        sound.pcmRead = exinfo->pcmreadcallback;
        sound.pcmSetPos = exinfo->pcmsetposcallback;
        // Counted in frames: 0 picks 4096, and larger requests are capped at 1048576 (1 << 20).
        sound.decodeBufferFrames = exinfo->decodebuffersize != 0 ? std::min(exinfo->decodebuffersize, 1u << 20) : 4096;
        sound.audio.channels = exinfo->numchannels;
        SetWavStereoFold(sound.audio, 0);
        sound.audio.rate = exinfo->defaultfrequency;
        sound.audio.format = format;
        sound.audio.bits = (int)SampleBytes(format) * 8;
        sound.audio.type = FMOD_SOUND_TYPE_USER;
        const uint32_t frameBytes = SampleBytes(format) * exinfo->numchannels;
        // The caller gives the length in bytes. For 16-bit stereo a frame is 2 * 2 = 4 bytes, so
        // 176400 bytes make 44100 frames. Both 0 and 0xFFFFFFFF mean endless, stored as
        // 0xFFFFFFFF.
        sound.userLengthFrames = exinfo->length == 0xFFFFFFFFu || exinfo->length == 0 ? 0xFFFFFFFFu : exinfo->length / frameBytes;
        // An endless sound has 0 decoded frames here, which setLoopPoints reads as "no length to
        // check against".
        sound.audio.frames = sound.userLengthFrames == 0xFFFFFFFFu ? 0 : sound.userLengthFrames;
        return sound.pcmRead != nullptr ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
    }
    const FMOD_SOUND_TYPE hint = exinfo != nullptr ? exinfo->suggestedsoundtype : FMOD_SOUND_TYPE_UNKNOWN;
    // A suggested type without a decoder fails at once, before the file is opened or read.
    switch (hint)
    {
    case FMOD_SOUND_TYPE_FSB:
    case FMOD_SOUND_TYPE_MPEG:
    case FMOD_SOUND_TYPE_IT:
    case FMOD_SOUND_TYPE_MOD:
    case FMOD_SOUND_TYPE_S3M:
    case FMOD_SOUND_TYPE_XM:
        return FMOD_ERR_FORMAT; // no decoder of ours
    default: break;
    }
    std::vector<uint8_t> bytes;
    if (sound.mode & FMOD_OPENMEMORY)
    {
        if (rawName == nullptr || exinfo == nullptr || exinfo->length == 0)
            return FMOD_ERR_INVALID_PARAM;
        // The caller's block is copied and decoded from the copy. Its size has to come from
        // exinfo, since a bare pointer tells nothing about it.
        bytes.assign(reinterpret_cast<const uint8_t*>(rawName), reinterpret_cast<const uint8_t*>(rawName) + exinfo->length);
    }
    else
    {
        // The sound's own callbacks win if open, read and close are all given; next come the
        // system's, on the same condition; otherwise plain files are used. An incomplete set is
        // passed over as a whole, so functions of two sets are never mixed.
        FileCallbacks files = systemFiles;
        if (exinfo != nullptr && exinfo->useropen != nullptr && exinfo->userread != nullptr && exinfo->userclose != nullptr)
            files = FileCallbacks{exinfo->useropen, exinfo->userclose, exinfo->userread, exinfo->userseek};
        else if (files.open == nullptr || files.read == nullptr || files.close == nullptr)
            files = FileCallbacks{&StdOpen, &StdClose, &StdRead, &StdSeek};
        if (rawName == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        const FMOD_RESULT read = ReadWindow(rawName, files, exinfo != nullptr ? exinfo->fileoffset : 0,
                                            exinfo != nullptr ? exinfo->length : 0, bytes);
        if (read != FMOD_OK)
            return read;
    }
    // Raw samples have no header, so the format, channel count and rate must come from exinfo, and
    // the bytes are not sniffed.
    if ((sound.mode & FMOD_OPENRAW) || hint == FMOD_SOUND_TYPE_RAW)
    {
        if (exinfo == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        return DecodeRaw(bytes.data(), bytes.size(), exinfo->format, exinfo->numchannels, exinfo->defaultfrequency,
                         sound.audio);
    }
    // The content decides the type, not the file name. A hint only narrows it: data sniffed as WAV
    // under an Ogg Vorbis hint fails although it could be decoded.
    const FMOD_SOUND_TYPE type = SniffType(bytes.data(), bytes.size());
    if (hint != FMOD_SOUND_TYPE_UNKNOWN && hint != type)
        return FMOD_ERR_FORMAT;
    if (type == FMOD_SOUND_TYPE_WAV)
        return DecodeWav(bytes.data(), bytes.size(), sound.audio);
    if (type == FMOD_SOUND_TYPE_OGGVORBIS)
        return DecodeOggVorbis(bytes.data(), bytes.size(), sound.decodeLimits, sound.audio);
    return FMOD_ERR_FORMAT;
}

FileCallbacks SystemFiles(const SystemImpl& system)
{
    return FileCallbacks{system.fileOpen, system.fileClose, system.fileRead, system.fileSeek};
}

// The loader thread: takes one sound at a time from the front of the queue, reads and decodes it,
// and publishes the result. loaderMutex guards the queue, the stop flag and loaderCurrent. The
// loop itself does not take the core lock, so threads holding that lock can wait for it.
void LoaderLoop(SystemImpl* system)
{
    for (;;)
    {
        SoundImpl* sound;
        {
            std::unique_lock<std::mutex> lock(system->loaderMutex);
            system->loaderWake.wait(lock, [&] { return system->loaderStop || !system->loaderQueue.empty(); });
            // The stop flag is tested before the queue, so a stop request wins over sounds still
            // waiting.
            if (system->loaderStop)
                return;
            sound = system->loaderQueue.front();
            system->loaderQueue.pop_front();
            // Set under the same lock as the pop, so there is no moment when a sound is neither in
            // the queue nor current. DetachFromLoader needs that to know whether the loader still
            // uses the sound.
            system->loaderCurrent = sound;
        }
        // The mutex is free during the read, so other threads can go on queueing and removing
        // sounds. The callbacks are picked up when the sound's turn comes, not when it was queued.
        const FMOD_RESULT result = OpenSoundData(*sound, sound->name.c_str(), SystemFiles(*system));
        {
            std::lock_guard<std::mutex> lock(system->loaderMutex);
            sound->loadResult = result;
            // The release store comes after the result and the decoded data are written. It pairs
            // with the acquire load in System::update, which may read them once it sees true.
            sound->loadDone.store(true, std::memory_order_release);
            system->loaderCurrent = nullptr;
        }
        // This condition serves both the loader waiting for work and threads in DetachFromLoader
        // waiting for the current sound, so all are woken and each tests its own condition.
        system->loaderWake.notify_all();
    }
}

// Takes a sound out of the loader's hands: dequeued, or waited for while it is being read.
void DetachFromLoader(SystemImpl* system, SoundImpl* sound)
{
    // Without a running loader thread nothing can hold the sound, and there would be nobody to
    // wake the wait below.
    if (system == nullptr || !system->loader.joinable())
        return;
    std::unique_lock<std::mutex> lock(system->loaderMutex);
    auto it = std::find(system->loaderQueue.begin(), system->loaderQueue.end(), sound);
    if (it != system->loaderQueue.end())
        system->loaderQueue.erase(it);
    // Returns at once if the sound was only queued or is already finished. If it is being read,
    // the caller blocks until the read ends, because a read in progress cannot be broken off.
    system->loaderWake.wait(lock, [&] { return system->loaderCurrent != sound; });
}

// Stops the thread and waits for it. Sounds still queued are dropped unread, while the one being
// read is finished first. Calling it with no thread running does nothing, since join on such a
// thread would throw.
void StopLoader(SystemImpl& system)
{
    if (!system.loader.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(system.loaderMutex);
        system.loaderStop = true;
        system.loaderQueue.clear();
    }
    system.loaderWake.notify_all();
    system.loader.join();
    // The flag is cleared so that a later init can start a new thread that does not stop at once.
    system.loaderStop = false;
}

// Ends a channel now: its END callback runs before the handle dies.
void EndChannelNow(ChannelImpl* channel)
{
    Core& core = GetCore();
    // Kept apart because the channel may be destroyed during the callback, after which its fields
    // must not be read.
    void* handle = channel->handle;
    // The flags change before the callback, so inside it isPlaying already answers false and the
    // channel is no longer counted in its group or in the system.
    channel->ended = true;
    channel->live = false;
    if (channel->callback != nullptr)
        channel->callback((FMOD_CHANNEL*)handle, FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    // Looked up again by handle, as the callback can re-enter the API and remove the channel. It
    // is deleted only if it is still in the table.
    if (ChannelImpl* still = core.channels.Find(handle))
    {
        core.channels.Remove(still);
        delete still;
    }
}

// Ends each channel the test picks, in two passes. Ending a channel removes it from the table and
// runs user code, which must not happen while ForEach walks that table.
void EndChannelsWhere(bool (*select)(ChannelImpl*, const void*), const void* key)
{
    std::vector<void*> handles;
    GetCore().channels.ForEach([&](ChannelImpl* channel) {
        if (select(channel, key))
            handles.push_back(channel->handle);
    });
    // A callback of an earlier channel may have ended a later one, so each handle is looked up
    // again and skipped if it is gone.
    for (void* handle : handles)
        if (ChannelImpl* channel = GetCore().channels.Find(handle))
            EndChannelNow(channel);
}

// Registers the unit first and then puts its handle into the state handed to DSP callbacks, so a
// callback can name its own unit.
DSPImpl* NewUnit(const char* name)
{
    DSPImpl* unit = new DSPImpl;
    GetCore().dsps.Add(unit);
    unit->name = name;
    unit->state.instance = (FMOD_DSP*)unit->handle;
    return unit;
}

// Returns the unit's one connection to whatever follows it, made on first use. It stays with the
// unit when that changes chains, so its handle and mix are kept. Its output is not filled in,
// because the next unit follows from the group tree; DSPConnection::getOutput works it out.
ConnectionImpl* OutputConnectionOf(DSPImpl* unit)
{
    if (unit->outputConnection == nullptr)
    {
        unit->outputConnection = new ConnectionImpl;
        GetCore().connections.Add(unit->outputConnection);
        unit->outputConnection->input = unit;
    }
    return unit->outputConnection;
}

// Frees the connection only. The caller has to drop the pointer from the extraInputs list or the
// unit that still holds it.
void DeleteConnection(ConnectionImpl* connection)
{
    GetCore().connections.Remove(connection);
    delete connection;
}

// Drops the unit's addInput connections both ways.
void DisconnectExtras(DSPImpl* unit, bool inputs, bool outputs)
{
    if (inputs)
    {
        for (ConnectionImpl* connection : unit->extraInputs)
            DeleteConnection(connection);
        unit->extraInputs.clear();
    }
    if (outputs)
    {
        // A connection is listed only at the receiving unit, so the places this unit feeds are
        // found by walking over all units.
        GetCore().dsps.ForEach([&](DSPImpl* other) {
            auto& list = other->extraInputs;
            for (auto it = list.begin(); it != list.end();)
            {
                if ((*it)->input == unit)
                {
                    DeleteConnection(*it);
                    // erase returns the next element, so the iterator steps forward only when
                    // nothing was removed.
                    it = list.erase(it);
                }
                else
                    ++it;
            }
        });
    }
}

// Does nothing for a unit in no group, nor for a head: a head belongs to its group but is not in
// the chain list.
void RemoveFromChain(DSPImpl* unit)
{
    if (unit->group == nullptr || unit->isHead)
        return;
    auto& chain = unit->group->chain;
    chain.erase(std::remove(chain.begin(), chain.end(), unit), chain.end());
    unit->group = nullptr;
}

// Takes the unit out of the graph, lets its release callback run, then frees it. The state is
// still valid in the callback, but the links to other units are already gone. Channels that play
// the unit are not looked at here; DSP::release ends them beforehand.
void DestroyUnit(DSPImpl* unit)
{
    RemoveFromChain(unit);
    DisconnectExtras(unit, true, true);
    if (unit->description.release != nullptr)
        unit->description.release(&unit->state);
    if (unit->outputConnection != nullptr)
        DeleteConnection(unit->outputConnection);
    GetCore().dsps.Remove(unit);
    delete unit;
}

// The unit whose output leaves the group. Sound runs from the head through the chain from front to
// back, so with chain A, B the tail is B, and with an empty chain it is the head.
DSPImpl* TailOf(GroupImpl* group) { return group->chain.empty() ? group->head : group->chain.back(); }

// Makes a group with its head unit but without a parent. The caller hangs it into the tree; the
// master group is left without a parent on purpose.
GroupImpl* NewGroup(const char* name)
{
    GroupImpl* group = new GroupImpl;
    GetCore().groups.Add(group);
    group->name = name != nullptr ? name : "";
    group->head = NewUnit("ChannelGroup");
    group->head->isHead = true;
    group->head->group = group;
    return group;
}

void Detach(GroupImpl* group)
{
    if (group->parent == nullptr)
        return;
    auto& siblings = group->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    group->parent = nullptr;
}

// Deletes a group and hands its children and channels to heir. With a null heir the children are
// left without a parent and the channels without a group, which is meant for closing the whole
// system.
void DestroyGroup(GroupImpl* group, GroupImpl* heir)
{
    Detach(group);
    // Walks over a copy, since Detach erases each child from the list being read.
    for (GroupImpl* child : std::vector<GroupImpl*>(group->children))
    {
        Detach(child);
        if (heir != nullptr)
        {
            child->parent = heir;
            heir->children.push_back(child);
        }
    }
    GetCore().channels.ForEach([&](ChannelImpl* channel) {
        if (channel->group == group)
            channel->group = heir;
    });
    // Units added by the caller are only unhooked, not destroyed: their handles stay valid and
    // they can be put into another group.
    for (DSPImpl* unit : std::vector<DSPImpl*>(group->chain))
        RemoveFromChain(unit);
    // The head is turned into an ordinary unit in no group first, so DestroyUnit does not go
    // looking for it in a chain.
    group->head->isHead = false;
    group->head->group = nullptr;
    DestroyUnit(group->head);
    GetCore().groups.Remove(group);
    delete group;
}

// One link as seen from some unit: the unit at the other end and the connection between the two.
struct Edge
{
    DSPImpl* unit;
    ConnectionImpl* connection;
};

// Works out what feeds a unit. Links that follow from the groups are not stored but derived on
// each call: the sound card takes the tail of the master, a head takes the tails of the child
// groups, a chain unit takes its predecessor. The addInput links come last. Asking may create
// output connections that did not exist yet.
std::vector<Edge> InputsOf(DSPImpl* unit)
{
    std::vector<Edge> edges;
    SystemImpl* system = GetCore().system;
    if (unit->isSoundCard)
    {
        if (system != nullptr && system->master != nullptr)
        {
            DSPImpl* tail = TailOf(system->master);
            edges.push_back(Edge{tail, OutputConnectionOf(tail)});
        }
    }
    else if (unit->group != nullptr && unit->isHead)
    {
        for (GroupImpl* child : unit->group->children)
        {
            DSPImpl* tail = TailOf(child);
            edges.push_back(Edge{tail, OutputConnectionOf(tail)});
        }
    }
    else if (unit->group != nullptr)
    {
        auto& chain = unit->group->chain;
        // A unit with a group that is no head is in that group's chain, as addDSP and
        // RemoveFromChain change both together, so the search finds it. In chain A, B the input of
        // B is A (index 1) and that of A is the head (index 0).
        const size_t index = (size_t)(std::find(chain.begin(), chain.end(), unit) - chain.begin());
        DSPImpl* previous = index == 0 ? unit->group->head : chain[index - 1];
        edges.push_back(Edge{previous, OutputConnectionOf(previous)});
    }
    for (ConnectionImpl* connection : unit->extraInputs)
        edges.push_back(Edge{connection->input, connection});
    return edges;
}

// The counterpart of InputsOf. The link given by the group comes first, then those made with
// addInput. A unit in no group has only the latter.
std::vector<Edge> OutputsOf(DSPImpl* unit)
{
    std::vector<Edge> edges;
    SystemImpl* system = GetCore().system;
    if (unit->group != nullptr)
    {
        GroupImpl* group = unit->group;
        DSPImpl* next = nullptr;
        if (unit->isHead)
            next = group->chain.empty() ? nullptr : group->chain.front();
        else
        {
            auto it = std::find(group->chain.begin(), group->chain.end(), unit);
            if (it != group->chain.end() && it + 1 != group->chain.end())
                next = *(it + 1);
        }
        // The last unit of a chain, or a head with an empty chain, feeds the head of the parent
        // group. The master has no parent and feeds the sound card.
        if (next == nullptr)
            next = group->parent != nullptr ? group->parent->head : (system != nullptr ? system->soundCard : nullptr);
        if (next != nullptr)
            edges.push_back(Edge{next, OutputConnectionOf(unit)});
    }
    GetCore().dsps.ForEach([&](DSPImpl* other) {
        for (ConnectionImpl* connection : other->extraInputs)
            if (connection->input == unit)
                edges.push_back(Edge{other, connection});
    });
    return edges;
}

// Takes down all that init and the creation calls made, but keeps the system object, so init can
// be called again. The order matters: the output is closed and the loader joined before sounds are
// freed, and channels end before the sounds, groups and units they point to.
void CloseSystem(SystemImpl& system)
{
    Core& core = GetCore();
    CloseOutput(system);
    StopLoader(system);
    EndChannelsWhere([](ChannelImpl*, const void*) { return true; }, nullptr);
    std::vector<SoundImpl*> sounds;
    // Gathered first and deleted afterwards, because removing entries while ForEach walks the
    // table would disturb the walk. Groups, units and reverbs below follow the same pattern.
    core.sounds.ForEach([&](SoundImpl* sound) { sounds.push_back(sound); });
    for (SoundImpl* sound : sounds)
    {
        core.sounds.Remove(sound);
        delete sound;
    }
    std::vector<GroupImpl*> groups;
    core.groups.ForEach([&](GroupImpl* group) { groups.push_back(group); });
    for (GroupImpl* group : groups)
    {
        // All parent and child links are cut before the first group is deleted. Otherwise Detach
        // could reach into a parent that was already freed.
        for (GroupImpl* child : group->children)
            child->parent = nullptr;
        group->children.clear();
        group->parent = nullptr;
    }
    for (GroupImpl* group : groups)
        DestroyGroup(group, nullptr);
    // Collected only now, after the groups have destroyed their own heads. What is left is the
    // sound card and the units the caller made.
    std::vector<DSPImpl*> units;
    core.dsps.ForEach([&](DSPImpl* unit) { units.push_back(unit); });
    for (DSPImpl* unit : units)
        DestroyUnit(unit);
    std::vector<ReverbImpl*> reverbs;
    core.reverbs.ForEach([&](ReverbImpl* reverb) { reverbs.push_back(reverb); });
    for (ReverbImpl* reverb : reverbs)
    {
        core.reverbs.Remove(reverb);
        delete reverb;
    }
    // These handles belong to channels that have just been ended, so the next session starts with
    // an empty list.
    system.pendingEnds.clear();
    system.master = nullptr;
    system.soundCard = nullptr;
    system.mixBuffer.Release();
    system.initialised = false;
}
} // namespace

// [System] -----------------------------------------------------------------------------------------
namespace FMOD
{
FMOD_RESULT Memory_Initialize(void*, int, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc,
                              FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE)
{
    OLVEX_FMOD_LOCK;
    Core& core = GetCore();
    // Refused once a system exists: blocks already handed out by one allocator would be given back
    // to another.
    if (core.system != nullptr)
        return FMOD_ERR_INITIALIZED;
    // Allocation and release come as a pair, both given or both null. Null for both goes back to
    // the C library.
    if ((useralloc == nullptr) != (userfree == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    core.alloc = useralloc;
    core.realloc = userrealloc;
    core.free = userfree;
    return FMOD_OK;
}

// Accepted and ignored, so callers that set a debug level go on without an error.
FMOD_RESULT Debug_SetLevel(unsigned int) { return FMOD_OK; }

FMOD_RESULT System_Create(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_FMOD_LOCK;
    Core& core = GetCore();
    // There is one system at a time; a second can be made only after System::release has cleared
    // the slot.
    if (core.system != nullptr)
        return FMOD_ERR_INITIALIZED;
    SystemImpl* impl = new SystemImpl;
    core.systems.Add(impl);
    impl->output = DefaultOutputType();
    // The environment variable replaces the default file name of the output. Set but empty counts
    // as not set. setOutputFile can still change it before init.
    const char* file = std::getenv("OLVEX_AUDIO_FILE");
    impl->outputFile = file != nullptr && *file != '\0' ? file : "olvex_audio.wav";
    core.system = impl;
    *system = (System*)impl->handle;
    return FMOD_OK;
}

FMOD_RESULT System::release()
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (system->initialised)
        CloseSystem(*system);
    // Runs for a system that was never started as well, and a second time after CloseSystem.
    // CloseOutput must therefore cope with an output that is already closed.
    CloseOutput(*system);
    Core& core = GetCore();
    core.systems.Remove(system);
    core.system = nullptr;
    delete system;
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (system->initialised)
        return FMOD_ERR_INITIALIZED;
    if (output < FMOD_OUTPUTTYPE_AUTODETECT || output > FMOD_OUTPUTTYPE_SDL || output == FMOD_OUTPUTTYPE_UNKNOWN)
        return FMOD_ERR_INVALID_PARAM;
    system->output = output;
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    CopyOut(output, system->output);
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (numdrivers == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numdrivers = CountOutputDrivers(*system);
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    CopyOut(driver, system->driver);
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (driver < 0)
        return FMOD_ERR_INVALID_PARAM;
    system->driver = driver;
    return FMOD_OK;
}

// Answers the same for each driver, as the index is ignored: no caps, the rate the system is set
// to, and stereo.
FMOD_RESULT System::getDriverCaps(int, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    CopyOut(caps, (FMOD_CAPS)0);
    CopyOut(controlpaneloutputrate, system->rate);
    CopyOut(controlpanelspeakermode, FMOD_SPEAKERMODE_STEREO);
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (system->initialised)
        return FMOD_ERR_INITIALIZED;
    // Only mono and stereo are mixed; anything else fails so the caller falls back.
    if (speakermode != FMOD_SPEAKERMODE_MONO && speakermode != FMOD_SPEAKERMODE_STEREO)
        return FMOD_ERR_UNSUPPORTED;
    system->speakerMode = speakermode;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    CopyOut(speakermode, system->speakerMode);
    return FMOD_OK;
}

// The block length is in frames, from 16 to 8192, and need not be a power of two. It is fixed once
// the system runs.
FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (system->initialised)
        return FMOD_ERR_INITIALIZED;
    if (bufferlength < 16 || bufferlength > 8192 || numbuffers < 1)
        return FMOD_ERR_INVALID_PARAM;
    system->blockLength = bufferlength;
    system->bufferCount = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    CopyOut(bufferlength, system->blockLength);
    CopyOut(numbuffers, system->bufferCount);
    return FMOD_OK;
}

// A rate of 0 and the format NONE both mean "keep what is set". The arguments are checked before
// the first assignment, so a refused call changes nothing. The channel counts are ignored; output
// channels follow the speaker mode.
FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int, int, FMOD_DSP_RESAMPLER resamplemethod)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (system->initialised)
        return FMOD_ERR_INITIALIZED;
    if (samplerate != 0 && (samplerate < 8000 || samplerate > 192000))
        return FMOD_ERR_INVALID_PARAM;
    if (format != FMOD_SOUND_FORMAT_PCM16 && format != FMOD_SOUND_FORMAT_PCMFLOAT && format != FMOD_SOUND_FORMAT_NONE)
        return FMOD_ERR_INVALID_PARAM;
    if (samplerate != 0)
        system->rate = samplerate;
    if (format != FMOD_SOUND_FORMAT_NONE)
        system->format = format;
    system->resampler = resamplemethod;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels,
                                      int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    CopyOut(samplerate, system->rate);
    CopyOut(format, system->format);
    CopyOut(numoutputchannels, system->speakerMode == FMOD_SPEAKERMODE_MONO ? 1 : 2);
    CopyOut(maxinputchannels, 8);
    CopyOut(resamplemethod, system->resampler);
    CopyOut(bits, system->format == FMOD_SOUND_FORMAT_PCMFLOAT ? 32 : 16);
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (system->initialised)
        return FMOD_ERR_INITIALIZED;
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    system->softwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* numsoftwarechannels)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    CopyOut(numsoftwarechannels, system->softwareChannels);
    return FMOD_OK;
}

// Stores the number as given; the time unit that comes with it is not looked at.
FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (filebuffersize == 0)
        return FMOD_ERR_INVALID_PARAM;
    system->streamBufferSize = filebuffersize;
    return FMOD_OK;
}

// The set is stored without a check. OpenSoundData uses it only if open, read and close are all
// present, so passing nulls goes back to plain files. The asynchronous callbacks and the last
// argument are ignored.
FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
                                  FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek,
                                  FMOD_FILE_ASYNCCALLBACK, FMOD_FILE_ASYNCCALLBACK, int)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    system->fileOpen = useropen;
    system->fileClose = userclose;
    system->fileRead = userread;
    system->fileSeek = userseek;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    system->systemCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    system->rolloffCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    // Written as negated comparisons so that NaN, for which each comparison is false, is refused
    // as well. The distance factor must be above zero, while the other two may be zero to switch
    // their effect off.
    if (!(dopplerscale >= 0.0f) || !(distancefactor > 0.0f) || !(rolloffscale >= 0.0f))
        return FMOD_ERR_INVALID_PARAM;
    system->dopplerScale = dopplerscale;
    system->distanceFactor = distancefactor;
    system->rolloffScale = rolloffscale;
    return FMOD_OK;
}

// There is a single listener, number 0. A null vector leaves the stored value alone, and forward
// and up are taken only together.
FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (pos != nullptr)
        system->listenerPos = *pos;
    if (vel != nullptr)
        system->listenerVel = *vel;
    // A degenerate basis keeps the last valid one.
    auto valid = [](const FMOD_VECTOR* v) { return v != nullptr && (v->x != 0.0f || v->y != 0.0f || v->z != 0.0f); };
    if (valid(forward) && valid(up))
    {
        system->listenerForward = *forward;
        system->listenerUp = *up;
    }
    return FMOD_OK;
}

FMOD_RESULT System::get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward,
                                            FMOD_VECTOR* up)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    CopyOut(pos, system->listenerPos);
    CopyOut(vel, system->listenerVel);
    CopyOut(forward, system->listenerForward);
    CopyOut(up, system->listenerUp);
    return FMOD_OK;
}

FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void*)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (system->initialised)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels < 1 || maxchannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    // The clock starts at 0 again on each init, so delays computed from the clock of an earlier
    // session mean nothing in this one.
    system->maxChannels = maxchannels;
    system->clock = 0;
    // The output is opened before groups, units or the thread exist, so a failure has only the
    // output to undo and init can be tried again.
    const FMOD_RESULT result = OpenOutput(*system);
    if (result != FMOD_OK)
    {
        CloseOutput(*system);
        return result;
    }
    system->master = NewGroup("master");
    system->soundCard = NewUnit("SoundCard Unit");
    system->soundCard->isSoundCard = true;
    // The thread keeps a bare pointer to the system. CloseSystem has to join it before the system
    // can be deleted.
    system->loader = std::thread(&LoaderLoop, system);
    system->initialised = true;
    return FMOD_OK;
}

FMOD_RESULT System::close()
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (system->initialised)
        CloseSystem(*system);
    return FMOD_OK;
}

// To be called regularly: finished loads become usable here, 3D values and voices are brought up
// to date, and END callbacks of channels that finished or were taken over are delivered on the
// calling thread.
FMOD_RESULT System::update()
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (!system->initialised)
        return FMOD_ERR_UNINITIALIZED;
    Core& core = GetCore();
    core.sounds.ForEach([](SoundImpl* sound) {
        // A non-blocking sound leaves the loading state only here, so it stays "loading" for the
        // caller until the next update even if the loader is done. The acquire load makes the
        // result and decoded data visible to this thread.
        if (sound->openState == FMOD_OPENSTATE_LOADING && sound->loadDone.load(std::memory_order_acquire))
            sound->openState = sound->loadResult == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR;
    });
    Update3DAndVoices(*system);
    // Copied and cleared before any callback runs. An END callback may start a sound and take over
    // another voice; that handle then lands in the fresh list and waits for the next update.
    std::vector<void*> ended(system->pendingEnds);
    system->pendingEnds.clear();
    core.channels.ForEach([&](ChannelImpl* channel) {
        // Voices taken over have live set to false and are already in the list, so testing both
        // flags keeps them from being added twice.
        if (channel->ended && channel->live)
            ended.push_back(channel->handle);
    });
    for (void* handle : ended)
        if (ChannelImpl* channel = core.channels.Find(handle))
            EndChannelNow(channel);
    return FMOD_OK;
}

// The clock is a 64-bit count split in two halves: 0x100000005 gives hi 1 and lo 5. setDelay puts
// such a pair together again.
FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    CopyOut(hi, (unsigned int)(system->clock >> 32));
    CopyOut(lo, (unsigned int)(system->clock & 0xFFFFFFFFu));
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (system->master == nullptr)
        return FMOD_ERR_UNINITIALIZED;
    *channelgroup = (ChannelGroup*)system->master->handle;
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (system->master == nullptr)
        return FMOD_ERR_UNINITIALIZED;
    // A new group hangs below the master at once, so it is connected to the output without a call
    // to addGroup.
    GroupImpl* group = NewGroup(name);
    group->parent = system->master;
    system->master->children.push_back(group);
    *channelgroup = (ChannelGroup*)group->handle;
    return FMOD_OK;
}

FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    // Opens a sound, either in full before returning or through the loader. The lock is taken in
    // an inner block and not with the usual macro, because a blocking open must read its file
    // without holding it.
    SoundImpl* impl = new SoundImpl;
    FileCallbacks files;
    {
        OLVEX_FMOD_LOCK;
        SystemImpl* system = FindSystem(this);
        if (system == nullptr || !system->initialised)
        {
            delete impl;
            return system == nullptr ? FMOD_ERR_INVALID_HANDLE : FMOD_ERR_UNINITIALIZED;
        }
        impl->mode = mode;
        impl->decodeLimits = system->decodeLimits;
        if (exinfo != nullptr)
        {
            // Copies no more than the caller's structure holds according to cbsize, so a shorter
            // one leaves the remaining fields as they were. A size of 0 or less is taken as the
            // full structure.
            std::memcpy(&impl->exinfo, exinfo, std::min<size_t>(sizeof(impl->exinfo), exinfo->cbsize > 0 ? (size_t)exinfo->cbsize : sizeof(impl->exinfo)));
            impl->hasExinfo = true;
            impl->userData = exinfo->userdata;
        }
        // Copied under the lock, so a blocking open keeps these callbacks even if setFileSystem is
        // called meanwhile.
        files = SystemFiles(*system);
        if (mode & FMOD_NONBLOCKING)
        {
            // The loader reads the name later: keep a copy of a file name (a user-open name is
            // an opaque pointer the caller keeps alive).
            const bool opaque = (exinfo != nullptr && exinfo->useropen != nullptr) || (mode & FMOD_OPENMEMORY);
            if (!opaque && name_or_data != nullptr)
                impl->name = name_or_data;
            GetCore().sounds.Add(impl);
            impl->openState = FMOD_OPENSTATE_LOADING;
            *sound = (Sound*)impl->handle;
            if (opaque || name_or_data == nullptr)
            {
                // The loader can only be given a name held as a string, so memory blocks and
                // opaque names are opened here, within the call and under the lock. The call still
                // answers OK; a failure shows up through getOpenState after the next update.
                impl->loadResult = OpenSoundData(*impl, name_or_data, files);
                impl->loadDone.store(true, std::memory_order_release);
                return FMOD_OK;
            }
            {
                // The order is core lock first, then loaderMutex. Taking them the other way round
                // elsewhere could deadlock.
                std::lock_guard<std::mutex> lock(system->loaderMutex);
                system->loaderQueue.push_back(impl);
            }
            system->loaderWake.notify_all();
            return FMOD_OK;
        }
    }
    // The sound is not in the table yet, so no other thread can find it, and on failure it can
    // simply be deleted.
    const FMOD_RESULT result = OpenSoundData(*impl, name_or_data, files);
    if (result != FMOD_OK)
    {
        delete impl;
        return result;
    }
    OLVEX_FMOD_LOCK;
    // The lock was free during the read, so the system may have been closed in the meantime. A
    // sound registered now would belong to no running system.
    if (RunningSystem() == nullptr)
    {
        delete impl;
        return FMOD_ERR_UNINITIALIZED;
    }
    impl->openState = FMOD_OPENSTATE_READY;
    impl->loadDone = true;
    GetCore().sounds.Add(impl);
    *sound = (Sound*)impl->handle;
    return FMOD_OK;
}

// Opens like any other sound; the flag shows its effect later. playSound keeps such a sound to one
// live channel, and Channel::setFrequency does not let it run backward.
FMOD_RESULT System::createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    return createSound(name_or_data, mode | FMOD_CREATESTREAM, exinfo, sound);
}

FMOD_RESULT System::createDSP(const FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (description == nullptr || dsp == nullptr || description->numparameters < 0 ||
        (description->numparameters > 0 && description->paramdesc == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    // The name field is 32 bytes and may be filled without a terminator. The extra zeroed byte
    // ends the string in any case.
    char name[33] = {};
    std::memcpy(name, description->name, 32);
    DSPImpl* unit = NewUnit(name);
    unit->description = *description;
    unit->userData = description->userdata;
    // The defaults are only stored, setparameter is not called for them, so the unit's create
    // callback has to start from the same values.
    for (int i = 0; i < description->numparameters; ++i)
        unit->parameters.push_back(description->paramdesc[i].defaultval);
    if (description->create != nullptr)
    {
        const FMOD_RESULT result = description->create(&unit->state);
        if (result != FMOD_OK)
        {
            // A unit whose create failed has nothing to release, so the callback is dropped before
            // DestroyUnit would call it.
            unit->description.release = nullptr;
            DestroyUnit(unit);
            *dsp = nullptr;
            return result;
        }
    }
    *dsp = (DSP*)unit->handle;
    return FMOD_OK;
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The plain mixer is the only built-in unit; for the others callers must be ready for
    // "unsupported".
    if (type != FMOD_DSP_TYPE_MIXER)
        return FMOD_ERR_UNSUPPORTED;
    *dsp = (DSP*)NewUnit("Mixer")->handle;
    return FMOD_OK;
}

FMOD_RESULT System::createReverb(Reverb** reverb)
{
    OLVEX_FMOD_LOCK;
    if (FindSystem(this) == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (reverb == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    ReverbImpl* impl = new ReverbImpl;
    GetCore().reverbs.Add(impl);
    *reverb = (Reverb*)impl->handle;
    return FMOD_OK;
}

namespace
{
// A free channel slot, stealing the least important voice when the pool is full.
FMOD_RESULT AllocateChannel(SystemImpl& system, ChannelImpl*& out)
{
    Core& core = GetCore();
    int live = 0;
    ChannelImpl* victim = nullptr;
    core.channels.ForEach([&](ChannelImpl* channel) {
        if (!channel->live)
            return;
        ++live;
        // A higher number means less important, and only voices above 128 may be taken over. Among
        // 100, 200 and 256 the voice with 256 is chosen; among equals the first one met stays the
        // choice.
        if (channel->priority > 128 && (victim == nullptr || channel->priority > victim->priority))
            victim = channel;
    });
    // Voices waiting for their END are not live and do not count, so the table can briefly hold
    // more than maxChannels entries. If no voice is above 128 the call fails and the playing ones
    // go on.
    if (live >= system.maxChannels)
    {
        if (victim == nullptr)
            return FMOD_ERR_CHANNEL_ALLOC;
        // Its END arrives in the next update; until then its handle still answers.
        victim->live = false;
        victim->ended = true;
        system.pendingEnds.push_back(victim->handle);
    }
    out = new ChannelImpl;
    core.channels.Add(out);
    out->group = system.master;
    return FMOD_OK;
}
} // namespace

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX, Sound* sound, bool paused, Channel** channel)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (!system->initialised)
        return FMOD_ERR_UNINITIALIZED;
    SoundImpl* impl = FindSound(sound);
    if (impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // A sound that failed to open answers with a format error here whatever went wrong;
    // getOpenState returns the real cause.
    if (impl->openState != FMOD_OPENSTATE_READY)
        return impl->openState == FMOD_OPENSTATE_LOADING ? FMOD_ERR_NOTREADY : FMOD_ERR_FORMAT;
    // A stream has one live channel at a time, so playing it again ends the old one. This comes
    // before AllocateChannel, so the freed slot is available to the new channel. Voices already
    // taken over are left to the next update.
    if (impl->mode & FMOD_CREATESTREAM)
        EndChannelsWhere([](ChannelImpl* c, const void* key) { return c->live && c->sound == key; }, impl);
    ChannelImpl* created = nullptr;
    const FMOD_RESULT result = AllocateChannel(*system, created);
    if (result != FMOD_OK)
        return result;
    created->sound = impl;
    // The channel starts from the sound's own rate and a copy of its mode, so a later
    // Sound::setMode does not change channels already playing.
    created->frequency = (float)impl->audio.rate;
    created->mode = impl->mode;
    // Starts fully positioned for 3D sounds and not at all for 2D ones; set3DPanLevel can choose
    // anything between.
    created->panLevel = (impl->mode & FMOD_3D) ? 1.0f : 0.0f;
    created->paused = paused;
    CopyOut(channel, (Channel*)created->handle);
    return FMOD_OK;
}

FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX, DSP* dsp, bool paused, Channel** channel)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (!system->initialised)
        return FMOD_ERR_UNINITIALIZED;
    DSPImpl* unit = FindDSP(dsp);
    if (unit == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    ChannelImpl* created = nullptr;
    const FMOD_RESULT result = AllocateChannel(*system, created);
    if (result != FMOD_OK)
        return result;
    // Such a channel has no sound, so code that reads channel->sound must allow for null. It runs
    // at the mixer's own rate and counts as looping, having no end of its own.
    created->dspSource = unit;
    created->frequency = (float)system->rate;
    created->mode = FMOD_LOOP_NORMAL | FMOD_2D;
    created->paused = paused;
    CopyOut(channel, (Channel*)created->handle);
    return FMOD_OK;
}

FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    OLVEX_FMOD_LOCK;
    if (FindSystem(this) == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    int count = 0;
    GetCore().channels.ForEach([&](ChannelImpl* channel) { count += channel->live && !channel->ended ? 1 : 0; });
    CopyOut(channels, count);
    return FMOD_OK;
}

FMOD_RESULT System::setOutputFile(const char* path)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (path == nullptr || *path == '\0')
        return FMOD_ERR_INVALID_PARAM;
    if (system->initialised)
        return FMOD_ERR_INITIALIZED;
    system->outputFile = path;
    return FMOD_OK;
}

FMOD_RESULT System::setDecodeLimits(const FMOD_DECODELIMITS* limits)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (limits == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Each sound copies the limits when it is created, so a change applies only to sounds created
    // afterwards.
    system->decodeLimits = *limits;
    return FMOD_OK;
}

FMOD_RESULT System::getDecodeLimits(FMOD_DECODELIMITS* limits)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (limits == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *limits = system->decodeLimits;
    return FMOD_OK;
}

FMOD_RESULT System::mixNRT(unsigned int frames)
{
    OLVEX_FMOD_FIND(system, FindSystem);
    if (!system->initialised)
        return FMOD_ERR_UNINITIALIZED;
    if (!IsNonRealTime(system->output))
        return FMOD_ERR_UNSUPPORTED;
    // Mixes whole blocks and so rounds up: 1000 frames with a block length of 512 give two blocks,
    // 1024 frames. It works only with an output that does not run in real time, where the caller
    // drives the mixer.
    for (unsigned int done = 0; done < frames; done += system->blockLength)
    {
        MixBlock(*system);
        WriteOutputBlock(*system);
    }
    return FMOD_OK;
}

// [Sound] ------------------------------------------------------------------------------------------
FMOD_RESULT Sound::release()
{
    OLVEX_FMOD_FIND(sound, FindSound);
    // The loader must let go first, or it would write into freed memory. This can block until a
    // read in progress is finished.
    DetachFromLoader(GetCore().system, sound);
    // Takes channels that are no longer live too, unlike playSound, because a voice waiting for
    // its END still points to this sound.
    EndChannelsWhere([](ChannelImpl* c, const void* key) { return c->sound == key; }, sound);
    GetCore().sounds.Remove(sound);
    delete sound;
    return FMOD_OK;
}

FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy)
{
    OLVEX_FMOD_FIND(sound, FindSound);
    CopyOut(openstate, sound->openState);
    CopyOut(percentbuffered, sound->openState == FMOD_OPENSTATE_READY ? 100u : 0u);
    CopyOut(starving, false);
    CopyOut(diskbusy, sound->openState == FMOD_OPENSTATE_LOADING);
    // The values are filled in either way; for a failed open the return value is the error of the
    // load itself, not of this call.
    return sound->openState == FMOD_OPENSTATE_ERROR ? sound->loadResult : FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int* numsubsounds)
{
    OLVEX_FMOD_LOCK;
    if (FindSound(this) == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    CopyOut(numsubsounds, 0);
    return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int, Sound**)
{
    // There are no sub-sounds, so on a live sound any index is out of range.
    OLVEX_FMOD_LOCK;
    return FindSound(this) == nullptr ? FMOD_ERR_INVALID_HANDLE : FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT Sound::setUserData(void* userdata)
{
    OLVEX_FMOD_FIND(sound, FindSound);
    sound->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    OLVEX_FMOD_FIND(sound, FindSound);
    CopyOut(userdata, sound->userData);
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    OLVEX_FMOD_FIND(sound, FindSound);
    CopyOut(mode, sound->mode);
    return FMOD_OK;
}

FMOD_RESULT Sound::setMode(FMOD_MODE mode)
{
    OLVEX_FMOD_FIND(sound, FindSound);
    // Changes only the loop and the 2D/3D bits; others, such as the stream flag, are ignored. A
    // group of bits not mentioned keeps its value, and 3D wins if both are given.
    if (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI))
        sound->mode = (sound->mode & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) |
                      (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI));
    if (mode & FMOD_3D)
        sound->mode = (sound->mode & ~FMOD_2D) | FMOD_3D;
    else if (mode & FMOD_2D)
        sound->mode = (sound->mode & ~FMOD_3D) | FMOD_2D;
    return FMOD_OK;
}

namespace
{
// Converts a position to frames, or answers false for a unit it does not know. At 44100 Hz, 500 ms
// are 500 * 44100 / 1000 = 22050 frames, multiplied in 64 bits so the product cannot overflow. For
// 16-bit stereo, 400 bytes are 400 / 4 = 100 frames.
bool ToFrames(const SoundImpl& sound, unsigned int value, FMOD_TIMEUNIT unit, uint32_t& frames)
{
    switch (unit)
    {
    case FMOD_TIMEUNIT_PCM: frames = value; return true;
    case FMOD_TIMEUNIT_MS: frames = (uint32_t)((uint64_t)value * sound.audio.rate / 1000); return true;
    case FMOD_TIMEUNIT_PCMBYTES:
        frames = value / (uint32_t)std::max(1, sound.audio.channels * (sound.audio.bits / 8));
        return true;
    default: return false;
    }
}
} // namespace

FMOD_RESULT Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype)
{
    OLVEX_FMOD_FIND(sound, FindSound);
    uint32_t start, end;
    // Both ends are converted and compared before either is stored, so a refused call leaves the
    // old loop. Equal start and end are accepted.
    if (!ToFrames(*sound, loopstart, loopstarttype, start) || !ToFrames(*sound, loopend, loopendtype, end) || start > end)
        return FMOD_ERR_INVALID_PARAM;
    // A frame count of 0, as an endless user sound has, means there is no length to check the
    // start against.
    if (sound->audio.frames != 0 && start >= sound->audio.frames)
        return FMOD_ERR_INVALID_PARAM;
    sound->loopStart = start;
    sound->loopEnd = end;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    OLVEX_FMOD_FIND(sound, FindSound);
    if (length == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (sound->openState != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    // A user sound reports the length it was declared with; 0xFFFFFFFF stands for endless and is
    // passed on as it is for frames and milliseconds. Otherwise 22050 frames at 44100 Hz give
    // 22050 * 1000 / 44100 = 500 ms.
    const uint64_t frames = sound->user ? sound->userLengthFrames : sound->audio.frames;
    switch (lengthtype)
    {
    case FMOD_TIMEUNIT_PCM: *length = (unsigned int)frames; break;
    case FMOD_TIMEUNIT_MS:
        *length = frames == 0xFFFFFFFFu ? 0xFFFFFFFFu
                                        : (unsigned int)(frames * 1000 / (uint64_t)std::max(1, sound->audio.rate));
        break;
    case FMOD_TIMEUNIT_PCMBYTES:
        *length = (unsigned int)(frames * sound->audio.channels * (sound->audio.bits / 8));
        break;
    default: return FMOD_ERR_INVALID_PARAM;
    }
    return FMOD_OK;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    OLVEX_FMOD_FIND(sound, FindSound);
    if (sound->openState != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY; // the loader thread may still be writing it
    CopyOut(type, sound->audio.type);
    CopyOut(format, sound->audio.format);
    CopyOut(channels, sound->audio.channels);
    CopyOut(bits, sound->audio.bits);
    return FMOD_OK;
}

FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    OLVEX_FMOD_FIND(sound, FindSound);
    if (sound->openState != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    // Only the rate comes from the sound; volume, pan and priority are the same fixed values for
    // each one.
    CopyOut(frequency, (float)sound->audio.rate);
    CopyOut(volume, 1.0f);
    CopyOut(pan, 0.0f);
    CopyOut(priority, 128);
    return FMOD_OK;
}

// [Channel] ----------------------------------------------------------------------------------------
#define OLVEX_CHANNEL_CALL(body)                                                                                 \
    OLVEX_FMOD_FIND(channel, FindChannel);                                                                       \
    body;                                                                                                        \
    return FMOD_OK

// The END callback runs inside this call, and afterwards the handle is dead: further calls on it
// answer "invalid handle".
FMOD_RESULT Channel::stop()
{
    OLVEX_FMOD_FIND(channel, FindChannel);
    EndChannelNow(channel);
    return FMOD_OK;
}

// A paused channel still counts as playing. A voice that was taken over answers false, although
// its handle stays valid until the next update.
FMOD_RESULT Channel::isPlaying(bool* isplaying) { OLVEX_CHANNEL_CALL(CopyOut(isplaying, channel->live && !channel->ended)); }
FMOD_RESULT Channel::setPaused(bool paused) { OLVEX_CHANNEL_CALL(channel->paused = paused); }
FMOD_RESULT Channel::getPaused(bool* paused) { OLVEX_CHANNEL_CALL(CopyOut(paused, channel->paused)); }
FMOD_RESULT Channel::getVolume(float* volume) { OLVEX_CHANNEL_CALL(CopyOut(volume, channel->volume)); }
FMOD_RESULT Channel::getFrequency(float* frequency) { OLVEX_CHANNEL_CALL(CopyOut(frequency, channel->frequency)); }
FMOD_RESULT Channel::setMute(bool mute) { OLVEX_CHANNEL_CALL(channel->mute = mute); }
FMOD_RESULT Channel::getMute(bool* mute) { OLVEX_CHANNEL_CALL(CopyOut(mute, channel->mute)); }
FMOD_RESULT Channel::getPriority(int* priority) { OLVEX_CHANNEL_CALL(CopyOut(priority, channel->priority)); }
FMOD_RESULT Channel::getMode(FMOD_MODE* mode) { OLVEX_CHANNEL_CALL(CopyOut(mode, channel->mode)); }
FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback) { OLVEX_CHANNEL_CALL(channel->callback = callback); }
FMOD_RESULT Channel::setUserData(void* userdata) { OLVEX_CHANNEL_CALL(channel->userData = userdata); }
FMOD_RESULT Channel::getUserData(void** userdata) { OLVEX_CHANNEL_CALL(CopyOut(userdata, channel->userData)); }
FMOD_RESULT Channel::isVirtual(bool* isvirtual) { OLVEX_CHANNEL_CALL(CopyOut(isvirtual, channel->isVirtual)); }
FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    OLVEX_CHANNEL_CALL(CopyOut(sound, channel->sound != nullptr ? (Sound*)channel->sound->handle : nullptr));
}
FMOD_RESULT Channel::get3DGains(float* attenuation, float* pan)
{
    OLVEX_CHANNEL_CALL(CopyOut(attenuation, channel->attenuation); CopyOut(pan, channel->pan3D));
}
FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    if (prop == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_CHANNEL_CALL(channel->reverb = *prop);
}
FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    if (prop == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_CHANNEL_CALL(*prop = channel->reverb);
}

FMOD_RESULT Channel::setVolume(float volume)
{
    // NaN has to be refused here, since clamp would let it through and it would spoil whatever it
    // is multiplied with.
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_CHANNEL_CALL(channel->volume = std::clamp(volume, 0.0f, 1000.0f));
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    if (!std::isfinite(frequency))
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_FMOD_FIND(channel, FindChannel);
    // Only decoded samples can play backward.
    const bool sequential = channel->dspSource != nullptr ||
                            (channel->sound != nullptr &&
                             (channel->sound->user || (channel->sound->mode & (FMOD_CREATESTREAM | FMOD_CREATECOMPRESSEDSAMPLE))));
    // Streams, compressed samples, user sounds and DSP units are produced in order and cannot run
    // backward, so a negative rate becomes 0 for them: -44100 plays a decoded sample in reverse
    // but gives a stream rate 0.
    channel->frequency = sequential ? std::max(0.0f, frequency) : frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPan(float pan)
{
    if (!std::isfinite(pan))
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_CHANNEL_CALL(channel->pan = std::clamp(pan, -1.0f, 1.0f));
}

FMOD_RESULT Channel::setPriority(int priority)
{
    // 0 is the most important and 256 the least. AllocateChannel may take over voices above 128,
    // so 128 or less protects a channel.
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_CHANNEL_CALL(channel->priority = priority);
}

// Works like Sound::setMode, but for this channel alone. The pan level is not touched; playSound
// chose it and set3DPanLevel changes it.
FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    OLVEX_FMOD_FIND(channel, FindChannel);
    const FMOD_MODE loops = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI;
    if (mode & loops)
        channel->mode = (channel->mode & ~loops) | (mode & loops);
    if (mode & FMOD_3D)
        channel->mode = (channel->mode & ~FMOD_2D) | FMOD_3D;
    else if (mode & FMOD_2D)
        channel->mode = (channel->mode & ~FMOD_3D) | FMOD_2D;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    OLVEX_FMOD_FIND(channel, FindChannel);
    // A channel playing a DSP unit has no position, so the call is accepted without effect.
    if (channel->sound == nullptr)
        return FMOD_OK;
    uint32_t frames;
    if (!ToFrames(*channel->sound, position, postype, frames))
        return FMOD_ERR_INVALID_PARAM;
    if (channel->sound->user)
    {
        // The delivered count doubles as the position getPosition reports, so it is set to the
        // target. What is still buffered belongs to the old position and is dropped, and priming
        // starts over.
        channel->userFramesDelivered = frames;
        channel->userBufferFrames = channel->userBufferRead = 0;
        channel->userPrimed = false;
        channel->userFraction = 0.0;
        // The source is told the target in frames whatever unit the caller used. The callback runs
        // with the core lock held.
        if (channel->sound->pcmSetPos != nullptr)
            channel->sound->pcmSetPos((FMOD_SOUND*)channel->sound->handle, 0, frames, FMOD_TIMEUNIT_PCM);
        return FMOD_OK;
    }
    // The position right after the last frame is allowed, anything beyond it is refused.
    if (frames > channel->sound->audio.frames)
        return FMOD_ERR_INVALID_PARAM;
    channel->position = frames;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    OLVEX_FMOD_FIND(channel, FindChannel);
    if (position == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The position is held at 0 from below, because converting a negative number to unsigned would
    // give nonsense. User sounds report the frames delivered so far.
    const double frames = channel->sound != nullptr && channel->sound->user ? (double)channel->userFramesDelivered
                                                                            : std::max(0.0, channel->position);
    const int rate = channel->sound != nullptr ? std::max(1, channel->sound->audio.rate) : 1;
    switch (postype)
    {
    case FMOD_TIMEUNIT_PCM: *position = (unsigned int)frames; break;
    // Calculated in floating point: 22050 frames at 44100 Hz give 500. Bytes are not offered here,
    // although setPosition takes them.
    case FMOD_TIMEUNIT_MS: *position = (unsigned int)(frames * 1000.0 / rate); break;
    default: return FMOD_ERR_INVALID_PARAM;
    }
    return FMOD_OK;
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    OLVEX_FMOD_FIND(channel, FindChannel);
    // Joins the two halves to a time on the clock that getDSPClock reports: hi 1 and lo 5 give
    // 0x100000005.
    const uint64_t clock = ((uint64_t)delayhi << 32) | delaylo;
    switch (delaytype)
    {
    // A start time counts as set even when it is 0, whereas 0 for the end or the pause takes that
    // time away again.
    case FMOD_DELAYTYPE_DSPCLOCK_START: channel->startClock = clock; channel->hasStart = true; break;
    case FMOD_DELAYTYPE_DSPCLOCK_END: channel->endClock = clock; channel->hasEnd = clock != 0; break;
    case FMOD_DELAYTYPE_DSPCLOCK_PAUSE: channel->pauseClock = clock; channel->hasPause = clock != 0; break;
    default: return FMOD_ERR_INVALID_PARAM;
    }
    // Reached only for the three types above, so the index is within the arrays. The halves are
    // kept as given for getDelay.
    channel->delayHi[delaytype] = delayhi;
    channel->delayLo[delaytype] = delaylo;
    return FMOD_OK;
}

FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    // The type is used as an index in the next line, so it is checked first.
    if (delaytype < FMOD_DELAYTYPE_DSPCLOCK_START || delaytype > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_CHANNEL_CALL(CopyOut(delayhi, channel->delayHi[delaytype]); CopyOut(delaylo, channel->delayLo[delaytype]));
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    OLVEX_FMOD_FIND(channel, FindChannel);
    // Null means back to the master group. The stored pointer stays valid because DestroyGroup
    // moves the channels of a dying group to another.
    GroupImpl* group = channelgroup == nullptr ? (GetCore().system ? GetCore().system->master : nullptr) : FindGroup(channelgroup);
    if (group == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    channel->group = group;
    return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    OLVEX_CHANNEL_CALL(CopyOut(channelgroup, channel->group != nullptr ? (ChannelGroup*)channel->group->handle : nullptr));
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    // A null vector keeps its stored value, so position and velocity can be set one at a time.
    OLVEX_CHANNEL_CALL(if (pos != nullptr) channel->pos = *pos; if (vel != nullptr) channel->vel = *vel);
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    OLVEX_CHANNEL_CALL(CopyOut(pos, channel->pos); CopyOut(vel, channel->vel));
}

FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    // The negated form refuses NaN as well. Equal distances are allowed.
    if (!(mindistance >= 0.0f) || !(maxdistance >= mindistance))
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_CHANNEL_CALL(channel->minDistance = mindistance; channel->maxDistance = maxdistance);
}

FMOD_RESULT Channel::set3DPanLevel(float level)
{
    if (!(level >= 0.0f && level <= 1.0f))
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_CHANNEL_CALL(channel->panLevel = level);
}

FMOD_RESULT Channel::set3DSpread(float angle)
{
    if (!(angle >= 0.0f && angle <= 360.0f))
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_CHANNEL_CALL(channel->spread = angle);
}

FMOD_RESULT Channel::set3DDopplerLevel(float level)
{
    if (!(level >= 0.0f && level <= 5.0f))
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_CHANNEL_CALL(channel->dopplerLevel = level);
}

// [ChannelGroup] -----------------------------------------------------------------------------------
#define OLVEX_GROUP_CALL(body)                                                                                   \
    OLVEX_FMOD_FIND(group, FindGroup);                                                                           \
    body;                                                                                                        \
    return FMOD_OK

FMOD_RESULT ChannelGroup::release()
{
    OLVEX_FMOD_FIND(group, FindGroup);
    SystemImpl* system = GetCore().system;
    // The master lives as long as the system runs and is the heir of the others, so it cannot be
    // released.
    if (system == nullptr || group == system->master)
        return FMOD_ERR_INVALID_PARAM;
    // Children and channels move to the master, not to the released group's own parent, so they
    // also leave the volume and units of the groups between.
    DestroyGroup(group, system->master);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* child)
{
    OLVEX_FMOD_LOCK;
    GroupImpl* group = FindGroup(this);
    GroupImpl* impl = FindGroup(child);
    if (group == nullptr || impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // Walks from this group up to the root. Meeting the child there means it is this group itself
    // or one of its ancestors. Without the check the tree could close on itself and walks along
    // the parents would never end. It also keeps the master at the top, being an ancestor of the
    // groups below it.
    for (GroupImpl* up = group; up != nullptr; up = up->parent)
        if (up == impl)
            return FMOD_ERR_INVALID_PARAM; // would make a cycle
    // A group has one parent, so it leaves the old one before it joins the new.
    Detach(impl);
    impl->parent = group;
    group->children.push_back(impl);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** parent)
{
    OLVEX_GROUP_CALL(CopyOut(parent, group->parent != nullptr ? (ChannelGroup*)group->parent->handle : nullptr));
}
FMOD_RESULT ChannelGroup::getNumGroups(int* numgroups) { OLVEX_GROUP_CALL(CopyOut(numgroups, (int)group->children.size())); }

FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** child)
{
    OLVEX_FMOD_FIND(group, FindGroup);
    if (index < 0 || index >= (int)group->children.size() || child == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *child = (ChannelGroup*)group->children[index]->handle;
    return FMOD_OK;
}

namespace
{
// Collects the playing channels that sit directly in this group; those of child groups are not
// included. The list is built anew on each call, so an index from getNumChannels is good only
// until a channel starts, ends or moves.
std::vector<ChannelImpl*> ChannelsOf(GroupImpl* group)
{
    std::vector<ChannelImpl*> list;
    GetCore().channels.ForEach([&](ChannelImpl* channel) {
        if (channel->group == group && channel->live && !channel->ended)
            list.push_back(channel);
    });
    return list;
}
} // namespace

FMOD_RESULT ChannelGroup::getNumChannels(int* numchannels) { OLVEX_GROUP_CALL(CopyOut(numchannels, (int)ChannelsOf(group).size())); }

FMOD_RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    OLVEX_FMOD_FIND(group, FindGroup);
    const std::vector<ChannelImpl*> list = ChannelsOf(group);
    if (index < 0 || index >= (int)list.size() || channel == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channel = (Channel*)list[index]->handle;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_PARAM;
    // Unlike a channel's volume this has no upper limit; negative values become 0.
    OLVEX_GROUP_CALL(group->volume = std::max(0.0f, volume));
}
FMOD_RESULT ChannelGroup::getVolume(float* volume) { OLVEX_GROUP_CALL(CopyOut(volume, group->volume)); }
FMOD_RESULT ChannelGroup::setGroupGain(float gain)
{
    if (!std::isfinite(gain))
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_GROUP_CALL(group->groupGain = std::max(0.0f, gain));
}
FMOD_RESULT ChannelGroup::getGroupGain(float* gain) { OLVEX_GROUP_CALL(CopyOut(gain, group->groupGain)); }
FMOD_RESULT ChannelGroup::setPitch(float pitch)
{
    if (!std::isfinite(pitch))
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_GROUP_CALL(group->pitch = std::max(0.0f, pitch));
}
FMOD_RESULT ChannelGroup::getPitch(float* pitch) { OLVEX_GROUP_CALL(CopyOut(pitch, group->pitch)); }
FMOD_RESULT ChannelGroup::setMute(bool mute) { OLVEX_GROUP_CALL(group->mute = mute); }
FMOD_RESULT ChannelGroup::getMute(bool* mute) { OLVEX_GROUP_CALL(CopyOut(mute, group->mute)); }
FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp) { OLVEX_GROUP_CALL(CopyOut(dsp, (DSP*)group->head->handle)); }

FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    OLVEX_FMOD_LOCK;
    GroupImpl* group = FindGroup(this);
    DSPImpl* unit = FindDSP(dsp);
    if (group == nullptr || unit == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // Heads and the sound card have fixed places in the graph and cannot be put into a chain.
    if (unit->isHead || unit->isSoundCard)
        return FMOD_ERR_INVALID_PARAM;
    // A unit is in one chain at most. Adding it again to the same group therefore moves it to the
    // end and does not enter it twice.
    RemoveFromChain(unit);
    group->chain.push_back(unit);
    unit->group = group;
    CopyOut(connection, (DSPConnection*)OutputConnectionOf(unit)->handle);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    OLVEX_FMOD_FIND(group, FindGroup);
    if (name == nullptr || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    // Longer names are cut and the result is terminated: "Drums" with a length of 4 comes back as
    // "Dru".
    std::snprintf(name, (size_t)namelen, "%s", group->name.c_str());
    return FMOD_OK;
}

// [DSP] --------------------------------------------------------------------------------------------
#define OLVEX_DSP_CALL(body)                                                                                     \
    OLVEX_FMOD_FIND(unit, FindDSP);                                                                              \
    body;                                                                                                        \
    return FMOD_OK

FMOD_RESULT DSP::release()
{
    OLVEX_FMOD_FIND(unit, FindDSP);
    // A head goes with its group and the sound card with the system, so neither can be released by
    // the caller.
    if (unit->isHead || unit->isSoundCard)
        return FMOD_ERR_INVALID_PARAM;
    // A channel playing this unit ends with it.
    EndChannelsWhere([](ChannelImpl* c, const void* key) { return c->dspSource == key; }, unit);
    DestroyUnit(unit);
    return FMOD_OK;
}

// Takes the unit out of its group's chain only; links made with addInput stay until disconnectAll
// or release.
FMOD_RESULT DSP::remove() { OLVEX_DSP_CALL(RemoveFromChain(unit)); }
FMOD_RESULT DSP::setBypass(bool bypass) { OLVEX_DSP_CALL(unit->bypass = bypass); }
FMOD_RESULT DSP::getBypass(bool* bypass) { OLVEX_DSP_CALL(CopyOut(bypass, unit->bypass)); }
FMOD_RESULT DSP::setActive(bool active) { OLVEX_DSP_CALL(unit->active = active); }
FMOD_RESULT DSP::getActive(bool* active) { OLVEX_DSP_CALL(CopyOut(active, unit->active)); }
FMOD_RESULT DSP::setUserData(void* userdata) { OLVEX_DSP_CALL(unit->userData = userdata); }
FMOD_RESULT DSP::getUserData(void** userdata) { OLVEX_DSP_CALL(CopyOut(userdata, unit->userData)); }
FMOD_RESULT DSP::getNumParameters(int* numparams) { OLVEX_DSP_CALL(CopyOut(numparams, (int)unit->parameters.size())); }
FMOD_RESULT DSP::getNumInputs(int* numinputs) { OLVEX_DSP_CALL(CopyOut(numinputs, (int)InputsOf(unit).size())); }
FMOD_RESULT DSP::getNumOutputs(int* numoutputs) { OLVEX_DSP_CALL(CopyOut(numoutputs, (int)OutputsOf(unit).size())); }
// Cuts only links made with addInput. The place in a chain follows from the group and is given up
// with remove.
FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs) { OLVEX_DSP_CALL(DisconnectExtras(unit, inputs, outputs)); }

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    OLVEX_FMOD_FIND(unit, FindDSP);
    // The buffer must hold 32 bytes. At most 31 characters and the terminator are written.
    if (name != nullptr)
        std::snprintf(name, 32, "%s", unit->name.c_str());
    CopyOut(version, unit->description.version);
    CopyOut(channels, unit->description.channels);
    CopyOut(configwidth, unit->description.configwidth);
    CopyOut(configheight, unit->description.configheight);
    return FMOD_OK;
}

FMOD_RESULT DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    OLVEX_FMOD_FIND(unit, FindDSP);
    // The links of the group come before those made with addInput, so adding or removing units can
    // shift the indices between calls.
    const std::vector<Edge> edges = InputsOf(unit);
    if (index < 0 || index >= (int)edges.size())
        return FMOD_ERR_INVALID_PARAM;
    CopyOut(input, (DSP*)edges[index].unit->handle);
    CopyOut(inputconnection, (DSPConnection*)edges[index].connection->handle);
    return FMOD_OK;
}

FMOD_RESULT DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    OLVEX_FMOD_FIND(unit, FindDSP);
    const std::vector<Edge> edges = OutputsOf(unit);
    if (index < 0 || index >= (int)edges.size())
        return FMOD_ERR_INVALID_PARAM;
    CopyOut(output, (DSP*)edges[index].unit->handle);
    CopyOut(outputconnection, (DSPConnection*)edges[index].connection->handle);
    return FMOD_OK;
}

FMOD_RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    OLVEX_FMOD_LOCK;
    DSPImpl* unit = FindDSP(this);
    DSPImpl* input = FindDSP(target);
    if (unit == nullptr || input == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // A unit feeding itself would have to be ready before it is computed.
    if (unit == input)
        return FMOD_ERR_INVALID_PARAM;
    ConnectionImpl* made = new ConnectionImpl;
    GetCore().connections.Add(made);
    made->input = input;
    made->output = unit;
    input->feedsExtraInput = true;
    // The receiving unit's list owns the connection; it is freed by DisconnectExtras. Calling
    // again with the same pair makes a second connection with its own mix.
    unit->extraInputs.push_back(made);
    CopyOut(connection, (DSPConnection*)made->handle);
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    OLVEX_FMOD_FIND(unit, FindDSP);
    if (index < 0 || index >= (int)unit->parameters.size())
        return FMOD_ERR_INVALID_PARAM;
    // Stored before the callback is asked, and kept even if that answers with an error, which is
    // passed on to the caller.
    unit->parameters[index] = value;
    if (unit->description.setparameter != nullptr)
        return unit->description.setparameter(&unit->state, index, value);
    return FMOD_OK;
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    OLVEX_FMOD_FIND(unit, FindDSP);
    if (index < 0 || index >= (int)unit->parameters.size())
        return FMOD_ERR_INVALID_PARAM;
    if (unit->description.getparameter != nullptr)
    {
        // The callback writes its text into this 32-byte buffer, and the copy then respects the
        // length the caller gave. The value pointer is handed on as it came.
        char text[32] = {};
        const FMOD_RESULT result = unit->description.getparameter(&unit->state, index, value, text);
        if (valuestr != nullptr && valuestrlen > 0)
            std::snprintf(valuestr, (size_t)valuestrlen, "%s", text);
        return result;
    }
    // Without a callback the stored number is the answer, as set by createDSP or setParameter,
    // with its text in the short %g form.
    CopyOut(value, unit->parameters[index]);
    if (valuestr != nullptr && valuestrlen > 0)
        std::snprintf(valuestr, (size_t)valuestrlen, "%g", unit->parameters[index]);
    return FMOD_OK;
}

FMOD_RESULT DSP::reset()
{
    OLVEX_FMOD_FIND(unit, FindDSP);
    return unit->description.reset != nullptr ? unit->description.reset(&unit->state) : FMOD_OK;
}

// [DSPConnection] ----------------------------------------------------------------------------------
FMOD_RESULT DSPConnection::setMix(float volume)
{
    // Only NaN and infinity are refused; a negative mix is accepted and stored.
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_FMOD_FIND(connection, FindConnection);
    connection->mix = volume;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getMix(float* volume)
{
    OLVEX_FMOD_FIND(connection, FindConnection);
    CopyOut(volume, connection->mix);
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getInput(DSP** input)
{
    OLVEX_FMOD_FIND(connection, FindConnection);
    CopyOut(input, connection->input != nullptr ? (DSP*)connection->input->handle : nullptr);
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getOutput(DSP** output)
{
    OLVEX_FMOD_FIND(connection, FindConnection);
    DSPImpl* to = connection->output;
    // Connections made with addInput know their output. Those made by OutputConnectionOf do not,
    // so it is derived from the graph now; for a unit in a group the first edge is the one that
    // follows from the group.
    if (to == nullptr && connection->input != nullptr)
    {
        const std::vector<Edge> edges = OutputsOf(connection->input);
        to = edges.empty() ? nullptr : edges.front().unit;
    }
    CopyOut(output, to != nullptr ? (DSP*)to->handle : nullptr);
    return FMOD_OK;
}

// [Reverb] -----------------------------------------------------------------------------------------
#define OLVEX_REVERB_CALL(body)                                                                                  \
    OLVEX_FMOD_FIND(reverb, FindReverb);                                                                         \
    body;                                                                                                        \
    return FMOD_OK

FMOD_RESULT Reverb::release()
{
    // The body has two statements, which works because the macro pastes it in as it is. The handle
    // leaves the table before the object is freed.
    OLVEX_REVERB_CALL(GetCore().reverbs.Remove(reverb); delete reverb);
}
FMOD_RESULT Reverb::setActive(bool active) { OLVEX_REVERB_CALL(reverb->active = active); }
FMOD_RESULT Reverb::getActive(bool* active) { OLVEX_REVERB_CALL(CopyOut(active, reverb->active)); }
FMOD_RESULT Reverb::set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance)
{
    // A null position keeps the old one, while the two distances are stored on each call.
    OLVEX_REVERB_CALL(if (position != nullptr) reverb->position = *position; reverb->minDistance = mindistance;
                      reverb->maxDistance = maxdistance);
}
FMOD_RESULT Reverb::setProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_REVERB_CALL(reverb->properties = *properties);
}
FMOD_RESULT Reverb::getProperties(FMOD_REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    OLVEX_REVERB_CALL(*properties = reverb->properties);
}
} // namespace FMOD
