// The end of a round (106): the offers close, the result panel (B: the settlement list) shows over
// the table with the own seat's clock that takes the player off the table, the result voice plays,
// and B, C and D go back to the idle table with table changes and the other seats' ready clocks.
// Table B's seat win (110): the winner's hand is laid out under his seat, his finished mark shows,
// and an own win empties the hand and allows a change of table while the others play on.
// Discards stay under the panel until the table is cleared.
#include <string>
#include <type_traits>

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableFrameFamily.h"
#include "Game/Table/TableLife.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

namespace
{
namespace tn = table_names;
namespace C = ContentNames;
using OlvexEngine::GameObject;

// Size of one seat's slice of the record's seatHands block, where the hands lie one after another:
// seat 2's cards are bytes 72 to 107.
constexpr int32_t kSeatHandBytes = 36;

// Turns a missing prefab into a managed throw at this point, so that callers can instantiate the
// result without a check of their own.
rt::Ref<GameObject> LoadResultPrefab(const char* path)
{
    rt::Ref<GameObject> prefab = table_life::PrefabOrNull(path);
    if (!prefab)
        rt::ThrowNullReference();
    return prefab;
}

// The 36 card bytes of a seat's hand block; a seat outside the record leaves them zero.
template <class R>
rt::Ref<ByteArray> SeatHand(const rt::Ref<R>& record, uint32_t seat)
{
    // The copy goes into a fresh array, so a caller may keep or change it without touching the
    // record. Bytes left zero lack the 0x10 flag and so never count as flagged cards.
    rt::Ref<ByteArray> hand = rt::NewArray<uint8_t>(kSeatHandBytes);
    ByteUtil::SafeCopy(tn::Bytes<"seatHands">(record), int32_t(seat) * kSeatHandBytes, hand, 0, kSeatHandBytes);
    return hand;
}

// The two overloads let OpenResultPanel pick the panel filler by record type at compile time.
// Table B's record has none, because its branch never gets here; a family with a further record
// type would not compile until it had its own overload.
void FillResult(GameObject* panel, TableRecordAD12* record, CountMap* counts, SeatNames* names)
{
    SeatWidgets().ShowRoundResult(panel, record, counts, names);
}
void FillResult(GameObject* panel, TableRecordC12* record, CountMap* counts, SeatNames* names)
{
    SeatWidgets().ShowRoundResultC(panel, record, counts, names);
}
}  // namespace

// Decodes the frame with the record type of this table's family and runs the whole end of the
// round inside the generic lambda. A return in there leaves only the lambda, which is the
// handler's last statement.
void TableController::HandleFrame106(rt::Ref<ByteArray> payload)
{
    const TablePolicy& policy = Policy();
    table_frames::WithFamily(policy.letter, [&](auto family) {
        using R = typename decltype(family)::Frame106;
        rt::Ref<R> record = table_frames::Decode<R>(payload);
        const uint32_t winner = uint32_t(tn::Get<"winnerSeat">(record));
        const uint32_t source = uint32_t(tn::Get<"sourceSeat">(record));
        const bool noVoice = tn::Get<"noVoice">(record) != 0;

        if (policy.autoPlaySwitch)
            CancelAutoPlay();
        CloseChoicePanel();
        CloseOfferPopups();
        if (!policy.autoPlaySwitch)
            autoPlayPanel->SetActive(false);

        // Stays set until ClearTable drops it.
        resultShown = true;
        if (policy.result.idleAfterResult)
        {
            // SendGameInfo does nothing while the status is not 0, so this is what lets the next
            // ResetTable ask the server for the game's option and snapshot.
            gameStatus = 0;
            AllowTableChanges();
        }
        OpenResultPanel(record);
        if (policy.result.resultVoice && !noVoice)
            PlayResultVoice(winner, source);
        // Tables that do not go idle end here: their other seats get no ready clock and the
        // remaining-cards label keeps its text.
        if (!policy.result.idleAfterResult)
            return;

        // Over a copy of the chairs: a clock may not change the list, but the list is the room's.
        rt::Ref<sys::List<int32_t>> seats = rt::New<sys::List<int32_t>>();
        for (const auto& [seat, player] : *roomUsers->BySeat)
            seats->Add(int32_t(seat));
        // The own seat is passed over because OpenResultPanel has already started its clock, with
        // OnReadyClockExpired as the callback. The other seats' clocks carry no callback, so
        // nothing is done here when one runs out.
        for (int32_t i = 0; i < seats->get_Count(); ++i)
            if (seats->get_Item(i) != OwnSeat())
                StartSeatCountdown(seats->get_Item(i), policy.clockSeconds, nullptr);
        // Comes after OpenResultPanel, which may refresh the remaining count to 0 for a round
        // without a winner; the idle text has to be the last one written.
        remainingCardsLabel->SetText(GameUtil::LocalText(kResultIdleText));
    });
}

