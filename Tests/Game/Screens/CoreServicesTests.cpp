// The notice ticker on the test's clock (queue order, 5 s each, the icon's frames), the sound player
// and on/off switch (the stored settings, music muted by volume, effects by name), device answers
// and the small local files.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Core/NoticeTicker.h"
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioInternalCalls.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/ResourceManager.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Game/Screens/ScreensTestSupport.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"
#include "Runtime/EngineAPI/Calls/AudioCalls.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace screens_test
{
namespace
{
namespace C = ContentNames;
namespace N = UIAssetNames;

// ---- [Ticker] ----

class Ticker : public ScreensWorld
{
protected:
    // The fixture leaves the strip as it stands between notices, with the display inactive and no
    // text or icon. Each test then drives it by queuing notices and calling Frame, so all timing
    // is counted in frames of the test's clock.
    void SetUp() override
    {
        ScreensWorld::SetUp();
        GO strip = MakeChild(C::kNoticeStrip, m_Root);
        ticker = AddScript<NoticeTicker>(strip);
        GO display = MakeChild(C::kNoticeSprite, strip);
        AddScript<UIAtlasSprite>(display);
        display->SetActive(false);
        ticker->display = display;
        ticker->icon = AddScript<UIAtlasSprite>(MakeChild(C::kNoticeIcon, display));
        ticker->label = AddScript<UILabel>(MakeChild(C::kNoticeLabel, display));
        ticker->framePrefix = S("f");
        // With 2 and 5 the start, the loop point and the end are all different: the icon begins at
        // f0, runs to f4 and then repeats f2, f3, f4. Equal or zero indexes would hide which of
        // them the ticker used.
        ticker->firstFrameIndex = 2;
        ticker->lastFrameIndex = 5;
        AddManager();
        // One frame lets the scripts start before a test queues its first notice.
        Frame();
    }
    std::string Shown() { return U(ticker->label->GetText()); }
    // A sprite with no name gives an empty string, so tests can compare the icon with "" and need
    // no null check.
    std::string Icon()
    {
        rt::Ref<rt::String> name = ticker->icon->GetSpriteName();
        return name ? rt::StringToUtf8(name.get()) : "";
    }

    rt::Ref<NoticeTicker> ticker;
};

// The gap between two recorded changes is the time the earlier text stayed up, so the test
// measures durations without relying on the frame in which the first notice appears.
TEST_F(Ticker, NoticesQueuedInOneFrameShowFiveSecondsEachInQueueOrder)
{
    EXPECT_EQ(NoticeTicker::get_Instance().get(), ticker.get());
    // The notices go in by turns through the static call and through the bridge. Both must feed
    // the same queue, or the order across the two would be lost.
    PanelManager::QueueNotice(S("first"));
    Screens().QueueNotice("second");
    PanelManager::QueueNotice(S("third"));
    // Every change of the shown text, with the frame it happened in.
    std::vector<std::pair<std::string, int>> changes;
    // Start from the text already on the label, so that only real changes are recorded and not the
    // initial empty strip.
    std::string last = Shown();
    // 16 s is 512 frames. Three notices take 3 * 160 = 480, which leaves 32 frames for the first
    // to appear and for the last hide to be seen.
    for (int frame = 1; frame <= 16 * 32; ++frame)
    {
        Frame();
        if (Shown() != last)
        {
            last = Shown();
            changes.emplace_back(last, frame);
        }
    }
    // Each shows for 5 s (160 frames of 1/32 s); the next one takes the strip in the frame of the hide.
    ASSERT_EQ(changes.size(), 4u);
    // The fourth entry is the label being emptied after the last notice. An empty frame between
    // two notices would add entries of its own and fail the size check above.
    const char* order[] = {"first", "second", "third", ""};
    for (size_t i = 0; i < changes.size(); ++i)
    {
        EXPECT_EQ(changes[i].first, order[i]) << i;
        if (i > 0)
        {
            // 5 s at 1/32 s a frame is 5 * 32 = 160. The last pass compares the clearing of the
            // text with the third notice, so that one is timed as well.
            EXPECT_EQ(changes[i].second - changes[i - 1].second, 160) << changes[i - 1].first;
        }
    }
    EXPECT_EQ(ticker->queue->get_Count(), 0);
    EXPECT_FALSE(ticker->display->get_activeSelf());
    EXPECT_EQ(Icon(), "") << "no notice, no icon";
}

// A notice that is a fixed text (a key of the text table: the server's own fixed notices) shows in
// the player's language; any other text as it came.
TEST_F(Ticker, AFixedNoticeShowsInThePlayersLanguage)
{
    // The text table and its loader are static. Drop whatever table is loaded and install the
    // loader before choosing the language, so that the texts come from the small table below.
    Localization::Unload();
    Localization::loader = rt::MakeDelegate<rt::Ref<Localization::Bytes>(rt::Ref<rt::String>)>(
        [](rt::Ref<rt::String> name) -> rt::Ref<Localization::Bytes> {
            // Only the table named "Localization" exists here; a request for any other name gets
            // null. The header row names the languages, and each further row starts with its key,
            // which is the exact text of the notice.
            return U(name) == "Localization"
                       ? toolkit_test::Bytes("key,Chinese,English\nWelcome back,\xE6\xAC\xA2\xE8\xBF\x8E\xE5\x9B\x9E\xE6\x9D\xA5,"
                                             "Welcome back\n")
                       : nullptr;
        });
    Localization::set_CurrentLanguage(S("Chinese"));
    PanelManager::QueueNotice(S("Welcome back"));
    PanelManager::QueueNotice(S("Player 7 won"));
    std::vector<std::string> shown;
    // The second notice appears about 160 frames after the first, so 384 frames are ample, and the
    // loop ends as soon as two different texts have been seen.
    for (int frame = 0; frame < 12 * 32 && shown.size() < 2; ++frame)
    {
        Frame();
        // The label keeps its text for many frames, so a text is stored only when it differs from
        // the last one stored.
        if (!Shown().empty() && (shown.empty() || shown.back() != Shown()))
            shown.push_back(Shown());
    }
    // Reset the static table and loader here, as otherwise later tests would look up their texts
    // in this one.
    Localization::Unload();
    Localization::loader = nullptr;
    EXPECT_EQ(shown, (std::vector<std::string>{"\xE6\xAC\xA2\xE8\xBF\x8E\xE5\x9B\x9E\xE6\x9D\xA5", "Player 7 won"}));
}

TEST_F(Ticker, TheIconStartsAtFrameZeroAndNeverShowsTheLastIndex)
{
    PanelManager::QueueNotice(S("news"));
    std::vector<std::string> shown;
    // 64 frames are 2 s. At one step every 0.1 s the icon can make at most 19 steps after its
    // first frame, so the 20 expected names below are enough to index with any position in the
    // result.
    for (int frame = 0; frame < 64; ++frame)
    {
        Frame();
        if (!Icon().empty() && (shown.empty() || shown.back() != Icon()))
            shown.push_back(Icon());
    }
    // From 0 up to the one before the last index, then round from the first index.
    const std::vector<std::string> expected = {"f0", "f1", "f2", "f3", "f4", "f2", "f3", "f4", "f2", "f3",
                                               "f4", "f2", "f3", "f4", "f2", "f3", "f4", "f2", "f3", "f4"};
    // Eight names cover the opening run f0 to f4 and one full repeat f2, f3, f4, the least that
    // shows both the start at zero and the return to the first index.
    ASSERT_GE(shown.size(), 8u);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], expected[i]) << i;
}

