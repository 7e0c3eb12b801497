// The settings panel: switches brought in line with the preferences without storing anything,
// taps that take effect and are stored, and the logout back to the login scene.
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Lobby/SettingsPanel.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/Audio/AudioInternalCalls.h"
#include "Tests/Game/Screens/TableTestSupport.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <chrono>
#include <thread>

namespace account_test
{
namespace
{
using namespace screens_test;
namespace C = ContentNames;

const bool s_SoundClassesPublished = (PublishAudioClasses(), true);

// The engine as far as a logout reaches it: the scenes asked for.
struct LevelRecorder : EngineBridge
{
    std::vector<std::string> levels;
    void Log(const std::string&) override {}
    void LogWarning(const std::string&) override {}
    bool LoadLevel(const std::string& scene) override
    {
        levels.push_back(scene);
        // Reports success, so the caller goes on as if the scene were loading.
        return true;
    }
    void Quit() override {}
    std::string LoadedLevelName() override { return {}; }
    void Invoke(OlvexEngine::ScriptBehaviour*, const std::string&, float, float) override {}
    void CancelInvoke(OlvexEngine::ScriptBehaviour*, const std::string&) override {}
};

class Settings : public TableWorld
{
protected:
    void SetUp() override
    {
        (void)s_SoundClassesPublished;
        TableWorld::SetUp();
        // The audio calls are registered before the AudioSource below is created and used.
        RegisterAudioInternalCalls();
        // The instance is static, so one left by an earlier test is dropped before a new player is
        // made.
        GameSoundPlayer::Instance = nullptr;
        GO sound = MakeObject("Sound");
        source = MakeChild("Music", sound)->AddComponent<OlvexEngine::AudioSource>();
        source->set_playOnAwake(false);
        player = AddScript<GameSoundPlayer>(sound);
        // A global that taps on the card switch change, so each test starts it from 0.
        GameGlobals::CardFaceStyle = 0;
        Frame();
    }
    void TearDown() override
    {
        GameSoundPlayer::Instance = nullptr;
        // The recorder is a local of the logout test. Taking the bridge out here keeps the engine
        // from holding a pointer to it, also when an ASSERT leaves that test early.
        InstallBridges(nullptr, nullptr);
        TableWorld::TearDown();
    }
    // Builds the parts a switch works on: a knob with its position tween, disabled at first, and a
    // state object with a sprite.
    rt::Ref<OnOffSwitch> MakeSwitch(const GO& parent, const char* name)
    {
        GO go = MakeChild(name, parent);
        rt::Ref<OnOffSwitch> control = AddScript<OnOffSwitch>(go);
        control->knob = MakeChild(C::kSwitchKnob, go);
        AddScript<UIPositionTween>(control->knob)->set_enabled(false);
        control->spriteObject = MakeChild(C::kSwitchState, go);
        AddScript<UIAtlasSprite>(control->spriteObject);
        return control;
    }
    rt::Ref<SettingsPanel> Open()
    {
        GO go = MakeChild("Settings", m_Root);
        rt::Ref<SettingsPanel> panel = AddScript<SettingsPanel>(go);
        music = MakeSwitch(go, C::kMusicSwitch);
        effects = MakeSwitch(go, C::kEffectsSwitch);
        cards = MakeSwitch(go, C::kCardStyleSwitch);
        panel->musicSwitch = music->get_gameObject();
        panel->effectsSwitch = effects->get_gameObject();
        panel->cardStyleSwitch = cards->get_gameObject();
        panel->logoutButton = ButtonChild(C::kLogoutButton, go);
        Frame();
        return panel;
    }
    // A tap as the event system sends it: every component of the object hears the click.
    static void Tap(const rt::Ref<OnOffSwitch>& control) { UICamera::SendEvent(control->get_gameObject(), "OnClick"); }
    // A missing key and a stored 0 both read as 0; Stored tells them apart.
    static int32_t Pref(const char* key) { return OlvexEngine::PlayerPrefs::GetInt(S(key), 0); }
    static bool Stored(const char* key) { return OlvexEngine::PlayerPrefs::HasKey(S(key)); }

