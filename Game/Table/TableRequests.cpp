// The table's requests to the game server, the automatic play when the own clock runs out, the
// players at the start of a game and the count of flagged cards. Every request goes through the
// network manager's send queue, so requests of one frame leave in call order; the one exception is
// A's connection probe, written at once.
#include <string>

#include "Game/App/GameData.h"
#include "Game/Net/GameEvents.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/TableRecordNames.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableLife.h"
#include "Platform/Corlib/System/Utilities.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

namespace
{
namespace tn = table_names;

const TableLifePolicy kLifePolicies[] = {
    // letter, panel clock, passes failures, stops without player, logs, ready marks, match info,
    // changes tables, finished marks, hides play, few players call, probe at once, change mid-game,
    // switch loads first; buttons: play hides its button, unplayable code, server auto-play, ready only
    // in mode 4, leave marks left, idle leave resets changes, match route, table events 4 to 6
    {'A', 22, true, true, false, false, true, false, false, false, true, true, false, false,
     {true, -1, false, true, false, false, true, {TableUiStep::LeaveSeat, TableUiStep::LeaveSeat, TableUiStep::None}}},
    {'B', 27, false, false, false, true, false, true, true, false, false, false, true, false,
     {true, -1, false, false, true, true, false, {TableUiStep::None, TableUiStep::ChangeTableNow, TableUiStep::LeaveSeat}}},
    {'C', 22, false, false, false, true, false, true, false, true, false, false, false, false,
     {false, 49, true, false, true, false, false, {TableUiStep::ChangeTableClick, TableUiStep::LeaveSeat, TableUiStep::None}}},
    {'D', 22, false, false, true, true, false, true, false, false, false, false, false, true,
     {false, -1, false, false, false, false, false, {TableUiStep::ChangeTableClick, TableUiStep::LeaveSeat, TableUiStep::None}}},
};

rt::Ref<NetManager> RequestNet()
{
    rt::Ref<NetManager> net = NetManager::get_Instance();
    if (!net)
        rt::ThrowNullReference();
    return net;
}

}  // namespace

const TableLifePolicy& LifePolicyOf(char letter)
{
    for (const TableLifePolicy& policy : kLifePolicies)
        if (policy.letter == letter)
            return policy;
    return kLifePolicies[0];
}

void TableController::SendPlayCard(int32_t code)
{
    // A play that cannot be made (a code outside a byte, no network manager) is dropped unseen: the
    // own clock would otherwise end its expiry with an error.
    try
    {
        if (LifePolicyOf(Policy().letter).playHidesPlayButton && Alive(playButton))
            playButton->SetActive(false);
        rt::Ref<TableRequestAD1> record = rt::New<TableRequestAD1>();
        tn::Set<"code">(record, sys::Convert::ToByte(code));
        RequestNet()->Send(400, 1, record->Serialize(), true);
        // The turn's play is out: the own clock would run on after it, and running out it would
        // play a second card for the same turn.
        StopSeatCountdown(OwnSeat());
    }
    catch (rt::ManagedThrow&)
    {
    }
}

void TableController::SendAutoPlay(bool on)
{
    rt::Ref<table_c::AutoPlayRecord> record = rt::New<table_c::AutoPlayRecord>();
    tn::Set<"seat">(record, roomUsers->OwnChair & 0xFFFF);
    tn::Set<"on">(record, on ? 1 : 0);
    RequestNet()->Send(400, 4, record->Serialize(), true);
}

void TableController::SendActionAck()
{
    RequestNet()->SendEmpty(400, 10, true);
}

void TableController::SendGameInfo()
{
    if (gameStatus != 0)
        return;
    rt::Ref<GameFrameInfoRequest> record = rt::New<GameFrameInfoRequest>();
    record->Value0 = 0;
    record->DeviceId = table_life::Text(Screens().GetDeviceId());
    // The digest the account logon sent (a launch link's logon leaves no password to digest).
    record->Digest = GameData::get_Instance()->get_SelfUser()->SessionDigest();
    RequestNet()->Send(401, 1, record->Serialize(), true);
}

void TableController::ConfirmLeave()
{
    // Only a reply to this probe may make the player leave his seat, never one to the network
    // manager's own keep-alive.
    leavePending = true;
    RequestNet()->SendEmpty(201, 200, !LifePolicyOf(Policy().letter).probesAtOnce);
    Invoke(table_life::Text(kReturnMethod), kReturnDelay);
}

void TableController::OnOwnCountdownExpired()
{
    for (int32_t column = Policy().play.playColumns; column >= 1; --column)
    {
        rt::Ref<GameObject> holder =
            GameObject::Find(table_life::Text(kColumnPrefix + std::to_string(column)));
        if (!Alive(holder))
            continue;
        rt::Ref<OlvexEngine::Transform> t = holder->get_transform();
        bool played = false;
        for (int32_t i = 0; i < t->get_childCount() && !played; ++i)
        {
            rt::Ref<HandCardView> card = t->GetChild(i)->get_gameObject()->GetComponent<HandCardView>();
            if (!Alive(card))
                rt::ThrowNullReference();
            const int32_t code = card->GetCode();
            if (Policy().hand.countsWildCards && code == kWildCode)
                continue;
            SendPlayCard(code);
            played = true;
            if (!Policy().hand.countsWildCards)
                break;
        }
        if (played)
            break;
    }
    if (Policy().hand.emptyAnswersCounted)
    {
        timeoutCount += 1;
        TryEnableAutoPlay();
    }
}

void TableController::RecordPlayersAtStart()
{
    // A copy of the seats: reading the names may not disturb the room's list.
    rt::Ref<sys::List<uint16_t>> seats = rt::New<sys::List<uint16_t>>();
    for (const auto& entry : *roomUsers->BySeat)
        seats->Add(entry.key);
    for (int32_t i = 0; i < seats->get_Count(); ++i)
    {
        const uint16_t seat = seats->get_Item(i);
        rt::Ref<rt::String> name = GameUtil::BytesToText(roomUsers->BySeat->get_Item(seat)->Name);
        if (playersAtStart->ContainsKey(seat))
            playersAtStart->set_Item(seat, name);
        else
            playersAtStart->Add(seat, name);
    }
    if (LifePolicyOf(Policy().letter).callsWhenFewPlayers && playersAtStart->get_Count() <= 2)
        Invoke(table_life::Text(kFewPlayersMethod), 5.0f);
}

void TableController::CountFlaggedCard(int32_t code)
{
    if (code == 0 || (code & 0xF0) != 0x10)
        return;
    const int32_t v = CardFace::ValueIndex(code);
    if (faceCounts->ContainsKey(v))
        faceCounts->set_Item(v, faceCounts->get_Item(v) + 1);
    else
        faceCounts->Add(v, 1);
}

void TableController::UncountCard(int32_t code)
{
    if (code == 0 || (code & 0xF0) != 0x10)
        return;
    const int32_t v = CardFace::ValueIndex(code);
    if (!faceCounts->ContainsKey(v))
        return;
    const int32_t left = faceCounts->get_Item(v) - 1;
    if (left <= 0)
        faceCounts->Remove(v);
    else
        faceCounts->set_Item(v, left);
}
