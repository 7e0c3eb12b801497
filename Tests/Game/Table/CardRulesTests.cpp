// The four rule sets: melds, flagged counts, decks, seat tables and names, and the configured
// text they are read from, refused whole when a row is damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Game/Net/GameGlobals.h"
#include "Game/Table/CardFace.h"
#include "Tests/Game/Net/NetTestSupport.h"
#include "Tools/DataWriter/CardRuleText.h"

namespace {

using net_test::RaisedBy;

// Tests the four rule sets directly and the parser that fills their tables. RulesOf fetches a rule
// set by kind without going through the global game kind, and the meld, deck and seat tests read
// their results from it. The parser tests damage one row of the shipped text through WithRow, feed
// it to CardRuleData::Parse and compare the error. The last test swaps the global loader, so that
// CardRuleData::Load meets a missing or damaged resource, and then checks that the shared tables
// did not change.
constexpr int32_t kUnwritten = 0x7F;

// A kind other than 10, 301 or 333 falls through to the 3001 rules, so a mistyped kind in a case
// does not fail here but is tested against 3001.
rt::Ref<CardRules> RulesOf(int32_t kind)
{
    switch (kind)
    {
    case 10: return CardRules10::get_Instance();
    case 301: return CardRules301::get_Instance();
    case 333: return CardRules333::get_Instance();
    default: return CardRules3001::get_Instance();
    }
}

TEST(CardRulesTests, MeldsAreWrittenAsCardCodes)
{
    struct Case
    {
        int32_t rules;
        int32_t kind;
        int32_t valueIndex;
        // The number of cards written in flagged form. With one or more flagged, the rest of the
        // meld uses first-set codes too: index 13 gives 0x24 four times with none flagged, but
        // 0x14, 0x04, 0x04, 0x04 with one.
        int32_t flagged;
        std::vector<int32_t> written;
        // The value BuildMeld returns is the meld's size and not the number of cards written: kind
        // 32 with a flagged count of -1 returns 5 and leaves the array untouched. Only the unknown
        // kinds 8 and 0 return 0.
        int32_t count;
    };
    const Case cases[] = {
        // Flagged cards lead in 3001, 333 and 10 and close the meld in 301.
        {3001, 16, 2, 1, {0x13, 0x03, 0x03, 0x03}, 4},
        {301, 16, 2, 1, {0x03, 0x03, 0x03, 0x13}, 4},
        {10, 32, 0, 2, {0x11, 0x11, 0x01, 0x01, 0x01}, 5},
        {301, 32, 0, 2, {0x01, 0x01, 0x01, 0x11, 0x11}, 5},
        {333, 2, 13, 0, {0x24, 0x24, 0x24, 0x24}, 4},
        {333, 2, 13, 1, {0x14, 0x04, 0x04, 0x04}, 4},
        {301, 2, 13, 2, {0x04, 0x04, 0x14, 0x14}, 4},
        {3001, 1, 4, 0, {0x05, 0x05, 0x05}, 3},
        {10, 4, 9, 1, {0x1A, 0x0A, 0x0A, 0x0A, 0x0A}, 5},
        // Runs of three ignore the flagged count.
        {333, 64, 0, 0, {0x01, 0x02, 0x03}, 3},
        {333, 64, 7, 2, {0x08, 0x09, 0x0A}, 3},
        {301, 64, 10, 0, {0x21, 0x01, 0x22}, 3},
        {10, 64, 12, 0, {0x23, 0x24, 0x25}, 3},
        {3001, 64, 15, 1, {0x07, 0x0A, 0x26}, 3},
        {333, 64, 16, 0, {0x27, 0x03, 0x28}, 3},
        {301, 64, 18, 0, {0x29, 0x2A, 0x2B}, 3},
        {10, 64, 21, 0, {0x08, 0x09, 0x2C}, 3},
        // Nothing written: a run without a table row, a flagged count beyond two, an unknown kind.
        {333, 64, 8, 0, {}, 3},
        {333, 64, 22, 0, {}, 3},
        {333, 1, 4, 3, {}, 3},
        {301, 32, 4, -1, {}, 5},
        {333, 8, 4, 0, {}, 0},
        {10, 0, 4, 0, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rules << ": (" << c.kind << ", " << c.valueIndex << ", " << c.flagged << ")");
        // Six slots are one more than the longest meld of five, so a card written past the end of
        // a meld shows up in the comparison instead of raising.
        rt::Ref<IntArray> cards = rt::NewArray<int32_t>(6);
        std::fill(cards->begin(), cards->end(), kUnwritten);
        EXPECT_EQ(RulesOf(c.rules)->BuildMeld(c.kind, c.valueIndex, c.flagged, cards), c.count);
        std::vector<int32_t> expected = c.written;
        // Padding with the same filler lets one comparison check both the written cards and the
        // slots that must stay untouched. The filler must not be a code that a case expects.
        expected.resize(6, kUnwritten);
        EXPECT_EQ(std::vector<int32_t>(cards->begin(), cards->end()), expected);
    }
}

TEST(CardRulesTests, AShortArrayTakesWhatFitsThenRaises)
{
    rt::Ref<CardRules> rules = RulesOf(333);
    rt::Ref<IntArray> cards = rt::NewArray<int32_t>(4);
    // Kind 4 writes five cards. The first four fit and stay in the array, and the fifth raises, so
    // a caller that catches the error is left with a partly filled array.
    EXPECT_EQ(RaisedBy([&] { rules->BuildMeld(4, 0, 0, cards); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(std::vector<int32_t>(cards->begin(), cards->end()), std::vector<int32_t>(4, 0x01));

    rt::Ref<IntArray> two = rt::NewArray<int32_t>(2);
    // The run for index 15 is 0x07, 0x0A, 0x26, and the third card is the one that does not fit.
    EXPECT_EQ(RaisedBy([&] { RulesOf(301)->BuildMeld(64, 15, 0, two); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(std::vector<int32_t>(two->begin(), two->end()), (std::vector<int32_t>{0x07, 0x0A}));

    EXPECT_EQ(RaisedBy([&] { rules->BuildMeld(1, 0, 0, nullptr); }), "System.NullReferenceException");
    // A kind that writes nothing touches no array, not even a missing one.
    EXPECT_EQ(rules->BuildMeld(8, 0, 0, nullptr), 0);
}

TEST(CardRulesTests, FlaggedCardsAreCountedByValueIndex)
{
    // The kind is put back by hand on the last line, so the checks in between are EXPECTs: an
    // ASSERT would return early and leave 301 set for later tests.
    const int32_t saved = GameGlobals::GameKind;
    GameGlobals::GameKind = 301;
    struct Case
    {
        std::vector<uint8_t> codes;
        // Pairs of value index and count, in the order in which the indices first turn up: 0x1A
        // three times and then 0x15 gives {9, 3} before {4, 1}. Unflagged codes add no entry, not
        // even one with a zero count.
        std::vector<std::pair<int32_t, int32_t>> counts;
    };
    const Case cases[] = {
        {{0x11, 0x01, 0x11, 0x1A, 0x21}, {{0, 2}, {9, 1}}},
        {{}, {}},
        {{0x01, 0x21, 0x31, 0x2D}, {}},
        {{0x1A, 0x1A, 0x1A, 0x15}, {{9, 3}, {4, 1}}},
    };
    for (const Case& c : cases)
    {
        rt::Ref<CountMap> counts = RulesOf(333)->CountFlagged(net_test::ToArray(c.codes));
        std::vector<std::pair<int32_t, int32_t>> seen;
        for (auto entry : *counts)
            seen.emplace_back(entry.key, entry.value);
        EXPECT_EQ(seen, c.counts);
    }
    EXPECT_EQ(RaisedBy([] { RulesOf(10)->CountFlagged(nullptr); }), "System.NullReferenceException");
    GameGlobals::GameKind = saved;
}

TEST(CardRulesTests, EachKindHasItsDeckNameAndValueRule)
{
    std::set<std::string> names;
    for (int32_t kind : CardRuleData::kKinds)
    {
        SCOPED_TRACE(kind);
        rt::Ref<CardRules> rules = RulesOf(kind);
        // The two extra cards of 301 are its wild cards, code 0x31, which are counted below.
        const int32_t size = kind == 301 ? 112 : 110;
        EXPECT_EQ(rules->get_DeckSize(), size);
        // This stops the test on a wrong length, because the count that follows walks the same
        // table.
        ASSERT_EQ(rules->get_DeckTable()->Length(), size);
        const int32_t wild = int32_t(std::count(rules->get_DeckTable()->begin(), rules->get_DeckTable()->end(), 0x31));
        EXPECT_EQ(wild, kind == 301 ? 2 : 0);
        EXPECT_EQ(rules->ValueIndex(0x31), kind == 301 ? 22 : 10);
        EXPECT_EQ(rules->ValueIndex(0x2D), 22);
        EXPECT_EQ(rules->get_CardNames()->Length(), 23);
        EXPECT_EQ(rules->get_SpriteNames()->Length(), 23);
        // The tables themselves, not copies.
        EXPECT_EQ(rules->get_CardNames().get(), rules->get_CardNames().get());
        EXPECT_EQ(rules->get_SeatTable().get(), rules->get_SeatTable().get());
        // An ASSERT, since the next line reads through the pointer.
        ASSERT_TRUE(rules->get_RuleName());
        names.insert(rt::StringToUtf8(rules->get_RuleName().get()));
    }
    // The set merges equal names, so a size of four proves that no two kinds share one.
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(names.count(""), 0u);
}

TEST(CardRulesTests, SeatsAreSeenFromTheOwnChair)
{
    rt::Ref<CardRules> three = RulesOf(333);
    // With three chairs, positions run upward from the own chair, which is 1: seen from chair 1,
    // chair 2 is at 2, and chair 0 comes round at 3.
    EXPECT_EQ(three->SeatPosition(1, 2), 2);
    EXPECT_EQ(three->SeatPosition(1, 0), 3);
    EXPECT_EQ(three->SeatPosition(1, 1), 1);
    for (int32_t kind : CardRuleData::kKinds)
    {
        SCOPED_TRACE(kind);
        rt::Ref<CardRules> rules = RulesOf(kind);
        const int32_t n = kind == 10 ? 8 : 3;
        ASSERT_EQ(rules->get_SeatTable()->Length(), n);
        for (int32_t own = 0; own < n; ++own)
        {
            // Distinct whole numbers, n of them, with lowest 1 and highest n, can only be 1 to n
            // without a gap. The checks below therefore prove that no two chairs share a position.
            std::set<int32_t> positions;
            for (int32_t chair = 0; chair < n; ++chair)
                positions.insert(rules->SeatPosition(own, chair));
            EXPECT_EQ(rules->SeatPosition(own, own), 1);
            EXPECT_EQ(positions.size(), size_t(n));
            EXPECT_EQ(*positions.begin(), 1);
            EXPECT_EQ(*positions.rbegin(), n);
        }
        // Plain variables, not a structured binding: clang 14 lets no lambda capture one.
        for (const std::pair<int, int>& seats : {std::pair{n, 0}, std::pair{0, n}, std::pair{-1, 0}, std::pair{0, -1}, std::pair{n + 5, n}})
        {
            const int a = seats.first;
            const int b = seats.second;
            // Both arguments have to be checked on their own. The pair 0 and n has a valid own
            // chair, and must raise instead of reading on into the next chair's row.
            EXPECT_EQ(RaisedBy([&] { rules->SeatPosition(a, b); }), "System.IndexOutOfRangeException") << a << "," << b;
        }
    }
}

// The shipped text with the row that starts with `key` (and names `kind`, when given) replaced.
std::string WithRow(const std::string& key, const std::string& row)
{
    std::string text = CardRuleText();
    // This takes the first match anywhere in the text, so a key must not occur earlier than the
    // row it is meant for. A key such as "rule,333" includes the kind because several rows start
    // with the same word.
    const size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << key;
    const size_t end = text.find('\n', at);
    // The line break stays, so an empty row leaves a blank line. The parser passes over it, and
    // the case then reports the missing row and not a malformed one.
    return text.replace(at, end - at, row);
}

rt::Ref<CardRuleData> Parsed(const std::string& text, std::string* error)
{
    // A refused text gives a null result and puts the reason into error.
    return CardRuleData::Parse(net_test::ToArray(std::vector<uint8_t>(text.begin(), text.end())), error);
}

// The cells begin with a comma so that they can be appended straight to a key: Numbers(2, 1) is
// ",1,1", and "deck,10" followed by it is a row with two cards.
std::string Numbers(int32_t count, int32_t value)
{
    std::string cells;
    for (int32_t i = 0; i < count; ++i)
        cells += "," + std::to_string(value);
    return cells;
}

TEST(CardRulesTests, TheShippedTextLoads)
{
    std::string error;
    rt::Ref<CardRuleData> data = Parsed(CardRuleText(), &error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(rt::StringToUtf8((*data->SpriteNames)[22].get()), "card_22");
    // The rule sets were read from it.
    EXPECT_EQ(rt::StringToUtf8(RulesOf(301)->get_RuleName().get()), rt::StringToUtf8((*data->RuleNames)[2].get()));
}

TEST(CardRulesTests, ADamagedRowRefusesTheWholeText)
{
    struct Case
    {
        const char* what;
        std::string text;
        // A part of the message is enough. The full text also carries the row number, as in "row 1
        // (names): needs 23 texts", and leaving it out keeps the cases independent of the row
        // order.
        const char* error;
    };
    const Case cases[] = {
        {"22 names", WithRow("names", "names" + Numbers(22, 1)), "(names): needs 23 texts"},
        {"24 sprites", WithRow("sprites", "sprites" + Numbers(24, 1)), "(sprites): needs 23 texts"},
        {"two prefixes", WithRow("flagged", "flagged,a,b"), "(flagged): needs one prefix"},
        {"a rule of an unknown kind", WithRow("rule,333", "rule,334,x"), "(rule): names no game kind"},
        {"a kind that is no number", WithRow("rule,333", "rule,x,y"), "(rule): names no game kind"},
        {"a short deck", WithRow("deck,10", "deck,10" + Numbers(109, 1)), "(deck): needs the kind's deck size"},
        {"110 cards for 301", WithRow("deck,301", "deck,301" + Numbers(110, 1)), "(deck): needs the kind's deck size"},
        {"a value beyond ten", WithRow("deck,10", "deck,10" + Numbers(110, 0x0B)), "(deck): holds a code that is no card"},
        {"a wild card outside 301", WithRow("deck,333", "deck,333" + Numbers(110, 0x31)), "(deck): holds a code"},
        {"a deck cell that is no number", WithRow("deck,10", "deck,10,a" + Numbers(109, 1)), "(deck): needs"},
        {"eight chairs for 301", WithRow("seats,301", "seats,301,8" + Numbers(64, 1)), "(seats): needs the kind's chair"},
        {"a missing seat row", WithRow("seats,10", "seats,10,8" + Numbers(56, 1)), "(seats): needs the kind's chair"},
        {"view position 4 of 3", WithRow("seats,333", "seats,333,3,1,2,3,3,1,2,2,3,4"), "(seats): holds a view position"},
        {"view position 0", WithRow("seats,333", "seats,333,3,0,2,3,3,1,2,2,3,1"), "(seats): holds a view position"},
        {"an unknown key", WithRow("flagged", "colours,10,red"), "(colours): has an unknown key"},
        {"no seats for 10", WithRow("seats,10", ""), "game kind 10 lacks its rule name, deck or seats"},
        {"no names", WithRow("names", ""), "the names, sprites or flagged prefix are missing"},
        {"an empty text", "", "the names, sprites or flagged prefix are missing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string error;
        // Several cases keep the cell count right so that the content is what gets refused: "a"
        // with 109 numbers makes 110 cells, and 0x31 is refused in the 333 deck although
        // ValueIndex can read it there.
        EXPECT_FALSE(Parsed(c.text, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    // A null array is reported differently from an empty text, which gets as far as the check for
    // missing names.
    EXPECT_FALSE(CardRuleData::Parse(nullptr, &error));
    EXPECT_EQ(error, "no text");
}

}  // namespace

namespace {

// Swaps in a loader and a recording engine bridge for one test.
struct LoadWith
{
    // Initialised before the constructor body replaces the loader, so it holds the previous one.
    rt::Ref<CardRuleData::BytesLoader> saved = CardRuleData::Loader;
    net_test::FakeEngine engine;
    explicit LoadWith(rt::Ref<CardRuleData::BytesLoader> loader)
    {
        CardRuleData::Loader = loader;
        InstallBridges(&engine, nullptr);
    }
    ~LoadWith()
    {
        // The destructor body runs before the members are destroyed, so the bridge is taken out
        // while the engine it points to still exists.
        InstallBridges(nullptr, nullptr);
        CardRuleData::Loader = saved;
    }
};

TEST(CardRulesTests, AMissingOrDamagedResourceIsReportedAndLeavesEmptyTables)
{
    struct Case
    {
        const char* what;
        rt::Ref<CardRuleData::BytesLoader> loader;
        const char* warning;
    };
    const Case cases[] = {
        {"no resource", rt::MakeDelegate<rt::Ref<sys::ByteArray>()>([]() -> rt::Ref<sys::ByteArray> { return nullptr; }),
         "The card rules' tables (config/cardrules) were not loaded: no text"},
        {"a damaged row", rt::MakeDelegate<rt::Ref<sys::ByteArray>()>([]() -> rt::Ref<sys::ByteArray> {
             // Two names where 23 are needed, in the first row, which gives the "row 1" in the
             // expected warning.
             const std::string text = "names,a,b\n";
             return net_test::ToArray(std::vector<uint8_t>(text.begin(), text.end()));
         }),
         "The card rules' tables (config/cardrules) were not loaded: row 1 (names): needs 23 texts"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Created inside the loop, so each case starts with an empty list of warnings and the
        // loader is restored before the next one.
        LoadWith load(c.loader);
        rt::Ref<CardRuleData> data = CardRuleData::Load();
        // Load gives back an object even after a failure. Its arrays are empty and not null, so
        // code that asks for their length keeps working.
        ASSERT_TRUE(data);
        EXPECT_EQ(load.engine.warnings, std::vector<std::string>{c.warning});
        EXPECT_EQ(data->CardNames->Length(), 0);
        EXPECT_EQ(data->SpriteNames->Length(), 0);
        // One slot for each of the four game kinds.
        for (int32_t slot = 0; slot < 4; ++slot)
        {
            EXPECT_EQ((*data->Decks)[slot]->Length(), 0);
            EXPECT_EQ((*data->Seats)[slot]->Length(), 0);
        }
    }
    // The process's tables stay the ones loaded first.
    EXPECT_EQ(CardRuleData::Shared()->CardNames->Length(), 23);
}

}  // namespace
