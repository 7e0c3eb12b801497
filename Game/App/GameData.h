#pragma once
// The client's shared game state: the logged-in user, the server lists, the users of the own
// table (RoomUserList) and every user known in the current game server (PlayerDirectory), and
// the game data's own requests (score refresh, prop box) and score listener.
// Main thread only.
#include "Game/Net/AccountRecords.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/RoomRecords.h"
#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Corlib/System/List.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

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
    // A room's user record (202/110); the name comes from its extension block of kind 3.
    void ctor(rt::Ref<RoomUserInfoRecord> record);
};

// The logged-in user: what the plaza logon (101/110 and its extension blocks) delivered, the
// password as typed (set by the login screen), and the props the server reported.
class SelfUserInfo : public rt::Object
{
    OLX_CLASS(SelfUserInfo, rt::Object)

public:
    rt::Ref<rt::String> Account;
    rt::Ref<rt::String> Password;
    // The password digest the last account logon sent. A logon by launch link or messaging app
    // leaves Password empty (nothing of a link is stored), yet the room logon and the table's frame
    // info request must carry that logon's digest. Kept in memory for the session only; never logged.
    rt::Ref<rt::String> LogonDigest;
    uint32_t UserId;
    int64_t Score;
    int64_t BankScore;
    int32_t FaceId;
    rt::Ref<rt::String> WebKey;       // always 33 characters, one per key byte
    rt::Ref<rt::String> SessionText;  // block kind 4: every account-service request carries it
    rt::Ref<SignInStateRecord> SignInState;
    // Logon values kept under their labels.
    int32_t ValueA1;  // 1 when the logon's A1 was non-zero
    uint8_t ValueA2, ValueA3;
    uint32_t ValueA5;
    int64_t ValueA6;
    int32_t ValueA7;
    int32_t ValueA12Second, ValueA12Fourth;  // the fourth goes out with the server-list request
    rt::Ref<UInt32Array> ValuesA18;          // 5
    uint8_t ValueA19;
    // Texts of the extension blocks by kind (305: the bound phone).
    rt::Ref<rt::String> Text3, Text9, Text11, Text12, Text301, Text305, Text1001;
    bool Kind7Flag;
    uint16_t Kind13A, Kind13B, Kind13D;
    // Props.
    rt::Ref<PropListRecord> PropList;
    rt::Ref<CMD_USER_PROP_BOX> PropBox;
    // The purchase answer: kNoPropAnswer while none is pending (a stale 0 or 1 would close the
    // first buy dialog in its first frame), 1 success, 0 failure.
    static constexpr uint8_t kNoPropAnswer = 255;
    uint8_t PropState;
    // Amounts the score push and the web refresh keep current.
    uint32_t Balance;
    int32_t Level;
    int64_t Experience;
    // The client's network address as the web service reports it; the login and bank requests
    // carry it. Empty until the address reply arrives, never another request's answer.
    rt::Ref<rt::String> AddressText;
    // How the service reaches the player about a web order (empty until the player leaves one).
    rt::Ref<rt::String> ContactText;
    // The account's kind and state, the two logon bytes after A12 (A13, A14): kind 10 becomes 1
    // once the password change panel set a password, state 1 once the identity was verified.
    int32_t AccountKind;
    int32_t AccountState;
    // What the screens read under the logon's labels: the gender (A1, 0 or 1, the byte the
    // personal-data request carries), the member value (A2), the tier (A7), the grade (the fourth
    // A12, which the server-list request carries), the nickname (block 3), the phone (block 305)
    // and the three statistics (block 13).
    int32_t Gender() const { return ValueA1; }
    bool IsMember() const { return ValueA2 != 0; }
    int32_t Tier() const { return ValueA7; }
    int32_t Grade() const { return ValueA12Fourth; }
    // The digest the room logon and the table send: the typed password's while the session has
    // one (a password changed in this session included), otherwise the one the logon sent.
    rt::Ref<rt::String> SessionDigest();

    // Empty phone, address and contact texts, state 255, and the address query started when the web
    // runner exists.
    void ctor();
    void StartAddressQuery();
    void OnAddressReply(rt::Ref<rt::String> reply);
    // The address a reply names: its message when longer than 6 characters (the shortest dotted
    // address has 7), otherwise, or for a reply that is not JSON, the default.
    static rt::Ref<rt::String> AddressFromReply(rt::Ref<rt::String> reply);

    static inline const char* kAddressPath = "/api/address";
    static inline const char* kDefaultAddress = "0.0.0.0";
    static constexpr int32_t kShortestAddress = 7;

private:
    rt::Ref<WebResultHandler> AddressListener;
};

