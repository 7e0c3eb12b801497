#pragma once
// Equality and hash codes the way the class library's default comparers see
// them: values compare by value (boxed ones too), strings by content, other
// objects through their Equals/GetHashCode. Threads: any attached thread.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Platform/Ravlet/Class.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/Register.h"

namespace corlib {

bool ObjectEquals(rt::Object* a, rt::Object* b);  // two nulls are equal
int32_t ObjectHash(rt::Object* o);                // 0 for null

template <class T>
struct DefaultEquality {
  static bool Equal(const T& a, const T& b) {
    if constexpr (rt::IsRef<T>::value) {
      return ObjectEquals(rt::ToObject(a.get()), rt::ToObject(b.get()));
    } else if constexpr (std::is_floating_point_v<T>) {
      return a == b || (std::isnan(a) && std::isnan(b));
    } else {
      static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "keys are values, enums or references");
      return a == b;
    }
  }
  static int32_t Hash(const T& v) {
    if constexpr (rt::IsRef<T>::value) {
      return ObjectHash(rt::ToObject(v.get()));
    } else if constexpr (std::is_floating_point_v<T>) {
      if (v == 0) return 0;  // +0 and -0 are equal
      uint64_t bits = 0;
      std::memcpy(&bits, &v, sizeof v);
      return int32_t(bits ^ (bits >> 32));
    } else {
      const uint64_t bits = uint64_t(v);
      return int32_t(bits ^ (bits >> 32));
    }
  }
  static bool IsNull(const T& v) {
    if constexpr (rt::IsRef<T>::value) return v.is_null_ref();
    else return false;
  }
};

}  // namespace corlib
