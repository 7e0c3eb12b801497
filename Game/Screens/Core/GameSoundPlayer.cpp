#include "Game/Screens/Core/GameSoundPlayer.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/UITweenBase.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Application.h"
#include "Runtime/EngineAPI/WebRequests.h"

#include <string>

namespace
{
constexpr const char* kImage = "Assembly - Game.dll";

bool Exists(const OlvexEngine::Object* object)
{
    return OlvexEngine::Object::op_Implicit(object);
}

rt::Ref<rt::String> Text(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

void EngineLog(const std::string& line)
{
    OlvexEngine::Debug::Log(rt::Ref<rt::Object>(Text(line)));
}

template <class T>
rt::Ref<T> Required(rt::Ref<T> value)
{
    if (!Exists(value.get()))
        rt::ThrowNullReference();
    return value;
}
} // namespace

// ---- [Player] ----

OLX_REGISTER(GameSoundPlayer, "", kImage)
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
    return Exists(Instance.get()) ? Instance : nullptr;
}

void GameSoundPlayer::RegisterInstance()
{
    if (!Exists(Instance.get()))
        Instance = this;
    if (!Exists(GetComponentInChildren<OlvexEngine::AudioSource>().get()))
        EngineLog(kMissingSourceLine);
}

void GameSoundPlayer::OnDestroy()
{
    if (Instance.get() == this)
        Instance = nullptr;
}

void GameSoundPlayer::RestoreSettings()
{
    GameLog::Log(Text(kStartLine));
    const int32_t effects = OlvexEngine::PlayerPrefs::GetInt(Text(ContentNames::kPrefEffects), 0);
    if (effects != 0)
        effectsState = effects;
    musicSource = Required(GetComponentInChildren<OlvexEngine::AudioSource>());
    const bool musicOff = OlvexEngine::PlayerPrefs::GetInt(Text(ContentNames::kPrefMusic), 0) == kOff;
    musicSource->set_volume(musicOff ? 0.0f : 1.0f);
    musicSource->Play();
}

bool GameSoundPlayer::HasSource()
{
    if (Exists(musicSource.get()))
        return true;
    EngineLog(kMissingSourceLine);
    return false;
}

void GameSoundPlayer::PlayMusic(rt::Ref<OlvexEngine::AudioClip> clip)
{
    if (!HasSource() || !Exists(clip.get()))
        return;
    musicSource->Stop();
    musicSource->set_clip(clip);
    musicSource->Play();
}

void GameSoundPlayer::PlayClip(rt::Ref<OlvexEngine::AudioClip> clip)
{
    if (Exists(clip.get()))
        UITools::PlayClip(clip, 1.0f, 1.0f);
}

void GameSoundPlayer::PlayEffect(rt::Ref<rt::String> name)
{
    if (effectsState != kOn)
        return;
    rt::Ref<OlvexEngine::Object> loaded =
        OlvexEngine::Resources::Load(Text(std::string(ContentNames::kSoundFolder) + rt::StringToUtf8(name.get())),
                                     OlvexEngine::TypeOf<OlvexEngine::AudioClip>());
    PlayClip(rt::Ref<OlvexEngine::AudioClip>(rt::As<OlvexEngine::AudioClip>(loaded.get())));
}

void GameSoundPlayer::EnableMusic()
{
    if (!HasSource())
        return;
    musicSource->set_volume(1.0f);
    OlvexEngine::PlayerPrefs::SetInt(Text(ContentNames::kPrefMusic), kOn);
}

void GameSoundPlayer::DisableMusic()
{
    if (!HasSource())
        return;
    musicSource->set_volume(0.0f);
    OlvexEngine::PlayerPrefs::SetInt(Text(ContentNames::kPrefMusic), kOff);
}

void GameSoundPlayer::EnableEffects()
{
    if (!HasSource())
        return;
    effectsState = kOn;
    OlvexEngine::PlayerPrefs::SetInt(Text(ContentNames::kPrefEffects), kOn);
}

void GameSoundPlayer::DisableEffects()
{
    if (!HasSource())
        return;
    effectsState = kOff;
    OlvexEngine::PlayerPrefs::SetInt(Text(ContentNames::kPrefEffects), kOff);
}

// ---- [Switch] ----

OLX_REGISTER(OnOffSwitch, "", kImage)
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
    rt::Ref<UITweenBase> tween = Required(Required(knob)->GetComponent<UITweenBase>());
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
    Switch();
    GameLog::Log(Text(kToggleLine));
    EventDelegate::RunAll(onChange.get());
}

void OnOffSwitch::Flip()
{
    Switch();
    EngineLog(kFlipLine + std::to_string(state));
    RefreshSprite();
}

void OnOffSwitch::RefreshSprite()
{
    rt::Ref<UIAtlasSprite> sprite = Required(Required(spriteObject)->GetComponent<UIAtlasSprite>());
    sprite->SetSpriteName(Text(UIAssetNames::kSwitchPrefix + std::to_string(state != 0 ? 1 : 0)));
}
