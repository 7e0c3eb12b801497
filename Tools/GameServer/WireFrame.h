// Frames of the game protocol, both directions, at the byte level.
//
// Head (8 bytes, little-endian): 0 u16 size of the whole frame, 2 u8 check byte,
// 3 u8 kind 0x41, 4 u16 main command, 6 u16 sub command; the payload follows.
// The check byte balances bytes 4..size-1 to zero modulo 256; size and kind are
// not covered.
//
// Owns: nothing shared; any thread may use its own cutter.
// Failure: BuildFrame returns an empty array for a payload that cannot fit 8192
// bytes; the cutter marks itself broken on a head it cannot step over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/GameServer/ByteImage.h"

namespace olvex::gameserver {

inline constexpr size_t kHeadSize = 8;
inline constexpr uint8_t kFrameKind = 0x41;
inline constexpr size_t kMaxClientPayload = 5054;  // the client's frame buffer
inline constexpr size_t kMaxClientFrame = kHeadSize + kMaxClientPayload;
inline constexpr size_t kMaxFrame = 8192;  // the largest frame the client takes
inline constexpr size_t kMaxPayload = kMaxFrame - kHeadSize;

struct FrameHead {
  uint16_t size = 0;
  uint8_t check = 0;
  uint8_t kind = 0;
  uint16_t main = 0;
  uint16_t sub = 0;
};

// Check byte over bytes 4..size-1 of a frame image (0 when size < 5).
uint8_t CheckByte(const uint8_t* frame, size_t size);
// True when bytes 4..size-1 plus the check byte at 2 sum to 0 modulo 256.
bool CheckBalances(const uint8_t* frame, size_t size);
// Decodes the 8-byte head at frame (the caller makes sure 8 bytes are there).
FrameHead ReadHead(const uint8_t* frame);
// Eight head bytes exactly as given, for frames that must be wrong on purpose.
Bytes HeadBytes(uint16_t size, uint8_t check, uint8_t kind, uint16_t main, uint16_t sub);

// How the server spoils its own frames when a test asks for it.
struct FrameStyle {
  bool wrongCheck = false;  // check byte off by one
  bool wrongKind = false;   // kind 0x42 instead of 0x41
};

// Head + payload with size, check byte and kind filled in. Empty result when the
// frame would exceed kMaxFrame.
Bytes BuildFrame(uint16_t main, uint16_t sub, const Bytes& payload, FrameStyle style = {});

// One frame cut from a client's stream.
struct CutFrame {
  FrameHead head;
  Bytes payload;
  std::vector<std::string> problems;  // check or kind faults; empty when clean
};

// Cuts a client's byte stream into frames with the strict rules for client
// frames: 8 <= size <= 5062, kind 0x41, balanced check byte. A size outside the
// bounds cannot be stepped over: the cutter then stays broken and says why.
class ClientFrameCutter {
 public:
  void Append(const uint8_t* data, size_t size);
  std::optional<CutFrame> Next();

  bool Broken() const { return !brokenReason_.empty(); }
  const std::string& BrokenReason() const { return brokenReason_; }
  size_t Pending() const { return buffer_.size() - start_; }

 private:
  Bytes buffer_;
  size_t start_ = 0;
  std::string brokenReason_;
};

}  // namespace olvex::gameserver
