#include "Game/Screens/Table/SeatWidgetLinks.h"

#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Screens/Table/TableViewSupport.h"
#include "Game/Table/SeatWidgetLink.h"
#include "Platform/Ravlet/Exception.h"

namespace
{
template <class T>
rt::Ref<T> SeatWidgetOn(OlvexEngine::GameObject* target)
{
    if (!TableObjectAlive(target))
        rt::ThrowNullReference();
    rt::Ref<T> widget = target->GetComponent<T>();
    if (!TableObjectAlive(widget.get()))
        rt::ThrowNullReference();
    return widget;
}

class ScreenSeatWidgets final : public SeatWidgetLink
{
public:
    void BeginClock(OlvexEngine::GameObject* view, bool ring, int32_t seconds, SeatClockExpiry* onExpire,
                    int32_t warnAt, rt::String* sound, bool ownSeat) override
    {
        if (ring)
        {
            SeatWidgetOn<CountdownRing>(view)->Begin(seconds, onExpire, warnAt, sound);
            return;
        }
        rt::Ref<TurnCountdown> clock = SeatWidgetOn<TurnCountdown>(view);
        clock->ownSeat = ownSeat;
        clock->Begin(seconds, onExpire, warnAt, sound, true);
    }
    void HaltClock(OlvexEngine::GameObject* view, bool ring) override
    {
        if (ring)
            SeatWidgetOn<CountdownRing>(view)->Stop();
        else
            SeatWidgetOn<TurnCountdown>(view)->Stop();
    }
    void ShowActionMark(OlvexEngine::GameObject* mark, int32_t kind) override
    {
        SeatWidgetOn<ClaimAnnouncement>(mark)->Show(kind);
    }
    void SetCounter(OlvexEngine::GameObject* counter, int32_t value) override
    {
        SeatWidgetOn<SeatCounterLabel>(counter)->SetValue(value);
    }
    void SetSeatAvatar(OlvexEngine::GameObject* avatar, int32_t seat, int32_t position) override
    {
        rt::Ref<SeatAvatarButton> button = SeatWidgetOn<SeatAvatarButton>(avatar);
        button->chairId = seat;
        button->seatNumber = position;
    }
    void ShowMatchCounters(OlvexEngine::GameObject* info, int32_t first, int32_t second) override
    {
        SeatWidgetOn<RoomInfoBar>(info)->ShowCounters(first, second);
    }
};

ScreenSeatWidgets gScreenSeatWidgets;
} // namespace

void InstallScreenSeatWidgets()
{
    InstallSeatWidgetLink(&gScreenSeatWidgets);
}
