/*
 * Shows the outcome of a round and the list of scores by player, then reports the player's button
 * choice as a game event and destroys the popup. The three `ShowRound` variants read differently
 * laid out table records but meet in `ShowWinnerArea` for the winner and `ShowWinningHand` for the
 * cards; the C variant first converts its hand block to the common layout. Chair numbers tie the
 * data together: they index scores and names and, in the three-seat views, pick the row.
 * `SettlementListPopup` builds its rows itself, while `RoundResultPanel` writes into row objects
 * that must already exist in the scene.
 */
#include "Game/Screens/Table/ResultPanels.h"

#include "Game/Table/ClaimedHand.h"

#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Table/TableViewSupport.h"
#include "Game/Table/CardFace.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <algorithm>
#include <string>

using OlvexEngine::GameObject;
using OlvexEngine::Vector3;
namespace tn = table_names;

// The score rows are not among these fields: `RowLabel` finds them by object name, so renaming a
// row in the scene breaks the panel just as losing a field would.
OLX_REGISTER(RoundResultPanel, "", rt::kGameImageName)
{
    c.field("button1", &RoundResultPanel::button1, rt::Public);
    c.field("button2", &RoundResultPanel::button2, rt::Public);
    c.field("button3", &RoundResultPanel::button3, rt::Public);
    c.field("winnerNameLabel", &RoundResultPanel::winnerNameLabel, rt::Public);
    c.field("handValueLabel", &RoundResultPanel::handValueLabel, rt::Public);
    c.field("countLabel", &RoundResultPanel::countLabel, rt::Public);
    c.field("summaryLabel", &RoundResultPanel::summaryLabel, rt::Public);
    c.field("totalLabel", &RoundResultPanel::totalLabel, rt::Public);
    c.field("cardImage1", &RoundResultPanel::cardImage1, rt::Public);
    c.field("cardImage2", &RoundResultPanel::cardImage2, rt::Public);
    c.field("handArea", &RoundResultPanel::handArea, rt::Public);
    c.method("Start", &RoundResultPanel::Start);
}
// `rows` is left out because the constructor makes it; it must exist before the first
// `ShowSettlement`, which walks it to remove old rows.
OLX_REGISTER(SettlementListPopup, "", rt::kGameImageName)
{
    c.ctor(&SettlementListPopup::ctor);
    c.field("listRoot", &SettlementListPopup::listRoot, rt::Public);
    c.field("button1", &SettlementListPopup::button1, rt::Public);
    c.field("button2", &SettlementListPopup::button2, rt::Public);
    c.field("button3", &SettlementListPopup::button3, rt::Public);
    c.field("totalLabel", &SettlementListPopup::totalLabel, rt::Public);
    c.field("labelFont", &SettlementListPopup::labelFont, rt::Public);
    c.method("Start", &SettlementListPopup::Start);
}

namespace
{
void ResultLabelText(rt::Ref<GameObject> go, rt::Ref<rt::String> text)
{
    go->GetComponent<UILabel>()->SetText(text);
}

// A button that is absent is skipped, so one layout may leave out buttons another has.
void HookResultButton(rt::Ref<GameObject> button, rt::Ref<UIInputHook::ObjectHandler> handler)
{
    if (TableObjectAlive(button.get()))
        UIInputHook::GetOrAdd(button)->clickHandler = handler;
}

// A result popup goes once a button has told the table what was chosen.
void CloseResultObject(rt::Ref<GameObject> go)
{
    UITools::DestroyObjectSafe(go);
    OlvexEngine::Resources::UnloadUnusedAssets();
}

} // namespace

// ---- RoundResultPanel

void RoundResultPanel::Start()
{
    // Handlers go on before the mode checks below, which only hide buttons. Server type 16 keeps
    // just `button1`; type 4 hides `button1` and `button3` and gives `button2` another caption; a
    // fixed table loses `button2`.
    HookResultButton(button1, rt::Bind(this, &RoundResultPanel::OnButton1));
    HookResultButton(button2, rt::Bind(this, &RoundResultPanel::OnButton2));
    HookResultButton(button3, rt::Bind(this, &RoundResultPanel::OnButton3));
    if (GameGlobals::FixedTable || GameGlobals::ServerType == 16)
        button2->SetActive(false);
    if (GameGlobals::ServerType == 16)
        button3->SetActive(false);
    if (GameGlobals::ServerType == 4)
    {
        button1->SetActive(false);
        button3->SetActive(false);
        ResultLabelText(button2->get_transform()->FindChild(ScreenText(kButtonLabelChild))->get_gameObject(),
                        GameUtil::LocalText(kRoomButtonText));
    }
}

