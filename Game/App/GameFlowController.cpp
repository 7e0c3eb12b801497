/*
 * Takes the player from a room logon to a table scene and back to the lobby, driven by the network
 * events that Start subscribes to. An accepted logon either returns a user who already has a seat
 * to his table or asks for a seat. The seat then arrives as a user status, which updates the
 * player directory, rebuilds the table's user list and loads the scene for the current game kind.
 * Statuses that come in while no table scene exists wait in a queue, which Update replays once
 * there is one. The handlers branch on EntryServerType and the values in GameGlobals, so these
 * have to be right before a logon's answer arrives. Score checks on entry and during play lead to
 * the relief dialogs or to a panel.
 */
#include "Game/App/GameFlowController.h"

#include "Game/App/NetMessageRouter.h"
#include "Game/App/NetProtocol.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Platform/Ravlet/Handle.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(GameFlowController, "", rt::kGameImageName)
{
    c.ctor(&GameFlowController::ctor);
    c.method("Awake", &GameFlowController::Awake);
    c.method("Start", &GameFlowController::Start);
    c.method("Update", &GameFlowController::Update);
    c.method("OnDestroy", &GameFlowController::OnDestroy);
}

using GameState::Data;

namespace {

rt::Ref<NetManager> Net() { return NetManager::get_Instance().operator->(); }
bool Exists(SceneController which) { return Screens().ControllerExists(which); }

// A button action that calls back into the controller, held through a handle.
template <class M>
std::function<void()> Action(GameFlowController* self, M method)
{
    rt::Handle<GameFlowController> handle(self);
    // The dialogs call an action without arguments, while the controller's button methods take an
    // object they ignore, hence the nullptr.
    return [handle, method] { (handle.get()->*method)(nullptr); };
}

}  // namespace

void GameFlowController::ctor()
{
    PendingStatuses = rt::New<sys::Queue<rt::Ref<CMD_GR_UserStatus>>>();
}

void GameFlowController::Awake()
{
    // The first controller to wake stays the instance; a later one leaves it alone.
    if (!Instance)
        Instance = this;
}

void GameFlowController::Start()
{
    NetEvents::AddLogonPayload(rt::Bind(this, &GameFlowController::OnRoomLogonFailure));
    NetEvents::AddUserStatusB(rt::Bind(this, &GameFlowController::OnUserStatus));
    NetEvents::AddSelfPlayer(rt::Bind(this, &GameFlowController::OnRoomUserInfo));
    NetEvents::AddPlayerInfo(rt::Bind(this, &GameFlowController::OnRoomLogonSuccess));
    NetEvents::AddLogonError(rt::Bind(this, &GameFlowController::OnLogonError));
    NetEvents::AddRoomMessage(rt::Bind(this, &GameFlowController::OnRoomMessage));
    NetEvents::AddUserInfoPayload(rt::Bind(this, &GameFlowController::OnUserScore));
}

// Takes back each subscription made in Start, so a handler added there needs its counterpart here,
// or events would still be sent to a destroyed controller.
void GameFlowController::OnDestroy()
{
    NetEvents::RemoveLogonPayload(rt::Bind(this, &GameFlowController::OnRoomLogonFailure));
    NetEvents::RemoveUserStatusB(rt::Bind(this, &GameFlowController::OnUserStatus));
    NetEvents::RemoveSelfPlayer(rt::Bind(this, &GameFlowController::OnRoomUserInfo));
    NetEvents::RemovePlayerInfo(rt::Bind(this, &GameFlowController::OnRoomLogonSuccess));
    NetEvents::RemoveLogonError(rt::Bind(this, &GameFlowController::OnLogonError));
    NetEvents::RemoveRoomMessage(rt::Bind(this, &GameFlowController::OnRoomMessage));
    NetEvents::RemoveUserInfoPayload(rt::Bind(this, &GameFlowController::OnUserScore));
    {
        std::lock_guard<std::recursive_mutex> lock(QueueLock);
        PendingStatuses->Clear();
    }
    // A second controller that goes away must not clear the instance that belongs to the first.
    if (Instance.get() == this)
        Instance = nullptr;
}

