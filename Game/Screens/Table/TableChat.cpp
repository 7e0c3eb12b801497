/*
 * Carries table chat in both directions and sends the bugle broadcast. Outgoing chat leaves the
 * quick-chat panel either as a typed line or as a short code that holds only a phrase index.
 * Incoming chat reaches the bubbles through the NetEvents user-chat event, and a bubble turns a
 * code back into words from the static phrase list. That list is filled when a quick-chat panel
 * wakes, and both the phrase items and the bubbles read it, so a panel has to wake before either
 * needs it. The bugle's Send and Close are static, so its phrase items can use them without
 * holding the panel.
 */
#include "Game/Screens/Table/TableChat.h"

#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/Table/CardFace.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <regex>

using OlvexEngine::GameObject;

OLX_REGISTER(ChatBubble, "", rt::kGameImageName)
{
    c.field("seatPosition", &ChatBubble::seatPosition, rt::Public);
    c.field("textLabel", &ChatBubble::textLabel, rt::Public);
    c.method("Start", &ChatBubble::Start);
    c.method("OnDestroy", &ChatBubble::OnDestroy);
    // Registered by name because OnUserChat schedules it through Invoke with kHideMethod; the two
    // texts have to stay equal.
    c.method("Hide", &ChatBubble::Hide);
}
OLX_REGISTER(QuickChatPanel, "", rt::kGameImageName)
{
    c.field("sendButton", &QuickChatPanel::sendButton, rt::Public);
    c.field("textInput", &QuickChatPanel::textInput, rt::Public);
    c.field("phraseGrid", &QuickChatPanel::phraseGrid, rt::Public);
    c.method("Awake", &QuickChatPanel::Awake);
    c.method("Start", &QuickChatPanel::Start);
}
OLX_REGISTER(QuickChatPhraseItem, "", rt::kGameImageName)
{
    c.field("index", &QuickChatPhraseItem::index, rt::Public);
    c.field("label", &QuickChatPhraseItem::label, rt::Public);
    c.method("Start", &QuickChatPhraseItem::Start);
}
OLX_REGISTER(BuglePanel, "", rt::kGameImageName)
{
    c.ctor(&BuglePanel::ctor);
    c.field("sendButton", &BuglePanel::sendButton, rt::Public);
    c.field("phraseButtons", &BuglePanel::phraseButtons, rt::Public);
    c.field("textInput", &BuglePanel::textInput, rt::Public);
    c.method("Awake", &BuglePanel::Awake);
    c.method("Start", &BuglePanel::Start);
}
OLX_REGISTER(BuglePhraseItem, "", rt::kGameImageName)
{
    c.field("index", &BuglePhraseItem::index, rt::Public);
    c.method("Start", &BuglePhraseItem::Start);
}
OLX_REGISTER(ObjectToggleButton, "", rt::kGameImageName)
{
    c.field("target", &ObjectToggleButton::target, rt::Public);
    c.method("Start", &ObjectToggleButton::Start);
}

// ---- ChatBubble

void ChatBubble::Start()
{
    // The subscription outlasts Hide: an event delegate still reaches an inactive object, which is
    // how a hidden bubble can show itself again.
    NetEvents::AddUserChat(rt::Bind(this, &ChatBubble::OnUserChat));
    Hide();
}

// Unsubscribes on destruction and not on disabling, since Hide disables the object between
// messages and it must still hear the next one.
void ChatBubble::OnDestroy()
{
    NetEvents::RemoveUserChat(rt::Bind(this, &ChatBubble::OnUserChat));
}

void ChatBubble::OnUserChat(rt::Ref<CMD_GR_UserChat> record)
{
    rt::Ref<RoomUserList> room = GameState::Data()->get_RoomUsers();
    rt::Ref<GamePlayer> sender = room->ByUser->get_Item(record->UserId);
    // The subscribed bubbles all get the message. The sender's chair is mapped relative to the own
    // chair, and only a bubble at the resulting position goes on.
    if (CardFace::CurrentRules()->SeatPosition(room->OwnChair, sender->ChairId) != seatPosition)
        return;
    get_gameObject()->SetActive(true);
    rt::Ref<rt::String> text = GameUtil::BytesToText(record->Text);
    const int32_t phrase = QuickChatPanel::PhraseIndexOf(rt::StringToUtf8(text.get()));
    // The index comes from the message, so both ends are checked: with six phrases "[phrase:9]"
    // yields 9, fails the upper bound and is shown as plain text. Testing for a negative index
    // first also keeps ordinary text from touching the phrase list.
    if (phrase >= 0 && phrase < QuickChatPanel::CurrentPhrases->Length())
    {
        textLabel->SetText((*QuickChatPanel::CurrentPhrases)[phrase]);
        // The sender's own voice (gender in the player's first flag).
        const char* gender = ContentNames::kPhraseGenderTexts[sender->FlagA != 0 ? 0 : 1];
        // The effect name is the prefix, the gender text and the phrase index joined together.
        // Without a live sound player the words still show, only silently.
        if (rt::Ref<GameSoundPlayer> player = GameSoundPlayer::Instance; OlvexEngine::Object::op_Implicit(player.get()))
            player->PlayEffect(ScreenText(std::string(ContentNames::kPhraseVoicePrefix) + gender + std::to_string(phrase)));
    }
    else
        textLabel->SetText(text);
    // The length is read back from the label, so one line serves both branches. "Hello, everyone!"
    // has 16 characters and gives a width of 580.
    get_gameObject()->GetComponent<UIWidgetBase>()->SetWidth(WidthFor(textLabel->GetText()->Length()));
    Invoke(ScreenText(kHideMethod), kShowSeconds);
}

