/*
 * Resolves a field name to a storage slot while compiling, which leaves only an index check and
 * the record's own accessor for run time. The name table is expanded several times: into one
 * traits type per record, pairing its split names with its layout, and into one check per record
 * that the two agree. PlaceOf finds a name's position and walks the layout up to it, giving the
 * field, its first slot and its wire offset. The accessors then reject a field of the wrong kind
 * and go to the record's numbers, byte arrays or nested records.
 */
#pragma once
// The table records of TableRecords.h by name: each record's fields named in wire order, the names
// the table code uses for the frames and snapshots, and read and write access by field name,
// checked when it compiles (a name the record lacks, or a number read from a byte field, does not
// build).
//
//   table_names::Get<"roundValue">(frame)            a number field (array fields: element index)
//   table_names::Set<"actionFlags">(frame, 0x80)
//   table_names::Bytes<"cards">(frame)               a byte field's array (the record's own)
//   table_names::Block<"handState">(frame)           a nested record, typed (TableBlock29/31)
//   table_names::Block<"melds">(snapshot, 23)        an element of a nested record array
//   table_names::Offset<TableRecordAD7, "currentCard">()   the field's wire offset
//
// The record classes keep their landed names; `table_ad`, `table_b` and `table_c` give each family's
// records their frame names (`table_c::Frame160Record` is the one class tables A, C and D share).
// An element index outside an array field raises IndexOutOfRangeException. Threads: as the record.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "Game/Net/TableRecords.h"

