/*
 * Builds the client's requests and queues each one under its main and sub command. A Send function
 * fills a record, mostly from the own user's data, serializes it and passes the bytes to Queue,
 * the single way out to the network manager. Nothing here waits for an answer: replies arrive
 * later as ordinary received frames. Most calls read the own user directly, so that record must
 * exist before they are made.
 */
#include "Game/App/NetProtocol.h"

#include <algorithm>
#include <cstring>

#include "Game/App/GameData.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Platform/Corlib/System/Exceptions.h"

using GameState::Self;

namespace {

// Fits a text to the limit of 33 that the digest, password and access fields share. The length
// FitText reports is dropped, because the records here take only the bytes.
rt::Ref<ByteArray> Gbk33(rt::Ref<rt::String> text)
{
    int32_t length = 0;
    return NetPacket::FitText(text, 33, length);
}

// Read from the own user on each call, so a new session text is used from the next request on. It
// accompanies the score, relief, bank and property-action requests.
rt::Ref<ByteArray> Access() { return Gbk33(Self()->SessionText); }

// Raises instead of wrapping: 65536 cast directly would become 0 and name a different item. The
// callers convert before they queue, so a refused value sends nothing.
uint16_t ToUInt16(int32_t value)
{
    if (value < 0 || value > 0xFFFF)
        corlib::ThrowOverflow("Value was either too large or too small for a UInt16.");
    return uint16_t(value);
}

// Only negative values need the test, since every other int32 fits. Without it -1 would go out as
// 4294967295.
uint32_t ToUInt32(int32_t value)
{
    if (value < 0)
        corlib::ThrowOverflow("Value was either too large or too small for a UInt32.");
    return uint32_t(value);
}

// A count field is one byte wide: a larger count goes out as its low byte (300 as 44); the
// server answers for what arrived.
uint8_t LowByte(int32_t value) { return uint8_t(uint32_t(value) & 0xFF); }

void Queue(uint16_t main, uint16_t sub, rt::Ref<ByteArray> payload)
{
    NetManager::get_Instance()->Send(main, sub, payload, true);
}

// Returns a copy of the first bytes. The clamp keeps the copy inside the image, and a count of
// zero or less gives an empty array.
rt::Ref<ByteArray> Prefix(rt::Ref<ByteArray> image, int32_t count)
{
    count = std::clamp(count, 0, image->Length());
    rt::Ref<ByteArray> out = rt::NewArray<uint8_t>(count);
    if (count > 0)
        std::memcpy(out->Items(), image->Items(), size_t(count));
    return out;
}

// Fills the whole record with the user's present values, because one message carries all the
// fields at once. Each caller then overwrites the single field it changes; starting from a blank
// record would send blanks for the rest. The own user's record is only read here, so it keeps its
// old values after the request is sent.
rt::Ref<ModifyIndividualRequest> IndividualRecord()
{
    rt::Ref<SelfUserInfo> self = Self();
    rt::Ref<ModifyIndividualRequest> record = rt::New<ModifyIndividualRequest>();
    record->UserId = self->UserId;
    record->Digest = Gbk33(self->SessionDigest());
    record->PersonalText = Gbk33(self->Text11);
    record->ValueV1 = self->FaceId;
    record->ValueV2 = uint8_t(self->Gender());
    record->PersonalTextB = Gbk33(self->Text11);
    record->ValueV3 = self->Kind7Flag ? 1 : 0;
    int32_t length = 0;
    // The name has a limit of 32, not the 33 of the other texts, so Gbk33 does not fit here.
    record->NameText = NetPacket::FitText(self->Text3, 32, length);
    return record;
}

void SendIndividual(rt::Ref<ModifyIndividualRequest> record)
{
    rt::Ref<ByteArray> bytes = record->Serialize();
    // Logs the serialized size beside the declared record size, so a layout that has drifted from
    // its declaration shows up in the log.
    Engine().Log("personal data payload " + std::to_string(bytes->Length()) + " record " +
                 std::to_string(ModifyIndividualRequest::GetSize()));
    Queue(104, 145, bytes);
}

// Room and table chat send identical bytes and differ only in their command. SerializeSent writes
// the outgoing form of the record type that the router decodes for incoming chat.
rt::Ref<ByteArray> ChatBytes(rt::Ref<rt::String> text)
{
    rt::Ref<CMD_GR_UserChat> chat = rt::New<CMD_GR_UserChat>();
    chat->SetText(text);
    chat->ValueC1 = 0;
    chat->UserId = Self()->UserId;
    chat->ValueC3 = 0;
    return chat->SerializeSent();
}

// Writes the user id and access text into the caller's record and serializes it. The relief claim
// and the relief query both use it with the same record type, so only their sub commands, 1 and 3,
// tell them apart.
rt::Ref<ByteArray> UserAccess(rt::Ref<UserScoreRequest> request)
{
    request->UserId = Self()->UserId;
    request->Access = Access();
    return request->Serialize();
}

}  // namespace

