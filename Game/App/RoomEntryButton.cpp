#include "Game/App/RoomEntryButton.h"

#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

OLX_REGISTER(RoomButtonData, "", rt::kGameImageName)
{
    c.serializable();
    c.field("IconName", &RoomButtonData::IconName, rt::Public);
    c.field("BadgeName", &RoomButtonData::BadgeName, rt::Public);
    c.field("GameName", &RoomButtonData::GameName, rt::Public);
    c.field("KindId", &RoomButtonData::KindId, rt::Public);
    c.field("OpensPageThree", &RoomButtonData::OpensPageThree, rt::Public);
    c.field("OpensMatchPage", &RoomButtonData::OpensMatchPage, rt::Public);
}

OLX_REGISTER(RoomEntryButton, "", rt::kGameImageName)
{
    c.ctor(&RoomEntryButton::ctor);
    c.field("Room", &RoomEntryButton::Room, rt::Public);
    c.field("IconSprite", &RoomEntryButton::IconSprite, rt::Public);
    c.field("BadgeSprite", &RoomEntryButton::BadgeSprite, rt::Public);
    c.field("EntryMode", &RoomEntryButton::EntryMode, rt::Public);
    c.field("ServerFilter", &RoomEntryButton::ServerFilter, rt::Public);
    c.field("OpensRoomScene", &RoomEntryButton::OpensRoomScene, rt::Public);
    // The engine and the listeners call these by name.
    c.method("Start", &RoomEntryButton::Start);
    c.method("OnDestroy", &RoomEntryButton::OnDestroy);
    c.method("OnConnectionState", &RoomEntryButton::OnConnectionState);
    c.method("OnRoomLogon", &RoomEntryButton::OnRoomLogon);
}

void RoomEntryButton::ctor()
{
    EntryMode = kOrdinaryMode;
    ServerFilter = 0;
}

void RoomEntryButton::set_GameId(int32_t gameId)
{
    if (!Room)
        Room = rt::New<RoomButtonData>();
    Room->KindId = gameId;
}

void RoomEntryButton::Start()
{
    Setup();
}

void RoomEntryButton::OnDestroy()
{
    StopListening();
}

void RoomEntryButton::Setup()
{
    Clicked = false;
    Widgets().SetClickHandler(get_gameObject().get(), rt::Bind(this, &RoomEntryButton::OnClick));
    if (!Room || !IconSprite)
        return;
    Widgets().SetSpriteName(IconSprite.get(), rt::StringToUtf8(Room->IconName.get()));
    if (!BadgeSprite)
        return;
    if (!sys::Str::IsNullOrEmpty(Room->BadgeName))
        Widgets().SetSpriteName(BadgeSprite.get(), rt::StringToUtf8(Room->BadgeName.get()));
    else
        BadgeSprite->SetActive(false);
}

void RoomEntryButton::OnClick(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<GameFlowController> flow = GameFlowController::get_Instance();
    if (flow)
        flow->EntryServerType = EntryMode;
    if (EntryMode != kOrdinaryMode)
    {
        if (!Room)
            return;
        if (Room->OpensPageThree)
        {
            Screens().ShowLobbyPage(3);
            GameGlobals::set_LobbyPage(2);
        }
        else if (Room->OpensMatchPage)
        {
            GameGlobals::ServerType = 4;
            GameGlobals::GameKind = Room->KindId;
            Screens().ShowLobbyPage(2);
            GameGlobals::set_LobbyPage(3);
        }
        return;
    }
    if (Clicked || !Room)
        return;
    // A game whose rooms all seat from their table list has nothing to enter here: its rooms are
    // the room scene's to list.
    if (OpensRoomScene && GameFlowController::GetServerList(ServerFilter, Room->KindId)->get_Count() == 0 &&
        GameFlowController::GetServerList(kTableListFilter, Room->KindId)->get_Count() > 0)
    {
        Clicked = true;
        GameGlobals::SelectedGameIds = rt::NewArray<int32_t>(1);
        (*GameGlobals::SelectedGameIds)[0] = Room->KindId;
        Engine().LoadLevel(ContentNames::kRoomScene);
        return;
    }
    Clicked = true;
    GameGlobals::ServerType = 2;
    GameGlobals::GameKind = Room->KindId;
    Engine().Log("room entry kind " + std::to_string(Room->KindId));

    rt::Ref<GameFlowController::ServerList> servers = GameFlowController::GetServerList(ServerFilter, Room->KindId);
    if (!servers || servers->get_Count() == 0)
    {
        Screens().ShowMessageBox(kTitle, kNoServerText, true, kButtonCaption, {});
        return;
    }
    rt::Ref<GameServerEntry> entry = servers->get_Item(OlvexEngine::Random::Range(0, servers->get_Count()));
    if (!flow || !flow->CheckEntryScore(entry->MinScore))
        return;

    rt::Ref<NetManager> manager = NetManager::get_Instance();
    if (!manager)
        return;
    manager->Disconnect();
    StopListening();
    StateListener = rt::Bind(this, &RoomEntryButton::OnConnectionState);
    LogonListener = rt::Bind(this, &RoomEntryButton::OnRoomLogon);
    NetEvents::AddConnectionStateB(StateListener.get());
    NetEvents::AddPlayerInfo(LogonListener.get());
    // Rooms of sub-kind 1 seat the player from their table list, not by the server's choice.
    GameGlobals::SubTypeOneRoom = ServerFilter == kTableListFilter;
    if (ServerFilter == kTableListFilter)
        Screens().OpenTableList(Room->KindId);
    Screens().ShowWaiting(kWaitingSeconds);
    rt::Ref<GameData> data = GameData::get_Instance();
    if (data && data->Players && !GameGlobals::KeepPlayersOnEntry)
        data->Players->Clear();
    manager->Connect(GameUtil::FormatNumberText(entry->HostNumber), entry->Port);
    GameGlobals::ReconnectHost = GameUtil::IntToIp(int32_t(entry->Address));
    GameGlobals::ReconnectPort = entry->Port;
    if (!GameFlowController::SendRoomLogon(manager, Room->KindId))
        StopListening();  // no logon went out: nothing of the entry is awaited
}

void RoomEntryButton::StopListening()
{
    if (StateListener)
        NetEvents::RemoveConnectionStateB(StateListener.get());
    if (LogonListener)
        NetEvents::RemovePlayerInfo(LogonListener.get());
    StateListener = nullptr;
    LogonListener = nullptr;
}

void RoomEntryButton::OnRoomLogon(rt::Ref<GamePlayer>)
{
    StopListening();
    // The table list stands open for the player's choice: nothing more is awaited.
    if (ServerFilter == kTableListFilter)
        Screens().HideWaiting();
}

void RoomEntryButton::OnConnectionState(int32_t code)
{
    Screens().HideWaiting();
    StopListening();
    if (GameGlobals::DisconnectedOnPurpose == 1)
    {
        GameGlobals::DisconnectedOnPurpose = 0;
        return;
    }
    if (code == kStateConnectFailed || code == 11)
        Screens().ShowMessageBox(kTitle, kConnectFailedText, true, kButtonCaption, {});
    else if (code == kStateNoConnection)
    {
        if (rt::Ref<NetManager> manager = NetManager::get_Instance())
            manager->Disconnect();
        Screens().ShowMessageBox(kTitle, kNoConnectionText, true, kButtonCaption, {});
    }
}
