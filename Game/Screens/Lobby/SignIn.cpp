/*
 * Builds the daily sign-in panel and its day cells, sends the sign-in and shows the reward. Panel
 * and cells share the player's SignInStateRecord: Value1 is the zero-based index of today's cell,
 * and Flag tells that today is signed. BuildDays creates the cells and calls Fill on each, which
 * stores the record that the cell's Start and OnSignClick depend on. A tap on today's cell sends
 * the request; the answer comes back to the panel's OnNewSignReturn, which updates the record,
 * closes the panel and opens the reward popup.
 */
#include "Game/Screens/Lobby/SignIn.h"

#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/Screens/Table/RewardPopup.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/Format.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <string>

namespace
{
namespace C = ContentNames;
namespace N = UIAssetNames;

// Hands out the shared record itself, so a Flag set through it is seen by every cell that holds
// it. Null when there is no game data, no user or no record.
rt::Ref<SignInStateRecord> OwnSignIn()
{
    GameData* data = GameData::get_Instance().get();
    rt::Ref<SelfUserInfo> self = data ? data->get_SelfUser() : nullptr;
    return self ? self->SignInState : nullptr;
}

void SignInBox(const char* text)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ShowMessageBox(ScreenText(""), ScreenText(text), true, ScreenText("OK"), nullptr);
}

// The part of a cell of that name (its day button) and a child under it.
rt::Ref<OlvexEngine::GameObject> CellPart(const rt::Ref<OlvexEngine::GameObject>& cell, const char* name)
{
    // A missing parent gives null rather than an error, so lookups can be chained, as Start does
    // with today's cell, its button and the stamp.
    if (!Alive(cell.get()))
        return nullptr;
    rt::Ref<OlvexEngine::Transform> found = cell->get_transform()->Find(ScreenText(name));
    return Alive(found.get()) ? found->get_gameObject() : nullptr;
}

void ShowIcon(const rt::Ref<OlvexEngine::GameObject>& icon, const std::string& sprite)
{
    if (!Alive(icon.get()))
        return;
    icon->SetActive(true);
    Widgets().SetSpriteName(icon.get(), sprite);
}
} // namespace

// ---- [Panel] ----

OLX_REGISTER(SignInPanel, "", rt::kGameImageName)
{
    c.field("dayGrid", &SignInPanel::dayGrid, rt::Public);
    c.field("closeButton", &SignInPanel::closeButton, rt::Public);
    c.method("Start", &SignInPanel::Start);
    c.method("OnDestroy", &SignInPanel::OnDestroy);
}

void SignInPanel::Start()
{
    // One listener for the whole panel: the answer is handled once, not once per cell.
    replyListener = rt::Bind(this, &SignInPanel::OnNewSignReturn);
    NetEvents::SetNewSignReturn(replyListener.get());
    BuildDays();
}

// Removal needs the same handler object that was registered, which is why Start keeps it in a
// field.
void SignInPanel::OnDestroy()
{
    if (replyListener)
        NetEvents::RemoveNewSignReturn(replyListener.get());
    replyListener = nullptr;
}

void SignInPanel::BuildDays()
{
    // Hooked before the checks below, so the panel can be closed even when there is no record to
    // show.
    if (Alive(closeButton.get()))
        UIInputHook::GetOrAdd(closeButton)->clickHandler = rt::Bind(this, &SignInPanel::OnClose);
    rt::Ref<SignInStateRecord> state = OwnSignIn();
    if (!state || !state->DaysA || !Alive(dayGrid.get()))
        return;
    const int32_t days = state->DaysA->Length();
    LogLine("sign-in days " + std::to_string(days));
    try
    {
        rt::Ref<OlvexEngine::GameObject> prefab =
            OlvexEngine::Resources::Load<OlvexEngine::GameObject>(ScreenText(C::kSignInDayPrefab));
        for (int32_t day = 0; day < days; ++day)
        {
            // Cleared before each cell is made, so a cell that does not report itself is skipped
            // instead of the previous one being filled again.
            SignInDayItem::LastWoken = nullptr;
            UITools::InstantiateUnder(dayGrid, prefab);
            if (rt::Ref<SignInDayItem> cell = SignInDayItem::LastWoken)
                cell->Fill(day);
            // Laid out after each cell, not once at the end: if a later cell raises, those already
            // made are in place.
            if (rt::Ref<UIGridLayout> grid = dayGrid->GetComponent<UIGridLayout>())
            {
                grid->RequestReposition(true);
                grid->Relayout();
            }
        }
    }
    catch (rt::ManagedThrow&)
    {
        // A cell that cannot be made ends the list where it is.
    }
}

