/*
 * Converts prop, gift and bugle records between their fields and wire bytes. A decoder first hands
 * the payload to NetPacket::Deserialize and then reads its fields in wire order, so the sequence
 * of Read calls is the layout and must not be rearranged. An encoder writes its fields in that
 * same manner and returns what NetPacket::Serialize gives. List entries are records too, decoded
 * from fixed-size slices that their parent reads.
 */
#include "Game/Net/PropRecords.h"

#include "Platform/Ravlet/Register.h"

OLX_DEFINE_CLASS(PropListEntry, "", rt::kGameImageName);
OLX_DEFINE_CLASS(PropBoxEntry, "", rt::kGameImageName);
OLX_DEFINE_CLASS(PropListRecord, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_USER_PROP_BOX, "", rt::kGameImageName);
OLX_DEFINE_CLASS(PropUseRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(GiftSendRequest, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GF_GiftNotify, "", rt::kGameImageName);
OLX_DEFINE_CLASS(CMD_GF_BugleProperty, "", rt::kGameImageName);
OLX_DEFINE_CLASS(PropertyActionRequest, "", rt::kGameImageName);

namespace {

// Eight entries, each decoded from its own cut of the payload (zeros where the payload ends).
template <class Entry>
void ReadEntries(NetPacket& packet, rt::Ref<rt::Array<rt::Ref<Entry>>> entries)
{
    for (rt::Ref<Entry>& entry : *entries)
    {
        // The constructors make only the array; the entry objects are created here, anew on every
        // decode, so an entry kept from an earlier decode is not overwritten.
        entry = rt::New<Entry>();
        // The entry size is the stride: with 15 bytes each after the count byte, entry 2 starts at
        // 1 + 2 * 15 = 31.
        entry->Deserialize(packet.ReadBytes(Entry::GetSize()));
    }
}

}  // namespace

void PropListEntry::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Id = ReadUInt16();
    ValueL1 = ReadByte();
    ValueL2 = ReadInt32();
    ValueL3 = ReadInt32();
    ValueL4 = ReadInt32();
}

void PropBoxEntry::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Id = ReadUInt16();
    Value = ReadByte();
}

void PropListRecord::ctor()
{
    NetPacket::ctor();
    Entries = rt::NewArray<rt::Ref<PropListEntry>>(8);
}

void PropListRecord::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    // Count does not steer the decoding: ReadEntries fills all eight slots whether it is 0 or 8.
    Count = ReadByte();
    ReadEntries(*this, Entries);
}

void CMD_USER_PROP_BOX::ctor()
{
    NetPacket::ctor();
    Entries = rt::NewArray<rt::Ref<PropBoxEntry>>(8);
}

void CMD_USER_PROP_BOX::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Count = ReadByte();
    ReadEntries(*this, Entries);
}

rt::Ref<ByteArray> PropUseRequest::Serialize()
{
    WriteUInt32(UserId);
    WriteUInt16(Id);
    WriteByte(Value);
    return NetPacket::Serialize();
}

void GiftSendRequest::ctor()
{
    NetPacket::ctor();
    // A request on which only the users and the gift are set still carries 1 in these two fields.
    Value0 = 1;
    GiftCount = 1;
}

rt::Ref<ByteArray> GiftSendRequest::Serialize()
{
    WriteByte(Value0);
    WriteUInt32(FromUser);
    WriteUInt32(ToUser);
    WriteUInt16(GiftId);
    WriteUInt16(GiftCount);
    return NetPacket::Serialize();
}

void CMD_GF_GiftNotify::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Value0 = ReadByte();
    Value1 = ReadByte();
    FromUser = ReadUInt32();
    ToUser = ReadUInt32();
    GiftId = ReadUInt16();
    GiftCount = ReadUInt16();
}

void CMD_GF_BugleProperty::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Value0 = ReadByte();
    Account = ReadText(32);
    Value2 = ReadUInt32();
    Text = ReadText(120);
}

// Mirrors Deserialize field for field, as the record travels both ways; a layout change has to be
// made in both.
rt::Ref<ByteArray> CMD_GF_BugleProperty::Serialize()
{
    WriteByte(Value0);
    WriteText(Account, 32);
    WriteUInt32(Value2);
    WriteText(Text, 120);
    return NetPacket::Serialize();
}

rt::Ref<ByteArray> PropertyActionRequest::Serialize()
{
    WriteUInt16(Id);
    WriteByte(Value);
    WriteUInt32(UserId);
    // A null Access is replaced by an empty array, so WriteBytes gets a real array and the same
    // width of 33 either way.
    WriteBytes(Access.is_null_ref() ? rt::NewArray<uint8_t>(0) : Access, 33);
    return NetPacket::Serialize();
}
