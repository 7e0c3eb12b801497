#pragma once
// The steps of drawing a claimed or winning hand that every panel showing one shares: a meld's
// cards from the rules, marked flagged from the held flagged-card counts (a copy the caller owns,
// which the marking uses up), the wild card put where the wild bytes say it stood in (each byte
// becomes 255 once used), and a loose card's code.
// Failures: a null argument raises NullReferenceException; a meld longer than the entry array
// raises IndexOutOfRangeException from the rules after the entries that fit.
// Threads: main thread only.
#include <cstdint>

#include "Game/Table/CardRules.h"

struct ClaimedHand
{
    static constexpr int32_t kWildCard = 0x31;
    static constexpr int32_t kUsedWild = 255;

    // Value indices whose flagged cards a meld of a kind other than 64, or a loose card, can hold.
    static bool HoldsFlagged(int32_t valueIndex)
    {
        return valueIndex == 0 || valueIndex == 2 || valueIndex == 4 || valueIndex == 6 || valueIndex == 8;
    }
    // Writes the meld (kind, value index, flagged count) into `entries` and marks its held flagged
    // cards; answers the meld's card count.
    static int32_t BuildMarkedMeld(CardRules* rules, CountMap* held, int32_t kind, int32_t value, int32_t flagged,
                                   IntArray* entries);
    // The first `count` entries: each whose value index a wild byte names becomes the wild card.
    static void PlaceWilds(CardRules* rules, IntArray* entries, int32_t count, sys::ByteArray* wilds);
    // The code of a loose card's value index, flagged when a held count of it is left (used up).
    static int32_t LooseCard(CountMap* held, int32_t value);
};