TEST_F(Ticker, ALongFrameAdvancesTheIconByOneFrameOnly)
{
    PanelManager::QueueNotice(S("news"));
    Frame(); // shown: the animation starts counting from the next frame
    const int32_t before = ticker->currentFrameIndex;
    // Frame adds its own kStep to the clock, so it is taken off here to make the whole step 0.33
    // s.
    s_Now += 0.33 - kStep; // the next frame lasts 0.33 s: three whole intervals
    Frame();
    // With an interval of 0.1 s, 0.33 s holds three intervals and 0.03 s over. The index still
    // moves by one, not three, and only the 0.03 s is carried into the next frame.
    EXPECT_EQ(ticker->currentFrameIndex, before + 1);
    EXPECT_NEAR(ticker->elapsed, 0.03f, 1e-4f) << "the whole intervals beyond the first are dropped";
}

TEST_F(Ticker, QueuingWithoutATickerIsAnErrorTheBridgeLogs)
{
    // Destroying the ticker's object leaves the scene without a ticker. The static call then
    // raises to its caller, while the bridge call must return normally and leave one line in the
    // log.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(ticker->get_gameObject().get()));
    EXPECT_EQ(RaisedBy([] { PanelManager::QueueNotice(S("lost")); }).type, "System.NullReferenceException");
    Screens().QueueNotice("lost");
    EXPECT_EQ(Logged("notice"), 1);
}

