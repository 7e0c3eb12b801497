#pragma once
// Counts listeners of both hubs, every slot: those whose target is one object (what a table
// controller has added and not removed), or those whose target is an engine object that is gone
// (a scene object that left a listener behind).
#include "Game/Net/GameEvents.h"
#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

namespace table_controller_test
{
template <class Counts>
int CountHubListeners(Counts counts)
{
    int n = 0;
    auto count = [&](rt::DelegateBase* slot) {
        if (slot == nullptr)
            return;
        for (int32_t i = 0; i < slot->EntryCount(); ++i)
            n += counts(slot->Entry(i)->target_.get()) ? 1 : 0;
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

inline int HubListenersOf(const rt::Object* target)
{
    return CountHubListeners([target](rt::Object* t) { return t == target; });
}

inline int ListenersOfGoneEngineObjects()
{
    return CountHubListeners([](rt::Object* t) {
        auto* engineObject = rt::As<OlvexEngine::Object>(t);
        return engineObject != nullptr && !OlvexEngine::Object::op_Implicit(engineObject);
    });
}
} // namespace table_controller_test
