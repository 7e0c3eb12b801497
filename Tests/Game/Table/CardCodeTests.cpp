// Card codes through the current game kind's rules: value index, suit, flagged form, display and
// sprite names, and the failures of a missing rule set or an index outside the tables.
#include <gtest/gtest.h>

#include <string>

#include "Game/Net/GameGlobals.h"
#include "Game/Table/CardFace.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Tests/Game/Net/NetTestSupport.h"

namespace {

using net_test::RaisedBy;

// Checks how card codes are read under different game kinds. The kind is one global,
// GameGlobals::GameKind, and CardFace picks the rule set from it at the moment of the call, so a
// test sets the kind first, through KindGuard, and then calls CardFace. Failures are compared as
// the exception names that RaisedBy returns. The reverse step, from value index to code, goes
// through CardRules::CardCodeFromIndex and takes no kind.
constexpr const char* kIndexError = "System.IndexOutOfRangeException";
constexpr const char* kNullError = "System.NullReferenceException";

// A null string becomes the visible text <null>, so a comparison with an empty text passes only
// when a real, empty string came back.
std::string Utf8(rt::Ref<rt::String> text)
{
    return text ? rt::StringToUtf8(text.get()) : std::string("<null>");
}

// For code 0x15 this gives the flagged prefix, the card prefix and 4, the value index in decimal.
std::string Sprite(int32_t index, bool flagged)
{
    return std::string(flagged ? UIAssetNames::kFlaggedSpritePrefix : "") + UIAssetNames::kCardPrefix +
           std::to_string(index);
}

// The old kind is saved before the constructor body overwrites it, and the destructor puts it back
// even when a failed ASSERT leaves the scope early, so no kind leaks into the next case or test.
struct KindGuard
{
    int32_t saved = GameGlobals::GameKind;
    explicit KindGuard(int32_t kind) { GameGlobals::GameKind = kind; }
    ~KindGuard() { GameGlobals::GameKind = saved; }
};

TEST(CardCodeTests, CodesReadThroughTheKindsRules)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        int32_t code;
        int32_t suit;
        // The low nibble less one, plus ten for suits 2 and 3: 0x23 gives 3 - 1 + 10 = 12. The
        // exception is 0x31 under 301, which gives 22 instead of 10.
        int32_t index;
        bool flagged;
        // The low nibble with 0x10 as its suit, so the old suit is lost: 0x2C becomes 0x1C, and
        // 0x15 stays as it is.
        int32_t flaggedForm;
        const char* name;  // null: CardName raises an index error
    };
    const Case cases[] = {
        {"second-set three", 333, 0x23, 2, 12, false, 0x13, "\xE5\x8F\x81"},
        {"flagged five shares the plain index", 333, 0x15, 1, 4, true, 0x15, "\xE4\xBA\x94"},
        {"plain five", 3001, 0x05, 0, 4, false, 0x15, "\xE4\xBA\x94"},
        {"first-set ten", 10, 0x0A, 0, 9, false, 0x1A, "\xE5\x8D\x81"},
        {"second-set twelve", 10, 0x2C, 2, 21, false, 0x1C, "\xE6\x8B\xBE\xE8\xB4\xB0"},
        {"the wild card of 301", 301, 0x31, 3, 22, false, 0x11, "\xE7\x8E\x8B"},
        {"0x31 under 10 is a second-set one", 10, 0x31, 3, 10, false, 0x11, "\xE5\xA3\xB9"},
        {"0x31 under 333", 333, 0x31, 3, 10, false, 0x11, "\xE5\xA3\xB9"},
        {"0x31 under 3001", 3001, 0x31, 3, 10, false, 0x11, "\xE5\xA3\xB9"},
        {"0x2D under 301", 301, 0x2D, 2, 22, false, 0x1D, "\xE7\x8E\x8B"},
        {"0x2D under 10", 10, 0x2D, 2, 22, false, 0x1D, "\xE7\x8E\x8B"},
        {"no card", 333, 0x00, 0, -1, false, 0x10, nullptr},
        {"the flag alone", 333, 0x10, 1, -1, true, 0x10, nullptr},
        {"a value beyond the tables", 333, 0x3F, 3, 24, false, 0x1F, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KindGuard kind(c.kind);
        EXPECT_EQ(CardFace::SuitOf(c.code), c.suit);
        EXPECT_EQ(CardFace::ValueIndex(c.code), c.index);
        EXPECT_EQ(CardFace::IsFlagged(c.code), c.flagged);
        EXPECT_EQ(CardFace::ToFlagged(c.code), c.flaggedForm);
        EXPECT_EQ(CardFace::ValueNibble(c.code), c.code & 0x0F);
        if (c.name == nullptr)
        {
            // Indices -1 and 24 have no name. CardName raises for them, while SpriteName answers
            // the same codes with an empty string.
            EXPECT_EQ(RaisedBy([&] { CardFace::CardName(c.code); }), kIndexError);
            EXPECT_EQ(Utf8(CardFace::SpriteName(c.code)), "");
        }
        else
        {
            EXPECT_EQ(Utf8(CardFace::CardName(c.code)), c.name);
            EXPECT_EQ(Utf8(CardFace::SpriteName(c.code)), Sprite(c.index, c.flagged));
        }
    }
}

