/*
 * Turns clicks on the claim popups into records on main 400 and reports each answer to the client
 * through GameEvents. ShowOptions makes the entries through AddOption, which stores kind, card and
 * request kind in the entry's button; the button later builds its claim from its own fields, and
 * for game kind 301 also from the shared WildClaimSlots. GameGlobals::GameKind picks the record
 * shape at the moment of the click, two values or five. Handlers send first and close afterwards,
 * so an exception while sending leaves the popup open.
 */
#include "Game/Screens/Table/ClaimPrompts.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/TableRecords.h"
#include "Game/Screens/Table/TableViewSupport.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/HandCardView.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Platform/Corlib/System/Utilities.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <string>

using OlvexEngine::GameObject;
using OlvexEngine::Vector3;

OLX_REGISTER(ClaimOptionsPanel, "", rt::kGameImageName)
{
    c.field("passButton", &ClaimOptionsPanel::passButton, rt::Public);
    c.field("headerObject", &ClaimOptionsPanel::headerObject, rt::Public);
    c.field("optionsRoot", &ClaimOptionsPanel::optionsRoot, rt::Public);
    c.method("Awake", &ClaimOptionsPanel::Awake);
    c.method("Start", &ClaimOptionsPanel::Start);
}
OLX_REGISTER(ClaimOptionButton, "", rt::kGameImageName)
{
    c.field("optionKind", &ClaimOptionButton::optionKind, rt::Public);
    c.field("cardCode", &ClaimOptionButton::cardCode, rt::Public);
    c.field("requestKind", &ClaimOptionButton::requestKind, rt::Public);
    c.field("count", &ClaimOptionButton::count, rt::Public);
    c.method("Start", &ClaimOptionButton::Start);
}
// The registered constructor starts requestMode at 102, so a prompt whose mode is not set
// afterwards confirms on sub 3.
OLX_REGISTER(ClaimConfirmPrompt, "", rt::kGameImageName)
{
    c.ctor(&ClaimConfirmPrompt::ctor);
    c.field("confirmButton", &ClaimConfirmPrompt::confirmButton, rt::Public);
    c.field("declineButton", &ClaimConfirmPrompt::declineButton, rt::Public);
    c.field("requestMode", &ClaimConfirmPrompt::requestMode, rt::Public);
    c.method("Start", &ClaimConfirmPrompt::Start);
}

namespace
{
constexpr uint16_t kClaimMain = 400;
constexpr uint16_t kClaimSubA = 2; // request kind 2, confirm mode 101
constexpr uint16_t kClaimSubB = 3; // request kind 1, confirm mode 102, pass

// The two-value game kinds. Kind 301 is left out on purpose: callers test for it separately and
// treat whatever remains as not served.
bool ClaimGameKindShort(int32_t kind)
{
    return kind == 10 || kind == 333 || kind == 3001;
}

// Sends the values as one byte each through the record of that class (range-checked first).
template <class Record>
void SendClaimRecord(uint16_t sub, std::initializer_list<int32_t> values)
{
    // The values fill the record's numbers in list order, so the order at the call site is the
    // wire order. All conversions finish before Send, so one value outside 0 to 255 throws and no
    // partial record leaves.
    rt::Ref<Record> record = rt::New<Record>();
    int32_t i = 0;
    for (int32_t value : values)
        record->SetNumber(i++, sys::Convert::ToByte(value));
    NetManager::get_Instance()->Send(kClaimMain, sub, record->Serialize(), true);
}

void DestroyClaimObject(rt::Ref<GameObject> go)
{
    UITools::DestroyObjectSafe(go);
    OlvexEngine::Resources::UnloadUnusedAssets();
}
} // namespace

bool ClaimAnswer::TwoByteKind(int32_t kind)
{
    return ClaimGameKindShort(kind);
}

void ClaimAnswer::Send(uint16_t sub, std::initializer_list<int32_t> values)
{
    // Only the length decides the record class: two values take the short one, any other length
    // the five-value one. The caller must match it to the game kind, as TwoByteKind tells.
    const bool two = values.size() == 2;
    // Every sub other than 2 is built with the B records, while the sub itself is passed on
    // unchanged.
    if (sub == kClaimSubA)
        two ? SendClaimRecord<TableByteRecordA>(sub, values) : SendClaimRecord<TableCardRecordA>(sub, values);
    else
        two ? SendClaimRecord<TableByteRecordB>(sub, values) : SendClaimRecord<TableCardRecordB>(sub, values);
}

