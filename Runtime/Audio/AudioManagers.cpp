// The audio manager. Index:
//   [Callbacks]   memory, file, system and master-unit callbacks handed to the sound system
//   [Settings]    defaults, clamps, serialization
//   [Start-up]    InitFMOD, InitOutput, the group tree, SFX reverb rerouting
//   [Running]     awake, update, pause and scheduling, configuration-change notice
//   [Shutdown]    CloseFMOD, reset, release

#include "Runtime/Audio/AudioManagers.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/ReverbZone.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptCallbackBuffers.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Audio/AudioPluginHost.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Files/FileAccessor.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/CommandLine.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Turns a result into a bool so that callers can chain calls in a condition. It only logs; the
// manager's last-error fields are written by ValidateFMODResult and RecordFMODError instead.
bool CheckFMODCall(FMOD_RESULT result, const char* file, int line, const char* callText)
{
    if (result == FMOD_OK)
        return true;
    OLVEX_ERROR("%s(%d) : Error executing %s (%s)", file, line, callText, FMOD_ErrorString(result));
    return false;
}

// [Callbacks] ------------------------------------------------------------------------------------
namespace
{
MemoryLabel LabelForMemoryType(FMOD_MEMORY_TYPE type)
{
    // The mask drops flags above the low 16 bits, so sample data allocated with an extra high flag
    // still gets the sample label.
    switch (type & 0xFFFF)
    {
    case FMOD_MEMORY_STREAM_FILE:
    case FMOD_MEMORY_STREAM_DECODE: return kMemFMODStream;
    case FMOD_MEMORY_SAMPLEDATA: return kMemFMODSample;
    case FMOD_MEMORY_DSP_OUTPUTBUFFER: return kMemFMODExtraDSP;
    default: return kMemFMOD;
    }
}

void* FMODAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    return LabelAllocEx(size, 16, LabelForMemoryType(type), 0, __FILE__, __LINE__);
}
void* FMODRealloc(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    return LabelRealloc(ptr, size, 16, LabelForMemoryType(type), 0, __FILE__, __LINE__);
}
// The label is worked out again from the type, so a block is freed under the label it was
// allocated with as long as FMOD passes the same type.
void FMODFree(void* ptr, FMOD_MEMORY_TYPE type, const char*) { LabelFree(ptr, LabelForMemoryType(type)); }

// On success the FileAccessor belongs to FMOD as the handle until FMODFileClose deletes it. FMOD
// takes a 32-bit size, so a larger file is reported as 0xFFFFFFFF bytes.
FMOD_RESULT FMODFileOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    FileAccessor* file = OLVEX_NEW(FileAccessor, kMemAudio)();
    if (file == nullptr)
        return FMOD_ERR_MEMORY;
    const std::string path = ResolveVirtualPath(name != nullptr ? name : "");
    if (!file->Open(path.c_str(), kFileRead, 0))
    {
        // No handle has been handed out on this path, so no close call would follow to delete the
        // accessor.
        OLVEX_DELETE(file, kMemAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    *filesize = (unsigned int)std::min<uint64_t>(file->Size(), 0xFFFFFFFFu);
    *handle = file;
    return FMOD_OK;
}

FMOD_RESULT FMODFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_FILE_BAD;
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    // The result is kept before the accessor is deleted; the memory is released even when closing
    // fails.
    const bool closed = file->Close();
    OLVEX_DELETE(file, kMemAudio);
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT FMODFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    uint64_t read = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(sizebytes, buffer, &read))
        return FMOD_ERR_FILE_BAD;
    *bytesread = (unsigned int)read;
    // A short read is how FMOD learns of the end of the file: asking for 4096 bytes with 1000 left
    // stores 1000 in bytesread and returns the end-of-file code. The count is therefore set before
    // this line.
    return read < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT FMODFileSeek(void* handle, unsigned int pos, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    return static_cast<FileAccessor*>(handle)->Seek(pos, kFileSeekBegin) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

// FMOD raises the device-list event from inside System::update, so this handler only selects
// driver 0 and notes the outcome. A full restart here would close the system while it is still
// running its own update.
FMOD_RESULT FMODSystemCallback(FMOD_SYSTEM* systemHandle, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD_OK;
    FMOD::System* system = (FMOD::System*)systemHandle;
    int drivers = 0;
    FMOD_RESULT result = system->getNumDrivers(&drivers);
    // With no driver left there is nothing to select; the result is then FMOD_OK and the manager
    // is not told.
    if (result != FMOD_OK || drivers == 0)
        return result;
    result = system->setDriver(0);
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr)
        manager->NoteDeviceChange(result);
    return result;
}

