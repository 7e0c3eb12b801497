#pragma once
// The table's widgets on the screens' world: the card rules of kind 333 read from the data writer's
// text, the two card atlases and the selection mark under their resource paths, the hand-group tag
// registered, a card prefab (a card view with both faces), effect sounds recorded by clip name, and the game events cleared around each test.
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameEvents.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetBuffers.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Table/CardRuleData.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioInternalCalls.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Persistence/ResourceManager.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Game/Screens/ScreensTestSupport.h"
#include "Tools/DataWriter/CardRuleText.h"
#include "Runtime/EngineAPI/Calls/AudioCalls.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace table_widgets_test
{
using screens_test::GO;
using screens_test::S;
using screens_test::U;

// What the effect natives played, by clip name.
inline std::vector<std::string>& PlayedEffects()
{
    static std::vector<std::string> played;
    return played;
}
inline void RecordEffect(rt::Object*, rt::Object* clip, float)
{
    PlayedEffects().push_back(clip != nullptr ? rt::StringToUtf8(rt::Cast<OlvexEngine::AudioClip>(clip)->get_name().get())
                                              : "null");
}

// The frames the network manager queued since the last call, as (main, sub, payload).
using SentFrame = std::tuple<int, int, std::vector<int>>;
inline std::vector<SentFrame> DrainSentFrames()
{
    std::vector<SentFrame> sent;
    while (rt::Ref<ByteArray> frame = NetSendQueue::Dequeue())
    {
        const uint8_t* b = frame->Items();
        sent.emplace_back(b[4] | (b[5] << 8), b[6] | (b[7] << 8), std::vector<int>(b + 8, b + frame->Length()));
    }
    return sent;
}

class TableWidgetWorld : public screens_test::ScreensWorld
{
protected:
    static constexpr int kHandTag = TagManager::kFirstUserTag;

    void SetUp() override
    {
        static const bool published = (PublishAudioClasses(), true);
        (void)published;
        ScreensWorld::SetUp();
        RegisterAudioInternalCalls();
        RegisterInternalCall(audio_calls::PlayOneShot, &RecordEffect);
        PlayedEffects().clear();
        UITools::lastClip = nullptr;
        UITools::soundListener = nullptr;
        m_Tags->RegisterTag(kHandTag, ContentNames::kHandColumnTag);
        CardRuleData::Loader = rt::MakeDelegate<rt::Ref<sys::ByteArray>()>([]() -> rt::Ref<sys::ByteArray> {
            const std::string text = CardRuleText();
            rt::Ref<sys::ByteArray> bytes = rt::NewArray<uint8_t>(int32_t(text.size()));
            std::copy(text.begin(), text.end(), bytes->Items());
            return bytes;
        });
        m_SavedKind = GameGlobals::GameKind;
        m_SavedStyle = GameGlobals::CardFaceStyle;
        GameGlobals::GameKind = 333;
        GameGlobals::CardFaceStyle = 0;
        GameEvents::ClearAll();
        for (int style = 0; style < 2; ++style)
            atlases[style] = AddScript<UISpriteAtlas>(
                Prefab(ContentNames::kCardAtlasResources[style], ("CardAtlas" + std::to_string(style)).c_str()));
        AddScript<UIAtlasSprite>(Prefab(ContentNames::kSelectionMarkPrefab, "Mark"));
        GO card = Prefab(ContentNames::kCardPrefab, "Card");
        rt::Ref<CardView> view = AddScript<CardView>(card);
        view->faceObject = SpriteChild("Face", card);
        view->secondFaceObject = SpriteChild("SecondFace", card);
    }
    void TearDown() override
    {
        GameEvents::ClearAll();
        GameSoundPlayer::Instance = nullptr;
        GameGlobals::GameKind = m_SavedKind;
        GameGlobals::CardFaceStyle = m_SavedStyle;
        UITools::lastClip = nullptr;
        UITools::soundListener = nullptr;
        ScreensWorld::TearDown();
        for (::AudioClip* clip : m_Clips)
            DestroyObjectImmediateChecked(clip, 0);
        m_Clips.clear();
    }

    // A sound player whose effects are on, with a clip of that name under the sound folder.
    rt::Ref<GameSoundPlayer> SoundPlayerWith(const char* effect)
    {
        MakeObject("Ears")->AddComponent<OlvexEngine::AudioListener>();
        auto* native = static_cast<::AudioClip*>(
            CreateObjectOfClass(::AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        native->SetObjectName(effect);
        m_Clips.push_back(native);
        m_Resources->GetContainer().emplace(std::string(ContentNames::kSoundFolder) + effect, PPtr<::Object>(native));
        GO go = MakeObject("Sound");
        GO music = MakeChild("Music", go);
        music->AddComponent<OlvexEngine::AudioSource>()->set_playOnAwake(false);
        rt::Ref<GameSoundPlayer> player = AddScript<GameSoundPlayer>(go);
        Frame();
        player->effectsState = GameSoundPlayer::kOn;
        return player;
    }

    // The upgrade popup's parts on `popup`: the header's two card sprites, the entries' root (named
    // `entries`) and the pass button.
    rt::Ref<ClaimOptionsPanel> OptionsPopupOn(const GO& popup, const char* entries)
    {
        rt::Ref<ClaimOptionsPanel> panel = AddScript<ClaimOptionsPanel>(popup);
        panel->headerObject = MakeChild("Header", popup);
        for (const char* name : ContentNames::kClaimHeaderSprites)
            SpriteChild(name, panel->headerObject);
        panel->optionsRoot = MakeChild(entries, popup);
        panel->passButton = MakeChild("Pass", popup);
        return panel;
    }

    // A sprite child whose widget the views draw on.
    // A card view with its two faces.
    GO CardImage(const char* name, const GO& parent)
    {
        GO go = MakeChild(name, parent);
        rt::Ref<CardView> view = AddScript<CardView>(go);
        view->faceObject = SpriteChild("Face", go);
        view->secondFaceObject = SpriteChild("SecondFace", go);
        return go;
    }
    // The round result's parts on `go`: three buttons (the second with its label), the winner,
    // hand value, count, summary and total labels, two card images and the hand area (no rows).
    rt::Ref<RoundResultPanel> RoundResultOn(const GO& go)
    {
        rt::Ref<RoundResultPanel> panel = AddScript<RoundResultPanel>(go);
        panel->button1 = MakeChild("Button1", go);
        panel->button2 = MakeChild("Button2", go);
        LabelChild(RoundResultPanel::kButtonLabelChild, panel->button2);
        panel->button3 = MakeChild("Button3", go);
        panel->winnerNameLabel = LabelChild("Winner", go);
        panel->handValueLabel = LabelChild("HandValue", go);
        panel->countLabel = LabelChild("Count", go)->GetComponent<UILabel>();
        panel->summaryLabel = LabelChild("Summary", go);
        panel->totalLabel = LabelChild("Total", go)->GetComponent<UILabel>();
        panel->cardImage1 = CardImage("Card1", go);
        panel->cardImage2 = CardImage("Card2", go);
        panel->handArea = MakeChild("Hand", go);
        return panel;
    }
    // Table B's settlement list on `go`: the row parent, three buttons and the total.
    rt::Ref<SettlementListPopup> SettlementOn(const GO& go)
    {
        rt::Ref<SettlementListPopup> popup = AddScript<SettlementListPopup>(go);
        popup->listRoot = MakeChild("List", go);
        popup->button1 = MakeChild("Button1", go);
        popup->button2 = MakeChild("Button2", go);
        popup->button3 = MakeChild("Button3", go);
        popup->totalLabel = LabelChild("Total", go)->GetComponent<UILabel>();
        return popup;
    }
    GO SpriteChild(const char* name, const GO& parent)
    {
        GO go = MakeChild(name, parent);
        AddScript<UIAtlasSprite>(go);
        return go;
    }
    static rt::Ref<UIAtlasSprite> SpriteOf(const GO& go) { return go->GetComponent<UIAtlasSprite>(); }

    rt::Ref<UISpriteAtlas> atlases[2];
    std::vector<::AudioClip*> m_Clips;
    int32_t m_SavedKind = 0;
    int32_t m_SavedStyle = 0;
};
} // namespace table_widgets_test
