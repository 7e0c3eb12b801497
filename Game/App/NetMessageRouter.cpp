/*
 * Turns each received frame into a decoded record, an event, a stored value or a screen action,
 * chosen in two steps: a table maps the main command to a handler, and the handler picks by sub
 * command. The handlers keep nothing themselves; what must outlast the frame goes into the own
 * user's record or GameGlobals. Some records are padded to full size before decoding, others are
 * decoded exactly as they came, and some payloads travel on as raw bytes. Install must have run
 * before the receive buffer can reach Dispatch.
 */
#include "Game/App/NetMessageRouter.h"

#include <algorithm>
#include <cstring>

#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/PlazaMessageHandler.h"
#include "Game/Net/GameEvents.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/PropRecords.h"
#include "Platform/Corlib/System/Exceptions.h"

using GameState::Self;

namespace {

using Handler = void (*)(rt::Ref<NetFrameCommand>, rt::Ref<ByteArray>);

// One row of the routing table. Dispatch stops at the first row whose main command matches, so a
// second row for the same command would have no effect.
struct Route
{
    uint16_t main;
    Handler handler;
};

// Main command to handler; every other main command is dropped.
constexpr Route kRoutes[] = {
    {0, &NetMessageRouter::HandleKeepAlive},
    {101, &PlazaMessageHandler::HandleLogon},
    {102, &PlazaMessageHandler::HandleServerList},
    {103, &PlazaMessageHandler::HandleMain103},
    {104, &PlazaMessageHandler::HandleUserService},
    {110, &PlazaMessageHandler::HandleScoreService},
    {120, &PlazaMessageHandler::HandleLowPro},
    {130, &NetMessageRouter::HandleProps},
    {201, &NetMessageRouter::HandleRoomLogon},
    {202, &NetMessageRouter::HandleRoomUser},
    {203, &NetMessageRouter::HandleRoomConfig},
    {204, &NetMessageRouter::HandleRoomTables},
    {206, &NetMessageRouter::HandleRoomMessage},
    {208, &NetMessageRouter::HandleMatchNotice},
    {209, &NetMessageRouter::HandleMatch},
    {400, &NetMessageRouter::HandleGameFrame},
    {401, &NetMessageRouter::HandleFrameOption},
    {402, &NetMessageRouter::HandleGift},
};

// Serves both prop-state messages, 130/2 and 402/4. They write the same field, so the one that
// arrives later wins.
uint8_t FirstByte(rt::Ref<ByteArray> payload)
{
    return (*payload)[0];  // an empty payload raises IndexOutOfRangeException
}

// Room chat (202/120) and table chat (401/200) both end here and raise the same slot, so the event
// itself does not tell a listener which of the two it came from.
void HandleChat(rt::Ref<ByteArray> payload)
{
    rt::Ref<CMD_GR_UserChat> chat = DecodePacket<CMD_GR_UserChat>(payload);
    LogLine("chat " + rt::StringToUtf8(GameUtil::BytesToText(chat->Text).get()));
    NetEvents::RaiseUserChat(chat);
}

// Without a room frame controller the message is dropped, not held for later. The main command is
// passed along because 208, 209 and 401 all come through here and their sub commands overlap.
void ToRoomFrame(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    if (Screens().ControllerExists(SceneController::RoomFrame))
        Screens().RoomFrameMessage(command->MainCommand, command->SubCommand, payload);
}

}  // namespace

void NetMessageRouter::Install()
{
    NetReceiveBuffer::Router = &NetMessageRouter::Dispatch;
}

void NetMessageRouter::Dispatch(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    for (const Route& route : kRoutes)
        if (route.main == command->MainCommand)
        {
            route.handler(command, payload);
            return;
        }
}

rt::Ref<ByteArray> NetMessageRouter::PadBytes(rt::Ref<ByteArray> bytes, int32_t n)
{
    // A longer payload is not cut to n. With n = 10, a payload of 6 bytes gives a new array of 6
    // copied and 4 zero bytes, while one of 12 comes back as the same array, so a caller that
    // writes into the result may change the payload.
    if (bytes->Length() >= n)
        return bytes;
    rt::Ref<ByteArray> padded = rt::NewArray<uint8_t>(n);
    if (bytes->Length() > 0)
        std::memcpy(padded->Items(), bytes->Items(), size_t(bytes->Length()));
    return padded;
}