void ChatBubble::Hide()
{
    get_gameObject()->SetActive(false);
}

// ---- QuickChatPanel

int32_t QuickChatPanel::OwnGender()
{
    rt::Ref<GamePlayer> own;
    const uint32_t self = GameState::Self()->UserId;
    // TryGetValue is used because the own user may not be in the room list yet; that case counts
    // as gender 0 instead of raising an exception.
    if (!GameState::Data()->get_RoomUsers()->ByUser->TryGetValue(self, own) || !own)
        return 0;
    return own->FlagA;
}

void QuickChatPanel::Awake()
{
    // The first live panel keeps the slot. A destroyed one tests as false here, so the next panel
    // to wake replaces it.
    if (!OlvexEngine::Object::op_Implicit(Instance.get()))
        Instance = this;
    // The list is picked once, at wake time. A gender that becomes known later takes effect only
    // when another panel wakes.
    const char* const* list = OwnGender() != 0 ? kPhrasesB : kPhrasesA;
    CurrentPhrases = rt::NewArray<rt::Ref<rt::String>>(kPhraseCount);
    for (int32_t i = 0; i < kPhraseCount; ++i)
        (*CurrentPhrases)[i] = GameUtil::LocalText(list[i]);
}

void QuickChatPanel::Start()
{
    UIInputHook::GetOrAdd(sendButton)->clickHandler = rt::Bind(this, &QuickChatPanel::SendTyped);
    UIInputHook::GetOrAdd(get_gameObject())->clickHandler = rt::Bind(this, &QuickChatPanel::OnBackground);
    rt::Ref<GameObject> prefab =
        OlvexEngine::Resources::Load<GameObject>(ScreenText(ContentNames::kQuickChatItemPrefab));
    // Awake has already filled CurrentPhrases by now. Each item gets its index straight after it
    // is created, which also sets its text before the grid is laid out.
    for (int32_t i = 0; i < CurrentPhrases->Length(); ++i)
        UITools::InstantiateUnder(phraseGrid, prefab)->GetComponent<QuickChatPhraseItem>()->SetIndex(i);
    rt::Ref<UIGridLayout> grid = phraseGrid->GetComponent<UIGridLayout>();
    grid->RequestReposition(true);
    grid->Relayout();
    // Hiding comes last: the panel has to be active for Awake and Start to run, and then stays out
    // of sight until it is opened.
    Hide();
}

void QuickChatPanel::Hide()
{
    get_gameObject()->SetActive(false);
}

void QuickChatPanel::SendText(rt::Ref<rt::String> text)
{
    Hide();
    NetProtocol::SendTableChat(text);
}

// An empty line leaves the panel open and sends nothing. After a send the input is cleared, so the
// old line is not there at the next opening.
void QuickChatPanel::SendTyped(rt::Ref<GameObject>)
{
    rt::Ref<rt::String> typed = TypedText();
    if (!typed || typed->Length() == 0)
        return;
    SendText(CleanTyped(typed));
    textInput->set_value(ScreenText(""));
}

rt::Ref<rt::String> QuickChatPanel::CleanTyped(rt::Ref<rt::String> typed)
{
    std::string line = rt::StringToUtf8(typed.get());
    const std::string from = kTypedFrom;
    // The search resumes one past the replacement, which is a single character, so neighbouring
    // breaks are each replaced: "a", two breaks, "b" becomes "a", two spaces, "b".
    for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + 1))
        line.replace(at, from.size(), kTypedTo);
    return ScreenText(line);
}

// Index 3 gives "[phrase:3]", the form kCodePattern looks for; the opening, closing and pattern
// have to change together.
std::string QuickChatPanel::PhraseCode(int32_t index)
{
    return kCodeOpening + std::to_string(index) + kCodeClosing;
}

int32_t QuickChatPanel::PhraseIndexOf(const std::string& text)
{
    // Static, so the patterns are compiled on the first call only and reused for later messages.
    static const std::regex code(kCodePattern);
    static const std::regex number(kNumberPattern);
    std::smatch found;
    if (!std::regex_search(text, code) || !std::regex_search(text, found, number))
        return -1;
    // Digits beyond an int are no phrase of ours.
    return found.str().size() > 9 ? -1 : std::stoi(found.str());
}

// ---- QuickChatPhraseItem

