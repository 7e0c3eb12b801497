#include "Game/App/PlazaMessageHandler.h"

#include <cstring>

#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/NetMessageRouter.h"
#include "Game/Net/AccountRecords.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetEvents.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Corlib/System/Strings.h"

using GameState::Data;
using GameState::Self;

namespace {

// Little-endian number from the front of a block; a block too short for it is an error.
int64_t BlockNumber(rt::Ref<ByteArray> data, int32_t width)
{
    if (data->Length() < width)
        corlib::ThrowArgument("Destination array is not long enough to copy all the items in the collection.");
    uint64_t value = 0;
    for (int32_t i = width - 1; i >= 0; --i)
        value = (value << 8) | data->Items()[i];
    return width == 4 ? int64_t(int32_t(uint32_t(value))) : int64_t(value);
}

void ApplyLogonBlock(rt::Ref<SelfUserInfo> self, uint16_t kind, rt::Ref<ByteArray> data)
{
    switch (kind)
    {
    case 3: self->Text3 = GameUtil::BytesToText(data); break;
    case 4: self->SessionText = GameUtil::BytesToText(data); break;
    case 9: self->Text9 = GameUtil::BytesToText(data); break;
    case 11: self->Text11 = GameUtil::BytesToText(data); break;
    case 12:
        self->Text12 = GameUtil::BytesToText(data);
        self->Account = self->Text12;
        break;
    case 301: self->Text301 = GameUtil::BytesToText(data); break;
    case 305: self->Text305 = GameUtil::BytesToText(data); break;
    case 1001: self->Text1001 = GameUtil::BytesToText(data); break;
    case 7: self->Kind7Flag = BlockNumber(data, 4) == 32; break;
    case 13:
    {
        rt::Ref<LogonExtraWords> words = DecodePacket<LogonExtraWords>(data);
        self->Kind13A = (*words->Words)[0];
        self->Kind13B = (*words->Words)[1];
        self->Kind13D = (*words->Words)[3];
        break;
    }
    case 209: self->BankScore = BlockNumber(data, 8); break;
    default: break;
    }
}

void LogonSuccess(rt::Ref<ByteArray> payload)
{
    rt::Ref<ByteArray> padded = NetMessageRouter::PadBytes(payload, PlazaLogonSuccess::GetSize());
    rt::Ref<PlazaLogonSuccess> record = DecodePacket<PlazaLogonSuccess>(padded);
    rt::Ref<SelfUserInfo> self = Self();
    // One character per key byte, zeros included: the key is always 33 characters.
    std::u16string key;
    for (uint8_t b : *record->WebKey)
        key.push_back(char16_t(b));
    self->WebKey = rt::NewString(key);
    self->FaceId = record->FaceVersion;
    self->ValueA1 = record->Value2 != 0 ? 1 : 0;
    self->ValueA2 = record->Value3;
    self->ValueA3 = record->Value4;
    self->UserId = record->UserId;
    self->ValueA5 = record->Value6;
    self->ValueA6 = int64_t(record->Value7);
    self->ValueA7 = record->Value8;
    self->ValueA12Second = (*record->Values13)[1];
    self->ValueA12Fourth = (*record->Values13)[3];
    self->AccountKind = record->Value14;
    self->AccountState = record->Value15;
    self->Score = record->Value18;
    self->ValuesA18 = record->Values19;
    LogLine("logon value " + std::to_string((*record->Values19)[4]));
    LogLine("logon value " + std::to_string((*record->Values19)[4]));
    self->ValueA19 = record->Value20;
    LogLine("logon value " + std::to_string(record->Value3));
    NetMessageRouter::WalkExtensionBlocks(padded, PlazaLogonSuccess::GetSize(),
                                          [&](uint16_t kind, rt::Ref<ByteArray> data) { ApplyLogonBlock(self, kind, data); });
}

void MailList(rt::Ref<ByteArray> payload)
{
    rt::Ref<PlazaListRecord> record =
        DecodePacket<PlazaListRecord>(NetMessageRouter::PadBytes(payload, PlazaListRecord::GetSize()));
    if (record->Count < 1)
        return;
    rt::Ref<PlazaListHolder> list = Data()->PlazaList.operator->();
    const int32_t size = PlazaListEntry::GetSize();
    for (int32_t i = 0; i < record->Count; ++i)
    {
        // A count beyond the entries the record holds runs out of bytes: that is an error, not a
        // run of empty mails.
        if ((i + 1) * size > record->EntryBytes->Length())
            NetMessageRouter::ThrowCutShort();
        rt::Ref<ByteArray> entryBytes = rt::NewArray<uint8_t>(size);
        std::memcpy(entryBytes->Items(), record->EntryBytes->Items() + i * size, size_t(size));
        list->Add(DecodePacket<PlazaListEntry>(entryBytes));
    }
}

// Cuts entries of `size` bytes from the front of the payload and applies each; a last entry cut
// short is decoded from what is there (zeros after it), applied, and then ends the handling.
template <class Entry, class F>
void WalkEntries(rt::Ref<ByteArray> payload, F&& apply)
{
    const int32_t size = Entry::GetSize();
    for (int32_t at = 0; at < payload->Length(); at += size)
    {
        const int32_t n = std::min(size, payload->Length() - at);
        rt::Ref<ByteArray> bytes = rt::NewArray<uint8_t>(n);
        std::memcpy(bytes->Items(), payload->Items() + at, size_t(n));
        apply(DecodePacket<Entry>(bytes));
        if (n < size)
            NetMessageRouter::ThrowCutShort();
    }
}

template <class K, class V>
void Store(rt::Ref<sys::Dictionary<K, rt::Ref<V>>> map, K key, rt::Ref<V> value)
{
    if (map->ContainsKey(key))
        map->set_Item(key, value);
    else
        map->Add(key, value);
}

}  // namespace