// Static because `SettlementListPopup` formats its total with it too, which keeps both popups'
// wording the same.
rt::Ref<rt::String> RoundResultPanel::TotalText(int64_t total)
{
    return ScreenText(GameUtil::LocalUtf8(ContentNames::kResultTotalPrefix) + std::to_string(total) +
                      GameUtil::LocalUtf8(ContentNames::kResultTotalSuffix));
}

// Looks the row up by name, prefix plus chair number, then takes the child named for the column.
// Column must be a valid index into `kResultRowLabels`; callers use 0 to 3 for name, score, a
// blanked field and the winner or second tag.
rt::Ref<UILabel> RoundResultPanel::RowLabel(int32_t chair, int32_t column)
{
    rt::Ref<GameObject> row = GameObject::Find(ScreenText(ContentNames::kResultRowPrefix + std::to_string(chair)));
    return row->get_transform()->FindChild(ScreenText(ContentNames::kResultRowLabels[column]))->get_gameObject()->GetComponent<UILabel>();
}

// Copies the three seat scores out of the record so that `FillSummary` can serve both this layout
// and the C one. The hand is drawn last, and only when the round is unflagged and has a winner,
// since otherwise there is no winning hand to lay out.
void RoundResultPanel::ShowRound(rt::Ref<TableRecordAD12> record, rt::Ref<CountMap> counts, rt::Ref<SeatNames> names)
{
    rt::Ref<TableBlock29> hand = tn::Block<"handState">(record);
    rt::Ref<Int64Array> scores = rt::NewArray<int64_t>(3);
    for (int32_t i = 0; i < 3; ++i)
        (*scores)[i] = tn::Get<"seatScores">(record, i);
    const bool flag = tn::Get<"noVoice">(record) != 0;
    const int32_t winner = int32_t(tn::Get<"winnerSeat">(record));
    FillSummary(names, int32_t(tn::Get<"resultCardA">(record)), int32_t(tn::Get<"sourceSeat">(record)), scores,
                int32_t(tn::Get<"resultCardB">(record)), tn::Get<"footerAmount">(record), flag, winner,
                int32_t(tn::Get<"pointTotal">(record)), int32_t(tn::Get<"numberA">(hand)));
    if (!flag && winner != kNoWinner)
        ShowWinningHand(hand, counts, nullptr);
}

// Same steps as `ShowRound` for a record whose hand is a `TableBlock31`. That type does not fit
// `ShowWinningHand`, so the hand goes through `ShowHandFromCopy`.
void RoundResultPanel::ShowRoundC(rt::Ref<TableRecordC12> record, rt::Ref<CountMap> counts, rt::Ref<SeatNames> names)
{
    rt::Ref<TableBlock31> hand = tn::Block<"handState">(record);
    rt::Ref<Int64Array> scores = rt::NewArray<int64_t>(3);
    for (int32_t i = 0; i < 3; ++i)
        (*scores)[i] = tn::Get<"seatScores">(record, i);
    const bool flag = tn::Get<"noVoice">(record) != 0;
    const int32_t winner = int32_t(tn::Get<"winnerSeat">(record));
    FillSummary(names, int32_t(tn::Get<"resultCardA">(record)), int32_t(tn::Get<"sourceSeat">(record)), scores,
                int32_t(tn::Get<"resultCardB">(record)), tn::Get<"footerAmount">(record), flag, winner,
                int32_t(tn::Get<"pointTotal">(record)), int32_t(tn::Get<"numberA">(hand)));
    if (!flag && winner != kNoWinner)
        ShowHandFromCopy(hand, counts);
}

