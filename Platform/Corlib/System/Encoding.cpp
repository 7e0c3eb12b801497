/*
 * Implements the managed text encodings as a thin layer over the codec functions in corlib. An
 * Encoding holds a code page number and a preamble flag; its methods validate their arguments,
 * pass Page() to the codec, collect the result in a native buffer and copy that into a new managed
 * array or string. The standard encodings are created on first request and then shared, and both
 * GetEncoding overloads lead to those same instances. Registration at the end exposes a subset of
 * the members by name.
 */
#include "Platform/Corlib/System/Encoding.h"

#include <cstring>
#include <mutex>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Register.h"

namespace corlib {

rt::Ref<sys::ByteArray> NewByteArray(std::span<const uint8_t> bytes) {
  auto* a = rt::NewArray<uint8_t>(int32_t(bytes.size()));
  // An empty span may carry a null pointer, so the copy is skipped for it.
  if (!bytes.empty()) std::memcpy(a->Items(), bytes.data(), bytes.size());
  return a;
}


}  // namespace corlib

namespace sys {
namespace {

using corlib::CodePage;

// Makes a view without copying or checking bounds, so callers must have validated index and count,
// and the array must outlive the view.
std::span<const uint8_t> Bytes(const ByteArray* a, int32_t index, int32_t count) {
  return {a->Items() + index, size_t(count)};
}

// One shared instance per standard encoding, made on first use.
rt::Ref<Encoding> Shared(rt::Static<rt::Ref<Encoding>>& slot, std::once_flag& once, auto make) {
  // Threads racing on the first request wait here until the slot is filled, so they all get the
  // same object. Each slot needs its own flag: with a shared one, the second slot would never be
  // filled.
  std::call_once(once, [&] { *slot = make(); });
  return *slot;
}

rt::Static<rt::Ref<Encoding>> gUtf8, gAscii, gUnicode, gBigEndian, gGbk;
std::once_flag gUtf8Once, gAsciiOnce, gUnicodeOnce, gBigEndianOnce, gGbkOnce;

}  // namespace

// Subclass constructors call this first and set emitPreamble_ afterwards; in the other order their
// choice would be overwritten with false.
void Encoding::ctor(int32_t codePage) {
  codePage_ = codePage;
  emitPreamble_ = false;
}

rt::Ref<Encoding> Encoding::get_UTF8() {
  // The shared instance has its preamble on, unlike one built with the parameterless UTF8Encoding
  // constructor, so Equals reports the two as different.
  return Shared(gUtf8, gUtf8Once, [] { return rt::New<UTF8Encoding>(true); });
}
rt::Ref<Encoding> Encoding::get_ASCII() {
  return Shared(gAscii, gAsciiOnce, [] { return rt::New<ASCIIEncoding>(); });
}
rt::Ref<Encoding> Encoding::get_Unicode() {
  return Shared(gUnicode, gUnicodeOnce, [] { return rt::New<UnicodeEncoding>(false, true); });
}
rt::Ref<Encoding> Encoding::get_BigEndianUnicode() {
  return Shared(gBigEndian, gBigEndianOnce, [] { return rt::New<UnicodeEncoding>(true, true); });
}
rt::Ref<Encoding> Encoding::get_Default() { return get_UTF8(); }

rt::Ref<Encoding> Encoding::GetEncoding(int32_t codePage) {
  CodePage page;
  if (!corlib::CodePageFromNumber(codePage, &page))
    rt::ThrowFormat(rt::ClassOf<NotSupportedException>(), "No data is available for encoding %d.", codePage);
  switch (page) {
    case CodePage::Utf8: return get_UTF8();
    case CodePage::Ascii: return get_ASCII();
    case CodePage::Utf16LE: return get_Unicode();
    case CodePage::Utf16BE: return get_BigEndianUnicode();
    // This page has no subclass: a plain Encoding carries the number, and its preamble stays off.
    case CodePage::Gbk:
      return Shared(gGbk, gGbkOnce, [] { return rt::New<Encoding>(int32_t(CodePage::Gbk)); });
  }
  return nullptr;
}

rt::Ref<Encoding> Encoding::GetEncoding(rt::Ref<rt::String> name) {
  if (!name) corlib::ThrowArgumentNull("name");
  const std::string text = rt::StringToUtf8(name.get());
  CodePage page;
  if (!corlib::CodePageFromName(text, &page))
    rt::ThrowFormat(rt::ClassOf<ArgumentException>(), "'%s' is not a supported encoding name.", text.c_str());
  // Going through the numeric overload gives a name and its number the same shared instance. It
  // relies on the CodePage enumerators having the code page numbers as their values.
  return GetEncoding(int32_t(page));
}

rt::Ref<ByteArray> Encoding::GetBytes(rt::Ref<rt::String> s) {
  if (!s) corlib::ThrowArgumentNull("s");
  // The encoded length is not known in advance, so the bytes collect in a vector before the
  // managed array is sized.
  std::vector<uint8_t> out;
  corlib::EncodeText(Page(), s->View(), out);
  return corlib::NewByteArray(out);
}

rt::Ref<ByteArray> Encoding::GetBytes(rt::Ref<CharArray> chars) {
  if (!chars) corlib::ThrowArgumentNull("chars");
  std::vector<uint8_t> out;
  corlib::EncodeText(Page(), {chars->Items(), size_t(chars->Length())}, out);
  return corlib::NewByteArray(out);
}

int32_t Encoding::GetBytes(rt::Ref<rt::String> s, int32_t charIndex, int32_t charCount, rt::Ref<ByteArray> bytes,
                           int32_t byteIndex) {
  if (!s) corlib::ThrowArgumentNull("s");
  if (!bytes) corlib::ThrowArgumentNull("bytes");
  // The sum is widened to 64 bits because charIndex 2147483647 plus charCount 1 would overflow an
  // int32_t and could slip past the test.
  if (charIndex < 0 || charCount < 0 || int64_t(charIndex) + charCount > s->Length())
    corlib::ThrowArgumentOutOfRange("charIndex");
  // byteIndex may equal the array length; the call then succeeds only if the text encodes to no
  // bytes.
  if (byteIndex < 0 || byteIndex > bytes->Length()) corlib::ThrowArgumentOutOfRange("byteIndex");
  std::vector<uint8_t> out;
  corlib::EncodeText(Page(), s->View().substr(size_t(charIndex), size_t(charCount)), out);
  // Encoding into a temporary first means a target that is too small is left untouched. With 10
  // bytes and byteIndex 8, two bytes fit and a three-byte result throws.
  if (int64_t(out.size()) > bytes->Length() - byteIndex)
    corlib::ThrowArgument("Insufficient space in the target array.\nParameter name: bytes");
  if (!out.empty()) std::memcpy(bytes->Items() + byteIndex, out.data(), out.size());
  return int32_t(out.size());
}

int32_t Encoding::GetByteCount(rt::Ref<rt::String> s) {
  if (!s) corlib::ThrowArgumentNull("s");
  return int32_t(corlib::EncodedByteCount(Page(), s->View()));
}

rt::Ref<rt::String> Encoding::GetString(rt::Ref<ByteArray> bytes) {
  if (!bytes) corlib::ThrowArgumentNull("bytes");
  return GetString(bytes, 0, bytes->Length());
}

rt::Ref<rt::String> Encoding::GetString(rt::Ref<ByteArray> bytes, int32_t index, int32_t count) {
  // The range must be checked before Bytes forms a pointer from index.
  corlib::CheckRange(bytes.get(), index, count, "bytes");
  std::u16string text;
  corlib::DecodeText(Page(), Bytes(bytes.get(), index, count), text);
  return rt::NewString(text);
}

rt::Ref<CharArray> Encoding::GetChars(rt::Ref<ByteArray> bytes) {
  if (!bytes) corlib::ThrowArgumentNull("bytes");
  std::u16string text;
  corlib::DecodeText(Page(), Bytes(bytes.get(), 0, bytes->Length()), text);
  auto* chars = rt::NewArray<char16_t>(int32_t(text.size()));
  // The length counts UTF-16 units while memcpy counts bytes: 5 units are 10 bytes.
  if (!text.empty()) std::memcpy(chars->Items(), text.data(), text.size() * sizeof(char16_t));
  return chars;
}

int32_t Encoding::GetCharCount(rt::Ref<ByteArray> bytes) {
  if (!bytes) corlib::ThrowArgumentNull("bytes");
  return int32_t(corlib::DecodedCharCount(Page(), Bytes(bytes.get(), 0, bytes->Length())));
}

rt::Ref<ByteArray> Encoding::GetPreamble() {
  // Without a preamble the result is an empty array, not null, so callers can write it out
  // unconditionally.
  if (!emitPreamble_) return corlib::NewByteArray({});
  return corlib::NewByteArray(corlib::CodePagePreamble(Page()));
}

int32_t Encoding::GetMaxByteCount(int32_t charCount) {
  if (charCount < 0) corlib::ThrowArgumentOutOfRange("charCount");
  const size_t n = corlib::MaxEncodedByteCount(Page(), size_t(charCount));
  // The bound is computed as size_t and may exceed what the managed int can hold; such a count is
  // rejected, not truncated.
  if (n > 0x7fffffff) corlib::ThrowArgumentOutOfRange("charCount");
  return int32_t(n);
}

int32_t Encoding::GetMaxCharCount(int32_t byteCount) {
  if (byteCount < 0) corlib::ThrowArgumentOutOfRange("byteCount");
  const size_t n = corlib::MaxDecodedCharCount(Page(), size_t(byteCount));
  if (n > 0x7fffffff) corlib::ThrowArgumentOutOfRange("byteCount");
  return int32_t(n);
}

rt::Ref<rt::String> Encoding::get_WebName() { return rt::NewStringUtf8(corlib::CodePageWebName(Page())); }

bool Encoding::Equals(rt::Object* other) {
  // The type test guards the static_cast. Subclasses pass it too, so equality depends on page and
  // preamble, not on the exact class.
  auto* e = rt::IsInstanceOf(other, rt::ClassOf<Encoding>()) ? static_cast<Encoding*>(other) : nullptr;
  return e != nullptr && e->codePage_ == codePage_ && e->emitPreamble_ == emitPreamble_;
}

OLX_REGISTER_NAMED(Encoding, "Encoding", "System.Text", rt::kCoreImageName) {
  c.field("codePage", &Encoding::codePage_, rt::Private);
  c.property("CodePage", &Encoding::get_CodePage);
  c.property("WebName", &Encoding::get_WebName);
  c.method("GetBytes", rt::overload<rt::Ref<ByteArray>(rt::Ref<rt::String>)>(&Encoding::GetBytes));
  c.method("GetString", rt::overload<rt::Ref<rt::String>(rt::Ref<ByteArray>)>(&Encoding::GetString));
  c.method("GetEncoding", rt::overload<rt::Ref<Encoding>(rt::Ref<rt::String>)>(&Encoding::GetEncoding));
  c.method("GetEncoding", rt::overload<rt::Ref<Encoding>(int32_t)>(&Encoding::GetEncoding));
  c.property("UTF8", &Encoding::get_UTF8);
  c.property("ASCII", &Encoding::get_ASCII);
  c.property("Unicode", &Encoding::get_Unicode);
  c.property("Default", &Encoding::get_Default);
}
OLX_REGISTER_NAMED(UTF8Encoding, "UTF8Encoding", "System.Text", rt::kCoreImageName) {
  c.ctor(rt::overload<void()>(&UTF8Encoding::ctor));
  c.ctor(rt::overload<void(bool)>(&UTF8Encoding::ctor));
}
OLX_REGISTER_NAMED(ASCIIEncoding, "ASCIIEncoding", "System.Text", rt::kCoreImageName) {
  c.ctor(rt::overload<void()>(&ASCIIEncoding::ctor));
}
// Only the parameterless constructor is registered, which selects little endian with a byte-order
// mark.
OLX_REGISTER_NAMED(UnicodeEncoding, "UnicodeEncoding", "System.Text", rt::kCoreImageName) {
  c.ctor(rt::overload<void()>(&UnicodeEncoding::ctor));
}

}  // namespace sys
