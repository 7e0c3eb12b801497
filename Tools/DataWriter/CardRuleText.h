#pragma once
// The text of the card rules' configured tables, in the form Game/Table/CardRuleData.h reads: the
// 23 display names, the card atlases' 23 sprite names and flagged prefix, and per game kind its rule
// name, deck (five of each value index 0..21, two of the five flagged at indices 0, 2, 4, 6 and
// 8; kind 301 adds two wild cards: the loopback server deals the same deck) and seat table (a
// rotation: chair b seen from chair a sits at view position (b - a) mod n + 1, so each chair sees
// itself at 1).
#include <cstdint>
#include <string>

std::string CardRuleText();
// The display name of value index 0..22 (UTF-8), as the rules' text stores it; the card atlases
// draw it on the faces. Empty outside that range.
std::string CardRuleName(int32_t valueIndex);
// The rule name of a game kind (UTF-8), which its table shows and its game-list entry names it by;
// empty for a kind the rules do not play.
std::string GameRuleName(int32_t kind);