// Handles a record with eight seat scores on a panel with three rows: it blanks the rows and shows
// only the own chair, in row 0. The total and count labels are not written here, and the flag is
// not passed on to the winner area.
void RoundResultPanel::ShowRoundB(rt::Ref<TableRecordB12> record, rt::Ref<CountMap> counts, rt::Ref<SeatNames> names)
{
    rt::Ref<TableBlock29> hand = tn::Block<"handState">(record);
    const bool flag = tn::Get<"noVoice">(record) != 0;
    const int32_t winner = int32_t(tn::Get<"winnerSeat">(record));
    const int32_t second = int32_t(tn::Get<"sourceSeat">(record));
    try
    {
        ShowWinnerArea(names, int32_t(tn::Get<"resultCardA">(record)), int32_t(tn::Get<"resultCardB">(record)), false,
                       winner, int32_t(tn::Get<"numberA">(hand)));
    }
    catch (rt::ManagedThrow&)
    {
        // As for the other tables: the rows still show.
    }
    // Clears all twelve labels first, because at most one row is filled below and the others would
    // keep their earlier text.
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 4; ++column)
            RowLabel(row, column)->SetText(ScreenText(""));
    const int32_t own = GameState::Data()->get_RoomUsers()->OwnChair;
    for (int32_t chair = 0; chair < 8; ++chair)
    {
        const int64_t score = tn::Get<"seatScores">(record, chair);
        // A score of 0 leaves even the own row blank. With own chair 5 and a score of 120, only
        // chair 5 gets past this test, and it is written to row 0, not row 5.
        if (score == 0 || chair != own)
            continue;
        RowLabel(0, 0)->SetText(names->get_Item(chair));
        RowLabel(0, 1)->SetText(ScreenText(std::to_string(score)));
        RowLabel(0, 2)->SetText(ScreenText(""));
        RowLabel(0, 3)->SetText(GameUtil::LocalText(chair == winner ? kWinnerTag : (chair == second ? kSecondTag : "")));
    }
    if (!flag && winner != kNoWinner)
        ShowWinningHand(hand, counts, nullptr);
}

// Has two outcomes: a flagged or winnerless round gets a sentence in the summary and no cards,
// while any other gets the winner's name, hand value and up to two cards. The flag takes
// precedence in choosing the sentence. The name lookup comes first, so when it throws, nothing in
// this area has been changed yet.
void RoundResultPanel::ShowWinnerArea(rt::Ref<SeatNames> names, int32_t card1, int32_t card2, bool flag,
                                      int32_t winner, int32_t handB1)
{
    if (flag || winner == kNoWinner)
    {
        ResultLabelText(summaryLabel, GameUtil::LocalText(flag ? kFlaggedText : kNoWinnerText));
        cardImage1->SetActive(false);
        cardImage2->SetActive(false);
        return;
    }
    ResultLabelText(winnerNameLabel, names->get_Item(winner));
    ResultLabelText(handValueLabel, ScreenText(std::to_string(handB1)));
    const std::pair<rt::Ref<GameObject>, int32_t> images[] = {{cardImage1, card1}, {cardImage2, card2}};
    // A card code of 0 means no card: that image is neither drawn nor switched on, and keeps
    // whatever state it had.
    for (const auto& [image, card] : images)
        if (card != 0)
        {
            image->GetComponent<CardView>()->ShowCard(card);
            image->SetActive(true);
        }
}

// Writes one row per score, with the index serving as both chair and row. The winner area is tried
// on its own so that a failure there cannot stop the rows, total and count from being filled.
void RoundResultPanel::FillSummary(rt::Ref<SeatNames> names, int32_t card1, int32_t secondChair,
                                   rt::Ref<Int64Array> scores, int32_t card2, int64_t total, bool flag, int32_t winner,
                                   int32_t countValue, int32_t handB1)
{
    try
    {
        ShowWinnerArea(names, card1, card2, flag, winner, handB1);
    }
    catch (rt::ManagedThrow&)
    {
        // A winner the names do not know leaves the area as it was; the rows still show.
    }
    for (int32_t i = 0; i < scores->Length(); ++i)
    {
        rt::Ref<rt::String> name;
        // A chair without a name is an empty seat as far as the rows go: its labels stay
        // untouched, and its score is not shown.
        if (!names->TryGetValue(i, name) || !name)
            continue;
        RowLabel(i, 0)->SetText(name);
        RowLabel(i, 1)->SetText(ScreenText(std::to_string((*scores)[i])));
        RowLabel(i, 2)->SetText(ScreenText(""));
        // The winner tag is tested first, so a chair that is both winner and `secondChair` shows
        // as winner.
        RowLabel(i, 3)->SetText(GameUtil::LocalText(i == winner ? kWinnerTag : (i == secondChair ? kSecondTag : "")));
    }
    totalLabel->SetText(TotalText(total));
    countLabel->SetText(ScreenText(std::to_string(CountShown(countValue))));
}

// Rebuilds a `TableBlock31` as a `TableBlock29` by position. The loops run to the lengths of the
// target, so the source must have at least as many byte fields, bytes and numbers, with the shared
// ones at the same indexes. The wild cards are read from the original block and passed separately.
void RoundResultPanel::ShowHandFromCopy(rt::Ref<TableBlock31> hand, rt::Ref<CountMap> counts)
{
    rt::Ref<TableBlock29> copy = rt::New<TableBlock29>();
    for (int32_t i = 0; i < copy->ByteFields->Length(); ++i)
    {
        rt::Ref<ByteArray> from = hand->BytesAt(i);
        rt::Ref<ByteArray> to = copy->BytesAt(i);
        for (int32_t b = 0; b < to->Length(); ++b)
            (*to)[b] = (*from)[b];
    }
    for (int32_t i = 0; i < copy->Numbers->Length(); ++i)
        copy->SetNumber(i, hand->Number(i));
    ShowWinningHand(copy, counts, tn::Bytes<"wildCards">(hand));
}

