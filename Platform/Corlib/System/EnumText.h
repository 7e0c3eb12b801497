#pragma once
// Enum.Parse and Enum.ToString over an enum's class record. The members are
// read as the class library lays them out: public static fields of the enum
// type whose static storage holds each member's value. A record without
// member fields parses numbers only and prints numbers.
// Parse: member names (case-insensitive on request, comma-separated names
// combine) or a decimal number; a name that is not a member raises
// ArgumentException, as does an empty text or a class that is not an enum.
// Threads: any attached thread.
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/String.h"

namespace sys {

struct EnumText {
  static rt::Ref<rt::Object> Parse(const rt::ClassRecord* enumClass, rt::Ref<rt::String> text, bool ignoreCase = false);
  static rt::Ref<rt::String> ToString(rt::Ref<rt::Object> boxedEnum);

  template <class E>
    requires std::is_enum_v<E>
  static E Parse(rt::Ref<rt::String> text, bool ignoreCase = false) {
    return rt::Unbox<E>(Parse(rt::ClassOf<E>(), text, ignoreCase).get());
  }
  template <class E>
    requires std::is_enum_v<E>
  static rt::Ref<rt::String> ToString(E value) {
    return ToString(rt::Ref<rt::Object>(rt::BoxValue(value)));
  }
};

}  // namespace sys
