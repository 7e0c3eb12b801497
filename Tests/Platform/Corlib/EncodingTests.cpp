/*
 * Checks that encodings turn managed strings into byte arrays and back, with exact bytes for code
 * page 936, ASCII, UTF-8 and both UTF-16 byte orders. Text or bytes that cannot be converted
 * become question marks, while bad arguments raise managed exceptions, which RaisedBy reports by
 * class name.
 */
#include "Platform/Corlib/System/Encoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Tests/Platform/Corlib/ManagedTestUtil.h"

using namespace corlib_test;
using sys::Encoding;

namespace {

std::vector<uint8_t> Vec(rt::Ref<sys::ByteArray> a) { return {a->begin(), a->end()}; }

TEST(Encoding, CodePage936RoundTripsThroughManagedArrays) {
  rt::Ref<Encoding> gbk = Encoding::GetEncoding(936);
  ASSERT_TRUE(gbk);
  EXPECT_EQ(gbk->get_CodePage(), 936);
  EXPECT_EQ(Encoding::GetEncoding(S("GB2312")).get(), gbk.get());  // one shared instance
  rt::Ref<rt::String> text = rt::NewString(u"\u4E2D\u6587");
  rt::Ref<sys::ByteArray> bytes = gbk->GetBytes(text);
  EXPECT_EQ(Vec(bytes), (std::vector<uint8_t>{0xD6, 0xD0, 0xCE, 0xC4}));
  EXPECT_TRUE(rt::StringEquals(gbk->GetString(bytes).get(), text.get()));
  // Invalid bytes decode to '?', never a crash.
  rt::Ref<sys::ByteArray> bad = corlib::NewByteArray(std::vector<uint8_t>{'a', 0xFF, 0xD6});
  // 0xFF starts no character, and 0xD6 is a first byte whose second is missing at the end of the
  // array; each yields one question mark.
  EXPECT_EQ(U8(gbk->GetString(bad)), "a??");
}

TEST(Encoding, AsciiWritesQuestionMarks) {
  rt::Ref<Encoding> ascii = Encoding::get_ASCII();
  EXPECT_EQ(Vec(ascii->GetBytes(rt::NewString(u"p\u00E4ss\u4E2D"))), (std::vector<uint8_t>{'p', '?', 's', 's', '?'}));
  EXPECT_EQ(ascii->get_CodePage(), 20127);
  EXPECT_EQ(U8(ascii->get_WebName()), "us-ascii");
}

TEST(Encoding, RangesPreamblesAndErrors) {
  rt::Ref<Encoding> utf8 = Encoding::get_UTF8();
  rt::Ref<sys::ByteArray> bytes = utf8->GetBytes(S("h\xC3\xA9llo"));
  // The accented letter takes two bytes, so five characters make six, and the range (1, 2) below
  // is exactly that letter.
  EXPECT_EQ(bytes->Length(), 6);
  EXPECT_EQ(U8(utf8->GetString(bytes, 1, 2)), "\xC3\xA9");
  EXPECT_EQ(Vec(utf8->GetPreamble()), (std::vector<uint8_t>{0xEF, 0xBB, 0xBF}));
  // The shared UTF-8 instance has a byte order mark as its preamble, while one built with default
  // arguments has none.
  EXPECT_EQ(rt::New<sys::UTF8Encoding>()->GetPreamble()->Length(), 0);
  EXPECT_EQ(Vec(Encoding::get_Unicode()->GetBytes(S("A"))), (std::vector<uint8_t>{0x41, 0}));
  EXPECT_EQ(Vec(Encoding::get_BigEndianUnicode()->GetBytes(S("A"))), (std::vector<uint8_t>{0, 0x41}));

  rt::Ref<sys::ByteArray> target = rt::NewArray<uint8_t>(4);
  // Takes two characters from index 1 and writes them from byte 2 on. The result counts the bytes
  // written, and the bytes before them stay zero.
  EXPECT_EQ(utf8->GetBytes(S("xyz"), 1, 2, target, 2), 2);
  EXPECT_EQ(Vec(target), (std::vector<uint8_t>{0, 0, 'y', 'z'}));

  struct Case {
    const char* name;
    std::function<void()> call;
    const char* raised;
  } cases[] = {
      {"range past end", [&] { utf8->GetString(bytes, 4, 3); }, "System.ArgumentOutOfRangeException"},
      {"negative index", [&] { utf8->GetString(bytes, -1, 1); }, "System.ArgumentOutOfRangeException"},
      {"null bytes", [&] { utf8->GetString(nullptr); }, "System.ArgumentNullException"},
      {"null string", [&] { utf8->GetBytes(rt::Ref<rt::String>()); }, "System.ArgumentNullException"},
      {"unknown name", [] { Encoding::GetEncoding(S("klingon")); }, "System.ArgumentException"},
      {"unknown number", [] { Encoding::GetEncoding(1252); }, "System.NotSupportedException"},
      {"target too small", [&] { utf8->GetBytes(S("abcd"), 0, 4, target, 2); }, "System.ArgumentException"},
  };
  // Names must match exactly, so a subclass such as ArgumentNullException does not pass for
  // ArgumentException. In the last case only two of the four bytes would fit behind index 2.
  for (const Case& c : cases) EXPECT_EQ(RaisedBy(c.call), c.raised) << c.name;
}

}  // namespace