// Lays the hand out in columns: up to eight melds, each a column of cards going down, then the two
// loose cards as the last column. `extra` holds the wild cards and is null for the layouts that
// have none, so `PlaceWilds` is called with null there.
void RoundResultPanel::ShowWinningHand(rt::Ref<TableBlock29> hand, rt::Ref<CountMap> given, rt::Ref<ByteArray> extra)
{
    rt::Ref<CardRules> rules = CardFace::CurrentRules();
    // Works on its own copy of the counts, so whatever the meld and loose-card steps do to them
    // does not reach the caller's map. The same copy is passed through all the steps, so their
    // order matters: melds in slot order, loose cards last.
    rt::Ref<CountMap> counts = rt::New<CountMap>();
    for (const auto& [key, n] : *given)
        counts->Add(key, n);
    rt::Ref<ByteArray> kinds = tn::Bytes<"meldKinds">(hand);
    rt::Ref<ByteArray> values = tn::Bytes<"meldValues">(hand);
    rt::Ref<ByteArray> thirds = tn::Bytes<"meldVariants">(hand);
    float x = 0.0f;
    for (int32_t i = 0; i < 8; ++i)
    {
        const int32_t k = (*kinds)[i];
        // An unused slot takes no width. With kinds 1, 0, 2 in the first three slots and the rest
        // 0, the melds stand at x = 0 and `kColumnStep`, and the loose cards at twice
        // `kColumnStep`.
        if (k == 0)
            continue;
        const int32_t v = (*values)[i];
        rt::Ref<IntArray> cards = rt::NewArray<int32_t>(5);
        // The card list starts from the same values for each meld, so no card of the previous meld
        // is carried over.
        for (int32_t j = 0; j < 5; ++j)
            (*cards)[j] = kMeldListStart[j];
        const int32_t n = ClaimedHand::BuildMarkedMeld(rules.get(), counts.get(), k, v, (*thirds)[i], cards.get());
        if (n > 0)
        {
            // Wilds are placed once the meld is built and before anything is drawn, because
            // `AddHandCard` makes the view from the final code.
            ClaimedHand::PlaceWilds(rules.get(), cards.get(), n, extra.get());
            for (int32_t j = 0; j < n; ++j)
                AddHandCard((*cards)[j], x, -kCardStep * float(j));
        }
        // Moves on for any used slot, even one whose meld came back with no cards, which then
        // leaves an empty column.
        x += kColumnStep;
    }
    rt::Ref<ByteArray> pair = tn::Bytes<"looseCards">(hand);
    for (int32_t j = 0; j < 2; ++j)
    {
        // The resolved card is written back to the `looseCards` bytes as well as drawn, so the
        // array that `tn::Bytes` returned changes here.
        const int32_t card = ClaimedHand::LooseCard(counts.get(), (*pair)[j]);
        (*pair)[j] = uint8_t(card);
        AddHandCard(card, x, -kCardStep * float(j));
    }
}

// Makes one half-size card under `handArea` with its second face hidden. The local position is
// written after the scale and after creation, so the card ends at (x, y) whatever `MakeTableCard`
// did with its own position argument.
void RoundResultPanel::AddHandCard(int32_t code, float x, float y)
{
    rt::Ref<CardView> view = MakeTableCard(handArea, Vector3(x, y, 1.0f));
    view->ShowCard(code);
    view->secondFaceObject->SetActive(false);
    view->get_transform()->set_localScale(Vector3(0.5f, 0.5f, 1.0f));
    view->get_transform()->set_localPosition(Vector3(x, y, 1.0f));
}

// In all the button handlers the event goes out first and the popup is destroyed after it, so
// listeners run while the panel still exists.
void RoundResultPanel::OnButton1(rt::Ref<GameObject>)
{
    GameEvents::RaisePopupClosed();
    CloseResultObject(get_gameObject());
}

void RoundResultPanel::OnButton2(rt::Ref<GameObject>)
{
    GameEvents::RaiseTableUi4();
    CloseResultObject(get_gameObject());
}

// The events follow the popup, not the button number: `RaiseTableUi5` belongs to the third button
// here but to the second one in `SettlementListPopup`.
void RoundResultPanel::OnButton3(rt::Ref<GameObject>)
{
    GameEvents::RaiseTableUi5();
    CloseResultObject(get_gameObject());
}

