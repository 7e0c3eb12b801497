/*
 * Declares the helper types that managed code uses for hashing, random numbers, identifiers,
 * arithmetic and conversion. Hashing and random numbers are collected objects that carry state
 * from call to call; the identifier is a plain 16-byte value, and the rest are structs used purely
 * as holders of static functions. One-line forwards to the C++ library or to a core object stay
 * inline, while whatever must check its input or raise an exception is mostly defined out of line.
 */
#pragma once
// Small value and utility classes of the class library: MD5, Random, Guid,
// Convert, Math and BitConverter. Conversions raise OverflowException for
// values out of the target's range and FormatException for bad text; Math
// rounds halves to even unless told otherwise.
// Threads: any attached thread; a Random or MD5 object by one at a time.
#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/Corlib/Math/RandomCore.h"
#include "Platform/Corlib/Security/Md5.h"
#include "Platform/Corlib/System/Encoding.h"
#include "Platform/Corlib/System/Format.h"

namespace sys {

// Splits the work in two: ComputeHash checks the range and records the result, and a subclass
// supplies only the algorithm through Digest. A new hash needs to override just that.
class HashAlgorithm : public rt::Object {
  OLX_CLASS(HashAlgorithm, rt::Object)
 public:
  // The digest of the latest ComputeHash call, replaced by each new one. get_Hash returns this
  // very array, so writes through it are seen by later readers.
  rt::Ref<ByteArray> hash_;
  virtual rt::Ref<ByteArray> ComputeHash(rt::Ref<ByteArray> buffer);
  virtual rt::Ref<ByteArray> ComputeHash(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count);
  rt::Ref<ByteArray> get_Hash() { return hash_; }
  void Clear() {}

 protected:
  // Must return a non-null array, since ComputeHash reads its items at once. The pointer leads
  // into the caller's buffer and covers count bytes.
  virtual rt::Ref<ByteArray> Digest(const uint8_t* bytes, size_t count) = 0;
};

class MD5 : public HashAlgorithm {
  OLX_CLASS(MD5, HashAlgorithm)
 public:
  static rt::Ref<MD5> Create();

 protected:
  rt::Ref<ByteArray> Digest(const uint8_t* bytes, size_t count) override;
};

class MD5CryptoServiceProvider : public MD5 {
  OLX_CLASS(MD5CryptoServiceProvider, MD5)
};

class Random : public rt::Object {
  OLX_CLASS(Random, rt::Object)
 public:
  corlib::RandomCore core_;

  // Draws a seed and goes through the seeded form, so both ways of construction set up core_
  // alike.
  void ctor() { ctor(corlib::RandomCore::DefaultSeed()); }
  void ctor(int32_t seed) { core_.Seed(seed); }
  int32_t Next() { return core_.Next(); }
  int32_t Next(int32_t maxValue);
  int32_t Next(int32_t minValue, int32_t maxValue);
  double NextDouble() { return core_.NextDouble(); }
  void NextBytes(rt::Ref<ByteArray> buffer);
};

struct Guid {
  static const rt::ClassRecord* StaticClass();
  // The first three groups are stored low byte first, so the text 03020100-... begins with bytes
  // 00 01 02 03.
  uint8_t bytes[16];  // the class library's ToByteArray order