// Hands at most one held status per call to the table scene's listeners, in arrival order. While
// no table scene exists the queue stays untouched, so nothing is lost during loading.
void GameFlowController::Update()
{
    rt::Ref<CMD_GR_UserStatus> status;
    {
        std::lock_guard<std::recursive_mutex> lock(QueueLock);
        if (PendingStatuses->get_Count() == 0 || !AnyTableController())
            return;
        status = PendingStatuses->Dequeue();
    }
    // Raised after the lock is released, so that the listeners' work does not keep another thread
    // from adding to the queue.
    NetEvents::RaiseUserStatusA(status);
}

// Decides on both sides of the queue: OnUserStatus holds statuses back while this is false, and
// Update releases them once it is true. A new table scene has to be added here as well as in
// EnterTable.
bool GameFlowController::AnyTableController()
{
    return Exists(SceneController::TableA) || Exists(SceneController::TableB) || Exists(SceneController::TableC) ||
           Exists(SceneController::TableD);
}

// Returns null when the server list gave no version for the kind, since the request has to carry
// one. SendRoomLogon turns that null into a message to the player.
rt::Ref<ByteArray> GameFlowController::BuildRoomLogon(int32_t kindId)
{
    rt::Ref<GameKindEntry> kind;
    if (!Data()->KindVersions->TryGetValue(uint16_t(kindId), kind) || !kind)
    {
        LogLine("room logon: the server list has no version for kind " + std::to_string(kindId));
        return nullptr;
    }
    rt::Ref<SelfUserInfo> self = Data()->get_SelfUser().operator->();
    rt::Ref<RoomLogonRequest> record = rt::New<RoomLogonRequest>();
    record->KindVersion = kind->Version;
    record->UserId = self->UserId;
    // SessionDigest rather than the typed password, which is empty after a logon by launch link or
    // messaging app.
    record->PasswordDigest = self->SessionDigest();
    record->ClientKind = ClientKindCodes::kLogon;
    record->DeviceId = rt::NewStringUtf8(Screens().GetDeviceId());
    LogLine("room logon for user " + std::to_string(self->UserId));
    return record->Serialize();
}

// Expects the connection to the room server to have been started. On false the connection is
// already closed and the player informed, so the caller has nothing to undo.
bool GameFlowController::SendRoomLogon(rt::Ref<NetManager> net, int32_t kindId)
{
    rt::Ref<ByteArray> logon = BuildRoomLogon(kindId);
    if (!logon)
    {
        // The room server would refuse a logon without the kind's version, and nothing else answers
        // the wait: the connection made for it leads nowhere.
        Screens().HideWaiting();
        net->Disconnect();
        Screens().ShowMessageBox(kDialogTitle, kUnknownKindText, true, "OK", {});
        return false;
    }
    net->Send(201, 102, logon, true);
    return true;
}

// Picks a kind's servers for one filter. Filters 0, 3, 5 and 4 select type 2 servers of subtype 0,
// 1, 2 and 3; filters 1 and 2 select types 4 and 16 whatever their subtype. Another filter matches
// nothing. The returned list is new and never null, but its entries are the shared ones.
rt::Ref<GameFlowController::ServerList> GameFlowController::GetServerList(int32_t filter, int32_t kindId)
{
    rt::Ref<ServerList> out = rt::New<ServerList>();
    try
    {
        // A kind the list does not hold has no servers: no exception for the ordinary case.
        if (!Data()->ServersByKind->ContainsKey(uint16_t(kindId)))
            return out;
        rt::Ref<ServerList> servers = Data()->ServersByKind->get_Item(uint16_t(kindId));
        for (int32_t i = 0; i < servers->get_Count(); ++i)
        {
            rt::Ref<GameServerEntry> e = servers->get_Item(i);
            const bool ordinary = e->ServerType == 2;
            bool match = false;
            switch (filter)
            {
            case 0: match = ordinary && e->RoomSubType == 0; break;
            case 1: match = e->ServerType == 4; break;
            case 2: match = e->ServerType == 16; break;
            case 3: match = ordinary && e->RoomSubType == 1; break;
            case 4: match = ordinary && e->RoomSubType == 3; break;
            case 5: match = ordinary && e->RoomSubType == 2; break;
            default: break;
            }
            if (match)
                out->Add(e);
        }
    }
    catch (rt::ManagedThrow& error)
    {
        LogLine("server list: " + rt::StringToUtf8(error.get()->get_Message()));
        // A fresh list, so a failure halfway gives no servers instead of a part of them.
        return rt::New<ServerList>();
    }
    return out;
}

