/*
 * Converts texts between UTF-8 and code page 936, and moves integers, raw bytes and texts in and
 * out of a byte image at offsets the caller gives, low byte first. Writes all pass through
 * ByteWriter::Put and reads through ByteReader::Has, which check the range before memory is
 * touched. A failure is sticky and keeps only the first bad offset, so a caller can handle a whole
 * record and ask Failed() once at the end.
 */
#include "Tools/GameServer/ByteImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace olvex::gameserver {

namespace {

// Runs one whole conversion; false on invalid or unconvertible input (EILSEQ) and
// on a truncated multi-byte tail (EINVAL), keeping what was converted before it.
bool Convert(const char* to, const char* from, const uint8_t* data, size_t size, std::string& out) {
  out.clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
  size_t inLeft = size;
  bool ok = true;
  char buffer[256];
  // iconv advances in and inLeft itself. E2BIG only means that the 256-byte buffer is full, so the
  // loop goes round again with the rest; empty input skips the loop and counts as success.
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

bool EncodeCp936(std::string_view utf8, Bytes& out) {
  std::string converted;
  bool ok = Convert("CP936", "UTF-8", reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), converted);
  out.assign(converted.begin(), converted.end());
  return ok;
}

bool DecodeCp936(const uint8_t* data, size_t size, std::string& utf8) {
  size_t end = 0;
  while (end < size && data[end] != 0) ++end;
  return Convert("UTF-8", "CP936", data, end, utf8);
}

void ByteWriter::Put(size_t at, const uint8_t* data, size_t size) {
  // Subtracting, instead of adding at + size, keeps huge values from wrapping round. In a 10-byte
  // image 4 bytes at offset 8 exceed the 2 that are left, so the write is dropped whole, not in
  // part.
  if (at > bytes_.size() || size > bytes_.size() - at) {
    if (!failed_) where_ = at;
    failed_ = true;
    return;
  }
  if (size > 0) std::memcpy(bytes_.data() + at, data, size);
}

void ByteWriter::U16(size_t at, uint16_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  Put(at, b, 2);
}

void ByteWriter::U32(size_t at, uint32_t v) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  Put(at, b, 4);
}

void ByteWriter::I64(size_t at, int64_t v) {
  uint8_t b[8];
  uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  Put(at, b, 8);
}

size_t ByteWriter::Text(size_t at, size_t width, std::string_view utf8) {
  Bytes encoded;
  if (!EncodeCp936(utf8, encoded)) {
    if (!failed_) where_ = at;
    failed_ = true;
  }
  // The field is written even after a failed encoding, with the part that did convert. The cut
  // counts bytes, and a text that fills the width leaves no closing zero.
  Bytes field(width, 0);
  if (!encoded.empty()) std::memcpy(field.data(), encoded.data(), std::min(width, encoded.size()));
  Put(at, field.data(), field.size());
  return encoded.size();
}

bool ByteReader::Has(size_t at, size_t width) {
  if (at <= size_ && width <= size_ - at) return true;
  if (!failed_) where_ = at;
  failed_ = true;
  return false;
}

uint8_t ByteReader::U8(size_t at) { return Has(at, 1) ? data_[at] : 0; }

uint16_t ByteReader::U16(size_t at) {
  if (!Has(at, 2)) return 0;
  return static_cast<uint16_t>(data_[at] | (data_[at + 1] << 8));
}

uint32_t ByteReader::U32(size_t at) {
  if (!Has(at, 4)) return 0;
  uint32_t v = 0;
  // Goes from the highest byte down: 78 56 34 12 in the image gives 0x12345678.
  for (int i = 3; i >= 0; --i) v = (v << 8) | data_[at + i];
  return v;
}

int64_t ByteReader::I64(size_t at) {
  if (!Has(at, 8)) return 0;
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | data_[at + i];
  return static_cast<int64_t>(v);
}

Bytes ByteReader::Raw(size_t at, size_t size) {
  if (!Has(at, size)) return Bytes(size, 0);
  return Bytes(data_ + at, data_ + at + size);
}

std::string ByteReader::Text(size_t at, size_t width) {
  std::string text;
  if (!Has(at, width)) return text;
  if (!DecodeCp936(data_ + at, width, text)) {
    if (!failed_) where_ = at;
    failed_ = true;
    text.clear();
  }
  return text;
}

}  // namespace olvex::gameserver
