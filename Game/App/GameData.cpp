#include "Game/App/GameData.h"

#include "Game/App/NetMessageRouter.h"
#include "Game/App/NetProtocol.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Platform/Ravlet/Register.h"

OLX_DEFINE_CLASS(GamePlayer, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(SelfUserInfo, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(PlazaListHolder, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(RoomUserList, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(PlayerDirectory, "", "Assembly - Game.dll");
OLX_REGISTER(GameData, "", "Assembly - Game.dll")
{
    c.ctor(&GameData::ctor);
    c.method("Awake", &GameData::Awake);
    c.method("Start", &GameData::Start);
    c.method("OnDestroy", &GameData::OnDestroy);
}

void GamePlayer::ctor()
{
    Counters = rt::NewArray<int32_t>(4);
    Values = rt::NewArray<uint32_t>(100);
}

void GamePlayer::ctor(rt::Ref<CMD_GR_UserStatus> status)
{
    ctor();
    UserId = status->UserId;
    TableId = status->TableId;
    ChairId = status->ChairId;
    Status = status->Status;
}

void GamePlayer::ctor(rt::Ref<RoomUserInfoRecord> record)
{
    ctor();
    WordValue = record->ValueU0;
    UserId = (*record->ValuesU1)[0];
    SecondValue = (*record->ValuesU1)[3];
    SignedValue = record->ValueU2;
    FlagA = record->ValueU4;
    FlagB = record->ValueU5;
    Score = record->ScoreBlock->Score;
    for (int32_t i = 0; i < 4; ++i)
        (*Counters)[i] = (*record->ScoreBlock->ValuesS3)[i];
    TableId = record->TableId;
    ChairId = record->ChairId;
    Status = record->Status;
    Values = record->ValuesU12;
    LastValue = record->ValueU15;
}

void PlazaListHolder::ctor()
{
    Entries = rt::New<sys::List<rt::Ref<PlazaListEntry>>>();
}

void RoomUserList::ctor()
{
    BySeat = rt::New<sys::Dictionary<uint16_t, rt::Ref<GamePlayer>>>();
    ByUser = rt::New<sys::Dictionary<uint32_t, rt::Ref<GamePlayer>>>();
    OwnChair = 0xFFFF;
    OwnTable = 0xFFFF;
}

void RoomUserList::Add(rt::Ref<GamePlayer> player)
{
    if (!BySeat->ContainsKey(player->ChairId))
        BySeat->Add(player->ChairId, player);
    if (!ByUser->ContainsKey(player->UserId))
        ByUser->Add(player->UserId, player);
}

void RoomUserList::Clear()
{
    BySeat->Clear();
    ByUser->Clear();
}

void RoomUserList::Remove(rt::Ref<GamePlayer> player)
{
    if (ByUser->ContainsKey(player->UserId))
        ByUser->Remove(player->UserId);
    if (BySeat->ContainsKey(player->ChairId))
        BySeat->Remove(player->ChairId);
}

void RoomUserList::RemoveUser(uint32_t userId)
{
    rt::Ref<GamePlayer> player;
    if (!ByUser->TryGetValue(userId, player))
        return;
    ByUser->Remove(userId);
    BySeat->Remove(player->ChairId);
}

void PlayerDirectory::ctor()
{
    Map = rt::New<sys::Dictionary<uint32_t, rt::Ref<GamePlayer>>>();
}

rt::Ref<GamePlayer> PlayerDirectory::Find(uint32_t userId)
{
    if (!Map->ContainsKey(userId))
        return nullptr;
    return Map->get_Item(userId);
}

void PlayerDirectory::Add(rt::Ref<GamePlayer> player)
{
    Map->Add(player->UserId, player);
}

void PlayerDirectory::Remove(uint32_t userId)
{
    if (Map->ContainsKey(userId))
        Map->Remove(userId);
}

void PlayerDirectory::Replace(uint32_t userId, rt::Ref<GamePlayer> player)
{
    if (Map->ContainsKey(userId))
        Map->set_Item(userId, player);
}

void PlayerDirectory::Clear()
{
    Map->Clear();
}

void GameData::ctor()
{
    ServerTypes = rt::New<sys::Dictionary<uint16_t, rt::Ref<ServerTypeEntry>>>();
    KindVersions = rt::New<sys::Dictionary<uint16_t, rt::Ref<GameKindEntry>>>();
    ServerGroups = rt::New<sys::Dictionary<uint16_t, rt::Ref<ServerGroupEntry>>>();
    ServersByKind = rt::New<sys::Dictionary<uint16_t, rt::Ref<ServerList>>>();
    RoomUsers = rt::New<RoomUserList>();
    Players = rt::New<PlayerDirectory>();
}

void GameData::Awake()
{
    if (Instance)
        return;
    Instance = this;
    NetMessageRouter::Install();
    NetEvents::AddUserScore(rt::Bind(this, &GameData::OnUserScore));
}

void GameData::Start()
{
    Engine().Log("game data starts");
    SelfUser = rt::New<SelfUserInfo>();
    // A stale 0 or 1 would close the first buy dialog in its first frame.
    SelfUser->PropState = SelfUserInfo::kNoPropAnswer;
    PlazaList = rt::New<PlazaListHolder>();
}

void GameData::OnDestroy()
{
    NetEvents::RemoveUserScore(rt::Bind(this, &GameData::OnUserScore));
    if (Instance.get() == this)
        Instance = nullptr;
}

void GameData::RefreshUserInfo()
{
    NetManager::get_Instance()->ConnectDefault();
    NetProtocol::SendScoreQuery();
}

void GameData::QueryPropBox()
{
    NetProtocol::SendPropBoxQuery();
}

void GameData::OnUserScore(rt::Ref<CMD_GP_UserScore> record)
{
    SelfUser->Score = record->ValueP0;
    SelfUser->BankScore = record->ValueP1;
    Screens().RefreshScoreScreens();
}

void GameData::AddGameServer(rt::Ref<GameServerEntry> entry)
{
    rt::Ref<ServerList> list;
    if (!ServersByKind->TryGetValue(entry->KindId, list))
    {
        list = rt::New<ServerList>();
        ServersByKind->Add(entry->KindId, list);
    }
    list->Add(entry);
    GameGlobals::NoteServerMinimumScore(entry->MinScore);
}

void GameData::ClearServers()
{
    ServersByKind->Clear();
}
