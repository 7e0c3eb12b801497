/*
 * Turns values from one form into another and checks them on the way: numbers, text, boxed
 * objects, raw bytes, digests and identifiers. The public entry points reject bad arguments first
 * and then hand over to small file-local helpers, which hold the range and layout rules in one
 * place. Boxed values pass through one common numeric form before they are narrowed, while strings
 * bound for an integer or a bool go to a text parser instead. Apart from a hash object's last
 * digest and a generator's state, nothing is kept between calls.
 */
#include "Platform/Corlib/System/Utilities.h"

#include <sys/random.h>

#include "Platform/Corlib/Format/NumberFormat.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Corlib/Text/StringOps.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Register.h"

namespace sys {
namespace {

// The type text carries its own article, as in "an Int32", because it ends the sentence. Being
// noreturn, it lets callers go straight on to the cast after a failed check.
[[noreturn]] void Overflow(const char* type) {
  rt::ThrowFormat(rt::ClassOf<OverflowException>(), "Value was either too large or too small for %s.", type);
}

// Rounds first and checks the range afterwards, so the rounded value decides: for int32_t,
// 2147483647.4 becomes 2147483647 and fits, while 2147483647.5 goes to the even 2147483648 and
// throws. The test is written as a negated "in range" so that NaN, which fails every comparison,
// throws too. T must be signed, since the upper bound is made from its minimum; ToUInt32 therefore
// does its own check.
template <class T>
T RoundToInteger(double value, const char* type) {
  const double r = std::nearbyint(value);  // halves to even, as Convert does
  // -min is the first value past max and exact as a double for every width.
  if (!(r >= double(std::numeric_limits<T>::min()) && r < -double(std::numeric_limits<T>::min()))) Overflow(type);
  return T(r);
}

}  // namespace

// ---- Hashes ------------------------------------------------------------------------

rt::Ref<ByteArray> HashAlgorithm::ComputeHash(rt::Ref<ByteArray> buffer) {
  // Must come before the forward below, which reads the length through the reference.
  if (!buffer) corlib::ThrowArgumentNull("buffer");
  return ComputeHash(buffer, 0, buffer->Length());
}

// The range is checked before the pointer is formed, and Digest itself gets no chance to check it.
// The digest is kept in hash_ for get_Hash, and the caller receives a new array built from its
// bytes, so writing into the result leaves the stored one alone.
rt::Ref<ByteArray> HashAlgorithm::ComputeHash(rt::Ref<ByteArray> buffer, int32_t offset, int32_t count) {
  corlib::CheckRange(buffer.get(), offset, count, "buffer");
  hash_ = Digest(buffer->Items() + offset, size_t(count));
  return corlib::NewByteArray({hash_->Items(), size_t(hash_->Length())});
}

// MD5 is registered as abstract, so the object made is the provider class, which inherits Digest
// unchanged.
rt::Ref<MD5> MD5::Create() { return rt::New<MD5CryptoServiceProvider>(); }

rt::Ref<ByteArray> MD5::Digest(const uint8_t* bytes, size_t count) {
  const corlib::Md5::Digest d = corlib::Md5::Of({bytes, count});
  return corlib::NewByteArray(d);
}

// ---- Random --------------------------------------------------------------------------

int32_t Random::Next(int32_t maxValue) {
  // Only negative limits are refused here; zero is passed on to the generator.
  if (maxValue < 0) corlib::ThrowArgumentOutOfRange("maxValue");
  return core_.Next(maxValue);
}

int32_t Random::Next(int32_t minValue, int32_t maxValue) {
  // Equal bounds are allowed through; only a reversed pair throws.
  if (minValue > maxValue) corlib::ThrowArgumentOutOfRange("minValue");
  return core_.Next(minValue, maxValue);
}

void Random::NextBytes(rt::Ref<ByteArray> buffer) {
  if (!buffer) corlib::ThrowArgumentNull("buffer");
  core_.NextBytes({buffer->Items(), size_t(buffer->Length())});
}

// ---- Guid ------------------------------------------------------------------------------
// Text order: the first three groups are the little-endian words of bytes 0-3, 4-5 and 6-7.

namespace {

// Entry i names the stored byte that appears as the i-th pair of hex digits. Stored bytes 00 01 02
// 03 therefore print as 03020100, while bytes 8 to 15 print in place. ToString and Parse both
// index through this table, which is what makes them inverses.
constexpr int kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// Gives 0 to 15, or -1 for any other character, so a caller needs just a sign test.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

Guid Guid::NewGuid() {
  Guid g{};
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked for or be interrupted, so the loop resumes at the
  // first byte still unfilled.
  while (got < sizeof g.bytes) {
    const ssize_t n = getrandom(g.bytes + got, sizeof g.bytes - got, 0);
    if (n > 0) got += size_t(n);
  }
  // Byte 7 is the high byte of the little-endian third group, so its upper four bits print as that
  // group's first digit: 0xAB becomes 0x4B and the group begins with 4.
  g.bytes[7] = uint8_t((g.bytes[7] & 0x0F) | 0x40);  // version 4
  // Sets the top two bits to binary 10, so the fourth group begins with 8, 9, a or b; 0xFF becomes
  // 0xBF.
  g.bytes[8] = uint8_t((g.bytes[8] & 0x3F) | 0x80);  // variant 1
  return g;
}

rt::Ref<rt::String> Guid::ToString(rt::Ref<rt::String> format) const {
  const std::u16string_view f = format ? format->View() : std::u16string_view();
  // Clearing bit 0x20 folds a lower-case letter to upper case: 'n' (0x6E) becomes 'N' (0x4E). A
  // null or empty format means D, and a longer one becomes '?', which the next test refuses.
  const char16_t kind = f.empty() ? u'D' : f.size() == 1 ? char16_t(f[0] & ~0x20) : u'?';
  if (kind != u'D' && kind != u'N' && kind != u'B' && kind != u'P')
    corlib::ThrowFormat("Format String can be only \"D\", \"d\", \"N\", \"n\", \"P\", \"p\", \"B\" or \"b\".");
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string s;
  if (kind == u'B') s += u'{';
  if (kind == u'P') s += u'(';
  for (int i = 0; i < 16; ++i) {
    // Dashes before pairs 4, 6, 8 and 10 give the 8-4-4-4-12 grouping. The result is 32 characters
    // for N, 36 for D and 38 for B and P.
    if (kind != u'N' && (i == 4 || i == 6 || i == 8 || i == 10)) s += u'-';
    const uint8_t b = bytes[kTextOrder[i]];
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  if (kind == u'B') s += u'}';
  if (kind == u'P') s += u')';
  return rt::NewString(s);
}

Guid Guid::Parse(rt::Ref<rt::String> text) {
  if (!text) corlib::ThrowArgumentNull("input");
  std::u16string_view v = corlib::Trim(text->View(), {}, true, true);
  // The brackets must match and must enclose the 36-character dashed form. Bare digits in braces
  // make 34 characters and are turned down by the length check below.
  if (v.size() == 38 && ((v.front() == u'{' && v.back() == u'}') || (v.front() == u'(' && v.back() == u')')))
    v = v.substr(1, 36);
  // Length alone picks the layout. Once it is known to be 36 or 32, the loop reads exactly 32
  // digits plus any 4 dashes, so v[at + 1] stays inside the text.
  const bool dashed = v.size() == 36;
  if (!dashed && v.size() != 32) corlib::ThrowFormat("Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).");
  Guid g{};
  size_t at = 0;
  for (int i = 0; i < 16; ++i) {
    if (dashed && (i == 4 || i == 6 || i == 8 || i == 10)) {
      if (v[at] != u'-') corlib::ThrowFormat("Dashes are in the wrong position for GUID parsing.");
      ++at;
    }
    const int hi = HexValue(v[at]), lo = HexValue(v[at + 1]);
    if (hi < 0 || lo < 0) corlib::ThrowFormat("Guid string should only contain hexadecimal characters.");
    // Writing through the table undoes the text order, so the first pair of digits lands in byte
    // 3.
    g.bytes[kTextOrder[i]] = uint8_t(hi << 4 | lo);
    at += 2;
  }
  return g;
}

// Gives the bytes in stored order, which differs from text order in the first three groups.
rt::Ref<ByteArray> Guid::ToByteArray() const { return corlib::NewByteArray(bytes); }

OLX_REGISTER_NAMED(Guid, "Guid", "System", rt::kCoreImageName) { c.serializable(); }

// ---- Math ------------------------------------------------------------------------------

double Math::Round(double value, MidpointRounding mode) {
  // nearbyint follows the current floating-point rounding mode, which is half-to-even by default.
  // At 2.5 this branch gives 2, and std::round below gives 3; at -2.5 they give -2 and -3.
  if (mode == MidpointRounding::ToEven) return std::nearbyint(value);
  if (mode != MidpointRounding::AwayFromZero) corlib::ThrowArgument("The value of the MidpointRounding enumeration is not valid.");
  return std::round(value);
}

double Math::Round(double value, int32_t digits, MidpointRounding mode) {
  if (digits < 0 || digits > 15) corlib::ThrowArgumentOutOfRange("digits");
  // Doubles from 2^53 (about 9.007e15) upward are whole numbers. Returning early also keeps the
  // scaling below bounded and hands infinities back unchanged.
  if (std::fabs(value) >= 1e16) return value;  // no fraction left to round
  // Shifts the wanted digits left of the point, rounds, and shifts back: 1.25 to one digit is
  // 12.5, then 12 (or 13 away from zero), then 1.2 (or 1.3).
  const double power = std::pow(10.0, digits);
  return Round(value * power, mode) / power;
}

int32_t Math::Abs(int32_t value) {
  // Two's complement has no positive partner for the minimum: 2147483648 does not fit an int32_t,
  // and negating it would be undefined behaviour.
  if (value == INT32_MIN) corlib::ThrowOverflow("Negating the minimum value of a twos complement number is invalid.");
  return value < 0 ? -value : value;
}

int64_t Math::Abs(int64_t value) {
  if (value == INT64_MIN) corlib::ThrowOverflow("Negating the minimum value of a twos complement number is invalid.");
  return value < 0 ? -value : value;
}

int32_t Math::Sign(double value) {
  // Without this test NaN would fail both comparisons below and come out as 0.
  if (std::isnan(value)) rt::ThrowNew<ArithmeticException>("Function does not accept floating point Not-a-Number values.");
  return value > 0 ? 1 : value < 0 ? -1 : 0;
}

double Math::Log(double v, double newBase) {
  // These cases are settled first because the quotient would mislead. Base 1 divides by zero, and
  // an infinite base would turn Log(8, infinity) into 0 instead of NaN. A value of 1 is let
  // through for bases 0 and infinity, where the quotient is zero.
  if (std::isnan(v) || std::isnan(newBase) || newBase == 1 || (v != 1 && (newBase == 0 || std::isinf(newBase))))
    return std::numeric_limits<double>::quiet_NaN();
  return std::log(v) / std::log(newBase);
}

// ---- Convert ---------------------------------------------------------------------------

int32_t Convert::ToInt32(double value) { return RoundToInteger<int32_t>(value, "an Int32"); }
int64_t Convert::ToInt64(double value) { return RoundToInteger<int64_t>(value, "an Int64"); }

int32_t Convert::ToInt32(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) Overflow("an Int32");
  return int32_t(value);
}

int32_t Convert::ToInt32(uint32_t value) {
  // An unsigned source can only be too large, so one bound is enough.
  if (value > uint32_t(INT32_MAX)) Overflow("an Int32");
  return int32_t(value);
}

uint8_t Convert::ToByte(int32_t value) {
  if (value < 0 || value > 255) Overflow("an unsigned byte");
  return uint8_t(value);
}

// A null string counts as zero in these four and never reaches the parser; text that is present
// must parse.
int32_t Convert::ToInt32(rt::Ref<rt::String> value) { return value ? Int32::Parse(value) : 0; }
int64_t Convert::ToInt64(rt::Ref<rt::String> value) { return value ? Int64::Parse(value) : 0; }
double Convert::ToDouble(rt::Ref<rt::String> value) { return value ? Double::Parse(value) : 0; }
float Convert::ToSingle(rt::Ref<rt::String> value) { return value ? Single::Parse(value) : 0; }

bool Convert::ToBoolean(rt::Ref<rt::String> value) {
  if (!value) return false;
  const std::u16string_view v = corlib::Trim(value->View(), {}, true, true);
  // Only the two words are accepted, so the text "1" throws, although a boxed 1 converts to true
  // in the object overload.
  if (corlib::EqualText(v, u"True", corlib::Comparison::OrdinalIgnoreCase)) return true;
  if (corlib::EqualText(v, u"False", corlib::Comparison::OrdinalIgnoreCase)) return false;
  corlib::ThrowFormat("String was not recognized as a valid Boolean.");
}

namespace {

// The value of a box (or the number a string spells) as a double for range checks, with the
// box's own integer value kept exact.
struct Numeric {
  // Says which field to trust. When true, integer is exact and real may be rounded; when false,
  // integer is merely 0 and real holds the value.
  bool isInteger;
  // 128 bits hold both the int64_t minimum and the uint64_t maximum, so every integer box fits one
  // signed type.
  __int128 integer;
  double real;
};

// Expects a non-null object; the callers deal with null first. Class records are compared for
// identity, so each supported type needs its own line.
Numeric NumericOf(rt::Object* o) {
  const rt::ClassRecord* k = o->klass_;
  // An enum box is read as its underlying integer type.
  if (k->isEnum) k = k->element;
// Each use expands to a test that copies the payload out and returns from NumericOf; if it does
// not match, control falls to the next one.
#define CORLIB_INTEGER_BOX(T) \
  if (k == rt::ClassOf<T>()) { T v; std::memcpy(&v, rt::UnboxAddress(o), sizeof v); return {true, v, double(v)}; }
  CORLIB_INTEGER_BOX(int8_t) CORLIB_INTEGER_BOX(uint8_t) CORLIB_INTEGER_BOX(int16_t) CORLIB_INTEGER_BOX(uint16_t)
  CORLIB_INTEGER_BOX(int32_t) CORLIB_INTEGER_BOX(uint32_t) CORLIB_INTEGER_BOX(int64_t) CORLIB_INTEGER_BOX(uint64_t)
  CORLIB_INTEGER_BOX(char16_t) CORLIB_INTEGER_BOX(bool)
#undef CORLIB_INTEGER_BOX
  if (k == rt::ClassOf<double>()) return {false, 0, rt::Unbox<double>(o)};
  if (k == rt::ClassOf<float>()) return {false, 0, rt::Unbox<float>(o)};
  if (k == rt::ClassOf<rt::String>()) return {false, 0, Double::Parse(static_cast<rt::String*>(o))};
  rt::ThrowFormat(rt::ClassOf<InvalidCastException>(), "Unable to cast object of type '%s' to type 'IConvertible'.",
                  o->klass_->FullName().c_str());
}

// Null gives 0, strings use the target type's own parser, and boxes go through NumericOf. Parsing
// directly matters for long: 9007199254740993 would come back from a double as 9007199254740992.
template <class T>
T ToIntegral(rt::Ref<rt::Object> value, const char* type) {
  if (!value) return 0;
  if (value->klass_ == rt::ClassOf<rt::String>()) return Number<T>::Parse(static_cast<rt::String*>(value.get()));
  const Numeric n = NumericOf(value.get());
  if (!n.isInteger) return RoundToInteger<T>(n.real, type);
  // The limits widen to 128 bits, so signs are never mixed up: a boxed ulong of
  // 18446744073709551615 stays positive and throws instead of wrapping to -1.
  if (n.integer < std::numeric_limits<T>::min() || n.integer > std::numeric_limits<T>::max()) Overflow(type);
  return T(n.integer);
}

}  // namespace

int32_t Convert::ToInt32(rt::Ref<rt::Object> value) { return ToIntegral<int32_t>(value, "an Int32"); }
int64_t Convert::ToInt64(rt::Ref<rt::Object> value) { return ToIntegral<int64_t>(value, "an Int64"); }

uint32_t Convert::ToUInt32(rt::Ref<rt::Object> value) {
  if (!value) return 0;
  if (value->klass_ == rt::ClassOf<rt::String>()) return UInt32::Parse(static_cast<rt::String*>(value.get()));
  const Numeric n = NumericOf(value.get());
  if (!n.isInteger) {
    const double r = std::nearbyint(n.real);
    // 4294967295 is exact as a double, so an inclusive bound works here. -0.4 rounds to negative
    // zero, passes and gives 0; 4294967295.5 rounds to 4294967296 and throws, as does NaN.
    if (!(r >= 0 && r <= 4294967295.0)) Overflow("a UInt32");
    return uint32_t(r);
  }
  if (n.integer < 0 || n.integer > UINT32_MAX) Overflow("a UInt32");
  return uint32_t(n.integer);
}

double Convert::ToDouble(rt::Ref<rt::Object> value) {
  if (!value) return 0;
  const Numeric n = NumericOf(value.get());
  // Boxed bools and chars arrive as integers: true gives 1 and 'A' gives 65.
  return n.isInteger ? double(n.integer) : n.real;
}

bool Convert::ToBoolean(rt::Ref<rt::Object> value) {
  if (!value) return false;
  if (value->klass_ == rt::ClassOf<rt::String>()) return ToBoolean(rt::Ref<rt::String>(static_cast<rt::String*>(value.get())));
  const Numeric n = NumericOf(value.get());
  return n.isInteger ? n.integer != 0 : n.real != 0;
}

rt::Ref<rt::String> Convert::ToBase64String(rt::Ref<ByteArray> bytes) {
  if (!bytes) corlib::ThrowArgumentNull("inArray");
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::u16string out;
  const uint8_t* p = bytes->Items();
  const int32_t n = bytes->Length();
  for (int32_t i = 0; i < n; i += 3) {
    // Packs up to three bytes into 24 bits, with zeros for missing ones. Bytes 4D 61 give
    // 0x4D6100, which splits into 19, 22, 4 and 0; the last is replaced by '=', so the text is
    // "TWE=".
    const uint32_t v = uint32_t(p[i]) << 16 | (i + 1 < n ? uint32_t(p[i + 1]) << 8 : 0) | (i + 2 < n ? p[i + 2] : 0);
    out += char16_t(kAlphabet[v >> 18]);
    out += char16_t(kAlphabet[(v >> 12) & 63]);
    out += i + 1 < n ? char16_t(kAlphabet[(v >> 6) & 63]) : u'=';
    out += i + 2 < n ? char16_t(kAlphabet[v & 63]) : u'=';
  }
  return rt::NewString(out);
}

rt::Ref<ByteArray> Convert::FromBase64String(rt::Ref<rt::String> text) {
  if (!text) corlib::ThrowArgumentNull("s");
  std::vector<uint8_t> sextets;
  int padding = 0;
  for (char16_t c : text->View()) {
    if (corlib::IsWhiteSpace(c)) continue;
    int v = -1;
    if (c >= u'A' && c <= u'Z') v = c - u'A';
    else if (c >= u'a' && c <= u'z') v = c - u'a' + 26;
    else if (c >= u'0' && c <= u'9') v = c - u'0' + 52;
    else if (c == u'+') v = 62;
    else if (c == u'/') v = 63;
    else if (c == u'=') {
      ++padding;
      continue;
    }
    // The padding test makes '=' final: a further data character after one throws, while white
    // space may still follow.
    if (v < 0 || padding > 0) corlib::ThrowFormat("The input is not a valid Base-64 string as it contains a non-base 64 character, more than two padding characters, or an illegal character among the padding characters.");
    sextets.push_back(uint8_t(v));
  }
  // Data and padding together must fill groups of four. A lone leftover sextet is refused because
  // 6 bits cannot make a byte.
  if ((sextets.size() + size_t(padding)) % 4 != 0 || padding > 2 || sextets.size() % 4 == 1)
    corlib::ThrowFormat("Invalid length for a Base-64 char array or string.");
  std::vector<uint8_t> out;
  for (size_t i = 0; i < sextets.size(); i += 4) {
    uint32_t v = 0;
    // After the checks above k is 2, 3 or 4, and yields k - 1 bytes. "TWE=" has k = 3: the missing
    // sextet is shifted in as zero, v is 0x4D6100, and 4D 61 is written.
    const size_t k = std::min<size_t>(4, sextets.size() - i);
    for (size_t j = 0; j < 4; ++j) v = v << 6 | (j < k ? sextets[i + j] : 0);
    out.push_back(uint8_t(v >> 16));
    if (k > 2) out.push_back(uint8_t(v >> 8));
    if (k > 3) out.push_back(uint8_t(v));
  }
  return corlib::NewByteArray(out);
}

// ---- BitConverter -------------------------------------------------------------------------

namespace {

// Copies the value in the machine's own byte order; on a little-endian machine the int 1 gives 01
// 00 00 00.
template <class T>
rt::Ref<ByteArray> BytesOf(T value) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &value, sizeof b);
  return corlib::NewByteArray(b);
}

// An index outside the array and one too near its end raise different exceptions. With 8 bytes and
// a 4-byte T, index 4 is the last good one, 5 fails the second test and 8 the first. Subtracting
// from the length, not adding to the index, keeps that test from overflowing.
template <class T>
T ValueAt(const rt::Ref<ByteArray>& bytes, int32_t index) {
  if (!bytes) corlib::ThrowArgumentNull("value");
  if (index < 0 || index >= bytes->Length()) corlib::ThrowArgumentOutOfRange("startIndex");
  if (index > bytes->Length() - int32_t(sizeof(T)))
    corlib::ThrowArgument("Destination array is not long enough to copy all the items in the collection.");
  T v;
  // memcpy is needed because index may be any offset, aligned for T or not.
  std::memcpy(&v, bytes->Items() + index, sizeof v);
  return v;
}

}  // namespace