// ---- [Sound] ----

const bool s_AudioClassesPublished = (PublishAudioClasses(), true);

// The recorders below are plain functions with no access to the fixture, so they share this one
// list. It keeps the order of calls, and SetUp empties it because it lives on from test to test.
std::vector<std::string>& Played()
{
    static std::vector<std::string> played;
    return played;
}
// A null clip is written as "null", so a play without a clip shows up in the record instead of
// failing inside the recorder.
std::string ClipName(rt::Object* clip)
{
    return clip != nullptr ? rt::StringToUtf8(rt::Cast<OlvexEngine::AudioClip>(clip)->get_name().get()) : "null";
}
// std::to_string prints a float with six decimals, which is why the expected lines end in
// "1.000000" or "0.000000".
void RecordOneShot(rt::Object*, rt::Object* clip, float volume)
{
    Played().push_back("effect " + ClipName(clip) + " " + std::to_string(volume));
}
// The clip and volume are read from the source at the moment of the call. Muted music must
// therefore have its volume set before it is played, or the record would show the old one.
void RecordPlay(rt::Object* self, uint64_t)
{
    OlvexEngine::AudioSource* source = rt::Cast<OlvexEngine::AudioSource>(self);
    Played().push_back("music " + ClipName(source->get_clip().get()) + " " + std::to_string(source->get_volume()));
}
void RecordStop(rt::Object*)
{
    Played().push_back("stop");
}

