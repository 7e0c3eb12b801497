/*
 * Pins the byte layout that NetPacket reads and writes. The read tests load bytes through Over and
 * take values in order, each read starting where the last one stopped. The write tests append
 * fields to a new packet and compare the whole output of Serialize. Managed exceptions are
 * compared by class name through RaisedBy, because running out of data, having no data at all and
 * passing a null array each have their own result.
 */
#include <gtest/gtest.h>

#include "Game/Net/NetFrame.h"
#include "Tests/Game/Net/NetTestSupport.h"

using namespace net_test;

namespace {

rt::Ref<NetPacket> Over(const Bytes& bytes)
{
    rt::Ref<NetPacket> p = rt::New<NetPacket>();
    p->Deserialize(ToArray(bytes));
    return p;
}

TEST(PacketRead, NumbersAreLittleEndianAndUnsignedWhereNamed)
{
    EXPECT_EQ(Over({0xFF, 0xFF})->ReadUInt16(), 65535);
    EXPECT_EQ(Over({0xFF, 0xFF, 0xFF, 0xFF})->ReadInt32(), -1);
    EXPECT_EQ(Over({0xFF, 0xFF, 0xFF, 0xFF})->ReadUInt32(), 4294967295u);
    // The bytes all differ, so a wrong order would show, and the last one, 0x88, sets the sign bit
    // of the result.
    EXPECT_EQ(Over({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88})->ReadInt64(), int64_t(0x8807060504030201ull));
    EXPECT_TRUE(Over({0x02})->ReadBool());
    EXPECT_FALSE(Over({0x00})->ReadBool());
}

TEST(PacketRead, ShortDataKeepsZerosButReadByteFails)
{
    // A 32-bit read that finds two bytes yields just those two low bytes.
    rt::Ref<NetPacket> p = Over({0x34, 0x12});
    EXPECT_EQ(p->ReadUInt32(), 0x1234u);
    // The short read above used up both bytes, so the reads from here on find nothing and yield
    // zeros.
    EXPECT_EQ(p->ReadInt64(), 0);
    EXPECT_EQ(p->ReadUInt16(), 0);
    EXPECT_FALSE(p->ReadBool());
    EXPECT_EQ(ToBytes(p->ReadBytes(3)), (Bytes{0, 0, 0}));
    EXPECT_EQ(RaisedBy([&] { p->ReadByte(); }), "System.OverflowException");

    rt::Ref<NetPacket> partial = Over({0xAA, 0xBB});
    EXPECT_EQ(partial->ReadByte(), 0xAA);
    // ReadByte took 0xAA, which leaves one byte for a three-byte field; the other two are filled
    // with zeros.
    EXPECT_EQ(ToBytes(partial->ReadBytes(3)), (Bytes{0xBB, 0, 0}));
}

TEST(PacketRead, ReadBeforeDeserializeIsANullReference)
{
    rt::Ref<NetPacket> p = rt::New<NetPacket>();
    EXPECT_EQ(RaisedBy([&] { p->ReadUInt16(); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { p->ReadByte(); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { p->ReadBytes(2); }), "System.NullReferenceException");
}

TEST(PacketRead, TextKeepsItsZeroCharacters)
{
    // "中文" in code page 936 followed by padding.
    rt::Ref<rt::String> text = Over({0xD6, 0xD0, 0xCE, 0xC4, 0x00, 0x00})->ReadText(6);
    // The length 4 is given because a view built from the pointer alone would end at the first
    // zero character.
    EXPECT_EQ(text->View(), std::u16string_view(u"\u4E2D\u6587\0\0", 4));
}

TEST(PacketWrite, FixedFieldsAreCutOrPadded)
{
    struct Case
    {
        const char* name;
        const char* text;  // null: an absent text
        int32_t field;
        Bytes expected;
    };
    const Case cases[] = {
        {"short text padded", "ab", 4, {'a', 'b', 0, 0}},
        {"exact fit has no terminator", "abcd", 4, {'a', 'b', 'c', 'd'}},
        {"long text cut", "abcdef", 4, {'a', 'b', 'c', 'd'}},
        {"absent text", nullptr, 3, {0, 0, 0}},
        {"empty text", "", 2, {0, 0}},
        {"code page 936", "\xE4\xB8\xAD", 3, {0xD6, 0xD0, 0}},
        // Half a character would decode as another one: the cut falls before it.
        {"cut before a two-byte character", "a\xE4\xB8\xAD", 2, {'a', 0}},
        {"cut after the last whole character", "a\xE4\xB8\xAD\xE6\x96\x87", 4, {'a', 0xD6, 0xD0, 0}},
    };
    // In the last case the text encodes to five bytes, 1 + 2 + 2. After three of them one byte of
    // the field is left, too little for the next character, so it becomes padding.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rt::Ref<NetPacket> p = rt::New<NetPacket>();
        p->WriteText(c.text ? S(c.text) : nullptr, c.field);
        EXPECT_EQ(ToBytes(p->Serialize()), c.expected);
    }

    rt::Ref<NetPacket> p = rt::New<NetPacket>();
    p->WriteText(S("0123456789012345678901234567890123456789"), 33);
    EXPECT_EQ(p->Serialize()->Length(), 33);
}

TEST(PacketWrite, NumbersAndByteFields)
{
    rt::Ref<NetPacket> p = rt::New<NetPacket>();
    p->WriteByte(0x7F);
    p->WriteUInt16(0x12345);  // the low 16 bits
    p->WriteUInt32(0x0006000B);
    p->WriteInt32(-2);
    p->WriteInt64(-1);
    p->WriteBytes(ToArray({1, 2}), 3);
    // The widths add up to 1 + 2 + 4 + 4 + 8 + 3 = 22 bytes; the two-byte array is padded to its
    // field of three.
    EXPECT_EQ(ToBytes(p->Serialize()), (Bytes{0x7F, 0x45, 0x23, 0x0B, 0x00, 0x06, 0x00, 0xFE, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 0}));
    // Serialize does not reset the writer: a record serialized twice returns both copies.
    rt::Ref<NetFrameCommand> command = rt::New<NetFrameCommand>();
    command->MainCommand = 201;
    command->Serialize();
    EXPECT_EQ(ToBytes(command->Serialize()), (Bytes{0xC9, 0, 0, 0, 0xC9, 0, 0, 0}));
    // A null array raises, whereas a null text is written as zeros.
    EXPECT_EQ(RaisedBy([&] { p->WriteBytes(nullptr, 2); }), "System.NullReferenceException");
    EXPECT_EQ(rt::New<NetPacket>()->Serialize()->Length(), 0);
}

}  // namespace