void ClaimAnswer::Close(rt::Ref<GameObject> popup)
{
    DestroyClaimObject(popup);
}

// ---- ClaimOptionsPanel

void ClaimOptionsPanel::Awake()
{
    // A panel that is still alive keeps the slot, so a second one does not displace it. A dead
    // reference from an earlier popup is replaced.
    if (!TableObjectAlive(Instance.get()))
        Instance = this;
}

void ClaimOptionsPanel::Start()
{
    if (TableObjectAlive(passButton.get()))
        UIInputHook::GetOrAdd(passButton)->clickHandler = rt::Bind(this, &ClaimOptionsPanel::OnPassClick);
}

void ClaimOptionsPanel::ShowOptions(int32_t flags, int32_t card, rt::Ref<Counts> counts)
{
    // The counts are keyed by value index, not by card code, so the flagged and plain forms of a
    // card are meant to share one entry. A missing or negative count becomes 0, which draws the
    // stack with plain faces only.
    const int32_t vi = CardFace::ValueIndex(card);
    int32_t held = 0;
    if (!counts->TryGetValue(vi, held) || held < 0)
        held = 0;
    // Each row maps a flag bit to the option kind and the number of faces in its stack. With flags
    // 0x21 the first and last rows match, giving kind 1 with 2 faces and kind 32 with 5; bits
    // without a row are ignored.
    const struct
    {
        int32_t bit, kind, total;
    } options[] = {{0x01, 1, 2}, {0x02, 2, 3}, {0x04, 4, 4}, {0x20, 32, 5}};
    for (const auto& option : options)
        if (flags & option.bit)
            AddOption(option.kind, card, option.total, held);
}

rt::Ref<rt::String> ClaimOptionsPanel::LabelSpriteForKind(int32_t kind)
{
    // Kind 32's label is the announcement of kind 288.
    if (kind == 1 || kind == 2 || kind == 4 || kind == 32)
        return ScreenText(UIAssetNames::kActionPrefix + std::to_string(kind == 32 ? 288 : kind));
    return nullptr;
}

// Builds one entry under optionsRoot and also sets the shared header to the card. The header is
// rewritten for each option, which is harmless because ShowOptions passes the same card every
// time.
void ClaimOptionsPanel::AddOption(int32_t kind, int32_t card, int32_t total, int32_t marked)
{
    rt::Ref<rt::String> name = CardFace::SpriteName(card);
    rt::Ref<UISpriteAtlas> atlas = HandCardView::CurrentCardAtlas();
    rt::Ref<OlvexEngine::Transform> header = headerObject->get_transform();
    for (const char* child : ContentNames::kClaimHeaderSprites)
    {
        rt::Ref<UIAtlasSprite> sprite = header->FindChild(ScreenText(child))->get_gameObject()->GetComponent<UIAtlasSprite>();
        sprite->SetAtlas(atlas);
        sprite->SetSpriteName(name);
    }
    rt::Ref<GameObject> prefab =
        OlvexEngine::Resources::Load<GameObject>(ScreenText(ContentNames::kClaimOptionPrefab));
    rt::Ref<GameObject> entry = UITools::InstantiateUnder(optionsRoot, prefab);
    rt::Ref<ClaimOptionButton> button = entry->GetComponent<ClaimOptionButton>();
    button->optionKind = kind;
    button->cardCode = card;
    // Request kind 1 makes the entry's click answer on sub 3.
    button->requestKind = 1;

    rt::Ref<UIAtlasSprite> label =
        entry->get_transform()->FindChild(ScreenText(ContentNames::kClaimOptionLabel))->get_gameObject()->GetComponent<UIAtlasSprite>();
    // A null name means the kind has no label of its own, so the sprite set in the prefab stays.
    if (rt::Ref<rt::String> labelName = LabelSpriteForKind(kind))
        label->SetSpriteName(labelName);
    // The top face gets depth total + 5, so the label at total + 6 and the action word at total +
    // 7 stay in front of the whole stack.
    label->SetDepth(total + 6);
    ShowActionWord(label->get_gameObject(), kind, total + 7);

    // The faces stack upwards from the plate's top (the prefab's plate under them), each showing
    // its top part: five reach up to the popup's title.
    constexpr float kFirstFaceY = -74.0f, kFaceStep = 25.0f;
    int32_t depth = total + 5;
    float y = kFirstFaceY;
    auto face = [&](int32_t code, int32_t cardDepth, float cardY) {
        rt::Ref<CardView> view = MakeTableCard(entry, Vector3(0.0f, 0.0f, 0.0f));
        view->get_transform()->set_localScale(Vector3(0.6f, 0.6f, 0.0f));
        view->ShowCard(code);
        view->SetDepth(cardDepth);
        // A table card carries a second face object; the stack needs just the one set by ShowCard.
        view->secondFaceObject->SetActive(false);
        view->get_transform()->set_localPosition(Vector3(0.0f, cardY, 0.0f));
    };
    // Both forms are derived from whichever one was offered: a flagged card is reduced to its
    // plain value, a plain card is raised to its flagged form.
    const int32_t markedFace = CardFace::IsFlagged(card) ? card : CardFace::ToFlagged(card);
    const int32_t plainFace = CardFace::IsFlagged(card) ? CardFace::ValueNibble(card) : card;
    // This loop moves depth and y along, so the plain faces below continue where the marked ones
    // end. For total 3 and marked 1, the marked face sits at depth 8, y -74, and the plain ones at
    // depth 7, y -49 and depth 6, y -24.
    for (int32_t i = 0; i < marked; ++i, --depth, y += kFaceStep)
        face(markedFace, depth, y);
    for (int32_t j = 0; j < total - marked; ++j)
        face(plainFace, depth - j, y + kFaceStep * float(j));
}

