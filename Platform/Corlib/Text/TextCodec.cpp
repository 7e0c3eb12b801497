/*
 * Converts between UTF-16 and five byte encodings by pushing each output byte or unit into a
 * callback. Encode and Decode choose the converter for a code page, and the public functions
 * differ only in the callback: one kind appends to a buffer, the other counts. Sizes and contents
 * therefore come from the same code and agree. Each call is complete in itself, so a character
 * split across two calls is replaced in both rather than joined. Small lookups map numbers and
 * names to code pages and supply byte-order marks.
 */
#include "Platform/Corlib/Text/TextCodec.h"

#include <bit>
#include <cerrno>
#include <iconv.h>

#include "Services/Utility/UnicodeConversion.h"

namespace corlib {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// High halves open a surrogate pair and low halves close it; either one without its partner is
// invalid text.
bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

struct NamedPage {
  std::string_view name;
  CodePage page;
};

// Names the class library answers for the encodings it carries here.
constexpr NamedPage kNames[] = {
    {"utf-8", CodePage::Utf8},          {"utf8", CodePage::Utf8},
    {"unicode-1-1-utf-8", CodePage::Utf8}, {"unicode-2-0-utf-8", CodePage::Utf8},
    {"us-ascii", CodePage::Ascii},      {"ascii", CodePage::Ascii},
    {"ansi_x3.4-1968", CodePage::Ascii}, {"ansi_x3.4-1986", CodePage::Ascii},
    {"cp367", CodePage::Ascii},         {"csascii", CodePage::Ascii},
    {"ibm367", CodePage::Ascii},        {"iso-ir-6", CodePage::Ascii},
    {"iso646-us", CodePage::Ascii},     {"us", CodePage::Ascii},
    {"gb2312", CodePage::Gbk},          {"gbk", CodePage::Gbk},
    {"cp936", CodePage::Gbk},           {"windows-936", CodePage::Gbk},
    {"ms936", CodePage::Gbk},           {"csgb2312", CodePage::Gbk},
    {"csgb231280", CodePage::Gbk},      {"gb_2312-80", CodePage::Gbk},
    {"iso-ir-58", CodePage::Gbk},       {"chinese", CodePage::Gbk},
    {"utf-16", CodePage::Utf16LE},      {"utf-16le", CodePage::Utf16LE},
    {"unicode", CodePage::Utf16LE},     {"ucs-2", CodePage::Utf16LE},
    {"iso-10646-ucs-2", CodePage::Utf16LE},
    {"utf-16be", CodePage::Utf16BE},    {"unicodefffe", CodePage::Utf16BE},
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Folds only A to Z, which is enough for the ASCII names in the table and doesn't depend on the
// process locale.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// ---- UTF-16 ---------------------------------------------------------------

template <class Sink>
void ForEachValidUnit(std::u16string_view text, Sink&& put) {
  // Emits exactly one unit for each unit read. The pair D83D DE00 passes through unchanged, while
  // D83D followed by 'a' becomes FFFD 'a'.
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
      put(u);
      put(text[++i]);
    } else {
      put((IsHigh(u) || IsLow(u)) ? kReplacement : u);
    }
  }
}

template <class Sink>
void DecodeUtf16(std::span<const uint8_t> bytes, bool bigEndian, Sink&& put) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Units are assembled by shifting, so the byte order of the host plays no part. The condition i
  // + 1 < size leaves out an odd last byte.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1])
                              : char16_t(bytes[i + 1] << 8 | bytes[i]));
  ForEachValidUnit(units, put);
  // A leftover byte is half a unit and costs one replacement, so 5 bytes decode to two units plus
  // U+FFFD.
  if (bytes.size() % 2) put(kReplacement);
}

// ---- UTF-8 ----------------------------------------------------------------
// The engine's converter does the work; the class library's replacement rules
// are laid over it.