void SignInPanel::OnClose(rt::Ref<OlvexEngine::GameObject>)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ClosePanel(get_gameObject());
}

void SignInPanel::OnNewSignReturn(rt::Ref<CMD_GP_NewSignReturn> reply)
{
    // A refusal changes neither the record nor the run's flag, and the panel stays open.
    if (!reply->Flag)
    {
        SignInBox(kFailedText);
        return;
    }
    LogLine("signed in, reward kind " + std::to_string(reply->Value1));
    GameGlobals::SignedThisRun = true;
    rt::Ref<SignInStateRecord> state = OwnSignIn();
    if (!state)
        return;
    // The cells read this same record, so a further tap gets the already-signed message. Value1 is
    // not moved on here, which lets the code below still use it as today's index.
    state->Flag = true;
    // Value2 decides what is fetched again: 1 the prop box, 0 the user info, any other value
    // nothing.
    if (reply->Value2 == 1)
        GameData::QueryPropBox();
    else if (reply->Value2 == 0)
        GameData::RefreshUserInfo();
    rt::Ref<PanelManager> panels = PanelManager::get_Instance();
    if (panels)
        panels->ClosePanel(get_gameObject());
    const int32_t day = state->Value1;
    // An index outside the array gives a count of 0: with 7 entries, day 6 reads the last one and
    // day 7 gives 0.
    const int32_t count = state->DaysC && day >= 0 && day < state->DaysC->Length() ? (*state->DaysC)[day] : 0;
    if (panels)
        panels->OpenPanel(ScreenText(C::kRewardPopupPrefab));
    // Looked up only after OpenPanel, so that the popup just opened can be the one found.
    if (rt::Ref<RewardPopup> popup = RewardPopup::get_Instance())
        popup->Show(reply->Value1, count, reply->Value2);
}

// ---- [Day cell] ----

OLX_REGISTER(SignInDayItem, "", rt::kGameImageName)
{
    c.field("signedMark", &SignInDayItem::signedMark, rt::Public);
    c.field("itemIcons", &SignInDayItem::itemIcons, rt::Public);
    c.field("currencyIcons", &SignInDayItem::currencyIcons, rt::Public);
    c.field("dayTitleLabel", &SignInDayItem::dayTitleLabel, rt::Public);
    c.field("amountLabel", &SignInDayItem::amountLabel, rt::Public);
    c.field("dayButton", &SignInDayItem::dayButton, rt::Public);
    c.field("indexLabel", &SignInDayItem::indexLabel, rt::Public);
    c.field("memberExtra", &SignInDayItem::memberExtra, rt::Public);
    c.method("Awake", &SignInDayItem::Awake);
    c.method("Start", &SignInDayItem::Start);
}

// `day` counts from 0. The index label gets that same number, and OnSignClick parses it back to
// learn which cell was tapped, so the text must stay a plain number.
void SignInDayItem::Fill(int32_t day)
{
    if (Alive(indexLabel.get()))
        indexLabel->SetText(ScreenText(std::to_string(day)));
    status = OwnSignIn();
    if (!status)
        return;
    // Days before today's index count as signed: with Value1 at 3, cells 0, 1 and 2 get the mark
    // and lose their button, and cell 3 is today's.
    if (day < status->Value1)
    {
        if (Alive(signedMark.get()))
            signedMark->SetActive(true);
        if (Alive(dayButton.get()))
            dayButton->SetActive(false);
    }
    // Needs no null test: a record from OwnSignIn means that both the game data and the user
    // exist.
    rt::Ref<SelfUserInfo> self = GameData::get_Instance()->get_SelfUser();
    if (Alive(memberExtra.get()))
        memberExtra->SetActive(self->IsMember() || GameGlobals::MemberFlag);
    // The title counts from 1, so cell 0 asks for the word for 1.
    if (Alive(dayTitleLabel.get()))
        dayTitleLabel->SetText(
            ScreenText(GameUtil::LocalUtf8(kTitlePrefix) + rt::StringToUtf8(GameUtil::NumberWord(day + 1).get()) +
                       GameUtil::LocalUtf8(kTitleSuffix)));
    if (!status->DaysA || day >= status->DaysA->Length())
        return;
    // The three arrays run in parallel, one index per day. DaysA's length is the bound tested
    // above, so DaysB and DaysC must be at least as long.
    const int32_t kind = (*status->DaysA)[day];
    const int32_t flag = (*status->DaysB)[day];
    const int32_t count = (*status->DaysC)[day];
    if (flag == 1 && kind >= 1001 && kind <= 1005)
    {
        // Kinds 1001 to 1005 map to icon slots 0 to 4, so kind 1003 uses slot 2. A missing slot
        // skips only the icon; the amount is still written.
        if (itemIcons && kind - 1001 < itemIcons->Length())
            ShowIcon((*itemIcons)[kind - 1001], N::kPropPrefix + std::to_string(kind));
        if (Alive(amountLabel.get()))
            amountLabel->SetText(ScreenText(kAmountPrefix + std::to_string(count)));
    }
    else if (flag == 0)
        for (int32_t i = 0; i < 2; ++i)
        {
            // A kind that matches neither currency leaves the amount and the icons as they are.
            if (kind != kCurrencyKinds[i])
                continue;
            // The amount shown is count times kind. The count is widened to 64 bits first, so the
            // product cannot overflow 32 bits.
            if (Alive(amountLabel.get()))
                amountLabel->SetText(ScreenText(std::to_string(int64_t(count) * kind) + GameUtil::LocalUtf8(kUnitText)));
            if (currencyIcons && i < currencyIcons->Length())
                ShowIcon((*currencyIcons)[i], N::kRewardIconPrefix + std::to_string(kind));
        }
}

