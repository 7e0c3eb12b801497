/*
 * Runs the client's side of a match: server messages enter through Dispatch, are decoded into
 * records and end as log lines, events, shared GameGlobals values or panels opened under the UI
 * root. A match state takes a detour: OnMatchState raises it as a network value, and the listener
 * added in Start brings it to OnStateValue on the live controller. A fee waits in pendingFee for
 * the player's confirmation, and a result waits in pendingResult until the waiting panel's Update,
 * which polls for it, gets it onto a result panel. The panels are reached through static instances
 * set in Awake, so a panel must be opened before it is asked for.
 */
#include "Game/Screens/Rooms/MatchController.h"

#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/NetMessageRouter.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/RoomRecords.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Rooms/RoomsBridge.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <string>

namespace
{
namespace C = ContentNames;

// Decodes a payload into a new record of type T. The handlers pass their payload on without
// checking it for null or length, so the bytes go through PadBytes with the record's own size
// before Deserialize reads them.
template <class T>
rt::Ref<T> DecodeMatch(rt::Ref<ByteArray> payload)
{
    rt::Ref<T> record = rt::New<T>();
    record->Deserialize(NetMessageRouter::PadBytes(payload, T::GetSize()));
    return record;
}

void MatchLog(const std::string& text)
{
    GameLog::Log(ScreenText(text));
}

// Cuts one fixed-width text out of a larger byte area: size bytes from offset are copied into an
// array of their own, so the conversion cannot run on into the neighbouring text.
rt::Ref<rt::String> MatchText(rt::Ref<ByteArray> area, int32_t offset, int32_t size)
{
    rt::Ref<ByteArray> bytes = rt::NewArray<uint8_t>(size);
    ByteUtil::SafeCopy(area, offset, bytes, 0, size);
    return GameUtil::BytesToText(bytes);
}

void DestroyNamed(const char* name)
{
    rt::Ref<OlvexEngine::GameObject> found = OlvexEngine::GameObject::Find(ScreenText(name));
    if (Alive(found.get()))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(found.get()));
}

// The loading scene is told its destination through NextSceneName, so the name must be set before
// the level is loaded. The connection is left alone; a caller that wants it closed does so first.
void LeaveToLoadingScene()
{
    GameGlobals::NextSceneName = ScreenText(C::kLobbyScene);
    Engine().LoadLevel(C::kLoadingScene);
}

// Unlike LeaveToLoadingScene, this closes the connection itself and loads the lobby scene
// directly, without the loading scene between.
void MatchLeave()
{
    if (rt::Ref<NetManager> net = NetManager::get_Instance())
        net->Disconnect();
    Engine().LoadLevel(C::kLobbyScene);
}
} // namespace

// ---- [Controller] ----

OLX_REGISTER(MatchController, "", rt::kGameImageName)
{
    c.method("Awake", &MatchController::Awake);
    c.method("Start", &MatchController::Start);
    c.method("OnDestroy", &MatchController::OnDestroy);
}

rt::Ref<MatchController> MatchController::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void MatchController::Awake()
{
    // The first live controller stays the instance. The bridge below is installed by every
    // controller that awakes, whether or not it became the instance.
    if (!Alive(Instance.get()))
        Instance = this;
    InstallRoomsBridge();
}

void MatchController::Start()
{
    // One listener for the process: it reaches whichever controller is the instance.
    if (StateListenerAdded)
        return;
    StateListenerAdded = true;
    // The listener captures no controller and looks up the instance for each value, so it can
    // outlive the controller that added it; with no live controller the value is dropped.
    NetEvents::AddNetValue(rt::MakeDelegate<void(int32_t)>([](int32_t value) {
        if (rt::Ref<MatchController> match = MatchController::get_Instance())
            match->OnStateValue(value);
    }));
}

void MatchController::OnDestroy()
{
    // Only the instance itself clears the entry; a duplicate that is destroyed must leave the live
    // controller in place.
    if (Instance.get() == this)
        Instance = nullptr;
}

