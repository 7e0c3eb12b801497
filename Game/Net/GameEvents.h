#pragma once
// The game event hub: 24 static callback slots inside a card-table scene. Slots 0 to 10 carry
// notifications between the table's small UI pieces and the table controllers; slots 11 to 23
// carry the payloads of main command 400, which the message router hands over undecoded by sub
// command. Same rules as NetEvents (Add appends, Remove takes the last equal registration, a raise
// works on the list it read, a listener's exception reaches the raiser).
// One raise has a side effect: slot 14 (the game result) first stores the configured
// end-of-game text as the last system message, whether or not anyone listens.
// Threads: main thread only, no lock.
#include "Game/Net/NetEvents.h"

// Until the managed engine objects exist, a scene object travels as its managed object.
using TableSceneObject = rt::Ref<rt::Object>;

#define OLX_GAME_EVENTS(X)                                                                             \
    X(0, TableUi0, TableUi0Handler, TableUi0, List)                                                    \
    X(1, TableUi1, TableUi1Handler, TableUi1, List, int32_t)                                           \
    X(2, TableObject, TableObjectHandler, TableObject, List, TableSceneObject)                         \
    X(3, TableUi3, TableUi3Handler, TableUi3, List)                                                    \
    X(4, TableUi4, TableUi4Handler, TableUi4, List)                                                    \
    X(5, TableUi5, TableUi5Handler, TableUi5, List)                                                    \
    X(6, TableUi6, TableUi6Handler, TableUi6, List)                                                    \
    X(7, PopupClosed, PopupClosedHandler, PopupClosed, List)                                           \
    X(8, TableObjectPair, TableObjectPairHandler, TableObjectPair, List, TableSceneObject,             \
      TableSceneObject)                                                                                \
    X(9, TableIntPair, TableIntPairHandler, TableIntPair, List, int32_t, int32_t)                      \
    X(10, TableRequest, TableRequestHandler, TableRequest, List, int32_t, int32_t)                     \
    X(11, Frame130, Frame130Handler, Frame130, List, rt::Ref<ByteArray>)                               \
    X(12, Frame105, Frame105Handler, Frame105, List, rt::Ref<ByteArray>)                               \
    X(13, Frame110, Frame110Handler, Frame110, List, rt::Ref<ByteArray>)                               \
    X(14, Frame106, Frame106Handler, Frame106, List, rt::Ref<ByteArray>)                               \
    X(15, Frame104, Frame104Handler, Frame104, List, rt::Ref<ByteArray>)                               \
    X(16, Frame103, Frame103Handler, Frame103, List, rt::Ref<ByteArray>)                               \
    X(17, Frame101, Frame101Handler, Frame101, List, rt::Ref<ByteArray>)                               \
    X(18, Frame102, Frame102Handler, Frame102, List, rt::Ref<ByteArray>)                               \
    X(19, Frame160, Frame160Handler, Frame160, List, rt::Ref<ByteArray>)                               \
    X(20, Frame112, Frame112Handler, Frame112, List, rt::Ref<ByteArray>)                               \
    X(21, Frame124, Frame124Handler, Frame124, List, rt::Ref<ByteArray>)                               \
    X(22, Frame99, Frame99Handler, Frame99, List, rt::Ref<ByteArray>)                                  \
    X(23, Frame98, Frame98Handler, Frame98, List, rt::Ref<ByteArray>)

// The main-400 sub commands the router forwards, and their slots. Sub 109 is accepted and dropped.
#define OLX_GAME_FRAMES(X)                                                                             \
    X(98, Frame98) X(99, Frame99) X(101, Frame101) X(102, Frame102) X(103, Frame103) X(104, Frame104) \
    X(105, Frame105) X(106, Frame106) X(110, Frame110) X(112, Frame112) X(124, Frame124)              \
    X(130, Frame130) X(160, Frame160)

struct GameEvents
{
#define OLX_DECLARE_GAME_EVENT(Slot, Name, Handler, Ops, Mode, ...)                                    \
    using Handler = rt::Delegate<void(__VA_ARGS__)>;                                                   \
    static inline rt::Ref<Handler> On##Name;                                                           \
    OLX_EVENT_OPS_##Mode(Name, Ops, Handler)
    OLX_GAME_EVENTS(OLX_DECLARE_GAME_EVENT)
#undef OLX_DECLARE_GAME_EVENT

#define OLX_DECLARE_GAME_RAISE(Slot, Name, Handler, Ops, Mode, ...)                                    \
    template <class... A>                                                                              \
    static void Raise##Name(A&&... args)                                                               \
    {                                                                                                  \
        if constexpr (Slot == 14)                                                                      \
            StoreGameEndText();                                                                        \
        event_slots::Raise(On##Name, std::forward<A>(args)...);                                        \
    }
    OLX_GAME_EVENTS(OLX_DECLARE_GAME_RAISE)
#undef OLX_DECLARE_GAME_RAISE

    static constexpr int32_t kSlotCount = 24;
    // Raises the slot of a main-400 sub command; false for a sub command no slot takes.
    static bool RaiseFrame(uint16_t sub, rt::Ref<ByteArray> payload);
    static void ClearAll();

    // Configuration text: what raising slot 14 stores as the last system message.
    static inline const char* kGameEndText = "The game is over.";

private:
    static void StoreGameEndText();
};

static_assert(0 OLX_GAME_EVENTS(OLX_COUNT_EVENT) == GameEvents::kSlotCount, "one row per slot");

#define OLX_EXPORT_GAME_HANDLER(Slot, Name, Handler, ...) using Handler = GameEvents::Handler;
OLX_GAME_EVENTS(OLX_EXPORT_GAME_HANDLER)
#undef OLX_EXPORT_GAME_HANDLER
