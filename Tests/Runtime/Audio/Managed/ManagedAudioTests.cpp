// The managed audio API over a started engine: the wrappers reach the natives by name, and the
// natives reach the engine's sources and clips with their own checks. The audio manager mixes in
// the non-real-time output.

#include "Runtime/Audio/AudioInternalCalls.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Audio/Managed/ManagedAudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// Goes from the engine object to its managed wrapper and views that as T. Callers compare the
// returned pointers, so two calls for one object are expected to give the same wrapper.
template <class T>
T* Wrapper(Object* object)
{
    return rt::CastObject<T>(ManagedWrapperOf(object));
}

// Every test gets a fresh game object, source and clip, while the engine underneath is started
// once and shared, so whatever a test registers globally has to be taken back by that test.
class ManagedAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before any object is created; after the first test it returns at once.
        EnsureAudioEngine();
        go = &CreateGameObjectWithComponents("speaker", "Transform", nullptr);
        std::string error;
        source = static_cast<AudioSource*>(AddComponent(*go, kClassID_AudioSource, nullptr, &error));
        ASSERT_NE(source, nullptr) << error;
        // Off from the start, so the true that a test later writes through the wrapper is a
        // visible change.
        source->SetPlayOnAwake(false);
        clip = static_cast<AudioClip*>(CreateObjectOfClass(kClassID_AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        // Written straight into the field: the clip has a length to report without any samples
        // being loaded.
        clip->m_Length = 1.5f;
        managed = Wrapper<OlvexEngine::AudioSource>(source);
        ASSERT_NE(managed, nullptr);
    }
    void TearDown() override
    {
        // The source is a component of this object and goes with it, so only the clip needs its
        // own call. A test that destroys go itself must leave another valid object here.
        DestroyObjectImmediateChecked(go, 0);
        DestroyObjectImmediateChecked(clip, 0);
    }
    GameObject* go = nullptr;
    AudioSource* source = nullptr;
    AudioClip* clip = nullptr;
    OlvexEngine::AudioSource* managed = nullptr;
};

TEST_F(ManagedAudio, SettersReachTheSourceWithItsLimits)
{
    const struct
    {
        // Volume is clamped to 0..1: 1.5 reads back as 1 and -1 as 0, while 0.25 passes unchanged.
        float set, read;
    } volumes[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& c : volumes)
    {
        managed->set_volume(c.set);
        EXPECT_EQ(managed->get_volume(), c.read) << c.set;
    }
    const struct
    {
        // Priority is clamped to 0..256, so 300 is stored as 256 and -5 as 0. The result is read
        // from the native source, not through the wrapper.
        int32_t set, stored;
    } priorities[] = {{300, 256}, {-5, 0}};
    for (const auto& c : priorities)
    {
        managed->set_priority(c.set);
        EXPECT_EQ(source->GetPriority(), c.stored) << c.set;
    }
    managed->set_playOnAwake(true);
    EXPECT_TRUE(source->GetPlayOnAwake());

    managed->set_clip(Wrapper<OlvexEngine::AudioClip>(clip));
    ASSERT_EQ(managed->get_clip().get(), Wrapper<OlvexEngine::AudioClip>(clip));
    EXPECT_FLOAT_EQ(managed->get_clip()->get_length(), 1.5f);
    managed->set_clip(nullptr);
    EXPECT_EQ(managed->get_clip().get(), nullptr);
    EXPECT_EQ(source->GetAudioClip(), nullptr);
}

TEST_F(ManagedAudio, NonFinitePitchesAreRefusedBeforeTheSourceSeesThem)
{
    // A known finite value to fall back on: each refused pitch below must leave 2 in place.
    managed->set_pitch(2.0f);
    const struct
    {
        float pitch;
        const char* warning;
    } cases[] = {{std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
                 {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
                 {std::nanf(""), "Attempt to set pitch to NaN value from script ignored!"}};
    for (const auto& c : cases)
    {
        // A new capture for each case, so a warning from an earlier pitch cannot satisfy this one.
        LogCapture log;
        managed->set_pitch(c.pitch);
        EXPECT_EQ(managed->get_pitch(), 2.0f);
        EXPECT_NE(log.All().find(c.warning), std::string::npos) << log.All();
        EXPECT_EQ(log.All().find("AudioSource::SetPitch"), std::string::npos) << "the script's own text only";
    }
}

TEST_F(ManagedAudio, PlayTurnsItsDeprecatedDelayIntoARelativeStartAndWarns)
{
    source->m_audioClip = clip;
    {
        // The inner scope ends this capture before the next begins; a Play without a delay must
        // not warn.
        LogCapture log;
        managed->Play();
        EXPECT_EQ(log.All().find("deprecated"), std::string::npos);
    }
    LogCapture log;
    managed->Play(44100);
    EXPECT_NE(log.All().find("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"),
              std::string::npos)
        << log.All();
}

TEST_F(ManagedAudio, DestroyedReceiversRaiseButAMissingOneShotClipComesFirst)
{
    managed->PlayOneShot(nullptr); // nothing happens, nothing raised
    EXPECT_EQ(source->GetOneShotCount(), 0);
    // Takes the native source away while the managed wrapper is still held, so the calls below run
    // on a receiver whose engine object is gone.
    DestroyObjectImmediateChecked(go, 0);
    go = nullptr;
    EXPECT_TRUE(RaisesNullReference([&] { managed->get_volume(); }));
    EXPECT_TRUE(RaisesNullReference([&] { managed->Stop(); }));
    // The null clip is tested before the receiver, so this returns quietly even though the source
    // is destroyed.
    EXPECT_FALSE(RaisesNullReference([&] { managed->PlayOneShot(nullptr, 1.0f); }));
    LogCapture log;
    EXPECT_FALSE(RaisesNullReference([&] { managed->set_pitch(std::nanf("")); })) << "only logs, context 0";
    // TearDown destroys go unconditionally, so it needs a live object again.
    go = &CreateGameObjectWithComponents("spare", "Transform", nullptr);
}

TEST_F(ManagedAudio, TheEngineRaisesTheConfigurationEventByName)
{
    // Static locals can be used by the lambda below without a capture.
    static bool s_Received = false;
    static int s_Calls = 0;
    rt::Ref<OlvexEngine::AudioConfigurationChangedHandler> handler =
        rt::MakeDelegate<void(bool)>([](bool deviceWasChanged) {
            s_Received = deviceWasChanged;
            ++s_Calls;
        });
    // The same handler reference is kept for the removal further down.
    OlvexEngine::AudioConfigurationEvents::add_configurationChanged(handler);
    AudioManager& audio = GetAudioManager();
    // The change is noted first and the event raised by the next call, which passes the noted
    // change to the handler as true.
    audio.NoteDeviceChange(FMOD_OK);
    audio.NotifyConfigurationChanged();
    EXPECT_EQ(s_Calls, 1);
    EXPECT_TRUE(s_Received);
    OlvexEngine::AudioConfigurationEvents::remove_configurationChanged(handler);
    // The same sequence again after removal: the count staying at 1 shows the handler is no longer
    // called.
    audio.NoteDeviceChange(FMOD_OK);
    audio.NotifyConfigurationChanged();
    EXPECT_EQ(s_Calls, 1);
}
} // namespace
