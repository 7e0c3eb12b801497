/*
 * Writes the card rules' tables as lines of comma-separated text: names, sprites and the flagged
 * prefix once, then a rule, deck and seats line for each entry of kRules. Decks and seats are
 * computed from the value index and chair count, so a new game kind needs only a new row.
 */
#include "Tools/DataWriter/CardRuleText.h"

#include "Game/UIToolkit/Widgets/UIAssetNames.h"

#include <cstdint>

namespace
{
// Value indices 0..9 (first set), 10..21 (second set), 22.
constexpr const char* kCardNames[23] = {
    "\xE4\xB8\x80", "\xE4\xBA\x8C", "\xE4\xB8\x89", "\xE5\x9B\x9B", "\xE4\xBA\x94", "\xE5\x85\xAD",
    "\xE4\xB8\x83", "\xE5\x85\xAB", "\xE4\xB9\x9D", "\xE5\x8D\x81", "\xE5\xA3\xB9", "\xE8\xB4\xB0",
    "\xE5\x8F\x81", "\xE8\x82\x86", "\xE4\xBC\x8D", "\xE9\x99\x86", "\xE6\x9F\x92", "\xE6\x8D\x8C",
    "\xE7\x8E\x96", "\xE6\x8B\xBE", "\xE6\x8B\xBE\xE5\xA3\xB9", "\xE6\x8B\xBE\xE8\xB4\xB0", "\xE7\x8E\x8B"};

struct Rule
{
    // Starts the kind's three lines as their key, so it must be unique; GameRuleName returns the
    // first match.
    int32_t kind;
    const char* name;
    int32_t chairs;
    int32_t wildCards;
};
constexpr Rule kRules[] = {
    {3001, "\xE4\xB8\x89\xE4\xBA\xBA\xE8\xB5\x9B", 3, 0}, // three-player match
    {333, "\xE4\xB8\x89\xE4\xBA\xBA\xE5\x9C\xBA", 3, 0},  // three-player room
    {301, "\xE7\x99\xBE\xE6\x90\xAD\xE5\x9C\xBA", 3, 2},  // wild-card room
    {10, "\xE5\x85\xAB\xE4\xBA\xBA\xE5\x9C\xBA", 8, 0},   // eight-player room
};

int32_t CodeOfIndex(int32_t index)
{
    // Indices 0-9 become 1-10; indices 10-21 become 1-12 with 0x20 set, so 10 gives 0x21 and 21
    // gives 0x2C.
    return index <= 9 ? index + 1 : (index - 9) | 0x20;
}

// Two of the five cards of value indices 0, 2, 4, 6 and 8 are flagged (0x11, 0x13, ... 0x19).
bool IsFlaggable(int32_t index)
{
    return index <= 8 && index % 2 == 0;
}
} // namespace

std::string CardRuleName(int32_t valueIndex)
{
    return valueIndex >= 0 && valueIndex < 23 ? kCardNames[valueIndex] : "";
}

std::string CardRuleText()
{
    std::string text = "names";
    for (const char* name : kCardNames)
        text += std::string(",") + name;
    text += "\nsprites";
    for (int32_t i = 0; i < 23; ++i)
        text += "," + std::string(UIAssetNames::kCardPrefix) + std::to_string(i);
    text += std::string("\nflagged,") + UIAssetNames::kFlaggedSpritePrefix + "\n";
    for (const Rule& rule : kRules)
    {
        const std::string kind = std::to_string(rule.kind);
        text += "rule," + kind + "," + rule.name + "\ndeck," + kind;
        // Copies 3 and 4 of a flaggable value get 0x10 added: index 0 writes 1,1,1,17,17. The
        // loops write 110 cards.
        for (int32_t index = 0; index < 22; ++index)
            for (int32_t copy = 0; copy < 5; ++copy)
                text += "," + std::to_string(copy >= 3 && IsFlaggable(index) ? (CodeOfIndex(index) | 0x10) : CodeOfIndex(index));
        for (int32_t wild = 0; wild < rule.wildCards; ++wild)
            text += "," + std::to_string(0x31);
        text += "\nseats," + kind + "," + std::to_string(rule.chairs);
        // Three chairs give 1,2,3 then 3,1,2 then 2,3,1. Adding the chair count first keeps the
        // remainder from going negative.
        for (int32_t a = 0; a < rule.chairs; ++a)
            for (int32_t b = 0; b < rule.chairs; ++b)
                text += "," + std::to_string((b - a + rule.chairs) % rule.chairs + 1);
        text += "\n";
    }
    return text;
}

std::string GameRuleName(int32_t kind)
{
    for (const Rule& rule : kRules)
        if (rule.kind == kind)
            return rule.name;
    return std::string();
}
