/*
 * Converts between enum values and their text using the runtime's field records. Both directions
 * go through ReadValue, which widens a member of whatever underlying size to int64_t, so that
 * values can be combined and compared in one type. Parse accepts a number or a comma-separated
 * list of names and boxes the result; ToString looks for a member of equal value and falls back to
 * decimal digits.
 */
#include "Platform/Corlib/System/EnumText.h"

#include <cstring>

#include "Platform/Corlib/Format/NumberFormat.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Corlib/Text/StringOps.h"
#include "Platform/Ravlet/Collector.h"

namespace sys {
namespace {

bool IsSigned(const rt::ClassRecord* underlying) {
  return underlying == rt::ClassOf<int8_t>() || underlying == rt::ClassOf<int16_t>() ||
         underlying == rt::ClassOf<int32_t>() || underlying == rt::ClassOf<int64_t>();
}

int64_t ReadValue(const void* address, const rt::ClassRecord* enumClass) {
  const size_t size = size_t(enumClass->valueSize);
  uint64_t bits = 0;
  std::memcpy(&bits, address, size);
  // Sign-extends narrow signed values: an int8_t holding 0xFF has bit 7 set, so the upper 56 bits
  // are filled and the result is -1. The size test comes first because a shift by 64 would be
  // undefined.
  if (IsSigned(enumClass->element) && size < 8 && (bits >> (size * 8 - 1)) & 1) bits |= ~uint64_t(0) << (size * 8);
  return int64_t(bits);
}

rt::Ref<rt::Object> BoxEnum(const rt::ClassRecord* enumClass, int64_t value) {
  return rt::Box(enumClass, &value);  // little-endian: the low bytes are the value
}

}  // namespace

rt::Ref<rt::Object> EnumText::Parse(const rt::ClassRecord* enumClass, rt::Ref<rt::String> text, bool ignoreCase) {
  if (enumClass == nullptr) corlib::ThrowArgumentNull("enumType");
  if (!text) corlib::ThrowArgumentNull("value");
  if (!enumClass->isEnum) corlib::ThrowArgument("Type provided must be an Enum.");
  const std::u16string_view t = corlib::Trim(text->View(), {}, true, true);
  if (t.empty()) corlib::ThrowArgument("Must specify valid information for parsing in the string.");
  // A leading digit or sign selects the numeric form, which is not checked against the declared
  // members.
  if ((t[0] >= u'0' && t[0] <= u'9') || t[0] == u'-' || t[0] == u'+') {
    int64_t v = 0;
    if (corlib::ParseInteger(t, INT64_MIN, INT64_MAX, &v) != corlib::ParseStatus::Ok)
      rt::ThrowFormat(rt::ClassOf<ArgumentException>(), "Requested value '%s' was not found.",
                      rt::Utf16ToUtf8(t).c_str());
    return BoxEnum(enumClass, v);
  }
  int64_t combined = 0;
  for (const corlib::Piece& piece : corlib::Split(t, u",", INT32_MAX, false)) {
    const std::u16string_view name = corlib::Trim(t.substr(size_t(piece.start), size_t(piece.length)), {}, true, true);
    const rt::FieldRecord* member = nullptr;
    for (const rt::FieldRecord* f : enumClass->fields) {
      // Instance fields and statics without storage are not members with a readable value, and
      // ReadValue would need an address.
      if (!f->IsStatic() || f->staticAddress == nullptr) continue;
      const std::u16string fieldName = rt::Utf8ToUtf16(f->name);
      if (corlib::EqualText(fieldName, name, ignoreCase ? corlib::Comparison::OrdinalIgnoreCase : corlib::Comparison::Ordinal)) {
        member = f;
        break;
      }
    }
    if (member == nullptr)
      rt::ThrowFormat(rt::ClassOf<ArgumentException>(), "Requested value '%s' was not found.",
                      rt::Utf16ToUtf8(name).c_str());
    // Names combine by bitwise OR: members worth 1 and 4 give 5, and repeating a name changes
    // nothing.
    combined |= ReadValue(member->staticAddress, enumClass);
  }
  return BoxEnum(enumClass, combined);
}

rt::Ref<rt::String> EnumText::ToString(rt::Ref<rt::Object> boxedEnum) {
  if (!boxedEnum) rt::ThrowNullReference();
  const rt::ClassRecord* k = boxedEnum->klass_;
  if (!k->isEnum) corlib::ThrowArgument("Type provided must be an Enum.");
  const int64_t value = ReadValue(rt::UnboxAddress(boxedEnum.get()), k);
  // When several members share a value, the first in field order supplies the name.
  for (const rt::FieldRecord* f : k->fields)
    if (f->IsStatic() && f->staticAddress != nullptr && ReadValue(f->staticAddress, k) == value)
      return rt::NewStringUtf8(f->name);
  std::u16string digits;
  corlib::FormatInteger(value, k->valueSize, {}, digits);
  return rt::NewString(digits);
}

}  // namespace sys