// "MasterDSP": advances the host's tick by every block and passes the sound through.
int MasterDSPProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    // The tick counts sample frames, not single samples: a stereo block of 512 frames adds 512
    // here, while the copy below moves 512 * 2 floats.
    static_cast<AudioHostRecord*>(state->effectData)->dspTick += length;
    std::memcpy(out, in, sizeof(float) * length * (size_t)inChannels);
    return 0;
}

AudioEffectDefinition MasterDSPDefinition()
{
    // Zeroing the whole definition leaves the unused callbacks null and guarantees that the name,
    // copied with one byte to spare, stays terminated.
    AudioEffectDefinition definition{};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    std::strncpy(definition.name, "MasterDSP", sizeof(definition.name) - 1);
    definition.process = &MasterDSPProcess;
    return definition;
}

// FMOD receives this struct as an untyped pointer in System::init, so the order and widths of the
// fields are part of the contract with the output driver.
struct ExtraDriverData
{
    int32_t sessionCategory;
    uint8_t forceSpeaker;
    uint8_t mixWithOthers;
};
} // namespace

// [Settings] -------------------------------------------------------------------------------------
AudioManager::AudioManager(int memoryLabel, ObjectCreationMode mode)
    : GlobalGameManager(memoryLabel, mode), m_PluginDefinitions(kMemDynamicArray)
{
}

AudioManager::~AudioManager()
{
    // A manager destroyed without its release still lets the sound system go.
    if (m_FMODSystem != nullptr)
        ReleaseOnMainThread();
    // The buffers survive CloseFMOD so that ResetSoundSystem can reinitialize them, which leaves
    // their deletion to the destructor.
    OLVEX_DELETE(m_ScriptCallbackBuffers, kMemAudio);
}

void AudioManager::ResetToDefaults()
{
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    // For the sample rate and the buffer size, 0 means no request: InitOutput then keeps what the
    // sound system reports or already uses.
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
}