    rt::Ref<GameSoundPlayer> player;
    rt::Ref<OlvexEngine::AudioSource> source;
    rt::Ref<OnOffSwitch> music, effects, cards;
};

TEST_F(Settings, TheFirstOpeningFlipsOnlyTheCardSwitchAndStoresNothing)
{
    Open();
    EXPECT_EQ(music->get_State(), 0);
    EXPECT_EQ(effects->get_State(), 0);
    // The card switch runs the other way round from its preference: the missing value reads as 0,
    // which is state 1.
    EXPECT_EQ(cards->get_State(), 1);
    for (const char* key : {C::kPrefMusic, C::kPrefEffects, C::kPrefCardStyle})
        EXPECT_FALSE(Stored(key)) << key;
}

TEST_F(Settings, StoredSettingsTurnTheSwitches)
{
    // For music and effects, -1 is state 1 and 1 is state 0. For the cards, 1 is state 0 and 0 is
    // state 1.
    OlvexEngine::PlayerPrefs::SetInt(S(C::kPrefMusic), -1);
    OlvexEngine::PlayerPrefs::SetInt(S(C::kPrefEffects), 1);
    OlvexEngine::PlayerPrefs::SetInt(S(C::kPrefCardStyle), 1);
    Open();
    EXPECT_EQ(music->get_State(), 1);
    EXPECT_EQ(effects->get_State(), 0);
    EXPECT_EQ(cards->get_State(), 0);
    EXPECT_EQ(Pref(C::kPrefCardStyle), 1) << "opening stores nothing";

    Tap(cards);
    EXPECT_EQ(cards->get_State(), 1);
    EXPECT_EQ(Pref(C::kPrefCardStyle), 0);
    EXPECT_EQ(GameGlobals::CardFaceStyle, 0);
    Tap(cards);
    EXPECT_EQ(Pref(C::kPrefCardStyle), 1);
    EXPECT_EQ(GameGlobals::CardFaceStyle, 1);
}

TEST_F(Settings, MusicAndEffectsTapsTakeEffectAndAreStored)
{
    Open();
    Tap(music);
    EXPECT_EQ(music->get_State(), 1);
    EXPECT_EQ(source->get_volume(), 0.0f);
    EXPECT_EQ(Pref(C::kPrefMusic), -1);
    Tap(music);
    EXPECT_EQ(music->get_State(), 0);
    EXPECT_EQ(source->get_volume(), 1.0f);
    // Turning the music back on stores 1 and does not return to the missing key the test began
    // with.
    EXPECT_EQ(Pref(C::kPrefMusic), 1);

    Tap(effects);
    // The effects are checked on the player's own state, as the source's volume only shows the
    // music.
    EXPECT_EQ(player->effectsState, -1);
    EXPECT_EQ(Pref(C::kPrefEffects), -1);
    Tap(effects);
    EXPECT_EQ(player->effectsState, 1);
    EXPECT_EQ(Pref(C::kPrefEffects), 1);
}

TEST_F(Settings, LogoutLoadsTheLoginSceneWithTheKeptObjectsThereOrGone)
{
    olvex::gameserver::ServerOptions options;
    options.probePeriodMs = 0;
    olvex::gameserver::LoopbackGameServer server(options);
    ASSERT_TRUE(server.Start());
    ServerConfig::GameHost = S("127.0.0.1");
    // The port is read after Start, once the server is running.
    ServerConfig::GamePort = server.PlazaPort();
    LevelRecorder engine;
    // The second round shows that the logout does not depend on the kept objects; its list stays
    // empty, so the loop over it checks nothing.
    for (bool kept : {true, false})
    {
        SCOPED_TRACE(kept ? "kept objects there" : "kept objects gone");
        engine.levels.clear();
        InstallBridges(&engine, nullptr);
        std::vector<GO> objects;
        if (kept)
            for (const char* name : C::kLoginPersistentObjects)
                objects.push_back(MakeObject(name));
        // Both flags are set to true so that finding them false below proves the logout cleared
        // them.
        GameGlobals::SignedThisRun = true;
        GameGlobals::MemberFlag = true;
        net->ConnectDefault();
        // Waits up to 400 rounds of a frame and 5 ms, at least two seconds in all, and stops as
        // soon as the connection is up.
        for (int i = 0; i < 400 && !net->IsConnected(); ++i)
        {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Without a live connection the disconnect check below would pass even if the logout
        // closed nothing.
        ASSERT_TRUE(net->IsConnected());
        rt::Ref<SettingsPanel> panel = Open();
        Click(panel->logoutButton);
        Frame();
        EXPECT_EQ(engine.levels, std::vector<std::string>{C::kLoginScene});
        EXPECT_FALSE(net->IsConnected());
        EXPECT_EQ(GameGlobals::DisconnectedOnPurpose, 1);
        EXPECT_FALSE(GameGlobals::SignedThisRun);
        EXPECT_FALSE(GameGlobals::MemberFlag);
        for (const GO& object : objects)
            EXPECT_FALSE(Alive(object));
        // The panel goes before the next round opens its own.
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
    }
    server.Stop();
    // The server address is global, so it is cleared to keep later tests from aiming at the
    // stopped server.
    ServerConfig::GameHost = nullptr;
    ServerConfig::GamePort = 0;
}
} // namespace
} // namespace account_test
