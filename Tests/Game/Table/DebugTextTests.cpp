// The controllers' diagnostic texts of card codes, value indices and claimed-hand records.
#include <gtest/gtest.h>

#include <string>

#include "Game/Net/GameGlobals.h"
#include "Game/Net/TableRecordNames.h"
#include "Game/Table/TableController.h"
#include "Tests/Game/Net/NetTestSupport.h"

namespace {

namespace tn = table_names;

std::string Plain(rt::Ref<rt::String> text)
{
    return rt::StringToUtf8(text.get());
}

TEST(DebugTextTests, CardsAreNamedOrLeftEmpty)
{
    // The card names depend on this global kind, so the old value is kept and put back on the last
    // line. The EXPECT checks carry on after a failure and still reach it.
    const int32_t saved = GameGlobals::GameKind;
    struct Case
    {
        int32_t kind;
        int32_t code;
        std::string text;
    };
    // A text holds the code in decimal, the value index and the name. Under kind 333, 0x23 is 35,
    // and its low digit 3 in a suit that starts at index 10 gives 12.
    const Case cases[] = {
        {333, 0x23, "35,12,\xE5\x8F\x81;"},
        {333, 0x15, "21,4,\xE4\xBA\x94;"},
        {301, 0x31, "49,22,\xE7\x8E\x8B;"},
        {333, 0x00, ""},   // no card
        {333, 0x10, ""},   // index -1: the name raises, the text is empty
        {333, 0x3F, ""},   // index beyond the table
        {0, 0x23, ""},     // no rule set
    };
    for (const Case& c : cases)
    {
        GameGlobals::GameKind = c.kind;
        EXPECT_EQ(Plain(TableController::CardDebugText(c.code)), c.text) << c.kind << " " << c.code;
    }
    GameGlobals::GameKind = 333;
    // Here the index is turned back into a code: 10 becomes 33, which is 0x21. Index 23 has no
    // card and gives an empty text, not an exception.
    EXPECT_EQ(Plain(TableController::IndexDebugText(10)), "33,10,\xE5\xA3\xB9;");
    EXPECT_EQ(Plain(TableController::IndexDebugText(23)), "");
    GameGlobals::GameKind = saved;
}

TEST(DebugTextTests, AClaimedHandIsWrittenLineByLine)
{
    const int32_t saved = GameGlobals::GameKind;
    GameGlobals::GameKind = 3001;
    rt::Ref<TableBlock29> hand = rt::New<TableBlock29>();
    // The 29 bytes stand in wire order, while the text below prints the parts in an order of its
    // own.
    hand->Deserialize(net_test::ToArray({
        0, 9,                    // loose cards
        1, 64, 0, 0, 0, 0, 0, 0, // meld kinds
        4, 22, 0, 0, 0, 0, 0, 0, // meld values
        2, 0, 0, 0, 0, 0, 0, 0,  // meld variants
        7, 8, 12,                // number A, number B, claimed card
    }));
    // Values, variants and loose cards are printed as value indices, so unused zero slots show the
    // card of index 0 instead of a blank. Kinds, numbers and the claimed card stay plain numbers.
    const std::string one = "1,0,\xE4\xB8\x80;";
    const std::string five = "5,4,\xE4\xBA\x94;";
    const std::string king = "45,22,\xE7\x8E\x8B;";
    const std::string ten = "10,9,\xE5\x8D\x81;";
    const std::string expected = "meld values: " + five + king + one + one + one + one + one + one + "\n" +
                                 "claimed card: 12\n" +
                                 "meld variants: " + "3,2,\xE4\xB8\x89;" + one + one + one + one + one + one + one + "\n" +
                                 "number A: 7\nnumber B: 8\n" +
                                 "meld kinds: 1;64;0;0;0;0;0;0;\n" +
                                 "loose cards: " + one + ten + "\n";
    EXPECT_EQ(Plain(TableController::HandStateDebugText(hand)), expected);
    EXPECT_EQ(net_test::RaisedBy([] { TableController::HandStateDebugText(nullptr); }), "System.NullReferenceException");
    GameGlobals::GameKind = saved;
}

}  // namespace