void AudioManager::CheckConsistency()
{
    // Out-of-range values are pulled to the nearest bound, so a speaker mode of 9 becomes 7 and a
    // virtual voice count of 0 becomes 1. The rate and buffer size keep 0 as a legal value.
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = std::clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = std::clamp(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = std::clamp(m_DefaultSpeakerMode, 1, 7);
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = std::clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = std::clamp(m_RealVoiceCount, 1, 255);
}

OLVEX_IMPLEMENT_SERIALIZE(AudioManager)

bool AudioManager::ValidateFMODResult(FMOD_RESULT result, const char* message)
{
    if (result == FMOD_OK)
        return true;
    // The text and code are stored before logging, so the last failure can still be looked up
    // after the call that caused it has returned.
    m_LastErrorText = FMOD_ErrorString(result);
    m_LastErrorCode = (int)result;
    OLVEX_ERROR("%s%s", message, m_LastErrorText.c_str());
    return false;
}

// Stores a failure in the same fields as ValidateFMODResult but without logging it. The result is
// not tested, so passing FMOD_OK overwrites an earlier error.
void AudioManager::RecordFMODError(FMOD_RESULT result)
{
    m_LastErrorText = FMOD_ErrorString(result);
    m_LastErrorCode = (int)result;
}

// The slot order here must match ConfigurationDiffers, and InitOutput relies on slot 0 being the
// speaker mode and slot 1 the sample rate.
void AudioManager::CopyConfigurationToApplied()
{
    m_Applied[0] = m_DefaultSpeakerMode;
    m_Applied[1] = m_SampleRate;
    m_Applied[2] = m_DSPBufferSize;
    m_Applied[3] = m_VirtualVoiceCount;
    m_Applied[4] = m_RealVoiceCount;
}

bool AudioManager::ConfigurationDiffers() const
{
    // Only the settings that are fixed when FMOD initializes are compared. Volume, rolloff and
    // Doppler can change on a running system, so AwakeAfterLoad applies them without a restart.
    return m_Applied[0] != m_DefaultSpeakerMode || m_Applied[1] != m_SampleRate || m_Applied[2] != m_DSPBufferSize ||
           m_Applied[3] != m_VirtualVoiceCount || m_Applied[4] != m_RealVoiceCount;
}

AudioManager::PluginTable& AudioManager::GetPluginDefinitions()
{
    // A flag is used instead of a size test, so a table that is still empty is not reserved again
    // on each call.
    if (!m_PluginTableReserved)
    {
        m_PluginDefinitions.reserve(1024);
        m_PluginTableReserved = true;
    }
    return m_PluginDefinitions;
}

// Looks through a refreshed plugin list on each call. Null means either that no spatializer is
// configured or that no plugin matches.
AudioPluginHolder* AudioManager::FindSpatializerPlugin()
{
    if (m_SpatializerPlugin.empty())
        return nullptr;
    int count = 0;
    AudioPluginHolder** holders = RefreshAudioPluginDefinitions(&count);
    for (int i = 0; i < count; ++i)
    {
        const AudioEffectDefinition& definition = holders[i]->GetDefinition();
        // The flag test keeps an ordinary effect of the same name from being chosen. The
        // comparison is bounded by the name field, so it never reads past it.
        if ((definition.flags & kAudioEffectSpatializer) &&
            std::strncmp(definition.name, m_SpatializerPlugin.c_str(), sizeof(definition.name)) == 0)
            return holders[i];
    }
    return nullptr;
}

// [Start-up] -------------------------------------------------------------------------------------
bool AudioManager::AbandonStart()
{
    if (m_FMODSystem != nullptr)
        m_FMODSystem->close();
    // Closing released every unit, the master one with it.
    m_MasterDSP = nullptr;
    // The holder is deleted only after close(), when the unit created through it no longer exists.
    OLVEX_DELETE(m_MasterDSPHolder, kMemAudio);
    m_MasterDSPHolder = nullptr;
    m_ChannelGroup_FMODMaster = nullptr;
    m_ChannelGroup_FX_IgnoreVolume = m_ChannelGroup_FX_UseVolume = nullptr;
    m_ChannelGroup_NoFX_IgnoreVolume = m_ChannelGroup_NoFX_UseVolume = nullptr;
    m_FMODStarted = false;
    return false;
}

// Brings the sound system up in dependent steps: system object, output, host record and master
// unit, group tree, reverb routing. After a restart it begins at the output, because CloseFMOD
// leaves the system object in place.
bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    FMOD::Debug_SetLevel((unsigned int)std::atoi(CommandLineArgumentValue("fmoddebuglevel").c_str()));
    if (m_FMODSystem == nullptr)
    {
        // FMOD accepts custom allocators only before its first system is created, so this stays
        // ahead of System_Create and inside the null test.
        FMOD::Memory_Initialize(nullptr, 0, &FMODAlloc, &FMODRealloc, &FMODFree, FMOD_MEMORY_ALL);
        FMOD::System* system = nullptr;
        if (!ValidateFMODResult(FMOD::System_Create(&system), "FMOD failed to initialize ... "))
            return false;
        m_FMODSystem = system;
        // All FMOD file access now goes through the callbacks above, which resolve virtual paths.
        // The -1 leaves FMOD's block alignment as it is.
        m_FMODSystem->setFileSystem(&FMODFileOpen, &FMODFileClose, &FMODFileRead, &FMODFileSeek, nullptr, nullptr, -1);
    }
    if (!InitOutput())
        return AbandonStart();
    if (!ValidateFMODResult(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), "FMOD failed to initialize ... ") ||
        !ValidateFMODResult(m_FMODSystem->setCallback(&FMODSystemCallback), "FMOD failed to setup system callbacks ... ") ||
        !ValidateFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), "FMOD failed to setup channel groups ... "))
        return AbandonStart();

    AudioHostRecord& host = GetAudioHostRecord();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    host.sampleRate = (uint32_t)rate;
    host.dspBufferSize = (uint32_t)m_DSPBufferSize;
    unsigned int hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    // The clock arrives as two 32-bit halves: hi = 1 and lo = 5 give 4294967301. The tick is
    // seeded before the master unit joins the mix, because from then on MasterDSPProcess advances
    // it and a later write would lose those blocks.
    host.dspTick = ((uint64_t)hi << 32) | lo;
    m_MasterDSPHolder = OLVEX_NEW(AudioPluginHolder, kMemAudio)(MasterDSPDefinition(), false);
    // The unit is handed the host record itself, so the rate, buffer size and tick are filled in
    // beforehand.
    m_MasterDSP = m_MasterDSPHolder->CreateDSP(m_FMODSystem, &host, nullptr, nullptr);
    OLVEX_FMOD_CHECK(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));

    const char* kGroups = "FMOD failed to setup channel groups ... ";
    // Each UseVol group hangs under its IgnoreVol partner, and both pairs hang under the master.
    // Listener filters sit on FX_IgnoreVol, so they process both FX groups and neither NoFX group.
    // The volume setting is applied to the UseVol groups alone, so sound sent straight to an
    // IgnoreVol group escapes it.
    if (!ValidateFMODResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), kGroups) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), kGroups) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume), kGroups) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), kGroups) ||
        !ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), kGroups) ||
        !ValidateFMODResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), kGroups) ||
        !ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), kGroups) ||
        !ValidateFMODResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), kGroups))
        return AbandonStart();
    // This follows the group set-up because it finds its target by walking down the inputs of the
    // master group.
    RerouteSFXReverb();
    if (!ValidateFMODResult(m_FMODSystem->set3DRolloffCallback(&AudioSource::RolloffCallback),
                            "FMOD failed to setup channel callbacks ... "))
        return AbandonStart();
    // InitOutput may have lowered the applied speaker mode to what the driver supports. Copying
    // the settings again records what was asked for, so ConfigurationDiffers does not see that
    // reduction as a change and restart on the next awake.
    CopyConfigurationToApplied();
    m_FMODStarted = true;
    // The sound manager is made last, once nothing can fail any more, so AbandonStart has none to
    // clean up.
    m_SoundManager = OLVEX_NEW(SoundManager, kMemAudio)(m_FMODSystem);
    return true;
}

