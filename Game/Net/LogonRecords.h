#pragma once
// Records of a login: the plaza account logon and its answers, the room logon and its answers,
// the per-user record of a room and the score block nested in it. Offsets below are bytes from
// the start of the payload (see NetPacket.h for the wire rules).
//
//   AccountLogonRequest 101/101 C->S 158: u32 version 0x0006000B @0, text[32] account @4,
//     text[33] password digest @36, u32[9] zero @69, text[16] client tag @105,
//     u32 client kind @121, text[33] device id @125
//   PlazaLogonSuccess   101/110 S->C 119 + extension blocks {u16 size, u16 kind, data}
//   PlazaLogonFailure   101/111 S->C 132: i32 code @0, bytes[128] text @4
//   RoomLogonRequest    201/102 C->S 82: u32 version @0, u32 kind version @4, u32 user @8,
//     text[33] digest @12, u32 client kind @45, text[33] device id @49
//   RoomLogonResult     201/110 S->C 4: u32 @0
//   CMD_GR_LogonError   201/111 S->C 136: i32 code @0, bytes[128] text @4, u16 @132, u16 @134
//   UserScoreBlock      nested, 52: i64 score @0, i64 @8, i64 @16, i32[7] @24
//   RoomUserInfoRecord  202/110 S->C 177 + extension blocks (kind 3 = name)
//   RoomStatusRecord    202/112 S->C declared 58, reads 60: i32 @0, u32 user @4, score block @8
#include "Game/Net/NetPacket.h"
#include "Platform/Ravlet/Array.h"

using UInt32Array = rt::Array<uint32_t>;
using Int32Array = rt::Array<int32_t>;
using UInt16Array = rt::Array<uint16_t>;

inline constexpr uint32_t kProtocolVersion = 0x0006000B;

class AccountLogonRequest : public NetPacket
{
    OLX_CLASS(AccountLogonRequest, NetPacket)

public:
    uint32_t Version;
    rt::Ref<rt::String> Account;
    rt::Ref<rt::String> PasswordDigest;
    rt::Ref<UInt32Array> Reserved;  // 9 values
    rt::Ref<rt::String> ClientTag;
    uint32_t ClientKind;
    rt::Ref<rt::String> DeviceId;

    void ctor();
    static int32_t GetSize() { return 121 + 4 + 33; }
    rt::Ref<ByteArray> Serialize() override;
};

class PlazaLogonSuccess : public NetPacket
{
    OLX_CLASS(PlazaLogonSuccess, NetPacket)

public:
    uint16_t FaceVersion;
    uint8_t Value2, Value3, Value4;
    uint32_t UserId;
    uint32_t Value6, Value7;
    int32_t Value8, Value9;
    uint32_t Value10;
    uint8_t Value11, Value12;
    rt::Ref<Int32Array> Values13;  // 4
    uint8_t Value14, Value15;
    int32_t Value16, Value17;
    int64_t Value18;
    rt::Ref<UInt32Array> Values19;  // 5
    uint8_t Value20;
    rt::Ref<ByteArray> WebKey;  // 33 single-byte characters

    void ctor();
    static int32_t GetSize() { return 119; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class LogonExtraHead : public NetPacket
{
    OLX_CLASS(LogonExtraHead, NetPacket)

public:
    uint16_t DataSize;
    uint16_t DataKind;

    static int32_t GetSize() { return 4; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class LogonExtraWords : public NetPacket
{
    OLX_CLASS(LogonExtraWords, NetPacket)

public:
    rt::Ref<UInt16Array> Words;  // 8

    void ctor();
    static int32_t GetSize() { return 16; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class PlazaLogonFailure : public NetPacket
{
    OLX_CLASS(PlazaLogonFailure, NetPacket)

public:
    int32_t ResultCode;
    rt::Ref<ByteArray> Message;  // 128

    static int32_t GetSize() { return 132; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class RoomLogonRequest : public NetPacket
{
    OLX_CLASS(RoomLogonRequest, NetPacket)

public:
    uint32_t Version;
    uint32_t KindVersion;
    uint32_t UserId;
    rt::Ref<rt::String> PasswordDigest;
    uint32_t ClientKind;
    rt::Ref<rt::String> DeviceId;

    void ctor();
    static int32_t GetSize() { return 82; }
    rt::Ref<ByteArray> Serialize() override;
};

class RoomLogonResult : public NetPacket
{
    OLX_CLASS(RoomLogonResult, NetPacket)

public:
    uint32_t Value;

    static int32_t GetSize() { return 4; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class CMD_GR_LogonError : public NetPacket
{
    OLX_CLASS(CMD_GR_LogonError, NetPacket)

public:
    int32_t ErrorCode;
    rt::Ref<ByteArray> Message;  // 128
    uint16_t ValueB1;
    uint16_t ValueB2;

    static int32_t GetSize() { return 136; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class UserScoreBlock : public NetPacket
{
    OLX_CLASS(UserScoreBlock, NetPacket)

public:
    int64_t Score;
    int64_t ValueS1;
    int64_t ValueS2;
    rt::Ref<Int32Array> ValuesS3;  // 7

    void ctor();
    static int32_t GetSize() { return 24 + 7 * 4; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class RoomUserInfoRecord : public NetPacket
{
    OLX_CLASS(RoomUserInfoRecord, NetPacket)

public:
    uint16_t ValueU0;
    rt::Ref<UInt32Array> ValuesU1;  // 4; the first is the user id
    int32_t ValueU2;
    uint32_t ValueU3;
    uint8_t ValueU4, ValueU5, ValueU6;
    uint16_t TableId;
    uint16_t ChairId;
    uint8_t Status;
    rt::Ref<UserScoreBlock> ScoreBlock;
    uint32_t ValueU10, ValueU11;
    rt::Ref<UInt32Array> ValuesU12;  // 15
    uint8_t ValueU13;
    int32_t ValueU14, ValueU15;
    uint8_t ValueU16;
    uint32_t ValueU17;
    uint8_t ValueU18;
    int32_t ValueU19, ValueU20;

    void ctor();
    static int32_t GetSize() { return 117 + 15 * 4; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class RoomStatusRecord : public NetPacket
{
    OLX_CLASS(RoomStatusRecord, NetPacket)

public:
    int32_t ValueR0;
    uint32_t UserId;
    rt::Ref<UserScoreBlock> ScoreBlock;

    void ctor();
    // Declared size; the fields read take 60 bytes.
    static int32_t GetSize() { return UserScoreBlock::GetSize() + 6; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};
