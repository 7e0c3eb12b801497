// The result views nothing in the game opens, reached through the controllers' own operations:
// table A's spare overlay over the result (opened under the overlay root; its close takes the
// result panel with it) and table B's summary panel (the round's result panel with only the own
// seat's row, and the own seat's clock that leaves the table).
#include "Game/Table/TableFrameFamily.h"
#include "Tests/Game/Table/Controllers/ResultSceneSupport.h"

namespace table_controller_test
{
namespace
{
class SpareResult : public ResultScene
{
protected:
    rt::Ref<TableController> Table(const ControllerKind& kind)
    {
        Prefab(C::kSpareOverlayPrefab, C::kSpareOverlayName);
        // B's summary: the result panel as a prefab of its own.
        m_Resources->GetContainer().erase(C::kSummaryPanelPrefab);
        ResultPanelPrefab(C::kSummaryPanelPrefab, "Summary");
        return ResultTable(kind);
    }
    void Leave(const ControllerKind& kind)
    {
        if (GO go = Find(C::InstanceName(C::kSpareOverlayName)))
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(go.get()));
        ResultScene::Leave(kind);
    }
    bool ClockRuns(const rt::Ref<TableController>& table, int32_t seat) { return View(table->ViewPosition(seat))->get_activeSelf(); }
};

// The overlay opens under the overlay root, alone or over the result panel; its close takes away
// what is open of the two, the result panel first.
TEST_F(SpareResult, TableAsSpareOverlayOpensOverTheResultAndClosesWithIt)
{
    const ControllerKind& kind = kControllers[0];
    for (const bool withResult : {true, false})
    {
        SCOPED_TRACE(withResult ? "over the result panel" : "alone");
        rt::Ref<TableController> table = Table(kind);
        if (withResult)
        {
            GameEvents::RaiseFrame106(ResultPayload('A', {.winner = 1, .source = 2, .scores = {5, 9, -14}}));
            ASSERT_TRUE(Alive(ResultPanelObject()));
        }
        GO overlay = table->OpenSpareOverlay();
        ASSERT_TRUE(Alive(overlay));
        EXPECT_EQ(overlay->get_transform()->get_parent().get(), table->overlayRoot->get_transform().get());
        EXPECT_EQ(U(overlay->get_name()), C::InstanceName(C::kSpareOverlayName));
        table->CloseSpareOverlay();
        Frame();
        EXPECT_FALSE(Alive(Find(C::InstanceName(C::kSpareOverlayName))));
        EXPECT_FALSE(Alive(ResultPanelObject()));
        // A second close finds nothing and does nothing.
        table->CloseSpareOverlay();
        Leave(kind);
    }
}

// B's summary: the result panel of the other tables (not the settlement list) with the winner area
// and only the own seat's row, in row 0, the other rows empty; the own clock runs, 17 s as B's.
TEST_F(SpareResult, TableBsSummaryShowsOnlyTheOwnRowAndRunsTheOwnClock)
{
    const ControllerKind& kind = kControllers[1];
    const struct
    {
        const char* what;
        int32_t winner;
        std::vector<int64_t> scores;
        std::vector<std::string> ownRow; // empty: the own seat scored nothing, so no row
        std::string winnerName;
    } cases[] = {
        {"the own seat wins", 0, {12, -6, -6}, {"P1000", "12", "", RoundResultPanel::kWinnerTag}, "P1000"},
        {"another seat wins", 1, {-6, 12, -6}, {"P1000", "-6", "", ""}, "P1001"},
        {"the own seat dealt the winning card", 1, {-12, 12, 0}, {"P1000", "-12", "", RoundResultPanel::kSecondTag}, "P1001"},
        {"the own seat scored nothing", 1, {0, 6, -6}, {}, "P1001"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<TableController> table = Table(kind);
        const int32_t source = c.ownRow.size() == 4 && c.ownRow[3] == RoundResultPanel::kSecondTag ? 0 : 2;
        rt::Ref<TableRecordB12> record = table_frames::Decode<TableRecordB12>(
            ResultPayload('B', {.winner = c.winner, .source = source, .scores = c.scores}));
        ASSERT_FALSE(ClockRuns(table, table->OwnSeat()));
        table->OpenSummaryPanel(record);
        GO panel = ResultPanelObject();
        ASSERT_TRUE(Alive(panel));
        EXPECT_EQ(panel->get_transform()->get_parent().get(), table->overlayRoot->get_transform().get());
        EXPECT_FALSE(Alive(Find(TableController::kResultListName)));
        EXPECT_EQ(PanelText("Winner"), c.winnerName);
        for (int32_t column = 0; column < 4; ++column)
        {
            EXPECT_EQ(RowText(0, column), c.ownRow.empty() ? "" : c.ownRow[size_t(column)]) << column;
            EXPECT_EQ(RowText(1, column), "") << column;
            EXPECT_EQ(RowText(2, column), "") << column;
        }
        EXPECT_TRUE(ClockRuns(table, table->OwnSeat()));
        Leave(kind);
    }
}
} // namespace
} // namespace table_controller_test
