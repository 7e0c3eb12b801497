#include "Game/Table/SeatWidgetLink.h"

#include <atomic>

#include "Platform/Ravlet/Exception.h"

namespace
{
// Before the screens install theirs, no object has a seat widget.
class NoSeatWidgets final : public SeatWidgetLink
{
public:
    void BeginClock(OlvexEngine::GameObject*, bool, int32_t, SeatClockExpiry*, int32_t, rt::String*, bool) override
    {
        rt::ThrowNullReference();
    }
    void HaltClock(OlvexEngine::GameObject*, bool) override { rt::ThrowNullReference(); }
    void ShowActionMark(OlvexEngine::GameObject*, int32_t) override { rt::ThrowNullReference(); }
    void SetCounter(OlvexEngine::GameObject*, int32_t) override { rt::ThrowNullReference(); }
    void SetSeatAvatar(OlvexEngine::GameObject*, int32_t, int32_t) override { rt::ThrowNullReference(); }
    void ShowMatchCounters(OlvexEngine::GameObject*, int32_t, int32_t) override { rt::ThrowNullReference(); }
};

NoSeatWidgets gNoSeatWidgets;
std::atomic<SeatWidgetLink*> gSeatWidgets{&gNoSeatWidgets};
}  // namespace

void InstallSeatWidgetLink(SeatWidgetLink* link)
{
    gSeatWidgets = link != nullptr ? link : &gNoSeatWidgets;
}

SeatWidgetLink& SeatWidgets()
{
    return *gSeatWidgets.load();
}
