// Script filters over a started engine: behaviours whose script reads audio get a unit that hands
// each block to "OnAudioFilterRead", in a listener's chain, in a source's wet group, or as the main
// voice of a source without a clip; their bypass follows the behaviour and survives a reset.

#include "Platform/Corlib/System/Exceptions.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioInternalCalls.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptCallbackBuffers.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Tests/Runtime/Audio/Managed/ManagedAudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace FilterFixtures
{
// Halves what passes.
class Halver : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Halver, OlvexEngine::ScriptBehaviour)
public:
    void OnAudioFilterRead(rt::Array<float>* data, int32_t channels)
    {
        lastLength = data->Length();
        lastChannels = channels;
        for (float& sample : *data)
            sample *= 0.5f;
    }
    static inline int32_t lastLength = 0;
    static inline int32_t lastChannels = 0;
};

// A constant signal whatever comes in: a generator for a source without a clip.
class Level : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Level, OlvexEngine::ScriptBehaviour)
public:
    void OnAudioFilterRead(rt::Array<float>* data, int32_t)
    {
        for (float& sample : *data)
            sample = 0.25f;
    }
};

// Spoils the array, then raises: the spoilt samples must not reach the output.
class Raiser : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Raiser, OlvexEngine::ScriptBehaviour)
public:
    void OnAudioFilterRead(rt::Array<float>* data, int32_t)
    {
        for (float& sample : *data)
            sample = 9.0f;
        corlib::ThrowArgumentNull("data");
    }
};

// No "OnAudioFilterRead": never gets a filter.
class Deaf : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Deaf, OlvexEngine::ScriptBehaviour)
};
} // namespace FilterFixtures

using namespace FilterFixtures;
OLX_REGISTER(Halver, "", "Assembly - Game.dll")
{
    c.method("OnAudioFilterRead", &Halver::OnAudioFilterRead);
}
OLX_REGISTER(Level, "", "Assembly - Game.dll")
{
    c.method("OnAudioFilterRead", &Level::OnAudioFilterRead);
}
OLX_REGISTER(Raiser, "", "Assembly - Game.dll")
{
    c.method("OnAudioFilterRead", &Raiser::OnAudioFilterRead);
}
OLX_REGISTER(Deaf, "", "Assembly - Game.dll") {}

namespace
{
// The left channel of what reaches the master group's end.
std::vector<float>& Captured()
{
    static std::vector<float> captured;
    return captured;
}

FMOD_RESULT CaptureRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int channels, int)
{
    for (unsigned int i = 0; i < length; ++i)
        Captured().push_back(in[(size_t)i * channels]);
    std::copy(in, in + (size_t)length * channels, out);
    return FMOD_OK;
}

class ScriptFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioEngine();
        Captured().clear();
        AttachCapture();
    }
    void TearDown() override
    {
        for (GameObject* go : objects)
            DestroyObjectImmediateChecked(go, 0);
        if (capture != nullptr)
            capture->release();
    }
    void AttachCapture()
    {
        FMOD_DSP_DESCRIPTION description{};
        description.read = &CaptureRead;
        ASSERT_EQ(GetAudioManager().GetFMODSystem()->createDSP(&description, &capture), FMOD_OK);
        ASSERT_EQ(GetAudioManager().GetMasterChannelGroup()->addDSP(capture, nullptr), FMOD_OK);
    }
    GameObject& Make(const char* name)
    {
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        objects.push_back(&go);
        return go;
    }
    ScriptBehaviour* AddScript(GameObject& go, ScriptClass klass)
    {
        auto* behaviour = static_cast<ScriptBehaviour*>(
            CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetClass(klass, nullptr);
        go.AddComponentInternal(behaviour);
        return behaviour;
    }
    template <class T>
    T* Add(GameObject& go, int classID)
    {
        std::string error;
        T* component = static_cast<T*>(AddComponent(go, classID, nullptr, &error));
        EXPECT_NE(component, nullptr) << error;
        return component;
    }
    // A 2D source on its own object whose main voice is the constant of a Level script.
    AudioSource* LevelSource(GameObject& go)
    {
        // The source first: it would play on awake, and without a filter yet it plays nothing.
        AudioSource* source = Add<AudioSource>(go, kClassID_AudioSource);
        source->SetPlayOnAwake(false);
        AddScript(go, Level::StaticClass());
        source->panLevelCustomCurve.m_Curve[0].value = 0.0f;
        return source;
    }
    // Mean of the left channel over the last `frames` mixed.
    double MixAndMeasure(unsigned int frames)
    {
        GetAudioManager().Update();
        Captured().clear();
        EXPECT_EQ(GetAudioManager().GetFMODSystem()->mixNRT(frames), FMOD_OK);
        double sum = 0.0;
        for (float sample : Captured())
            sum += sample;
        return Captured().empty() ? 0.0 : sum / (double)Captured().size();
    }

    std::vector<GameObject*> objects;
    FMOD::DSP* capture = nullptr;
};

