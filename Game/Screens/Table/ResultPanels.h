#pragma once
// The end of a round:
// - `RoundResultPanel`: who won with which cards, a row per chair (name, score, winner and second
//   tags), the total (never below 0) and the derived count, and the winner's hand as columns of
//   faces 35 apart (cards 20 apart downwards), the held special cards marked and, for table C, the
//   cards a wild card stood for shown as the wild card. Its three buttons close it and tell the
//   table what was chosen (OnPopupClosed, OnTableUi4, OnTableUi5).
// - `SettlementListPopup`: table B's settlement, one row of four labels per named chair 50 apart
//   from y 175 (name, score, second value, result word), and the total; its buttons raise
//   OnPopupClosed, OnTableUi5 and OnTableUi6.
// Failures: a missing label, row, component or prefab ends the running step with an error; what was
// filled before stays. An error in the winner area (a winner without a name) is dropped and the
// rows are still filled.
// Threads: main thread only.
#include "Game/Net/TableRecordNames.h"
#include "Game/Table/CardRules.h"
#include "Game/Table/SeatWidgetLink.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Corlib/System/List.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>




class RoundResultPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RoundResultPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static constexpr int32_t kNoWinner = 0xFFFF;
    static constexpr float kColumnStep = 35.0f;
    static constexpr float kCardStep = 20.0f;
    static constexpr int32_t kWildFace = 49;
    static inline const char* kFlaggedText = "This round does not count.";   // A
    static inline const char* kNoWinnerText = "Nobody won this round.";      // B
    static inline const char* kWinnerTag = "Winner";                         // C
    static inline const char* kSecondTag = "Dealt in";                       // D
    static inline const char* kRoomButtonText = "Next round";
    static inline const char* kButtonLabelChild = "Label";
    // The meld list before the rules write it: unwritten entries show these.
    static constexpr int32_t kMeldListStart[5] = {0, 0, 0, 0, 0};

    rt::Ref<GameObject> button1;
    rt::Ref<GameObject> button2;
    rt::Ref<GameObject> button3;
    rt::Ref<GameObject> winnerNameLabel;
    rt::Ref<GameObject> handValueLabel;
    rt::Ref<UILabel> countLabel;
    rt::Ref<GameObject> summaryLabel;
    rt::Ref<UILabel> totalLabel;
    rt::Ref<GameObject> cardImage1;
    rt::Ref<GameObject> cardImage2;
    rt::Ref<GameObject> handArea;

    void Start();
    void ShowRound(rt::Ref<TableRecordAD12> record, rt::Ref<CountMap> counts, rt::Ref<SeatNames> names);
    void ShowRoundC(rt::Ref<TableRecordC12> record, rt::Ref<CountMap> counts, rt::Ref<SeatNames> names);
    // Table B: the winner area, and only the own chair's row (in row 0); total and count stay.
    void ShowRoundB(rt::Ref<TableRecordB12> record, rt::Ref<CountMap> counts, rt::Ref<SeatNames> names);
    void FillSummary(rt::Ref<SeatNames> names, int32_t card1, int32_t secondChair, rt::Ref<Int64Array> scores,
                     int32_t card2, int64_t total, bool flag, int32_t winner, int32_t countValue, int32_t handB1);
    void ShowHandFromCopy(rt::Ref<TableBlock31> hand, rt::Ref<CountMap> counts);
    // `extra` (two value indices, 255 = used) may be null.
    void ShowWinningHand(rt::Ref<TableBlock29> hand, rt::Ref<CountMap> counts, rt::Ref<ByteArray> extra);
    void AddHandCard(int32_t code, float x, float y);
    void OnButton1(rt::Ref<GameObject>);
    void OnButton2(rt::Ref<GameObject>);
    void OnButton3(rt::Ref<GameObject>);

    // What the count label shows for a count value.
    static int32_t CountShown(int32_t countValue) { return countValue == 0 ? 0 : (countValue - 17) / 5 + 1; }
    // The total as the server sent it: a loss shows its negative amount (a floor at 0 showed
    // "0" beside the row's -100).
    static rt::Ref<rt::String> TotalText(int64_t total);
    // The label of a chair's row child ("Name", "Score", "Blank", "Tag").
    static rt::Ref<UILabel> RowLabel(int32_t chair, int32_t column);

private:
    void ShowWinnerArea(rt::Ref<SeatNames> names, int32_t card1, int32_t card2, bool flag, int32_t winner,
                        int32_t handB1);
};

class SettlementListPopup : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(SettlementListPopup, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static inline const char* kWinWord = "Win";
    static inline const char* kLoseWord = "Lose";
    static inline const char* kDrawWord = "Draw";
    static constexpr float kFirstRowY = 175.0f;
    static constexpr float kRowStep = 50.0f;
    static constexpr float kColumns[4] = {-312.0f, -103.0f, 103.0f, 312.0f};

    rt::Ref<GameObject> listRoot;
    rt::Ref<GameObject> button1;
    rt::Ref<GameObject> button2;
    rt::Ref<GameObject> button3;
    rt::Ref<UILabel> totalLabel;
    rt::Ref<UIFont> labelFont;
    rt::Ref<sys::List<rt::Ref<GameObject>>> rows;

    void ctor();
    void Start();
    // Scores and second values by chair (eight each) and the total of table B's settlement.
    void ShowSettlement(rt::Ref<Int64Array> scores, rt::Ref<rt::Array<int32_t>> secondValues, int64_t total,
                        rt::Ref<SeatNames> names);
    rt::Ref<GameObject> AddRow(int32_t n, float x, float y);
    rt::Ref<UILabel> AddRowLabel(rt::Ref<rt::String> text, rt::Ref<GameObject> row, float x, float y);
    void OnButton1(rt::Ref<GameObject>);
    void OnButton2(rt::Ref<GameObject>);
    void OnButton3(rt::Ref<GameObject>);
    static rt::Ref<rt::String> ResultWord(int64_t score);
};
