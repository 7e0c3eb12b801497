#pragma once
// Records of a room connection and of the plaza's server lists (offsets from the payload start):
//
//   SeatRequestRecord  202/101 C->S image 38, sends 5+L: u16 table @0, u16 chair @2, u8 L @4,
//                      bytes[33] password @5
//   CMD_GR_UserStatus  202/111 S->C 9: u32 user @0, u16 table @4, u16 chair @6, u8 status @8
//   CMD_GR_UserChat    202/120, 401/200 both ways, image 142, sends 14+L: u16 L @0, u32 @2,
//                      u32 user @6, u32 @10, bytes[128] text @14
//   CMD_GR_TableInfo   204/140 S->C 9218: u16 count @0, 512 x TableStatusEntry(18) @2
//   CMD_GR_TableStatus 204/141 S->C 4: u16 table @0, u8 @2, u8 @3
//   CMD_GR_Message     206/160 S->C 1028: u16 type bits @0, u16 @2, bytes[1024] text @4
//   GameSystemMessage  401/300 S->C 1028: as CMD_GR_Message
//   CMD_GF_Option      401/100 S->C 5: i32 @0, bool @4
//   ServerTypeEntry    102/120 36: u16 @0, u16 key @2, bytes[32] name @4
//   GameKindEntry      102/121 210: u16 @0, u16 @2, u16 kind @4, u32 version @6, u32 @10,
//                      bytes[32] name @14, text[32] @46, text[128] @78, u32 @206
//   ServerGroupEntry   102/122 40: u16[4] @0 (the fourth is the key), bytes[32] name @8
//   GameServerEntry    102/123 67: u16[5] @0 = {?, kind, server id, host number, port},
//                      u32 address @10, u32 @14, u32 @18, bytes[32] name @22,
//                      u16 server type @54, u16 @56, u8 room sub-type @58, i64 minimum score @59
//   SystemConfigRecord 102/125 542
//   GameServerListRequest 102/123 C->S 26: u32 user @0, i32 @4, text[16] client tag @8, u16 0 @24
//   Match records of main 209 (S->C):
//   MatchRecord400     400 declared 4: u16 @0 into a 32-bit value
//   MatchRecord401     401 declared 12: u16 @0, @2, @4 into three 32-bit values
//   MatchRecord403     403 258: bytes[256] text @0, u16 @256
//   MatchRecord404     404 48: i64 @0, u16[4] @8, bytes[32] text @16
//   CMD_GR_MatchResult2 405 declared 14: u16 @0, @2, @4, @6 into the first, second, fourth and
//                      third value
//   MatchRecord408     408 328: bytes[64] text @0, bytes[256] text @64, u32 @320, u32 @324
#include "Game/Net/LogonRecords.h"

inline constexpr uint16_t kNoSeat = 0xFFFF;

class SeatRequestRecord : public NetPacket
{
    OLX_CLASS(SeatRequestRecord, NetPacket)

public:
    uint16_t TableId;
    uint16_t ChairId;
    uint8_t PasswordLength;
    rt::Ref<ByteArray> Password;  // 33

    void ctor();
    static int32_t GetSize() { return 38; }
    rt::Ref<ByteArray> Serialize() override;
    // Sets the password (cut to its field) and its length.
    void SetPassword(rt::Ref<rt::String> text);
    // The bytes that are sent: the first 5 + L of the image.
    rt::Ref<ByteArray> SerializeSent();
};

class CMD_GR_UserStatus : public NetPacket
{
    OLX_CLASS(CMD_GR_UserStatus, NetPacket)

public:
    uint32_t UserId;
    uint16_t TableId;
    uint16_t ChairId;
    uint8_t Status;

