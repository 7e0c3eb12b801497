// Output back-ends: an SDL2 audio device, a real-time thread that discards (NOSOUND) or writes a
// WAV file (WAVWRITER), and the non-real-time forms of the last two, which mix only when told.

#include "Platform/FMOD/FMOD_local.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace softfmod
{
namespace
{
void PutU16(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v)
{
    PutU16(p, v & 0xFFFF);
    PutU16(p + 2, v >> 16);
}

bool IsFloatOutput(const SystemImpl& system) { return system.format == FMOD_SOUND_FORMAT_PCMFLOAT; }

// The 44-byte header; the sizes are patched as frames arrive, so the file is readable at any time.
void WriteWavHeader(SystemImpl& system)
{
    const uint32_t bytesPerSample = IsFloatOutput(system) ? 4 : 2;
    const uint32_t dataBytes = (uint32_t)std::min<uint64_t>(system.wavFrames * system.outputChannels * bytesPerSample,
                                                             0xFFFFFFFFu - 36);
    uint8_t header[44];
    std::memcpy(header, "RIFF", 4);
    PutU32(header + 4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 16);
    PutU16(header + 20, IsFloatOutput(system) ? 3 : 1);
    PutU16(header + 22, (uint32_t)system.outputChannels);
    PutU32(header + 24, (uint32_t)system.rate);
    PutU32(header + 28, (uint32_t)system.rate * system.outputChannels * bytesPerSample);
    PutU16(header + 32, (uint32_t)system.outputChannels * bytesPerSample);
    PutU16(header + 34, bytesPerSample * 8);
    std::memcpy(header + 36, "data", 4);
    PutU32(header + 40, dataBytes);
    std::fseek(system.wav, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof(header), system.wav);
    std::fseek(system.wav, 0, SEEK_END);
}

void ConvertBlock(const SystemImpl& system, const float* in, size_t count, void* out)
{
    if (IsFloatOutput(system))
    {
        float* dst = static_cast<float*>(out);
        for (size_t i = 0; i < count; ++i)
            dst[i] = std::clamp(in[i], -1.0f, 1.0f);
        return;
    }
    int16_t* dst = static_cast<int16_t*>(out);
    for (size_t i = 0; i < count; ++i)
        dst[i] = (int16_t)std::lrint(std::clamp(in[i], -1.0f, 1.0f) * 32767.0f);
}

void RealtimeLoop(SystemImpl* system)
{
    Core& core = GetCore();
    const auto blockTime = std::chrono::duration<double>((double)system->blockLength / system->rate);
    auto next = std::chrono::steady_clock::now();
    while (!system->stopRealtime.load())
    {
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockTime);
        // Never block on the lock: a closing main thread holds it while it waits for this thread.
        while (!system->stopRealtime.load() && !core.lock.try_lock())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (system->stopRealtime.load())
            break;
        MixBlock(*system);
        WriteOutputBlock(*system);
        core.lock.unlock();
        std::this_thread::sleep_until(next);
    }
}

void SdlCallback(void* userdata, Uint8* stream, int length)
{
    SystemImpl* system = static_cast<SystemImpl*>(userdata);
    Core& core = GetCore();
    const size_t sampleBytes = IsFloatOutput(*system) ? 4 : 2;
    const size_t blockBytes = (size_t)system->blockLength * system->outputChannels * sampleBytes;
    while (!core.lock.try_lock())
    {
        if (system->stopRealtime.load())
        {
            std::memset(stream, 0, (size_t)length);
            return;
        }
        std::this_thread::yield();
    }
    std::lock_guard<std::recursive_mutex> lock(core.lock, std::adopt_lock);
    size_t done = 0;
    while (done + blockBytes <= (size_t)length)
    {
        MixBlock(*system);
        ConvertBlock(*system, system->mixBuffer.Data(), (size_t)system->blockLength * system->outputChannels,
                     stream + done);
        done += blockBytes;
    }
    if (done < (size_t)length)
        std::memset(stream + done, 0, (size_t)length - done);
}

bool StartSdlAudio(SystemImpl& system)
{
    if (!system.sdlAudioStarted)
    {
        // SDL's own SIGINT and SIGTERM handlers turn the signal into an event nobody reads
        // headless: the program handles its signals itself.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        system.sdlAudioStarted = true;
    }
    return true;
}
} // namespace

bool IsNonRealTime(FMOD_OUTPUTTYPE output)
{
    return output == FMOD_OUTPUTTYPE_NOSOUND_NRT || output == FMOD_OUTPUTTYPE_WAVWRITER_NRT;
}