template <class Sink>
void EncodeUtf8(std::u16string_view text, Sink&& put) {
  std::vector<uint16_t> units;
  units.reserve(text.size());
  // Lone surrogates are replaced before the converter runs, so it is handed only well-formed
  // UTF-16.
  ForEachValidUnit(text, [&](char16_t u) { units.push_back(u); });
  // Three bytes per unit is the worst case: a single unit needs at most 3 bytes, and a surrogate
  // pair needs 4 for its two units. The target can't run out of room.
  std::vector<uint8_t> bytes(units.size() * 3);
  const uint16_t* source = units.data();
  uint8_t* target = bytes.data();
  ConvertUTF16toUTF8(&source, units.data() + units.size(), &target, bytes.data() + bytes.size(), false);
  for (const uint8_t* p = bytes.data(); p < target; ++p) put(*p);
}

// Length of the maximal ill-formed subpart at `s` (at least 1): the lead byte
// and the continuation bytes that could still have completed it.
size_t IllFormedLength(const uint8_t* s, const uint8_t* end) {
  const uint8_t b = s[0];
  int need;
  // lo and hi bound the next continuation byte. After some lead bytes the second byte has a
  // narrower range: E0 and F0 exclude overlong forms, ED excludes surrogates, and F4 excludes
  // values above U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    // Stray continuation bytes, C0, C1 and F5 upwards can't start a character, so each is replaced
    // on its own.
    return 1;
  }
  size_t n = 1;
  // For E2 82 41 the loop accepts 82, stops at 41 and returns 2, so the broken character costs one
  // replacement and 'A' is still decoded. For E0 80 the 80 is below A0, so the length is 1 and 80
  // is judged again by itself.
  for (int k = 0; k < need && s + n < end && s[n] >= lo && s[n] <= hi; ++k, ++n) {
    // The narrowed range applies to the second byte only; later ones may be anything from 80 to
    // BF.
    lo = 0x80;
    hi = 0xBF;
  }
  return n;
}

// Each maximal ill-formed subpart becomes one U+FFFD (the Unicode standard's
// recommended practice), so a truncated character costs one replacement.
template <class Sink>
void DecodeUtf8(std::span<const uint8_t> bytes, Sink&& put) {
  // UTF-8 never yields more units than it has bytes, so one unit per byte is enough for any pass.
  // The buffer is refilled from its start each time round.
  std::vector<uint16_t> units(bytes.size());
  const uint8_t* source = bytes.data();
  const uint8_t* end = source + bytes.size();
  while (source < end) {
    uint16_t* target = units.data();
    const UnicodeConversionResult r =
        ConvertUTF8toUTF16(&source, end, &target, units.data() + units.size(), false);
    for (const uint16_t* p = units.data(); p < target; ++p) put(char16_t(*p));
    if (r == kConversionOK) break;
    put(kReplacement);
    // This relies on the converter leaving `source` at the start of the sequence it rejected. The
    // step is at least 1, so the loop always moves forward.
    source += IllFormedLength(source, end);
  }
}

// ---- ASCII ----------------------------------------------------------------

template <class Sink>
void EncodeAscii(std::u16string_view text, Sink&& put) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u < 0x80) {
      put(uint8_t(u));
      continue;
    }
    // Steps over the low half so that a pair gives one '?'. A lone surrogate also gives one.
    if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) ++i;
    put(uint8_t('?'));
  }
}

// ---- Code page 936 through iconv -------------------------------------------

// iconv descriptors are not shareable between threads; keep one pair per thread.
struct GbkConverters {
  // iconv_open reports failure as -1, so that value marks a converter that isn't available. The
  // two directions are opened and checked separately. The object owns both descriptors; a copy
  // would close them twice, so use it only through the reference Converters() returns.
  iconv_t encode = iconv_t(-1);
  iconv_t decode = iconv_t(-1);
  GbkConverters() {
    encode = iconv_open("CP936", "UTF-16LE");
    decode = iconv_open("UTF-16LE", "CP936");
  }
  ~GbkConverters() {
    if (encode != iconv_t(-1)) iconv_close(encode);
    if (decode != iconv_t(-1)) iconv_close(decode);
  }
};

GbkConverters& Converters() {
  // Built on a thread's first use of this code page and destroyed when that thread ends.
  thread_local GbkConverters c;
  return c;
}

