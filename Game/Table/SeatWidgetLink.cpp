/*
 * Keeps the one process-wide pointer through which table code reaches the seat widgets. It starts
 * at a default object whose calls all raise, InstallSeatWidgetLink swaps in the real link, and
 * SeatWidgets hands out whichever is current. The pointer is never null, so callers need no check
 * of their own.
 */
#include "Game/Table/SeatWidgetLink.h"

#include <atomic>

#include "Platform/Ravlet/Exception.h"

namespace
{
// Before the screens install theirs, no object has a seat widget.
class NoSeatWidgets final : public SeatWidgetLink
{
public:
    // The parameters are unnamed because none is looked at: a valid view raises just as a null one
    // does.
    void BeginClock(OlvexEngine::GameObject*, bool, int32_t, SeatClockExpiry*, int32_t, rt::String*, bool) override
    {
        rt::ThrowNullReference();
    }
    // Stopping a clock is no silent no-op here, even though none can be running.
    void HaltClock(OlvexEngine::GameObject*, bool) override { rt::ThrowNullReference(); }
    void ShowActionMark(OlvexEngine::GameObject*, int32_t) override { rt::ThrowNullReference(); }
    void SetCounter(OlvexEngine::GameObject*, int32_t) override { rt::ThrowNullReference(); }
    // Takes no widget object, yet still raises, so a sound asked for before installation is an
    // error and not silence.
    void PlayEffect(rt::String*) override { rt::ThrowNullReference(); }
    void ShowMeld(OlvexEngine::GameObject*, int32_t, int32_t, int32_t) override { rt::ThrowNullReference(); }
    int32_t MeldKind(OlvexEngine::GameObject*) override { rt::ThrowNullReference(); }
    int32_t MeldCard(OlvexEngine::GameObject*) override { rt::ThrowNullReference(); }
    void ShowUpgradeOptions(OlvexEngine::GameObject*, int32_t, int32_t, CountMap*) override { rt::ThrowNullReference(); }
    void SetClaimMode(OlvexEngine::GameObject*, int32_t) override { rt::ThrowNullReference(); }
    void ShowClaimHand(OlvexEngine::GameObject*, TableBlock29*, int32_t, CountMap*, ByteArray*) override
    {
        rt::ThrowNullReference();
    }
    void ShowGroups(OlvexEngine::GameObject*, CountMap*, CountMap*, CountMap*, int32_t) override
    {
        rt::ThrowNullReference();
    }
    void ShowCandidates(OlvexEngine::GameObject*, GroupCandidateList*, GroupCandidateList*, CountMap*, int32_t) override
    {
        rt::ThrowNullReference();
    }
    void SetSeatAvatar(OlvexEngine::GameObject*, int32_t, int32_t) override { rt::ThrowNullReference(); }
    void ShowPlayerInfo(GamePlayer*) override { rt::ThrowNullReference(); }
    void ShowMatchCounters(OlvexEngine::GameObject*, int32_t, int32_t) override { rt::ThrowNullReference(); }
    void ShowTableCard(OlvexEngine::GameObject*, int32_t, int32_t) override { rt::ThrowNullReference(); }
    // Raises instead of answering 0, which a reader could take for the empty card.
    int32_t TableCardCode(OlvexEngine::GameObject*) override { rt::ThrowNullReference(); }
    void ShowPlainCard(OlvexEngine::GameObject*, int32_t) override { rt::ThrowNullReference(); }
    void AddDiscard(OlvexEngine::GameObject*, int32_t) override { rt::ThrowNullReference(); }
    void ShowRoundResult(OlvexEngine::GameObject*, TableRecordAD12*, CountMap*, SeatNames*) override
    {
        rt::ThrowNullReference();
    }
    void ShowRoundResultC(OlvexEngine::GameObject*, TableRecordC12*, CountMap*, SeatNames*) override
    {
        rt::ThrowNullReference();
    }
    void ShowSettlement(OlvexEngine::GameObject*, TableRecordB12*, SeatNames*) override { rt::ThrowNullReference(); }
    void ShowRoundResultB(OlvexEngine::GameObject*, TableRecordB12*, CountMap*, SeatNames*) override
    {
        rt::ThrowNullReference();
    }
    void ShowFloatingScore(OlvexEngine::GameObject*, int32_t) override { rt::ThrowNullReference(); }
    void LaunchGift(OlvexEngine::GameObject*, int32_t) override { rt::ThrowNullReference(); }
};

// A new pure virtual in SeatWidgetLink needs an override in the class above, or this object no
// longer compiles.
NoSeatWidgets gNoSeatWidgets;
// Initialised from a static address at compile time, so static initialisers in other files already
// find the default here.
std::atomic<SeatWidgetLink*> gSeatWidgets{&gNoSeatWidgets};
}  // namespace

void InstallSeatWidgetLink(SeatWidgetLink* link)
{
    // The link is not owned and must outlive its use; install null before destroying it.
    gSeatWidgets = link != nullptr ? link : &gNoSeatWidgets;
}

SeatWidgetLink& SeatWidgets()
{
    // The reference is to the link current at this call. One kept across a later install still
    // points at the old link, so fetch it anew for each use.
    return *gSeatWidgets.load();
}
