// The sound kinds on engine audio sources: volume and pitch tweened, stepped and jumped from, a clip
// played once for as long as it lasts at its pitch, and what happens without a source.
#include "Tests/Game/Tween/TweenTestSupport.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioInternalCalls.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/EngineAPI/Calls/AudioCalls.h"

#include <vector>

namespace tween_test
{
namespace
{
// Audio sources must be known before the test programme's engine starts.
const bool s_SoundKindClassesPublished = (PublishAudioClasses(), true);

// The one-shots asked for: the clip's instance id and the volume scale.
struct OneShot
{
    // 0 when the call passed no clip.
    int32_t clip;
    float volumeScale;
};
// The recorder is a free function with no access to the fixture, so the list is a function-local
// static. It keeps its contents between tests, hence the clear in SetUp.
std::vector<OneShot>& OneShots()
{
    static std::vector<OneShot> shots;
    return shots;
}
// Takes the place of the engine's PlayOneShot call. The source it was called on is dropped, so the
// list does not tell which source played.
void RecordOneShot(rt::Object*, rt::Object* clip, float volumeScale)
{
    OneShots().push_back({clip != nullptr ? rt::Cast<OlvexEngine::AudioClip>(clip)->m_InstanceID : 0, volumeScale});
}

// Adds the audio calls, a recorder for one-shots and helpers for sources and clips to the tween
// world.
class SoundKinds : public TweenWorld
{
protected:
    void SetUp() override
    {
        (void)s_SoundKindClassesPublished;
        TweenWorld::SetUp();
        // Comes before the recorder is registered: in the other order the engine's own PlayOneShot
        // would replace it.
        RegisterAudioInternalCalls();
        // Nothing mixes here: a one-shot is only recorded.
        RegisterInternalCall(audio_calls::PlayOneShot, &RecordOneShot);
        OneShots().clear();
    }
    void TearDown() override
    {
        TweenWorld::TearDown();
        // Clip() creates these engine objects directly, so the fixture has to destroy them itself.
        for (::AudioClip* clip : m_Clips)
            DestroyObjectImmediateChecked(clip, 0);
    }
    // Play on awake is switched off so that the source starts nothing by itself and the recorded
    // one-shots come from the tweens.
    rt::Ref<OlvexEngine::AudioSource> Speaker(const GO& go, float volume, float pitch)
    {
        rt::Ref<OlvexEngine::AudioSource> source = go->AddComponent<OlvexEngine::AudioSource>();
        source->set_playOnAwake(false);
        source->set_volume(volume);
        source->set_pitch(pitch);
        return source;
    }
    // Builds a clip with a length and no sound data, which is enough because the tests read
    // nothing but its length and identity. The native object is kept for TearDown and the managed
    // wrapper is returned.
    rt::Ref<OlvexEngine::AudioClip> Clip(float seconds)
    {
        auto* native = static_cast<::AudioClip*>(
            CreateObjectOfClass(::AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        native->m_Length = seconds;
        m_Clips.push_back(native);
        return rt::Ref<OlvexEngine::AudioClip>(rt::Cast<OlvexEngine::AudioClip>(ManagedWrapperOf(native)));
    }
    std::vector<::AudioClip*> m_Clips;
};

TEST_F(SoundKinds, VolumeAndPitchEaseToTheirEndsAndAMissingOneStays)
{
    struct Case
    {
        const char* what;
        rt::Ref<Hashtable> args;
        float volume, pitch;
    };
    const Case cases[] = {
        {"both", Args({S("loudness"), B(0.5f), S("playbackRate"), B(2.0f)}), 0.5f, 2.0f},
        {"loudness alone leaves the pitch", Args({S("loudness"), B(0.0f)}), 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        GO speaker = MakeObject("speaker");
        rt::Ref<OlvexEngine::AudioSource> source = Speaker(speaker, 1.0f, 1.0f);
        HashTween::TweenAudioTo(speaker, c.args);
        // The first frame starts the tween and the next 16 advance it by 16/32 = 0.5 s, half of
        // the default 1 s. From 1, a goal of 0.5 then reads 0.75 and a goal of 2 reads 1.5.
        Frames(17);
        EXPECT_FLOAT_EQ(source->get_volume(), (1.0f + c.volume) / 2) << c.what << ": linear unless told otherwise";
        EXPECT_FLOAT_EQ(source->get_pitch(), (1.0f + c.pitch) / 2) << c.what;
        // 37 frames in all, past the end of the tween. The comparisons are now exact because the
        // end values themselves are set, and the component is gone.
        Frames(20);
        EXPECT_EQ(source->get_volume(), c.volume) << c.what;
        EXPECT_EQ(source->get_pitch(), c.pitch) << c.what;
        EXPECT_EQ(Count(speaker), 0) << c.what;
    }
}

// The source sits on another object than the tween's target, so the test also shows that
// soundSource wins over a search on the target, which has none here.
TEST_F(SoundKinds, FromJumpsTheSourceNowAndTweensBackToWhereItWas)
{
    GO speaker = MakeObject("speaker");
    GO other = MakeObject("other");
    rt::Ref<OlvexEngine::AudioSource> source = Speaker(other, 0.8f, 1.0f);
    HashTween::TweenAudioFrom(speaker, Args({S("soundSource"), rt::Ref<rt::Object>(source.get()), S("loudness"),
                                             B(0.2f), S("playbackRate"), B(0.5f)}));
    EXPECT_FLOAT_EQ(source->get_volume(), 0.2f) << "the named source, not the target's";
    EXPECT_FLOAT_EQ(source->get_pitch(), 0.5f);
    Frames(40);
    EXPECT_FLOAT_EQ(source->get_volume(), 0.8f);
    EXPECT_FLOAT_EQ(source->get_pitch(), 1.0f);

    EntryLog log;
    GO mute = MakeObject("mute");
    // The "from" form needs the source's present values during the call itself, so a missing
    // source is reported at once, before any launch. TweenAudioTo, by contrast, launches first and
    // reports on its first frame.
    HashTween::TweenAudioFrom(mute, 0.2f, 0.5f, 1.0f);
    EXPECT_EQ(log.Count("needs an audio source"), 1);
    EXPECT_EQ(HashTween::CountTweens(), 0) << "nothing launched";
    EXPECT_EQ(Count(mute), 0);
}

TEST_F(SoundKinds, ASoundTweenWithoutASourceSaysSoAndRetires)
{
    EntryLog log;
    GO mute = MakeObject("mute");
    HashTween::TweenAudioTo(mute, 0.5f, 1.0f, 1.0f);
    // The launch itself succeeds without a source; the lack is noticed when the tween starts in
    // the next frame.
    ASSERT_EQ(HashTween::CountTweens(), 1);
    Frame();
    EXPECT_EQ(log.Count("Tween sound needs an audio source"), 1);
    EXPECT_EQ(HashTween::CountTweens(), 0) << "its record goes at once";
    Frames(2);
    EXPECT_EQ(Count(mute), 0) << "and the component at the end of the frame";
    // Counts every entry, not just the expected message, so a step that ran without a source and
    // logged something would fail here.
    EXPECT_EQ(log.entries.size(), 1u) << "no step runs on it";
}

// The duration is the clip's length over the pitch: 3 s at playbackRate 2 lasts 1.5 s.
TEST_F(SoundKinds, AClipPlaysOnceAndTheTweenLastsItsLengthAtItsPitch)
{
    GO speaker = MakeObject("speaker");
    rt::Ref<OlvexEngine::AudioClip> clip = Clip(3.0f);
    HashTween::PlayClip(speaker, Args({S("soundClip"), rt::Ref<rt::Object>(clip.get()), S("playbackRate"), B(2.0f)}));
    // Fetched before the first frame, while the tween component surely exists; its duration is
    // read after that frame, once the clip and the pitch have been applied.
    rt::Ref<HashTween> tween = speaker->GetComponent<HashTween>();
    ASSERT_TRUE(tween);
    Frame();
    rt::Ref<OlvexEngine::AudioSource> added = speaker->GetComponent<OlvexEngine::AudioSource>();
    ASSERT_TRUE(OlvexEngine::Object::op_Implicit(added.get())) << "a source is added where there is none";
    EXPECT_EQ(added->get_clip().get(), clip.get());
    EXPECT_EQ(tween->duration, 1.5f);
    // Has to stop the test on failure, because the next lines index the list.
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_EQ(OneShots()[0].clip, clip->m_InstanceID);
    EXPECT_EQ(OneShots()[0].volumeScale, 1.0f);
    Frames(47); // 48 steps of 1/32 s make the 1.5 s; the next frame completes
    EXPECT_EQ(HashTween::CountTweens(), 1) << "still playing";
    Frames(2);
    EXPECT_EQ(HashTween::CountTweens(), 0);
    EXPECT_EQ(OneShots().size(), 1u) << "played once";
}

TEST_F(SoundKinds, PlayClipSetsNoMethodAndWaitsItsDelay)
{
    GO speaker = MakeObject("speaker");
    Speaker(speaker, 1.0f, 1.0f);
    HashTween::PlayClip(speaker, Clip(0.5f), 0.25f);
    rt::Ref<Hashtable> table = HashTween::Registry()->get_Item(0);
    EXPECT_FALSE(table->ContainsKey(S(TweenKeys::kMode)));
    // The delay must be boxed as a float, and the class is checked before unboxing.
    rt::Object* delay = table->get_Item(S(TweenKeys::kStartDelay)).get();
    ASSERT_TRUE(delay != nullptr && delay->klass_ == rt::ClassOf<float>());
    EXPECT_EQ(rt::Unbox<float>(delay), 0.25f);
    // The delay of 0.25 s is 8 frames of 1/32 s, so nothing has played yet; two more frames get
    // past it.
    Frames(8);
    EXPECT_TRUE(OneShots().empty()) << "within the delay";
    Frames(2);
    EXPECT_EQ(OneShots().size(), 1u);
    // The tween is still there, as a clip of 0.5 s needs 16 steps and no more than two frames have
    // passed since the delay.
    EXPECT_EQ(Count(speaker), 1) << "the clip's own source is used, none added";
    EXPECT_EQ(speaker->GetComponents<OlvexEngine::AudioSource>()->Length(), 1);
}

TEST_F(SoundKinds, TheAudioStepDampsTowardItsGoalsOrSaysItHasNoSource)
{
    GO speaker = MakeObject("speaker");
    rt::Ref<OlvexEngine::AudioSource> source = Speaker(speaker, 1.0f, 1.0f);
    const float x = 2.0f * float(kStep) / 0.05f;
    // The part of the way covered by one critically damped step from rest. With a step of 1/32 s,
    // x is 1.25 and share is 1 - 2.25 / 3.459 = 0.3495, so the volume falls from 1 to about 0.65
    // and the pitch rises from 1 to about 1.35.
    const float share = 1.0f - (1.0f + x) / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    HashTween::StepAudio(speaker, 0.0f, 2.0f, 1.0f); // a smoothing of 1 s x 0.05
    EXPECT_NEAR(source->get_volume(), 1.0f - share, 1e-5f);
    EXPECT_NEAR(source->get_pitch(), 1.0f + share, 1e-5f);

    EntryLog log;
    GO mute = MakeObject("mute");
    // Unlike PlayClip, a step adds no source where there is none; it reports and leaves the object
    // as it was.
    HashTween::StepAudio(mute, Args({S("loudness"), B(0.0f)}));
    EXPECT_EQ(log.Count("audio step needs an audio source"), 1);
    EXPECT_EQ(mute->GetComponents<OlvexEngine::AudioSource>()->Length(), 0) << "nothing added";
}
} // namespace
} // namespace tween_test
