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

// 32 characters, so in a 33-byte field one byte is left for the terminator.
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

    // The fields checked below fix the layout: the account at 4, the digest at 36, zeros from 69
    // to 105, the client kind at 121 and the 33-byte device id at 125, which ends at 158.
    ASSERT_EQ(image.size(), 158u);
    // The image opens with 0x0006000B, low byte first, although the test sets no member for it.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), (Bytes{0x0B, 0x00, 0x06, 0x00}));
    EXPECT_TRUE(std::all_of(image.begin() + 69, image.begin() + 105, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(Bytes(image.begin() + 121, image.begin() + 125), (Bytes{4, 0, 0, 0}));
    EXPECT_EQ(image[36 + 32], 0);  // the digest's terminator
    // The server's own checker returns its complaints as a list of texts, so an empty list means
    // it accepts the image.
    EXPECT_EQ(gs::CheckClientPayload(gs::Role::Plaza, 101, 101, image, {}), std::vector<std::string>{});

    // Texts longer than their fields leave the layout unchanged.
    rt::Ref<AccountLogonRequest> longer = rt::New<AccountLogonRequest>();
    longer->Account = S("an-account-name-far-longer-than-thirty-two-bytes");
    longer->PasswordDigest = S(kDigest);
    longer->DeviceId = S("a-device-identifier-longer-than-its-field-of-33");
    const Bytes cut = ToBytes(longer->Serialize());
    ASSERT_EQ(cut.size(), 158u);
    // The account fills all 32 bytes of its field and has no terminator. Chars yields UTF-16
    // units, which the vector narrows to bytes; that matches the image because the name is plain
    // ASCII.
    EXPECT_EQ(Bytes(cut.begin() + 4, cut.begin() + 36), Bytes(longer->Account->Chars(), longer->Account->Chars() + 32));
    // The zero stretch right after the digest shows that the overlong account moved nothing behind
    // it.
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
    // The digest starts at 12, after three 4-byte numbers, so its terminator is at 12 + 32 = 44.
    EXPECT_EQ(image[44], 0);
    // The version's bytes all differ, so their order shows; 1000 is 0x03E8 and goes out as E8 03
    // 00 00.
    EXPECT_EQ(Bytes(image.begin() + 4, image.begin() + 12), (Bytes{4, 3, 2, 1, 0xE8, 0x03, 0, 0}));
    gs::ClientContext context;
    context.kindVersion = 0x01020304;
    EXPECT_EQ(gs::CheckClientPayload(gs::Role::Room, 201, 102, image, context), std::vector<std::string>{});
}

TEST(RoomRecords, ShortenedSeatAndChatRequests)
{
    rt::Ref<SeatRequestRecord> seat = rt::New<SeatRequestRecord>();
    // A record with nothing chosen sends 0xFFFF for both table and chair, then a password length
    // of 0 with no password bytes after it.
    EXPECT_EQ(ToBytes(seat->SerializeSent()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00}));

    rt::Ref<SeatRequestRecord> chosen = rt::New<SeatRequestRecord>();
    chosen->TableId = 3;
    chosen->ChairId = 1;
    chosen->SetPassword(S("pw"));
    // Only the characters in use are sent after the length byte: 2 + 2 + 1 + 2 = 7 bytes. The
    // receiver has to rely on the length, since the record has no fixed size on the wire.
    EXPECT_EQ(ToBytes(chosen->SerializeSent()), (Bytes{3, 0, 1, 0, 2, 'p', 'w'}));

    rt::Ref<CMD_GR_UserChat> chat = rt::New<CMD_GR_UserChat>();
    chat->UserId = 1000;
    chat->SetText(S("hello"));
    const Bytes sent = ToBytes(chat->SerializeSent());
    // The text starts at 14, so five characters make 19 bytes. The first two bytes hold the text
    // length, and the user id is at 6.
    ASSERT_EQ(sent.size(), 19u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 2), (Bytes{0x05, 0x00}));
    EXPECT_EQ(Bytes(sent.begin() + 6, sent.begin() + 10), (Bytes{0xE8, 0x03, 0, 0}));
    EXPECT_EQ(Bytes(sent.begin() + 14, sent.end()), (Bytes{'h', 'e', 'l', 'l', 'o'}));

    // A text beyond its field is cut to the field instead of overrunning the record image.
    rt::Ref<CMD_GR_UserChat> flood = rt::New<CMD_GR_UserChat>();
    flood->SetText(rt::NewStringUtf8(std::string(200, 'x')));
    const Bytes floodSent = ToBytes(flood->SerializeSent());
    // 200 characters are cut to 128, which gives 14 + 128 = 142 bytes. The length in front has to
    // be the cut one, or it would announce more text than follows.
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
    // Negative and too large for 32 bits, so a score read at half its width or without its sign
    // would not match.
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
    // Numbers past the end read as zero without complaint, so the record fails only when it comes
    // to a field read with ReadByte.
    EXPECT_EQ(RaisedBy([&] { shortRecord->Deserialize(ToArray(cut)); }), "System.OverflowException");
    // Padding to the record's size gives those one-byte fields a zero to read. The table and the
    // score lie before byte 90 and keep their values.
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
    // Above 32767, so a port read as a signed 16-bit number would come out negative.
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
    // The loopback address lies in the image in network byte order; read as a little-endian
    // number, its first byte, 0x7F, ends up lowest.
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
    // TableCount is 2, yet the entry at index 511 exists and can be read. The entries the payload
    // does not reach are filled with zeros, so code walking the array has to stop at TableCount
    // itself.
    EXPECT_EQ(info->Entries->Items()[511]->ValueT0, 0);
}