// No sound is really played in these tests: the three calls that start or stop audio are replaced
// by recorders, and a test compares the recorded lines with what should have been heard.
class Sounds : public ScreensWorld
{
protected:
    void SetUp() override
    {
        (void)s_AudioClassesPublished;
        ScreensWorld::SetUp();
        // The full set of audio calls goes in first and the recorders after it, so that the
        // recorders are the ones in force for playing and stopping.
        RegisterAudioInternalCalls();
        RegisterInternalCall(audio_calls::PlayOneShot, &RecordOneShot);
        RegisterInternalCall(audio_calls::AudioPlay, &RecordPlay);
        RegisterInternalCall(audio_calls::Stop, &RecordStop);
        Played().clear();
        // These statics outlive a test. A clip left in lastClip could make the next test's first
        // effect count as a repeat and be dropped.
        UITools::lastClip = nullptr;
        UITools::soundListener = nullptr;
        MakeObject("Ears")->AddComponent<OlvexEngine::AudioListener>();
        theme = Clip("theme");
        other = Clip("other");
        // Clip appends to m_Clips, and the next statement takes the newest entry with back(), so
        // the two must stay together. The path is the sound folder plus the name given to
        // PlayEffect.
        Clip("click");
        m_Resources->GetContainer().emplace(std::string(C::kSoundFolder) + "click",
                                            PPtr<::Object>(m_Clips.back()));
    }
    void TearDown() override
    {
        // Let go of the static references first, then tear down the scene and destroy the clips
        // last, so that no audio source or static still refers to a clip when it goes.
        UITools::lastClip = nullptr;
        UITools::soundListener = nullptr;
        ScreensWorld::TearDown();
        for (::AudioClip* clip : m_Clips)
            DestroyObjectImmediateChecked(clip, 0);
        m_Clips.clear();
    }
    // Makes a native clip that has a name but is given no sound data, and returns its managed
    // wrapper. The native object belongs to m_Clips and is destroyed in TearDown.
    rt::Ref<OlvexEngine::AudioClip> Clip(const char* name)
    {
        auto* native = static_cast<::AudioClip*>(
            CreateObjectOfClass(::AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        native->SetObjectName(name);
        m_Clips.push_back(native);
        return rt::Ref<OlvexEngine::AudioClip>(rt::Cast<OlvexEngine::AudioClip>(ManagedWrapperOf(native)));
    }
    // The player with its music source (playing `theme`) on a child.
    rt::Ref<GameSoundPlayer> Player()
    {
        // The player is never handed its music source; it has to find the one on the child. That
        // is why the child is complete before the player is added and the frame starts it.
        GO go = MakeObject("Sound");
        GO music = MakeChild("Music", go);
        rt::Ref<OlvexEngine::AudioSource> source = music->AddComponent<OlvexEngine::AudioSource>();
        // With play on awake off, the one music line recorded at the start comes from the player
        // and not from the source itself.
        source->set_playOnAwake(false);
        source->set_clip(theme);
        rt::Ref<GameSoundPlayer> player = AddScript<GameSoundPlayer>(go);
        Frame();
        return player;
    }
    void Effect(const rt::Ref<GameSoundPlayer>& player)
    {
        UITools::lastClip = nullptr; // the same clip twice within 0.1 s plays once
        player->PlayEffect(S("click"));
    }

    rt::Ref<OlvexEngine::AudioClip> theme, other;
    std::vector<::AudioClip*> m_Clips;
};

// A stored "-1" means off, while "1" or no value means on. The two settings act differently: music
// that is off still plays, at volume 0, but an effect that is off is not played at all.
TEST_F(Sounds, StoredSettingsDecideWhatPlaysWhenThePlayerStarts)
{
    const struct
    {
        const char* name;
        const char* music;   // stored music value, or null for none
        const char* effects; // stored effects value, or null for none
        const char* startsWith;
        bool effectPlays;
    } cases[] = {
        {"fresh installation", nullptr, nullptr, "music theme 1.000000", true},
        {"music off", "-1", nullptr, "music theme 0.000000", true},
        {"music on again", "1", "1", "music theme 1.000000", true},
        {"effects off", nullptr, "-1", "music theme 1.000000", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        toolkit_test::Prefs().clear();
        if (c.music)
            toolkit_test::Prefs()[C::kPrefMusic] = c.music;
        if (c.effects)
            toolkit_test::Prefs()[C::kPrefEffects] = c.effects;
        // Players of earlier cases stay in the scene, so the instance is cleared to show that each
        // new player registers itself.
        GameSoundPlayer::Instance = nullptr;
        Played().clear();
        rt::Ref<GameSoundPlayer> player = Player();
        EXPECT_EQ(GameSoundPlayer::get_Instance().get(), player.get());
        // Exactly one line means that the new player started its music once and that the earlier
        // players did not start theirs again. It also guards the index on the next line.
        ASSERT_EQ(Played().size(), 1u);
        EXPECT_EQ(Played()[0], c.startsWith);
        Effect(player);
        const std::vector<std::string> expected =
            c.effectPlays ? std::vector<std::string>{c.startsWith, "effect click 1.000000"}
                          : std::vector<std::string>{c.startsWith};
        EXPECT_EQ(Played(), expected);
    }
}

// The shared game state's sounds go through the screens' bridge to the scene's sound player; with
// none there they only log.
TEST_F(Sounds, TheGameDatasNumberedAndClickSoundsLogThenPlayThroughTheScenesPlayer)
{
    InstallBridges(&Engine(), &PanelScreenBridge::Installed());
    // Sound 3 is looked up under the name "number_3", so a clip of that name must be among the
    // resources.
    Clip("number_3");
    m_Resources->GetContainer().emplace(std::string(C::kSoundFolder) + "number_3", PPtr<::Object>(m_Clips.back()));
    rt::Ref<GameData> data = rt::New<GameData>();
    // With no instance the sound requests find no player. They must then pass without an exception
    // and still write their log lines.
    GameSoundPlayer::Instance = nullptr;
    data->PlayNumberedSound(3);
    data->PlayClickSound();
    EXPECT_TRUE(Played().empty()) << "no sound player in the scene";
    EXPECT_EQ(Logged(GameData::kNumberedSoundLine), 1);
    EXPECT_EQ(Logged(GameData::kClickSoundLine), 1);

    rt::Ref<GameSoundPlayer> player = Player();
    // Drop the music line recorded when the player started, leaving only the two effects to
    // compare.
    Played().clear();
    UITools::lastClip = nullptr;
    data->PlayNumberedSound(3);
    UITools::lastClip = nullptr;
    data->PlayClickSound();
    EXPECT_EQ(Played(), (std::vector<std::string>{"effect number_3 1.000000", "effect click 1.000000"}));
    // One line from the call without a player and one from the call with it: logging does not
    // depend on whether anything plays.
    EXPECT_EQ(Logged(GameData::kNumberedSoundLine), 2);
    EXPECT_EQ(Logged(GameData::kClickSoundLine), 2);
}

TEST_F(Sounds, EnablingEffectsRestoresThemAndStoresTheSetting)
{
    // The stored value has to be in place before the player is made, because the player takes its
    // settings when it starts.
    toolkit_test::Prefs()[C::kPrefEffects] = "-1";
    rt::Ref<GameSoundPlayer> player = Player();
    Played().clear();
    Effect(player);
    EXPECT_TRUE(Played().empty());
    player->EnableEffects();
    // The setting is stored as soon as it is switched, so it also holds for the next start.
    EXPECT_EQ(toolkit_test::Prefs()[C::kPrefEffects], "1");
    Effect(player);
    EXPECT_EQ(Played(), std::vector<std::string>{"effect click 1.000000"});
    player->DisableEffects();
    EXPECT_EQ(toolkit_test::Prefs()[C::kPrefEffects], "-1");
    player->PlayEffect(S("no such sound"));
    Effect(player);
    // The count is still the one click from before: neither the unknown name nor the click after
    // switching off added a line.
    EXPECT_EQ(Played().size(), 1u);
}

TEST_F(Sounds, MutedMusicStaysMutedForANewClipAndUnmutesByVolume)
{
    rt::Ref<GameSoundPlayer> player = Player();
    Played().clear();
    // Muting adds no line to the record: the source is neither stopped nor restarted, only its
    // volume drops to 0.
    player->DisableMusic();
    EXPECT_EQ(toolkit_test::Prefs()[C::kPrefMusic], "-1");
    player->PlayMusic(other);
    // A new clip stops the source and then plays it at the volume it already has, so the mute
    // carries over.
    EXPECT_EQ(Played(), (std::vector<std::string>{"stop", "music other 0.000000"}));
    player->PlayMusic(nullptr);
    EXPECT_EQ(Played().size(), 2u) << "a null clip changes nothing";
    player->EnableMusic();
    // Unmuting puts the volume back to 1, and whatever the source is playing becomes audible
    // again.
    EXPECT_EQ(player->musicSource->get_volume(), 1.0f);
    EXPECT_EQ(toolkit_test::Prefs()[C::kPrefMusic], "1");
}

TEST_F(Sounds, WithoutAMusicSourceSettingsChangeNothingAndSayWhy)
{
    rt::Ref<GameSoundPlayer> player = AddScript<GameSoundPlayer>(MakeObject("Silent"));
    Frame();
    EXPECT_GE(Logged(GameSoundPlayer::kMissingSourceLine), 1);
    // Starting may already have logged the line, so the two calls below are counted from here.
    const int before = Logged(GameSoundPlayer::kMissingSourceLine);
    player->DisableEffects();
    player->DisableMusic();
    EXPECT_EQ(Logged(GameSoundPlayer::kMissingSourceLine), before + 2);
    // Nothing is stored when the source is missing. A setting stored here would take effect at the
    // next start although this player did not apply it.
    EXPECT_EQ(toolkit_test::Prefs().count(C::kPrefEffects), 0u);
    EXPECT_EQ(toolkit_test::Prefs().count(C::kPrefMusic), 0u);
    Effect(player);
    EXPECT_EQ(Played(), std::vector<std::string>{"effect click 1.000000"}) << "effects still play";
}

// ---- [Switch] ----

class Switches : public ScreensWorld
{
protected:
    // Builds a switch with a knob and a state sprite and runs the frame that starts it. The state
    // is set before that frame because the sprite takes its first picture from it.
    rt::Ref<OnOffSwitch> Switch(int32_t state)
    {
        GO go = MakeObject("Switch");
        rt::Ref<OnOffSwitch> control = AddScript<OnOffSwitch>(go);
        control->knob = MakeChild("Knob", go);
        tween = AddScript<UIScaleTween>(control->knob);
        // The tween begins disabled, so the knob does not move until the switch asks it to.
        tween->set_enabled(false);
        control->spriteObject = MakeChild("State", go);
        sprite = AddScript<UIAtlasSprite>(control->spriteObject);
        control->state = state;
        EventDelegate::Add(control->onChange.get(), rt::MakeDelegate<void()>([] { ++s_Changes; }));
        // The counter is static and shared by all switches, so each new one starts it from zero.
        s_Changes = 0;
        Frame();
        return control;
    }
    // Reads the sprite of the switch made last, since each call of Switch replaces the tween and
    // sprite members. Checks on an earlier switch must come before the next one is made.
    std::string Sprite() { return U(sprite->GetSpriteName()); }

    rt::Ref<UIScaleTween> tween;
    rt::Ref<UIAtlasSprite> sprite;
    // Static so that the callback, a lambda without captures, can reach it.
    static inline int s_Changes = 0;
};

TEST_F(Switches, ToggleRunsTheCallbacksAndBothShowTheNewStateAtOnceWhileFlipRunsNone)
{
    // The sprite name is the common prefix followed by the state, 1 for on and 0 for off.
    const std::string on = std::string(N::kSwitchPrefix) + "1";
    const std::string off = std::string(N::kSwitchPrefix) + "0";
    rt::Ref<OnOffSwitch> toggled = Switch(1);
    EXPECT_EQ(Sprite(), on) << "the sprite shows the state at start";
    toggled->OnClick();
    EXPECT_EQ(toggled->get_State(), 0);
    EXPECT_EQ(tween->GetDirection(), -1.0f) << "towards state 0";
    EXPECT_EQ(Sprite(), off) << "a tapped switch shows its new state without waiting for the panel's next opening";
    EXPECT_EQ(s_Changes, 1);
    toggled->OnClick();
    EXPECT_EQ(Sprite(), on);
    EXPECT_EQ(s_Changes, 2);

    rt::Ref<OnOffSwitch> flipped = Switch(1);
    // Flip changes the state, the sprite and the tween's direction just as a tap does; only the
    // callbacks are left out.
    flipped->Flip();
    EXPECT_EQ(flipped->get_State(), 0);
    EXPECT_EQ(Sprite(), off);
    EXPECT_EQ(s_Changes, 0) << "a flip runs no callbacks";
    flipped->Flip();
    EXPECT_EQ(flipped->get_State(), 1);
    EXPECT_EQ(tween->GetDirection(), 1.0f);
    EXPECT_EQ(Sprite(), on);

    // The knob is required: without it a toggle raises instead of quietly changing the state.
    flipped->knob = nullptr;
    EXPECT_EQ(RaisedBy([&] { flipped->Toggle(); }).type, "System.NullReferenceException");
}

// ---- [Device and files] ----

std::string s_Streaming;
// Answers the engine's question for the streaming folder. It reads s_Streaming at every call, so
// the path only has to be set before the code under test asks for it.
rt::String* TestStreamingPath()
{
    return rt::NewStringUtf8(s_Streaming);
}

class DeviceAndFiles : public ScreensWorld
{
protected:
    void SetUp() override
    {
        ScreensWorld::SetUp();
        // The process id in the folder name keeps test runs that go on at the same time out of
        // each other's files.
        s_Streaming = (std::filesystem::temp_directory_path() / ("olvex-screens-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(s_Streaming);
        RegisterInternalCall(application_calls::StreamingAssetsPath, &TestStreamingPath);
        FakeDeviceFacts();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(s_Streaming);
        ScreensWorld::TearDown();
    }
    // Reads in binary mode so that line ends are compared exactly as written. A missing file gives
    // an empty string, the same as an empty one.
    static std::string FileText(const std::string& name)
    {
        std::ifstream in(s_Streaming + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(DeviceAndFiles, PlatformNamesFollowTheEnginesPlatform)
{
    // Two platform numbers have names of their own, and the last two cases show that other numbers
    // fall back to the common name.
    const struct
    {
        int32_t platform;
        const char* name;
    } cases[] = {{8, DeviceInfo::kIosName}, {11, DeviceInfo::kAndroidName}, {3, DeviceInfo::kOtherName},
                 {0, DeviceInfo::kOtherName}};
    for (const auto& c : cases)
        EXPECT_EQ(U(DeviceInfo::PlatformNameOf(c.platform)), c.name) << c.platform;
    // The test engine reports the iPhone player.
    EXPECT_EQ(U(DeviceInfo::PlatformName()), DeviceInfo::kIosName);
}

TEST_F(DeviceAndFiles, TheDeviceIdIsNullUntilCollectedAndThenReachesTheLogonThroughTheBridge)
{
    // The id is static, so it is cleared before the test and again at its end.
    DeviceInfo::DeviceId = nullptr;
    EXPECT_FALSE(DeviceInfo::GetDeviceId());
    AddManager();
    Frame();
    // The getter gives null for an id not yet collected, but the bridge hands on an empty string,
    // so the logon has no null to deal with.
    EXPECT_EQ(Screens().GetDeviceId(), "");
    DeviceInfo::Collect();
    EXPECT_EQ(U(DeviceInfo::GetDeviceId()), "device-0042");
    EXPECT_EQ(Screens().GetDeviceId(), "device-0042");
    DeviceInfo::DeviceId = nullptr;
}

TEST_F(DeviceAndFiles, StreamingTextIsCreatedAppendedOrReplacedAndItsFirstLineRead)
{
    EXPECT_FALSE(LocalFileStore::ReadStreamingLine(S("config.txt"))) << "a missing file reads as null";
    // The last argument chooses between appending (false) and replacing (true). Either way the
    // file is created if needed and a line end is added after the text.
    LocalFileStore::WriteStreamingText(S("config.txt"), S("first"), false);
    EXPECT_EQ(FileText("config.txt"), "first\n");
    LocalFileStore::WriteStreamingText(S("config.txt"), S("second"), false);
    EXPECT_EQ(FileText("config.txt"), "first\nsecond\n");
    EXPECT_EQ(U(LocalFileStore::ReadStreamingLine(S("config.txt"))), "first");
    LocalFileStore::WriteStreamingText(S("config.txt"), S("only"), true);
    EXPECT_EQ(FileText("config.txt"), "only\n");

    std::ofstream(s_Streaming + "/empty.txt").close();
    EXPECT_FALSE(LocalFileStore::ReadStreamingLine(S("empty.txt"))) << "an empty file has no first line";
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read. The carriage return must not remain at the end of the line.
    std::ofstream(s_Streaming + "/crlf.txt") << "line\r\nnext\r\n";
    EXPECT_EQ(U(LocalFileStore::ReadStreamingLine(S("crlf.txt"))), "line");
}

TEST_F(DeviceAndFiles, StreamingBytesAppendUnlessReplacedAndAFailureIsOnlyLogged)
{
    LocalFileStore::WriteStreamingBytes(S("data.bin"), toolkit_test::Bytes("ab"), true);
    // Bytes are written as they are, with no line end added, so "ab" and "cd" join to "abcd".
    LocalFileStore::WriteStreamingBytes(S("data.bin"), toolkit_test::Bytes("cd"), false);
    EXPECT_EQ(FileText("data.bin"), "abcd");
    LocalFileStore::WriteStreamingBytes(S("data.bin"), toolkit_test::Bytes("ef"), true);
    EXPECT_EQ(FileText("data.bin"), "ef");
    // The folder does not exist, so the write fails. The caller sees no exception, and the missing
    // folder is not created on the way.
    EXPECT_EQ(RaisedBy([] { LocalFileStore::WriteStreamingBytes(S("no/such/folder.bin"), toolkit_test::Bytes("x"), true); }),
              Raised{});
    EXPECT_FALSE(std::filesystem::exists(s_Streaming + "/no"));
}
} // namespace
} // namespace screens_test
