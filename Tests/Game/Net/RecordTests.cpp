// Record images against the loopback server's own independent byte builders and payload checks.
#include <gtest/gtest.h>

#include "Game/Net/GameGlobals.h"
#include "Game/Net/RoomRecords.h"
#include "Tests/Game/Net/NetTestSupport.h"
#include "Tools/GameServer/ClientRules.h"
#include "Tools/GameServer/ServerRecords.h"

using namespace net_test;
namespace gs = olvex::gameserver;

namespace {

constexpr const char* kDigest = "e10adc3949ba59abbe56e057f20f883e";

TEST(LogonRecords, AccountLogonImage)
{
    rt::Ref<AccountLogonRequest> r = rt::New<AccountLogonRequest>();
    r->Account = S("player01");
    r->PasswordDigest = S(kDigest);
    r->ClientTag = S("olvex-client");
    r->ClientKind = uint32_t(ClientKindCodes::kLogon);
    r->DeviceId = S("device-0001");
    const Bytes image = ToBytes(r->Serialize());

    ASSERT_EQ(image.size(), 158u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), (Bytes{0x0B, 0x00, 0x06, 0x00}));
    EXPECT_TRUE(std::all_of(image.begin() + 69, image.begin() + 105, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(Bytes(image.begin() + 121, image.begin() + 125), (Bytes{4, 0, 0, 0}));
    EXPECT_EQ(image[36 + 32], 0);  // the digest's terminator
    EXPECT_EQ(gs::CheckClientPayload(gs::Role::Plaza, 101, 101, image, {}), std::vector<std::string>{});

    // Texts longer than their fields leave the layout unchanged.
    rt::Ref<AccountLogonRequest> longer = rt::New<AccountLogonRequest>();
    longer->Account = S("an-account-name-far-longer-than-thirty-two-bytes");
    longer->PasswordDigest = S(kDigest);
    longer->DeviceId = S("a-device-identifier-longer-than-its-field-of-33");
    const Bytes cut = ToBytes(longer->Serialize());
    ASSERT_EQ(cut.size(), 158u);
    EXPECT_EQ(Bytes(cut.begin() + 4, cut.begin() + 36), Bytes(longer->Account->Chars(), longer->Account->Chars() + 32));
    EXPECT_TRUE(std::all_of(cut.begin() + 69, cut.begin() + 105, [](uint8_t b) { return b == 0; }));
}

TEST(LogonRecords, RoomLogonImage)
{
    rt::Ref<RoomLogonRequest> r = rt::New<RoomLogonRequest>();
    r->KindVersion = 0x01020304;
    r->UserId = 1000;
    r->PasswordDigest = S(kDigest);
    r->ClientKind = 4;
    r->DeviceId = S("device-0001");
    const Bytes image = ToBytes(r->Serialize());
    ASSERT_EQ(image.size(), 82u);
    EXPECT_EQ(image[44], 0);
    EXPECT_EQ(Bytes(image.begin() + 4, image.begin() + 12), (Bytes{4, 3, 2, 1, 0xE8, 0x03, 0, 0}));
    gs::ClientContext context;
    context.kindVersion = 0x01020304;
    EXPECT_EQ(gs::CheckClientPayload(gs::Role::Room, 201, 102, image, context), std::vector<std::string>{});
}

TEST(RoomRecords, ShortenedSeatAndChatRequests)
{
    rt::Ref<SeatRequestRecord> seat = rt::New<SeatRequestRecord>();
    EXPECT_EQ(ToBytes(seat->SerializeSent()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00}));

    rt::Ref<SeatRequestRecord> chosen = rt::New<SeatRequestRecord>();
    chosen->TableId = 3;
    chosen->ChairId = 1;
    chosen->SetPassword(S("pw"));
    EXPECT_EQ(ToBytes(chosen->SerializeSent()), (Bytes{3, 0, 1, 0, 2, 'p', 'w'}));

    rt::Ref<CMD_GR_UserChat> chat = rt::New<CMD_GR_UserChat>();
    chat->UserId = 1000;
    chat->SetText(S("hello"));
    const Bytes sent = ToBytes(chat->SerializeSent());
    ASSERT_EQ(sent.size(), 19u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 2), (Bytes{0x05, 0x00}));
    EXPECT_EQ(Bytes(sent.begin() + 6, sent.begin() + 10), (Bytes{0xE8, 0x03, 0, 0}));
    EXPECT_EQ(Bytes(sent.begin() + 14, sent.end()), (Bytes{'h', 'e', 'l', 'l', 'o'}));

    // A text beyond its field is cut to the field instead of overrunning the record image.
    rt::Ref<CMD_GR_UserChat> flood = rt::New<CMD_GR_UserChat>();
    flood->SetText(rt::NewStringUtf8(std::string(200, 'x')));
    const Bytes floodSent = ToBytes(flood->SerializeSent());
    EXPECT_EQ(floodSent.size(), 142u);
    EXPECT_EQ(floodSent[0] | (floodSent[1] << 8), 128);
}

