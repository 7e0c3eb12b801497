#pragma once
// System.Text.Encoding and its subclasses over the codecs of Text/TextCodec.h:
// UTF-8, ASCII (20127), UTF-16 little and big endian, and code page 936.
// Encodings are immutable and shared; any attached thread may use them.
// Unknown names raise ArgumentException, unknown code page numbers
// NotSupportedException; null arguments ArgumentNullException, bad ranges
// ArgumentOutOfRangeException.
#include "Platform/Corlib/Text/TextCodec.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/String.h"

namespace sys {

using ByteArray = rt::Array<uint8_t>;
using CharArray = rt::Array<char16_t>;

class Encoding : public rt::Object {
  OLX_CLASS(Encoding, rt::Object)

 public:
  int32_t codePage_;
  bool emitPreamble_;

  void ctor(int32_t codePage);

  static rt::Ref<Encoding> get_UTF8();  // writes a byte-order mark preamble
  static rt::Ref<Encoding> get_ASCII();
  static rt::Ref<Encoding> get_Unicode();
  static rt::Ref<Encoding> get_BigEndianUnicode();
  static rt::Ref<Encoding> get_Default();  // UTF-8 on this platform
  static rt::Ref<Encoding> GetEncoding(int32_t codePage);
  static rt::Ref<Encoding> GetEncoding(rt::Ref<rt::String> name);

  rt::Ref<ByteArray> GetBytes(rt::Ref<rt::String> s);
  rt::Ref<ByteArray> GetBytes(rt::Ref<CharArray> chars);
  int32_t GetBytes(rt::Ref<rt::String> s, int32_t charIndex, int32_t charCount, rt::Ref<ByteArray> bytes,
                   int32_t byteIndex);
  int32_t GetByteCount(rt::Ref<rt::String> s);
  rt::Ref<rt::String> GetString(rt::Ref<ByteArray> bytes);
  rt::Ref<rt::String> GetString(rt::Ref<ByteArray> bytes, int32_t index, int32_t count);
  rt::Ref<CharArray> GetChars(rt::Ref<ByteArray> bytes);
  int32_t GetCharCount(rt::Ref<ByteArray> bytes);
  rt::Ref<ByteArray> GetPreamble();
  int32_t GetMaxByteCount(int32_t charCount);
  int32_t GetMaxCharCount(int32_t byteCount);
  rt::Ref<rt::String> get_WebName();
  int32_t get_CodePage() { return codePage_; }
  bool Equals(rt::Object* other) override;
  int32_t GetHashCode() override { return codePage_; }

  corlib::CodePage Page() const { return corlib::CodePage(codePage_); }
};

class UTF8Encoding : public Encoding {
  OLX_CLASS(UTF8Encoding, Encoding)
 public:
  void ctor() { ctor(false); }
  void ctor(bool emitByteOrderMark) {
    Encoding::ctor(int32_t(corlib::CodePage::Utf8));
    emitPreamble_ = emitByteOrderMark;
  }
};

class ASCIIEncoding : public Encoding {
  OLX_CLASS(ASCIIEncoding, Encoding)
 public:
  void ctor() { Encoding::ctor(int32_t(corlib::CodePage::Ascii)); }
};

class UnicodeEncoding : public Encoding {
  OLX_CLASS(UnicodeEncoding, Encoding)
 public:
  void ctor() { ctor(false, true); }
  void ctor(bool bigEndian, bool byteOrderMark) {
    Encoding::ctor(int32_t(bigEndian ? corlib::CodePage::Utf16BE : corlib::CodePage::Utf16LE));
    emitPreamble_ = byteOrderMark;
  }
};

}  // namespace sys

namespace corlib {

// A new managed byte array holding `bytes`, and a new string of `units`.
rt::Ref<sys::ByteArray> NewByteArray(std::span<const uint8_t> bytes);

}  // namespace corlib
