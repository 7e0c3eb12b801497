// The table's actions that wait before they finish, as coroutines of the controller (they end
// with it): the delayed release of a departed player's seat (A), the change of table and the room
// switch to the kind-3001 room (B, C, D); the change-table click that starts the change, and the
// scene component that starts the room switch.
#include <string>

#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/NetProtocol.h"
#include "Game/App/ReliefPanel.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableLife.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(RoomSwitchLauncher, "", rt::kGameImageName)
{
    c.field("gameKind", &RoomSwitchLauncher::gameKind, rt::Public);
    c.method("Start", &RoomSwitchLauncher::Start);
}

namespace
{
namespace C = ContentNames;

// The change and the switch go on to the scene the game flow returns to from a table, through the
// loading scene.
void LoadReturnThroughLoading()
{
    GameGlobals::NextSceneName = table_life::Text(C::kLobbyScene);
    Engine().LoadLevel(C::kLoadingScene);
}

rt::Ref<NetManager> CoroutineNet()
{
    rt::Ref<NetManager> net = NetManager::get_Instance();
    if (!net)
        rt::ThrowNullReference();
    return net;
}

void ShowTableBox(const char* text)
{
    Screens().ShowMessageBox("", text, true, TableController::kBoxCaption, {});
}
}  // namespace

rt::Enumerator TableController::DelayedSeatRelease(rt::Ref<CMD_GR_UserStatus> status)
{
    co_yield rt::Ref<rt::Object>(rt::New<OlvexEngine::WaitForSeconds>(5.0f));
    // A later status may already have removed the user: then there is nothing left to release.
    rt::Ref<GamePlayer> player;
    if (!roomUsers->ByUser->TryGetValue(status->UserId, player))
        co_return;
    if (player)
    {
        // The chair he is filed under: the room may have moved his entry off it already.
        if (const int32_t seat = roomUsers->SeatOf(status->UserId); seat >= 0)
            ClearSeat(seat);
        roomUsers->RemoveUser(status->UserId);
    }
    if (int16_t(status->ChairId) == -1 && status->UserId == GameData::get_Instance()->get_SelfUser()->UserId)
        Engine().LoadLevel(C::kMatchRoomScene);
}

rt::Enumerator TableController::ChangeTableRoutine()
{
    SendStandUp();
    co_yield rt::Ref<rt::Object>(rt::New<OlvexEngine::WaitForSeconds>(1.0f));
    NetProtocol::SendSeatRequest();
    LoadReturnThroughLoading();
}

rt::Enumerator TableController::RoomSwitchRoutine()
{
    const bool loadsFirst = LifePolicyOf(Policy().letter).switchLoadsFirst;
    SendStandUp();
    co_yield rt::Ref<rt::Object>(rt::New<OlvexEngine::WaitForSeconds>(1.0f));
    if (loadsFirst)
        LoadReturnThroughLoading();
    rt::Ref<GameFlowController> flow = GameFlowController::get_Instance();
    rt::Ref<GameServerEntry> entry = flow ? flow->SpecialServer : nullptr;
    if (!entry)
    {
        ShowTableBox(kNoSwitchServerText);
        co_return;
    }
    // The connection drop that follows belongs to the switch, not to a lost network.
    GameGlobals::SwitchingServer = true;
    rt::Ref<NetManager> net = CoroutineNet();
    net->Disconnect();
    GameGlobals::GameKind = kSwitchKind;
    net->Connect(GameUtil::FormatNumberText(entry->HostNumber), entry->Port);
    GameFlowController::SendRoomLogon(net, kSwitchKind);
    if (!loadsFirst)
        LoadReturnThroughLoading();
}

void TableController::StartRoomSwitch()
{
    StartCoroutine(RoomSwitchRoutine());
}

rt::Enumerator TableController::ResumeRoutine()
{
    bool claimed = false;
    rt::Ref<GameObject> panel = GameObject::Find(table_life::Text(C::InstanceName(kReliefPanelName)));
    if (Alive(panel))
    {
        if (rt::Ref<ReliefPanel> relief = panel->GetComponent<ReliefPanel>(); Alive(relief))
            claimed = relief->ClaimSent;
        Screens().ClosePanel(panel.get());
    }
    co_yield nullptr;  // the panel is gone before the connection changes under the table
    if (!claimed)
        co_return;
    rt::Ref<NetManager> net = CoroutineNet();
    net->Disconnect();
    net->ReconnectSaved();
    GameFlowController::SendRoomLogon(net, GameGlobals::GameKind);
}

void TableController::StartResume()
{
    if (Policy().result.reliefKind == 0)
        return;  // A: no relief panel to come back from
    StartCoroutine(ResumeRoutine());
}

void TableController::OnChangeTableClick(rt::Ref<GameObject>)
{
    if (GameGlobals::FixedTable)
    {
        ShowTableBox(kChangeRefusedText);
        return;
    }
    if (gameStatus != 0 && !(LifePolicyOf(Policy().letter).changeAllowedMidGame && changeTableAllowed))
    {
        ShowTableBox(kBusyText);
        return;
    }
    if (!GameGlobals::TableChangeReady)
        return;
    if (GameGlobals::TableChangeCount >= kChangeLimit)
    {
        ShowTableBox(kChangeLimitText);
        return;
    }
    GameGlobals::TableChangeCount += 1;
    GameGlobals::ChangingTable = true;
    GameGlobals::TableChangeReady = false;
    StartCoroutine(ChangeTableRoutine());
}

void TableController::OnInfoClick(rt::Ref<GameObject>)
{
    if (gameStatus != 0)
    {
        ShowTableBox(kBusyText);
        return;
    }
    // Without the game flow (a scene loaded on its own) the table is not in match mode.
    rt::Ref<GameFlowController> flow = GameFlowController::get_Instance();
    if (flow && flow->EntryServerType == 4)
        ShowTableBox(kMatchModeInfoText);
}

void RoomSwitchLauncher::Run()
{
    rt::Ref<TableController> table;
    switch (gameKind)
    {
    case 10: table = TableControllerB::get_Instance(); break;
    case 301: table = TableControllerC::get_Instance(); break;
    case 3001: table = TableControllerD::get_Instance(); break;
    default: return;
    }
    if (!table)
        rt::ThrowNullReference();
    table->StartRoomSwitch();
}