// Settles the output, speaker mode, buffers, mix format and voice count, then calls init. FMOD
// takes these settings only before init, so new ones belong above that call.
bool AudioManager::InitOutput()
{
    int drivers = 0;
    if (!ValidateFMODResult(m_FMODSystem->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // Without a driver the silent output is used, so the rest of the start-up can still proceed on
    // a machine that has no sound device.
    if (drivers == 0 || m_DisableAudio)
        if (!ValidateFMODResult(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND), "FMOD failed to initialize nosound device ... "))
            return false;
    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    if (!ValidateFMODResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, &m_DriverSpeakerMode),
                            "FMOD failed to get driver capabilities ... "))
        return false;
    CopyConfigurationToApplied();
    // The request is capped by the driver: with a request of 6 and a driver mode of 2, mode 2 is
    // applied. A request of 7 is exempt and goes through unchanged.
    if (m_DriverSpeakerMode < m_Applied[0] && m_Applied[0] != 7)
        m_Applied[0] = m_DriverSpeakerMode;

    const PlayerSettings* settings = PlayerSettingsInstance();
    const AudioSessionOptions session = settings != nullptr ? settings->GetAudioSessionOptions() : AudioSessionOptions{1, true};
    ExtraDriverData extra{session.mode, 0, (uint8_t)(session.otherMusicAllowed ? 1 : 0)};

    // A refused mode is not fatal. Only when stereo is refused as well does the start fail.
    if (m_FMODSystem->setSpeakerMode((FMOD_SPEAKERMODE)m_Applied[0]) != FMOD_OK)
    {
        OLVEX_WARNING("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        if (!ValidateFMODResult(m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO), "FMOD failed to set speaker mode ... "))
            return false;
    }
    if (m_DSPBufferSize != 0)
    {
        int count = 0;
        // FMOD sets buffer length and buffer count together, so the present count is read first
        // and passed back unchanged.
        if (!ValidateFMODResult(m_FMODSystem->getDSPBufferSize(nullptr, &count), "FMOD failed to get DSP Buffer size ... ") ||
            !ValidateFMODResult(m_FMODSystem->setDSPBufferSize((unsigned int)m_DSPBufferSize, count), "FMOD failed to set DSP Buffer size ... "))
            return false;
    }
    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    // The current format is read so that only the rate is replaced: a setting of 44100 asks for
    // 44100, while 0 keeps the reported rate.
    if (!ValidateFMODResult(m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr),
                            "FMOD failed to get driver capabilities ... "))
        return false;
    FMOD_RESULT result = m_FMODSystem->setSoftwareFormat(m_Applied[1] != 0 ? m_Applied[1] : rate, format, 0, 8, resampler);
    // An unsupported rate is reported as an invalid parameter; the second attempt uses the rate
    // FMOD itself gave. Other errors skip the retry and fail below.
    if (result == FMOD_ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    // The real voice count limits how many voices are mixed in software, while the virtual count
    // given to init limits how many can play at all. With the defaults, 32 of up to 512 are mixed
    // at a time.
    if (!ValidateFMODResult(result, "FMOD failed to get driver capabilities ... ") ||
        !ValidateFMODResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;
    // If the device cannot be opened, the same start is tried once more on the silent output. The
    // local extra struct only has to live through these calls.
    if (m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, &extra) != FMOD_OK)
    {
        OLVEX_ERROR("FMOD failed to initialize the output device, attempting to initialize the null output.");
        m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        if (!ValidateFMODResult(m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, &extra), "FMOD failed to initialize ... "))
            return false;
    }
    return true;
}

