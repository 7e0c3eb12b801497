// A script makes a sound clip from a download: the shell's web request fetches a WAV from the HTTPS
// fixture and the audio module makes a clip over it, whose sound is the downloaded one; a download
// whose type cannot be told gives no clip.

#include "Classes/Olvex/Web/iPhoneWWW.h"
#include "Runtime/Audio/AudioInternalCalls.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Tests/Platform/FMOD/AudioTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tools/WebFixture/WebFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

namespace
{
class WebAudioClips : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureScriptingEngine();
        RegisterWebRequestInternalCalls();
        RegisterAudioInternalCalls();
        InstallWebRequests();
        scripting.emplace(std::vector<std::string>{"OlvexEngine.dll"});
        setenv("OLVEX_AUDIO_OUTPUT", "nrt", 1);
        PublishAudioClasses();
        audio.emplace(kMemAudio, kCreateObjectDefault);
        SetGameManagerAt(AudioManager::kSlot, &*audio);
        audio->AwakeAfterLoad(0);
        // The audio module as the engine's start-up makes it.
        GetEngineModuleHooks(kModuleAudio).create();
        wav = audiotest::MakeWav(44100, 1, 16, audiotest::Sine(44100, 440.0, 0.3, 0.5f));
        ASSERT_TRUE(server.Start());
        SetWebRequestTrustedCertificates(server.CertificateAuthorityPem());
        server.SetHandler([this](const WebFixtureRequest&) {
            return WebFixtureResponse{200, "OK", {}, {std::string(wav.begin(), wav.end())}, true, 0};
        });
    }
    void TearDown() override
    {
        SetWebRequestTrustedCertificates(std::string());
        GetEngineModuleHooks(kModuleAudio).destroy();
        audio->ReleaseOnMainThread();
        SetGameManagerAt(AudioManager::kSlot, nullptr);
        audio.reset();
        unsetenv("OLVEX_AUDIO_OUTPUT");
        scripting.reset();
    }
    // The request for that path, once it is done.
    rt::Ref<OlvexEngine::WWW> Downloaded(const std::string& path)
    {
        rt::Ref<OlvexEngine::WWW> request(rt::New<OlvexEngine::WWW>(rt::NewStringUtf8(server.Url(path).c_str())));
        for (int i = 0; i < 500 && !request->get_isDone(); ++i)
            usleep(10000);
        EXPECT_TRUE(request->get_isDone()) << path;
        return request;
    }

    std::optional<ScopedScriptingManager> scripting;
    std::optional<AudioManager> audio;
    std::vector<uint8_t> wav;
    WebFixture server;
};

TEST_F(WebAudioClips, ADownloadedWavBecomesAClipOfItsLength)
{
    rt::Ref<OlvexEngine::WWW> request = Downloaded("/sounds/tone.wav");
    rt::Ref<OlvexEngine::AudioClip> clip = request->get_audioClip();
    ASSERT_TRUE(clip) << "the audio module made a clip";
    EXPECT_NEAR(clip->get_length(), 0.3f, 0.001f) << "the length of the downloaded sound";
    // The clip holds the request: disposing the script's request leaves the clip's sound alone.
    request->Dispose();
    EXPECT_NEAR(clip->get_length(), 0.3f, 0.001f);
    DestroyObjectImmediateChecked(static_cast<Object*>(clip->m_CachedPtr), 0);
}

TEST_F(WebAudioClips, ADownloadOfAnUnknownTypeGivesNoClipAndSaysWhy)
{
    LogCapture log;
    rt::Ref<OlvexEngine::WWW> request = Downloaded("/sounds/tone.flac");
    EXPECT_FALSE(request->get_audioClip());
    EXPECT_NE(log.All().find("Unable to determine the audio type from the URL"), std::string::npos) << log.All();
    // Named by the script, the same bytes make a clip.
    rt::Ref<OlvexEngine::AudioClip> clip = request->GetAudioClip(false, OlvexEngine::AudioType::WAV);
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->get_length(), 0.3f, 0.001f);
    DestroyObjectImmediateChecked(static_cast<Object*>(clip->m_CachedPtr), 0);
    request->Dispose();
}
} // namespace
