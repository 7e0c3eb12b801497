#pragma once
// The settings panel: three on/off switches (music, sound effects, card-face style) whose taps
// take effect at once and are stored in the preferences, the logout, and the language button,
// which turns the game to the other language of the text table (kept in the preferences; the
// open screens' fixed texts follow at once, every next screen opens in it). When the panel starts the
// switches are turned (without their callbacks) to what the preferences hold: state 1 means off
// for music and effects, card-face style 0 for the card switch. Opening the panel stores nothing.
// Logout closes the game connection, destroys the lobby's objects kept across scenes (those that
// are gone are skipped), loads the login scene and clears the run's sign-in and membership flags.
// Failures: a missing switch or button is not hooked; without a music source the sound player
// logs and changes nothing.
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class SettingsPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(SettingsPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    rt::Ref<GameObject> musicSwitch;
    rt::Ref<GameObject> effectsSwitch;
    rt::Ref<GameObject> logoutButton;
    rt::Ref<GameObject> cardStyleSwitch;
    rt::Ref<GameObject> languageButton;

    void Start();
    void ApplySavedSettings();
    void OnMusicSwitch(rt::Ref<GameObject> clicked);
    void OnEffectsSwitch(rt::Ref<GameObject> clicked);
    void OnCardStyleSwitch(rt::Ref<GameObject> clicked);
    void OnLogout(rt::Ref<GameObject> clicked);
    void OnLanguage(rt::Ref<GameObject> clicked);
};
