/*
 * Turns plain values into the byte payloads a game server sends for login, lobby, mail, bank and
 * table messages; no frame header is added here. Nearly all builders size a ByteWriter up front,
 * write fields at fixed offsets and hand the buffer back through Take, so gaps between offsets are
 * bytes the builder leaves alone. Variable texts of the login and room user records follow the
 * fixed part as blocks that carry their own length and kind. Table messages also depend on a
 * TableFamily: SizesOf and OpeningSizesOf give the total sizes, and the offsets computed in the
 * builders have to add up to them. BuildHandState makes the hand block that many table messages
 * embed. The only shared state is constant size tables, so the builders can be called in any
 * order.
 */
#include "Tools/GameServer/ServerRecords.h"

#include <algorithm>

namespace olvex::gameserver {

// The length field counts the data alone, not the four header bytes: 8 bytes of data give a
// 12-byte block whose length field says 8. The field has 16 bits, so data must not exceed 65535
// bytes.
Bytes ExtensionBlock(uint16_t kind, const Bytes& data) {
  ByteWriter w(4 + data.size());
  w.U16(0, static_cast<uint16_t>(data.size()));
  w.U16(2, kind);
  w.Raw(4, data);
  return w.Take();
}

// The text is encoded first because the block length must count encoded bytes. A Chinese character
// of three UTF-8 bytes takes two in code page 936, so its block is 6 bytes long. No terminator is
// added here.
Bytes TextBlock(uint16_t kind, const std::string& utf8) {
  Bytes text;
  EncodeCp936(utf8, text);
  return ExtensionBlock(kind, text);
}

namespace {

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

Bytes Int64Bytes(int64_t v) {
  ByteWriter w(8);
  w.I64(0, v);
  return w.Take();
}

}  // namespace

// The fixed part has kLogonSuccessSize bytes; everything after it is a run of extension blocks, to
// be walked by their length fields. An empty text still yields its block, with length 0.
Bytes BuildLogonSuccess(const LogonSuccess& user) {
  ByteWriter w(kLogonSuccessSize);
  w.U16(0, user.faceId);
  w.U32(5, user.userId);
  w.I32(43, user.listValue);
  w.I64(57, user.score);
  Bytes key(user.webKey.begin(), user.webKey.end());
  // Makes the key exactly 33 bytes, zero-filled or cut, so the raw write covers offsets 86 to 118
  // whatever the length of webKey.
  key.resize(33, 0);
  w.Raw(86, key);
  Bytes out = w.Take();
  Append(out, TextBlock(3, user.nickname));
  Append(out, TextBlock(4, user.session));
  Append(out, TextBlock(11, user.personal));
  Append(out, TextBlock(12, user.account));
  Append(out, ExtensionBlock(209, Int64Bytes(user.bankScore)));
  // The block of kind 7 is present only when the flag is set; otherwise it is left out altogether
  // rather than sent with a zero value.
  if (user.flag32) {
    ByteWriter flag(4);
    flag.I32(0, 32);
    Append(out, ExtensionBlock(7, flag.Take()));
  }
  return out;
}

Bytes BuildLogonFailure(int32_t code, const std::string& text) {
  ByteWriter w(132);
  w.I32(0, code);
  w.Text(4, 128, text);
  return w.Take();
}

Bytes BuildServerTypeEntry(uint16_t value, uint16_t key, const std::string& name) {
  ByteWriter w(36);
  w.U16(0, value);
  w.U16(2, key);
  w.Text(4, 32, name);
  return w.Take();
}

// The name ends at offset 46 of 210; the remaining 164 bytes belong to the record's size and are
// not written here.
Bytes BuildGameKindEntry(uint16_t kindId, uint32_t version, const std::string& name) {
  ByteWriter w(210);
  w.U16(4, kindId);
  w.U32(6, version);
  w.Text(14, 32, name);
  return w.Take();
}

Bytes BuildServerGroupEntry(uint16_t key, const std::string& name) {
  ByteWriter w(40);
  w.U16(6, key);
  w.Text(8, 32, name);
  return w.Take();
}

// Offsets come from GameServerEntryLayout instead of literals, so a field is moved there and not
// here. The name takes 32 bytes from kName, which the layout has to keep free.
Bytes BuildGameServerEntry(const GameServer& s) {
  using L = GameServerEntryLayout;
  ByteWriter w(kGameServerEntrySize);
  w.U16(L::kKindId, s.kindId);
  w.U16(L::kServerId, s.serverId);
  w.U16(L::kHostNumber, s.hostNumber);
  w.U16(L::kPort, s.port);
  w.U32(L::kAddress, s.address);
  w.Text(L::kName, 32, s.name);
  w.U16(L::kServerType, s.serverType);
  w.U8(L::kSubType, s.subType);
  w.I64(L::kMinScore, s.minScore);
  return w.Take();
}

Bytes BuildRoomUser(const RoomUser& user) {
  ByteWriter w(kRoomUserSize);
  w.U16(0, user.faceId);
  w.U32(2, user.userId);
  w.U8(26, user.gender);
  w.U16(29, user.table);
  w.U16(31, user.chair);
  w.U8(33, user.status);
  w.I64(34, user.score);
  // The counters start at 58: the score begins at 34 and occupies 8 bytes, and 16 more are
  // skipped. Counter 1 therefore lands at 62.
  for (size_t i = 0; i < user.counters.size(); ++i) w.I32(34 + 24 + 4 * i, user.counters[i]);
  Bytes out = w.Take();
  Append(out, TextBlock(3, user.name));
  return out;
}

Bytes BuildUserStatus(uint32_t userId, uint16_t table, uint16_t chair, uint8_t status) {
  ByteWriter w(9);
  w.U32(0, userId);
  w.U16(4, table);
  w.U16(6, chair);
  w.U8(8, status);
  return w.Take();
}

Bytes BuildRoomLogonResult(uint32_t value) {
  ByteWriter w(4);
  w.U32(0, value);
  return w.Take();
}

Bytes BuildRoomStatus(int32_t value, uint32_t userId, int64_t score, const std::array<int32_t, 3>& counters) {
  ByteWriter w(60);
  w.I32(0, value);
  w.U32(4, userId);
  w.I64(8, score);
  // The same 24-byte step from score to counters as in BuildRoomUser, here from offset 8: the
  // three counters sit at 32, 36 and 40, and the last 16 of the 60 bytes stay unwritten.
  for (size_t i = 0; i < counters.size(); ++i) w.I32(8 + 24 + 4 * i, counters[i]);
  return w.Take();
}

// Same fields as BuildLogonFailure but four bytes longer, 136 against 132, so the two are not
// interchangeable where the receiver checks the payload size.
Bytes BuildLogonError(int32_t code, const std::string& text) {
  ByteWriter w(136);
  w.I32(0, code);
  w.Text(4, 128, text);
  return w.Take();
}

Bytes BuildRoomMessage(uint16_t typeBits, const std::string& text) {
  ByteWriter w(1028);
  w.U16(0, typeBits);
  w.Text(4, 1024, text);
  return w.Take();
}

Bytes BuildFrameOption(int32_t status, bool lookOn) {
  ByteWriter w(5);
  w.I32(0, status);
  w.U8(4, lookOn ? 1 : 0);
  return w.Take();
}

// The count is written as given and is independent of how many slots follow. The payload length
// depends on the slots alone, and slots beyond kTableInfoSlots are dropped.
Bytes BuildTableInfo(uint16_t count, const std::vector<TableSlot>& slots) {
  const size_t used = std::min(slots.size(), kTableInfoSlots);
  ByteWriter w(2 + used * kTableStatusEntrySize);
  w.U16(0, count);
  for (size_t i = 0; i < used; ++i) {
    const size_t at = 2 + i * kTableStatusEntrySize;
    w.U8(at, slots[i].t0);
    w.U8(at + 1, slots[i].t1);
    Bytes raw = slots[i].raw;
    // Works on a copy so the caller's slot is untouched; the raw part becomes exactly 16 bytes and
    // cannot run into the next entry.
    raw.resize(16, 0);
    w.Raw(at + 2, raw);
  }
  return w.Take();
}

Bytes BuildTableStatus(uint16_t table, uint8_t a, uint8_t b) {
  ByteWriter w(4);
  w.U16(0, table);
  w.U8(2, a);
  w.U8(3, b);
  return w.Take();
}

Bytes BuildUserScore(int64_t p0, int64_t p1, int32_t p2, int32_t p3, int32_t p4) {
  ByteWriter w(28);
  w.I64(0, p0);
  w.I64(8, p1);
  w.I32(16, p2);
  w.I32(20, p3);
  w.I32(24, p4);
  return w.Take();
}

// Fields are packed: the 64-bit amount sits at offset 4, where a normally aligned struct would
// usually put it at 8.
Bytes BuildLowProInfo(int32_t a, int64_t amount, int32_t seconds) {
  ByteWriter w(16);
  w.I32(0, a);
  w.I64(4, amount);
  w.I32(12, seconds);
  return w.Take();
}

Bytes BuildGiftNotify(uint8_t result, uint32_t from, uint32_t to, uint16_t giftId) {
  ByteWriter w(14);
  w.U8(0, result);
  w.U32(2, from);
  w.U32(6, to);
  w.U16(10, giftId);
  return w.Take();
}

// The sender's field ends at 33 and the text starts at 37, leaving four unwritten bytes between
// them; 37 + 120 gives the 157 total.
Bytes BuildBugle(const std::string& sender, const std::string& text) {
  ByteWriter w(157);
  w.U8(0, 1);
  w.Text(1, 32, sender);
  w.Text(37, 120, text);
  return w.Take();
}

Bytes BuildLowProReturn(uint8_t result, int64_t value, int32_t extra, const std::string& text) {
  ByteWriter w(141);
  w.U8(0, result);
  w.I64(1, value);
  w.I32(9, extra);
  w.Text(13, 128, text);
  return w.Take();
}

Bytes BuildSystemConfig(bool flag) {
  ByteWriter w(542);
  w.U8(0, flag ? 1 : 0);
  return w.Take();
}

// The size stays 121 however many items there are: one count byte plus 8 slots of 15 bytes. Items
// past the eighth are dropped, and the count byte holds the number really written.
Bytes BuildPropList(const std::vector<PropListItem>& props) {
  const size_t n = std::min<size_t>(props.size(), 8);
  ByteWriter w(121);
  w.U8(0, static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const size_t at = 1 + i * 15;
    w.U16(at, props[i].id);
    w.U8(at + 2, props[i].flag);
    w.I32(at + 3, props[i].propPrice);
    w.I32(at + 7, props[i].cardPrice);
    w.I32(at + 11, props[i].extra);
  }
  return w.Take();
}

Bytes BuildBankResult(int32_t code, int64_t score, int64_t bank, const std::string& text) {
  ByteWriter w(148);
  w.I32(0, code);
  w.I64(4, score);
  w.I64(12, bank);
  w.Text(20, 128, text);
  return w.Take();
}

// Unlike BuildPropList, the payload shrinks with the list: no mails give just the 4-byte zero
// count. Mails beyond kMailSlots are dropped, and the count says how many remain. A slot must hold
// at least 12 + 160 bytes.
Bytes BuildMailList(const std::vector<MailItem>& mails) {
  const size_t count = std::min(mails.size(), kMailSlots);
  ByteWriter w(4 + count * kMailSlotSize);
  w.I32(0, static_cast<int32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 4 + i * kMailSlotSize;
    w.I32(at, mails[i].id);
    w.I32(at + 4, mails[i].kind);
    w.I32(at + 8, mails[i].read);
    w.Text(at + 12, 160, mails[i].text);
  }
  return w.Take();
}

Bytes BuildMailResult(int32_t mailId, int32_t operation) {
  ByteWriter w(8);
  w.I32(0, mailId);
  w.I32(4, operation);
  return w.Take();
}

Bytes BuildSignInState(const SignInState& state) {
  ByteWriter w(89);
  w.U8(0, state.signedToday ? 1 : 0);
  w.I32(1, state.days);
  // The week is stored by column, not by day: seven kinds, then seven item flags, then seven
  // counts. Day index 2 uses offsets 13, 41 and 69, and the last count ends at 89, the full size.
  for (size_t d = 0; d < 7; ++d) {
    w.I32(5 + 4 * d, state.kinds[d]);
    w.I32(33 + 4 * d, state.itemFlags[d]);
    w.I32(61 + 4 * d, state.counts[d]);
  }
  return w.Take();
}

Bytes BuildNewSignReturn(bool ok, int32_t kind, int32_t itemFlag, int32_t count) {
  ByteWriter w(13);
  w.U8(0, ok ? 1 : 0);
  w.I32(1, kind);
  w.I32(5, itemFlag);
  w.I32(9, count);
  return w.Take();
}

Bytes BuildUploadFaceResult(const std::string& message, bool ok) {
  ByteWriter w(133);
  w.Text(0, 128, message);
  w.U32(128, 0);
  w.U8(132, ok ? 1 : 0);
  return w.Take();
}

// The braces make a list of one byte; parentheses would take the value as a length.
Bytes BuildPasswordResult(uint8_t result) { return Bytes{result}; }

Bytes BuildPersonalDataResult(uint8_t result, const std::string& text) {
  ByteWriter w(261);
  w.U8(0, result);
  w.Text(1, 260, text);
  return w.Take();
}

// Always 25 bytes: a count and 8 slots of three bytes, a 16-bit id followed by one byte. Extra
// entries are dropped and not counted.
Bytes BuildPropBox(const std::vector<std::pair<uint16_t, uint8_t>>& props) {
  const size_t n = std::min<size_t>(props.size(), 8);
  ByteWriter w(25);
  w.U8(0, static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i) {
    w.U16(1 + 3 * i, props[i].first);
    w.U8(3 + 3 * i, props[i].second);
  }
  return w.Take();
}

// Splits a picture into messages of equal size, 1036 bytes each, with 12 bytes of header and room
// for 1024 of picture. Each header repeats the total size and gives the bytes used in this chunk.
// A 2500-byte picture gives three chunks of 1024, 1024 and 452.
std::vector<Bytes> BuildFaceChunks(const Bytes& picture) {
  std::vector<Bytes> chunks;
  size_t at = 0;
  // The test comes last so that an empty picture still yields one chunk, with both sizes 0. An
  // exact multiple such as 2048 ends after two chunks, with no empty one following.
  do {
    const size_t n = std::min<size_t>(1024, picture.size() - at);
    ByteWriter w(1036);
    w.U32(0, static_cast<uint32_t>(picture.size()));
    w.U32(4, static_cast<uint32_t>(n));
    w.Raw(12, picture.data() + at, n);
    chunks.push_back(w.Take());
    at += n;
  } while (at < picture.size());
  return chunks;
}

// Any game kind other than 10 and 301 gets the AD layout, including kinds nobody has listed here.
TableFamily FamilyFor(uint16_t gameKind) {
  if (gameKind == 10) return TableFamily::B;
  if (gameKind == 301) return TableFamily::C;
  return TableFamily::AD;
}

// The initialisers are positional, so their order must follow the member order of TableSizes. The
// totals must agree with the offsets in the builders: an AD turn pass is 7 + 29 = 36 bytes, a B
// one 9 + 29 = 38. The returned reference is to a static and stays valid.
const TableSizes& SizesOf(TableFamily family) {
  static const TableSizes kAD{10, 103, 357, 39, 68, 36, 190, 29};
  static const TableSizes kB{10, 108, 854, 18, 47, 38, 443, 29};
  static const TableSizes kC{10, 110, 364, 39, 70, 39, 192, 31};
  switch (family) {
    case TableFamily::B: return kB;
    case TableFamily::C: return kC;
    default: return kAD;
  }
}

// The block is 29 bytes for AD and B and 31 for C. The offsets leave 2 bytes for loose and 8 each
// for kinds, values and variants.
Bytes BuildHandState(TableFamily family, const HandState& state) {
  const size_t size = SizesOf(family).handState;
  ByteWriter w(size);
  w.Raw(0, state.loose.data(), state.loose.size());
  w.Raw(2, state.kinds.data(), state.kinds.size());
  w.Raw(10, state.values.data(), state.values.size());
  w.Raw(18, state.variants.data(), state.variants.size());
  w.U8(26, state.numberA);
  w.U8(27, state.numberB);
  w.U8(28, state.claimedCard);
  // Only the C size has room past offset 29; its last two bytes take the wild values.
  if (size > 29) w.Raw(29, state.wild.data(), state.wild.size());
  return w.Take();
}

namespace {

// A null hand leaves the field unwritten but does not shorten the message, so every later offset
// stays the same.
void WriteHandState(ByteWriter& w, size_t at, TableFamily family, const HandState* hand) {
  if (hand != nullptr) w.Raw(at, BuildHandState(family, *hand));
}

}  // namespace

Bytes BuildSnapshotIdle(int64_t round, uint16_t banker) {
  ByteWriter w(10);
  w.I64(0, round);
  w.U16(8, banker);
  return w.Take();
}

namespace {

// Both game starts open alike: round, seat, flags, banker, then `cardBytes` of cards.
Bytes BuildGameStart(size_t size, size_t cardBytes, int64_t round, uint16_t seat, uint8_t flags, uint16_t banker,
                     const Bytes& cards) {
  // The common head takes 13 bytes: 8 of round, 2 of seat, 1 of flags, 2 of banker. The size
  // passed in must be at least 13 + cardBytes.
  ByteWriter w(size);
  w.I64(0, round);
  w.U16(8, seat);
  w.U8(10, flags);
  w.U16(11, banker);
  Bytes hand = cards;
  // Fewer cards are filled up with zeros and surplus ones cut, so the card area has the same
  // length for every hand.
  hand.resize(cardBytes, 0);
  w.Raw(13, hand);
  return w.Take();
}

}  // namespace

Bytes BuildGameStart99(TableFamily family, int64_t round, uint16_t seat, uint8_t flags, uint16_t banker,
                       const Bytes& cards) {
  // The cards fill all that follows the 13-byte head: 39 - 13 = 26 bytes for AD and C, 18 - 13 = 5
  // for B.
  const size_t size = SizesOf(family).start99;
  return BuildGameStart(size, size - 13, round, seat, flags, banker, cards);
}

Bytes BuildCardPlayed(uint16_t seat, uint8_t card) {
  ByteWriter w(3);
  w.U16(0, seat);
  w.U8(2, card);
  return w.Take();
}

// Family B has two extra flag bytes before the hand block, which moves it from offset 7 to 9. For
// the other families startsPlay and claimOffered have no field and are ignored.
Bytes BuildTurnPass(TableFamily family, uint16_t actingSeat, uint8_t flags, uint8_t card, uint16_t nextSeat,
                    uint8_t nextFlags, bool startsPlay, bool claimOffered, const HandState* hand) {
  ByteWriter w(SizesOf(family).turnPass);
  w.U16(0, actingSeat);
  w.U8(2, flags);
  w.U8(3, card);
  w.U16(4, nextSeat);
  w.U8(6, nextFlags);
  if (family == TableFamily::B) {
    w.U8(7, startsPlay ? 1 : 0);
    w.U8(8, claimOffered ? 1 : 0);
  }
  WriteHandState(w, family == TableFamily::B ? 9 : 7, family, hand);
  return w.Take();
}

// One layout with two seat counts: 8 for B, 3 otherwise. Lists shorter than the seat count leave
// their remaining fields unwritten, and longer ones are cut. The literal offsets below must follow
// the hands area, which ends at 138 for AD and C and at 363 for B.
Bytes BuildGameResult(TableFamily family, const GameResult& result) {
  const bool b = family == TableFamily::B;
  const size_t seats = b ? 8 : 3;
  // Past the 3-byte head come one 8-byte score and one more byte per seat, which is not filled
  // here. With 3 seats the hands start at 3 + 24 + 3 = 30, with 8 at 75.
  const size_t handsAt = 3 + 8 * seats + seats;
  ByteWriter w(SizesOf(family).result);
  w.U8(0, result.card);
  w.U16(1, result.sourceSeat);
  for (size_t i = 0; i < seats && i < result.seatScores.size(); ++i) w.I64(3 + 8 * i, result.seatScores[i]);
  for (size_t i = 0; i < seats && i < result.seatHands.size(); ++i) {
    Bytes hand = result.seatHands[i];
    // Only cuts, never pads: a hand over 36 bytes would spill into the next seat's field, while a
    // shorter one leaves the rest of its field alone.
    hand.resize(std::min<size_t>(hand.size(), 36));
    w.Raw(handsAt + 36 * i, hand);
  }
  w.I64(b ? 364 : 139, result.footerAmount);
  w.U16(b ? 375 : 150, result.winnerSeat);
  // B carries points for each seat, the others a single total; the field the family does not use
  // is ignored.
  if (b) {
    for (size_t i = 0; i < seats && i < result.seatPoints.size(); ++i) w.I32(377 + 4 * i, result.seatPoints[i]);
  } else {
    w.I32(152, result.pointTotal);
  }
  // The hand block closes the message: 161 + 29 = 190 for AD, 161 + 31 = 192 for C and 414 + 29 =
  // 443 for B.
  if (result.hand) WriteHandState(w, b ? 414 : 161, family, &*result.hand);
  return w.Take();
}

// Shortcut for a result without hands or points; the winner is also given as the source seat.
Bytes BuildGameResult(TableFamily family, uint16_t winnerSeat, const std::vector<int64_t>& seatScores) {
  GameResult result;
  result.winnerSeat = winnerSeat;
  result.sourceSeat = winnerSeat;
  result.seatScores = seatScores;
  return BuildGameResult(family, result);
}

// Always 64 bytes, room for eight seats, even for the three-seat families.
Bytes BuildSeatScores(const std::vector<int64_t>& changes) {
  ByteWriter w(64);
  for (size_t i = 0; i < 8 && i < changes.size(); ++i) w.I64(8 * i, changes[i]);
  return w.Take();
}

Bytes BuildSeatCounters(TableFamily family, const std::vector<uint8_t>& values) {
  Bytes out = values;
  out.resize(family == TableFamily::B ? 8 : 3, 0);
  return out;
}

Bytes BuildAutoPlayMark(uint16_t seat, bool on) {
  ByteWriter w(3);
  w.U16(0, seat);
  w.U8(2, on ? 1 : 0);
  return w.Take();
}

// As in SizesOf, the values are positional. These sizes include the hand block, so a change to
// handState there must be carried over here: an AD offer is 7 + 29 = 36, a C offer 7 + 31 = 38.
const OpeningSizes& OpeningSizesOf(TableFamily family) {
  static const OpeningSizes kAD{26, 103, 36, 33, 10};
  static const OpeningSizes kB{5, 108, 36, 33, 10};
  static const OpeningSizes kC{26, 110, 38, 35, 11};
  switch (family) {
    case TableFamily::B: return kB;
    case TableFamily::C: return kC;
    default: return kAD;
  }
}

Bytes BuildGameStart98(TableFamily family, int64_t round, uint16_t seat, uint8_t flags, uint16_t banker,
                       const Bytes& cards, const HandState* hand) {
  const size_t cardBytes = OpeningSizesOf(family).start98Cards;
  Bytes start = BuildGameStart(SizesOf(family).start98, cardBytes, round, seat, flags, banker, cards);
  if (hand != nullptr) {
    const Bytes block = BuildHandState(family, *hand);
    // The copy does not check bounds, so start98 must be at least 13 + cardBytes + the hand block:
    // 13 + 26 + 29 = 68 for AD, 13 + 5 + 29 = 47 for B. Without a hand this tail is not written.
    std::copy(block.begin(), block.end(), start.begin() + static_cast<std::ptrdiff_t>(13 + cardBytes));
  }
  return start;
}

namespace {

constexpr size_t kDiscardRow = 34;
constexpr size_t kMeldsPerRow = 8;

size_t SeatRows(TableFamily family) { return family == TableFamily::B ? 8 : 3; }

// Limits the length without padding, so a short or empty list writes only what it has and cannot
// reach the next field.
Bytes CutTo(const Bytes& bytes, size_t n) {
  Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), n)));
  return cut;
}