// Field names of every record, in wire order; "_" marks bytes the table code does not read.
#define OLX_TABLE_FIELD_NAMES(X)                                                                                  \
    X(TableBlock29, looseCards, meldKinds, meldValues, meldVariants, numberA, numberB, claimedCard)                 \
    X(TableBlock31, looseCards, meldKinds, meldValues, meldVariants, numberA, numberB, claimedCard, wildCards)      \
    X(TableEntry6, kind, card, _, _, flaggedCount)                                                                 \
    X(TableRecordAD1, roundValue, currentSeat, actionFlags, bankerSeat, cards, handState)                          \
    X(TableRecordAD2, roundValue, currentSeat, actionFlags, bankerSeat, cards)                                     \
    X(TableRecordAD3, seat, auxWord1, actionFlags, card, flaggedCount, auxWord2, auxByte)                          \
    X(TableRecordAD4, actingSeat, actionFlags, card, nextSeat, nextFlags, handState)                               \
    X(TableRecordAD5, roundValue, bankerSeat)                                                                       \
    X(TableRecordAD6, roundValue, bankerSeat, _, _, ownHand, _, remainingCards, _, valueListB, _, valueListA,       \
      actingSeat, actionFlags, handState)                                                                           \
    X(TableRecordAD7, roundValue, bankerSeat, actingSeat, pendingCard, actionFlags, currentCardSeat, currentCard, _, \
      discards, _, ownHand, _, remainingCards, _, melds, _, valueListB, _, valueListA, handState)                   \
    X(TableRecordAD8, seat, card)                                                                                   \
    X(TableRecordAD9, count, cards, seat)                                                                           \
    X(TableRecordAD10, count, cards, actionFlags, seat, extraFlag, handState)                                       \
    X(TableRecordAD11, seat, actionFlags, card, handState)                                                          \
    X(TableRecordAD12, resultCardA, sourceSeat, seatScores, _, seatHands, resultCardB, footerAmount, _, noVoice,    \
      winnerSeat, pointTotal, _, handState)                                                                         \
    X(TableRecordAD13, seatValues)                                                                                  \
    X(TableRecordB1, roundValue, currentSeat, actionFlags, bankerSeat, cards, handState)                           \
    X(TableRecordB2, roundValue, currentSeat, actionFlags, bankerSeat, cards)                                      \
    X(TableRecordB3, seat, auxWord1, actionFlags, card, flaggedCount, auxWord2, auxByte)                           \
    X(TableRecordB4, actingSeat, actionFlags, card, nextSeat, nextFlags, startsPlay, claimOffered, handState)       \
    X(TableRecordB5, roundValue, bankerSeat)                                                                        \
    X(TableRecordB6, roundValue, bankerSeat, _, _, ownHand, _, remainingCards, _, valueListB, _, valueListA,        \
      actingSeat, actionFlags, handState)                                                                           \
    X(TableRecordB7, roundValue, bankerSeat, actingSeat, pendingCard, actionFlags, currentCardSeat, currentCard, _,  \
      discards, _, ownHand, _, remainingCards, _, melds, _, valueListB, _, valueListA, handState, finishedMarks, _) \
    X(TableRecordB8, seat, card)                                                                                    \
    X(TableRecordB9, count, cards, seat)                                                                            \
    X(TableRecordB10, count, cards, actionFlags, seat, extraFlag, handState)                                        \
    X(TableRecordB11, seat, actionFlags, card, handState)                                                           \
    X(TableRecordB12, resultCardA, sourceSeat, seatScores, _, seatHands, resultCardB, footerAmount, _, noVoice,     \
      winnerSeat, seatPoints, _, handState)                                                                         \
    X(TableRecordB13, scoreChanges)                                                                                 \
    X(TableRecordB14, seatValues)                                                                                   \
    X(TableRecordC1, roundValue, currentSeat, actionFlags, bankerSeat, cards, handState)                           \
    X(TableRecordC2, roundValue, currentSeat, actionFlags, bankerSeat, cards)                                      \
    X(TableRecordC3, seat, auxWord1, actionFlags, card, flaggedCount, auxWord2, auxByte, auxFlag)                  \
    X(TableRecordC4, actingSeat, actionFlags, card, nextSeat, nextFlags, handState, auxFlag)                       \
    X(TableRecordC5, roundValue, bankerSeat)                                                                        \
    X(TableRecordC6, roundValue, bankerSeat, _, _, ownHand, _, remainingCards, _, valueListB, _, valueListA,        \
      actingSeat, actionFlags, handState, choiceValues, autoPlayMarks)                                              \
    X(TableRecordC7, roundValue, bankerSeat, actingSeat, pendingCard, actionFlags, currentCardSeat, currentCard, _,  \
      discards, _, ownHand, _, remainingCards, _, melds, _, valueListB, _, valueListA, handState, _, autoPlayMarks) \
    X(TableRecordC8, seat, card)                                                                                    \
    X(TableRecordC9, count, cards, seat)                                                                            \
    X(TableRecordC10, count, cards, actionFlags, seat, extraFlag, handState)                                        \
    X(TableRecordC11, seat, actionFlags, card, handState)                                                           \
    X(TableRecordC12, resultCardA, sourceSeat, seatScores, _, seatHands, resultCardB, footerAmount, _, noVoice,     \
      winnerSeat, pointTotal, _, handState)                                                                         \
    X(TableRecordC13, seat, _)                                                                                      \
    X(TableRequestAD1, code)                                                                                        \
    X(TableRequestB1, code)                                                                                         \
    X(TableRequestC1, code)                                                                                         \
    X(TableByteRecordA, kind, card)                                                                                 \
    X(TableRequestB2, kind, card)                                                                                   \
    X(TableCardRecordA, answer)                                                                                     \
    X(TableByteRecordB, kind, card)                                                                                 \
    X(TableRequestB3, kind, card)                                                                                   \
    X(TableCardRecordB, answer)                                                                                     \
    X(TableRequestC4, seat, on)

// The frame names of each family's records.
#define OLX_TABLE_FRAME_NAMES(X)                                                                              \
    X(Frame98Record, TableRecordAD1, TableRecordB1, TableRecordC1)                                            \
    X(Frame99Record, TableRecordAD2, TableRecordB2, TableRecordC2)                                            \
    X(Frame104Record, TableRecordAD3, TableRecordB3, TableRecordC3)                                           \
    X(Frame124Record, TableRecordAD4, TableRecordB4, TableRecordC4)                                           \
    X(TableSnapshotIdle, TableRecordAD5, TableRecordB5, TableRecordC5)                                        \
    X(TableSnapshotOpening, TableRecordAD6, TableRecordB6, TableRecordC6)                                     \
    X(TableSnapshotPlay, TableRecordAD7, TableRecordB7, TableRecordC7)                                        \
    X(Frame101Record, TableRecordAD8, TableRecordB8, TableRecordC8)                                           \
    X(Frame112Record, TableRecordAD9, TableRecordB9, TableRecordC9)                                           \
    X(Frame102Record, TableRecordAD10, TableRecordB10, TableRecordC10)                                        \
    X(Frame103Record, TableRecordAD11, TableRecordB11, TableRecordC11)                                        \
    X(Frame106Record, TableRecordAD12, TableRecordB12, TableRecordC12)                                        \
    X(Frame160Record, TableRecordAD13, TableRecordB14, TableRecordAD13)                                       \
    X(HandStateRecord, TableBlock29, TableBlock29, TableBlock31)                                              \
    X(MeldEntryRecord, TableEntry6, TableEntry6, TableEntry6)                                                 \
    X(PlayCardRecord, TableRequestAD1, TableRequestB1, TableRequestC1)

