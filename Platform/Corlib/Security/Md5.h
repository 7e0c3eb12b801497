#pragma once
// MD5 digest (RFC 1321), incremental. A plain value: one instance per hash,
// no shared state, so any thread may use its own.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace corlib {

class Md5 {
 public:
  using Digest = std::array<uint8_t, 16>;

  Md5() { Reset(); }
  void Reset();
  void Update(std::span<const uint8_t> bytes);
  // Pads, returns the digest and leaves the object ready for a new message.
  Digest Finish();

  static Digest Of(std::span<const uint8_t> bytes);
  // 32 lowercase hexadecimal digits.
  static std::string Hex(const Digest& digest);

 private:
  void Block(const uint8_t* block);
  uint32_t state_[4];
  uint64_t length_;  // message bytes so far
  uint8_t buffer_[64];
};

}  // namespace corlib
