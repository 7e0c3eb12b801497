#pragma once
// Text of managed values: ToString(format) of boxed numbers and other
// objects, composite formatting over object arguments, and the number types'
// Parse/ToString. Malformed formats raise FormatException, a format item
// beyond the arguments too; parse failures FormatException or
// OverflowException; null texts ArgumentNullException.
// Threads: any attached thread.
#include <string>
#include <string_view>
#include <type_traits>

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/String.h"

namespace corlib {

// Appends the text of `value` under `format` (empty: the default text).
// False when the format does not suit the value.
bool FormatObject(rt::Object* value, std::u16string_view format, std::u16string& out);
// Composite formatting over a managed argument array (null items print empty).
rt::Ref<rt::String> FormatComposite(rt::String* format, rt::Array<rt::Ref<rt::Object>>* args);
// The text Object.ToString gives for boxes and strings, ToString() otherwise.
std::u16string TextOf(rt::Object* value);

template <class A>
rt::Ref<rt::Object> AsObject(const A& a) {
  if constexpr (rt::IsRef<A>::value) return rt::Ref<rt::Object>(rt::ToObject(a.get()));
  else if constexpr (std::is_pointer_v<A>) return rt::Ref<rt::Object>(rt::ToObject(a));
  else return rt::Ref<rt::Object>(rt::BoxValue(a));
}

}  // namespace corlib

namespace sys {

// The number types' text members: Int32 = Number<int32_t>, and so on.
template <class T>
struct Number {
  static_assert(std::is_arithmetic_v<T>);
  static rt::Ref<rt::String> ToString(T value);
  static rt::Ref<rt::String> ToString(T value, rt::Ref<rt::String> format);
  static T Parse(rt::Ref<rt::String> text);
  static bool TryParse(rt::Ref<rt::String> text, T& result);
};
using SByte = Number<int8_t>;
using Byte = Number<uint8_t>;
using Int16 = Number<int16_t>;
using UInt16 = Number<uint16_t>;
using Int32 = Number<int32_t>;
using UInt32 = Number<uint32_t>;
using Int64 = Number<int64_t>;
using UInt64 = Number<uint64_t>;
using Single = Number<float>;
using Double = Number<double>;

}  // namespace sys