TEST(CardCodeTests, KindsWithoutRulesHaveNoRuleSet)
{
    // 300, 3000 and -10 lie close to real kinds, so a lookup by range, by nearest kind or by
    // absolute value would fail here.
    for (int32_t kind : {0, 1, 300, 3000, -10})
    {
        SCOPED_TRACE(kind);
        KindGuard guard(kind);
        EXPECT_EQ(CardFace::CurrentRules(), nullptr);
        EXPECT_EQ(RaisedBy([] { CardFace::ValueIndex(0x23); }), kNullError);
        EXPECT_EQ(RaisedBy([] { CardFace::CardName(0x23); }), kNullError);
        EXPECT_EQ(Utf8(CardFace::SpriteName(0x23)), "");
        EXPECT_EQ(Utf8(CardFace::SpriteName(0x15)), "");
    }
}

TEST(CardCodeTests, EachKindPicksItsOwnSingletonAtEveryCall)
{
    // One guard serves the whole test: the later plain assignments change the global, and the
    // destructor still restores the value from before 301.
    KindGuard guard(301);
    rt::Ref<CardRules> first = CardFace::CurrentRules();
    EXPECT_EQ(first, rt::Ref<CardRules>(CardRules301::get_Instance()));
    EXPECT_EQ(CardFace::CurrentRules(), first);
    GameGlobals::GameKind = 10;
    EXPECT_EQ(CardFace::CurrentRules(), rt::Ref<CardRules>(CardRules10::get_Instance()));
    GameGlobals::GameKind = 333;
    EXPECT_EQ(CardFace::CurrentRules(), rt::Ref<CardRules>(CardRules333::get_Instance()));
    GameGlobals::GameKind = 3001;
    EXPECT_EQ(CardFace::CurrentRules(), rt::Ref<CardRules>(CardRules3001::get_Instance()));
    EXPECT_NE(CardFace::CurrentRules(), first);
}

TEST(CardCodeTests, CodesFromValueIndices)
{
    struct Case
    {
        int32_t index;
        // From index 10 on, the expected codes fit index - 9 with bit 0x20 set: 21 gives 12 and so
        // 0x2C. For -1 the result is -10, where that bit is already set.
        int32_t code;
    };
    // Outside 0..22 the index is taken unsigned, so -1 is no first-set card.
    const Case cases[] = {{0, 0x01}, {9, 0x0A}, {10, 0x21}, {21, 0x2C}, {22, 0x2D}, {23, 0x2E}, {-1, -10}};
    for (const Case& c : cases)
        EXPECT_EQ(CardRules::CardCodeFromIndex(c.index), c.code) << c.index;
    // For the table's indices the code gives its index back under every kind (0x31 is 301's own).
    for (int32_t kind : CardRuleData::kKinds)
    {
        KindGuard guard(kind);
        // Index 22 becomes 0x2D, not 0x31, and that is why the round trip holds under kinds other
        // than 301 as well.
        for (int32_t index = 0; index < CardRuleData::kValueCount; ++index)
            EXPECT_EQ(CardFace::ValueIndex(CardRules::CardCodeFromIndex(index)), index) << kind << " " << index;
    }
}

}  // namespace
