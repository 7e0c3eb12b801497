#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Services/Memory/MemoryRouter.h"
#include "Runtime/Startup/EngineStartup.h"

#include <algorithm>
#include <cctype>

namespace
{
AudioModule* s_Module = nullptr;

void AudioSceneChange()
{
    if (s_Module != nullptr)
        s_Module->OnBeforeSceneUnload();
}

void CreateAudioModule()
{
    if (s_Module == nullptr)
        s_Module = OLVEX_NEW(AudioModule, kMemAudio)();
    SetAudioInterface(s_Module);
    GetSceneActivationHooks().audioSceneChange = &AudioSceneChange;
}

void DestroyAudioModule()
{
    if (GetSceneActivationHooks().audioSceneChange == &AudioSceneChange)
        GetSceneActivationHooks().audioSceneChange = nullptr;
    SetAudioInterface(nullptr);
    OLVEX_DELETE(s_Module, kMemAudio);
    s_Module = nullptr;
}
} // namespace

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    manager->Update();
    if (SoundManager* sounds = manager->GetSoundManager())
        sounds->Update();
}

void AudioModule::SetPause(bool paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(paused);
}

void AudioModule::SetListenerPause(bool paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerPause(paused);
}

FMOD_SOUND_TYPE AudioTypeFromExtension(const std::string& extension)
{
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    static const struct
    {
        const char* extension;
        FMOD_SOUND_TYPE type;
    } kTypes[] = {{"ogg", FMOD_SOUND_TYPE_OGGVORBIS}, {"mp2", FMOD_SOUND_TYPE_MPEG}, {"mp3", FMOD_SOUND_TYPE_MPEG},
                  {"wav", FMOD_SOUND_TYPE_WAV},       {"it", FMOD_SOUND_TYPE_IT},    {"xm", FMOD_SOUND_TYPE_XM},
                  {"s3m", FMOD_SOUND_TYPE_S3M},       {"mod", FMOD_SOUND_TYPE_MOD}};
    for (const auto& entry : kTypes)
        if (lower == entry.extension)
            return entry.type;
    return FMOD_SOUND_TYPE_UNKNOWN;
}

bool AudioModule::IsAudioTypeSupported(const std::string& extension) const
{
    const FMOD_SOUND_TYPE type = AudioTypeFromExtension(extension);
    return type != FMOD_SOUND_TYPE_UNKNOWN && type != FMOD_SOUND_TYPE_OGGVORBIS;
}

void AudioModule::SetDSPBypass(FMOD::DSP* dsp, bool bypass)
{
    if (dsp != nullptr)
        dsp->setBypass(bypass);
}

FMOD::DSP* AudioModule::GetOrCreateFilterDSP(ScriptBehaviour& behaviour) { return GetOrCreateScriptFilterDSP(behaviour); }
FMOD::DSP* AudioModule::GetFilterDSP(const ScriptBehaviour& behaviour) const { return GetScriptFilterDSP(behaviour); }
void AudioModule::DestroyCustomFilter(const ScriptBehaviour& behaviour) { ::DestroyCustomFilter(behaviour); }

void AudioModule::AwakeManager(int mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AwakeAfterLoad(mode);
}

void PublishAudioModule() { SetEngineModuleHooks(kModuleAudio, EngineModuleHooks{&CreateAudioModule, &DestroyAudioModule}); }