// True lets the player in. With a minimum of 1000 and a score of 300, a bank score of 500 makes
// 800, too little even together, and starts the relief query; a bank score of 900 makes 1200 and
// offers the configured panel instead. Both refusals also remove the room list object.
bool GameFlowController::CheckEntryScore(int64_t minimum)
{
    // Kept because OnReliefInfo names this amount in its dialog, after the server has answered.
    RequiredScore = minimum;
    rt::Ref<SelfUserInfo> self = Data()->get_SelfUser().operator->();
    if (self->Score >= minimum)
        return true;
    Screens().DestroyNamedObject(kRoomListObject);
    if (self->Score + self->BankScore < minimum)
    {
        ReliefQuery();
        return false;
    }
    Screens().ShowConfirmBox(kDialogTitle, GameUtil::LocalUtf8(kScorePrefix) + std::to_string(minimum) + GameUtil::LocalUtf8(kScoreSuffix),
                             Action(this, &GameFlowController::OpenConfiguredPanel), {});
    return false;
}

// Leaves the current server, a room included, because the relief question goes to the default one.
// The listener is added before the request is sent, so the answer finds it in place.
void GameFlowController::ReliefQuery()
{
    Net()->Disconnect();
    Net()->ConnectDefault();
    NetEvents::AddLowProInfo(rt::Bind(this, &GameFlowController::OnReliefInfo));
    NetProtocol::SendReliefQuery();
}

void GameFlowController::OnReliefInfo(rt::Ref<CMD_GP_LowPro_Info> record)
{
    // The listener serves one answer. Left in place, it would be joined by another at the next
    // query and the dialog would come up twice.
    NetEvents::RemoveLowProInfo(rt::Bind(this, &GameFlowController::OnReliefInfo));
    // With at least one claim left the button claims the relief; with none the same dialog has a
    // different text and its button opens the configured panel.
    const bool claimsLeft = record->ClaimsLeft >= 1;
    Screens().ShowConfirmBox(kDialogTitle,
                             GameUtil::LocalUtf8(kReliefPrefix) + std::to_string(RequiredScore) +
                                 GameUtil::LocalUtf8(claimsLeft ? kReliefOffer : kReliefNone),
                             claimsLeft ? Action(this, &GameFlowController::ClaimRelief)
                                        : Action(this, &GameFlowController::OpenConfiguredPanel),
                             {});
}

void GameFlowController::ClaimRelief(rt::Ref<rt::Object>)
{
    Screens().ClosePopup();
    Net()->ConnectDefault();
    NetEvents::AddLowProReturn(rt::Bind(this, &GameFlowController::OnReliefResult));
    NetProtocol::SendReliefClaim();
}

// A result of 0 is success; for other values the server's own message is shown. The new score is
// not in this answer, so after a success it is asked for separately.
void GameFlowController::OnReliefResult(rt::Ref<CMD_GP_LowPro_Return> record)
{
    NetEvents::RemoveLowProReturn(rt::Bind(this, &GameFlowController::OnReliefResult));
    if (record->Result != 0)
    {
        Screens().ShowMessageBox(kDialogTitle, rt::StringToUtf8(GameUtil::BytesToText(record->Message)), false, "", {});
        return;
    }
    Screens().ShowMessageBox(kDialogTitle, kReliefClaimed, false, "", {});
    if (GameData::get_Instance())
        GameData::RefreshUserInfo();
}