static_assert(std::endian::native == std::endian::little, "UTF-16LE is read straight from char16_t");

template <class Sink>
void EncodeGbk(std::u16string_view text, Sink&& put) {
  iconv_t cd = Converters().encode;
  if (cd == iconv_t(-1)) {  // no converter: behave as if nothing beyond ASCII maps
    EncodeAscii(text, put);
    return;
  }
  // Puts the descriptor back in its initial state. It outlives the call, so state left by an
  // earlier conversion on this thread could otherwise reach this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // iconv's interface takes a non-const input pointer, although it only reads through it.
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
  size_t inLeft = text.size() * 2;
  char buf[1024];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    // iconv moves `in` and `inLeft` past whatever it converted, even when it then fails. That
    // output is sent on first, so a '?' lands after the text that precedes it.
    const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    for (char* p = buf; p < o; ++p) put(uint8_t(*p));
    if (r != size_t(-1)) continue;
    // The local buffer is full but the input is fine, so go round again with an empty buffer.
    if (errno == E2BIG) continue;
    // EILSEQ: a character the code page lacks, or a lone surrogate.
    // EINVAL: a high surrogate cut off at the end.
    const char16_t u = *reinterpret_cast<const char16_t*>(in);
    size_t skip = 2;
    // A valid pair the code page lacks is skipped as a whole, 4 bytes for one '?'. A lone
    // surrogate or a single unit skips 2.
    if (inLeft >= 4 && IsHigh(u) && IsLow(*reinterpret_cast<const char16_t*>(in + 2))) skip = 4;
    if (skip > inLeft) skip = inLeft;
    put(uint8_t('?'));
    in += skip;
    inLeft -= skip;
  }
  char* o = buf;
  size_t oLeft = sizeof buf;
  // A null input with an output buffer asks iconv to write anything it still needs to close the
  // text.
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  for (char* p = buf; p < o; ++p) put(uint8_t(*p));
}

template <class Sink>
void DecodeGbk(std::span<const uint8_t> bytes, Sink&& put) {
  iconv_t cd = Converters().decode;
  if (cd == iconv_t(-1)) {
    // Without a converter every byte above 0x7F gives its own '?', so a two-byte character becomes
    // two.
    for (uint8_t b : bytes) put(b < 0x80 ? char16_t(b) : char16_t('?'));
    return;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes.data()));
  size_t inLeft = bytes.size();
  char16_t buf[512];
  while (inLeft > 0) {
    char* o = reinterpret_cast<char*>(buf);
    size_t oLeft = sizeof buf;
    const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    for (char16_t* p = buf; p < reinterpret_cast<char16_t*>(o); ++p) put(*p);
    // errno has a meaning only when iconv returned -1, hence the order of the two tests.
    if (r != size_t(-1) || errno == E2BIG) continue;
    // EILSEQ (even though //IGNORE would not help) or EINVAL for a lead byte at
    // the very end: one '?' for the byte, then carry on after it.
    put(char16_t('?'));
    // Only one byte is dropped, so the byte after it gets its own chance to start a character.
    ++in;
    --inLeft;
  }
}

template <class Sink>
void Encode(CodePage page, std::u16string_view text, Sink&& put) {
  switch (page) {
    case CodePage::Utf8: EncodeUtf8(text, put); return;
    case CodePage::Ascii: EncodeAscii(text, put); return;
    case CodePage::Gbk: EncodeGbk(text, put); return;
    case CodePage::Utf16LE:
      // U+4E2D goes out as 2D 4E here and as 4E 2D in the big-endian case below.
      ForEachValidUnit(text, [&](char16_t u) { put(uint8_t(u)); put(uint8_t(u >> 8)); });
      return;
    case CodePage::Utf16BE:
      ForEachValidUnit(text, [&](char16_t u) { put(uint8_t(u >> 8)); put(uint8_t(u)); });
      return;
  }
}

