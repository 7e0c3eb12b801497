// The room's notices at the four tables: players sitting down, getting ready and leaving (the own
// departure back to the room, a table change keeping the scene), users of other tables passed
// over, the score-floor test for the own user only, the own score pushed by the room, and a lost
// connection.
#include "Game/Net/GameUtil.h"
#include "Tests/Game/Table/Controllers/ResultSceneSupport.h"

namespace table_controller_test
{
namespace
{
constexpr int32_t kOwnTable = 5;

class RoomNotices : public ResultScene
{
protected:
    rt::Ref<TableController> Table(const ControllerKind& kind)
    {
        rt::Ref<TableController> table = BuildPlayTable(kind);
        data.get()->RoomUsers->OwnTable = kOwnTable;
        for (const auto& [user, player] : *data.get()->RoomUsers->ByUser)
            player->TableId = kOwnTable;
        engine.loads.clear();
        return table;
    }
    static rt::Ref<CMD_GR_UserStatus> Status(uint32_t user, int32_t table, int32_t chair, uint8_t status)
    {
        rt::Ref<CMD_GR_UserStatus> record = rt::New<CMD_GR_UserStatus>();
        record->UserId = user;
        record->TableId = uint16_t(table);
        record->ChairId = uint16_t(chair);
        record->Status = status;
        return record;
    }
    // A user the room knows (the directory) but who is not at the table.
    rt::Ref<GamePlayer> Known(uint32_t user, int32_t table, int32_t chair)
    {
        rt::Ref<GamePlayer> player = NamedPlayer("N" + std::to_string(user), user, chair);
        player->TableId = uint16_t(table);
        data.get()->Players->Add(player);
        return player;
    }
    static void Raise(char letter, const rt::Ref<CMD_GR_UserStatus>& record)
    {
        // Both status events reach every table; A's room sends the first, the others the second.
        letter == 'A' ? NetEvents::RaiseUserStatusA(record) : NetEvents::RaiseUserStatus(record);
    }
    std::string SeatName(const rt::Ref<TableController>& table, int32_t chair)
    {
        return U(PanelPart(table->ViewPosition(chair), TableController::kNameLabelChild)->GetComponent<UILabel>()->GetText());
    }
    bool ReadyShown(const rt::Ref<TableController>& table, int32_t chair)
    {
        return PanelPart(table->ViewPosition(chair), TableController::kReadyMarkChild)->get_activeSelf();
    }
};

TEST_F(RoomNotices, ASeatTakenAtAnotherTableChangesNothingAndOneAtTheOwnTableIsDrawn)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = Table(kind);
        Known(1005, 7, 1);
        PanelPart(table->ViewPosition(1), TableController::kNameLabelChild)->GetComponent<UILabel>()->SetText(S("before"));
        data.get()->RoomUsers->RemoveUser(1001);
        Raise(kind.letter, Status(1005, 7, 1, 2));
        EXPECT_FALSE(table->roomUsers->ByUser->ContainsKey(1005));
        EXPECT_EQ(SeatName(table, 1), "before");

        // The same user sits down at the own table: filed as a copy and drawn on his seat.
        data.get()->Players->Find(1005)->TableId = kOwnTable;
        Raise(kind.letter, Status(1005, kOwnTable, 1, 2));
        ASSERT_TRUE(table->roomUsers->ByUser->ContainsKey(1005));
        EXPECT_NE(table->roomUsers->ByUser->get_Item(1005).get(), data.get()->Players->Find(1005).get());
        EXPECT_EQ(SeatName(table, 1), "N1005");

        // A user filed under another table is passed over whatever the record says.
        table->roomUsers->ByUser->get_Item(1005)->TableId = 7;
        Raise(kind.letter, Status(1005, kOwnTable, 1, 5));
        Raise(kind.letter, Status(1005, kOwnTable, 1, 0));
        Run(6);
        EXPECT_TRUE(table->roomUsers->ByUser->ContainsKey(1005));
        Leave(kind);
    }
}

TEST_F(RoomNotices, TheOwnDepartureReturnsToTheRoomUnlessATableChangeIsUnderWay)
{
    const struct
    {
        char letter;
        bool changing;
        std::vector<std::string> loads;
        const char* next; // the scene the loading scene goes on to
    } cases[] = {
        {'B', true, {}, nullptr},
        {'B', false, {C::kLoadingScene}, C::kRoomScene},
        {'C', true, {}, nullptr},
        {'C', false, {C::kRoomScene}, nullptr},
        {'D', false, {C::kRoomScene}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.letter) + (c.changing ? " changing" : ""));
        const ControllerKind& kind = kControllers[c.letter - 'A'];
        rt::Ref<TableController> table = Table(kind);
        GameGlobals::ChangingTable = c.changing;
        GameGlobals::NextSceneName = nullptr;
        Raise(c.letter, Status(1000, kOwnTable, 0xFFFF, 0));
        EXPECT_FALSE(table->roomUsers->ByUser->ContainsKey(1000));
        EXPECT_FALSE(Child(SeatObject(table->ViewPosition(0)), TableController::kPanelChild)->get_activeSelf());
        EXPECT_EQ(engine.loads, c.loads);
        if (c.next)
            EXPECT_EQ(U(GameGlobals::NextSceneName), c.next);
        else
            EXPECT_FALSE(GameGlobals::NextSceneName);
        Leave(kind);
    }
    // Another user's departure never moves the player; A releases the seat five seconds later.
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = Table(kind);
        Raise(kind.letter, Status(1002, kOwnTable, 0xFFFF, 0));
        EXPECT_EQ(table->roomUsers->ByUser->ContainsKey(1002), kind.letter == 'A');
        Run(5.5);
        EXPECT_FALSE(table->roomUsers->ByUser->ContainsKey(1002));
        EXPECT_FALSE(Child(SeatObject(table->ViewPosition(2)), TableController::kPanelChild)->get_activeSelf());
        EXPECT_TRUE(engine.loads.empty());
        Leave(kind);
    }
}