// Moves each unit named "SFX Reverb" from the parent of the master head to an input two levels
// below that head, so its sound passes through the units in between. Any failed query stops the
// work, leaving the remaining connections as they are.
void AudioManager::RerouteSFXReverb()
{
    if (m_ChannelGroup_FMODMaster == nullptr)
        return;
    FMOD::DSP *dspMaster = nullptr, *dspMasterParent = nullptr, *dspTarget = nullptr;
    if (!OLVEX_FMOD_CHECK(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)) ||
        !OLVEX_FMOD_CHECK(dspMaster->getOutput(0, &dspMasterParent, NULL)) ||
        !OLVEX_FMOD_CHECK(dspMaster->getInput(0, &dspTarget, NULL)) ||
        !OLVEX_FMOD_CHECK(dspTarget->getInput(0, &dspTarget, NULL)))
        return;
    int numInputs = 0;
    if (!OLVEX_FMOD_CHECK(dspMasterParent->getNumInputs(&numInputs)))
        return;
    for (int n = 0; n < numInputs; ++n)
    {
        FMOD::DSP* dspToBeRerouted = nullptr;
        // FMOD's getInfo writes a name of up to 32 characters, so the buffer must not be made
        // smaller.
        char namebuf[32] = {};
        if (!OLVEX_FMOD_CHECK(dspMasterParent->getInput(n, &dspToBeRerouted, NULL)) ||
            !OLVEX_FMOD_CHECK(dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL)))
            return;
        if (std::strcmp(namebuf, "SFX Reverb") != 0)
            continue;
        // Only the outputs are cut (false for inputs, true for outputs), so whatever feeds the
        // reverb stays connected while its destination changes.
        if (!OLVEX_FMOD_CHECK(dspToBeRerouted->disconnectAll(false, true)) ||
            !OLVEX_FMOD_CHECK(dspTarget->addInput(dspToBeRerouted, NULL)))
            return;
    }
}

// [Running] --------------------------------------------------------------------------------------
void AudioManager::AwakeAfterLoad(int)
{
    // Clamping comes first, so loaded values outside the ranges reach neither the start-up nor the
    // comparison below.
    CheckConsistency();
    if (m_DisableAudio)
        return;
    if (GetFMODSystem() == nullptr)
    {
        InitFMOD();
        m_IsListenerPaused = false;
        if (GetFMODSystem() == nullptr)
            return;
    }
    // Right after a successful InitFMOD the applied values equal the settings, so this branch
    // serves settings that changed while the system was already running.
    if (ConfigurationDiffers())
    {
        ResetSoundSystem();
        if (GetFMODSystem() == nullptr)
            return;
    }
    // The groups may have just been created by a start or a reset, so volume and 3D settings are
    // applied on each awake and not only when they change.
    m_AppliedVolume = m_Volume;
    OLVEX_FMOD_CHECK(m_ChannelGroup_FX_UseVolume->setVolume(m_AppliedVolume));
    OLVEX_FMOD_CHECK(m_ChannelGroup_NoFX_UseVolume->setVolume(m_AppliedVolume));
    OLVEX_FMOD_CHECK(m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale));
}

void AudioManager::NoteDeviceChange(FMOD_RESULT setDriverResult)
{
    m_ConfigurationChanged = true;
    m_DeviceWasChanged = true;
    if (setDriverResult != FMOD_OK)
    {
        OLVEX_WARNING("Default audio device was changed, but the audio system failed to initialize it (%s). Attempting to "
                      "reset sound system.",
                      FMOD_ErrorString(setDriverResult));
        // The reset is only requested here. Update carries it out once system->update() has
        // returned, since this call comes from a callback inside it.
        m_ResetPending = true;
    }
}

