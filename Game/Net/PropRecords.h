#pragma once
// Records of props (main 130) and of gifts and bugle messages (main 402), offsets from the
// payload start (see NetPacket.h for the wire rules):
//
//   PropListRecord        130/1 S->C 121: u8 N @0, 8 x PropListEntry(15) @1 (all eight read)
//   PropListEntry         15: u16 id @0, u8 @2, i32 @3, @7, @11
//   CMD_USER_PROP_BOX     130/3 S->C  25: u8 N @0, 8 x PropBoxEntry(3) @1 (all eight read)
//   PropBoxEntry          3: u16 id @0, u8 @2
//   PropUseRequest        130/2 C->S   7: u32 user @0, u16 id @4, u8 @6
//   GiftSendRequest       402/1 C->S  13: u8 1 @0, u32 from @1, u32 to @5, u16 gift @9, u16 1 @11
//   CMD_GF_GiftNotify     402/1 S->C  14: u8 @0, u8 @1, u32 @2, u32 @6, u16 @10, u16 @12
//   CMD_GF_BugleProperty  402/2 both 157: u8 @0, text[32] account @1, u32 @33, text[120] @37
//   PropertyActionRequest 402/3 C->S  40: u16 id @0, u8 @2, u32 user @3, bytes[33] access @7
#include "Game/Net/AccountRecords.h"

class PropListEntry : public NetPacket
{
    OLX_CLASS(PropListEntry, NetPacket)

public:
    uint16_t Id;
    uint8_t ValueL1;
    int32_t ValueL2, ValueL3, ValueL4;

    static int32_t GetSize() { return 15; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class PropBoxEntry : public NetPacket
{
    OLX_CLASS(PropBoxEntry, NetPacket)

public:
    uint16_t Id;
    uint8_t Value;

    static int32_t GetSize() { return 3; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class PropListRecord : public NetPacket
{
    OLX_CLASS(PropListRecord, NetPacket)

public:
    uint8_t Count;
    rt::Ref<rt::Array<rt::Ref<PropListEntry>>> Entries;  // always 8

    void ctor();
    static int32_t GetSize() { return 1 + 8 * 15; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class CMD_USER_PROP_BOX : public NetPacket
{
    OLX_CLASS(CMD_USER_PROP_BOX, NetPacket)

public:
    uint8_t Count;
    rt::Ref<rt::Array<rt::Ref<PropBoxEntry>>> Entries;  // always 8

    void ctor();
    static int32_t GetSize() { return 1 + 8 * 3; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class PropUseRequest : public NetPacket
{
    OLX_CLASS(PropUseRequest, NetPacket)

public:
    uint32_t UserId;
    uint16_t Id;
    uint8_t Value;

    static int32_t GetSize() { return 7; }
    rt::Ref<ByteArray> Serialize() override;
};

class GiftSendRequest : public NetPacket
{
    OLX_CLASS(GiftSendRequest, NetPacket)

public:
    uint8_t Value0;
    uint32_t FromUser;
    uint32_t ToUser;
    uint16_t GiftId;
    uint16_t GiftCount;

    void ctor();
    static int32_t GetSize() { return 13; }
    rt::Ref<ByteArray> Serialize() override;
};

class CMD_GF_GiftNotify : public NetPacket
{
    OLX_CLASS(CMD_GF_GiftNotify, NetPacket)

public:
    uint8_t Value0, Value1;
    uint32_t FromUser, ToUser;
    uint16_t GiftId, GiftCount;

    static int32_t GetSize() { return 14; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class CMD_GF_BugleProperty : public NetPacket
{
    OLX_CLASS(CMD_GF_BugleProperty, NetPacket)

public:
    uint8_t Value0;
    rt::Ref<rt::String> Account;
    uint32_t Value2;
    rt::Ref<rt::String> Text;

    static int32_t GetSize() { return 157; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
    rt::Ref<ByteArray> Serialize() override;
};

class PropertyActionRequest : public NetPacket
{
    OLX_CLASS(PropertyActionRequest, NetPacket)

public:
    uint16_t Id;
    uint8_t Value;
    uint32_t UserId;
    rt::Ref<ByteArray> Access;  // 33

    static int32_t GetSize() { return 40; }
    rt::Ref<ByteArray> Serialize() override;
};