// The room's list holds the directory's own entry, which the game flow has already moved off
// the chair when the table hears of the stand-up: the table clears the chair the player sat on.
TEST_F(RoomNotices, TheOwnStandUpClearsTheChairTheSharedEntryLeft)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = Table(kind);
        GameGlobals::ChangingTable = false;
        table->roomUsers->ByUser->get_Item(1000)->ChairId = 0xFFFF;
        EXPECT_NO_THROW(Raise(kind.letter, Status(1000, kOwnTable, 0xFFFF, 1)));
        Run(5.5); // A releases the seat five seconds later
        EXPECT_FALSE(table->roomUsers->ByUser->ContainsKey(1000));
        EXPECT_FALSE(table->roomUsers->BySeat->ContainsKey(0)) << "the chair is free again";
        EXPECT_FALSE(Child(SeatObject(table->ViewPosition(0)), TableController::kPanelChild)->get_activeSelf());
        EXPECT_FALSE(engine.loads.empty()) << "back to the room";
        Leave(kind);
    }
}

TEST_F(RoomNotices, TheScoreFloorHoldsBackOnlyTheOwnStatusOne)
{
    for (const char letter : {'B', 'C', 'D'})
    {
        SCOPED_TRACE(letter);
        const ControllerKind& kind = kControllers[letter - 'A'];
        rt::Ref<TableController> table = Table(kind);
        data.get()->SelfUser->Score = 100;
        GameGlobals::ScoreFloor = 500;
        Raise(letter, Status(1000, kOwnTable, 0, 1));
        EXPECT_TRUE(table->roomUsers->ByUser->ContainsKey(1000)) << "the own player keeps his seat";
        Raise(letter, Status(1001, kOwnTable, 1, 1));
        EXPECT_FALSE(table->roomUsers->ByUser->ContainsKey(1001)) << "another player's departure shows";
        EXPECT_FALSE(Child(SeatObject(table->ViewPosition(1)), TableController::kPanelChild)->get_activeSelf());
        GameGlobals::ScoreFloor = 100;
        Raise(letter, Status(1000, kOwnTable, 0, 1));
        EXPECT_FALSE(table->roomUsers->ByUser->ContainsKey(1000)) << "at the floor the own player leaves too";
        Leave(kind);
    }
}

TEST_F(RoomNotices, AReadyStatusSeatsAndRedrawsThePlayerOnlyAtTableA)
{
    for (const char letter : {'A', 'D'})
    {
        SCOPED_TRACE(letter);
        const ControllerKind& kind = kControllers[letter - 'A'];
        rt::Ref<TableController> table = Table(kind);
        data.get()->RoomUsers->RemoveUser(1002);
        PanelPart(table->ViewPosition(2), TableController::kReadyMarkChild)->SetActive(false);
        PanelPart(table->ViewPosition(2), TableController::kNameLabelChild)->GetComponent<UILabel>()->SetText(S("empty"));
        Known(1006, kOwnTable, 2);
        Raise(letter, Status(1006, kOwnTable, 2, 3));
        EXPECT_TRUE(ReadyShown(table, 2));
        EXPECT_EQ(table->roomUsers->ByUser->ContainsKey(1006), letter == 'A');
        EXPECT_EQ(SeatName(table, 2), letter == 'A' ? "N1006" : "empty");

        // A player already listed: A draws his panel again from the list, then marks him ready.
        rt::Ref<GamePlayer> listed = table->roomUsers->ByUser->get_Item(1001);
        const std::string renamed = "Renamed";
        listed->Name = rt::NewArray<uint8_t>(int32_t(renamed.size()));
        std::copy(renamed.begin(), renamed.end(), listed->Name->Items());
        PanelPart(table->ViewPosition(1), TableController::kReadyMarkChild)->SetActive(false);
        PanelPart(table->ViewPosition(1), TableController::kNameLabelChild)->GetComponent<UILabel>()->SetText(S("stale"));
        Raise(letter, Status(1001, kOwnTable, 1, 3));
        EXPECT_TRUE(ReadyShown(table, 1));
        EXPECT_EQ(SeatName(table, 1), letter == 'A' ? "Renamed" : "stale");

        // Nobody the directory knows: A adds and marks nothing; a ready status for another table
        // marks nothing anywhere.
        PanelPart(table->ViewPosition(2), TableController::kReadyMarkChild)->SetActive(false);
        data.get()->RoomUsers->RemoveUser(1006);
        data.get()->Players->Remove(1006);
        Raise(letter, Status(1006, kOwnTable, 2, 3));
        EXPECT_EQ(ReadyShown(table, 2), letter == 'D');
        PanelPart(table->ViewPosition(1), TableController::kReadyMarkChild)->SetActive(false);
        Raise(letter, Status(1001, 7, 1, 3));
        EXPECT_FALSE(ReadyShown(table, 1));
        Leave(kind);
    }
}