// The entries of the plaza list messages (101/114), in arrival order.
class PlazaListHolder : public rt::Object
{
    OLX_CLASS(PlazaListHolder, rt::Object)

public:
    rt::Ref<sys::List<rt::Ref<PlazaListEntry>>> Entries;

    void ctor();
    void Add(rt::Ref<PlazaListEntry> entry) { Entries->Add(entry); }
    rt::Ref<sys::List<rt::Ref<PlazaListEntry>>> get_Items() { return Entries; }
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
    // Takes the user off his chair and out of the list.
    void RemoveUser(uint32_t userId);
    // The chair the user is filed under, -1 when he is not: his entry may be the room directory's
    // own, whose chair the game flow moves as soon as he stands up.
    int32_t SeatOf(uint32_t userId);
    // Both counts to the log, for diagnostics.
    void LogCounts();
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
    int32_t get_Count() { return Map->get_Count(); }
    // The count, then each player's user id and seat word, to the log.
    void LogAll();
};

class GameData : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(GameData, OlvexEngine::ScriptBehaviour)

public:
    using ServerList = sys::List<rt::Ref<GameServerEntry>>;

    rt::Ref<SelfUserInfo> SelfUser;
    rt::Ref<PlazaListHolder> PlazaList;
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
    // Wakes the component: it becomes the singleton when there is none, installs the message
    // router and listens to the plaza's score messages.
    void Awake();
    void Start();
    void OnDestroy();
    rt::Ref<SelfUserInfo> get_SelfUser() { return SelfUser; }
    rt::Ref<RoomUserList> get_RoomUsers() { return RoomUsers; }
    rt::Ref<PlayerDirectory> get_Players() { return Players; }
    rt::Ref<PlazaListHolder> get_Mails() { return PlazaList; }
    void set_RoomUsers(rt::Ref<RoomUserList> users) { RoomUsers = users; }
    void set_Players(rt::Ref<PlayerDirectory> players) { Players = players; }

    // Files a server-list entry under its kind and lowers the relief threshold by its minimum
    // score. A new server-list message clears the lists first (ClearServers).
    void AddGameServer(rt::Ref<GameServerEntry> entry);
    void ClearServers();

    // Connects to the default (plaza) server, dropping any other connection, and asks for the own
    // score (110/140).
    static void RefreshUserInfo();
    // Asks for the own prop box (130/3).
    static void QueryPropBox();
    // The score listener: copies the plaza's score values into the own user.
    void OnUserScore(rt::Ref<CMD_GP_UserScore> record);

    // Asks the web service for the own amounts behind the waiting indicator; the reply stores
    // score, balance, level and experience, or shows the service's message when it refuses. A
    // reply that cannot be read is logged and changes nothing.
    void RefreshSelfUser();
    void OnSelfUserReply(rt::Ref<rt::String> reply);

    // The shared sounds: "number_<n>" and the click. Each logs its line first; without a sound
    // player in the scene that is all.
    void PlayNumberedSound(int32_t n);
    void PlayClickSound();
    static inline const char* kNumberedSoundLine = "numbered sound";
    static inline const char* kClickSoundLine = "click sound";

    static inline const char* kSelfUserPath = "/api/userinfo";
    static inline const char* kUserIdKey = "userid";
    static inline const char* kCredentialKey = "key";
    static inline const char* kStatusMember = "status";
    static inline const char* kMessageMember = "message";
    static inline const char* kDataMember = "data";
    static inline const char* kScoreMember = "score";
    static inline const char* kBalanceMember = "balance";
    static inline const char* kLevelMember = "level";
    static inline const char* kExperienceMember = "experience";
    static inline const char* kBoxCaption = "OK";
    static constexpr float kRefreshWaitSeconds = 10.0f;

private:
    rt::Ref<WebResultHandler> SelfUserListener;
};

// The saved account's password as its logon sends it: the digest, in the credential store, never
// the password itself. An earlier version kept the clear password (in the store or the plain
// preferences): the first read turns it into its digest and removes the clear copy.
// Failures: a store that cannot be written leaves the clear copy where it was (it is read again
// next time); TryWrite answers false then (the store has logged why), Write raises as
// PasswordStore::SetPassword does.
namespace SavedLogonDigest
{
// The digest, or the empty text when none is saved.
rt::Ref<rt::String> Read();
// A null or empty digest removes the saved one.
bool TryWrite(rt::Ref<rt::String> digest);
void Write(rt::Ref<rt::String> digest);
} // namespace SavedLogonDigest

// The shared game state and its own user, as the message handlers read them.
namespace GameState
{
inline rt::Ref<GameData> Data()
{
    return GameData::get_Instance().operator->();
}
inline rt::Ref<SelfUserInfo> Self()
{
    return Data()->get_SelfUser().operator->();
}
} // namespace GameState