template <class Sink>
void Decode(CodePage page, std::span<const uint8_t> bytes, Sink&& put) {
  switch (page) {
    case CodePage::Utf8: DecodeUtf8(bytes, put); return;
    case CodePage::Ascii:
      for (uint8_t b : bytes) put(b < 0x80 ? char16_t(b) : char16_t('?'));
      return;
    case CodePage::Gbk: DecodeGbk(bytes, put); return;
    case CodePage::Utf16LE: DecodeUtf16(bytes, false, put); return;
    case CodePage::Utf16BE: DecodeUtf16(bytes, true, put); return;
  }
}

}  // namespace

bool CodePageFromNumber(int32_t number, CodePage* out) {
  switch (number) {
    // The enumerators have the code page numbers as their values, which is what makes the cast
    // valid. A page added to the enum needs its number here as well. On false, `out` is left
    // untouched.
    case 1200: case 1201: case 936: case 20127: case 65001:
      *out = CodePage(number);
      return true;
    default:
      return false;
  }
}

bool CodePageFromName(std::string_view name, CodePage* out) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  for (const NamedPage& n : kNames) {
    if (SameIgnoringCase(n.name, name)) {
      *out = n.page;
      return true;
    }
  }
  return false;
}

// Several names share a page, so a name needn't come back as it was given: "gbk" is reported as
// "gb2312". Each name returned here is accepted by CodePageFromName, which ignores case.
std::string_view CodePageWebName(CodePage page) {
  switch (page) {
    case CodePage::Utf8: return "utf-8";
    case CodePage::Ascii: return "us-ascii";
    case CodePage::Gbk: return "gb2312";
    case CodePage::Utf16LE: return "utf-16";
    case CodePage::Utf16BE: return "utf-16BE";
  }
  return "";
}

void EncodeText(CodePage page, std::u16string_view text, std::vector<uint8_t>& out) {
  // What `out` already holds is kept. One byte per unit is only a starting size, and the vector
  // grows when the text needs more.
  out.reserve(out.size() + text.size());
  Encode(page, text, [&](uint8_t b) { out.push_back(b); });
}

void DecodeText(CodePage page, std::span<const uint8_t> bytes, std::u16string& out) {
  out.reserve(out.size() + bytes.size());
  Decode(page, bytes, [&](char16_t u) { out.push_back(u); });
}

// Runs the whole conversion and discards the bytes, so it costs about as much as encoding.
size_t EncodedByteCount(CodePage page, std::u16string_view text) {
  size_t n = 0;
  Encode(page, text, [&](uint8_t) { ++n; });
  return n;
}

size_t DecodedCharCount(CodePage page, std::span<const uint8_t> bytes) {
  size_t n = 0;
  Decode(page, bytes, [&](char16_t) { ++n; });
  return n;
}

size_t MaxEncodedByteCount(CodePage page, size_t chars) {
  switch (page) {
    // Allows for one character more than asked: 10 characters give 33 bytes.
    case CodePage::Utf8: return (chars + 1) * 3;
    case CodePage::Ascii: return chars + 1;
    case CodePage::Gbk:
    case CodePage::Utf16LE:
    case CodePage::Utf16BE: return (chars + 1) * 2;
  }
  return 0;
}

size_t MaxDecodedCharCount(CodePage page, size_t bytes) {
  switch (page) {
    case CodePage::Utf16LE:
    // An odd byte counts as one more unit, so 5 bytes give 2 + 1 + 1 = 4, while decoding them
    // yields 3.
    case CodePage::Utf16BE: return bytes / 2 + (bytes & 1) + 1;
    default: return bytes + 1;
  }
}

std::span<const uint8_t> CodePagePreamble(CodePage page) {
  // The arrays are static, so the returned span stays valid for the whole run.
  static constexpr uint8_t kUtf8[] = {0xEF, 0xBB, 0xBF};
  static constexpr uint8_t kLE[] = {0xFF, 0xFE};
  static constexpr uint8_t kBE[] = {0xFE, 0xFF};
  switch (page) {
    case CodePage::Utf8: return kUtf8;
    case CodePage::Utf16LE: return kLE;
    case CodePage::Utf16BE: return kBE;
    default: return {};
  }
}

}  // namespace corlib