TEST_F(ScriptFilter, OnlyScriptsThatReadAudioOnActiveObjectsGetAUnit)
{
    GameObject& go = Make("filters");
    ScriptBehaviour* halver = AddScript(go, Halver::StaticClass());
    ScriptBehaviour* deaf = AddScript(go, Deaf::StaticClass());
    // Enabling the behaviour made its unit and took it out of bypass.
    FMOD::DSP* dsp = GetScriptFilterDSP(*halver);
    ASSERT_NE(dsp, nullptr);
    bool bypass = true;
    ASSERT_EQ(dsp->getBypass(&bypass), FMOD_OK);
    EXPECT_FALSE(bypass);
    EXPECT_EQ(GetOrCreateScriptFilterDSP(*halver), dsp);
    EXPECT_EQ(GetOrCreateScriptFilterDSP(*deaf), nullptr);

    GameObject& hidden = Make("hidden");
    hidden.SetActive(false);
    ScriptBehaviour* inactive = AddScript(hidden, Halver::StaticClass());
    EXPECT_EQ(GetOrCreateScriptFilterDSP(*inactive), nullptr);

    const int before = CustomFilterCount();
    DestroyObjectImmediateChecked(halver, 0);
    EXPECT_EQ(CustomFilterCount(), before - 1) << "the behaviour took its filter with it";
}

TEST_F(ScriptFilter, TheCallbackWritesTheScriptsBlockOrElseTheInputAndNeverPastItsChannels)
{
    GameObject& go = Make("direct");
    ScriptBehaviour* halver = AddScript(go, Halver::StaticClass());
    ScriptBehaviour* raiser = AddScript(go, Raiser::StaticClass());
    ScriptBehaviour* disabled = AddScript(go, Halver::StaticClass());
    disabled->ApplyEnabled(false);
    const unsigned int frames = 16;
    const struct
    {
        ScriptBehaviour* behaviour;
        int inChannels, outChannels;
        float expected; // output of an input of 1 on the shared channels
        bool scriptRan;
    } cases[] = {
        {halver, 2, 2, 0.5f, true},    // the script's block
        {raiser, 2, 2, 1.0f, true},    // raised: the input, not the spoilt array
        {disabled, 2, 2, 1.0f, false}, // disabled: the input, never stale
        {halver, 6, 2, 0.5f, true},    // more input channels than output: only two written
        {halver, 1, 2, 0.5f, true},    // fewer: the extra output channel is silent
    };
    for (const auto& c : cases)
    {
        FMOD::DSP* dsp = GetOrCreateScriptFilterDSP(*c.behaviour);
        ASSERT_NE(dsp, nullptr);
        std::vector<float> in((size_t)frames * c.inChannels, 1.0f);
        // Exactly the output's size, filled with a value nothing writes: ASan sees any overrun.
        std::vector<float> out((size_t)frames * c.outChannels, std::numeric_limits<float>::quiet_NaN());
        Halver::lastLength = 0;
        FMOD_DSP_STATE state{};
        state.instance = reinterpret_cast<FMOD_DSP*>(dsp);
        LogCapture log;
        EXPECT_EQ(AudioCustomFilter::ReadCallback(&state, in.data(), out.data(), frames, c.inChannels, c.outChannels),
                  FMOD_OK);
        for (unsigned int f = 0; f < frames; ++f)
            for (int ch = 0; ch < c.outChannels; ++ch)
                EXPECT_EQ(out[(size_t)f * c.outChannels + ch], ch < c.inChannels ? c.expected : 0.0f)
                    << c.inChannels << "->" << c.outChannels << " frame " << f << " channel " << ch;
        if (c.behaviour == halver)
        {
            EXPECT_EQ(Halver::lastLength, (int32_t)frames * c.inChannels) << "an array of its own for this length";
            EXPECT_EQ(Halver::lastChannels, c.inChannels);
        }
        EXPECT_FALSE(FindCustomFilter(*c.behaviour)->IsInCallback());
        (void)c.scriptRan;
    }
}

