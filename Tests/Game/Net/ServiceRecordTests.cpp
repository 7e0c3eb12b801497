// Account, prop, gift and table-frame records, byte for byte.
#include <gtest/gtest.h>

#include <numeric>

#include "Game/Net/AccountRecords.h"
#include "Game/Net/PropRecords.h"
#include "Game/Net/TableRecords.h"
#include "Tests/Game/Net/NetTestSupport.h"

using namespace net_test;

namespace {

// 0, 1, 2, ... as the payload, so every field shows where it was read from.
rt::Ref<ByteArray> Counting(int32_t n)
{
    // A byte's value equals its index, so an expected value in a test reads directly as an offset.
    // This holds for the first 256 bytes; after that uint8_t wraps to 0.
    Bytes bytes(static_cast<size_t>(n), 0);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    return ToArray(bytes);
}

// Expected bytes are written out by hand instead of being read back through the same classes, so a
// field that moves or changes width fails here even if reading and writing still agree with each
// other.
TEST(ServiceRecords, RequestsSerializeAtTheirOffsets)
{
    rt::Ref<GiftSendRequest> gift = rt::New<GiftSendRequest>();
    gift->GiftId = 7;
    gift->ToUser = 1000;
    gift->FromUser = 5;
    // FromUser goes out before ToUser, whatever order they are set in. Numbers are little-endian:
    // 1000 is 0x03E8, so ToUser becomes E8 03 00 00, and GiftId takes only two bytes. The leading
    // 01 and the closing 01 00 belong to fields the test leaves alone.
    EXPECT_EQ(ToBytes(gift->Serialize()), (Bytes{0x01, 0x05, 0, 0, 0, 0xE8, 0x03, 0, 0, 0x07, 0x00, 0x01, 0x00}));

    rt::Ref<MailOperateRequest> mail = rt::New<MailOperateRequest>();
    mail->ValueE0 = -1;
    mail->UserId = 1000;
    mail->ValueE1 = 2;
    mail->Operation = 0x01020304;
    // Operation fills bytes 12 to 15 of the 16. Its four bytes all differ, so a wrong byte order
    // could not pass unnoticed.
    const Bytes m = ToBytes(mail->Serialize());
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ(Bytes(m.begin() + 12, m.end()), (Bytes{4, 3, 2, 1}));

    rt::Ref<TableRequestC4> c4 = rt::New<TableRequestC4>();
    // Number slots differ in width: slot 0 takes two bytes (513 is 0x0201, sent as 01 02) and slot
    // 1 takes one, three bytes in all.
    c4->SetNumber(0, 513);
    c4->SetNumber(1, 7);
    EXPECT_EQ(ToBytes(c4->Serialize()), (Bytes{0x01, 0x02, 0x07}));

    // Unset byte fields go out as zeros, at their full width.
    EXPECT_EQ(ToBytes(rt::New<ModifyIndividualRequest>()->Serialize()).size(), 205u);
    EXPECT_EQ(ToBytes(rt::New<ModifyPasswordRequest>()->Serialize()).size(), 154u);
    EXPECT_EQ(ToBytes(rt::New<BankOperateRequest>()->Serialize()).size(), 50u);
}

TEST(ServiceRecords, PropListsAlwaysHoldEightEntries)
{
    rt::Ref<CMD_USER_PROP_BOX> box = rt::New<CMD_USER_PROP_BOX>();
    // The payload ends before the first entry, yet all eight entries exist and read as zero. Count
    // keeps the 3 that was sent, so it says nothing about how many entries really arrived.
    box->Deserialize(ToArray({3}));  // the count alone
    EXPECT_EQ(box->Count, 3);
    ASSERT_EQ(box->Entries->Length(), 8);
    for (rt::Ref<PropBoxEntry> e : *box->Entries)
    {
        EXPECT_EQ(e->Id, 0);
        EXPECT_EQ(e->Value, 0);
    }
    box = rt::New<CMD_USER_PROP_BOX>();
    // 25 is the full size: one count byte and eight entries of three bytes, a two-byte Id followed
    // by a one-byte Value.
    box->Deserialize(Counting(25));
    EXPECT_EQ((*box->Entries)[7]->Id, 22 | (23 << 8));  // entry 7 at 1 + 7 * 3
    EXPECT_EQ((*box->Entries)[7]->Value, 24);
}

// Both values lie just past a 32-bit limit, so a field narrowed to 32 bits would come out negative
// or zero.
TEST(ServiceRecords, ReceivedRecordsKeepLargeAndShortValues)
{
    rt::Ref<CMD_GP_UserScore> score = rt::New<CMD_GP_UserScore>();
    Bytes bytes(28, 0);
    bytes[0] = 0x00, bytes[1] = 0x00, bytes[2] = 0x00, bytes[3] = 0x80;  // 2^31 in P0
    // P1 starts at byte 8, so byte 12 is its fifth byte and counts in units of 2^32.
    bytes[12] = 0x01;                                                    // 2^32 in P1
    score->Deserialize(ToArray(bytes));
    EXPECT_EQ(score->ValueP0, 2147483648LL);
    EXPECT_EQ(score->ValueP1, 4294967296LL);

    // The personal-data answer: one byte is the result alone; two bytes decode the whole record.
    rt::Ref<CMD_GP_ModifyIndividualResult> one = rt::New<CMD_GP_ModifyIndividualResult>();
    // With the result alone Message stays null, so code that shows the text must test for null
    // first.
    one->Deserialize(ToArray({5}));
    EXPECT_EQ(one->Result, 5);
    EXPECT_TRUE(one->Message.is_null_ref());
    rt::Ref<CMD_GP_ModifyIndividualResult> two = rt::New<CMD_GP_ModifyIndividualResult>();
    two->Deserialize(ToArray({5, 'x'}));
    ASSERT_FALSE(two->Message.is_null_ref());
    // Message gets its full 260 bytes although one arrived; the rest are zeros.
    EXPECT_EQ(two->Message->Length(), 260);
    EXPECT_EQ((*two->Message)[0], 'x');
    EXPECT_EQ((*two->Message)[1], 0);
}

// Each record is filled with a known pattern, its last entry is checked against the raw bytes, and
// the whole is written back. Checking the last entry catches a wrong entry size as well as a wrong
// start, since the error grows with each entry.
TEST(TableRecords, NestedBlocksAreCutAtTheirOffsets)
{
    struct Case
    {
        const char* name;
        rt::Ref<TableFrameRecord> record;
        int32_t size;
        int32_t firstEntryBlock;  // index in Blocks of entry 0
        int32_t entries;
        int32_t entriesAt;
    };
    const Case cases[] = {
        {"AD7", rt::New<TableRecordAD7>(), 357, 0, 24, 166},
        {"C7", rt::New<TableRecordC7>(), 364, 0, 24, 166},
        {"B7", rt::New<TableRecordB7>(), 854, 0, 64, 351},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.record->Size(), c.size);
        Bytes bytes(size_t(c.size));
        // Because 7 is odd, any 256 bytes in a row are all different, so a field read a few bytes
        // off gives another value.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + 1);
        c.record->Deserialize(ToArray(bytes));
        const int32_t last = c.entries - 1;
        rt::Ref<TableFrameRecord> entry = c.record->BlockAt(c.firstEntryBlock + last);
        // Entries are 6 bytes long. For B7 the last one is number 63, at 351 + 63 * 6 = 729.
        const size_t at = size_t(c.entriesAt + last * 6);
        EXPECT_EQ(entry->Number(0), bytes[at]);
        // Number 3 is the entry's only two-byte value, low byte first, which is why number 4 sits
        // at offset 5 and not 4.
        EXPECT_EQ(entry->Number(3), bytes[at + 3] | (bytes[at + 4] << 8));
        EXPECT_EQ(entry->Number(4), bytes[at + 5]);
        // Re-encoding gives the same bytes back.
        EXPECT_EQ(ToBytes(c.record->Serialize()), bytes);
    }
    // AD7's entry 23 sits on bytes 304 to 309.
    EXPECT_EQ(166 + 23 * 6, 304);