void ClaimOptionsPanel::OnPass()
{
    // A pass is kind 0 with card 0. In the five-value form the third value is kFree, the same one
    // an entry sends when it assigns no wild. For an unserved game kind the early return also
    // keeps the panel open.
    const int32_t kind = GameGlobals::GameKind;
    if (ClaimGameKindShort(kind))
        SendClaimRecord<TableByteRecordB>(kClaimSubB, {0, 0});
    else if (kind == 301)
        SendClaimRecord<TableCardRecordB>(kClaimSubB, {0, 0, WildClaimSlots::kFree, 0, 0});
    else
        return;
    GameEvents::RaiseTableRequest(0, 0);
    DestroyClaimObject(get_gameObject());
}

void ClaimOptionsPanel::Close()
{
    DestroyClaimObject(get_gameObject());
}

// ---- ClaimOptionButton

void ClaimOptionButton::Start()
{
    UIInputHook::GetOrAdd(get_gameObject())->clickHandler = rt::Bind(this, &ClaimOptionButton::OnClickHook);
}

void ClaimOptionButton::OnClick()
{
    // An unserved game kind reaches neither branch, so the popup stays open as well.
    const int32_t kind = GameGlobals::GameKind;
    if (ClaimGameKindShort(kind))
        SendShortClaim();
    else if (kind == 301)
        SendLongClaim();
}

void ClaimOptionButton::ClosePopup()
{
    // The entry lies under the options root, which lies under the popup.
    DestroyClaimObject(get_transform()->get_parent()->get_parent()->get_gameObject());
}

void ClaimOptionButton::SendShortClaim()
{
    // A request kind other than 1 or 2 sends nothing and raises no event, but the popup still
    // closes.
    const bool sends = requestKind == 1 || requestKind == 2;
    if (requestKind == 2)
        SendClaimRecord<TableByteRecordA>(kClaimSubA, {optionKind, cardCode});
    else if (requestKind == 1)
        SendClaimRecord<TableByteRecordB>(kClaimSubB, {optionKind, cardCode});
    if (sends)
        GameEvents::RaiseTableRequest(optionKind, cardCode);
    ClosePopup();
}

