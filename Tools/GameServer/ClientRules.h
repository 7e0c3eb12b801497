// What the server expects of each frame a client sends: one table of commands
// with the payload length rule, plus field checks of the records that carry the
// login and the digest.
//
// Owns: the command table (immutable). Any thread.
// Failure: every check returns the problems it found as texts; empty = clean.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/GameServer/ByteImage.h"

namespace olvex::gameserver {

enum class Role : uint8_t { Plaza = 1, Room = 2 };
const char* RoleName(Role role);

enum class LengthRule : uint8_t {
  Exact,        // exactly `size` bytes
  Tail,         // a record sent shortened: size - maxTail fixed bytes + the used tail L
  TableAnswer,  // 2 bytes; 5 bytes in game kind 301
};

struct CommandRule {
  uint8_t roles;  // bit mask of Role values
  uint16_t main;
  uint16_t sub;
  LengthRule rule;
  uint16_t size;  // the whole record image
  const char* name;
  uint8_t tailLengthAt = 0;     // Tail: where L sits
  uint8_t tailLengthWidth = 0;  // Tail: 1 or 2 bytes
  uint16_t maxTail = 0;         // Tail: the largest L
};

// Null when the command is not one a client sends on a connection of this role.
const CommandRule* FindClientCommand(Role role, uint16_t main, uint16_t sub);

// What the checks need to know about the connection.
struct ClientContext {
  uint16_t gameKind = 0;                    // of the room; 0 = not known
  std::optional<uint32_t> kindVersion;      // what the room logon must carry
};

inline constexpr uint32_t kProtocolVersion = 0x0006000B;
inline constexpr uint32_t kClientKind = 4;

// Length and field problems of one client payload.
std::vector<std::string> CheckClientPayload(Role role, uint16_t main, uint16_t sub, const Bytes& payload,
                                            const ClientContext& context);

// True for 32 lowercase hexadecimal digits followed by a zero byte at `at`.
bool IsDigestField(const Bytes& payload, size_t at);

}  // namespace olvex::gameserver
