#pragma once
// What the own hand's group declarations share between the table controllers and the popups that
// answer them:
// - `GroupCandidateList`: table C's four- or five-group candidates, each a card code and the two
//   wild slots it uses (a value index, 255 = free). Holds at most 26 entries; a search that finds
//   more keeps the first 26.
// - `WildClaimSlots`: the value index each of table C's two wild cards stands for (255 = not yet
//   assigned) and how many slots are filled. The choice entries write them, C's group analysis
//   reads them, and the table's reset empties them. `WildCardsInHand` answers how many wild cards
//   (value index 22) the own hand holds; table C installs it, unset the hand holds none.
// Threads: main thread only.
#include <cstdint>

#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Ravlet/Delegate.h"

class GroupCandidateList : public rt::Object
{
    OLX_CLASS(GroupCandidateList, rt::Object)

public:
    static constexpr int32_t kCapacity = 26;
    static constexpr int32_t kFree = 255;

    int32_t count;
    int32_t codes[kCapacity];
    int32_t wildValues[kCapacity][2];

    void ctor();
    // Appends the code of value index `value` with the given slots; beyond the capacity nothing.
    void Add(int32_t value, int32_t slot0 = kFree, int32_t slot1 = kFree);
    // Slots of entry i that hold a value: the wild cards its group uses.
    int32_t WildCount(int32_t i) const
    {
        return (wildValues[i][0] != kFree ? 1 : 0) + (wildValues[i][1] != kFree ? 1 : 0);
    }
};

struct WildClaimSlots
{
    static constexpr int32_t kFree = 255;
    static constexpr int32_t kWildValueIndex = 22;
    using HandCounter = rt::Delegate<int32_t()>;

    static inline int32_t Slots[2] = {kFree, kFree};
    static inline int32_t Filled = 0;
    static inline rt::Ref<HandCounter> WildCardsInHand;

    static void Reset()
    {
        Slots[0] = Slots[1] = kFree;
        Filled = 0;
    }
    // Slots that hold a value.
    static int32_t Assigned() { return (Slots[0] != kFree ? 1 : 0) + (Slots[1] != kFree ? 1 : 0); }
    // Value indices that may stand in a wild slot.
    static bool Qualifies(int32_t valueIndex) { return valueIndex == 2 || valueIndex == 4 || valueIndex == 6; }
    // Fills slots from `from` with the value index, at most `count` and never past the second slot.
    static void AssignFrom(int32_t from, int32_t count, int32_t valueIndex);
};
