/*
 * Computes a 16-byte MD5 digest over input that may arrive in pieces of differing size. Update
 * gathers bytes into 64-byte blocks and Block folds them into the four state words; a partial
 * block waits in buffer_, its fill being length_ % 64. Finish pads through Update itself,
 * serialises the state and resets, and Of wraps the whole sequence for input held in one span.
 */
#include "Platform/Corlib/Security/Md5.h"

#include <algorithm>
#include <cstring>

namespace corlib {
namespace {

constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined; kShift runs from 4
// to 23.
uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

void Md5::Reset() {
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  // buffer_ may keep old bytes, because a zero length_ marks it as empty.
  length_ = 0;
}

void Md5::Block(const uint8_t* block) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 |
           uint32_t(block[i * 4 + 2]) << 16 | uint32_t(block[i * 4 + 3]) << 24;
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d); g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c); g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d; g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d); g = (7 * i) % 16;
    }
    // The unsigned sums wrap modulo 2^32, which the algorithm relies on.
    const uint32_t next = b + Rotl(a + f + kT[i] + m[g], kShift[i]);
    a = d; d = c; c = b; b = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Update(std::span<const uint8_t> bytes) {
  size_t used = length_ % 64;
  length_ += bytes.size();
  size_t i = 0;
  // With 36 bytes held and 50 arriving, 28 complete the block and the other 22 go to the front of
  // buffer_ for the next call.
  if (used) {
    const size_t take = std::min(bytes.size(), 64 - used);
    std::memcpy(buffer_ + used, bytes.data(), take);
    i = take;
    if (used + take < 64) return;
    Block(buffer_);
  }
  for (; i + 64 <= bytes.size(); i += 64) Block(bytes.data() + i);
  if (i < bytes.size()) std::memcpy(buffer_, bytes.data() + i, bytes.size() - i);
}

Md5::Digest Md5::Finish() {
  // Taken before padding, because the Update calls below advance length_ too.
  const uint64_t bits = length_ * 8;
  static constexpr uint8_t kPad[64] = {0x80};
  const size_t used = length_ % 64;
  // Padding must stop 8 bytes short of a block boundary to leave room for the bit count. A 3-byte
  // message takes 53 bytes of padding; with 60 bytes held it takes 60 and runs into a second
  // block. The maximum, at 56 held, is the full 64 of kPad.
  Update({kPad, used < 56 ? 56 - used : 120 - used});
  uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = uint8_t(bits >> (8 * i));
  Update(tail);
  Digest out;
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) out[i * 4 + k] = uint8_t(state_[i] >> (8 * k));
  Reset();
  return out;
}

Md5::Digest Md5::Of(std::span<const uint8_t> bytes) {
  Md5 h;
  h.Update(bytes);
  return h.Finish();
}

std::string Md5::Hex(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(32);
  for (uint8_t b : digest) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
  }
  return s;
}

}  // namespace corlib
