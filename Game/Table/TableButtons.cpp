// The player's buttons at the table (play, auto-play, ready, leave), the table's UI events that the
// popups, card views and result panels raise, and the ways out of the table: the confirmed leave
// during a game (probe, then the room three seconds later), leaving an idle table and leaving the
// seat. What differs between the controllers is their `TableButtonPolicy` row.
#include <string>

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableLife.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Handle.h"

namespace
{
const TableButtonPolicy& ButtonsOf(const TableController& table)
{
    return LifePolicyOf(table.Policy().letter).buttons;
}

void ShowButtonPart(const rt::Ref<OlvexEngine::GameObject>& go, bool shown)
{
    if (Alive(go))
        go->SetActive(shown);
}

void LoadRoomThroughLoading()
{
    GameGlobals::NextSceneName = table_life::Text(ContentNames::kRoomScene);
    Engine().LoadLevel(ContentNames::kLoadingScene);
}
}  // namespace

void TableController::OnPlayClick(rt::Ref<GameObject>)
{
    if (!ownTurn || !Alive(selectedCard))
        return;
    rt::Ref<HandCardView> view = selectedCard->GetComponent<HandCardView>();
    if (!view)
        return;
    const int32_t code = view->GetCode();
    const TableButtonPolicy& buttons = ButtonsOf(*this);
    if (code == buttons.unplayableCode)
        return;
    if (buttons.playHidesButton)
        ShowButtonPart(playButton, false);
    SendPlayCard(code);
}

void TableController::OnAutoPlayClick(rt::Ref<GameObject>)
{
    ShowButtonPart(autoPlayPanel, true);
    if (ButtonsOf(*this).serverAutoPlay)
        SendAutoPlay(true);
    else
        autoPlay = true;
    ShowButtonPart(menuPanel, false);
}

void TableController::OnAutoPlayCancelClick(rt::Ref<GameObject>)
{
    if (!ButtonsOf(*this).serverAutoPlay)
    {
        CancelAutoPlay();
        return;
    }
    ShowButtonPart(autoPlayPanel, false);
    SendAutoPlay(false);
}

void TableController::OnReadyClick(rt::Ref<GameObject>)
{
    HandlePopupClosed();
}

void TableController::OnLeaveClick(rt::Ref<GameObject>)
{
    const TableLifePolicy& life = LifePolicyOf(Policy().letter);
    if (life.buttons.leaveMarksLeftTable)
        GameGlobals::LeftTable = true;
    if (gameStatus != 0 && !(life.changeAllowedMidGame && changeTableAllowed))
    {
        ShowLeaveBox();
        return;
    }
    if (life.buttons.leavesByMatchRoute)
    {
        BeginLeave();
        return;
    }
    if (life.buttons.idleLeaveResetsChanges)
    {
        SendStandUp();
        GameGlobals::TableChangeCount = 0;
        GameGlobals::TableChangeReady = true;
    }
    else
    {
        LeaveSeat();
    }
    LoadRoomThroughLoading();
}

void TableController::OnAvatarClick(rt::Ref<GameObject> clicked)
{
    if (gameStatus != 102 || !Alive(clicked))
        return;
    const OlvexEngine::Vector3 at = clicked->get_transform()->get_position();
    GameGlobals::PropTargetPosition[0] = at.x;
    GameGlobals::PropTargetPosition[1] = at.y;
    GameGlobals::PropTargetPosition[2] = at.z;
    rt::Ref<GamePlayer> player;
    if (clicked.get() == ownAvatarButton.get())
    {
        if (roomUsers)
            roomUsers->BySeat->TryGetValue(uint16_t(OwnSeat()), player);
    }
    else if (clicked.get() == avatarButtonA.get())
    {
        player = playerInfoA;
        GameGlobals::PlayerInfoSlot = 0;
    }
    else if (clicked.get() == avatarButtonB.get())
    {
        player = playerInfoB;
        GameGlobals::PlayerInfoSlot = 1;
    }
    // One panel at a time; and an avatar with nobody behind it has nothing to show.
    if (!player || Alive(GameObject::Find(table_life::Text(ContentNames::InstanceName(kPlayerInfoName)))))
        return;
    SeatWidgets().ShowPlayerInfo(player.get());
}