void GameFlowController::OnRoomLogonFailure(rt::Ref<ByteArray> payload)
{
    rt::Ref<CMD_GR_LogonError> record = rt::New<CMD_GR_LogonError>();
    record->Deserialize(payload);
    Screens().HideWaiting();
    Net()->Disconnect();
    // Set before the box appears, so it already holds when the player presses OK and the lobby
    // loads.
    GameGlobals::ServerClosedRoom = true;
    Screens().ShowMessageBox("", rt::StringToUtf8(GameUtil::BytesToText(record->Message)), true, "OK",
                             [] { GameFlowController::LoadLobbyScene(nullptr); });
}

void GameFlowController::OnLogonError(rt::Ref<CMD_GR_LogonError> record)
{
    // Goes on when either bit of the mask, 0x1000 or 0x4000, is set: 0x1001 is handled, while
    // 0x2000 is ignored and the connection stays up.
    if ((record->ErrorCode & 0x5000) == 0)
        return;
    Net()->Disconnect();
    const std::string text = rt::StringToUtf8(GameUtil::BytesToText(record->Message));
    LogLine("room logon error " + std::to_string(record->ErrorCode) + " " + text);
    Screens().ShowMessageBox(kDialogTitle, text, true, "OK", {});
    Engine().LoadLevel(kLobbyScene);
}

void GameFlowController::OnRoomUserInfo(rt::Ref<GamePlayer> player)
{
    rt::Ref<PlayerDirectory> players = Data()->get_Players();
    // Removed first so that a repeated record for the same user takes the place of the old one.
    players->Remove(player->UserId);
    players->Add(player);
}

void GameFlowController::OnRoomLogonSuccess(rt::Ref<GamePlayer> player)
{
    LogLine("room logon complete");
    if (EntryServerType == 4)
    {
        // The first counter is the current round and the sum of the first three the total: 2, 3
        // and 1 give round 2 of 6. OnUserScore computes both the same way during play.
        MatchRound = (*player->Counters)[0];
        MatchRounds = (*player->Counters)[0] + (*player->Counters)[1] + (*player->Counters)[2];
    }
    rt::Ref<RoomUserList> users = Data()->get_RoomUsers();
    // A seat in the logon's answer means the user still belongs to a table, so he goes back there
    // without a seat request.
    if (player->TableId != kNoSeat && player->ChairId != kNoSeat)
    {
        if (GameGlobals::SubTypeOneRoom && Exists(SceneController::Lobby))
            Screens().SetLobbySeatedFlag(1);
        users->OwnChair = player->ChairId;
        users->OwnTable = player->TableId;
        rt::Ref<PlayerDirectory> players = Data()->get_Players();
        // The own user goes in first: Add keeps the first player of a chair, so nobody else in the
        // directory can take his place in the list. The loop meets him again, which changes
        // nothing.
        users->Add(players->Find(player->UserId));
        rt::Ref<UInt32Array> keys = players->Map->get_Keys()->ToArray();
        for (uint32_t key : *keys)
        {
            rt::Ref<GamePlayer> other = players->Find(key);
            if (other && other->TableId == users->OwnTable)
                users->Add(other);
        }
        // The table scene is already running and has its users again; loading it anew would
        // restart it.
        if (Exists(SceneController::TableD))
            return;
        EnterTable(EntryServerType == 4, false, false);
        return;
    }
    users->Clear();
    // In these rooms no seat is requested here; the user waits until a status brings him one.
    if (GameGlobals::ServerType == 16 || GameGlobals::SubTypeOneRoom || GameGlobals::GameKind == 1000)
        return;
    LogLine("seat request");
    NetProtocol::SendSeatRequest();
}