// Sends the five-value claim and, for kinds 16 and 32, may bind wild cards to the claimed value
// first. The binding is written to the shared WildClaimSlots before the send, so later claims see
// it, and it is not undone if the send throws.
void ClaimOptionButton::SendLongClaim()
{
    using W = WildClaimSlots;
    const int32_t kind = optionKind;
    const int32_t claimCount = count;
    // Without a registered counter the hand counts as holding no wild cards, so no slot is touched
    // and wild stays kFree.
    const int32_t m = W::WildCardsInHand ? W::WildCardsInHand->Invoke() : 0;
    const bool holdsWild = m > 0;
    const int32_t vi = CardFace::ValueIndex(cardCode);
    const bool wildKind = kind == 16 || kind == 32;
    int32_t wild = W::kFree;
    int32_t pairFlag = 0;
    if (requestKind == 2)
    {
        // Capping m at 2 keeps the index inside the two slots, because Filled < m is tested before
        // Slots[Filled] is read.
        if (holdsWild && m <= 2)
        {
            if (W::Filled < m && W::Slots[W::Filled] == W::kFree && wildKind)
            {
                if (W::Qualifies(vi))
                {
                    wild = vi;
                    // The slots are written only when the claim's count reaches past those already
                    // filled. With Filled 0 and count 1, AssignFrom gets 0, 1 and vi; with count 0
                    // the wild value is still sent but no slot changes.
                    if (claimCount > 0 && W::Filled < claimCount)
                        W::AssignFrom(W::Filled, claimCount, vi);
                }
            }
            else if (W::Filled == 2 && m == 2 && W::Slots[0] == W::Slots[1] && kind == 32 && claimCount == 2)
            {
                // Both slots already stand for one shared value here. A qualifying card moves the
                // two together, so they stay equal.
                if (W::Qualifies(vi))
                {
                    wild = vi;
                    W::Slots[0] = W::Slots[1] = vi;
                }
                // The flag marks the pair case itself, so it is set even when the value does not
                // qualify and wild remains kFree.
                pairFlag = 1;
            }
        }
        SendClaimRecord<TableCardRecordA>(kClaimSubA, {kind, cardCode, wild, 0, pairFlag});
    }
    else if (requestKind == 1)
    {
        // Other kinds skip the wild handling and go out with kFree and pair flag 0.
        if (wildKind)
        {
            // Two slots: a hand with more wild cards than that cannot index past them.
            if (holdsWild && W::Filled < m && W::Filled < 2 && W::Slots[W::Filled] == W::kFree)
            {
                if (W::Qualifies(vi))
                {
                    wild = vi;
                    W::AssignFrom(W::Filled, claimCount, vi);
                }
            }
            else if (holdsWild && W::Filled == 2 && m == 2 && W::Slots[0] == W::Slots[1] && kind == 32)
            {
                // Same move of both slots as for request kind 2, except that the claim's count
                // plays no part in the condition.
                if (W::Qualifies(vi))
                {
                    wild = vi;
                    W::Slots[0] = W::Slots[1] = vi;
                }
                pairFlag = 1;
            }
        }
        // This record carries the claim's count as its fourth value, where the sub 2 record sends
        // 0.
        SendClaimRecord<TableCardRecordB>(kClaimSubB, {kind, cardCode, wild, claimCount, pairFlag});
    }
    if (requestKind == 1 || requestKind == 2)
        GameEvents::RaiseTableRequest(kind, cardCode);
    ClosePopup();
}

// ---- ClaimConfirmPrompt

void ClaimConfirmPrompt::Start()
{
    if (TableObjectAlive(confirmButton.get()))
        UIInputHook::GetOrAdd(confirmButton)->clickHandler = rt::Bind(this, &ClaimConfirmPrompt::OnConfirmClick);
    if (TableObjectAlive(declineButton.get()))
        UIInputHook::GetOrAdd(declineButton)->clickHandler = rt::Bind(this, &ClaimConfirmPrompt::OnDeclineClick);
}

// For a served game kind, a mode other than 101 or 102 sends nothing, yet the prompt closes and
// the event is raised.
void ClaimConfirmPrompt::OnConfirm()
{
    const int32_t kind = GameGlobals::GameKind;
    if (ClaimGameKindShort(kind))
    {
        if (requestMode == 101)
            SendClaimRecord<TableByteRecordA>(kClaimSubA, {kConfirmCode, 0});
        else if (requestMode == 102)
            SendClaimRecord<TableByteRecordB>(kClaimSubB, {kConfirmCode, 0});
    }
    else if (kind == 301)
    {
        if (requestMode == 101)
            SendClaimRecord<TableCardRecordA>(kClaimSubA, {kConfirmCode, 0, 0, 0, 0});
        else if (requestMode == 102)
            SendClaimRecord<TableCardRecordB>(kClaimSubB, {kConfirmCode, 0, WildClaimSlots::kFree, 0, 0});
    }
    else
        return; // the prompt stays
    DestroyClaimObject(get_gameObject());
    GameEvents::RaiseTableRequest(kConfirmCode, 0);
}

void ClaimConfirmPrompt::OnDecline()
{
    // Declining sends no record from here and does not look at the game kind, so it closes the
    // prompt in every game. The UI event goes out before the popup is destroyed, the (0, 0) answer
    // after it.
    GameEvents::RaiseTableUi0();
    DestroyClaimObject(get_gameObject());
    GameEvents::RaiseTableRequest(0, 0);
}