TEST_F(ScriptFilter, AListenersFiltersProcessWhatItHearsWhileTheirBehaviourIsEnabled)
{
    GameObject& speaker = Make("speaker");
    AudioSource* source = LevelSource(speaker);
    GameObject& ears = Make("ears");
    ScriptBehaviour* halver = AddScript(ears, Halver::StaticClass());
    Add<AudioListener>(ears, kClassID_AudioListener);
    source->Play(0.0);
    const double filtered = MixAndMeasure(4096);
    ASSERT_GT(filtered, 0.0) << "the source's script plays as its voice";
    halver->ApplyEnabled(false);
    const double bypassed = MixAndMeasure(4096);
    EXPECT_NEAR(filtered * 2.0, bypassed, 1e-6);
    halver->ApplyEnabled(true);
    EXPECT_NEAR(MixAndMeasure(4096), filtered, 1e-6);
    // A source routed past the listener's effects is not filtered.
    source->BypassListenerEffects = true;
    source->RouteGroups();
    EXPECT_NEAR(MixAndMeasure(4096), bypassed, 1e-6);
    source->Stop(true);
}

TEST_F(ScriptFilter, ASourceWithoutAClipPlaysItsFirstScriptFilterUnlessTheListenerHasIt)
{
    GameObject& speaker = Make("speaker");
    AudioSource* source = LevelSource(speaker);
    source->Play(0.0);
    EXPECT_NE(source->GetPlayingDSP(), nullptr);
    EXPECT_TRUE(source->IsPlaying());
    const double level = MixAndMeasure(4096);
    EXPECT_GT(level, 0.1);
    source->Stop(true);
    EXPECT_EQ(source->GetPlayingDSP(), nullptr);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(MixAndMeasure(2048), 0.0);

    // The listener on the same object took the filter first: the source warns and plays nothing.
    GameObject& both = Make("both");
    AudioSource* second = LevelSource(both);
    Add<AudioListener>(both, kClassID_AudioListener);
    LogCapture log;
    second->Play(0.0);
    EXPECT_NE(log.All().find(kFilterOwnedByListenerWarning), std::string::npos) << log.All();
    EXPECT_EQ(second->GetPlayingDSP(), nullptr);
    EXPECT_FALSE(second->IsPlaying());

    // A source without a clip or a filter does nothing and says nothing.
    GameObject& silent = Make("silent");
    AudioSource* plain = Add<AudioSource>(silent, kClassID_AudioSource);
    LogCapture quiet;
    plain->Play(0.0);
    EXPECT_FALSE(plain->IsPlaying());
    EXPECT_EQ(quiet.All(), "");
}

TEST_F(ScriptFilter, AFilterPlayingAsASourcesVoiceIsNotTakenByAListener)
{
    GameObject& both = Make("both");
    AudioSource* source = LevelSource(both);
    source->Play(0.0);
    ASSERT_NE(source->GetPlayingDSP(), nullptr);
    LogCapture log;
    Add<AudioListener>(both, kClassID_AudioListener);
    EXPECT_NE(log.All().find(kFilterOwnedByListenerWarning), std::string::npos) << log.All();
    EXPECT_GT(MixAndMeasure(2048), 0.1) << "still the source's voice";
    source->Stop(true);
}