void NetProtocol::SendAccountLogon(rt::Ref<rt::String> account, rt::Ref<rt::String> passwordDigest)
{
    rt::Ref<AccountLogonRequest> record = rt::New<AccountLogonRequest>();
    record->Account = account;
    record->PasswordDigest = passwordDigest;
    // The digest is remembered when the request is built, before the server has accepted it, so
    // after a refusal it is still the one last tried. Without game data or an own user this step
    // is skipped and the logon is sent all the same.
    if (rt::Ref<GameData> data = GameData::get_Instance(); data && data->SelfUser)
        data->SelfUser->LogonDigest = passwordDigest;
    record->ClientTag = ClientTag();
    record->ClientKind = ClientKindCodes::kLogon;
    record->DeviceId = rt::NewStringUtf8(Screens().GetDeviceId());
    Queue(101, 101, record->Serialize());
}

// The old digest comes from the caller, not from the LogonDigest stored at logon, and that stored
// digest is not updated here.
void NetProtocol::SendModifyPassword(rt::Ref<rt::String> oldDigest, rt::Ref<rt::String> newPassword)
{
    rt::Ref<SelfUserInfo> self = Self();
    rt::Ref<ModifyPasswordRequest> record = rt::New<ModifyPasswordRequest>();
    record->Account = self->Account;
    record->OldDigest = Gbk33(oldDigest);
    record->NewPassword = Gbk33(newPassword);
    record->ClientTag = ClientTag();
    rt::Ref<ByteArray> bytes = record->Serialize();
    // The account and sizes only: neither the digest nor the new password is logged.
    Engine().Log("password change for " + rt::StringToUtf8(self->Account.get()));
    Engine().Log("password change record " + std::to_string(ModifyPasswordRequest::GetSize()) + " payload " +
                 std::to_string(bytes->Length()));
    Queue(101, 106, bytes);
}

void NetProtocol::SendMailOperate(int32_t e0, int32_t e1, int32_t operation)
{
    rt::Ref<MailOperateRequest> record = rt::New<MailOperateRequest>();
    record->ValueE0 = e0;
    record->UserId = Self()->UserId;
    record->ValueE1 = e1;
    record->Operation = operation;
    Queue(101, 115, record->Serialize());
}

void NetProtocol::SendSignIn()
{
    rt::Ref<UserIdRequest> record = rt::New<UserIdRequest>();
    record->UserId = Self()->UserId;
    Queue(101, 126, record->Serialize());
}

void NetProtocol::SendGameServerListRequest()
{
    Engine().Log("server list request");
    rt::Ref<SelfUserInfo> self = Self();
    rt::Ref<GameServerListRequest> record = rt::New<GameServerListRequest>();
    record->UserId = self->UserId;
    record->UserValue = self->ValueA12Fourth;
    record->ClientTag = ClientTag();
    record->Reserved = 0;
    Queue(102, 123, record->Serialize());
}

void NetProtocol::SendModifyIndividual(int32_t value)
{
    rt::Ref<ModifyIndividualRequest> record = IndividualRecord();
    // Replaces the present FaceId that IndividualRecord put into this field.
    record->ValueV1 = value;
    SendIndividual(record);
}

void NetProtocol::SendModifyIndividualByte(uint8_t value)
{
    rt::Ref<ModifyIndividualRequest> record = IndividualRecord();
    // Replaces the present gender; the face and the texts go out unchanged.
    record->ValueV2 = value;
    SendIndividual(record);
}

void NetProtocol::SendModifyIndividualText(rt::Ref<rt::String> text)
{
    rt::Ref<ModifyIndividualRequest> record = IndividualRecord();
    int32_t length = 0;
    record->NameText = NetPacket::FitText(text, 32, length);
    SendIndividual(record);
}

