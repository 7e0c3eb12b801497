/*
 * Judges one client payload against a compile-time table keyed by connection role, main and sub
 * command. CheckClientPayload looks up the rule, checks the length, and goes on to the fields only
 * when the length was right, because the field checks index the payload at fixed offsets without
 * testing its size again. Each step appends readable texts to one shared problem list. A new
 * command needs a row in the table; it needs a case in CheckFields only if its contents matter
 * too.
 */
#include "Tools/GameServer/ClientRules.h"

#include <array>

namespace olvex::gameserver {

namespace {

constexpr uint8_t kPlaza = static_cast<uint8_t>(Role::Plaza);
constexpr uint8_t kRoom = static_cast<uint8_t>(Role::Room);
constexpr uint8_t kBoth = kPlaza | kRoom;

// The last three values of a Tail row are the offset of the length, its width and the largest
// tail. The seat request is 38 bytes with a tail of up to 33, which leaves 5 fixed bytes with the
// length in byte 4.
constexpr std::array kCommands = {
    CommandRule{kBoth, 0, 1, LengthRule::Exact, 0, "keep-alive answer"},
    CommandRule{kBoth, 201, 200, LengthRule::Exact, 0, "heartbeat request"},
    CommandRule{kPlaza, 101, 101, LengthRule::Exact, 158, "account logon"},
    CommandRule{kPlaza, 101, 106, LengthRule::Exact, 154, "password change"},
    CommandRule{kPlaza, 101, 115, LengthRule::Exact, 16, "mail operation"},
    CommandRule{kPlaza, 101, 126, LengthRule::Exact, 4, "sign-in"},
    CommandRule{kPlaza, 102, 123, LengthRule::Exact, 26, "game server list request"},
    CommandRule{kPlaza, 104, 140, LengthRule::Tail, 2056, "avatar upload", 4, 2, 2048},
    CommandRule{kPlaza, 104, 141, LengthRule::Exact, 4, "avatar download"},
    CommandRule{kPlaza, 104, 145, LengthRule::Exact, 205, "personal data change"},
    CommandRule{kPlaza, 110, 140, LengthRule::Exact, 37, "score query"},
    CommandRule{kPlaza, 110, 450, LengthRule::Exact, 50, "bank operation"},
    CommandRule{kPlaza, 120, 1, LengthRule::Exact, 37, "relief claim"},
    CommandRule{kPlaza, 120, 3, LengthRule::Exact, 37, "relief query"},
    CommandRule{kBoth, 130, 2, LengthRule::Exact, 7, "prop use"},
    CommandRule{kBoth, 130, 3, LengthRule::Exact, 4, "prop box query"},
    CommandRule{kRoom, 201, 102, LengthRule::Exact, 82, "room logon"},
    CommandRule{kRoom, 202, 101, LengthRule::Tail, 38, "seat request", 4, 1, 33},
    CommandRule{kRoom, 202, 103, LengthRule::Exact, 0, "room request 103"},
    CommandRule{kRoom, 202, 104, LengthRule::Exact, 0, "room request 104"},
    CommandRule{kRoom, 202, 120, LengthRule::Tail, 142, "room chat", 0, 2, 128},
    CommandRule{kRoom, 400, 1, LengthRule::Exact, 1, "card play"},
    CommandRule{kRoom, 400, 2, LengthRule::TableAnswer, 5, "table answer 2"},
    CommandRule{kRoom, 400, 3, LengthRule::TableAnswer, 5, "table answer 3"},
    CommandRule{kRoom, 400, 4, LengthRule::Exact, 3, "auto-play"},
    CommandRule{kRoom, 400, 10, LengthRule::Exact, 0, "acknowledgement"},
    CommandRule{kRoom, 401, 1, LengthRule::Exact, 67, "game frame info request"},
    CommandRule{kRoom, 401, 2, LengthRule::Exact, 0, "table request"},
    CommandRule{kRoom, 401, 200, LengthRule::Tail, 142, "table chat", 0, 2, 128},
    CommandRule{kRoom, 402, 1, LengthRule::Exact, 13, "gift"},
    CommandRule{kRoom, 402, 2, LengthRule::Exact, 157, "bugle"},
    CommandRule{kRoom, 402, 3, LengthRule::Exact, 40, "property action"},
};

// The length field of a shortened record lies in its fixed part.
constexpr bool TailsFitTheirRecords() {
  for (const CommandRule& r : kCommands) {
    if (r.rule != LengthRule::Tail) continue;
    // Checked before the subtraction below, so that the fixed part is at least one byte long.
    // CheckLength relies on this when it computes the head.
    if (r.maxTail >= r.size || r.tailLengthWidth < 1 || r.tailLengthWidth > 2) return false;
    if (r.tailLengthAt + r.tailLengthWidth > r.size - r.maxTail) return false;
  }
  return true;
}
static_assert(TailsFitTheirRecords(), "a shortened record's length field must sit in its fixed part");

std::string Describe(const CommandRule& rule) {
  return std::string(rule.name) + " " + std::to_string(rule.main) + "/" + std::to_string(rule.sub);
}

void CheckLength(const CommandRule& rule, const Bytes& payload, const ClientContext& context,
                 std::vector<std::string>& problems) {
  const size_t n = payload.size();
  size_t expected = rule.size;
  switch (rule.rule) {
    case LengthRule::Exact:
      break;
    case LengthRule::Tail: {
      const size_t head = static_cast<size_t>(rule.size - rule.maxTail);
      // Too short to hold the fixed part, so the length field is not read and the fixed part alone
      // is named as the expected size.
      if (n < head) {
        expected = head;
        break;
      }
      // The tail length is one byte, or two with the low byte first. A seat request with 10 in
      // byte 4 must be 5 + 10 = 15 bytes long.
      size_t l = payload[rule.tailLengthAt];
      if (rule.tailLengthWidth == 2) l |= static_cast<size_t>(payload[rule.tailLengthAt + 1]) << 8;
      if (l > rule.maxTail) {
        problems.push_back(Describe(rule) + ": length " + std::to_string(l) + " exceeds " +
                           std::to_string(rule.maxTail));
        return;
      }
      expected = head + l;
      break;
    }
    case LengthRule::TableAnswer:
      // With the game kind unknown both answer sizes pass; any other size falls through and is
      // reported against 2.
      if (context.gameKind == 0) {
        if (n == 2 || n == 5) return;
      }
      expected = context.gameKind == 301 ? 5 : 2;
      break;
  }
  if (n != expected) {
    problems.push_back(Describe(rule) + ": payload is " + std::to_string(n) + " bytes, expected " +
                       std::to_string(expected));
  }
}

// The reader's failure flag is sticky, so a reader that failed once would blame every later text
// as well. Callers with several texts to check pass a fresh reader for each.
void CheckText(ByteReader& r, size_t at, size_t width, const char* what, std::vector<std::string>& problems) {
  r.Text(at, width);
  if (r.Failed()) problems.push_back(std::string(what) + " is not code page 936 text");
}

void CheckFields(const CommandRule& rule, const Bytes& p, const ClientContext& context,
                 std::vector<std::string>& problems) {
  ByteReader r(p);
  const auto need = [&](uint32_t value, uint32_t wanted, const char* what) {
    if (value != wanted) {
      problems.push_back(Describe(rule) + ": " + what + " is " + std::to_string(value) + ", expected " +
                         std::to_string(wanted));
    }
  };
  // Main and sub are folded into one number: 401/1 becomes 401001. This stays unambiguous because
  // the subs in the table are below 1000.
  switch (rule.main * 1000 + rule.sub) {
    case 101101: {
      need(r.U32(0), kProtocolVersion, "version word");
      if (p[4] == 0) problems.push_back(Describe(rule) + ": account text is empty");
      CheckText(r, 4, 32, "account", problems);
      if (!IsDigestField(p, 36)) problems.push_back(Describe(rule) + ": digest is not 32 lowercase hex digits");
      // Bytes 69 to 104 lie between the digest field (36 + 33 = 69) and the client tag at 105.
      // Only the first nonzero byte is reported, to keep one bad record from filling the list.
      for (size_t i = 69; i < 105; ++i) {
        if (p[i] != 0) {
          problems.push_back(Describe(rule) + ": reserved byte " + std::to_string(i) + " is not zero");
          break;
        }
      }
      ByteReader tag(p);
      CheckText(tag, 105, 16, "client tag", problems);
      need(r.U32(121), kClientKind, "client kind");
      ByteReader device(p);
      CheckText(device, 125, 33, "device id", problems);
      break;
    }
    case 201102:
      need(r.U32(0), kProtocolVersion, "version word");
      // Skipped when the connection's context names no version for its game kind.
      if (context.kindVersion) need(r.U32(4), *context.kindVersion, "kind version");
      if (!IsDigestField(p, 12)) problems.push_back(Describe(rule) + ": digest is not 32 lowercase hex digits");
      need(r.U32(45), kClientKind, "client kind");
      break;
    case 401001:
      if (!IsDigestField(p, 34)) problems.push_back(Describe(rule) + ": digest is not 32 lowercase hex digits");
      break;
    case 102123:
      need(r.U16(24), 0, "closing word");
      break;
    case 202120:
    // Both chats have 142 - 128 = 14 fixed bytes, so offsets 2 and 10 can be read even when the
    // text is empty.
    case 401200:
      need(r.U32(2), 0, "value at 2");
      need(r.U32(10), 0, "value at 10");
      break;
    case 402001:
      need(r.U8(0), 1, "first byte");
      need(r.U16(11), 1, "closing word");
      break;
    case 402002:
      need(r.U8(0), 1, "first byte");
      need(r.U32(33), 110, "value at 33");
      break;
    default:
      break;
  }
}

}  // namespace

const char* RoleName(Role role) { return role == Role::Plaza ? "plaza" : "room"; }

const CommandRule* FindClientCommand(Role role, uint16_t main, uint16_t sub) {
  for (const CommandRule& rule : kCommands) {
    if (rule.main == main && rule.sub == sub && (rule.roles & static_cast<uint8_t>(role)) != 0) return &rule;
  }
  return nullptr;
}

bool IsDigestField(const Bytes& payload, size_t at) {
  // Needs 33 bytes from at: 32 digits and the closing zero. A payload that ends sooner is no
  // digest field, and nothing past its end is read.
  if (payload.size() < at + 33) return false;
  for (size_t i = at; i < at + 32; ++i) {
    const uint8_t c = payload[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return payload[at + 32] == 0;
}

std::vector<std::string> CheckClientPayload(Role role, uint16_t main, uint16_t sub, const Bytes& payload,
                                            const ClientContext& context) {
  std::vector<std::string> problems;
  const CommandRule* rule = FindClientCommand(role, main, sub);
  if (rule == nullptr) {
    problems.push_back("command " + std::to_string(main) + "/" + std::to_string(sub) + " is not sent on a " +
                       RoleName(role) + " connection");
    return problems;
  }
  CheckLength(*rule, payload, context, problems);
  // Fields are read only after the length check found nothing, which is what keeps p[4] and the
  // like within the payload.
  if (problems.empty()) CheckFields(*rule, payload, context, problems);
  return problems;
}

}  // namespace olvex::gameserver