// The value lists, then the offset just past them.
size_t WriteValueLists(ByteWriter& w, size_t at, const TableSnapshot& state) {
  // List B comes before list A. Each has 8 bytes with one byte between them, hence the second at +
  // 9 and 17 in total.
  w.Raw(at, CutTo(state.valueListB, 8));
  w.Raw(at + 9, CutTo(state.valueListA, 8));
  return at + 17;
}

void WriteAutoPlay(ByteWriter& w, size_t at, const TableSnapshot& state) {
  for (size_t chair = 0; chair < 3 && chair < state.autoPlay.size(); ++chair) w.U8(at + chair, state.autoPlay[chair] ? 1 : 0);
}

}  // namespace

// Offsets are chained from the number of seat rows, so inserting a field moves everything behind
// it. For AD the wall count is at 52, the acting seat at 71 and the hand block at 74, ending at
// 103; for B the block ends at 108.
Bytes BuildSnapshotOpening(TableFamily family, const TableSnapshot& state) {
  const size_t block = SeatRows(family);
  ByteWriter w(OpeningSizesOf(family).snapshotOpening);
  w.I64(0, state.round);
  w.U16(8, state.banker);
  w.Raw(13, CutTo(state.ownHand, 36));
  const size_t wall = 13 + 36 + block;
  w.U8(wall, state.wallCount);
  const size_t acting = WriteValueLists(w, wall + 2, state);
  w.U16(acting, state.actingSeat);
  w.U8(acting + 2, state.actionFlags);
  if (state.hand) WriteHandState(w, acting + 3, family, &*state.hand);
  // C alone goes on after the hand block, with two choice values and three auto-play bytes: 105 +
  // 2 + 3 = 110.
  if (family == TableFamily::C) {
    const size_t after = acting + 3 + SizesOf(family).handState;
    w.Raw(after, CutTo(state.choiceValues, 2));
    WriteAutoPlay(w, after + 2, state);
  }
  return w.Take();
}