  static Guid NewGuid();
  static Guid Empty() { return {}; }
  static Guid Parse(rt::Ref<rt::String> text);  // "D", "N", "B" and "P" forms
  rt::Ref<rt::String> ToString() const { return ToString(nullptr); }
  rt::Ref<rt::String> ToString(rt::Ref<rt::String> format) const;  // D (default), N, B, P
  rt::Ref<ByteArray> ToByteArray() const;
  // Sixteen plain bytes leave no padding, so memcmp compares the whole value.
  friend bool operator==(const Guid& a, const Guid& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }
};

// A cast integer can hold other values, so Math::Round checks the mode before using it.
enum class MidpointRounding : int32_t { ToEven = 0, AwayFromZero = 1 };

struct Math {
  static double Round(double value) { return std::nearbyint(value); }  // halves to even
  static double Round(double value, MidpointRounding mode);
  static double Round(double value, int32_t digits, MidpointRounding mode = MidpointRounding::ToEven);
  static int32_t Abs(int32_t value);
  static int64_t Abs(int64_t value);
  static double Abs(double value) { return std::fabs(value); }
  static float Abs(float value) { return std::fabs(value); }
  template <class T>
  static T Max(T a, T b) {
    // NaN has to be tested by name: NaN > 1 is false, so the plain comparison would return 1 and
    // lose it. if constexpr drops the test for integer types. Min follows the same pattern.
    if constexpr (std::is_floating_point_v<T>)
      if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<T>::quiet_NaN();
    return a > b ? a : b;
  }
  template <class T>
  static T Min(T a, T b) {
    if constexpr (std::is_floating_point_v<T>)
      if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<T>::quiet_NaN();
    return a < b ? a : b;
  }
  static int32_t Sign(double value);  // ArithmeticException for NaN
  static double Floor(double v) { return std::floor(v); }
  static double Ceiling(double v) { return std::ceil(v); }
  // Cuts toward zero: -2.7 gives -2 here, -3 from Floor and -2 from Ceiling, while 2.7 gives 2, 2
  // and 3.
  static double Truncate(double v) { return std::trunc(v); }
  static double Sqrt(double v) { return std::sqrt(v); }
  static double Pow(double x, double y) { return std::pow(x, y); }
  static double Exp(double v) { return std::exp(v); }
  static double Log(double v) { return std::log(v); }
  static double Log(double v, double newBase);
  static double Log10(double v) { return std::log10(v); }
  static double Sin(double v) { return std::sin(v); }
  static double Cos(double v) { return std::cos(v); }
  static double Tan(double v) { return std::tan(v); }
  static double Atan2(double y, double x) { return std::atan2(y, x); }
  static constexpr double PI = 3.14159265358979323846;
};

struct Convert {
  static int32_t ToInt32(double value);  // halves to even
  // Widening a float to double is exact, so the result is rounded and range-checked just once, in
  // the double overload.
  static int32_t ToInt32(float value) { return ToInt32(double(value)); }
  static int32_t ToInt32(int64_t value);
  static int32_t ToInt32(uint32_t value);
  // Keeps a bool argument from being ambiguous among the numeric overloads.
  static int32_t ToInt32(bool value) { return value ? 1 : 0; }
  static int32_t ToInt32(rt::Ref<rt::String> value);  // null gives 0
  static int32_t ToInt32(rt::Ref<rt::Object> value);  // boxes and strings; null gives 0
  static int64_t ToInt64(double value);
  static int64_t ToInt64(rt::Ref<rt::String> value);
  static int64_t ToInt64(rt::Ref<rt::Object> value);
  // Accepts the same boxes and strings as the signed versions, but a negative value throws instead
  // of wrapping.
  static uint32_t ToUInt32(rt::Ref<rt::Object> value);
  static uint8_t ToByte(int32_t value);
  static double ToDouble(rt::Ref<rt::String> value);  // null gives 0
  static double ToDouble(rt::Ref<rt::Object> value);
  static float ToSingle(rt::Ref<rt::String> value);
  static bool ToBoolean(rt::Ref<rt::String> value);  // "True"/"False", any case, trimmed
  static bool ToBoolean(rt::Ref<rt::Object> value);
  template <class T>
  static rt::Ref<rt::String> ToString(T value) {
    // The temporary object made from value lives until the end of this full expression, so the raw
    // pointer given to TextOf stays valid while the text is built.
    return rt::NewString(corlib::TextOf(corlib::AsObject(value).get()));
  }
  static rt::Ref<rt::String> ToBase64String(rt::Ref<ByteArray> bytes);
  // Skips white space anywhere in the text, but requires the padding to be present: "TWE=" decodes
  // and "TWE" throws.
  static rt::Ref<ByteArray> FromBase64String(rt::Ref<rt::String> text);
};

struct BitConverter {
  // A fixed promise about the target. GetBytes and the readers copy memory without swapping, so it
  // holds only on a little-endian machine.
  static constexpr bool IsLittleEndian = true;
  static rt::Ref<ByteArray> GetBytes(int32_t value);
  static rt::Ref<ByteArray> GetBytes(int64_t value);
  static rt::Ref<ByteArray> GetBytes(float value);
  static int32_t ToInt32(rt::Ref<ByteArray> bytes, int32_t index);
  static uint16_t ToUInt16(rt::Ref<ByteArray> bytes, int32_t index);
  static int64_t ToInt64(rt::Ref<ByteArray> bytes, int32_t index);
  static float ToSingle(rt::Ref<ByteArray> bytes, int32_t index);
  static rt::Ref<rt::String> ToString(rt::Ref<ByteArray> bytes);  // "01-AB-FF"
};

}  // namespace sys
