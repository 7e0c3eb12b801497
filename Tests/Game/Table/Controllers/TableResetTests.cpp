// The table's reset: what ClearTable empties and destroys, the deck it leaves on the wall, the
// overlays and card holders it passes over when they are missing, and what ResetTable adds - the
// second change-table button by the room and the frame info request only while the table is idle.
#include "Tests/Game/Table/Controllers/TableControllerSupport.h"

#include <string>

namespace table_controller_test
{
namespace
{
class TableReset : public TableScene
{
protected:
    void TearDown() override
    {
        GameGlobals::FixedTable = false;
        GameGlobals::ServerType = 2;
        TableScene::TearDown();
    }
    // `count` children under the object.
    void Fill(const GO& parent, int count)
    {
        for (int i = 0; i < count; ++i)
            MakeChild(("Item" + std::to_string(i)).c_str(), parent);
    }
    static int Children(const GO& go) { return go->get_transform()->get_childCount(); }
};

TEST_F(TableReset, AnEmptyTableIsClearedToTheFullDeck)
{
    const int32_t decks[] = {110, 110, 112, 110};
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        table->set_remainingCards(7);
        EXPECT_NO_THROW(table->ClearTable());
        EXPECT_EQ(table->remainingCards, decks[kind.letter - 'A']);
        Leave(kind);
    }
}

TEST_F(TableReset, ClearTableEmptiesTheStateAndDestroysCardsOverlaysAndHeldCards)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        // Two tagged hand columns, both card roots and the four overlays, filled.
        GO columns[2];
        for (int i = 0; i < 2; ++i)
        {
            columns[i] = MakeChild(("Column" + std::to_string(i + 1)).c_str(), m_Root);
            columns[i]->set_tag(S(ContentNames::kHandColumnTag));
            Fill(columns[i], 3);
        }
        table->tableCardRootA = MakeChild("Current", m_Root);
        table->tableCardRootB = MakeChild("Discards", m_Root);
        Fill(table->tableCardRootA, 1);
        Fill(table->tableCardRootB, 4);
        for (const char* overlay : {TableController::kChoicePanelName, TableController::kUpgradePopupName,
                                    TableController::kClaimPopupName, TableController::kResultPanelName})
            MakeChild(overlay, m_Root);
        // A seat without its card holder is passed over; the next one is still emptied.
        OlvexEngine::Object::DestroyImmediate(
            rt::Ref<OlvexEngine::Object>(Child(SeatObject(1), TableController::kCardHolderChild).get()));
        Fill(Child(SeatObject(2), TableController::kCardHolderChild), 2);
        // A round's melds on a seat's meld row.
        GO melds = MakeChild(TableController::kMeldRowChild, SeatObject(2));
        Fill(melds, 2);
        table->faceCounts->Add(3, 1);
        table->intListA->Add(4);
        table->pendingActionFlags = 0x80;
        WildClaimSlots::Slots[0] = WildClaimSlots::Slots[1] = 4;
        WildClaimSlots::Filled = 2;
        table->changeTableAllowed = true;
        table->autoPlay = true;
        table->timeoutCount = 3;
        table->resultShown = true;
        table->readyButton->SetActive(false);
        table->turnHintObject->SetActive(true);

        table->ClearTable();
        // Children are detached at once (the loops rely on it) and destroyed at the frame's end.
        for (const GO& column : columns)
            EXPECT_EQ(Children(column), 0);
        Frame();
        for (const GO& column : columns)
            EXPECT_EQ(Children(column), 0);
        EXPECT_EQ(Children(table->tableCardRootA), 0);
        EXPECT_EQ(Children(table->tableCardRootB), 0);
        for (const char* overlay : {TableController::kChoicePanelName, TableController::kUpgradePopupName,
                                    TableController::kClaimPopupName, TableController::kResultPanelName})
            EXPECT_FALSE(Alive(Find(overlay))) << overlay;
        EXPECT_EQ(Children(Child(SeatObject(2), TableController::kCardHolderChild)), 0);
        EXPECT_EQ(Children(melds), 0) << "the melds go with the round";
        EXPECT_EQ(table->faceCounts->get_Count(), 0);
        EXPECT_EQ(table->intListA->get_Count(), 0);
        EXPECT_EQ(table->pendingActionFlags, 0);
        EXPECT_FALSE(table->changeTableAllowed);
        EXPECT_FALSE(table->autoPlay);
        EXPECT_EQ(table->timeoutCount, 0);
        EXPECT_FALSE(table->resultShown);
        EXPECT_EQ(table->bankerSeat, TableController::kNoSeat);
        if (kind.letter == 'C') // the only table with wild cards
        {
            EXPECT_EQ(WildClaimSlots::Slots[0], WildClaimSlots::kFree);
            EXPECT_EQ(WildClaimSlots::Slots[1], WildClaimSlots::kFree);
            EXPECT_EQ(WildClaimSlots::Filled, 0);
        }
        WildClaimSlots::Reset();
        EXPECT_TRUE(table->readyButton->get_activeSelf());
        EXPECT_FALSE(table->turnHintObject->get_activeSelf());
        Leave(kind);
    }
}

TEST_F(TableReset, AfterAGameWithTheBankerAtSeatSixTableBShowsNoBankerMark)
{
    Seat(0, 1000, 2, true);
    rt::Ref<TableController> table = Build(kControllers[1]);
    table->set_bankerSeat(6);
    ASSERT_TRUE(PanelPart(table->ViewPosition(6), TableController::kBankerMarkChild)->get_activeSelf());
    table->ClearTable();
    for (int32_t p = 1; p <= 8; ++p)
        EXPECT_FALSE(PanelPart(p, TableController::kBankerMarkChild)->get_activeSelf()) << p;
}

TEST_F(TableReset, TheSecondChangeButtonShowsWhereTheRoomAllowsChanging)
{
    const struct
    {
        bool fixed;
        int32_t roomMode;
        bool shown;
    } rooms[] = {{false, 2, true}, {true, 2, false}, {false, 4, false}, {false, 16, false}};
    for (const ControllerKind& kind : kControllers)
        for (const auto& room : rooms)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " mode " + std::to_string(room.roomMode));
            GameGlobals::FixedTable = room.fixed;
            GameGlobals::ServerType = room.roomMode;
            Seat(0, 1000, 2, true);
            rt::Ref<TableController> table = Build(kind);
            table->changeTableButtonB->SetActive(false);
            table->ResetTable();
            EXPECT_EQ(table->changeTableButtonB->get_activeSelf(), room.shown && kind.letter != 'A');
            // Not hidden either: a room that does not allow changing leaves the button as it was.
            table->changeTableButtonB->SetActive(true);
            table->ResetTable();
            EXPECT_TRUE(table->changeTableButtonB->get_activeSelf());
            Leave(kind);
        }
}

TEST_F(TableReset, TheFrameInfoRequestGoesOutOnlyWhileTheTableIsIdle)
{
    for (int32_t status : {0, 101, 102})
    {
        SCOPED_TRACE(status);
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kControllers[3]);
        Queued();
        table->gameStatus = status;
        table->ResetTable();
        const std::vector<Sent> sent = Queued();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), Sent{401, 1}), status == 0 ? 1 : 0);
        Leave(kControllers[3]);
    }
}
} // namespace
} // namespace table_controller_test