// Chained like the opening snapshot, with a 34-byte discard row and eight melds per seat. For AD
// the discards start at 20, the own hand at 123, the wall count at 162, the melds at 166 and the
// hand block at 328, which ends at 357, the full size.
Bytes BuildSnapshotPlay(TableFamily family, const TableSnapshot& state) {
  const size_t rows = SeatRows(family);
  ByteWriter w(SizesOf(family).snapshotPlay);
  w.I64(0, state.round);
  w.U16(8, state.banker);
  w.U16(10, state.actingSeat);
  w.U8(12, state.pendingCard);
  w.U8(13, state.actionFlags);
  w.U16(14, state.currentSeat);
  w.U8(16, state.currentCard);
  const size_t discards = 17 + rows;
  for (size_t row = 0; row < rows && row < state.discards.size(); ++row) {
    w.Raw(discards + row * kDiscardRow, CutTo(state.discards[row], kDiscardRow));
  }
  const size_t hand = discards + rows * kDiscardRow + 1;
  w.Raw(hand, CutTo(state.ownHand, 36));
  const size_t wall = hand + 36 + rows;
  w.U8(wall, state.wallCount);
  const size_t melds = wall + 1 + rows;
  for (size_t row = 0; row < rows && row < state.melds.size(); ++row) {
    for (size_t slot = 0; slot < kMeldsPerRow && slot < state.melds[row].size(); ++slot) {
      // A meld takes 6 bytes, and a row keeps all its 8 slots even when fewer are used. Row 1,
      // slot 2 is entry 10, at 60 bytes past the start of the melds.
      const size_t at = melds + 6 * (row * kMeldsPerRow + slot);
      w.U8(at, state.melds[row][slot].kind);
      w.U8(at + 1, state.melds[row][slot].card);
      w.U8(at + 5, state.melds[row][slot].flagged);
    }
  }
  const size_t handState = WriteValueLists(w, melds + 6 * rows * kMeldsPerRow + 1, state);
  if (state.hand) WriteHandState(w, handState, family, &*state.hand);
  // Computed even when there is no hand, since the block's space is reserved either way and the
  // family tails must not move.
  const size_t after = handState + SizesOf(family).handState;
  if (family == TableFamily::C) WriteAutoPlay(w, after + 2, state);
  if (family == TableFamily::B) {
    for (size_t chair = 0; chair < rows && chair < state.finished.size(); ++chair) {
      w.U8(after + chair, state.finished[chair] ? 1 : 0);
    }
  }
  return w.Take();
}