// Shared by the round's end and an own win at 110. The count and the ready flag are set on every
// table, while the button shows only under the server conditions that ResetTable also tests.
// ResetTable asks for the changesTables policy as well.
void TableController::AllowTableChanges()
{
    GameGlobals::TableChangeCount = 0;
    GameGlobals::TableChangeReady = true;
    if (!GameGlobals::FixedTable && GameGlobals::ServerType != 4 && GameGlobals::ServerType != 16)
        changeTableButtonB->SetActive(true);
}

// Takes the base record type so that one signature serves all families, then casts back to the
// family's own 106 record. A record of another family throws instead of being read with the wrong
// layout.
void TableController::OpenResultPanel(rt::Ref<TableFrameRecord> frame)
{
    const TablePolicy& policy = Policy();
    // Started before the overlay check, so the own clock already runs if the panel cannot be
    // opened.
    StartSeatCountdown(OwnSeat(), policy.clockSeconds, rt::Bind(this, &TableController::OnReadyClockExpired));
    if (!Alive(overlayRoot))
        rt::ThrowNullReference();
    table_frames::WithFamily(policy.letter, [&](auto family) {
        using R = typename decltype(family)::Frame106;
        rt::Ref<R> record = rt::As<R>(frame.get());
        if (!record)
            rt::ThrowNullReference();
        if constexpr (std::is_same_v<R, TableRecordB12>)
        {
            rt::Ref<GameObject> list = UITools::InstantiateUnder(overlayRoot, LoadResultPrefab(C::kSettlementPrefab));
            list->set_name(table_life::Text(kResultListName));
            SeatWidgets().ShowSettlement(list.get(), record.get(), playersAtStart.get());
        }
        else
        {
            rt::Ref<GameObject> panel = UITools::InstantiateUnder(overlayRoot, LoadResultPrefab(C::kRoundResultPrefab));
            panel->set_name(table_life::Text(kResultPanelName));
            const uint32_t winner = uint32_t(tn::Get<"winnerSeat">(record));
            // Flagged cards are counted from the winner's slice of the hands. With no winner the
            // slice is meant to fall outside the record, and the count then runs over zero bytes.
            rt::Ref<CountMap> flagged = rules->CountFlagged(SeatHand(record, winner));
            FillResult(panel.get(), record.get(), flagged.get(), playersAtStart.get());
            if (policy.result.noWinnerEmptiesWall && winner == kNoSeat)
            {
                // The field and the label are set together, so that later reads of the count agree
                // with what the table shows.
                remainingCards = 0;
                RefreshRemainingLabel(0);
            }
        }
    });
}

// Finds the panel by name, so it also closes the summary panel, which OpenSummaryPanel gives the
// same name. Without such a panel it returns before the costly asset unload.
void TableController::CloseResultPanel()
{
    rt::Ref<GameObject> panel = GameObject::Find(table_life::Text(kResultPanelName));
    if (!Alive(panel))
        return;
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(panel.get()));
    OlvexEngine::Resources::UnloadUnusedAssets();
}

