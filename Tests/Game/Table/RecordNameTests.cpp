// The table's records by name: each frame name on its landed record in every family, named fields
// at their wire offsets, short payloads padded to zeros, and a record written by name.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "Game/App/NetMessageRouter.h"
#include "Game/Net/TableRecordNames.h"
#include "Tests/Game/Net/NetTestSupport.h"

namespace {

namespace tn = table_names;
using net_test::Bytes;
using net_test::ToArray;
using net_test::ToBytes;

// Decodes a payload as the router hands it over: one shorter than the declared size is filled up
// with zeros, while a longer one keeps its extra bytes, which the test of table C's turn frame
// relies on.
template <class R>
rt::Ref<R> Decoded(const Bytes& payload)
{
    rt::Ref<R> record = rt::New<R>();
    record->Deserialize(NetMessageRouter::PadBytes(ToArray(payload), R::GetSize()));
    return record;
}

// Byte i of the pattern is i * 7 + 1: neighbouring fields read different values.
Bytes Pattern(size_t n)
{
    // The values wrap at 256, so byte 37 is 260 - 256 = 4. As 7 is odd, a value comes back only
    // after 256 bytes, and a field read a few bytes off its place shows up.
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    return bytes;
}

// Reads the expected number straight from the bytes, independently of the record code. It starts
// at the highest byte, so 0x34 0x12 gives 0x1234. Only a width of 8 can give a negative result;
// narrower values are filled with zeros and stay unsigned.
int64_t LittleEndian(const Bytes& bytes, int32_t offset, int32_t width)
{
    uint64_t value = 0;
    for (int32_t i = width - 1; i >= 0; --i)
        value = value << 8 | bytes[size_t(offset + i)];
    return int64_t(value);
}

// Pins the declared size of each record in the three families, where one column serves tables A
// and D together. A name that lands on the wrong record shows up as a wrong size, unless both
// records happen to be equally long.
TEST(RecordNameTests, FrameNamesSitOnTheLandedRecordsOfEachFamily)
{
    struct Case
    {
        const char* name;
        int32_t ad, b, c;
    };
    const Case cases[] = {
        {"Frame98Record", table_ad::Frame98Record::GetSize(), table_b::Frame98Record::GetSize(), table_c::Frame98Record::GetSize()},
        {"Frame99Record", table_ad::Frame99Record::GetSize(), table_b::Frame99Record::GetSize(), table_c::Frame99Record::GetSize()},
        {"Frame106Record", table_ad::Frame106Record::GetSize(), table_b::Frame106Record::GetSize(), table_c::Frame106Record::GetSize()},
        {"TableSnapshotIdle", table_ad::TableSnapshotIdle::GetSize(), table_b::TableSnapshotIdle::GetSize(),
         table_c::TableSnapshotIdle::GetSize()},
        {"TableSnapshotOpening", table_ad::TableSnapshotOpening::GetSize(), table_b::TableSnapshotOpening::GetSize(),
         table_c::TableSnapshotOpening::GetSize()},
        {"TableSnapshotPlay", table_ad::TableSnapshotPlay::GetSize(), table_b::TableSnapshotPlay::GetSize(),
         table_c::TableSnapshotPlay::GetSize()},
        {"Frame124Record", table_ad::Frame124Record::GetSize(), table_b::Frame124Record::GetSize(), table_c::Frame124Record::GetSize()},
        {"Frame104Record", table_ad::Frame104Record::GetSize(), table_b::Frame104Record::GetSize(), table_c::Frame104Record::GetSize()},
        {"Frame102Record", table_ad::Frame102Record::GetSize(), table_b::Frame102Record::GetSize(), table_c::Frame102Record::GetSize()},
        {"Frame103Record", table_ad::Frame103Record::GetSize(), table_b::Frame103Record::GetSize(), table_c::Frame103Record::GetSize()},
        {"Frame101Record", table_ad::Frame101Record::GetSize(), table_b::Frame101Record::GetSize(), table_c::Frame101Record::GetSize()},
        {"Frame112Record", table_ad::Frame112Record::GetSize(), table_b::Frame112Record::GetSize(), table_c::Frame112Record::GetSize()},
        {"Frame160Record", table_ad::Frame160Record::GetSize(), table_b::Frame160Record::GetSize(), table_c::Frame160Record::GetSize()},
        {"HandStateRecord", table_ad::HandStateRecord::GetSize(), table_b::HandStateRecord::GetSize(), table_c::HandStateRecordC::GetSize()},
        {"MeldEntryRecord", table_ad::MeldEntryRecord::GetSize(), table_b::MeldEntryRecord::GetSize(), table_c::MeldEntryRecord::GetSize()},
    };
    // Rows follow the order of the cases above and columns are A/D, B and C. The assertion below
    // catches a missing row but not two swapped ones, so a new record needs its row at the same
    // position in both lists.
    const int32_t expected[][3] = {{68, 47, 70},   {39, 18, 39},   {190, 443, 192}, {10, 10, 10}, {103, 108, 110},
                                   {357, 854, 364}, {36, 38, 38},  {10, 10, 11},    {36, 36, 38}, {33, 33, 35},
                                   {3, 3, 3},       {5, 5, 5},     {3, 8, 3},       {29, 29, 31}, {6, 6, 6}};
    static_assert(std::size(cases) == std::size(expected));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(cases[i].ad, expected[i][0]) << cases[i].name;
        EXPECT_EQ(cases[i].b, expected[i][1]) << cases[i].name;
        EXPECT_EQ(cases[i].c, expected[i][2]) << cases[i].name;
    }
    // These records are checked for one family each, so they stand outside the table.
    EXPECT_EQ(table_b::Frame105Record::GetSize(), 64);
    EXPECT_EQ(table_c::Frame130Record::GetSize(), 3);
    EXPECT_EQ(table_c::AutoPlayRecord::GetSize(), 3);
    EXPECT_EQ(table_ad::PlayCardRecord::GetSize(), 1);
}

