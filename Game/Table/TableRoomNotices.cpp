// The room's notices at the table: players who sit down, get ready, play or leave (statuses 0 to 5
// for the own table; a user filed under another table is passed over), the own score pushed by the
// room, and a lost connection, which shows its box and returns to the room.
#include <string>

#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetTcpClient.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableFrameFamily.h"
#include "Game/Table/TableLife.h"

namespace
{
namespace C = ContentNames;

constexpr uint8_t kStatusSeated = 2;
constexpr uint8_t kStatusLeftLow = 1;

rt::Ref<GamePlayer> CopyPlayer(const rt::Ref<GamePlayer>& from)
{
    rt::Ref<GamePlayer> copy = rt::New<GamePlayer>();
    copy->WordValue = from->WordValue;
    copy->UserId = from->UserId;
    copy->SecondValue = from->SecondValue;
    copy->SignedValue = from->SignedValue;
    copy->Name = from->Name;
    copy->FlagA = from->FlagA;
    copy->FlagB = from->FlagB;
    copy->Score = from->Score;
    copy->Counters = from->Counters;
    copy->TableId = from->TableId;
    copy->ChairId = from->ChairId;
    copy->Status = from->Status;
    copy->Values = from->Values;
    copy->LastValue = from->LastValue;
    return copy;
}
}  // namespace

void TableController::HandleUserStatus(rt::Ref<CMD_GR_UserStatus> record)
{
    const ResultPolicy& policy = Policy().result;
    rt::Ref<RoomUserList> users = GameData::get_Instance()->get_RoomUsers();
    rt::Ref<GamePlayer> known;
    if (users->ByUser->TryGetValue(record->UserId, known) && known && int32_t(known->TableId) != users->OwnTable)
        return;
    const bool ownTable = int32_t(record->TableId) == users->OwnTable;
    switch (record->Status)
    {
    case 0:
    case kStatusLeftLow:
        if (!policy.leaveAtOnce)
        {
            StartCoroutine(DelayedSeatRelease(record));
            return;
        }
        // A player short of the room's minimum stays seated until he really stands up; only the
        // own record is measured against the own score.
        if (record->Status == kStatusLeftLow)
        {
            rt::Ref<SelfUserInfo> self = GameData::get_Instance()->get_SelfUser();
            if (record->UserId == self->UserId && self->Score < GameGlobals::ScoreFloor)
                return;
        }
        LeaveSteps(record);
        return;
    case kStatusSeated:
        if (ownTable)
            SeatFromDirectory(record, true);
        return;
    case kStatusReady:
        if (!ownTable)
            return;
        if (policy.readyStatusSits)
        {
            // A seats an unlisted player first and redraws the panel of every ready player.
            if (!roomUsers->BySeat->ContainsKey(record->ChairId))
            {
                SeatFromDirectory(record, false);
                if (!roomUsers->BySeat->ContainsKey(record->ChairId))
                    return;
            }
            ShowSeatPlayer(record->ChairId);
        }
        ShowReadyMark(record->ChairId);
        return;
    case kStatusPlaying:
        if (ownTable)
            ResetSeat(record->ChairId);
        return;
    default: return;
    }
}

void TableController::SeatFromDirectory(rt::Ref<CMD_GR_UserStatus> record, bool draw)
{
    rt::Ref<GamePlayer> player = GameData::get_Instance()->get_Players()->Find(record->UserId);
    if (!player)
        return;
    roomUsers->Add(CopyPlayer(player));
    if (draw)
        ShowSeatPlayer(record->ChairId);
}

void TableController::LeaveSteps(rt::Ref<CMD_GR_UserStatus> record)
{
    rt::Ref<GamePlayer> player;
    if (!roomUsers->ByUser->TryGetValue(record->UserId, player))
        return;
    if (player)
    {
        // The chair he is filed under: the room may have moved his entry off it already.
        if (const int32_t seat = roomUsers->SeatOf(record->UserId); seat >= 0)
            ClearSeat(seat);
        roomUsers->RemoveUser(record->UserId);
    }
    if (GameGlobals::ChangingTable || int16_t(record->ChairId) != -1 ||
        record->UserId != GameData::get_Instance()->get_SelfUser()->UserId)
        return;
    if (Policy().result.ownLeaveThroughLoading)
    {
        GameGlobals::NextSceneName = table_life::Text(C::kRoomScene);
        Engine().LoadLevel(C::kLoadingScene);
        return;
    }
    Engine().LoadLevel(C::kRoomScene);
}

void TableController::HandleUserInfoPayload(rt::Ref<ByteArray> payload)
{
    rt::Ref<RoomStatusRecord> record = rt::New<RoomStatusRecord>();
    record->Deserialize(NetMessageRouter::PadBytes(payload, RoomStatusRecord::GetSize()));
    if (record->UserId != GameData::get_Instance()->get_SelfUser()->UserId)
        return;
    rt::Ref<GameObject> seat =
        GameObject::Find(table_life::Text(kSeatPrefix + std::to_string(ViewPosition(OwnSeat()))));
    rt::Ref<GameObject> score = table_life::ChildOrNull(table_life::ChildOrNull(seat, kPanelChild), kScoreLabelChild);
    if (!score)
        return;
    rt::Ref<UILabel> label = score->GetComponent<UILabel>();
    if (!Alive(label))
        return;
    label->SetText(GameUtil::MoneyText(record->ScoreBlock->Score));
}

void TableController::HandleConnectionState(int32_t code)
{
    // A connection that ended gets the network manager's lost box, which takes the player through
    // the login again; the room scene loaded here would drop that box with the table and leave the
    // player on a room screen without a connection and without a word.
    if (code == kStateReadError || code == kStateWriteError)
        return;
    Screens().ShowMessageBox("", kConnectionLostText, true, kBoxCaption, {});
    Engine().LoadLevel(C::kRoomScene);
}