void NetProtocol::SendFaceUpload(rt::Ref<FaceUploadRequest> record)
{
    const int32_t n = std::min<int32_t>(record->DataLength, 2048);
    rt::Ref<ByteArray> image = record->Serialize();
    // The payload is 8 bytes of head plus the used part of the data. A DataLength of 500 sends 508
    // bytes, while 2048 or more sends the full image without a copy.
    Queue(104, 140, n == 2048 ? image : Prefix(image, 8 + n));
}

void NetProtocol::SendScoreQuery()
{
    Queue(110, 140, UserAccess(rt::New<UserScoreRequest>()));
}

// Operation and amount go out as given. The own user's record is not changed here.
void NetProtocol::SendBankOperate(uint8_t operation, int64_t amount)
{
    rt::Ref<SelfUserInfo> self = Self();
    rt::Ref<BankOperateRequest> record = rt::New<BankOperateRequest>();
    record->Operation = operation;
    record->Amount = amount;
    record->UserId = self->UserId;
    // The client's own address as the web service reported it (the game host is the server's).
    record->Address = uint32_t(GameUtil::IpToInt(self->AddressText));
    record->Access = Access();
    Queue(110, 450, record->Serialize());
}

void NetProtocol::SendReliefClaim()
{
    Queue(120, 1, UserAccess(rt::New<LowProRequest>()));
}

void NetProtocol::SendReliefQuery()
{
    Queue(120, 3, UserAccess(rt::New<LowProRequest>()));
}

void NetProtocol::SendPropUse(int32_t id, int32_t value)
{
    rt::Ref<PropUseRequest> record = rt::New<PropUseRequest>();
    record->UserId = Self()->UserId;
    // An id outside 0 to 65535 raises before anything is queued, while the value on the next line
    // is cut to its low byte, so 256 goes out as 0.
    record->Id = ToUInt16(id);
    record->Value = LowByte(value);
    Queue(130, 2, record->Serialize());
}

void NetProtocol::SendPropBoxQuery()
{
    rt::Ref<UserIdRequest> record = rt::New<UserIdRequest>();
    record->UserId = Self()->UserId;
    Queue(130, 3, record->Serialize());
}

// Both fields carry kNoSeat, so a caller cannot ask for a particular table or chair through this
// request.
void NetProtocol::SendSeatRequest()
{
    rt::Ref<SeatRequestRecord> record = rt::New<SeatRequestRecord>();
    record->TableId = kNoSeat;
    record->ChairId = kNoSeat;
    Queue(202, 101, record->SerializeSent());
}

void NetProtocol::SendRoomChat(rt::Ref<rt::String> text)
{
    Queue(202, 120, ChatBytes(text));
}

void NetProtocol::SendTableChat(rt::Ref<rt::String> text)
{
    Queue(401, 200, ChatBytes(text));
}

void NetProtocol::SendGift(int32_t giftId, int32_t toUser)
{
    rt::Ref<GiftSendRequest> record = rt::New<GiftSendRequest>();
    record->GiftId = ToUInt16(giftId);
    // A negative receiver raises here, before the request is queued. The sender is filled in from
    // the own user and is not a choice of the caller.
    record->ToUser = ToUInt32(toUser);
    record->FromUser = Self()->UserId;
    Queue(402, 1, record->Serialize());
}

// Uses the same record type and the same command, 402/2, that the router decodes for received
// bugles.
void NetProtocol::SendBugle(rt::Ref<rt::String> text)
{
    rt::Ref<CMD_GF_BugleProperty> record = rt::New<CMD_GF_BugleProperty>();
    record->Value0 = 1;
    record->Account = Self()->Account;
    record->Value2 = 110;
    record->Text = text;
    Queue(402, 2, record->Serialize());
}

// Treats id and value as SendPropUse does, but also carries the access text.
void NetProtocol::SendPropertyAction(int32_t id, int32_t value)
{
    rt::Ref<PropertyActionRequest> record = rt::New<PropertyActionRequest>();
    record->Id = ToUInt16(id);
    record->Value = LowByte(value);
    record->UserId = Self()->UserId;
    record->Access = Access();
    Queue(402, 3, record->Serialize());
}