TEST(LogonRecords, FailureTextsAndStatus)
{
    rt::Ref<PlazaLogonFailure> f = rt::New<PlazaLogonFailure>();
    f->Deserialize(ToArray(gs::BuildLogonFailure(-3, "bad")));
    EXPECT_EQ(f->ResultCode, -3);
    // The message keeps its full field length of 128, although the text is three characters long.
    EXPECT_EQ(f->Message->Length(), 128);

    rt::Ref<CMD_GR_UserStatus> s = rt::New<CMD_GR_UserStatus>();
    s->Deserialize(ToArray(gs::BuildUserStatus(1000, 5, 3, 2)));
    EXPECT_EQ(s->UserId, 1000u);
    EXPECT_EQ(s->TableId, 5);
    EXPECT_EQ(s->ChairId, 3);
    EXPECT_EQ(s->Status, 2);
    // The status is read with ReadByte: a payload that stops before it fails.
    rt::Ref<CMD_GR_UserStatus> cut = rt::New<CMD_GR_UserStatus>();
    // User id, table and chair use 4 + 2 + 2 = 8 bytes, which is all there is, so the status at
    // offset 8 is missing.
    EXPECT_EQ(RaisedBy([&] { cut->Deserialize(ToArray({1, 0, 0, 0, 5, 0, 3, 0})); }), "System.OverflowException");
}

TEST(LogonRecords, AnswersFromTheServersImages)
{
    gs::LogonSuccess user;
    user.faceId = 12;
    user.userId = 1000;
    // Does not fit in 32 bits, so the comparison below fails if the upper half is lost.
    user.score = 9876543210;
    user.webKey = "0123456789abcdef0123456789abcdef";
    user.nickname = "Nick";
    const Bytes image = gs::BuildLogonSuccess(user);
    rt::Ref<PlazaLogonSuccess> success = rt::New<PlazaLogonSuccess>();
    success->Deserialize(ToArray(image));
    EXPECT_EQ(success->FaceVersion, 12);
    EXPECT_EQ(success->UserId, 1000u);
    EXPECT_EQ(success->Value18, 9876543210);
    EXPECT_EQ(success->WebKey->Items()[0], '0');
    // The key is 32 characters long; checking its first and last ones shows that the field neither
    // starts nor ends a byte off.
    EXPECT_EQ(success->WebKey->Items()[31], 'f');
    // The first extension block follows the 119-byte fixed part.
    rt::Ref<LogonExtraHead> block = rt::New<LogonExtraHead>();
    // GetSize serves as the offset of the first block, so the fixed part's declared size has to
    // match what the server writes before it.
    block->Deserialize(ToArray(Bytes(image.begin() + PlazaLogonSuccess::GetSize(), image.end())));
    EXPECT_GT(block->DataSize, 0);
    EXPECT_NE(block->DataKind, 0);

    rt::Ref<CMD_GR_LogonError> error = rt::New<CMD_GR_LogonError>();
    error->Deserialize(ToArray(gs::BuildLogonError(0x5001, "closed")));
    EXPECT_EQ(error->ErrorCode, 0x5001);
    EXPECT_EQ(error->Message->Items()[0], 'c');

    rt::Ref<RoomLogonResult> result = rt::New<RoomLogonResult>();
    result->Deserialize(ToArray(gs::BuildRoomLogonResult(0xDEADBEEF)));
    // The top bit is set, so the value has to be kept unsigned.
    EXPECT_EQ(result->Value, 0xDEADBEEFu);

    // Declared 58 bytes while 60 are read; receivers pad to the declared size.
    rt::Ref<RoomStatusRecord> status = rt::New<RoomStatusRecord>();
    status->Deserialize(ToArray(gs::BuildRoomStatus(-7, 1000, 123456)));
    EXPECT_EQ(RoomStatusRecord::GetSize(), 58);
    EXPECT_EQ(status->ValueR0, -7);
    EXPECT_EQ(status->UserId, 1000u);
    EXPECT_EQ(status->ScoreBlock->Score, 123456);
}