void QuickChatPhraseItem::SetIndex(int32_t value)
{
    index = value;
    // Needs a woken panel and a value within the phrase list.
    phrase = (*QuickChatPanel::CurrentPhrases)[value];
    label->SetText(phrase);
}

void QuickChatPhraseItem::Start()
{
    UIInputHook::GetOrAdd(get_gameObject())->clickHandler = rt::Bind(this, &QuickChatPhraseItem::OnClick);
}

void QuickChatPhraseItem::OnClick(rt::Ref<GameObject>)
{
    rt::Ref<QuickChatPanel> panel = QuickChatPanel::get_Instance();
    panel->Hide();
    // Sends the code and not the words, so that the receiver can show its own wording and pick the
    // voice.
    NetProtocol::SendTableChat(ScreenText(QuickChatPanel::PhraseCode(index)));
}

// ---- BuglePanel

void BuglePanel::ctor()
{
    // Gives lastPhrase a string object from the start, because SendPhrase passes it on even when
    // no button name matches.
    lastPhrase = ScreenText("");
}

void BuglePanel::Awake()
{
    if (!OlvexEngine::Object::op_Implicit(Instance.get()))
        Instance = this;
    // Close finds the panel by its name: a copy of the prefab carries the copy suffix until here.
    get_gameObject()->set_name(ScreenText(kObjectName));
}

namespace
{
// At a card table the bugle's panel and items show at half size, flat.
void HalveScale(OlvexEngine::Transform* t)
{
    // Halves whatever scale is there, so (1, 1, 1) becomes (0.5, 0.5, 0). A second call would
    // halve it again, so it belongs in code that runs once per object.
    const OlvexEngine::Vector3 scale = t->get_localScale();
    t->set_localScale(OlvexEngine::Vector3(scale.x / 2.0f, scale.y / 2.0f, 0.0f));
}
} // namespace

void BuglePanel::Start()
{
    UIInputHook::GetOrAdd(sendButton)->clickHandler = rt::Bind(this, &BuglePanel::SendTyped);
    UIInputHook::GetOrAdd(get_gameObject())->clickHandler = rt::Bind(this, &BuglePanel::OnBackground);
    // The button array may be null; the panel then offers just the typed line.
    for (int32_t i = 0; phraseButtons && i < phraseButtons->Length(); ++i)
        UIInputHook::GetOrAdd((*phraseButtons)[i])->clickHandler = rt::Bind(this, &BuglePanel::SendPhrase);
    // The break keeps the panel at half size even if more than one of these controllers exists.
    for (SceneController table :
         {SceneController::TableA, SceneController::TableB, SceneController::TableC, SceneController::TableD})
        if (Screens().ControllerExists(table))
        {
            HalveScale(get_transform().get());
            break;
        }
}

void BuglePanel::SendTyped(rt::Ref<GameObject>)
{
    rt::Ref<rt::String> typed = textInput->get_value();
    if (!typed || typed->Length() == 0)
        return;
    // The input is not cleared here, since Send ends by destroying the panel.
    Send(QuickChatPanel::CleanTyped(typed));
}

// A button is recognised by its object name, but the text sent is read from its own label, so
// rewording a button needs no change here.
void BuglePanel::SendPhrase(rt::Ref<GameObject> button)
{
    const std::string name = rt::StringToUtf8(button->get_name().get());
    for (const char* phraseName : kPhraseButtonNames)
        if (name == phraseName)
            lastPhrase = button->GetComponent<UILabel>()->GetText();
    Send(lastPhrase);
}

void BuglePanel::Send(rt::Ref<rt::String> text)
{
    if (NetManager::get_Instance()->IsConnected())
        NetProtocol::SendBugle(text);
    Close();
}

void BuglePanel::Close()
{
    rt::Ref<GameObject> panel = GameObject::Find(ScreenText(kObjectName));
    // Finding no panel is allowed, so Send also works when none is open.
    if (OlvexEngine::Object::op_Implicit(panel.get()))
        UITools::DestroyObjectSafe(panel);
}

void BuglePhraseItem::Start()
{
    UIInputHook::GetOrAdd(get_gameObject())->clickHandler = rt::Bind(this, &BuglePhraseItem::OnClick);
    if (Screens().ControllerExists(SceneController::TableC))
        HalveScale(get_transform().get());
}

void BuglePhraseItem::OnClick(rt::Ref<GameObject>)
{
    // Sends the bare index, "2" for example, without the brackets of a quick-chat code.
    BuglePanel::Send(ScreenText(std::to_string(index)));
}

// ---- ObjectToggleButton

void ObjectToggleButton::Start()
{
    UIInputHook::GetOrAdd(get_gameObject())->clickHandler = rt::Bind(this, &ObjectToggleButton::OnClick);
}

void ObjectToggleButton::OnClick(rt::Ref<GameObject>)
{
    // Reads the target's own flag and not its visibility, so it flips even under an inactive
    // parent.
    target->SetActive(!target->get_activeSelf());
}
