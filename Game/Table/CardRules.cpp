/*
 * Turns card codes into value indices, names, sprites and melds under the rules of a game kind.
 * Each kind has a singleton that copies its table references from CardRuleData on first use, and
 * CardFace picks the singleton by GameGlobals::GameKind on every call. The kinds share the code in
 * CardRuleSet and override only ValueIndex and FlaggedLast.
 */
#include "Game/Table/CardRules.h"

#include "Game/Net/GameGlobals.h"
#include "Game/Table/CardFace.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"

OLX_DEFINE_CLASS(CardRules, "", rt::kGameImageName);
OLX_REGISTER(CardRuleSet, "", rt::kGameImageName)
{
    c.implements<CardRules>();
}

// ---- The rules every kind shares.

int32_t CardRules::CardCodeFromIndex(int32_t index)
{
    // Index 9 gives 0x0A, index 10 gives 1 | 0x20 = 0x21 and index 22 gives 13 | 0x20 = 0x2D. The
    // result is never a flagged code for 0..22.
    return uint32_t(index) <= 9 ? index + 1 : (index - 9) | 0x20;
}

int32_t CardRules::GeneralValueIndex(int32_t code)
{
    // The mask leaves out bit 0x10, so a flagged card shares the index of its plain form: 0x05 and
    // 0x15 both give 4. 0x2D gives 13 + 9 = 22.
    return (code & 0xE0) == 0 ? (code & 0x0F) - 1 : (code & 0x0F) + 9;
}

void CardRuleSet::Load(int32_t kind)
{
    // The kind must be one of kKinds, since the slot is used as an index unchecked. The arrays are
    // shared with CardRuleData and not copied, so a change to one through a getter reaches every
    // holder.
    rt::Ref<CardRuleData> data = CardRuleData::Shared();
    const int32_t slot = CardRuleData::KindSlot(kind);
    cardNames_ = data->CardNames;
    spriteNames_ = data->SpriteNames;
    deckTable_ = (*data->Decks)[slot];
    ruleName_ = (*data->RuleNames)[slot];
    SeatTable = (*data->Seats)[slot];
    // Comes from the kind and not from the deck table, so it stays 110 or 112 even when the tables
    // are empty.
    DeckSize = CardRuleData::DeckSizeOf(kind);
}

int32_t CardRuleSet::SeatPosition(int32_t a, int32_t b)
{
    // A row shorter than the table (damaged data never loads, so only a bad argument) raises too.
    return (*(*SeatTable)[a])[b];
}

int32_t CardRuleSet::BuildMeld(int32_t kind, int32_t valueIndex, int32_t flaggedCount, rt::Ref<IntArray> cards)
{
    // Index 12 gives code 0x23, value 3 and flagged form 0x13.
    const int32_t code = CardCodeFromIndex(valueIndex);
    const int32_t value = code & 0x0F;
    const int32_t flagged = value | 0x10;
    int32_t n = 0;
    switch (kind)
    {
    case 1: n = 3; break;
    case 2: case 16: n = 4; break;
    case 4: case 32: n = 5; break;
    case 64:
    {
        // A run of three: consecutive first-set values, or one of the fixed mixed runs.
        struct Run
        {
            int32_t valueIndex;
            int32_t codes[3];
        };
        static constexpr Run kRuns[] = {{10, {0x21, 0x01, 0x22}}, {12, {0x23, 0x24, 0x25}}, {15, {0x07, 0x0A, 0x26}},
                                        {16, {0x27, 0x03, 0x28}}, {18, {0x29, 0x2A, 0x2B}}, {21, {0x08, 0x09, 0x2C}}};
        // Index 4 gives 5, 6, 7. Index 7 is the last start, as its run ends at 0x0A. Runs ignore
        // flaggedCount.
        if (valueIndex >= 0 && valueIndex <= 7)
        {
            for (int32_t i = 0; i < 3; ++i)
                (*cards)[i] = valueIndex + 1 + i;
            return 3;
        }
        for (const Run& run : kRuns)
            if (run.valueIndex == valueIndex)
                for (int32_t i = 0; i < 3; ++i)
                    (*cards)[i] = run.codes[i];
        return 3;
    }
    default: return 0;
    }
    if (flaggedCount == 0)
    {
        for (int32_t i = 0; i < n; ++i)
            (*cards)[i] = code;
        return n;
    }
    if (flaggedCount != 1 && flaggedCount != 2)
        return n;
    // With flagged cards the others are the bare value: a second-set meld becomes first-set codes.
    const int32_t firstFlagged = FlaggedLast() ? n - flaggedCount : 0;
    // For kind 4 with index 2 and two flagged cards, 301 starts them at 5 - 2 = 3 and writes 0x03
    // three times, then 0x13 twice; the other rule sets write the two 0x13 first.
    for (int32_t i = 0; i < n; ++i)
        (*cards)[i] = i >= firstFlagged && i < firstFlagged + flaggedCount ? flagged : value;
    return n;
}