// The instance is not renamed here, unlike the result panels; CloseSpareOverlay finds it through
// C::InstanceName, so a new name given here would have to be matched there.
rt::Ref<GameObject> TableController::OpenSpareOverlay()
{
    if (!Alive(overlayRoot))
        rt::ThrowNullReference();
    return UITools::InstantiateUnder(overlayRoot, LoadResultPrefab(C::kSpareOverlayPrefab));
}

void TableController::CloseSpareOverlay()
{
    CloseResultPanel();
    rt::Ref<GameObject> overlay = GameObject::Find(table_life::Text(C::InstanceName(C::kSpareOverlayName)));
    if (Alive(overlay))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(overlay.get()));
    OlvexEngine::Resources::UnloadUnusedAssets();
}

// Shows table B's round result as a panel, next to the settlement list of OpenResultPanel. A null
// record throws before the clock is started.
void TableController::OpenSummaryPanel(rt::Ref<TableRecordB12> record)
{
    if (!record)
        rt::ThrowNullReference();
    StartSeatCountdown(OwnSeat(), Policy().clockSeconds, rt::Bind(this, &TableController::OnReadyClockExpired));
    if (!Alive(overlayRoot))
        rt::ThrowNullReference();
    rt::Ref<GameObject> panel = UITools::InstantiateUnder(overlayRoot, LoadResultPrefab(C::kSummaryPanelPrefab));
    // The shared name lets CloseResultPanel and ClearTable take the summary down without knowing
    // which panel is open.
    panel->set_name(table_life::Text(kResultPanelName));
    // Table B's headline is at the foot of the table: the summary stands higher, clear of it.
    panel->get_transform()->set_localPosition(OlvexEngine::Vector3(0.0f, kSummaryRaise, 0.0f));
    const uint32_t winner = uint32_t(tn::Get<"winnerSeat">(record));
    rt::Ref<CountMap> flagged = rules->CountFlagged(SeatHand(record, winner));
    SeatWidgets().ShowRoundResultB(panel.get(), record.get(), flagged.get(), playersAtStart.get());
}

// No winner is tested first, since winner and source could both be kNoSeat and would otherwise
// pick the word for a source seat's win. Winner 1 with source 1 takes word 1, winner 1 with source
// 0 takes word 0. The word is spoken at the own seat, whoever won.
void TableController::PlayResultVoice(uint32_t winner, uint32_t source)
{
    // The configured words: another seat won, the source seat won, nobody won.
    const char* word = winner == kNoSeat ? C::kResultWords[2] : (winner == source ? C::kResultWords[1] : C::kResultWords[0]);
    PlayOperationVoice(table_life::Text(word), OwnSeat());
}