FMOD_OUTPUTTYPE DefaultOutputType()
{
    const char* name = std::getenv("OLVEX_AUDIO_OUTPUT");
    if (name != nullptr)
    {
        if (std::strcmp(name, "sdl") == 0)
            return FMOD_OUTPUTTYPE_SDL;
        if (std::strcmp(name, "nosound") == 0)
            return FMOD_OUTPUTTYPE_NOSOUND;
        if (std::strcmp(name, "wav") == 0)
            return FMOD_OUTPUTTYPE_WAVWRITER;
        if (std::strcmp(name, "nrt") == 0)
            return FMOD_OUTPUTTYPE_NOSOUND_NRT;
        if (std::strcmp(name, "wavnrt") == 0)
            return FMOD_OUTPUTTYPE_WAVWRITER_NRT;
    }
    return FMOD_OUTPUTTYPE_SDL;
}

int CountOutputDrivers(SystemImpl& system)
{
    switch (system.output)
    {
    case FMOD_OUTPUTTYPE_NOSOUND:
        return 0;
    case FMOD_OUTPUTTYPE_SDL:
    case FMOD_OUTPUTTYPE_AUTODETECT:
        if (!StartSdlAudio(system))
            return 0;
        return std::max(0, SDL_GetNumAudioDevices(0));
    default:
        return 1;
    }
}

FMOD_RESULT OpenOutput(SystemImpl& system)
{
    system.outputChannels = system.speakerMode == FMOD_SPEAKERMODE_MONO ? 1 : 2;
    if (system.output == FMOD_OUTPUTTYPE_AUTODETECT)
        system.output = FMOD_OUTPUTTYPE_SDL;
    switch (system.output)
    {
    case FMOD_OUTPUTTYPE_SDL:
    {
        if (!StartSdlAudio(system))
            return FMOD_ERR_OUTPUT_INIT;
        SDL_AudioSpec want{}, have{};
        want.freq = system.rate;
        want.format = IsFloatOutput(system) ? AUDIO_F32SYS : AUDIO_S16SYS;
        want.channels = (Uint8)system.outputChannels;
        want.samples = (Uint16)std::min(system.blockLength, 8192u);
        want.callback = &SdlCallback;
        want.userdata = &system;
        system.stopRealtime = false;
        system.sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (system.sdlDevice == 0)
            return FMOD_ERR_OUTPUT_INIT;
        SDL_PauseAudioDevice(system.sdlDevice, 0);
        return FMOD_OK;
    }
    case FMOD_OUTPUTTYPE_WAVWRITER:
    case FMOD_OUTPUTTYPE_WAVWRITER_NRT:
    {
        system.wav = std::fopen(system.outputFile.c_str(), "w+b");
        if (system.wav == nullptr)
            return FMOD_ERR_OUTPUT_INIT;
        system.wavFrames = 0;
        WriteWavHeader(system);
        break;
    }
    case FMOD_OUTPUTTYPE_NOSOUND:
    case FMOD_OUTPUTTYPE_NOSOUND_NRT:
        break;
    default:
        return FMOD_ERR_OUTPUT_INIT;
    }
    if (!IsNonRealTime(system.output))
    {
        system.stopRealtime = false;
        system.realtimeThread = std::thread(&RealtimeLoop, &system);
    }
    return FMOD_OK;
}

void CloseOutput(SystemImpl& system)
{
    system.stopRealtime = true;
    if (system.realtimeThread.joinable())
        system.realtimeThread.join();
    if (system.sdlDevice != 0)
    {
        SDL_CloseAudioDevice(system.sdlDevice);
        system.sdlDevice = 0;
    }
    if (system.sdlAudioStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        system.sdlAudioStarted = false;
    }
    if (system.wav != nullptr)
    {
        WriteWavHeader(system);
        std::fclose(system.wav);
        system.wav = nullptr;
    }
}

void WriteOutputBlock(SystemImpl& system)
{
    if (system.wav == nullptr)
        return;
    const size_t count = (size_t)system.blockLength * system.outputChannels;
    std::vector<uint8_t> bytes(count * (IsFloatOutput(system) ? 4 : 2));
    ConvertBlock(system, system.mixBuffer.Data(), count, bytes.data());
    std::fwrite(bytes.data(), 1, bytes.size(), system.wav);
    system.wavFrames += system.blockLength;
    WriteWavHeader(system);
    std::fflush(system.wav);
}
} // namespace softfmod