// Each alias macro receives a whole row and uses one column of it, so a single table fills three
// namespaces. Frame98Record, for instance, is TableRecordAD1, TableRecordB1 or TableRecordC1
// depending on the namespace.
#define OLX_TABLE_FRAME_ALIAS_AD(Name, AD, B, C) using Name = AD;
#define OLX_TABLE_FRAME_ALIAS_B(Name, AD, B, C) using Name = B;
#define OLX_TABLE_FRAME_ALIAS_C(Name, AD, B, C) using Name = C;
namespace table_ad {
OLX_TABLE_FRAME_NAMES(OLX_TABLE_FRAME_ALIAS_AD)
}
namespace table_b {
// Record and frame numbers do not run in step across families: here record 13 is frame 105, and
// frame 160 is TableRecordB14. The last two aliases hide the global classes of the same names, so
// inside this namespace TableByteRecordA means TableRequestB2, and the global class has to be
// written ::TableByteRecordA.
OLX_TABLE_FRAME_NAMES(OLX_TABLE_FRAME_ALIAS_B)
using Frame105Record = TableRecordB13;
// Table B answers with the records of its own class; their layouts are tables A and D's.
using TableByteRecordA = TableRequestB2;
using TableByteRecordB = TableRequestB3;
}  // namespace table_b
namespace table_c {
// Some of these aliases are the same type as their namesakes elsewhere; MeldEntryRecord is
// TableEntry6 in all three namespaces. Two overloads that differ only in such an alias would
// therefore be one function defined twice.
OLX_TABLE_FRAME_NAMES(OLX_TABLE_FRAME_ALIAS_C)
using HandStateRecordC = TableBlock31;
using Frame130Record = TableRecordC13;
using AutoPlayRecord = TableRequestC4;
}  // namespace table_c
#undef OLX_TABLE_FRAME_ALIAS_AD
#undef OLX_TABLE_FRAME_ALIAS_B
#undef OLX_TABLE_FRAME_ALIAS_C

