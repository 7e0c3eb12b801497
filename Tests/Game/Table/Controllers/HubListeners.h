#pragma once
// Counts the listeners of both hubs, every slot, whose target is one object: what a table
// controller has added and not removed.
#include "Game/Net/GameEvents.h"
#include "Game/Net/NetEvents.h"

namespace table_controller_test
{
inline int HubListenersOf(const rt::Object* target)
{
    int n = 0;
    auto count = [&](rt::DelegateBase* slot) {
        if (slot == nullptr)
            return;
        for (int32_t i = 0; i < slot->EntryCount(); ++i)
            n += slot->Entry(i)->target_.get() == target ? 1 : 0;
    };
#define OLX_COUNT_SLOT(Slot, Name, ...) count(Hub::On##Name.get());
    {
        using Hub = NetEvents;
        OLX_NET_EVENTS(OLX_COUNT_SLOT)
    }
    {
        using Hub = GameEvents;
        OLX_GAME_EVENTS(OLX_COUNT_SLOT)
    }
#undef OLX_COUNT_SLOT
    return n;
}
} // namespace table_controller_test
