#pragma once
// What the table controllers ask of the table's widgets - a seat's clock, action mark, counter and
// avatar, the player-info panel, table A's match information, the sound player, a meld stack, the
// offer popups (upgrade options, claim prompts with the claimed hand, the hand-choice panel), the
// table cards and the discard row.
// The widgets are the screens' components, and the screens' area links after this one, so the
// screens install their link at start-up (`InstallSeatWidgetLink`). Until then, and for an object
// without the widget, each call raises NullReferenceException: a missing component is an error the
// caller handles like any other missing part of a seat.
// Threads: main thread only; installing happens at start-up or in a test's set-up.
#include <cstdint>

#include "Game/Net/TableRecords.h"
#include "Platform/Corlib/System/Dictionary.h"
#include "Game/Table/CardRules.h"
#include "Game/Table/HandGroups.h"
#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/String.h"

namespace OlvexEngine {
class GameObject;
}
class GamePlayer;

using SeatClockExpiry = rt::Delegate<void()>;
// Player names by chair.
using SeatNames = sys::Dictionary<int32_t, rt::Ref<rt::String>>;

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

    // The game's sound player plays the effect (nothing while effects are off or it has no player).
    virtual void PlayEffect(rt::String* name) = 0;
    // A meld stack: shows kind, card and flagged count anew (its old cards go), and reads them back.
    virtual void ShowMeld(OlvexEngine::GameObject* meld, int32_t kind, int32_t card, int32_t flagged) = 0;
    virtual int32_t MeldKind(OlvexEngine::GameObject* meld) = 0;
    virtual int32_t MeldCard(OlvexEngine::GameObject* meld) = 0;
    // The upgrade popup's option entries for the action flags.
    virtual void ShowUpgradeOptions(OlvexEngine::GameObject* popup, int32_t flags, int32_t card, CountMap* counts) = 0;
    // A claim prompt's answer mode (101 answers on sub 2, 102 on sub 3).
    virtual void SetClaimMode(OlvexEngine::GameObject* popup, int32_t mode) = 0;
    // The claim popup draws the claimed hand; `wilds` (table C) may be null.
    virtual void ShowClaimHand(OlvexEngine::GameObject* popup, TableBlock29* hand, int32_t card, CountMap* counts,
                               ByteArray* wilds) = 0;
    // The hand-choice panel's groups: maps of value indices, or table C's candidate lists.
    virtual void ShowGroups(OlvexEngine::GameObject* panel, CountMap* four, CountMap* five, CountMap* counts,
                            int32_t requestKind) = 0;
    virtual void ShowCandidates(OlvexEngine::GameObject* panel, GroupCandidateList* four, GroupCandidateList* five,
                                CountMap* counts, int32_t requestKind) = 0;
    // The seat avatar on a panel's avatar child learns the chair and the view position it shows.
    virtual void SetSeatAvatar(OlvexEngine::GameObject* avatar, int32_t seat, int32_t position) = 0;
    // The player-info panel opens for the player (the panel's own opening, as a seat avatar opens it).
    virtual void ShowPlayerInfo(GamePlayer* player) = 0;
    // Table A's match information shows its two counters: the match's rounds and the one it is at.
    virtual void ShowMatchCounters(OlvexEngine::GameObject* info, int32_t first, int32_t second) = 0;

    // A table card (the played card and the discard row's cards): shows the code with the entry
    // effect mode, and reads the code back.
    virtual void ShowTableCard(OlvexEngine::GameObject* card, int32_t code, int32_t entryEffect) = 0;
    virtual int32_t TableCardCode(OlvexEngine::GameObject* card) = 0;
    // A laid-out card of a winning hand: the code's face, without the second face.
    virtual void ShowPlainCard(OlvexEngine::GameObject* card, int32_t code) = 0;
    // The discard row lays one more card of that code out.
    virtual void AddDiscard(OlvexEngine::GameObject* row, int32_t code) = 0;

    // The end of a round: the result panel fills its winner area, rows, footers and the winner's
    // hand from the record (`counts`: the winner's held special cards by value index; table C's
    // record draws its wild cards), and table B's settlement list its rows and footer (or its summary
    // the result panel, below).
    virtual void ShowRoundResult(OlvexEngine::GameObject* panel, TableRecordAD12* record, CountMap* counts,
                                 SeatNames* names) = 0;
    virtual void ShowRoundResultC(OlvexEngine::GameObject* panel, TableRecordC12* record, CountMap* counts,
                                  SeatNames* names) = 0;
    virtual void ShowSettlement(OlvexEngine::GameObject* list, TableRecordB12* record, SeatNames* names) = 0;
    // Table B's summary on the result panel: the winner area and only the own seat's row.
    virtual void ShowRoundResultB(OlvexEngine::GameObject* panel, TableRecordB12* record, CountMap* counts,
                                  SeatNames* names) = 0;
    // A seat's floating score shows the change (gain or loss colour) and floats away.
    virtual void ShowFloatingScore(OlvexEngine::GameObject* popup, int32_t change) = 0;
    // A gift's flight from where it was made to GameGlobals::PropTargetPosition.
    virtual void LaunchGift(OlvexEngine::GameObject* flight, int32_t giftId) = 0;
};

// Null restores the default, which raises on every call.
void InstallSeatWidgetLink(SeatWidgetLink* link);
SeatWidgetLink& SeatWidgets();
