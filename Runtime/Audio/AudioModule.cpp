/*
 * Connects the engine's audio interface to the audio manager and adapts web downloads to clips.
 * The create hook makes one module object, publishes it as the audio interface and installs the
 * scene-change callback; the destroy hook withdraws both and then deletes it. Most calls look the
 * manager up afresh and do nothing when there is none, so no manager pointer is kept between
 * calls. Building a clip from a request goes through a counted adapter, whose reference keeps the
 * request alive for as long as the clip reads from it.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Persistence/WebStreams/WWW.h"
#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Startup/EngineStartup.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace
{
// Null outside the span between the create and destroy hooks, which is why the scene callback
// tests it.
AudioModule* s_Module = nullptr;

void AudioSceneChange()
{
    if (s_Module != nullptr)
        s_Module->OnBeforeSceneUnload();
}

// A clip's view of an engine web request: the bytes received so far under the request's lock, its
// progress and URL. It holds one reference to the request and goes with the clip's last release.
class WWWAudioRequest final : public AudioWebRequest
{
public:
    explicit WWWAudioRequest(WWW& request) : m_Request(request) { m_Request.Retain(); }
    std::string GetUrl() const override { return m_Request.GetUrl(); }
    float GetProgress() const override { return m_Request.GetProgress(); }
    // The request stays locked after this returns, so each call needs a matching UnlockBuffer, and
    // the pointer is to be used only in between. A negative received size is reported as 0.
    const uint8_t* LockBuffer(size_t* size) override
    {
        m_Request.LockPartialData();
        const int32_t received = m_Request.GetPartialSize();
        *size = received > 0 ? (size_t)received : 0;
        return m_Request.GetPartialData();
    }
    void UnlockBuffer() override { m_Request.UnlockPartialData(); }
    void Retain() override { m_References.fetch_add(1); }
    void Release() override
    {
        // fetch_sub gives the count before the subtraction, so 1 here means this was the last
        // reference. The destructor then gives back the reference to the request.
        if (m_References.fetch_sub(1) == 1)
            OLVEX_DELETE(this, kMemAudio);
    }
    void SetAudioClip(AudioClip* clip) override { m_Request.SetAudioClip(clip); }
    ~WWWAudioRequest() { m_Request.Release(); }

private:
    WWW& m_Request;
    // Starts at 0, not 1: whoever makes the adapter must call Retain before any Release can
    // balance.
    std::atomic<int> m_References{0};
};

void CreateAudioModule()
{
    // A repeated create keeps the existing module and only publishes it again.
    if (s_Module == nullptr)
        s_Module = OLVEX_NEW(AudioModule, kMemAudio)();
    SetAudioInterface(s_Module);
    GetSceneActivationHooks().audioSceneChange = &AudioSceneChange;
}

void DestroyAudioModule()
{
    // Clears the hook only while it is still ours, so a callback installed by someone else stays
    // in place.
    if (GetSceneActivationHooks().audioSceneChange == &AudioSceneChange)
        GetSceneActivationHooks().audioSceneChange = nullptr;
    // The interface is withdrawn before the delete so that it never points at a destroyed module.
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
    // The manager goes first, and its sound manager is fetched only afterwards, so the pointer is
    // the one that is current after the manager's own update.
    manager->Update();
    if (SoundManager* sounds = manager->GetSoundManager())
        sounds->Update();
}

void AudioModule::SetPause(bool paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(paused);
}

Object* AudioModule::CreateAudioClipFromWWW(WWW& request, bool stream, bool keepCompressed, int audioType)
{
    AudioClip* clip = NewEngineObject<AudioClip>(kAwakeCloned, kMemBaseObject);
    if (clip == nullptr)
        return nullptr;
    // The clip takes its own reference when it keeps the request; a refused one keeps none.
    WWWAudioRequest* source = OLVEX_NEW(WWWAudioRequest, kMemAudio)(request);
    // Our own reference spans InitStream, taking the count from 0 to 1. If the clip refuses the
    // source, the Release below brings it back to 0 and deletes the adapter; if the clip kept it,
    // the clip's reference remains.
    source->Retain();
    const bool made = clip->InitStream(source, nullptr, stream, keepCompressed, audioType);
    source->Release();
    if (!made)
    {
        // A refused clip is already a live engine object, so it has to be destroyed here or it
        // would be left without an owner.
        DestroyObjectImmediateChecked(clip, 0);
        return nullptr;
    }
    return clip;
}

void AudioModule::SetListenerPause(bool paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerPause(paused);
}

FMOD_SOUND_TYPE AudioTypeFromExtension(const std::string& extension)
{
    std::string lower = extension;
    // The unsigned char parameter matters: std::tolower has undefined behaviour for negative
    // values, which a plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    static const struct
    {
        const char* extension;
        FMOD_SOUND_TYPE type;
    } kTypes[] = {{"ogg", FMOD_SOUND_TYPE_OGGVORBIS}, {"mp2", FMOD_SOUND_TYPE_MPEG}, {"mp3", FMOD_SOUND_TYPE_MPEG},
                  {"wav", FMOD_SOUND_TYPE_WAV},       {"it", FMOD_SOUND_TYPE_IT},    {"xm", FMOD_SOUND_TYPE_XM},
                  {"s3m", FMOD_SOUND_TYPE_S3M},       {"mod", FMOD_SOUND_TYPE_MOD}};
    // The whole string has to match, without a leading dot: "WAV" finds the wav entry, while
    // ".wav" and an empty string fall through to unknown.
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
// The leading :: selects the free function; without it the name would resolve to this member and
// call itself forever.
void AudioModule::DestroyCustomFilter(const ScriptBehaviour& behaviour) { ::DestroyCustomFilter(behaviour); }

void AudioModule::AwakeManager(int mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AwakeAfterLoad(mode);
}

void PublishAudioModule() { SetEngineModuleHooks(kModuleAudio, EngineModuleHooks{&CreateAudioModule, &DestroyAudioModule}); }
