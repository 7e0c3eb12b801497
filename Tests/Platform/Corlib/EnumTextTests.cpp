/*
 * Checks the conversion between enum values and their text, which relies on the member fields in
 * the enum's class record. Two enums are registered, and the fixture fills their records with
 * static fields before a test body runs, because the names are not there otherwise. One of the
 * enums is a signed 8-bit type, which brings in negative values and combined names.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Platform/Corlib/System/EnumText.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Tests/Platform/Corlib/ManagedTestUtil.h"

namespace corlib_enum_test {

enum class Ease : int32_t { Linear = 0, ExpoOut = 5, BounceIn = 6 };
// Bad is -3, held in one byte as 0xFD, so reading it without extending the sign would give 253.
enum class Sides : int8_t { None = 0, Left = 1, Right = 2, Bad = -3 };
OLX_DECLARE_ENUM(Ease);
OLX_DECLARE_ENUM(Sides);
OLX_REGISTER_ENUM(Ease, "Ease", "Tests", "CorlibTests.dll");
OLX_REGISTER_ENUM(Sides, "Sides", "Tests", "CorlibTests.dll");

// The member fields as the class library lays them out (public static fields of the enum type).
template <class E, size_t N>
void AddMembers(const char* const (&names)[N], E (&values)[N]) {
  // ClassOf gives a const pointer to the shared record, which is changed in place here.
  auto* record = const_cast<rt::ClassRecord*>(rt::ClassOf<E>());
  // SetUp runs before each test while the record lives on, so without this return a second test in
  // the same process would append the members again.
  if (!record->fields.empty()) return;
  for (size_t i = 0; i < N; ++i) {
    auto* f = new rt::FieldRecord{};
    f->name = names[i];
    f->parent = record;
    f->typeGetter = &rt::ClassOf<E>;
    f->attributes = rt::Public | rt::kFieldStatic;
    // The record keeps the address and not a copy of the value, so the arrays passed in must
    // outlive it; the ones below are globals.
    f->staticAddress = &values[i];
    record->fields.push_back(f);
  }
}

const char* const kEaseNames[] = {"Linear", "ExpoOut", "BounceIn"};
Ease kEaseValues[] = {Ease::Linear, Ease::ExpoOut, Ease::BounceIn};
// AddMembers deduces one length N from both arrays, so a name without a matching value does not
// compile.
const char* const kSideNames[] = {"None", "Left", "Right", "Bad"};
Sides kSideValues[] = {Sides::None, Sides::Left, Sides::Right, Sides::Bad};

}  // namespace corlib_enum_test

namespace {

using namespace corlib_enum_test;
using namespace corlib_test;
using sys::EnumText;

class EnumTextTest : public testing::Test {
 protected:
  void SetUp() override {
    AddMembers(kEaseNames, kEaseValues);
    AddMembers(kSideNames, kSideValues);
  }
};

TEST_F(EnumTextTest, ParsesNamesWithoutRegardToCaseAndNumbers) {
  EXPECT_EQ(EnumText::Parse<Ease>(S("ExpoOut"), true), Ease::ExpoOut);
  // Blanks around the name are dropped, and the case differs only because the flag allows it.
  EXPECT_EQ(EnumText::Parse<Ease>(S(" expoout "), true), Ease::ExpoOut);
  EXPECT_EQ(EnumText::Parse<Ease>(S("6")), Ease::BounceIn);
  EXPECT_EQ(EnumText::Parse<Sides>(S("Left, Right")), Sides(3));  // names combine
  EXPECT_EQ(EnumText::Parse<Sides>(S("Bad")), Sides::Bad);       // negative values of a small type

  struct Case {
    const char* name;
    std::function<void()> call;
    const char* raised;
  } cases[] = {
      {"case matters without the flag", [] { EnumText::Parse<Ease>(S("expoout"), false); }, "System.ArgumentException"},
      {"unknown member", [] { EnumText::Parse<Ease>(S("Elastic"), true); }, "System.ArgumentException"},
      {"empty", [] { EnumText::Parse<Ease>(S("  ")); }, "System.ArgumentException"},
      {"null", [] { EnumText::Parse<Ease>(nullptr); }, "System.ArgumentNullException"},
      {"not an enum", [] { EnumText::Parse(rt::ClassOf<int32_t>(), S("1")); }, "System.ArgumentException"},
  };
  // Text of blanks alone counts as an invalid argument, while null has an exception class of its
  // own.
  for (const Case& c : cases) EXPECT_EQ(RaisedBy(c.call), c.raised) << c.name;
}

TEST_F(EnumTextTest, TextFormIsTheMemberNameOrTheNumber) {
  EXPECT_EQ(U8(EnumText::ToString(Ease::ExpoOut)), "ExpoOut");
  EXPECT_EQ(U8(EnumText::ToString(Sides::Bad)), "Bad");
  // 42 has no member, so the number itself is printed; the 8-bit -7 below must keep its sign in
  // the same way.
  EXPECT_EQ(U8(EnumText::ToString(Ease(42))), "42");
  EXPECT_EQ(U8(EnumText::ToString(Sides(-7))), "-7");
  // Composite formatting prints members by name unless a numeric format is asked for.
  EXPECT_EQ(U8(sys::Str::Format(S("{0} {0:D2}"), Ease::BounceIn)), "BounceIn 06");
}

}  // namespace
