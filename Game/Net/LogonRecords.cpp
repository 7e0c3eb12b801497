/*
 * Turns login messages into payload bytes and back, for the plaza account logon, the room logon
 * and the per-user records of a room. A request writes its fields one after another and lets
 * NetPacket::Serialize finish; an answer hands the payload to NetPacket::Deserialize before it
 * reads a field. The order and width of these calls are the wire layout, so a moved, dropped or
 * resized call shifts every field after it.
 */
#include "Game/Net/LogonRecords.h"

#include "Platform/Ravlet/Register.h"

OLX_DEFINE_CLASS(AccountLogonRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(PlazaLogonSuccess, "", rt::kGameImageName);
OLX_DEFINE_CLASS(LogonExtraHead, "", rt::kGameImageName);
OLX_DEFINE_CLASS(LogonExtraWords, "", rt::kGameImageName);
OLX_DEFINE_CLASS(PlazaLogonFailure, "", rt::kGameImageName);
OLX_DEFINE_CLASS(RoomLogonRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(RoomLogonResult, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GR_LogonError, "", rt::kGameImageName);
OLX_DEFINE_CLASS(UserScoreBlock, "", rt::kGameImageName);
OLX_DEFINE_CLASS(RoomUserInfoRecord, "", rt::kGameImageName);
OLX_DEFINE_CLASS(RoomStatusRecord, "", rt::kGameImageName);

void AccountLogonRequest::ctor()
{
    NetPacket::ctor();
    Version = kProtocolVersion;
    // The length counts on the wire: Serialize writes one u32 per element, so 9 elements fill the
    // 36 bytes from 69 to 105.
    Reserved = rt::NewArray<uint32_t>(9);
}

rt::Ref<ByteArray> AccountLogonRequest::Serialize()
{
    WriteUInt32(Version);
    WriteText(Account, 32);
    // Md5Hex gives 32 hex digits, so a field of 33 leaves one byte over.
    WriteText(PasswordDigest, 33);
    for (uint32_t v : *Reserved)
        WriteUInt32(v);
    WriteText(ClientTag, 16);
    WriteUInt32(ClientKind);
    WriteText(DeviceId, 33);
    return NetPacket::Serialize();
}

void PlazaLogonSuccess::ctor()
{
    NetPacket::ctor();
    Values13 = rt::NewArray<int32_t>(4);
    Values19 = rt::NewArray<uint32_t>(5);
    WebKey = rt::NewArray<uint8_t>(33);
}

void PlazaLogonSuccess::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    FaceVersion = ReadUInt16();
    Value2 = ReadByte();
    Value3 = ReadByte();
    Value4 = ReadByte();
    UserId = ReadUInt32();
    Value6 = ReadUInt32();
    Value7 = ReadUInt32();
    Value8 = ReadInt32();
    Value9 = ReadInt32();
    Value10 = ReadUInt32();
    Value11 = ReadByte();
    Value12 = ReadByte();
    // The loop runs by the length the constructor gave the array: 4 values take bytes 31 to 47.
    for (int32_t& v : *Values13)
        v = ReadInt32();
    Value14 = ReadByte();
    Value15 = ReadByte();
    Value16 = ReadInt32();
    Value17 = ReadInt32();
    Value18 = ReadInt64();
    for (uint32_t& v : *Values19)
        v = ReadUInt32();
    Value20 = ReadByte();
    // Replaces the constructor's array with the bytes 86 to 119, which end the fixed part.
    WebKey = ReadBytes(33);
}

void LogonExtraHead::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    DataSize = ReadUInt16();
    DataKind = ReadUInt16();
}

void LogonExtraWords::ctor()
{
    NetPacket::ctor();
    Words = rt::NewArray<uint16_t>(8);
}

void LogonExtraWords::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    for (uint16_t& w : *Words)
        w = ReadUInt16();
}

void PlazaLogonFailure::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    ResultCode = ReadInt32();
    // Kept as raw bytes, padding included; nothing is decoded here.
    Message = ReadBytes(128);
}

void RoomLogonRequest::ctor()
{
    NetPacket::ctor();
    // The only field preset here; the caller fills in the others before Serialize.
    Version = kProtocolVersion;
}

rt::Ref<ByteArray> RoomLogonRequest::Serialize()
{
    WriteUInt32(Version);
    WriteUInt32(KindVersion);
    WriteUInt32(UserId);
    WriteText(PasswordDigest, 33);
    WriteUInt32(ClientKind);
    WriteText(DeviceId, 33);
    return NetPacket::Serialize();
}

void RoomLogonResult::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Value = ReadUInt32();
}

void CMD_GR_LogonError::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    ErrorCode = ReadInt32();
    Message = ReadBytes(128);
    // The first 132 bytes are laid out as in PlazaLogonFailure; these two values follow them.
    ValueB1 = ReadUInt16();
    ValueB2 = ReadUInt16();
}

void UserScoreBlock::ctor()
{
    NetPacket::ctor();
    // Seven values of 4 bytes after three of 8 give the 52 bytes of GetSize, which the enclosing
    // records cut out for this block.
    ValuesS3 = rt::NewArray<int32_t>(7);
}

void UserScoreBlock::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Score = ReadInt64();
    ValueS1 = ReadInt64();
    ValueS2 = ReadInt64();
    for (int32_t& v : *ValuesS3)
        v = ReadInt32();
}

void RoomUserInfoRecord::ctor()
{
    NetPacket::ctor();
    ValuesU1 = rt::NewArray<uint32_t>(4);
    // Must exist before Deserialize, which fills this object and does not create one.
    ScoreBlock = rt::New<UserScoreBlock>();
    ValuesU12 = rt::NewArray<uint32_t>(15);
}

void RoomUserInfoRecord::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    ValueU0 = ReadUInt16();
    for (uint32_t& v : *ValuesU1)
        v = ReadUInt32();
    ValueU2 = ReadInt32();
    ValueU3 = ReadUInt32();
    ValueU4 = ReadByte();
    ValueU5 = ReadByte();
    ValueU6 = ReadByte();
    TableId = ReadUInt16();
    ChairId = ReadUInt16();
    Status = ReadByte();
    // The block gets its own 52-byte array, so it reads from its own offset 0 while this record
    // goes on behind it: 34 + 52 = 86 for ValueU10.
    ScoreBlock->Deserialize(ReadBytes(UserScoreBlock::GetSize()));
    ValueU10 = ReadUInt32();
    ValueU11 = ReadUInt32();
    for (uint32_t& v : *ValuesU12)
        v = ReadUInt32();
    ValueU13 = ReadByte();
    ValueU14 = ReadInt32();
    ValueU15 = ReadInt32();
    ValueU16 = ReadByte();
    ValueU17 = ReadUInt32();
    ValueU18 = ReadByte();
    ValueU19 = ReadInt32();
    ValueU20 = ReadInt32();
}

void RoomStatusRecord::ctor()
{
    NetPacket::ctor();
    ScoreBlock = rt::New<UserScoreBlock>();
}

void RoomStatusRecord::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    ValueR0 = ReadInt32();
    UserId = ReadUInt32();
    // Refills the same block on each call, so a reference taken from an earlier read shows the new
    // scores.
    ScoreBlock->Deserialize(ReadBytes(UserScoreBlock::GetSize()));
}