    // B7's eight 64-bit values close the record at 790 to 853.
    rt::Ref<TableRecordB7> b7 = rt::New<TableRecordB7>();
    Bytes bytes(854, 0);
    bytes[790] = 0x11;
    bytes[853] = 0x80;
    b7->Deserialize(ToArray(bytes));
    // The eight values are counted back from the end, so the check does not depend on how many
    // numbers come before them.
    const int32_t numbers = b7->Numbers->Length();
    EXPECT_EQ(b7->Number(numbers - 8), 0x11);
    // Byte 853 is the top byte of the last value, so 0x80 sets the sign bit. The cast compares the
    // bits rather than a negative number.
    EXPECT_EQ(uint64_t(b7->Number(numbers - 1)), 0x8000000000000000ull);
}

TEST(TableRecords, TheShortDeclaredRecordReadsItsLastFlagAsFalse)
{
    // C4 declares 38 bytes though its fields take 39: a padded 38-byte payload ends without the flag.
    rt::Ref<TableRecordC4> c4 = rt::New<TableRecordC4>();
    EXPECT_EQ(TableRecordC4::GetSize(), 38);
    c4->Deserialize(ToArray(Bytes(38, 0xFF)));
    EXPECT_EQ(c4->Number(c4->Numbers->Length() - 1), 0);
    c4->Deserialize(ToArray(Bytes(39, 0xFF)));
    // The 39th byte is 0xFF but reads as 1: a flag is reduced to 0 or 1, not passed on as the raw
    // byte.
    EXPECT_EQ(c4->Number(c4->Numbers->Length() - 1), 1);
}

TEST(TableRecords, FrameInfoRequestCarriesDeviceAndDigest)
{
    rt::Ref<GameFrameInfoRequest> r = rt::New<GameFrameInfoRequest>();
    r->Value0 = 1;
    r->DeviceId = S("dev");
    r->Digest = S("0123456789abcdef0123456789abcdef");
    const Bytes b = ToBytes(r->Serialize());
    // One byte for Value0 and two text fields of 33 bytes make 67. DeviceId starts at 1 and Digest
    // at 34; the 32 digest characters end at byte 65, leaving byte 66 as the closing zero.
    ASSERT_EQ(b.size(), 67u);
    EXPECT_EQ(b[1], 'd');
    EXPECT_EQ(b[34], '0');
    EXPECT_EQ(b[66], 0);
}

}  // namespace