    static int32_t GetSize() { return 9; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class CMD_GR_UserChat : public NetPacket
{
    OLX_CLASS(CMD_GR_UserChat, NetPacket)

public:
    uint16_t TextLength;
    uint32_t ValueC1;
    uint32_t UserId;
    uint32_t ValueC3;
    rt::Ref<ByteArray> Text;  // 128

    void ctor();
    static int32_t GetSize() { return 142; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
    rt::Ref<ByteArray> Serialize() override;
    void SetText(rt::Ref<rt::String> text);
    rt::Ref<ByteArray> SerializeSent();
};

class TableStatusEntry : public NetPacket
{
    OLX_CLASS(TableStatusEntry, NetPacket)

public:
    uint8_t ValueT0;
    uint8_t ValueT1;
    rt::Ref<ByteArray> ValueT2;  // 16

    static int32_t GetSize() { return 18; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class CMD_GR_TableInfo : public NetPacket
{
    OLX_CLASS(CMD_GR_TableInfo, NetPacket)

public:
    static constexpr int32_t kEntries = 512;
    uint16_t TableCount;
    rt::Ref<rt::Array<rt::Ref<TableStatusEntry>>> Entries;

    void ctor();
    static int32_t GetSize() { return 2 + kEntries * 18; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class CMD_GR_TableStatus : public NetPacket
{
    OLX_CLASS(CMD_GR_TableStatus, NetPacket)

public:
    uint16_t TableId;
    uint8_t Value1;
    uint8_t Value2;

    static int32_t GetSize() { return 4; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class CMD_GR_Message : public NetPacket
{
    OLX_CLASS(CMD_GR_Message, NetPacket)

public:
    uint16_t MessageType;
    uint16_t ValueM1;
    rt::Ref<ByteArray> Text;  // 1024

    static int32_t GetSize() { return 1028; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class GameSystemMessage : public CMD_GR_Message
{
    OLX_CLASS(GameSystemMessage, CMD_GR_Message)
};

class CMD_GF_Option : public NetPacket
{
    OLX_CLASS(CMD_GF_Option, NetPacket)

public:
    int32_t Value;
    bool Flag;

    static int32_t GetSize() { return 5; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class ServerTypeEntry : public NetPacket
{
    OLX_CLASS(ServerTypeEntry, NetPacket)

public:
    uint16_t Value0;
    uint16_t Key;
    rt::Ref<ByteArray> Name;  // 32

    static int32_t GetSize() { return 36; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class GameKindEntry : public NetPacket
{
    OLX_CLASS(GameKindEntry, NetPacket)

public:
    uint16_t ValueK0;
    uint16_t ValueK1;
    uint16_t KindId;
    uint32_t Version;
    uint32_t ValueK4;
    rt::Ref<ByteArray> Name;  // 32
    rt::Ref<rt::String> TextK6;
    rt::Ref<rt::String> TextK7;
    uint32_t ValueK8;

    static int32_t GetSize() { return 210; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class ServerGroupEntry : public NetPacket
{
    OLX_CLASS(ServerGroupEntry, NetPacket)

public:
    rt::Ref<UInt16Array> Values;  // 4; the fourth is the key
    rt::Ref<ByteArray> Name;      // 32

    void ctor();
    static int32_t GetSize() { return 40; }
    uint16_t Key() { return Values->Items()[3]; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class GameServerEntry : public NetPacket
{
    OLX_CLASS(GameServerEntry, NetPacket)

public:
    uint16_t ValueG0;
    uint16_t KindId;
    uint16_t ServerId;
    uint16_t HostNumber;
    uint16_t Port;
    uint32_t Address;
    uint32_t ValueG2;
    uint32_t ValueG3;
    rt::Ref<ByteArray> Name;  // 32
    uint16_t ServerType;
    uint16_t ValueG6;
    uint8_t RoomSubType;
    int64_t MinScore;

    static int32_t GetSize() { return 67; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class SystemConfigRecord : public NetPacket
{
    OLX_CLASS(SystemConfigRecord, NetPacket)

public:
    bool FlagC0;
    uint32_t ValueC1;
    bool FlagC2;
    uint8_t ValueC3;
    uint32_t ValueC4, ValueC5;
    bool FlagC6;
    uint32_t ValueC7, ValueC8, ValueC9, ValueC10;
    rt::Ref<UInt16Array> ValuesC11;  // 255

    void ctor();
    static int32_t GetSize() { return 32 + 255 * 2; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class GameServerListRequest : public NetPacket
{
    OLX_CLASS(GameServerListRequest, NetPacket)

public:
    uint32_t UserId;
    int32_t UserValue;
    rt::Ref<rt::String> ClientTag;
    uint16_t Reserved;

    static int32_t GetSize() { return 26; }
    rt::Ref<ByteArray> Serialize() override;
};

class MatchRecord400 : public NetPacket
{
    OLX_CLASS(MatchRecord400, NetPacket)

public:
    uint32_t Value;

    static int32_t GetSize() { return 4; }
    // Reads the fee's low two bytes and writes it back whole, as the match server expects.
    void Deserialize(rt::Ref<ByteArray> bytes) override;
    rt::Ref<ByteArray> Serialize() override;
};

class MatchRecord401 : public NetPacket
{
    OLX_CLASS(MatchRecord401, NetPacket)

public:
    uint32_t Value0, Value1, Value2;

    static int32_t GetSize() { return 12; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class MatchRecord403 : public NetPacket
{
    OLX_CLASS(MatchRecord403, NetPacket)

public:
    rt::Ref<ByteArray> Text;  // 256
    uint16_t Value;

    static int32_t GetSize() { return 258; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class MatchRecord404 : public NetPacket
{
    OLX_CLASS(MatchRecord404, NetPacket)

public:
    int64_t Value;
    rt::Ref<UInt16Array> Words;  // 4
    rt::Ref<ByteArray> Text;     // 32

    void ctor();
    static int32_t GetSize() { return 48; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class CMD_GR_MatchResult2 : public NetPacket
{
    OLX_CLASS(CMD_GR_MatchResult2, NetPacket)

public:
    uint16_t Value0;
    uint32_t Value1, Value2, Value3;

    static int32_t GetSize() { return 14; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class MatchRecord408 : public NetPacket
{
    OLX_CLASS(MatchRecord408, NetPacket)

public:
    rt::Ref<ByteArray> Title;  // 64
    rt::Ref<ByteArray> Text;   // 256
    uint32_t Value0, Value1;

    static int32_t GetSize() { return 328; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};
