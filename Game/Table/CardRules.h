#pragma once
// The card rules of the four table games. A card travels as a one-byte code: the value in the low
// nibble, 0x10 marks the flagged form of a first-set card, 0x20 the second set, 0x31 is the wild
// card of game kind 301. A value index (0..22) places a card in the rule tables: first-set and
// flagged values v give v - 1, second-set values v + 9, 0x2D (and 0x31 under 301) 22; the code 0
// gives -1, which no table holds.
//
// `CardRules` is the interface of a game kind's rule set; `CardRules3001`, `CardRules333`,
// `CardRules301` and `CardRules10` implement it as singletons made on first use, their tables
// taken from CardRuleData. They differ only in deck size (112 for 301), seat table (8 x 8 for 10),
// the wild card (301) and where a meld puts its flagged cards (last in 301, first elsewhere).
//
// Failures are managed exceptions to the caller: an index outside a table raises
// IndexOutOfRangeException, a null array NullReferenceException. Main thread only.
#include <cstdint>

#include "Game/Table/CardRuleData.h"
#include "Platform/Corlib/System/Dictionary.h"

using CountMap = sys::Dictionary<int32_t, int32_t>;

class CardRules
{
    OLX_INTERFACE(CardRules)

    virtual int32_t ValueIndex(int32_t code) = 0;
    virtual rt::Ref<sys::StringArray> get_CardNames() = 0;
    virtual rt::Ref<sys::StringArray> get_SpriteNames() = 0;
    virtual rt::Ref<IntArray> get_DeckTable() = 0;
    virtual rt::Ref<IntMatrix> get_SeatTable() = 0;
    // The 1-based view position of chair b seen from chair a; both must be below the chair count.
    virtual int32_t SeatPosition(int32_t a, int32_t b) = 0;
    // Writes the codes of a meld from entry 0 on and answers its card count. `kind` is a meld bit
    // of the game frames (1, 2, 4, 16, 32, 64); an array too short takes the entries that fit and
    // then raises IndexOutOfRangeException.
    virtual int32_t BuildMeld(int32_t kind, int32_t valueIndex, int32_t flaggedCount, rt::Ref<IntArray> cards) = 0;
    // Value index -> number of flagged codes among `codes`.
    virtual rt::Ref<CountMap> CountFlagged(rt::Ref<sys::ByteArray> codes) = 0;
    virtual rt::Ref<rt::String> get_RuleName() = 0;
    virtual int32_t get_DeckSize() = 0;

    // The code of a value index: 0..9 -> 0x01..0x0A, 10..21 -> 0x21..0x2C, 22 -> 0x2D (the index is
    // taken unsigned). Needs no rule set.
    static int32_t CardCodeFromIndex(int32_t index);
    // The general value index of a code (no wild card).
    static int32_t GeneralValueIndex(int32_t code);
};

// What the four rule sets share; each game kind's class adds its singleton and its differences.
class CardRuleSet : public rt::Object, public CardRules
{
    OLX_CLASS(CardRuleSet, rt::Object)

public:
    int32_t DeckSize;
    rt::Ref<IntMatrix> SeatTable;
    rt::Ref<sys::StringArray> cardNames_;
    rt::Ref<sys::StringArray> spriteNames_;
    rt::Ref<IntArray> deckTable_;
    rt::Ref<rt::String> ruleName_;

    // Fills the tables of `kind` from the shared data.
    void Load(int32_t kind);

    int32_t ValueIndex(int32_t code) override { return GeneralValueIndex(code); }
    rt::Ref<sys::StringArray> get_CardNames() override { return cardNames_; }
    rt::Ref<sys::StringArray> get_SpriteNames() override { return spriteNames_; }
    rt::Ref<IntArray> get_DeckTable() override { return deckTable_; }
    rt::Ref<IntMatrix> get_SeatTable() override { return SeatTable; }
    int32_t SeatPosition(int32_t a, int32_t b) override;
    int32_t BuildMeld(int32_t kind, int32_t valueIndex, int32_t flaggedCount, rt::Ref<IntArray> cards) override;
    rt::Ref<CountMap> CountFlagged(rt::Ref<sys::ByteArray> codes) override;
    rt::Ref<rt::String> get_RuleName() override { return ruleName_; }
    int32_t get_DeckSize() override { return DeckSize; }

protected:
    virtual bool FlaggedLast() const { return false; }
};

#define OLX_DECLARE_CARD_RULES(Name)                      \
    class Name final : public CardRuleSet                 \
    {                                                     \
        OLX_CLASS(Name, CardRuleSet)                      \
                                                          \
    public:                                               \
        static rt::Ref<Name> get_Instance();              \
        int32_t ValueIndex(int32_t code) override;        \
                                                          \
    protected:                                            \
        bool FlaggedLast() const override;                \
                                                          \
    private:                                              \
        static inline rt::Ref<Name> instance_;            \
    };

OLX_DECLARE_CARD_RULES(CardRules3001)
OLX_DECLARE_CARD_RULES(CardRules333)
OLX_DECLARE_CARD_RULES(CardRules301)
OLX_DECLARE_CARD_RULES(CardRules10)
#undef OLX_DECLARE_CARD_RULES
