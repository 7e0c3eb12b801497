// Byte images of wire records, written and read at fixed offsets.
//
// Owns: nothing shared. Any thread may use its own instances.
// Failure: a write outside the image is dropped and sets Failed(); a read outside
// the image yields zeros and sets Failed(). Where() tells the first bad offset.
// Texts travel as code page 936 in fixed, zero-padded fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace olvex::gameserver {

using Bytes = std::vector<uint8_t>;

// Code page 936 through the C library's converter. Encode returns false (and the
// bytes converted so far) when the text has characters the code page lacks or is
// not valid UTF-8; Decode stops at the first zero byte and returns false on bytes
// that are not valid code page 936.
bool EncodeCp936(std::string_view utf8, Bytes& out);
bool DecodeCp936(const uint8_t* data, size_t size, std::string& utf8);

class ByteWriter {
 public:
  explicit ByteWriter(size_t size) : bytes_(size, 0) {}

  void U8(size_t at, uint8_t v) { Put(at, &v, 1); }
  void U16(size_t at, uint16_t v);
  void U32(size_t at, uint32_t v);
  void I32(size_t at, int32_t v) { U32(at, static_cast<uint32_t>(v)); }
  void I64(size_t at, int64_t v);
  void Raw(size_t at, const uint8_t* data, size_t size) { Put(at, data, size); }
  void Raw(size_t at, const Bytes& data) { Put(at, data.data(), data.size()); }
  // Encodes in code page 936, cut to the field or padded with zeros. Returns the
  // encoded length before any cut (the "L" of shortened records).
  size_t Text(size_t at, size_t width, std::string_view utf8);

  bool Failed() const { return failed_; }
  size_t Where() const { return where_; }
  const Bytes& View() const { return bytes_; }
  Bytes Take() { return std::move(bytes_); }

 private:
  void Put(size_t at, const uint8_t* data, size_t size);

  Bytes bytes_;
  bool failed_ = false;
  size_t where_ = 0;
};

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const Bytes& bytes) : ByteReader(bytes.data(), bytes.size()) {}

  uint8_t U8(size_t at);
  uint16_t U16(size_t at);
  uint32_t U32(size_t at);
  int32_t I32(size_t at) { return static_cast<int32_t>(U32(at)); }
  int64_t I64(size_t at);
  Bytes Raw(size_t at, size_t size);
  // The field decoded from code page 936 up to its first zero byte; empty and
  // Failed() when the bytes are not valid code page 936.
  std::string Text(size_t at, size_t width);

  size_t Size() const { return size_; }
  bool Failed() const { return failed_; }
  size_t Where() const { return where_; }

 private:
  bool Has(size_t at, size_t width);

  const uint8_t* data_;
  size_t size_;
  bool failed_ = false;
  size_t where_ = 0;
};

}  // namespace olvex::gameserver