TEST(RecordNameTests, NamedFieldsSitAtTheirWireOffsets)
{
    // These offsets are fixed numbers checked at compile time. A meld entry takes 6 bytes and the
    // list starts at 166, so entry 23 sits at 166 + 23 * 6 = 304.
    static_assert(tn::Offset<table_ad::TableSnapshotPlay, "currentCard">() == 16);
    static_assert(tn::Offset<table_ad::TableSnapshotPlay, "remainingCards">() == 162);
    static_assert(tn::Offset<table_ad::TableSnapshotPlay, "melds">(23) == 304);
    static_assert(tn::Offset<table_b::TableSnapshotPlay, "remainingCards">() == 342);

    // A/D's play snapshot read from a pattern: every named number is the bytes at its offset.
    const Bytes bytes = Pattern(357);
    // The pattern has exactly the declared 357 bytes, so nothing is padded and each field is
    // filled from it.
    auto play = Decoded<table_ad::TableSnapshotPlay>(bytes);
    using P = table_ad::TableSnapshotPlay;
    struct Case
    {
        const char* name;
        int64_t read;
        int32_t offset;
        int32_t width;
    };
    // Where the offset comes from tn::Offset, a case only proves that reading and offset agree
    // with each other. The cases with literal numbers tie the layout to the wire. The hand state
    // is the last 29 bytes, so its claimed card is byte 356.
    const Case cases[] = {
        {"roundValue", tn::Get<"roundValue">(play), tn::Offset<P, "roundValue">(), 8},
        {"bankerSeat", tn::Get<"bankerSeat">(play), tn::Offset<P, "bankerSeat">(), 2},
        {"actingSeat", tn::Get<"actingSeat">(play), tn::Offset<P, "actingSeat">(), 2},
        {"pendingCard", tn::Get<"pendingCard">(play), tn::Offset<P, "pendingCard">(), 1},
        {"actionFlags", tn::Get<"actionFlags">(play), tn::Offset<P, "actionFlags">(), 1},
        {"currentCardSeat", tn::Get<"currentCardSeat">(play), tn::Offset<P, "currentCardSeat">(), 2},
        {"currentCard", tn::Get<"currentCard">(play), 16, 1},
        {"remainingCards", tn::Get<"remainingCards">(play), 162, 1},
        {"melds[23].kind", tn::Get<"kind">(tn::Block<"melds">(play, 23)), 304, 1},
        {"melds[23].card", tn::Get<"card">(tn::Block<"melds">(play, 23)), 305, 1},
        {"melds[23].flaggedCount", tn::Get<"flaggedCount">(tn::Block<"melds">(play, 23)), 309, 1},
        {"melds[0].kind", tn::Get<"kind">(tn::Block<"melds">(play, 0)), 166, 1},
        {"handState.numberA", tn::Get<"numberA">(tn::Block<"handState">(play)), 357 - 3, 1},
        {"handState.claimedCard", tn::Get<"claimedCard">(tn::Block<"handState">(play)), 357 - 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read, LittleEndian(bytes, c.offset, c.width)) << c.name;
    // Byte fields are compared as whole ranges: the own hand is the 36 bytes from 123 to 158.
    EXPECT_EQ(ToBytes(tn::Bytes<"ownHand">(play)), Bytes(bytes.begin() + 123, bytes.begin() + 159));
    // The hand state starts at 357 - 29 = 328. After 2 loose cards and 8 meld kinds its meld
    // values start at 338.
    EXPECT_EQ(ToBytes(tn::Bytes<"meldValues">(tn::Block<"handState">(play))), Bytes(bytes.begin() + 338, bytes.begin() + 346));

    const Bytes bytesB = Pattern(854);
    auto playB = Decoded<table_b::TableSnapshotPlay>(bytesB);
    EXPECT_EQ(tn::Get<"remainingCards">(playB), LittleEndian(bytesB, 342, 1));
    EXPECT_EQ(ToBytes(tn::Bytes<"finishedMarks">(playB)), Bytes(bytesB.begin() + 782, bytesB.begin() + 790));

    // The 24 melds are numbered 0 to 23, so 24 is the first index refused.
    EXPECT_EQ(net_test::RaisedBy([&] { tn::Block<"melds">(play, 24); }), "System.IndexOutOfRangeException");
    // A/D's result refuses seat 3, while B's result further down takes seats 0 to 7. The empty
    // payload is padded to full size, so it is the index that raises and not missing data.
    EXPECT_EQ(net_test::RaisedBy([&] { tn::Get<"seatScores">(Decoded<table_ad::Frame106Record>({}), 3); }),
              "System.IndexOutOfRangeException");
}

TEST(RecordNameTests, TableCsTurnFrameReadsItsFlagOnlyPastTheDeclaredSize)
{
    // The flag's byte lies past the 38 declared bytes, so a full payload leaves it false.
    const Bytes full(38, 0xFF);
    auto turn = Decoded<table_c::Frame124Record>(full);
    EXPECT_EQ(tn::Get<"auxFlag">(turn), 0);
    // Seats are unsigned 16-bit numbers: two 0xFF bytes read as 0xFFFF and not as -1.
    EXPECT_EQ(tn::Get<"nextSeat">(turn), 0xFFFF);
    EXPECT_EQ(ToBytes(tn::Bytes<"wildCards">(tn::Block<"handState">(turn))), Bytes(2, 0xFF));
    Bytes longer(39, 0xFF);
    // The 39th byte survives the padding step and reaches the flag. It is 0xFF but reads as 1,
    // because a boolean keeps only whether the byte was non-zero.
    EXPECT_EQ(tn::Get<"auxFlag">(Decoded<table_c::Frame124Record>(longer)), 1);
    // Table B's turn frame carries its two flags before the hand state.
    Bytes b(38, 0);
    // The hand state fills the last 29 of the 38 bytes and so starts at byte 9. Byte 8 is the flag
    // just before it, and a shift by one byte would fail the checks below.
    b[8] = 1;
    b[9] = 3;  // handState.looseCards[0]
    auto turnB = Decoded<table_b::Frame124Record>(b);
    EXPECT_EQ(tn::Get<"startsPlay">(turnB), 0);
    EXPECT_EQ(tn::Get<"claimOffered">(turnB), 1);
    EXPECT_EQ(ToBytes(tn::Bytes<"looseCards">(tn::Block<"handState">(turnB))), (Bytes{3, 0}));
}

// Every record decoded from half its bytes writes back that half and zeros after it (the bytes
// are 1 so that booleans write back as they were read).
template <class... R>
void CheckPaddedHalves()
{
    (
        [] {
            rt::Ref<R> probe = rt::New<R>();
            // The expected length comes from the fields and not from GetSize, since the two need
            // not agree: table C's turn frame has a flag beyond its declared bytes.
            const int32_t fieldBytes = TableLayoutBytes(probe->Layout());
            // The division rounds down: a record of 3 bytes gets 1 byte of payload, and a record
            // of 1 byte gets none and must read as all zeros.
            const size_t half = size_t(R::GetSize() / 2);
            Bytes payload(half, 0x01);
            auto record = Decoded<R>(payload);
            Bytes expected(size_t(fieldBytes), 0);
            // For a record of 68 bytes this expects 34 ones followed by zeros.
            std::fill(expected.begin(), expected.begin() + long(half), 0x01);
            EXPECT_EQ(ToBytes(record->Serialize()), expected) << typeid(R).name();
        }(),
        ...);
}

TEST(RecordNameTests, ShortPayloadsReadAsZerosPastTheirEnd)
{
// Each entry expands to a comma and a name, which is why TableBlock29 stands first by hand. A
// record added to the field list is covered here without a further change.
#define OLX_TABLE_RECORD_TYPE(Name, ...) , Name
    CheckPaddedHalves<TableBlock29 OLX_TABLE_FIELD_NAMES(OLX_TABLE_RECORD_TYPE)>();
#undef OLX_TABLE_RECORD_TYPE
    // An empty payload reads as all zeros by name too.
    auto empty = Decoded<table_ad::Frame98Record>({});
    EXPECT_EQ(tn::Get<"roundValue">(empty), 0);
    EXPECT_EQ(tn::Get<"claimedCard">(tn::Block<"handState">(empty)), 0);
    EXPECT_EQ(ToBytes(tn::Bytes<"cards">(empty)), Bytes(26, 0));
}

// Fills B's result through the names, then checks the written bytes at their offsets, and only
// then decodes them again. The middle step matters: a mistake made alike in writing and reading
// would pass a plain round trip.
TEST(RecordNameTests, TableBsResultWrittenByNameReadsBackTheSame)
{
    using R = table_b::Frame106Record;
    rt::Ref<R> written = rt::New<R>();
    tn::Set<"resultCardA">(written, 0x23);
    tn::Set<"sourceSeat">(written, 6);
    for (int32_t seat = 0; seat < 8; ++seat)
    {
        // The scores are negative and differ by seat, so a lost sign or a wrong stride shows: seat
        // 3 gets -3007 and seat 7 gets -7007. The points of seat 7 are 17 + 35 = 52.
        tn::Set<"seatScores">(written, -1000 * seat - 7, seat);
        tn::Set<"seatPoints">(written, 17 + 5 * seat, seat);
    }
    for (int32_t i = 0; i < 288; ++i)
        (*tn::Bytes<"seatHands">(written))[i] = uint8_t(i % 45);
    tn::Set<"resultCardB">(written, 0x15);
    // This amount does not fit in 32 bits, so it comes back whole only if all 8 bytes are carried.
    tn::Set<"footerAmount">(written, 123456789012LL);
    tn::Set<"noVoice">(written, 9);  // any non-zero value is true
    tn::Set<"winnerSeat">(written, 0xFFFF);
    // The block is the record's own nested part and not a copy: what is set through it has to
    // appear in the serialized image of the outer record.
    auto hand = tn::Block<"handState">(written);
    tn::Set<"numberA">(hand, 4);
    tn::Set<"claimedCard">(hand, 22);
    (*tn::Bytes<"meldKinds">(hand))[7] = 64;

    const Bytes image = ToBytes(written->Serialize());
    // An ASSERT, because the lines below index into the image and must not run on one that is too
    // short.
    ASSERT_EQ(image.size(), 443u);
    EXPECT_EQ(LittleEndian(image, tn::Offset<R, "winnerSeat">(), 2), 0xFFFF);
    EXPECT_EQ(LittleEndian(image, tn::Offset<R, "seatScores">(7), 8), -7007);
    // The 9 set above is written as 1, so the image holds the normal form of a boolean and can be
    // compared byte for byte after decoding.
    EXPECT_EQ(image[size_t(tn::Offset<R, "noVoice">())], 1);

    auto read = Decoded<R>(image);
    // Comparing the whole image also covers the fields that were never set and have no check of
    // their own.
    EXPECT_EQ(ToBytes(read->Serialize()), image);
    EXPECT_EQ(tn::Get<"seatScores">(read, 3), -3007);
    EXPECT_EQ(tn::Get<"seatPoints">(read, 7), 52);
    EXPECT_EQ(tn::Get<"footerAmount">(read), 123456789012LL);
    EXPECT_EQ(tn::Get<"noVoice">(read), 1);
    EXPECT_EQ(tn::Get<"claimedCard">(tn::Block<"handState">(read)), 22);
    // Reading 64 here shows that the array handed out by tn::Bytes was written in place. The
    // comparison of the seat hands alone could not tell, as two untouched arrays would be equal as
    // well.
    EXPECT_EQ((*tn::Bytes<"meldKinds">(tn::Block<"handState">(read)))[7], 64);
    EXPECT_EQ(ToBytes(tn::Bytes<"seatHands">(read)), ToBytes(tn::Bytes<"seatHands">(written)));
}

TEST(RecordNameTests, ValuesAreCutToTheFieldsWidthWhenSet)
{
    rt::Ref<table_ad::Frame104Record> frame = rt::New<table_ad::Frame104Record>();
    struct Case
    {
        int64_t value;
        int64_t seat, card;
    };
    // The seat keeps the low 16 bits and the card the low 8, without an exception: 0x123 fits the
    // seat but leaves 0x23 in the card, and -1 becomes all ones in both.
    const Case cases[] = {{0x1FFFF, 0xFFFF, 0xFF}, {-1, 0xFFFF, 0xFF}, {0x123, 0x123, 0x23}};
    for (const Case& c : cases)
    {
        // One frame serves all cases, so each set must replace the old value completely: 0x123
        // after 0xFFFF shows that no bits stay behind.
        tn::Set<"seat">(frame, c.value);
        tn::Set<"card">(frame, c.value);
        EXPECT_EQ(tn::Get<"seat">(frame), c.seat);
        EXPECT_EQ(tn::Get<"card">(frame), c.card);
    }
}

}  // namespace
