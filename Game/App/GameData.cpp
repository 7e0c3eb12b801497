#include "Game/App/GameData.h"

#include "Game/App/NetMessageRouter.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/WebRequestRunner.h"
#include "Platform/Corlib/System/Format.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/LitJson/JsonData.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/ClientStores.h"

OLX_DEFINE_CLASS(GamePlayer, "", rt::kGameImageName);
OLX_DEFINE_CLASS(SelfUserInfo, "", rt::kGameImageName);
OLX_DEFINE_CLASS(PlazaListHolder, "", rt::kGameImageName);
OLX_DEFINE_CLASS(RoomUserList, "", rt::kGameImageName);
OLX_DEFINE_CLASS(PlayerDirectory, "", rt::kGameImageName);
OLX_REGISTER(GameData, "", rt::kGameImageName)
{
    c.ctor(&GameData::ctor);
    c.method("Awake", &GameData::Awake);
    c.method("Start", &GameData::Start);
    c.method("OnDestroy", &GameData::OnDestroy);
    c.method("PlayNumberedSound", &GameData::PlayNumberedSound);
    c.method("PlayClickSound", &GameData::PlayClickSound);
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

rt::Ref<rt::String> SelfUserInfo::SessionDigest()
{
    if (Password && Password->Length() > 0)
        return GameUtil::Md5Hex(Password);
    if (LogonDigest && LogonDigest->Length() > 0)
        return LogonDigest;
    return GameUtil::Md5Hex(rt::NewStringUtf8(""));
}

void SelfUserInfo::ctor()
{
    Text305 = rt::NewStringUtf8("");
    AddressText = rt::NewStringUtf8("");
    ContactText = rt::NewStringUtf8("");
    PropState = kNoPropAnswer;
    StartAddressQuery();
}

void SelfUserInfo::StartAddressQuery()
{
    rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance();
    if (!runner)
        return;
    AddressListener = rt::Bind(this, &SelfUserInfo::OnAddressReply);
    NetEvents::SetWebResult(AddressListener.get());
    // The runner answers with an earlier request's text: that is not this client's address.
    runner->Get(rt::NewStringUtf8(rt::StringToUtf8(ServerConfig::get_WebBase()) + kAddressPath), nullptr);
}

void SelfUserInfo::OnAddressReply(rt::Ref<rt::String> reply)
{
    if (AddressListener)
        NetEvents::RemoveWebResult(AddressListener.get());
    AddressListener = nullptr;
    WebRequestRunner::LogReply("address reply ", reply);
    AddressText = AddressFromReply(reply);
}

rt::Ref<rt::String> SelfUserInfo::AddressFromReply(rt::Ref<rt::String> reply)
{
    if (!reply)
        return rt::NewStringUtf8(kDefaultAddress);
    try
    {
        rt::Ref<LitJson::JsonData> json = LitJson::JsonMapper::ToObject(reply);
        rt::Ref<rt::String> key = rt::NewStringUtf8(GameData::kMessageMember);
        if (!json->get_IsObject() || !json->ContainsKey(key))
            return rt::NewStringUtf8(kDefaultAddress);
        rt::Ref<LitJson::JsonData> message = json->get_Item(key);
        if (!message || !message->get_IsString())
            return rt::NewStringUtf8(kDefaultAddress);
        rt::Ref<rt::String> text = message->GetString();
        if (!text || text->Length() < kShortestAddress)
            return rt::NewStringUtf8(kDefaultAddress);
        return text;
    }
    catch (rt::ManagedThrow&)
    {
        return rt::NewStringUtf8(kDefaultAddress);
    }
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

int32_t RoomUserList::SeatOf(uint32_t userId)
{
    rt::Ref<GamePlayer> player;
    if (!ByUser->TryGetValue(userId, player) || !player)
        return -1;
    for (const auto& [seat, filed] : *BySeat)
        if (filed.get() == player.get())
            return seat;
    return -1;
}

void RoomUserList::RemoveUser(uint32_t userId)
{
    const int32_t seat = SeatOf(userId);
    if (!ByUser->ContainsKey(userId))
        return;
    ByUser->Remove(userId);
    if (seat >= 0)
        BySeat->Remove(uint16_t(seat));
}

void RoomUserList::LogCounts()
{
    LogLine("room users by seat " + std::to_string(BySeat->get_Count()));
    LogLine("room users by id " + std::to_string(ByUser->get_Count()));
}

void PlayerDirectory::LogAll()
{
    LogLine("known players " + std::to_string(Map->get_Count()));
    rt::Ref<sys::List<uint32_t>> ids = Map->get_Keys();  // a copy: logging may not change the map
    for (int32_t i = 0; i < ids->get_Count(); ++i)
    {
        rt::Ref<GamePlayer> player = Map->get_Item(ids->get_Item(i));
        LogLine("player " + std::to_string(player->UserId));
        LogLine("player word " + std::to_string(player->WordValue));
    }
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
    LogLine("score push");
    SelfUser->Score = record->ValueP0;
    SelfUser->BankScore = record->ValueP1;
    SelfUser->Balance = uint32_t(record->ValueP2);
    LogLine("balance " + std::to_string(SelfUser->Balance));
    SelfUser->Level = record->ValueP3;
    SelfUser->Experience = int64_t(record->ValueP4);
    Screens().RefreshScoreScreens();
}

void GameData::RefreshSelfUser()
{
    LogLine("self user refresh");
    Screens().ShowWaiting(kRefreshWaitSeconds);
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(rt::NewStringUtf8(kUserIdKey), rt::NewStringUtf8(std::to_string(SelfUser->UserId)));
    query->set_Item(rt::NewStringUtf8(kCredentialKey), SelfUser->WebKey ? SelfUser->WebKey : rt::NewStringUtf8(""));
    rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance();
    if (!runner)
    {
        Screens().HideWaiting();
        return;
    }
    SelfUserListener = rt::Bind(this, &GameData::OnSelfUserReply);
    NetEvents::SetWebResult(SelfUserListener.get());
    runner->Get(rt::NewStringUtf8(rt::StringToUtf8(ServerConfig::get_WebBase()) + kSelfUserPath), query);
}

void GameData::OnSelfUserReply(rt::Ref<rt::String> reply)
{
    // One answer per request: a later web result is someone else's.
    if (SelfUserListener)
        NetEvents::RemoveWebResult(SelfUserListener.get());
    SelfUserListener = nullptr;
    Screens().HideWaiting();
    if (!reply)
    {
        LogLine("self user refresh failed");
        return;
    }
    try
    {
        rt::Ref<LitJson::JsonData> json = LitJson::JsonMapper::ToObject(reply);
        if (json->get_Item(rt::NewStringUtf8(kStatusMember))->GetInt() != 0)
        {
            Screens().ShowMessageBox("", rt::StringToUtf8(json->get_Item(rt::NewStringUtf8(kMessageMember))->GetString()),
                                     true, kBoxCaption, nullptr);
            return;
        }
        rt::Ref<LitJson::JsonData> entry = json->get_Item(rt::NewStringUtf8(kDataMember))->get_Item(0);
        auto number = [&](const char* member) {
            return sys::Int32::Parse(entry->get_Item(rt::NewStringUtf8(member))->GetString());
        };
        // Every member is read before any is stored, so a bad one leaves all as they were.
        const int32_t score = number(kScoreMember);
        const int32_t balance = number(kBalanceMember);
        const int32_t level = number(kLevelMember);
        const int32_t experience = number(kExperienceMember);
        SelfUser->Score = int64_t(score);
        SelfUser->Balance = uint32_t(balance);
        SelfUser->Level = level;
        SelfUser->Experience = int64_t(uint32_t(experience));
    }
    catch (rt::ManagedThrow& thrown)
    {
        rt::Ref<rt::String> message = thrown.get()->get_Message();
        LogLine("self user reply unreadable: " + (message ? rt::StringToUtf8(message) : std::string()));
        return;
    }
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

void GameData::PlayNumberedSound(int32_t n)
{
    LogLine(kNumberedSoundLine);
    Screens().PlaySoundEffect(ContentNames::kNumberedSoundPrefix + std::to_string(n));
}

void GameData::PlayClickSound()
{
    LogLine(kClickSoundLine);
    Screens().PlaySoundEffect(ContentNames::kClickSound);
}

rt::Ref<rt::String> SavedLogonDigest::Read()
{
    rt::Ref<rt::String> digestKey = rt::NewStringUtf8(ContentNames::kPrefPasswordDigest);
    rt::Ref<rt::String> digest = OlvexEngine::PasswordStore::GetPassword(digestKey);
    if (!sys::Str::IsNullOrEmpty(digest))
        return digest;
    rt::Ref<rt::String> clearKey = rt::NewStringUtf8(ContentNames::kPrefPassword);
    rt::Ref<rt::String> clear = OlvexEngine::PasswordStore::GetPassword(clearKey);
    if (sys::Str::IsNullOrEmpty(clear))
        return rt::NewStringUtf8("");
    digest = GameUtil::Md5Hex(clear);
    if (OlvexEngine::PasswordStore::TrySetPassword(digestKey, digest))
        OlvexEngine::PasswordStore::DeletePassword(clearKey);
    return digest;
}

bool SavedLogonDigest::TryWrite(rt::Ref<rt::String> digest)
{
    rt::Ref<rt::String> digestKey = rt::NewStringUtf8(ContentNames::kPrefPasswordDigest);
    const bool kept = sys::Str::IsNullOrEmpty(digest) ? OlvexEngine::PasswordStore::DeletePassword(digestKey)
                                                      : OlvexEngine::PasswordStore::TrySetPassword(digestKey, digest);
    if (!kept)
        return false;
    // Whatever clear copy an earlier version left goes once the digest is kept.
    OlvexEngine::PasswordStore::DeletePassword(rt::NewStringUtf8(ContentNames::kPrefPassword));
    return true;
}

void SavedLogonDigest::Write(rt::Ref<rt::String> digest)
{
    if (!TryWrite(digest))
        rt::ThrowNew<OlvexEngine::PlayerPrefsException>(OlvexEngine::kPasswordRefusedMessage);
}