TEST_F(RoomNotices, OnlyTheOwnScoreUpdateChangesTheOwnScoreLabel)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = Table(kind);
        std::vector<rt::Ref<UILabel>> labels;
        for (int32_t chair = 0; chair < 3; ++chair)
        {
            labels.push_back(PanelPart(table->ViewPosition(chair), TableController::kScoreLabelChild)->GetComponent<UILabel>());
            labels.back()->SetText(S("old"));
        }
        const auto payload = [](uint32_t user, int64_t score) {
            rt::Ref<ByteArray> bytes = rt::NewArray<uint8_t>(16);
            for (int32_t i = 0; i < 4; ++i)
                (*bytes)[4 + i] = uint8_t(user >> (8 * i));
            for (int32_t i = 0; i < 8; ++i)
                (*bytes)[8 + i] = uint8_t(uint64_t(score) >> (8 * i));
            return bytes;
        };
        NetEvents::RaiseUserInfoPayload(payload(1001, 777));
        for (int32_t chair = 0; chair < 3; ++chair)
            EXPECT_EQ(U(labels[chair]->GetText()), "old") << chair;
        NetEvents::RaiseUserInfoPayload(payload(1000, 123456));
        EXPECT_EQ(U(labels[0]->GetText()), U(GameUtil::MoneyText(123456)));
        EXPECT_EQ(U(labels[1]->GetText()), "old");
        Leave(kind);
    }
}

// Table C's avatar buttons A and B stand for the players on views 2 and 3: set as the seat panels
// are drawn, cleared when that seat empties, and the next player to sit there takes it.
TEST_F(RoomNotices, TableCsAvatarButtonsFollowThePlayersOnTheirViews)
{
    const ControllerKind& kind = kControllers[2];
    rt::Ref<TableController> table = Table(kind);
    auto userOn = [](const rt::Ref<GamePlayer>& player) { return player ? player->UserId : 0u; };
    auto chairOnView = [&](int32_t view) {
        for (int32_t chair = 0; chair < kind.seats; ++chair)
            if (table->ViewPosition(chair) == view)
                return chair;
        return -1;
    };
    const int32_t chairA = chairOnView(TableController::kAvatarAView);
    const int32_t chairB = chairOnView(TableController::kAvatarBView);
    ASSERT_GE(chairA, 1);
    ASSERT_GE(chairB, 1);
    table->RebuildSeats();
    EXPECT_EQ(userOn(table->playerInfoA), 1000u + uint32_t(chairA));
    EXPECT_EQ(userOn(table->playerInfoB), 1000u + uint32_t(chairB));

    Raise(kind.letter, Status(1000 + chairA, kOwnTable, 0xFFFF, 0));
    EXPECT_EQ(userOn(table->playerInfoA), 0u) << "the seat emptied";
    EXPECT_EQ(userOn(table->playerInfoB), 1000u + uint32_t(chairB));

    Known(1009, kOwnTable, chairA);
    Raise(kind.letter, Status(1009, kOwnTable, chairA, 2));
    EXPECT_EQ(userOn(table->playerInfoA), 1009u) << "the new player on that seat";
    Leave(kind);
}

// A connection that ended (3, 5) is the network manager's lost box, which stays over the table: the
// room scene would drop it with the table. Any other code still returns to the room with the
// table's own box.
TEST_F(RoomNotices, AConnectionStateReturnsToTheRoomUnlessTheConnectionEnded)
{
    const struct
    {
        int32_t state;
        bool toRoom;
    } cases[] = {{0, true}, {1, true}, {3, false}, {5, false}, {8, true}};
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Table(kind);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.state);
            notices.boxes.clear();
            engine.loads.clear();
            NetEvents::RaiseConnectionState(c.state);
            EXPECT_EQ(notices.boxes, c.toRoom ? std::vector<std::string>{TableController::kConnectionLostText}
                                              : std::vector<std::string>{});
            EXPECT_EQ(engine.loads, c.toRoom ? std::vector<std::string>{C::kRoomScene} : std::vector<std::string>{});
        }
        notices.boxes.clear();
        engine.loads.clear();
        Leave(kind);
    }
}
} // namespace
} // namespace table_controller_test
