/*
 * Builds and checks protocol frames and cuts a client's byte stream back into them. BuildFrame
 * lays head and payload into one array and seals it with CheckByte. ClientFrameCutter goes the
 * other way: Append collects raw reads, and Next gives one frame per call until it needs more
 * bytes. start_ is the offset of the first uncut byte. Once a size is refused both calls do
 * nothing, because the start of the next frame is unknown.
 */
#include "Tools/GameServer/WireFrame.h"

#include <cstring>

namespace olvex::gameserver {

uint8_t CheckByte(const uint8_t* frame, size_t size) {
  uint8_t sum = 0;
  for (size_t i = 4; i < size; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
  // Bytes 64 00 03 00 (hex) add up to 67, giving 99. A sum of 0 gives 0x100, which the cast turns
  // into 0.
  return static_cast<uint8_t>(0x100 - sum);
}

bool CheckBalances(const uint8_t* frame, size_t size) {
  if (size < 3) return false;
  uint8_t sum = frame[2];
  for (size_t i = 4; i < size; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
  return sum == 0;
}

FrameHead ReadHead(const uint8_t* frame) {
  ByteReader r(frame, kHeadSize);
  return FrameHead{r.U16(0), r.U8(2), r.U8(3), r.U16(4), r.U16(6)};
}

Bytes HeadBytes(uint16_t size, uint8_t check, uint8_t kind, uint16_t main, uint16_t sub) {
  ByteWriter w(kHeadSize);
  w.U16(0, size);
  w.U8(2, check);
  w.U8(3, kind);
  w.U16(4, main);
  w.U16(6, sub);
  return w.Take();
}

Bytes BuildFrame(uint16_t main, uint16_t sub, const Bytes& payload, FrameStyle style) {
  if (payload.size() > kMaxPayload) return {};
  Bytes frame(kHeadSize + payload.size());
  const auto size = static_cast<uint16_t>(frame.size());
  Bytes head = HeadBytes(size, 0, kFrameKind, main, sub);
  std::memcpy(frame.data(), head.data(), kHeadSize);
  if (!payload.empty()) std::memcpy(frame.data() + kHeadSize, payload.data(), payload.size());
  // Bytes 4 onward must be final here; the check and kind bytes set below lie outside the sum.
  uint8_t check = CheckByte(frame.data(), frame.size());
  if (style.wrongCheck) check = static_cast<uint8_t>(check + 1);
  frame[2] = check;
  if (style.wrongKind) frame[3] = kFrameKind + 1;
  return frame;
}

void ClientFrameCutter::Append(const uint8_t* data, size_t size) {
  if (Broken() || size == 0) return;
  // Drop what was already cut before growing, so a long session stays small.
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 4096) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

std::optional<CutFrame> ClientFrameCutter::Next() {
  if (Broken() || Pending() < 2) return std::nullopt;
  const uint8_t* at = buffer_.data() + start_;
  // C6 13 (hex) reads as 0x13C6 = 5062, the largest size accepted.
  const size_t size = static_cast<size_t>(at[0] | (at[1] << 8));
  if (size < kHeadSize) {
    brokenReason_ = "frame size " + std::to_string(size) + " is below the 8-byte head";
    return std::nullopt;
  }
  if (size > kMaxClientFrame) {
    brokenReason_ = "frame size " + std::to_string(size) + " is above the client's 5062-byte frame";
    return std::nullopt;
  }
  if (Pending() < size) return std::nullopt;
  CutFrame frame;
  frame.head = ReadHead(at);
  frame.payload.assign(at + kHeadSize, at + size);
  // These faults leave the size usable, so the frame is still handed out and cutting goes on.
  if (frame.head.kind != kFrameKind) frame.problems.push_back("kind byte is not 0x41");
  if (!CheckBalances(at, size)) frame.problems.push_back("check byte does not balance the frame");
  start_ += size;
  return frame;
}

}  // namespace olvex::gameserver