void MatchController::Dispatch(uint16_t main, uint16_t sub, rt::Ref<ByteArray> payload)
{
    if (main == 401 && sub == 400)
        OnWaitNotice(payload);
    else if (main == 208 && sub == 406)
        OnMatchState(payload);
    else if (main != 209)
        return;
    switch (sub)
    {
    case 400: OnSignUpFee(payload); break;
    case 401: OnMatchCounts(payload); break;
    case 403: OnMatchMessage(payload); break;
    case 404: OnMatchScore(payload); break;
    case 405: OnMatchResult(payload); break;
    case 406: OnMatchState(payload); break;
    case 408: OnMatchInfo(payload); break;
    default: break;  // 402 and 407 carry nothing the client uses
    }
}

rt::Ref<OlvexEngine::GameObject> MatchController::OpenUnderRoot(const char* prefab)
{
    rt::Ref<OlvexEngine::GameObject> root = OlvexEngine::GameObject::Find(ScreenText(C::kUIRoot));
    rt::Ref<OlvexEngine::GameObject> shape = OlvexEngine::Resources::Load<OlvexEngine::GameObject>(ScreenText(prefab));
    // Both the root and the prefab are needed; without either one the failure is logged and null
    // returned, and callers then find no panel instance to fill.
    if (!Alive(root.get()) || !shape)
    {
        LogLine(std::string("match: cannot open ") + prefab);
        return nullptr;
    }
    return UITools::InstantiateUnder(root, shape);
}

void MatchController::OnWaitNotice(rt::Ref<ByteArray> payload)
{
    if (!payload || payload->Length() == 0)
        return;
    const uint8_t first = (*payload)[0];
    LogLine("match wait notice " + std::to_string(first));
    // Only a first byte of 0 opens the waiting panel; other values are just logged.
    if (first != 0)
        return;
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->HideWaitingIndicator();
    OpenUnderRoot(kWaitPanelPrefab);
    // Setting the text after the panel is opened is early enough, because the waiting panel reads
    // it anew in each Update.
    GameGlobals::PlazaNoticeText = ScreenText(kWaitNotice);
}

void MatchController::OnSignUpFee(rt::Ref<ByteArray> payload)
{
    MatchLog("match fee payload " + std::to_string(payload ? payload->Length() : 0));
    rt::Ref<MatchRecord400> record = DecodeMatch<MatchRecord400>(payload);
    // Stored before any of the early returns, since the result panel's play-again compares the
    // player's score with this value even when no box was shown.
    GameGlobals::MatchFee = int32_t(record->Value);
    GameData* data = GameData::get_Instance().get();
    if (!data || !data->RoomUsers)
        return;
    // The seat from an earlier table is forgotten before a new sign-up.
    data->RoomUsers->OwnTable = kNoSeat;
    data->RoomUsers->OwnChair = kNoSeat;
    // ConfirmSignUp has no fee parameter and reads it from here, so it must be set before the box
    // is shown. A newer fee message replaces it.
    pendingFee = record;
    if (!MatchResultPanel::get_Instance())
    {
        // The result panel's play-again checks the score itself.
        rt::Ref<GameFlowController> flow = GameFlowController::get_Instance();
        if (!flow || !flow->CheckEntryScore(record->Value))
            return;
    }
    // The fee is sent back only from the box's confirm handler; the other button has no handler,
    // so declining sends nothing from here.
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ShowConfirmBox(ScreenText(kFeeTitle),
                               ScreenText(kFeePrefix + std::to_string(record->Value) + kFeeSuffix),
                               rt::Bind(this, &MatchController::ConfirmSignUp), nullptr);
}

void MatchController::ConfirmSignUp(rt::Ref<OlvexEngine::GameObject>)
{
    if (!pendingFee)
        return;
    LogLine("match sign-up " + std::to_string(pendingFee->Value));
    // The confirm box is closed before the answer goes out, and also when there is no network
    // manager to send it.
    PanelManager::CloseOverlayB();
    // A fresh record each time: a record's writer keeps what it wrote.
    rt::Ref<MatchRecord400> sent = rt::New<MatchRecord400>();
    sent->Value = pendingFee->Value;
    if (rt::Ref<NetManager> net = NetManager::get_Instance())
        net->Send(209, 400, sent->Serialize(), true);
}

