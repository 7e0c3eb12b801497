#pragma once
// The game's sounds. `GameSoundPlayer` (the first to wake is the singleton) plays one background
// music source found among its children and one-shot effects loaded by name from the sounds
// folder, under two settings kept in the preferences store: music on/off (off mutes the source by
// volume; it keeps playing) and effects on/off. A fresh installation has both on.
// `OnOffSwitch` is the two-state switch of the settings: a knob tween, a state sprite and change
// callbacks; a click toggles it (the sprite follows at once, callbacks run), Flip shows a stored
// setting (the sprite follows, no callbacks).
// Failures: without a music source the player logs its line and changes nothing (effects still
// play); a switch without its knob, tween, sprite object or sprite raises NullReferenceException.
// Threads: main thread only.

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class GameSoundPlayer : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(GameSoundPlayer, OlvexEngine::ScriptBehaviour)
public:
    static constexpr int32_t kOn = 1;
    static constexpr int32_t kOff = -1;
    static inline const char* kMissingSourceLine = "the sound player has no music source";
    static inline const char* kStartLine = "sound player started";

    rt::Ref<OlvexEngine::AudioSource> musicSource;
    int32_t effectsState;

    static inline rt::Ref<GameSoundPlayer> Instance;

    void ctor();
    static rt::Ref<GameSoundPlayer> get_Instance();
    void RegisterInstance();
    void RestoreSettings();
    void Awake() { RegisterInstance(); }
    void Start() { RestoreSettings(); }
    void OnDestroy();

    void PlayMusic(rt::Ref<OlvexEngine::AudioClip> clip);
    static void PlayClip(rt::Ref<OlvexEngine::AudioClip> clip);
    void PlayEffect(rt::Ref<rt::String> name);
    void EnableMusic();
    void DisableMusic();
    void EnableEffects();
    void DisableEffects();

private:
    bool HasSource();
};

class OnOffSwitch : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(OnOffSwitch, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kToggleLine = "switch toggled";
    static inline const char* kFlipLine = "switch flipped to ";

    rt::Ref<OlvexEngine::GameObject> knob;
    rt::Ref<OlvexEngine::GameObject> spriteObject;
    int32_t state;
    rt::Ref<EventDelegate::List> onChange;

    void ctor();
    int32_t get_State() { return state; }
    void Toggle();
    void Flip();
    void RefreshSprite();
    void Start() { RefreshSprite(); }
    void OnClick() { Toggle(); }

private:
    // Plays the knob's tween towards the other state and takes it.
    void Switch();
};
