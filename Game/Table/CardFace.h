#pragma once
// Card codes seen through the rule set of the current game kind (GameGlobals::GameKind, read at
// every call, so a change of kind takes effect at once): value index, suit, display and sprite
// names. Holds no state.
//
// Failures: with no rule set for the kind (anything but 10, 301, 333, 3001) CurrentRules is null and
// ValueIndex and CardName raise NullReferenceException; an index outside the name table makes
// CardName raise IndexOutOfRangeException. SpriteName never raises: it answers "" instead.
// Main thread only.
#include <cstdint>

#include "Game/Table/CardRules.h"
#include "Platform/Corlib/System/ObjectCollections.h"

struct CardFace
{
    static rt::Ref<CardRules> CurrentRules();
    static int32_t ValueIndex(int32_t code);
    static int32_t SuitOf(int32_t code) { return (code >> 4) & 0xF; }
    static int32_t ValueNibble(int32_t code) { return code & 0xF; }
    static bool IsFlagged(int32_t code) { return (code & 0xF0) == 0x10; }
    static int32_t ToFlagged(int32_t code) { return (code & 0xF) | 0x10; }
    static rt::Ref<rt::String> CardName(int32_t code);
    // The plain card's sprite, or for a flagged code the flagged prefix before it.
    static rt::Ref<rt::String> SpriteName(int32_t code);
    // Sorts card objects in place by their HandCardView's value index (CardValueComparer, HandCardView.h);
    // the order of equal indices is not kept.
    static void SortCards(rt::Ref<sys::Collections::ArrayList> list);
};