void TableController::ShowLeaveBox()
{
    rt::Handle<TableController> self(this);
    Screens().ShowConfirmBox("", kLeaveQuestion,
                             [self] {
                                 // The box goes with the answer: the table plays on until the
                                 // room comes, and the box would stand over it meanwhile.
                                 Screens().ClosePopup();
                                 if (Alive(rt::Ref<TableController>(self.get())))
                                     self.get()->ConfirmLeave();
                             },
                             {});
}

void TableController::ReturnToRoomList()
{
    leavePending = false;
    if (ButtonsOf(*this).leavesByMatchRoute)
        if (rt::Ref<NetManager> net = NetManager::get_Instance())
            net->Disconnect();
    GameGlobals::LeftTable = true;
    LoadRoomThroughLoading();
}

void TableController::HandleHeartbeatReply()
{
    // Replies to the network manager's own keep-alive arrive here too; only the probe of a
    // confirmed leave may move the player.
    if (!leavePending)
        return;
    leavePending = false;
    GameLog::Log(table_life::Text(kProbeReplyLog));
    if (ButtonsOf(*this).leavesByMatchRoute)
        BeginLeave();
    else
        LeaveSeat();
}

void TableController::LeaveSeat()
{
    if (Policy().readyClockLoadsLeaveScene)
    {
        SendStandUp();
        Engine().LoadLevel(ContentNames::kMatchRoomScene);
        return;
    }
    if (gameStatus != 0)
        SendLeaveTable();
    else
        SendStandUp();
    GameGlobals::LeftTable = true;
}

void TableController::BeginLeave()
{
    SendLeaveTable();
    Invoke(table_life::Text(kBeginLeaveMethod), kBeginLeaveDelay);
}

void TableController::OpenMatchRoom()
{
    Engine().LoadLevel(ContentNames::kMatchRoomScene);
}

void TableController::HandleTableUi0()
{
    const int32_t flags = pendingActionFlags;
    if (flags == 0)
        SendEmptyPlayAnswer();
    else if ((flags & 7) != 0)
        OpenUpgradePopup(flags, int32_t(pendingActionCard));
    else if ((flags & 0x30) != 0)
        OfferGroupChoices();
}

void TableController::HandleTableUi1(int32_t code)
{
    SendPlayCard(code);
}

void TableController::HandleTableUi3()
{
    if (!resultShown)
        ResetTable();
}

void TableController::RunTableUiStep(int32_t event)
{
    switch (ButtonsOf(*this).ui[event - 4])
    {
    case TableUiStep::LeaveSeat: LeaveSeat(); break;
    case TableUiStep::ChangeTableClick: OnChangeTableClick(nullptr); break;
    case TableUiStep::ChangeTableNow:
        GameGlobals::ChangingTable = true;
        StartCoroutine(ChangeTableRoutine());
        break;
    case TableUiStep::None: break;
    }
}

void TableController::HandleTableUi4()
{
    RunTableUiStep(4);
}

void TableController::HandleTableUi5()
{
    RunTableUiStep(5);
}

void TableController::HandleTableUi6()
{
    RunTableUiStep(6);
}

void TableController::HandlePopupClosed()
{
    if (!ButtonsOf(*this).readyOnlyInMatchMode || GameGlobals::ServerType == 4)
        SendReady();
    gameStatus = 0;
    ClearTable();
    StopSeatCountdown(roomUsers->OwnChair);
    playersAtStart->Clear();
}

void TableController::StopOwnClockQuietly()
{
    // The answer's sender (a popup's button) must not fail because the table cannot find the own
    // clock, as at a table scene opened without a seated game.
    try
    {
        StopSeatCountdown(roomUsers->OwnChair);
    }
    catch (rt::ManagedThrow&)
    {
    }
}

void TableController::HandleTableIntPair(int32_t, int32_t)
{
    StopOwnClockQuietly();
}

void TableController::HandleTableRequest(int32_t kind, int32_t)
{
    if (kind == 0)
        SetTurnHint(true);
    StopOwnClockQuietly();
}