// Fills the list again from the directory, which must already hold the new seats: OnUserStatus
// writes the player's table and chair before it calls this.
void GameFlowController::RebuildRoomUsers(uint16_t table, uint16_t chair)
{
    rt::Ref<RoomUserList> users = Data()->get_RoomUsers();
    rt::Ref<PlayerDirectory> players = Data()->get_Players();
    users->Clear();
    rt::Ref<UInt32Array> keys = players->Map->get_Keys()->ToArray();
    for (uint32_t key : *keys)
    {
        rt::Ref<GamePlayer> p = players->Find(key);
        if (p && p->TableId == table)
            users->Add(p);
    }
    users->OwnChair = chair;
    users->OwnTable = table;
}

// Chooses the scene by game kind. The match flag and evenIfLoaded matter for kinds 333 and 3001
// alone, where evenIfLoaded reloads a match table that is already open, as a move to another match
// table needs. Kind 1000 has no scene of its own here and at most opens a panel over the current
// one. Other kinds do nothing.
void GameFlowController::EnterTable(bool matchTable, bool evenIfLoaded, bool overlayFor1000)
{
    switch (GameGlobals::GameKind)
    {
    case 10:
        if (!Exists(SceneController::TableB))
            GoToScene(kTableScene10);
        break;
    case 301:
        if (!Exists(SceneController::TableC))
            GoToScene(kTableScene301);
        break;
    case 333:
    case 3001:
        if (matchTable)
        {
            if (evenIfLoaded || !Exists(SceneController::TableA))
                GoToScene(kMatchTableScene);
        }
        else if (!Exists(SceneController::TableD))
            GoToScene(kTableScene333);
        break;
    case 1000:
        if (overlayFor1000)
            Screens().OpenPanel(kOverlayPanel);
        break;
    default:
        break;
    }
}

void GameFlowController::GoToScene(const char* scene)
{
    // Both names are set before the load, because what is loaded here is the loading scene, not
    // the target itself.
    GameGlobals::ReturnSceneName = rt::NewStringUtf8(kLobbyScene);
    GameGlobals::NextSceneName = rt::NewStringUtf8(scene);
    LoadScene(kLoadingScene);
}

bool GameFlowController::LoadScene(const char* scene)
{
    if (Engine().LoadLevel(scene))
        return true;
    LogLine(std::string("scene not loaded: ") + scene);
    SayLoadFailed();
    return false;
}

// The waiting indicator and the connection belong to the scene that did not come, so both are
// ended before the message. The manager is tested because a load can also fail when there is none.
void GameFlowController::SayLoadFailed()
{
    Screens().HideWaiting();
    if (rt::Ref<NetManager> net = NetManager::get_Instance())
        net->Disconnect();
    Screens().ShowMessageBox(kLoadFailedTitle, kLoadFailedText, true, kLoadFailedCaption, {});
}

