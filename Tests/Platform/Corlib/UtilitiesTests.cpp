/*
 * Checks the managed hashing, random, GUID, conversion and math helpers against known results and
 * expected exception names. Byte arrays are built from native vectors, and boxed values exercise
 * the conversions that take an object. One test replaces the process-wide default seed source and
 * must put it back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "Platform/Corlib/Security/Md5.h"
#include "Platform/Corlib/System/Utilities.h"
#include "Tests/Platform/Corlib/ManagedTestUtil.h"

using namespace corlib_test;
using rt::Ref;
using sys::Convert;
using sys::Math;

namespace {

TEST(Md5Managed, ComputeHashOfAsciiBytes) {
  Ref<sys::MD5> md5 = sys::MD5::Create();
  Ref<sys::ByteArray> digest = md5->ComputeHash(sys::Encoding::get_ASCII()->GetBytes(S("abc")));
  ASSERT_EQ(digest->Length(), 16);
  corlib::Md5::Digest d;
  std::copy(digest->begin(), digest->end(), d.begin());
  EXPECT_EQ(corlib::Md5::Hex(d), "900150983cd24fb0d6963f7d28e17f72");
  // Offset 1 and count 3 skip the leading 'x', so the digest must equal that of "abc" above. It
  // also shows that the same object can be used for a second hash.
  EXPECT_EQ(U8(sys::BitConverter::ToString(md5->ComputeHash(corlib::NewByteArray(std::vector<uint8_t>{'x', 'a', 'b', 'c'}), 1, 3))),
            "90-01-50-98-3C-D2-4F-B0-D6-96-3F-7D-28-E1-7F-72");
  // Three bytes from offset 2 leave one, so a count of 5 runs past the end.
  EXPECT_EQ(RaisedBy([&] { md5->ComputeHash(sys::Encoding::get_ASCII()->GetBytes(S("abc")), 2, 5); }),
            "System.ArgumentOutOfRangeException");
  EXPECT_EQ(RaisedBy([] { rt::New<sys::MD5>(); }), "System.InvalidOperationException");  // abstract
}

TEST(RandomManaged, SeededSequencesRepeatAndArgumentsAreChecked) {
  Ref<sys::Random> a = rt::New<sys::Random>(2024), b = rt::New<sys::Random>(2024);
  // Two generators with one seed must agree draw for draw, not just on the first value.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a->Next(0, 52), b->Next(0, 52));
  // An unseeded generator takes its seed from this source, so c has to match d, which is seeded
  // with 77 directly.
  corlib::RandomCore::SetDefaultSeedSource([] { return int32_t(77); });
  Ref<sys::Random> c = rt::New<sys::Random>(), d = rt::New<sys::Random>(77);
  EXPECT_EQ(c->Next(), d->Next());
  // The source is static: left in place, it would give later unseeded generators the same
  // sequence.
  corlib::RandomCore::SetDefaultSeedSource(nullptr);
  EXPECT_EQ(RaisedBy([&] { a->Next(-1); }), "System.ArgumentOutOfRangeException");
  EXPECT_EQ(RaisedBy([&] { a->Next(5, 4); }), "System.ArgumentOutOfRangeException");
}

TEST(GuidValue, TextFormsAndParsing) {
  const sys::Guid g = sys::Guid::Parse(S("{00112233-4455-6677-8899-aabbccddeeff}"));
  EXPECT_EQ(U8(g.ToString()), "00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(U8(g.ToString(S("N"))), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(U8(g.ToString(S("P"))), "(00112233-4455-6677-8899-aabbccddeeff)");
  // The group 00112233 is stored lowest byte first, so byte 0 is 33 although the text begins with
  // 00.
  EXPECT_EQ(g.bytes[0], 0x33);  // the first group is a little-endian word
  EXPECT_EQ(sys::Guid::Parse(g.ToString(S("N"))), g);
  const sys::Guid n1 = sys::Guid::NewGuid(), n2 = sys::Guid::NewGuid();
  EXPECT_FALSE(n1 == n2);
  // Eight digits, a dash, four digits and a dash come first, so index 14 is the leading digit of
  // the third group, which holds the version.
  EXPECT_EQ(U8(n1.ToString())[14], '4');  // version 4
  // One text is too short, one has a 'g' among the hex digits, and the last has the right length
  // with its dashes in the wrong places.
  for (const char* bad : {"0011", "00112233-4455-6677-8899-aabbccddeefg", "0011223344-55-6677-8899-aabbccddeeff"})
    EXPECT_EQ(RaisedBy([&] { sys::Guid::Parse(S(bad)); }), "System.FormatException") << bad;
  EXPECT_EQ(RaisedBy([&] { g.ToString(S("X")); }), "System.FormatException");
}

TEST(ConvertAndMath, RoundingAndRanges) {
  struct R {
    double value;
    int32_t expected;
  } rounds[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {-0.5, 0}, {2147483647.4, 2147483647}};
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range is checked after
  // rounding: 2147483647.4 still fits, while 2147483647.5 in the table below rounds up to
  // 2147483648 and overflows.
  for (const R& r : rounds) EXPECT_EQ(Convert::ToInt32(r.value), r.expected) << r.value;
  EXPECT_EQ(Math::Round(2.5), 2.0);
  EXPECT_EQ(Math::Round(2.5, sys::MidpointRounding::AwayFromZero), 3.0);
  EXPECT_DOUBLE_EQ(Math::Round(1.2345, 2), 1.23);
  EXPECT_DOUBLE_EQ(Math::Round(0.125, 2), 0.12);  // exact half: to even
  EXPECT_EQ(Math::Max(3, 7), 7);
  // NaN wins over a number, where a plain a > b test could drop it depending on the argument
  // order.
  EXPECT_TRUE(std::isnan(Math::Max(1.0, std::nan(""))));
  EXPECT_EQ(Math::Sign(-0.0), 0);
  EXPECT_DOUBLE_EQ(Math::Log(8, 2), 3.0);

  EXPECT_EQ(Convert::ToUInt32(rt::Ref<rt::Object>(rt::BoxValue(int32_t(7)))), 7u);
  EXPECT_EQ(Convert::ToInt32(rt::Ref<rt::Object>(rt::BoxValue(2.5f))), 2);
  EXPECT_EQ(Convert::ToInt32(rt::Ref<rt::Object>(S("42"))), 42);
  // A null string converts to 0 here, whereas Int32::Parse raises on null.
  EXPECT_EQ(Convert::ToInt32(rt::Ref<rt::String>()), 0);
  EXPECT_TRUE(Convert::ToBoolean(S("  true ")));
  EXPECT_EQ(U8(Convert::ToString(int32_t(-5))), "-5");
  EXPECT_EQ(U8(Convert::ToBase64String(corlib::NewByteArray(std::vector<uint8_t>{'M', 'a'}))), "TWE=");
  // The line break between the groups is skipped, so TWFu and TWE= decode to "Man" and "Ma".
  EXPECT_EQ(U8(sys::Encoding::get_ASCII()->GetString(Convert::FromBase64String(S("TWFu\nTWE=")))), "ManMa");
  EXPECT_EQ(sys::BitConverter::ToInt32(sys::BitConverter::GetBytes(int32_t(-9)), 0), -9);

  // Some entries sit just past a limit. INT32_MIN has no positive counterpart in 32 bits, Round
  // takes at most 15 digits, and reading 4 bytes from index 2 of a 5-byte array finds only 3.
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* raised;
  } cases[] = {
      {"double too big", [] { Convert::ToInt32(2147483647.5); }, "System.OverflowException"},
      {"NaN", [] { Convert::ToInt32(std::nan("")); }, "System.OverflowException"},
      {"negative to unsigned", [] { Convert::ToUInt32(rt::Ref<rt::Object>(rt::BoxValue(int32_t(-1)))); },
       "System.OverflowException"},
      {"long to int", [] { Convert::ToInt32(int64_t(1) << 40); }, "System.OverflowException"},
      {"byte", [] { Convert::ToByte(256); }, "System.OverflowException"},
      {"bool text", [] { Convert::ToBoolean(S("yes")); }, "System.FormatException"},
      {"base64 char", [] { Convert::FromBase64String(S("TW#=")); }, "System.FormatException"},
      {"base64 length", [] { Convert::FromBase64String(S("TWF")); }, "System.FormatException"},
      {"not convertible", [] { Convert::ToInt32(rt::Ref<rt::Object>(rt::New<sys::Random>(1))); },
       "System.InvalidCastException"},
      {"abs min", [] { Math::Abs(INT32_MIN); }, "System.OverflowException"},
      {"round digits", [] { Math::Round(1.0, 16); }, "System.ArgumentOutOfRangeException"},
      {"sign NaN", [] { Math::Sign(std::nan("")); }, "System.ArithmeticException"},
      {"bytes short", [] { sys::BitConverter::ToInt32(rt::NewArray<uint8_t>(5), 2); }, "System.ArgumentException"},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedBy(c.call), c.raised) << c.name;
}

}  // namespace