// Defined here so that the WalkExtensionBlocks template can raise the exception without its header
// including the corlib exceptions.
void NetMessageRouter::ThrowCutShort()
{
    corlib::ThrowArgument("Offset and length were out of bounds for the array.");
}

void NetMessageRouter::HandleKeepAlive(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray>)
{
    if (command->SubCommand != 1)
        return;
    // Listeners run before the answer is queued, so one that throws also keeps the answer from
    // going out.
    NetEvents::RaiseKeepAliveProbe();
    NetManager::get_Instance()->SendEmpty(0, 1, true);
}

void NetMessageRouter::HandleProps(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    switch (command->SubCommand)
    {
    // List and state are stored without raising an event; a screen has to read them from the own
    // user's record.
    case 1: Self()->PropList = DecodePacket<PropListRecord>(payload); break;
    case 2: Self()->PropState = FirstByte(payload); break;
    case 3:
    {
        rt::Ref<CMD_USER_PROP_BOX> box = DecodePacket<CMD_USER_PROP_BOX>(payload);
        // Stored before the event, so a listener that reads the own user's record already finds
        // the new box.
        Self()->PropBox = box;
        NetEvents::RaisePropBox(box);
        break;
    }
    default: break;
    }
}

void NetMessageRouter::HandleRoomLogon(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    switch (command->SubCommand)
    {
    case 110:
        DecodePacket<RoomLogonResult>(PadBytes(payload, RoomLogonResult::GetSize()));
        NetManager::get_Instance()->SendEmpty(0, 1, true);
        break;
    case 111:
        NetEvents::RaiseLogonError(DecodePacket<CMD_GR_LogonError>(PadBytes(payload, CMD_GR_LogonError::GetSize())));
        break;
    case 112:
    {
        // The logon end hands listeners the own user's entry in the player directory, looked up by
        // user id. While the game data, the directory or the own user is absent, no event is
        // raised.
        rt::Ref<GameData> data = GameData::get_Instance();
        if (data && data->get_Players() && data->get_SelfUser())
            NetEvents::RaisePlayerInfo(data->get_Players()->Find(data->get_SelfUser()->UserId));
        break;
    }
    case 200:
        LogLine("heartbeat answered");
        NetEvents::RaiseHeartbeatReply();
        break;
    default: break;
    }
}

void NetMessageRouter::HandleRoomUser(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    switch (command->SubCommand)
    {
    case 110:
    {
        rt::Ref<RoomUserInfoRecord> record = DecodePacket<RoomUserInfoRecord>(payload);
        rt::Ref<GamePlayer> player = rt::New<GamePlayer>(record);
        // Blocks begin right behind the fixed record. A block of kind 3 replaces the player's
        // name, and the last one wins if there are several; other kinds are skipped. The event
        // waits for the end of the walk, so a payload that is cut short raises first and the
        // player is not announced.
        WalkExtensionBlocks(payload, RoomUserInfoRecord::GetSize(), [&](uint16_t kind, rt::Ref<ByteArray> data) {
            if (kind == 3)
                player->Name = data;
        });
        NetEvents::RaiseSelfPlayer(player);
        break;
    }
    case 111: NetEvents::RaiseUserStatus(DecodePacket<CMD_GR_UserStatus>(payload)); break;
    // This and sub command 113 go out undecoded, so a malformed payload fails in the listener and
    // not here.
    case 112: NetEvents::RaiseUserInfoPayload(payload); break;
    case 113: NetEvents::RaiseLogonPayload(payload); break;
    case 120: HandleChat(payload); break;
    default: break;
    }
}

void NetMessageRouter::HandleRoomConfig(rt::Ref<NetFrameCommand>, rt::Ref<ByteArray>)
{
}

void NetMessageRouter::HandleRoomTables(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    // A short table info is filled up with zeros, but a table status is decoded as it came.
    if (command->SubCommand == 140)
        NetEvents::RaiseTableInfo(DecodePacket<CMD_GR_TableInfo>(PadBytes(payload, CMD_GR_TableInfo::GetSize())));
    else if (command->SubCommand == 141)
        NetEvents::RaiseTableStatus(DecodePacket<CMD_GR_TableStatus>(payload));
}

