#pragma once
// Byte <-> UTF-16 conversion for the class library's encodings.
//
// Owns nothing; every function is pure and callable from any thread (code
// page 936 keeps one converter pair per thread). Conversions never fail: bytes
// or characters an encoding cannot represent are replaced the way the class
// library's encodings replace them:
//   UTF-8 / UTF-16  decode: U+FFFD per invalid sequence; encode: a lone
//                   surrogate becomes U+FFFD.
//   ASCII (20127)   decode: bytes above 0x7F become '?'; encode: '?' per
//                   character outside ASCII (a surrogate pair is one character).
//   936             decode: '?' per byte that starts no valid character;
//                   encode: '?' per character the code page lacks.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corlib {

enum class CodePage : int32_t {
  Utf16LE = 1200,
  Utf16BE = 1201,
  Gbk = 936,
  Ascii = 20127,
  Utf8 = 65001,
};

// The class library's lookup by code page number or by (case-insensitive)
// name. Returns false for anything it does not know.
bool CodePageFromNumber(int32_t number, CodePage* out);
bool CodePageFromName(std::string_view name, CodePage* out);
std::string_view CodePageWebName(CodePage page);

// Appends the encoded form of `text` to `out`.
void EncodeText(CodePage page, std::u16string_view text, std::vector<uint8_t>& out);
// Appends the decoded form of `bytes` to `out`.
void DecodeText(CodePage page, std::span<const uint8_t> bytes, std::u16string& out);

// Sizes without keeping the result (exact, same rules as above).
size_t EncodedByteCount(CodePage page, std::u16string_view text);
size_t DecodedCharCount(CodePage page, std::span<const uint8_t> bytes);

// Worst-case sizes the class library promises (GetMaxByteCount/GetMaxCharCount).
size_t MaxEncodedByteCount(CodePage page, size_t chars);
size_t MaxDecodedCharCount(CodePage page, size_t bytes);

// The byte-order mark the encoding writes first in a file (empty for none).
std::span<const uint8_t> CodePagePreamble(CodePage page);

}  // namespace corlib
