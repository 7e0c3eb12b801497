/*
 * Runs the bar at the top of a room screen and the buttons that choose how to play. The bar
 * refreshes its labels from shared state every frame and asks the player about leaving, either on
 * a click or once after a delay; both questions lead to the same Leave. A mode button records its
 * mode globally, then opens a main view or joins a random room through QuickJoin.
 */
#include "Game/Screens/Rooms/RoomHeader.h"

#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Rooms/RoomLists.h"
#include "Game/Screens/Rooms/RoomsBridge.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

OLX_REGISTER(RoomHeaderBar, "", rt::kGameImageName)
{
    c.field("leaveButton", &RoomHeaderBar::leaveButton, rt::Public);
    c.field("noticeLabel", &RoomHeaderBar::noticeLabel, rt::Public);
    c.field("countLabel", &RoomHeaderBar::countLabel, rt::Public);
    c.method("Awake", &RoomHeaderBar::Awake);
    c.method("Start", &RoomHeaderBar::Start);
    c.method("Update", &RoomHeaderBar::Update);
}

rt::Ref<RoomHeaderBar> RoomHeaderBar::get_Instance()
{
    // Instance may still refer to a bar destroyed with its scene; callers get null in that case.
    return Alive(Instance.get()) ? Instance : nullptr;
}

void RoomHeaderBar::Awake()
{
    // The first living bar keeps the role; a later one takes over only once that bar is gone.
    if (!Alive(Instance.get()))
        Instance = this;
    InstallRoomsBridge();
}

void RoomHeaderBar::Start()
{
    if (Alive(leaveButton.get()))
        UIInputHook::GetOrAdd(leaveButton)->clickHandler = rt::Bind(this, &RoomHeaderBar::OnLeaveClick);
    // The coroutine ends with the bar, so a bar gone before the time asks nothing.
    StartCoroutine(GameUtil::DelayedCall(rt::Bind(this, &RoomHeaderBar::OnTimeout), kPromptSeconds));
    // A player put out of the table by its ready countdown learns why on the screen he lands on.
    if (GameGlobals::ReadyClockRanOut)
    {
        // The flag is cleared before the box is shown, so the reason appears once and does not
        // return when the next bar starts.
        GameGlobals::ReadyClockRanOut = false;
        if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
            panels->ShowMessageBox(ScreenText(kTitle), ScreenText(kReadyTimeoutText), true, ScreenText("OK"), nullptr);
    }
}

void RoomHeaderBar::Update()
{
    // The notice is polled, so a changed text shows on the next frame, and a null one blanks the
    // label.
    if (Alive(noticeLabel.get()))
        noticeLabel->SetText(GameGlobals::PlazaNoticeText ? GameGlobals::PlazaNoticeText : ScreenText(""));
    GameData* data = GameData::get_Instance().get();
    // Without a player directory the label keeps its last count instead of dropping to 0.
    if (Alive(countLabel.get()) && data && data->Players)
        countLabel->SetText(ScreenText(std::to_string(data->Players->get_Count())));
}

void RoomHeaderBar::OnLeaveClick(rt::Ref<GameObject>)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ShowConfirmBox(ScreenText(kTitle), ScreenText(kLeaveQuestion), rt::Bind(this, &RoomHeaderBar::Leave),
                               nullptr);
}

void RoomHeaderBar::OnTimeout()
{
    // The coroutine is started once, in Start, so a player who declines is not asked again by this
    // bar.
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ShowConfirmBox(ScreenText(kTitle), ScreenText(kTimeoutQuestion), rt::Bind(this, &RoomHeaderBar::Leave),
                               nullptr);
}

void RoomHeaderBar::Leave(rt::Ref<GameObject>)
{
    // The connection is closed before the lobby scene loads, so the room session does not carry
    // over into it.
    if (rt::Ref<NetManager> net = NetManager::get_Instance())
        net->Disconnect();
    Engine().LoadLevel(ContentNames::kLobbyScene);
}

// ---- [Room mode button] ----

OLX_REGISTER(RoomModeButton, "", rt::kGameImageName)
{
    c.field("mode", &RoomModeButton::mode, rt::Public);
    c.method("Start", &RoomModeButton::Start);
}

void RoomModeButton::Start()
{
    UIInputHook::GetOrAdd(get_gameObject())->clickHandler = rt::Bind(this, &RoomModeButton::OnClick);
}

void RoomModeButton::OnClick(rt::Ref<OlvexEngine::GameObject>)
{
    // The mode is stored before the branch, so both the main view and the quick join run with it
    // already set.
    GameGlobals::ServerType = mode;
    if (rt::Ref<GameFlowController> flow = GameFlowController::get_Instance())
        flow->EntryServerType = mode;
    if (mode == 4)
    {
        if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
            panels->ShowMainView(4);
        GameGlobals::SetMainViewLevel(4);
        return;
    }
    QuickJoin();
}

void RoomModeButton::QuickJoin()
{
    rt::Ref<PanelManager> panels = PanelManager::get_Instance();
    if (panels)
        panels->ShowWaitingIndicator(kWaitSeconds);
    rt::Ref<GameFlowController::ServerList> servers = GameFlowController::GetServerList(2, kGameId);
    // Leaving here on an empty list also keeps the random pick below from running with a count of
    // 0. The waiting indicator is taken down first so that it does not stay up behind the message.
    if (!servers || servers->get_Count() == 0)
    {
        if (panels)
        {
            panels->HideWaitingIndicator();
            panels->ShowMessageBox(ScreenText(kTitle), ScreenText(kNoRoom), true, ScreenText("OK"), nullptr);
        }
        return;
    }
    // The count is the upper bound: with three rooms the pick is 0, 1 or 2, which get_Item can
    // take directly.
    const int32_t index = OlvexEngine::Random::Range(0, servers->get_Count());
    LogLine("quick join room " + std::to_string(index));
    rt::Ref<GameServerEntry> server = servers->get_Item(index);
    rt::Ref<GameFlowController> flow = GameFlowController::get_Instance();
    // The score is checked before the disconnect, so a refused entry leaves the current connection
    // and the player directory untouched.
    if (!flow || !flow->CheckEntryScore(server->MinScore))
        return;
    rt::Ref<NetManager> net = NetManager::get_Instance();
    if (!net)
        return;
    net->Disconnect();
    GameData* data = GameData::get_Instance().get();
    // Players of the previous room are dropped before the new connection starts, so they do not
    // mix with those the new room reports. KeepPlayersOnEntry skips this.
    if (data && data->Players && !GameGlobals::KeepPlayersOnEntry)
        data->Players->Clear();
    ConnectToRoom(net, server, kGameId);
}