void MatchController::OnMatchCounts(rt::Ref<ByteArray> payload)
{
    rt::Ref<MatchRecord401> record = DecodeMatch<MatchRecord401>(payload);
    MatchLog("match counts " + std::to_string(record->Value0) + " " + std::to_string(record->Value1) + " " +
             std::to_string(record->Value2));
}

void MatchController::OnMatchMessage(rt::Ref<ByteArray> payload)
{
    rt::Ref<MatchRecord403> record = DecodeMatch<MatchRecord403>(payload);
    MatchLog("match message " + rt::StringToUtf8(GameUtil::BytesToText(record->Text)) + " " +
             std::to_string(record->Value));
}

void MatchController::OnMatchScore(rt::Ref<ByteArray> payload)
{
    rt::Ref<MatchRecord404> record = DecodeMatch<MatchRecord404>(payload);
    MatchLog("match score " + std::to_string(record->Value) + " " + rt::StringToUtf8(GameUtil::BytesToText(record->Text)));
}

// A result is both kept and announced: a nonzero Value0 waits for the waiting panel to show it,
// while listeners of the event get every result, those with 0 included.
void MatchController::OnMatchResult(rt::Ref<ByteArray> payload)
{
    LogLine("match result payload " + std::to_string(payload ? payload->Length() : 0));
    rt::Ref<CMD_GR_MatchResult2> record = DecodeMatch<CMD_GR_MatchResult2>(payload);
    LogLine("match result " + std::to_string(record->Value0) + " " + std::to_string(record->Value1) + " " +
            std::to_string(record->Value2) + " " + std::to_string(record->Value3));
    // A newer nonzero result replaces one not shown yet; a result with 0 leaves the kept one as it
    // is.
    if (record->Value0 != 0)
        pendingResult = record;
    NetEvents::RaiseMatchResult(record);
}

// Called from the waiting panel's Update, so it must be cheap to repeat and may simply return when
// it cannot show the result yet.
void MatchController::TryShowPendingResult()
{
    if (!pendingResult)
        return;
    // While a result panel is still in the scene the new result stays pending, and a later call
    // tries again once that panel is gone.
    for (const std::string& name : kResultPanelNames)
        if (Alive(OlvexEngine::GameObject::Find(ScreenText(name)).get()))
            return;
    // Value0 of 1 takes the first prefab and any other kept value the second: 1 gives index 0,
    // while 2 and 3 both give index 1.
    OpenUnderRoot(kResultPrefabs[pendingResult->Value0 == 1 ? 0 : 1]);
    if (rt::Ref<MatchResultPanel> panel = MatchResultPanel::get_Instance())
    {
        // The result is let go only after a panel has taken it; if none came up it stays pending
        // for the next call.
        panel->ShowResult(pendingResult);
        pendingResult = nullptr;
    }
}

void MatchController::OnMatchState(rt::Ref<ByteArray> payload)
{
    if (!payload || payload->Length() == 0)
        return;
    // The bytes are joined without separators, for the log only: 1, 0 and 12 read as "1012".
    std::string digits;
    for (int32_t i = 0; i < payload->Length(); ++i)
        digits += std::to_string((*payload)[i]);
    MatchLog("match state " + digits);
    // Only the first byte is the state. It is raised as an event instead of being handled here, so
    // other listeners of network values get it as well.
    NetEvents::RaiseNetValue(int32_t((*payload)[0]));
}

void MatchController::OnStateValue(int32_t value)
{
    LogLine("match state value " + std::to_string(value));
    // These three states only leave a log line; of the values handled here, 1 alone changes what
    // is on screen.
    if (value == 0 || value == 2 || value == 3)
    {
        LogLine(value == 0 ? "match signed up" : value == 2 ? "match started" : "match ended");
        return;
    }
    if (value != 1)
        return;
    LogLine("match waiting");
    // The waiting panel is opened here only for server type 16; the clearing away below happens
    // for every type.
    if (GameGlobals::ServerType == 16)
        OpenUnderRoot(kWaitPanelPrefab);
    // Panels of the previous round are removed by name, each at most one object per call, and
    // names not found are passed over.
    for (const std::string& name : {kOtherPanelName, kScorePanelName, kResultPanelNames[0], kResultPanelNames[1]})
        DestroyNamed(name.c_str());
}