TEST(RoomRecords, RoomUserFromTheServersImage)
{
    gs::RoomUser user;
    user.userId = 4242;
    user.gender = 1;
    user.table = 7;
    user.chair = 2;
    user.status = 2;
    user.score = -123456789012;
    user.name = "Name";
    const Bytes image = gs::BuildRoomUser(user);

    rt::Ref<RoomUserInfoRecord> r = rt::New<RoomUserInfoRecord>();
    r->Deserialize(ToArray(image));
    EXPECT_EQ(r->ValuesU1->Items()[0], 4242u);
    EXPECT_EQ(r->ValueU4, 1);
    EXPECT_EQ(r->TableId, 7);
    EXPECT_EQ(r->ChairId, 2);
    EXPECT_EQ(r->Status, 2);
    EXPECT_EQ(r->ScoreBlock->Score, -123456789012);
    EXPECT_EQ(RoomUserInfoRecord::GetSize(), 177);

    // A cut payload fails at its first one-byte field past the end; padded to the record's size
    // (what receivers do) the missing numbers read as zero.
    Bytes cut(image.begin(), image.begin() + 90);
    rt::Ref<RoomUserInfoRecord> shortRecord = rt::New<RoomUserInfoRecord>();
    EXPECT_EQ(RaisedBy([&] { shortRecord->Deserialize(ToArray(cut)); }), "System.OverflowException");
    cut.resize(177, 0);
    rt::Ref<RoomUserInfoRecord> padded = rt::New<RoomUserInfoRecord>();
    padded->Deserialize(ToArray(cut));
    EXPECT_EQ(padded->TableId, 7);
    EXPECT_EQ(padded->ScoreBlock->Score, -123456789012);
    EXPECT_EQ(padded->ValueU11, 0u);
}

TEST(RoomRecords, ServerListEntriesFromTheServersImages)
{
    gs::GameServer server;
    server.kindId = 301;
    server.serverId = 17;
    server.hostNumber = 1;
    server.port = 40123;
    server.name = "Room";
    server.serverType = 4;
    server.subType = 2;
    server.minScore = 5000;
    rt::Ref<GameServerEntry> e = rt::New<GameServerEntry>();
    e->Deserialize(ToArray(gs::BuildGameServerEntry(server)));
    EXPECT_EQ(e->KindId, 301);
    EXPECT_EQ(e->ServerId, 17);
    EXPECT_EQ(e->HostNumber, 1);
    EXPECT_EQ(e->Port, 40123);
    EXPECT_EQ(e->Address, 0x0100007Fu);
    EXPECT_EQ(e->ServerType, 4);
    EXPECT_EQ(e->RoomSubType, 2);
    EXPECT_EQ(e->MinScore, 5000);

    rt::Ref<GameKindEntry> kind = rt::New<GameKindEntry>();
    kind->Deserialize(ToArray(gs::BuildGameKindEntry(333, 0x00070001, "Kind")));
    EXPECT_EQ(kind->KindId, 333);
    EXPECT_EQ(kind->Version, 0x00070001u);

    rt::Ref<ServerGroupEntry> group = rt::New<ServerGroupEntry>();
    group->Deserialize(ToArray(gs::BuildServerGroupEntry(9, "Group")));
    EXPECT_EQ(group->Key(), 9);
}

TEST(RoomRecords, ShortTableInfoReadsMissingEntriesAsZero)
{
    const Bytes image = gs::BuildTableInfo(2, {{1, 2, Bytes(16, 0xAB)}, {3, 4, {}}});
    rt::Ref<CMD_GR_TableInfo> info = rt::New<CMD_GR_TableInfo>();
    info->Deserialize(ToArray(image));
    EXPECT_EQ(info->TableCount, 2);
    EXPECT_EQ(info->Entries->Items()[0]->ValueT1, 2);
    EXPECT_EQ(info->Entries->Items()[0]->ValueT2->Items()[15], 0xAB);
    EXPECT_EQ(info->Entries->Items()[1]->ValueT0, 3);
    EXPECT_EQ(info->Entries->Items()[511]->ValueT0, 0);
}

TEST(LogonRecords, FailureTextsAndStatus)
{
    rt::Ref<PlazaLogonFailure> f = rt::New<PlazaLogonFailure>();
    f->Deserialize(ToArray(gs::BuildLogonFailure(-3, "bad")));
    EXPECT_EQ(f->ResultCode, -3);
    EXPECT_EQ(f->Message->Length(), 128);

    rt::Ref<CMD_GR_UserStatus> s = rt::New<CMD_GR_UserStatus>();
    s->Deserialize(ToArray(gs::BuildUserStatus(1000, 5, 3, 2)));
    EXPECT_EQ(s->UserId, 1000u);
    EXPECT_EQ(s->TableId, 5);
    EXPECT_EQ(s->ChairId, 3);
    EXPECT_EQ(s->Status, 2);
    // The status is read with ReadByte: a payload that stops before it fails.
    rt::Ref<CMD_GR_UserStatus> cut = rt::New<CMD_GR_UserStatus>();
    EXPECT_EQ(RaisedBy([&] { cut->Deserialize(ToArray({1, 0, 0, 0, 5, 0, 3, 0})); }), "System.OverflowException");
}

}  // namespace