void TableController::HandleFrame110(rt::Ref<ByteArray> payload)
{
    rt::Ref<table_b::Frame106Record> record = table_frames::Decode<table_b::Frame106Record>(payload);
    const uint32_t winner = uint32_t(tn::Get<"winnerSeat">(record));
    const uint32_t source = uint32_t(tn::Get<"sourceSeat">(record));
    const bool noVoice = tn::Get<"noVoice">(record) != 0;
    // A win naming no chair of this table has no seat to draw on: at most its voice is played.
    const bool realSeat = winner < uint32_t(Policy().seats);

    if (realSeat && int32_t(winner) == OwnSeat())
    {
        AllowTableChanges();
        CloseChoicePanel();
        CloseOfferPopups();
        // The reverse of the pair in the 104 handler, which passes false and sets ownTurn to true.
        SetTurnHint(true);
        ownTurn = false;
        changeTableAllowed = true;
        // Only the card objects go. faceCounts must keep its entries, because the own winning hand
        // below takes its flagged cards from it.
        rt::Ref<rt::Array<rt::Ref<GameObject>>> columns =
            GameObject::FindGameObjectsWithTag(table_life::Text(C::kHandColumnTag));
        for (int32_t i = 0; i < columns->Length(); ++i)
            table_life::DestroyChildren((*columns)[i]);
    }
    // When the winner is also the source, the centre keeps its cards.
    if (winner != source)
    {
        table_life::DestroyChildren(tableCardRootA);
        OlvexEngine::Resources::UnloadUnusedAssets();
    }
    if (realSeat)
    {
        rt::Ref<GameObject> seat = GameObject::Find(table_life::Text(kSeatPrefix + std::to_string(ViewPosition(int32_t(winner)))));
        if (!Alive(seat))
            return;
        if (rt::Ref<GameObject> area = table_life::ChildOrNull(seat, kMeldRowChild))
        {
            table_life::DestroyChildren(area);
            OlvexEngine::Resources::UnloadUnusedAssets();
            // LayOutWinningHand uses up the counts it is given, so the own seat hands it a copy
            // and faceCounts stays whole.
            rt::Ref<CountMap> counts = rt::New<CountMap>();
            if (int32_t(winner) == OwnSeat())
            {
                for (const auto& [value, n] : *faceCounts)
                    counts->Add(value, n);
            }
            else
            {
                rt::Ref<ByteArray> hand = SeatHand(record, winner);
                for (int32_t i = 0; i < hand->Length(); ++i)
                {
                    const int32_t code = (*hand)[i];
                    // Only codes with high digit 1 are flagged: 0x12 counts, 0x02 and 0x22 do not.
                    // CountFlaggedCard applies the same test to the own cards.
                    if ((code & 0xF0) != 0x10)
                        continue;
                    const int32_t value = CardFace::ValueIndex(code);
                    int32_t n = 0;
                    counts->TryGetValue(value, n);
                    counts->set_Item(value, n + 1);
                }
            }
            LayOutWinningHand(area, tn::Block<"handState">(record), counts);
        }
        // Without the mark the handler ends here, before the winner's clock is stopped and the
        // voice is played.
        rt::Ref<GameObject> mark = table_life::ChildOrNull(table_life::ChildOrNull(seat, kPanelChild), kFinishedMarkChild);
        if (!mark)
            return;
        mark->SetActive(true);
        StopSeatCountdown(int32_t(winner));
    }
    if (!noVoice && (realSeat || winner == kNoSeat))
        PlayResultVoice(winner, source);
}

namespace
{
// Takes one held card of that value index: true when one was there.
bool TakeHeld(CountMap* counts, int32_t value)
{
    int32_t n = 0;
    if (!counts->TryGetValue(value, n) || n <= 0)
        return false;
    // An entry is removed when its last card is taken, so a key in the map means at least one card
    // is left. The ContainsKey test in LayOutWinningHand relies on this.
    if (n - 1 < 1)
        counts->Remove(value);
    else
        counts->set_Item(value, n - 1);
    return true;
}

void MarkEntry(IntArray* cards, int32_t entry)
{
    (*cards)[entry] |= 0x10;
}
}  // namespace

