#include "Game/Table/ClaimedHand.h"

#include "Platform/Ravlet/Exception.h"

namespace
{
// Uses one held count of `key`: true when there was one (the key goes when nothing is left).
bool UseHeld(CountMap* held, int32_t key)
{
    int32_t n = 0;
    if (!held->TryGetValue(key, n) || n < 1)
        return false;
    held->set_Item(key, n - 1);
    if (n - 1 <= 0)
        held->Remove(key);
    return true;
}

void MarkAt(CountMap* held, int32_t key, IntArray* entries, int32_t position)
{
    if (UseHeld(held, key))
        (*entries)[position] |= 0x10;
}
}  // namespace

int32_t ClaimedHand::BuildMarkedMeld(CardRules* rules, CountMap* held, int32_t kind, int32_t value, int32_t flagged,
                                     IntArray* entries)
{
    if (rules == nullptr || held == nullptr || entries == nullptr)
        rt::ThrowNullReference();
    int32_t n = rules->BuildMeld(kind, value, flagged, entries);
    if (kind == 64)
    {
        // A run of three: the card of it that a flagged card can be.
        const int32_t v = value;
        if (v == 0 || v == 2 || v == 4 || v == 6)
        {
            MarkAt(held, v, entries, 0);
            MarkAt(held, v + 2, entries, 2);
        }
        else if (v == 1 || v == 3 || v == 5 || v == 7)
            MarkAt(held, v + 1, entries, 1);
        else if (v == 10)
            MarkAt(held, 0, entries, 1);
        else if (v == 15)
            MarkAt(held, 6, entries, 0);
        else if (v == 16)
            MarkAt(held, 2, entries, 1);
        else if (v == 21)
            MarkAt(held, 8, entries, 1);
    }
    else if (HoldsFlagged(value) && held->ContainsKey(value))
    {
        // Rewritten with every held flagged card of its value, which the meld takes whole.
        n = rules->BuildMeld(kind, value, held->get_Item(value), entries);
        held->Remove(value);
    }
    return n;
}

void ClaimedHand::PlaceWilds(CardRules* rules, IntArray* entries, int32_t count, sys::ByteArray* wilds)
{
    if (wilds == nullptr)
        return;
    for (int32_t j = 0; j < count; ++j)
    {
        if ((*entries)[j] < 0)
            continue;
        const int32_t v = rules->ValueIndex((*entries)[j]);
        for (int32_t k = 0; k < 2; ++k)
            if ((*wilds)[k] == v)
            {
                (*wilds)[k] = uint8_t(kUsedWild);
                (*entries)[j] = kWildCard;
                break;
            }
    }
}

int32_t ClaimedHand::LooseCard(CountMap* held, int32_t value)
{
    const int32_t code = CardRules::CardCodeFromIndex(value);
    return HoldsFlagged(value) && UseHeld(held, value) ? code | 0x10 : code;
}
