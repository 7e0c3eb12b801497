#include "Game/Net/AccountRecords.h"

#include "Platform/Ravlet/Register.h"

OLX_DEFINE_CLASS(BankOperateRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GP_BankOpreateResult, "", rt::kGameImageName);
OLX_DEFINE_CLASS(UserScoreRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(LowProRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GP_UserScore, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GP_LowPro_Info, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GP_LowPro_Return, "", rt::kGameImageName);
OLX_DEFINE_CLASS(UserIdRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(SignInStateRecord, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GP_NewSignReturn, "", rt::kGameImageName);
OLX_DEFINE_CLASS(PlazaListEntry, "", rt::kGameImageName);
OLX_DEFINE_CLASS(PlazaListRecord, "", rt::kGameImageName);
OLX_DEFINE_CLASS(MailOperateRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_Mail_Operate_result, "", rt::kGameImageName);
OLX_DEFINE_CLASS(ModifyPasswordRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GP_ModifyLogonPwdResult, "", rt::kGameImageName);
OLX_DEFINE_CLASS(PlazaNoticeRecord, "", rt::kGameImageName);
OLX_DEFINE_CLASS(ModifyIndividualRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GP_ModifyIndividualResult, "", rt::kGameImageName);
OLX_DEFINE_CLASS(FaceUploadRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GP_UploadFaceResult, "", rt::kGameImageName);
OLX_DEFINE_CLASS(FaceDownloadRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GP_DownloadFaceSuccess, "", rt::kGameImageName);

namespace {

// A byte field a sender left unset goes out as zeros.
void WriteField(NetPacket& packet, rt::Ref<ByteArray> bytes, int32_t count)
{
    if (bytes.is_null_ref())
        bytes = rt::NewArray<uint8_t>(0);
    packet.WriteBytes(bytes, count);
}

}  // namespace

rt::Ref<ByteArray> BankOperateRequest::Serialize()
{
    WriteByte(Operation);
    WriteInt64(Amount);
    WriteUInt32(UserId);
    WriteUInt32(Address);
    WriteField(*this, Access, 33);
    return NetPacket::Serialize();
}

void CMD_GP_BankOpreateResult::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    ResultCode = ReadInt32();
    ValueB1 = ReadInt64();
    ValueB2 = ReadInt64();
    Message = ReadBytes(128);
}

rt::Ref<ByteArray> UserScoreRequest::Serialize()
{
    WriteUInt32(UserId);
    WriteField(*this, Access, 33);
    return NetPacket::Serialize();
}

void CMD_GP_UserScore::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    ValueP0 = ReadInt64();
    ValueP1 = ReadInt64();
    ValueP2 = ReadInt32();
    ValueP3 = ReadInt32();
    ValueP4 = ReadInt32();
}

void CMD_GP_LowPro_Info::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Value0 = ReadInt32();
    Value1 = ReadInt64();
    ClaimsLeft = ReadInt32();
}

void CMD_GP_LowPro_Return::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Result = ReadByte();
    Value1 = ReadInt64();
    Value2 = ReadInt32();
    Message = ReadBytes(128);
}

rt::Ref<ByteArray> UserIdRequest::Serialize()
{
    WriteUInt32(UserId);
    return NetPacket::Serialize();
}

void SignInStateRecord::ctor()
{
    NetPacket::ctor();
    DaysA = rt::NewArray<int32_t>(7);
    DaysB = rt::NewArray<int32_t>(7);
    DaysC = rt::NewArray<int32_t>(7);
}

void SignInStateRecord::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Flag = ReadBool();
    Value1 = ReadInt32();
    for (rt::Ref<Int32Array> days : {DaysA, DaysB, DaysC})
        for (int32_t& v : *days)
            v = ReadInt32();
}

void CMD_GP_NewSignReturn::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Flag = ReadBool();
    Value1 = ReadInt32();
    Value2 = ReadInt32();
    Value3 = ReadInt32();
}

void PlazaListEntry::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    ValueE0 = ReadInt32();
    ValueE1 = ReadInt32();
    ValueE2 = ReadInt32();
    Text = ReadBytes(160);
}

void PlazaListRecord::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Count = ReadInt32();
    EntryBytes = ReadBytes(kEntries * PlazaListEntry::GetSize());
}

rt::Ref<ByteArray> MailOperateRequest::Serialize()
{
    WriteInt32(ValueE0);
    WriteUInt32(UserId);
    WriteInt32(ValueE1);
    WriteInt32(Operation);
    return NetPacket::Serialize();
}

void CMD_Mail_Operate_result::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Value0 = ReadInt32();
    Value1 = ReadInt32();
}

void ModifyPasswordRequest::ctor()
{
    NetPacket::ctor();
    Version = kProtocolVersion;
    Reserved = rt::NewArray<uint32_t>(9);
}

rt::Ref<ByteArray> ModifyPasswordRequest::Serialize()
{
    WriteUInt32(Version);
    WriteText(Account, 32);
    WriteField(*this, OldDigest, 33);
    WriteField(*this, NewPassword, 33);
    for (uint32_t v : *Reserved)
        WriteUInt32(v);
    WriteText(ClientTag, 16);
    return NetPacket::Serialize();
}

void CMD_GP_ModifyLogonPwdResult::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Result = ReadByte();
}

void PlazaNoticeRecord::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Value0 = ReadByte();
    Text = ReadBytes(30);
}

rt::Ref<ByteArray> ModifyIndividualRequest::Serialize()
{
    WriteUInt32(UserId);
    WriteField(*this, Digest, 33);
    WriteField(*this, PersonalText, 33);
    WriteField(*this, nullptr, 64);
    WriteInt32(ValueV1);
    WriteByte(ValueV2);
    WriteField(*this, PersonalTextB, 33);
    WriteByte(ValueV3);
    WriteField(*this, NameText, 32);
    return NetPacket::Serialize();
}

void CMD_GP_ModifyIndividualResult::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Result = ReadByte();
    if (bytes->Length() == 1)
        return;  // the result alone: the message stays absent
    Message = ReadBytes(260);
}

void FaceUploadRequest::ctor()
{
    NetPacket::ctor();
    Data = rt::NewArray<uint8_t>(2048);
}

rt::Ref<ByteArray> FaceUploadRequest::Serialize()
{
    WriteUInt32(ValueF0);
    WriteUInt16(DataLength);
    WriteByte(ValueF2);
    WriteByte(ValueF3);
    WriteField(*this, Data, 2048);
    return NetPacket::Serialize();
}

void CMD_GP_UploadFaceResult::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Message = ReadBytes(128);
    Value1 = ReadUInt32();
    Flag = ReadBool();
}

rt::Ref<ByteArray> FaceDownloadRequest::Serialize()
{
    WriteUInt32(UserId);
    return NetPacket::Serialize();
}

void CMD_GP_DownloadFaceSuccess::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Total = ReadUInt32();
    ChunkLength = ReadUInt32();
    Value2 = ReadUInt32();
    Data = ReadBytes(1024);
}
