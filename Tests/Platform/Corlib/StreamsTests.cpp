/*
 * Checks binary writing and reading over memory streams, stream positions and limits, and line
 * reading from text. In the round trip, writer and reader share one stream and its position, so
 * values are written, the stream is rewound, and they are read back in the same order. Failures
 * are compared by the class name of the exception raised.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Platform/Corlib/System/IO.h"
#include "Tests/Platform/Corlib/ManagedTestUtil.h"

using namespace corlib_test;
using rt::Ref;

namespace {

std::vector<uint8_t> StreamBytes(Ref<sys::ByteArray> a) { return {a->begin(), a->end()}; }

TEST(Streams, BinaryWriterAndReaderRoundTrip) {
  Ref<sys::MemoryStream> ms = rt::New<sys::MemoryStream>();
  Ref<sys::BinaryWriter> w = rt::New<sys::BinaryWriter>(ms);
  // The argument's C++ type picks the overload and so the bytes written; the casts are part of the
  // layout checked below.
  w->Write(int32_t(-2));
  w->Write(uint16_t(0xBEEF));
  w->Write(true);
  w->Write(1.5f);
  w->Write(-0.25);
  w->Write(int64_t(0x0102030405060708));
  w->Write(S("h\xC3\xA9"));  // 3 UTF-8 bytes after a one-byte length
  w->Write7BitEncodedInt(300);
  const std::vector<uint8_t> bytes = StreamBytes(ms->ToArray());
  // Little-endian layout of the first fields, then the string's length prefix.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 7),
            (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0x01}));
  // 4 + 2 + 1 + 4 + 8 + 8 = 27 bytes of numbers come before the string's length.
  EXPECT_EQ(bytes[27], 3);
  // 300 is 0x12C: the low seven bits 0x2C go first with the continuation bit set, giving 0xAC,
  // then the remaining 2.
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 2, bytes.end()), (std::vector<uint8_t>{0xAC, 0x02}));

  // The writer left the position at the end; without this the first read would raise.
  ms->set_Position(0);
  Ref<sys::BinaryReader> r = rt::New<sys::BinaryReader>(ms);
  EXPECT_EQ(r->ReadInt32(), -2);
  EXPECT_EQ(r->ReadUInt16(), 0xBEEF);
  EXPECT_TRUE(r->ReadBoolean());
  EXPECT_EQ(r->ReadSingle(), 1.5f);
  EXPECT_EQ(r->ReadDouble(), -0.25);
  EXPECT_EQ(r->ReadInt64(), 0x0102030405060708);
  EXPECT_EQ(U8(r->ReadString()), "h\xC3\xA9");
  EXPECT_EQ(r->Read7BitEncodedInt(), 300);
  // At the end, ReadByte raises but ReadBytes returns an empty array.
  EXPECT_EQ(RaisedBy([&] { r->ReadByte(); }), "System.IO.EndOfStreamException");
  EXPECT_EQ(r->ReadBytes(4)->Length(), 0);
}

TEST(Streams, ReaderErrorsOnCutAndMalformedData) {
  // A 32-bit value needs at most five groups of seven bits, so the sixth byte makes the last row's
  // data malformed rather than cut short.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<void(sys::BinaryReader*)> read;
    const char* raised;
  } cases[] = {
      {"int cut short", {1, 2, 3}, [](sys::BinaryReader* r) { r->ReadInt32(); }, "System.IO.EndOfStreamException"},
      {"string longer than data", {5, 'a', 'b'}, [](sys::BinaryReader* r) { r->ReadString(); },
       "System.IO.EndOfStreamException"},
      {"7-bit int of six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
       [](sys::BinaryReader* r) { r->Read7BitEncodedInt(); }, "System.FormatException"},
  };
  for (const Case& c : cases) {
    Ref<sys::MemoryStream> ms = rt::New<sys::MemoryStream>(corlib::NewByteArray(c.bytes), false);
    Ref<sys::BinaryReader> r = rt::New<sys::BinaryReader>(ms);
    EXPECT_EQ(RaisedBy([&] { c.read(r.get()); }), c.raised) << c.name;
  }
}

TEST(Streams, MemoryStreamPositionsGrowthAndLimits) {
  Ref<sys::MemoryStream> ms = rt::New<sys::MemoryStream>();
  Ref<sys::ByteArray> data = corlib::NewByteArray(std::vector<uint8_t>{1, 2, 3, 4});
  ms->Write(data, 1, 3);
  EXPECT_EQ(ms->get_Length(), 3);
  // 3 + 2 puts the position at 5, but the length stays 3 until the write, which makes it 6.
  ms->Seek(2, sys::SeekOrigin::Current);  // past the end: the gap reads as zeros once written
  ms->WriteByte(9);
  EXPECT_EQ(StreamBytes(ms->ToArray()), (std::vector<uint8_t>{2, 3, 4, 0, 0, 9}));
  EXPECT_EQ(ms->Seek(-2, sys::SeekOrigin::End), 4);
  EXPECT_EQ(ms->ReadByte(), 0);
  EXPECT_EQ(ms->ReadByte(), 9);
  EXPECT_EQ(ms->ReadByte(), -1);
  ms->SetLength(2);
  // The position stood at 6 and is pulled back to the new end.
  EXPECT_EQ(ms->get_Position(), 2);
  EXPECT_EQ(RaisedBy([&] { ms->Seek(-3, sys::SeekOrigin::Begin); }), "System.IO.IOException");
  // Offset 3 plus count 2 reaches 5, past the 4 bytes of data.
  EXPECT_EQ(RaisedBy([&] { ms->Write(data, 3, 2); }), "System.ArgumentException");

  // A stream over a fixed buffer cannot grow; a read-only one cannot be written.
  Ref<sys::ByteArray> fixed = rt::NewArray<uint8_t>(4);
  // The window covers bytes 1 and 2 of fixed and writes straight into that array, so a third write
  // has no room left.
  Ref<sys::MemoryStream> window = rt::New<sys::MemoryStream>(fixed, 1, 2, true);
  window->WriteByte(7);
  window->WriteByte(8);
  EXPECT_EQ(StreamBytes(fixed), (std::vector<uint8_t>{0, 7, 8, 0}));
  EXPECT_EQ(RaisedBy([&] { window->WriteByte(1); }), "System.NotSupportedException");
  Ref<sys::MemoryStream> readOnly = rt::New<sys::MemoryStream>(fixed, false);
  EXPECT_EQ(RaisedBy([&] { readOnly->WriteByte(1); }), "System.NotSupportedException");
  readOnly->Close();
  EXPECT_EQ(RaisedBy([&] { readOnly->ReadByte(); }), "System.ObjectDisposedException");
}

TEST(Streams, StringReaderLines) {
  Ref<sys::StringReader> r = rt::New<sys::StringReader>(S("one\r\ntwo\rthree\n\nlast"));
  std::vector<std::string> lines;
  // Only a null line ends the loop; the empty line between two breaks is a real result.
  for (Ref<rt::String> line = r->ReadLine(); line; line = r->ReadLine()) lines.push_back(U8(line));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "", "last"}));
  EXPECT_EQ(r->Peek(), -1);
  Ref<sys::StringReader> r2 = rt::New<sys::StringReader>(S("ab\ncd"));
  EXPECT_EQ(r2->Read(), 'a');
  // Peek leaves the character in place, so ReadToEnd still begins with b.
  EXPECT_EQ(r2->Peek(), 'b');
  EXPECT_EQ(U8(r2->ReadToEnd()), "b\ncd");
  r2->Close();
  EXPECT_EQ(RaisedBy([&] { r2->Read(); }), "System.ObjectDisposedException");
  EXPECT_EQ(RaisedBy([] { rt::New<sys::StringReader>(Ref<rt::String>()); }), "System.ArgumentNullException");
}

}  // namespace