void MatchController::OnMatchInfo(rt::Ref<ByteArray> payload)
{
    LogLine("match info payload " + std::to_string(payload ? payload->Length() : 0));
    rt::Ref<MatchRecord408> record = DecodeMatch<MatchRecord408>(payload);
    rt::Ref<rt::String> texts[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        // Title holds four names of 16 bytes and Text four texts of 64 bytes, side by side. For i
        // = 2 the name is bytes 32 to 47 and the text bytes 128 to 191. The names go only to the
        // log; the panel gets the texts.
        rt::Ref<rt::String> name = MatchText(record->Title, 16 * i, 16);
        texts[i] = MatchText(record->Text, 64 * i, 64);
        LogLine("match info " + rt::StringToUtf8(name) + " " + rt::StringToUtf8(texts[i]));
    }
    OpenUnderRoot(kInfoPanelPrefab);
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->HideWaitingIndicator();
    // The panel is looked up after opening, and when none came up the texts are dropped, having
    // been logged already.
    if (rt::Ref<MatchInfoPanel> panel = MatchInfoPanel::get_Instance())
        panel->SetTexts(texts[0], texts[1], texts[2], texts[3]);
}

// Shared by the three ways back to the lobby. The follow-up is delayed by kFollowUpDelay because
// the scene change has only just been asked for, and it runs as a coroutine of this controller.
void MatchController::LeaveFor(rt::Ref<GameCallback> followUp)
{
    if (rt::Ref<NetManager> net = NetManager::get_Instance())
        net->Disconnect();
    LeaveToLoadingScene();
    StartCoroutine(GameUtil::DelayedCall(followUp, kFollowUpDelay));
}

void MatchController::BackToLobby()
{
    LeaveFor(rt::Bind(this, &MatchController::CloseOverlay));
}

void MatchController::BackToLobbyAgain()
{
    LeaveFor(rt::Bind(this, &MatchController::CloseOverlay));
}

void MatchController::BackToLobbyThenPopup()
{
    LeaveFor(rt::Bind(this, &MatchController::OpenPopupA));
}

void MatchController::CloseOverlay()
{
    PanelManager::CloseOverlayB();
}

void MatchController::OpenPopupA()
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->OpenPopupPanel(ScreenText(kPopupA));
}

void MatchController::OpenPopupB()
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->OpenPopupPanel(ScreenText(kPopupB));
}

// ---- [Info panel] ----

OLX_REGISTER(MatchInfoPanel, "", rt::kGameImageName)
{
    c.field("labels", &MatchInfoPanel::labels, rt::Public);
    c.field("pageOne", &MatchInfoPanel::pageOne, rt::Public);
    c.field("pageTwo", &MatchInfoPanel::pageTwo, rt::Public);
    c.field("leaveButton", &MatchInfoPanel::leaveButton, rt::Public);
    c.field("signUpButton", &MatchInfoPanel::signUpButton, rt::Public);
    c.field("tabOne", &MatchInfoPanel::tabOne, rt::Public);
    c.field("tabTwo", &MatchInfoPanel::tabTwo, rt::Public);
    c.method("Awake", &MatchInfoPanel::Awake);
    c.method("Start", &MatchInfoPanel::Start);
}

rt::Ref<MatchInfoPanel> MatchInfoPanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void MatchInfoPanel::Awake()
{
    if (!Alive(Instance.get()))
        Instance = this;
    // SetTexts writes into this array without a check, so it must exist from Awake on; until then
    // its entries are empty texts, not null.
    texts = rt::NewArray<rt::Ref<rt::String>>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*texts)[i] = ScreenText("");
}

void MatchInfoPanel::Start()
{
    if (Alive(leaveButton.get()))
        UIInputHook::GetOrAdd(leaveButton)->clickHandler = rt::Bind(this, &MatchInfoPanel::OnLeave);
    if (Alive(signUpButton.get()))
        UIInputHook::GetOrAdd(signUpButton)->clickHandler = rt::Bind(this, &MatchInfoPanel::OnSignUp);
    // Both tabs share one handler, which tells them apart by the object clicked.
    for (const rt::Ref<GameObject>& tab : {tabOne, tabTwo})
        if (Alive(tab.get()))
            UIInputHook::GetOrAdd(tab)->clickHandler = rt::Bind(this, &MatchInfoPanel::OnTab);
}

