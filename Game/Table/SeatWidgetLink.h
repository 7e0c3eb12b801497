#pragma once
// What the table controllers ask of a seat's widgets - its clock, its action mark, its counter,
// its avatar - and of table A's match information.
// The widgets are the screens' components, and the screens' area links after this one, so the
// screens install their link at start-up (`InstallSeatWidgetLink`). Until then, and for an object
// without the widget, each call raises NullReferenceException: a missing component is an error the
// caller handles like any other missing part of a seat.
// Threads: main thread only; installing happens at start-up or in a test's set-up.
#include <cstdint>

#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/String.h"

namespace OlvexEngine {
class GameObject;
}

using SeatClockExpiry = rt::Delegate<void()>;

class SeatWidgetLink
{
public:
    virtual ~SeatWidgetLink() = default;
    // Starts the seat view's clock: the second clock (`ownSeat`: it also stops on the own player's
    // answer), or with `ring` the draining ring. A running clock restarts with one schedule.
    virtual void BeginClock(OlvexEngine::GameObject* view, bool ring, int32_t seconds, SeatClockExpiry* onExpire,
                            int32_t warnAt, rt::String* sound, bool ownSeat) = 0;
    // Stops it without the expiry action.
    virtual void HaltClock(OlvexEngine::GameObject* view, bool ring) = 0;
    virtual void ShowActionMark(OlvexEngine::GameObject* mark, int32_t kind) = 0;
    virtual void SetCounter(OlvexEngine::GameObject* counter, int32_t value) = 0;
    // The seat avatar on a panel's avatar child learns the chair and the view position it shows.
    virtual void SetSeatAvatar(OlvexEngine::GameObject* avatar, int32_t seat, int32_t position) = 0;
    // Table A's match information shows its two counters.
    virtual void ShowMatchCounters(OlvexEngine::GameObject* info, int32_t first, int32_t second) = 0;
};

// Null restores the default, which raises on every call.
void InstallSeatWidgetLink(SeatWidgetLink* link);
SeatWidgetLink& SeatWidgets();