TEST_F(ScriptFilter, EachFiltersBypassSurvivesAResetOfTheSoundSystem)
{
    GameObject& go = Make("reset");
    ScriptBehaviour* on = AddScript(go, Halver::StaticClass());
    ScriptBehaviour* off = AddScript(go, Halver::StaticClass());
    ScriptBehaviour* forced = AddScript(go, Halver::StaticClass());
    ASSERT_NE(GetOrCreateScriptFilterDSP(*on), nullptr);
    off->ApplyEnabled(false);
    // A bypass set through the module, against the behaviour's state, is kept as it was.
    GetOrCreateScriptFilterDSP(*forced)->setBypass(true);
    bool bypass = false;
    ASSERT_EQ(GetScriptFilterDSP(*on)->getBypass(&bypass), FMOD_OK);
    ASSERT_FALSE(bypass);

    capture->release();
    capture = nullptr;
    GetAudioManager().ResetSoundSystem();
    AttachCapture();
    const struct
    {
        ScriptBehaviour* behaviour;
        bool bypass;
    } cases[] = {{on, false}, {off, true}, {forced, true}};
    for (const auto& c : cases)
    {
        FMOD::DSP* dsp = GetScriptFilterDSP(*c.behaviour);
        ASSERT_NE(dsp, nullptr) << "made again after the restart";
        ASSERT_EQ(dsp->getBypass(&bypass), FMOD_OK);
        EXPECT_EQ(bypass, c.bypass);
    }
}

// Clips whose samples a script produces: the managed clip's reader fills each block, and the
// set-position callback hears where the stream starts again.
using ScriptFedClip = ScriptFilter;

TEST_F(ScriptFedClip, PlaysWhatTheReaderWritesAndTellsTheScriptWhereItLoops)
{
    static int s_Reads = 0;
    static std::vector<int32_t> s_Positions;
    s_Reads = 0;
    s_Positions.clear();
    AudioClip* clip = static_cast<AudioClip*>(CreateObjectOfClass(kClassID_AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    auto* managedClip = rt::CastObject<OlvexEngine::AudioClip>(ManagedWrapperOf(clip));
    ASSERT_NE(managedClip, nullptr);
    managedClip->m_PCMReaderCallback = rt::MakeDelegate<void(rt::Ref<rt::Array<float>>)>([](rt::Ref<rt::Array<float>> data) {
        ++s_Reads;
        for (float& sample : *data.get())
            sample = 0.25f;
    });
    managedClip->m_PCMSetPositionCallback =
        rt::MakeDelegate<void(int32_t)>([](int32_t position) { s_Positions.push_back(position); });

    const struct
    {
        int lengthSamples, channels, frequency;
        bool accepted;
    } cases[] = {{0, 1, 48000, false}, {4800, 0, 48000, false}, {4800, 1, 0, false}, {4800, 1, 48000, true}};
    for (const auto& c : cases)
        EXPECT_EQ(clip->InitScriptPCM(c.lengthSamples, c.channels, c.frequency, true), c.accepted) << c.lengthSamples;
    EXPECT_FLOAT_EQ(clip->GetLengthSec(), 0.1f);
    ASSERT_EQ(clip->IsLoaded(), kSoundLoaded);

    GameObject& speaker = Make("speaker");
    AudioSource* source = Add<AudioSource>(speaker, kClassID_AudioSource);
    source->SetPlayOnAwake(false);
    source->panLevelCustomCurve.m_Curve[0].value = 0.0f;
    source->SetAudioClip(clip);
    source->SetLoop(true);
    source->Play(0.0);
    const double level = MixAndMeasure(9600);
    EXPECT_GT(level, 0.1) << "the reader's constant reaches the output";
    EXPECT_GT(s_Reads, 0);
    EXPECT_FALSE(s_Positions.empty()) << "0.1 s loops within 0.2 s";
    if (!s_Positions.empty())
        EXPECT_EQ(s_Positions.front(), 0);

    // A reader that raises gives silence for its blocks, not what it left in the array.
    managedClip->m_PCMReaderCallback = rt::MakeDelegate<void(rt::Ref<rt::Array<float>>)>([](rt::Ref<rt::Array<float>> data) {
        for (float& sample : *data.get())
            sample = 0.9f;
        corlib::ThrowArgumentNull("data");
    });
    {
        LogCapture log;
        MixAndMeasure(9600);
        EXPECT_LT(MixAndMeasure(9600), level * 0.5) << "a raising reader is not heard";
    }
    source->Stop(true);
    DestroyObjectImmediateChecked(clip, 0);
}
} // namespace
