#pragma once
// Records of the plaza's account services (offsets from the payload start, see NetPacket.h for
// the wire rules). "access" is the own user's session text (logon block kind 4) in 33 bytes.
//
//   BankOperateRequest        110/450 C->S  50: u8 op @0, i64 amount @1, u32 user @9,
//                             u32 address @13, bytes[33] access @17
//   CMD_GP_BankOpreateResult  110/460 S->C 148: i32 @0, i64 @4, i64 @12, bytes[128] text @20
//   UserScoreRequest          110/140 C->S  37: u32 user @0, bytes[33] access @4
//   CMD_GP_UserScore          110/141 S->C  28: i64 @0, i64 @8, i32 @16, @20, @24
//   LowProRequest             120/3, 120/1 C->S 37: as UserScoreRequest
//   CMD_GP_LowPro_Info        120/4 S->C  16: i32 @0, i64 @4, i32 @12
//   CMD_GP_LowPro_Return      120/2 S->C 141: u8 @0, i64 @1, i32 @9, bytes[128] text @13
//   UserIdRequest             101/126, 130/3 C->S 4: u32 user @0
//   SignInStateRecord         101/125 S->C  89: bool @0, i32 @1, i32[7] @5, @33, @61
//   CMD_GP_NewSignReturn      101/127 S->C  13: bool @0, i32 @1, @5, @9
//   PlazaListRecord           101/114 S->C 8044: i32 count @0, bytes[8040] entries @4
//   PlazaListEntry            268: i32 @0, @4, @8, bytes[160] text @12, 96 unread
//   MailOperateRequest        101/115 C->S  16: i32 e0 @0, u32 user @4, i32 e1 @8, i32 op @12
//   CMD_Mail_Operate_result   101/115 S->C   8: i32 @0, i32 @4
//   ModifyPasswordRequest     101/106 C->S 154: u32 version @0, text[32] account @4,
//                             bytes[33] digest @36, bytes[33] new @69, u32[9] @102, text[16] tag @138
//   CMD_GP_ModifyLogonPwdResult 101/113 S->C 1: u8
//   PlazaNoticeRecord         101/132 S->C  31: u8 @0, bytes[30] UTF-8 text @1
//   ModifyIndividualRequest   104/145 C->S 205: u32 user @0, bytes[33] digest @4, bytes[33] @37,
//                             bytes[64] zero @70, i32 V1 @134, u8 V2 @138, bytes[33] @139,
//                             u8 V3 @172, bytes[32] @173
//   CMD_GP_ModifyIndividualResult 104/146 S->C 261: u8 @0, bytes[260] text @1
//   FaceUploadRequest         104/140 C->S image 2056, sends 8+n: u32 @0, u16 n @4, u8 @6, u8 @7,
//                             bytes[2048] @8
//   CMD_GP_UploadFaceResult   104/142 S->C 133: bytes[128] @0, u32 @128, bool @132
//   FaceDownloadRequest       104/141 C->S   4: u32 user @0
//   CMD_GP_DownloadFaceSuccess 104/141 S->C 1036: u32 @0, @4, @8, bytes[1024] @12
#include "Game/Net/LogonRecords.h"

using Int64Array = rt::Array<int64_t>;

class BankOperateRequest : public NetPacket
{
    OLX_CLASS(BankOperateRequest, NetPacket)

public:
    uint8_t Operation;
    int64_t Amount;
    uint32_t UserId;
    uint32_t Address;
    rt::Ref<ByteArray> Access;  // 33

    static int32_t GetSize() { return 50; }
    rt::Ref<ByteArray> Serialize() override;
};

class CMD_GP_BankOpreateResult : public NetPacket
{
    OLX_CLASS(CMD_GP_BankOpreateResult, NetPacket)

public:
    int32_t ResultCode;
    int64_t ValueB1;
    int64_t ValueB2;
    rt::Ref<ByteArray> Message;  // 128

