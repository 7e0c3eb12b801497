// A game begins: the frames of the opening phase (98) and of the play phase (99) deal the own hand,
// mark the banker, take the dealt cards off the wall, tell the scene and hand the turn to the first
// seat; the opening also offers the first seat its claim or its groups. The controllers differ in
// which resets run, and where, and in how the wall is counted (their policies' `play`). Also the
// table wipe, the round label and the list of the players who started.
#include <string>
#include <vector>

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableFrameFamily.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Ravlet/Exception.h"

namespace
{
using OlvexEngine::GameObject;
using table_frames::LiveObject;
using table_frames::FrameText;

void DestroyChildrenOf(const rt::Ref<GameObject>& parent)
{
    if (!LiveObject(parent.get()))
        return;
    // Destroying detaches at once, so the first child is always the next one.
    rt::Ref<OlvexEngine::Transform> t = parent->get_transform();
    while (t->get_childCount() > 0)
        UITools::DestroyObjectSafe(t->GetChild(0)->get_gameObject());
}
}  // namespace

void TableController::HandleFrame98(rt::Ref<ByteArray> payload)
{
    table_frames::WithFamily(Policy().letter, [&](auto family) {
        StartGame<decltype(family)>(payload, true);
    });
}

void TableController::HandleFrame99(rt::Ref<ByteArray> payload)
{
    table_frames::WithFamily(Policy().letter, [&](auto family) {
        StartGame<decltype(family)>(payload, false);
    });
}

template <class Family>
void TableController::StartGame(rt::Ref<ByteArray> payload, bool opening)
{
    namespace names = table_names;
    const PlayPolicy& play = Policy().play;
    const int32_t frame = opening ? 0 : 1;
    auto afterStep = [&](int32_t step) {
        if (play.seatResetAfter[frame] == step)
            for (int32_t seat = 0; seat < 3; ++seat)
                ResetSeat(seat);
        if (play.changeHideAfter[frame] == step && LiveObject(changeTableButtonB.get()))
            changeTableButtonB->SetActive(false);
    };

    // Both records start with the same five fields; the opening's carries the claim's hand state.
    rt::Ref<typename Family::Frame98> opened;
    int64_t roundValue = 0;
    uint32_t currentSeat = 0, banker = 0;
    int32_t flags = 0;
    rt::Ref<ByteArray> cards;
    auto read = [&](const auto& record) {
        roundValue = names::Get<"roundValue">(record);
        currentSeat = uint32_t(names::Get<"currentSeat">(record));
        flags = int32_t(names::Get<"actionFlags">(record));
        banker = uint32_t(names::Get<"bankerSeat">(record));
        cards = names::Bytes<"cards">(record);
    };
    if (opening)
        read(opened = table_frames::Decode<typename Family::Frame98>(payload));
    else
        read(table_frames::Decode<typename Family::Frame99>(payload));

    if (play.startClearsTable)
    {
        gameStatus = 0;
        ClearTable();
        StopSeatCountdown(OwnSeat());
        playersAtStart->Clear();
    }
    afterStep(2);
    set_bankerSeat(banker);
    secondSeat = kNoSeat;
    playPhaseFlag = !opening;
    afterStep(4);
    SetRoundLabel(int32_t(uint32_t(uint64_t(roundValue))));
    afterStep(5);
    HideReadyButton();
    afterStep(6);
    BuildHand(cards);
    faceCounts = rules->CountFlagged(cards);
    gameStatus = opening ? 101 : 102;
    afterStep(9);
    if (!play.wallByPlayers)
        set_remainingCards(remainingCards - kDealtFromWall);
    else
        RefreshRemainingLabel(remainingCards);
    UITools::BroadcastToAll(FrameText(kGameStartMessage));
    RecordPlayersAtStart();
    if (play.wallByPlayers)
        set_remainingCards(remainingCards - 4 * playersAtStart->get_Count() - 1);

    const int32_t own = OwnSeat();
    const int32_t seconds = Policy().clockSeconds;
    if (!opening)
    {
        turnHintObject->SetActive(true);
        if (uint32_t(own) != currentSeat)
        {
            SetTurnHint(true);
            ownTurn = false;
            StartSeatCountdown(int32_t(currentSeat), seconds, nullptr);
        }
        else
        {
            SetTurnHint(false);
            ownTurn = true;
            StartSeatCountdown(own, seconds, rt::Bind(this, &TableController::OnOwnCountdownExpired));
        }
        return;
    }
    if (uint32_t(own) != currentSeat)
    {
        turnHintObject->SetActive(true);
        SetTurnHint(true);
        StartSeatCountdown(int32_t(currentSeat), seconds, nullptr);
        return;
    }
    if (uint32_t(own) == bankerSeat && (flags & 0x80) != 0)
    {
        pendingActionFlags = flags;
        pendingActionCard = 0;
        OpenClaimPopup(names::Block<"handState">(opened), 0);
    }
    else if ((flags & 0x30) != 0)
    {
        pendingActionFlags = flags;
        pendingActionCard = 0;
        OfferGroupChoices();
        pendingActionFlags = 0;
    }
}

// ---- The table wipe and the start's small steps