void NetMessageRouter::HandleRoomMessage(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    LogLine("room message");
    if (command->SubCommand != 160)
        return;
    rt::Ref<CMD_GR_Message> record = DecodePacket<CMD_GR_Message>(PadBytes(payload, CMD_GR_Message::GetSize()));
    // The type is a set of bits, and either bit of a two-bit mask is enough. For example 0x100A
    // leaves for the lobby (0x1000), shows the text (0x0002) and then quits (0x0008).
    const uint16_t flags = record->MessageType;
    rt::Ref<rt::String> text = GameUtil::BytesToText(record->Text);
    const std::string utf8 = rt::StringToUtf8(text.get());
    // Three independent steps: one message may do all of them.
    if (flags & 0x5000)
    {
        NetManager::get_Instance()->Disconnect();
        // Set before the loading scene is requested, so the name of the scene to follow is already
        // in place when that scene starts.
        GameGlobals::NextSceneName = rt::NewStringUtf8(kLobbyScene);
        Engine().LoadLevel(kLoadingScene);
    }
    if (flags & 0x0003)
    {
        GameGlobals::LastSystemMessage = text;
        LogLine("room message type " + std::to_string(flags) + " text " + utf8);
        NetEvents::RaiseRoomMessage(record);
        Screens().QueueNotice(utf8);
        rt::Ref<GameFlowController> flow = GameFlowController::get_Instance();
        // The box comes in addition to the notice and needs bit 0x0002; a message with only 0x0001
        // gives the notice alone. The controller may not exist yet, hence the null test.
        if ((flags & 0x0002) && flow && flow->EntryServerType == 4)
            Screens().ShowMessageBox("", utf8, true, kBoxCaption, {});
    }
    if (flags & 0x0008)
        Engine().Quit();
}

void NetMessageRouter::HandleMatchNotice(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    const uint16_t sub = command->SubCommand;
    if (sub == 101 || sub == 102 || (sub >= 400 && sub <= 408))
        LogLine("match notice " + std::to_string(sub));
    // Only 406 reaches the room frame from here, the other listed notices end in the log.
    // HandleMatch, in contrast, forwards its whole range of 400 to 408.
    if (sub == 406)
        ToRoomFrame(command, payload);
}

void NetMessageRouter::HandleMatch(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    const uint16_t sub = command->SubCommand;
    if (sub < 400 || sub > 408)
        return;
    LogLine("match message " + std::to_string(sub));
    ToRoomFrame(command, payload);
}

void NetMessageRouter::HandleGameFrame(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    GameEvents::RaiseFrame(command->SubCommand, payload);
}

void NetMessageRouter::HandleFrameOption(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    switch (command->SubCommand)
    {
    case 100: NetEvents::RaiseOption(DecodePacket<CMD_GF_Option>(PadBytes(payload, CMD_GF_Option::GetSize()))); break;
    case 101: NetEvents::RaiseServiceRecord(payload); break;
    case 200: HandleChat(payload); break;
    case 300:
    {
        LogLine("table system message");
        rt::Ref<GameSystemMessage> record =
            DecodePacket<GameSystemMessage>(PadBytes(payload, GameSystemMessage::GetSize()));
        rt::Ref<rt::String> text = GameUtil::BytesToText(record->Text);
        const std::string utf8 = rt::StringToUtf8(text.get());
        // Keeping and showing are decided separately: type 17 is kept and shown, type 1 is only
        // logged, and other types are shown but not kept. A type 17 text equal to
        // kIgnoredSystemText is still queued as a notice.
        if (record->MessageType == 17 && utf8 != kIgnoredSystemText)
            GameGlobals::LastSystemMessage = text;
        if (record->MessageType != 1)
            Screens().QueueNotice(utf8);
        LogLine("table system message type " + std::to_string(record->MessageType) + " text " + utf8);
        break;
    }
    case 400: ToRoomFrame(command, payload); break;
    default: break;
    }
}

void NetMessageRouter::HandleGift(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    switch (command->SubCommand)
    {
    case 1: NetEvents::RaiseGiftNotify(DecodePacket<CMD_GF_GiftNotify>(payload)); break;
    case 2: NetEvents::RaiseBugleProperty(DecodePacket<CMD_GF_BugleProperty>(payload)); break;
    case 4: Self()->PropState = FirstByte(payload); break;
    default: break;
    }
}
