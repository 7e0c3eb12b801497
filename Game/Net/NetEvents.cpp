/*
 * Empties the slots of both event hubs, maps a sub-command to its raise call, and stores the
 * game-end text, with the slot and frame tables expanded by macros.
 */
#include "Game/Net/NetEvents.h"

#include "Game/Net/GameEvents.h"
#include "Game/Net/GameGlobals.h"

void NetEvents::ClearAll()
{
#define OLX_CLEAR_EVENT(Slot, Name, ...) On##Name = nullptr;
    OLX_NET_EVENTS(OLX_CLEAR_EVENT)
}

bool GameEvents::RaiseFrame(uint16_t sub, rt::Ref<ByteArray> payload)
{
    switch (sub)
    {
// A sub without a row returns false, so nothing is raised.
#define OLX_RAISE_FRAME(Sub, Name) \
    case Sub: Raise##Name(payload); return true;
        OLX_GAME_FRAMES(OLX_RAISE_FRAME)
#undef OLX_RAISE_FRAME
    default:
        return false;
    }
}

void GameEvents::ClearAll()
{
    OLX_GAME_EVENTS(OLX_CLEAR_EVENT)
}

void GameEvents::StoreGameEndText()
{
    GameGlobals::LastSystemMessage = rt::NewStringUtf8(kGameEndText);
}