rt::Ref<CountMap> CardRuleSet::CountFlagged(rt::Ref<sys::ByteArray> codes)
{
    rt::Ref<CountMap> counts = rt::New<CountMap>();
    for (uint8_t b : *codes)
    {
        if ((b & 0xF0) != 0x10)
            continue;
        // Goes through the current game kind, not this object, so it raises when that kind has no
        // rule set. The codes 0x13, 0x03, 0x13 give a single entry, index 2 with count 2.
        const int32_t i = CardFace::ValueIndex(b);
        int32_t count = 0;
        counts->set_Item(i, counts->TryGetValue(i, count) ? count + 1 : 1);
    }
    return counts;
}

// ---- The four kinds.

#define OLX_DEFINE_CARD_RULES(Name, Kind, WildCard, Last)                 \
    OLX_DEFINE_CLASS(Name, "", rt::kGameImageName);                    \
    rt::Ref<Name> Name::get_Instance()                                    \
    {                                                                     \
        if (!instance_)                                                   \
        {                                                                 \
            rt::Ref<Name> made = rt::New<Name>();                         \
            made->Load(Kind);                                             \
            instance_ = made;                                             \
        }                                                                 \
        return instance_;                                                 \
    }                                                                     \
    int32_t Name::ValueIndex(int32_t code)                                \
    {                                                                     \
        return WildCard && code == 0x31 ? 22 : GeneralValueIndex(code);   \
    }                                                                     \
    bool Name::FlaggedLast() const { return Last; }

// The last two arguments are the wild card and flagged-last switches, both on only for 301. There
// 0x31 has index 22; under the other kinds the general rule gives 1 + 9 = 10. Load runs before the
// instance is stored, so an exception in it leaves no half-filled singleton behind.
OLX_DEFINE_CARD_RULES(CardRules3001, 3001, false, false)
OLX_DEFINE_CARD_RULES(CardRules333, 333, false, false)
OLX_DEFINE_CARD_RULES(CardRules301, 301, true, true)
OLX_DEFINE_CARD_RULES(CardRules10, 10, false, false)
#undef OLX_DEFINE_CARD_RULES

// ---- Codes through the current kind's rules.

rt::Ref<CardRules> CardFace::CurrentRules()
{
    switch (GameGlobals::GameKind)
    {
    case 10: return CardRules10::get_Instance();
    case 301: return CardRules301::get_Instance();
    case 333: return CardRules333::get_Instance();
    case 3001: return CardRules3001::get_Instance();
    default: return nullptr;
    }
}

int32_t CardFace::ValueIndex(int32_t code)
{
    return CurrentRules()->ValueIndex(code);
}

rt::Ref<rt::String> CardFace::CardName(int32_t code)
{
    rt::Ref<CardRules> rules = CurrentRules();
    rt::Ref<sys::StringArray> names = rules->get_CardNames();
    return (*names)[ValueIndex(code)];
}

rt::Ref<rt::String> CardFace::SpriteName(int32_t code)
{
    try
    {
        // Inside the try because a kind without rules raises here, and code 0 gives index -1,
        // which raises at the table lookup; both end as an empty text.
        const int32_t i = ValueIndex(code);
        rt::Ref<CardRules> rules = CurrentRules();
        rt::Ref<rt::String> plain = (*rules->get_SpriteNames())[i];
        if (!IsFlagged(code))
            return plain;
        // Code 0x15 has index 4 like 0x05, so it gets the same sprite name with the prefix in
        // front.
        return sys::Str::Concat({CardRuleData::Shared()->FlaggedPrefix, plain});
    }
    catch (rt::ManagedThrow&)
    {
        // The failure report is a progress text of the game log, which keeps nothing.
        return sys::Str::Empty();
    }
}
