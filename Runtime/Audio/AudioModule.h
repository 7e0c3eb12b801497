#pragma once
// AudioModule: the audio area's module object. The player loop and the scripting bridge reach
// audio only through it: it is published as the engine's IAudio when the module's create hook runs
// and withdrawn by its destroy hook.
//
// Owns: nothing; it forwards to the audio manager in slot 3 (and does nothing without one).
// Threads: main thread only.

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <string>

class ScriptBehaviour;

class AudioModule : public IAudio
{
public:
    // The engine-facing operations.
    void FixedUpdate() override;
    void Update() override;
    void UpdateRenderedFrame() override {}
    void SetPause(bool paused) override;
    void StopAll() override {}
    // A runtime AudioClip over the download (the clip holds the request until it is released).
    Object* CreateAudioClipFromWWW(WWW& request, bool stream, bool keepCompressed, int audioType) override;

    void SetListenerPause(bool paused);
    // The registry of playback objects is never filled in this system: these walk nothing.
    // OnBeforeSceneUnload is the scene activation's audio step, installed by the create hook.
    void OnPlayerStopped() {}
    void OnDeviceFrame() {}
    void OnBeforeSceneUnload() {}
    void RegistryHookA() {}
    void RegistryHookB() {}
    // True when the extension names a known audio type other than Ogg Vorbis.
    bool IsAudioTypeSupported(const std::string& extension) const;
    void SetDSPBypass(FMOD::DSP* dsp, bool bypass);
    // A script behaviour's filter: its unit made on demand (null when its script does not read
    // audio), its unit only when it exists, and its deletion.
    FMOD::DSP* GetOrCreateFilterDSP(ScriptBehaviour& behaviour);
    FMOD::DSP* GetFilterDSP(const ScriptBehaviour& behaviour) const;
    void DestroyCustomFilter(const ScriptBehaviour& behaviour);
    void AwakeManager(int mode);
};

// The clip audio type of a file extension, in any letter case: "ogg" 14, "mp2"/"mp3" 13, "wav" 20,
// "it" 10, "xm" 21, "s3m" 17, "mod" 12, anything else 0.
FMOD_SOUND_TYPE AudioTypeFromExtension(const std::string& extension);

// Installs the module's create and destroy hooks with the engine.
void PublishAudioModule();
