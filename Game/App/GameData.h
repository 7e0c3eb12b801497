#pragma once
// The client's shared game state: the logged-in user, the server lists, the users of the own
// table (RoomUserList) and every user known in the current game server (PlayerDirectory).
// Main thread only.
#include "Game/Net/RoomRecords.h"
#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Corlib/System/List.h"

class GamePlayer : public rt::Object
{
    OLX_CLASS(GamePlayer, rt::Object)

public:
    uint16_t WordValue;
    uint32_t UserId;
    uint32_t SecondValue;
    int32_t SignedValue;
    rt::Ref<ByteArray> Name;
    int32_t FlagA;
    int32_t FlagB;
    int64_t Score;
    rt::Ref<Int32Array> Counters;  // 4
    uint16_t TableId;
    uint16_t ChairId;
    uint8_t Status;
    rt::Ref<UInt32Array> Values;
    int32_t LastValue;

    void ctor();
    // Only user id, table, chair and status; Values stays 100 zeros.
    void ctor(rt::Ref<CMD_GR_UserStatus> status);
};

class SelfUserInfo : public rt::Object
{
    OLX_CLASS(SelfUserInfo, rt::Object)

public:
    rt::Ref<rt::String> Account;
    rt::Ref<rt::String> Password;
    uint32_t UserId;
    int64_t Score;
    int64_t BankScore;
};

class RoomUserList : public rt::Object
{
    OLX_CLASS(RoomUserList, rt::Object)

public:
    rt::Ref<sys::Dictionary<uint16_t, rt::Ref<GamePlayer>>> BySeat;
    rt::Ref<sys::Dictionary<uint32_t, rt::Ref<GamePlayer>>> ByUser;
    int32_t OwnChair;
    int32_t OwnTable;

    void ctor();
    // Never replaces an entry: an occupied chair or a known user id keeps its first player.
    void Add(rt::Ref<GamePlayer> player);
    void Clear();
    void Remove(rt::Ref<GamePlayer> player);
    void RemoveUser(uint32_t userId);
};

class PlayerDirectory : public rt::Object
{
    OLX_CLASS(PlayerDirectory, rt::Object)

public:
    rt::Ref<sys::Dictionary<uint32_t, rt::Ref<GamePlayer>>> Map;

    void ctor();
    rt::Ref<GamePlayer> Find(uint32_t userId);
    void Add(rt::Ref<GamePlayer> player);
    void Remove(uint32_t userId);
    void Replace(uint32_t userId, rt::Ref<GamePlayer> player);
    void Clear();
    rt::Ref<sys::Dictionary<uint32_t, rt::Ref<GamePlayer>>> get_Map() { return Map; }
};

class GameData : public rt::Object
{
    OLX_CLASS(GameData, rt::Object)

public:
    using ServerList = sys::List<rt::Ref<GameServerEntry>>;

    rt::Ref<SelfUserInfo> SelfUser;
    rt::Ref<SystemConfigRecord> SystemConfig;
    rt::Ref<sys::Dictionary<uint16_t, rt::Ref<ServerTypeEntry>>> ServerTypes;
    rt::Ref<sys::Dictionary<uint16_t, rt::Ref<GameKindEntry>>> KindVersions;
    rt::Ref<sys::Dictionary<uint16_t, rt::Ref<ServerGroupEntry>>> ServerGroups;
    rt::Ref<sys::Dictionary<uint16_t, rt::Ref<ServerList>>> ServersByKind;
    rt::Ref<RoomUserList> RoomUsers;
    rt::Ref<PlayerDirectory> Players;

    static inline rt::Ref<GameData> Instance;
    static rt::Ref<GameData> get_Instance() { return Instance; }

    void ctor();
    // Wakes the component: it becomes the singleton when there is none.
    void Awake();
    void Start();
    rt::Ref<SelfUserInfo> get_SelfUser() { return SelfUser; }
    rt::Ref<RoomUserList> get_RoomUsers() { return RoomUsers; }
    rt::Ref<PlayerDirectory> get_Players() { return Players; }

    // Files a server-list entry under its kind and lowers the relief threshold by its minimum
    // score. A new server-list message clears the lists first (ClearServers).
    void AddGameServer(rt::Ref<GameServerEntry> entry);
    void ClearServers();
};