void PlazaMessageHandler::HandleLogon(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    switch (command->SubCommand)
    {
    case 110: LogonSuccess(payload); break;
    case 111:
        try
        {
            rt::Ref<PlazaLogonFailure> record =
                DecodePacket<PlazaLogonFailure>(NetMessageRouter::PadBytes(payload, PlazaLogonFailure::GetSize()));
            NetEvents::RaiseServerNotice(int32_t(111), GameUtil::BytesToText(record->Message));
        }
        catch (rt::ManagedThrow& error)
        {
            GameLog::Log(error.get()->get_Message());
        }
        break;
    case 112: NetEvents::RaiseServerNotice(int32_t(110), rt::NewStringUtf8("")); break;
    case 113: NetEvents::RaiseModifyPassword(DecodePacket<CMD_GP_ModifyLogonPwdResult>(payload)); break;
    case 114: MailList(payload); break;
    case 115:
        NetEvents::RaiseMailOperate(
            DecodePacket<CMD_Mail_Operate_result>(NetMessageRouter::PadBytes(payload, CMD_Mail_Operate_result::GetSize())));
        break;
    case 125:
        Self()->SignInState =
            DecodePacket<SignInStateRecord>(NetMessageRouter::PadBytes(payload, SignInStateRecord::GetSize()));
        break;
    case 127:
        NetEvents::RaiseNewSignReturn(
            DecodePacket<CMD_GP_NewSignReturn>(NetMessageRouter::PadBytes(payload, CMD_GP_NewSignReturn::GetSize())));
        break;
    case 132:
    {
        rt::Ref<PlazaNoticeRecord> record = DecodePacket<PlazaNoticeRecord>(payload);
        GameGlobals::PlazaNoticeText = sys::Encoding::get_Default()->GetString(record->Text);
        LogLine("plaza notice");
        break;
    }
    default: break;
    }
}

void PlazaMessageHandler::HandleServerList(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    rt::Ref<GameData> data;
    switch (command->SubCommand)
    {
    case 120:
        data = Data();
        WalkEntries<ServerTypeEntry>(payload, [&](rt::Ref<ServerTypeEntry> e) { Store(data->ServerTypes, e->Key, e); });
        break;
    case 121:
        data = Data();
        WalkEntries<GameKindEntry>(payload, [&](rt::Ref<GameKindEntry> e) { Store(data->KindVersions, e->KindId, e); });
        break;
    case 122:
        data = Data();
        WalkEntries<ServerGroupEntry>(payload, [&](rt::Ref<ServerGroupEntry> e) { Store(data->ServerGroups, e->Key(), e); });
        break;
    case 123:
    {
        data = Data();
        // The whole list is read before the old one goes: a list cut short fails here and leaves
        // the old one in place.
        rt::Ref<GameData::ServerList> servers = rt::New<GameData::ServerList>();
        WalkEntries<GameServerEntry>(payload, [&](rt::Ref<GameServerEntry> e) { servers->Add(e); });
        data->ClearServers();
        for (int32_t i = 0; i < servers->get_Count(); ++i)
        {
            rt::Ref<GameServerEntry> e = servers->get_Item(i);
            if (e->RoomSubType == 2)
                GameFlowController::get_Instance()->SpecialServer = e;
            data->AddGameServer(e);
        }
        break;
    }
    case 124: NetEvents::RaiseRoomNotify(); break;
    case 125: Data()->SystemConfig = DecodePacket<SystemConfigRecord>(payload); break;
    default: break;
    }
}

void PlazaMessageHandler::HandleMain103(rt::Ref<NetFrameCommand>, rt::Ref<ByteArray>)
{
}

void PlazaMessageHandler::HandleUserService(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    switch (command->SubCommand)
    {
    case 141: NetEvents::RaiseDownloadFace(DecodePacket<CMD_GP_DownloadFaceSuccess>(payload)); break;
    case 142: NetEvents::RaiseUploadFace(DecodePacket<CMD_GP_UploadFaceResult>(payload)); break;
    case 146:
        try
        {
            NetEvents::RaiseModifyIndividual(DecodePacket<CMD_GP_ModifyIndividualResult>(payload));
        }
        catch (rt::ManagedThrow&)
        {
            // Dropped without a trace, listener errors included.
        }
        break;
    default: break;
    }
}

void PlazaMessageHandler::HandleScoreService(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    if (command->SubCommand == 141)
    {
        LogLine("user score");
        NetEvents::RaiseUserScore(DecodePacket<CMD_GP_UserScore>(payload));
    }
    else if (command->SubCommand == 460)
    {
        LogLine("bank result");
        NetEvents::RaiseBankResult(DecodePacket<CMD_GP_BankOpreateResult>(payload));
    }
}

void PlazaMessageHandler::HandleLowPro(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload)
{
    if (command->SubCommand == 4)
    {
        LogLine("relief information");
        NetEvents::RaiseLowProInfo(DecodePacket<CMD_GP_LowPro_Info>(payload));
    }
    else if (command->SubCommand == 2)
    {
        LogLine("relief result");
        NetEvents::RaiseLowProReturn(DecodePacket<CMD_GP_LowPro_Return>(payload));
    }
}