void AudioManager::AddAudioListener(AudioListener* listener)
{
    // The list holds each listener once, so registering twice does not make it update twice in a
    // frame.
    if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void AudioManager::RemoveAudioListener(AudioListener* listener)
{
    // Removing a listener that is not in the list does nothing, so both Unregister and
    // ReleaseOnMainThread of the listener may call this.
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

void AudioManager::AddReverbZone(ReverbZone* zone)
{
    if (std::find(m_ReverbZones.begin(), m_ReverbZones.end(), zone) != m_ReverbZones.end())
        return;
    m_ReverbZones.push_back(zone);
    // Init runs only for a zone that was really added; a repeated call returns above.
    zone->Init();
}

void AudioManager::RemoveReverbZone(ReverbZone* zone) { std::erase(m_ReverbZones, zone); }

void AudioManager::AddAudioMixer(AudioMixer* mixer)
{
    if (std::find(m_Mixers.begin(), m_Mixers.end(), mixer) == m_Mixers.end())
        m_Mixers.push_back(mixer);
}

void AudioManager::RemoveAudioMixer(AudioMixer* mixer)
{
    std::erase(m_Mixers, mixer);
    // Sources routed into it fall back to the manager's groups: every loaded source, and the
    // playing ones (which a caller may have made without an id).
    dynamic_array<Object*> found(kMemTempAlloc);
    FindObjectsOfClass(kClassID_AudioSource, found, false);
    std::vector<AudioSource*> sources(m_ActiveSources);
    sources.insert(sources.end(), m_ScheduledSources.begin(), m_ScheduledSources.end());
    for (Object* object : found)
        sources.push_back(static_cast<AudioSource*>(object));
    for (AudioSource* source : sources)
        if (source->GetOutputAudioMixerGroup() != nullptr && source->GetOutputAudioMixerGroup()->mixer == mixer)
            source->SetOutputAudioMixerGroup(nullptr);
}

void AudioManager::UpdateAllRouting()
{
    // The loops here and in the update methods walk copies, because the calls they make may add or
    // remove entries and that would invalidate iterators into the member list.
    for (AudioSource* source : std::vector<AudioSource*>(m_ActiveSources))
        source->RouteGroups();
    for (AudioMixer* mixer : std::vector<AudioMixer*>(m_Mixers))
        mixer->ConnectOutput();
}

ScriptCallbackBuffers* AudioManager::GetScriptCallbackBuffers()
{
    // The buffers are made on first use and only with a system present, so a caller must be ready
    // for null.
    if (m_ScriptCallbackBuffers == nullptr && GetFMODSystem() != nullptr)
        m_ScriptCallbackBuffers = OLVEX_NEW(ScriptCallbackBuffers, kMemAudio)(GetFMODSystem());
    return m_ScriptCallbackBuffers;
}

void AudioManager::AddAudioSource(AudioSource* source)
{
    // A source that starts at once gives up its pending schedule; otherwise
    // ProcessScheduledSources would apply the old delay to it in the next frame.
    UnscheduleSource(source);
    if (!IsSourceActive(source))
        m_ActiveSources.push_back(source);
}

void AudioManager::RemoveAudioSource(AudioSource* source)
{
    UnscheduleSource(source);
    std::erase(m_ActiveSources, source);
}

void AudioManager::ScheduleSource(AudioSource* source, double time)
{
    // Dropping an earlier entry first means that scheduling again replaces the time instead of
    // queuing the source twice. The source is not taken off the active list here.
    UnscheduleSource(source);
    source->SetScheduledDelay(time);
    m_ScheduledSources.push_back(source);
}

void AudioManager::UnscheduleSource(AudioSource* source)
{
    std::erase(m_ScheduledSources, source);
}

bool AudioManager::IsSourceActive(const AudioSource* source) const
{
    return std::find(m_ActiveSources.begin(), m_ActiveSources.end(), source) != m_ActiveSources.end();
}

bool AudioManager::IsSourceScheduled(const AudioSource* source) const
{
    return std::find(m_ScheduledSources.begin(), m_ScheduledSources.end(), source) != m_ScheduledSources.end();
}

void AudioManager::ProcessScheduledSources()
{
    FMOD::System* system = GetFMODSystem();
    if (system == nullptr)
        return;
    // The clock is read once for the whole pass, so sources scheduled with the same relative delay
    // are given the same start tick.
    const uint64_t now = GetDSPClock();
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Each step may end a voice and so unschedule its source: walk a copy.
    const std::vector<AudioSource*> scheduled(m_ScheduledSources);
    // The list is emptied before the walk, so a source that gets scheduled during it stays queued
    // for the next frame.
    m_ScheduledSources.clear();
    for (AudioSource* source : scheduled)
    {
        source->ApplyScheduledDelay(now, rate);
        // The source may already be active, because scheduling leaves the active list alone.
        if (!IsSourceActive(source))
            m_ActiveSources.push_back(source);
        source->Update3DChannels();
        // The pause state comes last, when the delay and the 3D values are already on the voice.
        source->ApplyPauseState();
    }
}

// Returns 1 for fixed-step updates when the object or an ancestor has a rigid body, otherwise 2
// for frame updates. A listener on a child of a moving body thus gets 1. A component without a
// game object or transform gets 2.
int AudioManager::GetVelocityUpdateMode(const Component& component) const
{
    GameObject* go = component.GetGameObjectPtr();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->FindComponentDerivedFrom(kClassID_Transform)) : nullptr;
    // The depth bound keeps a damaged parent chain from looping.
    for (int depth = 0; transform != nullptr && depth < 2000; ++depth, transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        if (owner != nullptr && owner->FindComponentDerivedFrom(kClassID_Rigidbody) != nullptr)
            return 1;
    }
    return 2;
}

// Gives the mixer clock in sample frames as one 64-bit value. Without a system it is 0, which
// callers cannot tell from a clock that has just started.
uint64_t AudioManager::GetDSPClock() const
{
    FMOD::System* system = GetFMODSystem();
    if (system == nullptr)
        return 0;
    unsigned int hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    return ((uint64_t)hi << 32) | lo;
}

void AudioManager::SetListener3DAttributes(const FMOD_VECTOR& position, const FMOD_VECTOR& velocity, const FMOD_VECTOR& up,
                                           const FMOD_VECTOR& forward)
{
    // This method takes up before forward, while FMOD expects forward before up; the swap in the
    // call is intended.
    if (FMOD::System* system = GetFMODSystem())
        system->set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

void AudioManager::SetPause(bool paused)
{
    if (m_IsPaused == paused)
        return;
    m_IsPaused = paused;
    UpdatePauseState();
}

void AudioManager::SetListenerPause(bool paused)
{
    if (m_IsListenerPaused == paused)
        return;
    m_IsListenerPaused = paused;
    UpdatePauseState();
}

void AudioManager::UpdatePauseState()
{
    if (GetFMODSystem() == nullptr)
        return;
    const uint64_t now = GetDSPClock();
    // The two pause flags share one timer. If the first is set at tick 1000, the second at 2000
    // and both are cleared by 5000, a single pause of 4000 ticks is counted.
    const bool paused = m_IsPaused || m_IsListenerPaused;
    // A pause can begin at clock 0, so whether one runs is its own flag.
    if (!paused && m_PauseRunning)
    {
        m_AccumulatedPauseTicks += now - m_PauseStartTicks;
        m_PauseStartTicks = 0;
        m_PauseRunning = false;
    }
    else if (paused && !m_PauseRunning)
    {
        m_PauseStartTicks = now;
        m_PauseRunning = true;
    }
    // Voices are told after the tick count is brought up to date, so a source that works out a
    // start tick while resuming sees the new total.
    for (AudioSource* source : std::vector<AudioSource*>(m_ActiveSources))
        source->ApplyPauseState();
}

uint64_t AudioManager::ScheduledStartTick(double time, uint64_t now, int sampleRate) const
{
    // A positive time is absolute and shifted by all finished pauses: 2.0 s at 48000 Hz with 4000
    // paused ticks gives 100000. Zero or a negative time is a delay from now: -0.5 s at tick 10000
    // gives 34000.
    if (time > 0.0)
        return (uint64_t)(time * sampleRate) + m_AccumulatedPauseTicks;
    return now + (uint64_t)(-time * sampleRate);
}

// Runs one audio frame. Mixers, scheduled sources, listeners, playing sources and zones pass on
// their values first, and system->update() then lets FMOD act on them together.
void AudioManager::Update()
{
    FMOD::System* system = GetFMODSystem();
    if (system == nullptr)
        return;
    if (const TimeManager* time = TimeManagerInstance())
        for (AudioMixer* mixer : std::vector<AudioMixer*>(m_Mixers))
            mixer->Update(time->GetDeltaTime());
    ProcessScheduledSources();
    for (AudioListener* listener : std::vector<AudioListener*>(m_Listeners))
        listener->Update();
    for (AudioSource* source : std::vector<AudioSource*>(m_ActiveSources))
        source->Update();
    for (ReverbZone* zone : std::vector<ReverbZone*>(m_ReverbZones))
        zone->Update();
    AudioHostRecord& host = GetAudioHostRecord();
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    host.sampleRate = (uint32_t)rate;
    // Bit 0 is always set, bit 1 follows m_IsPaused alone and not the listener pause, and the
    // other bits are kept: flags of 4 become 7 while paused and 5 otherwise.
    host.flags = (host.flags & ~3u) | 1u | (m_IsPaused ? 2u : 0u);
    OLVEX_FMOD_CHECK(system->update());
    if (m_ResetPending)
    {
        // The request is cleared before the reset, so a new one raised while it runs is kept for
        // the next frame.
        m_ResetPending = false;
        ResetSoundSystem();
    }
    // If a reset has just run it has already sent the notice and cleared the flag, so this call
    // does nothing then.
    NotifyConfigurationChanged();
}

void AudioManager::FixedUpdate()
{
    if (GetFMODSystem() == nullptr)
        return;
    // Both update methods reach each listener; its stored velocity mode lets only one of them pass
    // attributes on.
    for (AudioListener* listener : std::vector<AudioListener*>(m_Listeners))
        listener->FixedUpdate();
    for (AudioSource* source : std::vector<AudioSource*>(m_ActiveSources))
        source->FixedUpdate();
}

void AudioManager::NotifyConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    // Both flags are cleared before the script runs, so a change made from inside the handler
    // raises a notice of its own and is not wiped out afterwards.
    m_ConfigurationChanged = false;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    const int previousDepth = m_ConfigurationChangeDepth++;
    // The depth before the increment is tested: the first notice sees 0, one raised inside it sees
    // 1, and both reach the script. The next nested one sees 2 and is logged instead, which ends
    // the recursion.
    if (previousDepth < 2)
    {
        ScriptingInvocation invocation(OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged");
        if (!invocation.method.IsNull())
        {
            invocation.arguments.AddBoolean(deviceWasChanged);
            invocation.Invoke();
        }
    }
    else
        OLVEX_ERROR("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have "
                    "been aborted after two recursions. Use the deviceWasChanged argument to only call "
                    "AudioSettings.SetConfiguration in response to device changes.");
    --m_ConfigurationChangeDepth;
}

// [Shutdown] -------------------------------------------------------------------------------------
void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // Filters go first and their state is saved, so that ResetSoundSystem can bring them back
    // through RestoreScriptFilters.
    SaveAndReleaseScriptFilters();
    dynamic_array<Object*> sources(kMemTempAlloc);
    FindObjectsOfClass(kClassID_AudioSource, sources, false);
    for (Object* source : sources)
        static_cast<AudioSource*>(source)->ReleaseFMODObjects();
    for (AudioListener* listener : m_Listeners)
        listener->ReleaseFilterDSPs();
    for (ReverbZone* zone : m_ReverbZones)
        zone->ReleaseReverb();
    for (AudioMixer* mixer : m_Mixers)
        mixer->ReleaseRuntime();
    // Groups are released only when they were made; a half-done start-up leaves some null.
    for (FMOD::ChannelGroup** group : {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                       &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume})
    {
        if (*group != nullptr)
            OLVEX_FMOD_CHECK((*group)->release());
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        OLVEX_FMOD_CHECK(m_MasterDSP->release());
    m_MasterDSP = nullptr;
    // The holder follows its unit: the unit is released above, before the definition behind it
    // disappears.
    OLVEX_DELETE(m_MasterDSPHolder, kMemAudio);
    m_MasterDSPHolder = nullptr;
    // The master group belongs to the system and was not created here, so the pointer is dropped
    // without a release.
    m_ChannelGroup_FMODMaster = nullptr;
    dynamic_array<Object*> clips(kMemTempAlloc);
    FindObjectsOfClass(kClassID_AudioClip, clips, false);
    // Clips let go of their sounds before the sound manager is deleted below.
    for (Object* clip : clips)
        static_cast<AudioClip*>(clip)->m_Sound.Release();
    // The sound manager flushes its sounds while the system still runs.
    OLVEX_DELETE(m_SoundManager, kMemAudio);
    m_SoundManager = nullptr;
    OLVEX_FMOD_CHECK(m_FMODSystem->close());
    m_FMODStarted = false;
}

void AudioManager::ResetSoundSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    // Rebuilds in order of dependence: clips reload before sources wake, and sources wake before
    // filters are attached and restored, so each step finds what it needs on the new system.
    CloseFMOD();
    InitFMOD();
    dynamic_array<Object*> clips(kMemTempAlloc);
    FindObjectsOfClass(kClassID_AudioClip, clips, false);
    for (Object* clip : clips)
        static_cast<AudioClip*>(clip)->ReloadFromDisk();
    if (m_ScriptCallbackBuffers != nullptr)
        m_ScriptCallbackBuffers->Reinitialize(GetFMODSystem());
    dynamic_array<Object*> sources(kMemTempAlloc);
    FindObjectsOfClass(kClassID_AudioSource, sources, false);
    for (Object* source : sources)
        static_cast<AudioSource*>(source)->AwakeAfterLoad(0);
    for (AudioListener* listener : std::vector<AudioListener*>(m_Listeners))
        listener->AttachFilterDSPs();
    RestoreScriptFilters();
    for (ReverbZone* zone : std::vector<ReverbZone*>(m_ReverbZones))
        zone->Init();
    // Only the general flag is raised. Scripts are told of a device change only if
    // NoteDeviceChange set the other flag; a reset caused by changed settings alone reports false.
    m_ConfigurationChanged = true;
    NotifyConfigurationChanged();
}

void AudioManager::ReleaseOnMainThread()
{
    if (m_FMODSystem != nullptr)
    {
        // Closing comes before release(). The pointer is then cleared, which keeps the destructor
        // from running this a second time.
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    m_Listeners.clear();
    m_ReverbZones.clear();
    m_Mixers.clear();
    // Plugin holders are deleted after the system is gone, so no unit created from one can still
    // be running.
    for (AudioPluginHolder* holder : m_PluginDefinitions)
        OLVEX_DELETE(holder, kMemAudio);
    m_PluginDefinitions.clear();
    GlobalGameManager::ReleaseOnMainThread();
}

AudioManager* GetAudioManagerPtr()
{
    Object* manager = GetGameManagerAt(AudioManager::kSlot);
    // The class is checked before the cast, so an empty slot or one holding another kind of object
    // gives null.
    return manager != nullptr && manager->ClassIDOfInstance() == kClassID_AudioManager ? static_cast<AudioManager*>(manager)
                                                                                         : nullptr;
}

// Only for places where the manager is known to exist, such as after a test of GetAudioManagerPtr:
// a null result is dereferenced here.
AudioManager& GetAudioManager() { return *GetAudioManagerPtr(); }

void PublishAudioClasses()
{
    PublishClassCallbacks(kClassID_AudioManager, &ProduceObject<AudioManager>, sizeof(AudioManager), nullptr, nullptr,
                          nullptr);
    PublishAudioClipClasses();
    PublishAudioListenerClasses();
    PublishAudioSourceClasses();
    PublishAudioModule();
    // The save and restore hooks are installed along with the classes, ahead of any CloseFMOD or
    // reset that depends on them.
    InstallScriptFilterHooks();
}