TEST(RoomRecords, RoomAndTableMessagesFromTheServersImages)
{
    // Held through the base type: GameSystemMessage is read with the layout of CMD_GR_Message.
    rt::Ref<CMD_GR_Message> message = rt::New<GameSystemMessage>();
    message->Deserialize(ToArray(gs::BuildRoomMessage(0x1001, "bye")));
    EXPECT_EQ(message->MessageType, 0x1001);
    // The text is an array of the field's full size, 1024, whatever the message's length, so its
    // end has to be found from the content.
    EXPECT_EQ(message->Text->Length(), 1024);
    EXPECT_EQ(message->Text->Items()[2], 'e');

    rt::Ref<CMD_GF_Option> option = rt::New<CMD_GF_Option>();
    option->Deserialize(ToArray(gs::BuildFrameOption(102, true)));
    EXPECT_EQ(option->Value, 102);
    EXPECT_TRUE(option->Flag);

    rt::Ref<CMD_GR_TableStatus> table = rt::New<CMD_GR_TableStatus>();
    table->Deserialize(ToArray(gs::BuildTableStatus(300, 1, 2)));
    // 300 does not fit in one byte, so both bytes of the table id have to be read.
    EXPECT_EQ(table->TableId, 300);
    EXPECT_EQ(table->Value2, 2);
}

TEST(RoomRecords, MatchRecordsReadTheirWords)
{
    rt::Ref<MatchRecord401> r401 = rt::New<MatchRecord401>();
    r401->Deserialize(ToArray({0x01, 0x00, 0x02, 0x00, 0x03, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(r401->Value0, 1u);
    EXPECT_EQ(r401->Value1, 2u);
    // The third word, 0x8003, is widened without its sign. The 0xFF bytes behind it would show if
    // more than 16 bits were read, giving 0xFFFF8003.
    EXPECT_EQ(r401->Value2, 0x8003u);

    rt::Ref<CMD_GR_MatchResult2> r405 = rt::New<CMD_GR_MatchResult2>();
    r405->Deserialize(ToArray({0x0A, 0x00, 0x0B, 0x00, 0x0C, 0x00, 0x0D, 0x00}));
    EXPECT_EQ(r405->Value0, 0x0A);
    EXPECT_EQ(r405->Value1, 0x0Bu);
    EXPECT_EQ(r405->Value3, 0x0Cu);  // the third word goes to the fourth value
    EXPECT_EQ(r405->Value2, 0x0Du);

    // The 64-bit value takes bytes 0 to 7, where 0x80 in the last one sets its top bit. The 16-bit
    // words start at 8, so Words[3] is at 8 + 3 * 2 = 14, and the text begins at 16.
    Bytes image404(48, 0);
    image404[0] = 0x05;
    image404[7] = 0x80;
    image404[14] = 0x09;
    image404[16] = 'm';
    rt::Ref<MatchRecord404> r404 = rt::New<MatchRecord404>();
    r404->Deserialize(ToArray(image404));
    EXPECT_EQ(r404->Value, int64_t(0x8000000000000005ull));
    EXPECT_EQ(r404->Words->Items()[3], 9);
    EXPECT_EQ(r404->Text->Items()[0], 'm');

    // The two numbers are the last eight of the 328 bytes. At 324 the bytes 01 00 00 01 give
    // 0x01000001, and 0x2A at 320 is 42.
    Bytes image408(328, 0);
    image408[320] = 0x2A;
    image408[324] = 0x01;
    image408[327] = 0x01;
    rt::Ref<MatchRecord408> r408 = rt::New<MatchRecord408>();
    r408->Deserialize(ToArray(image408));
    EXPECT_EQ(r408->Value0, 42u);
    EXPECT_EQ(r408->Value1, 0x01000001u);
}

}  // namespace