    static int32_t GetSize() { return 148; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

// The user id and access text of the score query and both relief requests.
class UserScoreRequest : public NetPacket
{
    OLX_CLASS(UserScoreRequest, NetPacket)

public:
    uint32_t UserId;
    rt::Ref<ByteArray> Access;  // 33

    static int32_t GetSize() { return 37; }
    rt::Ref<ByteArray> Serialize() override;
};

class LowProRequest : public UserScoreRequest
{
    OLX_CLASS(LowProRequest, UserScoreRequest)
};

class CMD_GP_UserScore : public NetPacket
{
    OLX_CLASS(CMD_GP_UserScore, NetPacket)

public:
    int64_t ValueP0;
    int64_t ValueP1;
    int32_t ValueP2, ValueP3, ValueP4;

    static int32_t GetSize() { return 28; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class CMD_GP_LowPro_Info : public NetPacket
{
    OLX_CLASS(CMD_GP_LowPro_Info, NetPacket)

public:
    int32_t Value0;
    int64_t Value1;
    int32_t ClaimsLeft;  // "c": relief claims the user still has

    static int32_t GetSize() { return 16; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class CMD_GP_LowPro_Return : public NetPacket
{
    OLX_CLASS(CMD_GP_LowPro_Return, NetPacket)

public:
    uint8_t Result;
    int64_t Value1;
    int32_t Value2;
    rt::Ref<ByteArray> Message;  // 128

    static int32_t GetSize() { return 141; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class UserIdRequest : public NetPacket
{
    OLX_CLASS(UserIdRequest, NetPacket)

public:
    uint32_t UserId;

    static int32_t GetSize() { return 4; }
    rt::Ref<ByteArray> Serialize() override;
};

class SignInStateRecord : public NetPacket
{
    OLX_CLASS(SignInStateRecord, NetPacket)

public:
    bool Flag;
    int32_t Value1;
    rt::Ref<Int32Array> DaysA;  // 7 each
    rt::Ref<Int32Array> DaysB;
    rt::Ref<Int32Array> DaysC;

    void ctor();
    static int32_t GetSize() { return 89; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class CMD_GP_NewSignReturn : public NetPacket
{
    OLX_CLASS(CMD_GP_NewSignReturn, NetPacket)

public:
    bool Flag;
    int32_t Value1, Value2, Value3;

    static int32_t GetSize() { return 13; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class PlazaListEntry : public NetPacket
{
    OLX_CLASS(PlazaListEntry, NetPacket)

public:
    int32_t ValueE0, ValueE1, ValueE2;
    rt::Ref<ByteArray> Text;  // 160

    static int32_t GetSize() { return 268; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class PlazaListRecord : public NetPacket
{
    OLX_CLASS(PlazaListRecord, NetPacket)

public:
    static constexpr int32_t kEntries = 30;
    int32_t Count;
    rt::Ref<ByteArray> EntryBytes;  // 30 x 268

    static int32_t GetSize() { return 4 + kEntries * 268; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class MailOperateRequest : public NetPacket
{
    OLX_CLASS(MailOperateRequest, NetPacket)

public:
    int32_t ValueE0;
    uint32_t UserId;
    int32_t ValueE1;
    int32_t Operation;

    static int32_t GetSize() { return 16; }
    rt::Ref<ByteArray> Serialize() override;
};

class CMD_Mail_Operate_result : public NetPacket
{
    OLX_CLASS(CMD_Mail_Operate_result, NetPacket)

public:
    int32_t Value0, Value1;

    static int32_t GetSize() { return 8; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class ModifyPasswordRequest : public NetPacket
{
    OLX_CLASS(ModifyPasswordRequest, NetPacket)

public:
    uint32_t Version;
    rt::Ref<rt::String> Account;
    rt::Ref<ByteArray> OldDigest;    // 33
    rt::Ref<ByteArray> NewPassword;  // 33
    rt::Ref<UInt32Array> Reserved;   // 9
    rt::Ref<rt::String> ClientTag;

    void ctor();
    static int32_t GetSize() { return 154; }
    rt::Ref<ByteArray> Serialize() override;
};

class CMD_GP_ModifyLogonPwdResult : public NetPacket
{
    OLX_CLASS(CMD_GP_ModifyLogonPwdResult, NetPacket)

public:
    uint8_t Result;

    static int32_t GetSize() { return 1; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class PlazaNoticeRecord : public NetPacket
{
    OLX_CLASS(PlazaNoticeRecord, NetPacket)

public:
    uint8_t Value0;
    rt::Ref<ByteArray> Text;  // 30, UTF-8

    static int32_t GetSize() { return 31; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class ModifyIndividualRequest : public NetPacket
{
    OLX_CLASS(ModifyIndividualRequest, NetPacket)

public:
    uint32_t UserId;
    rt::Ref<ByteArray> Digest;         // 33
    rt::Ref<ByteArray> PersonalText;   // 33, the own kind-11 text
    int32_t ValueV1;
    uint8_t ValueV2;
    rt::Ref<ByteArray> PersonalTextB;  // 33
    uint8_t ValueV3;
    rt::Ref<ByteArray> NameText;       // 32, the own kind-3 text unless the sender changes it

    static int32_t GetSize() { return 205; }
    rt::Ref<ByteArray> Serialize() override;
};

class CMD_GP_ModifyIndividualResult : public NetPacket
{
    OLX_CLASS(CMD_GP_ModifyIndividualResult, NetPacket)

public:
    uint8_t Result;
    rt::Ref<ByteArray> Message;  // 260; null when only the result byte came

    static int32_t GetSize() { return 261; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class FaceUploadRequest : public NetPacket
{
    OLX_CLASS(FaceUploadRequest, NetPacket)

public:
    uint32_t ValueF0;
    uint16_t DataLength;
    uint8_t ValueF2, ValueF3;
    rt::Ref<ByteArray> Data;  // 2048

    void ctor();
    static int32_t GetSize() { return 2056; }
    rt::Ref<ByteArray> Serialize() override;
};

class CMD_GP_UploadFaceResult : public NetPacket
{
    OLX_CLASS(CMD_GP_UploadFaceResult, NetPacket)

public:
    rt::Ref<ByteArray> Message;  // 128
    uint32_t Value1;
    bool Flag;

    static int32_t GetSize() { return 133; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};

class FaceDownloadRequest : public NetPacket
{
    OLX_CLASS(FaceDownloadRequest, NetPacket)

public:
    uint32_t UserId;

    static int32_t GetSize() { return 4; }
    rt::Ref<ByteArray> Serialize() override;
};

class CMD_GP_DownloadFaceSuccess : public NetPacket
{
    OLX_CLASS(CMD_GP_DownloadFaceSuccess, NetPacket)

public:
    uint32_t Total;
    uint32_t ChunkLength;
    uint32_t Value2;
    rt::Ref<ByteArray> Data;  // 1024

    static int32_t GetSize() { return 1036; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
};