// ---- SettlementListPopup

void SettlementListPopup::ctor()
{
    rows = rt::New<sys::List<rt::Ref<GameObject>>>();
}

void SettlementListPopup::Start()
{
    HookResultButton(button1, rt::Bind(this, &SettlementListPopup::OnButton1));
    HookResultButton(button2, rt::Bind(this, &SettlementListPopup::OnButton2));
    HookResultButton(button3, rt::Bind(this, &SettlementListPopup::OnButton3));
    if (GameGlobals::FixedTable || GameGlobals::ServerType == 16)
        button2->SetActive(false);
}

// Scores are whole numbers, so at least 1 is a win, below 0 a loss, and exactly 0 a draw.
rt::Ref<rt::String> SettlementListPopup::ResultWord(int64_t score)
{
    return GameUtil::LocalText(score >= 1 ? kWinWord : (score < 0 ? kLoseWord : kDrawWord));
}

// Can be called again on the same popup: the old rows are destroyed and forgotten before new ones
// are made. There is one row per entry in `names`, in that map's own order, and each chair is used
// as an index, so both arrays must reach the highest chair in it.
void SettlementListPopup::ShowSettlement(rt::Ref<Int64Array> scores, rt::Ref<rt::Array<int32_t>> secondValues,
                                         int64_t total, rt::Ref<SeatNames> names)
{
    for (int32_t i = 0; i < rows->get_Count(); ++i)
        UITools::DestroyObjectSafe(rows->get_Item(i));
    rows->Clear();
    OlvexEngine::Resources::UnloadUnusedAssets();
    float y = kFirstRowY;
    for (const auto& [chair, name] : *names)
    {
        rt::Ref<GameObject> row = AddRow(0, 0.0f, y);
        AddRowLabel(name, row, kColumns[0], 0.0f);
        AddRowLabel(ScreenText(std::to_string((*scores)[chair])), row, kColumns[1], 0.0f);
        AddRowLabel(ScreenText(std::to_string((*secondValues)[chair])), row, kColumns[2], 0.0f);
        AddRowLabel(ResultWord((*scores)[chair]), row, kColumns[3], 0.0f);
        // Rows go down the list: the third name stands at `kFirstRowY` minus twice `kRowStep`.
        y -= kRowStep;
    }
    totalLabel->SetText(RoundResultPanel::TotalText(total));
}

// Scale and position are set after the parent, so they count in the list root's space. Adding the
// row to `rows` is what lets the next `ShowSettlement` remove it. That call passes 0 for `n` each
// time, so the name does not tell its rows apart.
rt::Ref<GameObject> SettlementListPopup::AddRow(int32_t n, float x, float y)
{
    rt::Ref<GameObject> row = rt::New<GameObject>(ScreenText(ContentNames::kResultRowPrefix + std::to_string(n)));
    rt::Ref<OlvexEngine::Transform> t = row->get_transform();
    t->set_parent(listRoot->get_transform());
    t->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    t->set_localPosition(Vector3(x, y, 0.0f));
    UITools::NotifyParentChanged(row);
    rows->Add(row);
    return row;
}

// The label becomes a child of the row, so x is the column's offset and y is relative to the row;
// callers pass 0 to keep the four columns level.
rt::Ref<UILabel> SettlementListPopup::AddRowLabel(rt::Ref<rt::String> text, rt::Ref<GameObject> row, float x, float y)
{
    rt::Ref<UILabel> label = UITools::AddWidgetChild<UILabel>(row);
    label->SetBitmapFont(labelFont);
    label->SetText(text);
    label->SetFontSize(32);
    label->SetDepth(3);
    label->SetColor(OlvexEngine::Color(0.352f, 0.118f, 0.0f, 1.0f));
    label->get_transform()->set_localPosition(Vector3(x, y, 0.0f));
    label->SetWidth(160);
    label->SetHeight(42);
    return label;
}

void SettlementListPopup::OnButton1(rt::Ref<GameObject>)
{
    GameEvents::RaisePopupClosed();
    CloseResultObject(get_gameObject());
}

void SettlementListPopup::OnButton2(rt::Ref<GameObject>)
{
    GameEvents::RaiseTableUi5();
    CloseResultObject(get_gameObject());
}

// Raises an event that no button of `RoundResultPanel` raises, so the two popups' handlers cannot
// be swapped or merged by button number.
void SettlementListPopup::OnButton3(rt::Ref<GameObject>)
{
    GameEvents::RaiseTableUi6();
    CloseResultObject(get_gameObject());
}
