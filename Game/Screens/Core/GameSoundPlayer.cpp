/*
 * Plays music through one child audio source and effects through UITools::PlayClip, and drives the
 * two-state switch of the settings. Awake claims Instance; Start then reads the stored settings
 * and fills musicSource, which the music calls and all four enable and disable calls need. The
 * stored settings use 1 and -1, with 0 for nothing stored, while OnOffSwitch uses 1 and 0, so the
 * two kinds of value are not interchangeable.
 */
#include "Game/Screens/Core/GameSoundPlayer.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweenBase.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <string>

namespace
{
void EngineLog(const std::string& line)
{
    OlvexEngine::Debug::Log(rt::Ref<rt::Object>(ScreenText(line)));
}

// Stops with a null reference exception at the point where an object is missing, and otherwise
// hands it back so that calls can be chained.
template <class T>
rt::Ref<T> Required(rt::Ref<T> value)
{
    if (!Alive(value.get()))
        rt::ThrowNullReference();
    return value;
}
} // namespace

// ---- [Player] ----

OLX_REGISTER(GameSoundPlayer, "", rt::kGameImageName)
{
    c.ctor(&GameSoundPlayer::ctor);
    c.method("Awake", &GameSoundPlayer::Awake);
    c.method("Start", &GameSoundPlayer::Start);
    c.method("OnDestroy", &GameSoundPlayer::OnDestroy);
}

void GameSoundPlayer::ctor()
{
    effectsState = kOn;
}

rt::Ref<GameSoundPlayer> GameSoundPlayer::get_Instance()
{
    // Gives a plain null when the stored player is no longer alive, so callers need no liveness
    // test of their own.
    return Alive(Instance.get()) ? Instance : nullptr;
}

void GameSoundPlayer::RegisterInstance()
{
    if (!Alive(Instance.get()))
        Instance = this;
    if (!Alive(GetComponentInChildren<OlvexEngine::AudioSource>().get()))
        EngineLog(kMissingSourceLine);
}

void GameSoundPlayer::OnDestroy()
{
    // A second player that never became the singleton must not clear the first one's entry when it
    // goes.
    if (Instance.get() == this)
        Instance = nullptr;
}

void GameSoundPlayer::RestoreSettings()
{
    GameLog::Log(ScreenText(kStartLine));
    const int32_t effects = OlvexEngine::PlayerPrefs::GetInt(ScreenText(ContentNames::kPrefEffects), 0);
    // 0 is the default passed to GetInt, so nothing stored leaves the kOn set by ctor. This is
    // done before the source is required, so the effects setting holds even if that raises.
    if (effects != 0)
        effectsState = effects;
    musicSource = Required(GetComponentInChildren<OlvexEngine::AudioSource>());
    // Only -1 mutes; 0 and 1 both give full volume. Play is called either way, which is why
    // EnableMusic has only the volume to raise.
    const bool musicOff = OlvexEngine::PlayerPrefs::GetInt(ScreenText(ContentNames::kPrefMusic), 0) == kOff;
    musicSource->set_volume(musicOff ? 0.0f : 1.0f);
    musicSource->Play();
}

bool GameSoundPlayer::HasSource()
{
    if (Alive(musicSource.get()))
        return true;
    EngineLog(kMissingSourceLine);
    return false;
}

void GameSoundPlayer::PlayMusic(rt::Ref<OlvexEngine::AudioClip> clip)
{
    if (!HasSource() || !Alive(clip.get()))
        return;
    // The volume is not touched, so a new clip stays silent while music is off.
    musicSource->Stop();
    musicSource->set_clip(clip);
    musicSource->Play();
}

void GameSoundPlayer::PlayClip(rt::Ref<OlvexEngine::AudioClip> clip)
{
    if (Alive(clip.get()))
        UITools::PlayClip(clip, 1.0f, 1.0f);
}

void GameSoundPlayer::PlayEffect(rt::Ref<rt::String> name)
{
    if (effectsState != kOn)
        return;
    // PlayClip ignores a clip that is not alive, so a load that yields none makes no sound and
    // raises nothing.
    PlayClip(OlvexEngine::Resources::Load<OlvexEngine::AudioClip>(
        ScreenText(std::string(ContentNames::kSoundFolder) + rt::StringToUtf8(name.get()))));
}

void GameSoundPlayer::EnableMusic()
{
    if (!HasSource())
        return;
    musicSource->set_volume(1.0f);
    OlvexEngine::PlayerPrefs::SetInt(ScreenText(ContentNames::kPrefMusic), kOn);
}

void GameSoundPlayer::DisableMusic()
{
    if (!HasSource())
        return;
    musicSource->set_volume(0.0f);
    OlvexEngine::PlayerPrefs::SetInt(ScreenText(ContentNames::kPrefMusic), kOff);
}

void GameSoundPlayer::EnableEffects()
{
    if (!HasSource())
        return;
    effectsState = kOn;
    OlvexEngine::PlayerPrefs::SetInt(ScreenText(ContentNames::kPrefEffects), kOn);
}

void GameSoundPlayer::DisableEffects()
{
    if (!HasSource())
        return;
    // Off is stored as -1 because RestoreSettings takes 0 as nothing stored and would bring the
    // effects back on.
    effectsState = kOff;
    OlvexEngine::PlayerPrefs::SetInt(ScreenText(ContentNames::kPrefEffects), kOff);
}

// ---- [Switch] ----

OLX_REGISTER(OnOffSwitch, "", rt::kGameImageName)
{
    c.field("knob", &OnOffSwitch::knob, rt::Public);
    c.field("spriteObject", &OnOffSwitch::spriteObject, rt::Public);
    c.field("state", &OnOffSwitch::state, rt::Public);
    c.field("onChange", &OnOffSwitch::onChange, rt::Public);
    c.ctor(&OnOffSwitch::ctor);
    c.method("Start", &OnOffSwitch::Start);
    c.method("OnClick", &OnOffSwitch::OnClick);
}

void OnOffSwitch::ctor()
{
    onChange = rt::New<EventDelegate::List>();
}

void OnOffSwitch::Switch()
{
    // Both checks come before the state changes, so a switch without its knob or tween raises and
    // keeps its state.
    rt::Ref<UITweenBase> tween = Required(Required(knob)->GetComponent<UITweenBase>());
    // Any state but 0 counts as on: 5 goes to 0, and the next call to 1.
    if (state != 0)
    {
        tween->Play(false);
        state = 0;
    }
    else
    {
        tween->PlayForward();
        state = 1;
    }
}

void OnOffSwitch::Toggle()
{
    // The state changes first, so callbacks that read get_State see the new value.
    Switch();
    // The tapped switch shows its new state at once, not only when its panel opens again.
    RefreshSprite();
    GameLog::Log(ScreenText(kToggleLine));
    EventDelegate::RunAll(onChange.get());
}

void OnOffSwitch::Flip()
{
    // This inverts the state and takes no target, so to show a stored setting it should be called
    // only when state differs from it.
    Switch();
    EngineLog(kFlipLine + std::to_string(state));
    RefreshSprite();
}

void OnOffSwitch::RefreshSprite()
{
    rt::Ref<UIAtlasSprite> sprite = Required(Required(spriteObject)->GetComponent<UIAtlasSprite>());
    // Reduces the state to 1 or 0, so a scene value such as 5 still picks the sprite name ending
    // in "1".
    sprite->SetSpriteName(ScreenText(UIAssetNames::kSwitchPrefix + std::to_string(state != 0 ? 1 : 0)));
}