void GameFlowController::OnUserStatus(rt::Ref<CMD_GR_UserStatus> status)
{
    LogLine("user status " + std::to_string(status->UserId) + " " + std::to_string(status->TableId) + " " +
        std::to_string(status->ChairId) + " " + std::to_string(status->Status));
    rt::Ref<PlayerDirectory> players = Data()->get_Players();
    rt::Ref<GamePlayer> player = players->Find(status->UserId);
    // A status carries no name or score, so a user the directory has never seen cannot be filed
    // from it and is skipped.
    if (!player)
        return;
    // The user has left the room. He leaves the directory, and the status is neither queued nor
    // used for a seat.
    if (status->Status == 0)
    {
        players->Remove(status->UserId);
        return;
    }
    // The table's users hold the directory's player objects, so the seat they knew must be read
    // before the update below overwrites it: otherwise a changed seat would always look unchanged.
    rt::Ref<GamePlayer> seated;
    const bool sameSeat = Data()->get_RoomUsers()->ByUser->TryGetValue(status->UserId, seated) &&
                          seated->ChairId == status->ChairId && seated->TableId == status->TableId;
    player->Status = status->Status;
    player->TableId = status->TableId;
    player->ChairId = status->ChairId;
    players->Replace(status->UserId, player);

    const bool own = status->UserId == Data()->get_SelfUser()->UserId;
    // The steps shared by the three ways of sitting down. Old statuses are dropped here, before
    // the current one is queued at the end of the method, so the current one survives and reaches
    // the new table.
    auto takeSeat = [&] {
        if (GameGlobals::SubTypeOneRoom && Exists(SceneController::Lobby))
            Screens().SetLobbySeatedFlag(1);
        Screens().HideWaiting();
        RebuildRoomUsers(status->TableId, status->ChairId);
        DropHeldStatusesOf(status->UserId);
    };
    if (own && status->Status == 2 && EntryServerType != 4 && EntryServerType != 16)
    {
        takeSeat();
        EnterTable(false, false, true);
    }
    if (own && EntryServerType == 16 && (status->Status == 2 || status->Status == 3 || status->Status == 5))
    {
        LogLine("seated in a type-16 server");
        takeSeat();
        EnterTable(true, false, false);
    }
    if (own && EntryServerType == 4 && (status->Status == 2 || status->Status == 3))
    {
        // A change from status 2 to 3 on the same chair and table must not reload a running match
        // table. With another seat the scene is loaded again, even though it exists.
        if (Exists(SceneController::TableA) && sameSeat)
            return;
        LogLine("seated in a match server");
        takeSeat();
        EnterTable(true, true, false);
    }
    if (AnyTableController())
        return;  // a table scene handles the status itself
    // In a type 4 server a status of 1 is not kept for the next table.
    if (GameGlobals::ServerType == 4 && (status->Status == 0 || status->Status == 1))
        return;
    std::lock_guard<std::recursive_mutex> lock(QueueLock);
    PendingStatuses->Enqueue(status);
}

void GameFlowController::DropHeldStatusesOf(uint32_t userId)
{
    // What was held back of the own user tells of a seat he has left since: the next table would
    // take an old stand-up for his leaving it.
    std::lock_guard<std::recursive_mutex> lock(QueueLock);
    // Turns the queue once around. The count is read a single time, as entries put back would
    // otherwise be met again. With users 7, 5, 8 held and 5 to drop, 7 and 8 remain in that order.
    for (int32_t n = PendingStatuses->get_Count(); n > 0; --n)
    {
        rt::Ref<CMD_GR_UserStatus> held = PendingStatuses->Dequeue();
        if (held->UserId != userId)
            PendingStatuses->Enqueue(held);
    }
}

void GameFlowController::OnUserScore(rt::Ref<ByteArray> payload)
{
    rt::Ref<RoomStatusRecord> record = rt::New<RoomStatusRecord>();
    record->Deserialize(NetMessageRouter::PadBytes(payload, RoomStatusRecord::GetSize()));
    rt::Ref<SelfUserInfo> self = Data()->get_SelfUser().operator->();
    const int64_t score = record->ScoreBlock->Score;
    if (record->UserId == self->UserId)
    {
        self->Score = score;
        // Checked during play at a match table alone. With a threshold of 500 and a score of 100,
        // a bank score of 300 makes 400 and starts the relief query; a bank score of 600 makes
        // 700, and the player chooses between the configured panel and leaving the room.
        if (score < GameGlobals::ReliefThreshold && Exists(SceneController::TableA))
        {
            if (score + self->BankScore < GameGlobals::ReliefThreshold)
                ReliefQuery();
            else
                Screens().ShowConfirmBox(kDialogTitle, kLowScoreText, Action(this, &GameFlowController::OpenConfiguredPanel),
                                         Action(this, &GameFlowController::LeaveRoom));
        }
        if (GameGlobals::ServerType == 4)
        {
            rt::Ref<Int32Array> counters = record->ScoreBlock->ValuesS3;
            MatchRound = (*counters)[0];
            MatchRounds = (*counters)[0] + (*counters)[1] + (*counters)[2];
        }
    }
    // Applies to the own user too, whose directory entry is separate from SelfUser; both must show
    // the same score.
    if (rt::Ref<GamePlayer> player = Data()->get_Players()->Find(record->UserId))
        player->Score = score;
}

