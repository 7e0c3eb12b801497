#pragma once
// The request senders: each builds one request record from its arguments and the own user's data
// (GameData::SelfUser), serializes it and queues it on the network manager under its main and
// sub command. No state. Whether a connection is up is the network manager's business.
//
// Failures (before anything is sent): no game data or own user raises NullReferenceException; an
// id argument outside its wire field (16-bit ids, a negative user id) raises OverflowException;
// the bank operation carries the own user's address text and raises as GameUtil::IpToInt does
// while that is not four dotted numbers (callers check with GameUtil::IsDottedAddress).
// A text longer than its field is cut between two characters.
// Threads: main thread.
#include "Game/Net/AccountRecords.h"
#include "Game/Net/PropRecords.h"

struct NetProtocol
{
    static void SendAccountLogon(rt::Ref<rt::String> account, rt::Ref<rt::String> passwordDigest);
    static void SendModifyPassword(rt::Ref<rt::String> oldDigest, rt::Ref<rt::String> newPassword);
    static void SendMailOperate(int32_t e0, int32_t e1, int32_t operation);
    static void SendSignIn();
    static void SendGameServerListRequest();
    static void SendModifyIndividual(int32_t value);
    static void SendModifyIndividualByte(uint8_t value);
    static void SendModifyIndividualText(rt::Ref<rt::String> text);
    static void SendFaceUpload(rt::Ref<FaceUploadRequest> record);
    static void SendScoreQuery();
    static void SendBankOperate(uint8_t operation, int64_t amount);
    static void SendReliefClaim();
    static void SendReliefQuery();
    static void SendPropUse(int32_t id, int32_t value);
    static void SendPropBoxQuery();
    static void SendSeatRequest();
    static void SendRoomChat(rt::Ref<rt::String> text);
    static void SendTableChat(rt::Ref<rt::String> text);
    static void SendGift(int32_t giftId, int32_t toUser);
    static void SendBugle(rt::Ref<rt::String> text);
    static void SendPropertyAction(int32_t id, int32_t value);

    // Configuration: the client tag every logon-like request carries (16 bytes at most).
    static inline const char* kClientTag = "OlvexClient";
    static rt::Ref<rt::String> ClientTag() { return rt::NewStringUtf8(kClientTag); }
};