void MatchInfoPanel::SetTexts(rt::Ref<rt::String> t0, rt::Ref<rt::String> t1, rt::Ref<rt::String> t2,
                              rt::Ref<rt::String> t3)
{
    (*texts)[0] = t0;
    (*texts)[1] = t1;
    (*texts)[2] = t2;
    (*texts)[3] = t3;
    // The eight labels repeat the four texts in their own order: label 0 and label 4 both show t3,
    // label 3 shows t0, and labels 1, 5 and 6 show t1. The array above keeps the texts in their
    // original order.
    const rt::Ref<rt::String> order[8] = {t3, t1, t2, t0, t3, t1, t1, t2};
    for (int32_t i = 0; i < 8; ++i)
    {
        // The labels array may be shorter than eight. With three labels, t3, t1 and t2 are shown
        // and the filling ends at i = 3.
        if (!labels || i >= labels->Length() || !Alive((*labels)[i].get()))
            return;  // a missing label ends the filling
        (*labels)[i]->SetText(order[i]);
    }
}

// Page 1 is pageOne and any other number is pageTwo. The tab left visible is the one leading to
// the other page: showing page 1 hides tabOne and shows tabTwo.
void MatchInfoPanel::ShowPage(int32_t page)
{
    // All four objects are required, so that a page is not hidden without the other one taking its
    // place.
    if (!Alive(pageOne.get()) || !Alive(pageTwo.get()) || !Alive(tabOne.get()) || !Alive(tabTwo.get()))
        return;
    pageOne->SetActive(page == 1);
    tabTwo->SetActive(page == 1);
    pageTwo->SetActive(page != 1);
    tabOne->SetActive(page != 1);
}

void MatchInfoPanel::OnTab(rt::Ref<GameObject> clicked)
{
    ShowPage(clicked.get() == tabOne.get() ? 1 : 2);
}

void MatchInfoPanel::OnLeave(rt::Ref<GameObject>)
{
    // Leaving from this panel ends the connection but loads no scene; only the panel closes.
    if (rt::Ref<NetManager> net = NetManager::get_Instance())
        net->Disconnect();
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ClosePanel(get_gameObject());
}

void MatchInfoPanel::OnSignUp(rt::Ref<GameObject>)
{
    NetProtocol::SendSeatRequest();
}

// ---- [Waiting panel] ----

OLX_REGISTER(MatchWaitPanel, "", rt::kGameImageName)
{
    c.field("noticeLabel", &MatchWaitPanel::noticeLabel, rt::Public);
    c.field("leaveButton", &MatchWaitPanel::leaveButton, rt::Public);
    c.method("Awake", &MatchWaitPanel::Awake);
    c.method("Start", &MatchWaitPanel::Start);
    c.method("Update", &MatchWaitPanel::Update);
}

rt::Ref<MatchWaitPanel> MatchWaitPanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void MatchWaitPanel::Awake()
{
    if (!Alive(Instance.get()))
        Instance = this;
}

void MatchWaitPanel::Start()
{
    if (Alive(leaveButton.get()))
        UIInputHook::GetOrAdd(leaveButton)->clickHandler = rt::Bind(this, &MatchWaitPanel::OnLeave);
}

void MatchWaitPanel::Update()
{
    // Written every frame, so a notice changed by other code appears without telling this panel.
    // Server type 4 has its fixed text; for the others a notice not set yet shows as empty.
    if (Alive(noticeLabel.get()))
        noticeLabel->SetText(GameGlobals::ServerType == 4
                                 ? ScreenText(kQuickMatchText)
                                 : (GameGlobals::PlazaNoticeText ? GameGlobals::PlazaNoticeText : ScreenText("")));
    // Polling here means a result that arrives during the wait is shown at the next frame in which
    // no result panel is in the way.
    if (rt::Ref<MatchController> match = MatchController::get_Instance())
        match->TryShowPendingResult();
}

void MatchWaitPanel::OnLeave(rt::Ref<GameObject>)
{
    // Nothing is left until the player confirms; declining has no handler and the wait goes on.
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ShowConfirmBox(ScreenText(kLeaveTitle), ScreenText(kLeaveQuestion),
                               rt::Bind(this, &MatchWaitPanel::Leave), nullptr);
}