namespace table_names {

// A field name given as a template argument.
template <size_t N>
struct FieldName
{
    // Has to stay public: a class type can be a template parameter only if its members are public,
    // and the characters themselves are what make two names the same argument.
    char text[N];
    // Left implicit so that a string literal can stand directly between the angle brackets, as in
    // Get<"card">.
    consteval FieldName(const char (&s)[N]) { std::copy_n(s, N, text); }
    // N counts the literal's closing zero, which the view drops: "card" has N = 5 and a view of 4
    // characters. With the zero included, no name from the list would compare equal.
    constexpr std::string_view View() const { return {text, N - 1}; }
};

// A record's field names, split once from the comma-separated list the table gives: the checks
// below then compare ready names instead of scanning the list again for every pair.
template <size_t N>
struct NameList
{
    // The views point into the string literal made from the table row. A literal lives for the
    // whole program, so they stay valid without a copy of the text.
    std::array<std::string_view, N> names{};
};

// The count is needed before the split because it sizes the NameList: "kind, card" has one comma
// and so two names.
consteval size_t NameCount(std::string_view list)
{
    return size_t(std::count(list.begin(), list.end(), ',')) + 1;
}

// Cuts one name off the front of the list per pass. N must be the NameCount of the same list: a
// smaller N would drop the last names, a larger one would add empty ones. "seat, card" gives
// "seat", then " card", which is trimmed to "card".
template <size_t N>
consteval NameList<N> SplitNames(std::string_view list)
{
    NameList<N> out;
    for (size_t i = 0; i < N; ++i)
    {
        const size_t comma = list.find(',');
        // For the last name comma is npos, and substr limits that to the text that is left.
        std::string_view name = list.substr(0, comma);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        out.names[i] = name;
        // The last pass has no comma to step over. npos + 1 would wrap to 0 and remove nothing, so
        // the whole remainder is removed instead.
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return out;
}

// Declared without a body, so naming a record that is not in the table above fails to compile
// instead of finding an empty layout.
template <class R>
struct RecordTraits;

// Name serves both as the class and as the name of its layout in table_layouts, so the two have to
// be spelled alike. Turning the arguments into a string reduces the white space between them to
// single spaces, which is why rows that continue on a second line split like the others.
#define OLX_TABLE_RECORD_TRAITS(Name, ...)                                                        \
    template <>                                                                                   \
    struct RecordTraits<Name>                                                                     \
    {                                                                                             \
        static constexpr std::span<const TableField> kLayout{table_layouts::Name};               \
        static constexpr auto kNames = SplitNames<NameCount(#__VA_ARGS__)>(#__VA_ARGS__).names;   \
    };
OLX_TABLE_FIELD_NAMES(OLX_TABLE_RECORD_TRAITS)
#undef OLX_TABLE_RECORD_TRAITS

// The position of a field in the record's layout; a name the record lacks stops compilation.
template <class R, FieldName Name>
consteval size_t FieldIndex()
{
    // The first match wins. That matters only for "_", which may occur several times in a record
    // and would always give the first such field.
    constexpr auto& names = RecordTraits<R>::kNames;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == Name.View())
            return i;
    // A throw cannot be part of a constant expression, so reaching this line in a consteval
    // function is a build error and never an exception at run time.
    throw "the record has no field of this name";
}

// Names the three arrays in which a record stores its values. Slots are numbered from 0 in each of
// them separately, so a slot number means nothing without its kind.
enum class Slot : uint8_t
{
    Number,
    Bytes,
    Block
};

constexpr Slot SlotOf(TableFieldKind kind)
{
    switch (kind)
    {
    case TableFieldKind::Bytes: return Slot::Bytes;
    case TableFieldKind::Block29: case TableFieldKind::Block31: case TableFieldKind::Entry6: return Slot::Block;
    // All plain values, whatever their wire width, share the number array. A new scalar kind is
    // covered by this default, but a new byte or nested kind needs a case of its own or it would
    // be counted and read as a number.
    default: return Slot::Number;
    }
}

// Where a field's values sit in the record's arrays (Numbers, ByteFields or Blocks).
struct FieldPlace
{
    // A copy of the layout entry: its kind selects the array and the conversion in Set, its count
    // limits the element index.
    TableField field;
    int32_t first;  // the first slot of the field in its array
    int32_t offset; // its first byte on the wire
};

template <class R, FieldName Name>
consteval FieldPlace PlaceOf()
{
    constexpr auto layout = RecordTraits<R>::kLayout;
    constexpr size_t index = FieldIndex<R, Name>();
    // Adds up the slots of the earlier fields that share this field's array; the others are passed
    // over. A number or nested field takes count slots, but a byte field takes one, since its
    // bytes are held as a single array. In a layout of one U16, a byte field, four U8 and another
    // U16, the last field gets first = 1 + 4 = 5.
    int32_t first = 0;
    for (size_t i = 0; i < index; ++i)
        if (SlotOf(layout[i].kind) == SlotOf(layout[index].kind))
            first += SlotOf(layout[i].kind) == Slot::Bytes ? 1 : layout[i].count;
    // Unlike first, the offset takes in every earlier field, whichever array holds it.
    return {layout[index], first, TableLayoutBytes(layout.first(index))};
}

// Every named record gives a name to each of its fields, and no name twice.
template <class R>
consteval bool NamesFitLayout()
{
    constexpr auto& names = RecordTraits<R>::kNames;
    // Names and layout are kept in different headers and tied only by position. A field added to a
    // layout without a name here would shift the meaning of the names after it, so unequal counts
    // stop the build.
    if (names.size() != RecordTraits<R>::kLayout.size())
        return false;
    // Compares every pair once, letting "_" repeat. Two names that have changed places still pass,
    // so the order in the table has to be checked by hand against the layout.
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            if (names[i].empty() || (names[i] != "_" && names[i] == names[j]))
                return false;
    return true;
}
// Applies the check to every record in the table. Without this expansion a mismatch would stay
// hidden until some accessor used the record.
#define OLX_TABLE_CHECK_NAMES(Name, ...) static_assert(NamesFitLayout<Name>(), #Name ": names and fields disagree");
OLX_TABLE_FIELD_NAMES(OLX_TABLE_CHECK_NAMES)
#undef OLX_TABLE_CHECK_NAMES

template <TableFieldKind K>
struct BlockClass;
// Ties a nested field's kind to the class that Block returns. Block casts on the strength of this
// mapping alone, so it must name the class that the record really stores for that kind; a nested
// kind with no specialisation does not compile there.
template <>
struct BlockClass<TableFieldKind::Block29>
{
    using type = TableBlock29;
};
template <>
struct BlockClass<TableFieldKind::Block31>
{
    using type = TableBlock31;
};
template <>
struct BlockClass<TableFieldKind::Entry6>
{
    using type = TableEntry6;
};

// Turns an element index into a slot of the record's array. The test is against the field's own
// count because an index just past it would usually still be a valid slot, namely that of the next
// field in the same array.
inline int32_t ElementSlot(const FieldPlace& place, int32_t element)
{
    // The cast covers negative indexes in the same comparison: -1 becomes 4294967295, which is
    // beyond the count.
    if (uint32_t(element) >= place.field.count)
        rt::ThrowIndexOutOfRange();
    return place.first + element;
}

// Name comes first in the template list so that a caller writes only the name and R is deduced
// from the record.
template <FieldName Name, class R>
int64_t Get(const rt::Ref<R>& record, int32_t element = 0)
{
    // Being constexpr, this makes the search by name happen during the build, and lets the
    // static_assert below test the kind.
    constexpr FieldPlace place = PlaceOf<R, Name>();
    static_assert(SlotOf(place.field.kind) == Slot::Number, "not a number field");
    return record->Number(ElementSlot(place, element));
}

// Stores the value as the field's wire width will write it (booleans 0 or 1).
template <FieldName Name, class R>
void Set(const rt::Ref<R>& record, int64_t value, int32_t element = 0)
{
    constexpr FieldPlace place = PlaceOf<R, Name>();
    static_assert(SlotOf(place.field.kind) == Slot::Number, "not a number field");
    // SetNumber takes 64 bits, so the value is first cut to what the field can carry; otherwise
    // the record would hold a number that its frame cannot. 300 in a U8 field becomes 44, and -1
    // in a U16 field becomes 65535.
    switch (place.field.kind)
    {
    case TableFieldKind::U8: value = uint8_t(value); break;
    // Tests the whole value before narrowing it: 256 gives 1 here, where a cast to a byte would
    // give 0.
    case TableFieldKind::Bool: value = value != 0 ? 1 : 0; break;
    case TableFieldKind::U16: value = uint16_t(value); break;
    case TableFieldKind::I32: value = int32_t(value); break;
    // Other number kinds are stored as given, so a new kind narrower than 64 bits needs its own
    // case above.
    default: break;
    }
    record->SetNumber(ElementSlot(place, element), value);
}

template <FieldName Name, class R>
rt::Ref<ByteArray> Bytes(const rt::Ref<R>& record)
{
    constexpr FieldPlace place = PlaceOf<R, Name>();
    static_assert(SlotOf(place.field.kind) == Slot::Bytes, "not a byte field");
    // There is no element index, as the field's bytes are one slot. Since the array is not a copy,
    // writing to it changes the record.
    return record->BytesAt(place.first);
}

template <FieldName Name, class R>
auto Block(const rt::Ref<R>& record, int32_t element = 0)
{
    constexpr FieldPlace place = PlaceOf<R, Name>();
    static_assert(SlotOf(place.field.kind) == Slot::Block, "not a nested record");
    using B = typename BlockClass<place.field.kind>::type;
    // The slot is the field's first plus the element, so melds element 23 is found 23 slots after
    // the first meld. The cast itself is unchecked and depends on BlockClass.
    return rt::Ref<B>(static_cast<B*>(record->BlockAt(ElementSlot(place, element)).get()));
}

// Needs no record object, so nothing can be deduced and R is written out, ahead of the name.
template <class R, FieldName Name>
consteval int32_t Offset(int32_t element = 0)
{
    constexpr FieldPlace place = PlaceOf<R, Name>();
    // Elements of a field lie next to each other: element 3 of a U16 field at offset 10 is at 10 +
    // 3 * 2 = 16. The caller keeps element below the field's count, as ElementSlot is not involved
    // here.
    return place.offset + element * TableFieldWidth(place.field.kind);
}

}  // namespace table_names