// Draws one column per meld and a last one for the loose cards. The three meld arrays run in
// parallel, and an index with kind 0 takes no column. Flagged cards are handed out from counts as
// the columns are built, so earlier melds are served first: with one flagged 4 held, a triple
// taking it leaves a loose 4 plain.
void TableController::LayOutWinningHand(rt::Ref<GameObject> area, rt::Ref<TableBlock29> hand, rt::Ref<CountMap> counts)
{
    rt::Ref<CardRules> current = CardFace::CurrentRules();
    rt::Ref<ByteArray> kinds = tn::Bytes<"meldKinds">(hand);
    rt::Ref<ByteArray> values = tn::Bytes<"meldValues">(hand);
    rt::Ref<ByteArray> variants = tn::Bytes<"meldVariants">(hand);
    float x = 0.0f;
    for (int32_t i = 0; i < kinds->Length(); ++i)
    {
        const int32_t kind = (*kinds)[i];
        if (kind == 0)
            continue;
        const int32_t v = (*values)[i];
        rt::Ref<IntArray> cards = rt::NewArray<int32_t>(5);
        for (int32_t j = 0; j < 5; ++j)
            (*cards)[j] = kWinMeldStart[j];
        // Writes into the start pattern copied above; a new array per meld keeps cards and marks
        // of one column out of the next.
        current->BuildMeld(kind, v, (*variants)[i], cards);
        if (kind == kFixedTripleKind)
        {
            // Triples from an even value mark both ends, those from an odd value the middle: v = 4
            // marks entry 0 for a held 4 and entry 2 for a held 6, v = 5 marks entry 1 for a held
            // 6. Each mark needs its own held card.
            if (v <= 6 && v % 2 == 0)
            {
                if (TakeHeld(counts.get(), v))
                    MarkEntry(cards.get(), 0);
                if (TakeHeld(counts.get(), v + 2))
                    MarkEntry(cards.get(), 2);
            }
            else if (v <= 7 && v % 2 == 1)
            {
                if (TakeHeld(counts.get(), v + 1))
                    MarkEntry(cards.get(), 1);
            }
            else
            {
                // The fixed triples of the high values mark one held card each.
                const struct
                {
                    int32_t value, held, entry;
                } highs[] = {{10, 0, 1}, {15, 6, 0}, {16, 2, 1}, {21, 8, 1}};
                // The values in the table differ, so at most one row applies: v = 15 looks for a
                // held 6 and marks entry 0.
                for (const auto& h : highs)
                    if (v == h.value && TakeHeld(counts.get(), h.held))
                        MarkEntry(cards.get(), h.entry);
            }
        }
        else if (v <= 8 && v % 2 == 0 && counts->ContainsKey(v))
        {
            // Other melds of an even value up to 8 are built again with the number of flagged
            // cards in place of the record's variant. The whole entry is then spent, so no later
            // meld or loose card shows these flags again.
            const int32_t n = counts->get_Item(v);
            current->BuildMeld(kind, v, n, cards);
            counts->Remove(v);
        }
        float y = 0.0f;
        for (int32_t j = 0; j < cards->Length(); ++j)
        {
            // A negative entry is an unused slot and takes no step, so the cards of a column stay
            // evenly spaced downwards from 0.
            if ((*cards)[j] < 0)
                continue;
            PlaceCard(area, (*cards)[j], x, y);
            y -= kWinCardStep;
        }
        x += kWinColumnStep;
    }
    // Runs after the melds, at the x left by the last column, and marks only with the counts they
    // did not use. A zero is an empty slot and leaves no gap.
    rt::Ref<ByteArray> loose = tn::Bytes<"looseCards">(hand);
    float y = 0.0f;
    for (int32_t j = 0; j < loose->Length(); ++j)
    {
        const int32_t v = (*loose)[j];
        if (v == 0)
            continue;
        int32_t code = current->CardCodeFromIndex(v);
        if (v >= 2 && v <= 8 && v % 2 == 0 && TakeHeld(counts.get(), v))
            code |= 0x10;
        PlaceCard(area, code, x, y);
        y -= kWinCardStep;
    }
}

// The position is local to the area, so the laid-out hand moves with the seat's meld row, and the
// next DestroyChildren on that row removes the cards.
rt::Ref<GameObject> TableController::PlaceCard(rt::Ref<GameObject> area, int32_t code, float x, float y)
{
    rt::Ref<GameObject> card = UITools::InstantiateUnder(area, LoadResultPrefab(C::kCardPrefab));
    SeatWidgets().ShowPlainCard(card.get(), code);
    rt::Ref<OlvexEngine::Transform> t = card->get_transform();
    t->set_localScale(OlvexEngine::Vector3(kWinCardScale, kWinCardScale, 1.0f));
    t->set_localPosition(OlvexEngine::Vector3(x, y, 1.0f));
    return card;
}