// Either sends the player on to another server or shows a text. A server that is not in the lists
// ends the handling without a message.
void GameFlowController::OnRoomMessage(rt::Ref<CMD_GR_Message> record)
{
    // The message names a server by kind (its type word) and server id (its second word).
    const uint16_t kindId = record->MessageType;
    const uint16_t serverId = record->ValueM1;
    if (kindId != 0 && serverId != 0)
    {
        rt::Ref<ServerList> servers;
        if (!Data()->ServersByKind->TryGetValue(kindId, servers))
            return;
        for (int32_t i = 0; i < servers->get_Count(); ++i)
        {
            rt::Ref<GameServerEntry> e = servers->get_Item(i);
            // Server ids are looked up within the kind's own list, and the first match ends the
            // search.
            if (e->ServerId != serverId)
                continue;
            Net()->Disconnect();
            Net()->Connect(GameUtil::FormatNumberText(e->HostNumber), e->Port);
            // Set before the logon goes out, because the handlers of its answer and of the
            // statuses after it choose their path by these values.
            EntryServerType = e->ServerType;
            GameGlobals::ServerType = e->ServerType;
            GameGlobals::GameKind = e->KindId;
            if (e->RoomSubType == 1)
                GameGlobals::SubTypeOneRoom = true;
            if (e->ServerType == 4)
            {
                Screens().ShowLobbyPage(2);
                GameGlobals::LobbyPage = 3;
            }
            SendRoomLogon(Net(), e->KindId);
            return;
        }
        return;
    }
    const std::string text = rt::StringToUtf8(GameUtil::BytesToText(record->Text));
    LogLine("room message " + text);
    Screens().ShowMessageBox(kDialogTitle, text, false, "", {});
    Screens().HideWaiting();
}

void GameFlowController::OpenConfiguredPanel(rt::Ref<rt::Object>)
{
    Screens().ClosePopup();
    Screens().OpenPanel(kConfiguredPanel);
}

void GameFlowController::LeaveRoom(rt::Ref<rt::Object>)
{
    Screens().ClosePopup();
    Screens().RoomFrameExitToLobby();
}

void GameFlowController::EnterSpecialServer(rt::Ref<rt::Object>)
{
    Screens().ClosePopup();
    // The present connection is dropped even when there is no special server to go to.
    Net()->Disconnect();
    if (!SpecialServer)
    {
        Screens().ShowMessageBox(kDialogTitle, kNoSpecialServer, false, "", {});
        return;
    }
    // EnterTable picks the table scene by this kind, so it has to be in place before the logon is
    // answered.
    GameGlobals::GameKind = 3001;
    Net()->Connect(GameUtil::FormatNumberText(SpecialServer->HostNumber), SpecialServer->Port);
    SendRoomLogon(Net(), 3001);
}

// Goes by way of the loading scene, unlike LoadLobbyScene, and closes the connection itself.
void GameFlowController::ReturnToLobby(rt::Ref<rt::Object>)
{
    Net()->Disconnect();
    GameGlobals::NextSceneName = rt::NewStringUtf8(kLobbyScene);
    LoadScene(kLoadingScene);
}

// Loads the lobby directly and leaves the connection to the caller: OnRoomLogonFailure has closed
// it before its box appears. A failed load closes it in SayLoadFailed.
void GameFlowController::LoadLobbyScene(rt::Ref<rt::Object>)
{
    LoadScene(kLobbyScene);
}

bool GameFlowController::LogNotice(rt::Ref<rt::String> text)
{
    LogLine(kNoticePrefix + rt::StringToUtf8(text));
    return true;
}
