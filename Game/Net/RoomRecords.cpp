/*
 * Turns room, server-list and match records into wire bytes and back. A decoder loads the payload
 * into its NetPacket base and then reads the fields in wire order, each read starting where the
 * last one ended. Number arrays that are filled in place are allocated in ctor, which therefore
 * has to run before Deserialize. The seat request and the chat have a second way out: their
 * setters store a text together with its length, Serialize builds the full fixed-size image, and
 * SerializeSent cuts that image after the used part of the text.
 */
#include "Game/Net/RoomRecords.h"

#include <algorithm>
#include <cstring>

#include "Platform/Ravlet/Register.h"

OLX_DEFINE_CLASS(SeatRequestRecord, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GR_UserStatus, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GR_UserChat, "", rt::kGameImageName);
OLX_DEFINE_CLASS(TableStatusEntry, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GR_TableInfo, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GR_TableStatus, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GR_Message, "", rt::kGameImageName);
OLX_DEFINE_CLASS(GameSystemMessage, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GF_Option, "", rt::kGameImageName);
OLX_DEFINE_CLASS(ServerTypeEntry, "", rt::kGameImageName);
OLX_DEFINE_CLASS(GameKindEntry, "", rt::kGameImageName);
OLX_DEFINE_CLASS(ServerGroupEntry, "", rt::kGameImageName);
OLX_DEFINE_CLASS(GameServerEntry, "", rt::kGameImageName);
OLX_DEFINE_CLASS(SystemConfigRecord, "", rt::kGameImageName);
OLX_DEFINE_CLASS(GameServerListRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(MatchRecord400, "", rt::kGameImageName);
OLX_DEFINE_CLASS(MatchRecord401, "", rt::kGameImageName);
OLX_DEFINE_CLASS(MatchRecord403, "", rt::kGameImageName);
OLX_DEFINE_CLASS(MatchRecord404, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GR_MatchResult2, "", rt::kGameImageName);
OLX_DEFINE_CLASS(MatchRecord408, "", rt::kGameImageName);

namespace {

// Copies the first count bytes of image into a new array. memcpy checks nothing, so count must not
// exceed the image's length; both callers see to that by limiting the text length to its field,
// which makes the longest cuts 5 + 33 = 38 and 14 + 128 = 142 bytes, the whole images.
rt::Ref<ByteArray> Prefix(rt::Ref<ByteArray> image, int32_t count)
{
    rt::Ref<ByteArray> out = rt::NewArray<uint8_t>(count);
    std::memcpy(out->Items(), image->Items(), size_t(count));
    return out;
}

}  // namespace

void SeatRequestRecord::ctor()
{
    NetPacket::ctor();
    TableId = kNoSeat;
    ChairId = kNoSeat;
    // Gives Serialize an array to write even when SetPassword was never called.
    Password = rt::NewArray<uint8_t>(33);
}

rt::Ref<ByteArray> SeatRequestRecord::Serialize()
{
    WriteUInt16(TableId);
    WriteUInt16(ChairId);
    WriteByte(PasswordLength);
    WriteBytes(Password, 33);
    return NetPacket::Serialize();
}

void SeatRequestRecord::SetPassword(rt::Ref<rt::String> text)
{
    int32_t length = 0;
    // Text and length are set together because SerializeSent relies on PasswordLength to know
    // where the text ends. The length fits a byte, since the field is only 33 wide.
    Password = NetPacket::FitText(text, 33, length);
    PasswordLength = uint8_t(length);
}

rt::Ref<ByteArray> SeatRequestRecord::SerializeSent()
{
    // The 5 covers the two ids and the length byte, so a password of 6 bytes sends 11.
    // PasswordLength is a public field; min keeps a larger value, say 200, from reaching past the
    // image.
    return Prefix(Serialize(), 5 + std::min<int32_t>(PasswordLength, 33));
}

void CMD_GR_UserStatus::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    UserId = ReadUInt32();
    TableId = ReadUInt16();
    ChairId = ReadUInt16();
    Status = ReadByte();
}

void CMD_GR_UserChat::ctor()
{
    NetPacket::ctor();
    Text = rt::NewArray<uint8_t>(128);
}

void CMD_GR_UserChat::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    TextLength = ReadUInt16();
    ValueC1 = ReadUInt32();
    UserId = ReadUInt32();
    ValueC3 = ReadUInt32();
    Text = ReadBytes(128);
}

rt::Ref<ByteArray> CMD_GR_UserChat::Serialize()
{
    WriteUInt16(TextLength);
    WriteUInt32(ValueC1);
    WriteUInt32(UserId);
    WriteUInt32(ValueC3);
    WriteBytes(Text, 128);
    return NetPacket::Serialize();
}

void CMD_GR_UserChat::SetText(rt::Ref<rt::String> text)
{
    int32_t length = 0;
    Text = NetPacket::FitText(text, 128, length);
    TextLength = uint16_t(length);
}

rt::Ref<ByteArray> CMD_GR_UserChat::SerializeSent()
{
    // The 14 is the 16-bit length plus three 32-bit values, so a text of 10 bytes sends 24 and an
    // empty one sends 14.
    return Prefix(Serialize(), 14 + std::min<int32_t>(TextLength, 128));
}

void TableStatusEntry::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    ValueT0 = ReadByte();
    ValueT1 = ReadByte();
    ValueT2 = ReadBytes(16);
}

void CMD_GR_TableInfo::ctor()
{
    NetPacket::ctor();
    Entries = rt::NewArray<rt::Ref<TableStatusEntry>>(kEntries);
}