// Every filled cell runs this and looks up the same today's cell, so the changes made to it must
// stay harmless when repeated.
void SignInDayItem::Start()
{
    if (Alive(dayButton.get()))
        UIInputHook::GetOrAdd(dayButton)->clickHandler = rt::Bind(this, &SignInDayItem::OnSignClick);
    if (!status)
        return;
    LogLine("signed days " + std::to_string(status->Value1));
    rt::Ref<OlvexEngine::GameObject> today = FindTodayCell(status);
    rt::Ref<OlvexEngine::GameObject> todayButton = CellPart(today, C::kSignInDayButton);
    // OnNewSignReturn sets Flag but not Value1, so Fill alone would not mark today's cell after a
    // sign-in in this run. This shows its stamp and removes the hint.
    if (GameGlobals::SignedThisRun && todayButton)
    {
        if (rt::Ref<OlvexEngine::GameObject> stamp = CellPart(todayButton, C::kSignInStamp))
            if (!stamp->get_activeSelf())
                stamp->SetActive(true);
        if (rt::Ref<OlvexEngine::GameObject> hint = CellPart(todayButton, C::kSignInHint))
            hint->SetActive(false);
    }
    if (!status->Flag && todayButton)
    {
        LogLine("today is not signed yet");
        Widgets().SetSpriteName(todayButton.get(), N::kSignInHighlight);
    }
}

// Takes the child at position Value1, so the grid must hold the cells in day order from the first
// child, with nothing else before them. With 7 cells a Value1 of 7 gives null: there is no cell
// left to sign.
rt::Ref<OlvexEngine::GameObject> SignInDayItem::FindTodayCell(const rt::Ref<SignInStateRecord>& state)
{
    rt::Ref<OlvexEngine::GameObject> grid = OlvexEngine::GameObject::Find(ScreenText(C::kSignInDayGrid));
    if (!Alive(grid.get()) || !state)
        return nullptr;
    rt::Ref<OlvexEngine::Transform> t = grid->get_transform();
    if (state->Value1 < 0 || state->Value1 >= t->get_childCount())
        return nullptr;
    return t->GetChild(state->Value1)->get_gameObject();
}

void SignInDayItem::OnSignClick(rt::Ref<OlvexEngine::GameObject> clicked)
{
    // A cell that already shows its mark ignores the tap without a message.
    if (Alive(signedMark.get()) && signedMark->get_activeSelf())
        return;
    if (!status)
        return;
    if (status->Flag)
    {
        SignInBox(kAlreadySigned);
        return;
    }
    if (!FindTodayCell(status))
        return;
    // The index label is looked up by name under the tapped object, not through the indexLabel
    // field, so the prefab must keep it there.
    rt::Ref<OlvexEngine::GameObject> index = CellPart(clicked, C::kSignInIndexLabel);
    rt::Ref<UILabel> label = index ? index->GetComponent<UILabel>() : nullptr;
    if (!Alive(label.get()))
        return;
    int32_t day = -1;
    try
    {
        day = sys::Int32::Parse(label->GetText());
    }
    catch (rt::ManagedThrow&)
    {
        // Text that is not a number identifies no day, so the tap is dropped.
        return;
    }
    // Only today's cell may send: with Value1 at 3, just the cell labelled 3 gets past this line.
    if (day != status->Value1)
        return;
    rt::Ref<NetManager> net = NetManager::get_Instance();
    // The connection is asked for before the request goes out. Nothing in the record changes here;
    // that waits for the server's answer in OnNewSignReturn.
    if (net && !net->IsConnected())
        net->ConnectDefault();
    NetProtocol::SendSignIn();
}
