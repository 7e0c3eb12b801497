#pragma once
// The text of the card rules' configured tables, in the form Game/Table/CardRuleData.h reads: the
// 23 display names, the card atlases' 23 sprite names and flagged prefix, and per game kind its rule
// name, deck (five of each value index 0..21, two of the five flagged at indices 0, 2, 4, 6 and
// 8; kind 301 adds two wild cards: the loopback server deals the same deck) and seat table (a
// rotation: chair b seen from chair a sits at view position (b - a) mod n + 1, so each chair sees
// itself at 1).
#include <string>

std::string CardRuleText();