rt::Ref<ByteArray> BitConverter::GetBytes(int32_t value) { return BytesOf(value); }
rt::Ref<ByteArray> BitConverter::GetBytes(int64_t value) { return BytesOf(value); }
rt::Ref<ByteArray> BitConverter::GetBytes(float value) { return BytesOf(value); }
int32_t BitConverter::ToInt32(rt::Ref<ByteArray> b, int32_t i) { return ValueAt<int32_t>(b, i); }
uint16_t BitConverter::ToUInt16(rt::Ref<ByteArray> b, int32_t i) { return ValueAt<uint16_t>(b, i); }
int64_t BitConverter::ToInt64(rt::Ref<ByteArray> b, int32_t i) { return ValueAt<int64_t>(b, i); }
float BitConverter::ToSingle(rt::Ref<ByteArray> b, int32_t i) { return ValueAt<float>(b, i); }

rt::Ref<rt::String> BitConverter::ToString(rt::Ref<ByteArray> bytes) {
  if (!bytes) corlib::ThrowArgumentNull("value");
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string s;
  for (int32_t i = 0; i < bytes->Length(); ++i) {
    // The separator goes before every byte but the first, so none trails.
    if (i) s += u'-';
    s += kDigits[bytes->Items()[i] >> 4];
    s += kDigits[bytes->Items()[i] & 15];
  }
  return rt::NewString(s);
}

// Abstract because Digest has no body at this level.
OLX_REGISTER_NAMED(HashAlgorithm, "HashAlgorithm", "System.Security.Cryptography", rt::kCoreImageName) {
  c.abstract_();
}
OLX_REGISTER_NAMED(MD5, "MD5", "System.Security.Cryptography", rt::kCoreImageName) { c.abstract_(); }
OLX_REGISTER_NAMED(MD5CryptoServiceProvider, "MD5CryptoServiceProvider", "System.Security.Cryptography",
                   rt::kCoreImageName) {}
OLX_REGISTER_NAMED(Random, "Random", "System", rt::kCoreImageName) {
  // rt::overload names the signature wanted, since the address of an overloaded member such as
  // ctor or Next is ambiguous by itself.
  c.ctor(rt::overload<void()>(&Random::ctor));
  c.ctor(rt::overload<void(int32_t)>(&Random::ctor));
  c.method("Next", rt::overload<int32_t(int32_t, int32_t)>(&Random::Next));
}

}  // namespace sys
