// A play-through of the real client at table B (kind 10, four players) through a round the loopback
// server plays by the rules, as TableRulesRoad.h describes it: after the banker's dealt win, which
// the own seat pays for, the own claim on the next seat's play empties the own hand (400/110), the
// bots play on, and the settlement books the own claim a win with the sums.
// Then the table's summary, which nothing in the game opens, from the round's own result frame:
// with the settlement set aside for the reading, the summary shows the result panel with only the
// own seat's row, is read (the kit's layout check) and compared with its reference, and is closed
// again, the settlement back for the way to the lobby.
#include "Game/Net/TableRecordNames.h"
#include "Game/Table/TableFrameFamily.h"
#include "Tests/Tools/PlayThrough/TableRulesRoad.h"

namespace playthrough::table_rules
{
const RulesKind& PlayedKind()
{
    return RulesKindOf('B');
}

namespace
{
namespace tn = table_names;

struct Summary
{
    rt::Handle<ByteArray> frame; // the last result frame the table heard
    rt::Handle<GameEvents::Frame106Handler> listener;
    std::vector<std::vector<std::string>> rows, wanted; // rows 0 to 2 of the summary, and as the frame says
    std::string winner = "(not read)", wantedWinner = "(no frame)";
    Capture capture;
    std::vector<std::string> tableFaults;
    bool ownClock = false, listBack = false;
    rt::Handle<OlvexEngine::GameObject> list; // the settlement, set aside while the summary is read
};
Summary s_Summary;

void KeepResult(rt::Ref<ByteArray> payload)
{
    s_Summary.frame = payload;
}

void AddSummary(ClientRun& run)
{
    run.Then("the summary over the settlement set aside", [](ClientRun&) {
        GO list = NamedObject(TC::kResultListName);
        if (!list || !s_Summary.frame)
            return false;
        list->SetActive(false);
        s_Summary.list = list;
        rt::Ref<TableRecordB12> record = table_frames::Decode<TableRecordB12>(s_Summary.frame.get());
        const int32_t own = s_Table->OwnSeat();
        const int32_t winner = int32_t(tn::Get<"winnerSeat">(record));
        const int32_t source = int32_t(tn::Get<"sourceSeat">(record));
        const int64_t score = tn::Get<"seatScores">(record, own);
        rt::Ref<rt::String> name;
        s_Table->playersAtStart->TryGetValue(own, name);
        // Row 0 is the own seat's when it scored; the other rows stay empty.
        s_Summary.wanted.assign(3, std::vector<std::string>(4, ""));
        if (score != 0)
            s_Summary.wanted[0] = {name ? rt::StringToUtf8(name.get()) : "", std::to_string(score), "",
                                   own == winner   ? Shown(RoundResultPanel::kWinnerTag)
                                   : own == source ? Shown(RoundResultPanel::kSecondTag)
                                                   : ""};
        rt::Ref<rt::String> winnerName;
        if (winner != RoundResultPanel::kNoWinner && s_Table->playersAtStart->TryGetValue(winner, winnerName))
            s_Summary.wantedWinner = rt::StringToUtf8(winnerName.get());
        s_Table->OpenSummaryPanel(record);
        return true;
    });
    table_reading::ThenReadTable(run, "the summary", [] { return s_Table.get(); }, 2, &s_Summary.capture,
                                 &s_Summary.tableFaults);
    run.Then("the summary's rows, then closed", [](ClientRun&) {
        for (int32_t chair = 0; chair < 3; ++chair)
            s_Summary.rows.push_back(ResultRowTexts(chair));
        s_Summary.winner = LabelText(std::string(TC::kResultPanelName) + "/" + TablePrefabNames::kWinnerName);
        s_Summary.ownClock = (*s_Table->seatViews)[s_Table->ViewPosition(s_Table->OwnSeat()) - 1]->get_activeSelf();
        s_Table->CloseResultPanel();
        GameEvents::RemoveFrame106(s_Summary.listener.get());
        return true;
    });
    // Gone at the end of its frame: then the settlement comes back, for the way to the lobby.
    run.Then("the settlement back", [](ClientRun&) {
        if (NamedObject(TC::kResultPanelName) || !s_Summary.list)
            return false;
        s_Summary.list->SetActive(true);
        s_Summary.listBack = true;
        return true;
    }, 3.0);
}

// Set before the run: the result frame kept from the table's start, the summary after the result.
const bool kExtras = [] {
    Extras().atTable = [](ClientRun& run) {
        run.Then("keep the result frame", [](ClientRun&) {
            s_Summary.listener = rt::MakeDelegate<void(rt::Ref<ByteArray>)>(&KeepResult);
            GameEvents::AddFrame106(s_Summary.listener.get());
            return true;
        });
    };
    Extras().afterResult = AddSummary;
    return true;
}();

// The summary is the result panel with the round's winner and only the own seat's row, in row 0,
// as the round's frame has it; the own clock runs; closed, it leaves the settlement as it was.
TEST_F(TableRules, TheSummaryShowsOnlyTheOwnRowOfTheRoundsResult)
{
    EXPECT_EQ(s_Summary.rows, s_Summary.wanted);
    EXPECT_EQ(s_Summary.winner, s_Summary.wantedWinner);
    EXPECT_TRUE(s_Summary.ownClock);
    EXPECT_TRUE(s_Summary.listBack);
    for (const std::string& fault : s_Summary.tableFaults)
        ADD_FAILURE() << fault;
    table_reading::ExpectTableLikeReference(s_Summary.capture, "table_rules_b_summary.png",
                                            "OLVEX_WRITE_TABLE_RULES_B_SUMMARY_CAPTURE");
}
} // namespace
} // namespace playthrough::table_rules