// The hand block starts at offset 7 in every family; only its length, and with it the total,
// differs.
Bytes BuildOperationOffer(TableFamily family, uint8_t count, uint8_t cardA, uint8_t cardB, uint16_t seat, bool extra,
                          uint8_t flags, const HandState* hand) {
  ByteWriter w(OpeningSizesOf(family).offer);
  w.U8(0, count);
  w.U8(1, cardA);
  w.U8(2, cardB);
  w.U8(3, flags);
  w.U16(4, seat);
  w.U8(6, extra ? 1 : 0);
  WriteHandState(w, 7, family, hand);
  return w.Take();
}

Bytes BuildOperationResult(TableFamily family, uint16_t seat, uint8_t kind, uint8_t card, const HandState* hand) {
  ByteWriter w(OpeningSizesOf(family).result);
  w.U16(0, seat);
  w.U8(2, kind);
  w.U8(3, card);
  WriteHandState(w, 4, family, hand);
  return w.Take();
}

// The fields end at byte 9 while the sizes are 10 and 11, so the tail is left unwritten. The next
// seat sits at the odd offset 7, right after the flagged byte.
Bytes BuildClaim(TableFamily family, uint16_t seat, uint16_t target, uint8_t kind, uint8_t card, uint16_t next,
                 uint8_t flagged) {
  ByteWriter w(OpeningSizesOf(family).claim);
  w.U16(0, seat);
  w.U16(2, target);
  w.U8(4, kind);
  w.U8(5, card);
  w.U8(6, flagged);
  w.U16(7, next);
  return w.Take();
}

Bytes BuildPlainDraw(uint16_t seat, uint8_t count, uint8_t cardA, uint8_t cardB) {
  ByteWriter w(5);
  w.U8(0, count);
  w.U8(1, cardA);
  w.U8(2, cardB);
  w.U16(3, seat);
  return w.Take();
}

// Reuses the 5-byte plain draw layout: the value goes where the count stands, both cards are 0 and
// the seat is at offset 3. A change to BuildPlainDraw changes this message too.
Bytes BuildSeatValue(uint16_t seat, uint8_t value) { return BuildPlainDraw(seat, value, 0, 0); }

}  // namespace olvex::gameserver
