/*
 * Connects the settings switches and buttons to the sound player, the preferences, the network
 * manager and the localization. Start hooks the handlers and then brings the switches in line with
 * the stored preferences. Each switch handler reads the state from its switch at the time of the
 * tap, so the panel keeps no copy of its own.
 */
#include "Game/Screens/Lobby/SettingsPanel.h"

#include "Game/Content/ContentNames.h"
#include "Game/Content/TextTable.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Lobby/AccountSupport.h"
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

namespace
{
namespace C = ContentNames;

// Gives null for a missing object, so callers test the result before using it.
rt::Ref<OnOffSwitch> SwitchOn(const rt::Ref<OlvexEngine::GameObject>& go)
{
    return Alive(go.get()) ? go->GetComponent<OnOffSwitch>() : nullptr;
}

// A preference that was never stored reads as 0.
int32_t SettingsPreference(const char* key)
{
    return OlvexEngine::PlayerPrefs::GetInt(ScreenText(key), 0);
}

// Raises when there is no sound player, so callers can use the result without a test.
rt::Ref<GameSoundPlayer> Sounds()
{
    rt::Ref<GameSoundPlayer> sounds = GameSoundPlayer::get_Instance();
    if (!Alive(sounds.get()))
        rt::ThrowNullReference();
    return sounds;
}
} // namespace

OLX_REGISTER(SettingsPanel, "", rt::kGameImageName)
{
    c.field("musicSwitch", &SettingsPanel::musicSwitch, rt::Public);
    c.field("effectsSwitch", &SettingsPanel::effectsSwitch, rt::Public);
    c.field("logoutButton", &SettingsPanel::logoutButton, rt::Public);
    c.field("cardStyleSwitch", &SettingsPanel::cardStyleSwitch, rt::Public);
    c.field("languageButton", &SettingsPanel::languageButton, rt::Public);
    c.method("Start", &SettingsPanel::Start);
}

void SettingsPanel::Start()
{
    account::Hook(musicSwitch, this, &SettingsPanel::OnMusicSwitch);
    account::Hook(effectsSwitch, this, &SettingsPanel::OnEffectsSwitch);
    account::Hook(logoutButton, this, &SettingsPanel::OnLogout);
    account::Hook(cardStyleSwitch, this, &SettingsPanel::OnCardStyleSwitch);
    account::Hook(languageButton, this, &SettingsPanel::OnLanguage);
    ApplySavedSettings();
}

// Flip takes no target state, so this relies on the switches still being in their starting
// position and belongs in Start, once per panel.
void SettingsPanel::ApplySavedSettings()
{
    rt::Ref<OnOffSwitch> music = SwitchOn(musicSwitch);
    rt::Ref<OnOffSwitch> effects = SwitchOn(effectsSwitch);
    rt::Ref<OnOffSwitch> cards = SwitchOn(cardStyleSwitch);
    if (effects && SettingsPreference(C::kPrefEffects) == GameSoundPlayer::kOff)
        effects->Flip();
    if (music && SettingsPreference(C::kPrefMusic) == GameSoundPlayer::kOff)
        music->Flip();
    // Style 0 matches state 1, as OnCardStyleSwitch writes it. A player who never chose a style
    // also reads 0, so the switch is turned for them too.
    if (cards && SettingsPreference(C::kPrefCardStyle) == 0)
        cards->Flip();
}

void SettingsPanel::OnMusicSwitch(rt::Ref<GameObject>)
{
    rt::Ref<OnOffSwitch> music = SwitchOn(musicSwitch);
    // Without a switch component the music is enabled, the same as for a switch in any state but
    // 1.
    if (music && music->get_State() == 1)
        Sounds()->DisableMusic();
    else
        Sounds()->EnableMusic();
}

void SettingsPanel::OnEffectsSwitch(rt::Ref<GameObject>)
{
    rt::Ref<OnOffSwitch> effects = SwitchOn(effectsSwitch);
    if (effects && effects->get_State() == 1)
        Sounds()->DisableEffects();
    else
        Sounds()->EnableEffects();
}

void SettingsPanel::OnCardStyleSwitch(rt::Ref<GameObject>)
{
    rt::Ref<OnOffSwitch> cards = SwitchOn(cardStyleSwitch);
    // The condition covers both tests: state 1 gives style 0, while any other state or a missing
    // switch gives style 1.
    const int32_t style = cards && cards->get_State() == 1 ? 0 : 1;
    OlvexEngine::PlayerPrefs::SetInt(ScreenText(C::kPrefCardStyle), style);
    // The preference and the running game's value are written together so that they do not drift
    // apart.
    GameGlobals::CardFaceStyle = style;
}

void SettingsPanel::OnLogout(rt::Ref<GameObject>)
{
    NetManager::ReturnToLogin();
}

void SettingsPanel::OnLanguage(rt::Ref<GameObject>)
{
    const std::string current = rt::StringToUtf8(Localization::get_CurrentLanguage().get());
    // Any current language other than the first entry, even one outside the table, leads back to
    // the first.
    const char* next = current == TextTable::kLanguages[0] ? TextTable::kLanguages[1] : TextTable::kLanguages[0];
    Localization::set_CurrentLanguage(rt::NewStringUtf8(next));
}
