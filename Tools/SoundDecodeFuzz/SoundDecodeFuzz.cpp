// Opens arbitrary bytes as a sound held in memory, letting the sound system sniff the type (RIFF
// WAV or Ogg Vorbis), and as raw PCM of each sample format: every decoder must refuse the bytes
// or decode them, and the system must go on opening sounds after a refusal.
#include "Platform/FMOD/FMOD.h"
#include "Services/Logging/Logging.h"

#include <cstdint>
#include <cstdlib>

namespace
{
int Silent(int, const char*, va_list) { return 0; }

FMOD::System* Start()
{
    SetConsolePrintHook(&Silent);
    FMOD::System* system = nullptr;
    if (FMOD::System_Create(&system) != FMOD_OK || system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT) != FMOD_OK ||
        system->init(8, FMOD_INIT_NORMAL, nullptr) != FMOD_OK)
        abort();
    // A few seconds of decoded audio at most: the fuzzer's memory limit is not a finding.
    FMOD_DECODELIMITS limits{};
    system->getDecodeLimits(&limits);
    limits.maxDecodedSamples = 1u << 22;
    system->setDecodeLimits(&limits);
    return system;
}

void Open(FMOD::System* system, const uint8_t* data, size_t size, FMOD_MODE mode, FMOD_SOUND_FORMAT format)
{
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = static_cast<unsigned int>(size);
    exinfo.format = format;
    exinfo.numchannels = 1 + (size & 1);
    exinfo.defaultfrequency = 22050;
    FMOD::Sound* sound = nullptr;
    if (system->createSound(reinterpret_cast<const char*>(data), FMOD_OPENMEMORY | mode, &exinfo, &sound) == FMOD_OK)
    {
        unsigned int frames = 0;
        sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
        sound->release();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FMOD::System* system = Start();
    if (size == 0 || size > 0xFFFFFFFFu)
        return 0; // an empty memory sound is an argument error, not data
    Open(system, data, size, FMOD_CREATESAMPLE, FMOD_SOUND_FORMAT_NONE);
    for (FMOD_SOUND_FORMAT format : {FMOD_SOUND_FORMAT_PCM8, FMOD_SOUND_FORMAT_PCM16, FMOD_SOUND_FORMAT_PCM24,
                                     FMOD_SOUND_FORMAT_PCMFLOAT})
        Open(system, data, size, FMOD_CREATESAMPLE | FMOD_OPENRAW, format);
    return 0;
}