void MatchWaitPanel::Leave(rt::Ref<GameObject>)
{
    MatchLeave();
}

// ---- [Result panel] ----

OLX_REGISTER(MatchResultPanel, "", rt::kGameImageName)
{
    c.field("numberLabel", &MatchResultPanel::numberLabel, rt::Public);
    c.field("picture", &MatchResultPanel::picture, rt::Public);
    c.field("closeButton", &MatchResultPanel::closeButton, rt::Public);
    c.field("againButton", &MatchResultPanel::againButton, rt::Public);
    c.field("leaveButton", &MatchResultPanel::leaveButton, rt::Public);
    c.method("Awake", &MatchResultPanel::Awake);
    c.method("Start", &MatchResultPanel::Start);
}

rt::Ref<MatchResultPanel> MatchResultPanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void MatchResultPanel::Awake()
{
    if (!Alive(Instance.get()))
        Instance = this;
}

void MatchResultPanel::Start()
{
    // Replaces the shared notice, so a waiting panel shows this text from now on, except for
    // server type 4.
    GameGlobals::PlazaNoticeText = ScreenText(kNotice);
    // The player's data is refreshed because OnAgain decides by the score in it.
    if (GameData* data = GameData::get_Instance().get())
        data->RefreshSelfUser();
    if (Alive(closeButton.get()))
        UIInputHook::GetOrAdd(closeButton)->clickHandler = rt::Bind(this, &MatchResultPanel::OnClose);
    if (Alive(againButton.get()))
        UIInputHook::GetOrAdd(againButton)->clickHandler = rt::Bind(this, &MatchResultPanel::OnAgain);
    if (Alive(leaveButton.get()))
        UIInputHook::GetOrAdd(leaveButton)->clickHandler = rt::Bind(this, &MatchResultPanel::Leave);
}

void MatchResultPanel::ShowResult(rt::Ref<CMD_GR_MatchResult2> result)
{
    LogLine("match result shown " + std::to_string(result->Value0));
    // Value0 picks the form: 1 writes Value2 as a number, 2 and 3 choose a picture, and other
    // values leave the panel as the prefab made it.
    if (result->Value0 == 1)
    {
        if (Alive(numberLabel.get()))
            numberLabel->SetText(ScreenText(std::to_string(result->Value2)));
        return;
    }
    if (result->Value0 != 2 && result->Value0 != 3)
        return;
    // The sprite name is a prefix with a random number behind it, so the same kind of result can
    // show different pictures; the number says nothing about the result.
    const std::string name = std::string(result->Value0 == 2 ? kPrizePrefix : kTrophyPrefix) +
                             std::to_string(OlvexEngine::Random::Range(0, 2));
    if (Alive(picture.get()))
        if (rt::Ref<UIAtlasSprite> sprite = picture->GetComponent<UIAtlasSprite>())
            sprite->SetSpriteName(ScreenText(name));
}

void MatchResultPanel::OnClose(rt::Ref<GameObject>)
{
    // Closes the panel alone; the connection and the scene stay as they are.
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(get_gameObject().get()));
}

void MatchResultPanel::OnAgain(rt::Ref<GameObject>)
{
    GameData* data = GameData::get_Instance().get();
    // A score equal to the fee is enough: with a fee of 500, 500 passes and 499 does not. Missing
    // player data counts as too low a score.
    if (data && data->SelfUser && data->SelfUser->Score >= GameGlobals::MatchFee)
    {
        NetProtocol::SendSeatRequest();
        return;
    }
    // Both of the box's buttons lead to Leave, so with too low a score either answer ends in the
    // lobby.
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ShowConfirmBox(ScreenText(kLowScoreTitle), ScreenText(kLowScore),
                               rt::Bind(this, &MatchResultPanel::Leave), rt::Bind(this, &MatchResultPanel::Leave));
}

void MatchResultPanel::Leave(rt::Ref<GameObject>)
{
    // The server is told with an empty message and the connection is not closed here, unlike
    // MatchLeave. The message is sent before the scene change is asked for.
    if (rt::Ref<NetManager> net = NetManager::get_Instance())
        net->SendEmpty(202, 104, true);
    LeaveToLoadingScene();
}