void CMD_GR_TableInfo::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    TableCount = ReadUInt16();
    // The array's size, not TableCount, sets the number of passes: all 512 entries are decoded
    // whatever the count says. Entry 5, for example, comes from offset 2 + 5 * 18 = 92.
    for (rt::Ref<TableStatusEntry>& entry : *Entries)
    {
        entry = rt::New<TableStatusEntry>();
        entry->Deserialize(ReadBytes(TableStatusEntry::GetSize()));
    }
}

void CMD_GR_TableStatus::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    TableId = ReadUInt16();
    Value1 = ReadByte();
    Value2 = ReadByte();
}

// GameSystemMessage inherits this decoder unchanged, so a change to the layout here changes both
// messages.
void CMD_GR_Message::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    MessageType = ReadUInt16();
    ValueM1 = ReadUInt16();
    Text = ReadBytes(1024);
}

void CMD_GF_Option::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Value = ReadInt32();
    Flag = ReadBool();
}

void ServerTypeEntry::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Value0 = ReadUInt16();
    Key = ReadUInt16();
    Name = ReadBytes(32);
}

void GameKindEntry::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    ValueK0 = ReadUInt16();
    ValueK1 = ReadUInt16();
    KindId = ReadUInt16();
    Version = ReadUInt32();
    ValueK4 = ReadUInt32();
    // Name stays raw bytes, while TextK6 and TextK7 become strings during the read; code that
    // needs Name as text has to convert it.
    Name = ReadBytes(32);
    TextK6 = ReadText(32);
    TextK7 = ReadText(128);
    ValueK8 = ReadUInt32();
}

void ServerGroupEntry::ctor()
{
    NetPacket::ctor();
    // Deserialize loops over this array's own elements, so the length given here decides how many
    // words are read before Name, and Key() depends on there being a fourth.
    Values = rt::NewArray<uint16_t>(4);
}

void ServerGroupEntry::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    for (uint16_t& v : *Values)
        v = ReadUInt16();
    Name = ReadBytes(32);
}

void GameServerEntry::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    ValueG0 = ReadUInt16();
    KindId = ReadUInt16();
    ServerId = ReadUInt16();
    HostNumber = ReadUInt16();
    Port = ReadUInt16();
    Address = ReadUInt32();
    ValueG2 = ReadUInt32();
    ValueG3 = ReadUInt32();
    // The wire has no padding: five words, three 32-bit values and these 32 bytes put ServerType
    // at 10 + 12 + 32 = 54, and the single byte of RoomSubType leaves the 64-bit MinScore at the
    // odd offset 59.
    Name = ReadBytes(32);
    ServerType = ReadUInt16();
    ValueG6 = ReadUInt16();
    RoomSubType = ReadByte();
    MinScore = ReadInt64();
}

void SystemConfigRecord::ctor()
{
    NetPacket::ctor();
    ValuesC11 = rt::NewArray<uint16_t>(255);
}

void SystemConfigRecord::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    FlagC0 = ReadBool();
    ValueC1 = ReadUInt32();
    FlagC2 = ReadBool();
    ValueC3 = ReadByte();
    ValueC4 = ReadUInt32();
    ValueC5 = ReadUInt32();
    FlagC6 = ReadBool();
    ValueC7 = ReadUInt32();
    ValueC8 = ReadUInt32();
    ValueC9 = ReadUInt32();
    ValueC10 = ReadUInt32();
    // The values above take 1 + 4 + 1 + 1 + 4 + 4 + 1 + 16 = 32 bytes, and the 255 words of the
    // array bring the record to 542.
    for (uint16_t& v : *ValuesC11)
        v = ReadUInt16();
}

rt::Ref<ByteArray> GameServerListRequest::Serialize()
{
    WriteUInt32(UserId);
    WriteInt32(UserValue);
    WriteText(ClientTag, 16);
    WriteUInt16(Reserved);
    return NetPacket::Serialize();
}

void MatchRecord400::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    // Only a 16-bit word is read into the 32-bit Value, so its upper half is zero after decoding,
    // though Serialize writes all four bytes.
    Value = ReadUInt16();
}

rt::Ref<ByteArray> MatchRecord400::Serialize()
{
    WriteUInt32(Value);
    return NetPacket::Serialize();
}

void MatchRecord401::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Value0 = ReadUInt16();
    Value1 = ReadUInt16();
    Value2 = ReadUInt16();
}

void MatchRecord403::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Text = ReadBytes(256);
    Value = ReadUInt16();
}

void MatchRecord404::ctor()
{
    NetPacket::ctor();
    Words = rt::NewArray<uint16_t>(4);
}

void MatchRecord404::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Value = ReadInt64();
    // Four words of two bytes follow the 64-bit value, which puts Text at 8 + 8 = 16.
    for (uint16_t& w : *Words)
        w = ReadUInt16();
    Text = ReadBytes(32);
}

void CMD_GR_MatchResult2::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Value0 = ReadUInt16();
    Value1 = ReadUInt16();
    // Value3 comes before Value2 on the wire: the word at offset 4 belongs to Value3 and the one
    // at 6 to Value2. Putting these lines in name order would swap the two values.
    Value3 = ReadUInt16();
    Value2 = ReadUInt16();
}

void MatchRecord408::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Title = ReadBytes(64);
    Text = ReadBytes(256);
    Value0 = ReadUInt32();
    Value1 = ReadUInt32();
}
