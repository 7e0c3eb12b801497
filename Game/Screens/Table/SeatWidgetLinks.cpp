/*
 * Connects the table controllers to the screen widgets through one object that implements
 * SeatWidgetLink. A controller passes a plain game object; the matching method finds the expected
 * component on it with SeatWidgetOn and forwards the values. Nothing is remembered between calls
 * here, so state such as a meld's kind or a card's code is read back from the widget itself.
 * InstallScreenSeatWidgets hands the object to the link.
 */
#include "Game/Screens/Table/SeatWidgetLinks.h"

#include "Game/App/GameData.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Table/ChoicePanels.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/Screens/Table/PropEffects.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Screens/Table/TableEffects.h"
#include "Game/Screens/Table/TableViewSupport.h"
#include "Game/Net/TableRecordNames.h"
#include "Game/Table/SeatWidgetLink.h"
#include "Platform/Ravlet/Exception.h"

namespace
{
// Finds the component T on the target, or throws. Callers use the result without checking it,
// which is why a destroyed object and an absent component both end here.
template <class T>
rt::Ref<T> SeatWidgetOn(OlvexEngine::GameObject* target)
{
    if (!TableObjectAlive(target))
        rt::ThrowNullReference();
    rt::Ref<T> widget = target->GetComponent<T>();
    // Tested apart from the target because a live object may still lack the component.
    if (!TableObjectAlive(widget.get()))
        rt::ThrowNullReference();
    return widget;
}

// Adds no fields of its own, so one instance serves every seat and panel.
class ScreenSeatWidgets final : public SeatWidgetLink
{
public:
    // The ring flag picks the component type. ownSeat only matters for the TurnCountdown, since
    // the ring has no use for it here.
    void BeginClock(OlvexEngine::GameObject* view, bool ring, int32_t seconds, SeatClockExpiry* onExpire,
                    int32_t warnAt, rt::String* sound, bool ownSeat) override
    {
        if (ring)
        {
            SeatWidgetOn<CountdownRing>(view)->Begin(seconds, onExpire, warnAt, sound);
            return;
        }
        rt::Ref<TurnCountdown> clock = SeatWidgetOn<TurnCountdown>(view);
        // Set before Begin, so the clock starts with this turn's value and not one left from an
        // earlier turn.
        clock->ownSeat = ownSeat;
        clock->Begin(seconds, onExpire, warnAt, sound, true);
    }
    void HaltClock(OlvexEngine::GameObject* view, bool ring) override
    {
        // The flag must equal the one given to BeginClock for this view; otherwise the wrong
        // component type is looked up.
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
    void PlayEffect(rt::String* name) override
    {
        // Unlike the widget calls, a missing sound player is no error: the effect is skipped and
        // play goes on.
        if (rt::Ref<GameSoundPlayer> player = GameSoundPlayer::get_Instance(); TableObjectAlive(player.get()))
            player->PlayEffect(name);
    }
    void ShowMeld(OlvexEngine::GameObject* meld, int32_t kind, int32_t card, int32_t flagged) override
    {
        SeatWidgetOn<MeldRowView>(meld)->ShowMeld(kind, card, flagged);
    }
    // Returns the kind bits from the last ShowMeld on that widget, and MeldCard its card code, so
    // neither is meaningful before a meld was shown.
    int32_t MeldKind(OlvexEngine::GameObject* meld) override { return SeatWidgetOn<MeldRowView>(meld)->kindBits; }
    int32_t MeldCard(OlvexEngine::GameObject* meld) override { return SeatWidgetOn<MeldRowView>(meld)->cardCode; }
    void ShowUpgradeOptions(OlvexEngine::GameObject* popup, int32_t flags, int32_t card, CountMap* counts) override
    {
        SeatWidgetOn<ClaimOptionsPanel>(popup)->ShowOptions(flags, card, counts);
    }
    void SetClaimMode(OlvexEngine::GameObject* popup, int32_t mode) override
    {
        // Stores the mode only; it neither shows the prompt nor sends anything.
        SeatWidgetOn<ClaimConfirmPrompt>(popup)->requestMode = mode;
    }
    void ShowClaimHand(OlvexEngine::GameObject* popup, TableBlock29* hand, int32_t card, CountMap* counts,
                       ByteArray* wilds) override
    {
        SeatWidgetOn<TableChoicePopup>(popup)->ShowClaimHand(hand, card, counts, wilds);
    }
    void ShowGroups(OlvexEngine::GameObject* panel, CountMap* four, CountMap* five, CountMap* counts,
                    int32_t requestKind) override
    {
        // The same panel also serves ShowCandidates: this path takes the groups as maps, that one
        // as candidate lists, with the same counts and request kind.
        SeatWidgetOn<CardGroupChoicePanel>(panel)->ShowFromMaps(four, five, counts, requestKind);
    }
    void ShowCandidates(OlvexEngine::GameObject* panel, GroupCandidateList* four, GroupCandidateList* five,
                        CountMap* counts, int32_t requestKind) override
    {
        SeatWidgetOn<CardGroupChoicePanel>(panel)->ShowFromLists(four, five, counts, requestKind);
    }
    void SetSeatAvatar(OlvexEngine::GameObject* avatar, int32_t seat, int32_t position) override
    {
        rt::Ref<SeatAvatarButton> button = SeatWidgetOn<SeatAvatarButton>(avatar);
        // The two numbers are kept apart: seat goes into chairId and position into seatNumber, and
        // swapping them would still compile.
        button->chairId = seat;
        button->seatNumber = position;
    }
    // Goes through a static method, so it needs no avatar object and skips the component check.
    void ShowPlayerInfo(GamePlayer* player) override { SeatAvatarButton::OpenPlayerInfo(player); }
    void ShowMatchCounters(OlvexEngine::GameObject* info, int32_t first, int32_t second) override
    {
        // ShowCounters takes the match's rounds first and the current round second, so first and
        // second must keep that order.
        SeatWidgetOn<RoomInfoBar>(info)->ShowCounters(first, second);
    }
    void ShowTableCard(OlvexEngine::GameObject* card, int32_t code, int32_t entryEffect) override
    {
        rt::Ref<CardView> view = SeatWidgetOn<CardView>(card);
        view->ShowCard(code);
        view->SetEntryEffect(entryEffect);
    }
    int32_t TableCardCode(OlvexEngine::GameObject* card) override { return SeatWidgetOn<CardView>(card)->GetCode(); }
    void ShowPlainCard(OlvexEngine::GameObject* card, int32_t code) override
    {
        rt::Ref<CardView> view = SeatWidgetOn<CardView>(card);
        view->ShowCard(code);
        // The second face is optional here and is hidden only if it exists, after ShowCard has set
        // the card.
        if (TableObjectAlive(view->secondFaceObject.get()))
            view->secondFaceObject->SetActive(false);
    }
    void AddDiscard(OlvexEngine::GameObject* row, int32_t code) override
    {
        SeatWidgetOn<DiscardPileView>(row)->AddCard(code);
    }
    void ShowRoundResult(OlvexEngine::GameObject* panel, TableRecordAD12* record, CountMap* counts,
                         SeatNames* names) override
    {
        // The three result methods share one panel component and differ in the record type, each
        // of which has its own entry point on the panel.
        SeatWidgetOn<RoundResultPanel>(panel)->ShowRound(record, counts, names);
    }
    void ShowRoundResultC(OlvexEngine::GameObject* panel, TableRecordC12* record, CountMap* counts,
                          SeatNames* names) override
    {
        SeatWidgetOn<RoundResultPanel>(panel)->ShowRoundC(record, counts, names);
    }
    void ShowRoundResultB(OlvexEngine::GameObject* panel, TableRecordB12* record, CountMap* counts,
                          SeatNames* names) override
    {
        SeatWidgetOn<RoundResultPanel>(panel)->ShowRoundB(record, counts, names);
    }
    // Unpacks table B's record into plain arrays indexed by chair, so the popup does not depend on
    // the record's layout.
    void ShowSettlement(OlvexEngine::GameObject* list, TableRecordB12* frame, SeatNames* names) override
    {
        const rt::Ref<TableRecordB12> record(frame);
        // Looked up before the arrays are filled, so an absent popup throws before any of the
        // record is read.
        rt::Ref<SettlementListPopup> popup = SeatWidgetOn<SettlementListPopup>(list);
        // Eight entries match the loop below and the length ShowSettlement expects, including
        // chairs that nobody sits on.
        rt::Ref<Int64Array> scores = rt::NewArray<int64_t>(8);
        rt::Ref<rt::Array<int32_t>> points = rt::NewArray<int32_t>(8);
        // Scores stay 64 bits wide, while the points are narrowed to the 32-bit array the popup
        // takes.
        for (int32_t chair = 0; chair < 8; ++chair)
        {
            (*scores)[chair] = table_names::Get<"seatScores">(record, chair);
            (*points)[chair] = int32_t(table_names::Get<"seatPoints">(record, chair));
        }
        // The total comes from the record's own footer field and is not summed from the eight
        // scores.
        popup->ShowSettlement(scores, points, table_names::Get<"footerAmount">(record), names);
    }
    void ShowFloatingScore(OlvexEngine::GameObject* popup, int32_t change) override
    {
        SeatWidgetOn<FloatingScore>(popup)->Show(change);
    }
    void LaunchGift(OlvexEngine::GameObject* flight, int32_t giftId) override
    {
        SeatWidgetOn<PropFlyEffect>(flight)->Launch(giftId);
    }
};

// Has static storage because the link is given its address, which must stay valid after
// InstallScreenSeatWidgets returns.
ScreenSeatWidgets gScreenSeatWidgets;
} // namespace

void InstallScreenSeatWidgets()
{
    InstallSeatWidgetLink(&gScreenSeatWidgets);
}
